// Thin wrappers of operation slots that the modules call for one another:
// the handle test and the empty slot each give the answer the callers
// expect, otherwise the operation's result.

#include "vek/src/adapter/adapter_interface.h"

VekStatus _VekConfigureEcc(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ConfigureEcc == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ConfigureEcc(handle, enable);
}

uint32_t _VekGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex) {
  if (!VEK_HANDLE_VALID(handle) || handle->Functions.GetQueueFromRDTable == nullptr) return 0;
  return handle->Functions.GetQueueFromRDTable(handle, tableIndex);
}

VekStatus _VekConfigureRssForTest(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ConfigureRssForTest == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ConfigureRssForTest(handle, enable);
}

VekStatus _VekGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.GetRssHwSpecs == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetRssHwSpecs(handle, first, second);
}

VekStatus _VekModuleStartInterruptThrottleTimer(VekAdapterHandle handle, uint32_t first,
                                                uint32_t second) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.StartInterruptThrottleTimer == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.StartInterruptThrottleTimer(handle, first, second);
}

VekStatus _VekGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_SUCCESS;
  if (handle->Functions.GetTransmitDescriptorCountOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetTransmitDescriptorCountOnQueue(handle, queue, count);
}

uint32_t _VekGetUsedIpSecSaCount(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle) || handle->Functions.GetUsedIpSecSaCount == nullptr) return 0;
  return handle->Functions.GetUsedIpSecSaCount(handle);
}

uint8_t _VekExtractPhyPage(VekAdapterHandle handle, uint16_t reg) {
  if (!VEK_HANDLE_VALID(handle)) return 1;
  if (handle->Functions.ExtractPhyPage == nullptr) return 3;
  uint8_t page = 0;
  // The page is the answer; a register the module cannot place stays on page 0.
  if (handle->Functions.ExtractPhyPage(handle, reg, &page) != VEK_SUCCESS) page = 0;
  return page;
}

VekStatus _VekLoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.LoadFirmware == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.LoadFirmware(handle, image, size);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Firmware loaded successfully.");
  } else {
    const char* text = VekGetStatusCodeDescription(status);
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_ERROR,
                        "Firmware load failed with status code %d: %s", static_cast<int>(status),
                        text != nullptr ? text : "");
  }
  return status;
}
