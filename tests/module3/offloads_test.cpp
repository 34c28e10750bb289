// Test offloads of module-3 adapters: the descriptor filler as a table of
// (offload mode, packet context) to descriptor dwords, the receive security
// and RSS checks, switching the offload mode, and the receive filters
// (VLAN table, promiscuous bits, MAC classification, round robin).

#include <string.h>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

// Drives the adapter library against a register model, `nic`, and checks offload results as exact
// descriptor dwords, register values and status codes. A test opens an adapter by preset name,
// then writes its input straight into the adapter record, the common block or the registers, calls
// one library function and reads back what changed. The record and the register model keep their
// state through a test, so later blocks either build on earlier ones or first put back the mode or
// register they depend on. Much of the table data is chosen so that a stale or misplaced value
// would show.
class OffloadsTest : public TervoTest {
 public:
  // The preset picks the adapter generation, and with it the registers and refusals a test may
  // expect. The null check has to come before the two writes through TxQueues.
  void OpenPreset(const char* preset) {
    Start(preset);
    OpenOk();
    // Queue 0 carries advanced descriptors, queue 1 legacy ones.
    ASSERT_NE(Block()->TxQueues, nullptr);
    Block()->TxQueues[0].DescriptorType = 1;
    Block()->TxQueues[1].DescriptorType = 0;
  }
};

// Wraps the four dwords in a struct because EXPECT_EQ on raw arrays would compare addresses, not
// contents. The member d still passes to the library as a plain uint32_t pointer.
struct Dwords {
  uint32_t d[4];
  bool operator==(const Dwords& o) const {
    return d[0] == o.d[0] && d[1] == o.d[1] && d[2] == o.d[2] && d[3] == o.d[3];
  }
};
// googletest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Dwords. Hex matches the way the expected values are written.
std::ostream& operator<<(std::ostream& out, const Dwords& w) {
  return out << std::hex << w.d[0] << " " << w.d[1] << " " << w.d[2] << " " << w.d[3];
}

