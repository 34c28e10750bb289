// Process facts of the emulated platform: user, kernel and host names, the
// tool's environment.
#pragma once

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

void BuildProcess(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
