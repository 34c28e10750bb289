// The manageability CRCs and checksums on an EEPROM image and on the test
// adapter's EEPROM, and the EEPROM size probe.

#include <string.h>

#include <functional>

#include "tests/adapter/nvm_fixture.h"

namespace vektest {
namespace {

uint8_t Crc(const std::vector<uint8_t>& bytes) {
  uint8_t crc = 0;
  for (uint8_t b : bytes) crc = Global_CrcTable[crc ^ b];
  return crc;
}

TEST(CrcTableTest, IsTheCrc8OfPolynomial7) {
  const char* check = "123456789";
  EXPECT_EQ(Crc(std::vector<uint8_t>(check, check + 9)), 0xF4);
  EXPECT_EQ(Global_CrcTable[1], 0x07);
  EXPECT_EQ(Global_CrcTable[0x80], 0x89);
}

// One section kind: where it is put in a blank image, the word and byte
// whose change the check must notice, and the evaluator.
struct Section {
  const char* name;
  std::function<void(std::vector<uint16_t>&)> build;
  uint32_t flipWord;
  uint16_t flipMask;
  VekStatus mismatch;
  std::function<VekStatus(VekAdapterHandle, uint16_t*, uint32_t, uint8_t)> evaluate;
};

uint16_t Swapped(uint16_t w) { return static_cast<uint16_t>(w << 8 | w >> 8); }

const Section kSections[] = {
    {"Firmware",  // S = 0x40 holds L = 3: words 0x40-0x42, the CRC in 0x43
     [](std::vector<uint16_t>& w) {
       w[0x40] = 3;
       w[0x41] = 0x1234;
       w[0x42] = 0x5678;
       w[0x43] = 0;
     },
     0x42, 0x0100, VEK_FW_CRC_CALC_FAILED,
     [](VekAdapterHandle h, uint16_t* image, uint32_t n, uint8_t update) {
       return _VekEvaluateEepromFwCrc(h, image, n, 0x40, update);
     }},
    {"Sideband",  // word 0x50 points to 0x100, which holds the length 4
     [](std::vector<uint16_t>& w) {
       w[0x50] = 0x100;
       w[0x100] = 4;
       for (int i = 0; i < 4; ++i) w[0x102 + i] = static_cast<uint16_t>(0x1111 * (i + 1));
     },
     0x105, 0x8000, VEK_MNG_CHECKSUM_CALC_FAILED,
     [](VekAdapterHandle h, uint16_t* image, uint32_t n, uint8_t update) {
       return _VekEvaluateEepromSidebandCrc(h, image, n, 0x50, update);
     }},
    {"Asf2Crc",  // word 0x51 points to 0x120, whose low byte is the length 5
     [](std::vector<uint16_t>& w) {
       w[0x51] = 0x120;
       w[0x120] = 0x0005;
       for (int i = 1; i < 5; ++i) w[0x120 + i] = static_cast<uint16_t>(0x0F0F * i);
     },
     0x124, 0x0001, VEK_MNG_CHECKSUM_CALC_FAILED,
     [](VekAdapterHandle h, uint16_t* image, uint32_t n, uint8_t update) {
       return _VekEvaluateEepromAsf2Crc(h, image, n, 0x51, update);
     }},
    {"Asf2Checksum",  // word 248 names the table at 0x1A0, byte-swapped
     [](std::vector<uint16_t>& w) {
       w[248] = Swapped(0x1A0);
       for (uint32_t i = 256; i <= 400; ++i) w[i] = static_cast<uint16_t>(i * 7);
       for (uint32_t i = 0x1A0; i < 0x1A0 + 92; ++i) w[i] = static_cast<uint16_t>(i * 13);
     },
     0x1A0 + 91, 0x0010, VEK_ASF2_CHECKSUM_INVALID,
     [](VekAdapterHandle h, uint16_t* image, uint32_t n, uint8_t update) {
       return _VekEvaluateEepromAsf2Checksum(h, image, n, 0, 0, update);
     }},
    {"Asf1",  // the gigabit layout: 367 bytes from byte 128, the CRC in word 247
     [](std::vector<uint16_t>& w) {
       for (uint32_t i = 64; i <= 247; ++i) w[i] = static_cast<uint16_t>(i * 0x0101);
     },
     247, 0x0001, VEK_ASF1_CRC_INVALID,
     [](VekAdapterHandle h, uint16_t* image, uint32_t n, uint8_t update) {
       return _VekEvaluateEepromAsf1Crc(h, image, n, 247, 128, update);
     }},
};

class EepromChecksumsTest : public NvmAdapterTest {
 public:
  emu::TestAdapterPhyNvmConfig BlockConfig() const override {
    emu::TestAdapterPhyNvmConfig conf;
    conf.eepromWords = 512;
    return conf;
  }
};

TEST_F(EepromChecksumsTest, UpdateThenValidateOnAnImageAndOnTheEeprom) {
  for (const Section& s : kSections) {
    SCOPED_TRACE(s.name);
    std::vector<uint16_t> image(512, 0);
    s.build(image);
    std::vector<uint16_t> built = image;
    // On the image.
    EXPECT_EQ(s.evaluate(handle, image.data(), 512, 1), VEK_SUCCESS);
    EXPECT_NE(image, built) << "the result is stored";
    EXPECT_EQ(s.evaluate(handle, image.data(), 512, 0), VEK_SUCCESS);
    image[s.flipWord] ^= s.flipMask;
    EXPECT_EQ(s.evaluate(handle, image.data(), 512, 0), s.mismatch);
    // On the EEPROM: the same words, the same result.
    block->eeprom.words = built;
    EXPECT_EQ(s.evaluate(handle, nullptr, 0, 1), VEK_SUCCESS);
    image[s.flipWord] ^= s.flipMask;
    EXPECT_EQ(block->eeprom.words, image);
    EXPECT_EQ(s.evaluate(handle, nullptr, 0, 0), VEK_SUCCESS);
    block->eeprom.words[s.flipWord] ^= s.flipMask;
    EXPECT_EQ(s.evaluate(handle, nullptr, 0, 0), s.mismatch);
  }
}

TEST_F(EepromChecksumsTest, TheCalculationsCoverTheirSections) {
  std::vector<uint16_t> image(512, 0);
  kSections[0].build(image);
  uint8_t crc = 0;
  uint16_t end = 0;
  EXPECT_EQ(_VekCalculateEepromFwCrc(handle, image.data(), 512, 0x40, &crc, &end), VEK_SUCCESS);
  EXPECT_EQ(end, 0x43);
  EXPECT_EQ(crc, Crc({0x03, 0x00, 0x34, 0x12, 0x78, 0x56}));
  // A stored word with a low byte is not the CRC.
  image[0x43] = static_cast<uint16_t>(crc << 8 | 1);
  EXPECT_EQ(_VekEvaluateEepromFwCrc(handle, image.data(), 512, 0x40, 0), VEK_FW_CRC_CALC_FAILED);

  // ASF1 at byte 128: words 64-246 and the low byte of word 247.
  std::vector<uint16_t> asf1(512, 0);
  kSections[4].build(asf1);
  std::vector<uint8_t> bytes;
  for (uint32_t i = 64; i <= 246; ++i) {
    bytes.push_back(static_cast<uint8_t>(asf1[i]));
    bytes.push_back(static_cast<uint8_t>(asf1[i] >> 8));
  }
  bytes.push_back(static_cast<uint8_t>(asf1[247]));
  ASSERT_EQ(bytes.size(), 367u);
  EXPECT_EQ(_VekCalculateEepromAsf1Crc(handle, asf1.data(), 512, 128, &crc), VEK_SUCCESS);
  EXPECT_EQ(crc, Crc(bytes));
  EXPECT_EQ(_VekEvaluateEepromAsf1Crc(handle, asf1.data(), 512, 247, 128, 1), VEK_SUCCESS);
  EXPECT_EQ(asf1[247], (crc << 8) | (247 & 0xFF));
  asf1[63] ^= 0xFFFF;
  asf1[248] ^= 0xFFFF;
  EXPECT_EQ(_VekEvaluateEepromAsf1Crc(handle, asf1.data(), 512, 247, 128, 0), VEK_SUCCESS);

  // The ASF2 checksum makes the byte-swapped words add up to 0.
  std::vector<uint16_t> table(512, 0);
  kSections[3].build(table);
  EXPECT_EQ(_VekEvaluateEepromAsf2Checksum(handle, table.data(), 512, 0, 0, 1), VEK_SUCCESS);
  uint16_t sum = 0;
  for (uint32_t i = 256; i <= 400; ++i) sum = static_cast<uint16_t>(sum + Swapped(table[i]));
  for (uint32_t i = 0x1A0; i <= 0x1A0 + 92; ++i) {
    sum = static_cast<uint16_t>(sum + Swapped(table[i]));
  }
  EXPECT_EQ(sum, 0);
}

TEST_F(EepromChecksumsTest, SizesPointersAndBlankSections) {
  std::vector<uint16_t> image(512, 0);
  kSections[1].build(image);
  kSections[2].build(image);
  uint8_t crc = 0;
  uint16_t start = 0;
  // 510 words are too few for the sideband and ASF2 sections, 511 enough.
  EXPECT_EQ(_VekCalculateEepromSidebandCrc(handle, image.data(), 510, 0x50, &crc, &start),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekCalculateEepromAsf2Crc(handle, image.data(), 510, 0x51, &crc, &start),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekCalculateEepromSidebandCrc(handle, image.data(), 511, 0x50, &crc, &start),
            VEK_SUCCESS);
  EXPECT_EQ(start, 0x100);
  EXPECT_EQ(_VekCalculateEepromAsf2Crc(handle, image.data(), 511, 0x51, &crc, &start), VEK_SUCCESS);
  EXPECT_EQ(start, 0x120);
  EXPECT_EQ(_VekEvaluateEepromSidebandCrc(handle, image.data(), 510, 0x50, 0),
            VEK_MNG_CRC_CALC_FAILED);

  // A pointer of 0 is no section: nothing is written, even to update.
  std::vector<uint16_t> empty(512, 0);
  std::vector<uint16_t> before = empty;
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, empty.data(), 512, 0x51, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekEvaluateEepromSidebandCrc(handle, empty.data(), 512, 0x50, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekEvaluateEepromAsf2Checksum(handle, empty.data(), 512, 0, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekEvaluateEepromFwCrc(handle, empty.data(), 512, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(empty, before);
  // A blank pointer (0xFFFF) cannot be read.
  std::vector<uint16_t> blank(512, 0xFFFF);
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, blank.data(), 512, 0x51, 0), VEK_EEPROM_READ_FAILED);
  EXPECT_EQ(_VekEvaluateEepromSidebandCrc(handle, blank.data(), 512, 0x50, 0),
            VEK_EEPROM_READ_FAILED);
  EXPECT_EQ(_VekEvaluateEepromAsf2Checksum(handle, blank.data(), 512, 0, 0, 0),
            VEK_EEPROM_READ_FAILED);
  EXPECT_EQ(_VekEvaluateEepromFwCrc(handle, blank.data(), 512, 0x40, 0), VEK_MNG_CRC_CALC_FAILED);
  // A start beyond the image; a table whose checksum word is past the end.
  EXPECT_EQ(_VekCalculateEepromFwCrc(handle, image.data(), 512, 512, &crc, &start),
            VEK_INVALID_PARAMETER);
  std::vector<uint16_t> cut(0x1A0 + 92, 0);
  cut[248] = Swapped(0x1A0);
  EXPECT_EQ(_VekEvaluateEepromAsf2Checksum(handle, cut.data(), 0x1A0 + 92, 0, 0, 1),
            VEK_EEPROM_BAD_INDEX);
}

TEST_F(EepromChecksumsTest, AWordThatDoesNotReadFailsTheCalculation) {
  for (const Section& s : kSections) {
    SCOPED_TRACE(s.name);
    std::vector<uint16_t> words(512, 0);
    s.build(words);
    block->eeprom.words = words;
    block->eepromRead.failingReads = {s.flipWord};
    EXPECT_NE(s.evaluate(handle, nullptr, 0, 1), VEK_SUCCESS);
    EXPECT_EQ(block->eeprom.words, words) << "nothing is stored";
    block->eepromRead.failingReads.clear();
  }
}

// The ASF2 pointer past the EEPROM lives in the NVM flash.
std::vector<uint16_t> gFlashWords;
VekStatus ReadFlash16(VekAdapterHandle, uint32_t offset, uint16_t* value) {
  *value = gFlashWords.at(offset / 2);
  return VEK_SUCCESS;
}

TEST_F(EepromChecksumsTest, AnAsf2PointerPastTheEepromIsReadFromTheFlash) {
  gFlashWords.assign(0x1000, 0);
  gFlashWords[0x300] = 0x120;
  handle->Functions.ReadFlash16 = ReadFlash16;
  handle->Flash.FlashSize = 0x2000;
  std::vector<uint16_t> words(512, 0);
  kSections[2].build(words);
  block->eeprom.words = words;
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, nullptr, 0, 0x300, 1), VEK_SUCCESS);
  EXPECT_NE(block->eeprom.words[0x120], words[0x120]);
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, nullptr, 0, 0x300, 0), VEK_SUCCESS);
  // A pointer past the EEPROM's words is no section.
  gFlashWords[0x300] = 600;
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, nullptr, 0, 0x300, 0), VEK_SUCCESS);
  // A pointer word past the flash.
  EXPECT_EQ(_VekEvaluateEepromAsf2Crc(handle, nullptr, 0, 0x1000, 0), VEK_MNG_CRC_CALC_FAILED);
}

