// The chipset family's copies into the PHY's wake-up registers (page 800):
// the multicast table at registers 128 + 2i and the receive addresses at
// 16 + 4i, each landing at its own register all the way up, also where the
// register number no longer fits the five clause-22 bits. (The first type
// has no paged access to the PHY and copies nothing.)

#include <map>
#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_chipset_phy_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class WakeupCopyTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  void OpenPreset(const std::string& preset) {
    emu::AddGeldaDevice(Board(), Preset(preset, 2, 0));
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
    ASSERT_EQ(Hw()->mac_ops.init_params(Hw()), GELDA_SUCCESS);
    ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    Model()->wakeUp.clear();
  }
  emu::GeldaChipsetPhy* Model() { return Device()->Behaviour<emu::GeldaChipsetPhy>(); }
  uint16_t PhyControl() {
    uint16_t value = 0;
    EXPECT_TRUE(Device()->phy->Read22(0, &value));
    return value;
  }
};

TEST_F(WakeupCopyTest, TheMulticastTableLandsAtRegisters128Up) {
  for (const char* preset : {"vrk2lan", "ha08-b"}) {
    SCOPED_TRACE(preset);
    TearDown();
    SetUp();
    OpenPreset(preset);
    GeldaHw* hw = Hw();
    ASSERT_EQ(hw->mc_table_size, 32u);
    // Enough addresses that most table words carry bits in both halves.
    std::vector<uint8_t> list;
    for (unsigned n = 0; n < 200; ++n) {
      const uint8_t address[6] = {0x01,
                                  0x00,
                                  0x5E,
                                  static_cast<uint8_t>(n >> 8),
                                  static_cast<uint8_t>(n * 37),
                                  static_cast<uint8_t>(n * 101)};
      list.insert(list.end(), address, address + 6);
    }
    uint16_t control = PhyControl();
    hw->mac_ops.update_mc_addr_list(hw, list.data(), 200);

    std::map<uint16_t, uint16_t> expected;
    unsigned upperHalves = 0;
    for (uint32_t i = 0; i < 32; ++i) {
      uint32_t word = hw->mc_table_shadow[i];
      expected[static_cast<uint16_t>(128 + 2 * i)] = static_cast<uint16_t>(word);
      expected[static_cast<uint16_t>(129 + 2 * i)] = static_cast<uint16_t>(word >> 16);
      if (i >= 16 && (word >> 16) != 0) ++upperHalves;
    }
    ASSERT_GT(upperHalves, 8u);  // the later words are not all empty
    EXPECT_EQ(Model()->wakeUp, expected);
    // None of it went to the PHY's own registers.
    EXPECT_EQ(PhyControl(), control);
  }
}

TEST_F(WakeupCopyTest, TheReceiveAddressesLandAtRegisters16Up) {
  struct Case {
    const char* preset;
    uint16_t entries;
  } cases[] = {{"vrk2lan", 5}, {"vrklan", 7}, {"ha08-b", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    TearDown();
    SetUp();
    OpenPreset(c.preset);
    GeldaHw* hw = Hw();
    ASSERT_EQ(hw->rar_count, c.entries);
    for (uint32_t i = 0; i < c.entries; ++i) {
      Device()->Poke(0x5400 + 8 * i, 0x33221100u + i * 0x01010101u);
      // The valid bit is kept alone of the high word's top half.
      Device()->Poke(0x5404 + 8 * i, (i % 2 == 0 ? 0x80000000u : 0x7FFF0000u) | (0x5544u + i));
    }
    uint16_t control = PhyControl();
    EXPECT_EQ(gelda_copy_rx_addrs_to_phy_tesk8lan(hw), GELDA_SUCCESS);

    std::map<uint16_t, uint16_t> expected;
    for (uint32_t i = 0; i < c.entries; ++i) {
      uint32_t low = 0x33221100u + i * 0x01010101u;
      uint16_t reg = static_cast<uint16_t>(16 + 4 * i);
      expected[reg] = static_cast<uint16_t>(low);
      expected[reg + 1] = static_cast<uint16_t>(low >> 16);
      expected[reg + 2] = static_cast<uint16_t>(0x5544u + i);
      expected[reg + 3] = i % 2 == 0 ? 0x8000 : 0;
    }
    EXPECT_EQ(Model()->wakeUp, expected);
    EXPECT_EQ(PhyControl(), control);
  }
}

}  // namespace
}  // namespace geldatest
