// Opening and releasing an adapter with its OS side, in both modes of the
// library: the attach mode and the OS network driver's socket without the
// helper driver; the in-use mark, the stopped OS driver, the interrupts and
// the kernel-mode block with it. Every case ends with nothing held.

#include <string.h>

#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/adapter/adapter_fixture.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {
namespace {

using test_support::StandInConfig;
using test_support::StandInModule;
using test_support::StandInProfile;

class AttachTest : public AdapterTest {
 public:
  // The test adapter driven by the OS network driver "holm" through eth3.
  void StartWithDriver(std::vector<std::string> settings, bool helper) {
    Start(std::move(settings), helper, "holm", "eth3");
  }

  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(Platform()); }
  size_t OpenSockets() { return Platform().OpenVirtualCount("socket:"); }

  void ExpectNothingLeft(bool helper) {
    ExpectNothingHeld();
    EXPECT_EQ(OpenSockets(), 0u);
    if (helper) {
      EXPECT_TRUE(Helper().HoldsNothing());
    }
  }
};

TEST_F(AttachTest, DriverlessAttachModes) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    uint32_t flags;
    VekStatus status;
    uint32_t mode;
    bool driver;
  };
  const Case cases[] = {
      {"socket open", {}, 0, VEK_SUCCESS, VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER, true},
      {"socket refused", {"net.socket=refused"}, 0, VEK_SUCCESS, VEK_ATTACH_DRIVERLESS, true},
      {"socket refused, driver needed",
       {"net.socket=refused"},
       0x8,
       VEK_DRIVER_CONNECTION_FAILED,
       0,
       true},
      {"socket refused, driver needed (bit 11)",
       {"net.socket=refused"},
       0x800,
       VEK_DRIVER_CONNECTION_FAILED,
       0,
       true},
      {"enable refused", {"pci.enable_fault=refused"}, 0, VEK_PCI_CONFIG_NOT_AVAILABLE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a bound driver the function is enabled through sysfs.
    if (c.driver) {
      StartWithDriver(c.settings, false);
    } else {
      Start(c.settings, false);
    }
    StandInModule& module = AddStandIn();
    VekAdapterHandle handle = nullptr;
    EXPECT_EQ(Open(&handle, c.flags), c.status);
    ASSERT_NE(handle, nullptr) << "the record is handed out either way";
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(handle->AttachMode, c.mode);
      ASSERT_NE(handle->OsContext, nullptr);
      EXPECT_STREQ(handle->OsContext->OsDriverName, c.driver ? "holm" : "");
      EXPECT_STREQ(handle->OsContext->InterfaceName, c.driver ? "eth3" : "");
      EXPECT_EQ(OpenSockets(), c.mode == VEK_ATTACH_DRIVERLESS ? 0u : 1u);
      EXPECT_EQ(VekInitializeInterrupts(handle), VEK_INVALID_PARAMETER) << "no helper driver";
    } else {
      // A failed attach leaves no context and the module is not asked; the
      // release frees the record once.
      EXPECT_EQ(handle->OsContext, nullptr);
      EXPECT_EQ(module.initializations, 0);
    }
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    ExpectNothingLeft(false);
  }
}

TEST_F(AttachTest, AnAdapterHeldElsewhereIsRefusedBeforeAnythingIsAllocated) {
  StartWithDriver({}, true);
  StandInModule& module = AddStandIn();
  Helper().heldElsewhere.insert("0000:00:03.0");
  size_t requests = Helper().requests.size();
  VekAdapterHandle handle = nullptr;
  EXPECT_EQ(Open(&handle, VEK_ADAPTER_INIT_TX_RX), VEK_ADAPTER_ALREADY_IN_USE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->OsContext, nullptr);
  EXPECT_EQ(module.initializations, 0);
  EXPECT_EQ(Helper().CountOf(0x801, 38) + Helper().CountOf(0x801, 55), 0u)
      << "no kernel-mode block was allocated";
  EXPECT_GT(Helper().requests.size(), requests);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingLeft(true);
}

TEST_F(AttachTest, TheOsDriverIsStoppedWhileTheAdapterIsHeld) {
  StartWithDriver({}, true);
  AddStandIn();
  ASSERT_EQ(nic->driver, "holm");
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle, VEK_ADAPTER_INIT_STOP_OS_DRIVER), VEK_SUCCESS);
  EXPECT_EQ(handle->AttachMode, VEK_ATTACH_HELPER_DRIVER);
  EXPECT_EQ(handle->OsDriverSocket, -1);
  EXPECT_EQ(nic->driver, "") << "unbound at the attach";
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->driver, "holm") << "bound again at the release";
  ExpectNothingLeft(true);
}

TEST_F(AttachTest, InterruptsAndTheKernelModeBlockWithTheHelperDriver) {
  StartWithDriver({}, true);
  StandInConfig config;
  config.profile = StandInProfile::kDevice;
  AddStandIn(config);
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle, VEK_ADAPTER_INIT_TX_RX), VEK_SUCCESS);
  ASSERT_NE(handle->OsContext, nullptr);
  ASSERT_NE(handle->OsContext->KernelContext, nullptr);

  // The block the helper driver reads: the register window, the interrupt
  // line of configuration dword 15, the low half of the MAC type.
  uint64_t user = reinterpret_cast<uintptr_t>(handle->OsContext->KernelContext);
  uint64_t kernel = 0;
  for (const NonPagedMemoryEntry& row : Global_NonPagedMemoryTable) {
    if (row.Used != 0 && row.UserAddress == user) kernel = row.KernelAddress;
  }
  const uint8_t* block = Helper().PoolAt(kernel, sizeof(KernelModeContext));
  ASSERT_NE(block, nullptr);
  KernelModeContext seen;
  memcpy(&seen, block, sizeof(seen));
  EXPECT_EQ(seen.Reserved0, 0u);
  EXPECT_EQ(seen.InterruptSeen, 0);
  EXPECT_EQ(seen.RegisterWindow, handle->RegisterWindow);
  EXPECT_NE(seen.RegisterWindow, 0u);
  EXPECT_EQ(seen.InterruptLine, 11u);
  EXPECT_EQ(seen.MacTypeLow, static_cast<uint32_t>(handle->MacType));

  // The driver's result word comes back as it is.
  Helper().interruptResult = 7;
  EXPECT_EQ(VekInitializeInterrupts(handle), 7u);
  Helper().interruptResult = 0;
  EXPECT_EQ(VekInitializeInterrupts(handle), VEK_SUCCESS);
  EXPECT_EQ(Helper().CountOf(0x803, 1), 2u);
  EXPECT_FALSE(VekHasInterruptOccurred(handle));
  EXPECT_EQ(Helper().RaiseInterrupt(), 1u);
  EXPECT_TRUE(VekHasInterruptOccurred(handle));
  EXPECT_EQ(VekUninitializeInterrupts(handle), VEK_SUCCESS);
  EXPECT_EQ(Helper().CountOf(0x803, 3), 1u);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingLeft(true);
}

}  // namespace
}  // namespace vektest
