// Module 5's carrying of the device's configuration into a new image: the
// PFA of a flat image (submodule search, immediate fields, PXE and IBA
// settings, MAC tables, the copy into the shadow RAM) and the 40-gigabit
// MAC fields of a structured one.

#include <gtest/gtest.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kWords = 0x8000;
constexpr uint32_t kPfaPlace = 0x6800;

// The first bank of a built image as words.
std::vector<uint16_t> Bank(const emu::QuarnImageConfig& config) {
  std::vector<uint8_t> image = emu::BuildQuarnImage(config);
  std::vector<uint16_t> words(kWords);
  for (uint32_t w = 0; w < kWords; ++w) {
    words[w] = static_cast<uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
  }
  return words;
}

std::vector<uint16_t> FlatBank() {
  emu::QuarnImageConfig config;
  config.flat = true;
  config.macBase[5] = 0x90;  // addresses of their own
  return Bank(config);
}

class QuarnPreserve : public QuarnAdapterTest {
 public:
  void SetUp() override { ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS); }
  // The value of an immediate field of the PFA at `pfa`, -1 when absent.
  static int Field(const std::vector<uint16_t>& image, uint16_t id) {
    const uint16_t* pfa = &image[image[0x40]];
    uint32_t i = 1;
    while (pfa[i] != 1) i += 2u + pfa[i + 1];
    const uint16_t* sub = pfa + i;
    for (uint32_t k = 1; k < sub[2]; k += 2) {
      if (sub[k + 2] == id) return sub[k + 3];
    }
    return -1;
  }
  // The data words of submodule `type` of the image's PFA.
  static std::vector<uint16_t> Sub(const std::vector<uint16_t>& image, uint16_t type) {
    const uint16_t* pfa = &image[image[0x40]];
    uint32_t i = 1;
    while (pfa[i] != type) i += 2u + pfa[i + 1];
    return std::vector<uint16_t>(pfa + i + 2, pfa + i + 2 + pfa[i + 1]);
  }
  std::vector<uint16_t> DeviceWords(uint32_t from, uint32_t count) {
    std::vector<uint16_t> out(count);
    EXPECT_EQ(VekReadEepromBuffer16(handle, from, count, out.data()), VEK_SUCCESS);
    return out;
  }
};

TEST_F(QuarnPreserve, PfaSubmoduleSearch) {
  struct Case {
    std::vector<uint16_t> pfa;  // word 0 is the length
    uint16_t type;
    VekStatus status;
    uint32_t at;  // where the found submodule begins
  };
  const Case cases[] = {
      {{9, 0, 2, 0xA, 0xB, 1, 2, 0xC, 0xD}, 1, VEK_SUCCESS, 5},
      {{9, 0, 2, 0xA, 0xB, 1, 2, 0xC, 0xD}, 7, 1, 0},
      {{9, 0, 2, 0xA, 0xB, 0xFFFF, 0, 0, 0}, 1, 1, 0},
      {{9, 0, 2, 0xA, 0xB, 1, 2, 0xC, 0xD}, 0xFFFF, 1, 0},
      // A first submodule of length 0 spoils the PFA whatever is searched.
      {{9, 0, 0, 1, 2, 0xC, 0xD, 0, 0}, 1, VEK_EEPROM_BAD_IMAGE, 0},
      {{9, 0, 0, 1, 2, 0xC, 0xD, 0, 0}, 0, VEK_EEPROM_BAD_IMAGE, 0},
      // As does one not shorter than the PFA.
      {{9, 0, 9, 0, 0, 0, 0, 0, 0}, 1, VEK_EEPROM_BAD_IMAGE, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> pfa = c.pfa;
    uint16_t* sub = nullptr;
    uint16_t length = 0;
    EXPECT_EQ(_VekQuarnFindPfaSubmoduleInBuffer(handle, c.type, pfa.data(),
                                                static_cast<uint32_t>(pfa.size()), &sub, &length),
              c.status)
        << c.type << " " << pfa[2];
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(sub, pfa.data() + c.at);
    }
  }
}

