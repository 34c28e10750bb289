// The first inputs of each fuzz target, made from the emulator's own
// builders (update images, SMBIOS tables, flash images, the configuration
// files of the reference engine), so that none is kept as a binary file.
// The build writes them into a folder per target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_run.h"

namespace fuzz {

struct SeedSet {
  const char* target;
  std::vector<std::pair<std::string, Bytes>> inputs;  // name, bytes
};

std::vector<SeedSet> AllSeeds();

// Sample update images of the harness (full, partial, restore).
const Bytes& SampleImage(const std::string& kind);

// Commands shared by the targets that run whole tools.
struct ToolCommand {
  int (*main)(int, char**);
  std::vector<std::string> words;
};

}  // namespace fuzz
