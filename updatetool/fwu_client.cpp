#include "updatetool/fwu_client.h"

#include <string.h>

#include "engine/engine_queries.h"
#include "engine/fw_status.h"
#include "framework/byte_order.h"
#include "framework/message_catalogue.h"
#include "framework/os_helpers.h"
#include "framework/string_helpers.h"

TavikHandle gFwuClient;

namespace {

// Time the engine is given after END before the first look at its progress.
constexpr u32 kEndSettleMs = 100;

// START request: id, image length, update type, partition id, OEM id; every
// other byte zero.
constexpr u32 kStartLengthOffset = 4;
constexpr u32 kStartTypeOffset = 12;
constexpr u32 kStartPartitionOffset = 46;
constexpr u32 kStartOemIdOffset = 58;

constexpr u32 kDataLengthOffset = 4;
constexpr u32 kReplyStatusOffset = 4;
constexpr u32 kEndResetTypeOffset = 8;

// A reply of exactly `expected` bytes with the id `id` and a good status.
ToolErrorCode CheckReply(const u8* reply, u64 received, u64 expected, u32 id) {
  if (received != expected) return kErrTavikReplyLength;
  if (GetLe32(reply) != id) return kErrUnsupportedMessageType;
  return FwStatusToErrorCode(GetLe32(reply + kReplyStatusOffset), kFamilyFwUpdate);
}

ToolErrorCode SendStart(u32 length, u32 updateType, u32 partitionId, const u8* oemId) {
  u8 request[kFwuStartRequestLength] = {};
  PutLe32(request, kFwuStart);
  PutLe32(request + kStartLengthOffset, length);
  request[kStartTypeOffset] = static_cast<u8>(updateType);
  PutLe32(request + kStartPartitionOffset, partitionId);
  if (oemId != nullptr) memcpy(request + kStartOemIdOffset, oemId, kFwuOemIdLength);

  u8 reply[kFwuStartReplyLength] = {};
  u64 received = sizeof(reply);
  u32 status = TavikCmd(&gFwuClient, request, sizeof(request), reply, &received, kFwuTimeoutMs);
  if (status != 0) return status;
  return CheckReply(reply, received, kFwuStartReplyLength, kFwuStart + 1);
}

ToolErrorCode SendData(u8* message, u32 pieceLength) {
  PutLe32(message, kFwuData);
  PutLe32(message + kDataLengthOffset, pieceLength);
  message[8] = message[9] = message[10] = 0;

  u8 reply[kFwuDataReplyLength] = {};
  u64 received = sizeof(reply);
  u32 status = TavikCmd(&gFwuClient, message, kFwuDataHeaderLength + pieceLength, reply, &received,
                        kFwuTimeoutMs);
  if (status != 0) return status;
  return CheckReply(reply, received, kFwuDataReplyLength, kFwuData + 1);
}

}  // namespace

ToolErrorCode FwuQuery(u32 id, u8* reply, u32 replyLength) {
  const u8 request[4] = {static_cast<u8>(id), 0, 0, 0};
  u64 received = replyLength;
  u32 status = TavikCmdGuid(&GuidList[kGuidFwUpdate], request, sizeof(request), reply, &received,
                            replyLength, kFwuTimeoutMs);
  if (status != 0) return status;
  if (GetLe32(reply) != id + 1) return kErrUnsupportedMessageType;
  return FwStatusToErrorCode(GetLe32(reply + kReplyStatusOffset), kFamilyFwUpdate);
}

ToolErrorCode sendUpdateImage(const u8* image, u32 length, u32 updateType, u32 partitionId,
                              const u8* oemId, FwuProgressCallback callback) {
  if (image == nullptr || length == 0) return kToolInternalError;
  u32 status = TavikConnectClient(GuidList[kGuidFwUpdate], &gFwuClient);
  if (status != 0) return status;

  u8* message = nullptr;
  status = SendStart(length, updateType, partitionId, oemId);
  if (status == 0) {
    if (gFwuClient.maxMessageLength <= kFwuDataOverhead) {
      status = kErrTavikBufferTooSmall;
    } else {
      message = static_cast<u8*>(ZelAllocateZeroMemory(gFwuClient.maxMessageLength));
      if (message == nullptr) status = kToolAllocationError;
    }
  }

  if (status == 0) {
    const u32 pieceMax = gFwuClient.maxMessageLength - kFwuDataOverhead;
    u32 sent = 0;
    while (sent < length) {
      u32 piece = length - sent < pieceMax ? length - sent : pieceMax;
      memcpy(message + kFwuDataHeaderLength, image + sent, piece);
      status = SendData(message, piece);
      if (status != 0) break;
      sent += piece;
      if (callback != nullptr) callback(sent, length);
    }
  }

  if (status == 0) {
    u8 end[4] = {};
    PutLe32(end, kFwuEnd);
    // The END reply comes only when the engine has finished the update; the
    // progress query reads it.
    status = TavikSendMessage(&gFwuClient, end, sizeof(end));
    if (status == 0) SleepInMilliseconds(kEndSettleMs);
  }

  ZelFreeMemory(message);
  if (status != 0) (void)TavikUninitialize(&gFwuClient);
  return status;
}

ToolErrorCode FwuCheckUpdateProgress(u32* inProgress, u32* percentage, u32* lastStatus,
                                     u32* resetType) {
  if (inProgress == nullptr || percentage == nullptr || lastStatus == nullptr ||
      resetType == nullptr) {
    return kToolInternalError;
  }
  *inProgress = 0;
  *lastStatus = 0;
  *resetType = 0;

  u32 reg2 = 0;
  u32 status = ReadFwStatusRegValue(2, &reg2);
  if (status != 0) {
    (void)TavikUninitialize(&gFwuClient);
    return status;
  }
  const u32 phase = reg2 >> 28;
  const u32 percent = (reg2 >> 16) & 0x7F;
  if (phase == kFwuPhaseUpdating && percent < 100) {
    *inProgress = 1;
    *percentage = percent;
    return 0;
  }
  if (phase == kFwuPhaseUpdating && percent == 100 && (reg2 & kFwuFinishedBit) == 0) {
    // The last step has not been committed yet.
    *inProgress = 1;
    *percentage = 0;
    return 0;
  }
  if (phase == kFwuPhaseUpdating && percent == 100) *percentage = 100;

  // The update has ended: its END reply carries the final status.
  if (gFwuClient.connected != 1) return kToolInternalError;
  u8* reply = static_cast<u8*>(ZelAllocateZeroMemory(gFwuClient.maxMessageLength));
  if (reply == nullptr) {
    (void)TavikUninitialize(&gFwuClient);
    return kToolAllocationError;
  }
  u32 received = gFwuClient.maxMessageLength;
  status = TavikReceiveMessage(&gFwuClient, reply, &received, kFwuTimeoutMs);
  if (status == 0 && received != kFwuEndReplyLength) status = kErrTavikReplyLength;
  if (status == 0 && GetLe32(reply) != kFwuEnd + 1) status = kErrUnsupportedMessageType;
  if (status == 0) {
    *lastStatus = GetLe32(reply + kReplyStatusOffset);
    *resetType = GetLe32(reply + kEndResetTypeOffset);
    status = FwStatusToErrorCode(*lastStatus, kFamilyFwUpdate);
  }
  ZelFreeMemory(reply);
  (void)TavikUninitialize(&gFwuClient);
  return status;
}

void FwuResetClientState() {
  // Every path of a run closes the connection itself; a descriptor number
  // left from an earlier run may name another file by now, so it is only
  // forgotten, never closed.
  gFwuClient = TavikHandle{};
}
