// Module 2's test traffic and statistics: the transmit and receive rings of
// 16-byte descriptors in DMA memory with one buffer each, sending and
// receiving frames, bulk test packets, and the two statistics blocks.

#include <string.h>

#include "vek/adapters/module2/module2.h"

namespace {

// Descriptor kinds for the generic copies: 16 bytes either way.
const uint32_t kContextDescriptor = 0;
const uint32_t kDataDescriptor = 1;
const uint32_t kRingAlignment = 4096;
const uint32_t kRingMultiple = 8;

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

uint32_t Rd(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

void Wr(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  // Best effort: a write the controller did not take shows in the all-ones
  // reads that follow.
  (void)_VekModuleWriteMacRegister32(handle, offset, value);
}

uint32_t BufferBytes() {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  return largest < PONDO_BUFFER_BYTES ? largest : PONDO_BUFFER_BYTES;
}

uint8_t* DescriptorAt(uint8_t* ring, uint32_t index) {
  return ring + static_cast<size_t>(index) * PONDO_DESCRIPTOR_BYTES;
}

uint32_t& LengthWord(VEK_DESCRIPTOR& d) { return d.HighPart.LowDword; }
uint8_t Status(const VEK_DESCRIPTOR& d) { return static_cast<uint8_t>(d.HighPart.HighDword); }
void SetAddress(VEK_DESCRIPTOR& d, uint64_t address) {
  d.LowPart.LowDword = static_cast<uint32_t>(address);
  d.LowPart.HighDword = static_cast<uint32_t>(address >> 32);
}

// The ring entry as a local copy.
VEK_DESCRIPTOR Fetch(uint8_t* ring, uint32_t index) {
  VEK_DESCRIPTOR local = {};
  VEK_DESCRIPTOR* d =
      _VekFetchGenericDescriptor(DescriptorAt(ring, index), &local, kDataDescriptor, 0);
  return d != nullptr ? *d : local;
}

void Store(uint8_t* ring, uint32_t index, VEK_DESCRIPTOR* d, uint32_t kind) {
  _VekReturnGenericDescriptor(DescriptorAt(ring, index), d, kind, 0);
}

// The two rings share their allocation and freeing: a ring of descriptors
// and a DMA buffer per descriptor.
struct RingParts {
  uint64_t* ringPhysical;
  uint8_t** ring;
  uint32_t* descriptorCount;
  uint64_t** bufferPhysical;
  uint8_t*** buffers;
  uint32_t* bufferCount;
};

RingParts TxParts(PondoTxControl& c) {
  return {&c.RingPhysical,   &c.Ring,    &c.DescriptorCount,
          &c.BufferPhysical, &c.Buffers, &c.BufferCount};
}

RingParts RxParts(PondoRxControl& c) {
  return {&c.RingPhysical,   &c.Ring,    &c.DescriptorCount,
          &c.BufferPhysical, &c.Buffers, &c.BufferCount};
}

void FreeRing(VekAdapterHandle handle, const RingParts& r) {
  if (*r.buffers != nullptr) {
    for (uint32_t i = 0; i < *r.bufferCount; ++i) {
      _VekFreeDeviceDmaMemory(handle, (*r.buffers)[i], __FILE__, __LINE__);
    }
  }
  _VekPondoFree(*r.buffers, __LINE__);
  _VekPondoFree(*r.bufferPhysical, __LINE__);
  *r.buffers = nullptr;
  *r.bufferPhysical = nullptr;
  *r.bufferCount = 0;
  _VekFreeDeviceDmaMemory(handle, *r.ring, __FILE__, __LINE__);
  *r.ring = nullptr;
  *r.ringPhysical = 0;
  *r.descriptorCount = 0;
}

VekStatus AllocateRing(VekAdapterHandle handle, const RingParts& r, uint32_t count,
                       const char* ringMessage, const char* countMessage) {
  if (count == 0 || count == 0xFFFFFFFFu) count = PONDO_DEFAULT_DESCRIPTORS;
  VekMaskedDebugPrint(PONDO_TRACE_QUEUE, countMessage, static_cast<int>(count));
  if (*r.ring == nullptr) {
    count = (count + kRingMultiple - 1) / kRingMultiple * kRingMultiple;
    VekMaskedDebugPrint(PONDO_TRACE_QUEUE, "Adjusted TxDescCount %d\n", static_cast<int>(count));
    VekMaskedDebugPrint(PONDO_TRACE_QUEUE, "%s", ringMessage);
    uint64_t physical = 0;
    *r.ring = static_cast<uint8_t*>(_VekAllocateDeviceDmaMemory(
        handle, count * PONDO_DESCRIPTOR_BYTES, kRingAlignment, &physical, __FILE__, __LINE__));
    if (*r.ring == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    *r.ringPhysical = physical;
    *r.descriptorCount = count;
  }
  if (*r.buffers != nullptr) return VEK_SUCCESS;
  count = *r.descriptorCount;
  *r.bufferPhysical = static_cast<uint64_t*>(_VekPondoAllocate(count * 8, __LINE__));
  *r.buffers = static_cast<uint8_t**>(_VekPondoAllocate(count * sizeof(uint8_t*), __LINE__));
  if (*r.bufferPhysical == nullptr || *r.buffers == nullptr || count == 0) {
    FreeRing(handle, r);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  *r.bufferCount = count;
  VekMaskedDebugPrint(PONDO_TRACE_QUEUE, "Allocating TX Buffers\n");
  uint32_t bytes = BufferBytes();
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t physical = 0;
    (*r.buffers)[i] = static_cast<uint8_t*>(
        _VekAllocateDeviceDmaMemory(handle, bytes, 0, &physical, __FILE__, __LINE__));
    if ((*r.buffers)[i] == nullptr) {
      FreeRing(handle, r);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    (*r.bufferPhysical)[i] = physical;
    VekKMemset((*r.buffers)[i], 0, bytes);
  }
  return VEK_SUCCESS;
}

// A ring index read from the controller lies inside the ring; one that does
// not (all ones) comes from a controller that fell off the bus.
bool InRing(const PondoTxControl& tx, uint32_t index) {
  return tx.DescriptorCount == 0 || index < tx.DescriptorCount;
}

// The free transmit descriptors from the head and tail registers; false
// (and none free) when they do not come from the controller.
bool FreeCount(VekAdapterHandle handle, const PondoTxControl& tx, uint32_t* free) {
  uint32_t tail = Rd(handle, PONDO_TDT);
  uint32_t head = Rd(handle, PONDO_TDH);
  *free = 0;
  if (!InRing(tx, tail) || !InRing(tx, head)) {
    VekMaskedDebugPrint(PONDO_TRACE_QUEUE | PONDO_TRACE_ERROR,
                        "Transmit head %u, tail %u: the controller does not answer\n", head, tail);
    return false;
  }
  *free = head > tail ? head - tail : tx.DescriptorCount - (tail - head);
  return true;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Rings                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused) {
  (void)unused;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  return AllocateRing(handle, TxParts(block->Tx), count, "Allocating tx descriptor ring\n",
                      "Allocating %d TX resources\n");
}

VekStatus _VekPondoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused) {
  (void)unused;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  return AllocateRing(handle, RxParts(block->Rx), count, "Allocating rx descriptor ring\n",
                      "Allocating %d receive resources\n");
}

VekStatus _VekPondoFreeTransmitResources(VekAdapterHandle handle) {
  if (!Valid(handle) || _VekPondoInterface(handle) == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(PONDO_TRACE_QUEUE, "Freeing TX Resources\n");
  PondoTxControl& tx = _VekPondoInterface(handle)->Tx;
  FreeRing(handle, TxParts(tx));
  tx.NextToUse = 0;
  tx.FreeCount = 0;
  return VEK_SUCCESS;
}

VekStatus _VekPondoFreeReceiveResources(VekAdapterHandle handle) {
  if (!Valid(handle) || _VekPondoInterface(handle) == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(PONDO_TRACE_QUEUE, "Freeing RX Resources\n");
  PondoRxControl& rx = _VekPondoInterface(handle)->Rx;
  FreeRing(handle, RxParts(rx));
  rx.NextToCheck = 0;
  rx.ReadyCount = 0;
  return VEK_SUCCESS;
}

VekStatus _VekPondoSetupTransmitRing(AdapterStructure* adapter) {
  PondoTxControl& tx = _VekPondoInterface(adapter)->Tx;
  if (tx.Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekKMemset(tx.Ring, 0, tx.DescriptorCount * PONDO_DESCRIPTOR_BYTES);
  tx.NextToUse = 0;
  tx.FreeCount = tx.DescriptorCount;
  Wr(adapter, PONDO_TDBAL, static_cast<uint32_t>(tx.RingPhysical));
  Wr(adapter, PONDO_TDBAH, static_cast<uint32_t>(tx.RingPhysical >> 32));
  Wr(adapter, PONDO_TDLEN, tx.DescriptorCount * PONDO_DESCRIPTOR_BYTES);
  Wr(adapter, PONDO_TDH, 0);
  Wr(adapter, PONDO_TDT, 0);
  return VEK_SUCCESS;
}

VekStatus _VekPondoSetupReceiveRing(AdapterStructure* adapter) {
  PondoRxControl& rx = _VekPondoInterface(adapter)->Rx;
  if (rx.Ring == nullptr || rx.Buffers == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  for (uint32_t i = 0; i < rx.DescriptorCount; ++i) {
    VEK_DESCRIPTOR d = {};
    SetAddress(d, rx.BufferPhysical[i]);
    Store(rx.Ring, i, &d, kDataDescriptor);
  }
  rx.NextToCheck = 0;
  rx.ReadyCount = 0;
  Wr(adapter, PONDO_RDBAL, static_cast<uint32_t>(rx.RingPhysical));
  Wr(adapter, PONDO_RDBAH, static_cast<uint32_t>(rx.RingPhysical >> 32));
  Wr(adapter, PONDO_RDLEN, rx.DescriptorCount * PONDO_DESCRIPTOR_BYTES);
  Wr(adapter, PONDO_RDH, 0);
  Wr(adapter, PONDO_RDT, rx.DescriptorCount - 1);
  return VEK_SUCCESS;
}

namespace {

// A tail the controller is given is not answered: one that went took none
// of it, which the status register then shows.
VekStatus Taken(VekAdapterHandle handle) {
  return _VekPondoControllerAnswers(handle) ? VEK_SUCCESS : VEK_CANNOT_ACCESS_REGISTERS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  if (!FreeCount(handle, _VekPondoInterface(handle)->Tx, count)) {
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

VekStatus _VekPondoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)queue;
  (void)options;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (descriptor == nullptr) return VEK_INVALID_PARAMETER;
  PondoTxControl& tx = _VekPondoInterface(handle)->Tx;
  if (tx.Ring == nullptr || tx.Buffers == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (!FreeCount(handle, tx, &tx.FreeCount)) return VEK_CANNOT_ACCESS_REGISTERS;
  uint32_t next = tx.NextToUse;
  if (tx.FreeCount <= 2 || next >= tx.BufferCount || tx.Buffers[next] == nullptr) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VEK_DESCRIPTOR d = *descriptor;
  bool dataDescriptor = (LengthWord(d) & PONDO_TX_TYPE_MASK) != 0;
  if (dataDescriptor && data != nullptr) {
    if (length > BufferBytes()) return VEK_INVALID_PARAMETER;
    VekUtoKMemcpy(tx.Buffers[next], data, length);
    LengthWord(d) |= length & PONDO_TX_LENGTH_MASK;
    SetAddress(d, tx.BufferPhysical[next]);
  }
  Store(tx.Ring, next, &d, dataDescriptor ? kDataDescriptor : kContextDescriptor);
  tx.NextToUse = (next + 1) % tx.DescriptorCount;
  VekMaskedDebugPrint(PONDO_TRACE_PACKET, "Transmit descriptor %u, %u bytes\n", next, length);
  Wr(handle, PONDO_TDT, tx.NextToUse);
  return Taken(handle);
}

VekStatus _VekPondoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options) {
  VEK_DESCRIPTOR d = {};
  bool noReport = options != nullptr && (*static_cast<uint8_t*>(options) & 1) == 0;
  LengthWord(d) = noReport ? PONDO_TX_COMMAND_NO_REPORT : PONDO_TX_COMMAND;
  return _VekPondoTransmitDataAndDescriptorOnQueue(handle, queue, data, length, options, &d);
}

VekStatus _VekPondoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekPondoTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

VekStatus _VekPondoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t polls,
                                                 void* options) {
  VekStatus status = _VekPondoTransmitDataOnQueue(handle, queue, data, length, options);
  if (status != VEK_SUCCESS) return status;
  PondoTxControl& tx = _VekPondoInterface(handle)->Tx;
  uint32_t written = (tx.NextToUse + tx.DescriptorCount - 1) % tx.DescriptorCount;
  for (uint32_t poll = 0; poll < polls; ++poll) {
    if ((Status(Fetch(tx.Ring, written)) & PONDO_STATUS_DONE) != 0) return VEK_SUCCESS;
    VekDelayMicroseconds(1);
  }
  return VEK_TRANSMIT_TIMEOUT;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length,
                                                   uint32_t* endOfPacket,
                                                   VEK_DESCRIPTOR* descriptor) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoRxControl& rx = _VekPondoInterface(handle)->Rx;
  if (rx.Ring == nullptr || rx.Buffers == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t index = rx.NextToCheck;
  VEK_DESCRIPTOR d = Fetch(rx.Ring, index);
  if (descriptor != nullptr) *descriptor = d;
  if (endOfPacket != nullptr) *endOfPacket = (Status(d) & PONDO_STATUS_END_OF_PACKET) != 0 ? 1 : 0;
  if ((Status(d) & PONDO_STATUS_DONE) == 0) return VEK_RESOURCE_UNAVAILABLE;

  if (buffer != nullptr && length != nullptr && *length != 0) {
    // The count the device wrote is held to the buffer it was given.
    uint32_t count = LengthWord(d) & 0xFFFF;
    uint32_t bytes = BufferBytes();
    if (count > bytes) count = bytes;
    if (*length > count) *length = count;
    VekMaskedDebugPrint(PONDO_TRACE_PACKET, "Packet length: %d\n", static_cast<int>(*length));
    VekKtoUMemcpy(buffer, rx.Buffers[index], *length);
  }
  d.HighPart.LowDword = 0;
  d.HighPart.HighDword = 0;
  Store(rx.Ring, index, &d, kDataDescriptor);
  Wr(handle, PONDO_RDT, index);
  rx.NextToCheck = (index + 1) % rx.DescriptorCount;
  return Taken(handle);
}

VekStatus _VekPondoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* endOfPacket) {
  return _VekPondoReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, endOfPacket,
                                                  nullptr);
}

VekStatus _VekPondoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  PondoRxControl& rx = _VekPondoInterface(handle)->Rx;
  uint32_t ready = 0;
  if (rx.Ring != nullptr) {
    uint32_t index = rx.NextToCheck;
    while (ready < rx.DescriptorCount && (Status(Fetch(rx.Ring, index)) & PONDO_STATUS_DONE) != 0) {
      ++ready;
      index = (index + 1) % rx.DescriptorCount;
    }
  }
  rx.ReadyCount = ready;
  *count = ready;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Control structures and test packets                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoGetTxControlStructure(VekAdapterHandle handle, void* control) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, &_VekPondoInterface(handle)->Tx, sizeof(PondoTxControl));
  return VEK_SUCCESS;
}

VekStatus _VekPondoGetRxControlStructure(VekAdapterHandle handle, void* control) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(control, &_VekPondoInterface(handle)->Rx, sizeof(PondoRxControl));
  return VEK_SUCCESS;
}

VekStatus _VekPondoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  *amount = block != nullptr ? block->Tx.DescriptorCount : 0;
  return block != nullptr ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekPondoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  *amount = block != nullptr ? block->Rx.DescriptorCount : 0;
  return block != nullptr ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekPondoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t bufferSize, uint32_t packetLength, uint32_t* count) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (packets == nullptr || count == nullptr || packetLength == 0 || packetLength > bufferSize ||
      packetLength > BufferBytes()) {
    return VEK_INVALID_PARAMETER;
  }
  PondoTxControl& tx = _VekPondoInterface(handle)->Tx;
  if (tx.Ring == nullptr || tx.Buffers == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t free = 0;
  if (!FreeCount(handle, tx, &free)) return VEK_CANNOT_ACCESS_REGISTERS;
  uint32_t wanted = *count < free ? *count : free;
  if (wanted > tx.DescriptorCount) wanted = tx.DescriptorCount;
  uint32_t index = Rd(handle, PONDO_TDT);
  if (!InRing(tx, index)) return VEK_CANNOT_ACCESS_REGISTERS;
  index %= tx.DescriptorCount;
  uint32_t offset = 0;
  const uint8_t* source = static_cast<const uint8_t*>(packets);
  for (uint32_t n = 0; n < wanted; ++n) {
    if (offset + packetLength > bufferSize) offset = 0;
    VekUtoKMemcpy(tx.Buffers[index], source + offset, packetLength);
    VEK_DESCRIPTOR d = {};
    SetAddress(d, tx.BufferPhysical[index]);
    LengthWord(d) = packetLength | PONDO_TX_COMMAND;
    Store(tx.Ring, index, &d, kDataDescriptor);
    offset += packetLength;
    index = (index + 1) % tx.DescriptorCount;
  }
  *count = wanted;
  return VEK_SUCCESS;
}

VekStatus _VekPondoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t bufferSize, uint32_t packetLength, uint32_t* count) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  PondoTxControl& tx = _VekPondoInterface(handle)->Tx;
  if (tx.Ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (packets != nullptr) {
    VekStatus status =
        _VekModuleLoadPackets(handle, queue, packets, bufferSize, packetLength, count);
    VekMaskedDebugPrint(PONDO_TRACE_PACKET, "Packet Count from VekLoadPackets = %d\n",
                        static_cast<int>(*count));
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    if (!FreeCount(handle, tx, &free)) {
      *count = 0;
      return VEK_CANNOT_ACCESS_REGISTERS;
    }
    if (*count > free) *count = free;
  }
  // A full ring would make the tail meet the head: one descriptor stays.
  if (*count >= tx.DescriptorCount) *count = tx.DescriptorCount - 1;
  uint32_t tail = Rd(handle, PONDO_TDT);
  if (!InRing(tx, tail)) {
    *count = 0;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  tail = (tail + *count) % tx.DescriptorCount;
  Wr(handle, PONDO_TDT, tail);
  tx.NextToUse = tail;
  return Taken(handle);
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

namespace {

// The counters in the order both blocks keep them.
struct Counter {
  uint32_t offset;
  bool pair;  // low half here, high half at offset + 4
};

struct CounterList {
  Counter counters[PONDO_STAT_COUNTERS];
  uint32_t registerIndex[PONDO_STAT_COUNTERS];  // into block A
};

const CounterList& Counters() {
  static const CounterList list = [] {
    CounterList l = {};
    uint32_t n = 0;
    uint32_t reg = 0;
    auto add = [&](uint32_t offset, bool pair) {
      l.counters[n] = {offset, pair};
      l.registerIndex[n] = reg;
      ++n;
      reg += pair ? 2 : 1;
    };
    for (uint32_t r = 0x2000; r <= 0x2040; r += 8) add(r, true);
    for (uint32_t r = 0x2048; r <= 0x2080; r += 8) add(r, false);
    for (uint32_t r = 0x2100; r <= 0x2140; r += 8) add(r, true);
    add(0x2148, false);
    add(0x2150, false);
    for (uint32_t r = 0x2170; r <= 0x21D8; r += 8) add(r, false);
    return l;
  }();
  return list;
}

int CounterIndex(uint32_t offset) {
  const CounterList& list = Counters();
  for (uint32_t i = 0; i < PONDO_STAT_COUNTERS; ++i) {
    if (list.counters[i].offset == offset) return static_cast<int>(i);
  }
  return -1;
}

// Reads one counter (and so clears it) into both blocks.
void Accumulate(VekAdapterHandle handle, PondoAdapterInterface* block, uint32_t i) {
  const CounterList& list = Counters();
  const Counter& c = list.counters[i];
  uint32_t low = Rd(handle, c.offset);
  uint32_t a = list.registerIndex[i];
  block->StatsA[a] += low;
  uint64_t total = low;
  if (c.pair) {
    uint32_t high = Rd(handle, c.offset + 4);
    block->StatsA[a + 1] += high;
    total += static_cast<uint64_t>(high) << 32;
  }
  block->StatsB[i] += total;
}

}  // namespace

VekStatus _VekPondoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmitted,
                                        uint8_t received) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  if (transmitted == 1) Accumulate(handle, block, CounterIndex(PONDO_STAT_TRANSMITTED_OCTETS));
  if (received == 1) Accumulate(handle, block, CounterIndex(PONDO_STAT_RECEIVED_OCTETS));
  return VEK_SUCCESS;
}

