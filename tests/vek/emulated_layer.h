// A fixture that starts the platform layer in driverless mode on an
// emulated platform and stops it again after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"
#include "vek.h"

namespace vektest {

// A field of a packed record as a value (the assertions take references).
template <class T>
T Val(T value) {
  return value;
}

inline DeviceLocation Location(uint8_t bus, uint8_t device, uint8_t function, uint8_t segment = 0) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  location.Segment = segment;
  return location;
}

inline emu::PciAddress Address(uint8_t bus, uint8_t device, uint8_t function) {
  emu::PciAddress address;
  address.bus = bus;
  address.device = device;
  address.function = function;
  return address;
}

class EmulatedLayer : public ::testing::Test {
 protected:
  // Settings beyond the reference scenario, as KEY=VALUE.
  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", Settings(), &error)) << error;
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  }

  void TearDown() override {
    VekExitOs();
    delete session;
    session = nullptr;
  }

  emu::PciTopology& Pci() { return *emu::Pci(platform); }
  emu::PciFunction& Function(uint8_t bus, uint8_t device, uint8_t function) {
    std::shared_ptr<emu::PciFunction> fn = Pci().Find(Address(bus, device, function));
    EXPECT_NE(fn, nullptr);
    return *fn;
  }

  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
};

}  // namespace vektest
