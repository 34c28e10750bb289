// Module 4's test traffic: transmit with confirmation, frames looped back
// into receive requests, packet loads and blasts, and the resources behind
// them.

#include <string.h>

#include <numeric>
#include <vector>

#include "tests/module4/vardo_fixture.h"
#include "vek/src/adapter/transmit_buffer_pool.h"

namespace vardotest {
namespace {

std::vector<uint8_t> Frame(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 3);
  return bytes;
}

class VardoTxRxTest : public VardoTest {
 protected:
  VekAdapterHandle Started(unsigned port = 0, const emu::VardoCardConfig& config = {}) {
    Start(config);
    VekAdapterHandle handle = OpenOrFail(port);
    EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    return handle;
  }
  uint32_t FreeBuffers(VekAdapterHandle handle) { return _VekGetTransmitBufferCount(handle); }
};

TEST_F(VardoTxRxTest, ATransmitIsConfirmedAndItsBufferGivenBack) {
  for (unsigned port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    VekAdapterHandle handle = Started(port);
    EXPECT_EQ(FreeBuffers(handle), 32u);
    std::vector<uint8_t> frame = Frame(1514, 0x40);
    EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 1514, 0, nullptr), VEK_SUCCESS);
    ASSERT_EQ(card->queues.transmitted[port].size(), 1u);
    EXPECT_EQ(card->queues.transmitted[port][0], frame);
    EXPECT_EQ(FreeBuffers(handle), 32u);
    const VardoQueuePair& pair = VardoBlock(handle)->QueuePairs[0];
    EXPECT_EQ(pair.Outstanding, 0u);
    EXPECT_EQ(pair.TransmitConsumer, 1u);
    EXPECT_EQ(pair.SendProducer, 1u);
    // The transmit request: completion wanted, length twice, the buffer.
    const uint8_t* request = Dma(pair.SendRingPhysical, 64);
    uint32_t word0 = 0, word1 = 0, word3 = 0;
    memcpy(&word0, request, 4);
    memcpy(&word1, request + 4, 4);
    memcpy(&word3, request + 12, 4);
    EXPECT_EQ(word0, 0x80000000u);
    EXPECT_EQ(word1, 1514u);
    EXPECT_EQ(word3, 1514u << 16);
    // The doorbell: send queue, one request, the queue pair's id.
    EXPECT_EQ(card->queues.doorbells.back(), 0x01800000u | (port == 0 ? 16u : 18u));
    // The slot-108 form confirms too.
    EXPECT_EQ(VekTransmitData(handle, frame.data(), 60, nullptr), VEK_SUCCESS);
    EXPECT_EQ(card->queues.transmitted[port].size(), 2u);
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(VardoTxRxTest, AMissingCompletionTimesOutAndStillGivesTheBufferBack) {
  VekAdapterHandle handle = Started();
  card->queues.faults.dropTransmitCompletions = true;
  uint64_t before = NowMs();
  std::vector<uint8_t> frame = Frame(64, 1);
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 0, nullptr),
            VEK_INITIALIZATION_FAILED);
  EXPECT_GE(NowMs() - before, 100u) << "10,000 passes 10 us apart";
  EXPECT_EQ(FreeBuffers(handle), 32u);
  EXPECT_EQ(VardoBlock(handle)->QueuePairs[0].Outstanding, 0u);
}

