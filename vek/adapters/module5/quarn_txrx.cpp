// Module 5's test-traffic queues: the transmit and receive rings and their
// buffers, the queue contexts they are described by in the LAN host-memory
// cache, the per-queue enable registers, the current queues, the
// descriptor type and resource methods, and the adapter defaults that go
// with them.
//
// Memory of a queue that stays enabled is never freed (the controller could
// still write into it): freeing then fails with 0xC86A1004. A ring and its
// context are rewritten only while the queue is disabled.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

// The status bit of a queue's enable register. A register that reads all
// ones belongs to a device that no longer answers, not to a running queue.
bool QueueRunning(uint32_t enable) {
  return enable != 0xFFFFFFFFu && (enable & QUARN_QUEUE_ENABLE_STATUS) != 0;
}
constexpr uint32_t kBufferLimit = 9728;
constexpr uint32_t kDefaultAmount = 64;

#define QUARN_DMA_ALLOCATE(handle, size, alignment, physical)                               \
  _VekAllocateDeviceDmaMemory((handle), (size), (alignment), (physical), QUARN_TXRX_SOURCE, \
                              __LINE__)
#define QUARN_DMA_FREE(handle, memory) \
  _VekFreeDeviceDmaMemory((handle), (memory), QUARN_TXRX_SOURCE, __LINE__)

QuarnAdapterInterface* Iface(VekAdapterHandle handle) { return QuarnInterfaceOf(handle); }
QuarnHw* Hw(VekAdapterHandle handle) { return &Iface(handle)->Hw; }
uint32_t TxCount(VekAdapterHandle handle) { return Hw(handle)->shared.pf_num_tx_qp; }
uint32_t RxCount(VekAdapterHandle handle) { return Hw(handle)->shared.pf_num_rx_qp; }

uint32_t EnableRegister(uint32_t queue, bool transmit) {
  return (transmit ? QUARN_TX_QUEUE_ENABLE : QUARN_RX_QUEUE_ENABLE) + 4 * queue;
}

uint32_t BufferSize() {
  const uint32_t contiguous = VekGetMaximumContiguousAllocationSize();
  return contiguous < kBufferLimit ? contiguous : kBufferLimit;
}

bool IsDefault(uint32_t amount) { return amount == 0 || amount == 0xFFFFFFFFu; }

void FreeTxQueueMemory(VekAdapterHandle handle, QuarnTxControlStructure* r) {
  if (r->Ring != nullptr) QUARN_DMA_FREE(handle, r->Ring);
  r->Ring = nullptr;
  r->RingPhysical = 0;
  if (r->HeadWriteback != nullptr) QUARN_DMA_FREE(handle, r->HeadWriteback);
  r->HeadWriteback = nullptr;
  r->HeadWritebackPhysical = 0;
  QUARN_FREE(r->Prepared);
  r->Prepared = nullptr;
  QUARN_FREE(r->BufferMap);
  r->BufferMap = nullptr;
  r->Count = 0;
}

void FreeRxQueueMemory(VekAdapterHandle handle, QuarnRxControlStructure* r) {
  if (r->Ring != nullptr) QUARN_DMA_FREE(handle, r->Ring);
  r->Ring = nullptr;
  r->RingPhysical = 0;
  if (r->Buffers != nullptr) {
    for (uint32_t i = 0; i < r->BufferCount; ++i) {
      if (r->Buffers[i] != nullptr) QUARN_DMA_FREE(handle, r->Buffers[i]);
      r->Buffers[i] = nullptr;
      if (r->BufferPhysical != nullptr) r->BufferPhysical[i] = 0;
    }
  }
  QUARN_FREE(r->Buffers);
  r->Buffers = nullptr;
  QUARN_FREE(r->BufferPhysical);
  r->BufferPhysical = nullptr;
  QUARN_FREE(r->SaveArea);
  r->SaveArea = nullptr;
  r->BufferCount = 0;
  r->Count = 0;
}

