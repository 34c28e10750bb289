// Module 4's queue engine: the creation of every queue on both ports with
// their ids, doorbells and host records, the completion checks and their
// faults, restarts, resets and the destruction of everything.

#include <string.h>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

// Reads a little-endian value byte by byte, so neither the alignment of the address nor the byte
// order of the host matters: bytes 78 56 34 12 give 0x12345678.
uint32_t Get32(const uint8_t* p, uint32_t at) {
  return static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | p[at + 3] << 24);
}
// The low half comes first. The upper half is widened before the shift, since shifting a 32-bit
// value by 32 is undefined.
uint64_t Get64(const uint8_t* p, uint32_t at) {
  return Get32(p, at) | static_cast<uint64_t>(Get32(p, at + 4)) << 32;
}

class VardoQueuesTest : public VardoTest {};

TEST_F(VardoQueuesTest, StartBuildsThePortsQueuesInOrder) {
  // One card serves both rounds, and the first adapter is not released, so port 1 builds its
  // queues while those of port 0 are live.
  Start();
  for (uint32_t port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    // First queue id of the port. The control completion queue uses the port number itself as its
    // id, while the NIC completion queue and the queue pair both use this base.
    const uint32_t base = port == 0 ? 16 : 18;
    VekAdapterHandle handle = OpenOrFail(port);
    // The records of the open and of the other port go, so the indices below count from this
    // start.
    card->queues.requests.clear();
    card->queues.doorbells.clear();
    emu::RegisterFile& file = card->Registers(port);
    file.log.clear();
    EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(handle->Started, 1);

    const std::vector<emu::VardoControlRequest>& requests = card->queues.requests;
    // The order is control completion queue, event queue, NIC completion queue, queue pair: each
    // is made after the queues that report on it.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].operation, 0x03);
    // The upper half holds the number of entries: 32 gives 0x00200403, and the 66 of the NIC queue
    // give 0x00420403.
    EXPECT_EQ(requests[0].operationWord, 32u << 16 | 0x403u);
    EXPECT_EQ(requests[0].operand, port << 16 | port) << "control completion queue";
    EXPECT_EQ(requests[1].operation, 0x16);
    EXPECT_EQ(requests[1].operationWord, port << 8 | 0x4016u);
    EXPECT_EQ(requests[1].operand, 32u);
    EXPECT_EQ(requests[2].operation, 0x03);
    EXPECT_EQ(requests[2].operationWord, 66u << 16 | 0x403u);
    // The port stands above the queue id: port 1 gives 0x10012 for queue 18.
    EXPECT_EQ(requests[2].operand, port << 16 | base) << "NIC completion queue";
    EXPECT_EQ(requests[3].operation, 0x00);
    EXPECT_EQ(requests[3].operationWord, 0x00258000u);
    EXPECT_EQ(requests[3].operand, base);
    for (const emu::VardoControlRequest& r : requests) EXPECT_EQ(r.port, port);

    // Every control request rings the doorbell with the port's control queue.
    std::vector<uint32_t> doorbells = card->queues.doorbells;
    // Four doorbells for the control requests and one for the receive buffers.
    ASSERT_EQ(doorbells.size(), 5u);
    // The top byte is a count: 1 for each control request, and 30 for the receive requests posted
    // in one go.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doorbells[i], 0x1800000u | port);
    EXPECT_EQ(doorbells[4], 30u << 24 | base) << "30 receive requests posted";
    EXPECT_EQ(file.Count(0x44, true) >= 2, true);

    VardoInterface* vardo = VardoBlock(handle);
    // The control queue's context is announced high half first.
    EXPECT_EQ(card->Indexed(8 * port), static_cast<uint32_t>(vardo->ControlContextPhysical));
    EXPECT_EQ(card->Indexed(8 * port + 4),
              static_cast<uint32_t>(vardo->ControlContextPhysical >> 32));
    EXPECT_EQ(card->Indexed(8 * port + 0x40) & 0xB00u, 0xB00u);
    const uint8_t* context = Dma(vardo->ControlContextPhysical, 16);
    EXPECT_EQ(Get32(context, 0), 0x400u);
    EXPECT_EQ(Get64(context, 8), vardo->ControlRingPhysical);

    // The NIC completion queue's tag block and request carry its tag.
    const VardoCompletionQueue& nic = vardo->CompletionQueues[1];
    // The tag is the host address of the queue's tag memory, so it differs from run to run and
    // must be taken from the adapter.
    const uint64_t tag = reinterpret_cast<uintptr_t>(nic.Tag);
    const uint8_t* block = Dma(nic.TagPhysical, 32);
    // A 16-bit field in little-endian order: base 16 gives 0x1001 and base 18 gives 0x1201.
    EXPECT_EQ(block[4] | block[5] << 8, (base << 8 | 1) & 0xFFFF);
    EXPECT_EQ(block[8] | block[9] << 8, 66);
    EXPECT_EQ(Get64(block, 16), nic.RingPhysical);
    // Shifted down by one, the address leaves bit 63 clear, the bit that marks an event as valid.
    EXPECT_EQ(Get64(block, 24), tag >> 1);
    EXPECT_EQ(requests[2].context, tag);
    EXPECT_EQ(requests[2].shiftedTag, tag >> 1);
    EXPECT_EQ(requests[2].object, nic.RingPhysical);
    // The queue pair's request carries the tag of the NIC completion queue and none of its own.
    EXPECT_EQ(requests[3].context, tag);

    // The queue pair's context names its rings.
    const VardoQueuePair& pair = vardo->QueuePairs[0];
    EXPECT_EQ(pair.Id, base);
    const uint8_t* qp = Dma(pair.ContextPhysical, 24);
    // 0x500 for port 0 and 0x1500 for port 1.
    EXPECT_EQ(Get32(qp, 0), port << 12 | 0x500u);
    EXPECT_EQ(Get64(qp, 8), pair.SendRingPhysical);
    EXPECT_EQ(Get64(qp, 16), pair.ReceiveRingPhysical);
    EXPECT_EQ(card->queues.queuePairs.at(base).port, port);
    // Credit for the two completion queues: 32 and 66 entries.
    EXPECT_EQ(card->queues.completionQueues.at(port).credits, 32u);
    EXPECT_EQ(card->queues.completionQueues.at(base).credits, 66u);
    // Every event of the start was consumed or cleared.
    const uint8_t* events = Dma(vardo->EventQueues[0].RingPhysical, 256);
    // The ring holds 32 events of 8 bytes, 256 in all. One with its top bit still set would be
    // taken for a new event by a later check.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Get64(events, i * 8) >> 63, 0u) << "event " << i;
  }
}

