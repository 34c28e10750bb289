// The clause-22 PHY with its link partner in virtual time, the clause-45
// register model, the MDIO bus and its two front ends.
#include <gtest/gtest.h>

#include <memory>

#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/mdio_frame_decoder.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/phy_clause45.h"
#include "tests/nic/line_masters.h"

namespace emu {
namespace {

uint16_t R(Clause22Phy& phy, unsigned reg) {
  uint16_t v = 0;
  EXPECT_TRUE(phy.Read22(reg, &v));
  return v;
}

TEST(Clause22PhyTest, IdentifierResetAndLatchedLink) {
  VirtualClock clock;
  Clause22Phy phy(clock, 0x01410C20);
  phy.resetNs = 1000000;
  EXPECT_EQ(R(phy, 2), 0x0141);
  EXPECT_EQ(R(phy, 3), 0x0C20);
  EXPECT_EQ(R(phy, 0), 0x1140);
  // Negotiating: no link yet, and the first read after power-on shows the latch.
  EXPECT_EQ(R(phy, 1) & 0x24, 0);
  clock.Advance(phy.autonegNs);
  EXPECT_EQ(R(phy, 1) & 0x24, 0x20);  // complete; the link bit still latched low once
  EXPECT_EQ(R(phy, 1) & 0x24, 0x24);
  // The partner goes away and comes back between two reads: the read shows it.
  LinkPartner p = phy.partner;
  phy.SetPartner(LinkPartner{.present = false});
  phy.SetPartner(p);
  clock.Advance(phy.autonegNs);
  EXPECT_EQ(R(phy, 1) & 0x04, 0);
  EXPECT_EQ(R(phy, 1) & 0x04, 0x04);

  ASSERT_TRUE(phy.Write22(4, 0x0061));
  ASSERT_TRUE(phy.Write22(0, 0x8000));
  EXPECT_EQ(R(phy, 0), 0x9140);  // reset in progress
  EXPECT_EQ(R(phy, 4), 0x01E1);  // power-on value back
  clock.Advance(1000000);
  EXPECT_EQ(R(phy, 0), 0x1140);
  EXPECT_EQ(phy.resets, 1u);
}

TEST(Clause22PhyTest, NegotiationResolvesTheBestCommonAbility) {
  struct Case {
    uint16_t adv;
    uint16_t gig;
    LinkPartner partner;
    bool up;
    unsigned speed;
    bool full;
  } cases[] = {
      {0x01E1, 0x0200, {}, true, 1000, true},
      {0x01E1, 0x0000, {}, true, 100, true},
      {0x00E1, 0x0000, {}, true, 100, false},
      {0x0061, 0x0200, {.abilities = 0x0061, .gigFull = false}, true, 10, true},
      {0x0021, 0x0000, {.abilities = 0x0041, .gigFull = false}, false, 0, false},
      // A partner that does not negotiate: parallel detection, half duplex.
      {0x01E1, 0x0200, {.negotiates = false, .forcedSpeed = 100}, true, 100, false},
      {0x0061, 0x0200, {.negotiates = false, .forcedSpeed = 100}, false, 0, false},
      {0x01E1, 0x0200, {.present = false}, false, 0, false},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    Clause22Phy phy(clock, 0x01410C20);
    phy.Write22(4, c.adv);
    phy.Write22(9, c.gig);
    phy.SetPartner(c.partner);
    phy.Write22(0, 0x1340);  // restart
    clock.Advance(phy.autonegNs - 1);
    EXPECT_FALSE(phy.Link().up);
    clock.Advance(1);
    PhyLinkState s = phy.Link();
    EXPECT_EQ(s.up, c.up) << std::hex << c.adv;
    EXPECT_EQ(s.speed, c.speed) << std::hex << c.adv;
    EXPECT_EQ(s.fullDuplex, c.full) << std::hex << c.adv;
    bool page = c.partner.present && c.partner.negotiates;
    EXPECT_EQ(R(phy, 5), page ? (c.partner.abilities | 0x4000) : 0);
    EXPECT_EQ(R(phy, 6), page ? 3 : 0);
    EXPECT_EQ(R(phy, 6) & 2, 0);  // page received: cleared by the read
    EXPECT_EQ(R(phy, 10) & 0x3C00,
              (page && c.partner.gigFull ? 0x0800 : 0) | (s.speed == 1000 ? 0x3000 : 0));
  }
}

TEST(Clause22PhyTest, ForcedLoopbackPowerDownAndNeverNegotiating) {
  VirtualClock clock;
  Clause22Phy phy(clock, 0x01410C20);
  phy.autonegNever = true;
  clock.Advance(100000000000ull);
  EXPECT_FALSE(phy.Link().up);
  // Loopback links at once at the forced speed, partner or not.
  phy.SetPartner(LinkPartner{.present = false});
  phy.Write22(0, 0x4100 | 0x2000);
  PhyLinkState s = phy.Link();
  EXPECT_TRUE(s.up);
  EXPECT_EQ(s.speed, 100u);
  EXPECT_TRUE(s.fullDuplex);
  // Forced 10 half against a negotiating partner that offers 10.
  phy.SetPartner(LinkPartner{});
  phy.Write22(0, 0x0000);
  EXPECT_EQ(phy.Link().speed, 10u);
  phy.Write22(0, 0x0800);  // power down
  EXPECT_FALSE(phy.Link().up);
  EXPECT_EQ(R(phy, 1) & 0x04, 0);
}

TEST(Clause22PhyTest, PagesHooksAndTheMmdPair) {
  VirtualClock clock;
  Clause22Phy phy(clock, 0x01410CC0);
  phy.pageRegister = 22;
  phy.Write22(22, 2);
  phy.Write22(21, 0x1111);
  phy.Write22(22, 0);
  phy.Write22(21, 0x2222);
  EXPECT_EQ(R(phy, 21), 0x2222);
  phy.Write22(22, 2);
  EXPECT_EQ(R(phy, 21), 0x1111);
  EXPECT_EQ(R(phy, 4), 0x01E1);  // registers 0-15 are not paged

  // A vendor status register computed from the link, as a family adds it.
  phy.readHook = [](Clause22Phy& p, unsigned page, unsigned reg, uint16_t* v) {
    if (page != 0 || reg != 17) return false;
    *v = p.Link().up ? 0x0400 : 0;
    return true;
  };
  phy.Write22(22, 0);
  EXPECT_EQ(R(phy, 17), 0);
  clock.Advance(phy.autonegNs);
  EXPECT_EQ(R(phy, 17), 0x0400);

  Clause45Phy mmds;
  phy.mmds = &mmds;
  phy.Write22(13, 0x0007);  // address function, device 7
  phy.Write22(14, 0x003C);
  phy.Write22(13, 0x4007);  // data
  phy.Write22(14, 0xABCD);
  EXPECT_EQ(mmds.Get(7, 0x3C), 0xABCD);
  phy.Write22(13, 0x8007);  // data with post-increment
  EXPECT_EQ(R(phy, 14), 0xABCD);
  phy.Write22(13, 0x0007);
  EXPECT_EQ(R(phy, 14), 0x003D);
}

TEST(Clause45PhyTest, StorageReadOnlyVersionsAndFailingAccesses) {
  Clause45Phy phy;
  AddVersionRegisters(phy, 0x0102, 0x0031, 0x0007);
  uint16_t v = 0;
  EXPECT_TRUE(phy.Write45(0x1E, 0x0020, 0xFFFF));
  EXPECT_TRUE(phy.Read45(0x1E, 0x0020, &v));
  EXPECT_EQ(v, 0x0102);
  EXPECT_TRUE(phy.Read45(0x1E, 0xC88F, &v));
  EXPECT_EQ(v, 0x0007);
  EXPECT_TRUE(phy.Read45(3, 0x1234, &v));
  EXPECT_EQ(v, 0);
  phy.failAfterAccesses = static_cast<int64_t>(phy.accesses) + 1;
  EXPECT_TRUE(phy.Read45(1, 0, &v));
  EXPECT_FALSE(phy.Read45(1, 0, &v));
  EXPECT_EQ(v, 0xFFFF);
}

TEST(MdioTest, RegisterEngineWithItsFaults) {
  VirtualClock clock;
  MdioBus bus;
  auto phy = std::make_shared<Clause22Phy>(clock, 0x01410C20);
  bus.Attach(1, phy);
  MdioRegisterEngine e(clock, bus);
  e.readyNs = 40000;
  e.Start(MdioOp::kRead22, 1, 2, 0);
  EXPECT_FALSE(e.Ready());
  clock.Advance(40000);
  EXPECT_TRUE(e.Ready());
  EXPECT_FALSE(e.Error());
  EXPECT_EQ(e.Data(), 0x0141);
  EXPECT_EQ(e.Register(), 2u);
  // No PHY at the address: the bus idles high.
  e.Start(MdioOp::kRead22, 7, 2, 0);
  clock.Advance(40000);
  EXPECT_EQ(e.Data(), 0xFFFF);
  EXPECT_FALSE(e.Error());
  e.faults.absentIsError = true;
  EXPECT_TRUE(e.Error());
  e.faults = {};
  e.faults.wrongRegister = 5;
  e.Start(MdioOp::kWrite22, 1, 4, 0x0061);
  clock.Advance(40000);
  EXPECT_EQ(e.Register(), 5u);
  e.readyAfterPolls = 3;  // ready after the delay and three busy polls
  e.Start(MdioOp::kRead22, 1, 2, 0);
  clock.Advance(40000);
  EXPECT_FALSE(e.Ready());
  EXPECT_FALSE(e.Ready());
  EXPECT_FALSE(e.Ready());
  EXPECT_TRUE(e.Ready());
  e.readyAfterPolls = 0;
  e.faults = {.neverReady = true};
  e.Start(MdioOp::kRead22, 1, 2, 0);
  clock.Advance(1000000000);
  EXPECT_FALSE(e.Ready());
  e.faults = {.error = true};
  EXPECT_TRUE(e.Error());

  // Clause 45 through the same engine: the address cycle, then reads that move on.
  auto c45 = std::make_shared<Clause45Phy>();
  c45->Set(1, 0x10, 0xAAAA);
  c45->Set(1, 0x11, 0xBBBB);
  bus.Attach(3, c45);
  e.faults = {};
  e.Start(MdioOp::kAddress45, 3, 1, 0x10);
  e.Start(MdioOp::kReadIncrement45, 3, 1, 0);
  EXPECT_EQ(e.Data(), 0xAAAA);
  e.Start(MdioOp::kRead45, 3, 1, 0);
  EXPECT_EQ(e.Data(), 0xBBBB);
}

TEST(MdioTest, BitBangedFramesOnTheLines) {
  VirtualClock clock;
  MdioBus bus;
  auto phy = std::make_shared<Clause22Phy>(clock, 0x01410C50);
  bus.Attach(1, phy);
  auto c45 = std::make_shared<Clause45Phy>();
  bus.Attach(4, c45);
  MdioFrameDecoder d(bus);
  MdioMaster m(d, clock);

  EXPECT_EQ(m.Read22(1, 2), 0x0141);
  EXPECT_EQ(m.Read22(1, 3), 0x0C50);
  m.Write22(1, 4, 0x0061);
  EXPECT_EQ(R(*phy, 4), 0x0061);
  EXPECT_EQ(m.Read22(9, 2), 0xFFFF);  // nobody there
  ASSERT_EQ(d.frames.size(), 4u);
  EXPECT_EQ(d.frames[2].op, MdioOp::kWrite22);
  EXPECT_FALSE(d.frames[3].answered);

  m.Frame45(0, 4, 0x1E, 0x0100);  // address
  m.Frame45(1, 4, 0x1E, 0x1234);  // write
  EXPECT_EQ(c45->Get(0x1E, 0x0100), 0x1234);
  EXPECT_EQ(m.Read45(4, 0x1E, true), 0x1234);
  EXPECT_EQ(m.Read45(4, 0x1E), 0);  // register 0x0101 after the increment
  // A preamble of 31 ones is no frame.
  m.Out(0x7FFFFFFF, 32);  // a zero, then 31 ones
  m.Out(0x5002u << 16 | 0x1234, 32);
  EXPECT_EQ(d.frames.size(), 8u);
  EXPECT_EQ(d.badFrames, 0u);
}

}  // namespace
}  // namespace emu
