// The ground of module 7's tests: the reference platform with the helper
// driver (control queues and rings live in its DMA memory) and one emulated
// Brisa controller at 02:00.0 (from `config`, or placed by the settings as
// "emulate --set" takes them), the adapter opened on it and released after
// the test, and the "nothing held" checks: no DMA block, no mapping, no
// running queue in the model.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "emulator/platform/helper_driver_model.h"
#include "vek.h"
#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/linux/library/memory_map.h"

namespace brisatest {

constexpr uint32_t kFullFlags = 0xF0000000u;
constexpr uint32_t kNoTxRx = 0x70000000u;

inline DeviceLocation Location(uint8_t bus, uint8_t device, uint8_t function) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return location;
}

class BrisaTest : public ::testing::Test {
 public:
  // The controller the test starts with; a test changes it before Start().
  emu::BrisaConfig config = PresetConfig("production");

  static emu::BrisaConfig PresetConfig(const std::string& name) {
    emu::BrisaConfig s;
    EXPECT_TRUE(emu::BrisaPreset(name, &s)) << name;
    s.address = {0, 2, 0, 0};
    return s;
  }

  void SetUp() override {}
  void TearDown() override { Stop(); }

  // Builds the platform with the controller and starts the library.
  void Start(bool helper = true) { Build({}, helper, true); }

  // Builds the platform from settings alone, as "emulate --set KEY=VALUE"
  // takes them (they place the controller at 02:00.0, for example
  // "nic.brisa=production@02:00.0" with "nic.brisa_fault=..."), and starts
  // the library.
  void StartFrom(const std::vector<std::string>& settings, bool helper = true) {
    Build(settings, helper, false);
  }

  void Build(std::vector<std::string> settings, bool helper, bool fromConfig) {
    Stop();
    platform = std::make_unique<emu::EmulatedPlatform>();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform, "reference", settings, &error)) << error;
    device = fromConfig ? emu::AddBrisaDevice(*platform, config)
                        : emu::FindBrisaDevice(*platform, {0, 2, 0, 0});
    ASSERT_NE(device, nullptr) << "no Brisa controller at 02:00.0";
    session = std::make_unique<emu::EmulatorSession>(*platform);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
    started = true;
  }

  void Stop() {
    if (!started) return;
    Close();
    VekExitOs();
    session.reset();
    device.reset();
    platform.reset();
    started = false;
  }

  VekStatus Open(uint32_t flags) {
    return VekInitializeAdapter(Location(2, 0, 0), nullptr, &handle, flags);
  }

  VekStatus Close() {
    if (handle == nullptr) return VEK_SUCCESS;
    VekStatus status = VekReleaseAdapter(handle);
    handle = nullptr;
    return status;
  }

  // Starts the platform and opens the adapter; the test fails when it
  // cannot.
  void StartOpen(uint32_t flags = kFullFlags) {
    Start();
    ASSERT_EQ(Open(flags), VEK_SUCCESS);
  }

  AdapterStructure* Adapter() const { return handle; }
  BrisaAdapterInterface* Block() const { return BrisaInterface(handle); }
  BrisaHw* Hw() const { return &Block()->hw; }

  static uint32_t DmaRowsHeld() {
    uint32_t held = 0;
    for (const DmaMemoryEntry& row : Global_DmaMemoryTable) held += row.Used != 0 ? 1 : 0;
    return held;
  }
  static uint32_t MappingsHeld() {
    uint32_t held = 0;
    for (const MemoryMapEntry& row : Global_MemoryMapTable) held += row.Used != 0 ? 1 : 0;
    return held;
  }
  size_t PoolBlocks() const {
    auto helper = emu::HelperDriverModel::Of(*platform);
    return helper && helper->pool ? helper->pool->HeldBlocks() : 0;
  }
  // Control queues whose send length register still holds entries.
  uint32_t QueuesRunning() const {
    uint32_t running = 0;
    for (size_t q = 0; q < device->queues.QueueCount(); ++q) {
      running += device->queues.Entries(q, emu::DescriptorQueueEngine::kSend) != 0 ? 1 : 0;
    }
    return running;
  }

  // Nothing of the adapter is left: no DMA block, no mapping, no running
  // queue in the model, and no control queue that only the release's reset
  // stopped.
  void ExpectNothingHeld() {
    EXPECT_EQ(DmaRowsHeld(), 0u);
    EXPECT_EQ(PoolBlocks(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(QueuesRunning(), 0u);
    EXPECT_EQ(device->runningAtLastReset, 0u);
  }

  // Nothing of the adapter is left with the library or the helper driver,
  // whatever became of the controller: no DMA block, no mapping, no in-use
  // mark, claimed resource or interrupt block, no more adapter records than
  // the given count.
  void ExpectHostHoldsNothing(uint32_t adapters = 0) {
    EXPECT_EQ(DmaRowsHeld(), 0u);
    EXPECT_EQ(PoolBlocks(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_TRUE(emu::HelperDriverModel::Of(*platform)->HoldsNothing());
    EXPECT_EQ(LiveAdapters(), adapters);
  }
  static uint32_t LiveAdapters() {
    uint32_t live = 0;
    for (AdapterStructure* adapter : Global_VekAdapters) live += adapter != nullptr ? 1 : 0;
    return live;
  }

  uint64_t NowMs() const { return platform->clock.NowNs() / 1000000; }

  // The admin commands of one opcode the firmware saw.
  size_t Commands(uint16_t opcode) const { return device->CountOpcode(opcode); }

  std::unique_ptr<emu::EmulatedPlatform> platform;
  std::unique_ptr<emu::EmulatorSession> session;
  std::shared_ptr<emu::BrisaDevice> device;
  VekAdapterHandle handle = nullptr;
  bool started = false;
};

}  // namespace brisatest
