// A virtual function of a ga16 opened as an adapter of its own, through the
// public API: its description from the parent's SR-IOV capability, the
// open (its windows, its queues, the parent beside it), start with the reset
// handshake against the scripted PF driver, the receive defaults, stop,
// reset, release, and the failures that leave nothing held.

#include <string.h>

#include <set>

#include "emulator/nic/gelda/gelda_vf_model.h"
#include "emulator/platform/pci_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kFlags = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM;

class VfAdapterTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga16-copper@02:00.0"}; }
  std::vector<emu::GeldaBoard> Extra() const override { return {Preset("ga04-copper", 3, 0)}; }
  bool Helper() const override { return true; }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    pf = handle;
    dev = Device().get();
    vfs = dev->vfs.get();
    ASSERT_NE(vfs, nullptr);
    ASSERT_EQ(VekEnableVirtualDevices(pf, 4, 1), VEK_SUCCESS);
    uint32_t count = 4;
    ASSERT_EQ(VekScanForEnabledVirtualDevices(pf, locations, &count), VEK_SUCCESS);
    ASSERT_EQ(count, 4u);
    held = Holding();
  }

  void TearDown() override {
    CloseVf();
    GeldaTest::TearDown();
  }

  void CloseVf() {
    if (vf != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
    }
    vf = nullptr;
  }

  uint32_t Config(uint32_t offset) { return dev->function->ConfigRead(offset, 4); }
  uint32_t VfRegister(unsigned n, uint32_t offset) {
    return static_cast<uint32_t>(vfs->Window(n)->Read(offset, 4));
  }

  VekAdapterHandle pf = nullptr;
  VekAdapterHandle vf = nullptr;
  emu::GeldaDevice* dev = nullptr;
  emu::GeldaVfFunctions* vfs = nullptr;
  DeviceLocation locations[4] = {};
  Held held;
};

