// The Vardo card's EEPROM contents: 1024 words in five sections. Word 0
// places section 1 (bits 0-6 n, bit 7 doubling it: section 1 starts at word
// n x 4 + 1, or 2n x 4 + 1); each section has a header at its start + 1 (low
// byte the record size in units of 4 words, high byte the record count - 1)
// and a signature at its start + 2. Sections 2 to 4 follow their
// predecessor's records; section 5 follows section 4 by the four record
// sizes taken once each. Section 2 holds the MAC address (+5 to +7, high
// byte first), the PHY types of ports 0-3 (+12, +13: even port in the high
// byte) and their PHY addresses (+56, +57), and at +63 the 16-bit sum of
// its words +0 to +62.
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

constexpr uint16_t kVardoSectionSignatures[5] = {0x5746, 0x5753, 0x414D, 0x4F52, 0x464E};

struct VardoSectionHeader {
  uint8_t sizeUnits = 1;  // record size in units of 4 words
  uint8_t records = 1;    // at least 1
};

struct VardoEepromLayout {
  uint16_t word0 = 0x0002;
  VardoSectionHeader sections[5] = {{4, 1}, {16, 1}, {2, 2}, {1, 1}, {1, 1}};
  uint8_t mac[6] = {0x02, 0x7A, 0x2F, 0x00, 0x10, 0x00};
  uint8_t phyTypes[4] = {4, 4, 0, 0};
  uint8_t phyAddresses[4] = {0, 1, 0, 0};
  bool checksumValid = true;
};

// The start word of sections 1 to 5 (index 0 to 4), computed as the layout
// places them.
std::vector<uint32_t> VardoSectionStarts(const VardoEepromLayout& layout);
// The 1024 words; words no section gives a meaning hold a pattern.
std::vector<uint16_t> BuildVardoEeprom(const VardoEepromLayout& layout);
// Section 2's checksum over the words given.
uint16_t VardoSectionTwoChecksum(const std::vector<uint16_t>& words, uint32_t sectionTwo);

}  // namespace emu
