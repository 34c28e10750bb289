#include "infotool/sorvent_params.h"

#include <string.h>

#include "framework/json_output.h"

namespace sorvent {

i32 gVerbose = 0;
i32 gPauseScreen = 0;
char gLogFileName[kLogFileNameSize] = {};
char gFeatureName[kFeatureTextSize] = {};
char gFeatureVal[kFeatureTextSize] = {};
i32 gJson = 0;

// Each chain is one record closed by an all-zero record.
GlobalEntry G_Verbose[] = {{&gVerbose, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_Page[] = {{&gPauseScreen, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};
GlobalEntry G_LogFileName[] = {{gLogFileName, GLOBAL_COPY_STRING, 0, kLogFileNameSize, 0, ""}, {}};
GlobalEntry G_FeatureName[] = {{gFeatureName, GLOBAL_COPY_STRING, 0, kFeatureTextSize, 0, ""}, {}};
GlobalEntry G_FeatureVal[] = {{gFeatureVal, GLOBAL_COPY_STRING, 0, kFeatureTextSize, 0, ""}, {}};
GlobalEntry G_Json[] = {{&gJson, GLOBAL_FORCE_VALUE, 0, 4, 1, ""}, {}};

// Rows 0 and 12 are the end markers. -INTVER has no help text, so the help
// screen does not list it.
ParamEntry ParamList[] = {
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
    {.names = "JSON",
     .chain = G_Json,
     .helpText = "Print JSON on stdout; the screen text goes to stderr"},
    {.names = "", .flags = PARAM_END},
};

// Rows 0 and 5 are the end markers. Row 4 is the optional word after -EXP,
// which changes nothing.
SubParamEntry SubParamList[] = {
    {.flags = SUBPARAM_END},
    {.chain = G_FeatureName, .flags = SUBPARAM_REQUIRED | SUBPARAM_OPEN, .syntax = "<name>"},
    {.chain = G_FeatureVal, .flags = SUBPARAM_REQUIRED | SUBPARAM_OPEN, .syntax = "<value>"},
    {.chain = G_LogFileName, .flags = SUBPARAM_OPEN, .syntax = "[filename]"},
    {.syntax = "[arg_name]"},
    {.flags = SUBPARAM_END},
};

namespace {

// ParamList rows named by the rule sequences.
constexpr u32 kExp = 1;
constexpr u32 kHelp = 2;
constexpr u32 kVer = 3;
constexpr u32 kBrikVer = 4;
constexpr u32 kIntVer = 5;
constexpr u32 kFeat = 6;
constexpr u32 kValue = 7;
constexpr u32 kFwsts = 8;
constexpr u32 kVerbose = 9;
constexpr u32 kPage = 10;
constexpr u32 kJson = kParamJson;

constexpr u8 R = RULE_REQUIRED;
constexpr RuleSequenceEntry kEnd = {0, RULE_END};

}  // namespace

RuleSequence RuleSequences[] = {
    {kSeqAllFeatures, {{kVerbose, 0}, {kPage, 0}, {kJson, 0}, kEnd}},
    {kSeqHelp, {{kHelp, R}, kEnd}},
    {kSeqExample, {{kExp, R}, kEnd}},
    {kSeqFeature, {{kFeat, R}, {kVerbose, 0}, {kPage, 0}, {kJson, 0}, kEnd}},
    {kSeqCompare, {{kFeat, R}, {kValue, R}, {kVerbose, 0}, {kPage, 0}, {kJson, 0}, kEnd}},
    {kSeqFwsts, {{kFwsts, R}, {kVerbose, 0}, kEnd}},
    {kSeqVersion, {{kVer, R}, {kJson, 0}, kEnd}},
    {kSeqBrikVersion, {{kBrikVer, R}, {kVerbose, 0}, {kPage, 0}, kEnd}},
    {kSeqIntVersion, {{kIntVer, R}, {kVerbose, 0}, {kPage, 0}, kEnd}},
    {9, {kEnd}},
};

const char ExecutableName[] = "Sorvent";
const char ExecutableNameForHelp[] = "Sorvent";

const TextBlockRow HelpStart[] = {""};
const TextBlockRow HelpEnd[] = {
    "\nNote: Name/value more than one word has to be between quotations.\n",
    "",
};
const TextBlockRow DefaultExample[] = {
    "\n  Sorvent\n",
    "  This usage will display Kelvo(R) ORAK related feature details.\n\n",
    "  Sorvent -feat \"BIOS Boot State\"\n",
    "  This usage will retrieve/display \"BIOS Boot State\" feature value.\n\n",
    "  Sorvent -feat \"Local FWUpdate\" -value \"Enabled\"\n",
    "  This usage will retrieve/compare \"Local FWUpdate\" feature value\n",
    "  against user supplied value \"Enabled\".\n\n",
    "",
};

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
    .pauseScreen = &gPauseScreen,
    .jsonParamRow = kParamJson,
    .jsonForm = kJsonDocument,
};

void ResetOptions() {
  gVerbose = 0;
  gPauseScreen = 0;
  memset(gLogFileName, 0, sizeof(gLogFileName));
  memset(gFeatureName, 0, sizeof(gFeatureName));
  memset(gFeatureVal, 0, sizeof(gFeatureVal));
  gJson = 0;
}

}  // namespace sorvent
