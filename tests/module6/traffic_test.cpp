// Module 6's test traffic over the emulated rings (with the helper driver's
// DMA memory): ring allocation and set-up, pull and push transmits looped
// back by the switch, receive copies and their bounds, resource counts, the
// MAC read from the NVM by PEP number, and nothing held after release.

#include <string.h>

#include "tests/adapter/debug_capture.h"
#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

class TrafficTest : public SultoHelperTest {
 public:
  // A PF opened with transmit and receive set-up and started after a stop,
  // so that its rings are programmed.
  void Start(emu::SultoDeviceConfig config = Pf()) {
    device = OpenPf(kInitTxRx | kInitFlash | kInitNvm, config);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }
  std::vector<uint8_t> Frame(size_t n, uint8_t seed) {
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(seed + i * 3);
    return f;
  }
  VekStatus Send(uint32_t queue, std::vector<uint8_t> frame) {
    uint32_t flags = 1;  // dword-3 bit 30
    return _VekSultoTransmitDataOnQueue(handle, queue, frame.data(),
                                        static_cast<uint32_t>(frame.size()), &flags);
  }
  VekStatus Receive(uint32_t queue, std::vector<uint8_t>* out, uint32_t room = 2048) {
    out->assign(room, 0xEE);
    uint32_t length = room;
    uint32_t flags = 0;
    VekStatus status = _VekSultoReceiveDataOnQueue(handle, queue, out->data(), &length, &flags);
    if (status == VEK_SUCCESS) out->resize(length);
    return status;
  }
  SultoTxQueue& Tx(uint32_t q) { return Block()->tx_queues[q]; }
  std::shared_ptr<emu::SultoDevice> device;
};

TEST_F(TrafficTest, RingSizesAreMultiplesOfEight) {
  device = OpenPf(kInitTxRx);
  struct Case {
    uint32_t count;
    uint32_t descriptors;
  } cases[] = {{5, 8}, {0, 32}, {0xFFFFFFFF, 32}, {17, 24}};
  uint32_t q = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(_VekSultoAllocateTransmitResourcesPerQueue(handle, c.count, q), VEK_SUCCESS);
    EXPECT_EQ(Tx(q).desc_count, c.descriptors);
    for (uint32_t i = 0; i < c.descriptors; ++i) Tx(q).buffer_slots[i] = i;  // all writable
    ++q;
  }
  EXPECT_EQ(_VekSultoAllocateTransmitResourcesPerQueue(handle, 0xFFFFFFFC, q),
            VEK_RESOURCE_ALLOCATION_FAILED)
      << "a count whose rounding wraps";
  EXPECT_EQ(_VekSultoRxBufferSizeValue(4096), 0x8110u);
  EXPECT_EQ(_VekSultoRxBufferSizeValue(16384), 0x813Cu);
}

TEST_F(TrafficTest, StartProgramsTheRings) {
  Start();
  uint32_t b = _VekSultoBufferSize();
  EXPECT_EQ(device->Peek(0x4009), _VekSultoRxBufferSizeValue(b));
  EXPECT_EQ(device->Peek(0x4002), Block()->rx_queues[0].desc_count * 32);
  EXPECT_EQ(device->Peek(0x4005), Block()->rx_queues[0].desc_count - 1);
  EXPECT_EQ(device->Peek(0x8002 + 64 * 7), Tx(7).desc_count * 16);
  EXPECT_EQ(device->Peek(0x800C + 64 * 7), 0x50000u | 56u);
  EXPECT_NE(device->Peek(0x8006 + 64 * 7) & 0x4000, 0u);
  EXPECT_EQ(device->Peek(0x30), 0xFFFF0000u);
  EXPECT_EQ(device->Peek(0x14000), 0xFFFFFFFFu);
  EXPECT_NE(device->Peek(0x20C7) & 0x80, 0u);
  EXPECT_EQ(device->Peek(0x20C3) & 0x110, 0x110u);
}

