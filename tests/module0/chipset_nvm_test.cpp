// The chipset family's NVM in the platform flash, on every generation's
// preset: shadow writes, the commit into the other bank with its signature
// steps, the flash cycle's retries and time-outs, the failing erase that
// must leave the valid bank alone, the dword generations' word picking, the
// validity bit and the ID LED default.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kOpenFlags = 0x70000000;  // NVM and flash set-up

struct Generation {
  const char* preset;
  uint32_t macType;
};

const Generation kGenerations[] = {
    {"tesk8lan", 19}, {"tesk8lan-b", 20}, {"tesk8lan-c", 21}, {"vrklan", 22},
    {"vrk2lan", 23},  {"vrk-ha07", 24},   {"ha08", 25},       {"ha08-b", 26},
};

class ChipsetNvmTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }

  // Builds the board at 02:slot.0 (placing it writes its image into the
  // platform flash) and opens it.
  void OpenSpec(const emu::GeldaBoard& conf) {
    emu::AddGeldaDevice(Board(), conf);
    slot = conf.address.device;
    ASSERT_EQ(Open(kOpenFlags, Location(2, slot, 0)), VEK_SUCCESS);
    ASSERT_EQ(Hw()->nvm_type, static_cast<uint32_t>(GELDA_NVM_FLASH_SW));
  }
  void OpenPreset(const std::string& preset, uint8_t device = 0) {
    OpenSpec(Preset(preset, 2, device));
  }

  emu::GeldaChipsetFlash& Flash() { return *Device(2, slot, 0)->chipsetFlash; }

  int Read(uint16_t offset, uint16_t count, uint16_t* words) {
    return gelda_read_nvm(Hw(), offset, count, words);
  }
  uint16_t Word(uint16_t offset) {
    uint16_t value = 0x5A5A;
    EXPECT_EQ(Read(offset, 1, &value), GELDA_SUCCESS) << offset;
    return value;
  }
  int Write(uint16_t offset, uint16_t value) { return gelda_write_nvm(Hw(), offset, 1, &value); }
  uint8_t slot = 0;

  uint32_t Bank() {
    uint32_t bank = 9;
    EXPECT_EQ(gelda_valid_nvm_bank_detect_tesk8lan(Hw(), &bank), GELDA_SUCCESS);
    return bank;
  }
};

TEST_F(ChipsetNvmTest, ACommitMovesTheImageAndItsSignatureToTheOtherBank) {
  uint8_t device = 0;
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.preset);
    OpenPreset(g.preset, device++);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, g.macType);
    EXPECT_EQ(hw->nvm_word_size, 2048);
    EXPECT_EQ(hw->flash_bank_size, 2048u);
    EXPECT_EQ(Word(0), 0x1100);  // the MAC address, low byte first
    EXPECT_EQ(Bank(), 0u);

    // Pending: the shadow answers, the flash is untouched.
    ASSERT_EQ(Write(0x30, 0x1234), GELDA_SUCCESS);
    EXPECT_EQ(Word(0x30), 0x1234);
    EXPECT_EQ(Flash().BankWord(0, 0x30), 0xFFFF);
    EXPECT_TRUE(hw->dev_spec.tesk8lan.shadow_ram[0x30].modified);

    emu::GeldaFlashCycleCounts before = Flash().counts;
    ASSERT_EQ(gelda_update_nvm_checksum(hw), GELDA_SUCCESS);
    emu::GeldaFlashCycleCounts& after = Flash().counts;
    // One program cycle per byte or dword, the new signature and the old
    // bank's cleared byte; one 4 KiB erase.
    uint64_t programs = g.macType >= 25 ? 1024 + 2 : 4096 + 2;
    EXPECT_EQ(after.writes - before.writes, programs);
    EXPECT_EQ(after.erases - before.erases, 1u);
    EXPECT_EQ(after.failed, before.failed);

    EXPECT_EQ(Flash().BankWord(1, 0x30), 0x1234);
    EXPECT_EQ(Flash().BankWord(1, 0x13) & 0xC000, 0x8000);
    EXPECT_EQ(Flash().Byte(0x27), 0x00);  // the old bank's signature byte
    EXPECT_EQ(Bank(), 1u);
    EXPECT_FALSE(hw->dev_spec.tesk8lan.shadow_ram[0x30].modified);
    EXPECT_EQ(Word(0x30), 0x1234);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);

    // From bank 1 back to bank 0, which must be erased first.
    ASSERT_EQ(Write(0x30, 0x4321), GELDA_SUCCESS);
    ASSERT_EQ(gelda_update_nvm_checksum(hw), GELDA_SUCCESS);
    EXPECT_EQ(Bank(), 0u);
    EXPECT_EQ(Flash().BankWord(0, 0x30), 0x4321);
    EXPECT_EQ(Flash().BankWord(0, 0), 0x1100);
    EXPECT_EQ(Flash().Byte(0x1000 + 0x27), 0x00);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(ChipsetNvmTest, ACycleErrorIsRetriedTenTimes) {
  OpenPreset("tesk8lan");
  uint16_t value = 0;
  Flash().fcerrCycles = 10;
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x1100);
  EXPECT_EQ(Flash().counts.failed, 10u);
  Flash().fcerrCycles = 11;
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, &value), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.failed, 21u);
  EXPECT_EQ(Flash().fcerrCycles, 0);
}

