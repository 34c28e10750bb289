// NVM images of a Sulto switch's flash: a 4 KB base configuration at offset
// 0 (byte 11 bit 0 the active bank, bytes 1-3 the active bank's offset, the
// four modules' sizes in 4 KB units and 24-bit big-endian offsets, the
// version at 4-7, the E-track id at 84 and the checksum at 126), the module
// with the endpoints' MAC-address areas (22), a further module (23) and two
// banks (24 B, 25 A). Used to preload the emulated flash and to write image
// files for the tests.
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

struct SultoNvmModule {
  uint32_t offset = 0;  // 0: no pointer (the bytes read 0)
  uint8_t units = 1;    // size in 4 KB units (0 and 0xFF are corrupt)
  uint8_t fill = 0;     // the content: byte i is fill * (1 + i / 251) + i
};

struct SultoNvmLayout {
  uint32_t size = 0x100000;  // the image's length (0xFF beyond the modules)
  bool bankB = false;        // byte 11 bit 0
  uint32_t version = 0x00011203;
  uint32_t etrackId = 0x80001234;
  SultoNvmModule module22 = {0x1000, 1, 0x22};
  SultoNvmModule module23 = {0x3000, 1, 0x23};
  SultoNvmModule bankA = {0x10000, 2, 0x25};        // module 25
  SultoNvmModule bankBModule = {0x20000, 2, 0x24};  // module 24
  // MAC addresses of endpoints 0-8 in module 22 (entry at 8 + 8 PEP).
  std::vector<std::vector<uint8_t>> macs;
  bool checksums = true;  // store the checksums of modules 21, 22 and 23
};

// The module sum: the bytes of the area, without the two checksum bytes
// (banks count all theirs), less 0x4546, in 16 bits.
uint16_t SultoModuleSum(const uint8_t* bytes, uint32_t length, int checksumOffset);

std::vector<uint8_t> BuildSultoNvm(const SultoNvmLayout& layout);
// Recomputes and stores the checksums of modules 21, 22 and 23 in an image
// laid out as its base configuration says.
void StoreSultoChecksums(std::vector<uint8_t>* image);

}  // namespace emu
