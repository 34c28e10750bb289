// Module 0's EEPROM layer: detection by the stored settings or by trial,
// the size from word 0x12 or from the probe, word access at the edges, the
// EEPROM read register, the size word per member class and the locked word
// 0x12 that only firmware may rewrite.
//
// The trial cases run on the ga04 hardware code with the module member set
// to the class under test and NVM operations that follow the kind the
// detection chose, as the generation that owns such a part would install.

#include "emulator/nic/gelda/gelda_nvm_image.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kNvmFlags = 0x30000000;

int ReadByKind(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  return hw->nvm_type == GELDA_NVM_EEPROM_SPI ? gelda_read_nvm_spi(hw, offset, count, words)
                                              : gelda_read_nvm_microwire(hw, offset, count, words);
}

int WriteByKind(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  return hw->nvm_type == GELDA_NVM_EEPROM_SPI ? gelda_write_nvm_spi(hw, offset, count, words)
                                              : gelda_write_nvm_microwire(hw, offset, count, words);
}

int KeepNvmParams(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

int FailingRead(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  (void)hw;
  (void)offset;
  (void)count;
  (void)words;
  return GELDA_ERR_NVM;
}

class EepromTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"};
  }

  // An SPI part with 16 address bits at 02:device.0.
  static emu::GeldaBoard SpiPart(uint32_t words, bool goodChecksum, uint8_t device = 5) {
    emu::GeldaBoard conf = Preset("ga04-copper", 2, device);
    conf.nvmKind = emu::GeldaNvmKind::kSpi;
    conf.nvmAddressBits = 16;
    emu::GeldaNvmImageFields image;
    image.words = words;
    conf.nvm = emu::BuildGeldaNvmImage(image);
    if (!goodChecksum) conf.nvm[0x3F] ^= 0x0101;
    conf.nvm[words - 1] = 0x1357;  // the trial word
    return conf;
  }

  // Opens the part as module member `member` with SPI settings that the
  // stored-settings test will judge.
  void OpenAs(const emu::GeldaBoard& conf, uint64_t member) {
    emu::AddGeldaDevice(Board(), conf);
    slot = conf.address.device;
    ASSERT_EQ(Open(kNvmFlags, Location(2, slot, 0)), VEK_SUCCESS);
    AdapterStructure* adapter = Adapter();
    adapter->MacType = member;
    adapter->Eeprom = EepromInfo{};
    GeldaHw* hw = Hw();
    hw->nvm_ops.init_params = KeepNvmParams;
    hw->nvm_ops.read = ReadByKind;
    hw->nvm_ops.write = WriteByKind;
    hw->nvm_type = GELDA_NVM_EEPROM_SPI;
    hw->nvm_address_bits = 16;
    hw->nvm_opcode_bits = 8;
    hw->nvm_page_size = 32;
    hw->nvm_delay_us = 1;
    hw->nvm_word_size = static_cast<uint16_t>(conf.nvm.size());
  }

  std::shared_ptr<emu::GeldaDevice> Part() { return Device(2, slot, 0); }
  std::vector<uint16_t>& Words() { return Part()->nvm.words; }

  uint8_t slot = 5;
};

TEST_F(EepromTest, StoredSettingsGiveTheSizeOnTheFirstQuery) {
  struct Case {
    uint8_t device, function;
    uint32_t words, kind;
  } cases[] = {{0, 0, 64, VEK_EEPROM_KIND_MICROWIRE}, {4, 1, 256, VEK_EEPROM_KIND_MICROWIRE}};
  for (const Case& c : cases) {
    ASSERT_EQ(Open(kNvmFlags, Location(2, c.device, c.function)), VEK_SUCCESS);
    uint32_t words = 0;
    EXPECT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    EXPECT_EQ(words, c.words);
    EepromInfo* info = VekGetEepromInfo(handle);
    EXPECT_EQ(info->Kind, c.kind);
    EXPECT_EQ(info->Present, 1);
    EXPECT_EQ(info->Detected, 1);
    EXPECT_EQ(info->Trial, 0);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // Without NVM set-up nothing is detected.
  ASSERT_EQ(Open(0x10000000), VEK_SUCCESS);
  uint32_t words = 99;
  EXPECT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
  EXPECT_EQ(words, 0u);
  EXPECT_EQ(VekGetEepromInfo(handle)->Detected, 0);
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 0, &value), VEK_EEPROM_BAD_INDEX);
}