// A queue whose ring or context is to be rewritten is taken down first.
VekStatus EnsureDisabled(VekAdapterHandle handle, uint32_t queue, bool transmit) {
  if (!_VekQuarnIsQueueEnabled(handle, queue, transmit ? 1 : 0)) return VEK_SUCCESS;
  return _VekQuarnDisableQueue(handle, queue, transmit ? 1 : 0);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Enabling and disabling                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnEnableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit) {
  const bool tx = transmit != 0;
  const uint32_t g = _VekQuarnGetQueueGlobalIndex(handle, queue);
  const uint32_t reg = EnableRegister(queue, tx);
  if (QueueRunning(_VekReadMacReg(handle, reg)) && !Hw(handle)->fpga) return VEK_SUCCESS;
  if (tx) {
    const uint32_t pre = QUARN_TX_PRE_QUEUE + 4 * (g / 128);
    const uint32_t word = _VekReadMacReg(handle, pre);
    VekStatus status =
        _VekModuleWriteMacRegister32(handle, pre, (word & ~0x7FFu) | (g % 128) | 0x80000000u);
    if (status != VEK_SUCCESS) return status;
  }
  VekStatus status = _VekModuleWriteMacRegister32(
      handle, reg, _VekReadMacReg(handle, reg) | QUARN_QUEUE_ENABLE_REQUEST);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t read = 0; read < 20; ++read) {
    VekDelayMilliseconds(5);
    if (QueueRunning(_VekReadMacReg(handle, reg))) return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP,
                      "Error in the _VekQuarnEnableQueue: Could not enable the %s queue no %d, "
                      "(global queue index %d), although tried for 100 milliseconds\n",
                      tx ? "Tx" : "Rx", queue, g);
  return VEK_QUEUE_ENABLE_FAILED;
}

VekStatus _VekQuarnDisableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit) {
  const bool tx = transmit != 0;
  const uint32_t g = _VekQuarnGetQueueGlobalIndex(handle, queue);
  const uint32_t reg = EnableRegister(queue, tx);
  const uint32_t enable = _VekReadMacReg(handle, reg);
  if ((enable & QUARN_QUEUE_ENABLE_STATUS) == 0) return VEK_SUCCESS;
  // All ones: a device that no longer answers; no request of ours reaches
  // it and nothing is worth waiting for.
  if (enable == 0xFFFFFFFFu) return VEK_QUEUE_DISABLE_FAILED;
  if (tx) {
    const uint32_t pre = QUARN_TX_PRE_QUEUE + 4 * (g / 128);
    const uint32_t word = _VekReadMacReg(handle, pre);
    VekStatus status =
        _VekModuleWriteMacRegister32(handle, pre, (word & ~0x7FFu) | (g % 128) | 0x40000000u);
    if (status != VEK_SUCCESS) return status;
    VekDelayMilliseconds(20);
  }
  VekStatus status = _VekModuleWriteMacRegister32(
      handle, reg, _VekReadMacReg(handle, reg) & ~QUARN_QUEUE_ENABLE_REQUEST);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t read = 0; read < 20; ++read) {
    VekDelayMilliseconds(5);
    if ((_VekReadMacReg(handle, reg) & QUARN_QUEUE_ENABLE_STATUS) == 0) {
      VekDelayMilliseconds(50);
      return VEK_SUCCESS;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP,
                      "Error in the _VekQuarnDisableQueue: Could not disable the %s queue no %d, "
                      "(global queue index %d), although tried for 100 milliseconds\n",
                      tx ? "Tx" : "Rx", queue, g);
  VekDelayMilliseconds(50);
  return VEK_QUEUE_DISABLE_FAILED;
}

uint8_t _VekQuarnIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  const uint32_t count = transmit ? TxCount(handle) : RxCount(handle);
  if (queue >= count) return 0;
  return QueueRunning(_VekReadMacReg(handle, EnableRegister(queue, transmit != 0))) ? 1 : 0;
}

VekStatus _VekQuarnDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  return _VekQuarnDisableQueue(handle, queue, 0);
}

