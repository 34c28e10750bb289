// Module 1's test traffic: the ring of transmit command blocks and their
// reclaim, sending frames and test packets, the receive frame area with its
// descriptors and the recovery of a receive unit out of resources, and the
// statistics dump with the totals built from it. DMA memory is only read and
// written through whole host staging copies.

#include <stdarg.h>
#include <string.h>

#include "vek/adapters/module1/module1.h"

namespace {

const uint32_t kStatsAlignment = 4;
const uint64_t kStatsHighestAddress = 0xFFFFFFFEull;
const uint32_t kUnitWaitMs = 10;
const uint32_t kDumpWaitMs = 20;

// The ring traces print their pointers zero-padded, a flag the compiler's
// format check does not know for pointers; they go through this forwarder.
void TracePointers(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  VekMaskedDebugPrintV(SELKA_TRACE_PACKET, format, arguments);
  va_end(arguments);
}

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

uint16_t Get16(const uint8_t* block, uint32_t offset) {
  uint16_t value = 0;
  memcpy(&value, block + offset, 2);
  return value;
}

void Put16(uint8_t* block, uint32_t offset, uint16_t value) { memcpy(block + offset, &value, 2); }

uint32_t Get32(const uint8_t* block, uint32_t offset) {
  uint32_t value = 0;
  memcpy(&value, block + offset, 4);
  return value;
}

void Put32(uint8_t* block, uint32_t offset, uint32_t value) { memcpy(block + offset, &value, 4); }

uint8_t* Staging(uint32_t bytes) {
  return static_cast<uint8_t*>(_VekSelkaAllocate(bytes, __LINE__));
}

void Release(uint8_t* staging) { _VekSelkaFree(staging, __LINE__); }

// A staging copy of a command block, and its status word.
bool Complete(const uint8_t* copy) { return (Get16(copy, 0) & SELKA_CB_STATUS_COMPLETE) != 0; }

uint32_t TxRingSize(const SelkaAdapterInterface* block) {
  if (block->TxRing == nullptr) return 0;
  uint32_t n = 0;
  const SelkaCbDescriptor* r = block->TxRing;
  do {
    ++n;
    r = r->Next;
  } while (r != nullptr && r != block->TxRing);
  return n;
}

uint32_t RxRingSize(const SelkaAdapterInterface* block) {
  if (block->RxRing == nullptr) return 0;
  uint32_t n = 0;
  const SelkaRxDescriptor* r = block->RxRing;
  do {
    ++n;
    r = r->Next;
  } while (r != nullptr && r != block->RxRing);
  return n;
}

// Zeros but the link word, and no separate buffer list.
void _VekSelkaCleanCb(SelkaCbDescriptor* cb, uint8_t* staging) {
  uint32_t link = Get32(staging, 4);
  memset(staging, 0, SELKA_CB_BYTES);
  Put32(staging, 4, link);
  Put32(staging, 8, 0xFFFFFFFFu);
  VekUtoKMemcpy(cb->Block, staging, SELKA_CB_BYTES);
}

uint32_t ReceiveUnitStatus(VekAdapterHandle handle) {
  uint16_t status = 0;
  // A read that failed reads as all ones, as from a controller that is gone:
  // neither ready nor out of resources.
  if (_VekModuleReadMacRegister16(handle, SELKA_CSR_STATUS, &status) != VEK_SUCCESS)
    status = 0xFFFF;
  return status & SELKA_RU_STATUS_MASK;
}

void _VekSelkaSetReceiveUnitAfterRnr(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  // Best effort: a unit the command did not restart is still out of
  // resources at the next receive, which tries again.
  (void)_VekSelkaCsrIssueCommand(handle, SELKA_RU_START,
                                 static_cast<uint32_t>(block->RxToProcess->PhysicalAddress));
}

void _VekSelkaReturnRfdToRfa(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  uint8_t* staging = Staging(SELKA_RFD_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaReturnRfdToRfa: Memory allocation failed\n");
    return;
  }
  // The returned descriptor becomes the end of the list; then the old end
  // lets the unit run on into it.
  SelkaRxDescriptor* rfd = block->RxToProcess;
  memset(staging, 0, SELKA_RFD_BYTES);
  Put16(staging, 2, SELKA_CB_END_OF_LIST);
  Put32(staging, 4, static_cast<uint32_t>(rfd->Next->PhysicalAddress));
  Put32(staging, 8, 0xFFFFFFFFu);
  Put16(staging, 14, SELKA_RFD_DATA_BYTES);
  VekUtoKMemcpy(rfd->Block, staging, SELKA_RFD_BYTES);
  VekKtoUMemcpy(staging, rfd->Previous->Block, SELKA_RFD_BYTES);
  Put16(staging, 2, 0);
  VekUtoKMemcpy(rfd->Previous->Block, staging, SELKA_RFD_BYTES);
  Release(staging);
}

// The dump of the 16 counters into the totals, while the adapter runs.
VekStatus Dump(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->AdapterStarted == 0) return VEK_ADAPTER_START_REQUIRED;
  if (block->StatisticsArea == nullptr) return VEK_SUCCESS;
  uint8_t* staging = Staging(SELKA_STATS_DUMP_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaGetAdapterStatistics: Memory allocation failed\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  // A dump the controller did not take leaves the totals as they were, and
  // the caller hears of it; one it took but did not finish is no error.
  VekStatus status = _VekSelkaCsrIssueCommand(handle, SELKA_CU_DUMP_RESET, 0);
  if (status == VEK_SUCCESS) {
    VekDelayMilliseconds(kDumpWaitMs);
    VekKtoUMemcpy(staging, block->StatisticsArea, SELKA_STATS_DUMP_BYTES);
    if (Get32(staging, SELKA_STATS_COMPLETE_OFFSET) == SELKA_STATS_COMPLETE) {
      uint32_t cleared = 0;
      VekUtoKMemcpy(block->StatisticsArea + SELKA_STATS_COMPLETE_OFFSET, &cleared, sizeof(cleared));
      for (uint32_t i = 0; i < SELKA_STATS_COUNTERS; ++i) block->Totals[i] += Get32(staging, 4 * i);
    } else if (!_VekSelkaControllerAnswers(handle)) {
      // Not a slow dump but a controller that is gone: the totals are stale.
      status = VEK_CANNOT_ACCESS_REGISTERS;
    }
  }
  Release(staging);
  return status;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Rings                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaFreeTransmitResources(VekAdapterHandle handle) {
  if (!Valid(handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaFreeTransmitResources: Handle is not valid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->TxRing == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE,
                      "_VekSelkaFreeTransmitResources: freeing virtual memory.\n");
  uint32_t size = TxRingSize(block);
  for (uint32_t i = 0; i < size; ++i) {
    _VekFreeDeviceDmaMemory(handle, block->TxRing[i].Block, __FILE__, __LINE__);
    _VekSelkaFree(block->TxRing[i].PacketBuffer, __LINE__);
  }
  _VekSelkaFree(block->TxRing, __LINE__);
  block->TxRing = nullptr;
  block->CbToSend = nullptr;
  block->CbToCleanUp = nullptr;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaFreeReceiveResources(VekAdapterHandle handle) {
  if (!Valid(handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaFreeReceiveResources: Handle is not valid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->RxRing == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE,
                      "_VekSelkaFreeReceiveResources: freeing virtual memory.\n");
  uint32_t size = RxRingSize(block);
  for (uint32_t i = 0; i < size; ++i) {
    _VekFreeDeviceDmaMemory(handle, block->RxRing[i].Block, __FILE__, __LINE__);
  }
  _VekSelkaFree(block->RxRing, __LINE__);
  block->RxRing = nullptr;
  block->RxToProcess = nullptr;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused) {
  (void)unused;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (count == 0 || count == 0xFFFFFFFFu) count = SELKA_DEFAULT_TX_DESCRIPTORS;
  // A ring made earlier is given back first rather than lost.
  (void)_VekSelkaFreeTransmitResources(handle);  // teardown of the old ring: the new one follows
  block->CbToSend = nullptr;
  block->CbToCleanUp = nullptr;
  auto* ring = static_cast<SelkaCbDescriptor*>(
      _VekSelkaAllocate(count * static_cast<uint32_t>(sizeof(SelkaCbDescriptor)), __LINE__));
  if (ring == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "Allocating %d command block descriptors\n",
                      static_cast<int>(count));
  for (uint32_t i = 0; i < count; ++i) {
    ring[i].ByteCount = 0;
    ring[i].Next = &ring[(i + 1) % count];
    ring[i].Previous = &ring[(i + count - 1) % count];
  }
  block->TxRing = ring;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t physical = 0;
    ring[i].Block = static_cast<uint8_t*>(_VekAllocateDeviceDmaMemory(
        handle, SELKA_CB_BYTES, SELKA_DMA_ALIGNMENT, &physical, __FILE__, __LINE__));
    ring[i].PhysicalAddress = physical;
    ring[i].PacketBuffer = static_cast<uint8_t*>(_VekSelkaAllocate(SELKA_CB_BYTES, __LINE__));
    if (ring[i].Block == nullptr || ring[i].PacketBuffer == nullptr) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR, "CB resource allocation failed.\n");
      (void)_VekSelkaFreeTransmitResources(
          handle);  // teardown: the allocation's failure is returned
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekKMemset(ring[i].Block, 0, SELKA_CB_BYTES);
  }
  block->CbToSend = ring;
  block->CbToCleanUp = ring;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "CB descriptor ring at physical addr: 0x%08X'%08X\n",
                      static_cast<uint32_t>(ring->PhysicalAddress >> 32),
                      static_cast<uint32_t>(ring->PhysicalAddress));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused) {
  (void)unused;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (count == 0 || count == 0xFFFFFFFFu) count = SELKA_DEFAULT_RX_DESCRIPTORS;
  (void)_VekSelkaFreeReceiveResources(handle);  // teardown of the old ring: the new one follows
  block->RxToProcess = nullptr;
  auto* ring = static_cast<SelkaRxDescriptor*>(
      _VekSelkaAllocate(count * static_cast<uint32_t>(sizeof(SelkaRxDescriptor)), __LINE__));
  if (ring == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "Allocating %d receive resources\n",
                      static_cast<int>(count));
  for (uint32_t i = 0; i < count; ++i) {
    ring[i].Next = &ring[(i + 1) % count];
    ring[i].Previous = &ring[(i + count - 1) % count];
  }
  block->RxRing = ring;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t physical = 0;
    ring[i].Block = static_cast<uint8_t*>(_VekAllocateDeviceDmaMemory(
        handle, SELKA_RFD_BYTES, SELKA_DMA_ALIGNMENT, &physical, __FILE__, __LINE__));
    ring[i].PhysicalAddress = physical;
    if (ring[i].Block == nullptr) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR, "RX resource allocation failed.\n");
      (void)_VekSelkaFreeReceiveResources(
          handle);  // teardown: the allocation's failure is returned
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
  }
  block->RxToProcess = ring;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "RX descriptor ring at physical addr: 0x%08X'%08X\n",
                      static_cast<uint32_t>(ring->PhysicalAddress >> 32),
                      static_cast<uint32_t>(ring->PhysicalAddress));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetupTransmitStructures(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->TxRing == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint8_t* staging = Staging(SELKA_CB_BYTES);
  if (staging == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint32_t size = TxRingSize(block);
  for (uint32_t i = 0; i < size; ++i) {
    SelkaCbDescriptor& r = block->TxRing[i];
    memset(staging, 0, SELKA_CB_BYTES);
    Put16(staging, 2, static_cast<uint16_t>(Get16(staging, 2) & ~SELKA_CB_BIT3));
    Put32(staging, 4, static_cast<uint32_t>(r.Next->PhysicalAddress));
    Put32(staging, 8, 0xFFFFFFFFu);
    Put16(staging, 12, SELKA_RFD_END_OF_FRAME);
    VekUtoKMemcpy(r.Block, staging, SELKA_CB_BYTES);
    r.ByteCount = 0;
  }
  Release(staging);
  block->CbToSend = block->TxRing;
  block->CbToCleanUp = block->TxRing;
  _VekSelkaDebugPrintTransmitRing(handle);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetupReceiveStructures(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->RxRing == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint8_t* staging = Staging(SELKA_RFD_BYTES);
  if (staging == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint32_t size = RxRingSize(block);
  for (uint32_t i = 0; i < size; ++i) {
    SelkaRxDescriptor& r = block->RxRing[i];
    memset(staging, 0, SELKA_RFD_BYTES);
    Put16(staging, 2, r.Next == block->RxRing ? SELKA_CB_END_OF_LIST : 0);
    Put32(staging, 4, static_cast<uint32_t>(r.Next->PhysicalAddress));
    Put32(staging, 8, 0xFFFFFFFFu);
    Put16(staging, 14, SELKA_RFD_DATA_BYTES);
    VekUtoKMemcpy(r.Block, staging, SELKA_RFD_BYTES);
  }
  Release(staging);
  block->RxToProcess = block->RxRing;
  _VekSelkaDebugPrintReceiveRing(handle);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Reclaim and transmit                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count) {
  (void)queue;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->TxRing == nullptr || block->CbToSend == nullptr) {
    *count = 0;
    return VEK_SUCCESS;
  }
  uint8_t* staging = Staging(SELKA_CB_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaGetTransmitResourceCountOnQueue: Memory allocation failed\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  if (block->CbToSend != block->CbToCleanUp) {
    // The newest complete block, searched backwards from the newest block;
    // the oldest unreclaimed one is not looked at.
    SelkaCbDescriptor* newest = nullptr;
    for (SelkaCbDescriptor* p = block->CbToSend->Previous; p != block->CbToCleanUp;
         p = p->Previous) {
      VekKtoUMemcpy(staging, p->Block, SELKA_CB_BYTES);
      if (Complete(staging)) {
        newest = p;
        break;
      }
    }
    // Everything older than it is done with; it stays, as the unit resumes
    // from its link.
    while (newest != nullptr && block->CbToCleanUp != newest) {
      SelkaCbDescriptor* r = block->CbToCleanUp;
      VekKtoUMemcpy(staging, r->Block, SELKA_CB_BYTES);
      if (Complete(staging)) block->Totals[SELKA_TOTAL_TX_BYTES] += r->ByteCount;
      r->ByteCount = 0;
      _VekSelkaCleanCb(r, staging);
      block->CbToCleanUp = r->Next;
    }
  }
  Release(staging);
  uint32_t free = 0;
  for (SelkaCbDescriptor* r = block->CbToSend->Next; r != block->CbToCleanUp; r = r->Next) ++free;
  *count = free;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count) {
  return _VekSelkaGetTransmitResourceCountOnQueue(handle, 0, count);
}

VekStatus _VekSelkaTransmitFrame(VekAdapterHandle handle, uint8_t* cb, const void* data,
                                 uint32_t length) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  // Longer frames are cut to the largest the medium carries.
  uint32_t bytes = length < SELKA_MAX_FRAME ? length : SELKA_MAX_FRAME;
  if (data != nullptr) memcpy(cb + 16, data, bytes);
  Put16(cb, 2, SELKA_CB_TRANSMIT);
  Put32(cb, 8, 0xFFFFFFFFu);
  Put16(cb, 12, static_cast<uint16_t>(bytes | SELKA_RFD_END_OF_FRAME));
  cb[14] = static_cast<uint8_t>(bytes / 8);
  cb[15] = 1;
  block->CbToSend->ByteCount = bytes;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options) {
  (void)queue;
  (void)options;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->CommandUnitRunning == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaTransmitData: VEK_ADAPTER_START_REQUIRED!!!\n");
    return VEK_ADAPTER_START_REQUIRED;
  }
  return _VekSelkaExecuteCb(handle, data, length, _VekSelkaTransmitFrame);
}

VekStatus _VekSelkaTransmitData(VekAdapterHandle handle, void* data, uint32_t length) {
  return _VekSelkaTransmitDataOnQueue(handle, 0, data, length, nullptr);
}

VekStatus _VekSelkaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t polls,
                                                 void* options) {
  (void)options;
  uint8_t* staging = Staging(SELKA_CB_BYTES);
  if (staging == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status = _VekSelkaTransmitDataOnQueue(handle, queue, data, length, nullptr);
  if (status == VEK_SUCCESS) {
    status = VEK_TRANSMIT_TIMEOUT;
    SelkaCbDescriptor* written = _VekSelkaInterface(handle)->CbToSend->Previous;
    for (uint32_t poll = 0; poll < polls; ++poll) {
      VekKtoUMemcpy(staging, written->Block, SELKA_CB_BYTES);
      if (Complete(staging)) {
        status = VEK_SUCCESS;
        break;
      }
      VekDelayMicroseconds(1);
    }
  }
  Release(staging);
  return status;
}

VekStatus _VekSelkaTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t length,
                                          uint32_t polls) {
  return _VekSelkaTransmitDataOnQueueAndConfirm(handle, 0, data, length, polls, nullptr);
}

