// Module 6's mailboxes with real peers on the emulated platform: a PF-side
// instance and the VF adapter's own mailbox talking through the shared
// mailbox memory, wire faults and the resynchronisation after each, the
// switch-manager mailbox against the scripted switch manager and in
// alternate mode, the CRC, and the FIFO's limits.

#include <string.h>

#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

// What a capturing handler saw.
struct Seen {
  // Capture pushes an empty vector per call, so only the number of entries carries information; no
  // message content is stored here.
  std::vector<std::vector<uint32_t>> messages;
  uint32_t vlanRequest = 0;
};
// The handler table holds plain functions with no context argument, so the test's Seen is reached
// through this pointer. SetUp points it at the fixture's member and TearDown clears it.
Seen* g_seen = nullptr;

// Counts the message and copies four bytes of attribute 0. A message without attribute 0 is still
// counted but leaves vlanRequest at its earlier value, so that field shows the last request that
// carried one.
SultoStatus Capture(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)hw;
  (void)mbx;
  if (g_seen == nullptr) return 0;
  g_seen->messages.push_back({});
  if (results->attr[0] != nullptr) {
    sulto_tlv_attr_get_value(results->attr[0], &g_seen->vlanRequest, 4);
  }
  return 0;
}

// Rows go in ascending id order and end with a SULTO_TLV_TABLE_END row that has a handler of its
// own; tables that break this are refused, as HandlerTablesAreChecked shows. The test message
// keeps its real handler so that the PF answers SelfTest, while the other two are captured.
const SultoMsgData kCapturing[] = {
    {SULTO_VF_MSG_TEST, sulto_tlv_msg_test_attr, sulto_tlv_msg_test},
    {SULTO_VF_MSG_MAC_VLAN, sulto_mac_vlan_msg_attr, Capture},
    {SULTO_VF_MSG_LPORT_STATE, sulto_lport_state_msg_attr, Capture},
    {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error},
};

// Joins two adapters through one slot of the shared mailbox memory. The PF end is info.mailbox, a
// separate object from pfHw->mailbox, which talks to the switch manager; the VF end is the
// adapter's own mailbox. Nothing runs in the background: messages move when a test calls process,
// usually through Pump.
class PfVfTest : public SultoTest {
 public:
  void SetUp() override {
    SultoTest::SetUp();
    emu::SultoDeviceConfig pfConfig = Pf();
    pf = Add(pfConfig);
    emu::SultoDeviceConfig vfConfig = Vf();
    vf = Add(vfConfig);
    // The link uses the same index that sulto_pfvf_mbx_init gets below and that Word reads, so all
    // three must stay on kIndex.
    emu::LinkSultoVf(*pf, *vf, kIndex);
    ASSERT_EQ(Open(0, pfConfig, &pfHandle), VEK_SUCCESS);
    ASSERT_EQ(Open(0, vfConfig, &vfHandle), VEK_SUCCESS);
    pfHw = Hw(pfHandle);
    vfHw = Hw(vfHandle);
    // info has no initialiser of its own, and the mailbox and port fields inside it are read
    // later, so it must be zeroed before the init call fills in the mailbox.
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(sulto_pfvf_mbx_init(pfHw, &info.mailbox, kCapturing, kIndex), SULTO_SUCCESS);
    g_seen = &seen;
  }
  void TearDown() override {
    // Cleared before the base class takes the adapters down, so a Capture call during that returns
    // at once and does not touch seen.
    g_seen = nullptr;
    SultoTest::TearDown();
  }

  SultoMailbox& PfBox() { return info.mailbox; }
  SultoMailbox& VfBox() { return vfHw->mailbox; }
  // Both sides run process n times, the PF first.
  void Pump(int n = 4) {
    for (int i = 0; i < n; ++i) {
      PfBox().ops.process(pfHw, &PfBox());
      VfBox().ops.process(vfHw, &VfBox());
    }
  }
  // Both connects only start the handshake; the Pump rounds carry the headers across until both
  // ends are open. A failed ASSERT here leaves this helper but not the calling test, which then
  // goes on with mailboxes that are not open.
  void ConnectBoth() {
    ASSERT_EQ(PfBox().ops.connect(pfHw, &PfBox()), SULTO_SUCCESS);
    ASSERT_EQ(VfBox().ops.connect(vfHw, &VfBox()), SULTO_SUCCESS);
    Pump();
    ASSERT_EQ(PfBox().state, SULTO_STATE_OPEN);
    ASSERT_EQ(VfBox().state, SULTO_STATE_OPEN);
  }
  // Raw access to the shared words, past both mailboxes. Slot 0 holds the header the PF writes and
  // slot 8 the one the VF writes.
  uint32_t& Word(unsigned slot) { return pf->vfMailboxes->mem[kIndex][slot]; }
  // The self-test message from the VF, answered by the PF.
  int32_t SelfTest(uint32_t flags) {
    // Bit n of flags selects attribute type n in the test message: 0x2 is the string of type 1 and
    // 0x20 the 32-bit value of type 5.
    uint32_t msg[64] = {};
    sulto_tlv_msg_test_create(msg, flags);
    // A value no answer is expected to give. If the PF's reply never arrives, 12345 stays and
    // cannot be taken for the success value 0.
    VfBox().test_result = 12345;
    EXPECT_EQ(VfBox().ops.enqueue_tx(vfHw, &VfBox(), msg), SULTO_SUCCESS);
    Pump(8);
    return VfBox().test_result;
  }

