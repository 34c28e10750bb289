#include "emulator/core/tool_run.h"

#include "emulator/core/platform.h"
#include "engine/startup.h"
#include "framework/output.h"
#include "updatetool/fwu_client.h"

namespace emu {

namespace {

// What the system does when the tool's process has ended.
void EndProcess(EmulatedPlatform& platform) {
  bool recording = platform.trace.recording;
  platform.trace.recording = false;
  // The atexit handler: the logs are flushed and closed.
  ExitHandler();
  // The kernel would drop the mappings and descriptors of the layer and the
  // engine connections; the tool's globals go back to a new process's state
  // so that the next run in this process starts clean.
  ResetEngineState();
  FwuResetClientState();
  platform.CloseAllDescriptors();
  platform.trace.recording = recording;
}

}  // namespace

ToolRun RunUntilEnd(const std::function<int()>& body) {
  ToolRun run;
  try {
    run.status = body();
  } catch (const ProcessEnd& end) {
    run.end = end.end;
    run.status = end.status;
    if (EmulatedPlatform* platform = CurrentPlatform()) EndProcess(*platform);
  }
  return run;
}

int RunToolMain(int (*main)(int, char**), int argc, char** argv, ToolRun* run) {
  ToolRun result = RunUntilEnd([&] { return main(argc, argv); });
  if (run != nullptr) *run = result;
  return result.status;
}

}  // namespace emu
