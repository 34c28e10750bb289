// Module 4's PHYs: identification from the EEPROM, the MDIO frames, the
// ten-gigabit firmware start and heartbeat, and the resets by PHY type.

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

// Flags default to 0, which leaves the PHY unstarted at open, so the tests can run its reset
// themselves. Those that want the set-up during the open pass 0x20000000.
class VardoPhyTest : public VardoTest {
 protected:
  VekAdapterHandle OpenPort(const emu::VardoCardConfig& config, unsigned port, uint32_t flags = 0) {
    Start(config, false);
    return OpenOrFail(port, flags);
  }
};

TEST_F(VardoPhyTest, TypeAndAddressComeFromThePortsByteOfSectionTwo) {
  struct Case {
    uint8_t type;
    uint32_t stored;
    uint8_t tenGigabit;
    uint8_t clause22;
  };
  // Types 12 and 0xFF are both stored as 10; the others are stored as they are. Type 3 has both
  // flags at 0 just as the SerDes type 1 has, yet it does have a firmware to start, so the flags
  // alone do not tell the two apart.
  const Case cases[] = {{1, 1, 0, 0},   {2, 2, 0, 1},    {3, 3, 0, 0}, {4, 4, 1, 0},
                        {5, 5, 0, 1},   {8, 8, 1, 0},    {9, 9, 1, 0}, {10, 10, 1, 0},
                        {12, 10, 1, 0}, {0xFF, 10, 1, 0}};
  for (const Case& c : cases) {
    for (unsigned port = 0; port < 2; ++port) {
      SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " port " << port);
      emu::VardoCardConfig config;
      // Different addresses per port show that the address, too, comes from the port's own entry.
      config.ports[port].phyAddress = static_cast<uint8_t>(port == 0 ? 7 : 9);
      config.ports[port].phyType = c.type;
      // The other port gets type 1, so for the other types a read of the wrong port's byte gives a
      // wrong result.
      config.ports[1 - port].phyType = 1;
      VekAdapterHandle handle = OpenPort(config, port);
      EXPECT_EQ(_VekVardoIdentifyPhy(handle), VEK_SUCCESS);
      VardoInterface* vardo = VardoBlock(handle);
      EXPECT_EQ(vardo->PhyType, c.stored);
      EXPECT_EQ(vardo->TenGigabitPhy, c.tenGigabit);
      EXPECT_EQ(vardo->Clause22Phy, c.clause22);
      EXPECT_EQ(VekGetPhyAddress(handle), port == 0 ? 7u : 9u);
    }
  }
}