uint32_t _VekPondoGetHwStatFailures(VekAdapterHandle handle) {
  if (!Valid(handle)) return 0;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  int i = CounterIndex(PONDO_STAT_FAILURES);
  Accumulate(handle, block, i);
  return static_cast<uint32_t>(block->StatsB[i]);
}

VekStatus _VekPondoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  VekStatus status = _VekPondoUpdateTxRxStatistics(handle, 1, 1);
  if (status != VEK_SUCCESS) return status;
  _VekPondoGetHwStatFailures(handle);
  const CounterList& list = Counters();
  for (uint32_t i = 0; i < PONDO_STAT_COUNTERS; ++i) {
    uint32_t offset = list.counters[i].offset;
    if (offset == PONDO_STAT_RECEIVED_OCTETS || offset == PONDO_STAT_TRANSMITTED_OCTETS ||
        offset == PONDO_STAT_FAILURES) {
      continue;
    }
    Accumulate(handle, block, i);
  }
  if (size == PONDO_STATS_B_BYTES) {
    memcpy(buffer, block->StatsB, PONDO_STATS_B_BYTES);
  } else if (size == PONDO_STATS_A_BYTES) {
    memcpy(buffer, block->StatsA, PONDO_STATS_A_BYTES);
  } else {
    return VEK_NOT_ENOUGH_SPACE;
  }
  return VEK_SUCCESS;
}

