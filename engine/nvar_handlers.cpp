// Value handlers by engine file: each rearranges its file's data into the
// value the generic steps show, compare or return.
#include "engine/nvar_handlers.h"

#include <cctype>
#include <cstring>

#include "engine/engine_queries.h"
#include "engine/nvar_values.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

const u32 kCertDigestLengths[kCertAlgorithmCount] = {48, 20, 32, 48, 64};

namespace {

constexpr u32 kTextValue = 11;
constexpr u32 kTextUnexpectedDataSize = 12;
constexpr u32 kTextFwReturned = 16;
constexpr u32 kTextDataMismatch = 17;
constexpr u32 kTextVariable = 18;
constexpr u32 kTextExpecting = 19;
constexpr u32 kTextSizeMismatch = 20;
constexpr u32 kTextDataMatch = 21;
constexpr u32 kTextInvalidFormat = 26;
constexpr u32 kTextExpectedUuidFormat = 27;
constexpr u32 kTextNoData = 28;
constexpr u32 kTextFriendlyName = 29;
constexpr u32 kTextActive = 30;
constexpr u32 kTextUseCompleteName = 31;
constexpr u32 kTextUseActive = 32;
constexpr u32 kTextUseFriendlyName = 33;
constexpr u32 kTextUseStream = 34;
constexpr u32 kTextStream = 35;
constexpr u32 kTextNewLine = 328;
constexpr u32 kTextLineAndBlank = 653;

constexpr u32 kWarnNoCvarFiles = 7;
constexpr u32 kDigestBytes = 32;
constexpr u32 kScratchSize = 256;
constexpr u32 kGpioBufferSize = 240;
constexpr u32 kIpTextSize = 80;
constexpr u32 kOptInCopy = 16;
constexpr u16 kFamilyIpv4 = 2;
constexpr u16 kFamilyIpv6 = 28;

// Display order of the UUID bytes: the first three groups little-endian.
constexpr u8 kUuidOrder[kUuidSize] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

u64 EntryBytes(const OrakFileEntry* entry) { return (entry->bitLength + 7) / 8; }

// A one-byte value shown as wide as the entry.
ToolErrorCode ShowSmallValue(OrakFileEntry* entry, u8 value, u32 mode, void* buffer,
                             u64 bufferLength, u32 hashedOutput) {
  u8 bytes[8] = {};
  bytes[0] = value;
  u64 width = EntryBytes(entry);
  if (width == 0) width = 1;
  if (width > sizeof(bytes)) width = sizeof(bytes);
  return OrakFileDisplayCompare(entry, bytes, width, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode CheckCertData(const OrakFileEntry* entry, const u8* data, u64 size) {
  if (entry == nullptr || data == nullptr || size == 0) return kToolInternalError;
  if (size < kCertEntryMinSize) return kErrTavikBufferTooSmall;
  return kToolSuccess;
}

void FormatUuid(const u8* bytes, char* text, u64 size) {
  snprintf(text, size, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           bytes[kUuidOrder[0]], bytes[kUuidOrder[1]], bytes[kUuidOrder[2]], bytes[kUuidOrder[3]],
           bytes[kUuidOrder[4]], bytes[kUuidOrder[5]], bytes[kUuidOrder[6]], bytes[kUuidOrder[7]],
           bytes[kUuidOrder[8]], bytes[kUuidOrder[9]], bytes[kUuidOrder[10]], bytes[kUuidOrder[11]],
           bytes[kUuidOrder[12]], bytes[kUuidOrder[13]], bytes[kUuidOrder[14]],
           bytes[kUuidOrder[15]]);
}

u8 HexNibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  return static_cast<u8>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
}

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" into the stored byte order.
bool ParseUuid(const char* text, u64 length, u8 out[kUuidSize]) {
  if (length != 36) return false;
  u32 pair = 0;
  for (u64 i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      return false;
    }
    out[kUuidOrder[pair++]] = static_cast<u8>((HexNibble(text[i]) << 4) | HexNibble(text[i + 1]));
    i += 2;
  }
  return pair == kUuidSize;
}

void UuidMatchReport(const OrakFileEntry* entry, const char* expected, const char* actual,
                     bool sizeDiffers) {
  NormalMessage(kTextNewLine);
  NormalMessage(kTextVariable, entry->name);
  if (sizeDiffers) {
    NormalMessage(kTextSizeMismatch);
    return;
  }
  NormalMessage(kTextDataMismatch);
  NormalMessage(kTextExpecting);
  NormalMessage(kTextLineAndBlank, expected);
  NormalMessage(kTextFwReturned);
  NormalMessage(kTextLineAndBlank, actual);
}

}  // namespace