TEST_F(OffloadsTest, DescriptorFillerByModeAndContext) {
  OpenPreset("tervo-ta02-sfp");
  // The context every row starts from: MAC 14, IP 20, TCP over IPv4.
  PacketContextInfo base = {};
  // Each length below has its own value, so an expected dword shows which field went where. The
  // tunnel rows, for instance, expect 0x08320000, which is TunnelHeaderLength 0x08 << 24 with
  // OuterHeaderLength 0x32 << 16.
  base.MacHeaderLength = 14;
  base.IpHeaderLength = 0x114;  // only the low byte counts
  base.IpType = 1;
  base.L4HeaderLength = 20;
  base.L4Type = 1;
  // Only the two segmentation rows show this: context dword 3 is 1460 << 16 | 20 << 8, or
  // 0x05B41400, with the L4 header length in the second byte.
  base.MaximumSegmentSize = 1460;
  // The payload length lands in two places: from bit 14 of data dword 3 in the segmentation rows,
  // and in the low bits of data dword 2 in the FCoE row, where 3000 is 0xBB8. The plain checksum
  // rows do not carry it.
  base.PayloadLength = 3000;
  // Turns up as the low bits of context dword 2 in the rows that use IPsec, 0x20202412 and
  // 0x20206C12; the other rows end in 00 there.
  base.TrailerLength = 0x12;
  base.FcoeLength = 0x48;
  base.OuterHeaderLength = 0x32;
  base.TunnelHeaderLength = 0x08;
  // Context dword 0 of the rows that succeed: the MAC length from bit 9 and the low byte of the IP
  // length below it, so 0x1C00 | 0x14 = 0x1C14. The FCoE row ORs 0x3840 on top, which gives
  // 0x3C54.
  const uint32_t lengths = 14 << 9 | 0x14;
  // One row is one call of the filler: mode, kind and l4Type are the input, the rest is the
  // expected outcome. A refused row still expects needsContext 1 and both descriptors left at
  // zero. needsContext is 0 only where a time stamp or an enabled MACsec marks the data
  // descriptor.
  struct Case {
    const char* what;
    uint32_t mode;
    uint16_t kind;
    uint16_t l4Type;
    uint32_t macSecSetting;
    VekStatus status;
    uint8_t needsContext;
    Dwords data, context;
  } cases[] = {
      {"TSO",
       1u << 13,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x82000000, 3000u << 14 | 0x300}},
       {{lengths, 0, 0x20200C00, 1460u << 16 | 20 << 8}}},
      {"coalescing takes the segmentation branch",
       1u << 17,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x82000000, 3000u << 14 | 0x300}},
       {{lengths, 0, 0x20200C00, 1460u << 16 | 20 << 8}}},
      {"IP and TCP checksums",
       0x5,
       0x11,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x300}},
       {{lengths, 0, 0x20200C00, 0}}},
      {"UDP checksum: the third L4 kind",
       0x8,
       0x20,
       2,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x200}},
       {{lengths, 0, 0x20201400, 0}}},
      {"CTS L3 header: IPsec in the checksum descriptor",
       1u << 29,
       0x200,
       0,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x400}},
       {{lengths, 0, 0x20202412, 0}}},
      {"SCTP CRC with the IP checksum",
       1u << 21 | 1,
       0x20,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x300}},
       {{lengths, 0, 0x20201400, 0}}},
      {"a checksum the packet cannot carry",
       0x4,
       0x20,
       1,
       0,
       VEK_NOT_IMPLEMENTED,
       1,
       {{0, 0, 0, 0}},
       {{0, 0, 0, 0}}},
      {"time stamp",
       1u << 16 | 0x4,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       0,
       {{0, 0, 0x2080000, 0x200}},
       {{lengths, 0, 0x20200C00, 0}}},
      {"MACsec with the setting on",
       1u << 14 | 0x4,
       0x10,
       1,
       1,
       VEK_SUCCESS,
       0,
       {{0, 0, 0x2040000, 0x200}},
       {{lengths, 0, 0x20200C00, 0}}},
      {"MACsec without the setting: IPsec is not asked either",
       1u << 14 | 0x4,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x200}},
       {{lengths, 0, 0x20200C00, 0}}},
      {"IPsec ESP association",
       1u << 15 | 0x4,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x600}},
       {{lengths | lengths, 3, 0x20206C12, 0}}},
      {"CM tag",
       1u << 19 | 0x4,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2000000, 0x280}},
       {{lengths, 0, 0x20200C00, 0}}},
      {"FCoE CRC",
       1u << 23 | 0x4,
       0x10,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x23300000 | 3000 | 0x2000000, 0x280 | 0x40u << 14}},
       {{lengths | 0x3840, 0x5400, 0x20208C00, 0}}},
      {"first tunnel kind",
       0x4,
       0x1010,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2020000, 0x200}},
       {{lengths, 0x08320000, 0x20200C00, 0}}},
      {"second tunnel kind",
       0x4,
       0x0810,
       1,
       0,
       VEK_SUCCESS,
       1,
       {{0, 0, 0x2030000, 0x200}},
       {{lengths, 0x08320000, 0x20200C00, 0}}},
  };
  // The IPsec row's association: index 3, ESP with authentication (kind 2).
  std::vector<TervoIpSecSa> table(1024);
  // The index has to agree with CurrentAssociation below, and the IPsec row expects that same 3 in
  // context dword 1.
  table[3].Key[0] = 1;
  table[3].Mode = 2;
  IpSecParams params = {};
  params.Associations = reinterpret_cast<IpSecAssociation*>(table.data());
  params.CurrentAssociation = 3;
  // Set once ahead of the loop. The other rows run with the association in place too, so they also
  // show that it stays out of their descriptors unless bit 15 of the mode asks for it.
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing the record directly skips the mode switch, so rows can combine bits freely without
    // any register set-up.
    Record()->OffloadMode = c.mode;
    Record()->MacSecSetting = c.macSecSetting;
    // The whole context is copied afresh for each row, then the two varying fields are laid over
    // it, so nothing carries over from the row before.
    Record()->PacketContext = base;
    Record()->PacketContext.KindFlags = c.kind;
    Record()->PacketContext.L4Type = c.l4Type;
    Dwords data = {}, context = {};
    // 9 is neither of the two legal answers, so a filler that left the flag unwritten would fail
    // the check, on the refused row as well.
    uint8_t needs = 9;
    EXPECT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 0, data.d, context.d, &needs), c.status);
    EXPECT_EQ(needs, c.needsContext);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(context, c.context);
  }

  // A legacy queue, or one beyond the count, carries no offloads.
  Record()->OffloadMode = 0x4;
  Record()->PacketContext.KindFlags = 0x10;
  Dwords data = {}, context = {};
  uint8_t needs = 0;
  // Here the flag starts at 0 and must come back as 1: the answer is written even when the queue
  // is turned down.
  EXPECT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 1, data.d, context.d, &needs),
            VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(needs, 1);
  EXPECT_EQ(data, Dwords{});
  EXPECT_EQ(
      _VekTervoSetupHwOffloadInDesc(handle, Block()->TxQueueCount, data.d, context.d, nullptr),
      VEK_NOT_IMPLEMENTED);
  // Without a context descriptor only the data descriptor is written.
  EXPECT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 0, data.d, nullptr, &needs), VEK_SUCCESS);
  // The same two dwords as the checksum rows expect for TCP, so leaving out the context changes
  // nothing in the data descriptor.
  EXPECT_EQ(data, (Dwords{{0, 0, 0x2000000, 0x200}}));
  // The IPsec and time-stamp writers want their descriptors.
  EXPECT_EQ(_VekTervoSetupIpSecInDesc(handle, data.d, nullptr), VEK_INVALID_PARAMETER);
  // Each writer is denied the descriptor it changes. In the table above IPsec puts the association
  // index into the context, while the time stamp shows up only as 0x80000 in data dword 2.
  EXPECT_EQ(_VekTervoSetupTimeSyncInDesc(handle, nullptr, context.d), VEK_INVALID_PARAMETER);
}

