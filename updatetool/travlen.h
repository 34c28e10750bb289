// Travlen, the firmware-update tool: the program's whole run, called by main
// and by the emulate harness.
#pragma once

int TravlenMain(int argc, char** argv);
