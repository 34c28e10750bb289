// The chipset family's power rules on the emulated controllers: K1 through
// interconnect register 7 with the forced MAC speed, LPLU's power-control
// bits and the D3 advertisement rule, LTR and OBFF from the packet buffer
// and the platform maximum, the jumbo-frame work-around's register effects,
// and the receive-address CRC.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

int LinkAt1000(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  (void)hw;
  *speed = GELDA_SPEED_1000;
  *duplex = GELDA_FULL_DUPLEX;
  return GELDA_SUCCESS;
}

int LinkAt10(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  (void)hw;
  *speed = GELDA_SPEED_10;
  *duplex = GELDA_HALF_DUPLEX;
  return GELDA_SUCCESS;
}

class ChipsetPowerTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  void OpenPreset(const std::string& preset) {
    emu::AddGeldaDevice(Board(), Preset(preset, 2, 0));
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
  }
  uint32_t Reg(uint32_t offset) { return Device()->CommonRead(offset); }
  uint16_t Interconnect(uint32_t reg) {
    uint16_t value = 0;
    EXPECT_EQ(gelda_read_ga40_reg_generic(Hw(), reg, &value), GELDA_SUCCESS);
    return value;
  }
};

TEST_F(ChipsetPowerTest, K1GoesThroughInterconnectRegister7WithTheSpeedForced) {
  OpenPreset("vrklan");
  uint32_t ctrl = Reg(0x00);
  uint64_t before = platform.clock.NowNs();
  EXPECT_EQ(gelda_configure_k1_tesk8lan(Hw(), true), GELDA_SUCCESS);
  EXPECT_NE(Interconnect(7) & 0x2, 0);
  EXPECT_GE(platform.clock.NowNs() - before, 60000u);  // three 20 us waits
  EXPECT_EQ(Reg(0x00), ctrl);
  bool forced = false;
  for (const auto& entry : Device()->registers().log) {
    if (entry.write && entry.offset == 0x00 && (entry.value & 0x800) != 0 &&
        (entry.value & 0x300) == 0) {
      forced = true;
    }
  }
  EXPECT_TRUE(forced);
  EXPECT_EQ(gelda_configure_k1_tesk8lan(Hw(), false), GELDA_SUCCESS);
  EXPECT_EQ(Interconnect(7) & 0x2, 0);
}

TEST_F(ChipsetPowerTest, LpluBitsAndTheD3AdvertisementRule) {
  OpenPreset("tesk8lan");
  GeldaHw* hw = Hw();
  hw->phy_type = GELDA_PHY_TYPE_GA35;
  EXPECT_EQ(gelda_set_d0_lplu_state_tesk8lan(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF10) & 0x2, 0x2u);
  EXPECT_EQ(gelda_set_d0_lplu_state_tesk8lan(hw, false), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF10) & 0x2, 0u);
  struct Case {
    uint16_t advertised;
    bool set;
  } cases[] = {{0x0001, false}, {0x0003, true}, {0x000F, true}, {0x002F, true}, {0x0020, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advertised);
    Device()->CommonWrite(0xF10, 0);
    hw->autoneg_advertised = c.advertised;
    EXPECT_EQ(gelda_set_d3_lplu_state_tesk8lan(hw, true), GELDA_SUCCESS);
    EXPECT_EQ((Reg(0xF10) & 0x4) != 0, c.set);
  }
  // The PHY type without D0 LPLU.
  hw->phy_type = GELDA_PHY_TYPE_GA37;
  EXPECT_EQ(gelda_set_d0_lplu_state_tesk8lan(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF10) & 0x2, 0u);
}

TEST_F(ChipsetPowerTest, LtrFromThePacketBufferAndThePlatformMaximum) {
  EXPECT_EQ(gelda_ltr2ns(0x0C01), 32768u);
  EXPECT_EQ(gelda_ltr2ns(0x03FF), 1023u);
  OpenPreset("vrk-ha07");
  GeldaHw* hw = Hw();

  // Link down: the request bit only, high-water 0.
  Device()->CommonWrite(0xF4, 0x1F);
  EXPECT_EQ(gelda_platform_pm_vrk_ha07(hw, false), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF8), 0x40000000u);
  EXPECT_EQ(Reg(0xF4) & 0x1F, 0u);
  EXPECT_EQ(Reg(0xF0) & 0x1001, 0x1001u);

  EXPECT_EQ(hw->max_frame_size, 1518u);  // the family's standard frame
  hw->max_frame_size = 0;
  EXPECT_EQ(gelda_platform_pm_vrk_ha07(hw, true), GELDA_ERR_CONFIG);

  // 20 KiB of receive buffer, 1522-byte frames at 1000 Mb/s: 139,488 ns,
  // encoded 137 << 10 at scale 2; the platform allows up to 0x2810.
  hw->max_frame_size = 1522;
  hw->mac_ops.get_link_up_info = LinkAt1000;
  Device()->CommonWrite(0x1000, 0x00000014);
  Device()->CommonWrite(0xF8, 0);
  EXPECT_EQ(gelda_platform_pm_vrk_ha07(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF8), 0xC8898889u);
  EXPECT_EQ(Reg(0xF4) & 0x1F, 3u);

  // A latency that needs scale 6 is refused and nothing is written.
  hw->mac_ops.get_link_up_info = LinkAt10;
  Device()->CommonWrite(0x1000, 0x0000FFFF);
  EXPECT_EQ(gelda_platform_pm_vrk_ha07(hw, true), GELDA_ERR_CONFIG);
  EXPECT_EQ(Reg(0xF8), 0xC8898889u);

  EXPECT_EQ(gelda_set_obff_timer_vrk_ha07(hw, 1000), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0xF0) >> 16, 256u);
  EXPECT_EQ(Reg(0xF0) & 0x1001, 0x1001u);
}

