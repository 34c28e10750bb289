// The control queues: set-up and shut-down of every queue type, the send
// path's size, flag and status rules, a full ring, events cut to the
// caller's buffer, the firmware version check, and the adapter slots that
// map the hardware code's statuses.

#include <string.h>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

class ControlQTest : public BrisaTest {
 public:
  // The tail writes of one register so far.
  size_t Writes(uint32_t offset) const {
    size_t writes = 0;
    for (const emu::RegisterAccess& access : device->registers().log) {
      writes += access.write && access.offset == offset ? 1 : 0;
    }
    return writes;
  }

  BrisaStatus SendDriverVersion(void* buffer, uint16_t size, AdminQDescriptor* out = nullptr) {
    AdminQDescriptor desc;
    brisa_fill_default_direct_cmd_desc(&desc, 0x0002);
    BrisaStatus status = brisa_aq_send_command(Hw(), &desc, buffer, size, nullptr);
    if (out != nullptr) *out = desc;
    return status;
  }
};

TEST_F(ControlQTest, EveryQueueTypeSetsUpShutsDownAndSetsUpAgain) {
  StartOpen(kNoTxRx);
  brisa_shutdown_all_controlq(Hw());
  ASSERT_EQ(QueuesRunning(), 0u);
  const uint32_t baseline = DmaRowsHeld();

  struct Case {
    uint32_t type;
    uint32_t sendLength;
    bool enabled;  // the enable bit goes with the entry count
  } cases[] = {
      {1, 0x80200, true}, {2, 0x22E200, true}, {4, 0x80200, true},   {5, 0x22FD00, false},
      {6, 0x80244, true}, {7, 0x80248, false}, {8, 0x2300C8, false}, {9, 0x22E640, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(brisa_init_controlq(Hw(), c.type), BRISA_SUCCESS);
      EXPECT_EQ(brisa_init_controlq(Hw(), c.type), BRISA_ERR_NOT_READY);  // already running
      uint32_t length = device->ReadRegister(c.sendLength);
      EXPECT_EQ(length & 0x3FF, 32u);
      EXPECT_EQ((length & 0x80000000u) != 0, c.enabled);
      EXPECT_EQ(brisa_shutdown_controlq(Hw(), c.type), BRISA_SUCCESS);
      EXPECT_EQ(device->ReadRegister(c.sendLength), 0u);
      EXPECT_EQ(DmaRowsHeld(), baseline);
    }
    // Shutting down what is not running changes nothing.
    EXPECT_EQ(brisa_shutdown_controlq(Hw(), c.type), BRISA_ERR_NOT_READY);
  }
  for (uint32_t type : {0u, 3u, 10u}) EXPECT_EQ(brisa_init_controlq(Hw(), type), BRISA_ERR_PARAM);
  Hw()->ctlq5.sq_buf_size = 0;
  EXPECT_EQ(brisa_init_controlq(Hw(), 5), BRISA_ERR_CFG);
  EXPECT_EQ(QueuesRunning(), 0u);
  EXPECT_EQ(DmaRowsHeld(), baseline);
}

