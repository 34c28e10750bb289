// The library's image writers for modules without a flash programmer of
// their own: a whole image, a region, and a shared image whose first module
// is the EEPROM image. They erase what is needed, pick the programming
// algorithm by the part in FlashInfo and report progress.

#include <string.h>

#include "vek/src/adapter/nvm/flash_engine.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kAlreadyErased = 1u << 0;
const uint32_t kNoMacPreservation = 1u << 1;
const uint32_t kSkipModule7 = 1u << 2;
const uint32_t kEraseAttempts = 10;
const uint32_t kSharedImageMinimum = 0x100000;
const uint32_t kSharedModules = 26;  // modules 0 to 25

// The bytes on the lines against what was written there: the bit-banged
// writers only wait for the part's busy bit, which a part that took nothing
// (a write-protected one, lines a stuck register holds) clears as well.
VekStatus ReadBackOnLines(AdapterStructure* adapter, const uint8_t* buffer, uint32_t length,
                          uint32_t flashOffset) {
  if (length == 0) return VEK_SUCCESS;
  uint8_t* stored = static_cast<uint8_t*>(VEK_ALLOCATE(length));
  if (stored == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status =
      VekSerialReadFlashImageFromOffset(adapter, length, stored, flashOffset, nullptr, 0);
  for (uint32_t i = 0; status == VEK_SUCCESS && i < length; ++i) {
    if (stored[i] != buffer[i]) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                          "Flash byte 0x%08x reads back 0x%02x after 0x%02x was written\n",
                          flashOffset + i, stored[i], buffer[i]);
      status = VEK_FLASH_WRITE_FAILED;
    }
  }
  VEK_FREE(stored);
  return status;
}

// The bit-banged writer of the part's kind, and the read-back of what it
// wrote.
VekStatus BitBang(AdapterStructure* adapter, uint8_t* buffer, uint32_t length, uint32_t flashOffset,
                  VekProgressCallback progress) {
  VekStatus status;
  switch (adapter->Flash.Kind) {
    case VEK_FLASH_KIND_STANDARD:
      status = _VekAtmelSerialFlashWriteImage(adapter, buffer, length, flashOffset, progress);
      break;
    case VEK_FLASH_KIND_SST:
      status = _VekSstSerialFlashWriteImage(adapter, buffer, length, flashOffset, progress);
      break;
    default:
      return VEK_FLASH_CHIP_NOT_SUPPORTED;
  }
  if (status != VEK_SUCCESS) return status;
  return ReadBackOnLines(adapter, buffer, length, flashOffset);
}

bool HasBitBangWriter(const FlashInfo& flash) {
  return flash.Kind == VEK_FLASH_KIND_STANDARD || flash.Kind == VEK_FLASH_KIND_SST;
}

bool IsParallel(uint16_t id) {
  return _VekIsTwoCommandFlash(id) || _VekIsPollingFlash(id) || _VekIsPageFlash(id);
}

// Whether the verified write can program [offset, offset + length): the part
// was identified, and whatever the window cannot take has a bit-banged
// writer. Asked before anything is erased.
bool VerifiedWriterFor(AdapterStructure* adapter, uint32_t length, uint32_t flashOffset) {
  const FlashInfo& flash = adapter->Flash;
  if (flash.Populated == 0) return false;
  uint32_t windowSize = 0;
  // A window whose size is unknown takes nothing.
  if (_VekFlashWindowSize(adapter, &windowSize) != VEK_SUCCESS) windowSize = 0;
  bool allInWindow = flash.FlashWindow != 0 && _VekRangeFits(flashOffset, length, windowSize);
  return allInWindow || HasBitBangWriter(flash);
}