  static constexpr unsigned kIndex = 3;
  std::shared_ptr<emu::SultoDevice> pf;
  std::shared_ptr<emu::SultoDevice> vf;
  VekAdapterHandle pfHandle = nullptr;
  VekAdapterHandle vfHandle = nullptr;
  SultoHw* pfHw = nullptr;
  SultoHw* vfHw = nullptr;
  SultoVfInfo info;
  Seen seen;
};

TEST(MailboxCrc, KnownValues) {
  uint32_t zero = 0;
  EXPECT_EQ(sulto_crc16_lookup[1], 0x7956);
  EXPECT_EQ(sulto_crc_16b(&zero, 0xFFFF, 1), 0x36E6);
  EXPECT_EQ(sulto_crc_16b(&zero, 0xFFFF, 2), 0x72F5);
  // The nibbles from the bottom are type 0xD, tail 1 and head 1. The CRC goes into the upper 16
  // bits, giving 0x9C54011D, and running the CRC over that complete word yields 0, which lets a
  // receiver check a header without taking the CRC out first.
  uint32_t low = 0x011D;  // a disconnect header, tail 1, head 1
  uint16_t crc = sulto_crc_16b(&low, 0xFFFF, 1);
  uint32_t header = static_cast<uint32_t>(crc) << 16 | low;
  EXPECT_EQ(header, 0x9C54011Du);
  EXPECT_EQ(sulto_crc_16b(&header, 0xFFFF, 1), 0) << "a header checks against its seed";
}

TEST_F(PfVfTest, FreshMailboxesDoNothingAndRefuseToSend) {
  // Taken before process so that any register access adds to the log and shows up as a larger
  // size.
  size_t accesses = pf->bar0->log.size();
  EXPECT_EQ(PfBox().ops.process(pfHw, &PfBox()), SULTO_SUCCESS);
  EXPECT_EQ(pf->bar0->log.size(), accesses) << "no register touched while closed";
  uint32_t msg[4] = {};
  sulto_tlv_msg_init(msg, SULTO_VF_MSG_MSIX);
  EXPECT_EQ(VfBox().ops.enqueue_tx(vfHw, &VfBox(), msg), SULTO_MBX_ERR_NOT_OPEN);
  // The VF has this done by the PF, so the call depends on the mailbox and fails with the same
  // status as a direct send.
  EXPECT_EQ(vfHw->mac_ops.update_int_moderator(vfHw), SULTO_MBX_ERR_NOT_OPEN);
  EXPECT_EQ(PfBox().ops.connect(pfHw, &PfBox()), SULTO_SUCCESS);
  // A second connect is refused while the first is still under way; the mailbox must be
  // disconnected before it can start over.
  EXPECT_EQ(PfBox().ops.connect(pfHw, &PfBox()), SULTO_MBX_ERR_BUSY);
  SultoMailbox other = {};
  EXPECT_EQ(sulto_pfvf_mbx_init(pfHw, &other, kCapturing, 64), SULTO_MBX_ERR_NOT_OPEN);
}

