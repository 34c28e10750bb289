// A fixture for running the common start-up over an emulated platform: a
// fresh working directory (where "error.log" lands), the platform built from
// a scenario, installed as the port, and the run's state put back after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "engine/pci_helpers.h"
#include "engine/startup.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

class StartupTest : public test_support::EmulatedPlatformTest {
 protected:
  StartupTest() : EmulatedPlatformTest("startup-test") {}

  void TearDown() override { EndRun(); }

  // Builds the named scenario with extra KEY=VALUE settings and installs it,
  // in a working directory of its own.
  void Use(const std::string& scenario, const std::vector<std::string>& settings = {}) {
    EndRun();
    EnterWorkDir();
    if (HasFatalFailure()) return;
    InstallPlatform(scenario, settings);
  }

  std::string Out() const { return platform().streams.out; }
  std::string File(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // Runs a tool's main with the words after the program name. The words stay
  // alive until the next run, as the tool's option variables point into them.
  int Run(int (*main)(int, char**), const char* program, std::vector<std::string> words) {
    words_ = std::move(words);
    words_.insert(words_.begin(), program);
    argv_.clear();
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    return emu::RunToolMain(main, static_cast<int>(argv_.size() - 1), argv_.data());
  }

 private:
  void EndRun() {
    if (HasSession()) {
      // The logs are emulated streams: close them while the session stands.
      PciUtilsCleanUp();
      ResetFrameworkState();
      DropPlatform();
    }
    LeaveWorkDir();
  }

  std::vector<std::string> words_;
  std::vector<char*> argv_;
};
