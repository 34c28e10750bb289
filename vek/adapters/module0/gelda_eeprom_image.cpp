// Keeping an EEPROM consistent when it changes: the checksum word (with
// member 31's flash-opcode words repaired first), the manageability CRCs
// per generation, and whole-image writes that carry the adapter's own MAC
// addresses, fit the size word, skip unchanged words and keep the current
// NVM's configuration blocks.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

const uint16_t kPortBase[4] = {0, 0x80, 0xC0, 0x100};

void Trace(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_EEPROM, format, args);
  va_end(args);
}

bool Usable(uint16_t pointer) { return pointer != 0 && pointer != 0xFFFF; }

uint32_t CountedPorts(uint64_t member) {
  switch (member) {
    case 31:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 57:
    case 58:
    case 60:
    case 62:
    case 68:
    case 69:
      return 1;
    case 20:
      return 2;
    default:
      return 4;
  }
}

VekStatus ImageWord(AdapterStructure* adapter, uint16_t* image, uint32_t words, uint32_t offset,
                    uint16_t* value) {
  return _VekReadEepromBuffer16(adapter, offset, image, words, value);
}

VekStatus Asf1(AdapterStructure* a, uint16_t* image, uint32_t words, uint16_t crcWord,
               uint32_t start, uint8_t update) {
  return _VekEvaluateEepromAsf1Crc(a, image, words, crcWord, start, update);
}

VekStatus Asf2(AdapterStructure* a, uint16_t* image, uint32_t words, uint32_t pointer,
               uint8_t update) {
  return _VekEvaluateEepromAsf2Crc(a, image, words, pointer, update);
}

// The ASF1 block behind a pointer word, then ASF2 sections, stopping at the
// first failure; the rest only in mode 0x200.
VekStatus PointerBlocks(AdapterStructure* a, uint16_t* image, uint32_t words, uint8_t update,
                        uint16_t modeWord, uint16_t asf1Pointer, const uint16_t* always,
                        uint32_t alwaysCount, const uint16_t* mode2, uint32_t mode2Count) {
  uint16_t mode = 0;
  VekStatus status = ImageWord(a, image, words, modeWord, &mode);
  if (status != VEK_SUCCESS) return status;
  mode &= 0x700;
  if (mode != 0x200) {
    uint16_t pointer = 0;
    status = ImageWord(a, image, words, asf1Pointer, &pointer);
    if (status != VEK_SUCCESS) return status;
    if (pointer != 0) {
      status = Asf1(a, image, words, static_cast<uint16_t>(pointer + 0xB7), 2u * pointer, update);
      if (status != VEK_SUCCESS) return status;
    }
  }
  for (uint32_t i = 0; i < alwaysCount; ++i) {
    status = Asf2(a, image, words, always[i], update);
    if (status != VEK_SUCCESS) return status;
  }
  if (mode != 0x200) return VEK_SUCCESS;
  for (uint32_t i = 0; i < mode2Count; ++i) {
    status = Asf2(a, image, words, mode2[i], update);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  // A sum over a word that could not be read is no checksum.
  uint16_t sum = 0;
  for (uint32_t i = 0; i < kGeldaNvmChecksumWord; ++i) {
    uint16_t word = 0;
    VekStatus status = _VekModuleReadEeprom16(handle, i, &word);
    if (status != VEK_SUCCESS) return status;
    sum = static_cast<uint16_t>(sum + word);
  }
  *checksum = static_cast<uint16_t>(kGeldaNvmChecksumSum - sum);
  return VEK_SUCCESS;
}

// Without the NVM set-up no word is reachable, as for the other EEPROM
// functions of the adapter.
VekStatus _VekGeldaValidateEepromChecksum(VekAdapterHandle handle) {
  if ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) return VEK_EEPROM_BAD_INDEX;
  return gelda_validate_nvm_checksum(_VekGeldaHw(handle)) == GELDA_SUCCESS ? VEK_SUCCESS
                                                                           : VEK_EEPROM_READ_FAILED;
}

