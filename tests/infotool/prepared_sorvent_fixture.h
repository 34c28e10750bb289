// The ground of the getter tests: a scenario (plus a case's settings)
// started with Sorvent's command line and prepared as Sorvent prepares it
// before its feature commands, and a getter call that returns the status
// with the value text and checks that the getter left no engine connection
// open.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/engine/engine_device.h"
#include "engine/startup.h"
#include "infotool/feature_getters.h"
#include "infotool/sorvent.h"
#include "infotool/sorvent_params.h"
#include "tests/engine/startup_fixture.h"

class PreparedSorventTest : public StartupTest {
 protected:
  void TearDown() override {
    Finish();
    StartupTest::TearDown();
  }

  // The scenario with the settings, started with the command-line words
  // and, when asked, prepared (InitPlatformAccess(1, 1)).
  void StartSorvent(const std::string& scenario, const std::vector<std::string>& settings,
                    const std::vector<std::string>& words, bool prepare) {
    Finish();
    Use(scenario, settings);
    if (HasFatalFailure()) return;
    sorvent::ResetOptions();
    ResetVersionGetters();
    ResetPlatformGetters();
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
    if (prepare) {
      ASSERT_EQ(InitPlatformAccess(1, 1), 0u) << Out();
    }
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
  // Calls the getter on a cleared value buffer; unless it may print, the
  // getter must leave the screen as it was.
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

 private:
  bool started_ = false;
  // The words stay alive for the run: the option variables point into them.
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};
