// What SPI flash the platform has and what its flash descriptor says: the
// flash components and their sizes, the installed parts' JEDEC ids, the VSCC
// values of the controller and of the descriptor, the master section's
// access rights, the lock-down bit and the protected range registers; VSCC
// lookups against the parts lists, and block reads with a truncation prompt.
#pragma once

#include "engine/spi_flash_state.h"
#include "framework/output.h"  // kErrUserCancelled, returned by the prompting steps
#include "framework/tool_types.h"

// Descriptor places (flash linear addresses).
constexpr u32 kFlashFlmap0 = 0x14;
constexpr u32 kFlashFlmap1 = 0x18;
constexpr u32 kFlashFlumap1 = 0xEFC;

// Controller registers read here besides those of the cycle engine.
constexpr u32 kSpiLowerVscc = 0xC4;
constexpr u32 kSpiUpperVscc = 0xC8;
constexpr u32 kSpiVsccWriteGranularity64 = 1u << 2;
constexpr u32 kSpiPrefixOpcodes = 0xA4;
constexpr u32 kSpiOpMenu = 0xA8;  // eight opcode bytes

constexpr u32 kMaxDescriptorVsccEntries = 128;
constexpr u32 kMaxMasterIndex = 5;

constexpr u32 kErrSpiIncompatibleDevices = 163;
constexpr u32 kErrSpiNoDeviceIdentified = 164;

// The descriptor's VSCC table (only JEDEC id and VSCC value are set).
extern SpiDeviceRecord g_OrakFlashDescVsccTable[kMaxDescriptorVsccEntries];
extern u32 g_TotalOrakVsccEntries;
// The record used in SAF mode.
extern const SpiDeviceRecord gSpiDefaultSafDevice;
// Highest region limit plus one, as SpiControllerInit found it.
extern u32 g_AvailableSpiMemory;
// OPMENU indices of the needed opcodes (0xFF: not present).
extern u8 g_WriteIdx, g_ReadIdx, g_EraseIdx, g_WriteStatusIdx;
extern u8 g_ReadIdIdx, g_WriteEnableIdx, g_EnableWSRIdx;

// Maps the controller window and fills the installed devices; returns the
// number of installed devices, 0 when the descriptor is not valid or cannot
// be read.
u32 SpiScanForInstalledDevices(u64 physicalBar, u32* partitionBoundary, u32* device0Size);
// Identifies the part at an address.
ToolErrorCode GetInstalledDevice(u32 address, u32 skipListSearch, SpiDeviceRecord* record);
// One read-id cycle: id[0..2] = capacity, type, manufacturer; id[3] |= 0xE0.
ToolErrorCode ReadDeviceId(u32 address, u8* id);
i32 GetCommandIndex(u8 opcode);
u32 IsOpMenuUsable();
u32 GetFlashSpecsFromDescriptor();
ToolErrorCode SpiControllerInit(u64 physicalBar);
u32 CheckDeviceVsccValById(u32 jedecId, u32 vscc, u32* foundVscc);
u32 LookupVsccValTableById(u8 manufacturer, u8 deviceLow, u8 deviceHigh, u32* values, u32 capacity,
                           u32* count);
// Index 0 walks the installed devices; 1 and 2 name one. Returns the 1-based
// number of the device reported, or 0.
u32 GetInstalledDeviceVsccValById(u32 index, u32* jedecId, u32* controllerVscc,
                                  u32* descriptorVscc);
ToolErrorCode ReadFromFlashBlock(u32 address, u8* buffer, u32 length, u32 showProgress,
                                 u32 askUser);
ToolErrorCode IsBiosFlashLockedDown(u32* locked);
ToolErrorCode IsGbeFlashLockedDown(u32* locked);
ToolErrorCode CheckHost2OrakAccessPermission(u32* read, u32* write);
ToolErrorCode CheckHost2EcAccessPermission(u32* read, u32* write);
// The raw FLMSTR dword of a master (0 to 5).
ToolErrorCode GetMasterAccessPermission(u32 masterIndex, u8* value);
// Index 0 walks the five registers once per run; 1 to 5 name one. Returns a
// positive number or 0.
u32 GetProtectedRangeRegisterVals(u32 index, u32* base, u32* limit);

// Forgets the descriptor state and the cursors (part of ResetSpiFlashState).
void ResetFlashDescriptorState();