TEST_F(VardoQueuesTest, ASecondStartChangesNothing) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  // Requests, register accesses and DMA memory are all compared, so a second start that merely
  // read a register would fail the test.
  size_t requests = card->queues.requests.size();
  size_t accesses = card->Registers(0).log.size();
  uint32_t dma = DmaRowsHeld();
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(card->queues.requests.size(), requests);
  EXPECT_EQ(card->Registers(0).log.size(), accesses);
  EXPECT_EQ(DmaRowsHeld(), dma);
}

TEST_F(VardoQueuesTest, CreationFaultsFailTheStartAndLeaveNothingAtRelease) {
  struct Case {
    const char* name;
    void (*fault)(emu::VardoQueueFaults&);
    VekStatus status;
    size_t requests;  // control requests sent before the failure
  };
  // The counts include the clean-up. A lost event queue creation gives 3: control completion
  // queue, event queue, destruction of the event queue. A failed queue pair gives 5: four
  // creations and one destruction. The wrong operation 0x03 gives 4, since the first queue made
  // with it passes and the NIC queue fails and is destroyed.
  const Case cases[] = {
      {"control queue never ready", [](emu::VardoQueueFaults& f) { f.controlReadyNever = true; },
       VEK_TIMEOUT_ERROR, 0},
      {"control completion queue never ready",
       [](emu::VardoQueueFaults& f) { f.controlCqReadyNever = true; }, VEK_TIMEOUT_ERROR, 1},
      // A failed creation is followed by the object's destruction.
      {"event queue creation not completed",
       [](emu::VardoQueueFaults& f) { f.dropCompletionOf = {0x16}; }, VEK_INITIALIZATION_FAILED, 3},
      {"queue pair creation not completed",
       [](emu::VardoQueueFaults& f) { f.dropCompletionOf = {0x00}; }, VEK_INITIALIZATION_FAILED, 5},
      {"queue pair creation failed", [](emu::VardoQueueFaults& f) { f.failCompletionOf = {0x00}; },
       VEK_INITIALIZATION_FAILED, 5},
      {"completion under another operation",
       [](emu::VardoQueueFaults& f) { f.wrongOperationOf = {0x03}; }, VEK_INITIALIZATION_FAILED, 4},
      {"event queue never ready (not a failure)",
       [](emu::VardoQueueFaults& f) { f.eventReadyNever = true; }, VEK_SUCCESS, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // Set before the open, so the faults are in place when the start creates the first queue.
    c.fault(card->queues.faults);
    VekAdapterHandle handle = OpenOrFail(0);
    EXPECT_EQ(VekStartAdapter(handle), c.status);
    EXPECT_EQ(card->queues.requests.size(), c.requests);
    EXPECT_EQ(handle->Started, c.status == VEK_SUCCESS ? 1 : 0);
    // A failed start still leaves an open adapter behind, and its release has to give back
    // whatever was made up to the failure.
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(VardoQueuesTest, AnEventOfAnotherQueueFailsTheCheckAndStaysUnconsumed) {
  Start();
  card->queues.faults.wrongEventTag = true;
  VekAdapterHandle handle = OpenOrFail(1);
  EXPECT_EQ(VekStartAdapter(handle), VEK_INITIALIZATION_FAILED);
  // The event queue was made (its own creation is checked without events);
  // the NIC completion queue's creation found the wrong tag, and the queue
  // is destroyed again in the controller.
  ASSERT_EQ(card->queues.requests.size(), 4u);
  EXPECT_EQ(card->queues.requests[2].operation, 0x03);
  // Operation 0x05 takes back the queue that the request before it created.
  EXPECT_EQ(card->queues.requests[3].operation, 0x05);
  EXPECT_EQ(card->queues.completionQueues.count(18), 0u);
  VardoInterface* vardo = VardoBlock(handle);
  const VardoEventQueue& eq = vardo->EventQueues[0];
  // The consumer index has not moved, so the event that did not match is still the next one to be
  // looked at.
  EXPECT_EQ(eq.Consumer, 0u);
  const uint8_t* event = Dma(eq.RingPhysical, 8);
  EXPECT_EQ(Get64(event, 0) >> 63, 1u) << "still valid";
  EXPECT_EQ(vardo->CompletionQueues[1].Ring, nullptr) << "the failed queue's memory went";

  // Without the fault the next start succeeds; the first start's queues are
  // destroyed on the way and nothing of them is lost.
  card->queues.faults.wrongEventTag = false;
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  // The two completion queues, the event queue and the queue pair of the new start; any left over
  // from the first would raise the count.
  EXPECT_EQ(card->queues.LiveQueues(), 4u);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(VardoQueuesTest, OnlyThePortsOwnQueuePairIdIsTaken) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  size_t requests = card->queues.requests.size();
  // Port 0 owns 16. The list holds its control queue's id, both direct neighbours and the id of
  // port 1.
  for (uint32_t id : {0u, 15u, 17u, 18u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(_VekVardoCreateQueuePair(handle, id), VEK_INITIALIZATION_FAILED);
  }
  // Destroying an id that is not the port's own counts as done, whereas creating one is an error.
  EXPECT_EQ(_VekVardoDestroyQueuePair(handle, 15), VEK_SUCCESS);
  EXPECT_EQ(card->queues.requests.size(), requests) << "nothing was sent";
  // Index 0 is the control completion queue and index 1 the NIC completion queue, matching their
  // places in CompletionQueues.
  EXPECT_EQ(_VekVardoGetIndexfromQueue(handle, 0), 0u);
  EXPECT_EQ(_VekVardoGetIndexfromQueue(handle, 16), 1u);
}

TEST_F(VardoQueuesTest, AResetDestroysAndRebuildsTheQueues) {
  Start();
  VekAdapterHandle handle = OpenOrFail(1);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  uint32_t dma = DmaRowsHeld();
  card->queues.requests.clear();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  const std::vector<emu::VardoControlRequest>& requests = card->queues.requests;
  // Four destructions followed by four creations. The event queue is made second but destroyed
  // last, after both completion queues.
  ASSERT_EQ(requests.size(), 8u);
  // Queue pair, NIC completion queue, control completion queue, event queue.
  EXPECT_EQ(requests[0].operation, 0x02);
  EXPECT_EQ(requests[0].operationWord, 0x00050002u);
  // The operand is the bare id here, while the completion queues below put the port above it: 1 <<
  // 16 | 18 is 0x10012.
  EXPECT_EQ(requests[0].operand, 18u);
  EXPECT_EQ(requests[1].operation, 0x05);
  EXPECT_EQ(requests[1].operand, 1u << 16 | 18u);
  EXPECT_EQ(requests[2].operation, 0x05);
  EXPECT_EQ(requests[2].operand, 1u << 16 | 1u);
  EXPECT_EQ(requests[3].operation, 0x18);
  EXPECT_EQ(requests[3].operationWord, 1u << 8 | 0x18u);
  EXPECT_EQ(requests[4].operation, 0x03);
  EXPECT_EQ(card->queues.LiveQueues(), 4u);
  EXPECT_EQ(DmaRowsHeld(), dma) << "the rebuilt queues replace the old ones";
  EXPECT_EQ(handle->Started, 1);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(VardoQueuesTest, ADestroyThatIsNotCompletedStillFreesTheHostMemory) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  // Set after the start, as the faults are meant for the destructions. Operation 0x18 is not among
  // them, so the event queue can still go normally.
  card->queues.faults.dropCompletionOf = {0x02, 0x05};
  EXPECT_EQ(_VekVardoDestroyQueuePair(handle, 16), VEK_INITIALIZATION_FAILED);
  // The error is returned, yet the ring is gone: the memory is freed whether or not the controller
  // confirmed.
  EXPECT_EQ(VardoBlock(handle)->QueuePairs[0].SendRing, nullptr);
  EXPECT_EQ(_VekVardoDestroyCompletionQueue(handle, 16, 0), VEK_INITIALIZATION_FAILED);
  EXPECT_EQ(VardoBlock(handle)->CompletionQueues[1].Tag, nullptr);
  // The control completion queue's own destruction is not checked.
  EXPECT_EQ(_VekVardoDestroyCompletionQueue(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(DmaRowsHeld(), 0u);
  EXPECT_EQ(MappingsHeld(), 0u);
}

TEST_F(VardoQueuesTest, ReturningEveryValidEntryOfAQueue) {
  Start();
  // Without an echo no received frames add entries, so the count below comes from the two
  // transmits alone.
  card->config.ports[0].echo = false;
  VekAdapterHandle handle = OpenOrFail(0);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  // Two transmits without a confirmation leave two entries in the NIC queue.
  uint8_t frame[60] = {};
  ASSERT_EQ(_VekVardoTransmitDataOnQueueBase(handle, 0, frame, sizeof(frame), 8), VEK_SUCCESS);
  ASSERT_EQ(_VekVardoTransmitDataOnQueueBase(handle, 0, frame, sizeof(frame), 8), VEK_SUCCESS);
  // Each entry written by the controller uses up one credit: 66 - 2 = 64.
  EXPECT_EQ(card->queues.completionQueues.at(16).credits, 64u);
  EXPECT_EQ(_VekVardoReturnAllCqeToHw(handle, 16), VEK_SUCCESS);
  EXPECT_EQ(card->queues.completionQueues.at(16).credits, 66u);
  const uint8_t* ring = Dma(VardoBlock(handle)->CompletionQueues[1].RingPhysical, 66 * 16);
  // Entries are 16 bytes long, and the word at byte 12 must be 0 in all 66, so that no old entry
  // is found valid again.
  for (int i = 0; i < 66; ++i) EXPECT_EQ(Get32(ring, i * 16 + 12), 0u);
}

}  // namespace
}  // namespace vardotest
