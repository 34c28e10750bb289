// The generic helpers' tests: the stand-in's adapter on the test adapter,
// opened with the device profile and given the generic profile's slots, with
// the OTP block, the interrupt capabilities and (for DMA memory) the helper
// driver where a test asks for them.
#pragma once

#include <memory>

#include "emulator/nic/test_adapter/test_adapter_interrupts.h"
#include "emulator/nic/test_adapter/test_adapter_otp.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/adapter/adapter_fixture.h"
#include "tests/support/stand_in_generic_profile.h"

namespace vektest {

class GenericAdapterTest : public AdapterTest {
 public:
  void SetUp() override {
    Start({}, WithHelperDriver());
    if (HasFatalFailure()) return;
    if (WithHelperDriver()) helper = emu::HelperDriverModel::Of(Platform());
    otp = emu::AddTestAdapterOtp(*adapter, OtpConfig());
    interrupts = emu::AddTestAdapterInterrupts(Platform(), *adapter, InterruptConfig());
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = test_support::StandInProfile::kDevice;
    standIn = &AddStandIn(config);
    ASSERT_EQ(Open(&handle), VEK_SUCCESS);
    profile = std::make_unique<test_support::GenericProfile>(handle, otp);
  }

  void TearDown() override {
    profile.reset();
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    AdapterTest::TearDown();
  }

  // The layer started through the helper driver, whose pool gives DMA
  // memory.
  virtual bool WithHelperDriver() const { return false; }
  virtual emu::TestAdapterOtpConfig OtpConfig() const { return {}; }
  virtual emu::TestAdapterInterruptConfig InterruptConfig() const { return {}; }

  test_support::StandInModule* standIn = nullptr;
  VekAdapterHandle handle = nullptr;
  std::unique_ptr<test_support::GenericProfile> profile;
  std::shared_ptr<emu::TestAdapterOtp> otp;
  std::shared_ptr<emu::TestAdapterInterrupts> interrupts;
  std::shared_ptr<emu::HelperDriverModel> helper;
};

}  // namespace vektest
