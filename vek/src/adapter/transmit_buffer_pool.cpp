// The adapter's pool of DMA transmit buffers. A buffer is taken by a queue
// (owner = queue + 1) with one reference; further packets in the same buffer
// add references, and it is free again when the last one is released.
// Taking, referencing and releasing hold the pool's lock; allocating, freeing
// and resetting the pool must not overlap with traffic.

#include "vek/src/adapter/transmit_buffer_pool.h"

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

uint64_t Global_TransmitBufferExaminations = 0;

namespace {

bool PoolEmpty(const AdapterStructure* adapter) {
  return adapter == nullptr || adapter->TxPool.Buffers == nullptr || adapter->TxPool.Count == 0;
}

// The buffer at the index when it belongs to the queue.
TransmitBuffer* OwnedBuffer(AdapterStructure* adapter, uint32_t index, uint32_t queue) {
  if (PoolEmpty(adapter) || index >= adapter->TxPool.Count) return nullptr;
  TransmitBuffer* buffer = &adapter->TxPool.Buffers[index];
  return buffer->Owner == queue + 1 ? buffer : nullptr;
}

}  // namespace

VekStatus _VekAllocateTransmitBuffers(AdapterStructure* adapter, uint32_t count,
                                      uint32_t bufferSize, uint32_t alignment) {
  if (adapter == nullptr) return VEK_INVALID_PARAMETER;
  TransmitBufferPool& pool = adapter->TxPool;
  // A pool made earlier is given back first: its array may be smaller than
  // this one, and its buffers would be lost.
  // (Freeing fails only without an adapter, refused above.)
  if (pool.Buffers != nullptr) (void)_VekFreeTransmitBuffers(adapter);

  // The array's size is counted wide: a count too large for one block is
  // refused, not wrapped to a small one.
  uint64_t bytes = static_cast<uint64_t>(sizeof(TransmitBuffer)) * (count != 0 ? count : 1);
  if (bytes > UINT32_MAX) return VEK_RESOURCE_ALLOCATION_FAILED;
  pool.Buffers = static_cast<TransmitBuffer*>(VEK_ALLOCATE(static_cast<uint32_t>(bytes)));
  if (pool.Buffers == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;

  for (uint32_t i = 0; i < count; ++i) {
    TransmitBuffer& buffer = pool.Buffers[i];
    uint64_t physical = 0;
    buffer.VirtualAddress =
        _VekAllocateDeviceDmaMemory(adapter, bufferSize, alignment, &physical, __FILE__, __LINE__);
    if (buffer.VirtualAddress == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP,
                          "_VekAllocateTransmitBuffers: Buffer allocation Failed\n");
      pool.Count = i;
      pool.NextIndex = 0;
      pool.BufferSize = bufferSize;
      if (i >= VEK_TX_POOL_MINIMUM_BUFFERS) {
        VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP,
                            "_VekAllocateTransmitBuffers: Buffer allocation partially failed. Only "
                            "allocated %d buffers\n",
                            static_cast<int>(i));
        return VEK_RESOURCE_ALLOCATION_PARTIAL;
      }
      (void)_VekFreeTransmitBuffers(adapter);  // fails only without an adapter
      pool.BufferSize = bufferSize;
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    buffer.PhysicalAddress = physical;
    VekKMemset(buffer.VirtualAddress, 0, bufferSize);
  }
  pool.Count = count;
  pool.NextIndex = 0;
  pool.BufferSize = bufferSize;
  return VEK_SUCCESS;
}

VekStatus _VekFreeTransmitBuffers(AdapterStructure* adapter) {
  if (adapter == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "_VekFreeTransmitBuffers Freeing TX buffers.\n");
  TransmitBufferPool& pool = adapter->TxPool;
  if (pool.Buffers != nullptr) {
    for (uint32_t i = 0; i < pool.Count; ++i) {
      if (pool.Buffers[i].VirtualAddress != nullptr) {
        _VekFreeDeviceDmaMemory(adapter, pool.Buffers[i].VirtualAddress, __FILE__, __LINE__);
      }
    }
    VEK_FREE(pool.Buffers);
  }
  if (pool.Companion != nullptr) VEK_FREE(pool.Companion);
  pool.Buffers = nullptr;
  pool.Companion = nullptr;
  pool.Count = 0;
  pool.NextIndex = 0;
  return VEK_SUCCESS;
}

