// The real Linux implementation of the system-call port.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/reboot.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "os/os_calls.h"

extern char** environ;

namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealClose(int fd) { return ::close(fd); }
ssize_t RealRead(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t RealWrite(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
ssize_t RealPread(int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); }
ssize_t RealPwrite(int fd, const void* buf, size_t n, off_t off) {
  return ::pwrite(fd, buf, n, off);
}
off_t RealLseek(int fd, off_t off, int whence) { return ::lseek(fd, off, whence); }
int RealFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int RealStat(const char* path, struct stat* st) { return ::stat(path, st); }
int RealLstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int RealAccess(const char* path, int mode) { return ::access(path, mode); }
int RealUnlink(const char* path) { return ::unlink(path); }
int RealRename(const char* from, const char* to) { return ::rename(from, to); }
int RealLink(const char* from, const char* to) { return ::link(from, to); }
int RealMkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int RealRmdir(const char* path) { return ::rmdir(path); }
int RealFsync(int fd) { return ::fsync(fd); }
int RealFtruncate(int fd, off_t len) { return ::ftruncate(fd, len); }
ssize_t RealReadlink(const char* path, char* buf, size_t size) {
  return ::readlink(path, buf, size);
}
char* RealRealpath(const char* path, char* resolved) { return ::realpath(path, resolved); }
int RealChmod(const char* path, mode_t mode) { return ::chmod(path, mode); }
int RealMknod(const char* path, mode_t mode, dev_t dev) { return ::mknod(path, mode, dev); }
char* RealGetcwd(char* buf, size_t size) { return ::getcwd(buf, size); }
FILE* RealFopen(const char* path, const char* mode) { return ::fopen(path, mode); }
FILE* RealFdopen(int fd, const char* mode) { return ::fdopen(fd, mode); }
OsDir* RealOpendir(const char* path) { return reinterpret_cast<OsDir*>(::opendir(path)); }
struct dirent* RealReaddir(OsDir* dir) {
  return ::readdir(reinterpret_cast<DIR*>(dir));
}
int RealClosedir(OsDir* dir) { return ::closedir(reinterpret_cast<DIR*>(dir)); }
int RealFlock(int fd, int operation) { return ::flock(fd, operation); }

int RealIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
int RealSelect(int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t) {
  return ::select(n, r, w, e, t);
}
void* RealMmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
  return ::mmap(addr, len, prot, flags, fd, off);
}
int RealMunmap(void* addr, size_t len) { return ::munmap(addr, len); }

int RealIsatty(int fd) { return ::isatty(fd); }
int RealTcgetattr(int fd, struct termios* t) { return ::tcgetattr(fd, t); }
int RealTcsetattr(int fd, int action, const struct termios* t) {
  return ::tcsetattr(fd, action, t);
}

uid_t RealGetuid(void) { return ::getuid(); }
uid_t RealGeteuid(void) { return ::geteuid(); }
pid_t RealGetpid(void) { return ::getpid(); }
int RealUname(struct utsname* u) { return ::uname(u); }
long RealSysconf(int name) { return ::sysconf(name); }
const char* RealGetenv(const char* name) { return ::getenv(name); }
int RealGethostname(char* name, size_t len) { return ::gethostname(name, len); }
void RealExit(int status) { ::exit(status); }

int RealSystem(const char* command) { return ::system(command); }
FILE* RealPopen(const char* command, const char* type) { return ::popen(command, type); }
int RealPclose(FILE* stream) { return ::pclose(stream); }

// Runs argv[0] found on PATH with the given arguments, no shell; standard
// output and error are collected into result->output.
int RealRun(const char* const* argv, OsRunResult* result) {
  if (result == nullptr || argv == nullptr || argv[0] == nullptr) {
    errno = EINVAL;
    return -1;
  }
  result->exitStatus = -1;
  result->output = nullptr;
  result->outputLen = 0;

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    errno = rc;
    return -1;
  }

  size_t cap = 4096;
  size_t len = 0;
  char* out = static_cast<char*>(::malloc(cap + 1));
  for (;;) {
    if (out != nullptr && len == cap) {
      char* grown = static_cast<char*>(::realloc(out, cap * 2 + 1));
      if (grown == nullptr) {
        ::free(out);
        out = nullptr;
      } else {
        out = grown;
        cap *= 2;
      }
    }
    char scratch[512];
    char* dst = out != nullptr ? out + len : scratch;
    size_t room = out != nullptr ? cap - len : sizeof(scratch);
    ssize_t got = ::read(pipeFds[0], dst, room);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (out != nullptr) len += static_cast<size_t>(got);
  }
  ::close(pipeFds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  if (out != nullptr) out[len] = '\0';
  result->output = out;
  result->outputLen = out != nullptr ? len : 0;
  if (status != -1 && WIFEXITED(status)) {
    result->exitStatus = WEXITSTATUS(status);
  } else {
    result->exitStatus = -1;
  }
  return 0;
}

void RealSync(void) { ::sync(); }
int RealReboot(int cmd) { return ::reboot(cmd); }
int RealDeleteModule(const char* name, unsigned int flags) {
  return static_cast<int>(::syscall(SYS_delete_module, name, flags));
}

time_t RealTime(time_t* t) { return ::time(t); }
int RealClockGettime(clockid_t clock, struct timespec* ts) { return ::clock_gettime(clock, ts); }
unsigned int RealSleep(unsigned int s) { return ::sleep(s); }
int RealUsleep(useconds_t us) { return ::usleep(us); }
int RealNanosleep(const struct timespec* req, struct timespec* rem) {
  return ::nanosleep(req, rem);
}
int RealSetitimer(int which, const struct itimerval* v, struct itimerval* old) {
  return ::setitimer(static_cast<__itimer_which_t>(which), v, old);
}
int RealSigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  return ::sigaction(sig, act, old);
}

