// The adapter's MSI and MSI-X queries with their zeroing fall-backs, and the
// MSI-X table's words checked against the table's size.

#include "vek/src/adapter/adapter_interface.h"

VekStatus _VekModuleGetMsiCapabilities(VekAdapterHandle handle, uint32_t* capabilityOffset,
                                       uint8_t* present) {
  if (capabilityOffset == nullptr || present == nullptr) return VEK_INVALID_PARAMETER;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.GetMsiCapabilities != nullptr) {
    VekStatus status = handle->Functions.GetMsiCapabilities(handle, capabilityOffset, present);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  *capabilityOffset = 0;
  *present = 0;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleGetMsiXCapabilities(VekAdapterHandle handle, uint32_t* interruptMask,
                                        uint64_t* tableBarAddress, uint32_t* tableOffset,
                                        uint32_t* capabilityOffset, uint8_t* present) {
  if (!VEK_HANDLE_VALID(handle) || interruptMask == nullptr || tableBarAddress == nullptr ||
      tableOffset == nullptr || capabilityOffset == nullptr || present == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  if (handle->Functions.GetMsiXCapabilities != nullptr) {
    VekStatus status = handle->Functions.GetMsiXCapabilities(
        handle, interruptMask, tableBarAddress, tableOffset, capabilityOffset, present);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  *interruptMask = 0;
  *tableBarAddress = 0;
  *tableOffset = 0;
  *capabilityOffset = 0;
  *present = 0;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleReadMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t size = VekGetMsixMemorySize(handle);
  if (size == 0) return VEK_NOT_IMPLEMENTED;
  if (4ull * index >= size || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadMsixMemory32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadMsixMemory32(handle, index, value);
}

VekStatus _VekModuleWriteMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t size = VekGetMsixMemorySize(handle);
  if (size == 0) return VEK_NOT_IMPLEMENTED;
  if (4ull * index >= size) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WriteMsixMemory32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WriteMsixMemory32(handle, index, value);
}
