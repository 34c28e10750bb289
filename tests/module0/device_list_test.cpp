// Module 0's device list against itself and against what the module does
// with it: one generation label per MAC type and in the brand text, the
// medium the brand names, the rewritten ids, exactly the listed ids
// recognised, and an independent table of each quirk's devices.

#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/module0/gelda_fixture.h"
#include "vek/src/adapter/module_registry.h"

namespace geldatest {
namespace {

std::vector<GeldaDevice> Rows() {
  return std::vector<GeldaDevice>(Global_GeldaDevices,
                                  Global_GeldaDevices + Global_GeldaDeviceCount);
}

TEST(DeviceList, EachRowsLabelsAgree) {
  std::set<uint16_t> ids;
  std::map<uint32_t, std::string> labelOfType;
  for (const GeldaDevice& row : Rows()) {
    SCOPED_TRACE(testing::Message() << "device 0x" << std::hex << row.DeviceId);
    EXPECT_TRUE(ids.insert(row.DeviceId).second) << "listed twice";
    // The brand names the generation and the medium the row fixes.
    EXPECT_EQ(std::string(row.Brand).rfind(std::string("Gelda ") + row.Generation + " ", 0), 0u)
        << row.Brand;
    uint32_t named = strstr(row.Brand, "fibre")    ? GELDA_MEDIA_FIBER
                     : strstr(row.Brand, "SerDes") ? GELDA_MEDIA_SERDES
                     : strstr(row.Brand, "copper") ? GELDA_MEDIA_COPPER
                                                   : GELDA_MEDIA_UNKNOWN;
    EXPECT_EQ(row.Media, named) << row.Brand;
    if (row.RecognisedAs != 0) {
      // Rewritten before the lookup: the target has a type, the row none.
      EXPECT_EQ(row.MacType, GELDA_MAC_TYPE_NONE);
      const GeldaDevice* target = gelda_find_device(row.RecognisedAs);
      ASSERT_NE(target, nullptr);
      EXPECT_NE(target->MacType, GELDA_MAC_TYPE_NONE);
      EXPECT_STREQ(target->Generation, row.Generation);
      continue;
    }
    ASSERT_GE(row.MacType, GELDA_MAC_TYPE_GA01);
    ASSERT_LE(row.MacType, GELDA_MAC_TYPE_LAST);
    // One label per MAC type.
    auto [it, fresh] = labelOfType.emplace(row.MacType, row.Generation);
    EXPECT_EQ(it->second, row.Generation) << "type " << std::dec << int(row.MacType);
  }
  EXPECT_EQ(labelOfType.size(), size_t(GELDA_MAC_TYPE_LAST));
}

// Exactly the listed ids are the family's.
TEST(DeviceList, TheRecognisedIdsAreTheListedOnes) {
  const ModuleInterface& entries = *_VekGetModuleEntries(0);
  std::set<uint16_t> recognised;
  for (uint32_t device = 0; device <= 0xFFFF; ++device) {
    VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, static_cast<uint16_t>(device), 0, 0, 0};
    if (entries.IsSupportedDeviceFromVendorInfo(&info)) recognised.insert(info.DeviceId);
  }
  std::set<uint16_t> listed;
  for (const GeldaDevice& row : Rows()) listed.insert(row.DeviceId);
  EXPECT_EQ(recognised, listed);
}

// What each quirk's devices must be, written apart from the list.
TEST(DeviceList, EachQuirkHasItsDevices) {
  const std::map<uint32_t, std::set<uint16_t>> kQuirks = {
      {GELDA_QUIRK_FPGA_BOARD,
       {GELDA_DEV_GA15_F0E0, GELDA_DEV_GA16_F0E1, GELDA_DEV_GA17_F0E2, GELDA_DEV_GA20_F0F0,
        GELDA_DEV_GA12_F0F3, GELDA_DEV_GA18_F0F8, GELDA_DEV_GA18_F0F9, GELDA_DEV_TESK8LAN_F0FC,
        GELDA_DEV_TESK8LAN_F0FD}},
      {GELDA_QUIRK_HA07_LOW_POWER,
       {GELDA_DEV_VRK_HA07_1559, GELDA_DEV_VRK_HA07_155A, GELDA_DEV_VRK_HA07_15A2,
        GELDA_DEV_VRK_HA07_15A3}},
      {GELDA_QUIRK_PHY_TUNING, {GELDA_DEV_TESK8LAN_F0FE}},
      {GELDA_QUIRK_SW_CONFIG_BIT, {GELDA_DEV_TESK8LAN_104A, GELDA_DEV_TESK8LAN_104B}},
      {GELDA_QUIRK_CTRL_EXT_BIT17, {GELDA_DEV_GA06_1099, GELDA_DEV_GA06_10B5}},
      {GELDA_QUIRK_NO_RESET_FLUSH, {GELDA_DEV_GA17_0438}},
      {GELDA_QUIRK_FPGA_SETUP, {GELDA_DEV_GA12_F0F3}},
      {GELDA_QUIRK_NO_CABLE_LOOPBACK, {GELDA_DEV_TESK8LAN_F0FD}},
      {GELDA_QUIRK_CABLE_LOOPBACK_SPEED_8, {GELDA_DEV_GA17_F0E2}},
      {GELDA_QUIRK_TEVRAC_FIXED_SETUP, {GELDA_DEV_TESK8LAN_F0FC}},
      {GELDA_QUIRK_NO_CHIPSET_FLASH, {GELDA_DEV_TESK8LAN_F0FC, GELDA_DEV_TESK8LAN_F0FD}},
      {GELDA_QUIRK_LOOPBACK_1G_EXTERNAL, {GELDA_DEV_GA17_1510}},
      {GELDA_QUIRK_QUEUE_BIT12, {GELDA_DEV_GA15_F0E0}},
      {GELDA_QUIRK_LINK_1000_ONLY, {GELDA_DEV_GA19_1F40}},
      {GELDA_QUIRK_BACKPLANE_2500, {GELDA_DEV_GA19_1F45}},
      {GELDA_QUIRK_IMAGE_ONLY_FLASH, {GELDA_DEV_GA20_1531}},
      {GELDA_QUIRK_VIRTUAL_FUNCTION,
       {GELDA_DEV_GA16_VF_10CA, GELDA_DEV_GA16_VF_152D, GELDA_DEV_GA18_VF_1520,
        GELDA_DEV_GA18_VF_152F}},
      {GELDA_QUIRK_ONE_QUEUE,
       {GELDA_DEV_TESK8LAN_10DF, GELDA_DEV_VRKLAN_10EA, GELDA_DEV_VRKLAN_10EB,
        GELDA_DEV_TESK8LAN_1525}},
  };
  uint32_t all = 0;
  for (const auto& [quirk, want] : kQuirks) {
    SCOPED_TRACE(testing::Message() << "quirk 0x" << std::hex << quirk);
    EXPECT_EQ(quirk & all, 0u) << "one bit per quirk";
    all |= quirk;
    std::set<uint16_t> have;
    for (const GeldaDevice& row : Rows()) {
      if ((row.Quirks & quirk) != 0) have.insert(row.DeviceId);
    }
    EXPECT_EQ(have, want);
    for (uint16_t id : want) EXPECT_TRUE(gelda_device_has_quirk(id, quirk)) << id;
  }
  for (const GeldaDevice& row : Rows()) EXPECT_EQ(row.Quirks & ~all, 0u) << row.DeviceId;
  EXPECT_FALSE(gelda_device_has_quirk(0x1002, GELDA_QUIRK_FPGA_BOARD));
}

}  // namespace
}  // namespace geldatest
