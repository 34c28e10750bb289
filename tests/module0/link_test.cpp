// Links of the ga04 family as the library sets them up and reports them:
// copper auto-negotiation and forced speeds with the wait for link, flow
// control resolved with the partner, the fibre and SerDes link checks with
// their two-step latch, the SerDes amplitude and VCO settings, the default
// link settings, the link state record and ResetLink.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlRxPause = 1u << 27;
constexpr uint32_t kCtrlTxPause = 1u << 28;
constexpr uint32_t kTxcw = 0x0178;

std::string Presets() {
  return "nic.gelda=ga04-copper@02:00.0;ga04-fiber@02:02.0;ga05-serdes@02:03.0";
}

class LinkTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {Presets()}; }
  bool Helper() const override { return true; }

  // The adapter opened with full set-up and its hardware initialised.
  void OpenFull(uint8_t device = 0) {
    ASSERT_EQ(Open(0xB0000000, Location(2, device, 0)), VEK_SUCCESS);
    _VekGeldaInitHardware(Adapter());
  }

  LinkState State() {
    LinkState state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    return state;
  }

  LinkSettings Link(uint8_t autoneg, uint32_t advertised, uint32_t flowControl, uint32_t forced,
                    uint8_t wait) {
    LinkSettings settings = {};
    EXPECT_EQ(VekGetLinkSettings(handle, &settings), VEK_SUCCESS);
    settings.AutoNegEnabled = autoneg;
    settings.AutoNegAdvertisedSpeedDuplex = advertised;
    settings.AutoNegAdvertisedFlowControl = flowControl;
    settings.ForcedSpeedDuplex = forced;
    settings.WaitForAutoNeg = wait;
    return settings;
  }

  size_t PhyWrites(unsigned reg, uint8_t device = 0) {
    size_t n = 0;
    for (const auto& t : Device(2, device)->mdic.log) {
      if (t.op == emu::MdioOp::kWrite22 && t.reg == reg) ++n;
    }
    return n;
  }
};

TEST_F(LinkTest, ResetLinkBringsTheCopperLinkUpAtTheResolvedSpeed) {
  OpenFull();
  struct Case {
    uint8_t autoneg;
    uint32_t advertised, flowControl, forced;
    bool partnerGigabit;
    uint16_t partnerAbilities;
    uint32_t speedDuplex, flow;
  } cases[] = {
      {1, 0x2F, 3, 0xFFFF, true, 0x05E1, 0x20, 3},   // 1000 full, pause both ways
      {1, 0x2F, 0, 0xFFFF, true, 0x05E1, 0x20, 0},   // no flow control asked for
      {1, 0x2F, 1, 0xFFFF, true, 0x05E1, 0x20, 1},   // receive pause only
      {1, 0x0F, 3, 0xFFFF, true, 0x05E1, 0x08, 3},   // no 1000 advertised: 100 full
      {1, 0x2F, 3, 0xFFFF, false, 0x04A1, 0x04, 0},  // 100 half: no flow control
      {0, 0x2F, 0, 0x08, true, 0x05E1, 0x08, 0},     // forced 100 full
      {0, 0x2F, 0, 0x02, true, 0x05E1, 0x02, 0},     // forced 10 full
  };
  auto device = Device();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "advertise 0x" << std::hex << c.advertised << " forced 0x"
                                    << c.forced << " partner 0x" << c.partnerAbilities);
    emu::LinkPartner partner;
    partner.abilities = c.partnerAbilities;
    partner.gigFull = c.partnerGigabit;
    device->phy->SetPartner(partner);
    LinkSettings settings = Link(c.autoneg, c.advertised, c.flowControl, c.forced, 1);
    LinkState state = {};
    state.Size = sizeof(state);
    uint64_t before = NowMs();
    ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
    EXPECT_LT(NowMs() - before, 4500u);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.MediaPresent, 1);
    EXPECT_EQ(state.LinkSpeedDuplex, c.speedDuplex);
    EXPECT_EQ(state.MediaType, 0u);
    if (c.autoneg) {
      // The flow control the MAC runs with follows the resolution.
      EXPECT_EQ(state.LinkFlowControl, c.flow);
      uint32_t ctrl = device->Peek(kCtrl);
      EXPECT_EQ((ctrl & kCtrlRxPause) != 0, c.flow == 1 || c.flow == 3);
      EXPECT_EQ((ctrl & kCtrlTxPause) != 0, c.flow == 2 || c.flow == 3);
    }
    // The caller's loopback field comes back as it went in.
    EXPECT_EQ(settings.LoopbackMode, 0u);
  }
}

