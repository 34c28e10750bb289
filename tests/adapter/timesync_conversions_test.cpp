// The time-sync unit conversions, with the cases that once overflowed,
// divided by zero or ran for billions of steps.

#include <gtest/gtest.h>
#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

namespace vektest {
namespace {

TimesyncValue Value(int64_t count, int32_t exponent) {
  TimesyncValue value = {};
  value.Count = count;
  value.Exponent = exponent;
  return value;
}

TEST(TimesyncConversionsTest, PeriodsMeetAtTheSmallerExponent) {
  const struct {
    const char* name;
    TimesyncValue a, b;
    VekStatus status;
    TimesyncValue aAfter, bAfter;
  } cases[] = {
      {"a comes down", Value(5, 2), Value(7, 0), VEK_SUCCESS, Value(5000000, 0), Value(7, 0)},
      {"b comes down", Value(5, 0), Value(7, 1), VEK_SUCCESS, Value(5, 0), Value(7000, 0)},
      {"equal exponents", Value(5, 3), Value(7, 3), VEK_SUCCESS, Value(5, 3), Value(7, 3)},
      // Exponents are signed: -1 is the smaller one and a stays.
      {"negative exponent", Value(5, -1), Value(7, 1), VEK_SUCCESS, Value(5, -1),
       Value(7000000, -1)},
      {"negative count", Value(-3, 1), Value(1, 0), VEK_SUCCESS, Value(-3000, 0), Value(1, 0)},
      {"zero needs no room", Value(0, 2000000000), Value(1, -2000000000), VEK_SUCCESS,
       Value(0, -2000000000), Value(1, -2000000000)},
      // A count that no longer fits is refused and nothing changes.
      {"just fits", Value(9223372, 4), Value(1, 0), VEK_SUCCESS, Value(9223372000000000000, 0),
       Value(1, 0)},
      {"overflow", Value(9223373, 4), Value(1, 0), VEK_INVALID_PARAMETER, Value(9223373, 4),
       Value(1, 0)},
      {"far apart", Value(1, INT32_MAX), Value(1, INT32_MIN), VEK_INVALID_PARAMETER,
       Value(1, INT32_MAX), Value(1, INT32_MIN)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimesyncValue a = c.a, b = c.b;
    EXPECT_EQ(_VekTimesyncConvertPeriod(&a, &b), c.status);
    EXPECT_EQ(a.Count, c.aAfter.Count);
    EXPECT_EQ(a.Exponent, c.aAfter.Exponent);
    EXPECT_EQ(b.Count, c.bAfter.Count);
    EXPECT_EQ(b.Exponent, c.bAfter.Exponent);
  }
  TimesyncValue v = Value(1, 1);
  EXPECT_EQ(_VekTimesyncConvertPeriod(nullptr, &v), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekTimesyncConvertPeriod(&v, nullptr), VEK_INVALID_PARAMETER);
}

TEST(TimesyncConversionsTest, AFrequencyBecomesThePeriodAtTheHighestExactExponent) {
  const struct {
    const char* name;
    uint64_t frequency;
    uint32_t maximumSteps;
    VekStatus status;
    int64_t count;
    int32_t exponent;
  } cases[] = {
      {"divides at once", 8, 3, VEK_SUCCESS, 125, 4},
      {"never divides, stops at 0", 3, 1, VEK_SUCCESS, 1000000000 / 3, 0},
      {"divides after a step", 1000000, 5, VEK_SUCCESS, 1, 5},
      {"no steps left", 7, 0xFFFFFFFF, VEK_SUCCESS, 1000 / 7, 0},
      {"zero frequency", 0, 3, VEK_INVALID_PARAMETER, 0, 4},
      // Once divided by zero: the frequency is tested whatever the steps.
      {"zero frequency, no steps left", 0, 0xFFFFFFFF, VEK_INVALID_PARAMETER, 0, 0},
      // A frequency that never divides stops where the numerator would no
      // longer fit (10^18), rounded down there.
      {"never divides, many steps", 3, 100, VEK_SUCCESS, 1000000000000000000 / 3, 96},
      {"large frequency", 1000000007, 2000000000, VEK_SUCCESS, 1000000000000000000 / 1000000007,
       2000000001 - 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimesyncValue period = Value(-1, -1);
    EXPECT_EQ(_VekTimesyncConvertFrequency(c.frequency, c.maximumSteps, &period), c.status);
    EXPECT_EQ(period.Count, c.count);
    EXPECT_EQ(period.Exponent, c.exponent);
  }
  EXPECT_EQ(_VekTimesyncConvertFrequency(8, 3, nullptr), VEK_INVALID_PARAMETER);
}

TEST(TimesyncConversionsTest, DelaysMoveTheCountThenDivide) {
  const struct {
    uint64_t divisor;
    uint32_t exponent;
    uint64_t count;
    uint32_t countExponent;
    uint64_t delay;
  } cases[] = {
      {10, 0, 5, 1, 500},
      {10, 1, 5000, 0, 0},
      {1, 2, 7000000, 0, 7},
      {3, 0, 1, 0, 0},
      {0, 0, 5, 1, 0},  // no divisor
      // A count too large for finer units stays the largest there is.
      {1, 0, 1, 7, UINT64_MAX},
      {1000, 0, 1, 0xFFFFFFFF, UINT64_MAX / 1000},
      {1, 0xFFFFFFFF, UINT64_MAX, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.divisor << " " << c.exponent << " " << c.count << " " << c.countExponent);
    EXPECT_EQ(_VekTimesyncCalculateDelay(c.divisor, c.exponent, c.count, c.countExponent), c.delay);
  }
}

}  // namespace
}  // namespace vektest
