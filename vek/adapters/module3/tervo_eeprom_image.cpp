// Writing a new EEPROM image: the device's MAC addresses, firmware pointers
// and protected configuration blocks carried into the image, the image
// written to the device or copied into a buffer.

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

bool ValidPointer(uint16_t value) { return value != 0x0000 && value != 0xFFFF; }

bool ReadDevice(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  return _VekTervoReadEeprom16(handle, word, value) == VEK_SUCCESS;
}

// The device's word `from` into image word `to`, when `to` lies inside it;
// false when the device word could not be read.
bool CopyDeviceWord(VekAdapterHandle handle, uint32_t from, uint16_t* image, uint32_t imageWords,
                    uint32_t to) {
  uint16_t value = 0;
  if (to >= imageWords) return true;
  if (!ReadDevice(handle, from, &value)) return false;
  image[to] = value;
  return true;
}

bool FromTa02(uint64_t macType) {
  return macType >= TERVO_MACTYPE_TA02 && macType <= TERVO_MACTYPE_TA07;
}

// Two rows describe the same block when word, kind and offset agree: several
// rows may share one pointer word.
bool SameBlock(const TervoProtectedBlock& a, const TervoProtectedBlock& b) {
  return a.word == b.word && a.kind == b.kind && a.offset == b.offset;
}

}  // namespace

// A device word that cannot be read is a failure: the image would go out
// with its own addresses or pointers in place of the device's.
VekStatus _VekTervoWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t imageWords) {
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint64_t macType = _VekHandleToStructurePtr(handle)->MacType;
  bool failed = false;
  for (uint32_t word = 9; word <= 10; ++word) {
    uint16_t device = 0;
    if (word >= imageWords) continue;
    if (!ReadDevice(handle, word, &device)) {
      failed = true;
      continue;
    }
    if (!ValidPointer(device) || !ValidPointer(image[word])) continue;
    for (uint32_t i = 1; i <= 3; ++i)
      failed |= !CopyDeviceWord(handle, device + i, image, imageWords, image[word] + i);
  }
  if (FromTa02(macType)) {
    if (imageWords > 55 && ValidPointer(image[55]))
      for (uint32_t i = 0; i < 6; ++i)
        if (image[55] + i < imageWords) image[image[55] + i] = 0xFFFF;
    if (macType == TERVO_MACTYPE_TA02 || macType == TERVO_MACTYPE_TA04 ||
        macType == TERVO_MACTYPE_TA05) {
      uint8_t serial[6];
      VekStatus read = _VekTervoReadSerialMacAddress(handle, serial);
      if (read == VEK_SUCCESS)
        (void)_VekTervoWriteSerialMacAddress(handle, image, imageWords, serial);
      else if (read == VEK_EEPROM_READ_FAILED)
        failed = true;
    }
    uint16_t device = 0;
    if (imageWords > 40) {
      if (!ReadDevice(handle, 40, &device))
        failed = true;
      else if (ValidPointer(device) && ValidPointer(image[40]))
        for (uint32_t i = 0; i < 6; ++i)
          failed |= !CopyDeviceWord(handle, device + i, image, imageWords, image[40] + i);
    }
  }
  return failed ? VEK_EEPROM_READ_FAILED : VEK_SUCCESS;
}

VekStatus _VekTervoWriteFirmwarePointersToImage(VekAdapterHandle handle, uint16_t* image,
                                                uint32_t imageWords) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  if (adapter->Eeprom.Kind != VEK_EEPROM_KIND_FLASH) return VEK_SUCCESS;
  static const uint32_t kTa04[] = {62, 15, 4, 5};
  static const uint32_t kTa05[] = {64, 58, 4, 5};
  static const uint32_t kTa06[] = {64, 58, 5};
  static const uint32_t kOthers[] = {5};
  const uint32_t* words = kOthers;
  size_t count = 1;
  switch (adapter->MacType) {
    case TERVO_MACTYPE_TA04:
      words = kTa04, count = 4;
      break;
    case TERVO_MACTYPE_TA05:
      words = kTa05, count = 4;
      break;
    case TERVO_MACTYPE_TA06:
    case TERVO_MACTYPE_TA07:
      words = kTa06, count = 3;
      break;
    default:
      break;
  }
  bool failed = false;
  for (size_t i = 0; i < count; ++i) {
    uint16_t value = 0;
    if (words[i] >= imageWords) continue;
    if (!ReadDevice(handle, words[i], &value))
      failed = true;
    else if (ValidPointer(value))
      image[words[i]] = value;
  }
  uint16_t first = 0;
  if (imageWords != 0) {
    if (ReadDevice(handle, 0, &first))
      image[0] = static_cast<uint16_t>((image[0] & ~0x0700u) | (first & 0x0700u));
    else
      failed = true;
  }
  return failed ? VEK_EEPROM_READ_FAILED : VEK_SUCCESS;
}

