// The PF/VF mailbox of the hardware code on both sides: the buffer lock,
// raw reads and writes, the flag checks that consume what they report, the
// posted operations with their time-out and the API wrappers' size rules.
// The PF side runs on a ga16 controller; the VF side on a VF structure over
// the same controller, whose VF 0 view (0xC40 and the buffer at 0x800)
// shares the mailbox with the PF's.

#include "emulator/nic/gelda/gelda_mailbox_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kVfMailbox = 0xC40;

class MailboxTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga16-copper@02:00.0;ga15-copper@02:01.0"};
  }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    dev = Device().get();
    box = emu::AttachGeldaMailbox(*dev, dev, 0);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
    vf = *Hw();
    vf.mac_type = 35;
    vf.dev_spec.vf = {};
    gelda_init_mbx_ops_generic(&vf);
    ASSERT_EQ(gelda_init_mbx_params_vf(&vf), GELDA_SUCCESS);
  }

  size_t Reads(uint32_t offset) const { return dev->registers().Count(offset, false, true); }

  emu::GeldaDevice* dev = nullptr;
  std::shared_ptr<emu::PfVfMailbox> box;
  GeldaHw vf = {};
};

TEST_F(MailboxTest, TheInitialisersInstallEachSidesOperations) {
  GeldaHw* pf = Hw();
  EXPECT_EQ(pf->mbx_ops.read, gelda_read_mbx_pf);
  EXPECT_EQ(pf->mbx_ops.check_for_ack, gelda_check_for_ack_pf);
  EXPECT_EQ(pf->mbx_timeout, 0u);
  EXPECT_EQ(pf->mbx_poll_delay_us, 0u);
  EXPECT_EQ(pf->mbx_size, 16);
  EXPECT_EQ(vf.mbx_ops.write, gelda_write_mbx_vf);
  EXPECT_EQ(vf.mbx_ops.check_for_rst, gelda_check_for_rst_vf);
  EXPECT_EQ(vf.mbx_timeout, 0u);
  EXPECT_EQ(vf.mbx_poll_delay_us, 500u);
  EXPECT_EQ(vf.mbx_size, 16);

  // Only MAC types 28, 30 and 31 have a PF mailbox.
  for (uint32_t type : {27u, 29u}) {
    GeldaHw other = *pf;
    gelda_init_mbx_ops_generic(&other);
    other.mbx_size = 7;
    other.mac_type = type;
    EXPECT_EQ(gelda_init_mbx_params_pf(&other), GELDA_SUCCESS);
    EXPECT_EQ(other.mbx_ops.read, gelda_null_mbx_transact) << type;
    EXPECT_EQ(other.mbx_size, 7) << type;
  }
}