uint32_t _VekGetTransmitBufferCount(AdapterStructure* adapter) {
  if (PoolEmpty(adapter)) return 0;
  uint32_t free = 0;
  for (uint32_t i = 0; i < adapter->TxPool.Count; ++i) {
    if (adapter->TxPool.Buffers[i].ReferenceCount == 0) ++free;
  }
  return free;
}

VekStatus _VekResetAllTransmitBuffers(AdapterStructure* adapter) {
  if (PoolEmpty(adapter)) return VEK_ADAPTER_START_REQUIRED;
  for (uint32_t i = 0; i < adapter->TxPool.Count; ++i) {
    adapter->TxPool.Buffers[i].ReferenceCount = 0;
    adapter->TxPool.Buffers[i].Owner = 0;
  }
  adapter->TxPool.NextIndex = 0;
  return VEK_SUCCESS;
}

uint32_t _VekGetNextAvailableTransmitBuffer(AdapterStructure* adapter, uint32_t queue) {
  if (adapter == nullptr) return VEK_TX_BUFFER_NONE;
  TransmitBufferPool& pool = adapter->TxPool;
  VekAcquireSpinLock(&pool.Lock);
  uint32_t found = VEK_TX_BUFFER_NONE;
  if (!PoolEmpty(adapter)) {
    uint32_t index = pool.NextIndex < pool.Count ? pool.NextIndex : 0;
    for (uint32_t examined = 0; examined < pool.Count; ++examined) {
      ++Global_TransmitBufferExaminations;
      if (pool.Buffers[index].ReferenceCount == 0) {
        found = index;
        break;
      }
      index = index + 1 == pool.Count ? 0 : index + 1;
    }
    if (found != VEK_TX_BUFFER_NONE) {
      pool.Buffers[found].Owner = queue + 1;
      pool.Buffers[found].ReferenceCount = 1;
      // The next search starts one past where this one started, whichever
      // buffer it took.
      pool.NextIndex = pool.NextIndex + 1 >= pool.Count ? 0 : pool.NextIndex + 1;
    }
  }
  VekReleaseSpinLock(&pool.Lock);
  return found;
}

VekStatus _VekIncrementTransmitBufferReferenceAt(AdapterStructure* adapter, uint32_t index,
                                                 uint32_t queue) {
  TransmitBuffer* buffer = OwnedBuffer(adapter, index, queue);
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekAcquireSpinLock(&adapter->TxPool.Lock);
  ++buffer->ReferenceCount;
  VekReleaseSpinLock(&adapter->TxPool.Lock);
  return VEK_SUCCESS;
}

VekStatus _VekReleaseTransmitBufferAt(AdapterStructure* adapter, uint32_t* index, uint32_t queue) {
  if (index == nullptr) return VEK_INVALID_PARAMETER;
  TransmitBuffer* buffer = OwnedBuffer(adapter, *index, queue);
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekAcquireSpinLock(&adapter->TxPool.Lock);
  VekStatus status = VEK_INVALID_PARAMETER;
  if (buffer->ReferenceCount != 0) {
    if (--buffer->ReferenceCount == 0) buffer->Owner = 0;
    *index = VEK_TX_BUFFER_NONE;
    status = VEK_SUCCESS;
  }
  VekReleaseSpinLock(&adapter->TxPool.Lock);
  return status;
}

VekStatus _VekGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                              uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekGetTransmitDescriptorCountOnQueue(handle, queue, count);
  if (status == VEK_SUCCESS) {
    uint32_t buffers = _VekGetTransmitBufferCount(handle);
    if (buffers < *count) *count = buffers;
  }
  return status;
}

void* VekGetGenericTxControlPointer(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return nullptr;
  return &handle->TxPool;
}

TransmitBuffer* VekGetTxBuffer(VekAdapterHandle handle, uint32_t index) {
  if (!VEK_HANDLE_VALID(handle) || PoolEmpty(handle) || index >= handle->TxPool.Count) {
    return nullptr;
  }
  return &handle->TxPool.Buffers[index];
}
