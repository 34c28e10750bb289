// Module 5's flash and NVM modules on the emulated controller: the flash
// window and identity, module sizes, reads and updates through the
// firmware, and modules found in image buffers.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;

class QuarnFlash : public QuarnAdapterTest {
 public:
  void SetUp() override { ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS); }
};

TEST_F(QuarnFlash, WindowIdentityAndBytes) {
  // The id register holds the part's id byte-swapped.
  EXPECT_EQ(handle->Flash.ChipTableId, 0x1234);
  uint32_t size = 0;
  ASSERT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x400000u);
  for (uint32_t at : {0u, 0x1000u, 0x3FFFFFu}) {
    uint8_t byte = 0;
    ASSERT_EQ(VekReadFlash8(handle, at, &byte), VEK_SUCCESS) << at;
    EXPECT_EQ(byte, quarn->Flash()[at]) << at;
  }
  uint32_t dword = 0;
  ASSERT_EQ(VekReadFlash32(handle, 0x20000, &dword), VEK_SUCCESS);
  uint32_t expected = 0;
  memcpy(&expected, &quarn->Flash()[0x20000], 4);
  EXPECT_EQ(dword, expected);
}

TEST_F(QuarnFlash, ModuleReadsAndUpdatesThroughTheFirmware) {
  uint32_t size = 0;
  ASSERT_EQ(VekGetFlashModuleSize(handle, 7, &size), VEK_SUCCESS);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> module(size);
  ASSERT_EQ(VekReadFlashModule(handle, 7, 0, module.data(), size), VEK_SUCCESS);
  // The same module of an image built alike.
  std::vector<uint8_t> image = emu::BuildQuarnImage({});
  uint8_t* inImage = nullptr;
  uint32_t inImageSize = 0;
  ASSERT_EQ(VekGetModuleFromComboImage(handle, 7, image.data(), static_cast<uint32_t>(image.size()),
                                       &inImage, &inImageSize),
            VEK_SUCCESS);
  ASSERT_GE(inImageSize, 64u);
  EXPECT_EQ(memcmp(module.data(), inImage, 64), 0);

  // An update of the whole module: one erase, one update per 4 KB, each
  // waiting for its completion; the ownership given back.
  for (uint32_t i = 0; i < size; ++i) module[i] = static_cast<uint8_t>(i * 7 + 3);
  const uint32_t erases = quarn->nvm.erases;
  const uint32_t updates = quarn->nvm.updates;
  ASSERT_EQ(VekUpdateFlashModule(handle, 7, module.data(), size), VEK_SUCCESS);
  EXPECT_EQ(quarn->nvm.erases, erases + 1);
  EXPECT_EQ(quarn->nvm.updates - updates, (size + 4095) / 4096);
  EXPECT_FALSE(quarn->nvm.owned);
  std::vector<uint8_t> back(size);
  ASSERT_EQ(VekReadFlashModule(handle, 7, 0, back.data(), size), VEK_SUCCESS);
  EXPECT_EQ(back, module);
}

TEST_F(QuarnFlash, AModuleUpdateWithoutCompletionFailsAndGivesBackTheNvm) {
  uint32_t size = 0;
  ASSERT_EQ(VekGetFlashModuleSize(handle, 7, &size), VEK_SUCCESS);
  std::vector<uint8_t> module(size, 0x5A);
  quarn->nvm.dropCompletions = true;
  EXPECT_NE(VekUpdateFlashModule(handle, 7, module.data(), size), VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnFlash, AModuleMustLieWhollyInTheImage) {
  std::vector<uint8_t> image = emu::BuildQuarnImage({});
  uint8_t* module = nullptr;
  uint32_t moduleSize = 0;
  ASSERT_EQ(VekGetModuleFromComboImage(handle, 7, image.data(), static_cast<uint32_t>(image.size()),
                                       &module, &moduleSize),
            VEK_SUCCESS);
  const uint32_t start = static_cast<uint32_t>(module - image.data());
  // A buffer that ends inside the module does not hold it.
  EXPECT_NE(
      VekGetModuleFromComboImage(handle, 7, image.data(), start + 0x100, &module, &moduleSize),
      VEK_SUCCESS);
  // Nor one too short for the active bank's pointer words.
  EXPECT_NE(VekGetModuleFromComboImage(handle, 7, image.data(), 0x40, &module, &moduleSize),
            VEK_SUCCESS);
}

TEST_F(QuarnFlash, ImagesBelowFourMegabytesAreRefused) {
  emu::QuarnImageConfig config;
  std::vector<uint8_t> image = emu::BuildQuarnImage(config);
  EXPECT_NE(VekWriteSharedFlashImageEx(handle, image.data(), 0x3FFFFF, 0, nullptr), VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);
  EXPECT_EQ(quarn->nvm.erases, 0u) << "refused before anything was erased";
}

}  // namespace
}  // namespace vektest
