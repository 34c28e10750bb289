// The emulate harness: runs the real tool code over the emulated platform in
// this process and returns the tool's exit value.
#pragma once

namespace emu {

int EmulateMain(int argc, char** argv);

}  // namespace emu
