// Travlen's run in the machine-readable form (-json): one JSON object a line
// on standard output (json_output.h), each with its "event":
//
//   "progress"  {"phase": "sending" or "updating", "percent"}: a step of
//               the image's sending or of the update, whenever the phase or
//               the percentage moves;
//   "prompt"    a question and its answer (the framework's);
//   "warning", "error"  {"code", "text"} as printed (the framework's);
//   "version"   a version asked for: the tool's {"tool", "version"}, or a
//               partition's {"partition", "source" ("flash" or "image"),
//               "file" for an image, "version", "major", "minor",
//               "hotfix", "build"};
//   "vendor_id" {"partition", "value" as printed, "number"};
//   "restart"   {"text"}: the machine is restarted now;
//   "result"    {"status", "text"}: the last line of every run that ends
//               (not one that restarts the machine): the error the run
//               ended with and its text, or 0 and the text the screen ended
//               with (empty after -VER, whose banner is all it shows).
#pragma once

#include "framework/tool_types.h"

namespace travlen {

// Forgets an earlier run's progress and result text.
void ResetTravlenJson();

void JsonProgress(const char* phase, u32 percent);
void JsonToolVersion();
void JsonPartitionVersion(const char* partition, const char* file, const u16 numbers[4]);
void JsonVendorId(const char* partition, const char* value, u32 vendor);
void JsonRestart(const char* text);

// The text a successful run ends with (its last line on the screen).
void JsonResultText(const char* text);
// The result line: status 0 gives the text noted, any other status the text
// of the last error printed.
void JsonResult(u32 status);

}  // namespace travlen
