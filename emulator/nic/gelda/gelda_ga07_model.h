// The ga35 PHY of the ga07 and ga08 controllers. Its accessor writes the
// whole register offset to register 31 for every offset above 15, then
// reaches offset & 0x1F: such a paged register is kept by its offset here
// (the DSP registers 0x1171-0x1871, the script registers 0x2F5B, 0x1F35,
// 0x1F33, 0x20D0-0x20DE and the rest of the script), and the four AGC
// registers 0x1172-0x1872 answer the AGC codes in bits 7-15. Register 10
// carries the idle-error count in its low byte (one value per read from
// idleErrors, then 0). The rest of the family's registers (packet-buffer
// allocation 0x1000, the transmit FIFO registers 0x3410-0x3428, EECD straps
// 9, 10 and 13, the SPI size word 0x12) are the common ones and the preset's.
#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaGa07Model : public GeldaBehaviour {
 public:
  uint16_t agcCodes[4] = {10, 20, 30, 40};
  std::vector<uint8_t> idleErrors;
  size_t idleReads = 0;
  std::map<uint32_t, uint16_t> paged;  // by offset
};

void AttachGa07Model(GeldaDevice& device);

}  // namespace emu
