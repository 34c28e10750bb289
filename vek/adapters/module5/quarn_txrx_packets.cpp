// Module 5's test packets: loading them into pool buffers and prepared
// descriptors, handing descriptors to the controller, counting the free
// ones ("lowered by 2"), confirming completion, and receiving with the
// status word, skipping frames of EtherType 0x88CC.
//
// A packet longer than a pool buffer or the 14-bit length field is refused
// with 0xC86A2022; the EtherType is read only from a copied frame long
// enough to hold it.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint64_t kTypeMask = 0xF;
constexpr uint64_t kTypeContext = 1;
constexpr uint64_t kTypeDone = 0xF;
constexpr uint64_t kLastDescriptor = 0x10;
constexpr uint32_t kLengthField = 0x3FFF;
constexpr uint16_t kSkippedEtherType = 0x88CC;
constexpr uint32_t kMaxSkipped = 4;

QuarnAdapterInterface* Iface(VekAdapterHandle handle) { return QuarnInterfaceOf(handle); }

uint64_t Qw(const VEK_DESCRIPTOR& d, int i) {
  const VekDescriptorPart& p = i == 0   ? d.PartOne
                               : i == 1 ? d.PartTwo
                               : i == 2 ? d.PartThree
                                        : d.PartFour;
  return static_cast<uint64_t>(p.HighDword) << 32 | p.LowDword;
}

void SetQw(VEK_DESCRIPTOR* d, int i, uint64_t v) {
  VekDescriptorPart& p = i == 0   ? d->PartOne
                         : i == 1 ? d->PartTwo
                         : i == 2 ? d->PartThree
                                  : d->PartFour;
  p.LowDword = static_cast<uint32_t>(v);
  p.HighDword = static_cast<uint32_t>(v >> 32);
}

QuarnTxControlStructure* TxRecord(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->TxControl == nullptr || queue >= iface->Hw.shared.pf_num_tx_qp) return nullptr;
  return &iface->TxControl[queue];
}

QuarnRxControlStructure* RxRecord(VekAdapterHandle handle, uint32_t queue) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface->RxControl == nullptr || queue >= iface->Hw.shared.pf_num_rx_qp) return nullptr;
  return &iface->RxControl[queue];
}

uint8_t* TxSlot(QuarnTxControlStructure* r, uint32_t i) {
  return static_cast<uint8_t*>(r->Ring) + 16 * i;
}

void ReadTx(QuarnTxControlStructure* r, uint32_t i, VEK_DESCRIPTOR* d) {
  memset(d, 0, sizeof(*d));
  VekKtoUMemcpy(d, TxSlot(r, i), 16);
}

uint32_t HeadWriteback(QuarnTxControlStructure* r) {
  uint32_t head = 0;
  if (r->HeadWriteback != nullptr) VekKtoUMemcpy(&head, r->HeadWriteback, 4);
  return head;
}

// The longest packet a pool buffer and the length field hold.
uint32_t LongestPacket(AdapterStructure* adapter) {
  const uint32_t buffer = adapter->TxPool.BufferSize;
  return buffer != 0 && buffer < kLengthField ? buffer : kLengthField;
}

uint32_t Stride(const QuarnRxControlStructure* r) { return r->DescriptorType == 1 ? 2 : 1; }

