// The OS side of adapter attach and release in both modes: the OS network
// driver's socket and the sysfs enable in driverless mode; the in-use mark,
// the claimed resources, the stopped OS driver and the kernel-mode block in
// helper-driver mode; interrupts and DMA memory for an attached adapter.
// Every case ends with nothing left: no context, socket, mark, resource or
// driver memory.

#include <string.h>

#include "tests/vek/adapter_record_fixture.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {
namespace {

template <typename T>
T Field(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  memcpy(&value, block.data() + offset, sizeof(value));
  return value;
}

class AdapterAttach : public AdapterRecords {
 protected:
  // The helper driver's kernel address of the adapter's kernel-mode block.
  uint64_t KernelBlock(AdapterStructure* record) {
    uint64_t user = reinterpret_cast<uintptr_t>(record->OsContext->KernelContext);
    for (const NonPagedMemoryEntry& row : Global_NonPagedMemoryTable) {
      if (row.Used != 0 && row.UserAddress == user) return row.KernelAddress;
    }
    return 0;
  }
};

TEST_F(AdapterAttach, DriverlessAttachOpensTheDriversSocketWhenItCan) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    uint8_t function;
    uint32_t flags;
    VekStatus status;
    uint32_t mode;
    const char* driver;
    const char* interfaceName;
  };
  const Case cases[] = {
      {"driver and socket",
       {},
       0,
       0,
       VEK_SUCCESS,
       VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER,
       "holm",
       "eth0"},
      {"no driver bound: the socket still opens",
       {},
       1,
       0,
       VEK_SUCCESS,
       VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER,
       "",
       ""},
      {"socket refused",
       {"net.socket=refused"},
       0,
       0,
       VEK_SUCCESS,
       VEK_ATTACH_DRIVERLESS,
       "holm",
       "eth0"},
      {"socket refused and needed",
       {"net.socket=refused"},
       0,
       0x8,
       VEK_DRIVER_CONNECTION_FAILED,
       0,
       "",
       ""},
      {"socket refused and needed (bit 11)",
       {"net.socket=refused"},
       0,
       0x800,
       VEK_DRIVER_CONNECTION_FAILED,
       0,
       "",
       ""},
      {"enable refused",
       {"pci.enable_fault=refused"},
       1,
       0,
       VEK_PCI_CONFIG_NOT_AVAILABLE,
       0,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.settings);
    DeviceLocation location = Port(c.function);
    VEK_DEVICE device = Device(location);
    AdapterStructure* record = NewRecord(location);
    EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, c.flags), c.status);
    if (c.status != VEK_SUCCESS) {
      EXPECT_EQ(record->OsContext, nullptr);
      EXPECT_EQ(record->OsDriverSocket, -1);
      EXPECT_EQ(OpenSockets(), 0u);
      EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_INVALID_ADAPTER_HANDLE);
      continue;
    }
    EXPECT_EQ(record->AttachMode, c.mode);
    ASSERT_NE(record->OsContext, nullptr);
    EXPECT_STREQ(record->OsContext->OsDriverName, c.driver);
    EXPECT_STREQ(record->OsContext->InterfaceName, c.interfaceName);
    EXPECT_EQ(OpenSockets(), c.mode == VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER ? 1u : 0u);
    EXPECT_EQ(record->OsContext->KernelContext, nullptr);
    // An unbound function is enabled through sysfs; a driver's is left alone.
    EXPECT_EQ(Function(c.function).enabled, c.function == 1);
    EXPECT_EQ(_VekPostInitializeAdapterOs(record), VEK_SUCCESS);
    EXPECT_EQ(_VekInitializeInterruptsOs(record), 1u);
    EXPECT_EQ(_VekUninitializeInterruptsOs(record), 1u);
    EXPECT_FALSE(_VekHasInterruptOccurredOs(record));
    uint64_t physical = 0;
    EXPECT_EQ(_VekAllocateMemoryNonPagedOs(record, 64, 0, &physical), nullptr);

    EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
    EXPECT_EQ(record->OsContext, nullptr);
    EXPECT_EQ(record->OsDriverSocket, -1);
    EXPECT_EQ(OpenSockets(), 0u);
  }
}

