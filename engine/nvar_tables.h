// Configuration variables (NVARs) and fuse states (FPFs) kept as files in the
// engine's own file system. Each table entry names an engine file, the bits
// of that file that hold one setting, how its value is shown and on which
// platforms it applies; the header tables describe the files themselves.
#pragma once

#include "framework/tool_types.h"

constexpr u32 kOrakFilePathSize = 64;
constexpr u32 kOrakFileNameSize = 85;
constexpr u32 kOrakFileAlternateNameSize = 170;
constexpr u32 kOrakFileValueCount = 30;
constexpr u32 kOrakFileValueNameSize = 30;

// One engine file.
struct OrakFileHeader {
  u32 fileId;
  char path[kOrakFilePathSize];  // sent in the file requests
  u32 virtualFileId;             // not used by these tools
  u64 sizeInBits;
};

// One variable or fuse.
struct OrakFileEntry {
  u32 fileId;              // selects the header
  OrakFileHeader* header;  // null until InitVarsTable / InitFpfsTable link it
  u32 itemId;              // 100: the whole file or its first item
  char name[kOrakFileNameSize];
  char alternateName[kOrakFileAlternateNameSize];
  char shortName[kOrakFileNameSize];
  u32 byteOffset;  // of the setting in its file
  u64 bitLength;
  u32 bitOffset;  // from the byte offset
  u32 valueKind;  // kOrakValue*
  u8 valueCodes[kOrakFileValueCount];
  // Name k belongs to code k; the list ends at the first empty name.
  char valueNames[kOrakFileValueCount][kOrakFileValueNameSize];
  char alternateValueNames[kOrakFileValueCount][kOrakFileValueNameSize];
  char secondValueNames[kOrakFileValueCount][kOrakFileValueNameSize];  // fuse display
  u8 flags;                                                            // kOrakFlag*
  // Eligibility masks, in the order CheckEligibility takes them.
  u64 required1;
  u64 required2;
  u64 excluded1;
  u64 excluded2;
  u32 contextMask;  // bit 0: shown by the information tool's lists
};

// Value kinds.
constexpr u32 kOrakValueNumber = 0;  // number or bytes
constexpr u32 kOrakValueText = 1;
constexpr u32 kOrakValueGpio = 2;
constexpr u32 kOrakValueRaw = 4;

// Entry flags.
constexpr u8 kOrakFlagFuse = 0x01;            // every gFpfs entry
constexpr u8 kOrakFlagRestrictedList = 0x02;  // listed in the restricted list
constexpr u8 kOrakFlagNeverListed = 0x04;
constexpr u8 kOrakFlagHidden = 0x08;    // left out of the all-variables display
constexpr u8 kOrakFlagBitField = 0x10;  // a bit field inside a larger file
constexpr u8 kOrakFlagDigest = 0x20;    // the engine keeps a 32-byte digest

// File ids with a meaning of their own.
constexpr u32 kOrakPolicyFileId = 100;  // 55 records of 12 bytes
constexpr u32 kOrakPolicyRecordCount = 55;
constexpr u32 kOrakItemWhole = 100;

// Table numbers of the lookups.
constexpr u32 kOrakTableFuses = 0;
constexpr u32 kOrakTableVariables = 1;
constexpr u32 kOrakTableBoth = 2;

// "The ORAK File Component requested, File Name is not valid for this operation."
constexpr u32 kErrOrakFileNotFound = 58;

constexpr u32 nvarsListSize = 102;
constexpr u32 fpfsListSize = 43;
constexpr u32 nvarsFilesListSize = 45;
constexpr u32 fpfsFilesListSize = 35;

extern OrakFileHeader gNvarsHeaders[nvarsFilesListSize];
extern OrakFileHeader gFpfsHeaders[fpfsFilesListSize];
extern OrakFileEntry gNvars[nvarsListSize];
extern OrakFileEntry gFpfs[fpfsListSize];

// Which tool runs decides what the initialisers do besides linking: the
// information tool shows entries under their alternate names (and, for the
// variables, alternate value names); the update tool keeps the stored ones.
// Set before InitVarsTable / InitFpfsTable; ResetOrakFileTables clears it.
void SetOrakFileAlternateNames(u32 informationTool);

// Puts both entry tables back as compiled (unlinked, stored names) and clears
// the alternate-name setting. Run at the start of a tool's run.
void ResetOrakFileTables();

// Link every entry to its header; 3 when an entry's file has no header (the
// entries after it stay unlinked). Each call starts again from the compiled
// tables, so a second run in one process sees what the first one saw.
ToolErrorCode InitVarsTable();
ToolErrorCode InitFpfsTable();

// 1 for the certificate hash files 126 to 128.
u32 IsHashedUpdatableVar(u32 fileId);
// 1 for a fuse that is not a bit field and whose bit length differs from its
// file's size (a security-version fuse).
u32 IsSvnFpf(const OrakFileEntry* entry);
// With fallBack 0 the short name as stored; otherwise the short name when it
// is set, else the name.
const char* GetOrakFileShortName(const OrakFileEntry* entry, u32 fallBack);

// Copy of the first entry whose name, or else short name, equals text
// ignoring case; table 2 searches the fuses first. 58 when none.
ToolErrorCode GetOrakFileEntryByName(const char* text, OrakFileEntry* out, u32 table);
// Copy of the first linked entry of that file id and item id; 58 when none.
ToolErrorCode GetOrakFileEntryByID(u32 fileId, u32 itemId, OrakFileEntry* out, u32 table);

// Sort order of two entries by name, ignoring case.
i32 CompareOrakFileNames(const OrakFileEntry* a, const OrakFileEntry* b);
void SortOrakFilesByName(OrakFileEntry** entries, u32 count);

// Byte dumps on the screen: rows of 16 bytes from start.
void OrakFileDisplayBuffer(const u8* bytes, u64 length, u32 start);
void DumpOrakFileBytes(const u8* bytes, u64 length, u32 start);

// Prints the names of the supported entries of table 0 (fuses) or 1
// (variables) whose context mask shares a bit with contextMask.
ToolErrorCode DisplaySupportedOrakFiles(u32 restrictedList, u32 table, u32 contextMask);