VekStatus _VekTervoFitProtectedBlocksToImage(VekAdapterHandle handle, TervoProtectedBlock* current,
                                             uint16_t* rowCount, uint16_t* image,
                                             uint32_t imageWords) {
  TervoHw* hw = _VekTervoHw(handle);
  uint16_t count = 0;
  if (tervo_get_protected_blocks(hw, nullptr, &count, 0xFFFFFFFFu, image, imageWords) !=
      TERVO_SUCCESS)
    return VEK_NOT_IMPLEMENTED;
  TervoProtectedBlock* rows = nullptr;
  if (count != 0) {
    rows = static_cast<TervoProtectedBlock*>(TERVO_ALLOCATE(count * sizeof(TervoProtectedBlock)));
    if (rows == nullptr) return VEK_NOT_ENOUGH_SPACE;
    if (tervo_get_protected_blocks(hw, rows, &count, 0xFFFFFFFFu, image, imageWords) !=
        TERVO_SUCCESS) {
      VekMaskedDebugPrint(0x40000, "Error: Cannot read new EEPROM blocks!\n");
      TERVO_FREE(rows);
      return VEK_EEPROM_READ_FAILED;
    }
  }
  VekStatus result = VEK_SUCCESS;
  uint16_t i = 0;
  while (i < *rowCount) {
    const TervoProtectedBlock* match = nullptr;
    for (uint16_t j = 0; j < count && match == nullptr; ++j)
      if (SameBlock(rows[j], current[i])) match = &rows[j];
    if (match == nullptr) {
      memmove(&current[i], &current[i + 1], (*rowCount - i - 1u) * sizeof(TervoProtectedBlock));
      --*rowCount;
      continue;
    }
    if (match->size != current[i].size) {
      VekMaskedDebugPrint(0x40000, "Cannot merge config data with new EEPROM image!\n");
      result = VEK_EEPROM_MERGE_FAILED;
      break;
    }
    ++i;
  }
  if (rows != nullptr) TERVO_FREE(rows);
  return result;
}

VekStatus _VekTervoWriteEepromImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t imageWords, uint8_t write, void* current,
                                              uint32_t modeMask, void* list, uint16_t rowCount) {
  VekMaskedDebugPrint(0x10000, "Entering VekTervoWriteEepromImageKeepConfig\n");
  TervoHw* hw = _VekTervoHw(handle);
  uint16_t* contents = static_cast<uint16_t*>(current);
  TervoProtectedBlock* rows = static_cast<TervoProtectedBlock*>(list);
  uint16_t count = rowCount;
  uint16_t buffered = 0;
  VekStatus status = VEK_SUCCESS;
  if (rows == nullptr) {
    count = 0;
    if (tervo_get_protected_blocks(hw, nullptr, &count, modeMask, contents, imageWords) !=
        TERVO_SUCCESS)
      return VEK_NOT_IMPLEMENTED;
    if (count != 0) {
      rows = static_cast<TervoProtectedBlock*>(TERVO_ALLOCATE(count * sizeof(TervoProtectedBlock)));
      if (rows == nullptr) return VEK_NOT_ENOUGH_SPACE;
      if (tervo_get_protected_blocks(hw, rows, &count, modeMask, contents, imageWords) !=
          TERVO_SUCCESS) {
        VekMaskedDebugPrint(0x40000, "Error: Cannot read current EEPROM blocks!\n");
        status = VEK_EEPROM_READ_FAILED;
        goto done;
      }
      status = _VekTervoFitProtectedBlocksToImage(handle, rows, &count, image, imageWords);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(0x40000, "Cannot merge config data with new EEPROM image!\n");
        goto done;
      }
    }
  }
  for (; buffered < count; ++buffered) {
    rows[buffered].buffer = static_cast<uint16_t*>(
        TERVO_ALLOCATE((rows[buffered].size != 0 ? rows[buffered].size : 1u) * sizeof(uint16_t)));
    if (rows[buffered].buffer == nullptr) {
      status = VEK_NOT_ENOUGH_SPACE;
      goto done;
    }
  }
  if (count != 0) {
    if (tervo_read_protected_blocks(hw, rows, count, contents, imageWords) != TERVO_SUCCESS) {
      VekMaskedDebugPrint(0x40000, "Error: Cannot read current EEPROM blocks content!\n");
      status = VEK_EEPROM_READ_FAILED;
      goto done;
    }
    if (tervo_write_protected_blocks(hw, rows, count, image, imageWords) != TERVO_SUCCESS) {
      VekMaskedDebugPrint(0x40000, "Error: Cannot write current EEPROM blocks content!\n");
      status = VEK_EEPROM_READ_FAILED;
      goto done;
    }
  }
  if (write == 1) status = _VekModuleWriteEepromImage(handle, image, imageWords, 1, contents);
