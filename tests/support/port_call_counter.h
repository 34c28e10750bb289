// Counts the calls that reach the installed port: a counting wrapper goes in
// front of every member of the table, and the destructor puts the table back.
// For tests and benchmarks that measure work in calls instead of time.
#pragma once

#include <stdint.h>

#include "os/os_calls.h"

namespace test_support {

// Every member of the table is wrapped below; a new port call must be too.
static_assert(sizeof(OsCalls) == 80 * sizeof(void (*)()),
              "a new port call needs its counting wrapper in PortCallCounter");

class PortCallCounter {
 public:
  PortCallCounter() {
    Forward() = Os();
    Calls() = 0;
    Wrap();
  }
  ~PortCallCounter() { OsInstall(Forward()); }
  PortCallCounter(const PortCallCounter&) = delete;
  PortCallCounter& operator=(const PortCallCounter&) = delete;

  uint64_t calls() const { return Calls(); }
  void Reset() { Calls() = 0; }

 private:
  // One counter per process: the wrappers are plain functions.
  static OsCalls& Forward() {
    static OsCalls table;
    return table;
  }
  static uint64_t& Calls() {
    static uint64_t count = 0;
    return count;
  }

  template <auto Member, typename R, typename... A>
  static R Counted(A... args) {
    ++Calls();
    return (Forward().*Member)(args...);
  }
  template <auto Member, typename R, typename... A>
  static void Count(R (*OsCalls::*)(A...)) {
    Os().*Member = &Counted<Member, R, A...>;
  }

#define VEK_COUNT_CALL(name) Count<&OsCalls::name>(&OsCalls::name)
  static void Wrap() {
    VEK_COUNT_CALL(open), VEK_COUNT_CALL(close), VEK_COUNT_CALL(read), VEK_COUNT_CALL(write);
    VEK_COUNT_CALL(pread), VEK_COUNT_CALL(pwrite), VEK_COUNT_CALL(lseek), VEK_COUNT_CALL(fstat);
    VEK_COUNT_CALL(stat), VEK_COUNT_CALL(lstat), VEK_COUNT_CALL(access), VEK_COUNT_CALL(unlink);
    VEK_COUNT_CALL(rename), VEK_COUNT_CALL(link), VEK_COUNT_CALL(mkdir), VEK_COUNT_CALL(rmdir);
    VEK_COUNT_CALL(fsync);
    VEK_COUNT_CALL(ftruncate), VEK_COUNT_CALL(readlink), VEK_COUNT_CALL(realpath);
    VEK_COUNT_CALL(chmod), VEK_COUNT_CALL(mknod), VEK_COUNT_CALL(getcwd), VEK_COUNT_CALL(fopen);
    VEK_COUNT_CALL(fdopen), VEK_COUNT_CALL(opendir), VEK_COUNT_CALL(readdir);
    VEK_COUNT_CALL(closedir), VEK_COUNT_CALL(flock), VEK_COUNT_CALL(ioctl), VEK_COUNT_CALL(select),
        VEK_COUNT_CALL(mmap);
    VEK_COUNT_CALL(munmap), VEK_COUNT_CALL(isatty), VEK_COUNT_CALL(tcgetattr);
    VEK_COUNT_CALL(tcsetattr), VEK_COUNT_CALL(getuid), VEK_COUNT_CALL(geteuid);
    VEK_COUNT_CALL(getpid), VEK_COUNT_CALL(uname), VEK_COUNT_CALL(sysconf), VEK_COUNT_CALL(getenv);
    VEK_COUNT_CALL(gethostname), VEK_COUNT_CALL(exit), VEK_COUNT_CALL(system);
    VEK_COUNT_CALL(popen), VEK_COUNT_CALL(pclose), VEK_COUNT_CALL(run), VEK_COUNT_CALL(sync);
    VEK_COUNT_CALL(reboot), VEK_COUNT_CALL(delete_module), VEK_COUNT_CALL(time);
    VEK_COUNT_CALL(clock_gettime), VEK_COUNT_CALL(sleep), VEK_COUNT_CALL(usleep);
    VEK_COUNT_CALL(nanosleep), VEK_COUNT_CALL(setitimer), VEK_COUNT_CALL(sigaction);
    VEK_COUNT_CALL(busyWaitUntil), VEK_COUNT_CALL(socket), VEK_COUNT_CALL(openlog);
    VEK_COUNT_CALL(syslog), VEK_COUNT_CALL(closelog), VEK_COUNT_CALL(memRead8);
    VEK_COUNT_CALL(memRead16), VEK_COUNT_CALL(memRead32), VEK_COUNT_CALL(memRead64);
    VEK_COUNT_CALL(memWrite8), VEK_COUNT_CALL(memWrite16), VEK_COUNT_CALL(memWrite32);
    VEK_COUNT_CALL(memWrite64), VEK_COUNT_CALL(memCopyFrom), VEK_COUNT_CALL(memCopyTo);
    VEK_COUNT_CALL(ioperm), VEK_COUNT_CALL(portIn8), VEK_COUNT_CALL(portIn16);
    VEK_COUNT_CALL(portIn32), VEK_COUNT_CALL(portOut8), VEK_COUNT_CALL(portOut16);
    VEK_COUNT_CALL(portOut32);
  }
#undef VEK_COUNT_CALL
};

}  // namespace test_support
