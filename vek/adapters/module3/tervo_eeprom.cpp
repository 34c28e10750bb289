// The adapter's EEPROM operations: first-use detection and size, words and
// ranges, the size word, the checksum, the manageability CRC sections, the
// version and ETrack id, the LAN port and the MAC addresses kept in the
// EEPROM.

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

bool ValidPointer(uint16_t value) { return value != 0x0000 && value != 0xFFFF; }

// One word of the device through the module's own word read.
VekStatus ReadWord(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  return _VekTervoReadEeprom16(handle, word, value);
}

void Print(const char* text) { VekMaskedDebugPrint(0x40000, "%s", text); }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Detection and size                                                       */
/* ------------------------------------------------------------------------ */

void _VekTervoFillEepromInfo(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  EepromInfo* info = &adapter->Eeprom;
  switch (hw->eeprom.type) {
    case TERVO_EEPROM_SPI:
      info->Kind = VEK_EEPROM_KIND_SPI;
      info->Present = 1;
      info->Filled = 1;
      info->SizeInWords = hw->eeprom.word_size;
      info->AddressBits = hw->eeprom.address_bits;
      break;
    case TERVO_EEPROM_FLASH:
      info->Kind = VEK_EEPROM_KIND_FLASH;
      info->Present = 1;
      info->Filled = 1;
      info->SizeInWords = hw->eeprom.word_size;
      break;
    default:
      info->Kind = VEK_EEPROM_KIND_NONE;
      info->Present = 0;
      info->SizeInWords = 0;
      info->AddressBits = hw->eeprom.address_bits;
      break;
  }
}

namespace {

bool ChecksumCorrect(VekAdapterHandle handle) {
  Print("Verifying EEPROM checksum\n");
  uint16_t checksum = 0;
  bool correct = _VekTervoCalculateEepromChecksum(handle, &checksum) == VEK_SUCCESS;
  VekMaskedDebugPrint(0x40200, "Checksum is %s\n", correct ? "Correct" : "Incorrect");
  return correct;
}

}  // namespace

void _VekTervoSetEepromMode(VekAdapterHandle handle, uint16_t addressBits) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x40200, "Setting SPI %d bit address EEPROM\n", addressBits);
  adapter->Eeprom.Kind = VEK_EEPROM_KIND_SPI;
  hw->eeprom.type = TERVO_EEPROM_SPI;
  adapter->Eeprom.AddressBits = addressBits;
  hw->eeprom.address_bits = addressBits;
  uint16_t size = addressBits == 16 ? 0x8000 : 256;
  adapter->Eeprom.SizeInWords = size;
  hw->eeprom.word_size = size;
}

bool _VekTervoAreStoredSettingsWorkable(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  _VekTervoFillEepromInfo(handle);
  if (adapter->MacType >= TERVO_MACTYPE_TA05 && adapter->MacType <= TERVO_MACTYPE_TA07 &&
      adapter->Eeprom.Kind == VEK_EEPROM_KIND_FLASH)
    return true;
  if (ChecksumCorrect(handle)) return true;
  uint16_t other = adapter->Eeprom.AddressBits == 8 ? 16 : 8;
  adapter->Eeprom.AddressBits = other;
  hw->eeprom.address_bits = other;
  return ChecksumCorrect(handle);
}

// A write and read-back of the last word. The word is put back once the test
// value went out, through the same addressing, whatever the read-back gave.
// A word that cannot be read first is not overwritten: there would be
// nothing to put back.
bool _VekTervoDoesEepromAccessWork(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  uint16_t last = static_cast<uint16_t>(hw->eeprom.word_size - 1);
  uint16_t saved = 0;
  VekMaskedDebugPrint(0x40200, "Reading word 0x%x from EEPROM to save it off.\n", last);
  if (tervo_read_eeprom(hw, last, &saved) != TERVO_SUCCESS) {
    VekMaskedDebugPrint(0x40200,
                        "Current settings do not work. EEPROM detection not yet complete.\n");
    return false;
  }
  VekMaskedDebugPrint(0x40200, "Writing 0x%x to word 0x%x in EEPROM\n", 0xA5A5, last);
  (void)tervo_write_eeprom(hw, last, 0xA5A5);
  uint16_t back = 0;
  bool readBack = tervo_read_eeprom(hw, last, &back) == TERVO_SUCCESS;
  VekMaskedDebugPrint(0x40200, "Read 0x%x from word 0x%x in EEPROM\n", back, last);
  bool works = readBack && back == 0xA5A5;
  if (works)
    VekMaskedDebugPrint(0x40200, "Current settings work. EEPROM detection succeeded\n");
  else
    VekMaskedDebugPrint(0x40200,
                        "Current settings do not work. EEPROM detection not yet complete.\n");
  // A word that could not be put back leaves the part holding the test
  // value: the addressing cannot be trusted with the device's contents.
  if (tervo_write_eeprom(hw, last, saved) != TERVO_SUCCESS) works = false;
  return works;
}

