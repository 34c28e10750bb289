// Flash images with a flash descriptor, for the emulated SPI flash: the map
// (FLMAP0, FLMAP1, FLUMAP1), the component section with its density codes,
// the region and master sections, the VSCC table and a GbE region with its
// two banks. The image is split into the flash parts that hold it.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "emulator/core/sparse_bytes.h"

namespace emu {

constexpr uint32_t kFlashRegionCount = 11;

// A region in bytes (4 KB aligned); size 0 is an absent region.
struct FlashRegion {
  uint32_t base = 0;
  uint32_t size = 0;
};

// What a GbE bank holds: the signature byte at +39 (valid when its bits 7:6
// are 2 and it is not 0xFF) and the version bytes at +10 and +11.
struct GbeBank {
  uint8_t signature = 0xFF;
  uint16_t version = 0;
};

struct FlashImageContents {
  // One or two components, in flash address order.
  std::vector<uint32_t> componentSizes;
  std::vector<uint32_t> jedecIds;  // manufacturer << 16 | type << 8 | capacity
  // Density code per component; -1 takes it from the size (512 KB << code).
  int densityCode[2] = {-1, -1};
  // NC + 1 written to FLMAP0; -1 writes the number of components.
  int declaredComponents = -1;
  // Section bases (address >> 4).
  uint8_t fcba = 0x03;
  uint8_t frba = 0x04;
  uint8_t fmba = 0x08;
  uint8_t vtba = 0xE0;
  FlashRegion regions[kFlashRegionCount];
  // FLMSTR1..6: read access to region r in bit 8 + r, write in bit 20 + r.
  uint32_t masters[6] = {};
  // The descriptor's VSCC table: JEDEC id and VSCC value per entry.
  std::vector<std::pair<uint32_t, uint32_t>> vsccTable;
  GbeBank gbeBanks[2];
  // The dword at 0x20 that carries the descriptor version.
  uint32_t descriptorVersion = 0;
  // Further bytes written over the image (address, bytes).
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> patches;
};

// The reference platform's flash: two 8 MB parts with descriptor, GbE, EC,
// engine and BIOS regions.
FlashImageContents ReferenceFlashImage();

// The reference region layout for the components' total size: descriptor,
// GbE (two 4 KB banks) and EC at the start, the engine up to half the flash
// and BIOS in the upper half.
void LayOutReferenceRegions(FlashImageContents* desc);

// The FLREG/FREG encoding of a region (4 KB units; absent: base 0x7FFF,
// limit 0).
uint32_t FlashRegionValue(const FlashRegion& region);

// The whole image, the components' sizes summed; erased bytes are 0xFF
// (and cost nothing).
SparseBytes BuildFlashImage(const FlashImageContents& desc);

// One SPI flash part and its content.
struct SpiFlashPart {
  uint32_t jedecId = 0;
  uint8_t extendedId[2] = {0, 0};  // id bytes after the three of the JEDEC id
  SparseBytes content;
};

// The image split into its parts.
std::vector<SpiFlashPart> MakeFlashParts(const FlashImageContents& desc);

}  // namespace emu
