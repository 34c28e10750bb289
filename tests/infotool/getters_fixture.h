// Fixture of the version and platform getter tests: a scenario (plus a
// case's settings) started and prepared as Sorvent does before its feature
// commands, scripted engine clients, and the tables of getter cases, each
// checked for its status and value.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "tests/infotool/prepared_sorvent_fixture.h"
#include "tests/support/hex_bytes.h"

using test_support::Hex;

class GettersTest : public PreparedSorventTest {
 protected:
  struct Options {
    const char* scenario = "reference";
    bool verbose = false;
    bool prepare = true;  // InitPlatformAccess(1, 1) after the start-up
  };

  // The scenario with the settings, started and (unless asked not to)
  // prepared.
  void Start(const std::vector<std::string>& settings, Options options) {
    StartSorvent(
        options.scenario, settings,
        options.verbose ? std::vector<std::string>{"-VERBOSE"} : std::vector<std::string>{},
        options.prepare);
  }
  void Prepare(const std::vector<std::string>& settings = {}) { Start(settings, Options{}); }

  // A scripted client in place of the model with this GUID (on function 0
  // unless told otherwise).
  std::shared_ptr<emu::ScriptedClient> Script(const char* guid, unsigned function = 0,
                                              uint32_t maxLength = 4096, uint8_t version = 2) {
    auto client = std::make_shared<emu::ScriptedClient>(
        std::string("scripted ") + guid, emu::EngineGuid::Of(guid), maxLength, version);
    Device()->Register(client, function);
    return client;
  }
};

// One getter on a platform: the status and, when the getter succeeds, the
// value it gives.
struct GetterCase {
  const char* name;
  FeatureGetter getter;
  std::vector<std::string> settings;
  u32 status;
  const char* value;  // checked when the getter succeeds
};

inline void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

// The tables of getter cases: each case on a platform of its own.
class GetterCaseTest : public GettersTest, public ::testing::WithParamInterface<GetterCase> {
 protected:
  void CheckValue() {
    const GetterCase& c = GetParam();
    Prepare(c.settings);
    const Value v = Get(c.getter);
    EXPECT_EQ(v.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(v.text, c.value);
    }
  }
};