uint8_t* RxSlot(QuarnRxControlStructure* r, uint32_t i) {
  return static_cast<uint8_t*>(r->Ring) + 16 * Stride(r) * i;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnTxControlStructure* r = TxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr) {
    *count = 0;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint32_t n = r->Count;
  uint32_t free = 0;
  if (adapter->TxResourceMethod == 4) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Using Head-Writeback to calculate TX resource count\n");
    const uint32_t head = HeadWriteback(r);
    if (head >= n) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Invalid value read from head writeback: Head = 0x%X, Descriptor count = "
                          "0x%X\n",
                          head, n);
    } else {
      const uint32_t tail = _VekReadMacReg(handle, QUARN_TX_TAIL + 4 * queue);
      if (tail < head) {
        free = head - tail;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d "
                            "resources\n",
                            tail, head, n, free);
      } else {
        free = n + head - tail;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d "
                            "resources\n",
                            tail, head, n, free);
      }
      uint32_t at = head;
      for (uint32_t k = 0; k < free; ++k) {
        at = at == 0 ? n - 1 : at - 1;
        if (r->BufferMap[at] == 0xFFFFFFFFu) break;
        VekStatus released = _VekReleaseTransmitBufferAt(adapter, &r->BufferMap[at], queue);
        if (released != VEK_SUCCESS) return released;
      }
    }
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Using Writeback for TX resource count\n");
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t at = (r->NextToFill + k) % n;
      VEK_DESCRIPTOR d;
      ReadTx(r, at, &d);
      const uint64_t q1 = Qw(d, 1);
      const uint64_t type = q1 & kTypeMask;
      if ((Qw(d, 0) == 0 && q1 == 0) || type == kTypeContext) {
        ++free;
      } else if (type == kTypeDone) {
        ++free;
        if (r->BufferMap[at] != 0xFFFFFFFFu) {
          VekStatus released = _VekReleaseTransmitBufferAt(adapter, &r->BufferMap[at], queue);
          if (released != VEK_SUCCESS) return released;
        }
      } else {
        break;
      }
    }
  }
  free = free < 3 ? 0 : free - 2;
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                      "%d TX resources available (lowered by 2 from total available)\n", free);
  r->FreeResources = free;
  *count = free;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)options;
  if (descriptor == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnTxControlStructure* r = TxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  const bool context = (Qw(*descriptor, 1) & kTypeMask) == kTypeContext;
  uint32_t free = 0;
  VekStatus counted = data != nullptr
                          ? _VekGetTransmitResourceCountOnQueue(handle, queue, &free)
                          : _VekQuarnGetTransmitDescriptorCountOnQueue(handle, queue, &free);
  if (counted != VEK_SUCCESS) return counted;
  r->FreeResources = free;
  if (free < 3 || (free == 3 && (Qw(*descriptor, 1) & kLastDescriptor) == 0)) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VEK_DESCRIPTOR out = *descriptor;
  if (!context && data != nullptr) {
    if (size > LongestPacket(adapter)) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet of %d bytes is longer than %d bytes\n", size,
                          LongestPacket(adapter));
      return VEK_PACKET_TOO_LARGE;
    }
    const uint32_t index = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == 0xFFFFFFFFu) return VEK_RESOURCE_UNAVAILABLE;
    TransmitBuffer* buffer = VekGetTxBuffer(handle, index);
    r->BufferMap[r->NextToFill] = index;
    VekUtoKMemcpy(buffer->VirtualAddress, data, size);
    SetQw(&out, 0, buffer->PhysicalAddress);
    SetQw(&out, 1, Qw(out, 1) | static_cast<uint64_t>(size & kLengthField) << 34);
  }
  VekUtoKMemcpy(TxSlot(r, r->NextToFill), &out, 16);
  r->NextToFill = (r->NextToFill + 1) % r->Count;
  // A context descriptor goes out with the data descriptor that follows.
  if (!context)
    return _VekModuleWriteMacRegister32(handle, QUARN_TX_TAIL + 4 * queue, r->NextToFill);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

void _VekQuarnSetupChecksumOffloadInDesc(VekAdapterHandle handle, VEK_DESCRIPTOR* data) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const PacketContextInfo& c = adapter->PacketContext;
  const uint32_t mode = adapter->OffloadMode;
  const uint32_t kind = c.KindFlags;
  uint64_t q1 = Qw(*data, 1) | 0x40;
  const uint64_t lengths = static_cast<uint64_t>(c.MacHeaderLength / 2) << 16 |
                           static_cast<uint64_t>(c.IpHeaderLength / 4) << 23 |
                           static_cast<uint64_t>(c.L4HeaderLength / 4) << 30;
  q1 |= lengths & 0x3FFFF0000ull;
  if ((mode & 0x1) && (kind & 0x3)) q1 |= c.IpType == 0 ? 0x200 : c.IpType == 1 ? 0x600 : 0x400;
  if (((mode & 0x4) && (kind & 0x10)) || ((mode & 0x8) && (kind & 0x20)) ||
      ((mode & (1u << 21)) && (kind & 0x30))) {
    if (c.L4Type == 1) {
      q1 |= 0x1000;
    } else if (c.L4Type == 0) {
      q1 |= 0x3000;
    } else if (c.L4Type == 2) {
      q1 |= 0x2000;
    }
  }
  SetQw(data, 1, q1);
}

