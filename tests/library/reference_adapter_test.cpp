// The reference platform's own two-port adapter (01:00.0 and 01:00.1), as a
// newcomer's first program meets it: the README's example opens both ports
// with flags 0 and prints their MAC addresses and link; a program that
// waits for the link sees it come up at 1 Gb/s once the copper partner has
// negotiated.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/emulated_platform_fixture.h"
#include "vek.h"

extern "C" int vek_list_adapters_main(void);

namespace {

class ReferenceAdapterTest : public test_support::EmulatedPlatformTest {
 protected:
  ReferenceAdapterTest() : EmulatedPlatformTest("vek-reference-adapter") {}
  void SetUp() override { EnterWorkDir(); }
  void TearDown() override {
    DropPlatform();
    LeaveWorkDir();
  }
};

TEST_F(ReferenceAdapterTest, TheExampleOpensBothPortsAndReadsTheirMacAddressAndLink) {
  InstallPlatform("reference", {});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = vek_list_adapters_main();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "0000:01:00.0  Gelda ga19 gigabit adapter\n"
            "  MAC 02:00:00:00:01:00, link down\n"
            "0000:01:00.1  Gelda ga19 gigabit adapter\n"
            "  MAC 02:00:00:00:01:01, link down\n"
            "adapters opened: 2\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

TEST_F(ReferenceAdapterTest, TheLinkComesUpOnceThePartnerHasNegotiated) {
  InstallPlatform("reference", {});
  ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS),
            VEK_SUCCESS);
  for (uint8_t function : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(function));
    DeviceLocation at = {};
    at.Bus = 1;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(0, function);
    VekAdapterHandle adapter = nullptr;
    ASSERT_EQ(VekInitializeAdapter(at, nullptr, &adapter, 0), VEK_SUCCESS);
    LinkState link = {.Size = VEK_LINK_STATE_SIZE};
    VekStatus read = VEK_SUCCESS;
    // The partner negotiates within seconds of virtual time.
    for (int i = 0; i < 100; ++i) {
      read = VekGetLinkState(adapter, &link);
      if (read == VEK_SUCCESS && link.LinkEstablished) break;
      VekDelayMilliseconds(100);
    }
    EXPECT_EQ(read, VEK_SUCCESS);
    EXPECT_TRUE(link.LinkEstablished);
    EXPECT_EQ(link.LinkSpeedDuplex, VEK_LINK_SPEED_1000_FULL);
    EXPECT_EQ(VekReleaseAdapter(adapter), VEK_SUCCESS);
  }
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
}

}  // namespace
