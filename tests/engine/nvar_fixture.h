// Fixture of the configuration-variable tests: the reference platform (plus
// the test's settings) installed as the port in a fresh working directory,
// the engine's run state reset around every test and the variable and fuse
// tables linked. Every test ends with the engine's node closed again.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/engine_clients.h"
#include "emulator/engine_device.h"
#include "emulator/mca_client.h"
#include "emulator/platform.h"
#include "emulator/scenarios.h"
#include "engine/chipset.h"
#include "engine/engine_queries.h"
#include "engine/nvar_handlers.h"
#include "engine/nvar_tables.h"
#include "engine/nvar_values.h"
#include "engine/platform_info.h"
#include "engine/tavik_transport.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"

namespace nvar_test {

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

// A read reply as the engine sends it: header, u32 data size, data.
inline std::vector<u8> ReadReply(const emu::Bytes& data) {
  std::vector<u8> reply = {0x0A, 0x82, 0, 0};
  const u32 size = static_cast<u32>(data.size());
  for (int i = 0; i < 4; ++i) reply.push_back(static_cast<u8>(size >> (8 * i)));
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

class NvarTest : public ::testing::Test {
 protected:
  virtual std::vector<std::string> Settings() const { return {}; }
  // The information tool's names (1) or the update tool's (0).
  virtual u32 AlternateNames() const { return 0; }

  void SetUp() override {
    char pattern[] = "/tmp/e5-nvar-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Rebuild(Settings());
  }

  void TearDown() override {
    if (platform_) {
      EXPECT_EQ(platform_->OpenVirtualCount("/dev"), 0u) << "an engine connection was left open";
    }
    session_.reset();
    ResetAll();
    EXPECT_EQ(chdir(oldCwd_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Rebuild(const std::vector<std::string>& settings) {
    session_.reset();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    platform_->streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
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

  emu::EmulatedPlatform& platform() { return *platform_; }
  emu::McaClient& mca() { return *emu::Mca(*platform_); }
  std::string Out() const { return platform_->streams.out; }
  void ClearOut() { platform_->streams.out.clear(); }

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

 private:
  std::string dir_;
  char oldCwd_[4096] = {};
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

}  // namespace nvar_test
