// Time sync of module-3 adapters: the system timer's increment, the system
// time running with virtual time and set while held, latched packet time
// stamps and their release, the validity check, clock-rate corrections and
// time adjustments by generation.

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class TimesyncTest : public TervoTest {
 public:
  void OpenPreset(const char* preset) {
    Start(preset);
    OpenOk();
  }
  uint64_t Time() {
    uint64_t t = 0;
    EXPECT_EQ(_VekTervoTimesyncGetSystemTime(handle, &t), VEK_SUCCESS);
    return t;
  }
};

TEST_F(TimesyncTest, OffloadOnProgramsTheUnitAndTheTimeRuns) {
  struct Case {
    const char* preset;
    // The top byte is the period in ticks, here 1, and the low 24 bits are the amount added: 0x10
    // = 16 and 0xF42400 = 16,000,000.
    uint32_t increment;  // the default period against the unit's 16 ns
    bool holdBit;
  } cases[] = {
      {"tervo-ta05-copper", 0x1000010, true},  // 1 ns: 16 per tick
      {"tervo-ta02-sfp", 0x1F42400, false},    // exponent 0: 16,000,000 per tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    OpenPreset(c.preset);
    if (c.holdBit) nic->Set(0x8C20, 0x80000000);  // as after a disable
    ASSERT_EQ(_VekTervoSetupTimeSyncOffload(handle, 1, 1), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x8C14), c.increment);
    EXPECT_EQ(nic->Get(0x8C00), 0x10u);
    EXPECT_EQ(nic->Get(0x5188), 0x10u);
    EXPECT_EQ(nic->Get(0x5128), 0xC00088F7u);
    EXPECT_EQ(nic->Get(0x5120), 0x100u);
    EXPECT_EQ(nic->Get(0x8C20) & 0x80000000, 0u) << "ta05 and later let the counter run";

    ASSERT_EQ(_VekTervoTimesyncSetSystemTime(handle, 0x0000000500000000ull), VEK_SUCCESS);
    std::vector<uint32_t> aux = nic->Writes(0x8C20);
    ASSERT_GE(aux.size(), 2u);
    // The time is 64 bits wide and the registers 32, so without the hold the counter could carry
    // between the two writes.
    EXPECT_EQ(aux[aux.size() - 2] & 0x80000000, 0x80000000u) << "held while written";
    EXPECT_EQ(aux.back(), aux[aux.size() - 2] & ~0x80000000u) << "then given back";
    uint64_t before = Time();
    EXPECT_GE(before, 0x0000000500000000ull);
    // 16,000 ns are 1000 ticks, so the time must grow by at least 16,000 on ta05 and
    // 16,000,000,000 on ta02. The mask below removes the period byte from the increment.
    Platform().clock.Advance(16000);
    uint64_t after = Time();
    EXPECT_GE(after - before, 1000ull * (c.increment & 0xFFFFFF)) << "a tick per 16 ns";

    ASSERT_EQ(_VekTervoSetupTimeSyncOffload(handle, 0, 0), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x8C00) & 0x10, 0u);
    EXPECT_EQ(nic->Get(0x5188) & 0x10, 0u);
    // Turning the offload off stops the ta05 counter through the hold bit; on ta02 the bit stays
    // clear.
    EXPECT_EQ(nic->Get(0x8C20) & 0x80000000, c.holdBit ? 0x80000000u : 0u);
    Release();
  }
}

