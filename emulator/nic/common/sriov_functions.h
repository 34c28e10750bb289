// The SR-IOV capability of a physical function and the virtual functions it
// makes.
//
// The capability sits in extended configuration space at conf.offset, in
// its standard layout (offsets from the capability's start):
//   +0x08 control: bit 0 VF Enable, bit 3 VF Memory Space Enable, bit 4 ARI
//         Capable Hierarchy (bits 0-4 take writes)
//   +0x0C initial VFs (low half) and total VFs (high half), read only
//   +0x10 NumVFs (low half): takes writes only while VF Enable is clear
//   +0x14 first VF offset (low half) and VF stride (high half), read only
//   +0x18 the VF device id (high half), read only
//   +0x1C supported page sizes, +0x20 system page size (takes writes)
//   +0x24..+0x38 VF BAR 0-5: 32-bit memory BARs (of the BARs with an
//         aperture, a power of two) whose address bits above the aperture
//         take writes, so that they are sized as BARs are; the low 4 bits
//         read the BAR's flags (barFlags, prefetchable 0x8)
// With VF Enable set and NumVFs above 0, VFs 0 to NumVFs - 1 (at most the
// total) are PCI functions of their own: routing id = the PF's + offset +
// i x stride, the PF's revision, class and subsystem, vendor and device id
// reading 0xFFFF (the VF device id is the capability's; its sysfs "vendor"
// and "device" show the PF's vendor and that id, as the kernel's do), and
// BARs that read 0 (a VF's windows are the PF's VF BARs).
// With VF Memory Space Enable set as well, VF i's slice of VF BAR n, at
// VF BAR n + i x aperture[n], answers the model the family makes for it
// (made when the VFs come, kept while only the windows move or the memory
// decode is switched). Clearing VF Enable takes the VFs, their windows and
// models away again.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "emulator/core/mmio.h"
#include "emulator/core/platform.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {

struct SriovCapability {
  uint16_t offset = 0x160;  // of the capability in extended space
  uint16_t totalVfs = 8;
  uint16_t firstVfOffset = 0x80;
  uint16_t vfStride = 2;
  uint16_t vfDeviceId = 0;
  uint32_t supportedPageSizes = 0x553;  // 4 KiB, 8 KiB, 64 KiB, 256 KiB, 1 MiB, 4 MiB
  // Bytes of each VF's slice of VF BAR n; 0: the BAR is not implemented.
  uint32_t aperture[6] = {};
  uint32_t barFlags[6] = {};  // the read-only low 4 bits of VF BAR n
};

class SriovFunctions {
 public:
  // The model that answers VF vf's slice of VF BAR bar.
  using WindowMaker = std::function<std::shared_ptr<MmioModel>(unsigned vf, unsigned bar)>;

  SriovFunctions(EmulatedPlatform& platform, std::shared_ptr<NicFunction> pf,
                 const SriovCapability& conf, WindowMaker maker);
  ~SriovFunctions();

  const SriovCapability conf;
  // The VFs present now (0 while VF Enable is clear).
  unsigned VfCount() const { return static_cast<unsigned>(vfs_.size()); }
  std::shared_ptr<PciFunction> Vf(unsigned vf) const;
  // The model behind VF vf's slice of BAR bar, null while not placed.
  std::shared_ptr<MmioModel> Window(unsigned vf, unsigned bar) const;
  // VF vf's slice of VF BAR bar in the address map (0 while not placed).
  uint64_t WindowBase(unsigned vf, unsigned bar) const;

  // Called when the VFs came (count) or went (0).
  std::function<void(unsigned count)> onChange;

  uint32_t Register(uint32_t at) const;  // the capability's dword at +at
  // Follows the capability's registers (after each configuration write).
  void Update();

 private:
  void TakeDown();
  void RemoveWindows();
  void PlaceWindows(const uint32_t bars[6]);

  EmulatedPlatform& platform_;
  std::weak_ptr<NicFunction> pf_;
  WindowMaker maker_;
  struct Placed {
    uint64_t base = 0;
    std::shared_ptr<MmioModel> model;
  };
  std::vector<std::shared_ptr<PciFunction>> vfs_;
  std::vector<std::vector<Placed>> windows_;  // per VF, per BAR: the model, placed at base
  uint32_t lastNumVfs_ = 0;
  uint32_t heldNumVfs_ = 0;
  bool enableBefore_ = false;
  uint32_t lastBars_[6] = {};
  bool memoryOn_ = false;
};

// Builds the capability into the function (chained into extended space)
// and keeps it acting on the function's configuration writes.
std::shared_ptr<SriovFunctions> AddSriovCapability(EmulatedPlatform& platform,
                                                   const std::shared_ptr<NicFunction>& pf,
                                                   const SriovCapability& conf,
                                                   SriovFunctions::WindowMaker maker);

}  // namespace emu
