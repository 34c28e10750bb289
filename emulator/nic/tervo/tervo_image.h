// EEPROM images of the Tervo model, made from pieces.
//
// Layout: words 0-0x3F the control words (word 0x3F the checksum on ta01-ta04,
// word 63 on ta05 on, summed over words 0-65 there), pointer words that lead
// to sections placed from `cursor` on. A section is a length word followed
// by its contents unless said otherwise (ta05 fixed-size sections).
//
// Pieces: the LAN MAC address blocks (pointer words 9 and 10, the address in
// the three words after the block's first word), the SAN MAC block (word
// 0x28: port 0 then port 1), the WWN block (word 0x27: capabilities bit 0,
// node prefix at +7, port prefix at +8), the part number as two numbers
// (words 0x15 / 0x16) or as a string (word 0x15 0xFAFA, word 0x16 the block:
// length word with itself, then two characters a word), the thermal block
// (word 0x26: configuration word, then a word per sensor), the SFP
// initialisation-sequence list (word 43: a list of module id / data offset
// pairs ended by 0xFFFF; each data block starts with a word the list skips,
// then the words to write, ended by 0xFFFF), the alternate MAC block
// (word 55) and the checksum of the generation.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/nic/tervo/tervo_adapter.h"

namespace emu {

class TervoImage {
 public:
  explicit TervoImage(TervoGeneration generation, uint32_t words = 0x800);

  // Places words at the cursor (which moves on) and returns where they start.
  uint16_t Place(const std::vector<uint16_t>& body);
  // A length-prefixed section whose start the pointer word gets.
  uint16_t Section(uint16_t pointerWord, const std::vector<uint16_t>& contents);
  // Contents without a length word (ta05's fixed-size sections).
  uint16_t FixedSection(uint16_t pointerWord, const std::vector<uint16_t>& contents);

  void MacAddress(unsigned port, const uint8_t address[6]);
  void SanMacAddresses(const uint8_t port0[6], const uint8_t port1[6]);
  void Wwn(uint16_t nodePrefix, uint16_t portPrefix);
  void PartNumber(uint16_t first, uint16_t second);
  void PartNumberString(const std::string& text);
  // Sensors: (limit, sensor index, location) each.
  void ThermalBlock(const std::vector<std::pair<uint8_t, uint8_t>>& sensors, uint8_t location = 1);
  // Entries: the module id and the words its data block writes.
  void SfpInitList(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& entries);
  void AlternateMac(const uint8_t address[6]);
  // The generation's checksum into its word.
  void Checksum();
  // The checksum as the generation computes it.
  uint16_t ComputeChecksum() const;

  TervoGeneration generation;
  std::vector<uint16_t> words;
  uint16_t cursor = 0x100;
};

// Three address words, low byte first.
std::vector<uint16_t> TervoAddressWords(const uint8_t address[6]);

}  // namespace emu
