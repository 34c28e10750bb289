// Module 6's NVM modules over the emulated flash: locating modules in the
// flash and in images, checksums and the active bank, module updates and
// bank switching, image checks and verification, whole and shared image
// writes with the device's MAC areas kept, the E-track id and the version.

#include <string.h>

#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

class NvmTest : public SultoTest {
 public:
  // Builds a flash image from the layout and opens the adapter on it. Tests change the layout to
  // choose module positions, fill bytes or MAC addresses, and read the flash back through device.
  void Open(const emu::SultoNvmLayout& layout = emu::SultoNvmLayout()) {
    emu::SultoDeviceConfig config = Pf();
    config.nvm = emu::BuildSultoNvm(layout);
    device = OpenPf(kInitFlash | kInitNvm, config);
  }
  // Words are stored low byte first.
  uint16_t Stored16(uint32_t at) {
    std::vector<uint8_t> b = device->FlashBytes(at, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  std::shared_ptr<emu::SultoDevice> device;
};

TEST_F(NvmTest, ModuleSizesAndOffsetsFromTheBaseConfiguration) {
  Open();
  // Byte 12 is module 22's size in 4096-byte units, so 0x02 gives 8192, and 0x00 or 0xFF counts as
  // corrupt. Bytes 13 to 15 are its offset with the high byte first: 01 00 00 is 0x10000. All
  // zeros or all ones mean an empty region. Module 21 is fixed at offset 0 and 4096 bytes, so it
  // needs no entry.
  struct Case {
    uint32_t at;  // base-configuration bytes changed
    std::vector<uint8_t> bytes;
    uint32_t module;
    bool size;  // the size is asked, else the offset
    VekStatus status;
    uint32_t value;
  } cases[] = {
      {12, {0x02}, 22, true, VEK_SUCCESS, 8192},
      {12, {0x00}, 22, true, VEK_SHADOW_RAM_POINTERS_CORRUPTED, 0},
      {12, {0xFF}, 22, true, VEK_SHADOW_RAM_POINTERS_CORRUPTED, 0},
      {13, {0x01, 0x00, 0x00}, 22, false, VEK_SUCCESS, 0x10000},
      {13, {0xFF, 0xFF, 0xFF}, 22, false, VEK_FLASH_REGION_EMPTY, 0},
      {17, {0x00, 0x00, 0x00}, 23, false, VEK_FLASH_REGION_EMPTY, 0},
      {0, {}, 21, true, VEK_SUCCESS, 4096},
      {0, {}, 21, false, VEK_SUCCESS, 0},
      {0, {}, 26, true, VEK_INVALID_PARAMETER, 0},
      {0, {}, 26, false, VEK_INVALID_PARAMETER, 0},
  };
  std::vector<uint8_t> original = device->FlashBytes(0, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module * 100 + c.at);
    // Restores the base configuration first, so a case does not inherit the bytes changed by the
    // one before.
    device->LoadFlash(0, original);
    if (!c.bytes.empty()) device->LoadFlash(c.at, c.bytes);
    uint32_t value = 0;
    VekStatus status = c.size ? _VekSultoGetFlashModuleSize(handle, c.module, &value)
                              : _VekSultoGetFlashModuleOffset(handle, c.module, &value);
    EXPECT_EQ(status, c.status);
    if (status == VEK_SUCCESS) {
      EXPECT_EQ(value, c.value);
    }
  }
  EXPECT_EQ(_VekSultoIsFlashModuleSupported(handle, 27), 1);
  EXPECT_EQ(_VekSultoIsFlashModuleSupported(handle, 26), 0);
}

TEST_F(NvmTest, ModulesOfAShortImage) {
  Open();
  emu::SultoNvmLayout layout;
  layout.size = 0x3000;
  // Both modules start at 0x2000 and claim two 4096-byte units, which would end at 0x4000, past
  // the image's 0x3000 bytes. Bank B is then returned shortened, while module 23 is refused.
  layout.module23 = {0x2000, 2, 0x23};
  layout.bankBModule = {0x2000, 2, 0x24};
  layout.checksums = false;
  std::vector<uint8_t> image = emu::BuildSultoNvm(layout);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(_VekSultoGetModuleFromComboImage(handle, 24, image.data(), 0x3000, &data, &size),
            VEK_SUCCESS);
  // The result points into the caller's image and is not a copy, so it is valid only as long as
  // the image is.
  EXPECT_EQ(data, image.data() + 0x2000);
  EXPECT_EQ(size, 0x1000u) << "bank B is cut at the image's end";
  EXPECT_EQ(_VekSultoGetModuleFromComboImage(handle, 23, image.data(), 0x3000, &data, &size),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(_VekSultoGetModuleFromComboImage(handle, 21, image.data(), 4095, &data, &size),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(_VekSultoGetModuleFromComboImage(handle, 21, image.data(), 4096, &data, &size),
            VEK_SUCCESS);
  EXPECT_EQ(size, 4096u);
}

TEST_F(NvmTest, ChecksumsValidateAndBaseChecksumFollowsTheActiveBank) {
  Open();
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);
  std::vector<uint8_t> flash = device->FlashBytes(0, 0x30000);
  uint16_t base = emu::SultoModuleSum(flash.data(), 126, 126);
  uint16_t bankA = emu::SultoModuleSum(&flash[0x10000], 0x2000, -1);
  uint16_t bankB = emu::SultoModuleSum(&flash[0x20000], 0x2000, -1);
  // With equal sums the checks below could not tell which bank was used.
  ASSERT_NE(bankA, bankB);
  uint16_t sum = 0;
  EXPECT_EQ(_VekSultoGetModuleChecksum(handle, 21, &sum), VEK_SUCCESS);
  // Module 21's checksum adds its own bytes before offset 126, the whole active bank and a
  // constant. Module 24's is worked out in the same way with bank B, even while bank A is active.
  EXPECT_EQ(sum, static_cast<uint16_t>(base + bankA + 0x4546));
  EXPECT_EQ(_VekSultoGetModuleChecksum(handle, 24, &sum), VEK_SUCCESS);
  EXPECT_EQ(sum, static_cast<uint16_t>(bankB + base + 0x4546));

  // Bank B made active: module 21's checksum is now over bank B.
  ASSERT_EQ(_VekSultoSwitchActiveModules(handle, 24), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(11, 1)[0] & 1, 1);
  // The switch changes the bank bit in byte 11 and the pointer in bytes 1 to 3, here 0x020000 for
  // bank B.
  EXPECT_EQ(device->FlashBytes(1, 3), (std::vector<uint8_t>{0x02, 0x00, 0x00}));
  // Switching does not rewrite the stored checksum, which still covers bank A and the old pointer.
  // It has to be followed by an update of the checksums.
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_FLASH_BAD_IMAGE);
  ASSERT_EQ(_VekSultoUpdateNvmChecksums(handle), VEK_SUCCESS);
  // Read again because the switch changed bytes that are part of this sum.
  flash = device->FlashBytes(0, 128);
  base = emu::SultoModuleSum(flash.data(), 126, 126);
  EXPECT_EQ(Stored16(126), static_cast<uint16_t>(base + bankB + 0x4546));
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);

