// The generic image, region and shared-image writers and the verification
// of flash contents against an image, on the serial part (bit-banged, and
// behind a window).

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class GenericWritersTest : public FlashTest {
 public:
  void OpenWindow(uint32_t size = 0x20000) {
    OpenSerial(Part("ef4015"), FlashRoad::kWindow, size, true);
  }
  // The module map of the shared image and the NVM verify.
  void Modules(std::map<uint32_t, test_support::NvmModuleEntry> map) {
    profile->modules = std::move(map);
  }
};

TEST_F(GenericWritersTest, ImageWriterErasesThenProgramsOnTheLines) {
  OpenSerial(Part("ef4015"));
  std::vector<uint8_t> image = Pattern(0x3000);
  Spi().array.Load(0x3000, {0x00});  // outside the image, inside its block
  Spi().log.clear();
  EXPECT_EQ(VekWriteFlashImage(handle, image.data(), 0x3000, Report), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0, 0x3000), image);
  EXPECT_EQ(Addresses(0xD8), (std::vector<uint32_t>{0}));  // more than a sector: a block
  EXPECT_EQ(Reported().back(), 100);
  EXPECT_EQ(Reported().front(), 0);
  // Flags without "no MAC preservation": refused before anything is sent.
  Spi().log.clear();
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x3000, 0, nullptr), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x3000, 1, nullptr), VEK_NOT_IMPLEMENTED);
  EXPECT_TRUE(Spi().log.empty());
  // One byte more than the chip.
  std::vector<uint8_t> big(0x200001);
  EXPECT_EQ(VekWriteFlashImage(handle, big.data(), 0x200001, nullptr), VEK_FLASH_BAD_IMAGE);
  EXPECT_TRUE(Spi().log.empty());
  // Already erased: no erase command.
  std::vector<uint8_t> second = Pattern(0x100, 5);
  Spi().array.Erase(0x0, 0x1000);
  EXPECT_EQ(VekWriteFlashImageEx(handle, second.data(), 0x100, 3, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Commands(0xD8).size() + Commands(0x20).size() + Commands(0xC7).size(), 0u);
  EXPECT_EQ(CellsAt(0, 0x100), second);
}

TEST_F(GenericWritersTest, AnUnidentifiedPartIsLeftAlone) {
  OpenSerial(emu::SpiNorGenericPart(0x12, 0x34, 0x15, 0x200000));
  ASSERT_EQ(identified, VEK_FLASH_DOES_NOT_EXIST);
  handle->Flash.FlashSize = 0x200000;  // what the module exposes
  Spi().array.Load(0, Pattern(0x100));
  Spi().log.clear();
  std::vector<uint8_t> image = Pattern(0x100, 2);
  EXPECT_EQ(VekWriteFlashImage(handle, image.data(), 0x100, nullptr), VEK_FLASH_CHIP_NOT_SUPPORTED);
  EXPECT_EQ(VekWriteFlashRegion(handle, image.data(), 0x100, 0, nullptr), VEK_NOT_IMPLEMENTED);
  EXPECT_TRUE(Spi().log.empty());
  EXPECT_EQ(CellsAt(0, 0x100), Pattern(0x100));
  EXPECT_EQ(_VekWriteFlashVerifiedImage(handle, image.data(), 0x100, 0, nullptr),
            VEK_FLASH_ID_UNKNOWN);
}

TEST_F(GenericWritersTest, RegionsStartOnAnEraseUnitAndKeepTheRestOfTheirLastUnit) {
  OpenSerial(Part("ef4015"));  // 4 KB sectors
  std::vector<uint8_t> before = Pattern(0x4000, 4);
  Spi().array.Load(0, before);
  std::vector<uint8_t> region = Pattern(0x100, 6);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x100, 0x1800, nullptr),
            VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x100, 0x200001, nullptr),
            VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x1001, 0x1FF000, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_TRUE(Commands(0x20).empty());
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x100, 0x2000, Report), VEK_SUCCESS);
  EXPECT_EQ(Addresses(0x20), (std::vector<uint32_t>{0x2000}));
  std::vector<uint8_t> expected = before;
  std::copy(region.begin(), region.end(), expected.begin() + 0x2000);
  EXPECT_EQ(CellsAt(0, 0x4000), expected);
  EXPECT_EQ(Reported().back(), 100);
}

TEST_F(GenericWritersTest, APartWithoutEraseUnitsTakesRegionsAtZeroOnly) {
  OpenSerial(Part("202018"));  // row 20: no sector, no block erase
  std::vector<uint8_t> region = Pattern(0x80);
  EXPECT_EQ(VekWriteFlashRegionEx(handle, region.data(), 0x80, 0x1000, 1, nullptr),
            VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(VekWriteFlashRegionEx(handle, region.data(), 0x80, 0, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0, 0x80), region);
  // It cannot erase a region at all.
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x80, 0, nullptr),
            VEK_FLASH_CHIP_NOT_SUPPORTED);
}

