#include "engine/smbios.h"

#include <stdlib.h>
#include <string.h>

#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

const char* const kSmBiosEntryPointPath = "/sys/firmware/dmi/tables/smbios_entry_point";
const char* const kSmBiosTablePath = "/sys/firmware/dmi/tables/DMI";

namespace {

// Common texts.
constexpr u32 kTextFoundType = 65;  // "Found SM BIOS table type %d\n"
constexpr u32 kTextTableType = 66;  // "    Table Type %3d ( 0x %02X ) found, size of ..."
constexpr u32 kTextNoTable = 67;    // "SM BIOS table entry point structure not found\n"

// Entry point: the anchor and the u16 structure-table length at 0x16.
constexpr char kAnchor[] = "_SM_";
constexpr u32 kTableLengthOffset = 0x16;
// The 64-bit entry point, where the 32-bit one is absent: 24 bytes, the
// table's maximum size a u32 at 0x0C.
constexpr char kAnchor3[] = "_SM3_";
constexpr u32 kEntryPoint3Length = 24;
constexpr u32 kTableMaximumOffset = 0x0C;

constexpr u32 kHeaderLength = 4;

// BIOS information (type 0): string numbers of vendor, version and date.
constexpr u32 kType0MinLength = 21;
constexpr u32 kType0StringOffsets[3] = {4, 5, 8};

// Engine BIOS extension (type 131).
constexpr u32 kType131 = 131;
constexpr u32 kType131MarkerOffset = 0x38;
constexpr u32 kType131VersionOffset = 8;
constexpr u32 kType131VersionEnd = 16;
constexpr char kType131Marker[] = "Velmo";
constexpr u32 kVersionTextSize = 50;

// Group association (type 14) naming the firmware status structure.
constexpr u32 kTypeGroup = 14;
constexpr u32 kGroupMinSize = 7;
constexpr u32 kGroupNameOffset = 4;
constexpr u32 kGroupItemTypeOffset = 5;
constexpr char kFwStatusGroup[] = "$OXU";
constexpr u8 kNoItemType = 0xFF;

// Firmware status structure: layout version, record count, 25-byte records
// of a name string number and registers 1 to 6.
constexpr u32 kFwStatusMinLength = 5;
constexpr u32 kFwStatusVersionOffset = 4;
constexpr u32 kFwStatusCountOffset = 5;
constexpr u32 kFwStatusRecordsOffset = 6;
constexpr u32 kFwStatusRecordSize = 25;
constexpr u32 kFwStatusMaxRecords = 4;
constexpr u32 kFwStatusRegistersSize = 24;
constexpr char kFwStatusRecord[] = "OXU1";

struct SmBiosTable {
  u8* data = nullptr;
  u64 length = 0;
};

// Reads both files; 7 when either cannot be used. Nothing stays allocated on
// failure.
ToolErrorCode OpenTable(SmBiosTable* table) {
  u8* entry = nullptr;
  u64 entryLength = 0;
  if (FileReadAllToBuffer(kSmBiosEntryPointPath, &entry, &entryLength) != 0) {
    free(entry);
    return kErrSmBiosUnavailable;
  }
  bool is64 = false;
  if (entry != nullptr && entryLength >= kEntryPoint3Length &&
      memcmp(entry, kAnchor3, sizeof(kAnchor3) - 1) == 0) {
    is64 = true;
  } else if (entry == nullptr || entryLength < kSmBiosEntryPointMinLength ||
             memcmp(entry, kAnchor, sizeof(kAnchor) - 1) != 0) {
    free(entry);
    return kErrSmBiosUnavailable;
  }
  u64 announced = is64 ? GetLe32(entry + kTableMaximumOffset) : GetLe16(entry + kTableLengthOffset);
  free(entry);
  if (is64) TextOutput(kMessageVerbose, "SM BIOS 64-bit entry point \"%s\" used\n", kAnchor3);

  u8* data = nullptr;
  u64 length = 0;
  if (FileReadAllToBuffer(kSmBiosTablePath, &data, &length) != 0 || data == nullptr) {
    free(data);
    return kErrSmBiosUnavailable;
  }
  // The 32-bit entry point gives the table's length, the 64-bit one only
  // its maximum size.
  if (is64 ? (length == 0 || length > announced) : length != announced) {
    free(data);
    return kErrSmBiosUnavailable;
  }
  table->data = data;
  table->length = length;
  return 0;
}

void CloseTable(SmBiosTable* table) {
  free(table->data);
  table->data = nullptr;
  table->length = 0;
}

enum WalkStep { kWalkStructure, kWalkEnd, kWalkMalformed };

// A walk over the structures; each search starts its own.
struct Walk {
  const SmBiosTable* table;
  u64 position;  // start of the current structure
  u64 next;      // start of the one after it
  u32 size;      // formatted area, strings and the double NUL
  u8 type;
  u8 formatted;
  u8 reportedType;  // what the verbose trace last showed
  u8 reportedLength;
};

Walk StartWalk(const SmBiosTable* table) {
  Walk walk = {table, 0, 0, 0, 0, 0, 0xFF, 0};
  VerboseMessage(kTextTableType, 0xFF, 0xFF, 0, 0);
  return walk;
}

// Moves to the next structure and measures it.
WalkStep NextStructure(Walk* walk) {
  const u8* data = walk->table->data;
  u64 length = walk->table->length;
  u64 at = walk->next;
  if (at >= length) return kWalkEnd;
  // The header must be there, and the formatted area inside the table.
  if (length - at < kHeaderLength) return kWalkMalformed;
  u8 formatted = data[at + 1];
  if (formatted < kHeaderLength || formatted > length - at) return kWalkMalformed;
  // The double NUL that closes the string set, inside the table.
  u64 scan = at + formatted;
  while (scan + 1 < length && !(data[scan] == 0 && data[scan + 1] == 0)) ++scan;
  if (scan + 1 >= length) return kWalkMalformed;

  walk->position = at;
  walk->type = data[at];
  walk->formatted = formatted;
  walk->size = static_cast<u32>(scan + 2 - at);
  walk->next = scan + 2;
  if (walk->type != walk->reportedType || walk->formatted != walk->reportedLength) {
    walk->reportedType = walk->type;
    walk->reportedLength = walk->formatted;
    VerboseMessage(kTextTableType, walk->type, walk->type, walk->formatted, walk->formatted);
  }
  return walk->type == kSmBiosEndOfTableType ? kWalkEnd : kWalkStructure;
}

// String number n (from 1) of a structure, or nullptr when it has no such
// string; the string's NUL lies inside the structure.
const char* FindString(const u8* structure, u32 structureSize, u32 formattedLength, u32 n) {
  if (n == 0 || formattedLength >= structureSize) return nullptr;
  u32 at = formattedLength;
  for (u32 index = 1; at < structureSize && structure[at] != 0; ++index) {
    const void* end = memchr(structure + at, 0, structureSize - at);
    if (end == nullptr) return nullptr;
    if (index == n) return reinterpret_cast<const char*>(structure + at);
    at = static_cast<u32>(static_cast<const u8*>(end) - structure) + 1;
  }
  return nullptr;
}

const u8* Current(const Walk& walk) { return walk.table->data + walk.position; }

}  // namespace

