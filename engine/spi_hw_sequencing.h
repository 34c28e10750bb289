// The chipset's SPI flash controller driven by hardware sequencing: the tool
// programs a cycle type, a flash linear address and a byte count, starts the
// cycle and polls for completion. Around the cycle engine: the access rules
// (regions, protected ranges, the descriptor's host access rights), region
// lookups from the controller or from the descriptor, the access mode (SAF)
// and the release of the flash state.
#pragma once

#include "engine/spi_flash_state.h"
#include "framework/tool_types.h"

// Controller registers (offsets in the controller window).
constexpr u32 kSpiHsfsts = 0x04;    // status, with its control half above
constexpr u32 kSpiHsfctlGo = 0x06;  // byte 2 of HSFSTS, FGO in bit 0
constexpr u32 kSpiFaddr = 0x08;
constexpr u32 kSpiFdata0 = 0x10;  // FDATA0..FDATA15, 64 bytes
constexpr u32 kSpiFdataSize = 64;
constexpr u32 kSpiFracc = 0x50;
constexpr u32 kSpiFreg0 = 0x54;
constexpr u32 kSpiProtectedRange0 = 0x84;  // five registers
constexpr u32 kSpiProtectedRangeCount = 5;

// HSFSTS bits.
constexpr u32 kHsfstsFdone = 1u << 0;
constexpr u32 kHsfstsFcerr = 1u << 1;
constexpr u32 kHsfstsAel = 1u << 2;
constexpr u32 kHsfstsScip = 1u << 5;
constexpr u32 kHsfstsSafMode = 1u << 7;
constexpr u32 kHsfstsNoOverrideStrap = 1u << 13;
constexpr u32 kHsfstsFdv = 1u << 14;
constexpr u32 kHsfstsFlockdn = 1u << 15;
constexpr u32 kHsfstsFgo = 1u << 16;
constexpr u32 kHsfstsFcycleShift = 17;
constexpr u32 kHsfstsFcycleMask = 0xFu << kHsfstsFcycleShift;
constexpr u32 kHsfstsFdbcShift = 24;
constexpr u32 kHsfstsFdbcMask = 0x3Fu << kHsfstsFdbcShift;

// FCYCLE codes.
constexpr u32 kFcycleRead = 0;
constexpr u32 kFcycleWrite = 2;
constexpr u32 kFcycleErase4K = 3;
constexpr u32 kFcycleErase64K = 4;
constexpr u32 kFcycleReadId = 6;

// Cycle types of HwSeqExecute.
constexpr u32 kHwSeqRead = 0;
constexpr u32 kHwSeqWrite = 1;
constexpr u32 kHwSeqErase = 2;
constexpr u32 kHwSeqReadId = 3;

// Time every wait of the controller may take.
constexpr u64 kSpiTimeoutMs = 20000;

// Region bits.
constexpr u32 kRegionDescriptor = 0x001;
constexpr u32 kRegionBios = 0x002;
constexpr u32 kRegionOrak = 0x004;
constexpr u32 kRegionGbe = 0x008;
constexpr u32 kRegionPdr = 0x010;
constexpr u32 kRegionEc = 0x100;

// Error codes of the flash access.
constexpr u32 kErrSpiHwSeqFailed = 168;
constexpr u32 kErrSpiNoReadAccess = 169;
constexpr u32 kErrSpiReadBeyondEnd = 170;
constexpr u32 kErrSpiNoHwSequencing = 171;
constexpr u32 kErrSpiDeviceIndex = 175;
constexpr u32 kErrSpiInvalidRegion = 176;
constexpr u32 kErrSpiRegionAbsent = 177;
constexpr u32 kErrSpiWriteBeyondEnd = 178;
constexpr u32 kErrSpiEraseBeyondEnd = 179;
constexpr u32 kErrSpiEraseAlignment = 180;
constexpr u32 kErrSpiTimeout = 181;
constexpr u32 kErrSpiNoDevices = 182;
constexpr u32 kErrSpiEraseSize = 183;
constexpr u32 kErrSpiAel = 184;
constexpr u32 kErrSpiFcerr = 185;
constexpr u32 kErrSpiNoWriteAccess = 238;

// Hardware-sequencing cycles over [address, address + length). For a read
// id the first four buffer bytes receive FDATA0.
ToolErrorCode HwSeqExecute(u32 address, u8* buffer, u32 length, u32 cycleType, u32 showProgress,
                           u32 verifyWording);
ToolErrorCode SpiRead(u32 address, u8* buffer, u32 length, u32 showProgress, u32 verifyWording,
                      u32 checkRegions);
ToolErrorCode SpiWrite(u32 address, u8* buffer, u32 length, u32 showProgress);
// Erases the erase block of the part holding the address.
ToolErrorCode SpiEraseBlock(u32 address);
// denied = 1 when the host may not access the range.
ToolErrorCode SpiCheckAccess(u32 start, u32 length, u32 writeDirection, u32 checkRegions,
                             u32* denied);
// safMode = 1 when the flash sits behind another device (read once per run).
ToolErrorCode GetSpiAccessMode(u32* safMode);
// A region's place in bytes from its FREG register.
ToolErrorCode GetRegionLocationFromSpiController(u32 regionBit, u32* base, u32* size,
                                                 u32 printAbsence);
// A region's place in bytes from the descriptor's region section in flash.
ToolErrorCode GetRegionLocationFromSpiFlash(u32 regionBit, u32* base, u32* size);
ToolErrorCode SpiGetDeviceInfo(u32 index, SpiDeviceRecord* record);
// The range rule of the readers and writers: outside SAF mode, with a valid
// descriptor, a range that ends past the installed flash.
bool BeyondEndOfFlash(u32 safMode, u32 address, u32 length);
// Frees the supported-devices list and unmaps the controller window.
ToolErrorCode SpiRelease(u64 physicalBar);

// Controller register access through the mapped window (3 when it is not
// mapped), for the descriptor code.
ToolErrorCode SpiRegRead32(u32 offset, u32* value);
ToolErrorCode SpiRegWrite32(u32 offset, u32 value);
ToolErrorCode SpiRegRead8(u32 offset, u8* value);

// Forgets the access mode and the last absent region (part of
// ResetSpiFlashState).
void ResetSpiHwSequencingState();
