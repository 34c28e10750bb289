// Test traffic through the controller's own DMA engines: transmit with a
// caller's descriptor or a built one, confirm, receive and give back,
// batches of preloaded packets, and the free-descriptor counts by done-bit
// walk, head/tail math or head write-back.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kContextMask = 0x20F00000;
constexpr uint32_t kExtendedContext = 0x20000000;
constexpr uint32_t kAdvancedContext = 0x20200000;
constexpr uint32_t kExtendedData = 0x20100000;
constexpr uint32_t kAdvancedData = 0x20300000;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

GeldaTxControlStructure* TxRecord(AdapterStructure* adapter, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block == nullptr || block->TxControl == nullptr || queue >= block->TxQueueCount) {
    return nullptr;
  }
  return &block->TxControl[queue];
}

GeldaRxControlStructure* RxRecord(AdapterStructure* adapter, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block == nullptr || block->RxControl == nullptr || queue >= block->RxQueueCount) {
    return nullptr;
  }
  return &block->RxControl[queue];
}

void* TxSlot(GeldaTxControlStructure* tx, uint32_t index) {
  return static_cast<uint8_t*>(tx->Ring) + 16 * index;
}

void* RxSlot(GeldaRxControlStructure* rx, uint32_t index) {
  return static_cast<uint8_t*>(rx->Ring) + 16 * index;
}

uint32_t Dword(const VEK_DESCRIPTOR& d, unsigned n) {
  uint32_t words[4];
  memcpy(words, &d, 16);
  return words[n];
}

void SetDword(VEK_DESCRIPTOR* d, unsigned n, uint32_t value) {
  uint32_t words[4];
  memcpy(words, d, 16);
  words[n] = value;
  memcpy(d, words, 16);
}

uint64_t Qword(const VEK_DESCRIPTOR& d, unsigned n) {
  uint64_t words[2];
  memcpy(words, &d, 16);
  return words[n];
}

bool IsContext(uint64_t member, uint32_t dword2) {
  uint32_t kind = dword2 & kContextMask;
  if (member >= 60) return kind == kAdvancedContext;
  if (member >= 20) return kind == kExtendedContext;
  return false;
}

bool AllZero(const VEK_DESCRIPTOR& d) { return Qword(d, 0) == 0 && Qword(d, 1) == 0; }

uint32_t Wrap(uint32_t index, uint32_t count) { return index + 1 >= count ? 0 : index + 1; }

// Error bits of the flags word from the descriptor's error bits.
uint32_t MapErrors(uint32_t errors, const unsigned (&bits)[7]) {
  uint32_t flags = 0;
  for (unsigned i = 0; i < 7; ++i) {
    if ((errors >> bits[i] & 1) != 0) flags |= 1u << (i + 1);
  }
  return flags;
}

VekStatus ReleaseAt(AdapterStructure* adapter, GeldaTxControlStructure* tx, uint32_t index,
                    uint32_t queue) {
  if (tx->BufferNumbers[index] == kNone) return VEK_SUCCESS;
  return _VekReleaseTransmitBufferAt(adapter, &tx->BufferNumbers[index], queue);
}

}  // namespace

