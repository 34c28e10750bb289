// The admin-queue transport on the emulated controller: sends and their
// faults, events, bring-up, and the descriptor dump.

#include <string.h>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

class AdminQueueTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA01_1572));
    BringUp();
  }

  // A direct command with a write buffer of the size given.
  QuarnStatus SendWithBuffer(uint16_t size, AdminQDescriptor* desc = nullptr,
                             QuarnAsqCmdDetails* details = nullptr) {
    std::vector<uint8_t> buffer(size, 0xA5);
    AdminQDescriptor local;
    if (desc == nullptr) desc = &local;
    quarn_fill_default_direct_cmd_desc(desc, 0x0105);
    desc->Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
    desc->DataLength = size;
    return quarn_asq_send_command_sc(hw, desc, buffer.data(), size, details);
  }
  uint32_t AsqTail() const { return quarn->Reg(0x80400); }
};

TEST_F(AdminQueueTest, SendOutcomesAsTheFirmwareAnswers) {
  struct Case {
    const char* name;
    emu::QuarnCommandFault fault;
    QuarnStatus status;
    uint16_t retval;  // left in the caller's descriptor
    uint32_t lastStatus;
  };
  const Case cases[] = {
      {"answered", {0x0105, 0, false, false, 1, 0}, QUARN_SUCCESS, 0, 0},
      {"retval low byte 0", {0x0105, 0x0100, false, false, 1, 0}, QUARN_SUCCESS, 0x0100, 0},
      {"retval 5", {0x0105, 5, false, false, 1, 0}, QUARN_ERR_AQ_ERROR, 5, 5},
      {"retval 0x0108", {0x0105, 0x0108, false, false, 1, 0}, QUARN_ERR_AQ_ERROR, 0x0108, 8},
      {"critical", {0x0105, 0, false, true, 1, 0}, QUARN_ERR_AQ_CRITICAL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quarn->faults = {c.fault};
    AdminQDescriptor desc;
    EXPECT_EQ(SendWithBuffer(16, &desc), c.status);
    if (c.status != QUARN_ERR_AQ_CRITICAL) {
      EXPECT_EQ(desc.ReturnValue, c.retval);
    }
    EXPECT_EQ(hw->aq.asq_last_status, c.lastStatus);
    if (c.status == QUARN_ERR_AQ_CRITICAL) {
      // The queue needs programming again after a critical error.
      quarn->faults.clear();
      ASSERT_EQ(quarn_resume_aq(hw), QUARN_SUCCESS);
    }
  }
}

TEST_F(AdminQueueTest, BufferOfTheSendBufferSizeGoesAndOneByteMoreNeverReachesTheRing) {
  size_t before = quarn->commands.size();
  uint32_t tail = AsqTail();
  EXPECT_EQ(SendWithBuffer(4097), QUARN_ERR_SIZE);
  EXPECT_EQ(quarn->commands.size(), before);
  EXPECT_EQ(AsqTail(), tail);
  EXPECT_EQ(SendWithBuffer(4096), QUARN_SUCCESS);
  ASSERT_EQ(quarn->commands.size(), before + 1);
  EXPECT_EQ(quarn->commands.back().DataLength, 4096);
}

TEST_F(AdminQueueTest, AsyncSendRingsTheDoorbellAndDoesNotPoll) {
  layer->answerAfterPolls = 1000;
  QuarnAsqCmdDetails details = {};
  details.async = 1;
  AdminQDescriptor written = {};
  details.wb_desc = &written;
  uint64_t start = NowUs();
  uint32_t tail = AsqTail();
  EXPECT_EQ(SendWithBuffer(8, nullptr, &details), QUARN_SUCCESS);
  EXPECT_NE(AsqTail(), tail);
  EXPECT_EQ(NowUs(), start);
  EXPECT_EQ(written.Opcode, 0x0105);  // the ring entry's last copy
  layer->answerAfterPolls = 0;
}

TEST_F(AdminQueueTest, PostponedSendsFillTheRingAndTheLastFindsItFull) {
  QuarnAsqCmdDetails details = {};
  details.async = 1;
  details.postpone = 1;
  uint32_t tail = AsqTail();
  for (int i = 0; i < 31; ++i) ASSERT_EQ(SendWithBuffer(8, nullptr, &details), QUARN_SUCCESS) << i;
  EXPECT_EQ(SendWithBuffer(8, nullptr, &details), QUARN_ERR_AQ_FULL);
  EXPECT_EQ(AsqTail(), tail);
  details.async = 0;
  details.postpone = 1;
  EXPECT_EQ(SendWithBuffer(8, nullptr, &details), QUARN_ERR_PARAM);
}

TEST_F(AdminQueueTest, HeadBeyondTheRingIsAnOverrun) {
  layer->headBeyondRing = true;
  size_t before = quarn->commands.size();
  EXPECT_EQ(SendWithBuffer(8), QUARN_ERR_AQ_NOT_INIT);
  EXPECT_EQ(quarn->commands.size(), before);
  layer->headBeyondRing = false;
}

TEST_F(AdminQueueTest, CompletionSeenAfterSomePolls) {
  layer->answerAfterPolls = 7;
  uint64_t start = NowUs();
  EXPECT_EQ(SendWithBuffer(8), QUARN_SUCCESS);
  EXPECT_GE(NowUs() - start, 7u * 50);
  EXPECT_LT(NowUs() - start, 20u * 50);
  layer->answerAfterPolls = 0;
}

TEST_F(AdminQueueTest, TimeOutsCostTheSendTimeOutOfVirtualTime) {
  struct Case {
    uint16_t device;
    uint64_t timeoutUs;
  };
  for (const Case& c : {Case{QUARN_DEV_QA01_1572, 250000}, Case{QUARN_DEV_QA04_F0A2, 40000000}}) {
    SCOPED_TRACE(c.device);
    Open(QuarnDevice(c.device));
    BringUp();
    EXPECT_EQ(hw->aq.asq_cmd_timeout, c.timeoutUs);
    quarn->faults = {{0x0105, 0, true, false, 1, 0}};
    uint64_t start = NowUs();
    EXPECT_EQ(SendWithBuffer(8), QUARN_ERR_AQ_TIMEOUT);
    uint64_t waited = NowUs() - start;
    EXPECT_GE(waited, c.timeoutUs);
    EXPECT_LT(waited, c.timeoutUs + 20000);  // the slow parts wait 10 ms per send
  }
}

TEST_F(AdminQueueTest, EventsAreTakenCutAndFlagged) {
  QuarnArqEventInfo event = {};
  uint16_t pending = 99;
  EXPECT_EQ(quarn_clean_arq_element(hw, &event, &pending), QUARN_ERR_AQ_NO_WORK);
  EXPECT_EQ(pending, 0);

  AdminQDescriptor posted = {};
  posted.Opcode = 0x0802;
  posted.ReturnValue = 0x33;
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  quarn->PostEvent(posted, data);
  posted.Flags = QUARN_AQ_FLAG_ERR;
  quarn->PostEvent(posted, data);

  uint8_t buffer[40] = {};
  event.buf_len = sizeof(buffer);
  event.msg_buf = buffer;
  EXPECT_EQ(quarn_clean_arq_element(hw, &event, &pending), QUARN_SUCCESS);
  EXPECT_EQ(event.msg_len, 40);
  EXPECT_EQ(memcmp(buffer, data.data(), 40), 0);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(hw->aq.arq_last_status, 0x33u);

  EXPECT_EQ(quarn_clean_arq_element(hw, &event, &pending), QUARN_ERR_AQ_ERROR);
  EXPECT_EQ(event.desc.Opcode, 0x0802);  // delivered all the same
  EXPECT_EQ(pending, 0);
}

TEST_F(AdminQueueTest, AnEventClaimingMoreThanItsSlotCopiesNoMoreThanTheSlot) {
  AdminQDescriptor posted = {};
  posted.Opcode = 0x0701;
  uint16_t slot = hw->aq.arq.next_to_clean;
  quarn->PostEvent(posted, std::vector<uint8_t>(16, 0x11));
  // The firmware's length claims far more than the slot's buffer holds.
  uint64_t ring = hw->aq.arq.desc_buf.pa;
  AdminQDescriptor entry;
  ASSERT_TRUE(emu::QuarnDmaRead(Platform(), ring + 32ull * slot, &entry, sizeof(entry)));
  entry.DataLength = 0xFFFF;
  ASSERT_TRUE(emu::QuarnDmaWrite(Platform(), ring + 32ull * slot, &entry, sizeof(entry)));
  std::vector<uint8_t> big(0x10000);
  QuarnArqEventInfo event = {};
  event.buf_len = 0xFFFF;
  event.msg_buf = big.data();
  EXPECT_EQ(quarn_clean_arq_element(hw, &event, nullptr), QUARN_SUCCESS);
  EXPECT_EQ(event.msg_len, hw->aq.arq_buf_size);
}

TEST_F(AdminQueueTest, QueuesDownRefuseWork) {
  BringDown();
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0001);
  EXPECT_EQ(quarn_asq_send_command_sc(hw, &desc, nullptr, 0, nullptr), QUARN_ERR_AQ_NOT_INIT);
  QuarnArqEventInfo event = {};
  uint16_t pending = 77;
  EXPECT_EQ(quarn_clean_arq_element(hw, &event, &pending), QUARN_ERR_AQ_NOT_INIT);
  EXPECT_EQ(pending, 77);
  EXPECT_EQ(quarn_shutdown_asq(hw), QUARN_ERR_NOT_READY);
  ExpectNothingHeld();
}