TEST_F(PfVfTest, ConnectExchangeBothWaysAndDisconnect) {
  ConnectBoth();
  EXPECT_EQ(VfBox().max_size, 127);
  EXPECT_EQ(SelfTest(0xFFE), 0) << "the PF checked every attribute and answered 0";
  EXPECT_EQ(PfBox().rx_messages, 1u);
  EXPECT_EQ(PfBox().rx_parse_errors, 0u);

  // The VF's VLAN request as the PF receives it.
  EXPECT_EQ(sulto_update_vlan_vf(vfHw, 0x1000, 0, true), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_update_vlan_vf(vfHw, 100, 0, false), SULTO_SUCCESS);
  Pump(6);
  ASSERT_EQ(seen.messages.size(), 1u);
  // VLAN 100 is 0x64 and a removal sets bit 15, giving 0x8064. The call with 0x1000 was refused
  // before anything was queued, which is why a single message was counted.
  EXPECT_EQ(seen.vlanRequest, 0x8064u);

  // The PF tells the VF its MAC and VLAN; the VF takes them.
  uint32_t msg[8] = {};
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  sulto_tlv_msg_init(msg, SULTO_VF_MSG_MAC_VLAN);
  // The VF splits the 16-bit value on arrival: the low bits give default_vlan 42 and bit 15
  // becomes vlan_forced.
  sulto_tlv_attr_put_mac_vlan(msg, SULTO_MAC_VLAN_MSG_DEFAULT_MAC, mac, 0x8000 | 42);
  EXPECT_EQ(PfBox().ops.enqueue_tx(pfHw, &PfBox(), msg), SULTO_SUCCESS);
  Pump(6);
  EXPECT_EQ(memcmp(vfHw->permanent_mac, mac, 6), 0);
  EXPECT_EQ(vfHw->default_vlan, 42);
  EXPECT_EQ(vfHw->vlan_forced, 1);

  // Port ready, then a state answer without the flag.
  uint32_t state[4] = {};
  sulto_tlv_msg_init(state, SULTO_VF_MSG_LPORT_STATE);
  sulto_tlv_attr_put_bool(state, 2);
  EXPECT_EQ(PfBox().ops.enqueue_tx(pfHw, &PfBox(), state), SULTO_SUCCESS);
  Pump(6);
  EXPECT_EQ(vfHw->dglort_map, 0xFFFF0000u);
  // Initialising again sets the length in the header back to 0, so the ready flag put in earlier
  // is no longer part of the message even though its words are still in the buffer.
  sulto_tlv_msg_init(state, SULTO_VF_MSG_LPORT_STATE);
  EXPECT_EQ(PfBox().ops.enqueue_tx(pfHw, &PfBox(), state), SULTO_SUCCESS);
  Pump(6);
  EXPECT_EQ(vfHw->dglort_map, 0x0000FFFFu);
  EXPECT_GE(PfBox().tx_messages, 3u);

  VfBox().ops.disconnect(vfHw, &VfBox());
  EXPECT_EQ(VfBox().state, SULTO_STATE_CLOSED);
  EXPECT_TRUE(VfBox().ops.tx_complete(&VfBox()));
  EXPECT_EQ(Word(8), 0u) << "the VF's header slot is cleared";
}

TEST_F(PfVfTest, ManyMessagesCrossTheEightWordWindow) {
  ConnectBoth();
  // All 20 requests are queued before either side runs process. Each has at least a message
  // header, an attribute header and a value, so together they need 60 words or more and must cross
  // the shared slots in pieces.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(sulto_update_vlan_vf(vfHw, static_cast<uint32_t>(10 + i), 0, true), SULTO_SUCCESS);
  }
  Pump(80);
  EXPECT_EQ(seen.messages.size(), 20u);
  // The last request is 10 + 19 = 29, with bit 15 clear because it adds the VLAN. Seeing it last,
  // with 20 messages counted, shows that order was kept.
  EXPECT_EQ(seen.vlanRequest, 29u);
  EXPECT_EQ(VfBox().tx_messages, 20u);
  EXPECT_EQ(PfBox().rx_parse_errors, 0u);
}

