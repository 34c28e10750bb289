// Module 4's test transmit and receive: transmit requests in the queue
// pair's send ring, each pointing at a buffer of the adapter's transmit
// pool, and receive requests pointing at 32 receive buffers of the queue
// pair. Completions come back through the NIC completion queue.

#include <string.h>

#include "vek/adapters/module4/module4.h"
#include "vek/src/adapter/transmit_buffer_pool.h"

namespace {

const uint32_t kTrafficMask = VEK_DEBUG_TRAFFIC;
const uint32_t kResourceMask = VEK_DEBUG_DRIVER_MMAP;
const uint32_t kDefaultCount = 32;
const uint32_t kDefaultIndexEntries = 64;
// Transmit option bit: a completion is wanted.
const uint32_t kWantCompletion = 0x8u;
// The receive set-up posts all but two of the ring's requests.
const uint32_t kInitialReceivePosts = 30;

uint32_t BufferSize() {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  return largest < VARDO_BUFFER_SIZE ? largest : VARDO_BUFFER_SIZE;
}

bool DefaultCount(uint32_t count) { return count == 0 || count == 0xFFFFFFFFu; }

VardoQueuePair* Pair(VardoInterface* vardo, uint32_t queue) {
  if (vardo == nullptr || vardo->QueuePairs == nullptr || queue != 0) return nullptr;
  return &vardo->QueuePairs[queue];
}

// The queue pair of a started adapter, ready to carry requests.
VardoQueuePair* ReadyPair(VekAdapterHandle handle, uint32_t queue) {
  VardoQueuePair* pair = Pair(VardoBlock(handle), queue);
  if (pair == nullptr || pair->SendRing == nullptr || pair->BufferIndex == nullptr ||
      handle->TxPool.Buffers == nullptr) {
    return nullptr;
  }
  return pair;
}

// One transmit request at the producer slot: completion wanted or not, the
// length and the buffer.
void WriteTransmitRequest(VardoQueuePair* pair, bool completion, uint32_t length,
                          uint64_t bufferPhysical) {
  uint8_t request[VARDO_WORK_REQUEST_SIZE] = {};
  VardoPut32(request, 0, completion ? 0x80000000u : 0u);
  VardoPut32(request, 4, length);
  VardoPut32(request, 12, length << 16);
  VardoPut64(request, 24, bufferPhysical);
  VekUtoKMemcpy(
      static_cast<uint8_t*>(pair->SendRing) + pair->SendProducer * VARDO_WORK_REQUEST_SIZE, request,
      sizeof(request));
}

// A send slot comes round again only after the controller took the request
// it held; a buffer that request still names (it was never confirmed) is
// given back, so that unconfirmed traffic does not drain the pool.
void ReclaimProducerSlot(VekAdapterHandle handle, VardoQueuePair* pair, uint32_t queue) {
  uint32_t& index = pair->BufferIndex[pair->SendProducer];
  // The slot is taken again whatever the pool says of the old buffer.
  if (index != VEK_TX_BUFFER_NONE) (void)_VekReleaseTransmitBufferAt(handle, &index, queue);
  index = VEK_TX_BUFFER_NONE;
}

void AdvanceProducer(VardoQueuePair* pair) {
  pair->SendProducer = pair->SendProducer + 1 >= pair->SendEntries ? 0 : pair->SendProducer + 1;
}

void FreeReceiveBuffers(VekAdapterHandle handle, VardoQueuePair* pair) {
  if (pair->ReceiveBufferVirtual != nullptr) {
    for (uint32_t i = 0; i < pair->ReceiveBufferCount; ++i) {
      _VekFreeDeviceDmaMemory(handle, pair->ReceiveBufferVirtual[i], VARDO_TXRX_FILE, __LINE__);
    }
  }
  VARDO_FREE(pair->ReceiveBufferVirtual, VARDO_TXRX_FILE);
  VARDO_FREE(pair->ReceiveBufferPhysical, VARDO_TXRX_FILE);
  pair->ReceiveBufferVirtual = nullptr;
  pair->ReceiveBufferPhysical = nullptr;
  pair->ReceiveBufferCount = 0;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Resources                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t buffers = DefaultCount(count) ? kDefaultCount : count;
  uint32_t entries = DefaultCount(count) ? kDefaultIndexEntries : count;
  // Every send slot has its entry, whatever count was asked for.
  if (entries < VARDO_WORK_ENTRIES) entries = VARDO_WORK_ENTRIES;
  VekStatus status = VEK_SUCCESS;
  if (handle->TxPool.Buffers == nullptr || handle->TxPool.Count == 0) {
    status = _VekAllocateTransmitBuffers(handle, buffers, BufferSize(), 0);
  }
  VardoQueuePair* pair = Pair(vardo, queue);
  if (pair != nullptr && pair->BufferIndex == nullptr) {
    pair->BufferIndex = static_cast<uint32_t*>(VARDO_ALLOCATE(entries * 4u, VARDO_TXRX_FILE));
    if (pair->BufferIndex == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    for (uint32_t i = 0; i < entries; ++i) pair->BufferIndex[i] = VEK_TX_BUFFER_NONE;
    pair->BufferIndexEntries = entries;
  }
  return status;
}

VekStatus _VekVardoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused) {
  (void)unused;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekVardoAllocateTransmitResourcesPerQueue(handle, count, vardo->CurrentTxQueue);
}

VekStatus _VekVardoFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  VardoQueuePair* pair = Pair(VardoBlock(handle), queue);
  if (pair == nullptr) return VEK_SUCCESS;
  VARDO_FREE(pair->BufferIndex, VARDO_TXRX_FILE);
  pair->BufferIndex = nullptr;
  pair->BufferIndexEntries = 0;
  return VEK_SUCCESS;
}

