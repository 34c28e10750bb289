// The adapter EEPROM on every road against the model's one word store: the
// bit-banged SPI part, the word read and write registers, the ta04 shadow
// with its flash copy and the ta05 host-interface commands; checksums, part
// numbers, the size word and first-use detection.

#include <string.h>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

std::vector<uint16_t> Pattern(uint32_t count, uint16_t seed) {
  std::vector<uint16_t> words(count);
  for (uint32_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(seed + 0x0101 * i);
  return words;
}

class EepromTest : public TervoTest {
 public:
  std::vector<uint16_t> Store(uint32_t first, uint32_t count) {
    return std::vector<uint16_t>(nic->eeprom->words.begin() + first,
                                 nic->eeprom->words.begin() + first + count);
  }
  std::vector<emu::SpiEepromCommand> SpiCommands(uint8_t opcodeMask, uint8_t opcode) {
    std::vector<emu::SpiEepromCommand> out;
    for (const emu::SpiEepromCommand& c : nic->spi->log)
      if ((c.opcode & opcodeMask) == opcode) out.push_back(c);
    return out;
  }
};

// An 8-bit part reaches its upper half through opcode bit 3: words 127 and
// 128 read in one call go out as 0x03 and then 0x0B.
TEST_F(EepromTest, BitBangedReadsCrossTheNinthAddressBit) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) {
    s.eepromWords = 256;
    s.eepromAddressBits = 8;
    s.image.resize(256);
    s.image[127] = 0xA127;
    s.image[128] = 0xA128;
  });
  OpenOk(kNvm);
  EXPECT_EQ(Hw()->eeprom.address_bits, 8u);
  nic->spi->log.clear();
  uint16_t words[2] = {};
  EXPECT_EQ(tervo_read_eeprom_buffer_bit_bang_generic(Hw(), 127, 2, words), TERVO_SUCCESS);
  EXPECT_EQ(words[0], 0xA127);
  EXPECT_EQ(words[1], 0xA128);
  std::vector<emu::SpiEepromCommand> reads = SpiCommands(0xF7, 0x03);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].opcode, 0x03);
  EXPECT_EQ(reads[0].address, 254u);
  EXPECT_EQ(reads[1].opcode, 0x0B);
  EXPECT_EQ(reads[1].address, 256u);
}

// Writes go bit-banged on ta02 and read back through the word register: a
// write of more than 128 words first finds the page size (128 words written
// and one read back), a 128-word write does not and writes word by word.
TEST_F(EepromTest, BitBangedWritesFindThePageSizeOnlyForLongBuffers) {
  struct Case {
    uint32_t words;
    uint16_t pageFound;
    size_t writeCommands;
  } cases[] = {
      {129, 32, 1 + 5},  // the probe, then 32 + 32 + 32 + 32 + 1 words
      {128, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.eepromPageWords = 32; });
    OpenOk(kNvm);
    nic->spi->log.clear();
    std::vector<uint16_t> data = Pattern(c.words, 0x1000);
    EXPECT_EQ(VekWriteEepromBuffer16(handle, 0x400, c.words, data.data()), VEK_SUCCESS);
    EXPECT_EQ(Hw()->eeprom.word_page_size, c.pageFound);
    EXPECT_EQ(SpiCommands(0xFF, 0x02).size(), c.writeCommands);
    EXPECT_EQ(Store(0x400, c.words), data);
    std::vector<uint16_t> back(c.words);
    EXPECT_EQ(VekReadEepromBuffer16(handle, 0x400, c.words, back.data()), VEK_SUCCESS);
    EXPECT_EQ(back, data);
    Release();
  }
}

// ta04 reaches the store through EERD and EEWR; a range past the end is
// refused as a whole, so no wrapped low word is touched.
TEST_F(EepromTest, WordRegistersShareTheStoreAndRefuseRangesPastTheEnd) {
  Start("tervo-ta04-copper", [](emu::TervoBoard& s) { s.eepromWords = 0x800; });
  OpenOk(kNvm);
  std::vector<uint16_t> data = Pattern(10, 0x2000);
  EXPECT_EQ(VekWriteEepromBuffer16(handle, 0x300, 10, data.data()), VEK_SUCCESS);
  EXPECT_EQ(Store(0x300, 10), data);
  std::vector<uint16_t> back(10);
  EXPECT_EQ(VekReadEepromBuffer16(handle, 0x300, 10, back.data()), VEK_SUCCESS);
  EXPECT_EQ(back, data);
  std::vector<uint16_t> low = Store(0, 8);
  EXPECT_NE(VekWriteEepromBuffer16(handle, 0x7FC, 8, data.data()), VEK_SUCCESS);
  EXPECT_EQ(Store(0, 8), low);
  EXPECT_EQ(tervo_write_eewr_buffer_generic(Hw(), 0x7FC, 8, data.data()), TERVO_ERR_EEPROM);
  EXPECT_EQ(tervo_read_eerd_buffer_generic(Hw(), 0x7FC, 8, back.data()), TERVO_ERR_EEPROM);
}

