// Engine file requests over the MCA client and the generic value steps:
// extraction of an entry's bits, the screen display, the variable-file
// output, the byte and text compares and the value record.
#include "engine/nvar_values.h"

#include <cstring>
#include <string>

#include "engine/engine_queries.h"
#include "engine/fw_status.h"
#include "engine/nvar_handlers.h"
#include "engine/platform_info.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

FILE* gVarFileHandle = nullptr;

namespace {

// Common texts of the value steps.
constexpr u32 kTextNotFunctional = 9;
constexpr u32 kTextNotFunctionalUpdate = 10;
constexpr u32 kTextValue = 11;
constexpr u32 kTextUnexpectedDataSize = 12;
constexpr u32 kTextRetrieving = 13;
constexpr u32 kTextFileSizeZero = 14;
constexpr u32 kTextCheckPassed = 15;
constexpr u32 kTextFwReturned = 16;
constexpr u32 kTextDataMismatch = 17;
constexpr u32 kTextVariable = 18;
constexpr u32 kTextExpecting = 19;
constexpr u32 kTextSizeMismatch = 20;
constexpr u32 kTextDataMatch = 21;
constexpr u32 kTextNewLine = 328;
constexpr u32 kTextEncrypted = 407;

constexpr u32 kDigestBytes = 32;
constexpr u32 kPolicyRecordSize = 12;
constexpr u32 kPolicyValueOffset = 8;    // in a policy record
constexpr u32 kReadReplyDataOffset = 8;  // header and u32 data size
constexpr u64 kMaxModifiedFileBytes = 1971;
// Largest extracted value the steps work on: a whole file of the tables
// (the GPIO block, 1200 bytes) with room to spare.
constexpr u64 kMaxValueBytes = 4096;

u64 BytesForBits(u64 bits) { return (bits + 7) / 8; }

bool IsDigestKept(const OrakFileEntry* entry) { return (entry->flags & kOrakFlagDigest) != 0; }
bool IsFuse(const OrakFileEntry* entry) { return (entry->flags & kOrakFlagFuse) != 0; }
bool IsBitField(const OrakFileEntry* entry) { return (entry->flags & kOrakFlagBitField) != 0; }
bool IsWholeFuse(const OrakFileEntry* entry) { return IsFuse(entry) && !IsBitField(entry); }
bool IsPolicyFile(const OrakFileEntry* entry) {
  return entry->header != nullptr && entry->header->fileId == kOrakPolicyFileId;
}
u64 FileBytes(const OrakFileEntry* entry) {
  return entry->header != nullptr ? BytesForBits(entry->header->sizeInBits) : 0;
}

// How many bits of the data make up the value.
u64 BitsToTake(const OrakFileEntry* entry, u64 dataSize) {
  u64 bits = entry->bitLength;
  if (IsDigestKept(entry)) {
    bits = kDigestBytes * 8;
  } else if (IsWholeFuse(entry) && entry->header != nullptr) {
    bits = IsSvnFpf(entry) != 0 ? BytesForBits(entry->bitLength) * 8 : entry->header->sizeInBits;
  }
  if (dataSize * 8 < bits) bits = dataSize * 8;
  return bits;
}

// The value's bytes: for a digest-kept entry the data as it came, otherwise
// bits [bit offset, bit offset + bits) moved to bit 0. Bits past the data
// read as zero. At least four bytes long so that a number can be read whole.
struct ExtractedValue {
  u8 bytes[kMaxValueBytes];
  u64 length;  // bytes of the value
  u64 bits;
};

void ExtractValue(const OrakFileEntry* entry, const u8* data, u64 size, ExtractedValue* out) {
  std::memset(out->bytes, 0, sizeof(out->bytes));
  u64 bits = BitsToTake(entry, size);
  if (bits > kMaxValueBytes * 8) bits = kMaxValueBytes * 8;
  out->bits = bits;
  out->length = BytesForBits(bits);
  if (IsDigestKept(entry)) {
    std::memcpy(out->bytes, data, out->length);
    return;
  }
  const u64 available = size * 8;
  for (u64 i = 0; i < bits; ++i) {
    const u64 from = entry->bitOffset + i;
    if (from >= available) break;
    if ((data[from / 8] >> (from % 8)) & 1u) out->bytes[i / 8] |= static_cast<u8>(1u << (i % 8));
  }
}

bool HasValueNames(const OrakFileEntry* entry) { return entry->valueNames[0][0] != '\0'; }

// Index of the first value name whose code is the byte; -1 when none.
i32 FirstNameForCode(const OrakFileEntry* entry, u8 code) {
  for (u32 k = 0; k < kOrakFileValueCount && entry->valueNames[k][0] != '\0'; ++k) {
    if (entry->valueCodes[k] == code) return static_cast<i32>(k);
  }
  return -1;
}

// The text of a text entry: from its bit offset's byte, bounded by the data.
std::string TextValue(const OrakFileEntry* entry, const u8* data, u64 size) {
  const u64 start = entry->bitOffset / 8;
  if (start >= size) return std::string();
  const char* text = reinterpret_cast<const char*>(data + start);
  return std::string(text, strnlen(text, size - start));
}

u32 LittleEndianNumber(const u8* bytes, u64 length) {
  u32 value = 0;
  for (u64 i = 0; i < length && i < 4; ++i) value |= static_cast<u32>(bytes[i]) << (8 * i);
  return value;
}

// Bytes as "%02X " on one line, or as byte dumps when there are more than 16.
void PrintBytes(const u8* bytes, u64 length) {
  if (length > 16) {
    DumpOrakFileBytes(bytes, length, 0);
    return;
  }
  for (u64 i = 0; i < length; ++i) TextOutput(kMessageNormal, "%02X ", bytes[i]);
  TextOutput(kMessageNormal, "\n");
}

void PrintMatchingNames(const OrakFileEntry* entry, u8 code) {
  for (u32 k = 0; k < kOrakFileValueCount && entry->valueNames[k][0] != '\0'; ++k) {
    if (entry->valueCodes[k] == code) TextOutput(kMessageNormal, "%s / ", entry->valueNames[k]);
  }
}

ToolErrorCode ShowOnScreen(const OrakFileEntry* entry, const u8* data, u64 size) {
  if (size == 0) return kToolInternalError;
  NormalMessage(kTextValue);
  const bool digest = IsDigestKept(entry);
  if (entry->valueKind == kOrakValueText && !digest) {
    const std::string text = TextValue(entry, data, size);
    if (text.empty()) {
      TextOutput(kMessageNormal, "\"\"\n");
    } else {
      TextOutput(kMessageNormal, "%s\n", text.c_str());
    }
  } else if (digest) {
    DumpOrakFileBytes(data, size < kDigestBytes ? size : kDigestBytes, 0);
  } else {
    ExtractedValue value;
    ExtractValue(entry, data, size, &value);
    const u8 first = value.bytes[0];
    if (HasValueNames(entry) && FirstNameForCode(entry, first) >= 0) {
      PrintMatchingNames(entry, first);
      TextOutput(kMessageNormal, "%02x", first);
    } else if (value.bits <= 8) {
      TextOutput(kMessageNormal, "0x%02X\n", first);
    } else if (value.bits <= 128) {
      for (u64 i = 0; i < value.length; ++i) TextOutput(kMessageNormal, "%02X ", value.bytes[i]);
      if (value.bits == 16) {
        TextOutput(kMessageNormal, "(0x%04X)", LittleEndianNumber(value.bytes, 2));
      } else if (value.bits == 24 || value.bits == 32) {
        TextOutput(kMessageNormal, "(0x%08X)", LittleEndianNumber(value.bytes, 4));
      }
      TextOutput(kMessageNormal, "\n");
    } else {
      DumpOrakFileBytes(value.bytes, value.length, 0);
    }
  }
  NormalMessage(kTextNewLine);
  if (digest && !IsFuse(entry)) NormalMessage(kTextEncrypted);
  return kToolSuccess;
}

ToolErrorCode WriteToVarFile(const OrakFileEntry* entry, const u8* data, u64 size,
                             u32 hashedOutput) {
  u32 status = FileAppendFormatStr(
      gVarFileHandle, hashedOutput != 0 ? "\"%s\" (HASHED) = " : "\"%s\" = ", entry->name);
  if (status != kToolSuccess) return status;
  if (entry->valueKind == kOrakValueText && !IsDigestKept(entry)) {
    status = FileAppendFormatStr(gVarFileHandle, "%s", TextValue(entry, data, size).c_str());
  } else {
    ExtractedValue value;
    ExtractValue(entry, data, size, &value);
    if (!IsDigestKept(entry) && HasValueNames(entry)) {
      // The value's name, or its byte when no name has that code.
      const i32 name = FirstNameForCode(entry, value.bytes[0]);
      status = name >= 0 ? FileAppendFormatStr(gVarFileHandle, "%s", entry->valueNames[name])
                         : FileAppendFormatStr(gVarFileHandle, "%02x", value.bytes[0]);
    } else if (value.length <= 1) {
      status = FileAppendFormatStr(gVarFileHandle, "%02X", value.bytes[0]);
    } else {
      for (u64 i = 0; i < value.length && status == kToolSuccess; ++i) {
        status = FileAppendFormatStr(gVarFileHandle, "%02X ", value.bytes[i]);
      }
    }
  }
  if (status != kToolSuccess) return status;
  return FileAppendFormatStr(gVarFileHandle, "\n");
}

ToolErrorCode CompareBytes(const OrakFileEntry* entry, const u8* data, u64 size, const u8* required,
                           u64 requiredLength) {
  if (required == nullptr) return kToolInternalError;
  ExtractedValue value;
  ExtractValue(entry, data, size, &value);
  const u64 length = value.length;
  if (requiredLength == length && std::memcmp(required, value.bytes, length) == 0) {
    VerboseMessage(kTextVariable, entry->name);
    VerboseMessage(kTextDataMatch);
    return kToolSuccess;
  }
  NormalMessage(kTextVariable, entry->name);
  NormalMessage(requiredLength != length ? kTextSizeMismatch : kTextDataMismatch);
  NormalMessage(kTextExpecting);
  PrintBytes(required, requiredLength);
  NormalMessage(kTextFwReturned);
  PrintBytes(value.bytes, length);
  return kToolInternalError;
}

ToolErrorCode CompareText(const OrakFileEntry* entry, const u8* data, u64 size,
                          const char* required, u64 requiredLength) {
  if (required == nullptr) return kToolInternalError;
  const std::string wanted(required, strnlen(required, requiredLength));
  const bool fuse = IsFuse(entry);
  if (IsDigestKept(entry)) {
    // The engine hands out only a digest: a typed value never matches.
    NormalMessage(kTextVariable, entry->name);
    NormalMessage(kTextDataMismatch);
    NormalMessage(kTextExpecting);
    PrintBytes(reinterpret_cast<const u8*>(wanted.data()), wanted.size());
    NormalMessage(kTextFwReturned);
    PrintBytes(data, size < kDigestBytes ? size : kDigestBytes);
    return fuse ? kErrFpfCompareFailed : kErrVarCompareFailed;
  }
  bool match = false;
  ExtractedValue value;
  ExtractValue(entry, data, size, &value);
  const bool text = entry->valueKind == kOrakValueText;
  if (text) {
    match = Compare(TextValue(entry, data, size).c_str(), wanted.c_str()) == 0;
  } else if (HasValueNames(entry)) {
    for (u32 k = 0; k < kOrakFileValueCount && entry->valueNames[k][0] != '\0'; ++k) {
      if (Compare(entry->valueNames[k], wanted.c_str()) == 0 &&
          entry->valueCodes[k] == value.bytes[0]) {
        match = true;
        break;
      }
    }
  }
  if (match) return kToolSuccess;
  NormalMessage(kTextVariable, entry->name);
  NormalMessage(kTextDataMismatch);
  NormalMessage(kTextExpecting);
  TextOutput(kMessageNormal, " \"%s\"\n", wanted.c_str());
  NormalMessage(kTextFwReturned);
  if (text) {
    TextOutput(kMessageNormal, "%s\n", TextValue(entry, data, size).c_str());
  } else if (HasValueNames(entry)) {
    PrintMatchingNames(entry, value.bytes[0]);
    TextOutput(kMessageNormal, "%02X\n", value.bytes[0]);
  } else {
    PrintBytes(value.bytes, value.length);
  }
  return kToolInternalError;
}

// The value steps shared by the generic path and the value handlers.
ToolErrorCode ValueStep(const OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                        void* buffer, u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || data == nullptr) return kToolInternalError;
  switch (mode) {
    case kOrakModeScreen:
      return ShowOnScreen(entry, data, size);
    case kOrakModeVarFile:
      return WriteToVarFile(entry, data, size, hashedOutput);
    case kOrakModeCompareBytes:
      return CompareBytes(entry, data, size, static_cast<const u8*>(buffer), bufferLength);
    case kOrakModeCompareText:
      return CompareText(entry, data, size, static_cast<const char*>(buffer), bufferLength);
    case kOrakModeRecord:
      if (buffer == nullptr || bufferLength < kOrakValueRecordSize) return kErrTavikBufferTooSmall;
      return OrakFileRetrieveData(entry, data, size, static_cast<OrakFileValueRecord*>(buffer),
                                  nullptr, 0);
    default:
      return kToolInternalError;
  }
}

