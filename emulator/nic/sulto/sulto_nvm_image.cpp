/*
 * Lays out flash images in memory and keeps their sums consistent. BuildSultoNvm starts from 0xFF
 * bytes, patterns the base configuration, fills the modules, then writes header fields and MAC
 * entries over them, so the order of steps matters. StoreSultoChecksums runs last because it sums
 * what the others wrote, and it finds the modules through the image's own pointers. Pointers and
 * the version are big-endian, checksums and the E-track id little-endian.
 */
#include "emulator/nic/sulto/sulto_nvm_image.h"

#include <stddef.h>

namespace emu {

namespace {

uint32_t Pointer(const std::vector<uint8_t>& image, uint32_t at) {
  return static_cast<uint32_t>(image[at]) << 16 | image[at + 1] << 8 | image[at + 2];
}

void PutPointer(std::vector<uint8_t>* image, uint32_t at, uint32_t offset) {
  (*image)[at] = static_cast<uint8_t>(offset >> 16);
  (*image)[at + 1] = static_cast<uint8_t>(offset >> 8);
  (*image)[at + 2] = static_cast<uint8_t>(offset);
}

void Put16(std::vector<uint8_t>* image, uint32_t at, uint16_t value) {
  // A checksum that would land beyond the end of the image is dropped.
  if (at + 2 > image->size()) return;
  (*image)[at] = static_cast<uint8_t>(value);
  (*image)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The sum of a module laid out in the image, 0 when it does not fit.
uint16_t Sum(const std::vector<uint8_t>& image, uint32_t offset, uint32_t length, int checksum) {
  if (offset + length > image.size()) return 0;
  return SultoModuleSum(image.data() + offset, length, checksum);
}

}  // namespace

uint16_t SultoModuleSum(const uint8_t* bytes, uint32_t length, int checksumOffset) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) {
    // A negative offset skips nothing, so every byte counts.
    if (checksumOffset >= 0 && (i == static_cast<uint32_t>(checksumOffset) ||
                                i == static_cast<uint32_t>(checksumOffset) + 1)) {
      continue;
    }
    sum += bytes[i];
  }
  return static_cast<uint16_t>(sum - 0x4546);
}

std::vector<uint8_t> BuildSultoNvm(const SultoNvmLayout& layout) {
  std::vector<uint8_t> image(layout.size, 0xFF);
  for (uint32_t i = 0; i < 4096 && i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  struct Placed {
    const SultoNvmModule* module;
    uint32_t sizeAt;
  };
  const Placed placed[] = {{&layout.module22, 12},
                           {&layout.module23, 16},
                           {&layout.bankA, 20},
                           {&layout.bankBModule, 24}};
  for (const Placed& p : placed) {
    image[p.sizeAt] = p.module->units;
    PutPointer(&image, p.sizeAt + 1, p.module->offset);
    // The pointer is stored even for an absent module, but no content: at offset 0 it would
    // overwrite the base configuration.
    if (p.module->offset == 0 || p.module->offset == 0xFFFFFF) continue;
    uint32_t bytes = static_cast<uint32_t>(p.module->units) * 4096;
    // A size of 0xFF gets one unit of content, not 255; a size of 0 gets none.
    if (p.module->units == 0xFF) bytes = 4096;
    for (uint32_t i = 0; i < bytes && p.module->offset + i < image.size(); ++i) {
      // With fill 0x22, byte 0 is 0x22 and byte 256 is 0x22 * 2 + 256, cut to 0x44, so
      // neighbouring 256-byte blocks differ.
      image[p.module->offset + i] = static_cast<uint8_t>(p.module->fill * (1 + i / 251) + i);
    }
  }
  const SultoNvmModule& active = layout.bankB ? layout.bankBModule : layout.bankA;
  PutPointer(&image, 1, active.offset);
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(layout.version >> (24 - 8 * i));
  // The pattern left 11 * 7 = 0x4D here; only bit 0 changes, so bank A gives 0x4C.
  image[11] = static_cast<uint8_t>((image[11] & ~1u) | (layout.bankB ? 1 : 0));
  for (int i = 0; i < 4; ++i) image[84 + i] = static_cast<uint8_t>(layout.etrackId >> (8 * i));
  uint32_t macs = layout.module22.offset;
  for (size_t pep = 0; pep < layout.macs.size() && pep < 9; ++pep) {
    const std::vector<uint8_t>& mac = layout.macs[pep];
    if (mac.size() != 6 || macs + 8 + 8 * pep + 8 > image.size()) continue;
    uint8_t* entry = &image[macs + 8 + 8 * pep];
    // 00:1B:21:10:20:30 is stored as 00 10 20 30 00 1B 21 00.
    const uint8_t bytes[8] = {0, mac[3], mac[4], mac[5], mac[0], mac[1], mac[2], 0};
    for (int i = 0; i < 8; ++i) entry[i] = bytes[i];
  }
  if (layout.checksums) StoreSultoChecksums(&image);
  return image;
}

void StoreSultoChecksums(std::vector<uint8_t>* image) {
  std::vector<uint8_t>& im = *image;
  if (im.size() < 4096) return;
  uint32_t m22 = Pointer(im, 13);
  uint32_t m23 = Pointer(im, 17);
  uint32_t bank = (im[11] & 1) != 0 ? Pointer(im, 25) : Pointer(im, 21);
  uint32_t bankUnits = (im[11] & 1) != 0 ? im[24] : im[20];
  Put16(image, m22 + 4094, Sum(im, m22, im[12] * 4096u, 4094));
  Put16(image, m23 + 4, Sum(im, m23, im[16] * 4096u, 4));
  uint16_t base = SultoModuleSum(im.data(), 126, 126);
  uint16_t banks = Sum(im, bank, bankUnits * 4096u, -1);
  // Both sums already had 0x4546 taken off; adding it back once leaves a single subtraction over
  // base and bank together.
  Put16(image, 126, static_cast<uint16_t>(base + banks + 0x4546));
}

}  // namespace emu
