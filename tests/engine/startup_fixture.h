// A fixture for running the common start-up over an emulated platform: a
// fresh working directory (where "error.log" lands), the platform built from
// a scenario, installed as the port, and the run's state put back after.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/platform.h"
#include "emulator/scenarios.h"
#include "engine/pci_helpers.h"
#include "engine/startup.h"
#include "framework/output.h"

class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override { EndSession(); }

  // Builds the named scenario with extra KEY=VALUE settings and installs it.
  void Use(const std::string& scenario, const std::vector<std::string>& settings = {}) {
    EndSession();
    char pattern[] = "/tmp/startup-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    oldCwd_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    platform_->streams.input = "";
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, scenario, settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
  }

  emu::EmulatedPlatform& platform() { return *platform_; }
  std::string Out() const { return platform_->streams.out; }
  std::string File(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs a tool's main with the words after the program name. The words stay
  // alive until the next run, as the tool's option variables point into them.
  int Run(int (*main)(int, char**), const char* program, std::vector<std::string> words) {
    words_ = std::move(words);
    words_.insert(words_.begin(), program);
    argv_.clear();
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    return main(static_cast<int>(argv_.size() - 1), argv_.data());
  }

 private:
  void EndSession() {
    if (!session_) return;
    // The logs are emulated streams: close them while the session stands.
    PciUtilsCleanUp();
    ResetFrameworkState();
    session_.reset();
    platform_.reset();
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::string dir_;
  std::string oldCwd_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};