TEST_F(ChipsetPowerTest, TheJumboWorkAroundsRegisterEffects) {
  OpenPreset("vrk2lan");
  GeldaHw* hw = Hw();
  hw->rar_count = 5;
  EXPECT_NE(Reg(0x5404) & 0x80000000u, 0u);  // RAR0 valid from the NVM
  EXPECT_EQ(gelda_ga42_jumbo_workaround_tesk8lan(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x5F50), 0x4F400C97u);  // CRC-32 of 00:11:22:33:44:55
  EXPECT_EQ(Reg(0x5F54), 0u);           // entry 1 is not in use
  EXPECT_EQ(Reg(0x5F04) & 0x3C000, 0x38000u);
  EXPECT_NE(Reg(0x100) & (1u << 26), 0u);
  EXPECT_EQ(Interconnect(1) & 0x1, 0x1);
  EXPECT_EQ((Interconnect(16) >> 8) & 0xF, 0xB);
  EXPECT_EQ(gelda_ga42_jumbo_workaround_tesk8lan(hw, false), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x5F04) & 0x3C000, 0u);
  EXPECT_EQ(Reg(0x100) & (1u << 26), 0u);
  EXPECT_EQ(Interconnect(1) & 0x1, 0);

  // No valid address at all: the rest of the changes still happen.
  Device()->CommonWrite(0x5404, 0);
  Device()->CommonWrite(0x5F50, 0);
  EXPECT_EQ(gelda_ga42_jumbo_workaround_tesk8lan(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x5F50), 0u);
  EXPECT_NE(Reg(0x100) & (1u << 26), 0u);

  // Types up to 22 are left alone.
  hw->mac_type = 22;
  Device()->CommonWrite(0x100, 0);
  EXPECT_EQ(gelda_ga42_jumbo_workaround_tesk8lan(hw, true), GELDA_SUCCESS);
  EXPECT_EQ(Reg(0x100), 0u);
}

TEST_F(ChipsetPowerTest, TheReceiveAddressCrcIsTheEthernetCrc32) {
  struct Case {
    uint8_t address[6];
    uint32_t crc;
  } cases[] = {
      {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0x4F400C97},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x41D9ED00},
      {{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, 0x264B3A01},
  };
  for (const Case& c : cases) EXPECT_EQ(gelda_calc_rx_da_crc(c.address), c.crc);
}

TEST_F(ChipsetPowerTest, TheAdapterOperationsForK1JumboFramesAndEcc) {
  OpenPreset("vrk-ha07");
  EXPECT_EQ(VekConfigureK1(handle, 1), VEK_SUCCESS);
  EXPECT_NE(Interconnect(7) & 0x2, 0);
  EXPECT_EQ(_VekConfigureEcc(handle, 1), VEK_SUCCESS);
  EXPECT_NE(Reg(0x100C) & (1u << 16), 0u);
  EXPECT_EQ(_VekConfigureEcc(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x100C) & (1u << 16), 0u);

  // The entry one past those in use is filled and marked valid with all
  // below it.
  uint32_t n = VekGetNumberOfRarEntries(handle);
  uint32_t low = n < 16 ? 0x5400 + 8 * n : 0x5460 + 8 * n;
  EXPECT_EQ(VekConfigureJumboFrames(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(low), 0xFFFFFFFFu);
  EXPECT_EQ(Reg(low + 4), 0x8000FFFFu);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t high = (i < 16 ? 0x5400 + 8 * i : 0x5460 + 8 * i) + 4;
    EXPECT_NE(Reg(high) & 0x80000000u, 0u) << i;
  }
  EXPECT_NE(Reg(0x18) & (1u << 12), 0u);
  EXPECT_NE(Reg(0x100) & (1u << 26), 0u);
  EXPECT_EQ(VekConfigureJumboFrames(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x18) & (1u << 12), 0u);
  EXPECT_EQ(Reg(0x100) & (1u << 26), 0u);
}

}  // namespace
}  // namespace geldatest
