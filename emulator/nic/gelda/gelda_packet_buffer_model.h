// The packet buffer and descriptor cache as diagnostics reach them, and the
// wake-up status register:
//   0x3100 buffer access control: a write with bit 30 loads the 16-byte line
//     at bits 17-4 of the buffer that bits 20-19 select into the data words
//     0x3110-0x311C; a write with bit 31 stores the four data words back
//     into that line.
//   0x10000 + x (window): the buffer mapped into the register space, in
//     4 KiB pages that the page register 0x3400 selects (page 0 unless it is
//     written). Not on the ga20 generation, which has its own registers
//     there.
//   0x6000 / 0x7000 (descriptorCache): the receive and transmit descriptor
//     caches, 1024 words a page, the page in bits 1-0 of 0x25FC / 0x35FC.
//   0x5810 wake-up status: writing 1 clears a bit.
// Words never written read 0. The buffer holds select s's byte address a at
// Key(s, a); the window reaches select 0.
#pragma once

#include <stdint.h>

#include <map>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaPacketBufferModel : public GeldaBehaviour {
 public:
  GeldaPacketBufferModel(GeldaDevice& device, bool window, bool descriptorCache)
      : window_(window), descriptorCache_(descriptorCache), device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  static uint32_t Key(uint32_t select, uint32_t address) {
    return select << 18 | (address & 0x3FFFC);
  }
  uint32_t Word(uint32_t select, uint32_t address) const;
  std::map<uint32_t, uint32_t> buffer;
  // Descriptor-cache words by page × 1024 + word.
  std::map<uint32_t, uint32_t> rxCache;
  std::map<uint32_t, uint32_t> txCache;
  unsigned lineLoads = 0;
  unsigned lineStores = 0;

 private:
  bool window_;
  bool descriptorCache_;
  GeldaDevice& device_;
};

// Adds the model behind the generation's own registers.
GeldaPacketBufferModel* AttachGeldaPacketBuffer(GeldaDevice& device);

}  // namespace emu
