// The machine-readable form of a tool's run (-json). Standard output then
// holds JSON and nothing else, in one of two forms: one document, written
// when the run ends, or one object a line, written as the run goes. The
// screen text (the banner, every message, the help screen, the questions)
// goes to standard error instead, never paged, and the logs are written as
// always. Every error and warning printed goes into the JSON as well, with
// its number and its text; so does every question answered.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "framework/tool_types.h"

// Members keep the order they were added in.
using JsonValue = nlohmann::ordered_json;

enum JsonForm : u32 {
  kJsonOff = 0,
  kJsonDocument = 1,  // one document, written at the end of the run
  kJsonLines = 2,     // one object a line, written at once
};

// The form of this run; ResetFrameworkState switches it off and forgets the
// document.
void SetJsonForm(u32 form);
u32 GetJsonForm();
inline bool JsonOn() { return GetJsonForm() != kJsonOff; }

// The tool's name and version, as the banner gives them: the first members
// of the document.
void JsonSetTool(const char* name, const char* version);

// Document form: the run's document, which the tool fills. The errors and
// the warnings printed are added when it is written, as "errors" and
// "warnings" (lists of {"code", "text"}, empty when none).
JsonValue& JsonDocument();

// Lines form: writes the object as one line now; nothing in another form.
void JsonWriteLine(const JsonValue& object);

// The end of the run: in document form the document is written (once).
void JsonEndRun();

// A message text as the JSON gives it: the screen's text without the line
// breaks and blanks around it.
std::string JsonText(const char* text);

// A message number as the screen prints it ("Error %d: "): a library status
// beyond the catalogue reads as a negative number there, and so here.
i32 JsonCode(u32 code);

// For the message printers: an error or a warning printed, and a question
// answered (from the command line when it was never asked).
void JsonNoteMessage(bool error, u32 code, const char* text);
void JsonNotePrompt(const char* question, bool yes, bool fromCommandLine);
