// The public functions of the adapter's NIC flash as a whole: ownership
// against the adapter's firmware (two flags that make acquire and release
// idempotent), the NVM modules the adapter's module knows, and verification
// with its fallbacks to the generic compare.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

bool ModuleIdAccepted(uint32_t id) {
  return id <= VEK_NVM_MODULE_LAST || id == VEK_NVM_MODULE_EXTRA;
}

void ReacquireWarning() {
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Warning! Trying to reacquire FLASH ownership!\n");
}

}  // namespace

VekStatus VekAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekAcquireFlashOwnership\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  FlashInfo& flash = handle->Flash;
  const bool writing = forWriting == 1;
  if (writing ? flash.WriteOwnershipHeld : flash.ReadOwnershipHeld) {
    ReacquireWarning();
    return VEK_SUCCESS;
  }
  if (writing ? flash.ReadOwnershipHeld : flash.WriteOwnershipHeld) {
    // The other kind is given back first; one that could not be given back
    // is still held, and the two kinds are never held together.
    ReacquireWarning();
    VekStatus released = VekReleaseFlashOwnership(handle);
    if (released != VEK_SUCCESS) return released;
  }
  if (handle->Functions.AcquireFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.AcquireFlashOwnership(handle, forWriting);
  if (status == VEK_SUCCESS) {
    if (writing) {
      flash.WriteOwnershipHeld = 1;
    } else {
      flash.ReadOwnershipHeld = 1;
    }
  }
  return status;
}

VekStatus VekReleaseFlashOwnership(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekReleaseFlashOwnership\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  FlashInfo& flash = handle->Flash;
  if (flash.ReadOwnershipHeld == 0 && flash.WriteOwnershipHeld == 0) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "Warning! Trying to release FLASH ownership that was not acquired!\n");
    return VEK_SUCCESS;
  }
  if (handle->Functions.ReleaseFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.ReleaseFlashOwnership(handle);
  if (status == VEK_SUCCESS) {
    flash.ReadOwnershipHeld = 0;
    flash.WriteOwnershipHeld = 0;
  }
  return status;
}

uint8_t VekIsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId) {
  if (!ModuleIdAccepted(moduleId) || !VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.IsFlashModuleSupported == nullptr) return 0;
  return static_cast<uint8_t>(handle->Functions.IsFlashModuleSupported(handle, moduleId) & 0xFF);
}

uint8_t VekIsFlashModuleSigned(VekAdapterHandle handle, uint32_t moduleId) {
  if (!ModuleIdAccepted(moduleId) || !VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.IsFlashModuleSigned == nullptr) return 0;
  return static_cast<uint8_t>(handle->Functions.IsFlashModuleSigned(handle, moduleId) & 0xFF);
}

VekStatus VekGetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleSize == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleSize(handle, moduleId, size);
}

VekStatus VekGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                          uint8_t* image, uint32_t imageSize, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleSizeFromBuffer == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleSizeFromBuffer(handle, moduleId, image, imageSize, size);
}

VekStatus VekGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t moduleId,
                                         uint32_t* offset) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModulePointerOffset == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModulePointerOffset(handle, moduleId, offset);
}

VekStatus VekGetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId, uint32_t* offset) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleOffset == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleOffset(handle, moduleId, offset);
}

VekStatus VekUpdateFlashModuleChecksum(VekAdapterHandle handle, uint32_t moduleId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.UpdateFlashModuleChecksum == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.UpdateFlashModuleChecksum(handle, moduleId);
}

VekStatus VekReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
                             uint8_t* buffer, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!VekIsFlashModuleSupported(handle, moduleId)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "Error: FLASH Module %d is not supported by this device.\n",
                        static_cast<int>(moduleId));
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }
  if (buffer == nullptr || size == 0) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadFlashModule == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadFlashModule(handle, moduleId, offset, buffer, size);
}

VekStatus VekUpdateChecksumInImage(VekAdapterHandle handle, uint8_t* image) {
  // The operation takes the image alone; the record is read for its slot,
  // so the handle must be a live one.
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.UpdateChecksumInImage == nullptr) return VEK_NOT_IMPLEMENTED;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  return handle->Functions.UpdateChecksumInImage(image);
}

VekStatus VekGetEepromFlashSize(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Enter VekGetEepromFlashSize function\n");
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.GetEepromFlashSize == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetEepromFlashSize(handle);
}

VekStatus VekVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image, uint32_t size,
                         uint32_t* mismatchOffset, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Enter VekVerifyFlash function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.VerifyFlash == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.VerifyFlash(handle, skip, image, size, mismatchOffset, progress);
}

VekStatus VekVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                       uint32_t* failingModule, uint32_t* mismatchOffset,
                       VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Enter VekVerifyNvm function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM | VEK_DEBUG_FLASH, "%s error: invalid input parameter.\n",
                        "VekVerifyNvm");
    return VEK_INVALID_PARAMETER;
  }
  if (handle->Functions.VerifyNvm != nullptr) {
    VekStatus status =
        handle->Functions.VerifyNvm(handle, image, size, failingModule, mismatchOffset, progress);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  // The whole flash against the image.
  VekStatus status = VekVerifyFlash(handle, 0, image, size, mismatchOffset, progress);
  if (status != VEK_SUCCESS && status != VEK_NOT_IMPLEMENTED && failingModule != nullptr) {
    *failingModule = VEK_NVM_MODULE_WHOLE_FLASH;
  }
  return status;
}

VekStatus VekVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                             uint32_t moduleId, uint32_t* mismatchOffset,
                             VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.VerifyNvmModule != nullptr) {
    VekStatus status =
        handle->Functions.VerifyNvmModule(handle, image, size, moduleId, mismatchOffset, progress);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return _VekGenericVerifyNvmModule(handle, image, size, moduleId, mismatchOffset, progress);
}
