// Test traffic on the ga04 controllers (legacy descriptors, one queue):
// ring allocation and set-up, the free counts, transmit, confirm and
// receive through the emulated DMA engine in MAC loopback, batches of
// preloaded packets, the queue and unit controls, and everything given
// back after faults.

#include <string.h>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/gelda/gelda_dma_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kRctl = 0x0100;
constexpr uint32_t kTdbal = 0x3800;
constexpr uint32_t kTdlen = 0x3808;
constexpr uint32_t kTdh = 0x3810;
constexpr uint32_t kTdt = 0x3818;
constexpr uint32_t kRdlen = 0x2808;
constexpr uint32_t kRdt = 0x2818;

class TrafficTest : public GeldaTest {
 public:
  bool Helper() const override { return true; }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    dmaStart = emu::DmaMemory(Board()).HeldBlocks();
  }

  // Started with transmit and receive set-up; both units on and the MAC
  // looping frames back unless asked otherwise.
  void Start(bool units = true) {
    ASSERT_EQ(Open(0xB0000000), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    if (!units) return;
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    uint32_t rctl = 0;
    VekReadMacRegister32(handle, kRctl, &rctl);
    VekWriteMacRegister32(handle, kRctl, (rctl & ~0xC0u) | 0x40);
  }

  emu::GeldaDmaModel* Dma() { return Device()->Behaviour<emu::GeldaDmaModel>(); }
  GeldaAdapterInterface* Block() { return _VekGeldaInterface(Adapter()); }
  GeldaTxControlStructure& Tx() { return Block()->TxControl[0]; }
  GeldaRxControlStructure& Rx() { return Block()->RxControl[0]; }

  static std::vector<uint8_t> Frame(size_t length, uint8_t seed) {
    std::vector<uint8_t> frame(length);
    for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 7);
    return frame;
  }

  // The descriptor at a ring index, through the port.
  VEK_DESCRIPTOR TxDescriptor(uint32_t index) {
    VEK_DESCRIPTOR d;
    _VekFetchGenericDescriptor(static_cast<uint8_t*>(Tx().Ring) + 16 * index, &d, 2, 0);
    return d;
  }

  size_t dmaStart = 0;
};

TEST_F(TrafficTest, AllocationRoundsToEightAndTakesTheDefaults) {
  Start(false);
  EXPECT_EQ(Block()->TxQueueCount, 1u);
  EXPECT_EQ(Block()->RxQueueCount, 1u);
  struct Case {
    uint32_t count, tx, rx, buffers;
  } cases[] = {{13, 16, 16, 13}, {0, 32, 64, 64}, {0xFFFFFFFF, 32, 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(_VekGeldaFreeTransmitResources(handle), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaFreeReceiveResources(handle), VEK_SUCCESS);
    EXPECT_EQ(Tx().Ring, nullptr);
    EXPECT_EQ(Rx().Buffers, nullptr);
    EXPECT_EQ(_VekGeldaAllocateTransmitResources(handle, c.count, 0), VEK_SUCCESS);
    EXPECT_EQ(_VekGeldaAllocateReceiveResources(handle, c.count, 0), VEK_SUCCESS);
    EXPECT_EQ(Tx().DescriptorCount, c.tx);
    EXPECT_EQ(Rx().DescriptorCount, c.rx);
    EXPECT_EQ(Rx().BufferCount, c.rx);
    EXPECT_EQ(Adapter()->TxPool.Count, c.buffers);
    EXPECT_EQ(_VekGeldaSetupTxRxResources(Adapter()), VEK_SUCCESS);
    uint32_t base = 0, length = 0, tail = 0;
    VekReadMacRegister32(handle, kTdbal, &base);
    EXPECT_EQ(base, static_cast<uint32_t>(Tx().RingPhysicalAddress));
    VekReadMacRegister32(handle, kTdlen, &length);
    EXPECT_EQ(length, c.tx * 16);
    VekReadMacRegister32(handle, kRdlen, &length);
    EXPECT_EQ(length, c.rx * 16);
    VekReadMacRegister32(handle, kRdt, &tail);
    EXPECT_EQ(tail, c.rx - 1);  // every receive descriptor posted
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dmaStart);
}

TEST_F(TrafficTest, LegacyFramesMakeTheRoundTripInMacLoopback) {
  Start();
  for (uint8_t seed = 1; seed <= 40; ++seed) {  // more frames than the rings hold
    SCOPED_TRACE(seed);
    std::vector<uint8_t> frame = Frame(60 + seed, seed);
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                               static_cast<uint32_t>(frame.size()), 0, nullptr),
              VEK_SUCCESS);
    std::vector<uint8_t> got(2048);
    uint32_t size = static_cast<uint32_t>(got.size()), flags = 0xDEAD;
    ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, got.data(), &size, &flags), VEK_SUCCESS);
    ASSERT_EQ(size, frame.size());
    got.resize(size);
    EXPECT_EQ(got, frame);
    EXPECT_EQ(flags, 1u);  // end of packet seen, no error bits
  }
  // Nothing more arrived.
  uint32_t size = 64, flags = 0;
  uint8_t buffer[64];
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, buffer, &size, &flags), VEK_RESOURCE_UNAVAILABLE);
  // The totals come from the frame counters.
  _VekGeldaUpdateTxRxStatistics(handle, 1, 1);
  EXPECT_EQ(Block()->Statistics[43], 40u);
  EXPECT_EQ(Block()->Statistics[42], 40u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dmaStart);
}

