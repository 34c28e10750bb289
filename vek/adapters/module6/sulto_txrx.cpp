// Test traffic through the endpoint's own descriptor rings: up to 128
// transmit and 128 receive queues, one ring of descriptors in DMA memory
// each, a buffer per receive descriptor and transmit buffers from the
// adapter's pool. Transmit descriptors reach the hardware by a tail write
// (pull mode: the hardware fetches them) or through the queue's push window
// (push mode). Descriptors are always moved between DMA memory and a local
// copy.

#include <string.h>

#include "vek/adapters/module6/module6.h"

namespace {

// Per-queue registers, 64 indexes apart.
uint32_t TxReg(uint32_t q, uint32_t r) { return 0x8000u + 64u * q + r; }
uint32_t RxReg(uint32_t q, uint32_t r) { return 0x4000u + 64u * q + r; }
uint32_t PushWindow(uint32_t q, uint32_t i) { return 0x40000u + 1024u * q + 4u * i; }

const uint32_t kTxKind = 2;  // 16-byte descriptors
const uint32_t kRxKind = 5;  // 32-byte descriptors
const uint32_t kTxDone = 1u << 31;
const uint32_t kTxFtag = 1u << 28;
const uint32_t kTxDefaultCommand = 0x64000000u;
const uint32_t kTxCommandBit30 = 1u << 30;
const uint32_t kTxChecksumBit = 1u << 26;
const uint32_t kDefaultTxDescriptors = 32;
const uint32_t kDefaultRxDescriptors = 128;
const uint32_t kPushDescriptors = 256;
const uint32_t kDisablePolls = 21;

const uint32_t kMethodDefault = 0;
const uint32_t kMethodWriteBack = 1;
const uint32_t kMethodHeadTail = 2;
const uint32_t kMethodHeadWriteBack = 4;

uint32_t Read(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  // carry-on: a register the window does not reach reads 0
  (void)_VekModuleReadMacRegister32(handle, reg, &value);
  return value;
}

VekStatus Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, reg, value);
}

// The register writes of a set-up in order: none after the first that
// failed, whose status is kept.
struct Writes {
  VekAdapterHandle handle;
  VekStatus status = VEK_SUCCESS;
  void operator()(uint32_t reg, uint32_t value) {
    if (status == VEK_SUCCESS) status = Write(handle, reg, value);
  }
};

void Print(uint32_t mask, const char* text) { VekMaskedDebugPrint(mask, "%s", text); }

uint32_t RoundedCount(uint32_t count, uint32_t fallback) {
  if (count == 0 || count == 0xFFFFFFFFu) return fallback;
  return (count + 7u) & ~7u;
}

uint8_t* TxEntry(SultoTxQueue* q, uint32_t i) {
  return static_cast<uint8_t*>(q->ring) + SULTO_TX_DESC_SIZE * i;
}

uint8_t* RxEntry(SultoRxQueue* q, uint32_t i) {
  return static_cast<uint8_t*>(q->ring) + SULTO_RX_DESC_SIZE * i;
}

VEK_DESCRIPTOR FetchTx(SultoTxQueue* q, uint32_t i) {
  VEK_DESCRIPTOR d = {};
  _VekFetchGenericDescriptor(TxEntry(q, i), &d, kTxKind, 0);
  return d;
}

void StoreTx(SultoTxQueue* q, uint32_t i, VEK_DESCRIPTOR* d) {
  _VekReturnGenericDescriptor(TxEntry(q, i), d, kTxKind, 0);
}

VEK_DESCRIPTOR FetchRx(SultoRxQueue* q, uint32_t i) {
  VEK_DESCRIPTOR d = {};
  _VekFetchGenericDescriptor(RxEntry(q, i), &d, kRxKind, 0);
  return d;
}

uint32_t TxCommand(const VEK_DESCRIPTOR& d) { return d.HighPart.HighDword; }

uint16_t Field16(const VEK_DESCRIPTOR& d, uint32_t byte) {
  uint16_t value = 0;
  memcpy(&value, reinterpret_cast<const uint8_t*>(&d) + byte, 2);
  return value;
}

void SetField16(VEK_DESCRIPTOR* d, uint32_t byte, uint16_t value) {
  memcpy(reinterpret_cast<uint8_t*>(d) + byte, &value, 2);
}

void SetAddress(VEK_DESCRIPTOR* d, uint64_t address) {
  d->LowPart.LowDword = static_cast<uint32_t>(address);
  d->LowPart.HighDword = static_cast<uint32_t>(address >> 32);
}

bool AllZero(const VEK_DESCRIPTOR& d) {
  return d.LowPart.LowDword == 0 && d.LowPart.HighDword == 0 && d.HighPart.LowDword == 0 &&
         d.HighPart.HighDword == 0;
}

SultoTxQueue* TxQueue(VekAdapterHandle handle, uint32_t q) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->tx_queues == nullptr || q >= block->tx_queue_count) return nullptr;
  return &block->tx_queues[q];
}

SultoRxQueue* RxQueue(VekAdapterHandle handle, uint32_t q) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr || q >= block->rx_queue_count) return nullptr;
  return &block->rx_queues[q];
}

const char* ModeName(uint32_t mode) { return mode == 1 ? "Push" : "Pull"; }

void ReleaseSlot(VekAdapterHandle handle, SultoTxQueue* q, uint32_t i, uint32_t queue) {
  if (q->buffer_slots == nullptr || q->buffer_slots[i] == SULTO_TX_SLOT_NONE) return;
  if (_VekReleaseTransmitBufferAt(handle, &q->buffer_slots[i], queue) != VEK_SUCCESS) {
    q->buffer_slots[i] = SULTO_TX_SLOT_NONE;
  }
}

}  // namespace

uint32_t _VekSultoRxBufferSizeValue(uint32_t limit) {
  return limit < SULTO_MAX_BUFFER_SIZE ? 0x8100u | (limit >> 8) : 0x813Cu;
}

