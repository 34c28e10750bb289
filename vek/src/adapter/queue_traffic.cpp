// Test traffic on an adapter's queues. Each operation comes in two forms:
// the OnQueue form names the queue and checks it against the adapter's
// queue count; the short form uses the current queue. A module that does
// not report queue counts has one queue, queue 0, which is always current.

#include "vek/src/adapter/adapter_interface.h"

namespace {

// Time-out handed to the confirming transmits when the caller gives none.
const uint32_t kDefaultConfirmTimeout = 500;

uint32_t ConfirmTimeout(uint32_t timeout) {
  return timeout == 0 ? kDefaultConfirmTimeout : timeout;
}

// The handle is live and the queue below the adapter's count.
bool TransmitQueueValid(VekAdapterHandle handle, uint32_t queue) {
  return VEK_HANDLE_VALID(handle) && queue < VekGetTxQueueCount(handle);
}
bool ReceiveQueueValid(VekAdapterHandle handle, uint32_t queue) {
  return VEK_HANDLE_VALID(handle) && queue < VekGetRxQueueCount(handle);
}

}  // namespace

VekStatus _VekModuleTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                        uint32_t size, void* options) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataOnQueue(handle, queue, data, size, options);
}

VekStatus _VekModuleTransmitData(VekAdapterHandle handle, void* data, uint32_t size,
                                 void* options) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataOnQueue(handle, VekGetCurrentTxQueue(handle), data, size,
                                               options);
}

VekStatus _VekModuleTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                  void* data, uint32_t size, uint32_t timeout,
                                                  void* options) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataOnQueueAndConfirm == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataOnQueueAndConfirm(handle, queue, data, size,
                                                         ConfirmTimeout(timeout), options);
}

VekStatus _VekModuleTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t size,
                                           uint32_t timeout, void* options) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataOnQueueAndConfirm == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataOnQueueAndConfirm(handle, VekGetCurrentTxQueue(handle), data,
                                                         size, ConfirmTimeout(timeout), options);
}

VekStatus _VekModuleTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                         void* data, uint32_t size,
                                                         uint32_t timeout,
                                                         VEK_DESCRIPTOR* descriptor) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataAndDescOnQueueAndConfirm == nullptr) {
    return VEK_NOT_IMPLEMENTED;
  }
  return handle->Functions.TransmitDataAndDescOnQueueAndConfirm(
      handle, queue, data, size, ConfirmTimeout(timeout), descriptor);
}

VekStatus _VekModuleTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                              VEK_DESCRIPTOR* descriptor) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDescriptorOnQueue(handle, queue, descriptor);
}

VekStatus _VekModuleTransmitDescriptor(VekAdapterHandle handle, VEK_DESCRIPTOR* descriptor) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDescriptorOnQueue(handle, VekGetCurrentTxQueue(handle),
                                                     descriptor);
}

VekStatus _VekModuleReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t* size, uint32_t* receiveStatus) {
  if (!ReceiveQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ReceiveDataOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReceiveDataOnQueue(handle, queue, data, size, receiveStatus);
}

VekStatus _VekModuleReceiveData(VekAdapterHandle handle, void* data, uint32_t* size,
                                uint32_t* receiveStatus) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ReceiveDataOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReceiveDataOnQueue(handle, VekGetCurrentRxQueue(handle), data, size,
                                              receiveStatus);
}

VekStatus _VekModuleReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t* size,
                                                    uint32_t* receiveStatus,
                                                    VEK_DESCRIPTOR* descriptor) {
  if (!ReceiveQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ReceiveDataAndDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReceiveDataAndDescriptorOnQueue(handle, queue, data, size, receiveStatus,
                                                           descriptor);
}

VekStatus _VekModuleReceiveDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t* size,
                                             uint32_t* receiveStatus, VEK_DESCRIPTOR* descriptor) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ReceiveDataAndDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReceiveDataAndDescriptorOnQueue(handle, VekGetCurrentRxQueue(handle),
                                                           data, size, receiveStatus, descriptor);
}

VekStatus _VekModuleGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    uint32_t* count) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.GetTransmitResourceCountOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetTransmitResourceCountOnQueue(handle, queue, count);
}

VekStatus _VekModuleGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.GetTransmitResourceCountOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetTransmitResourceCountOnQueue(handle, VekGetCurrentTxQueue(handle),
                                                           count);
}

