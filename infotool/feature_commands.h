// Sorvent's three feature commands (print every feature that applies to this
// platform, print one named setting, compare one named setting with a
// value), the layout of every printed line, and the list displays of
// partition versions, configuration variables and fuses. A named setting is,
// in this order, a row of the feature table (or a group header), a partition
// version, a configuration variable or a fuse of one of three sources.
#pragma once

#include "engine/nvar_tables.h"
#include "engine/nvar_values.h"
#include "framework/tool_types.h"
#include "infotool/feature_table.h"

// Codes of the feature commands (rows of the error catalogue).
constexpr u32 kErrFeatureNotFound = 67;      // "Feature not found."
constexpr u32 kErrFeatureNotAvailable = 68;  // "Feature not available."
constexpr u32 kErrFeatureMismatch = 69;      // "%s actual value is - %s."
constexpr u32 kErrFeatureRetrieve = 76;      // "Failed to retrieve feature."

// Output modes of the partition-version and variable displays.
constexpr u32 kFeatureModeValue = 0;  // only fills gPlatformFeatureValue
constexpr u32 kFeatureModeLine = 1;   // a table line
constexpr u32 kFeatureModeNamed = 2;  // "name: value"

// The all-features command. 3 when a row's masks conflict (printed), else 0:
// a failing getter only shows "Not Available".
ToolErrorCode DisplayAllFeature();
// The -FEAT command.
ToolErrorCode GetFeatureValue(const char* name);
// The -FEAT/-VALUE command: 0 when the setting has the expected value
// (compared without regard to case), 69 when it has another.
ToolErrorCode CompareFeatureValue(const char* name, const char* expected);

// Prints one line in the row's layout; without a title the row's name (or,
// for a fuse line, the fuse's name) is used.
void DisplayFeatureLine(const FeatureEntry* row, const char* value, const char* title);

// The version of the partition whose display name followed by " FW Version"
// is the name: 67 for no such partition; 0 and nothing printed when the
// engine does not report it.
ToolErrorCode DisplayPartitionVersion(const char* name, u32 mode);
// The value of a configuration variable ("Unknown" when it cannot be read).
ToolErrorCode DisplayOrakFileValue(const OrakFileEntry* entry, u32 mode);

// A fuse (row of gFpfs) from one source (kOrakSource*): its column, or a
// line of its own for digest-kept and security-version fuses; the value text
// is left in gPlatformFeatureValue and printed when show is non-zero.
ToolErrorCode DisplayFpfValue(u32 fuseRow, u32 source, u32 show);
// The value text of a fuse from one source and its title (the fuse's name
// and the source's suffix). 3 for a bad source or row, 76 when the text
// cannot be formed.
ToolErrorCode GetFpfValueString(u32 fuseRow, u32 source, OrakFileValueRecord* record, char* title,
                                u32 titleSize);
// Splits a fuse name ending in " FPF", " UEP" or " ORAK FW" (any case) into
// the source and the upper-cased name before the suffix; 67 without one.
ToolErrorCode ParseFpfSourceName(u32* source, const char* name, char* stripped, u32 strippedSize);
