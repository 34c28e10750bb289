// Dispatch of the private operation table: the PF-side queue and mailbox
// operations on a handle, the virtual function's operations on its context
// (through the table of the PF the context names), and the NVM-update and
// PHY-flash aids.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

namespace {

// The PF behind a VF context, or NULL when the context names no live
// adapter (a released PF must not be reached through a stale context).
AdapterStructure* PfOf(VfContext* context) {
  if (context == nullptr || !VEK_HANDLE_VALID(context->PfHandle)) return nullptr;
  return context->PfHandle;
}

// A private slot of a live handle, or NULL.
AdapterPrivateFunctions* PrivateOf(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return nullptr;
  return handle->PrivateFunctions;
}

}  // namespace

// The VF forms: a missing context, or a PF that is gone, is a bad handle.
#define VEK_VF_DISPATCH(slot, ...)                                       \
  AdapterStructure* pf = PfOf(context);                                  \
  if (pf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;                  \
  if (pf->PrivateFunctions->slot == nullptr) return VEK_NOT_IMPLEMENTED; \
  return pf->PrivateFunctions->slot(__VA_ARGS__)

// The PF forms on a handle.
#define VEK_PF_DISPATCH(slot, ...)                         \
  AdapterPrivateFunctions* table = PrivateOf(handle);      \
  if (table == nullptr) return VEK_INVALID_ADAPTER_HANDLE; \
  if (table->slot == nullptr) return VEK_NOT_IMPLEMENTED;  \
  return table->slot(__VA_ARGS__)

VekStatus _VekEnableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit) {
  VEK_PF_DISPATCH(EnableQueue, handle, queue, transmit);
}

VekStatus _VekDisableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit) {
  VEK_PF_DISPATCH(DisableQueue, handle, queue, transmit);
}

