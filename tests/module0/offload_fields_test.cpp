// The offload fields module 0 puts into extended and advanced transmit
// descriptors and their context descriptors, the receive checks that read
// the features back, and receive filtering: promiscuous modes, VLAN
// filtering, receive addresses and their pools, the member-62 arbiter.

#include <string.h>

#include "tests/module0/offload_fixture.h"

namespace geldatest {
namespace {

// A TCP/IPv4 frame's context: 14-byte MAC header, 20-byte IP and TCP
// headers, the IP checksum 10 bytes into the IP header, the L4 checksum
// span 34 to 36, MSS 1460 and 3000 bytes of payload, a 16-byte trailer.
PacketContextInfo Context(uint16_t request, uint16_t l4Type) {
  PacketContextInfo p = {};
  p.KindFlags = request;
  p.MacHeaderLength = 14;
  p.IpHeaderLength = 20;
  p.IpType = 1;
  p.L4HeaderLength = 20;
  p.L4Type = l4Type;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&p);
  bytes[12] = 1;
  bytes[14] = 36;
  bytes[16] = 34;
  uint16_t ipChecksumOffset = 10;
  memcpy(bytes + 26, &ipChecksumOffset, 2);
  p.MaximumSegmentSize = 1460;
  p.PayloadLength = 3000;
  p.TrailerLength = 16;
  return p;
}

TEST_F(OffloadTest, TheFillersPutEachModesFieldsIntoTheDescriptors) {
  struct Case {
    const char* name;
    uint8_t slot;
    uint32_t mode;
    uint16_t request, l4Type;
    uint32_t saMode;
    bool legacyQueue;
    VekStatus status;
    bool needed;
    uint32_t d[4], c[4];
  } cases[] = {
      {"no transmit offload",
       kGa09,
       0x50,
       0x13,
       1,
       0,
       false,
       0,
       false,
       {0, 0, 0x2B100000, 0},
       {0, 0, 0, 0}},
      {"extended segmentation",
       kGa09,
       0x2055,
       0x13,
       1,
       0,
       false,
       0,
       true,
       {0, 0, 0x2F100000, 0x300},
       {0x0021180E, 0x2422, 0x67000BB8, 0x05B43600}},
      {"extended checksums",
       kGa09,
       0x51,
       0x01,
       2,
       0,
       false,
       0,
       true,
       {0, 0, 0x2B100000, 0x100},
       {0x0021180E, 0x2422, 0x22000000, 0}},
      {"segmentation mode, request without it",
       kGa09,
       0x2055,
       0x01,
       1,
       0,
       false,
       0,
       false,
       {0, 0, 0x2B100000, 0},
       {0, 0, 0, 0}},
      {"advanced segmentation",
       kGa15,
       0x2001,
       0x11,
       1,
       0,
       false,
       0,
       true,
       {0, 0, 0xAB300000, 0x02EE0300},
       {0x1C14, 0, 0x20200E00, 0x05B41400}},
      {"advanced checksums, SCTP",
       kGa15,
       0x0001,
       0x01,
       2,
       0,
       false,
       0,
       true,
       {0, 0, 0x2B300000, 0x300},
       {0x1C14, 0, 0x20201400, 0}},
      {"legacy queue",
       kGa15,
       0x2001,
       0x11,
       1,
       0,
       true,
       0,
       false,
       {0, 0, 0x2B300000, 0},
       {0, 0, 0, 0}},
      {"IPsec, association mode 2",
       kGa16,
       0x8000,
       0,
       1,
       2,
       false,
       0,
       true,
       {0, 0, 0x2B300000, 0x400},
       {0x1C14, 0, 0x20206C10, 0}},
      {"IPsec, association mode 1",
       kGa16,
       0x8000,
       0,
       1,
       1,
       false,
       0,
       true,
       {0, 0, 0x2B300000, 0x400},
       {0x1C14, 0, 0x20202C10, 0}},
      {"Tevrac", kGa16, 0x4000, 0, 1, 0, false, 0, false, {0, 0, 0x2B340000, 0}, {0, 0, 0, 0}},
      {"time sync and CM tag",
       kGa16,
       0x90000,
       0,
       1,
       0,
       false,
       0,
       true,
       {0, 0, 0x2B380000, 0x80},
       {0, 0, 0x20200000, 0}},
      {"time sync without the feature",
       kGa09,
       0x10000,
       0,
       1,
       0,
       false,
       VEK_NOT_IMPLEMENTED,
       false,
       {0, 0, 0x2B100000, 0},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenAt(c.slot);
    ASSERT_EQ(_VekGeldaSetTxDescriptorType(handle, c.legacyQueue ? 0 : 1), VEK_SUCCESS);
    std::vector<IpSecAssociation> table(256);
    memcpy(table[0].Bytes + 40, &c.saMode, 4);
    IpSecParams params = {};
    params.Associations = table.data();
    if (c.slot == kGa16) {
      ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
    }
    Adapter()->OffloadMode = c.mode;
    Adapter()->PacketContext = Context(c.request, c.l4Type);
    bool advanced = Adapter()->MacType >= 60;
    VEK_DESCRIPTOR d = Descriptor(0, 0, advanced ? 0x2B300000 : 0x2B100000, 0);
    VEK_DESCRIPTOR context = Descriptor(0, 0, 0, 0);
    bool needed = !c.needed;
    EXPECT_EQ(_VekGeldaSetupHwOffloadInDesc(handle, 0, &d, &context, &needed), c.status);
    EXPECT_EQ(needed, c.needed);
    for (unsigned n = 0; n < 4; ++n) {
      EXPECT_EQ(Word(d, n), c.d[n]) << "data dword " << n;
      EXPECT_EQ(Word(context, n), c.c[n]) << "context dword " << n;
    }
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, TheFillersRefuseMembersAndMissingDescriptors) {
  OpenAt(kGa15);
  VEK_DESCRIPTOR d = Descriptor(0, 0, 0, 0), c = Descriptor(0, 0, 0, 0);
  bool needed = true;
  EXPECT_EQ(_VekGeldaSetupExtDescTxOffload(handle, 0, &d, &c), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaSetupIpSecInDesc(handle, 0, &d, &c), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaSetupMacSecInDesc(handle, 0, &d), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaSetupCmTagOffloadInDesc(handle, 0, &d, &c), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(Word(c, 2), 0x20200000u);  // the context kind is set all the same
  OpenAt(kGa09);
  EXPECT_EQ(_VekGeldaSetupAdvDescTxOffload(handle, 0, &d, &c, &needed), VEK_NOT_IMPLEMENTED);
  EXPECT_FALSE(needed);
  OpenAt(kGa16);
  EXPECT_EQ(_VekGeldaSetupIpSecInDesc(handle, 0, &d, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaSetupIpSecInDesc(handle, 0, nullptr, &c), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, TheReceiveChecksDecodeTheirFeatureOrPassItOn) {
  typedef VekStatus (*Check)(VekAdapterHandle, uint32_t, VEK_DESCRIPTOR*, uint32_t*);
  const Check rss = _VekGeldaCheckRssInRxDesc, ipsec = _VekGeldaCheckIpSecInRxDesc,
              tevrac = _VekGeldaCheckTevracInRxDesc;
  constexpr uint32_t kSec = 1u << 17;
  constexpr VekStatus kNext = VEK_FEATURE_NOT_ENABLED_IN_HW;
  struct Case {
    const char* name;
    uint8_t slot;
    Check check;
    uint32_t w0, w1, w2;
    VekStatus status;
    uint32_t flags;  // beyond the 0x1 already there
  } cases[] = {
      {"RSS type 2", kGa17, rss, 0x2, 0xDEADBEEF, 0, 0, 2u << 23},
      {"RSS without a type", kGa17, rss, 0x0, 0xDEADBEEF, 0, kNext, 0},
      {"RSS before member 64", kGa16, rss, 0x2, 0xDEADBEEF, 0, kNext, 0},
      {"IPsec good", kGa16, ipsec, 0x1000, 0, kSec, 0, 0x10000},
      {"IPsec bit 27", kGa16, ipsec, 0x2000, 0, kSec | 1u << 27, 0, 0x20000},
      {"IPsec bit 28", kGa16, ipsec, 0x3000, 0, kSec | 1u << 28, 0, 0x40000},
      {"IPsec without a security kind", kGa16, ipsec, 0, 0, kSec, kNext, 0},
      {"IPsec on member 64", kGa17, ipsec, 0x1000, 0, kSec, kNext, 0},
      {"Tevrac not secured", kGa16, tevrac, 0, 0, 0, kNext, 0},
      {"Tevrac good", kGa16, tevrac, 0, 0, kSec, 0, 0x1000},
      {"Tevrac bit 28", kGa16, tevrac, 0, 0, kSec | 1u << 28, 0, 0x4000},
      {"Tevrac on member 64", kGa17, tevrac, 0x01000000, 0, kSec, kNext, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenAt(c.slot);
    Adapter()->LastRssHash = 0;
    VEK_DESCRIPTOR d = Descriptor(c.w0, c.w1, c.w2, 0);
    uint32_t flags = 1;
    EXPECT_EQ(c.check(handle, 0, &d, &flags), c.status);
    EXPECT_EQ(flags, 1 | c.flags);
    EXPECT_EQ(Adapter()->LastRssHash, c.check == rss && c.status == 0 ? c.w1 : 0u);
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, PromiscuousBadPacketAndVlanFilteringSetTheirBits) {
  OpenAt(kGa17);
  Poke(0x0100, 0x8018 | 2);
  struct Mode {
    uint32_t bits, rctl;
  } modes[] = {{0, 2}, {1, 0xA}, {2, 0x12}, {4, 0x8002}, {7, 0x801A}};
  for (const Mode& m : modes) {
    ASSERT_EQ(VekSetPromiscuousMode(handle, m.bits), VEK_SUCCESS);
    EXPECT_EQ(Reg(0x0100), m.rctl) << m.bits;
  }
  ASSERT_EQ(_VekGeldaSetStoreBadPacket(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x0100), 0x801Eu);
  ASSERT_EQ(_VekGeldaSetStoreBadPacket(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x0100), 0x801Au);

  Poke(0x0100, 1u << 19);
  ASSERT_EQ(_VekGeldaSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  EXPECT_NE(Reg(0x0000) & 1u << 30, 0u);
  EXPECT_EQ(Reg(0x0100) & 3u << 18, 1u << 18);
  EXPECT_EQ(Reg(0x5600), 0xFFFFFFFFu);
  EXPECT_EQ(Reg(0x5604), 0u);
  EXPECT_EQ(Reg(0x5600 + 4 * 127), 0xAAAAAAAAu);
  struct Id {
    uint32_t id;
    uint8_t enabled;
  } ids[] = {{5, 1}, {33, 0}, {64, 1}, {127 * 32, 0}, {127 * 32 + 1, 1}, {4096 + 5, 1}};
  for (const Id& v : ids) EXPECT_EQ(_VekGeldaIsVlanIdEnabled(handle, v.id), v.enabled) << v.id;
  ASSERT_EQ(_VekGeldaSetupVlanFiltering(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x0000) & 1u << 30, 0u);
  EXPECT_EQ(Reg(0x0100) & 1u << 18, 0u);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(Reg(0x5600 + 4 * i), 0u) << i;
  EXPECT_EQ(_VekGeldaIsVlanIdEnabled(handle, 5), 0);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, ReceiveAddressesCarryTheirPools) {
  // Entries from 16 on sit in the second block.
  struct Case {
    uint8_t slot;
    uint32_t index, low, field;
    uint64_t pool;
  } cases[] = {{kGa16, 16, 0x54E0, 0x24, 5},
               {kGa16, 16, 0x54E0, 0, 0},
               {kGa16, 23, 0x5518, 0xFF, 7},
               {kGa15, 3, 0x5418, 0x24, 0x24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.slot} << " entry " << c.index);
    OpenAt(c.slot);
    Poke(c.low, 0x33221100);
    Poke(c.low + 4, 0x80000000u | c.field << 18 | 0x5544);
    uint8_t address[6] = {};
    uint64_t pool = 99;
    uint8_t valid = 0;
    ASSERT_EQ(VekGetRarEntry(handle, c.index, address, &pool, &valid), VEK_SUCCESS);
    const uint8_t expect[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(memcmp(address, expect, 6), 0);
    EXPECT_EQ(pool, c.pool);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(
        _VekGeldaGetRarEntry(handle, VekGetNumberOfRarEntries(handle), address, nullptr, nullptr),
        VEK_INVALID_PARAMETER);
  }
  // The address limits of _VekGeldaSetMacAddress.
  uint8_t address[6] = {0x02, 0, 0, 0, 0, 0x10};
  EXPECT_EQ(_VekGeldaSetMacAddress(handle, 7, address), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaSetMacAddress(handle, 8, address), VEK_INVALID_PARAMETER);
  OpenAt(kGa16);
  EXPECT_EQ(_VekGeldaSetMacAddress(handle, 23, address), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaSetMacAddress(handle, 24, address), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, ClassificationSpreadsTheAddressesOverThePools) {
  const uint8_t address[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x09};
  uint8_t copy[6];
  memcpy(copy, address, 6);
  OpenAt(kGa18);  // member 65, eight pools, one bit each
  ASSERT_EQ(VekSetRarEntry(handle, copy, 9), VEK_SUCCESS);
  ASSERT_EQ(_VekGeldaSetHwMacAddressPacketClassification(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5818) & 7, 3u);
  EXPECT_EQ(Reg(0x581C), 0u);
  EXPECT_EQ(Reg(0x5404 + 8 * 9) & 0x83FC0000, 0x80000000u | 1u << 19);
  EXPECT_EQ(Reg(0x5404 + 8 * 2) & 0x83FC0000, 0x80000000u | 1u << 20);
  struct Queue {
    uint32_t queue;
    uint8_t served;
  } queues[] = {{1, 1}, {9, 1}, {2, 0}};
  for (const Queue& q : queues) {
    EXPECT_EQ(VekCheckMacAdrForQueue(handle, copy, q.queue), q.served) << q.queue;
  }
  uint8_t other[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x0A};
  EXPECT_EQ(VekCheckMacAdrForQueue(handle, other, 1), 0);
  ASSERT_EQ(_VekGeldaSetHwMacAddressPacketClassification(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5818) & 7, 0u);

  OpenAt(kGa15);  // member 60, four pools by number
  ASSERT_EQ(_VekGeldaSetHwMacAddressPacketClassification(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5404 + 8 * 5) & 0x83FC0000, 0x80000000u | 1u << 18);
  EXPECT_EQ(Reg(0x5404 + 8 * 7) & 0x83FC0000, 0x80000000u | 3u << 18);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTest, TheArbiterSplitsTheFifosOnMember62Only) {
  OpenAt(kGa16);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  uint32_t count = 0;
  ASSERT_EQ(_VekGeldaSetHwDceArbiterConfiguration(handle, 1, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Reg(0x3404), 0x140014u);
  EXPECT_EQ(Reg(0x2404), 0x200020u);
  EXPECT_NE(Reg(0x0018) & 1u << 29, 0u);
  EXPECT_NE(Reg(0x5818) & 1, 0u);
  GeldaAdapterInterface* block = _VekGeldaInterface(Adapter());
  EXPECT_EQ(block->TxControl[8].DescriptorType, 1u);
  EXPECT_EQ(block->CurrentTxQueue, 8u);
  EXPECT_EQ(block->CurrentRxQueue, 8u);
  EXPECT_NE(block->RxControl[8].Ring, nullptr);
  ASSERT_EQ(_VekGeldaSetHwDceArbiterConfiguration(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(block->CurrentRxQueue, 0u);
  EXPECT_EQ(block->RxControl[8].Ring, nullptr);

  OpenAt(kGa15);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  count = 0;
  uint32_t before = Reg(0x3404);
  ASSERT_EQ(_VekGeldaSetHwDceArbiterConfiguration(handle, 1, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Reg(0x3404), before);
  EXPECT_EQ(_VekGeldaInterface(Adapter())->CurrentTxQueue, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
