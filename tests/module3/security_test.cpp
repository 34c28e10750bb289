// IPsec and MACsec of module-3 adapters: the IPsec set-up from the
// adapter's association table into the MAC's Tx SA, Rx IP, SPI and key
// tables (shared IP entries, deletes, a full IP table), the used-SA count,
// and the MACsec registers from the defaults.

#include <string.h>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

uint32_t Swap(uint32_t v) { return __builtin_bswap32(v); }

class SecurityTest : public TervoTest {
 public:
  void OpenTa02() {
    Start("tervo-ta02-sfp");
    OpenOk();
  }
  // An association with a key made from its tag.
  static TervoIpSecSa Sa(uint32_t tag, uint32_t lastAddressWord, uint32_t spi, uint32_t mode = 0) {
    TervoIpSecSa sa = {};
    for (uint32_t w = 0; w < 4; ++w) sa.Key[w] = tag << 8 | w;
    sa.Salt = tag << 16;
    sa.Address[0] = 0x0A000000;
    sa.Address[3] = lastAddressWord;
    sa.Spi = spi;
    sa.Mode = mode;
    return sa;
  }
  // Stores the table (the rest zero) with the given flags and sets IPsec up.
  VekStatus SetUp(const std::vector<TervoIpSecSa>& sas, uint8_t clearFirst = 1) {
    std::vector<TervoIpSecSa> table(1024);
    for (size_t i = 0; i < sas.size(); ++i) table[i] = sas[i];
    IpSecParams params = {};
    params.Associations = reinterpret_cast<IpSecAssociation*>(table.data());
    params.TransmitEnable = 1;
    params.ReceiveEnable = 1;
    params.Flag = clearFirst;
    EXPECT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
    return _VekTervoSetupIpSecOffload(handle, 0, 1);
  }
  // The SPI entries in use: (IP index, SPI as the association holds it).
  std::vector<std::pair<uint32_t, uint32_t>> SpiEntries() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& e : nic->ipsec.spi)
      if (e[0] != 0) out.push_back({e[1], Swap(e[0])});
    return out;
  }
};

