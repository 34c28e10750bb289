// Test traffic on the first silicon revision of ta01, whose DMA engine reads
// and writes every descriptor bit-inverted: software stores the complement
// of each descriptor and complements what it reads back (a buffer address
// starting with 0xFF.. marks the stored form).

#include "vek/adapters/module3/tervo_txrx.h"

using namespace tervo_txrx;

namespace {

void PrintTransmit(const VEK_DESCRIPTOR& d, uint32_t queue) {
  VekMaskedDebugPrint(kTraffic, "Transmit Descriptor (Queue = %X):\n", queue);
  VekMaskedDebugPrint(kTraffic, "  Lower: %08X'%08X\n", Dword(d, 1), Dword(d, 0));
  VekMaskedDebugPrint(kTraffic, "  Upper: %08X'%08X\n", Dword(d, 3), Dword(d, 2));
}

}  // namespace

VekStatus _VekTervoTa01Rev0SetHwMacAddressPacketClassification(VekAdapterHandle handle,
                                                               uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (enable) {
    Write(adapter, 0x5080, Reg(adapter, 0x5080) & ~0x300u);
    Write(adapter, 0x581C, (Reg(adapter, 0x581C) & ~3u) | 1);
    Write(adapter, 0x2F00, Reg(adapter, 0x2F00) | 0x20);
  } else {
    Write(adapter, 0x581C, Reg(adapter, 0x581C) & ~1u);
    Write(adapter, 0x2F00, Reg(adapter, 0x2F00) & ~0x20u);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoTa01Rev0GetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                          uint32_t* count) {
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || rx->DescriptorCount == 0)
    return VEK_RESOURCE_UNAVAILABLE;
  uint32_t n = rx->DescriptorCount;
  uint32_t found = 0;
  if (adapter->RxResourceMethod == 2) {
    uint32_t head = Reg(adapter, RxQueueRegister(queue, kHead));
    uint32_t tail = Reg(adapter, RxQueueRegister(queue, kTail));
    found = tail < head ? head - tail : n - (tail - head);
  } else {
    uint32_t index = rx->NextToClean < n ? rx->NextToClean : 0;
    for (; found < n; ++found) {
      VEK_DESCRIPTOR d;
      Fetch(rx->Ring, index, &d);
      Uninvert(&d);
      uint32_t word = rx->DescriptorType == 1 ? Dword(d, 2) : Dword(d, 3);
      if ((word & 1) == 0) break;
      index = index + 1 >= n ? 0 : index + 1;
    }
  }
  rx->FoundResources = found;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  *count = found;
  return VEK_SUCCESS;
}

VekStatus _VekTervoTa01Rev0GetTransmitDescriptorCountOnQueue(VekAdapterHandle handle,
                                                             uint32_t queue, uint32_t* count) {
  VekMaskedDebugPrint(kTraffic, "In _VekTervoTa01Rev0TransmitDescriptorCountOnQueue function\n");
  return CountTransmitDescriptors(handle, queue, count, true);
}

VekStatus _VekTervoTa01Rev0TransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                            void* data, uint32_t length,
                                                            void* flags, VEK_DESCRIPTOR* x) {
  (void)flags;
  AdapterStructure* adapter = handle;
  if (x == nullptr) return VEK_INVALID_PARAMETER;
  TervoTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t dword2 = Dword(*x, 2);
  bool context = (dword2 & kTypeMask) == kContextType;
  bool advanced = (dword2 & kTypeMask) == kAdvancedDataType;
  uint32_t free = 0;
  VekStatus status = data != nullptr
                         ? _VekGetTransmitResourceCountOnQueue(handle, queue, &free)
                         : _VekTervoGetTransmitDescriptorCountOnQueue(handle, queue, &free);
  if (status != VEK_SUCCESS) return status;
  tx->FreeResources = free;
  if (free < 3 || (free == 3 && (dword2 & kLastDescriptor) == 0)) return VEK_RESOURCE_UNAVAILABLE;
  if (!context && data != nullptr) {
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
      SetDword(x, 3, Dword(*x, 3) & ~0xFu);
    }
  }
  PrintTransmit(*x, queue);
  VEK_DESCRIPTOR stored = *x;
  Invert(&stored);
  PrintTransmit(stored, queue);
  Store(tx->Ring, tx->NextToUse, &stored);
  tx->NextToUse = tx->NextToUse + 1 >= tx->DescriptorCount ? 0 : tx->NextToUse + 1;
  Write(adapter, tx->TailRegister, tx->NextToUse);
  return VEK_SUCCESS;
}

// A confirm that never sees the done bit fails as the normal confirm does.
VekStatus _VekTervoTa01Rev0ConfirmTransmit(AdapterStructure* adapter, TervoTxControlStructure* tx,
                                           uint32_t waitCount, uint32_t queue) {
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t e = tx->NextToUse == 0 ? tx->DescriptorCount - 1 : tx->NextToUse - 1;
  uint32_t tail = Reg(adapter, tx->TailRegister);
  if (waitCount == 0) return VEK_TRANSMIT_TIMEOUT;
  for (uint32_t i = 0; i < waitCount; ++i) {
    bool done;
    if (adapter->TxResourceMethod == 4) {
      uint32_t head = 0;
      if (tx->HeadWriteback != nullptr)
        VekKtoUMemcpy(&head, const_cast<const uint32_t*>(tx->HeadWriteback), 4);
      done = head == tail;
    } else {
      VEK_DESCRIPTOR d;
      Fetch(tx->Ring, e, &d);
      done = (~Dword(d, 3) & 1) != 0;
    }
    if (done) {
      ReleaseMapEntry(adapter, tx, e, queue);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(1);
  }
  return VEK_TRANSMIT_TIMEOUT;
}

VekStatus _VekTervoTa01Rev0TransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                         void* data, uint32_t length,
                                                         uint32_t waitCount, void* flags) {
  VekStatus status = _VekTervoTransmitDataOnQueue(handle, queue, data, length, flags);
  if (status != VEK_SUCCESS) return status;
  return _VekTervoTa01Rev0ConfirmTransmit(handle, TxRecord(handle, queue), waitCount, queue);
}

