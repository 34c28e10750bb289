// Module 0's housekeeping operations: interrupts, the MSI-X figures by
// member, the driver-loaded bit, the configuration window's members, the
// host-interface checksum, the manufacturing (ULT) record and the small
// register-window queries.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class HousekeepingTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga17-csr@02:06.0"};
  }
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    device = Device();
  }
  // Runs fn with the adapter posing as another member.
  template <class Fn>
  void AsMember(uint64_t member, Fn fn) {
    uint64_t own = Adapter()->MacType;
    Adapter()->MacType = member;
    fn();
    Adapter()->MacType = own;
  }
  std::shared_ptr<emu::GeldaDevice> device;
};

TEST_F(HousekeepingTest, InterruptMasksByMember) {
  struct Case {
    uint64_t member;
    uint8_t enable;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
  } cases[] = {
      {7, 1, {{0x00D0, 0xFFFFFFFF}}},
      {1, 0, {{0x00D8, 0xFFFFFFF7}}},
      {7, 0, {{0x00D8, 0xFFFFFFFF}}},
      {31, 0, {{0x00D8, 0xFFFFFFFF}, {0x5B68, 0x1F}}},
      {60, 0, {{0x00D8, 0xFFFFFFFF}, {0x1528, 0xFFFFFFFF}, {0x5B68, 0x3FF}}},
      {64, 0, {{0x00D8, 0xFFFFFFFF}, {0x1528, 0xFFFFFFFF}, {0x5B68, 0x1FFFFFF}}},
      {7, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member << "/" << int(c.enable));
    device->registers().log.clear();
    AsMember(c.member, [&] { EXPECT_EQ(_VekGeldaSetInterrupts(handle, c.enable), VEK_SUCCESS); });
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const auto& a : device->registers().log) {
      if (a.write)
        writes.emplace_back(static_cast<uint32_t>(a.offset), static_cast<uint32_t>(a.value));
    }
    EXPECT_EQ(writes, c.writes);
  }
}

TEST_F(HousekeepingTest, MsixFiguresByMember) {
  struct Case {
    uint64_t member;
    uint32_t size, mask;
  } cases[] = {{7, 0, 0},
               {31, 0x4000, 0x1F},
               {59, 0, 0},
               {60, 0x4000, 0xC0000F0F},
               {62, 0x4000, 0x1FFFFFF},
               {67, 0x4000, 0x1FFFFFF},
               {68, 0x4000, 0x1F},
               {70, 0x4000, 0x1F}};
  for (const Case& c : cases) {
    AsMember(c.member, [&] {
      EXPECT_EQ(_VekGeldaGetMsixMemorySize(handle), c.size) << c.member;
      EXPECT_EQ(_VekGeldaGetAdapterMsiXInterruptMask(handle), c.mask) << c.member;
    });
  }
}

