// Time synchronisation on the emulated 1588 clock: the system time and the
// order it is read in, rate and offset corrections of each increment form,
// the periodic target time, stamps latched by looped timing frames, and the
// stamp check with its tolerance of missing transmit stamps.

#include <stdint.h>
#include <string.h>

#include "emulator/nic/gelda/gelda_timesync_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kIncrement = 0xB608;
constexpr uint32_t kAuxControl = 0xB640;

enum Board : uint8_t {
  kGa16 = 0,  // member 62: the classic increment
  kGa17 = 1,  // member 64: the sign-magnitude rate
  kGa20 = 2,  // member 68: the one-word adjustment
  kGa04 = 3,  // member 7: no time sync
  kGa12 = 4,  // member 31: the message filter register
};

class TimesyncTest : public GeldaTest {
 public:
  bool Helper() const override { return true; }
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga16-copper@02:00.0;ga17-copper@02:01.0;ga20-flash@02:02.0;"
        "ga04-copper@02:03.0;ga12-copper@02:04.0"};
  }

  void OpenBoard(uint8_t board) {
    ASSERT_EQ(Open(0x30000000, Location(2, board, 0)), VEK_SUCCESS);
    board_ = board;
  }

  emu::GeldaTimesyncModel* Clock() {
    return Device(2, board_)->Behaviour<emu::GeldaTimesyncModel>();
  }
  uint32_t Reg(uint32_t offset) {
    uint32_t value = 0;
    VekReadMacRegister32(handle, offset, &value);
    return value;
  }
  void SetReg(uint32_t offset, uint32_t value) { VekWriteMacRegister32(handle, offset, value); }
  uint64_t SystemTime() {
    uint64_t time = 0;
    EXPECT_EQ(VekTimesyncGetSystemTime(handle, &time), VEK_SUCCESS);
    return time;
  }

  uint8_t board_ = 0;
};

TEST_F(TimesyncTest, TheSystemTimeRunsWithTheClockAndIsReadLowThenHigh) {
  struct Case {
    uint8_t board;
    bool residueFirst;
  } cases[] = {{kGa16, false}, {kGa17, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.board});
    OpenBoard(c.board);
    // The nominal period: one unit every 16 ns tick, or nanoseconds.
    ASSERT_EQ(VekTimesyncSetupSystemTimer(handle, 16, 2), VEK_SUCCESS);
    _VekGeldaTimesyncSetSystemTime(handle, 0xFFFFF000ull);
    Device(2, c.board)->registers().log.clear();
    uint64_t first = SystemTime();
    AdvanceMs(1);
    uint64_t second = SystemTime();
    EXPECT_GE(second - first, c.residueFirst ? 1000000u : 62500u);
    EXPECT_GT(second >> 32, 0u);  // carried into the high word
    std::vector<uint64_t> reads;
    for (const emu::RegisterAccess& a : Device(2, c.board)->registers().log) {
      if (!a.write && a.offset >= 0xB600) reads.push_back(a.offset);
    }
    std::vector<uint64_t> order = {0xB600, 0xB604};
    if (c.residueFirst) order.insert(order.begin(), 0xB6F8);
    ASSERT_GE(reads.size(), order.size());
    reads.resize(order.size());
    EXPECT_EQ(reads, order);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // Without time sync the operation is not there.
  OpenBoard(kGa04);
  uint64_t time = 0;
  EXPECT_EQ(VekTimesyncGetSystemTime(handle, &time), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaSetupTimesyncOffload(handle, 1, 1), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

TEST_F(TimesyncTest, RateCorrectionOfTheClassicIncrementIsClamped) {
  OpenBoard(kGa16);
  struct Case {
    uint32_t increment;
    uint64_t interval;
    int64_t error;
    uint32_t written;
  } cases[] = {
      {0x1000100, 1000, 10, 0x1000102},     // 256 + 256 * 10 / 1000
      {0x1000100, 1000, -10, 0x10000FE},    // and down
      {0x1000100, 1000, -1000, 0x1000001},  // to 0: the smallest increment
      {0x1000100, 1000, -5000, 0x1000001},  // below 0
      {0x1FFFF00, 1000, 500, 0x1FFFFFF},    // past 24 bits
      {0x1000100, 1000, 0x7FFFFFFF, 0x1FFFFFF},
      // Corrections too large for 32 bits clamp instead of wrapping.
      {0x1000100, 1, 1ll << 32, 0x1FFFFFF},
      {0x1000100, 1, -(1ll << 40), 0x1000001},
      {0x1000100, 1, INT64_MIN, 0x1000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SetReg(kIncrement, c.increment);
    EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, c.interval, c.error), VEK_SUCCESS);
    EXPECT_EQ(Reg(kIncrement), c.written);
  }
  // An interval of 0 changes nothing.
  SetReg(kIncrement, 0x1000100);
  EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, 0, 5), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0x1000100u);
}

