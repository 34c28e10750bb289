// Receive filters and shaping of module-3 adapters: 5-tuple and Ethertype
// filter registers, the RSS redirection table and key, link modes through
// AUTOC and AUTOC2, the physical function's mail, and the small register
// operations (FCoE redirection, double VLAN, throttling, packet context).

#include <string.h>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class FiltersTest : public TervoTest {
 public:
  void OpenPreset(const char* preset) {
    Start(preset);
    OpenOk();
  }
  // The register writes from a mark on.
  std::vector<std::pair<uint32_t, uint32_t>> WritesSince(size_t mark) {
    auto all = nic->WriteSequence();
    return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
  }
};

TEST_F(FiltersTest, TupleFilterRegisters) {
  OpenPreset("tervo-ta02-sfp");
  std::vector<TervoTupleFilter> filters(128);
  TervoTupleFilter& f = filters[3];
  f.SourceAddress = 0x0100000A;  // 10.0.0.1 as it lies in memory
  f.DestinationAddress = 0x0200000A;
  f.SourcePort = 0x3412;
  f.DestinationPort = 0x7856;
  f.Protocol = 2;
  f.Queue = 0x85;  // 7 bits
  f.Mask = 0x1F;
  f.Priority = 3;
  f.PoolMask = 1;
  filters[4] = f;
  filters[4].Action = 1;  // disabled
  filters[5] = f;
  filters[5].SourceAddress = 0;  // no source: left alone
  filters[6] = f;
  filters[6].Action = 2;  // left alone
  TupleParams params = {};
  params.Filters = reinterpret_cast<TupleFilter*>(filters.data());
  ASSERT_EQ(VekSetTupleParams(handle, &params, 1), VEK_SUCCESS);
  for (uint32_t i : {3u, 4u, 5u, 6u}) nic->Set(0xE800 + 4 * i, 0x80000001 | 0x0FE00000);
  nic->Set(0xE604 + 0xC, 0x1234);  // filter 4's control, which the disable clears

  ASSERT_EQ(_VekTervoSetupTupleFilters(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xE00C), 0x0A000001u);
  EXPECT_EQ(nic->Get(0xE20C), 0x0A000002u);
  EXPECT_EQ(nic->Get(0xE40C), 0x56781234u);
  EXPECT_EQ(nic->Get(0xE60C), 0x2 | 3 << 2 | 0x1Fu << 25 | 0x40000000 | 0x80000000);
  EXPECT_EQ(nic->Get(0xE80C), 0x80000001 | 0x05u << 21) << "the queue field alone replaced";
  EXPECT_EQ(nic->Get(0xE810), 0x80000001u) << "filter 4 disabled: queue field cleared";
  EXPECT_EQ(nic->Get(0xE610), 0u);
  EXPECT_TRUE(nic->Writes(0xE014).empty());
  EXPECT_TRUE(nic->Writes(0xE018).empty());

  EXPECT_EQ(_VekTervoSetupTupleFilters(handle, 2), VEK_INITIALIZATION_FAILED);
  ASSERT_EQ(_VekTervoSetupTupleFilters(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xE60C), 0u);
  EXPECT_EQ(nic->Get(0xE00C), 0u);
  EXPECT_EQ(nic->Get(0xE9FC), 0u) << "all 128";
}

TEST_F(FiltersTest, TupleModeOneWithoutFiltersIsRefused) {
  OpenPreset("tervo-ta02-sfp");
  EXPECT_EQ(_VekTervoSetupTupleFilters(handle, 1), VEK_INITIALIZATION_FAILED);
}