TEST_F(LinkTest, FlowControlIsResolvedFromBothAdvertisements) {
  OpenFull();
  auto device = Device();
  struct Case {
    uint16_t own, partner;
    uint32_t requested, current;
  } cases[] = {
      {0x400, 0x400, 3, 3}, {0x400, 0x400, 1, 1}, {0xC00, 0x800, 3, 1}, {0x800, 0xC00, 3, 2},
      {0xC00, 0xC00, 2, 1}, {0x000, 0x400, 3, 0}, {0x400, 0x000, 3, 0}, {0x800, 0x800, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.own << "/" << c.partner << "/" << c.requested);
    emu::LinkPartner partner;
    partner.abilities = static_cast<uint16_t>(0x01E1 | c.partner);
    device->phy->SetPartner(partner);
    ASSERT_EQ(gelda_write_phy_reg(Hw(), 4, static_cast<uint16_t>(0x01E1 | c.own)), GELDA_SUCCESS);
    AdvanceMs(2000);
    Hw()->fc_requested_mode = c.requested;
    Hw()->fc_current_mode = c.requested;
    EXPECT_EQ(gelda_config_fc_after_link_up_generic(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->fc_current_mode, c.current);
  }
  // Before the negotiation completes nothing is resolved.
  device->phy->autonegNever = true;
  device->phy->SetPartner(emu::LinkPartner());
  Hw()->fc_current_mode = 2;
  EXPECT_EQ(gelda_config_fc_after_link_up_generic(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->fc_current_mode, 2u);
}

class NoPartnerLinkTest : public LinkTest {
 public:
  std::vector<std::string> Settings() const override {
    return {Presets(), "nic.gelda_partner=none"};
  }
};

TEST_F(NoPartnerLinkTest, WithoutAPartnerResetLinkReportsNoLinkAfterItsWait) {
  OpenFull();
  struct Case {
    uint8_t wait;
    uint64_t atLeastMs, belowMs;
  } cases[] = {{0, 0, 100}, {1, 4500, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.wait));
    LinkSettings settings = Link(1, 0x2F, 0, 0xFFFF, c.wait);
    uint64_t before = NowMs();
    EXPECT_EQ(VekResetLink(handle, &settings, nullptr), VEK_ADAPTER_NO_LINK);
    EXPECT_GE(NowMs() - before, c.atLeastMs);
    EXPECT_LT(NowMs() - before, c.belowMs);
    EXPECT_EQ(settings.LoopbackMode, 0u);
  }
  EXPECT_EQ(State().LinkEstablished, 0);
  EXPECT_EQ(State().LinkSpeedDuplex, 0xFFFFu);
}

TEST_F(LinkTest, ResetLinkWithoutAWaitReportsNoLinkWhileTheNegotiationRuns) {
  OpenFull();
  LinkSettings settings = Link(1, 0x2F, 3, 0xFFFF, 0);
  EXPECT_EQ(VekResetLink(handle, &settings, nullptr), VEK_ADAPTER_NO_LINK);
  AdvanceMs(2000);
  LinkState state = State();
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x20u);
}

TEST_F(LinkTest, ResetLinkWithALoopbackModeSkipsTheLinkSetUp) {
  OpenFull();
  auto device = Device();
  device->mdic.log.clear();
  device->registers().log.clear();
  LinkSettings settings = Link(1, 0x2F, 3, 0xFFFF, 1);
  settings.LoopbackMode = 2;
  VekResetLink(handle, &settings, nullptr);
  // The PHY goes into loopback instead of negotiating: no restart of the
  // negotiation, and no advertisement written.
  for (const auto& t : device->mdic.log) {
    if (t.op != emu::MdioOp::kWrite22) continue;
    EXPECT_NE(t.reg, 4u);
    if (t.reg == 0) {
      EXPECT_EQ(t.data & 0x0200, 0);
    }
  }
  EXPECT_NE(device->phy->Stored(0) & 0x4000, 0);
  EXPECT_EQ(device->registers().Count(kTxcw, true), 0u);
}

TEST_F(LinkTest, TheDefaultSettingsFollowTheMedia) {
  struct Case {
    uint8_t device;
    uint32_t media, advertised, forced;
  } cases[] = {{0, 0, 0x2F, 0xFFFF}, {2, 1, 0x20, 0x20}, {3, 3, 0x20, 0x20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.device));
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, 0)), VEK_SUCCESS);
    LinkSettings settings = {};
    ASSERT_EQ(VekGetLinkSettings(handle, &settings), VEK_SUCCESS);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, c.advertised);
    EXPECT_EQ(settings.ForcedSpeedDuplex, c.forced);
    EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 0u);
    EXPECT_EQ(settings.LoopbackMode, 0xFFFFu);
    EXPECT_EQ(settings.WaitForAutoNeg, 0);
    EXPECT_EQ(VekGetMediaType(handle), c.media);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LinkTest, TheFibreCheckForcesTheLinkOnlyOnTheSecondCallWithoutConfiguration) {
  // A partner that sends no configuration: signal, no /C/.
  auto device = Device(2, 2);
  device->serialPartner = emu::SerialPartner::kForced;
  ASSERT_EQ(Open(0x30000000, Location(2, 2, 0)), VEK_SUCCESS);
  ASSERT_EQ(gelda_commit_fc_settings_generic(Hw()), GELDA_SUCCESS);
  Hw()->autoneg_failed = 0;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->autoneg_failed, 1);
  EXPECT_EQ(device->Peek(kCtrl) & 0x41, 0u);
  EXPECT_NE(device->Peek(kTxcw) & (1u << 31), 0u);
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(kCtrl) & 0x41, 0x41u);
  EXPECT_EQ(device->Peek(kTxcw) & (1u << 31), 0u);
  LinkState state = State();
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x20u);
  EXPECT_EQ(state.MediaType, 1u);
  // The partner starts negotiating: the forced link is given up.
  device->serialPartner = emu::SerialPartner::kNegotiates;
  AdvanceMs(10);
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(kCtrl) & 0x40, 0u);
  EXPECT_NE(device->Peek(kTxcw) & (1u << 31), 0u);
  EXPECT_EQ(Hw()->serdes_link_up, 1);
}