TEST_F(VardoPhyTest, ClauseFortyFiveFramesCarryThePortInTheDevice) {
  emu::VardoCardConfig config;
  VekAdapterHandle handle = OpenPort(config, 1);
  // The open may have sent frames of its own, and the indices below count from here.
  card->mdioFrames.clear();
  uint16_t value = 0;
  // Port 1's PHY is at address 1; device 32 + 3 reaches its MMD 3.
  card->tenGig[1]->Set(3, 0x1234, 0xABCD);
  EXPECT_EQ(VekReadPhyRegister16Ex(handle, 32 + 3, 0x1234, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xABCD);
  ASSERT_EQ(card->mdioFrames.size(), 2u);
  // An address frame comes first. The port bit of the device falls on bit 23, the same as the
  // lowest bit of the PHY address: 35 << 18 is 0x8C0000 and already contains 1 << 23. The whole
  // frame is 0x008E1234.
  EXPECT_EQ(card->mdioFrames[0], 0x00020000u | 1u << 23 | 35u << 18 | 0x1234u);
  // The second frame carries the read operation and no register number: 0x308E0000.
  EXPECT_EQ(card->mdioFrames[1], 0x30020000u | 1u << 23 | 35u << 18);
  card->mdioFrames.clear();
  EXPECT_EQ(VekWritePhyRegister16Ex(handle, 32 + 1, 0xC316, 10), VEK_SUCCESS);
  // Entry 0 is again the address frame. The data frame holds the value in its low 16 bits: 33 <<
  // 18 is 0x840000, so the frame is 0x1086000A.
  EXPECT_EQ(card->mdioFrames[1], 0x10020000u | 1u << 23 | 33u << 18 | 10u);
  EXPECT_EQ(card->tenGig[1]->Get(1, 0xC316), 10);
  // The flat form reaches MMD 1; a device past six bits never reaches the
  // start and operation bits.
  card->mdioFrames.clear();
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x0141);
  EXPECT_EQ(card->mdioFrames[1] >> 28, 3u);
  card->mdioFrames.clear();
  EXPECT_EQ(VekReadPhyRegister16Ex(handle, 0x1C3, 0, &value), VEK_SUCCESS);
  EXPECT_EQ(card->mdioFrames[1] >> 28, 3u);

  // The fault is switched on after the open, so that the timeouts of a read and of a write can be
  // seen on a port that worked until now.
  card->config.faults.mdioSilent = true;
  EXPECT_EQ(VekReadPhyRegister16Ex(handle, 32 + 3, 0x1234, &value), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(VekWritePhyRegister16Ex(handle, 32 + 3, 0x1234, 1), VEK_TIMEOUT_ERROR);
}

TEST_F(VardoPhyTest, ClauseTwentyTwoFramesTakeThreeMilliseconds) {
  VekAdapterHandle handle = OpenPort(WithPhys(2, 1), 0);
  card->mdioFrames.clear();
  uint64_t before = NowMs();
  uint16_t value = 0;
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x0141);
  EXPECT_GE(NowMs() - before, 3u);
  EXPECT_EQ(VekWritePhyRegister16Ex(handle, 99, 0x17, 0xB000), VEK_SUCCESS);
  // One frame per access, where clause 45 takes an address frame and a data frame.
  ASSERT_EQ(card->mdioFrames.size(), 2u);
  // The register number sits at bit 18, where clause 45 has the device. 2 << 18 is 0x80000, which
  // makes 0x600A0000.
  EXPECT_EQ(card->mdioFrames[0], 0x60020000u | 2u << 18);
  // Register 0x17 gives 0x17 << 18 = 0x5C0000, so the frame is 0x505EB000, with no trace of the
  // 99.
  EXPECT_EQ(card->mdioFrames[1], 0x50020000u | 0x17u << 18 | 0xB000u) << "the device plays no part";
  EXPECT_EQ(card->oneGig[0]->Stored(0x17), 0xB000);
}

// A clause-22 frame has no completion bit; a card that left the bus after
// one access of the read answers all ones, which is no register value, and
// a write to it is not taken.
TEST_F(VardoPhyTest, AClauseTwentyTwoFrameOfACardThatWentFails) {
  VekAdapterHandle handle = OpenPort(WithPhys(2, 1), 0);
  emu::NicFunction& function = *card->functions[0];
  // Counted from the accesses made so far, because the open has already used some. The frame still
  // goes out, and the card is gone when its result is read.
  function.SetOffBusPoint({.afterAccesses = function.busAccesses + 1});
  uint16_t value = 0x1234;
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, &value), VEK_CANNOT_ACCESS_REGISTERS);
  EXPECT_TRUE(function.IsOffBus());
  EXPECT_EQ(value, 0x1234) << "no value from a card that went";
  EXPECT_EQ(VekWritePhyRegister16(handle, 4, 0x01E1), VEK_CANNOT_ACCESS_REGISTERS);
}