TEST_F(FiltersTest, EthertypeFilters) {
  OpenPreset("tervo-ta02-sfp");
  uint32_t queues = Block()->RxQueueCount;
  ASSERT_GT(queues, 5u);
  // Filter 9 is filter 1; the queue wraps at the queue count.
  nic->Set(0xEC04, 0x0000FFFF | 0x7F0000);
  ASSERT_EQ(_VekTervoEnableEth2FilterRx(handle, static_cast<uint8_t>(queues + 5), 9, 0x88F7, 1),
            VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x512C), 0x800088F7u);
  EXPECT_EQ(nic->Get(0xEC04), 0x8005FFFFu);
  EXPECT_TRUE(nic->Writes(0x5128).empty());
  // The congestion-notification Ethertype also tags frames.
  nic->Set(0x4A90, 0x80001234);
  ASSERT_EQ(_VekTervoEnableEth2FilterRx(handle, 2, 0, 0x8886, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5128), 0x90008886u);
  EXPECT_EQ(nic->Get(0x8B00) & 0x88860000, 0x88860000u);
  EXPECT_EQ(nic->Get(0x4A90), 0x000012FFu);
  EXPECT_EQ(nic->Get(0xEC00), 0x80020000u);
  ASSERT_EQ(_VekTervoEnableEth2FilterRx(handle, 2, 0, 0x8886, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5128), 0u);
  EXPECT_EQ(nic->Get(0x8B00), 0u);
  EXPECT_EQ(nic->Get(0x4A90), 0u);
  // Without receive queues there are no filters.
  Block()->RxQueueCount = 0;
  EXPECT_EQ(_VekTervoEnableEth2FilterRx(handle, 0, 0, 0x88F7, 1), VEK_NOT_IMPLEMENTED);
  Block()->RxQueueCount = queues;
}

TEST_F(FiltersTest, RssTableKeyAndQueueLookup) {
  struct Case {
    const char* preset;
    uint32_t registers;
  } cases[] = {{"tervo-ta02-sfp", 32}, {"tervo-ta05-copper", 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    OpenPreset(c.preset);
    nic->Set(0x5818, 0x5);
    ASSERT_EQ(_VekTervoSetupRss(handle, 1), VEK_SUCCESS);
    // 16 queues: every group of 16 entries is 0-15 again.
    for (uint32_t r = 0; r < c.registers; ++r) {
      uint32_t reg = r < 32 ? 0x5C00 + 4 * r : 0xEE00 + 4 * r;
      uint32_t q = (4 * r) % 16;
      ASSERT_EQ(nic->Get(reg), q | (q + 1) << 8 | (q + 2) << 16 | (q + 3) << 24) << r;
    }
    EXPECT_TRUE(nic->Writes(0xEE00 + 4 * c.registers).empty());
    EXPECT_EQ(nic->Get(0x5818), 0x338005u | 1);
    for (uint32_t i = 0; i < 10; ++i) {
      const uint8_t* k = VekRssRandomKey + 4 * i;
      EXPECT_EQ(nic->Get(0x5C80 + 4 * i),
                k[0] | k[1] << 8 | k[2] << 16 | static_cast<uint32_t>(k[3]) << 24);
    }
    EXPECT_EQ(nic->Get(0x5000) & 0x2000, 0x2000u);
    ASSERT_EQ(_VekTervoSetupRss(handle, 0), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x5818), 0u);
    EXPECT_EQ(nic->Get(0x5000) & 0x2000, 0u);
    Release();
  }
  // Modes 10 and 11 in the low half keep bit 0 as it is.
  OpenPreset("tervo-ta02-sfp");
  nic->Set(0x5818, 10);
  ASSERT_EQ(_VekTervoSetupRss(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5818), 0x338000u | 10);
  // Entry 6 is byte 2 of the second register.
  nic->Set(0x5C04, 0x0F0A0000);
  EXPECT_EQ(_VekTervoGetQueueFromRDTable(handle, 6), 0xAu);
  EXPECT_EQ(_VekTervoGetQueueFromRDTable(handle, 7), 0xFu);
}

