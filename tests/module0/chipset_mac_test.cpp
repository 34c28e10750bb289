// The chipset family's MAC side on the emulated controllers: the operation
// table by type, receive addresses the management engine holds (shared
// entries and FWSM's host count), the reset's and the initialisation's
// board rules, the link check's interconnect timing, the LEDs and the
// manageability test.

#include <utility>
#include <vector>

#include "emulator/nic/gelda/gelda_chipset_mac_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// A PHY behind the table: reads answer the link bit in register 1 and 0
// elsewhere; writes are recorded.
struct FakePhy {
  std::vector<std::pair<uint32_t, uint16_t>> writes;
  int idLedInits = 0;
};
FakePhy* g_phy = nullptr;

int FakeRead(GeldaHw*, uint32_t offset, uint16_t* data) {
  *data = offset == 1 ? 0x0004 : 0;
  return GELDA_SUCCESS;
}
int FakeWrite(GeldaHw*, uint32_t offset, uint16_t data) {
  g_phy->writes.emplace_back(offset, data);
  return GELDA_SUCCESS;
}
int FakeAcquire(GeldaHw*) { return GELDA_SUCCESS; }
void FakeRelease(GeldaHw*) {}
int CountIdLedInit(GeldaHw*) {
  ++g_phy->idLedInits;
  return GELDA_SUCCESS;
}
int SetupLinkDone(GeldaHw*) { return GELDA_SUCCESS; }

class ChipsetMacTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  void OpenPreset(const std::string& preset) {
    emu::AddGeldaDevice(Board(), Preset(preset, 2, 0));
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
    ASSERT_EQ(Hw()->mac_ops.init_params(Hw()), GELDA_SUCCESS);
  }
  void UseFakePhy() {
    g_phy = &phy;
    GeldaPhyOps& ops = Hw()->phy_ops;
    ops.read_reg = ops.read_reg_locked = ops.read_reg_page = FakeRead;
    ops.write_reg = ops.write_reg_locked = ops.write_reg_page = FakeWrite;
    ops.acquire = FakeAcquire;
    ops.release = FakeRelease;
  }
  uint32_t Reg(uint32_t offset) { return Device()->CommonRead(offset); }
  int RarSet(const uint8_t* address, uint32_t index) {
    uint8_t copy[6];
    for (int i = 0; i < 6; ++i) copy[i] = address[i];
    return Hw()->mac_ops.rar_set(Hw(), copy, index);
  }
  bool Wrote(uint32_t offset, uint16_t value) const {
    for (const auto& w : phy.writes) {
      if (w.first == offset && w.second == value) return true;
    }
    return false;
  }
  FakePhy phy;
};