void _VekTervoDetermineEepromType(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekTervoAreStoredSettingsWorkable(handle)) {
    if (hw->eeprom.type == TERVO_EEPROM_NONE)
      _VekTervoSetEepromMode(handle, hw->eeprom.address_bits);
    VekMaskedDebugPrint(0x40200,
                        "Initial settings for EEPROM addressing works, usiing %d bit addressing.\n",
                        hw->eeprom.address_bits);
    adapter->Eeprom.Detected = 1;
    return;
  }
  _VekTervoSetEepromMode(handle, 16);
  if (_VekTervoDoesEepromAccessWork(handle)) {
    adapter->Eeprom.Detected = 1;
    VekMaskedDebugPrint(0x40200, "Manually detected working 16 bit addressing mode.\n");
    return;
  }
  _VekTervoSetEepromMode(handle, 8);
  if (_VekTervoDoesEepromAccessWork(handle)) {
    adapter->Eeprom.Detected = 1;
    VekMaskedDebugPrint(0x40200, "Manually detected working 8 bit addressing mode.\n");
    return;
  }
  VekMaskedDebugPrint(0x840200,
                      "EEPROM addressing mode manual detection not succeeded. No working "
                      "addressing mode.\n");
}

VekStatus _VekTervoDetectEeprom(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x40200, "Setting shared code EEPROM settings..\n");
  (void)tervo_init_eeprom_params(hw);
  hw->eeprom.semaphore_delay = 0;
  if (hw->eeprom.type == TERVO_EEPROM_NONE) {
    VekMaskedDebugPrint(0x40200,
                        "Manually detecting EEPROM settings because EEPROM image and EEC is "
                        "invalid\n");
    return _VekTervoManuallyDetectEeprom(handle);
  }
  VekMaskedDebugPrint(0x40200,
                      "Shared code settings seem to work - bypassing manual EEPROM detection.\n");
  _VekTervoFillEepromInfo(handle);
  VekMaskedDebugPrint(0x40200, "Validating EEPROM settings work\n");
  if (_VekTervoAreStoredSettingsWorkable(handle)) {
    hw->eeprom.semaphore_delay = 10;
    return VEK_SUCCESS;
  }
  if (adapter->MacType > TERVO_MACTYPE_TA02) return VEK_SUCCESS;
  VekMaskedDebugPrint(0x40200,
                      "Manually detecting EEPROM settings because EEPROM image validation "
                      "failed.\n");
  return _VekTervoManuallyDetectEeprom(handle);
}

VekStatus _VekTervoManuallyDetectEeprom(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  hw->eeprom.word_size = 0x8000;
  _VekTervoDetermineEepromType(handle);
  if (adapter->Eeprom.Detected) {
    uint32_t size = 0;
    (void)_VekGenericDetectEepromSize(adapter, &size);
    hw->eeprom.word_size = static_cast<uint16_t>(size);
    _VekTervoFillEepromInfo(handle);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(0x40200, "Unable to detect EEPROM\n");
  _VekTervoFillEepromInfo(handle);
  return VEK_EEPROM_BAD_IMAGE;
}

VekStatus _VekTervoGetEepromSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) {
    *size = 0;
    return VEK_SUCCESS;
  }
  if (!adapter->Eeprom.Detected) {
    _VekTervoFillEepromInfo(handle);
    uint32_t type = _VekTervoHw(handle)->eeprom.type;
    if (type == TERVO_EEPROM_UNINITIALIZED || type == TERVO_EEPROM_NONE)
      (void)_VekTervoDetectEeprom(handle);
  }
  *size = adapter->Eeprom.SizeInWords;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Words                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (word >= size) return VEK_EEPROM_BAD_INDEX;
  if (tervo_read_eeprom(_VekTervoHw(handle), static_cast<uint16_t>(word), value) != TERVO_SUCCESS)
    return VEK_EEPROM_READ_FAILED;
  return VEK_SUCCESS;
}

