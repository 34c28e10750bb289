// The OS side of adapter attach and release in both modes: the OS network
// driver's socket and the sysfs enable in driverless mode; the in-use mark,
// the claimed resources, the stopped OS driver and the kernel-mode block in
// helper-driver mode; interrupts and DMA memory for an attached adapter;
// the stop-driver hold and the interface put back as it was found. Every
// case ends with nothing left: no context, socket, mark, resource, hold or
// driver memory.

#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/vek/adapter_record_fixture.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace vektest {
namespace {

template <typename T>
T Field(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  memcpy(&value, block.data() + offset, sizeof(value));
  return value;
}

const uint32_t kStop = VEK_ADAPTER_INIT_STOP_OS_DRIVER;
const char kHoldFile[] = "/run/vek/0000:01:00.0.lock";

// An interface as the kernel shows it: name, state, MTU, then one line per
// address.
std::vector<std::string> Shown(const emu::NetInterface& netif) {
  std::vector<std::string> lines = {netif.name + (netif.up ? " up" : " down") + " mtu " +
                                    std::to_string(netif.mtu)};
  for (const emu::NetAddress& a : netif.addresses) {
    std::string line = (a.family == AF_INET ? "inet " : "inet6 ") + a.local + "/" +
                       std::to_string(a.prefix) + " scope " + std::to_string(a.scope);
    if (!a.peer.empty()) line += " peer " + a.peer;
    if (!a.broadcast.empty()) line += " brd " + a.broadcast;
    if (!a.label.empty()) line += " label " + a.label;
    if (a.flags != 0) line += " flags " + std::to_string(a.flags);
    if (a.valid != 0xFFFFFFFFu) {
      line += " lifetimes " + std::to_string(a.preferred) + "/" + std::to_string(a.valid);
    }
    lines.push_back(line);
  }
  return lines;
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
// A library started sysfs-only maps nothing: every open is refused with
// the status its start-up flag promises, whether the OS driver holds the
// adapter or not, and no driver is stopped for an open that cannot be.
TEST_F(AdapterAttach, ASysfsOnlyLibraryRefusesEveryOpenAndStopsNoDriver) {
  for (uint8_t function : {0, 1}) {
    for (uint32_t flags :
         {0u, static_cast<uint32_t>(VEK_ADAPTER_INIT_NVM), kStop, kStop | VEK_ADAPTER_INIT_NVM}) {
      SCOPED_TRACE(testing::Message() << "function " << int(function) << " flags " << flags);
      Start();
      VekExitOs();
      platform().files.Remove("/dev/mem");
      ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_SYSFS_ONLY), VEK_SUCCESS);
      ASSERT_TRUE(_VekIsSysfsOnlyOs());
      VekAdapterHandle handle = nullptr;
      EXPECT_EQ(VekInitializeAdapter(Port(function), nullptr, &handle, flags), VEK_ACCESS_DENIED);
      if (handle != nullptr) {
        EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
      }
      EXPECT_EQ(Function(0).driver, "holm");
      EXPECT_TRUE(NetDriver().bindWrites.empty());
      EXPECT_EQ(OpenSockets(), 0u);
      EXPECT_EQ(platform().OpenVirtualCount("/run/"), 0u);
    }
  }
}

// One stop-driver open holds an adapter at a time, in this process or in
// another: a second one would find the driver stopped, and the first one's
// release would bind it again under it. The hold is a lock of an open file,
// which the kernel gives back when its holder closes it or dies.
TEST_F(AdapterAttach, OneStopDriverOpenHoldsAnAdapterAtATime) {
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "helper driver" : "driverless");
    Start({}, helper);
    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    auto open = [&](uint32_t flags) {
      AdapterStructure* record = NewRecord(location);
      record->InitFlags = flags;
      VekStatus status = _VekInitializeAdapterOs(&location, &device, record, flags);
      if (status != VEK_SUCCESS) {
        EXPECT_EQ(record->OsContext, nullptr);
      }
      return std::make_pair(status, record);
    };
    if (!helper) {
      // The helper driver's own mark refuses a second holder in its mode.
      auto first = open(kStop);
      ASSERT_EQ(first.first, VEK_SUCCESS);
      EXPECT_EQ(Function(0).driver, "");
      EXPECT_EQ(open(kStop).first, VEK_ADAPTER_ALREADY_IN_USE);
      EXPECT_EQ(Function(0).driver, "");
      // An open that stops nothing takes no hold.
      auto query = open(0);
      EXPECT_EQ(query.first, VEK_SUCCESS);
      EXPECT_EQ(_VekReleaseAdapterOs(query.second), VEK_SUCCESS);
      EXPECT_EQ(_VekReleaseAdapterOs(first.second), VEK_SUCCESS);
      EXPECT_EQ(Function(0).driver, "holm");
    }
    // Another process holds it, with its driver still bound: the open is
    // refused before anything is stopped.
    NetDriver().bindWrites.clear();
    if (helper) platform().files.AddDir("/run/vek", 0700);
    int other = Os().open(kHoldFile, O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(Os().flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open(kStop).first, VEK_ADAPTER_ALREADY_IN_USE);
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_TRUE(NetDriver().bindWrites.empty());
    if (helper) {
      EXPECT_TRUE(Helper().HoldsNothing());
    }
    // Its end gives the lock back; nothing of it stays held.
    Os().close(other);
    auto after = open(kStop);
    ASSERT_EQ(after.first, VEK_SUCCESS);
    EXPECT_EQ(Function(0).driver, "");
    EXPECT_EQ(_VekReleaseAdapterOs(after.second), VEK_SUCCESS);
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_EQ(platform().OpenVirtualCount("/run/"), 0u);
    EXPECT_EQ(NetDriver().bindWrites.size(), 2u);
  }
}