done:
  for (uint16_t i = 0; i < buffered; ++i) TERVO_FREE(rows[i].buffer);
  if (rows != nullptr) TERVO_FREE(rows);
  return status;
}

VekStatus _VekTervoWriteSharedEepromImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t imageWords, uint8_t keepImageMacAddresses,
                                          uint8_t skipFirmwarePointers, uint16_t* current) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t mode = _VekModuleGetFlashProgrammingMode(handle);
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t size = 0;
  VekStatus status = _VekTervoGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  // The device's own configuration must reach the image before anything is
  // written: a word of it that cannot be read stops the write.
  if (!keepImageMacAddresses) {
    status = _VekTervoWriteMacAddressToImage(handle, image, imageWords);
    if (status != VEK_SUCCESS) return status;
  }
  uint64_t macType = _VekHandleToStructurePtr(handle)->MacType;
  bool wordByWord = (macType == TERVO_MACTYPE_TA06 || macType == TERVO_MACTYPE_TA07) && mode == 0;
  uint32_t words = imageWords;
  if (!wordByWord) {
    if (!skipFirmwarePointers) {
      status = _VekTervoWriteFirmwarePointersToImage(handle, image, words);
      if (status != VEK_SUCCESS) return status;
    }
    if (words > size) words = size;
    (void)_VekModuleUpdateEepromSizeWord(handle, image, words, nullptr);
    if (_VekModuleWriteEepromBuffer16(handle, 0, words, image) != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x840000, "Writing EEPOM buffer did ont succeed, trying write by word\n");
      wordByWord = true;
    }
  }
  if (wordByWord) {
    for (uint32_t i = 0; i < words; ++i) {
      if (current != nullptr && current[i] == image[i]) continue;
      status = _VekModuleWriteEeprom16(handle, i, image[i]);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(0x840000, "Writing EEPOM word failed, terminating the loop.\n");
        // A half-written image keeps its old checksum: the failure is the
        // result.
        return status;
      }
    }
  }
  return _VekModuleUpdateEepromChecksumAndCrc(handle);
}

VekStatus _VekTervoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t imageWords,
                                    uint8_t keepImageMacAddresses, uint16_t* current) {
  return _VekTervoWriteSharedEepromImage(handle, image, imageWords, keepImageMacAddresses, 0,
                                         current);
}

VekStatus _VekTervoWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t imageWords, uint8_t keepImageMacAddresses,
                                            uint16_t* target, uint32_t targetWords) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (image == nullptr || target == nullptr) return VEK_EEPROM_BAD_IMAGE;
  if (!keepImageMacAddresses) {
    VekStatus status = _VekTervoWriteMacAddressToImage(handle, image, imageWords);
    if (status != VEK_SUCCESS) return status;
  }
  uint32_t words = imageWords < targetWords ? imageWords : targetWords;
  (void)_VekModuleUpdateEepromSizeWord(handle, image, words, nullptr);
  memcpy(target, image, words * sizeof(uint16_t));
  return VEK_SUCCESS;
}
