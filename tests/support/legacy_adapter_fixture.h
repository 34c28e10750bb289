// What the tests of the three legacy families (modules 1, 2 and 4) share:
// the reference platform with the family's card added, the platform layer
// started with the helper driver (rings and queues need its DMA memory) or
// driverless, every record released at the end, and the counts of what an
// adapter still holds. Each family's fixture adds its card, its handles and
// its own check of what release must leave. For the runs in which the card
// falls off the bus (the vanish matrices): the moments it goes at, what one
// run of an operation costs on a card that stays, and the run itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/os_driver/os_net_driver.h"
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
  kNearTheEnd,     // all but the last twentieth are answered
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
    for (const emu::PciAddress& address : osDriverFunctions_) {
      std::shared_ptr<emu::PciFunction> fn = emu::Pci(*platform_)->Find(address);
      ASSERT_TRUE(fn);
      EXPECT_EQ(fn->driver, kOsDriver) << "the OS driver of " << address.Name() << " is not back";
    }
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    std::shared_ptr<emu::HelperDriverModel> helper = emu::HelperDriverModel::Of(*platform_);
    if (helper) {
      EXPECT_TRUE(helper->HoldsNothing()) << "the helper driver still holds something";
    }
  }

  // The OS network driver bound to the function, with an interface of its
  // own; once every record is released it must be bound again.
  void BindOsDriver(const emu::PciAddress& function) {
    emu::NetInterface conf;
    conf.name = "eth" + std::to_string(osDriverFunctions_.size() + 7);
    conf.function = function;
    conf.driver = kOsDriver;
    emu::OsNetDriver::Of(*platform_)->AddInterface(conf);
    osDriverFunctions_.push_back(function);
  }

 protected:
  // A fresh reference platform with the settings (and the helper driver
  // when asked); addCard puts the family's card in before the platform
  // layer starts.
  void StartPlatform(bool helper, std::vector<std::string> settings,
                     const std::function<void(emu::EmulatedPlatform&)>& addCard) {
    Stop();
    osDriverFunctions_.clear();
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
  static constexpr const char* kOsDriver = "holm";
  std::vector<emu::PciAddress> osDriverFunctions_;
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

/* ------------------------------------------------------------------------ */
/* The vanish matrix: every long operation of a family, the card gone at    */
/* each moment                                                              */
/* ------------------------------------------------------------------------ */

// One operation of family fixture T. The fixture gives Prepare(row) (the
// row's card afresh, the adapter opened with the row's flags unless the
// operation opens it, and the row's preparation), Function() (the card's
// function the adapter is open on), the adapter's handle, Platform() and
// ExpectNothingHeld().
template <class T>
struct VanishRow {
  const char* name;
  bool opens;      // the operation opens the adapter itself, with flags
  uint32_t flags;  // InitFlags of the adapter
  void (*prepare)(T& t);
  VekStatus (*call)(T& t);
  uint64_t longestWaitMs;  // the longest single wait the operation may make
  bool nearTheEnd;         // also gone near the end (writes, and opens)
  unsigned board;          // the family's card for the row (0: its default)
  // For an operation whose work the card may finish before its last access
  // (a frame it put on the wire, then the entry given back): whether it
  // did. Success is the true answer then, and the only one allowed.
  bool (*done)(T& t);
};

template <class T>
struct VanishCase {
  const VanishRow<T>* row;
  VanishMoment moment;
};

template <class T>
void PrintTo(const VanishCase<T>& c, std::ostream* out) {
  *out << c.row->name << "/" << VanishMomentName(c.moment);
}

template <class T>
std::string VanishCaseName(const ::testing::TestParamInfo<VanishCase<T>>& info) {
  return std::string(info.param.row->name) + "_" + VanishMomentName(info.param.moment);
}

// Every row at every moment, near the end for the rows that ask for it.
template <class T, size_t N>
std::vector<VanishCase<T>> VanishCases(const VanishRow<T> (&rows)[N]) {
  std::vector<VanishCase<T>> cases;
  for (const VanishRow<T>& row : rows) {
    for (VanishMoment moment : {VanishMoment::kBeforeTheCall, VanishMoment::kFirstAccess,
                                VanishMoment::kMidway, VanishMoment::kNearTheEnd}) {
      if (moment == VanishMoment::kNearTheEnd && !row.nearTheEnd) continue;
      cases.push_back({&row, moment});
    }
  }
  return cases;
}

// The highest progress value the operation reported (-1: none), for the
// rows that pass RecordVanishProgress as their progress callback.
inline int gVanishProgress = -1;
inline void RecordVanishProgress(uint8_t percent) {
  if (percent > gVanishProgress) gVanishProgress = percent;
}

template <class T>
VekStatus CallVanishRow(T& t, const VanishRow<T>& row, OperationCost* cost) {
  emu::NicFunction& function = t.Function();
  const uint64_t accesses = function.busAccesses;
  const uint64_t ns = t.Platform().clock.NowNs();
  gVanishProgress = -1;
  VekStatus status = row.call(t);
  cost->accesses = function.busAccesses - accesses;
  cost->ns = t.Platform().clock.NowNs() - ns;
  return status;
}

// An adapter that opened on a card that is gone does not work: it has no
// station address and no link to give.
inline void ExpectNotWorking(VekAdapterHandle handle) {
  uint8_t address[6] = {};
  EXPECT_NE(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS) << "a station address";
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  VekGetLinkState(handle, &state);
  EXPECT_EQ(state.LinkEstablished, 0) << "a link";
}

// One run of the matrix. On a card that stays the operation succeeds; run
// again with the card gone at the moment, it ends with an error (an open
// always; work the card finished before it went may be reported done), in no more virtual time than
// it took on the card that stayed plus its longest wait, without the progress a whole write
// reports, and the adapter's release takes at most releaseBoundMs and
// leaves nothing held.
template <class T>
void RunVanishCase(T& t, const VanishCase<T>& c, uint64_t releaseBoundMs) {
  const VanishRow<T>& row = *c.row;
  t.Prepare(row);
  if (::testing::Test::HasFatalFailure()) return;
  OperationCost healthy;
  ASSERT_EQ(CallVanishRow(t, row, &healthy), VEK_SUCCESS) << "on a card that stays";
  ASSERT_GT(healthy.accesses, 0u);
  const int wholeProgress = gVanishProgress;

  t.Prepare(row);
  if (::testing::Test::HasFatalFailure()) return;
  ArmVanish(t.Function(), c.moment, healthy);
  OperationCost spent;
  VekStatus status = CallVanishRow(t, row, &spent);
  EXPECT_TRUE(t.Function().IsOffBus());
  if (row.opens) {
    // The open's own last look at the controller finds it gone.
    EXPECT_NE(status, VEK_SUCCESS) << "opened on a card that went";
    if (status == VEK_SUCCESS) ExpectNotWorking(t.handle);
  } else if (status == VEK_SUCCESS) {
    EXPECT_TRUE(row.done != nullptr && row.done(t)) << "success for work the card did not do";
  }
  EXPECT_LE(spent.ns, healthy.ns + row.longestWaitMs * 1000000)
      << "virtual ns on a card that stays: " << healthy.ns;
  if (status != VEK_SUCCESS && wholeProgress >= 0) {
    EXPECT_LT(gVanishProgress, wholeProgress) << "a write that failed reported completion";
  }

  const uint64_t before = t.Platform().clock.NowNs();
  if (VEK_HANDLE_VALID(t.handle)) {
    EXPECT_EQ(VekReleaseAdapter(t.handle), VEK_SUCCESS);
  }
  t.handle = nullptr;
  EXPECT_LE(t.Platform().clock.NowNs() - before, releaseBoundMs * 1000000) << "release";
  t.ExpectNothingHeld();
}

}  // namespace test_support
