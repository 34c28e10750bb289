// The protected onboard flash of the ga11 to ga13 parts, on the flash BAR
// (BARs 4-5): a byte array that reads as memory and programs by clearing
// bits (a write ANDs the byte). The chip answers one sector-erase opcode.
//
// The shadow-RAM commit (EECD bit 19) erases the two 4 KiB NVM sectors when
// FLOP bits 15:8 name the chip's sector-erase opcode, then programs the
// NVM's 2048 words into the first sector; with another opcode nothing is
// erased and the words are programmed over what is there. commits counts
// them and erases the ones that erased.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "emulator/core/mmio.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaOnboardFlash : public MmioModel {
 public:
  GeldaOnboardFlash(uint32_t bytes, uint8_t sectorErase)
      : data(bytes, 0xFF), sectorEraseOpcode(sectorErase) {}
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

  std::vector<uint8_t> data;
  uint8_t sectorEraseOpcode;
  unsigned commits = 0;
  unsigned erases = 0;
};

// The commit behaviour, asked before the generation's own (which keeps
// timing the commit).
void AttachGeldaOnboardFlash(GeldaDevice& device, std::shared_ptr<GeldaOnboardFlash> flash);

}  // namespace emu
