#include "emulator/nic/brisa/brisa_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/common/preset_list.h"

namespace emu {

const std::vector<std::string>& BrisaPresetNames() {
  static const std::vector<std::string> kNames = {"production", "fpga",  "fpga-b",
                                                  "spi",        "blank", "no-queues"};
  return kNames;
}

bool BrisaPreset(const std::string& name, BrisaConfig* config) {
  BrisaConfig s;
  s.name = name;
  if (name == "production") {
  } else if (name == "fpga") {
    s.deviceId = 0xF0A5;
  } else if (name == "fpga-b") {
    s.deviceId = 0xF0A6;
  } else if (name == "spi") {
    s.spiReadable = true;
  } else if (name == "blank") {
    s.blank = true;
    s.flash.assign(0x200000, 0xFF);
  } else if (name == "no-queues") {
    s.txQueueAlloc = 3u << 16;
    s.rxQueueAlloc = 3u << 16;
  } else {
    return false;
  }
  if (s.flash.empty()) s.flash = BuildBrisaNvmImage();
  *config = s;
  return true;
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
