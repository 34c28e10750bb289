#include "infotool/sorvent.h"

#include <string.h>

#include "engine/chipset_registers.h"
#include "engine/fw_status.h"
#include "engine/nvar_tables.h"
#include "engine/platform_info.h"
#include "engine/startup.h"
#include "framework/command_line.h"
#include "framework/output.h"
#include "infotool/feature_commands.h"
#include "infotool/feature_getters.h"
#include "infotool/sorvent_json.h"
#include "infotool/sorvent_params.h"

using namespace sorvent;

namespace {

constexpr u32 kErrBrikVersion = 78;      // "Failed to retrieve Kelvo (R) BRIK version."
constexpr u32 kErrIntVersion = 79;       // "Failed to retrieve Kelvo (R) Internal Build Version."
constexpr u32 kCommonBrikVersion = 113;  // "Kelvo(R) BRIK Version: %s\n"
constexpr u32 kCommonIntVersion = 114;   // "Kelvo(R) Internal Build Version: %d\n"
constexpr u32 kVersionTextSize = kFeatureValueSize;

ToolErrorCode DisplayIntVersion() {
  u32 status = InitPlatformAccess(0, 0);
  if (status != 0) return status;
  u32 version = 0;
  if (GetIntVersion(&version) != 0) {
    ErrorMessage(kErrIntVersion);
    return kErrIntVersion;
  }
  NormalMessage(kCommonIntVersion, static_cast<int>(version));
  return 0;
}

ToolErrorCode RunCommand(u32 sequenceId) {
  u32 status = 0;
  switch (sequenceId) {
    case kSeqAllFeatures:
      status = InitPlatformAccess(1, 1);
      if (status == 0) status = DisplayAllFeature();
      return status;
    case kSeqHelp:
    case kSeqExample:
      return 0;
    case kSeqFeature:
      status = InitPlatformAccess(1, 1);
      if (status == 0) status = GetFeatureValue(gFeatureName);
      return status;
    case kSeqCompare:
      status = InitPlatformAccess(1, 1);
      if (status == 0) status = CompareFeatureValue(gFeatureName, gFeatureVal);
      return status;
    case kSeqFwsts:
      // The registers alone: no other preparation, so it also works when the
      // engine is not in its normal state.
      return ExecuteFwstsCmd(1);
    case kSeqBrikVersion:
      return DisplayBrikVersion();
    case kSeqIntVersion:
      return DisplayIntVersion();
    default:
      return kToolInternalError;
  }
}

}  // namespace

ToolErrorCode InitPlatformAccess(i32 withFlash, i32 withDependencies) {
  // ExecuteFwstsCmd has printed what went wrong.
  if (ExecuteFwstsCmd(static_cast<u32>(gVerbose)) != 0) return kErrFwStatusRead;
  u32 status = IsOpCodeNormal();
  // Sorvent shows the variables and fuses under their alternate names.
  SetOrakFileAlternateNames(1);
  if (status == 0) status = InitializePlatInfo();
  if (status == 0 && withFlash == 1) status = PlatInfo_SpiInitializeFlashUsage();
  if (status == 0 && withDependencies == 1) status = GeneratePlatformDependencies();
  if (status != 0) ErrorMessage(status);
  return status;
}

ToolErrorCode DisplayBrikVersion() {
  char text[kVersionTextSize];
  memset(text, 0, sizeof(text));
  u32 status = InitPlatformAccess(0, 0);
  if (status != 0) return status;
  if (GetBrikVersion(text) != 0) {
    ErrorMessage(kErrBrikVersion);
    return kErrBrikVersion;
  }
  NormalMessage(kCommonBrikVersion, text);
  return 0;
}

int SorventMain(int argc, char** argv) {
  ResetOptions();
  // Caches and once-per-run marks of the getters start afresh.
  ResetVersionGetters();
  ResetPlatformGetters();
  ResetSecurityGetters();
  ResetSorventJson();
  memset(gPlatformFeatureValue, 0, sizeof(gPlatformFeatureValue));
  ParseResult result;
  u32 start = CommonInit(&gCommandLine, argc, argv, nullptr, &result);
  if (start != 0) return EndToolRun(start);
  if ((result.flags & (PARSE_HELP_SHOWN | PARSE_EXAMPLE_SHOWN)) != 0) return EndToolRun(0);
  // -VER: the banner is the whole output, and the platform layer never ran.
  if (result.sequenceId == kSeqVersion) return EndToolRun(0);

  u32 status = RunCommand(result.sequenceId);
  CommonCleanUp(nullptr);
  return EndToolRun(SetOrakToolErrorEnvironmentVar(status));
}