TEST_F(TimesyncTest, TheSignMagnitudeRateTurnsItsSign) {
  OpenBoard(kGa17);
  struct Case {
    uint32_t rate;
    int64_t error;
    uint32_t written;
  } cases[] = {
      {0x00000000, 1, 0x00000008},   // 1 << 35 / 2^32
      {0x00000004, -1, 0x80000004},  // 4 - 8 turns negative
      {0x80000004, 1, 0x00000004},   // -4 + 8
      {0x80000004, -1, 0x8000000C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SetReg(kIncrement, c.rate);
    EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, 1ull << 32, c.error), VEK_SUCCESS);
    EXPECT_EQ(Reg(kIncrement), c.written);
  }
  // A rate past the 31-bit magnitude stays at its largest.
  SetReg(kIncrement, 0x7FFFFFFC);
  EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, 1ull << 32, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0x7FFFFFFFu);
  SetReg(kIncrement, 0);
  EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, 1, -(1ll << 40)), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0xFFFFFFFFu);
  SetReg(kIncrement, 0x1234);
  EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, 0, 5), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Reg(kIncrement), 0x1234u);
  // The newer set-up leaves the rate uncorrected and keeps the nominal period.
  ASSERT_EQ(VekTimesyncSetupSystemTimer(handle, 7, 0), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0u);
  EXPECT_EQ(Adapter()->Timesync.SystemTimerResolution.Count, 1000000);
  EXPECT_EQ(Adapter()->Timesync.SystemTimerResolution.Exponent, 0);
}

TEST_F(TimesyncTest, TheClassicSystemTimerTakesTheRatioOfThePeriods) {
  OpenBoard(kGa16);
  ASSERT_EQ(VekTimesyncSetupSystemTimer(handle, 8, 2), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0x1000002u);  // 16 / 8
  // A caller's period longer than the nominal one, or none: the nominal
  // period is stored and the clock counts ticks.
  // So is a period too fine to compare (1000^-10 of the unit).
  ASSERT_EQ(VekTimesyncSetupSystemTimer(handle, 1, -10), VEK_SUCCESS);
  EXPECT_EQ(Reg(kIncrement), 0x1000001u);
  for (uint64_t count : {32ull, 0ull}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(VekTimesyncSetupSystemTimer(handle, count, 2), VEK_SUCCESS);
    EXPECT_EQ(Reg(kIncrement), 0x1000001u);
    EXPECT_EQ(Adapter()->Timesync.SystemTimerResolution.Count, 16);
    EXPECT_EQ(Adapter()->Timesync.SystemTimerResolution.Exponent, 2);
  }
}

TEST_F(TimesyncTest, OffsetAdjustments) {
  // Up to member 67 both words, the sign in the high word; the clock applies it.
  OpenBoard(kGa16);
  _VekGeldaTimesyncSetSystemTime(handle, 5000000000ull);
  ASSERT_EQ(VekTimesyncWriteTimeAdjustment(handle, -0x100000002ll), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB60C), 2u);
  EXPECT_EQ(SystemTime(), 5000000000ull - 0x100000002ull);
  ASSERT_EQ(Close(), VEK_SUCCESS);
  // Above 67 the low word alone, up to 999,999,900; beyond it the time is set.
  OpenBoard(kGa20);
  struct Case {
    int64_t adjustment;
    uint32_t written;  // 0: nothing written
    bool setsTime;
  } cases[] = {
      {999999900, 999999900 & 0x3FFFFFFF, false},
      {-999999900, (999999900 & 0x3FFFFFFF) | 0x80000000u, false},
      {999999901, 0, true},
      {-2000000000, 0, true},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adjustment);
    SetReg(kIncrement, 0);
    _VekGeldaTimesyncSetSystemTime(handle, 10000000000ull);
    Device(2, kGa20)->registers().log.clear();
    uint64_t before = SystemTime();
    ASSERT_EQ(VekTimesyncWriteTimeAdjustment(handle, c.adjustment), VEK_SUCCESS);
    size_t lowWrites = Device(2, kGa20)->registers().Count(0xB60C, true);
    EXPECT_EQ(lowWrites, c.written != 0 ? 1u : 0u);
    if (c.written != 0) {
      EXPECT_EQ(Reg(0xB60C), c.written);
    }
    EXPECT_EQ(Device(2, kGa20)->registers().Count(0xB604, true), c.setsTime ? 1u : 0u);
    int64_t moved = static_cast<int64_t>(SystemTime() - before);
    EXPECT_GE(moved, c.adjustment);
    EXPECT_LT(moved, c.adjustment + 1000000);  // the time read on the way
  }
}

