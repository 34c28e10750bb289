// The emulated Brisa controllers by preset, and the "nic.brisa" settings
// that place them in a scenario. The presets (production 0x1590, the FPGA
// platform's 0xF0A5 and 0xF0A6, a flash the SPI engine may read, a blank
// flash, a function without queues) are one table in brisa_presets.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/brisa/brisa_device.h"

namespace emu {

class ScenarioSettings;

// The controller a preset names; false for an unknown name.
bool BrisaPreset(const std::string& name, BrisaConfig* config);
const std::vector<std::string>& BrisaPresetNames();

// "nic.brisa": "PRESET@BB:DD.F;..." ("none" or "" for none). False, with
// the reason, for an unknown preset or a malformed location.
bool ParseBrisaList(const std::string& text, std::vector<BrisaConfig>* configs, std::string* error);
void BuildBrisaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