  // A changed byte of module 23 is found.
  device->LoadFlash(0x3000 + 100, {0x00});
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_FLASH_BAD_IMAGE);
}

TEST_F(NvmTest, TheActiveBankIsNeverOverwritten) {
  Open();
  device->nor->log.clear();
  std::vector<uint8_t> data(0x2000, 0x5A);
  // Module 25 is bank A, the active one in a fresh layout.
  EXPECT_EQ(_VekSultoUpdateFlashModule(handle, 25, 0, data.data(), 0x2000), VEK_FLASH_WRITE_FAILED);
  for (const emu::SpiNorCommand& c : device->nor->log) {
    // On SPI NOR 0x03 reads data and 0x05 reads the status register. Finding nothing else shows
    // that no erase or program was even started.
    EXPECT_TRUE(c.opcode == 0x03 || c.opcode == 0x05) << "opcode " << int(c.opcode);
  }
  // 0x1000 + 0x1001 is 0x2001, one byte more than the module's 0x2000.
  EXPECT_EQ(_VekSultoUpdateFlashModule(handle, 24, 0x1000, data.data(), 0x1001),
            VEK_FLASH_BAD_IMAGE)
      << "past the module's end";
}

TEST_F(NvmTest, UpdatingTheInactiveBankSwitchesToIt) {
  Open();
  std::vector<uint8_t> patch(16, 0xA5);
  // Offset 0x100 in bank B is 0x20100 in flash. The update also switches the active bank and
  // renews the checksums, so unlike a bare switch it leaves the flash valid.
  ASSERT_EQ(_VekSultoUpdateFlashModule(handle, 24, 0x100, patch.data(), 16), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0x20100, 16), patch);
  EXPECT_EQ(device->FlashBytes(0x20000, 1)[0], 0x24) << "the rest of the bank kept";
  // Starts with the opposite of the expected answer, so a call that stored nothing would be
  // noticed.
  bool bankA = true;
  EXPECT_EQ(_VekSultoIsBankAActive(handle, &bankA), VEK_SUCCESS);
  EXPECT_FALSE(bankA);
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);
}

