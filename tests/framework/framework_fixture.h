// Shared fixture of the framework's output, parser and file tests: an
// emulated platform installed as the port, a fresh temporary working
// directory (where "error.log" lands), and the framework state reset before
// and after every test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "emulator/core/platform.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

class FrameworkTest : public test_support::WorkDirTest {
 protected:
  FrameworkTest() : WorkDirTest("fw-test") {}

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    // Prompts and the pager read fed input only, never the real keyboard.
    platform.streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(platform);
    ResetFrameworkState();
  }

  void TearDown() override {
    // The logs are emulated streams: close them while the session stands.
    ResetFrameworkState();
    session_.reset();
    LeaveWorkDir();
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

  // A bare platform: no scenario, only what a test adds.
  emu::EmulatedPlatform platform;

 private:
  std::unique_ptr<emu::EmulatorSession> session_;
};
