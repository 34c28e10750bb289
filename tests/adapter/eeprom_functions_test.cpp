// The EEPROM word functions over the test adapter's EEPROM: their traces,
// the fallbacks built from single words, the EEPROM information and the
// manageability checks' update flag.

#include "tests/adapter/nvm_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kEepromMask = 0x40000;

class EepromFunctionsTest : public NvmAdapterTest {
 public:
  emu::TestAdapterPhyNvmConfig BlockConfig() const override {
    emu::TestAdapterPhyNvmConfig conf;
    conf.eepromWords = 64;
    return conf;
  }
  std::vector<uint16_t>& Words() { return block->eeprom.words; }
};

TEST_F(EepromFunctionsTest, WordAndBufferAccessIsTracedWithItsStatus) {
  DebugCapture capture(kEepromMask);
  Words()[3] = 0xBEEF;
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 3, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xBEEF);
  EXPECT_EQ(VekWriteEeprom16(handle, 10, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(Words()[10], 0x1234);
  // Word 64 is past the part: the module refuses it.
  EXPECT_EQ(VekReadEeprom16(handle, 64, &value), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekWriteEeprom16(handle, 70, 1), VEK_EEPROM_BAD_INDEX);
  uint16_t words[4] = {1, 2, 3, 4};
  EXPECT_EQ(VekWriteEepromBuffer16(handle, 20, 4, words), VEK_SUCCESS);
  uint16_t back[4] = {};
  EXPECT_EQ(VekReadEepromBuffer16(handle, 20, 4, back), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint16_t>(back, back + 4), std::vector<uint16_t>(words, words + 4));
  EXPECT_EQ(VekReadEepromBuffer16(handle, 62, 4, back), VEK_EEPROM_BAD_INDEX);
  // The buffer failures end without a line feed, so the next line follows.
  EXPECT_EQ(VekWriteEepromBuffer16(handle, 63, 2, words), VEK_EEPROM_BAD_INDEX);
  uint32_t eTrack = 0;
  EXPECT_EQ(VekReadETrackId(handle, &eTrack), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekWriteETrackId(handle, 0x80001234), VEK_NOT_IMPLEMENTED);

  std::string bad = "failed code c86a200a EEPROM index is bad or out of range";
  std::vector<DebugLine> expected = {
      {kEepromMask, "Read 0xbeef from word 0x0003\n"},
      {kEepromMask, "Wrote 0x1234 to word 10\n"},
      {kEepromMask, "Read from word 64 " + bad + "\n"},
      {kEepromMask, "Write to word 70 " + bad + "\n"},
      {kEepromMask, "Writen buffer of 0004 words from offset 0x0014\n"},
      {kEepromMask, "Read 0004 words from offset 0x0014\n"},
      {kEepromMask, "Read from offset 0x003e " + bad +
                        "00040000:00000: Write buffer from offset 0x003f " + bad +
                        "00040000:00000: Read ETrackId failed code c86a0003 Not Implemented\n"},
      {kEepromMask, "Write ETrackId failed code C86A0003 Not Implemented\n"},
  };
  std::vector<DebugLine> lines = capture.Take();
  // The millisecond field of the joined lines is whatever the clock said.
  for (DebugLine& line : lines) {
    for (size_t at = line.text.find("00040000:"); at != std::string::npos;
         at = line.text.find("00040000:", at + 1)) {
      line.text.replace(at + 9, 5, "00000");
    }
  }
  EXPECT_EQ(lines, expected);
}

TEST_F(EepromFunctionsTest, ArgumentChecksComeBeforeTheModule) {
  uint16_t word = 0;
  EXPECT_EQ(VekReadEeprom16(nullptr, 0, &word), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekReadEeprom16(handle, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadEepromBuffer16(handle, 0, 0, &word), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWriteEepromBuffer16(handle, 0, 1, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadETrackId(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(block->eepromRead.started + block->eepromWrite.started, 0u);
}

TEST_F(EepromFunctionsTest, FallbacksBuildTheMacAddressAndPartNumberFromWords) {
  Words()[0] = 0x1100;
  Words()[1] = 0x3322;
  Words()[2] = 0x5544;
  Words()[8] = 0xA1B2;
  Words()[9] = 0xC3D4;
  uint8_t address[6] = {};
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, address), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(address, address + 6),
            (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 1, address), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 2, address), VEK_NOT_IMPLEMENTED);
  uint32_t part = 0;
  EXPECT_EQ(VekReadPartNumber(handle, &part), VEK_SUCCESS);
  EXPECT_EQ(part, 0xA1B2C3D4u);

  uint8_t written[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, written), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint16_t>(Words().begin(), Words().begin() + 3),
            (std::vector<uint16_t>{0x0B0A, 0x0D0C, 0x0F0E}));
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 1, written), VEK_NOT_IMPLEMENTED);
}