VekStatus _VekVardoFreeTransmitResources(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // Teardown: every queue's table and the pool go back; the first failure
  // is returned.
  VekStatus first = VEK_SUCCESS;
  for (uint32_t queue = 0; queue < vardo->TxQueueCount; ++queue) {
    VekStatus status = _VekVardoFreeTransmitResourcesPerQueue(handle, queue);
    if (first == VEK_SUCCESS) first = status;
  }
  VekStatus status = _VekFreeTransmitBuffers(handle);
  return first != VEK_SUCCESS ? first : status;
}

VekStatus _VekVardoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (vardo->QueuePairs == nullptr) return VEK_SUCCESS;
  VardoQueuePair* pair = Pair(vardo, queue);
  if (pair == nullptr) return VEK_INVALID_PARAMETER;
  if (pair->ReceiveBufferVirtual != nullptr) return VEK_SUCCESS;
  uint32_t buffers = DefaultCount(count) ? kDefaultCount : count;
  // The ring's every slot points at a buffer of its own.
  if (buffers < VARDO_WORK_ENTRIES) buffers = VARDO_WORK_ENTRIES;
  pair->ReceiveBufferPhysical =
      static_cast<uint64_t*>(VARDO_ALLOCATE(buffers * 8u, VARDO_TXRX_FILE));
  pair->ReceiveBufferVirtual = static_cast<void**>(VARDO_ALLOCATE(buffers * 8u, VARDO_TXRX_FILE));
  if (pair->ReceiveBufferPhysical == nullptr || pair->ReceiveBufferVirtual == nullptr) {
    VekMaskedDebugPrint(kResourceMask, "RX buffers count is zero - skipping allocation.\n");
    FreeReceiveBuffers(handle, pair);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  pair->ReceiveBufferCount = buffers;
  const uint32_t size = BufferSize();
  for (uint32_t i = 0; i < buffers; ++i) {
    pair->ReceiveBufferVirtual[i] =
        _VekAllocateDeviceDmaMemory(handle, size, VARDO_RING_ALIGNMENT,
                                    &pair->ReceiveBufferPhysical[i], VARDO_TXRX_FILE, __LINE__);
    if (pair->ReceiveBufferVirtual[i] == nullptr) {
      VekMaskedDebugPrint(kResourceMask,
                          "VekVardoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
      FreeReceiveBuffers(handle, pair);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekKMemset(pair->ReceiveBufferVirtual[i], 0, size);
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused) {
  (void)unused;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  for (uint32_t queue = 0; queue < vardo->RxQueueCount; ++queue) {
    VekStatus status = _VekVardoAllocateReceiveResourcesPerQueue(handle, count, queue);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  VekMaskedDebugPrint(kResourceMask, "Freeing RX buffers.\n");
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->QueuePairs == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VardoQueuePair* pair = Pair(vardo, queue);
  if (pair == nullptr) return VEK_INVALID_PARAMETER;
  FreeReceiveBuffers(handle, pair);
  return VEK_SUCCESS;
}

VekStatus _VekVardoFreeReceiveResources(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_SUCCESS;
  for (uint32_t queue = 0; queue < vardo->RxQueueCount; ++queue) {
    status = _VekVardoFreeReceiveResourcesPerQueue(handle, queue);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Units, filters and defaults                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VardoWriteIndexed(handle, VARDO_PORT_BLOCK(vardo->Port) + VARDO_TX_UNIT, enable != 0 ? 1u : 0u);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VardoWriteIndexed(handle, VARDO_PORT_BLOCK(vardo->Port) + VARDO_RX_UNIT, enable != 0 ? 1u : 0u);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetPromiscuousMode(VekAdapterHandle handle, uint32_t flags) {
  VardoWriteIndexed(handle, 0x6020, 0);
  VardoWriteIndexed(handle, 0x6028, 0);
  VardoWriteIndexed(handle, 0x6018, 0);
  VardoWriteIndexed(handle, 0x6030, 0);
  if ((flags & 4u) != 0) VardoWriteIndexed(handle, 0x6030, 1);
  if ((flags & 2u) != 0) {
    VardoWriteIndexed(handle, 0x6020, 1);
    VardoWriteIndexed(handle, 0x6028, 1);
  }
  if ((flags & 1u) != 0) VardoWriteIndexed(handle, 0x6018, 1);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  if (enable != 0) VardoWriteIndexed(handle, 0x5800, 1);
  VardoWriteIndexed(handle, 0x5800, 0);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetupRxDefaults(VekAdapterHandle handle) {
  VardoWriteIndexed(handle, 0x6020, 1);
  VardoWriteIndexed(handle, 0x6028, 1);
  VardoWriteIndexed(handle, 0x6018, 1);
  VardoWriteIndexed(handle, 0x6030, 1);
  VardoWriteIndexed(handle, 0x5800, 0x10002);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetupTxDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

uint32_t _VekVardoGetRxDescriptorType(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekVardoGetTxDescriptorType(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

/* ------------------------------------------------------------------------ */
/* Queues                                                                   */
/* ------------------------------------------------------------------------ */

uint32_t _VekVardoGetTxQueueCount(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  return vardo != nullptr ? vardo->TxQueueCount : 1u;
}

uint32_t _VekVardoGetRxQueueCount(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  return vardo != nullptr ? vardo->RxQueueCount : 1u;
}

uint32_t _VekVardoGetCurrentTxQueue(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  return vardo != nullptr ? vardo->CurrentTxQueue : 0u;
}

uint32_t _VekVardoGetCurrentRxQueue(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  return vardo != nullptr ? vardo->CurrentRxQueue : 0u;
}

VekStatus _VekVardoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || queue >= vardo->TxQueueCount || vardo->QueuePairs == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  vardo->CurrentTxQueue = queue;
  VekStatus status = _VekVardoAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
  return vardo->QueuePairs[queue].Context != nullptr ? VEK_SUCCESS : status;
}

VekStatus _VekVardoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || queue >= vardo->RxQueueCount || vardo->QueuePairs == nullptr) {
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  vardo->CurrentRxQueue = queue;
  return _VekVardoAllocateReceiveResourcesPerQueue(handle, kDefaultCount, queue);
}

VekStatus _VekVardoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  VardoInterface* vardo = VardoBlock(handle);
  VardoQueuePair* pair = Pair(vardo, vardo != nullptr ? vardo->CurrentTxQueue : 0);
  if (pair == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  *amount = pair->SendEntries;
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  VardoInterface* vardo = VardoBlock(handle);
  VardoQueuePair* pair = Pair(vardo, vardo != nullptr ? vardo->CurrentRxQueue : 0);
  if (pair == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  *amount = pair->ReceiveEntries;
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  (void)handle;
  (void)queue;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  *count = VARDO_WORK_ENTRIES;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Receive set-up                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  VardoInterface* vardo = VardoBlock(handle);
  VardoQueuePair* pair = Pair(vardo, queue);
  if (pair == nullptr || pair->ReceiveRing == nullptr) return VEK_ADAPTER_START_REQUIRED;
  if (pair->ReceiveBufferCount < pair->ReceiveEntries) return VEK_RESOURCE_UNAVAILABLE;
  pair->ReceiveArmed = 0;
  const uint32_t size = BufferSize();
  for (uint32_t slot = 0; slot < pair->ReceiveEntries; ++slot) {
    uint8_t request[VARDO_WORK_REQUEST_SIZE] = {};
    VardoPut32(request, 0, size);
    VardoPut64(request, 8, pair->ReceiveBufferPhysical[slot]);
    VekUtoKMemcpy(static_cast<uint8_t*>(pair->ReceiveRing) + slot * VARDO_WORK_REQUEST_SIZE,
                  request, sizeof(request));
  }
  pair->ReceiveProducer = 0;
  pair->ReceiveConsumer = 0;
  _VekVardoPostReceiveWorktoHw(handle, pair->Id, kInitialReceivePosts);
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetupReceiveStructures(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  for (uint32_t queue = 0; queue < vardo->RxQueueCount; ++queue) {
    VekStatus status = _VekVardoSetupReceiveStructuresPerQueue(handle, queue);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetupTxRxResources(VekAdapterHandle handle) {
  return _VekVardoSetupReceiveStructures(handle);
}

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoTransmitDataOnQueueBase(VekAdapterHandle handle, uint32_t queue,
                                           const void* data, uint32_t length, uint32_t flags) {
  VardoQueuePair* pair = ReadyPair(handle, queue);
  if (pair == nullptr) return VEK_ADAPTER_START_REQUIRED;
  // A frame goes into one pool buffer; a longer one would run past it.
  if ((data == nullptr && length != 0) || length > handle->TxPool.BufferSize) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t resources = 0;
  VekStatus counted = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &resources);
  if (counted != VEK_SUCCESS) return counted;
  uint32_t index = _VekGetNextAvailableTransmitBuffer(handle, queue);
  if (index == VEK_TX_BUFFER_NONE) return VEK_RESOURCE_UNAVAILABLE;
  ReclaimProducerSlot(handle, pair, queue);
  const TransmitBuffer& buffer = handle->TxPool.Buffers[index];
  if (length != 0) VekUtoKMemcpy(buffer.VirtualAddress, data, length);
  pair->BufferIndex[pair->SendProducer] = index;
  WriteTransmitRequest(pair, (flags & kWantCompletion) != 0, length, buffer.PhysicalAddress);
  _VekVardoPostTransmitWorktoHw(handle, pair->Id, 1);
  AdvanceProducer(pair);
  ++pair->Outstanding;
  return VEK_SUCCESS;
}

VekStatus _VekVardoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t timeout,
                                                 void* options) {
  (void)timeout;
  uint32_t flags = options != nullptr ? *static_cast<uint32_t*>(options) : 0u;
  VekStatus status =
      _VekVardoTransmitDataOnQueueBase(handle, queue, data, length, flags | kWantCompletion);
  // Nothing was posted, so there is nothing to confirm (and no buffer to give back).
  if (status != VEK_SUCCESS) return status;
  VardoQueuePair* pair = Pair(VardoBlock(handle), queue);
  return _VekVardoCheckCompletionForNICWqe(handle, pair->Id, 1);
}

VekStatus _VekVardoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options) {
  if (!_VekIsHandleValidFunc(handle, VARDO_DEVICE_FILE, __LINE__) ||
      queue >= _VekModuleGetTxQueueCount(handle)) {
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (handle->Functions.TransmitDataOnQueueAndConfirm == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.TransmitDataOnQueueAndConfirm(handle, queue, data, length, 500, options);
}

VekStatus _VekVardoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t dataLength, uint32_t packetSize, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VardoQueuePair* pair = ReadyPair(handle, queue);
  if (pair == nullptr) return VEK_ADAPTER_START_REQUIRED;
  if (data == nullptr || packetSize == 0 || packetSize > dataLength ||
      packetSize > handle->TxPool.BufferSize) {
    return VEK_INVALID_PARAMETER;
  }
  // The slots this load will fill give back the buffers their earlier,
  // unconfirmed requests still hold, before the free buffers are counted.
  const uint32_t slots = *count < pair->SendEntries ? *count : pair->SendEntries;
  const uint32_t producer = pair->SendProducer;
  for (uint32_t i = 0; i < slots; ++i) {
    pair->SendProducer = (producer + i) % pair->SendEntries;
    ReclaimProducerSlot(handle, pair, queue);
  }
  pair->SendProducer = producer;
  uint32_t available = 0;
  VekStatus counted = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &available);
  if (counted != VEK_SUCCESS) return counted;
  if (available == 0) {
    *count = 0;
    return VEK_SUCCESS;
  }
  uint32_t wanted =
      *count == 0xFFFFFFFFu ? pair->SendEntries : (*count < available ? *count : available);
  // Each distinct packet of the data has a buffer of its own; the requests
  // that repeat it add references to that buffer.
  uint32_t packetBuffer[VARDO_WORK_ENTRIES];
  for (uint32_t& index : packetBuffer) index = VEK_TX_BUFFER_NONE;
  uint32_t loaded = 0;
  uint32_t offset = 0;
  for (; loaded < wanted && loaded < pair->SendEntries; ++loaded) {
    // The data restarts when the next packet would run past its end.
    if (offset + static_cast<uint64_t>(packetSize) > dataLength) offset = 0;
    VekMaskedDebugPrint(kTrafficMask,
                        "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                        static_cast<int>(offset), static_cast<int>(pair->SendProducer),
                        static_cast<int>(packetSize));
    uint32_t packet = offset / packetSize;
    uint32_t index = packet < VARDO_WORK_ENTRIES ? packetBuffer[packet] : VEK_TX_BUFFER_NONE;
    if (index == VEK_TX_BUFFER_NONE) {
      index = _VekGetNextAvailableTransmitBuffer(handle, queue);
      if (index == VEK_TX_BUFFER_NONE) break;
      VekUtoKMemcpy(handle->TxPool.Buffers[index].VirtualAddress,
                    static_cast<uint8_t*>(data) + offset, packetSize);
      if (packet < VARDO_WORK_ENTRIES) packetBuffer[packet] = index;
    } else if (_VekIncrementTransmitBufferReferenceAt(handle, index, queue) != VEK_SUCCESS) {
      break;  // a buffer the pool does not hold for the queue, as none free
    }
    ReclaimProducerSlot(handle, pair, queue);
    pair->BufferIndex[pair->SendProducer] = index;
    WriteTransmitRequest(pair, true, packetSize, handle->TxPool.Buffers[index].PhysicalAddress);
    AdvanceProducer(pair);
    offset += packetSize;
  }
  *count = loaded;
  return VEK_SUCCESS;
}

VekStatus _VekVardoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t dataLength, uint32_t packetSize, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VardoQueuePair* pair = ReadyPair(handle, queue);
  if (pair == nullptr) return VEK_ADAPTER_START_REQUIRED;
  uint32_t packets = *count;
  if (data != nullptr) {
    // A full ring is never posted whole, so no more than that is loaded:
    // a request loaded and left unposted would hold its buffer and go out
    // with the next, unrelated, doorbell.
    if (packets == 0xFFFFFFFFu || packets >= pair->SendEntries) packets = pair->SendEntries - 1;
    VekStatus status = _VekModuleLoadPackets(handle, queue, data, dataLength, packetSize, &packets);
    if (status != VEK_SUCCESS) return status;
    VekMaskedDebugPrint(kTrafficMask, "Packet Count from VekLoadPackets = %d\n",
                        static_cast<int>(packets));
  } else {
    uint32_t available = 0;
    VekStatus counted = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &available);
    if (counted != VEK_SUCCESS) return counted;
    if (packets > available) packets = available;
    VekMaskedDebugPrint(kTrafficMask, "Packet Count = %d\n", static_cast<int>(packets));
  }
  if (packets == pair->SendEntries) --packets;
  uint32_t posted = 0;
  for (; posted < packets && posted < pair->SendEntries; ++posted) {
    _VekVardoPostTransmitWorktoHw(handle, pair->Id, 1);
    ++pair->Outstanding;
  }
  *count = posted;
  // Doorbells are confirmed by nothing: a card that left took none of them.
  if (posted != 0 && !VardoCardAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* receiveStatus) {
  (void)receiveStatus;
  VekMaskedDebugPrint(kTrafficMask, "In VekReceiveDataAndDescriptorOnQueue function\n");
  VardoQueuePair* pair = Pair(VardoBlock(handle), queue);
  if (pair == nullptr || pair->ReceiveRing == nullptr ||
      pair->ReceiveBufferCount < pair->ReceiveEntries) {
    return VEK_ADAPTER_START_REQUIRED;
  }
  uint32_t received = 0;
  VekStatus status = _VekVardoCheckCompletionForReceiveWqe(handle, pair->Id, &received);
  if (status != VEK_SUCCESS) return status;
  uint32_t slot = pair->ReceiveConsumer;
  pair->ReceiveConsumer = slot + 1 >= pair->ReceiveEntries ? 0 : slot + 1;
  if (buffer != nullptr && length != nullptr && *length != 0) {
    uint32_t copy = *length;
    if (received < copy) copy = received;
    if (handle->LargestReceiveCopy < copy) copy = handle->LargestReceiveCopy;
    VekKtoUMemcpy(buffer, pair->ReceiveBufferVirtual[slot], copy);
    *length = copy;
    VekKMemset(pair->ReceiveBufferVirtual[slot], 0, BufferSize());
    VekMaskedDebugPrint(kTrafficMask, "%d) Length of packet = %d\n", static_cast<int>(slot),
                        static_cast<int>(received));
  }
  _VekVardoPostReceiveWorktoHw(handle, pair->Id, 1);
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  if (vardo->CompletionQueues == nullptr || queue + 1 >= 2) return VEK_SUCCESS;
  const VardoCompletionQueue& cq = vardo->CompletionQueues[queue + 1];
  if (cq.Ring == nullptr) return VEK_SUCCESS;
  uint8_t entries[VARDO_NIC_CQ_ENTRIES * VARDO_NIC_CQE_SIZE];
  uint32_t entryCount = cq.Entries < VARDO_NIC_CQ_ENTRIES ? cq.Entries : VARDO_NIC_CQ_ENTRIES;
  if (VekKtoUMemcpy(entries, cq.Ring, entryCount * VARDO_NIC_CQE_SIZE) == nullptr) {
    return VEK_SUCCESS;
  }
  for (uint32_t i = 0; i < entryCount; ++i) {
    uint32_t flags = VardoGet32(entries, i * VARDO_NIC_CQE_SIZE + 12);
    if ((flags & VARDO_ENTRY_VALID) == 0 || (flags & VARDO_CQE_ERROR_MASK) != 0) continue;
    if ((flags & VARDO_CQE_TRANSMIT) != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "Transmit CQE found\n");
    } else {
      VekMaskedDebugPrint(kTrafficMask, "Receive CQE found\n");
      ++*count;
    }
  }
  return VEK_SUCCESS;
}
