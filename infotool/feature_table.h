// Sorvent's feature table: one row per displayed setting, group header,
// separator or self-printing list, in display order, and the table of the
// engine partitions whose versions are shown. The rows' masks against the
// two platform-dependency words decide on which platforms a row applies.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_getters.h"

// Row ids with a meaning of their own.
constexpr u32 kFeatureIdGetterOnly = 0;  // the getter prints for itself
constexpr u32 kFeatureIdSeparator = 56;  // a blank line
// Ids from here on never appear in the table: the line printer uses them
// for fuse lines (id minus this is the fuse's row in gFpfs).
constexpr u32 kFeatureIdFuseBase = 112;

// Line layouts of DisplayFeatureLine.
constexpr i32 kDisplayLine = 0;           // name column and value; children indented
constexpr i32 kDisplayColumnHeader = 1;   // text to the right of the name column
constexpr i32 kDisplayVerboseLine = 2;    // as kDisplayLine, with -VERBOSE only
constexpr i32 kDisplayFuseFirst = 3;      // name and FPF column, no line end
constexpr i32 kDisplayFuseUep = 4;        // UEP column, no line end
constexpr i32 kDisplayFuseFw = 5;         // ORAK FW column, no line end
constexpr i32 kDisplayOnRequest = 6;      // only when asked for by name
constexpr i32 kDisplayPresence = 7;       // "NOT PRESENT" with -VERBOSE only
constexpr i32 kDisplayPresenceQuiet = 8;  // "NOT PRESENT" never shown

struct FeatureEntry {
  u32 id;
  u32 nameIndex;         // common text of the row's name, also what -FEAT matches
  FeatureGetter getter;  // null for headers and separators
  u64 excluded1;
  u64 excluded2;
  u64 required1;
  u64 required2;
  i32 retrievable;  // 1: -FEAT and -VALUE may fetch the row by name
  i32 displayType;
  i32 parentId;  // id of the group header row, 0 for none
};

extern const FeatureEntry featureList[];
extern const u32 gFeatureListSize;

// One engine partition whose version is shown: a four-character id and its
// display name. The row with id kPartitionMapEnd ends the table.
struct PartitionMapEntry {
  u32 id;
  char name[12];
};
constexpr u32 kPartitionMapEnd = 0xFFFF;
constexpr u32 kPartitionMapSize = 16;
extern const PartitionMapEntry gPartitionMap[kPartitionMapSize];

// The one value buffer every getter fills; the compare command compares
// against it.
extern char gPlatformFeatureValue[kFeatureValueSize];