// Link modes of ta02: what each code writes to AUTOC and AUTOC2, and the
// code read back.
TEST_F(FiltersTest, Ta02LinkModesThroughAutoc) {
  OpenPreset("tervo-ta02-sfp");
  struct Case {
    uint32_t code;
    uint32_t autoc;   // with bits 15:13 and 9:7 cleared before
    uint32_t serial;  // AUTOC2 bits 17:16, 4: unchanged
  } cases[] = {
      {6, 0x2000, 4},  {7, 0x2100, 4},  {12, 0x2080, 4}, {14, 0x0000, 4}, {15, 0x4000, 4},
      {16, 0x6000, 2}, {17, 0x6000, 0}, {18, 0x6000, 1}, {19, 0x8280, 0}, {20, 0xC280, 0},
      {21, 0xE280, 0}, {22, 0xA200, 4}, {23, 0xA000, 4}, {24, 0x0200, 4}, {25, 0x4200, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // From a known start: the saved words as the last change left them.
    Hw()->mac.orig_autoc = 0x00010000;
    Hw()->mac.orig_autoc2 = 0x00030000 | 0x4;
    Hw()->mac.link_mode_set = 1;
    size_t mark = nic->WriteSequence().size();
    ASSERT_EQ(_VekTervoSetLinkMode(handle, c.code), VEK_SUCCESS);
    uint32_t serial = c.serial == 4 ? 0x30000 : c.serial << 16;
    EXPECT_EQ(Hw()->mac.orig_autoc, 0x00010000 | c.autoc);
    EXPECT_EQ(Hw()->mac.orig_autoc2, serial | 0x4);
    // AUTOC2 goes first, then AUTOC with the restart bit, then the pipeline
    // reset rewrites AUTOC.
    auto writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(0x42A8u, serial | 0x4));
    EXPECT_EQ(writes[1], std::make_pair(0x42A0u, 0x00010000 | c.autoc | 0x1000));
    size_t autocWrites = 0;
    for (const auto& w : writes) autocWrites += w.first == 0x42A0 ? 1 : 0;
    EXPECT_GE(autocWrites, 2u) << "the pipeline was reset";
    EXPECT_EQ(_VekTervoGetLinkMode(handle), c.code);
  }
  // The first change starts from the registers; a second one from what the
  // first wrote, whatever the register holds meanwhile.
  Hw()->mac.link_mode_set = 0;
  nic->Set(0x42A0, 0x0001E380);
  ASSERT_EQ(_VekTervoSetLinkMode(handle, 7), VEK_SUCCESS);
  EXPECT_EQ(Hw()->mac.orig_autoc, 0x00012300u);
  nic->Set(0x42A0, 0xFFFFFFFF);
  ASSERT_EQ(_VekTervoSetLinkMode(handle, 99), VEK_SUCCESS) << "an unknown code only clears";
  EXPECT_EQ(Hw()->mac.orig_autoc, 0x00010300u);
  EXPECT_EQ(_VekTervoSetLinkMode(ForgedHandleForTervo(), 6), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekTervoGetLinkMode(ForgedHandleForTervo()), 0u);
}