TEST_F(HousekeepingTest, TheDriverLoadedBitSitsWhereTheMemberKeepsIt) {
  struct Case {
    uint64_t member;
    uint32_t offset, bit;  // 0: the member has none
  } cases[] = {{1, 0, 0},
               {3, 0, 0},
               {8, 0, 0},
               {11, 0x5820, 1u << 27},
               {13, 0x5820, 1u << 27},
               {20, 0x0018, 1u << 28},
               {30, 0x5B50, 1u << 3},
               {31, 0x5B50, 1u << 3},
               {64, 0x0018, 1u << 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    for (uint32_t offset : {0x0018u, 0x5820u, 0x5B50u}) device->Poke(offset, 0x1);
    device->registers().log.clear();
    AsMember(c.member, [&] {
      EXPECT_EQ(_VekGeldaSetDriverLoadedBit(handle, 1), VEK_SUCCESS);
      if (c.bit != 0) {
        EXPECT_EQ(device->Peek(c.offset), 0x1u | c.bit);
        EXPECT_EQ(_VekGeldaSetDriverLoadedBit(handle, 0), VEK_SUCCESS);
        EXPECT_EQ(device->Peek(c.offset), 0x1u);
      } else {
        EXPECT_TRUE(device->registers().log.empty());
      }
    });
  }
}

TEST_F(HousekeepingTest, TheConfigurationWindowIsForTheMembersThatHaveIt) {
  struct Case {
    uint64_t member;
    VekStatus status;
  } cases[] = {{7, VEK_RESOURCE_UNAVAILABLE},
               {53, VEK_RESOURCE_UNAVAILABLE},
               {54, VEK_SUCCESS},
               {58, VEK_SUCCESS},
               {59, VEK_RESOURCE_UNAVAILABLE},
               {63, VEK_RESOURCE_UNAVAILABLE},
               {64, VEK_SUCCESS},
               {70, VEK_SUCCESS}};
  for (const Case& c : cases) {
    AsMember(c.member, [&] { EXPECT_EQ(_VekGeldaConfigurePciCsr(handle), c.status) << c.member; });
  }
  // Configured: dwords 38 and 39 of configuration space, as byte offsets.
  EXPECT_EQ(Adapter()->Csr.AddressRegister, 38u * 4);
  EXPECT_EQ(Adapter()->Csr.DataRegister, 39u * 4);
  EXPECT_EQ(Adapter()->Csr.EnableMask, 0x80000000u);
  // The ga04 registers are not behind a window.
  EXPECT_EQ(_VekGeldaIsPciCsrSupported(handle), 0);
}

TEST_F(HousekeepingTest, TheHostInterfaceChecksumMakesTheBufferSumToZero) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t checksum;
  } cases[] = {
      {{0xFF, 0xFF}, 0x02},  // the sum 0x1FE
      {{}, 0x00},
      {{0x01}, 0xFF},
      {{0x10, 0x20, 0x30}, 0xA0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(
        _VekGeldaUpdateHostInterfaceChecksum(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
        c.checksum);
  }
  // The length counts modulo 65,536.
  std::vector<uint8_t> big(65536 + 2, 0x01);
  EXPECT_EQ(_VekGeldaUpdateHostInterfaceChecksum(big.data(), 65536 + 2), 0xFE);
}

TEST_F(HousekeepingTest, TheUltRecordOfTheNewerGenerations) {
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_EQ(Open(0x30000000, Location(2, 6, 0)), VEK_SUCCESS);
  auto csr = Device(2, 6);
  uint8_t record[64] = {};
  // Bits 5-2 hold the field whose reversal must lie in 6-12: 0110 -> 6 is
  // accepted; 1010 reverses to 5 and is refused with the record filled.
  struct Case {
    uint32_t low;
    VekStatus status;
    uint8_t field;
  } cases[] = {{6u << 2 | 1, VEK_SUCCESS, 6}, {10u << 2 | 1, VEK_NOT_IMPLEMENTED, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    memset(record, 0xEE, sizeof(record));
    csr->Poke(0x5B7C, c.low);
    csr->Poke(0x5B80, 0);
    EXPECT_EQ(VekGetUltData(handle, record), c.status);
    EXPECT_EQ(record[17], c.field);
    EXPECT_EQ(record[16], 2);  // bits 1-0 = 01, reversed
  }
  csr->Poke(0x5B7C, 0);
  EXPECT_EQ(VekGetUltData(handle, record), VEK_NOT_IMPLEMENTED);
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_EQ(VekGetUltData(handle, record), VEK_NOT_IMPLEMENTED);  // older members have none
}

TEST_F(HousekeepingTest, TheRegisterWindowQueries) {
  uint64_t physical = 0;
  EXPECT_EQ(_VekGeldaGetRegisterSetAddress(handle, &physical), Adapter()->RegisterWindow);
  EXPECT_EQ(physical, Adapter()->RegisterWindowPhysical);
  EXPECT_EQ(physical, device->function->MemoryBase());
  EXPECT_EQ(_VekGeldaGetRegisterSetIoAddress(handle), device->function->IoBase());
  EXPECT_EQ(_VekGeldaGetNumberOfRarEntries(handle), 15u);
  EXPECT_EQ(_VekGeldaGetAdapterFamily(handle), 0u);
  physical = 7;
  EXPECT_EQ(_VekGeldaGetRegisterSetAddress(nullptr, &physical), 0u);
  EXPECT_EQ(physical, 0u);
  EXPECT_EQ(_VekGeldaGetRegisterSetIoAddress(nullptr), 0);
}

}  // namespace
}  // namespace geldatest