TEST_F(GenericWritersTest, BeyondTheWindowTheWriteGoesOnTheLines) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x30000);
  Spi().log.clear();
  uint64_t windowWrites = flash->window->writes;
  EXPECT_EQ(VekWriteFlashImage(handle, image.data(), 0x30000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0, 0x30000), image);
  EXPECT_GE(flash->window->writes - windowWrites, 0x20000u);
  std::vector<uint32_t> programs = Addresses(0x02);
  ASSERT_FALSE(programs.empty());
  EXPECT_EQ(programs.front(), 0x20000u);
  EXPECT_EQ(programs.size(), 0x10000u / 256);
  // Written under ownership, given back every 4 KB.
  EXPECT_EQ(flash->semaphore->acquisitions, 0x20000u / 0x1000);
}

TEST_F(GenericWritersTest, SharedImageWalksTheModules) {
  OpenSerial(Part("ef4015"));
  handle->Eeprom.SizeInWords = 0x400;
  handle->Eeprom.Kind = VEK_EEPROM_KIND_FLASH;
  Modules({{0, {0, 0x800}}, {3, {0x1000, 0x100}}, {7, {0x2000, 0x100}}, {30, {0x3000, 0x10}}});
  std::vector<uint8_t> image = Pattern(0x100000);
  std::vector<uint8_t> shortImage(0xFFFFF);
  EXPECT_EQ(VekGenericWriteSharedFlashImage(handle, shortImage.data(), 0xFFFFF, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(profile->manageabilityUpdates, 0u);

  EXPECT_EQ(VekGenericWriteSharedFlashImageEx(handle, image.data(), 0x100000, 6, Report),
            VEK_SUCCESS);
  EXPECT_EQ(profile->manageabilityUpdates, 1u);
  ASSERT_EQ(profile->sharedEepromWrites.size(), 1u);
  const test_support::SharedEepromWrite& eeprom = profile->sharedEepromWrites[0];
  ASSERT_EQ(eeprom.words.size(), 0x400u);
  EXPECT_EQ(eeprom.words[1], image[2] | image[3] << 8);
  EXPECT_EQ(eeprom.keepImageMac, 1);
  EXPECT_EQ(eeprom.firmwarePointers, 1);
  EXPECT_EQ(profile->updatedModules, (std::vector<uint32_t>{3}));  // 7 skipped
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 33, 66, 100}));

  // Module 7 when not skipped; the image's MAC preserved by the module.
  profile->sharedEepromWrites.clear();
  profile->updatedModules.clear();
  EXPECT_EQ(VekGenericWriteSharedFlashImage(handle, image.data(), 0x100000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(profile->updatedModules, (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(profile->sharedEepromWrites[0].keepImageMac, 0);

  // A failing EEPROM write stops the walk; 100 is reported even then.
  profile->sharedEepromResult = VEK_TIMEOUT_ERROR;
  profile->updatedModules.clear();
  Reported().clear();
  EXPECT_EQ(VekGenericWriteSharedFlashImage(handle, image.data(), 0x100000, Report),
            VEK_EEPROM_WRITE_FAILURE);
  EXPECT_TRUE(profile->updatedModules.empty());
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 100}));

  // Only an EEPROM in flash.
  handle->Eeprom.Kind = VEK_EEPROM_KIND_SPI;
  EXPECT_EQ(VekGenericWriteSharedFlashImage(handle, image.data(), 0x100000, nullptr),
            VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekGenericWriteSharedFlashImage(handle, nullptr, 0x100000, nullptr),
            VEK_INVALID_PARAMETER);
}

TEST_F(GenericWritersTest, NvmVerifySkipsModule20AndEmptyModules) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x8000);
  Spi().array.Load(0, image);
  Modules({{1, {0x1000, 0x100}}, {3, {0x2000, 0x100}}, {5, {0x3000, 0x200}}, {20, {0x4000, 4}}});
  profile->emptyInImage = {3};
  uint32_t failing = 0xFFFF;
  uint32_t mismatch = 0xFFFF;
  EXPECT_EQ(VekVerifyNvm(handle, image.data(), 0x8000, &failing, &mismatch, Report), VEK_SUCCESS);
  for (uint32_t id : profile->supportQueries) EXPECT_NE(id, 20u);
  EXPECT_EQ(profile->moduleSizeQueries.size(), 2u * 3);  // the verify's and the module compare's
  EXPECT_EQ(Reported().back(), 100);
  EXPECT_EQ(failing, 0xFFFFu);

  // A difference in module 5.
  Spi().array.bytes[0x3010] ^= 0x01;
  EXPECT_EQ(VekVerifyNvm(handle, image.data(), 0x8000, &failing, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(failing, 5u);
  EXPECT_EQ(mismatch, 0x10u);

  // Every module empty: nothing was compared.
  profile->emptyInImage = {1, 3, 5};
  EXPECT_EQ(VekGenericVerifyNvm(handle, image.data(), 0x8000, &failing, &mismatch, nullptr),
            VEK_FLASH_REGION_EMPTY);
  profile->modules.clear();
  EXPECT_EQ(VekGenericVerifyNvm(handle, image.data(), 0x8000, &failing, &mismatch, nullptr),
            VEK_SUCCESS);
}

TEST_F(GenericWritersTest, NvmModuleVerify) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x8000);
  Spi().array.Load(0, image);
  Modules({{2, {0x1000, 1000}}, {4, {0x2000, 0x100}}});
  uint32_t mismatch = 0;
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 2, &mismatch, Report), VEK_SUCCESS);
  // At every tenth of the module: (offset + 1) x 100 / size.
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  Spi().array.bytes[0x1123] = 0x00;
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 2, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(mismatch, 0x123u);
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 9, &mismatch, nullptr),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 2, nullptr, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x1800, 4, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);  // the module lies beyond the image
  profile->emptyInImage = {4};
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 4, &mismatch, nullptr),
            VEK_FLASH_REGION_EMPTY);
  // The sizes in flash and in the image differ.
  handle->Functions.GetFlashModuleSize = [](VekAdapterHandle, uint32_t, uint32_t* size) {
    *size = 0x10;
    return VEK_SUCCESS;
  };
  EXPECT_EQ(VekVerifyNvmModule(handle, image.data(), 0x8000, 2, &mismatch, nullptr),
            VEK_EEPROM_SIZE_INCORRECT);
}

