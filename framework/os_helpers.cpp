// Operating-system, power and time helpers for Linux.
#include "framework/os_helpers.h"

#include <fcntl.h>
#include <string.h>
#include <sys/reboot.h>
#include <time.h>
#include <unistd.h>

#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"

namespace {

constexpr const char* kPowerStateFile = "/sys/power/state";
constexpr u32 kErrNotOnThisSystem = 4;
constexpr u32 kErrPermission = 54;
constexpr u32 kErrSystemStates = 241;
constexpr u32 kCommonNotAvailable = 106;

// The kernel's word for each power state that can be asked for.
const char* PowerStateWord(u32 state) {
  switch (state) {
    case kPowerStateStandby:
      return "standby";
    case kPowerStateSuspend:
    case kPowerStateSuspendToRam:
      return "mem";
    case kPowerStateHibernate:
      return "disk";
    default:
      return nullptr;
  }
}

}  // namespace

u32 ReadTargetOsSystem() { return 1; }

ToolErrorCode DisplayOsVersion() { return 0; }

ToolErrorCode GetRegistryValue(const char*, const char*, void*, u32) { return kErrNotOnThisSystem; }

ToolErrorCode RetrieveMarvekVersion(char*, u32) { return kErrNotOnThisSystem; }

ToolErrorCode GetWifiInfo(char* name, u32 nameSize, char* description, u32 descriptionSize) {
  const char* text = GetCommonString(kCommonNotAvailable);
  u32 first = CopyStr(name, nameSize, text);
  u32 second = CopyStr(description, descriptionSize, text);
  return first != 0 ? first : second;
}

ToolErrorCode IsPwrStateSupported(u32 state) {
  int fd = Os().open(kPowerStateFile, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    ErrorMessage(kErrFileOpenUnknown);
    return kToolInternalError;
  }
  char text[32] = {};
  ssize_t got = Os().read(fd, text, sizeof(text));
  if (got < 0) {
    ErrorMessage(kErrSystemStates);
    Os().close(fd);
    return kToolInternalError;
  }
  // At most the first 31 bytes make the text.
  text[got < 31 ? got : 31] = '\0';

  u32 result;
  if (state == kPowerStateSoftOff) {
    result = kToolInternalError;
  } else if (state == 0 || state > kPowerStateSoftOff) {
    result = 0;
  } else {
    result = strstr(text, PowerStateWord(state)) != nullptr ? 0 : kToolInternalError;
  }
  Os().close(fd);
  return result;
}

ToolErrorCode HibernateSystem() {
  int fd = Os().open(kPowerStateFile, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) return kErrPermission;
  ssize_t written = Os().write(fd, "disk", 4);
  Os().close(fd);
  return written < 4 ? kErrPermission : 0;
}

ToolErrorCode RestartSystem(const char*) {
  Os().sync();
  return static_cast<u32>(Os().reboot(RB_AUTOBOOT));
}

ToolErrorCode GetTime(ToolTime* time) {
  if (time == nullptr) return kToolInternalError;
  // Whole seconds of the monotonic clock: time-outs measured with these do
  // not jump when the wall clock is set.
  struct timespec now = {};
  Os().clock_gettime(CLOCK_MONOTONIC, &now);
  time->seconds = static_cast<i64>(now.tv_sec);
  time->milliseconds = 0;
  return 0;
}

ToolErrorCode GetTimeDiffInMilliseconds(const ToolTime* start, const ToolTime* end, u64* elapsed) {
  if (start == nullptr || end == nullptr || elapsed == nullptr) return kToolInternalError;
  // Integer arithmetic: an end before the start wraps to a large value
  // instead of converting a negative double.
  u64 seconds = static_cast<u64>(end->seconds) - static_cast<u64>(start->seconds);
  *elapsed = seconds * 1000 + (end->milliseconds - start->milliseconds);
  return 0;
}

ToolErrorCode GetTimeDiffInSeconds(const ToolTime* start, const ToolTime* end, u64* elapsed) {
  if (start == nullptr || end == nullptr || elapsed == nullptr) return kToolInternalError;
  *elapsed = static_cast<u64>(end->seconds) - static_cast<u64>(start->seconds);
  return 0;
}

void SleepInMilliseconds(u32 milliseconds) {
  // Microseconds in 64 bits, slept in pieces that fit the call, so a long
  // sleep does not wrap to a short one.
  u64 remaining = static_cast<u64>(milliseconds) * 1000;
  constexpr u64 kMaxPiece = 4000000000ull;
  do {
    u64 piece = remaining < kMaxPiece ? remaining : kMaxPiece;
    Os().usleep(static_cast<useconds_t>(piece));
    remaining -= piece;
  } while (remaining > 0);
}

void SleepInSeconds(u32 seconds) { Os().sleep(seconds); }

void DelayUsingLoop() {}
