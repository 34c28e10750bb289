// The adapter framework's tests: the platform layer started in driverless
// mode on the reference platform with the test adapter at 00:03.0, and the
// counts of what an adapter holds while it is open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "emulator/nic/test_adapter/test_adapter.h"
#include "tests/support/stand_in_module.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

class AdapterTest : public EmulatedLayer {
 public:
  void SetUp() override {
    EmulatedLayer::SetUp();
    if (HasFatalFailure()) return;
    emu::TestAdapterSpec spec;
    spec.multiFunction = true;
    adapter = emu::AddTestAdapter(platform, spec);
    nic = adapter->function;
  }

  void TearDown() override {
    standIns.clear();
    EmulatedLayer::TearDown();
  }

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
  // module block.
  void ExpectNothingHeld() {
    EXPECT_EQ(LiveRecords(), 0u);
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
};

// A pointer that never was a handle.
inline VekAdapterHandle ForgedHandle() {
  static AdapterStructure forged = {};
  return &forged;
}

}  // namespace vektest