// Segmentation adds checksum bits to the adapter's offload-mode word and
// leaves them set.
void _VekQuarnSetupHwOffloadInDesc(VekAdapterHandle handle, VEK_DESCRIPTOR* data,
                                   VEK_DESCRIPTOR* context, uint8_t* needContext) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const PacketContextInfo& c = adapter->PacketContext;
  const uint32_t kind = c.KindFlags;
  *needContext = 0;
  if ((adapter->OffloadMode & (1u << 13)) && (kind & 0x10)) {
    if (c.IpType == 1) adapter->OffloadMode |= 0x1;
    if (c.L4Type == 1) {
      adapter->OffloadMode |= 0x4;
    } else if (c.L4Type == 0) {
      adapter->OffloadMode |= 0x8;
    } else if (c.L4Type == 2) {
      adapter->OffloadMode |= 1u << 21;
    }
    _VekQuarnSetupChecksumOffloadInDesc(handle, data);
    memset(context, 0, sizeof(*context));
    SetQw(context, 1,
          0x11 | (static_cast<uint64_t>(c.PayloadLength) & 0x3FFFF) << 30 |
              (static_cast<uint64_t>(c.MaximumSegmentSize) & 0x3FFF) << 50);
    *needContext = 1;
    return;
  }
  if ((adapter->OffloadMode & (0x1 | 0x4 | 0x8 | (1u << 21))) == 0) return;
  if (kind & ((1u << 11) | (1u << 12))) {
    memset(context, 0, sizeof(*context));
    const uint32_t tunnel = (kind & (1u << 11)) ? 0x400 : 0x200;
    SetQw(context, 0,
          3 | static_cast<uint64_t>(c.OuterHeaderLength / 4) << 2 | tunnel |
              static_cast<uint64_t>(c.TunnelHeaderLength / 2) << 12);
    SetQw(context, 1, 1);
    *needContext = 1;
  }
  _VekQuarnSetupChecksumOffloadInDesc(handle, data);
}

VekStatus _VekQuarnTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const uint32_t* flags = static_cast<const uint32_t*>(options);
  VEK_DESCRIPTOR d = {};
  uint64_t q1 = adapter->TxResourceMethod < 2 ? 0x60 : 0x40;
  if (flags == nullptr || (*flags & 0x1)) q1 |= kLastDescriptor;
  if (flags != nullptr && (*flags & 0x4)) q1 |= 0x80 | static_cast<uint64_t>(*flags >> 16) << 48;
  SetQw(&d, 1, q1);
  if (adapter->OffloadMode != 0 && adapter->PacketContext.KindFlags != 0) {
    adapter->PacketContext.Changed = 0;
    VEK_DESCRIPTOR context = {};
    uint8_t need = 0;
    _VekQuarnSetupHwOffloadInDesc(handle, &d, &context, &need);
    if (need) {
      VekStatus status = _VekModuleTransmitDescriptorOnQueue(handle, queue, &context);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "ERROR: Failed to trensmit context descriptor.\n");
        return status;
      }
    }
  }
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, size, options, &d);
}

