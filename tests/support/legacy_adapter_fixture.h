// What the tests of the three legacy families (modules 1, 2 and 4) share:
// the reference platform with the family's card added, the platform layer
// started with the helper driver (rings and queues need its DMA memory) or
// driverless, every record released at the end, and the counts of what an
// adapter still holds. Each family's fixture adds its card, its handles and
// its own check of what release must leave.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace test_support {

class LegacyAdapterTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  uint64_t NowUs() const { return platform_->clock.NowNs() / 1000; }
  uint64_t NowMs() const { return platform_->clock.NowNs() / 1000000; }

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

 protected:
  // A fresh reference platform with the settings (and the helper driver
  // when asked); addCard puts the family's card in before the platform
  // layer starts.
  void StartPlatform(bool helper, std::vector<std::string> settings,
                     const std::function<void(emu::EmulatedPlatform&)>& addCard) {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    addCard(*platform_);
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
  }

  // Every record still open is released, the family checks what is left,
  // then the platform layer stops and the platform goes.
  void Stop() {
    if (!session_) return;
    for (AdapterStructure* record : Global_VekAdapters) {
      if (record != nullptr) VekReleaseAdapter(record);
    }
    AfterRelease();
    VekExitOs();
    session_.reset();
    DropCard();
    platform_.reset();
  }

  // The family's check once every record is released (nothing by default).
  virtual void AfterRelease() {}
  // The family lets go of its card before the platform goes.
  virtual void DropCard() {}

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

}  // namespace test_support
