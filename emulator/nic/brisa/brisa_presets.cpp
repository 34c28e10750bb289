#include "emulator/nic/brisa/brisa_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"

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
  configs->clear();
  if (text.empty() || text == "none") return true;
  for (const auto& item : SettingItems(text)) {
    const std::string& entry = item.first;
    size_t at = entry.find('@');
    BrisaConfig config;
    if (!BrisaPreset(entry.substr(0, at), &config)) {
      if (error != nullptr) *error = "nic.brisa: unknown preset \"" + entry.substr(0, at) + "\"";
      return false;
    }
    if (at != std::string::npos) {
      unsigned bus = 0, dev = 0, fn = 0;
      int used = 0;
      if (sscanf(entry.c_str() + at + 1, "%2x:%2x.%1x%n", &bus, &dev, &fn, &used) != 3 ||
          static_cast<size_t>(used) != entry.size() - at - 1 || dev > 0x1F || fn > 7) {
        if (error != nullptr) *error = "nic.brisa: \"" + entry + "\" is not PRESET@BB:DD.F";
        return false;
      }
      config.address = {0, static_cast<uint8_t>(bus), static_cast<uint8_t>(dev),
                        static_cast<uint8_t>(fn)};
    }
    configs->push_back(config);
  }
  return true;
}

void BuildBrisaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<BrisaConfig> configs;
  if (!ParseBrisaList(settings.Get("nic.brisa"), &configs, nullptr)) return;
  for (const BrisaConfig& config : configs) AddBrisaDevice(platform, config);
}

}  // namespace emu
