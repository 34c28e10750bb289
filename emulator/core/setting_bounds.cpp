#include "emulator/core/setting_bounds.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <string_view>
#include <vector>

#include "emulator/engine/engine_device.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/nic_placement.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/pondo/pondo_adapter.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/nic/sulto/sulto_presets.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/nic/vardo/vardo_card.h"

namespace emu {

namespace {

// An oversized reply of an engine client grows by at most this many bytes,
// far beyond any engine client's message length.
constexpr uint64_t kMaxOversize = 1ull << 20;

std::string Hex(uint64_t value) {
  char text[32];
  snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Whether word is one of the '|'-separated words.
bool OneOf(const char* words, const std::string& word) {
  std::string_view rest = words;
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    if (rest.substr(0, bar) == word) return true;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return false;
}

// The words as a reader writes them: "a, b or c".
std::string Listed(const char* words) {
  std::string text = words;
  size_t last = text.rfind('|');
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar)) {
    text.replace(bar, 1, bar == last ? " or " : ", ");
    last = text.rfind('|');
  }
  return text;
}

bool Refuse(const std::string& key, const std::string& value, const std::string& accepts,
            std::string* error) {
  if (error != nullptr) *error = key + "=" + value + ": " + key + " takes " + accepts;
  return false;
}

}  // namespace

bool SettingWholeNumber(const std::string& text, uint64_t maximum, uint64_t* value) {
  // No sign, no blanks, nothing after the digits.
  if (text.empty() || !(isdigit(static_cast<unsigned char>(text[0])) != 0)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || n > maximum) return false;
  if (value != nullptr) *value = n;
  return true;
}

// Whether number is one of the '|'-separated numbers.
bool NumberOneOf(const char* numbers, uint64_t number) {
  std::string_view rest = numbers;
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    uint64_t listed = 0;
    if (SettingWholeNumber(std::string(rest.substr(0, bar)), UINT64_MAX, &listed) &&
        listed == number) {
      return true;
    }
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return false;
}

bool CheckSetting(const std::string& key, const SettingRule& rule, const std::string& value,
                  std::string* error) {
  switch (rule.form) {
    case SettingForm::kText:
      return true;
    case SettingForm::kList:
      return rule.list(key, value, error);
    case SettingForm::kChecked: {
      std::string why;
      if (rule.check(value, &why)) return true;
      return Refuse(key, value, rule.accepts + (why.empty() ? "" : "; " + why), error);
    }
    case SettingForm::kWords:
      if ((rule.empty && value.empty()) || OneOf(rule.words, value)) return true;
      return Refuse(key, value, Listed(rule.words) + (rule.empty ? ", or nothing" : ""), error);
    case SettingForm::kYesNo:
    case SettingForm::kNumber:
      break;
  }
  // Words or the emptiness a yes-or-no or a number also takes.
  if ((rule.empty && value.empty()) || OneOf(rule.words, value)) return true;
  std::string extra;
  if (rule.words[0] != '\0') extra += ", or " + Listed(rule.words);
  if (rule.empty) extra += ", or nothing";
  if (rule.form == SettingForm::kYesNo) {
    for (const char* word : {"1", "0", "yes", "no", "true", "false", "on", "off"}) {
      if (strcasecmp(value.c_str(), word) == 0) return true;
    }
    return Refuse(key, value, "1, 0, yes, no, true, false, on or off" + extra, error);
  }
  const uint64_t maximum = rule.bits >= 64 ? UINT64_MAX : (1ull << rule.bits) - 1;
  uint64_t number = 0;
  if (rule.numbers[0] != '\0') {
    // Only the numbers the model builds.
    if (SettingWholeNumber(value, maximum, &number) && NumberOneOf(rule.numbers, number)) {
      return true;
    }
    return Refuse(key, value, Listed(rule.numbers) + extra, error);
  }
  if (rule.least != 0) {
    if (SettingWholeNumber(value, maximum, &number) && number >= rule.least &&
        number <= rule.bound) {
      return true;
    }
    return Refuse(key, value, "a number from " + Hex(rule.least) + " to " + Hex(rule.bound) + extra,
                  error);
  }
  if (!SettingWholeNumber(value, maximum, &number)) {
    // A number above a model's bound is refused next, naming the bound.
    const uint64_t largest = rule.bound != 0 ? rule.bound : maximum;
    return Refuse(key, value,
                  "a number from 0 to " + Hex(largest) + " (" + std::to_string(largest) +
                      "), decimal, 0x hexadecimal or 0 octal" + extra,
                  error);
  }
  if (rule.bound == 0 || number <= rule.bound) return true;
  if (error != nullptr) {
    *error = key + "=" + value + " is above the largest the model takes, " + Hex(rule.bound) +
             " (" + std::to_string(rule.bound) + ")";
  }
  return false;
}

