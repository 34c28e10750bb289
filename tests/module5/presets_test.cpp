// The Quarn presets of the emulator against module 5's device list, and the
// list of them that the scenario key's help gives.

#include <gtest/gtest.h>

#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_boards.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "vek/adapters/module5/module5.h"

namespace {

// Every preset is a board of an id the module drives, of the generation the
// module's list gives it.
TEST(QuarnPresets, EveryPresetIsADrivenIdOfItsGeneration) {
  for (const auto& preset : emu::QuarnPresets()) {
    SCOPED_TRACE(preset.first);
    emu::QuarnControllerConfig config;
    ASSERT_TRUE(emu::QuarnPreset(preset.first, &config));
    const int row = QuarnDeviceIndexOf(config.deviceId);
    ASSERT_GE(row, 0) << std::hex << config.deviceId;
    EXPECT_EQ(kQuarnDevices[row].quirks & kQuarnNotDriven, 0u);
    const bool qa04 = emu::QuarnGenerationOf(config.deviceId) == emu::QuarnGeneration::kQa04;
    EXPECT_EQ(qa04, kQuarnDevices[row].generation == kQuarnQa04);
  }
}

// The help of the key that places Quarn controllers names every preset, in
// the presets' order.
TEST(QuarnPresets, TheKeyHelpListsThePresets) {
  std::string names;
  for (const auto& preset : emu::QuarnPresets()) {
    names += (names.empty() ? "" : ", ") + preset.first;
  }
  const emu::ScenarioKey* key = nullptr;
  for (const emu::ScenarioKey& k : emu::ScenarioKeys()) {
    if (std::string(k.name) == "nic.quarn") key = &k;
  }
  ASSERT_NE(key, nullptr);
  EXPECT_NE(std::string(key->help).find("(presets: " + names + ")"), std::string::npos)
      << key->help;
}

}  // namespace
