// The message catalogue (error texts with their categories, category texts,
// warnings and common texts) and the firmware-status maps that turn an engine
// reply status into a tool error code.
#pragma once

#include "framework/tool_types.h"

// One row of the error table: its text and the category that the tools' exit
// value carries in its low byte.
struct ErrorStringEntry {
  const char* text;
  u8 category;
};

// One row of a status map: firmware status and the tool error code it gives.
struct StatusMapEntry {
  u32 fwStatus;
  u32 toolError;
};

constexpr u32 kErrorStringCount = 641;
constexpr u32 kErrorCategoryCount = 46;
constexpr u32 kWarningStringCount = 46;
constexpr u32 kCommonStringCount = 764;

extern const ErrorStringEntry gErrorStrings[kErrorStringCount];
extern const char* const gErrorCategoryStrings[kErrorCategoryCount];
extern const char* const gWarningStrings[kWarningStringCount];
extern const char* const gCommonStrings[kCommonStringCount];

// The six status maps, one per engine message family, each with its row
// count.
extern const StatusMapEntry brantel_status_map[];
extern const u32 brantel_status_map_size;
extern const StatusMapEntry fwu_status_map[];
extern const u32 fwu_status_map_size;
extern const StatusMapEntry solk_status_map[];
extern const u32 solk_status_map_size;
extern const StatusMapEntry mca_status_map[];
extern const u32 mca_status_map_size;
extern const StatusMapEntry gravo_status_map[];
extern const u32 gravo_status_map_size;
extern const StatusMapEntry htm_status_map[];
extern const u32 htm_status_map_size;

// Text of error row `index`; above the last row, the text of row 3.
const char* GetErrorString(u32 index);
// Category of error row `index`; above the last row, the category of row 3.
u8 GetErrorCategory(u32 index);
// Category text `index`; above the last category, the text of error row 3.
const char* GetErrorCategoryString(u32 index);
// Warning text `index`; out of range prints error 3 and gives "".
const char* GetWarningString(u32 index);
// Common text `index`; out of range prints error 3 and gives "".
const char* GetCommonString(u32 index);

// Tool error code for a firmware reply status of a message family (0 the
// management application, 1 the update client, 5/11 engine management, 6/12
// the MCA client, 7/9 key provisioning, 10 HTM). A status missing from its
// map, a family without a map and an empty map give 3.
ToolErrorCode FwStatusToErrorCode(u32 status, u32 family);
