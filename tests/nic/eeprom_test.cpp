// The EEPROM word array on its three roads: the word-access register, the
// Microwire pins and the SPI pins.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/microwire_eeprom.h"
#include "emulator/nic/common/spi_eeprom.h"
#include "tests/nic/line_masters.h"

namespace emu {
namespace {

// Polls the register for done as a driver does, 5 us apart; -1 on time-out.
int PollDone(EepromWordAccess& r, VirtualClock& clock, uint32_t* value) {
  for (int i = 0; i < 1000; ++i) {
    *value = r.ReadRegister();
    if (*value & 2) return i;
    clock.Advance(5000);
  }
  return -1;
}

TEST(EepromWordAccessTest, WordsReadAndWriteThroughTheRegisterAfterTheirDelay) {
  VirtualClock clock;
  EepromWords eeprom(64);
  EepromWordAccess read(clock, eeprom, false);
  EepromWordAccess write(clock, eeprom, true);
  read.doneNs = 12000;
  write.doneAfterPolls = 2;
  uint32_t v = 0;

  write.WriteRegister(0xBEEFu << 16 | 5u << 2 | 1);
  EXPECT_EQ(PollDone(write, clock, &v), 2);
  read.WriteRegister(5u << 2 | 1);
  EXPECT_EQ(PollDone(read, clock, &v), 3);  // 12 us at 5 us a poll
  EXPECT_EQ(v >> 16, 0xBEEFu);
  EXPECT_EQ(v >> 2 & 0x3FFF, 5u);
  // A register write without the start bit starts nothing.
  read.WriteRegister(6u << 2);
  EXPECT_EQ(read.started, 1u);
  // Addresses wrap at the part's size: word 69 of a 64-word part is word 5.
  read.WriteRegister(69u << 2 | 1);
  PollDone(read, clock, &v);
  EXPECT_EQ(v >> 16, 0xBEEFu);
  EXPECT_EQ(eeprom.reads, 2u);
  EXPECT_EQ(eeprom.writes, 1u);
}

TEST(EepromWordAccessTest, AProbeOfAnUnknownSizeSeesThePatternRepeat) {
  VirtualClock clock;
  EepromWords eeprom(256);
  for (uint32_t i = 0; i < 256; ++i) eeprom.words[i] = static_cast<uint16_t>(i);
  EepromWordAccess r(clock, eeprom, false);
  EepromWordAccess w(clock, eeprom, true);
  uint32_t v;
  w.WriteRegister(0xA5A5u << 16 | 32767u << 2 | 1);
  PollDone(w, clock, &v);
  EXPECT_EQ(eeprom.words[255], 0xA5A5);
  for (uint32_t c : {32768u, 4096u, 256u, 128u}) {
    r.WriteRegister((c - 1) << 2 | 1);
    PollDone(r, clock, &v);
    EXPECT_EQ(v >> 16, c > 128 ? 0xA5A5u : 127u) << c;
  }
}

TEST(EepromWordAccessTest, Faults) {
  VirtualClock clock;
  EepromWords eeprom(64);
  EepromWordAccess r(clock, eeprom, false);
  EepromWordAccess w(clock, eeprom, true);
  r.failingReads.insert(3);
  w.writesFail = true;
  uint32_t v;
  r.WriteRegister(3u << 2 | 1);
  EXPECT_EQ(PollDone(r, clock, &v), -1);
  r.WriteRegister(4u << 2 | 1);
  EXPECT_GE(PollDone(r, clock, &v), 0);
  w.WriteRegister(0x1234u << 16 | 4u << 2 | 1);
  EXPECT_EQ(PollDone(w, clock, &v), -1);
  EXPECT_EQ(eeprom.words[4], 0xFFFF);
}

struct MicrowireFixture {
  explicit MicrowireFixture(unsigned bits)
      : eeprom(1u << bits), part(clock, eeprom, bits), m(part, clock) {}
  uint16_t Read(uint32_t address) {
    m.Select();
    m.Out(0x6, 3);
    m.Out(address, bits());
    uint16_t v = static_cast<uint16_t>(m.In(16));
    m.Deselect();
    return v;
  }
  void Command(uint32_t op, unsigned opBits, uint32_t address) {
    m.Select();
    m.Out(op, opBits);
    m.Out(address, bits() - (opBits - 3));
    m.Standby();
  }
  // Write, then the busy status until ready: the number of 50 us polls, -1 never.
  int Write(uint32_t address, uint16_t value) {
    m.Select();
    m.Out(0x5, 3);
    m.Out(address, bits());
    m.Out(value, 16);
    m.Standby();
    for (int i = 0; i < 200; ++i) {
      if (m.DataOut()) return i;
      clock.Advance(50000);
    }
    return -1;
  }
  unsigned bits() const { return eeprom.Size() == 64 ? 6 : 8; }
  VirtualClock clock;
  EepromWords eeprom;
  MicrowireEeprom part;
  MicrowireMaster<MicrowireEeprom> m;
};

TEST(MicrowireEepromTest, ReadWriteAndTheEnableLatchOnBothSizes) {
  for (unsigned bits : {6u, 8u}) {
    SCOPED_TRACE(bits);
    MicrowireFixture f(bits);
    uint32_t last = (1u << bits) - 1;
    f.eeprom.words[last] = 0x8001;
    f.eeprom.words[0] = 0x1234;
    EXPECT_EQ(f.Read(last), 0x8001);
    EXPECT_EQ(f.eeprom.reads, 1u);
    // Without EWEN the write is refused and the part is ready at once.
    EXPECT_EQ(f.Write(2, 0x5555), 0);
    EXPECT_EQ(f.eeprom.words[2], 0xFFFF);
    f.Command(0x13, 5, 0);  // EWEN
    EXPECT_TRUE(f.part.writeEnabled);
    int polls = f.Write(2, 0x5555);
    EXPECT_EQ(polls, 60);  // busy for 3 ms, 50 us a poll
    EXPECT_EQ(f.Read(2), 0x5555);
    f.Command(0x10, 5, 0);  // EWDS
    EXPECT_FALSE(f.part.writeEnabled);
    // A read runs on into the next word.
    f.m.Select();
    f.m.Out(0x6, 3);
    f.m.Out(last, bits);
    EXPECT_EQ(f.m.In(16), 0x8001u);
    EXPECT_EQ(f.m.In(16), 0x1234u);
    f.m.Deselect();
  }
}

// A host finds the part's address width from data-out: released (high)
// while address bits go in, driven low as the dummy bit right after the
// last one. A host that sends 8 bits to a 6-bit part reads the word two
// bits early, as a real part gives it.
TEST(MicrowireEepromTest, TheDummyZeroFollowsTheLastAddressBit) {
  for (unsigned bits : {6u, 8u}) {
    SCOPED_TRACE(bits);
    MicrowireFixture f(bits);
    f.m.Select();
    f.m.Out(0x6, 3);
    unsigned clocked = 0;
    while (f.m.DataOut() && clocked < 10) {
      f.m.Out(0, 1);
      ++clocked;
    }
    EXPECT_EQ(clocked, bits);
    f.m.Deselect();
  }
  MicrowireFixture f(6);
  f.eeprom.words[0] = 0x5254;
  f.eeprom.words[1] = 0x00AA;
  f.m.Select();
  f.m.Out(0x6, 3);
  f.m.Out(1, 8);  // two bits too many: the part took address 0
  EXPECT_EQ(f.m.In(16), static_cast<uint32_t>(0x5254u << 2 & 0xFFFF));
  f.m.Deselect();
}

TEST(MicrowireEepromTest, AWriteThatNeverCompletesStaysBusy) {
  MicrowireFixture f(6);
  f.part.writeNeverCompletes = true;
  f.Command(0x13, 5, 0);
  EXPECT_EQ(f.Write(1, 0x0001), -1);
}

struct SpiEepromFixture {
  SpiEepromFixture(uint32_t words, unsigned bits)
      : eeprom(words), part(clock, eeprom, bits, 32), spi(part, clock) {}
  VirtualClock clock;
  EepromWords eeprom;
  SpiEeprom part;
  SpiMaster<SpiEeprom> spi;
};

TEST(SpiEepromTest, EightBitPartsCarryTheNinthAddressBitInTheOpcode) {
  SpiEepromFixture f(256, 8);
  f.eeprom.words[0x7F] = 0x2211;
  f.eeprom.words[0x80] = 0x4433;
  // Word 0x80 is byte 0x100: opcode 0x0B, address byte 0x00.
  EXPECT_EQ(f.spi.Run({0x0B, 0x00}, 2), (std::vector<uint8_t>{0x33, 0x44}));
  EXPECT_EQ(f.part.log.back().address, 0x100u);
  // A read runs on past byte 0x100.
  EXPECT_EQ(f.spi.Run({0x03, 0xFE}, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  // Writes need the latch, wrap inside their 32-byte page and keep the part busy.
  f.spi.Run({0x0A, 0x1E, 0xA0, 0xA1, 0xA2, 0xA3});
  EXPECT_FALSE(f.part.log.back().accepted);
  f.spi.Run({0x06});
  EXPECT_EQ(f.spi.Status(), 0x02);
  f.spi.Run({0x0A, 0x1E, 0xA0, 0xA1, 0xA2, 0xA3});
  EXPECT_EQ(f.spi.Status(), 0x01);
  EXPECT_EQ(f.spi.Run({0x03, 0x00}, 1), std::vector<uint8_t>{0xFF});  // busy: ignored
  EXPECT_FALSE(f.part.log.back().accepted);
  f.clock.Advance(f.part.writeNs);
  EXPECT_EQ(f.spi.Status(), 0x00);
  EXPECT_EQ(f.eeprom.words[0x8F], 0xA1A0);  // bytes 0x11E, 0x11F
  EXPECT_EQ(f.eeprom.words[0x80], 0xA3A2);  // wrapped to 0x100, 0x101
  // Busy for a number of status reads as well: three busy bytes, then ready.
  f.part.busyReads = 3;
  f.spi.Run({0x06});
  f.spi.Run({0x02, 0x00, 0x00});
  f.clock.Advance(f.part.writeNs);
  EXPECT_EQ(f.spi.Run({0x05}, 4), (std::vector<uint8_t>{0x01, 0x01, 0x01, 0x00}));
}

TEST(SpiEepromTest, SixteenBitPartsAndTheWriteThatNeverCompletes) {
  SpiEepromFixture f(4096, 16);
  f.eeprom.words[0x800] = 0xCDAB;
  EXPECT_EQ(f.spi.Run({0x03, 0x10, 0x00}, 2), (std::vector<uint8_t>{0xAB, 0xCD}));
  f.part.writeNeverCompletes = true;
  f.spi.Run({0x06});
  f.spi.Run({0x02, 0x00, 0x00, 0x01});
  f.clock.Advance(1000000000);
  EXPECT_EQ(f.spi.Status() & 1, 1);
  EXPECT_EQ(f.eeprom.words[0], 0xFF01);
}

}  // namespace
}  // namespace emu
