// NVM images of family Gelda: 16-bit words, the MAC address in words 0-2
// (low byte first), the LED word 4, the SerDes amplitude word 6, the PHY
// mode word 7, the part number in words 8 and 9, the two initialisation
// control words 0x0A and 0x0F (flow-control default in bits 12-13 of 0x0F)
// and the checksum word 0x3F, which makes words 0x00-0x3F sum to 0xBABA.
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

struct GeldaNvmImageFields {
  uint32_t words = 64;
  uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  uint16_t led = 0x8911;
  uint16_t serdesAmplitude = 0xFFFF;
  uint16_t phyMode = 0xFFFF;
  uint16_t pba0 = 0x1234;
  uint16_t pba1 = 0x5678;
  uint16_t initControl1 = 0x0000;
  uint16_t initControl2 = 0x3000;  // full flow control by default
  uint16_t fill = 0xFFFF;
};

std::vector<uint16_t> BuildGeldaNvmImage(const GeldaNvmImageFields& conf = {});
// Rewrites word 0x3F so that words 0x00-0x3F sum to 0xBABA.
void FixGeldaNvmChecksum(std::vector<uint16_t>& image);

}  // namespace emu