TEST_F(ControlQTest, SendSizesFlagsAndReturnValues) {
  StartOpen(kNoTxRx);
  std::vector<uint8_t> buffer(4097, 0x5A);
  struct Case {
    uint16_t size;
    BrisaStatus status;
    uint16_t flags;  // buffer flags the firmware saw
  } cases[] = {
      {4096, BRISA_SUCCESS, 0x1200},
      {4097, BRISA_ERR_INVAL_SIZE, 0},
      {512, BRISA_SUCCESS, 0x1000},
      {513, BRISA_SUCCESS, 0x1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    size_t before = device->commands.size();
    EXPECT_EQ(SendDriverVersion(buffer.data(), c.size), c.status);
    if (c.status != BRISA_SUCCESS) {
      EXPECT_EQ(device->commands.size(), before);
      continue;
    }
    ASSERT_EQ(device->commands.size(), before + 1);
    EXPECT_EQ(device->commands.back().flags & 0x1200, c.flags);
    EXPECT_EQ(device->commands.back().buffer.size(), c.size);
  }
  // A buffer without a size, or a size without a buffer.
  EXPECT_EQ(SendDriverVersion(buffer.data(), 0), BRISA_ERR_PARAM);
  EXPECT_EQ(SendDriverVersion(nullptr, 16), BRISA_ERR_PARAM);

  // Only the return value's low byte is an error; the whole value stays in
  // the caller's descriptor.
  AdminQDescriptor desc;
  device->config.forcedReturn[0x0002] = 0x0100;
  EXPECT_EQ(SendDriverVersion(nullptr, 0, &desc), BRISA_SUCCESS);
  EXPECT_EQ(desc.ReturnValue, 0x0100);
  EXPECT_EQ(Hw()->adminq.sq_last_status, 0u);
  device->config.forcedReturn[0x0002] = 0x0105;
  EXPECT_EQ(SendDriverVersion(nullptr, 0, &desc), BRISA_ERR_AQ_ERROR);
  EXPECT_EQ(desc.ReturnValue, 0x0105);
  EXPECT_EQ(Hw()->adminq.sq_last_status, 5u);

  // A queue that does not run: -104, and the last status is cleared.
  brisa_shutdown_all_controlq(Hw());
  EXPECT_EQ(SendDriverVersion(nullptr, 0), BRISA_ERR_AQ_EMPTY);
  EXPECT_EQ(Hw()->adminq.sq_last_status, 0u);
}

TEST_F(ControlQTest, AFullRingRefusesTheSendWithoutRingingTheDoorbell) {
  config.otherQueues = emu::BrisaQueuePersonality::kSilence;
  StartOpen(kNoTxRx);
  ASSERT_EQ(_VekBrisaInitializeControlQ(handle, 4, 4), VEK_SUCCESS);  // type 5, four entries
  const uint32_t kTail = 0x22FE00;
  uint64_t before = NowMs();
  // Three slots are free; the silent firmware lets each send time out.
  for (int send = 0; send < 3; ++send) {
    AdminQDescriptor desc;
    brisa_fill_default_direct_cmd_desc(&desc, 0x0801);
    EXPECT_EQ(brisa_sq_send_command(Hw(), &Hw()->ctlq5, &desc, nullptr, 0, nullptr),
              BRISA_ERR_AQ_TIMEOUT);
  }
  EXPECT_GE(NowMs() - before, 3u * 20000u);
  size_t doorbells = Writes(kTail);
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0801);
  EXPECT_EQ(brisa_sq_send_command(Hw(), &Hw()->ctlq5, &desc, nullptr, 0, nullptr),
            BRISA_ERR_AQ_FULL);
  EXPECT_EQ(Writes(kTail), doorbells);
  // The adapter slot tests the length register against the enable mask,
  // which type 5 does not have: the queue runs but cannot be sent on.
  EXPECT_EQ(_VekBrisaSendControlQCmd(handle, 4, &desc, 32, nullptr, 0, 0), 0xC86A0AB0u);
}

TEST_F(ControlQTest, EventsAreCutToTheBufferAndErrorsStillDelivered) {
  StartOpen(kNoTxRx);
  ASSERT_EQ(_VekBrisaInitializeControlQ(handle, 4, 8), VEK_SUCCESS);
  const size_t kType5 = 2;  // the engine's queue of type 5
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  uint8_t params[16] = {1, 2, 3, 4};
  ASSERT_TRUE(device->PostEvent(kType5, 0x0701, params, data));
  ASSERT_TRUE(device->PostEvent(kType5, 0x0702, params, {}, 0x0007, true));

  uint8_t small[10] = {};
  BrisaRqEventInfo event = {};
  event.buf_len = sizeof small;
  event.msg_buf = small;
  uint16_t pending = 99;
  EXPECT_EQ(brisa_clean_rq_element(Hw(), &Hw()->ctlq5, &event, &pending), BRISA_SUCCESS);
  EXPECT_EQ(event.desc.Opcode, 0x0701);
  EXPECT_EQ(event.msg_len, 10u);
  EXPECT_EQ(memcmp(small, data.data(), 10), 0);
  EXPECT_EQ(pending, 1u);

  // The error flag: -100 and the last receive status, the event delivered.
  EXPECT_EQ(brisa_clean_rq_element(Hw(), &Hw()->ctlq5, &event, &pending), BRISA_ERR_AQ_ERROR);
  EXPECT_EQ(event.desc.Opcode, 0x0702);
  EXPECT_EQ(Hw()->ctlq5.rq_last_status, 7u);
  EXPECT_EQ(pending, 0u);

  EXPECT_EQ(brisa_clean_rq_element(Hw(), &Hw()->ctlq5, &event, &pending), BRISA_ERR_AQ_NO_WORK);
  EXPECT_EQ(pending, 0u);
  // The slots were handed back: the ring takes a full round of events again.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(device->PostEvent(kType5, 0x0701, params, {})) << i;
    EXPECT_EQ(brisa_clean_rq_element(Hw(), &Hw()->ctlq5, &event, nullptr), BRISA_SUCCESS);
  }
}

