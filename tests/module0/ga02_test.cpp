// The ga02 family: ga02 with its PHY on bit-banged MDIO frames and the
// ten-bit-interface work-around, ga03 on MDIC with its odd VLAN word, and
// the fibre board; their tables, resets, links and the polarity work-around
// of forced 10 Mb/s links.

#include "emulator/nic/gelda/gelda_ga02_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlMdioData = 1u << 20;
constexpr uint32_t kCtrlMdioClock = 1u << 21;

class Ga02Test : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga02-copper@02:00.0;ga02-fiber@02:01.0;ga03-copper@02:02.0"};
  }
  bool Helper() const override { return true; }

  void OpenGa02(uint8_t device) {
    ASSERT_EQ(Open(0x30000000, Location(2, device, 0)), VEK_SUCCESS);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }

  // The data line at each rising clock edge of the device-control writes
  // since the log was cleared.
  std::vector<int> ClockedBits(emu::GeldaDevice& device) const {
    std::vector<int> bits;
    bool clock = false;
    for (const auto& a : device.registers().log) {
      if (!a.write || a.offset != kCtrl) continue;
      bool now = (a.value & kCtrlMdioClock) != 0;
      if (now && !clock) bits.push_back((a.value & kCtrlMdioData) != 0 ? 1 : 0);
      clock = now;
    }
    return bits;
  }
};

TEST_F(Ga02Test, EachBoardGetsItsMediaTablesAndPhy) {
  struct Case {
    uint8_t device;
    uint32_t macType, media, phyType, phyId;
    int (*readReg)(GeldaHw*, uint32_t, uint16_t*);
    int (*checkForLink)(GeldaHw*);
    bool tbi;  // compatibility left as it was (not forced off)
  } cases[] = {
      {0, 2, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88, 0x01410C50, gelda_read_phy_reg_ga02,
       gelda_check_for_copper_link_ga02, true},
      {1, 2, GELDA_MEDIA_FIBER, GELDA_PHY_TYPE_NONE, 0, gelda_null_read_reg,
       gelda_check_for_fiber_link_ga02, false},
      {2, 3, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88, 0x01410C30, gelda_read_phy_reg_m88,
       gelda_check_for_copper_link_ga02, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.device));
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, 0)), VEK_SUCCESS);
    Hw()->dev_spec.ga02.tbi_flags = GELDA_TBI_COMPATIBILITY_ENABLED;
    Hw()->phy_id = 0;
    gelda_init_mac_ops_generic(Hw());
    gelda_init_phy_ops_generic(Hw());
    gelda_init_nvm_ops_generic(Hw());
    gelda_init_function_pointers_ga02(Hw());
    EXPECT_EQ(gelda_init_mac_params(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(gelda_init_nvm_params(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->media_type, c.media);
    EXPECT_EQ(hw->phy_type, c.phyType);
    EXPECT_EQ(hw->phy_id, c.phyId);
    EXPECT_EQ(hw->phy_ops.read_reg, c.readReg);
    EXPECT_EQ(hw->mac_ops.check_for_link, c.checkForLink);
    EXPECT_EQ(hw->mac_ops.write_vfta, gelda_write_vfta_ga02);
    EXPECT_EQ(hw->nvm_word_size, 64);
    EXPECT_EQ((hw->dev_spec.ga02.tbi_flags & GELDA_TBI_COMPATIBILITY_ENABLED) != 0,
              c.tbi || c.macType == 3);
    EXPECT_EQ(gelda_tbi_compatibility_enabled_ga02(hw), c.tbi);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga02Test, AWriteFrameIsThePreambleThenStartOpcodeAddressesAndData) {
  OpenGa02(0);
  auto device = Device(2, 0);
  auto* model = device->Behaviour<emu::GeldaGa02Model>();
  device->registers().log.clear();
  model->decoder.frames.clear();
  Hw()->phy_addr = 1;
  EXPECT_EQ(gelda_write_phy_reg(Hw(), 0, 0x1234), GELDA_SUCCESS);
  std::vector<int> bits = ClockedBits(*device);
  ASSERT_EQ(bits.size(), 64u);
  uint32_t first = 0, second = 0;
  for (int i = 0; i < 32; ++i) first = first << 1 | bits[i];
  for (int i = 32; i < 64; ++i) second = second << 1 | bits[i];
  EXPECT_EQ(first, 0xFFFFFFFFu);
  EXPECT_EQ(second, 0x50821234u);
  ASSERT_EQ(model->decoder.frames.size(), 1u);
  EXPECT_EQ(model->decoder.frames[0].op, emu::MdioOp::kWrite22);
  EXPECT_EQ(model->decoder.frames[0].data, 0x1234);

  // A read comes back from the PHY the frame addressed.
  uint16_t value = 0;
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 2, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x0141);
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 3, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x0C50);
  // A register beyond 31 never reaches the lines.
  device->registers().log.clear();
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 32, &value), GELDA_ERR_PARAM);
  EXPECT_EQ(gelda_write_phy_reg(Hw(), 32, 0), GELDA_ERR_PARAM);
  EXPECT_TRUE(device->registers().log.empty());
}

