// Fixture of the version and platform getter tests: a scenario (plus a
// case's settings) started and prepared as Sorvent does before its feature
// commands, and a getter call that returns the status with the value text
// and checks that the getter left no engine connection open and printed
// nothing.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/engine_clients.h"
#include "emulator/engine_device.h"
#include "engine/startup.h"
#include "infotool/feature_getters.h"
#include "infotool/sorvent.h"
#include "infotool/sorvent_params.h"
#include "tests/engine/startup_fixture.h"

class GettersTest : public StartupTest {
 protected:
  void TearDown() override {
    Finish();
    StartupTest::TearDown();
  }

  struct Options {
    const char* scenario = "reference";
    bool verbose = false;
    bool prepare = true;  // InitPlatformAccess(1, 1) after the start-up
  };

  // The scenario with the settings, started and (unless asked not to)
  // prepared.
  void Start(const std::vector<std::string>& settings, Options options) {
    Finish();
    Use(options.scenario, settings);
    sorvent::ResetOptions();
    ResetVersionGetters();
    ResetPlatformGetters();
    ParseResult result;
    char program[] = "Sorvent";
    char verbose[] = "-VERBOSE";
    char* argv[] = {program, options.verbose ? verbose : nullptr, nullptr};
    ASSERT_EQ(CommonInit(&sorvent::gCommandLine, options.verbose ? 2 : 1, argv, nullptr, &result),
              0u)
        << Out();
    started_ = true;
    if (options.prepare) {
      ASSERT_EQ(InitPlatformAccess(1, 1), 0u) << Out();
    }
  }
  void Prepare(const std::vector<std::string>& settings = {}) { Start(settings, Options{}); }

  void Finish() {
    if (!started_) return;
    CommonCleanUp(nullptr);
    started_ = false;
  }

  struct Value {
    u32 status;
    std::string text;
  };
  // Calls the getter on a cleared value buffer.
  Value Get(FeatureGetter getter, bool mayPrint = false) {
    char value[kFeatureValueSize];
    memset(value, 0, sizeof(value));
    const std::string before = Out();
    const u32 status = getter(value);
    EXPECT_EQ(Device()->OpenConnections(), 0u);
    if (!mayPrint) {
      EXPECT_EQ(Out(), before);
    }
    return {status, std::string(value, strnlen(value, sizeof(value)))};
  }

  std::shared_ptr<emu::EngineDevice> Device() { return emu::EngineDevice::Of(platform()); }

  // A scripted client in place of the model with this GUID (on function 0
  // unless told otherwise).
  std::shared_ptr<emu::ScriptedClient> Script(const char* guid, unsigned function = 0,
                                              uint32_t maxLength = 4096, uint8_t version = 2) {
    auto client = std::make_shared<emu::ScriptedClient>(
        std::string("scripted ") + guid, emu::EngineGuid::Of(guid), maxLength, version);
    Device()->Register(client, function);
    return client;
  }

 private:
  bool started_ = false;
};

// Bytes from "ff 02 00 00" (spaces optional).
inline emu::Bytes HexBytesOf(const std::string& text) {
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
