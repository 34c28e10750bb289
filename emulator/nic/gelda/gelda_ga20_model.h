// The ga20 to ga22 generations' own registers, in front of the common ones:
//   0x0010 EECD: bit 19 reads set with an external flash behind the shadow
//     RAM; bit 23 starts a commit of the shadow RAM to the flash, bit 26
//     (done) then reads clear for commitUs, or for ever with commitNever;
//     commits counts the starts; bit 25 reads set with activeBank1 (the
//     shadow RAM lives in the flash's second 4 KiB bank).
//   0x0014 EERD (common) reads the shadow RAM, the device's NVM words.
//   0x12018 SRWR: start (bit 0) writes bits 31-16 to the word at bits 15-2;
//     done (bit 1) reads set srwrUs later, never with srwrNeverDone (and
//     the word is then lost).
//   0x12120 + 4n, n < 64: the iNVM dwords from the generation.
//   PHY page 0xFC register 14 (page selected through register 22): the
//     PLL state, 0x12FF (unconfigured) until the PLL work-around has run
//     pllUnconfiguredPasses times (each pass writes 0x12024 twice), 0 after.
//   0x5B5C SW_FW_SYNC and 0x1010 bit 18 are the sync models
//   (gelda_sync_models.h); a stuck SMBI is the common SWSM's.
#pragma once

#include <stdint.h>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaGa20Model : public GeldaBehaviour {
 public:
  explicit GeldaGa20Model(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  uint64_t commitUs = 2000;
  bool commitNever = false;
  bool activeBank1 = false;
  unsigned commits = 0;
  uint64_t srwrUs = 10;
  bool srwrNeverDone = false;
  unsigned srwrWrites = 0;
  unsigned pllUnconfiguredPasses = 0;
  unsigned pllWrites = 0;  // writes of 0x12024
  uint16_t phyPage = 0;

 private:
  GeldaDevice& device_;
  uint64_t commitDoneNs_ = 0;
  uint64_t srwrDoneNs_ = 0;
  bool commitRunning_ = false;
};

void AttachGa20Model(GeldaDevice& device);

}  // namespace emu