TEST_F(TrafficTest, ReceiveFlagsCarryErrorBitsAndTheVlanTag) {
  Start();
  struct Case {
    uint8_t errors;
    uint32_t transmitFlags;
    uint32_t expected;
  } cases[] = {
      {0x00, 1, 0x1},        {0x01, 1, 0x1 | 0x2},
      {0x10, 1, 0x1 | 0x10},  // error byte bit 4 is flag bit 4
      {0x80, 1, 0x1 | 0x80}, {0x00, 1 | 4 | 0x0ABC0000u, 0x1 | 0x0ABC0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Dma()->receiveErrors = c.errors;
    std::vector<uint8_t> frame = Frame(64, 3);
    uint32_t options = c.transmitFlags;
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 64, 0, &options),
              VEK_SUCCESS);
    uint8_t got[64];
    uint32_t size = sizeof got, flags = 0;
    ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_SUCCESS);
    EXPECT_EQ(flags, c.expected);
  }
}

TEST_F(TrafficTest, FreeCountsByWalkAndByHeadAndTail) {
  Start(false);
  uint32_t count = 0;
  for (uint32_t method : {1u, 2u, 0u}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(_VekGeldaSetResourceCalculationMethod(handle, method, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaGetTransmitDescriptorCountOnQueue(handle, 0, &count), VEK_SUCCESS);
    EXPECT_EQ(count, 31u);  // a fresh ring of 32; head = tail
  }
  EXPECT_EQ(_VekGeldaGetTransmitDescriptorCountOnQueue(handle, 0, nullptr), 1u);
  // Head/tail math: head past the tail leaves head - tail - 1.
  VekWriteMacRegister32(handle, kTdh, 4);
  ASSERT_EQ(_VekGeldaGetTransmitDescriptorCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 3u);
  // Method 4 is the newer generations' and transmit's only.
  EXPECT_EQ(_VekGeldaSetResourceCalculationMethod(handle, 4, 1), 1u);
  EXPECT_EQ(_VekGeldaSetResourceCalculationMethod(handle, 4, 0), 1u);
  EXPECT_EQ(_VekGeldaSetResourceCalculationMethod(handle, 3, 1), 1u);
  EXPECT_EQ(Adapter()->TxResourceMethod, 0u);
  EXPECT_EQ(_VekGeldaGetSupportedResourceMethods(handle, 1), 3u);
}

TEST_F(TrafficTest, ThreeFreeDescriptorsTakeOnlyADescriptorWithCommandBitZero) {
  Start(false);
  ASSERT_EQ(_VekGeldaSetResourceCalculationMethod(handle, 2, 1), VEK_SUCCESS);
  VekWriteMacRegister32(handle, kTdh, 4);  // 3 free
  uint8_t data[60] = {1, 2, 3};
  VEK_DESCRIPTOR without = {};
  uint32_t words[4] = {0, 0, 0x0A000000, 0};
  memcpy(&without, words, 16);
  EXPECT_EQ(VekTransmitDataAndDescriptorOnQueue(handle, 0, data, 60, nullptr, &without),
            VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Tx().NextAvailable, 0u);  // the ring untouched
  VEK_DESCRIPTOR with = {};
  words[2] = 0x0B000000;
  memcpy(&with, words, 16);
  EXPECT_EQ(VekTransmitDataAndDescriptorOnQueue(handle, 0, data, 60, nullptr, &with), VEK_SUCCESS);
  EXPECT_EQ(Tx().NextAvailable, 1u);
  VEK_DESCRIPTOR written = TxDescriptor(0);
  uint32_t out[4];
  memcpy(out, &written, 16);
  EXPECT_EQ(out[2], 0x0B000000u | 60);
  EXPECT_EQ(uint64_t{out[1]} << 32 | out[0],
            Adapter()->TxPool.Buffers[Tx().BufferNumbers[0]].PhysicalAddress);
}

TEST_F(TrafficTest, ConfirmTimesOutWhenTheDoneBitNeverComes) {
  Start();
  Dma()->doneNever = true;
  uint8_t frame[64] = {};
  uint64_t before = NowMs();
  EXPECT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame, 64, 0, nullptr),
            VEK_TRANSMIT_TIMEOUT);
  EXPECT_LT(NowMs() - before, 10u);  // 500 polls a microsecond apart
  EXPECT_EQ(_VekGeldaConfirmTransmit(handle, &Tx(), 0, 0), VEK_TRANSMIT_TIMEOUT);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dmaStart);
}

