// Whole-image writes on a 256-word part: unchanged words skipped against
// the current image, the adapter's own addresses carried into the image,
// images shorter and longer than the part, the checksum and the ASF1 CRC
// brought up to date afterwards, and a caller's block list left to the
// caller.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class EepromImageTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga06-copper@02:04.0"}; }
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000, Location(2, 4, 0)), VEK_SUCCESS);
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    ASSERT_EQ(words, 256u);
  }
  std::vector<uint16_t>& Words() { return Device(2, 4, 0)->nvm.words; }
  static uint16_t Sum(const std::vector<uint16_t>& words) {
    uint16_t sum = 0;
    for (uint32_t i = 0; i <= 0x3F; ++i) sum = static_cast<uint16_t>(sum + words[i]);
    return sum;
  }
};

TEST_F(EepromImageTest, OnlyWordsThatDifferFromTheCurrentImageAreWritten) {
  std::vector<uint16_t> current = Words();
  std::vector<uint16_t> image = current;
  // The part's word 0x50 no longer matches what the caller believes; the
  // image agrees with the caller, so the word is not written.
  Words()[0x50] = 0x1111;
  image[0x60] = 0x6060;
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, image.data(), 256, 1, current.data()), VEK_SUCCESS);
  EXPECT_EQ(Words()[0x50], 0x1111);
  EXPECT_EQ(Words()[0x60], 0x6060);
  EXPECT_EQ(Sum(Words()), 0xBABA);
  // The ASF1 CRC sits in the high byte of word 0xF7 and was brought up to
  // date: a second evaluation without update agrees.
  EXPECT_EQ(_VekGeldaEvaluateManageabilityCrcs(handle, nullptr, 0, 0), VEK_SUCCESS);
}

TEST_F(EepromImageTest, TheAdaptersAddressesAreCarriedUnlessKept) {
  std::vector<uint16_t> own = Words();
  std::vector<uint16_t> image(256, 0x4242);
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, image.data(), 256, 0, nullptr), VEK_SUCCESS);
  for (uint32_t base : {0x00u, 0x80u, 0xC0u}) {
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Words()[base + i], own[base + i]) << base + i;
  }
  EXPECT_EQ(Words()[0x83], 0x4242);
  std::vector<uint16_t> kept(256, 0x4343);
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, kept.data(), 256, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Words()[0], 0x4343);
}

TEST_F(EepromImageTest, ImagesShorterAndLongerThanThePart) {
  std::vector<uint16_t> before = Words();
  std::vector<uint16_t> shorter(100, 0x7777);
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, shorter.data(), 100, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Words()[99], 0x7777);
  EXPECT_EQ(Words()[100], before[100]);
  EXPECT_EQ(Sum(Words()), 0xBABA);
  std::vector<uint16_t> longer(400, 0x8888);
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, longer.data(), 400, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Words()[255], 0x8888);
  EXPECT_EQ(Words().size(), 256u);
  EXPECT_EQ(_VekGeldaWriteEepromImage(handle, nullptr, 10, 1, nullptr), VEK_EEPROM_BAD_IMAGE);
}

TEST_F(EepromImageTest, TheBufferWriteLeavesThePortAddressesOfTheLaterClasses) {
  Adapter()->MacType = 65;
  std::vector<uint16_t> image(0x110, 0x1234);
  std::vector<uint16_t> buffer(0x110, 0);
  EXPECT_EQ(_VekGeldaWriteEepromImageToBuffer(handle, image.data(), 0x110, 0, buffer.data(), 0x110),
            VEK_SUCCESS);
  EXPECT_EQ(buffer[2], 0);  // from word 3 on
  EXPECT_EQ(buffer[3], 0x1234);
  EXPECT_EQ(buffer[0x81], 0);
  EXPECT_EQ(buffer[0xC2], 0);
  EXPECT_EQ(buffer[0x101], 0);
  EXPECT_EQ(buffer[0x103], 0x1234);
}

TEST_F(EepromImageTest, ManageabilityEvaluationByMember) {
  struct Case {
    uint64_t member;
    uint32_t support;
  } cases[] = {{31, 1}, {20, 2}, {55, 0}, {13, 2}};
  for (const Case& c : cases) {
    Adapter()->MacType = c.member;
    EXPECT_EQ(_VekGeldaGetAsfEepromSupport(handle, nullptr, 0), c.support) << c.member;
  }
  // Member 31 evaluates nothing, even with no EEPROM to read.
  Adapter()->MacType = 31;
  Adapter()->Eeprom.SizeInWords = 0;
  EXPECT_EQ(_VekGeldaEvaluateManageabilityCrcs(handle, nullptr, 0, 0), VEK_SUCCESS);
}

TEST_F(EepromImageTest, AGivenBlockListStaysTheCallers) {
  std::vector<uint16_t> image = Words();
  GeldaProtectedBlock* blocks = new GeldaProtectedBlock[2]();
  blocks[0].word_offset = 0x10;
  blocks[0].size_words = 2;
  blocks[1].word_offset = 0x20;
  blocks[1].size_words = 1;
  size_t live = Blocks::Live().size();
  _VekGeldaWriteEepromImageKeepConfig(handle, image.data(), 256, 0, nullptr, 0xFFFFFFFF, blocks, 2);
  EXPECT_EQ(blocks[1].word_offset, 0x20u);
  EXPECT_EQ(blocks[0].block_buffer, nullptr);
  delete[] blocks;                         // the caller's to free
  EXPECT_EQ(Blocks::Live().size(), live);  // everything it allocated is back
}

}  // namespace
}  // namespace geldatest