VekStatus _VekTervoTa01Rev0TransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                           uint32_t totalLength, uint32_t packetSize,
                                           uint32_t* count) {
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
  if (tail >= n) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t c = *count < n ? *count : n;
  for (uint32_t i = 0; i < c; ++i) {
    uint32_t index = (tail + i) % n;
    VEK_DESCRIPTOR d;
    Fetch(tx->Ring, index, &d);
    if (!StoredInverted(d)) Invert(&d);
    // Bit 0 of the stored dword 3 is the complement of the done bit.
    SetDword(&d, 3, Dword(d, 3) | 1);
    Store(tx->Ring, index, &d);
  }
  uint32_t next = (tail + c) % n;
  Write(adapter, tx->TailRegister, next);
  tx->NextToUse = next;
  return status;
}

VekStatus _VekTervoTa01Rev0LoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t totalLength, uint32_t packetSize, uint32_t* count) {
  return LoadPacketsOnQueue(handle, queue, data, totalLength, packetSize, count, true);
}

VekStatus _VekTervoTa01Rev0GiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue,
                                                uint32_t index) {
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || index >= rx->DescriptorCount)
    return VEK_INVALID_PARAMETER;
  VEK_DESCRIPTOR d;
  Fetch(rx->Ring, index, &d);
  memcpy(static_cast<uint8_t*>(rx->SaveArea) + 16u * index, &d, 16);
  memset(&d, 0, sizeof(d));
  SetAddress(&d, 0, rx->BufferPhysicalAddresses[index]);
  if (rx->DescriptorType == 1) SetAddress(&d, 1, rx->BufferPhysicalAddresses[index]);
  Invert(&d);
  Store(rx->Ring, index, &d);
  Write(adapter, RxQueueRegister(queue, kTail), index);
  rx->NextToClean = index + 1 >= rx->DescriptorCount ? 0 : index + 1;
  return VEK_SUCCESS;
}

VekStatus _VekTervoTa01Rev0ReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                           void* buffer, uint32_t* length,
                                                           uint32_t* status,
                                                           VEK_DESCRIPTOR* descriptor) {
  AdapterStructure* adapter = handle;
  TervoRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || rx->DescriptorCount == 0)
    return VEK_RESOURCE_UNAVAILABLE;
  uint32_t index = rx->NextToClean < rx->DescriptorCount ? rx->NextToClean : 0;
  VEK_DESCRIPTOR d;
  Fetch(rx->Ring, index, &d);
  if (StoredInverted(d)) {
    VekMaskedDebugPrint(kTraffic,
                        "Inverting RX descriptor because buffer address starting in FF detected.");
    Invert(&d);
  }
  bool advanced = rx->DescriptorType == 1;
  uint32_t word = advanced ? Dword(d, 2) : Dword(d, 3);
  VekStatus result = VEK_SUCCESS;
  if ((word & 1) == 0 || rx->DescriptorType > 1) {
    VekMaskedDebugPrint(
        kTraffic, "VekTervoReceiveDataAndDescriptor: Resource not available.  Queue = %X\n", queue);
    VekMaskedDebugPrint(kTraffic, "Descriptor V-Address: %08X\n",
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rx->Ring)));
    VekMaskedDebugPrint(kTraffic, "Descriptor Physical:  %08X\n",
                        static_cast<uint32_t>(rx->RingPhysicalAddress));
    result = VEK_RESOURCE_UNAVAILABLE;
  } else {
    uint32_t packetLength = advanced ? Dword(d, 3) & 0xFFFF : Dword(d, 2) & 0xFFFF;
    if (status != nullptr) *status = ReceiveStatusWord(d, advanced);
    if (buffer != nullptr && length != nullptr && *length != 0) {
      uint32_t copy = *length < packetLength ? *length : packetLength;
      if (copy > BufferSize()) copy = BufferSize();
      VekKtoUMemcpy(buffer, rx->Buffers[index], copy);
      *length = copy;
    }
    if (descriptor != nullptr) {
      VEK_DESCRIPTOR copy = d;
      memcpy(descriptor, _VekSwapGenericDescriptor(&copy, 0), 16);
    }
    (void)_VekTervoTa01Rev0GiveRxDescToHardware(adapter, queue, index);
  }
  VekMaskedDebugPrint(kTraffic, "Receive Descriptor (Queue %X):\n", queue);
  VekMaskedDebugPrint(kTraffic, "  Lower (Buffer Address): %08X'%08X\n", Dword(d, 1), Dword(d, 0));
  VekMaskedDebugPrint(kTraffic, "  Upper: %08X'%08X\n", Dword(d, 3), Dword(d, 2));
  return result;
}

VekStatus _VekTervoTa01Rev0SetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue) {
  return tervo_txrx::SetupReceiveRing(handle, queue, true);
}
