// The machine-readable form of a tool's run.
#include "framework/json_output.h"

#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "framework/file_helpers.h"

namespace {

// Module state; ResetFrameworkState puts all of it back (SetJsonForm off).
u32 gForm = kJsonOff;
JsonValue gDocument = JsonValue::object();
JsonValue gErrors = JsonValue::array();
JsonValue gWarnings = JsonValue::array();
bool gDocumentWritten = false;

// Texts from the engine or a file may hold any bytes: what is not UTF-8 is
// written as U+FFFD rather than refused.
void WriteValue(const JsonValue& value, int indent) {
  std::string text = value.dump(indent, ' ', false, JsonValue::error_handler_t::replace);
  text.push_back('\n');
  // A reader that went away (a closed pipe) ends nothing of the run, as
  // with the screen text.
  (void)FileWriteAll(STDOUT_FILENO, text.data(), text.size());
}

JsonValue Message(u32 code, const char* text) {
  JsonValue message = JsonValue::object();
  message["code"] = JsonCode(code);
  message["text"] = JsonText(text);
  return message;
}

}  // namespace

void SetJsonForm(u32 form) {
  gForm = form == kJsonDocument || form == kJsonLines ? form : kJsonOff;
  gDocument = JsonValue::object();
  gErrors = JsonValue::array();
  gWarnings = JsonValue::array();
  gDocumentWritten = false;
}

u32 GetJsonForm() { return gForm; }

void JsonSetTool(const char* name, const char* version) {
  if (gForm != kJsonDocument) return;
  gDocument["tool"] = name != nullptr ? name : "";
  gDocument["version"] = version != nullptr ? version : "";
}

JsonValue& JsonDocument() { return gDocument; }

void JsonWriteLine(const JsonValue& object) {
  if (gForm == kJsonLines) WriteValue(object, -1);
}

void JsonEndRun() {
  if (gForm != kJsonDocument || gDocumentWritten) return;
  gDocumentWritten = true;
  gDocument["errors"] = gErrors;
  gDocument["warnings"] = gWarnings;
  WriteValue(gDocument, 2);
}

i32 JsonCode(u32 code) { return static_cast<i32>(code); }

std::string JsonText(const char* text) {
  if (text == nullptr) return std::string();
  const char* blanks = " \t\r\n";
  const char* first = text + strspn(text, blanks);
  size_t length = strlen(first);
  while (length > 0 && strchr(blanks, first[length - 1]) != nullptr) --length;
  return std::string(first, length);
}

void JsonNoteMessage(bool error, u32 code, const char* text) {
  if (gForm == kJsonDocument) {
    (error ? gErrors : gWarnings).push_back(Message(code, text));
  } else if (gForm == kJsonLines) {
    JsonValue line = JsonValue::object();
    line["event"] = error ? "error" : "warning";
    line["code"] = JsonCode(code);
    line["text"] = JsonText(text);
    WriteValue(line, -1);
  }
}

void JsonNotePrompt(const char* question, bool yes, bool fromCommandLine) {
  if (gForm != kJsonLines) return;
  JsonValue line = JsonValue::object();
  line["event"] = "prompt";
  line["question"] = JsonText(question);
  line["answer"] = yes ? "yes" : "no";
  line["answered_by"] = fromCommandLine ? "command line" : "keyboard";
  WriteValue(line, -1);
}
