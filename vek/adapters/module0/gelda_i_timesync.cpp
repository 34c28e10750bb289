// Time synchronisation: the system time and its rate and offset, the packet
// stamps the MAC latches, the periodic target time, the stamping defaults
// and the check that a looped test packet was stamped on both sides.

#include <stdint.h>

#include <initializer_list>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

// Reads, sets and corrects the adapter's clock and handles the packet stamps taken from it.
// _VekGeldaSetupTimesyncOffload ties the parts together: it can apply defaults, starts the timer
// in the way the adapter's generation needs, and picks which packets are stamped. The rate
// routines then adjust the increment register that this set-up initialised. Reading a stamp's high
// word releases it, so fetching a stamp also consumes it. The count of tolerated transmit misses
// is one global, shared by the adapters that use the stamp check.
constexpr uint32_t kTrace = GELDA_TRACE_FEATURES;
// What the stamp check answers when a looped packet was not stamped.
constexpr VekStatus kStampCheckFailed = VEK_REGISTER_TEST_FAILED;

// Where the adjustment of the newest parts stops being a rate nudge and
// becomes a new system time.
constexpr uint64_t kLargestTimeAdjustment = 999999900;

// Consecutive stamp checks that let a missing transmit stamp pass.
uint32_t Global_ToleratedTxStampMisses = 0;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

// Negates in unsigned arithmetic, so the most negative value gives 2^63, where a signed negation
// would overflow.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// A latched stamp: 0xC86A2030 without one; reading the high word releases it.
VekStatus TakeStamp(AdapterStructure* adapter, uint32_t control, uint32_t low, uint32_t high,
                    uint64_t* stamp) {
  if ((Read(adapter, control) & 1) == 0) {
    if (stamp != nullptr) *stamp = 0;
    return VEK_NO_TIMESTAMP_FOUND;
  }
  // Low before high: once the high read has released the stamp, the low word could belong to
  // another packet.
  uint64_t lowWord = Read(adapter, low);
  uint64_t highWord = Read(adapter, high);
  if (stamp != nullptr) *stamp = highWord << 32 | lowWord;
  return VEK_SUCCESS;
}

// The caller's period and the adapter's nominal one brought to one
// exponent; false when the two cannot be compared.
bool Comparable(int64_t callerValue, int32_t callerExponent, TimesyncValue* caller,
                TimesyncValue* nominal) {
  caller->Count = callerValue;
  caller->Exponent = callerExponent;
  caller->Reserved = 0;
  return _VekTimesyncConvertPeriod(caller, nominal) == VEK_SUCCESS;
}

// Records the period really in force when the caller's one is not used, so that later readers of
// the adapter's settings see the true value.
void StoreNominal(AdapterStructure* adapter, const TimesyncValue& nominal) {
  adapter->Timesync.SystemTimerResolution.Count = nominal.Count;
  adapter->Timesync.SystemTimerResolution.Exponent = nominal.Exponent;
}

}  // namespace

// From MacType 64 the residue register is read first, for the effect of the read alone, since its
// value is dropped. The low word then comes before the high one.
VekStatus _VekGeldaTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time) {
  AdapterStructure* adapter = handle;
  if (adapter->MacType >= 64) Read(adapter, kGeldaSystimResidue);
  uint64_t low = Read(adapter, kGeldaSystimLow);
  uint64_t high = Read(adapter, kGeldaSystimHigh);
  if (time != nullptr) *time = high << 32 | low;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTimesyncSetSystemTime(VekAdapterHandle handle, uint64_t time) {
  AdapterStructure* adapter = handle;
  uint32_t aux = Read(adapter, kGeldaTsyncAuxControl);
  // Hold the time while both words change.
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAuxControl, aux | 0x80000000));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaSystimLow, static_cast<uint32_t>(time)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaSystimHigh, static_cast<uint32_t>(time >> 32)));
  // Puts back the value read at the start, which ends the hold unless bit 31 was already set then.
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAuxControl, aux));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  return TakeStamp(handle, kGeldaTsyncTxControl, kGeldaTsyncTxStampLow, kGeldaTsyncTxStampHigh,
                   time);
}