VekStatus _VekGeldaGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint64_t member = adapter->MacType;
  if ((member == 30 || member == 31) && adapter->TxResourceMethod == 0) {
    adapter->TxResourceMethod = 1;
  }
  uint32_t n = tx->DescriptorCount;
  uint32_t free = 0;
  if (adapter->TxResourceMethod == 1) {
    uint32_t index = tx->NextAvailable;
    for (uint32_t visited = 0; visited < n; ++visited) {
      VEK_DESCRIPTOR d;
      _VekFetchGenericDescriptor(TxSlot(tx, index), &d, 2, 0);
      bool done = (Dword(d, 3) & 1) != 0;
      if (!AllZero(d) && !IsContext(member, Dword(d, 2)) && !done) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Desc index %d not clean, TX resources available: %d\n", index, free);
        break;
      }
      if (done) GELDA_RETURN_ON_FAILURE(ReleaseAt(adapter, tx, index, queue));
      ++free;
      index = Wrap(index, n);
    }
    if (free != 0) --free;
  } else {
    uint32_t head;
    if (adapter->TxResourceMethod == 4) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Using Head-Writeback to calculate TX resource count\n");
      head = 0;
      if (tx->HeadWriteBack != nullptr) VekKtoUMemcpy(&head, tx->HeadWriteBack, 4);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Using Head/Tail position for TX resource count\n");
      head = Read(adapter, tx->HeadRegister);
    }
    if (adapter->TxResourceMethod == 4 && head >= n) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Invalid value read from head writeback: Head = 0x%x, Descriptors 0x%x\n",
                          head, n);
      free = 0;
    } else {
      uint32_t tail = Read(adapter, tx->TailRegister);
      if (head > tail) {
        free = head - tail - 1;
        VekMaskedDebugPrint(
            VEK_DEBUG_TRAFFIC,
            "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n", tail, head,
            n, free);
      } else {
        // A register reading past the ring gives nothing rather than a
        // count that wrapped.
        free = tail - head < n ? n - (tail - head) - 1 : 0;
        VekMaskedDebugPrint(
            VEK_DEBUG_TRAFFIC,
            "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n", tail, head,
            n, free);
      }
      uint32_t index = head % n;
      for (uint32_t released = 0; released < free; ++released) {
        index = index == 0 ? n - 1 : index - 1;
        if (tx->BufferNumbers[index] == kNone) break;
        GELDA_RETURN_ON_FAILURE(ReleaseAt(adapter, tx, index, queue));
      }
    }
  }
  if (count == nullptr) return 1;
  *count = free;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr || rx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t n = rx->DescriptorCount;
  uint32_t result = 0;
  if (handle->RxResourceMethod == 2) {
    uint32_t head = Read(handle, rx->HeadRegister);
    uint32_t tail = Read(handle, rx->TailRegister);
    result = head > tail ? head - tail : n - (tail - head);
  } else {
    uint32_t index = rx->NextToExamine;
    for (uint32_t visited = 0; visited < n; ++visited) {
      VEK_DESCRIPTOR d;
      _VekFetchGenericDescriptor(RxSlot(rx, index), &d, 1, 0);
      uint32_t present = rx->DescriptorType == 0 ? Dword(d, 3) & 1 : Dword(d, 2) & 1;
      if (present == 0) break;
      ++result;
      index = Wrap(index, n);
    }
  }
  rx->LastResourceCount = result;
  if (count == nullptr) return 1;
  *count = result;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekModuleGetTransmitResourceCountOnQueue(
      handle, _VekGeldaInterface(handle)->CurrentTxQueue, count);
}

VekStatus _VekGeldaGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekGeldaGetReceiveResourceCountOnQueue(handle, _VekGeldaInterface(handle)->CurrentRxQueue,
                                                 count);
}

VekStatus _VekGeldaTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)options;
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "In VekTransmitDataAndDescriptorOnQueue function\n");
  if (!VEK_HANDLE_VALID(handle) || descriptor == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint64_t member = adapter->MacType;
  uint32_t kind = Dword(*descriptor, 2) & kContextMask;
  bool context = kind == kExtendedContext || kind == kAdvancedContext;
  bool dataFormat = kind == kExtendedData || kind == kAdvancedData;
  uint32_t available = 0;
  if (data != nullptr) {
    GELDA_RETURN_ON_FAILURE(_VekModuleGetTransmitResourceCountOnQueue(handle, queue, &available));
  } else {
    GELDA_RETURN_ON_FAILURE(_VekGetTransmitDescriptorCountOnQueue(handle, queue, &available));
  }
  tx->FreeDescriptors = available;
  // Command bit 0 sits at dword 2 bit 24 in every format.
  bool commandBit0 = (Dword(*descriptor, 2) & 0x01000000) != 0;
  if (available < 3 || (available == 3 && !commandBit0)) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t index = tx->NextAvailable;
  if (!context && data != nullptr) {
    // The pool's buffers are of one size: a longer frame would run past
    // its buffer.
    if (size > adapter->TxPool.BufferSize) return VEK_PACKET_TOO_LARGE;
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (buffer == kNone) return VEK_RESOURCE_UNAVAILABLE;
    tx->BufferNumbers[index] = buffer;
    TransmitBuffer& record = adapter->TxPool.Buffers[buffer];
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Copying buffer - transmit flags = NULL\n");
    VekUtoKMemcpy(record.VirtualAddress, data, size);
    SetDword(descriptor, 0, static_cast<uint32_t>(record.PhysicalAddress));
    SetDword(descriptor, 1, static_cast<uint32_t>(record.PhysicalAddress >> 32));
    SetDword(descriptor, 2, Dword(*descriptor, 2) | (size & 0xFFFF));
    uint32_t dword3 = Dword(*descriptor, 3);
    if (dataFormat && member >= 60) {
      bool keep =
          (adapter->OffloadMode & 0x2000) != 0 && (adapter->PacketContext.KindFlags & 0x10) != 0;
      if (!keep) dword3 = (dword3 & 0x3FFF) | (size << 14);
    }
    dword3 &= (member == 31 || member > 51) ? ~0xFu : ~0xFFu;
    SetDword(descriptor, 3, dword3);
  }
  VekMaskedDebugPrint(
      VEK_DEBUG_TRAFFIC, "Transmitting with: Tx Desc: Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n",
      Dword(*descriptor, 1), Dword(*descriptor, 0), Dword(*descriptor, 3), Dword(*descriptor, 2));
  _VekReturnGenericDescriptor(TxSlot(tx, index), descriptor, context ? 1 : 2, 0);
  tx->NextAvailable = Wrap(index, tx->DescriptorCount);
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Tailoffset = 0x%08X and NextAvailDesc = %08X\n",
                      tx->TailRegister, tx->NextAvailable);
  GELDA_RETURN_ON_FAILURE(Write(adapter, tx->TailRegister, tx->NextAvailable));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekGeldaTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