VekStatus _VekTervoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (word >= size) return VEK_EEPROM_BAD_INDEX;
  if (tervo_write_eeprom(_VekTervoHw(handle), static_cast<uint16_t>(word), value) != TERVO_SUCCESS)
    return VEK_EEPROM_WRITE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekTervoReadEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                      uint16_t* buffer) {
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (count == 0 || buffer == nullptr || static_cast<uint64_t>(first) + count - 1 >= size)
    return VEK_INVALID_PARAMETER;
  int32_t result = tervo_read_eeprom_buffer(_VekTervoHw(handle), static_cast<uint16_t>(first),
                                            static_cast<uint16_t>(count), buffer);
  if (result == TERVO_SUCCESS) return VEK_SUCCESS;
  return result == TERVO_NOT_IMPLEMENTED ? VEK_NOT_IMPLEMENTED : VEK_EEPROM_READ_FAILED;
}

VekStatus _VekTervoWriteEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                       uint16_t* buffer) {
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (count == 0 || buffer == nullptr || static_cast<uint64_t>(first) + count - 1 >= size)
    return VEK_INVALID_PARAMETER;
  int32_t result = tervo_write_eeprom_buffer(_VekTervoHw(handle), static_cast<uint16_t>(first),
                                             static_cast<uint16_t>(count), buffer);
  if (result == TERVO_SUCCESS || result == TERVO_ERR_EEPROM_PROTECTED_REGION) return VEK_SUCCESS;
  return result == TERVO_NOT_IMPLEMENTED ? VEK_NOT_IMPLEMENTED : VEK_EEPROM_WRITE_FAILURE;
}

/* ------------------------------------------------------------------------ */
/* Size word                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoCalculateEepromSizeWordEx(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t imageWords, uint16_t* sizeWord) {
  if (sizeWord == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  // Without a size (no NVM set-up) there is no exponent to put in the word.
  if (size == 0) return VEK_EEPROM_SIZE_INCORRECT;
  uint16_t word0 = 0;
  if (image != nullptr && imageWords != 0) {
    word0 = image[0];
  } else {
    status = ReadWord(handle, 0, &word0);
    if (status != VEK_SUCCESS) return status;
  }
  uint32_t exponent = 0;
  for (uint32_t s = size; s > 1; s >>= 1) ++exponent;
  uint32_t field = (exponent >= 6 ? exponent - 6 : 0) & 0xF;
  *sizeWord = static_cast<uint16_t>((word0 & ~0x0F00u) | (field << 8));
  return VEK_SUCCESS;
}

VekStatus _VekTervoCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord) {
  return _VekTervoCalculateEepromSizeWordEx(handle, nullptr, 0, sizeWord);
}

VekStatus _VekTervoUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t imageWords, uint8_t* changed) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (changed != nullptr) *changed = 0;
  if (adapter->Eeprom.Kind != VEK_EEPROM_KIND_SPI) return VEK_SUCCESS;
  uint16_t sizeWord = 0;
  VekStatus status = _VekTervoCalculateEepromSizeWordEx(handle, image, imageWords, &sizeWord);
  if (status != VEK_SUCCESS) return status;
  bool inImage = image != nullptr && imageWords != 0;
  uint16_t current = 0;
  if (inImage) {
    current = image[0];
  } else {
    status = ReadWord(handle, 0, &current);
    if (status != VEK_SUCCESS) return status;
  }
  if (current == sizeWord) return VEK_SUCCESS;
  if (inImage)
    image[0] = sizeWord;
  else
    status = _VekTervoWriteEeprom16(handle, 0, sizeWord);
  if (status == VEK_SUCCESS && changed != nullptr) *changed = 1;
  return status;
}

VekStatus _VekTervoVerifyEepromSizeWord(VekAdapterHandle handle) {
  if (_VekHandleToStructurePtr(handle)->Eeprom.Kind != VEK_EEPROM_KIND_SPI) return VEK_SUCCESS;
  uint16_t sizeWord = 0, word0 = 0;
  VekStatus status = _VekModuleCalculateEepromSizeWord(handle, &sizeWord);
  if (status != VEK_SUCCESS) return status;
  status = ReadWord(handle, 0, &word0);
  if (status != VEK_SUCCESS) return status;
  return word0 != sizeWord ? VEK_EEPROM_SIZE_INCORRECT : status;
}

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoValidateEepromChecksum(VekAdapterHandle handle) {
  if (tervo_validate_eeprom_checksum(_VekTervoHw(handle), nullptr) != TERVO_SUCCESS)
    return VEK_EEPROM_READ_FAILED;
  return VEK_SUCCESS;
}

VekStatus _VekTervoCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (tervo_validate_eeprom_checksum(_VekTervoHw(handle), checksum) != TERVO_SUCCESS)
    return VEK_EEPROM_BAD_IMAGE;
  return VEK_SUCCESS;
}

VekStatus _VekTervoUpdateEepromChecksum(VekAdapterHandle handle) {
  if (tervo_update_eeprom_checksum(_VekTervoHw(handle)) != TERVO_SUCCESS)
    return VEK_EEPROM_WRITE_FAILURE;
  return VEK_SUCCESS;
}

bool _VekTervoVerifyEepromChecksum(VekAdapterHandle handle) {
  return _VekTervoValidateEepromChecksum(handle) == VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Manageability CRCs                                                       */