TEST_F(TimesyncTest, SystemTimerPeriods) {
  OpenPreset("tervo-ta05-copper");
  struct Case {
    // The increment is the 16 ns tick over the wanted period: 16 / 4 = 4, and 500e1 is half a
    // nanosecond, so 16 / 0.5 = 32 = 0x20. For 32 ns the quotient falls below one, and a period of
    // 0 cannot be divided by; both end at 1.
    uint64_t period;
    int32_t exponent;
    uint32_t increment;
  } cases[] = {
      {1, 2, 0x1000010},    // 1 ns against 16 ns
      {4, 2, 0x1000004},    // 4 ns
      {500, 1, 0x1000020},  // 0.5 ns
      {32, 2, 0x1000001},   // coarser than the unit: one per tick
      {0, 2, 0x1000001},    // no period
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << "e" << c.exponent);
    Record()->Timesync.SystemTimerResolution = {1, 2, 0};
    EXPECT_EQ(_VekTervoTimesyncSetupSystemTimer(handle, c.period, c.exponent), VEK_SUCCESS);
    EXPECT_EQ(nic->Get(0x8C14), c.increment);
    if (c.increment == 0x1000001) {
      // With an increment of 1 a count lasts a whole tick, so the record must say 16 ns or times
      // worked out from it would be wrong.
      EXPECT_EQ(Record()->Timesync.SystemTimerResolution.Count, 16) << "the unit's own period";
      EXPECT_EQ(Record()->Timesync.SystemTimerResolution.Exponent, 2);
    }
  }
}

