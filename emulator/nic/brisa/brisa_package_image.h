// A Brisa configuration package image: a metadata segment and a
// configuration segment whose buffer table holds 4 KB buffers of typed
// sections (labels, boost entries, anything else as raw bytes).
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace emu {

struct BrisaPackageSection {
  uint32_t type;
  std::vector<uint8_t> data;
};

struct BrisaPackageBuffer {
  std::vector<BrisaPackageSection> sections;
};

constexpr uint32_t kBrisaLabelSection = 0x80000018;
constexpr uint32_t kBrisaBoostSection = 0x38;
constexpr uint32_t kBrisaPackageBufferSize = 4096;
// Where the configuration segment's buffers start in a built image.
constexpr uint32_t kBrisaPackageConfigSegment = 16 + 80;
constexpr uint32_t kBrisaPackageFirstBuffer = kBrisaPackageConfigSegment + 56;

// A label section: {u16 value; 32-character name} entries after a count.
BrisaPackageSection BrisaLabelSection(const std::vector<std::pair<uint16_t, std::string>>& labels);
// A boost section: 88-byte entries whose first word is the address, after
// a count and a reserved word; the rest of each entry is filled from the
// address.
BrisaPackageSection BrisaBoostSection(const std::vector<uint16_t>& addresses);

// The image: header, metadata segment "Brisa Test Package" 1.2.3.4, and the
// configuration segment "Brisa Config" 5.6.7.8 with the buffers.
std::vector<uint8_t> BuildBrisaPackage(const std::vector<BrisaPackageBuffer>& buffers);

}  // namespace emu
