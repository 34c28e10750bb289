// Operating-system services of the Linux OS layer: memory, strings, files,
// queries, time, locks, timers, threads and I/O ports.
#include "vek/src/linux/library/os_services.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "os/os_calls.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/os_init.h"

namespace {

uint32_t gLogicalCpuCount = 0;
uint64_t gTicksPerMillisecond = 0;
uint64_t gTicksPerMicrosecond = 0;

void InstallAlarmHandler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  Os().sigaction(SIGALRM, &action, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory and strings

void* _VekAllocateMemory(uint32_t size, const char* sourceFile, int line) {
  (void)sourceFile;
  (void)line;
  return calloc(1, size);
}

void _VekFreeMemory(void* block, const char* sourceFile, int line) {
  (void)sourceFile;
  (void)line;
  free(block);
}

void* VekMemoryCopy(void* destination, const void* source, uint32_t length) {
  if (length != 0) memcpy(destination, source, length);
  return destination;
}

void* VekMemoryCopySafe(void* destination, uint32_t length, const void* source) {
  if (length != 0) memcpy(destination, source, length);
  return destination;
}

int VekPrintStringFormattedSafe(char* buffer, uint32_t size, const char* format, ...) {
  if (buffer == nullptr || format == nullptr || size == 0) return -1;
  va_list args;
  va_start(args, format);
  int result = vsnprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

int VekScanFormattedString(const char* text, const char* format, ...) {
  if (text == nullptr || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  int result = vsscanf(text, format, args);
  va_end(args);
  return result;
}

int VekScanFormattedFile(FILE* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  int result = vfscanf(file, format, args);
  va_end(args);
  return result;
}

char* VekStringCopySafe(char* destination, uint32_t destinationSize, const char* source,
                        uint32_t count) {
  if (destination == nullptr || source == nullptr || destinationSize == 0) return nullptr;
  if (count >= destinationSize) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                        "VekStringCopySafe: The buffer is too small for the string '%s' (%d>=%d)\n",
                        source, (int)count, (int)destinationSize);
    count = destinationSize - 1;
  }
  // Like strncpy: stops at the end of the source and fills the rest of the
  // count with NULs.
  uint32_t i = 0;
  for (; i < count && source[i] != '\0'; ++i) destination[i] = source[i];
  for (; i < count; ++i) destination[i] = '\0';
  destination[count] = '\0';
  return destination;
}

char* VekStringConcatenateSafe(char* destination, uint32_t destinationSize, const char* source,
                               uint32_t maximum) {
  if (destination == nullptr || source == nullptr || destinationSize == 0 || maximum == 0) {
    return nullptr;
  }
  size_t used = strnlen(destination, destinationSize);
  if (used == destinationSize) return nullptr;  // not terminated: no room to be found
  size_t room = destinationSize - used - 1;
  size_t length = strnlen(source, maximum);
  if (length > room) length = room;
  memcpy(destination + used, source, length);
  destination[used + length] = '\0';
  return destination;
}

char* VekSplitStringIntoTokens(char* text, const char* delimiters) {
  return strtok(text, delimiters);
}

FILE* VekOpenFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return Os().fopen(path, mode);
}

int VekCloseFile(FILE* file) {
  if (file == nullptr) return EOF;
  return fclose(file);
}

const char* VekGetEnvironmentVariable(const char* name, char* buffer, uint32_t size) {
  if (name == nullptr) return nullptr;
  const char* value = Os().getenv(name);
  if (value != nullptr && buffer != nullptr && size != 0) {
    size_t length = strnlen(value, size - 1);
    memcpy(buffer, value, length);
    buffer[length] = '\0';
  }
  return value;
}

// ---------------------------------------------------------------------------
// Queries and actions

bool VekIsDriverlessPossible(void) { return true; }

bool VekOsSupportsIoMode(void) { return Global_OsVariables.IoMode > 0; }

bool _VekIsDriverlessModeOs(void) { return Global_OsVariables.DriverMode == 0; }

bool _VekIsSysfsOnlyOs(void) { return Global_OsVariables.SysfsOnly != 0; }

uint32_t VekGetMaximumContiguousAllocationSize(void) { return 0x20000u; }

bool VekIsTargetOperatingSystem(uint32_t* osType) {
  if (osType != nullptr) *osType = VEK_OS_TYPE_LINUX64E;
  struct utsname names = {};
  if (Os().uname(&names) != 0) return false;
  return strcmp(names.machine, "x86_64") == 0;
}

VekStatus VekCheckSecurity(void) { return Os().getuid() == 0 ? VEK_SUCCESS : VEK_ACCESS_DENIED; }

uint32_t VekGetLogicalCpuCount(void) {
  if (gLogicalCpuCount == 0) {
    long count = Os().sysconf(_SC_NPROCESSORS_CONF);
    gLogicalCpuCount = count > 0 ? (uint32_t)count : 1;
  }
  return gLogicalCpuCount;
}

VekStatus VekRebootSystem(void) {
  return Os().system("reboot") == 0 ? VEK_SUCCESS : VEK_IO_FAILURE;
}

VekStatus _VekClearScreen(void) { return Os().system("clear") == 0 ? VEK_SUCCESS : VEK_IO_FAILURE; }

VekStatus _VekOsSpecIoctlResultToVekErrorCode(int errnoValue, VekStatus defaultStatus) {
  switch (errnoValue) {
    case EPERM:
    case EACCES:
      return VEK_FLASH_REGION_PROTECTED;
    case ESRCH:
      return VEK_NOT_IMPLEMENTED;
    case EBADF:
    case ENOTTY:
      return VEK_INVALID_DRIVER_HANDLE;
    case EAGAIN:
    case EBUSY:
      return VEK_FLASH_BUSY;
    case ENOMEM:
      return VEK_NOT_ENOUGH_SPACE;
    case EFAULT:
      return defaultStatus;
    case EINVAL:
      return VEK_INVALID_PARAMETER;
    default:
      return VEK_IO_DRIVER_CALL_FAILED;
  }
}

// ---------------------------------------------------------------------------
// Time

uint8_t Global_VekDeviceWaitsCut = 0;

namespace {

// The device waits that were counted as passed instead of spent (the
// waits of a call on a gone device): the library's clock runs ahead of the
// system's by their sum, so that a time-out measured on it still ends
// after as many waits as it would have.
uint64_t gSkippedNs = 0;

uint64_t SystemTimeStamp() {
  struct timespec now = {};
  if (Os().clock_gettime(CLOCK_MONOTONIC, &now) != 0 &&
      Os().clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return 0;
  }
  return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

// True when the wait is counted as passed, not spent.
bool WaitCut(uint64_t nanoseconds) {
  if (Global_VekDeviceWaitsCut == 0) return false;
  gSkippedNs += nanoseconds;
  return true;
}

}  // namespace

uint64_t VekGetTimeStamp(void) { return SystemTimeStamp() + gSkippedNs; }

void VekDelayMicroseconds(uint32_t microseconds) {
  // The wait is formed in 64 bits: a 32-bit product would cut every delay
  // longer than 4,294,967 microseconds short.
  if (WaitCut((uint64_t)microseconds * 1000u)) return;
  if (Global_OsVariables.DriverMode == 1) {
    VekDelayMicrosecondsIoctl(microseconds);
    return;
  }
  uint64_t start = SystemTimeStamp();
  Os().busyWaitUntil(start + (uint64_t)microseconds * 1000u);
}

void VekDelayMilliseconds(uint32_t milliseconds) {
  if (WaitCut((uint64_t)milliseconds * 1000000u)) return;
  if (Global_OsVariables.DriverMode == 1) {
    // The helper driver's delay request, one millisecond at a time.
    for (uint32_t i = 0; i < milliseconds; ++i) VekDelayMicrosecondsIoctl(1000);
    return;
  }
  if (milliseconds == 0) return;
  // One spin over the whole wait: it ends where n successive one-millisecond
  // spins would, without re-reading the clock a thousand times a second.
  uint64_t start = SystemTimeStamp();
  Os().busyWaitUntil(start + (uint64_t)milliseconds * 1000000u);
}

uint64_t VekGetTimeStampsPerMillisecond(void) {
  if (gTicksPerMillisecond == 0) {
    uint64_t before = VekGetTimeStamp();
    VekDelayMicroseconds(10000);
    uint64_t after = VekGetTimeStamp();
    gTicksPerMillisecond = (after - before) / 10;
  }
  return gTicksPerMillisecond;
}

uint64_t VekGetTimeStampsPerMicrosecond(void) {
  if (gTicksPerMicrosecond == 0) {
    uint64_t before = VekGetTimeStamp();
    VekDelayMilliseconds(100);
    uint64_t after = VekGetTimeStamp();
    gTicksPerMicrosecond = (after - before) / 100000;
  }
  return gTicksPerMicrosecond;
}

// ---------------------------------------------------------------------------
// Locks and atomics

// The names in parentheses: the definitions, not the library's statement forms.
VekStatus(VekInitializeSpinLock)(VekSpinLock* lock) {
  int result = lock != nullptr ? pthread_mutex_init(lock, nullptr) : EINVAL;
  if (result != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "Error while initialize mutex: %s",
                        strerror(result));
  }
  return VEK_SUCCESS;
}

VekStatus(VekAcquireSpinLock)(VekSpinLock* lock) {
  int result = lock != nullptr ? pthread_mutex_lock(lock) : EINVAL;
  if (result != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "Error while locking mutex: %s", strerror(result));
  }
  return VEK_SUCCESS;
}

