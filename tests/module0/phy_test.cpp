// PHY access: the MDI transaction with its faults, limits and waits, the
// paged accessors of the PHY generations, the identifier and its type, the
// address search, the I2C transports (PHY and SFP module), the MPHY window,
// and module 0's paged access, page decoder and PHY helpers.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Counting writes to this offset shows whether a call reached the MDIO hardware at all, which its
// return code alone cannot tell.
constexpr uint32_t kMdic = 0x0020;
constexpr uint32_t kI2ccmd = 0x1028;

// Opens the board at the default location and hands each test an empty MDIO log. The raw accessors
// take the PHY address from Hw()->phy_addr, so tests steer them by changing Hw() and judge them by
// what the emulated device logged or stored.
class PhyTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga04-fiber@02:02.0"};
  }
  // A board whose PHY has the later m88 identifier with page registers.
  std::vector<emu::GeldaBoard> Extra() const override {
    // Location 2, 5 has to stay free in Settings(), and PagedPhyTest opens this board by the same
    // numbers.
    emu::GeldaBoard paged = Preset("ga04-copper", 2, 5);
    paged.phyId = 0x01410DD0;
    return {paged};
  }

  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    device = Device();
    // The raw accessors run without an address search, so the address is set here, before any test
    // calls them.
    Hw()->phy_addr = 1;
    device->mdic.log.clear();
  }

  // The (op, address, register, data) of each MDIO transaction since the
  // log was cleared.
  std::vector<std::tuple<bool, unsigned, unsigned, uint16_t>> Transactions(
      const emu::GeldaDevice& from) const {
    std::vector<std::tuple<bool, unsigned, unsigned, uint16_t>> all;
    for (const auto& t : from.mdic.log) {
      // Only a Clause 22 write maps to true; any other operation, reads included, appears as
      // false.
      all.emplace_back(t.op == emu::MdioOp::kWrite22, t.phy, t.reg, t.data);
    }
    return all;
  }
  // Measures on the emulator's clock; the division drops a started microsecond.
  uint64_t ElapsedUs(uint64_t sinceNs) const { return (platform.clock.NowNs() - sinceNs) / 1000; }

  std::shared_ptr<emu::GeldaDevice> device;
};

TEST_F(PhyTest, TheMdiTransactionReportsEveryFault) {
  // A wrongRegister of -1 stands for no such fault. The never-ready case has to spend its whole
  // budget, 1920 waits of 50 us or 96,000 us, before it fails, while the other two faults must be
  // reported without that wait.
  struct Case {
    const char* name;
    bool neverReady, error;
    int wrongRegister;
    int result;
    uint64_t atLeastUs;
  } cases[] = {
      {"answered", false, false, -1, GELDA_SUCCESS, 0},
      {"never ready", true, false, -1, GELDA_ERR_PHY, 1920 * 50},
      {"error bit", false, true, -1, GELDA_ERR_PHY, 0},
      {"another register", false, false, 3, GELDA_ERR_PHY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->mdic.faults.neverReady = c.neverReady;
    device->mdic.faults.error = c.error;
    device->mdic.faults.wrongRegister = c.wrongRegister;
    uint16_t data = 0xABCD;
    uint64_t before = platform.clock.NowNs();
    EXPECT_EQ(gelda_read_phy_reg_mdic(Hw(), 2, &data), c.result);
    EXPECT_GE(ElapsedUs(before), c.atLeastUs);
    // The upper bound leaves 5,000 us of room, so a fault that is reported only after the full
    // 96,000 us budget fails the test.
    EXPECT_LT(ElapsedUs(before), c.atLeastUs + 5000);
    // Register 2 holds the upper half of the identifier 0x01410C20, hence 0x0141. A failed read
    // must leave the caller's 0xABCD as it was.
    EXPECT_EQ(data, c.result == GELDA_SUCCESS ? 0x0141 : 0xABCD);
    EXPECT_EQ(gelda_write_phy_reg_mdic(Hw(), 4, 0x01E1), c.result);
  }
}

// Registers and addresses have five bits each. 32 is bit 5, the first one past the register field,
// and 0x400 is bit 10, past the address field as well. The refusal has to come before a command is
// written, so the write count must not move.
TEST_F(PhyTest, RegistersAndAddressesBeyondTheClause22SpaceAreRefused) {
  // Unmasked, register 32 would reach the address bits and 0x400 the write
  // bit: a read of another PHY's register would become a write.
  struct Case {
    uint32_t address, reg;
  } cases[] = {{1, 32}, {1, 0x400}, {1, 0xFFFFFFFF}, {32, 2}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << "/" << c.reg);
    Hw()->phy_addr = c.address;
    size_t accesses = device->registers().Count(kMdic, true);
    uint16_t data = 0x1234;
    EXPECT_EQ(gelda_read_phy_reg_mdic(Hw(), c.reg, &data), GELDA_ERR_PARAM);
    EXPECT_EQ(gelda_write_phy_reg_mdic(Hw(), c.reg, 0), GELDA_ERR_PARAM);
    EXPECT_EQ(data, 0x1234);
    EXPECT_EQ(device->registers().Count(kMdic, true), accesses);
  }
  // 31 is the highest value both fields can hold; this catches a limit that is set one too low.
  Hw()->phy_addr = 31;
  uint16_t data = 0;
  EXPECT_EQ(gelda_read_phy_reg_mdic(Hw(), 31, &data), GELDA_SUCCESS);  // nothing there, all ones
}

