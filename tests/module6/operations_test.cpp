// Module 6's host-interface operations: the PEP number from the VPD and the
// VPD reader, link speed bits from the PCI Express link, link reset and
// state, switch loopback, RSS set-up and its redirection table, the VLAN
// table, offload modes and the adapter statistics.

#include <string.h>

#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

using OperationsTest = SultoTest;

// A VPD whose bytes are their own addresses (for the reader).
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i ^ 0x5A);
  return v;
}

TEST_F(OperationsTest, PepNumbersFromTheVpd) {
  std::vector<uint8_t> stray = Vpd({'3', 0});
  stray[13] = 40;  // the first keyword's length runs past its list
  std::vector<uint8_t> longVp = Vpd({'1', '2', '3'});
  std::vector<uint8_t> noEnd = {0x90, 4, 0, 'X', 'Y', 1, 0};  // then zeros
  // Identifier strings over the whole VPD address space: the walk must not
  // wrap to address 0.
  std::vector<uint8_t> endless(0x8000, 'x');
  for (size_t at = 0; at < endless.size(); at += 256) {
    endless[at] = 0x82;
    endless[at + 1] = 0xFD;
    endless[at + 2] = 0;
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> vpd;
    int flagReads;
    VekStatus status;
    uint8_t pep;
  } cases[] = {
      {"digit and zero", Vpd({'7', 0}), 1, VEK_SUCCESS, 7},
      {"two digits", Vpd({'1', '2'}), 3, VEK_SUCCESS, 12},
      {"no VP keyword",
       {0x82, 1, 0, 'a', 0x91, 3, 0, 'R', 'V', 0, 0x78},
       1,
       VEK_FEATURE_NOT_SUPPORTED_IN_MODE,
       0xFF},
      {"keyword past its list", stray, 1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
      {"VP of three bytes", longVp, 1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
      {"no end tag", noEnd, 1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
      {"past the address space", endless, 0, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
      {"flag never rises", Vpd({'7', 0}), -1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
      {"no VPD", {}, 1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, 0xFF},
  };
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::SultoDeviceConfig config = Pf();
    config.vpd = c.vpd;
    config.vpdFlagReads = c.flagReads;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS) << "initialisation survives a bad VPD";
    EXPECT_EQ(Block(h)->pep_number, c.pep);
    uint32_t pep = 0xABCD;
    EXPECT_EQ(_VekSultoReadPepNumber(h, &pep), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(pep, c.pep);
    }
    pep = 0xABCD;
    EXPECT_EQ(_VekSultoGetPepNumber(h, &pep),
              c.pep == 0xFF ? VEK_FEATURE_NOT_SUPPORTED_IN_MODE : VEK_SUCCESS);
    EXPECT_EQ(pep, c.pep == 0xFF ? 0xABCDu : c.pep);
  }
}

TEST_F(OperationsTest, VpdReadsDeliverExactlyTheAskedBytes) {
  emu::SultoDeviceConfig config = Pf();
  config.vpd = Counting(0x100);
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  DeviceLocation location = Location(0, 4, 0);
  struct Case {
    uint16_t address;
    uint32_t count;
    std::vector<uint32_t> dwords;  // addresses asked of the device
  } cases[] = {{3, 1, {0}}, {0x7E, 4, {0x7C, 0x80}}, {0x10, 8, {0x10, 0x14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    device->function->writes.clear();
    uint8_t out[16];
    memset(out, 0xEE, sizeof(out));
    ASSERT_EQ(_VekSultoReadVpdCapabilityData(&location, 0xD0, c.address, c.count, out),
              VEK_SUCCESS);
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(out[i], config.vpd[c.address + i]) << i;
    EXPECT_EQ(out[c.count], 0xEE) << "nothing past the count";
    std::vector<uint32_t> asked;
    for (const emu::PciConfigAccess& w : device->function->writes) {
      if (w.offset == 0xD0 && w.width == 4) asked.push_back(w.value >> 16 & 0x7FFF);
    }
    EXPECT_EQ(asked, c.dwords);
  }
  uint8_t out[4];
  EXPECT_EQ(_VekSultoReadVpdCapabilityData(&location, 0xD0, 8, 0, out),
            VEK_FEATURE_NOT_SUPPORTED_IN_MODE);

  // A flag that never comes: ten polls a millisecond apart.
  device->config.vpdFlagReads = -1;
  uint64_t start = NowMs();
  EXPECT_EQ(_VekSultoReadVpdCapabilityData(&location, 0xD0, 8, 1, out),
            VEK_PCI_CAPABILITY_NOT_FOUND);
  EXPECT_GE(NowMs() - start, 10u);

  // A function gone from the bus reads all ones, flag included: no bytes.
  device->config.vpdFlagReads = 0;
  device->function->FallOffBus();
  memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(_VekSultoReadVpdCapabilityData(&location, 0xD0, 8, 1, out),
            VEK_PCI_CAPABILITY_NOT_FOUND);
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(OperationsTest, LinkSpeedBitsFromTheExpressLink) {
  struct Case {
    uint16_t linkStatus;
    uint32_t bits;
    VekStatus status;
  } cases[] = {
      {0x1083, 0x2000, VEK_SUCCESS},
      {0x1011, 0x20, VEK_SUCCESS},
      {0x1042, 0x80, VEK_SUCCESS},
      {0x1021, 0x400, VEK_SUCCESS},
      {0x1103, 0, VEK_PCI_CAPABILITY_NOT_FOUND},  // x16
      {0x1084, 0, VEK_PCI_CAPABILITY_NOT_FOUND},
  };
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkStatus);
    emu::SultoDeviceConfig config = Pf();
    config.linkStatus = c.linkStatus;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    uint32_t bits = 0xFFFF;
    EXPECT_EQ(_VekSultoGetLinkCapabilities(h, &bits), c.status);
    EXPECT_EQ(bits, c.bits);
    LinkState state = {};
    EXPECT_EQ(_VekSultoGetLinkState(h, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, c.linkStatus == 0x1103 || c.linkStatus == 0x1084 ? 0 : 1);
    EXPECT_EQ(state.LinkSpeedDuplex, c.bits);
  }
}

TEST_F(OperationsTest, LinkResetChecksTheRequestedSpeeds) {
  emu::SultoDeviceConfig config = Pf();
  config.linkStatus = 0x1083;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  LinkSettings settings = {};
  settings.Size = sizeof(settings);
  settings.AutoNegEnabled = 1;
  settings.AutoNegAdvertisedSpeedDuplex = 0x2000;
  EXPECT_EQ(_VekSultoResetLink(handle, &settings, nullptr), VEK_SUCCESS);
  settings.AutoNegAdvertisedSpeedDuplex = 0x2000 | 0x20;
  EXPECT_EQ(_VekSultoResetLink(handle, &settings, nullptr), 1u);
  settings.AutoNegEnabled = 0;
  settings.ForcedSpeedDuplex = 0x80;
  EXPECT_EQ(_VekSultoResetLink(handle, &settings, nullptr), 1u);
  settings.ForcedSpeedDuplex = 0x2000;
  settings.LoopbackMode = 6;
  LinkState state = {};
  EXPECT_EQ(_VekSultoResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LoopbackMode, 6u);
  EXPECT_EQ(device->Peek(1) & 4, 4u);
  EXPECT_EQ(_VekSultoResetLink(handle, nullptr, nullptr), VEK_SUCCESS) << "the adapter's own";
}

TEST_F(OperationsTest, SwitchLoopbackIsWrittenOnlyWhenItChanges) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  LinkSettings settings = {};
  settings.LoopbackMode = 6;
  _VekSultoSetLoopbackMode(handle, &settings);
  _VekSultoSetLoopbackMode(handle, &settings);
  EXPECT_EQ(device->Writes(1), 1u);
  uint32_t mode = 0;
  EXPECT_EQ(_VekSultoGetLoopbackMode(handle, &mode), VEK_SUCCESS);
  EXPECT_EQ(mode, 6u);
  settings.LoopbackMode = 3;  // not a mode of this module
  _VekSultoSetLoopbackMode(handle, &settings);
  EXPECT_EQ(device->Writes(1), 1u);
  settings.LoopbackMode = 0;
  _VekSultoSetLoopbackMode(handle, &settings);
  _VekSultoSetLoopbackMode(handle, &settings);
  EXPECT_EQ(device->Writes(1), 2u);
  EXPECT_EQ(device->Peek(1) & 4, 0u);
}

TEST_F(OperationsTest, RssSetUpAndItsRedirectionTable) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  ASSERT_EQ(_VekSultoSetupRss(handle, true), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x2100), 0x33u);
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t word = 0;
    memcpy(&word, &VekRssRandomKey[4 * i], 4);
    EXPECT_EQ(device->Peek(0x800 + i), word) << i;
  }
  for (uint32_t r = 0x38; r < 0x40; ++r) EXPECT_EQ(device->Peek(r), 0x07000000u);
  EXPECT_EQ(device->Peek(0x1001), 0x07060504u);
  for (uint32_t entry : {0u, 5u, 127u})
    EXPECT_EQ(_VekSultoGetQueueFromRDTable(handle, entry), entry);
  EXPECT_EQ(_VekSultoGetQueueFromRDTable(handle, 133), 5u) << "entries wrap at 128";
  uint32_t a = 0;
  uint32_t b = 0;
  EXPECT_EQ(_VekSultoGetRssHwSpecs(handle, &a, &b), VEK_SUCCESS);
  EXPECT_EQ(a, 128u);
  EXPECT_EQ(b, 128u);
  ASSERT_EQ(_VekSultoSetupRss(handle, false), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x2100), 0u);
}

