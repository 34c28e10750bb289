// String, memory and conversion helpers over the bounded functions.

#include "framework/string_helpers.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/bounded.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDecDigit(char c) { return c >= '0' && c <= '9'; }

// Callers must have passed c through IsHexDigit first, since anything outside the first two ranges
// is treated as an upper-case digit. 'b' gives 1 + 10 = 11.
u8 HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<u8>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<u8>(c - 'a' + 10);
  }
  return static_cast<u8>(c - 'A' + 10);
}

// White space as the C locale knows it.
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An empty text may be passed: the test stops at its terminator and text[1] is not read.
bool HasHexPrefix(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

}  // namespace

// ---------------------------------------------------------------------------
// Formatting and string wrappers

ToolErrorCode ComposeStrFromList(char* buffer, u64 size, u64 maxCount, const char* format,
                                 va_list args) {
  if (buffer == nullptr || format == nullptr) {
    return kToolInternalError;
  }
  if (size == 0 || maxCount == 0) {
    return kErrSafeInvalidSize;
  }
  // The text is cut to fit the buffer; only an empty result or a formatting
  // error fails.
  const int written = std::vsnprintf(buffer, size, format, args);
  // vsnprintf returns the length the whole text would have had, so a cut text gives a value of at
  // least size and still counts as success.
  if (written <= 0) {
    return kErrSafeComposeList;
  }
  return kToolSuccess;
}

ToolErrorCode ComposeStr(char* buffer, u64 size, u64 maxCount, const char* format, ...) {
  // Tested ahead of the pointers, so a null buffer with maxCount 8 and size 8 gives 42, not 3. A
  // size of 0 also ends here, as no maxCount lies below it.
  if (maxCount >= size) {
    return kErrSafeCompose;
  }
  if (buffer == nullptr || format == nullptr) {
    return kToolInternalError;
  }
  if (size == 0 || maxCount == 0) {
    return kErrSafeInvalidSize;
  }
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, size, format, args);
  // Ends the argument list before the result is judged, so both returns below leave it closed.
  va_end(args);
  if (written <= 0) {
    return kErrSafeCompose;
  }
  return kToolSuccess;
}

ToolErrorCode CopyStr(char* dest, u64 size, const char* src) {
  if (dest == nullptr || src == nullptr) {
    return kToolInternalError;
  }
  // The terminator needs a place too: 8 characters need a size of 9. A text that does not fit is
  // refused whole, before dest is touched.
  if (size == 0 || std::strlen(src) >= size) {
    return kErrSafeInvalidSize;
  }
  if (strcpy_s(dest, size, src) != kBoundedOk) {
    return kErrSafeStrCopy;
  }
  return kToolSuccess;
}

ToolErrorCode CopyStrN(char* dest, u64 size, const char* src, u64 count) {
  if (dest == nullptr || src == nullptr) {
    return kToolInternalError;
  }
  if (size == 0 || count == 0) {
    return kErrSafeInvalidSize;
  }
  // The fit is not tested beforehand as in CopyStr, so a text the bounded function refuses gives
  // 44 rather than 40.
  if (strncpy_s(dest, size, src, count) != kBoundedOk) {
    return kErrSafeStrCopy;
  }
  return kToolSuccess;
}

ToolErrorCode ConcatStr(char* dest, u64 size, const char* src) {
  if (dest == nullptr || src == nullptr) {
    return kToolInternalError;
  }
  if (size == 0) {
    return kErrSafeInvalidSize;
  }
  // size is handed on as the size of the whole buffer, not the room left after the text already in
  // dest, which must be terminated.
  if (strcat_s(dest, size, src) != kBoundedOk) {
    return kErrSafeStrConcat;
  }
  return kToolSuccess;
}

ToolErrorCode ConcatStrN(char* dest, u64 size, const char* src, u64 count) {
  if (dest == nullptr || src == nullptr) {
    return kToolInternalError;
  }
  // A count of 0 is an error here, not an append of nothing.
  if (size == 0 || count == 0) {
    return kErrSafeInvalidSize;
  }
  if (strncat_s(dest, size, src, count) != kBoundedOk) {
    return kErrSafeStrConcat;
  }
  return kToolSuccess;
}

ToolErrorCode TokenStr(TokenHolder* holder, char* text, const char* delimiters, void* context) {
  if (holder == nullptr || delimiters == nullptr || context == nullptr) {
    return kToolInternalError;
  }
  // strtok writes terminators into text, so it must be writable, and the token points into it.
  // When no token is left the holder gets null and the call still succeeds, so a loop must end on
  // the token, not on the code.
  holder->token = std::strtok(text, delimiters);
  return kToolSuccess;
}

i32 Compare(const char* a, const char* b) {
  // A missing text equals only another missing text.
  if (a == nullptr || b == nullptr) {
    // A missing text sorts before any other, even an empty one, so the sign can still be used for
    // ordering.
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  }
  return strcasecmp(a, b);
}