TEST_F(VardoPhyTest, ThePhyIdOfTheTenGigabitTypes) {
  emu::VardoCardConfig config;
  config.ports[0].tenGig.id = 0x0141ABCD;
  VekAdapterHandle handle = OpenPort(config, 0);
  uint32_t id = 0;
  EXPECT_EQ(VekGetPhyId(handle, &id), VEK_SUCCESS);
  // The lowest four bits are split off as the revision: 0x0141ABCD gives the id 0x0141ABC0 and the
  // revision 0xD.
  EXPECT_EQ(id, 0x0141ABC0u);
  EXPECT_EQ(VardoBlock(handle)->PhyRevision, 0xDu);
  EXPECT_EQ(VekGetPhyId(handle, nullptr), VEK_INVALID_PARAMETER);
  // A SerDes port has no id to read.
  VekAdapterHandle serdes = OpenPort(WithPhys(1, 1), 0);
  EXPECT_EQ(VekGetPhyId(serdes, &id), VEK_SUCCESS);
  // The variable still held the id of the first port, so the 0 was written by the call.
  EXPECT_EQ(id, 0u);
}

TEST_F(VardoPhyTest, TheTenGigabitFirmwareStartsAndItsHeartbeatIsFound) {
  struct Case {
    uint8_t type;
    uint16_t c302;
    uint16_t c319;
    uint16_t dev3r27;
  };
  // Type 4 and type 8 share their values; type 3 needs its own in all three registers.
  const Case cases[] = {{3, 4, 0x38, 0x13}, {4, 0xC, 8, 1}, {8, 0xC, 8, 1}};
  for (const Case& c : cases) {
    for (unsigned port = 0; port < 2; ++port) {
      SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " port " << port);
      VekAdapterHandle handle = OpenPort(WithPhys(c.type, c.type), port);
      emu::VardoTenGigPhy& phy = *card->tenGig[port];
      // An open with flags 0 leaves the firmware stopped, so the start counted below belongs to
      // the reset.
      EXPECT_FALSE(phy.Running());
      EXPECT_EQ(VekResetPhy(handle), VEK_NOT_IMPLEMENTED) << "no public PHY reset";
      EXPECT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);
      EXPECT_TRUE(phy.Running());
      EXPECT_EQ(phy.firmwareStarts, 1u);
      EXPECT_EQ(phy.Get(1, 0xC302), c.c302);
      EXPECT_EQ(phy.Get(1, 0xC319), c.c319);
      EXPECT_EQ(phy.Get(3, 0x27), c.dev3r27);
      EXPECT_EQ(phy.Get(3, 0x28), 0xA528);
      // These registers belong to a second step that waits for the heartbeat. The next test finds
      // 0xC314 still 0 when no heartbeat comes.
      EXPECT_EQ(phy.Get(1, 0xC314), 0x63) << "set up once the firmware reported in";
      EXPECT_EQ(phy.Get(1, 0xF00E), 0x32);
      // A firmware that runs is not started again.
      EXPECT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);
      EXPECT_EQ(phy.firmwareStarts, 1u);
    }
  }
}

TEST_F(VardoPhyTest, AFirmwareThatNeverRunsOrNeverReports) {
  emu::VardoCardConfig dead;
  dead.ports[0].tenGig.firmwareDead = true;
  VekAdapterHandle handle = OpenPort(dead, 0);
  uint64_t before = NowMs();
  EXPECT_EQ(_VekVardoInit10gbPhyFw(handle), VEK_ADAPTER_INIT_FAILED);
  // The wait for a dead firmware runs at least 690 ms before it gives up.
  EXPECT_GE(NowMs() - before, 690u);
  // The full reset passes on the status of the firmware start that it contains.
  EXPECT_EQ(_VekVardoResetPhy(handle), VEK_ADAPTER_INIT_FAILED);

  emu::VardoCardConfig silent;
  // Here the firmware does start, but its status stays 0, so the failure comes from the search for
  // the heartbeat and not from the start.
  silent.ports[0].tenGig.statusStuckZero = true;
  handle = OpenPort(silent, 0);
  before = NowMs();
  EXPECT_EQ(_VekVardoResetPhy(handle), VEK_ADAPTER_INIT_FAILED);
  // 600 reads 10 ms apart, after the kick of register 0xE854.
  EXPECT_GE(NowMs() - before, 6000u);
  // The kick stays in the register after the failure; nothing takes it back.
  EXPECT_EQ(card->tenGig[0]->Get(3, 0xE854), 0x40);
  EXPECT_EQ(card->tenGig[0]->Get(1, 0xC314), 0) << "no set-up without the firmware's word";
}

