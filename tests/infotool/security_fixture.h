// Fixture of the security getter and key-provisioning tests: the reference
// platform (plus a case's settings) prepared as Sorvent prepares it before
// its feature commands, and a getter call that returns the status and the
// value text together.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "emulator/engine_device.h"
#include "engine/startup.h"
#include "infotool/feature_getters.h"
#include "infotool/sorvent.h"
#include "infotool/sorvent_params.h"
#include "tests/engine/startup_fixture.h"

class SecurityTest : public StartupTest {
 protected:
  void TearDown() override {
    Finish();
    StartupTest::TearDown();
  }

  // The reference platform with the settings, started with the command-line
  // words and prepared.
  void Prepare(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& words = {}) {
    Finish();
    Use("reference", settings);
    sorvent::ResetOptions();
    ResetSecurityGetters();
    ParseResult result;
    words_ = words;
    words_.insert(words_.begin(), "Sorvent");
    argv_.clear();
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    ASSERT_EQ(CommonInit(&sorvent::gCommandLine, static_cast<i32>(words_.size()), argv_.data(),
                         nullptr, &result),
              0u)
        << Out();
    started_ = true;
    ASSERT_EQ(InitPlatformAccess(1, 1), 0u) << Out();
  }

  void Finish() {
    if (!started_) return;
    CommonCleanUp(nullptr);
    started_ = false;
  }

  struct Value {
    u32 status;
    std::string text;
  };
  // Calls the getter on a cleared value buffer; the getter must leave no
  // engine connection open and print nothing.
  Value Get(FeatureGetter getter) {
    char value[kFeatureValueSize];
    memset(value, 0, sizeof(value));
    const std::string before = Out();
    u32 status = getter(value);
    EXPECT_EQ(Device()->OpenConnections(), 0u);
    EXPECT_EQ(Out(), before);
    return {status, value};
  }

  std::shared_ptr<emu::EngineDevice> Device() { return emu::EngineDevice::Of(platform()); }

 private:
  bool started_ = false;
  // The words stay alive for the run: the option variables point into them.
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};