// Checks a reply's header against the request's group and command and maps
// its result.
ToolErrorCode CheckMcaReply(const u8* reply, u64 received, u8 command) {
  if (received < sizeof(MessageHeader)) return kErrUnexpectedResponse;
  if (reply[0] != kMcaGroup || reply[1] != (0x80 | command)) return kErrUnexpectedResponse;
  return FwStatusToErrorCode(reply[3], kMcaStatusFamily);
}

// A connected MCA client with its reply buffer, released on every path.
struct McaSession {
  TavikHandle handle;
  u8* buffer = nullptr;
  u64 size = 0;
  u32 Open() {
    u32 status = TavikGetMCAClient(&handle);
    if (status != kToolSuccess) return status;
    void* allocated = nullptr;
    status = TavikClientAllocBuffer(&handle, &allocated, &size);
    buffer = static_cast<u8*>(allocated);
    return status;
  }
  ~McaSession() {
    if (buffer != nullptr) ZelFreeMemory(buffer);
    (void)TavikUninitialize(&handle);
  }
};

bool IsNumberKind(const OrakFileEntry* entry) { return entry->valueKind != kOrakValueText; }

}  // namespace

ToolErrorCode ReadOrakFileChunk(const OrakFileEntry* entry, TavikHandle* client, u8* reply,
                                u64* replyLength, u32 source, u32 tryRetryBitFirst,
                                u64 explicitSize) {
  if (entry == nullptr || reply == nullptr || replyLength == nullptr || *replyLength == 0 ||
      client == nullptr || entry->header == nullptr || source > kOrakSourceFuse) {
    return kToolInternalError;
  }
  u32 status = IsOpCodeNormal();
  if (status != kToolSuccess) {
    NormalMessage(kTextNotFunctional);
    return status;
  }
  u32 eligible[2] = {0, 0};
  status = CheckEligibility(entry->required1, entry->required2, entry->excluded1, entry->excluded2,
                            eligible);
  if (status != kToolSuccess) return status;
  if (IsEligibleDependency(eligible) == 0) {
    u32 skuType = 0;
    status = GetSkuType(&skuType);
    if (status != kToolSuccess) return status;
    if (skuType == kSkuTypeCorporate) return kErrOrakNotSupported;
    return (entry->required1 & kDepCorp) != 0 ? kErrOrakCorporateOnly : kErrOrakNotSupported;
  }

  const bool policy = IsPolicyFile(entry);
  McaReadFileRequest request = {};
  request.group = kMcaGroup;
  request.command = kMcaReadFile;
  // A path that does not fit the request would name another file.
  ToolErrorCode copied = CopyStr(request.path, sizeof(request.path), entry->header->path);
  if (copied != kToolSuccess) return copied;
  request.offset = policy && explicitSize != 0 ? 0 : entry->byteOffset;
  u64 dataSize = explicitSize;
  if (dataSize == 0) {
    dataSize = FileBytes(entry);
    if (policy) dataSize /= kOrakPolicyRecordCount;
  }
  request.dataSize = static_cast<u32>(dataSize);
  request.flags = static_cast<u8>(source << kMcaReadSourceShift);
  if (IsDigestKept(entry) && !IsFuse(entry)) request.flags |= kMcaReadDigest;

  const u64 bufferSize = *replyLength;
  u64 received = bufferSize;
  if (tryRetryBitFirst != 0) {
    McaReadFileRequest first = request;
    first.flags |= kMcaReadRetryBit;
    status = TavikCmd(client, &first, sizeof(first), reply, &received, kMcaTimeoutMs);
    if (status != kToolSuccess) return status;
    // The engine may not know the bit: ask once more without it.
    if (CheckMcaReply(reply, received, kMcaReadFile) != kToolSuccess) {
      received = bufferSize;
      status = TavikCmd(client, &request, sizeof(request), reply, &received, kMcaTimeoutMs);
    }
  } else {
    status = TavikCmd(client, &request, sizeof(request), reply, &received, kMcaTimeoutMs);
  }
  if (status != kToolSuccess) return status;
  status = CheckMcaReply(reply, received, kMcaReadFile);
  if (status != kToolSuccess) return status;
  // The data size the engine announces must lie within what it sent.
  if (received < kReadReplyDataOffset) return kErrTavikReplyLength;
  const u32 announced = GetLe32(reply + 4);
  if (announced > received - kReadReplyDataOffset) return kErrTavikReplyLength;
  if (policy && explicitSize == 0) {
    *replyLength = announced >= kPolicyValueOffset ? announced - kPolicyValueOffset : 0;
  } else {
    *replyLength = announced;
  }
  return kToolSuccess;
}