TEST_F(AdminQueueTest, BaseLowReadingBackWrongFailsTheSetUpAndFreesIt) {
  BringDown();
  layer->baseLowWrong = true;
  EXPECT_EQ(quarn_init_adminq(hw), QUARN_ERR_AQ_ERROR);
  EXPECT_EQ(hw->aq.asq.count, 0);
  EXPECT_EQ(hw->aq.arq.count, 0);
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* Bring-up                                                                 */
/* ------------------------------------------------------------------------ */

class BringUpTest : public QuarnHwTest {};

TEST_F(BringUpTest, AFirmwareThatNeverAnswersTheVersionCostsTenAttempts) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  layer->versionWithheld = 1000;
  size_t enables = 0;
  uint64_t start = NowUs();
  EXPECT_EQ(quarn_init_adminq(hw), QUARN_ERR_AQ_TIMEOUT);
  for (const auto& w : quarn->registerWrites)
    enables += w.first == 0x80200 && (w.second & 0x80000000u);
  EXPECT_EQ(quarn->CommandsOf(0x0001), 10u);
  // Ten send time-outs and ten waits of 100 ms; the set-up and ten resumes.
  EXPECT_GE(NowUs() - start, 10u * (250000 + 100000));
  EXPECT_LT(NowUs() - start, 10u * (250000 + 100000) + 100000);
  EXPECT_EQ(enables, 11u);
  EXPECT_EQ(hw->aq.asq.count, 0);
  EXPECT_EQ(hw->aq.arq.count, 0);
  ExpectNothingHeld();
}

