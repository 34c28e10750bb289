// Branding of the Brisa module: every device id that recognition accepts
// has a text of its own, and an id the module does not know gets the
// fall-back row's.

#include <gtest/gtest.h>

#include "vek.h"
#include "vek/adapters/module7/brisa_i.h"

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

TEST(BrisaBrandingTest, EveryRecognisedDeviceIdHasATextOfItsOwn) {
  // The ids come from recognition's own table.
  for (const BrisaDeviceIdRow& row : Global_BrisaDeviceIds) {
    SCOPED_TRACE(testing::Message() << std::hex << row.device_id);
    VendorInformation identity = Identity(row.device_id);
    ASSERT_TRUE(_VekIsSupportedDeviceModule7FromVendorInfo(&identity));
    EXPECT_NE(Branding(identity), VEK_UNKNOWN_DEVICE_TEXT);
  }
  VendorInformation unknown = Identity(0x1591);
  ASSERT_FALSE(_VekIsSupportedDeviceModule7FromVendorInfo(&unknown));
  EXPECT_EQ(Branding(unknown), VEK_UNKNOWN_DEVICE_TEXT);
}

}  // namespace