TEST_F(EepromTest, WordsAtTheSizeAreRefusedAndRunsStopAtTheEnd) {
  ASSERT_EQ(Open(kNvmFlags), VEK_SUCCESS);
  const std::vector<uint16_t>& nvm = Device()->nvm.words;
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 64, &value), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekWriteEeprom16(handle, 64, 0), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(_VekGeldaEerdReadEeprom16(handle, 64, &value), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekReadEeprom16(handle, 63, nullptr), VEK_INVALID_PARAMETER);

  EXPECT_EQ(_VekGeldaEerdReadEeprom16(handle, 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, nvm[4]);
  Device()->eerdNeverDone = true;
  EXPECT_EQ(_VekGeldaEerdReadEeprom16(handle, 4, &value), VEK_TIMEOUT_ERROR);

  uint16_t run[10];
  for (uint16_t& w : run) w = 0x5A5A;
  EXPECT_EQ(VekReadEepromBuffer16(handle, 60, 10, run), VEK_SUCCESS);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run[i], nvm[60 + i]);
  EXPECT_EQ(run[4], 0x5A5A);
  EXPECT_EQ(VekReadEepromBuffer16(handle, 64, 1, run), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaReadEepromBuffer16(handle, 3, 0, run), VEK_SUCCESS);

  EXPECT_EQ(VekWriteEeprom16(handle, 0x30, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(nvm[0x30], 0xBEEF);
}

TEST_F(EepromTest, AFailedHardwareReadIsReportedAsAReadFailure) {
  ASSERT_EQ(Open(kNvmFlags), VEK_SUCCESS);
  uint32_t words = 0;
  ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
  Hw()->nvm_ops.read = FailingRead;
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 1, &value), VEK_EEPROM_READ_FAILED);
  uint16_t run[2];
  EXPECT_EQ(VekReadEepromBuffer16(handle, 0, 2, run), VEK_EEPROM_READ_FAILED);
}

TEST_F(EepromTest, ABadChecksumLeadsThroughTheTrialsToSpiAndTheProbe) {
  OpenAs(SpiPart(256, false), 13);
  uint32_t words = 0;
  ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
  EepromInfo* info = VekGetEepromInfo(handle);
  EXPECT_EQ(info->Kind, VEK_EEPROM_KIND_SPI);
  EXPECT_EQ(info->AddressBits, 16);
  EXPECT_EQ(info->Trial, 1);
  EXPECT_EQ(words, 256u);
  EXPECT_EQ(Hw()->nvm_word_size, 256);
  // The Microwire trials wrote nothing the SPI part took; the SPI trial
  // restored its word.
  EXPECT_EQ(Words()[0x3FFF % 256], 0x1357);
}

TEST_F(EepromTest, TheOldestSpiClassTakesItsSizeFromWord0x12) {
  emu::GeldaBoard conf = SpiPart(1024, true);
  conf.nvm[0x12] = 0x4C01;  // bits 15:14 01, size field 3: 512 words
  emu::FixGeldaNvmChecksum(conf.nvm);
  OpenAs(conf, 20);
  EXPECT_EQ(VekManuallyDetectEeprom(handle), VEK_SUCCESS);
  uint32_t words = 0;
  ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
  EXPECT_EQ(words, 512u);
}

