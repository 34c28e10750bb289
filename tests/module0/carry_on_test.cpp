// Steps that go on past a failure on purpose: a script of register writes
// that is run to its end whatever one write answers, and the callers that
// do not fail their own work on it.

#include <stdint.h>

#include <utility>
#include <vector>

#include "emulator/nic/gelda/gelda_ga07_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// A PHY whose write to one register, or whose data write for one EMI
// address (register 16 the address, 17 the data), fails, on the plain and
// on the locked road apart; reads answer 0; every write is recorded.
struct Road {
  std::vector<uint32_t> writes;
  uint32_t refused = 0xFFFF;  // a register no write goes to
  uint16_t refusedEmi = 0;    // 0: none
  uint16_t emiAddress = 0;
  int Write(uint32_t offset, uint16_t data) {
    writes.push_back(offset);
    if (offset == 16) emiAddress = data;
    if (offset == 17 && refusedEmi != 0 && emiAddress == refusedEmi) return GELDA_ERR_PHY;
    return offset == refused ? GELDA_ERR_PHY : GELDA_SUCCESS;
  }
  size_t To(uint32_t offset) const {
    size_t n = 0;
    for (uint32_t written : writes) n += written == offset ? 1 : 0;
    return n;
  }
};
Road g_plain, g_locked;
int RecordingWrite(GeldaHw*, uint32_t offset, uint16_t data) { return g_plain.Write(offset, data); }
int RecordingLockedWrite(GeldaHw*, uint32_t offset, uint16_t data) {
  return g_locked.Write(offset, data);
}
int ZeroRead(GeldaHw*, uint32_t, uint16_t* data) {
  *data = 0;
  return GELDA_SUCCESS;
}
int Granted(GeldaHw*) { return GELDA_SUCCESS; }
void Given(GeldaHw*) {}

class CarryOnTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  void OpenPreset(const std::string& preset) {
    emu::AddGeldaDevice(Board(), Preset(preset, 2, 0));
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
    g_plain = Road();
    g_locked = Road();
  }
  // The PHY slots on the recording PHY.
  void UseRecordingPhy() {
    GeldaPhyOps& ops = Hw()->phy_ops;
    ops.read_reg = ops.read_reg_locked = ops.read_reg_page = ZeroRead;
    ops.write_reg = ops.write_reg_page = RecordingWrite;
    ops.write_reg_locked = RecordingLockedWrite;
    ops.acquire = Granted;
    ops.release = Given;
  }
};

// The ga36 PHY's script: 32 writes in order, and success whatever they
// answer; the configuration-done wait of the chipset reset runs it when the
// NVM did not load the PHY's settings, and does not fail the reset on it.
TEST_F(CarryOnTest, TheGa36ScriptWritesEveryRegisterAndTheResetGoesOn) {
  OpenPreset("tesk8lan");
  GeldaHw* hw = Hw();
  ASSERT_EQ(hw->mac_type, 19u);
  hw->phy_type = GELDA_PHY_TYPE_GA35_6;  // the board's PHY, found at its first access
  hw->phy_ops.write_reg = RecordingWrite;
  const uint32_t refused[] = {0x2F5B, 0x1F30, 0x0000};  // first, inner, last
  for (uint32_t offset : refused) {
    SCOPED_TRACE(offset);
    g_plain = Road();
    g_plain.refused = offset;
    EXPECT_EQ(gelda_phy_init_script_ga36(hw), GELDA_SUCCESS);
    ASSERT_EQ(g_plain.writes.size(), 32u);
    EXPECT_EQ(g_plain.writes.front(), 0x2F5Bu);
    EXPECT_EQ(g_plain.writes.back(), 0x0000u);
  }

  // EEC bit 8 clear: the NVM did not configure the PHY.
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x10, 0, 1u << 8));
  g_plain = Road();
  g_plain.refused = 0x2F5B;
  EXPECT_EQ(gelda_get_cfg_done_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_plain.writes.size(), 32u);
}

