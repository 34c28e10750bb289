// The shadow RAM over the admin queue and the EEPROM operations on it:
// sector-cut reads, the NVM lock's nesting, the checksum and its excluded
// modules, the version text, pointer words, MAC-address locations, the
// immediate fields shared by two address types, and whole-image writes.

#include <string.h>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

using L = emu::BrisaNvmLayout;

// The helpers count in 16-bit words, while the flash holds bytes with the low byte first. A mark
// is the length of the command log before an operation, so the commands after it belong to that
// operation.
class NvmTest : public BrisaTest {
 public:
  // The NVM reads sent since a mark, as {length, last flag}.
  std::vector<std::pair<uint16_t, uint8_t>> ReadsSince(size_t mark) const {
    std::vector<std::pair<uint16_t, uint8_t>> reads;
    for (size_t i = mark; i < device->commands.size(); ++i) {
      const emu::BrisaCommand& c = device->commands[i];
      // Other commands in the log, such as lock requests, must not disturb the comparison with the
      // expected reads.
      if (c.opcode != 0x0701) continue;
      // The length is in bytes, low byte first: 2047 words appear as 4094. Bit 0 of the first
      // parameter byte is the last flag.
      reads.push_back({static_cast<uint16_t>(c.params[2] | c.params[3] << 8),
                       static_cast<uint8_t>(c.params[0] & 1)});
    }
    return reads;
  }
  uint16_t FlashWord(uint32_t word) const { return device->FlashWord(2 * word); }
  // Changes the flash without an admin command, so neither the NVM lock nor the stored checksum is
  // touched. Tests use this to make the contents and the checksum disagree.
  void PokeFlashWord(uint32_t word, uint16_t value) {
    device->flash()[2 * word] = static_cast<uint8_t>(value);
    device->flash()[2 * word + 1] = static_cast<uint8_t>(value >> 8);
  }
};

