// The shadow RAM: set-up, the NVM resource with its retries, reads over
// SRCTL and over the admin queue in sector pieces, writes, the checksum.

#include <string.h>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

class NvmTest : public QuarnHwTest {
 protected:
  // 0x1572 reads the shadow RAM over SRCTL, 0x37D0 over the admin queue.
  void OpenUp(uint16_t device) {
    Open(QuarnDevice(device));
    BringUp();
    layer->recorded.clear();
  }
  size_t SrctlStarts() const {
    size_t n = 0;
    for (const auto& w : quarn->registerWrites) n += w.first == 0xB6110 && (w.second & 0x40000000u);
    return n;
  }
};

TEST_F(NvmTest, SetUpTakesTheSizeCodeAndTheBlankMode) {
  for (uint32_t code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
    config.srSizeCode = code;
    Open(config);
    EXPECT_EQ(hw->nvm.sr_size, 512u << code);
    EXPECT_EQ(hw->nvm.timeout, 18000u);
    EXPECT_EQ(hw->nvm.blank_nvm_mode, 0);
  }
  quarn->SetReg(0xB6108, 0);
  EXPECT_EQ(quarn_init_nvm(hw), QUARN_ERR_NVM_BLANK_MODE);
  EXPECT_EQ(hw->nvm.blank_nvm_mode, 1);
  size_t before = quarn->commands.size();
  EXPECT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), QUARN_SUCCESS);
  quarn_release_nvm(hw);
  EXPECT_EQ(quarn->commands.size(), before);
}

TEST_F(NvmTest, RegisterReadsStopAtTheShadowRamsEnd) {
  OpenUp(QUARN_DEV_QA01_1572);
  uint32_t size = hw->nvm.sr_size;
  quarn->SetSrWord(size - 1, 0xBEEF);
  uint16_t word = 0;
  EXPECT_EQ(quarn_read_nvm_word_srctl(hw, static_cast<uint16_t>(size - 1), &word), QUARN_SUCCESS);
  EXPECT_EQ(word, 0xBEEF);
  hw->nvm.sr_size = 0x8000;  // a shadow RAM of 32768 words: word 0x8000 is past it
  size_t starts = SrctlStarts();
  size_t writes = RegisterWrites(0xB6110);
  EXPECT_EQ(quarn_read_nvm_word_srctl(hw, 0x8000, &word), QUARN_ERR_PARAM);
  EXPECT_EQ(RegisterWrites(0xB6110), writes);
  EXPECT_EQ(SrctlStarts(), starts);

  // A done bit that never comes.
  quarn->OnRead(0xB6110, [](uint32_t held) { return held & ~0x80000000u; });
  EXPECT_EQ(quarn_read_nvm_word(hw, 0x10, &word), QUARN_ERR_TIMEOUT);
  uint16_t words = 4;
  uint16_t buffer[4];
  EXPECT_EQ(quarn_read_nvm_buffer(hw, 0x10, &words, buffer), QUARN_ERR_TIMEOUT);
  EXPECT_EQ(words, 0);
}

TEST_F(NvmTest, AdminReadsGoInSectorPieces) {
  OpenUp(QUARN_DEV_QA04_37D0);
  for (uint32_t i = 0; i < 3200; ++i) quarn->SetSrWord(i, static_cast<uint16_t>(i * 7));
  std::vector<uint16_t> buffer(3000);
  uint16_t words = 3000;
  ASSERT_EQ(quarn_read_nvm_buffer(hw, 100, &words, buffer.data()), QUARN_SUCCESS);
  EXPECT_EQ(words, 3000);
  for (uint32_t i = 0; i < 3000; ++i)
    ASSERT_EQ(buffer[i], static_cast<uint16_t>((100 + i) * 7)) << i;
  std::vector<emu::QuarnRecordedCommand> reads = Sent(0x0701);
  ASSERT_EQ(reads.size(), 2u);
  auto params = [](const emu::QuarnRecordedCommand& c) { return ParamsOf(c.desc); };
  uint16_t length;
  uint32_t offset;
  memcpy(&length, &params(reads[0])[2], 2);
  memcpy(&offset, &params(reads[0])[4], 4);
  EXPECT_EQ(length, 2 * 1948);
  EXPECT_EQ(offset, 2u * 100);
  EXPECT_EQ(params(reads[0])[0] & 1, 0);  // not last
  memcpy(&length, &params(reads[1])[2], 2);
  memcpy(&offset, &params(reads[1])[4], 4);
  EXPECT_EQ(length, 2 * 1052);
  EXPECT_EQ(offset, 2u * 2048);
  EXPECT_EQ(params(reads[1])[0] & 1, 1);  // last
  EXPECT_FALSE(quarn->nvm.owned);         // the resource was taken around the read only
  ExpectNothingHeld();
}

