// What the test-traffic files of module 3 share: the queue registers, the
// descriptor words, the queue records and the allocations under the
// traffic's own source names.
#pragma once

#include <stdint.h>
#include <string.h>

#include "vek/adapters/module3/module3.h"

#define TERVO_TXRX_SOURCE "../adapters/module3/tervo_txrx"
#define TERVO_TXRX_REV0_SOURCE "../adapters/module3/tervo_txrx_ta01_rev0"

namespace tervo_txrx {

// Debug masks of the traffic code: set-up steps and the packets themselves.
constexpr uint32_t kSetup = 0x800;
constexpr uint32_t kTraffic = VEK_DEBUG_TRAFFIC;

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kQueueEnable = 1u << 25;
constexpr uint32_t kMaxBuffer = 16384;
constexpr uint32_t kTypeMask = 0x20F00000;
constexpr uint32_t kContextType = 0x20200000;
constexpr uint32_t kAdvancedDataType = 0x20300000;
constexpr uint32_t kLastDescriptor = 1u << 24;

// Ring registers of a queue, by the offset within its 0x40-byte bank.
constexpr uint32_t kBaseLow = 0x00, kBaseHigh = 0x04, kLength = 0x08, kHead = 0x10, kTail = 0x18,
                   kControl = 0x28, kWritebackLow = 0x38, kWritebackHigh = 0x3C;

inline uint32_t RxQueueRegister(uint32_t queue, uint32_t which) {
  return (queue < 64 ? 0x1000u : 0xC000u) + 0x40u * queue + which;
}
inline uint32_t TxQueueRegister(uint32_t queue, uint32_t which) {
  return 0x6000u + 0x40u * queue + which;
}
// A VF reaches its own queues at the VF register numbers.
inline uint32_t VfRxQueueRegister(uint32_t queue, uint32_t which) {
  return 0x1000u + 0x40u * queue + which;
}
inline uint32_t VfTxQueueRegister(uint32_t queue, uint32_t which) {
  return 0x2000u + 0x40u * queue + which;
}
inline uint32_t RxBufferSizeRegister(uint32_t queue) {
  if (queue < 16) return 0x2100u + 4u * queue;
  return (queue < 64 ? 0x1014u : 0xC014u) + 0x40u * queue;
}

inline bool IsVf(const AdapterStructure* adapter) {
  return adapter->Vf.Marker == 1 || adapter->MacType == TERVO_MACTYPE_VF;
}
inline bool IsLaterGeneration(const AdapterStructure* adapter) {
  return adapter->MacType >= TERVO_MACTYPE_TA02 && adapter->MacType <= TERVO_MACTYPE_TA07;
}
inline bool IsRevision0(const AdapterStructure* adapter) {
  return adapter->MacType == TERVO_MACTYPE_TA01 && adapter->RevisionId == 0;
}

inline uint32_t Reg(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}
inline void Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(adapter, offset, value);
}

// The size of every transmit and receive buffer.
inline uint32_t BufferSize() {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  return largest < kMaxBuffer ? largest : kMaxBuffer;
}

inline TervoTxControlStructure* TxRecord(AdapterStructure* adapter, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(adapter);
  if (block == nullptr || block->TxQueues == nullptr || queue >= block->TxQueueCount)
    return nullptr;
  return &block->TxQueues[queue];
}
inline TervoRxControlStructure* RxRecord(AdapterStructure* adapter, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(adapter);
  if (block == nullptr || block->RxQueues == nullptr || queue >= block->RxQueueCount)
    return nullptr;
  return &block->RxQueues[queue];
}

inline void* Slot(void* ring, uint32_t index) { return static_cast<uint8_t*>(ring) + 16u * index; }

inline uint32_t Dword(const VEK_DESCRIPTOR& d, unsigned n) {
  uint32_t words[4];
  memcpy(words, &d, 16);
  return words[n];
}
inline void SetDword(VEK_DESCRIPTOR* d, unsigned n, uint32_t value) {
  uint32_t words[4];
  memcpy(words, d, 16);
  words[n] = value;
  memcpy(d, words, 16);
}
inline void SetAddress(VEK_DESCRIPTOR* d, unsigned quadword, uint64_t address) {
  SetDword(d, 2 * quadword, static_cast<uint32_t>(address));
  SetDword(d, 2 * quadword + 1, static_cast<uint32_t>(address >> 32));
}
// Every bit complemented (the first revision's stored form).
inline void Invert(VEK_DESCRIPTOR* d) {
  for (unsigned n = 0; n < 4; ++n) SetDword(d, n, ~Dword(*d, n));
}
// A descriptor read back from a first-revision ring is in normal form
// again; one whose buffer address starts with 0xFF.. was stored inverted.
inline bool StoredInverted(const VEK_DESCRIPTOR& d) { return Dword(d, 1) >= 0xFF000000u; }
inline void Uninvert(VEK_DESCRIPTOR* d) {
  if (StoredInverted(*d)) Invert(d);
}
inline bool AllZero(const VEK_DESCRIPTOR& d) {
  return (Dword(d, 0) | Dword(d, 1) | Dword(d, 2) | Dword(d, 3)) == 0;
}

// Ring descriptors are only reached through the framework's copies.
inline void Fetch(void* ring, uint32_t index, VEK_DESCRIPTOR* d) {
  memset(d, 0, sizeof(*d));
  (void)_VekFetchGenericDescriptor(Slot(ring, index), d, 0, VekCanMapMemoryToUserSpace() ? 1 : 0);
}
inline void Store(void* ring, uint32_t index, VEK_DESCRIPTOR* d) {
  _VekReturnGenericDescriptor(Slot(ring, index), d, 0, VekCanMapMemoryToUserSpace() ? 1 : 0);
}

// Bookkeeping blocks, counted with the module's others.
void* Allocate(uint32_t size, const char* source, int line);
void Free(void* block, const char* source, int line);

// The shared bodies of the normal operations and the first revision's.
VekStatus CountTransmitDescriptors(AdapterStructure* adapter, uint32_t queue, uint32_t* count,
                                   bool storedInverted);
VekStatus LoadPacketsOnQueue(AdapterStructure* adapter, uint32_t queue, void* data,
                             uint32_t totalLength, uint32_t packetSize, uint32_t* count,
                             bool storedInverted);
// Points a receive queue at its ring, every descriptor given to the device.
VekStatus SetupReceiveRing(AdapterStructure* adapter, uint32_t queue, bool inverted);
// End of packet, the error bits and a legacy VLAN tag.
uint32_t ReceiveStatusWord(const VEK_DESCRIPTOR& d, bool advanced);

void ReleaseMapEntry(AdapterStructure* adapter, TervoTxControlStructure* tx, uint32_t index,
                     uint32_t queue);

}  // namespace tervo_txrx

#define TERVO_TXRX_ALLOCATE(size) tervo_txrx::Allocate((size), TERVO_TXRX_SOURCE, __LINE__)
#define TERVO_TXRX_FREE(block) tervo_txrx::Free((block), TERVO_TXRX_SOURCE, __LINE__)
