// Internal operating-system services of the Linux OS layer.
#pragma once

#include <stdint.h>

#include "vek.h"

// Zero-filled heap blocks; the source file and line name the caller.
void* _VekAllocateMemory(uint32_t size, const char* sourceFile, int line);
void _VekFreeMemory(void* block, const char* sourceFile, int line);
#define VEK_ALLOCATE(size) _VekAllocateMemory((size), __FILE__, __LINE__)
#define VEK_FREE(block) _VekFreeMemory((block), __FILE__, __LINE__)

// Set while a call works on a device that is gone: the library's delays
// then return at once, counted as passed (VekGetTimeStamp runs ahead by
// them), since no device is there to wait for.
extern uint8_t Global_VekDeviceWaitsCut;

// Maps the errno of a failed OS network-driver ioctl to a status; EFAULT
// gives the caller's default.
VekStatus _VekOsSpecIoctlResultToVekErrorCode(int errnoValue, VekStatus defaultStatus);

VekStatus _VekClearScreen(void);

// The alarm-signal handler of the interval timers, and the one left behind
// when the last timer is released.
void _VekOsSpecBeginTimerCallbackLoop(int signalNumber);
void _VekOsSpecDoNothingTimerCallback(int signalNumber);

// Runs the record's function with its argument, running flag set meanwhile.
void _VekOsSpecThreadHandler(VekThread* thread);

// Disarms the interval timer and frees both slots; part of shut-down.
void _VekOsSpecReleaseTimers(void);
