// Fixture of the status-register, chipset and SMBIOS tests: an emulated
// platform (the reference scenario plus the test's settings) installed as the
// port, a fresh working directory for "error.log", and the framework state,
// the platform cache and the engine caches reset around every test. The
// engine's host interface can be made to answer the requests the chipset and
// the status report make, or to be absent.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_device.h"
#include "emulator/engine/engine_pci.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/smbios_model.h"
#include "engine/chipset.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

namespace status_test {

// The engine-management client, which also serves the MCA requests at
// protocol version 1.
inline const char* const kEngineManagementGuid = "8e6a6715-9abc-4043-88ef-9e39c6f63e0f";

class StatusPlatformTest : public test_support::EmulatedPlatformTest {
 protected:
  StatusPlatformTest() : EmulatedPlatformTest("e2-status") {}

  virtual std::vector<std::string> Settings() const { return {}; }
  virtual std::string Scenario() const { return "reference"; }

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    InstallPlatform(Scenario(), Settings());
    if (HasFatalFailure()) return;
    ResetAll();
  }

  void TearDown() override {
    ResetAll();
    EndSession();
    LeaveWorkDir();
  }

  static void ResetAll() {
    ResetFrameworkState();
    ResetPlatformCache();
    ResetTavikTransport();
    ResetEngineQueries();
  }

  // The engine answers the chipset-information request with this LPC id
  // and the storage-device request with this kind.
  void EngineAnswers(uint16_t lpcDeviceId, uint8_t storageKind = 2) {
    std::shared_ptr<emu::EngineDevice> device = emu::EngineDevice::Of(platform());
    if (device->NodePath(0).empty()) device->AddNode(0, "oxu0");
    auto client = std::make_shared<emu::ScriptedClient>(
        "engine-management", emu::EngineGuid::Of(kEngineManagementGuid), 512, 1);
    client->handler = [lpcDeviceId, storageKind](emu::EngineExchange& exchange) {
      const emu::Bytes& request = exchange.request;
      if (request.size() >= 2 && request[0] == 0xF0 && request[1] == 0x12) {
        emu::Bytes reply(20, 0);
        reply[0] = 0xF0;
        reply[1] = 0x92;
        emu::PutU16(reply, 4, lpcDeviceId);
        exchange.Reply(reply);
      } else if (request.size() >= 2 && request[0] == 0x0A && request[1] == 0x08) {
        emu::Bytes reply(8, 0);
        reply[0] = 0x0A;
        reply[1] = 0x88;
        reply[4] = storageKind;
        exchange.Reply(reply);
      }
    };
    device->Register(client);
    engine = client;
  }

  // No engine driver: every engine request fails at once.
  void NoEngine() {
    emu::EngineDevice::Of(platform())->AddNode(0, "oxu0", emu::EngineDevice::NodeDir::kAbsent);
  }

  emu::FwStatusRegisters& Registers() { return *emu::FwStatus(platform()); }
  emu::SmbiosModel& Tables() { return *emu::Smbios(platform()); }

  std::string Out() const { return platform().streams.out; }
  void ClearScreen() { platform().streams.out.clear(); }

  static std::string Golden(const std::string& name) {
    std::ifstream in(std::string(VEK_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::shared_ptr<emu::ScriptedClient> engine;
};

}  // namespace status_test
