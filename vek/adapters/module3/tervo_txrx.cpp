// The test traffic's queue resources: transmit and receive rings and
// buffers in DMA memory, the transmit-buffer pool, the programming of one
// queue's registers and of the transmit and receive units, the current
// queues, descriptor types, resource-calculation methods, the
// packet-buffer split and the freeing of every transmit buffer at a reset.

#include "vek/adapters/module3/tervo_txrx.h"

#include "vek/src/adapter/test_parameters.h"

using namespace tervo_txrx;

namespace {

// The rounded descriptor count, 0 when it does not fit a ring.
uint32_t RoundUp8(uint32_t count) { return count > 0x0FFFFFF8u ? 0 : (count + 7) & ~7u; }

uint32_t TxControlRegister(AdapterStructure* adapter, uint32_t queue) {
  return IsVf(adapter) ? VfTxQueueRegister(queue, kControl) : TxQueueRegister(queue, kControl);
}
uint32_t RxControlRegister(AdapterStructure* adapter, uint32_t queue) {
  return IsVf(adapter) ? VfRxQueueRegister(queue, kControl) : RxQueueRegister(queue, kControl);
}

// A queue stops before its ring is given back, so the device never reaches
// freed memory.
void DisableBeforeFree(AdapterStructure* adapter, uint32_t control) {
  uint32_t value = Reg(adapter, control);
  if (value & kQueueEnable) Write(adapter, control, value & ~kQueueEnable);
}

void FreeTxRecord(AdapterStructure* adapter, TervoTxControlStructure* tx, uint32_t queue) {
  if (tx->Ring != nullptr) {
    DisableBeforeFree(adapter, TxControlRegister(adapter, queue));
    _VekFreeDeviceDmaMemory(adapter, tx->Ring, TERVO_TXRX_SOURCE, __LINE__);
  }
  tx->Ring = nullptr;
  tx->RingPhysicalAddress = 0;
  if (tx->HeadWriteback != nullptr)
    _VekFreeDeviceDmaMemory(adapter, const_cast<uint32_t*>(tx->HeadWriteback), TERVO_TXRX_SOURCE,
                            __LINE__);
  tx->HeadWriteback = nullptr;
  tx->HeadWritebackPhysicalAddress = 0;
  if (tx->BufferMap != nullptr) TERVO_TXRX_FREE(tx->BufferMap);
  tx->BufferMap = nullptr;
}

void FreeRxRecord(AdapterStructure* adapter, TervoRxControlStructure* rx, uint32_t queue) {
  if (rx->Ring != nullptr) {
    DisableBeforeFree(adapter, RxControlRegister(adapter, queue));
    _VekFreeDeviceDmaMemory(adapter, rx->Ring, TERVO_TXRX_SOURCE, __LINE__);
  }
  rx->Ring = nullptr;
  rx->RingPhysicalAddress = 0;
  if (rx->Buffers != nullptr) {
    for (uint32_t i = 0; i < rx->BufferCount; ++i) {
      if (rx->Buffers[i] != nullptr)
        _VekFreeDeviceDmaMemory(adapter, rx->Buffers[i], TERVO_TXRX_SOURCE, __LINE__);
      rx->Buffers[i] = nullptr;
      if (rx->BufferPhysicalAddresses != nullptr) rx->BufferPhysicalAddresses[i] = 0;
    }
    TERVO_TXRX_FREE(rx->Buffers);
  }
  rx->Buffers = nullptr;
  if (rx->BufferPhysicalAddresses != nullptr) TERVO_TXRX_FREE(rx->BufferPhysicalAddresses);
  rx->BufferPhysicalAddresses = nullptr;
  if (rx->SaveArea != nullptr) TERVO_TXRX_FREE(rx->SaveArea);
  rx->SaveArea = nullptr;
  rx->DescriptorCount = 0;
  rx->BufferCount = 0;
}

const char* Direction(uint8_t transmit) { return transmit == 1 ? "transmit" : "receive"; }

// One direction's packet-buffer split over its eight size registers.
void SplitPacketBuffer(AdapterStructure* adapter, uint32_t base, uint32_t mode, uint32_t total,
                       const char* one, const char* eight, const char* four) {
  uint32_t share = 0, used = 0;
  if (mode == 0) {
    share = total & TERVO_PACKET_BUFFER_SIZE;
    used = 1;
    VekMaskedDebugPrint(kSetup, one, total / 1024);
  } else if (mode == 1) {
    share = (total / 8) & TERVO_PACKET_BUFFER_SIZE;
    used = 8;
    VekMaskedDebugPrint(kSetup, eight, total / 8192);
  } else if (mode == 2) {
    share = (total / 4) & TERVO_PACKET_BUFFER_SIZE;
    used = 4;
    VekMaskedDebugPrint(kSetup, four, total / 4096);
  } else {
    return;
  }
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t reg = base + 4 * i;
    uint32_t value = Reg(adapter, reg);
    if (i < used) {
      if ((value & TERVO_PACKET_BUFFER_SIZE) != share) Write(adapter, reg, share);
    } else if ((value & TERVO_PACKET_BUFFER_SIZE) != 0) {
      Write(adapter, reg, value & ~TERVO_PACKET_BUFFER_SIZE);
    }
  }
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Shared helpers of the traffic files                                      */
/* ------------------------------------------------------------------------ */

void* tervo_txrx::Allocate(uint32_t size, const char* source, int line) {
  void* block = _VekAllocateMemory(size, source, line);
  if (block != nullptr) ++Global_TervoBlocksHeld;
  return block;
}

void tervo_txrx::Free(void* block, const char* source, int line) {
  if (block != nullptr) --Global_TervoBlocksHeld;
  _VekFreeMemory(block, source, line);
}

void tervo_txrx::ReleaseMapEntry(AdapterStructure* adapter, TervoTxControlStructure* tx,
                                 uint32_t index, uint32_t queue) {
  if (tx->BufferMap != nullptr && index < tx->DescriptorCount && tx->BufferMap[index] != kNone)
    (void)_VekReleaseTransmitBufferAt(adapter, &tx->BufferMap[index], queue);
}

/* ------------------------------------------------------------------------ */
/* Allocation and release                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoAllocateTransmitResources(VekAdapterHandle handle, uint32_t amount,
                                             uint32_t second) {
  (void)second;
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  bool defaults = amount == 0 || amount == kNone;
  VekStatus pool = VEK_SUCCESS;
  if (adapter->TxPool.Buffers == nullptr) {
    uint32_t count = defaults ? (block->TxQueueCount > 64 ? block->TxQueueCount : 64) : amount;
    pool = _VekAllocateTransmitBuffers(adapter, count, BufferSize(), 0);
    if (pool != VEK_SUCCESS && pool != VEK_RESOURCE_ALLOCATION_PARTIAL) return pool;
  }
  if (block->TxQueues == nullptr || block->TxQueueCount == 0) return pool;
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    uint32_t count = defaults ? (q == 0 ? 32 : 8) : amount;
    VekStatus status =
        _VekTervoAllocateTransmitResourcesPerQueue(handle, count, &block->TxQueues[q]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t amount,
                                                     TervoTxControlStructure* tx) {
  AdapterStructure* adapter = handle;
  if (tx == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  bool failed = false;
  if (tx->Ring == nullptr) {
    if (amount == 0 || amount == kNone) amount = 64;
    uint32_t count = RoundUp8(amount);
    tx->DescriptorCount = count;
    if (count == 0) {
      failed = true;
    } else {
      tx->Ring = _VekAllocateDeviceDmaMemory(handle, count * 16, 4096, &tx->RingPhysicalAddress,
                                             TERVO_TXRX_SOURCE, __LINE__);
      tx->BufferMap = static_cast<uint32_t*>(TERVO_TXRX_ALLOCATE(count * 4));
      if (tx->Ring == nullptr || tx->BufferMap == nullptr) {
        failed = true;
      } else {
        for (uint32_t i = 0; i < count; ++i) tx->BufferMap[i] = kNone;
      }
    }
  }
  if (!failed && tx->HeadWriteback == nullptr) {
    tx->HeadWriteback = static_cast<volatile uint32_t*>(_VekAllocateDeviceDmaMemory(
        handle, 4, 16, &tx->HeadWritebackPhysicalAddress, TERVO_TXRX_SOURCE, __LINE__));
    if (tx->HeadWriteback == nullptr) failed = true;
  }
  if (failed) {
    TervoAdapterInterface* block = _VekTervoInterface(handle);
    uint32_t queue = block != nullptr && block->TxQueues != nullptr
                         ? static_cast<uint32_t>(tx - block->TxQueues)
                         : 0;
    FreeTxRecord(adapter, tx, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->RxQueues == nullptr) return VEK_SUCCESS;
  return _VekTervoAllocateReceiveResourcesPerQueue(handle, count, second, 0);
}

VekStatus _VekTervoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t second, uint32_t queue) {
  (void)second;
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  if (count == 0 || count == kNone) count = queue == 0 ? 64 : 8;
  if (rx->Ring == nullptr) {
    uint32_t n = RoundUp8(count);
    if (n == 0) {
      VekMaskedDebugPrint(kSetup, "RX descriptor count is zero - skipping allocation.\n");
      FreeRxRecord(adapter, rx, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    rx->DescriptorCount = n;
    rx->Ring = _VekAllocateDeviceDmaMemory(handle, n * 16, 4096, &rx->RingPhysicalAddress,
                                           TERVO_TXRX_SOURCE, __LINE__);
    rx->SaveArea = TERVO_TXRX_ALLOCATE(n * 16);
    if (rx->Ring == nullptr || rx->SaveArea == nullptr) {
      FreeRxRecord(adapter, rx, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    memset(rx->SaveArea, 0, n * 16);
  }
  if (rx->BufferPhysicalAddresses != nullptr && rx->Buffers != nullptr) return VEK_SUCCESS;
  uint32_t n = rx->DescriptorCount;
  if (n == 0) {
    VekMaskedDebugPrint(kSetup, "RX buffers count is zero - skipping allocation.\n");
    FreeRxRecord(adapter, rx, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  rx->BufferPhysicalAddresses = static_cast<uint64_t*>(TERVO_TXRX_ALLOCATE(n * 8));
  rx->Buffers = static_cast<void**>(TERVO_TXRX_ALLOCATE(n * static_cast<uint32_t>(sizeof(void*))));
  bool failed = rx->BufferPhysicalAddresses == nullptr || rx->Buffers == nullptr;
  if (!failed) {
    memset(rx->BufferPhysicalAddresses, 0, n * 8);
    memset(rx->Buffers, 0, n * sizeof(void*));
    rx->BufferCount = n;
    uint32_t size = BufferSize();
    for (uint32_t i = 0; i < n && !failed; ++i) {
      rx->Buffers[i] = _VekAllocateDeviceDmaMemory(
          handle, size, 4096, &rx->BufferPhysicalAddresses[i], TERVO_TXRX_SOURCE, __LINE__);
      if (rx->Buffers[i] == nullptr)
        failed = true;
      else
        VekKMemset(rx->Buffers[i], 0, size);
    }
  }
  if (failed) {
    VekMaskedDebugPrint(kSetup, "VekTervoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
    FreeRxRecord(adapter, rx, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  TervoRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  FreeRxRecord(handle, rx, queue);
  return VEK_SUCCESS;
}

VekStatus _VekTervoFreeReceiveResources(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->RxQueues == nullptr) return VEK_SUCCESS;
  for (uint32_t q = 0; q < block->RxQueueCount; ++q) FreeRxRecord(handle, &block->RxQueues[q], q);
  return VEK_SUCCESS;
}

VekStatus _VekTervoFreeTransmitResources(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block != nullptr && block->TxQueues != nullptr) {
    for (uint32_t q = 0; q < block->TxQueueCount; ++q) FreeTxRecord(handle, &block->TxQueues[q], q);
  }
  return _VekFreeTransmitBuffers(handle);
}

void _VekTervoReleaseTestResources(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->Tuple.Filters != nullptr) VEK_FREE(adapter->Tuple.Filters);
  adapter->Tuple.Filters = nullptr;
  if (adapter->FlowDirector.Filters != nullptr) VEK_FREE(adapter->FlowDirector.Filters);
  adapter->FlowDirector.Filters = nullptr;
}

void _VekTervoReleaseIpSecAssociations(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->IpSec.Associations == nullptr) return;
  VEK_FREE(adapter->IpSec.Associations);
  adapter->IpSec.Associations = nullptr;
  VekMaskedDebugPrint(0x400, "Freed IpSec Sa Info structures.\n");
}

VekStatus _VekTervoMoveAndSetupRxResourcesToQueue(VekAdapterHandle handle, uint32_t destination,
                                                  uint32_t source) {
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* to = RxRecord(adapter, destination);
  TervoRxControlStructure* from = RxRecord(adapter, source);
  if (to == nullptr || from == nullptr || to == from || to->Ring != nullptr)
    return VEK_INVALID_ADAPTER_HANDLE;
  *to = *from;
  memset(from, 0, sizeof(*from));
  bool failed = to->Buffers == nullptr || to->BufferPhysicalAddresses == nullptr;
  uint32_t size = BufferSize();
  for (uint32_t i = 0; !failed && i < to->BufferCount; ++i) {
    if (to->Buffers[i] == nullptr)
      failed = true;
    else
      VekKMemset(to->Buffers[i], 0, size);
  }
  if (failed) {
    FreeRxRecord(adapter, to, destination);
    memset(to, 0, sizeof(*to));
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  // The source queue's registers still point at the ring it gave away.
  DisableBeforeFree(adapter, RxControlRegister(adapter, source));
  (void)_VekTervoSetupReceiveStructuresPerQueue(handle, destination);
  _VekTervoInterface(handle)->CurrentRxQueue = destination;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Queue set-up                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetupTransmitStructuresPerQueue(VekAdapterHandle handle,
                                                   TervoTxControlStructure* tx, uint32_t queue) {
  AdapterStructure* adapter = handle;
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekKMemset(tx->Ring, 0, tx->DescriptorCount * 16);
  tx->NextToUse = 0;
  tx->FreeResources = tx->DescriptorCount;
  for (uint32_t i = 0; i < tx->DescriptorCount; ++i) tx->BufferMap[i] = kNone;
  tx->Spare = 0;
  if (IsVf(adapter)) {
    _VekTervoVirtWriteTransmitRegisterDefaults(adapter, tx, queue);
    return VEK_SUCCESS;
  }
  Write(adapter, TxQueueRegister(queue, kBaseLow), static_cast<uint32_t>(tx->RingPhysicalAddress));
  Write(adapter, TxQueueRegister(queue, kBaseHigh),
        static_cast<uint32_t>(tx->RingPhysicalAddress >> 32));
  Write(adapter, TxQueueRegister(queue, kLength), tx->DescriptorCount * 16);
  tx->HeadRegister = TxQueueRegister(queue, kHead);
  tx->TailRegister = TxQueueRegister(queue, kTail);
  Write(adapter, tx->HeadRegister, 0);
  Write(adapter, tx->TailRegister, 0);
  if (adapter->TxResourceMethod == 4 && tx->HeadWriteback != nullptr) {
    VekMaskedDebugPrint(0x8, "Turning on head write-back feature.\n");
    Write(adapter, TxQueueRegister(queue, kWritebackLow),
          static_cast<uint32_t>(tx->HeadWritebackPhysicalAddress) | 1);
    Write(adapter, TxQueueRegister(queue, kWritebackHigh),
          static_cast<uint32_t>(tx->HeadWritebackPhysicalAddress >> 32));
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  AdapterStructure* adapter = handle;
  if (IsRevision0(adapter)) return _VekTervoTa01Rev0SetupReceiveStructuresPerQueue(handle, queue);
  if (IsVf(adapter)) return _VekTervoVirtSetupReceiveStructuresPerQueue(adapter, queue);
  return _VekTervoSetupReceiveStructuresPerQueueEx(handle, queue);
}

VekStatus tervo_txrx::SetupReceiveRing(AdapterStructure* adapter, uint32_t queue, bool inverted) {
  VekAdapterHandle handle = adapter;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr) return VEK_SUCCESS;
  rx->HeadRegister = RxQueueRegister(queue, kHead);
  rx->TailRegister = RxQueueRegister(queue, kTail);
  rx->FoundResources = 0;
  for (uint32_t i = 0; i < rx->DescriptorCount; ++i) {
    VEK_DESCRIPTOR d = {};
    uint64_t address = rx->Buffers != nullptr ? rx->BufferPhysicalAddresses[i] : 0;
    SetAddress(&d, 0, address);
    if (rx->DescriptorType == 1) SetAddress(&d, 1, address);
    if (inverted) Invert(&d);
    Store(rx->Ring, i, &d);
  }
  memset(rx->SaveArea, 0, rx->DescriptorCount * 16);
  uint32_t control = RxQueueRegister(queue, kControl);
  Write(adapter, control, Reg(adapter, control) | kQueueEnable);
  (void)_VekTervoSetupRxDefaultsOnQueue(handle, queue);
  Write(adapter, RxQueueRegister(queue, kBaseLow), static_cast<uint32_t>(rx->RingPhysicalAddress));
  Write(adapter, RxQueueRegister(queue, kBaseHigh),
        static_cast<uint32_t>(rx->RingPhysicalAddress >> 32));
  Write(adapter, RxQueueRegister(queue, kLength), rx->DescriptorCount * 16);
  Write(adapter, rx->HeadRegister, 0);
  Write(adapter, rx->TailRegister, rx->DescriptorCount - 1);
  rx->NextToClean = 0;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupReceiveStructuresPerQueueEx(VekAdapterHandle handle, uint32_t queue) {
  return tervo_txrx::SetupReceiveRing(handle, queue, false);
}

VekStatus _VekTervoSetupRxDefaultsOnQueue(VekAdapterHandle handle, uint32_t queue) {
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  uint32_t size = BufferSize();
  Write(adapter, TERVO_FCTRL, Reg(adapter, TERVO_FCTRL) | 0x702);
  uint32_t reg = RxBufferSizeRegister(queue);
  uint32_t value = Reg(adapter, reg) & ~(0x3Fu | 0x3F00u | 0x06000000u);
  value |= size % 1024 == 0 ? size / 1024 : 2;
  value |= (rx != nullptr ? rx->DescriptorType & 3 : 0) << 25;
  Write(adapter, reg, value);
  VekMaskedDebugPrint(kSetup, "Wrote 0x%08x to the SRRCTL%d\n", value, queue);
  if (IsLaterGeneration(adapter)) {
    uint32_t pool = 0xF000 + 4 * queue;
    uint32_t vmolr = Reg(adapter, pool) | 0x19000000;
    Write(adapter, pool, vmolr);
    VekMaskedDebugPrint(kSetup, "Wrote 0x%08x to the VMOLR\n", vmolr);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupRxDefaults(VekAdapterHandle handle) {
  return _VekTervoSetupRxDefaultsOnQueue(handle, 0);
}

VekStatus _VekTervoSetupTxDefaults(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  Write(adapter, TERVO_MAC_CONTROL, Reg(adapter, TERVO_MAC_CONTROL) | 0x404);
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  uint32_t frame = largest <= 0x3FFF ? largest + 4 : 0x4004;
  uint32_t value = (Reg(adapter, TERVO_MAX_FRAME) & 0xFFFF) | (frame << 16);
  Write(adapter, TERVO_MAX_FRAME, value);
  VekMaskedDebugPrint(kSetup, "Wrote 0x%08x to MHADD reg\n", value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTxRxResources(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  (void)_VekTervoSetupReceiveStructuresPerQueue(handle, 0);
  for (uint32_t q = 0; block->TxQueues != nullptr && q < block->TxQueueCount; ++q)
    (void)_VekTervoSetupTransmitStructuresPerQueue(handle, &block->TxQueues[q], q);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Units, queues and their settings                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || queue >= block->RxQueueCount) return VEK_INVALID_PARAMETER;
  uint32_t control = RxQueueRegister(queue, kControl);
  Write(handle, control, Reg(handle, control) & ~kQueueEnable);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (enable) {
    (void)_VekModuleSetCurrentTxQueue(handle, block->CurrentTxQueue);
    if (IsLaterGeneration(adapter))
      Write(adapter, TERVO_TX_DMA_CONTROL, Reg(adapter, TERVO_TX_DMA_CONTROL) | 1);
    return VEK_SUCCESS;
  }
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    if (!_VekModuleIsQueueEnabled(handle, q, 1)) continue;
    uint32_t control = TxQueueRegister(q, kControl);
    Write(adapter, control, Reg(adapter, control) & ~kQueueEnable);
  }
  if (IsLaterGeneration(adapter))
    Write(adapter, TERVO_TX_DMA_CONTROL, Reg(adapter, TERVO_TX_DMA_CONTROL) & ~1u);
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoSetReceiveUnitSteps(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t value = Reg(adapter, TERVO_RX_CONTROL);
  if (enable) {
    uint32_t queue = block->CurrentRxQueue;
    uint32_t control = RxQueueRegister(queue, kControl);
    Write(adapter, control, Reg(adapter, control) | kQueueEnable);
    TervoRxControlStructure* rx = RxRecord(adapter, queue);
    // A queue without a ring has no tail to post.
    if (rx != nullptr && rx->DescriptorCount != 0)
      Write(adapter, RxQueueRegister(queue, kTail), rx->DescriptorCount - 1);
    value |= 1;
  } else {
    value &= ~1u;
  }
  (void)tervo_enable_rx_dma(&block->Hw, value);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  return _VekTervoAnswered(handle, _VekTervoSetReceiveUnitSteps(handle, enable));
}

VekStatus _VekTervoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_SUCCESS;
  if (queue < block->TxQueueCount && block->TxQueues != nullptr) {
    block->CurrentTxQueue = queue;
    TervoTxControlStructure* tx = &block->TxQueues[queue];
    if (tx->Ring == nullptr) {
      status = _VekTervoAllocateTransmitResources(handle, kNone, 0);
      if (status == VEK_SUCCESS) (void)_VekTervoSetupTransmitStructuresPerQueue(handle, tx, queue);
    }
    uint32_t control = TxQueueRegister(queue, kControl);
    uint32_t value = Reg(adapter, control);
    if ((value & kQueueEnable) == 0) {
      Write(adapter, control, value | kQueueEnable);
      if (block->Hw.mac.fixed_link == 1) VekDelayMicroseconds(100);
    }
  } else {
    status = VEK_INVALID_PARAMETER;
  }
  if (adapter->OffloadMode == 0x100000) (void)_VekModuleEnableTxRoundRobinQueue(handle);
  return status;
}

VekStatus _VekTervoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->RxQueues == nullptr || queue >= block->RxQueueCount)
    return VEK_INVALID_ADAPTER_HANDLE;
  block->CurrentRxQueue = queue;
  if (block->RxQueues[queue].Ring != nullptr) return VEK_SUCCESS;
  VekStatus status = _VekTervoAllocateReceiveResourcesPerQueue(handle, 0, 0, queue);
  if (status == VEK_SUCCESS) status = _VekTervoSetupReceiveStructuresPerQueue(handle, queue);
  return status;
}

uint32_t _VekTervoGetCurrentTxQueue(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block != nullptr ? block->CurrentTxQueue : 0;
}
uint32_t _VekTervoGetCurrentRxQueue(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block != nullptr ? block->CurrentRxQueue : 0;
}
uint32_t _VekTervoGetTxQueueCount(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block != nullptr ? block->TxQueueCount : 0;
}
uint32_t _VekTervoGetRxQueueCount(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block != nullptr ? block->RxQueueCount : 0;
}

uint8_t _VekTervoIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || queue >= (transmit ? block->TxQueueCount : block->RxQueueCount)) return 0;
  uint32_t control = transmit ? TxQueueRegister(queue, kControl) : RxQueueRegister(queue, kControl);
  return (Reg(handle, control) & kQueueEnable) != 0 ? 1 : 0;
}

VekStatus _VekTervoSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || type > 1) return VEK_INVALID_PARAMETER;
  for (uint32_t q = 0; block->TxQueues != nullptr && q < block->TxQueueCount; ++q) {
    if (block->TxQueues[q].DescriptorType == type) continue;
    VekMaskedDebugPrint(kSetup, "Setting TX descriptor type %d for queue %d\n", type, q);
    block->TxQueues[q].DescriptorType = type;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || type > 1 || block->RxQueues == nullptr || block->RxQueueCount == 0)
    return VEK_INVALID_PARAMETER;
  for (uint32_t q = 0; q < block->RxQueueCount; ++q) {
    TervoRxControlStructure& rx = block->RxQueues[q];
    if (rx.DescriptorType == type) continue;
    VekMaskedDebugPrint(kSetup, "Setting descriptor type %d in queue %d\n", type, q);
    rx.DescriptorType = type;
    if (rx.Ring != nullptr) (void)_VekTervoSetupReceiveStructuresPerQueue(handle, q);
  }
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetTxDescriptorType(VekAdapterHandle handle) {
  TervoTxControlStructure* tx = TxRecord(handle, _VekTervoGetCurrentTxQueue(handle));
  uint32_t type = tx != nullptr ? tx->DescriptorType : 0;
  VekMaskedDebugPrint(kSetup, "Getting TX descriptor type %d for queue %d\n", type,
                      _VekTervoGetCurrentTxQueue(handle));
  return type;
}

uint32_t _VekTervoGetRxDescriptorType(VekAdapterHandle handle) {
  TervoRxControlStructure* rx = RxRecord(handle, _VekTervoGetCurrentRxQueue(handle));
  uint32_t type = rx != nullptr ? rx->DescriptorType : 0;
  VekMaskedDebugPrint(kSetup, "Getting RX descriptor type %d for queue %d\n", type,
                      _VekTervoGetCurrentRxQueue(handle));
  return type;
}

VekStatus _VekTervoSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit) {
  AdapterStructure* adapter = handle;
  static const char* const kTexts[] = {
      "Setting %s resource calculation method to default\n",
      "Setting %s resource calculation method to descriptor writeback\n",
      "Setting %s resource calculation method to head/tail math\n",
  };
  if (method <= 2) {
    VekMaskedDebugPrint(kSetup, kTexts[method], Direction(transmit));
  } else if (method == 4 && transmit == 1) {
    VekMaskedDebugPrint(kSetup, "Setting %s resource calculation method to head writeback\n",
                        Direction(transmit));
  } else {
    return VEK_INVALID_PARAMETER;
  }
  if (transmit == 1)
    adapter->TxResourceMethod = method;
  else
    adapter->RxResourceMethod = method;
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit) {
  (void)handle;
  return transmit ? 7 : 3;
}

VekStatus _VekTervoGetRxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekTervoGetRxControlStructureForQueue(handle, _VekTervoGetCurrentRxQueue(handle),
                                                control);
}
VekStatus _VekTervoGetTxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekTervoGetTxControlStructureForQueue(handle, _VekTervoGetCurrentTxQueue(handle),
                                                control);
}

VekStatus _VekTervoGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  TervoRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr || control == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, rx, sizeof(*rx));
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  TervoTxControlStructure* tx = TxRecord(handle, queue);
  if (tx == nullptr || control == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, tx, sizeof(*tx));
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  TervoTxControlStructure* tx = TxRecord(handle, _VekTervoGetCurrentTxQueue(handle));
  *amount = tx != nullptr && tx->Ring != nullptr ? tx->DescriptorCount : 0;
  return *amount != 0 ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekTervoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  TervoRxControlStructure* rx = RxRecord(handle, _VekTervoGetCurrentRxQueue(handle));
  *amount = rx != nullptr && rx->Ring != nullptr ? rx->DescriptorCount : 0;
  return *amount != 0 ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekTervoGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                              uint32_t* second, uint8_t* flag) {
  AdapterStructure* adapter = handle;
  uint32_t pools = 1, other = 1;
  uint8_t third = 1;
  if (adapter->MacType == TERVO_MACTYPE_TA01) {
    pools = 16;
    other = 8;
    third = 0;
  } else if (IsLaterGeneration(adapter)) {
    pools = 64;
    other = 2;
    third = 1;
  }
  if (poolCount != nullptr) *poolCount = pools;
  if (second != nullptr) *second = other;
  if (flag != nullptr) *flag = third;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Packet buffers                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetNumberOfRxPB(VekAdapterHandle handle, uint32_t mode) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  SplitPacketBuffer(handle, TERVO_RX_PACKET_BUFFER, mode, block->RxPacketBufferSize,
                    "Setting RX FIFO size to %dK\n", "Setting RX FIFO size to 8 buffers of %dK\n",
                    "Setting RX FIFO size to 4 buffers of %dK\n");
  block->RxPacketBufferCount = mode;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetNumberOfTxPB(VekAdapterHandle handle, uint32_t mode) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (mode > 2) return VEK_INVALID_PARAMETER;
  SplitPacketBuffer(handle, TERVO_TX_PACKET_BUFFER, mode, block->TxPacketBufferSize,
                    "Setting TX FIFO size to %dK\n", "Setting TX FIFO size to 8 buffers of %dK\n",
                    "Setting TX FIFO size to 4 buffers of %dK\n");
  block->TxPacketBufferCount = mode;
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetNumberOfTxPB(VekAdapterHandle handle, uint32_t* mode) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = block->TxPacketBufferCount;
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetNumberOfRxPB(VekAdapterHandle handle, uint32_t* mode) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = block->RxPacketBufferCount;
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetTxControlPointer(VekAdapterHandle handle, TervoTxControlStructure** record) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (record == nullptr) return VEK_INVALID_PARAMETER;
  *record = TxRecord(handle, _VekTervoGetCurrentTxQueue(handle));
  return VEK_SUCCESS;
}

VekStatus _VekTervoResetAllTransmitBuffers(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->TxQueues == nullptr) return VEK_SUCCESS;
  (void)_VekResetAllTransmitBuffers(_VekHandleToStructurePtr(handle));
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    TervoTxControlStructure& queue = block->TxQueues[q];
    if (queue.BufferMap == nullptr) continue;
    for (uint32_t i = 0; i < queue.DescriptorCount; ++i) queue.BufferMap[i] = 0xFFFFFFFF;
  }
  return VEK_SUCCESS;
}