namespace {

// A word is repaired from what it holds: one that cannot be read is not
// rewritten (it would go back as 0 in its other bits), and the update stops
// there with the read's status. A fix-up that is not written stops it too:
// the checksum is not made over words that are not what it sums.
VekStatus FixGa45FlashWords(AdapterStructure* adapter) {
  Trace("Checking and updating ga12 flash OpCodes\n");
  FlashInfo flash = {};
  VekStatus info = _VekModuleGetFlashInfoStructure(adapter, &flash);
  if (adapter->Eeprom.Kind != VEK_EEPROM_KIND_FLASH) return VEK_SUCCESS;
  // The opcodes and sizes the words are checked against: without a flash
  // identified (an adapter opened without flash set-up) there is nothing
  // to check them against and they stay as they are; any other failure is
  // the answer.
  if (info == VEK_FLASH_DOES_NOT_EXIST) return VEK_SUCCESS;
  if (info != VEK_SUCCESS) return info;
  uint16_t word = 0;
  VekStatus status = _VekModuleReadEeprom16(adapter, 0x11, &word);
  if (status != VEK_SUCCESS) return status;
  if ((word >> 8) != flash.SectorEraseOpcode) {
    word = static_cast<uint16_t>((word & 0xFF) | flash.SectorEraseOpcode << 8);
    GELDA_RETURN_ON_FAILURE(_VekModuleWriteEeprom16(adapter, 0x11, word));
    Trace("  Fixing word 11h, was incorrect sector erase opcode.\n");
  }
  status = _VekModuleReadEeprom16(adapter, 0x12, &word);
  if (status != VEK_SUCCESS) return status;
  uint16_t size = flash.SectorSize == 4096 ? 0x4 : 0x0;
  if ((flash.SectorSize == 256 || flash.SectorSize == 4096) && (word & 0xC) != size) {
    word = static_cast<uint16_t>((word & ~0xCu) | size);
    GELDA_RETURN_ON_FAILURE(_VekModuleWriteEeprom16(adapter, 0x12, word));
    Trace("  Fixing word 12h, was incorrect sector erase size.\n");
  }
  if ((word & 0x80) == 0) {
    word |= 0x80;
    GELDA_RETURN_ON_FAILURE(_VekModuleWriteEeprom16(adapter, 0x12, word));
    Trace("  Fixing word 12h, setting FLOP loaded from NVM.\n");
  }
  status = _VekModuleReadEeprom16(adapter, 0x15, &word);
  if (status != VEK_SUCCESS) return status;
  if ((word & 0x80) != 0) {
    GELDA_RETURN_ON_FAILURE(
        _VekModuleWriteEeprom16(adapter, 0x15, static_cast<uint16_t>(word & ~0x80u)));
    Trace("  Fixing word 15h, disabling HW NVM ID.\n");
  }
  return VEK_SUCCESS;
}

// The validity bit of the chipset generations, ORed into the word it holds;
// a word that cannot be read is not rewritten.
VekStatus SetValidityBit(AdapterStructure* adapter, uint32_t offset, uint16_t bit) {
  uint16_t word = 0;
  VekStatus status = _VekModuleReadEeprom16(adapter, offset, &word);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteEeprom16(adapter, offset, static_cast<uint16_t>(word | bit));
}

}  // namespace

VekStatus _VekGeldaUpdateEepromChecksum(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  VekStatus status = VEK_SUCCESS;
  if (member >= 50 && member <= 54) {
    status = SetValidityBit(handle, 0x19, 0x40);
  } else if (member >= 55 && member <= 58) {
    status = SetValidityBit(handle, 0x03, 0x01);
  }
  if (status == VEK_SUCCESS && member == 31) status = FixGa45FlashWords(handle);
  if (status != VEK_SUCCESS) return status;
  GeldaHw* hw = _VekGeldaHw(handle);
  int result = gelda_update_nvm_checksum(hw);
  uint16_t word = 0;
  (void)gelda_read_nvm(hw, 0, 1, &word);  // a dummy read after the update
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_EEPROM_WRITE_FAILURE;
}

