// The OS layer's process-wide state block and its start-up internals.
#pragma once

#include <stdint.h>
#include <sys/time.h>

#include "vek.h"

// One of the two interval-timer slots.
struct TimerCallbackSlot {
  VekTimerCallback Callback;
  uint32_t Id;  // the slot number while in use
  struct itimerval Value;
  void* Context;
  uint8_t InUse;
};

// The OS layer's state, zeroed at every start-up. The physical-memory tables
// (mappings, non-paged and DMA memory) are kept beside the mapping code and
// zeroed with this block.
struct OsVariables {
  uint8_t DriverMode;                // 1 helper-driver mode, 0 driverless
  uint8_t MappingDisabled;           // 1: mapped memory only through the helper driver
  int32_t TullDriverDescriptor;      // "/dev/vek"; connected while positive
  int32_t IoMode;                    // port access while positive; never set
  int32_t PhysicalMemoryDescriptor;  // "/dev/mem" or the helper driver's; -1 closed
  TimerCallbackSlot TimerSlots[2];
  uint8_t SysfsOnly;  // 1: started with VEK_OS_INIT_SYSFS_ONLY, nothing mapped
};

extern OsVariables Global_OsVariables;

// Start-up flag bytes of VekInitializeOsEx.
#define VEK_INIT_FLAG_DRIVERLESS 0x000001u   // byte 0: driverless mode
#define VEK_INIT_FLAG_FALLBACK 0x000100u     // byte 1: fall back to driverless mode
#define VEK_INIT_FLAG_ANY_VERSION 0x010000u  // byte 2: accept another driver version

// Helper-driver facts.
#define VEK_TULL_MODULE_NAME "trelvik"
#define VEK_TULL_NODE "/dev/vek"
#define VEK_TULL_REQUIRED_MAJOR 1
#define VEK_TULL_REQUIRED_MINOR 2
#define VEK_TULL_VERSION_SIZE 32

bool _VekIsDriverlessModeOs(void);
// Started without /dev/mem (VEK_OS_INIT_SYSFS_ONLY).
bool _VekIsSysfsOnlyOs(void);

VekStatus _VekOsSpecInitializationSharedForAllModes(void);
void _VekOsSpecInitializeGlobalPointers(void);
VekStatus _VekConnectToMemDriver(void);
VekStatus _VekDisconnectFromMemDriver(void);
bool _VekOsSpecIsMappingByTullDriverPossible(void);

bool _VekIsTullDriverVersionCorrect(void);
VekStatus _VekOsSpecInitializeTullDriverConnection(uint8_t acceptOtherVersion);
VekStatus _VekConnectToTullDriver(void);
VekStatus _VekDisconnectFromTullDriver(void);
VekStatus _VekLoadTullDriver(void);
VekStatus _VekUnloadTullDriver(void);
VekStatus _VekReloadTullDriver(void);
VekStatus _VekMakeTullDriverNode(void);
VekStatus _VekIncrementTullDriverReferenceCounter(void);
VekStatus _VekDecrementTullDriverReferenceCounter(void);
uint32_t _VekGetTullDriverReferenceCounter(void);
VekStatus _VekEnableTullDriverLogs(void);
VekStatus _VekDisableTullDriverLogs(void);
VekStatus _VekPrintTullDriverLogs(void);

// Runs a program from an argument vector with its output discarded; a
// program that cannot start or exits non-zero gives failureStatus.
VekStatus _VekSilentCommand(const char* const* argv, VekStatus failureStatus);
// The shell the layer's probes report ("/bin/sh" or "/bin/tcsh").
const char* _VekGetCurrentShell(void);
// Runs a program and scans its output with the format; a program that cannot
// start or output that does not scan gives failureStatus.
VekStatus _VekScanResponseOfCommand(const char* const* argv, VekStatus failureStatus,
                                    const char* format, ...) VEK_SCANF_FORMAT(3, 4);