TEST_F(EepromFunctionsTest, TheFallbacksReportTheFirstFailedWord) {
  // Word 0 never completes: the address is wrong, and says so.
  block->eepromRead.failingReads = {0};
  uint8_t address[6] = {};
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, address), VEK_TIMEOUT_ERROR);
  block->eepromRead.failingReads = {8};
  uint32_t part = 0;
  EXPECT_EQ(VekReadPartNumber(handle, &part), VEK_TIMEOUT_ERROR);
  block->eepromRead.failingReads = {9};
  EXPECT_EQ(VekReadPartNumber(handle, &part), VEK_TIMEOUT_ERROR);
  block->eepromWrite.writesFail = true;
  uint8_t written[6] = {};
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, written), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(block->eepromWrite.started, 3u) << "every word is still tried";
  EXPECT_EQ(VekEraseEepromImage(handle), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(block->eepromWrite.started, 3u + 64u);
}

// The module's own operations win unless they answer not implemented.
VekStatus ModuleMacAddress(VekAdapterHandle, uint32_t index, uint8_t* address) {
  if (index == 7) return VEK_NOT_IMPLEMENTED;
  address[0] = 0xAA;
  return 0x5A;
}

TEST_F(EepromFunctionsTest, TheModulesOperationUnlessItIsNotImplemented) {
  handle->Functions.ReadMacAddressFromEeprom = ModuleMacAddress;
  Words()[0] = 0x1100;
  uint8_t address[6] = {};
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, address), 0x5Au);
  EXPECT_EQ(address[0], 0xAA);
  // Not implemented for index 7: as if the slot were empty.
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 7, address), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(block->eepromRead.started, 0u);
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 1, address), 0x5Au);
}

TEST_F(EepromFunctionsTest, TheGenericEraseWritesEveryWordOnce) {
  DebugCapture capture(kEepromMask);
  EXPECT_EQ(VekEraseEepromImage(handle), VEK_SUCCESS);
  std::vector<DebugLine> lines = capture.Take();
  ASSERT_EQ(lines.size(), 65u);
  EXPECT_EQ(lines[0].text, "Erasing EEPROM generically\n");
  for (uint32_t word = 0; word < 64; ++word) {
    EXPECT_EQ(lines[1 + word].text, "Wrote 0xffff to word " + std::to_string(word) + "\n");
  }
  EXPECT_EQ(block->eeprom.writes, 64u);
}

TEST_F(EepromFunctionsTest, WithoutASizeNothingIsErased) {
  handle->Functions.GetEepromSize = nullptr;
  EXPECT_EQ(VekEraseEepromImage(handle), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(block->eeprom.writes, 0u);
}

TEST_F(EepromFunctionsTest, TheEepromInformationIsFilledOnFirstAsking) {
  EXPECT_EQ(VekGetEepromInfo(nullptr), nullptr);
  EXPECT_EQ(handle->Eeprom.SizeInWords, 0u);
  EepromInfo* info = VekGetEepromInfo(handle);
  ASSERT_EQ(info, &handle->Eeprom);
  EXPECT_EQ(info->SizeInWords, 64u);
  handle->Functions.GetEepromSize = nullptr;  // asked no more once filled
  EXPECT_EQ(VekGetEepromInfo(handle)->SizeInWords, 64u);
}

VekStatus UpdateChecksum(VekAdapterHandle) { return 0x5A; }

TEST_F(EepromFunctionsTest, TheManageabilityChecksGetTheUpdateFlag) {
  // An ASF1 area at byte 128 with its CRC in word 47.
  eeprom->layout = {{test_support::ManageabilityCheck::kAsf1, 47, 128}};
  eeprom->sizeInWords = 300;  // the ASF1 check needs more than 255 words
  handle->Eeprom.SizeInWords = 0;
  EXPECT_EQ(VekValidateManageabilityCrcs(nullptr, nullptr, 0), VEK_INVALID_ADAPTER_HANDLE);
  std::vector<uint16_t> image(300, 0x1234);
  EXPECT_EQ(VekValidateManageabilityCrcs(handle, image.data(), 300), VEK_ASF1_CRC_INVALID);
  EXPECT_EQ(VekUpdateManageabilityCrcs(handle, image.data(), 300), VEK_SUCCESS);
  EXPECT_NE(image[47], 0x1234);
  EXPECT_EQ(VekValidateManageabilityCrcs(handle, image.data(), 300), VEK_SUCCESS);
  EXPECT_EQ(eeprom->checksRun, 3u);

  // The checksum and CRC update: the CRCs first; a CRC update that fails
  // fails the whole update before the checksum is touched, one the adapter
  // does not have (not implemented) leaves the checksum alone to update.
  handle->Functions.UpdateEepromChecksum = UpdateChecksum;
  block->eepromWrite.writesFail = true;
  VekStatus crcFailure = VekUpdateManageabilityCrcs(handle, nullptr, 0);
  ASSERT_NE(crcFailure, VEK_SUCCESS);
  ASSERT_NE(crcFailure, VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekUpdateEepromChecksumAndCrc(handle), crcFailure);
  EXPECT_EQ(eeprom->checksRun, 5u);
  block->eepromWrite.writesFail = false;
  EXPECT_EQ(VekUpdateEepromChecksumAndCrc(handle), 0x5Au);
  EXPECT_EQ(eeprom->checksRun, 6u);
  handle->Functions.ValidateManageabilityCrcs = nullptr;
  EXPECT_EQ(VekValidateManageabilityCrcs(handle, nullptr, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekUpdateEepromChecksumAndCrc(handle), 0x5Au);
}

}  // namespace
}  // namespace vektest