/* ------------------------------------------------------------------------ */

namespace {

// A word of the section buffer (a bank, an image or the EEPROM).
VekStatus SectionWord(VekAdapterHandle handle, uint16_t* buffer, uint32_t words, uint32_t index,
                      uint16_t* value) {
  if (buffer != nullptr) {
    if (index >= words) return VEK_MNG_CRC_CALC_FAILED;
    *value = buffer[index];
    return VEK_SUCCESS;
  }
  return ReadWord(handle, index, value);
}

}  // namespace

VekStatus _VekTa04CalculateSmbusAsf2Crc(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t imageWords, uint16_t* section,
                                        uint32_t pointerOffset, uint8_t* crc,
                                        uint16_t* sectionStart) {
  uint32_t eepromSize = 0;
  (void)_VekTervoGetEepromSize(handle, &eepromSize);
  uint32_t available = image != nullptr ? imageWords : eepromSize;
  if (available <= 510 || crc == nullptr || sectionStart == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0;
  if (pointerOffset < eepromSize) {
    if (image != nullptr) {
      if (pointerOffset >= imageWords) return VEK_MNG_CRC_CALC_FAILED;
      pointer = image[pointerOffset];
    } else if (ReadWord(handle, pointerOffset, &pointer) != VEK_SUCCESS) {
      return VEK_MNG_CRC_CALC_FAILED;
    }
  } else {
    uint32_t flashSize = 0;
    (void)_VekModuleGetFlashSize(handle, &flashSize);
    if (2ull * pointerOffset >= flashSize) return VEK_INVALID_PARAMETER;
    if (_VekModuleReadFlash16(handle, 2 * pointerOffset, &pointer) != VEK_SUCCESS)
      return VEK_MNG_CRC_CALC_FAILED;
    if (pointer >= available) pointer = 0;
  }
  *sectionStart = pointer;
  if (pointer == 0x0000) return VEK_SUCCESS;
  if (pointer == 0xFFFF) return VEK_EEPROM_READ_FAILED;
  uint16_t* buffer = section != nullptr ? section : image;
  uint32_t words = section != nullptr ? 2048 : (image != nullptr ? imageWords : eepromSize);
  if (eepromSize < words) words = eepromSize;
  uint16_t first = 0;
  if (SectionWord(handle, buffer, words, pointer, &first) != VEK_SUCCESS)
    return VEK_MNG_CRC_CALC_FAILED;
  uint32_t length = first & 0xFF;
  uint8_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t word = 0;
    if (SectionWord(handle, buffer, words, pointer + i, &word) != VEK_SUCCESS)
      return VEK_MNG_CRC_CALC_FAILED;
    if (i == 0) word &= 0xFF;
    value = Global_CrcTable[value ^ (word & 0xFF)];
    value = Global_CrcTable[value ^ (word >> 8)];
  }
  *crc = value;
  return VEK_SUCCESS;
}