VekStatus _VekGeldaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaTxControlStructure* tx = TxRecord(handle, queue);
  if (tx == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t flags = options != nullptr ? *static_cast<uint32_t*>(options) : 0;
  bool bit0 = options == nullptr || (flags & 1) != 0;
  VEK_DESCRIPTOR d;
  memset(&d, 0, sizeof d);
  if (tx->DescriptorType == 0) {
    uint32_t dword2 = bit0 ? 0x0B000000 : 0x0A000000;
    if ((flags & 4) != 0) {
      dword2 |= 0x40000000;
      SetDword(&d, 3, flags & 0xFFFF0000u);
    }
    SetDword(&d, 2, dword2);
  } else {
    uint32_t dword2 =
        (bit0 ? 0x2B000000 : 0x2A000000) | (handle->MacType >= 60 ? 0x300000 : 0x100000);
    SetDword(&d, 2, dword2);
    // The offload fields may need a context descriptor ahead of the data.
    VEK_DESCRIPTOR c;
    memset(&c, 0, sizeof c);
    bool contextNeeded = false;
    VekStatus status = _VekGeldaSetupHwOffloadInDesc(handle, queue, &d, &c, &contextNeeded);
    if (status != VEK_SUCCESS) return status;
    if (contextNeeded) {
      status = _VekGeldaTransmitDescriptorOnQueue(handle, queue, &c);
      if (status != VEK_SUCCESS) return status;
    }
  }
  return _VekGeldaTransmitDataAndDescriptorOnQueue(handle, queue, data, size, options, &d);
}

VekStatus _VekGeldaConfirmTransmit(VekAdapterHandle handle, GeldaTxControlStructure* tx,
                                   uint32_t polls, uint32_t queue) {
  if (tx == nullptr || tx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t last = tx->NextAvailable == 0 ? tx->DescriptorCount - 1 : tx->NextAvailable - 1;
  uint32_t tail = Read(handle, tx->TailRegister);
  bool writeBack = handle->TxResourceMethod == 4 && tx->HeadWriteBack != nullptr;
  for (uint32_t i = 0; i < polls; ++i) {
    bool done;
    if (writeBack) {
      uint32_t head = 0;
      VekKtoUMemcpy(&head, tx->HeadWriteBack, 4);
      done = head == tail;
    } else {
      VEK_DESCRIPTOR d;
      _VekFetchGenericDescriptor(TxSlot(tx, last), &d, 2, 0);
      done = (Dword(d, 3) & 1) != 0;
    }
    if (done) return ReleaseAt(handle, tx, last, queue);
    VekDelayMicroseconds(1);
  }
  return VEK_TRANSMIT_TIMEOUT;
}

VekStatus _VekGeldaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t timeout,
                                                 void* options) {
  VekStatus status = _VekGeldaTransmitDataOnQueue(handle, queue, data, size, options);
  if (status != VEK_SUCCESS) return status;
  return _VekGeldaConfirmTransmit(handle, TxRecord(handle, queue), timeout, queue);
}

