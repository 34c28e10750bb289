// Steps that go on past a failure on purpose: a script of register writes
// that is run to its end whatever one write answers, and the callers that
// do not fail their own work on it.

#include <stdint.h>

#include <utility>
#include <vector>

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// A PHY whose write to one register fails; every write is recorded.
std::vector<uint32_t> g_writes;
uint32_t g_refused = 0;
int RecordingWrite(GeldaHw*, uint32_t offset, uint16_t) {
  g_writes.push_back(offset);
  return offset == g_refused ? GELDA_ERR_PHY : GELDA_SUCCESS;
}

class CarryOnTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  void OpenPreset(const std::string& preset) {
    emu::AddGeldaDevice(Board(), Preset(preset, 2, 0));
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
    g_writes.clear();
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
    g_refused = offset;
    g_writes.clear();
    EXPECT_EQ(gelda_phy_init_script_ga36(hw), GELDA_SUCCESS);
    ASSERT_EQ(g_writes.size(), 32u);
    EXPECT_EQ(g_writes.front(), 0x2F5Bu);
    EXPECT_EQ(g_writes.back(), 0x0000u);
  }

  // EEC bit 8 clear: the NVM did not configure the PHY.
  Device()->registers().faults.Set(emu::RegisterFault::Value(0x10, 0, 1u << 8));
  g_refused = 0x2F5B;
  g_writes.clear();
  EXPECT_EQ(gelda_get_cfg_done_tesk8lan(hw), GELDA_SUCCESS);
  EXPECT_EQ(g_writes.size(), 32u);
}

}  // namespace
}  // namespace geldatest
