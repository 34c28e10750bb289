// Shared fixture of the framework's output, parser and file tests: an
// emulated platform installed as the port, a fresh temporary working
// directory (where "error.log" lands), and the framework state reset before
// and after every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "emulator/platform.h"
#include "framework/output.h"

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fw-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Prompts and the pager read fed input only, never the real keyboard.
    platform.streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(platform);
    ResetFrameworkState();
  }

  void TearDown() override {
    // The logs are emulated streams: close them while the session stands.
    ResetFrameworkState();
    session_.reset();
    EXPECT_EQ(chdir(oldCwd_), 0);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Out() const { return platform.streams.out; }
  std::string Err() const { return platform.streams.err; }
  void ClearScreen() {
    platform.streams.out.clear();
    platform.streams.err.clear();
  }
  void FeedInput(const std::string& text) {
    platform.streams.input = text;
    platform.streams.inputPos = 0;
  }

  // Path in the test's working directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::lstat(Path(name).c_str(), &st) == 0;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << content;
  }

  emu::EmulatedPlatform platform;
  std::string dir_;

 private:
  char oldCwd_[4096] = {};
  std::unique_ptr<emu::EmulatorSession> session_;
};
