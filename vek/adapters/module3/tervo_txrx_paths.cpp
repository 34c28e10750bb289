// The test packet paths on module 3's own rings: free-descriptor counts by
// done-bit walk, head/tail math or head write-back, one descriptor with or
// without data, the confirm, loaded batches, the blast, and receiving a
// packet with its status word.

#include "vek/adapters/module3/tervo_txrx.h"

using namespace tervo_txrx;

namespace {

// The VF's software counters in the statistics block.
constexpr unsigned kVfRxPackets = 58, kVfTxPackets = 61, kVfRxBytes = 62, kVfTxBytes = 63,
                   kVfRxBytesMirror = 79;

// The blast's place in the pool: the slot in the current buffer, the slots
// per buffer and the slot size.
struct TxBlastRecord {
  uint32_t Slot;
  uint32_t SlotsPerBuffer;
  uint32_t SlotSize;
};
static_assert(sizeof(TxBlastRecord) == 12, "the blast record is 12 bytes");

uint32_t Next(uint32_t index, uint32_t count) { return index + 1 >= count ? 0 : index + 1; }

uint32_t ReadHeadWriteback(const TervoTxControlStructure* tx) {
  uint32_t head = 0;
  if (tx->HeadWriteback != nullptr)
    VekKtoUMemcpy(&head, const_cast<const uint32_t*>(tx->HeadWriteback), 4);
  return head;
}

bool IsContext(uint32_t dword2) { return (dword2 & kTypeMask) == kContextType; }
bool IsAdvancedData(uint32_t dword2) { return (dword2 & kTypeMask) == kAdvancedDataType; }

// Legacy error bits 0, 1, 3-7 and advanced bits 24, 25, 27-31 as status bits.
uint32_t ErrorBits(uint32_t errors, const unsigned (&bits)[7]) {
  static const uint32_t kStatus[7] = {0x2, 0x100, 0x200, 0x400, 0x800, 0x20, 0x40};
  uint32_t word = 0;
  for (unsigned i = 0; i < 7; ++i)
    if ((errors >> bits[i]) & 1) word |= kStatus[i];
  return word;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  VekMaskedDebugPrint(
      kTraffic, "In _VekTervoGetTransmitDescriptorCountOnQueue function (TX Queue = %X)\n", queue);
  return CountTransmitDescriptors(handle, queue, count, false);
}

VekStatus tervo_txrx::CountTransmitDescriptors(AdapterStructure* adapter, uint32_t queue,
                                               uint32_t* count, bool storedInverted) {
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || tx->DescriptorCount == 0)
    return VEK_RESOURCE_UNAVAILABLE;
  uint32_t n = tx->DescriptorCount;
  uint32_t method = adapter->TxResourceMethod;
  uint32_t resources = 0;
  if (method == 2 || method == 4) {
    uint32_t head;
    if (method == 2) {
      VekMaskedDebugPrint(kTraffic, "Using Head/Tail position for TX resource count\n");
      head = Reg(adapter, tx->HeadRegister);
    } else {
      VekMaskedDebugPrint(kTraffic, "Using Head-Writeback to calculate TX resource count\n");
      head = ReadHeadWriteback(tx);
    }
    uint32_t tail = head < n ? Reg(adapter, tx->TailRegister) : 0;
    if (head >= n || tail >= n) {
      // A head or tail past the ring says nothing about free descriptors.
      VekMaskedDebugPrint(kTraffic,
                          "Invalid value read from head writeback: Head = 0x%X, Descriptor "
                          "count = 0x%X\n",
                          head, n);
    } else {
      if (tail < head) {
        resources = head - tail - 1;
        VekMaskedDebugPrint(kTraffic,
                            "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d "
                            "resources\n",
                            tail, head, n, resources);
      } else {
        resources = n + head - tail - 1;
        VekMaskedDebugPrint(kTraffic,
                            "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d "
                            "resources\n",
                            tail, head, n, resources);
      }
      uint32_t index = head;
      for (uint32_t i = 0; i < resources; ++i) {
        index = index == 0 ? n - 1 : index - 1;
        if (tx->BufferMap[index] == kNone) break;
        ReleaseMapEntry(adapter, tx, index, queue);
      }
    }
  } else {
    VekMaskedDebugPrint(kTraffic, "Using Writeback for TX resource count\n");
    uint32_t index = tx->NextToUse < n ? tx->NextToUse : 0;
    for (uint32_t visited = 0; visited < n; ++visited) {
      VEK_DESCRIPTOR d;
      Fetch(tx->Ring, index, &d);
      if (storedInverted) Uninvert(&d);
      if ((Dword(d, 3) & 1) != 0) {
        ReleaseMapEntry(adapter, tx, index, queue);
      } else if (!AllZero(d) && !IsContext(Dword(d, 2))) {
        VekMaskedDebugPrint(kTraffic, "Descriptor %d not free after %d: %08X %08X %08X %08X\n",
                            index, resources, Dword(d, 0), Dword(d, 1), Dword(d, 2), Dword(d, 3));
        break;
      }
      ++resources;
      index = Next(index, n);
    }
    if (resources != 0) --resources;
  }
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  *count = resources;
  VekMaskedDebugPrint(kTraffic, "%d TX resources available\n", resources);
  return VEK_SUCCESS;
}

