// Opening and releasing an adapter over the OS side of attach, the whole
// road through VekInitializeAdapter and VekReleaseAdapter: a failed attach
// leaves a handle without context that releases once, the OS network driver
// stopped for the adapter runs again after it, and an adapter held by
// another process is refused before anything is allocated.

#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

class AdapterAttachTest : public AdapterTest {
 protected:
  size_t OpenSockets() { return Platform().OpenVirtualCount("socket:"); }
  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(Platform()); }
};

TEST_F(AdapterAttachTest, AFailedAttachLeavesAHandleThatReleasesOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    uint32_t flags;
    VekStatus status;
  };
  const Case cases[] = {
      {"socket needed and refused",
       {"net.socket=refused"},
       VEK_ADAPTER_INIT_NEED_OS_DRIVER,
       VEK_DRIVER_CONNECTION_FAILED},
      {"enable refused", {"pci.enable_fault=refused"}, 0, VEK_PCI_CONFIG_NOT_AVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.settings, false);
    test_support::StandInModule& module = AddStandIn();
    VekAdapterHandle handle = nullptr;
    EXPECT_EQ(Open(&handle, c.flags), c.status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->OsContext, nullptr);
    EXPECT_EQ(module.initializations, 0);
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(OpenSockets(), 0u);
    ExpectNothingHeld();
  }
}

TEST_F(AdapterAttachTest, DriverlessAdaptersKeepTheDriversSocketWhileOpen) {
  Start({}, false, "quarn", "eth7");
  AddStandIn();
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle), VEK_SUCCESS);
  EXPECT_EQ(handle->AttachMode, VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER);
  EXPECT_STREQ(handle->OsContext->InterfaceName, "eth7");
  EXPECT_EQ(OpenSockets(), 1u);
  char version[32] = "";
  EXPECT_EQ(VekGetBaseDriverVersion(handle, version, sizeof(version)), VEK_SUCCESS);
  EXPECT_STREQ(version, "2.24.6-k");
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(OpenSockets(), 0u);
  ExpectNothingHeld();
}

TEST_F(AdapterAttachTest, TheOsDriverStoppedForTheAdapterRunsAgainAfterIt) {
  Start({}, true, "quarn", "eth7");
  AddStandIn();
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle, VEK_ADAPTER_INIT_STOP_OS_DRIVER), VEK_SUCCESS);
  EXPECT_EQ(handle->AttachMode, VEK_ATTACH_HELPER_DRIVER);
  EXPECT_EQ(nic->driver, "");
  EXPECT_EQ(VekInitializeInterrupts(handle), 0u);
  EXPECT_EQ(VekUninitializeInterrupts(handle), 0u);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->driver, "quarn");
  EXPECT_TRUE(Platform().files.Exists("/sys/class/net/eth7"));
  EXPECT_TRUE(Helper().HoldsNothing());
  ExpectNothingHeld();
}

TEST_F(AdapterAttachTest, AnAdapterHeldElsewhereIsRefused) {
  Start({"helper.held_elsewhere=0000:00:03.0"}, true);
  test_support::StandInModule& module = AddStandIn();
  Helper().requests.clear();
  VekAdapterHandle handle = nullptr;
  EXPECT_EQ(Open(&handle, VEK_ADAPTER_INIT_TX_RX), VEK_ADAPTER_ALREADY_IN_USE);
  EXPECT_EQ(Helper().CountOf(0x801, 38), 0u);
  EXPECT_EQ(module.initializations, 0);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_TRUE(Helper().HoldsNothing());
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