VekStatus _VekPondoClearAdapterStatistics(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  pondo_clear_hw_cntrs(&block->Hw);
  memset(block->StatsA, 0, sizeof(block->StatsA));
  memset(block->StatsB, 0, sizeof(block->StatsB));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The forms in no slot                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoAcquireTxControlPointer(VekAdapterHandle handle, PondoTxControl** control) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  *control = &_VekPondoInterface(handle)->Tx;
  return VEK_SUCCESS;
}

VekStatus _VekPondoAcquireRxControlPointer(VekAdapterHandle handle, PondoRxControl** control) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  *control = &_VekPondoInterface(handle)->Rx;
  return VEK_SUCCESS;
}

VekStatus _VekPondoReleaseTxControlPointer(VekAdapterHandle handle) {
  return Valid(handle) ? VEK_SUCCESS : VEK_INVALID_ADAPTER_HANDLE;
}

VekStatus _VekPondoReleaseRxControlPointer(VekAdapterHandle handle) {
  return Valid(handle) ? VEK_SUCCESS : VEK_INVALID_ADAPTER_HANDLE;
}

VekStatus _VekPondoTransmitData(VekAdapterHandle handle, void* data, uint32_t length,
                                void* options) {
  return _VekPondoTransmitDataOnQueue(handle, 0, data, length, options);
}