TEST_F(NvmTest, AdminReadLimits) {
  OpenUp(QUARN_DEV_QA04_37D0);
  ASSERT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_READ), QUARN_SUCCESS);
  std::vector<uint16_t> buffer(2049);
  struct Case {
    uint32_t offset;
    uint32_t words;
    QuarnStatus status;
    size_t commands;
  };
  const Case cases[] = {
      {2048, 2048, QUARN_SUCCESS, 1},     // a whole sector in one command
      {0, 2049, QUARN_ERR_NVM, 0},        // more than a sector
      {2047, 2, QUARN_ERR_NVM, 0},        // across two sectors
      {0x8000 - 1, 2, QUARN_ERR_NVM, 0},  // beyond the shadow RAM
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " +" << c.words);
    layer->recorded.clear();
    EXPECT_EQ(
        quarn_read_nvm_aq(hw, 0, c.offset, static_cast<uint16_t>(c.words), buffer.data(), true),
        c.status);
    EXPECT_EQ(Sent(0x0701).size(), c.commands);
  }
  // Every NVM command leaves its completed descriptor for the update flows.
  EXPECT_EQ(hw->nvm_wb_desc.Opcode, 0x0701);
  quarn_release_nvm(hw);
  ExpectNothingHeld();
}

TEST_F(NvmTest, ChecksumOfAZeroSumShadowRamIsBaba) {
  for (uint16_t device : {QUARN_DEV_QA01_1572, QUARN_DEV_QA04_37D0}) {
    SCOPED_TRACE(device);
    emu::QuarnControllerConfig config = QuarnDevice(device);
    config.srSizeCode = 2;  // 2048 words
    Open(config);
    BringUp();
    for (uint32_t i = 0; i < 2048; ++i) quarn->SetSrWord(i, 0);
    // The areas the pointers name and word 0x3F hold anything.
    quarn->SetSrWord(0x2F, 0x0100);
    quarn->SetSrWord(0x3E, 0x0400);
    for (uint32_t i = 0; i < 512; ++i) {
      quarn->SetSrWord(0x100 + i, 0x1111);
      quarn->SetSrWord(0x400 + i, 0x2222);
    }
    quarn->SetSrWord(0x3F, 0x9999);
    quarn->SetSrWord(0x40, static_cast<uint16_t>(0x10000 - 0x0100 - 0x0400));
    if (device == QUARN_DEV_QA04_37D0) {
      ASSERT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), QUARN_SUCCESS);
    }
    uint16_t checksum = 0;
    EXPECT_EQ(quarn_calc_nvm_checksum(hw, &checksum), QUARN_SUCCESS);
    EXPECT_EQ(checksum, 0xBABA);
    EXPECT_EQ(quarn_validate_nvm_checksum(hw, &checksum), QUARN_ERR_NVM_CHECKSUM);
    if (device == QUARN_DEV_QA04_37D0) {
      EXPECT_EQ(quarn_update_nvm_checksum(hw), QUARN_SUCCESS);
      std::vector<emu::QuarnRecordedCommand> updates = Sent(0x0703);
      ASSERT_FALSE(updates.empty());
      std::vector<uint8_t> p = ParamsOf(updates.back().desc);
      EXPECT_EQ(p[0] & 1, 1);  // last command
      EXPECT_EQ(p[4], 0x7E);   // word 0x3F
      EXPECT_EQ(updates.back().buffer, (std::vector<uint8_t>{0xBA, 0xBA}));
      quarn_release_nvm(hw);
    }
  }
}

TEST_F(NvmTest, ChecksumOfShadowRamsSmallerThanASector) {
  for (uint32_t code : {0u, 1u}) {
    SCOPED_TRACE(code);
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
    config.srSizeCode = code;
    Open(config);
    uint32_t words = 512u << code;
    quarn->SetSrWord(0x2F, 0xFFF0);
    quarn->SetSrWord(0x3E, 0xFFF0);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < words; ++i) {
      if (i == 0x3F) continue;
      sum = static_cast<uint16_t>(sum + quarn->SrWord(i));
    }
    uint16_t checksum = 0;
    EXPECT_EQ(quarn_calc_nvm_checksum(hw, &checksum), QUARN_SUCCESS);
    EXPECT_EQ(checksum, static_cast<uint16_t>(0xBABA - sum));
    ExpectNothingHeld();
  }
}

