// Virtual functions: SR-IOV on a PF, the virtual locations it lists and
// their device information, and a VF adapter opened on one: its translated
// register access, reset through the mailbox with the PF driver's reply,
// its requests to the PF driver, link, statistics, mail and release.

#include <string.h>

#include "tests/module3/tervo_fixture.h"
#include "tests/support/extended_capability.h"

namespace vektest {
namespace {

class VfTest : public TervoTest {
 public:
  uint32_t Config(uint32_t dword) { return nic->function->Get32(4 * dword); }

  // Enables `count` VFs on the PF and returns the first one's location.
  DeviceLocation EnableAndList(uint32_t count) {
    EXPECT_EQ(VekEnableVirtualDevices(handle, count, 1), VEK_SUCCESS);
    std::vector<DeviceLocation> list(64);
    uint32_t n = static_cast<uint32_t>(list.size());
    EXPECT_EQ(VekScanForEnabledVirtualDevices(handle, list.data(), &n), VEK_SUCCESS);
    return list[0];
  }
  // The PF opened, VFs enabled and VF 0 opened beside it.
  void OpenVf(const char* preset = "tervo-ta02-sfp", uint32_t flags = 0x40000000,
              const BoardTweak& tweak = {}) {
    Start(preset, [&tweak](emu::TervoBoard& s) {
      s.vfFunctions = 2;
      if (tweak) tweak(s);
    });
    OpenOk();
    DeviceLocation at = EnableAndList(2);
    ASSERT_EQ(VekInitializeAdapter(at, nullptr, &vf, flags), VEK_SUCCESS);
  }
  void TearDown() override {
    if (vf != nullptr && VEK_HANDLE_VALID(vf)) {
      EXPECT_EQ(VekReleaseAdapter(vf), 0u);
    }
    vf = nullptr;
    TervoTest::TearDown();
  }
  VekAdapterHandle vf = nullptr;
};

TEST_F(VfTest, EnablingSrIov) {
  Start("tervo-ta02-sfp");
  OpenOk();
  uint8_t pfAddress[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, pfAddress), VEK_SUCCESS);
  EXPECT_EQ(VekEnableVirtualDevices(handle, 100, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(92) & 0xFFFF, 64u) << "100 asked gives 64";
  EXPECT_EQ(Config(90) & 0x9, 0x9u);
  EXPECT_EQ(Block()->VfCount, 64u);
  EXPECT_EQ(nic->Get(0x5818) & 0xA, 0xAu);
  EXPECT_EQ(nic->Get(0xA600) & 1, 1u);
  EXPECT_EQ(nic->Get(0xA608 + 8 * 33), 1u << 1) << "VF 33's pool bit";
  EXPECT_EQ(nic->vfConfig[(5u << 16) | 4] & 0x4, 0x4u) << "VF 5 may master the bus";
  uint8_t entry[6] = {};
  uint64_t pool = 0;
  uint8_t valid = 0;
  ASSERT_EQ(VekGetRarEntry(handle, 3, entry, &pool, &valid), VEK_SUCCESS);
  EXPECT_EQ(entry[2], static_cast<uint8_t>(pfAddress[2] + 3));
  EXPECT_EQ(memcmp(entry + 3, pfAddress + 3, 3), 0);

  // VFs are there: a second enable keeps NumVFs but takes the new count.
  EXPECT_EQ(VekEnableVirtualDevices(handle, 8, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(92) & 0xFFFF, 64u);
  EXPECT_EQ(Block()->VfCount, 8u);

  EXPECT_EQ(VekEnableVirtualDevices(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(Config(92) & 0xFFFF, 0u);
  EXPECT_EQ(Config(90) & 0x9, 0u);
  EXPECT_EQ(Block()->VfCount, 0u);
  EXPECT_EQ(nic->Get(0x11000) & 3, 0u);
}

// The SR-IOV capability is where the extended capability list has it, not
// at a fixed offset; a function without one has no VFs to enable.
TEST_F(VfTest, TheSrIovCapabilityIsFoundOnTheExtendedList) {
  Start("tervo-ta02-sfp");
  emu::PciFunction& function = *nic->function;
  ASSERT_TRUE(test_support::MoveExtendedCapability(function, 0x10, 0x200, 0x40));
  function.Set32(0x214, 0x180u | 4u << 16);  // stride 4
  OpenOk();
  EXPECT_EQ(VekGetNoOfVfsSupported(handle), 64u);
  ASSERT_EQ(VekEnableVirtualDevices(handle, 3, 1), VEK_SUCCESS);
  EXPECT_EQ(Config(0x210 / 4) & 0xFFFF, 3u);
  EXPECT_EQ(Config(0x208 / 4) & 0x9, 0x9u);
  EXPECT_EQ(Config(92), 0u) << "nothing written at the old place";
  EXPECT_EQ(Config(90), 0u);
  DeviceLocation list[3] = {};
  uint32_t n = 3;
  ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list, &n), VEK_SUCCESS);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(list[2].DeviceFunction, 48 + 2 * 4) << "the capability's stride";
  ASSERT_EQ(VekEnableVirtualDevices(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(Config(0x210 / 4) & 0xFFFF, 0u);
  EXPECT_EQ(Config(0x208 / 4) & 0x9, 0u);

  // Without the capability: nothing to enable, nothing written.
  function.Set32(0x200, 0x000Bu | 1u << 16);
  EXPECT_EQ(VekGetNoOfVfsSupported(handle), 0u);
  EXPECT_EQ(VekEnableVirtualDevices(handle, 3, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(Config(0x210 / 4) & 0xFFFF, 0u);
  EXPECT_EQ(Config(92), 0u);
}

TEST_F(VfTest, ListedLocationsAndTheirDeviceInformation) {
  Start("tervo-ta02-sfp");
  OpenOk();
  uint32_t n = 7;
  EXPECT_EQ(VekScanForEnabledVirtualDevices(handle, nullptr, &n), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(VekEnableVirtualDevices(handle, 3, 1), VEK_SUCCESS);
  DeviceLocation list[4] = {};
  n = 2;
  EXPECT_EQ(VekScanForEnabledVirtualDevices(handle, list, &n), VEK_NOT_ENOUGH_SPACE)
      << "the capacity is too small";
  EXPECT_EQ(n, 3u);
  n = 4;
  ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list, &n), VEK_SUCCESS);
  ASSERT_EQ(n, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DeviceLocation& l = list[i];
    EXPECT_EQ(l.DeviceFunction, 48 + 2 * i);
    EXPECT_EQ(l.Bus, Record()->Location.Bus);
    EXPECT_EQ(l.Virtual, 1);
    EXPECT_EQ(l.ModuleNumber, 3);
    EXPECT_TRUE(VekIsDeviceLocationAVekDeviceLocation(&l));
    uint64_t first = 0;
    memcpy(&first, &l, 8);
    EXPECT_EQ(_VekTervoGetVfNumber(first), 16 + i);
    VEK_DEVICE device = {};
    EXPECT_EQ(VekGetDeviceInformation(l, &device), VEK_SUCCESS);
    EXPECT_EQ(device.DeviceId, TERVO_DEV_TA02_VF_10ED);
  }
  // 64 enabled: the device byte holds 40 of them.
  ASSERT_EQ(VekEnableVirtualDevices(handle, 0, 0), VEK_SUCCESS);
  ASSERT_EQ(VekEnableVirtualDevices(handle, 64, 1), VEK_SUCCESS);
  std::vector<DeviceLocation> all(64);
  n = 64;
  EXPECT_EQ(VekScanForEnabledVirtualDevices(handle, all.data(), &n), VEK_SUCCESS);
  EXPECT_EQ(n, 40u);
  EXPECT_EQ(all[39].DeviceFunction, 126);
}

TEST_F(VfTest, DeviceInformationByParentGeneration) {
  struct Case {
    const char* preset;
    VekStatus status;
    uint16_t device;
  } cases[] = {{"tervo-ta04-copper", VEK_SUCCESS, TERVO_DEV_TA04_VF_1515},
               {"tervo-ta05-copper", VEK_INVALID_PCI_SLOT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset);
    OpenOk();
    DeviceLocation at = EnableAndList(1);
    VEK_DEVICE device = {};
    EXPECT_EQ(VekGetDeviceInformation(at, &device), c.status);
    EXPECT_EQ(device.DeviceId, c.device);
    EXPECT_EQ(VekEnableVirtualDevices(handle, 0, 0), VEK_SUCCESS);
    Release();
  }
}

TEST_F(VfTest, OpenStartAndTranslatedRegisters) {
  OpenVf();
  AdapterStructure* v = _VekHandleToStructurePtr(vf);
  EXPECT_EQ(v->Vf.VfNumber, 16u);
  EXPECT_NE(v->Vf.ParentHandle, nullptr);
  EXPECT_EQ(v->RegisterWindow, v->Vf.ParentHandle->RegisterWindow) << "the parent's window";
  EXPECT_EQ(_VekTervoHw(vf)->mac.type, static_cast<uint32_t>(TERVO_MAC_TA02_VF));

  // VF 0's registers are the PF's of queue 0; unknown offsets pass.
  nic->Set(0x1028, 0x1234);
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(vf, 0x1028, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x1234u);
  nic->Set(0x5080, 0x40000000);
  EXPECT_EQ(VekReadMacRegister32(vf, 0x5080, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x40000000u);

  // The start initialises: the reset goes to the PF driver, whose reply
  // carries the VF's address.
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  ASSERT_FALSE(nic->vfRequests.empty());
  EXPECT_EQ(nic->vfRequests[0][0], 1u);
  TervoHw* hw = _VekTervoHw(vf);
  const uint8_t expected[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0x00};
  EXPECT_EQ(memcmp(hw->mac.perm_addr, expected, 6), 0);
  EXPECT_EQ(memcmp(hw->mac.addr, expected, 6), 0);
  EXPECT_EQ(hw->mbx.timeout, 2000u);
  EXPECT_EQ(v->HardwareInitialized, 1);

  // Its address as the PF programmed it: receive-address entry 1.
  uint8_t address[6] = {}, entry[6] = {};
  uint64_t pool = 0;
  uint8_t valid = 0;
  ASSERT_EQ(VekGetRarEntry(handle, 1, entry, &pool, &valid), VEK_SUCCESS);
  EXPECT_EQ(VekReadAdapterMacAddress(vf, address), VEK_SUCCESS);
  EXPECT_EQ(memcmp(address, entry, 6), 0);

  // The receive unit enables queue 0 of the VF: PF queue 0 here.
  EXPECT_EQ(VekSetReceiveUnit(vf, 1), VEK_SUCCESS);
  EXPECT_NE(nic->Get(0x1028) & 0x02000000, 0u);
  EXPECT_EQ(VekResetAdapter(vf), VEK_SUCCESS);
  EXPECT_EQ(nic->vfRequests.size(), 2u) << "a reset initialises again";
}

TEST_F(VfTest, ReleaseStopsTheVfBeforeTheParentGoes) {
  OpenVf();
  ASSERT_EQ(VekSetReceiveUnit(vf, 1), VEK_SUCCESS);
  ASSERT_NE(nic->Get(0x1028) & 0x02000000, 0u);
  ASSERT_EQ(VekReleaseAdapter(vf), 0u);
  vf = nullptr;
  EXPECT_EQ(nic->Get(0x1028) & 0x02000000, 0u) << "no queue left enabled";
}

TEST_F(VfTest, RequestsToThePfDriver) {
  OpenVf("tervo-ta02-sfp", 0x40000000, [](emu::TervoBoard& s) { s.pfDriver.vlanAck = false; });
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  TervoHw* hw = _VekTervoHw(vf);
  uint8_t address[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  EXPECT_EQ(tervo_set_rar(hw, 0, address, 0, 1), TERVO_ERR_MBX) << "the PF refuses";
  EXPECT_EQ(memcmp(hw->mac.addr, hw->mac.perm_addr, 6), 0) << "the address goes back";
  EXPECT_EQ(nic->vfRequests.back()[0] & 0xFFFF, 2u);

  EXPECT_EQ(tervo_set_vfta(hw, 100, 0, true, false), static_cast<int32_t>(0x40000000));
  EXPECT_EQ(nic->vfRequests.back()[1], 100u);
  EXPECT_EQ(tervovf_negotiate_api_version(hw, 2), TERVO_SUCCESS);
  EXPECT_EQ(hw->api_version, 2u);
  EXPECT_EQ(tervovf_rlpml_set_vf(hw, 9000), TERVO_SUCCESS);

  // 40 multicast addresses: 30 hashes in one 16-word message, all of it
  // reaching the VF's message memory.
  std::vector<uint8_t> list(40 * 6);
  for (size_t i = 0; i < 40; ++i) {
    list[6 * i] = 0x01;
    list[6 * i + 5] = static_cast<uint8_t>(i);
  }
  auto next = [](TervoHw*, uint8_t** cursor, uint32_t* pool) {
    uint8_t* a = *cursor;
    *cursor += 6;
    *pool = 0;
    return a;
  };
  EXPECT_EQ(tervo_update_mc_addr_list(hw, list.data(), 40, next, true), TERVO_SUCCESS);
  const std::vector<uint32_t>& mc = nic->vfRequests.back();
  EXPECT_EQ(mc[0], 3u | 30u << 16);
  uint16_t last = static_cast<uint16_t>(mc[15] >> 16);
  EXPECT_EQ(last, static_cast<uint16_t>(tervo_mta_vector(hw, &list[6 * 29])));

  // A link that is down ends the check before the mailbox is read.
  nic->Set(0x42A4, 0);
  hw->mac.get_link_status = 1;
  uint32_t speed = 0;
  bool up = true;
  size_t requests = nic->vfRequests.size();
  EXPECT_EQ(tervo_check_link(hw, &speed, &up, false), TERVO_SUCCESS);
  EXPECT_FALSE(up);
  EXPECT_EQ(nic->vfRequests.size(), requests);
}

TEST_F(VfTest, StatisticsLinkAndMail) {
  uint64_t counter = 0;
  uint32_t wraps = 0;
  _VekTervoVirtUpdateStat(&counter, 0xFFFFFFF0, &wraps);
  _VekTervoVirtUpdateStat(&counter, 0x10, &wraps);
  EXPECT_EQ(counter, 0x100000010ull);

  OpenVf();
  std::vector<uint8_t> buffer(1600);
  EXPECT_EQ(VekGetAdapterStatistics(vf, buffer.data(), 1599), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(VekGetAdapterStatistics(vf, buffer.data(), 1600), VEK_SUCCESS);
  EXPECT_EQ(VekUpdateTxRxStatistics(vf, 1, 1), VEK_SUCCESS);

  // The link change is reported once in the process.
  uint8_t first = VekHasLinkChanged(vf);
  uint8_t second = VekHasLinkChanged(vf);
  EXPECT_EQ(first + second, first) << "at most the first call reports it";
  EXPECT_EQ(second, 0);

  struct Mail {
    uint16_t unused;
    uint16_t words;
    uint32_t data[16];
  } mail = {0, 2, {4 | 1u << 16, 7}};
  EXPECT_EQ(VekSendVirtualMail(vf, &mail), VEK_SUCCESS);
  EXPECT_EQ(nic->vfRequests.back()[1], 7u);
  Mail reply = {0, 2, {}};
  EXPECT_EQ(VekReceiveVirtualMail(vf, &reply), VEK_SUCCESS);
  EXPECT_EQ(reply.data[0], 4 | 1u << 16 | 0x80000000u | 0x20000000u);

  // A PF driver that never answers.
  nic->board.pfDriver.answers = false;
  uint64_t start = NowUs();
  EXPECT_EQ(VekSendVirtualMail(vf, &mail), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 999u * 5000u);
  EXPECT_EQ(VekReceiveVirtualMail(vf, &reply), VEK_TIMEOUT_ERROR);
}

}  // namespace
}  // namespace vektest
