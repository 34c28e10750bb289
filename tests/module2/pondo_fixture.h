// Module 2's tests: the reference platform with a Pondo adapter at 00:04.0,
// the platform layer started with the helper driver (transmit and receive
// need it) or driverless, and what an adapter still holds after release.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/pondo/pondo_adapter.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module2/module2.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace vektest {

const uint32_t kPondoAllFlags = VEK_ADAPTER_INIT_COMMAND_REGISTER | VEK_ADAPTER_INIT_NVM |
                                VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_TX_RX;

class PondoTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  void Start(const emu::PondoAdapterConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    pondo = emu::AddPondoAdapter(*platform_, config);
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
  }

  // Every test, whatever fault it set, ends with nothing of the adapter
  // left once the adapter is released.
  void Stop() {
    if (!session_) return;
    for (AdapterStructure* record : Global_VekAdapters) {
      if (record != nullptr) VekReleaseAdapter(record);
    }
    handle = nullptr;
    ExpectNothingHeld();
    VekExitOs();
    session_.reset();
    pondo.reset();
    platform_.reset();
  }

  VekStatus Open(uint32_t flags) { return VekInitializeAdapter(location, nullptr, &handle, flags); }
  void Release() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
  }

  // Started with every set-up flag, transmit and receive on, MAC loopback.
  void OpenForTraffic() {
    ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  }

  PondoAdapterInterface* Block() const { return _VekPondoInterface(handle); }
  PondoHw* Hw() const { return _VekPondoHw(handle); }
  uint32_t Reg(uint32_t offset) const { return pondo->Reg(offset); }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  uint64_t NowUs() const { return platform_->clock.NowNs() / 1000; }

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

  // Nothing of the adapter is left anywhere, and the controller's units
  // are off.
  void ExpectNothingHeld() {
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    EXPECT_EQ(pondo->dma.HeldBlocks(), 0u);
    EXPECT_EQ(Global_PondoBlocksHeld, 0);
    EXPECT_EQ(Reg(PONDO_TCTL) & PONDO_UNIT_ENABLE, 0u);
    EXPECT_EQ(Reg(PONDO_RCTL) & PONDO_UNIT_ENABLE, 0u);
  }

  const DeviceLocation location = Location(0, 4, 0);
  std::shared_ptr<emu::PondoAdapter> pondo;
  VekAdapterHandle handle = nullptr;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

}  // namespace vektest
