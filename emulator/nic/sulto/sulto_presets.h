// The emulated Sulto endpoints by preset, and the "nic.sulto" setting that
// places them in a scenario. The presets (sulto-pf, its 0x15D0 and 0x15D5
// siblings, page-oriented flash, no second window, alternate mode, the VF)
// are one table in sulto_presets.cpp, with the scenario that places each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/sulto/sulto_device.h"

namespace emu {

class ScenarioSettings;
struct Scenario;

// The preset's config at its own location (00:04.0, a VF at 00:05.0); false
// for an unknown name.
bool SultoPreset(const std::string& name, SultoDeviceConfig* config);
const std::vector<std::string>& SultoPresetNames();
// The presets' scenarios, in the table's order, appended to `scenarios`.
void AppendSultoScenarios(std::vector<Scenario>* scenarios);

// "nic.sulto": "PRESET@BB:DD.F;..." ("none" or "" is an empty list). False,
// with the reason, for an unknown preset, a malformed location or two
// endpoints at one location.
bool ParseSultoList(const std::string& text, std::vector<SultoDeviceConfig>* configs,
                    std::string* error);
// "nic.sulto_fault": the faults every placed endpoint gets (nic_faults.h).
bool ParseSultoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplySultoFaults(const std::vector<NicFault>& faults, SultoDeviceConfig* config);
std::string SultoFaultHelp();
// The "nic.sulto" and "nic.sulto_fault" settings.
void BuildSultoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