ToolErrorCode OrakFileRetrieveData(const OrakFileEntry* entry, const u8* data, u64 dataSize,
                                   OrakFileValueRecord* out, void*, u64) {
  if (entry == nullptr || data == nullptr || out == nullptr) return kToolInternalError;
  ExtractedValue value;
  ExtractValue(entry, data, dataSize, &value);
  // The length field holds one byte; longer values say 255.
  out->length = static_cast<u8>(value.length > 255 ? 255 : value.length);
  std::memset(out->text, 0, sizeof(out->text));

  if (entry->valueKind == kOrakValueText) {
    out->valueType = 1;
    const std::string text = TextValue(entry, data, dataSize);
    // At most 511 characters into 512; an empty value stays the cleared text.
    (void)CopyStrN(out->text, sizeof(out->text), text.c_str(),
                   text.size() < 511 ? text.size() : 511);
    return kToolSuccess;
  }
  if (!IsDigestKept(entry) && HasValueNames(entry)) {
    const i32 name = FirstNameForCode(entry, value.bytes[0]);
    if (name >= 0) {
      ToolErrorCode copied = CopyStr(out->text, sizeof(out->text), entry->valueNames[name]);
      if (copied != kToolSuccess) return copied;
      out->value[0] = value.bytes[0];
      return kToolSuccess;
    }
  }
  const u64 textRoom = sizeof(out->text);
  const u64 rawBytes = value.length < textRoom ? value.length : textRoom;
  if (entry->valueKind == kOrakValueRaw) {
    std::memcpy(out->text, value.bytes, rawBytes);
    std::memcpy(out->value, value.bytes, value.length < 4 ? value.length : 4);
    return kToolSuccess;
  }
  if (value.bits <= 8) {
    out->value[0] = value.bytes[0];
  } else if (value.bits <= 128) {
    out->valueType = 0;
    if (value.bits == 16) {
      std::memcpy(out->value, value.bytes, 2);
    } else if (value.bits == 24 || value.bits == 32) {
      std::memcpy(out->value, value.bytes, 4);
    } else {
      std::memcpy(out->text, value.bytes, rawBytes);
    }
  } else {
    // As hexadecimal, as many bytes as the text holds.
    u64 used = 0;
    for (u64 i = 0; i < value.length && used + 2 < textRoom; ++i) {
      snprintf(out->text + used, textRoom - used, "%02X", value.bytes[i]);
      used += 2;
    }
  }
  return kToolSuccess;
}