VekStatus _VekSelkaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!Valid(handle)) return VEK_SUCCESS;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (enable == 1) {
    if (block->CommandUnitRunning != 0) return VEK_SUCCESS;
    if (block->AdapterStarted == 0) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                          "_VekSelkaSetTransmitUnit: WARNING!!! AdapterStarted is FALSE!\n");
    }
    VekMaskedDebugPrint(SELKA_TRACE_START, "Enabling the command unit!\n");
    return _VekSelkaIssueFirstCb(handle);
  }
  if (enable == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_START, "Disabling the command unit!\n");
    VekStatus status = _VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaDisableCommandUnit);
    block->CommandUnitRunning = 0;
    return status;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t _VekSelkaGetReceiveUnitStatus(VekAdapterHandle handle) {
  return ReceiveUnitStatus(handle);
}

VekStatus _VekSelkaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (enable == 1 && block->ReceiveUnitEnabled == 0) {
    if (block->RxRing == nullptr) return VEK_RESOURCE_UNAVAILABLE;
    VekMaskedDebugPrint(SELKA_TRACE_START, "Enabling the receive unit\n");
    VekStatus status = _VekSelkaCsrIssueCommand(
        handle, SELKA_RU_START, static_cast<uint32_t>(block->RxRing->PhysicalAddress));
    VekDelayMilliseconds(kUnitWaitMs);
    uint32_t ru = ReceiveUnitStatus(handle);
    if (ru != SELKA_RU_READY) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR, "RU did not start RuStatus = %02X\n", ru);
      return VEK_ADAPTER_START_REQUIRED;
    }
    block->ReceiveUnitEnabled = 1;
    return status;
  }
  if (enable == 0 && block->ReceiveUnitEnabled != 0) {
    VekMaskedDebugPrint(SELKA_TRACE_START, "Stopping the receive unit\n");
    VekStatus status = _VekSelkaCsrIssueCommand(handle, SELKA_RU_ABORT, 0);
    VekDelayMilliseconds(kUnitWaitMs);
    if (ReceiveUnitStatus(handle) == SELKA_RU_READY) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR, "RU did not stop\n");
      return VEK_ADAPTER_START_REQUIRED;
    }
    block->ReceiveUnitEnabled = 0;
    return status;
  }
  return VEK_INVALID_ADAPTER_HANDLE;
}

