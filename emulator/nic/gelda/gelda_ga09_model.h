// The ga09 group's own registers, in front of the common ones:
//   0x0010 EECD bit 19: the flash commit of a flash-based NVM (bits 15-16
//     strapped 11): reads set for commitUs after it is written, or for
//     ever with commitStuck; commits counts the starts.
//   0x0180 RXCW: with rxcw non-empty, each read takes the next word of the
//     sequence (the last one stays), so a test can drive the SerDes state
//     machine through sync, /C/ and invalid code words read by read.
//   0x0F00 bit 5: the interface ownership of ga11 to ga13; with
//     ownershipRefused a write of it never sticks.
//   0x102C EEWR: start (bit 0) writes the word into the NVM; done (bit 1)
//     reads clear for eewrUs after the start.
//   0x5B58 bit 1 (SMBI cleared once), 0x103C FLOP, 0x8F00 and the cookie
//     RAM at 0x8EF0 are storage; SMBI held by firmware is the common knob;
//     0x1010 bit 18 is the configuration-done model (gelda_sync_models.h).
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaGa09Model : public GeldaBehaviour {
 public:
  explicit GeldaGa09Model(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  uint64_t commitUs = 50000;
  bool commitStuck = false;
  unsigned commits = 0;
  std::vector<uint32_t> rxcw;
  size_t rxcwReads = 0;
  bool ownershipRefused = false;
  uint64_t eewrUs = 20;
  unsigned eewrWrites = 0;

 private:
  GeldaDevice& device_;
  uint64_t commitUntilNs_ = 0;
  uint64_t eewrUntilNs_ = 0;
};

void AttachGa09Model(GeldaDevice& device);

}  // namespace emu
