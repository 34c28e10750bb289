// The library's debug lines of a test, read back from a debug file in a
// scratch directory: each line's mask and its text without the prefix.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/vek/scratch_dir.h"
#include "vek.h"
#include "vek/src/debug_log.h"

namespace vektest {

struct DebugLine {
  uint32_t mask;
  std::string text;  // with its newline
  bool operator==(const DebugLine& other) const { return mask == other.mask && text == other.text; }
};

inline std::ostream& operator<<(std::ostream& out, const DebugLine& line) {
  return out << std::hex << line.mask << std::dec << " \"" << line.text << "\"";
}

class DebugCapture {
 public:
  explicit DebugCapture(uint32_t mask) {
    Global_PrintEnvironmentalInfo = 0;
    EXPECT_EQ(VekDebugPrintOpenFile(scratch_.File("debug.txt").c_str()), VEK_SUCCESS);
    VekEnableDebugPrint(mask);
  }
  ~DebugCapture() {
    VekEnableDebugPrint(0);
    VekDebugPrintCloseFile();
  }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // The lines written since the last call.
  std::vector<DebugLine> Take() {
    std::string all = ReadFile(scratch_.File("debug.txt"));
    std::vector<DebugLine> lines;
    std::istringstream in(all.substr(consumed_));
    consumed_ = all.size();
    std::string raw;
    while (std::getline(in, raw)) {
      if (raw.rfind("-------------", 0) == 0) continue;  // the file's banners
      size_t text = raw.find(": ");
      if (text == std::string::npos) continue;
      lines.push_back({static_cast<uint32_t>(strtoul(raw.substr(0, 8).c_str(), nullptr, 16)),
                       raw.substr(text + 2) + "\n"});
    }
    return lines;
  }

 private:
  ScratchDir scratch_;
  size_t consumed_ = 0;
};

}  // namespace vektest
