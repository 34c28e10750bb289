// The system-call port: every touch of the operating system for platform
// access goes through the one process-wide OsCalls table. Its default members
// are the real Linux calls; a test binary or the emulate harness installs
// another table before it runs a tool's main function.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <termios.h>
#include <time.h>

// Opaque directory stream handed out by OsCalls::opendir.
struct OsDir;

// Result of running a program from an argument vector (no shell).
struct OsRunResult {
  int exitStatus;    // exit code of the program, -1 when it could not start
  char* output;      // standard output and error, NUL-terminated, malloc'ed
                     // (may be NULL); the caller frees it with free()
  size_t outputLen;  // bytes in output, not counting the NUL
};

struct OsCalls {
  // Files and directories on platform paths and user files.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*access)(const char* path, int mode);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  // A second name for an existing file; fails with EEXIST when to exists.
  int (*link)(const char* from, const char* to);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  ssize_t (*readlink)(const char* path, char* buf, size_t size);
  char* (*realpath)(const char* path, char* resolved);
  int (*chmod)(const char* path, mode_t mode);
  int (*mknod)(const char* path, mode_t mode, dev_t dev);
  char* (*getcwd)(char* buf, size_t size);
  // stdio streams on platform paths and user files; the FILE is then used
  // with the ordinary stdio functions and closed with fclose.
  FILE* (*fopen)(const char* path, const char* mode);
  FILE* (*fdopen)(int fd, const char* mode);
  OsDir* (*opendir)(const char* path);
  struct dirent* (*readdir)(OsDir* dir);
  int (*closedir)(OsDir* dir);
  // An advisory lock of the open file (LOCK_EX, LOCK_SH, LOCK_UN, with
  // LOCK_NB not to wait): it belongs to the open file and the kernel drops
  // it when the last descriptor of it closes, also when its process dies.
  int (*flock)(int fd, int operation);

  // Device control.
  int (*ioctl)(int fd, unsigned long request, void* arg);
  int (*select)(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
                struct timeval* timeout);
  void* (*mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
  int (*munmap)(void* addr, size_t length);

  // Terminal.
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios* t);
  int (*tcsetattr)(int fd, int action, const struct termios* t);

  // Process facts.
  uid_t (*getuid)(void);
  uid_t (*geteuid)(void);
  pid_t (*getpid)(void);
  int (*uname)(struct utsname* u);
  long (*sysconf)(int name);
  const char* (*getenv)(const char* name);
  int (*gethostname)(char* name, size_t len);
  // Ends the process with the status; the atexit handlers run. It does not
  // return (the emulated port unwinds to the harness's runner).
  void (*exit)(int status);

  // Programs. system and popen go through the shell and are kept for fixed
  // command lines only; run takes an argument vector and never a shell.
  int (*system)(const char* command);
  FILE* (*popen)(const char* command, const char* type);
  int (*pclose)(FILE* stream);
  int (*run)(const char* const* argv, OsRunResult* result);

  // Power and kernel.
  void (*sync)(void);
  int (*reboot)(int cmd);
  int (*delete_module)(const char* name, unsigned int flags);

  // Time, sleeps and the interval timer.
  time_t (*time)(time_t* t);
  int (*clock_gettime)(clockid_t clock, struct timespec* ts);
  unsigned int (*sleep)(unsigned int seconds);
  int (*usleep)(useconds_t usec);
  int (*nanosleep)(const struct timespec* req, struct timespec* rem);
  int (*setitimer)(int which, const struct itimerval* value, struct itimerval* old);
  int (*sigaction)(int sig, const struct sigaction* act, struct sigaction* old);
  // Spins without sleeping until the time stamp reaches deadlineNs: the
  // CLOCK_MONOTONIC nanosecond count, CLOCK_REALTIME's where the monotonic
  // clock cannot be read, 0 where neither can. For the short waits of device
  // access that must not give up the processor; an emulated port moves its
  // clock to the deadline at once, so a long wait there costs one call.
  void (*busyWaitUntil)(uint64_t deadlineNs);

  // Sockets, for the network drivers' ioctls and the kernel's routing
  // messages (a netlink socket is written and read with write and read).
  int (*socket)(int domain, int type, int protocol);

  // System log.
  void (*openlog)(const char* ident, int option, int facility);
  void (*syslog)(int priority, const char* text);
  void (*closelog)(void);

  // Memory-mapped registers: single volatile accesses of exactly that width
  // at an address inside a mapping returned by mmap, and copies into and out
  // of mapped memory.
  uint8_t (*memRead8)(const volatile void* addr);
  uint16_t (*memRead16)(const volatile void* addr);
  uint32_t (*memRead32)(const volatile void* addr);
  uint64_t (*memRead64)(const volatile void* addr);
  void (*memWrite8)(volatile void* addr, uint8_t value);
  void (*memWrite16)(volatile void* addr, uint16_t value);
  void (*memWrite32)(volatile void* addr, uint32_t value);
  void (*memWrite64)(volatile void* addr, uint64_t value);
  void (*memCopyFrom)(void* dst, const volatile void* src, size_t count);
  void (*memCopyTo)(volatile void* dst, const void* src, size_t count);

  // I/O ports (register access through an I/O BAR).
  int (*ioperm)(unsigned long from, unsigned long num, int on);
  uint8_t (*portIn8)(uint16_t port);
  uint16_t (*portIn16)(uint16_t port);
  uint32_t (*portIn32)(uint16_t port);
  void (*portOut8)(uint16_t port, uint8_t value);
  void (*portOut16)(uint16_t port, uint16_t value);
  void (*portOut32)(uint16_t port, uint32_t value);
};

// The process-wide table every caller goes through.
extern OsCalls gOsCalls;

inline OsCalls& Os() { return gOsCalls; }

// The real Linux calls, as installed at start.
const OsCalls& OsRealCalls();

// Replaces the whole table (tests and the emulate harness); returns the
// previous one so that it can be put back.
OsCalls OsInstall(const OsCalls& calls);

// Puts the real calls back.
void OsRestoreReal();
