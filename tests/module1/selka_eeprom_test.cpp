// Module 1's serial EEPROM on the emulated Microwire part: its size, words,
// command widths, checksum, images, the station address and the
// manageability answers.

#include <string.h>

#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

using Kind = emu::MicrowireCommand::Kind;

uint16_t Sum(const std::vector<uint16_t>& words) {
  uint16_t sum = 0;
  for (uint16_t w : words) sum = static_cast<uint16_t>(sum + w);
  return sum;
}

TEST_F(SelkaTest, BothPartSizesWithTheirCommandWidths) {
  for (uint32_t words : {64u, 256u}) {
    SCOPED_TRACE(words);
    emu::SelkaAdapterConfig config;
    config.eepromWords = words;
    Start(config);
    ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
    EXPECT_EQ(Block()->EepromSize, words);
    uint32_t measured = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &measured), VEK_SUCCESS);
    EXPECT_EQ(measured, words);

    uint16_t value = 0;
    EXPECT_EQ(VekReadEeprom16(handle, words, &value), VEK_EEPROM_BAD_INDEX);
    EXPECT_EQ(VekWriteEeprom16(handle, words, 0), VEK_EEPROM_BAD_INDEX);
    ASSERT_EQ(VekReadEeprom16(handle, words - 1, &value), VEK_SUCCESS);
    EXPECT_EQ(value, selka->eeprom.words[words - 1]);
    EXPECT_EQ(selka->microwire->log.back().kind, Kind::kRead);
    EXPECT_EQ(selka->microwire->log.back().address, words - 1);

    // Write enable, the word, write disable: each decoded by the part; then
    // the word is read back.
    size_t from = selka->microwire->log.size();
    ASSERT_EQ(VekWriteEeprom16(handle, 5, 0xC0DE), VEK_SUCCESS);
    ASSERT_EQ(selka->microwire->log.size(), from + 4);
    EXPECT_EQ(selka->microwire->log[from + 3].kind, Kind::kRead);
    EXPECT_EQ(selka->microwire->log[from + 3].address, 5u);
    EXPECT_EQ(selka->microwire->log[from].kind, Kind::kEnable);
    EXPECT_EQ(selka->microwire->log[from + 1].kind, Kind::kWrite);
    EXPECT_EQ(selka->microwire->log[from + 1].address, 5u);
    EXPECT_TRUE(selka->microwire->log[from + 1].done);
    EXPECT_EQ(selka->microwire->log[from + 2].kind, Kind::kDisable);
    EXPECT_EQ(selka->eeprom.words[5], 0xC0DE);

    // The checksum covers words 0 to size - 2 and sits in the last one.
    uint16_t checksum = 0;
    ASSERT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_SUCCESS);
    EXPECT_EQ(checksum, static_cast<uint16_t>(
                            0xBABA - (Sum(selka->eeprom.words) - selka->eeprom.words[words - 1])));
    ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
    EXPECT_EQ(selka->eeprom.words[words - 1], checksum);
    EXPECT_EQ(Sum(selka->eeprom.words), 0xBABA);
  }
}

TEST_F(SelkaTest, WithoutAMeasuredSizeReadsAreUnboundedAndUseEightAddressBits) {
  Start();  // 256 words
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  EXPECT_EQ(Block()->EepromSize, 0);
  uint16_t value = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 0x103, &value), VEK_SUCCESS);
  EXPECT_EQ(selka->microwire->log.back().address, 3u);
  uint16_t checksum = 0;
  ASSERT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_SUCCESS);
  EXPECT_EQ(checksum, 0xBABA);
  size_t writes = selka->eeprom.writes;
  ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(selka->eeprom.writes, writes);
}

