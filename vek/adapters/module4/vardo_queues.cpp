// Module 4's host-memory queue engine. The host builds the control queue,
// announces it through indexed registers, and creates the control and NIC
// completion queues, the event queue and the NIC queue pair with requests
// on it. Every control request is completed by an entry in the control
// completion queue, and every completion entry is announced by an event
// carrying the completion queue's tag (shifted right by one).

#include <string.h>

#include "vek/adapters/module4/module4.h"
#include "vek/src/adapter/transmit_buffer_pool.h"

namespace {

const uint32_t kQueueMask = VEK_DEBUG_PCIEX_BYTE;
const uint32_t kReadyPolls = 10;
const uint32_t kReadyPollMs = 10;
const uint32_t kTransmitPasses = 10000;
const uint32_t kReceivePasses = 500;
const uint32_t kPassUs = 10;

void* AllocateDma(VekAdapterHandle handle, uint32_t size, uint64_t* physical) {
  return _VekAllocateDeviceDmaMemory(handle, size, VARDO_RING_ALIGNMENT, physical, VARDO_TXRX_FILE,
                                     __LINE__);
}

void FreeDma(VekAdapterHandle handle, void*& block, uint64_t* physical = nullptr) {
  if (block != nullptr) _VekFreeDeviceDmaMemory(handle, block, VARDO_TXRX_FILE, __LINE__);
  block = nullptr;
  if (physical != nullptr) *physical = 0;
}

uint64_t TagOf(const VardoCompletionQueue& cq) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(cq.Tag));
}

uint32_t BaseId(VardoInterface* vardo) { return VARDO_BASE_QUEUE_ID(vardo->Port); }

// The indexed registers through the module's own functions, as the engine
// uses them.
// A read that failed reads as all ones, as from a card that is gone.
uint32_t ReadIndexed(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  if (_VekVardoReadIndexedMacRegister32(handle, reg, &value) != VEK_SUCCESS) return 0xFFFFFFFFu;
  return value;
}

// A status of all ones is a card gone: not ready, and no wait makes it so.
bool WaitForReady(VekAdapterHandle handle, uint32_t port, uint32_t bit) {
  for (uint32_t i = 0; i < kReadyPolls; ++i) {
    uint32_t status = ReadIndexed(handle, VARDO_QUEUE_STATUS(port));
    if (VardoGone(status)) return false;
    if ((status & bit) != 0) return true;
    VekDelayMilliseconds(kReadyPollMs);
  }
  return false;
}

// One request in the control ring at the producer slot, announced by the
// control queue's doorbell.
VekStatus PostControlRequest(VekAdapterHandle handle, VardoInterface* vardo, uint32_t operation,
                             uint32_t operand, uint64_t context, uint64_t object,
                             uint64_t shiftedTag) {
  if (vardo->ControlRing == nullptr) return VEK_INITIALIZATION_FAILED;
  uint8_t request[VARDO_CONTROL_REQUEST_SIZE] = {};
  VardoPut32(request, 0, operation);
  VardoPut32(request, 4, operand);
  VardoPut64(request, 8, context);
  VardoPut64(request, 24, object);
  VardoPut64(request, 32, shiftedTag);
  VekUtoKMemcpy(static_cast<uint8_t*>(vardo->ControlRing) +
                    vardo->ControlProducer * VARDO_CONTROL_REQUEST_SIZE,
                request, sizeof(request));
  vardo->ControlProducer =
      vardo->ControlProducer + 1 >= VARDO_CONTROL_ENTRIES ? 0 : vardo->ControlProducer + 1;
  return _VekModuleWriteMacRegister32(handle, VARDO_WORK_DOORBELL, vardo->Port | 0x1800000u);
}

uint64_t ReadEvent(const VardoEventQueue* eq) {
  uint8_t bytes[VARDO_EVENT_ENTRY_SIZE] = {};
  VekKtoUMemcpy(bytes, static_cast<uint8_t*>(eq->Ring) + eq->Consumer * VARDO_EVENT_ENTRY_SIZE,
                sizeof(bytes));
  return VardoGet64(bytes, 0);
}

void WriteEvent(VardoEventQueue* eq, uint64_t value) {
  uint8_t bytes[VARDO_EVENT_ENTRY_SIZE] = {};
  VardoPut64(bytes, 0, value);
  VekUtoKMemcpy(static_cast<uint8_t*>(eq->Ring) + eq->Consumer * VARDO_EVENT_ENTRY_SIZE, bytes,
                sizeof(bytes));
}

void AdvanceEvent(VardoEventQueue* eq) {
  eq->Consumer = eq->Consumer + 1 >= VARDO_EVENT_ENTRIES ? 0 : eq->Consumer + 1;
}

