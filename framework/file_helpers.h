// File helpers over the C library's buffered streams, with the write guard
// that keeps the tools from creating files in the root directory or, by bare
// name, in a system folder. Every function returns a tool error code; none
// prints anything.
#pragma once

#include <cstdio>

#include "framework/tool_types.h"

// Codes of the file helpers.
constexpr u32 kErrFileRead = 10;           // "Error occurred while reading the file."
constexpr u32 kErrWorkDirPath = 11;        // working directory cannot be read
constexpr u32 kErrWorkDirPermission = 12;  // working directory cannot be examined
constexpr u32 kErrFileOpenUnknown = 13;    // "An unknown error occurred while opening the file."
constexpr u32 kErrFileUnknown = 14;        // seek failures
constexpr u32 kErrFileWrite = 15;          // "Error occurred while writing to the file."
constexpr u32 kErrSystemFolder = 139;      // "Generating file in System Folder is not allowed"
constexpr u32 kErrFileSizeZero = 147;      // "File size is zero."
constexpr u32 kErrFileNotFound = 189;      // "File does not exist."
constexpr u32 kErrFileAccessDenied = 203;  // "Access was denied opening file."
constexpr u32 kErrFileTooBig = 617;        // "Input file is too big."

// Paths of this many characters or more are refused.
constexpr u64 kMaxFilePathLength = 256;

// The code of a failed open's error number: 189 no such file, 203 access
// denied, 13 anything else.
ToolErrorCode FileOpenErrorCode(int err);
// Writes all of data to a descriptor, again after an interrupted write; 15
// when a write fails or takes nothing.
ToolErrorCode FileWriteAll(int fd, const void* data, u64 length);

// writable = 1 when the working directory is a directory with the owner-write
// bit set.
ToolErrorCode CheckWritePermission(i32* writable);
// Kept for the output module's error-log writes; does nothing.
void SurpressFileAccessError(i32 on);
// The write guard: guarded = 1 for a file directly in the root directory or,
// for a bare file name, while the working directory is the root directory or
// one of the system folders.
ToolErrorCode IsSystemFolder(const char* path, i32* guarded);

// A writing mode ("w", "a", "r+" and their "+" and "b" forms) never writes
// through a name planted to redirect it: a symbolic link is refused (13), a
// name with a second hard link is emptied by "w" only as a new file of its
// own and refused by "a" and "r+" (13), "w" empties nothing that is not a
// regular file, and another user's file in a sticky directory anyone may
// write is refused (203), as the kernel's protected_regular rule does.
ToolErrorCode FileOpenChecked(const char* path, const char* mode, FILE** file);
ToolErrorCode FileOpen(const char* path, const char* mode, FILE** file);
// Creates or truncates a regular file for writing, as FileOpen with mode
// "w", but a file it creates is readable and writable by its owner only.
// Used for the logs, which root creates in the working directory.
ToolErrorCode FileOpenLogNoFollow(const char* path, FILE** file);
// Closes a non-empty stream; 15 when buffered data could not be written.
ToolErrorCode FileClose(FILE* file);

ToolErrorCode FileAppend(FILE* file, const void* data, u64 length);
ToolErrorCode FileWrite(FILE* file, const void* data, u32 length);
ToolErrorCode FileRead(FILE* file, void* buffer, u64 length, u64* read);
ToolErrorCode FileGetSize(FILE* file, u64* size);
ToolErrorCode FileAppendFormatStr(FILE* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

ToolErrorCode FileWritePath(const char* path, const void* data, u32 length);
ToolErrorCode FileReadToBuffer(const char* path, void* buffer, u64 length);
// Whole-file readers: the buffer is allocated zero-filled and belongs to the
// caller (release with free).
ToolErrorCode FileReadAllToBuffer(const char* path, u8** buffer, u64* size);
// The same for a file of at most maxSize bytes: a larger one gives 617 by
// its size alone, before any memory is taken or any byte read. The bytes
// are one content of the file: one written while it is read (its size,
// modification or change time moved) gives 10.
ToolErrorCode FileReadAllToBufferUpTo(const char* path, u8** buffer, u64* size, u64 maxSize);
ToolErrorCode FileReadAllToString(const char* path, char** text, u64* length);

ToolErrorCode FileExists(const char* path, i32* exists);
// Line-feed characters in the file plus one.
ToolErrorCode FileGetLinesAmount(const char* path, i32* lines);