TEST_F(ChipsetNvmTest, AnEraseThatKeepsFailingAbortsTheCommitBeforeTheValidBank) {
  OpenPreset("vrklan");
  ASSERT_EQ(Write(0x30, 0x1234), GELDA_SUCCESS);
  Flash().eraseFails = true;
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.writes, 0u);  // nothing programmed, nothing invalidated
  EXPECT_EQ(Flash().counts.failed, 11u);
  EXPECT_EQ(Bank(), 0u);
  EXPECT_EQ(Flash().BankWord(0, 0x13) & 0xC000, 0x8000);
  // The pending word is still there for the next try.
  EXPECT_EQ(Word(0x30), 0x1234);
  Flash().eraseFails = false;
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Bank(), 1u);
}

TEST_F(ChipsetNvmTest, DescriptorAndBoundsRefusals) {
  OpenPreset("tesk8lan-c");
  uint16_t words[4] = {};
  EXPECT_EQ(Read(0, 0, words), GELDA_ERR_NVM);
  EXPECT_EQ(Read(2046, 3, words), GELDA_ERR_NVM);
  EXPECT_EQ(Read(2048, 1, words), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_nvm(Hw(), 100, 0, words), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.reads, 0u);
  EXPECT_EQ(Read(2044, 4, words), GELDA_SUCCESS);  // the signature and four words
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, nullptr), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_read_flash_data_tesk8lan(Hw(), 0, 3, words), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_read_flash_data_tesk8lan(Hw(), 0x1000000, 1, words), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.reads, 5u);

  Flash().descriptorValid = false;
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, words), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.reads, 5u);
}

TEST_F(ChipsetNvmTest, TheDwordGenerationsPickTheirHalvesAndHaveNoByteCycles) {
  OpenPreset("ha08");
  for (uint16_t w = 0; w < 8; ++w) Flash().SetBankWord(0, 0x40 + w, 0xB000 + w);
  uint16_t words[3] = {};
  // An odd count from an odd word: the last word is the upper half of its
  // aligned dword.
  ASSERT_EQ(Read(0x41, 3, words), GELDA_SUCCESS);
  EXPECT_EQ(words[0], 0xB001);
  EXPECT_EQ(words[1], 0xB002);
  EXPECT_EQ(words[2], 0xB003);
  ASSERT_EQ(Write(0x42, 0x7777), GELDA_SUCCESS);
  ASSERT_EQ(Read(0x42, 2, words), GELDA_SUCCESS);
  EXPECT_EQ(words[0], 0x7777);
  EXPECT_EQ(words[1], 0xB003);
  // Both words pending: no cycle at all.
  ASSERT_EQ(Write(0x43, 0x8888), GELDA_SUCCESS);
  uint64_t reads = Flash().counts.reads;
  ASSERT_EQ(Read(0x42, 2, words), GELDA_SUCCESS);
  EXPECT_EQ(words[1], 0x8888);
  EXPECT_EQ(Flash().counts.reads - reads, 1u);  // the bank signature only

  uint8_t byte = 0;
  reads = Flash().counts.reads;
  EXPECT_EQ(gelda_read_flash_byte_tesk8lan(Hw(), 0x27, &byte), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_flash_byte_tesk8lan(Hw(), 0x27, 0), GELDA_ERR_NVM);
  EXPECT_EQ(Flash().counts.reads, reads);
  EXPECT_EQ(Flash().counts.writes, 0u);
}