TEST_F(SecurityTest, AssociationsReachTheTables) {
  OpenTa02();
  std::vector<TervoIpSecSa> sas = {Sa(1, 0x11, 0x100, 1), Sa(2, 0x11, 0x200, 2),
                                   Sa(3, 0x22, 0x300)};
  sas[2].Ipv6 = 1;
  ASSERT_EQ(SetUp(sas), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8800), 4u);
  EXPECT_EQ(nic->Get(0x8808), 0x15u);
  EXPECT_EQ(nic->Get(0x8900) & 1, 1u);
  EXPECT_EQ(nic->Get(0x8E00) & 1, 1u);

  // Transmit: key and salt at the association's index.
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nic->ipsec.tx[i][0], sas[i].Salt);
    for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(nic->ipsec.tx[i][1 + w], sas[i].Key[w]);
  }
  // Receive: the second association shares the first one's IP entry.
  EXPECT_EQ(nic->ipsec.ip[0], (std::vector<uint32_t>{Swap(0x0A000000), 0, 0, Swap(0x11)}));
  EXPECT_EQ(nic->ipsec.ip[1], (std::vector<uint32_t>{Swap(0x0A000000), 0, 0, Swap(0x22)}));
  EXPECT_EQ(nic->ipsec.ip[2], (std::vector<uint32_t>(4, 0)));
  auto spi = SpiEntries();
  ASSERT_EQ(spi.size(), 3u);
  EXPECT_EQ(spi[0], std::make_pair(0u, 0x100u));
  EXPECT_EQ(spi[1], std::make_pair(0u, 0x200u));
  EXPECT_EQ(spi[2], std::make_pair(1u, 0x300u));
  // Key entries: key, salt and the mode bits (valid, mode set, mode 2, IPv6).
  EXPECT_EQ(nic->ipsec.key[0][4], sas[0].Salt);
  EXPECT_EQ(nic->ipsec.key[0][5], 0x5u);
  EXPECT_EQ(nic->ipsec.key[1][5], 0xDu);
  EXPECT_EQ(nic->ipsec.key[2][5], 0x11u);
  for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(nic->ipsec.key[2][w], sas[2].Key[w]);
  EXPECT_EQ(_VekTervoGetUsedSaCount(handle), 3u);

  // A second set-up without clearing deletes the second association: its
  // SPI and key entry go, the IP entry stays for the first one.
  std::vector<TervoIpSecSa> next = sas;
  next[1].Delete = 1;
  ASSERT_EQ(SetUp(next, 0), VEK_SUCCESS);
  spi = SpiEntries();
  ASSERT_EQ(spi.size(), 2u);
  EXPECT_EQ(spi[0], std::make_pair(0u, 0x100u));
  EXPECT_EQ(spi[1], std::make_pair(1u, 0x300u));
  EXPECT_EQ(nic->ipsec.key[1], (std::vector<uint32_t>(6, 0)));
  EXPECT_EQ(nic->ipsec.tx[1], (std::vector<uint32_t>(5, 0))) << "its Tx key and salt cleared";
  EXPECT_EQ(nic->ipsec.ip[0][3], Swap(0x11));

  // Deleting the last association of an address frees its IP entry, also
  // when it is entry 0, which every free SPI entry refers to.
  TervoIpSecSa first = sas[0];
  uint32_t count = 2;
  ASSERT_EQ(_VekTervoIpSecDeleteRxSaTableEntry(handle, &count, &first), VEK_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(nic->ipsec.ip[0], (std::vector<uint32_t>(4, 0)));
  EXPECT_EQ(SpiEntries().size(), 1u);

  // A new address takes the free entry 0, not entry 1 (in use) that the
  // count would name; a set-up that does not clear first keeps both.
  TervoIpSecSa third = Sa(4, 0x33, 0x400);
  ASSERT_EQ(_VekTervoIpSecAddRxSaTableEntry(handle, &count, &third), VEK_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(nic->ipsec.ip[0][3], Swap(0x33));
  EXPECT_EQ(nic->ipsec.ip[1][3], Swap(0x22));
  ASSERT_EQ(SetUp({Sa(5, 0x44, 0x500)}, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->ipsec.ip[0][3], Swap(0x33));
  EXPECT_EQ(nic->ipsec.ip[1][3], Swap(0x22));
  EXPECT_EQ(nic->ipsec.ip[2][3], Swap(0x44));

  // Disabled: the enable bits clear.
  ASSERT_EQ(_VekTervoSetupIpSecOffload(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8900) & 1, 0u);
  EXPECT_EQ(nic->Get(0x8E00) & 1, 0u);
}

TEST_F(SecurityTest, AFullIpTableRefusesANewAddress) {
  OpenTa02();
  uint32_t count = 0;
  for (uint32_t i = 0; i < 128; ++i) {
    TervoIpSecSa sa = Sa(i + 1, i + 1, 0x1000 + i);
    ASSERT_EQ(_VekTervoIpSecAddRxSaTableEntry(handle, &count, &sa), VEK_SUCCESS) << i;
  }
  EXPECT_EQ(count, 128u);
  auto spiBefore = nic->ipsec.spi;
  auto keyBefore = nic->ipsec.key;
  TervoIpSecSa extra = Sa(200, 200, 0x2000);
  EXPECT_EQ(_VekTervoIpSecAddRxSaTableEntry(handle, &count, &extra), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 128u);
  EXPECT_EQ(nic->ipsec.spi, spiBefore);
  EXPECT_EQ(nic->ipsec.key, keyBefore);
  // A known address still takes a further SPI.
  TervoIpSecSa again = Sa(201, 5, 0x3000);
  EXPECT_EQ(_VekTervoIpSecAddRxSaTableEntry(handle, &count, &again), VEK_SUCCESS);
  EXPECT_EQ(count, 128u);
  EXPECT_EQ(SpiEntries().size(), 129u);
  EXPECT_EQ(_VekTervoIpSecAddRxSaTableEntry(handle, nullptr, &again), VEK_INVALID_PARAMETER);
}

TEST_F(SecurityTest, SetUpOptionsAndTheUsedCount) {
  OpenTa02();
  EXPECT_EQ(_VekTervoGetUsedSaCount(handle), 0u) << "no table yet";
  // Leave unconfigured: the control registers only.
  std::vector<TervoIpSecSa> table(1024);
  table[0] = Sa(1, 1, 1);
  IpSecParams params = {};
  params.Associations = reinterpret_cast<IpSecAssociation*>(table.data());
  params.TransmitEnable = 1;
  params.Skip = 1;
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  ASSERT_EQ(_VekTervoSetupIpSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8808), 0x15u);
  EXPECT_TRUE(nic->Writes(0x8900).empty());
  EXPECT_EQ(_VekTervoSetupIpSecOffload(handle, 0, 2), VEK_SUCCESS) << "other values do nothing";

  // The used count: leading records with a key or salt.
  table[0] = {};
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  table[1] = Sa(2, 2, 2);
  EXPECT_EQ(_VekTervoGetUsedSaCount(handle), 0u) << "the first record is empty";
  for (TervoIpSecSa& sa : table) sa = Sa(3, 3, 3);
  ASSERT_EQ(VekSetIpSecParams(handle, &params), VEK_SUCCESS);
  EXPECT_EQ(_VekTervoGetUsedSaCount(handle), 1024u);
}

// A table command waits for its bit, 10 us a poll; one that never ends
// stops after 10,000 polls and the caller goes on.
TEST_F(SecurityTest, TableCommandsWaitForTheirBit) {
  struct Case {
    uint32_t polls;
    bool never;
    uint64_t atLeastUs, below;
  } cases[] = {{0, false, 10, 100}, {3, false, 40, 100}, {0, true, 100000, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polls);
    Start("tervo-ta02-sfp", [&](emu::TervoBoard& s) {
      s.faults.ipsecCommandPolls = c.polls;
      s.faults.ipsecCommandNever = c.never;
    });
    OpenOk();
    nic->Set(0x8904, 0x5A17);
    uint64_t start = NowUs();
    _VekTervoIpSecStoreTxSaTableEntry(handle, 5);
    uint64_t took = NowUs() - start;
    EXPECT_GE(took, c.atLeastUs);
    EXPECT_LT(took, c.below);
    EXPECT_EQ(nic->ipsec.tx[5][0], 0x5A17u);
    Release();
  }
}

TEST_F(SecurityTest, MacSecFromTheDefaults) {
  OpenTa02();
  uint8_t mac[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS);
  uint32_t low = mac[0] | mac[1] << 8 | mac[2] << 16 | static_cast<uint32_t>(mac[3]) << 24;
  uint32_t high = mac[4] | mac[5] << 8;
  nic->Set(0x8F04, 0x33);  // bits 1:0 are kept, the rest is the set-up's
  ASSERT_EQ(_VekTervoSetupMacSecOffload(handle, 1, 1), VEK_SUCCESS);
  const uint32_t pattern = Global_TervoMacSecTestKeyPattern;
  struct Expect {
    uint32_t reg, value;
  } expected[] = {
      {0x8800, 0},       {0x8D00, 0},    {0x8A04, 0xFFFFFF22}, {0x8A08, low},
      {0x8A0C, high},    {0x8A10, 0x8},  {0x8A14, 0x01000000}, {0x8A1C, pattern},
      {0x8A28, pattern}, {0x8F04, 0x8B}, {0x8F08, low},        {0x8F0C, high},
      {0x8F10, 0x4},     {0x8F14, 1},    {0x8F18, 0x1000000},  {0x8F20, pattern},
      {0x8F2C, pattern},
  };
  for (const Expect& e : expected) EXPECT_EQ(nic->Get(e.reg), e.value) << std::hex << e.reg;

  // A second set-up programs the same control word; the second Tx
  // association and an Rx port as the block asks.
  MacSecParams block = {};
  ASSERT_EQ(VekGetMacSecParams(handle, &block), VEK_SUCCESS);
  TervoMacSecParams p;
  memcpy(&p, block.Bytes, sizeof(p));
  p.TxSaSelect = 2;
  p.RxSciPort = 0x1234;
  p.RxAssociationNumber = 3;
  p.RxSaValid = 0;
  memcpy(block.Bytes, &p, sizeof(p));
  ASSERT_EQ(VekSetMacSecParams(handle, &block), VEK_SUCCESS);
  ASSERT_EQ(_VekTervoSetupMacSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8A04), 0xFFFFFF22u);
  EXPECT_EQ(nic->Get(0x8A10), 0x18u);
  EXPECT_EQ(nic->Get(0x8F0C), 0x12340000u | high);
  EXPECT_EQ(nic->Get(0x8F10), 0x3u);

  // Leave unconfigured: the two control registers only.
  p.LeaveUnconfigured = 1;
  memcpy(block.Bytes, &p, sizeof(p));
  ASSERT_EQ(VekSetMacSecParams(handle, &block), VEK_SUCCESS);
  size_t writes = nic->Writes(0x8A04).size();
  nic->Set(0x8800, 5);
  ASSERT_EQ(_VekTervoSetupMacSecOffload(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x8800), 0u);
  EXPECT_EQ(nic->Writes(0x8A04).size(), writes);
  EXPECT_EQ(_VekTervoSetupMacSecOffload(handle, 0, 0), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
