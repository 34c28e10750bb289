// Module 5's protected shadow-RAM blocks and whole-image limits on the
// emulated controller.

#include <gtest/gtest.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"
#include "vek/adapters/module5/shared/quarn_protected_blocks.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kImageWords = 0x8000;

class QuarnProtectedBlocks : public QuarnAdapterTest {
 public:
  void SetUp() override {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
    ASSERT_EQ(VekAcquireFlashOwnership(handle, 0), VEK_SUCCESS);
  }
  void TearDown() override {
    if (handle != nullptr) VekReleaseFlashOwnership(handle);
    QuarnAdapterTest::TearDown();
  }
  uint16_t Count(uint32_t mask, const std::vector<uint16_t>* image = nullptr) {
    uint16_t count = 0;
    EXPECT_EQ(quarn_get_protected_blocks(Hw(), nullptr, &count, mask,
                                         image != nullptr ? image->data() : nullptr,
                                         image != nullptr ? kImageWords : 0),
              QUARN_SUCCESS);
    return count;
  }
  QuarnProtectedBlock Row(uint32_t row) { return quarn_protected_block_table[row]; }
};

TEST_F(QuarnProtectedBlocks, TheKindMaskSelectsRowsAndTheDeviceDecidesPresence) {
  quarn->SetSrWord(0x17, 0x0400);
  quarn->SetSrWord(0x30, 0x0300);
  quarn->SetSrWord(0x31, 0x0310);
  quarn->SetSrWord(0x37, 0x0320);
  EXPECT_EQ(Count(QUARN_BLOCK_KIND_PCIE), 3u) << "rows 2 to 4";
  EXPECT_EQ(Count(QUARN_BLOCK_KIND_BOOT), 1u);
  EXPECT_EQ(Count(QUARN_BLOCK_KIND_PCIE | QUARN_BLOCK_KIND_BOOT | QUARN_BLOCK_KIND_ALT), 5u);
  // A pointer the device does not have: not selected, whatever the image
  // holds there.
  quarn->SetSrWord(0x31, 0xFFFF);
  std::vector<uint16_t> image(kImageWords, 0);
  image[0x31] = 0x0310;
  EXPECT_EQ(Count(QUARN_BLOCK_KIND_PCIE, &image), 2u);
}

TEST_F(QuarnProtectedBlocks, LengthRules) {
  std::vector<uint16_t> image(kImageWords, 0);
  // Kind 0x80: the section's second word holds its size in bytes.
  image[0x17] = 0x200;
  image[0x201] = 0x10;
  QuarnProtectedBlock boot = Row(0);
  ASSERT_EQ(quarn_get_protected_block_size(Hw(), &boot, image.data(), kImageWords), QUARN_SUCCESS);
  EXPECT_EQ(boot.length, 8u);
  // Kind 0x40: one more than the section's first word.
  image[0x30] = 0x300;
  image[0x300] = 5;
  QuarnProtectedBlock pcie = Row(1);
  ASSERT_EQ(quarn_get_protected_block_size(Hw(), &pcie, image.data(), kImageWords), QUARN_SUCCESS);
  EXPECT_EQ(pcie.length, 6u);
  // An absent section has no length.
  image[0x30] = 0x7FFF;
  pcie = Row(1);
  ASSERT_EQ(quarn_get_protected_block_size(Hw(), &pcie, image.data(), kImageWords), QUARN_SUCCESS);
  EXPECT_EQ(pcie.length, 0u);
}