VekStatus _VekVfInitializeAdapter(VekAdapterHandle pfHandle, uint32_t vfNumber, VfContext** context,
                                  uint8_t setUpAdminQueue) {
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  *context = nullptr;
  VfContext* made = static_cast<VfContext*>(VEK_ALLOCATE(sizeof(VfContext)));
  if (made == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  made->PfHandle = pfHandle;
  *context = made;

  VekStatus status;
  if (!VEK_HANDLE_VALID(pfHandle)) {
    status = VEK_INVALID_ADAPTER_HANDLE;
  } else if (pfHandle->PrivateFunctions->VfInitializeAdapter == nullptr) {
    status = VEK_NOT_IMPLEMENTED;
  } else {
    status = pfHandle->PrivateFunctions->VfInitializeAdapter(pfHandle, vfNumber, context,
                                                             setUpAdminQueue);
  }
  // The context is the module's once it kept it; no library function could
  // free one handed out with a failure.
  if (*context != made) {
    VEK_FREE(made);
  } else if (status != VEK_SUCCESS) {
    VEK_FREE(made);
    *context = nullptr;
  }
  return status;
}

VekStatus _VekVfReleaseAdapter(VfContext* context) { VEK_VF_DISPATCH(VfReleaseAdapter, context); }

VekStatus _VekVfInitializeAdminQ(VfContext* context, uint16_t entries) {
  VEK_VF_DISPATCH(VfInitializeAdminQ, context, entries);
}

VekStatus _VekVfShutdownAdminQ(VfContext* context) { VEK_VF_DISPATCH(VfShutdownAdminQ, context); }

VekStatus _VekVfSendAdminQCmd(VfContext* context, AdminQDescriptor* descriptor,
                              uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                              uint8_t flag) {
  VEK_VF_DISPATCH(VfSendAdminQCmd, context, descriptor, descriptorSize, buffer, bufferSize, flag);
}

VekStatus _VekVfClearSendAdminQ(VfContext* context) { VEK_VF_DISPATCH(VfClearSendAdminQ, context); }

VekStatus _VekVfSendMessageToPf(VfContext* context, void* message, uint16_t size) {
  if (message == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_VF_DISPATCH(VfSendMessageToPf, context, message, size);
}

VekStatus _VekVfReceiveMessageFromVf(VekAdapterHandle pfHandle, void* message, uint16_t* length) {
  VekAdapterHandle handle = pfHandle;
  if (message == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_PF_DISPATCH(VfReceiveMessageFromVf, pfHandle, message, length);
}

VekStatus _VekVfSendMessageToVf(VekAdapterHandle pfHandle, uint32_t vfNumber, void* message,
                                uint16_t size) {
  VekAdapterHandle handle = pfHandle;
  if (message == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_PF_DISPATCH(VfSendMessageToVf, pfHandle, vfNumber, message, size);
}

VekStatus _VekVfReceiveMessageFromPf(VfContext* context, void* message, uint16_t* length) {
  if (message == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_VF_DISPATCH(VfReceiveMessageFromPf, context, message, length);
}

VekStatus _VekVfGetCurrentTxQueue(VfContext* context, uint32_t* queue) {
  VEK_VF_DISPATCH(VfGetCurrentTxQueue, context, queue);
}

VekStatus _VekVfGetCurrentRxQueue(VfContext* context, uint32_t* queue) {
  VEK_VF_DISPATCH(VfGetCurrentRxQueue, context, queue);
}

VekStatus _VekVfReceiveAdminQCmd(VfContext* context, AdminQDescriptor* descriptor,
                                 uint32_t descriptorSize, void* buffer, uint32_t bufferSize) {
  VEK_VF_DISPATCH(VfReceiveAdminQCmd, context, descriptor, descriptorSize, buffer, bufferSize);
}

VekStatus _VekVfReset(VfContext* context) { VEK_VF_DISPATCH(VfReset, context); }

VekStatus _VekVfEnableQueue(VfContext* context, uint32_t queue, uint8_t transmit) {
  VEK_VF_DISPATCH(VfEnableQueue, context, queue, transmit);
}

VekStatus _VekVfDisableQueue(VfContext* context, uint32_t queue, uint8_t transmit) {
  VEK_VF_DISPATCH(VfDisableQueue, context, queue, transmit);
}

VekStatus _VekVfAllocateTransmitResources(VfContext* context, uint32_t queueCount, uint64_t value) {
  VEK_VF_DISPATCH(VfAllocateTransmitResources, context, queueCount, value);
}

VekStatus _VekVfAllocateTransmitResourcesPerQueue(VfContext* context, uint32_t count,
                                                  uint64_t value, uint32_t queue) {
  VEK_VF_DISPATCH(VfAllocateTransmitResourcesPerQueue, context, count, value, queue);
}

VekStatus _VekVfAllocateReceiveResources(VfContext* context, uint32_t queueCount, uint64_t value) {
  VEK_VF_DISPATCH(VfAllocateReceiveResources, context, queueCount, value);
}

VekStatus _VekVfAllocateReceiveResourcesPerQueue(VfContext* context, uint32_t count, uint64_t value,
                                                 uint32_t queue) {
  VEK_VF_DISPATCH(VfAllocateReceiveResourcesPerQueue, context, count, value, queue);
}

VekStatus _VekVfFreeTransmitResources(VfContext* context) {
  VEK_VF_DISPATCH(VfFreeTransmitResources, context);
}

VekStatus _VekVfFreeTransmitResourcesPerQueue(VfContext* context, uint32_t queue) {
  VEK_VF_DISPATCH(VfFreeTransmitResourcesPerQueue, context, queue);
}

VekStatus _VekVfFreeReceiveResources(VfContext* context) {
  VEK_VF_DISPATCH(VfFreeReceiveResources, context);
}

VekStatus _VekVfFreeReceiveResourcesPerQueue(VfContext* context, uint32_t queue) {
  VEK_VF_DISPATCH(VfFreeReceiveResourcesPerQueue, context, queue);
}

VekStatus _VekGetOriginalETrackIdOffset(VekAdapterHandle handle, uint32_t* offset) {
  VEK_PF_DISPATCH(GetOriginalETrackIdOffset, offset);
}

VekStatus _VekPreserveFeatureConfig(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount) {
  VEK_PF_DISPATCH(PreserveFeatureConfig, handle, image, wordCount);
}

VekStatus _VekAquantiaWritePhyFlashPage(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                        uint32_t pageOffset) {
  AdapterPrivateFunctions* table = PrivateOf(handle);
  if (table == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (table->AquantiaWritePhyFlashPage != nullptr) {
    VekStatus status = table->AquantiaWritePhyFlashPage(handle, image, imageSize, pageOffset);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return _VekAquantiaWritePhyFlashPageGeneric(handle, image, imageSize, pageOffset);
}