ToolErrorCode FormatOrakFileValue(const OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                  void* buffer, u64 bufferLength, u32 hashedOutput) {
  return ValueStep(entry, data, size, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode OrakFileDisplayCompare(const OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                     void* buffer, u64 bufferLength, u32 hashedOutput) {
  return ValueStep(entry, data, size, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode ProcessOrakFileValue(OrakFileEntry* entry, u32 mode, const u8* reply, void* buffer,
                                   u64 bufferLength, u32 hashedOutput) {
  if (entry == nullptr || reply == nullptr || entry->header == nullptr) return kToolInternalError;
  const u32 announced = GetLe32(reply + 4);
  const u8* value = reply + kReadReplyDataOffset;
  u64 size = 0;
  if (entry->fileId == kOrakPolicyFileId) {
    if (announced < kPolicyRecordSize) return kErrTavikBufferTooSmall;
    if (GetLe32(value) != entry->byteOffset / kPolicyRecordSize) return kToolInternalError;
    const u8 valueLength = value[7];
    if (valueLength < kPolicyRecordSize - kPolicyValueOffset) {
      VerboseMessage(kTextUnexpectedDataSize, valueLength, kPolicyRecordSize - kPolicyValueOffset);
      return kToolInternalError;
    }
    size = announced - kPolicyValueOffset;
    value += kPolicyValueOffset;
  } else {
    size = static_cast<u16>(announced);
  }

  const u32 fileId = entry->header->fileId;
  switch (fileId) {
    case 104:
      return ProcessIpaddress(entry, value, size, mode, buffer, bufferLength, hashedOutput);
    case 115:
      return ProcessUuId(entry, value, size, mode, buffer, bufferLength, hashedOutput);
    case 116:
      return ProcessGpio(entry, value, size, mode, buffer, bufferLength, hashedOutput);
    case 134:
      return ProcessOptInPolicy(entry, value, size, mode, buffer, bufferLength, hashedOutput);
    default:
      break;
  }
  if (fileId == 120 && entry->itemId == kOrakItemWhole) {
    return ProcessRedirection(entry, value, mode, buffer, bufferLength, hashedOutput);
  }
  if (fileId >= 126 && fileId <= 133) {
    switch (entry->itemId) {
      case kOrakItemWhole:
        return RetrieveCertData(entry, value, size, mode, buffer, bufferLength, hashedOutput);
      case kCertItemActive:
        return ProcessCertActive(entry, value, size, mode, buffer, bufferLength, hashedOutput);
      case kCertItemFriendlyName:
        return ProcessCertFriendlyName(entry, value, size, mode, buffer, bufferLength,
                                       hashedOutput);
      case kCertItemStream:
        return ProcessCertStream(entry, value, size, mode, buffer, bufferLength, hashedOutput);
      default:
        return kToolInternalError;
    }
  }
  if (buffer == nullptr) return kToolInternalError;
  return FormatOrakFileValue(entry, value, size, mode, buffer, bufferLength, hashedOutput);
}

ToolErrorCode RetrieveOrakFileData(const OrakFileEntry* entry, void* buffer, u32 source,
                                   u32 printFailure, u32 mode, u32 hashedOutput) {
  if (entry == nullptr || buffer == nullptr ||
      (mode != kOrakModeScreen && mode != kOrakModeVarFile && mode != kOrakModeRecord)) {
    return kToolAllocationError;
  }
  // A short reply shortens the value for this read only: callers may pass
  // a row of the tables themselves.
  OrakFileEntry copy = *entry;
  McaSession session;
  u32 status = session.Open();
  if (status == kToolSuccess) {
    u64 length = session.size;
    status = ReadOrakFileChunk(&copy, &session.handle, session.buffer, &length, source, 0, 0);
    if (status == kToolSuccess) {
      if (length * 8 < copy.bitLength) copy.bitLength = length * 8;
      status =
          ProcessOrakFileValue(&copy, mode, session.buffer, buffer,
                               mode == kOrakModeRecord ? kOrakValueRecordSize : 4, hashedOutput);
    }
  }
  if (status != kToolSuccess && printFailure != 0) ErrorMessage(kErrOrakVarGetFailed, copy.name);
  return status;
}

ToolErrorCode RetrieveOrakFileDataByID(u32 fileId, u32 itemId, void* buffer, u32 source,
                                       u32 printFailure, u32 mode, u32 hashedOutput) {
  OrakFileEntry entry;
  u32 status = GetOrakFileEntryByID(fileId, itemId, &entry, kOrakTableBoth);
  if (status != kToolSuccess) return status;
  return RetrieveOrakFileData(&entry, buffer, source, printFailure, mode, hashedOutput);
}

ToolErrorCode RetrieveOrakFileDataByName(const char* text, void* buffer, u32 source,
                                         u32 printFailure, u32 mode, u32 hashedOutput) {
  OrakFileEntry entry;
  u32 status = GetOrakFileEntryByName(text, &entry, kOrakTableBoth);
  if (status != kToolSuccess) {
    if (printFailure != 0 && text != nullptr) ErrorMessage(kErrOrakVarGetFailed, text);
    return status;
  }
  return RetrieveOrakFileData(&entry, buffer, source, printFailure, mode, hashedOutput);
}

ToolErrorCode OrakFileCompareValue(u32 fileId, u32 itemId, OrakFileValueRecord* out,
                                   const void* required, u64 requiredLength, u32 textCompare,
                                   u32 source) {
  OrakFileEntry entry;
  u32 status = GetOrakFileEntryByID(fileId, itemId, &entry, kOrakTableBoth);
  if (status != kToolSuccess) return status;
  if (out == nullptr) return kToolInternalError;
  const u32 compareFailed = IsFuse(&entry) ? kErrFpfCompareFailed : kErrVarCompareFailed;

  VerboseMessage(kTextRetrieving, entry.name);
  McaSession session;
  status = session.Open();
  u64 length = session.size;
  if (status == kToolSuccess) {
    status = ReadOrakFileChunk(&entry, &session.handle, session.buffer, &length, source, 0, 0);
  }
  if (status == kToolSuccess && length == 0) {
    VerboseMessage(kTextFileSizeZero, entry.name);
    ErrorMessage(kErrOrakFileSizeZero);
    return kErrOrakVarGetFailed;
  }
  if (status == kErrOrakCorporateOnly || status == kErrOrakNotSupported) {
    ErrorMessage(status, entry.name);
    return kErrOrakVarGetFailed;
  }
  if (status != kToolSuccess) {
    ErrorMessage(status);
    return kErrOrakVarGetFailed;
  }
  if (length * 8 < entry.bitLength) entry.bitLength = length * 8;

  // The value record first, then the compare on the same reply.
  status =
      ProcessOrakFileValue(&entry, kOrakModeRecord, session.buffer, out, kOrakValueRecordSize, 0);
  if (status != kToolSuccess) return compareFailed;
  status =
      ProcessOrakFileValue(&entry, textCompare != 0 ? kOrakModeCompareText : kOrakModeCompareBytes,
                           session.buffer, const_cast<void*>(required), requiredLength, 0);
  if (status != kToolSuccess) return compareFailed;
  VerboseMessage(kTextCheckPassed, entry.name);
  return kToolSuccess;
}

ToolErrorCode OrakFileCompareValueByID(u32 fileId, u32 itemId, OrakFileValueRecord* out,
                                       const void* required, u64 requiredLength, u32 textCompare,
                                       u32 source) {
  if (out == nullptr || required == nullptr) return kToolInternalError;
  return OrakFileCompareValue(fileId, itemId, out, required, requiredLength, textCompare, source);
}

ToolErrorCode CompareFileValueRequiredValue(const OrakFileEntry* entry, const char* required,
                                            OrakFileValueRecord* out, u32 source) {
  if (entry == nullptr || required == nullptr || out == nullptr || entry->header == nullptr) {
    return kToolInternalError;
  }
  const u32 fileId = entry->header->fileId;
  const u64 textLength = std::strlen(required);
  const bool digest = IsDigestKept(entry);
  if (entry->valueKind == kOrakValueText && !digest) {
    return OrakFileCompareValue(fileId, entry->itemId, out, required, textLength, 1, source);
  }
  if (NumIsValid(required, 1) != 0) {
    u64 length = 0;
    if (digest) {
      length = textLength;
    } else {
      length = BytesForBits(entry->bitLength);
      if (!IsBitField(entry) && length == FileBytes(entry) && IsFuse(entry)) {
        length = IsSvnFpf(entry) != 0 ? BytesForBits(entry->bitLength) : FileBytes(entry);
      }
      const bool hexNumber =
          textLength > 2 && required[0] == '0' && (required[1] == 'x' || required[1] == 'X');
      if (!hexNumber && textLength > length) length = textLength;
    }
    if (length == 0) length = 1;
    u8* bytes = static_cast<u8*>(ZelAllocateZeroMemory(length));
    if (bytes == nullptr) return kToolAllocationError;
    // A 0x number fills the whole buffer; a byte list says how many it gave.
    u64 count = length;
    u32 status = ConvertToRaw(required, length, &count, bytes);
    if (status == kToolSuccess) {
      status = OrakFileCompareValue(fileId, entry->itemId, out, bytes, count, 0, source);
    }
    ZelFreeMemory(bytes);
    return status;
  }
  if (IsNumberKind(entry) && fileId != 115 && (digest || !HasValueNames(entry))) {
    return kErrOrakValueFormat;
  }
  return OrakFileCompareValue(fileId, entry->itemId, out, required, textLength, 1, source);
}

u32 OrakFileHasValidStringValueAt(const OrakFileEntry* entry, u32 index) {
  if (entry == nullptr || index >= kOrakFileValueCount) return 0;
  return entry->valueNames[index][0] != '\0' ? 1 : 0;
}

u32 OrakFileHasValidStringValue(const OrakFileEntry* entry) {
  return OrakFileHasValidStringValueAt(entry, 0);
}

ToolErrorCode OrakFileModifyValue(const OrakFileEntry* entry, const u8* newValue) {
  if (entry == nullptr || newValue == nullptr || entry->header == nullptr) {
    return kToolInternalError;
  }
  const u64 fileBytes = FileBytes(entry);
  if (fileBytes > kMaxModifiedFileBytes) return kToolInternalError;
  u32 status = IsOpCodeNormal();
  if (status != kToolSuccess) {
    NormalMessage(kTextNotFunctionalUpdate);
    return status;
  }

  McaSession session;
  status = session.Open();
  if (status != kToolSuccess) return status;

  // The file must be known to the engine.
  u8 info[kMcaFileInfoLength] = {};
  info[0] = kMcaGroup;
  info[1] = kMcaFileInfo;
  status = CopyStr(reinterpret_cast<char*>(info + 4), kOrakFilePathSize, entry->header->path);
  if (status != kToolSuccess) return status;
  u8 infoReply[9] = {};
  u64 infoLength = sizeof(infoReply);
  status = TavikCmd(&session.handle, info, sizeof(info), infoReply, &infoLength, kMcaTimeoutMs);
  if (status != kToolSuccess) {
    ErrorMessage(status);
    return status;
  }
  status = CheckMcaReply(infoReply, infoLength, kMcaFileInfo);
  if (status != kToolSuccess) return status;

  const bool policy = IsPolicyFile(entry);
  const bool wholeFile = policy || (IsFuse(entry) && IsBitField(entry));
  const u64 settingBits = entry->bitLength;
  u64 dataLength = 0;
  u64 bitPosition = 0;
  if (wholeFile) {
    dataLength = fileBytes;
    bitPosition = static_cast<u64>(entry->byteOffset) * 8 + entry->bitOffset +
                  (policy ? kPolicyValueOffset * 8 : 0);
  } else {
    dataLength = BytesForBits(entry->bitOffset + settingBits);
    bitPosition = entry->bitOffset;
  }
  if (dataLength > fileBytes && fileBytes != 0) dataLength = fileBytes;

  u8* data = static_cast<u8*>(ZelAllocateZeroMemory(dataLength == 0 ? 1 : dataLength));
  if (data == nullptr) return kToolAllocationError;
  if (!IsWholeFuse(entry)) {
    u64 length = session.size;
    status = ReadOrakFileChunk(entry, &session.handle, session.buffer, &length, 0, 1, fileBytes);
    if (status != kToolSuccess) {
      ZelFreeMemory(data);
      return status;
    }
    const u64 taken = length < dataLength ? length : dataLength;
    std::memcpy(data, session.buffer + kReadReplyDataOffset, taken);
    dataLength = taken;
  }
  if (dataLength * 8 < bitPosition + settingBits) {
    ZelFreeMemory(data);
    return kErrOrakUnexpectedSize;
  }
  for (u64 i = 0; i < settingBits; ++i) {
    const u64 at = bitPosition + i;
    const u8 bit = (newValue[i / 8] >> (i % 8)) & 1u;
    data[at / 8] = static_cast<u8>((data[at / 8] & ~(1u << (at % 8))) | (bit << (at % 8)));
  }

  const u64 requestLength = kMcaWriteFileLength + dataLength;
  if (requestLength > session.size) {
    ZelFreeMemory(data);
    return kErrTavikBufferTooSmall;
  }
  u8* request = static_cast<u8*>(ZelAllocateZeroMemory(requestLength));
  if (request == nullptr) {
    ZelFreeMemory(data);
    return kToolAllocationError;
  }
  request[0] = kMcaGroup;
  request[1] = kMcaWriteFile;
  status = CopyStr(reinterpret_cast<char*>(request + 4), kOrakFilePathSize, entry->header->path);
  if (status != kToolSuccess) {
    ZelFreeMemory(request);
    ZelFreeMemory(data);
    return status;
  }
  u32 offset = entry->byteOffset;
  u8 flags = 0;
  if (!IsFuse(entry)) {
    flags = !IsBitField(entry) && !policy ? 3 : 2;
    if (policy) offset = 0;
  }
  PutLe32(request + 68, offset);
  PutLe32(request + 72, static_cast<u32>(dataLength));
  request[76] = flags;
  std::memcpy(request + kMcaWriteFileLength, data, dataLength);
  ZelFreeMemory(data);

  u64 received = session.size;
  status =
      TavikCmd(&session.handle, request, requestLength, session.buffer, &received, kMcaTimeoutMs);
  ZelFreeMemory(request);
  if (status != kToolSuccess) return status;
  return CheckMcaReply(session.buffer, received, kMcaWriteFile);
}

ToolErrorCode OrakFileHashDataBuffer(OrakFileValueRecord*, void*, const u8*) {
  return kToolInternalError;
}

ToolErrorCode CommitFpfs(u32 flags) {
  McaSession session;
  u32 status = session.Open();
  if (status != kToolSuccess) return status;
  const u8 request[5] = {kMcaGroup, kMcaCommitFuses, 0, 0,
                         static_cast<u8>((flags & 1u) != 0 ? 0x1F : 0x0F)};
  u64 received = session.size;
  status =
      TavikCmd(&session.handle, request, sizeof(request), session.buffer, &received, kMcaTimeoutMs);
  if (status != kToolSuccess) return status;
  return CheckMcaReply(session.buffer, received, kMcaCommitFuses);
}
