// The non-volatile memory behind an adapter's external PHY (a flash part,
// an EEPROM or a PHY-id NVM) and the ownership of the PHY interface and of
// the PHY's flash. The public functions guard the module's operations with
// ownership flags, presence tests and size checks, and keep what detection
// found in the adapter record so that the module detects each part once.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"

namespace {

constexpr uint32_t kFlashOwnershipMask = 0x80000;
constexpr uint32_t kSizeCheckMask = 0x80180;

// The PHY-flash, PHY-EEPROM and NVM-type functions answer a handle that is
// not live with 1, as they answer a missing pointer.
bool Live(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

enum class Nvm { kFlash, kEeprom };

VekStatus PartSize(VekAdapterHandle handle, Nvm nvm, uint32_t* size) {
  return nvm == Nvm::kFlash ? VekGetPhyFlashSize(handle, size) : VekGetPhyEepromSize(handle, size);
}

// A byte offset must lie inside the part.
VekStatus CheckOffset(VekAdapterHandle handle, Nvm nvm, uint32_t offset) {
  uint32_t size = 0;
  VekStatus status = PartSize(handle, nvm, &size);
  if (status != VEK_SUCCESS) return status;
  if (offset >= size) {
    VekMaskedDebugPrint(kSizeCheckMask, nvm == Nvm::kFlash
                                            ? "Specified offset is not in range of FLASH.\n"
                                            : "Specified offset is not in range of EEPROM.\n");
    return VEK_INVALID_PARAMETER;
  }
  return VEK_SUCCESS;
}

// An image read needs a buffer that holds the whole part.
VekStatus CheckBuffer(VekAdapterHandle handle, Nvm nvm, uint32_t bufferSize) {
  uint32_t size = 0;
  VekStatus status = PartSize(handle, nvm, &size);
  if (status != VEK_SUCCESS) return status;
  if (bufferSize < size) {
    VekMaskedDebugPrint(kSizeCheckMask, "Buffer is too small to fit image.\n");
    return VEK_INVALID_PARAMETER;
  }
  return VEK_SUCCESS;
}

// An image write needs a part that holds the whole image.
VekStatus CheckImage(VekAdapterHandle handle, Nvm nvm, uint32_t imageSize) {
  uint32_t size = 0;
  VekStatus status = PartSize(handle, nvm, &size);
  if (status != VEK_SUCCESS) return status;
  if (size < imageSize) {
    if (nvm == Nvm::kFlash) {
      VekMaskedDebugPrint(kSizeCheckMask, "Flash size is too small to fit image.\n");
    }
    return VEK_INVALID_PARAMETER;
  }
  return VEK_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Ownership                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleAcquirePhyInterfaceOwnership(AdapterStructure* adapter) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->PhyInterfaceOwned == 1) return VEK_SUCCESS;
  if (adapter->Functions.AcquirePhyInterfaceOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.AcquirePhyInterfaceOwnership(adapter);
  // A grant from a device that has gone is no grant (given back at once).
  if (status == VEK_SUCCESS && adapter->Gone != 0) {
    if (adapter->Functions.ReleasePhyInterfaceOwnership != nullptr) {
      (void)adapter->Functions.ReleasePhyInterfaceOwnership(adapter);  // gone either way
    }
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  if (status == VEK_SUCCESS) adapter->PhyInterfaceOwned = 1;
  return status;
}

VekStatus _VekModuleReleasePhyInterfaceOwnership(AdapterStructure* adapter) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->PhyInterfaceOwned == 0) return VEK_SUCCESS;
  if (adapter->Functions.ReleasePhyInterfaceOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReleasePhyInterfaceOwnership(adapter);
  if (status == VEK_SUCCESS) adapter->PhyInterfaceOwned = 0;
  return status;
}

VekStatus _VekModuleAcquirePhyFlashOwnership(AdapterStructure* adapter) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Phy.Flash.Owned == 1) {
    VekMaskedDebugPrint(kFlashOwnershipMask, "Warning! Trying to reacquire PHY FLASH ownership!\n");
    return VEK_SUCCESS;
  }
  if (adapter->Functions.AcquirePhyFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.AcquirePhyFlashOwnership(adapter);
  // A grant from a device that has gone is no grant (given back at once).
  if (status == VEK_SUCCESS && adapter->Gone != 0) {
    if (adapter->Functions.ReleasePhyFlashOwnership != nullptr) {
      (void)adapter->Functions.ReleasePhyFlashOwnership(adapter);  // gone either way
    }
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  if (status == VEK_SUCCESS) adapter->Phy.Flash.Owned = 1;
  return status;
}

VekStatus _VekModuleReleasePhyFlashOwnership(AdapterStructure* adapter) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Phy.Flash.Owned != 1) {
    VekMaskedDebugPrint(kFlashOwnershipMask,
                        "Warning! Trying to release FLASH ownership that was not acquired!\n");
    return VEK_SUCCESS;
  }
  if (adapter->Functions.ReleasePhyFlashOwnership == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReleasePhyFlashOwnership(adapter);
  if (status == VEK_SUCCESS) adapter->Phy.Flash.Owned = 0;
  return status;
}

VekStatus VekAcquirePhyInterfaceOwnership(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleAcquirePhyInterfaceOwnership(handle));
}

