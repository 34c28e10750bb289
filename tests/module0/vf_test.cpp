// The virtual-function adapter's own parts and the physical function's VF
// mail: VF numbers from locations, the register whitelist, the wrapping
// statistics, and mail both ways through the mailbox with its time-outs.
// The VF side runs on an adapter whose hardware structure is a VF's, over a
// ga16 controller that carries the VF 0 view of its mailbox.

#include <string.h>

#include "emulator/nic/gelda/gelda_mailbox_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

struct Mail {
  uint16_t vf;
  uint16_t length;
  uint32_t words[16];
};

class VfTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga16-copper@02:00.0"}; }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    dev = Device().get();
    box = emu::AttachGeldaMailbox(*dev, dev, 0);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }

  // The adapter's hardware structure becomes a VF's (its mailbox side).
  void BecomeVf() {
    pfHw = *Hw();
    Hw()->mac_type = 35;
    Hw()->dev_spec.vf = {};
    gelda_init_mbx_ops_generic(Hw());
    ASSERT_EQ(gelda_init_mbx_params_vf(Hw()), GELDA_SUCCESS);
  }

  emu::GeldaDevice* dev = nullptr;
  std::shared_ptr<emu::PfVfMailbox> box;
  GeldaHw pfHw = {};
};

TEST_F(VfTest, TheWhitelistWarnsButOnlyTheWindowsEndRefuses) {
  struct Case {
    uint32_t offset;
    bool listed;
  } cases[] = {{0x0, true},     {0xC40, true},   {0x800, true},   {0x83F, true},   {0x840, false},
               {0x3900, true},  {0x3918, true},  {0x3920, false}, {0x393C, true},  {0x2818, true},
               {0x281C, false}, {0x3FFF, false}, {0x4000, false}, {0x1FFFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(_VekGeldaVirtDoesRegisterExist(handle, c.offset), c.listed) << std::hex << c.offset;
  }
  // Unlisted but inside the window: still accessed.
  dev->Poke(0x3920, 0x1234);
  uint32_t value = 0;
  EXPECT_EQ(_VekGeldaVirtReadMacRegister32(handle, 0x3920, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x1234u);
  EXPECT_EQ(_VekGeldaVirtWriteMacRegister32(handle, 0x3924, 7), VEK_SUCCESS);
  EXPECT_EQ(dev->Peek(0x3924), 7u);
  // From 0x4000 on: refused, and nothing reaches the device.
  size_t before = dev->registers().log.size();
  EXPECT_EQ(_VekGeldaVirtReadMacRegister32(handle, 0x4000, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(_VekGeldaVirtWriteMacRegister32(handle, 0x4004, 1), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(dev->registers().log.size(), before);
}

TEST_F(VfTest, StatisticsWrapAndASmallBufferIsRefusedAfterTheUpdate) {
  uint64_t counter = 0xFFFFFFF0;
  uint32_t wraps = 0;
  _VekGeldaVirtUpdateStat(&counter, 0xFFFFFFF8, &wraps);
  EXPECT_EQ(counter, 0xFFFFFFF8u);
  _VekGeldaVirtUpdateStat(&counter, 5, &wraps);
  EXPECT_EQ(wraps, 1u);
  EXPECT_EQ(counter, 0x100000005ull);

  dev->Poke(0xF14, 11);   // transmitted
  dev->Poke(0xF10, 22);   // received
  dev->Poke(0xF18, 333);  // received octets
  dev->Poke(0xF34, 444);  // transmitted octets
  dev->Poke(0xF3C, 55);   // multicast
  uint64_t record[GELDA_STATISTICS_COUNTERS] = {};
  EXPECT_EQ(_VekGeldaVirtGetAdapterStatistics(handle, record, sizeof(record) - 1),
            VEK_NOT_ENOUGH_SPACE);
  const uint64_t* stats = _VekGeldaInterface(Adapter())->Statistics;
  EXPECT_EQ(stats[43], 11u);
  EXPECT_EQ(stats[29], 11u);
  EXPECT_EQ(record[29], 0u);  // nothing copied
  EXPECT_EQ(_VekGeldaVirtGetAdapterStatistics(handle, nullptr, sizeof(record)), 1u);
  EXPECT_EQ(_VekGeldaVirtGetAdapterStatistics(handle, record, sizeof(record)), VEK_SUCCESS);
  EXPECT_EQ(record[26], 22u);
  EXPECT_EQ(record[30], 333u);
  EXPECT_EQ(record[31], 444u);
  EXPECT_EQ(record[28], 55u);

  // The running transmit count falls back: a wrap.
  dev->Poke(0xF14, 3);
  EXPECT_EQ(_VekGeldaVirtUpdateTxRxStatistics(handle, 1, 0), VEK_SUCCESS);
  EXPECT_EQ(stats[43], 0x100000003ull);
  EXPECT_EQ(stats[42], 22u);
}

TEST_F(VfTest, VfMailTimesOutWithoutAPeerAndGoesThroughWithOne) {
  BecomeVf();
  Mail mail = {};
  mail.length = 4;
  uint64_t startMs = NowMs();
  EXPECT_EQ(_VekGeldaRcvVirtualFunctionMail(handle, &mail), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - startMs, 501u);
  EXPECT_LT(NowMs() - startMs, 600u);

  // The PF's message waits: read at most the record's length.
  ASSERT_TRUE(box->PfSend(0, {1, 2, 3, 4, 5}));
  EXPECT_EQ(_VekGeldaRcvVirtualFunctionMail(handle, &mail), VEK_SUCCESS);
  EXPECT_EQ(mail.words[3], 4u);
  EXPECT_EQ(mail.words[4], 0u);

  // Sending: no acknowledge within 500 checks, then one that comes.
  mail.length = 2;
  mail.words[0] = 0xAA;
  mail.words[1] = 0xBB;
  startMs = NowMs();
  EXPECT_EQ(_VekGeldaSendVirtualFunctionMail(handle, &mail), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - startMs, 2495u);
  EXPECT_EQ(box->Buffer(0, 2), (std::vector<uint32_t>{0xAA, 0xBB}));
  box->onVfMessage = [this](unsigned n) { box->PfWrite(n, emu::PfVfMailbox::kPfAck); };
  EXPECT_EQ(_VekGeldaSendVirtualFunctionMail(handle, &mail), VEK_SUCCESS);

  mail.length = 17;
  EXPECT_EQ(_VekGeldaSendVirtualFunctionMail(handle, &mail), VEK_TIMEOUT_ERROR);
}

TEST_F(VfTest, PfMailReachesTheVfsBufferAndWaitsForItsMessage) {
  Mail mail = {};
  mail.vf = 3;
  mail.length = 2;
  mail.words[0] = 0x80000001;
  mail.words[1] = 0x1234;
  EXPECT_EQ(_VekGeldaSendPhysicalFunctionMail(handle, &mail), VEK_SUCCESS);
  EXPECT_EQ(box->Buffer(3, 2), (std::vector<uint32_t>{0x80000001, 0x1234}));
  EXPECT_EQ(box->VfRead(3) & emu::PfVfMailbox::kVfPfMessage, emu::PfVfMailbox::kVfPfMessage);

  // Nothing from VF 3: 1,000 polls of 1 ms.
  uint64_t startMs = NowMs();
  EXPECT_EQ(_VekGeldaRcvPhysicalFunctionMail(handle, &mail), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - startMs, 1000u);

  // VF 3 writes its message and raises its request.
  box->SetWord(3, 0, 6);
  box->SetWord(3, 1, 7);
  box->VfWrite(3, emu::PfVfMailbox::kVfReq);
  mail = {};
  mail.vf = 3;
  mail.length = 2;
  EXPECT_EQ(_VekGeldaRcvPhysicalFunctionMail(handle, &mail), VEK_SUCCESS);
  EXPECT_EQ(mail.words[0], 6u);
  EXPECT_EQ(mail.words[1], 7u);
  EXPECT_EQ(box->VfRead(3) & emu::PfVfMailbox::kVfPfAck, emu::PfVfMailbox::kVfPfAck);  // read
}

TEST_F(VfTest, FixedAnswersOfTheVfAdapter) {
  EXPECT_EQ(_VekGeldaVirtGetMsixMemorySize(handle), 16384u);
  EXPECT_EQ(_VekGeldaVirtGetAdapterMsiXInterruptMask(handle), 7u);
  EXPECT_EQ(_VekGeldaVirtGetAdapterFamily(handle), 0u);
  EXPECT_EQ(_VekGeldaVirtInitializeOffloadCapabilities(handle), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->OffloadCapabilities, 0x2055u);
  uint32_t size = 0;
  EXPECT_EQ(_VekGeldaVirtCalculateMaxPacketSize(handle, &size), VEK_SUCCESS);
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  EXPECT_EQ(size, largest < 9216 ? largest : 9216);
  // Only the first call of the process reports a change.
  (void)_VekGeldaVirtHasLinkChanged(handle);
  EXPECT_EQ(_VekGeldaVirtHasLinkChanged(handle), 0);
}

class VfEnableTest : public VfTest {
 public:
  void SetUp() override {
    VfTest::SetUp();
    if (HasFatalFailure()) return;
    // The list: an AER capability at 0x100, then SR-IOV at 0x1C0 (not where
    // the model keeps its own, which drops off the list): control +0x08,
    // NumVFs +0x10, first offset 128 and stride 2 at +0x14, page size
    // +0x20, VF BARs +0x24 and +0x30.
    dev->function->Set32(0x100, 0x00010001);
    std::vector<uint8_t> body(0x30, 0);
    body[0x14 - 4] = 0x80;
    body[0x16 - 4] = 0x02;
    body[0x20 - 4] = 0x01;
    dev->function->AddExtendedCapability(kIov, 0x10, body);
    for (uint32_t offset : {0x08u, 0x10u, 0x24u, 0x30u}) {
      dev->function->SetWritable(kIov + offset, 4, 0xFFFFFFFF);
    }
  }
  static constexpr uint32_t kIov = 0x1C0;
  uint32_t Config(uint32_t offset) { return dev->function->ConfigRead(offset, 4); }
};

TEST_F(VfEnableTest, EnablingProgramsTheCapabilityOnceAndTheAddressesEveryTime) {
  uint32_t bar1 = Config(0x14);
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 4, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(kIov + 0x10) & 0xF, 4u);
  EXPECT_EQ(Config(kIov + 0x08) & 0x19, 0x19u);
  EXPECT_EQ(Config(kIov + 0x24), bar1);
  EXPECT_EQ(Config(kIov + 0x30), 16384u * 4 + bar1);  // a page of at least 16 KiB per VF
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_NE(dev->Peek(0x5404 + 8 * k) & (1u << (18 + k)), 0u) << k;
    EXPECT_NE(dev->Peek(0x5444 + 8 * k) & (1u << (18 + k)), 0u) << k;
  }
  EXPECT_EQ(dev->Peek(0x5818) & 7, 3u);
  EXPECT_NE(dev->Peek(0x5B00) & 1, 0u);
  EXPECT_NE(dev->Peek(0x18) & (1u << 14), 0u);

  // The same count again: the capability is left alone, the MAC side redone.
  dev->function->Set32(kIov + 0x30, 0x12340000);
  dev->Poke(0x5404, 0);
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 4, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(kIov + 0x30), 0x12340000u);
  EXPECT_NE(dev->Peek(0x5404) & (1u << 18), 0u);

  // Listing: NULL gives the count and no space; then the four locations.
  uint32_t count = 0;
  EXPECT_EQ(_VekGeldaScanForEnabledVirtualDevices(handle, nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 4u);
  DeviceLocation locations[4];
  ASSERT_EQ(_VekGeldaScanForEnabledVirtualDevices(handle, locations, &count), VEK_SUCCESS);
  for (uint32_t i = 0; i < 4; ++i) {
    // Routing id 0x200 + 128 + 2i: device 16, function 2i.
    EXPECT_EQ(locations[i].DeviceFunction, VEK_DEVICE_FUNCTION(16, 2 * i)) << i;
    EXPECT_EQ(locations[i].Bus, 2);
    EXPECT_EQ(locations[i].Tag, 0xA55A5AA5u);
    EXPECT_EQ(locations[i].Virtual, 1);
    EXPECT_TRUE(_VekGeldaVirtIsVirtualDevice(&locations[i]));
    uint64_t halves[2];
    memcpy(halves, &locations[i], sizeof(halves));
    EXPECT_EQ(_VekGeldaGetVfNumber(halves[0], halves[1]), static_cast<int32_t>(i));
  }

  // Disabling gives the PF its BAR dword back from VF BAR 0.
  dev->function->Set32(kIov + 0x24, 0);
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 4, 0), VEK_SUCCESS);
  EXPECT_EQ(Config(kIov + 0x08) & 1, 0u);
  EXPECT_EQ(Config(kIov + 0x10) & 0xF, 0u);
  EXPECT_EQ(Config(0x14), 0u);
}

// A VF's routing id is the PF's + First VF Offset + i x VF Stride, a 16-bit
// sum that carries into the bus; the VF number is its inverse, and a
// location between two VFs or past the last routing id names none.
TEST_F(VfEnableTest, TheListingFollowsOffsetAndStrideAcrossTheBusAndItsInverseGivesTheNumber) {
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 4, 1), VEK_SUCCESS);
  struct Case {
    uint16_t offset, stride;
    uint32_t listed;
    uint8_t bus[4];
    uint8_t deviceFunction[4];
  } cases[] = {
      {0x80, 2, 4, {2, 2, 2, 2}, {0x10, 0x50, 0x90, 0xD0}},
      // 0x2FE, 0x2FF, then bus 3: 03:00.0 and 03:00.1.
      {0xFE, 1, 4, {2, 2, 3, 3}, {0xDF, 0xFF, 0x00, 0x20}},
      {0x100, 8, 4, {3, 3, 3, 3}, {0x00, 0x01, 0x02, 0x03}},
      // PF 0x200: 0xFDFE and 0xFDFE + 0x101, then past 0xFFFF.
      {0xFBFE, 0x101, 2, {0xFD, 0xFE, 0, 0}, {0xDF, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.offset << "/" << c.stride);
    dev->function->Set32(kIov + 0x14, c.offset | static_cast<uint32_t>(c.stride) << 16);
    uint32_t count = 0;
    DeviceLocation locations[4] = {};
    ASSERT_EQ(_VekGeldaScanForEnabledVirtualDevices(handle, locations, &count), VEK_SUCCESS);
    ASSERT_EQ(count, c.listed);
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(locations[i].Bus, c.bus[i]) << i;
      EXPECT_EQ(locations[i].DeviceFunction, c.deviceFunction[i]) << i;
      EXPECT_EQ(locations[i].PhysicalFunctionSlot, 0x02u) << i;
      uint64_t halves[2];
      memcpy(halves, &locations[i], sizeof(halves));
      EXPECT_EQ(_VekGeldaGetVfNumber(halves[0], halves[1]), static_cast<int32_t>(i)) << i;
    }
    // Between VF 0 and VF 1 (where the stride leaves a gap) and below VF 0.
    DeviceLocation between = locations[0];
    between.DeviceFunction =
        VEK_DEVICE_FUNCTION(VEK_LOCATION_DEVICE(between), VEK_LOCATION_FUNCTION(between) + 1);
    DeviceLocation below = locations[0];
    below.Bus = 2;
    below.DeviceFunction = 0x01;
    uint64_t halves[2];
    if (c.stride > 1) {
      memcpy(halves, &between, sizeof(halves));
      EXPECT_EQ(_VekGeldaGetVfNumber(halves[0], halves[1]), -1);
    }
    memcpy(halves, &below, sizeof(halves));
    EXPECT_EQ(_VekGeldaGetVfNumber(halves[0], halves[1]), -1);
  }
}

TEST_F(VfTest, WithoutTheCapabilityEnablingDoesNothingAndSaysSo) {
  dev->function->Set32(0x160, 0);  // the extended list ends before any SR-IOV capability
  size_t blocks = Blocks::Live().size();
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 2, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(dev->Peek(0x5B00) & 1, 0u);
  EXPECT_EQ(Blocks::Live().size(), blocks);  // the work buffer went back
  // Nothing to disable is no failure.
  ASSERT_EQ(_VekGeldaEnableVirtualDevices(handle, 2, 0), VEK_SUCCESS);
}

}  // namespace
}  // namespace geldatest