u32 GetSmBiosTableType0Data(const u8* structure, u32 structureSize, u32 formattedLength,
                            u32 selector, char* text, u32 size) {
  if (structure == nullptr || text == nullptr || size == 0) return 0;
  if (structureSize <= kType0MinLength || formattedLength <= kType0MinLength) return 0;
  if (formattedLength > structureSize) return 0;
  memset(text, 0, size);
  if (selector >= sizeof(kType0StringOffsets) / sizeof(kType0StringOffsets[0])) return 0;
  u32 number = structure[kType0StringOffsets[selector]];
  if (number == 0) return 0;
  const char* found = FindString(structure, structureSize, formattedLength, number);
  if (found == nullptr) return 0;
  size_t length = strlen(found);
  if (length + 1 >= size) return 0;
  memcpy(text, found, length + 1);
  return static_cast<u32>(length + 1);
}

u32 GetSmBiosTableType131Data(const u8* structure, u32 structureSize, u32 formattedLength,
                              u32 selector, char* text, u32 size) {
  (void)selector;
  if (structure == nullptr || text == nullptr || structureSize == 0 || formattedLength == 0 ||
      size == 0) {
    return 0;
  }
  // The marker must end inside the structure and the version lie in its
  // formatted area.
  if (structureSize <= kType131MarkerOffset || formattedLength < kType131VersionEnd ||
      formattedLength > structureSize) {
    return 0;
  }
  const u8* marker = structure + kType131MarkerOffset;
  if (memchr(marker, 0, structureSize - kType131MarkerOffset) == nullptr) return 0;
  if (Compare(reinterpret_cast<const char*>(marker), kType131Marker) != 0) return 0;

  u16 version[4];
  memcpy(version, structure + kType131VersionOffset, sizeof(version));
  char composed[kVersionTextSize] = {};
  if (ComposeStr(composed, sizeof(composed), sizeof(composed) - 1, "%d.%d.%d.%04d", version[0],
                 version[1], version[2], version[3]) != 0) {
    return 0;
  }
  memset(text, 0, size);
  size_t length = strlen(composed);
  if (length > size - 1) length = size - 1;
  memcpy(text, composed, length);
  return static_cast<u32>(strlen(text));
}