TEST_F(VardoPhyTest, TheTypeNineScriptFollowsTheLoopbackLatch) {
  for (uint32_t latch : {0u, 1u}) {
    SCOPED_TRACE(latch);
    VekAdapterHandle handle = OpenPort(WithPhys(9, 9), 1);
    // Set after the open and before the reset, which picks the value for register 0x26 by it.
    VardoBlock(handle)->PhyLoopbackLatch = latch;
    EXPECT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);
    emu::VardoTenGigPhy& phy = *card->tenGig[1];
    EXPECT_EQ(phy.Get(3, 0x26), latch == 1 ? 0xE03 : 0xE00);
    EXPECT_EQ(phy.Get(3, 0x22), 0x406D);
    // Finding the last write in place shows that the script ran to its end.
    EXPECT_EQ(phy.Get(1, 0xD008), 4) << "the script's last write";
    EXPECT_TRUE(phy.Running());
  }
  emu::VardoCardConfig dead = WithPhys(9, 9);
  dead.ports[0].tenGig.firmwareDead = true;
  VekAdapterHandle handle = OpenPort(dead, 0);
  EXPECT_EQ(_VekVardoResetPhy(handle), VEK_ADAPTER_INIT_FAILED);
}

TEST_F(VardoPhyTest, TheOneGigabitPhyIsResetAndSetUp) {
  VekAdapterHandle handle = OpenPort(WithPhys(2, 1), 0, 0x20000000u);  // the NVM set-up runs it
  emu::Clause22Phy& phy = *card->oneGig[0];
  EXPECT_GE(phy.resets, 1u);
  EXPECT_EQ(phy.Stored(0x17), 0xB000);
  EXPECT_EQ(phy.Stored(0x19), 0xFFEE);
  // In control register 0 of clause 22, bit 14 is loopback. The bits of 0x1140 below switch on
  // auto-negotiation, full duplex and the gigabit speed.
  EXPECT_EQ(phy.Stored(0) & 0x4000, 0) << "no loopback";
  EXPECT_EQ(phy.Stored(0) & 0x1140, 0x1140);
  EXPECT_EQ(phy.Stored(4) & 0xC000, 0xC000);
  // Bit 8 of register 9 would advertise gigabit half duplex.
  EXPECT_EQ(phy.Stored(9) & 0x0100, 0);
  // The mask keeps bits 2 to 4. The ten-gigabit set-up leaves 0x15 in this register, which the
  // same mask turns into 0x14, so bit 4 is the difference.
  EXPECT_EQ(card->Indexed(0x2004) & 0x1C, 0x4u);
  EXPECT_EQ(_VekVardoSet1gbPhyLoopback(handle, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);

  emu::VardoCardConfig stuck = WithPhys(2, 1);
  // 10 s of emulated time, longer than the reset is willing to wait.
  stuck.ports[0].oneGigResetNs = 10000000000ull;
  handle = OpenPort(stuck, 0);
  EXPECT_EQ(_VekVardoReset1gbPhy(handle), VEK_TIMEOUT_ERROR);
  // The set-up starts with the same reset and returns its timeout unchanged.
  EXPECT_EQ(_VekVardoInit1gbPhyFw(handle), VEK_TIMEOUT_ERROR);
}

TEST_F(VardoPhyTest, InitialisationSetsUpTheMacForTheTenGigabitTypes) {
  VekAdapterHandle handle = OpenPort(emu::VardoCardConfig(), 0, 0x20000000u);
  EXPECT_EQ(VardoBlock(handle)->PhyType, 4u);
  // Bits 0, 2 and 4 are set and bits 1 and 3 are clear.
  EXPECT_EQ(card->Indexed(0x2004) & 0x1F, 0x15u);
  EXPECT_FALSE(card->tenGig[0]->Running()) << "the firmware starts with the first reset";
}

}  // namespace
}  // namespace vardotest