VekStatus _VekTa04EvaluateSmbusAsf2Crc(VekAdapterHandle handle, uint16_t* image,
                                       uint32_t imageWords, uint16_t* section,
                                       uint32_t pointerOffset, uint8_t update) {
  uint8_t crc = 0;
  uint16_t start = 0;
  VekStatus status = _VekTa04CalculateSmbusAsf2Crc(handle, image, imageWords, section,
                                                   pointerOffset, &crc, &start);
  if (status != VEK_SUCCESS) return status;
  if (start == 0) return VEK_SUCCESS;
  uint32_t eepromSize = 0;
  (void)_VekTervoGetEepromSize(handle, &eepromSize);
  uint16_t* buffer = section != nullptr ? section : image;
  uint32_t words = section != nullptr ? 2048 : (image != nullptr ? imageWords : eepromSize);
  if (eepromSize < words) words = eepromSize;
  uint16_t first = 0;
  if (SectionWord(handle, buffer, words, start, &first) != VEK_SUCCESS)
    return update ? VEK_MNG_CRC_CALC_FAILED : VEK_EEPROM_READ_FAILED;
  if (!update) return (first >> 8) == crc ? VEK_SUCCESS : VEK_MNG_CHECKSUM_CALC_FAILED;
  uint16_t rewritten = static_cast<uint16_t>(crc << 8 | (first & 0xFF));
  if (buffer != nullptr) {
    buffer[start] = rewritten;
    return VEK_SUCCESS;
  }
  return _VekTervoWriteEeprom16(handle, start, rewritten) == VEK_SUCCESS ? VEK_SUCCESS
                                                                         : VEK_EEPROM_WRITE_FAILURE;
}

VekStatus _VekTervoEvaluateEepromManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                                   uint32_t imageWords, uint8_t update) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint64_t mac = adapter->MacType;
  uint32_t base = 0;
  uint16_t* section = nullptr;
  if (mac == TERVO_MACTYPE_TA04 && image != nullptr && imageWords > 2048) {
    if (imageWords < 4096) return VEK_EEPROM_BAD_IMAGE;
    uint16_t* bank = nullptr;
    if (((image[0] >> 6) & 0x3) == 1)
      bank = image;
    else if (((image[2048] >> 6) & 0x3) == 1)
      bank = image + 2048;
    if (bank == nullptr) return VEK_EEPROM_BAD_IMAGE;
    uint16_t w15 = bank[15];
    if ((w15 & 0x8000) == 0 || w15 == 0xFFFF) return VEK_EEPROM_BAD_IMAGE;
    uint32_t start = (static_cast<uint32_t>(w15) * 2048) % 0x10000;
    uint32_t area = ((bank[0] >> 8) & 0x7) == 4 ? 0x10000 : 0x20000;
    if (imageWords <= start || imageWords - start < area) return VEK_FLASH_BAD_IMAGE;
    section = bank;
    image += start;
    imageWords = area;
    base = 0;
  } else {
    uint16_t w15 = 0;
    if (image != nullptr) {
      if (imageWords <= 15) return VEK_EEPROM_BAD_IMAGE;
      w15 = image[15];
    } else {
      VekStatus status = ReadWord(handle, 15, &w15);
      if (status != VEK_SUCCESS) return status;
    }
    if (w15 == 0x0000 || w15 == 0xFFFF) return VEK_SUCCESS;
    base = (w15 & 0x8000) ? (w15 & 0x7FFFu) * 2048 : w15;
  }
  if (mac <= TERVO_MACTYPE_TA04) {
    static const uint32_t kAsf2[] = {0, 5, 6, 7, 8, 10};
    for (uint32_t offset : kAsf2) {
      VekStatus status;
      if (mac == TERVO_MACTYPE_TA04 && offset == 6)
        status =
            _VekTa04EvaluateSmbusAsf2Crc(handle, image, imageWords, section, base + offset, update);
      else
        status = _VekEvaluateEepromAsf2Crc(handle, image, imageWords, base + offset, update);
      if (status != VEK_SUCCESS) return status;
    }
    return VEK_SUCCESS;
  }
  uint32_t entries[9] = {0};
  uint32_t count = 1;
  uint32_t last = mac == TERVO_MACTYPE_TA05 ? 7 : 8;
  for (uint32_t i = 1; i <= last; ++i) {
    uint16_t word = 0;
    VekStatus status = ReadWord(handle, base + i, &word);
    if (status != VEK_SUCCESS) return status;
    if (!ValidPointer(word)) continue;
    entries[count++] = i + word;
  }
  for (uint32_t k = 0; k < count; ++k) {
    VekStatus status =
        _VekEvaluateEepromFwCrc(handle, image, imageWords, (base + entries[k]) % 0x10000, update);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size) {
  (void)handle;
  (void)image;
  (void)size;
  return 2;
}