TEST_F(Ga02Test, ThePhyResetIsThePinOfTheExtendedControlRegister) {
  OpenGa02(0);
  auto device = Device(2, 0);
  unsigned pulses = device->Behaviour<emu::GeldaGa02Model>()->phyResetPulses;
  EXPECT_GE(pulses, 1u);  // the initialisation's own reset
  EXPECT_EQ(gelda_phy_hw_reset(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Behaviour<emu::GeldaGa02Model>()->phyResetPulses, pulses + 1);
  // Refused resets are not pulsed.
  Hw()->phy_reset_disabled = true;
  EXPECT_EQ(gelda_phy_hw_reset(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Behaviour<emu::GeldaGa02Model>()->phyResetPulses, pulses + 1);
}

TEST_F(Ga02Test, CopperLinksComeUpOnBothMembers) {
  for (uint8_t board : {0, 2}) {
    SCOPED_TRACE(int(board));
    OpenGa02(board);
    auto device = Device(2, board);
    unsigned resets = device->deviceResets;
    EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(device->deviceResets, resets + 1);
    AdvanceMs(5);
    Hw()->autoneg_enabled = 1;
    Hw()->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
    Hw()->fc_requested_mode = GELDA_FC_FULL;
    Hw()->wait_for_link = true;
    EXPECT_EQ(gelda_init_hw(Hw()), GELDA_SUCCESS);
    uint16_t speed = 0, duplex = 0;
    EXPECT_EQ(gelda_get_speed_and_duplex(Hw(), &speed, &duplex), GELDA_SUCCESS);
    EXPECT_EQ(speed, GELDA_SPEED_1000);
    EXPECT_EQ(duplex, GELDA_FULL_DUPLEX);
    if (board == 0) {
      // The MAC takes the PHY's resolution: forced 1000 full.
      uint32_t ctrl = device->Peek(kCtrl);
      EXPECT_EQ(ctrl & 0x1B01, 0x1A01u);
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga02Test, StoreBadPacketFollowsTheLinkSpeedOnlyWithTbiCompatibility) {
  OpenGa02(0);
  gelda_set_tbi_sbp_ga02(Hw(), true);
  EXPECT_FALSE(gelda_tbi_sbp_enabled_ga02(Hw()));
  gelda_set_tbi_compatibility_ga02(Hw(), true);
  gelda_set_tbi_sbp_ga02(Hw(), true);
  EXPECT_TRUE(gelda_tbi_sbp_enabled_ga02(Hw()));
  // A 1000 Mb/s link check switches it on in RCTL, and the reset off.
  auto device = Device(2, 0);
  gelda_set_tbi_sbp_ga02(Hw(), false);
  Hw()->autoneg_enabled = 1;
  Hw()->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
  Hw()->wait_for_link = true;
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
  Hw()->link_check_needed = 1;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_TRUE(gelda_tbi_sbp_enabled_ga02(Hw()));
  EXPECT_NE(device->Peek(0x100) & 0x4, 0u);
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_FALSE(gelda_tbi_sbp_enabled_ga02(Hw()));

  // The statistics correction of a frame the work-around let in.
  gelda_set_tbi_sbp_ga02(Hw(), true);
  uint64_t stats[84] = {};
  stats[0] = 5;
  stats[21] = 1;
  uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  gelda_tbi_adjust_stats_ga02(Hw(), stats, 65, broadcast, 1518);
  EXPECT_EQ(stats[0], 4u);
  EXPECT_EQ(stats[26], 1u);
  EXPECT_EQ(stats[30], 64u);
  EXPECT_EQ(stats[27], 1u);
  EXPECT_EQ(stats[20], 1u);
  EXPECT_EQ(stats[21], 0u);
  // No counter goes below zero.
  uint8_t multicast[6] = {0x01, 0, 0x5E, 0, 0, 1};
  gelda_tbi_adjust_stats_ga02(Hw(), stats, 128, multicast, 127);
  EXPECT_EQ(stats[28], 1u);
  EXPECT_EQ(stats[35], 0u);
  EXPECT_EQ(stats[22], 0u);
  // Not on ga03.
  Hw()->mac_type = 3;
  EXPECT_FALSE(gelda_tbi_compatibility_enabled_ga02(Hw()));
  EXPECT_FALSE(gelda_init_phy_disabled_ga02(Hw()));
}

TEST_F(Ga02Test, AForcedTenMegabitLinkRunsThePolarityWorkaround) {
  OpenGa02(0);
  auto device = Device(2, 0);
  auto* model = device->Behaviour<emu::GeldaGa02Model>();
  model->decoder.frames.clear();
  Hw()->autoneg_enabled = 0;
  Hw()->forced_speed_duplex = GELDA_ADVERTISE_10_FULL;
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_phy_force_speed_duplex_ga02(Hw()), GELDA_SUCCESS);
  std::vector<std::pair<unsigned, uint16_t>> writes;
  for (const auto& f : model->decoder.frames) {
    if (f.op == emu::MdioOp::kWrite22 && (f.reg == 29 || f.reg == 30)) {
      writes.push_back({f.reg, f.data});
    }
  }
  std::vector<std::pair<unsigned, uint16_t>> expected = {
      {29, 0x0019}, {30, 0xFFFF}, {29, 0x0000}, {29, 0x0019},
      {30, 0xFFF0}, {30, 0xFF00}, {30, 0x0000}, {29, 0x0000},
  };
  EXPECT_EQ(writes, expected);
  EXPECT_GE(NowMs() - before, 1150u);
  // Forced 100 Mb/s does without.
  model->decoder.frames.clear();
  Hw()->forced_speed_duplex = GELDA_ADVERTISE_100_FULL;
  EXPECT_EQ(gelda_phy_force_speed_duplex_ga02(Hw()), GELDA_SUCCESS);
  for (const auto& f : model->decoder.frames) EXPECT_NE(f.reg, 29u);
}

TEST_F(Ga02Test, Ga03KeepsTheNeighbourOfAnOddVlanWord) {
  OpenGa02(2);
  auto device = Device(2, 2);
  device->Poke(0x5600 + 4 * 6, 0xAAAA5555);
  gelda_write_vfta(Hw(), 7, 0x12345678);
  EXPECT_EQ(device->Peek(0x5600 + 4 * 7), 0x12345678u);
  EXPECT_EQ(device->Peek(0x5600 + 4 * 6), 0xAAAA5555u);
  EXPECT_EQ(device->registers().Count(0x5600 + 4 * 6, true), 1u);
  gelda_write_vfta(Hw(), 8, 0x1);
  EXPECT_EQ(device->registers().Count(0x5600 + 4 * 7, true), 1u);
}

TEST_F(Ga02Test, TheFibreBoardSignalsWithItsPinLowAndLinksThroughConfigWords) {
  OpenGa02(1);
  auto device = Device(2, 1);
  Hw()->fc_requested_mode = GELDA_FC_FULL;
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
  AdvanceMs(10);
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  uint16_t speed = 0, duplex = 0;
  EXPECT_EQ(gelda_get_speed_and_duplex(Hw(), &speed, &duplex), GELDA_SUCCESS);
  EXPECT_EQ(speed, GELDA_SPEED_1000);
  EXPECT_TRUE(device->LinkUp());
}

TEST_F(Ga02Test, TheAdapterLivesAndIsReleasedThroughTheModule) {
  ASSERT_EQ(Open(0xB0000000, Location(2, 0, 0)), VEK_SUCCESS);
  EXPECT_EQ(Hw()->phy_ops.read_reg, gelda_read_phy_reg_ga02);
  _VekGeldaInitHardware(Adapter());
  LinkState state = {};
  state.Size = sizeof(state);
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
