// Operating-system, power and time helpers on the emulated platform: the
// power-state file, the restart recorder and the virtual clock.
#include "framework/os_helpers.h"

#include <gtest/gtest.h>
#include <sys/reboot.h>

#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "framework/output.h"
#include "tests/framework/framework_fixture.h"

namespace {

using OsHelpersTest = FrameworkTest;

// The virtual clock counts nanoseconds, so this is one millisecond: 250 * kMs is a quarter of a
// second and 1000 * kMs a whole one.
constexpr u64 kMs = 1000000ull;

TEST_F(OsHelpersTest, FixedAnswersOfThisSystem) {
  EXPECT_EQ(ReadTargetOsSystem(), 1u);
  EXPECT_EQ(DisplayOsVersion(), 0u);
  // The null buffer with size 0 is accepted: the call answers 4 instead of filling anything in.
  EXPECT_EQ(GetRegistryValue("k", "n", nullptr, 0), 4u);
  char version[16];
  EXPECT_EQ(RetrieveMarvekVersion(version, sizeof(version)), 4u);
  DelayUsingLoop();
  EXPECT_EQ(Out(), "");
}

TEST_F(OsHelpersTest, WifiInfoIsNotAvailable) {
  char name[64];
  char description[64];
  EXPECT_EQ(GetWifiInfo(name, sizeof(name), description, sizeof(description)), 0u);
  EXPECT_STREQ(name, "Not Available");
  EXPECT_STREQ(description, "Not Available");
  // Too small for the name: its code, and the description is still filled.
  char small[5];
  // Emptied first, so that the text found below must come from this call and not from the one
  // before. "Not Available" needs 14 bytes with its terminator and cannot fit into the 5 of the
  // other buffer.
  description[0] = '\0';
  EXPECT_EQ(GetWifiInfo(small, sizeof(small), description, sizeof(description)), 40u);
  EXPECT_STREQ(description, "Not Available");
  EXPECT_EQ(GetWifiInfo(name, sizeof(name), small, sizeof(small)), 40u);
}

TEST_F(OsHelpersTest, PowerStatesFromTheKernelsList) {
  platform.files.AddFile("/sys/power/state", "freeze mem disk\n");
  struct Case {
    u32 state;
    u32 result;
  };
  // With this list state 1 gives 3, because "standby" is not in it, and 5 gives 3 as well. State 0
  // and the values above 5 give 0, just like the states that are found.
  for (Case c :
       {Case{0, 0}, {1, 3}, {2, 0}, {3, 0}, {4, 0}, {5, 3}, {6, 0}, {100, 0}, {0xFFFFFFFF, 0}}) {
    EXPECT_EQ(IsPwrStateSupported(c.state), c.result) << c.state;
  }
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);

  // Only the first 31 bytes are searched.
  platform.files.AddFile("/sys/power/state", std::string(28, ' ') + "standby\n");
  // After 28 blanks only "sta" lies within the 31 bytes, so the word is missed. With 24 blanks it
  // ends exactly at byte 31 and is found.
  EXPECT_EQ(IsPwrStateSupported(1), 3u);
  platform.files.AddFile("/sys/power/state", std::string(24, ' ') + "standby\n");
  EXPECT_EQ(IsPwrStateSupported(1), 0u);
}

TEST_F(OsHelpersTest, PowerStateListUnreadable) {
  // No state file exists yet. The result 3 is the same as for a state not in the list; only the
  // inner error code tells the cases apart, 13 here and 241 for the failing read below.
  EXPECT_EQ(IsPwrStateSupported(4), 3u);
  EXPECT_EQ(GetInnerErrorCode(), 13u);

  // The inner error code keeps the first error, so without the reset the 13 from above would hide
  // the 241.
  ResetFrameworkState();
  platform.files.AddFile("/sys/power/state", "mem disk\n");
  emu::FaultRule rule;
  rule.call = "read";
  rule.path = "/sys/power/state";
  rule.error = EIO;
  platform.faults.Add(rule);
  EXPECT_EQ(IsPwrStateSupported(4), 3u);
  EXPECT_EQ(GetInnerErrorCode(), 241u);
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);  // "error.log" is open, the state file not
}

TEST_F(OsHelpersTest, Hibernate) {
  std::string written;
  // Reads get the text of the first function; writes go to the second, which collects them and
  // reports the full size as written.
  platform.files.AddLive("/sys/power/state",
                         std::make_shared<emu::LiveFile>([] { return std::string("mem disk\n"); },
                                                         [&](const std::string& data, off_t) {
                                                           written += data;
                                                           return static_cast<ssize_t>(data.size());
                                                         }));
  EXPECT_EQ(HibernateSystem(), 0u);
  // The word goes out without a line feed, and once: a second write would have been appended here.
  EXPECT_EQ(written, "disk");
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);

  emu::FaultRule rule;
  rule.call = "write";
  rule.path = "/sys/power/state";
  // Only two of the four bytes of "disk" are taken. A short write counts as a failure, with the
  // same code 54 as a failed open.
  rule.shortBytes = 2;
  platform.faults.Add(rule);
  EXPECT_EQ(HibernateSystem(), 54u);
  platform.faults.Clear();
  rule.call = "open";
  rule.shortBytes = -1;
  rule.error = EACCES;
  platform.faults.Add(rule);
  EXPECT_EQ(HibernateSystem(), 54u);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