const uint8_t kAddress[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

TEST_F(ChipsetMacTest, TheTableAndCountsFollowTheType) {
  struct Case {
    const char* preset;
    uint16_t rarCount;
    int (*rarSet)(GeldaHw*, uint8_t*, uint32_t);
    int (*mediaLink)(GeldaHw*);
    bool (*mngMode)(GeldaHw*);
    void (*mc)(GeldaHw*, uint8_t*, uint32_t);
  } cases[] = {
      {"tesk8lan", 6, gelda_rar_set_generic, gelda_setup_copper_link_tesk8lan,
       gelda_check_mng_mode_tesk8lan, gelda_update_mc_addr_list_generic},
      {"tesk8lan-c", 7, gelda_rar_set_generic, gelda_setup_copper_link_tesk8lan,
       gelda_check_mng_mode_tesk8lan, gelda_update_mc_addr_list_generic},
      {"vrklan", 7, gelda_rar_set_generic, gelda_setup_copper_link_tesk8lan,
       gelda_check_mng_mode_vrklan, gelda_update_mc_addr_list_generic},
      {"vrk2lan", 5, gelda_rar_set_vrk2lan, gelda_setup_copper_link_tesk8lan,
       gelda_check_mng_mode_vrklan, gelda_update_mc_addr_list_vrk2lan},
      {"ha08-b", 12, gelda_rar_set_vrk_ha07, gelda_setup_copper_link_vrk_ha07,
       gelda_check_mng_mode_vrklan, gelda_update_mc_addr_list_vrk2lan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    TearDown();
    SetUp();
    OpenPreset(c.preset);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->rar_count, c.rarCount);
    EXPECT_EQ(hw->mc_table_size, 32);
    EXPECT_EQ(hw->mac_ops.rar_set, c.rarSet);
    EXPECT_EQ(hw->mac_ops.setup_media_link, c.mediaLink);
    EXPECT_EQ(hw->mac_ops.check_mng_mode, c.mngMode);
    EXPECT_EQ(hw->mac_ops.update_mc_addr_list, c.mc);
    EXPECT_EQ(hw->mac_ops.reset_hw, gelda_reset_hw_tesk8lan);
    EXPECT_EQ(hw->dev_spec.tesk8lan.ga40_lock_loss_workaround_enabled, hw->mac_type == 19);
  }
}

TEST_F(ChipsetMacTest, SharedEntriesTheEngineHoldsFailAndReadBackUnchanged) {
  OpenPreset("vrk2lan");
  // A zero address goes in without the valid bit.
  const uint8_t zero[6] = {};
  Device()->CommonWrite(0x5404, 0x80001234);
  EXPECT_EQ(RarSet(zero, 0), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x5400), 0u);
  EXPECT_EQ(Reg(0x5404), 0u);

  // The engine leaves entries 1-3 to the host.
  Device()->Poke(0x5B54, 3u << 7);
  EXPECT_EQ(RarSet(kAddress, 1), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x5438), 0x33221100u);
  EXPECT_EQ(Reg(0x543C), 0x80005544u);
  EXPECT_EQ(RarSet(kAddress, 4), GELDA_ERR_CONFIG);
  EXPECT_EQ(Reg(0x5450), 0u);
  EXPECT_GT(Device()->Behaviour<emu::GeldaChipsetMac>()->droppedWrites, 0u);

  // Index rar_count is refused before any register is touched.
  size_t logged = Device()->registers().log.size();
  EXPECT_EQ(RarSet(kAddress, 5), GELDA_ERR_CONFIG);
  for (size_t i = logged; i < Device()->registers().log.size(); ++i)
    EXPECT_FALSE(Device()->registers().log[i].write);
}

TEST_F(ChipsetMacTest, FwsmHostCountGatesTheLaterEntries) {
  OpenPreset("vrk-ha07");
  struct Case {
    uint32_t allowed;
    uint32_t index;
    int result;
  } cases[] = {{3, 1, GELDA_SUCCESS},     {3, 3, GELDA_SUCCESS},    {3, 4, GELDA_ERR_CONFIG},
               {3, 11, GELDA_ERR_CONFIG}, {1, 1, GELDA_ERR_CONFIG}, {0, 11, GELDA_SUCCESS},
               {0, 12, GELDA_ERR_CONFIG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allowed << "/" << c.index);
    Device()->Poke(0x5B54, c.allowed << 7);
    Device()->Poke(0x5400 + 8 * c.index, 0);
    EXPECT_EQ(RarSet(kAddress, c.index), c.result);
    if (c.index < 12) {
      EXPECT_EQ(Reg(0x5400 + 8 * c.index), c.result == GELDA_SUCCESS ? 0x33221100u : 0u);
    }
  }
}

TEST_F(ChipsetMacTest, ResetAndInitOfAProgrammableLogicBoard) {
  OpenPreset("tesk8lan-c");
  GeldaHw* hw = Hw();
  UseFakePhy();
  hw->mac_ops.id_led_init = CountIdLedInit;
  hw->mac_ops.setup_link = SetupLinkDone;
  Device()->Poke(0x3004, 0);
  EXPECT_EQ(gelda_reset_hw_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x3004) & 0x50000, 0x50000u);
  EXPECT_EQ(Reg(0x100), 0u);
  EXPECT_EQ(gelda_init_hw_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(phy.idLedInits, 1);
  EXPECT_EQ(Reg(0x3828) & 0x013F003F, 0x0101001Fu);
  EXPECT_EQ(Reg(0x5200), 0u);

  hw->device_id = GELDA_DEV_TESK8LAN_F0FC;
  ASSERT_EQ(gelda_init_mac_params_tesk8lan(hw), GELDA_SUCCESS);
  hw->mac_ops.id_led_init = CountIdLedInit;
  hw->mac_ops.setup_link = SetupLinkDone;
  EXPECT_TRUE(hw->fpga_board);
  Device()->Poke(0x3004, 0);
  EXPECT_EQ(gelda_reset_hw_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x3004), 0u);
  EXPECT_EQ(gelda_init_hw_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(phy.idLedInits, 1);
}

