// The read-back every NVM write path ends with: what was written is read
// again through the adapter's own read operation and compared, so that a
// write the part did not take never answers success.

#include "vek/src/adapter/nvm/flash_engine.h"
#include "vek/src/adapter/nvm/slot_read_back.h"
#include "vek/src/linux/library/os_services.h"

namespace {

// A word that cannot be read back is a write that is not known to have
// taken: the write's own failure, unless the device went.
VekStatus ReadBackFailed(AdapterStructure* adapter) {
  return _VekConfirmAdapterGone(adapter) ? VEK_CANNOT_ACCESS_REGISTERS : VEK_EEPROM_WRITE_FAILURE;
}

}  // namespace

VekStatus _VekVerifyEepromWords(AdapterStructure* adapter, uint32_t wordOffset, uint32_t wordCount,
                                const uint16_t* expected) {
  if (wordCount == 0) return VEK_SUCCESS;
  if (expected == nullptr) return VEK_INVALID_PARAMETER;
  // Nothing can be read back from a device that is gone.
  if (adapter->Gone != 0) return VEK_CANNOT_ACCESS_REGISTERS;
  // A word read at a time, or the buffer read where the module has one and
  // the run is longer than a word.
  if (wordCount > 1 && adapter->Functions.ReadEepromBuffer16 != nullptr) {
    uint16_t* words = static_cast<uint16_t*>(VEK_ALLOCATE(wordCount * sizeof(uint16_t)));
    if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    VekStatus status = adapter->Functions.ReadEepromBuffer16(adapter, wordOffset, wordCount, words);
    if (status != VEK_SUCCESS) status = ReadBackFailed(adapter);
    for (uint32_t i = 0; status == VEK_SUCCESS && i < wordCount; ++i) {
      if (words[i] != expected[i]) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM | VEK_DEBUG_ERROR,
                            "Word 0x%04x reads back 0x%04x after 0x%04x was written\n",
                            wordOffset + i, words[i], expected[i]);
        status = VEK_EEPROM_WRITE_FAILURE;
      }
    }
    VEK_FREE(words);
    return status;
  }
  if (adapter->Functions.ReadEeprom16 == nullptr) return VEK_EEPROM_WRITE_FAILURE;
  for (uint32_t i = 0; i < wordCount; ++i) {
    uint16_t word = 0;
    VekStatus status = adapter->Functions.ReadEeprom16(adapter, wordOffset + i, &word);
    if (status != VEK_SUCCESS) return ReadBackFailed(adapter);
    if (word != expected[i]) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM | VEK_DEBUG_ERROR,
                          "Word 0x%04x reads back 0x%04x after 0x%04x was written\n",
                          wordOffset + i, word, expected[i]);
      return VEK_EEPROM_WRITE_FAILURE;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekVerifyFlashRange(AdapterStructure* adapter, uint32_t flashOffset,
                               const uint8_t* expected, uint32_t length, uint32_t* mismatchOffset) {
  if (length == 0) return VEK_SUCCESS;
  if (expected == nullptr) return VEK_INVALID_PARAMETER;
  if (adapter->Gone != 0) return VEK_CANNOT_ACCESS_REGISTERS;
  auto read32 = adapter->Functions.ReadFlash32;
  auto read8 = adapter->Functions.ReadFlash8;
  if (read8 == nullptr && read32 == nullptr) return VEK_FLASH_WRITE_FAILED;
  uint32_t done = 0;
  while (done < length) {
    uint32_t at = flashOffset + done;
    uint8_t got[4];
    uint32_t count = 1;
    VekStatus status;
    if (read32 != nullptr && (at & 3u) == 0 && length - done >= 4) {
      uint32_t value = 0;
      status = read32(adapter, at, &value);
      for (int i = 0; i < 4; ++i) got[i] = static_cast<uint8_t>(value >> (8 * i));
      count = 4;
    } else if (read8 != nullptr) {
      status = read8(adapter, at, &got[0]);
    } else {
      // Only dwords read: the dword that holds the byte.
      uint32_t value = 0;
      status = read32(adapter, at & ~3u, &value);
      got[0] = static_cast<uint8_t>(value >> (8 * (at & 3u)));
    }
    if (status != VEK_SUCCESS) return status;
    for (uint32_t i = 0; i < count; ++i) {
      if (got[i] != expected[done + i]) {
        VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                            "Flash byte 0x%08x reads back 0x%02x after 0x%02x was written\n",
                            at + i, got[i], expected[done + i]);
        if (mismatchOffset != nullptr) *mismatchOffset = at + i;
        return VEK_FLASH_WRITE_FAILED;
      }
    }
    done += count;
  }
  return VEK_SUCCESS;
}

VekStatus _VekReadBackFlashRegion(AdapterStructure* adapter, const uint8_t* buffer, uint32_t size,
                                  uint32_t offset) {
  return _VekVerifyFlashRange(adapter, offset, buffer, size, nullptr);
}
