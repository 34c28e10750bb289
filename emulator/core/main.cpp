#include "emulator/core/harness.h"

int main(int argc, char** argv) { return emu::EmulateMain(argc, argv); }