// A kernel that keeps a bound driver's ranges from /dev/mem: the open says
// so with the mapping's own status; with the stop-driver flag the driver is
// unbound for the open and bound again at release.
TEST_F(AdapterAttach, ABoundDriversRefusedMappingAndTheStopDriverFlag) {
  Start({"mem.strict_devmem=1"});
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  ASSERT_EQ(Function(0).driver, "holm");
  AdapterStructure* record = NewRecord(location);
  EXPECT_EQ(VekDebugPrintPushMask(VEK_DEBUG_OS), VEK_SUCCESS);
  for (uint32_t flags : {0u, static_cast<uint32_t>(VEK_ADAPTER_INIT_NVM)}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, flags),
              VEK_MEMORY_MAPPING_FAILED);
    EXPECT_EQ(record->OsContext, nullptr);
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_EQ(OpenSockets(), 0u);
  }
  EXPECT_TRUE(platform().trace.Contains("physmem", "claimed by holm"));

  record = NewRecord(location);
  ASSERT_EQ(_VekInitializeAdapterOs(&location, &device, record, VEK_ADAPTER_INIT_STOP_OS_DRIVER),
            VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "");
  EXPECT_EQ(record->OsContext->DriverStopped, 1);
  // No socket to a driver that is not there: the adapter is driverless.
  EXPECT_EQ(record->AttachMode, VEK_ATTACH_DRIVERLESS);
  EXPECT_EQ(OpenSockets(), 0u);
  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "holm");

  // A function without a driver is not looked at: its mapping is the module's.
  DeviceLocation other = Port(1);
  VEK_DEVICE otherDevice = Device(other);
  record = NewRecord(other);
  EXPECT_EQ(_VekInitializeAdapterOs(&other, &otherDevice, record, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
}

// Without the strict kernel the bound driver's BAR maps and the open goes on.
TEST_F(AdapterAttach, ABoundDriverWhoseRangeMapsIsNoRefusal) {
  Start();
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  AdapterStructure* record = NewRecord(location);
  EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, 0), VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "holm");
  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "holm");
}

TEST_F(AdapterAttach, BadRecordsAreRefusedBeforeAnythingIsMade) {
  Start();
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  AdapterStructure* record = NewRecord(location);
  EXPECT_EQ(_VekInitializeAdapterOs(&location, nullptr, record, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, nullptr, 0), VEK_INVALID_PARAMETER);
  record->SelfCheck ^= 1;  // overwritten
  EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekConnectToBaseDriver(record), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekStopBaseDriver(record), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_FALSE(_VekIsBaseDriverStopped(record));
  EXPECT_EQ(record->OsContext, nullptr);
  EXPECT_EQ(OpenSockets(), 0u);
  EXPECT_EQ(_VekReleaseAdapterOs(nullptr), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_FALSE(_VekHasInterruptOccurredOs(nullptr));
  EXPECT_EQ(_VekInitializeInterruptsOs(nullptr), 1u);
}

TEST_F(AdapterAttach, AnAdapterHeldElsewhereIsRefusedBeforeAnythingIsAllocated) {
  for (uint32_t flags : {0x80000000u, 0x10000000u}) {
    SCOPED_TRACE(flags);
    Start({"helper.held_elsewhere=0000:01:00.0"}, true);
    Helper().requests.clear();
    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    AdapterStructure* record = NewRecord(location);
    EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, flags),
              VEK_ADAPTER_ALREADY_IN_USE);
    EXPECT_EQ(record->OsContext, nullptr);
    EXPECT_EQ(Helper().CountOf(0x801, 38), 0u);
    EXPECT_EQ(Helper().CountOf(0x804, 2), 0u);
    EXPECT_TRUE(Helper().HoldsNothing());
    EXPECT_EQ(Function(0).driver, "holm");
  }
  // Without exclusive use or a stopped driver nobody asks.
  Helper().requests.clear();
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  AdapterStructure* record = NewRecord(location);
  EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, 0), VEK_SUCCESS);
  EXPECT_EQ(Helper().CountOf(0x804, 1), 0u);
  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
  EXPECT_TRUE(Helper().HoldsNothing());
}

TEST_F(AdapterAttach, HelperDriverAttachHoldsTheAdapterAndReleaseGivesItAllBack) {
  Start({}, true);
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  AdapterStructure* record = NewRecord(location);
  uint32_t flags = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
  record->InitFlags = flags;
  EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, flags), VEK_SUCCESS);
  EXPECT_EQ(record->AttachMode, VEK_ATTACH_HELPER_DRIVER);
  EXPECT_EQ(record->OsDriverSocket, -1);
  ASSERT_NE(record->OsContext, nullptr);
  EXPECT_EQ(record->OsContext->InUseMark, 1);
  EXPECT_EQ(Helper().inUse.count("0000:01:00.0"), 1u);
  // The OS driver was unbound and its interface went with it.
  EXPECT_EQ(Function(0).driver, "");
  EXPECT_FALSE(platform().files.Exists("/sys/class/net/eth0"));
  // The resources were claimed; the handle is kept for DMA and release.
  EXPECT_EQ(Helper().resources.count("0000:01:00.0"), 1u);
  EXPECT_EQ(record->OsContext->KernelDeviceHandle, Helper().resources["0000:01:00.0"]);
  EXPECT_NE(KernelBlock(record), 0u);

  // DMA memory for the adapter is asked for with its kernel device handle.
  uint64_t physical = 0;
  void* dma = _VekAllocateMemoryNonPagedOs(record, 0x800, 0x100, &physical);
  ASSERT_NE(dma, nullptr);
  EXPECT_EQ(Field<uint64_t>(Helper().requests.back().block, 16),
            record->OsContext->KernelDeviceHandle);
  _VekFreeMemoryNonPagedOs(record, dma);
  EXPECT_EQ(Helper().CountOf(0x804, 11), 1u);

  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
  EXPECT_EQ(record->OsContext, nullptr);
  EXPECT_TRUE(Helper().HoldsNothing());
  EXPECT_EQ(Function(0).driver, "holm");
  EXPECT_TRUE(platform().files.Exists("/sys/class/net/eth0"));
  EXPECT_EQ(NetDriver().bindWrites,
            (std::vector<std::string>{"unbind holm 0000:01:00.0", "bind holm 0000:01:00.0"}));
}