// ta01: AUTOC alone with the restart bit, no AUTOC2 and no pipeline reset.
TEST_F(FiltersTest, Ta01LinkModes) {
  OpenPreset("tervo-ta01");
  struct Case {
    uint32_t code, autoc;
  } cases[] = {{6, 0x2000}, {7, 0x2100},  {12, 0x2080}, {8, 0x8280},
               {9, 0xC280}, {13, 0x0200}, {10, 0x0000}, {11, 0x4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Hw()->mac.orig_autoc = 0x00010000;
    Hw()->mac.link_mode_set = 1;
    size_t mark = nic->WriteSequence().size();
    ASSERT_EQ(_VekTervoSetLinkMode(handle, c.code), VEK_SUCCESS);
    auto writes = WritesSince(mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(0x42A0u, 0x00011000u | c.autoc));
    EXPECT_EQ(_VekTervoGetLinkMode(handle), c.code);
  }
  uint32_t codes[16] = {}, count = 0;
  ASSERT_EQ(_VekTervoGetSupportedLinkMode(handle, codes, &count), VEK_SUCCESS);
  const uint32_t ta01[] = {6, 7, 8, 9, 10, 11, 12, 13};
  ASSERT_EQ(count, 8u);
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(codes[i], ta01[i]) << i;
}

TEST_F(FiltersTest, SupportedLinkModesAndTheirNames) {
  OpenPreset("tervo-ta02-sfp");
  uint32_t codes[32] = {};
  uint32_t count = 0;
  ASSERT_EQ(_VekTervoGetSupportedLinkMode(handle, codes, &count), VEK_SUCCESS);
  const uint32_t ta02[] = {6, 7, 22, 23, 24, 25, 14, 15, 16, 17, 18, 19, 20, 21, 12};
  ASSERT_EQ(count, 15u);
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(codes[i], ta02[i]) << i;
  bool named = false;
  for (const LinkModeEntry& e : Global_LinkModeStruct)
    if (e.Used && e.Code == 16) named = strcmp(e.Name, "SFI 10gb Serial No Backplane AN") == 0;
  EXPECT_TRUE(named);
  // Through the framework: a listed mode is set, the current one is not set again.
  count = 15;
  ASSERT_EQ(VekGetSupportedLinkModes(handle, codes, &count), VEK_SUCCESS);
  ASSERT_EQ(VekSetLinkMode(handle, 17), VEK_SUCCESS);
  EXPECT_EQ(VekGetLinkMode(handle), 17u);
  Release();

  OpenPreset("tervo-ta04-copper");
  count = 5;
  EXPECT_EQ(_VekTervoGetSupportedLinkMode(handle, codes, &count),
            VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Record()->Functions.SetLinkMode, nullptr);
}

TEST_F(FiltersTest, PhysicalFunctionMail) {
  OpenPreset("tervo-ta02-sfp");
  struct {
    uint16_t vf, size;
    uint32_t data[4];
  } mail = {2, 3, {0x11, 0x22, 0x33, 0}};
  ASSERT_EQ(VekSendVirtualMail(handle, &mail), VEK_SUCCESS);
  EXPECT_EQ(nic->MailboxWord(2, 0), 0x11u);
  EXPECT_EQ(nic->MailboxWord(2, 2), 0x33u);
  EXPECT_EQ(nic->MailboxOf(2).vfBits & 0x10, 0x10u) << "the VF was told";

  // A VF's message: its words in the memory and its event bit, for VF 18
  // in the second event register.
  for (uint32_t i = 0; i < 3; ++i) nic->Set(0x13000 + 0x40 * 18 + 4 * i, 0xA0 + i);
  nic->Set(0x710, 1u << 18);  // VF 2's acknowledge: not VF 18's message
  nic->Set(0x714, 1u << 2);
  decltype(mail) in = {18, 3, {0, 0, 0, 0}};
  ASSERT_EQ(VekReceiveVirtualMail(handle, &in), VEK_SUCCESS);
  EXPECT_EQ(in.data[0], 0xA0u);
  EXPECT_EQ(in.data[2], 0xA2u);
  EXPECT_EQ(nic->Get(0x714), 0u) << "the event taken";

  // Nothing more comes: 1,000 tries 5 ms apart.
  uint64_t start = NowUs();
  EXPECT_EQ(VekReceiveVirtualMail(handle, &in), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 5000000u);
}

TEST_F(FiltersTest, SmallRegisterOperations) {
  OpenPreset("tervo-ta02-sfp");
  // FCoE redirection: 8 entries before ta05; a disable that completed
  // succeeds.
  nic->Set(0xEC08, 0xFFFFFFFF);
  ASSERT_EQ(_VekTervoEnableRxFcoeFiltering(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xED2C), 7u);
  EXPECT_TRUE(nic->Writes(0xED30).empty());
  EXPECT_EQ(nic->Get(0x5130), 0x88008906u);
  EXPECT_EQ(nic->Get(0xEC08), 0x7BFFFFFFu);
  EXPECT_EQ(nic->Get(0xED00), 1u);
  EXPECT_EQ(_VekTervoEnableRxFcoeFiltering(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xED2C), 0u);
  EXPECT_EQ(nic->Get(0x5130), 0x88008906u & 0x77FF76F9u);
  EXPECT_EQ(_VekTervoEnableRxFcoeFiltering(ForgedHandleForTervo(), 1), VEK_INVALID_PARAMETER);

  // Double VLAN: nothing is written when both bits already say so.
  ASSERT_EQ(_VekTervoEnableDoubleVlanTag(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x4A80) & 0x8, 0x8u);
  EXPECT_EQ(nic->Get(0x18) & 0x4000000, 0x4000000u);
  size_t writes = nic->Writes(0x4A80).size();
  ASSERT_EQ(_VekTervoEnableDoubleVlanTag(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x4A80).size(), writes);
  ASSERT_EQ(_VekTervoEnableDoubleVlanTag(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x18) & 0x4000000, 0u);

  // Throttling: the interval at bit 3; vectors above 23 in the second bank.
  ASSERT_EQ(_VekTervoStartInterruptThrottleTimer(handle, 3, 0x1FF), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x82C), 0xFF8u);
  ASSERT_EQ(_VekTervoStartInterruptThrottleTimer(handle, 24, 0x3FFF), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x122A0 + 96), 0x1FFF8u & 0xFFFF0FF8u);

  // The descriptor caches in 32-bit words: receive first, transmit after.
  uint32_t start = 1, end = 1;
  ASSERT_EQ(_VekTervoGetDescriptorCacheRange(handle, 0, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, Block()->RxDescriptorCacheSize / 4);
  ASSERT_EQ(_VekTervoGetDescriptorCacheRange(handle, 1, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, Block()->RxDescriptorCacheSize / 4);
  EXPECT_EQ(end, (Block()->RxDescriptorCacheSize + Block()->TxDescriptorCacheSize) / 4);

  // A receive-address entry beyond the table is refused.
  uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
  uint32_t entries = _VekTervoGetNumberOfRarEntries(handle);
  EXPECT_EQ(_VekTervoSetMacAddress(handle, entries, mac), VEK_INVALID_PARAMETER);
  ASSERT_EQ(_VekTervoSetMacAddress(handle, 3, mac), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5418), 0x03020102u);
  EXPECT_EQ(nic->Get(0x541C), 0x80000504u);
}

