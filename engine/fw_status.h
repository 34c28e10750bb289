// The engine's six firmware status registers: reading them from the PCI
// configuration space of the host interface 0000:00:16.0 (with the copy the
// BIOS leaves in SMBIOS as the fall-back), the state questions the tools ask
// before they talk to the engine, and the decoded report of -FWSTS.
#pragma once

#include "framework/tool_types.h"

constexpr u32 kFwStatusRegisterCount = 6;
// Configuration offsets of registers 1 to 6.
extern const u32 gFwStatusRegisterOffsets[kFwStatusRegisterCount];

// Codes of this module.
constexpr u32 kErrFwStatusRead = 61;          // "Fail to read FW Status Register value."
constexpr u32 kErrOrakDisabled = 198;         // "ORAK disabled."
constexpr u32 kErrOrakAlreadyDisabled = 218;  // "ORAK already disabled."
constexpr u32 kErrOrakRecovery = 280;         // "Detected ORAK in recovery mode."
constexpr u32 kErrBringUpState = 289;  // "Unable to execute command in this Firmware State..."

// Report buffer of DecodeFWStatus and of the -FWSTS command.
constexpr u32 kFwStatusReportSize = 2048;
constexpr u32 kFwstsCmdBufferSize = 4096;

// Register 1 reading one of these marks an absent or unusable engine.
inline bool FwStatusRegisterInvalid(u32 register1) {
  return register1 == 0 || register1 == 0xFFFFFFFFu;
}

// One register (1 to 6) straight from the configuration space. 0, or 3 for
// a missing value, a register outside 1-6 or a failed read.
ToolErrorCode ReadFwStatusRegValue(u8 reg, u32* value);
ToolErrorCode GetFwStatusReg(u8 reg, u32* value);

// The whole set in register order: register 1 first, all six from SMBIOS
// when it cannot be read or reads invalid, else registers 2 to 6. The SMBIOS
// error or the first failing read is returned; 61 when register 1 is still
// invalid (the values are delivered all the same).
ToolErrorCode ReadFwStatusRegisterSet(u32 registers[kFwStatusRegisterCount]);

// Zeroes the six outputs and reads the set; with print non-zero each
// register is printed ("FW Status Register%d: 0x%08lX"). 3 for a missing
// pointer or a read error, 61 for an invalid register 1; the registers are
// returned even then.
ToolErrorCode ReadFwStatus(u32* r1, u32* r2, u32* r3, u32* r4, u32* r5, u32* r6, u32 print);

// One register of the set. 3 for a missing value or a register outside
// 1-6; 61 when register 1 is invalid; a read error is returned.
ToolErrorCode ReadSpecificFwStatusRegValue(u8 reg, u32* value);

// Phase (register 2 bits 28-31) and phase status (bits 16-23); with verbose
// output the phase is printed with its name. Both are 0 on failure.
ToolErrorCode GetOrakState(u8* state, u8* status);

// 280 in recovery, 218 for a mode of operation from 2 to 5, else 0; the
// read errors (61 for an invalid register 1) first.
ToolErrorCode IsOrakAlive();
// 280 in recovery, 198 when mode-of-operation bits 16, 17 or 19 are set,
// else 0; the read errors (61 for an invalid register 1) first.
ToolErrorCode IsOpCodeNormal();
// 289 (printed) when register 2 shows phase 3 with status 0x28, else 0.
ToolErrorCode IsPhaseInBringUp(u32 register2);
// Register 6 bit 30: fuses and configuration committed.
ToolErrorCode FusesCommittedState(u32* committed);

// The multi-line decoded report of registers 1, 2, 3, 4 and 6. On entry
// size is the text buffer's size, on success the report's length. 3 for a
// missing pointer, a buffer too small for the report (size 0 then), or a
// line that failed to build (the rest of the report is delivered).
ToolErrorCode DecodeFWStatus(u32 r1, u32 r2, u32 r3, u32 r4, u32 r6, char* text, u64* size);

// The -FWSTS command: reads the set (a failure prints and returns 61) and,
// with print non-zero, prints the registers and the decoded report.
ToolErrorCode ExecuteFwstsCmd(u32 print);