VekStatus VekReleasePhyInterfaceOwnership(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReleasePhyInterfaceOwnership(handle));
}

VekStatus VekAcquirePhyFlashOwnership(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleAcquirePhyFlashOwnership(handle));
}

VekStatus VekReleasePhyFlashOwnership(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReleasePhyFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* Detection and sizes                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleGetPhyFlashInfo(VekAdapterHandle handle, PhyFlashInfo* info) {
  if (!Live(handle) || info == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_SUCCESS;
  if (handle->Phy.Flash.Present != 1) {
    status = handle->Functions.GetPhyFlashInfo != nullptr
                 ? handle->Functions.GetPhyFlashInfo(handle)
                 : VEK_NOT_IMPLEMENTED;
  }
  memcpy(info, &handle->Phy.Flash, sizeof(PhyFlashInfo));
  return status;
}

VekStatus _VekModuleGetPhyEepromInfo(VekAdapterHandle handle, PhyEepromInfo* info) {
  if (!Live(handle) || info == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_SUCCESS;
  if (handle->Phy.Eeprom.Present != 1) {
    status = handle->Functions.GetPhyEepromInfo != nullptr
                 ? handle->Functions.GetPhyEepromInfo(handle)
                 : VEK_NOT_IMPLEMENTED;
  }
  memcpy(info, &handle->Phy.Eeprom, sizeof(PhyEepromInfo));
  return status;
}

VekStatus VekGetPhyFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (!Live(handle) || size == nullptr) return VEK_INVALID_PARAMETER;
  PhyFlashInfo info = {};
  VekStatus status = VekGetPhyFlashInfo(handle, &info);
  *size = info.Size;
  return status;
}

VekStatus VekGetPhyEepromSize(VekAdapterHandle handle, uint32_t* size) {
  if (!Live(handle) || size == nullptr) return VEK_INVALID_PARAMETER;
  PhyEepromInfo info = {};
  VekStatus status = VekGetPhyEepromInfo(handle, &info);
  *size = info.Size;
  return status;
}

uint32_t VekGetPhyNvmType(VekAdapterHandle handle) {
  if (!Live(handle)) return 0;
  return handle->Phy.NvmType;
}

VekStatus VekGetPhyVendor(VekAdapterHandle handle, uint16_t* vendor) {
  if (!Live(handle) || vendor == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t id = 0;
  VekStatus status = VekGetPhyId(handle, &id);
  // A PHY whose id cannot be read has no vendor to report; the failure is
  // handed on with the vendor 0.
  *vendor = status == VEK_SUCCESS ? static_cast<uint16_t>(id >> 16) : 0;
  return status;
}

/* ------------------------------------------------------------------------ */
/* PHY flash                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!Live(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckOffset(handle, Nvm::kFlash, offset);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.ReadPhyFlash8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyFlash8(handle, offset, value);
}

VekStatus _VekModuleReadPhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!Live(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyFlash16 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyFlash16(handle, offset, value);
}

VekStatus _VekModuleReadPhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!Live(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyFlash32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyFlash32(handle, offset, value);
}

VekStatus _VekModuleWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckOffset(handle, Nvm::kFlash, offset);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.WritePhyFlash8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyFlash8(handle, offset, value);
}

VekStatus _VekModuleWritePhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WritePhyFlash16 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyFlash16(handle, offset, value);
}

VekStatus _VekModuleWritePhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WritePhyFlash32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyFlash32(handle, offset, value);
}

VekStatus _VekModuleReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t bufferSize,
                                      VekProgressCallback progress) {
  if (!Live(handle) || buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckBuffer(handle, Nvm::kFlash, bufferSize);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.ReadPhyFlashImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyFlashImage(handle, buffer, bufferSize, progress);
}

VekStatus _VekModuleWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       uint8_t eraseFirst, VekProgressCallback progress) {
  if (!Live(handle) || image == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckImage(handle, Nvm::kFlash, size);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.WritePhyFlashImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyFlashImage(handle, image, size, eraseFirst, progress);
}

VekStatus _VekModuleErasePhyFlash(VekAdapterHandle handle) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ErasePhyFlash == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ErasePhyFlash(handle);
}

/* ------------------------------------------------------------------------ */
/* PHY EEPROM                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleReadPhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!Live(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckOffset(handle, Nvm::kEeprom, offset);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.ReadPhyEeprom8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyEeprom8(handle, offset, value);
}

VekStatus _VekModuleWritePhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckOffset(handle, Nvm::kEeprom, offset);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.WritePhyEeprom8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyEeprom8(handle, offset, value);
}

VekStatus _VekModuleReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer,
                                       uint32_t bufferSize, VekProgressCallback progress) {
  if (!Live(handle) || buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckBuffer(handle, Nvm::kEeprom, bufferSize);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.ReadPhyEepromImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyEepromImage(handle, buffer, bufferSize, progress);
}

VekStatus _VekModuleWritePhyEepromImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                        uint8_t flag, VekProgressCallback progress) {
  if (!Live(handle) || image == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = CheckImage(handle, Nvm::kEeprom, size);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.WritePhyEepromImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyEepromImage(handle, image, size, flag, progress);
}

VekStatus _VekModuleErasePhyEeprom(VekAdapterHandle handle) {
  if (!Live(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ErasePhyEeprom == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ErasePhyEeprom(handle);
}

/* ------------------------------------------------------------------------ */
/* PHY firmware version                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleGetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                            PhyFirmwareVersionRecord* version) {
  if (!Live(handle) || version == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetPhyFirmwareVersionEx == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetPhyFirmwareVersionEx(handle, selector, version);
}

VekStatus _VekModuleGetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                  char* text, uint32_t textSize) {
  if (!Live(handle) || text == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetPhyFirmwareVersionExString == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetPhyFirmwareVersionExString(handle, selector, text, textSize);
}

/* ------------------------------------------------------------------------ */
/* PHY-id NVM                                                               */
/* ------------------------------------------------------------------------ */

uint8_t _VekModuleIsPhyIdNvmSupported(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (handle->Functions.IsPhyIdNvmSupported == nullptr) return 0;
  return static_cast<uint8_t>(handle->Functions.IsPhyIdNvmSupported(handle));
}

namespace {

// The PHY-id NVM functions need a live handle and an adapter that has the
// memory; the pointers they hand to the module must be there.
VekStatus PhyIdNvmUsable(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!VekIsPhyIdNvmSupported(handle)) return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekModuleWritePhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  VekStatus status = PhyIdNvmUsable(handle);
  if (status != VEK_SUCCESS) return status;
  if (handle->Functions.WritePhyIdNvm8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyIdNvm8(handle, offset, value);
}

VekStatus _VekModuleReadPhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  VekStatus status = PhyIdNvmUsable(handle);
  if (status != VEK_SUCCESS) return status;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyIdNvm8 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyIdNvm8(handle, offset, value);
}

VekStatus _VekModuleWritePhyIdNvmImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       VekProgressCallback progress) {
  VekStatus status = PhyIdNvmUsable(handle);
  if (status != VEK_SUCCESS) return status;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WritePhyIdNvmImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyIdNvmImage(handle, image, size, progress);
}

VekStatus _VekModuleReadPhyIdNvmImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                      VekProgressCallback progress) {
  VekStatus status = PhyIdNvmUsable(handle);
  if (status != VEK_SUCCESS) return status;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyIdNvmImage == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyIdNvmImage(handle, buffer, size, progress);
}
