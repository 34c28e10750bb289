// The flash sequencer: commands, bursts through the data register, erases
// and the virtual-time done state, with its faults.
#include "emulator/nic/common/flsw_sequencer.h"

#include <gtest/gtest.h>

#include "emulator/nic/common/flash_semaphore.h"

namespace emu {
namespace {

// WaitDone polls before it advances, so a finished operation costs no virtual time. Otherwise it
// steps 1 us at a time and gives up silently after 1,000,000 steps, one virtual second; the checks
// that follow must catch a time-out.
struct Fixture {
  Fixture() : array(0x100000), flsw(clock, array) {}
  void WaitDone() {
    for (int i = 0; i < 1000000 && !(flsw.ReadCommand() & kFlswDone); ++i) clock.Advance(1000);
  }
  // Members initialize in declaration order, and flsw is built from clock and array, so both must
  // stay above it.
  VirtualClock clock;
  NorFlashArray array;
  FlswSequencer flsw;
};

TEST(FlswSequencerTest, BurstReadMovesDwordsAndOnlyTheCountersBytes) {
  Fixture f;
  for (uint32_t i = 0; i < 0x2000; ++i) f.array.bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(f.flsw.ReadCommand() & (kFlswDone | kFlswReady | kFlswInProgress),
            kFlswDone | kFlswReady);
  f.flsw.WriteBurst(4095);
  EXPECT_EQ(f.flsw.ReadBurst(), 4095u);
  // Replaces the 4095 before any command uses it. The counter is in bytes: 4094 is 1,023 full
  // dwords plus 2 bytes, hence 1,024 reads below.
  f.flsw.WriteBurst(4094);
  // The opcode sits from bit 24 up and the flash address below it: opcode 0 reads, here from
  // 0x1000.
  f.flsw.WriteCommand(0u << 24 | 0x1000);
  EXPECT_EQ(f.flsw.ReadCommand() & (kFlswAccepted | kFlswInProgress),
            kFlswAccepted | kFlswInProgress);
  uint32_t last = 0;
  for (int i = 0; i < 1024; ++i) {
    f.WaitDone();
    last = f.flsw.ReadData();
    if (i == 0) {
      EXPECT_EQ(last, 0x150E0700u);  // bytes 0x1000-0x1003, little-endian
    }
  }
  // The 1,024th dword carries the two bytes the counter had left.
  EXPECT_EQ(last, uint32_t{f.array.bytes[0x1FFC]} | uint32_t{f.array.bytes[0x1FFD]} << 8);
  EXPECT_EQ(f.flsw.dataReads, 1024u);
  EXPECT_EQ(f.flsw.ReadData(), last);  // nothing left to move
  EXPECT_EQ(f.flsw.dataReads, 1024u);
}

TEST(FlswSequencerTest, WritesAndErasesTakeVirtualTimeAndNeedTheSemaphore) {
  Fixture f;
  FlashSemaphore sem;
  // Captured by reference, so each query sees the semaphore as it stands then; the later Acquire
  // and Release need no new hook.
  f.flsw.hostOwnsFlash = [&sem] { return sem.Held(); };

  f.flsw.WriteBurst(7);
  f.flsw.WriteCommand(1u << 24 | 0x200);
  f.WaitDone();
  f.flsw.WriteData(0x44332211);  // without the semaphore: refused
  EXPECT_EQ(f.flsw.refusedAccesses, 1u);
  EXPECT_EQ(f.array.Read(0x200), 0xFF);
  f.flsw.WriteCommand(1u << 24 | 0x200);  // still in progress: not accepted
  EXPECT_EQ(f.flsw.ReadCommand() & kFlswAccepted, 0u);
  f.WaitDone();

  sem.Acquire();
  f.flsw.WriteBurst(7);
  f.flsw.WriteCommand(1u << 24 | 0x200);
  f.WaitDone();
  f.flsw.WriteData(0x44332211);
  f.flsw.WriteData(0x77665544);  // in progress: lost
  EXPECT_EQ(f.flsw.lostAccesses, 1u);
  // One dword's programming time must pass first, or the next write would be lost like the one
  // before.
  f.clock.Advance(f.flsw.timing.writeDwordNs);
  f.flsw.WriteData(0xAA665544);
  f.WaitDone();
  // Seven bytes were asked for: four from the first dword and three from 0xAA665544. Its top byte
  // 0xAA falls outside the count, so 0x207 stays erased.
  for (uint32_t i = 0; i < 8; ++i) {
    static const uint8_t kWant[] = {0x11, 0x22, 0x33, 0x44, 0x44, 0x55, 0x66, 0xFF};
    EXPECT_EQ(f.array.Read(0x200 + i), kWant[i]) << i;
  }

  uint64_t start = f.clock.NowNs();
  // An address inside a sector selects the whole sector: 0x1234 erases 0x1000-0x1FFF.
  f.flsw.WriteCommand(2u << 24 | 0x1234);
  f.WaitDone();
  EXPECT_GE(f.clock.NowNs() - start, f.flsw.timing.sectorEraseNs);
  ASSERT_EQ(f.array.erases.size(), 1u);
  EXPECT_EQ(f.array.erases[0].address, 0x1000u);
  EXPECT_EQ(f.array.erases[0].size, 0x1000u);
  f.flsw.WriteCommand(3u << 24);
  f.WaitDone();
  EXPECT_EQ(f.array.erases.back().size, f.array.Size());
  // This byte held 0x11 and lay outside the erased sector, so only the full erase can have
  // restored it.
  EXPECT_EQ(f.array.Read(0x200), 0xFF);
  EXPECT_EQ(f.flsw.Count(2), 1u);

  sem.Release();
  f.flsw.WriteCommand(2u << 24);
  EXPECT_EQ(f.flsw.ReadCommand() & kFlswAccepted, 0u);  // erases need the semaphore too
}

TEST(FlswSequencerTest, Faults) {
  Fixture rejected;
  rejected.flsw.faults.rejectCommands = true;
  rejected.flsw.WriteCommand(0);
  EXPECT_EQ(rejected.flsw.ReadCommand() & kFlswAccepted, 0u);
  EXPECT_FALSE(rejected.flsw.log.back().accepted);
  // An opcode above 3 is not accepted either.
  Fixture bad;
  bad.flsw.WriteCommand(5u << 24);
  EXPECT_EQ(bad.flsw.ReadCommand() & kFlswAccepted, 0u);

  Fixture hang;
  hang.flsw.faults.hangAfterCommand = true;
  hang.flsw.WriteBurst(4);
  hang.flsw.WriteCommand(0);
  hang.clock.Advance(100000000000ull);
  EXPECT_EQ(hang.flsw.ReadCommand() & (kFlswInProgress | kFlswDone), kFlswInProgress);

  Fixture stops;
  stops.flsw.faults.burstStopsAfterDwords = 2;
  // Sixteen bytes are four dwords, so the fault strikes with half the burst still to come.
  stops.flsw.WriteBurst(16);
  stops.flsw.WriteCommand(0);
  stops.WaitDone();
  stops.flsw.ReadData();
  stops.WaitDone();
  stops.flsw.ReadData();
  stops.clock.Advance(100000000000ull);
  EXPECT_EQ(stops.flsw.ReadCommand() & kFlswDone, 0u);
  EXPECT_EQ(stops.flsw.dataReads, 2u);
}

}  // namespace
}  // namespace emu
