#include "emulator/nic/brisa/brisa_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/common/preset_list.h"

namespace emu {

namespace {

// One row per preset: its name, device id and what it changes beyond a
// controller with a valid flash.
struct BrisaPresetRow {
  const char* name;
  uint16_t deviceId;
  void (*change)(BrisaConfig& config);
};

const BrisaPresetRow kPresets[] = {
    // A valid flash, the admin queue's API 0.1.1.
    {"production", 0x1590, nullptr},
    // The FPGA platform, by its two device ids.
    {"fpga", 0xF0A5, nullptr},
    {"fpga-b", 0xF0A6, nullptr},
    // A flash the SPI engine may read (0x75750 bit 0).
    {"spi", 0x1590, [](BrisaConfig& s) { s.spiReadable = true; }},
    // A blank flash (0xB6108 bit 6 clear).
    {"blank", 0x1590,
     [](BrisaConfig& s) {
       s.blank = true;
       s.flash.assign(0x200000, 0xFF);
     }},
    // A function without allocated queues.
    {"no-queues", 0x1590,
     [](BrisaConfig& s) {
       s.txQueueAlloc = 3u << 16;
       s.rxQueueAlloc = 3u << 16;
     }},
};

}  // namespace

const std::vector<std::string>& BrisaPresetNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const BrisaPresetRow& row : kPresets) names.push_back(row.name);
    return names;
  }();
  return kNames;
}

bool BrisaPreset(const std::string& name, BrisaConfig* config) {
  for (const BrisaPresetRow& row : kPresets) {
    if (name != row.name) continue;
    BrisaConfig s;
    s.name = name;
    s.deviceId = row.deviceId;
    if (row.change != nullptr) row.change(s);
    if (s.flash.empty()) s.flash = BuildBrisaNvmImage();
    *config = s;
    return true;
  }
  return false;
}

bool ParseBrisaList(const std::string& text, std::vector<BrisaConfig>* configs,
                    std::string* error) {
  return ParsePresetList(text, "nic.brisa", BrisaPreset, configs, error);
}

void BuildBrisaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<BrisaConfig> configs;
  if (!ParseBrisaList(settings.Get("nic.brisa"), &configs, nullptr)) return;
  for (const BrisaConfig& config : configs) AddBrisaDevice(platform, config);
}

}  // namespace emu