// On ta04 the store is the shadow of a flash copy: only the checksum update's
// flash update makes a write survive a power-up.
TEST_F(EepromTest, Ta04WritesSurviveAPowerUpOnlyAfterTheFlashUpdate) {
  Start("tervo-ta04-copper");
  OpenOk(kNvm);
  EXPECT_EQ(VekWriteEeprom16(handle, 0x300, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(nic->eeprom->words[0x300], 0x1234);
  nic->PowerUp();
  EXPECT_EQ(nic->eeprom->words[0x300], 0xFFFF);
  EXPECT_EQ(VekWriteEeprom16(handle, 0x300, 0x5678), VEK_SUCCESS);
  EXPECT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->flashUpdates, 1u);
  nic->PowerUp();
  EXPECT_EQ(nic->eeprom->words[0x300], 0x5678);
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
}

TEST_F(EepromTest, Ta05ReadsGoInRequestsOfAtMost512Words) {
  Start("tervo-ta05-copper");
  OpenOk(kNvm);
  nic->hostCommands.clear();
  std::vector<uint16_t> words(1000);
  EXPECT_EQ(VekReadEepromBuffer16(handle, 0x100, 1000, words.data()), VEK_SUCCESS);
  EXPECT_EQ(words, Store(0x100, 1000));
  std::vector<uint32_t> requested;
  for (const std::vector<uint8_t>& c : nic->hostCommands)
    if (c[0] == 0x31) requested.push_back((c[8] << 8 | c[9]) / 2u);
  EXPECT_EQ(requested, (std::vector<uint32_t>{512, 488}));
  // A written word arrives through command 0x33 and reads back.
  EXPECT_EQ(VekWriteEeprom16(handle, 0x700, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(nic->eeprom->words[0x700], 0xBEEF);
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 0x700, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xBEEF);
}

// The checksum of each generation over a crafted image: the control words,
// the sections of the pointer words that count, and nothing from invalid
// pointers, invalid lengths or words that are not followed.
TEST_F(EepromTest, ChecksumsByGeneration) {
  auto craft = [](std::vector<uint16_t>& w) {
    std::fill(w.begin(), w.begin() + 0x42, 0);
    w[1] = 0x1111;
    w[0x20] = 0x0100;
    w[2] = 0x240;  // ta05 follows word 2 (a length-prefixed section)
    w[3] = 0x200;  // [2, 0x10, 0x20]
    w[4] = 0x210;  // [1, 0x400]: followed by ta01/ta02 only
    w[6] = 0x250;  // ta05: 36 words from the pointer; others: [1, 1]
    w[7] = 0x220;  // length 0xFFFF: nothing
    w[8] = 0xFFFF;
    w[15] = 0x230;  // not a checksum pointer
    const uint16_t section3[] = {2, 0x10, 0x20};
    std::copy(section3, section3 + 3, w.begin() + 0x200);
    w[0x210] = 1;
    w[0x211] = 0x400;
    w[0x220] = 0xFFFF;
    w[0x230] = 1;
    w[0x231] = 0x8000;
    w[0x240] = 1;
    w[0x241] = 0x0003;
    for (int i = 0; i < 36; ++i) w[0x250 + i] = 1;
  };
  uint16_t control = static_cast<uint16_t>(0x1111 + 0x0100 + 0x240 + 0x200 + 0x210 + 0x250 + 0x220 +
                                           0xFFFF + 0x230);
  struct Case {
    const char* preset;
    uint16_t expected;
  } cases[] = {
      {"tervo-ta02-backplane", static_cast<uint16_t>(0xBABA - control - 0x30 - 0x400 - 1)},
      {"tervo-ta04-copper", static_cast<uint16_t>(0xBABA - control - 0x30 - 1)},
      // ta05: words 0-65 but 63, word 2's section, 36 ones at word 6; word 7's
      // 8 fixed words are counted whatever they hold.
      {"tervo-ta05-copper",
       static_cast<uint16_t>(0xBABA - control - 0x30 - 0x3 - 36 - (0xFFFF + 7 * 0xFFFF))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset, [&](emu::TervoBoard& s) { craft(s.image); });
    OpenOk(kNvm);
    // The stored word does not match yet: the computed checksum comes with
    // the failure.
    uint16_t checksum = 0;
    EXPECT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_EEPROM_BAD_IMAGE);
    EXPECT_EQ(checksum, c.expected);
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_EEPROM_READ_FAILED);
    EXPECT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
    EXPECT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_SUCCESS);
    EXPECT_EQ(nic->eeprom->words[0x3F], c.expected);
    Release();
  }
}

