// Fixture of the version and platform getter tests: a scenario (plus a
// case's settings) started and prepared as Sorvent does before its feature
// commands, and a getter call that returns the status with the value text
// and checks that the getter left no engine connection open and printed
// nothing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/engine_clients.h"
#include "emulator/engine_device.h"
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
