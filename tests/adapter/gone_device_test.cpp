// A device that is gone is gone for every call: found once where the
// register reads pass (an all-ones read confirmed through configuration
// space, or a MAC address no live device has), sticky for the record, and
// turned into VEK_CANNOT_ACCESS_REGISTERS by every public call that reaches
// the device, whatever its operation answered; teardown still frees
// everything, without waiting for the device, and the release succeeds. On two Gelda boards of one
// kind (02:00.0, the one that goes, and its twin at 03:00.0).

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "tests/adapter/debug_capture.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace vektest {
namespace {

constexpr uint32_t kGone = VEK_CANNOT_ACCESS_REGISTERS;
constexpr uint32_t kStatusRegister = 0x8;

// The board that goes (0) and its twin (1).
DeviceLocation At(uint8_t board) {
  DeviceLocation location = {};
  location.Bus = static_cast<uint8_t>(2 + board);
  return location;
}

class GoneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform_, "reference",
                                   {"nic.gelda=ga04-copper@02:00.0;ga04-copper@03:00.0"}, &error))
        << error;
    session_ = new emu::EmulatorSession(platform_);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  }
  void TearDown() override {
    for (VekAdapterHandle handle : open_) (void)VekReleaseAdapter(handle);  // what a test left open
    VekExitOs();
    delete session_;
  }

  VekAdapterHandle Open(uint8_t board, uint32_t flags) {
    VekAdapterHandle handle = nullptr;
    EXPECT_EQ(VekInitializeAdapter(At(board), nullptr, &handle, flags), VEK_SUCCESS);
    open_.push_back(handle);
    return handle;
  }
  void Released(VekAdapterHandle handle) {
    for (VekAdapterHandle& h : open_) {
      if (h == handle) h = nullptr;
    }
  }
  emu::NicFunction& Function(uint8_t board) {
    emu::PciAddress at;
    at.bus = static_cast<uint8_t>(2 + board);
    return *emu::FindGeldaDevice(platform_, at)->function;
  }
  uint64_t NowMs() const { return platform_.clock.NowNs() / 1000000; }

  emu::EmulatedPlatform platform_;
  emu::EmulatorSession* session_ = nullptr;
  std::vector<VekAdapterHandle> open_;
};

// Public calls of every kind: plain dispatchers, functions with logic of
// their own, register, EEPROM and ownership functions, value readers.
struct Call {
  const char* name;
  std::function<VekStatus(VekAdapterHandle)> run;
};
const std::vector<Call>& Calls() {
  static const std::vector<Call> calls = {
      {"ReadMacRegister32",
       [](VekAdapterHandle h) {
         uint32_t v = 0;
         return VekReadMacRegister32(h, kStatusRegister, &v);
       }},
      {"WriteMacRegister32", [](VekAdapterHandle h) { return VekWriteMacRegister32(h, 0x18, 0); }},
      {"ReadAdapterMacAddress",
       [](VekAdapterHandle h) {
         uint8_t mac[6];
         return VekReadAdapterMacAddress(h, mac);
       }},
      {"GetLinkState",
       [](VekAdapterHandle h) {
         LinkState link = {};
         link.Size = VEK_LINK_STATE_SIZE;
         return VekGetLinkState(h, &link);
       }},
      {"ReadEeprom16",
       [](VekAdapterHandle h) {
         uint16_t word = 0;
         return VekReadEeprom16(h, 0, &word);
       }},
      {"GetEepromSize",
       [](VekAdapterHandle h) {
         uint32_t words = 0;
         return VekGetEepromSize(h, &words);
       }},
      {"ReadPhyRegister16",
       [](VekAdapterHandle h) {
         uint16_t v = 0;
         return VekReadPhyRegister16(h, 2, &v);
       }},
      {"AcquireFlashOwnership", [](VekAdapterHandle h) { return VekAcquireFlashOwnership(h, 0); }},
      {"ToggleAdapterLed", [](VekAdapterHandle h) { return VekToggleAdapterLed(h, 1); }},
      {"GetAdapterBrandingString",
       [](VekAdapterHandle h) {
         char name[128];
         uint32_t length = sizeof name;
         return VekGetAdapterBrandingString(h, name, &length);
       }},
      {"ResetAdapter", [](VekAdapterHandle h) { return VekResetAdapter(h); }},
      {"StopAdapter", [](VekAdapterHandle h) { return VekStopAdapter(h); }},
  };
  return calls;
}