// The two tunnel kinds get other marks than on ta02. Kind 0x0810 gives 0x4010000 here against
// 0x30000 there, and kind 0x1010 gives 0x4000000 against 0x20000.
TEST_F(OffloadsTest, TheLastGenerationMarksTunnelsItsOwnWay) {
  OpenPreset("tervo-ta07-sfp");
  ASSERT_EQ(Record()->MacType, TERVO_MACTYPE_TA07);
  Record()->OffloadMode = 0x4;
  Record()->PacketContext.KindFlags = 0x0810;
  Record()->PacketContext.L4Type = 1;
  Dwords data = {}, context = {};
  ASSERT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 0, data.d, context.d, nullptr), VEK_SUCCESS);
  EXPECT_EQ(data.d[2], 0x2000000u | 0x4010000u);
  Record()->PacketContext.KindFlags = 0x1010;
  // Only the data descriptor is cleared for the second call, since its dword 2 is the one value
  // compared.
  data = {};
  ASSERT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 0, data.d, context.d, nullptr), VEK_SUCCESS);
  EXPECT_EQ(data.d[2], 0x2000000u | 0x4000000u);
}

// The expected status fits one bit for each value of bits 27 and 28 of dword 2. Value 0 gives
// 0x10000 and 0x1000, and value 3 gives the same two bits shifted left by three, 0x80000 and
// 0x8000. The RSS kind is the low four bits of dword 0, moved up to bit 23, and zero there means
// no hash.
TEST_F(OffloadsTest, ReceivedDescriptorChecks) {
  OpenPreset("tervo-ta02-sfp");
  struct Case {
    uint32_t dword0, dword1, dword2;
    VekStatus ipsec, tevrac, rss;
    uint32_t status;  // after all three checks from 0
  } cases[] = {
      {0x1000, 0, 0x20000 | 0u << 27, VEK_SUCCESS, VEK_SUCCESS, VEK_FEATURE_NOT_ENABLED_IN_HW,
       0x10000 | 0x1000},
      {0x2000, 0, 0x20000 | 3u << 27, VEK_SUCCESS, VEK_SUCCESS, VEK_FEATURE_NOT_ENABLED_IN_HW,
       0x80000 | 0x8000},
      {0x0000, 0, 0x20000 | 2u << 27, VEK_FEATURE_NOT_ENABLED_IN_HW, VEK_SUCCESS,
       VEK_FEATURE_NOT_ENABLED_IN_HW, 0x4000},
      {0x3001, 0x12345678, 1u << 27, VEK_FEATURE_NOT_ENABLED_IN_HW, VEK_FEATURE_NOT_ENABLED_IN_HW,
       VEK_SUCCESS, 1u << 23},
      {0x000F, 0xCAFE, 0, VEK_FEATURE_NOT_ENABLED_IN_HW, VEK_FEATURE_NOT_ENABLED_IN_HW, VEK_SUCCESS,
       0xFu << 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.dword0 << " " << c.dword2);
    uint32_t d[4] = {c.dword0, c.dword1, c.dword2, 0};
    // One status word goes through all three checks, so the final comparison also proves that a
    // later check adds its bits without wiping the earlier ones.
    uint32_t status = 0;
    EXPECT_EQ(_VekTervoCheckIpSecInRxDesc(handle, 0, d, &status), c.ipsec);
    EXPECT_EQ(_VekTervoCheckTevracInRxDesc(handle, 0, d, &status), c.tevrac);
    // Cleared for each row so that a hash left by the row before cannot pass for a new one. A
    // refused row must leave it at 0.
    Record()->Rss.LastHash = 0;
    EXPECT_EQ(_VekTervoCheckRssInRxDesc(handle, 0, d, &status), c.rss);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Record()->Rss.LastHash, c.rss == VEK_SUCCESS ? c.dword1 : 0u);
  }
}