// The extra wait depends on PHY type, MAC type and revision together: type 10 waits 10 ms up to
// revision 2 but not at 3, and type 2 waits 100 us only with MAC type 23. Only the fields in Hw()
// change, so the emulated PHY answers the same way throughout.
TEST_F(PhyTest, SomeGenerationsWaitLongerForEachTransaction) {
  struct Case {
    uint32_t phyType, macType;
    uint8_t revision;
    uint64_t extraUs;
  } cases[] = {
      {10, 4, 2, 10000}, {10, 4, 1, 10000}, {10, 4, 3, 0}, {2, 23, 2, 100}, {2, 4, 2, 0},
  };
  uint16_t data = 0;
  uint64_t before = platform.clock.NowNs();
  ASSERT_EQ(gelda_read_phy_reg_mdic(Hw(), 2, &data), GELDA_SUCCESS);
  // The baseline comes from the types found at opening, before the loop overwrites them, so each
  // case measures only its added wait.
  uint64_t plainUs = ElapsedUs(before);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phyType << "/" << c.macType << "/" << int(c.revision));
    Hw()->phy_type = c.phyType;
    Hw()->mac_type = c.macType;
    Hw()->revision_id = c.revision;
    before = platform.clock.NowNs();
    ASSERT_EQ(gelda_read_phy_reg_mdic(Hw(), 2, &data), GELDA_SUCCESS);
    uint64_t tookUs = ElapsedUs(before);
    EXPECT_GE(tookUs, plainUs + c.extraUs);
    // The window is 100 us wide: wide enough for small differences, narrow enough that a needless
    // 100 us wait in a case with no extra fails.
    EXPECT_LT(tookUs, plainUs + c.extraUs + 100);
  }
}