TEST_F(NvmTest, BusyResourceRetriedEveryTenMillisecondsOnTheTimer) {
  struct Case {
    const char* name;
    uint32_t ownerMs;
    uint32_t timerOffset;
    QuarnStatus status;
  };
  const Case cases[] = {
      {"5 ms left", 5, 0, QUARN_SUCCESS},
      {"held for a minute", 60000, 0, QUARN_ERR_AQ_ERROR},
      {"held for a minute across the timer's wrap", 60000, 0xFFFFFFFFu - 1000000u,
       QUARN_ERR_AQ_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenUp(QUARN_DEV_QA04_37D0);
    layer->timerOffsetUs = c.timerOffset;
    quarn->nvm.otherOwnerMs = c.ownerMs;
    uint64_t start = NowUs();
    EXPECT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), c.status);
    uint64_t waited = NowUs() - start;
    size_t requests = Sent(0x0008).size();
    if (c.status == QUARN_SUCCESS) {
      EXPECT_EQ(requests, 2u);
      EXPECT_GE(waited, 10000u);
      EXPECT_LT(waited, 20000u);
      EXPECT_NE(hw->nvm.hw_semaphore_timeout, 0u);
      quarn_release_nvm(hw);
    } else {
      // 18 s of timer time in steps of 10 ms, then the deadline is cleared.
      EXPECT_GE(waited, 18000000u);
      EXPECT_LT(waited, 18200000u);
      EXPECT_GE(requests, 1700u);
      EXPECT_LE(requests, 1802u);
      EXPECT_EQ(hw->nvm.hw_semaphore_timeout, 0u);
      EXPECT_EQ(hw->aq.asq_last_status, QUARN_AQ_RC_EBUSY);
    }
  }
}

TEST_F(NvmTest, ReleaseThatTimesOutIsTriedAgainForNoLongerThanTheNvmTimeOut) {
  OpenUp(QUARN_DEV_QA04_37D0);
  // Ten releases time out (250 ms each), the eleventh goes.
  ASSERT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), QUARN_SUCCESS);
  quarn->faults = {{0x0009, 0, true, false, 10, 0}};
  uint64_t start = NowUs();
  quarn_release_nvm(hw);
  EXPECT_GE(NowUs() - start, 10u * 250000);
  EXPECT_LT(NowUs() - start, 11u * 250000 + 20000);
  EXPECT_FALSE(quarn->nvm.owned);

  // A firmware that never answers again: the retries end, within the NVM
  // time-out, not after 250,000 send time-outs.
  ASSERT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), QUARN_SUCCESS);
  quarn->faults = {{0x0009, 0, true, false, -1, 0}};
  start = NowUs();
  quarn_release_nvm(hw);
  EXPECT_LT(NowUs() - start, 18000000u + 300000u);
  EXPECT_LE(Sent(0x0009).size(), 11u + 80u);
  quarn->faults.clear();
}

TEST_F(NvmTest, WritesKeepTheirLimitsAndAreNeverLast) {
  OpenUp(QUARN_DEV_QA04_37D0);
  ASSERT_EQ(quarn_acquire_nvm(hw, QUARN_RESOURCE_WRITE), QUARN_SUCCESS);
  uint16_t value = 0x1357;
  EXPECT_EQ(__quarn_write_nvm_word(hw, 0x50, &value), QUARN_SUCCESS);
  EXPECT_EQ(quarn->SrWord(0x50), 0x1357);
  std::vector<emu::QuarnRecordedCommand> updates = Sent(0x0703);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(ParamsOf(updates[0].desc)[0] & 1, 0);
  std::vector<uint16_t> words(2049, 1);
  EXPECT_EQ(__quarn_write_nvm_buffer(hw, 0, 0, 2049, words.data()), QUARN_ERR_NVM);
  EXPECT_EQ(__quarn_write_nvm_buffer(hw, 0, 2040, 16, words.data()), QUARN_ERR_NVM);
  EXPECT_EQ(Sent(0x0703).size(), 1u);
  quarn_release_nvm(hw);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
