// The offload features of the Gelda members from 20 on: the capability
// word and its companions per member, the offload-mode switch, IPsec
// associations and Tevrac on member 62, the CM tag and EtherType filters,
// five-tuple filters, RSS tables, the packet context, the transmit offload
// fields and the receive checks, and receive filtering.

#include <string.h>

#include "tests/module0/offload_fixture.h"

namespace geldatest {
namespace {

TEST_F(OffloadTest, TheCapabilityWordAndItsCompanionsFollowTheMember) {
  struct Case {
    uint8_t slot;
    uint64_t member;
    uint32_t capabilities;
    uint8_t tevrac;
    uint32_t maxSa, tupleFilters, pools, second;
    uint8_t flag;
  } cases[] = {
      {kGa09, 20, 0x2055, 0, 0, 0, 1, 1, 1},      {kGa15, 60, 0x2055, 0, 0, 0, 4, 1, 1},
      {kGa16, 62, 0x809E055, 1, 256, 0, 8, 2, 0}, {kGa17, 64, 0xD652055, 1, 256, 8, 8, 1, 1},
      {kGa18, 65, 0xD652055, 1, 256, 8, 8, 1, 1}, {kGa19, 67, 0xD652055, 1, 256, 8, 8, 1, 1},
      {kGa20, 68, 0xD612055, 1, 256, 8, 1, 1, 1}, {kGa21, 69, 0xD612055, 1, 256, 8, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    OpenAt(c.slot);
    ASSERT_EQ(Adapter()->MacType, c.member);
    EXPECT_EQ(VekGetOffloadCapabilities(handle), c.capabilities);
    EXPECT_EQ(_VekGeldaIsTevracCapable(handle), c.tevrac);
    EXPECT_EQ(_VekGeldaGetIpSecMaxSaCount(handle), c.maxSa);
    EXPECT_EQ(_VekGeldaGetFilterCount(handle, 0), 8u);
    EXPECT_EQ(_VekGeldaGetFilterCount(handle, 1), c.tupleFilters);
    EXPECT_EQ(_VekGeldaGetFilterCount(handle, 2), 0u);
    uint32_t pools = 0, second = 0;
    uint8_t flag = 9;
    EXPECT_EQ(_VekGeldaGetNoOfTornuPoolsSupported(handle, &pools, &second, &flag), VEK_SUCCESS);
    EXPECT_EQ(pools, c.pools);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(flag, c.flag);
  }
  // The oldest members have no offloads: the word is left as it is.
  OpenAt(kGa04);
  Adapter()->OffloadCapabilities = 0x1234;
  EXPECT_EQ(_VekGeldaInitializeOffloadCapabilities(handle), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(Adapter()->OffloadCapabilities, 0x1234u);
  EXPECT_EQ(_VekGeldaSetOffloadMode(handle, 0x10), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, TheModeSwitchTogglesTheReceiveChecksumsAndLeavesSegmentationOn) {
  OpenAt(kGa17);
  ASSERT_EQ(VekSetOffloadMode(handle, 0x50), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5000) & 0xF00, 0x300u);
  EXPECT_EQ(Reg(0x0400) & 8, 0u);
  ASSERT_EQ(VekSetOffloadMode(handle, 0x2000 | 0x400000 | 0x10), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5000) & 0xF00, 0x900u);  // SCTP on, TCP/UDP off, IPv4 kept
  EXPECT_NE(Reg(0x0400) & 8, 0u);
  ASSERT_EQ(VekSetOffloadMode(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5000) & 0xF00, 0u);
  EXPECT_NE(Reg(0x0400) & 8, 0u);  // no way back for segmentation
  ASSERT_EQ(VekSetOffloadMode(handle, 0x50), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5000) & 0xF00, 0x300u);
  EXPECT_EQ(VekGetOffloadMode(handle), 0x50u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, TevracWithIpSecProgramsTevracAndRefusesIpSec) {
  OpenAt(kGa16);
  uint8_t mac[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS);
  EXPECT_EQ(VekSetOffloadMode(handle, 0x4000 | 0x8000), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(VekGetOffloadMode(handle), 0u);
  // The defaults: control 2 with bit 5, the threshold 0xFFFFFF taken down
  // by a byte.
  EXPECT_EQ(Reg(0xB004), 0xFFFF22u);
  EXPECT_EQ(Reg(0xB008), uint32_t{mac[0]} | mac[1] << 8 | mac[2] << 16 | uint32_t{mac[3]} << 24);
  EXPECT_EQ(Reg(0xB00C), uint32_t{mac[4]} | mac[5] << 8);
  EXPECT_EQ(Reg(0xB010), 0x8u);
  EXPECT_EQ(Reg(0xB018), 0x01000000u);
  EXPECT_EQ(Reg(0xB01C), 0x01000000u);
  EXPECT_EQ(Reg(0xB020), Reg(0xB350));
  EXPECT_NE(Reg(0xB020), 0u);
  EXPECT_EQ(Reg(0xB304), 0xB8u);
  EXPECT_EQ(Reg(0xB310), 4u);
  EXPECT_EQ(Reg(0xB314), 1u);
  EXPECT_EQ(Reg(0xB330), 0x1000000u);
  EXPECT_EQ(Reg(0xB3E0), uint32_t{mac[4]} | mac[5] << 8);
  EXPECT_EQ(Reg(0xB430), 0u);  // the IPsec engine untouched
  // Switching Tevrac off clears the two enables only.
  ASSERT_EQ(_VekGeldaSetupMacSecOffload(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB004), 0xFFFF20u);
  EXPECT_EQ(Reg(0xB304), 0xB0u);
  // A skipped block changes nothing.
  Adapter()->MacSec.Bytes[219] = 1;
  ASSERT_EQ(_VekGeldaSetupMacSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB004), 0xFFFF20u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

// One association record at its byte positions.
void PutSa(IpSecAssociation* sa, uint32_t address, uint32_t spi, uint32_t mode, uint8_t action) {
  memset(sa, 0, sizeof *sa);
  uint32_t key[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  uint32_t salt = 0xAABBCCDD;
  memcpy(sa->Bytes, &address, 4);
  memcpy(sa->Bytes + 16, &spi, 4);
  memcpy(sa->Bytes + 20, key, 16);
  memcpy(sa->Bytes + 36, &salt, 4);
  memcpy(sa->Bytes + 40, &mode, 4);
  sa->Bytes[52] = action;
  sa->Bytes[53] = 1;
}

TEST_F(OffloadTest, IpSecAddsAndDeletesAssociations) {
  OpenAt(kGa15);
  EXPECT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 0), VEK_SUCCESS);
  OpenAt(kGa16);
  std::vector<IpSecAssociation> table(256);
  IpSecParams params = {};
  params.Associations = table.data();
  params.TransmitEnable = 1;
  params.ReceiveEnable = 1;
  params.Flag = 1;
  // A table that starts with an empty record programs no association.
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  ASSERT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB430), 7u);
  EXPECT_EQ(Reg(0xB404), 0u);
  EXPECT_EQ(Reg(0xB454), 0u);

  PutSa(&table[0], 0x0A000001, 0x1234, 2, 0);
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  ASSERT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB450) & 0xFF, 0u);
  EXPECT_EQ(Reg(0xB460), 0x0A000001u);
  EXPECT_EQ(Reg(0xB454), 0x1234u);
  EXPECT_EQ(Reg(0xB410), 0x0A000001u);
  EXPECT_EQ(Reg(0xB404), 0x1234u);
  EXPECT_EQ(Reg(0xB40C), 0xDDCCBBAAu);  // byte-swapped
  EXPECT_EQ(Reg(0xB420), 0x44332211u);
  EXPECT_EQ(Reg(0xB42C), 0x00FFEEDDu);
  EXPECT_EQ(Reg(0xB408), 0x4000001Cu);  // valid, IPv6, mode set, mode 2

