// The emulated Sulto endpoints by preset, and the "nic.sulto" setting that
// places them in a scenario:
//   sulto-pf          0x15A4 PF: the second window, a 4 MiB NOR part with an
//                     NVM image, VPD with PEP number 0, the switch manager
//   sulto-pf-15d0     0x15D0 PF, PEP number 1
//   sulto-pf-15d5     0x15D5 PF, PEP number 2
//   sulto-pf-page     0x15A4 PF whose flash is a page-oriented part (512-byte
//                     pages)
//   sulto-pf-page528  the same part still in 528-byte pages
//   sulto-pf-nobar4   a PF that may not use the second window
//   sulto-pf-alt      a PF in alternate mode (no switch manager answers)
//   sulto-vf          0x15A5 VF with two queues; its mailbox is VF 0's of
//                     the PF at 00:04.0 when that one is placed before it
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/sulto/sulto_device.h"

namespace emu {

class ScenarioSettings;

// The preset's config at its own location (00:04.0, a VF at 00:05.0); false
// for an unknown name.
bool SultoPreset(const std::string& name, SultoDeviceConfig* config);
const std::vector<std::string>& SultoPresetNames();

// "nic.sulto": "PRESET@BB:DD.F;..." ("none" or "" is an empty list). False,
// with the reason, for an unknown preset or a malformed location.
bool ParseSultoList(const std::string& text, std::vector<SultoDeviceConfig>* configs,
                    std::string* error);
void BuildSultoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