// The accessors pack page and register into one offset in different ways. ga39 puts the page in
// the upper half, so 0x00030011 is page 3, register 17. ga38, ga382 and ga41 shift the page left
// by five: (5 << 5) | 7 is 0xA7, and its low six bits, 0x27, go to the debug window. In the
// wake-up case 0x6020 is page 769 and 0x6400 page 800, each shifted by five; register 17 is saved,
// gets bit 2 while the window is in use, and is put back last.
TEST_F(PhyTest, EachGenerationReachesPagedRegistersItsOwnWay) {
  using Op = std::tuple<bool, unsigned, unsigned, uint16_t>;  // write, address, register, data
  using Access = int (*)(GeldaHw*, uint32_t, uint16_t);
  struct Case {
    const char* name;
    Access write;
    uint32_t offset;
    std::vector<Op> expected;
  } cases[] = {
      {"ga35 below 16", gelda_write_phy_reg_ga35, 15, {Op{true, 1, 15, 0x55AA}}},
      {"ga35 page", gelda_write_phy_reg_ga35, 16, {Op{true, 1, 31, 16}, Op{true, 1, 16, 0x55AA}}},
      {"m88 masks", gelda_write_phy_reg_m88, 0x24, {Op{true, 1, 4, 0x55AA}}},
      {"ga39", gelda_write_phy_reg_ga39, 0x00030011, {Op{true, 1, 22, 3}, Op{true, 1, 17, 0x55AA}}},
      {"ga38 page 0 register 25",
       gelda_write_phy_reg_ga38,
       25,
       {Op{true, 1, 31, 0}, Op{true, 1, 25, 0x55AA}}},
      {"ga38 page 0 register 24",
       gelda_write_phy_reg_ga38,
       24,
       {Op{true, 2, 22, 0}, Op{true, 2, 24, 0x55AA}}},
      {"ga382",
       gelda_write_phy_reg_ga382,
       (2u << 5) | 20,
       {Op{true, 1, 22, 2}, Op{true, 1, 20, 0x55AA}}},
      {"ga41 page 768", gelda_write_phy_reg_ga41, (768u << 5) | 3, {Op{true, 1, 3, 0x55AA}}},
      {"ga41 debug window",
       gelda_write_phy_reg_ga41,
       (5u << 5) | 7,
       {Op{true, 2, 16, 0xA7 & 0x3F}, Op{true, 2, 17, 0x55AA}}},
      {"ga41 wake-up window",
       gelda_write_phy_reg_ga41,
       (800u << 5) | 1,
       {Op{true, 1, 31, 0x6020}, Op{false, 1, 17, 0}, Op{true, 1, 17, 0x0004},
        Op{true, 1, 31, 0x6400}, Op{true, 1, 17, 1}, Op{true, 1, 18, 0x55AA},
        Op{true, 1, 31, 0x6020}, Op{true, 1, 17, 0}}},
  };
  // No link and no cable: the PHY's vendor status in register 17 reads 0.
  device->phy->partner.present = false;
  // Both settings matter to the wake-up case, which reads register 17 and later writes the value
  // back; its expected list assumes 0.
  device->phyCableIndex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some accessors talk to address 2 in these cases, so address and type are set afresh and no
    // case depends on the one before.
    Hw()->phy_addr = 1;
    Hw()->phy_type = 2;
    device->mdic.log.clear();
    // The ga39 case writes register 17 of this same PHY, and the wake-up case needs to read 0
    // there.
    device->phy->Store(17, 0);
    EXPECT_EQ(c.write(Hw(), c.offset, 0x55AA), GELDA_SUCCESS);
    EXPECT_EQ(Transactions(*device), c.expected);
  }
}

// Bit 11 of register 0, value 0x0800, is the Clause 22 power-down bit. Only that bit together with
// revision 1 triggers the two debug writes, and they must precede the register write; 0x0400 and
// revision 0 lead to the plain write alone.
TEST_F(PhyTest, APhyTypeNineWriteThatPowersDownPreparesTheDebugRegisterFirst) {
  struct Case {
    uint32_t revision;
    uint16_t value;
    bool prepared;
  } cases[] = {{1, 0x0800, true}, {0, 0x0800, false}, {1, 0x0400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.revision << "/" << c.value);
    Hw()->phy_type = 9;
    Hw()->phy_revision = c.revision;
    device->mdic.log.clear();
    // Page 0 below 768: address 2.
    EXPECT_EQ(gelda_write_phy_reg_ga41(Hw(), 0, c.value), GELDA_SUCCESS);
    auto all = Transactions(*device);
    ASSERT_FALSE(all.empty());
    if (c.prepared) {
      // The debug window's address port takes six bits of the number.
      ASSERT_EQ(all.size(), 3u);
      // 67 & 0x3F is 3. Type 9 reaches the debug window through registers 29 and 30, where type 2
      // above uses 16 and 17.
      EXPECT_EQ(all[0], std::make_tuple(true, 2u, 29u, uint16_t(67 & 0x3F)));
      EXPECT_EQ(all[1], std::make_tuple(true, 2u, 30u, uint16_t(0x7EFF)));
    } else {
      EXPECT_EQ(all.size(), 1u);
    }
    // Prepared or not, the requested write comes last, with its value unchanged.
    EXPECT_EQ(all.back(), std::make_tuple(true, 2u, 0u, c.value));
  }
}

