// The chipset family's PHY side on the emulated boards: the PHY found and
// linked on every type, the software flag against firmware and hardware,
// the LANPHYPC recovery of a PHY that stopped answering, MDIO slow mode,
// the steps after a PHY reset (generation work-arounds, the software
// configuration from the NVM, OEM bits, SMBus address) and the steps around
// suspend and resume.

#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_chipset_phy_model.h"
#include "emulator/nic/gelda/gelda_nvm_image.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kCtrlExt = 0x18;
constexpr uint32_t kExtConfigControl = 0xF00;
constexpr uint32_t kFwsm = 0x5B54;
constexpr uint32_t kFwsmResetAllowed = 1u << 6;
constexpr uint32_t kFwsmFirmwareValid = 1u << 15;

class ChipsetPhyTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  bool Helper() const override { return true; }

  // The board added with its configuration changed first.
  void Add(const std::string& preset, void (*change)(emu::GeldaBoard&) = nullptr) {
    emu::GeldaBoard conf = Preset(preset, 2, 0);
    if (change != nullptr) change(conf);
    emu::AddGeldaDevice(Board(), conf);
  }
  // Opened without the PHY set-up: the MAC and NVM tables only.
  void OpenTables(const std::string& preset, void (*change)(emu::GeldaBoard&) = nullptr) {
    Add(preset, change);
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
    ASSERT_EQ(Hw()->mac_ops.init_params(Hw()), GELDA_SUCCESS);
  }
  emu::GeldaChipsetPhy* Model() { return Device()->Behaviour<emu::GeldaChipsetPhy>(); }
  uint32_t Reg(uint32_t offset) { return Device()->CommonRead(offset); }
  size_t Writes(uint32_t offset) { return Device()->registers().Count(offset, true); }
};

TEST_F(ChipsetPhyTest, EveryBoardFindsItsPhyResetsItAndLinks) {
  struct Case {
    const char* preset;
    uint32_t phyType;
    uint32_t phyId;
    uint32_t speedDuplex;  // what a 1000-capable partner links at
  } cases[] = {
      {"tesk8lan", GELDA_PHY_TYPE_GA35_6, 0x02A80390, 0x20},
      {"tesk8lan-b", GELDA_PHY_TYPE_GA37, 0x02A80320, 0x08},  // no gigabit advertised
      {"tesk8lan-c", GELDA_PHY_TYPE_M88_8, 0x01410CB0, 0x20},
      {"vrklan", GELDA_PHY_TYPE_GA30_10, 0x01540050, 0x20},
      {"vrk2lan", GELDA_PHY_TYPE_GA30_11, 0x01540090, 0x20},
      {"vrk-ha07", GELDA_PHY_TYPE_GA30_12, 0x015400A0, 0x20},
      {"ha08", GELDA_PHY_TYPE_GA30_12, 0x015400A0, 0x20},
      {"ha08-b", GELDA_PHY_TYPE_GA30_12, 0x015400A0, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    TearDown();
    SetUp();
    Add(c.preset);
    ASSERT_EQ(Open(0xF0000000), VEK_SUCCESS);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->phy_type, c.phyType);
    EXPECT_EQ(hw->phy_id, c.phyId);
    EXPECT_EQ(hw->phy_ops.reset, gelda_phy_hw_reset_tesk8lan);
    EXPECT_EQ(hw->phy_ops.check_reset_block, gelda_check_reset_block_tesk8lan);
    EXPECT_EQ(hw->autoneg_mask, c.phyType == GELDA_PHY_TYPE_GA37 ? 0x0F : 0x2F);

    unsigned resets = Device()->phyResets;
    EXPECT_EQ(gelda_phy_hw_reset(hw), GELDA_SUCCESS);
    EXPECT_EQ(Device()->phyResets, resets + 1);
    // The flag is back at rest and the reset's status bit taken.
    EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
    EXPECT_EQ(Reg(0x08) & (1u << 10), 0u);

    _VekGeldaInitHardware(Adapter());
    LinkSettings settings = {};
    ASSERT_EQ(VekGetLinkSettings(handle, &settings), VEK_SUCCESS);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
    settings.WaitForAutoNeg = 1;
    LinkState state = {};
    state.Size = sizeof(state);
    ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkSpeedDuplex, c.speedDuplex);
    EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
  }
}

