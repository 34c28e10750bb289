// Operating-system services: strings, queries, time, timers, threads, locks
// and ports, on the emulated platform where they touch the system.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/support/port_call_counter.h"
#include "tests/vek/scratch_dir.h"
#include "vek.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/os_services.h"

namespace {

class OsServices : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings = {}) {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
    session = new emu::EmulatorSession(platform);
  }
  void TearDown() override {
    if (session != nullptr) VekExitOs();
    _VekResetDebugPrint();
    delete session;
  }
  vektest::ScratchDir scratch;
  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
};

// ---------------------------------------------------------------------------
// Strings and memory

TEST(OsStrings, CopySafeCutsAndFillsLikeACountedCopy) {
  char destination[32];
  memset(destination, 'z', sizeof(destination));
  std::string source(40, 's');
  EXPECT_EQ(VekStringCopySafe(destination, 32, source.c_str(), 40), destination);
  EXPECT_EQ(strlen(destination), 31u);

  memset(destination, 'z', sizeof(destination));
  EXPECT_EQ(VekStringCopySafe(destination, 32, "abc", 10), destination);
  EXPECT_STREQ(destination, "abc");
  for (int i = 3; i <= 10; ++i) EXPECT_EQ(destination[i], '\0') << i;
  EXPECT_EQ(destination[11], 'z');  // nothing written beyond count + 1

  EXPECT_EQ(VekStringCopySafe(destination, 32, "abcdef", 2), destination);
  EXPECT_STREQ(destination, "ab");
  EXPECT_EQ(VekStringCopySafe(nullptr, 32, "a", 1), nullptr);
  EXPECT_EQ(VekStringCopySafe(destination, 32, nullptr, 1), nullptr);
  EXPECT_EQ(VekStringCopySafe(destination, 0, "a", 1), nullptr);
}

TEST_F(OsServices, CopySafeReportsATooSmallBuffer) {
  Build();
  ASSERT_EQ(VekDebugPrintOpenFile(scratch.File("debug.txt").c_str()), VEK_SUCCESS);
  Global_PrintEnvironmentalInfo = 0;
  VekEnableDebugPrint(0x800000);
  char destination[32];
  std::string source(40, 's');
  VekStringCopySafe(destination, 32, source.c_str(), 40);
  VekDebugPrintCloseFile();
  EXPECT_NE(vektest::ReadFile(scratch.File("debug.txt"))
                .find(": VekStringCopySafe: The buffer is too small for the string '" + source +
                      "' (40>=32)\n"),
            std::string::npos);
}

TEST(OsStrings, ConcatenateStaysWithinTheDestination) {
  const struct {
    const char* start;
    uint32_t size;
    const char* source;
    uint32_t maximum;
    const char* expected;  // nullptr: refused
  } kCases[] = {
      {"ab", 8, "cdef", 10, "abcdef"},
      {"ab", 6, "cdef", 10, "abcde"},
      {"ab", 8, "cdef", 2, "abcd"},
      {"abcdefg", 8, "x", 1, "abcdefg"},
      {"", 1, "x", 1, ""},
      {"ab", 8, "c", 0, nullptr},
      {"ab", 0, "c", 1, nullptr},
  };
  for (const auto& c : kCases) {
    char destination[16] = {};
    strcpy(destination, c.start);
    char* result = VekStringConcatenateSafe(destination, c.size, c.source, c.maximum);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr) << c.start << "+" << c.source;
    } else {
      EXPECT_EQ(result, destination);
      EXPECT_STREQ(destination, c.expected) << c.start << "+" << c.source;
    }
  }
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(VekStringConcatenateSafe(unterminated, 4, "x", 1), nullptr);
  EXPECT_EQ(VekStringConcatenateSafe(nullptr, 4, "x", 1), nullptr);
}

TEST(OsStrings, FormattingAndScanningGuards) {
  char buffer[8];
  EXPECT_EQ(VekPrintStringFormattedSafe(buffer, sizeof(buffer), "%s", "0123456789"), 10);
  EXPECT_STREQ(buffer, "0123456");
  EXPECT_EQ(VekPrintStringFormattedSafe(nullptr, 8, "x"), -1);
  EXPECT_EQ(VekPrintStringFormattedSafe(buffer, 0, "x"), -1);
  int a = 0, b = 0;
  EXPECT_EQ(VekScanFormattedString("4.19", "%d.%d", &a, &b), 2);
  EXPECT_EQ(a * 100 + b, 419);
  EXPECT_EQ(VekScanFormattedString(nullptr, "%d", &a), -1);
  EXPECT_EQ(VekScanFormattedFile(nullptr, "%d", &a), 0);

  void* block = _VekAllocateMemory(64, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<uint8_t*>(block)[i], 0);
  _VekFreeMemory(block, __FILE__, __LINE__);
  _VekFreeMemory(nullptr, __FILE__, __LINE__);
}