void _VekSelkaCheckReceiveNoResources(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->RxToProcess == nullptr || ReceiveUnitStatus(handle) != SELKA_RU_NO_RESOURCES) return;
  TracePointers("RNR at Rx pointers: RxToProcess=%08p\n", static_cast<void*>(block->RxToProcess));
  _VekSelkaSetReceiveUnitAfterRnr(handle);
}

VekStatus _VekSelkaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* endOfFrame) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->RxToProcess == nullptr) return VEK_NO_RECEIVE_PENDING;
  uint8_t* staging = Staging(SELKA_RFD_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaReceiveDataOnQueue: Memory allocation failed\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  VekKtoUMemcpy(staging, block->RxToProcess->Block, SELKA_RFD_BYTES);
  if (!Complete(staging)) {
    Release(staging);
    _VekSelkaCheckReceiveNoResources(handle);
    return VEK_NO_RECEIVE_PENDING;
  }
  uint16_t actual = Get16(staging, 12);
  const uint16_t good = SELKA_RFD_END_OF_FRAME | SELKA_RFD_FILLED;
  VekStatus status = (actual & good) == good ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
  if (endOfFrame != nullptr) *endOfFrame = (actual & SELKA_RFD_END_OF_FRAME) != 0 ? 1 : 0;
  uint32_t bytes = actual & SELKA_RFD_COUNT_MASK;
  if (buffer != nullptr && length != nullptr && *length != 0) {
    // The count the device wrote is held to the descriptor's data area.
    uint32_t copy = bytes < SELKA_RFD_DATA_BYTES ? bytes : SELKA_RFD_DATA_BYTES;
    if (*length > copy) *length = copy;
    memcpy(buffer, staging + SELKA_RFD_DATA_OFFSET, *length);
  }
  Release(staging);
  block->Totals[SELKA_TOTAL_RX_BYTES] += bytes;
  _VekSelkaReturnRfdToRfa(handle);
  _VekSelkaCheckReceiveNoResources(handle);
  block->RxToProcess = block->RxToProcess->Next;
  return status;
}