TEST_F(TrafficTest, LengthsAreBoundToTheBuffers) {
  Start();
  uint32_t bufferSize = Adapter()->TxPool.BufferSize;
  std::vector<uint8_t> big(bufferSize + 1, 0x5A);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, big.data(), bufferSize + 1, nullptr),
            VEK_PACKET_TOO_LARGE);
  EXPECT_EQ(Tx().NextAvailable, 0u);
  EXPECT_EQ(_VekGetTransmitBufferCount(Adapter()), 64u);  // no buffer kept
  // The device reports more than a receive buffer holds: the copy stops at
  // the buffer.
  Dma()->reportedLength = 0xFFFF;
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, big.data(), 100, 0, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> got(0x10000);
  uint32_t size = 0xFFFF, flags = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, got.data(), &size, &flags), VEK_SUCCESS);
  EXPECT_EQ(size, bufferSize < 16384 ? bufferSize : 16384u);
}

TEST_F(TrafficTest, AReceiveOfLengthZeroConsumesThePacket) {
  Start();
  uint8_t frame[80] = {9};
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame, 80, 0, nullptr), VEK_SUCCESS);
  uint32_t size = 0, flags = 0;
  uint8_t got[80] = {};
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(Rx().NextToExamine, 1u);
  uint32_t tail = 0;
  VekReadMacRegister32(handle, kRdt, &tail);
  EXPECT_EQ(tail, 0u);  // given back to the hardware
  size = sizeof got;
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_RESOURCE_UNAVAILABLE);
}