TEST_F(GenericWritersTest, FlashVerifyAgainstTheWindowAndBeyond) {
  OpenWindow(0x2000);
  std::vector<uint8_t> image = Pattern(0x3000);
  Spi().array.Load(0, image);
  uint32_t mismatch = 0;
  EXPECT_EQ(VekVerifyFlash(handle, 0, image.data(), 0x3000, &mismatch, Report), VEK_SUCCESS);
  EXPECT_EQ(Reported().back(), 100);
  // The window part under one read ownership, the rest in one line read.
  EXPECT_EQ(flash->semaphore->acquisitions, 1u);
  EXPECT_EQ(Commands(0x03).size(), 1u);

  struct {
    std::vector<uint32_t> flipped;
    uint32_t mismatch;
  } cases[] = {{{0x1234}, 0x1234}, {{0x2800}, 0x2800}, {{0x1234, 0x2800}, 0x1234}};
  for (const auto& c : cases) {
    Spi().array.Load(0, image);
    for (uint32_t at : c.flipped) Spi().array.bytes[at] ^= 0x80;
    EXPECT_EQ(VekVerifyFlash(handle, 0, image.data(), 0x3000, &mismatch, nullptr),
              VEK_FLASH_BAD_IMAGE);
    EXPECT_EQ(mismatch, c.mismatch);
  }
  // An image larger than the chip, before ownership is taken.
  uint64_t acquisitions = flash->semaphore->acquisitions;
  std::vector<uint8_t> big(0x200001);
  EXPECT_EQ(VekVerifyFlash(handle, 0, big.data(), 0x200001, &mismatch, nullptr),
            VEK_FLASH_TOO_SMALL);
  EXPECT_EQ(flash->semaphore->acquisitions, acquisitions);
}

TEST_F(GenericWritersTest, FlashVerifyFromTheStartOffset) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x1000);
  Spi().array.Load(0, image);
  Spi().array.bytes[0x0F] ^= 0xFF;    // below the start
  Spi().array.bytes[0x1000] ^= 0xFF;  // past the image
  profile->verifyStart = true;
  profile->verifyStartOffset = 0x08;
  profile->Install();
  uint32_t mismatch = 0;
  EXPECT_EQ(VekVerifyFlash(handle, 0x08, image.data(), 0x1000, &mismatch, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekVerifyFlash(handle, 0x07, image.data(), 0x1000, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(mismatch, 0x0Fu);
}

TEST_F(GenericWritersTest, NvmVerifyFallsBackToTheWholeFlash) {
  OpenWindow();
  profile->genericWriters = false;
  profile->Install();
  handle->Functions.VerifyNvm = nullptr;
  handle->Functions.VerifyFlash = _VekVerifyFlash;
  std::vector<uint8_t> image = Pattern(0x800);
  Spi().array.Load(0, image);
  uint32_t failing = 0;
  uint32_t mismatch = 0;
  EXPECT_EQ(VekVerifyNvm(handle, image.data(), 0x800, &failing, &mismatch, nullptr), VEK_SUCCESS);
  EXPECT_EQ(failing, 0u);
  Spi().array.bytes[0x7FF] = 0;
  EXPECT_EQ(VekVerifyNvm(handle, image.data(), 0x800, &failing, &mismatch, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(failing, VEK_NVM_MODULE_WHOLE_FLASH);
  EXPECT_EQ(mismatch, 0x7FFu);
  // Nothing to fall back to.
  handle->Functions.VerifyFlash = nullptr;
  failing = 0;
  EXPECT_EQ(VekVerifyNvm(handle, image.data(), 0x800, &failing, &mismatch, nullptr),
            VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(failing, 0u);
  EXPECT_EQ(VekVerifyNvm(handle, nullptr, 0x800, &failing, &mismatch, nullptr),
            VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vektest
