// The helper kernel driver: its module "trelvik" with the module file, its
// line in "/proc/devices", the character node "/dev/vek" and the ioctl
// protocol behind it (core services, PCI, interrupts, OS services). The
// driver keeps a DMA pool of its own at a fake physical address, so that
// non-paged and DMA allocations can be mapped and read back.
#pragma once

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/core/mmio.h"
#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

class HelperDriverModel : public FileModel {
 public:
  // Kernel virtual addresses of the driver's mappings: this base plus the
  // physical address.
  static constexpr uint64_t kKernelBase = 0xFFFF888000000000ull;

  static std::shared_ptr<HelperDriverModel> Of(EmulatedPlatform& platform);

  // What the loaded module reports, and what the installed file will report
  // once it is loaded.
  std::string version = "1.2.0.0";
  std::string fileVersion = "1.2.0.0";
  // Processes other than the tool holding a reference to the driver.
  uint32_t otherUsers = 0;
  uint32_t references = 0;   // all references, the tool's included
  uint32_t domain = 0;       // 2: a Xen guest
  uint32_t iommuAnswer = 0;  // 0 disabled, 1 enabled, 2 cannot tell
  bool mmapSupported = true;
  bool createsNode = true;  // the system makes "/dev/vek" when the module loads
  unsigned major = 240;
  bool driverLog = false;
  std::vector<std::string> printed;  // texts of the debug-print request

  // Every request received: the code and a copy of the whole block.
  struct Request {
    unsigned long code = 0;
    uint64_t function = 0;
    uint32_t payloadSize = 0;
    std::vector<uint8_t> block;
  };
  std::vector<Request> requests;
  size_t CountOf(unsigned long code, uint64_t function) const;

  // The DMA pool.
  std::shared_ptr<RamModel> pool;
  uint64_t poolBase = 0x7E000000ull;
  uint64_t poolNext = 0;
  // Locations marked in use, by this tool and by other processes.
  std::set<std::string> inUse;
  std::set<std::string> heldElsewhere;

  int Open(EmulatedPlatform& p, OpenFile& f) override;
  int Ioctl(EmulatedPlatform& p, OpenFile& f, unsigned long request, void* arg) override;
  void* Mmap(EmulatedPlatform& p, OpenFile& f, size_t length, int prot, off_t offset,
             int* error) override;

  // The module and node files for the platform's kernel and host names.
  std::string ModuleFile(const EmulatedPlatform& p) const;
  void OnLoad(EmulatedPlatform& p);
  void OnUnload(EmulatedPlatform& p);

 private:
  int Core(EmulatedPlatform& p, uint8_t* block);
  int Pci(EmulatedPlatform& p, uint8_t* block);
  int OsSpecific(EmulatedPlatform& p, uint8_t* block);
  // The pool byte at a kernel address, or nullptr outside the pool.
  uint8_t* PoolAt(uint64_t kernelAddress, uint64_t length);
};

void BuildHelperDriver(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
