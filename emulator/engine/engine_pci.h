// The engine's PCI side of the emulated platform: the host-interface
// functions 00:16.x, with the six firmware status registers of 00:16.0 as
// live values (a register may be computed from the platform's state at
// each read, so an update can move register 2), and the chipset identity:
// the LPC bridge 00:1f.0's device id as sysfs shows it and as the engine's
// chipset-information reply reports it.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>

#include "emulator/core/platform.h"
#include "emulator/platform/pci_model.h"

namespace emu {

class ScenarioSettings;

// Configuration offsets of firmware status registers 1 to 6.
extern const uint32_t kFwStatusOffsets[6];

// The six registers. A register with a live function is computed at each
// configuration read; otherwise it holds its value. Registers are numbered
// 1 to 6.
class FwStatusRegisters {
 public:
  uint32_t Read(unsigned number);
  void Set(unsigned number, uint32_t value);
  // A function of the platform's state; nullptr makes the register static
  // again.
  void SetLive(unsigned number, std::function<uint32_t()> live);
  uint32_t Value(unsigned number) const;  // the static value

  unsigned reads[6] = {};  // configuration reads that touched each register

  // For a platform kept from one run to the next: KeepStart remembers the
  // static values, Reset puts them back and zeroes the read counts.
  void KeepStart();
  void Reset();

 private:
  uint32_t values_[6] = {};
  uint32_t startValues_[6] = {};
  std::function<uint32_t()> live_[6];
};

// The host interface 00:16.0: the registers answer configuration reads at
// their offsets and ignore writes; all else is an ordinary function.
class HostInterfaceFunction : public PciFunction {
 public:
  HostInterfaceFunction(const PciAddress& address, size_t configSize,
                        std::shared_ptr<FwStatusRegisters> registers);
  uint32_t ConfigRead(uint32_t offset, unsigned width) override;
  void ConfigWrite(uint32_t offset, uint32_t value, unsigned width) override;

  std::shared_ptr<FwStatusRegisters> registers;
};

// The chipset identity the engine side of the platform shares.
struct ChipsetIdentity {
  uint16_t lpcDeviceId = 0;        // sysfs "device" of 00:1f.0
  uint16_t engineLpcDeviceId = 0;  // byte 4 of the engine's chipset-information reply
};

// The registers and the identity of the platform (made on first use).
std::shared_ptr<FwStatusRegisters> FwStatus(EmulatedPlatform& platform);
std::shared_ptr<ChipsetIdentity> Chipset(EmulatedPlatform& platform);

// A device id inside the first gLpcDeviceIds-style row of the platform
// type (the row's lowest id + 4); 0 for a type without a row.
uint16_t LpcDeviceIdForType(int platformType);

// Sets the LPC bridge's device id in sysfs (and, unless the engine reports
// its own, in the engine's reply).
void SetLpcDeviceId(EmulatedPlatform& platform, uint16_t deviceId);

// Replaces the plain 00:16.0 of BuildPci with the register model, adds the
// other host-interface functions and applies the "fwsts.*" and "chipset.*"
// settings. Runs right after BuildPci, before any model that binds a driver
// to or adds nodes below 00:16.0.
void BuildEnginePci(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
