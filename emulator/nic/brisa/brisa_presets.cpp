/*
 * Turns the text settings for this controller family into configured devices, driven by two
 * tables. A preset row supplies a device id and an optional change to a default configuration; a
 * fault row pairs a name and help text with a function that edits a configuration.
 * BuildBrisaAdapters runs the whole path: it parses the placements, parses the faults, applies the
 * faults to each configuration and then adds the device. Faults go on after the preset, since
 * looking up a preset overwrites the configuration.
 */
#include "emulator/nic/brisa/brisa_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/common/preset_list.h"
// The presets take their device ids by the library list's names (data only).
#include "vek/adapters/module7/shared/brisa_device_ids.h"

namespace emu {

namespace {

// One row per preset: its name, device id and what it changes beyond a
// controller with a valid flash.
struct BrisaPresetRow {
  const char* name;
  uint16_t deviceId;
  // Null when the defaults are enough. The lambdas in the table capture nothing, which lets them
  // convert to this plain function pointer.
  void (*change)(BrisaConfig& config);
};

const BrisaPresetRow kPresets[] = {
    // A valid flash, the admin queue's API 0.1.1.
    {"production", BRISA_DEV_PRODUCTION_1590, nullptr},
    // The FPGA platform, by its two device ids.
    {"fpga", BRISA_DEV_FPGA_F0A5, nullptr},
    {"fpga-b", BRISA_DEV_FPGA_F0A6, nullptr},
    // A flash the SPI engine may read (0x75750 bit 0).
    {"spi", BRISA_DEV_PRODUCTION_1590, [](BrisaConfig& s) { s.spiReadable = true; }},
    // A blank flash (0xB6108 bit 6 clear).
    {"blank", BRISA_DEV_PRODUCTION_1590,
     [](BrisaConfig& s) {
       s.blank = true;
       // Filling the flash here matters: BrisaPreset puts a valid image into any configuration
       // whose flash is still empty.
       s.flash.assign(0x200000, 0xFF);
     }},
    // A function without allocated queues.
    {"no-queues", BRISA_DEV_PRODUCTION_1590,
     [](BrisaConfig& s) {
       s.txQueueAlloc = 3u << 16;
       s.rxQueueAlloc = 3u << 16;
     }},
};

// The faults "nic.brisa_fault" names.
const NicFaultRow<BrisaConfig> kBrisaFaults[] = {
    {{"spi-stuck", "the SPI flash engine stays busy for ever after its commands", true},
     [](BrisaConfig& s, uint32_t after) { s.spiStuckAfter = after; }},
    {{"spi-error", "every SPI engine command ends with the error bit", false},
     [](BrisaConfig& s, uint32_t) { s.spiError = true; }},
    {{"spi-size-mismatch", "every SPI engine command ends with the size-mismatch bit", false},
     [](BrisaConfig& s, uint32_t) { s.spiSizeMismatch = true; }},
    {{"admin-silent", "no admin command is ever completed", false},
     [](BrisaConfig& s, uint32_t) { s.adminSilent = true; }},
    {{"nvm-events", "NVM erases and updates post no completion event", false},
     [](BrisaConfig& s, uint32_t) { s.nvmEvents = BrisaNvmEvents::kWithhold; }},
    {{"link-query", "the link query fails", false},
     [](BrisaConfig& s, uint32_t) { s.linkQueryFails = true; }},
    {{"reset-never-done", "the modules never come ready after a reset", false},
     [](BrisaConfig& s, uint32_t) { s.resetNeverDone = true; }},
    {{"pf-reset-stuck", "a PF reset never ends", false},
     [](BrisaConfig& s, uint32_t) { s.pfResetStuck = true; }},
    {{"receive-enable", "a receive queue's enable never takes", false},
     [](BrisaConfig& s, uint32_t) { s.rxEnableNever = true; }},
    {{"transmit", "the transmit doorbell is ignored", false},
     [](BrisaConfig& s, uint32_t) { s.transmitStalls = true; }},
};

}  // namespace

// Adds to the list without clearing it. The preset name inside the setting is plain text and has
// to match a row of kPresets.
void AppendBrisaScenarios(std::vector<Scenario>* scenarios) {
  scenarios->push_back(
      {"brisa",
       "Brisa controller at 00:08.0: production 0x1590, and the helper driver "
       "its control queues need",
       {{"nic.brisa", "production@00:08.0"}, {"helper.installed", "1"}, {"helper.loaded", "1"}}});
}

// Parsing, help and applying all read kBrisaFaults, so a new row there reaches all three.
bool ParseBrisaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kBrisaFaults), faults, why);
}

void ApplyBrisaFaults(const std::vector<NicFault>& faults, BrisaConfig* config) {
  ApplyNicFaults(kBrisaFaults, faults, config);
}

std::string BrisaFaultHelp() { return NicFaultHelp("Brisa", NicFaultKinds(kBrisaFaults)); }

const std::vector<std::string>& BrisaPresetNames() {
  // Built once, on the first call, in table order; the returned reference stays valid for later
  // calls.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const BrisaPresetRow& row : kPresets) names.push_back(row.name);
    return names;
  }();
  return kNames;
}

// Matches the name exactly, including case. The result is assembled in a local and copied out only
// on a match, so an unknown name leaves *config untouched.
bool BrisaPreset(const std::string& name, BrisaConfig* config) {
  for (const BrisaPresetRow& row : kPresets) {
    if (name != row.name) continue;
    BrisaConfig s;
    s.name = name;
    s.deviceId = row.deviceId;
    // Runs before the flash check so that a row can supply its own flash contents.
    if (row.change != nullptr) row.change(s);
    if (s.flash.empty()) s.flash = BuildBrisaNvmImage();
    *config = s;
    return true;
  }
  return false;
}

bool ParseBrisaList(const std::string& text, std::vector<BrisaConfig>* configs,
                    std::string* error) {
  // BrisaPreset is handed over as the lookup for preset names, which keeps the list syntax in the
  // shared parser.
  return ParsePresetList(text, "nic.brisa", BrisaPreset, configs, error);
}

void BuildBrisaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<BrisaConfig> configs;
  // The settings were checked when they were set.
  if (!ParseBrisaList(settings.Get("nic.brisa"), &configs, nullptr)) return;
  std::vector<NicFault> faults;
  // Both settings are parsed before the first device is added, so a failure in either one leaves
  // the platform without any of these controllers.
  if (!ParseBrisaFaults(settings.Get("nic.brisa_fault"), &faults, nullptr)) return;
  for (BrisaConfig& config : configs) {
    // The same fault list goes to every controller; there is no choosing one by location. It has
    // to precede AddBrisaDevice, so that the device is created from a configuration that already
    // carries the faults.
    ApplyBrisaFaults(faults, &config);
    AddBrisaDevice(platform, config);
  }
}

}  // namespace emu
