// Opening, starting, stopping, resetting and releasing module-3 adapters on
// every preset, and the InitFlags cases of set-up.

#include "emulator/core/scenarios.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class LifecycleTest : public TervoTest {};

TEST_F(LifecycleTest, EveryPresetOpensAndReleasesLeavingNothing) {
  for (const std::string& preset : emu::TervoPresetNames()) {
    SCOPED_TRACE(preset);
    Start(preset);
    ASSERT_EQ(Open(), VEK_SUCCESS);
    EXPECT_EQ(Record()->MacType & 0xFFFF0000u, 0x30000u);
    EXPECT_EQ(Hw()->mac.max_link_up_time, 90u);
    // The board opens with the media its row in the module's device list gives.
    const TervoDevice* row = tervo_find_device(Record()->DeviceId);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tervo_get_media_type(Hw()), row->Media);
    Release();
    ExpectNothingHeld();
    Stop();
  }
}

// Each preset is the scenario of its name, with the board at 00:04.0, and
// the presets' scenarios stand together in the presets' order.
TEST(TervoScenarios, EachPresetIsTheScenarioOfItsName) {
  std::vector<std::string> names = emu::TervoPresetNames();
  const std::vector<emu::Scenario>& scenarios = emu::Scenarios();
  size_t first = 0;
  while (first < scenarios.size() && names[0] != scenarios[first].name) ++first;
  ASSERT_LE(first + names.size(), scenarios.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const emu::Scenario& s = scenarios[first + i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(names[i], s.name);
    EXPECT_EQ(std::string(s.description).rfind("Tervo controller at 00:04.0: ", 0), 0u);
    ASSERT_EQ(s.settings.size(), 1u);
    EXPECT_STREQ(s.settings[0].first, "nic.tervo");
    EXPECT_EQ(s.settings[0].second, names[i] + "@00:04.0");
  }
}

// The InitFlags cases: what initialisation answers, the flags the record
// keeps and how registers are reached afterwards.
TEST_F(LifecycleTest, InitFlagsCases) {
  enum class Road { kNone, kMemory, kConfigWindow };
  struct Case {
    const char* what;
    const char* preset;
    uint32_t flags;
    VekStatus status;
    uint32_t kept;  // the record's InitFlags after a success
    Road road;
    bool memoryOff;  // the BAR does not decode: the probe reads all ones
  } cases[] = {
      {"I/O BAR and window together", "tervo-ta04-copper", 0x6, VEK_INVALID_PARAMETER, 0,
       Road::kNone, false},
      {"a VF id keeps only the low byte", "tervo-vf-as-pf", 0xE0000000, VEK_SUCCESS, 0,
       Road::kMemory, false},
      {"window forced on ta02: no window there", "tervo-ta02-sfp", 0x2, VEK_ADAPTER_INIT_FAILED, 0,
       Road::kNone, false},
      {"window forced on ta04", "tervo-ta04-copper", 0x2, VEK_SUCCESS, 0x2, Road::kConfigWindow,
       false},
      {"NVM alone on ta04 brings flash", "tervo-ta04-copper", 0x20000000, VEK_SUCCESS, 0x60000000,
       Road::kMemory, false},
      {"NVM alone on ta02 stays alone", "tervo-ta02-sfp", 0x20000000, VEK_SUCCESS, 0x20000000,
       Road::kMemory, false},
      {"probe reads all ones on ta04: the window", "tervo-ta04-copper", 0, VEK_SUCCESS, 0x2,
       Road::kConfigWindow, true},
      {"probe reads all ones on ta02: no way in", "tervo-ta02-sfp", 0, VEK_ADAPTER_INIT_FAILED, 0,
       Road::kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.preset);
    if (c.memoryOff) {
      emu::PciFunction& fn = *nic->function;
      fn.Set16(0x04, static_cast<uint16_t>(fn.Get16(0x04) & ~0x2));
    }
    int32_t blocks = Global_TervoBlocksHeld;
    EXPECT_EQ(Open(c.flags), c.status);
    if (c.status == VEK_INVALID_PARAMETER) {
      EXPECT_EQ(Global_TervoBlocksHeld, blocks) << "no allocation before the refusal";
    }
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(Record()->InitFlags, c.kept);
      size_t windowWrites = nic->function->writes.size();
      size_t logged = nic->registers().log.size();
      (void)Reg(0x8);
      if (c.road == Road::kConfigWindow) {
        EXPECT_GT(nic->function->writes.size(), windowWrites) << "through configuration space";
        EXPECT_EQ(Record()->Functions.IsPciCsrSupported, _VekTervoIsPciCsrSupported);
      } else {
        EXPECT_EQ(nic->function->writes.size(), windowWrites);
      }
      EXPECT_EQ(nic->registers().log.size(), logged + 1);
    }
    Release();
    ExpectNothingHeld();
  }
}

TEST_F(LifecycleTest, AVirtualFunctionIdGetsTheVfReset) {
  Start("tervo-vf-as-pf");
  OpenOk(0xE0000000);
  EXPECT_EQ(Record()->Functions.ResetAdapter, _VekTervoVfResetAdapter);
  EXPECT_EQ(Hw()->mac.fixed_link, 1);
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
}

TEST_F(LifecycleTest, StartWithTheStoppedFlagClearTouchesNothing) {
  Start("tervo-ta02-sfp");
  OpenOk();
  Hw()->adapter_stopped = 0;
  size_t logged = nic->registers().log.size();
  EXPECT_EQ(_VekTervoStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->registers().log.size(), logged);
  EXPECT_EQ(_VekTervoStartAdapter(ForgedHandleForTervo()), VEK_INVALID_ADAPTER_HANDLE);
}

// Device control writes of one reset: ta01 and ta02 first set the reset bit
// themselves; later generations leave register 0 to the hardware code,
// whose first write disables the bus master (a bit the reset write keeps).
// ta04 and ta05 reset with bit 26, ta06 with bit 3 while the PHY may be
// reset.
TEST_F(LifecycleTest, ResetWritesByGeneration) {
  struct Case {
    const char* preset;
    std::vector<uint32_t> ctrl;
  } cases[] = {
      {"tervo-ta02-backplane", {0x8, 0x4, 0xC}},
      {"tervo-ta04-copper", {0x4, 0x04000004}},
      {"tervo-ta05-copper", {0x4, 0x04000004}},
      {"tervo-ta06-kr", {0x4, 0xC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset);
    OpenOk();
    nic->registers().log.clear();
    EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
    std::vector<uint32_t> ctrl = nic->Writes(0x0);
    ASSERT_GE(ctrl.size(), c.ctrl.size());
    ctrl.resize(c.ctrl.size());
    EXPECT_EQ(ctrl, c.ctrl);
    Release();
  }
}

TEST_F(LifecycleTest, ReleaseDestroysTheWindowLockAndUnmaps) {
  Start("tervo-ta04-copper");
  OpenOk(0x2);
  EXPECT_EQ(Record()->Csr.Created, 1);
  EXPECT_EQ(_VekTervoReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Record()->Csr.Created, 0);
  EXPECT_EQ(Record()->ModuleBlock, nullptr);
  EXPECT_EQ(Record()->RegisterWindow, 0u);
}

}  // namespace
}  // namespace vektest