TEST_F(OffloadsTest, SwitchingTheOffloadMode) {
  OpenPreset("tervo-ta02-sfp");
  // The mode in force: nothing to do, no register touched.
  Record()->OffloadMode = 0x50;
  size_t writes = nic->WriteSequence().size();
  // An unchanged mode is answered with an error code, not with success, so a caller must not read
  // this status as a failed switch.
  EXPECT_EQ(_VekTervoSetOffloadMode(handle, 0x50), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(nic->WriteSequence().size(), writes);

  // TSO on: bits 0 and 10 of the transmit control register.
  ASSERT_EQ(_VekTervoSetOffloadMode(handle, 0x50 | 1u << 13), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x4240) & 0x401, 0x401u);

  // IPsec with MACsec: refused for IPsec, MACsec still set up.
  Record()->OffloadMode = 0x50;
  // 3 << 14 is 0xC000, bits 14 and 15 together, MACsec and IPsec. One refusal does not stop the
  // other set-up, so after this status part of the new mode is already in the hardware.
  EXPECT_EQ(_VekTervoSetOffloadMode(handle, 0x50 | 3u << 14), VEK_INITIALIZATION_FAILED);
  EXPECT_FALSE(nic->Writes(0x8A04).empty());
  EXPECT_TRUE(nic->Writes(0x8808).empty()) << "IPsec untouched";

  // RSS on, then off again.
  Record()->OffloadMode = 0x50;
  ASSERT_EQ(_VekTervoSetOffloadMode(handle, 0x50 | 1u << 24), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5000) & 0x2000, 0x2000u);
  // The old mode is put into the record by hand, because the switch acts on the bits that differ:
  // from 0x1000050 to 0x50 only RSS goes away.
  Record()->OffloadMode = 0x50 | 1u << 24;
  ASSERT_EQ(_VekTervoSetOffloadMode(handle, 0x50), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5000) & 0x2000, 0u);
  EXPECT_EQ(nic->Get(0x5818), 0u);

  // Time stamps off on ta02: the enables clear; a mode bit without hardware
  // (bit 5 going away) still succeeds.
  Record()->OffloadMode = 0x50 | 1u << 16;
  // Preloaded with a nonzero value so that the clearing can be seen. The switch from 0x10050 to
  // 0x10 drops bits 16 and 6 at once.
  nic->Set(0x8C00, 0x10);
  ASSERT_EQ(_VekTervoSetOffloadMode(handle, 0x10), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8C00), 0u);

  // Through the framework: the mode is stored on success.
  Record()->OffloadMode = 0x50;
  ASSERT_EQ(VekSetOffloadMode(handle, 0x50 | 1u << 19), VEK_SUCCESS);
  EXPECT_EQ(VekGetOffloadMode(handle), 0x50u | 1u << 19);
  EXPECT_EQ(nic->Get(0x4A90) & 0xFF, 0xFFu) << "the CM tag on";
}

TEST_F(OffloadsTest, VlanFilteringPassesAllButTwoRanges) {
  OpenPreset("tervo-ta02-sfp");
  // The start value makes each change visible: bit 30 gets set, bit 29 cleared, and the low half
  // goes from 0xFFFF to 0x8100.
  nic->Set(0x5088, 0x2000FFFF);
  ASSERT_EQ(_VekTervoSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5088), 0x40008100u);
  for (uint32_t id = 0; id < 4096; ++id) {
    // Of the 4096 ids 48 are blocked: the 32 from 32 to 63, and the 16 even ones from 4064 on. So
    // 63 is blocked and 64 passes, 4094 is blocked and 4095 passes.
    bool blocked = (id >= 32 && id <= 63) || (id >= 4064 && id % 2 == 0);
    // ASSERT ends the test at the first wrong id, which keeps a broken table from printing
    // thousands of failures.
    ASSERT_EQ(_VekTervoIsVlanIdEnabled(handle, id), blocked ? 0 : 1) << id;
  }
  uint32_t queues = Block()->RxQueueCount;
  // The check of queue 64 below needs that queue to exist. Its register lies in another range than
  // that of queue 0: 0xC028 + 0x40 * 64 = 0xD028, not an offset from 0x1028.
  ASSERT_GT(queues, 64u);
  EXPECT_EQ(nic->Get(0x1028) & 0x40000000, 0x40000000u);
  EXPECT_EQ(nic->Get(0xC028 + 0x40 * 64) & 0x40000000, 0x40000000u);

  ASSERT_EQ(_VekTervoSetupVlanFiltering(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5088), 0x00008100u);
  EXPECT_EQ(nic->Get(0x1028) & 0x40000000, 0u);
  // All three ids passed while filtering was on, so an answer of 0 shows that switching off
  // changes the lookup as well as the enable bit.
  for (uint32_t id : {0u, 100u, 4095u}) EXPECT_EQ(_VekTervoIsVlanIdEnabled(handle, id), 0) << id;
}