uint32_t _VekGeldaGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size) {
  (void)image;
  (void)size;
  switch (handle->MacType) {
    case 11:
    case 13:
    case 20:
    case 40:
    case 60:
    case 62:
      return 2;
    case 7:
    case 8:
    case 30:
    case 31:
      return 1;
    default:
      return 0;
  }
}

/* ------------------------------------------------------------------------ */
/* Manageability CRCs                                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekIGa07EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update) {
  VekStatus status = Asf1(handle, image, words, 0xF7, 0x80, update);
  if (status != VEK_SUCCESS) return status;
  return _VekEvaluateEepromAsf2Checksum(handle, image, words, 0, 0, update);
}

VekStatus _VekIGa09EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update) {
  uint16_t mode = 0;
  VekStatus status = ImageWord(handle, image, words, 0x13, &mode);
  if (status != VEK_SUCCESS) return status;
  status = Asf1(handle, image, words, 0xF7, 0x80, update);
  if (status == VEK_SUCCESS) status = Asf2(handle, image, words, 0xFA, update);
  if (status == VEK_SUCCESS) status = Asf2(handle, image, words, 0xFB, update);
  if (status == VEK_SUCCESS && (mode & 0x700) == 0x200) {
    status = Asf2(handle, image, words, 0xFC, update);
    if (status == VEK_SUCCESS) status = Asf2(handle, image, words, 0xFD, update);
  }
  return status;
}

VekStatus _VekIGa11EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update) {
  uint16_t word = 0;
  VekStatus status = ImageWord(handle, image, words, 0x10, &word);
  if (status != VEK_SUCCESS) return status;
  if ((word & 1) != 0) return Asf1(handle, image, words, 0x137, 0x100, update);
  return Asf1(handle, image, words, 0xF7, 0x80, update);
}

VekStatus _VekHa05EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t update) {
  static const uint16_t kAlways[] = {0x45};
  static const uint16_t kMode2[] = {0x48, 0x44, 0x40, 0x46, 0x47};
  return PointerBlocks(handle, image, words, update, 0x13, 0x44, kAlways, 1, kMode2, 5);
}

VekStatus _VekIGa15EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update) {
  static const uint16_t kAlways[] = {0x50, 0x57};
  static const uint16_t kMode2[] = {0x56, 0x58, 0x59, 0x5B};
  return PointerBlocks(handle, image, words, update, 0x54, 0x56, kAlways, 2, kMode2, 4);
}

VekStatus _VekIGa17EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update) {
  uint16_t mode = 0;
  VekStatus status = ImageWord(handle, image, words, 0x54, &mode);
  if (status != VEK_SUCCESS) return status;
  if ((mode & 0x700) != 0x200) return VEK_SUCCESS;
  static const uint16_t kPointers[] = {0x57, 0x11, 0x91, 0xD1, 0x111};
  for (uint16_t pointer : kPointers) {
    status = _VekEvaluateEepromSidebandCrc(handle, image, words, pointer, update);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGa18EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t update) {
  uint16_t p = 0;
  if (ImageWord(handle, image, words, 0x51, &p) != VEK_SUCCESS || p == 0xFFFF) return VEK_SUCCESS;
  VekStatus r = Asf2(handle, image, words, p + 3u, update);
  VekStatus s = Asf2(handle, image, words, p + 7u, update);
  VekStatus result = (s == VEK_SUCCESS || s == VEK_EEPROM_READ_FAILED) ? r : s;
  VekStatus status = Asf2(handle, image, words, p + 11u, update);
  if (status != VEK_SUCCESS) result = status;
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t q = 0;
    status = ImageWord(handle, image, words, p + 12u, &q);
    if (status != VEK_SUCCESS) {
      result = status;
      break;
    }
    if (q == 0xFFFF) break;
    status = Asf2(handle, image, words, q + i, update);
    if (status != VEK_SUCCESS) {
      result = status;
      break;
    }
  }
  status = _VekEvaluateEepromSidebandCrc(handle, image, words, p + 15u, update);
  if (status != VEK_SUCCESS && status != VEK_EEPROM_READ_FAILED) result = status;
  uint16_t x = 0;
  uint16_t y = 0;
  status = ImageWord(handle, image, words, p + 3u, &x);
  if (status != VEK_SUCCESS) return status;
  status = ImageWord(handle, image, words, x + 1u, &y);
  if (status != VEK_SUCCESS) return status;
  if ((y & 0x700) != 0x200) return result;
  const uint32_t more[] = {p + 6u, p + 5u, p + 8u, p + 13u, p + 14u};
  for (uint32_t pointer : more) {
    status = Asf2(handle, image, words, pointer, update);
    if (status != VEK_SUCCESS) result = status;
  }
  return result;
}

VekStatus _VekGeldaEvaluateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t size, uint8_t update) {
  uint64_t member = handle->MacType;
  if (member == 7 || member == 8) return Asf1(handle, image, size, 0xF7, 0x80, update);
  if (member == 11 || member == 13)
    return _VekIGa07EvaluateEepromAsfCrc(handle, image, size, update);
  if (member == 20) return _VekIGa09EvaluateEepromAsfCrc(handle, image, size, update);
  if (member == 30) return _VekIGa11EvaluateEepromAsfCrc(handle, image, size, update);
  if (member == 40) return _VekHa05EvaluateEepromAsfCrc(handle, image, size, update);
  if (member >= 60 && member <= 63) {
    return _VekIGa15EvaluateEepromAsfCrc(handle, image, size, update);
  }
  if (member == 64) return _VekIGa17EvaluateEepromAsfCrc(handle, image, size, update);
  if (member == 65 || member == 67 || member == 68) {
    return _VekGa18EvaluateEepromAsfCrc(handle, image, size, update);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Image writes                                                             */
