// Running tool code over the emulated platform to its end. On a real machine
// a tool's process ends in exit, and a successful restart ends it too; the
// emulated port records either and then unwinds to the runner here, so that
// nothing of the tool runs past the point where the real one has stopped.
// The harness and every test that runs tool code that may end this way go
// through RunUntilEnd.
#pragma once

#include <functional>

namespace emu {

enum class RunEnd {
  kReturned,   // the tool's code returned
  kExited,     // it called exit
  kRestarted,  // the machine was restarted (or halted, or powered off)
};

struct ToolRun {
  RunEnd end = RunEnd::kReturned;
  // What main returned, the status given to exit, or 0 after a restart
  // (nothing of the tool is left to fail).
  int status = 0;
};

// What the emulated exit and restart throw; only RunUntilEnd catches it.
struct ProcessEnd {
  RunEnd end;
  int status;
};

// Runs body on the current emulated platform. When the tool's process ends
// inside it, what the system does at a process's end is done here: the
// tool's exit handlers run (its logs are closed), the platform layer and
// the tool's state are put back as a new process would find them, and the
// descriptors still open are closed; none of this reaches the trace, which
// ends at the exit or the restart.
ToolRun RunUntilEnd(const std::function<int()>& body);

// A tool's main function through RunUntilEnd; the exit value.
int RunToolMain(int (*main)(int, char**), int argc, char** argv, ToolRun* run = nullptr);

}  // namespace emu