TEST_F(OffloadsTest, PromiscuousBitsBadPacketsAndRoundRobin) {
  OpenPreset("tervo-ta02-sfp");
  // The mode bits do not map in order: bit 0 goes to register bit 9, bit 1 to bit 8 and bit 2 to
  // bit 10. Mode 8 has no register bit and still succeeds.
  struct Case {
    uint32_t mode, bits;
  } cases[] = {{0, 0}, {1, 0x200}, {2, 0x100}, {4, 0x400}, {7, 0x700}, {8, 0}};
  for (const Case& c : cases) {
    // Starting with all three promiscuous bits set proves that unwanted ones are cleared. Bit 1
    // must survive, as it belongs to the bad-packet setting tested below.
    nic->Set(0x5080, 0x702);
    ASSERT_EQ(_VekTervoSetPromiscuousMode(handle, c.mode), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x5080), 0x2u | c.bits) << c.mode;
  }
  ASSERT_EQ(_VekTervoSetStoreBadPacket(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5080) & 0x2, 0x2u);
  ASSERT_EQ(_VekTervoSetStoreBadPacket(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5080) & 0x2, 0u);

  // Round robin: the arbiter's bit 0 off; in the eight-buffer mode the
  // strict-priority bit of 0xCD00 clears the register.
  nic->Set(0x4900, 0x3);
  nic->Set(0xCD00, 0x21);
  Block()->TxPacketBufferCount = 0;
  ASSERT_EQ(VekEnableTxRoundRobinQueue(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x4900), 0x2u);
  EXPECT_EQ(nic->Get(0xCD00), 0x21u);
  // The same call with the count at 1 now takes 0xCD00 from 0x21 to 0, so the whole register is
  // cleared and not one bit alone.
  Block()->TxPacketBufferCount = 1;
  ASSERT_EQ(VekEnableTxRoundRobinQueue(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xCD00), 0u);
  Block()->TxPacketBufferCount = 0;
}