TEST_F(FiltersTest, DcbArbitersAndInterrupts) {
  OpenPreset("tervo-ta02-sfp");
  nic->Set(0x2430, 0x41);
  uint32_t classes = 0;
  (void)_VekTervoTa02SetHwDcbArbiterConfiguration(handle, 1, &classes);
  EXPECT_EQ(classes, 8u);
  EXPECT_EQ(nic->Get(0x2430), 0x1u);
  EXPECT_EQ(nic->Get(0x5818) & 0x2, 0x2u);
  EXPECT_EQ(nic->Get(0x8120) & 0xD, 0xDu);
  // Priority i to class i, three bits each.
  EXPECT_EQ(nic->Get(0x3020), 0x00FAC688u);
  EXPECT_EQ(nic->Get(0xC800), 0x00FAC688u);
  classes = 0;
  (void)_VekTervoTa02SetHwDcbArbiterConfiguration(handle, 0, &classes);
  EXPECT_EQ(classes, 8u);
  EXPECT_EQ(nic->Get(0x2430), 0x41u);
  EXPECT_EQ(nic->Get(0x3020), 0u);
  EXPECT_EQ(nic->Get(0xC800), 0u);

  // Interrupts off: causes masked and cleared, then back on.
  ASSERT_EQ(_VekTervoSetInterrupts(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x810).back(), 0u);
  EXPECT_EQ(nic->Writes(0x888).back(), 0xFFFFFFFFu);
  EXPECT_EQ(nic->Writes(0x11068).back(), 0xFFFFFu);
  ASSERT_EQ(_VekTervoSetInterrupts(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x880).back(), 0xFFFFFFFFu);

  // Wake-up filters and status; the VXLAN port of ta05 and later.
  ASSERT_EQ(VekSetWakeUpFilters(handle, 0x3F), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x5808), 0x3Fu);
  nic->Set(0x5810, 0x4);
  uint32_t wake = 0;
  ASSERT_EQ(VekGetWakeUpStatus(handle, &wake), VEK_SUCCESS);
  EXPECT_EQ(wake, 0x4u);
  EXPECT_EQ(_VekTervoGetWakeUpStatus(handle, nullptr), VEK_INVALID_PARAMETER);
  ASSERT_EQ(VekClearWakeUpStatus(handle), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x5810).back(), 0xFFFFFFFFu);
  EXPECT_EQ(Record()->Functions.ConfigureVxlanUdpPort, nullptr);
}

TEST_F(FiltersTest, PacketContextChangedFlag) {
  OpenPreset("tervo-ta02-sfp");
  PacketContextInfo context = {};
  context.MaximumSegmentSize = 1460;
  ASSERT_EQ(_VekTervoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
  EXPECT_EQ(Record()->PacketContext.Changed, 1);
  // Kind flags and payload length do not make a new context.
  context.KindFlags = 0x10;
  context.PayloadLength = 99;
  ASSERT_EQ(_VekTervoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
  EXPECT_EQ(Record()->PacketContext.Changed, 0);
  EXPECT_EQ(Record()->PacketContext.PayloadLength, 99);
  context.TunnelHeaderLength = 8;
  ASSERT_EQ(_VekTervoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
  EXPECT_EQ(Record()->PacketContext.Changed, 1);
  EXPECT_EQ(_VekTervoUpdatePacketContextInfo(handle, nullptr), VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vektest