// The lookup compares the whole identifier, low digit included: 0x01410C20 is type 2, but
// 0x01410C21 is unknown and gives 0. Types 8, 9 and 10 therefore need each of their low digits
// listed, and a caller has to split off the revision first.
TEST_F(PhyTest, EveryKnownIdentifierHasItsType) {
  struct Case {
    uint32_t type;
    std::vector<uint32_t> ids;
  } cases[] = {
      {2,
       {0x01410C20, 0x01410C30, 0x01410C50, 0x01410C90, 0x01410CC0, 0x01410CD0, 0x01410DC0,
        0x01410DD0, 0x01410DF0, 0x01410EA0}},
      {4, {0x02A80380}},
      {5, {0x01410CA0}},
      {6, {0x02A80390}},
      {7, {0x001378E0, 0x02A80310, 0x02A80320, 0x02A80330}},
      {8, {0x01410CB0, 0x01410CB1}},
      {9, {0x004DD040, 0x004DD041, 0x004DD042, 0x004DD3A0}},
      {10, {0x01540050, 0x01540051, 0x01540052, 0x01540053}},
      {11, {0x01540090}},
      {12, {0x015400A0}},
      {13, {0x015403A0}},
      {15, {0x01410C00}},
      {0, {0x00000000, 0xFFFFFFF0, 0x01410C21, 0x01410C10, 0x02A80340}},
  };
  for (const Case& c : cases) {
    for (uint32_t id : c.ids) EXPECT_EQ(gelda_get_phy_type_from_id(id), c.type) << std::hex << id;
  }
}