TEST_F(TrafficTest, LoadedPacketsCycleThroughTheirBuffersAndStartTogether) {
  Start();
  std::vector<uint8_t> packets;
  for (uint8_t k = 0; k < 3; ++k) {
    std::vector<uint8_t> frame = Frame(100, static_cast<uint8_t>(k * 50));
    packets.insert(packets.end(), frame.begin(), frame.end());
  }
  uint32_t count = 8, maximum = 0;
  VekGetMaxPacketSize(handle, &maximum);
  ASSERT_GE(maximum, 100u);
  ASSERT_EQ(VekLoadPackets(handle, 0, packets.data(), 300, 100, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 8u);
  const uint32_t expected[8] = {0, 1, 2, 0, 1, 2, 0, 1};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Tx().BufferNumbers[i], expected[i]) << i;
  EXPECT_EQ(Adapter()->TxPool.Buffers[0].ReferenceCount, 3u);
  EXPECT_EQ(Adapter()->TxPool.Buffers[1].ReferenceCount, 3u);
  EXPECT_EQ(Adapter()->TxPool.Buffers[2].ReferenceCount, 2u);
  EXPECT_TRUE(Dma()->sent.empty());  // loaded, not started
  EXPECT_EQ(Tx().NextAvailable, 0u);

  count = 8;
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  ASSERT_EQ(Dma()->sent.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Dma()->sent[i], std::vector<uint8_t>(packets.begin() + 100 * expected[i],
                                                   packets.begin() + 100 * expected[i] + 100));
  }
  EXPECT_EQ(Tx().NextAvailable, 8u);
  // The count walk releases the done descriptors' buffers, each reference.
  ASSERT_EQ(_VekGeldaSetResourceCalculationMethod(handle, 1, 1), VEK_SUCCESS);
  uint32_t free = 0;
  ASSERT_EQ(VekGetTransmitResourceCountOnQueue(handle, 0, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 31u);
  EXPECT_EQ(_VekGetTransmitBufferCount(Adapter()), 64u);
}

TEST_F(TrafficTest, TransmitPacketsKeepsOneDescriptorBackAndChecksTheTail) {
  Start();
  std::vector<uint8_t> packet = Frame(64, 1);
  uint32_t count = 0xFFFFFFFF;  // the whole ring
  ASSERT_EQ(VekTransmitPackets(handle, 0, packet.data(), 64, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 31u);
  EXPECT_EQ(Dma()->sent.size(), 31u);

  Device()->registers().faults.Set(
      emu::RegisterFault::Value(kTdt, 40, 0xFFFFFFFF));  // the tail reads past the ring
  count = 1;
  EXPECT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_HARDWARE_FAILURE);
  Device()->registers().faults.Clear(kTdt);
}

TEST_F(TrafficTest, QueueAndDescriptorControlsOfAOneQueueAdapter) {
  Start(false);
  size_t blocks = Blocks::Live().size();
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Blocks::Live().size(), blocks);  // nothing allocated
  EXPECT_EQ(_VekGeldaSetCurrentTxQueue(handle, 1), 1u);
  EXPECT_EQ(_VekGeldaSetCurrentRxQueue(handle, 1), 1u);
  EXPECT_EQ(_VekGeldaSetTxDescriptorType(handle, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekGeldaSetRxDescriptorType(handle, 0), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekGeldaGetTxDescriptorType(handle), 0u);
  EXPECT_TRUE(_VekGeldaIsQueueEnabled(handle, 0, 1));
  EXPECT_FALSE(_VekGeldaIsQueueEnabled(handle, 1, 0));
  GeldaTxControlStructure copy;
  EXPECT_EQ(VekGetTxControlStructureForQueue(handle, 0, &copy), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&copy, &Tx(), sizeof copy), 0);
  EXPECT_EQ(_VekGeldaGetTxControlStructureForQueue(handle, 1, &copy), 1u);
  uint32_t amount = 0;
  EXPECT_EQ(_VekGeldaGetTxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 32u);
  ASSERT_EQ(_VekGeldaFreeTransmitResources(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaGetTxResourceAllocationAmount(handle, &amount), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(amount, 0u);
}

TEST_F(TrafficTest, EveryFailedAllocationGivesBackWhatItTook) {
  Start(false);
  ASSERT_EQ(_VekGeldaFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(_VekGeldaFreeReceiveResources(handle), VEK_SUCCESS);
  size_t blocks = Blocks::Live().size();
  size_t dma = emu::DmaMemory(Board()).HeldBlocks();
  // The module's own blocks: the buffer-number array, the shadow and the
  // two buffer arrays.
  for (unsigned failAt = 1; failAt <= 4; ++failAt) {
    SCOPED_TRACE(failAt);
    Blocks::Count() = 0;
    Blocks::FailAt() = failAt;
    VekStatus tx = _VekGeldaAllocateTransmitResourcesPerQueue(handle, 16, 0, 0);
    VekStatus rx = _VekGeldaAllocateReceiveResourcesPerQueue(handle, 16, 0, 0);
    EXPECT_TRUE(tx == VEK_RESOURCE_ALLOCATION_FAILED || rx == VEK_RESOURCE_ALLOCATION_FAILED);
    Blocks::FailAt() = 0;
    _VekGeldaFreeTransmitResourcesPerQueue(handle, 0);
    _VekGeldaFreeReceiveResourcesPerQueue(handle, 0);
    EXPECT_EQ(Blocks::Live().size(), blocks);
    EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dma);
    EXPECT_EQ(Tx().Ring, nullptr);
    EXPECT_EQ(Rx().Ring, nullptr);
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dmaStart);
}

}  // namespace
}  // namespace geldatest

