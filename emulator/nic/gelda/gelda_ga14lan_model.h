// The ga14lan family's own pieces: the software/firmware sync register
// 0x5B5C and the configuration-done bits 18/19 of 0x1010 (both from
// gelda_sync_models.h), and the ga33 PHY's two page selects: registers 0-29
// take their page from register 22, registers 30 and 31 from register 29.
// A register on a page other than 0 is kept here by its offset
// (page << 5 | register); page 0 is the common PHY. Knobs: the page-select
// read-back disagreeing with what was written, and the cable-length code in
// bits 0-2 of offset 0xBA (page 5, register 26).
#pragma once

#include <stdint.h>

#include <map>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaGa33Pages : public GeldaBehaviour {
 public:
  uint16_t page22 = 0;
  uint16_t page29 = 0;
  bool readBackDisagrees = false;
  uint16_t cableCode = 3;
  std::map<uint32_t, uint16_t> paged;  // by offset
};

void AttachGa14lanModel(GeldaDevice& device);

}  // namespace emu