ToolErrorCode GetSmBiosData(u32 type, u32 selector, char* text, u32 size) {
  if (text == nullptr || size == 0) return kToolInternalError;
  SmBiosTable table;
  if (OpenTable(&table) != 0) {
    VerboseMessage(kTextNoTable);
    return kErrSmBiosUnavailable;
  }
  Walk walk = StartWalk(&table);
  u32 result = kErrSmBiosUnavailable;
  for (;;) {
    WalkStep step = NextStructure(&walk);
    if (step == kWalkMalformed) {
      WarningMessage(kWarnSmBiosFormat);
      result = kErrSmBiosMalformed;
      break;
    }
    if (step == kWalkEnd) {
      VerboseMessage(kTextNoTable);
      break;
    }
    if (walk.type != type) continue;
    if (type == 0) {
      if (GetSmBiosTableType0Data(Current(walk), walk.size, walk.formatted, selector, text, size) !=
          0) {
        result = 0;
        break;
      }
    } else if (type == kType131) {
      if (GetSmBiosTableType131Data(Current(walk), walk.size, walk.formatted, selector, text,
                                    size) != 0) {
        result = 0;
        break;
      }
    } else {
      NormalMessage(kTextFoundType, static_cast<int>(type));
      break;
    }
  }
  CloseTable(&table);
  return result;
}

ToolErrorCode GetFwStsFromSmBios(u32* registers, u32 capacity) {
  if (registers == nullptr || capacity == 0) return kToolInternalError;
  SmBiosTable table;
  if (OpenTable(&table) != 0) return kErrSmBiosUnavailable;

  // The group association named "$OXU" tells which OEM type holds the copy.
  bool haveTarget = false;
  u8 target = 0;
  Walk walk = StartWalk(&table);
  for (;;) {
    WalkStep step = NextStructure(&walk);
    if (step == kWalkMalformed) WarningMessage(kWarnSmBiosFormat);
    if (step != kWalkStructure) break;
    if (walk.type != kTypeGroup || walk.size <= kGroupMinSize ||
        walk.formatted <= kGroupItemTypeOffset) {
      continue;
    }
    const u8* s = Current(walk);
    const char* name = FindString(s, walk.size, walk.formatted, s[kGroupNameOffset]);
    if (name == nullptr || Compare(name, kFwStatusGroup) != 0) continue;
    if (s[kGroupItemTypeOffset] == kNoItemType) continue;
    target = s[kGroupItemTypeOffset];
    haveTarget = true;
    break;
  }
  if (!haveTarget) {
    CloseTable(&table);
    return kErrSmBiosUnavailable;
  }

  walk = StartWalk(&table);
  for (;;) {
    WalkStep step = NextStructure(&walk);
    if (step == kWalkMalformed) WarningMessage(kWarnSmBiosFormat);
    if (step != kWalkStructure) break;
    if (walk.type != target) continue;
    const u8* s = Current(walk);
    u32 count = walk.formatted > kFwStatusMinLength ? s[kFwStatusCountOffset] : 0;
    if (walk.formatted <= kFwStatusMinLength || s[kFwStatusVersionOffset] != 1 || count < 1 ||
        count > kFwStatusMaxRecords ||
        static_cast<u64>(capacity) * sizeof(u32) < kFwStatusRegistersSize) {
      continue;
    }
    for (u32 i = 0; i < count; ++i) {
      u32 record = kFwStatusRecordsOffset + kFwStatusRecordSize * i;
      // Only records that lie inside the formatted area are read.
      if (record + kFwStatusRecordSize > walk.formatted) break;
      const char* name = FindString(s, walk.size, walk.formatted, s[record]);
      if (name == nullptr || Compare(name, kFwStatusRecord) != 0) continue;
      memcpy(registers, s + record + 1, kFwStatusRegistersSize);
      CloseTable(&table);
      return 0;
    }
  }
  VerboseMessage(kTextNoTable);
  CloseTable(&table);
  return kErrSmBiosUnavailable;
}