TEST_F(NvmTest, SharedWriteUpdatesBothBanksInOrderAndKeepsTheMacAreas) {
  emu::SultoNvmLayout layout;
  // An entry takes eight bytes from 0x1008: a zero, the last three address bytes, the first three,
  // and a zero. The image carries a different address, so the comparison at the end shows whose
  // entries survived.
  layout.macs = {{0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x01}, {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x02}};
  Open(layout);
  emu::SultoNvmLayout next;
  next.bankA.fill = 0x55;
  next.bankBModule.fill = 0x66;
  next.module23.fill = 0x77;
  next.macs = {{0x02, 0x11, 0x11, 0x11, 0x11, 0x11}};
  std::vector<uint8_t> image = emu::BuildSultoNvm(next);
  // Drops earlier records so that the order below comes from this write alone.
  device->nor->array.erases.clear();
  ASSERT_EQ(_VekSultoWriteSharedFlashImageEx(handle, image.data(),
                                             static_cast<uint32_t>(image.size()), 0, nullptr),
            VEK_SUCCESS);
  std::vector<uint32_t> banks;
  for (const emu::NorEraseRecord& e : device->nor->array.erases) {
    if (e.address == 0x10000 || e.address == 0x20000) banks.push_back(e.address);
  }
  // Bank A is active at first and an active bank cannot be written. Bank B is written and made
  // active, which frees bank A to be written and made active again.
  EXPECT_EQ(banks, (std::vector<uint32_t>{0x20000, 0x10000})) << "bank B first, then bank A";
  bool bankA = false;
  EXPECT_EQ(_VekSultoIsBankAActive(handle, &bankA), VEK_SUCCESS);
  EXPECT_TRUE(bankA);
  EXPECT_EQ(device->FlashBytes(0x10000, 1)[0], 0x55);
  EXPECT_EQ(device->FlashBytes(0x20000, 1)[0], 0x66);
  EXPECT_EQ(device->FlashBytes(0x3000, 1)[0], 0x77);
  // The endpoints' MAC entries of the flash stayed.
  EXPECT_EQ(device->FlashBytes(0x1000 + 8, 16),
            (std::vector<uint8_t>{0, 0xCC, 0xDD, 0x01, 0x00, 0xAA, 0xBB, 0, 0, 0xCC, 0xDD, 0x02,
                                  0x00, 0xAA, 0xBB, 0}));
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);
}

TEST_F(NvmTest, ImageChecks) {
  Open();
  std::vector<uint8_t> good = emu::BuildSultoNvm(emu::SultoNvmLayout());
  uint32_t size = static_cast<uint32_t>(good.size());
  EXPECT_EQ(_VekSultoValidateImageForUpdate(handle, 0, good.data(), size), VEK_SUCCESS);
  std::vector<uint8_t> bankB = good;
  // Bit 0 of byte 11 says that bank B is active; an update image marked this way is refused.
  bankB[11] |= 1;
  EXPECT_EQ(_VekSultoValidateImageForUpdate(handle, 0, bankB.data(), size), VEK_FLASH_BAD_IMAGE);
  std::vector<uint8_t> bad = good;
  bad[0x3000 + 9] ^= 0x40;
  EXPECT_EQ(_VekSultoValidateImageForUpdate(handle, 0, bad.data(), size), VEK_FLASH_BAD_IMAGE);
  // Starts again from the good image, so the flipped bit in bank A is the sole difference.
  bad = good;
  bad[0x10000 + 9] ^= 0x40;  // bank A is covered by module 21's checksum
  EXPECT_EQ(_VekSultoValidateImageForUpdate(handle, 0, bad.data(), size), VEK_FLASH_BAD_IMAGE);
}