// The completion queue of an id: entry 0 the control one, entry 1 the NIC
// one; NULL for an id the table has no entry for.
VardoCompletionQueue* QueueOf(VekAdapterHandle handle, VardoInterface* vardo, uint32_t id) {
  if (vardo->CompletionQueues == nullptr) return nullptr;
  uint32_t index = _VekVardoGetIndexfromQueue(handle, id);
  return index < 2 ? &vardo->CompletionQueues[index] : nullptr;
}

// Finds the first valid, error-free NIC entry of the kind in the queue.
int FindNicEntry(const VardoCompletionQueue* cq, bool transmit, uint32_t* flagsOut) {
  uint8_t entries[VARDO_NIC_CQ_ENTRIES * VARDO_NIC_CQE_SIZE];
  uint32_t count = cq->Entries < VARDO_NIC_CQ_ENTRIES ? cq->Entries : VARDO_NIC_CQ_ENTRIES;
  if (VekKtoUMemcpy(entries, cq->Ring, count * VARDO_NIC_CQE_SIZE) == nullptr) return -1;
  for (uint32_t slot = 0; slot < count; ++slot) {
    uint32_t flags = VardoGet32(entries, slot * VARDO_NIC_CQE_SIZE + 12);
    if ((flags & VARDO_ENTRY_VALID) == 0 || (flags & VARDO_CQE_ERROR_MASK) != 0) continue;
    bool isTransmit = (flags & VARDO_CQE_TRANSMIT) != 0;
    if (isTransmit && !transmit) VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Transmit CQE found\n");
    if (isTransmit != transmit) continue;
    if (flagsOut != nullptr) *flagsOut = flags;
    return static_cast<int>(slot);
  }
  return -1;
}

