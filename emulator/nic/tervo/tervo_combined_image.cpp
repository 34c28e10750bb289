/*
 * Builds a flash image in memory as a byte array: two shadow-RAM banks at the start, patterned
 * modules behind them, and pointer words in both banks that lead to the modules. The setters write
 * little-endian values straight into the array, and SetWords keeps the two banks alike. Standard
 * runs the whole sequence: it fills the banks, places the modules, adds sizes, trailers and
 * version on the later generations, and computes the checksums last. A setter that changes a bank
 * word after that leaves the checksum as it was.
 */
#include "emulator/nic/tervo/tervo_combined_image.h"

#include "emulator/nic/tervo/tervo_image.h"

namespace emu {

namespace {

bool Late(TervoGeneration generation) { return generation >= TervoGeneration::kTa05; }

void PutLe(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value, unsigned width) {
  // Bytes past the end of the image are dropped, so a small image takes only the part of a module
  // or trailer that fits.
  for (unsigned i = 0; i < width && at + i < bytes.size(); ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t TervoPointerWord(TervoGeneration generation, uint32_t module) {
  bool late = Late(generation);
  switch (module) {
    case 7:
      return 5;
    case 9:
      return 4;
    case 19:
      return late ? 58 : 15;
    case 20:
    case 28:
      return late ? 64 : 62;
    default:
      return 0xFFFF;
  }
}

TervoCombinedImage::TervoCombinedImage(TervoGeneration g, uint32_t size,
                                       const std::vector<uint16_t>& shadow)
    : generation(g), bytes(size, 0xFF), bankBytes_(Late(g) ? 0x4000 : 0x1000) {
  for (unsigned bank = 0; bank < 2; ++bank) {
    // The cut at the bank size keeps a long shadow from running into the next bank. The valid bits
    // are set afterwards because word 0, which the shadow overwrites, holds them.
    for (uint32_t w = 0; w < shadow.size() && 2 * w < bankBytes_; ++w) SetWord(bank, w, shadow[w]);
    SetBankValid(bank, true);
  }
}

void TervoCombinedImage::SetBankValid(unsigned bank, bool valid) {
  uint32_t at = BankOffset(bank);
  if (at >= bytes.size()) return;
  // Bits 7:6 become 01 for valid and 10 for invalid while the other six stay: 0xFF turns into 0x7F
  // or 0xBF.
  bytes[at] = static_cast<uint8_t>((bytes[at] & ~0xC0) | (valid ? 0x40 : 0x80));
}

uint16_t TervoCombinedImage::Word(unsigned bank, uint32_t word) const {
  uint32_t at = BankOffset(bank) + 2 * word;
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void TervoCombinedImage::SetWord(unsigned bank, uint32_t word, uint16_t value) {
  PutLe(bytes, BankOffset(bank) + 2 * word, value, 2);
}

void TervoCombinedImage::SetWords(uint32_t word, uint16_t value) {
  SetWord(0, word, value);
  SetWord(1, word, value);
  // Word 0 keeps the valid bits of each bank.
  if (word == 0) {
    SetBankValid(0, true);
    SetBankValid(1, true);
  }
}

uint16_t TervoCombinedImage::Pointer(uint32_t offset, bool units) {
  // In units, 0x50000 becomes 0x8050 and a remainder below 4 KB is lost. As a byte offset, the
  // value must stay below 0x8000 to keep bit 15 clear.
  return units ? static_cast<uint16_t>(0x8000 | (offset / 4096)) : static_cast<uint16_t>(offset);
}

void TervoCombinedImage::PlaceModule(uint32_t pointerWord, uint32_t offset, uint32_t size,
                                     uint8_t seed, bool units) {
  // The i * 13 part repeats every 256 bytes; i >> 9 shifts the pattern by one every 512, so
  // neighbouring stretches differ. With seed 0x09, byte 0 is 0x09, byte 1 is 0x16 and byte 512 is
  // 0x0A.
  for (uint32_t i = 0; i < size && offset + i < bytes.size(); ++i)
    bytes[offset + i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  SetWords(pointerWord, Pointer(offset, units));
}

void TervoCombinedImage::SetFpaSize(uint16_t units) { SetWords(65, units); }

void TervoCombinedImage::SetOromEmpty(bool empty) {
  for (unsigned bank = 0; bank < 2; ++bank) {
    // Byte 33 is the high byte of word 16, so its bit 3 is bit 11 of the word.
    uint32_t at = BankOffset(bank) + 33;
    bytes[at] = static_cast<uint8_t>(empty ? bytes[at] | 0x08 : bytes[at] & ~0x08);
  }
}

void TervoCombinedImage::SetTrailer(uint32_t moduleOffset, uint32_t size, bool atStart,
                                    const TervoModuleTrailer& t) {
  uint32_t base = moduleOffset + (atStart ? 0 : size - 660);
  PutLe(bytes, base + 24, t.size, 4);
  PutLe(bytes, base + 40, t.securityRevision, 4);
  PutLe(bytes, base + 60, t.ladId, 4);
  for (uint32_t i = 0; i < 260; ++i) PutLe(bytes, base + 128 + i, t.keySeed + i, 1);
  PutLe(bytes, base + 644, t.deviceId, 2);
}

void TervoCombinedImage::SetFirmwareVersion(uint32_t firmwareOffset, uint16_t version) {
  PutLe(bytes, firmwareOffset + 0x290, version, 2);
}

std::vector<uint16_t> TervoCombinedImage::ShadowWords(unsigned bank) const {
  std::vector<uint16_t> words(bankBytes_ / 2);
  for (uint32_t w = 0; w < words.size(); ++w) words[w] = Word(bank, w);
  return words;
}

TervoCombinedImage TervoCombinedImage::Standard(TervoGeneration g, uint32_t size,
                                                const std::vector<uint16_t>& shadow,
                                                uint16_t deviceId) {
  TervoCombinedImage image(g, size, shadow);
  bool late = Late(g);
  image.moduleSize = 0x40000;
  image.phyOffset = 0x10000;
  image.firmwareOffset = 0x50000;
  image.fpaOffset = 0x90000;
  image.oromOffset = 0xD0000;  // last: 512 KB on ta04
  image.PlaceModule(TervoPointerWord(g, 7), image.oromOffset, late ? image.moduleSize : 0x80000,
                    0x07);
  image.PlaceModule(TervoPointerWord(g, 9), image.phyOffset, image.moduleSize, 0x09);
  image.PlaceModule(TervoPointerWord(g, 19), image.firmwareOffset, image.moduleSize, 0x13);
  image.PlaceModule(TervoPointerWord(g, 28), image.fpaOffset, image.moduleSize, 0x1C);
  if (late) {
    image.SetFpaSize(static_cast<uint16_t>(image.moduleSize / 4096));
    TervoModuleTrailer t;
    t.size = image.moduleSize;
    t.deviceId = deviceId;
    image.SetTrailer(image.oromOffset, image.moduleSize, false, t);
    image.SetTrailer(image.phyOffset, image.moduleSize, false, t);
    image.SetTrailer(image.firmwareOffset, image.moduleSize, true, t);
    image.SetFirmwareVersion(image.firmwareOffset, 0x0102);
  }
  // The banks' checksums as the generation computes them.
  TervoImage words(g, image.bankBytes_ / 2);
  // Runs after every pointer and size word is in place, since those lie in the banks that are
  // summed. Each bank is read, summed and written back on its own.
  for (unsigned bank = 0; bank < 2; ++bank) {
    words.words = image.ShadowWords(bank);
    words.Checksum();
    for (uint32_t w = 0; w < words.words.size(); ++w) image.SetWord(bank, w, words.words[w]);
  }
  return image;
}

}  // namespace emu