TEST_F(VardoTxRxTest, TrafficBeforeTheStartOrBeyondABufferIsRefused) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0);
  std::vector<uint8_t> frame = Frame(5000, 2);
  uint32_t count = 4;
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 0, nullptr),
            VEK_ADAPTER_START_REQUIRED);
  EXPECT_EQ(VekTransmitPackets(handle, 0, frame.data(), 256, 64, &count),
            VEK_ADAPTER_START_REQUIRED);
  uint32_t length = 64;
  EXPECT_EQ(VekReceiveData(handle, frame.data(), &length, nullptr), VEK_ADAPTER_START_REQUIRED);
  uint32_t amount = 0;
  EXPECT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_RESOURCE_UNAVAILABLE);

  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 32u);
  size_t doorbells = card->queues.doorbells.size();
  // A frame longer than the 4 KiB buffer would run past it.
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 4097, 0, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 4096, 0, nullptr), VEK_SUCCESS);
  EXPECT_EQ(card->queues.doorbells.size(), doorbells + 1);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 1, frame.data(), 64, nullptr),
            VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(VardoTxRxTest, FramesComeBackAndAreCopiedUpToTwoKilobytes) {
  VekAdapterHandle handle = Started();
  std::vector<uint8_t> frame = Frame(3000, 7);
  ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 3000, 0, nullptr), VEK_SUCCESS);
  uint32_t pending = 0;
  EXPECT_EQ(VekGetReceiveResourceCount(handle, &pending), VEK_SUCCESS);
  EXPECT_EQ(pending, 1u);
  size_t doorbells = card->queues.doorbells.size();
  std::vector<uint8_t> buffer(9000, 0);
  uint32_t length = 9000;
  EXPECT_EQ(VekReceiveData(handle, buffer.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(length, 2048u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 2048, buffer.begin()));
  EXPECT_EQ(buffer[2048], 0) << "nothing past the copy";
  // One receive request posted again.
  ASSERT_EQ(card->queues.doorbells.size(), doorbells + 1);
  EXPECT_EQ(card->queues.doorbells.back(), 1u << 24 | 16u);
  const VardoQueuePair& pair = VardoBlock(handle)->QueuePairs[0];
  EXPECT_EQ(pair.ReceiveConsumer, 1u);
  const uint8_t* first = Dma(pair.ReceiveBufferPhysical[0], 4096);
  EXPECT_TRUE(std::all_of(first, first + 4096, [](uint8_t b) { return b == 0; }))
      << "the receive buffer is cleared for its next frame";

  // A short frame is copied whole; a short buffer takes what fits.
  std::vector<uint8_t> small = Frame(100, 9);
  ASSERT_EQ(VekTransmitDataAndConfirm(handle, small.data(), 100, 0, nullptr), VEK_SUCCESS);
  length = 60;
  EXPECT_EQ(VekReceiveData(handle, buffer.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(length, 60u);
  EXPECT_TRUE(std::equal(small.begin(), small.begin() + 60, buffer.begin()));
}

TEST_F(VardoTxRxTest, AReceiveWithNothingThereFails) {
  emu::VardoCardConfig config;
  config.ports[0].echo = false;
  VekAdapterHandle handle = Started(0, config);
  std::vector<uint8_t> frame = Frame(64, 3);
  ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 0, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> buffer(64);
  uint32_t length = 64;
  EXPECT_EQ(VekReceiveData(handle, buffer.data(), &length, nullptr), VEK_INITIALIZATION_FAILED);
  EXPECT_EQ(VardoBlock(handle)->QueuePairs[0].ReceiveConsumer, 0u);
  // A frame from the wire is found.
  EXPECT_TRUE(card->queues.Deliver(16, Frame(80, 5)));
  EXPECT_EQ(VekReceiveData(handle, buffer.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(length, 64u);
}

TEST_F(VardoTxRxTest, ABlastOfAFullRingPostsOneFewerAndEachPacketKeepsItsOwnData) {
  VekAdapterHandle handle = Started();
  // Four packets of 64 bytes, repeated over the requests.
  std::vector<uint8_t> data(256);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 64 + 1);
  uint32_t count = 32;
  size_t doorbells = card->queues.doorbells.size();
  EXPECT_EQ(VekTransmitPackets(handle, 0, data.data(), 256, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 31u);
  EXPECT_EQ(card->queues.doorbells.size(), doorbells + 31) << "one doorbell per packet";
  const std::vector<std::vector<uint8_t>>& sent = card->queues.transmitted[0];
  ASSERT_EQ(sent.size(), 31u);
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].size(), 64u);
    EXPECT_EQ(sent[i][0], static_cast<uint8_t>(i % 4 + 1)) << "packet " << i;
  }
  // The 32nd slot was not loaded: no request waits unposted.
  const VardoQueuePair& pair = VardoBlock(handle)->QueuePairs[0];
  const uint8_t* last = Dma(pair.SendRingPhysical + 31 * 64, 64);
  EXPECT_TRUE(std::all_of(last, last + 64, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(pair.Outstanding, 31u);
  EXPECT_EQ(FreeBuffers(handle), 28u) << "one buffer per distinct packet";

  // Blasts without confirmation do not drain the pool: each slot gives its
  // old buffer back when it is loaded again.
  for (int round = 0; round < 40; ++round) {
    count = 0xFFFFFFFFu;
    ASSERT_EQ(VekTransmitPackets(handle, 0, data.data(), 256, 64, &count), VEK_SUCCESS);
    ASSERT_EQ(count, 31u) << "round " << round;
  }
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(VardoTxRxTest, ALoadRestartsTheDataWhenThePacketWouldRunPastIt) {
  VekAdapterHandle handle = Started();
  // 100 bytes of data, packets of 64: every packet from offset 0.
  std::vector<uint8_t> data(100);
  std::iota(data.begin(), data.end(), 0);
  uint32_t count = 3;
  EXPECT_EQ(_VekVardoLoadPackets(handle, 0, data.data(), 100, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(FreeBuffers(handle), 31u) << "one packet, one buffer";
  const VardoQueuePair& pair = VardoBlock(handle)->QueuePairs[0];
  EXPECT_EQ(pair.BufferIndex[0], pair.BufferIndex[2]);
  EXPECT_EQ(handle->TxPool.Buffers[pair.BufferIndex[0]].ReferenceCount, 3u);
  // The public form takes only packets that divide the data.
  count = 3;
  EXPECT_EQ(VekLoadPackets(handle, 0, data.data(), 100, 64, &count), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekLoadPackets(handle, 0, data.data(), 4096, 4096, &count), VEK_INVALID_PARAMETER)
      << "above the 2048-byte packet size";
}

TEST_F(VardoTxRxTest, WithNoBufferFreeATransmitPostsNothing) {
  VekAdapterHandle handle = Started();
  std::vector<uint8_t> data(32 * 64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 64);
  uint32_t count = 32;
  ASSERT_EQ(VekLoadPackets(handle, 0, data.data(), static_cast<uint32_t>(data.size()), 64, &count),
            VEK_SUCCESS);
  ASSERT_EQ(count, 32u);
  ASSERT_EQ(FreeBuffers(handle), 0u);
  size_t doorbells = card->queues.doorbells.size();
  const TransmitBuffer before = handle->TxPool.Buffers[0];
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, data.data(), 64, 0, nullptr),
            VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(card->queues.doorbells.size(), doorbells);
  EXPECT_EQ(handle->TxPool.Buffers[0].ReferenceCount, before.ReferenceCount);
  // A new load fills the slots again, and their buffers with them.
  count = 4;
  EXPECT_EQ(VekLoadPackets(handle, 0, data.data(), 256, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(FreeBuffers(handle), 0u);
}

TEST_F(VardoTxRxTest, ResourcesAllocatedWithASmallCountStillCoverTheRings) {
  VekAdapterHandle handle = Started();
  EXPECT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  EXPECT_EQ(VekFreeReceiveResources(handle), VEK_SUCCESS);
  std::vector<uint8_t> frame = Frame(64, 4);
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 0, nullptr),
            VEK_ADAPTER_START_REQUIRED);
  EXPECT_EQ(VekAllocateTransmitResources(handle, 8, 0), VEK_SUCCESS);
  EXPECT_EQ(VekAllocateReceiveResources(handle, 4, 0), VEK_SUCCESS);
  const VardoQueuePair& pair = VardoBlock(handle)->QueuePairs[0];
  EXPECT_EQ(handle->TxPool.Count, 8u);
  EXPECT_GE(pair.BufferIndexEntries, 32u);
  EXPECT_GE(pair.ReceiveBufferCount, 32u);
  // Round the whole send ring and more.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 0, nullptr), VEK_SUCCESS) << i;
  }
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekSetCurrentRxQueue(handle, 1), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(VardoTxRxTest, UnitsAndFilters) {
  VekAdapterHandle handle = Started(1);
  EXPECT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x200 + 0x2000), 1u);
  EXPECT_EQ(card->Indexed(0x200 + 0x200C), 1u);
  EXPECT_EQ(_VekVardoSetPromiscuousMode(handle, 0x5), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x6030), 1u);
  EXPECT_EQ(card->Indexed(0x6018), 1u);
  EXPECT_EQ(card->Indexed(0x6020), 0u);
  EXPECT_EQ(_VekVardoSetStoreBadPacket(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x5800), 0u) << "always written 0 afterwards";
  EXPECT_EQ(_VekVardoSetupRxDefaults(handle), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x5800), 0x10002u);
  EXPECT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x200 + 0x2000), 0u);
  EXPECT_EQ(card->Indexed(0x200 + 0x200C), 0u);
}

}  // namespace
}  // namespace vardotest
