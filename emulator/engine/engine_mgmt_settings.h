// Settings the engine-management client reports besides its versions and
// rules: the internal build version (0xF0/0x13), the reason of the last
// engine reset (0xFF/0x1F), the three system-integrator slots (0xFF/0x15
// with the slot number in byte 4), the self-test setting (7/1) and the
// C-link state (0/0x11).
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

struct EngineMgmtSettings {
  uint32_t internalVersion = 0;
  uint8_t resetReason = 0;     // 1 firmware reset, 2 global system reset
  uint32_t slots[3] = {};      // slots 1 to 3
  uint32_t autotestState = 0;  // 1: the setting below is valid
  uint32_t autotestWord = 0;   // bit 0: the self-test runs
  uint8_t clinkState = 0;      // 0 disabled, 1 enabled
};

// The settings of a platform (made on first use).
std::shared_ptr<EngineMgmtSettings> MgmtSettings(EmulatedPlatform& platform);

// The handlers on the engine-management client, from the "engine.int_version",
// "engine.reset_reason", "engine.slots", "engine.autotest*" and
// "engine.clink" settings. Runs after the engine clients are built.
void BuildEngineMgmtSettings(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