TEST_F(ChipsetMacTest, ResetTakesK1FromNvmWord1BOnVrklan) {
  OpenPreset("vrklan");
  uint16_t word = 0;
  ASSERT_EQ(gelda_read_nvm(Hw(), 0x1B, 1, &word), GELDA_SUCCESS);
  EXPECT_EQ(gelda_reset_hw_tesk8lan(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.tesk8lan.k1_enabled_by_nvm, (word & 1) != 0);
  EXPECT_EQ(Reg(0x5F50), 0x65656565u);
}

TEST_F(ChipsetMacTest, LinkCheckAtTenHalfWidensTheGapAndNeedsAutoneg) {
  OpenPreset("vrk2lan");
  GeldaHw* hw = Hw();
  UseFakePhy();
  hw->phy_type = GELDA_PHY_TYPE_GA30_10;
  hw->link_check_needed = true;
  hw->autoneg_enabled = false;
  hw->dev_spec.tesk8lan.eee_lp_ability = 0x6;
  // Link up at 10 Mb/s half duplex.
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x08, 0x02, 0xC3));
  EXPECT_EQ(gelda_check_for_copper_link_tesk8lan(hw), GELDA_ERR_CONFIG);
  EXPECT_EQ(Reg(0x410) & 0x3FF, 0x0FFu);
  EXPECT_TRUE(Wrote(16, 0x3412));  // EMI address
  EXPECT_TRUE(Wrote(17, 0));       // EMI value
  EXPECT_FALSE(hw->link_check_needed);
  EXPECT_EQ(hw->dev_spec.tesk8lan.eee_lp_ability, 0);
  // Half duplex: 0x6050 gets bit 12.
  EXPECT_TRUE(Wrote(0x6050, 0x1000));

  // Full duplex at 100 Mb/s: the standard gap and EMI value 1.
  phy.writes.clear();
  hw->link_check_needed = true;
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x08, 0x43, 0xC3));
  EXPECT_EQ(gelda_check_for_copper_link_tesk8lan(hw), GELDA_ERR_CONFIG);
  EXPECT_EQ(Reg(0x410) & 0x3FF, 0x008u);
  EXPECT_TRUE(Wrote(17, 1));
  // Nothing to do once the link was seen.
  phy.writes.clear();
  EXPECT_EQ(gelda_check_for_copper_link_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_TRUE(phy.writes.empty());
}

TEST_F(ChipsetMacTest, LinkCheckOfTheLaterPartsTunesThePhyTimers) {
  OpenPreset("ha08");
  GeldaHw* hw = Hw();
  UseFakePhy();
  hw->phy_type = GELDA_PHY_TYPE_GA30_10;
  hw->autoneg_enabled = false;
  Device()->Poke(0xF18, 1u << 31);
  struct Case {
    uint32_t status;  // link, duplex and speed bits
    uint32_t gap;
    uint16_t timer609C;
    uint16_t value6114;
    bool bit9Of6051;
  } cases[] = {
      {0x83, 0x008, 0x0FA, 0x0060, true},   // 1000 full
      {0x43, 0x00C, 0x3E8, 0xC023, false},  // 100 full
      {0x02, 0x0FF, 0x3E8, 0xC023, false},  // 10 half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    phy.writes.clear();
    Device()->registers().log.clear();
    hw->link_check_needed = true;
    Device()->registers().faults.Set(emu::RegisterFault::Value(0x08, c.status, 0xC3));
    int result = gelda_check_for_copper_link_tesk8lan(hw);
    EXPECT_EQ(result, GELDA_ERR_CONFIG);
    EXPECT_EQ(Reg(0x410) & 0x3FF, c.gap);
    EXPECT_TRUE(Wrote(16, 0xB20C));
    EXPECT_TRUE(Wrote(0x609C, c.timer609C));
    EXPECT_TRUE(Wrote(0x6114, c.value6114));
    EXPECT_EQ(Wrote(0x6051, 0x200), c.bit9Of6051);
    EXPECT_EQ(Reg(0x24) & 0x7, 0x7u);
    // Register 0x10 is rewritten with bit 31 of 0xF18.
    bool copied = false;
    for (const auto& entry : Device()->registers().log) {
      if (entry.write && entry.offset == 0x10 && (entry.value >> 31) == 1) copied = true;
    }
    EXPECT_TRUE(copied);
  }
}

