// Fixture of the configuration-variable tests: the reference platform (plus
// the test's settings) installed as the port in a fresh working directory,
// the engine's run state reset around every test and the variable and fuse
// tables linked. Every test ends with the engine's node closed again.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "emulator/engine/mca_client.h"
#include "engine/chipset.h"
#include "engine/engine_queries.h"
#include "engine/nvar_handlers.h"
#include "engine/nvar_tables.h"
#include "engine/nvar_values.h"
#include "engine/platform_info.h"
#include "engine/tavik_transport.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"
#include "tests/support/hex_bytes.h"

namespace nvar_test {

using test_support::Hex;

// A read reply as the engine sends it: header, u32 data size, data.
inline std::vector<u8> ReadReply(const emu::Bytes& data) {
  std::vector<u8> reply = {0x0A, 0x82, 0, 0};
  const u32 size = static_cast<u32>(data.size());
  for (int i = 0; i < 4; ++i) reply.push_back(static_cast<u8>(size >> (8 * i)));
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

class NvarTest : public test_support::EmulatedPlatformTest {
 protected:
  NvarTest() : EmulatedPlatformTest("e5-nvar") {}

  virtual std::vector<std::string> Settings() const { return {}; }
  // The information tool's names (1) or the update tool's (0).
  virtual u32 AlternateNames() const { return 0; }

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    Rebuild(Settings());
  }

  void TearDown() override {
    if (HasPlatform()) {
      EXPECT_EQ(platform().OpenVirtualCount("/dev"), 0u) << "an engine connection was left open";
    }
    EndSession();
    ResetAll();
    LeaveWorkDir();
  }

  void Rebuild(const std::vector<std::string>& settings) {
    InstallPlatform("reference", settings);
    if (HasFatalFailure()) return;
    ResetAll();
    SetOrakFileAlternateNames(AlternateNames());
    ASSERT_EQ(InitVarsTable(), 0u);
    ASSERT_EQ(InitFpfsTable(), 0u);
  }

  static void ResetAll() {
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
    ResetPlatformCache();
    ResetPlatformInfo();
    ResetOrakFileTables();
  }

  emu::McaClient& mca() { return *emu::Mca(platform()); }
  std::string Out() const { return platform().streams.out; }
  void ClearOut() { platform().streams.out.clear(); }

  // A copy of an entry found by name (fuses first).
  OrakFileEntry Entry(const char* name, u32 table = kOrakTableBoth) {
    OrakFileEntry entry = {};
    EXPECT_EQ(GetOrakFileEntryByName(name, &entry, table), 0u) << name;
    return entry;
  }
  // The table row itself.
  static OrakFileEntry* Row(OrakFileEntry* table, u32 count, const char* name) {
    for (u32 i = 0; i < count; ++i) {
      if (strcmp(table[i].name, name) == 0) return &table[i];
    }
    return nullptr;
  }
};

}  // namespace nvar_test
