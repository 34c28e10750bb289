// The life of a ga04-family adapter: the one-time hardware initialisation
// at start and the InitFlags rule that decides it, the MAC reset and the
// register it goes through, stop, reset, PHY reset and release.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlAlias = 0x0004;
constexpr uint32_t kCtrlReset = 1u << 26;
constexpr uint32_t kManc = 0x5820;
constexpr uint32_t kMta = 0x5200;
constexpr uint32_t kVfta = 0x5600;

class LifecycleTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga04-copper@02:00.0;ga05-copper@02:01.0;ga04-fiber@02:02.0;"
        "ga05-serdes@02:03.0;ga06-copper@02:04.1"};
  }

  // Writes to a register since the log was last cleared, with bit set.
  size_t WritesWith(emu::GeldaDevice& device, uint32_t offset, uint32_t bits) const {
    size_t n = 0;
    for (const emu::RegisterAccess& a : device.registers().log) {
      if (a.write && a.offset == offset && (a.value & bits) == bits) ++n;
    }
    return n;
  }
  uint64_t LastWrite(emu::GeldaDevice& device, uint32_t offset) const {
    uint64_t value = ~0ull;
    for (const emu::RegisterAccess& a : device.registers().log) {
      if (a.write && a.offset == offset) value = a.value;
    }
    return value;
  }
};

class HelperLifecycleTest : public LifecycleTest {
 public:
  bool Helper() const override { return true; }
};

TEST_F(LifecycleTest, StartInitialisesTheHardwareOnce) {
  auto device = Device();
  for (uint32_t i = 0; i < 128; ++i) {
    device->Poke(kMta + 4 * i, 0xFFFFFFFF);
    device->Poke(kVfta + 4 * i, 0xFFFFFFFF);
  }
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->Stopped, 1);
  EXPECT_EQ(Adapter()->HardwareInitialized, 0);
  unsigned resets = device->deviceResets;
  device->Poke(0x3828, 0xFFFFFFFF);
  device->Poke(0x405C, 77);

  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->Stopped, 0);
  EXPECT_EQ(Adapter()->HardwareInitialized, 1);
  EXPECT_EQ(device->deviceResets, resets + 1);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(memcmp(Hw()->perm_mac_addr, mac, 6), 0);
  EXPECT_EQ(device->Peek(0x5400), 0x33221100u);
  // The initialisation ends with the receive unit off, which takes the
  // addresses' valid bits away until the unit is enabled.
  EXPECT_EQ(device->Peek(0x5404), 0x00005544u);
  for (uint32_t i = 0; i < 128; ++i) {
    ASSERT_EQ(device->Peek(kMta + 4 * i), 0u) << i;
    ASSERT_EQ(device->Peek(kVfta + 4 * i), 0u) << i;
  }
  EXPECT_EQ(device->Peek(0x3828), 0x01010000u);
  EXPECT_EQ(device->Peek(0x405C), 0u);

  // A started adapter starts again without touching anything.
  size_t accesses = device->registers().log.size();
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(device->registers().log.size(), accesses);

  // Stop, then start: the hardware stays initialised.
  uint64_t before = NowMs();
  EXPECT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->Stopped, 1);
  EXPECT_GE(NowMs() - before, 500u);
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets + 1);
}