TEST(OsQueries, IoctlErrnoMap) {
  const struct {
    int error;
    VekStatus status;
  } kCases[] = {{EPERM, 0xC86A2035u}, {EACCES, 0xC86A2035u}, {ESRCH, 0xC86A0003u},
                {EBADF, 0xC86A2016u}, {ENOTTY, 0xC86A2016u}, {EAGAIN, 0xC86A2045u},
                {EBUSY, 0xC86A2045u}, {ENOMEM, 0xC86A0002u}, {EFAULT, 0xC86A2051u},
                {EINVAL, 1},          {0, 0xC86A4009u},      {EIO, 0xC86A4009u}};
  for (const auto& c : kCases) {
    EXPECT_EQ(_VekOsSpecIoctlResultToVekErrorCode(c.error, 0xC86A2051u), c.status) << c.error;
  }
  EXPECT_TRUE(VekIsDriverlessPossible());
  EXPECT_FALSE(VekOsSupportsIoMode());
  EXPECT_EQ(VekGetMaximumContiguousAllocationSize(), 0x20000u);
}

TEST_F(OsServices, TargetOperatingSystemAndSecurity) {
  Build();
  const struct {
    const char* machine;
    bool target;
  } kMachines[] = {{"x86_64", true}, {"aarch64", false}, {"ia64", false},   {"ppc64", false},
                   {"ppc", false},   {"i686", false},    {"x86_64 ", false}};
  for (const auto& m : kMachines) {
    platform.facts.machine = m.machine;
    uint32_t type = 0;
    EXPECT_EQ(VekIsTargetOperatingSystem(&type), m.target) << m.machine;
    EXPECT_EQ(type, 16u) << m.machine;
  }
  EXPECT_FALSE(VekIsTargetOperatingSystem(nullptr));
  EXPECT_EQ(VekCheckSecurity(), VEK_SUCCESS);
  platform.facts.uid = 1000;
  EXPECT_EQ(VekCheckSecurity(), 0xC86A8009u);
  EXPECT_GE(VekGetLogicalCpuCount(), 1u);

  char value[4];
  platform.facts.env["NAME"] = "longer";
  EXPECT_STREQ(VekGetEnvironmentVariable("NAME", value, sizeof(value)), "longer");
  EXPECT_STREQ(value, "lon");
  EXPECT_EQ(VekGetEnvironmentVariable("UNSET", value, sizeof(value)), nullptr);
  EXPECT_EQ(VekGetEnvironmentVariable(nullptr, value, sizeof(value)), nullptr);
}

// ---------------------------------------------------------------------------
// Time

TEST_F(OsServices, CalibrationIsCachedAndDelaysAreLong) {
  Build();
  uint64_t ticks = VekGetTimeStampsPerMillisecond();
  EXPECT_NEAR(static_cast<double>(ticks), 1e6, 1e4);
  uint64_t before = platform.clock.NowNs();
  EXPECT_EQ(VekGetTimeStampsPerMillisecond(), ticks);
  EXPECT_LT(platform.clock.NowNs() - before, 1000000u);  // no second 10 ms pause

  // A delay beyond 4,294,967 microseconds waits its whole length.
  platform.clock.readTickNs = 1000000;  // let the busy wait move quickly
  before = platform.clock.NowNs();
  VekDelayMicroseconds(5000000);
  EXPECT_GE(platform.clock.NowNs() - before, 5000000000ull);
  EXPECT_LT(platform.clock.NowNs() - before, 5100000000ull);
  before = platform.clock.NowNs();
  VekDelayMilliseconds(0);
  EXPECT_LE(platform.clock.NowNs() - before, 1000000u);
  VekDelayMilliseconds(250);
  EXPECT_GE(platform.clock.NowNs() - before, 250000000ull);
}

