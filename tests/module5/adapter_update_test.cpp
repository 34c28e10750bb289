// Module 5's whole-image updates on the emulated controller: a structured
// image written module by module, the reset-grace register kept on every
// path, the validation flags and the OEM post-update step.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue =
    VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kResetControl = 0xB8180;

class QuarnUpdate : public QuarnAdapterTest {
 public:
  void SetUp() override { ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS); }
};

TEST_F(QuarnUpdate, AStructuredImageReplacesTheModules) {
  emu::QuarnImageConfig config;
  config.fill = 9;
  std::vector<uint8_t> image = emu::BuildQuarnImage(config);
  const uint32_t grace = quarn->Reg(kResetControl);
  ASSERT_EQ(VekWriteSharedFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()), 0,
                                       nullptr),
            VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);
  EXPECT_EQ(quarn->Reg(kResetControl), grace) << "the grace time is given back";
  uint8_t* inImage = nullptr;
  uint32_t moduleSize = 0;
  ASSERT_EQ(VekGetModuleFromComboImage(handle, 7, image.data(), static_cast<uint32_t>(image.size()),
                                       &inImage, &moduleSize),
            VEK_SUCCESS);
  std::vector<uint8_t> device(moduleSize);
  ASSERT_EQ(VekReadFlashModule(handle, 7, 0, device.data(), moduleSize), VEK_SUCCESS);
  EXPECT_EQ(memcmp(device.data(), inImage, moduleSize), 0);
}

TEST_F(QuarnUpdate, ARefusedImageLeavesTheGraceTimeAsItWas) {
  const uint32_t grace = quarn->Reg(kResetControl);
  std::vector<uint8_t> tooSmall(0x3FFFFF, 0);
  EXPECT_NE(VekWriteSharedFlashImageEx(handle, tooSmall.data(), 0x3FFFFF, 0, nullptr), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(kResetControl), grace);
  // A failing update gives it back as well.
  emu::QuarnImageConfig config;
  config.fill = 3;
  std::vector<uint8_t> image = emu::BuildQuarnImage(config);
  quarn->nvm.dropCompletions = true;
  EXPECT_NE(VekWriteSharedFlashImageEx(handle, image.data(), static_cast<uint32_t>(image.size()), 0,
                                       nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(kResetControl), grace);
  EXPECT_FALSE(quarn->nvm.owned);
}

TEST_F(QuarnUpdate, ValidationWithoutFlagsComparesNothing) {
  std::vector<uint8_t> garbage(0x400000, 0xA5);
  EXPECT_EQ(
      VekValidateImageForUpdate(handle, 0, garbage.data(), static_cast<uint32_t>(garbage.size())),
      VEK_SUCCESS);
}

TEST_F(QuarnUpdate, OemPostUpdate) {
  struct Case {
    uint16_t retval;
    VekStatus status;
  };
  // 3: the firmware has no such step, which is no failure.
  const Case cases[] = {{0, VEK_SUCCESS}, {3, VEK_SUCCESS}, {5, VEK_AQ_COMMAND_FAILED}};
  for (const Case& c : cases) {
    quarn->oemPostUpdateRetval = c.retval;
    EXPECT_EQ(VekRunOemPostUpdate(handle), c.status) << c.retval;
  }
}

}  // namespace
}  // namespace vektest
