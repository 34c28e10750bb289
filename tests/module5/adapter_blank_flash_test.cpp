// Module 5's whole-flash programming without the firmware's NVM commands:
// onto an erased flash, over an image already in the flash (addresses kept,
// checksum recomputed from the flash), without the erase, and the checksum
// of a flash whose banks are both marked valid. An image is read back
// before the write answers.

#include <gtest/gtest.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kBank = 0x10000;
constexpr uint32_t kWords = 0x8000;

uint16_t Word(const std::vector<uint8_t>& f, uint32_t bank, uint32_t word) {
  return static_cast<uint16_t>(f[bank + 2 * word] | f[bank + 2 * word + 1] << 8);
}

class QuarnBlankProgramming : public QuarnAdapterTest {
 public:
  // A blank-mode controller whose flash holds `inFlash` (empty: erased);
  // a qa05 programs its flash raw under a debug firmware.
  void OpenBlank(const std::vector<uint8_t>& inFlash, uint16_t deviceId = QUARN_DEV_QA01_1572) {
    emu::QuarnControllerConfig config = QuarnOf(deviceId);
    if (deviceId == QUARN_DEV_QA01_1572) {
      config.blankNvm = true;
    } else {
      config.debugFirmware = true;
    }
    config.image = inFlash;
    ASSERT_EQ(Open(config, kOwnQueue), VEK_SUCCESS);
  }
  static std::vector<uint8_t> Image(uint8_t fill, uint8_t macLast, uint8_t activeBank = 1) {
    emu::QuarnImageConfig config;
    config.fill = fill;
    config.macBase[5] = macLast;
    config.activeBank = activeBank;
    return emu::BuildQuarnImage(config);
  }
  VekStatus Write(std::vector<uint8_t>& image, uint32_t flags) {
    return VekWriteFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()), flags,
                                nullptr);
  }
  void WriteOverAByteNotErased(uint16_t deviceId);
  std::vector<uint8_t> Lan0() {
    std::vector<uint8_t> mac(6, 0);
    EXPECT_EQ(VekReadMacAddressFromEepromByIndex(handle, 4, mac.data(), 0), VEK_SUCCESS);
    return mac;
  }
};

TEST_F(QuarnBlankProgramming, AnErasedFlashTakesTheImageAsItIs) {
  OpenBlank({});
  std::vector<uint8_t> image = Image(5, 0x40);
  // A checksum word the image gets wrong stays wrong: nothing is recomputed
  // on a flash that held no image.
  image[0x7E] ^= 0x5A;
  const std::vector<uint8_t> sent = image;
  ASSERT_EQ(Write(image, 0), VEK_SUCCESS);
  EXPECT_EQ(image, sent) << "no addresses carried into the image";
  EXPECT_EQ(quarn->Flash(), sent);
}

TEST_F(QuarnBlankProgramming, AnImageOverAnImageKeepsTheAddressesAndTheChecksum) {
  const std::vector<uint8_t> old = Image(1, 0x77);
  OpenBlank(old);
  const std::vector<uint8_t> before = Lan0();
  std::vector<uint8_t> image = Image(5, 0x40);
  ASSERT_EQ(Write(image, 0), VEK_SUCCESS);
  EXPECT_EQ(Lan0(), before) << "the device's address is carried over";
  const std::vector<uint8_t>& f = quarn->Flash();
  EXPECT_EQ(Word(f, 0, 0x3F), emu::QuarnImageChecksum(f, 0, kWords));
  // Flags 0x2: the image's addresses, and no checksum update.
  image = Image(6, 0x40);
  image[0x7E] ^= 0x5A;
  const std::vector<uint8_t> sent = image;
  ASSERT_EQ(Write(image, 0x2), VEK_SUCCESS);
  EXPECT_EQ(quarn->Flash(), sent);
}

// Flag 0x1 says the caller erased the flash: the image's 0xFF bytes are not
// written. Over a byte that was not erased the image does not read back and
// the write fails, on the qa01's EMP writer and on the qa05's SPI writer;
// with the erase it takes.
void QuarnBlankProgramming::WriteOverAByteNotErased(uint16_t deviceId) {
  std::vector<uint8_t> old(0x400000, 0xFF);
  old[0x300000] = 0x12;  // 0xFF in every built image
  old[0x300001] = 0x34;
  OpenBlank(old, deviceId);
  std::vector<uint8_t> image = Image(5, 0x40);
  ASSERT_EQ(image[0x300000], 0xFF);
  EXPECT_EQ(Write(image, 0x1), VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(quarn->Flash()[0x300000], 0x12) << "0xFF bytes are not written";
  EXPECT_EQ(quarn->Flash()[0x10], image[0x10]);
  ASSERT_EQ(Write(image, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->Flash()[0x300000], 0xFF);
  EXPECT_EQ(quarn->Flash()[0x300001], 0xFF);
}

TEST_F(QuarnBlankProgramming, AnImageOverAByteNotErasedFailsOnTheQa01) {
  WriteOverAByteNotErased(QUARN_DEV_QA01_1572);
}

TEST_F(QuarnBlankProgramming, AnImageOverAByteNotErasedFailsOnTheQa05) {
  WriteOverAByteNotErased(QUARN_DEV_QA04_374C);
}

TEST_F(QuarnBlankProgramming, TheChecksumOfTheActiveBankSkipsTheTwoAreas) {
  std::vector<uint8_t> image = Image(1, 0x77);
  // Spoil the checksum and the two skipped areas: only the checksum counts.
  image[0x7E] ^= 0xFF;
  const uint32_t vpd = Word(image, 0, 0x2F), alt = Word(image, 0, 0x3E);
  image[2 * vpd + 4] ^= 0x11;
  image[2 * alt + 1022] ^= 0x22;
  OpenBlank(image);
  ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  const std::vector<uint8_t>& f = quarn->Flash();
  EXPECT_EQ(Word(f, 0, 0x3F), emu::QuarnImageChecksum(f, 0, kWords));
  // A word outside the areas counts.
  std::vector<uint8_t> spoiled = f;
  spoiled[2 * 0x30] ^= 1;
  EXPECT_NE(Word(f, 0, 0x3F), emu::QuarnImageChecksum(spoiled, 0, kWords));
  EXPECT_EQ(Word(f, kBank, 0x3F), Word(image, kBank, 0x3F)) << "the other bank is left alone";
}

TEST_F(QuarnBlankProgramming, BothBanksValidHaveNoChecksum) {
  OpenBlank(Image(1, 0x77, 3));
  const std::vector<uint8_t> before = quarn->Flash();
  EXPECT_EQ(VekUpdateEepromChecksum(handle), VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(quarn->Flash(), before);
}

}  // namespace
}  // namespace vektest
