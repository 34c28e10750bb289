// Module 5's shadow RAM on the emulated controller: words and buffers under
// the firmware's NVM ownership, writes that wait for their completion
// event, the checksum, and the register road of a blank NVM.

#include <gtest/gtest.h>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kNvm =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;

class QuarnShadowRam : public QuarnAdapterTest {
 public:
  void SetUp() override { ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kNvm), VEK_SUCCESS); }
  uint64_t NowMs() { return Platform().clock.NowNs() / 1000000; }
};

TEST_F(QuarnShadowRam, WordsUpToTheSize) {
  uint32_t size = 0;
  ASSERT_EQ(VekGetEepromSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, quarn->SrSizeWords());
  uint16_t value = 0;
  ASSERT_EQ(VekReadEeprom16(handle, size - 1, &value), VEK_SUCCESS);
  EXPECT_EQ(value, quarn->SrWord(size - 1));
  EXPECT_EQ(VekReadEeprom16(handle, size, &value), VEK_INVALID_PARAMETER);
  std::vector<uint16_t> words(16);
  ASSERT_EQ(VekReadEepromBuffer16(handle, 0x40, 16, words.data()), VEK_SUCCESS);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(words[i], quarn->SrWord(0x40 + i)) << i;
  EXPECT_FALSE(quarn->nvm.owned) << "the ownership is given back after each access";
}

TEST_F(QuarnShadowRam, AWriteWaitsForItsOwnCompletion) {
  quarn->nvm.floodEvents = 3;  // unrelated events come first
  ASSERT_EQ(VekWriteEeprom16(handle, 0x123, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(quarn->SrWord(0x123), 0xBEEF);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnShadowRam, AWriteWithoutCompletionTimesOutInVirtualTime) {
  quarn->nvm.dropCompletions = true;
  const uint64_t at = NowMs();
  EXPECT_EQ(VekWriteEeprom16(handle, 0x123, 0x1111), VEK_AQ_COMMAND_FAILED);
  EXPECT_GE(NowMs() - at, 80000u);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnShadowRam, AFloodOfEventsCannotHoldTheWaitForEver) {
  quarn->nvm.dropCompletions = true;
  quarn->nvm.floodEvents = 20000;
  EXPECT_EQ(VekWriteEeprom16(handle, 0x124, 0x2222), VEK_AQ_COMMAND_FAILED);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnShadowRam, ReadOnlyWordsAreRefused) {
  quarn->nvm.readOnlyWords.insert(0x30);
  EXPECT_EQ(VekWriteEeprom16(handle, 0x30, 0x5555), VEK_RO_WORD_WRITE_FAILED);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnShadowRam, ChecksumUpdateAndValidation) {
  ASSERT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS) << "the built image is consistent";
  ASSERT_EQ(VekWriteEeprom16(handle, 0x100, quarn->SrWord(0x100) ^ 0xFFFF), VEK_SUCCESS);
  EXPECT_NE(VekValidateEepromChecksum(handle), VEK_SUCCESS);
  ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(quarn->SrWord(0x3F),
            emu::QuarnImageChecksum(quarn->Flash(), quarn->ActiveBank(), quarn->SrSizeWords()));
}

TEST_F(QuarnShadowRam, RefusedOwnershipFailsTheAccess) {
  quarn->nvm.refuseOwnership = true;
  uint16_t value = 0;
  EXPECT_NE(VekReadEeprom16(handle, 0x10, &value), VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);
}

using QuarnBlankShadowRam = QuarnAdapterTest;

TEST_F(QuarnBlankShadowRam, RegistersOnlyOnABlankNvm) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.blankNvm = true;
  ASSERT_EQ(Open(config, kNvm), VEK_SUCCESS);
  EXPECT_EQ(VekGetFlashProgrammingMode(handle), 1u);
  const size_t commands = quarn->commands.size();
  ASSERT_EQ(VekWriteEeprom16(handle, 0x200, 0x1234), VEK_SUCCESS);
  ASSERT_EQ(VekWriteEeprom16(handle, 0x201, 0x5678), VEK_SUCCESS);
  // Written through the shadow-RAM control registers: the second write's
  // address does not keep bits of the first one's.
  EXPECT_EQ(quarn->SrWord(0x200), 0x1234);
  EXPECT_EQ(quarn->SrWord(0x201), 0x5678);
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 0x10, &value), VEK_SUCCESS);
  EXPECT_EQ(quarn->commands.size(), commands) << "no admin-queue traffic";
}

}  // namespace
}  // namespace vektest
