// Sorvent's settings in the machine-readable form (-json). The displays hand
// each line they print here too, and the settings go into the run's JSON
// document (json_output.h), grouped as the screen groups them:
//
//   "groups":  the all-features display, one group per block of lines
//              between blank lines; a group may have a "title" (a header
//              line), "columns" and "in_use" (the fuse table) and has its
//              "settings".
//   "setting": the one setting of -FEAT.
//   "compare": -FEAT with -VALUE: "name", "value", "expected" and the
//              "outcome" ("match", "mismatch", or "error" when the value
//              could not be compared).
//
// A setting has its "name" as the screen names it and its "value" as text;
// beside a number its "number", beside a flag (Enabled/Disabled, Yes/No,
// True/False) its "flag", beside a capability line "present" and
// "enabled"; the indented lines under a setting are its "settings"; a line
// of the fuse table has its "columns", one value per source.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_table.h"

// Forgets what an earlier run placed.
void ResetSorventJson();

// A line of a feature row (or of a list display's plain row), in the row's
// layout, as DisplayFeatureLine prints it: title and value as printed.
void JsonFeatureLine(const FeatureEntry* row, const char* title, const char* value);

// A blank line a display printed of its own: the group ends.
void JsonBlankLine();

// -FEAT: the one setting, of a feature row (null for a partition, a variable
// or a fuse); a null value for a group header, whose rows follow as its
// settings. JsonDropSetting takes it back (a header that has no rows).
void JsonNamedSetting(const FeatureEntry* row, const char* name, const char* value);
void JsonDropSetting();

// -FEAT with -VALUE: begun with the name asked for and the expected text
// (outcome "error" until it is compared), ended with the setting's name,
// its value (null when it could not be read) and whether they matched.
void JsonCompareBegin(const char* name, const char* expected);
void JsonCompareEnd(const char* name, const char* value, bool match);
