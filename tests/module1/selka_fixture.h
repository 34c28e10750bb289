// Module 1's tests: the reference platform with a Selka adapter at 00:05.0,
// the platform layer started with the helper driver (transmit and receive
// need it) or driverless, and what an adapter still holds after release.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module1/module1.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace vektest {

const uint32_t kSelkaAllFlags = VEK_ADAPTER_INIT_COMMAND_REGISTER | VEK_ADAPTER_INIT_NVM |
                                VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_TX_RX;

class SelkaTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  void Start(const emu::SelkaAdapterConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    selka = emu::AddSelkaAdapter(*platform_, config);
    romAtStart = selka->function->Get32(0x30);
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
    selka.reset();
    platform_.reset();
  }

  VekStatus Open(uint32_t flags) { return VekInitializeAdapter(location, nullptr, &handle, flags); }
  void Release() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
  }

  // Opened with every set-up flag and started.
  void OpenAndStart() {
    ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }

  SelkaAdapterInterface* Block() const { return _VekSelkaInterface(handle); }

  // A command block's command word as the device sees it.
  uint16_t CommandWord(const SelkaCbDescriptor* cb) const {
    return selka->dma.Read16(cb->PhysicalAddress + 2);
  }
  uint16_t StatusWord(const SelkaCbDescriptor* cb) const {
    return selka->dma.Read16(cb->PhysicalAddress);
  }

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

  // Nothing of the adapter is left anywhere, no unit runs and the
  // expansion-ROM register is as it was.
  void ExpectNothingHeld() {
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    EXPECT_EQ(selka->dma.HeldBlocks(), 0u);
    EXPECT_EQ(Global_SelkaBlocksHeld, 0);
    // A unit that stalls by fault is stuck whatever the module does.
    if (!selka->config.commandUnitStalls) {
      EXPECT_EQ(selka->commandUnit, emu::SelkaAdapter::CommandUnit::kIdle);
    }
    EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kIdle);
    EXPECT_EQ(selka->function->Get32(0x30), romAtStart);
  }

  const DeviceLocation location = Location(0, 5, 0);
  std::shared_ptr<emu::SelkaAdapter> selka;
  VekAdapterHandle handle = nullptr;
  uint32_t romAtStart = 0;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

}  // namespace vektest