VekStatus _VekPondoTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t length,
                                          uint32_t polls, void* options) {
  return _VekPondoTransmitDataOnQueueAndConfirm(handle, 0, data, length, polls, options);
}

VekStatus _VekPondoTransmitDescriptor(VekAdapterHandle handle, VEK_DESCRIPTOR* descriptor) {
  return _VekPondoTransmitDescriptorOnQueue(handle, 0, descriptor);
}

VekStatus _VekPondoTransmitDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t length,
                                             void* options, VEK_DESCRIPTOR* descriptor) {
  return _VekPondoTransmitDataAndDescriptorOnQueue(handle, 0, data, length, options, descriptor);
}

VekStatus _VekPondoReceiveData(VekAdapterHandle handle, void* buffer, uint32_t* length,
                               uint32_t* endOfPacket) {
  return _VekPondoReceiveDataOnQueue(handle, 0, buffer, length, endOfPacket);
}

VekStatus _VekPondoReceiveDataAndDescriptor(VekAdapterHandle handle, void* buffer, uint32_t* length,
                                            uint32_t* endOfPacket, VEK_DESCRIPTOR* descriptor) {
  return _VekPondoReceiveDataAndDescriptorOnQueue(handle, 0, buffer, length, endOfPacket,
                                                  descriptor);
}

VekStatus _VekPondoGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count) {
  return _VekPondoGetTransmitResourceCountOnQueue(handle, 0, count);
}

VekStatus _VekPondoGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count) {
  return _VekPondoGetReceiveResourceCountOnQueue(handle, 0, count);
}
