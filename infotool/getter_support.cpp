#include "infotool/getter_support.h"

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <cstdarg>

#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/message_catalogue.h"
#include "framework/string_helpers.h"

namespace {

// The last number noted and the text it was noted for.
constexpr size_t kNumberTextSize = 64;
bool gHasNumber = false;
u64 gNumber = 0;
char gNumberText[kNumberTextSize];

// A format of one unsigned or decimal integer conversion alone: an optional
// "0x" before it, the flags "0" and "-", a width and a length; *hex for x
// and X.
bool IsSingleNumberFormat(const char* format, bool* prefixed, bool* hex) {
  const char* f = format;
  *prefixed = f[0] == '0' && (f[1] == 'x' || f[1] == 'X');
  if (*prefixed) f += 2;
  if (*f++ != '%') return false;
  while (*f == '0' || *f == '-') ++f;
  while (isdigit(static_cast<unsigned char>(*f))) ++f;
  while (*f == 'h' || *f == 'l' || *f == 'z' || *f == 'j') ++f;
  const char conversion = *f++;
  if (conversion == '\0' || strchr("diuxX", conversion) == nullptr || *f != '\0') return false;
  *hex = conversion == 'x' || conversion == 'X';
  return true;
}

// The number a text of such a format shows: blanks of the width around the
// digits, no sign; false for anything else or a number beyond 64 bits.
bool ReadNumberText(const char* text, bool prefixed, bool hex, u64* number) {
  const char* t = text;
  if (prefixed) {
    if (t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
    t += 2;
  }
  while (*t == ' ') ++t;
  const u64 base = hex ? 16 : 10;
  u64 result = 0;
  size_t digits = 0;
  for (; *t != '\0' && *t != ' '; ++t, ++digits) {
    const int c = static_cast<unsigned char>(*t);
    u64 digit = 0;
    if (isdigit(c)) {
      digit = static_cast<u64>(c - '0');
    } else if (hex && isxdigit(c)) {
      digit = static_cast<u64>(tolower(c) - 'a' + 10);
    } else {
      return false;
    }
    if (result > (UINT64_MAX - digit) / base) return false;
    result = result * base + digit;
  }
  while (*t == ' ') ++t;
  if (digits == 0 || *t != '\0') return false;
  *number = result;
  return true;
}

}  // namespace

void ClearValueNumber() {
  gHasNumber = false;
  gNumberText[0] = '\0';
}

void NoteValueNumber(const char* format, const char* text) {
  ClearValueNumber();
  bool prefixed = false;
  bool hex = false;
  if (format == nullptr || text == nullptr || strlen(text) >= kNumberTextSize ||
      !IsSingleNumberFormat(format, &prefixed, &hex) ||
      !ReadNumberText(text, prefixed, hex, &gNumber)) {
    return;
  }
  memcpy(gNumberText, text, strlen(text) + 1);
  gHasNumber = true;
}

bool ValueNumberOf(const char* text, u64* number) {
  if (!gHasNumber || text == nullptr || number == nullptr || strcmp(text, gNumberText) != 0) {
    return false;
  }
  *number = gNumber;
  return true;
}

ToolErrorCode SetValueText(char* value, const char* text) {
  ClearValueNumber();
  if (value == nullptr || text == nullptr) return kToolInternalError;
  return CopyStr(value, kFeatureValueSize, text);
}

ToolErrorCode SetValueCommon(char* value, u32 commonIndex) {
  return SetValueText(value, GetCommonString(commonIndex));
}

ToolErrorCode SetValueEnabled(char* value, u32 flag) {
  return SetValueCommon(value, flag != 0 ? kTextEnabled : kTextDisabled);
}

ToolErrorCode SetValueEnabledBy(char* value, ToolErrorCode (*query)(u32* flag)) {
  if (value == nullptr) return kToolInternalError;
  u32 flag = 0;
  const u32 status = query(&flag);
  if (status != kToolSuccess) return status;
  return SetValueEnabled(value, flag);
}

namespace {

ToolErrorCode FormatValueList(char* value, const char* format, va_list args) {
  ClearValueNumber();
  if (value == nullptr || format == nullptr) return kToolInternalError;
  // The framework's bounded formatter: the whole buffer, at most one
  // character less.
  const u32 status =
      ComposeStrFromList(value, kFeatureValueSize, kFeatureValueSize - 1, format, args);
  if (status == kToolSuccess) NoteValueNumber(format, value);
  return status;
}

}  // namespace

ToolErrorCode FormatValue(char* value, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const u32 status = FormatValueList(value, format, args);
  va_end(args);
  return status;
}

ToolErrorCode FormatValueCommon(char* value, u32 formatIndex, ...) {
  va_list args;
  va_start(args, formatIndex);
  const u32 status = FormatValueList(value, GetCommonString(formatIndex), args);
  va_end(args);
  return status;
}

ToolErrorCode EngineMgmtGetterRequest(const u8* request, u64 requestLength, u8* reply,
                                      u64 replySize, u64 minReply, u64* received) {
  if (request == nullptr || reply == nullptr || replySize < sizeof(MessageHeader)) {
    return kToolInternalError;
  }
  u64 got = replySize;
  // The header must be there before its result byte is read.
  u32 status = TavikCmdGuid(&GuidList[kGuidEngineMgmt], request, requestLength, reply, &got,
                            sizeof(MessageHeader), kGetterRequestTimeoutMs);
  if (status != kToolSuccess) return status;
  if (received != nullptr) *received = got;
  status =
      FwStatusToErrorCode(reinterpret_cast<const MessageHeader*>(reply)->Result, kFamilyEngineMgmt);
  if (status != kToolSuccess) return status;
  return got < minReply ? kErrTavikReplyLength : kToolSuccess;
}
