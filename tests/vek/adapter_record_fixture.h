// Adapter records for the OS side of the library, made without a family
// module: zero-filled, with their self-check word, location and ids, as the
// framework sets a record up before it attaches it. The platform is built
// per test from settings, in driverless or helper-driver mode.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/pci_model.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/debug_log.h"

namespace vektest {

class AdapterRecords : public ::testing::Test {
 protected:
  // The reference platform's two-port adapter: port 0 driven by the OS
  // network driver "holm" through eth0, port 1 with no driver.
  static DeviceLocation Port(uint8_t function) {
    DeviceLocation location = {};
    location.Bus = 1;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(0, function);
    return location;
  }

  static emu::PciAddress Address(uint8_t function) { return {0, 1, 0, function}; }

  // Builds the platform and starts the layer: driverless, or with the
  // helper driver when helper is set.
  void Start(const std::vector<std::string>& settings = {}, bool helper = false) {
    Stop();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::vector<std::string> all = {"net.interfaces=eth0=0000:01:00.0/holm"};
    if (helper) {
      all.push_back("helper.installed=1");
      all.push_back("helper.loaded=1");
    }
    all.insert(all.end(), settings.begin(), settings.end());
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", all, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
    ASSERT_EQ(VekIsTullDriverConnected(), helper);
  }
  void Stop() {
    for (AdapterStructure* record : records_) free(record);
    records_.clear();
    if (session_) {
      VekExitOs();
      _VekResetDebugPrint();
    }
    session_.reset();
    platform_.reset();
  }
  void TearDown() override { Stop(); }

  // A record as the framework sets it up before the attach.
  AdapterStructure* NewRecord(DeviceLocation location) {
    auto* record = static_cast<AdapterStructure*>(calloc(1, sizeof(AdapterStructure)));
    record->SelfCheck = _VekCountValidationMagicNumber(record);
    record->Location = location;
    record->VendorId = VEK_MAKER_PCI_VENDOR_ID;
    record->DeviceId = 0x1F40;
    record->OsDriverSocket = -1;
    records_.push_back(record);
    return record;
  }
  VEK_DEVICE Device(DeviceLocation location) {
    VEK_DEVICE device = {};
    EXPECT_EQ(VekGetDeviceInformation(location, &device), VEK_SUCCESS);
    return device;
  }

  emu::EmulatedPlatform& platform() { return *platform_; }
  emu::OsNetDriver& NetDriver() { return *emu::OsNetDriver::Of(*platform_); }
  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(*platform_); }
  emu::PciFunction& Function(uint8_t function) {
    return *emu::Pci(*platform_)->Find({0, 1, 0, function});
  }
  size_t OpenSockets() const { return platform_->OpenVirtualCount("socket:"); }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::vector<AdapterStructure*> records_;
};

}  // namespace vektest