// The delays spin in one port call: a minute of virtual time costs a few
// calls, whatever the clock's tick per read.
TEST_F(OsServices, ALongDelayCostsAFewPortCalls) {
  Build();
  struct Case {
    const char* what;
    void (*delay)();
    uint64_t ns;
  } cases[] = {
      {"60 s in microseconds", [] { VekDelayMicroseconds(60000000); }, 60000000000ull},
      {"60 s in milliseconds", [] { VekDelayMilliseconds(60000); }, 60000000000ull},
      {"the longest microsecond wait", [] { VekDelayMicroseconds(0xFFFFFFFFu); },
       0xFFFFFFFFull * 1000},
      {"the longest millisecond wait", [] { VekDelayMilliseconds(0xFFFFFFFFu); },
       0xFFFFFFFFull * 1000000},
  };
  for (const Case& c : cases) {
    test_support::PortCallCounter counter;
    uint64_t before = platform.clock.NowNs();
    c.delay();
    uint64_t waited = platform.clock.NowNs() - before;
    EXPECT_LE(counter.calls(), 3u) << c.what;
    EXPECT_GE(waited, c.ns) << c.what;
    EXPECT_LT(waited, c.ns + 1000000) << c.what;
  }
}

TEST_F(OsServices, TimeStampReadsTheMonotonicClock) {
  Build();
  uint64_t now = VekGetTimeStamp();
  EXPECT_GT(now, 0u);
  EXPECT_LE(now, platform.clock.NowNs());
}

// ---------------------------------------------------------------------------
// Timers

struct Ticks {
  int count = 0;
};
void CountTick(void* context) { ++static_cast<Ticks*>(context)->count; }