/* ------------------------------------------------------------------------ */
/* Allocation and release                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr) return VEK_INVALID_PARAMETER;
  if (q->ring != nullptr) {
    Print(VEK_DEBUG_QUEUE_SETUP, "Freeing TX descriptors.\n");
    _VekFreeDeviceDmaMemory(handle, q->ring, SULTO_SOURCE, __LINE__);
    q->ring = nullptr;
    q->ring_phys = 0;
  }
  SULTO_FREE(q->shadow);
  q->shadow = nullptr;
  if (q->head_wb != nullptr) {
    Print(VEK_DEBUG_QUEUE_SETUP, "Freeing TX Head write-back memory.\n");
    _VekFreeDeviceDmaMemory(handle, q->head_wb, SULTO_SOURCE, __LINE__);
    q->head_wb = nullptr;
    q->head_wb_phys = 0;
  }
  SULTO_FREE(q->buffer_slots);
  q->buffer_slots = nullptr;
  return VEK_SUCCESS;
}

VekStatus _VekSultoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue) {
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (q->ring == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP,
                        "_VekSultoAllocateTransmitResourcesPerQueue: AllocationAmount is %d\n",
                        static_cast<int>(count));
    q->desc_count = RoundedCount(count, kDefaultTxDescriptors);
    if (q->desc_count == 0) {
      Print(VEK_DEBUG_DRIVER_MMAP, "TX descriptor count is zero - skipping allocation.\n");
      (void)_VekSultoFreeTransmitResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    q->ring = _VekAllocateDeviceDmaMemory(handle, q->desc_count * SULTO_TX_DESC_SIZE, 4096,
                                          &q->ring_phys, SULTO_SOURCE, __LINE__);
    q->shadow = static_cast<uint8_t*>(SULTO_ALLOCATE(q->desc_count * SULTO_TX_DESC_SIZE));
    q->buffer_slots = static_cast<uint32_t*>(SULTO_ALLOCATE(q->desc_count * sizeof(uint32_t)));
    if (q->ring == nullptr || q->shadow == nullptr || q->buffer_slots == nullptr) {
      (void)_VekSultoFreeTransmitResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    for (uint32_t i = 0; i < q->desc_count; ++i) q->buffer_slots[i] = SULTO_TX_SLOT_NONE;
    q->head_reg = TxReg(queue, SULTO_Q_HEAD);
    q->tail_reg = TxReg(queue, SULTO_Q_TAIL);
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "TX descriptor ring at physical addr: 0x%08X'%08X\n",
                        static_cast<uint32_t>(q->ring_phys >> 32),
                        static_cast<uint32_t>(q->ring_phys));
  }
  if (q->head_wb == nullptr) {
    q->head_wb =
        _VekAllocateDeviceDmaMemory(handle, 4, 0, &q->head_wb_phys, SULTO_SOURCE, __LINE__);
    if (q->head_wb == nullptr) {
      (void)_VekSultoFreeTransmitResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "TX head writeback at physical addr: 0x%08X'%08X\n",
                        static_cast<uint32_t>(q->head_wb_phys >> 32),
                        static_cast<uint32_t>(q->head_wb_phys));
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused) {
  (void)unused;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t buffers = count;
  uint32_t descriptors = count;
  if (count == 0 || count == 0xFFFFFFFFu) {
    buffers = block->tx_queue_count > 32 ? block->tx_queue_count : 32;
    descriptors = kDefaultTxDescriptors;
  }
  if (handle->TxPool.Count == 0) {
    VekStatus status = _VekAllocateTransmitBuffers(handle, buffers, _VekSultoBufferSize(), 0);
    if (status != VEK_SUCCESS && status != VEK_RESOURCE_ALLOCATION_PARTIAL) return status;
  }
  if (block->tx_queues == nullptr) return VEK_SUCCESS;
  for (uint32_t q = 0; q < block->tx_queue_count; ++q) {
    VekStatus status = _VekSultoAllocateTransmitResourcesPerQueue(handle, descriptors, q);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP,
                          "%s: ERROR: Cannot allocate resources for all queues (%d), stopped at Q "
                          "%d\n",
                          __func__, static_cast<int>(block->tx_queue_count), static_cast<int>(q));
      return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr) return VEK_INVALID_PARAMETER;
  if (q->ring != nullptr) {
    Print(VEK_DEBUG_QUEUE_SETUP, "Freeing RX descriptors.\n");
    _VekFreeDeviceDmaMemory(handle, q->ring, SULTO_SOURCE, __LINE__);
    q->ring = nullptr;
    q->ring_phys = 0;
  }
  SULTO_FREE(q->shadow);
  q->shadow = nullptr;
  if (q->buffers != nullptr) {
    Print(VEK_DEBUG_QUEUE_SETUP, "Freeing RX buffers.\n");
    for (uint32_t i = 0; i < q->buffer_count; ++i) {
      _VekFreeDeviceDmaMemory(handle, q->buffers[i], SULTO_SOURCE, __LINE__);
    }
  }
  SULTO_FREE(q->buffers);
  SULTO_FREE(q->buffer_phys);
  q->buffers = nullptr;
  q->buffer_phys = nullptr;
  q->buffer_count = 0;
  return VEK_SUCCESS;
}

VekStatus _VekSultoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s (Queue=%4d)\n",
                      __func__, static_cast<int>(queue));
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (q->ring == nullptr) {
    q->desc_count = RoundedCount(count, kDefaultRxDescriptors);
    if (q->desc_count == 0) {
      Print(VEK_DEBUG_DEVICE_SETUP, "RX descriptor count is zero - skipping allocation.\n");
      (void)_VekSultoFreeReceiveResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    Print(VEK_DEBUG_DEVICE_SETUP, "Allocating RX descriptors ring\n");
    q->ring = _VekAllocateDeviceDmaMemory(handle, q->desc_count * SULTO_RX_DESC_SIZE, 4096,
                                          &q->ring_phys, SULTO_SOURCE, __LINE__);
    q->shadow = static_cast<uint8_t*>(SULTO_ALLOCATE(q->desc_count * SULTO_RX_DESC_SIZE));
    if (q->ring == nullptr || q->shadow == nullptr) {
      Print(VEK_DEBUG_DEVICE_SETUP, "VekSultoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
      (void)_VekSultoFreeReceiveResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "RX descriptor ring at physical addr: 0x%08X'%08X (virtual: 0x%08X)\n",
                        static_cast<uint32_t>(q->ring_phys >> 32),
                        static_cast<uint32_t>(q->ring_phys),
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(q->ring)));
    q->head_reg = RxReg(queue, SULTO_Q_HEAD);
    q->tail_reg = RxReg(queue, SULTO_Q_TAIL);
  }
  if (q->buffers == nullptr) {
    Print(VEK_DEBUG_DEVICE_SETUP, "Allocating RX Buffers\n");
    q->buffer_phys = static_cast<uint64_t*>(SULTO_ALLOCATE(q->desc_count * sizeof(uint64_t)));
    q->buffers = static_cast<void**>(SULTO_ALLOCATE(q->desc_count * sizeof(void*)));
    if (q->buffer_phys == nullptr || q->buffers == nullptr) {
      Print(VEK_DEBUG_DEVICE_SETUP, "VekSultoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
      (void)_VekSultoFreeReceiveResourcesPerQueue(handle, queue);  // teardown goes on
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    q->buffer_count = q->desc_count;
    const uint32_t size = _VekSultoBufferSize();
    for (uint32_t i = 0; i < q->buffer_count; ++i) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "$$$ RX Buffer [%02d]:\n", static_cast<int>(i));
      q->buffers[i] = _VekAllocateDeviceDmaMemory(handle, size, 4096, &q->buffer_phys[i],
                                                  SULTO_SOURCE, __LINE__);
      if (q->buffers[i] == nullptr) {
        Print(VEK_DEBUG_DEVICE_SETUP, "VekSultoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
        (void)_VekSultoFreeReceiveResourcesPerQueue(handle, queue);  // teardown goes on
        return VEK_RESOURCE_ALLOCATION_FAILED;
      }
      VekKMemset(q->buffers[i], 0, size);
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused) {
  (void)unused;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr) return VEK_SUCCESS;
  return _VekSultoAllocateReceiveResourcesPerQueue(handle, count, 0);
}

VekStatus _VekSultoFreeReceiveResources(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s: ERROR No resourcess allocated\n", __func__);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  // Every queue is freed; the first failure is the result.
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < block->rx_queue_count; ++q) {
    VekStatus freed = _VekSultoFreeReceiveResourcesPerQueue(handle, q);
    if (status == VEK_SUCCESS) status = freed;
  }
  return status;
}

VekStatus _VekSultoFreeTransmitResources(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (_VekFreeTransmitBuffers(handle) != VEK_SUCCESS || block == nullptr ||
      block->tx_queues == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s: ERROR No resourcess allocated\n", __func__);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < block->tx_queue_count; ++q) {
    status = _VekSultoDisableQueue(handle, q, 1);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s: ERROR disable queue %d failed\n", __func__,
                          static_cast<int>(q));
    }
    VekStatus freed = _VekSultoFreeTransmitResourcesPerQueue(handle, q);
    if (status == VEK_SUCCESS) status = freed;
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Ring set-up                                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s (Queue=%4d)\n",
                      __func__, static_cast<int>(queue));
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr || q->buffers == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  Writes put{handle};
  q->ready_count = 0;
  q->desc_type = 1;
  put(SULTO_DMA_CONTROL, Read(handle, SULTO_DMA_CONTROL) | 0x110u);

  for (uint32_t i = 0; i < q->desc_count; ++i) {
    VEK_DESCRIPTOR d = {};
    SetAddress(&d, q->buffer_phys[i]);
    d.PartTwo.LowDword = d.PartOne.LowDword;
    d.PartTwo.HighDword = d.PartOne.HighDword;
    _VekReturnGenericDescriptor(RxEntry(q, i), &d, kRxKind, 0);
    memset(q->shadow + SULTO_RX_DESC_SIZE * i, 0, SULTO_RX_DESC_SIZE);
  }

  put(RxReg(queue, SULTO_Q_BASE_LOW), static_cast<uint32_t>(q->ring_phys));
  put(RxReg(queue, SULTO_Q_BASE_HIGH), static_cast<uint32_t>(q->ring_phys >> 32));
  put(RxReg(queue, SULTO_Q_LENGTH), q->desc_count * SULTO_RX_DESC_SIZE);
  uint32_t limit = VekGetMaximumContiguousAllocationSize();
  uint32_t bufferSize = _VekSultoRxBufferSizeValue(limit);
  if (limit < SULTO_MAX_BUFFER_SIZE) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Setting PCIE_SRRCTL to 0x%08x (sizeof(VEK_DESCRIPTOR)=%d)\n", bufferSize,
                        static_cast<int>(sizeof(VEK_DESCRIPTOR)));
  }
  put(RxReg(queue, SULTO_Q_RX_BUFFER_SIZE), bufferSize);
  put(RxReg(queue, SULTO_Q_RX_DESC_CONTROL), 0x301);

  q->head_reg = RxReg(queue, SULTO_Q_HEAD);
  q->tail_reg = RxReg(queue, SULTO_Q_TAIL);
  put(q->head_reg, 0);
  put(q->tail_reg, q->desc_count - 1);
  q->next_index = 0;
  put(RxReg(queue, SULTO_Q_HINTS), 0);
  put(RxReg(queue, SULTO_Q_CONTROL), Read(handle, RxReg(queue, SULTO_Q_CONTROL)) | 0xFDu);
  put(q->tail_reg, q->desc_count - 1);
  return put.status;
}

VekStatus _VekSultoSetupReceiveStructures(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "%s: initializing receive structures for all RX queues\n", __func__);
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  // Queues without a ring are left alone.
  for (uint32_t q = 0; q < block->rx_queue_count; ++q) {
    const SultoRxQueue& rx = block->rx_queues[q];
    if (rx.ring == nullptr || rx.buffers == nullptr) continue;
    VekStatus status = _VekSultoSetupReceiveStructuresPerQueue(handle, q);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (type != 1 || block == nullptr || block->rx_queues == nullptr || block->rx_queue_count == 0) {
    return VEK_INVALID_PARAMETER;
  }
  for (uint32_t q = 0; q < block->rx_queue_count; ++q) {
    SultoRxQueue* rx = &block->rx_queues[q];
    if (rx->desc_type == 1) continue;
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Setting descriptor type %d in queue %d\n",
                        static_cast<int>(type), static_cast<int>(q));
    rx->desc_type = 1;
    if (rx->ring != nullptr) {
      VekStatus status = _VekSultoSetupReceiveStructuresPerQueue(handle, q);
      if (status != VEK_SUCCESS) return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetupTransmitStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  Writes put{handle};
  VekKMemset(q->ring, 0, q->desc_count * SULTO_TX_DESC_SIZE);
  q->next_index = 0;
  q->free_count = q->desc_count;
  for (uint32_t i = 0; i < q->desc_count; ++i) q->buffer_slots[i] = SULTO_TX_SLOT_NONE;
  q->spare_index = 0;
  put(TxReg(queue, SULTO_Q_BASE_LOW), static_cast<uint32_t>(q->ring_phys));
  put(TxReg(queue, SULTO_Q_BASE_HIGH), static_cast<uint32_t>(q->ring_phys >> 32));
  put(TxReg(queue, SULTO_Q_LENGTH), q->desc_count * SULTO_TX_DESC_SIZE);
  q->head_reg = TxReg(queue, SULTO_Q_HEAD);
  q->tail_reg = TxReg(queue, SULTO_Q_TAIL);
  put(q->head_reg, 0);
  put(q->tail_reg, 0);
  put(TxReg(queue, SULTO_Q_HINTS), 0);
  put(TxReg(queue, SULTO_Q_TX_DESC_FETCH), 1);
  put(TxReg(queue, SULTO_Q_TX_BINDING), 0);
  put(TxReg(queue, SULTO_Q_TX_DESC_CACHE), 8u * queue | 0x50000u);
  if (put.status != VEK_SUCCESS) return put.status;
  VekStatus status = _VekSultoSetQueueTxMode(handle, queue, handle->TransmitMode);
  if (status != VEK_SUCCESS) return status;
  put(TxReg(queue, SULTO_Q_CONTROL),
      Read(handle, TxReg(queue, SULTO_Q_CONTROL)) | SULTO_Q_TX_ENABLE);
  return put.status;
}

VekStatus _VekSultoSetupTransmitStructures(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "%s: initializing transmit structures for all TX queues\n", __func__);
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  // Queues without a ring are left alone.
  for (uint32_t q = 0; q < block->tx_queue_count; ++q) {
    if (block->tx_queues[q].ring == nullptr) continue;
    VekStatus status = _VekSultoSetupTransmitStructuresPerQueue(handle, q);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetupTxRxResources(VekAdapterHandle handle) {
  VekStatus status = _VekSultoSetupReceiveStructures(handle);
  if (status != VEK_SUCCESS) return status;
  Print(VEK_DEBUG_DESC_SETUP, "Setting DGLORTMAP registers\n");
  Writes put{handle};
  for (uint32_t i = 0; i < 8; ++i) put(sulto_glort_map(i), 0xFFFF0000u);
  if (put.status != VEK_SUCCESS) return put.status;
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                      "_VekSultoSetupTxRxResources: Set TX mode on all queues to %s\n",
                      ModeName(handle->TransmitMode));
  return _VekSultoSetupTransmitStructures(handle);
}

/* ------------------------------------------------------------------------ */
/* Queue selection, units and disabling                                     */
/* ------------------------------------------------------------------------ */