TEST_F(ControlQTest, TheFirmwareVersionCheck) {
  struct Case {
    const char* what;
    uint8_t api[3];
    uint32_t flags;
    VekStatus status;
  } cases[] = {
      {"0.1.1", {0, 1, 1}, kNoTxRx, VEK_SUCCESS},
      {"0.1.2", {0, 1, 2}, kNoTxRx, VEK_ADAPTER_INIT_FAILED},
      {"0.1.2 overridden", {0, 1, 2}, kNoTxRx | 0x20, VEK_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config = PresetConfig("production");
    memcpy(config.apiVersion, c.api, 3);
    Start();
    EXPECT_EQ(Open(c.flags), c.status);
    if (c.status != VEK_SUCCESS) ExpectNothingHeld();
  }

  // Ten unanswered version queries: ten send time-outs and nine waits of
  // 100 ms between them, in virtual time only.
  config = PresetConfig("production");
  config.versionWithheld = 10;
  Start();
  uint64_t before = NowMs();
  EXPECT_EQ(Open(kNoTxRx), VEK_ADAPTER_INIT_FAILED);
  uint64_t waited = NowMs() - before;
  EXPECT_GE(waited, 200000u);
  EXPECT_LE(waited, 202500u);
  EXPECT_EQ(device->versionQueries, 10u);
  ExpectNothingHeld();

  // Nine are survived.
  config.versionWithheld = 9;
  Start();
  EXPECT_EQ(Open(kNoTxRx), VEK_SUCCESS);
}

TEST_F(ControlQTest, TheAdapterSlotsMapTheQueueStatuses) {
  StartOpen(kNoTxRx);
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0002);
  std::vector<uint8_t> big(0x10000 + 16);

  EXPECT_EQ(_VekBrisaSendAdminQCmd(handle, &desc, 16, nullptr, 0, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBrisaSendAdminQCmd(handle, &desc, 32, nullptr, 0, 0), VEK_SUCCESS);
  // A size beyond 16 bits is refused, not sent cut.
  size_t before = device->commands.size();
  EXPECT_EQ(_VekBrisaSendAdminQCmd(handle, &desc, 32, big.data(), 0x10000 + 16, 0),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(device->commands.size(), before);
  EXPECT_EQ(_VekBrisaSendAdminQCmd(handle, &desc, 32, big.data(), 4097, 0), 0xC86A0A03u);
  device->config.forcedReturn[0x0002] = 0x000C;
  EXPECT_EQ(_VekBrisaSendAdminQCmd(handle, &desc, 32, nullptr, 0, 0), 0xC86A0A02u);
  EXPECT_EQ(desc.ReturnValue, 0x000C);

  // Receiving: nothing pending gives a zeroed descriptor; a buffer larger
  // than the event buffer gets the event buffer's 4,096 bytes.
  memset(&desc, 0xAB, sizeof desc);
  uint32_t pending = 7;
  EXPECT_EQ(_VekBrisaReceiveAdminQCmd(handle, &desc, 32, nullptr, 0, &pending), 0xC86A2023u);
  EXPECT_EQ(desc.Opcode, 0u);
  EXPECT_EQ(desc.Flags, 0u);
  EXPECT_EQ(pending, 0u);
  std::vector<uint8_t> data(4096, 0x11);
  uint8_t params[16] = {};
  ASSERT_TRUE(device->PostEvent(0, 0x0703, params, data));
  std::vector<uint8_t> large(8192, 0xEE);
  EXPECT_EQ(_VekBrisaReceiveAdminQCmd(handle, &desc, 32, large.data(), 8192, &pending),
            VEK_SUCCESS);
  EXPECT_EQ(desc.Opcode, 0x0703);
  EXPECT_EQ(large[4095], 0x11);
  EXPECT_EQ(large[4096], 0xEE);
  ASSERT_TRUE(device->PostEvent(0, 0x0703, params, {}, 1, true));
  EXPECT_EQ(_VekBrisaReceiveAdminQCmd(handle, &desc, 32, nullptr, 0, nullptr), 0xC86A0A02u);

  // Control queues: no record, not running, running.
  EXPECT_EQ(_VekBrisaSendControlQCmd(handle, 9, &desc, 32, nullptr, 0, 0), 0xC86A0005u);
  EXPECT_EQ(_VekBrisaSendControlQCmd(handle, 4, &desc, 32, nullptr, 0, 0), 0xC86A0AB0u);
  EXPECT_EQ(_VekBrisaReceiveControlQCmd(handle, 4, &desc, 32, nullptr, 0, nullptr), 0xC86A0AB0u);
  EXPECT_EQ(_VekBrisaClearSendControlQ(handle, 9), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBrisaInitializeControlQ(handle, 9, 8), 0xC86A0A00u);
  EXPECT_EQ(_VekBrisaShutdownControlQ(handle, 5), 0xC86A0A00u);
  ASSERT_EQ(_VekBrisaInitializeControlQ(handle, 5, 8), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaInitializeControlQ(handle, 5, 8), 0xC86A0A01u);
  brisa_fill_default_direct_cmd_desc(&desc, 0x0801);
  EXPECT_EQ(_VekBrisaSendControlQCmd(handle, 5, &desc, 32, nullptr, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaShutdownControlQ(handle, 5), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaInitializeAdminQ(handle, 32), 0xC86A0A01u);

  for (uint32_t number = 0; number <= 9; ++number) {
    EXPECT_EQ(_VekBrisaIsControlQSupported(handle, number) != 0, number == 1 || number == 5)
        << number;
  }
}

}  // namespace
}  // namespace brisatest