TEST_F(OsServices, TimerSlotsAndPeriods) {
  Build();
  Ticks first, second, third;
  uint32_t period = 1500, id = 99;
  ASSERT_EQ(VekRegisterTimerCallback(CountTick, &period, &first, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0u);
  const TimerCallbackSlot& slot = Global_OsVariables.TimerSlots[0];
  EXPECT_EQ(slot.Value.it_interval.tv_sec, 1);
  EXPECT_EQ(slot.Value.it_interval.tv_usec, 500000);
  EXPECT_EQ(slot.Value.it_value.tv_sec, 1);
  EXPECT_EQ(slot.Value.it_value.tv_usec, 500000);

  platform.clock.Advance(1600000000ull);
  EXPECT_EQ(first.count, 1);
  platform.clock.Advance(3000000000ull);
  EXPECT_EQ(first.count, 3);

  // A second slot is served by the same timer; a third is refused.
  uint32_t period2 = 1000;
  ASSERT_EQ(VekRegisterTimerCallback(CountTick, &period2, &second, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(VekRegisterTimerCallback(CountTick, &period2, &third, &id), 0xC86A800Cu);
  platform.clock.Advance(1000000000ull);
  EXPECT_GE(second.count, 1);

  // Releasing one slot keeps the other running; a slot released is taken
  // again by the next registration.
  EXPECT_EQ(VekUnregisterTimerCallback(7), 0xC86A800Cu);
  EXPECT_EQ(VekUnregisterTimerCallback(1), VEK_SUCCESS);
  int before = first.count;
  platform.clock.Advance(2000000000ull);
  EXPECT_GT(first.count, before);
  ASSERT_EQ(VekRegisterTimerCallback(CountTick, &period2, &third, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(VekUnregisterTimerCallback(1), VEK_SUCCESS);
  EXPECT_EQ(VekUnregisterTimerCallback(1), 0xC86A800Cu);

  // After the last release nothing fires any more.
  EXPECT_EQ(VekUnregisterTimerCallback(0), VEK_SUCCESS);
  before = first.count;
  int secondBefore = second.count;
  platform.clock.Advance(10000000000ull);
  EXPECT_EQ(first.count, before);
  EXPECT_EQ(second.count, secondBefore);

  EXPECT_EQ(VekRegisterTimerCallback(nullptr, &period, &first, &id), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekRegisterTimerCallback(CountTick, nullptr, &first, &id), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekRegisterTimerCallback(CountTick, &period, &first, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(OsServices, TimerArmingFailureFreesTheSlot) {
  Build();
  OsCalls calls = Os();
  calls.setitimer = [](int, const struct itimerval*, struct itimerval*) {
    errno = EINVAL;
    return -1;
  };
  OsCalls previous = OsInstall(calls);
  Ticks ticks;
  uint32_t period = 100, id = 99;
  EXPECT_EQ(VekRegisterTimerCallback(CountTick, &period, &ticks, &id), VEK_INVALID_PARAMETER);
  EXPECT_EQ(id, 99u);
  EXPECT_EQ(Global_OsVariables.TimerSlots[0].InUse, 0);
  EXPECT_EQ(Global_OsVariables.TimerSlots[0].Callback, nullptr);
  OsInstall(previous);
}

TEST_F(OsServices, ShutDownDisarmsATimerStillRegistered) {
  Build();
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  Ticks ticks;
  uint32_t period = 100, id = 0;
  ASSERT_EQ(VekRegisterTimerCallback(CountTick, &period, &ticks, &id), VEK_SUCCESS);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  int before = ticks.count;
  platform.clock.Advance(1000000000ull);
  EXPECT_EQ(ticks.count, before);
}

// ---------------------------------------------------------------------------
// Threads, locks, atomics and ports

struct ThreadProbe {
  VekThread* thread = nullptr;
  bool runningInside = false;
  int calls = 0;
};
void* ProbeThread(void* argument) {
  auto* probe = static_cast<ThreadProbe*>(argument);
  probe->runningInside = VekIsThreadRunning(probe->thread);
  ++probe->calls;
  return nullptr;
}

TEST(OsThreads, CreateRunsTheFunctionToItsEnd) {
  VekThread thread = {};
  ThreadProbe probe;
  probe.thread = &thread;
  EXPECT_EQ(VekCreateThread(ProbeThread, &probe, &thread), VEK_SUCCESS);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(probe.runningInside);
  EXPECT_FALSE(VekIsThreadRunning(&thread));
  EXPECT_EQ(thread.Argument, &probe);
  EXPECT_EQ(VekCreateThread(nullptr, &probe, &thread), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekCreateThread(ProbeThread, &probe, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekTerminateThread(nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekTerminateThread(&thread), VEK_SUCCESS);
  EXPECT_FALSE(VekIsThreadRunning(nullptr));

  VekSpinLock lock;
  EXPECT_EQ(VekInitializeSpinLock(&lock), VEK_SUCCESS);
  EXPECT_EQ(VekAcquireSpinLock(&lock), VEK_SUCCESS);
  EXPECT_EQ(VekReleaseSpinLock(&lock), VEK_SUCCESS);
  EXPECT_EQ(VekFreeSpinLock(&lock), VEK_SUCCESS);
  EXPECT_EQ(VekAcquireSpinLock(nullptr), VEK_SUCCESS);  // reported only
}

// I/O ports that record every access.
class PortSpace : public emu::MmioModel {
 public:
  uint64_t Read(uint64_t, unsigned) override {
    ++reads;
    return 0xAB;
  }
  void Write(uint64_t, uint64_t, unsigned) override { ++writes; }
  int reads = 0, writes = 0;
};

TEST_F(OsServices, PortsAreNeverTouchedInEitherMode) {
  Build({"helper.installed=1", "helper.loaded=1"});
  auto ports = std::make_shared<PortSpace>();
  platform.ioPorts = ports;
  for (uint32_t flags : {0x101u, 0u}) {
    ASSERT_EQ(VekInitializeOsEx(flags), VEK_SUCCESS) << flags;
    EXPECT_FALSE(VekWritePort8(0x80, 1));
    EXPECT_FALSE(VekWritePort16(0x80, 1));
    EXPECT_FALSE(VekWritePort32(0x80, 1));
    EXPECT_EQ(VekReadPort8(0x80), 0);
    EXPECT_EQ(VekReadPort16(0x80), 0);
    EXPECT_EQ(VekReadPort32(0x80), 0u);
    ASSERT_EQ(VekExitOs(), VEK_SUCCESS);
  }
  EXPECT_EQ(ports->reads + ports->writes, 0);
  auto helper = emu::HelperDriverModel::Of(platform);
  for (uint64_t fn : {1, 2, 3, 7, 8, 9}) EXPECT_EQ(helper->CountOf(0x801, fn), 0u) << fn;
}

TEST_F(OsServices, AtomicsAndDelaysGoThroughTheHelperDriver) {
  Build({"helper.installed=1", "helper.loaded=1"});
  volatile uint32_t word = 5;
  EXPECT_EQ(VekAtomicIncrement32(&word), 0u);  // no driver connected yet
  EXPECT_EQ(word, 5u);

  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  EXPECT_EQ(VekAtomicIncrement32(&word), 6u);
  EXPECT_EQ(VekAtomicDecrement32(&word), 5u);
  EXPECT_EQ(VekAtomicTestSet32(&word, 5, 9), 5u);
  EXPECT_EQ(word, 9u);

  auto helper = emu::HelperDriverModel::Of(platform);
  uint64_t before = platform.clock.NowNs();
  VekDelayMicroseconds(2000);
  EXPECT_EQ(helper->CountOf(0x801, 36), 1u);
  EXPECT_GE(platform.clock.NowNs() - before, 2000000u);
}

}  // namespace
