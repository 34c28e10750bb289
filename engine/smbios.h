// The SMBIOS reader: the structure table that Linux exposes under
// /sys/firmware/dmi/tables, walked for the BIOS information strings (type
// 0), the engine BIOS extension's version (type 131) and the copy of the
// firmware status registers that the BIOS keeps in the OEM structure named
// by the "$OXU" group association (type 14).
#pragma once

#include "framework/tool_types.h"

extern const char* const kSmBiosEntryPointPath;  // "/sys/firmware/dmi/tables/smbios_entry_point"
extern const char* const kSmBiosTablePath;       // "/sys/firmware/dmi/tables/DMI"

constexpr u32 kSmBiosEntryPointMinLength = 31;
constexpr u32 kSmBiosEndOfTableType = 127;

// Codes of this module.
constexpr u32 kErrSmBiosMalformed = 6;    // the table's format is broken
constexpr u32 kErrSmBiosUnavailable = 7;  // no table, or nothing found in it
// Warning printed for a malformed table.
constexpr u32 kWarnSmBiosFormat = 6;

// Selectors of the BIOS information strings.
constexpr u32 kSmBiosBiosVendor = 0;
constexpr u32 kSmBiosBiosVersion = 1;
constexpr u32 kSmBiosReleaseDate = 2;

// Text from the first structure of the type that yields it: type 0 with
// one of the selectors above, type 131 (the selector is not used). 0 when
// text was produced; 3 for a missing text or size 0; 6 for a malformed
// table; 7 when the table cannot be used, nothing yields text or the type
// is neither 0 nor 131.
ToolErrorCode GetSmBiosData(u32 type, u32 selector, char* text, u32 size);

// The selected string of a type-0 structure. Returns the bytes copied with
// the terminating NUL, 0 when nothing was copied.
u32 GetSmBiosTableType0Data(const u8* structure, u32 structureSize, u32 formattedLength,
                            u32 selector, char* text, u32 size);

// "%d.%d.%d.%04d" from a type-131 structure whose product marker is
// "Velmo". Returns the text's length, 0 when nothing was produced.
u32 GetSmBiosTableType131Data(const u8* structure, u32 structureSize, u32 formattedLength,
                              u32 selector, char* text, u32 size);

// The six registers of the "OXU1" record. 0; 3 for a missing output or
// capacity 0 (counted in u32 slots; below 6 nothing can be copied); 7 when
// not found or when the table cannot be used.
ToolErrorCode GetFwStsFromSmBios(u32* registers, u32 capacity);
