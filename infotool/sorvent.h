// Sorvent, the information tool: the program's whole run, called by main and
// by the emulate harness.
#pragma once

int SorventMain(int argc, char** argv);