// The chipset PHY's post-reset steps and workarounds: the writes the
// hardware's own steps make "whatever they answer" do not end them.
TEST_F(CarryOnTest, TheChipsetPhyWorkaroundsGoOnPastTheirBestEffortWrites) {
  OpenPreset("vrklan");
  GeldaHw* hw = Hw();
  ASSERT_EQ(hw->mac_type, 22u);
  UseRecordingPhy();
  // Clearing bit 4 of 0x6031 (page 769, register 17) after a PHY reset.
  const uint32_t k6031 = 769u << 5 | 17;
  hw->phy_type = GELDA_PHY_TYPE_GA30_12;
  g_plain.refused = k6031;
  EXPECT_EQ(gelda_post_phy_reset_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_plain.To(k6031), 1u);

  // The early revision's ten EMI pairs (the first pair's data refused) and
  // the old PHY's reset and control word (register 0 refused): all written,
  // and the workarounds end in success.
  hw->revision_id = 2;
  hw->phy_type = GELDA_PHY_TYPE_GA30_10;
  hw->phy_revision = 2;
  g_plain = Road();
  g_plain.refusedEmi = 0x8823;
  EXPECT_EQ(gelda_ga41_phy_workarounds_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_plain.To(17), 10u);
  hw->phy_type = GELDA_PHY_TYPE_GA41;
  hw->phy_revision = 1;
  g_plain = Road();
  g_plain.refused = 0;
  EXPECT_EQ(gelda_ga41_phy_workarounds_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_plain.To(0), 2u);  // the software reset, then 0x3140

  // EEE on PHY type 11: the clearing of bit 2 of EMI 0x4412 is best effort,
  // the advertisement (0x6094, page 772 register 20) is still written.
  hw->phy_type = GELDA_PHY_TYPE_GA30_11;
  g_locked = Road();
  g_locked.refusedEmi = 0x4412;
  EXPECT_EQ(gelda_set_eee_vrklan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_locked.To(772u << 5 | 20), 1u);
}

// The PHY hardware reset of the test board with the 0x01410CD0 PHY: the
// board's register-24 setting is made as far as the PHY takes it.
TEST_F(CarryOnTest, TheTestBoardsPhySettingAfterAResetIsBestEffort) {
  OpenPreset("ga13-copper");
  uint16_t id = 0;
  ASSERT_EQ(VekReadPhyRegister16(handle, 2, &id), VEK_SUCCESS);
  GeldaHw* hw = Hw();
  ASSERT_EQ(hw->phy_id, 0x01410CD0u);
  hw->fpga_board = true;
  Device()->mdicFailingWrites = {24};
  EXPECT_EQ(gelda_phy_hw_reset_generic(hw), GELDA_SUCCESS);
}

// The ga07 PHY script after a MAC or PHY reset: written to its end with the
// PHY's control register refusing writes, and neither reset fails on it.
TEST_F(CarryOnTest, TheGa07ScriptDoesNotFailTheResets) {
  OpenPreset("ga07-copper");
  GeldaHw* hw = Hw();
  ASSERT_EQ(gelda_setup_init_funcs(hw, true), GELDA_SUCCESS);
  ASSERT_EQ(hw->mac_type, 9u);
  gelda_init_script_state_ga07(hw, true);
  auto* model = Device()->Behaviour<emu::GeldaGa07Model>();
  Device()->mdicFailingWrites = {0};
  EXPECT_EQ(gelda_reset_hw_ga07(hw), GELDA_SUCCESS);
  EXPECT_EQ(model->paged[0x2010], 0x0008);  // the script's last paged write
  model->paged.erase(0x2010);
  EXPECT_EQ(gelda_phy_hw_reset_ga07(hw), GELDA_SUCCESS);
  EXPECT_EQ(model->paged[0x2010], 0x0008);
}

}  // namespace
}  // namespace geldatest