VekStatus _VekQuarnConfirmTransmit(VekAdapterHandle handle, QuarnTxControlStructure* r,
                                   uint32_t wait, uint32_t queue) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const uint32_t last = r->NextToFill == 0 ? r->Count - 1 : r->NextToFill - 1;
  const uint32_t tail = _VekReadMacReg(handle, QUARN_TX_TAIL + 4 * queue);
  const uint64_t limit = wait == 0 ? 1 : 10ull * wait;
  for (uint64_t tries = 0;;) {
    bool done;
    if (adapter->TxResourceMethod == 4) {
      done = HeadWriteback(r) == tail;
    } else {
      VEK_DESCRIPTOR d;
      ReadTx(r, last, &d);
      done = (Qw(d, 1) & kTypeMask) == kTypeDone;
    }
    if (done) {
      if (r->BufferMap[last] != 0xFFFFFFFFu) {
        return _VekReleaseTransmitBufferAt(adapter, &r->BufferMap[last], queue);
      }
      return VEK_SUCCESS;
    }
    ++tries;
    if (tries == wait) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Basic time for waiting for packet has ended, switch to extended "
                          "timeout.\n");
    }
    if (tries >= limit) return VEK_TRANSMIT_TIMEOUT;
    VekDelayMicroseconds(1);
  }
}

VekStatus _VekQuarnTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t timeout,
                                                 void* options) {
  VekStatus status = _VekModuleTransmitDataOnQueue(handle, queue, data, size, options);
  if (status != VEK_SUCCESS) return status;
  return _VekQuarnConfirmTransmit(handle, TxRecord(handle, queue), timeout, queue);
}

VekStatus _VekQuarnTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t timeout,
                                                        VEK_DESCRIPTOR* descriptor) {
  VekStatus status =
      _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, size, nullptr, descriptor);
  if (status != VEK_SUCCESS) return status;
  return _VekQuarnConfirmTransmit(handle, TxRecord(handle, queue), timeout, queue);
}