TEST_F(PhyTest, TheIdentifierIsReadTwiceWhenItLooksEmpty) {
  EXPECT_EQ(gelda_get_phy_id(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->phy_id, 0x01410C20u);
  // One attempt is two reads, one for each half of the identifier.
  EXPECT_EQ(device->mdic.log.size(), 2u);
  // A PHY that answers all ones: two attempts, and what they gave stays.
  device->phy->answers = false;
  device->mdic.log.clear();
  EXPECT_EQ(gelda_get_phy_id(Hw()), GELDA_SUCCESS);
  // The low digit is split off as the revision, so all ones become 0xFFFFFFF0 and 0xF. The call
  // still returns success, so a caller has to look at the identifier to notice an absent PHY.
  EXPECT_EQ(Hw()->phy_id, 0xFFFFFFF0u);
  EXPECT_EQ(Hw()->phy_revision, 0xFu);
  EXPECT_EQ(device->mdic.log.size(), 4u);
  // No read operation: nothing read, the identifier kept.
  Hw()->phy_ops.read_reg = nullptr;
  Hw()->phy_id = 0x1234;
  EXPECT_EQ(gelda_get_phy_id(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->phy_id, 0x1234u);
}

TEST_F(PhyTest, TheAddressSearchFindsThePhyOrGivesUpAfterEightAddresses) {
  device->phy->answers = true;
  // Starting from 5 shows that the search picks its own addresses and doesn't begin with the one
  // left in Hw().
  Hw()->phy_addr = 5;
  EXPECT_EQ(gelda_determine_phy_address(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->phy_addr, 1u);
  EXPECT_EQ(Hw()->phy_id, 0x01410C20u);
  // The fibre board has no PHY at any address.
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_EQ(Open(0x30000000, Location(2, 2, 0)), VEK_SUCCESS);
  // Without a read operation the identifier read returns success having read nothing, so the
  // search needs a working accessor to see the empty bus. It is set after Open, on the newly
  // opened adapter's Hw().
  Hw()->phy_ops.read_reg = gelda_read_phy_reg_m88;
  auto fibre = Device(2, 2);
  fibre->mdic.log.clear();
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_determine_phy_address(Hw()), GELDA_ERR_PHY_TYPE);
  // The search leaves the last address it tried, 7, in Hw() when it fails.
  EXPECT_EQ(Hw()->phy_addr, 7u);
  // 80 attempts are 10 for each of the 8 addresses, with at least 1 ms spent on each attempt.
  EXPECT_GE(NowMs() - before, 80u);
  // Each attempt reads the identifier twice over two registers.
  EXPECT_EQ(fibre->mdic.log.size(), 80u * 4);
}

TEST_F(PhyTest, TheI2cPhyCarriesItsDataByteSwapped) {
  auto i2cPhy = std::make_shared<emu::Clause22Phy>(platform.clock, 0x01410CB0);
  // The index is the bus address, so it has to match the phy_addr set below.
  device->i2cPhys[3] = i2cPhy;
  Hw()->phy_addr = 3;
  EXPECT_EQ(gelda_write_phy_reg_i2c(Hw(), 4, 0x1234), GELDA_SUCCESS);
  EXPECT_EQ(i2cPhy->Stored(4), 0x1234);
  uint32_t command = device->Peek(kI2ccmd);
  // 0x1234 travels as 0x3412 in the low half of the command; the PHY still stores 0x1234 because
  // the swap is undone on its side.
  EXPECT_EQ(command & 0xFFFF, 0x3412u);
  uint16_t data = 0;
  EXPECT_EQ(gelda_read_phy_reg_i2c(Hw(), 2, &data), GELDA_SUCCESS);
  EXPECT_EQ(data, 0x0141);
  // Writes only to addresses 1-7; reads go out to any.
  for (uint32_t address : {0u, 8u}) {
    Hw()->phy_addr = address;
    size_t writes = device->registers().Count(kI2ccmd, true);
    EXPECT_EQ(gelda_write_phy_reg_i2c(Hw(), 4, 1), GELDA_ERR_CONFIG) << address;
    EXPECT_EQ(device->registers().Count(kI2ccmd, true), writes);
    gelda_read_phy_reg_i2c(Hw(), 2, &data);
    // A read also starts with a write to the command register, so exactly one more write proves
    // that it went out. Its result is left unchecked, since only the command matters here.
    EXPECT_EQ(device->registers().Count(kI2ccmd, true), writes + 1);
  }
  // Faults of the I2C engine.
  Hw()->phy_addr = 3;
  device->i2cNeverReady = true;
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_read_phy_reg_i2c(Hw(), 2, &data), GELDA_ERR_PHY);
  EXPECT_GE(NowMs() - before, 10u);  // 200 polls, 50 us apart
  // Cleared first, or the write below would fail by timeout and never reach the error bit.
  device->i2cNeverReady = false;
  device->i2cError = true;
  EXPECT_EQ(gelda_write_phy_reg_i2c(Hw(), 4, 1), GELDA_ERR_PHY);
}

TEST_F(PhyTest, AnSfpByteWriteKeepsTheOtherByteOfItsWord) {
  device->sfpOnI2c = true;
  // Neighbouring bytes differ by 7, so a write that swaps or duplicates the two bytes of a word
  // shows up.
  for (uint32_t i = 0; i < 512; ++i) device->sfp.SetByte(i, static_cast<uint8_t>(i * 7));
  // The cases take an even and an odd address at the start, the first byte past 255 and the last
  // valid byte, 511. An even address pairs with the next one, an odd address with the one before.
  struct Case {
    uint16_t address;
    uint16_t partner;  // the other byte of the word
  } cases[] = {{0, 1}, {1, 0}, {0x100, 0x101}, {511, 510}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Read anew in each case, because the case before may have changed it: writing address 0
    // leaves 0xC3 as the partner of address 1.
    uint8_t other = device->sfp.Byte(c.partner);
    EXPECT_EQ(gelda_write_sfp_data_byte(Hw(), c.address, 0xC3), GELDA_SUCCESS);
    EXPECT_EQ(device->sfp.Byte(c.address), 0xC3);
    EXPECT_EQ(device->sfp.Byte(c.partner), other);
    uint8_t data = 0;
    EXPECT_EQ(gelda_read_sfp_data_byte(Hw(), c.address, &data), GELDA_SUCCESS);
    EXPECT_EQ(data, 0xC3);
  }
  size_t writes = device->registers().Count(kI2ccmd, true);
  uint8_t data = 0;
  EXPECT_EQ(gelda_read_sfp_data_byte(Hw(), 512, &data), GELDA_ERR_PHY);
  EXPECT_EQ(gelda_write_sfp_data_byte(Hw(), 512, 1), GELDA_ERR_PHY);
  // Both calls with address 512 must stop before a command goes out, and a read would have counted
  // as a write here too.
  EXPECT_EQ(device->registers().Count(kI2ccmd, true), writes);
}

// One busy answer is waited out, two end the access. A lock found at the start is no error: the
// accessor opens the window and carries on.
TEST_F(PhyTest, TheMphyWindowWaitsTwiceAndUnlocksWhatItFindsLocked) {
  struct Case {
    uint32_t busyReads;
    bool locked;
    int result;
  } cases[] = {{0, false, GELDA_SUCCESS},
               {1, false, GELDA_SUCCESS},
               {0, true, GELDA_SUCCESS},
               {2, false, GELDA_ERR_PHY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.busyReads << (c.locked ? " locked" : ""));
    // Emptied so that a value from an earlier case can't pass for this one's write.
    device->mphy.clear();
    device->mphyBusyReads = c.busyReads;
    device->mphyLocked = c.locked;
    size_t dataWrites = device->registers().Count(0x0E10, true);
    EXPECT_EQ(gelda_write_phy_reg_mphy(Hw(), 0x1234, 0xCAFEF00D, true), c.result);
    if (c.result == GELDA_SUCCESS) {
      EXPECT_EQ(device->mphy[0x1234], 0xCAFEF00Du);
      uint32_t data = 0;
      EXPECT_EQ(gelda_read_phy_reg_mphy(Hw(), 0x1234, &data, false), GELDA_SUCCESS);
      EXPECT_EQ(data, 0xCAFEF00Du);
      EXPECT_EQ(device->registers().log.back().offset, 0x0024u);
      // The last register access of the read locks the window again, even when the case began with
      // it unlocked.
      EXPECT_EQ(device->registers().log.back().value, 0x80000000u);
      EXPECT_TRUE(device->mphyLocked);
    } else {
      // A window that stays busy must get no data, so neither the data register nor the emulated
      // MPHY may change.
      EXPECT_EQ(device->registers().Count(0x0E10, true), dataWrites);
      EXPECT_TRUE(device->mphy.empty());
    }
  }
}

// Calls GeldaTest::SetUp directly, since PhyTest::SetUp would open the board at the default
// location instead. The address isn't forced to 1 here.
class PagedPhyTest : public PhyTest {
 public:
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000, Location(2, 5, 0)), VEK_SUCCESS);
    device = Device(2, 5);
    uint32_t id = 0;
    // Reading the identifier now keeps the PHY's detection out of the log, which is cleared
    // afterwards.
    ASSERT_EQ(VekGetPhyId(handle, &id), VEK_SUCCESS);
    ASSERT_EQ(id, 0x01410DD0u);
    device->mdic.log.clear();
  }
};

