// Getters of the security rows: group identity and re-key state, keybox,
// replay-protected storage, hardware binding, the fuse source in use,
// anti-rollback and TCB security versions, the IOM, MG and ZUN partition
// states, the fuse enforcement policy, the SMLink0b address and the
// fuse-state dump. The getters themselves are declared with the others in
// feature_getters.h.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_getters.h"

// Sideband ports of the partition status registers: port 7 on chipsets
// whose chipset information carries 0 at byte 8, else port 0xC1.
constexpr u32 kPartitionStatusPortZero = 7;
constexpr u32 kPartitionStatusPort = 0xC1;
constexpr u32 kIomStatusOffset = 0x0C;
constexpr u32 kMgStatusOffset = 0x10;
constexpr u32 kZunStatusOffset = 0x14;
constexpr u32 kPartitionValidBit = 1u << 30;
constexpr u32 kPartitionDoneBit = 1u << 31;

// Enforcement-policy fuses (item 100 of each): the value is
// (policy 1 << 1) | policy 0.
constexpr u32 kEnforcementPolicy0FileId = 14;
constexpr u32 kEnforcementPolicy1FileId = 15;

// Flash offsets of the SMLink0b MCTP address word, by capability byte 1.
constexpr u32 kSmlink0bOffsetBit1 = 404;
constexpr u32 kSmlink0bOffsetBit0 = 420;
constexpr u32 kErrUnsupportedPlatform = 63;

// Anti-rollback SVN usage of the feature rows; the engine's "disabled".
constexpr u32 kArbSvnUsage = 3;
constexpr u32 kErrArbSvnDisabled = 616;

// The fuse-state dump: 256 data bytes behind an 8-byte header (result byte
// at 3, u32 data length at 4); the text is 64 lines of eight nibbles.
constexpr u8 kMcaCmdFuseDump = 0x13;
constexpr u32 kFuseDumpHeaderSize = 8;
constexpr u32 kFuseDumpDataSize = 256;
constexpr u32 kFuseDumpTextSize = 64 * 9;
constexpr u32 kFuseDumpTimeoutMs = 10000;
// Name of the dump file, formatted from the current UTC time.
constexpr char kFuseDumpNameFormat[] = "FpfState_%Y-%m-%d_%H-%M-%S.txt";
constexpr u32 kFuseDumpNameSize = 64;

// "0x%02X" of (policy 1 * 2) | policy 0 for a fuse source (0 engine copy,
// 1 UEP copy, 2 the fuses), or "Not set" when either read fails. 3 for a
// missing buffer, else the formatting error.
ToolErrorCode GetFpfEnforcementString(char* value, u32 source);

// The dump text of 256 data bytes: per 4 bytes one line, each byte as its
// low nibble then its high nibble. text holds kFuseDumpTextSize + 1 bytes.
void FormatFuseDump(const u8 data[kFuseDumpDataSize], char* text);
// 1 when a fuse outside the expected ones is blown (data bytes 112-115 and
// the low nibble of byte 35 are expected to be set).
u32 FuseDumpHasUnexpectedFuses(const u8 data[kFuseDumpDataSize]);
// Writes data to a new file in the working directory: never through a
// symbolic link and never over an existing file. 0, 3, 139 (write guard),
// the open errors of the file helpers (13 also for a name that exists
// already) or 15 when the data cannot be written (the file is removed
// again).
ToolErrorCode WriteNewFile(const char* path, const void* data, u32 length);