// Each round connects afresh, damages one header from the VF, checks the status and the error
// header the PF answers with, and then lets both sides run until messages pass again. Apart from
// the first, the changes leave the CRC field as it was, so it no longer fits either; the expected
// statuses show that a bad field is reported ahead of a bad CRC.
TEST_F(PfVfTest, WireFaultsAreAnsweredAndTheMailboxesResynchronise) {
  struct Case {
    const char* name;
    // Changes the VF's next data header as it is written.
    std::function<uint32_t(uint32_t)> change;
    SultoStatus status;
  } cases[] = {
      {"bad crc", [](uint32_t h) { return h ^ 0x00010000u; }, SULTO_MBX_ERR_BAD_CRC},
      {"reserved bits", [](uint32_t h) { return h | 0x1000u; }, SULTO_MBX_ERR_RESERVED_BITS},
      {"bad head", [](uint32_t h) { return (h & ~0xF00u) | 0xF00u; }, SULTO_MBX_ERR_BAD_HEAD},
      {"bad tail", [](uint32_t h) { return (h & ~0xF0u) | 0xF0u; }, SULTO_MBX_ERR_BAD_TAIL},
      {"bad type", [](uint32_t h) { return (h & ~0xFu) | 0x3u; }, SULTO_MBX_ERR_BAD_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (PfBox().state != SULTO_STATE_CLOSED) PfBox().ops.disconnect(pfHw, &PfBox());
    if (VfBox().state != SULTO_STATE_CLOSED) VfBox().ops.disconnect(vfHw, &VfBox());
    ConnectBoth();
    // The hook captures armed and c by reference, so it must be removed before this loop body
    // ends. It clears armed on the first hit, which limits the fault to one header and leaves the
    // recovery undisturbed.
    bool armed = true;
    pf->vfMailboxes->tamper = [&](bool fromPf, unsigned, unsigned word, uint32_t value) {
      // Picks the VF's header slot, a data header (type nibble 8) and a tail nibble other than 1.
      // Headers still at tail 1 pass unchanged.
      if (!fromPf && word == 8 && armed && (value & 0xF) == 0x8 && (value >> 4 & 0xF) != 1) {
        armed = false;
        return c.change(value);
      }
      return value;
    };
    size_t before = seen.messages.size();
    EXPECT_EQ(sulto_update_vlan_vf(vfHw, 7, 0, true), SULTO_SUCCESS);
    // Holds before any process call, so queuing the request already writes the header to shared
    // memory.
    EXPECT_FALSE(armed) << "the fault was put on the wire";
    // Only the PF runs here. Pump would let the VF react and replace the state that the next
    // checks look at.
    EXPECT_EQ(PfBox().ops.process(pfHw, &PfBox()), c.status);
    uint32_t answer = Word(0);
    EXPECT_EQ(answer & 0xF, 0xEu) << "an error header";
    // The status is negative and its low 16 bits travel in the upper half of the error header,
    // where other headers carry a CRC or a size.
    EXPECT_EQ(answer >> 16, static_cast<uint32_t>(c.status) & 0xFFFF);
    EXPECT_EQ(seen.messages.size(), before) << "nothing dispatched";
    pf->vfMailboxes->tamper = nullptr;
    Pump(12);
    EXPECT_EQ(PfBox().state, SULTO_STATE_OPEN);
    EXPECT_EQ(VfBox().state, SULTO_STATE_OPEN);
    EXPECT_EQ(SelfTest(0x20), 0) << "messages flow again";
  }
}

// Plays the peer by writing connect headers by hand; the VF's mailbox never runs. 127 and 255 are
// one less than a power of two and are accepted, 6 and 100 are not and are refused. With 255 the
// PF stays in the connect state and keeps its own max_size of 127.
TEST_F(PfVfTest, ConnectHeadersAdvertiseTheirSize) {
  struct Case {
    uint32_t size;
    uint32_t state;
    SultoStatus status;
  } cases[] = {{127, SULTO_STATE_OPEN, SULTO_SUCCESS},
               {255, SULTO_STATE_CONNECT, SULTO_SUCCESS},
               {6, SULTO_STATE_CONNECT, SULTO_MBX_ERR_BAD_SIZE},
               {100, SULTO_STATE_CONNECT, SULTO_MBX_ERR_BAD_SIZE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SultoMailbox& box = PfBox();
    if (box.state != SULTO_STATE_CLOSED) box.ops.disconnect(pfHw, &box);
    ASSERT_EQ(box.ops.connect(pfHw, &box), SULTO_SUCCESS);
    // Type 0xC, head 1 and the size in the upper half, where a data header has its CRC. For 127
    // the word is 0x007F010C.
    Word(8) = 0xC | 1u << 8 | c.size << 16;  // the peer's connect header
    EXPECT_EQ(box.ops.process(pfHw, &box), c.status);
    EXPECT_EQ(box.state, c.state);
    EXPECT_EQ(box.max_size, 127);
    if (c.status != SULTO_SUCCESS) {
      // For a bad size this is 0xFE0B010E: type 0xE, head 1 and the status.
      EXPECT_EQ(Word(0), 0xEu | 1u << 8 | (static_cast<uint32_t>(c.status) & 0xFFFF) << 16);
    }
  }
  // The last case was refused, so its answer is still in the slot. 0xFE0B is -501 in 16 bits.
  EXPECT_EQ(Word(0) >> 16, 0xFE0Bu);
}

TEST_F(PfVfTest, ReservedBitsAreAnsweredWith498) {
  SultoMailbox& box = PfBox();
  ASSERT_EQ(box.ops.connect(pfHw, &box), SULTO_SUCCESS);
  // The size 127 is one that the previous test accepts, so the refusal is not about the size.
  // 0xFE0E in the answer is -498 in 16 bits.
  Word(8) = 0xC | 0x4000 | 127u << 16;
  EXPECT_EQ(box.ops.process(pfHw, &box), SULTO_MBX_ERR_RESERVED_BITS);
  EXPECT_EQ(Word(0) >> 16, 0xFE0Eu);
}

TEST_F(PfVfTest, OversizedAndFullSends) {
  ConnectBoth();
  // 513 words: longer than the FIFO, never queued, after every retry.
  std::vector<uint32_t> big(600, 0);
  // The length field starts at bit 20 and counts the bytes after the header: 512 * 4 = 2048, and
  // the header word makes 513.
  big[0] = 0x10000u | (512u * 4) << 20;
  uint64_t start = platform.clock.NowNs();
  EXPECT_EQ(VfBox().ops.enqueue_tx(vfHw, &VfBox(), big.data()), SULTO_MBX_ERR_BAD_SIZE);
  EXPECT_EQ(VfBox().tx_busy, 1u);
  // The failed send used up the retry budget and nothing refills it here. The sends further down
  // rely on this: they fail at once instead of waiting.
  EXPECT_EQ(VfBox().retry_count, 0u);
  EXPECT_GE(platform.clock.NowNs() - start, 2000ull * 500 * 1000) << "2000 tries 500 us apart";
  EXPECT_TRUE(VfBox().ops.tx_complete(&VfBox()));

  // With the retries used up a full FIFO fails at once.
  std::vector<uint32_t> msg(120, 0);
  // 119 words of body and the header make 120. Four of these take 480 words and a fifth would need
  // 600, so the queue refuses it; no process call runs in the loop, so nothing drains in between.
  msg[0] = 0x10000u | (119u * 4) << 20;
  SultoStatus status = SULTO_SUCCESS;
  int queued = 0;
  while ((status = VfBox().ops.enqueue_tx(vfHw, &VfBox(), msg.data())) == SULTO_SUCCESS) ++queued;
  EXPECT_EQ(status, SULTO_MBX_ERR_FULL);
  EXPECT_EQ(queued, 4);
  // Counts failed sends: the oversized one and the one that met a full queue.
  EXPECT_EQ(VfBox().tx_busy, 2u);
}

TEST_F(PfVfTest, SelfTestMessages) {
  ConnectBoth();
  EXPECT_EQ(SelfTest(0), 0) << "no attributes at all";
  // Bits 1 to 11 pick the plain attributes. Bits 13 to 23 are the same set shifted by 12 and go
  // inside the nested attribute, whose own type is 12.
  EXPECT_EQ(SelfTest(0xFFE | 0xFFE000), 0) << "every type, and again nested";
  // One changed byte of the 32-bit value.
  uint32_t msg[64] = {};
  sulto_tlv_msg_test_create(msg, 0x20);
  // Word 0 is the message header and word 1 the attribute header, so this touches the value alone.
  // The framing stays valid, and the message fails on its content, not in parsing.
  msg[2] ^= 0x100;
  VfBox().test_result = 12345;
  EXPECT_EQ(VfBox().ops.enqueue_tx(vfHw, &VfBox(), msg), SULTO_SUCCESS);
  Pump(8);
  // The sender gets the failure back as the test result, unlike a malformed message, which is
  // counted and dropped.
  EXPECT_EQ(VfBox().test_result, SULTO_ERR_BAD_VALUE);
  // An empty nested attribute is not counted in the message.
  sulto_tlv_msg_test_create(msg, 0x1000);
  EXPECT_EQ(msg[0], 0x10000u);
  EXPECT_EQ(msg[1] & 0xFFFF, 12u);
}

TEST_F(PfVfTest, MalformedMessagesAreCountedAndDropped) {
  ConnectBoth();
  // A string attribute whose NUL sits at its length, the attribute
  // lengths not adding up, a flag on an attribute.
  std::vector<std::vector<uint32_t>> bad = {
      {0x10000u | 12u << 20, 1u | 8u << 20, 0x746C7573, 0x2F2F006F},
      {0x10000u | 6u << 20, 5u | 4u << 20, 1},
      {0x10000u | 8u << 20, 5u | 0x10000u | 4u << 20, 1},
  };
  // The first message has an eight-byte string whose last byte is 0x2F and not 0. The second
  // states 6 bytes of body where the attribute header and its value take 8. The third sets bit 16,
  // which belongs in a message header, on an attribute.
  for (const std::vector<uint32_t>& msg : bad) {
    EXPECT_EQ(VfBox().ops.enqueue_tx(vfHw, &VfBox(), msg.data()), SULTO_SUCCESS);
  }
  Pump(12);
  EXPECT_EQ(PfBox().rx_parse_errors, 3u);
  // Messages that fail to parse are counted as received as well as in rx_parse_errors, so both
  // counters reach 3.
  EXPECT_EQ(PfBox().rx_messages, 3u);
  EXPECT_EQ(SelfTest(0x2), 0) << "the mailbox keeps working";
}

// Follows requests from the VF through the PF's real handlers to the switch manager and the
// registers. The set-up order matters: the logical-port map needs an open switch-manager mailbox,
// and the VF's port number is taken from that map.
TEST_F(PfVfTest, ThePfActsOnTheVfsRequestsWithTheSwitchManager) {
  // The PF's switch-manager mailbox open, with the logical-port map.
  SultoMailbox& sm = pfHw->mailbox;
  ASSERT_EQ(sm.ops.connect(pfHw, &sm), SULTO_SUCCESS);
  for (int i = 0; i < 3; ++i) sm.ops.process(pfHw, &sm);
  ASSERT_EQ(sm.state, SULTO_STATE_OPEN);
  ASSERT_EQ(sulto_request_lport_map_pf(pfHw), SULTO_SUCCESS);
  for (int i = 0; i < 3; ++i) sm.ops.process(pfHw, &sm);
  // The low half is the first port number, 0x7000, and the high half a mask, 0xFF00. Port 1 given
  // to sulto_iov_set_lport_pf below therefore becomes 0x7001.
  ASSERT_EQ(pfHw->dglort_map, 0xFF007000u);
  ASSERT_EQ(sulto_init_hw(pfHw), SULTO_SUCCESS);
  ASSERT_EQ(sulto_iov_assign_resources_pf(pfHw, 1, 1), SULTO_SUCCESS);
  EXPECT_EQ(sulto_iov_set_lport_pf(pfHw, &info, 0x200, 0), SULTO_ERR_BAD_PARAMETER);
  ASSERT_EQ(sulto_iov_set_lport_pf(pfHw, &info, 1, 0x07), SULTO_SUCCESS);
  EXPECT_EQ(info.glort, 0x7001);
  EXPECT_EQ(info.mode_flags, 0x0F);

  // Replaces the capturing table from SetUp before the mailboxes connect, so from here on requests
  // are acted on and seen stays empty.
  ASSERT_EQ(PfBox().ops.register_handlers(&PfBox(), sulto_iov_msg_data_pf), SULTO_SUCCESS);
  ConnectBoth();
  // A VF request can make the PF queue a message on its other mailbox, so the switch-manager
  // mailbox has to run in the same rounds as the pair.
  auto pump = [&] {
    for (int i = 0; i < 8; ++i) {
      Pump(1);
      sm.ops.process(pfHw, &sm);
    }
  };
  std::vector<std::vector<uint32_t>>& toSwitch = pf->switchManager->received;
  size_t seenBySwitch = toSwitch.size();

  // Enable: the port goes up at the switch and the VF hears it is ready.
  ASSERT_EQ(sulto_update_lport_state_vf(vfHw, 0, 1, true), SULTO_SUCCESS);
  // Before the PF has answered, the map reads as not ready. Checking it here proves that the
  // change after pump comes from the PF's message.
  EXPECT_EQ(vfHw->dglort_map, 0xFFFFu);
  pump();
  EXPECT_EQ(vfHw->dglort_map, 0xFFFF0000u);
  // Enabling adds bit 0x80 to the 0x0F set up above.
  EXPECT_EQ(info.mode_flags, 0x8F);
  ASSERT_GT(toSwitch.size(), seenBySwitch);
  EXPECT_EQ(toSwitch.back()[0] & 0xFFFF, SULTO_SM_MSG_LPORT_UP);
  EXPECT_EQ(toSwitch.back()[2], 1u << 16 | 0x7001u);

  // A VLAN: the VSI's table bit.
  ASSERT_EQ(sulto_update_vlan_vf(vfHw, 100, 0, true), SULTO_SUCCESS);
  pump();
  // One bit per VLAN in 32-bit words: 100 = 3 * 32 + 4, so word 3, bit 4.
  EXPECT_EQ(pf->Peek(0x14000 + 3) & (1u << 4), 1u << 4);

  // A unicast address goes to the switch as a MAC update record.
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  seenBySwitch = toSwitch.size();
  ASSERT_EQ(sulto_update_uc_addr_vf(vfHw, 0, mac, 0, true, 0), SULTO_SUCCESS);
  pump();
  ASSERT_EQ(toSwitch.size(), seenBySwitch + 1);
  const std::vector<uint32_t>& update = toSwitch.back();
  EXPECT_EQ(update[0] & 0xFFFF, SULTO_SM_MSG_MAC_UPDATE);
  SultoMacUpdate record;
  // Words 0 and 1 are the message and attribute headers, so the record starts at word 2. The
  // address is split into its last four bytes, 0x22334455, and its first two, 0x0211.
  memcpy(&record, &update[2], sizeof(record));
  EXPECT_EQ(record.mac_lower, 0x22334455u);
  EXPECT_EQ(record.mac_upper, 0x0211);
  EXPECT_EQ(record.glort, 0x7001);
  EXPECT_EQ(record.action, 0);
  EXPECT_EQ(PfBox().rx_parse_errors, 0u);

  // Reset of the VF's logical port: down at the switch, a state message.
  ASSERT_EQ(sulto_iov_reset_lport_pf(pfHw, &info), SULTO_SUCCESS);
  // No pump has run since the call, so the flags and the port number are cleared by the call
  // itself.
  EXPECT_EQ(info.mode_flags, 0);
  EXPECT_EQ(info.glort, 0);
}

// Opens one PF whose switch-manager peer follows the chosen script. Start has to be called before
// Box or Process, since hw is null until then.
class SwitchManagerTest : public SultoTest {
 public:
  void Start(emu::SultoPeerMode mode, uint32_t altMode = 0) {
    emu::SultoDeviceConfig config = Pf();
    config.peer = mode;
    config.altMode = altMode;
    device = OpenPf(0, config);
    hw = Hw();
  }
  SultoMailbox& Box() { return hw->mailbox; }
  SultoStatus Process() { return Box().ops.process(hw, &Box()); }
  std::shared_ptr<emu::SultoDevice> device;
  SultoHw* hw = nullptr;
};

TEST_F(SwitchManagerTest, ConnectsAndGetsTheLogicalPortMap) {
  Start(emu::SultoPeerMode::kAnswers);
  EXPECT_EQ(sulto_request_lport_map_pf(hw), SULTO_MBX_ERR_NOT_OPEN);
  ASSERT_EQ(Box().ops.connect(hw, &Box()), SULTO_SUCCESS);
  for (int i = 0; i < 3 && Box().state != SULTO_STATE_OPEN; ++i) Process();
  ASSERT_EQ(Box().state, SULTO_STATE_OPEN);
  EXPECT_TRUE(device->switchManager->open);
  EXPECT_EQ(sulto_request_lport_map_pf(hw), SULTO_SUCCESS);
  for (int i = 0; i < 4; ++i) Process();
  ASSERT_EQ(device->switchManager->received.size(), 1u);
  // Bit 16 set, id 0x100 and length 0: the map request is a bare header without attributes.
  EXPECT_EQ(device->switchManager->received[0][0], 0x00010100u);
  EXPECT_EQ(hw->dglort_map, 0xFF007000u);

  // The host state now finds everything in place.
  bool ready = false;
  device->Poke(0x8006, 0x4000);
  hw->host_state_pending = 1;
  EXPECT_EQ(sulto_get_host_state_pf(hw, &ready), SULTO_SUCCESS);
  EXPECT_TRUE(ready);
}

TEST_F(SwitchManagerTest, ErrorAnswersAreKept) {
  Start(emu::SultoPeerMode::kErrorAnswers);
  ASSERT_EQ(Box().ops.connect(hw, &Box()), SULTO_SUCCESS);
  for (int i = 0; i < 3; ++i) Process();
  ASSERT_EQ(Box().state, SULTO_STATE_OPEN);
  // No map is requested in this test, so it is set by hand; the port check in
  // sulto_update_xcast_mode_pf needs it.
  hw->dglort_map = 0xFF007000;
  // Success means the request was queued. The switch manager's refusal arrives during the later
  // process calls and is kept in sm_error.
  EXPECT_EQ(sulto_update_xcast_mode_pf(hw, 0x7001, 2), SULTO_SUCCESS);
  for (int i = 0; i < 4; ++i) Process();
  EXPECT_EQ(hw->sm_error.status, -5);
  // 0x7101 under the mask 0xFF00 gives 0x7100, not 0x7000, so the port is outside the map. In the
  // next call the port is fine and mode 4 is refused.
  EXPECT_EQ(sulto_update_xcast_mode_pf(hw, 0x7101, 2), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_update_xcast_mode_pf(hw, 0x7001, 4), SULTO_ERR_BAD_PARAMETER);
}

TEST_F(SwitchManagerTest, ARestartOfTheSwitchManagerAsksForAReset) {
  Start(emu::SultoPeerMode::kAnswers);
  ASSERT_EQ(Box().ops.connect(hw, &Box()), SULTO_SUCCESS);
  for (int i = 0; i < 3; ++i) Process();
  ASSERT_EQ(Box().state, SULTO_STATE_OPEN);
  device->switchManager->resetNext = true;
  Process();  // our header; its reset answer
  // The status is reported by this process call, and the mailbox goes back to connecting, not to
  // closed. That is why more process calls open it again without a new connect.
  EXPECT_EQ(Process(), SULTO_ERR_RESET_NEEDED);
  EXPECT_EQ(Box().state, SULTO_STATE_CONNECT);
  for (int i = 0; i < 3; ++i) Process();
  EXPECT_EQ(Box().state, SULTO_STATE_OPEN);
}

TEST_F(SwitchManagerTest, ErrorHeadersAndSilenceKeepTheMailboxConnecting) {
  for (emu::SultoPeerMode mode : {emu::SultoPeerMode::kErrorHeaders, emu::SultoPeerMode::kSilent}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Start adds a device at the same place in each round, so the previous one has to go first:
    // its handles, its emulated components and then its PCI function.
    CloseAll();
    for (auto it = platform.components.begin(); it != platform.components.end();) {
      // erase returns the iterator after the removed entry; advancing the erased one would be
      // invalid.
      it = it->first.rfind("sulto ", 0) == 0 ? platform.components.erase(it) : std::next(it);
    }
    emu::Pci(platform)->Remove({0, 0, 4, 0});
    Start(mode);
    ASSERT_EQ(Box().ops.connect(hw, &Box()), SULTO_SUCCESS);
    for (int i = 0; i < 5; ++i) Process();
    EXPECT_EQ(Box().state, SULTO_STATE_CONNECT);
    Box().ops.disconnect(hw, &Box());
    EXPECT_EQ(Box().state, SULTO_STATE_CLOSED) << "even when the peer never answers";
    EXPECT_EQ(device->Peek(0x18600), 0u);
  }
}

TEST_F(SwitchManagerTest, AlternateModeOpensWithoutAPeer) {
  Start(emu::SultoPeerMode::kAnswers, 1);
  ASSERT_EQ(Box().ops.connect(hw, &Box()), SULTO_SUCCESS);
  Process();
  Process();
  EXPECT_EQ(Box().state, SULTO_STATE_OPEN);
  // The peer is set to answer but sees no header, so the mailbox opened by itself.
  EXPECT_EQ(device->switchManager->headersSeen, 0u);
  // The map request is answered by the host itself.
  EXPECT_EQ(sulto_request_lport_map_pf(hw), SULTO_SUCCESS);
  Process();
  EXPECT_EQ(hw->dglort_map, 0xFF007000u);
}

TEST(TlvMessages, BuildersAndAttributeChecks) {
  uint32_t msg[16] = {};
  ASSERT_EQ(sulto_tlv_msg_init(msg, 7), SULTO_SUCCESS);
  // Lengths 3 and 16 are refused and 1 and 8 are accepted below. A refused value must leave the
  // message as it was, which the check of msg[0] confirms.
  EXPECT_EQ(sulto_tlv_attr_put_value(msg, 1, 5, 3), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_tlv_attr_put_value(msg, 1, 5, 16), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(msg[0], 0x10007u) << "unchanged";
  EXPECT_EQ(sulto_tlv_attr_put_value(msg, 1, 0x1234, 1), SULTO_SUCCESS);
  EXPECT_EQ(msg[2], 0x34u);
  EXPECT_EQ(sulto_tlv_attr_put_value(msg, 2, 0x1122334455667788ull, 8), SULTO_SUCCESS);
  // The one-byte value is padded to a word, so the first attribute takes 4 + 4 bytes and the
  // second 4 + 8, together 20. Word 3 is the second attribute's header, and its value follows with
  // the low word first.
  EXPECT_EQ(msg[0] >> 20, 20u);
  EXPECT_EQ(msg[4], 0x55667788u);
  EXPECT_EQ(msg[5], 0x11223344u);

  // Every attr is a lone header word: id in the low 16 bits, a flag at bit 16 and the length in
  // bytes from bit 20. The value itself is filled in by the loop.
  struct Case {
    std::vector<uint32_t> attr;
    const SultoTlvAttr* table;
    SultoStatus status;
  } cases[] = {
      {{1u | 80u << 20}, sulto_tlv_msg_test_attr, SULTO_SUCCESS},  // last byte 0
      {{1u | 81u << 20}, sulto_tlv_msg_test_attr, SULTO_ERR_BAD_PARAMETER},
      {{2u | 8u << 20}, sulto_mac_vlan_msg_attr, SULTO_ERR_BAD_PARAMETER},
      {{9u | 4u << 20}, sulto_mac_vlan_msg_attr, SULTO_NOT_SUPPORTED},
      {{2u | 6u << 20}, sulto_mac_vlan_msg_attr, SULTO_SUCCESS},
      {{3u | 2u << 20}, sulto_tlv_msg_test_attr, SULTO_ERR_BAD_PARAMETER},
      {{0u | 0x10000u}, sulto_lport_state_msg_attr, SULTO_ERR_BAD_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr[0]);
    std::vector<uint32_t> attr = c.attr;
    // 22 words of value are 88 bytes, enough for the longest case of 81. The first four bytes are
    // then made non-zero and the rest stay 0, so the strings of 80 and 81 bytes both end in 0 and
    // differ only in length.
    attr.resize(1 + 22, 0);
    attr[1] = 0x41414141;
    EXPECT_EQ(sulto_tlv_attr_validate(attr.data(), c.table), c.status);
  }
}

TEST(TlvMessages, HandlerTablesAreChecked) {
  // The ids ascend and the table is terminated; id 32 is what makes it unacceptable.
  const SultoTlvAttr badAttr[] = {{0, 2, 0}, {32, 2, 0}, {SULTO_TLV_TABLE_END, 0, 0}};
  const SultoMsgData unordered[] = {{2, nullptr, sulto_tlv_msg_error},
                                    {1, nullptr, sulto_tlv_msg_error},
                                    {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error}};
  const SultoMsgData withBadAttr[] = {{1, badAttr, sulto_tlv_msg_error},
                                      {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error}};
  // The closing row's handler takes messages whose id has no row, so it may not be null.
  const SultoMsgData noDefault[] = {{SULTO_TLV_TABLE_END, nullptr, nullptr}};
  EXPECT_EQ(sulto_mbx_validate_handlers(nullptr), SULTO_SUCCESS);
  EXPECT_EQ(sulto_mbx_validate_handlers(sulto_iov_msg_data_pf), SULTO_SUCCESS);
  EXPECT_EQ(sulto_mbx_validate_handlers(sulto_sm_msg_data_pf), SULTO_SUCCESS);
  EXPECT_EQ(sulto_mbx_validate_handlers(sulto_pf_msg_data_vf), SULTO_SUCCESS);
  EXPECT_EQ(sulto_mbx_validate_handlers(unordered), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_mbx_validate_handlers(withBadAttr), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_mbx_validate_handlers(noDefault), SULTO_ERR_BAD_PARAMETER);
}

TEST(TlvMessages, AMessageWithoutABodyReachesTheDefaultHandler) {
  SultoHw hw = {};
  SultoMailbox mbx = {};
  // An id without a row and without a body: the default handler, which
  // finds the header in slot 0.
  uint32_t msg = 0x00010077;
  EXPECT_EQ(sulto_tlv_msg_parse(&hw, &msg, &mbx, sulto_iov_msg_data_pf), SULTO_NOT_SUPPORTED);
  msg = 0x00000077;
  // Without bit 16 the word is not accepted as a message header, and the result differs from the
  // default handler's.
  EXPECT_EQ(sulto_tlv_msg_parse(&hw, &msg, &mbx, sulto_iov_msg_data_pf), SULTO_ERR_BAD_PARAMETER);
}

}  // namespace
}  // namespace sultotest
