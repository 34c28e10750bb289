// Copies of the two tools' command-line tables, as the tools declare them,
// for the parser and help-screen tests. The option globals are reset by
// ResetToolOptions before each case.
#pragma once

#include <string.h>

#include "framework/command_line.h"

namespace tables {

// The information tool.
inline i32 gVerbose = 0;
inline i32 gPauseScreen = 0;
inline char gLogFileName[128] = {};
inline char gFeatureName[200] = {};
inline char gFeatureVal[200] = {};

inline GlobalEntry G_Verbose[] = {{&gVerbose, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_Page[] = {{&gPauseScreen, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_LogFileName[] = {{gLogFileName, GLOBAL_COPY_STRING, 0, 128, 0, ""}, {}};
inline GlobalEntry G_FeatureName[] = {{gFeatureName, GLOBAL_COPY_STRING, 0, 200, 0, ""}, {}};
inline GlobalEntry G_FeatureVal[] = {{gFeatureVal, GLOBAL_COPY_STRING, 0, 200, 0, ""}, {}};

inline ParamEntry SorventParams[] = {
    {.names = "", .flags = PARAM_END},
    {.names = "EXP", .subParamIndex = 4, .helpText = "Display example usage of this tool"},
    {.names = "H|?", .helpText = "Display help screen"},
    {.names = "VER", .helpText = "Display version information"},
    {.names = "BRIKVER", .helpText = "Display Kelvo(R) BRIK version"},
    {.names = "INTVER", .helpText = ""},
    {.names = "FEAT", .subParamIndex = 1, .helpText = "Retrieve a related platform setting"},
    {.names = "VALUE", .subParamIndex = 2, .helpText = "An expected platform setting value"},
    {.names = "FWSTS", .helpText = "Retrieve/decode ORAK Firmware status register"},
    {.names = "VERBOSE",
     .chain = G_Verbose,
     .subParamIndex = 3,
     .helpText = "Display the debug information of the tool"},
    {.names = "PAGE", .chain = G_Page, .helpText = "Pause after each screenful of information"},
    {.names = "", .flags = PARAM_END},
};

inline SubParamEntry SorventValues[] = {
    {.flags = SUBPARAM_END},
    {.chain = G_FeatureName, .flags = SUBPARAM_REQUIRED | SUBPARAM_OPEN, .syntax = "<name>"},
    {.chain = G_FeatureVal, .flags = SUBPARAM_REQUIRED | SUBPARAM_OPEN, .syntax = "<value>"},
    {.chain = G_LogFileName, .flags = SUBPARAM_OPEN, .syntax = "[filename]"},
    {.syntax = "[arg_name]"},
    {.flags = SUBPARAM_END},
};

constexpr u8 R = RULE_REQUIRED;
constexpr RuleSequenceEntry kEnd = {0, RULE_END};

inline RuleSequence SorventSequences[] = {
    {0, {{9, 0}, {10, 0}, kEnd}},
    {1, {{2, R}, kEnd}},
    {2, {{1, R}, kEnd}},
    {3, {{6, R}, {9, 0}, {10, 0}, kEnd}},
    {4, {{6, R}, {7, R}, {9, 0}, {10, 0}, kEnd}},
    {5, {{8, R}, {9, 0}, kEnd}},
    {6, {{3, R}, kEnd}},
    {7, {{4, R}, {9, 0}, {10, 0}, kEnd}},
    {8, {{5, R}, {9, 0}, {10, 0}, kEnd}},
    {9, {kEnd}},
};

inline const TextBlockRow SorventHelpStart[] = {""};
inline const TextBlockRow SorventHelpEnd[] = {
    "\nNote: Name/value more than one word has to be between quotations.\n", ""};
inline const TextBlockRow SorventDefaultExample[] = {
    "\n  Sorvent\n",
    "  This usage will display Kelvo(R) ORAK related feature details.\n\n",
    "  Sorvent -feat \"BIOS Boot State\"\n",
    "  This usage will retrieve/display \"BIOS Boot State\" feature value.\n\n",
    "  Sorvent -feat \"Local FWUpdate\" -value \"Enabled\"\n",
    "  This usage will retrieve/compare \"Local FWUpdate\" feature value\n",
    "  against user supplied value \"Enabled\".\n\n",
    "",
};

inline void UseSorventTables() {
  InitCommandLine(SorventParams, SorventValues, "Sorvent", SorventHelpStart, SorventHelpEnd,
                  SorventDefaultExample);
}

// The update tool.
inline const char* gUpdateFileName = nullptr;
inline const char* gPartitionIdText = nullptr;
inline char _instId[33] = {};
inline i32 gNoPrompt = 0;
inline i32 gSilentMode = 0;
inline i32 _allowsv = 0;
inline i32 _forceReset = 0;
inline i32 gUpdVerbose = 0;
inline char gUpdLogFileName[128] = {};
inline i32 gVersion = 0;

inline i32 Update_imageFile(u32 index, char** argv) {
  gUpdateFileName = argv[index];
  return 0;
}
inline i32 Update_partitionId(u32 index, char** argv) {
  gPartitionIdText = argv[index];
  return 0;
}
inline i32 Update_silent(u32, char**) {
  gSilentMode = 1;
  return 0;
}
// Accepts only a 36-character id, as the tool's own handler does.
inline i32 Update_oemId(u32 index, char** argv) { return strlen(argv[index]) == 36 ? 0 : 341; }

inline GlobalEntry G_version[] = {{&gVersion, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_verbose[] = {{&gUpdVerbose, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_NoPrompt[] = {{&gNoPrompt, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_allowsv[] = {{&_allowsv, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_forceReset[] = {{&_forceReset, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
inline GlobalEntry G_silent[] = {{Update_silent, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
inline GlobalEntry G_UpdateFileName[] = {{Update_imageFile, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
inline GlobalEntry G_LogFile[] = {{gUpdLogFileName, GLOBAL_COPY_STRING, 0, 128, 0, ""}, {}};
inline GlobalEntry G_partId[] = {{Update_partitionId, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
inline GlobalEntry G_instId[] = {{_instId, GLOBAL_COPY_STRING, 0, 33, 0, ""}, {}};
inline GlobalEntry G_oemId[] = {{Update_oemId, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};

inline ParamEntry TravlenParams[] = {
    {.names = "", .flags = PARAM_END},
    {.names = "H|?", .helpText = "Display help screen"},
    {.names = "VER", .chain = G_version, .helpText = "Displays version information."},
    {.names = "EXP", .helpText = "Displays example usage of this tool."},
    {.names = "VERBOSE",
     .chain = G_verbose,
     .subParamIndex = 2,
     .helpText = "Display the debug information of the tool."},
    {.names = "F", .subParamIndex = 1, .helpText = "File used for updating the FW."},
    {.names = "Y", .chain = G_NoPrompt, .helpText = "Automatically answer Yes to prompts."},
    {.names = "SAVE", .subParamIndex = 7, .helpText = "Save the current FW to an update image."},
    {.names = "FWVER",
     .subParamIndex = 3,
     .helpText = "Display the FW Version of current FW or update image."},
    {.names = "PARTID",
     .subParamIndex = 4,
     .helpText = "Provide specific Partition ID to perform partial update."},
    {.names = "INSTID",
     .subParamIndex = 5,
     .helpText = "Provide specific Instance ID of a partition to perform partial update."},
    {.names = "ALLOWSV", .chain = G_allowsv, .helpText = "Allows same version firmware updates."},
    {.names = "FORCERESET",
     .chain = G_forceReset,
     .helpText = "Automatically Reboots system after update (if needed)."},
    {.names = "SILENT",
     .chain = G_silent,
     .helpText = "Update without display and without user prompts."},
    {.names = "OEMID", .subParamIndex = 6, .helpText = "OEM ID needed to perform firmware update."},
    {.names = "PARTVER",
     .subParamIndex = 8,
     .helpText = "Display the Version of specific partition."},
    {.names = "PARTVENDOR",
     .subParamIndex = 9,
     .helpText = "Display the Vendor ID of specific partition."},
    {.names = "", .flags = PARAM_END},
};

constexpr u8 kReqOpen = SUBPARAM_REQUIRED | SUBPARAM_OPEN;

inline SubParamEntry TravlenValues[] = {
    {.flags = SUBPARAM_END},
    {.chain = G_UpdateFileName, .flags = kReqOpen, .syntax = " <file>"},
    {.chain = G_LogFile, .flags = SUBPARAM_OPEN, .syntax = " <file>"},
    {.chain = G_UpdateFileName, .flags = SUBPARAM_OPEN, .syntax = " <file>"},
    {.chain = G_partId, .flags = kReqOpen, .syntax = " <Partition ID>"},
    {.chain = G_instId, .flags = kReqOpen, .syntax = " <Instance ID>"},
    {.chain = G_oemId, .flags = kReqOpen, .syntax = " <UUID>"},
    {.chain = G_UpdateFileName, .flags = kReqOpen, .syntax = " <file>"},
    {.chain = G_partId, .flags = kReqOpen, .syntax = " <Partition ID>"},
    {.chain = G_partId, .flags = kReqOpen, .syntax = " <Partition ID>"},
    {.flags = SUBPARAM_END},
};

inline RuleSequence TravlenSequences[] = {
    {0, {{1, R}, kEnd}},
    {1, {{3, R}, kEnd}},
    {2, {{2, R}, kEnd}},
    {9, {{15, R}, {5, 0}, {4, 0}, kEnd}},
    {10, {{16, R}, {4, 0}, kEnd}},
    {3, {{5, R}, {14, 0}, {11, 0}, {12, 0}, {4, 0}, {13, 0}, {6, 0}, kEnd}},
    {4, {{5, R}, {9, R}, {12, 0}, {4, 0}, {13, 0}, {6, 0}, {11, 0}, kEnd}},
    {5, {{5, R}, {9, R}, {10, R}, {12, 0}, {4, 0}, {13, 0}, {6, 0}, kEnd}},
    {6, {{7, R}, {4, 0}, kEnd}},
    {7, {{8, R}, {4, 0}, kEnd}},
    {8, {kEnd}},
};

inline const TextBlockRow TravlenEmpty[] = {""};
inline const TextBlockRow TravlenDefaultExample[] = {
    "\n  Travlen -f upd.bin \n",
    "  This usage will update the FW via OXU with the bin file provided.\n\n",
    "  Travlen -f upd.bin -partid <wcod/yexc/locl/...>\n",
    "  This usage will perform a partial update of the FW via OXU.\n\n",
    "  Travlen -fwver\n",
    "  This usage will display the FW Version of current FW.\n\n",
    "",
};

inline void UseTravlenTables() {
  InitCommandLine(TravlenParams, TravlenValues, "Travlen", TravlenEmpty, TravlenEmpty,
                  TravlenDefaultExample);
}

inline void ResetToolOptions() {
  gVerbose = 0;
  gPauseScreen = 0;
  memset(gLogFileName, 0, sizeof(gLogFileName));
  memset(gFeatureName, 0, sizeof(gFeatureName));
  memset(gFeatureVal, 0, sizeof(gFeatureVal));
  gUpdateFileName = nullptr;
  gPartitionIdText = nullptr;
  memset(_instId, 0, sizeof(_instId));
  gNoPrompt = 0;
  gSilentMode = 0;
  _allowsv = 0;
  _forceReset = 0;
  gUpdVerbose = 0;
  memset(gUpdLogFileName, 0, sizeof(gUpdLogFileName));
  gVersion = 0;
}

}  // namespace tables
