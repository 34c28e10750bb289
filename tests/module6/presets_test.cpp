// The emulated Sulto presets as scenarios: each opens with flash and NVM
// set-up and gives everything back; unknown presets and locations are
// refused when set.

#include "emulator/nic/sulto/sulto_presets.h"
#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

TEST(SultoPresets, EveryScenarioOpensAndIsReleased) {
  // Each preset's row names the scenario that places it.
  std::vector<emu::Scenario> scenarios;
  emu::AppendSultoScenarios(&scenarios);
  ASSERT_EQ(scenarios.size(), emu::SultoPresetNames().size());
  for (size_t i = 0; i < scenarios.size(); ++i) {
    const std::string& name = emu::SultoPresetNames()[i];
    SCOPED_TRACE(name);
    ASSERT_NE(emu::FindScenario(scenarios[i].name), nullptr) << "not listed";
    emu::EmulatedPlatform platform;
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, scenarios[i].name, {}, &error)) << error;
    emu::EmulatorSession session(platform);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    emu::SultoDeviceConfig config;
    ASSERT_TRUE(emu::SultoPreset(name, &config));
    int32_t blocks = Global_SultoBlocksHeld;
    size_t mappings = platform.mmio.Count();
    VekAdapterHandle handle = nullptr;
    ASSERT_EQ(VekInitializeAdapter(Location(0, config.address.device, 0), nullptr, &handle,
                                   kInitFlash | kInitNvm),
              VEK_SUCCESS);
    SultoAdapterInterface* block = _VekSultoInterface(_VekHandleToStructurePtr(handle));
    EXPECT_EQ(block->bar4_enabled, config.bar4Allowed && name != "sulto-vf" ? 1 : 0);
    if (!config.vpd.empty()) {
      EXPECT_NE(block->pep_number, 0xFF);
    }
    // A part still in 528-byte pages asks for a power cycle first.
    if (block->bar4_enabled != 0 && config.altMode == 0 && name != "sulto-pf-page528") {
      EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);
    }
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(Global_SultoBlocksHeld, blocks);
    EXPECT_EQ(platform.mmio.Count(), mappings);
    VekExitOs();
  }
}

TEST(SultoPresets, TheSettingIsChecked) {
  std::vector<emu::SultoDeviceConfig> configs;
  std::string error;
  EXPECT_TRUE(emu::ParseSultoList("sulto-pf@00:06.0;sulto-vf", &configs, &error));
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].address.device, 6);
  EXPECT_EQ(configs[1].deviceId, emu::kSultoVfDeviceId);
  EXPECT_FALSE(emu::ParseSultoList("sulto-nothing", &configs, &error));
  EXPECT_NE(error.find("unknown preset"), std::string::npos);
  EXPECT_FALSE(emu::ParseSultoList("sulto-pf@00:40.0", &configs, &error));
  EXPECT_TRUE(emu::ParseSultoList("none", &configs, &error));
  EXPECT_TRUE(configs.empty());
}

}  // namespace
}  // namespace sultotest