TEST_F(BringUpTest, TheVersionAnsweredAfterTwoTimeOuts) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  layer->versionWithheld = 2;
  EXPECT_EQ(quarn_init_adminq(hw), QUARN_SUCCESS);
  EXPECT_EQ(quarn->CommandsOf(0x0001), 3u);
  quarn_shutdown_adminq(hw);
  ExpectNothingHeld();
}

TEST_F(BringUpTest, ApiVersionAndFlags) {
  struct Case {
    uint16_t device;
    uint16_t apiMajor, apiMinor;
    uint32_t flags;  // InitFlags (bit 5: accept a newer API)
    QuarnStatus status;
    uint64_t hwFlags;  // bits 1 and 2
  };
  const Case cases[] = {
      {QUARN_DEV_QA01_1572, 1, 6, 0, QUARN_SUCCESS, 0},
      {QUARN_DEV_QA01_1572, 1, 7, 0, QUARN_SUCCESS,
       QUARN_HW_FLAG_SWITCH_TAGS | QUARN_HW_FLAG_PHY_OVER_AQ},
      {QUARN_DEV_QA04_37D0, 1, 7, 0, QUARN_SUCCESS, QUARN_HW_FLAG_SWITCH_TAGS},
      {QUARN_DEV_QA01_1572, 2, 0, 0, QUARN_ERR_FW_API_VERSION, QUARN_HW_FLAG_SWITCH_TAGS},
      {QUARN_DEV_QA01_1572, 2, 0, 0x20, QUARN_SUCCESS, QUARN_HW_FLAG_SWITCH_TAGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.apiMajor << "." << c.apiMinor << " flags " << c.flags);
    emu::QuarnControllerConfig config = QuarnDevice(c.device);
    config.apiMajor = c.apiMajor;
    config.apiMinor = c.apiMinor;
    Open(config);
    hw->aq_api_override = (c.flags & 0x20) != 0;
    EXPECT_EQ(quarn_init_adminq(hw), c.status);
    EXPECT_EQ(hw->flags & (QUARN_HW_FLAG_SWITCH_TAGS | QUARN_HW_FLAG_PHY_OVER_AQ), c.hwFlags);
    if (c.status == QUARN_SUCCESS) {
      quarn_shutdown_adminq(hw);
    } else {
      EXPECT_EQ(hw->aq.asq.count, 0);
      EXPECT_EQ(hw->aq.arq.count, 0);
      EXPECT_EQ(quarn->Reg(0x80200), 0u);
      EXPECT_EQ(quarn->Reg(0x80280), 0u);
    }
    ExpectNothingHeld();
  }
}

