#include "engine/startup.h"

#include "engine/chipset.h"
#include "engine/chipset_registers.h"
#include "engine/engine_queries.h"
#include "engine/nvar_tables.h"
#include "engine/pci_helpers.h"
#include "engine/platform_info.h"
#include "engine/spi_flash_state.h"
#include "engine/tavik_transport.h"
#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "framework/os_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "vek.h"

namespace {

constexpr u32 kErrUnsupportedOs = 4;          // "Unsupported OS."
constexpr u32 kErrInvalidCommandLine = 37;    // "Invalid command line option(s)."
constexpr u32 kErrVerboseLog = 62;            // "Fail to create verbose log file."
constexpr u32 kErrUnknownPlatform = 620;      // "Unknown hardware platform."
constexpr u32 kErrUnsupportedPlatform = 621;  // "Unsupported hardware platform. %s"

// "Kelvo (R) %s Version: %d.%d.%d.%04d\n" and the copyright line.
constexpr u32 kCommonBanner = 533;
// What ReadTargetOsSystem answers on an operating system the tools do not
// support.
constexpr u32 kTargetOsUnsupported = 4;
constexpr u32 kHardwareTextSize = 100;
constexpr u32 kVerboseLog = 0;

// The value an error gives the shell: 1 on the supported platform, else the
// error with its category in the low byte (identifying the platform first
// when that has not happened yet).
u32 ExitValueOfError(u32 error) {
  if (RetrieveVrkType() == kSupportedPlatformType) return 1;
  return (error << 8) | GetErrorCategory(error);
}

// Every start-up failure after the command line was read ends here. The
// first error printed in this run decides over the one at hand.
ToolErrorCode EndStartUp(u32 error, CommonInitCallbacks* callbacks) {
  u32 first = GetInnerErrorCode();
  if (first != 0) error = first;
  u32 value = ExitValueOfError(error);
  PciUtilsCleanUp();
  if (callbacks != nullptr && callbacks->cleanUp != nullptr) callbacks->cleanUp();
  return value;
}

// Prints an identification error and, unless it is that one, error 620.
ToolErrorCode UnknownPlatform(u32 error, CommonInitCallbacks* callbacks) {
  ErrorMessage(error);
  if (error != kErrUnknownPlatform) ErrorMessage(kErrUnknownPlatform);
  return EndStartUp(kErrUnknownPlatform, callbacks);
}

void PrintBanner(const char* name) {
  NormalMessage(kCommonBanner, name, static_cast<int>(kToolVersionMajor),
                static_cast<int>(kToolVersionMinor), static_cast<int>(kToolVersionHotfix),
                static_cast<int>(kToolVersionBuild), kToolCopyrightYear);
}

}  // namespace

void ToolVersionText(char* text, u32 size) {
  if (text == nullptr || size == 0) return;
  text[0] = '\0';
  // The four numbers fit any buffer the callers give; a cut one stays empty.
  if (ComposeStr(text, size, size - 1, "%d.%d.%d.%04d", static_cast<int>(kToolVersionMajor),
                 static_cast<int>(kToolVersionMinor), static_cast<int>(kToolVersionHotfix),
                 static_cast<int>(kToolVersionBuild)) != 0) {
    text[0] = '\0';
  }
}

void RegisterToolCommandLine(const ToolCommandLine* tool) {
  InitCommandLine(tool->paramList, tool->subParamList, tool->executableNameForHelp, tool->helpStart,
                  tool->helpEnd, tool->defaultExample);
}

void ResetEngineState() {
  // A layer a previous run left running is stopped first: everything below
  // forgets state that may point into it.
  PciUtilsCleanUp();
  ResetPlatformCache();
  ResetTavikTransport();
  ResetEngineQueries();
  ResetPlatformInfo();
  ResetOrakFileTables();
  ResetChipsetRegisterState();
  ResetSpiFlashState();
}

