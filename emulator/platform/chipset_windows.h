// The chipset windows the tools reach through /dev/mem without a driver: the
// PCI Express configuration window (ECAM) that PCIEXBAR of 0:0.0 locates and
// that answers from the PCI functions' configuration spaces, MCHBAR with the
// register that points at the sideband window, and the sideband window with
// its per-port status registers.
#pragma once

#include <stdint.h>

#include <map>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

// ECAM: bus << 20 | device << 15 | function << 12 | register, over the
// functions of one PCI segment.
class EcamWindow : public MmioModel {
 public:
  explicit EcamWindow(EmulatedPlatform& platform, uint8_t segment = 0)
      : platform_(platform), segment_(segment) {}
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

 private:
  EmulatedPlatform& platform_;
  uint8_t segment_;
};

// Sideband registers by (port << 16 | offset); others read as 0.
class SidebandWindow : public MmioModel {
 public:
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  std::map<uint32_t, uint32_t> registers;
};

constexpr uint64_t kEcamWindowSize = 0x10000000;  // 256 buses
constexpr uint64_t kMchBarWindowSize = 0x10000;
constexpr uint64_t kSidebandWindowSize = 0x1000000;  // 256 ports of 64 KB
constexpr uint32_t kMchBarSidebandRegister = 0x7110;

// The ECAM base PCIEXBAR describes, false for size code 7 or a base of 0.
bool EcamBaseFromPciexBar(uint32_t low, uint32_t high, uint64_t* base);

// PCIEXBAR and MCHBAR in 0:0.0 and the three windows, from the "chipset.*"
// settings; needs the PCI tree and the physical memory map.
void BuildChipsetWindows(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