VekStatus _VekModuleGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count) {
  if (!ReceiveQueueValid(handle, queue) || count == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetReceiveResourceCountOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetReceiveResourceCountOnQueue(handle, queue, count);
}

VekStatus _VekModuleGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle) || count == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetReceiveResourceCountOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetReceiveResourceCountOnQueue(handle, VekGetCurrentRxQueue(handle),
                                                          count);
}

VekStatus _VekModuleTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     void* data, uint32_t size, void* options,
                                                     VEK_DESCRIPTOR* descriptor) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataAndDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataAndDescriptorOnQueue(handle, queue, data, size, options,
                                                            descriptor);
}

VekStatus _VekModuleTransmitDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t size,
                                              void* options, VEK_DESCRIPTOR* descriptor) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.TransmitDataAndDescriptorOnQueue == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataAndDescriptorOnQueue(handle, VekGetCurrentTxQueue(handle),
                                                            data, size, options, descriptor);
}

VekStatus _VekModuleTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                    uint32_t first, uint32_t second, uint32_t* count) {
  if (!TransmitQueueValid(handle, queue) || count == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.TransmitPackets == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitPackets(handle, queue, packets, first, second, count);
}

VekStatus _VekModuleLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                uint32_t totalSize, uint32_t packetSize, uint32_t* count) {
  if (!TransmitQueueValid(handle, queue)) return VEK_INVALID_PARAMETER;
  uint32_t maximum = 0;
  VekStatus sized = VekGetMaxPacketSize(handle, &maximum);
  if (packets == nullptr || count == nullptr || totalSize == 0 || packetSize == 0 ||
      totalSize < packetSize || totalSize % packetSize != 0) {
    return VEK_INVALID_PARAMETER;
  }
  if (sized != VEK_SUCCESS) return sized;
  if (packetSize > maximum) return VEK_INVALID_PARAMETER;
  if (handle->Functions.LoadPackets == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.LoadPackets(handle, queue, packets, totalSize, packetSize, count);
}

VekStatus _VekModuleSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.SetCurrentTxQueue != nullptr) {
    VekStatus status = handle->Functions.SetCurrentTxQueue(handle, queue);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return queue == 0 ? VEK_SUCCESS : VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.SetCurrentRxQueue != nullptr) {
    VekStatus status = handle->Functions.SetCurrentRxQueue(handle, queue);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return queue == 0 ? VEK_SUCCESS : VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                  void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetTxControlStructureForQueue != nullptr) {
    VekStatus status = handle->Functions.GetTxControlStructureForQueue(handle, queue, control);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return queue == 0 ? VekGetTxControlStructure(handle, control) : VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                  void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetRxControlStructureForQueue != nullptr) {
    VekStatus status = handle->Functions.GetRxControlStructureForQueue(handle, queue, control);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  return queue == 0 ? VekGetRxControlStructure(handle, control) : VEK_NOT_IMPLEMENTED;
}

VekStatus _VekModuleFlushRxQueue(VekAdapterHandle handle, uint32_t queue) {
  uint32_t waiting = 0;
  VekStatus status = VekGetReceiveResourceCountOnQueue(handle, queue, &waiting);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < waiting; ++i) {
    uint32_t left = 0;
    status = VekGetReceiveResourceCountOnQueue(handle, queue, &left);
    if (status != VEK_SUCCESS) return status;
    if (left == 0) return VEK_SUCCESS;
    // A receive without a buffer discards the packet.
    status = VekReceiveDataOnQueue(handle, queue, nullptr, nullptr, nullptr);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle) || size == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // The operation refreshes the record's value; one that fails leaves it
  // stale, and its failure is the answer (not implemented: the record's).
  if (handle->Functions.GetMaxPacketSize != nullptr) {
    VekStatus status = handle->Functions.GetMaxPacketSize(handle, size);
    if (status != VEK_SUCCESS && status != VEK_NOT_IMPLEMENTED) return status;
  }
  *size = handle->MaxPacketSize;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                               uint32_t* second, uint8_t* flag) {
  if (poolCount != nullptr) *poolCount = 1;
  if (second != nullptr) *second = 1;
  if (flag != nullptr) *flag = 1;
  if (!VEK_HANDLE_VALID(handle) || handle->Functions.GetNoOfTornuPoolsSupported == nullptr) {
    return VEK_SUCCESS;
  }
  return handle->Functions.GetNoOfTornuPoolsSupported(handle, poolCount, second, flag);
}
