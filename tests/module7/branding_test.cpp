// Branding of the Brisa module: every listed device id has its text, the
// table's rows stand in order, and an id the module does not know gets the
// fall-back row's.

#include <gtest/gtest.h>

#include <iterator>

#include "vek.h"
#include "vek/adapters/module7/brisa_i.h"
#include "vek/adapters/module7/shared/brisa_devices.h"

namespace {

VendorInformation Identity(uint16_t device_id) {
  VendorInformation identity = {};
  identity.VendorId = VEK_MAKER_PCI_VENDOR_ID;
  identity.DeviceId = device_id;
  identity.SubsystemVendorId = 0x1234;
  identity.SubsystemId = 0x0042;
  identity.RevisionId = 0x03;
  return identity;
}

std::string Branding(VendorInformation identity) {
  char text[128] = {};
  uint32_t capacity = sizeof text;
  EXPECT_EQ(_VekGetDeviceBrandingStringModule7FromVendorInfo(&identity, text, &capacity),
            VEK_SUCCESS);
  return text;
}

TEST(BrisaBrandingTest, EveryListedDeviceIdHasItsTextAndOnlyItsGenerationsAreRecognised) {
  for (const BrisaDeviceRow& row : Global_BrisaDevices) {
    SCOPED_TRACE(testing::Message() << std::hex << row.device_id);
    VendorInformation identity = Identity(row.device_id);
    EXPECT_EQ(_VekIsSupportedDeviceModule7FromVendorInfo(&identity),
              row.mac_type != BRISA_MAC_UNKNOWN);
    EXPECT_EQ(Branding(identity), row.text);
    EXPECT_NE(Branding(identity), VEK_UNKNOWN_DEVICE_TEXT);
  }
  VendorInformation unknown = Identity(0x1591);
  ASSERT_FALSE(_VekIsSupportedDeviceModule7FromVendorInfo(&unknown));
  EXPECT_EQ(Branding(unknown), VEK_UNKNOWN_DEVICE_TEXT);
}

TEST(BrisaBrandingTest, TheTableHasItsRowsInOrder) {
  // Written out here rather than taken from the device list: a row the list
  // makes wrongly, or in another place, shows.
  const uint16_t expected[] = {BRISA_DEV_BRANDED_18E4, BRISA_DEV_BRANDED_18ED, BRISA_DEV_FPGA_F0A5,
                               BRISA_DEV_FPGA_F0A6, BRISA_DEV_PRODUCTION_1590};
  size_t rows = 1;
  while (Global_Module7AdapterLookupTable[rows - 1].VendorId != 0xFFFF) ++rows;
  ASSERT_EQ(rows, std::size(expected) + 1);
  for (size_t i = 0; i < rows; ++i) {
    SCOPED_TRACE(i);
    const AdapterLookupEntry& row = Global_Module7AdapterLookupTable[i];
    bool fallback = i == std::size(expected);
    EXPECT_EQ(row.VendorId, fallback ? 0xFFFF : VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(row.DeviceId, fallback ? 0xFFFF : expected[i]);
    EXPECT_EQ(row.SubsystemVendorId, 0xFFFF);
    EXPECT_EQ(row.SubsystemId, 0xFFFF);
    EXPECT_EQ(row.RevisionId, 0xFF);
    EXPECT_EQ(row.Filler, 0xFF);
    EXPECT_STREQ(row.FamilyString, fallback ? "" : "Brisa");
  }
  EXPECT_STREQ(Global_Module7AdapterLookupTable[rows - 1].BrandingString, VEK_UNKNOWN_DEVICE_TEXT);
}

}  // namespace