uint8_t _VekSultoIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  if (transmit != 0)
    return (Read(handle, TxReg(queue, SULTO_Q_CONTROL)) & SULTO_Q_TX_ENABLE) != 0 ? 1 : 0;
  return (Read(handle, RxReg(queue, SULTO_Q_CONTROL)) & SULTO_Q_RX_ENABLE) != 0 ? 1 : 0;
}

VekStatus _VekSultoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->tx_queues == nullptr || queue >= block->tx_queue_count) {
    return VEK_INVALID_PARAMETER;
  }
  block->current_tx_queue = queue;
  VekStatus status = VEK_SUCCESS;
  if (block->tx_queues[queue].ring == nullptr) {
    status = _VekSultoAllocateTransmitResourcesPerQueue(handle, 0xFFFFFFFFu, queue);
    if (status == VEK_SUCCESS) status = _VekSultoSetupTransmitStructuresPerQueue(handle, queue);
  }
  if (!_VekSultoIsQueueEnabled(handle, queue, 1)) {
    VekStatus written = Write(handle, TxReg(queue, SULTO_Q_CONTROL),
                              Read(handle, TxReg(queue, SULTO_Q_CONTROL)) | SULTO_Q_TX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

VekStatus _VekSultoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr || queue >= block->rx_queue_count) {
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  block->current_rx_queue = queue;
  VekStatus status = VEK_SUCCESS;
  if (block->rx_queues[queue].ring == nullptr) {
    status = _VekSultoAllocateReceiveResourcesPerQueue(handle, 0xFFFFFFFFu, queue);
    if (status == VEK_SUCCESS) status = _VekSultoSetupReceiveStructuresPerQueue(handle, queue);
  }
  if (!_VekSultoIsQueueEnabled(handle, queue, 0)) {
    VekStatus written = Write(handle, RxReg(queue, SULTO_Q_CONTROL),
                              Read(handle, RxReg(queue, SULTO_Q_CONTROL)) | SULTO_Q_RX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

uint32_t _VekSultoGetCurrentTxQueue(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  return block != nullptr ? block->current_tx_queue : 0;
}

uint32_t _VekSultoGetCurrentRxQueue(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  return block != nullptr ? block->current_rx_queue : 0;
}

uint32_t _VekSultoGetTxQueueCount(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  return block != nullptr ? block->tx_queue_count : 0;
}

uint32_t _VekSultoGetRxQueueCount(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  return block != nullptr ? block->rx_queue_count : 0;
}

VekStatus _VekSultoDisableQueue(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_QUEUE_SETUP,
                      "Entering %s. Disabling %5d %s queue.\n", __func__, static_cast<int>(queue),
                      transmit != 0 ? "Transmit" : "Receive ");
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  uint32_t count = block == nullptr ? 0
                   : transmit != 0  ? block->tx_queue_count
                                    : block->rx_queue_count;
  if (queue >= count) return VEK_INVALID_PARAMETER;
  const uint32_t reg =
      transmit != 0 ? TxReg(queue, SULTO_Q_CONTROL) : RxReg(queue, SULTO_Q_CONTROL);
  const uint32_t bit = transmit != 0 ? SULTO_Q_TX_ENABLE : SULTO_Q_RX_ENABLE;
  uint32_t value = Read(handle, reg);
  if ((value & bit) == 0) return VEK_SUCCESS;
  // A control word of all ones (the endpoint gone) never shows the enable
  // falling: waiting for it does not help.
  if (value == 0xFFFFFFFFu) {
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s: Error could not disable the %s queue no %d\n",
                        __func__, transmit != 0 ? "Tx" : "Rx", static_cast<int>(queue));
    return VEK_QUEUE_DISABLE_FAILED;
  }
  if (transmit != 0) {
    uint32_t head = Read(handle, TxReg(queue, SULTO_Q_HEAD));
    uint32_t tail = Read(handle, TxReg(queue, SULTO_Q_TAIL));
    if (head != tail) {
      VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP,
                          "_VekSultoDisableQueue: Warning: TDH = %d, TDT = %d.\n",
                          static_cast<int>(head), static_cast<int>(tail));
    }
  }
  VekStatus written = Write(handle, reg, value & ~bit);
  if (written != VEK_SUCCESS) return written;
  for (uint32_t i = 0; i < kDisablePolls; ++i) {
    VekDelayMilliseconds(5);
    if ((Read(handle, reg) & bit) == 0) return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s: Error could not disable the %s queue no %d\n",
                      __func__, transmit != 0 ? "Tx" : "Rx", static_cast<int>(queue));
  return VEK_QUEUE_DISABLE_FAILED;
}

VekStatus _VekSultoDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  return _VekSultoDisableQueue(handle, queue, 0);
}