/* ------------------------------------------------------------------------ */

// The adapter's own addresses go into the image as the EEPROM holds them; a
// word of the EEPROM that cannot be read stops the image write before
// anything is written (it would otherwise carry 0 into the address).
// Words the EEPROM does not have keep the image's value.
VekStatus _VekGeldaWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t words) {
  uint64_t member = handle->MacType;
  uint32_t ports = CountedPorts(member);
  uint32_t size = 0;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t p = 0; p < ports; ++p) {
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t at = kPortBase[p] + i;
      if (at >= words || at >= size) continue;
      status = _VekModuleReadEeprom16(handle, at, &image[at]);
      if (status != VEK_SUCCESS) return status;
    }
  }
  if (member > 64 && words > kGeldaNvmAlternatePointer &&
      Usable(image[kGeldaNvmAlternatePointer])) {
    uint32_t first = image[kGeldaNvmAlternatePointer];
    for (uint32_t i = 0; i < 3 * ports; ++i) {
      if (first + i < words) image[first + i] = 0xFFFF;
    }
  }
  return VEK_SUCCESS;
}

namespace {

// The image words of the protected onboard flash that describe the flash
// itself.
// A flash that cannot be identified describes nothing: its failure is the answer.
VekStatus FitGa44FlashWords(AdapterStructure* adapter, uint16_t* image, uint32_t n) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaMapAndIdFlash(adapter));
  const FlashInfo& flash = adapter->Flash;
  if (n > 0x11) {
    image[0x11] = static_cast<uint16_t>((image[0x11] & 0xFF) | flash.SectorEraseOpcode << 8);
  }
  if (n > kGeldaNvmSizeWord && flash.SectorSize == 4096) {
    uint16_t word = static_cast<uint16_t>(0x7E00 | (image[kGeldaNvmSizeWord] & 0x53) | 0x4);
    if (adapter->MacType == 31) word |= 0x90;
    image[kGeldaNvmSizeWord] = word;
  }
  if (adapter->MacType != 31) return VEK_SUCCESS;
  if (n > 15) {
    uint32_t units = flash.FlashSize >> 7;
    uint32_t log = 0;
    while (log < 32 && units != 0 && (units & 1) == 0) {
      units >>= 1;
      ++log;
    }
    image[0x0F] = static_cast<uint16_t>((image[0x0F] & 0xF0FF) | (log & 0xF) << 8);
  }
  if (n > 0x4A) image[0x4A] = static_cast<uint16_t>(flash.ChipEraseOpcode << 8);
  return VEK_SUCCESS;
}