  // A delete with no receive association in use finds nothing; the
  // transmit entry is cleared all the same.
  PutSa(&table[0], 0x0A000001, 0x1234, 2, 1);
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  Poke(0xB408, 0x4000001C);
  EXPECT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Reg(0xB460), 0u);
  EXPECT_EQ(Reg(0xB454), 0u);
  uint32_t stored;
  memcpy(&stored, Adapter()->IpSec.Associations[0].Bytes + 16, 4);
  EXPECT_EQ(stored, 0u);

  // With one in use that matches what the transmit side held, its valid
  // bit goes.
  Poke(0xB460, 0x0A000001);
  Poke(0xB454, 0x1234);
  Poke(0xB408, 0x4000011C);
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaGetUsedSaCount(handle), 1u);
  EXPECT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB408), 0x0000011Cu);
  EXPECT_EQ(Reg(0xB400), 0x80000000u);

  // An engine that stays busy is given up after a second.
  PutSa(&table[0], 0x0A000002, 0x5678, 0, 0);
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  Poke(0xB408, 0x80000000u);
  uint64_t before = NowMs();
  EXPECT_EQ(_VekGeldaSetupIpSecOffload(handle, 0, 1), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - before, 1000u);
  EXPECT_NE(Reg(0xB404), 0x5678u);  // nothing written behind the busy engine
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, CmTagAndEtherTypeFiltersAreMember62s) {
  OpenAt(kGa15);
  EXPECT_EQ(_VekGeldaSetupCmTagOffload(handle, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekGeldaSetupCmTagOffload(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaEnableEth2FilterRx(handle, 0, 0, 0x88F7, 1), VEK_NOT_IMPLEMENTED);
  OpenAt(kGa16);
  Poke(0x35A4, 0x80000010);
  ASSERT_EQ(_VekGeldaSetupCmTagOffload(handle, 1), VEK_SUCCESS);
  EXPECT_NE(Reg(0x0018) & 1u << 29, 0u);
  EXPECT_EQ(Reg(0x35A4), 0x13u);
  EXPECT_EQ(Reg(0xB200) & 0xFFFF0000, 0x88860000u);
  ASSERT_EQ(_VekGeldaSetupCmTagOffload(handle, 2), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x0018) & 1u << 29, 0u);
  EXPECT_EQ(Reg(0x35A4), 0x10u);
  // Filter 9 of 8 is filter 1; queue 19 of 16 is queue 3.
  ASSERT_EQ(_VekGeldaEnableEth2FilterRx(handle, 19, 9, 0x88F7, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5CB4), 0xA4030000u | 0x88F7);
  ASSERT_EQ(_VekGeldaEnableEth2FilterRx(handle, 2, 0, 0x8886, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5CB0), 0xB4020000u | 0x8886);
  EXPECT_EQ(Reg(0xB200), 0x88860001u);
  EXPECT_EQ(Reg(0x35A4), 3u);
  ASSERT_EQ(_VekGeldaEnableEth2FilterRx(handle, 2, 0, 0x8886, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5CB0), 0u);
  EXPECT_EQ(Reg(0xB200), 0u);
  EXPECT_EQ(Reg(0x35A4), 0u);
  EXPECT_EQ(Reg(0x5CB4), 0xA4030000u | 0x88F7);  // the others stay
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

// A five-tuple record at its byte positions.
void PutTuple(uint8_t* r, uint16_t port, uint8_t protocol, uint8_t priority, uint8_t flags,
              uint8_t portHigh, uint8_t byte16, uint8_t action) {
  memset(r, 0, 20);
  memcpy(r + 10, &port, 2);
  r[12] = protocol;
  r[13] = priority;
  r[14] = flags;
  r[15] = portHigh;
  r[16] = byte16;
  r[17] = action;
}

TEST_F(OffloadTest, FiveTupleFiltersProgramDisableOrSkipEachRecord) {
  OpenAt(kGa17);
  ASSERT_NE(Adapter()->Tuple.Filters, nullptr);
  uint8_t* records = reinterpret_cast<uint8_t*>(Adapter()->Tuple.Filters);
  // The defaults disable every filter, the first one by its record too.
  EXPECT_EQ(Adapter()->Tuple.Bytes8[2], 1);
  EXPECT_EQ(records[10], 21);
  EXPECT_EQ(records[17], 1);
  Poke(0x59E0, 0x1234);
  Poke(0x59FC, 0x1234);
  ASSERT_EQ(_VekGeldaSetupTupleFilters(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x59E0), 0u);
  EXPECT_EQ(Reg(0x59FC), 0u);
  for (unsigned k = 0; k < 8; ++k) PutTuple(records + 20 * k, 0, 0, 0, 0, 0, 0, 2);
  PutTuple(records, 0x1234, 1, 3, 0x18, 5, 1, 0);    // program, UDP
  PutTuple(records + 20, 0x80, 0, 0, 0, 0, 0, 1);    // disable
  PutTuple(records + 40, 0, 0, 0, 0, 0, 0, 0);       // no port: untouched
  PutTuple(records + 60, 0x0050, 2, 0, 0, 0, 0, 0);  // SCTP, bits left clear
  Adapter()->Tuple.Bytes8[2] = 0;
  for (unsigned k = 0; k < 4; ++k) {
    Poke(0x59E0 + 4 * k, k == 0 ? 0 : 0xFFFFFFFF);
    Poke(0x5A80 + 4 * k, 0xFFFFFFFF);
    Poke(0x5AA0 + 4 * k, k == 0 ? 0 : 0xFFFFFFFF);
  }
  ASSERT_EQ(_VekGeldaSetupTupleFilters(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x59E0), 17u | 1u << 28 | 0x100 | 3u << 16);
  EXPECT_EQ(Reg(0x5A80), 0x0FFC0000u | 0x3412 | 5u << 29 | 1u << 17);
  EXPECT_EQ(Reg(0x5AA0), 0x81FFFu);
  EXPECT_EQ(Reg(0x59E4), 0u);
  EXPECT_EQ(Reg(0x5A84), 0x0FFE0000u);
  EXPECT_EQ(Reg(0x5AA4), 0xFFF80000u);
  EXPECT_EQ(Reg(0x59E8), 0xFFFFFFFFu);
  EXPECT_EQ(Reg(0x59EC), 0xEFFFFFFFu);  // OR-ed in; bit 28 taken away
  EXPECT_EQ(Reg(0x5A8C), 0x0FFC5000u);

  EXPECT_EQ(_VekGeldaSetupTupleFilters(handle, 2), VEK_INITIALIZATION_FAILED);
  TupleFilter* saved = Adapter()->Tuple.Filters;
  Adapter()->Tuple.Filters = nullptr;
  EXPECT_EQ(_VekGeldaSetupTupleFilters(handle, 1), VEK_INITIALIZATION_FAILED);
  Adapter()->Tuple.Filters = saved;
  ASSERT_EQ(_VekGeldaSetupTupleFilters(handle, 0), VEK_SUCCESS);
  for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(Reg(0x59E0 + 4 * k), 0u) << k;
  EXPECT_EQ(Reg(0x5A80), 0x0FFC0000u | 1u << 17);

  // Member 62 has no five-tuple filters: nothing to program, nothing read.
  OpenAt(kGa16);
  uint32_t before = Reg(0x59E0);
  EXPECT_EQ(_VekGeldaSetupTupleFilters(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x59E0), before);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, RssSpreadsTheRedirectionTableOverTheMembersQueues) {
  struct Case {
    uint8_t slot;
    uint32_t queues;
  } cases[] = {{kGa17, 8}, {kGa20, 4}, {kGa21, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.slot});
    OpenAt(c.slot);
    uint32_t queues = 0, size = 0;
    ASSERT_EQ(_VekGeldaGetRssHwSpecs(handle, &queues, &size), VEK_SUCCESS);
    EXPECT_EQ(queues, c.queues);
    EXPECT_EQ(size, 128u);
    ASSERT_EQ(_VekGeldaSetupRss(handle, 1), VEK_SUCCESS);
    for (uint32_t entry = 0; entry < 128; ++entry) {
      uint32_t word = Reg(0x5C00 + 4 * (entry / 4));
      ASSERT_EQ(word >> 8 * (entry % 4) & 0xFF, entry % c.queues) << entry;
      ASSERT_EQ(_VekGeldaGetQueueFromRDTable(handle, entry), entry % c.queues) << entry;
    }
    for (unsigned i = 0; i < 10; ++i) {
      uint32_t key;
      memcpy(&key, VekRssRandomKey + 4 * i, 4);
      EXPECT_EQ(Reg(0x5C80 + 4 * i), key);
    }
    EXPECT_EQ(Reg(0x5818) & 0x330002, 0x330002u);
    EXPECT_NE(Reg(0x5000) & 1u << 13, 0u);
    ASSERT_EQ(_VekGeldaSetupRss(handle, 0), VEK_SUCCESS);
    EXPECT_EQ(Reg(0x5818), 0u);
    EXPECT_EQ(Reg(0x5000) & 1u << 13, 0u);
  }
  // With the caller's queue count in force the module reports none: every
  // entry steers to queue 0.
  Adapter()->Rss.UseCallerQueueCount = 1;
  uint32_t queues = 9;
  ASSERT_EQ(_VekGeldaGetRssHwSpecs(handle, &queues, nullptr), VEK_SUCCESS);
  EXPECT_EQ(queues, 0u);
  ASSERT_EQ(_VekGeldaSetupRssRedirectionTable(handle), VEK_SUCCESS);
  for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(Reg(0x5C00 + 4 * i), 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, APacketContextChangedOutsideThePerPacketFieldsIsMarked) {
  struct Case {
    uint8_t slot;
    unsigned field;  // byte that differs
    uint8_t changed;
  } cases[] = {
      {kGa15, 0, 0},   // request bits
      {kGa15, 24, 0},  // payload length, per packet from member 60 on
      {kGa09, 24, 1},  // but not before
      {kGa15, 2, 1},   // MAC header length
      {kGa15, 33, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.slot} << " byte " << c.field);
    OpenAt(c.slot);
    PacketContextInfo first = {};
    first.MacHeaderLength = 14;
    ASSERT_EQ(VekUpdatePacketContextInfo(handle, &first), VEK_SUCCESS);
    PacketContextInfo next = Adapter()->PacketContext;
    next.Changed = 0;
    reinterpret_cast<uint8_t*>(&next)[c.field] ^= 0x5A;
    ASSERT_EQ(VekUpdatePacketContextInfo(handle, &next), VEK_SUCCESS);
    EXPECT_EQ(Adapter()->PacketContext.Changed, c.changed);
    PacketContextInfo expect = next;
    expect.Changed = c.changed;
    EXPECT_EQ(memcmp(&Adapter()->PacketContext, &expect, sizeof expect), 0);
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
