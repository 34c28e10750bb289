// Fixture of the transport and query tests: the reference platform (plus
// the test's settings) installed as the port in a fresh working directory,
// the transport and query state reset around every test, and scripted
// engine clients that answer with exactly the bytes a case gives. Every
// test ends with no descriptor left open.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"
#include "tests/support/hex_bytes.h"

namespace engine_test {

using test_support::Hex;

inline std::string HexOf(const emu::Bytes& bytes) { return emu::HexBytes(bytes, 4096); }

class EngineTest : public test_support::EmulatedPlatformTest {
 protected:
  EngineTest() : EmulatedPlatformTest("e1-engine") {}

  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    Rebuild(Settings());
  }

  void TearDown() override {
    CheckClosed();
    EndSession();
    ResetAll();
    LeaveWorkDir();
  }

  // A new platform from the reference scenario and these settings.
  void Rebuild(const std::vector<std::string>& settings) {
    InstallPlatform("reference", settings);
    if (HasFatalFailure()) return;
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
    if (!HasPlatform()) return;
    ExitHandler();
    EXPECT_EQ(platform().OpenDescriptorCount(), 0u)
        << ::testing::PrintToString(platform().OpenDescriptorPaths());
    EXPECT_EQ(Device()->OpenConnections(), 0u);
  }

  std::shared_ptr<emu::EngineDevice> Device() { return emu::EngineDevice::Of(platform()); }

  // A scripted client in place of the model with this GUID.
  std::shared_ptr<emu::ScriptedClient> Script(const char* guid, uint32_t maxLength = 4096,
                                              uint8_t version = 1, unsigned function = 0) {
    auto client = std::make_shared<emu::ScriptedClient>(
        std::string("scripted ") + guid, emu::EngineGuid::Of(guid), maxLength, version);
    Device()->Register(client, function);
    return client;
  }

  uint64_t NowNs() const { return platform().clock.NowNs(); }

  std::string Screen() const { return platform().streams.out; }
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