/* ------------------------------------------------------------------------ */
/* Version, ETrack id, pointers, LAN port                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetEepromVersion(VekAdapterHandle handle, char* text) {
  if (handle == nullptr || text == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint16_t w41 = 0, w42 = 0, w24 = 0;
  VekStatus status = ReadWord(handle, 41, &w41);
  if (status != VEK_SUCCESS) return status;
  status = ReadWord(handle, 42, &w42);
  if (status != VEK_SUCCESS) return status;
  if (adapter->MacType <= TERVO_MACTYPE_TA02) {
    VekPrintStringFormattedSafe(text, 64, "%04x.%04x", w41, w42);
    return VEK_SUCCESS;
  }
  status = ReadWord(handle, 24, &w24);
  if (status != VEK_SUCCESS) return status;
  if (adapter->MacType == TERVO_MACTYPE_TA04)
    VekPrintStringFormattedSafe(text, 64, "%.1x.%02x.%.1x", w24 >> 12, (w24 >> 4) & 0xFF,
                                w24 & 0xF);
  else
    VekPrintStringFormattedSafe(text, 64, "%.1x.%02x", w24 >> 12, w24 & 0xFF);
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoReadETrackIdSteps(VekAdapterHandle handle, uint32_t* id) {
  if (id == nullptr) return VEK_INVALID_PARAMETER;
  // The version record stands in 0xFFFF for a word it could not read; the
  // caller is told of the failed read instead of being handed that id.
  TervoHw* hw = _VekTervoHw(handle);
  uint16_t word = 0;
  if (tervo_read_eeprom(hw, 0x2D, &word) != TERVO_SUCCESS ||
      tervo_read_eeprom(hw, 0x2E, &word) != TERVO_SUCCESS)
    return VEK_EEPROM_READ_FAILED;
  TervoNvmVersion version;
  tervo_get_nvm_version(hw, &version);
  *id = version.etk_id;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoReadETrackId(VekAdapterHandle handle, uint32_t* id) {
  return _VekTervoAnswered(handle, _VekTervoReadETrackIdSteps(handle, id));
}

VekStatus _VekTervoWriteETrackId(VekAdapterHandle handle, uint32_t id) {
  VekStatus status = _VekTervoWriteEeprom16(handle, 45, static_cast<uint16_t>(id));
  if (status != VEK_SUCCESS) return status;
  return _VekTervoWriteEeprom16(handle, 46, static_cast<uint16_t>(id >> 16));
}

uint8_t _VekTervoIsEepromWordPointer(VekAdapterHandle handle, uint32_t word) {
  (void)handle;
  return (word >= 3 && word <= 15) || word == 43 ? 1 : 0;
}

bool _VekTervoGetLanFuncSelect(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint16_t word = 0;
  if (adapter->MacType >= TERVO_MACTYPE_TA05 && adapter->MacType <= TERVO_MACTYPE_TA07) {
    if (ReadWord(handle, 1, &word) != VEK_SUCCESS) return false;
    return (word & 0x8000) != 0;
  }
  uint16_t p6 = 0;
  if (ReadWord(handle, 6, &p6) != VEK_SUCCESS || !ValidPointer(p6)) return false;
  if (ReadWord(handle, p6 + 5u, &word) != VEK_SUCCESS) return false;
  return adapter->MacType == TERVO_MACTYPE_TA01 ? (word & 0x400) != 0 : (word & 0x8) != 0;
}

uint32_t _VekTervoGetLanPort(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t function = VEK_LOCATION_FUNCTION(adapter->Location);
  if (tervo_device_has(adapter->DeviceId, TERVO_QUIRK_LAN_PORT_IS_FUNCTION)) return function;
  if (_VekTervoGetLanFuncSelect(handle)) return function == 0 ? 1 : 0;
  return function;
}

/* ------------------------------------------------------------------------ */
/* MAC addresses                                                            */
/* ------------------------------------------------------------------------ */

