// Fixture of the transport and query tests: the reference platform (plus
// the test's settings) installed as the port in a fresh working directory,
// the transport and query state reset around every test, and scripted
// engine clients that answer with exactly the bytes a case gives. Every
// test ends with no descriptor left open.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/engine_clients.h"
#include "emulator/engine_device.h"
#include "emulator/platform.h"
#include "emulator/scenarios.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"

namespace engine_test {

// Bytes from "ff 02 00 00" (spaces optional).
inline emu::Bytes Hex(const std::string& text) {
  emu::Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return bytes;
}

inline std::string HexOf(const emu::Bytes& bytes) { return emu::HexBytes(bytes, 4096); }

class EngineTest : public ::testing::Test {
 protected:
  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    char pattern[] = "/tmp/e1-engine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Rebuild(Settings());
  }

  void TearDown() override {
    CheckClosed();
    session_.reset();
    ResetAll();
    EXPECT_EQ(chdir(oldCwd_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A new platform from the reference scenario and these settings.
  void Rebuild(const std::vector<std::string>& settings) {
    session_.reset();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    platform_->streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ResetAll();
  }

  static void ResetAll() {
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
  }

  // No descriptor and no engine connection left open (the logs that
  // printed errors open are closed first).
  void CheckClosed() {
    if (!platform_) return;
    ExitHandler();
    EXPECT_EQ(platform_->OpenDescriptorCount(), 0u)
        << ::testing::PrintToString(platform_->OpenDescriptorPaths());
    EXPECT_EQ(Device()->OpenConnections(), 0u);
  }

  emu::EmulatedPlatform& platform() { return *platform_; }
  std::shared_ptr<emu::EngineDevice> Device() { return emu::EngineDevice::Of(*platform_); }

  // A scripted client in place of the model with this GUID.
  std::shared_ptr<emu::ScriptedClient> Script(const char* guid, uint32_t maxLength = 4096,
                                              uint8_t version = 1, unsigned function = 0) {
    auto client = std::make_shared<emu::ScriptedClient>(
        std::string("scripted ") + guid, emu::EngineGuid::Of(guid), maxLength, version);
    Device()->Register(client, function);
    return client;
  }

  uint64_t NowNs() const { return platform_->clock.NowNs(); }

  std::string Screen() const { return platform_->streams.out; }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::string dir_;
  char oldCwd_[4096] = {};
};

// Real time spent by a piece of code, to show that virtual time-outs cost
// none.
class RealTimer {
 public:
  RealTimer() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace engine_test