VekStatus _VekQuarnLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t totalSize, uint32_t packetSize, uint32_t* count) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnTxControlStructure* r = TxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr || count == nullptr || packetSize == 0) {
    return VEK_INVALID_PARAMETER;
  }
  if (packetSize > LongestPacket(adapter)) return VEK_PACKET_TOO_LARGE;
  uint32_t k = totalSize / packetSize;
  if (k == 0) return VEK_INVALID_PARAMETER;
  uint32_t free = 0;
  VekStatus counted = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free);
  if (counted != VEK_SUCCESS) return counted;
  if (free == 0) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t* used = static_cast<uint32_t*>(QUARN_ALLOCATE(4ull * k));
  if (used == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint32_t c = *count == 0xFFFFFFFFu ? r->Count : (*count < free ? *count : free);
  const uint8_t* bytes = static_cast<const uint8_t*>(packets);
  for (uint32_t i = 0; i < k; ++i) {
    const uint32_t index = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == 0xFFFFFFFFu) {
      if (i == 0) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Not enough buffers (%d) to transmit any of the requested packets "
                            "(%d)\n",
                            i, k);
        QUARN_FREE(used);
        return VEK_RESOURCE_UNAVAILABLE;
      }
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Not enough buffers (%d) to transmit all packets (%d).Only pakets that "
                          "have assigned buffer will be transmitted\n",
                          i, k);
      k = i;
      break;
    }
    used[i] = index;
    VekUtoKMemcpy(VekGetTxBuffer(handle, index)->VirtualAddress, bytes + 1ull * i * packetSize,
                  packetSize);
  }
  uint32_t start = _VekReadMacReg(handle, QUARN_TX_TAIL + 4 * queue);
  if (start >= r->Count) start = r->NextToFill;
  uint8_t* prepared = static_cast<uint8_t*>(r->Prepared);
  for (uint32_t j = 0; j < c; ++j) {
    const uint32_t slot = (start + j) % r->Count;
    const uint32_t index = used[j % k];
    if (j >= k) {
      VekStatus referenced = _VekIncrementTransmitBufferReferenceAt(adapter, index, queue);
      if (referenced != VEK_SUCCESS) {
        QUARN_FREE(used);
        return referenced;
      }
    }
    r->BufferMap[slot] = index;
    const uint64_t entry[2] = {VekGetTxBuffer(handle, index)->PhysicalAddress,
                               0x70 | static_cast<uint64_t>(packetSize & kLengthField) << 34};
    memcpy(prepared + 16 * slot, entry, 16);
  }
  *count = c;
  QUARN_FREE(used);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t totalSize, uint32_t packetSize, uint32_t* count) {
  QuarnTxControlStructure* r = TxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  if (packets != nullptr) {
    VekStatus status = _VekModuleLoadPackets(handle, queue, packets, totalSize, packetSize, count);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count from VekLoadPackets = %d\n", *count);
    if (status != VEK_SUCCESS) return status;
    if (*count == r->Count) *count -= 2;
  } else {
    uint32_t free = 0;
    VekStatus counted = _VekQuarnGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (counted != VEK_SUCCESS) return counted;
    if (*count > free) *count = free;
  }
  uint32_t tail = _VekReadMacReg(handle, QUARN_TX_TAIL + 4 * queue);
  if (tail >= r->Count) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Index was invalid at %d re-reading Tail Offset\n",
                        tail);
    tail = _VekReadMacReg(handle, QUARN_TX_TAIL + 4 * queue);
    if (tail >= r->Count) return VEK_HARDWARE_FAILURE;  // the ring is not addressed through it
  }
  const uint32_t n = *count < r->Count ? *count : r->Count;
  const uint8_t* prepared = static_cast<const uint8_t*>(r->Prepared);
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t slot = (tail + j) % r->Count;
    VekUtoKMemcpy(TxSlot(r, slot), prepared + 16 * slot, 16);
  }
  tail = (tail + n) % r->Count;
  VekStatus status =
      n != 0 ? _VekModuleWriteMacRegister32(handle, QUARN_TX_TAIL + 4 * queue, tail) : VEK_SUCCESS;
  r->NextToFill = tail;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t _VekQuarnCheckRssInRxDesc(VekAdapterHandle handle, const VEK_DESCRIPTOR* d) {
  const uint64_t q1 = Qw(*d, 1);
  if (((q1 >> 12) & 3) != 3) return 0;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  adapter->Rss.LastHash = static_cast<uint32_t>(Qw(*d, 0) >> 32);
  adapter->LastRssHash = adapter->Rss.LastHash;
  uint32_t code;
  switch ((q1 >> 30) & 0xFF) {
    case 26:
      code = 1;
      break;
    case 23:
      code = 2;
      break;
    case 92:
      code = 3;
      break;
    case 89:
      code = 5;
      break;
    default:
      code = 15;
      break;
  }
  return code << 23;
}

VekStatus _VekQuarnGiveRxDescToHardware(VekAdapterHandle handle, QuarnRxControlStructure* r,
                                        uint32_t queue, uint32_t index) {
  const uint32_t bytes = 16 * Stride(r);
  uint8_t* slot = RxSlot(r, index);
  VekKtoUMemcpy(static_cast<uint8_t*>(r->SaveArea) + bytes * index, slot, bytes);
  const uint64_t address = r->BufferPhysical[index * Stride(r)];
  const uint64_t words[4] = {address, address, 0, 0};
  VekUtoKMemcpy(slot, words, bytes);
  VekStatus status = _VekModuleWriteMacRegister32(handle, QUARN_RX_TAIL + 4 * queue, index);
  r->LastTail = index;
  r->NextToExamine = (index + 1) % (r->Count / Stride(r));
  // A device gone from the bus took no descriptor back.
  if (status == VEK_SUCCESS && !_VekQuarnDeviceAnswers(handle)) status = VEK_HARDWARE_FAILURE;
  return status;
}

