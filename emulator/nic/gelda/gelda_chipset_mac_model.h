// The chipset family's receive addresses that the management engine holds.
// FWSM (0x5B54) bits 7-9 say how many entries beyond the first the host may
// write: 0 all of them, 1 none, n entries 1 to n. Host writes to an entry
// the engine holds are dropped, so they read back unchanged. The entries
// are the shared receive addresses (entry i at 0x5430 + 8 x i) on the
// vrk2lan part and the receive-address registers (0x5400 + 8 x i) from
// vrk-ha07 on; the other members have no held entries.
#pragma once

#include <stdint.h>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaChipsetMac : public GeldaBehaviour {
 public:
  explicit GeldaChipsetMac(GeldaDevice& device) : device_(device) {}
  // Low register of entry 0 of the held range (0: nothing is held) and
  // the number of entries, the first included.
  uint32_t heldBase = 0;
  uint32_t entries = 0;
  unsigned droppedWrites = 0;
  bool Write(uint32_t offset, uint32_t value) override;

 private:
  GeldaDevice& device_;
};

// Adds the behaviour to a chipset device (chosen by its device id).
void AttachGeldaChipsetMac(GeldaDevice& device);

}  // namespace emu
