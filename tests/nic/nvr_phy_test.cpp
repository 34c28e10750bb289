// The PHY's flash interface: commands, addresses and data through its
// vendor registers to its own flash part.
#include "emulator/nic/common/nvr_phy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emu {
namespace {

// Drives the PHY's flash interface as a host would: set the field counts, address and data
// registers, write a command, then poll until it ends. The fixture wraps these steps, and the
// tests check both what the registers return and what the flash part behind them logged or stored.
// Flash commands reach the part only after 3 is written to 0xC452, so most tests begin with that.
// All delays are virtual, so a program or erase stays busy until the test advances the clock.
struct Fixture {
  explicit Fixture(const std::string& flash = "ef4015") : phy(clock, SpiNorPreset(flash)) {}
  void W(uint16_t reg, uint16_t v, unsigned mmd = 0x1E) { ASSERT_TRUE(phy.Write45(mmd, reg, v)); }
  // Uses EXPECT because an ASSERT cannot be used in a function that returns a value.
  uint16_t R(uint16_t reg, unsigned mmd = 0x1E) {
    uint16_t v = 0;
    EXPECT_TRUE(phy.Read45(mmd, reg, &v));
    return v;
  }
  // Packs three counts into one register: a is the data bytes, c the address bytes, and b is 1
  // only for the 0x0B read. Fields(4, 1, 3) writes 0x0413.
  void Fields(unsigned a, unsigned b, unsigned c) {
    W(0xC450, static_cast<uint16_t>(a << 8 | b << 4 | c));
  }
  void Address(uint32_t a) {
    W(0x0102, static_cast<uint16_t>(a >> 16));
    W(0x0103, static_cast<uint16_t>(a));
  }
  // A command, then the wait for bits 15 and 8: polls, 10 us apart.
  int Command(uint16_t command) {
    W(0x0100, command);
    // The result is the number of 10 us waits before both bits cleared, or -1 after 3000 polls,
    // which is 30 ms of virtual time.
    for (int i = 0; i < 3000; ++i) {
      if ((R(0x0100) & 0x8100) == 0) return i;
      clock.Advance(10000);
    }
    return -1;
  }
  // Overwrites the field counts with one data byte and no address, so a caller must set its own
  // counts again before the next command.
  uint8_t Status(uint16_t command = 0x8005) {
    Fields(1, 0, 0);
    Command(command);
    return static_cast<uint8_t>(R(0x0105));
  }
  void Settle() { clock.Advance(10000000000ull); }
  // Declared before phy because members are constructed in this order and the PHY's constructor
  // takes the clock.
  VirtualClock clock;
  NvrPhy phy;
};

TEST(NvrPhyTest, CommandsReachTheFlashOnlyWhileTheHostOwnsIt) {
  Fixture f;
  f.Fields(4, 0, 0);
  EXPECT_EQ(f.Command(0x809F), 1);  // bit 15 for 5 us, one 10 us poll
  EXPECT_FALSE(f.phy.log.back().reachedFlash);
  EXPECT_EQ(f.R(0x0105), 0);
  f.W(0xC452, 3);
  f.Command(0x809F);
  EXPECT_TRUE(f.phy.log.back().reachedFlash);
  EXPECT_EQ(f.R(0x0105), 0x40EF);       // manufacturer in byte 0, memory type in byte 1
  EXPECT_EQ(f.R(0x0104) & 0xFF, 0x15);  // capacity in byte 2
}

TEST(NvrPhyTest, ReadsAdvanceTheAddressAndWritesNeedTheLatch) {
  Fixture f;
  f.W(0xC452, 3);
  f.phy.flash.array.Load(0, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
  f.Fields(4, 1, 3);
  f.Address(0);
  f.Command(0x800B);
  // The data registers run downwards: 0x0105 holds bytes 0 and 1, 0x0104 bytes 2 and 3, each with
  // the earlier byte low.
  EXPECT_EQ(f.R(0x0105), 0x1110);
  EXPECT_EQ(f.R(0x0104), 0x1312);
  f.Command(0x800B);
  EXPECT_EQ(f.R(0x0105), 0x1514);
  // Two reads of four bytes moved the address from 0 to 8 without a new address write.
  EXPECT_EQ(f.R(0x0103), 8);
  // 0x0B with the sent direction is the interface's single-byte write.
  f.Fields(1, 0, 3);
  f.Address(0x20);
  f.W(0x0105, 0x005A);
  f.Command(0xC00B);
  EXPECT_EQ(f.phy.flash.array.Read(0x20), 0xFF);  // no latch
  f.Fields(0, 0, 0);
  f.Command(0xC006);
  EXPECT_EQ(f.Status() & 0x02, 0x02);  // the status lands in data byte 0
  f.Fields(1, 0, 3);
  f.Address(0x20);
  f.W(0x0105, 0x005A);
  f.Command(0xC00B);
  EXPECT_EQ(f.phy.flash.array.Read(0x20), 0x5A);
  // The flash part sees page program, not the 0x0B that was written to the command register.
  EXPECT_EQ(f.phy.flash.log.back().opcode, 0x02);
}

TEST(NvrPhyTest, PagesProgramInSixtyFourStepsAndTheChipErases) {
  Fixture f;
  f.W(0xC452, 3);
  f.Fields(0, 0, 0);
  f.Command(0xC006);
  f.Fields(4, 0, 3);
  f.Address(0x100);
  // Each step sends four bytes, so 64 steps fill 256. Step 1 writes 0x0504 and 0x0706, which makes
  // every byte equal its offset in the page. The last command drops bit 10 and so ends the
  // transaction; the part logs a single program.
  for (unsigned k = 0; k < 64; ++k) {
    f.W(0x0105, static_cast<uint16_t>((4 * k + 1) << 8 | 4 * k));
    f.W(0x0104, static_cast<uint16_t>((4 * k + 3) << 8 | (4 * k + 2)));
    f.Command(k < 63 ? 0xC402 : 0xC002);  // bit 10: the part stays selected
  }
  ASSERT_EQ(f.phy.flash.Count(0x02), 1u);
  EXPECT_EQ(f.phy.flash.log.back().length, 256u);
  EXPECT_EQ(f.Status() & 1, 1);  // programming
  f.Settle();
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(f.phy.flash.array.Read(0x100 + i), i) << i;

  // The erase gets its own write enable, sent with all counts at zero.
  f.Fields(0, 0, 0);
  f.Command(0xC006);
  f.Command(0xC0C7);
  EXPECT_EQ(f.Status() & 1, 1);
  f.Settle();
  EXPECT_EQ(f.Status(), 0x00);
  EXPECT_EQ(f.phy.flash.array.Read(0x100), 0xFF);

  f.phy.flash.faults.eraseError = true;
  f.Fields(0, 0, 0);
  f.Command(0xC006);
  f.Command(0xC0C7);
  f.Settle();
  EXPECT_EQ(f.Status() & 0x20, 0x20);
}

TEST(NvrPhyTest, TheBufferPartHasItsOwnCommands) {
  Fixture f("1f2400");
  f.W(0xC452, 3);
  EXPECT_EQ(f.Status(), 0xFF);        // the plain status command: no answer
  EXPECT_EQ(f.Status(0x80D7), 0x80);  // ready, 256-byte pages not in force
  f.Fields(4, 0, 3);
  f.Address(0);
  // Only the first four bytes differ from 0xFF; offset 3 is the high byte of 0x4433.
  for (unsigned k = 0; k < 64; ++k) {
    f.W(0x0105, k == 0 ? 0x2211 : 0xFFFF);
    f.W(0x0104, k == 0 ? 0x4433 : 0xFFFF);
    f.Command(k < 63 ? 0xC482 : 0xC082);
  }
  EXPECT_EQ(f.Status(0x80D7) & 0x80, 0);  // busy
  f.Settle();
  EXPECT_EQ(f.phy.flash.array.Read(3), 0x44);
  // The erase carries three data bytes.
  f.Fields(3, 0, 0);
  // Low bytes go first, so the part receives 0x94, 0x80, 0x9A after the opcode.
  f.W(0x0105, 0x8094);
  f.W(0x0104, 0x009A);
  f.Command(0xC0C7);
  f.Settle();
  EXPECT_EQ(f.phy.flash.array.Read(3), 0xFF);
  // The page-size change shows only after a power cycle.
  f.Fields(3, 0, 0);
  f.W(0x0105, 0x802A);
  f.W(0x0104, 0x00A6);
  f.Command(0xC03D);
  f.Settle();
  EXPECT_EQ(f.Status(0x80D7) & 1, 0);
  f.phy.PowerCycle();
  // Ownership is claimed again after the power cycle, before the status is read.
  f.W(0xC452, 3);
  EXPECT_EQ(f.Status(0x80D7) & 1, 1);
}

TEST(NvrPhyTest, ResetsAndFaults) {
  Fixture f;
  f.W(0xC001, 0x8041);
  EXPECT_EQ(f.R(0xC001), 0x8041);  // storage
  // A reset written to device 0x1E shows in device 1 as well, until resetNs has passed.
  f.W(0x0000, 0x8000);
  EXPECT_EQ(f.R(0x0000, 1) & 0x8000, 0x8000);
  EXPECT_EQ(f.R(0x0000) & 0x8000, 0x8000);
  f.clock.Advance(f.phy.resetNs);
  EXPECT_EQ(f.R(0x0000, 1) & 0x8000, 0);
  EXPECT_EQ(f.phy.resets, 1u);
  f.phy.resetNeverEnds = true;
  f.Settle();
  EXPECT_EQ(f.R(0x0000, 1) & 0x8000, 0x8000);

  Fixture busy;
  busy.phy.interfaceBusyForever = true;
  busy.W(0xC452, 3);
  busy.Fields(4, 0, 0);
  // The busy bits never clear, so the poll loop runs out; the command is still logged, but as not
  // having reached the flash.
  EXPECT_EQ(busy.Command(0x809F), -1);
  EXPECT_FALSE(busy.phy.log.back().reachedFlash);

  Fixture failing;
  // The first two accesses succeed and the later ones fail. The calls bypass W and R, which would
  // report the expected failures as test failures.
  failing.phy.regs.failAfterAccesses = 2;
  uint16_t v;
  EXPECT_TRUE(failing.phy.Write45(0x1E, 0xC452, 3));
  EXPECT_TRUE(failing.phy.Read45(0x1E, 0xC452, &v));
  EXPECT_FALSE(failing.phy.Read45(0x1E, 0xC452, &v));
  EXPECT_FALSE(failing.phy.Write45(0x1E, 0x0100, 0x809F));
  EXPECT_TRUE(failing.phy.log.empty());
}

}  // namespace
}  // namespace emu