// Flash bytes as the verified write reaches them: through the adapter's
// reads inside the window, in one bit-banged pass beyond it.
VekStatus ReadFlashRange(AdapterStructure* adapter, uint32_t offset, uint32_t length, uint8_t* to) {
  uint32_t windowSize = 0;
  VekStatus sized = _VekFlashWindowSize(adapter, &windowSize);
  if (sized != VEK_SUCCESS || adapter->Flash.FlashWindow == 0) windowSize = 0;
  uint32_t i = 0;
  for (; i < length && static_cast<uint64_t>(offset) + i < windowSize; ++i) {
    VekStatus status = VekReadFlash8(adapter, offset + i, &to[i]);
    if (status != VEK_SUCCESS) return status;
  }
  if (i == length) return VEK_SUCCESS;
  return VekSerialReadFlashImageFromOffset(adapter, length - i, to + i, offset + i, nullptr, 0);
}

void NoWriter() {
  VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "No programming algorithm for this flash part\n");
}

// Copies bytes into little-endian words (byte 2i low, 2i + 1 high).
void ToWords(const uint8_t* bytes, uint16_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
}

void FromWords(const uint16_t* words, uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(words[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
}

}  // namespace

VekStatus _VekWriteFlashVerifiedImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                      uint32_t flashOffset, VekProgressCallback progress) {
  if (adapter->Flash.Populated == 0) return VEK_FLASH_ID_UNKNOWN;
  VekStatus status = _VekSerialFlashUsingBarsWriteImageWithSemaphore(adapter, buffer, length,
                                                                     flashOffset, progress);
  if (status == VEK_NOT_IMPLEMENTED) {
    // No flash ownership on this adapter: through its flash operations.
    status = _VekSerialFlashUsingBarsWriteImage(adapter, buffer, length, flashOffset, progress);
  }
  uint32_t windowSize = 0;
  VekStatus sized = _VekFlashWindowSize(adapter, &windowSize);
  if (status == VEK_SUCCESS && sized != VEK_SUCCESS) return sized;
  if (status != VEK_SUCCESS) {
    // The window did not take it (or there is none): all of it on the lines.
    if (!HasBitBangWriter(adapter->Flash)) return status;
    status = BitBang(adapter, buffer, length, flashOffset, progress);
  } else if (!_VekRangeFits(flashOffset, length, windowSize)) {
    // What lies beyond the window, on the lines.
    if (!HasBitBangWriter(adapter->Flash)) return VEK_FLASH_CHIP_NOT_SUPPORTED;
    uint32_t inWindow = windowSize - flashOffset;
    status = BitBang(adapter, buffer + inWindow, length - inWindow, windowSize, progress);
  }
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  return status;
}

VekStatus VekGenericWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      uint32_t flags, VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "ERROR: Invalid adapter handle.\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if ((flags & kNoMacPreservation) == 0) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                        "MAC address preservation not supported in generic function.\n");
    return VEK_NOT_IMPLEMENTED;
  }
  AdapterStructure* adapter = handle;
  uint32_t limit = 0;
  // An unknown size takes no image, unless the part was identified.
  if (_VekFlashWindowSize(handle, &limit) != VEK_SUCCESS) limit = 0;
  if (adapter->Flash.Populated != 0) limit = adapter->Flash.ChipSize;
  if (image == nullptr || length > limit) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "ERROR: Bad flash image.\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  const uint16_t id = adapter->Flash.FlashId;
  // Nothing is erased for a part that nothing here can program.
  if (!IsParallel(id) && !VerifiedWriterFor(adapter, length, 0)) {
    NoWriter();
    return VEK_FLASH_CHIP_NOT_SUPPORTED;
  }
  if ((flags & kAlreadyErased) == 0) {
    VekStatus erased = VEK_SUCCESS;
    for (uint32_t attempt = 0; attempt < kEraseAttempts; ++attempt) {
      erased = VekEraseSectorsForImage(handle, length);
      if (erased == VEK_SUCCESS) break;
    }
    if (erased != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "ERROR: Flash erase failed\n");
      return erased;
    }
    VekDelayMicroseconds(100);
  }
  uint8_t ignored = 0;
  VekStatus status = VekReadFlash8(handle, 0, &ignored);  // the part back in read mode
  if (status == VEK_SUCCESS) status = _VekFlashLatchWriteEnable(handle);
  if (status != VEK_SUCCESS) return status;
  if (_VekIsTwoCommandFlash(id)) {
    status = _VekNonPollingFlashWriteImage(adapter, image, length, progress);
  } else if (_VekIsPollingFlash(id)) {
    status = _VekPollingFlashWriteImage(adapter, image, length, progress);
  } else if (_VekIsPageFlash(id)) {
    status = _VekPageFlashWriteImage(adapter, image, length, progress);
  } else {
    status = _VekWriteFlashVerifiedImage(adapter, image, length, 0, progress);
  }
  VekStatus disabled = _VekFlashLatchWriteDisable(handle);
  return status != VEK_SUCCESS ? status : disabled;
}