VekStatus WriteWords(AdapterStructure* adapter, const uint16_t* image, const uint16_t* current,
                     uint32_t start, uint32_t n, bool skipSizeWord) {
  for (uint32_t i = start; i < n; ++i) {
    if (current != nullptr && current[i] == image[i]) continue;
    if (skipSizeWord && i == kGeldaNvmSizeWord) continue;
    VekStatus status = _VekGeldaWriteEeprom16(adapter, i, image[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t keepImageMacAddress, uint16_t* currentImage) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t size = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetEepromSize(handle, &size));
  if (keepImageMacAddress == 0) {
    VekStatus status = _VekGeldaWriteMacAddressToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) return status;
  }
  uint32_t n = wordCount < size ? wordCount : size;
  uint64_t member = handle->MacType;
  bool skipSizeWord = false;
  // The image write carries on past a locked size word that the firmware
  // patch could not set, and reports that failure at the end.
  VekStatus sizeWord = VEK_SUCCESS;
  if (member == 30 || member == 31) {
    if (_VekGeldaIsGa44OnboardNvmFlash(handle)) {
      GELDA_RETURN_ON_FAILURE(FitGa44FlashWords(handle, image, n));
    } else {
      GELDA_RETURN_ON_FAILURE(_VekGeldaUpdateEepromSizeWord(handle, image, wordCount, nullptr));
    }
    if (handle->Eeprom.Kind == VEK_EEPROM_KIND_FLASH) {
      GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(
          handle, kGeldaEecd, _VekReadMacReg(handle, kGeldaEecd) & ~(1u << 20)));
    }
  } else {
    GELDA_RETURN_ON_FAILURE(_VekGeldaUpdateEepromSizeWord(handle, image, wordCount, nullptr));
    uint16_t stored = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadEeprom16(handle, kGeldaNvmSizeWord, &stored));
    if (member == 20 && n > kGeldaNvmSizeWord && image[kGeldaNvmSizeWord] != stored &&
        _VekGeldaIsEepromSizeWordReadOnly(handle) != 0 && stored != 0xFFFF) {
      sizeWord =
          _VekIGa09WriteWord12h(handle, image[kGeldaNvmSizeWord], handle->Eeprom.SizeInWords);
      skipSizeWord = true;
    }
  }
  VekStatus result = WriteWords(handle, image, currentImage, 0, n, skipSizeWord);
  if (result == VEK_SUCCESS) result = _VekModuleUpdateEepromChecksumAndCrc(handle);
  if (sizeWord != VEK_SUCCESS) result = sizeWord;
  uint16_t first = 0;
  // Dummy read: the part is read once after the write before it reloads.
  (void)_VekModuleReadEeprom16(handle, 0, &first);
  if (handle->Eeprom.Kind == VEK_EEPROM_KIND_SPI) {
    _VekKeepFirstFailure(&result, _VekGeldaReloadEeprom(handle));
  }
  return result;
}

VekStatus _VekGa66WriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                   uint8_t keepImageMacAddress, uint16_t* currentImage) {
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t size = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetEepromSize(handle, &size));
  uint32_t start = 0;
  if (keepImageMacAddress == 0) {
    VekStatus status = _VekGeldaWriteMacAddressToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) return status;
    start = 3;
  }
  uint32_t n = wordCount < size ? wordCount : size;
  GELDA_RETURN_ON_FAILURE(_VekGeldaUpdateEepromSizeWord(handle, image, wordCount, nullptr));
  VekStatus result = WriteWords(handle, image, currentImage, start, n, false);
  if (result != VEK_SUCCESS) return result;
  result = _VekModuleUpdateEepromChecksumAndCrc(handle);
  if (handle->Eeprom.Kind == VEK_EEPROM_KIND_SPI) {
    _VekKeepFirstFailure(&result, _VekGeldaReloadEeprom(handle));
  }
  return result;
}