// The CTS and SIA test headers: random fields within their ranges, the
// others switched off first; the CM tag's registers.
TEST_F(OffloadsTest, TestHeadersAndTheCmTag) {
  OpenPreset("tervo-ta02-sfp");
  // The fields are random, so only their ranges can be checked, and twenty rounds make a value
  // outside them likely to show. Going through the three kinds in turn also means that each enable
  // finds another header switched on.
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(_VekTervoEnableCtsSiaHeader(handle, 0x10000000, 1), VEK_SUCCESS);
    uint32_t first = nic->Get(0x5B80) >> 18;
    EXPECT_TRUE(first >= 2 && first <= 31) << first;
    EXPECT_EQ(nic->Get(0x5B80) & 0x3FFFF, 0u);
    EXPECT_EQ(nic->Get(0x5B84), 0x80008909u);
    // 0x7FFFFFFF is what a switched-off header reads, with bit 31 clear. The same value is
    // expected in 0x5B84 once the second kind takes over.
    EXPECT_EQ(nic->Get(0x5B8C), 0x7FFFFFFFu);
    ASSERT_EQ(_VekTervoEnableCtsSiaHeader(handle, 0x20000000, 1), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x5B84), 0x7FFFFFFFu);
    EXPECT_EQ(nic->Get(0x5B88), 1u);
    uint32_t second = nic->Get(0x5B8C);
    // The mask leaves out bits 19 to 30, the random 12-bit field that the next check limits to 1
    // to 15. Everything else in the word is constant.
    EXPECT_EQ(second & 0x8007FFFF, 0x80003263u);
    EXPECT_TRUE((second >> 19 & 0xFFF) >= 1 && (second >> 19 & 0xFFF) <= 15);
    ASSERT_EQ(_VekTervoEnableCtsSiaHeader(handle, 0x40000000, 1), VEK_SUCCESS);
    uint32_t sia = nic->Get(0x5B00);
    EXPECT_TRUE((sia >> 18) >= 2 && (sia >> 18) <= 29) << std::hex << sia;
    // Bits 16 and 17 are left unchecked because they are fields of their own, as the shifts 18, 16
    // and 17 reported further down show.
    EXPECT_EQ(sia & 0xFFFF, 0u);
    EXPECT_EQ(nic->Get(0x5B04), 0x80000000u);
  }
  // The shifts start at 9, which no call here returns, so an output left unwritten would be
  // noticed.
  uint32_t words[2] = {}, shifts[3] = {9, 9, 9};
  ASSERT_EQ(_VekTervoGetCtsSiaHeaderInfo(handle, 0x40000000, &words[0], &words[1], &shifts[0],
                                         &shifts[1], &shifts[2]),
            VEK_SUCCESS);
  EXPECT_EQ(words[1], 0x80000000u);
  EXPECT_EQ(shifts[0], 18u);
  EXPECT_EQ(shifts[1], 16u);
  EXPECT_EQ(shifts[2], 17u);
  // Outputs the caller does not want may be null. The shift of 19 agrees with the field position
  // used for the second header in the loop.
  ASSERT_EQ(_VekTervoGetCtsSiaHeaderInfo(handle, 0x20000000, nullptr, &words[1], &shifts[0],
                                         nullptr, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(shifts[0], 19u);
  ASSERT_EQ(_VekTervoGetCtsSiaHeaderInfo(handle, 0x1, &words[0], &words[1], &shifts[0], &shifts[1],
                                         &shifts[2]),
            VEK_SUCCESS);
  // shifts[1] and shifts[2] still held 16 and 17 from the first call, so a zero OR proves that an
  // unknown kind overwrites its outputs and does not just return.
  EXPECT_EQ(words[0] | words[1] | shifts[0] | shifts[1] | shifts[2], 0u);
  // Only a changed word is written.
  size_t writes = nic->Writes(0x5B04).size();
  // The second word equals what 0x5B04 already holds, so its write count must stay the same, while
  // the first word is taken over: 0x00440000 is 17 << 18.
  ASSERT_EQ(_VekTervoUpdateSiaHeaderInfo(handle, 0x00440000, 0x80000000), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5B00), 0x00440000u);
  EXPECT_EQ(nic->Writes(0x5B04).size(), writes);
  // Off: the three header registers off.
  ASSERT_EQ(_VekTervoEnableCtsSiaHeader(handle, 0x40000000, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5B04), 0x7FFFFFFFu);

  // The old content, bit 31 included, is replaced as a whole: enabling leaves exactly 0xFF and
  // disabling leaves 0.
  nic->Set(0x4A90, 0x80000012);
  ASSERT_EQ(_VekTervoSetupCmTagOffload(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x4A90), 0xFFu);
  EXPECT_EQ(nic->Get(0x8B00), 0x88860000u);
  ASSERT_EQ(_VekTervoSetupCmTagOffload(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x4A90), 0u);
}