TEST_F(EepromTest, PartNumbersInBothFormats) {
  struct Case {
    const char* what;
    std::function<void(emu::TervoImage&)> craft;
    uint32_t size;
    VekStatus status;
    const char* text;
  } cases[] = {
      {"numbers", [](emu::TervoImage& i) { i.PartNumber(0x1234, 0x5678); }, 32, VEK_SUCCESS,
       "123456-078"},
      {"numbers, ten bytes", [](emu::TervoImage& i) { i.PartNumber(0x1234, 0x5678); }, 10,
       VEK_NOT_ENOUGH_SPACE, ""},
      {"string", [](emu::TervoImage& i) { i.PartNumberString("G12345-003"); }, 32, VEK_SUCCESS,
       "G12345-003"},
      // A block of L = 6 words needs 2L - 1 bytes.
      {"string, 2L-2 bytes", [](emu::TervoImage& i) { i.PartNumberString("G12345-003"); }, 10,
       VEK_NOT_ENOUGH_SPACE, ""},
      {"string of length word 1",
       [](emu::TervoImage& i) {
         i.words[0x15] = 0xFAFA;
         i.words[0x16] = i.Place({0x0001});
       },
       32, VEK_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-backplane", [&](emu::TervoBoard& s) {
      emu::TervoImage image(s.generation);
      image.words = s.image;
      image.cursor = 0x600;
      c.craft(image);
      s.image = image.words;
    });
    OpenOk(kNvm);
    char text[64];
    memset(text, 0, sizeof(text));
    uint32_t size = c.size;
    EXPECT_EQ(VekReadPartNumberString(handle, text, &size), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_STREQ(text, c.text);
    }
    Release();
  }
}

// First use of the EEPROM with a checksum that does not match: the access
// test tries 16-bit addressing first, then 8-bit; the last word, which the
// test overwrites, is restored. (On an 8-bit part the 16-bit attempt sends an
// address the part reads as address and data: a stray byte lands in the low
// half, as it would on the part.)
TEST_F(EepromTest, FirstUseDetectionWithBothWidths) {
  for (unsigned bits : {8u, 16u}) {
    SCOPED_TRACE(bits);
    uint32_t words = bits == 8 ? 256 : 0x8000;
    Start("tervo-ta02-sfp", [bits, words](emu::TervoBoard& s) {
      s.eepromAddressBits = bits;
      s.eepromWords = words;
      s.image.resize(words, 0xFFFF);
      s.image[words - 1] = 0x4321;
    });
    OpenOk(kNvm);
    EXPECT_EQ(VekManuallyDetectEeprom(handle), VEK_SUCCESS);
    uint32_t size = 0;
    EXPECT_EQ(VekGetEepromSize(handle, &size), VEK_SUCCESS);
    EXPECT_EQ(size, words);
    EXPECT_EQ(Hw()->eeprom.address_bits, bits);
    EXPECT_EQ(Record()->Eeprom.Detected, 1);
    EXPECT_EQ(nic->eeprom->words[words - 1], 0x4321) << "the probed word is restored";
    Release();
  }
}

TEST_F(EepromTest, TheSizeWordFollowsTheSize) {
  Start("tervo-ta02-sfp");
  OpenOk(kNvm);
  uint16_t sizeWord = 0;
  EXPECT_EQ(VekCalculateEepromSizeWord(handle, &sizeWord), VEK_SUCCESS);
  std::vector<uint16_t> image = nic->eeprom->words;
  uint8_t changed = 9;
  EXPECT_EQ(VekUpdateEepromSizeWord(handle, image.data(), 0x800, &changed), VEK_SUCCESS);
  EXPECT_EQ(image[0], sizeWord);
  EXPECT_EQ(changed, image[0] != nic->eeprom->words[0] ? 1 : 0);
  EXPECT_EQ(VekUpdateEepromSizeWord(handle, nullptr, 0, &changed), VEK_SUCCESS);
  EXPECT_EQ(nic->eeprom->words[0], sizeWord);
  EXPECT_EQ(VekVerifyEepromSizeWord(handle), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