VekStatus _VekTervoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* flags,
                                                    VEK_DESCRIPTOR* x) {
  (void)flags;
  AdapterStructure* adapter = handle;
  if (x == nullptr) return VEK_INVALID_PARAMETER;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t dword2 = Dword(*x, 2);
  bool context = IsContext(dword2);
  bool advanced = IsAdvancedData(dword2);
  uint32_t free = 0;
  VekStatus status = data != nullptr ? _VekGetTransmitResourceCountOnQueue(handle, queue, &free)
                                     : _VekGetTransmitDescriptorCountOnQueue(handle, queue, &free);
  if (status != VEK_SUCCESS) return status;
  tx->FreeResources = free;
  if (free < 3 || (free == 3 && (dword2 & kLastDescriptor) == 0)) return VEK_RESOURCE_UNAVAILABLE;
  if (!context && data != nullptr) {
    // A packet longer than a pool buffer would run past it.
    if (length > adapter->TxPool.BufferSize) return VEK_PACKET_TOO_LARGE;
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (buffer == kNone) return VEK_RESOURCE_UNAVAILABLE;
    ReleaseMapEntry(adapter, tx, tx->NextToUse, queue);
    tx->BufferMap[tx->NextToUse] = buffer;
    TransmitBuffer& b = adapter->TxPool.Buffers[buffer];
    VekUtoKMemcpy(b.VirtualAddress, data, length);
    SetAddress(x, 0, b.PhysicalAddress);
    if (!advanced) {
      SetDword(x, 2, Dword(*x, 2) | length);
      SetDword(x, 3, Dword(*x, 3) & ~0xFFu);
    } else {
      SetDword(x, 2, (Dword(*x, 2) & ~0xFFFFu) | (length & 0xFFFF));
      const PacketContextInfo& c = adapter->PacketContext;
      bool segmented = (adapter->OffloadMode & (1u << 13)) != 0 && c.L4Type == 1;
      bool fcoe = (adapter->OffloadMode & (1u << 23)) != 0 && c.FcoeLength == 0;
      if (!segmented && !fcoe) SetDword(x, 3, (Dword(*x, 3) & 0x3FFFu) | (length << 14));
      SetDword(x, 3, Dword(*x, 3) & ~0xFu);
    }
  }
  Store(tx->Ring, tx->NextToUse, x);
  tx->NextToUse = Next(tx->NextToUse, tx->DescriptorCount);
  Write(adapter, tx->TailRegister, tx->NextToUse);
  if (IsVf(adapter)) {
    TervoAdapterInterface* block = _VekTervoInterface(handle);
    block->Statistics[kVfTxBytes] += length;
    block->Statistics[kVfTxPackets] += 1;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* flags) {
  AdapterStructure* adapter = handle;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t f = flags != nullptr ? *static_cast<uint32_t*>(flags) : 1;
  bool last = (f & 1) != 0;
  VEK_DESCRIPTOR d = {};
  if (tx->DescriptorType == 1) {
    SetDword(&d, 2, last ? 0x2B300000 : 0x2A300000);
    if (adapter->OffloadMode != 0 && adapter->PacketContext.KindFlags != 0) {
      uint32_t data[4], context[4] = {};
      memcpy(data, &d, 16);
      adapter->PacketContext.Changed = 0;
      uint8_t needsContext = 0;
      VekStatus offload =
          _VekTervoSetupHwOffloadInDesc(handle, queue, data, context, &needsContext);
      memcpy(&d, data, 16);
      if (offload == VEK_SUCCESS && needsContext) {
        VEK_DESCRIPTOR c = {};
        memcpy(&c, context, 16);
        VekStatus status = _VekTervoTransmitDescriptorOnQueue(handle, queue, &c);
        if (status != VEK_SUCCESS) return status;
      }
    }
  } else {
    SetDword(&d, 2, last ? 0x0B000000 : 0x0A000000);
    if (flags != nullptr && (f & 4) != 0) {
      SetDword(&d, 2, Dword(d, 2) | 0x40000000);
      SetDword(&d, 3, f & 0xFFFF0000);
    }
  }
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &d);
}

