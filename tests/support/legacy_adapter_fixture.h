// What the tests of the three legacy families (modules 1, 2 and 4) share:
// the reference platform with the family's card added, the platform layer
// started with the helper driver (rings and queues need its DMA memory) or
// driverless, every record released at the end, and the counts of what an
// adapter still holds. Each family's fixture adds its card, its handles and
// its own check of what release must leave. For the runs in which the card
// falls off the bus: the moments it goes at, and what one run of an
// operation costs on a card that stays.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace test_support {

// When the card falls off the bus, seen from the operation under test.
enum class VanishMoment {
  kBeforeTheCall,  // gone already
  kFirstAccess,    // the operation's first access finds it gone
  kMidway,         // half the operation's accesses are answered
  kNearTheEnd,     // all but the last twentieth are answered (writes)
};

inline const char* VanishMomentName(VanishMoment moment) {
  switch (moment) {
    case VanishMoment::kBeforeTheCall:
      return "BeforeTheCall";
    case VanishMoment::kFirstAccess:
      return "AtTheFirstAccess";
    case VanishMoment::kMidway:
      return "Midway";
    case VanishMoment::kNearTheEnd:
      return "NearTheEnd";
  }
  return "Unknown";
}

// One run of an operation on a card that stays: the accesses it makes on
// the function's configuration space and BARs, and the virtual time it
// takes.
struct OperationCost {
  uint64_t accesses = 0;
  uint64_t ns = 0;
};

// Sets the function to go at the moment of an operation of that cost that
// is about to start.
inline void ArmVanish(emu::NicFunction& function, VanishMoment moment, const OperationCost& cost) {
  const uint64_t answered = function.busAccesses;
  uint64_t more = 0;
  switch (moment) {
    case VanishMoment::kBeforeTheCall:
      function.FallOffBus();
      return;
    case VanishMoment::kFirstAccess:
      more = 0;
      break;
    case VanishMoment::kMidway:
      more = cost.accesses / 2;
      break;
    case VanishMoment::kNearTheEnd:
      more = cost.accesses - (cost.accesses >= 40 ? cost.accesses / 20 : 1);
      break;
  }
  // A count of 0 sets no point: nothing answered yet is gone now.
  if (answered + more == 0) {
    function.FallOffBus();
    return;
  }
  emu::OffBusPoint point;
  point.afterAccesses = answered + more;
  function.SetOffBusPoint(point);
}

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

  // Nothing of an adapter is left on the host side once every record is
  // released: no record, no mapping, no DMA row, and nothing the helper
  // driver keeps for it (DMA blocks, in-use marks, claimed resources,
  // interrupt contexts). This holds whether or not the card is still there.
  void ExpectHostHoldsNothing() {
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    std::shared_ptr<emu::HelperDriverModel> helper = emu::HelperDriverModel::Of(*platform_);
    if (helper) {
      EXPECT_TRUE(helper->HoldsNothing()) << "the helper driver still holds something";
    }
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
