// The platform trace and a register file's access log keep their most
// recent part on a long operation: what is kept is the newest, in order and
// without a gap; what went is counted; and the trace's sink gets every
// event as it is made.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "emulator/core/clock.h"
#include "emulator/core/trace.h"
#include "emulator/nic/common/register_file.h"

namespace emu {
namespace {

TEST(BoundedRecords, TheTraceKeepsTheNewestEventsAndItsSinkGetsThemAll) {
  Trace trace;
  trace.limit = 4;
  char* sinkText = nullptr;
  size_t sinkSize = 0;
  trace.sink = open_memstream(&sinkText, &sinkSize);
  ASSERT_NE(trace.sink, nullptr);
  std::string expected;
  for (int i = 0; i < 23; ++i) {
    trace.Addf("step", "%d", i);
    expected += Trace::Line(TraceEvent{0, "step", std::to_string(i)});
    const auto& kept = trace.Events();
    ASSERT_GE(kept.size(), std::min<size_t>(i + 1, 4));
    ASSERT_LT(kept.size(), 8u);
    EXPECT_EQ(kept.size() + trace.Dropped(), static_cast<size_t>(i + 1));
    // The newest, in order, without a gap.
    for (size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(kept[k].text, std::to_string(i + 1 - static_cast<int>(kept.size() - k)));
    }
  }
  EXPECT_TRUE(trace.Contains("step", "22"));
  EXPECT_NE(trace.Events().front().text, "0") << "the oldest went";
  fclose(trace.sink);
  trace.sink = nullptr;
  EXPECT_EQ(std::string(sinkText, sinkSize), expected);
  free(sinkText);
  // Nothing is recorded, kept or written while the trace is not recording.
  trace.recording = false;
  size_t before = trace.Events().size();
  trace.Add("step", "late");
  EXPECT_EQ(trace.Events().size(), before);
}

TEST(BoundedRecords, TheAccessLogKeepsTheNewestAccesses) {
  VirtualClock clock;
  RegisterFile registers(clock, 0x1000);
  registers.logLimit = 16;
  for (uint32_t i = 0; i < 100; ++i) registers.Write(4 * (i % 0x400), i, 4);
  const auto& log = registers.log;
  ASSERT_GE(log.size(), 16u);
  ASSERT_LT(log.size(), 32u);
  EXPECT_EQ(log.size() + registers.logDropped, 100u);
  for (size_t k = 0; k < log.size(); ++k) {
    EXPECT_EQ(log[k].value, 100 - (log.size() - k));
    EXPECT_TRUE(log[k].write);
  }
  // Count looks at what is kept.
  EXPECT_EQ(registers.Count(4 * 99, true), 1u);
  EXPECT_EQ(registers.Count(0, true), 0u);
  // The default keeps a long operation's recent part, and is bounded.
  RegisterFile fresh(clock, 0x10);
  EXPECT_EQ(fresh.logLimit, RegisterFile::kDefaultLogLimit);
  EXPECT_GE(RegisterFile::kDefaultLogLimit, 100000u);
}

}  // namespace
}  // namespace emu
