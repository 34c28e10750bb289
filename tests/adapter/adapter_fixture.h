// The adapter framework's tests: the platform layer started in driverless
// mode on the reference platform with the test adapter at 00:03.0, and the
// counts of what an adapter holds while it is open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "tests/support/stand_in_module.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

class AdapterTest : public ::testing::Test {
 public:
  void SetUp() override { Start({}, false); }

  // Builds the reference platform afresh with the settings and the test
  // adapter at 00:03.0 (driven by the OS network driver when osDriver is
  // given), and starts the layer: driverless, or with the helper driver.
  void Start(std::vector<std::string> settings, bool helper, const std::string& osDriver = "",
             const std::string& interfaceName = "") {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    emu::TestAdapterConfig spec;
    spec.multiFunction = true;
    spec.osDriver = osDriver;
    spec.interfaceName = interfaceName;
    adapter = emu::AddTestAdapter(*platform_, spec);
    nic = adapter->function;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
    ASSERT_EQ(VekIsTullDriverConnected(), helper);
  }

  void Stop() {
    if (!session_) return;
    // A test that stopped half-way leaves no record to the next one.
    for (AdapterStructure* record : Global_VekAdapters) {
      if (record != nullptr) VekReleaseAdapter(record);
    }
    standIns.clear();
    VekExitOs();
    session_.reset();
    platform_.reset();
    adapter.reset();
    nic.reset();
  }

  void TearDown() override { Stop(); }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  emu::PciTopology& Pci() { return *emu::Pci(*platform_); }
  uint64_t NowMs() const { return platform_->clock.NowNs() / 1000000; }

  // A stand-in module at its number, taken out again with the test.
  test_support::StandInModule& AddStandIn(test_support::StandInConfig config = {}) {
    standIns.push_back(std::make_unique<test_support::StandInModule>(std::move(config)));
    return *standIns.back();
  }

  static uint32_t LiveRecords() {
    uint32_t live = 0;
    for (AdapterStructure* adapter : Global_VekAdapters) live += adapter != nullptr ? 1 : 0;
    return live;
  }
  static uint32_t MappingsHeld() {
    uint32_t held = 0;
    for (const MemoryMapEntry& row : Global_MemoryMapTable) held += row.Used != 0 ? 1 : 0;
    return held;
  }
  static uint32_t DmaRowsHeld() {
    uint32_t held = 0;
    for (const DmaMemoryEntry& row : Global_DmaMemoryTable) held += row.Used != 0 ? 1 : 0;
    return held;
  }

  // Nothing of an adapter is left: no record, no mapping, no DMA row, no
  // socket to the OS network driver, no module block.
  void ExpectNothingHeld() {
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(platform_->OpenVirtualCount("socket:"), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    for (const auto& module : standIns) EXPECT_EQ(module->blocksHeld, 0);
  }

  // Opens the stand-in's adapter; the handle is released with the test
  // unless the test releases it.
  VekStatus Open(VekAdapterHandle* handle, uint32_t flags = 0, void* information = nullptr) {
    return VekInitializeAdapter(nicLocation, information, handle, flags);
  }

  const DeviceLocation nicLocation = Location(0, 3, 0);
  std::shared_ptr<emu::TestAdapter> adapter;
  std::shared_ptr<emu::NicFunction> nic;
  std::vector<std::unique_ptr<test_support::StandInModule>> standIns;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

// A pointer that never was a handle.
inline VekAdapterHandle ForgedHandle() {
  static AdapterStructure forged = {};
  return &forged;
}

}  // namespace vektest
