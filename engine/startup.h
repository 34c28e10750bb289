// The frame both tools run in: CommonInit (operating-system check, banner,
// command line, logs, platform layer, supported-platform check, the tool's
// post-initialisation step), CommonCleanUp, and the exit value that tells the
// shell how the run went.
#pragma once

#include "framework/command_line.h"
#include "framework/tool_types.h"

// Version shown in both tools' banners.
constexpr u32 kToolVersionMajor = 1;
constexpr u32 kToolVersionMinor = 0;
constexpr u32 kToolVersionHotfix = 0;
constexpr u32 kToolVersionBuild = 1;
constexpr const char* kToolCopyrightYear = "2024";

// The tool's own start-up and clean-up steps; either may be null.
struct CommonInitCallbacks {
  // Runs at the end of a successful start-up; non-zero is an error code.
  i32 (*postInitialisation)();
  // Runs from CommonCleanUp and on every start-up failure after the command
  // line was read.
  void (*cleanUp)();
};

// What start-up needs to know of a tool: its names, its command-line tables
// and texts, the rule sequence of its version request and the option
// variables the common start-up reads. Both tools live in one process under
// the test harness, so these are passed in rather than linked by name.
struct ToolCommandLine {
  const char* executableName;         // shown in the banner
  const char* executableNameForHelp;  // shown in the usage line and examples
  ParamEntry* paramList;
  SubParamEntry* subParamList;
  const TextBlockRow* helpStart;
  const TextBlockRow* helpEnd;
  const TextBlockRow* defaultExample;
  RuleSequence* ruleSequences;
  u32 versionSequenceId;    // -VER: banner only
  const i32* verbose;       // -VERBOSE switch
  const char* logFileName;  // -VERBOSE file, empty for none
  const i32* pauseScreen;   // -PAGE switch; null when the tool has none
  // Null-terminated list of the variables holding the paths the command
  // line names to read or write; null when it names none.
  char* const* const* namedFiles = nullptr;
  // The -JSON row of paramList (0: the tool has none) and the JSON form it
  // asks for (json_output.h). Start-up looks for it before the banner, so
  // that with JSON on no screen text reaches standard output.
  u32 jsonParamRow = 0;
  u32 jsonForm = 0;
};

// "1.0.0.0001": the version the banner shows, into text (always
// terminated).
void ToolVersionText(char* text, u32 size);

// Registers the tool's tables with the parser and the help screens.
void RegisterToolCommandLine(const ToolCommandLine* tool);

// Puts the engine and platform services back to their state at program
// start (platform layer flag, cached platform facts), for a new run in the
// same process. CommonInit calls it together with ResetFrameworkState.
void ResetEngineState();

// 0 when the tool goes on with its command (also after help, an example or
// the version were shown); otherwise the exit value to return at once, the
// start-up having cleaned up. result is filled once the line was parsed.
ToolErrorCode CommonInit(const ToolCommandLine* tool, i32 argc, char** argv,
                         CommonInitCallbacks* callbacks, ParseResult* result);

// Stops the platform layer, then runs the clean-up callback if there is one.
void CommonCleanUp(CommonInitCallbacks* callbacks);

// The end of a tool's run: writes the JSON document of a run that has one,
// closes the logs, so that the next run in this process starts afresh, and
// gives the value as the main function's result.
int EndToolRun(u32 value);

// The process exit value for the command's result code: on the supported
// platform 0 success, 1 an error, 2 only warnings; elsewhere the deciding
// error shifted left by eight with its category in the low byte. It sets no
// environment variable.
u32 SetOrakToolErrorEnvironmentVar(u32 code);
