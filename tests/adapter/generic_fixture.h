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
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    otp = emu::AddTestAdapterOtp(*adapter, OtpSpec());
    interrupts = emu::AddTestAdapterInterrupts(platform, *adapter, InterruptSpec());
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = WithHelperDriver() ? test_support::StandInProfile::kEmpty
                                        : test_support::StandInProfile::kDevice;
    standIn = &AddStandIn(config);
    ASSERT_EQ(Open(&handle), VEK_SUCCESS);
    if (WithHelperDriver()) {
      // The layer is started again, now through the helper driver, whose
      // pool gives the adapter DMA memory. The adapter was opened before:
      // through the helper driver the open would probe every function of
      // every segment with one request each, which takes the model long.
      VekExitOs();
      ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
      helper = emu::HelperDriverModel::Of(platform);
      return;
    }
    profile = std::make_unique<test_support::GenericProfile>(handle, otp);
  }

  void TearDown() override {
    profile.reset();
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    AdapterTest::TearDown();
  }

  // The helper driver is started after the adapter opened (its device
  // profile's BAR mapping does not outlive the restart: no generic profile).
  virtual bool WithHelperDriver() const { return false; }
  std::vector<std::string> Settings() const override {
    if (!WithHelperDriver()) return {};
    return {"helper.installed=1", "helper.loaded=1"};
  }
  virtual emu::TestAdapterOtpSpec OtpSpec() const { return {}; }
  virtual emu::TestAdapterInterruptSpec InterruptSpec() const { return {}; }

  test_support::StandInModule* standIn = nullptr;
  VekAdapterHandle handle = nullptr;
  std::unique_ptr<test_support::GenericProfile> profile;
  std::shared_ptr<emu::TestAdapterOtp> otp;
  std::shared_ptr<emu::TestAdapterInterrupts> interrupts;
  std::shared_ptr<emu::HelperDriverModel> helper;
};

}  // namespace vektest