using SizeProbeTest = EepromChecksumsTest;

TEST_F(SizeProbeTest, FindsEachSizeAndRestoresTheWord) {
  for (uint32_t size : {64u, 128u, 256u, 1024u, 32768u}) {
    SCOPED_TRACE(size);
    std::vector<uint16_t>& words = block->eeprom.words;
    words.resize(size);
    for (uint32_t i = 0; i < size; ++i) words[i] = static_cast<uint16_t>(i * 3 + 1);
    std::vector<uint16_t> before = words;
    uint32_t found = 0;
    EXPECT_EQ(_VekGenericDetectEepromSize(handle, &found), VEK_SUCCESS);
    EXPECT_EQ(found, size);
    EXPECT_EQ(handle->Eeprom.SizeInWords, size);
    EXPECT_EQ(words, before);
  }
}

TEST_F(SizeProbeTest, AWordThatHoldsThePatternDoesNotFoolIt) {
  DebugCapture capture(0x40000);
  std::vector<uint16_t>& words = block->eeprom.words;
  words.resize(256);
  for (uint32_t i = 0; i < 256; ++i) words[i] = static_cast<uint16_t>(i);
  words[127] = 0xA5A5;  // the first word below the part's size that is read
  words[63] = 0x5A5A;
  std::vector<uint16_t> before = words;
  uint32_t found = 0;
  EXPECT_EQ(_VekGenericDetectEepromSize(handle, &found), VEK_SUCCESS);
  EXPECT_EQ(found, 256u);
  EXPECT_EQ(words, before);
  std::vector<std::string> steps;
  for (const DebugLine& line : capture.Take()) {
    if (line.text.rfind("Read ", 0) != 0 && line.text.rfind("Wrote ", 0) != 0) {
      steps.push_back(line.text);
    }
  }
  EXPECT_EQ(steps,
            (std::vector<std::string>{"Entering _VekGenericDetectEepromSize\n",
                                      "Testing for a 32768 word EEPROM\n", "Size is 256 word\n"}));
  // The pattern landed on word 255 and went back there.
  EXPECT_EQ(block->eeprom.writes, 3u);
}

TEST_F(SizeProbeTest, APartThatTakesNoWriteEndsAtTheSmallestCandidate) {
  block->eepromWrite.writesFail = true;
  uint32_t found = 0;
  EXPECT_EQ(_VekGenericDetectEepromSize(handle, &found), VEK_SUCCESS);
  EXPECT_EQ(found, 256u) << "nine candidates, each failing at its own last word";
  EXPECT_EQ(block->eeprom.writes, 0u);
}

}  // namespace
}  // namespace vektest
