// Sorvent's command line: its option variables, parameter and value tables,
// rule sequences, help and example texts. The parser and the rule sequences
// refer to rows by index, so the order of rows is fixed.
#pragma once

#include "engine/startup.h"
#include "framework/command_line.h"
#include "framework/tool_types.h"

namespace sorvent {

// Rule-sequence ids: the command main runs.
constexpr u32 kSeqAllFeatures = 0;
constexpr u32 kSeqHelp = 1;
constexpr u32 kSeqExample = 2;
constexpr u32 kSeqFeature = 3;
constexpr u32 kSeqCompare = 4;
constexpr u32 kSeqFwsts = 5;
constexpr u32 kSeqVersion = 6;
constexpr u32 kSeqBrikVersion = 7;
constexpr u32 kSeqIntVersion = 8;

// The -JSON row of ParamList.
constexpr u32 kParamJson = 11;

constexpr u32 kLogFileNameSize = 128;
constexpr u32 kFeatureTextSize = 200;

// Option variables, written by the parser; ResetOptions clears them.
extern i32 gVerbose;
extern i32 gPauseScreen;
extern char gLogFileName[kLogFileNameSize];
extern char gFeatureName[kFeatureTextSize];
extern char gFeatureVal[kFeatureTextSize];
extern i32 gJson;  // -JSON: the output is one JSON document

extern GlobalEntry G_Verbose[];
extern GlobalEntry G_Page[];
extern GlobalEntry G_LogFileName[];
extern GlobalEntry G_FeatureName[];
extern GlobalEntry G_FeatureVal[];
extern GlobalEntry G_Json[];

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

}  // namespace sorvent