TEST_F(OsHelpersTest, RestartFlushesAndReboots) {
  // A restart that is carried out does not come back.
  bool returned = false;
  // The emulated reboot ends the run inside RestartSystem, so neither the assignment nor the
  // return after it is reached.
  emu::ToolRun run = emu::RunUntilEnd([&] {
    RestartSystem("reason");
    returned = true;
    return 1;
  });
  EXPECT_EQ(run.end, emu::RunEnd::kRestarted);
  EXPECT_FALSE(returned);
  EXPECT_EQ(platform.recorder.syncs, 1u);
  EXPECT_EQ(platform.recorder.reboots, std::vector<int>{RB_AUTOBOOT});
  // A refused restart returns the call's result.
  platform.recorder.rebootResult = -1;
  // The -1 comes back as 0xFFFFFFFF in the unsigned result. The flush has been done by then, so
  // the sync count goes up for a refused restart too.
  EXPECT_EQ(RestartSystem(), static_cast<u32>(-1));
  EXPECT_EQ(platform.recorder.syncs, 2u);
}

TEST_F(OsHelpersTest, TimesHaveWholeSecondResolution) {
  // 1.5 s apart gives 1000 or 2000 ms, never 1500.
  struct Case {
    u64 offsetNs;  // into a second
    u64 expected;
  };
  // Only whole seconds are compared. From 0.0 to 1.5 the second goes from 0 to 1, which gives 1000
  // ms; from 0.6 to 2.1 it goes from 0 to 2, which gives 2000 ms.
  for (Case c : {Case{0, 1000}, Case{600 * kMs, 2000}}) {
    // Moves to the start of the next second, so that the offset alone decides the result. At 5.3 s
    // the target is 6 s, and the + 1 keeps it ahead of the current time.
    u64 nextSecond = (platform.clock.NowNs() / (1000 * kMs) + 1) * (1000 * kMs);
    platform.clock.AdvanceTo(nextSecond + c.offsetNs);
    ToolTime start = {}, end = {};
    ASSERT_EQ(GetTime(&start), 0u);
    platform.clock.Advance(1500 * kMs);
    ASSERT_EQ(GetTime(&end), 0u);
    EXPECT_EQ(start.milliseconds, 0u);
    u64 elapsed = 0;
    ASSERT_EQ(GetTimeDiffInMilliseconds(&start, &end, &elapsed), 0u);
    EXPECT_EQ(elapsed, c.expected);
    ASSERT_EQ(GetTimeDiffInSeconds(&start, &end, &elapsed), 0u);
    EXPECT_EQ(elapsed, c.expected / 1000);
  }
  ToolTime t = {};
  u64 elapsed = 0;
  EXPECT_EQ(GetTime(nullptr), 3u);
  EXPECT_EQ(GetTimeDiffInMilliseconds(nullptr, &t, &elapsed), 3u);
  EXPECT_EQ(GetTimeDiffInMilliseconds(&t, &t, nullptr), 3u);
  EXPECT_EQ(GetTimeDiffInSeconds(&t, nullptr, &elapsed), 3u);
  // An end before the start wraps to a large value.
  ToolTime later = {100, 0};
  ToolTime earlier = {99, 0};
  // One second backwards is -1000 ms, which as a u64 is 18446744073709550616. The call still
  // returns 0, so a caller comparing it with a limit sees the time as run out.
  ASSERT_EQ(GetTimeDiffInMilliseconds(&later, &earlier, &elapsed), 0u);
  EXPECT_EQ(elapsed, static_cast<u64>(-1000));
}

TEST_F(OsHelpersTest, TimeOutsIgnoreASteppedWallClock) {
  ToolTime start = {}, end = {};
  ASSERT_EQ(GetTime(&start), 0u);
  // Someone sets the date back a day and forward a year: elapsed time is
  // what really passed.
  platform.clock.SetWallBase(1700000000 - 86400);
  // Two whole seconds, so the whole-second resolution gives exactly 2000 wherever in a second the
  // start lies.
  platform.clock.Advance(2000 * kMs);
  platform.clock.SetWallBase(1700000000 + 365 * 86400);
  ASSERT_EQ(GetTime(&end), 0u);
  u64 elapsed = 0;
  ASSERT_EQ(GetTimeDiffInMilliseconds(&start, &end, &elapsed), 0u);
  EXPECT_EQ(elapsed, 2000u);
}

TEST_F(OsHelpersTest, SleepsAdvanceTheClock) {
  u64 before = platform.clock.NowNs();
  SleepInMilliseconds(250);
  EXPECT_EQ(platform.clock.NowNs() - before, 250 * kMs);
  before = platform.clock.NowNs();
  SleepInSeconds(3);
  EXPECT_EQ(platform.clock.NowNs() - before, 3000 * kMs);
  // Longer than 32 bits of microseconds: no wrap to a short sleep.
  before = platform.clock.NowNs();
  // 5000000 ms are 5000000000 microseconds, more than 32 bits hold. A wrapped value would sleep
  // for only 705032704 microseconds, about 705 seconds.
  SleepInMilliseconds(5000000);
  EXPECT_EQ(platform.clock.NowNs() - before, 5000000 * kMs);
  before = platform.clock.NowNs();
  SleepInMilliseconds(0xFFFFFFFF);
  EXPECT_EQ(platform.clock.NowNs() - before, 0xFFFFFFFFull * kMs);
}

}  // namespace
