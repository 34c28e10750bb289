// Named platform configurations. Every platform is built by one builder from
// a set of settings (KEY=VALUE); a scenario is a named set of settings that
// changes a few of them from the reference platform.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/setting_bounds.h"

namespace emu {

// One setting: its name, its default (the reference platform), what it
// does, and what its value may be. Every row names its rule (a value a
// model reads has a form, and a test walks every key with a malformed
// value); a new setting is its row in the key table and the code that
// reads it.
struct ScenarioKey {
  const char* name;
  const char* defaultValue;
  const char* help;
  SettingRule rule = takes::Text();
};

struct Scenario {
  const char* name;
  const char* description;
  std::vector<std::pair<const char*, const char*>> settings;
};

class ScenarioSettings {
 public:
  // The value set, else the key's default ("" for an unknown key).
  std::string Get(const std::string& key) const;
  long long Int(const std::string& key) const;  // decimal or 0x hexadecimal
  bool Bool(const std::string& key) const;      // 1/0, yes/no, true/false, on/off
  // False with a message for a key no model knows.
  bool Set(const std::string& key, const std::string& value, std::string* error);
  // Parses "KEY=VALUE".
  bool SetPair(const std::string& pair, std::string* error);
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// A number written in a setting's value (decimal, 0x hexadecimal or 0
// octal), cut to 32 bits; 0 for text that is no number.
uint32_t SettingNumber(const std::string& text);
// The items of a "KEY=VALUE;KEY=VALUE" value, in order; an item without
// "=" has an empty value, empty items are skipped.
std::vector<std::pair<std::string, std::string>> SettingItems(const std::string& text);

const std::vector<ScenarioKey>& ScenarioKeys();
// The key of that name, or nullptr.
const ScenarioKey* FindScenarioKey(const std::string& name);
const std::vector<Scenario>& Scenarios();
const Scenario* FindScenario(const std::string& name);

// Settings of a named scenario; false for an unknown name.
bool ScenarioSettingsFor(const std::string& name, ScenarioSettings* settings, std::string* error);

// Builds the whole platform from the settings; false, with the reason, for
// settings that each hold but together ask for what no machine has (two
// devices at one PCI location).
bool BuildPlatform(EmulatedPlatform& platform, const ScenarioSettings& settings,
                   std::string* error = nullptr);

// Convenience for tests: the named scenario with extra settings applied.
bool BuildScenario(EmulatedPlatform& platform, const std::string& name,
                   const std::vector<std::string>& extraPairs = {}, std::string* error = nullptr);

}  // namespace emu