TEST_F(TimesyncTest, TheTargetTimeIsArmedOnTheNextMultipleOfTheHalfPeriod) {
  OpenBoard(kGa16);
  SetReg(kIncrement, 0);  // the clock stands
  Adapter()->Timesync.SdpDelay = 0;
  EXPECT_EQ(VekTimesyncIncrementTargetTimeClock(handle), VEK_INVALID_PARAMETER);
  Adapter()->Timesync.SdpDelay = 1000;
  _VekGeldaTimesyncSetSystemTime(handle, 2500);
  // Phase 1 (3,000 / 1,000 is odd) is armed only with control bit 18 set.
  SetReg(0x0000, Reg(0x0000) & ~0x40000u);
  EXPECT_EQ(VekTimesyncIncrementTargetTimeClock(handle), VEK_SUCCESS);
  EXPECT_EQ(Reg(kAuxControl) & 1, 0u);
  SetReg(0x0000, Reg(0x0000) | 0x40000u);
  EXPECT_EQ(VekTimesyncIncrementTargetTimeClock(handle), VEK_SUCCESS);
  EXPECT_EQ(Reg(kAuxControl) & 1, 1u);
  EXPECT_EQ(Reg(0xB644), 3000u);
  EXPECT_EQ(Reg(0xB648), 0u);
  // An armed target exactly half a period ahead is left alone...
  SetReg(0xB644, 3500);
  EXPECT_EQ(VekTimesyncIncrementTargetTimeClock(handle), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB644), 3500u);
  // ...one further ahead, or behind, is armed afresh.
  SetReg(0xB644, 3501);
  EXPECT_EQ(VekTimesyncIncrementTargetTimeClock(handle), VEK_SUCCESS);
  EXPECT_EQ(Reg(0xB644), 3000u);
  // The clock fires the target when it passes it, toggling the output.
  SetReg(kAuxControl, 0);
  ASSERT_EQ(_VekGeldaTimesyncSetupTargetTimeClock(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x003C), 0x100u);
  EXPECT_EQ(Reg(0xB644), 0u);
  SetReg(0xB644, 2600);
  SetReg(kAuxControl, 1);
  SetReg(kIncrement, 0x1000001);
  AdvanceMs(1);
  EXPECT_EQ(Reg(kAuxControl) & 1, 0u);
  EXPECT_EQ(Clock()->targetsFired, 1u);
  EXPECT_TRUE(Clock()->targetOutput);
}

// Timing frames through the MAC loopback of an adapter set up for traffic.
class TimesyncTrafficTest : public TimesyncTest {
 public:
  void StartTraffic(uint8_t board) {
    ASSERT_EQ(Open(0xB0000000, Location(2, board, 0)), VEK_SUCCESS);
    board_ = board;
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetLoopbackMode(handle, 1), VEK_SUCCESS);
  }
  // A timing frame with a sequence id, or another EtherType.
  void SendAndReceive(uint16_t etherType, uint16_t sequence) {
    std::vector<uint8_t> frame(64, 0);
    frame[12] = static_cast<uint8_t>(etherType >> 8);
    frame[13] = static_cast<uint8_t>(etherType);
    frame[44] = static_cast<uint8_t>(sequence >> 8);
    frame[45] = static_cast<uint8_t>(sequence);
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 64, 0, nullptr),
              VEK_SUCCESS);
    uint8_t got[128];
    uint32_t size = sizeof got, flags = 0;
    ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, got, &size, &flags), VEK_SUCCESS);
  }
};

