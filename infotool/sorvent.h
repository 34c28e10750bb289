// Sorvent, the information tool: the program's whole run, called by main and
// by the emulate harness.
#pragma once

#include "framework/tool_types.h"

int SorventMain(int argc, char** argv);

// The preparation before a command that reads the engine: the firmware
// status registers (printed and decoded with -VERBOSE), the engine's
// operating state, the platform information and, when asked, the flash scan
// and the platform-dependency words.
ToolErrorCode InitPlatformAccess(i32 withFlash, i32 withDependencies);

// -BRIKVER: the flash image tool's version.
ToolErrorCode DisplayBrikVersion();
