#include "updatetool/travlen_params.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"

namespace travlen {

char* gUpdateFileName = nullptr;
char* gPartitionIdText = nullptr;
char _instId[kInstanceIdSize] = {};
u8 gOemId[kFwuOemIdLength] = {};
i32 gNoPrompt = 0;
i32 gSilentMode = 0;
i32 _allowsv = 0;
i32 _forceReset = 0;
i32 gVerbose = 0;
char gLogFileName[kLogFileNameSize] = {};
i32 gVersion = 0;
i32 gJson = 0;

namespace {

constexpr u32 kErrOemIdMismatch = 341;
// "%08x-%04hx-%04hx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx"
constexpr u32 kCommonOemIdFormat = 72;
constexpr u32 kOemIdFields = 11;

// The canonical form only: hexadecimal digits in groups of 8-4-4-4-12
// separated by '-'. The scan format alone would also take signs, blanks or
// a "0x" inside a group.
bool IsOemIdText(const char* text) {
  if (strlen(text) != kFwuOemIdTextLength) return false;
  for (u32 i = 0; i < kFwuOemIdTextLength; ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

i32 Update_imageFile(u32 argIndex, char** argv) {
  if (argv == nullptr) return kToolInternalError;
  gUpdateFileName = argv[argIndex];
  return 0;
}

i32 Update_partitionId(u32 argIndex, char** argv) {
  if (argv == nullptr) return kToolInternalError;
  gPartitionIdText = argv[argIndex];
  return 0;
}

i32 Update_silent(u32, char**) {
  gSilentMode = 1;
  SetSilent(1);
  return 0;
}

i32 Update_oemId(u32 argIndex, char** argv) {
  u32 status = 0;
  const char* text = argv == nullptr ? nullptr : argv[argIndex];
  if (text == nullptr) {
    status = kToolInternalError;
  } else if (!IsOemIdText(text)) {
    status = kErrOemIdMismatch;
  } else {
    char format[96] = {};
    snprintf(format, sizeof(format), "%s%%n", GetCommonString(kCommonOemIdFormat));
    unsigned int first = 0;
    unsigned short second = 0;
    unsigned short third = 0;
    unsigned char rest[8] = {};
    int consumed = 0;
    int fields = sscanf(text, format, &first, &second, &third, &rest[0], &rest[1], &rest[2],
                        &rest[3], &rest[4], &rest[5], &rest[6], &rest[7], &consumed);
    if (fields != static_cast<int>(kOemIdFields) ||
        consumed != static_cast<int>(kFwuOemIdTextLength)) {
      status = kErrOemIdMismatch;
    } else {
      // Byte order of the id as the firmware keeps it: the first three groups
      // little-endian, the last eight bytes in text order.
      for (u32 i = 0; i < 4; ++i) gOemId[i] = static_cast<u8>(first >> (8 * i));
      gOemId[4] = static_cast<u8>(second);
      gOemId[5] = static_cast<u8>(second >> 8);
      gOemId[6] = static_cast<u8>(third);
      gOemId[7] = static_cast<u8>(third >> 8);
      memcpy(&gOemId[8], rest, sizeof(rest));
    }
  }
  if (status != 0) ErrorMessage(status);
  return static_cast<i32>(status);
}

GlobalEntry G_version[] = {{&gVersion, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_verbose[] = {{&gVerbose, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_NoPrompt[] = {{&gNoPrompt, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_allowsv[] = {{&_allowsv, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_forceReset[] = {{&_forceReset, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_silent[] = {{Update_silent, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
GlobalEntry G_UpdateFileName[] = {{Update_imageFile, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
GlobalEntry G_LogFileName[] = {{gLogFileName, GLOBAL_COPY_STRING, 0, kLogFileNameSize, 0, ""}, {}};
GlobalEntry G_partId[] = {{Update_partitionId, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
GlobalEntry G_instId[] = {{_instId, GLOBAL_COPY_STRING, 0, kInstanceIdSize, 0, ""}, {}};
GlobalEntry G_oemId[] = {{Update_oemId, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
GlobalEntry G_json[] = {{&gJson, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};

// Rows 0 and 18 are the end markers.
ParamEntry ParamList[] = {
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
    {.names = "JSON",
     .chain = G_json,
     .helpText = "Print JSON lines on stdout; screen text to stderr."},
    {.names = "", .flags = PARAM_END},
};

namespace {

constexpr u8 kRequiredOpen = SUBPARAM_REQUIRED | SUBPARAM_OPEN;

}  // namespace

// Rows 0 and 10 are the end markers.
SubParamEntry SubParamList[] = {
    {.flags = SUBPARAM_END},
    {.chain = G_UpdateFileName, .flags = kRequiredOpen, .syntax = " <file>"},
    {.chain = G_LogFileName, .flags = SUBPARAM_OPEN, .syntax = " <file>"},
    {.chain = G_UpdateFileName, .flags = SUBPARAM_OPEN, .syntax = " <file>"},
    {.chain = G_partId, .flags = kRequiredOpen, .syntax = " <Partition ID>"},
    {.chain = G_instId, .flags = kRequiredOpen, .syntax = " <Instance ID>"},
    {.chain = G_oemId, .flags = kRequiredOpen, .syntax = " <UUID>"},
    {.chain = G_UpdateFileName, .flags = kRequiredOpen, .syntax = " <file>"},
    {.chain = G_partId, .flags = kRequiredOpen, .syntax = " <Partition ID>"},
    {.chain = G_partId, .flags = kRequiredOpen, .syntax = " <Partition ID>"},
    {.flags = SUBPARAM_END},
};

namespace {

// ParamList rows named by the rule sequences.
constexpr u32 kHelp = 1;
constexpr u32 kVer = 2;
constexpr u32 kExp = 3;
constexpr u32 kVerbose = 4;
constexpr u32 kFile = 5;
constexpr u32 kYes = 6;
constexpr u32 kSave = 7;
constexpr u32 kFwVer = 8;
constexpr u32 kPartId = 9;
constexpr u32 kInstId = 10;
constexpr u32 kAllowSv = 11;
constexpr u32 kForceReset = 12;
constexpr u32 kSilent = 13;
constexpr u32 kOemId = 14;
constexpr u32 kPartVer = 15;
constexpr u32 kPartVendor = 16;
constexpr u32 kJson = kParamJson;

constexpr u8 R = RULE_REQUIRED;
constexpr RuleSequenceEntry kEnd = {0, RULE_END};

}  // namespace

// The order of the rows is the order the parser tries them; the ids are what
// main dispatches on.
RuleSequence RuleSequences[] = {
    {kSeqHelp, {{kHelp, R}, kEnd}},
    {kSeqExample, {{kExp, R}, kEnd}},
    {kSeqVersion, {{kVer, R}, {kJson, 0}, kEnd}},
    {kSeqPartitionVersion, {{kPartVer, R}, {kFile, 0}, {kVerbose, 0}, {kJson, 0}, kEnd}},
    {kSeqPartitionVendor, {{kPartVendor, R}, {kVerbose, 0}, {kJson, 0}, kEnd}},
    {kSeqFullUpdate,
     {{kFile, R},
      {kOemId, 0},
      {kAllowSv, 0},
      {kForceReset, 0},
      {kVerbose, 0},
      {kSilent, 0},
      {kYes, 0},
      {kJson, 0},
      kEnd}},
    {kSeqPartialUpdate,
     {{kFile, R},
      {kPartId, R},
      {kForceReset, 0},
      {kVerbose, 0},
      {kSilent, 0},
      {kYes, 0},
      {kAllowSv, 0},
      {kJson, 0},
      kEnd}},
    {kSeqInstanceUpdate,
     {{kFile, R},
      {kPartId, R},
      {kInstId, R},
      {kForceReset, 0},
      {kVerbose, 0},
      {kSilent, 0},
      {kYes, 0},
      {kJson, 0},
      kEnd}},
    {kSeqSaveRestorePoint, {{kSave, R}, {kVerbose, 0}, {kJson, 0}, kEnd}},
    {kSeqFwVersion, {{kFwVer, R}, {kVerbose, 0}, {kJson, 0}, kEnd}},
    {kSeqEnd, {kEnd}},
};

const char ExecutableName[] = "Firmware Update Utility";
const char ExecutableNameForHelp[] = "Travlen";

const TextBlockRow HelpStart[] = {""};
const TextBlockRow HelpEnd[] = {""};
const TextBlockRow DefaultExample[] = {
    "\n  Travlen -f upd.bin \n",
    "  This usage will update the FW via OXU with the bin file provided.\n\n",
    "  Travlen -f upd.bin -partid <wcod/yexc/locl/...>\n",
    "  This usage will perform a partial update of the FW via OXU.\n\n",
    "  Travlen -fwver\n",
    "  This usage will display the FW Version of current FW.\n\n",
    "",
};

// The image of -F and -FWVER and the restore point of -SAVE: no log may be
// opened on them.
char* const* const kNamedFiles[] = {&gUpdateFileName, nullptr};

const ToolCommandLine gCommandLine = {
    .executableName = ExecutableName,
    .executableNameForHelp = ExecutableNameForHelp,
    .paramList = ParamList,
    .subParamList = SubParamList,
    .helpStart = HelpStart,
    .helpEnd = HelpEnd,
    .defaultExample = DefaultExample,
    .ruleSequences = RuleSequences,
    .versionSequenceId = kSeqVersion,
    .verbose = &gVerbose,
    .logFileName = gLogFileName,
    .pauseScreen = nullptr,
    .namedFiles = kNamedFiles,
    .jsonParamRow = kParamJson,
    .jsonForm = kJsonLines,
};

void ResetOptions() {
  gUpdateFileName = nullptr;
  gPartitionIdText = nullptr;
  memset(_instId, 0, sizeof(_instId));
  memset(gOemId, 0, sizeof(gOemId));
  gNoPrompt = 0;
  gSilentMode = 0;
  _allowsv = 0;
  _forceReset = 0;
  gVerbose = 0;
  memset(gLogFileName, 0, sizeof(gLogFileName));
  gVersion = 0;
  gJson = 0;
}

}  // namespace travlen
