// Travlen's command line: its option variables, the value handlers the
// tables call, parameter and value tables, rule sequences, help and example
// texts. The parser and the rule sequences refer to rows by index, so the
// order of rows is fixed.
#pragma once

#include "engine/startup.h"
#include "framework/command_line.h"
#include "framework/tool_types.h"
#include "updatetool/fwu_client.h"

namespace travlen {

// Rule-sequence ids: the command main runs.
constexpr u32 kSeqHelp = 0;
constexpr u32 kSeqExample = 1;
constexpr u32 kSeqVersion = 2;
constexpr u32 kSeqFullUpdate = 3;
constexpr u32 kSeqPartialUpdate = 4;
constexpr u32 kSeqInstanceUpdate = 5;
constexpr u32 kSeqSaveRestorePoint = 6;
constexpr u32 kSeqFwVersion = 7;
constexpr u32 kSeqEnd = 8;
constexpr u32 kSeqPartitionVersion = 9;
constexpr u32 kSeqPartitionVendor = 10;

// The -JSON row of ParamList.
constexpr u32 kParamJson = 17;

constexpr u32 kLogFileNameSize = 128;
constexpr u32 kInstanceIdSize = 33;

// Option variables, written by the parser; ResetOptions clears them.
extern char* gUpdateFileName;   // -F, -SAVE, -FWVER file; null when not given
extern char* gPartitionIdText;  // -PARTID, -PARTVER, -PARTVENDOR as typed
extern char _instId[kInstanceIdSize];
extern u8 gOemId[kFwuOemIdLength];  // all zero without -OEMID
extern i32 gNoPrompt;
extern i32 gSilentMode;
extern i32 _allowsv;
extern i32 _forceReset;
extern i32 gVerbose;
extern char gLogFileName[kLogFileNameSize];
extern i32 gVersion;
extern i32 gJson;  // -JSON: the output is one JSON object a line

// Value handlers called by the parser (argument index, argument vector);
// non-zero fails the parse.
i32 Update_imageFile(u32 argIndex, char** argv);
i32 Update_partitionId(u32 argIndex, char** argv);
// -SILENT: silent run, the screen output switched off.
i32 Update_silent(u32 argIndex, char** argv);
// -OEMID <UUID>: 3 without a text, 341 (printed) for a malformed id.
i32 Update_oemId(u32 argIndex, char** argv);

extern GlobalEntry G_version[];
extern GlobalEntry G_verbose[];
extern GlobalEntry G_NoPrompt[];
extern GlobalEntry G_allowsv[];
extern GlobalEntry G_forceReset[];
extern GlobalEntry G_silent[];
extern GlobalEntry G_UpdateFileName[];
extern GlobalEntry G_LogFileName[];
extern GlobalEntry G_partId[];
extern GlobalEntry G_instId[];
extern GlobalEntry G_oemId[];
extern GlobalEntry G_json[];

extern ParamEntry ParamList[];
extern SubParamEntry SubParamList[];
extern RuleSequence RuleSequences[];

extern const char ExecutableName[];
extern const char ExecutableNameForHelp[];
extern const TextBlockRow HelpStart[];
extern const TextBlockRow HelpEnd[];
extern const TextBlockRow DefaultExample[];

// Everything start-up needs of the tool's command line.
extern const ToolCommandLine gCommandLine;

// Clears the option variables for a new run.
void ResetOptions();

}  // namespace travlen
