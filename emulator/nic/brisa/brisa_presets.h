// The emulated Brisa controllers by preset, and the "nic.brisa" settings
// that place them in a scenario. The presets (production 0x1590, the FPGA
// platform's 0xF0A5 and 0xF0A6, a flash the SPI engine may read, a blank
// flash, a function without queues) are one table in brisa_presets.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/common/nic_faults.h"

namespace emu {

class ScenarioSettings;

// The controller a preset names; false for an unknown name.
bool BrisaPreset(const std::string& name, BrisaConfig* config);
const std::vector<std::string>& BrisaPresetNames();

// The family's platform for --list: a production controller at 00:08.0
// with the helper driver, which its control queues need.
struct Scenario;
void AppendBrisaScenarios(std::vector<Scenario>* scenarios);

// "nic.brisa": "PRESET@BB:DD.F;..." ("none" or "" for none). False, with
// the reason, for an unknown preset, a malformed location or two
// controllers at one location.
bool ParseBrisaList(const std::string& text, std::vector<BrisaConfig>* configs, std::string* error);
// "nic.brisa_fault": the faults every placed controller gets (nic_faults.h).
bool ParseBrisaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyBrisaFaults(const std::vector<NicFault>& faults, BrisaConfig* config);
std::string BrisaFaultHelp();
// The "nic.brisa" and "nic.brisa_fault" settings.
void BuildBrisaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
