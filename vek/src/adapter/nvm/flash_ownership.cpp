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

namespace {

VekStatus AcquireFlashOwnership(AdapterStructure* adapter, uint8_t forWriting) {
  FlashInfo& flash = adapter->Flash;
  const bool writing = forWriting == 1;
  if (writing ? flash.WriteOwnershipHeld : flash.ReadOwnershipHeld) {
    ReacquireWarning();
    return VEK_SUCCESS;
  }
  if (writing ? flash.ReadOwnershipHeld : flash.WriteOwnershipHeld) {
    // The other kind is given back first; one that could not be given back
    // is still held, and the two kinds are never held together.
    ReacquireWarning();
    VekStatus released = _VekModuleReleaseFlashOwnership(adapter);
    if (released != VEK_SUCCESS) return released;
  }
  if (adapter->Functions.AcquireFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.AcquireFlashOwnership(adapter, forWriting);
  // A grant read from a device that has gone is no grant: what the module
  // took is given back at once, and nothing is held.
  if (status == VEK_SUCCESS && adapter->Gone != 0) {
    if (adapter->Functions.ReleaseFlashOwnership != nullptr) {
      (void)adapter->Functions.ReleaseFlashOwnership(adapter);  // the device is gone either way
    }
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  if (status == VEK_SUCCESS) {
    if (writing) {
      flash.WriteOwnershipHeld = 1;
    } else {
      flash.ReadOwnershipHeld = 1;
    }
  }
  return status;
}

VekStatus ReleaseFlashOwnership(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  if (flash.ReadOwnershipHeld == 0 && flash.WriteOwnershipHeld == 0) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "Warning! Trying to release FLASH ownership that was not acquired!\n");
    return VEK_SUCCESS;
  }
  if (adapter->Functions.ReleaseFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReleaseFlashOwnership(adapter);
  if (status == VEK_SUCCESS) {
    flash.ReadOwnershipHeld = 0;
    flash.WriteOwnershipHeld = 0;
  }
  return status;
}

}  // namespace

VekStatus _VekModuleAcquireFlashOwnership(AdapterStructure* adapter, uint8_t forWriting) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekAcquireFlashOwnership\n");
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return AcquireFlashOwnership(adapter, forWriting);
}

VekStatus _VekModuleReleaseFlashOwnership(AdapterStructure* adapter) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekReleaseFlashOwnership\n");
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return ReleaseFlashOwnership(adapter);
}

VekStatus VekAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekAcquireFlashOwnership\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     AcquireFlashOwnership(handle, forWriting));
}

VekStatus VekReleaseFlashOwnership(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekReleaseFlashOwnership\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // A give-back is a teardown: it runs on a gone record too, so that the
  // record holds no ownership the device can no longer grant (the framework's
  // writers give theirs back this way, also when no public call is under way).
  VEK_GUARDED_RETURN(handle, 1, VEK_CANNOT_ACCESS_REGISTERS, ReleaseFlashOwnership(handle));
}

uint8_t _VekModuleIsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId) {
  if (!ModuleIdAccepted(moduleId) || !VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.IsFlashModuleSupported == nullptr) return 0;
  return static_cast<uint8_t>(handle->Functions.IsFlashModuleSupported(handle, moduleId) & 0xFF);
}

uint8_t _VekModuleIsFlashModuleSigned(VekAdapterHandle handle, uint32_t moduleId) {
  if (!ModuleIdAccepted(moduleId) || !VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.IsFlashModuleSigned == nullptr) return 0;
  return static_cast<uint8_t>(handle->Functions.IsFlashModuleSigned(handle, moduleId) & 0xFF);
}

VekStatus _VekModuleGetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleSize == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleSize(handle, moduleId, size);
}

VekStatus _VekModuleGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                                 uint8_t* image, uint32_t imageSize,
                                                 uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleSizeFromBuffer == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleSizeFromBuffer(handle, moduleId, image, imageSize, size);
}

VekStatus _VekModuleGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t moduleId,
                                                uint32_t* offset) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModulePointerOffset == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModulePointerOffset(handle, moduleId, offset);
}

VekStatus _VekModuleGetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId,
                                         uint32_t* offset) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashModuleOffset == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetFlashModuleOffset(handle, moduleId, offset);
}

VekStatus _VekModuleUpdateFlashModuleChecksum(VekAdapterHandle handle, uint32_t moduleId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.UpdateFlashModuleChecksum == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.UpdateFlashModuleChecksum(handle, moduleId);
}

VekStatus _VekModuleReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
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

VekStatus _VekModuleUpdateChecksumInImage(VekAdapterHandle handle, uint8_t* image) {
  // The operation takes the image alone; the record is read for its slot,
  // so the handle must be a live one.
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.UpdateChecksumInImage == nullptr) return VEK_NOT_IMPLEMENTED;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  return handle->Functions.UpdateChecksumInImage(image);
}

VekStatus _VekModuleGetEepromFlashSize(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Enter VekGetEepromFlashSize function\n");
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.GetEepromFlashSize == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetEepromFlashSize(handle);
}

VekStatus _VekModuleVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image,
                                uint32_t size, uint32_t* mismatchOffset,
                                VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Enter VekVerifyFlash function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.VerifyFlash == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.VerifyFlash(handle, skip, image, size, mismatchOffset, progress);
}

VekStatus _VekModuleVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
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

VekStatus _VekModuleVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t size,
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
