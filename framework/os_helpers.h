// Operating-system, power and time helpers: what differs between the systems
// the shared code runs on. On Linux most are fixed answers; the real ones are
// the power-state test and hibernation over "/sys/power/state", the restart
// after a firmware update, and the times and sleeps of time-outs and polls.
#pragma once

#include "framework/tool_types.h"

// A point in time with whole-second resolution: milliseconds is always 0, so
// every time-out measured with it has a grain of one second. The seconds
// come from a monotonic clock, so a stepped wall clock cannot make a
// time-out fire early or never.
struct ToolTime {
  i64 seconds;
  u64 milliseconds;
};

// Power states asked for by IsPwrStateSupported.
constexpr u32 kPowerStateStandby = 1;
constexpr u32 kPowerStateSuspend = 2;
constexpr u32 kPowerStateSuspendToRam = 3;
constexpr u32 kPowerStateHibernate = 4;
constexpr u32 kPowerStateSoftOff = 5;

// 1: the supported operating system (4 would be "Unsupported OS.").
u32 ReadTargetOsSystem();
// Nothing to print on this system; 0.
ToolErrorCode DisplayOsVersion();
// There is no registry here; always 4.
ToolErrorCode GetRegistryValue(const char* key, const char* name, void* value, u32 size);
// The local manageability service is not available here; always 4.
ToolErrorCode RetrieveMarvekVersion(char* version, u32 size);
// Fills both texts with "Not Available".
ToolErrorCode GetWifiInfo(char* name, u32 nameSize, char* description, u32 descriptionSize);

// 0 when the power state is supported, 3 when not or when the list of states
// cannot be read.
ToolErrorCode IsPwrStateSupported(u32 state);
// Writes "disk" to "/sys/power/state"; 54 when that is refused.
ToolErrorCode HibernateSystem();
// Flushes the file systems and restarts the machine; returns only when the
// restart fails, with the restart call's result. The reason is for systems
// that log it; it is not used here.
ToolErrorCode RestartSystem(const char* reason = nullptr);

ToolErrorCode GetTime(ToolTime* time);
ToolErrorCode GetTimeDiffInMilliseconds(const ToolTime* start, const ToolTime* end, u64* elapsed);
ToolErrorCode GetTimeDiffInSeconds(const ToolTime* start, const ToolTime* end, u64* elapsed);
void SleepInMilliseconds(u32 milliseconds);
void SleepInSeconds(u32 seconds);
void DelayUsingLoop();
