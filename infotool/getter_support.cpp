#include "infotool/getter_support.h"

#include <cstdarg>

#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/message_catalogue.h"
#include "framework/string_helpers.h"

ToolErrorCode SetValueText(char* value, const char* text) {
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
  if (value == nullptr || format == nullptr) return kToolInternalError;
  // The framework's bounded formatter: the whole buffer, at most one
  // character less.
  return ComposeStrFromList(value, kFeatureValueSize, kFeatureValueSize - 1, format, args);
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