VekStatus _VekSultoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s (to %s)\n", __func__,
                      enable != 0 ? "Enable" : "DISABLE");
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  // Every queue is handled; the first that failed (a ring that could not be
  // allocated, a queue that did not stop) is what the caller hears.
  VekStatus status = VEK_SUCCESS;
  if (enable != 0) {
    status = _VekModuleSetCurrentTxQueue(handle, block->current_tx_queue);
    VekStatus written = Write(handle, SULTO_DMA_CONTROL,
                              Read(handle, SULTO_DMA_CONTROL) | SULTO_DMA_CONTROL_TX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
  } else {
    for (uint32_t q = 0; q < block->tx_queue_count; ++q) {
      VekStatus disabled = _VekSultoDisableQueue(handle, q, 1);
      if (status == VEK_SUCCESS) status = disabled;
    }
    VekStatus written = Write(handle, SULTO_DMA_CONTROL,
                              Read(handle, SULTO_DMA_CONTROL) & ~SULTO_DMA_CONTROL_TX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

VekStatus _VekSultoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s (to %s)\n", __func__,
                      enable != 0 ? "Enable" : "DISABLE");
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekStatus status = VEK_SUCCESS;
  if (enable != 0) {
    status = _VekModuleSetCurrentRxQueue(handle, block->current_rx_queue);
    VekStatus written = Write(handle, SULTO_DMA_CONTROL,
                              Read(handle, SULTO_DMA_CONTROL) | SULTO_DMA_CONTROL_RX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
    SultoRxQueue* q = RxQueue(handle, block->current_rx_queue);
    if (q != nullptr && q->desc_count != 0) {
      written = Write(handle, q->tail_reg, q->desc_count - 1);
      if (status == VEK_SUCCESS) status = written;
    }
  } else {
    uint32_t count = block->tx_queue_count < block->rx_queue_count ? block->tx_queue_count
                                                                   : block->rx_queue_count;
    for (uint32_t q = 0; q < count; ++q) {
      VekStatus disabled = _VekSultoDisableQueue(handle, q, 0);
      if (status == VEK_SUCCESS) status = disabled;
    }
    VekStatus written = Write(handle, SULTO_DMA_CONTROL,
                              Read(handle, SULTO_DMA_CONTROL) & ~SULTO_DMA_CONTROL_RX_ENABLE);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Transmit mode                                                            */
/* ------------------------------------------------------------------------ */

uint32_t _VekSultoGetTxMode(VekAdapterHandle handle) { return handle->TransmitMode; }

VekStatus _VekSultoSetTxMode(VekAdapterHandle handle, uint32_t mode) {
  handle->TransmitMode = mode;
  VekMaskedDebugPrint(0x18, "Set the default TX mode to %s\n", ModeName(mode));
  return VEK_SUCCESS;
}

uint32_t _VekSultoGetQueueTxMode(VekAdapterHandle handle, uint32_t queue) {
  uint32_t value = 0;
  if (_VekModuleReadMacRegister32(handle, TxReg(queue, SULTO_Q_CONTROL), &value) != VEK_SUCCESS)
    return 2;
  return (value & SULTO_Q_TX_PUSH_MODE) != 0 ? 1 : 0;
}

VekStatus _VekSultoSetQueueTxMode(VekAdapterHandle handle, uint32_t queue, uint32_t mode) {
  uint32_t current = _VekSultoGetQueueTxMode(handle, queue);
  if (current == 2 || current == mode) return VEK_SUCCESS;
  VekStatus status =
      Write(handle, TxReg(queue, SULTO_Q_CONTROL), mode == 1 ? SULTO_Q_TX_PUSH_MODE : 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Error: Setting TX mode = %s on queue %d failed.\n",
                        ModeName(mode), static_cast<int>(queue));
  }
  return status;
}

VekStatus _VekSultoSetTxModeInAllQueues(VekAdapterHandle handle, uint32_t mode) {
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                      "_VekSultoSetTxModeInAllQueues: Set TX mode on all queues to %s\n",
                      ModeName(mode));
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  uint32_t count = block != nullptr ? block->tx_queue_count : 0;
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < count && status == VEK_SUCCESS; ++q) {
    status = _VekSultoSetQueueTxMode(handle, q, mode);
  }
  uint32_t first = _VekSultoGetQueueTxMode(handle, 0);
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Queue 0 is in %s mode.\n", ModeName(first));
  if (first != mode) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "Error: queue 0 TX mode=%s is different than TxMode to set = %s\n",
                        ModeName(first), ModeName(mode));
    // A queue that did not take the mode (the endpoint gone) is a failure.
    if (status == VEK_SUCCESS) status = VEK_HARDWARE_FAILURE;
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoPushDescriptor(VekAdapterHandle handle, uint32_t queue, uint32_t index,
                                  const VEK_DESCRIPTOR* descriptor) {
  if (index >= kPushDescriptors) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Error: Descriptor index too large in push mode (%d).\n",
                        static_cast<int>(index));
    return VEK_INVALID_PARAMETER;
  }
  const uint32_t words[4] = {descriptor->LowPart.LowDword, descriptor->LowPart.HighDword,
                             descriptor->HighPart.LowDword, descriptor->HighPart.HighDword};
  for (uint32_t k = 0; k < 4; ++k) {
    VekStatus status = Write(handle, PushWindow(queue, index) + k, words[k]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)options;
  if (descriptor == nullptr) return VEK_INVALID_PARAMETER;
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  // A packet must fit one pool buffer.
  if (data != nullptr && size > handle->TxPool.BufferSize && handle->TxPool.BufferSize != 0) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t free = 0;
  VekStatus status = _VekGetTransmitResourceCountOnQueue(handle, queue, &free);
  if (status != VEK_SUCCESS) return status;
  q->free_count = free;
  bool lastResort = free == 3 && (TxCommand(*descriptor) & kTxCommandBit30) != 0;
  if (free < 4 && !lastResort) return VEK_RESOURCE_UNAVAILABLE;

  const uint32_t i = q->next_index;
  if (data != nullptr) {
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(handle, queue);
    if (buffer == 0xFFFFFFFFu) return VEK_RESOURCE_UNAVAILABLE;
    q->buffer_slots[i] = buffer;
    TransmitBuffer& pool = handle->TxPool.Buffers[buffer];
    VekUtoKMemcpy(pool.VirtualAddress, data, size);
    SetAddress(descriptor, pool.PhysicalAddress);
    SetField16(descriptor, 8, static_cast<uint16_t>(size));
    if (handle->FtagFlag != 0) {
      Print(VEK_DEBUG_TRAFFIC, "Setting FTAG bit in TX descriptor\n");
      descriptor->HighPart.HighDword |= kTxFtag;
    }
    descriptor->HighPart.HighDword &= ~kTxDone;
  }
  StoreTx(q, i, descriptor);
  q->next_index = i + 1 == q->desc_count ? 0 : i + 1;
  if (handle->TransmitMode == 1) return _VekSultoPushDescriptor(handle, queue, i, descriptor);
  return Write(handle, q->tail_reg, q->next_index);
}