TEST_F(QuarnProtectedBlocks, ABlockMustEndInsideTheImage) {
  std::vector<uint16_t> image(kImageWords, 0);
  const uint32_t at = kImageWords - 4;
  image[0x30] = static_cast<uint16_t>(at);
  for (uint32_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint16_t>(i == 0 ? 3 : 0xA0 + i);
  std::vector<uint16_t> data(8, 0);
  QuarnProtectedBlock block = Row(1);
  ASSERT_EQ(quarn_get_protected_block_size(Hw(), &block, image.data(), kImageWords), QUARN_SUCCESS);
  ASSERT_EQ(block.length, 4u) << "ends at the image's last word";
  block.data = data.data();
  ASSERT_EQ(quarn_read_protected_block(Hw(), &block, image.data(), kImageWords), QUARN_SUCCESS);
  EXPECT_EQ(data[3], 0xA3);
  // One word further is refused.
  image[at] = 4;
  block = Row(1);
  block.data = data.data();
  const QuarnStatus sized = quarn_get_protected_block_size(Hw(), &block, image.data(), kImageWords);
  if (sized == QUARN_SUCCESS) {
    EXPECT_EQ(quarn_read_protected_block(Hw(), &block, image.data(), kImageWords), QUARN_ERR_PARAM);
  }
}

using QuarnBlankFlash = QuarnAdapterTest;

TEST_F(QuarnBlankFlash, AnImageLargerThanTheFlashIsRefusedUnwritten) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.blankNvm = true;
  ASSERT_EQ(Open(config, kOwnQueue), VEK_SUCCESS);
  emu::QuarnImageConfig large;
  large.size = 0x800000;
  std::vector<uint8_t> image = emu::BuildQuarnImage(large);
  EXPECT_NE(VekWriteSharedFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()), 0,
                                       nullptr),
            VEK_SUCCESS);
  for (uint32_t at : {0u, 0x1000u, 0x20000u}) EXPECT_EQ(quarn->Flash()[at], 0xFF) << at;
}

}  // namespace
}  // namespace vektest

namespace vektest {
namespace {

class QuarnMacAddresses : public QuarnAdapterTest {
 public:
  // The address the built image holds: its base with the last byte moved on.
  static std::vector<uint8_t> Expected(uint8_t step) {
    emu::QuarnImageConfig config;
    std::vector<uint8_t> a(config.macBase, config.macBase + 6);
    a[5] = static_cast<uint8_t>(a[5] + step);
    return a;
  }
  VekStatus Read(uint32_t type, uint32_t index, std::vector<uint8_t>* out) {
    out->assign(6, 0);
    return VekReadMacAddressFromEepromByIndex(handle, type, out->data(), index);
  }
};

TEST_F(QuarnMacAddresses, EveryTableByTypeAndIndex) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  struct Case {
    uint32_t type;
    uint32_t index;
    uint8_t step;  // where the builder put it
  };
  const Case cases[] = {
      {0, 0, 0x00}, {4, 5, 0x05}, {4, 15, 0x0F},  // LAN addresses of the PFs
      {2, 1, 0x61},                               // manageability
      {1, 3, 0x83},                               // SAN
      {3, 2, 0x22},                               // port (split over two places)
      {5, 0, 0x40},                               // PCIe serial
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> address;
    ASSERT_EQ(Read(c.type, c.index, &address), VEK_SUCCESS) << c.type << "/" << c.index;
    EXPECT_EQ(address, Expected(c.step)) << c.type << "/" << c.index;
  }
  struct Refused {
    uint32_t type;
    uint32_t index;
  };
  for (const Refused& r : {Refused{6, 0}, Refused{3, 4}, Refused{5, 1}, Refused{1, 16}}) {
    std::vector<uint8_t> address;
    EXPECT_EQ(Read(r.type, r.index, &address), VEK_INVALID_PARAMETER) << r.type << "/" << r.index;
  }
}

TEST_F(QuarnMacAddresses, OldMapVersionsUseThePortTableAndRefusePfAddresses) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.mapVersion = 0x1090;
  ASSERT_EQ(Open(config, kOwnQueue), VEK_SUCCESS);
  std::vector<uint8_t> address;
  ASSERT_EQ(Read(3, 1, &address), VEK_SUCCESS);
  EXPECT_EQ(address, Expected(0x21));
  EXPECT_EQ(Read(0, 0, &address), VEK_EEPROM_BAD_IMAGE);
}

TEST_F(QuarnMacAddresses, AWrittenAddressReadsBack) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  uint8_t address[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
  ASSERT_EQ(VekWriteMacAddressToEepromByIndex(handle, 4, address, 3), VEK_SUCCESS);
  std::vector<uint8_t> back;
  ASSERT_EQ(Read(4, 3, &back), VEK_SUCCESS);
  EXPECT_EQ(back, std::vector<uint8_t>(address, address + 6));
  ASSERT_EQ(Read(4, 2, &back), VEK_SUCCESS);
  EXPECT_EQ(back, Expected(0x02)) << "its neighbour is untouched";
  EXPECT_FALSE(quarn->nvm.owned);
}

}  // namespace
}  // namespace vektest
