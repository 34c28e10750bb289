// The Vardo card's ten-gigabit PHY, a clause-45 PHY with firmware:
//   (1, 0)       bit 15 resets the PHY and stops its firmware;
//   (1, 0xC300)  the firmware control: writing 2 starts the firmware (once
//                its start-up writes were made), 0 halts it;
//   (3, 0xD7EE)  the heartbeat: counts up every millisecond while the
//                firmware runs, stands still otherwise;
//   (3, 0xD7FD)  the firmware status: 0 while it does not run, then 0x20
//                until it is ready (readyMs after the start), then 0x70 with
//                link and 0x30 without;
//   (3, 0x21)    bit 15 link, while the firmware runs and the partner is there;
//   (4, 0xC000)  bit 14 PHY loopback (frames come back at the PHY);
//   (7, 0x30)    the speed code (0x19 ten gigabit);
//   (1, 2), (1, 3) the PHY identifier.
// Every other register is storage. Faults: the firmware never starts
// (no heartbeat), the status stays 0.
#pragma once

#include <stdint.h>

#include "emulator/core/clock.h"
#include "emulator/nic/common/phy_clause45.h"

namespace emu {

struct VardoTenGigPhyConfig {
  uint32_t id = 0x01410DC1;  // register 2 in bits 31-16, register 3 below
  uint16_t speed = 0x19;
  uint64_t readyMs = 50;
  bool runningAtPowerOn = false;
  bool firmwareDead = false;  // writing 2 starts nothing
  bool statusStuckZero = false;
};

class VardoTenGigPhy : public Clause45Phy {
 public:
  VardoTenGigPhy(const VirtualClock& clock, const VardoTenGigPhyConfig& config);

  bool Running() const { return running_; }
  bool Loopback() const { return (Get(4, 0xC000) & 0x4000) != 0; }
  bool link = true;  // a partner on the wire
  uint64_t firmwareStarts = 0;
  uint64_t resets = 0;

 private:
  uint16_t Heartbeat() const;
  uint16_t Status() const;

  const VirtualClock& clock_;
  VardoTenGigPhyConfig config_;
  bool running_ = false;
  uint64_t startedNs_ = 0;
  uint16_t frozenBeat_ = 0;
};

}  // namespace emu
