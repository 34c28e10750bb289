/*
 * Builds a flash image as a byte vector: the selected bank is zeroed over its shadow-RAM words,
 * then pointer words and the areas they lead to are written through Image. The checksum is
 * computed from the bytes already in the vector, so it has to follow every shadow-RAM write. The
 * patterned modules come last, at absolute byte offsets that do not depend on the bank.
 */
#include "emulator/nic/brisa/brisa_nvm_image.h"

#include <string.h>

namespace emu {

namespace {

using L = BrisaNvmLayout;

struct Image {
  std::vector<uint8_t>& bytes;
  uint32_t bank;
  // Low byte first, at bank + 2 * word. Nothing checks the range, so the flash must reach past the
  // highest word written.
  void Word(uint32_t word, uint16_t value) {
    uint32_t at = bank + 2 * word;
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  void Mac(uint32_t word, const uint8_t* mac, int words = 3) {
    for (int i = 0; i < words; ++i) {
      Word(word + i, static_cast<uint16_t>(mac[2 * i] | (mac[2 * i + 1] << 8)));
    }
  }
};

// Byte 2 * i goes in the low half: 00 A0 C9 10 20 30 gives 0xA000, 0x10C9, 0x3020.
uint16_t MacWord(const uint8_t* mac, int i) {
  return static_cast<uint16_t>(mac[2 * i] | (mac[2 * i + 1] << 8));
}

}  // namespace

uint16_t BrisaShadowRamChecksum(const std::vector<uint8_t>& flash, uint32_t bank,
                                uint32_t srWords) {
  auto word = [&](uint32_t w) {
    uint32_t at = bank + 2 * w;
    return static_cast<uint16_t>(flash[at] | (flash[at + 1] << 8));
  };
  // The excluded ranges come from the image's own pointer words, which must be set before this
  // runs.
  uint16_t vpd = word(0x2F);
  uint16_t alt = word(0x3E);
  uint16_t sum = 0;
  for (uint32_t i = 0; i < srWords; ++i) {
    if (i == 0x3F) continue;
    if (i >= vpd && i < uint32_t{vpd} + 512) continue;
    if (i >= alt && i < uint32_t{alt} + 512) continue;
    sum = static_cast<uint16_t>(sum + word(i));
  }
  // Makes the counted words plus the checksum equal 0xBABA modulo 65536; a sum of 0xC000 gives
  // 0xFABA.
  return static_cast<uint16_t>(0xBABA - sum);
}

std::vector<uint8_t> BuildBrisaNvmImage(const BrisaNvmContents& contents) {
  std::vector<uint8_t> flash(contents.flashSize, 0xFF);
  uint32_t bank = contents.bank1 ? kBrisaBankOffset : 0;
  Image image{flash, bank};
  // The whole shadow RAM reads as zero words before the fields go in.
  for (uint32_t w = 0; w < contents.srWords; ++w) image.Word(w, 0);
  image.Word(0, 0x0040);
  // The other bank gets only its control word; its remaining words stay 0xFFFF.
  if (contents.bothBanks) {
    Image other{flash, contents.bank1 ? 0u : kBrisaBankOffset};
    other.Word(0, 0x0040);
  }
  image.Word(0x07, L::kPortModule);
  // Stored relative to the module named in the next word: 0x0120 - 0x0100 = 0x20.
  image.Word(L::kPortModule + 7, L::kPcieSerial - L::kPortModule);
  image.Word(L::kPortModule + 8, L::kPortModule);
  image.Word(L::kPortModule + 11, L::kPortFirst - L::kPortModule);
  image.Word(L::kPortModule + 12, L::kPortModule);
  image.Word(L::kPortModule + 13, L::kPortSecond - L::kPortModule);
  image.Word(L::kPortModule + 14, L::kPortModule);
  image.Mac(L::kPcieSerial, contents.serialMac);
  for (uint32_t index = 0; index <= 20; ++index) {
    image.Word(L::kPortFirst + 2 * index, MacWord(contents.portMac, 0));
    image.Word(L::kPortFirst + 2 * index + 1, MacWord(contents.portMac, 1));
    // The third address word lives in a separate area, so a reader has to follow both pointers to
    // get a whole address.
    image.Word(L::kPortSecond + 2 * index, MacWord(contents.portMac, 2));
  }
  image.Word(0x15, contents.pbaValid ? 0xFAFA : 0x1234);
  image.Word(0x16, L::kPba);
  // The length counts itself plus five character words. Characters go high byte first, unlike the
  // addresses: "K1" becomes 0x4B31.
  image.Word(L::kPba, 6);
  for (int k = 0; k < 5; ++k) {
    image.Word(L::kPba + 1 + k,
               static_cast<uint16_t>((contents.pba[2 * k] << 8) |
                                     static_cast<uint8_t>(contents.pba[2 * k + 1])));
  }
  image.Word(0x18, contents.version);
  image.Word(0x29, contents.version2);
  image.Word(0x28, L::kSanArea);
  for (uint32_t index = 0; index <= 7; ++index)
    image.Mac(L::kSanArea + 1 + 3 * index, contents.lanMac);
  image.Word(0x2D, static_cast<uint16_t>(contents.eetrack));
  image.Word(0x2E, static_cast<uint16_t>(contents.eetrack >> 16));
  image.Word(0x2F, L::kVpd);
  image.Word(0x3E, L::kAltAutoload);
  for (uint32_t w = 0; w < 512; ++w) {
    // Each pattern sums to 0xFF00 modulo 65536, so counting either excluded area by mistake
    // changes the checksum.
    image.Word(L::kVpd + w, static_cast<uint16_t>(0x1000 + w));
    image.Word(L::kAltAutoload + w, static_cast<uint16_t>(0x2000 + w));
  }
  // Bit 15 is set and the rest is the offset in 4096-byte units: 0x30000 gives 0x8030.
  image.Word(0x42, static_cast<uint16_t>(0x8000 | (L::kModule13 / 4096)));
  image.Word(0x43, L::kModule13Units);
  image.Word(0x44, static_cast<uint16_t>(0x8000 | (L::kModule7 / 4096)));
  image.Word(0x45, L::kModule7Units);
  image.Word(0x48, L::kPfArea);
  // Relative to the word holding it, and aimed one word before the first address: 0x1B8 + 0x20 =
  // 0x1D8, addresses from 0x1D9.
  image.Word(L::kPfArea + 24, L::kLanFirst - 1 - (L::kPfArea + 24));
  image.Word(L::kPfArea + 23, L::kBmcFirst - 1 - (L::kPfArea + 23));
  for (uint32_t index = 0; index <= 7; ++index) {
    image.Mac(L::kLanFirst + 4 * index, contents.lanMac);
    image.Mac(L::kBmcFirst + 3 * index, contents.lanMac);
  }
  // Immediate fields: {id; value} pairs after the length word; the address
  // fields of the port (60-62) and the PCIe serial number (61-63) share 61
  // and 62.
  image.Word(0x4E, L::kImmediate);
  const uint16_t fields[][2] = {
      {10, 0x1111},
      {20, 0x2222},
      {60, MacWord(contents.portMac, 0)},
      {61, MacWord(contents.portMac, 1)},
      {62, MacWord(contents.portMac, 2)},
      {63, MacWord(contents.serialMac, 2)},
  };
  image.Word(L::kImmediate, static_cast<uint16_t>(2 * (sizeof(fields) / sizeof(fields[0]))));
  for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
    image.Word(L::kImmediate + 1 + 2 * i, fields[i][0]);
    image.Word(L::kImmediate + 2 + 2 * i, fields[i][1]);
  }
  image.Word(0x3F, BrisaShadowRamChecksum(flash, bank, contents.srWords));
  // The second condition cuts the pattern short when flashSize ends inside or before the module.
  for (uint32_t i = 0; i < L::kModule7Units * 4096 && L::kModule7 + i < flash.size(); ++i) {
    flash[L::kModule7 + i] = static_cast<uint8_t>(i * 7 + 1);
  }
  for (uint32_t i = 0; i < L::kModule13Units * 4096 && L::kModule13 + i < flash.size(); ++i) {
    flash[L::kModule13 + i] = static_cast<uint8_t>(i * 13 + 5);
  }
  return flash;
}

}  // namespace emu
