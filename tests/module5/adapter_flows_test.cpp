// Module 5's whole-image updates beyond the structured one: the flat update
// and its bank indication, the two-stage transitions between the flat and
// the structured NVM (transition firmware, rearrangement, the carried
// addresses), and the structured update's handling of a module that is
// missing or refused.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint16_t kQa04Device = QUARN_DEV_QA04_37D0;
constexpr uint16_t kFlatBit = 0x1000;

class QuarnFlows : public QuarnAdapterTest {
 public:
  // Second-generation structured images need 8 MiB.
  static constexpr uint32_t kLarge = 0x800000;
  void OpenDevice(uint16_t deviceId, bool flat, bool anvm = false, uint32_t flash = 0x400000) {
    emu::QuarnControllerConfig config = QuarnOf(deviceId);
    config.flashSize = flash;
    config.flatNvm = flat;
    config.anvm = anvm;
    ASSERT_EQ(Open(config, kOwnQueue), VEK_SUCCESS);
  }
  static std::vector<uint8_t> Image(uint16_t deviceId, bool flat, uint8_t fill,
                                    uint32_t size = 0x400000) {
    emu::QuarnImageConfig config;
    config.size = size;
    config.deviceId = deviceId;
    config.flat = flat;
    config.fill = fill;
    config.macBase[5] = 0x90;  // addresses of the image's own
    return emu::BuildQuarnImage(config);
  }
  VekStatus Update(std::vector<uint8_t>& image, uint32_t flags) {
    return VekWriteSharedFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()),
                                      flags, nullptr);
  }
  // Whether the device's module `id` holds what the image has.
  bool ModuleMatches(const std::vector<uint8_t>& image, uint32_t id) {
    uint8_t* in = nullptr;
    uint32_t size = 0;
    if (VekGetModuleFromComboImage(handle, id, const_cast<uint8_t*>(image.data()),
                                   static_cast<uint32_t>(image.size()), &in,
                                   &size) != VEK_SUCCESS) {
      return false;
    }
    std::vector<uint8_t> device(size);
    return VekReadFlashModule(handle, id, 0, device.data(), size) == VEK_SUCCESS &&
           memcmp(device.data(), in, size) == 0;
  }
  std::vector<uint8_t> Lan(uint32_t pf) {
    std::vector<uint8_t> mac(6, 0);
    EXPECT_EQ(VekReadMacAddressFromEepromByIndex(handle, 4, mac.data(), pf), VEK_SUCCESS);
    return mac;
  }
};

TEST_F(QuarnFlows, AFlatUpdateReportsWhatTheBankSwitchNeeds) {
  struct Case {
    uint8_t indication;
    VekStatus status;
  };
  // The command-flags byte of the firmware's event after module 13.
  const Case cases[] = {{0, VEK_POWER_CYCLE_NEEDED}, {1, VEK_REBOOT_NEEDED}, {0xFF, VEK_SUCCESS}};
  for (const Case& c : cases) {
    OpenDevice(kQa04Device, true);
    quarn->nvm.bankIndicationFlags = c.indication;
    std::vector<uint8_t> image = Image(kQa04Device, true, 4);
    EXPECT_EQ(Update(image, 0), c.status) << int(c.indication);
    EXPECT_TRUE(ModuleMatches(image, 7));
    EXPECT_TRUE(ModuleMatches(image, 13));
    EXPECT_FALSE(quarn->nvm.owned);
  }
}

TEST_F(QuarnFlows, AFlatUpdateCanLeaveModule7) {
  OpenDevice(kQa04Device, true);
  std::vector<uint8_t> image = Image(kQa04Device, true, 4);
  ASSERT_EQ(Update(image, 0x4), VEK_SUCCESS);
  EXPECT_FALSE(ModuleMatches(image, 7));
  EXPECT_TRUE(ModuleMatches(image, 13));
}

TEST_F(QuarnFlows, ATransitionToFlatLoadsTheTransitionFirmwareAndKeepsTheAddresses) {
  struct Case {
    uint32_t failedRearrangements;
    VekStatus status;
  };
  // A rearrangement that fails twice still ends in the third attempt.
  const Case cases[] = {{0, VEK_SUCCESS}, {1, VEK_SUCCESS}, {2, VEK_SUCCESS}};
  for (const Case& c : cases) {
    OpenDevice(kQa04Device, false);
    quarn->nvm.rearrangeAttemptsToFail = c.failedRearrangements;
    const std::vector<uint8_t> lan = Lan(1);
    std::vector<uint8_t> image = Image(kQa04Device, true, 6);
    EXPECT_EQ(Update(image, 0), c.status) << c.failedRearrangements;
    EXPECT_TRUE(quarn->nvm.transitionFirmware);
    EXPECT_NE(quarn->SrWord(0) & kFlatBit, 0) << "the device's NVM is flat";
    EXPECT_EQ(Lan(1), lan) << "the device's address is carried into the PFA";
    EXPECT_FALSE(quarn->nvm.owned);
  }
}

TEST_F(QuarnFlows, RearrangementGivesUpAfterThreeAttempts) {
  OpenDevice(kQa04Device, false);
  quarn->nvm.rearrangeAttemptsToFail = 3;
  std::vector<uint8_t> image = Image(kQa04Device, true, 6);
  EXPECT_NE(Update(image, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->SrWord(0) & kFlatBit, 0) << "the device stays structured";
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnFlows, ATransitionToStructuredNeedsTheTransitionFirmware) {
  OpenDevice(kQa04Device, true, false, kLarge);
  std::vector<uint8_t> image = Image(kQa04Device, false, 8, kLarge);
  EXPECT_EQ(Update(image, 0), VEK_FLASH_BAD_IMAGE);
  EXPECT_NE(quarn->SrWord(0) & kFlatBit, 0);
  EXPECT_EQ(quarn->CommandsOf(0x0703), 0u) << "nothing rearranged or written";
  // The emulated rearrangement only turns the flat marker, so the device
  // starts from the structured layout with the marker set.
  OpenDevice(kQa04Device, false, false, kLarge);
  quarn->SetSrWord(0, quarn->SrWord(0) | kFlatBit);
  quarn->nvm.transitionFirmware = true;
  const std::vector<uint8_t> lan = Lan(2);
  ASSERT_EQ(Update(image, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->SrWord(0) & kFlatBit, 0);
  EXPECT_TRUE(ModuleMatches(image, 7));
  EXPECT_EQ(Lan(2), lan);
}

TEST_F(QuarnFlows, AStructuredUpdateNamesTheModuleItFailedOn) {
  OpenDevice(QUARN_DEV_QA01_1572, false);
  quarn->nvm.readOnlyModules.insert(0x0B);  // module 19's pointer word
  std::vector<uint8_t> image = Image(QUARN_DEV_QA01_1572, false, 8);
  EXPECT_EQ(Update(image, 0), 0xC86A2F00u | 19);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnFlows, AStructuredImageWithoutMetadataSkipsIt) {
  OpenDevice(QUARN_DEV_QA01_1572, false, true);
  std::vector<uint8_t> image = Image(QUARN_DEV_QA01_1572, false, 8);  // no module 12
  ASSERT_EQ(Update(image, 0x20), VEK_SUCCESS);
  EXPECT_TRUE(ModuleMatches(image, 19));
}

}  // namespace
}  // namespace vektest
