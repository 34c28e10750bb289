// The emulated platform's core: files, descriptors, faults, time, programs,
// mappings and the standard streams, all reached through the port.
#include "emulator/core/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "os/os_calls.h"

namespace emu {
namespace {

// Sets up files, devices, faults and programs on an EmulatedPlatform, opens an EmulatorSession on
// it and makes the calls a tool would make through Os(). The results are compared with the
// platform's own records, such as its trace, recorder, captured streams and count of open
// descriptors. Small FileModel and MmioModel classes in the tests stand in for devices, and sleeps
// and waits move the virtual clock p.clock instead of taking real time. The last tests check
// scenario settings and run the built emulate program as a child process.
class PlatformTest : public ::testing::Test {
 protected:
  EmulatedPlatform p;
};

// The buffer of 7 bytes is small on purpose of the loop: longer content takes several reads, and
// the end is found by one more read that returns 0. A failed open gives the error's text in angle
// brackets.
std::string ReadAll(const char* path) {
  int fd = Os().open(path, O_RDONLY, 0);
  if (fd < 0) return std::string("<").append(strerror(errno)).append(">");
  std::string out;
  char buf[7];
  ssize_t n;
  while ((n = Os().read(fd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  Os().close(fd);
  return out;
}

TEST_F(PlatformTest, StaticLiveAndLinkedFiles) {
  int reads = 0;
  p.files.AddFile("/sys/bus/pci/devices/x/vendor", "0x1234\n");
  p.files.AddLive("/sys/live", std::make_shared<LiveFile>(
                                   [&] { return "read " + std::to_string(++reads) + "\n"; }));
  p.files.AddSymlink("/sys/bus/pci/devices/link", "x");
  EmulatorSession s(p);

  EXPECT_EQ(ReadAll("/sys/bus/pci/devices/x/vendor"), "0x1234\n");
  EXPECT_EQ(ReadAll("/sys/bus/pci/devices/link/vendor"), "0x1234\n");
  // "read 1\n" fills the 7-byte buffer exactly, and the read that finds the end of the file runs
  // the function a second time. That uses up number 2, so the next ReadAll starts with 3.
  EXPECT_EQ(ReadAll("/sys/live"), "read 1\n");
  EXPECT_EQ(ReadAll("/sys/live"), "read 3\n");  // the end-of-file read computes it again
  EXPECT_EQ(ReadAll("/sys/missing"), "<No such file or directory>");

  char target[64] = {};
  // The count is the length of the target "x", without a terminator. The target is relative and is
  // resolved in the link's own directory.
  EXPECT_EQ(Os().readlink("/sys/bus/pci/devices/link", target, sizeof(target)), 1);
  EXPECT_STREQ(target, "x");
  // With a null buffer realpath allocates the result, which the caller must free.
  char* real = Os().realpath("/sys/bus/pci/devices/link/vendor", nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_STREQ(real, "/sys/bus/pci/devices/x/vendor");
  free(real);

  // A link is never followed with O_NOFOLLOW.
  EXPECT_EQ(Os().open("/sys/bus/pci/devices/link", O_RDONLY | O_NOFOLLOW, 0), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(p.OpenDescriptorCount(), 0u);
}

TEST_F(PlatformTest, CreateWriteAndListVirtualFiles) {
  p.files.AddDir("/var/log");
  EmulatorSession s(p);
  int fd = Os().open("/var/log/tool.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Os().write(fd, "abc", 3), 3);
  EXPECT_EQ(p.OpenDescriptorCount(), 1u);
  EXPECT_EQ(Os().close(fd), 0);
  EXPECT_EQ(p.files.Read("/var/log/tool.log"), "abc");
  // O_EXCL makes the create fail because the file is already there; the content written before is
  // not touched.
  EXPECT_EQ(Os().open("/var/log/tool.log", O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);

  FILE* f = Os().fopen("/var/log/tool.log", "a");
  ASSERT_NE(f, nullptr);
  fprintf(f, "-%d", 42);
  // The stream may buffer the text, so the file is looked at only after fclose has flushed it.
  fclose(f);
  EXPECT_EQ(p.files.Read("/var/log/tool.log"), "abc-42");

  OsDir* dir = Os().opendir("/var/log");
  ASSERT_NE(dir, nullptr);
  std::string names;
  while (struct dirent* e = Os().readdir(dir)) names += std::string(e->d_name) + " ";
  Os().closedir(dir);
  EXPECT_EQ(names, ". .. tool.log ");
  EXPECT_EQ(Os().unlink("/var/log/tool.log"), 0);
  EXPECT_FALSE(p.files.Exists("/var/log/tool.log"));
  EXPECT_EQ(p.OpenDescriptorCount(), 0u);
}

// A virtual node's descriptor number is kept for the next open once the tool
// closes it; to the tool it is closed all the same.
TEST_F(PlatformTest, AClosedVirtualDescriptorStaysClosed) {
  p.files.AddFile("/sys/a", "first\n");
  p.files.AddFile("/sys/b", "second\n");
  EmulatorSession s(p);

  int a = Os().open("/sys/a", O_RDONLY, 0);
  ASSERT_GE(a, 0);
  ASSERT_EQ(Os().close(a), 0);
  char buf[16];
  struct stat st;
  // The calls return different types, so each is cast to long to fit into one table.
  const std::vector<std::pair<const char*, std::function<long()>>> calls = {
      {"read", [&] { return static_cast<long>(Os().read(a, buf, sizeof(buf))); }},
      {"write", [&] { return static_cast<long>(Os().write(a, "x", 1)); }},
      {"pread", [&] { return static_cast<long>(Os().pread(a, buf, sizeof(buf), 0)); }},
      {"lseek", [&] { return static_cast<long>(Os().lseek(a, 0, SEEK_SET)); }},
      {"fstat", [&] { return static_cast<long>(Os().fstat(a, &st)); }},
      {"ioctl", [&] { return static_cast<long>(Os().ioctl(a, 0x41, nullptr)); }},
      {"close", [&] { return static_cast<long>(Os().close(a)); }},
  };
  for (const auto& call : calls) {
    // Cleared before each call, so that an EBADF left by the one before cannot pass for this
    // one's.
    errno = 0;
    EXPECT_EQ(call.second(), -1) << call.first;
    EXPECT_EQ(errno, EBADF) << call.first;
  }
  errno = 0;
  // mmap stands apart from the table because it reports failure by MAP_FAILED, a pointer.
  EXPECT_EQ(Os().mmap(nullptr, 0x1000, PROT_READ, MAP_SHARED, a, 0), MAP_FAILED);
  EXPECT_EQ(errno, EBADF);

  // The next open may take the number again, and then it is the new file's.
  int b = Os().open("/sys/b", O_RDONLY, 0);
  ASSERT_GE(b, 0);
  // The read starts at the beginning of the new file and returns the 7 bytes of "second\n".
  EXPECT_EQ(Os().read(b, buf, sizeof(buf)), 7);
  EXPECT_EQ(std::string(buf, 7), "second\n");
  EXPECT_EQ(Os().close(b), 0);
}

// flock on a virtual node: the lock is its descriptor's, shared or held by
// one; a close or the process's end gives it back.
TEST_F(PlatformTest, AdvisoryLocksBelongToTheirDescriptors) {
  p.files.AddFile("/run/a.lock", "");
  EmulatorSession s(p);
  int a = Os().open("/run/a.lock", O_RDWR, 0);
  int b = Os().open("/run/a.lock", O_RDWR, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(Os().flock(a, LOCK_SH), 0);
  EXPECT_EQ(Os().flock(b, LOCK_SH | LOCK_NB), 0);
  errno = 0;
  // A shared lock cannot become exclusive while b shares it. Once b lets go, a is the only holder
  // and the same request succeeds.
  EXPECT_EQ(Os().flock(a, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(Os().flock(b, LOCK_UN), 0);
  EXPECT_EQ(Os().flock(a, LOCK_EX | LOCK_NB), 0);
  // A wait for a lock nobody in the process will give up cannot end.
  errno = 0;
  // Without LOCK_NB this would wait for a, which the same process holds, so the call returns
  // EDEADLK instead of hanging the test.
  EXPECT_EQ(Os().flock(b, LOCK_EX), -1);
  EXPECT_EQ(errno, EDEADLK);
  EXPECT_EQ(Os().close(a), 0);
  // The close of a gave up its exclusive lock without any LOCK_UN.
  EXPECT_EQ(Os().flock(b, LOCK_EX | LOCK_NB), 0);
  int c = Os().open("/run/a.lock", O_RDWR, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Os().flock(c, LOCK_SH | LOCK_NB), -1);
  // Stands for the end of the process: b's exclusive lock, which refused c just before, is gone
  // with its descriptor.
  p.CloseAllDescriptors();
  int d = Os().open("/run/a.lock", O_RDWR, 0);
  EXPECT_EQ(Os().flock(d, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Os().close(d), 0);
}

TEST_F(PlatformTest, RealFilesPassThroughAndTakeFaults) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/emu-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/user.bin";
  EmulatorSession s(p);
  // skip lets one matching call pass before the rule takes effect, so the file ends up with "12"
  // and nothing of the failed write.
  p.faults.Add({.call = "write", .path = path, .error = ENOSPC, .skip = 1});

  int fd = Os().open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Os().write(fd, "12", 2), 2);  // the first write is let through
  EXPECT_EQ(Os().write(fd, "34", 2), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(p.OpenDescriptorCount(), 1u);
  Os().close(fd);
  EXPECT_EQ(p.OpenDescriptorCount(), 0u);
  EXPECT_EQ(ReadAll(path.c_str()), "12");

  p.faults.Add({.call = "read", .path = path, .shortBytes = 1, .count = 1});
  fd = Os().open(path.c_str(), O_RDONLY, 0);
  char buf[4];
  EXPECT_EQ(Os().read(fd, buf, 4), 1);  // a short read, once
  // The rule was used up by the first read. This one also returns 1, but because just one of the
  // file's two bytes is left.
  EXPECT_EQ(Os().read(fd, buf, 4), 1);
  Os().close(fd);
  // The file goes first, as rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);
}

TEST_F(PlatformTest, FaultRulesCountAndMatchRequests) {
  class Dev : public FileModel {
   public:
    // The answer 7 differs from both 0 and -1, so a call that reached the device can be told from
    // one answered elsewhere.
    int Ioctl(EmulatedPlatform&, OpenFile&, unsigned long, void*) override { return 7; }
  };
  p.files.AddDevice("/dev/thing", std::make_shared<Dev>());
  // The rule is spent after two opens, so the third reaches the device. The ioctl rule below is
  // tied to request 0x42 and lets 0x41 through.
  p.faults.Add({.call = "open", .path = "/dev/thing", .error = ENODEV, .count = 2});
  p.faults.Add({.call = "ioctl", .request = 0x42, .error = EPERM});
  EmulatorSession s(p);
  EXPECT_EQ(Os().open("/dev/thing", O_RDWR, 0), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(Os().open("/dev/thing", O_RDWR, 0), -1);
  int fd = Os().open("/dev/thing", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Os().ioctl(fd, 0x41, nullptr), 7);
  EXPECT_EQ(Os().ioctl(fd, 0x42, nullptr), -1);
  EXPECT_EQ(errno, EPERM);
  Os().close(fd);
  // The trace names a descriptor by its path and the request in hexadecimal.
  EXPECT_TRUE(p.trace.Contains("ioctl", "/dev/thing 0x41"));
}

TEST_F(PlatformTest, TimeIsVirtualAndCostsNothing) {
  EmulatorSession s(p);
  // Real time is taken beside the virtual one, to show at the end that the long waits below did
  // not really happen.
  auto start = std::chrono::steady_clock::now();
  time_t t0 = Os().time(nullptr);
  EXPECT_EQ(t0, 1797847200 + 5);
  Os().sleep(20);
  Os().usleep(500000);
  struct timespec ts = {3, 0};
  Os().nanosleep(&ts, nullptr);
  // 20 s, 0.5 s and 3 s make 23.5 s; time() counts whole seconds, so 23 are seen.
  EXPECT_EQ(Os().time(nullptr) - t0, 23);

  // A select on a descriptor that never becomes ready waits out its time-out.
  class Silent : public FileModel {
   public:
    // No instant at all means that the descriptor never becomes ready, so a select on it can end
    // only by its time-out.
    std::optional<uint64_t> ReadyAtNs(EmulatedPlatform&, OpenFile&) override {
      return std::nullopt;
    }
  };
  p.files.AddDevice("/dev/silent", std::make_shared<Silent>());
  int fd = Os().open("/dev/silent", O_RDWR, 0);
  fd_set r;
  FD_ZERO(&r);
  FD_SET(fd, &r);
  struct timeval tv = {10, 0};
  uint64_t before = p.clock.NowNs();
  // 0 is select's answer for a time-out, and the virtual clock must have moved by the full 10 s
  // meanwhile.
  EXPECT_EQ(Os().select(fd + 1, &r, nullptr, nullptr, &tv), 0);
  EXPECT_GE(p.clock.NowNs() - before, 10 * VirtualClock::kNsPerSec);
  Os().close(fd);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A signal handler gets no context, so the count is a global. Two tests use it, and each sets it
// to 0 first.
int gAlarms = 0;
void OnAlarm(int) { ++gAlarms; }

TEST_F(PlatformTest, IntervalTimerDeliversTheHandlerInVirtualTime) {
  EmulatorSession s(p);
  gAlarms = 0;
  struct sigaction sa = {};
  sa.sa_handler = OnAlarm;
  ASSERT_EQ(Os().sigaction(SIGALRM, &sa, nullptr), 0);
  // The first pair is the interval and the second the time to the first alarm. Alarms come at 100
  // ms, 200 ms and so on; the one at exactly 1 s still falls within the sleep, which makes 10.
  struct itimerval it = {{0, 100000}, {0, 100000}};  // every 100 ms
  ASSERT_EQ(Os().setitimer(ITIMER_REAL, &it, nullptr), 0);
  Os().sleep(1);
  EXPECT_EQ(gAlarms, 10);
  // A zero time to the next alarm disarms the timer, so the second sleep adds none.
  struct itimerval off = {};
  Os().setitimer(ITIMER_REAL, &off, nullptr);
  Os().sleep(1);
  EXPECT_EQ(gAlarms, 10);
}

// Models act at a virtual time: a busy wait across the instant runs the
// action there, in time order with the alarm and each other.
TEST_F(PlatformTest, ActionsRunAtTheirTimeInOrder) {
  EmulatorSession s(p);
  std::vector<std::pair<std::string, uint64_t>> fired;
  // Makes an action that logs its name with the clock's time at the moment it runs, not when it is
  // added. It holds fired by reference, so fired must outlive the actions that still wait.
  auto note = [&](const char* what) {
    return [&fired, &clock = p.clock, what] { fired.emplace_back(what, clock.NowNs()); };
  };
  uint64_t t0 = p.clock.NowNs();
  gAlarms = 0;
  struct sigaction sa = {};
  sa.sa_handler = OnAlarm;
  ASSERT_EQ(Os().sigaction(SIGALRM, &sa, nullptr), 0);
  // An interval of zero makes the timer fire once.
  struct itimerval once = {{0, 0}, {0, 2000}};  // one alarm after 2 ms
  ASSERT_EQ(Os().setitimer(ITIMER_REAL, &once, nullptr), 0);

  p.clock.At(t0 + 3000000, note("c"));
  p.clock.At(t0 + 1000000, [&] {
    fired.emplace_back("a", p.clock.NowNs());
    // The alarm is due at 2 ms and this action runs at 1 ms, so it must not have come yet.
    EXPECT_EQ(gAlarms, 0);
    // Due at 1.5 ms, before the wait below ends, so it has to be found although it was not there
    // when the wait began.
    p.clock.After(500000, note("b"));  // within the same wait
  });
  uint64_t cancelled = p.clock.At(t0 + 2500000, note("never"));
  uint64_t late = p.clock.At(t0 + 9000000, note("late"));
  p.clock.At(t0 + 3000000, note("c2"));  // same instant, later order
  EXPECT_TRUE(p.clock.Cancel(cancelled));
  // An action already cancelled is no longer known, and a second Cancel says so by returning
  // false.
  EXPECT_FALSE(p.clock.Cancel(cancelled));

  // The wait to 5 ms passes "a" at 1 ms, "b" at 1.5 ms, the alarm at 2 ms, then "c" and "c2" at 3
  // ms in the order they were added. "late" is due at 9 ms and stays as the one pending action.
  Os().busyWaitUntil(t0 + 5000000);
  EXPECT_EQ(p.clock.NowNs(), t0 + 5000000);
  EXPECT_EQ(gAlarms, 1);
  EXPECT_EQ(
      fired,
      (std::vector<std::pair<std::string, uint64_t>>{
          {"a", t0 + 1000000}, {"b", t0 + 1500000}, {"c", t0 + 3000000}, {"c2", t0 + 3000000}}));
  EXPECT_EQ(p.clock.PendingActions(), 1u);
  EXPECT_TRUE(p.clock.Cancel(late));

  // An instant already past fires at the next read of the clock.
  fired.clear();
  p.clock.At(t0, note("past"));
  // At itself runs nothing, even for an instant long past; the action waits for the clock to be
  // read.
  EXPECT_TRUE(fired.empty());
  struct timespec ts;
  Os().clock_gettime(CLOCK_MONOTONIC, &ts);
  ASSERT_EQ(fired.size(), 1u);
  // The action sees the current time and not the one it was asked for: the clock does not go back.
  EXPECT_EQ(fired[0].second, t0 + 5000000);
  // A wait whose deadline is past moves nothing.
  uint64_t now = p.clock.NowNs();
  Os().busyWaitUntil(t0);
  EXPECT_EQ(p.clock.NowNs(), now);
}

TEST_F(PlatformTest, ProgramsAreAnsweredFromTheScenario) {
  // The reply is the exit status and the output. The key is the whole command line, which the
  // argument vector below matches word for word.
  p.programs.Add("modinfo -F version oxu", {0, "1.2.3\n"});
  p.programs.AddHandler("lsmod", [](const ProgramCall&) { return ProgramReply{0, "oxu 1 0\n"}; });
  EmulatorSession s(p);

  const char* argv[] = {"modinfo", "-F", "version", "oxu", nullptr};
  OsRunResult r;
  ASSERT_EQ(Os().run(argv, &r), 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_STREQ(r.output, "1.2.3\n");
  // The output is handed over in allocated memory, and the caller frees it.
  free(r.output);

  const char* missing[] = {"nosuchprogram", nullptr};
  EXPECT_EQ(Os().run(missing, &r), -1);
  EXPECT_EQ(errno, ENOENT);

  // A pipeline goes through popen as one string. The answer comes from the lsmod handler, whose
  // line also contains the word grep looks for.
  FILE* f = Os().popen("lsmod | grep oxu", "r");
  ASSERT_NE(f, nullptr);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "oxu 1 0\n");
  EXPECT_EQ(Os().pclose(f), 0);
  // A program the scenario does not know gives the wait status of a shell that found no command:
  // exit status 127 in the upper byte. The attempt is recorded all the same.
  EXPECT_EQ(Os().system("insmod x.ko"), 127 << 8);
  EXPECT_TRUE(p.programs.Ran("insmod x.ko"));
}

TEST_F(PlatformTest, RebootAndModuleRemovalAreOnlyRecorded) {
  EmulatorSession s(p);
  Os().sync();
  // A restart ends the run that asked for it, as the machine goes down.
  ToolRun run = RunUntilEnd([] { return Os().reboot(RB_AUTOBOOT); });
  EXPECT_EQ(run.end, RunEnd::kRestarted);
  // This request does not restart the machine, so the call returns to the tool as usual.
  EXPECT_EQ(Os().reboot(RB_ENABLE_CAD), 0);
  EXPECT_EQ(Os().delete_module("trelvik", O_NONBLOCK), 0);
  EXPECT_EQ(Os().mknod("/dev/vek", S_IFCHR | 0600, makedev(240, 0)), 0);
  // A node below /dev becomes part of the virtual files, while the same call for a path in /tmp is
  // refused, so no device node is made on the real file system.
  EXPECT_EQ(Os().mknod("/tmp/never", S_IFCHR | 0600, makedev(240, 0)), -1);
  EXPECT_EQ(p.recorder.syncs, 1u);
  // The restart that ended the run is recorded too, ahead of the second request.
  ASSERT_EQ(p.recorder.reboots.size(), 2u);
  EXPECT_EQ(p.recorder.reboots[0], static_cast<int>(RB_AUTOBOOT));
  EXPECT_EQ(p.recorder.removedModules[0], "trelvik");
  EXPECT_TRUE(p.files.Exists("/dev/vek"));
  EXPECT_TRUE(p.trace.Contains("reboot", ""));
}

// A read answers with its own offset, so a test can see which register was reached; just a 4-byte
// read at 0x10 gives a value of its own. A write keeps its offset, value and width for the test to
// compare.
class Registers : public MmioModel {
 public:
  uint64_t Read(uint64_t offset, unsigned width) override {
    reads++;
    return offset == 0x10 && width == 4 ? 0xCAFEF00D : offset;
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    last = {offset, value, width};
  }
  int reads = 0;
  struct {
    uint64_t offset, value;
    unsigned width;
  } last = {0, 0, 0};
};

TEST_F(PlatformTest, MappedRegistersAnswerThePortOnly) {
  auto regs = std::make_shared<Registers>();
  class Mem : public FileModel {
   public:
    explicit Mem(std::shared_ptr<Registers> r) : regs(std::move(r)) {}
    void* Mmap(EmulatedPlatform& p, OpenFile&, size_t len, int, off_t off, int*) override {
      // The mapping begins at register offset 0 whatever file offset was asked for, so base + 0x10
      // reaches register 0x10 although 0xFED00000 was mapped.
      return p.mmio.Map(regs, 0, len, static_cast<uint64_t>(off));
    }
    std::shared_ptr<Registers> regs;
  };
  p.files.AddDevice("/dev/mem", std::make_shared<Mem>(regs));
  EmulatorSession s(p);
  int fd = Os().open("/dev/mem", O_RDWR, 0);
  void* base = Os().mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xFED00000);
  ASSERT_NE(base, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(base);
  EXPECT_EQ(Os().memRead32(bytes + 0x10), 0xCAFEF00Du);
  EXPECT_EQ(Os().memRead8(bytes + 0x21), 0x21u);
  Os().memWrite16(bytes + 0x30, 0xBEEF);
  EXPECT_EQ(regs->last.offset, 0x30u);
  EXPECT_EQ(regs->last.value, 0xBEEFu);
  EXPECT_EQ(regs->last.width, 2u);
  uint8_t copy[4];
  Os().memCopyFrom(copy, bytes + 4, 4);
  // The copy must read single bytes: offsets 4 to 7 then answer 4, 5, 6 and 7. One 4-byte read at
  // offset 4 would give 4, 0, 0, 0.
  EXPECT_EQ(copy[3], 7);
  EXPECT_EQ(Os().munmap(base, 0x1000), 0);
  EXPECT_EQ(Os().munmap(base, 0x1000), -1);  // released twice
  EXPECT_EQ(p.mmio.Count(), 0u);
  Os().close(fd);
}

TEST_F(PlatformTest, StandardStreamsAreCapturedAndFed) {
  p.streams.input = "y\n";
  EmulatorSession s(p);
  Os().write(STDOUT_FILENO, "hello\n", 6);
  char c[4] = {};
  // Four bytes are asked for and the two of the input come back; the next read returns 0, the end
  // of the input.
  EXPECT_EQ(Os().read(STDIN_FILENO, c, 4), 2);
  EXPECT_EQ(Os().read(STDIN_FILENO, c, 4), 0);
  EXPECT_EQ(p.streams.out, "hello\n");
  EXPECT_EQ(Os().isatty(STDOUT_FILENO), 0);
  // Changed while the session is open, and the next calls already see a terminal with a window
  // size.
  p.streams.stdoutIsTerminal = true;
  struct winsize ws;
  ASSERT_EQ(Os().ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_row, 25);
  EXPECT_EQ(Os().isatty(STDOUT_FILENO), 1);
}

TEST(ScenarioTest, SettingsAreCheckedAndApplied) {
  EmulatedPlatform p;
  std::string error;
  EXPECT_FALSE(BuildScenario(p, "nosuch", {}, &error));
  EXPECT_NE(error.find("unknown scenario"), std::string::npos);
  EXPECT_FALSE(BuildScenario(p, "reference", {"no.such.key=1"}, &error));
  EXPECT_NE(error.find("unknown key"), std::string::npos);
  // Variables are separated by semicolons, and each name ends at its first equals sign. The two
  // refused builds before have left p fit for this one.
  ASSERT_TRUE(BuildScenario(p, "not-root", {"process.env=TULL_DEBUG_LOG=0x10;A=b"}, &error));
  EmulatorSession s(p);
  EXPECT_EQ(Os().getuid(), 1000u);
  EXPECT_STREQ(Os().getenv("TULL_DEBUG_LOG"), "0x10");
  EXPECT_EQ(Os().getenv("HOME"), nullptr);  // nothing of the real environment
}

TEST(ScenarioTest, SettingsThatSizeAModelHaveAnUpperBound) {
  // A bound belongs to the values taken: 0x4000000 passes for fwu.rp_size. A minus sign is refused
  // as well and does not wrap round to a large number.
  struct Case {
    const char* pair;
    bool taken;
    const char* message;  // part of the refusal
  } cases[] = {
      {"fwu.rp_size=0x4000000", true, ""},
      {"fwu.rp_size=0xFFFFFFFF", false,
       "fwu.rp_size=0xFFFFFFFF is above the largest the model "
       "takes, 0x4000000 (67108864)"},
      {"fwu.rp_size=-1", false, "0x4000000"},
      {"spi.part0_size=0x8000000", false, "spi.part0_size"},
      {"spi.part1_size=0x4000000", true, ""},
      {"helper.dma_size=0x40000000", false, "helper.dma_size"},
      {"pci.hostif_config_size=8192", false, "pci.hostif_config_size takes 256 or 4096"},
      {"engine.update.max_length=0x100000", true, ""},
      {"engine.update.max_length=0xFFFFFFFF", false, "engine.update.max_length"},
      {"keyprov.reply_length=0x200000", false, "keyprov.reply_length"},
      {"engine.mgmt.fault=skip=2,oversized=0x100000", true, ""},
      {"engine.mgmt.fault=skip=2,oversized=0x80000000", false,
       "oversized reply grows by at most 0x100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    ScenarioSettings settings;
    std::string error;
    // The check is made while the pair is set, before any model is built with the size.
    EXPECT_EQ(settings.SetPair(c.pair, &error), c.taken);
    // An accepted pair has an empty message here, which find locates at position 0, so this line
    // holds for it as well.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // The harness refuses before it builds anything.
  std::string cmd =
      std::string(VEK_BUILD_DIR) + "/emulate --set fwu.rp_size=0xFFFFFFFF travlen -save x.bin 2>&1";
  // popen passes on just the standard output, so the command sends the error text there too.
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof(buf), f)) out += buf;
  // pclose returns a wait status, from which the exit status has to be taken. 125 is what the
  // harness returns when it refuses its own arguments.
  EXPECT_EQ(WEXITSTATUS(pclose(f)), 125);
  EXPECT_NE(out.find("fwu.rp_size=0xFFFFFFFF is above"), std::string::npos) << out;
}

TEST(HarnessTest, ListsScenariosAndRefusesBadArguments) {
  std::string cmd = std::string(VEK_BUILD_DIR) + "/emulate --list";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof(buf), f)) out += buf;
  EXPECT_EQ(pclose(f), 0);
  EXPECT_NE(out.find("reference"), std::string::npos);
  EXPECT_NE(out.find("process.uid=0"), std::string::npos);
  // Settings grouped by area, every line within 100 columns.
  for (const char* area : {"\n  Process and kernel\n", "\n  Helper driver\n", "\n  Engine\n",
                           "\n  NIC: Quarn\n", "\n  NIC: Gelda\n", "\n  Remote-device bridge\n"}) {
    EXPECT_NE(out.find(area), std::string::npos) << area;
  }
  // A heading must stand before the settings of its area.
  EXPECT_LT(out.find("\n  Engine\n"), out.find("engine.functions="));
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // The last line may lack a newline; it then ends with the text, and end + 1 lies beyond the
    // size, which ends the loop.
    if (end == std::string::npos) end = out.size();
    EXPECT_LE(end - start, 100u) << out.substr(start, end - start);
    start = end + 1;
  }
  std::string bad = std::string(VEK_BUILD_DIR) + "/emulate --set nokey=1 sorvent 2>/dev/null";
  // Again 125: the unknown key is refused by the harness, whatever the program named after it
  // would have returned.
  EXPECT_EQ(WEXITSTATUS(system(bad.c_str())), 125);
}

}  // namespace
}  // namespace emu
