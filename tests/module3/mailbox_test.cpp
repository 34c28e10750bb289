// The PF/VF mailbox and the VF register map: the PF end against the model's
// mailboxes (sizes, posted operations and their time-out, event and reset
// bits by MAC type), and the map's golden pairs.

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class MailboxTest : public TervoTest {
 public:
  size_t Reads(uint32_t offset) {
    size_t n = 0;
    for (const emu::RegisterAccess& a : nic->registers().log) n += !a.write && a.offset == offset;
    return n;
  }
};

TEST(VfRegisterMap, GoldenPairs) {
  struct Pair {
    uint32_t vf, index, pf;
  } pairs[] = {
      {0x0000, 3, 0x030C},  {0x0008, 9, 0x0008},  {0x0010, 9, 0x42A4},  {0x02FC, 5, 0x4C14},
      {0x0200, 2, 0x13080}, {0x023C, 2, 0x130BC}, {0x0300, 1, 0xEA04},  {0x1024, 1, 0xD060},
      {0x2020, 3, 0x8418},  {0x1028, 16, 0xD028}, {0x1028, 15, 0x1F28}, {0x2028, 16, 0x7028},
      {0x1000, 0, 0x1000},  {0x10C0, 1, 0x11C0},  {0x203C, 2, 0x623C},  {0x1030, 0, 0x1030},
      {0x1030, 40, 0x1030}, {0x1128, 0, 0x1128},  {0x42A4, 7, 0x42A4},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(tervo_virt_get_mac_register_offset(p.vf, p.index), p.pf)
        << std::hex << p.vf << " of VF " << std::dec << p.index;
  }
}

TEST_F(MailboxTest, PfEndSizesAndMessages) {
  Start("tervo-ta02-sfp");
  OpenOk();
  TervoHw* hw = Hw();
  uint32_t words[20];
  for (uint32_t i = 0; i < 20; ++i) words[i] = 0x100 + i;
  EXPECT_EQ(tervo_write_mbx(hw, words, 17, 5), TERVO_ERR_MBX);
  EXPECT_EQ(nic->MailboxWord(5, 0), 0u) << "nothing written";
  EXPECT_EQ(tervo_write_posted_mbx(hw, words, 2, 5), TERVO_ERR_MBX) << "time-out 0 on a PF";
  EXPECT_EQ(nic->MailboxWord(5, 0), 0u);

  EXPECT_EQ(tervo_write_mbx(hw, words, 3, 5), TERVO_SUCCESS);
  EXPECT_EQ(nic->MailboxWord(5, 2), 0x102u);
  EXPECT_EQ(nic->MailboxOf(5).vfBits & 0x10, 0x10u) << "the VF sees a message";
  EXPECT_FALSE(nic->MailboxOf(5).pfHolds) << "the memory is handed back";
  EXPECT_EQ(hw->mbx.stats.msgs_tx, 1u);

  // A read of 20 words takes the mailbox's 16 and acknowledges.
  for (uint32_t i = 0; i < 16; ++i) nic->Set(0x13000 + 0x40 * 5 + 4 * i, 0x200 + i);
  uint32_t in[20] = {};
  EXPECT_EQ(tervo_read_mbx(hw, in, 20, 5), TERVO_SUCCESS);
  EXPECT_EQ(in[15], 0x20Fu);
  EXPECT_EQ(in[16], 0u);
  EXPECT_EQ(nic->MailboxOf(5).vfBits & 0x20, 0x20u);

  // The memory the VF holds is not the PF's.
  nic->MailboxOf(6).vfHolds = true;
  EXPECT_EQ(tervo_write_mbx(hw, words, 1, 6), TERVO_ERR_MBX);
  nic->MailboxOf(6).vfHolds = false;
}

TEST_F(MailboxTest, EventAndResetBitsByMacType) {
  struct Case {
    const char* preset;
    uint32_t resetRead;  // where VF 40's reset shows
  } cases[] = {{"tervo-ta02-sfp", 0x1C0}, {"tervo-ta04-copper", 0x704}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset);
    OpenOk();
    TervoHw* hw = Hw();
    EXPECT_EQ(tervo_check_for_rst_pf(hw, 40), TERVO_ERR_MBX);
    nic->Set(0x704, 0x100);
    size_t before = Reads(c.resetRead);
    EXPECT_EQ(tervo_check_for_rst_pf(hw, 40), TERVO_SUCCESS);
    EXPECT_EQ(Reads(c.resetRead), before + 1);
    EXPECT_EQ(nic->Get(0x704), 0u) << "cleared through 0x704";
    EXPECT_EQ(hw->mbx.stats.rsts, 1u);

    // VF 20's acknowledgement is bit 20 of 0x714; its message bit 4.
    nic->Set(0x714, 0x10);
    EXPECT_EQ(tervo_check_for_ack_pf(hw, 20), TERVO_ERR_MBX);
    EXPECT_EQ(tervo_check_for_msg_pf(hw, 20), TERVO_SUCCESS);
    nic->Set(0x714, 0x100000);
    EXPECT_EQ(tervo_check_for_ack_pf(hw, 20), TERVO_SUCCESS);
    EXPECT_EQ(nic->Get(0x714), 0u);
    Release();
  }
}

TEST_F(MailboxTest, PostedReadTimesOutAfterItsChecks) {
  Start("tervo-ta04-copper");
  OpenOk();
  TervoHw* hw = Hw();
  hw->mbx.timeout = 2000;
  hw->mbx.udelay = 500;
  size_t before = Reads(0x710);
  uint64_t start = NowUs();
  uint32_t in[4];
  EXPECT_EQ(tervo_read_posted_mbx(hw, in, 4, 3), TERVO_ERR_MBX);
  EXPECT_EQ(Reads(0x710) - before, 2000u) << "2,000 checks";
  uint64_t waited = NowUs() - start;
  EXPECT_GE(waited, 1999u * 500u);
  EXPECT_LT(waited, 2000u * 500u) << "1,999 waits";
  hw->mbx.timeout = 0;
}

}  // namespace
}  // namespace vektest
