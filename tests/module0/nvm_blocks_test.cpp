// The NVM records that survive image writes: the part number in its two
// forms, the raw part-number section, protected blocks (size rules, reads,
// merged writes, the table walk) on the adapter's NVM and on images, and
// the firmware version words.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class NvmBlocksTest : public GeldaTest {
 public:
  // The 64-word board and the 256-word one.
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"};
  }

  void OpenBoard(bool large) {
    ASSERT_EQ(Open(0x30000000, large ? Location(2, 4, 1) : Location(2, 0, 0)), VEK_SUCCESS);
    device = large ? Device(2, 4, 1) : Device(2, 0, 0);
    ASSERT_EQ(gelda_init_nvm_params(Hw()), GELDA_SUCCESS);
  }

  // A string-form part number at word 0x40: "ABCDEFGHIJ" (L = 6).
  void StringPba() {
    auto& words = device->nvm.words;
    words[8] = 0xFAFA;
    words[9] = 0x40;
    words[0x40] = 6;
    const char* text = "ABCDEFGHIJ";
    for (int i = 0; i < 5; ++i) {
      words[0x41 + i] = static_cast<uint16_t>(text[2 * i] << 8 | text[2 * i + 1]);
    }
  }

  std::shared_ptr<emu::GeldaDevice> device;
};