VekStatus _VekSultoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options) {
  uint32_t flags = options != nullptr ? *static_cast<const uint32_t*>(options) : 0;
  VEK_DESCRIPTOR descriptor = {};
  descriptor.HighPart.HighDword = kTxDefaultCommand;
  if ((flags & 0x4u) != 0) SetField16(&descriptor, 10, static_cast<uint16_t>(flags >> 16));
  if ((flags & 0x10u) != 0) descriptor.HighPart.HighDword &= ~kTxChecksumBit;
  if ((flags & 0x1u) != 0) descriptor.HighPart.HighDword |= kTxCommandBit30;
  if ((handle->OffloadMode & 0x2200Du) != 0 && handle->PacketContext.Changed != 0) {
    VekStatus status = _VekSultoSetupHwOffloadInDesc(handle, nullptr, &descriptor);
    if (status != VEK_SUCCESS) return status;
  }
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, size, options,
                                                    &descriptor);
}

VekStatus _VekSultoConfirmTransmit(VekAdapterHandle handle, SultoTxQueue* q, uint32_t tries,
                                   uint32_t queueNumber) {
  uint32_t method = VekGetCurrentResourceMethod(handle, 1);
  uint32_t last = q->next_index == 0 ? q->desc_count - 1 : q->next_index - 1;
  uint32_t tail = Read(handle, q->tail_reg);
  if (tries == 0) return VEK_TRANSMIT_TIMEOUT;
  bool done = false;
  for (uint32_t attempt = 0; attempt < tries && !done; ++attempt) {
    if (method == kMethodHeadWriteBack) {
      uint32_t head = 0;
      VekKtoUMemcpy(&head, q->head_wb, 4);
      done = head == tail;
    } else {
      done = (TxCommand(FetchTx(q, last)) & kTxDone) != 0;
    }
    if (!done) VekDelayMicroseconds(1);
  }
  if (!done) return VEK_TRANSMIT_TIMEOUT;
  // The buffer of the descriptor just confirmed.
  ReleaseSlot(handle, q, last, queueNumber);
  return VEK_SUCCESS;
}