TEST_F(LinkTest, TheFibreSetUpPollsAtMostHalfASecond) {
  struct Case {
    emu::SerialPartner partner;
    uint64_t atLeastMs, belowMs;
    uint8_t link;
  } cases[] = {
      {emu::SerialPartner::kNegotiates, 0, 50, 1},
      // Signal without configuration: the poll gives up after 500 ms, and
      // the link check forces the link at its second look.
      {emu::SerialPartner::kForced, 500, 520, 1},
      // No signal: the set-up gives up at once.
      {emu::SerialPartner::kNothing, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.partner));
    Device(2, 2)->serialPartner = c.partner;
    ASSERT_EQ(Open(0x30000000, Location(2, 2, 0)), VEK_SUCCESS);
    Hw()->fc_requested_mode = 0;
    uint64_t before = NowMs();
    EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
    EXPECT_GE(NowMs() - before, c.atLeastMs);
    EXPECT_LT(NowMs() - before, c.belowMs);
    EXPECT_EQ(State().LinkEstablished, c.link);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LinkTest, TheSerdesSetUpSetsTheAmplitudeBeforeTheVcoSpeed) {
  auto device = Device(2, 3);
  device->phyIndexed[5] = 0x0100 | 0x0001;
  device->phyIndexed[4] = 0x0002;
  device->phy->Store(29, 0x0012);
  OpenFull(3);
  // The amplitude from NVM word 6 (bits 0-3), then register 29/30 pairs,
  // and register 29 back as it was.
  std::vector<std::pair<unsigned, uint16_t>> writes;
  for (const auto& t : device->mdic.log) {
    if (t.op == emu::MdioOp::kWrite22) writes.emplace_back(t.reg, t.data);
  }
  std::vector<std::pair<unsigned, uint16_t>> expected = {{26, 0x0007}, {29, 0x0005}, {30, 0x0001},
                                                         {29, 0x0004}, {30, 0x0802}, {29, 0x0012}};
  ASSERT_GE(writes.size(), expected.size());
  writes.resize(expected.size());
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(device->phyIndexed[5], 0x0001);
  EXPECT_EQ(device->phyIndexed[4], 0x0802);
  // The internal SerDes link reports from its own check.
  AdvanceMs(10);
  LinkState state = State();
  EXPECT_EQ(state.MediaType, 3u);
  EXPECT_EQ(state.LinkEstablished, Hw()->serdes_link_up);
}

TEST_F(LinkTest, NoAmplitudeWordLeavesTheAmplitudeAlone) {
  auto device = Device(2, 3);
  device->nvm.words[6] = 0xFFFF;
  OpenFull(3);
  EXPECT_EQ(PhyWrites(26, 3), 0u);
  EXPECT_EQ(PhyWrites(29, 3), 3u);
}

TEST_F(LinkTest, TheLinkChangeBitIsReadOnce) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  AdvanceMs(2000);
  EXPECT_EQ(VekHasLinkChanged(handle), 1);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  EXPECT_EQ(State().LinkEstablished, 1);
}

// A controller that has left the bus has no link state to report: the
// query fails, whatever road reaches its registers and whatever its media,
// and a link reset fails rather than report no link.
TEST_F(LinkTest, AControllerOffTheBusHasNoLinkStateOnAnyRoad) {
  struct Case {
    const char* what;
    uint8_t device;
    uint32_t registerMode;  // VekSetIoMode: 0 memory, 1 I/O BAR
  } cases[] = {
      {"copper over memory", 0, 0},
      {"copper over the I/O BAR", 0, 1},
      {"fibre over memory", 2, 0},
      {"SerDes over memory", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, 0)), VEK_SUCCESS);
    if (c.registerMode != 0) {
      ASSERT_EQ(VekSetIoMode(handle, c.registerMode, 0), VEK_SUCCESS);
    }
    Device(2, c.device)->function->FallOffBus();
    LinkState state = {};
    state.Size = sizeof(state);
    VekStatus status = VekGetLinkState(handle, &state);
    EXPECT_NE(status, VEK_SUCCESS);
    EXPECT_NE(status, VEK_ADAPTER_NO_LINK);
    status = VekResetLink(handle, nullptr, nullptr);
    EXPECT_NE(status, VEK_SUCCESS);
    EXPECT_NE(status, VEK_ADAPTER_NO_LINK);
  }
}

}  // namespace
}  // namespace geldatest
