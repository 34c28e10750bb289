// Unit conversions of the time-sync set-up. A time value counts units of
// 1000 to the power of its exponent; one exponent step is a factor of 1000.

#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

VekStatus _VekTimesyncConvertPeriod(TimesyncValue* a, TimesyncValue* b) {
  if (a == nullptr || b == nullptr) return VEK_INVALID_PARAMETER;
  // The value with the larger exponent (b when they are equal) comes down
  // to the other's. The exponents are signed: a negative one is smaller.
  TimesyncValue* higher = a->Exponent > b->Exponent ? a : b;
  TimesyncValue* lower = higher == a ? b : a;
  int64_t steps = static_cast<int64_t>(higher->Exponent) - lower->Exponent;
  int64_t count = higher->Count;
  for (int64_t i = 0; i < steps && count != 0; ++i) {
    // A count that no longer fits is refused, and nothing changes.
    if (__builtin_mul_overflow(count, int64_t{1000}, &count)) return VEK_INVALID_PARAMETER;
  }
  higher->Count = count;
  higher->Exponent = lower->Exponent;
  return VEK_SUCCESS;
}

VekStatus _VekTimesyncConvertFrequency(uint64_t frequency, uint32_t maximumSteps,
                                       TimesyncValue* period) {
  if (period == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t exponent = maximumSteps + 1;
  period->Exponent = static_cast<int32_t>(exponent);
  if (frequency == 0) {
    period->Count = 0;
    return VEK_INVALID_PARAMETER;
  }
  // Finer units until the period divides exactly, down to exponent 0. A
  // frequency that never divides stops the search where the numerator
  // would no longer fit; the count is then rounded down at that exponent,
  // as it is at exponent 0.
  uint64_t numerator = 1000;
  while (exponent != 0 && numerator % frequency != 0 && numerator <= UINT64_MAX / 1000) {
    numerator *= 1000;
    --exponent;
  }
  period->Count = static_cast<int64_t>(numerator / frequency);
  period->Exponent = static_cast<int32_t>(exponent);
  return VEK_SUCCESS;
}

uint64_t _VekTimesyncCalculateDelay(uint64_t divisor, uint32_t exponent, uint64_t count,
                                    uint32_t countExponent) {
  if (divisor == 0) return 0;
  if (exponent < countExponent) {
    // Finer units: the count grows, and stops at the largest count there is.
    for (uint32_t step = exponent; step < countExponent && count != 0; ++step) {
      if (count > UINT64_MAX / 1000) {
        count = UINT64_MAX;
        break;
      }
      count *= 1000;
    }
  } else {
    for (uint32_t step = countExponent; step < exponent && count != 0; ++step) count /= 1000;
  }
  return count / divisor;
}
