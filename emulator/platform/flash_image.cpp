/*
 * Builds the bytes of a flash image from a description of its descriptor, regions and components,
 * then cuts the image into one part per component. The image starts out erased and is filled in
 * order: map words, component section, region and master sections, VSCC table, GbE banks and
 * finally the free patches. Section positions come from the base fields of the description, so the
 * map words and the sections they point at stay in step. Component sizes have to be set before the
 * regions are laid out, because the layout is derived from their sum.
 */
#include "emulator/platform/flash_image.h"

#include "emulator/core/byte_fields.h"

namespace emu {

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// A field past the end of the flash is left out.
void Put32(SparseBytes& image, uint32_t address, uint32_t value) {
  if (address + 4 > image.size()) return;
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  image.Write(address, bytes, 4);
}

// Finds the code whose size, 512 KB << code, equals the component's size: 8 MB gives 4. A size
// that is no such power of two gives 0xF.
uint32_t DensityCode(uint32_t size) {
  for (uint32_t code = 0; code <= 7; ++code) {
    if ((512u * 1024u << code) == size) return code;
  }
  return 0xF;
}

}  // namespace

// The limit is the last 4 KB unit inside the region, not the one after it. Base 0x1000 with size
// 0x2000 gives base 1 and limit 2, so 0x00020001. An absent region has its base above its limit.
uint32_t FlashRegionValue(const FlashRegion& region) {
  if (region.size == 0) return 0x7FFF;
  uint32_t base = region.base >> 12;
  uint32_t limit = (region.base + region.size - 1) >> 12;
  return (limit & 0x7FFF) << 16 | (base & 0x7FFF);
}

void LayOutReferenceRegions(FlashImageContents* desc) {
  uint64_t total = 0;
  for (uint32_t size : desc->componentSizes) total += size;
  for (FlashRegion& region : desc->regions) region = {};
  desc->regions[0] = {0x000000, 0x1000};   // descriptor
  desc->regions[3] = {0x001000, 0x2000};   // GbE, two banks of 4 KB
  desc->regions[8] = {0x003000, 0x10000};  // embedded controller
  // Half is rounded down to 4 KB, and the BIOS region takes the remainder. The three fixed regions
  // end at 0x13000, so two 8 MB parts give an engine region of 0x7ED000 bytes and a BIOS region
  // from 0x800000. When half does not reach past 0x13000 there is no engine region, and BIOS gets
  // what is left, if anything.
  uint32_t half = static_cast<uint32_t>(total / 2) & ~0xFFFu;
  if (half > 0x13000) {
    desc->regions[2] = {0x013000, half - 0x13000};                   // engine
    desc->regions[1] = {half, static_cast<uint32_t>(total) - half};  // BIOS
  } else if (total > 0x13000) {
    desc->regions[1] = {0x013000, static_cast<uint32_t>(total) - 0x13000};
  }
}

FlashImageContents ReferenceFlashImage() {
  FlashImageContents desc;
  desc.componentSizes = {8 * kMiB, 8 * kMiB};
  desc.jedecIds = {0xA54017, 0xB26017};
  // Reads componentSizes, so it has to come after they are set.
  LayOutReferenceRegions(&desc);
  // Host: reads descriptor, BIOS, GbE, PDR and EC, writes BIOS, GbE and PDR.
  desc.masters[0] = (1u << 8) | (1u << 9) | (1u << 11) | (1u << 12) | (1u << 16) | (1u << 21) |
                    (1u << 23) | (1u << 24);
  // Engine: descriptor, engine and GbE; writes engine and GbE.
  desc.masters[1] = (1u << 8) | (1u << 10) | (1u << 11) | (1u << 22) | (1u << 23);
  // GbE controller: its own region.
  desc.masters[2] = (1u << 11) | (1u << 23);
  desc.vsccTable = {{0xA54017, 0x20052005}, {0xB26017, 0x20052005}};
  desc.gbeBanks[0] = {0x80, 0x3025};
  desc.gbeBanks[1] = {0xFF, 0};
  desc.descriptorVersion = 1u << 21;
  // SMLink MCTP addresses of the two chipset capability layouts.
  desc.patches = {{404, {0x00, 0x21, 0x00, 0x00}}, {420, {0x00, 0x21, 0x00, 0x00}}};
  return desc;
}