TEST_F(ChipsetPhyTest, TheSoftwareFlagAgainstFirmwareAndHardware) {
  OpenTables("vrk-ha07");
  GeldaHw* hw = Hw();
  auto device = Device();
  emu::GeldaChipsetPhy* model = Model();

  // Free after a few reads: taken.
  model->flagHeldReads = 5;
  EXPECT_EQ(gelda_acquire_swflag_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_NE(Reg(kExtConfigControl) & 0x20, 0u);
  gelda_release_swflag_tesk8lan(hw);
  EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
  // A second release finds it clear and writes nothing.
  size_t writes = Writes(kExtConfigControl);
  gelda_release_swflag_tesk8lan(hw);
  EXPECT_EQ(Writes(kExtConfigControl), writes);

  // Held by firmware throughout: refused after 100 reads, nothing written.
  device->firmwareHoldsSoftwareFlag = true;
  uint64_t before = NowMs();
  writes = Writes(kExtConfigControl);
  EXPECT_EQ(gelda_acquire_swflag_tesk8lan(hw), GELDA_ERR_CONFIG);
  EXPECT_GE(NowMs() - before, 99u);
  EXPECT_EQ(Writes(kExtConfigControl), writes);
  device->firmwareHoldsSoftwareFlag = false;

  // The set never sticks: refused after 1000 read-backs, and the flag
  // written clear again.
  model->flagSetIgnored = true;
  before = NowMs();
  writes = Writes(kExtConfigControl);
  EXPECT_EQ(gelda_acquire_swflag_tesk8lan(hw), GELDA_ERR_CONFIG);
  EXPECT_GE(NowMs() - before, 999u);
  ASSERT_EQ(Writes(kExtConfigControl), writes + 2);
  EXPECT_EQ(device->registers().log.back().value & 0x20, 0u);
  EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
}

TEST_F(ChipsetPhyTest, TheResetBlockComesFromFwsmBit6) {
  OpenTables("vrklan");
  GeldaHw* hw = Hw();
  EXPECT_EQ(gelda_check_reset_block_tesk8lan(hw), GELDA_SUCCESS);
  Device()->Poke(kFwsm, 0);
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_check_reset_block_tesk8lan(hw), GELDA_BLK_PHY_RESET);
  EXPECT_GE(NowMs() - before, 300u);
  Device()->Poke(kFwsm, kFwsmResetAllowed);
  hw->phy_reset_disabled = true;
  EXPECT_EQ(gelda_check_reset_block_tesk8lan(hw), GELDA_BLK_PHY_RESET);
}

// An unanswering PHY on the later types: the LANPHYPC toggle brings it back,
// unless the reset is blocked.
TEST_F(ChipsetPhyTest, LanPhyPcRecoversAnUnansweringPhy) {
  struct Case {
    const char* preset;
    bool revives;
    bool resetAllowed;
    int result;
    unsigned toggles;
  } cases[] = {
      {"vrk2lan", true, true, GELDA_SUCCESS, 1},
      {"vrk-ha07", true, true, GELDA_SUCCESS, 1},
      {"ha08-b", true, true, GELDA_SUCCESS, 1},
      {"vrk-ha07", false, true, GELDA_ERR_PHY, 1},  // the toggle did not help
      {"vrk-ha07", true, false, GELDA_ERR_PHY, 0},  // toggle blocked
      {"vrk2lan", true, false, GELDA_ERR_PHY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.preset << " revives " << c.revives << " allowed " << c.resetAllowed);
    TearDown();
    SetUp();
    OpenTables(c.preset);
    auto device = Device();
    device->phy->answers = false;
    Model()->toggleRevives = c.revives;
    device->Poke(kFwsm, c.resetAllowed ? kFwsmResetAllowed : 0);
    unsigned resets = device->phyResets;
    EXPECT_EQ(gelda_init_phy_params(Hw()), c.result);
    EXPECT_EQ(Model()->toggles, c.toggles);
    EXPECT_EQ(device->phy->answers, c.toggles == 1 && c.revives);
    if (c.result == GELDA_SUCCESS) {
      EXPECT_EQ(Hw()->phy_id, device->board.phyId & 0xFFFFFFF0u);
      EXPECT_EQ(device->phyResets, resets + 1);
      // Type 23 reads the id itself, in slow mode; the later types took it
      // while testing the PHY.
      EXPECT_EQ(Model()->SlowMode(), Hw()->mac_type == 23);
      EXPECT_EQ(Reg(kCtrlExt) & (1u << 11), 0u);
    } else {
      EXPECT_EQ(device->phyResets, resets);
    }
    EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
  }
}