VekStatus _VekGeldaTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t timeout,
                                                        VEK_DESCRIPTOR* descriptor) {
  VekStatus status =
      _VekGeldaTransmitDataAndDescriptorOnQueue(handle, queue, data, size, nullptr, descriptor);
  if (status != VEK_SUCCESS) return status;
  return _VekGeldaConfirmTransmit(handle, TxRecord(handle, queue), timeout, queue);
}

VekStatus _VekGeldaGiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue, uint32_t index) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr || index >= rx->DescriptorCount) return 1;
  VEK_DESCRIPTOR d;
  _VekFetchGenericDescriptor(RxSlot(rx, index), &d, 1, 0);
  memcpy(static_cast<uint8_t*>(rx->Shadow) + 16 * index, &d, 16);
  uint64_t address = rx->BufferPhysicalAddresses[index];
  uint64_t words[2];
  memcpy(words, &d, 16);
  if (adapter->MacType >= 60 && rx->DescriptorType == 1) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Setting desc %d buffer address to 0x%08x'%08x\n", index,
                        static_cast<uint32_t>(address >> 32), static_cast<uint32_t>(address));
    words[0] = words[1] = address;
  } else {
    if (rx->DescriptorType == 1) words[0] = address;
    words[1] = 0;
  }
  memcpy(&d, words, 16);
  _VekReturnGenericDescriptor(RxSlot(rx, index), &d, 0, 0);
  GELDA_RETURN_ON_FAILURE(Write(adapter, rx->TailRegister, index));
  rx->NextToExamine = Wrap(index, rx->DescriptorCount);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size,
                                                   uint32_t* receiveStatus,
                                                   VEK_DESCRIPTOR* descriptor) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t index = rx->NextToExamine;
  VEK_DESCRIPTOR d;
  _VekFetchGenericDescriptor(RxSlot(rx, index), &d, 1, 0);
  uint32_t dword2 = Dword(d, 2), dword3 = Dword(d, 3);
  bool present = false;
  uint32_t length = 0, status = 0, errors = 0;
  if (rx->DescriptorType == 0) {
    length = dword2 & 0xFFFF;
    status = dword3 & 0xFF;
    errors = dword3 >> 8 & 0xFF;
    present = (status & 1) != 0;
    if (present && receiveStatus != nullptr) {
      *receiveStatus = 0;
      if ((status & 2) != 0) {
        static const unsigned kLegacyBits[7] = {0, 1, 2, 4, 5, 6, 7};
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Legacy Descriptor Rx Error byte = 0x%08x\n",
                            errors);
        *receiveStatus = 1 | MapErrors(errors, kLegacyBits);
      }
      if ((status & 8) != 0) {
        *receiveStatus |= dword3 & 0xFFFF0000u;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag = 0x%04X\n",
                            dword3 >> 16);
      }
    }
  } else if (rx->DescriptorType == 1) {
    present = (dword2 & 1) != 0;
    length = dword3 & 0xFFFF;
    status = dword2 & 0xFFFFF;
    errors = dword2 >> 24;
    if (present && receiveStatus != nullptr) {
      *receiveStatus = 0;
      if ((dword2 & 2) != 0) {
        static const unsigned kExtendedBits[7] = {24, 25, 26, 28, 29, 30, 31};
        *receiveStatus = 1 | MapErrors(dword2, kExtendedBits);
        if (_VekGeldaCheckIpSecInRxDesc(handle, queue, &d, receiveStatus) ==
            VEK_FEATURE_NOT_ENABLED_IN_HW) {
          // Status bits only: an offload that is off answers so, and the
          // receive goes on.
          (void)_VekGeldaCheckTevracInRxDesc(handle, queue, &d, receiveStatus);
        }
      }
      uint32_t dword0 = Dword(d, 0);
      if (adapter->MacType == 62 && (dword0 & 0x8000) != 0) {
        *receiveStatus |= (dword0 >> 4 & 7) << 20;
      }
      // Status bits only: without RSS the receive goes on.
      if (adapter->MacType >= 64) (void)_VekGeldaCheckRssInRxDesc(handle, queue, &d, receiveStatus);
    }
  }
  if (!present) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "VekGeldaReceiveDataAndDescriptor: Resource not available\n");
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Descriptor:\n");
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "  Buffer Address: %08X'%08X\n", Dword(d, 1),
                        Dword(d, 0));
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "  Length: 0x%X\n", length);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "  Status: 0x%X\n", status);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "  Errors: 0x%X\n", errors);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Descriptor V-Address: %08X\n",
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(RxSlot(rx, index))));
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Descriptor Physical:  %08X\n",
                        static_cast<uint32_t>(rx->RingPhysicalAddress + 16 * index));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (data != nullptr && size != nullptr && *size != 0) {
    // The device may report more than one buffer holds: copy no more than
    // the buffer.
    uint32_t limit = VekGetMaximumContiguousAllocationSize();
    if (limit > 16384) limit = 16384;
    if (length > limit) length = limit;
    if (*size > length) *size = length;
    VekKtoUMemcpy(data, rx->Buffers[index], *size);
    uint64_t address = rx->BufferPhysicalAddresses[index];
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Length of packet = %d\n", index, *size);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) Buffer Address: %08X'%08X\n", index, Dword(d, 1),
                        Dword(d, 0));
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%d) RX Ctrls Buffer Address: %08X'%08X\n", index,
                        static_cast<uint32_t>(address >> 32), static_cast<uint32_t>(address));
  }
  if (descriptor != nullptr) memcpy(descriptor, &d, 16);
  return _VekGeldaGiveRxDescToHardware(adapter, queue, index);
}

