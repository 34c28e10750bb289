// What the feature getters share: writing the value text into the 4096-byte
// value buffer (at most 4095 characters), the catalogue's value texts, and
// the engine-management request that several getters send of their own.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_getters.h"

// Common texts the getters use as values.
constexpr u32 kTextUnknown = 40;        // "Unknown"
constexpr u32 kTextNotPresent = 105;    // "NOT PRESENT"
constexpr u32 kTextInUseFpf = 104;      // "*In Use" under the FPF column
constexpr u32 kTextNotAvailable = 106;  // "Not Available"
constexpr u32 kTextInUseUep = 108;      // "*In Use" under the UEP column
constexpr u32 kTextNotSet = 110;        // "Not set"
constexpr u32 kTextHex = 118;           // "%X"
constexpr u32 kTextEnabled = 119;       // "Enabled"
constexpr u32 kTextDisabled = 120;      // "Disabled"
constexpr u32 kTextYes = 121;           // "Yes"
constexpr u32 kTextNo = 122;            // "No"
constexpr u32 kTextHex32 = 125;         // "0x%08X"
constexpr u32 kTextUnsupported = 142;   // "Unsupported"

// Engine-management requests of the getters wait this long for the reply.
constexpr u32 kGetterRequestTimeoutMs = 10000;
// Room for the reply of such a request; the engine's replies are short.
constexpr u64 kGetterReplySize = 256;

// The value text. 3 for a missing buffer or text, the copy's error for a
// text that does not fit.
ToolErrorCode SetValueText(char* value, const char* text);
// A common text as the value (copied, not used as a format).
ToolErrorCode SetValueCommon(char* value, u32 commonIndex);
// "Enabled" for a non-zero flag, else "Disabled".
ToolErrorCode SetValueEnabled(char* value, u32 flag);
// The flag a yes/no query answers, as SetValueEnabled; the query's error
// when it fails.
ToolErrorCode SetValueEnabledBy(char* value, ToolErrorCode (*query)(u32* flag));
// The value formatted, bounded by the buffer (the formatter's error on
// failure).
ToolErrorCode FormatValue(char* value, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// As FormatValue with a common text as the format.
ToolErrorCode FormatValueCommon(char* value, u32 formatIndex, ...);

// The number behind a value text, for the machine-readable output. A text
// formatted from one number alone (a format of a single integer conversion,
// with at most a "0x" before it, such as "%X", "0x%08X" or "%d") is noted
// with that number, read back from the text in the format's base: the value
// helpers above note their texts, the list displays note theirs. Every value
// helper and ClearValueNumber forget the last one.
void ClearValueNumber();
void NoteValueNumber(const char* format, const char* text);
// The number noted for this exact text; false when none.
bool ValueNumberOf(const char* text, u64* number);

// One request of the 4-byte header to the engine-management client: the
// reply's result byte mapped with the engine-management family, then a
// reply of fewer than minReply bytes is 240. *received (may be null) is the
// reply's length; the buffer's bytes past it are zero.
ToolErrorCode EngineMgmtGetterRequest(const u8* request, u64 requestLength, u8* reply,
                                      u64 replySize, u64 minReply, u64* received);
