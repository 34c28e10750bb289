// Running the built programs end to end: build/emulate (or a shipped tool)
// as a subprocess in a working directory of the test's own, with the screen
// text, exit value, the emulator's trace and the error log collected, and
// the readers the end-to-end tests share for the screen and the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int exitValue = -1;
  std::string out;  // standard output and error together, or output alone
  std::string err;  // standard error, when it was kept apart
  std::string trace;
  std::string errorLog;
  bool hasErrorLog = false;
  double seconds = 0;  // real time of the run

  bool Shows(const std::string& text) const { return out.find(text) != std::string::npos; }
  bool EndsWith(const std::string& text) const {
    return out.size() >= text.size() &&
           out.compare(out.size() - text.size(), text.size(), text) == 0;
  }
  // Trace lines of a kind, without their time stamps and the kind.
  std::vector<std::string> Traced(const std::string& kind) const;
  // Virtual seconds of the first trace line containing text (-1: none).
  double TimeOf(const std::string& text) const;
};

inline constexpr char kSorventBanner[] =
    "Kelvo (R) Sorvent Version: 1.0.0.0001\nCopyright (C) 2024. All rights reserved.\n\n";
inline constexpr char kTravlenBanner[] =
    "Kelvo (R) Firmware Update Utility Version: 1.0.0.0001\nCopyright (C) 2024. All rights "
    "reserved.\n\n";

// Joins texts by appending: g++ 12 warns falsely about "literal" + string.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

// The whole file ("" when it cannot be read).
std::string ReadWhole(const std::string& path);

// The word in single quotes for the shell, quotes inside kept.
std::string Quote(const std::string& word);

std::vector<std::string> Lines(const std::string& text);

// Whole trace lines of a kind ("  0.000 open /dev/mem").
std::vector<std::string> TraceOf(const std::string& trace, const std::string& kind);

// The text of each engine request of the trace, in order: the client and
// the bytes ("   1.234 engine.request touch 01 00 ..." gives "touch 01 00 ...").
std::vector<std::string> EngineRequests(const std::string& trace);

// Row name (the name column without its blanks) to value of each line of
// the display.
std::map<std::string, std::string> Rows(const std::string& screen);

// The emulate words for one tool run: --scenario NAME, a --set for each
// setting, --trace trace.txt, the tool and its arguments.
std::vector<std::string> ToolWords(const std::string& scenario,
                                   const std::vector<std::string>& sets, const std::string& tool,
                                   const std::vector<std::string>& args);

// Runs build/PROGRAM WORDS in the directory (stopped after two minutes, exit
// value 124). The keyboard gives the input
// (from input.txt there) or, with none, end of input at once. Standard error
// joins standard output, or with apart is kept by itself (in err.txt
// there). A trace left by an earlier run in the directory is removed first;
// files the program makes there stay for the next run.
RunResult RunBuilt(const std::string& dir, const std::string& program,
                   const std::vector<std::string>& words, const std::string* input = nullptr,
                   bool apart = false);

// A fixture with a fresh temporary directory, /tmp/PREFIX-XXXXXX, removed
// after the test. The runs go to work_, the test's directory itself until
// NextWorkDir gives each run a fresh one below it.
class RunDirTest : public ::testing::Test {
 protected:
  explicit RunDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override;
  void TearDown() override;

  // A fresh working directory for the next run (files put there are seen
  // by it).
  void NextWorkDir();

  RunResult Run(const std::string& program, const std::vector<std::string>& words,
                const std::string* input = nullptr, bool apart = false) {
    return RunBuilt(work_, program, words, input, apart);
  }

  void Put(const std::string& name, const std::vector<uint8_t>& data) const;
  std::string WorkFile(const std::string& name) const { return ReadWhole(work_ + "/" + name); }
  bool WorkExists(const std::string& name) const;

  std::string dir_;
  std::string work_;

 private:
  std::string prefix_;
  int runs_ = 0;
};

}  // namespace e2e
