// The Vardo card's queue engine over the host's DMA memory.
//
// Control queue of a port: announced by writing its 16-byte context's
// physical address to indexed registers 8 x port + 4 (high) and 8 x port
// (low); the context's bytes 8-15 hold the ring (32 requests of 64 bytes).
// The engine then sets ready bit 8 of indexed register 8 x port + 0x40 (bit
// 9 follows the creation of the port's control completion queue, bit 11 that
// of its event queue). The work doorbell 0x40 with a queue id below 16 runs
// that many requests (bits 24-31) of that port's control queue:
//   0x00 create queue pair (operand the id; bytes 24-31 its 24-byte context
//        with the send ring at bytes 8-15 and the receive ring at 16-23),
//   0x02 destroy it, 0x03 create completion queue (entry count in the
//   operation word's bits 16-31; operand event queue << 16 | queue id; ring
//   at bytes 24-31, tag >> 1 at bytes 32-39), 0x05 destroy it, 0x16 create
//   event queue (id in bits 8-13 of the operation word, ring at 24-31), 0x18
//   destroy it.
// Each is completed by a 32-byte entry in the port's control completion
// queue (id = port): bytes 8-15 the request's bytes 8-15, 20-23 the queue
// pair id, 24-27 the error word, 28-31 valid | 0x100 | operation.
//
// NIC queue pair (id 16 on port 0, 18 on port 1): a doorbell with bit 23
// sends that many transmit requests (bit 31 of bytes 0-3 asks for a
// completion; bytes 4-7 the length; bytes 24-31 the buffer); the frame goes
// out, and comes back into the next posted receive request (bytes 0-3 the
// buffer size, 8-15 the buffer) when the port loops frames back. A doorbell
// without bit 23 posts receive requests. Transmit and receive completions go
// to the completion queue of the queue pair's id as 16-byte entries (bytes
// 12-15: valid bit 31, error bits 16-23, bit 24 transmit, bits 0-15 the
// length).
//
// Completion queues take entries only while they have credit: the doorbell
// 0x44 (bit 29, queue id in bits 0-14, count in bits 16-28) gives it back.
// Every entry written is announced in the queue's event queue, when that
// exists, by an 8-byte entry: bit 63 and the queue's tag >> 1.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <vector>

namespace emu {

class VardoCard;

struct VardoQueueFaults {
  bool controlReadyNever = false;      // ready bit 8 never comes
  bool controlCqReadyNever = false;    // bit 9
  bool eventReadyNever = false;        // bit 11
  std::set<uint8_t> dropCompletionOf;  // operations whose completion is never written
  std::set<uint8_t> failCompletionOf;  // operations completed with an error word
  std::set<uint8_t> wrongOperationOf;  // operations completed under another operation code
  bool wrongEventTag = false;          // events carry a tag no queue has
  bool dropTransmitCompletions = false;
};

struct VardoControlRequest {
  unsigned port;
  uint8_t operation;
  uint32_t operationWord;
  uint32_t operand;
  uint64_t context;
  uint64_t object;
  uint64_t shiftedTag;
};

class VardoQueues {
 public:
  explicit VardoQueues(VardoCard& card) : card_(card) {}

  struct ControlQueue {
    bool announced = false;
    uint64_t context = 0;
    uint64_t ring = 0;
    uint32_t consumer = 0;
  };
  struct CompletionQueue {
    uint64_t ring = 0;
    uint32_t entries = 0;
    uint32_t entrySize = 0;
    uint32_t eventQueue = 0;
    uint64_t shiftedTag = 0;
    uint32_t producer = 0;
    uint32_t credits = 0;
    uint64_t dropped = 0;  // entries lost for want of credit
  };
  struct EventQueue {
    uint64_t ring = 0;
    uint32_t producer = 0;
  };
  struct QueuePair {
    unsigned port = 0;
    uint64_t context = 0;
    uint64_t send = 0;
    uint64_t receive = 0;
    uint32_t sendConsumer = 0;
    uint32_t receiveIndex = 0;
    uint32_t receivePosted = 0;
  };

  void Doorbell(unsigned port, uint32_t value);
  void CompletionDoorbell(uint32_t value);
  // A write of the low half of a control queue's context address.
  void Announce(unsigned port, uint64_t contextPhysical);
  // A frame from the wire into the queue pair's next posted receive.
  bool Deliver(uint32_t queuePair, const std::vector<uint8_t>& frame);
  // Completion queues, event queues and queue pairs the controller holds.
  size_t LiveQueues() const;
  void Reset();

  ControlQueue control[2];
  std::map<uint32_t, CompletionQueue> completionQueues;
  std::map<uint32_t, EventQueue> eventQueues;
  std::map<uint32_t, QueuePair> queuePairs;
  std::vector<VardoControlRequest> requests;
  std::vector<uint32_t> doorbells;  // every work-doorbell value
  std::vector<std::vector<uint8_t>> transmitted[2];
  std::vector<std::vector<uint8_t>> received[2];
  uint64_t framesDropped = 0;  // frames back with no receive posted
  VardoQueueFaults faults;

 private:
  void RunControl(unsigned port);
  void Control(unsigned port, const uint8_t* request);
  void Transmit(QueuePair& pair, uint32_t id);
  bool WriteEntry(uint32_t queue, const uint8_t* entry, uint32_t size);
  uint8_t* Dma(uint64_t physical, uint64_t length) const;

  VardoCard& card_;
};

}  // namespace emu