VekStatus _VekSultoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t tries,
                                                 void* options) {
  VekStatus status = _VekSultoTransmitDataOnQueue(handle, queue, data, size, options);
  if (status != VEK_SUCCESS) return status;
  return _VekSultoConfirmTransmit(handle, TxQueue(handle, queue), tries, queue);
}

VekStatus _VekSultoTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t tries,
                                                        VEK_DESCRIPTOR* descriptor) {
  VekStatus status =
      _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, size, nullptr, descriptor);
  if (status != VEK_SUCCESS) return status;
  return _VekSultoConfirmTransmit(handle, TxQueue(handle, queue), tries, queue);
}

VekStatus _VekSultoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

VekStatus _VekSultoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t total, uint32_t size, uint32_t* count) {
  if (packets == nullptr || count == nullptr || size == 0) return VEK_INVALID_PARAMETER;
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t n = total / size;
  if (n == 0) return VEK_INVALID_PARAMETER;
  uint32_t free = 0;
  if (_VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free) != VEK_SUCCESS || free == 0) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  uint32_t* buffers = static_cast<uint32_t*>(SULTO_ALLOCATE(n * sizeof(uint32_t)));
  if (buffers == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  *count = *count == 0xFFFFFFFFu ? q->desc_count : (*count < free ? *count : free);

  const uint8_t* bytes = static_cast<const uint8_t*>(packets);
  for (uint32_t p = 0; p < n; ++p) {
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(handle, queue);
    if (buffer == 0xFFFFFFFFu) {
      if (p == 0) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Not enough buffers (%d) to transmit any of the requested packets "
                            "(%d)\n",
                            static_cast<int>(p), static_cast<int>(n));
        SULTO_FREE(buffers);
        return VEK_RESOURCE_UNAVAILABLE;
      }
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Not enough buffers (%d) to transmit all packets (%d).Only pakets that "
                          "have assigned buffer will be transmitted\n",
                          static_cast<int>(p), static_cast<int>(n));
      n = p;
      break;
    }
    buffers[p] = buffer;
    VekUtoKMemcpy(handle->TxPool.Buffers[buffer].VirtualAddress, bytes + p * size, size);
  }

  VEK_DESCRIPTOR templ = {};
  SetField16(&templ, 8, static_cast<uint16_t>(size));
  templ.HighPart.HighDword = kTxDefaultCommand;
  if (handle->FtagFlag != 0) {
    Print(VEK_DEBUG_TRAFFIC, "Setting FTAG bit in TX descriptor\n");
    templ.HighPart.HighDword |= kTxFtag;
  }
  templ.HighPart.HighDword |= kTxDone;

  uint32_t start = Read(handle, q->tail_reg) % q->desc_count;
  for (uint32_t k = 0; k < *count; ++k) {
    uint32_t i = (start + k) % q->desc_count;
    uint32_t buffer = buffers[k % n];
    if (k >= n) {
      VekStatus status = _VekIncrementTransmitBufferReferenceAt(handle, buffer, queue);
      if (status != VEK_SUCCESS) {
        SULTO_FREE(buffers);
        return status;
      }
    }
    q->buffer_slots[i] = buffer;
    SetAddress(&templ, handle->TxPool.Buffers[buffer].PhysicalAddress);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                        static_cast<int>(k % n), static_cast<int>(i), static_cast<int>(size));
    StoreTx(q, i, &templ);
  }
  SULTO_FREE(buffers);
  return VEK_SUCCESS;
}

VekStatus _VekSultoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t total, uint32_t size, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekStatus status = VEK_SUCCESS;
  if (packets != nullptr) {
    status = _VekModuleLoadPackets(handle, queue, packets, total, size, count);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count from VekLoadPackets = %d\n",
                        static_cast<int>(*count));
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    status = _VekGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (status != VEK_SUCCESS) return status;
    if (free < *count) *count = free;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "TX Packet Count = %d\n", static_cast<int>(*count));
  }
  // A full ring and an empty one look alike to the hardware.
  if (*count == q->desc_count) --*count;
  uint32_t index = q->next_index;
  for (uint32_t k = 0; k < *count && k < q->desc_count; ++k) {
    VEK_DESCRIPTOR d = FetchTx(q, index);
    d.HighPart.HighDword &= ~kTxDone;
    if (handle->FtagFlag != 0) d.HighPart.HighDword |= kTxFtag;
    VekMaskedDebugPrint(
        VEK_DEBUG_TRAFFIC, "Setting TX descriptor to: 0x%08x'%08x (Queue=%4d, Packet=%4d)\n",
        d.HighPart.HighDword, d.HighPart.LowDword, static_cast<int>(queue), static_cast<int>(k));
    StoreTx(q, index, &d);
    if (handle->TransmitMode == 1) {
      status = _VekSultoPushDescriptor(handle, queue, index, &d);
      if (status != VEK_SUCCESS) return status;
    }
    index = index + 1 == q->desc_count ? 0 : index + 1;
  }
  if (handle->TransmitMode != 1) status = Write(handle, q->tail_reg, index);
  q->next_index = index;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Counting resources                                                       */
/* ------------------------------------------------------------------------ */

namespace {

// Free descriptors from next_index on: clean ones, and finished ones whose
// buffers go back to the pool; the first one still in flight ends the walk.
uint32_t WalkFree(VekAdapterHandle handle, SultoTxQueue* q, uint32_t queue) {
  uint32_t free = 0;
  uint32_t i = q->next_index;
  for (uint32_t n = 0; n < q->desc_count; ++n) {
    VEK_DESCRIPTOR d = FetchTx(q, i);
    if (AllZero(d)) {
      ++free;
    } else if ((TxCommand(d) & kTxDone) != 0) {
      ++free;
      ReleaseSlot(handle, q, i, queue);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Desc index %d not clean, TX resources available: %d, 0x%08x'0x%08x "
                          "0x%08x'0x%08x\n",
                          static_cast<int>(i), static_cast<int>(free), d.LowPart.HighDword,
                          d.LowPart.LowDword, d.HighPart.HighDword, d.HighPart.LowDword);
      break;
    }
    i = i + 1 == q->desc_count ? 0 : i + 1;
  }
  return free;
}

}  // namespace

