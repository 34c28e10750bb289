// Module 4's tests: the reference platform with a Vardo cluster adapter at
// 00:0A (port 0 on function 0, port 1 on function 1), the platform layer
// started with the helper driver (the queues and buffers need its DMA
// memory) or driverless, and the counts of what an adapter holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek.h"
#include "vek/adapters/module4/module4.h"
#include "vek/src/linux/library/memory_map.h"

namespace vardotest {

using vektest::Location;

// Initialisation with everything set up: NVM (PHY), flash, transmit and receive.
constexpr uint32_t kAllFlags = 0x20000000u | 0x40000000u | 0x80000000u;
constexpr uint32_t kNoTraffic = 0x20000000u | 0x40000000u;

class VardoTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  // The reference platform afresh with the card, started with the helper
  // driver (helper) or driverless.
  void Start(const emu::VardoCardConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    card = emu::AddVardoCard(*platform_, config);
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
    Global_VardoLoopbackReset = 0;
  }

  void Stop() {
    if (!session_) return;
    for (AdapterStructure* record : Global_VekAdapters) {
      if (record != nullptr) VekReleaseAdapter(record);
    }
    VekExitOs();
    session_.reset();
    card.reset();
    platform_.reset();
  }

  // Opens a port's adapter; the test ends with it released unless it
  // releases it itself.
  VekStatus Open(unsigned port, VekAdapterHandle* handle, uint32_t flags = kAllFlags) {
    return VekInitializeAdapter(PortLocation(port), nullptr, handle, flags);
  }
  VekAdapterHandle OpenOrFail(unsigned port, uint32_t flags = kAllFlags) {
    VekAdapterHandle handle = nullptr;
    EXPECT_EQ(Open(port, &handle, flags), VEK_SUCCESS);
    return handle;
  }
  DeviceLocation PortLocation(unsigned port) const {
    return Location(card->config.address.bus, card->config.address.device, static_cast<uint8_t>(port));
  }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  uint64_t NowMs() const { return platform_->clock.NowNs() / 1000000; }
  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(*platform_); }

  // DMA memory of the helper driver by its physical address.
  uint8_t* Dma(uint64_t physical, uint64_t length) {
    emu::HelperDriverModel& helper = Helper();
    return helper.pool->At(physical - helper.poolBase, length);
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
  static uint32_t LiveRecords() {
    uint32_t live = 0;
    for (AdapterStructure* adapter : Global_VekAdapters) live += adapter != nullptr ? 1 : 0;
    return live;
  }

  // After release: no record, no mapping, no DMA block, no queue in the
  // controller and no unit running on either port.
  void ExpectNothingHeld() {
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    if (platform_ && emu::HelperDriverModel::Of(*platform_)->pool) {
      EXPECT_EQ(Helper().pool->HeldBlocks(), 0u);
    }
    EXPECT_EQ(card->queues.LiveQueues(), 0u);
    for (unsigned port = 0; port < 2; ++port) {
      EXPECT_EQ(card->Indexed(port * 0x200 + 0x2000), 0u) << "transmit unit of port " << port;
      EXPECT_EQ(card->Indexed(port * 0x200 + 0x200C), 0u) << "receive unit of port " << port;
    }
  }

  std::shared_ptr<emu::VardoCard> card;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

// Spec helpers.
inline emu::VardoCardConfig WithPhys(uint8_t port0, uint8_t port1) {
  emu::VardoCardConfig config;
  config.ports[0].phyType = port0;
  config.ports[1].phyType = port1;
  return config;
}

}  // namespace vardotest
