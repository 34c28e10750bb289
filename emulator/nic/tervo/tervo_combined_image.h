// Combined flash images of the Tervo generations with a structured NVM
// (ta04 on), made from parts, for the flash part and for user images alike.
//
// Layout: two shadow-RAM banks at the start (ta04 4 KB each, ta05 on 16 KB
// each), a bank valid when bits 7:6 of its first byte are 01; pointer words
// in the banks (low byte first) that place the modules: bit 15 set counts
// 4 KB units, clear gives the byte offset. Module 7 (option ROM) word 5,
// module 9 (PHY image) word 4, module 19 (firmware) word 15 on ta04 and 58
// after, module 28 (FPA) word 62 on ta04 and 64 after, which module 20 of
// ta06/ta07 shares (read from the first bank); the FPA size in 4 KB units
// in word 65 (ta05 on), also the size of modules 7, 9 and 19 there.
//
// A module's security trailer (ta05 on) is 660 bytes at the module's end,
// or at its start for the firmware: module size at +24, security revision
// at +40, LAD module id at +60, a 260-byte key field at +128 and the device
// id at +644 (little-endian); the firmware's version word lies at + 0x290.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/tervo/tervo_adapter.h"

namespace emu {

struct TervoModuleTrailer {
  uint32_t size = 0;
  uint32_t securityRevision = 1;
  uint32_t ladId = 0x1234;
  uint16_t deviceId = 0x1563;
  uint8_t keySeed = 0x5A;  // key byte i is keySeed + i
};

class TervoCombinedImage {
 public:
  // An erased image of `size` bytes whose banks hold `shadow` (the words a
  // preset's EEPROM image has), both marked valid.
  TervoCombinedImage(TervoGeneration generation, uint32_t size,
                     const std::vector<uint16_t>& shadow = {});

  uint32_t BankBytes() const { return bankBytes_; }
  uint32_t BankOffset(unsigned bank) const { return bank * bankBytes_; }
  void SetBankValid(unsigned bank, bool valid);

  uint16_t Word(unsigned bank, uint32_t word) const;
  void SetWord(unsigned bank, uint32_t word, uint16_t value);
  // The word in both banks.
  void SetWords(uint32_t word, uint16_t value);

  // A pointer word's value for an offset: 4 KB units or the byte offset.
  static uint16_t Pointer(uint32_t offset, bool units);
  // Fills [offset, offset + size) with a pattern of the seed and points the
  // word at it in both banks.
  void PlaceModule(uint32_t pointerWord, uint32_t offset, uint32_t size, uint8_t seed,
                   bool units = true);
  // The FPA size word (ta05 on), in 4 KB units.
  void SetFpaSize(uint16_t units);
  // Marks the option ROM empty in both banks (bit 11 of word 16).
  void SetOromEmpty(bool empty);
  void SetTrailer(uint32_t moduleOffset, uint32_t moduleSize, bool atStart,
                  const TervoModuleTrailer& trailer);
  void SetFirmwareVersion(uint32_t firmwareOffset, uint16_t version);

  // The bank's words (for the adapter's EEPROM store).
  std::vector<uint16_t> ShadowWords(unsigned bank) const;

  // The generation's usual image: 4 KB-unit pointers to the option ROM, PHY
  // image, firmware and FPA of moduleSize bytes each (the FPA size word
  // agrees on ta05 on), trailers with the device id and version 0x0102.
  static TervoCombinedImage Standard(TervoGeneration generation, uint32_t size,
                                     const std::vector<uint16_t>& shadow, uint16_t deviceId);

  TervoGeneration generation;
  std::vector<uint8_t> bytes;
  // Where Standard put the modules.
  uint32_t moduleSize = 0x40000;
  uint32_t oromOffset = 0, phyOffset = 0, firmwareOffset = 0, fpaOffset = 0;

 private:
  uint32_t bankBytes_;
};

// The shadow-RAM pointer words of the modules by generation.
uint32_t TervoPointerWord(TervoGeneration generation, uint32_t module);

}  // namespace emu