namespace geldatest {
namespace {

// Extended descriptors (ga09, members 20-59) and advanced ones (ga15 and
// ga17, members 60 and up) through the same engine.
class NewerTrafficTest : public GeldaTest {
 public:
  bool Helper() const override { return true; }
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga09-copper@02:00.0;ga15-copper@02:01.0;ga17-copper@02:02.0"};
  }
};

TEST_F(NewerTrafficTest, TypeOneDescriptorsMakeTheRoundTripWithEachMethod) {
  struct Case {
    uint8_t device;
    uint32_t method;
    bool advanced;
  } cases[] = {{0, 1, false}, {0, 2, false}, {1, 1, true}, {2, 2, true}, {2, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << int{c.device} << " method " << c.method);
    size_t dmaStart = emu::DmaMemory(Board()).HeldBlocks();
    ASSERT_EQ(Open(0xB0000000, Location(2, c.device, 0)), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(Adapter()->MacType >= 60, c.advanced);
    ASSERT_EQ(_VekGeldaSetTxDescriptorType(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetRxDescriptorType(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetResourceCalculationMethod(handle, c.method, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetupTxRxResources(Adapter()), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    uint32_t rctl = 0;
    VekReadMacRegister32(handle, kRctl, &rctl);
    VekWriteMacRegister32(handle, kRctl, (rctl & ~0xC0u) | 0x40);
    GeldaTxControlStructure& tx = _VekGeldaInterface(Adapter())->TxControl[0];
    for (uint8_t seed = 1; seed <= 3; ++seed) {
      std::vector<uint8_t> frame(90 + seed, seed);
      ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                                 static_cast<uint32_t>(frame.size()), 0, nullptr),
                VEK_SUCCESS);
      uint32_t free = 0;
      ASSERT_EQ(_VekGeldaGetTransmitDescriptorCountOnQueue(handle, 0, &free), VEK_SUCCESS);
      EXPECT_EQ(free, tx.DescriptorCount - 1);  // everything sent is done
      std::vector<uint8_t> got(256);
      uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
      VEK_DESCRIPTOR d;
      ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, 0, got.data(), &size, &flags, &d),
                VEK_SUCCESS);
      got.resize(size);
      EXPECT_EQ(got, frame);
      uint32_t words[4];
      memcpy(words, &d, 16);
      EXPECT_EQ(words[2] & 1, 1u);  // written back in the type-1 form
      EXPECT_EQ(words[3] & 0xFFFF, frame.size());
    }
    if (c.method == 4) {
      uint32_t low = 0;
      VekReadMacRegister32(handle, 0x3838, &low);
      EXPECT_EQ(low, static_cast<uint32_t>(tx.HeadWriteBackPhysicalAddress) | 1);
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), dmaStart);
  }
  EXPECT_EQ(Holding(), start);
}

TEST_F(NewerTrafficTest, AQueueSelectedTheFirstTimeGetsItsRing) {
  ASSERT_EQ(Open(0xB0000000, Location(2, 2, 0)), VEK_SUCCESS);  // ga17: 8 queues
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  GeldaAdapterInterface* block = _VekGeldaInterface(Adapter());
  ASSERT_EQ(block->TxQueueCount, 8u);
  EXPECT_EQ(block->RxControl[2].Ring, nullptr);  // receive queue 0 only at start
  ASSERT_EQ(VekSetCurrentRxQueue(handle, 2), VEK_SUCCESS);
  EXPECT_NE(block->RxControl[2].Ring, nullptr);
  EXPECT_EQ(block->RxControl[2].DescriptorCount, 16u);
  uint32_t tail = 0;
  VekReadMacRegister32(handle, 0x2A18, &tail);
  EXPECT_EQ(tail, 15u);
  // Transmit queue 5 sits in the second bank.
  ASSERT_EQ(VekSetCurrentTxQueue(handle, 5), VEK_SUCCESS);
  uint32_t length = 0, control = 0;
  VekReadMacRegister32(handle, 0xE000 + 0x40 * 5 + 0x08, &length);
  EXPECT_EQ(length, block->TxControl[5].DescriptorCount * 16);
  VekReadMacRegister32(handle, 0xE000 + 0x40 * 5 + 0x28, &control);
  EXPECT_NE(control & (1u << 25), 0u);  // enabled when selected
  // A descriptor sent on queue 1 while queue 5 is current goes to queue 1.
  VEK_DESCRIPTOR d = {};
  uint32_t words[4] = {0, 0, 0x2B300000, 0};
  memcpy(&d, words, 16);
  uint8_t data[64] = {};
  ASSERT_EQ(VekTransmitDataAndDescriptorOnQueue(handle, 1, data, 64, nullptr, &d), VEK_SUCCESS);
  EXPECT_EQ(block->TxControl[1].NextAvailable, 1u);
  EXPECT_EQ(block->TxControl[5].NextAvailable, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest

namespace geldatest {
namespace {

class LoopbackTest : public TrafficTest {};

TEST_F(LoopbackTest, MacLoopbackIsSetReadBackAndCleared) {
  Start(false);
  ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 1), VEK_SUCCESS);
  uint32_t rctl = 0, ctrl = 0, mode = 0;
  VekReadMacRegister32(handle, kRctl, &rctl);
  VekReadMacRegister32(handle, 0x0000, &ctrl);
  EXPECT_EQ(rctl & 0xC0, 0x40u);
  EXPECT_EQ(ctrl & 0x1B41, 0x1A41u);  // forced 1000 full, link up set
  EXPECT_EQ(Block()->LoopbackMode, 1u);
  _VekGeldaGetLoopbackMode(Adapter(), &mode, 0);
  EXPECT_EQ(mode, 1u);
  // Frames now come back without writing the receive control by hand.
  uint8_t frame[60] = {7, 7, 7};
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame, 60, 0, nullptr), VEK_SUCCESS);
  uint8_t got[60];
  uint32_t size = sizeof got, flags = 0;
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_SUCCESS);
  // The receive control wins over the stored mode.
  Block()->LoopbackMode = 4;
  _VekGeldaGetLoopbackMode(Adapter(), &mode, 0);
  EXPECT_EQ(mode, 1u);

  ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 0), VEK_SUCCESS);
  VekReadMacRegister32(handle, kRctl, &rctl);
  EXPECT_EQ(rctl & 0xC0, 0u);
  _VekGeldaGetLoopbackMode(Adapter(), &mode, 0);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame, 60, 0, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_RESOURCE_UNAVAILABLE);
}

TEST_F(LoopbackTest, AModeAboveFiveIsRefusedAndClearsTheStoredMode) {
  Start(false);
  ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 1), VEK_SUCCESS);
  Adapter()->Link.LoopbackMode = 6;
  EXPECT_NE(_VekGeldaSetLoopbackMode(handle, 6), VEK_SUCCESS);
  EXPECT_EQ(Block()->LoopbackMode, 0u);
  EXPECT_EQ(Adapter()->Link.LoopbackMode, 0u);
}

TEST_F(LoopbackTest, PhyLoopbackIsReadFromThePhy) {
  Start(false);
  uint16_t control = 0;
  VekReadPhyRegister16(handle, 0, &control);
  VekWritePhyRegister16(handle, 0, static_cast<uint16_t>(control | 0x4000));
  uint32_t mode = 0;
  _VekGeldaGetLoopbackMode(Adapter(), &mode, 0);
  EXPECT_EQ(mode, 2u);
  // Turning loopback off takes the PHY out of it too.
  ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 0), VEK_SUCCESS);
  VekReadPhyRegister16(handle, 0, &control);
  EXPECT_EQ(control & 0x4000, 0);
}

}  // namespace
}  // namespace geldatest
