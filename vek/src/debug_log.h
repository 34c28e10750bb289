// The masked debug log: its state, sinks and the environment report.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#include "vek.h"

#define VEK_DEBUG_MASK_STACK_SIZE 256
// A line's prefix and message together; the message is cut to 499 characters.
#define VEK_DEBUG_LINE_BUFFER 550
#define VEK_DEBUG_MESSAGE_MAX 500

#define VEK_DEBUG_MASK_VARIABLE "TULL_DEBUG_LOG"
#define VEK_DEBUG_SYSLOG_VARIABLE "TULL_DEBUG_SYSLOG"
#define VEK_SDK_LOG_FILE "TULLSDK.LOG"
#define VEK_LIBRARY_LOG_FILE "/var/log/trelvik.log"

extern uint32_t Global_DebugPrintMask;
extern uint32_t Global_DebugMaskStack[VEK_DEBUG_MASK_STACK_SIZE];
extern uint32_t Global_DebugMaskStackIndex;
extern uint32_t Global_SdkDebugPrintMask;
extern uint8_t Global_SdkDebugPrintEnabled;
extern uint8_t Global_FileDebugPrintEnabled;
extern FILE* Global_DebugFilePointer;
extern FILE* Global_SdkDebugFilePointer;
extern uint8_t Global_DebugPrintToSyslog;
extern pthread_mutex_t Global_DebugSyncSpinLock;
extern uint8_t Global_PrintEnvironmentalInfo;

// Prints "file:line: message" under the mask.
VekStatus _VekMaskedDebugPrintWithTrackFunction(uint32_t mask, const char* sourceFile, int line,
                                                const char* format, ...) VEK_PRINTF_FORMAT(4, 5);
// A trace line's status is always 0: dropped here, once.
#define VEK_TRACE(mask, ...) \
  ((void)_VekMaskedDebugPrintWithTrackFunction((mask), __FILE__, __LINE__, __VA_ARGS__))

VekStatus _VekSdkDebugPrintOpenFile(void);
VekStatus _VekSdkDebugPrintCloseFile(void);
void _VekEnableSdkDebugPrint(uint32_t mask);
bool _VekCheckSystemVariableForDebugMask(uint32_t* mask);
bool _VekCheckSystemVariableForSysLog(void);
void _VekDebugPrintEnvInfo(void);
void _VekDebugPrintToDebugger(const char* text);
void _VekEnableDebugPrint(uint32_t ignored);
const char* _VekGetOsTypeName(uint32_t type);
uint32_t _VekBitSwap(uint32_t value, uint32_t count);

// The first step of every OS-layer start-up: a valid TULL_DEBUG_LOG switches
// the log on, into syslog or into TULLSDK.LOG.
void _VekInitializeDebugPrintFromEnvironment(void);

// The last step of OS-layer shut-down: closes the log files and puts every
// mask and flag back to its state at program start, so that a later start-up
// reads the environment afresh.
void _VekResetDebugPrint(void);
