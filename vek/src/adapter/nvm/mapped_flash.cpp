// Flash through the mapped window of the adapter's BAR: byte, word and dword
// accessors (plain and under flash ownership), a range read that continues
// by bit-banging beyond the window, and the whole-image read.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

const uint32_t kOwnershipSliceBytes = 4096;  // given back for 5 ms after each
const uint32_t kOwnershipPauseMs = 5;
const uint32_t kWindowWriteSettleUs = 2;

// The checks every window access makes: a live handle, a mapped window and
// an access that ends inside the flash size. The size is the one the
// adapter exposes, also while its part is not known yet (identification
// reads through here).
VekStatus WindowAccess(VekAdapterHandle handle, uint32_t offset, uint32_t width) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Flash.FlashWindow == 0) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = _VekFlashWindowSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (!_VekRangeFits(offset, width, size)) return VEK_INVALID_PARAMETER;
  return VEK_SUCCESS;
}

template <class T>
VekStatus WindowRead(VekAdapterHandle handle, uint32_t offset, T* value) {
  VekStatus status = WindowAccess(handle, offset, sizeof(T));
  if (status != VEK_SUCCESS) return status;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t address = handle->Flash.FlashWindow + offset;
  if constexpr (sizeof(T) == 1) {
    *value = VekReadRegister8(address);
  } else if constexpr (sizeof(T) == 2) {
    *value = VekReadRegister16(address);
  } else {
    *value = VekReadRegister32(address);
  }
  return VEK_SUCCESS;
}

template <class T>
VekStatus WindowWrite(VekAdapterHandle handle, uint32_t offset, T value) {
  VekStatus status = WindowAccess(handle, offset, sizeof(T));
  if (status != VEK_SUCCESS) return status;
  VekDelayMicroseconds(kWindowWriteSettleUs);
  uint64_t address = handle->Flash.FlashWindow + offset;
  if constexpr (sizeof(T) == 1) {
    VekWriteRegister8(address, value);
  } else if constexpr (sizeof(T) == 2) {
    VekWriteRegister16(address, value);
  } else {
    VekWriteRegister32(address, value);
  }
  return VEK_SUCCESS;
}

// The plain access framed by flash ownership unless the caller holds the
// matching kind already.
template <class F>
VekStatus WithOwnership(VekAdapterHandle handle, bool writing, F plain) {
  if (VEK_HANDLE_VALID(handle)) {
    uint8_t held = writing ? handle->Flash.WriteOwnershipHeld : handle->Flash.ReadOwnershipHeld;
    if (held == 1) return plain();
  }
  VekStatus status = VekAcquireFlashOwnership(handle, writing ? 1 : 0);
  if (status != VEK_SUCCESS) return status;
  status = plain();
  return _VekFirstFailure(status, VekReleaseFlashOwnership(handle));
}

}  // namespace

VekStatus VekMemReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  return WindowRead(handle, offset, value);
}

VekStatus VekMemReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  return WindowRead(handle, offset, value);
}

VekStatus VekMemReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  return WindowRead(handle, offset, value);
}

VekStatus VekMemWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return WindowWrite(handle, offset, value);
}

VekStatus VekMemWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  return WindowWrite(handle, offset, value);
}

VekStatus VekMemWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return WindowWrite(handle, offset, value);
}

VekStatus VekMemReadFlash8WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  return WithOwnership(handle, false, [&] { return VekMemReadFlash8(handle, offset, value); });
}

VekStatus VekMemReadFlash16WithSemaphore(VekAdapterHandle handle, uint32_t offset,
                                         uint16_t* value) {
  return WithOwnership(handle, false, [&] { return VekMemReadFlash16(handle, offset, value); });
}

VekStatus VekMemReadFlash32WithSemaphore(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  return WithOwnership(handle, false, [&] { return VekMemReadFlash32(handle, offset, value); });
}

VekStatus VekMemWriteFlash8WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return WithOwnership(handle, true, [&] { return VekMemWriteFlash8(handle, offset, value); });
}

VekStatus VekMemWriteFlash16WithSemaphore(VekAdapterHandle handle, uint32_t offset,
                                          uint16_t value) {
  return WithOwnership(handle, true, [&] { return VekMemWriteFlash16(handle, offset, value); });
}

VekStatus VekMemWriteFlash32WithSemaphore(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t value) {
  return WithOwnership(handle, true, [&] { return VekMemWriteFlash32(handle, offset, value); });
}

VekStatus VekMemReadFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t length,
                              uint8_t* buffer, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Entering VekMemReadFlashData\n");
  if (!VEK_HANDLE_VALID(handle)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Invalid adapter handle!");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (buffer == nullptr || !_VekRangeFits(offset, length, handle->Flash.ChipSize)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Trying to read beyond flash size!");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t windowSize = 0;
  VekStatus status = VekGetFlashSize(handle, &windowSize);
  if (status != VEK_SUCCESS) return status;
  if (handle->Flash.FlashWindow == 0) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash not mapped! Using bit-banging.");
    return VekSerialReadFlashImageFromOffset(handle, length, buffer, offset, progress, 0);
  }

  const uint64_t end = static_cast<uint64_t>(offset) + length;
  const uint64_t windowEnd = end < windowSize ? end : windowSize;
  const uint32_t windowPart = offset < windowEnd ? static_cast<uint32_t>(windowEnd - offset) : 0;
  if (windowPart != 0) {
    status = VekAcquireFlashOwnership(handle, 0);
    if (status != VEK_SUCCESS) return status;
    for (uint32_t i = 0; i < windowPart; ++i) {
      if (i != 0 && i % kOwnershipSliceBytes == 0) {
        // Let the adapter's firmware at the flash between slices.
        if (progress != nullptr) progress(_VekPercent(i, length));
        status = VekReleaseFlashOwnership(handle);
        if (status != VEK_SUCCESS) return status;
        VekDelayMilliseconds(kOwnershipPauseMs);
        status = VekAcquireFlashOwnership(handle, 0);
        if (status != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Lost flash access!\n");
          (void)VekReleaseFlashOwnership(handle);  // as far as it goes; the acquire failed
          return status;
        }
      }
      status = VekMemReadFlash8(handle, offset + i, &buffer[i]);
      if (status != VEK_SUCCESS) {
        (void)VekReleaseFlashOwnership(handle);  // given back as far as it goes; the read failed
        return status;
      }
    }
    status = VekReleaseFlashOwnership(handle);
    if (status != VEK_SUCCESS) return status;
  }
  if (windowPart < length) {
    uint32_t from = offset > windowSize ? offset : windowSize;
    return VekSerialReadFlashImageFromOffset(handle, length - windowPart, buffer + windowPart, from,
                                             progress, _VekPercent(windowPart, length));
  }
  return VEK_SUCCESS;
}

VekStatus VekMemReadFlashImageWithSemaphore(VekAdapterHandle handle, uint8_t* buffer,
                                            uint32_t* size, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Entering VekMemReadFlashImageWithSemaphore\n");
  if (!VEK_HANDLE_VALID(handle) || handle->Flash.FlashWindow == 0) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash not mapped!");
    return VEK_INVALID_PARAMETER;
  }
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  VekStatus status = _VekFlashWindowSize(handle, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (buffer == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (*size > handle->Flash.ChipSize) {
    *size = handle->Flash.ChipSize;
    return VEK_INVALID_PARAMETER;
  }
  return VekMemReadFlashData(handle, 0, *size, buffer, progress);
}