ToolErrorCode CommonInit(const ToolCommandLine* tool, i32 argc, char** argv,
                         CommonInitCallbacks* callbacks, ParseResult* result) {
  ResetFrameworkState();
  ResetEngineState();
  if (result != nullptr) *result = ParseResult{};
  if (tool == nullptr || result == nullptr) return 1;
  // Before the parser runs: a value's handler may print the first error,
  // which opens "error.log".
  SetLogGuardedFiles(tool->namedFiles);

  // Whether standard output is for JSON is known before anything is printed:
  // the banner already goes to the right stream.
  RegisterToolCommandLine(tool);
  const bool json = tool->jsonParamRow != 0 && tool->jsonForm != kJsonOff &&
                    ParamOnCommandLine(argc, argv, tool->jsonParamRow) == 1;
  SetJsonForm(json ? tool->jsonForm : kJsonOff);
  VekSendScreenMessagesToStandardError(json ? 1 : 0);
  char version[32];
  ToolVersionText(version, sizeof(version));
  JsonSetTool(tool->executableName, version);

  if (ReadTargetOsSystem() == kTargetOsUnsupported) {
    ErrorMessage(kErrUnsupportedOs);
    return 1;
  }

  PrintBanner(tool->executableName);

  *result = ParseCommandLine(argc, argv, tool->ruleSequences, 0);

  SetVerbose(tool->verbose != nullptr ? *tool->verbose : 0);
  if (SetLogFilePath(tool->logFileName != nullptr ? tool->logFileName : "", kVerboseLog) != 0) {
    ErrorMessage(kErrVerboseLog);
    return EndStartUp(kErrVerboseLog, callbacks);
  }
  SetPauseScreen(tool->pauseScreen != nullptr ? *tool->pauseScreen : 0);
  // The logs begin with the banner too; it was printed before they opened.
  TextOutputToLogFile(kMessageVerbose, GetCommonString(kCommonBanner), tool->executableName,
                      static_cast<int>(kToolVersionMajor), static_cast<int>(kToolVersionMinor),
                      static_cast<int>(kToolVersionHotfix), static_cast<int>(kToolVersionBuild),
                      kToolCopyrightYear);

  if ((result->flags & PARSE_VALID) == 0) {
    ErrorMessage(kErrInvalidCommandLine);
    return EndStartUp(kErrInvalidCommandLine, callbacks);
  }
  // Help, examples and the version need nothing of the platform.
  if ((result->flags & (PARSE_HELP_SHOWN | PARSE_EXAMPLE_SHOWN)) != 0 ||
      result->sequenceId == tool->versionSequenceId) {
    return 0;
  }

  u32 status = PciUtilsInit();
  if (status != 0) {
    // A Vek status has no row of its own; its number is shown with the text
    // of the internal error.
    ErrorMessage(status);
    return EndStartUp(status, callbacks);
  }

  u32 supported = 0;
  status = IsSupportedPlatform(&supported);
  if (status != 0) return UnknownPlatform(status, callbacks);
  if (supported == 0) {
    char hardware[kHardwareTextSize] = {};
    status = GetCurrentAndSupportedHwMesssage(hardware, sizeof(hardware));
    if (status != 0) return UnknownPlatform(status, callbacks);
    ErrorMessage(kErrUnsupportedPlatform, hardware);
    return EndStartUp(kErrUnsupportedPlatform, callbacks);
  }

  status = DisplayOsVersion();
  if (status != 0) return EndStartUp(status, callbacks);

  if (callbacks != nullptr && callbacks->postInitialisation != nullptr) {
    i32 posted = callbacks->postInitialisation();
    if (posted != 0) return EndStartUp(static_cast<u32>(posted), callbacks);
  }
  return 0;
}

void CommonCleanUp(CommonInitCallbacks* callbacks) {
  PciUtilsCleanUp();
  if (callbacks != nullptr && callbacks->cleanUp != nullptr) callbacks->cleanUp();
}

int EndToolRun(u32 value) {
  JsonEndRun();
  VekSendScreenMessagesToStandardError(0);
  ExitHandler();
  return static_cast<int>(value);
}

u32 SetOrakToolErrorEnvironmentVar(u32 code) {
  u32 first = GetInnerErrorCode();
  bool supported = RetrieveVrkType() == kSupportedPlatformType;
  if (first == 0 && code != 0) return supported ? 1 : (code << 8) | GetErrorCategory(code);
  if (first != 0) return supported ? 1 : (first << 8) | GetErrorCategory(first);
  return HasWarnings() != 0 ? 2 : 0;
}