TEST_F(AdapterAttach, TheKernelModeBlockAndInterrupts) {
  Start({"helper.interrupt_result=0"}, true);
  DeviceLocation location = Port(0);
  VEK_DEVICE device = Device(location);
  Function(0).Set8(0x3C, 11);  // interrupt line
  AdapterStructure* record = NewRecord(location);
  ASSERT_EQ(_VekInitializeAdapterOs(&location, &device, record, 0), VEK_SUCCESS);
  record->RegisterWindow = 0x00007F1234560000ull;
  record->MacType = 0x123400030005ull;
  EXPECT_EQ(_VekPostInitializeAdapterOs(record), VEK_SUCCESS);
  uint64_t kernel = KernelBlock(record);
  const uint8_t* block = Helper().PoolAt(kernel, 24);
  ASSERT_NE(block, nullptr);
  const uint8_t expected[24] = {0,    0,    0,    0,    0,  0, 0, 0, 0x00, 0x00, 0x56, 0x34,
                                0x12, 0x7F, 0x00, 0x00, 11, 0, 0, 0, 0x05, 0x00, 0x03, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(block, block + 24), std::vector<uint8_t>(expected, expected + 24));

  // Start and stop carry the block's kernel address; the result word is the
  // driver's.
  EXPECT_FALSE(_VekHasInterruptOccurredOs(record));
  EXPECT_EQ(_VekInitializeInterruptsOs(record), 0u);
  const auto& start = Helper().requests.back();
  EXPECT_EQ(start.code, 0x803u);
  EXPECT_EQ(start.function, 1u);
  EXPECT_EQ(start.payloadSize, 16u);
  EXPECT_EQ(Field<uint64_t>(start.block, 24), kernel);
  EXPECT_EQ(Helper().RaiseInterrupt(), 1u);
  EXPECT_TRUE(_VekHasInterruptOccurredOs(record));
  EXPECT_EQ(_VekUninitializeInterruptsOs(record), 0u);
  EXPECT_EQ(Helper().requests.back().function, 3u);
  Helper().interruptResult = 0x55;
  EXPECT_EQ(_VekInitializeInterruptsOs(record), 0x55u);
  Helper().interruptResult = 0;

  EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
  EXPECT_TRUE(Helper().HoldsNothing());
}

TEST_F(AdapterAttach, HelperDriverFailuresUndoWhatTheAttachDid) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool virtualFunction;
    VekStatus attach;
    VekStatus post;
  };
  const Case cases[] = {
      {"resources refused", {"helper.resource_status=0xC86A2014"}, false, 0xC86A2014u, 0},
      {"no kernel memory", {"helper.nonpaged_fail_at=1"}, false, VEK_RESOURCE_ALLOCATION_FAILED, 0},
      // With mapping disabled the block is written through the driver.
      {"kernel copy fails",
       {"helper.kernel_copy=fails", "helper.iommu=1"},
       false,
       VEK_SUCCESS,
       VEK_NOT_IMPLEMENTED},
      {"a virtual function claims no resources",
       {"helper.resource_status=0xC86A2014"},
       true,
       VEK_SUCCESS,
       VEK_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.settings, true);
    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    if (c.virtualFunction) {
      location.Tag = VEK_DEVICE_TAG;
      location.Virtual = 1;
    }
    AdapterStructure* record = NewRecord(location);
    uint32_t flags = c.virtualFunction ? VEK_ADAPTER_INIT_TX_RX
                                       : VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
    record->InitFlags = flags;
    EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, flags), c.attach);
    if (c.attach != VEK_SUCCESS) {
      EXPECT_EQ(record->OsContext, nullptr);
      EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_INVALID_ADAPTER_HANDLE);
    } else {
      EXPECT_EQ(_VekPostInitializeAdapterOs(record), c.post);
      EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
    }
    EXPECT_TRUE(Helper().HoldsNothing());
    // A driver stopped for the attach runs again.
    EXPECT_EQ(Function(0).driver, "holm");
    if (c.virtualFunction) {
      EXPECT_EQ(Helper().CountOf(0x804, 3), 0u);
    }
  }
}

}  // namespace
}  // namespace vektest
