// The parallel flash parts in the flash window, with the command sequences
// of their groups.
#include "emulator/nic/common/parallel_flash.h"

#include <gtest/gtest.h>

#include <vector>

namespace emu {
namespace {

// Exercises parallel flash parts through plain byte writes and reads, the way a host sees them in
// a memory window. The fixture builds a part from its ID and supplies the unlock sequence, the ID
// read and the busy check. Programs and erases take virtual time, so a test starts one, sees bit 6
// toggle, advances the clock by the part's own timing and then reads the result. The two-command
// parts skip the unlock writes and are timed by the test instead of polled.
struct Fixture {
  explicit Fixture(uint16_t id) : part(clock, ParallelFlashPreset(id)) {}
  // The first two writes are fixed; the third selects the command.
  void Unlock(uint8_t command) {
    part.Write8(0x5555, 0xAA);
    part.Write8(0x2AAA, 0x55);
    part.Write8(0x5555, command);
  }
  // Address 0 gives the high byte. Outside ID mode the same two reads return array contents, which
  // is how the tests detect that the mode was left.
  uint16_t Id() { return static_cast<uint16_t>(part.Read8(0) << 8 | part.Read8(1)); }
  // Compares two successive reads, so one call costs two reads of address 0. A busy part flips bit
  // 6 between them, even when another address is being programmed.
  bool Toggling() {
    uint8_t a = part.Read8(0);
    uint8_t b = part.Read8(0);
    return ((a ^ b) & 0x40) != 0;
  }
  VirtualClock clock;
  ParallelFlash part;
};

TEST(ParallelFlashTest, PresetsFollowTheGroupsAndTheSizeTable) {
  struct Case {
    uint16_t id;
    ParallelFlashKind kind;
    uint32_t size, page;
    bool found;
  } cases[] = {
      {0x1FDC, ParallelFlashKind::kPage, 0x8000, 64, true},
      {0x1FBA, ParallelFlashKind::kPage, 0x40000, 256, true},
      {0xBF3D, ParallelFlashKind::kPage, 0x10000, 128, true},
      {0xBFD7, ParallelFlashKind::kPolling, 0x80000, 128, true},
      {0x31B4, ParallelFlashKind::kTwoCommand, 0x20000, 128, true},
      {0xEF40, ParallelFlashKind::kOther, 16384000, 128, true},
      {0x1234, ParallelFlashKind::kOther, 0x10000, 128, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a preset call that left it untouched would
    // fail the check.
    bool found = !c.found;
    ParallelFlashPart s = ParallelFlashPreset(c.id, &found);
    EXPECT_EQ(s.kind, c.kind) << std::hex << c.id;
    EXPECT_EQ(s.size, c.size) << std::hex << c.id;
    EXPECT_EQ(s.pageSize, c.page) << std::hex << c.id;
    EXPECT_EQ(found, c.found) << std::hex << c.id;
  }
}

TEST(ParallelFlashTest, IdModeIsEnteredAndLeftByEachGroupsCommands) {
  for (uint16_t id : {0x1FDC, 0xBFD5, 0xEF40, 0x89BD}) {
    Fixture f(id);
    // Known contents that differ from each ID in the list, so array data cannot pass for an ID.
    f.part.array.Load(0, {0x12, 0x34});
    f.Unlock(0x90);
    EXPECT_EQ(f.Id(), id) << std::hex << id;
    f.Unlock(0xF0);
    EXPECT_EQ(f.Id(), 0x1234) << std::hex << id;
  }
  // The two-command parts take 0x90 without unlock cycles.
  Fixture two(0x2002);
  two.part.Write8(0, 0x90);
  EXPECT_EQ(two.Id(), 0x2002);
  two.part.Write8(0, 0x00);
  // Nothing was loaded here, so the array reads as erased.
  EXPECT_EQ(two.Id(), 0xFFFF);
}

TEST(ParallelFlashTest, PollingProgramToggleBitSixUntilDone) {
  Fixture f(0xBFD5);
  f.part.array.Load(0x10, {0x3C});
  f.Unlock(0xA0);
  f.part.Write8(0x10, 0xF0);
  EXPECT_TRUE(f.Toggling());
  EXPECT_EQ(f.part.Read8(0x10) & 0x80, 0x00);  // bit 7: the complement of the data's bit 7
  f.clock.Advance(f.part.conf().byteProgramNs);
  EXPECT_FALSE(f.Toggling());
  // 0x3C already stored and 0xF0 written give 0x3C & 0xF0 = 0x30.
  EXPECT_EQ(f.part.Read8(0x10), 0x30);  // bits only clear
  // A byte written without the sequence programs nothing.
  f.part.Write8(0x11, 0x00);
  EXPECT_EQ(f.part.Read8(0x11), 0xFF);
  EXPECT_EQ(f.part.Count(ParallelFlashEventKind::kProgram), 1u);
}

TEST(ParallelFlashTest, PagePartsProgramTheLoadedPage) {
  Fixture f(0x1FDC);  // 64-byte pages
  std::vector<uint8_t> image(100);
  // Values run from 1 to 100, so no image byte can be mistaken for an erased 0xFF.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i + 1);
  for (uint32_t p = 0; p < image.size(); p += 64) {
    f.Unlock(0xA0);
    f.clock.Advance(10000);
    for (uint32_t i = p; i < p + 64 && i < image.size(); ++i) {
      f.part.Write8(i, image[i]);
      // Gaps of 2 us keep the page load open; the 50 us pause after the loop closes it and starts
      // the program.
      f.clock.Advance(2000);
    }
    f.clock.Advance(50000);  // the load ends without a write
    EXPECT_TRUE(f.Toggling());
    f.clock.Advance(f.part.conf().pageProgramNs);
    EXPECT_FALSE(f.Toggling());
  }
  ASSERT_EQ(f.part.Count(ParallelFlashEventKind::kPageProgram), 2u);
  // The 100 bytes split into a full page of 64 and a partial one of 36; the rest of the second
  // page reads 0xFF.
  EXPECT_EQ(f.part.log[0].length, 64u);
  EXPECT_EQ(f.part.log[1].length, 36u);
  for (uint32_t i = 0; i < 128; ++i) {
    EXPECT_EQ(f.part.Read8(i), i < 100 ? image[i] : 0xFF) << i;
  }
}

TEST(ParallelFlashTest, ChipErasesOfBothGroups) {
  Fixture six(0x1F05);
  // Filled with zeros so that the erase has something to change.
  six.part.array.bytes.assign(six.part.array.Size(), 0);
  // Two unlock sequences, ending in 0x80 and 0x10, make up the six-write chip erase.
  six.Unlock(0x80);
  six.Unlock(0x10);
  EXPECT_TRUE(six.Toggling());
  six.clock.Advance(six.part.conf().chipEraseNs);
  EXPECT_FALSE(six.Toggling());
  EXPECT_EQ(six.part.Read8(0x1FFFF), 0xFF);
  EXPECT_EQ(six.part.Count(ParallelFlashEventKind::kChipErase), 1u);

  Fixture two(0x31B4);  // timed by the host, as the two-command writer does
  // The 0x40 command takes the next write as address and data. After the wait, 0xC0 comes before
  // the read that verifies the byte.
  two.part.Write8(0, 0x40);
  two.part.Write8(0x123, 0x5A);
  two.clock.Advance(20000);
  two.part.Write8(0, 0xC0);
  EXPECT_EQ(two.part.Read8(0x123), 0x5A);
  // The erase command is written twice, then given 20 ms.
  two.part.Write8(0, 0x20);
  two.part.Write8(0, 0x20);
  two.clock.Advance(20000000);
  // The erase is verified by writing 0xA0 at the address to be read.
  two.part.Write8(0x123, 0xA0);
  EXPECT_EQ(two.part.Read8(0x123), 0xFF);
  EXPECT_EQ(two.part.Count(ParallelFlashEventKind::kChipErase), 1u);
}

TEST(ParallelFlashTest, Faults) {
  Fixture f(0xBFD5);
  f.part.toggleForever = true;
  f.part.array.Load(5, {0x42});
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(f.Toggling());
  EXPECT_EQ(f.part.Read8(5), 0x42);  // the other bytes read normally

  Fixture weak(0xBFD5);
  weak.part.array.unprogrammable.insert(7);
  weak.Unlock(0xA0);
  weak.part.Write8(7, 0x00);
  weak.clock.Advance(weak.part.conf().byteProgramNs);
  EXPECT_EQ(weak.part.Read8(7), 0xFF);  // the read-back never matches

  Fixture hard(0x1F05);
  // Preloaded with zero because a byte left at 0xFF would look the same whether or not the erase
  // worked.
  hard.part.array.Load(9, {0x00});
  hard.part.array.unerasable.insert(9);
  hard.Unlock(0x80);
  hard.Unlock(0x10);
  hard.clock.Advance(hard.part.conf().chipEraseNs);
  EXPECT_EQ(hard.part.Read8(9), 0x00);

  Fixture off(0xBFD5);
  off.part.writeEnabled = false;
  off.Unlock(0x90);
  EXPECT_EQ(off.Id(), 0xFFFF);
  // All three writes of the unlock sequence were dropped, so ID mode was never entered and the
  // reads above returned erased bytes.
  EXPECT_EQ(off.part.droppedWrites, 3u);
}

TEST(ParallelFlashTest, WiderWindowAccessesAreBytesInOrder) {
  Fixture f(0xBFD5);
  f.part.array.Load(0x20, {0x01, 0x02, 0x03, 0x04});
  // The lowest address supplies the lowest byte; a two-byte read at 0x22 therefore gives 0x0403.
  EXPECT_EQ(f.part.Read(0x20, 4), 0x04030201u);
  EXPECT_EQ(f.part.Read(0x22, 2), 0x0403u);
}

}  // namespace
}  // namespace emu