TEST_F(PagedPhyTest, TheLaterM88PhyUsesItsPageRegistersAndPutsThemBack) {
  using Op = std::tuple<bool, unsigned, unsigned, uint16_t>;
  // The two page registers get different nonzero values, so restoring the wrong one or writing 0
  // back is noticed.
  device->phy->Store(22, 0x0007);
  device->phy->Store(29, 0x0011);
  EXPECT_EQ(VekWritePhyRegister16Ex(handle, 5, 30, 0xBEEF), VEK_SUCCESS);
  // Register 30 is paged through register 29, the other registers through 22. The order is save,
  // select, access, restore; without the last step later accesses would land on the wrong page.
  EXPECT_EQ(Transactions(*device),
            (std::vector<Op>{Op{false, 1, 29, 0x0011}, Op{true, 1, 29, 5}, Op{true, 1, 30, 0xBEEF},
                             Op{true, 1, 29, 0x0011}}));
  EXPECT_EQ(device->phyIndexed[5], 0xBEEF);
  device->mdic.log.clear();
  uint16_t value = 0;
  EXPECT_EQ(VekReadPhyRegister16Ex(handle, 0x120, 4, &value), VEK_SUCCESS);
  // The page register takes eight bits, so page 0x120 is selected as 0x20.
  EXPECT_EQ(Transactions(*device),
            (std::vector<Op>{Op{false, 1, 22, 0x0007}, Op{true, 1, 22, 0x20},
                             Op{false, 1, 4, value}, Op{true, 1, 22, 0x0007}}));
  // Page 800 of this PHY type is a page like any other.
  device->mdic.log.clear();
  EXPECT_EQ(VekReadPhyRegister16Ex(handle, 800, 1, &value), VEK_SUCCESS);
  ASSERT_EQ(device->mdic.log.size(), 4u);
  // Entry 1 is the page select. ga41 opens a special window for page 800, whereas here it is cut
  // to 0x20.
  EXPECT_EQ(std::get<3>(Transactions(*device)[1]), 800 & 0xFF);
  // Beyond register 31 nothing is written.
  device->mdic.log.clear();
  EXPECT_EQ(VekWritePhyRegister16Ex(handle, 1, 32, 1), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(device->mdic.log.empty());
}

// The register that selects a page and the width of its value depend on the type. Type 2 keeps
// eight bits of register 22 and six of register 29, so 0x12FF gives 0x3F; type 15 keeps all
// sixteen. Type 8 uses register 31 shifted right by five, so 0x6020 gives 769. For a register that
// selects no page, the result is 0 and the value stays.
TEST_F(PagedPhyTest, ThePageDecoderFollowsThePhyType) {
  struct Case {
    uint32_t type, reg;
    uint16_t value;
    uint8_t isPage;
    uint16_t page;
  } cases[] = {
      {2, 22, 0x1234, 1, 0x34},    {2, 29, 0x12FF, 1, 0x3F},    {2, 31, 0x6020, 0, 0x6020},
      {15, 22, 0x1234, 1, 0x1234}, {15, 31, 0x6020, 0, 0x6020}, {8, 31, 0x6020, 1, 769},
      {8, 22, 0x6020, 0, 0x6020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.reg);
    Hw()->phy_type = c.type;
    // The decoder changes the value in place, so each case passes a copy.
    uint16_t value = c.value;
    EXPECT_EQ(_VekGeldaExtractPhyPageValue(handle, c.reg, &value), c.isPage);
    EXPECT_EQ(value, c.page);
  }
}

TEST_F(PagedPhyTest, ThePhyAddressHelpers) {
  EXPECT_EQ(VekGetPhyAddress(handle), 1u);
  EXPECT_EQ(_VekGeldaSetPhyAddress(handle, 7), 1u);
  EXPECT_EQ(Hw()->phy_addr, 7u);
  // Address 32 is ignored although the return value is again 1, so only phy_addr shows whether the
  // change took place. The 1 isn't the previous address either, which was 7 by then.
  EXPECT_EQ(_VekGeldaSetPhyAddress(handle, 32), 1u);
  EXPECT_EQ(Hw()->phy_addr, 7u);
  EXPECT_EQ(_VekGeldaGetPhyAddress(nullptr), 0xFFFFFFFFu);
  uint32_t id = 0;
  EXPECT_EQ(_VekGeldaGetPhyId(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaGetPhyId(nullptr, &id), VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace geldatest
