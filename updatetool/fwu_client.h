// The update client's conversation: sending an assembled image (START, the
// DATA pieces, END) and following the update to its end through firmware
// status register 2 until the END reply gives the final status and the
// reset type.
//
// The one kept connection, gFwuClient, is opened by the sender and left open
// after END; the progress query closes it when the update ends or fails.
#pragma once

#include "engine/tavik_transport.h"
#include "framework/tool_types.h"
#include "updatetool/fwu_image.h"

// Message ids of the update client; a reply carries the request's id plus 1.
constexpr u32 kFwuGetInfo = 0;
constexpr u32 kFwuStart = 2;
constexpr u32 kFwuData = 4;
constexpr u32 kFwuEnd = 6;
constexpr u32 kFwuOemIdRequest = 18;
constexpr u32 kFwuRestorePointSize = 24;
constexpr u32 kFwuRestorePointChunk = 36;

// Layout facts of the messages.
constexpr u32 kFwuStartRequestLength = 90;
constexpr u32 kFwuStartReplyLength = 24;
constexpr u32 kFwuDataHeaderLength = 11;
constexpr u32 kFwuDataReplyLength = 8;
constexpr u32 kFwuEndReplyLength = 28;
// What a DATA message of the client's maximum length leaves for data.
constexpr u32 kFwuDataOverhead = 12;
constexpr u32 kFwuTimeoutMs = 10000;

constexpr u32 kFwuOemIdLength = 16;
// Length of an OEM id in its text form, 8-4-4-4-12 hexadecimal digits.
constexpr u32 kFwuOemIdTextLength = 36;

// Firmware status register 2 while the engine updates.
constexpr u32 kFwuPhaseUpdating = 7;
constexpr u32 kFwuFinishedBit = 1u << 23;

// The update client's kept connection.
extern TavikHandle gFwuClient;

// Sends one image: START (length, update type of fwu_image.h, partition id,
// OEM id or none for zeros), DATA pieces of at most the client's maximum
// length less 12 bytes, then END without waiting for its reply. On success
// the connection stays open for FwuCheckUpdateProgress; on failure it is
// closed.
ToolErrorCode sendUpdateImage(const u8* image, u32 length, u32 updateType, u32 partitionId,
                              const u8* oemId, FwuProgressCallback callback);

// One look at the running update. While the engine is in its update phase,
// inProgress is 1 and percentage the register's percentage (0 while it shows
// 100 without the finished bit). Once the update has ended the END reply is
// read: lastStatus and resetType are its fields, the connection is closed and
// the result is the final status as a tool error.
ToolErrorCode FwuCheckUpdateProgress(u32* inProgress, u32* percentage, u32* lastStatus,
                                     u32* resetType);

// One request of the message id alone on a connection of its own, for a
// reply of at least replyLength bytes (240 when shorter) carrying id + 1
// (else 325) and a status that maps to success.
ToolErrorCode FwuQuery(u32 id, u8* reply, u32 replyLength);

// Forgets the kept connection (start of a tool run).
void FwuResetClientState();