VekStatus _VekGeldaTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  return TakeStamp(handle, kGeldaTsyncRxControl, kGeldaTsyncRxStampLow, kGeldaTsyncRxStampHigh,
                   time);
}

// Discards a latched stamp by reading it without a destination. With none latched it answers
// VEK_NO_TIMESTAMP_FOUND, which a caller that just wants the latch empty can accept.
VekStatus _VekGeldaTimesyncClearTxPacketTimestamp(VekAdapterHandle handle) {
  return TakeStamp(handle, kGeldaTsyncTxControl, kGeldaTsyncTxStampLow, kGeldaTsyncTxStampHigh,
                   nullptr);
}

VekStatus _VekGeldaTimesyncClearRxPacketTimestamp(VekAdapterHandle handle) {
  return TakeStamp(handle, kGeldaTsyncRxControl, kGeldaTsyncRxStampLow, kGeldaTsyncRxStampHigh,
                   nullptr);
}

VekStatus _VekGeldaTimesyncGetRxSequenceId(VekAdapterHandle handle, uint32_t* sequenceId) {
  uint32_t value = Read(handle, kGeldaTsyncRxSequenceId);
  if (sequenceId != nullptr) *sequenceId = value >> 16;
  return VEK_SUCCESS;
}

// Scales the present increment by error over interval. With an increment of 1000000, an error of
// 50 over 1000000 gives a step of 50: 1000050 for a positive error, 999950 for a negative one. The
// division truncates, so a small enough error changes nothing, and an interval of 0 succeeds
// without a write.
VekStatus _VekGeldaTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error) {
  AdapterStructure* adapter = handle;
  if (interval == 0) return VEK_SUCCESS;
  uint64_t increment = Read(adapter, kGeldaTsyncIncrement) & 0xFFFFFF;
  // The product is taken in 128 bits, so that a large error over a long
  // interval still gives its exact quotient; a quotient or sum that no longer
  // fits clamps like any other increment out of range, instead of wrapping
  // into one that looks valid.
  unsigned __int128 product = static_cast<unsigned __int128>(Magnitude(error)) * increment;
  unsigned __int128 quotient = product / interval;
  uint64_t delta = quotient > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(quotient);
  uint32_t word = 0;
  if (error > 0) {
    // Compared with the room left below 0xFFFFFF instead of adding first, so that a huge delta
    // cannot wrap the sum.
    word = delta > 0xFFFFFF - increment ? 0x1FFFFFF
                                        : static_cast<uint32_t>(increment + delta) | 0x1000000;
  } else {
    // The lower bound is an increment of 1, because 0 would stop the clock.
    word = delta >= increment ? 0x1000001 : static_cast<uint32_t>(increment - delta) | 0x1000000;
  }
  // The increment period is always 1; the value keeps to its 24 bits.
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncIncrement, word));
  return VEK_SUCCESS;
}

// Here the register holds a signed correction, with the sign in bit 31 and the magnitude below it,
// and each call adds to what is already there. An error of 1 over 1000000000 adds 34, which is
// 2^35 divided by the interval and truncated. An interval of 0 is refused.
VekStatus _VekIGa17TimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error) {
  AdapterStructure* adapter = handle;
  if (interval == 0) return VEK_INVALID_PARAMETER;
  constexpr int64_t kLargest = 0x7FFFFFFF;  // the magnitude's 31 bits
  uint32_t word = Read(adapter, kGeldaTsyncIncrement);
  int64_t correction = word & 0x7FFFFFFF;
  if ((word & 0x80000000) != 0) correction = -correction;
  // (error << 35) / interval in 128 bits, so that an error of 2^28 or more
  // shifts without loss; only a quotient that the 31-bit magnitude cannot
  // hold is kept to its largest value rather than wrapped.
  unsigned __int128 shifted = static_cast<unsigned __int128>(Magnitude(error)) << 35;
  unsigned __int128 quotient = shifted / interval;
  // Twice the largest magnitude is the full distance between both ends, so a step capped here can
  // still reach either limit from the opposite one, and the signed sum below cannot overflow.
  uint64_t step = quotient > static_cast<unsigned __int128>(2 * kLargest)
                      ? static_cast<uint64_t>(2 * kLargest)
                      : static_cast<uint64_t>(quotient);
  int64_t sum =
      error < 0 ? correction - static_cast<int64_t>(step) : correction + static_cast<int64_t>(step);
  if (sum > kLargest) sum = kLargest;
  if (sum < -kLargest) sum = -kLargest;
  uint32_t updated =
      sum >= 0 ? static_cast<uint32_t>(sum) : static_cast<uint32_t>(-sum) | 0x80000000;
  return Write(adapter, kGeldaTsyncIncrement, updated);
}