TEST_F(NvmTest, VerificationOfTheActiveBankComparesTheActiveBank) {
  Open();
  // The image is read from the flash itself, so it matches until a bit is flipped.
  std::vector<uint8_t> image = device->FlashBytes(0, 0x100000);
  uint32_t size = static_cast<uint32_t>(image.size());
  uint32_t mismatch = 0;
  EXPECT_EQ(_VekSultoVerifyNvmModule(handle, image.data(), size, 27, &mismatch, nullptr),
            VEK_SUCCESS);
  image[0x10000 + 0x123] ^= 1;  // bank A, the active one
  EXPECT_EQ(_VekSultoVerifyNvmModule(handle, image.data(), size, 27, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  // The position is counted from the start of the module, not of the image, which would be
  // 0x10123.
  EXPECT_EQ(mismatch, 0x123u);
  image[0x10000 + 0x123] ^= 1;
  // Bank B is at 0x20000 and bank A is active, so module 27 resolves to bank A and this difference
  // is not looked at.
  image[0x20000 + 5] ^= 1;  // the inactive bank does not count
  EXPECT_EQ(_VekSultoVerifyNvmModule(handle, image.data(), size, 27, &mismatch, nullptr),
            VEK_SUCCESS);

  // Skipped bytes: the pointers, the bank bit and the checksum of module 21,
  // the MAC areas of module 22.
  image = device->FlashBytes(0, 0x100000);
  image[2] ^= 1;
  // Flips bit 1 and not bit 0, so the image still names bank A as active while the byte differs
  // from the flash.
  image[11] ^= 2;
  image[127] ^= 1;
  image[0x1000 + 40] ^= 1;
  uint32_t failing = 0;
  EXPECT_EQ(_VekSultoVerifyNvm(handle, image.data(), size, &failing, &mismatch, nullptr),
            VEK_SUCCESS);
  // Offset 85 of module 22 lies outside its skipped areas, so verification stops here and reports
  // the module and the offset within it.
  image[0x1000 + 85] ^= 1;
  EXPECT_EQ(_VekSultoVerifyNvm(handle, image.data(), size, &failing, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(failing, 22u);
  EXPECT_EQ(mismatch, 85u);
}

TEST_F(NvmTest, AnImageModuleLongerThanTheFlashModuleIsAMismatchPastItsEnd) {
  Open();
  emu::SultoNvmLayout longer;
  longer.module23 = {0x3000, 2, 0x23};
  std::vector<uint8_t> image = emu::BuildSultoNvm(longer);
  uint32_t mismatch = 0;
  EXPECT_EQ(_VekSultoVerifyNvmModule(handle, image.data(), static_cast<uint32_t>(image.size()), 23,
                                     &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  // The flash module is 0x1000 bytes long and the image's is longer. The shared part matches, so
  // the first position past the flash module is reported.
  EXPECT_EQ(mismatch, 0x1000u);
}

TEST_F(NvmTest, WholeImageWriteReportsAFailedErase) {
  Open();
  std::vector<uint8_t> image = emu::BuildSultoNvm(emu::SultoNvmLayout());
  // The flash never reports that an erase has finished, so the write has to give up. Opcode 0x02
  // is page program, and its count of 0 shows that the failure came before any data was written.
  device->nor->faults.busyForever = true;
  EXPECT_EQ(_VekSultoWriteFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()),
                                       0x2, nullptr),
            VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(device->nor->Count(0x02), 0u) << "nothing programmed over an unerased part";
}

TEST_F(NvmTest, WholeImageWriteKeepsTheMacAreas) {
  emu::SultoNvmLayout layout;
  layout.macs = {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05}};
  Open(layout);
  emu::SultoNvmLayout next;
  // An id that differs from the default layout's, so reading it back proves that the image was
  // written while the MAC entry stayed the device's own.
  next.etrackId = 0x80005678;
  std::vector<uint8_t> image = emu::BuildSultoNvm(next);
  ASSERT_EQ(
      _VekSultoWriteFlashImage(handle, image.data(), static_cast<uint32_t>(image.size()), nullptr),
      VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0x1000 + 8, 8),
            (std::vector<uint8_t>{0, 0x03, 0x04, 0x05, 0x00, 0x01, 0x02, 0}));
  uint32_t id = 0;
  EXPECT_EQ(_VekSultoReadETrackId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x80005678u);
  EXPECT_EQ(_VekSultoValidateNvmChecksums(handle), VEK_SUCCESS);
}

TEST_F(NvmTest, ETrackIdAndVersionText) {
  Open();
  uint32_t id = 0;
  EXPECT_EQ(_VekSultoReadETrackId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x80001234u);
  // Programming NOR flash can clear bits but not set them, so the field is put into the erased
  // state before the id is written. It is stored low byte first in bytes 84 to 87.
  device->LoadFlash(84, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(_VekSultoWriteETrackId(handle, 0x12345678), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(84, 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  char text[64] = {};
  EXPECT_EQ(_VekSultoGetEepromVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "12.03.1");
}

}  // namespace
}  // namespace sultotest