TEST_F(MailboxTest, AMessageCrossesFromTheVfToThePfAndBack) {
  uint32_t out[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(gelda_write_mbx(&vf, out, 3, 0), GELDA_SUCCESS);
  EXPECT_EQ(box->Buffer(0, 3), (std::vector<uint32_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(vf.mbx_tx_count, 1u);

  // The PF sees the request, reads and acknowledges; the VF sees the ack.
  GeldaHw* pf = Hw();
  EXPECT_EQ(gelda_check_for_msg(pf, 0), GELDA_SUCCESS);
  EXPECT_EQ(gelda_check_for_msg(pf, 0), GELDA_ERR_MBX);  // consumed
  uint32_t in[3] = {};
  ASSERT_EQ(gelda_read_mbx(pf, in, 3, 0), GELDA_SUCCESS);
  EXPECT_EQ(in[2], 0x33u);
  EXPECT_EQ(gelda_check_for_ack(&vf, 0), GELDA_SUCCESS);
  EXPECT_EQ(vf.mbx_ack_count, 1u);

  // And the reply.
  uint32_t reply[2] = {0x80000001, 0xABCD};
  ASSERT_EQ(gelda_write_mbx(pf, reply, 2, 0), GELDA_SUCCESS);
  EXPECT_EQ(gelda_check_for_msg(&vf, 0), GELDA_SUCCESS);
  ASSERT_EQ(gelda_read_mbx(&vf, in, 2, 0), GELDA_SUCCESS);
  EXPECT_EQ(in[0], 0x80000001u);
  EXPECT_EQ(in[1], 0xABCDu);
  EXPECT_EQ(gelda_check_for_ack_pf(pf, 0), GELDA_SUCCESS);
  EXPECT_EQ(pf->mbx_rx_count, 1u);
  EXPECT_EQ(vf.mbx_rx_count, 1u);
}

TEST_F(MailboxTest, TheWrappersRefuseOrCutOversizedMessages) {
  uint32_t words[20] = {};
  for (uint32_t i = 0; i < 20; ++i) words[i] = 0x100 + i;
  size_t before = dev->registers().log.size();
  EXPECT_EQ(gelda_write_mbx(&vf, words, 17, 0), GELDA_ERR_MBX);
  EXPECT_EQ(dev->registers().log.size(), before);  // no access at all
  EXPECT_EQ(gelda_write_mbx(&vf, words, 16, 0), GELDA_SUCCESS);
  EXPECT_EQ(box->Word(0, 15), 0x10Fu);

  for (uint32_t i = 0; i < 16; ++i) box->SetWord(0, i, 0x200 + i);
  uint32_t in[20];
  for (uint32_t& word : in) word = 0xDEAD;
  EXPECT_EQ(gelda_read_mbx(&vf, in, 20, 0), GELDA_SUCCESS);
  EXPECT_EQ(in[15], 0x20Fu);
  EXPECT_EQ(in[16], 0xDEADu);  // only 16 read

  GeldaHw empty = vf;
  empty.mbx_ops.read = nullptr;
  empty.mbx_ops.write = nullptr;
  empty.mbx_ops.check_for_msg = nullptr;
  EXPECT_EQ(gelda_read_mbx(&empty, in, 1, 0), GELDA_ERR_MBX);
  EXPECT_EQ(gelda_write_mbx(&empty, in, 1, 0), GELDA_SUCCESS);  // sends nothing
  EXPECT_EQ(gelda_check_for_msg(&empty, 0), GELDA_ERR_MBX);
}

TEST_F(MailboxTest, ALockHeldByThePeerFailsAfterElevenTriesAndTouchesNothing) {
  box->pfHoldsLock = true;
  box->SetWord(0, 0, 0x55);
  uint64_t startNs = platform.clock.NowNs();
  uint32_t word = 0x77;
  EXPECT_EQ(gelda_write_mbx(&vf, &word, 1, 0), GELDA_ERR_MBX);
  EXPECT_EQ(box->refusedLocks, 11u);
  EXPECT_GE(platform.clock.NowNs() - startNs, 11'000'000u);  // 11 waits of 1 ms
  EXPECT_EQ(box->Word(0, 0), 0x55u);
  EXPECT_EQ(vf.mbx_tx_count, 0u);
  EXPECT_EQ(box->cause, 0u);

  // The PF's lock against a VF that holds its own.
  box->pfHoldsLock = false;
  dev->registers().Write(kVfMailbox, 0x4, 4);  // the VF takes the lock
  EXPECT_EQ(gelda_read_mbx(Hw(), &word, 1, 0), GELDA_ERR_MBX);
  EXPECT_EQ(Hw()->mbx_rx_count, 0u);
}

TEST_F(MailboxTest, AFlagSeenInsideTheLockIsReportedOnceLater) {
  // The PF's message flag arrives; the VF's write reads the register while
  // taking the lock and then consumes the stale flags, so make it a read.
  box->RaiseVf(0, emu::PfVfMailbox::kVfPfMessage);
  EXPECT_EQ(gelda_obtain_mbx_lock_vf(&vf), GELDA_SUCCESS);
  dev->registers().Write(kVfMailbox, 0x2, 4);  // give the lock back
  EXPECT_EQ(gelda_check_for_msg_vf(&vf, 0), GELDA_SUCCESS);
  EXPECT_EQ(gelda_check_for_msg_vf(&vf, 0), GELDA_ERR_MBX);
  EXPECT_EQ(vf.mbx_msg_count, 1u);

  // Either reset indication counts.
  for (uint32_t bit : {emu::PfVfMailbox::kVfResetDone, emu::PfVfMailbox::kVfResetInProgress}) {
    box->RaiseVf(0, bit);
    EXPECT_EQ(gelda_check_for_rst(&vf, 0), GELDA_SUCCESS) << bit;
    EXPECT_EQ(gelda_check_for_rst(&vf, 0), GELDA_ERR_MBX) << bit;
  }
  EXPECT_EQ(vf.mbx_rst_count, 2u);
}

TEST_F(MailboxTest, ThePfChecksTestAndClearTheirCauseBits) {
  GeldaHw* pf = Hw();
  box->cause = 1u << 19 | 1u << 3;
  EXPECT_EQ(gelda_check_for_ack_pf(pf, 3), GELDA_SUCCESS);
  EXPECT_EQ(box->cause, 1u << 3);  // bit 19 only
  EXPECT_EQ(gelda_check_for_ack_pf(pf, 3), GELDA_ERR_MBX);
  EXPECT_EQ(gelda_check_for_msg_pf(pf, 3), GELDA_SUCCESS);
  EXPECT_EQ(box->cause, 0u);

  box->ResetVf(5);
  EXPECT_EQ(gelda_check_for_rst_pf(pf, 4), GELDA_ERR_MBX);
  EXPECT_EQ(gelda_check_for_rst_pf(pf, 5), GELDA_SUCCESS);
  EXPECT_EQ(box->resetEvents, 0u);
  EXPECT_EQ(pf->mbx_rst_count, 1u);
  EXPECT_EQ(pf->mbx_ack_count, 1u);
  EXPECT_EQ(pf->mbx_msg_count, 1u);
}

TEST_F(MailboxTest, PostedOperationsNeedATimeoutAndATimeoutKillsThem) {
  uint32_t word = 1;
  // Before any VF reset the time-out is 0: refused at once.
  size_t before = dev->registers().log.size();
  EXPECT_EQ(gelda_write_posted_mbx(&vf, &word, 1, 0), GELDA_ERR_MBX);
  EXPECT_EQ(dev->registers().log.size(), before);

  // No acknowledge ever: 2,000 checks, then the mailbox is dead.
  vf.mbx_timeout = 2000;
  size_t reads = Reads(kVfMailbox);
  EXPECT_EQ(gelda_write_posted_mbx(&vf, &word, 1, 0), GELDA_ERR_MBX);
  // One read to take the lock, two for the stale flags, then the polls.
  EXPECT_EQ(Reads(kVfMailbox) - reads, 3u + 2000u);
  EXPECT_EQ(vf.mbx_timeout, 0u);
  reads = Reads(kVfMailbox);
  EXPECT_EQ(gelda_read_posted_mbx(&vf, &word, 1, 0), GELDA_ERR_MBX);
  EXPECT_EQ(Reads(kVfMailbox), reads);  // no poll

  // With a PF that answers, a posted exchange goes through.
  vf.mbx_timeout = 2000;
  box->onVfMessage = [this](unsigned n) {
    box->PfWrite(n, emu::PfVfMailbox::kPfAck);
    (void)box->PfSend(n, {0x80000005, 42});
  };
  uint32_t message[2] = {5, 1500};
  EXPECT_EQ(gelda_write_posted_mbx(&vf, message, 2, 0), GELDA_SUCCESS);
  uint32_t reply[2] = {};
  EXPECT_EQ(gelda_read_posted_mbx(&vf, reply, 2, 0), GELDA_SUCCESS);
  EXPECT_EQ(reply[0], 0x80000005u);
  EXPECT_EQ(reply[1], 42u);
  EXPECT_EQ(box->cause & 0x10000u, 0x10000u);  // the VF acknowledged the reply
}

}  // namespace
}  // namespace geldatest
