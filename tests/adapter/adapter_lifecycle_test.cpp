// The adapter record's life cycle: opening and releasing over the edge
// cases, each ending with nothing of the adapter left behind.

#include <string.h>

#include <functional>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using test_support::StandInConfig;
using test_support::StandInModule;
using test_support::StandInProfile;

class LifeCycleTest : public AdapterTest {};

struct LifeCycleCase {
  const char* name;
  StandInConfig module;
  std::function<void(LifeCycleTest&, StandInModule&)> run;
};

StandInConfig Profile(StandInProfile profile) {
  StandInConfig config;
  config.profile = profile;
  return config;
}

const LifeCycleCase kCases[] = {
    {"NullHandlePointer",
     {},
     [](LifeCycleTest& t, StandInModule& module) {
       EXPECT_EQ(VekInitializeAdapter(t.nicLocation, nullptr, nullptr, 0), VEK_INVALID_PARAMETER);
       EXPECT_EQ(module.initializations, 0);
     }},
    {"TransmitAndReceiveInDriverlessMode",
     {},
     [](LifeCycleTest& t, StandInModule& module) {
       VekAdapterHandle handle = ForgedHandle();
       EXPECT_EQ(t.Open(&handle, VEK_ADAPTER_INIT_TX_RX), VEK_DRIVER_CONNECTION_FAILED);
       EXPECT_EQ(handle, ForgedHandle());
       EXPECT_EQ(module.initializations, 0);
     }},
    {"UnsupportedDevice",
     {},
     [](LifeCycleTest&, StandInModule&) {
       VekAdapterHandle handle = ForgedHandle();
       // The root port: a device no built-in module supports.
       EXPECT_EQ(VekInitializeAdapter(Location(0, 0x1C, 0), nullptr, &handle, 0),
                 VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
       EXPECT_EQ(handle, ForgedHandle()) << "refused before a record is taken";
       EXPECT_EQ(LifeCycleTest::LiveRecords(), 0u);
     }},
    {"TheHundredAndTwentyNinthAdapter", Profile(StandInProfile::kEmpty),
     [](LifeCycleTest& t, StandInModule&) {
       VekAdapterHandle handles[VEK_MAX_ADAPTERS];
       for (VekAdapterHandle& handle : handles) ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       VekAdapterHandle extra = ForgedHandle();
       EXPECT_EQ(t.Open(&extra), VEK_ADAPTER_INIT_FAILED);
       EXPECT_EQ(extra, nullptr);
       for (VekAdapterHandle handle : handles) EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
       // A freed slot is taken again.
       ASSERT_EQ(t.Open(&extra), VEK_SUCCESS);
       EXPECT_EQ(VekReleaseAdapter(extra), VEK_SUCCESS);
     }},
    {"FailedModuleInitialisationThenRelease",
     [] {
       StandInConfig config;
       config.initializeResult = VEK_HARDWARE_FAILURE;
       return config;
     }(),
     [](LifeCycleTest& t, StandInModule& module) {
       VekAdapterHandle handle = nullptr;
       EXPECT_EQ(t.Open(&handle), VEK_HARDWARE_FAILURE);
       ASSERT_NE(handle, nullptr);
       EXPECT_TRUE(VEK_HANDLE_VALID(handle));
       EXPECT_EQ(handle->OsContext, nullptr) << "the attach was given back";
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
       EXPECT_FALSE(VEK_HANDLE_VALID(handle));
       EXPECT_EQ(module.CallsTo(43).size(), 1u);
     }},
    {"FailingRelease",
     [] {
       StandInConfig config;
       config.releaseResult = VEK_HARDWARE_FAILURE;
       return config;
     }(),
     [](LifeCycleTest& t, StandInModule&) {
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_INVALID_ADAPTER_HANDLE) << "second release";
     }},
    {"MissingRelease",
     [] {
       StandInConfig config;
       config.fillRelease = false;
       config.profile = StandInProfile::kEmpty;
       return config;
     }(),
     [](LifeCycleTest& t, StandInModule& module) {
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       // Without its release the module cannot free its block; the test does.
       void* block = handle->ModuleBlock;
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
       free(block);
       --module.blocksHeld;
     }},
    {"OverwrittenSelfCheckWord",
     {},
     [](LifeCycleTest& t, StandInModule&) {
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       uint64_t word = handle->SelfCheck;
       EXPECT_EQ(word, reinterpret_cast<uintptr_t>(handle) | 0xDEADBABAull);
       EXPECT_TRUE(_VekIsAdapterStructureValid(handle, __FILE__, __LINE__));
       handle->SelfCheck = 0x1234;
       EXPECT_TRUE(VEK_HANDLE_VALID(handle));
       EXPECT_FALSE(_VekIsAdapterStructureValid(handle, __FILE__, __LINE__));
       handle->SelfCheck = word;
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
     }},
    {"VirtualFunctionKeepsBit28InTheRecordOnly",
     {},
     [](LifeCycleTest& t, StandInModule& module) {
       // The virtual function as the system lists it.
       emu::TestAdapterConfig function;
       function.address = {0, 0, 0x10, 1};
       function.deviceId = test_support::kStandInDeviceB;
       emu::AddTestAdapter(t.Platform(), function);
       DeviceLocation vf = Location(0, 0x10, 1);
       vf.Tag = VEK_DEVICE_TAG;
       vf.PhysicalFunctionSlot = 0x00000300;  // the test adapter, 00:03.0
       vf.ModuleNumber = static_cast<uint16_t>(module.config.module);
       vf.Virtual = 1;
       const uint32_t flags = VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_NVM;
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(VekInitializeAdapter(vf, nullptr, &handle, flags), VEK_SUCCESS);
       EXPECT_EQ(handle->InitFlags, flags);
       EXPECT_EQ(module.lastInitFlags, VEK_ADAPTER_INIT_NVM);
       EXPECT_EQ(Val(handle->Location.Virtual), 1);
       EXPECT_EQ(Val(handle->DeviceId), test_support::kStandInDeviceA);
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
     }},
    {"LedBlinkOfTwoSecondsAtHalfSecondSteps",
     [] {
       StandInConfig config;
       config.profile = StandInProfile::kRecording;
       return config;
     }(),
     [](LifeCycleTest& t, StandInModule& module) {
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       module.results[240] = VEK_NOT_IMPLEMENTED;  // the module leaves the blink to the library
       uint64_t start = t.NowMs();
       EXPECT_EQ(VekBlinkAdapterLed(handle, 2, 500), VEK_SUCCESS);
       EXPECT_GE(t.NowMs() - start, 2000u);
       EXPECT_LT(t.NowMs() - start, 2100u);
       std::vector<uint64_t> states;
       for (const test_support::StandInCall& call : module.CallsTo(50)) {
         states.push_back(call.args[1]);
       }
       EXPECT_EQ(states, (std::vector<uint64_t>{0, 1, 0, 1, 0})) << "off, on, off, on, then off";
       // With no time to blink the LED is only switched off.
       module.calls.clear();
       EXPECT_EQ(VekBlinkAdapterLed(handle, 0, 500), VEK_NOT_IMPLEMENTED);
       EXPECT_EQ(module.CallsTo(50).size(), 1u);
       EXPECT_EQ(VekBlinkAdapterLed(ForgedHandle(), 2, 500), VEK_INVALID_PARAMETER);
       // A toggle the module refuses ends the blink with its failure, and
       // the LED is still switched off.
       module.calls.clear();
       module.results[50] = VEK_HARDWARE_FAILURE;
       EXPECT_EQ(VekBlinkAdapterLed(handle, 2, 500), VEK_HARDWARE_FAILURE);
       std::vector<uint64_t> tried;
       for (const test_support::StandInCall& call : module.CallsTo(50)) {
         tried.push_back(call.args[1]);
       }
       EXPECT_EQ(tried, (std::vector<uint64_t>{0, 0})) << "the first toggle, then off";
       module.results[50] = VEK_SUCCESS;
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
     }},
    {"ResetWithAnEmptySlotStillWaits", Profile(StandInProfile::kEmpty),
     [](LifeCycleTest& t, StandInModule&) {
       VekAdapterHandle handle = nullptr;
       ASSERT_EQ(t.Open(&handle), VEK_SUCCESS);
       handle->ResetDelayMs = 300;
       uint64_t start = t.NowMs();
       EXPECT_EQ(VekResetAdapter(handle), VEK_NOT_IMPLEMENTED);
       EXPECT_GE(t.NowMs() - start, 300u);
       start = t.NowMs();
       EXPECT_EQ(VekResetAdapterEx(handle, 1), VEK_NOT_IMPLEMENTED);
       EXPECT_GE(t.NowMs() - start, 300u);
       start = t.NowMs();
       EXPECT_EQ(VekResetAdapter(ForgedHandle()), VEK_INVALID_ADAPTER_HANDLE);
       EXPECT_LT(t.NowMs() - start, 300u) << "no delay for a bad handle";
       EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
     }},
    {"FlashChipSizeWithABadHandle",
     {},
     [](LifeCycleTest&, StandInModule&) {
       uint32_t size = 0x5A5A;
       EXPECT_EQ(VekGetFlashChipSize(ForgedHandle(), &size), VEK_SUCCESS);
       EXPECT_EQ(VekGetFlashChipSize(nullptr, &size), VEK_SUCCESS);
       EXPECT_EQ(size, 0x5A5Au) << "nothing written";
     }},
};

class LifeCycleCases : public LifeCycleTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LifeCycleCases, EndsWithNothingHeld) {
  const LifeCycleCase& c = kCases[GetParam()];
  StandInModule& module = AddStandIn(c.module);
  c.run(*this, module);
  ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Adapter, LifeCycleCases,
                         ::testing::Range<size_t>(0, sizeof(kCases) / sizeof(kCases[0])),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kCases[info.param].name);
                         });

}  // namespace
}  // namespace vektest