/* ------------------------------------------------------------------------ */
/* Allocation and release                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t amount,
                                                     QuarnTxControlStructure* r) {
  if (r->Ring == nullptr) {
    if (IsDefault(amount)) {
      amount = kDefaultAmount;
      VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                          "_VekQuarnAllocateTransmitResourcesPerQueue: AllocationAmount is %d\n",
                          amount);
    }
    const uint32_t count = (amount + 7) / 8 * 8;
    if (count == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "TX descriptor count is zero - skipping allocation.\n");
      FreeTxQueueMemory(handle, r);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    r->Ring = QUARN_DMA_ALLOCATE(handle, count * 16, 4096, &r->RingPhysical);
    r->Prepared = QUARN_ALLOCATE(16ull * count);
    r->BufferMap = static_cast<uint32_t*>(QUARN_ALLOCATE(4ull * count));
    if (r->Ring == nullptr || r->Prepared == nullptr || r->BufferMap == nullptr) {
      FreeTxQueueMemory(handle, r);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    memset(r->Prepared, 0, 16ull * count);
    for (uint32_t i = 0; i < count; ++i) r->BufferMap[i] = 0xFFFFFFFFu;
    r->Count = count;
  }
  if (r->HeadWriteback == nullptr) {
    r->HeadWriteback = QUARN_DMA_ALLOCATE(handle, 4, 16, &r->HeadWritebackPhysical);
    if (r->HeadWriteback == nullptr) {
      FreeTxQueueMemory(handle, r);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnAllocateTransmitResources(VekAdapterHandle handle, uint32_t amount,
                                             uint32_t second) {
  (void)second;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = Iface(handle);
  VekStatus pool = VEK_SUCCESS;
  if (_VekGetTransmitBufferCount(adapter) == 0) {
    uint32_t buffers = amount;
    if (IsDefault(amount)) buffers = TxCount(handle) > 64 ? TxCount(handle) : 64;
    pool = _VekAllocateTransmitBuffers(adapter, buffers, BufferSize(), 0);
    if (pool != VEK_SUCCESS && pool != VEK_RESOURCE_ALLOCATION_PARTIAL) return pool;
  }
  if (iface->TxControl == nullptr || TxCount(handle) == 0) return pool;
  return _VekQuarnAllocateTransmitResourcesPerQueue(handle, amount, &iface->TxControl[0]);
}

VekStatus _VekQuarnAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue) {
  QuarnRxControlStructure* r = &Iface(handle)->RxControl[queue];
  if (IsDefault(count)) count = kDefaultAmount;
  if (r->Ring == nullptr) {
    if (count > 32) count = (count + 31) / 32 * 32;
    r->Ring = QUARN_DMA_ALLOCATE(handle, count * 16, 4096, &r->RingPhysical);
    r->SaveArea = QUARN_ALLOCATE(16ull * count);
    if (r->Ring == nullptr || r->SaveArea == nullptr) {
      FreeRxQueueMemory(handle, r);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    memset(r->SaveArea, 0, 16ull * count);
    r->Count = count;
  }
  if (r->Buffers != nullptr) return VEK_SUCCESS;
  const uint32_t n = r->Count;
  if (n == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "RX buffers count is zero - skipping allocation.\n");
    FreeRxQueueMemory(handle, r);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  r->Buffers = static_cast<void**>(QUARN_ALLOCATE(sizeof(void*) * n));
  r->BufferPhysical = static_cast<uint64_t*>(QUARN_ALLOCATE(sizeof(uint64_t) * n));
  bool failed = r->Buffers == nullptr || r->BufferPhysical == nullptr;
  if (!failed) {
    memset(r->Buffers, 0, sizeof(void*) * n);
    memset(r->BufferPhysical, 0, sizeof(uint64_t) * n);
    r->BufferCount = n;
    const uint32_t size = BufferSize();
    for (uint32_t i = 0; i < n && !failed; ++i) {
      r->Buffers[i] = QUARN_DMA_ALLOCATE(handle, size, 4096, &r->BufferPhysical[i]);
      if (r->Buffers[i] == nullptr) {
        failed = true;
      } else {
        VekKMemset(r->Buffers[i], 0, size);
      }
    }
  }
  if (failed) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "_VekQuarnAllocateReceiveResourcesPerQueue: Rx Buffer Alloc Failed\n");
    FreeRxQueueMemory(handle, r);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second) {
  (void)second;
  if (Iface(handle)->RxControl == nullptr || RxCount(handle) == 0) return VEK_INVALID_PARAMETER;
  return _VekQuarnAllocateReceiveResourcesPerQueue(handle, count, 0);
}

VekStatus _VekQuarnFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  QuarnTxControlStructure* r = &Iface(handle)->TxControl[queue];
  if (_VekQuarnIsQueueEnabled(handle, queue, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "Error in _VekQuarnFreeTransmitResourcesPerQueue: Tx queue no %d is still "
                        "enabled. Disable queue prior to freeing its resources. \n",
                        queue);
    return VEK_QUEUE_DISABLE_FAILED;
  }
  // Teardown of a stopped queue: its memory goes whatever the context clear
  // answers.
  (void)quarn_clear_lan_tx_queue_context(Hw(handle), static_cast<uint16_t>(queue));
  FreeTxQueueMemory(handle, r);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || queue >= RxCount(handle)) return VEK_RESOURCE_UNAVAILABLE;
  if (_VekQuarnIsQueueEnabled(handle, queue, 0)) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "Error in _VekQuarnFreeReceiveResourcesPerQueue: Rx queue no %d is still "
                        "enabled. Disable queue prior to freeing its resources. \n",
                        queue);
    return VEK_QUEUE_DISABLE_FAILED;
  }
  // Teardown of a stopped queue: its memory goes whatever the context clear
  // answers.
  (void)quarn_clear_lan_rx_queue_context(Hw(handle), static_cast<uint16_t>(queue));
  FreeRxQueueMemory(handle, &iface->RxControl[queue]);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnFreeTransmitResources(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  VekStatus status = VEK_SUCCESS;
  bool kept = false;
  if (iface->TxControl != nullptr) {
    for (uint32_t q = 0; q < TxCount(handle); ++q) {
      if (_VekQuarnDisableQueue(handle, q, 1) != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                            "Error in _VekQuarnFreeTransmitResources: Could not disable Tx queue "
                            "no %d\n",
                            q);
        status = VEK_QUEUE_DISABLE_FAILED;
        // A queue still running keeps its ring and the pool it sends from;
        // one on a device gone from the bus reaches no memory any more.
        if (_VekQuarnIsQueueEnabled(handle, q, 1)) {
          kept = true;
          continue;
        }
      }
      status = _VekFirstFailure(status, _VekQuarnFreeTransmitResourcesPerQueue(handle, q));
    }
  }
  if (kept) return status;
  VekStatus freed = _VekFreeTransmitBuffers(_VekHandleToStructurePtr(handle));
  return status != VEK_SUCCESS ? status : freed;
}

VekStatus _VekQuarnFreeReceiveResources(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr) return VEK_SUCCESS;
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < RxCount(handle); ++q) {
    if (_VekQuarnDisableQueue(handle, q, 0) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                          "Error in _VekQuarnFreeReceiveResources: Could not disable Rx queue no "
                          "%d\n",
                          q);
      status = VEK_QUEUE_DISABLE_FAILED;
      if (_VekQuarnIsQueueEnabled(handle, q, 0)) continue;  // still running: its memory stays
    }
    status = _VekFirstFailure(status, _VekQuarnFreeReceiveResourcesPerQueue(handle, q));
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Queue set-up                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnSetupTransmitStructuresPerQueue(VekAdapterHandle handle,
                                                   QuarnTxControlStructure* r, uint32_t queue) {
  if (r->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  VekStatus status = EnsureDisabled(handle, queue, true);
  if (status != VEK_SUCCESS) return status;
  VekKMemset(r->Ring, 0, r->Count * 16);
  if (r->HeadWriteback != nullptr) VekKMemset(r->HeadWriteback, 0, 4);
  status = _VekModuleWriteMacRegister32(handle, QUARN_TX_QUEUE_ASSIGN + 4 * queue,
                                        _VekQuarnGetPhysicalFunctionIndex(handle) << 2 | 2);
  if (status != VEK_SUCCESS) return status;
  r->FreeResources = r->Count;
  r->NextToFill = 0;
  for (uint32_t i = 0; i < r->Count; ++i) r->BufferMap[i] = 0xFFFFFFFFu;
  r->Spare1 = 0;
  r->Spare3 = 0;
  status = _VekModuleWriteMacRegister32(handle, QUARN_TX_TAIL + 4 * queue, 0);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, QUARN_TX_QUEUE_CLEARED + 4 * queue, 0);
  if (status != VEK_SUCCESS) return status;

  QuarnTxqContext context = {};
  context.start_index = 0;
  context.tx_lsb30 = 1;
  context.base_address_128 = r->RingPhysical >> 7;
  context.time_stamp_enable = (adapter->OffloadMode >> 16) & 1;
  if (adapter->TxResourceMethod == 4) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Turning on head write-back feature.\n");
    context.head_write_back_enable = 1;
    context.head_write_back_address = r->HeadWritebackPhysical;
  }
  context.queue_length = static_cast<uint16_t>(r->Count);
  context.tx_lsb980 = static_cast<uint16_t>(iface->Vsi.info[96] | iface->Vsi.info[97] << 8);
  context.tx_lsb28 = 1;
  context.tx_lsb29 = 1;
  if (quarn_clear_lan_tx_queue_context(hw, static_cast<uint16_t>(queue)) != QUARN_SUCCESS ||
      quarn_set_lan_tx_queue_context(hw, static_cast<uint16_t>(queue), &context) != QUARN_SUCCESS) {
    return VEK_CONFIGURATION_FAILED;
  }
  // A queue that does not come up is no queue to transmit on.
  return _VekQuarnEnableQueue(handle, queue, 1);
}

VekStatus _VekQuarnSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnRxControlStructure* r = &iface->RxControl[queue];
  if (r->Ring == nullptr) return VEK_SUCCESS;
  VekStatus status = EnsureDisabled(handle, queue, false);
  if (status != VEK_SUCCESS) return status;
  r->FoundResources = 0;
  const uint32_t stride = r->DescriptorType == 1 ? 2 : 1;
  const uint32_t n = r->Count / stride;
  uint8_t* ring = static_cast<uint8_t*>(r->Ring);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t words[4] = {r->BufferPhysical != nullptr ? r->BufferPhysical[i * stride] : 0, 0, 0, 0};
    VekUtoKMemcpy(ring + 16 * stride * i, words, 16 * stride);
    memset(static_cast<uint8_t*>(r->SaveArea) + 16 * stride * i, 0, 16 * stride);
  }
  const uint32_t buffer = BufferSize();
  QuarnRxqContext context = {};
  context.base_address_128 = r->RingPhysical >> 7;
  context.queue_length = static_cast<uint16_t>(n);
  context.data_buffer_size_128 = static_cast<uint16_t>(buffer >> 7);
  context.descriptor_size_32 = r->DescriptorType == 1 ? 1 : 0;
  context.rx_lsb117 = 1;
  // Five buffers' worth; the 14-bit field keeps what fits (15,872 for
  // 9,728-byte buffers).
  context.max_frame_size = 5 * buffer;
  QuarnHw* hw = &iface->Hw;
  if (quarn_clear_lan_rx_queue_context(hw, static_cast<uint16_t>(queue)) != QUARN_SUCCESS ||
      quarn_set_lan_rx_queue_context(hw, static_cast<uint16_t>(queue), &context) != QUARN_SUCCESS) {
    return VEK_CONFIGURATION_FAILED;
  }
  r->LastTail = n - 1;
  status = _VekModuleWriteMacRegister32(handle, QUARN_RX_TAIL + 4 * queue, 0);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, QUARN_RX_TAIL + 4 * queue, n - 1);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnEnableQueue(handle, queue, 0);
  r->NextToExamine = 0;
  return status;
}

// Every queue that has its ring is set up (the others get theirs when they
// are chosen); the first failure is the result.
VekStatus _VekQuarnSetupTxRxResources(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  VekStatus result = VEK_SUCCESS;
  if (iface->TxControl != nullptr) {
    for (uint32_t q = 0; q < TxCount(handle); ++q) {
      if (iface->TxControl[q].Ring == nullptr) continue;
      VekStatus status = _VekQuarnSetupTransmitStructuresPerQueue(handle, &iface->TxControl[q], q);
      if (result == VEK_SUCCESS) result = status;
    }
  }
  if (iface->RxControl != nullptr && RxCount(handle) > 0) {
    VekStatus status = _VekQuarnSetupReceiveStructuresPerQueue(handle, 0);
    if (result == VEK_SUCCESS) result = status;
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* Current queues, records, moving                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->TxControl == nullptr || queue >= TxCount(handle)) return VEK_INVALID_PARAMETER;
  iface->CurrentTxQueue = queue;
  QuarnTxControlStructure* r = &iface->TxControl[queue];
  VekStatus status = VEK_SUCCESS;
  if (r->Ring == nullptr) {
    status = _VekQuarnAllocateTransmitResourcesPerQueue(handle, 0xFFFFFFFFu, r);
    if (status == VEK_SUCCESS) status = _VekQuarnSetupTransmitStructuresPerQueue(handle, r, queue);
  }
  if (status == VEK_SUCCESS && !_VekModuleIsQueueEnabled(handle, queue, 1)) {
    return _VekQuarnEnableQueue(handle, queue, 1);
  }
  return status;
}

VekStatus _VekQuarnSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || queue >= RxCount(handle)) return VEK_INVALID_PARAMETER;
  iface->CurrentRxQueue = queue;
  VekStatus status = VEK_SUCCESS;
  if (iface->RxControl[queue].Ring == nullptr) {
    status = _VekQuarnAllocateReceiveResourcesPerQueue(handle, 0xFFFFFFFFu, queue);
    if (status == VEK_SUCCESS) status = _VekQuarnSetupReceiveStructuresPerQueue(handle, queue);
  }
  if (status == VEK_SUCCESS && !_VekModuleIsQueueEnabled(handle, queue, 0)) {
    return _VekQuarnEnableQueue(handle, queue, 0);
  }
  return status;
}

uint32_t _VekQuarnGetCurrentTxQueue(VekAdapterHandle handle) {
  return Iface(handle)->CurrentTxQueue;
}
uint32_t _VekQuarnGetCurrentRxQueue(VekAdapterHandle handle) {
  return Iface(handle)->CurrentRxQueue;
}
uint32_t _VekQuarnGetTxQueueCount(VekAdapterHandle handle) { return TxCount(handle); }
uint32_t _VekQuarnGetRxQueueCount(VekAdapterHandle handle) { return RxCount(handle); }

VekStatus _VekQuarnGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->TxControl == nullptr || queue >= TxCount(handle) || control == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  memcpy(control, &iface->TxControl[queue], sizeof(QuarnTxControlStructure));
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || queue >= RxCount(handle) || control == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  memcpy(control, &iface->RxControl[queue], sizeof(QuarnRxControlStructure));
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetTxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekQuarnGetTxControlStructureForQueue(handle, Iface(handle)->CurrentTxQueue, control);
}

VekStatus _VekQuarnGetRxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekQuarnGetRxControlStructureForQueue(handle, Iface(handle)->CurrentRxQueue, control);
}

VekStatus _VekQuarnGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  QuarnAdapterInterface* iface = Iface(handle);
  *amount = 0;
  if (iface->TxControl == nullptr || iface->CurrentTxQueue >= TxCount(handle)) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const QuarnTxControlStructure& r = iface->TxControl[iface->CurrentTxQueue];
  if (r.Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  *amount = r.Count;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  QuarnAdapterInterface* iface = Iface(handle);
  *amount = 0;
  if (iface->RxControl == nullptr || iface->CurrentRxQueue >= RxCount(handle)) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const QuarnRxControlStructure& r = iface->RxControl[iface->CurrentRxQueue];
  if (r.Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  *amount = r.Count;
  return VEK_SUCCESS;
}

// The destination's own ring, if any, is given up first; the source is
// taken down before its ring changes hands, so that no two queues share a
// ring.
VekStatus _VekQuarnMoveAndSetupRxResourcesToQueue(VekAdapterHandle handle, uint32_t destination,
                                                  uint32_t source) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || destination >= RxCount(handle) || source >= RxCount(handle)) {
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  if (destination == source) return _VekQuarnSetCurrentRxQueue(handle, destination);
  QuarnRxControlStructure* d = &iface->RxControl[destination];
  QuarnRxControlStructure* s = &iface->RxControl[source];
  if (s->Ring == nullptr || s->Buffers == nullptr || s->BufferCount == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "RX buffers count is zero - skipping allocation.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  for (uint32_t i = 0; i < s->BufferCount; ++i) {
    if (s->Buffers[i] == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                          "VekQuarnAllocateReceiveResources: Rx Buffer Alloc Failed\n");
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
  }
  if (d->Ring != nullptr) {
    if (EnsureDisabled(handle, destination, false) != VEK_SUCCESS) return VEK_QUEUE_DISABLE_FAILED;
    VekStatus freed = _VekQuarnFreeReceiveResourcesPerQueue(handle, destination);
    if (freed != VEK_SUCCESS) return freed;
  }
  if (EnsureDisabled(handle, source, false) != VEK_SUCCESS) return VEK_QUEUE_DISABLE_FAILED;
  if (quarn_clear_lan_rx_queue_context(&iface->Hw, static_cast<uint16_t>(source)) !=
      QUARN_SUCCESS) {
    return VEK_CONFIGURATION_FAILED;
  }
  *d = *s;
  const uint32_t size = BufferSize();
  for (uint32_t i = 0; i < d->BufferCount; ++i) VekKMemset(d->Buffers[i], 0, size);
  memset(s, 0, sizeof(*s));
  VekStatus status = _VekQuarnSetupReceiveStructuresPerQueue(handle, destination);
  iface->CurrentRxQueue = destination;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Settings                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (type > 1 || iface->RxControl == nullptr || RxCount(handle) == 0) {
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < RxCount(handle); ++q) {
    QuarnRxControlStructure* r = &iface->RxControl[q];
    if (r->DescriptorType == type) continue;
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Setting descriptor type %d in queue %d\n", type, q);
    r->DescriptorType = type;
    if (r->Ring != nullptr) {
      VekStatus set = _VekQuarnSetupReceiveStructuresPerQueue(handle, q);
      if (status == VEK_SUCCESS) status = set;
    }
  }
  return status;
}

uint32_t _VekQuarnGetRxDescriptorType(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || iface->CurrentRxQueue >= RxCount(handle)) return 0;
  const uint32_t type = iface->RxControl[iface->CurrentRxQueue].DescriptorType;
  VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Getting RX descriptor type %d for queue %d\n", type,
                      iface->CurrentRxQueue);
  return type;
}

VekStatus _VekQuarnSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmitSide) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const char* side = transmitSide == 1 ? "transmit" : "receive";
  const char* name = nullptr;
  if (method == 0) {
    name = "default";
  } else if (method == 1) {
    name = "descriptor writeback";
  } else if (method == 4 && transmitSide == 1) {
    name = "head writeback";
  } else {
    return VEK_INVALID_PARAMETER;
  }
  VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Setting %s resource calculation method to %s\n", side,
                      name);
  if (transmitSide == 1) {
    adapter->TxResourceMethod = method;
  } else {
    adapter->RxResourceMethod = method;
  }
  return VEK_SUCCESS;
}

uint32_t _VekQuarnGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmitSide) {
  (void)handle;
  return transmitSide ? 5 : 1;
}

VekStatus _VekQuarnCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t value = _VekReadMacReg(handle, QUARN_MAX_FRAME) >> 16;
  const uint32_t cap = BufferSize();
  if (value > cap) value = cap;
  adapter->MaxPacketSize = value;
  if (size != nullptr) *size = value;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  const uint32_t value = _VekReadMacReg(handle, QUARN_STORE_BAD);
  return _VekModuleWriteMacRegister32(
      handle, QUARN_STORE_BAD, enable ? (value & ~0x1FFu) | 0x80000000u : value & ~0x80000000u);
}

VekStatus _VekQuarnSetDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  QuarnHw* hw = Hw(handle);
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegEnabled = 1;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->LoopbackMode = 0;
  settings->WaitForAutoNeg = 1;
  settings->FecMode = QuarnPhyOf(handle->DeviceId) == kQuarnQa08PhyKind ? 10 : 1;
  VekStatus status = VEK_SUCCESS;
  if (hw->fpga) {
    settings->AutoNegAdvertisedSpeedDuplex = 32;
    settings->ForcedSpeedDuplex = 128;
  } else {
    uint32_t capabilities = 0;
    // The record is filled as far as it goes; the first failure is the
    // result.
    status = _VekModuleGetLinkCapabilities(handle, &capabilities);
    settings->AutoNegAdvertisedSpeedDuplex = capabilities;
    settings->ForcedSpeedDuplex = capabilities;
    QuarnPhyAbilities abilities = {};
    QuarnStatus read = quarn_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr);
    if (read != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                          "ERROR: Cannot get PHY abilities - AQ cmd failed 0x%X\n", read);
      if (status == VEK_SUCCESS) status = VEK_AQ_COMMAND_FAILED;
    } else if ((abilities.abilities & 0x10) == 0) {
      settings->AutoNegEnabled = 0;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegEnabled               = %d\n",
                      settings->AutoNegEnabled);
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegAdvertisedSpeedDuplex = %d\n",
                      settings->AutoNegAdvertisedSpeedDuplex);
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegAdvertisedFlowControl = %d\n",
                      settings->AutoNegAdvertisedFlowControl);
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " ForcedSpeedDuplex            = %d\n",
                      settings->ForcedSpeedDuplex);
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " LoopbackMode                 = %d\n",
                      settings->LoopbackMode);
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " WaitForAutoNeg               = %d\n",
                      settings->WaitForAutoNeg);
  return status;
}
