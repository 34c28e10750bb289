// The EEPROM and PHY-NVM functions whose dispatch departs from the plain
// rule, against the recording stand-in: what reaches the slot (an update
// flag, the handle alone), the operations asked first (sizing, presence),
// and the answers before any call. The functions that follow the rule are
// rows of the dispatch conformance table.

#include <functional>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using H = VekAdapterHandle;
using test_support::StandInCall;
using test_support::StandInConfig;
using test_support::StandInModule;

uint64_t Bits(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

struct Departure {
  const char* name;
  std::function<void(H)> prepare;  // the record's state the call needs
  std::function<VekStatus(H, uint8_t*)> call;
  VekStatus badHandle;
  std::vector<int> slotsAsked;     // in order, the last one the function's own
  std::vector<uint64_t> lastArgs;  // after the handle; a pointer argument is the buffer
};

constexpr uint64_t kBuffer = ~0ull;  // stands for the test's buffer

void Sized(H h) {
  h->Phy.Flash.Present = 1;
  h->Phy.Flash.Size = 0x10000;
  h->Phy.Eeprom.Present = 1;
  h->Phy.Eeprom.Size = 0x10000;
}
void FlashOwned(H h) { h->Phy.Flash.Owned = 1; }
void InterfaceOwned(H h) { h->PhyInterfaceOwned = 1; }

const Departure kDepartures[] = {
    {"VekValidateManageabilityCrcs",
     nullptr,
     [](H h, uint8_t* b) {
       return VekValidateManageabilityCrcs(h, reinterpret_cast<uint16_t*>(b), 9);
     },
     VEK_INVALID_ADAPTER_HANDLE,
     {147},
     {kBuffer, 9, 0}},
    {"VekUpdateManageabilityCrcs",
     nullptr,
     [](H h, uint8_t*) { return VekUpdateManageabilityCrcs(h, nullptr, 0); },
     VEK_INVALID_ADAPTER_HANDLE,
     {147},
     {0, 0, 1}},
    {"VekReleasePhyFlashOwnership",
     FlashOwned,
     [](H h, uint8_t*) { return VekReleasePhyFlashOwnership(h); },
     VEK_INVALID_ADAPTER_HANDLE,
     {375},
     {}},
    {"VekReleasePhyInterfaceOwnership",
     InterfaceOwned,
     [](H h, uint8_t*) { return VekReleasePhyInterfaceOwnership(h); },
     VEK_INVALID_ADAPTER_HANDLE,
     {408},
     {}},
    {"VekGetPhyFlashInfo",
     nullptr,
     [](H h, uint8_t* b) { return VekGetPhyFlashInfo(h, reinterpret_cast<PhyFlashInfo*>(b)); },
     VEK_INVALID_PARAMETER,
     {385},
     {}},
    {"VekGetPhyEepromInfo",
     nullptr,
     [](H h, uint8_t* b) { return VekGetPhyEepromInfo(h, reinterpret_cast<PhyEepromInfo*>(b)); },
     VEK_INVALID_PARAMETER,
     {393},
     {}},
    {"VekReadPhyFlash8 (detecting first)",
     nullptr,
     [](H h, uint8_t* b) { return VekReadPhyFlash8(h, 0x44, b); },
     VEK_INVALID_PARAMETER,
     {385},
     {}},
    {"VekReadPhyFlash8",
     Sized,
     [](H h, uint8_t* b) { return VekReadPhyFlash8(h, 0x44, b); },
     VEK_INVALID_PARAMETER,
     {380},
     {0x44, kBuffer}},
    {"VekWritePhyFlash8",
     Sized,
     [](H h, uint8_t*) { return VekWritePhyFlash8(h, 0x45, 0x66); },
     VEK_INVALID_PARAMETER,
     {376},
     {0x45, 0x66}},
    {"VekReadPhyFlashImage",
     Sized,
     [](H h, uint8_t* b) { return VekReadPhyFlashImage(h, b, 0x10000, nullptr); },
     VEK_INVALID_PARAMETER,
     {383},
     {kBuffer, 0x10000, 0}},
    {"VekWritePhyFlashImage",
     Sized,
     [](H h, uint8_t* b) { return VekWritePhyFlashImage(h, b, 0x10000, 1, nullptr); },
     VEK_INVALID_PARAMETER,
     {379},
     {kBuffer, 0x10000, 1, 0}},
    {"VekReadPhyEeprom8 (detecting first)",
     nullptr,
     [](H h, uint8_t* b) { return VekReadPhyEeprom8(h, 0x44, b); },
     VEK_INVALID_PARAMETER,
     {393},
     {}},
    {"VekReadPhyEeprom8",
     Sized,
     [](H h, uint8_t* b) { return VekReadPhyEeprom8(h, 0x44, b); },
     VEK_INVALID_PARAMETER,
     {390},
     {0x44, kBuffer}},
    {"VekWritePhyEeprom8",
     Sized,
     [](H h, uint8_t*) { return VekWritePhyEeprom8(h, 0x45, 0x66); },
     VEK_INVALID_PARAMETER,
     {388},
     {0x45, 0x66}},
    {"VekReadPhyEepromImage",
     Sized,
     [](H h, uint8_t* b) { return VekReadPhyEepromImage(h, b, 0x10001, nullptr); },
     VEK_INVALID_PARAMETER,
     {391},
     {kBuffer, 0x10001, 0}},
    {"VekWritePhyEepromImage",
     Sized,
     [](H h, uint8_t* b) { return VekWritePhyEepromImage(h, b, 0x100, 3, nullptr); },
     VEK_INVALID_PARAMETER,
     {389},
     {kBuffer, 0x100, 3, 0}},
    {"VekWritePhyIdNvm8",
     nullptr,
     [](H h, uint8_t*) { return VekWritePhyIdNvm8(h, 0x12, 0x34); },
     VEK_INVALID_ADAPTER_HANDLE,
     {399, 400},
     {0x12, 0x34}},
    {"VekReadPhyIdNvm8",
     nullptr,
     [](H h, uint8_t* b) { return VekReadPhyIdNvm8(h, 0x12, b); },
     VEK_INVALID_ADAPTER_HANDLE,
     {399, 401},
     {0x12, kBuffer}},
    {"VekWritePhyIdNvmImage",
     nullptr,
     [](H h, uint8_t* b) { return VekWritePhyIdNvmImage(h, b, 0x20, nullptr); },
     VEK_INVALID_ADAPTER_HANDLE,
     {399, 402},
     {kBuffer, 0x20, 0}},
    {"VekReadPhyIdNvmImage",
     nullptr,
     [](H h, uint8_t* b) { return VekReadPhyIdNvmImage(h, b, 0x20, nullptr); },
     VEK_INVALID_ADAPTER_HANDLE,
     {399, 403},
     {kBuffer, 0x20, 0}},
};

class NvmDispatchTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    recorder = &AddStandIn(config);
    ASSERT_EQ(Open(&live), VEK_SUCCESS);
    ASSERT_EQ(Open(&released), VEK_SUCCESS);
    ASSERT_EQ(VekReleaseAdapter(released), VEK_SUCCESS);
    recorder->calls.clear();
  }
  void TearDown() override {
    if (live != nullptr) VekReleaseAdapter(live);
    AdapterTest::TearDown();
  }
  // A fresh record for each row: no detection, no ownership held.
  void Reset() {
    live->Phy = ExternalPhyState{};
    live->PhyInterfaceOwned = 0;
    recorder->calls.clear();
    recorder->results.clear();
  }

  StandInModule* recorder = nullptr;
  H live = nullptr;
  H released = nullptr;
  alignas(8) uint8_t buffer[64] = {};
};