VekStatus _VekGeldaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* receiveStatus) {
  return _VekGeldaReceiveDataAndDescriptorOnQueue(handle, queue, data, size, receiveStatus,
                                                  nullptr);
}

VekStatus _VekGeldaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t totalSize, uint32_t packetSize, uint32_t* count) {
  AdapterStructure* adapter = handle;
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || count == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t wanted = packetSize == 0 ? 0 : totalSize / packetSize;
  if (wanted == 0) return 1;
  uint32_t free = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free));
  if (free == 0) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t* buffers = static_cast<uint32_t*>(_VekGeldaAllocateMemory(wanted * 4));
  if (buffers == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint32_t out = *count == 0xFFFFFFFF ? tx->DescriptorCount : (*count < free ? *count : free);
  uint32_t loaded = 0;
  for (; loaded < wanted; ++loaded) {
    uint32_t buffer = _VekGetNextAvailableTransmitBuffer(adapter, queue);
    if (buffer == kNone) break;
    buffers[loaded] = buffer;
    VekUtoKMemcpy(adapter->TxPool.Buffers[buffer].VirtualAddress,
                  static_cast<uint8_t*>(packets) + uint64_t{loaded} * packetSize, packetSize);
  }
  if (loaded == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Not enough buffers (%d) to transmit any of the requested packets (%d)\n",
                        loaded, wanted);
    _VekGeldaFreeMemory(buffers);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (loaded < wanted) {
    VekMaskedDebugPrint(
        VEK_DEBUG_TRAFFIC,
        "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have "
        "assigned buffer will be transmitted\n",
        loaded, wanted);
  }
  uint32_t dword2 =
      tx->DescriptorType == 0 ? packetSize | 0x0B000000 : packetSize | 0x2B000000 | 0x300000;
  uint32_t index = Read(adapter, tx->TailRegister) % tx->DescriptorCount;
  for (uint32_t k = 0; k < out; ++k) {
    uint32_t buffer = buffers[k % loaded];
    if (k >= loaded) {
      VekStatus status = _VekIncrementTransmitBufferReferenceAt(adapter, buffer, queue);
      if (status != VEK_SUCCESS) {
        _VekGeldaFreeMemory(buffers);
        return status;
      }
    }
    uint64_t physical = adapter->TxPool.Buffers[buffer].PhysicalAddress;
    VEK_DESCRIPTOR d;
    SetDword(&d, 0, static_cast<uint32_t>(physical));
    SetDword(&d, 1, static_cast<uint32_t>(physical >> 32));
    SetDword(&d, 2, dword2);
    SetDword(&d, 3, 1);
    _VekReturnGenericDescriptor(TxSlot(tx, index), &d, 2, 0);
    tx->BufferNumbers[index] = buffer;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                        k % loaded, index, packetSize);
    index = Wrap(index, tx->DescriptorCount);
  }
  *count = out;
  _VekGeldaFreeMemory(buffers);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t first, uint32_t second, uint32_t* count) {
  AdapterStructure* adapter = handle;
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr || count == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (packets != nullptr) {
    VekStatus status = _VekModuleLoadPackets(handle, queue, packets, first, second, count);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count from VekLoadPackets = %d\n", *count);
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free));
    if (*count > free) *count = free;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count = %d\n", *count);
  }
  uint32_t n = tx->DescriptorCount;
  if (*count == n) *count = n - 1;
  uint32_t tail = Read(adapter, tx->TailRegister);
  if (tail >= n) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Tail value is incorrect (out of the Tx descriptor count range), Index = "
                        "%d\n",
                        tail);
    return VEK_HARDWARE_FAILURE;
  }
  uint32_t index = tail;
  uint32_t sent = *count < n ? *count : n;
  for (uint32_t k = 0; k < sent; ++k) {
    VEK_DESCRIPTOR d;
    _VekFetchGenericDescriptor(TxSlot(tx, index), &d, 2, 0);
    SetDword(&d, 3, Dword(d, 3) & ~1u);
    _VekReturnGenericDescriptor(TxSlot(tx, index), &d, 2, 0);
    index = Wrap(index, n);
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, tx->TailRegister, index));
  tx->NextAvailable = index;
  return VEK_SUCCESS;
}