// The lock file lives in a directory made for the library's user alone; one
// that another user could write (and so hold every lock of) is not used.
TEST_F(AdapterAttach, TheHoldIsTakenOnlyInADirectoryOfItsOwn) {
  struct Case {
    const char* name;
    std::function<void(emu::FileTree&)> make;
    VekStatus status;
  };
  const Case cases[] = {
      {"made at the first open", [](emu::FileTree&) {}, VEK_SUCCESS},
      {"others may write it", [](emu::FileTree& t) { t.AddDir("/run/vek", 0777); },
       VEK_RESOURCE_UNAVAILABLE},
      {"a link elsewhere", [](emu::FileTree& t) { t.AddSymlink("/run/vek", "/run/elsewhere"); },
       VEK_RESOURCE_UNAVAILABLE},
      {"a file", [](emu::FileTree& t) { t.AddFile("/run/vek", ""); }, VEK_RESOURCE_UNAVAILABLE},
      {"no /run", [](emu::FileTree& t) { t.Remove("/run"); }, VEK_RESOURCE_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    platform().files.AddDir("/run/elsewhere", 0700);
    c.make(platform().files);
    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    AdapterStructure* record = NewRecord(location);
    record->InitFlags = kStop;
    EXPECT_EQ(_VekInitializeAdapterOs(&location, &device, record, kStop), c.status);
    if (c.status == VEK_SUCCESS) {
      struct stat st;
      ASSERT_EQ(Os().lstat("/run/vek", &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
    } else {
      EXPECT_EQ(record->OsContext, nullptr);
      EXPECT_TRUE(NetDriver().bindWrites.empty());
    }
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_FALSE(platform().files.Exists("/run/elsewhere/0000:01:00.0.lock"));
  }
}

// The kernel brings a driver's interface back down, with its default MTU,
// no address and the first free "eth%d" name; the release puts back what
// the open found. Temporary IPv6 addresses are the kernel's own to make.
TEST_F(AdapterAttach, TheInterfaceComesBackAsTheOpenFoundIt) {
  struct Case {
    const char* name;
    const char* interfaceName;
    bool up;
    uint32_t mtu;
    bool helper;
    bool nameTaken;  // another interface takes the name while the adapter is held
  };
  const Case cases[] = {
      {"its name kept", "eth0", true, 9000, false, false},
      {"renamed back", "enp1s0f0", true, 9000, false, false},
      {"down, with another MTU", "eth0", false, 1400, false, false},
      {"helper-driver mode", "enp1s0f0", true, 4000, true, false},
      {"its name taken meanwhile", "enp1s0f0", true, 9000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({std::string("net.interfaces=") + c.interfaceName + "=0000:01:00.0/holm"}, c.helper);
    EXPECT_EQ(VekDebugPrintPushMask(VEK_DEBUG_OS), VEK_SUCCESS);
    emu::NetInterface& netif = *NetDriver().Find(c.interfaceName);
    const int index = netif.index;
    netif.up = c.up;
    netif.mtu = c.mtu;
    auto v4 = [](const char* local, uint8_t prefix, const char* broadcast, std::string label) {
      emu::NetAddress a;
      a.local = local;
      a.prefix = prefix;
      a.broadcast = broadcast;
      a.label = label;
      return a;
    };
    auto v6 = [](const char* local, uint8_t prefix, uint8_t scope, uint32_t flags) {
      emu::NetAddress a;
      a.family = AF_INET6;
      a.local = local;
      a.prefix = prefix;
      a.scope = scope;
      a.flags = flags;
      return a;
    };
    netif.addresses = {v4("192.0.2.10", 24, "192.0.2.255", ""),
                       v4("192.0.2.11", 24, "", std::string(c.interfaceName) + ":1"),
                       v4("198.51.100.7", 24, "198.51.100.255", ""),
                       v6("2001:db8::10", 64, RT_SCOPE_UNIVERSE, IFA_F_NODAD),
                       v6("fe80::5054:ff:feaa:1", 64, RT_SCOPE_LINK, 0),
                       v6("2001:db8::1234:5678", 64, RT_SCOPE_UNIVERSE, IFA_F_TEMPORARY)};
    netif.addresses[2].preferred = 300;  // leased
    netif.addresses[2].valid = 600;
    std::vector<std::string> before = Shown(netif);
    before.pop_back();  // the temporary address

    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    AdapterStructure* record = NewRecord(location);
    record->InitFlags = kStop;
    ASSERT_EQ(_VekInitializeAdapterOs(&location, &device, record, kStop), VEK_SUCCESS);
    EXPECT_EQ(Function(0).driver, "");
    if (c.nameTaken) NetDriver().AddVirtualInterface(c.interfaceName);
    EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_NE(netif.index, index);  // the kernel's new interface
    EXPECT_EQ(OpenSockets(), 0u);
    std::string log = platform().files.Read("/var/log/trelvik.log");
    if (c.nameTaken) {
      // It keeps the kernel's name, which the trace tells; the rest is put back.
      EXPECT_EQ(netif.name, "eth0");
      before[0].replace(0, strlen(c.interfaceName), "eth0");
      before[2].replace(before[2].find(c.interfaceName), strlen(c.interfaceName), "eth0");
      EXPECT_NE(log.find("came back as 'eth0', not 'enp1s0f0'"), std::string::npos) << log;
    }
    EXPECT_EQ(Shown(netif), before);
  }
}

// What cannot be put back is traced and the rest is; the driver is bound
// again in every case.
TEST_F(AdapterAttach, WhatCannotBePutBackIsTracedAndTheRestIs) {
  struct Case {
    const char* name;
    std::function<void(emu::EmulatedPlatform&, emu::OsNetDriver&)> fault;
    std::vector<std::string> after;
    const char* traced;
  };
  const Case cases[] = {
      {"an address refused",
       [](emu::EmulatedPlatform&, emu::OsNetDriver& d) { d.FailRoute(RTM_NEWADDR, EPERM, 1); },
       {"eth0 up mtu 9000", "inet6 2001:db8::10/64 scope 0"},
       "Cannot add address 192.0.2.10/24 to 'eth0' again - Operation not permitted"},
      {"the MTU refused",
       [](emu::EmulatedPlatform&, emu::OsNetDriver& d) { d.FailRoute(RTM_NEWLINK, EINVAL, 1); },
       {"eth0 up mtu 1500", "inet 192.0.2.10/24 scope 0", "inet6 2001:db8::10/64 scope 0"},
       "Cannot set the MTU of 'eth0' back to 9000"},
      {"no routing socket: nothing noted",
       [](emu::EmulatedPlatform& p, emu::OsNetDriver&) {
         emu::FaultRule rule;
         rule.call = "socket";
         rule.error = EACCES;
         rule.count = 1;
         p.faults.Add(rule);
       },
       {"eth0 down mtu 1500"},
       "Cannot open a routing socket - Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    EXPECT_EQ(VekDebugPrintPushMask(VEK_DEBUG_OS), VEK_SUCCESS);
    emu::NetInterface& netif = *NetDriver().Find("eth0");
    netif.mtu = 9000;
    emu::NetAddress v4;
    v4.local = "192.0.2.10";
    emu::NetAddress v6;
    v6.family = AF_INET6;
    v6.local = "2001:db8::10";
    v6.prefix = 64;
    netif.addresses = {v4, v6};
    c.fault(platform(), NetDriver());
    DeviceLocation location = Port(0);
    VEK_DEVICE device = Device(location);
    AdapterStructure* record = NewRecord(location);
    ASSERT_EQ(_VekInitializeAdapterOs(&location, &device, record, kStop), VEK_SUCCESS);
    EXPECT_EQ(_VekReleaseAdapterOs(record), VEK_SUCCESS);
    EXPECT_EQ(Function(0).driver, "holm");
    EXPECT_EQ(Shown(netif), c.after);
    std::string log = platform().files.Read("/var/log/trelvik.log");
    EXPECT_NE(log.find(c.traced), std::string::npos) << log;
  }
}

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
