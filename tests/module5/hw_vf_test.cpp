// Virtual functions made from the PF: queue ranges, the VF admin queue in
// the PF's per-VF registers, the VEB shared by all VFs, messages, and what a
// released VF leaves behind.

#include <string.h>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

class VfTest : public QuarnHwTest {
 protected:
  void OpenPf(uint32_t pairs = 64) {
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
    config.txQueuePairs = pairs;
    config.rxQueuePairs = pairs;
    config.queueLast = pairs - 1;
    Open(config, 0x80000000u);  // transmit and receive set-up: the queues, the switch
    ASSERT_EQ(hw->shared.pf_num_tx_qp, pairs);
  }
  QuarnVfHw* Vf(VfContext* context) { return reinterpret_cast<QuarnVfContext*>(context)->vf; }
  size_t VebsAdded() const { return quarn->CommandsOf(0x0230); }
};

TEST_F(VfTest, QueueRangeOfAVf) {
  OpenPf(64);
  struct Case {
    uint32_t index;
    VekStatus status;
    uint32_t first;
  };
  for (const Case& c : {Case{3, VEK_SUCCESS, 4}, Case{61, VEK_SUCCESS, 62},
                        Case{62, VEK_INITIALIZATION_FAILED, 63}}) {
    SCOPED_TRACE(c.index);
    VfContext* vf = nullptr;
    EXPECT_EQ(_VekVfInitializeAdapter(handle, c.index, &vf, 0), c.status);
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(Vf(vf)->first_queue, c.first);
    uint32_t queue = 0;
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(_VekVfGetCurrentTxQueue(vf, &queue), VEK_SUCCESS);
      EXPECT_EQ(queue, c.first);
      EXPECT_EQ(_VekVfGetCurrentRxQueue(vf, &queue), VEK_SUCCESS);
    }
    _VekVfReleaseAdapter(vf);
  }
  EXPECT_TRUE(layer->vsis.empty());
  ExpectNothingHeld();
}

TEST_F(VfTest, TheVebIsAddedOnceForAllVfs) {
  OpenPf();
  size_t before = VebsAdded();
  hw->shared.veb_present = 0;
  VfContext* a = nullptr;
  VfContext* b = nullptr;
  ASSERT_EQ(_VekVfInitializeAdapter(handle, 1, &a, 0), VEK_SUCCESS);
  ASSERT_EQ(_VekVfInitializeAdapter(handle, 2, &b, 0), VEK_SUCCESS);
  EXPECT_EQ(VebsAdded(), before + 1);
  EXPECT_EQ(layer->vsis.size(), 2u);
  // The VSIs hang under the VEB.
  for (const auto& cmd : Sent(0x0210)) {
    uint16_t uplink;
    memcpy(&uplink, &ParamsOf(cmd.desc)[0], 2);
    EXPECT_EQ(uplink, hw->shared.veb_seid);
  }
  _VekVfReleaseAdapter(a);
  _VekVfReleaseAdapter(b);
  EXPECT_TRUE(layer->vsis.empty());
  ExpectNothingHeld();
}

TEST_F(VfTest, AdminQueueOfAVf) {
  OpenPf();
  VfContext* vf = nullptr;
  ASSERT_EQ(_VekVfInitializeAdapter(handle, 2, &vf, 1), VEK_SUCCESS);
  QuarnVfHw* state = Vf(vf);
  ASSERT_EQ(state->aq_initialized, 1);
  EXPECT_EQ(state->hw.aq.asq.count, 100);
  EXPECT_EQ(quarn->Reg(0x81800 + 8), 100u | 0x80000000u);  // send length of VF 2
  EXPECT_EQ(quarn->Reg(0x80800 + 8), static_cast<uint32_t>(state->hw.aq.asq.desc_buf.pa));
  EXPECT_EQ(quarn->Reg(0x81C00 + 8), 100u | 0x80000000u);

  // The same depth again is refused; another depth builds the rings anew.
  EXPECT_EQ(_VekVfInitializeAdminQ(vf, 100), VEK_AQ_INIT_FAILED);
  EXPECT_EQ(_VekVfInitializeAdminQ(vf, 64), VEK_SUCCESS);
  EXPECT_EQ(state->hw.aq.arq.count, 64);
  EXPECT_EQ(quarn->Reg(0x81C00 + 8), 64u | 0x80000000u);

  EXPECT_EQ(_VekVfShutdownAdminQ(vf), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x81800 + 8), 0u);
  EXPECT_EQ(_VekVfInitializeAdminQ(vf, 0), VEK_AQ_INIT_FAILED);
  EXPECT_EQ(state->aq_initialized, 0);
  _VekVfReleaseAdapter(vf);
  ExpectNothingHeld();
}