uint64_t RealTimeStamp() {
  struct timespec now = {};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0 && ::clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return 0;
  }
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}
void RealBusyWaitUntil(uint64_t deadlineNs) {
  while (RealTimeStamp() < deadlineNs) {
  }
}

int RealSocket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }

void RealOpenlog(const char* ident, int option, int facility) {
  ::openlog(ident, option, facility);
}
void RealSyslog(int priority, const char* text) { ::syslog(priority, "%s", text); }
void RealCloselog(void) { ::closelog(); }

uint8_t RealMemRead8(const volatile void* a) { return *static_cast<const volatile uint8_t*>(a); }
uint16_t RealMemRead16(const volatile void* a) { return *static_cast<const volatile uint16_t*>(a); }
uint32_t RealMemRead32(const volatile void* a) { return *static_cast<const volatile uint32_t*>(a); }
uint64_t RealMemRead64(const volatile void* a) { return *static_cast<const volatile uint64_t*>(a); }
void RealMemWrite8(volatile void* a, uint8_t v) { *static_cast<volatile uint8_t*>(a) = v; }
void RealMemWrite16(volatile void* a, uint16_t v) { *static_cast<volatile uint16_t*>(a) = v; }
void RealMemWrite32(volatile void* a, uint32_t v) { *static_cast<volatile uint32_t*>(a) = v; }
void RealMemWrite64(volatile void* a, uint64_t v) { *static_cast<volatile uint64_t*>(a) = v; }
// Byte copies: device memory must not see wider or merged accesses beyond
// what the caller asked for.
void RealMemCopyFrom(void* dst, const volatile void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const volatile uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}
void RealMemCopyTo(volatile void* dst, const void* src, size_t n) {
  auto* d = static_cast<volatile uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

int RealIoperm(unsigned long from, unsigned long num, int on) { return ::ioperm(from, num, on); }
uint8_t RealPortIn8(uint16_t port) { return ::inb(port); }
uint16_t RealPortIn16(uint16_t port) { return ::inw(port); }
uint32_t RealPortIn32(uint16_t port) { return ::inl(port); }
void RealPortOut8(uint16_t port, uint8_t v) { ::outb(v, port); }
void RealPortOut16(uint16_t port, uint16_t v) { ::outw(v, port); }
void RealPortOut32(uint16_t port, uint32_t v) { ::outl(v, port); }

const OsCalls kRealCalls = {
    .open = RealOpen,
    .close = RealClose,
    .read = RealRead,
    .write = RealWrite,
    .pread = RealPread,
    .pwrite = RealPwrite,
    .lseek = RealLseek,
    .fstat = RealFstat,
    .stat = RealStat,
    .lstat = RealLstat,
    .access = RealAccess,
    .unlink = RealUnlink,
    .rename = RealRename,
    .link = RealLink,
    .mkdir = RealMkdir,
    .rmdir = RealRmdir,
    .fsync = RealFsync,
    .ftruncate = RealFtruncate,
    .readlink = RealReadlink,
    .realpath = RealRealpath,
    .chmod = RealChmod,
    .mknod = RealMknod,
    .getcwd = RealGetcwd,
    .fopen = RealFopen,
    .fdopen = RealFdopen,
    .opendir = RealOpendir,
    .readdir = RealReaddir,
    .closedir = RealClosedir,
    .flock = RealFlock,
    .ioctl = RealIoctl,
    .select = RealSelect,
    .mmap = RealMmap,
    .munmap = RealMunmap,
    .isatty = RealIsatty,
    .tcgetattr = RealTcgetattr,
    .tcsetattr = RealTcsetattr,
    .getuid = RealGetuid,
    .geteuid = RealGeteuid,
    .getpid = RealGetpid,
    .uname = RealUname,
    .sysconf = RealSysconf,
    .getenv = RealGetenv,
    .gethostname = RealGethostname,
    .exit = RealExit,
    .system = RealSystem,
    .popen = RealPopen,
    .pclose = RealPclose,
    .run = RealRun,
    .sync = RealSync,
    .reboot = RealReboot,
    .delete_module = RealDeleteModule,
    .time = RealTime,
    .clock_gettime = RealClockGettime,
    .sleep = RealSleep,
    .usleep = RealUsleep,
    .nanosleep = RealNanosleep,
    .setitimer = RealSetitimer,
    .sigaction = RealSigaction,
    .busyWaitUntil = RealBusyWaitUntil,
    .socket = RealSocket,
    .openlog = RealOpenlog,
    .syslog = RealSyslog,
    .closelog = RealCloselog,
    .memRead8 = RealMemRead8,
    .memRead16 = RealMemRead16,
    .memRead32 = RealMemRead32,
    .memRead64 = RealMemRead64,
    .memWrite8 = RealMemWrite8,
    .memWrite16 = RealMemWrite16,
    .memWrite32 = RealMemWrite32,
    .memWrite64 = RealMemWrite64,
    .memCopyFrom = RealMemCopyFrom,
    .memCopyTo = RealMemCopyTo,
    .ioperm = RealIoperm,
    .portIn8 = RealPortIn8,
    .portIn16 = RealPortIn16,
    .portIn32 = RealPortIn32,
    .portOut8 = RealPortOut8,
    .portOut16 = RealPortOut16,
    .portOut32 = RealPortOut32,
};

}  // namespace

OsCalls gOsCalls = kRealCalls;

const OsCalls& OsRealCalls() { return kRealCalls; }

OsCalls OsInstall(const OsCalls& calls) {
  OsCalls previous = gOsCalls;
  gOsCalls = calls;
  return previous;
}

void OsRestoreReal() { gOsCalls = kRealCalls; }