TEST_F(HelperLifecycleTest, TheTopByteOfTheFlagsDecidesTheHardwareInitialisation) {
  // The test is on the stored flags, where bit 31 has brought bit 30: a
  // plain 0x80 never reaches it, and 0x90 arrives as 0xD0.
  struct Case {
    uint32_t flags;
    bool initialises;
  } cases[] = {
      {0x30000000, true},  {0x01000000, true}, {0x00FFFFFF, false}, {0xD0000000, false},
      {0x90000000, false}, {0x80000000, true}, {0xC0000000, true},  {0xF0000000, true},
  };
  auto device = Device();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    ASSERT_EQ(Open(c.flags & ~0x6u), VEK_SUCCESS);
    unsigned resets = device->deviceResets;
    // With bit 31 the start may stop later, at the transmit and receive
    // resources; the initialisation comes first.
    VekStartAdapter(handle);
    EXPECT_EQ(Adapter()->HardwareInitialized, c.initialises ? 1 : 0);
    EXPECT_EQ(device->deviceResets, resets + (c.initialises ? 1u : 0u));
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LifecycleTest, TheMacResetGoesThroughTheRegisterTheTypeUses) {
  // Types 6 and 8 reset through the alias; the others through the I/O BAR,
  // which without port access falls back to the register window.
  struct Case {
    uint8_t device, function;
    uint32_t macType;
    uint32_t resetAt, notAt;
  } cases[] = {
      {0, 0, 4, kCtrl, kCtrlAlias}, {1, 0, 7, kCtrl, kCtrlAlias}, {2, 0, 5, kCtrl, kCtrlAlias},
      {3, 0, 6, kCtrlAlias, kCtrl}, {4, 1, 8, kCtrlAlias, kCtrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.macType);
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, c.function)), VEK_SUCCESS);
    EXPECT_EQ(Hw()->mac_type, c.macType);
    auto device = Device(2, c.device, c.function);
    unsigned resets = device->deviceResets;
    device->registers().log.clear();
    uint64_t before = NowMs();
    EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
    EXPECT_GE(NowMs() - before, 15u);
    EXPECT_EQ(device->deviceResets, resets + 1);
    EXPECT_EQ(WritesWith(*device, c.resetAt, kCtrlReset), 1u);
    EXPECT_EQ(WritesWith(*device, c.notAt, kCtrlReset), 0u);
    // Interrupts masked, receive off, the transmit side paused first.
    EXPECT_EQ(WritesWith(*device, 0x00D8, 0xFFFFFFFF), 2u);
    EXPECT_EQ(LastWrite(*device, 0x0100), 0u);
    EXPECT_EQ(LastWrite(*device, 0x0400), 8u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LifecycleTest, TheSecondPortFlipsTheLastAddressBit) {
  ASSERT_EQ(Open(0x30000000, Location(2, 4, 1)), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Hw()->lan_function, 1);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x54};
  EXPECT_EQ(memcmp(Hw()->perm_mac_addr, mac, 6), 0);
  uint8_t read[6] = {};
  EXPECT_EQ(VekReadAdapterMacAddress(handle, read), VEK_SUCCESS);
  EXPECT_EQ(memcmp(read, mac, 6), 0);
  // The hardware code's own read from the NVM gives the same.
  _VekGeldaInitNvmParams(Adapter());
  memset(Hw()->perm_mac_addr, 0, 6);
  EXPECT_EQ(gelda_read_mac_addr(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(memcmp(Hw()->perm_mac_addr, mac, 6), 0);
  EXPECT_EQ(memcmp(Hw()->mac_addr, mac, 6), 0);
}

TEST_F(LifecycleTest, ResetAdapterInitialisesTheHardwareAgain) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  auto device = Device();
  unsigned resets = device->deviceResets;
  Adapter()->Link.AutoNegAdvertisedSpeedDuplex = 0x8;
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets + 1);
  EXPECT_EQ(Adapter()->HardwareInitialized, 1);
  EXPECT_EQ(Adapter()->Stopped, 0);
  EXPECT_EQ(Adapter()->Link.AutoNegAdvertisedSpeedDuplex, 0x2Fu);
}

TEST_F(HelperLifecycleTest, ResetPhyPulsesTheResetLine) {
  ASSERT_EQ(Open(0xB0000000), VEK_SUCCESS);
  auto device = Device();
  // The family has no reset-block test: the manageability bit that blocks
  // PHY resets on later generations changes nothing here.
  for (uint32_t manc : {0u, 1u << 18}) {
    device->Poke(kManc, manc);
    unsigned phyResets = device->phyResets;
    uint64_t before = NowMs();
    EXPECT_EQ(VekResetPhy(handle), VEK_SUCCESS);
    EXPECT_EQ(device->phyResets, phyResets + 1);
    EXPECT_GE(NowMs() - before, 20u);  // the reset delay and the configuration wait
  }
}

TEST_F(LifecycleTest, ResetPhyWithoutAPhyIdIsRefused) {
  ASSERT_EQ(Open(0x30000000, Location(2, 2, 0)), VEK_SUCCESS);  // fibre, no PHY
  EXPECT_EQ(Hw()->phy_id, 0u);
  EXPECT_EQ(VekResetPhy(handle), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(HelperLifecycleTest, ReleaseAfterFullSetUpResetsAndGivesEverythingBack) {
  ASSERT_EQ(Open(0xB0000000), VEK_SUCCESS);
  _VekGeldaInitHardware(Adapter());
  auto device = Device();
  unsigned resets = device->deviceResets;
  unsigned phyResets = device->phyResets;
  uint64_t before = NowMs();
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_GE(NowMs() - before, 510u);  // the stop's 500 ms and 10 ms more
  EXPECT_EQ(device->deviceResets, resets + 1);
  EXPECT_EQ(device->phyResets, phyResets + 1);
  EXPECT_EQ(Holding(), start);
}

TEST_F(LifecycleTest, ReleaseWithoutTransmitSetUpLeavesTheHardwareAlone) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  auto device = Device();
  unsigned resets = device->deviceResets;
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
