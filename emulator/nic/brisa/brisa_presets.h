// The emulated Brisa controllers by preset, and the "nic.brisa" settings
// that place them in a scenario:
//   production  0x1590  a valid flash, the admin queue's API 0.1.1
//   fpga        0xF0A5  the FPGA platform
//   fpga-b      0xF0A6  the second FPGA device id
//   spi         0x1590  a flash the SPI engine may read (0x75750 bit 0)
//   blank       0x1590  a blank flash (0xB6108 bit 6 clear)
//   no-queues   0x1590  a function without allocated queues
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
