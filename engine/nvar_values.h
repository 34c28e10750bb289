// Reading configuration variables and fuse states from the engine's file
// system over the MCA client, turning the bits of one entry into a value,
// and showing, returning or comparing that value. Also the requests that
// change values (modify a variable's bits, commit fuses), which no command of
// the tools sends.
#pragma once

#include <cstdio>

#include "engine/engine_queries.h"
#include "engine/nvar_tables.h"
#include "engine/tavik_transport.h"
#include "framework/tool_types.h"

// MCA file requests: group 0x0A and these commands.
constexpr u8 kMcaGroup = kGroupMca;
constexpr u8 kMcaFileInfo = 1;
constexpr u8 kMcaReadFile = 2;
constexpr u8 kMcaWriteFile = 3;
constexpr u8 kMcaCommitVariables = 4;
constexpr u8 kMcaCommitFuses = 6;
constexpr u32 kMcaFileInfoLength = 69;   // header, path[64], flags
constexpr u32 kMcaReadFileLength = 77;   // header, path[64], offset, size, flags
constexpr u32 kMcaWriteFileLength = 77;  // as read, then the data bytes
constexpr u32 kMcaTimeoutMs = kTavikMcaTimeoutMs;
// Status map family of the MCA replies.
constexpr u32 kMcaStatusFamily = kFamilyMca;

// Read-file flags.
constexpr u8 kMcaReadDigest = 0x01;
constexpr u8 kMcaReadSourceShift = 2;  // bits 3:2: 0 engine copy, 1 UEP copy, 2 fuses
constexpr u8 kMcaReadRetryBit = 0x10;

// Value sources.
constexpr u32 kOrakSourceEngine = 0;
constexpr u32 kOrakSourceUep = 1;
constexpr u32 kOrakSourceFuse = 2;

// One read-file request on the wire (little-endian, packed).
#pragma pack(push, 1)
struct McaReadFileRequest {
  u8 group;
  u8 command;
  u8 reserved;
  u8 result;
  char path[kOrakFilePathSize];
  u32 offset;
  u32 dataSize;
  u8 flags;
};
#pragma pack(pop)
static_assert(sizeof(McaReadFileRequest) == kMcaReadFileLength, "read request layout");

// The value of one variable or fuse (520 bytes, caller-owned, zeroed).
struct OrakFileValueRecord {
  u8 valueType;  // 1 text, 0 otherwise
  u8 length;     // in bytes
  u8 spare[2];
  u8 value[4];  // the first one, two or four bytes of a number
  char text[512];
};
static_assert(sizeof(OrakFileValueRecord) == 520, "value record layout");
constexpr u32 kOrakValueRecordSize = sizeof(OrakFileValueRecord);

// Output modes of the display steps.
constexpr u32 kOrakModeScreen = 0;
constexpr u32 kOrakModeVarFile = 1;
constexpr u32 kOrakModeCompareBytes = 2;
constexpr u32 kOrakModeCompareText = 3;
constexpr u32 kOrakModeRecord = 4;

// Codes of this module.
constexpr u32 kErrOrakVarGetFailed = 48;     // "Failed getting variable \"%s\" value."
constexpr u32 kErrOrakCorporateOnly = 49;    // supported on the corporate SKU only
constexpr u32 kErrFpfCompareFailed = 57;     // "The FPF compare failed."
constexpr u32 kErrOrakFileSizeZero = 147;    // "File size is zero."
constexpr u32 kErrFpfNotWritten = 273;       // "FPF is not written."
constexpr u32 kErrOrakUnexpectedSize = 288;  // unexpected size found in the file
constexpr u32 kErrOrakNotSupported = 310;    // not supported on this platform
constexpr u32 kErrOrakValueFormat = 312;     // "Test required value format is not valid."
constexpr u32 kErrVarCompareFailed = 322;    // "The VAR compare failed."

// The variable output file of mode 1; never opened by these tools.
extern FILE* gVarFileHandle;

// One read-file request for an entry on a connected MCA client. On entry
// *replyLength is the reply buffer's size; on success it is the value's
// length in bytes (the record's value for a policy record read without an
// explicit size) and the reply buffer holds the reply.
ToolErrorCode ReadOrakFileChunk(const OrakFileEntry* entry, TavikHandle* client, u8* reply,
                                u64* replyLength, u32 source, u32 tryRetryBitFirst,
                                u64 explicitSize);

// The value of an entry from its file data, into a value record.
ToolErrorCode OrakFileRetrieveData(const OrakFileEntry* entry, const u8* data, u64 dataSize,
                                   OrakFileValueRecord* out, void* spare, u64 ignored);

// The generic steps: mode 0 screen, 1 variable file, 2 compare with the bytes
// in buffer, 3 compare with the text in buffer, 4 value record into buffer.
ToolErrorCode FormatOrakFileValue(const OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                  void* buffer, u64 bufferLength, u32 hashedOutput);
// The same steps on the data a value handler has rearranged.
ToolErrorCode OrakFileDisplayCompare(const OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                     void* buffer, u64 bufferLength, u32 hashedOutput);

// Hands a read reply to the handler of its file id.
ToolErrorCode ProcessOrakFileValue(OrakFileEntry* entry, u32 mode, const u8* reply, void* buffer,
                                   u64 bufferLength, u32 hashedOutput);

// Reads one entry and shows it (mode 0), writes it to the variable file
// (mode 1) or returns it as a value record in buffer (mode 4). The entry is
// not changed.
ToolErrorCode RetrieveOrakFileData(const OrakFileEntry* entry, void* buffer, u32 source,
                                   u32 printFailure, u32 mode, u32 hashedOutput);
ToolErrorCode RetrieveOrakFileDataByID(u32 fileId, u32 itemId, void* buffer, u32 source,
                                       u32 printFailure, u32 mode, u32 hashedOutput);
ToolErrorCode RetrieveOrakFileDataByName(const char* text, void* buffer, u32 source,
                                         u32 printFailure, u32 mode, u32 hashedOutput);

// Reads an entry and compares it with the required bytes (textCompare 0) or
// text (1); 57 for a fuse and 322 for a variable that does not match.
ToolErrorCode OrakFileCompareValue(u32 fileId, u32 itemId, OrakFileValueRecord* out,
                                   const void* required, u64 requiredLength, u32 textCompare,
                                   u32 source);
ToolErrorCode OrakFileCompareValueByID(u32 fileId, u32 itemId, OrakFileValueRecord* out,
                                       const void* required, u64 requiredLength, u32 textCompare,
                                       u32 source);
// Compares an entry's value with a value the user typed.
ToolErrorCode CompareFileValueRequiredValue(const OrakFileEntry* entry, const char* required,
                                            OrakFileValueRecord* out, u32 source);

u32 OrakFileHasValidStringValueAt(const OrakFileEntry* entry, u32 index);
u32 OrakFileHasValidStringValue(const OrakFileEntry* entry);

// Writes new bits for one entry (the low bits of newValue).
ToolErrorCode OrakFileModifyValue(const OrakFileEntry* entry, const u8* newValue);
// The digest step: not available in this build, always 3.
ToolErrorCode OrakFileHashDataBuffer(OrakFileValueRecord* record, void* spare, const u8* data);
// Commit-fuses request; bit 0 of flags selects the full commit.
ToolErrorCode CommitFpfs(u32 flags);