VekStatus _VekSelkaReceiveData(VekAdapterHandle handle, void* buffer, uint32_t* length,
                               uint32_t* endOfFrame) {
  return _VekSelkaReceiveDataOnQueue(handle, 0, buffer, length, endOfFrame);
}

VekStatus _VekSelkaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  *count = 0;
  if (block->RxToProcess == nullptr) return VEK_SUCCESS;
  uint8_t* staging = Staging(SELKA_RFD_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaGetTransmitResourceCountOnQueue: Memory allocation failed\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  uint32_t ready = 0;
  uint32_t size = RxRingSize(block);
  const SelkaRxDescriptor* r = block->RxToProcess;
  while (ready < size) {
    VekKtoUMemcpy(staging, r->Block, SELKA_RFD_BYTES);
    if (!Complete(staging)) break;
    ++ready;
    r = r->Next;
  }
  Release(staging);
  if (ready == 0) _VekSelkaCheckReceiveNoResources(handle);
  *count = ready;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetReceivePacketsPending(VekAdapterHandle handle, uint32_t* count) {
  return _VekSelkaGetReceiveResourceCountOnQueue(handle, 0, count);
}

/* ------------------------------------------------------------------------ */
/* Ring facts and test packets                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  *amount = TxRingSize(block);
  return *amount != 0 ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekSelkaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (amount == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  *amount = RxRingSize(block);
  return *amount != 0 ? VEK_SUCCESS : VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekSelkaGetTxControlStructure(VekAdapterHandle handle, void* control) {
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->TxRing == nullptr) return VEK_ADAPTER_START_REQUIRED;
  memcpy(control, block->TxRing, sizeof(SelkaCbDescriptor));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetRxControlStructure(VekAdapterHandle handle, void* control) {
  if (control == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->RxRing == nullptr) return VEK_ADAPTER_START_REQUIRED;
  memcpy(control, block->RxRing, sizeof(SelkaRxDescriptor));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t bufferSize, uint32_t packetLength, uint32_t* count) {
  (void)queue;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (packets == nullptr || count == nullptr || packetLength == 0 ||
      packetLength > handle->MaxPacketSize || packetLength > bufferSize ||
      packetLength > SELKA_CB_BYTES) {
    return VEK_INVALID_PARAMETER;
  }
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->CbToSend == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t free = 0;
  VekStatus counted = _VekModuleGetTransmitResourceCount(handle, &free);
  if (counted != VEK_SUCCESS) return counted;
  if (*count > free) *count = free;
  const uint8_t* source = static_cast<const uint8_t*>(packets);
  uint32_t offset = 0;
  SelkaCbDescriptor* r = block->CbToSend;
  for (uint32_t n = 0; n < *count; ++n, r = r->Next) {
    if (offset + packetLength > bufferSize) offset = 0;
    memcpy(r->PacketBuffer, source + offset, packetLength);
    r->PacketLength = packetLength;
    offset += packetLength;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSelkaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t bufferSize, uint32_t packetLength, uint32_t* count) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  SelkaCbDescriptor* first = block->CbToSend;
  if (first == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekStatus status = VEK_SUCCESS;
  if (packets != nullptr) {
    status = _VekModuleLoadPackets(handle, queue, packets, bufferSize, packetLength, count);
    VekMaskedDebugPrint(SELKA_TRACE_PACKET, "Packet Count from VekLoadPackets = %d\n",
                        static_cast<int>(*count));
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    status = _VekModuleGetTransmitResourceCount(handle, &free);
    if (status != VEK_SUCCESS) return status;
    if (*count > free) *count = free;
    VekMaskedDebugPrint(SELKA_TRACE_PACKET, "Packet Count = %d\n", static_cast<int>(*count));
  }
  // A transmit that failed ends the burst: the packets after it are not
  // sent, and its status is what the caller hears (a later success must not
  // hide it).
  SelkaCbDescriptor* r = first;
  for (uint32_t n = 0; n < *count; ++n, r = r->Next) {
    status = _VekModuleTransmitData(handle, r->PacketBuffer, r->PacketLength, nullptr);
    if (status != VEK_SUCCESS) break;
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaAllocateStatisticsArea(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->StatisticsArea != nullptr) return VEK_SUCCESS;
  uint64_t physical = 0;
  block->StatisticsArea = static_cast<uint8_t*>(_VekAllocateDeviceDmaMemory(
      handle, SELKA_STATS_AREA_BYTES, kStatsAlignment, &physical, __FILE__, __LINE__));
  if (block->StatisticsArea != nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "Allocated stats memory at 0x%08x'%08x\n",
                        static_cast<uint32_t>(physical >> 32), static_cast<uint32_t>(physical));
  }
  // The unit takes a 32-bit address.
  if (block->StatisticsArea == nullptr || physical > kStatsHighestAddress) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "Stats memory either out of range for adapter or failed to allocate\n");
    _VekFreeDeviceDmaMemory(handle, block->StatisticsArea, __FILE__, __LINE__);
    block->StatisticsArea = nullptr;
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "Issuing CSR command giving HW stats memory address\n");
  // Carries on: a unit that never got the address fails the dumps, which
  // say so.
  (void)_VekSelkaCsrIssueCommand(handle, SELKA_CU_LOAD_DUMP_ADDRESS,
                                 static_cast<uint32_t>(physical));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaFreeStatisticsArea(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->StatisticsArea == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(SELKA_TRACE_QUEUE, "Freeing statistics memory\n");
  _VekFreeDeviceDmaMemory(handle, block->StatisticsArea, __FILE__, __LINE__);
  block->StatisticsArea = nullptr;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Dump(handle);
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  if (size < SELKA_STATS_TOTALS_BYTES) return VEK_NOT_ENOUGH_SPACE;
  memcpy(buffer, _VekSelkaInterface(handle)->Totals, SELKA_STATS_TOTALS_BYTES);
  return status;
}

VekStatus _VekSelkaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  (void)first;
  (void)second;
  // A dump that could not be run leaves the totals stale: the caller hears so.
  if (Valid(handle) && _VekSelkaInterface(handle) != nullptr) return Dump(handle);
  return VEK_SUCCESS;
}

uint32_t _VekSelkaGetHwStatFailures(VekAdapterHandle handle) {
  if (!Valid(handle)) return 0;
  // Carries on: the count comes from the totals as the last dump left them.
  (void)Dump(handle);
  const SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  return static_cast<uint32_t>(block->Totals[10] + block->Totals[11]);
}

VekStatus _VekSelkaClearAdapterStatistics(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The dump also resets the controller's counters; the host's totals are
  // cleared either way, and a dump that did not run is reported.
  VekStatus status = _VekModuleUpdateTxRxStatistics(handle, 0, 0);
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  memset(block->Totals, 0, sizeof(block->Totals));
  if (block->StatisticsArea != nullptr) {
    VekKMemset(block->StatisticsArea, 0, SELKA_STATS_DUMP_BYTES);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Traces                                                                   */
/* ------------------------------------------------------------------------ */

void _VekSelkaDebugPrintTransmitRing(VekAdapterHandle handle) {
  if ((VekGetCurrentDebugPrintMask() & SELKA_TRACE_PACKET) == 0) return;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  TracePointers("Tx pointers: CbToSend=%08p, CbToCleanUp=%08p\n",
                static_cast<void*>(block->CbToSend), static_cast<void*>(block->CbToCleanUp));
  uint8_t* staging = Staging(SELKA_CB_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_PACKET, "No memory for CB\n");
    return;
  }
  uint32_t size = TxRingSize(block);
  for (uint32_t i = 0; i < size; ++i) {
    SelkaCbDescriptor& r = block->TxRing[i];
    VekKtoUMemcpy(staging, r.Block, SELKA_CB_BYTES);
    TracePointers("Tx-%02i) Stat=%04x Cmd=%04x Link=%08x Cur=%08p Next=%08p, Phys=%08x\n",
                  static_cast<int>(i), Get16(staging, 0), Get16(staging, 2), Get32(staging, 4),
                  static_cast<void*>(&r), static_cast<void*>(r.Next),
                  static_cast<uint32_t>(r.PhysicalAddress));
  }
  Release(staging);
}