SparseBytes BuildFlashImage(const FlashImageContents& desc) {
  uint64_t total = 0;
  for (uint32_t size : desc.componentSizes) total += size;
  SparseBytes image(static_cast<size_t>(total), 0xFF);
  // Less than 4 KB cannot hold the descriptor, so the image stays erased.
  if (image.size() < 0x1000) return image;

  uint32_t components = static_cast<uint32_t>(desc.componentSizes.size());
  // An override below 1 means the real count, and no components count as one. The field holds the
  // count minus one in two bits.
  uint32_t declared = desc.declaredComponents >= 1 ? static_cast<uint32_t>(desc.declaredComponents)
                                                   : (components == 0 ? 1 : components);
  uint32_t nc = (declared - 1) & 0x3;
  // The default bases with two components give 0x00040103.
  Put32(image, 0x14,
        static_cast<uint32_t>(desc.fcba) | nc << 8 | static_cast<uint32_t>(desc.frba) << 16);
  Put32(image, 0x18, desc.fmba);
  Put32(image, 0x20, desc.descriptorVersion);
  uint32_t entries = static_cast<uint32_t>(desc.vsccTable.size());
  // The length is counted in dwords, two per entry: two entries at base 0xE0 give 0x04E0.
  Put32(image, 0xEFC, static_cast<uint32_t>(desc.vtba) | ((entries * 2) & 0xFF) << 8);

  uint32_t flcomp = 0;
  // Each component has four bits, the first one lowest, so two 8 MB parts give 0x44.
  for (uint32_t i = 0; i < 2 && i < components; ++i) {
    uint32_t code = desc.densityCode[i] >= 0 ? static_cast<uint32_t>(desc.densityCode[i])
                                             : DensityCode(desc.componentSizes[i]);
    flcomp |= (code & 0xF) << (4 * i);
  }
  Put32(image, static_cast<uint32_t>(desc.fcba) << 4, flcomp);

  for (uint32_t n = 0; n < kFlashRegionCount; ++n) {
    Put32(image, (static_cast<uint32_t>(desc.frba) << 4) + 4 * n,
          FlashRegionValue(desc.regions[n]));
  }
  for (uint32_t m = 0; m < 6; ++m) {
    Put32(image, (static_cast<uint32_t>(desc.fmba) << 4) + 4 * m, desc.masters[m]);
  }
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t at = (static_cast<uint32_t>(desc.vtba) << 4) + 8 * i;
    // The id's bytes are reversed on the way in: 0xA54017 is stored as the dword 0x1740A5.
    uint32_t id = desc.vsccTable[i].first;
    // Manufacturer first, then the two device-id bytes.
    Put32(image, at, (id >> 16 & 0xFF) | (id >> 8 & 0xFF) << 8 | (id & 0xFF) << 16);
    Put32(image, at + 4, desc.vsccTable[i].second);
  }

  const FlashRegion& gbe = desc.regions[3];
  if (gbe.size != 0) {
    for (uint32_t bank = 0; bank < 2; ++bank) {
      // The second bank starts halfway through the region. The version goes in high byte first, so
      // 0x3025 puts 0x30 at +10 and 0x25 at +11.
      uint32_t at = gbe.base + bank * (gbe.size / 2);
      if (at + 40 > image.size()) continue;
      image.Set(at + 39, desc.gbeBanks[bank].signature);
      image.Set(at + 10, static_cast<uint8_t>(desc.gbeBanks[bank].version >> 8));
      image.Set(at + 11, static_cast<uint8_t>(desc.gbeBanks[bank].version));
    }
  }
  // Applied last so that a patch can override any field written above. Bytes past the end are
  // dropped.
  for (const auto& patch : desc.patches) {
    for (size_t i = 0; i < patch.second.size(); ++i) {
      if (patch.first + i < image.size()) image.Set(patch.first + i, patch.second[i]);
    }
  }
  return image;
}

// Cuts the image in the order of componentSizes, the order in which their sizes were summed, so
// the descriptor lands at the start of the first part. A component without a JEDEC id gets 0.
std::vector<SpiFlashPart> MakeFlashParts(const FlashImageContents& desc) {
  SparseBytes image = BuildFlashImage(desc);
  std::vector<SpiFlashPart> parts;
  size_t at = 0;
  for (size_t i = 0; i < desc.componentSizes.size(); ++i) {
    SpiFlashPart part;
    part.jedecId = i < desc.jedecIds.size() ? desc.jedecIds[i] : 0;
    size_t size = desc.componentSizes[i];
    part.content = image.Take(at, size);
    at += size;
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace emu