VekStatus _VekQuarnReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size,
                                                   uint32_t* receiveStatus,
                                                   VEK_DESCRIPTOR* descriptor) {
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%s (RX Queue = %d)\n", __func__, queue);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnRxControlStructure* r = RxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr || r->Count == 0) return VEK_RESOURCE_UNAVAILABLE;
  const uint32_t stride = Stride(r);
  const uint32_t asked = size != nullptr ? *size : 0;
  for (uint32_t skipped = 0;; ++skipped) {
    const uint32_t i = r->NextToExamine;
    VEK_DESCRIPTOR d = {};
    VekKtoUMemcpy(&d, RxSlot(r, i), 16 * stride);
    const uint64_t q0 = Qw(d, 0), q1 = Qw(d, 1);
    if ((q1 & 1) == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "_VekQuarnReceiveDataAndDescriptorOnQueue: Resource not available.  "
                          "Queue = %X\n",
                          queue);
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Descriptor Physical:  %08X'%08X\n",
                          static_cast<uint32_t>(r->RingPhysical >> 32),
                          static_cast<uint32_t>(r->RingPhysical));
      return VEK_RESOURCE_UNAVAILABLE;
    }
    if (receiveStatus != nullptr) {
      uint32_t status = (q1 & 2) ? 1 : 0;
      const uint32_t errors = static_cast<uint32_t>(q1 >> 19) & 0xFF;
      if (errors & 0x01) status |= 0x100001;
      if (errors & 0x02) status |= 1u << 21;
      if (errors & 0x04) status |= 1u << 22;
      if (errors & 0x08) status |= 0x40;
      if (errors & 0x10) status |= 0x20;
      if (errors & 0x20) status |= 1u << 24;
      if (q1 & 4) {
        const uint32_t tag = static_cast<uint32_t>(q0 >> 16) & 0xFFFF;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag = 0x%04X\n",
                            tag);
        status |= tag << 16;
      }
      if (stride == 2 && (d.PartThree.LowDword & 1)) {
        const uint32_t tag = d.PartThree.HighDword >> 16;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag 2 = 0x%04X\n",
                            tag);
        status = (status & 0xFFFF) | tag << 16;
      }
      status |= _VekQuarnCheckRssInRxDesc(handle, &d);
      *receiveStatus = status;
    }
    uint16_t etherType = 0;
    if (data != nullptr && size != nullptr && asked != 0) {
      uint32_t n = static_cast<uint32_t>(q1 >> 38) & 0x3FFF;
      if (n > asked) n = asked;
      if (n > adapter->MaxPacketSize) n = adapter->MaxPacketSize;
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Length of packet = %d\n", i, n);
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Buffer Address: %08X'%08X\n", i,
                          static_cast<uint32_t>(r->BufferPhysical[i * stride] >> 32),
                          static_cast<uint32_t>(r->BufferPhysical[i * stride]));
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Raw Fields: %08X'%08X\n", i,
                          static_cast<uint32_t>(q1 >> 32), static_cast<uint32_t>(q1));
      VekKtoUMemcpy(data, r->Buffers[i * stride], n);
      *size = n;
      if (n >= 14) {
        const uint8_t* frame = static_cast<const uint8_t*>(data);
        etherType = static_cast<uint16_t>(frame[12] << 8 | frame[13]);
      }
    }
    if (descriptor != nullptr) memcpy(descriptor, &d, 16 * stride);
    VekStatus given = _VekQuarnGiveRxDescToHardware(handle, r, queue, i);
    if (given != VEK_SUCCESS) return given;
    if (etherType != kSkippedEtherType || skipped >= kMaxSkipped) return VEK_SUCCESS;
  }
}

VekStatus _VekQuarnReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* receiveStatus) {
  return _VekQuarnReceiveDataAndDescriptorOnQueue(handle, queue, data, size, receiveStatus,
                                                  nullptr);
}

VekStatus _VekQuarnGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  QuarnRxControlStructure* r = RxRecord(handle, queue);
  if (r == nullptr || r->Ring == nullptr || r->Count == 0) {
    *count = 0;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint32_t n = r->Count / Stride(r);
  uint32_t done = 0;
  for (; done < n; ++done) {
    VEK_DESCRIPTOR d = {};
    VekKtoUMemcpy(&d, RxSlot(r, (r->NextToExamine + done) % n), 16);
    if ((Qw(d, 1) & 1) == 0) break;
  }
  r->FoundResources = done;
  *count = done;
  return VEK_SUCCESS;
}
