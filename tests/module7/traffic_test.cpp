// Test traffic: queue sizes, packets loaded over the pool's buffers, frames
// looped back byte for byte, free descriptors from the head write-back, the
// resource methods and the completion queue, statistics, and the pool
// given back after confirmed sends.

#include <string.h>

#include "emulator/nic/common/descriptor_queue.h"
#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

// Drives an emulated controller through the module's queue calls and compares what three places
// hold afterwards: the controller's registers, the descriptor memory, and the driver's own control
// structures and buffer pool. A test opens an adapter, then allocates queues or starts traffic,
// sends or plants values, and reads the results back. Tx and Rx return the control structure as it
// stands at the call, so a test asks again after a send. Virtual time moves only when a test
// advances it or a call waits, so Settle comes before checks on looped frames and counters.
class TrafficTest : public BrisaTest {
 public:
  // A failed lookup is reported without stopping the test, and the caller then gets the zeroed
  // structure, with a count of 0.
  BrisaQueueControl Tx(uint32_t queue = 0) const {
    BrisaQueueControl control = {};
    EXPECT_EQ(_VekBrisaGetTxControlStructureForQueue(handle, queue, &control), VEK_SUCCESS);
    return control;
  }
  BrisaQueueControl Rx(uint32_t queue = 0) const {
    BrisaQueueControl control = {};
    EXPECT_EQ(_VekBrisaGetRxControlStructureForQueue(handle, queue, &control), VEK_SUCCESS);
    return control;
  }
  // Frames of distinct bytes.
  static std::vector<uint8_t> Frames(uint32_t count, uint32_t size) {
    std::vector<uint8_t> data(count * size);
    // The i / size term keeps frames apart once i * 31 wraps: with 64-byte frames, byte 256 starts
    // frame 4 and would repeat frame 0's 0, but becomes 4. The size must not be zero.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + i / size);
    return data;
  }
  void Settle() { platform->clock.Advance(1000000); }
  // Sums the references over the first pool indexes; an index without a buffer adds nothing.
  // Loaded packets keep references, so zero is expected only once sends have been confirmed.
  uint32_t PoolReferences(uint32_t buffers) const {
    uint32_t held = 0;
    for (uint32_t i = 0; i < buffers; ++i) {
      TransmitBuffer* b = VekGetTxBuffer(handle, i);
      if (b != nullptr) held += b->ReferenceCount;
    }
    return held;
  }
};

