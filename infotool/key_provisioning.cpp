// Key provisioning over the Tavik interface. The information client answers
// with a record whose statuses are checked before anything of it is used;
// the keybox and HDCP receiver clients answer with a 16-byte header whose
// status goes through the protected-media status map.
#include "infotool/key_provisioning.h"

#include <stdio.h>
#include <string.h>

#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/string_helpers.h"

namespace {

// The checks of an information reply, in the order the engine's answers are
// judged: the first status, the second status, then the record's length.
ToolErrorCode CheckKeyInfoReply(const u8* reply, u32 length, u32 subCommand) {
  if (length <= 15) return kErrKeyReplyTooShort;
  if (GetLe32(reply + 12) != 0) return kErrKeyProvisionStatus;
  if (length < 32) return kErrKeyReplyTooShort;
  if (GetLe32(reply + 24) != 0) return kErrKeyProvisionStatus;
  if (subCommand != kKeyInfoGroupId && subCommand != kKeyInfoReKey) return kToolInternalError;
  if (length < kKeyInfoReplyMin) return kErrKeyReplyTooShort;
  return kToolSuccess;
}

// A key file opened for reading, unbuffered so that the C library keeps no
// copy of the key in a stream buffer of its own.
struct KeyFile {
  FILE* file = nullptr;
  u64 size = 0;

  u32 Open(const char* path) {
    u32 status = FileOpen(path, "rb", &file);
    if (status != kToolSuccess) return status;
    if (file == nullptr) return kErrFileOpenUnknown;
    setvbuf(file, nullptr, _IONBF, 0);
    return FileGetSize(file, &size);
  }
  // Reads the whole file into dest; a short read gives shortReadError.
  ToolErrorCode ReadAll(u8* dest, u32 shortReadError) {
    u64 got = 0;
    u32 status = FileRead(file, dest, size, &got);
    if (status != kToolSuccess) return status;
    return got == size ? kToolSuccess : shortReadError;
  }
  u32 Close() {
    u32 status = FileClose(file);
    file = nullptr;
    return status;
  }
  ~KeyFile() { Close(); }
};

// One request to a key client, its 16-byte header written here in front of
// what the caller filled in, and its 16-byte reply; the reply's status
// through the family's map into *mapped.
ToolErrorCode KeyClientRequest(u32 client, u32 command, u32 payloadLength, u8* request, u32 length,
                               u32 family, u32* mapped) {
  PutLe32(request, kKeyClientVersion);
  PutLe32(request + 4, command);
  PutLe32(request + 8, 0);
  PutLe32(request + 12, payloadLength);
  u8 reply[kKeyClientReplySize] = {};
  u64 got = sizeof(reply);
  u32 result = TavikCmdGuid(&GuidList[client], request, length, reply, &got, kKeyClientReplySize,
                            kKeyClientTimeoutMs);
  if (result != kToolSuccess) return result;
  *mapped = FwStatusToErrorCode(GetLe32(reply + 8), family);
  return kToolSuccess;
}

}  // namespace

void WipeKeyMaterial(void* buffer, u64 length) {
  if (buffer == nullptr) return;
  volatile u8* bytes = static_cast<volatile u8*>(buffer);
  for (u64 i = 0; i < length; ++i) bytes[i] = 0;
}

ToolErrorCode QueryKeyProvisioningInfo(u8 out[kKeyInfoRecordSize], u32 subCommand) {
  if (out == nullptr) return kToolInternalError;
  u8 request[kKeyInfoRequestSize] = {};
  request[1] = 3;
  request[7] = 0x14;
  request[8] = 16;
  PutLe32(request + 16, subCommand);

  TavikHandle handle;
  u8* reply = nullptr;
  u32 result = TavikConnectClient(GuidList[kGuidKeyProvisionInfo], &handle);
  if (result == kToolSuccess) result = TavikSendMessage(&handle, request, sizeof(request));
  u64 capacity = 0;
  if (result == kToolSuccess) {
    void* buffer = nullptr;
    result = TavikClientAllocBuffer(&handle, &buffer, &capacity);
    reply = static_cast<u8*>(buffer);
  }
  u32 got = static_cast<u32>(capacity);
  if (result == kToolSuccess) result = TavikReceiveMessage(&handle, reply, &got, kKeyInfoTimeoutMs);
  if (result == kToolSuccess) result = CheckKeyInfoReply(reply, got, subCommand);
  if (result == kToolSuccess) memcpy(out, reply + kKeyInfoRecordOffset, kKeyInfoRecordSize);
  ZelFreeMemory(reply);
  (void)TavikUninitialize(&handle);
  return result;
}

