// Registers that several Gelda generations share with their firmware and
// their other ports:
//   GeldaSwFwSync      SW_FW_SYNC 0x5B5C: bits 0-15 the driver's claims as
//                      written; bits 16-31 the firmware's, one per resource,
//                      each held for a virtual time or for ever (Claim)
//   GeldaConfigDone    0x1010 bits 18-21: the configuration cycle of ports
//                      0-3 done a virtual time after power-on, or never
#pragma once

#include <stdint.h>

#include <map>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaSwFwSync : public GeldaBehaviour {
 public:
  explicit GeldaSwFwSync(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  static constexpr uint64_t kForever = ~0ull;
  // The firmware holds the resources of mask (driver-side bit numbers) for
  // the virtual time given.
  void Claim(uint16_t mask, uint64_t forUs = kForever);
  uint16_t DriverBits() const;

  uint64_t writes = 0;

 private:
  GeldaDevice& device_;
  std::map<unsigned, uint64_t> claims_;  // resource bit -> held until (ns)
};

class GeldaConfigDone : public GeldaBehaviour {
 public:
  explicit GeldaConfigDone(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  void PowerOn() override;

  static constexpr int64_t kNever = -1;
  int64_t doneUs[4] = {0, 0, 0, 0};  // per port, from power-on

 private:
  GeldaDevice& device_;
  uint64_t powerOnNs_ = 0;
};

}  // namespace emu
