// Module 5's admin-queue operations on the emulated controller: the status
// map of the public send and receive, the tools queue shared through its
// registers, and the recovery from a critical error.

#include <gtest/gtest.h>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kOwnQueue = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM |
                               VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kToolsQueue = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kToolsLength = 0x80240;

AdminQDescriptor VersionQuery() {
  AdminQDescriptor desc = {};
  desc.Opcode = 0x0001;
  desc.Flags = 0x2000;
  return desc;
}

using QuarnAdminQueue = QuarnAdapterTest;

TEST_F(QuarnAdminQueue, SendStatusMap) {
  struct Case {
    emu::QuarnCommandFault fault;
    VekStatus status;
    uint16_t retval;  // left in the caller's descriptor
  };
  emu::QuarnCommandFault none;
  none.count = 0;
  emu::QuarnCommandFault error;
  error.opcode = 0x0001;
  error.retval = 7;
  emu::QuarnCommandFault silent;
  silent.opcode = 0x0001;
  silent.noCompletion = true;
  emu::QuarnCommandFault critical;
  critical.opcode = 0x0001;
  critical.critical = true;
  const Case cases[] = {
      {none, VEK_SUCCESS, 0},
      {error, VEK_AQ_COMMAND_FAILED, 7},
      {silent, VEK_AQ_COMMAND_TIMEOUT, 0},
      {critical, VEK_AQ_CRITICAL_ERROR, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
    quarn->faults.push_back(c.fault);
    AdminQDescriptor desc = VersionQuery();
    EXPECT_EQ(VekSendAdminQCmd(handle, &desc, sizeof(desc), nullptr, 0, 0), c.status)
        << std::hex << c.status;
    if (c.status == VEK_AQ_COMMAND_FAILED) {
      EXPECT_EQ(desc.ReturnValue, c.retval);
    }
    quarn->faults.clear();
    Stop();
  }
}

TEST_F(QuarnAdminQueue, ArgumentsAndAnEmptyReceiveQueue) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kOwnQueue), VEK_SUCCESS);
  AdminQDescriptor desc = VersionQuery();
  EXPECT_EQ(VekSendAdminQCmd(handle, &desc, 16, nullptr, 0, 0), VEK_INVALID_PARAMETER);
  AdminQDescriptor event = {};
  event.Opcode = 0xBEEF;
  uint8_t data[64] = {};
  uint32_t pending = 99;
  EXPECT_EQ(VekReceiveAdminQCmd(handle, &event, sizeof(event), data, sizeof(data), &pending),
            VEK_NO_RECEIVE_PENDING);
  EXPECT_NE(event.Opcode, 0xBEEF) << "the (empty) event descriptor is still copied";
  EXPECT_EQ(pending, 0u);
  // An event that is there is received with its data.
  AdminQDescriptor posted = {};
  posted.Opcode = 0x0607;
  quarn->PostEvent(posted);
  EXPECT_EQ(VekReceiveAdminQCmd(handle, &event, sizeof(event), data, sizeof(data), &pending),
            VEK_SUCCESS);
  EXPECT_EQ(event.Opcode, 0x0607);
  EXPECT_EQ(VekIsControlQSupported(handle, 1), 1);
  EXPECT_EQ(VekIsControlQSupported(handle, 2), 0);
  EXPECT_EQ(VekSendControlQCmd(handle, 2, &desc, sizeof(desc), nullptr, 0, 0),
            VEK_INVALID_PARAMETER);
}

TEST_F(QuarnAdminQueue, ToolsQueueIsProgrammedOnlyWhileHeld) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kToolsQueue), VEK_SUCCESS);
  ASSERT_TRUE(Hw()->use_tools_aq);
  EXPECT_EQ(quarn->Reg(kToolsLength) & 0x80000000u, 0u) << "at rest between uses";
  ASSERT_EQ(_VekQuarnAquireToolsAq(handle), VEK_SUCCESS);
  ASSERT_EQ(_VekQuarnAquireToolsAq(handle), VEK_SUCCESS);
  EXPECT_NE(quarn->Reg(kToolsLength) & 0x80000000u, 0u);
  ASSERT_EQ(_VekQuarnReleaseToolsAq(handle), VEK_SUCCESS);
  EXPECT_NE(quarn->Reg(kToolsLength) & 0x80000000u, 0u) << "one use still holds it";
  ASSERT_EQ(_VekQuarnReleaseToolsAq(handle), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(kToolsLength) & 0x80000000u, 0u);
  EXPECT_EQ(Iface()->ToolsAqUseCount, 0u);
  // NVM work through the tools queue leaves it at rest too.
  uint16_t word = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 0x10, &word), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(kToolsLength) & 0x80000000u, 0u);
  EXPECT_EQ(Iface()->ToolsAqUseCount, 0u);
}

TEST_F(QuarnAdminQueue, AnotherAgentsToolsQueueIsLeftAlone) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  ASSERT_EQ(Open(config, kToolsQueue), VEK_SUCCESS);
  // Another agent programs the tools queue with its own ring.
  quarn->SetReg(0x80040, 0x12340000);
  quarn->SetReg(0x80140, 0);
  quarn->SetReg(kToolsLength, 0x80000000u | 32);
  EXPECT_EQ(_VekQuarnAquireToolsAq(handle), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(quarn->Reg(0x80040), 0x12340000u) << "its registers are not touched";
  EXPECT_EQ(Iface()->ToolsAqUseCount, 0u);
  uint16_t word = 0;
  EXPECT_NE(VekReadEeprom16(handle, 0x10, &word), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(kToolsLength), 0x80000000u | 32);
}

TEST_F(QuarnAdminQueue, CriticalErrorsOnTheToolsQueueAreRecovered) {
  struct Case {
    int faulted;
    VekStatus status;
  };
  const Case cases[] = {{2, VEK_SUCCESS}, {-1, VEK_AQ_CRITICAL_ERROR}};
  for (const Case& c : cases) {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kToolsQueue), VEK_SUCCESS);
    emu::QuarnCommandFault fault;
    fault.opcode = 0x0001;
    fault.critical = true;
    fault.count = c.faulted;
    quarn->faults.push_back(fault);
    const size_t before = quarn->CommandsOf(0x0001);
    const uint64_t at = Platform().clock.NowNs();
    AdminQDescriptor desc = VersionQuery();
    EXPECT_EQ(VekSendAdminQCmd(handle, &desc, sizeof(desc), nullptr, 0, 0), c.status);
    const size_t attempts = quarn->CommandsOf(0x0001) - before;
    if (c.faulted > 0) {
      EXPECT_EQ(attempts, 3u);
      EXPECT_GE(Platform().clock.NowNs() - at, 1000ull * 1000000);  // 500 ms before each retry
    } else {
      EXPECT_EQ(attempts, 5u) << "the first try and at most four more";
    }
    EXPECT_EQ(Iface()->ToolsAqUseCount, 0u);
    quarn->faults.clear();
    Stop();
  }
}

}  // namespace
}  // namespace vektest
