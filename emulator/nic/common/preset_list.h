// The NIC families' settings that place preset devices: "none" (or empty),
// or PRESET@BB:DD.F items separated by ';' (nic_placement.h). A preset
// without a location keeps the preset's own, where the family's presets
// have one.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "emulator/nic/common/nic_placement.h"

namespace emu {

// Fills `configs` from `text`: each item's preset as `preset` builds it, at
// the location the item names; false with a message naming `key` for an
// unknown preset, an item not written PRESET@BB:DD.F (`needsAt`: one
// without its location too) or two devices at one location. `placed`, when
// given, runs on a config whose location the item named.
template <typename Config>
bool ParsePresetList(const std::string& text, const char* key,
                     bool (*preset)(const std::string& name, Config* config),
                     std::vector<Config>* configs, std::string* error,
                     void (*placed)(Config* config) = nullptr, bool needsAt = false) {
  configs->clear();
  NicPlacementForm form;
  form.key = key;
  form.needsAt = needsAt;
  std::vector<NicPlacement> items;
  if (!ParseNicPlacements(text, form, &items, error)) return false;
  for (const NicPlacement& item : items) {
    Config config;
    if (!preset(item.preset, &config)) {
      if (error != nullptr) *error = std::string(key) + ": unknown preset \"" + item.preset + "\"";
      return false;
    }
    if (item.located) {
      config.address = item.at;
      if (placed != nullptr) placed(&config);
    }
    for (const Config& earlier : *configs) {
      if (earlier.address == config.address) {
        if (error != nullptr) {
          char where[16];
          snprintf(where, sizeof(where), "%02x:%02x.%x", config.address.bus, config.address.device,
                   config.address.function);
          *error = std::string(key) + ": two devices at " + where;
        }
        return false;
      }
    }
    configs->push_back(config);
  }
  return true;
}

}  // namespace emu