VekStatus VekGenericWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                    VekProgressCallback progress) {
  return VekGenericWriteFlashImageEx(handle, image, length, kNoMacPreservation, progress);
}

VekStatus VekGenericWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                       uint32_t flashOffset, uint32_t flags,
                                       VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  const FlashInfo& flash = adapter->Flash;
  uint32_t flashSize = 0;
  VekStatus sized = _VekFlashWindowSize(handle, &flashSize);
  if (flash.Populated == 0) return VEK_NOT_IMPLEMENTED;
  if (sized != VEK_SUCCESS) return sized;
  const uint32_t chipSize = flash.ChipSize;
  if (flashOffset > chipSize) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Incorrect Region Offset 0x%X\n", flashOffset);
    return VEK_FLASH_BAD_INDEX;
  }
  if (buffer == nullptr || length > chipSize - flashOffset) return VEK_FLASH_BAD_IMAGE;
  const uint32_t unit = flash.SectorSize != 0 ? flash.SectorSize : flash.BlockSize;
  if (unit != 0 && flashOffset % unit != 0) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                        "Flash region offset does not align to Flash sector size.  Sector size = "
                        "0x%X and requested Region Offset = 0x%X\n",
                        unit, flashOffset);
    return VEK_FLASH_BAD_INDEX;
  }
  if (unit == 0 && flashOffset != 0) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                        "Flash sector erase not supported on this hardware.  Unable to program "
                        "flash at region offset 0x%X\n",
                        flashOffset);
    return VEK_FLASH_BAD_INDEX;
  }
  if (!VerifiedWriterFor(adapter, length, flashOffset)) {
    NoWriter();
    return VEK_FLASH_CHIP_NOT_SUPPORTED;
  }

  // The erase clears the region's last unit to its end: the bytes after the
  // region in it are read first and written back with the region.
  uint8_t* data = buffer;
  uint32_t dataLength = length;
  uint8_t* merged = nullptr;
  if ((flags & kAlreadyErased) == 0 && unit != 0 && length != 0) {
    uint64_t regionEnd = static_cast<uint64_t>(flashOffset) + length;
    uint64_t eraseEnd = _VekFlashEraseEnd(flashOffset, length, unit);
    if (eraseEnd > chipSize) eraseEnd = chipSize;
    if (eraseEnd > regionEnd) {
      dataLength = static_cast<uint32_t>(eraseEnd - flashOffset);
      merged = static_cast<uint8_t*>(VEK_ALLOCATE(dataLength));
      if (merged == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
      memcpy(merged, buffer, length);
      VekStatus read = ReadFlashRange(adapter, static_cast<uint32_t>(regionEnd),
                                      dataLength - length, merged + length);
      if (read != VEK_SUCCESS) {
        VEK_FREE(merged);
        return read;
      }
      data = merged;
    }
  }
  VekStatus status = VEK_SUCCESS;
  if ((flags & kAlreadyErased) == 0) {
    for (uint32_t attempt = 0; attempt < kEraseAttempts; ++attempt) {
      status = VekEraseFlashRegion(handle, flashOffset, length);
      if (status == VEK_SUCCESS) break;
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash erase error\n");
    } else {
      VekDelayMicroseconds(100);
    }
  }
  if (status == VEK_SUCCESS) {
    uint8_t ignored = 0;
    status = VekReadFlash8(handle, 0, &ignored);  // the part back in read mode
    if (status == VEK_SUCCESS) status = _VekFlashLatchWriteEnable(handle);
    if (status == VEK_SUCCESS) {
      status = _VekWriteFlashVerifiedImage(adapter, data, dataLength, flashOffset, progress);
      VekStatus disabled = _VekFlashLatchWriteDisable(handle);
      if (status == VEK_SUCCESS) status = disabled;
    }
  }
  if (merged != nullptr) VEK_FREE(merged);
  return status;
}

