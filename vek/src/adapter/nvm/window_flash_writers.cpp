// Byte-by-byte writers with read-back for serial parts whose flash window
// accepts writes: one through the adapter's flash operations, one straight
// into the window under flash ownership.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

const uint32_t kAttempts = 25;
const uint32_t kRetryWaitUs = 100;
const uint32_t kProgressStep = 1024;
const uint32_t kOwnershipSliceBytes = 4096;
const uint32_t kOwnershipPauseMs = 5;

// How many bytes of the buffer land in the window. An offset beyond the
// window has none there: refused, so that nothing is stored past it.
VekStatus WindowCount(AdapterStructure* adapter, uint32_t length, uint32_t flashOffset,
                      uint32_t* count) {
  uint32_t flashSize = 0;
  VekStatus status = VekGetFlashSize(adapter, &flashSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "VekGetFlashSize failed");
    return status;
  }
  if (flashOffset > flashSize) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash offset 0x%x is beyond the window\n",
                        flashOffset);
    return VEK_INVALID_PARAMETER;
  }
  *count = _VekRangeFits(flashOffset, length, flashSize) ? length : flashSize - flashOffset;
  return VEK_SUCCESS;
}

void WriteFailed(uint32_t offset) {
  VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                      "_VekSerialFlashUsingBarsWriteImage: Flash write failed for offset 0x%x\n",
                      offset);
}

}  // namespace

VekStatus _VekSerialFlashUsingBarsWriteImage(AdapterStructure* adapter, uint8_t* buffer,
                                             uint32_t length, uint32_t flashOffset,
                                             VekProgressCallback progress) {
  uint32_t count = 0;
  VekStatus status = WindowCount(adapter, length, flashOffset, &count);
  if (status != VEK_SUCCESS) return status;
  if (count == 0) return VEK_SUCCESS;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < count; ++i) {
    if (progress != nullptr && i % kProgressStep == 0) progress(_VekPercent(i, length));
    bool written = false;
    for (uint32_t attempt = 0; attempt < kAttempts && !written; ++attempt) {
      VekStatus wrote = _VekFlashLatchWriteEnable(adapter);
      if (wrote != VEK_SUCCESS) return wrote;
      wrote = VekWriteFlash8(adapter, flashOffset + i, buffer[i]);
      VekDelayMicroseconds(15);
      VekStatus disabled = _VekFlashLatchWriteDisable(adapter);
      if (disabled != VEK_SUCCESS) return disabled;
      uint8_t value = 0;
      written = wrote == VEK_SUCCESS &&
                VekReadFlash8(adapter, flashOffset + i, &value) == VEK_SUCCESS &&
                value == buffer[i];
      if (!written) VekDelayMicroseconds(kRetryWaitUs);
    }
    if (!written) {
      WriteFailed(flashOffset + i);
      return VEK_FLASH_WRITE_FAILED;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSerialFlashUsingBarsWriteImageWithSemaphore(AdapterStructure* adapter,
                                                          uint8_t* buffer, uint32_t length,
                                                          uint32_t flashOffset,
                                                          VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(adapter) || adapter->Flash.FlashWindow == 0) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash not mapped!");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t count = 0;
  VekStatus status = WindowCount(adapter, length, flashOffset, &count);
  if (status != VEK_SUCCESS) return status;
  if (count == 0) return VEK_SUCCESS;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  status = _VekModuleAcquireFlashOwnership(adapter, 1);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "VekAcquireFlashOwnership failed");
    return status;
  }
  const uint64_t window = adapter->Flash.FlashWindow;
  for (uint32_t i = 0; i < count; ++i) {
    if (progress != nullptr && i % kProgressStep == 0) progress(_VekPercent(i, length));
    if (i != 0 && i % kOwnershipSliceBytes == 0) {
      status = _VekModuleReleaseFlashOwnership(adapter);
      if (status != VEK_SUCCESS) return status;
      VekDelayMilliseconds(kOwnershipPauseMs);
      status = _VekModuleAcquireFlashOwnership(adapter, 1);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Lost flash access!\n");
        return status;
      }
    }
    uint64_t address = window + flashOffset + i;
    bool written = false;
    for (uint32_t attempt = 0; attempt < kAttempts && !written && status == VEK_SUCCESS;
         ++attempt) {
      status = _VekFlashLatchWriteEnable(adapter);
      if (status != VEK_SUCCESS) break;
      VekWriteRegister8(address, buffer[i]);
      VekDelayMicroseconds(20);
      status = _VekFlashLatchWriteDisable(adapter);
      written = status == VEK_SUCCESS && VekReadRegister8(address) == buffer[i];
      if (!written) VekDelayMicroseconds(kRetryWaitUs);
    }
    if (!written) {
      if (status == VEK_SUCCESS) {
        WriteFailed(flashOffset + i);
        status = VEK_FLASH_WRITE_FAILED;
      }
      (void)_VekModuleReleaseFlashOwnership(
          adapter);  // given back as far as it goes; the write failed
      return status;
    }
  }
  return _VekModuleReleaseFlashOwnership(adapter);
}