TEST_F(EepromTest, TheSizeWordPerMemberClass) {
  struct Case {
    uint64_t member;
    uint16_t stored, expected;
  } cases[] = {
      // Members up to 19: one lower in bits 12:10, bit 9 for 16-bit SPI.
      {13, 0x4000, 0x4000 | 1u << 10 | 1u << 9},
      // Member 20: n - 6 in bits 13:10, the other bits kept.
      {20, 0x7C00, 0x4000 | 2u << 10},
  };
  uint8_t device = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    emu::GeldaBoard conf = SpiPart(256, true, device++);
    conf.nvm[0x12] = c.stored;
    emu::FixGeldaNvmChecksum(conf.nvm);
    OpenAs(conf, c.member);
    Part()->eecdPresent = false;  // member 20: word 0x12 not locked
    Part()->eecdSizeCheck = true;
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    // Member 20 without EECD bit 8 takes the trial road; both end as SPI.
    ASSERT_EQ(VekGetEepromInfo(handle)->Kind, VEK_EEPROM_KIND_SPI);
    uint16_t word = 0;
    ASSERT_EQ(_VekGeldaCalculateEepromSizeWord(handle, &word), VEK_SUCCESS);
    EXPECT_EQ(word, c.expected);
    EXPECT_EQ(_VekGeldaVerifyEepromSizeWord(handle), VEK_EEPROM_SIZE_INCORRECT);

    // Into an image that holds the word: only the image changes.
    std::vector<uint16_t> image(64, 0);
    image[0x12] = c.stored;
    uint8_t changed = 0;
    EXPECT_EQ(_VekGeldaUpdateEepromSizeWord(handle, image.data(), 64, &changed), VEK_SUCCESS);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(image[0x12], c.expected);
    EXPECT_EQ(Words()[0x12], c.stored);

    EXPECT_EQ(_VekGeldaUpdateEepromSizeWord(handle, nullptr, 0, &changed), VEK_SUCCESS);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Words()[0x12], c.expected);
    EXPECT_EQ(_VekGeldaVerifyEepromSizeWord(handle), VEK_SUCCESS);
    EXPECT_EQ(_VekGeldaUpdateEepromSizeWord(handle, nullptr, 0, &changed), VEK_SUCCESS);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(EepromTest, ALockedWord0x12GoesThroughTheFirmwarePatchAndEverythingIsRestored) {
  struct Case {
    bool never;
    VekStatus result;
    uint16_t word12;
  } cases[] = {{false, VEK_SUCCESS, 0x4321}, {true, VEK_EEPROM_SIZE_WRITE_FAILED, 0x1111}};
  uint8_t device = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.never);
    emu::GeldaBoard conf = SpiPart(1024, true, device++);
    conf.nvm[0x12] = 0x1111;
    for (uint32_t i = 0x200; i < 0x244; ++i) conf.nvm[i] = static_cast<uint16_t>(0xC000 + i);
    conf.nvm[0xF8] = 0x0F0F;
    emu::FixGeldaNvmChecksum(conf.nvm);
    std::vector<uint16_t> before = conf.nvm;
    OpenAs(conf, 20);
    auto part = Part();
    part->patchNever = c.never;
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    EXPECT_EQ(_VekGeldaIsEepromSizeWordReadOnly(handle), 1);
    EXPECT_EQ(_VekIGa09WriteWord12h(handle, 0x4321, words), c.result);
    EXPECT_EQ(part->patchRuns, 1u);
    std::vector<uint16_t> after = Words();
    EXPECT_EQ(after[0x12], c.word12);
    after[0x12] = before[0x12];
    EXPECT_TRUE(after == before);  // checksum, pointer and patch area back
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // Too small for the patch.
  OpenAs(SpiPart(512, true), 20);
  EXPECT_EQ(_VekIGa09WriteWord12h(handle, 0x4321, 512), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(Part()->patchRuns, 0u);
}

}  // namespace
}  // namespace geldatest
