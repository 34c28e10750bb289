/*
 * Builds the card's EEPROM image from a layout. The section starts are computed first, every field
 * is then written relative to them, and section 2's checksum goes in last because it sums words
 * written before it.
 */
#include "emulator/nic/vardo/vardo_eeprom_image.h"

namespace emu {

namespace {

constexpr uint32_t kWords = 1024;

uint32_t RecordWords(const VardoSectionHeader& header) { return 4u * header.sizeUnits; }

}  // namespace

std::vector<uint32_t> VardoSectionStarts(const VardoEepromLayout& layout) {
  std::vector<uint32_t> starts(5, 0);
  uint32_t n = layout.word0 & 0x7Fu;
  if ((layout.word0 & 0x80u) != 0) n *= 2;
  // With the default layout n is 2, so section 1 starts at word 9; the 16, 64 and 2 x 8 words of
  // records then give 25, 89 and 105, and section 5 starts at 105 + 16 + 64 + 8 + 4 = 197.
  starts[0] = n * 4 + 1;
  for (int k = 1; k < 4; ++k) {
    const VardoSectionHeader& before = layout.sections[k - 1];
    starts[k] = starts[k - 1] + RecordWords(before) * before.records;
  }
  starts[4] = starts[3];
  for (int k = 0; k < 4; ++k) starts[4] += RecordWords(layout.sections[k]);
  return starts;
}

uint16_t VardoSectionTwoChecksum(const std::vector<uint16_t>& words, uint32_t sectionTwo) {
  uint16_t sum = 0;
  // The sum wraps at 16 bits and stops early when section 2 runs past the end of the words.
  for (uint32_t i = 0; i < 63 && sectionTwo + i < words.size(); ++i) {
    sum = static_cast<uint16_t>(sum + words[sectionTwo + i]);
  }
  return sum;
}

std::vector<uint16_t> BuildVardoEeprom(const VardoEepromLayout& layout) {
  std::vector<uint16_t> words(kWords);
  for (uint32_t i = 0; i < kWords; ++i) words[i] = static_cast<uint16_t>(0x1000u + i);
  words[0] = layout.word0;
  std::vector<uint32_t> starts = VardoSectionStarts(layout);
  auto put = [&](uint32_t at, uint16_t value) {
    // Large record sizes can place a section beyond the image; such words are dropped.
    if (at < kWords) words[at] = value;
  };
  for (int k = 0; k < 5; ++k) {
    const VardoSectionHeader& header = layout.sections[k];
    uint8_t records = header.records != 0 ? header.records : 1;
    put(starts[k] + 1, static_cast<uint16_t>((records - 1) << 8 | header.sizeUnits));
    put(starts[k] + 2, kVardoSectionSignatures[k]);
  }
  const uint32_t s2 = starts[1];
  for (uint32_t i = 0; i < 3; ++i) {
    put(s2 + 5 + i, static_cast<uint16_t>(layout.mac[2 * i] << 8 | layout.mac[2 * i + 1]));
  }
  put(s2 + 12, static_cast<uint16_t>(layout.phyTypes[0] << 8 | layout.phyTypes[1]));
  put(s2 + 13, static_cast<uint16_t>(layout.phyTypes[2] << 8 | layout.phyTypes[3]));
  put(s2 + 56, static_cast<uint16_t>(layout.phyAddresses[0] << 8 | layout.phyAddresses[1]));
  put(s2 + 57, static_cast<uint16_t>(layout.phyAddresses[2] << 8 | layout.phyAddresses[3]));
  uint16_t checksum = VardoSectionTwoChecksum(words, s2);
  // Flipping all bits can never give the same value, so the stored checksum is sure to mismatch.
  put(s2 + 63, layout.checksumValid ? checksum : static_cast<uint16_t>(checksum ^ 0xFFFF));
  return words;
}

}  // namespace emu