void _VekSelkaDebugPrintReceiveRing(VekAdapterHandle handle) {
  if ((VekGetCurrentDebugPrintMask() & SELKA_TRACE_PACKET) == 0) return;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->RxToProcess == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_PACKET, "Rx pointer is NULL\n");
    return;
  }
  TracePointers("Rx pointers: RxToProcess=%08p\n", static_cast<void*>(block->RxToProcess));
  uint8_t* staging = Staging(SELKA_RFD_BYTES);
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_PACKET, "No memory for CB\n");
    return;
  }
  const SelkaRxDescriptor* r = block->RxRing;
  for (uint32_t i = 0; i < RxRingSize(block); ++i, r = r->Next) {
    if (r == nullptr) {
      VekMaskedDebugPrint(SELKA_TRACE_PACKET, "Current = NULL\n");
      break;
    }
    VekKtoUMemcpy(staging, r->Block, SELKA_RFD_BYTES);
    TracePointers("Rx-%02i) Stat=%04x Cmd=%04x Link=%08x Cur=%08p Next=%08p, Phys=%08x\n",
                  static_cast<int>(i), Get16(staging, 0), Get16(staging, 2), Get32(staging, 4),
                  static_cast<const void*>(r), static_cast<void*>(r->Next),
                  static_cast<uint32_t>(r->PhysicalAddress));
  }
  Release(staging);
}
