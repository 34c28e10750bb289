// Help and example screens, generated from the command-line tables that
// InitCommandLine registered. Both switch paging on while they print; their
// output is normal text, so it also reaches the open logs.
#pragma once

#include "framework/command_line.h"
#include "framework/tool_types.h"

// The usage line and one line per visible parameter with its help text.
void DisplayHelpMenu();

// With one argument the tool's fixed examples; otherwise every rule sequence
// that holds all the parameters named after argv[1]. 1 when something was
// shown.
i32 DisplayExample(u32 argc, char** argv, RuleSequence* sequences);

// A row with a validation callback that does not report it as validated or
// failed is left out of the screens.
bool IsLeftOutByValidation(ParamEntry* row);
