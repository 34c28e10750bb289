// Loopback modes beyond MAC loopback: frames looped through the PHY and
// through a loopback plug, the mode the dispatcher chooses per member and
// PHY, the per-PHY register sequences, the SerDes scripts and line loopback.

#include <string.h>

#include "emulator/nic/gelda/gelda_dma_model.h"
#include "tests/module0/gelda_fixture.h"
#include "tests/module0/phy_access_log.h"

namespace geldatest {
namespace {

constexpr uint32_t kRctl = 0x0100;

// The controllers, by PCI device number.
enum Board : uint8_t {
  kGa04 = 0,    // member 7, an m88-style PHY (0x01410C20)
  kGa16 = 1,    // member 62, the ga35 PHY of type 6
  kGa20 = 2,    // member 68
  kGa19 = 3,    // member 67
  kFpga = 4,    // member 31 on a test board (0xF0F3)
  kGa15Serdes,  // member 60, SerDes
  kGa09,        // member 20, a ga35 PHY of type 4
  kGa02,        // member 3, the non-integrated PHY
};

class LoopbackModesTest : public GeldaTest {
 public:
  bool Helper() const override { return true; }
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga04-copper@02:00.0;ga16-copper@02:01.0;ga20-flash@02:02.0;"
        "ga19-copper@02:03.0;ga12-fpga@02:04.0;ga15-serdes@02:05.0;ga09-copper@02:06.0;"
        "ga02-copper@02:07.0"};
  }

  void OpenBoard(uint8_t board, bool traffic = false) {
    ASSERT_EQ(Open(traffic ? 0xB0000000 : 0x30000000, Location(2, board, 0)), VEK_SUCCESS);
    _VekGeldaDetectPhy(Adapter());
    if (!traffic) return;
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  }

  GeldaAdapterInterface* Block() { return _VekGeldaInterface(Adapter()); }
  emu::GeldaDmaModel* Dma(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaDmaModel>();
  }

  VekStatus ResetLinkWith(uint32_t mode, uint32_t forced) {
    LinkSettings settings = {};
    settings.Size = VEK_LINK_SETTINGS_SIZE;
    settings.AutoNegEnabled = 0;
    settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
    settings.ForcedSpeedDuplex = forced;
    settings.LoopbackMode = mode;
    return VekResetLink(handle, &settings, nullptr);
  }

  // True when a frame sent now comes back.
  bool Loops(uint8_t seed) {
    std::vector<uint8_t> frame(72, seed);
    frame[0] = 0x02;
    if (VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 72, 0, nullptr) != VEK_SUCCESS) {
      ADD_FAILURE() << "transmit failed";
      return false;
    }
    std::vector<uint8_t> got(256);
    uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
    if (VekReceiveDataOnQueue(handle, 0, got.data(), &size, &flags) != VEK_SUCCESS) return false;
    got.resize(size);
    EXPECT_EQ(got, frame);
    return true;
  }

  uint32_t ModeShown() {
    LinkState state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    return state.LoopbackMode;
  }
};

