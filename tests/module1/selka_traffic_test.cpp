// Module 1's test traffic on the emulated controller: frames through the
// command unit, looped back into the receive frame area, the recovery of a
// receive unit out of resources, test packets and the statistics dump.

#include <string.h>

#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

std::vector<uint8_t> Frame(uint32_t length, uint8_t seed) {
  std::vector<uint8_t> frame(length);
  for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i);
  return frame;
}

class SelkaTrafficTest : public SelkaTest {
 public:
  void SetUp() override {
    Start();
    OpenAndStart();
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  }
  // The loopback mode through a link reset and its configure command.
  void Loopback(uint32_t mode) {
    LinkSettings settings = handle->Link;
    settings.LoopbackMode = mode;
    VekResetLink(handle, &settings, nullptr);
  }
  VekStatus ReceiveOne(std::vector<uint8_t>* frame, uint32_t capacity = 2048) {
    frame->assign(capacity, 0);
    uint32_t size = capacity;
    uint32_t endOfFrame = 0;
    VekStatus status = VekReceiveData(handle, frame->data(), &size, &endOfFrame);
    frame->resize(status == VEK_SUCCESS || status == VEK_HARDWARE_FAILURE ? size : 0);
    return status;
  }
};

TEST_F(SelkaTrafficTest, FramesComeBackThroughMacAndPhyLoopback) {
  for (uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    Loopback(mode);
    EXPECT_TRUE(selka->Loopback());
    for (uint32_t length : {60u, 1000u, 1518u}) {
      std::vector<uint8_t> frame = Frame(length, static_cast<uint8_t>(mode + length));
      ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), length, 10, nullptr), VEK_SUCCESS);
      EXPECT_EQ(selka->wire.back(), frame);
      uint32_t ready = 0;
      ASSERT_EQ(VekGetReceiveResourceCount(handle, &ready), VEK_SUCCESS);
      EXPECT_EQ(ready, 1u);
      std::vector<uint8_t> received;
      ASSERT_EQ(ReceiveOne(&received), VEK_SUCCESS);
      EXPECT_EQ(received, frame);
    }
  }
  std::vector<uint8_t> none;
  EXPECT_EQ(ReceiveOne(&none), VEK_NO_RECEIVE_PENDING);
  EXPECT_EQ(Block()->Totals[SELKA_TOTAL_RX_BYTES], 2u * (60 + 1000 + 1518));
}

TEST_F(SelkaTrafficTest, ALongFrameIsCutTo1518Bytes) {
  std::vector<uint8_t> frame = Frame(2000, 1);
  SelkaCbDescriptor* written = Block()->CbToSend;
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 2000, nullptr), VEK_SUCCESS);
  ASSERT_EQ(selka->wire.back().size(), 1518u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 1518, selka->wire.back().begin()));
  std::vector<uint8_t> block = selka->dma.Bytes(written->PhysicalAddress, 16);
  EXPECT_EQ(block[14], 189);
  EXPECT_EQ(block[15], 1);
  EXPECT_EQ(block[12] | block[13] << 8, 1518 | 0x8000);
  EXPECT_EQ(written->ByteCount, 1518u);
}

TEST_F(SelkaTrafficTest, AnUnconfirmedTransmitTimesOut) {
  selka->config.commandUnitStalls = true;
  std::vector<uint8_t> frame = Frame(64, 3);
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 25, nullptr), VEK_TRANSMIT_TIMEOUT);
  EXPECT_EQ(_VekSelkaTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 64, 0, nullptr),
            VEK_TRANSMIT_TIMEOUT);
}

TEST_F(SelkaTrafficTest, AnExhaustedReceiveAreaRestartsAtTheNextDescriptor) {
  Loopback(1);
  // 256 descriptors: the last one ends the list.
  std::vector<uint8_t> frame = Frame(64, 7);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(VekTransmitData(handle, frame.data(), 64, nullptr), VEK_SUCCESS) << i;
  }
  EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kNoResources);
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 64, nullptr), VEK_SUCCESS);
  EXPECT_EQ(selka->framesMissed, 1u);
  uint32_t ready = 0;
  ASSERT_EQ(VekGetReceiveResourceCount(handle, &ready), VEK_SUCCESS);
  EXPECT_EQ(ready, 256u);
  // One frame read: its descriptor goes back, and the unit resumes there.
  std::vector<uint8_t> received;
  ASSERT_EQ(ReceiveOne(&received), VEK_SUCCESS);
  EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kReady);
  EXPECT_EQ(selka->receiveAt, Block()->RxToProcess->Previous->PhysicalAddress);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(ReceiveOne(&received), VEK_SUCCESS) << i;
  EXPECT_EQ(ReceiveOne(&received), VEK_NO_RECEIVE_PENDING);
}

TEST_F(SelkaTrafficTest, AReceiveWhileTheUnitIsOutOfResourcesRestartsIt) {
  Loopback(1);
  // The unit ran out of descriptors with nothing complete left to read.
  ASSERT_EQ(_VekSelkaCsrIssueCommand(handle, SELKA_RU_ABORT, 0), VEK_SUCCESS);
  selka->receiveUnit = emu::SelkaAdapter::ReceiveUnit::kNoResources;
  std::vector<uint8_t> received;
  EXPECT_EQ(ReceiveOne(&received), VEK_NO_RECEIVE_PENDING);
  EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kReady);
  EXPECT_EQ(selka->receiveAt, Block()->RxToProcess->PhysicalAddress);
  EXPECT_EQ(selka->commands.back(), SELKA_RU_START);
}

