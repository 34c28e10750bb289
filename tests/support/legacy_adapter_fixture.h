// What the tests of the three legacy families (modules 1, 2 and 4) share:
// the reference platform with the family's card added, the platform layer
// started with the helper driver (rings and queues need its DMA memory) or
// driverless, every record released at the end, and the counts of what an
// adapter still holds. Each family's fixture adds its card, its handles and
// its own check of what release must leave. For the runs in which the card
// falls off the bus (the vanish matrices): a row of the matrix and the run
// of one row at every cut.
#pragma once

#include <gtest/gtest.h>

#include <deque>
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
#include "tests/support/vanish_matrix.h"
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
/* The vanish matrix: every long operation, link query, address, PHY and    */
/* identity read of a family, the card gone at every cut                    */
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
  unsigned board = 0;      // the family's card for the row (0: its default)
  // For an operation whose work the card may finish before its last access
  // (a frame it put on the wire, then the entry given back): whether it
  // did. Success is the true answer then.
  bool (*done)(T& t) = nullptr;
  // Cut once more with the card removed instead (it reads 0): the identity
  // reads, whose answers a card that reads 0 could pass for.
  bool removedToo = false;
};

template <class T>
void PrintTo(const VanishRow<T>& row, std::ostream* out) {
  *out << row.name;
}

template <class T>
std::string VanishRowName(const ::testing::TestParamInfo<VanishRow<T>>& info) {
  return info.param.name;
}

// The identity reads a family's card gives (a family without a part
// number, or with one only as a number, leaves that read out).
struct IdentityRead {
  enum : unsigned {
    kMacAddress = 1,
    kPartNumber = 2,       // as text
    kPartNumberValue = 4,  // as a number
    kEepromSize = 8,
    kEepromWord = 16,
  };
};

// The identity rows of card `board` (named after `card`), opened with flags:
// each cut at every access, with the card gone and removed.
template <class T>
void AddIdentityRows(std::vector<VanishRow<T>>* rows, const char* card, unsigned board,
                     uint32_t flags, unsigned reads) {
  static std::deque<std::string> names;  // the rows' names live as long as the rows
  struct Read {
    unsigned bit;
    const char* name;
    VekStatus (*call)(T& t);
  };
  const Read all[] = {
      {IdentityRead::kMacAddress, "MacAddress",
       [](T& t) { return vanish::MacAddressRead(t.handle); }},
      {IdentityRead::kPartNumber, "PartNumber",
       [](T& t) { return vanish::PartNumberRead(t.handle); }},
      {IdentityRead::kPartNumberValue, "PartNumber",
       [](T& t) { return vanish::PartNumberValueRead(t.handle); }},
      {IdentityRead::kEepromSize, "EepromSize",
       [](T& t) { return vanish::EepromSizeRead(t.handle); }},
      {IdentityRead::kEepromWord, "EepromWord",
       [](T& t) { return vanish::EepromWordRead(t.handle); }},
  };
  for (const Read& read : all) {
    if ((reads & read.bit) == 0) continue;
    names.push_back(std::string(card) + read.name);
    VanishRow<T> row = {names.back().c_str(), false, flags, nullptr, read.call, 1, board};
    row.removedToo = true;
    rows->push_back(row);
  }
}

// The highest progress value the operation reported (-1: none), for the
// rows that pass RecordVanishProgress as their progress callback; the card
// hears it too, for the cuts at a progress value.
inline int gVanishProgress = -1;
inline void RecordVanishProgress(uint8_t percent) {
  if (percent > gVanishProgress) gVanishProgress = percent;
  vanish::Progress(percent);
}

// What one call of a row did: its status, its accesses on the function's
// configuration space and BARs, and its virtual time.
struct VanishCall {
  VekStatus status = VEK_SUCCESS;
  uint64_t accesses = 0;
  uint64_t ns = 0;
};

template <class T>
VanishCall CallVanishRow(T& t, const VanishRow<T>& row) {
  emu::NicFunction& function = t.Function();
  VanishCall call;
  const uint64_t accesses = function.busAccesses;
  const uint64_t ns = t.Platform().clock.NowNs();
  gVanishProgress = -1;
  vanish::gProgressPlatform = &t.Platform();
  call.status = row.call(t);
  vanish::gProgressPlatform = nullptr;
  call.accesses = function.busAccesses - accesses;
  call.ns = t.Platform().clock.NowNs() - ns;
  return call;
}

// An adapter that opened on a card that is gone does not work: it has no
// station address and no link to give.
inline void ExpectNotWorking(VekAdapterHandle handle) {
  uint8_t address[6] = {};
  EXPECT_NE(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS) << "a station address";
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS) << "a link state";
  EXPECT_EQ(state.LinkEstablished, 0) << "a link";
}

// One row of the matrix. On a card that stays the operation succeeds; its
// accesses there give the cuts (vanish::Cuts). At each cut, afresh, the
// card goes and the call's status, exactly as returned, is judged by
// vanish::Accepted: a failure, or a success for which no access of the
// call found the card gone (or the model shows the work done). It takes no
// more virtual time than on the card that stayed plus its longest wait, and
// the adapter's release takes at most releaseBoundMs and leaves nothing
// held.
template <class T>
void RunVanishRow(T& t, const VanishRow<T>& row, uint64_t releaseBoundMs) {
  t.Prepare(row);
  if (::testing::Test::HasFatalFailure()) return;
  vanish::gAnswer.clear();
  const VanishCall healthy = CallVanishRow(t, row);
  ASSERT_EQ(healthy.status, VEK_SUCCESS) << "on a card that stays";
  vanish::gHealthyAnswer = vanish::gAnswer;
  ASSERT_GT(healthy.accesses, 0u);
  const int wholeProgress = gVanishProgress;

  for (const vanish::Cut& cut :
       vanish::Cuts(healthy.accesses, wholeProgress >= 0, row.removedToo)) {
    SCOPED_TRACE(vanish::CutName(cut));
    t.Prepare(row);
    if (::testing::Test::HasFatalFailure()) return;
    emu::NicFunction& function = t.Function();
    vanish::ArmCut(function, cut, function.busAccesses);
    const uint64_t goneBefore = function.accessesWhileGone;
    vanish::gAnswer.clear();
    const VanishCall spent = CallVanishRow(t, row);
    const bool failed = spent.status != VEK_SUCCESS;
    const bool done = !failed && ((row.done != nullptr && row.done(t)) ||
                                  (row.removedToo && vanish::AnswerAsHealthy()));
    EXPECT_TRUE(vanish::Accepted(failed, function, goneBefore, done))
        << "success from a card that went, accesses that found it gone: "
        << function.accessesWhileGone - goneBefore;
    if (row.opens && !failed) ExpectNotWorking(t.handle);
    EXPECT_LE(spent.ns, healthy.ns + row.longestWaitMs * 1000000)
        << "virtual ns on a card that stays: " << healthy.ns;

    const uint64_t before = t.Platform().clock.NowNs();
    if (VEK_HANDLE_VALID(t.handle)) {
      EXPECT_EQ(VekReleaseAdapter(t.handle), VEK_SUCCESS);
    }
    t.handle = nullptr;
    EXPECT_LE(t.Platform().clock.NowNs() - before, releaseBoundMs * 1000000) << "release";
    t.ExpectNothingHeld();
    if (::testing::Test::HasFailure()) return;  // one failing cut tells the story
  }
}

}  // namespace test_support