TEST_F(GoneDeviceTest, EveryCallAfterTheDeviceWentFailsAsGoneAndReleaseFreesAtOnce) {
  VekAdapterHandle gone = Open(0, VEK_ADAPTER_INIT_NVM);
  VekAdapterHandle stays = Open(1, VEK_ADAPTER_INIT_NVM);
  uint32_t value = 0;
  ASSERT_EQ(VekReadMacRegister32(gone, kStatusRegister, &value), VEK_SUCCESS);

  Function(0).FallOffBus();
  // The first read that finds all ones is asked of configuration space.
  EXPECT_EQ(VekReadMacRegister32(gone, kStatusRegister, &value), kGone);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  for (const Call& call : Calls()) {
    SCOPED_TRACE(call.name);
    const bool teardown =
        strcmp(call.name, "ResetAdapter") == 0 || strcmp(call.name, "StopAdapter") == 0;
    // A program's register write still goes out (the bus drops it).
    const bool write = strcmp(call.name, "WriteMacRegister32") == 0;
    uint64_t accesses = Function(0).accessesWhileGone;
    uint64_t before = NowMs();
    EXPECT_EQ(call.run(gone), kGone);
    // A refused call does not reach the bus; a teardown does its work
    // without waiting for the device.
    if (!teardown && !write) {
      EXPECT_EQ(Function(0).accessesWhileGone, accesses);
    }
    EXPECT_LT(NowMs() - before, 100u);
    // The twin is a device of its own and answers as ever (some calls are
    // not this board's: they answer so, not as gone).
    if (!teardown) {
      EXPECT_NE(call.run(stays), kGone);
    }
  }
  EXPECT_EQ(VekGetMacType(gone), VekGetMacType(stays)) << "the record's own facts still answer";

  uint64_t before = NowMs();
  EXPECT_EQ(VekReleaseAdapter(gone), VEK_SUCCESS) << "the handle is given back all the same";
  Released(gone);
  EXPECT_LT(NowMs() - before, 100u);
  EXPECT_EQ(VekReadMacRegister32(gone, kStatusRegister, &value), VEK_INVALID_PARAMETER)
      << "a released handle is a bad handle, gone or not";
  EXPECT_EQ(VekReleaseAdapter(stays), VEK_SUCCESS);
  Released(stays);
  // The old location cannot be opened again.
  VekAdapterHandle again = nullptr;
  EXPECT_NE(VekInitializeAdapter(At(0), nullptr, &again, 0), VEK_SUCCESS);
  if (again != nullptr) (void)VekReleaseAdapter(again);  // a failed open may hand one out
}

// The device goes at the last access a call makes (counted on the other
// port, a twin that stays): "done" and the data come from the same dead
// read, and the call still fails.
class GoneDuringCallTest : public GoneDeviceTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(GoneDuringCallTest, FailsWhateverTheModuleAnswered) {
  const Call& call = Calls()[GetParam()];
  VekAdapterHandle handle = Open(0, VEK_ADAPTER_INIT_NVM);
  VekAdapterHandle twin = Open(1, VEK_ADAPTER_INIT_NVM);
  uint64_t opened = Function(1).busAccesses;
  ASSERT_EQ(call.run(twin), VEK_SUCCESS);
  uint64_t used = Function(1).busAccesses - opened;
  ASSERT_GT(used, 0u) << "the call reaches the device";
  Function(0).SetOffBusPoint({.afterAccesses = Function(0).busAccesses + used - 1});
  EXPECT_EQ(call.run(handle), kGone);
  EXPECT_TRUE(Function(0).IsOffBus());
}

// Calls that end in a read of what they report (the MAC address, the link,
// the EEPROM's size, the function's ids).
INSTANTIATE_TEST_SUITE_P(Calls, GoneDuringCallTest, ::testing::Values(2, 3, 5, 9),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Calls()[info.param].name);
                         });

TEST_F(GoneDeviceTest, ARemovedDeviceThatReadsZeroIsFoundByItsMacAddress) {
  VekAdapterHandle handle = Open(0, 0);
  uint8_t mac[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS);
  Function(0).FallOffBus(/*readsZero=*/true);
  uint32_t value = 1;
  // A zero read proves nothing by itself.
  EXPECT_EQ(VekReadMacRegister32(handle, kStatusRegister, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), kGone);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), kGone);
  EXPECT_EQ(VekReadMacRegister32(handle, kStatusRegister, &value), kGone);
}

TEST_F(GoneDeviceTest, ALiveRegisterThatReadsAllOnesIsAnAnswer) {
  VekAdapterHandle handle = Open(0, 0);
  Function(0).registers->faults.Add(emu::RegisterFault::AllOnes(0x5400));
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, 0x5400, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  uint8_t mac[6];
  EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS);
}

TEST_F(GoneDeviceTest, TheWaitsOfAGoneCallAreCutAndNoOthers) {
  VekAdapterHandle handle = Open(0, VEK_ADAPTER_INIT_NVM);
  Function(0).FallOffBus();
  uint32_t value = 0;
  // Found outside any call with waits: the program's own delay still waits.
  EXPECT_EQ(VekReadMacRegister32(handle, kStatusRegister, &value), kGone);
  uint64_t before = NowMs();
  VekDelayMilliseconds(20);
  EXPECT_GE(NowMs() - before, 20u);
  // A reset of the gone adapter does its teardown without its device waits,
  // and the waits of later calls are whole again.
  before = NowMs();
  EXPECT_EQ(VekResetAdapter(handle), kGone);
  EXPECT_LT(NowMs() - before, 100u);
  before = NowMs();
  VekDelayMilliseconds(20);
  EXPECT_GE(NowMs() - before, 20u);
}

}  // namespace
}  // namespace vektest
