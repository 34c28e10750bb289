// The adapter framework's tests: the platform layer started in driverless
// mode on the reference platform, with a network function of the stand-in
// module's at 1:02.0 whose BAR 0 is a page of registers, and the counts of
// what an adapter holds while it is open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/support/stand_in_module.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

const uint64_t kStandInBar = 0xDE000000u;
const uint32_t kStandInBarSize = 0x1000;

class AdapterTest : public EmulatedLayer {
 public:
  void SetUp() override {
    EmulatedLayer::SetUp();
    if (HasFatalFailure()) return;
    emu::PciFunctionSpec spec;
    spec.address = Address(1, 2, 0);
    spec.vendor = VEK_MAKER_PCI_VENDOR_ID;
    spec.device = test_support::kStandInDeviceA;
    spec.classCode = 0x020000;
    spec.revision = 0x01;
    spec.subsystemVendor = VEK_MAKER_PCI_VENDOR_ID;
    spec.subsystem = 0x0042;
    spec.configSize = 4096;
    nic = Pci().AddFunction(spec);
    nic->SetBar(0, static_cast<uint32_t>(kStandInBar), kStandInBarSize);
    nic->Set8(0x3C, 10);  // interrupt line
    registers = emu::PhysMem(platform)->AddRam(kStandInBar, kStandInBarSize, "stand-in-bar0");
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

  const DeviceLocation nicLocation = Location(1, 2, 0);
  std::shared_ptr<emu::PciFunction> nic;
  std::shared_ptr<emu::RamModel> registers;
  std::vector<std::unique_ptr<test_support::StandInModule>> standIns;
};

// A pointer that never was a handle.
inline VekAdapterHandle ForgedHandle() {
  static AdapterStructure forged = {};
  return &forged;
}

}  // namespace vektest
