// The emulated Gelda controllers by preset, and the "nic.gelda" settings
// that place them in a scenario:
//   ga04-copper  0x100E  hardware type 4: m88 PHY 0x01410C20, 64-word Microwire
//   ga05-copper  0x1010  type 7: copper, reset through the I/O BAR
//   ga04-fiber   0x1011  type 5: fibre, no PHY
//   ga05-serdes  0x1028  type 6: internal SerDes, reset through the alias,
//                        SerDes amplitude and VCO through PHY registers 26/29/30
//   ga06-copper  0x1079  type 8: 256-word Microwire, a second port (function 1)
//   ga17-csr     0x1509  a generation that takes register access through
//                        configuration space (dwords 38 and 39)
// and the other generations' presets (gelda_generation_presets.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class ScenarioSettings;

// The preset's board at the location; false for an unknown name.
bool GeldaPreset(const std::string& name, GeldaBoard* conf);
const std::vector<std::string>& GeldaPresetNames();

// "nic.gelda": "PRESET@BB:DD.F;..." (a second port of a preset takes the
// function number its location gives; a preset without a location sits at
// its own). "none" or "" is an empty list. False, with the reason, for an
// unknown preset or a malformed location.
bool ParseGeldaList(const std::string& text, std::vector<GeldaBoard>* specs, std::string* error);
// A value of "nic.gelda_partner": negotiates, forced, never or none.
bool IsGeldaPartner(const std::string& text);
// "nic.gelda_fault": the faults every placed controller gets (nic_faults.h).
bool ParseGeldaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyGeldaFaults(const std::vector<NicFault>& faults, GeldaDevice& device);
std::string GeldaFaultHelp();
void BuildGeldaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

// The device placed at a location by the settings or AddGeldaDevice.
std::shared_ptr<GeldaDevice> FindGeldaDevice(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
