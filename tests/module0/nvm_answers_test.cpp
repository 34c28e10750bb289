// What the EEPROM calls answer when the NVM does not let them answer fully:
// the LAN port's swap word that cannot be read, a read-only call on a part
// whose checksum word cannot be read at the first access, and an adapter
// opened without the NVM set-up.

#include <string.h>

#include <vector>

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kNvmFlags = 0x30000000;  // NVM set-up (and the driver stopped)
constexpr uint32_t kPortSwapWord = 0x21;

class NvmAnswersTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga15-copper@02:00.0;ga15-copper@02:00.1;ga09-copper@02:01.0;"
        "ga09-copper@02:01.1;ga17-copper@02:02.0;ga04-copper@02:03.0"};
  }
  std::vector<uint16_t>& Words(uint8_t device, uint8_t fn) {
    return Device(2, device, fn)->nvm.words;
  }
};

// Port 1 keeps its address with bit 0 of the last byte inverted, and which
// function is port 1 is up to word 0x21: without that word no address is
// read or written as if the port were known.
TEST_F(NvmAnswersTest, AnUnreadablePortSwapWordFailsThePortAndTheAddressCalls) {
  struct Case {
    const char* board;
    uint8_t device, fn;
  } cases[] = {{"ga15", 0, 0}, {"ga15", 0, 1}, {"ga09", 1, 0}, {"ga09", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.board << " function " << int(c.fn));
    ASSERT_EQ(Open(kNvmFlags, Location(2, c.device, c.fn)), VEK_SUCCESS);
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    ASSERT_GT(words, kPortSwapWord);
    Words(c.device, c.fn)[kPortSwapWord] = 0x1000;  // the ports swapped
    EXPECT_EQ(VekGetLanPort(handle), c.fn == 0 ? 1u : 0u);

    std::vector<uint16_t> before = Words(c.device, c.fn);
    Device(2, c.device, c.fn)->eerd.failingReads = {kPortSwapWord};
    EXPECT_EQ(VekGetLanPort(handle), VEK_EEPROM_READ_FAILED);
    uint8_t address[6] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, address), VEK_EEPROM_READ_FAILED);
    const uint8_t untouched[6] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    EXPECT_EQ(memcmp(address, untouched, 6), 0);
    uint8_t next[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xCC};
    EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, next), VEK_EEPROM_READ_FAILED);
    EXPECT_EQ(next[5], 0xCC);
    EXPECT_EQ(Words(c.device, c.fn), before);

    // The word readable again: the address is stored for the swapped port.
    Device(2, c.device, c.fn)->eerd.failingReads.clear();
    EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, next), VEK_SUCCESS);
    EXPECT_EQ(Words(c.device, c.fn)[2], c.fn == 0 ? 0xCDDD : 0xCCDD);
    uint8_t back[6] = {};
    EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, back), VEK_SUCCESS);
    EXPECT_EQ(memcmp(back, next, 6), 0);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// The first EEPROM access of an adapter detects the part (a ga09 here). A
// checksum word that cannot be read then must not make the detection try
// other modes by writing test patterns: under a wrong mode they land on
// other words than the ones read, and a call that only reads would leave
// the part changed.
TEST_F(NvmAnswersTest, AReadOnlyCallLeavesThePartAsItWasWhenTheChecksumWordCannotBeRead) {
  struct Case {
    const char* call;
    VekStatus (*run)(VekAdapterHandle);
    VekStatus result;
  } cases[] = {
      {"checksum calculation",
       [](VekAdapterHandle h) {
         uint16_t sum = 0;
         return VekCalculateEepromChecksum(h, &sum);
       },
       VEK_SUCCESS},
      {"size",
       [](VekAdapterHandle h) {
         uint32_t words = 0;
         VekStatus status = VekGetEepromSize(h, &words);
         EXPECT_EQ(words, 256u);
         return status;
       },
       VEK_SUCCESS},
      {"checksum word read",
       [](VekAdapterHandle h) {
         uint16_t word = 0;
         return VekReadEeprom16(h, 0x3F, &word);
       },
       VEK_EEPROM_READ_FAILED},
  };
  const std::vector<uint16_t> before = Words(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(Open(kNvmFlags, Location(2, 1, 0)), VEK_SUCCESS);
    Device(2, 1, 0)->eerd.failingReads = {0x3F};
    EXPECT_EQ(c.run(handle), c.result);
    EXPECT_EQ(Words(1, 0), before);
    Device(2, 1, 0)->eerd.failingReads.clear();
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// A checksum that reads but does not match (a part not yet programmed, or
// changed by hand) does send the detection into its trials; the words a
// trial under a wrong mode wrote are put back once a mode works, and the
// call leaves the part as it found it.
TEST_F(NvmAnswersTest, TheDetectionsTrialsPutBackWhatTheyWroteUnderAWrongMode) {
  Words(1, 0)[0x3F] ^= 0x1111;
  const std::vector<uint16_t> before = Words(1, 0);
  ASSERT_EQ(Open(kNvmFlags, Location(2, 1, 0)), VEK_SUCCESS);
  uint16_t sum = 0;
  EXPECT_EQ(VekCalculateEepromChecksum(handle, &sum), VEK_SUCCESS);
  EXPECT_EQ(sum, before[0x3F] ^ 0x1111);
  EXPECT_EQ(Words(1, 0), before);
  uint32_t words = 0;
  EXPECT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
  EXPECT_EQ(words, 256u);
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_EEPROM_READ_FAILED);
}

// The part-number text and the checksum check reach the NVM as every EEPROM
// function of the adapter does, and without the NVM set-up they refuse as
// the word read does, instead of answering over words never read.
TEST_F(NvmAnswersTest, WithoutTheNvmSetUpThePartNumberAndTheChecksumRefuseAsTheWordReadDoes) {
  const uint8_t devices[] = {0, 1, 2, 3};
  for (uint8_t device : devices) {
    SCOPED_TRACE(int(device));
    ASSERT_EQ(Open(0, Location(2, device, 0)), VEK_SUCCESS);
    uint16_t word = 0;
    ASSERT_EQ(VekReadEeprom16(handle, 0, &word), VEK_EEPROM_BAD_INDEX);
    char text[32] = "untouched";
    uint32_t size = sizeof(text);
    EXPECT_EQ(VekReadPartNumberString(handle, text, &size), VEK_EEPROM_BAD_INDEX);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_EEPROM_BAD_INDEX);
    EXPECT_EQ(Close(), VEK_SUCCESS);

    // With it they answer from the words.
    ASSERT_EQ(Open(kNvmFlags, Location(2, device, 0)), VEK_SUCCESS);
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
    EXPECT_EQ(VekReadPartNumberString(handle, text, &size), VEK_SUCCESS);
    EXPECT_STRNE(text, "untouched");
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

}  // namespace
}  // namespace geldatest