TEST_F(VfAdapterTest, EnabledVfsArePciFunctionsWithWindowsInTheParentsVfBars) {
  // The VF BARs' addresses, without their flag bits (prefetchable).
  EXPECT_EQ(Config(0x184) & 0xF, 0x8u);
  uint32_t bar0 = Config(0x184) & ~0xFu, bar3 = Config(0x190) & ~0xFu;
  EXPECT_EQ(Config(0x14), 0u);  // BAR 1 is handed to the VFs
  EXPECT_EQ(bar3, bar0 + 4 * 16384);
  ASSERT_EQ(vfs->sriov->VfCount(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    // Routing id 0x200 + 128 + 2i.
    emu::PciAddress at;
    at.bus = 2;
    at.device = static_cast<uint8_t>(16 + i / 4);
    at.function = static_cast<uint8_t>(2 * i % 8);
    std::shared_ptr<emu::PciFunction> fn = emu::Pci(Board())->Find(at);
    ASSERT_NE(fn, nullptr) << i;
    EXPECT_EQ(fn->Get32(0), 0xFFFFFFFFu);  // a VF's own ids read 0xFFFF
    EXPECT_EQ(fn->Get32(0x10), 0u);        // a VF's own BARs read 0
    EXPECT_EQ(vfs->sriov->WindowBase(i, 0), uint64_t{bar0} + 16384 * i);
    EXPECT_EQ(vfs->sriov->WindowBase(i, 3), uint64_t{bar3} + 32768 * i);
  }

  // A new count: the VFs go and come back as two, not as 4 | 2.
  ASSERT_EQ(VekEnableVirtualDevices(pf, 2, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(0x170) & 0xF, 2u);
  EXPECT_EQ(vfs->sriov->VfCount(), 2u);
  // NumVFs holds still while VF Enable is set.
  dev->function->ConfigWrite(0x170, 5, 4);
  EXPECT_EQ(Config(0x170) & 0xF, 2u);

  ASSERT_EQ(VekEnableVirtualDevices(pf, 2, 0), VEK_SUCCESS);
  EXPECT_EQ(vfs->sriov->VfCount(), 0u);
  EXPECT_EQ(emu::Pci(Board())->Find({0, 2, 16, 0}), nullptr);
  EXPECT_EQ(vfs->sriov->WindowBase(0, 0), 0u);
}

TEST_F(VfAdapterTest, AVirtualLocationIsDescribedFromTheParentsCapability) {
  VEK_DEVICE device = {};
  ASSERT_EQ(VekGetDeviceInformation(locations[2], &device), VEK_SUCCESS);
  EXPECT_EQ(uint32_t{device.Tag}, 0xA55A5AA5u);  // (a packed record: fields by value)
  EXPECT_EQ(uint16_t{device.DeviceId}, GELDA_DEV_GA16_VF_10CA);
  EXPECT_EQ(uint16_t{device.VendorId}, emu::kGeldaVendorId);
  EXPECT_EQ(uint16_t{device.SubsystemId}, dev->board.subsystem);
  EXPECT_EQ(uint32_t{device.BaseClass}, 2u);
  EXPECT_EQ(uint32_t{device.ResourceCount}, 2u);
  EXPECT_EQ(memcmp(&device.Location, &locations[2], sizeof(DeviceLocation)), 0);
  EXPECT_EQ(VekGetMemoryResource(&device, 0, VEK_RESOURCE_MEMORY), vfs->sriov->WindowBase(2, 0));
  EXPECT_EQ(VekGetMemoryResource(&device, 1, VEK_RESOURCE_MEMORY), vfs->sriov->WindowBase(2, 3));

  // The slices are one VF BAR size apart, as sizing the BARs gives it (16
  // and 32 KiB here), whatever the system page; the flag bits are cleared.
  dev->function->Set32(0x180, 0x10);  // 64 KiB
  ASSERT_EQ(VekGetDeviceInformation(locations[2], &device), VEK_SUCCESS);
  EXPECT_EQ(uint64_t{device.Resources[0].Base}, uint64_t{Config(0x184) & ~0xFu} + 2 * 16384);
  EXPECT_EQ(uint64_t{device.Resources[1].Base}, uint64_t{Config(0x190) & ~0xFu} + 2 * 32768);
  EXPECT_EQ(Config(0x184) & 0xF, 0x8u);  // sizing put the BARs back
  EXPECT_NE(Config(0x168) & 0x8, 0u);    // and the VFs' memory decode
}

TEST_F(VfAdapterTest, LocationsThatNameNoEnabledVfOfAGa16AreRefused) {
  DeviceLocation ga04 = locations[0];
  ga04.PhysicalFunctionSlot = 0x03;  // bus 3, device 0: a ga04
  DeviceLocation nowhere = locations[0];
  nowhere.PhysicalFunctionSlot = 0x09;
  DeviceLocation below = locations[0];
  below.DeviceFunction = 0x0E;  // below the first VF: a negative VF number
  DeviceLocation fifth = locations[3];
  fifth.DeviceFunction = VEK_DEVICE_FUNCTION(17, 0);  // VF 4 of 4
  DeviceLocation physical = locations[0];
  physical.Virtual = 0;
  struct Case {
    const char* name;
    DeviceLocation location;
    VekStatus status;
  } cases[] = {
      {"parent not a ga16", ga04, VEK_INVALID_PCI_SLOT},
      {"no parent", nowhere, VEK_NOT_A_VALID_PCI_SLOT},
      {"no VF number", below, VEK_INVALID_PCI_SLOT},
      {"VF not enabled", fifth, VEK_INVALID_PCI_SLOT},
      {"not virtual", physical, VEK_INVALID_PCI_SLOT},
  };
  for (const Case& c : cases) {
    VEK_DEVICE device = {};
    device.DeviceId = 0x1234;
    EXPECT_EQ(_VekGeldaGetVirtualDeviceInformation(c.location, &device), c.status) << c.name;
    EXPECT_NE(uint16_t{device.DeviceId}, GELDA_DEV_GA16_VF_10CA) << c.name;
    EXPECT_EQ(Holding(), held) << c.name;
  }
  for (unsigned failAt = 1; failAt <= 3; ++failAt) {
    Blocks::Count() = 0;
    Blocks::FailAt() = failAt;
    VEK_DEVICE device = {};
    EXPECT_EQ(_VekGeldaGetVirtualDeviceInformation(locations[0], &device),
              VEK_RESOURCE_ALLOCATION_FAILED)
        << failAt;
    EXPECT_EQ(Holding(), held) << failAt;
  }
}

TEST_F(VfAdapterTest, AVfLivesBesideItsParentAndGivesEverythingBack) {
  ASSERT_EQ(VekInitializeAdapter(locations[1], nullptr, &vf, kFlags), VEK_SUCCESS);
  AdapterStructure* a = _VekHandleToStructurePtr(vf);
  GeldaAdapterInterface* block = _VekGeldaInterface(a);
  EXPECT_EQ(a->MacType, 63u);
  EXPECT_EQ(a->Vf.Marker, 1);
  EXPECT_EQ(a->Vf.VfNumber, 1u);
  ASSERT_NE(a->Vf.ParentHandle, nullptr);
  EXPECT_NE(a->Vf.ParentHandle, pf);
  EXPECT_EQ(a->Vf.ParentHandle->InitFlags, 0u);  // the parent is opened with flags 0
  EXPECT_EQ(a->RegisterWindowPhysical, vfs->sriov->WindowBase(1, 0));
  EXPECT_EQ(a->MsixTablePhysical, vfs->sriov->WindowBase(1, 3));
  EXPECT_EQ(VekGetTxQueueCount(vf), 2u);
  EXPECT_EQ(VekGetRxQueueCount(vf), 2u);
  EXPECT_EQ(a->Stopped, 1);
  EXPECT_EQ(a->Functions.StartAdapter, _VekGeldaVirtStartAdapter);
  EXPECT_EQ(a->Functions.ReadMacRegister32, _VekGeldaVirtReadMacRegister32);
  EXPECT_EQ(a->Functions.ReadPhyRegister16, nullptr);  // slots the VF has not stay empty
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  EXPECT_EQ(a->MaxPacketSize, largest < 9216 ? largest : 9216);

  // Start: the hardware set-up with the reset handshake, then the rings.
  uint64_t startMs = NowMs();
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  EXPECT_GE(NowMs() - startMs, 500u);  // the stop before it
  EXPECT_EQ(a->Stopped, 0);
  EXPECT_EQ(a->HardwareInitialized, 1);
  EXPECT_EQ(vfs->resets[1], 1u);
  ASSERT_FALSE(vfs->requests.empty());
  EXPECT_EQ(vfs->requests[0].first, 1u);
  EXPECT_EQ(vfs->requests[0].second[0], 1u);  // the reset message
  const uint8_t expected[6] = {0x02, 0x1B, 0x21, 0x40, 0x50, 0x61};
  EXPECT_EQ(memcmp(block->Hw.perm_mac_addr, expected, 6), 0);
  for (uint32_t q = 0; q < 2; ++q) {
    GeldaRxControlStructure& rx = block->RxControl[q];
    GeldaTxControlStructure& tx = block->TxControl[q];
    EXPECT_EQ(rx.DescriptorType, 1u) << q;
    EXPECT_EQ(tx.DescriptorType, 1u) << q;
    EXPECT_EQ(VfRegister(1, 0x2800 + 0x100 * q), static_cast<uint32_t>(rx.RingPhysicalAddress));
    EXPECT_EQ(VfRegister(1, 0x3800 + 0x100 * q), static_cast<uint32_t>(tx.RingPhysicalAddress));
  }
  EXPECT_EQ(VfRegister(1, 0x2818), 0u);  // a VF's receive tail is left to the unit enable
  uint32_t buffer = largest < 16384 ? largest : 16384;
  uint32_t srrctl = 0x82000000u | (buffer > 2048 ? buffer / 1024 : 0);
  EXPECT_EQ(VfRegister(1, 0x280C), srrctl);
  // The pool register is outside the window: refused, nothing written.
  for (const emu::RegisterAccess& access : vfs->Window(1)->log) {
    EXPECT_NE(access.offset, 0x5AD0u);
  }
  EXPECT_EQ(dev->Peek(0x5AD0) & 0x59010000, 0u);

  // A second start does nothing.
  size_t requests = vfs->requests.size();
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(vfs->requests.size(), requests);

  // The receive unit through the parent; stop takes the queues down.
  ASSERT_EQ(VekSetReceiveUnit(vf, 1), VEK_SUCCESS);
  EXPECT_EQ(VekIsQueueEnabled(vf, 0, 0), 1);
  EXPECT_EQ(VfRegister(1, 0x2818), block->RxControl[0].DescriptorCount - 1);
  ASSERT_EQ(VekStopAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(VekIsQueueEnabled(vf, 0, 0), 0);
  EXPECT_EQ(a->Stopped, 1);

  // Descriptor types: only advanced; a changed queue gets its defaults again.
  block->RxControl[0].DescriptorType = 0;
  vfs->Window(1)->Write(0x280C, 0, 4);
  ASSERT_EQ(VekSetRxDescriptorType(vf, 0), VEK_SUCCESS);
  EXPECT_EQ(block->RxControl[0].DescriptorType, 1u);
  EXPECT_EQ(VfRegister(1, 0x280C), srrctl);
  ASSERT_EQ(VekSetTxDescriptorType(vf, 0), VEK_SUCCESS);
  EXPECT_EQ(VekGetTxDescriptorType(vf), 1u);

  // Reset: the hardware set-up again.
  ASSERT_EQ(VekResetAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(vfs->resets[1], 2u);
  EXPECT_EQ(a->Stopped, 0);

  // Release: the parent, the rings, both windows and the block go back.
  ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
  vf = nullptr;
  EXPECT_EQ(Holding(), held);
  EXPECT_EQ(vfs->resets[1], 3u);  // the release resets the VF
}

TEST_F(VfAdapterTest, WithoutTransmitAndReceiveTheVfOpensAndStartsBare) {
  ASSERT_EQ(VekInitializeAdapter(locations[0], nullptr, &vf, 0), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  GeldaAdapterInterface* block = _VekGeldaInterface(_VekHandleToStructurePtr(vf));
  EXPECT_EQ(block->RxControl[0].Ring, nullptr);
  EXPECT_EQ(vfs->resets[0], 0u);  // top byte 0: no hardware set-up
  // The link comes from the parent.
  LinkState state = {}, parentState = {};
  EXPECT_EQ(VekGetLinkState(vf, &state), VEK_SUCCESS);
  EXPECT_EQ(VekGetLinkState(pf, &parentState), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&state, &parentState, sizeof(state)), 0);
  ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
  vf = nullptr;
  EXPECT_EQ(Holding(), held);
}

// The PF driver in the emulator answers the VF's mail: acknowledged with
// the PF-ready bit, refused, or not at all; a reset reply other than the
// exact acknowledge teaches the VF no address.
TEST_F(VfAdapterTest, TheScriptedPfDriverAnswersTheVfsMail) {
  struct Mail {
    uint16_t unused;
    uint16_t length;
    uint32_t words[16];
  };
  vfs->driver.resetReply = 0xA0000001;
  ASSERT_EQ(VekInitializeAdapter(locations[2], nullptr, &vf, 0x20000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(vfs->resets[2], 1u);
  // The address stays the one read from the parent's receive address.
  uint8_t fromParent[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(vf, fromParent), VEK_SUCCESS);
  EXPECT_EQ(memcmp(_VekGeldaHw(vf)->perm_mac_addr, fromParent, 6), 0);
  const uint8_t replied[6] = {0x02, 0x1B, 0x21, 0x40, 0x50, 0x62};
  EXPECT_NE(memcmp(_VekGeldaHw(vf)->perm_mac_addr, replied, 6), 0);

  struct Case {
    const char* name;
    bool answers;
    bool refuse;
    VekStatus sent;
    uint32_t reply;
  } cases[] = {
      {"acknowledged", true, false, VEK_SUCCESS, 0xA0000005},
      {"refused", true, true, VEK_SUCCESS, 0x60000005},
      {"silent", false, false, VEK_TIMEOUT_ERROR, 0},
  };
  for (const Case& c : cases) {
    vfs->driver.answers = c.answers;
    vfs->driver.refused = c.refuse ? std::set<uint32_t>{5} : std::set<uint32_t>{};
    Mail mail = {};
    mail.length = 1;
    mail.words[0] = 5;
    EXPECT_EQ(VekSendVirtualMail(vf, &mail), c.sent) << c.name;
    mail = {};
    mail.length = 1;
    EXPECT_EQ(VekReceiveVirtualMail(vf, &mail), c.answers ? VEK_SUCCESS : VEK_TIMEOUT_ERROR)
        << c.name;
    EXPECT_EQ(mail.words[0], c.reply) << c.name;
    EXPECT_EQ(vfs->requests.back().first, 2u) << c.name;
  }
}

// Every allocation of the open failing in turn, the parent's open among
// them: whatever each answers, the VF's record given back leaves nothing
// held.
TEST_F(VfAdapterTest, AFailedOpenAtEachAllocationLeavesNothingHeld) {
  Blocks::Count() = 0;
  ASSERT_EQ(VekInitializeAdapter(locations[0], nullptr, &vf, kFlags), VEK_SUCCESS);
  unsigned allocations = Blocks::Count();
  ASSERT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
  vf = nullptr;
  unsigned failures = 0;
  for (unsigned failAt = 1; failAt <= allocations; ++failAt) {
    Blocks::Count() = 0;
    Blocks::FailAt() = failAt;
    VekStatus status = VekInitializeAdapter(locations[0], nullptr, &vf, kFlags);
    Blocks::FailAt() = 0;
    if (status != VEK_SUCCESS) {
      ++failures;
      if (vf != nullptr) {
        EXPECT_EQ(_VekHandleToStructurePtr(vf)->ModuleBlock, nullptr) << failAt;
      }
    }
    CloseVf();
    EXPECT_EQ(Holding(), held) << failAt;
  }
  EXPECT_GT(failures, 0u);
}

TEST_F(VfAdapterTest, AVfThatIsNotEnabledOrNotAVfIsNotOpened) {
  DeviceLocation below = locations[0];
  below.DeviceFunction = 0x0E;
  DeviceLocation fifth = locations[3];
  fifth.DeviceFunction = VEK_DEVICE_FUNCTION(17, 0);
  for (const DeviceLocation& location : {below, fifth}) {
    EXPECT_NE(VekInitializeAdapter(location, nullptr, &vf, kFlags), VEK_SUCCESS);
    CloseVf();
    EXPECT_EQ(Holding(), held);
  }
  // Straight to the module: a location below the first VF is refused
  // before anything is taken.
  VekAdapterHandle record = pf;
  VEK_DEVICE device = {};
  device.Tag = 0xA55A5AA5;
  EXPECT_EQ(_VekGeldaVirtInitializeAdapter(&below, &device, &record, kFlags), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(_VekGeldaVirtInitializeAdapter(&below, nullptr, &record, kFlags), 1u);
  EXPECT_EQ(Holding(), held);

  // VFs disabled: the locations scanned before name nothing now.
  ASSERT_EQ(VekEnableVirtualDevices(pf, 4, 0), VEK_SUCCESS);
  EXPECT_NE(VekInitializeAdapter(locations[0], nullptr, &vf, kFlags), VEK_SUCCESS);
  CloseVf();
  EXPECT_EQ(Holding(), held);
}

TEST(VfSettingsTest, ThePfDriverIsSilencedBySetting) {
  struct Case {
    const char* value;
    bool built;
    bool answers;
  } cases[] = {{"answers", true, true}, {"silent", true, false}, {"quiet", false, false}};
  for (const Case& c : cases) {
    emu::EmulatedPlatform platform;
    std::string error;
    bool built = emu::BuildScenario(
        platform, "reference",
        {"nic.gelda=ga16-copper@02:00.0", std::string("nic.gelda_pf_driver=") + c.value}, &error);
    ASSERT_EQ(built, c.built) << c.value << ": " << error;
    if (!built) {
      EXPECT_NE(error.find("nic.gelda_pf_driver"), std::string::npos);
      continue;
    }
    std::shared_ptr<emu::GeldaDevice> device = emu::FindGeldaDevice(platform, {0, 2, 0, 0});
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->vfs, nullptr);
    EXPECT_EQ(device->vfs->driver.answers, c.answers) << c.value;
  }
}

TEST(VfSupportTest, GenerationsFromGa16OnHaveVfs) {
  struct Case {
    uint16_t deviceId;
    bool supported;
  } cases[] = {{GELDA_DEV_GA16_10C9, true},
               {GELDA_DEV_GA16_VF_10CA, true},
               {GELDA_DEV_GA18_1521, true},
               {GELDA_DEV_GA15_10A7, false},
               {GELDA_DEV_GA04_100E, false}};
  for (const Case& c : cases) {
    VEK_DEVICE device = {};
    device.DeviceId = c.deviceId;
    EXPECT_EQ(_VekGeldaVirtIsSupportedVendorDevice(&device), c.supported) << std::hex << c.deviceId;
  }
  EXPECT_FALSE(_VekGeldaVirtIsSupportedVendorDevice(nullptr));
}

}  // namespace
}  // namespace geldatest