TEST_F(QuarnPreserve, PxeAndIbaGoIntoTheFlatImageAsMaskedBits) {
  std::vector<uint16_t> image = FlatBank();
  const std::vector<uint16_t> untouched = image;
  ASSERT_EQ(_VekQuarnKeepConfigInTransitionToFlat(handle, image.data(), kWords, nullptr, 0x20),
            VEK_SUCCESS);
  EXPECT_EQ(image, untouched) << "without kind 0x40 nothing is carried";
  // The device's PXE version is 0x1234, its IBA capabilities 0x0003.
  ASSERT_EQ(_VekQuarnKeepConfigInTransitionToFlat(handle, image.data(), kWords, nullptr, 0x40),
            VEK_SUCCESS);
  const struct {
    uint16_t id;
    int value;
  } expected[] = {{0x0A29, 0x1000}, {0x1E29, 0x0200}, {0x1429, 0x0034}, {0x1E2A, 1},
                  {0x322A, 2},      {0x142A, 0},      {0x462A, 0}};
  for (const auto& e : expected) EXPECT_EQ(Field(image, e.id), e.value) << e.id;
  // A current image given is the source instead of the device.
  std::vector<uint16_t> current(kWords, 0);
  current[0x32] = 0xF0FF;
  current[0x33] = 0xE03F;
  ASSERT_EQ(
      _VekQuarnKeepConfigInTransitionToFlat(handle, image.data(), kWords, current.data(), 0x40),
      VEK_SUCCESS);
  EXPECT_EQ(Field(image, 0x1E29), 0);
  EXPECT_EQ(Field(image, 0x1429), 0x00FF);
  EXPECT_EQ(Field(image, 0x3C2A), 0x2000);
  EXPECT_EQ(Field(image, 0x462A), 0xC000);
}

TEST_F(QuarnPreserve, ATransitionToFlatCarriesTheAddressesIntoThePfa) {
  std::vector<uint16_t> image = FlatBank();
  const std::vector<uint16_t> features = Sub(image, 0);
  ASSERT_EQ(_VekQuarnPreserveFieldsInTransitionToFlat(handle, 0, image.data(), kWords),
            VEK_SUCCESS);
  // The device's LAN table (4 words an entry) and SAN table, as they are.
  EXPECT_EQ(Sub(image, 15), DeviceWords(0x0279, 64));
  EXPECT_EQ(Sub(image, 17), DeviceWords(0x0601, 48));
  // Port 1's three words in the immediate fields.
  const std::vector<uint16_t> port = {0xA000, 0x107A, 0x2120};
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(image, static_cast<uint16_t>((10 + i) << 8 | 0x3C)), port[i]) << i;
  }
  // No feature configuration on the device: submodule 0 stays.
  EXPECT_EQ(Sub(image, 0), features);
  // The PFA is in the shadow RAM, and the checksum holds.
  const uint16_t length = image[image[0x40]];
  EXPECT_EQ(DeviceWords(kPfaPlace, length),
            std::vector<uint16_t>(&image[image[0x40]], &image[image[0x40]] + length));
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
}

TEST_F(QuarnPreserve, KeepingTheImagesFieldsOnlyCopiesThePfa) {
  std::vector<uint16_t> image = FlatBank();
  const std::vector<uint16_t> sent = image;
  ASSERT_EQ(_VekQuarnPreserveFieldsInTransitionToFlat(handle, 0x2 | 0x8, image.data(), kWords),
            VEK_SUCCESS);
  EXPECT_EQ(image, sent);
  const uint16_t length = image[image[0x40]];
  EXPECT_EQ(DeviceWords(kPfaPlace, length),
            std::vector<uint16_t>(&image[image[0x40]], &image[image[0x40]] + length));
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
}

TEST_F(QuarnPreserve, ADeviceTableOfAnotherLengthIsRefused) {
  quarn->SetSrWord(0x0600, 45);  // the SAN table's length word
  std::vector<uint16_t> image = FlatBank();
  const std::vector<uint16_t> before = DeviceWords(kPfaPlace, 16);
  EXPECT_EQ(_VekQuarnPreserveFieldsInTransitionToFlat(handle, 0, image.data(), kWords),
            VEK_EEPROM_BAD_IMAGE);
  EXPECT_EQ(DeviceWords(kPfaPlace, 16), before) << "nothing written to the shadow RAM";
}

TEST_F(QuarnPreserve, FortyGigabitMacFields) {
  emu::QuarnImageConfig config;
  config.macBase[5] = 0x90;
  const std::vector<uint16_t> fresh = Bank(config);
  // The device's k = 0x33 block (2 pairs: 4 words) holds its own values.
  for (uint16_t i = 0; i < 4; ++i) quarn->SetSrWord(0x0770 + i, static_cast<uint16_t>(0xD00 + i));
  std::vector<uint16_t> image = fresh;
  ASSERT_EQ(_VekQuarnPreserve40gMacAddresses(handle, image.data(), kWords), VEK_SUCCESS);
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(image[0x0770 + i], 0xD00 + i) << i;
  // Map versions not above 0x2047, or the other MacType: nothing carried.
  image = fresh;
  image[0x29] = 0x2047;
  const std::vector<uint16_t> oldMap = image;
  ASSERT_EQ(_VekQuarnPreserve40gMacAddresses(handle, image.data(), kWords), VEK_SUCCESS);
  EXPECT_EQ(image, oldMap);
  image = fresh;
  const uint64_t macType = handle->MacType;
  handle->MacType = QUARN_MACTYPE_QA04;
  EXPECT_EQ(_VekQuarnPreserve40gMacAddresses(handle, image.data(), kWords), VEK_SUCCESS);
  handle->MacType = macType;
  EXPECT_EQ(image, fresh);
}

}  // namespace
}  // namespace vektest
