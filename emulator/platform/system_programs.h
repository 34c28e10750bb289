// The kernel's module table and the system programs the platform layer runs
// around it: lsmod, insmod, modprobe, modinfo, the "ls" existence test, dmesg
// and the shell probe "echo $0". Module removal goes through the port's
// delete_module, which the recorder keeps; the table applies those calls the
// next time it is looked at.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

struct KernelModule {
  std::string name;
  std::string file;     // the module file insmod loads; "" when it has none
  std::string version;  // the "version" field modinfo reports; "" for none
  bool loaded = false;
  std::function<void(EmulatedPlatform&)> onLoad;
  std::function<void(EmulatedPlatform&)> onUnload;
};

class KernelModules {
 public:
  // The table of a platform, made and hooked to the program runner on first
  // use.
  static std::shared_ptr<KernelModules> Of(EmulatedPlatform& platform);

  KernelModule& Add(const KernelModule& module);
  KernelModule* Find(const std::string& name);
  bool IsLoaded(EmulatedPlatform& platform, const std::string& name);
  void Load(EmulatedPlatform& platform, KernelModule& module);
  void Unload(EmulatedPlatform& platform, KernelModule& module);

  // Fault modes.
  bool insmodFails = false;
  bool modprobeFails = false;
  bool lsmodFails = false;
  // What dmesg prints.
  std::string kernelLog;

  // Applies the delete_module calls recorded since the last look.
  void Sync(EmulatedPlatform& platform);

 private:
  std::deque<KernelModule> modules_;  // stable references
  size_t removalsSeen_ = 0;
};

void BuildSystemPrograms(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