TEST_F(OperationsTest, VlanFilteringLeavesTwoRunsOff) {
  OpenPf(0);
  EXPECT_EQ(_VekSultoSetupVlanFiltering(handle, 0), 1u);
  ASSERT_EQ(_VekSultoSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  struct Case {
    uint32_t vlan;
    bool on;
  } cases[] = {{0, true},  {31, true},   {32, false},   {63, false},
               {64, true}, {4063, true}, {4064, false}, {4095, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(_VekSultoIsVlanIdEnabled(handle, c.vlan) != 0, c.on) << c.vlan;
  }
}

TEST_F(OperationsTest, ConstantAnswersAndEmptyOperations) {
  OpenPf(0);
  EXPECT_EQ(_VekSultoGetMsixMemorySize(handle), 8192u);
  EXPECT_EQ(_VekSultoGetAdapterMsiXInterruptMask(handle), 0xFFFFFFFFu);
  EXPECT_EQ(_VekSultoHasLinkChanged(handle), 0);
  EXPECT_EQ(_VekSultoGetMediaType(handle), 0u);
  EXPECT_EQ(_VekSultoIsRscCapable(handle), 0);
  EXPECT_EQ(_VekSultoSetPromiscuousMode(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekSultoSetInterrupts(handle, 1), VEK_NOT_IMPLEMENTED);
  uint32_t id = 0;
  EXPECT_EQ(_VekSultoGetPhyId(handle, &id), VEK_NOT_IMPLEMENTED);
  uint32_t modes[4] = {};
  uint32_t count = 0;
  EXPECT_EQ(_VekSultoGetSupportedLinkMode(handle, modes, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(_VekSultoSetLinkMode(handle, modes[0]), VEK_SUCCESS);
  EXPECT_EQ(_VekSultoSetLinkMode(handle, modes[0] + 1), 1u);
  EXPECT_EQ(_VekSultoGetLinkMode(handle), modes[0]);
}

TEST_F(OperationsTest, DescriptorOffloadBitsFromTheModeAndThePacketContext) {
  OpenPf(0);
  struct Case {
    uint32_t mode;
    uint16_t kind;
    uint16_t l4Header;
    uint32_t mss;
    VekStatus status;
    uint8_t flags;   // descriptor byte 15
    uint8_t header;  // byte 14
  } cases[] = {
      {0x2000, 0x10, 20, 1460, VEK_SUCCESS, 0x0C, 54},
      {0x2000, 0x10, 135, 1460, 1, 0, 0},  // 169 bytes of headers
      {0x2000, 0x10, 20, 64, 1, 0, 0},
      {0x4, 0x10, 20, 0, VEK_SUCCESS, 0x04, 0},
      {0x8, 0x20, 20, 0, VEK_SUCCESS, 0x04, 0},
      {0x1, 0x02, 20, 0, VEK_SUCCESS, 0x04, 0},
      {0x1, 0x10, 20, 0, 1, 0, 0},
      {0x01000000, 0x10, 20, 0, VEK_SUCCESS, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.kind);
    Adapter()->OffloadMode = c.mode;
    PacketContextInfo context = {};
    context.KindFlags = c.kind;
    context.MacHeaderLength = 14;
    context.IpHeaderLength = 20;
    context.L4HeaderLength = c.l4Header;
    context.MaximumSegmentSize = c.mss;
    ASSERT_EQ(_VekSultoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
    VEK_DESCRIPTOR descriptor = {};
    EXPECT_EQ(_VekSultoSetupHwOffloadInDesc(handle, nullptr, &descriptor), c.status);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&descriptor);
    EXPECT_EQ(bytes[15], c.flags);
    EXPECT_EQ(bytes[14], c.header);
    if (c.flags == 0x0C) {
      EXPECT_EQ(bytes[12] | bytes[13] << 8, static_cast<int>(c.mss));
    }
  }
  EXPECT_EQ(_VekSultoSetupHwOffloadInDesc(handle, nullptr, nullptr), 1u);

  // Only some fields count as a change of context.
  PacketContextInfo context = Adapter()->PacketContext;
  Adapter()->PacketContext.Changed = 0;
  context.PayloadLength = 999;
  context.KindFlags ^= 1;
  ASSERT_EQ(_VekSultoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->PacketContext.Changed, 0);
  context.MaximumSegmentSize += 1;
  ASSERT_EQ(_VekSultoUpdatePacketContextInfo(handle, &context), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->PacketContext.Changed, 1);
}

TEST_F(OperationsTest, StatisticsCopyAndClear) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  device->Poke(0x8007, 0x3F);
  device->Poke(0x3800, 10);
  std::vector<uint8_t> buffer(sizeof(SultoHwStats));
  EXPECT_EQ(_VekSultoGetAdapterStatistics(handle, buffer.data(),
                                          static_cast<uint32_t>(buffer.size() - 1)),
            VEK_NOT_ENOUGH_SPACE);
  ASSERT_EQ(
      _VekSultoGetAdapterStatistics(handle, buffer.data(), static_cast<uint32_t>(buffer.size())),
      VEK_SUCCESS);
  device->Poke(0x3800, 25);
  ASSERT_EQ(
      _VekSultoGetAdapterStatistics(handle, buffer.data(), static_cast<uint32_t>(buffer.size())),
      VEK_SUCCESS);
  SultoHwStats stats;
  memcpy(&stats, buffer.data(), sizeof(stats));
  EXPECT_EQ(stats.global[0].count, 15u) << "growth since the first reading";
  EXPECT_EQ(_VekSultoClearAdapterStatistics(handle), VEK_SUCCESS);
  EXPECT_EQ(Block()->stats.global[0].count, 0u);
}

}  // namespace
}  // namespace sultotest