VekStatus _VekTervoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

VekStatus _VekTervoConfirmTransmit(AdapterStructure* adapter, TervoTxControlStructure* tx,
                                   uint32_t waitCount, uint32_t queue) {
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t e = tx->NextToUse == 0 ? tx->DescriptorCount - 1 : tx->NextToUse - 1;
  uint32_t tail = Reg(adapter, tx->TailRegister);
  if (waitCount == 0) return VEK_TRANSMIT_TIMEOUT;
  for (uint32_t i = 0; i < waitCount; ++i) {
    bool done;
    if (adapter->TxResourceMethod == 4) {
      done = ReadHeadWriteback(tx) == tail;
    } else {
      VEK_DESCRIPTOR d;
      Fetch(tx->Ring, e, &d);
      done = (Dword(d, 3) & 1) != 0;
    }
    if (done) {
      // The confirmed packet's descriptor is done: its buffer is free again.
      ReleaseMapEntry(adapter, tx, e, queue);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(1);
  }
  return VEK_TRANSMIT_TIMEOUT;
}

VekStatus _VekTervoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t waitCount,
                                                 void* flags) {
  VekStatus status = _VekTervoTransmitDataOnQueue(handle, queue, data, length, flags);
  if (status != VEK_SUCCESS) return status;
  return _VekTervoConfirmTransmit(handle, TxRecord(handle, queue), waitCount, queue);
}

VekStatus _VekTervoTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t length,
                                                        uint32_t waitCount,
                                                        VEK_DESCRIPTOR* descriptor) {
  VekStatus status =
      _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, length, nullptr, descriptor);
  if (status != VEK_SUCCESS) return status;
  return _VekTervoConfirmTransmit(handle, TxRecord(handle, queue), waitCount, queue);
}

VekStatus _VekTervoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t totalLength, uint32_t packetSize, uint32_t* count) {
  return LoadPacketsOnQueue(handle, queue, data, totalLength, packetSize, count, false);
}

