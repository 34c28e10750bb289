#include "tests/e2e/emulate_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// Trace lines of a kind; with the kind's text only, what follows the kind.
std::vector<std::string> LinesOfKind(const std::string& trace, const std::string& kind,
                                     bool textOnly) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    // "  12.345 kind text": the kind follows the first blank after the stamp.
    size_t at = line.find_first_not_of(' ');
    at = line.find(' ', at);
    if (at != std::string::npos && line.compare(at + 1, kind.size() + 1, kind + " ") == 0)
      lines.push_back(textOnly ? line.substr(at + 2 + kind.size()) : line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> RunResult::Traced(const std::string& kind) const {
  return LinesOfKind(trace, kind, true);
}

double RunResult::TimeOf(const std::string& text) const {
  for (const std::string& line : Lines(trace)) {
    if (line.find(text) != std::string::npos) return atof(line.c_str());
  }
  return -1;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> TraceOf(const std::string& trace, const std::string& kind) {
  return LinesOfKind(trace, kind, false);
}

std::vector<std::string> EngineRequests(const std::string& trace) {
  std::vector<std::string> requests;
  for (const std::string& line : Lines(trace)) {
    size_t at = line.find(" engine.request ");
    if (at != std::string::npos) requests.push_back(line.substr(at + 16));
  }
  return requests;
}

std::map<std::string, std::string> Rows(const std::string& screen) {
  std::map<std::string, std::string> rows;
  for (const std::string& line : Lines(screen)) {
    std::string name = line.substr(0, 45);
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    size_t last = name.find_last_not_of(' ');
    rows[name.substr(first, last - first + 1)] = line.size() > 45 ? line.substr(45) : "";
  }
  return rows;
}

std::vector<std::string> ToolWords(const std::string& scenario,
                                   const std::vector<std::string>& sets, const std::string& tool,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> words = {"--scenario", scenario};
  for (const std::string& s : sets) {
    words.push_back("--set");
    words.push_back(s);
  }
  words.insert(words.end(), {"--trace", "trace.txt", tool});
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

RunResult RunBuilt(const std::string& dir, const std::string& program,
                   const std::vector<std::string>& words, const std::string* input, bool apart) {
  // A run that hangs is stopped after two minutes and reads as exit value
  // 124, so one stuck case cannot hold the whole suite.
  std::string command =
      Cat("cd ", Quote(dir), " && timeout 120 ", Quote(Cat(VEK_BUILD_DIR, "/", program)));
  for (const std::string& w : words) command.append(" ").append(Quote(w));
  if (input != nullptr) {
    std::ofstream in(dir + "/input.txt", std::ios::binary);
    in << *input;
    command.append(" <input.txt");
  } else {
    command.append(" </dev/null");
  }
  command.append(apart ? " 2>err.txt" : " 2>&1");
  std::error_code ignored;
  std::filesystem::remove(dir + "/trace.txt", ignored);

  RunResult result;
  auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, n);
  int status = pclose(pipe);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.exitValue = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string errorLog = dir + "/error.log";
  result.hasErrorLog = std::filesystem::exists(std::filesystem::symlink_status(errorLog));
  if (result.hasErrorLog) result.errorLog = ReadWhole(errorLog);
  result.trace = ReadWhole(dir + "/trace.txt");
  if (apart) result.err = ReadWhole(dir + "/err.txt");
  return result;
}

void RunDirTest::SetUp() {
  std::string pattern = Cat("/tmp/", prefix_, "-XXXXXX");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  work_ = dir_;
}

void RunDirTest::TearDown() {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void RunDirTest::NextWorkDir() {
  work_ = Cat(dir_, "/run", std::to_string(++runs_));
  std::filesystem::create_directory(work_);
}

void RunDirTest::Put(const std::string& name, const std::vector<uint8_t>& data) const {
  std::ofstream out(work_ + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool RunDirTest::WorkExists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::symlink_status(work_ + "/" + name));
}

}  // namespace e2e
