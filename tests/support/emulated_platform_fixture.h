// The ground of the tests that run the tools' code in this process: a fresh
// temporary working directory (where "error.log" and the tools' other files
// land) made the current one for the length of a test, and an emulated
// platform built from a scenario and installed as the port.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"

namespace test_support {

class WorkDirTest : public ::testing::Test {
 protected:
  // The directories are /tmp/PREFIX-XXXXXX.
  explicit WorkDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  // Makes a fresh directory and changes into it.
  void EnterWorkDir() {
    std::string pattern = "/tmp/";
    pattern.append(prefix_).append("-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    oldCwd_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }

  // Back to the earlier working directory; the test's one is removed, even
  // where a test took its rights away.
  void LeaveWorkDir() {
    if (dir_.empty()) return;
    if (!oldCwd_.empty()) {
      EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    }
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
    oldCwd_.clear();
  }

  // Path in the test's working directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;

 private:
  std::string prefix_;
  std::string oldCwd_;
};

class EmulatedPlatformTest : public WorkDirTest {
 protected:
  using WorkDirTest::WorkDirTest;

  // Ends the earlier session, then builds a new platform from the scenario
  // with extra KEY=VALUE settings and installs it. Prompts and the pager
  // read fed input only, never the real keyboard.
  void InstallPlatform(const std::string& scenario, const std::vector<std::string>& settings) {
    session_.reset();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    platform_->streams.input = "";
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, scenario, settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
  }

  // The real port again (the platform stays for the test to look at).
  void EndSession() { session_.reset(); }
  // The session ended and the platform gone.
  void DropPlatform() {
    session_.reset();
    platform_.reset();
  }
  bool HasSession() const { return session_ != nullptr; }
  bool HasPlatform() const { return platform_ != nullptr; }

  // The fixture's const helpers may look at and change the platform.
  emu::EmulatedPlatform& platform() const { return *platform_; }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

}  // namespace test_support
