// Virtual functions of a ga16 on a host whose kernel drives the physical
// function (driverless mode, a kernel that keeps a bound driver's ranges
// from /dev/mem): the bus scan describes a VF as the kernel does, a VF opens
// beside a PF its OS driver holds, a VF's MAC address is the one the PF
// assigned to its pool, and the PF's driver is not stopped under VFs in use
// unless the caller asks for it.

#include <stdio.h>
#include <string.h>

#include "emulator/nic/gelda/gelda_vf_model.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "tests/module0/gelda_fixture.h"
#include "vek/src/debug_log.h"

namespace geldatest {
namespace {

class VfHostTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga16-copper@02:00.0", "mem.strict_devmem=1"};
  }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    dev = Device().get();
    vfs = dev->vfs.get();
    ASSERT_NE(vfs, nullptr);
    emu::NetInterface netif;
    netif.name = "eth2";
    netif.function = {0, 2, 0, 0};
    netif.driver = "holm";
    emu::OsNetDriver::Of(Board())->AddInterface(netif);
    ASSERT_EQ(dev->function->driver, "holm");
    // The library's trace into the emulated syslog.
    platform.facts.env["TULL_DEBUG_LOG"] = "0x00604200";
    platform.facts.env["TULL_DEBUG_SYSLOG"] = "true";
    _VekInitializeDebugPrintFromEnvironment();
    // Two VFs enabled with the driver stopped for the PF's registers; the
    // release gives the PF back to its driver, the VFs stay.
    ASSERT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
    ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
    uint32_t count = 2;
    ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, locations, &count), VEK_SUCCESS);
    ASSERT_EQ(count, 2u);
    ASSERT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    handle = nullptr;
    ASSERT_EQ(dev->function->driver, "holm");
    ASSERT_EQ(vfs->sriov->VfCount(), 2u);
    held = Holding();
  }

  void TearDown() override {
    if (vf != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
    }
    vf = nullptr;
    GeldaTest::TearDown();
  }

  bool Traced(const std::string& text) const {
    for (const auto& line : platform.syslog) {
      if (line.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
  uint32_t Config(uint32_t offset) { return dev->function->ConfigRead(offset, 4); }

  emu::GeldaDevice* dev = nullptr;
  emu::GeldaVfFunctions* vfs = nullptr;
  DeviceLocation locations[2] = {};
  VekAdapterHandle vf = nullptr;
  Held held;
};

// A VF's own header reads vendor and device 0xFFFF and no BARs (sysfs
// shows its ids from the PF, as the kernel's does); the bus
// scan's record of it has the PF's vendor, the capability's VF device id
// and its slices of the VF BARs, flag bits cleared and one BAR size apart.
TEST_F(VfHostTest, TheBusScanDescribesEachVfFromItsParentsCapability) {
  uint32_t count = 0;
  ASSERT_EQ(VekScanForDevices(nullptr, &count), VEK_SUCCESS);
  std::vector<DeviceLocation> all(count);
  ASSERT_EQ(VekScanForDevices(all.data(), &count), VEK_SUCCESS);
  uint32_t bar0 = Config(0x184), bar3 = Config(0x190), control = Config(0x168);
  ASSERT_EQ(bar0 & 0xF, 0x8u);  // prefetchable: the flag bits are there to clear
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Routing id 0x200 + 128 + 2i, where the scan of the PF's VFs puts it.
    const DeviceLocation* found = nullptr;
    for (const DeviceLocation& at : all) {
      if (at.Bus == 2 && at.DeviceFunction == VEK_DEVICE_FUNCTION(16, 2 * i)) found = &at;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(locations[i].Bus, found->Bus);
    EXPECT_EQ(locations[i].DeviceFunction, found->DeviceFunction);
    uint32_t ids = 0;
    ASSERT_EQ(VekReadPciConfig32(*found, 0, &ids), VEK_SUCCESS);
    EXPECT_EQ(ids, 0xFFFFFFFFu);
    // Its sysfs ids are the kernel's: the PF's vendor, the VF device id.
    std::string dir = vfs->sriov->Vf(i)->sysfsDir;
    char vendor[16];
    snprintf(vendor, sizeof(vendor), "0x%04x\n", emu::kGeldaVendorId);
    EXPECT_EQ(platform.files.Read(dir + "/vendor"), vendor);
    EXPECT_EQ(platform.files.Read(dir + "/device"), "0x10ca\n");
    VEK_DEVICE device = {};
    ASSERT_EQ(VekGetDeviceInformation(*found, &device), VEK_SUCCESS);
    EXPECT_EQ(uint16_t{device.VendorId}, emu::kGeldaVendorId);
    EXPECT_EQ(uint16_t{device.DeviceId}, GELDA_DEV_GA16_VF_10CA);
    EXPECT_EQ(uint32_t{device.BaseClass}, 2u);
    EXPECT_EQ(uint16_t{device.SubsystemId}, dev->board.subsystem);
    ASSERT_EQ(uint32_t{device.ResourceCount}, 2u);
    EXPECT_EQ(uint64_t{device.Resources[0].Base}, vfs->sriov->WindowBase(i, 0));
    EXPECT_EQ(uint64_t{device.Resources[1].Base}, vfs->sriov->WindowBase(i, 3));
    EXPECT_EQ(uint64_t{device.Resources[1].Base}, uint64_t{bar3 & ~0xFu} + 0x8000u * i);
    // The module's record of the same VF holds the same windows.
    VEK_DEVICE virt = {};
    ASSERT_EQ(VekGetDeviceInformation(locations[i], &virt), VEK_SUCCESS);
    EXPECT_EQ(uint16_t{virt.DeviceId}, GELDA_DEV_GA16_VF_10CA);
    EXPECT_EQ(uint64_t{virt.Resources[0].Base}, uint64_t{device.Resources[0].Base});
    EXPECT_EQ(uint64_t{virt.Resources[1].Base}, uint64_t{device.Resources[1].Base});
    // Opened by its bus location it is the module's VF.
    ASSERT_EQ(VekInitializeAdapter(*found, nullptr, &vf, 0), VEK_SUCCESS);
    EXPECT_EQ(vf->Location.Virtual, 1);
    EXPECT_EQ(vf->Location.PhysicalFunctionSlot, 0x02u);
    EXPECT_EQ(vf->Vf.VfNumber, i);
    ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
    vf = nullptr;
  }
  // Sizing put the VF BARs and the VFs' memory decode back.
  EXPECT_EQ(Config(0x184), bar0);
  EXPECT_EQ(Config(0x190), bar3);
  EXPECT_EQ(Config(0x168), control);
  EXPECT_NE(vfs->Window(1), nullptr);
}

// The PF's driver holds its registers: the VF opens with its own windows;
// what needs the PF's registers says so and names the driver; the address
// the PF driver gives the VF at its reset is its MAC address.
TEST_F(VfHostTest, AVfOpensBesideAParentItsOsDriverHolds) {
  ASSERT_EQ(VekInitializeAdapter(locations[1], nullptr, &vf, VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  AdapterStructure* a = _VekHandleToStructurePtr(vf);
  EXPECT_EQ(a->Vf.ParentHandle, nullptr);
  EXPECT_EQ(a->Vf.VfNumber, 1u);
  EXPECT_TRUE(Traced("the physical function is held by its OS driver 'holm'"));
  EXPECT_EQ(dev->function->driver, "holm");

  // Its registers at their offsets: the status register is the part's.
  uint32_t status = 0;
  ASSERT_EQ(VekReadMacRegister32(vf, 0x8, &status), VEK_SUCCESS);
  EXPECT_EQ(status, static_cast<uint32_t>(vfs->Window(1)->Read(0x8, 4)));
  EXPECT_EQ(status, dev->CommonRead(0x8));

  uint8_t mac[6] = {};
  EXPECT_EQ(VekReadAdapterMacAddress(vf, mac), VEK_OS_DRIVER_MUST_BE_UNLOADED);
  EXPECT_TRUE(
      Traced("_VekGeldaVirtReadAdapterMacAddress: needs the physical function's "
             "registers, which its OS driver 'holm' holds"));
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(vf, &state), VEK_OS_DRIVER_MUST_BE_UNLOADED);

  // The start's reset asks the PF driver, which answers with its address.
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(vfs->resets[1], 1u);
  ASSERT_EQ(VekReadAdapterMacAddress(vf, mac), VEK_SUCCESS);
  const uint8_t assigned[6] = {0x02, 0x1B, 0x21, 0x40, 0x50, 0x61};
  EXPECT_EQ(memcmp(mac, assigned, 6), 0);

  ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
  vf = nullptr;
  EXPECT_EQ(Holding(), held);
  EXPECT_EQ(dev->function->driver, "holm");
}

// A PF driver that is not ready (its interface down) keeps its VFs in
// reset; one that has no address for a VF (none assigned) refuses its
// reset. Either way the VF gets no address from it and, the PF's registers
// being held, has none; the trace says which.
TEST_F(VfHostTest, AVfTheParentsDriverGivesNoAddressSaysWhy) {
  platform.facts.env["TULL_DEBUG_LOG"] = "0x00604240";  // and the hardware code's
  _VekInitializeDebugPrintFromEnvironment();
  struct Case {
    const char* name;
    bool holdsReset;
    uint32_t resetReply;
    size_t resetMessages;
    const char* trace;
  } cases[] = {
      {"not ready", true, 0, 0, "The PF keeps the VF in reset: its driver is not ready"},
      {"no address", false, 0x40000001, 1,
       "The PF answered the reset with 0x40000001, not with an address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vfs->driver.holdsReset = c.holdsReset;
    vfs->driver.resetReply = c.resetReply;
    vfs->requests.clear();
    platform.syslog.clear();
    ASSERT_EQ(VekInitializeAdapter(locations[0], nullptr, &vf, VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
    size_t resetMessages = 0;
    for (const auto& request : vfs->requests) resetMessages += request.second[0] == 1 ? 1 : 0;
    EXPECT_EQ(resetMessages, c.resetMessages);
    EXPECT_TRUE(Traced(c.trace));
    uint8_t mac[6] = {};
    EXPECT_EQ(VekReadAdapterMacAddress(vf, mac), VEK_OS_DRIVER_MUST_BE_UNLOADED);
    ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
    vf = nullptr;
  }
}

// With the PF's registers reachable: the receive-address entry whose pool
// bits hold the VF's pool is its address; where the PF set none, the entry
// of the VF's number.
TEST_F(VfHostTest, AVfsMacAddressIsWhatThePfAssignedToItsPool) {
  // The driver steps aside (with the VFs' consent), so that the parent opens.
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_STOP_WITH_VFS), VEK_SUCCESS);
  // No entry serves a pool (the enabling gave entries 0-15 one each) ...
  for (uint32_t k = 0; k < 16; ++k) {
    uint32_t rah = 0x5404 + 8 * k;
    dev->Poke(rah, dev->Peek(rah) & ~(0xFFu << 18));
  }
  // ... but entry 20: 02:AA:BB:CC:DD:01, valid, pool 1; entry 21, pool 0,
  // is not valid.
  dev->Poke(0x5500, 0xCCBBAA02);
  dev->Poke(0x5504, 0x80000000u | 1u << (18 + 1) | 0x01DD);
  dev->Poke(0x5508, 0xCCBBAA02);
  dev->Poke(0x550C, 0x00000000u | 1u << 18 | 0x02DD);  // not valid
  struct Case {
    unsigned vf;
    uint8_t mac[6];
  } cases[] = {{1, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x01}}, {0, {}}};
  // VF 0: entry 0, as the enabling wrote it.
  ASSERT_EQ(VekGetRarEntry(handle, 0, cases[1].mac, nullptr, nullptr), VEK_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vf);
    ASSERT_EQ(VekInitializeAdapter(locations[c.vf], nullptr, &vf, 0), VEK_SUCCESS);
    ASSERT_NE(_VekHandleToStructurePtr(vf)->Vf.ParentHandle, nullptr);
    uint8_t mac[6] = {};
    ASSERT_EQ(VekReadAdapterMacAddress(vf, mac), VEK_SUCCESS);
    EXPECT_EQ(memcmp(mac, c.mac, 6), 0);
    ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
    vf = nullptr;
  }
}

// Stopping the PF's driver would take its VFs away: refused with its own
// status and a trace that says why and which flag allows it.
TEST_F(VfHostTest, TheParentsDriverIsNotStoppedUnderVfsInUseUnlessAsked) {
  EXPECT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_NVM), VEK_RESOURCE_BUSY);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(dev->function->driver, "holm");
  EXPECT_TRUE(Traced("has 2 virtual functions in use, enabled through its OS driver 'holm'"));
  EXPECT_TRUE(Traced("VEK_ADAPTER_INIT_STOP_WITH_VFS (0x00010000)"));
  EXPECT_EQ(Holding(), held);
  // Without the stop the open is the usual one (the bound driver's
  // registers cannot be mapped), not this refusal.
  EXPECT_EQ(Open(0), VEK_MEMORY_MAPPING_FAILED);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  handle = nullptr;

  ASSERT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_STOP_WITH_VFS), VEK_SUCCESS);
  EXPECT_EQ(dev->function->driver, "");
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  handle = nullptr;
  EXPECT_EQ(dev->function->driver, "holm");

  // With the VFs disabled the stop-driver open is the usual one again.
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_STOP_WITH_VFS), VEK_SUCCESS);
  ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 0), VEK_SUCCESS);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  handle = nullptr;
  EXPECT_EQ(Open(VEK_ADAPTER_INIT_STOP_OS_DRIVER), VEK_SUCCESS);
}

}  // namespace
}  // namespace geldatest