TEST_F(VfTest, MessagesBetweenPfAndVf) {
  OpenPf();
  VfContext* vf = nullptr;
  ASSERT_EQ(_VekVfInitializeAdapter(handle, 1, &vf, 0), VEK_SUCCESS);
  uint8_t message[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(_VekVfSendMessageToVf(handle, 1, message, sizeof(message)), VEK_SUCCESS);
  ASSERT_EQ(layer->vfMessages.size(), 1u);
  EXPECT_EQ(layer->vfMessages[0].desc.CookieHigh, 1u);
  EXPECT_EQ(layer->vfMessages[0].buffer, std::vector<uint8_t>(message, message + 6));

  // From a VF: the event whose cookie-high word is 1.
  AdminQDescriptor event = {};
  event.Opcode = 0x0801;
  event.CookieHigh = 1;
  quarn->PostEvent(event, {9, 8, 7});
  uint8_t buffer[16] = {};
  uint16_t length = sizeof(buffer);
  EXPECT_EQ(_VekVfReceiveMessageFromVf(handle, buffer, &length), VEK_SUCCESS);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(buffer[0], 9);

  // Nothing comes: ten tries 10 ms apart.
  uint64_t start = NowUs();
  length = sizeof(buffer);
  EXPECT_NE(_VekVfReceiveMessageFromVf(handle, buffer, &length), VEK_SUCCESS);
  EXPECT_GE(NowUs() - start, 100000u);

  start = NowUs();
  length = 5;
  EXPECT_EQ(_VekVfReceiveMessageFromPf(vf, buffer, &length), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(length, 5);
  EXPECT_GE(NowUs() - start, 100000u);
  EXPECT_LT(NowUs() - start, 110000u);
  // The VF's own queue sends nothing, and says so.
  EXPECT_EQ(_VekVfSendMessageToPf(vf, message, 6), VEK_NOT_IMPLEMENTED);
  _VekVfReleaseAdapter(vf);
  ExpectNothingHeld();
}

TEST_F(VfTest, AReleasedVfLeavesNothingAfterEachFault) {
  struct Case {
    const char* name;
    emu::QuarnCommandFault fault;
    VekStatus status;
  };
  const Case cases[] = {
      {"VEB refused", {0x0230, 5, false, false, 1, 0}, VEK_INITIALIZATION_FAILED},
      {"VSI refused", {0x0210, 5, false, false, 1, 0}, VEK_INITIALIZATION_FAILED},
      {"filter refused", {0x0250, 5, false, false, 1, 0}, VEK_SUCCESS},
      {"filter removal refused", {0x0251, 5, false, false, 1, 0}, VEK_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPf();
    hw->shared.veb_present = 0;
    quarn->faults = {c.fault};
    VfContext* vf = nullptr;
    EXPECT_EQ(_VekVfInitializeAdapter(handle, 1, &vf, 1), c.status);
    ASSERT_NE(vf, nullptr);
    _VekVfReleaseAdapter(vf);
    EXPECT_TRUE(layer->vsis.empty());
    ExpectNothingHeld();
  }
}

TEST_F(VfTest, OperationsThatAreNotThere) {
  OpenPf();
  VfContext* vf = nullptr;
  ASSERT_EQ(_VekVfInitializeAdapter(handle, 1, &vf, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekVfSendAdminQCmd(vf, nullptr, 0, nullptr, 0, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfReceiveAdminQCmd(vf, nullptr, 0, nullptr, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfClearSendAdminQ(vf), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfReset(vf), VEK_NOT_IMPLEMENTED);
  _VekVfReleaseAdapter(vf);
}

}  // namespace
}  // namespace vektest