TEST_F(ChipsetPhyTest, AnAnsweringPhyLeavesTheSmbusModeUnlessFirmwareRuns) {
  for (bool firmware : {false, true}) {
    SCOPED_TRACE(firmware);
    TearDown();
    SetUp();
    OpenTables("vrk-ha07");
    auto device = Device();
    Model()->SetPaged(769, 23, 0x0001);
    device->Poke(kCtrlExt, 1u << 11);
    device->Poke(kFwsm, kFwsmResetAllowed | (firmware ? kFwsmFirmwareValid : 0));
    ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Model()->toggles, 0u);
    EXPECT_EQ(Model()->Paged(769, 23) & 1, firmware ? 1 : 0);
    EXPECT_EQ(Reg(kCtrlExt) & (1u << 11), firmware ? 1u << 11 : 0u);
  }
}

TEST_F(ChipsetPhyTest, Type22ReadsTheIdAgainInSlowModeOnlyWhenItReadZero) {
  for (bool needsSlowMode : {false, true}) {
    SCOPED_TRACE(needsSlowMode);
    TearDown();
    SetUp();
    OpenTables("vrklan");
    // Firmware valid: type 22 takes the PHY as it is and resets it.
    Device()->Poke(kFwsm, kFwsmResetAllowed | kFwsmFirmwareValid);
    Model()->idNeedsSlowMode = needsSlowMode;
    ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->phy_id, 0x01540050u);
    EXPECT_EQ(Hw()->phy_revision, 2u);
    EXPECT_EQ(Model()->SlowMode(), needsSlowMode);
  }
}