VekStatus _VekGeldaWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t wordCount, uint8_t copyAll, uint16_t* buffer,
                                            uint32_t bufferWordCount) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (image == nullptr || buffer == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t start = 0;
  if (copyAll == 0) {
    VekStatus status = _VekGeldaWriteMacAddressToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) return status;
    start = 3;
  }
  uint32_t n = wordCount < bufferWordCount ? wordCount : bufferWordCount;
  GELDA_RETURN_ON_FAILURE(_VekModuleUpdateEepromSizeWord(handle, image, n, nullptr));
  bool later = handle->MacType > 63;
  for (uint32_t i = start; i < n; ++i) {
    bool portAddress =
        (i >= 0x80 && i <= 0x82) || (i >= 0xC0 && i <= 0xC2) || (i >= 0x100 && i <= 0x102);
    if (copyAll == 0 && later && portAddress) continue;
    buffer[i] = image[i];
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Keep-config writes                                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaFitProtectedBlocksToImage(AdapterStructure* adapter, GeldaProtectedBlock* blocks,
                                             uint16_t* count, uint16_t* image, uint32_t words) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint16_t own = 0;
  if (gelda_get_protected_blocks(hw, nullptr, &own, 0xFFFFFFFF, image, words) != GELDA_SUCCESS) {
    return VEK_NOT_IMPLEMENTED;
  }
  GeldaProtectedBlock* list = static_cast<GeldaProtectedBlock*>(
      _VekGeldaAllocateMemory((own != 0 ? own : 1) * sizeof(GeldaProtectedBlock)));
  if (list == nullptr) return VEK_NOT_ENOUGH_SPACE;
  memset(list, 0, (own != 0 ? own : 1) * sizeof(GeldaProtectedBlock));
  if (gelda_get_protected_blocks(hw, list, &own, 0xFFFFFFFF, image, words) != GELDA_SUCCESS) {
    Trace("Error: Cannot read new EEPROM blocks!\n");
    _VekGeldaFreeMemory(list);
    return VEK_EEPROM_READ_FAILED;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint16_t i = 0; i < *count;) {
    const GeldaProtectedBlock* match = nullptr;
    for (uint16_t j = 0; j < own; ++j) {
      if (list[j].word_offset == blocks[i].word_offset) match = &list[j];
    }
    if (match == nullptr) {
      memmove(&blocks[i], &blocks[i + 1], (*count - i - 1) * sizeof(GeldaProtectedBlock));
      --*count;
      continue;
    }
    if (match->size_words != blocks[i].size_words) {
      Trace("Cannot merge config data with new EEPROM image!\n");
      status = VEK_EEPROM_MERGE_FAILED;
      break;
    }
    ++i;
  }
  _VekGeldaFreeMemory(list);
  return status;
}