ToolErrorCode ProvisionKeybox(const char* path) {
  if (path == nullptr) return kToolInternalError;
  u8 request[kKeyboxRequestSize] = {};
  u32 status = kToolSuccess;
  {
    KeyFile key;
    status = key.Open(path);
    if (status == kToolSuccess && key.size != kKeyboxFileSize) status = kErrKeyboxFileSize;
    if (status == kToolSuccess)
      status = key.ReadAll(request + sizeof(KeyClientHeader), kErrFileRead);
    u32 closed = key.Close();
    if (status == kToolSuccess) status = closed;
  }
  if (status == kToolSuccess) {
    u32 mapped = kToolSuccess;
    status = KeyClientRequest(kGuidKeybox, kKeyboxProvisionCommand, kKeyboxPayloadLength, request,
                              sizeof(request), kFamilyKeybox, &mapped);
    if (status == kToolSuccess) status = mapped;
  }
  WipeKeyMaterial(request, sizeof(request));
  return status;
}

ToolErrorCode IsKeyboxProvisioned() {
  u8 request[sizeof(KeyClientHeader)] = {};
  u32 mapped = kToolSuccess;
  u32 status = KeyClientRequest(kGuidKeybox, kKeyboxQueryCommand, 0, request, sizeof(request),
                                kFamilyKeybox, &mapped);
  if (status != kToolSuccess) return status;
  return mapped != kToolSuccess ? kErrKeyboxNotProvisioned : kToolSuccess;
}

ToolErrorCode ProvisionHdcpRx(const char* path1, const char* path2) {
  if (path1 == nullptr || path2 == nullptr) return kToolInternalError;
  u8 request[kHdcpRxRequestSize] = {};
  u32 status = kToolSuccess;
  {
    KeyFile first;
    KeyFile second;
    status = first.Open(path1);
    if (status == kToolSuccess) status = second.Open(path2);
    if (status == kToolSuccess) {
      auto validSize = [](u64 size) {
        return size == kHdcpRxShortFileSize || size == kHdcpRxLongFileSize;
      };
      if (!validSize(first.size) || !validSize(second.size) ||
          first.size + second.size != kHdcpRxShortFileSize + kHdcpRxLongFileSize) {
        status = kErrKeyFileInvalid;
      }
    }
    if (status == kToolSuccess) {
      // The 256-byte file goes first in the request, whichever path named it.
      KeyFile* shortFile = first.size == kHdcpRxShortFileSize ? &first : &second;
      KeyFile* longFile = shortFile == &first ? &second : &first;
      status = shortFile->ReadAll(request + kHdcpRxShortFileOffset, kErrKeyFileInvalid);
      if (status == kToolSuccess) {
        status = longFile->ReadAll(request + kHdcpRxLongFileOffset, kErrKeyFileInvalid);
      }
    }
    u32 closedFirst = first.Close();
    u32 closedSecond = second.Close();
    if (status == kToolSuccess) status = closedFirst != kToolSuccess ? closedFirst : closedSecond;
  }
  if (status == kToolSuccess) {
    // The receiver client takes the request without a payload length.
    u32 mapped = kToolSuccess;
    status = KeyClientRequest(kGuidHdcpRx, kHdcpRxProvisionCommand, 0, request, sizeof(request),
                              kFamilyHdcpRx, &mapped);
    if (status == kToolSuccess) status = mapped;
  }
  WipeKeyMaterial(request, sizeof(request));
  return status;
}

ToolErrorCode IsHdcpRxProvisioned() {
  u8 request[sizeof(KeyClientHeader)] = {};
  u32 mapped = kToolSuccess;
  u32 status = KeyClientRequest(kGuidHdcpRx, kHdcpRxQueryCommand, 0, request, sizeof(request),
                                kFamilyHdcpRx, &mapped);
  return status != kToolSuccess ? status : mapped;
}
