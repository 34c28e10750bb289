// The NIC families' settings that place preset devices: "none" (or empty),
// or PRESET[@BB:DD.F] items separated by ';'. A preset without a location
// keeps the preset's own.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "emulator/core/scenarios.h"

namespace emu {

// Fills `configs` from `text`: each item's preset as `preset` builds it, at
// the location the item names; false with a message naming `key` for an
// unknown preset or a location that is not BB:DD.F. `placed`, when given,
// runs on a config whose location the item named.
template <typename Config>
bool ParsePresetList(const std::string& text, const char* key,
                     bool (*preset)(const std::string& name, Config* config),
                     std::vector<Config>* configs, std::string* error,
                     void (*placed)(Config* config) = nullptr) {
  configs->clear();
  if (text.empty() || text == "none") return true;
  for (const auto& item : SettingItems(text)) {
    const std::string& entry = item.first;
    size_t at = entry.find('@');
    Config config;
    if (!preset(entry.substr(0, at), &config)) {
      if (error != nullptr)
        *error = std::string(key) + ": unknown preset \"" + entry.substr(0, at) + "\"";
      return false;
    }
    if (at != std::string::npos) {
      unsigned bus = 0, dev = 0, fn = 0;
      int used = 0;
      if (sscanf(entry.c_str() + at + 1, "%2x:%2x.%1x%n", &bus, &dev, &fn, &used) != 3 ||
          static_cast<size_t>(used) != entry.size() - at - 1 || dev > 0x1F || fn > 7) {
        if (error != nullptr)
          *error = std::string(key) + ": \"" + entry + "\" is not PRESET@BB:DD.F";
        return false;
      }
      config.address = {0, static_cast<uint8_t>(bus), static_cast<uint8_t>(dev),
                        static_cast<uint8_t>(fn)};
      if (placed != nullptr) placed(&config);
    }
    configs->push_back(config);
  }
  return true;
}

}  // namespace emu
