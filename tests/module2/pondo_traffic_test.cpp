// Module 2's rings and test traffic on the emulated controller, looped back
// by the MAC, and the two statistics blocks.

#include <string.h>

#include <vector>

#include "emulator/platform/helper_driver_model.h"
#include "tests/module2/pondo_fixture.h"

namespace vektest {
namespace {

std::vector<uint8_t> Frame(uint32_t length, uint8_t seed) {
  std::vector<uint8_t> frame(length);
  for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 3);
  return frame;
}

class PondoTrafficTest : public PondoTest {
 public:
  void SetUp() override {
    Start();
    OpenForTraffic();
  }
  void Loopback() {
    LinkSettings settings = handle->Link;
    settings.LoopbackMode = 1;
    ASSERT_EQ(VekResetLink(handle, &settings, nullptr), VEK_SUCCESS);
  }
};

TEST_F(PondoTrafficTest, FramesComeBackThroughTheMacLoopback) {
  Loopback();
  for (uint32_t length : {60u, 1514u, 9000u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> frame = Frame(length, static_cast<uint8_t>(length));
    ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), length, 10, nullptr), VEK_SUCCESS);
    EXPECT_EQ(pondo->wire.back(), frame);
    uint32_t ready = 0;
    ASSERT_EQ(VekGetReceiveResourceCount(handle, &ready), VEK_SUCCESS);
    EXPECT_EQ(ready, 1u);
    std::vector<uint8_t> received(0x4000);
    uint32_t size = static_cast<uint32_t>(received.size());
    uint32_t endOfPacket = 0;
    VEK_DESCRIPTOR descriptor = {};
    ASSERT_EQ(
        VekReceiveDataAndDescriptor(handle, received.data(), &size, &endOfPacket, &descriptor),
        VEK_SUCCESS);
    EXPECT_EQ(size, length);
    EXPECT_EQ(endOfPacket, 1u);
    EXPECT_EQ(descriptor.HighPart.LowDword & 0xFFFF, length);
    received.resize(size);
    EXPECT_EQ(received, frame);
  }
  // The used descriptor went back to the device.
  uint32_t size = 64;
  uint8_t buffer[64];
  EXPECT_EQ(VekReceiveData(handle, buffer, &size, nullptr), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Reg(PONDO_RDT), 2u);
}

TEST_F(PondoTrafficTest, AReceiveCopyIsHeldToTheBuffer) {
  pondo->config.receiveLengthExtra = 0x200;  // the device overstates the length
  Loopback();
  std::vector<uint8_t> frame = Frame(0x4000, 1);
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 0x4000, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> received(0x8000, 0xEE);
  uint32_t size = static_cast<uint32_t>(received.size());
  ASSERT_EQ(VekReceiveData(handle, received.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(size, 0x4000u);
  EXPECT_EQ(received[0x4000], 0xEE);
  // Data longer than a ring buffer is refused before it is queued.
  std::vector<uint8_t> large(0x4001);
  EXPECT_EQ(VekTransmitData(handle, large.data(), 0x4001, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(PondoTrafficTest, AnUnconfirmedTransmitTimesOut) {
  pondo->config.transmitStuck = true;
  std::vector<uint8_t> frame = Frame(64, 9);
  EXPECT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 64, 20, nullptr), VEK_TRANSMIT_TIMEOUT);
  EXPECT_TRUE(pondo->wire.empty());
}

TEST_F(PondoTrafficTest, RingsAreMultiplesOfEightAndFreeCountsComeFromHeadAndTail) {
  uint32_t amount = 0;
  ASSERT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 64u);
  // Head equal to tail: every descriptor is free.
  uint32_t free = 0;
  ASSERT_EQ(VekGetTransmitResourceCount(handle, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 64u);
  // Without a buffer, a request of the whole ring posts one fewer.
  uint32_t count = 64;
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 63u);
  EXPECT_EQ(Reg(PONDO_TDT), 63u);
  EXPECT_EQ(Reg(PONDO_TDH), 63u);  // the context descriptors were taken

  // A fresh ring asked for 60 descriptors gets 64.
  ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 60, 0), VEK_SUCCESS);
  ASSERT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 64u);
  PondoTxControl control = {};
  ASSERT_EQ(VekGetTxControlStructure(handle, &control), VEK_SUCCESS);
  EXPECT_EQ(control.BufferCount, 64u);
  EXPECT_NE(control.RingPhysical, 0u);
}