TEST_F(SelkaTrafficTest, AReceiveCopyIsHeldToTheDataArea) {
  selka->config.receiveCountExtra = 0x800;
  Loopback(1);
  std::vector<uint8_t> frame = Frame(1500, 9);
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 1500, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> received(8192, 0xEE);
  uint32_t size = 8192;
  ASSERT_EQ(VekReceiveData(handle, received.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(received[2048], 0xEE);
}

TEST_F(SelkaTrafficTest, ReceiveUnitStates) {
  // Enabled already: enabling again is refused.
  EXPECT_EQ(VekSetReceiveUnit(handle, 1), VEK_INVALID_ADAPTER_HANDLE);
  ASSERT_EQ(VekSetReceiveUnit(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kIdle);
  EXPECT_EQ(VekSetReceiveUnit(handle, 0), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekSetReceiveUnit(handle, 7), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(SelkaTrafficTest, TestPacketsAreLoadedIntoTheRecordsAndSent) {
  // Ten 60-byte packets from a 100-byte buffer all start at offset 0.
  std::vector<uint8_t> source(100);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
  uint32_t count = 10;
  ASSERT_EQ(_VekSelkaLoadPackets(handle, 0, source.data(), 100, 60, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 10u);
  SelkaCbDescriptor* r = Block()->CbToSend;
  for (int i = 0; i < 10; ++i, r = r->Next) {
    EXPECT_EQ(r->PacketLength, 60u);
    EXPECT_EQ(r->PacketBuffer[0], 0) << i;
  }
  size_t sent = selka->wire.size();
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  ASSERT_EQ(selka->wire.size(), sent + 10);
  EXPECT_EQ(selka->wire.back().size(), 60u);
  // With a buffer the packets go through the public load first.
  std::vector<uint8_t> packets(4 * 64);
  for (size_t i = 0; i < packets.size(); ++i) packets[i] = static_cast<uint8_t>(i / 64);
  count = 8;
  ASSERT_EQ(VekTransmitPackets(handle, 0, packets.data(), 256, 64, &count), VEK_SUCCESS);
  ASSERT_EQ(selka->wire.size(), sent + 18);
  EXPECT_EQ(selka->wire[sent + 13][0], 3);
  EXPECT_EQ(selka->wire[sent + 14][0], 0);
  count = 1;
  EXPECT_EQ(_VekSelkaLoadPackets(handle, 0, packets.data(), 4000, 1519, &count),
            VEK_INVALID_PARAMETER);
}

TEST_F(SelkaTrafficTest, TheStatisticsDumpIsAddedBeforeTheBufferIsChecked) {
  Loopback(1);
  std::vector<uint8_t> frame = Frame(64, 1);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(VekTransmitData(handle, frame.data(), 64, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> small(183);
  EXPECT_EQ(VekGetAdapterStatistics(handle, small.data(), 183), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(Block()->Totals[emu::kSelkaTransmittedFrames], 3u);
  EXPECT_EQ(selka->counters[emu::kSelkaTransmittedFrames], 0u);  // dumped and reset
  uint64_t totals[23] = {};
  ASSERT_EQ(VekGetAdapterStatistics(handle, totals, sizeof(totals)), VEK_SUCCESS);
  EXPECT_EQ(totals[emu::kSelkaTransmittedFrames], 3u);
  EXPECT_EQ(totals[emu::kSelkaReceivedFrames], 3u);
  // A dump that never completes leaves the totals as they were.
  selka->config.dumpNeverCompletes = true;
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 64, nullptr), VEK_SUCCESS);
  ASSERT_EQ(VekGetAdapterStatistics(handle, totals, sizeof(totals)), VEK_SUCCESS);
  EXPECT_EQ(totals[emu::kSelkaTransmittedFrames], 3u);
  selka->config.dumpNeverCompletes = false;
  selka->counters[emu::kSelkaCrcErrors] = 2;
  selka->counters[emu::kSelkaAlignmentErrors] = 3;
  EXPECT_EQ(VekGetHwStatFailures(handle), 5u);
  ASSERT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  ASSERT_EQ(VekGetAdapterStatistics(handle, totals, sizeof(totals)), VEK_SUCCESS);
  EXPECT_EQ(totals[emu::kSelkaTransmittedFrames], 0u);
  // Not started: no dump, the totals are still handed out.
  ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(VekGetAdapterStatistics(handle, totals, sizeof(totals)), VEK_ADAPTER_START_REQUIRED);
}

TEST_F(SelkaTrafficTest, ControlStructuresAndRingSizes) {
  SelkaCbDescriptor first = {};
  ASSERT_EQ(VekGetTxControlStructure(handle, &first), VEK_SUCCESS);
  EXPECT_EQ(first.PhysicalAddress, Block()->TxRing->PhysicalAddress);
  SelkaRxDescriptor rx = {};
  ASSERT_EQ(VekGetRxControlStructure(handle, &rx), VEK_SUCCESS);
  EXPECT_EQ(rx.PhysicalAddress, Block()->RxRing->PhysicalAddress);
  uint32_t amount = 0;
  ASSERT_EQ(VekGetRxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 256u);
  ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  EXPECT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(amount, 0u);
  EXPECT_EQ(VekGetTxControlStructure(handle, &first), VEK_ADAPTER_START_REQUIRED);
}

}  // namespace
}  // namespace vektest