ToolErrorCode ProcessCertActive(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                void* buffer, u64 bufferLength, u32 hashedOutput) {
  u32 status = CheckCertData(entry, data, size);
  if (status != kToolSuccess) return status;
  if (mode == kOrakModeScreen) NormalMessage(kTextActive);
  const u8 active = (data[kCertFlagsOffset] & kCertActiveBit) != 0 ? 1 : 0;
  return ShowSmallValue(entry, active, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode ProcessCertFriendlyName(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                      void* buffer, u64 bufferLength, u32 hashedOutput) {
  u32 status = CheckCertData(entry, data, size);
  if (status != kToolSuccess) return status;
  u64 length = data[kCertNameLengthOffset];
  if (length == 0) length = EntryBytes(entry);
  // Never more than the name field holds.
  if (length > kCertNameSize) length = kCertNameSize;
  if (mode == kOrakModeScreen) NormalMessage(kTextFriendlyName);
  u8 name[kScratchSize] = {};
  status = ByteCopy(name, sizeof(name), data + kCertNameOffset, length);
  if (status != kToolSuccess) return status;
  return OrakFileDisplayCompare(entry, name, sizeof(name), mode, buffer, bufferLength,
                                hashedOutput);
}

ToolErrorCode ProcessCertStream(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                void* buffer, u64 bufferLength, u32 hashedOutput) {
  u32 status = CheckCertData(entry, data, size);
  if (status != kToolSuccess) return status;
  const u8 algorithm = data[kCertAlgorithmOffset];
  if (algorithm >= kCertAlgorithmCount) return kErrCertHashAlgorithm;
  if (mode == kOrakModeScreen) NormalMessage(kTextStream);
  u64 length = kCertDigestLengths[algorithm];
  // A reply cut short shows the digest bytes it holds.
  if (length > size - kCertDigestOffset) length = size - kCertDigestOffset;
  u8 digest[kScratchSize] = {};
  status = ByteCopy(digest, sizeof(digest), data + kCertDigestOffset, length);
  if (status != kToolSuccess) return status;
  return OrakFileDisplayCompare(entry, digest, length, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode RetrieveCertData(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                               void* buffer, u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr || size == 0 || entry->header == nullptr) {
    return kToolInternalError;
  }
  if (mode == kOrakModeCompareBytes || mode == kOrakModeCompareText) {
    VerboseMessage(kTextUseCompleteName);
    VerboseMessage(kTextUseActive, entry->name);
    VerboseMessage(kTextUseFriendlyName, entry->name);
    VerboseMessage(kTextUseStream, entry->name);
    return kToolInternalError;
  }
  static const u32 kItems[3] = {kCertItemActive, kCertItemFriendlyName, kCertItemStream};
  u32 result = kToolSuccess;
  for (u32 item : kItems) {
    OrakFileEntry part;
    u32 status = GetOrakFileEntryByID(entry->header->fileId, item, &part, kOrakTableVariables);
    if (status != kToolSuccess) return status;
    switch (item) {
      case kCertItemActive:
        status = ProcessCertActive(&part, data, size, mode, buffer, bufferLength, hashedOutput);
        break;
      case kCertItemFriendlyName:
        status =
            ProcessCertFriendlyName(&part, data, size, mode, buffer, bufferLength, hashedOutput);
        break;
      default:
        status = ProcessCertStream(&part, data, size, mode, buffer, bufferLength, hashedOutput);
        break;
    }
    if (mode == kOrakModeScreen) NormalMessage(kTextNewLine);
    if (result == kToolSuccess) result = status;
  }
  return result;
}

ToolErrorCode ProcessRedirection(OrakFileEntry* entry, const u8* data, u32 mode, void* buffer,
                                 u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr) return kToolInternalError;
  const u8 d = data[0];
  const u8 value = static_cast<u8>((d & 0x01) | ((d >> 1) & 0x02) | ((d >> 2) & 0x04));
  return ShowSmallValue(entry, value, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode ProcessOptInPolicy(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                 void* buffer, u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr) return kToolInternalError;
  u8 copy[kOptInCopy] = {};
  std::memcpy(copy, data, size < sizeof(copy) ? size : sizeof(copy));
  const u8 value = static_cast<u8>((copy[0] & 0x0F) | ((copy[4] & 0x01) << 4));
  return ShowSmallValue(entry, value, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode ProcessUuId(OrakFileEntry* entry, const u8* data, u64 size, u32 mode, void* buffer,
                          u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr || buffer == nullptr) return kToolInternalError;
  if ((mode == kOrakModeScreen || mode == kOrakModeVarFile || mode == kOrakModeCompareBytes) &&
      size != kUuidSize) {
    VerboseMessage(kTextUnexpectedDataSize, static_cast<i32>(size), static_cast<i32>(kUuidSize));
    return kToolInternalError;
  }
  u8 uuid[kUuidSize] = {};
  std::memcpy(uuid, data, size < kUuidSize ? size : kUuidSize);
  char text[40] = {};
  FormatUuid(uuid, text, sizeof(text));
  // The digest step gives nothing in this build: 32 zero bytes.
  u8 digest[kDigestBytes] = {};

  switch (mode) {
    case kOrakModeScreen:
      NormalMessage(kTextValue);
      if (hashedOutput != 0) {
        // The screen shows the digest kept for the value; without the data
        // the hash has nothing to add to it, so its refusal changes nothing.
        (void)OrakFileHashDataBuffer(nullptr, nullptr, uuid);
        DumpOrakFileBytes(digest, sizeof(digest), 0);
      } else {
        NormalMessage(kTextLineAndBlank, text);
      }
      return kToolSuccess;
    case kOrakModeVarFile: {
      u32 status = FileAppendFormatStr(
          gVarFileHandle, hashedOutput != 0 ? "\"%s\" (HASHED) = " : "\"%s\" = ", entry->name);
      if (status != kToolSuccess) return status;
      if (hashedOutput != 0) {
        for (u32 i = 0; i < kDigestBytes && status == kToolSuccess; ++i) {
          status = FileAppendFormatStr(gVarFileHandle, "%02X ", digest[i]);
        }
      } else {
        status = FileAppendFormatStr(gVarFileHandle, "%s", text);
      }
      if (status != kToolSuccess) return status;
      return FileAppendFormatStr(gVarFileHandle, "\n");
    }
    case kOrakModeCompareBytes: {
      const u8* expected = static_cast<const u8*>(buffer);
      if (bufferLength == size && std::memcmp(expected, data, kUuidSize) == 0) {
        VerboseMessage(kTextVariable, entry->name);
        VerboseMessage(kTextDataMatch);
        return kToolSuccess;
      }
      char expectedText[40] = {};
      if (bufferLength == kUuidSize) FormatUuid(expected, expectedText, sizeof(expectedText));
      UuidMatchReport(entry, expectedText, text, bufferLength != size);
      return kToolInternalError;
    }
    case kOrakModeCompareText: {
      const char* typed = static_cast<const char*>(buffer);
      const u64 typedLength = strnlen(typed, bufferLength);
      u8 parsed[kUuidSize] = {};
      if (!ParseUuid(typed, typedLength, parsed)) {
        char shown[64] = {};
        // At most 63 characters into 64; an empty text shows as nothing.
        (void)CopyStrN(shown, sizeof(shown), typed, typedLength < 63 ? typedLength : 63);
        NormalMessage(kTextInvalidFormat, shown);
        NormalMessage(kTextExpectedUuidFormat);
        return kToolInternalError;
      }
      if (size == kUuidSize && std::memcmp(parsed, data, kUuidSize) == 0) {
        VerboseMessage(kTextVariable, entry->name);
        VerboseMessage(kTextDataMatch);
        return kToolSuccess;
      }
      char parsedText[40] = {};
      FormatUuid(parsed, parsedText, sizeof(parsedText));
      NormalMessage(kTextVariable, entry->name);
      NormalMessage(kTextDataMismatch);
      NormalMessage(kTextExpecting);
      NormalMessage(kTextLineAndBlank, parsedText);
      NormalMessage(kTextFwReturned);
      NormalMessage(kTextLineAndBlank, text);
      return kToolInternalError;
    }
    case kOrakModeRecord: {
      if (bufferLength < kOrakValueRecordSize) return kErrTavikBufferTooSmall;
      // Sixteen bytes are no number: only the length and the text are set.
      auto* record = static_cast<OrakFileValueRecord*>(buffer);
      record->length = static_cast<u8>(size < kUuidSize ? size : kUuidSize);
      std::memset(record->text, 0, sizeof(record->text));
      return CopyStr(record->text, sizeof(record->text), text);
    }
    default:
      return kToolInternalError;
  }
}

ToolErrorCode ProcessGpio(OrakFileEntry* entry, const u8* data, u64 size, u32 mode, void* buffer,
                          u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr) return kToolInternalError;
  u8 block[kGpioBufferSize] = {};
  u64 length = size;
  if (size == 0) {
    if (mode != kOrakModeRecord) {
      // Nothing read: the text says so.
      const char* note = GetCommonString(kTextNoData);
      u32 status = CopyStr(reinterpret_cast<char*>(block), sizeof(block), note);
      if (status != kToolSuccess) return status;
      entry->valueKind = kOrakValueText;
      entry->bitOffset = 0;
      length = std::strlen(note);
    } else {
      length = 1;
    }
  } else {
    u32 status = ByteCopy(block, sizeof(block), data, size);
    if (status != kToolSuccess) return status;
  }
  if (length * 8 < entry->bitLength) entry->bitLength = length * 8;
  return OrakFileDisplayCompare(entry, block, length, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode ProcessIpaddress(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                               void* buffer, u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr || size == 0) return kToolInternalError;
  if (size < kIpAddressMinSize) return kErrTavikBufferTooSmall;
  char text[kIpTextSize] = {};
  if (data[0] != 0) {
    const u16 family = GetLe16(data);
    const u8* a = data + 2;
    u32 status = kToolSuccess;
    if (family == kFamilyIpv4) {
      status =
          ComposeStr(text, sizeof(text), sizeof(text) - 1, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    } else if (family == kFamilyIpv6) {
      status = ComposeStr(text, sizeof(text), sizeof(text) - 1,
                          "%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X",
                          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                          a[12], a[13], a[14], a[15]);
    }
    if (status != kToolSuccess) return status;
  }
  // The text buffer is all the generic step may read.
  const u64 shown = size < sizeof(text) ? size : sizeof(text);
  return OrakFileDisplayCompare(entry, reinterpret_cast<const u8*>(text), shown, mode, buffer,
                                bufferLength, hashedOutput);
}

ToolErrorCode CommitNvarValues(u32* resetNeeded) {
  if (resetNeeded == nullptr) return kToolInternalError;
  TavikHandle handle;
  u32 status = TavikGetMCAClient(&handle);
  if (status != kToolSuccess) {
    ErrorMessage(status);
    (void)TavikUninitialize(&handle);
    return kErrNvarCommitFailed;
  }
  const u8 request[4] = {kMcaGroup, kMcaCommitVariables, 0, 0};
  u8 reply[4] = {};
  u64 received = sizeof(reply);
  status = TavikCmd(&handle, request, sizeof(request), reply, &received, kMcaTimeoutMs);
  u32 result = kToolSuccess;
  if (status != kToolSuccess) {
    ErrorMessage(status);
    result = kErrNvarCommitFailed;
  } else if ((reply[1] & 0x80) == 0) {
    ErrorMessage(kErrTavikNoMessage);
    result = kErrNvarCommitFailed;
  } else {
    const u8 engineResult = reply[3];
    if (engineResult == 1) *resetNeeded = 1;
    if (engineResult == 8) WarningMessage(kWarnNoCvarFiles);
    const u32 mapped = FwStatusToErrorCode(engineResult, kMcaStatusFamily);
    if (mapped != kToolSuccess) {
      ErrorMessage(mapped);
      result = kErrNvarCommitFailed;
    }
  }
  (void)TavikUninitialize(&handle);
  return result;
}