TEST_F(PondoTrafficTest, LoadedTestPacketsAreSentWhenTheTailMoves) {
  Loopback();
  std::vector<uint8_t> packets(4 * 128);
  for (size_t i = 0; i < packets.size(); ++i) packets[i] = static_cast<uint8_t>(i / 128 + 1);
  uint32_t count = 10;
  ASSERT_EQ(VekTransmitPackets(handle, 0, packets.data(), 512, 128, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 10u);
  ASSERT_EQ(pondo->wire.size(), 10u);
  for (size_t n = 0; n < 10; ++n) {
    EXPECT_EQ(pondo->wire[n].size(), 128u);
    EXPECT_EQ(pondo->wire[n][0], static_cast<uint8_t>(n % 4 + 1)) << n;
  }
  // Loading alone leaves the tail where it was; a packet that does not fit
  // starts at the buffer's beginning again.
  uint32_t tail = Reg(PONDO_TDT);
  count = 3;
  std::vector<uint8_t> odd(100);
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(_VekPondoLoadPackets(handle, 0, odd.data(), 100, 60, &count), VEK_SUCCESS);
  EXPECT_EQ(Reg(PONDO_TDT), tail);
  count = 3;
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  ASSERT_EQ(pondo->wire.size(), 13u);
  for (size_t n = 10; n < 13; ++n) EXPECT_EQ(pondo->wire[n][0], 0) << n;
  // A packet longer than a ring buffer is refused.
  count = 1;
  EXPECT_EQ(_VekPondoLoadPackets(handle, 0, packets.data(), 0x8000, 0x4001, &count),
            VEK_INVALID_PARAMETER);
}

TEST_F(PondoTrafficTest, StatisticsBlocksBySizeAfterTheCountersWereRead) {
  Loopback();
  std::vector<uint8_t> frame = Frame(100, 5);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VekTransmitData(handle, frame.data(), 100, nullptr), VEK_SUCCESS);
    uint32_t size = 100;
    uint8_t buffer[100];
    ASSERT_EQ(VekReceiveData(handle, buffer, &size, nullptr), VEK_SUCCESS);
  }
  // A frame the receive unit misses counts as a failure.
  ASSERT_EQ(VekSetReceiveUnit(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 100, nullptr), VEK_SUCCESS);

  std::vector<uint8_t> wrong(337);
  EXPECT_EQ(VekGetAdapterStatistics(handle, wrong.data(), 337), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(Reg(0x2100), 0u);  // read, so cleared

  const int kTxOctetsB = 17, kRxOctetsB = 0, kMissedB = 13;
  const int kTxOctetsA = 26, kRxOctetsA = 0;
  uint64_t b[42] = {};
  ASSERT_EQ(VekGetAdapterStatistics(handle, b, sizeof(b)), VEK_SUCCESS);
  EXPECT_EQ(b[kTxOctetsB], 400u);
  EXPECT_EQ(b[kRxOctetsB], 300u);
  EXPECT_EQ(b[kMissedB], 1u);
  uint64_t a[60] = {};
  ASSERT_EQ(VekGetAdapterStatistics(handle, a, sizeof(a)), VEK_SUCCESS);
  EXPECT_EQ(a[kTxOctetsA], 400u);
  EXPECT_EQ(a[kRxOctetsA], 300u);
  EXPECT_EQ(VekGetHwStatFailures(handle), 1u);

  ASSERT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  ASSERT_EQ(VekGetAdapterStatistics(handle, b, sizeof(b)), VEK_SUCCESS);
  EXPECT_EQ(b[kTxOctetsB], 0u);
}

TEST_F(PondoTrafficTest, StopResetAndReleaseLeaveNothingRunning) {
  Loopback();
  std::vector<uint8_t> frame = Frame(64, 2);
  ASSERT_EQ(VekTransmitData(handle, frame.data(), 64, nullptr), VEK_SUCCESS);
  // Reset brings the hardware up again.
  ASSERT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(pondo->globalResets, 2u);
  EXPECT_EQ(handle->HardwareInitialized, 1);
  EXPECT_EQ(Reg(PONDO_TCTL), 5u);
  ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Hw()->AdapterStopped, 1);
  EXPECT_EQ(pondo->interruptMask, 0u);
  EXPECT_EQ(Reg(PONDO_TCTL) & PONDO_UNIT_ENABLE, 0u);
  Release();
  ExpectNothingHeld();
}

// Start takes the transmit ring and its 64 buffers, then the receive ring and
// its 64: a DMA allocation refused anywhere fails the start, and the release
// gives back what was taken before it.
TEST_F(PondoTest, ARefusedDmaAllocationFailsTheStartAndLeavesNothing) {
  for (unsigned failAt : {1u, 2u, 65u, 66u, 100u, 130u}) {
    SCOPED_TRACE(failAt);
    Start();
    emu::HelperDriverModel& helper = *emu::HelperDriverModel::Of(Platform());
    ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
    helper.dmaFailAt = helper.dmaAllocations + failAt;
    EXPECT_EQ(VekStartAdapter(handle), VEK_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(helper.dmaAllocations - (helper.dmaFailAt - failAt), failAt);
    Release();
    Stop();
  }
}

}  // namespace
}  // namespace vektest