VekStatus(VekReleaseSpinLock)(VekSpinLock* lock) {
  int result = lock != nullptr ? pthread_mutex_unlock(lock) : EINVAL;
  if (result != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "Error while release mutex: %s", strerror(result));
  }
  return VEK_SUCCESS;
}

VekStatus(VekFreeSpinLock)(VekSpinLock* lock) {
  int result = lock != nullptr ? pthread_mutex_destroy(lock) : EINVAL;
  if (result != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "Error while destroying mutex: %s",
                        strerror(result));
  }
  return VEK_SUCCESS;
}

uint32_t VekAtomicTestSet32(volatile uint32_t* address, uint32_t first, uint32_t second) {
  return VekAtomicTestSet32Ioctl((uint64_t)(uintptr_t)address, first, second);
}

uint32_t VekAtomicDecrement32(volatile uint32_t* address) {
  return VekAtomicDecrement32Ioctl((uint64_t)(uintptr_t)address);
}

uint32_t VekAtomicIncrement32(volatile uint32_t* address) {
  return VekAtomicIncrement32Ioctl((uint64_t)(uintptr_t)address);
}

// ---------------------------------------------------------------------------
// Timers. The process has one real-time interval timer and one alarm
// handler; both slots are served from them: the handler calls the callback
// of every slot in use, at the period of the latest registration, and
// releasing one slot re-arms the timer for the other.