// The increment is the nominal period divided by the caller's, once both have one exponent: counts
// of 16 and 4 give 4, written as 0x1000004. A period that cannot be used, or is longer than the
// nominal one, falls back to the nominal period and an increment of 1.
VekStatus _VekGeldaTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent) {
  AdapterStructure* adapter = handle;
  TimesyncValue caller, nominal = {16, 2, 0};
  bool comparable =
      Comparable(static_cast<int64_t>(periodCount), periodExponent, &caller, &nominal);
  // A period of 0, or one past the signed range, is no period.
  if (comparable && nominal.Count >= caller.Count && caller.Count > 0) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncIncrement,
                                  static_cast<uint32_t>(nominal.Count / caller.Count) | 0x1000000));
  } else {
    StoreNominal(adapter, nominal);
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncIncrement, 0x1000001));
  }
  return VEK_SUCCESS;
}

// Just the nominal period is possible here, so any other request is replaced by it. Writing 0
// removes the rate correction, and _VekIGa17TimesyncAdjustForClockRateError then builds up from
// there.
VekStatus _VekIGa17TimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent) {
  AdapterStructure* adapter = handle;
  TimesyncValue caller, nominal = {1, 2, 0};
  bool comparable =
      Comparable(static_cast<int64_t>(periodCount), periodExponent, &caller, &nominal);
  if (!comparable || caller.Count != nominal.Count) StoreNominal(adapter, nominal);
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncIncrement, 0));
  return VEK_SUCCESS;
}

// The offset goes out as a magnitude over two registers with the sign in bit 31 of the high one:
// -5 is written as 5 and then 0x80000000.
VekStatus _VekGeldaTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  AdapterStructure* adapter = handle;
  uint64_t magnitude = Magnitude(adjustment);
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAdjustLow, static_cast<uint32_t>(magnitude)));
  uint32_t high = static_cast<uint32_t>(magnitude >> 32) & 0x7FFFFFFF;
  if (adjustment < 0) high |= 0x80000000;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAdjustHigh, high));
  return VEK_SUCCESS;
}

// Offsets up to 999999900 fit the 30 magnitude bits of a single register, with the sign in bit 31.
// Larger ones are added to the current time, which is then set anew; the unsigned addition wraps
// so that a negative offset subtracts. An offset of 0 writes nothing.
VekStatus _VekGa20TimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  AdapterStructure* adapter = handle;
  uint64_t magnitude = Magnitude(adjustment);
  if (magnitude > kLargestTimeAdjustment) {
    uint64_t time = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleTimesyncGetSystemTime(handle, &time));
    return _VekGeldaTimesyncSetSystemTime(handle, time + static_cast<uint64_t>(adjustment));
  }
  uint32_t bits = static_cast<uint32_t>(magnitude) & 0x3FFFFFFF;
  if (adjustment < 0) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAdjustLow, bits | 0x80000000));
  } else if (bits != 0) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncAdjustLow, bits));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTimesyncSetupTargetTimeClock(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTargetClock, enable ? 0x100 : 0));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncTargetLow, 0));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncTargetHigh, 0));
  // Clears the bit that _VekGeldaTimesyncSetSystemTime uses to hold the time, so that the clock
  // runs.
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, kGeldaTsyncAuxControl, Read(adapter, kGeldaTsyncAuxControl) & ~0x80000000u));
  return VEK_SUCCESS;
}

