/*
 * Lays out a package image in memory with little-endian fields at fixed offsets. The section
 * builders produce typed payloads, and BuildBrisaPackage places them in fixed-size buffers behind
 * a header and a metadata segment. Storage is sized and zeroed up front, so fields that are not
 * written read as zero and names end in a zero byte.
 */
#include "emulator/nic/brisa/brisa_package_image.h"

#include <string.h>

namespace emu {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies at most 31 characters and writes no terminator; the 32-byte field must already be zero.
void Name(std::vector<uint8_t>& out, size_t at, const char* name) {
  memcpy(&out[at], name, strlen(name) < 32 ? strlen(name) : 31);
}

}  // namespace

BrisaPackageSection BrisaLabelSection(const std::vector<std::pair<uint16_t, std::string>>& labels) {
  // Two bytes of count, then 34 per label: two labels take 70 bytes, the second starting at 36
  // with its name at 38.
  BrisaPackageSection section{kBrisaLabelSection, std::vector<uint8_t>(2 + 34 * labels.size())};
  Put16(section.data, 0, static_cast<uint16_t>(labels.size()));
  for (size_t i = 0; i < labels.size(); ++i) {
    Put16(section.data, 2 + 34 * i, labels[i].first);
    Name(section.data, 4 + 34 * i, labels[i].second.c_str());
  }
  return section;
}

BrisaPackageSection BrisaBoostSection(const std::vector<uint16_t>& addresses) {
  BrisaPackageSection section{kBrisaBoostSection, std::vector<uint8_t>(4 + 88 * addresses.size())};
  Put16(section.data, 0, static_cast<uint16_t>(addresses.size()));
  for (size_t i = 0; i < addresses.size(); ++i) {
    size_t at = 4 + 88 * i;
    Put16(section.data, at, addresses[i]);
    // Filler is the low byte of address + b, so entries can be told apart: address 0x1234 puts
    // 0x36 at byte 2.
    for (size_t b = 2; b < 88; ++b) section.data[at + b] = static_cast<uint8_t>(addresses[i] + b);
  }
  return section;
}

std::vector<uint8_t> BuildBrisaPackage(const std::vector<BrisaPackageBuffer>& buffers) {
  const uint32_t configSize = 56 + kBrisaPackageBufferSize * static_cast<uint32_t>(buffers.size());
  std::vector<uint8_t> image(kBrisaPackageConfigSegment + configSize, 0);
  // Header: format 1.0.0.0, two segments.
  image[0] = 1;
  Put32(image, 4, 2);
  Put32(image, 8, 16);
  Put32(image, 12, kBrisaPackageConfigSegment);
  // Metadata segment.
  Put32(image, 16, 1);
  // 80 bytes from offset 16 end at 96, exactly where the configuration segment starts.
  Put32(image, 16 + 8, 80);
  Name(image, 16 + 12, "metadata");
  const uint8_t version[4] = {1, 2, 3, 4};
  memcpy(&image[16 + 44], version, 4);
  Name(image, 16 + 48, "Brisa Test Package");
  // Configuration segment: no device table, no second table, the buffers.
  const size_t seg = kBrisaPackageConfigSegment;
  Put32(image, seg, 0x10);
  const uint8_t segVersion[4] = {5, 6, 7, 8};
  memcpy(&image[seg + 4], segVersion, 4);
  Put32(image, seg + 8, configSize);
  Name(image, seg + 12, "Brisa Config");
  Put32(image, seg + 52, static_cast<uint32_t>(buffers.size()));
  for (size_t b = 0; b < buffers.size(); ++b) {
    size_t at = kBrisaPackageFirstBuffer + kBrisaPackageBufferSize * b;
    const std::vector<BrisaPackageSection>& sections = buffers[b].sections;
    // Payloads start after the 4-byte head and one 8-byte descriptor per section, so a single
    // section starts at 12.
    uint32_t end = 4 + 8 * static_cast<uint32_t>(sections.size());
    Put16(image, at, static_cast<uint16_t>(sections.size()));
    for (size_t s = 0; s < sections.size(); ++s) {
      uint32_t size = static_cast<uint32_t>(sections[s].data.size());
      Put32(image, at + 4 + 8 * s, sections[s].type);
      Put16(image, at + 8 + 8 * s, static_cast<uint16_t>(end));
      Put16(image, at + 10 + 8 * s, static_cast<uint16_t>(size));
      // A section that would cross the 4096-byte buffer keeps its descriptor but its bytes are not
      // copied, which keeps payloads out of the next buffer.
      if (end + size <= kBrisaPackageBufferSize) {
        memcpy(&image[at + end], sections[s].data.data(), size);
      }
      end += size;
    }
    // Written after the loop because it is the running end: one 70-byte section gives 12 + 70 =
    // 82.
    Put16(image, at + 2, static_cast<uint16_t>(end));
  }
  return image;
}

}  // namespace emu
