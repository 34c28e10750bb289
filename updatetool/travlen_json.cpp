// Travlen's run in the machine-readable form.
#include "updatetool/travlen_json.h"

#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/startup.h"
#include "framework/json_output.h"
#include "framework/output.h"
#include "updatetool/travlen_params.h"

namespace travlen {

namespace {

// The step last written, so that a poll that shows nothing new writes
// nothing.
std::string gLastPhase;
u32 gLastPercent = 0;
std::string gResultText;

JsonValue Event(const char* name) {
  JsonValue line = JsonValue::object();
  line["event"] = name;
  return line;
}

}  // namespace

void ResetTravlenJson() {
  gLastPhase.clear();
  gLastPercent = 0;
  gResultText.clear();
}

void JsonProgress(const char* phase, u32 percent) {
  if (GetJsonForm() != kJsonLines) return;
  if (gLastPhase == phase && gLastPercent == percent) return;
  gLastPhase = phase;
  gLastPercent = percent;
  JsonValue line = Event("progress");
  line["phase"] = phase;
  line["percent"] = percent;
  JsonWriteLine(line);
}

void JsonToolVersion() {
  if (GetJsonForm() != kJsonLines) return;
  char version[32];
  ToolVersionText(version, sizeof(version));
  JsonValue line = Event("version");
  line["tool"] = std::string(ExecutableName);
  line["version"] = version;
  JsonWriteLine(line);
}

void JsonPartitionVersion(const char* partition, const char* file, const u16 numbers[4]) {
  if (GetJsonForm() != kJsonLines) return;
  char text[32];
  snprintf(text, sizeof(text), "%u.%u.%u.%u", static_cast<unsigned>(numbers[0]),
           static_cast<unsigned>(numbers[1]), static_cast<unsigned>(numbers[2]),
           static_cast<unsigned>(numbers[3]));
  JsonValue line = Event("version");
  line["partition"] = partition != nullptr ? partition : "";
  line["source"] = file != nullptr ? "image" : "flash";
  if (file != nullptr) line["file"] = file;
  line["version"] = text;
  line["major"] = numbers[0];
  line["minor"] = numbers[1];
  line["hotfix"] = numbers[2];
  line["build"] = numbers[3];
  JsonWriteLine(line);
}

void JsonVendorId(const char* partition, const char* value, u32 vendor) {
  if (GetJsonForm() != kJsonLines) return;
  JsonValue line = Event("vendor_id");
  line["partition"] = partition != nullptr ? partition : "";
  line["value"] = JsonText(value);
  line["number"] = vendor;
  JsonWriteLine(line);
}

void JsonRestart(const char* text) {
  if (GetJsonForm() != kJsonLines) return;
  JsonValue line = Event("restart");
  line["text"] = JsonText(text);
  JsonWriteLine(line);
}

void JsonResultText(const char* text) { gResultText = JsonText(text); }

void JsonResult(u32 status) {
  if (GetJsonForm() != kJsonLines) return;
  JsonValue line = Event("result");
  line["status"] = JsonCode(status);
  line["text"] = status != 0 ? JsonText(GetLatestPrintedErrorText()) : gResultText;
  JsonWriteLine(line);
}

}  // namespace travlen