TEST_F(BringUpTest, NvmVersionWordsAreReadUnderTheResource) {
  Open(QuarnDevice(QUARN_DEV_QA04_37D0));  // shadow RAM over the admin queue
  ASSERT_NE(hw->flags & QUARN_HW_FLAG_NVM_OVER_AQ, 0u);
  ASSERT_EQ(quarn_init_adminq(hw), QUARN_SUCCESS);
  uint16_t pointer = quarn->SrWord(0x17);
  EXPECT_EQ(hw->nvm.version, quarn->SrWord(0x18));
  EXPECT_EQ(hw->nvm.eetrack,
            static_cast<uint32_t>(quarn->SrWord(0x2E)) << 16 | quarn->SrWord(0x2D));
  EXPECT_EQ(hw->nvm.oem_ver, static_cast<uint32_t>(quarn->SrWord(pointer + 0x83)) << 16 |
                                 quarn->SrWord(pointer + 0x84));
  EXPECT_GE(quarn->CommandsOf(0x0008), 1u);
  EXPECT_GE(quarn->CommandsOf(0x0009), 2u);  // the release and the one after bring-up
  EXPECT_FALSE(quarn->nvm.owned);
  quarn_shutdown_adminq(hw);
  ExpectNothingHeld();
}

TEST_F(BringUpTest, SizesOfZeroAreRefused) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  hw->aq.num_arq_entries = 0;
  EXPECT_EQ(quarn_init_adminq(hw), QUARN_ERR_CONFIG);
  hw->aq.num_arq_entries = 32;
  hw->aq.asq_buf_size = 0;
  EXPECT_EQ(quarn_init_adminq(hw), QUARN_ERR_CONFIG);
  hw->aq.asq_buf_size = 4096;
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* The descriptor dump                                                      */
/* ------------------------------------------------------------------------ */

TEST_F(AdminQueueTest, DescriptorDumpOfACommandWithATwentyByteBuffer) {
  uint8_t buffer[20];
  for (int i = 0; i < 20; ++i) buffer[i] = static_cast<uint8_t>(i);
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0104);
  desc.Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  desc.DataLength = 20;
  quarn->faults = {{0x0104, 0x0100, false, false, 1, 0}};
  uint16_t slot = hw->aq.asq.next_to_use;
  uint64_t pa = hw->aq.asq.r_array[slot].pa;
  char addr[64];
  snprintf(addr, sizeof(addr), "\taddr (h,l)   0x%08X 0x%08X\n", static_cast<uint32_t>(pa >> 32),
           static_cast<uint32_t>(pa));

  DebugCapture capture(0x40);
  ASSERT_EQ(quarn_asq_send_command_sc(hw, &desc, buffer, 20, nullptr), QUARN_SUCCESS);
  std::vector<std::string> lines;
  bool on = false;
  for (const DebugLine& line : capture.Take()) {
    if (line.text == "AQTX: desc and buffer:\n") on = true;
    if (on) lines.push_back(line.text);
  }
  const std::vector<std::string> expected = {
      "AQTX: desc and buffer:\n",
      "AQ CMD: opcode 0x0104, flags 0x3400, datalen 0x0014, retval 0x0000\n",
      "\tcookie (h,l) 0x00000000 0x00000000\n",
      "\tparam (0,1)  0x00000000 0x00000000\n",
      addr,
      "AQ CMD Buffer:\n",
      "\t0x0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n",
      "\t0x0010  10 11 12 13 00 00 00 00 00 00 00 00 00 00 00 00\n",
      "AQTX: Command completed with error 0x100.\n",
      "AQTX: desc and buffer writeback:\n",
      "AQ CMD: opcode 0x0104, flags 0x3407, datalen 0x0014, retval 0x0100\n",
      "\tcookie (h,l) 0x00000000 0x00000000\n",
      "\tparam (0,1)  0x00000000 0x00000000\n",
      addr,
      "AQ CMD Buffer:\n",
      "\t0x0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n",
      "\t0x0010  10 11 12 13 00 00 00 00 00 00 00 00 00 00 00 00\n",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace vektest
