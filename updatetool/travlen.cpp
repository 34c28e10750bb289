#include "updatetool/travlen.h"

#include <signal.h>

#include "engine/startup.h"
#include "framework/command_line.h"
#include "framework/output.h"
#include "os/os_calls.h"
#include "updatetool/fwu_client.h"
#include "updatetool/travlen_commands.h"
#include "updatetool/travlen_json.h"
#include "updatetool/travlen_params.h"

using namespace travlen;

i32 UpdateInitCallback() {
  // The callback runs after parsing and before the command: -SILENT answers
  // every prompt with Yes.
  if (gSilentMode != 0) gNoPrompt = 1;
  return 0;
}

// The command dispatch.
ToolErrorCode TravlenRunCommand(u32 sequenceId) {
  FwuResetClientState();
  switch (sequenceId) {
    case kSeqFullUpdate:  // full update or restore from a restore point
      return RunFullUpdate();
    case kSeqPartialUpdate:  // partial update of one partition
      return RunPartialUpdate();
    case kSeqInstanceUpdate:  // partial update of one partition instance
      return RunInstanceUpdate();
    case kSeqSaveRestorePoint:  // -SAVE
      return RunSaveRestorePoint();
    case kSeqFwVersion:  // -FWVER
      return RunShowFwVersion();
    case kSeqPartitionVersion:  // -PARTVER
      return RunShowPartitionVersion();
    case kSeqPartitionVendor:  // -PARTVENDOR
      return RunShowPartitionVendor();
    default:
      // Help, examples and the end row select no command here.
      return kToolInternalError;
  }
}

int TravlenMain(int argc, char** argv) {
  ResetOptions();
  ResetTravlenJson();
  CommonInitCallbacks callbacks = {UpdateInitCallback, nullptr};
  ParseResult result;
  u32 start = CommonInit(&gCommandLine, argc, argv, &callbacks, &result);
  if (start != 0) {
    JsonResult(GetLatestPrintedErrorCode());
    return EndToolRun(start);
  }
  if ((result.flags & (PARSE_HELP_SHOWN | PARSE_EXAMPLE_SHOWN)) != 0) return EndToolRun(0);
  // -VER: the banner is the whole output, and the platform layer never ran.
  if (result.sequenceId == kSeqVersion) {
    JsonToolVersion();
    JsonResult(0);
    return EndToolRun(0);
  }

  // An update must not die half-sent because the screen went away (output
  // piped into a program that quit): a write to a closed pipe then fails
  // and the run goes on to its end.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  Os().sigaction(SIGPIPE, &ignore, nullptr);

  u32 error = TravlenRunCommand(result.sequenceId);
  // A command's error is printed once: by the command or here.
  if (error != 0 && error != GetLatestPrintedErrorCode()) ErrorMessage(error);
  JsonResult(error);
  CommonCleanUp(&callbacks);
  return EndToolRun(SetOrakToolErrorEnvironmentVar(error));
}
