// The emulator's C interface: one platform at a time, built by the scenario
// builder and installed as the process's port, as the harness does for the
// tools.

#include "emulator/capi/vek_emulator.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"

namespace {

struct Running {
  emu::EmulatedPlatform platform;
  std::unique_ptr<emu::EmulatorSession> session;
};

Running* gRunning = nullptr;

int Refuse(const std::string& reason, char* message, size_t messageSize) {
  if (message != nullptr && messageSize > 0) snprintf(message, messageSize, "%s", reason.c_str());
  return -1;
}

// Whether the program left the library started: it holds /dev/mem or the
// helper driver's node, or runs on sysfs alone.
bool LibraryStarted() {
  const OsVariables& os = Global_OsVariables;
  return os.PhysicalMemoryDescriptor >= 0 || os.TullDriverDescriptor > 0 || os.SysfsOnly != 0;
}

// Ends what the program left of the library on the platform, while the
// platform is still in place: every adapter still open is released and the
// library is stopped. Taking the platform away under a started library
// would move it to the real machine (/dev/mem, the real PCI tree).
void EndLibrary(emu::EmulatedPlatform& platform) {
  if (!LibraryStarted()) return;
  unsigned released = 0;
  for (AdapterStructure* record : Global_VekAdapters) {
    if (record == nullptr) continue;
    // A release that fails still ends the handle's use here: the platform
    // it ran on goes next.
    (void)VekReleaseAdapter(record);
    ++released;
  }
  const VekStatus stopped = VekExitOs();
  platform.trace.Addf("emulator.stop",
                      "library still started: %u adapters released, VekExitOs 0x%08X", released,
                      stopped);
}

}  // namespace

extern "C" int VekEmulatorStart(const char* platform, const char* const* settings,
                                size_t settingCount, char* message, size_t messageSize) {
  if (message != nullptr && messageSize > 0) message[0] = '\0';
  if (gRunning != nullptr)
    return Refuse("an emulated platform is running already", message, messageSize);
  if (settingCount > 0 && settings == nullptr)
    return Refuse("no settings given for a count of settings", message, messageSize);
  std::vector<std::string> pairs;
  for (size_t i = 0; i < settingCount; ++i) {
    if (settings[i] == nullptr) return Refuse("a setting is NULL", message, messageSize);
    pairs.emplace_back(settings[i]);
  }
  try {
    auto running = std::make_unique<Running>();
    std::string error;
    if (!emu::BuildScenario(running->platform, platform != nullptr ? platform : "reference", pairs,
                            &error)) {
      return Refuse(error, message, messageSize);
    }
    // The program's own output and input are the real streams.
    running->platform.streams.capture = false;
    running->session = std::make_unique<emu::EmulatorSession>(running->platform);
    gRunning = running.release();
  } catch (const std::exception& e) {
    return Refuse(std::string("the platform could not be built: ") + e.what(), message,
                  messageSize);
  }
  return 0;
}

extern "C" int VekEmulatorWriteTrace(const char* path) {
  if (gRunning == nullptr || path == nullptr) return -1;
  FILE* f = fopen(path, "w");
  if (f == nullptr) return -1;
  std::string dump = gRunning->platform.trace.Dump();
  bool ok = fwrite(dump.data(), 1, dump.size(), f) == dump.size();
  ok = fclose(f) == 0 && ok;
  return ok ? 0 : -1;
}

extern "C" void VekEmulatorStop(void) {
  if (gRunning == nullptr) return;
  Running* running = gRunning;
  EndLibrary(running->platform);
  gRunning = nullptr;
  // The port goes back first, then the platform behind it.
  running->session.reset();
  delete running;
}
