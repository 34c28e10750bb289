// Fixture of the update engine's tests: an emulated platform built from the
// reference scenario and the test's own settings, installed as the port, a
// fresh temporary working directory, and the tool state reset around every
// test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/platform.h"
#include "emulator/scenarios.h"
#include "emulator/update_client.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "updatetool/fwu_client.h"

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fwu-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }

  void TearDown() override {
    if (session_) {
      // Nothing the tool opened may outlive the test.
      EXPECT_EQ(platform->OpenVirtualCount("/dev"), 0u);
      ResetFrameworkState();
      session_.reset();
    }
    EXPECT_EQ(chdir(oldCwd_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Builds the platform from the reference scenario with extra KEY=VALUE
  // settings and installs it.
  void Boot(const std::vector<std::string>& settings = {}) {
    if (session_) {
      // The logs are emulated streams: close them while the session stands.
      ResetFrameworkState();
      session_.reset();
    }
    platform = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform, "reference", settings, &error)) << error;
    platform->streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(*platform);
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
    FwuResetClientState();
  }

  emu::FirmwareUpdateModel& Model() { return *emu::FirmwareUpdate(*platform); }
  std::string Out() const { return platform->streams.out; }
  double Seconds() const { return static_cast<double>(platform->clock.NowNs()) / 1e9; }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& data) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  std::vector<uint8_t> ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::lstat(Path(name).c_str(), &st) == 0;
  }

  std::unique_ptr<emu::EmulatedPlatform> platform;
  std::string dir_;

 private:
  char oldCwd_[4096] = {};
  std::unique_ptr<emu::EmulatorSession> session_;
};
