// Sorvent's settings in the machine-readable form.
#include "infotool/sorvent_json.h"

#include <string.h>
#include <strings.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "infotool/getter_support.h"

namespace {

using Pointer = JsonValue::json_pointer;

// Common texts the layouts print.
constexpr u32 kTextSuffixFw = 109;   // " ORAK FW"
constexpr u32 kTextSuffixFpf = 320;  // " FPF"
constexpr u32 kTextSuffixUep = 321;  // " UEP"
constexpr u32 kTextPresentEnabled = 126;
constexpr u32 kTextPresentDisabled = 127;

// Row ids with a layout of their own.
constexpr u32 kFeatureIdFuseInUse = 1;  // the marker under the fuse source in use

// Where each setting of a row with an id was placed, so that the rows
// naming it as their parent go under it.
struct Placed {
  u32 rowId;
  Pointer at;
};
std::vector<Placed> gPlaced;
// The group the next line goes into is open (a blank line closes it).
bool gGroupOpen = false;
// The fuse-table line the further columns go into.
bool gHasTableLine = false;
Pointer gTableLine;
std::string gExpected;

JsonValue& Doc() { return JsonDocument(); }

// The current group, opened when none is.
Pointer CurrentGroup() {
  JsonValue& doc = Doc();
  if (!doc.contains("groups")) doc["groups"] = JsonValue::array();
  JsonValue& groups = doc["groups"];
  if (!gGroupOpen || groups.empty()) {
    groups.push_back(JsonValue::object());
    gGroupOpen = true;
  }
  return Pointer("/groups") / (groups.size() - 1);
}

bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The typed value beside a value text: its number when one was noted for
// it, its flag when it is one of the flag words.
void AddTyped(JsonValue& object, const char* text) {
  u64 number = 0;
  if (ValueNumberOf(text, &number)) {
    object["number"] = number;
    return;
  }
  const std::string word = JsonText(text);
  struct Flag {
    const char* word;
    bool value;
  };
  static const Flag kFlags[] = {{"Enabled", true}, {"Disabled", false}, {"Yes", true},
                                {"No", false},     {"True", true},      {"False", false}};
  for (const Flag& flag : kFlags) {
    if (SameText(word.c_str(), flag.word)) {
      object["flag"] = flag.value;
      return;
    }
  }
}

JsonValue Setting(const char* name, const char* value) {
  JsonValue setting = JsonValue::object();
  setting["name"] = JsonText(name);
  if (value != nullptr) {
    setting["value"] = JsonText(value);
    AddTyped(setting, value);
  }
  return setting;
}

// Appends to the "settings" of the object at `at`; where the new one is.
Pointer AppendSetting(const Pointer& at, JsonValue setting) {
  JsonValue& holder = Doc()[at];
  if (!holder.contains("settings")) holder["settings"] = JsonValue::array();
  holder["settings"].push_back(std::move(setting));
  return at / "settings" / (holder["settings"].size() - 1);
}

// A setting of a row: under its parent's setting when that was placed, else
// in the current group; remembered by the row's id.
void PlaceSetting(const FeatureEntry* row, JsonValue setting) {
  Pointer at;
  bool found = false;
  if (row != nullptr && row->parentId != 0) {
    for (auto placed = gPlaced.rbegin(); placed != gPlaced.rend(); ++placed) {
      if (placed->rowId == static_cast<u32>(row->parentId)) {
        at = AppendSetting(placed->at, std::move(setting));
        found = true;
        break;
      }
    }
  }
  if (!found) at = AppendSetting(CurrentGroup(), std::move(setting));
  if (row != nullptr && row->id != kFeatureIdGetterOnly) gPlaced.push_back({row->id, at});
}

bool HasChildren(const FeatureEntry* row) {
  for (u32 i = 0; i < gFeatureListSize; ++i) {
    if (static_cast<u32>(featureList[i].parentId) == row->id) return true;
  }
  return false;
}

// The column names of a header line: the words between runs of blanks.
JsonValue Columns(const char* header) {
  JsonValue columns = JsonValue::array();
  std::string text = header != nullptr ? header : "";
  size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = text.find("  ", at);
    if (end == std::string::npos) end = text.size();
    columns.push_back(JsonText(text.substr(at, end - at).c_str()));
    at = end;
  }
  return columns;
}

bool OnlyDashes(const char* text) { return text[strspn(text, "- ")] == '\0' && text[0] != '\0'; }

std::string Suffix(u32 commonIndex) { return JsonText(GetCommonString(commonIndex)); }