TEST_F(TimesyncTest, LatchedStampsAreReadOnceAndChecked) {
  OpenPreset("tervo-ta02-sfp");
  uint64_t stamp = 1;
  EXPECT_EQ(_VekTervoTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_NO_TIMESTAMP_FOUND);
  EXPECT_EQ(stamp, 0u);
  EXPECT_EQ(_VekTervoTimesyncClearRxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);

  nic->LatchTxStamp(0x0000001234567890ull);
  nic->LatchRxStamp(0x00000ABC00000DEFull, 0x1234);
  uint32_t sequence = 0;
  // The sequence id comes before the receive stamp because reading the stamp releases the latch;
  // reading the id does not.
  EXPECT_EQ(_VekTervoTimesyncGetRxTimestampSequenceId(handle, &sequence), VEK_SUCCESS);
  EXPECT_EQ(sequence, 0x1234u);
  EXPECT_EQ(_VekTervoTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_SUCCESS);
  EXPECT_EQ(stamp, 0x0000001234567890ull);
  EXPECT_EQ(_VekTervoTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_NO_TIMESTAMP_FOUND)
      << "reading released the latch";
  EXPECT_EQ(_VekTervoTimesyncGetRxPacketTimestamp(handle, &stamp), VEK_SUCCESS);
  EXPECT_EQ(stamp, 0x00000ABC00000DEFull);
  nic->LatchRxStamp(7, 0);
  EXPECT_EQ(_VekTervoTimesyncClearRxPacketTimestamp(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekTervoTimesyncClearRxPacketTimestamp(handle), VEK_NO_TIMESTAMP_FOUND);

  // The validity check: each stamp latched and not zero (reading them
  // releases them).
  struct Case {
    const char* what;
    bool tx, rx;
    // 1ull << 40 has a zero low word, so testing the low word alone would take a valid stamp for
    // zero.
    uint64_t txStamp, rxStamp;
    VekStatus status;
  } cases[] = {
      {"nothing latched", false, false, 1, 1, VEK_REGISTER_TEST_FAILED},
      {"no Tx stamp", false, true, 1, 1, VEK_REGISTER_TEST_FAILED},
      {"Rx stamp zero", true, true, 1, 0, VEK_REGISTER_TEST_FAILED},
      {"Tx stamp zero", true, true, 0, 1, VEK_REGISTER_TEST_FAILED},
      {"both", true, true, 1ull << 40, 5, VEK_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both control registers are zeroed so that a stamp left latched by one row does not count in
    // the next.
    nic->Set(0x8C00, 0);
    nic->Set(0x5188, 0);
    if (c.tx) nic->LatchTxStamp(c.txStamp);
    if (c.rx) nic->LatchRxStamp(c.rxStamp, 0);
    EXPECT_EQ(_VekTervoCheckValidTimeStamp(handle), c.status);
  }
}

TEST_F(TimesyncTest, ClockRateCorrection) {
  OpenPreset("tervo-ta02-sfp");
  struct Case {
    uint32_t increment;
    uint64_t period;
    // The correction is increment x error / period on the low 24 bits: 100 x 10 / 1000 = 1, so
    // 0x64 becomes 0x65, or 0x63 for -10. The result is held between 1 and 0xFFFFFF, which keeps
    // the period byte intact. A period of 0 is refused before dividing, and INT64_MIN, whose
    // magnitude does not fit int64_t, ends at the lower limit.
    int64_t error;
    VekStatus status;
    uint32_t written;  // 0: nothing written
  } cases[] = {
      {0x1000064, 1000, 10, VEK_SUCCESS, 0x1000065},
      {0x1000064, 1000, -10, VEK_SUCCESS, 0x1000063},
      {0x1000010, 10, -1000, VEK_SUCCESS, 0x1000001},  // below 1
      {0x1FFFFF0, 100, 100, VEK_SUCCESS, 0x1FFFFFF},   // beyond 24 bits
      {0x1000010, 0, 5, VEK_INVALID_PARAMETER, 0},
      {0x1000010, 7, INT64_MIN, VEK_SUCCESS, 0x1000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.increment << " " << c.period << " " << c.error);
    nic->Set(0x8C14, c.increment);
    size_t writes = nic->Writes(0x8C14).size();
    EXPECT_EQ(_VekTervoTimesyncAdjustForClockRateError(handle, c.period, c.error), c.status);
    if (c.written == 0) {
      EXPECT_EQ(nic->Writes(0x8C14).size(), writes);
    } else {
      EXPECT_EQ(nic->Get(0x8C14), c.written);
    }
  }
}

TEST_F(TimesyncTest, TimeAdjustmentByGeneration) {
  // ta05: small amounts through 0x8C18, large ones move the time itself.
  OpenPreset("tervo-ta05-copper");
  nic->Set(0x8C20, 0x80000000);  // held: the time stands still between reads
  ASSERT_EQ(_VekTervoTimesyncSetSystemTime(handle, 1000000), VEK_SUCCESS);
  // Held again after the time is written, so the exact comparisons below do not depend on what
  // that call left in the bit.
  nic->Set(0x8C20, 0x80000000);
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, -5), VEK_SUCCESS);
  // The register takes sign and magnitude, not two's complement: bit 31 marks a reduction and the
  // rest holds 5.
  EXPECT_EQ(nic->Writes(0x8C18).back(), 0x80000005u);
  EXPECT_EQ(Time(), 1000000u - 5);
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, 300), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x8C18).back(), 300u);
  size_t adjustments = nic->Writes(0x8C18).size();
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, 0x8000000), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x8C18).size(), adjustments) << "too far for the register";
  // The 295 is what the two earlier adjustments left, -5 + 300; the large amount is added on top
  // of it.
  EXPECT_EQ(Time(), 1000000u + 295 + 0x8000000);
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x8C18).size(), adjustments);
  Release();

  // ta04: the magnitude in two words, the sign in the high word's bit 31.
  OpenPreset("tervo-ta04-copper");
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, -0x100000005ll), VEK_SUCCESS);
  // 0x100000005 splits into a high word of 1 and a low word of 5, and the sign joins the high
  // word: 0x80000001. The largest positive amount below needs 63 bits, so it leaves the sign bit
  // clear.
  EXPECT_EQ(nic->Writes(0x8C18).back(), 5u);
  EXPECT_EQ(nic->Writes(0x8C1C).back(), 0x80000001u);
  ASSERT_EQ(_VekTervoTimesyncWriteTimeAdjustment(handle, 0x7FFFFFFFFFFFFFFFll), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x8C18).back(), 0xFFFFFFFFu);
  EXPECT_EQ(nic->Writes(0x8C1C).back(), 0x7FFFFFFFu);
}

}  // namespace
}  // namespace vektest