VekStatus _VekSultoGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count) {
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%s: ERROR: no descriptors allocated for Queue %d\n",
                        __func__, static_cast<int>(queue));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  if (VekGetCurrentResourceMethod(handle, 1) == kMethodWriteBack) {
    *count = WalkFree(handle, q, queue);
    return VEK_SUCCESS;
  }
  uint32_t head = Read(handle, q->head_reg);
  uint32_t tail = Read(handle, q->tail_reg);
  *count = head > tail ? head - tail : q->desc_count - (tail - head);
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s: (TX Queue = %X)\n", __func__, queue);
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%s: ERROR: no descriptors allocated for Queue %d\n",
                        __func__, static_cast<int>(queue));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint32_t method = VekGetCurrentResourceMethod(handle, 1);
  uint32_t available = 0;
  if (method == kMethodHeadTail || method == kMethodHeadWriteBack) {
    uint32_t head = 0;
    bool valid = true;
    if (method == kMethodHeadTail) {
      Print(VEK_DEBUG_TRAFFIC, "Using Head/Tail position for TX resource count\n");
      head = Read(handle, q->head_reg);
    } else {
      Print(VEK_DEBUG_TRAFFIC, "Using Head-Writeback to calculate TX resource count\n");
      VekKtoUMemcpy(&head, q->head_wb, 4);
      if (head >= q->desc_count) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Invalid value read from head writeback: Head = 0x%X, Descriptor "
                            "count = 0x%X\n",
                            head, q->desc_count);
        valid = false;
      }
    }
    if (valid) {
      uint32_t tail = Read(handle, q->tail_reg);
      if (head > tail) {
        available = head - tail - 1;
        VekMaskedDebugPrint(
            VEK_DEBUG_TRAFFIC,
            "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
            static_cast<int>(tail), static_cast<int>(head), static_cast<int>(q->desc_count),
            static_cast<int>(available));
      } else {
        available = q->desc_count - (tail - head) - 1;
        VekMaskedDebugPrint(
            VEK_DEBUG_TRAFFIC,
            "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
            static_cast<int>(tail), static_cast<int>(head), static_cast<int>(q->desc_count),
            static_cast<int>(available));
      }
      // The descriptors behind the head are done: their buffers go back.
      uint32_t i = head % q->desc_count;
      for (uint32_t n = 0; n < available; ++n) {
        i = i == 0 ? q->desc_count - 1 : i - 1;
        if (q->buffer_slots[i] == SULTO_TX_SLOT_NONE) break;
        ReleaseSlot(handle, q, i, queue);
      }
    }
  } else {
    Print(VEK_DEBUG_TRAFFIC, "Using Writeback for TX resource count\n");
    available = WalkFree(handle, q, queue);
    if (available != 0) --available;
  }
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d TX resources available\n",
                      static_cast<int>(available));
  *count = available;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  const uint32_t method = VekGetCurrentResourceMethod(handle, 0);
  uint32_t ready = 0;
  if (method == kMethodDefault || method == kMethodHeadTail) {
    uint32_t head = Read(handle, q->head_reg);
    uint32_t tail = Read(handle, q->tail_reg);
    ready = tail >= head ? q->desc_count - (tail - head) : head - tail;
  } else {
    uint32_t i = q->next_index;
    while (ready < q->desc_count && (Field16(FetchRx(q, i), 8) & 1u) != 0) {
      ++ready;
      i = i + 1 == q->desc_count ? 0 : i + 1;
    }
  }
  q->ready_count = ready;
  *count = ready;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t _VekSultoCheckRssInRxDesc(VekAdapterHandle handle, const uint8_t* descriptor) {
  uint32_t dword0 = 0;
  uint32_t hash = 0;
  memcpy(&dword0, descriptor, 4);
  memcpy(&hash, descriptor + 4, 4);
  uint32_t type = dword0 & 0xF;
  if (type == 0) return 0;
  handle->LastRssHash = hash;
  return type << 23;
}

VekStatus _VekSultoGiveRxDescToHardware(VekAdapterHandle handle, uint32_t queue, uint32_t index) {
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr || index >= q->desc_count) return VEK_INVALID_PARAMETER;
  VEK_DESCRIPTOR d = FetchRx(q, index);
  memcpy(q->shadow + SULTO_RX_DESC_SIZE * index, &d, SULTO_RX_DESC_SIZE);
  memset(&d, 0, sizeof(d));
  SetAddress(&d, q->buffer_phys[index]);
  d.PartTwo.LowDword = d.PartOne.LowDword;
  d.PartTwo.HighDword = d.PartOne.HighDword;
  _VekReturnGenericDescriptor(RxEntry(q, index), &d, kRxKind, 0);
  VekStatus written = Write(handle, q->tail_reg, index);
  q->next_index = index + 1 == q->desc_count ? 0 : index + 1;
  return written;
}

VekStatus _VekSultoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size, uint32_t* flags,
                                                   VEK_DESCRIPTOR* descriptor) {
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr || q->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  const uint32_t i = q->next_index;
  VEK_DESCRIPTOR d = FetchRx(q, i);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
  const uint16_t status = Field16(d, 8);
  if ((status & 1u) == 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_TRAFFIC,
        "%s: Resource not available (Queue = %d). Descriptor Physical:  %08X'%08X\n", __func__,
        static_cast<int>(queue), static_cast<uint32_t>(q->ring_phys >> 32),
        static_cast<uint32_t>(q->ring_phys));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint16_t header = Field16(d, 2);
  const uint32_t headerLength = (header >> 5) & 0x3FF;
  const bool small = (header & 0x8000u) != 0;
  const uint32_t packetLength = Field16(d, 12);
  const uint16_t vlan = Field16(d, 14);
  VekMaskedDebugPrint(
      VEK_DEBUG_TRAFFIC,
      "Descriptor index: %02d: at [0x%08x]: %08x'%08x|%08x'%08x|%08x'%08x|%08x'%08x\n",
      static_cast<int>(i), static_cast<uint32_t>(q->ring_phys) + 32 * i, d.PartOne.HighDword,
      d.PartOne.LowDword, d.PartTwo.HighDword, d.PartTwo.LowDword, d.PartThree.HighDword,
      d.PartThree.LowDword, d.PartFour.HighDword, d.PartFour.LowDword);
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                      "RX descriptor: status = 0x%04x, packet length = %d, hdr length = %d, small "
                      "= %d\n",
                      status, static_cast<int>(packetLength), static_cast<int>(headerLength),
                      small ? 1 : 0);

  if (flags != nullptr) {
    uint32_t f = (status & 0x2u) != 0 ? 1 : 0;
    if ((status & (1u << 13)) != 0) f = 0x100001;
    if ((status & (1u << 10)) != 0) f |= 0x400000;
    if ((status & ((1u << 15) | (1u << 12))) != 0) f |= 0x40;
    if ((status & ((1u << 11) | (1u << 14))) != 0) f |= 0x20;
    if ((f & 1u) != 0) f |= _VekSultoCheckRssInRxDesc(handle, bytes);
    if (vlan != 0) {
      f |= static_cast<uint32_t>(vlan) << 16;
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag = 0x%04X\n",
                          vlan);
    }
    *flags = f;
  }

  if (data != nullptr && size != nullptr && *size != 0) {
    // The copy is bound by the caller's buffer, the packet and the receive
    // buffer, whatever the descriptor claims.
    uint32_t length = *size;
    if (packetLength < length) length = packetLength;
    if (handle->MaxPacketSize < length) length = handle->MaxPacketSize;
    if (small) {
      uint32_t copied = headerLength;
      if (copied > *size) copied = *size;
      if (copied > _VekSultoBufferSize()) copied = _VekSultoBufferSize();
      length = copied;
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Length of the small packet = %d\n",
                          static_cast<int>(i), static_cast<int>(length));
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Length of the packet = %d\n", static_cast<int>(i),
                          static_cast<int>(length));
      if (packetLength > SULTO_MAX_BUFFER_SIZE) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Error: too large packet received (length = %d)\n",
                            static_cast<int>(packetLength));
      }
      if (packetLength < 15) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Error: too small packet received (length = %d)\n",
                            static_cast<int>(packetLength));
      }
    }
    VekKtoUMemcpy(data, q->buffers[i], length);
    *size = length;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Buffer Address: %08X\n", static_cast<int>(i),
                        static_cast<uint32_t>(q->buffer_phys[i]));
  }
  if (descriptor != nullptr) memcpy(descriptor, &d, sizeof(VEK_DESCRIPTOR));
  return _VekSultoGiveRxDescToHardware(handle, queue, i);
}