TEST_F(ChipsetNvmTest, AClearValidityBitIsSetAndCommittedBeforeTheChecksumTest) {
  struct Case {
    const char* preset;
    uint16_t word, bit;
  } cases[] = {{"vrk2lan", 0x19, 0x40}, {"vrk-ha07", 0x03, 0x01}};
  uint8_t device = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    emu::GeldaBoard conf = Preset(c.preset, 2, device++);
    conf.nvm[c.word] = static_cast<uint16_t>(conf.nvm[c.word] & ~c.bit);  // checksum now off
    OpenSpec(conf);
    EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Bank(), 1u);
    EXPECT_NE(Flash().BankWord(1, c.word) & c.bit, 0);
    uint64_t writes = Flash().counts.writes;
    EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Flash().counts.writes, writes);  // a set bit commits nothing
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(ChipsetNvmTest, TheIdLedDefaultStandsInForABlankWord) {
  OpenPreset("tesk8lan");
  uint16_t led = 0;
  for (uint16_t stored : {0xFFFF, 0x0000}) {
    ASSERT_EQ(Write(0x04, stored), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->nvm_ops.valid_led_default(Hw(), &led), GELDA_SUCCESS);
    EXPECT_EQ(led, 0x1981);
  }
  ASSERT_EQ(Write(0x04, 0x8911), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->nvm_ops.valid_led_default(Hw(), &led), GELDA_SUCCESS);
  EXPECT_EQ(led, 0x8911);
}

TEST_F(ChipsetNvmTest, TheOldestTypesTakeTheBankFromEecWhenItKnowsIt) {
  emu::GeldaBoard conf = Preset("tesk8lan", 2, 0);
  conf.nvmBank = 1;
  conf.eecBank = true;
  OpenSpec(conf);
  uint64_t reads = Flash().counts.reads;
  EXPECT_EQ(Bank(), 1u);
  EXPECT_EQ(Flash().counts.reads, reads);  // no signature read
  EXPECT_EQ(Word(1), 0x3322);
}

TEST_F(ChipsetNvmTest, NoValidBankFallsBackToBankZero) {
  emu::GeldaBoard conf = Preset("vrklan", 2, 0);
  conf.nvm[0x13] = 0xFFFF;
  OpenSpec(conf);
  uint32_t bank = 9;
  EXPECT_EQ(gelda_valid_nvm_bank_detect_tesk8lan(Hw(), &bank), GELDA_ERR_NVM);
  EXPECT_EQ(Word(0), 0x1100);  // read from bank 0
}

TEST_F(ChipsetNvmTest, TheFlashRoadThroughTheController) {
  OpenPreset("vrk-ha07");
  uint32_t size = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x2000u);  // the region register: two 4 KiB banks
  FlashInfo info = {};
  EXPECT_EQ(VekGetFlashInfoStructure(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.FlashId, 0xA086);
  EXPECT_EQ(info.FlashWindow, Hw()->flash_address);

  Flash().SetBankWord(0, 0x80, 0x1111);
  Flash().SetBankWord(0, 0x81, 0x2222);
  uint32_t dword = 0;
  EXPECT_EQ(VekReadFlash32(handle, 0x100, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x22221111u);
  uint16_t word = 0;
  EXPECT_EQ(VekReadFlash16(handle, 0x102, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0x2222);
  uint8_t byte = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0x101, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x11);
  Flash().fcerrCycles = -1;
  EXPECT_EQ(VekReadFlash16(handle, 0x102, &word), VEK_FLASH_READ_FAILED);
  EXPECT_EQ(VekReadFlash8(handle, 0x101, &byte), VEK_FLASH_WRITE_FAILED);
  Flash().fcerrCycles = 0;

  // Any region erases both banks, whatever it names; one past the flash is
  // refused.
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1000, 0x1001), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Flash().counts.erases, 0u);
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1F00, 0x10), VEK_SUCCESS);
  EXPECT_EQ(Flash().counts.erases, 2u);
  EXPECT_EQ(Flash().BankWord(0, 0x80), 0xFFFF);
  EXPECT_EQ(Flash().BankWord(0, 0x13), 0xFFFF);
}

TEST_F(ChipsetNvmTest, AnEmptyRegionRegisterStillMeansOneBlock) {
  emu::GeldaBoard conf = Preset("tesk8lan", 2, 0);
  conf.gbeBase = 0;
  conf.gbeSize = 0x1000;  // base 0, limit 0
  OpenSpec(conf);
  uint32_t size = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x1000u);
  EXPECT_EQ(Hw()->flash_bank_size, 1024u);
}