VekStatus tervo_txrx::LoadPacketsOnQueue(AdapterStructure* adapter, uint32_t queue, void* data,
                                         uint32_t totalLength, uint32_t packetSize, uint32_t* count,
                                         bool storedInverted) {
  VekAdapterHandle handle = adapter;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || data == nullptr || count == nullptr ||
      packetSize == 0)
    return VEK_INVALID_PARAMETER;
  if (packetSize > adapter->TxPool.BufferSize) return VEK_PACKET_TOO_LARGE;
  uint32_t packets = totalLength / packetSize;
  uint32_t free = 0;
  VekStatus status = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free);
  if (packets == 0) return VEK_INVALID_PARAMETER;
  if (status != VEK_SUCCESS || free == 0) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t* used = static_cast<uint32_t*>(TERVO_TXRX_ALLOCATE(packets * 4));
  if (used == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint32_t n = tx->DescriptorCount;
  uint32_t c = *count == kNone ? n : (*count < free ? *count : free);
  for (uint32_t i = 0; i < packets; ++i) {
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (buffer == kNone) {
      if (i == 0) {
        VekMaskedDebugPrint(kTraffic,
                            "Not enough buffers (%d) to transmit any of the requested packets "
                            "(%d)\n",
                            i, packets);
        TERVO_TXRX_FREE(used);
        return VEK_RESOURCE_UNAVAILABLE;
      }
      VekMaskedDebugPrint(kTraffic,
                          storedInverted
                              ? "Not enough buffers (%d) to transmit all packets (%d).Only pakets "
                                "that have assigned buffer will be transmitted\n"
                              : "Not enough buffers (%d) to transmit all packets (%d).Only pakets "
                                "that have assigned buffer will be transmited\n",
                          i, packets);
      packets = i;
      break;
    }
    used[i] = buffer;
    VekUtoKMemcpy(adapter->TxPool.Buffers[buffer].VirtualAddress,
                  static_cast<uint8_t*>(data) + static_cast<size_t>(i) * packetSize, packetSize);
  }
  // Loaded descriptors carry the done bit until they are transmitted.
  VEK_DESCRIPTOR d = {};
  SetDword(&d, 2, tx->DescriptorType == 1 ? 0x2B300000 + packetSize : packetSize | 0x0B000000);
  SetDword(&d, 3, 1);
  uint32_t start = Reg(adapter, tx->TailRegister);
  if (start >= n) start = tx->NextToUse;
  for (uint32_t j = 0; j < c; ++j) {
    uint32_t buffer = used[j % packets];
    if (j >= packets) (void)_VekIncrementTransmitBufferReferenceAt(adapter, buffer, queue);
    uint32_t index = (start + j) % n;
    ReleaseMapEntry(adapter, tx, index, queue);
    tx->BufferMap[index] = buffer;
    VekMaskedDebugPrint(kTraffic,
                        "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                        buffer, index, packetSize);
    SetAddress(&d, 0, adapter->TxPool.Buffers[buffer].PhysicalAddress);
    VEK_DESCRIPTOR stored = d;
    if (storedInverted) Invert(&stored);
    Store(tx->Ring, index, &stored);
  }
  // Buffers taken for packets that got no descriptor go back to the pool.
  for (uint32_t i = c; i < packets; ++i) {
    uint32_t entry = used[i];
    (void)_VekReleaseTransmitBufferAt(adapter, &entry, queue);
  }
  *count = c;
  TERVO_TXRX_FREE(used);
  return VEK_SUCCESS;
}

VekStatus _VekTervoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t totalLength, uint32_t packetSize, uint32_t* count) {
  AdapterStructure* adapter = handle;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_SUCCESS;
  if (data != nullptr) {
    status = _VekModuleLoadPackets(handle, queue, data, totalLength, packetSize, count);
    VekMaskedDebugPrint(kTraffic, "Packet Count from VekLoadPackets = %d\n", *count);
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    (void)_VekGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (free < *count) *count = free;
    VekMaskedDebugPrint(kTraffic, "Packet Count = %d\n", *count);
  }
  uint32_t n = tx->DescriptorCount;
  if (*count == n) *count = n - 1;
  uint32_t tail = Reg(adapter, tx->TailRegister);
  for (int reads = 1; tail >= n && reads < 20; ++reads) {
    VekMaskedDebugPrint(kTraffic, "Index was invalid at %d re-reading Tail Offset\n", tail);
    tail = Reg(adapter, tx->TailRegister);
  }
  // A tail that stays past the ring cannot address a descriptor.
  if (tail >= n) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t c = *count < n ? *count : n;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  for (uint32_t i = 0; i < c; ++i) {
    uint32_t index = (tail + i) % n;
    VEK_DESCRIPTOR d;
    Fetch(tx->Ring, index, &d);
    SetDword(&d, 3, Dword(d, 3) & ~1u);
    Store(tx->Ring, index, &d);
    if (IsVf(adapter)) {
      block->Statistics[kVfTxBytes] += Dword(d, 2) & 0xFFFF;
      block->Statistics[kVfTxPackets] += 1;
    }
  }
  uint32_t next = (tail + c) % n;
  Write(adapter, tx->TailRegister, next);
  tx->NextToUse = next;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Blast                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoAllocateTxBlastResources(VekAdapterHandle handle, uint32_t packetSize,
                                            void* descriptorCount) {
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint32_t* total = static_cast<uint32_t*>(descriptorCount);
  if (block == nullptr || total == nullptr) return VEK_INVALID_PARAMETER;
  (void)_VekTervoFreeTransmitResources(handle);
  uint32_t bufferSize = BufferSize();
  uint32_t slotSize = packetSize > 0xFFFFFFC0u ? 0 : (packetSize + 63) & ~63u;
  uint32_t q = block->TxQueueCount;
  VekStatus status = VEK_SUCCESS;
  uint32_t perQueue = 0;
  if (slotSize == 0 || slotSize > bufferSize || q == 0 || block->TxQueues == nullptr) {
    // No slot fits a buffer: nothing could be loaded.
    status = VEK_NOT_ENOUGH_SPACE;
  } else {
    uint32_t perBuffer = bufferSize / slotSize;
    uint32_t d = *total;
    perQueue = ((d / q) + (d % q == 0 ? 7 : 8)) & ~7u;
    *total = perQueue * q;
    uint32_t buffers = q * (perQueue / perBuffer + (perQueue % perBuffer != 0 ? 1 : 0));
    VekMaskedDebugPrint(kTraffic,
                        "In _VekTervoAllocateTxBlastResources: Going to allocate (%d) Buffers for "
                        "(%d) Descriptor Per (%d)for custom Blasting Q\n",
                        buffers, perQueue, q);
    uint32_t limit = adapter->MacType == TERVO_MACTYPE_TA01 ? 65536 : 8192;
    if (perQueue == 0 || perQueue > limit ||
        uint64_t{perQueue} * 16 > VekGetMaximumContiguousAllocationSize()) {
      VekMaskedDebugPrint(kTraffic,
                          "Error in _VekTervoAllocateTxBlastResources: Cannot allocate so many "
                          "desriptors (%d) in a Q\n",
                          perQueue);
      status = VEK_NOT_ENOUGH_SPACE;
    }
    for (uint32_t i = 0; status == VEK_SUCCESS && i < q; ++i) {
      status = _VekTervoAllocateTransmitResourcesPerQueue(handle, perQueue, &block->TxQueues[i]);
      if (status != VEK_SUCCESS)
        VekMaskedDebugPrint(kTraffic,
                            "Error in _VekTervoAllocateTxBlastResources: Cannot allocate so many "
                            "queus stopped at Q %i\n",
                            i);
    }
    if (status == VEK_SUCCESS) {
      status = _VekAllocateTransmitBuffers(adapter, buffers, bufferSize, 0);
      if (status != VEK_SUCCESS) status = VEK_RESOURCE_ALLOCATION_FAILED;
    }
    TxBlastRecord* record = nullptr;
    if (status == VEK_SUCCESS) {
      record = static_cast<TxBlastRecord*>(_VekAllocateMemory(
          static_cast<uint32_t>(sizeof(TxBlastRecord)), TERVO_TXRX_SOURCE, __LINE__));
      if (record == nullptr) status = VEK_RESOURCE_ALLOCATION_FAILED;
    }
    if (status == VEK_SUCCESS) {
      // The pool frees its companion with itself.
      *record = {0, perBuffer, slotSize};
      adapter->TxPool.Companion = record;
      // The rings are new: the queues' registers must point at them.
      for (uint32_t i = 0; i < q; ++i)
        (void)_VekTervoSetupTransmitStructuresPerQueue(handle, &block->TxQueues[i], i);
      block->CurrentTxQueue = 0;
      return VEK_SUCCESS;
    }
  }
  (void)_VekTervoFreeTransmitResources(handle);
  if (_VekTervoAllocateTransmitResources(handle, kNone, 0) == VEK_SUCCESS) {
    for (uint32_t i = 0; block->TxQueues != nullptr && i < q; ++i)
      (void)_VekTervoSetupTransmitStructuresPerQueue(handle, &block->TxQueues[i], i);
  }
  return status;
}

VekStatus _VekTervoLoadBlastPacket(VekAdapterHandle handle, void* data, uint32_t length) {
  AdapterStructure* adapter = handle;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || data == nullptr) return VEK_INVALID_PARAMETER;
  TxBlastRecord* record = static_cast<TxBlastRecord*>(adapter->TxPool.Companion);
  if (record == nullptr || record->SlotsPerBuffer == 0) return VEK_INVALID_PARAMETER;
  if (length > record->SlotSize) return VEK_PACKET_TOO_LARGE;
  // Every ring is full once the current queue has moved past the last one.
  TervoTxControlStructure* tx = TxRecord(adapter, block->CurrentTxQueue);
  TransmitBufferPool& pool = adapter->TxPool;
  if (tx == nullptr || tx->Ring == nullptr || pool.NextIndex >= pool.Count)
    return VEK_RESOURCE_UNAVAILABLE;
  TransmitBuffer& buffer = pool.Buffers[pool.NextIndex];
  uint32_t offset = record->Slot * record->SlotSize;
  VekUtoKMemcpy(static_cast<uint8_t*>(buffer.VirtualAddress) + offset, data, length);
  VEK_DESCRIPTOR d = {};
  SetAddress(&d, 0, buffer.PhysicalAddress + offset);
  SetDword(&d, 2, tx->DescriptorType == 1 ? 0x2B300000 | (length & 0xFFFF) : 0x0B000000 | length);
  SetDword(&d, 3, 1);
  tx->BufferMap[tx->NextToUse] = tx->NextToUse;
  Store(tx->Ring, tx->NextToUse, &d);
  if (++record->Slot == record->SlotsPerBuffer) {
    record->Slot = 0;
    ++pool.NextIndex;
  }
  if (++tx->NextToUse == tx->DescriptorCount) {
    tx->NextToUse = 0;
    ++block->CurrentTxQueue;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoBlastTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* count) {
  AdapterStructure* adapter = handle;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t n = tx->DescriptorCount;
  uint32_t head = ReadHeadWriteback(tx) % n;
  uint32_t tail = (n + head - 1) % n;
  Write(adapter, tx->TailRegister, tail);
  tx->NextToUse = tail;
  *static_cast<uint32_t*>(count) = (n - head + tail) % n;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t tervo_txrx::ReceiveStatusWord(const VEK_DESCRIPTOR& d, bool advanced) {
  uint32_t word = advanced ? Dword(d, 2) : Dword(d, 3);
  uint32_t result = (word & 2) != 0 ? 1 : 0;
  if (advanced) {
    static const unsigned kBits[7] = {24, 25, 27, 28, 29, 30, 31};
    return result | ErrorBits(word, kBits);
  }
  static const unsigned kBits[7] = {8, 9, 11, 12, 13, 14, 15};
  result |= ErrorBits(word, kBits);
  if ((word & 8) != 0) {
    result |= word & 0xFFFF0000;
    VekMaskedDebugPrint(kTraffic, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", word >> 16);
  }
  return result;
}

VekStatus _VekTervoGiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue, uint32_t index) {
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || index >= rx->DescriptorCount)
    return VEK_INVALID_PARAMETER;
  VEK_DESCRIPTOR d;
  Fetch(rx->Ring, index, &d);
  memcpy(static_cast<uint8_t*>(rx->SaveArea) + 16u * index, &d, 16);
  if (rx->DescriptorType == 1) {
    SetAddress(&d, 0, rx->BufferPhysicalAddresses[index]);
    SetAddress(&d, 1, rx->BufferPhysicalAddresses[index]);
  } else {
    SetDword(&d, 2, 0);
    SetDword(&d, 3, 0);
  }
  Store(rx->Ring, index, &d);
  Write(adapter, rx->TailRegister, index);
  rx->NextToClean = Next(index, rx->DescriptorCount);
  return VEK_SUCCESS;
}

VekStatus _VekTervoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length, uint32_t* status,
                                                   VEK_DESCRIPTOR* descriptor) {
  AdapterStructure* adapter = handle;
  VekMaskedDebugPrint(kTraffic, "In VekReceiveDataAndDescriptorOnQueue function (RX Queue = %X)\n",
                      queue);
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || rx->DescriptorCount == 0)
    return VEK_RESOURCE_UNAVAILABLE;
  uint32_t index = rx->NextToClean < rx->DescriptorCount ? rx->NextToClean : 0;
  VEK_DESCRIPTOR d;
  Fetch(rx->Ring, index, &d);
  bool advanced = rx->DescriptorType == 1;
  uint32_t packetLength = advanced ? Dword(d, 3) & 0xFFFF : Dword(d, 2) & 0xFFFF;
  uint32_t word = advanced ? Dword(d, 2) : Dword(d, 3);
  bool done = (word & 1) != 0 && rx->DescriptorType <= 1;
  if (!done) {
    VekMaskedDebugPrint(
        kTraffic, "VekTervoReceiveDataAndDescriptor: Resource not available.  Queue = %X\n", queue);
    VekMaskedDebugPrint(kTraffic, "Descriptor Physical:  %08X'%08X\n",
                        static_cast<uint32_t>(rx->RingPhysicalAddress >> 32),
                        static_cast<uint32_t>(rx->RingPhysicalAddress));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (status != nullptr) {
    bool endOfPacket = (word & 2) != 0;
    uint32_t result = ReceiveStatusWord(d, advanced);
    if (advanced) {
      if (endOfPacket) {
        uint32_t words[4];
        memcpy(words, &d, 16);
        if (_VekTervoCheckIpSecInRxDesc(handle, queue, words, &result) != VEK_SUCCESS)
          (void)_VekTervoCheckTevracInRxDesc(handle, queue, words, &result);
        (void)_VekTervoCheckRssInRxDesc(handle, queue, words, &result);
      }
      if ((adapter->OffloadMode & (1u << 25)) != 0 && (word & 4) == 0) {
        VekMaskedDebugPrint(kTraffic, "RxDescriptor: \n");
        VekMaskedDebugPrint(kTraffic, "LowPart: %08X, %08X\n", Dword(d, 0), Dword(d, 1));
        VekMaskedDebugPrint(kTraffic, "HighPart: %08X, %08X\n", Dword(d, 2), Dword(d, 3));
        VekMaskedDebugPrint(kTraffic, "StatusError = %08X\n", result);
      }
      if (IsLaterGeneration(adapter) && (Dword(d, 0) & 0x8000) != 0)
        result |= ((Dword(d, 0) >> 4) & 7) << 20;
    }
    *status = result;
  }
  if (buffer != nullptr && length != nullptr && *length != 0) {
    uint32_t maximum = 0;
    (void)_VekModuleGetMaxPacketSize(handle, &maximum);
    uint32_t copy = *length < packetLength ? *length : packetLength;
    if (maximum != 0 && copy > maximum) copy = maximum;
    // The buffer holds no more than its size, whatever the length says.
    if (copy > BufferSize()) copy = BufferSize();
    VekMaskedDebugPrint(kTraffic, "%d) Length of packet = %d\n", index, packetLength);
    VekMaskedDebugPrint(kTraffic, "%d) Buffer Address: %08X'%08X\n", index,
                        static_cast<uint32_t>(rx->BufferPhysicalAddresses[index] >> 32),
                        static_cast<uint32_t>(rx->BufferPhysicalAddresses[index]));
    VekMaskedDebugPrint(kTraffic, "%d) Raw Fields: %08X'%08X\n", index, Dword(d, 3), Dword(d, 2));
    VekKtoUMemcpy(buffer, rx->Buffers[index], copy);
    *length = copy;
  }
  if (descriptor != nullptr) memcpy(descriptor, &d, 16);
  if (IsVf(adapter))
    (void)_VekTervoVirtGiveRxDescToHardware(adapter, queue, index);
  else
    (void)_VekTervoGiveRxDescToHardware(adapter, queue, index);
  if (IsVf(adapter)) {
    TervoAdapterInterface* block = _VekTervoInterface(handle);
    block->Statistics[kVfRxPackets] += 1;
    block->Statistics[kVfRxBytes] += packetLength;
    block->Statistics[kVfRxBytesMirror] = block->Statistics[kVfRxBytes];
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* status) {
  return _VekModuleReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

VekStatus _VekTervoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || rx->DescriptorCount == 0)
    return VEK_RESOURCE_UNAVAILABLE;
  uint32_t n = rx->DescriptorCount;
  uint32_t found = 0;
  if (adapter->RxResourceMethod == 2) {
    uint32_t head = Reg(adapter, rx->HeadRegister);
    uint32_t tail = Reg(adapter, rx->TailRegister);
    found = tail < head ? head - tail : n - (tail - head);
  } else {
    uint32_t index = rx->NextToClean < n ? rx->NextToClean : 0;
    for (; found < n; ++found) {
      VEK_DESCRIPTOR d;
      Fetch(rx->Ring, index, &d);
      uint32_t word = rx->DescriptorType == 1 ? Dword(d, 2) : Dword(d, 3);
      if ((word & 1) == 0) break;
      index = Next(index, n);
    }
  }
  rx->FoundResources = found;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  *count = found;
  return VEK_SUCCESS;
}