void* _VekGeldaGetCurrentTxHwBuffer(VekAdapterHandle handle, uint32_t queue) {
  if (queue == 0xFFFFFFFF) queue = _VekGeldaInterface(handle)->CurrentTxQueue;
  GeldaTxControlStructure* tx = TxRecord(handle, queue);
  if (tx == nullptr || tx->BufferNumbers == nullptr) return nullptr;
  uint32_t buffer = tx->BufferNumbers[tx->NextAvailable];
  if (buffer == kNone || buffer >= handle->TxPool.Count) return nullptr;
  return handle->TxPool.Buffers[buffer].VirtualAddress;
}

void* _VekGeldaGetCurrentRxHwBuffer(VekAdapterHandle handle, uint32_t queue) {
  if (queue == 0xFFFFFFFF) queue = _VekGeldaInterface(handle)->CurrentRxQueue;
  GeldaRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr || rx->Buffers == nullptr) return nullptr;
  return rx->Buffers[rx->NextToExamine];
}

VekStatus _VekGeldaGiveCurrentRxResourceBackToHw(VekAdapterHandle handle, uint32_t queue) {
  if (queue == 0xFFFFFFFF) queue = _VekGeldaInterface(handle)->CurrentRxQueue;
  GeldaRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr) return 1;
  return _VekGeldaGiveRxDescToHardware(handle, queue, rx->NextToExamine);
}

VekStatus _VekGeldaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  GeldaTxControlStructure* tx = TxRecord(handle, _VekGeldaInterface(handle)->CurrentTxQueue);
  if (amount == nullptr) return 1;
  if (tx == nullptr || tx->RingPhysicalAddress == 0) {
    *amount = 0;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  *amount = tx->DescriptorCount;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  GeldaRxControlStructure* rx = RxRecord(handle, _VekGeldaInterface(handle)->CurrentRxQueue);
  if (amount == nullptr) return 1;
  if (rx == nullptr || rx->RingPhysicalAddress == 0) {
    *amount = 0;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  *amount = rx->DescriptorCount;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaResetAllTransmitBuffers(AdapterStructure* adapter) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block == nullptr || block->TxControl == nullptr) return VEK_SUCCESS;
  // The rings' buffer numbers are cleared whatever the pool answers.
  VekStatus status = _VekResetAllTransmitBuffers(adapter);
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    GeldaTxControlStructure* tx = &block->TxControl[q];
    if (tx->BufferNumbers == nullptr) continue;
    for (uint32_t i = 0; i < tx->DescriptorCount; ++i) tx->BufferNumbers[i] = kNone;
  }
  return status;
}

VekStatus _VekGeldaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (first == 1) block->Statistics[43] += Read(handle, 0x40D4);
  if (second == 1) block->Statistics[42] += Read(handle, 0x40D0);
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetHwStatFailures(VekAdapterHandle handle) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  block->Statistics[0] += Read(handle, 0x4000);
  uint32_t result = static_cast<uint32_t>(block->Statistics[0]);
  if (handle->MacType >= 3) {
    block->Statistics[1] += Read(handle, 0x4004);
    result += static_cast<uint32_t>(block->Statistics[1]);
  }
  return result;
}
