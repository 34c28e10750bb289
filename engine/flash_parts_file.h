// The supported-devices list and the known-VSCC table: loaded from a text
// file with one part per line, from the table file "vsccommn.bin", or from a
// buffer holding such a table. Every failure returns a code and prints
// nothing.
#pragma once

#include "engine/spi_flash_state.h"
#include "framework/tool_types.h"

constexpr u32 kKnownVsccHeaderSize = 74;
constexpr u32 kKnownVsccRecordSize = 7;
constexpr u32 kKnownVsccMagic = 0xDEADBEEF;
constexpr u8 kKnownVsccVersion = 2;
constexpr u32 kKnownVsccTimeSize = 64;

constexpr u32 kErrPartsFileAllocation = 165;
constexpr u32 kErrPartsFileParse = 166;
constexpr u32 kErrInvalidEraseBlockSize = 172;
constexpr u32 kErrInvalidWriteGranularity = 173;
constexpr u32 kErrInvalidWriteStatusEnable = 174;

// Manufacturer-only records of the known-VSCC table.
extern SpiDeviceRecord* g_pHistoricalDevices;
extern u32 g_NumHistoricalDevices;
extern char g_KnownVsccCreationTimeStr[kKnownVsccTimeSize];
extern u32 g_VsccTableCreated;

// A text parts list, or the known-VSCC table when the path names
// "vsccommn.bin".
ToolErrorCode SpiLoadDevicesFile(const char* path);
// 1 on success, 0 on failure.
u32 CreateKnownVsccCheckTable(const u8* buffer, u64 length);
// Normalises a text parts list in place: one part per line, each line ending
// with ",", comments, blanks and empty lines gone. The result may be longer
// than the input; it must fit in capacity bytes (a terminating NUL
// included), else nothing is changed and the result is 0. 1 on success.
u32 PreProcessFileBuffer(char* buffer, u64 length, u64 capacity);
// 1 when the creation time fits in size (its length below the size).
u32 GetKnownVsccTableCreateTime(char* text, u32 size);
// Releases the lists after a known-VSCC table was loaded and resets the
// flash state.
void UninitializeVsccCheck();

// Frees both lists (part of ResetSpiFlashState).
void ResetFlashPartsState();