VekStatus VekGenericWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     uint32_t flashOffset, VekProgressCallback progress) {
  return VekGenericWriteFlashRegionEx(handle, buffer, length, flashOffset, 0, progress);
}

VekStatus VekGenericWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                            uint32_t length, uint32_t flags,
                                            VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekGenericWriteSharedFlashImageEx. \n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  EepromInfo* eeprom = VekGetEepromInfo(handle);
  if (eeprom == nullptr || eeprom->Kind != VEK_EEPROM_KIND_FLASH) return VEK_NOT_IMPLEMENTED;
  uint32_t flashSize = 0;
  VekStatus sized = _VekFlashWindowSize(handle, &flashSize);
  if (length < kSharedImageMinimum) return VEK_FLASH_BAD_IMAGE;
  if (sized != VEK_SUCCESS) return sized;
  if (length > flashSize) return VEK_FLASH_BAD_IMAGE;

  // The manageability CRCs are brought up to date in the image first.
  const uint32_t wordCount = length / 2;
  uint16_t* words = static_cast<uint16_t*>(VEK_ALLOCATE(wordCount * 2));
  if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  ToWords(image, words, wordCount);
  VekStatus status = VekUpdateManageabilityCrcs(handle, words, wordCount);
  if (status != VEK_SUCCESS) {
    VEK_FREE(words);
    return status;
  }
  FromWords(words, image, wordCount);

  uint32_t modules[kSharedModules];
  uint32_t count = 0;
  for (uint32_t id = 0; id < kSharedModules; ++id) {
    if (VekIsFlashModuleSupported(handle, id)) modules[count++] = id;
  }
  for (uint32_t k = 0; k < count && status == VEK_SUCCESS; ++k) {
    if (progress != nullptr) progress(static_cast<uint8_t>(100u * k / count));
    const uint32_t id = modules[k];
    if (id == 7 && (flags & kSkipModule7) != 0) continue;
    uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    status = VekGetModuleFromComboImage(handle, id, image, length, &module, &moduleSize);
    uintptr_t at = reinterpret_cast<uintptr_t>(module);
    uintptr_t from = reinterpret_cast<uintptr_t>(image);
    if (status != VEK_SUCCESS || module == nullptr || at < from || at - from > length ||
        moduleSize > length - (at - from)) {
      status = VEK_FLASH_BAD_IMAGE;
      break;
    }
    if (id == 0) {
      uint32_t eepromCount = moduleSize / 2;
      uint16_t* eepromWords = static_cast<uint16_t*>(VEK_ALLOCATE(eepromCount * 2 + 2));
      if (eepromWords == nullptr) {
        status = VEK_RESOURCE_ALLOCATION_FAILED;
        break;
      }
      ToWords(module, eepromWords, eepromCount);
      // The image's own MAC address when no preservation is asked for, and
      // its own firmware pointers.
      uint8_t keepImageMac = (flags & kNoMacPreservation) != 0 ? 1 : 0;
      if (VekWriteSharedEepromImage(handle, eepromWords, eepromCount, keepImageMac, 1, nullptr) !=
          VEK_SUCCESS) {
        status = VEK_EEPROM_WRITE_FAILURE;
      }
      VEK_FREE(eepromWords);
    } else {
      status = VekUpdateFlashModule(handle, id, module, moduleSize);
    }
  }
  if (progress != nullptr) progress(100);
  VEK_FREE(words);
  return status;
}

VekStatus VekGenericWriteSharedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                          VekProgressCallback progress) {
  return VekGenericWriteSharedFlashImageEx(handle, image, length, 0, progress);
}

VekStatus _VekGenericEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  (void)handle;
  (void)offset;
  (void)size;
  return VEK_TIMEOUT_ERROR;
}
