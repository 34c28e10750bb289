// A fresh temporary working directory for the length of a test: files the
// layer writes into the working directory (TULLSDK.LOG) land there.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vektest {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/vek-scratch-XXXXXX";
    char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    made_ = made != nullptr;
    path_ = made_ ? made : "/tmp";
    char here[PATH_MAX];
    previous_ = getcwd(here, sizeof(here)) != nullptr ? here : "/";
    EXPECT_EQ(chdir(path_.c_str()), 0);
  }
  ~ScratchDir() {
    if (chdir(previous_.c_str()) != 0) return;
    // Only a directory of our own goes: never the fallback /tmp.
    if (!made_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
  bool made_ = false;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace vektest