TEST_F(TimesyncTrafficTest, LoopedTimingFramesLatchBothStamps) {
  StartTraffic(kGa16);
  ASSERT_EQ(_VekGeldaSetupTimesyncOffload(handle, 1, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x5CB0), 0xC40088F7u);
  EXPECT_EQ(Reg(0x5F50), 0x100u);
  uint64_t stamp = 7;
  EXPECT_EQ(VekTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_NO_TIMESTAMP_FOUND);
  EXPECT_EQ(stamp, 0u);
  EXPECT_EQ(VekTimesyncClearRxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);
  SendAndReceive(0x0800, 1);  // not a timing frame
  EXPECT_EQ(VekTimesyncGetRxPacketTimestamp(handle, &stamp), VEK_NO_TIMESTAMP_FOUND);
  AdvanceMs(2);
  uint64_t before = SystemTime();
  SendAndReceive(0x88F7, 0x1234);
  uint64_t tx = 0, rx = 0;
  uint32_t sequence = 0;
  EXPECT_EQ(VekTimesyncGetRxSequenceId(handle, &sequence), VEK_SUCCESS);
  EXPECT_EQ(sequence, 0x1234u);
  ASSERT_EQ(VekTimesyncGetTxPacketTimestamp(handle, &tx), VEK_SUCCESS);
  ASSERT_EQ(VekTimesyncGetRxPacketTimestamp(handle, &rx), VEK_SUCCESS);
  EXPECT_GT(before, 0u);
  EXPECT_GE(tx, before);
  EXPECT_GE(rx, tx);
  // Reading the high words released both.
  EXPECT_EQ(VekTimesyncGetTxPacketTimestamp(handle, &tx), VEK_NO_TIMESTAMP_FOUND);
  EXPECT_EQ(VekTimesyncClearRxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);
  // The check finds both stamps (and releases them too).
  SendAndReceive(0x88F7, 0x1235);
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_SUCCESS);
  EXPECT_EQ(VekTimesyncClearTxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);
  // Disabled (twice is harmless), nothing is stamped.
  EXPECT_EQ(_VekGeldaSetupTimesyncOffload(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaSetupTimesyncOffload(handle, 0, 0), VEK_SUCCESS);
  SendAndReceive(0x88F7, 2);
  EXPECT_EQ(VekTimesyncClearTxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_REGISTER_TEST_FAILED);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(TimesyncTrafficTest, TheMessageFilterFollowsTheStampingMode) {
  struct Case {
    uint8_t board;
    uint32_t mode;
    uint32_t offset, value;
  } cases[] = {
      {kGa12, 0, 0xB634, 0x010088F7},
      {kGa12, 1, 0xB634, 0x88F7},
      {kGa17, 0, 0x5F50, 0x100},
      {kGa17, 1, 0x5F50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset + c.mode);
    OpenBoard(c.board);
    ASSERT_EQ(_VekGeldaSetupTimesyncDefaults(handle), VEK_SUCCESS);
    Adapter()->Timesync.Mode = c.mode;
    ASSERT_EQ(_VekGeldaSetupTimesyncOffload(handle, 0, 1), VEK_SUCCESS);
    EXPECT_EQ(Reg(c.offset), c.value);
    EXPECT_EQ(Reg(0xB614) & 0x10, 0x10u);
    EXPECT_EQ(Reg(0xB620) & 0x10, 0x10u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(TimesyncTrafficTest, MissingTransmitStampsAreToleratedNinetyNineTimesOnSerdes) {
  StartTraffic(kGa16);
  ASSERT_EQ(_VekGeldaSetupTimesyncOffload(handle, 1, 1), VEK_SUCCESS);
  // The receive side is stamped, the transmit side never.
  auto sendOnlyReceiveStamped = [this]() {
    AdvanceMs(1);  // a stamp of time 0 counts as none
    SendAndReceive(0x88F7, 1);
    VekTimesyncClearTxPacketTimestamp(handle);
  };
  // Copper does not tolerate it.
  sendOnlyReceiveStamped();
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_REGISTER_TEST_FAILED);
  VekTimesyncClearRxPacketTimestamp(handle);
  Hw()->media_type = GELDA_MEDIA_SERDES;
  ASSERT_EQ(VekGetMediaType(handle), 3u);
  for (int check = 1; check <= 100; ++check) {
    SCOPED_TRACE(check);
    sendOnlyReceiveStamped();
    EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle),
              check < 100 ? VEK_SUCCESS : VEK_REGISTER_TEST_FAILED);
    VekTimesyncClearRxPacketTimestamp(handle);
  }
  // A check that finds a transmit stamp starts the count again.
  SendAndReceive(0x88F7, 1);
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_SUCCESS);
  VekTimesyncClearTxPacketTimestamp(handle);
  VekTimesyncClearRxPacketTimestamp(handle);
  sendOnlyReceiveStamped();
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_SUCCESS);
  // No receive stamp fails at once.
  VekTimesyncClearRxPacketTimestamp(handle);
  EXPECT_EQ(_VekGeldaCheckValidTimeStamp(handle), VEK_REGISTER_TEST_FAILED);
}

}  // namespace
}  // namespace geldatest
