// A Brisa NVM flash image: the shadow RAM in bank 0 (or bank 1), the
// modules 7 and 13 behind their pointer words, and the areas the shadow RAM
// points at (port, PCIe serial, SAN, PF and BMC addresses, the part number,
// the two checksum-excluded modules and the immediate fields).
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

constexpr uint32_t kBrisaBankOffset = 0x10000;  // bank 1 of the shadow RAM

// Shadow-RAM words of the image (word offsets in the valid bank).
struct BrisaNvmLayout {
  static constexpr uint16_t kPortModule = 0x0100;
  static constexpr uint16_t kPcieSerial = 0x0120;  // 3 words
  static constexpr uint16_t kPortFirst = 0x0140;   // 2 words per index
  static constexpr uint16_t kPortSecond = 0x0880;  // 1 word per index (2 apart), in the next sector
  static constexpr uint16_t kSanArea = 0x0180;     // word 0x28
  static constexpr uint16_t kPfArea = 0x01A0;      // word 0x48
  static constexpr uint16_t kLanFirst = 0x01D9;    // 4 words per index
  static constexpr uint16_t kBmcFirst = 0x0200;    // 3 words per index
  static constexpr uint16_t kPba = 0x0220;
  static constexpr uint16_t kVpd = 0x0400;
  static constexpr uint16_t kAltAutoload = 0x0600;
  static constexpr uint16_t kImmediate = 0x0800;
  static constexpr uint32_t kModule7 = 0x20000;  // byte offsets in the flash
  static constexpr uint32_t kModule7Units = 0x10;
  static constexpr uint32_t kModule13 = 0x30000;
  static constexpr uint32_t kModule13Units = 2;
};

struct BrisaNvmContents {
  uint32_t flashSize = 0x200000;
  uint32_t srWords = 4096;
  bool bank1 = false;          // the shadow RAM in bank 1, bank 0 invalid
  bool bothBanks = false;      // both control words valid
  uint16_t version = 0x1234;   // word 0x18
  uint16_t version2 = 0x5678;  // word 0x29
  uint32_t eetrack = 0x8000ABCD;
  uint8_t lanMac[6] = {0x00, 0xA0, 0xC9, 0x10, 0x20, 0x30};
  uint8_t portMac[6] = {0x00, 0xA0, 0xC9, 0x40, 0x50, 0x60};
  uint8_t serialMac[6] = {0x00, 0xA0, 0xC9, 0x70, 0x80, 0x90};
  const char* pba = "K12345-001";  // ten characters
  bool pbaValid = true;
};

std::vector<uint8_t> BuildBrisaNvmImage(const BrisaNvmContents& contents = {});
// The shadow-RAM checksum (words 0x3F and the two excluded modules left out).
uint16_t BrisaShadowRamChecksum(const std::vector<uint8_t>& flash, uint32_t bank, uint32_t srWords);

}  // namespace emu
