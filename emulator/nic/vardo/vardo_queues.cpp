/*
 * Plays the card's side of the queues in host memory. A work doorbell runs control requests, sends
 * frames or posts receives; control requests create and destroy the queues that the other paths
 * look up by id. Results of all of these go through WriteEntry, which spends a credit, writes the
 * completion and then announces it in the event queue. Everything runs synchronously inside the
 * doorbell call, and the requests, doorbells and frames are logged for later inspection.
 */
#include "emulator/nic/vardo/vardo_queues.h"

#include <string.h>

#include "emulator/nic/vardo/vardo_card.h"
#include "emulator/nic/vardo/vardo_entry_hook.h"
#include "emulator/platform/helper_driver_model.h"

namespace emu {

namespace {

constexpr uint32_t kRequestSize = 64;
constexpr uint32_t kControlEntries = 32;
constexpr uint32_t kWorkEntries = 32;
constexpr uint32_t kEventEntries = 32;
constexpr uint32_t kControlEntrySize = 32;
constexpr uint32_t kNicEntrySize = 16;
constexpr uint32_t kValid = 0x80000000u;
constexpr uint32_t kTransmitEntry = 0x01000000u;
constexpr uint32_t kLargestFrame = 16384;

uint32_t Get32(const uint8_t* p, uint32_t at) {
  uint32_t v = 0;
  // Putting the value together byte by byte makes it little-endian on any host and needs no
  // alignment: bytes 78 56 34 12 give 0x12345678.
  for (uint32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[at + i]) << (8 * i);
  return v;
}
uint64_t Get64(const uint8_t* p, uint32_t at) {
  return Get32(p, at) | static_cast<uint64_t>(Get32(p, at + 4)) << 32;
}
void Put32(uint8_t* p, uint32_t at, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint32_t at, uint64_t v) {
  for (uint32_t i = 0; i < 8; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t StatusRegister(unsigned port) { return 8u * port + 0x40u; }

}  // namespace

// Turns a physical address of the host into a pointer into the helper driver's pool. It gives null
// when the device is stopped, there is no pool or the address lies below it, so each caller must
// test the result before use.
uint8_t* VardoQueues::Dma(uint64_t physical, uint64_t length) const {
  // A device off the bus reaches no memory.
  if (card_.platform().clock.ActorStopped()) return nullptr;
  std::shared_ptr<HelperDriverModel> helper = HelperDriverModel::Of(card_.platform());
  if (!helper || !helper->pool || physical < helper->poolBase) return nullptr;
  return helper->pool->At(physical - helper->poolBase, length);
}

void VardoQueues::Announce(unsigned port, uint64_t contextPhysical) {
  if (port > 1) return;
  ControlQueue& queue = control[port];
  const uint8_t* context = Dma(contextPhysical, 16);
  if (context == nullptr) return;
  queue.announced = true;
  queue.context = contextPhysical;
  // The ring address is read once here; a later change to the context in host memory has no effect
  // until the queue is announced again, which also restarts it at request 0.
  queue.ring = Get64(context, 8);
  queue.consumer = 0;
  if (!faults.controlReadyNever) {
    card_.SetIndexed(StatusRegister(port), card_.Indexed(StatusRegister(port)) | 0x100u);
  }
}

void VardoQueues::Doorbell(unsigned port, uint32_t value) {
  (void)port;
  // Logged before decoding, so values that are ignored below appear as well.
  doorbells.push_back(value);
  const uint32_t id = value & 0x3FFFFu;
  // For example 0x02800010 has id 16, count 2 and the send bit, and so sends two frames on queue
  // pair 16.
  const uint32_t count = value >> 24;
  const bool send = (value & 0x00800000u) != 0;
  if (id < 16) {
    // Control queue ids equal port numbers, and control has just two elements, so ids 2 to 15 must
    // stop here.
    if (id > 1 || !send) return;
    for (uint32_t i = 0; i < count; ++i) RunControl(id);
    return;
  }
  auto it = queuePairs.find(id);
  if (it == queuePairs.end()) return;
  if (send) {
    for (uint32_t i = 0; i < count; ++i) Transmit(it->second, id);
  } else {
    uint32_t posted = it->second.receivePosted + count;
    // No more receives can be outstanding than the ring has requests: 30 posted plus 8 more gives
    // 32.
    it->second.receivePosted = posted > kWorkEntries ? kWorkEntries : posted;
  }
}

void VardoQueues::CompletionDoorbell(uint32_t value) {
  if ((value & 0x20000000u) == 0) return;
  auto it = completionQueues.find(value & 0x7FFFu);
  if (it == completionQueues.end()) return;
  // Credits add up but never exceed the queue's size. For example 0x20040010 gives 4 credits to
  // queue 16.
  uint32_t credits = it->second.credits + ((value >> 16) & 0x1FFFu);
  it->second.credits = credits > it->second.entries ? it->second.entries : credits;
}

void VardoQueues::RunControl(unsigned port) {
  ControlQueue& queue = control[port];
  if (!queue.announced) return;
  const uint8_t* request = Dma(queue.ring + queue.consumer * kRequestSize, kRequestSize);
  // The index moves on even when the request could not be read, so a bad request is skipped and
  // not tried again.
  queue.consumer = (queue.consumer + 1) % kControlEntries;
  if (request != nullptr) Control(port, request);
}

void VardoQueues::Control(unsigned port, const uint8_t* request) {
  VardoControlRequest r;
  r.port = port;
  r.operationWord = Get32(request, 0);
  r.operation = static_cast<uint8_t>(r.operationWord & 0x3Fu);
  r.operand = Get32(request, 4);
  r.context = Get64(request, 8);
  r.object = Get64(request, 24);
  r.shiftedTag = Get64(request, 32);
  // Logged before it is carried out, so failed and unknown operations are recorded too.
  requests.push_back(r);

  uint32_t error = 0;
  uint32_t pairId = 0;
  switch (r.operation) {
    case 0x03: {
      uint32_t id = r.operand & 0xFFFFu;
      CompletionQueue cq;
      cq.ring = r.object;
      // An operation word of 0x00200003 asks for 32 entries, and an operand of 0x00050010 names
      // queue 16 with event queue 5.
      cq.entries = r.operationWord >> 16;
      cq.entrySize = id < 16 ? kControlEntrySize : kNicEntrySize;
      cq.eventQueue = r.operand >> 16;
      cq.shiftedTag = r.shiftedTag;
      // WriteEntry takes the producer index modulo the entry count, so a queue of 0 entries is
      // refused.
      if (cq.entries == 0) {
        error = 1;
        break;
      }
      // Creating an id that exists replaces the queue, with producer and credits back at 0;
      // nothing can be written to it until the completion doorbell gives credit.
      completionQueues[id] = cq;
      if (id < 2 && !faults.controlCqReadyNever) {
        card_.SetIndexed(StatusRegister(id), card_.Indexed(StatusRegister(id)) | 0x200u);
      }
      break;
    }
    case 0x05: {
      uint32_t id = r.operand & 0xFFFFu;
      if (completionQueues.erase(id) == 0) error = 1;
      if (id < 2) card_.SetIndexed(StatusRegister(id), card_.Indexed(StatusRegister(id)) & ~0x200u);
      break;
    }
    case 0x16: {
      uint32_t id = (r.operationWord >> 8) & 0x3Fu;
      EventQueue eq;
      eq.ring = r.object;
      eventQueues[id] = eq;
      if (id < 2 && !faults.eventReadyNever) {
        card_.SetIndexed(StatusRegister(id), card_.Indexed(StatusRegister(id)) | 0x800u);
      }
      break;
    }
    case 0x18: {
      uint32_t id = (r.operationWord >> 8) & 0x3Fu;
      if (eventQueues.erase(id) == 0) error = 1;
      if (id < 2) card_.SetIndexed(StatusRegister(id), card_.Indexed(StatusRegister(id)) & ~0x800u);
      break;
    }
    case 0x00: {
      pairId = r.operand;
      const uint8_t* context = Dma(r.object, 24);
      // Only the ids of the two NIC queue pairs are accepted, and the context must be readable
      // because the ring addresses come from it.
      if (context == nullptr || (pairId != 16 && pairId != 18)) {
        error = 1;
        break;
      }
      QueuePair pair;
      pair.port = (Get32(context, 0) >> 12) & 1u;
      pair.context = r.object;
      pair.send = Get64(context, 8);
      pair.receive = Get64(context, 16);
      queuePairs[pairId] = pair;
      break;
    }
    case 0x02:
      pairId = r.operand;
      if (queuePairs.erase(pairId) == 0) error = 1;
      break;
    default:
      error = 1;
      break;
  }
  // The faults act only on the completion: the operation itself has already taken effect, so a
  // queue whose completion is dropped or marked failed still exists.
  if (faults.dropCompletionOf.count(r.operation) != 0) return;
  if (faults.failCompletionOf.count(r.operation) != 0) error = 1;
  uint32_t operation = r.operation;
  // Operation 0x03 is reported as 0x04, and 0x3F wraps to 0.
  if (faults.wrongOperationOf.count(r.operation) != 0) operation = (operation + 1) & 0x3Fu;
  uint8_t entry[kControlEntrySize] = {};
  Put64(entry, 8, r.context);
  Put32(entry, 20, pairId);
  Put32(entry, 24, error);
  Put32(entry, 28, kValid | 0x100u | operation);
  // A request that creates this very completion queue finds it without credit, so its own entry is
  // counted as dropped; the host learns of the creation from ready bit 9.
  WriteEntry(port, entry, sizeof(entry));
}

void VardoQueues::Transmit(QueuePair& pair, uint32_t id) {
  const uint8_t* request = Dma(pair.send + pair.sendConsumer * kRequestSize, kRequestSize);
  pair.sendConsumer = (pair.sendConsumer + 1) % kWorkEntries;
  if (request == nullptr) return;
  const bool completion = (Get32(request, 0) & kValid) != 0;
  uint32_t length = Get32(request, 4);
  if (length > kLargestFrame) length = kLargestFrame;
  const uint8_t* data = Dma(Get64(request, 24), length);
  std::vector<uint8_t> frame;
  // An unreadable buffer leaves the frame empty; it is still logged, counted and, if asked for,
  // completed with length 0.
  if (data != nullptr) frame.assign(data, data + length);
  const unsigned port = pair.port;
  transmitted[port].push_back(frame);
  card_.Count(port, 0x2118, 1);
  // Counter 0x2118 counts frames and 0x2108 their bytes.
  card_.Count(port, 0x2108, frame.size());
  if (completion && !faults.dropTransmitCompletions) {
    uint8_t entry[kNicEntrySize] = {};
    Put32(entry, 12, kValid | kTransmitEntry | (static_cast<uint32_t>(frame.size()) & 0xFFFFu));
    WriteEntry(id, entry, sizeof(entry));
  }
  // The transmit completion is written first, so it precedes the receive completion in the queue
  // that both share.
  if (card_.FramesComeBack(port)) Deliver(id, frame);
}

bool VardoQueues::Deliver(uint32_t queuePair, const std::vector<uint8_t>& frame) {
  auto it = queuePairs.find(queuePair);
  if (it == queuePairs.end()) return false;
  QueuePair& pair = it->second;
  if (pair.receivePosted == 0) {
    ++framesDropped;
    return false;
  }
  const uint8_t* request = Dma(pair.receive + pair.receiveIndex * kRequestSize, kRequestSize);
  pair.receiveIndex = (pair.receiveIndex + 1) % kWorkEntries;
  // The posted receive is used up before its request and buffer are checked, so an unreadable one
  // costs a receive too.
  --pair.receivePosted;
  if (request == nullptr) return false;
  uint32_t room = Get32(request, 0);
  // A frame larger than the buffer is cut: 1500 bytes into room for 1024 are copied, logged and
  // reported as 1024.
  uint32_t length =
      static_cast<uint32_t>(frame.size()) < room ? static_cast<uint32_t>(frame.size()) : room;
  uint8_t* buffer = Dma(Get64(request, 8), length);
  if (buffer == nullptr) return false;
  // An empty frame's data pointer may be null, which memcpy must not be given.
  if (length != 0) memcpy(buffer, frame.data(), length);
  received[pair.port].push_back(std::vector<uint8_t>(frame.begin(), frame.begin() + length));
  card_.Count(pair.port, 0x2154, 1);
  card_.Count(pair.port, 0x2144, length);
  uint8_t entry[kNicEntrySize] = {};
  Put32(entry, 12, kValid | (length & 0xFFFFu));
  WriteEntry(queuePair, entry, sizeof(entry));
  return true;
}

bool VardoQueues::WriteEntry(uint32_t queue, const uint8_t* entry, uint32_t size) {
  auto it = completionQueues.find(queue);
  if (it == completionQueues.end()) return false;
  CompletionQueue& cq = it->second;
  // Without credit the entry is lost, not queued for later; dropped records how many.
  if (cq.credits == 0 || cq.entries == 0) {
    ++cq.dropped;
    return false;
  }
  uint8_t* slot = Dma(cq.ring + static_cast<uint64_t>(cq.producer) * cq.entrySize, size);
  if (slot == nullptr) return false;
  memcpy(slot, entry, size);
  // The hook works on the slot in host memory, after the copy and before the event, so the host is
  // told of the entry only once it is changed.
  VardoChangeCompletion(card_.platform(), queue, slot, size);
  cq.producer = (cq.producer + 1) % cq.entries;
  --cq.credits;
  auto eq = eventQueues.find(cq.eventQueue);
  if (eq != eventQueues.end()) {
    uint8_t* event = Dma(eq->second.ring + eq->second.producer * 8u, 8);
    if (event != nullptr) {
      // The tag was shifted right by one when the queue was created, which leaves bit 63 free for
      // the valid flag.
      uint64_t tag = faults.wrongEventTag ? cq.shiftedTag ^ 0x5A5A5A5Aull : cq.shiftedTag;
      uint64_t value = 0x8000000000000000ull | tag;
      VardoChangeEvent(card_.platform(), cq.eventQueue, &value);
      Put64(event, 0, value);
      // Moves on only when the event was written; an unreadable event slot still leaves the
      // completion in place and the result true.
      eq->second.producer = (eq->second.producer + 1) % kEventEntries;
    }
  }
  return true;
}

size_t VardoQueues::LiveQueues() const {
  return completionQueues.size() + eventQueues.size() + queuePairs.size();
}

void VardoQueues::Reset() {
  // Only the queues are forgotten; the logs, framesDropped and the faults set by a test outlive a
  // reset.
  for (ControlQueue& queue : control) queue = ControlQueue();
  completionQueues.clear();
  eventQueues.clear();
  queuePairs.clear();
}

}  // namespace emu