// Zeroes an entry and gives it back to the controller.
void ReturnEntry(VekAdapterHandle handle, VardoCompletionQueue* cq, uint32_t slot, uint32_t size) {
  VekKMemset(static_cast<uint8_t*>(cq->Ring) + slot * size, 0, size);
  // Best effort: an entry the card was not given back shows as a full
  // queue, which the transmit and receive time-outs report.
  (void)_VekModuleWriteMacRegister32(handle, VARDO_CQ_DOORBELL,
                                     (cq->Id & 0x7FFFu) | VARDO_CQ_DOORBELL_REARM);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Ids and doorbells                                                        */
/* ------------------------------------------------------------------------ */

uint32_t _VekVardoGetIndexfromQueue(VekAdapterHandle handle, uint32_t id) {
  VardoInterface* vardo = VardoBlock(handle);
  uint32_t base = vardo != nullptr ? BaseId(vardo) : 16u;
  return id < base ? 0u : id - base + 1u;
}

// The doorbells: best effort, a doorbell the card did not take leaves its
// work undone, which the completion waits report.
void _VekVardoPostCompletionEntriestoHw(VekAdapterHandle handle, uint32_t id, uint32_t count) {
  (void)_VekModuleWriteMacRegister32(handle, VARDO_CQ_DOORBELL,
                                     0x20000000u | (count & 0x1FFFu) << 16 | (id & 0x7FFFu));
}

void _VekVardoPostTransmitWorktoHw(VekAdapterHandle handle, uint32_t id, uint32_t count) {
  (void)_VekModuleWriteMacRegister32(handle, VARDO_WORK_DOORBELL,
                                     0x00800000u | (count & 0xFFu) << 24 | (id & 0x3FFFFu));
}

void _VekVardoPostReceiveWorktoHw(VekAdapterHandle handle, uint32_t id, uint32_t count) {
  (void)_VekModuleWriteMacRegister32(handle, VARDO_WORK_DOORBELL,
                                     (count & 0xFFu) << 24 | (id & 0x3FFFFu));
}

/* ------------------------------------------------------------------------ */
/* Completion checks                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoCheckCompletionForControlWqe(VekAdapterHandle handle, uint32_t id,
                                                uint32_t operation, uint8_t skipEvent,
                                                uint64_t* context) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INITIALIZATION_FAILED;
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  if (cq == nullptr || cq->Ring == nullptr) return VEK_INITIALIZATION_FAILED;
  VekDelayMilliseconds(1);
  if (skipEvent == 0) {
    VardoEventQueue* eq = cq->EventQueue;
    if (eq == nullptr || eq->Ring == nullptr) return VEK_INITIALIZATION_FAILED;
    uint64_t event = ReadEvent(eq);
    if ((event & VARDO_EVENT_VALID) == 0) return VEK_INITIALIZATION_FAILED;
    event &= ~VARDO_EVENT_VALID;
    // An event of another queue stays where it is.
    if (event != TagOf(*cq) >> 1) return VEK_INITIALIZATION_FAILED;
    WriteEvent(eq, event);
    AdvanceEvent(eq);
  }
  uint8_t entry[VARDO_CONTROL_CQE_SIZE] = {};
  VekKtoUMemcpy(entry, static_cast<uint8_t*>(cq->Ring) + cq->Consumer * VARDO_CONTROL_CQE_SIZE,
                sizeof(entry));
  uint32_t flags = VardoGet32(entry, 28);
  if ((flags & VARDO_ENTRY_VALID) == 0 || VardoGet32(entry, 24) != 0 ||
      (flags & VARDO_CQE_CONTROL) == 0 || (flags & 0x3Fu) != operation) {
    return VEK_INITIALIZATION_FAILED;
  }
  cq->Consumer = cq->Consumer + 1 >= cq->Entries ? 0 : cq->Consumer + 1;
  uint64_t completed = VardoGet64(entry, 8);
  VekMaskedDebugPrint(kQueueMask, "QP ID in check completion for Control WQE %d\n",
                      static_cast<int>(VardoGet32(entry, 20)));
  VekMaskedDebugPrint(
      kQueueMask, "Completion context in the CQE for Create Completion NIC QP  HIGH %x  LOW %x\n",
      static_cast<uint32_t>(completed >> 32), static_cast<uint32_t>(completed));
  if (context != nullptr) *context = completed;
  return _VekModuleWriteMacRegister32(handle, VARDO_CQ_DOORBELL,
                                      (id & 0x7FFFu) | VARDO_CQ_DOORBELL_REARM);
}

VekStatus _VekVardoCheckCompletionForNICWqe(VekAdapterHandle handle, uint32_t id,
                                            uint8_t checkEvent) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->QueuePairs == nullptr) return VEK_INITIALIZATION_FAILED;
  VardoQueuePair* pair = &vardo->QueuePairs[0];
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  int found = -1;
  uint32_t pass = 0;
  if (cq != nullptr && cq->Ring != nullptr) {
    VardoEventQueue* eq = cq->EventQueue;
    bool failed = false;
    for (; pass < kTransmitPasses && found < 0 && !failed; ++pass) {
      VekDelayMicroseconds(kPassUs);
      if (checkEvent != 0) {
        if (eq == nullptr || eq->Ring == nullptr) {
          failed = true;
          break;
        }
        uint64_t event = ReadEvent(eq);
        if ((event & VARDO_EVENT_VALID) == 0) continue;
        event &= ~VARDO_EVENT_VALID;
        if (event != TagOf(*cq) >> 1) {
          failed = true;
          break;
        }
        WriteEvent(eq, event);
        AdvanceEvent(eq);
      }
      found = FindNicEntry(cq, true, nullptr);
    }
  }
  // The buffer of the oldest posted request goes back in every outcome.
  if (pair->BufferIndex != nullptr && pair->TransmitConsumer < pair->BufferIndexEntries) {
    uint32_t& index = pair->BufferIndex[pair->TransmitConsumer];
    // Teardown of the request: the buffer goes back whatever the pool says.
    if (index != VEK_TX_BUFFER_NONE) (void)_VekReleaseTransmitBufferAt(handle, &index, 0);
  }
  if (pair->Outstanding != 0) {
    --pair->Outstanding;
    pair->TransmitConsumer =
        pair->TransmitConsumer + 1 >= pair->SendEntries ? 0 : pair->TransmitConsumer + 1;
  }
  if (found < 0) {
    VekMaskedDebugPrint(kQueueMask,
                        "Failed to recieve CQE after Attempt %d in check for NIC completion WQE \n",
                        static_cast<int>(pass));
    return VEK_INITIALIZATION_FAILED;
  }
  cq->Consumer = static_cast<uint32_t>(found);
  ReturnEntry(handle, cq, static_cast<uint32_t>(found), VARDO_NIC_CQE_SIZE);
  return VEK_SUCCESS;
}

VekStatus _VekVardoCheckCompletionForReceiveWqe(VekAdapterHandle handle, uint32_t id,
                                                uint32_t* length) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INITIALIZATION_FAILED;
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  if (cq == nullptr || cq->Ring == nullptr) return VEK_INITIALIZATION_FAILED;
  VardoEventQueue* eq = cq->EventQueue;
  bool advancing = true;
  for (uint32_t pass = 0; pass < kReceivePasses; ++pass) {
    if (eq != nullptr && eq->Ring != nullptr) {
      uint64_t event = ReadEvent(eq);
      WriteEvent(eq, event & ~VARDO_EVENT_VALID);
      if ((event & VARDO_EVENT_VALID) == 0) {
        advancing = false;
      } else if (advancing) {
        AdvanceEvent(eq);
      }
    }
    uint32_t flags = 0;
    int slot = FindNicEntry(cq, false, &flags);
    if (slot >= 0) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "receive CQE found\n");
      if (length != nullptr) *length = flags & 0xFFFFu;
      ReturnEntry(handle, cq, static_cast<uint32_t>(slot), VARDO_NIC_CQE_SIZE);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(kPassUs);
  }
  return VEK_INITIALIZATION_FAILED;
}

VekStatus _VekVardoClearAllCeqe(VekAdapterHandle handle, uint32_t eventId) {
  (void)eventId;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->EventQueues == nullptr) return VEK_SUCCESS;
  VardoEventQueue* eq = &vardo->EventQueues[0];
  if (eq->Ring == nullptr) return VEK_SUCCESS;
  // At most one lap of the ring: the entries behind it are cleared already.
  for (uint32_t i = 0; i < VARDO_EVENT_ENTRIES; ++i) {
    VekDelayMilliseconds(1);
    uint64_t event = ReadEvent(eq);
    if ((event & VARDO_EVENT_VALID) == 0) break;
    WriteEvent(eq, event & ~VARDO_EVENT_VALID);
    AdvanceEvent(eq);
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoReturnAllCqeToHw(VekAdapterHandle handle, uint32_t id) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  if (cq == nullptr || cq->Ring == nullptr) return VEK_SUCCESS;
  const uint32_t size =
      cq == &vardo->CompletionQueues[0] ? VARDO_CONTROL_CQE_SIZE : VARDO_NIC_CQE_SIZE;
  for (uint32_t slot = 0; slot < cq->Entries; ++slot) {
    uint8_t entry[VARDO_CONTROL_CQE_SIZE] = {};
    VekKtoUMemcpy(entry, static_cast<uint8_t*>(cq->Ring) + slot * size, size);
    if ((VardoGet32(entry, size - 4) & VARDO_ENTRY_VALID) != 0) ReturnEntry(handle, cq, slot, size);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Creation                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoCreateControlQueue(VekAdapterHandle handle, uint32_t port) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INITIALIZATION_FAILED;
  vardo->ControlContext = AllocateDma(handle, 16, &vardo->ControlContextPhysical);
  vardo->ControlRing = AllocateDma(handle, VARDO_CONTROL_ENTRIES * VARDO_CONTROL_REQUEST_SIZE,
                                   &vardo->ControlRingPhysical);
  if (vardo->ControlContext == nullptr || vardo->ControlRing == nullptr) {
    FreeDma(handle, vardo->ControlContext, &vardo->ControlContextPhysical);
    FreeDma(handle, vardo->ControlRing, &vardo->ControlRingPhysical);
    return VEK_INITIALIZATION_FAILED;
  }
  vardo->ControlProducer = 0;
  VekKMemset(vardo->ControlRing, 0, VARDO_CONTROL_ENTRIES * VARDO_CONTROL_REQUEST_SIZE);
  uint8_t context[16] = {};
  VardoPut32(context, 0, 0x400);
  VardoPut64(context, 8, vardo->ControlRingPhysical);
  VekUtoKMemcpy(vardo->ControlContext, context, sizeof(context));
  VekStatus status = _VekVardoWriteIndexedMacRegister32(
      handle, VARDO_CQ_CONTEXT_HIGH(port),
      static_cast<uint32_t>(vardo->ControlContextPhysical >> 32));
  if (status == VEK_SUCCESS) {
    status = _VekVardoWriteIndexedMacRegister32(
        handle, VARDO_CQ_CONTEXT_LOW(port), static_cast<uint32_t>(vardo->ControlContextPhysical));
  }
  if (status == VEK_SUCCESS && !WaitForReady(handle, port, VARDO_READY_CONTROL_QUEUE)) {
    status = VEK_TIMEOUT_ERROR;
  }
  if (status != VEK_SUCCESS) {
    FreeDma(handle, vardo->ControlContext, &vardo->ControlContextPhysical);
    FreeDma(handle, vardo->ControlRing, &vardo->ControlRingPhysical);
  }
  return status;
}

VekStatus _VekVardoCreateCompletionQueue(VekAdapterHandle handle, uint32_t id, uint32_t eventId) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->EventQueues == nullptr) return VEK_INITIALIZATION_FAILED;
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  if (cq == nullptr) return VEK_INITIALIZATION_FAILED;
  const bool control = cq == &vardo->CompletionQueues[0];
  const uint32_t entries = control ? VARDO_CONTROL_CQ_ENTRIES : VARDO_NIC_CQ_ENTRIES;
  const uint32_t ringBytes = entries * (control ? VARDO_CONTROL_CQE_SIZE : VARDO_NIC_CQE_SIZE);
  cq->Ring = AllocateDma(handle, ringBytes, &cq->RingPhysical);
  if (cq->Ring == nullptr) return VEK_INITIALIZATION_FAILED;
  cq->Entries = entries;
  cq->Consumer = 0;
  cq->EventQueue = &vardo->EventQueues[0];
  cq->Id = id;
  VekKMemset(cq->Ring, 0, ringBytes);
  if (cq->Tag == nullptr) cq->Tag = AllocateDma(handle, 32, &cq->TagPhysical);
  if (cq->Tag == nullptr) {
    FreeDma(handle, cq->Ring, &cq->RingPhysical);
    return VEK_INITIALIZATION_FAILED;
  }
  const uint64_t tag = TagOf(*cq);
  uint8_t block[32] = {};
  uint16_t idWord = static_cast<uint16_t>(id << 8 | 1u);
  block[4] = static_cast<uint8_t>(idWord);
  block[5] = static_cast<uint8_t>(idWord >> 8);
  block[8] = static_cast<uint8_t>(entries);
  block[9] = static_cast<uint8_t>(entries >> 8);
  VardoPut64(block, 16, cq->RingPhysical);
  VardoPut64(block, 24, tag >> 1);
  VekUtoKMemcpy(cq->Tag, block, sizeof(block));

  VekStatus status = PostControlRequest(handle, vardo, entries << 16 | 0x403u, eventId << 16 | id,
                                        tag, cq->RingPhysical, tag >> 1);
  if (status != VEK_SUCCESS) {
    // Teardown of a queue not made: the post's failure is returned.
    (void)_VekVardoDestroyCompletionQueue(handle, id, eventId);
  } else if (id == vardo->Port) {
    if (!WaitForReady(handle, vardo->Port, VARDO_READY_CONTROL_CQ)) status = VEK_TIMEOUT_ERROR;
  } else {
    status =
        _VekVardoCheckCompletionForControlWqe(handle, vardo->Port, VARDO_OP_CREATE_CQ, 0, nullptr);
    // The controller may have made the queue all the same: it is told to
    // destroy it before its memory goes (teardown: the creation's failure
    // is returned).
    if (status != VEK_SUCCESS) (void)_VekVardoDestroyCompletionQueue(handle, id, eventId);
  }
  return status;
}

VekStatus _VekVardoCreateCEQueue(VekAdapterHandle handle, uint32_t eventId) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->EventQueues == nullptr || vardo->CompletionQueues == nullptr) {
    return VEK_INITIALIZATION_FAILED;
  }
  VardoEventQueue* eq = &vardo->EventQueues[0];
  if (eq->Shadow == nullptr) eq->Shadow = AllocateDma(handle, 16, &eq->ShadowPhysical);
  if (eq->Shadow == nullptr) return VEK_INITIALIZATION_FAILED;
  uint8_t shadow[16] = {};
  VardoPut32(shadow, 0, 0x80000020u);
  VardoPut64(shadow, 8, eq->RingPhysical);
  VekUtoKMemcpy(eq->Shadow, shadow, sizeof(shadow));
  VekStatus status = PostControlRequest(handle, vardo, eventId << 8 | 0x4016u, VARDO_EVENT_ENTRIES,
                                        TagOf(vardo->CompletionQueues[0]), eq->RingPhysical, 0);
  if (status == VEK_SUCCESS) {
    // The ready bit is only looked at; the completion decides.
    WaitForReady(handle, eventId, VARDO_READY_EVENT_QUEUE);
    status = _VekVardoCheckCompletionForControlWqe(handle, eventId, VARDO_OP_CREATE_EQ, 1, nullptr);
  }
  // Teardown of a queue not made: the creation's failure is returned.
  if (status != VEK_SUCCESS) (void)_VekVardoDestroyCEQueue(handle, eventId);
  return status;
}

VekStatus _VekVardoCreateQueuePair(VekAdapterHandle handle, uint32_t id) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->QueuePairs == nullptr || vardo->CompletionQueues == nullptr) {
    return VEK_INITIALIZATION_FAILED;
  }
  // The table holds the one queue pair of the port.
  if (id != BaseId(vardo)) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_PCIEX_BYTE, "Bad QP id %d\n",
                        static_cast<int>(id));
    return VEK_INITIALIZATION_FAILED;
  }
  VardoQueuePair* pair = &vardo->QueuePairs[0];
  const uint32_t ringBytes = VARDO_WORK_ENTRIES * VARDO_WORK_REQUEST_SIZE;
  pair->SendRing = AllocateDma(handle, ringBytes, &pair->SendRingPhysical);
  pair->ReceiveRing = AllocateDma(handle, ringBytes, &pair->ReceiveRingPhysical);
  if (pair->Context == nullptr) pair->Context = AllocateDma(handle, 24, &pair->ContextPhysical);
  if (pair->SendRing == nullptr || pair->ReceiveRing == nullptr || pair->Context == nullptr) {
    FreeDma(handle, pair->SendRing, &pair->SendRingPhysical);
    FreeDma(handle, pair->ReceiveRing, &pair->ReceiveRingPhysical);
    FreeDma(handle, pair->Context, &pair->ContextPhysical);
    return VEK_INITIALIZATION_FAILED;
  }
  pair->SendEntries = VARDO_WORK_ENTRIES;
  pair->SendCompletionQueue = &vardo->CompletionQueues[1];
  VekKMemset(pair->SendRing, 0, ringBytes);
  pair->ReceiveEntries = VARDO_WORK_ENTRIES;
  pair->ReceiveCompletionQueue = &vardo->CompletionQueues[1];
  VekKMemset(pair->ReceiveRing, 0, ringBytes);
  pair->PciFunction = VEK_LOCATION_FUNCTION(handle->Location);
  pair->Id = id;
  uint8_t context[24] = {};
  VardoPut32(context, 0, static_cast<uint32_t>(vardo->Port) << 12 | 0x500u);
  VardoPut64(context, 8, pair->SendRingPhysical);
  VardoPut64(context, 16, pair->ReceiveRingPhysical);
  VekUtoKMemcpy(pair->Context, context, sizeof(context));

  VekStatus status = PostControlRequest(
      handle, vardo, 0x00258000u, id, TagOf(vardo->CompletionQueues[1]), pair->ContextPhysical, 0);
  if (status == VEK_SUCCESS) {
    status =
        _VekVardoCheckCompletionForControlWqe(handle, vardo->Port, VARDO_OP_CREATE_QP, 0, nullptr);
  }
  // Teardown of a pair not made: the creation's failure is returned.
  if (status != VEK_SUCCESS) (void)_VekVardoDestroyQueuePair(handle, id);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Destruction                                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoDestroyQueuePair(VekAdapterHandle handle, uint32_t id) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_SUCCESS;
  if (id < BaseId(vardo)) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_PCIEX_BYTE, "Bad QP id %d\n",
                        static_cast<int>(id));
    return VEK_SUCCESS;
  }
  if (vardo->QueuePairs == nullptr || vardo->CompletionQueues == nullptr || id != BaseId(vardo)) {
    return VEK_SUCCESS;
  }
  VardoQueuePair* pair = &vardo->QueuePairs[0];
  // A queue pair that was never created is not in the controller.
  if (pair->Context == nullptr && pair->SendRing == nullptr && pair->ReceiveRing == nullptr) {
    return VEK_SUCCESS;
  }
  VekStatus status = PostControlRequest(
      handle, vardo, 0x00050002u, id, TagOf(vardo->CompletionQueues[0]), pair->ContextPhysical, 0);
  if (status == VEK_SUCCESS) {
    status =
        _VekVardoCheckCompletionForControlWqe(handle, vardo->Port, VARDO_OP_DESTROY_QP, 0, nullptr);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Completion for Destroy QP WQE errored out\n");
  }
  FreeDma(handle, pair->SendRing, &pair->SendRingPhysical);
  FreeDma(handle, pair->ReceiveRing, &pair->ReceiveRingPhysical);
  FreeDma(handle, pair->Context, &pair->ContextPhysical);
  return status;
}

VekStatus _VekVardoDestroyCompletionQueue(VekAdapterHandle handle, uint32_t id, uint32_t eventId) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->CompletionQueues == nullptr) return VEK_SUCCESS;
  VardoCompletionQueue* cq = QueueOf(handle, vardo, id);
  if (cq == nullptr || (cq->Ring == nullptr && cq->Tag == nullptr)) return VEK_SUCCESS;
  const uint64_t tag = TagOf(*cq);
  VekStatus status = PostControlRequest(handle, vardo, 0x00200405u, eventId << 16 | id, tag,
                                        cq->RingPhysical, tag >> 1);
  if (status == VEK_SUCCESS && id != vardo->Port) {
    status =
        _VekVardoCheckCompletionForControlWqe(handle, vardo->Port, VARDO_OP_DESTROY_CQ, 0, nullptr);
  }
  FreeDma(handle, cq->Ring, &cq->RingPhysical);
  FreeDma(handle, cq->Tag, &cq->TagPhysical);
  return id == vardo->Port ? VEK_SUCCESS : status;
}

VekStatus _VekVardoDestroyCEQueue(VekAdapterHandle handle, uint32_t eventId) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->EventQueues == nullptr) return VEK_SUCCESS;
  VardoEventQueue* eq = &vardo->EventQueues[0];
  if (eq->Shadow == nullptr) return VEK_SUCCESS;
  uint64_t control = vardo->CompletionQueues != nullptr ? TagOf(vardo->CompletionQueues[0]) : 0;
  // The memory goes back whether or not the card took the request.
  VekStatus status = PostControlRequest(handle, vardo, eventId << 8 | 0x18u, VARDO_EVENT_ENTRIES,
                                        control, eq->RingPhysical, 0);
  VekDelayMilliseconds(10);
  FreeDma(handle, eq->Shadow, &eq->ShadowPhysical);
  return status;
}

VekStatus _VekVardoDestroyAllQueueAndHWContext(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_SUCCESS;
  const uint32_t port = vardo->Port;
  // Every queue is destroyed; the first failure is what the caller hears.
  VekStatus first = _VekVardoDestroyQueuePair(handle, BaseId(vardo));
  VekStatus step = _VekVardoDestroyCompletionQueue(handle, BaseId(vardo), port);
  if (first == VEK_SUCCESS) first = step;
  step = _VekVardoDestroyCompletionQueue(handle, port, port);
  if (first == VEK_SUCCESS) first = step;
  step = _VekVardoDestroyCEQueue(handle, port);
  if (first == VEK_SUCCESS) first = step;
  FreeDma(handle, vardo->ControlRing, &vardo->ControlRingPhysical);
  vardo->ControlProducer = 0;
  FreeDma(handle, vardo->ControlContext, &vardo->ControlContextPhysical);
  return first;
}

bool VardoHasHardwareQueues(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return false;
  if (vardo->ControlRing != nullptr || vardo->ControlContext != nullptr) return true;
  if (vardo->EventQueues != nullptr && vardo->EventQueues[0].Shadow != nullptr) return true;
  if (vardo->CompletionQueues != nullptr) {
    for (int i = 0; i < 2; ++i) {
      if (vardo->CompletionQueues[i].Ring != nullptr || vardo->CompletionQueues[i].Tag != nullptr) {
        return true;
      }
    }
  }
  if (vardo->QueuePairs != nullptr) {
    const VardoQueuePair& pair = vardo->QueuePairs[0];
    if (pair.SendRing != nullptr || pair.ReceiveRing != nullptr || pair.Context != nullptr) {
      return true;
    }
  }
  return false;
}

/* ------------------------------------------------------------------------ */
/* Host tables                                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoCreateSwQueueContextAndResource(VekAdapterHandle handle, uint32_t index) {
  (void)index;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INITIALIZATION_FAILED;
  vardo->EventQueues =
      static_cast<VardoEventQueue*>(VARDO_ALLOCATE(sizeof(VardoEventQueue), VARDO_TXRX_FILE));
  if (vardo->EventQueues != nullptr) {
    VardoEventQueue* eq = &vardo->EventQueues[0];
    const uint32_t bytes = VARDO_EVENT_ENTRIES * VARDO_EVENT_ENTRY_SIZE;
    eq->Ring = AllocateDma(handle, bytes, &eq->RingPhysical);
    if (eq->Ring != nullptr) VekKMemset(eq->Ring, 0, bytes);
    eq->Entries = VARDO_EVENT_ENTRIES;
  }
  vardo->CompletionQueues = static_cast<VardoCompletionQueue*>(
      VARDO_ALLOCATE(2 * sizeof(VardoCompletionQueue), VARDO_TXRX_FILE));
  vardo->QueuePairs =
      static_cast<VardoQueuePair*>(VARDO_ALLOCATE(sizeof(VardoQueuePair), VARDO_TXRX_FILE));
  if (vardo->EventQueues == nullptr || vardo->EventQueues[0].Ring == nullptr ||
      vardo->CompletionQueues == nullptr || vardo->QueuePairs == nullptr) {
    if (vardo->EventQueues != nullptr) FreeDma(handle, vardo->EventQueues[0].Ring);
    VARDO_FREE(vardo->EventQueues, VARDO_TXRX_FILE);
    VARDO_FREE(vardo->CompletionQueues, VARDO_TXRX_FILE);
    VARDO_FREE(vardo->QueuePairs, VARDO_TXRX_FILE);
    vardo->EventQueues = nullptr;
    vardo->CompletionQueues = nullptr;
    vardo->QueuePairs = nullptr;
    return VEK_INITIALIZATION_FAILED;
  }
  VekStatus status = _VekVardoAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "VekVardoStartAdapter failed to allocate TX resources\n");
    return status;
  }
  status = _VekVardoAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "VekVardoStartAdapter failed to allocate RX resources\n");
  }
  return status;
}

VekStatus _VekVardoReinitializeSwQueueContext(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->EventQueues == nullptr || vardo->CompletionQueues == nullptr ||
      vardo->QueuePairs == nullptr) {
    return VEK_INITIALIZATION_FAILED;
  }
  VardoEventQueue* eq = &vardo->EventQueues[0];
  VekKMemset(eq->Ring, 0, VARDO_EVENT_ENTRIES * VARDO_EVENT_ENTRY_SIZE);
  eq->Consumer = 0;
  eq->Shadow = nullptr;
  eq->ShadowPhysical = 0;
  memset(vardo->CompletionQueues, 0, 2 * sizeof(VardoCompletionQueue));
  VardoQueuePair* pair = &vardo->QueuePairs[0];
  pair->Outstanding = 0;
  pair->TransmitConsumer = 0;
  pair->ReceiveArmed = 0;
  pair->Context = nullptr;
  pair->ContextPhysical = 0;
  pair->SendRing = nullptr;
  pair->SendRingPhysical = 0;
  pair->SendEntries = 0;
  pair->SendProducer = 0;
  pair->SendCompletionQueue = nullptr;
  pair->ReceiveRing = nullptr;
  pair->ReceiveRingPhysical = 0;
  pair->ReceiveEntries = 0;
  pair->ReceiveProducer = 0;
  pair->ReceiveConsumer = 0;
  pair->ReceiveCompletionQueue = nullptr;
  // The send slots name no buffer of an earlier start.
  if (pair->BufferIndex != nullptr) {
    for (uint32_t i = 0; i < pair->BufferIndexEntries; ++i) {
      if (pair->BufferIndex[i] != VEK_TX_BUFFER_NONE) {
        // Teardown: the slot is cleared whatever the pool says.
        (void)_VekReleaseTransmitBufferAt(handle, &pair->BufferIndex[i], 0);
      }
      pair->BufferIndex[i] = VEK_TX_BUFFER_NONE;
    }
  }
  return VEK_SUCCESS;
}

namespace {

// The host memory of queues the controller still has: given back without a
// word to the controller (it is about to be reset or released).
void FreeQueueMemory(VekAdapterHandle handle, VardoInterface* vardo) {
  if (vardo->EventQueues != nullptr) {
    FreeDma(handle, vardo->EventQueues[0].Shadow, &vardo->EventQueues[0].ShadowPhysical);
  }
  if (vardo->CompletionQueues != nullptr) {
    for (int i = 0; i < 2; ++i) {
      VardoCompletionQueue& cq = vardo->CompletionQueues[i];
      FreeDma(handle, cq.Ring, &cq.RingPhysical);
      FreeDma(handle, cq.Tag, &cq.TagPhysical);
    }
  }
  if (vardo->QueuePairs != nullptr) {
    VardoQueuePair& pair = vardo->QueuePairs[0];
    FreeDma(handle, pair.SendRing, &pair.SendRingPhysical);
    FreeDma(handle, pair.ReceiveRing, &pair.ReceiveRingPhysical);
    FreeDma(handle, pair.Context, &pair.ContextPhysical);
  }
  FreeDma(handle, vardo->ControlRing, &vardo->ControlRingPhysical);
  FreeDma(handle, vardo->ControlContext, &vardo->ControlContextPhysical);
}

}  // namespace

VekStatus _VekVardoDestroyAllSwContextAndResource(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_SUCCESS;
  FreeQueueMemory(handle, vardo);
  (void)_VekVardoFreeTransmitResources(handle);  // teardown: the rest is given back too
  if (vardo->QueuePairs != nullptr) {
    (void)_VekVardoFreeReceiveResources(handle);  // teardown: the rest is given back too
  }
  if (vardo->EventQueues != nullptr) FreeDma(handle, vardo->EventQueues[0].Ring);
  VARDO_FREE(vardo->EventQueues, VARDO_TXRX_FILE);
  VARDO_FREE(vardo->CompletionQueues, VARDO_TXRX_FILE);
  VARDO_FREE(vardo->QueuePairs, VARDO_TXRX_FILE);
  vardo->EventQueues = nullptr;
  vardo->CompletionQueues = nullptr;
  vardo->QueuePairs = nullptr;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoStartAdapter(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if ((handle->InitFlags & (1u << 31)) == 0 || handle->Started != 0) return VEK_SUCCESS;
  if (vardo->QueuePairs == nullptr) {
    VekStatus status = _VekVardoCreateSwQueueContextAndResource(handle, 0);
    if (status != VEK_SUCCESS) return status;
  }
  // Queues a start that failed half-way left in the controller are
  // destroyed first; their host memory would be lost to the new ones.
  if (VardoHasHardwareQueues(handle)) {
    // Carries on: the queues are made afresh whatever the card said of the
    // old ones (a card gone fails the creation).
    (void)_VekVardoDestroyAllQueueAndHWContext(handle);
  }
  VekStatus reset = _VekVardoReinitializeSwQueueContext(handle);
  if (reset != VEK_SUCCESS) return reset;

  const uint32_t port = vardo->Port;
  const uint32_t base = BaseId(vardo);
  VekStatus status = _VekVardoCreateControlQueue(handle, port);
  if (status != VEK_SUCCESS) return status;
  status = _VekVardoCreateCompletionQueue(handle, port, port);
  if (status != VEK_SUCCESS) return status;
  _VekVardoPostCompletionEntriestoHw(handle, port, VARDO_CONTROL_CQ_ENTRIES);
  status = _VekVardoCreateCEQueue(handle, port);
  if (status != VEK_SUCCESS) return status;
  status = _VekVardoCreateCompletionQueue(handle, base, port);
  if (status != VEK_SUCCESS) return status;
  status = _VekVardoCreateQueuePair(handle, base);
  if (status != VEK_SUCCESS) return status;

  vardo->TxQueueCount = 1;
  vardo->RxQueueCount = 1;
  handle->Started = 1;
  status = _VekVardoMacInitScript(handle);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                      "Setting up tx/rx resources and programming HW descriptor ring locations\n");
  status = _VekVardoSetupTxRxResources(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "VekVardoStartAdapter setup TX and RX resources failed\n");
    return status;
  }
  status = _VekVardoClearAllCeqe(handle, port);
  if (status != VEK_SUCCESS) return status;
  _VekVardoPostCompletionEntriestoHw(handle, base, VARDO_NIC_CQ_ENTRIES);
  // The set-up after the queue pair (addresses, filters, receive requests)
  // is confirmed by nothing: a card that left meanwhile took none of it.
  if (!VardoCardAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  return VEK_SUCCESS;
}