TEST_F(NvmBlocksTest, ANumericPartNumberReadsAsNumberAndAsText) {
  OpenBoard(false);
  uint32_t number = 0;
  EXPECT_EQ(gelda_read_pba_num(Hw(), &number), GELDA_SUCCESS);
  EXPECT_EQ(number, 0x12345678u);
  uint32_t length = 0;
  EXPECT_EQ(gelda_read_pba_length(Hw(), &length), GELDA_SUCCESS);
  EXPECT_EQ(length, 11u);
  uint8_t text[16];
  memset(text, 'x', sizeof(text));
  EXPECT_EQ(gelda_read_pba_string(Hw(), text, 11), GELDA_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "123456-078");
  memset(text, 'x', sizeof(text));
  EXPECT_EQ(gelda_read_pba_string(Hw(), text, 10), GELDA_ERR_NO_SPACE);
  EXPECT_EQ(text[0], 'x');
  device->nvm.words[8] = 0xABCD;
  device->nvm.words[9] = 0xEF09;
  EXPECT_EQ(gelda_read_pba_string(Hw(), text, 11), GELDA_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "ABCDEF-009");
  EXPECT_EQ(gelda_read_pba_string(Hw(), nullptr, 11), GELDA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(gelda_read_pba_length(Hw(), nullptr), GELDA_ERR_INVALID_ARGUMENT);
}

TEST_F(NvmBlocksTest, AStringPartNumberNeedsRoomForItsCharactersAndTheEnd) {
  OpenBoard(true);
  StringPba();
  uint32_t length = 0;
  EXPECT_EQ(gelda_read_pba_length(Hw(), &length), GELDA_SUCCESS);
  EXPECT_EQ(length, 11u);
  uint8_t text[16];
  EXPECT_EQ(gelda_read_pba_string(Hw(), text, 11), GELDA_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "ABCDEFGHIJ");
  EXPECT_EQ(gelda_read_pba_string(Hw(), text, 10), GELDA_ERR_NO_SPACE);
  uint32_t number = 0;
  EXPECT_EQ(gelda_read_pba_num(Hw(), &number), GELDA_NOT_IMPLEMENTED_PBA);
  for (uint16_t bad : {uint16_t(0), uint16_t(0xFFFF)}) {
    device->nvm.words[0x40] = bad;
    EXPECT_EQ(gelda_read_pba_length(Hw(), &length), GELDA_ERR_NVM_PBA_SECTION);
    EXPECT_EQ(gelda_read_pba_string(Hw(), text, 16), GELDA_ERR_NVM_PBA_SECTION);
  }
}

TEST_F(NvmBlocksTest, TheRawPartNumberMovesBetweenImagesAndTheNvm) {
  OpenBoard(true);
  StringPba();
  uint16_t section[8] = {};
  GeldaPbaInfo info = {};
  info.pba_section = section;
  // From the NVM.
  EXPECT_EQ(gelda_read_pba_raw(Hw(), nullptr, 0, 8, &info), GELDA_SUCCESS);
  EXPECT_EQ(info.pba_word0, 0xFAFA);
  EXPECT_EQ(section[0], 6);
  EXPECT_EQ(section[5], ('I' << 8) | 'J');
  EXPECT_EQ(gelda_read_pba_raw(Hw(), nullptr, 0, 5, &info), GELDA_ERR_PARAM);
  uint16_t size = 0;
  EXPECT_EQ(gelda_get_pba_block_size(Hw(), nullptr, 0, &size), GELDA_SUCCESS);
  EXPECT_EQ(size, 6);

  // Into an image and back out of it.
  std::vector<uint16_t> image(0x50, 0);
  EXPECT_EQ(gelda_write_pba_raw(Hw(), image.data(), 0x50, &info), GELDA_SUCCESS);
  EXPECT_EQ(image[8], 0xFAFA);
  EXPECT_EQ(image[0x45], ('I' << 8) | 'J');
  GeldaPbaInfo back = {};
  uint16_t copy[8] = {};
  back.pba_section = copy;
  EXPECT_EQ(gelda_read_pba_raw(Hw(), image.data(), 0x50, 8, &back), GELDA_SUCCESS);
  EXPECT_EQ(memcmp(copy, section, sizeof(copy)), 0);
  // Bounds: an image too short for words 8 and 9, a section that would
  // reach the end, a missing section buffer (nothing written then).
  EXPECT_EQ(gelda_read_pba_raw(Hw(), image.data(), 9, 8, &back), GELDA_ERR_PARAM);
  EXPECT_EQ(gelda_get_pba_block_size(Hw(), image.data(), 0x40, &size), GELDA_ERR_PARAM);
  EXPECT_EQ(gelda_write_pba_raw(Hw(), image.data(), 0x46, &info), GELDA_ERR_PARAM);
  std::vector<uint16_t> untouched(0x50, 0);
  info.pba_section = nullptr;
  EXPECT_EQ(gelda_write_pba_raw(Hw(), untouched.data(), 0x50, &info), GELDA_ERR_PARAM);
  EXPECT_EQ(untouched[8], 0);
  EXPECT_EQ(gelda_read_pba_raw(Hw(), nullptr, 0, 8, nullptr), GELDA_ERR_PARAM);

  // A numeric part number goes to words 8 and 9 only.
  GeldaPbaInfo numeric = {0x1111, 0x2222, 0, nullptr};
  EXPECT_EQ(gelda_write_pba_raw(Hw(), nullptr, 0, &numeric), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.words[8], 0x1111);
  EXPECT_EQ(device->nvm.words[9], 0x2222);
  EXPECT_EQ(device->nvm.words[0x40], 6);
  EXPECT_EQ(gelda_get_pba_block_size(Hw(), nullptr, 0, &size), GELDA_SUCCESS);
  EXPECT_EQ(size, 0);
}

TEST_F(NvmBlocksTest, AMergedWriteTakesOnlyTheMaskedBitsFromTheSavedBlock) {
  OpenBoard(true);
  auto& words = device->nvm.words;
  words[0x20] = 0x1234;
  words[0x21] = 0xFFFF;
  uint16_t saved[2] = {0xFFFF, 0x0000};
  GeldaProtectedBlock block = {0x20, 0x8, 0, 0, 2, 0x0480, 0, saved};
  EXPECT_EQ(gelda_write_protected_blocks(Hw(), &block, 1, nullptr, 0), GELDA_SUCCESS);
  EXPECT_EQ(words[0x20], 0x1234 | 0x0480);
  EXPECT_EQ(words[0x21], 0xFFFF & ~0x0480);
  // Into an image: the current words still come from the NVM.
  std::vector<uint16_t> image(0x40, 0xAAAA);
  saved[0] = 0;
  EXPECT_EQ(gelda_write_protected_blocks(Hw(), &block, 1, image.data(), 0x40), GELDA_SUCCESS);
  EXPECT_EQ(image[0x20], (0x1234 | 0x0480) & ~0x0480);
  EXPECT_EQ(image[0x21], 0xFFFF & ~0x0480);
  EXPECT_EQ(image[0x22], 0xAAAA);
  // A block past the image's end, a block without a buffer.
  EXPECT_EQ(gelda_write_protected_blocks(Hw(), &block, 1, image.data(), 0x21),
            GELDA_ERR_INVALID_ARGUMENT);
  GeldaProtectedBlock empty = block;
  empty.block_buffer = nullptr;
  EXPECT_EQ(gelda_write_protected_blocks(Hw(), &empty, 1, nullptr, 0), GELDA_ERR_INVALID_ARGUMENT);
}

TEST_F(NvmBlocksTest, PointerBlocksFollowTheirPointerAndSizeWord) {
  OpenBoard(true);
  auto& words = device->nvm.words;
  words[0x3D] = 0x60;    // a 0x80 block: size word 0x0008 -> 4 words
  words[0x61] = 0x0008;  // (the word after the pointed-to one)
  words[0x3C] = 0x70;    // a 0x1000 block: size in the high byte, 0x0A00 -> 5 words
  words[0x70] = 0x4C56;
  words[0x71] = 0x0A00;
  words[0x37] = 0xFFFF;  // a pointer block that is not there
  struct Case {
    uint32_t offset, type, isPointer;
    int result;
    uint32_t size;
  } cases[] = {
      {0x3D, 0x80, 1, GELDA_SUCCESS, 4},
      {0x3C, 0x1000, 1, GELDA_SUCCESS, 5},
      {0x37, 0x80, 1, GELDA_SUCCESS, 0},
      {0x3D, 0x2, 1, GELDA_ERR_INVALID_ARGUMENT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    GeldaProtectedBlock block = {c.offset, c.type, c.isPointer, 0, 0, 0xFFFF, 0, nullptr};
    EXPECT_EQ(gelda_get_protected_block_size(Hw(), &block, nullptr, 0), c.result);
    EXPECT_EQ(block.size_words, c.size);
  }
  // A pointer block reads from where it points, the adjust added.
  uint16_t buffer[2] = {};
  GeldaProtectedBlock block = {0x3C, 0x1000, 1, 1, 2, 0xFFFF, 0, buffer};
  EXPECT_EQ(gelda_read_protected_blocks(Hw(), &block, 1, nullptr, 0), GELDA_SUCCESS);
  EXPECT_EQ(buffer[0], 0x0A00);
  // A missing pointer cannot be merged.
  GeldaProtectedBlock missing = {0x37, 0x2, 1, 0, 1, 0xFFFF, 0, buffer};
  EXPECT_EQ(gelda_write_protected_blocks(Hw(), &missing, 1, nullptr, 0), GELDA_ERR_NVM);
  // From an image: an index past its end is refused.
  std::vector<uint16_t> image(words.begin(), words.begin() + 0x40);
  GeldaProtectedBlock sized = {0x3D, 0x80, 1, 0, 0, 0xFFFF, 0, nullptr};
  EXPECT_EQ(gelda_get_protected_block_size(Hw(), &sized, image.data(), 0x40),
            GELDA_ERR_INVALID_ARGUMENT);
}

TEST_F(NvmBlocksTest, TheTableWalkSkipsMissingAndInvalidBlocksAndCountsTheRest) {
  OpenBoard(true);
  auto& words = device->nvm.words;
  words[0x37] = 0xFFFF;
  words[0x3C] = 0x70;
  words[0x70] = 0x4C56;
  words[0x71] = 0x0400;
  GeldaProtectedBlock table[] = {
      {0x000, 0x0001, 0, 0, 3, 0xFFFF, 0, nullptr},
      {0x024, 0x0008, 0, 0, 1, 0x0480, 0, nullptr},
      {0x037, 0x0002, 1, 0, 12, 0xFFFF, 0, nullptr},  // pointer 0xFFFF: skipped
      {0x03C, 0x1000, 1, 0, 0, 0xFFFF, 0, nullptr},
  };
  uint16_t count = 99;
  EXPECT_EQ(gelda_get_protected_blocks_from_table(Hw(), table, 4, nullptr, &count, 0xFFFFFFFF,
                                                  nullptr, 0),
            GELDA_SUCCESS);
  EXPECT_EQ(count, 3);
  count = 1;
  EXPECT_EQ(gelda_get_protected_blocks_from_table(Hw(), table, 4, nullptr, &count, 0x8, nullptr, 0),
            GELDA_SUCCESS);
  EXPECT_EQ(count, 1);
  // With an array the count stays as given and the sizes are filled in.
  GeldaProtectedBlock out[3] = {};
  count = 3;
  EXPECT_EQ(
      gelda_get_protected_blocks_from_table(Hw(), table, 4, out, &count, 0xFFFFFFFF, nullptr, 0),
      GELDA_SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[1].word_offset, 0x024u);
  EXPECT_EQ(out[2].block_type, 0x1000u);
  EXPECT_EQ(out[2].size_words, 2u);
  count = 2;
  EXPECT_EQ(
      gelda_get_protected_blocks_from_table(Hw(), table, 4, out, &count, 0xFFFFFFFF, nullptr, 0),
      GELDA_ERR_NO_SPACE);
  // A block without its signature is not taken.
  words[0x70] = 0x1234;
  count = 0;
  EXPECT_EQ(
      gelda_get_protected_blocks_from_table(Hw(), table, 4, nullptr, &count, 0x1000, nullptr, 0),
      GELDA_SUCCESS);
  EXPECT_EQ(count, 0);
}

TEST_F(NvmBlocksTest, TheFirmwareVersionFollowsTheType) {
  OpenBoard(true);
  auto& words = device->nvm.words;
  struct Case {
    uint32_t macType;
    uint16_t word5, word42, word43, orPointer;
    uint16_t major, minor, build;
    uint32_t etrack;
    bool orValid;
  } cases[] = {
      // Plain fields, E-track low-high.
      {27, 0x1234, 0x0203, 0x0405, 0xFFFF, 1, 0x23, 4, 0x02030405, false},
      // Bits 12-15 of word 0x43 = 8: decimal, E-track high-low.
      {29, 0x2150, 0x0203, 0x8001, 0xFFFF, 2, 15, 0, 0x80010203, false},
      {31, 0x3009, 0x0203, 0x8001, 0xFFFF, 3, 9, 0, 0x80010203, false},
      // Bit 15 without the 8: no E-track.
      {28, 0x1234, 0x0203, 0x9001, 0xFFFF, 1, 0x23, 4, 0, false},
      // ga18: always decimal, with the option ROM.
      {30, 0x1234, 0x0203, 0x0405, 0x20, 1, 23, 0, 0x02030405, true},
      // Other types: nothing.
      {4, 0x1234, 0x0203, 0x0405, 0xFFFF, 0, 0, 0, 0, false},
  };
  uint32_t saved = Hw()->mac_type;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.macType);
    words[5] = c.word5;
    words[0x42] = c.word42;
    words[0x43] = c.word43;
    words[0x3D] = c.orPointer;
    words[0x20 + 0x84] = 0x3412;  // A
    words[0x20 + 0x83] = 0x0256;  // B
    Hw()->mac_type = c.macType;
    GeldaFwVersion version;
    memset(&version, 0xA5, sizeof(version));
    gelda_get_fw_version(Hw(), &version);
    EXPECT_EQ(version.fw_major, c.major);
    EXPECT_EQ(version.fw_minor, c.minor);
    EXPECT_EQ(version.fw_build, c.build);
    EXPECT_EQ(version.etrack_id, c.etrack);
    EXPECT_EQ(version.or_valid, c.orValid);
    if (c.orValid) {
      EXPECT_EQ(version.or_major, 0x02);
      EXPECT_EQ(version.or_build, 0x5634);
      EXPECT_EQ(version.or_patch, 0x12);
    }
  }
  Hw()->mac_type = saved;
}

}  // namespace
}  // namespace geldatest