// Opened without NVM flags the size is 0, but the part's address width is
// still its own: a 64-word part takes 6 address bits, found from the dummy 0
// it drives after the last one, once, on the first access.
TEST_F(SelkaTest, WithoutNvmFlagsTheAddressWidthComesFromThePart) {
  for (uint32_t words : {64u, 256u}) {
    SCOPED_TRACE(words);
    emu::SelkaAdapterConfig config;
    config.eepromWords = words;
    Start(config);
    ASSERT_EQ(Open(0), VEK_SUCCESS);
    EXPECT_EQ(Block()->EepromSize, 0);
    uint8_t address[6] = {};
    ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
    EXPECT_EQ(memcmp(address, config.macAddress, 6), 0);
    EXPECT_EQ(Block()->EepromAddressBits, words == 64 ? 6 : 8);
    // The width is asked once: the next reads are plain reads of their word.
    size_t from = selka->microwire->log.size();
    uint16_t value = 0;
    ASSERT_EQ(VekReadEeprom16(handle, 7, &value), VEK_SUCCESS);
    ASSERT_EQ(selka->microwire->log.size(), from + 1);
    EXPECT_EQ(selka->microwire->log.back().address, 7u);
    EXPECT_EQ(value, selka->eeprom.words[7]);
    // A write takes the same width.
    ASSERT_EQ(VekWriteEeprom16(handle, 9, 0xBEEF), VEK_SUCCESS);
    EXPECT_EQ(selka->eeprom.words[9], 0xBEEF);
    ASSERT_EQ(VekReadEeprom16(handle, 9, &value), VEK_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    Release();
  }
}

TEST_F(SelkaTest, TheStationAddressAndImageWrites) {
  emu::SelkaAdapterConfig config;
  config.eepromWords = 64;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  EXPECT_EQ(selka->eeprom.words[0], 0x1002);
  EXPECT_EQ(selka->eeprom.words[1], 0x3020);
  EXPECT_EQ(selka->eeprom.words[2], 0x5040);
  uint8_t address[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  const uint8_t expected[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  EXPECT_EQ(memcmp(address, expected, 6), 0);

  // Flag 0 leaves the address words as they are.
  std::vector<uint16_t> image(64, 0x2222);
  ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 64, 0, nullptr), VEK_SUCCESS);
  EXPECT_EQ(selka->eeprom.words[0], 0x1002);
  EXPECT_EQ(selka->eeprom.words[2], 0x5040);
  EXPECT_EQ(selka->eeprom.words[3], 0x2222);
  EXPECT_EQ(Sum(selka->eeprom.words), 0xBABA);
  // With the flag they are written too; against an equal reference only the
  // checksum is.
  ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 64, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(selka->eeprom.words[0], 0x2222);
  size_t writes = selka->eeprom.writes;
  ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 64, 1, image.data()), VEK_SUCCESS);
  EXPECT_EQ(selka->eeprom.writes, writes + 1);
  EXPECT_EQ(VekWriteEepromImage(handle, nullptr, 64, 1, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekSelkaWriteEepromImage(handle, nullptr, 64, 1, nullptr), VEK_EEPROM_BAD_IMAGE);
}

TEST_F(SelkaTest, AWriteCycleThatNeverEndsIsReported) {
  emu::SelkaAdapterConfig config;
  config.eepromWords = 64;
  config.eepromWriteHangs = true;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  uint64_t start = NowUs();
  EXPECT_EQ(VekWriteEeprom16(handle, 7, 0x1234), VEK_TIMEOUT_ERROR);
  // About 2 s for the word's cycle, as long again for the write disable.
  EXPECT_GE(NowUs() - start, 2000000u);
}

TEST_F(SelkaTest, ManageabilityAnswersFollowTheChipsetGeneration) {
  struct Row {
    uint16_t device;
    uint32_t asf;
  };
  const Row rows[] = {{SELKA_DEV_SK_1229, 0},
                      {SELKA_DEV_SI4_1039, 0},
                      {SELKA_DEV_SI5_1050, 1},
                      {SELKA_DEV_SI7_10FE, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    emu::SelkaAdapterConfig config;
    config.deviceId = row.device;
    Start(config);
    ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
    EXPECT_EQ(VekGetAsfEepromSupport(handle, nullptr, 0), row.asf);
    char version[16];
    EXPECT_EQ(VekGetEepromVersion(handle, version), VEK_NOT_IMPLEMENTED);
    // An image write updates the CRC of the parts that have one.
    std::vector<uint16_t> image = selka->eeprom.words;
    image[0x90] = 0x1357;
    ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 256, 0, nullptr), VEK_SUCCESS);
    if (row.asf == 1) {
      EXPECT_EQ(_VekEvaluateEepromAsf1Crc(handle, nullptr, 0, 0xF7, 0x80, 0), VEK_SUCCESS);
    } else {
      EXPECT_EQ(selka->eeprom.words[0xF7], 0);
    }
  }
}

TEST_F(SelkaTest, TheManageabilityStateIsWordThirteen) {
  Start();
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  const struct {
    uint16_t word;
    bool enabled;
  } rows[] = {{0x8000, true}, {0xC000, false}, {0x4000, false}, {0x0000, false}};
  for (const auto& row : rows) {
    selka->eeprom.words[13] = row.word;
    EXPECT_EQ(_VekSelkaGetAsfEepromEnabled(handle), row.enabled) << row.word;
  }
}

}  // namespace
}  // namespace vektest
