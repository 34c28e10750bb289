// String, memory and conversion helpers. The string and memory wrappers check
// their arguments, do the work through the bounded functions or the C library
// and turn every failure into a tool error code:
//   3 missing pointer, 40 invalid size, 41 compose from list, 42 compose,
//   43 memory copy, 44 string copy, 45 string append;
// the hexadecimal converters add 282 (invalid data size) and 283 (invalid
// hex value).
#pragma once

#include <cstdarg>

#include "framework/tool_types.h"

constexpr u32 kErrSafeInvalidSize = 40;
constexpr u32 kErrSafeComposeList = 41;
constexpr u32 kErrSafeCompose = 42;
constexpr u32 kErrSafeMemCopy = 43;
constexpr u32 kErrSafeStrCopy = 44;
constexpr u32 kErrSafeStrConcat = 45;
constexpr u32 kErrInvalidDataSize = 282;
constexpr u32 kErrInvalidHexValue = 283;

// Formats into buffer, bounded by size. maxCount is only tested for 0. An
// empty result or a formatting error gives 41.
ToolErrorCode ComposeStrFromList(char* buffer, u64 size, u64 maxCount, const char* format,
                                 va_list args);
// As ComposeStrFromList, but maxCount must lie below size and its failures
// are 42.
ToolErrorCode ComposeStr(char* buffer, u64 size, u64 maxCount, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

ToolErrorCode CopyStr(char* dest, u64 size, const char* src);
ToolErrorCode CopyStrN(char* dest, u64 size, const char* src, u64 count);
ToolErrorCode ConcatStr(char* dest, u64 size, const char* src);
ToolErrorCode ConcatStrN(char* dest, u64 size, const char* src, u64 count);

// Holder of the current token of TokenStr; callers may pass any record whose
// first field is the token pointer.
struct TokenHolder {
  char* token;
};
// Next token of text (a null text continues the previous tokenisation). Uses
// the C library's single tokeniser state: single-threaded use only.
ToolErrorCode TokenStr(TokenHolder* holder, char* text, const char* delimiters, void* context);

// 0 when the texts are equal ignoring case.
i32 Compare(const char* a, const char* b);

ToolErrorCode ByteCopy(void* dest, u64 destSize, const void* src, u64 count);

void* ZelAllocateMemory(u64 size);
void* ZelAllocateZeroMemory(u64 size);
void ZelFreeMemory(void* buffer);
void* ZelSetMemory(void* buffer, u32 value, u64 length);
i32 ZelCompareMemory(const void* a, const void* b, u64 length);

// 1 when text is a number (an optional 0x prefix, then digits and spaces).
i32 NumIsValid(const char* text, i32 hexadecimal);
// Byte count and left-over nibble of a hexadecimal digit string.
ToolErrorCode HexStringLength(const char* text, u64* bytes, u64* oddNibble, i32 stripZeros);
// Writes the value of a hexadecimal number right-aligned, most significant
// byte first, ending at the buffer's last byte.
ToolErrorCode HexStringToBin(const char* text, u8* buffer, u64 bufferSize, i32 stripZeros);
// Parses a space-separated list of hexadecimal bytes.
ToolErrorCode HexListToBin(const char* text, u8* buffer, u64 bufferSize, u64* count);
// A 0x number (stored least significant byte first over the whole buffer) or
// a byte list.
ToolErrorCode ConvertToRaw(const char* text, u64 bufferSize, u64* count, u8* buffer);
ToolErrorCode SwitchEndian(u8* buffer, u64 length);
// Trims the character (any white space when it is a space) from both ends;
// returns a pointer into the same string.
char* Trim(char* text, i32 character);
// Mode 1 upper case, mode 0 lower case, in place.
ToolErrorCode StrChangeCase(char* text, u32 mode);