namespace {

void Unpack(const uint16_t* words, uint8_t* address) {
  for (int i = 0; i < 3; ++i) {
    address[2 * i] = static_cast<uint8_t>(words[i]);
    address[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
}

void Pack(const uint8_t* address, uint16_t* words) {
  for (int i = 0; i < 3; ++i)
    words[i] = static_cast<uint16_t>(address[2 * i] | address[2 * i + 1] << 8);
}

VekStatus ReadThree(VekAdapterHandle handle, uint32_t first, uint8_t* address) {
  uint16_t words[3];
  for (uint32_t i = 0; i < 3; ++i) {
    VekStatus status = ReadWord(handle, first + i, &words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  Unpack(words, address);
  return VEK_SUCCESS;
}

// All three words are written; the first that fails is the result.
VekStatus WriteThree(VekAdapterHandle handle, uint32_t first, const uint8_t* address) {
  uint16_t words[3];
  Pack(address, words);
  VekStatus result = VEK_SUCCESS;
  for (uint32_t i = 0; i < 3; ++i) {
    VekStatus status = _VekTervoWriteEeprom16(handle, first + i, words[i]);
    if (result == VEK_SUCCESS) result = status;
  }
  return result;
}

}  // namespace

VekStatus _VekTervoGetSerialMacAddressLocation(VekAdapterHandle handle, uint16_t* image,
                                               uint32_t imageWords, uint32_t* location,
                                               bool* found) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  *found = false;
  uint16_t p6 = 0;
  uint32_t words = imageWords;
  if (image != nullptr) {
    if (imageWords <= 5) return VEK_CONFIGURATION_FAILED;
    if (imageWords <= 6) return VEK_SUCCESS;
    p6 = image[6];
  } else {
    VekStatus status = _VekTervoGetEepromSize(handle, &words);
    if (status != VEK_SUCCESS) return status;
    status = ReadWord(handle, 6, &p6);
    if (status != VEK_SUCCESS) return status;
  }
  if (!ValidPointer(p6) || p6 >= words) return VEK_SUCCESS;
  switch (adapter->MacType) {
    case TERVO_MACTYPE_TA02:
    case TERVO_MACTYPE_TA04:
      *location = p6 + 17u;
      break;
    case TERVO_MACTYPE_TA05:
      *location = p6 + 4u;
      break;
    default:
      return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
  *found = true;
  return VEK_SUCCESS;
}

VekStatus _VekTervoReadSerialMacAddress(VekAdapterHandle handle, uint8_t* address) {
  uint32_t location = 0;
  bool found = false;
  VekStatus status = _VekTervoGetSerialMacAddressLocation(handle, nullptr, 0, &location, &found);
  if (status != VEK_SUCCESS) return status;
  // No block behind the pointer: there is no address to show.
  if (!found) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  return ReadThree(handle, location, address);
}

VekStatus _VekTervoWriteSerialMacAddress(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t imageWords, uint8_t* address) {
  uint32_t location = 0;
  bool found = false;
  VekStatus status =
      _VekTervoGetSerialMacAddressLocation(handle, image, imageWords, &location, &found);
  if (status != VEK_SUCCESS || !found) return status;
  uint16_t words[3];
  Pack(address, words);
  for (uint32_t i = 0; i < 3; ++i) {
    if (image != nullptr) {
      if (location + i < imageWords) image[location + i] = words[i];
    } else {
      status = _VekTervoWriteEeprom16(handle, location + i, words[i]);
      if (status != VEK_SUCCESS) return status;
    }
  }
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoReadMacAddressFromEepromSteps(VekAdapterHandle handle, uint32_t kind,
                                                 uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0;
  VekStatus status;
  switch (kind) {
    case TERVO_MAC_KIND_SAN: {
      // A generation without the address has no operation for it; any other
      // failure is the EEPROM's, as for the LAN address.
      TervoStatus san = tervo_get_san_mac_addr(_VekTervoHw(handle), address);
      if (san == TERVO_SUCCESS) return VEK_SUCCESS;
      return san == TERVO_NOT_IMPLEMENTED ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED
                                          : VEK_EEPROM_READ_FAILED;
    }
    case TERVO_MAC_KIND_LAN:
      status = ReadWord(handle, _VekTervoGetLanPort(handle) == 0 ? 9 : 10, &pointer);
      if (status != VEK_SUCCESS) return status;
      if (!ValidPointer(pointer)) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
      return ReadThree(handle, pointer + 1u, address);
    case TERVO_MAC_KIND_ALTERNATE:
      status = ReadWord(handle, 55, &pointer);
      if (status != VEK_SUCCESS) return status;
      if (!ValidPointer(pointer)) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
      return ReadThree(handle, pointer, address);
    case TERVO_MAC_KIND_SERIAL:
      return _VekTervoReadSerialMacAddress(handle, address);
    default:
      return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
}

}  // namespace

VekStatus _VekTervoReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t kind,
                                            uint8_t* address) {
  return _VekTervoAnswered(handle, _VekTervoReadMacAddressFromEepromSteps(handle, kind, address));
}

VekStatus _VekTervoWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t kind,
                                           uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint16_t pointer = 0;
  // The copies in the second and the alternate blocks are written after the
  // main one also when an earlier write failed; the first failure is the
  // result.
  if (kind == TERVO_MAC_KIND_SAN) {
    int32_t written = tervo_set_san_mac_addr(_VekTervoHw(handle), address);
    if (written == TERVO_ERR_NO_SAN_ADDR_PTR || written == TERVO_NOT_IMPLEMENTED)
      return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
    VekStatus result = written == TERVO_SUCCESS ? VEK_SUCCESS : VEK_EEPROM_WRITE_FAILURE;
    if (ReadWord(handle, 39, &pointer) == VEK_SUCCESS && ValidPointer(pointer)) {
      uint32_t first = pointer + (VEK_LOCATION_FUNCTION(adapter->Location) == 1 ? 4u : 1u);
      VekStatus copy = WriteThree(handle, first, address);
      if (result == VEK_SUCCESS) result = copy;
    }
    return result;
  }
  if (kind == TERVO_MAC_KIND_SERIAL) {
    uint32_t location = 0;
    bool found = false;
    VekStatus status = _VekTervoGetSerialMacAddressLocation(handle, nullptr, 0, &location, &found);
    if (status != VEK_SUCCESS) return status;
    if (!found) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
    return _VekTervoWriteSerialMacAddress(handle, nullptr, 0, address);
  }
  if (kind != TERVO_MAC_KIND_LAN) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  uint32_t port = _VekTervoGetLanPort(handle);
  VekStatus status = ReadWord(handle, port == 0 ? 9 : 10, &pointer);
  if (status != VEK_SUCCESS) return status;
  // A port without its address block has nowhere to take the address.
  if (!ValidPointer(pointer)) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  status = WriteThree(handle, pointer + 1u, address);
  if (adapter->MacType == TERVO_MACTYPE_TA02 && status == VEK_SUCCESS && port == 0)
    status = _VekTervoWriteSerialMacAddress(handle, nullptr, 0, address);
  if (adapter->MacType == TERVO_MACTYPE_TA01) return status;
  uint16_t alternate = 0;
  if (ReadWord(handle, 55, &alternate) == VEK_SUCCESS && ValidPointer(alternate)) {
    uint32_t slot = _VekTervoGetLanFuncSelect(handle) ? (port == 0 ? 1 : 0) : port;
    VekStatus copy = WriteThree(handle, alternate + 3 * slot, address);
    if (status == VEK_SUCCESS) status = copy;
  }
  return status;
}

VekStatus _VekTervoReadMacAddressByIndex(VekAdapterHandle handle, uint32_t kind, uint8_t* address,
                                         uint32_t index) {
  (void)index;
  if (kind != TERVO_MAC_KIND_SERIAL) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  return _VekTervoReadSerialMacAddress(handle, address);
}

VekStatus _VekTervoGetOriginalETrackIdOffset(uint32_t* offset) {
  if (offset != nullptr) *offset = 0;
  return VEK_SUCCESS;
}