TEST_F(TrafficTest, SecondWindowWordThreeIsWrittenOnlyWhileBitThreeIsClear) {
  for (uint32_t word3 : {0x0000000Fu, 0x00000004u}) {
    SCOPED_TRACE(word3);
    emu::SultoDeviceConfig config = Pf();
    config.bar4Word3 = word3;
    config.address = {0, 0, static_cast<uint8_t>(word3 == 0xF ? 8 : 9), 0};
    std::shared_ptr<emu::SultoDevice> d = Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(kInitTxRx, config, &h), VEK_SUCCESS);
    EXPECT_EQ(d->bar4->Count(12, true), word3 == 0xF ? 0u : 2u);
    EXPECT_EQ(d->PeekBar4(3), word3 == 0xF ? 0xFu : 0x8u);
  }
}

TEST_F(TrafficTest, FramesLoopBackByteForByteInPullAndPushMode) {
  Start();
  device->Poke(1, 4);  // switch loopback
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(VekSetTxMode(handle, mode), VEK_SUCCESS);
    ASSERT_EQ(_VekSultoSetTxModeInAllQueues(handle, mode), VEK_SUCCESS);
    EXPECT_EQ(_VekSultoGetQueueTxMode(handle, 0), mode);
    device->traffic->transmitted.clear();
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 40; ++i) frames.push_back(Frame(60 + 17 * i, static_cast<uint8_t>(i)));
    for (const std::vector<uint8_t>& f : frames) ASSERT_EQ(Send(0, f), VEK_SUCCESS);
    ASSERT_EQ(device->traffic->transmitted.size(), frames.size());
    EXPECT_EQ(device->traffic->transmitted[0].pushed, mode == 1);
    for (const std::vector<uint8_t>& f : frames) {
      std::vector<uint8_t> got;
      ASSERT_EQ(Receive(0, &got), VEK_SUCCESS);
      EXPECT_EQ(got, f);
    }
    std::vector<uint8_t> none;
    EXPECT_EQ(Receive(0, &none), VEK_RESOURCE_UNAVAILABLE);
  }
}

TEST_F(TrafficTest, TransmitChecksFreeDescriptorsAndThePacketLength) {
  Start();
  std::vector<uint8_t> frame = Frame(64, 1);
  // Three free descriptors by head/tail (head 4 ahead of the tail) do only
  // with bit 30.
  ASSERT_EQ(_VekSultoSetResourceCalculationMethod(handle, 2, 1), VEK_SUCCESS);
  device->Poke(0x8004 + 64 * 2, 4);
  device->Poke(0x8005 + 64 * 2, 0);
  VEK_DESCRIPTOR descriptor = {};
  descriptor.PartTwo.HighDword = 0x24000000;  // no bit 30
  EXPECT_EQ(
      _VekSultoTransmitDataAndDescriptorOnQueue(handle, 2, frame.data(), 64, nullptr, &descriptor),
      VEK_RESOURCE_UNAVAILABLE);
  descriptor.PartTwo.HighDword = 0x64000000;
  EXPECT_EQ(
      _VekSultoTransmitDataAndDescriptorOnQueue(handle, 2, frame.data(), 64, nullptr, &descriptor),
      VEK_SUCCESS);
  ASSERT_EQ(_VekSultoSetResourceCalculationMethod(handle, 0, 1), VEK_SUCCESS);
  // A packet longer than a pool buffer is refused before any copy.
  std::vector<uint8_t> big(_VekSultoBufferSize() + 1, 0x11);
  uint32_t flags = 1;
  EXPECT_EQ(_VekSultoTransmitDataOnQueue(handle, 0, big.data(), static_cast<uint32_t>(big.size()),
                                         &flags),
            1u);
  // Confirmation sees the done bit the device set.
  EXPECT_EQ(_VekSultoTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 64, 10, &flags),
            VEK_SUCCESS);
}

TEST_F(TrafficTest, PushIndexAndFullRingRequests) {
  Start();
  VEK_DESCRIPTOR descriptor = {};
  size_t writes = device->bar0->log.size();
  EXPECT_EQ(_VekSultoPushDescriptor(handle, 0, 256, &descriptor), 1u);
  EXPECT_EQ(device->bar0->log.size(), writes) << "nothing written";

  std::vector<uint8_t> packet = Frame(64, 9);
  uint32_t count = Tx(1).desc_count;
  ASSERT_EQ(_VekSultoTransmitPackets(handle, 1, packet.data(), 64, 64, &count), VEK_SUCCESS);
  EXPECT_EQ(Tx(1).next_index, Tx(1).desc_count - 1) << "a full ring sends one fewer";
  EXPECT_EQ(device->traffic->transmitted.size(), Tx(1).desc_count - 1);
  EXPECT_EQ(device->traffic->transmitted.back().bytes, packet);
  EXPECT_EQ(_VekSultoLoadPackets(handle, 1, packet.data(), 63, 64, &count), 1u) << "no packet";
}