void _VekOsSpecBeginTimerCallbackLoop(int signalNumber) {
  (void)signalNumber;
  for (TimerCallbackSlot& slot : Global_OsVariables.TimerSlots) {
    if (slot.InUse != 0 && slot.Callback != nullptr) slot.Callback(slot.Context);
  }
}

void _VekOsSpecDoNothingTimerCallback(int signalNumber) { (void)signalNumber; }

VekStatus VekRegisterTimerCallback(VekTimerCallback callback, uint32_t* periodMs, void* context,
                                   uint32_t* id) {
  if (callback == nullptr || periodMs == nullptr || id == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t number = 0;
  while (number < 2 && Global_OsVariables.TimerSlots[number].InUse != 0) ++number;
  if (number == 2) return VEK_TIMER_CALLBACK_FAILED;

  TimerCallbackSlot& slot = Global_OsVariables.TimerSlots[number];
  slot.Callback = callback;
  slot.Context = context;
  slot.Id = number;
  slot.Value.it_interval.tv_sec = *periodMs / 1000;
  slot.Value.it_interval.tv_usec = (*periodMs % 1000) * 1000;
  slot.Value.it_value = slot.Value.it_interval;
  if (Os().setitimer(ITIMER_REAL, &slot.Value, nullptr) != 0) {
    slot = TimerCallbackSlot{};
    return VEK_INVALID_PARAMETER;
  }
  slot.InUse = 1;
  InstallAlarmHandler(_VekOsSpecBeginTimerCallbackLoop);
  *id = number;
  return VEK_SUCCESS;
}

VekStatus VekUnregisterTimerCallback(uint32_t id) {
  TimerCallbackSlot* slot = nullptr;
  for (TimerCallbackSlot& candidate : Global_OsVariables.TimerSlots) {
    if (candidate.InUse != 0 && candidate.Id == id) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return VEK_TIMER_CALLBACK_FAILED;

  long intervalMicroseconds = slot->Value.it_interval.tv_usec;
  slot->Value = {};
  slot->Id = 0;
  slot->InUse = 0;

  TimerCallbackSlot* other = nullptr;
  for (TimerCallbackSlot& candidate : Global_OsVariables.TimerSlots) {
    if (candidate.InUse != 0) other = &candidate;
  }
  struct itimerval value = {};
  if (other != nullptr) value = other->Value;
  VekStatus status = VEK_SUCCESS;
  if (Os().setitimer(ITIMER_REAL, &value, nullptr) != 0) status = VEK_TIMER_CALLBACK_FAILED;
  if (other != nullptr) return status;

  // Let an alarm already on its way arrive before the handler goes.
  VekDelayMilliseconds((uint32_t)(intervalMicroseconds / 1000) + 11);
  InstallAlarmHandler(_VekOsSpecDoNothingTimerCallback);
  return status;
}

void _VekOsSpecReleaseTimers(void) {
  bool armed = false;
  for (TimerCallbackSlot& slot : Global_OsVariables.TimerSlots) {
    if (slot.InUse != 0) armed = true;
    slot = TimerCallbackSlot{};
  }
  if (!armed) return;
  struct itimerval value = {};
  Os().setitimer(ITIMER_REAL, &value, nullptr);
  InstallAlarmHandler(_VekOsSpecDoNothingTimerCallback);
}

// ---------------------------------------------------------------------------
// Threads: the library runs its callers' work on the calling thread.

void _VekOsSpecThreadHandler(VekThread* thread) {
  thread->Running = 1;
  thread->Function(thread->Argument);
  thread->Running = 0;
}

VekStatus VekCreateThread(VekThreadFunction function, void* argument, VekThread* thread) {
  if (function == nullptr || thread == nullptr) return VEK_INVALID_PARAMETER;
  thread->Function = function;
  thread->Argument = argument;
  thread->Running = 0;
  _VekOsSpecThreadHandler(thread);
  return VEK_SUCCESS;
}

VekStatus VekTerminateThread(VekThread* thread) {
  if (thread == nullptr) return VEK_INVALID_PARAMETER;
  thread->Running = 0;
  return VEK_SUCCESS;
}

bool VekIsThreadRunning(const VekThread* thread) {
  return thread != nullptr && thread->Running != 0;
}

// ---------------------------------------------------------------------------
// I/O ports: only through the helper driver, and only while the OS layer
// supports port access, which it never does here.

bool VekWritePort8(uint16_t port, uint8_t value) {
  return VekOsSupportsIoMode() && VekWritePort8Ioctl(port, value) != 0;
}

bool VekWritePort16(uint16_t port, uint16_t value) {
  return VekOsSupportsIoMode() && VekWritePort16Ioctl(port, value) != 0;
}

bool VekWritePort32(uint16_t port, uint32_t value) {
  return VekOsSupportsIoMode() && VekWritePort32Ioctl(port, value) != 0;
}

uint8_t VekReadPort8(uint16_t port) { return VekOsSupportsIoMode() ? VekReadPort8Ioctl(port) : 0; }

uint16_t VekReadPort16(uint16_t port) {
  return VekOsSupportsIoMode() ? VekReadPort16Ioctl(port) : 0;
}

uint32_t VekReadPort32(uint16_t port) {
  return VekOsSupportsIoMode() ? VekReadPort32Ioctl(port) : 0;
}