// Arms the target time at the next multiple of SdpDelay, provided CTRL bit 0x40000 fits that
// multiple: set for an odd one, clear for an even one. With a delay of 500 at time 1200 the next
// is 1500, the third multiple, so the bit must be set. Otherwise it succeeds without arming, and a
// later call can try the following multiple.
VekStatus _VekGeldaUpdateTargetTimeClock(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  uint64_t half = adapter->Timesync.SdpDelay;
  if (half == 0) return VEK_INVALID_PARAMETER;
  uint32_t aux = Read(adapter, kGeldaTsyncAuxControl);
  uint64_t time = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleTimesyncGetSystemTime(handle, &time));
  if ((aux & 1) != 0) {
    uint64_t low = Read(adapter, kGeldaTsyncTargetLow);
    uint64_t target = uint64_t{Read(adapter, kGeldaTsyncTargetHigh)} << 32 | low;
    VekMaskedDebugPrint(kTrace, "SystemTime   %08X'%08X\n", static_cast<uint32_t>(time >> 32),
                        static_cast<uint32_t>(time));
    VekMaskedDebugPrint(kTrace, "TargetTime   %08X'%08X\n", static_cast<uint32_t>(target >> 32),
                        static_cast<uint32_t>(target));
    // Checking the order first keeps the unsigned difference from wrapping. A target more than one
    // delay ahead, as after the clock was set back, is replaced.
    if (target >= time && target - time <= half) return VEK_SUCCESS;  // still ahead
  }
  VekMaskedDebugPrint(kTrace, "Reset\n");
  uint64_t next = half * (time / half + 1);
  uint64_t phase = next / half & 1;
  bool high = (Read(adapter, kGeldaCtrl) & 0x40000) != 0;
  if ((phase == 1) != high) return VEK_SUCCESS;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncTargetLow, static_cast<uint32_t>(next)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncTargetHigh, static_cast<uint32_t>(next >> 32)));
  // Enabled after both halves are written, so that a half-updated target cannot take effect.
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, kGeldaTsyncAuxControl, Read(adapter, kGeldaTsyncAuxControl) | 1));
  return VEK_SUCCESS;
}

// The exponent of 2 from MacType 64 matches the nominal period in
// _VekIGa17TimesyncSetupSystemTimer, and mode 0 selects the PTP-only setting in the offload
// set-up.
VekStatus _VekGeldaSetupTimesyncDefaults(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  TimesyncParams params = {};
  params.Mode = 0;
  params.SystemTimerResolution.Count = 1;
  params.SystemTimerResolution.Exponent = adapter->MacType >= 64 ? 2 : 0;
  return VekSetTimesyncParams(handle, &params);
}

// Requires a receive stamp that is valid and not 0. A missing transmit stamp also fails, except on
// member 62 with media type 3, where it is counted and let through for a while. An untolerated
// outcome, good or bad, resets the count.
VekStatus _VekGeldaCheckValidTimeStamp(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  uint32_t& misses = Global_ToleratedTxStampMisses;
  uint32_t rx = Read(adapter, kGeldaTsyncRxControl);
  if ((rx & 1) == 0) {
    VekMaskedDebugPrint(kTrace, "Valid Bit not set for Rx 0x%X\n", rx);
    misses = 0;
    return kStampCheckFailed;
  }
  VekMaskedDebugPrint(kTrace, "TSYNCRXCTL set to Rx 0x%X\n", rx);
  bool tolerated = false;
  uint32_t tx = Read(adapter, kGeldaTsyncTxControl);
  if ((tx & 1) == 0) {
    VekMaskedDebugPrint(kTrace, "Valid Bit not set for Tx %d\n", tx);
    if (adapter->MacType == 62 && _VekModuleGetMediaType(handle) == 3) {
      tolerated = true;
      ++misses;
    } else {
      misses = 0;
      return kStampCheckFailed;
    }
  }
  VekStatus result = VEK_SUCCESS;
  uint32_t rxHigh = Read(adapter, kGeldaTsyncRxStampHigh);
  uint32_t rxLow = Read(adapter, kGeldaTsyncRxStampLow);
  if (rxHigh == 0 && rxLow == 0) {
    VekMaskedDebugPrint(kTrace, "Timestamp is 0 for Rx %d %d\n", 0, 0);
    result = kStampCheckFailed;
  } else {
    uint32_t txHigh = Read(adapter, kGeldaTsyncTxStampHigh);
    uint32_t txLow = Read(adapter, kGeldaTsyncTxStampLow);
    if (txHigh == 0 && txLow == 0) {
      VekMaskedDebugPrint(kTrace, "Timestamp is 0 for Tx %d %d\n", 0, 0);
      if (!tolerated) {
        misses = 0;
        return kStampCheckFailed;
      }
    }
  }
  if (!tolerated) {
    misses = 0;
    return result;
  }
  // The miss was counted before this test, so 99 in a row can pass and the 100th fails.
  return misses > 99 ? kStampCheckFailed : result;
}

VekStatus _VekGeldaSetupTimesyncOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                        uint8_t enable) {
  AdapterStructure* adapter = handle;
  uint64_t member = adapter->MacType;
  // Lets through 31, 52, 62 and everything from 64 up.
  if (member != 31 && member != 52 && member != 62 && member <= 63) {
    return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
  // Comes before the period, output and mode are read from adapter->Timesync below, and also runs
  // when stamping is being turned off.
  if (useDefaults == 1) GELDA_RETURN_ON_FAILURE(_VekGeldaSetupTimesyncDefaults(handle));
  if (!enable) {
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaTsyncTxControl, Read(adapter, kGeldaTsyncTxControl) & ~0x10u));
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaTsyncRxControl, Read(adapter, kGeldaTsyncRxControl) & ~0x10u));
    Read(adapter, kGeldaTsyncRxStampHigh);  // drop what is latched
    Read(adapter, kGeldaTsyncTxStampHigh);
    return VEK_SUCCESS;
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncTxControl, 0x10));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTsyncRxControl, 0x10));
  // A reference to the adapter's own setting, which the timer set-up may replace with the nominal
  // period. Count and exponent are passed by value, so that store does not disturb the call.
  const TimesyncValue& period = adapter->Timesync.SystemTimerResolution;
  if (member == 62) {
    GELDA_RETURN_ON_FAILURE(_VekGeldaTimesyncSetupSystemTimer(
        handle, static_cast<uint64_t>(period.Count), period.Exponent));
    GELDA_RETURN_ON_FAILURE(
        _VekGeldaTimesyncSetupTargetTimeClock(handle, adapter->Timesync.SdpOutput));
  } else if (member < 64) {
    // Members 31 and 52 end up here: they share the timer set-up of 62 but get no target clock.
    GELDA_RETURN_ON_FAILURE(_VekGeldaTimesyncSetupSystemTimer(
        handle, static_cast<uint64_t>(period.Count), period.Exponent));
  } else {
    GELDA_RETURN_ON_FAILURE(_VekIGa17TimesyncSetupSystemTimer(
        handle, static_cast<uint64_t>(period.Count), period.Exponent));
    GELDA_RETURN_ON_FAILURE(
        _VekGeldaTimesyncSetupTargetTimeClock(handle, adapter->Timesync.SdpOutput));
  }
  bool ptpOnly = adapter->Timesync.Mode == 0;
  if (member == 62 || member > 63) {
    // Both branches match EtherType 0x88F7, used by PTP; the adapter's mode changes just the
    // second register here and the upper bits of the filter in the other branch.
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaEtherTypeFilter, 0xC40088F7));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaStampingMode, ptpOnly ? 0x100 : 0));
  } else {
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaTsyncRxMessageFilter, ptpOnly ? 0x010088F7 : 0x88F7));
  }
  // Release anything latched before stamping starts.
  for (uint32_t offset : {kGeldaTsyncRxStampHigh, kGeldaTsyncTxStampHigh, kGeldaTsyncRxSequenceId,
                          kGeldaTsyncTxControl, kGeldaTsyncRxControl, kGeldaTsyncRxControl}) {
    Read(adapter, offset);
  }
  return VEK_SUCCESS;
}
