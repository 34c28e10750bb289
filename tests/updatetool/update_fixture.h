// Fixture of the update engine's tests: an emulated platform built from the
// reference scenario and the test's own settings, installed as the port, a
// fresh temporary working directory, and the tool state reset around every
// test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/update_client.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"
#include "updatetool/fwu_client.h"

class UpdateTest : public test_support::EmulatedPlatformTest {
 protected:
  UpdateTest() : EmulatedPlatformTest("fwu-test") {}

  void SetUp() override { EnterWorkDir(); }

  void TearDown() override {
    if (HasSession()) {
      // Nothing the tool opened may outlive the test.
      EXPECT_EQ(platform().OpenVirtualCount("/dev"), 0u);
      ResetFrameworkState();
      EndSession();
    }
    LeaveWorkDir();
  }

  // Builds the platform from the reference scenario with extra KEY=VALUE
  // settings and installs it.
  void Boot(const std::vector<std::string>& settings = {}) {
    if (HasSession()) {
      // The logs are emulated streams: close them while the session stands.
      ResetFrameworkState();
    }
    InstallPlatform("reference", settings);
    if (HasFatalFailure()) return;
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
    FwuResetClientState();
  }

  emu::FirmwareUpdateModel& Model() { return *emu::FirmwareUpdate(platform()); }
  std::string Out() const { return platform().streams.out; }
  double Seconds() const { return static_cast<double>(platform().clock.NowNs()) / 1e9; }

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
};