TEST_F(ChipsetMacTest, Ga37LedsUsePhyRegister27) {
  OpenPreset("tesk8lan");
  GeldaHw* hw = Hw();
  UseFakePhy();
  hw->phy_type = GELDA_PHY_TYPE_GA37;
  Device()->Poke(0xE00, 0x1234);
  hw->led_ctl_on = 0xABCD;
  EXPECT_EQ(hw->mac_ops.led_on(hw), GELDA_SUCCESS);
  EXPECT_TRUE(Wrote(27, 0x27));
  EXPECT_EQ(Reg(0xE00), 0x1234u);
  hw->phy_type = GELDA_PHY_TYPE_GA35_6;
  EXPECT_EQ(hw->mac_ops.led_on(hw), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xE00), 0xABCDu);
}

int LedDefault(GeldaHw*, uint16_t* data) {
  *data = 0x9542;  // LED 0 code 2, LED 1 code 4, LED 2 code 5, LED 3 code 9
  return GELDA_SUCCESS;
}

TEST_F(ChipsetMacTest, VrklanLedWordsFromTheNvmCodes) {
  OpenPreset("vrklan");
  GeldaHw* hw = Hw();
  UseFakePhy();
  hw->nvm_ops.valid_led_default = LedDefault;
  Device()->Poke(0xE00, 0);
  ASSERT_EQ(hw->mac_ops.id_led_init(hw), GELDA_SUCCESS);
  // off: code 4 and 5 -> 0x02, code 9 -> 0x0A; on: 2 and 5 -> 0x02, 9 -> 0x0A.
  EXPECT_EQ(hw->led_ctl_off, 0x02u << 5 | 0x02u << 10 | 0x0Au << 15);
  EXPECT_EQ(hw->led_ctl_on, 0x02u | 0x02u << 10 | 0x0Au << 15);
  // Link down: the mode-2 fields are inverted.
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x08, 0x0, 0x2));
  EXPECT_EQ(hw->mac_ops.led_on(hw), GELDA_SUCCESS);
  EXPECT_TRUE(Wrote(0x601E, static_cast<uint16_t>((0x02 | 0x8) | (0x0A << 10))));
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x08, 0x2, 0x2));
  EXPECT_EQ(hw->mac_ops.led_on(hw), GELDA_SUCCESS);
  EXPECT_TRUE(Wrote(0x601E, static_cast<uint16_t>(0x02 | 0x02 << 10)));
}

TEST_F(ChipsetMacTest, ManageabilityModeFromFwsm) {
  OpenPreset("tesk8lan");
  struct Case {
    uint32_t fwsm;
    bool tesk;
    bool vrk;
  } cases[] = {{0x8004, true, true},
               {0x800C, false, true},
               {0x0004, false, false},
               {0x8002, false, false},
               {0x8006, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fwsm);
    Device()->Poke(0x5B54, c.fwsm);
    EXPECT_EQ(gelda_check_mng_mode_tesk8lan(Hw()), c.tesk);
    EXPECT_EQ(gelda_check_mng_mode_vrklan(Hw()), c.vrk);
  }
}

}  // namespace
}  // namespace geldatest
