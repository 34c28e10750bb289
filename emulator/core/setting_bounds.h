// What a setting's value may be. Every value is checked when it is set,
// before anything is built, against the rule its key's row carries
// (ScenarioKey::rule): a yes-or-no setting takes 1, 0, yes, no, true,
// false, on or off; a number takes whole decimal, 0x hexadecimal or 0 octal
// digits within its width (and, where the model builds only some, one of
// those or one of a range); a mode takes one word of its list; a fault or an
// adapter list takes what its model parses; a text takes its form (a name,
// a version, an address, an item list: setting_forms.h). A value that is
// none of these is refused with a message that names the setting and what
// it takes.
//
// Upper bounds of the settings that size a model (flash parts, memory pools,
// restore points, message lengths, padded replies): a value above one would
// make the emulator build a model larger than any real machine has, or ask
// the tool to, and is refused with a message that names the bound.
#pragma once

#include <stdint.h>

#include <string>

namespace emu {

enum class SettingForm : uint8_t { kText, kYesNo, kNumber, kWords, kList, kChecked };

// A list's own check (a model's parser): false with the whole message.
using SettingListCheck = bool (*)(const std::string& key, const std::string& value,
                                  std::string* error);
// A text's form (setting_forms.h): false, perhaps with the part that is wrong.
using SettingFormCheck = bool (*)(const std::string& value, std::string* why);

struct SettingRule {
  SettingForm form = SettingForm::kText;
  uint8_t bits = 32;       // kNumber: 8, 16, 32 or 64
  uint64_t bound = 0;      // kNumber: the largest a model takes, 0 for the width's
  const char* words = "";  // kWords: its words; kYesNo, kNumber: words also taken ('|'-separated)
  bool empty = false;      // the value may also be empty
  SettingListCheck list = nullptr;   // kList
  uint64_t least = 0;                // kNumber: the smallest a model takes
  const char* numbers = "";          // kNumber: the only numbers a model builds ('|'-separated)
  SettingFormCheck check = nullptr;  // kChecked
  const char* accepts = "";          // kChecked: what the value takes, as the refusal says it
};

// The rules a key's row names.
namespace takes {
// Any text. No key takes it: every value a model reads has its form.
constexpr SettingRule Text() { return {}; }
constexpr SettingRule YesNo(const char* also = "", bool empty = false) {
  return {SettingForm::kYesNo, 32, 0, also, empty, nullptr};
}
constexpr SettingRule Number(unsigned bits = 32, const char* also = "", bool empty = false) {
  return {SettingForm::kNumber, static_cast<uint8_t>(bits), 0, also, empty, nullptr};
}
// A number that sizes a model, at most bound.
constexpr SettingRule Size(uint64_t bound) {
  return {SettingForm::kNumber, 32, bound, "", false, nullptr};
}
constexpr SettingRule Words(const char* words, bool empty = false) {
  return {SettingForm::kWords, 32, 0, words, empty, nullptr};
}
constexpr SettingRule List(SettingListCheck check) {
  return {SettingForm::kList, 32, 0, "", false, check};
}
// A number that is one of the '|'-separated numbers, the only ones the
// model builds.
constexpr SettingRule NumberIn(const char* numbers) {
  return {SettingForm::kNumber, 32, 0, "", false, nullptr, 0, numbers};
}
// A number from least to most.
constexpr SettingRule Range(uint64_t least, uint64_t most, unsigned bits = 32) {
  return {SettingForm::kNumber, static_cast<uint8_t>(bits), most, "", false, nullptr, least};
}
// A text of the form the check reads; accepts says what it takes.
constexpr SettingRule Checked(SettingFormCheck check, const char* accepts) {
  return {SettingForm::kChecked, 32, 0, "", false, nullptr, 0, "", check, accepts};
}
}  // namespace takes

// False, with the message, when value is not of the kind the rule names or
// is above its bound.
bool CheckSetting(const std::string& key, const SettingRule& rule, const std::string& value,
                  std::string* error);

// The lists' checks.
// Engine client faults: "none" or comma-separated faults; "oversized=N"
// grows every reply by at most 1 MiB.
bool CheckClientFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckOffBusSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckRegisterFaultSetting(const std::string& key, const std::string& value,
                               std::string* error);
bool CheckGeldaSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckBrisaSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckSultoSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckTervoSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckQuarnSetting(const std::string& key, const std::string& value, std::string* error);
// The families placed by location alone: BB:DD.F (Vardo: BB:DD) items.
bool CheckSelkaSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckPondoSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckVardoSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckTestAdapterSetting(const std::string& key, const std::string& value, std::string* error);
// The families' fault keys (nic_faults.h).
bool CheckBrisaFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckGeldaFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckPondoFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckQuarnFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckSelkaFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckSultoFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckTervoFaultSetting(const std::string& key, const std::string& value, std::string* error);
bool CheckVardoFaultSetting(const std::string& key, const std::string& value, std::string* error);

// Whether text is a whole number of at most maximum: decimal, 0x
// hexadecimal or 0 octal digits and nothing else (no sign, no blanks).
bool SettingWholeNumber(const std::string& text, uint64_t maximum, uint64_t* value);

}  // namespace emu