TEST_F(NvmDispatchTest, TheSlotGetsWhatTheFunctionHandsOn) {
  for (const Departure& row : kDepartures) {
    SCOPED_TRACE(row.name);
    Reset();
    if (row.prepare) row.prepare(live);
    recorder->results[row.slotsAsked.back()] = 0x5A;
    recorder->results[399] = 1;  // the PHY-id NVM is there
    EXPECT_EQ(row.call(live, buffer), 0x5Au);
    ASSERT_EQ(recorder->calls.size(), row.slotsAsked.size());
    for (size_t i = 0; i < row.slotsAsked.size(); ++i) {
      EXPECT_EQ(recorder->calls[i].slot, row.slotsAsked[i]);
    }
    std::vector<uint64_t> expected = {Bits(live)};
    for (uint64_t arg : row.lastArgs) expected.push_back(arg == kBuffer ? Bits(buffer) : arg);
    if (row.lastArgs.empty()) expected.resize(1);
    EXPECT_EQ(recorder->calls.back().args, expected);
  }
}

TEST_F(NvmDispatchTest, ABadHandleIsAnsweredWithoutACall) {
  for (const Departure& row : kDepartures) {
    SCOPED_TRACE(row.name);
    for (H bad : {static_cast<H>(nullptr), released, ForgedHandle()}) {
      EXPECT_EQ(row.call(bad, buffer), row.badHandle);
    }
  }
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(NvmDispatchTest, AnswersThatComeBeforeTheSlot) {
  Reset();
  // A release with nothing held, the PHY-id NVM missing, a part already
  // detected: the module is not asked.
  EXPECT_EQ(VekReleasePhyFlashOwnership(live), VEK_SUCCESS);
  EXPECT_EQ(VekReleasePhyInterfaceOwnership(live), VEK_SUCCESS);
  EXPECT_EQ(VekWritePhyIdNvm8(live, 0, 0), VEK_FEATURE_NOT_SUPPORTED_IN_MODE);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].slot, 399);
  recorder->calls.clear();
  Sized(live);
  live->Phy.Flash.ManufacturerId = 0xC2;
  PhyFlashInfo info = {};
  EXPECT_EQ(VekGetPhyFlashInfo(live, &info), VEK_SUCCESS);
  EXPECT_EQ(info.ManufacturerId, 0xC2u);
  EXPECT_EQ(info.Size, 0x10000u);
  EXPECT_TRUE(recorder->calls.empty());
  // The update flag and the image go to the slot as they came.
  EXPECT_EQ(VekUpdateManageabilityCrcs(live, reinterpret_cast<uint16_t*>(buffer), 3), 0u);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].args, (std::vector<uint64_t>{Bits(live), Bits(buffer), 3, 1}));
}

}  // namespace
}  // namespace vektest