// A sector is 2048 words, or 4096 bytes. A read of 2048 words from word 1 takes 2047 words up to
// 0x7FF and then one word from 0x800, hence {4094, 0} and {2, 1}; the last flag is set on the
// final piece alone.
TEST_F(NvmTest, ShadowRamAccessesAreCutAtSectors) {
  StartOpen(kNoTxRx);
  EXPECT_EQ(Hw()->nvm.sr_words, 4096u);
  struct Case {
    uint16_t offset, words;
    std::vector<std::pair<uint16_t, uint8_t>> reads;
  } cases[] = {
      {0, 2048, {{4096, 1}}},
      {1, 2048, {{4094, 0}, {2, 1}}},
      {0x7FF, 2, {{2, 0}, {2, 1}}},
      {0xFFF, 1, {{2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.words);
    // The fill value exposes words that the read did not store.
    std::vector<uint16_t> data(c.words, 0xEEEE);
    // The count is passed by pointer and can be changed by the call, so a copy goes in and must
    // come back equal to the request.
    uint16_t words = c.words;
    size_t mark = device->commands.size();
    ASSERT_EQ(brisa_read_sr_buffer(Hw(), c.offset, &words, data.data()), BRISA_SUCCESS);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(ReadsSince(mark), c.reads);
    for (uint16_t i = 0; i < c.words; i += 511) EXPECT_EQ(data[i], FlashWord(c.offset + i)) << i;
    // Steps of 511 end at index 2044 of a 2048-word read. For the read from word 1, that is still
    // in the first sector, so this line alone checks the data of the second piece.
    EXPECT_EQ(data.back(), FlashWord(c.offset + c.words - 1));
  }
  // The single-access limits.
  struct Limit {
    uint32_t offset;
    uint16_t words;
    BrisaStatus status;
  } limits[] = {
      {0x7FF, 1, BRISA_SUCCESS},    {0x800, 1, BRISA_SUCCESS},  {0x7FF, 2, BRISA_ERR_PARAM},
      {0, 2048, BRISA_SUCCESS},     {0, 2049, BRISA_ERR_PARAM}, {0xFFF, 1, BRISA_SUCCESS},
      {0x1000, 1, BRISA_ERR_PARAM},
  };
  // One access must stay inside one sector and below word 4096. Two words at 0x7FF are refused
  // here, although the buffer read above accepts them by splitting them.
  for (const Limit& l : limits) {
    EXPECT_EQ(brisa_check_sr_access_params(Hw(), l.offset, l.words), l.status)
        << std::hex << l.offset << " " << l.words;
  }
  uint16_t value = 0;
  EXPECT_EQ(_VekBrisaReadShadowRam16(handle, 4096, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBrisaReadShadowRam16(handle, 0x18, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x1234);
  EXPECT_FALSE(device->nvmHeld);
}

// Nested acquisitions are counted in owner_count. Two acquisitions and two releases reach the
// device as one request and one release, and the first release leaves the lock held.
TEST_F(NvmTest, TheNvmLockNestsAndAFailedAcquisitionLeavesNoCount) {
  StartOpen(kNoTxRx);
  // Set-up has already used the lock, so the counts are compared with this baseline instead of
  // with zero.
  uint32_t requests = device->resourceRequests[1];
  uint32_t releases = device->resourceReleases[1];
  ASSERT_EQ(brisa_acquire_nvm(Hw(), BRISA_RES_READ), BRISA_SUCCESS);
  ASSERT_EQ(brisa_acquire_nvm(Hw(), BRISA_RES_READ), BRISA_SUCCESS);
  brisa_release_nvm(Hw());
  EXPECT_TRUE(device->nvmHeld);
  brisa_release_nvm(Hw());
  EXPECT_FALSE(device->nvmHeld);
  EXPECT_EQ(device->resourceRequests[1], requests + 1);
  EXPECT_EQ(device->resourceReleases[1], releases + 1);

  // Refused: no count is left behind, so the next acquisition asks again.
  device->config.resource[1] = emu::BrisaResourceAnswer::kRefuse;
  EXPECT_NE(brisa_acquire_nvm(Hw(), BRISA_RES_WRITE), BRISA_SUCCESS);
  EXPECT_EQ(Hw()->nvm.owner_count, 0u);
  device->config.resource[1] = emu::BrisaResourceAnswer::kGrant;
  // Taken again after the refusal, so the check below counts the new request alone.
  requests = device->resourceRequests[1];
  ASSERT_EQ(brisa_acquire_nvm(Hw(), BRISA_RES_WRITE), BRISA_SUCCESS);
  EXPECT_EQ(device->resourceRequests[1], requests + 1);
  EXPECT_TRUE(device->nvmHeld);
  brisa_release_nvm(Hw());
}

TEST_F(NvmTest, ABusyNvmIsAskedAgainWithinTheFirmwaresTimeOut) {
  // Busy twice: asked again every 10 ms.
  config.resource[1] = emu::BrisaResourceAnswer::kBusy;
  // With two busy answers the three set-up reads need 3 + 1 + 1 = 5 requests.
  config.busyTimes = 2;
  config.busyTimeoutMs = 30;
  StartOpen(kNoTxRx);
  // Three words read at set-up, the first asked three times.
  EXPECT_EQ(device->resourceRequests[1], 5u);
  // Busy for ever: the set-up gives up after the firmware's time-out.
  config.busyTimes = 1000000;
  Start();
  uint64_t before = NowMs();
  EXPECT_EQ(Open(kNoTxRx), VEK_ADAPTER_INIT_FAILED);
  // The time-out is 30 ms; the wider bound leaves room for scheduling delays but still catches an
  // endless retry.
  EXPECT_LE(NowMs() - before, 100u);
  EXPECT_EQ(device->resourceRequests[1], 4u);  // the first and three more 10 ms apart
  ExpectNothingHeld();
}

TEST_F(NvmTest, ChecksumVersionAndPointerWords) {
  StartOpen();
  EXPECT_EQ(_VekBrisaVerifyShadowRamSwChecksum(handle), VEK_SUCCESS);
  char text[64] = {};
  ASSERT_EQ(_VekBrisaGetEepromVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "1.34 MAP5.78");

  // Words of the two excluded modules do not count; any other word does.
  PokeFlashWord(L::kVpd + 7, 0x4242);
  PokeFlashWord(L::kAltAutoload + 511, 0x4242);
  EXPECT_EQ(_VekBrisaVerifyShadowRamSwChecksum(handle), VEK_SUCCESS);
  // The same value in a counted word breaks the checksum, which shows that the two pokes above
  // passed because of where they were.
  PokeFlashWord(0x10, 0x4242);
  EXPECT_EQ(_VekBrisaVerifyShadowRamSwChecksum(handle), 0xC86A202Au);
  EXPECT_EQ(_VekBrisaUpdateShadowRamSwChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaVerifyShadowRamSwChecksum(handle), VEK_SUCCESS);
  // The emulator's own calculation is the reference, so an error shared by the update and verify
  // calls would still show.
  EXPECT_EQ(FlashWord(0x3F), emu::BrisaShadowRamChecksum(device->flash(), 0, 4096));
  // Both pointers naming one module exclude it once.
  PokeFlashWord(0x3E, L::kVpd);
  // The poke of word 0x3E leaves the stored checksum at 0x3F stale, so the calculated value is
  // compared instead of verifying the stored one.
  uint16_t checksum = 0;
  ASSERT_EQ(_VekBrisaCalculateShadowRamSwChecksum(handle, &checksum), VEK_SUCCESS);
  EXPECT_EQ(checksum, emu::BrisaShadowRamChecksum(device->flash(), 0, 4096));
  EXPECT_FALSE(device->nvmHeld);

  uint32_t pointers = 0;
  for (uint32_t word = 0; word < 0x100; ++word) {
    pointers += _VekBrisaIsShadowRamWordAPointer(handle, word) != 0 ? 1 : 0;
  }
  // The total catches a word wrongly added to or missing from the set; the three checks below pin
  // single words.
  EXPECT_EQ(pointers, 32u);
  EXPECT_NE(_VekBrisaIsShadowRamWordAPointer(handle, 0x4E), 0);
  EXPECT_EQ(_VekBrisaIsShadowRamWordAPointer(handle, 0x4F), 0);
  EXPECT_EQ(_VekBrisaIsShadowRamWordAPointer(handle, 0x10), 0);
}

TEST_F(NvmTest, FailedWordAccessesAreFailures) {
  StartOpen();
  struct Case {
    const char* what;
    uint16_t opcode;  // whose answer is forced to an error
    // The word whose update the device refuses; 0xFFFFFFFF lies outside the 4096 words and so
    // matches none.
    uint32_t readOnly;
    VekStatus read, write, checksum;
  } cases[] = {
      {"reads refused", 0x0701, 0xFFFFFFFF, 0xC86A2029, VEK_SUCCESS, 0xC86A202A},
      {"updates refused", 0x0703, 0xFFFFFFFF, VEK_SUCCESS, 0xC86A2051, 0xC86A202A},
      {"a read-only word", 0, 0x20, VEK_SUCCESS, 0xC86A203E, VEK_SUCCESS},
  };
  // A write needs no read, so it succeeds while reads are refused, but a checksum update must read
  // the words and then store the result, so either refusal fails it. Making word 0x20 read-only
  // leaves the checksum word 0x3F writable, so that update succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a forced answer would carry over into the next case.
    device->config.forcedReturn.clear();
    if (c.opcode != 0) device->config.forcedReturn[c.opcode] = 5;
    device->config.readOnlyWord = c.readOnly;
    uint16_t value = 0;
    EXPECT_EQ(_VekBrisaReadShadowRam16(handle, 0x20, &value), c.read);
    EXPECT_EQ(_VekBrisaWriteShadowRam16(handle, 0x20, 0x1111), c.write);
    EXPECT_EQ(_VekBrisaUpdateShadowRamSwChecksum(handle), c.checksum);
    EXPECT_FALSE(device->nvmHeld);
  }
  device->config.forcedReturn.clear();
  device->config.readOnlyWord = 0xFFFFFFFF;

  // The part number, and a part-number flag that is not valid.
  char text[32] = {};
  uint32_t size = sizeof text;
  ASSERT_EQ(_VekBrisaReadPartNumberString(handle, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "K12345-001");
  PokeFlashWord(0x15, 0x1234);
  // Clearing the first result lets the last check prove that a failed read leaves no text.
  memset(text, 0, sizeof text);
  size = sizeof text;
  EXPECT_EQ(_VekBrisaReadPartNumberString(handle, text, &size), 0xC86A2029u);
  EXPECT_STREQ(text, "");
}

TEST_F(NvmTest, MacAddressLocationsByTypeAndIndex) {
  StartOpen();
  const emu::BrisaNvmContents image;
  struct Case {
    uint32_t type, index;
    VekStatus status;
    // Null marks a refused index; such cases end after the status check.
    const uint8_t* expected;
  } cases[] = {
      {0, 0, VEK_SUCCESS, image.lanMac},      {0, 7, VEK_SUCCESS, image.lanMac},
      {0, 8, VEK_INVALID_PARAMETER, nullptr}, {1, 7, VEK_SUCCESS, image.lanMac},
      {1, 8, VEK_INVALID_PARAMETER, nullptr}, {2, 3, VEK_SUCCESS, image.lanMac},
      {4, 0, VEK_SUCCESS, image.lanMac},      {3, 0, VEK_SUCCESS, image.portMac},
      {3, 20, VEK_SUCCESS, image.portMac},    {3, 21, VEK_INVALID_PARAMETER, nullptr},
      {5, 1, VEK_INVALID_PARAMETER, nullptr}, {6, 0, VEK_INVALID_PARAMETER, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << c.index);
    uint32_t offset = 0;
    VekStatus status =
        _VekBrisaGetMacAddressOffset(handle, c.type, c.index, &offset, nullptr, nullptr, 0);
    EXPECT_EQ(status, c.status);
    // The table tries both sides of the limits: indexes 0 to 7 for types 0 and 1, and 0 to 20 for
    // type 3.
    if (c.expected == nullptr) continue;
    uint8_t address[6] = {};
    ASSERT_EQ(_VekBrisaReadMacAddressByIndex(handle, c.type, address, c.index), VEK_SUCCESS);
    EXPECT_EQ(memcmp(address, c.expected, 6), 0);
  }
  EXPECT_FALSE(device->nvmHeld);
}

TEST_F(NvmTest, PortAndSerialAddressesShareTwoImmediateFields) {
  StartOpen();
  const emu::BrisaNvmContents image;
  // The serial number's fields are 61-63: its first four bytes are the
  // port address's last four.
  uint8_t serial[6] = {};
  ASSERT_EQ(_VekBrisaReadMacAddressByIndex(handle, 5, serial, 0), VEK_SUCCESS);
  EXPECT_EQ(memcmp(serial, image.portMac + 2, 4), 0);
  EXPECT_EQ(memcmp(serial + 4, image.serialMac + 4, 2), 0);

  // Writing the port address over the admin queue changes the serial's.
  const uint8_t port[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  size_t writes = device->CountOpcode(0x0705);
  ASSERT_EQ(_VekBrisaWriteMacAddressByIndex(handle, 3, const_cast<uint8_t*>(port), 0), VEK_SUCCESS);
  // Six bytes make three 16-bit fields, 60 to 62, each written by its own command.
  EXPECT_EQ(device->CountOpcode(0x0705), writes + 3);
  // Low byte first: 02 11 becomes 0x1102, and 44 55 becomes 0x5544 in field 62.
  EXPECT_EQ(device->nvmConfig[60], 0x1102);
  EXPECT_EQ(device->nvmConfig[62], 0x5544);
  uint8_t back[6] = {};
  ASSERT_EQ(_VekBrisaReadMacAddressByIndex(handle, 3, back, 0), VEK_SUCCESS);
  EXPECT_EQ(memcmp(back, port, 6), 0);
  ASSERT_EQ(_VekBrisaReadMacAddressByIndex(handle, 5, serial, 0), VEK_SUCCESS);
  // Fields 61 and 62 were rewritten, so the serial address now begins 22 33 44 55.
  EXPECT_EQ(memcmp(serial, port + 2, 4), 0);

  // In an image the same fields are found by their entries; 60 is the third.
  std::vector<uint16_t> words(4096);
  for (uint32_t w = 0; w < 4096; ++w) words[w] = FlashWord(w);
  ASSERT_EQ(_VekBrisaWriteMacAddressToImmediateField(handle, 3, port, words.data(), 4096),
            VEK_SUCCESS);
  // An entry takes two words, the field number and its value, so the values of consecutive entries
  // lie two words apart: +6, +8 and +10.
  EXPECT_EQ(words[L::kImmediate + 6], 0x1102);  // entry 2: {60; value}
  EXPECT_EQ(words[L::kImmediate + 8], 0x3322);
  EXPECT_EQ(words[L::kImmediate + 10], 0x5544);
  // A field number that has no entry in the image is an error.
  EXPECT_EQ(_VekBrisaWriteImmediateField(handle, 99, 1, words.data(), 4096), 0xC86A0007u);
}

TEST_F(NvmTest, ImageWritesInBlocksAndFallsBackWordByWord) {
  StartOpen();
  std::vector<uint16_t> image(5000);
  for (uint32_t w = 0; w < 4096; ++w) image[w] = FlashWord(w);
  for (uint32_t w = 0x900; w < 0xA00; ++w) image[w] = static_cast<uint16_t>(w * 3);
  // These words lie beyond the 4096-word shadow RAM. The block check below shows that they are not
  // sent.
  for (uint32_t w = 4096; w < 5000; ++w) image[w] = 0xAAAA;
  // Copied before 0x905 and 0x906 are changed, so those two words differ from it in the second
  // write.
  std::vector<uint16_t> previous = image;
  size_t mark = device->commands.size();
  ASSERT_EQ(_VekBrisaWriteSharedShadowRamImage(handle, image.data(), 5000, 1, 0, nullptr),
            VEK_SUCCESS);
  std::vector<uint32_t> blocks;
  for (size_t i = mark; i < device->commands.size(); ++i) {
    const emu::BrisaCommand& c = device->commands[i];
    // The block address is in bytes: 4096 is word 0x800, the start of the second sector.
    if (c.opcode == 0x0703 && c.buffer.size() == 4096)
      blocks.push_back(c.params[4] | c.params[5] << 8);
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{0, 4096}));
  EXPECT_EQ(FlashWord(0x950), static_cast<uint16_t>(0x950 * 3));
  // The image was changed at 0x900 to 0x9FF without a new checksum word, so the write has to
  // supply a matching one.
  EXPECT_EQ(_VekBrisaVerifyShadowRamSwChecksum(handle), VEK_SUCCESS);

  // A firmware that refuses a block: word by word, the read-only word
  // tolerated, words equal to the previous image skipped.
  device->config.readOnlyWord = 0x905;
  image[0x905] = 0x1111;
  image[0x906] = 0x2222;
  mark = device->commands.size();
  ASSERT_EQ(_VekBrisaWriteSharedShadowRamImage(handle, image.data(), 5000, 1, 0, previous.data()),
            VEK_SUCCESS);
  size_t words = 0;
  for (size_t i = mark; i < device->commands.size(); ++i) {
    const emu::BrisaCommand& c = device->commands[i];
    // Counts accepted one-word updates; the refused attempt at 0x905 has a nonzero return value
    // and drops out.
    words += c.opcode == 0x0703 && c.buffer.size() == 2 && c.returnValue == 0 ? 1 : 0;
  }
  EXPECT_EQ(FlashWord(0x906), 0x2222);
  EXPECT_NE(FlashWord(0x905), 0x1111);
  EXPECT_EQ(words, 2u);  // 0x906 and the checksum
  EXPECT_FALSE(device->nvmHeld);
}

}  // namespace
}  // namespace brisatest