ToolErrorCode ByteCopy(void* dest, u64 destSize, const void* src, u64 count) {
  if (dest == nullptr || src == nullptr) {
    return kToolInternalError;
  }
  // A block larger than the destination is refused as a whole; nothing is copied in part.
  if (destSize < count) {
    return kErrSafeInvalidSize;
  }
  if (memcpy_s(dest, destSize, src, count) != kBoundedOk) {
    return kErrSafeMemCopy;
  }
  return kToolSuccess;
}

// ---------------------------------------------------------------------------
// Memory wrappers

void* ZelAllocateMemory(u64 size) { return std::malloc(size); }

// Failure comes back as null, not as an error code. The block is released with ZelFreeMemory.
void* ZelAllocateZeroMemory(u64 size) { return std::calloc(size, 1); }

void ZelFreeMemory(void* buffer) { std::free(buffer); }

void* ZelSetMemory(void* buffer, u32 value, u64 length) {
  if (buffer == nullptr) {
    return nullptr;
  }
  // Only the low byte of value is used: 0x1234 fills the buffer with 0x34.
  return std::memset(buffer, static_cast<int>(value & 0xFFu), length);
}

i32 ZelCompareMemory(const void* a, const void* b, u64 length) {
  // Comes before the null tests, so two null pointers are equal at any length, and a null pointer
  // equals anything at length 0.
  if (length == 0 || a == b) {
    return 0;
  }
  if (a == nullptr || b == nullptr) {
    return a == nullptr ? -1 : 1;
  }
  return std::memcmp(a, b, length);
}

// ---------------------------------------------------------------------------
// Converters and utilities

i32 NumIsValid(const char* text, i32 hexadecimal) {
  if (text == nullptr || text[0] == '\0') {
    return 0;
  }
  // The prefix is accepted, and dropped, in both modes.
  if (HasHexPrefix(text)) {
    text += 2;
    if (text[0] == '\0') {
      return 0;
    }
  }
  for (; *text != '\0'; ++text) {
    const char c = *text;
    // Spaces are passed over wherever they stand, so "12 34" is accepted.
    if (c == ' ') {
      continue;
    }
    // Dropping the prefix does not switch the mode: "0x12" passes as decimal, while "0x1F" fails
    // there at the F.
    if (hexadecimal != 0 ? !IsHexDigit(c) : !IsDecDigit(c)) {
      return 0;
    }
  }
  return 1;
}

// Counts characters without checking that they are digits. "0x123" gives 1 byte and 1 nibble, so a
// buffer for it needs the sum of both, 2 bytes.
ToolErrorCode HexStringLength(const char* text, u64* bytes, u64* oddNibble, i32 stripZeros) {
  if (text == nullptr || bytes == nullptr || oddNibble == nullptr) {
    return kToolInternalError;
  }
  u64 n = std::strlen(text);
  if (n == 0) {
    *bytes = 0;
    *oddNibble = 0;
    return kToolSuccess;
  }
  if (n == 1 && text[0] == '0') {
    *bytes = 0;
    *oddNibble = 1;
    return kToolSuccess;
  }
  if (HasHexPrefix(text)) {
    text += 2;
    n -= 2;
  }
  if (stripZeros != 0) {
    // Only the bare prefix (n is 0) or one digit is left here, so n itself is the nibble count.
    if (n <= 1) {
      *bytes = 0;
      *oddNibble = n;
      return kToolSuccess;
    }
    // A text of zeros keeps one.
    while (n > 1 && text[0] == '0') {
      ++text;
      --n;
    }
  }
  *bytes = n / 2;
  *oddNibble = n % 2;
  return kToolSuccess;
}

ToolErrorCode HexStringToBin(const char* text, u8* buffer, u64 bufferSize, i32 stripZeros) {
  if (text == nullptr || buffer == nullptr) {
    return kToolInternalError;
  }
  if (HasHexPrefix(text)) {
    text += 2;
  }
  u64 n = std::strlen(text);
  if (n == 0) {
    return kErrInvalidHexValue;
  }
  // Stripping comes before the size test, so "0x0001" fits a one-byte buffer with it and needs two
  // bytes without. The last digit stays even if it is 0.
  if (stripZeros != 0) {
    while (n > 1 && text[0] == '0') {
      ++text;
      --n;
    }
  }
  // All digits are checked before the first write, so a refused text leaves the buffer as it was.
  // Spaces are refused as well.
  for (u64 i = 0; i < n; ++i) {
    if (!IsHexDigit(text[i])) {
      return kErrInvalidHexValue;
    }
  }
  const u64 needed = (n + 1) / 2;
  if (needed > bufferSize) {
    return kErrInvalidDataSize;
  }
  // Right-aligned, most significant byte first: walk the digits from the end
  // and fill the buffer from its last byte backwards. Bytes in front of the
  // value are left alone.
  u64 out = bufferSize;
  u64 pos = n;
  // "ABC" in a 4-byte buffer puts 0xBC in byte 3 and 0x0A in byte 2; bytes 0 and 1 keep their
  // content. The size test above keeps out from running below 0.
  while (pos > 0) {
    u8 value = HexValue(text[pos - 1]);
    --pos;
    if (pos > 0) {
      value = static_cast<u8>(value | (HexValue(text[pos - 1]) << 4));
      --pos;
    }
    buffer[--out] = value;
  }
  return kToolSuccess;
}