// The first generation: the offloads it lacks are refused (their disables
// succeed), and its own registers for the filters it has.
TEST_F(OffloadsTest, FirstGeneration) {
  OpenPreset("tervo-ta01");
  // The calls run while this array is being built, enable before disable in each row, so all of
  // them are over before the loop makes its first check.
  struct Refusal {
    const char* what;
    VekStatus enable, disable, disableWanted;
  } refusals[] = {
      {"time sync, either way", _VekTervoSetupTimeSyncOffload(handle, 0, 1),
       _VekTervoSetupTimeSyncOffload(handle, 0, 0), VEK_ADAPTER_FEATURE_NOT_SUPPORTED},
      {"MACsec", _VekTervoSetupMacSecOffload(handle, 0, 1),
       _VekTervoSetupMacSecOffload(handle, 0, 0), VEK_SUCCESS},
      {"IPsec", _VekTervoSetupIpSecOffload(handle, 0, 1), _VekTervoSetupIpSecOffload(handle, 0, 0),
       VEK_SUCCESS},
      {"CM tag", _VekTervoSetupCmTagOffload(handle, 1), _VekTervoSetupCmTagOffload(handle, 0),
       VEK_SUCCESS},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.enable, VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(r.disable, r.disableWanted);
  }
  EXPECT_EQ(_VekTervoEnableEth2FilterRx(handle, 0, 0, 0x88F7, 1), VEK_NOT_IMPLEMENTED);
  // Bit 17 is the one set in the ta02 rows where this check succeeds. Here the same bit must be
  // ignored.
  uint32_t d[4] = {0, 0, 1u << 17, 0}, status = 0;
  EXPECT_EQ(_VekTervoCheckTevracInRxDesc(handle, 0, d, &status), VEK_FEATURE_NOT_ENABLED_IN_HW);
  Record()->OffloadMode = 1u << 19 | 0x4;
  Record()->PacketContext.KindFlags = 0x10;
  uint32_t data[4] = {}, context[4] = {};
  EXPECT_EQ(_VekTervoSetupHwOffloadInDesc(handle, 0, data, context, nullptr), VEK_NOT_IMPLEMENTED)
      << "no CM tag in the descriptor";
  // Unlike the refused row on ta02, the descriptors are partly filled although the call failed, so
  // a caller has to go by the status and not by the contents.
  EXPECT_EQ(data[3], 0x200u);
  EXPECT_EQ(context[2], 0x20200000u);

  // VLAN filtering sets and clears bit 31 as well; no queue registers.
  ASSERT_EQ(_VekTervoSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  // Bits 30 and 31 go on together here, where ta02 sets bit 30 alone. Switching off clears both
  // and keeps 0x8100.
  EXPECT_EQ(nic->Get(0x5088), 0xC0008100u);
  EXPECT_TRUE(nic->Writes(0x1028).empty());
  ASSERT_EQ(_VekTervoSetupVlanFiltering(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5088), 0x00008100u);
  // Round robin on the first generation's arbiter.
  nic->Set(0x7F40, 0x5);
  ASSERT_EQ(VekEnableTxRoundRobinQueue(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x7F40), 0x4u);
  // The DCB arbiter of the first generation.
  uint32_t classes = 0;
  (void)_VekTervoTa01SetHwDcbArbiterConfiguration(handle, 1, &classes);
  // The count started at 0, so the 8 comes from the call. The returned status is deliberately
  // dropped; the two registers are what counts.
  EXPECT_EQ(classes, 8u);
  EXPECT_EQ(nic->Get(0x50A0) & 0x80000000, 0x80000000u);
  EXPECT_EQ(nic->Get(0x3D00) & 0x40, 0u);
  (void)_VekTervoTa01SetHwDcbArbiterConfiguration(handle, 0, &classes);
  EXPECT_EQ(nic->Get(0x50A0) & 0x80000000, 0u);
  // The two bits move in opposite directions: enabling sets bit 31 of 0x50A0 and clears bit 6 of
  // 0x3D00, and disabling reverses both.
  EXPECT_EQ(nic->Get(0x3D00) & 0x40, 0x40u);
}

// With the transmit and receive set-up the adapter opens with the offload
// defaults of its capabilities.
TEST_F(OffloadsTest, OffloadDefaultsAtInitialisation) {
  Start("tervo-ta05-copper");
  // Needs the transmit and receive flag, which OpenPreset does not pass, so this test opens the
  // adapter itself.
  OpenOk(VEK_ADAPTER_INIT_TX_RX);
  AdapterStructure* a = Record();
  // Equals 0x5FFFE05D. The bit added, 0x8000, is bit 15, the one that asks for IPsec in the
  // descriptor table.
  ASSERT_EQ(a->OffloadCapabilities, 0x5FFF605Du | 0x8000);
  EXPECT_EQ(a->Timesync.Mode, 0u);
  EXPECT_EQ(a->Timesync.SystemTimerResolution.Count, 1);
  EXPECT_EQ(a->Timesync.SystemTimerResolution.Exponent, 2);
  ASSERT_NE(a->Tuple.Filters, nullptr);
  const TervoTupleFilter* first = reinterpret_cast<const TervoTupleFilter*>(a->Tuple.Filters);
  EXPECT_EQ(first->SourceAddress, 20u);
  EXPECT_EQ(first->DestinationPort, 21u);
  EXPECT_EQ(first->Action, 1);
  EXPECT_EQ(TERVO_TUPLE_DISABLE_ALL(a->Tuple), 1);
  TervoMacSecParams macsec;
  // Copied into a typed local because the record keeps the parameters as raw bytes; a cast pointer
  // could break alignment and aliasing rules.
  memcpy(&macsec, a->MacSec.Bytes, sizeof(macsec));
  EXPECT_EQ(macsec.TxControlUpper, 0xFFFFFFu);
  EXPECT_EQ(macsec.RxValidationMode, 2u);
  EXPECT_EQ(macsec.TxKey[3], Global_TervoMacSecTestKeyPattern);
  ASSERT_NE(a->IpSec.Associations, nullptr);
  EXPECT_EQ(a->IpSec.TransmitEnable, 1);
  EXPECT_NE(a->Tso.MaximumSegmentSize, 0u);
}

// The test traffic's pool count of a later generation: 64 pools, mode 2.
VekStatus SixtyFourPools(VekAdapterHandle, uint32_t* pools, uint32_t* mode, uint8_t* flag) {
  // Every output may be null, so a caller can ask for just one of them. The handle is ignored.
  if (pools != nullptr) *pools = 64;
  if (mode != nullptr) *mode = 2;
  if (flag != nullptr) *flag = 1;
  return VEK_SUCCESS;
}

TEST_F(OffloadsTest, MacAddressClassification) {
  OpenPreset("tervo-ta02-sfp");
  // Has to be in place before the classification is enabled, since the pool count decides which
  // pool each address entry joins.
  Record()->Functions.GetNoOfTornuPoolsSupported = SixtyFourPools;
  uint32_t entries = VekGetNumberOfRarEntries(handle);
  // Entry 65 is read below as the first check past the wrap-around, 65 mod 64 = 1.
  ASSERT_GT(entries, 65u);
  nic->Set(0x5818, 0x1);
  ASSERT_EQ(_VekTervoSetHwMacAddressPacketClassification(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5818), 0x9u);
  EXPECT_EQ(nic->Get(0x51B0), 1u);
  EXPECT_EQ(nic->Get(0x51E0), 0xFFFFFFFFu);
  EXPECT_EQ(nic->Get(0x51E4), 0xFFFFFFFFu);
  // Entry i in pool i mod 64.
  EXPECT_EQ(nic->Get(0xA600 + 8 * 5), 1u << 5);
  EXPECT_EQ(nic->Get(0xA604 + 8 * 5), 0u);
  EXPECT_EQ(nic->Get(0xA600 + 8 * 40), 0u);
  EXPECT_EQ(nic->Get(0xA604 + 8 * 40), 1u << 8);
  EXPECT_EQ(nic->Get(0xA600 + 8 * 65), 1u << 1);
  EXPECT_TRUE(nic->Writes(0x5480).empty()) << "no RSS: the pools stay";

  // RSS with four queues: the classification mode and every pool's queues.
  RssParams rss = {1, 4, 0};
  ASSERT_EQ(VekSetRssParams(handle, &rss), VEK_SUCCESS);
  nic->Set(0x5818, 0);
  ASSERT_EQ(_VekTervoSetHwMacAddressPacketClassification(handle, 1), VEK_SUCCESS);
  // With RSS the low bits read 2, without it they read 1; the 8 on top is there in both cases.
  EXPECT_EQ(nic->Get(0x5818), 0xAu);
  EXPECT_EQ(nic->Get(0x5480), 4u << 29);
  // Pool 63 is the last one, at 0xEA00 + 252 = 0xEAFC, so the loop over the pools has to reach its
  // end.
  EXPECT_EQ(nic->Get(0xEA00 + 4 * 63), 4u << 29);

  // The queue of an address: from the first entry of the queue's pool on.
  uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  ASSERT_EQ(_VekTervoSetRarEntry(handle, mac, 70), VEK_SUCCESS);
  // Clearing both pool words of entry 70 leaves the address in no pool. The lookup must still find
  // it, because it starts at entry 6, the first in pool 6, and goes on from there.
  nic->Set(0xA600 + 8 * 70, 0);
  nic->Set(0xA604 + 8 * 70, 0);
  EXPECT_EQ(_VekTervoCheckMacAdrForQueue(handle, mac, 6), 1) << "entry 6 is pool 6";
  EXPECT_EQ(_VekTervoCheckMacAdrForQueue(handle, mac, 64 + 6), 1) << "queue modulo the pools";
  // Only the low words are cleared, which empties pools 0 to 31. The address itself is still
  // stored, so the 0 that follows comes from the missing pool.
  for (uint32_t i = 0; i < entries; ++i) nic->Set(0xA600 + 8 * i, 0);
  EXPECT_EQ(_VekTervoCheckMacAdrForQueue(handle, mac, 6), 0) << "no entry in pool 6";
  mac[5] = 0x56;
  // Pool 40 sits in the high words and still has its entry, so this 0 is due to the changed last
  // byte alone.
  EXPECT_EQ(_VekTervoCheckMacAdrForQueue(handle, mac, 40), 0) << "an address not in the table";
  EXPECT_EQ(VekGetNoOfVfsSupported(handle), 64u);

  ASSERT_EQ(_VekTervoSetHwMacAddressPacketClassification(handle, 0), VEK_SUCCESS);
  // Starts from 0xA, so only bit 3 is removed and the RSS choice in bit 1 stays.
  EXPECT_EQ(nic->Get(0x5818), 0x2u);
  EXPECT_EQ(nic->Get(0x51B0), 0u);
  EXPECT_EQ(nic->Get(0x51E4), 0u);
}

}  // namespace
}  // namespace vektest
