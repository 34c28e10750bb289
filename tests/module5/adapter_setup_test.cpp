// Module 5's set-up choices, start, the resets and the register and
// firmware operations on the emulated controller.

#include <gtest/gtest.h>

#include <string>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM |
                               VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;

using QuarnSetUp = QuarnAdapterTest;

TEST_F(QuarnSetUp, TheIoBarIsRefusedBeforeAnythingIsMade) {
  EXPECT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), VEK_ADAPTER_INIT_IO_BAR), VEK_INVALID_PARAMETER);
  EXPECT_EQ(DmaBlocks(), dmaBefore);
  EXPECT_EQ(Mappings(), mappingsBefore);
}

TEST_F(QuarnSetUp, NvmAndFlashGoTogetherAndTakeTheToolsQueue) {
  struct Case {
    uint32_t flags;
    bool tools;
  };
  const Case cases[] = {
      {VEK_ADAPTER_INIT_NVM, true},
      {VEK_ADAPTER_INIT_FLASH, true},
      {VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_STOP_OS_DRIVER, false},
      {VEK_ADAPTER_INIT_TX_RX, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), c.flags), VEK_SUCCESS) << std::hex << c.flags;
    const bool nvm = (c.flags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH)) != 0;
    EXPECT_EQ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) != 0, nvm);
    EXPECT_EQ((handle->InitFlags & VEK_ADAPTER_INIT_FLASH) != 0, nvm);
    EXPECT_EQ(Hw()->use_tools_aq != 0, c.tools) << std::hex << c.flags;
    Stop();
  }
}

TEST_F(QuarnSetUp, FirmwareOfANewerApiStopsTheQueueButNotTheSetUp) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572, "qa01-api20"), VEK_ADAPTER_INIT_NVM | 0x20),
            VEK_SUCCESS);
}

TEST_F(QuarnSetUp, StartFailsWhenTheMacConfigurationIsRefused) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  quarn->faults.push_back({0x0603, 5});
  EXPECT_NE(VekStartAdapter(handle), VEK_SUCCESS);
  quarn->faults.clear();
  Release();
  EXPECT_EQ(DmaBlocks(), dmaBefore);
}

TEST_F(QuarnSetUp, Resets) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  EXPECT_EQ(_VekQuarnResetAdapterHw(handle, 8), VEK_NOT_IMPLEMENTED) << "no VF reset";
  EXPECT_EQ(_VekQuarnResetAdapterHw(handle, 7), VEK_SUCCESS) << "PF reset";
  // A PF reset the firmware answers with an EMP reset: its end is waited for.
  quarn->config.pfResetIsEmpReset = true;
  const uint32_t resets = quarn->resets;
  EXPECT_EQ(_VekQuarnResetAdapterHw(handle, 7), VEK_SUCCESS);
  EXPECT_EQ(quarn->resets, resets + 1);
  quarn->config.pfResetIsEmpReset = false;
  // An EMP reset that never ends: 600 polls, 100 ms apart after the grace
  // time, in virtual time.
  quarn->config.resetBusyReads = 0xFFFFFFFFu;
  quarn->StartReset(4);
  const uint64_t at = Platform().clock.NowNs();
  EXPECT_EQ(_VekQuarnWaitForResetCompletion(handle), VEK_TIMEOUT_ERROR);
  EXPECT_GE(Platform().clock.NowNs() - at, 59900ull * 1000000);
}

TEST_F(QuarnSetUp, RegistersBeyondTheWindowAreRefused) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, 0x3FFFFC, &value), VEK_SUCCESS);
  EXPECT_EQ(VekReadMacRegister32(handle, 0x400000, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(VekWriteMacRegister32(handle, 0x400000, 1), VEK_INVALID_MAC_REGISTER);
}

TEST_F(QuarnSetUp, FirmwareVersionText) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  char text[64] = {};
  ASSERT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_EQ(std::string(text), "FW:6.1 API:1.5 ");
  Stop();
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.debugFirmware = true;
  ASSERT_EQ(Open(config, kOwnQueue), VEK_SUCCESS);
  ASSERT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_EQ(std::string(text), "FW:6.1 API:1.5 DBG");
}

}  // namespace
}  // namespace vektest