TEST_F(ChipsetNvmTest, SoftwareSequencingIdentifiesThePartThroughTheMenu) {
  OpenPreset("tesk8lan");
  // 0x90 reads nothing, 0xAB a part that repeats its one byte.
  Flash().readIds = {{0x90, 0x0000}, {0xAB, 0x3030}};
  EXPECT_EQ(_VekTeskFlashControlInitSwSeq(handle), VEK_SUCCESS);
  const FlashInfo& flash = Adapter()->Flash;
  EXPECT_EQ(flash.ChipTableId, 0xEF30);
  EXPECT_EQ(flash.TableChipSize, 0x10000u);  // a family row: the default size
  EXPECT_EQ(Flash().Menu(5), 0xAB);
  EXPECT_EQ(Flash().Menu(6), 0x20);
  EXPECT_EQ(Flash().Menu(7), 0xD8);
  EXPECT_EQ(Flash().Prefix(), 0x0006);
  EXPECT_EQ(Flash().Types(), 0xFA6F);

  // Nothing answers (a bus that reads all ones is no part): no part.
  Flash().readIds = {{0x90, 0xFFFF}, {0xAB, 0xFFFF}, {0x15, 0xFFFF}, {0x9F, 0xFFFF}};
  EXPECT_EQ(_VekTeskFlashControlInitSwSeq(handle), VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(Flash().ssOpcodes.size(), 2u + 4u);

  // Byte cycles on the whole flash, an empty region refused after the
  // write-enable attempt, a cycle error.
  Flash().SetLinearByte(0x400000, 0x5A);
  uint8_t byte = 0;
  EXPECT_EQ(_VekTeskFlashControlSSReadData(handle, 0x400000, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(_VekTeskFlashControlSSWriteData(handle, 0x400000, 0x0F), VEK_SUCCESS);
  EXPECT_EQ(Flash().LinearByte(0x400000), 0x0A);
  EXPECT_EQ(_VekTeskFlashControlSSEraseRegion(handle, 0x400000, 0), VEK_INVALID_ADAPTER_HANDLE);
  Flash().readIds = {{0x90, 0x2525}};
  EXPECT_EQ(_VekTeskFlashControlInitSwSeq(handle), VEK_SUCCESS);
  uint16_t id = 0;
  EXPECT_EQ(_VekTeskFlashControlGetFlashId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0xEF25);
  EXPECT_EQ(_VekTeskFlashControlSSEraseRegion(handle, 0x400000, 0x1001), VEK_SUCCESS);
  EXPECT_EQ(Flash().LinearByte(0x400000), 0xFF);
  Flash().ssErrorCycles = 1;
  EXPECT_EQ(_VekTeskFlashControlSSReadData(handle, 0, &byte), VEK_HARDWARE_FAILURE);
}

// An SST part takes no erase before its write enable: a write enable that
// fails ends the erase with its failure, and the part keeps what it holds.
TEST_F(ChipsetNvmTest, AnSstEraseStopsAtAWriteEnableThatFails) {
  OpenPreset("tesk8lan");
  Flash().readIds = {{0x90, 0x2525}};
  ASSERT_EQ(_VekTeskFlashControlInitSwSeq(handle), VEK_SUCCESS);
  Adapter()->Flash.ChipTableId = 0xBF25;
  Flash().SetLinearByte(0x400000, 0x5A);
  uint8_t byte = 0;
  ASSERT_EQ(_VekTeskFlashControlSSReadData(handle, 0x400000, &byte), VEK_SUCCESS);
  Flash().ssErrorCycles = 1;  // the write-enable cycle
  EXPECT_EQ(_VekTeskFlashControlSSEraseRegion(handle, 0x400000, 0x1000), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(Flash().LinearByte(0x400000), 0x5A);
  // With the write enable taken the same erase clears the sector.
  EXPECT_EQ(_VekTeskFlashControlSSEraseRegion(handle, 0x400000, 0x1000), VEK_SUCCESS);
  EXPECT_EQ(Flash().LinearByte(0x400000), 0xFF);
}

TEST_F(ChipsetNvmTest, TheDescriptorGivesTheFlashSize) {
  OpenPreset("vrklan");
  ASSERT_EQ(_VekTeskFlashControlInitSwSeq(handle), VEK_SUCCESS);  // the menu
  Flash().descriptorValid = false;  // the controller does not sequence by itself
  const uint8_t descriptor[] = {0x5A, 0xA5, 0xF0, 0x0F, 0x03};
  for (uint32_t i = 0; i < sizeof(descriptor); ++i) Flash().SetLinearByte(i, descriptor[i]);
  Flash().SetLinearByte(0x30, 0x03);  // density code 3
  EXPECT_EQ(_VekTeskDetectFlashComponents(handle), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->Functions.ReadFlash8, _VekTeskFlashControlSSReadData);
  EXPECT_EQ(Adapter()->Flash.FlashSize, 0x400000u);
  Flash().SetLinearByte(3, 0x0E);
  EXPECT_EQ(_VekTeskDetectFlashComponents(handle), VEK_FLASH_BAD_IMAGE);
}

// Ten million status polls, as the controller's time-out is counted.
TEST_F(ChipsetNvmTest, ACycleThatNeverCompletesEndsTheRead) {
  OpenPreset("tesk8lan-c");
  Flash().cycleHangs = true;
  uint16_t value = 0;
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, &value), GELDA_ERR_NVM);
  Flash().cycleHangs = false;
  EXPECT_EQ(gelda_read_flash_word_tesk8lan(Hw(), 0, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x1100);
}

}  // namespace
}  // namespace geldatest