VekStatus _VekSultoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* flags) {
  return _VekModuleReceiveDataAndDescriptorOnQueue(handle, queue, data, size, flags, nullptr);
}

/* ------------------------------------------------------------------------ */
/* Simple operations                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  *amount = 0;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->tx_queues == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  *amount = block->tx_queues[block->current_tx_queue].desc_count;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  *amount = 0;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  *amount = block->rx_queues[block->current_rx_queue].desc_count;
  return VEK_SUCCESS;
}

uint32_t _VekSultoGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit) {
  (void)handle;
  return transmit != 0 ? 7 : 3;
}

VekStatus _VekSultoSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit) {
  const char* side = transmit != 0 ? "transmit" : "receive";
  const char* text = nullptr;
  switch (method) {
    case kMethodDefault:
      text = "Setting %s resource calculation method to default\n";
      break;
    case kMethodWriteBack:
      text = "Setting %s resource calculation method to descriptor writeback\n";
      break;
    case kMethodHeadTail:
      text = "Setting %s resource calculation method to head/tail math\n";
      break;
    case kMethodHeadWriteBack:
      if (transmit != 0) text = "Setting %s resource calculation method to head writeback\n";
      break;
    default:
      break;
  }
  if (text == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(0x18, text, side);
  if (transmit != 0) {
    handle->TxResourceMethod = method;
  } else {
    handle->RxResourceMethod = method;
  }
  return VEK_SUCCESS;
}

uint32_t _VekSultoGetRxDescriptorType(VekAdapterHandle handle) {
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->rx_queues == nullptr) return 0;
  uint32_t type = block->rx_queues[block->current_rx_queue].desc_type;
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Getting RX descriptor type %d for queue %d\n",
                      static_cast<int>(type), static_cast<int>(block->current_rx_queue));
  return type;
}

VekStatus _VekSultoGetTxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekSultoGetTxControlStructureForQueue(handle, _VekSultoGetCurrentTxQueue(handle),
                                                control);
}

VekStatus _VekSultoGetRxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekSultoGetRxControlStructureForQueue(handle, _VekSultoGetCurrentRxQueue(handle),
                                                control);
}

VekStatus _VekSultoGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  SultoTxQueue* q = TxQueue(handle, queue);
  if (q == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, q, sizeof(*q));
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  SultoRxQueue* q = RxQueue(handle, queue);
  if (q == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, q, sizeof(*q));
  return VEK_SUCCESS;
}

VekStatus _VekSultoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  (void)first;
  (void)second;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  sulto_update_hw_stats(&block->hw, &block->stats);
  return VEK_SUCCESS;
}

uint32_t _VekSultoGetHwStatFailures(VekAdapterHandle handle) {
  (void)handle;
  VekMaskedDebugPrint(0x10018, "Entering ***EMPTY*** %s\n", __func__);
  return 0;
}

VekStatus _VekSultoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  VekMaskedDebugPrint(0x10018, "Entering ***EMPTY*** %s\n", __func__);
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekSultoSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address) {
  (void)handle;
  (void)index;
  (void)address;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekSultoCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  (void)handle;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  *size = _VekSultoBufferSize();
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* MAC address                                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadMacAddressFromFlash(VekAdapterHandle handle, uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->pep_number == SULTO_PEP_UNKNOWN) {
    Print(VEK_DEBUG_FLASH, "PEP number unknown. MAC address can't be read directly from NVM");
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t position = 0;
  VekStatus status = _VekSultoGetFlashModulePointer(handle, SULTO_MODULE_MAC, &position);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get pointer for module %d.\n",
                        SULTO_MODULE_MAC);
    return status;
  }
  uint32_t word = 0;
  if (_VekModuleReadFlash32(handle, position, &word) != VEK_SUCCESS) {
    Print(VEK_DEBUG_FLASH, "Flash read failed");
    return VEK_FLASH_READ_FAILED;
  }
  // The module's pointer, big-endian in the base configuration.
  uint32_t base = (word & 0xFFu) << 16 | (word & 0xFF00u) | ((word >> 16) & 0xFFu);
  if (base == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Pointer for module %d is empty\n", SULTO_MODULE_MAC);
    return VEK_FLASH_REGION_EMPTY;
  }
  uint32_t entry = base + 8 + 8u * block->pep_number;
  uint32_t high = 0;
  uint32_t low = 0;
  if (_VekModuleReadFlash32(handle, entry, &high) != VEK_SUCCESS) {
    Print(VEK_DEBUG_FLASH, "Error while read high part of PEP MAC address");
    return VEK_FLASH_READ_FAILED;
  }
  if (_VekModuleReadFlash32(handle, entry + 4, &low) != VEK_SUCCESS) {
    Print(VEK_DEBUG_FLASH, "Error while read low part of PEP MAC address");
    return VEK_FLASH_READ_FAILED;
  }
  address[0] = static_cast<uint8_t>(low);
  address[1] = static_cast<uint8_t>(low >> 8);
  address[2] = static_cast<uint8_t>(low >> 16);
  address[3] = static_cast<uint8_t>(high >> 8);
  address[4] = static_cast<uint8_t>(high >> 16);
  address[5] = static_cast<uint8_t>(high >> 24);
  return VEK_SUCCESS;
}

VekStatus _VekSultoReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address) {
  (void)index;
  return _VekSultoReadMacAddressFromFlash(handle, address);
}

VekStatus _VekSultoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  SultoHw* hw = &block->hw;
  memset(hw->current_mac, 0, 4);
  // carry-on: an address that did not read is judged below (the endpoint
  // gone, or the stand-in address)
  (void)sulto_read_mac_addr(hw);
  // An endpoint whose first register reads all ones after the read has left
  // the bus: what was read is not its address, and none stands in for it.
  if (!_VekSultoEndpointAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  const uint8_t* mac = hw->current_mac;
  bool zero =
      mac[0] == 0 && mac[1] == 0 && mac[2] == 0 && mac[3] == 0 && mac[4] == 0 && mac[5] == 0;
  if ((mac[0] & 1u) != 0 || zero) {
    VekMaskedDebugPrint(0x240, "%s: Failed to read MAC address from Shared Code.\n", __func__);
    static const uint8_t kArbitrary[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    memcpy(hw->current_mac, kArbitrary, 6);
    VekMaskedDebugPrint(0x240, "Setting arbitrary MAC address: %02x:%02x:%02x:%02x:%02x:%02x\n",
                        mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  }
  memcpy(address, hw->current_mac, 6);
  return VEK_SUCCESS;
}
