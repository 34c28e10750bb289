#include "emulator/nic/tervo/tervo_image.h"

namespace emu {

namespace {

bool Valid(uint16_t pointer) { return pointer != 0 && pointer != 0xFFFF; }

}  // namespace

std::vector<uint16_t> TervoAddressWords(const uint8_t address[6]) {
  return {static_cast<uint16_t>(address[0] | address[1] << 8),
          static_cast<uint16_t>(address[2] | address[3] << 8),
          static_cast<uint16_t>(address[4] | address[5] << 8)};
}

TervoImage::TervoImage(TervoGeneration g, uint32_t count) : generation(g), words(count, 0xFFFF) {
  // Control words: nothing configured, no sections.
  for (uint32_t i = 0; i < 0x40 && i < count; ++i) words[i] = 0;
  if (g >= TervoGeneration::kTa05)
    for (uint32_t i = 0x40; i < 0x42 && i < count; ++i) words[i] = 0;
}

uint16_t TervoImage::Place(const std::vector<uint16_t>& body) {
  uint16_t start = cursor;
  for (size_t i = 0; i < body.size() && start + i < words.size(); ++i) words[start + i] = body[i];
  cursor = static_cast<uint16_t>(cursor + body.size());
  return start;
}

uint16_t TervoImage::Section(uint16_t pointerWord, const std::vector<uint16_t>& contents) {
  std::vector<uint16_t> body{static_cast<uint16_t>(contents.size())};
  body.insert(body.end(), contents.begin(), contents.end());
  uint16_t start = Place(body);
  words[pointerWord] = start;
  return start;
}

uint16_t TervoImage::FixedSection(uint16_t pointerWord, const std::vector<uint16_t>& contents) {
  uint16_t start = Place(contents);
  words[pointerWord] = start;
  return start;
}

void TervoImage::MacAddress(unsigned port, const uint8_t address[6]) {
  std::vector<uint16_t> block{0x0003};
  for (uint16_t w : TervoAddressWords(address)) block.push_back(w);
  words[port == 0 ? 9 : 10] = Place(block);
}

void TervoImage::SanMacAddresses(const uint8_t port0[6], const uint8_t port1[6]) {
  std::vector<uint16_t> block = TervoAddressWords(port0);
  for (uint16_t w : TervoAddressWords(port1)) block.push_back(w);
  words[0x28] = Place(block);
}

void TervoImage::Wwn(uint16_t nodePrefix, uint16_t portPrefix) {
  words[0x27] = Place({0x0001, 0, 0, 0, 0, 0, 0, nodePrefix, portPrefix});
}

void TervoImage::PartNumber(uint16_t first, uint16_t second) {
  words[0x15] = first;
  words[0x16] = second;
}

void TervoImage::PartNumberString(const std::string& text) {
  std::vector<uint16_t> block{static_cast<uint16_t>((text.size() + 1) / 2 + 1)};
  for (size_t i = 0; i < text.size(); i += 2) {
    uint16_t high = static_cast<uint8_t>(text[i]);
    uint16_t low = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    block.push_back(static_cast<uint16_t>(high << 8 | low));
  }
  words[0x15] = 0xFAFA;
  words[0x16] = Place(block);
}

void TervoImage::ThermalBlock(const std::vector<std::pair<uint8_t, uint8_t>>& sensors,
                              uint8_t location) {
  std::vector<uint16_t> block{static_cast<uint16_t>(sensors.size() & 0x7)};
  for (const auto& sensor : sensors)
    block.push_back(
        static_cast<uint16_t>(sensor.first | (sensor.second & 0x3) << 8 | (location & 0xF) << 10));
  words[0x26] = Place(block);
}

void TervoImage::SfpInitList(
    const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& entries) {
  std::vector<uint16_t> offsets;
  for (const auto& entry : entries) {
    std::vector<uint16_t> block{0x0000};
    block.insert(block.end(), entry.second.begin(), entry.second.end());
    block.push_back(0xFFFF);
    offsets.push_back(Place(block));
  }
  std::vector<uint16_t> list{static_cast<uint16_t>(2 * entries.size() + 1)};
  for (size_t i = 0; i < entries.size(); ++i) {
    list.push_back(entries[i].first);
    list.push_back(offsets[i]);
  }
  list.push_back(0xFFFF);
  words[43] = Place(list);
}

void TervoImage::AlternateMac(const uint8_t address[6]) {
  std::vector<uint16_t> block = TervoAddressWords(address);
  for (uint16_t w : TervoAddressWords(address)) block.push_back(w);
  words[55] = Place(block);
}

uint16_t TervoImage::ComputeChecksum() const {
  uint32_t size = static_cast<uint32_t>(words.size());
  uint16_t sum = 0;
  auto section = [&](uint16_t pointer, uint32_t fixed) {
    if (!Valid(pointer) || pointer >= size) return;
    uint32_t first = pointer, count = fixed;
    if (fixed == 0) {
      uint16_t length = words[pointer];
      if (length == 0 || length == 0xFFFF || pointer + length >= size) return;
      first = pointer + 1u;
      count = length;
    }
    for (uint32_t i = first; i < first + count && i < size; ++i)
      sum = static_cast<uint16_t>(sum + words[i]);
  };
  if (generation >= TervoGeneration::kTa05) {
    for (uint32_t i = 0; i <= 65; ++i)
      if (i != 63) sum = static_cast<uint16_t>(sum + words[i]);
    for (uint16_t i = 2; i <= 14; ++i) {
      if (i == 4 || i == 5) continue;
      section(words[i], i == 6 ? 36 : (i == 7 || i == 8) ? 8 : 0);
    }
    return static_cast<uint16_t>(0xBABA - sum);
  }
  for (uint32_t i = 0; i <= 0x3E; ++i) sum = static_cast<uint16_t>(sum + words[i]);
  for (uint16_t i = 3; i <= 14; ++i) {
    if (generation == TervoGeneration::kTa04 && (i == 4 || i == 5)) continue;
    section(words[i], 0);
  }
  return static_cast<uint16_t>(0xBABA - sum);
}

void TervoImage::Checksum() {
  words[generation >= TervoGeneration::kTa05 ? 63 : 0x3F] = ComputeChecksum();
}

}  // namespace emu