TEST_F(TrafficTest, ReceiveCopiesAreBoundedAndCarryTheDescriptor) {
  Start();
  // A 14-byte frame is delivered all the same.
  std::vector<uint8_t> tiny = Frame(14, 3);
  emu::SultoRxMeta meta;
  meta.vlan = 0x0123;
  meta.rssType = 2;
  meta.rssHash = 0xCAFEF00D;
  device->traffic->Deliver(0, tiny, meta);
  std::vector<uint8_t> got(64, 0xEE);
  uint32_t length = 64;
  uint32_t flags = 1;
  VEK_DESCRIPTOR descriptor = {};
  ASSERT_EQ(
      _VekSultoReceiveDataAndDescriptorOnQueue(handle, 0, got.data(), &length, &flags, &descriptor),
      VEK_SUCCESS);
  EXPECT_EQ(length, 14u);
  EXPECT_TRUE(std::equal(tiny.begin(), tiny.end(), got.begin()));
  EXPECT_EQ(flags >> 16 & 0xFFFF, 0x0123u) << "the VLAN tag";
  EXPECT_EQ(flags & (0xFu << 23), 2u << 23) << "the RSS type";
  EXPECT_EQ(descriptor.PartOne.HighDword, 0xCAFEF00Du);

  // A small packet whose header is longer than the caller's buffer.
  emu::SultoRxMeta small;
  small.small = true;
  small.headerLength = 40;
  device->traffic->Deliver(0, Frame(40, 7), small);
  got.assign(64, 0xEE);
  length = 10;
  ASSERT_EQ(
      _VekSultoReceiveDataAndDescriptorOnQueue(handle, 0, got.data(), &length, nullptr, nullptr),
      VEK_SUCCESS);
  EXPECT_LE(length, 10u);
  EXPECT_EQ(got[10], 0xEE) << "nothing past the caller's length";

  // A long frame into a short buffer.
  device->traffic->Deliver(0, Frame(1500, 1), emu::SultoRxMeta());
  got.assign(200, 0xEE);
  length = 100;
  ASSERT_EQ(_VekSultoReceiveDataOnQueue(handle, 0, got.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(got[100], 0xEE);
}

TEST_F(TrafficTest, ResourceCountsByMethod) {
  Start();
  uint32_t count = 0;
  EXPECT_EQ(_VekSultoGetSupportedResourceMethods(handle, 1), 7u);
  EXPECT_EQ(_VekSultoGetSupportedResourceMethods(handle, 0), 3u);
  EXPECT_EQ(_VekSultoSetResourceCalculationMethod(handle, 4, 0), 1u) << "transmit only";
  EXPECT_EQ(_VekSultoSetResourceCalculationMethod(handle, 3, 1), 1u);
  for (uint32_t method : {0u, 1u, 2u}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(_VekSultoSetResourceCalculationMethod(handle, method, 1), VEK_SUCCESS);
    count = 0;
    EXPECT_EQ(_VekSultoGetTransmitResourceCountOnQueue(handle, 3, &count), VEK_SUCCESS);
    EXPECT_GE(count, Tx(3).desc_count - 1);
  }
  ASSERT_EQ(_VekSultoSetResourceCalculationMethod(handle, 0, 0), VEK_SUCCESS);
  device->traffic->Deliver(0, Frame(60, 0), emu::SultoRxMeta());
  device->traffic->Deliver(0, Frame(60, 1), emu::SultoRxMeta());
  ASSERT_EQ(_VekSultoSetResourceCalculationMethod(handle, 1, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekSultoGetReceiveResourceCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 2u) << "two descriptors written back";
  EXPECT_EQ(_VekSultoGetReceiveResourceCountOnQueue(handle, 0, nullptr), 1u);
}

TEST_F(TrafficTest, QueueSelectionAndControlCopies) {
  Start();
  EXPECT_EQ(_VekSultoSetCurrentTxQueue(handle, 128), 1u);
  EXPECT_EQ(_VekSultoSetCurrentRxQueue(handle, 128), VEK_INVALID_ADAPTER_HANDLE);
  ASSERT_EQ(_VekSultoSetCurrentRxQueue(handle, 5), VEK_SUCCESS);
  EXPECT_EQ(_VekSultoGetCurrentRxQueue(handle), 5u);
  EXPECT_NE(device->Peek(0x4006 + 64 * 5) & 1, 0u);
  SultoRxQueue rx = {};
  EXPECT_EQ(_VekSultoGetRxControlStructureForQueue(handle, 128, &rx), 1u);
  EXPECT_EQ(_VekSultoGetRxControlStructureForQueue(handle, 5, &rx), VEK_SUCCESS);
  EXPECT_EQ(rx.desc_count, 128u);
  EXPECT_EQ(_VekSultoDisableQueue(handle, 5, 0), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x4006 + 64 * 5) & 1, 0u);
}

TEST_F(TrafficTest, AQueueThatWillNotStopIsReported) {
  emu::SultoDeviceConfig config = Pf();
  config.queueDisableReads = -1;
  Start(config);
  uint64_t start = NowMs();
  EXPECT_EQ(_VekSultoDisableQueue(handle, 4, 1), VEK_QUEUE_DISABLE_FAILED);
  EXPECT_GE(NowMs() - start, 100u) << "21 reads 5 ms apart";
  device->config.queueDisableReads = 0;
}

TEST_F(TrafficTest, TheMacOfAPepComesFromItsNvmEntry) {
  emu::SultoNvmLayout layout;
  layout.macs = {{}, {}, {}, {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC}};
  emu::SultoDeviceConfig config = Pf();
  config.nvm = emu::BuildSultoNvm(layout);
  config.vpd = Vpd({'3', 0});
  device = OpenPf(kInitFlash | kInitNvm, config);
  ASSERT_EQ(Block()->pep_number, 3);
  uint8_t mac[6] = {};
  ASSERT_EQ(_VekSultoReadMacAddressFromFlash(handle, mac), VEK_SUCCESS);
  const uint8_t expected[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(memcmp(mac, expected, 6), 0);
  Block()->pep_number = 0xFF;
  EXPECT_EQ(_VekSultoReadMacAddressFromFlash(handle, mac), VEK_FLASH_READ_FAILED);
  // The hardware layer's address, or the arbitrary one when it has none.
  uint8_t address[6] = {};
  EXPECT_EQ(_VekSultoReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  const uint8_t fromRegisters[6] = {0x00, 0x12, 0xAB, 0x56, 0x34, 0x12};
  EXPECT_EQ(memcmp(address, fromRegisters, 6), 0);
}

TEST_F(TrafficTest, OffloadModeChanges) {
  Start();
  EXPECT_EQ(VekSetOffloadMode(handle, 0x1), VEK_SUCCESS);
  EXPECT_EQ(VekGetOffloadMode(handle), 0x1u);
  EXPECT_EQ(VekSetOffloadMode(handle, 0x01000001), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x2100), 0x33u) << "RSS on";
  EXPECT_EQ(VekSetOffloadMode(handle, 0x1), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x2100), 0u) << "RSS off";
  EXPECT_EQ(VekSetOffloadMode(handle, 0x101), 1u) << "a bit the adapter cannot do";
  // A change that changes nothing is refused.
  EXPECT_EQ(_VekSultoSetOffloadMode(handle, VekGetOffloadMode(handle)),
            VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

TEST_F(TrafficTest, NothingIsLeftAfterStopFreeAndRelease) {
  size_t dma = DmaBlocks();
  Start();
  device->Poke(1, 4);
  ASSERT_EQ(Send(0, Frame(100, 5)), VEK_SUCCESS);
  EXPECT_GT(DmaBlocks(), dma);
  EXPECT_EQ(Close(handle), VEK_SUCCESS);
  handle = nullptr;
  EXPECT_EQ(DmaBlocks(), dma);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace sultotest