// A capability line: its name without the " - " that joins it to the value,
// and what the value says.
void CapabilityLine(const FeatureEntry* row, const char* title, const char* value) {
  std::string name = JsonText(title);
  while (!name.empty() && (name.back() == '-' || name.back() == ' ')) name.pop_back();
  JsonValue setting = JsonValue::object();
  setting["name"] = name;
  setting["value"] = JsonText(value);
  const bool enabled = SameText(value, GetCommonString(kTextPresentEnabled));
  const bool present = enabled || SameText(value, GetCommonString(kTextPresentDisabled));
  setting["present"] = present;
  if (present) setting["enabled"] = enabled;
  PlaceSetting(row, std::move(setting));
}

JsonValue Cell(const char* value) {
  JsonValue cell = JsonValue::object();
  cell["value"] = JsonText(value);
  AddTyped(cell, value);
  return cell;
}

void PlainLine(const FeatureEntry* row, const char* title, const char* value) {
  if (row->id == kFeatureIdSeparator) {
    gGroupOpen = false;
    return;
  }
  if (row->id == kFeatureIdFuseInUse) {
    const bool fuse = SameText(value, GetCommonString(kTextInUseFpf));
    if (fuse || SameText(value, GetCommonString(kTextInUseUep))) {
      Doc()[CurrentGroup()]["in_use"] = Suffix(fuse ? kTextSuffixFpf : kTextSuffixUep);
    }
    return;
  }
  // Headers are rows of the table itself; a list display's plain line never
  // is one, whatever its value.
  const bool tableRow = row >= featureList && row < featureList + gFeatureListSize;
  if (tableRow && row->getter == nullptr && value[0] == '\0' && !HasChildren(row)) {
    // A header line: the group's title, without its colon.
    std::string text = JsonText(title);
    if (!text.empty() && text.back() == ':') text.pop_back();
    Doc()[CurrentGroup()]["title"] = text;
    return;
  }
  // A group header has no value of its own, only its rows.
  const bool header = tableRow && row->getter == nullptr && value[0] == '\0';
  PlaceSetting(row, Setting(title, header ? nullptr : value));
}

}  // namespace

void ResetSorventJson() {
  gPlaced.clear();
  gGroupOpen = false;
  gHasTableLine = false;
  gTableLine = Pointer();
  gExpected.clear();
}

void JsonBlankLine() { gGroupOpen = false; }

void JsonFeatureLine(const FeatureEntry* row, const char* title, const char* value) {
  if (GetJsonForm() != kJsonDocument || row == nullptr) return;
  if (title == nullptr) title = "";
  if (value == nullptr) value = "";
  switch (row->displayType) {
    case kDisplayLine:
    case kDisplayVerboseLine:
      PlainLine(row, title, value);
      break;
    case kDisplayColumnHeader:
      if (!OnlyDashes(title)) Doc()[CurrentGroup()]["columns"] = Columns(title);
      break;
    case kDisplayFuseFirst: {
      JsonValue line = JsonValue::object();
      line["name"] = JsonText(title);
      line["columns"] = JsonValue::object();
      line["columns"][Suffix(kTextSuffixFpf)] = Cell(value);
      gTableLine = AppendSetting(CurrentGroup(), std::move(line));
      gHasTableLine = true;
      break;
    }
    case kDisplayFuseUep:
    case kDisplayFuseFw:
      if (gHasTableLine) {
        const u32 suffix = row->displayType == kDisplayFuseUep ? kTextSuffixUep : kTextSuffixFw;
        Doc()[gTableLine]["columns"][Suffix(suffix)] = Cell(value);
      }
      break;
    case kDisplayPresence:
    case kDisplayPresenceQuiet:
      CapabilityLine(row, title, value);
      break;
    default:
      break;
  }
}

void JsonNamedSetting(const FeatureEntry* row, const char* name, const char* value) {
  if (GetJsonForm() != kJsonDocument) return;
  Doc()["setting"] = Setting(name, value);
  if (row != nullptr && row->id != kFeatureIdGetterOnly) {
    gPlaced.push_back({row->id, Pointer("/setting")});
  }
}

void JsonDropSetting() {
  if (GetJsonForm() != kJsonDocument) return;
  Doc().erase("setting");
  gPlaced.clear();
}

void JsonCompareBegin(const char* name, const char* expected) {
  if (GetJsonForm() != kJsonDocument) return;
  gExpected = expected != nullptr ? expected : "";
  JsonValue compare = JsonValue::object();
  compare["name"] = JsonText(name);
  compare["expected"] = gExpected;
  compare["outcome"] = "error";
  Doc()["compare"] = std::move(compare);
}

void JsonCompareEnd(const char* name, const char* value, bool match) {
  if (GetJsonForm() != kJsonDocument) return;
  JsonValue compare = Setting(name, value);
  compare["expected"] = gExpected;
  compare["outcome"] = value == nullptr ? "error" : match ? "match" : "mismatch";
  Doc()["compare"] = std::move(compare);
}