TEST_F(ChipsetPhyTest, AnIdWithoutAPhyTypeIsAPhyError) {
  Add("vrk-ha07", [](emu::GeldaBoard& conf) { conf.phyId = 0x01540FF0; });
  ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
  ASSERT_EQ(Hw()->mac_ops.init_params(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(gelda_init_phy_params(Hw()), GELDA_ERR_PHY);
}

TEST_F(ChipsetPhyTest, NoPhyOnTheFirstTypesTriesTheOtherAccessorThenGivesUp) {
  OpenTables("tesk8lan");
  Device()->phy->answers = false;
  EXPECT_EQ(gelda_init_phy_params(Hw()), GELDA_ERR_PHY_TYPE);
  EXPECT_EQ(Hw()->phy_ops.read_reg, gelda_read_phy_reg_ga38);
}

// Type 22's generation work-arounds after a reset, on the early PHY
// revision of the early part (PCI revision 2, PHY revision 2).
TEST_F(ChipsetPhyTest, TheStepsAfterAResetOfType22) {
  OpenTables("vrklan");
  GeldaHw* hw = Hw();
  Device()->Poke(kFwsm, kFwsmResetAllowed | kFwsmFirmwareValid);
  ASSERT_EQ(gelda_init_phy_params(hw), GELDA_SUCCESS);
  ASSERT_EQ(hw->revision_id, 2);
  ASSERT_EQ(hw->phy_revision, 2u);
  emu::GeldaChipsetPhy* model = Model();
  model->writes.clear();
  model->SetPaged(769, 17, 0x1234);
  EXPECT_EQ(gelda_post_phy_reset_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_TRUE(model->SlowMode());
  const uint16_t pairs[][2] = {{0x8823, 0x0018}, {0x8824, 0x0016}, {0x8825, 0x001A},
                               {0x888C, 0x0007}, {0x888D, 0x0007}, {0x888E, 0x0007},
                               {0x8827, 0x0001}, {0x8835, 0x0001}, {0x8834, 0x0001},
                               {0x8833, 0x0002}, {0x0887, 0x0034}};
  for (const auto& pair : pairs) EXPECT_TRUE(model->WroteEmi(pair[0], pair[1])) << pair[0];
  EXPECT_TRUE(model->Wrote(769, 25, 0x4431));
  EXPECT_TRUE(model->Wrote(770, 16, 0xA204));
  EXPECT_TRUE(model->Wrote(768, 25, 0x0400));
  // The low byte of page 769 register 17 kept, bit 4 cleared before.
  EXPECT_EQ(model->Paged(769, 17), 0x0024);
  EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
}

TEST_F(ChipsetPhyTest, TheGa36PowerDownWorkAround) {
  OpenTables("tesk8lan");
  GeldaHw* hw = Hw();
  ASSERT_EQ(gelda_init_phy_params(hw), GELDA_SUCCESS);
  ASSERT_EQ(hw->phy_type, GELDA_PHY_TYPE_GA35_6);
  unsigned resets = Device()->phyResets;
  EXPECT_EQ(gelda_ga36_phy_powerdown_workaround_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF10) & 0x48, 0x48u);
  EXPECT_EQ(Model()->Paged(776, 18) & 0x300, 0x200);
  EXPECT_EQ(Device()->phyResets, resets);  // it took at the first pass
}

TEST_F(ChipsetPhyTest, TheStepsAfterAResetAreSkippedWhileItIsBlocked) {
  OpenTables("vrk2lan");
  ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
  Device()->Poke(kFwsm, 0);
  size_t writes = Model()->writes.size();
  EXPECT_EQ(gelda_post_phy_reset_tesk8lan(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Model()->writes.size(), writes);
}

TEST_F(ChipsetPhyTest, TheStepsAfterAResetOfType23) {
  OpenTables("vrk2lan");
  ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
  auto device = Device();
  device->Poke(0x28, 1u << 27);  // software configuration and OEM bits enabled
  device->Poke(0xF10, 0x42);     // D0 LPLU and the non-D0 gigabit disable
  emu::GeldaChipsetPhy* model = Model();
  model->writes.clear();
  model->SetPaged(769, 17, 0x00FF);
  EXPECT_EQ(gelda_post_phy_reset_tesk8lan(Hw()), GELDA_SUCCESS);
  EXPECT_TRUE(model->Wrote(769, 16, 0x0400));  // slow MDIO
  EXPECT_TRUE(model->WroteEmi(0x084F, 0x0034));
  EXPECT_TRUE(model->WroteEmi(0x2411, 0x0005));
  EXPECT_TRUE(model->WroteEmi(0x4805, 0x1387));
  EXPECT_EQ(model->Paged(769, 17), 0x00EF);  // bit 4 cleared
  EXPECT_EQ(model->Paged(768, 25), 0x0444);  // OEM: gigabit disable, LPLU, restart
  // Ungated again (no firmware).
  EXPECT_EQ(Reg(kExtConfigControl) & 0x80, 0u);
}

// The software PHY configuration from the NVM's extended area: the page
// entry (address 0x1F) writes nothing and places the entries after it.
TEST_F(ChipsetPhyTest, TheSoftwareConfigurationFromTheNvm) {
  OpenTables("vrk-ha07", [](emu::GeldaBoard& conf) {
    const uint16_t entries[] = {0x6040, 0x001F, 0xBEEF, 0x0013, 0x6060, 0x001F, 0x1234, 0x0015};
    for (unsigned i = 0; i < 8; ++i) conf.nvm[0x200 + i] = entries[i];
    emu::FixGeldaNvmChecksum(conf.nvm);
  });
  auto device = Device();
  device->Poke(0x28, 1u << 27);
  device->Poke(kExtConfigControl, 0x100u << 16);  // the area at word 0x200
  device->Poke(0xF08, 4u << 16);
  device->Poke(0x0C, 0x49u << 17);
  device->Poke(0xE00, 0x12345678);
  GeldaHw* hw = Hw();
  ASSERT_EQ(gelda_init_phy_params(hw), GELDA_SUCCESS);
  emu::GeldaChipsetPhy* model = Model();
  model->writes.clear();
  model->SetPaged(768, 26, 0xFF7F);
  ASSERT_EQ(gelda_sw_lcd_config_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_TRUE(model->Wrote(770, 19, 0xBEEF));
  EXPECT_TRUE(model->Wrote(771, 21, 0x1234));
  EXPECT_EQ(model->Paged(768, 26), (0xFF7F & 0xFF80) | 0x0280 | 0x49);
  EXPECT_EQ(model->Paged(768, 30), 0x5678);
  for (const auto& w : model->writes) EXPECT_NE(w.first & 0x1F, 0x1Fu);
  EXPECT_EQ(model->writes.size(), 4u);

  // Not enabled by register 0x28: nothing.
  device->Poke(0x28, 0);
  model->writes.clear();
  ASSERT_EQ(gelda_sw_lcd_config_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_TRUE(model->writes.empty());
}

TEST_F(ChipsetPhyTest, TheSmbusFrequencyOfType12) {
  struct Case {
    uint32_t code;
    uint16_t bits;  // bits 8 and 12 of the address register
  } cases[] = {{0, 0x1100}, {1, 0x0000}, {2, 0x0100}, {3, 0x1000}};
  OpenTables("ha08");
  GeldaHw* hw = Hw();
  ASSERT_EQ(gelda_init_phy_params(hw), GELDA_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Device()->Poke(0x0C, 0x21u << 17 | c.code << 12);
    Model()->SetPaged(768, 26, 0x1100);
    ASSERT_EQ(hw->phy_ops.acquire(hw), GELDA_SUCCESS);
    EXPECT_EQ(gelda_write_smbus_addr(hw), GELDA_SUCCESS);
    hw->phy_ops.release(hw);
    EXPECT_EQ(Model()->Paged(768, 26), 0x0280 | 0x21 | c.bits);
  }
}

TEST_F(ChipsetPhyTest, OemBitsInD0AndForSuspend) {
  struct Case {
    uint32_t power;  // 0xF10
    bool d0;
    const char* preset;
    uint16_t oem;
  } cases[] = {
      {0x02, true, "vrk-ha07", 0x0404},  // D0 LPLU
      {0x04, true, "vrk-ha07", 0x0400},  // D3 LPLU counts only outside D0
      {0x04, false, "vrk-ha07", 0x0404},
      {0x08, false, "vrk-ha07", 0x0440},  // gigabit disable
      {0x48, true, "vrk-ha07", 0x0440},
      {0x08, false, "vrklan", 0x0040},  // no restart bit outside D0 on type 22
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.preset << " power 0x" << std::hex << c.power << " d0 " << c.d0);
    TearDown();
    SetUp();
    OpenTables(c.preset);
    Device()->Poke(kFwsm, kFwsmResetAllowed | kFwsmFirmwareValid);
    ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    Device()->Poke(0x28, 1u << 27);
    Device()->Poke(0xF10, c.power);
    Model()->SetPaged(768, 25, 0x0044);
    EXPECT_EQ(gelda_oem_bits_config_tesk8lan(Hw(), c.d0), GELDA_SUCCESS);
    EXPECT_EQ(Model()->Paged(768, 25), c.oem);
  }
}

TEST_F(ChipsetPhyTest, SuspendAndResumeOfType12) {
  OpenTables("vrk-ha07");
  GeldaHw* hw = Hw();
  ASSERT_EQ(gelda_init_phy_params(hw), GELDA_SUCCESS);
  auto device = Device();
  emu::GeldaChipsetPhy* model = Model();
  model->emi[0x8001] = 0x0002;
  hw->dev_spec.tesk8lan.eee_lp_ability = 0x0002;
  hw->autoneg_advertised = 0x2F;
  device->Poke(0xF10, 0x06);
  model->SetPaged(772, 26, 0x0010);
  EXPECT_EQ(gelda_suspend_workarounds_tesk8lan(hw), GELDA_SUCCESS);
  // EEE with the partner: LPLU given up, the PHY told to keep the link.
  EXPECT_EQ(Reg(0xF10), 0x40u);
  EXPECT_NE(model->Paged(772, 18) & (1u << 11), 0);
  EXPECT_NE(model->Paged(800, 70) & (1u << 7), 0);
  EXPECT_NE(model->Paged(769, 28) & (1u << 12), 0);
  EXPECT_EQ(model->Paged(772, 26) & (1u << 4), 0);
  EXPECT_NE(model->Paged(772, 29) & (1u << 1), 0);

  EXPECT_EQ(gelda_resume_workarounds_vrklan(hw), GELDA_SUCCESS);
  EXPECT_EQ(model->Paged(772, 18) & (1u << 11), 0);
  EXPECT_NE(model->Paged(772, 26) & (1u << 4), 0);
  EXPECT_EQ(model->Paged(800, 70), 0);
  EXPECT_EQ(model->Paged(772, 29) & (1u << 1), 0);
  EXPECT_EQ(Reg(kExtConfigControl) & 0x20, 0u);
}

TEST_F(ChipsetPhyTest, LanInitDoneLateOrNever) {
  OpenTables("ha08");
  GeldaHw* hw = Hw();
  Model()->lanInitNever = true;
  uint64_t before = NowMs();
  gelda_lan_init_done_tesk8lan(hw);
  EXPECT_GE(NowMs() - before, 150u);
  Model()->lanInitNever = false;
  // After a device reset the bit comes and the wait ends early; it is taken.
  Device()->CommonWrite(0x0, 1u << 26);
  AdvanceMs(5);
  before = NowMs();
  gelda_lan_init_done_tesk8lan(hw);
  EXPECT_LT(NowMs() - before, 5u);
  EXPECT_EQ(Reg(0x08) & (1u << 9), 0u);
}

}  // namespace
}  // namespace geldatest