bool CheckClientFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  EngineClientFaults faults;
  if (!ParseClientFault(value, &faults)) {
    return Refuse(key, value,
                  "none, or comma-separated faults: connect, short-write[=N], write-error, "
                  "silent, empty-read, read-error, oversized[=N], undersized[=N], slow[=MS], "
                  "skip=N",
                  error);
  }
  if (faults.extraBytes <= kMaxOversize) return true;
  if (error != nullptr) {
    *error = key + "=" + value + ": an oversized reply grows by at most " + Hex(kMaxOversize) +
             " (" + std::to_string(kMaxOversize) + ") bytes";
  }
  return false;
}

bool CheckOffBusSetting(const std::string& key, const std::string& value, std::string* error) {
  std::string why;
  if (CheckOffBusList(value, &why)) return true;
  return Refuse(key, value,
                "BB:DD.F=WHEN items separated by ';', WHEN now, time:US (1 or more), "
                "accesses:N (1 or more) or progress:P (0 to 1000000); " +
                    why,
                error);
}

bool CheckRegisterFaultSetting(const std::string& key, const std::string& value,
                               std::string* error) {
  std::string why;
  if (CheckRegisterFaultList(value, &why)) return true;
  return Refuse(
      key, value,
      "BB:DD.F=FAULT items separated by ';', FAULT [config:]OFFSET,KIND[,WHEN] with "
      "OFFSET a multiple of 4, KIND ones, value:V[/MASK], stuck or removed, WHEN reads:N or "
      "time:US (1 or more); " +
          why,
      error);
}

bool CheckGeldaSetting(const std::string&, const std::string& value, std::string* error) {
  std::vector<GeldaBoard> specs;
  return ParseGeldaList(value, &specs, error);
}

bool CheckBrisaSetting(const std::string&, const std::string& value, std::string* error) {
  std::vector<BrisaConfig> specs;
  return ParseBrisaList(value, &specs, error);
}

bool CheckSultoSetting(const std::string&, const std::string& value, std::string* error) {
  std::vector<SultoDeviceConfig> specs;
  return ParseSultoList(value, &specs, error);
}

bool CheckTervoSetting(const std::string&, const std::string& value, std::string* error) {
  std::vector<TervoBoard> specs;
  return ParseTervoList(value, &specs, error);
}

bool CheckQuarnSetting(const std::string&, const std::string& value, std::string* error) {
  std::vector<QuarnControllerConfig> configs;
  return ParseQuarnList(value, &configs, error);
}

namespace {

bool CheckPlacements(const NicPlacementForm& form, const std::string& value, std::string* error) {
  std::vector<NicPlacement> places;
  return ParseNicPlacements(value, form, &places, error);
}

// A family's faults, by its parser.
bool CheckFaults(bool (*parse)(const std::string&, std::vector<NicFault>*, std::string*),
                 const std::string& family, const std::string& key, const std::string& value,
                 std::string* error) {
  std::vector<NicFault> faults;
  std::string why;
  if (parse(value, &faults, &why)) return true;
  return Refuse(
      key, value,
      "none, or " + family + " faults NAME[:after=N] separated by ',' (see --list); " + why, error);
}

}  // namespace

bool CheckSelkaSetting(const std::string&, const std::string& value, std::string* error) {
  return CheckPlacements(kSelkaPlacement, value, error);
}

bool CheckPondoSetting(const std::string&, const std::string& value, std::string* error) {
  return CheckPlacements(kPondoPlacement, value, error);
}

bool CheckVardoSetting(const std::string&, const std::string& value, std::string* error) {
  return CheckPlacements(kVardoPlacement, value, error);
}

bool CheckTestAdapterSetting(const std::string&, const std::string& value, std::string* error) {
  return CheckPlacements(kTestAdapterPlacement, value, error);
}

bool CheckBrisaFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseBrisaFaults, "Brisa", key, value, error);
}

bool CheckGeldaFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseGeldaFaults, "Gelda", key, value, error);
}

bool CheckPondoFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParsePondoFaults, "Pondo", key, value, error);
}

bool CheckQuarnFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseQuarnFaults, "Quarn", key, value, error);
}

bool CheckSelkaFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseSelkaFaults, "Selka", key, value, error);
}

bool CheckSultoFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseSultoFaults, "Sulto", key, value, error);
}

bool CheckTervoFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseTervoFaults, "Tervo", key, value, error);
}

bool CheckVardoFaultSetting(const std::string& key, const std::string& value, std::string* error) {
  return CheckFaults(ParseVardoFaults, "Vardo", key, value, error);
}

}  // namespace emu