TEST_F(LoopbackModesTest, FramesLoopThroughThePhyUntilLoopbackIsCleared) {
  for (uint8_t board : {kGa04, kGa16, kGa20}) {
    SCOPED_TRACE(int{board});
    OpenBoard(board, true);
    ASSERT_EQ(ResetLinkWith(2, 0x20), VEK_SUCCESS);
    EXPECT_EQ(Block()->LoopbackMode, 2u);
    EXPECT_NE(Device(2, board)->phy->Stored(0) & 0x4000, 0);
    uint32_t rctl = 0;
    VekReadMacRegister32(handle, kRctl, &rctl);
    EXPECT_EQ(rctl & 0xC0, 0u);  // the MAC does not loop: the PHY does
    EXPECT_EQ(ModeShown(), 2u);
    for (uint8_t seed = 1; seed <= 3; ++seed) EXPECT_TRUE(Loops(seed));
    ASSERT_EQ(ResetLinkWith(0, 0x20), VEK_SUCCESS);
    EXPECT_EQ(Device(2, board)->phy->Stored(0) & 0x4000, 0);
    EXPECT_EQ(ModeShown(), 0u);
    EXPECT_FALSE(Loops(9));
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  EXPECT_EQ(Holding(), start);
}

TEST_F(LoopbackModesTest, FramesLoopThroughTheSerdesUntilLoopbackIsCleared) {
  OpenBoard(kGa15Serdes, true);
  EXPECT_FALSE(Loops(1));
  ASSERT_EQ(ResetLinkWith(3, 0x20), VEK_SUCCESS);
  EXPECT_EQ(Block()->LoopbackMode, 3u);
  EXPECT_EQ(ModeShown(), 3u);
  for (uint8_t seed = 2; seed <= 4; ++seed) EXPECT_TRUE(Loops(seed));
  ResetLinkWith(0, 0x20);
  EXPECT_EQ(ModeShown(), 0u);
  EXPECT_FALSE(Loops(5));
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(LoopbackModesTest, ExternalLoopbackNeedsThePlug) {
  OpenBoard(kGa04, true);
  ASSERT_EQ(ResetLinkWith(4, 0x8), VEK_SUCCESS);
  EXPECT_EQ(Block()->LoopbackMode, 4u);
  EXPECT_EQ(ModeShown(), 4u);  // neither the MAC nor the PHY shows it
  EXPECT_EQ(Device()->phy->Stored(0) & 0x4000, 0);
  uint32_t ctrl = 0;
  VekReadMacRegister32(handle, 0x0000, &ctrl);
  EXPECT_EQ(ctrl & 0x1B41, 0x1941u);  // forced 100 full
  EXPECT_FALSE(Loops(1));
  Dma(kGa04)->externalCable = true;
  EXPECT_TRUE(Loops(2));
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(LoopbackModesTest, TheDispatcherChoosesByMemberAndMedia) {
  struct Case {
    const char* what;
    uint8_t board;
    uint32_t mode, forced;
    bool ok;
    uint32_t stored, recordMode, recordForced;
  } cases[] = {
      {"transceiver on members 6-8 is PHY loopback", kGa04, 3, 0x20, true, 2, 2, 0x20},
      {"transceiver on other copper parts fails", kGa09, 3, 0x20, false, 0, 3, 0x20},
      {"transceiver on SerDes runs the SerDes script", kGa15Serdes, 3, 0x20, true, 3, 3, 0x20},
      {"PHY loopback on a test board is external at 10 full", kFpga, 2, 0x20, true, 4, 4, 0x2},
      {"PHY loopback at 100 on the ga35 PHY", kGa09, 2, 0x8, true, 2, 2, 0x8},
      {"MPHY loopback", kGa19, 5, 0x20, true, 5, 5, 0x20},
      {"external at 1000 by the PHY's script", kGa16, 4, 0x20, true, 4, 4, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard(c.board);
    Adapter()->Link.ForcedSpeedDuplex = c.forced;
    Adapter()->Link.LoopbackMode = c.mode;
    EXPECT_EQ(_VekGeldaSetLoopbackMode(handle, c.mode) == VEK_SUCCESS, c.ok);
    EXPECT_EQ(Block()->LoopbackMode, c.stored);
    EXPECT_EQ(Adapter()->Link.LoopbackMode, c.recordMode);
    EXPECT_EQ(Adapter()->Link.ForcedSpeedDuplex, c.recordForced);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  EXPECT_EQ(Holding(), start);
}

TEST_F(LoopbackModesTest, TheCallersRecordShowsTheModeSet) {
  struct Case {
    const char* what;
    uint8_t board;
    uint32_t mode, forced;
    bool ok;
    uint32_t mode_after, forced_after;
    uint8_t autoneg_after;
  } cases[] = {
      {"a test board loops externally at 10 full", kFpga, 2, 0x20, true, 4, 0x2, 0},
      {"mode 6 is refused and cleared", kGa04, 6, 0x20, false, 0, 0x20, 1},
      {"external at 1000 keeps its settings", kGa16, 4, 0x20, true, 4, 0x20, 1},
      {"and so it does after its own link reset", kGa04, 4, 0x20, true, 4, 0x20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard(c.board);
    LinkSettings settings = {};
    settings.Size = VEK_LINK_SETTINGS_SIZE;
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
    settings.ForcedSpeedDuplex = c.forced;
    settings.LoopbackMode = c.mode;
    EXPECT_EQ(VekResetLink(handle, &settings, nullptr) == VEK_SUCCESS, c.ok);
    EXPECT_EQ(settings.LoopbackMode, c.mode_after);
    EXPECT_EQ(settings.ForcedSpeedDuplex, c.forced_after);
    EXPECT_EQ(settings.AutoNegEnabled, c.autoneg_after);
    LinkSettings kept = {};
    kept.Size = VEK_LINK_SETTINGS_SIZE;
    ASSERT_EQ(VekGetLinkSettings(handle, &kept), VEK_SUCCESS);
    EXPECT_EQ(kept.LoopbackMode, c.mode_after);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LoopbackModesTest, ExternalLoopbackWithoutAScriptFallsBackTo100OnlyAtTheMaximum) {
  OpenBoard(kGa04);
  Hw()->phy_type = GELDA_PHY_TYPE_GA37;  // no gigabit script for it
  AccessLog log;
  log.Start(Adapter());
  EXPECT_EQ(_VekGeldaSetExternalLoopback(handle, 0x8000), VEK_SUCCESS);
  EXPECT_EQ(log.Values(Access::kPhy, 0), (std::vector<uint32_t>{0xA100, 0x2100}));
  EXPECT_EQ(Block()->LoopbackMode, 4u);
  _VekGeldaInterface(Adapter())->LoopbackMode = 0;
  log.entries.clear();
  EXPECT_NE(_VekGeldaSetExternalLoopback(handle, 0x20), VEK_SUCCESS);
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(Block()->LoopbackMode, 0u);
  EXPECT_NE(_VekGeldaSetExternalLoopback(handle, 0x4), VEK_SUCCESS);  // not a forced speed
}

// One expected write: its kind, page and register, and the bits of its value
// that the sequence fixes.
struct Step {
  Access::Kind kind;
  uint32_t page, reg, value, mask;
};

constexpr Step Mac(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF) {
  return {Access::kMac, 0, reg, value, mask};
}
constexpr Step Phy(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFF) {
  return {Access::kPhy, 0, reg, value, mask};
}
constexpr Step Paged(uint32_t page, uint32_t reg, uint32_t value, uint32_t mask = 0xFFFF) {
  return {Access::kPagedPhy, page, reg, value, mask};
}

void ExpectSequence(const std::vector<Access>& got, const std::vector<Step>& expected) {
  std::string log;
  for (const Access& a : got) log += Describe(a) + "\n";
  ASSERT_EQ(got.size(), expected.size()) << log;
  for (size_t i = 0; i < got.size(); ++i) {
    const Step& e = expected[i];
    EXPECT_TRUE(got[i].kind == e.kind && got[i].reg == e.reg &&
                (e.kind != Access::kPagedPhy || got[i].page == e.page) &&
                (got[i].value & e.mask) == e.value)
        << "write " << i << ": " << Describe(got[i]) << "\n"
        << log;
  }
}

// Forced device control at a speed: speed bits, full duplex and the link.
constexpr Step Forced(uint32_t bits) { return Mac(0x0000, bits, 0x1B01); }

const std::vector<Step> kReceiverOff = {Phy(29, 0x1F), Phy(30, 0x8FFC), Phy(29, 0x1A),
                                        Phy(30, 0x8FF0)};

std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LoopbackModesTest, EachRoutineWritesItsSequence) {
  using Routine = VekStatus (*)(VekAdapterHandle, uint32_t);
  const std::vector<Step> ga35At10 = {Phy(0, 0x4100), Phy(16, 0x4000, 0x4000), Forced(0x1801),
                                      Forced(0x1801)};
  struct Case {
    const char* what;
    Routine routine;
    uint32_t speed;
    uint32_t phyType, phyId;  // 0: as detected
    bool ok;
    std::vector<Step> steps;
  } cases[] = {
      {"ga35 at 100",
       _VekGeldaSetGa35PhyLoopback,
       100,
       0,
       0,
       true,
       {Phy(0, 0x6100), Forced(0x1901), Forced(0x1901)}},
      {"ga35 at 1000",
       _VekGeldaSetGa35PhyLoopback,
       1000,
       0,
       0,
       true,
       {Phy(0, 0x4140), Forced(0x1A01), Forced(0x1A01)}},
      {"ga35 at 10", _VekGeldaSetGa35PhyLoopback, 10, 0, 0, true, ga35At10},
      {"ga35 at 55", _VekGeldaSetGa35PhyLoopback, 55, 0, 0, false, {}},
      {"ga37 at 1000 loops at 100",
       _VekGeldaSetGa37PhyLoopback,
       1000,
       0,
       0,
       true,
       {Phy(0, 0x6100), Mac(0x0000, 0x1941, 0x1B41)}},
      {"ga37 at 55", _VekGeldaSetGa37PhyLoopback, 55, 0, 0, false, {}},
      {"LSI at 55 is gigabit", _VekGeldaSetLsiPhyLoopback, 55, 10, 0, true, {Phy(0, 0x4140)}},
      {"LSI type 11 first sets up the PHY",
       _VekGeldaSetLsiPhyLoopback,
       100,
       11,
       0,
       true,
       {Phy(21, 0, 0x8), Paged(776, 18, 1, 1), Paged(0, 19, 0x8001), Phy(0, 0x6100)}},
      {"Ath at 1000",
       _VekGeldaSetAthPhyLoopback,
       1000,
       9,
       0,
       true,
       {Phy(20, 0x2C), Phy(0, 0x4140), Phy(29, 0x29), Phy(30, 0), Phy(29, 0x11), Phy(30, 0),
        Phy(29, 0x0B), Phy(30, 0), Phy(29, 0x03), Phy(30, 0x03FF), Paged(769, 16, 0x21C0),
        Paged(776, 16, 0x0440), Paged(776, 18, 0x0101)}},
      {"ga52 at 55 programs and loops at 10", _VekGeldaSetGa52PhyLoopback, 55, 8, 0, true,
       Join({Paged(2, 21, 4, 7), Phy(0, 0x8000, 0x8000), Paged(769, 16, 0xC, 0xC),
             Paged(776, 16, 0x40, 0x40), Paged(769, 16, 0x40, 0x40), Paged(769, 20, 0x400, 0x400)},
            ga35At10)},
      {"ga53 at 100",
       _VekGeldaSetGa53PhyLoopback,
       100,
       0,
       0,
       true,
       {Phy(0x1830, 0x01CC), Phy(0x55, 0x1045), Phy(0, 0xA100), Phy(0, 0x6100)}},
      {"ga53 at 10",
       _VekGeldaSetGa53PhyLoopback,
       10,
       0,
       0,
       true,
       {Phy(0x1830, 0x01CC), Phy(0x55, 0x1044), Phy(0, 0x8100), Phy(0, 0x4100)}},
      {"ga53 at 55", _VekGeldaSetGa53PhyLoopback, 55, 0, 0, false, {Phy(0x1830, 0x01CC)}},
      {"ga20 at 100",
       _VekGa20SetGa35PhyLoopback,
       100,
       0,
       0,
       true,
       {Mac(0x0018, 0, 0xC00000), Forced(0x1901), Paged(2, 21, 0x4005, 0x4007), Phy(0, 0xE100),
        Phy(0, 0x6100)}},
      {"ga20 at 55", _VekGa20SetGa35PhyLoopback, 55, 0, 0, false, {}},
      {"integrated PHY at 10", _VekGeldaSetIntegratedM88PhyLoopback, 10, 0, 0, true,
       Join({Phy(0x10, 0x0808), Phy(0, 0x9140), Phy(0, 0x8140), Phy(0, 0x8100), Phy(0x14, 0x0C04),
             Phy(0, 0x8100), Phy(0, 0x4100), Mac(0x0000, 0x18C1, 0x1BC1)},
            kReceiverOff)},
      {"integrated PHY at 100", _VekGeldaSetIntegratedM88PhyLoopback, 100, 0, 0, true,
       Join({Phy(0x10, 0x0808), Phy(0, 0x9140), Phy(0, 0x8140), Phy(0, 0x8100), Phy(0x14, 0x0C14),
             Phy(0, 0xE100), Phy(0, 0x6100), Mac(0x0000, 0x19C1, 0x1BC1)},
            kReceiverOff)},
      {"a listed integrated PHY at 1000", _VekGeldaSetIntegratedM88PhyLoopback, 1000, 0, 0x01410DD0,
       true, Join({Phy(0x16, 0), Phy(0, 0x4140), Mac(0x0000, 0x1A81, 0x1BC1)}, kReceiverOff)},
      {"integrated PHY at 55 still turns the receiver off", _VekGeldaSetIntegratedM88PhyLoopback,
       55, 0, 0, false, kReceiverOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard(kGa04);
    if (c.phyType != 0) Hw()->phy_type = c.phyType;
    if (c.phyId != 0) Hw()->phy_id = c.phyId;
    uint32_t ctrl = 0;
    VekReadMacRegister32(handle, 0x0000, &ctrl);
    VekWriteMacRegister32(handle, 0x0000, ctrl & ~0xC0u);  // link and signal bits as written
    AccessLog log;
    log.Start(Adapter());
    EXPECT_EQ(c.routine(handle, c.speed) == VEK_SUCCESS, c.ok);
    log.Stop();
    ExpectSequence(log.entries, c.steps);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(LoopbackModesTest, TheFixedScriptsWriteTheirSequences) {
  using Script = void (*)(VekAdapterHandle);
  struct Case {
    const char* what;
    Script script;
    std::vector<Step> steps;
  } cases[] = {
      {"ga62 gigabit external",
       [](VekAdapterHandle h) {
         EXPECT_EQ(_VekGeldaEnableGa62ExternalLoopback1000(h), VEK_SUCCESS);
       },
       {Phy(0, 0x0140), Phy(9, 0x1A00), Phy(18, 0x0C10), Phy(18, 0x1C10), Phy(0x1F35, 0x0065),
        Phy(0x1837, 0x3F7C), Phy(0x1437, 0x3FDC), Phy(0x1237, 0x3F7C), Phy(0x1137, 0x3FDC)}},
      {"ga63 gigabit external",
       [](VekAdapterHandle h) {
         EXPECT_EQ(_VekGeldaEnableGa63ExternalLoopback1000(h), VEK_SUCCESS);
       },
       {Mac(0x0000, 0x40), Mac(0x0100, 0x803E), Mac(0x0018, 0x0DD0), Phy(0, 0x0140), Phy(9, 0x1A00),
        Phy(18, 0x0C10), Phy(18, 0x1C10), Phy(0x1F37, 0x0076), Phy(0x1F33, 1), Phy(0x1F33, 0)}},
      {"clock and carrier reset",
       [](VekAdapterHandle h) { EXPECT_EQ(_VekGeldaResetGa54ClkAndCrs(h), VEK_SUCCESS); },
       {Phy(20, 0x70, 0x70), Phy(16, 0x800, 0x800)}},
      {"receiver off",
       [](VekAdapterHandle h) { EXPECT_EQ(_VekGeldaDisableM88PhyReceiver(h), VEK_SUCCESS); },
       kReceiverOff},
      {"receiver on",
       [](VekAdapterHandle h) { EXPECT_EQ(_VekGeldaEnableM88PhyReceiver(h), VEK_SUCCESS); },
       {Phy(29, 0x1F), Phy(30, 0), Phy(29, 0x1A), Phy(30, 0)}},
  };
  OpenBoard(kGa04);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AccessLog log;
    log.Start(Adapter());
    c.script(handle);
    log.Stop();
    ExpectSequence(log.entries, c.steps);
  }
}

TEST_F(LoopbackModesTest, TheGa51LinkWaitEndsAtTheLinkOrAfterFiveSeconds) {
  OpenBoard(kGa16);
  uint64_t before = NowMs();
  EXPECT_EQ(_VekGeldaSetGa51PhyLoopback(handle, 1000), VEK_SUCCESS);
  EXPECT_LT(NowMs() - before, 1000u);  // the looped link shows at once
  Device(2, kGa16)->registers().faults.Set(emu::RegisterFault::Value(0x0008, 0, 0x3));
  before = NowMs();
  EXPECT_EQ(_VekGeldaSetGa51PhyLoopback(handle, 1000), VEK_SUCCESS);
  EXPECT_GE(NowMs() - before, 5000u);
  EXPECT_LT(NowMs() - before, 6000u);
  // The inner routine's refusal is the answer, after the same wait.
  EXPECT_NE(_VekGeldaSetGa51PhyLoopback(handle, 55), VEK_SUCCESS);
}

TEST_F(LoopbackModesTest, TheNonIntegratedPhyIsRetriedUntilItShowsLoopback) {
  OpenBoard(kGa02);
  AccessLog log;
  log.Start(Adapter());
  EXPECT_EQ(_VekGeldaSetPhyLoopback(handle, 1000), VEK_SUCCESS);
  log.Stop();
  EXPECT_EQ(Block()->LoopbackMode, 2u);
  EXPECT_EQ(log.Values(Access::kPhy, 0).front(), 0x8100u);
  EXPECT_EQ(Device(2, kGa02)->phy->Stored(0), 0x4100);
  // A PHY that never shows the loopback values is tried ten times.
  Device(2, kGa02)->phy->Store(20, 0);
  auto common = Device(2, kGa02)->phy->writeHook;
  Device(2, kGa02)->phy->writeHook = [common](emu::Clause22Phy& phy, unsigned page, unsigned reg,
                                              uint16_t value) {
    if (reg == 20) return true;  // register 20 drops its writes
    return common ? common(phy, page, reg, value) : false;
  };
  Block()->LoopbackMode = 0;
  uint8_t stopped = Adapter()->Stopped;
  log.Start(Adapter());
  EXPECT_NE(_VekGeldaSetPhyLoopback(handle, 1000), VEK_SUCCESS);
  log.Stop();
  size_t resets = 0;
  for (uint32_t value : log.Values(Access::kPhy, 0)) resets += value == 0x8100;
  EXPECT_EQ(resets, 10u);
  EXPECT_EQ(Block()->LoopbackMode, 0u);
  EXPECT_EQ(Adapter()->Stopped, stopped);  // the stopped flag as it was
}

TEST_F(LoopbackModesTest, SerdesLoopbackByMember) {
  struct Case {
    uint8_t board;
    bool pcsControl;  // 0x4200 written
  } cases[] = {{kGa19, true}, {kGa20, false}, {kGa15Serdes, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.board});
    OpenBoard(c.board);
    AccessLog log;
    log.Start(Adapter());
    EXPECT_EQ(_VekGeldaSetSerdesLoopback(handle), VEK_SUCCESS);
    log.Stop();
    EXPECT_EQ(Block()->LoopbackMode, 3u);
    EXPECT_EQ(log.Values(Access::kMac, 0x4200).empty(), !c.pcsControl);
    EXPECT_EQ(log.Values(Access::kMac, 0x0024), (std::vector<uint32_t>{0x0410}));
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // The link-down path forces the PCS link; the newer parts clear bit 16.
  OpenBoard(kGa20);
  Device(2, kGa20)->registers().faults.Set(emu::RegisterFault::Value(0x420C, 0, 0x10));
  VekWriteMacRegister32(handle, 0x4208, 0x10000);
  AccessLog log;
  log.Start(Adapter());
  EXPECT_EQ(_VekGeldaSetSerdesLoopback(handle), VEK_SUCCESS);
  log.Stop();
  std::vector<uint32_t> pcs = log.Values(Access::kMac, 0x4208);
  ASSERT_EQ(pcs.size(), 1u);
  EXPECT_EQ(pcs[0] & 0x1003F, 0x3Du);
  uint32_t ctrl = 0;
  VekReadMacRegister32(handle, 0x0000, &ctrl);
  EXPECT_NE(ctrl & 0x80, 0u);  // the signal forced
  // Member 62 writes the PCS link control without a link check.
  ASSERT_EQ(Close(), VEK_SUCCESS);
  OpenBoard(kGa16);
  log.Start(Adapter());
  EXPECT_EQ(_VekGeldaSetSerdesLoopback(handle), VEK_SUCCESS);
  log.Stop();
  uint32_t rctl = 0;
  VekReadMacRegister32(handle, kRctl, &rctl);
  EXPECT_EQ(rctl & 0xC0, 0xC0u);
  ASSERT_EQ(log.Values(Access::kMac, 0x4208).size(), 1u);
  EXPECT_EQ(log.Values(Access::kMac, 0x4208)[0] & 0x1003F, 0x3Du);
}

TEST_F(LoopbackModesTest, LineLoopbackSetsAndClearsOnlyBit14) {
  OpenBoard(kGa04);
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 1), VEK_NOT_IMPLEMENTED);  // no line loopback
  Hw()->phy_type = GELDA_PHY_TYPE_M88_8;
  ASSERT_EQ(VekWritePhyRegister16Ex(handle, 2, 21, 0x0125), VEK_SUCCESS);
  uint16_t value = 0;
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 1), VEK_SUCCESS);
  VekReadPhyRegister16Ex(handle, 2, 21, &value);
  EXPECT_EQ(value, 0x4125);
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 0), VEK_SUCCESS);
  VekReadPhyRegister16Ex(handle, 2, 21, &value);
  EXPECT_EQ(value, 0x0125);
  // Not while another loopback runs; turning it off still works.
  ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(Close(), VEK_SUCCESS);
  OpenBoard(kGa15Serdes);
  Hw()->phy_type = GELDA_PHY_TYPE_M88_8;
  EXPECT_EQ(_VekGeldaSetLineLoopback(handle, 1), VEK_NOT_IMPLEMENTED);  // not on SerDes
}

struct MphyWrite {
  uint32_t address, data;
  uint8_t lock;
  bool operator==(const MphyWrite& o) const {
    return address == o.address && data == o.data && lock == o.lock;
  }
};

std::vector<MphyWrite>& MphyWrites() {
  static std::vector<MphyWrite> writes;
  return writes;
}

VekStatus RecordMphyWrite(VekAdapterHandle, uint32_t address, uint32_t data, uint8_t lock) {
  MphyWrites().push_back({address, data, lock});
  return VEK_SUCCESS;
}

TEST_F(LoopbackModesTest, TheMphyScriptComesFromTheNvm) {
  OpenBoard(kGa19);
  Adapter()->Functions.WriteMphyRegister32 = RecordMphyWrite;
  std::vector<uint16_t>& nvm = Device(2, kGa19)->nvm.words;
  // Count 18 at 0x100: six triples from 0x102 on.
  const uint16_t script[] = {
      18,  0,               // the count, and a word the walk skips
      900, 0x1111, 0x2222,  // data before any address: skipped
      7,   0,      0,       // neither: skipped
      9,   0x0004, 0x4000,  // address 0x40000004, locked
      900, 0x5678, 0x9ABC,  // its data
      9,   0xC010, 0x4000,  // address 0x40000010, unlocked
      900, 0x0001, 0x0000,  // its data
      9,   0x0000, 0x5000,  // past the count
  };
  for (size_t i = 0; i < sizeof script / sizeof script[0]; ++i) nvm[0x100 + i] = script[i];
  struct Case {
    uint16_t pointer;
    std::vector<MphyWrite> writes;
  } cases[] = {
      {0, {}},
      {0xFFFF, {}},
      {0x100, {{0x40000004, 0x9ABC5678, 1}, {0x40000010, 0x00000001, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nvm[0x27] = c.pointer;
    MphyWrites().clear();
    EXPECT_EQ(_VekGeldaSetMphyGbeMode(handle), VEK_SUCCESS);
    EXPECT_EQ(MphyWrites(), c.writes);
  }
  // The MPHY's own address also opens the window in the MAC.
  nvm[0x100] = 21;  // one triple more
  AccessLog log;
  log.Start(Adapter());
  EXPECT_EQ(_VekGeldaSetMphyGbeMode(handle), VEK_SUCCESS);
  log.Stop();
  EXPECT_EQ(log.Values(Access::kMac, 0x0024), (std::vector<uint32_t>{0x50000000}));
}

}  // namespace
}  // namespace geldatest