ToolErrorCode HexListToBin(const char* text, u8* buffer, u64 bufferSize, u64* count) {
  if (count == nullptr || text == nullptr || buffer == nullptr) {
    return kToolInternalError;
  }
  if (text[0] == '\0') {
    return kErrInvalidHexValue;
  }
  // Leading spaces go, but never the last character.
  while (text[0] == ' ' && text[1] != '\0') {
    ++text;
  }
  // Checked in full first, so the loop below can call HexValue on any character that is not a
  // space.
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != ' ' && !IsHexDigit(*p)) {
      return kErrInvalidHexValue;
    }
  }
  u64 stored = 0;
  const char* p = text;
  while (*p != '\0') {
    if (*p == ' ') {
      ++p;
      continue;
    }
    u8 value;
    // This test also keeps a pair from taking in a space or the terminator: "A BC" is 0x0A, 0xBC.
    if (p[1] == '\0' || p[1] == ' ') {
      // A single digit is a byte of its own.
      value = HexValue(p[0]);
      ++p;
    } else {
      // Otherwise digits are taken pair by pair: "ABC" is 0xAB, 0x0C.
      value = static_cast<u8>((HexValue(p[0]) << 4) | HexValue(p[1]));
      p += 2;
    }
    // Found only while storing: the buffer then already holds the bytes that fitted, and count is
    // not written.
    if (stored >= bufferSize) {
      return kErrInvalidDataSize;
    }
    buffer[stored++] = value;
  }
  *count = stored;
  return kToolSuccess;
}

ToolErrorCode ConvertToRaw(const char* text, u64 bufferSize, u64* count, u8* buffer) {
  if (count == nullptr || buffer == nullptr || text == nullptr) {
    return kToolInternalError;
  }
  const bool isNumber = HasHexPrefix(text);
  const char* digits = isNumber ? text + 2 : text;
  if (digits[0] == '\0') {
    return kErrInvalidHexValue;
  }
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p != ' ' && !IsHexDigit(*p)) {
      return kErrInvalidHexValue;
    }
  }
  if (!isNumber) {
    return HexListToBin(text, buffer, bufferSize, count);
  }
  // A number is stored least significant byte first over the whole buffer.
  const u32 code = HexStringToBin(text, buffer, bufferSize, 1);
  if (code != kToolSuccess) {
    return code;
  }
  return SwitchEndian(buffer, bufferSize);
}

ToolErrorCode SwitchEndian(u8* buffer, u64 length) {
  if (buffer == nullptr) {
    return kToolInternalError;
  }
  // j stays one past the partner of i, so a length of 0 needs no j - 1 and ends at once. With an
  // odd length the middle byte stays in place.
  for (u64 i = 0, j = length; i + 1 < j; ++i, --j) {
    const u8 t = buffer[i];
    buffer[i] = buffer[j - 1];
    buffer[j - 1] = t;
  }
  return kToolSuccess;
}

char* Trim(char* text, i32 character) {
  if (text == nullptr || text[0] == '\0') {
    return text;
  }
  const char target = static_cast<char>(character);
  auto matches = [target](char c) { return target == ' ' ? IsWhiteSpace(c) : c == target; };
  // The first character is never cut from the end, only skipped below.
  for (u64 i = std::strlen(text) - 1; i > 0 && matches(text[i]); --i) {
    text[i] = '\0';
  }
  if (text[0] == '\0') {
    return text;
  }
  while (*text != '\0' && matches(*text)) {
    ++text;
  }
  return text;
}

ToolErrorCode StrChangeCase(char* text, u32 mode) {
  // An empty text is an error here, not a conversion of nothing.
  if (text == nullptr || text[0] == '\0' || mode > 1) {
    return kToolInternalError;
  }
  for (char* p = text; *p != '\0'; ++p) {
    // toupper and tolower are undefined for negative values other than EOF, which a plain char
    // above 0x7F can be.
    const int c = static_cast<unsigned char>(*p);
    *p = static_cast<char>(mode == 1 ? std::toupper(c) : std::tolower(c));
  }
  return kToolSuccess;
}