// A block list the caller passes stays the caller's: the write works on a
// copy of it and frees only what it allocated.
VekStatus _VekGeldaWriteEepromImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t wordCount, uint8_t flag, void* first,
                                              uint32_t value, void* second, uint16_t word) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY, "Entering _VekGeldaWriteEepromImageKeepConfig\n");
  uint16_t* current = static_cast<uint16_t*>(first);
  uint32_t mask = value;
  const GeldaProtectedBlock* given = static_cast<const GeldaProtectedBlock*>(second);
  GeldaHw* hw = _VekGeldaHw(handle);
  uint16_t count = word;
  uint32_t currentWords = current != nullptr ? wordCount : 0;
  if (given == nullptr) {
    if (gelda_get_protected_blocks(hw, nullptr, &count, mask, current, currentWords) !=
        GELDA_SUCCESS) {
      return VEK_NOT_IMPLEMENTED;
    }
  }
  GeldaProtectedBlock* blocks = static_cast<GeldaProtectedBlock*>(
      _VekGeldaAllocateMemory((count != 0 ? count : 1) * sizeof(GeldaProtectedBlock)));
  if (blocks == nullptr) return VEK_NOT_ENOUGH_SPACE;
  memset(blocks, 0, (count != 0 ? count : 1) * sizeof(GeldaProtectedBlock));
  VekStatus status = VEK_SUCCESS;
  if (given != nullptr) {
    memcpy(blocks, given, count * sizeof(GeldaProtectedBlock));
    for (uint16_t i = 0; i < count; ++i) blocks[i].block_buffer = nullptr;
  } else if (gelda_get_protected_blocks(hw, blocks, &count, mask, current, currentWords) !=
             GELDA_SUCCESS) {
    Trace("Error: Cannot read current EEPROM blocks!\n");
    status = VEK_EEPROM_READ_FAILED;
  } else {
    status = _VekGeldaFitProtectedBlocksToImage(handle, blocks, &count, image, wordCount);
    if (status != VEK_SUCCESS) Trace("Cannot merge config data with new EEPROM image!\n");
  }
  for (uint16_t i = 0; status == VEK_SUCCESS && i < count; ++i) {
    uint32_t bytes = (blocks[i].size_words != 0 ? blocks[i].size_words : 1) * sizeof(uint16_t);
    blocks[i].block_buffer = static_cast<uint16_t*>(_VekGeldaAllocateMemory(bytes));
    if (blocks[i].block_buffer == nullptr) status = VEK_NOT_ENOUGH_SPACE;
  }
  if (status == VEK_SUCCESS &&
      gelda_read_protected_blocks(hw, blocks, count, current, currentWords) != GELDA_SUCCESS) {
    Trace("Error: Cannot read current EEPROM blocks content!\n");
    status = VEK_EEPROM_READ_FAILED;
  }
  if (status == VEK_SUCCESS &&
      gelda_write_protected_blocks(hw, blocks, count, image, wordCount) != GELDA_SUCCESS) {
    Trace("Error: Cannot write current EEPROM blocks content!\n");
    status = VEK_EEPROM_READ_FAILED;
  }
  if (status == VEK_SUCCESS && flag == 1) {
    status = _VekModuleWriteEepromImage(handle, image, wordCount, 1, current);
  }
  for (uint16_t i = 0; i < count; ++i) _VekGeldaFreeMemory(blocks[i].block_buffer);
  _VekGeldaFreeMemory(blocks);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Alternate addresses                                                      */
/* ------------------------------------------------------------------------ */

namespace {

uint32_t AlternatePorts(uint64_t member) {
  if (member > 67) return 1;
  if (member >= 65) return 4;
  return 0;
}

}  // namespace

VekStatus _VekClearAlternateMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t words) {
  uint32_t ports = AlternatePorts(handle->MacType);
  if (ports == 0 || image == nullptr || words <= kGeldaNvmAlternatePointer) return VEK_SUCCESS;
  if (Usable(image[kGeldaNvmAlternatePointer])) {
    for (uint32_t i = 0; i < 3 * ports; ++i) {
      uint32_t at = image[kGeldaNvmAlternatePointer] + i;
      if (at < words) image[at] = 0xFFFF;
    }
  }
  if (words > 0x837 && Usable(image[0x837])) {
    for (uint32_t i = 0; i < 3 * ports; ++i) {
      uint32_t at = static_cast<uint16_t>(image[0x837] + 0x800 + i);
      if (at < words) image[at] = 0xFFFF;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekClearAlternateMacAddressToEeprom(VekAdapterHandle handle) {
  uint32_t ports = AlternatePorts(handle->MacType);
  if (ports == 0) return VEK_SUCCESS;
  uint16_t pointer = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, kGeldaNvmAlternatePointer, &pointer);
  if (status != VEK_SUCCESS || !Usable(pointer)) return status;
  for (uint32_t i = 0; i < 3 * ports; ++i) {
    status = _VekModuleWriteEeprom16(handle, pointer + i, 0xFFFF);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}