// Both 0 and 0xFFFFFFFF select the defaults, 128 transmit and 64 receive descriptors. Other
// requests round up to a multiple of 8: 100 becomes 104, 1 becomes 8, and 8 stays. Each case
// closes its adapter, so a leak shows under the request that caused it.
TEST_F(TrafficTest, DescriptorCountsByRequest) {
  struct Case {
    uint32_t tx, rx;
    uint32_t txCount, rxCount;
  } cases[] = {
      {0, 0, 128, 64},
      {0xFFFFFFFF, 0xFFFFFFFF, 128, 64},
      {100, 100, 104, 104},
      {8, 1, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tx);
    StartOpen();
    ASSERT_EQ(_VekBrisaAllocateTransmitResources(handle, c.tx, 0), VEK_SUCCESS);
    ASSERT_EQ(_VekBrisaAllocateReceiveResources(handle, c.rx, 0), VEK_SUCCESS);
    EXPECT_EQ(Tx().count, c.txCount);
    EXPECT_EQ(Rx().count, c.rxCount);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(TrafficTest, LoadedPacketsRepeatOverThePoolsBuffers) {
  StartOpen();
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  std::vector<uint8_t> data = Frames(3, 64);
  uint32_t count = 8;
  // The 192 bytes hold three 64-byte packets, while count asks for eight descriptors, so the
  // packets are reused in turn.
  ASSERT_EQ(_VekBrisaLoadPackets(handle, 0, data.data(), 3 * 64, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 8u);
  BrisaQueueControl tx = Tx();
  const uint32_t expected[8] = {0, 1, 2, 0, 1, 2, 0, 1};
  for (uint32_t j = 0; j < 8; ++j) EXPECT_EQ(tx.buf_idx[j], expected[j]) << j;
  // Each descriptor holds its own reference on its buffer: eight descriptors over three buffers
  // give 3, 3 and 2.
  EXPECT_EQ(VekGetTxBuffer(handle, 0)->ReferenceCount, 3u);
  EXPECT_EQ(VekGetTxBuffer(handle, 1)->ReferenceCount, 3u);
  EXPECT_EQ(VekGetTxBuffer(handle, 2)->ReferenceCount, 2u);
  // The prepared descriptors: end of packet, report status, the size.
  uint64_t qword[2];
  // Descriptors are 16 bytes, so this copies descriptor 4, which uses buffer 1 according to the
  // expected indexes.
  memcpy(qword, static_cast<uint8_t*>(tx.shadow) + 16 * 4, 16);
  EXPECT_EQ(qword[0], VekGetTxBuffer(handle, 1)->PhysicalAddress);
  // The size sits from bit 34 up. The low four bits are still zero; they read 0xF once the
  // controller has finished the descriptor.
  EXPECT_EQ(qword[1], (uint64_t{64} << 34) | 0x30);
  // No packet in the data.
  EXPECT_EQ(_VekBrisaLoadPackets(handle, 0, data.data(), 63, 64, &count), VEK_INVALID_PARAMETER);
}

// Two descriptors stay unused between tail and head. From tail 0, head 5 leaves 5 - 0 - 2 = 3, so
// only three of the four packets go; head 9 leaves 7, and all four go. Head 0 equals the tail,
// which means an empty ring, not a full one.
TEST_F(TrafficTest, TheTailStopsShortOfTheHead) {
  config.transmitStalls = true;  // the controller leaves the head where it is
  struct Case {
    uint32_t head, tail;
  } cases[] = {{5, 3}, {9, 4}, {0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    StartOpen();
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    std::vector<uint8_t> data = Frames(4, 64);
    uint32_t count = 4;
    ASSERT_EQ(_VekBrisaLoadPackets(handle, 0, data.data(), 4 * 64, 64, &count), VEK_SUCCESS);
    device->txQueues[0].head = c.head;  // what the head register reads
    count = 4;
    // Null data sends the packets already loaded. The call succeeds even when the ring takes fewer
    // than count.
    ASSERT_EQ(_VekBrisaTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
    EXPECT_EQ(device->Peek(0x2C0000), c.tail);
    EXPECT_EQ(Tx().next_to_use, c.tail);
  }
}

TEST_F(TrafficTest, TransmittedFramesComeBackByteForByte) {
  StartOpen();
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  const uint32_t kFrames = 5, kSize = 96;
  std::vector<uint8_t> data = Frames(kFrames, kSize);
  uint32_t count = kFrames;
  ASSERT_EQ(_VekBrisaTransmitPackets(handle, 0, data.data(), kFrames * kSize, kSize, &count),
            VEK_SUCCESS);
  EXPECT_EQ(count, kFrames);
  Settle();
  ASSERT_EQ(device->framesSent.size(), kFrames);
  uint32_t ready = 0;
  ASSERT_EQ(_VekBrisaGetReceiveResourceCountOnQueue(handle, 0, &ready), VEK_SUCCESS);
  EXPECT_EQ(ready, kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    uint8_t frame[256] = {};
    // The length is the buffer's capacity on entry and the frame's length on return, so it is set
    // again before each read.
    uint32_t length = sizeof frame;
    uint32_t status = 0;
    ASSERT_EQ(_VekBrisaReceiveDataOnQueue(handle, 0, frame, &length, &status), VEK_SUCCESS);
    EXPECT_EQ(length, kSize);
    EXPECT_EQ(status, 1u);  // end of packet, no error, no tag
    EXPECT_EQ(memcmp(frame, data.data() + i * kSize, kSize), 0);
  }
  uint8_t frame[16];
  uint32_t length = sizeof frame;
  uint32_t status = 0;
  EXPECT_EQ(_VekBrisaReceiveDataOnQueue(handle, 0, frame, &length, &status), 0xC86A2014u);
  // The transmit ring's descriptors were marked done and the head written
  // back.
  BrisaQueueControl tx = Tx();
  uint64_t qword1 = 0;
  // The last of the five frames used descriptor 4; its second quadword is at 16 * 4 + 8 = 72 bytes
  // into the ring.
  ASSERT_TRUE(emu::DmaRead(*platform, tx.ring_pa + 16 * (kFrames - 1) + 8, &qword1, 8));
  EXPECT_EQ(qword1 & 0xF, 0xFu);
  uint32_t head = 0;
  ASSERT_TRUE(emu::DmaRead(*platform, tx.tx.head_wb_pa, &head, 4));
  // The written-back head is the index after the last finished descriptor: frames 0 to 4 give 5.
  EXPECT_EQ(head, kFrames);

  // A tagged frame delivered by the partner.
  std::vector<uint8_t> tagged(60, 0x77);
  ASSERT_TRUE(device->Deliver(0, tagged, 0x0123));
  length = sizeof frame;
  ASSERT_EQ(_VekBrisaReceiveDataOnQueue(handle, 0, frame, &length, &status), VEK_SUCCESS);
  EXPECT_EQ(length, sizeof frame);  // cut to the caller's buffer
  // The tag fills the upper 16 bits and end of packet is bit 0. Nothing in the status tells that
  // the 60-byte frame was cut to 16.
  EXPECT_EQ(status, 0x01230001u);
}

// The free count is head - tail - 2, plus the ring's 64 when the head is not ahead of the tail:
// 5/2 gives 1, 2/5 gives 59, 3/3 gives 62. 0/63 would give -1 and is held at 0, and head 64,
// outside the ring, also gives 0.
TEST_F(TrafficTest, FreeDescriptorsFromTheHeadWriteBack) {
  StartOpen();
  ASSERT_EQ(_VekBrisaAllocateTransmitResources(handle, 64, 0), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  BrisaQueueControl tx = Tx();
  ASSERT_EQ(tx.count, 64u);
  struct Case {
    uint32_t head, tail, free;
  } cases[] = {{5, 2, 1}, {2, 5, 59}, {3, 3, 62}, {4, 2, 0}, {64, 0, 0}, {0, 63, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.head << "/" << c.tail);
    ASSERT_TRUE(emu::DmaWrite(*platform, tx.tx.head_wb_pa, &c.head, 4));
    device->Poke(0x2C0000, c.tail);
    // A value no case expects, so a call that leaves the output unwritten fails even where 0 is
    // right.
    uint32_t free = 0xDEAD;
    EXPECT_EQ(_VekBrisaGetTransmitDescriptorCountOnQueueWb(handle, 0, &free), VEK_SUCCESS);
    EXPECT_EQ(free, c.free);
  }
}

TEST_F(TrafficTest, ResourceMethodsAndTheCompletionQueue) {
  StartOpen();
  // Method 8 is in the mask 9 reported for argument 1 but not in the 1 reported for argument 0,
  // which is why setting it with 0 is refused.
  EXPECT_EQ(_VekBrisaGetSupportedResourceMethods(handle, 1), 9u);
  EXPECT_EQ(_VekBrisaGetSupportedResourceMethods(handle, 0), 1u);
  EXPECT_EQ(_VekBrisaSetResourceCalculationMethod(handle, 8, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBrisaSetResourceCalculationMethod(handle, 5, 1), VEK_INVALID_PARAMETER);
  uint32_t free = 0;
  EXPECT_EQ(_VekBrisaGetTransmitDescriptorCountOnQueueCq(handle, 0, &free), 0xC86A2014u);

  ASSERT_EQ(_VekBrisaSetResourceCalculationMethod(handle, 8, 1), VEK_SUCCESS);
  EXPECT_EQ(VekGetCurrentResourceMethod(handle, 1), 8u);
  // Setting a method also swaps the function that later free-count calls go through. The
  // write-back variant, called directly, is then refused.
  EXPECT_EQ(Adapter()->Functions.GetTransmitDescriptorCountOnQueue,
            _VekBrisaGetTransmitDescriptorCountOnQueueCq);
  ASSERT_NE(Block()->cq_initialized, 0u);
  // Kept in a local because the register for this id is read again after the close.
  uint32_t id = Block()->cq_id;
  EXPECT_NE(device->Peek(0xF0800 + 4 * id), 0u);
  EXPECT_EQ(device->Peek(0xF1800 + 4 * id), 32u);
  uint32_t dma = DmaRowsHeld();
  ASSERT_EQ(_VekBrisaSetResourceCalculationMethod(handle, 8, 1), VEK_SUCCESS);
  EXPECT_EQ(DmaRowsHeld(), dma) << "set up once";
  EXPECT_EQ(_VekBrisaGetTransmitDescriptorCountOnQueueCq(handle, 0, &free), 0xC86A0008u);
  EXPECT_EQ(_VekBrisaGetTransmitDescriptorCountOnQueueWb(handle, 0, &free), VEK_INVALID_PARAMETER);

  // The completion cache: the first entry of the queue decides.
  device->Poke(0xF3800 + 0x800 * 0 + 4 * id, 3u);  // another queue
  // This entry belongs to queue 0 and carries type 2 from bit 29, index 5 from bit 16, and bit 15
  // set. The reader's fourth argument must match bit 15: 1 finds the entry, 0 gives the same code
  // as an empty receive queue, and 2 is out of range.
  device->Poke(0xF3800 + 0x800 * 1 + 4 * id, (2u << 29) | (5u << 16) | 0x8000u);
  uint32_t index = 0, type = 0;
  EXPECT_EQ(_VekBrisaReadCompletionTypeFromCompletionQueue(handle, id, 0, 1, &index, &type),
            VEK_SUCCESS);
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(_VekBrisaReadCompletionTypeFromCompletionQueue(handle, id, 0, 0, &index, &type),
            0xC86A2014u);
  EXPECT_EQ(_VekBrisaReadCompletionTypeFromCompletionQueue(handle, id, 0, 2, &index, &type),
            VEK_INVALID_PARAMETER);
  // No entry belongs to queue 9. The call still succeeds and leaves both outputs alone, so success
  // by itself does not mean an entry was read.
  index = type = 77;
  EXPECT_EQ(_VekBrisaReadCompletionTypeFromCompletionQueue(handle, id, 9, 1, &index, &type),
            VEK_SUCCESS);
  EXPECT_EQ(index, 77u);

  // Under the method no free count is available, so a send stops at its
  // count step.
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  const uint8_t frame[64] = {1, 2, 3};
  EXPECT_EQ(_VekBrisaTransmitDataOnQueueAndConfirm(handle, 0, const_cast<uint8_t*>(frame),
                                                   sizeof frame, 1000, nullptr),
            0xC86A0008u);
  EXPECT_TRUE(device->framesSent.empty());

  // Back to head write-back; release gives the completion queue back.
  ASSERT_EQ(_VekBrisaSetResourceCalculationMethod(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->Functions.GetTransmitDescriptorCountOnQueue,
            _VekBrisaGetTransmitDescriptorCountOnQueueWb);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0xF0800 + 4 * id), 0u);
  ExpectNothingHeld();
}

TEST_F(TrafficTest, StatisticsAndThePoolAfterConfirmedSends) {
  StartOpen();
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  std::vector<uint8_t> stats(776, 0xFF);
  // One byte short of the 776-byte structure is refused.
  EXPECT_EQ(_VekBrisaGetAdapterStatistics(handle, stats.data(), 775), 0xC86A0002u);
  const uint8_t frame[128] = {9, 8, 7};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(_VekBrisaTransmitDataOnQueueAndConfirm(handle, 0, const_cast<uint8_t*>(frame),
                                                     sizeof frame, 1000, nullptr),
              VEK_SUCCESS)
        << i;
  }
  Settle();
  ASSERT_EQ(_VekBrisaGetAdapterStatistics(handle, stats.data(), 776), VEK_SUCCESS);
  // The 85 counters take the first 680 of the 776 bytes; the rest is not checked here.
  uint64_t counters[85];
  memcpy(counters, stats.data(), sizeof counters);
  uint64_t sum = 0;
  for (uint64_t c : counters) sum += c;
  EXPECT_GT(sum, 0u) << "the counters follow the traffic";
  // No frame is sent between the clear and the next read, and earlier traffic has settled, so each
  // counter must be exactly zero.
  ASSERT_EQ(_VekBrisaClearAdapterStatistics(handle), VEK_SUCCESS);
  ASSERT_EQ(_VekBrisaGetAdapterStatistics(handle, stats.data(), 776), VEK_SUCCESS);
  memcpy(counters, stats.data(), sizeof counters);
  for (int i = 0; i < 85; ++i) EXPECT_EQ(counters[i], 0u) << i;

  // Every confirmed send gave its buffer back.
  EXPECT_EQ(PoolReferences(128), 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace brisatest
