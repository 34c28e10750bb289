// Travlen, the firmware-update tool: the program's whole run, called by main
// and by the emulate harness.
#pragma once

#include "framework/tool_types.h"

int TravlenMain(int argc, char** argv);

// The post-initialisation step of start-up: -SILENT implies -Y. Returns 0.
i32 UpdateInitCallback();

// Runs the command of the matched rule sequence and returns its error code
// (0 on success).
ToolErrorCode TravlenRunCommand(u32 sequenceId);
