#include "engine/tavik_transport.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#include "framework/string_helpers.h"
#include "os/os_calls.h"

// clang-format off
const TavikGuid GuidList[kGuidListCount] = {
    {{0x28, 0x00, 0xF8, 0x12, 0xB7, 0xB4, 0x2D, 0x4B, 0xAC, 0xA8, 0x46, 0xE0, 0xFF, 0x65, 0x81, 0x4C}},  // 12f80028-b4b7-4b2d-aca8-46e0ff65814c management application
    {{0xE8, 0xCD, 0x9D, 0x30, 0xB1, 0xCC, 0x62, 0x40, 0x8F, 0x78, 0x60, 0x01, 0x15, 0xA3, 0x43, 0x27}},  // 309dcde8-ccb1-4062-8f78-600115a34327 firmware update
    {{0x9B, 0x7E, 0xF2, 0x23, 0x26, 0x9D, 0xCE, 0x4F, 0x92, 0x27, 0xDE, 0x06, 0x44, 0x6E, 0x5B, 0x06}},  // 23f27e9b-9d26-4fce-9227-de06446e5b06
    {{0x6F, 0x9A, 0xB7, 0x05, 0x28, 0x46, 0x7F, 0x4D, 0x89, 0x9D, 0xA9, 0x15, 0x14, 0xCB, 0x32, 0xAB}},  // 05b79a6f-4628-4d7f-899d-a91514cb32ab
    {{0x7D, 0x62, 0x08, 0xF9, 0xBF, 0x13, 0x04, 0x4A, 0xB9, 0x1F, 0xA6, 0x4E, 0x92, 0x45, 0x32, 0x3D}},  // f908627d-13bf-4a04-b91f-a64e9245323d key-provisioning information
    {{0x15, 0x67, 0x6A, 0x8E, 0xBC, 0x9A, 0x43, 0x40, 0x88, 0xEF, 0x9E, 0x39, 0xC6, 0xF6, 0x3E, 0x0F}},  // 8e6a6715-9abc-4043-88ef-9e39c6f63e0f engine management
    {{0x1C, 0x04, 0x17, 0xDD, 0xEA, 0x09, 0x17, 0x4B, 0xA2, 0x71, 0x5B, 0x98, 0x98, 0x67, 0xEC, 0x65}},  // dd17041c-09ea-4b17-a271-5b989867ec65 MCA
    {{0xF1, 0xFC, 0xF6, 0xFB, 0xCF, 0x96, 0x2E, 0x4E, 0xA6, 0xA6, 0x1B, 0xAB, 0x8C, 0xBE, 0x36, 0xB1}},  // fbf6fcf1-96cf-4e2e-a6a6-1bab8cbe36b1 keybox
    {{0x70, 0x08, 0x8D, 0x3E, 0x1A, 0x27, 0x08, 0x42, 0x8E, 0xB5, 0x9A, 0xCB, 0x94, 0x02, 0xAE, 0x04}},  // 3e8d0870-271a-4208-8eb5-9acb9402ae04 touch controller
    {{0x7E, 0xAB, 0x38, 0xB6, 0xE2, 0x94, 0xA2, 0x4E, 0xA5, 0x52, 0xD1, 0xC5, 0x4B, 0x62, 0x7F, 0x04}},  // b638ab7e-94e2-4ea2-a552-d1c54b627f04 HDCP receiver keys
    {{0xA7, 0xE5, 0x2E, 0x08, 0x25, 0x7C, 0x0A, 0x47, 0x96, 0x43, 0x0C, 0x06, 0xF0, 0x46, 0x6E, 0xA1}},  // 082ee5a7-7c25-470a-9643-0c06f0466ea1
    {{0x84, 0x35, 0x21, 0x55, 0x29, 0x9A, 0x16, 0x49, 0xBA, 0xDF, 0x0F, 0xB7, 0xED, 0x68, 0x2A, 0xEB}},  // 55213584-9a29-4916-badf-0fb7ed682aeb
    {{0x7B, 0xEC, 0x61, 0x68, 0x7A, 0xD0, 0x73, 0x46, 0x85, 0x6C, 0x7F, 0x22, 0xB4, 0xD5, 0x57, 0x69}},  // 6861ec7b-d07a-4673-856c-7f22b4d55769
    {{0x5C, 0x39, 0xCC, 0x4F, 0xE5, 0xA9, 0x47, 0x46, 0xBC, 0x68, 0x47, 0xBA, 0xD7, 0xCC, 0x6B, 0xD3}},  // 4fcc395c-a9e5-4647-bc68-47bad7cc6bd3
    {{0x2F, 0xCE, 0xB3, 0x42, 0x9F, 0xBD, 0x5A, 0x48, 0x96, 0xAE, 0x26, 0x40, 0x62, 0x30, 0xB1, 0xFF}},  // 42b3ce2f-bd9f-485a-96ae-26406230b1ff
};
// clang-format on

namespace {

// The node path found in sysfs; gTavikDevice points at the buffer once a
// node has been found.
char gTavikDevicePath[kTavikDevicePathSize];
char* gTavikDevice = nullptr;

constexpr u32 kSysfsPathSize = 256;
constexpr u32 kVersionLineSize = 4096;
constexpr u32 kNodeBusyOpens = 3;
constexpr unsigned kNodeBusyWaitSeconds = 2;

void ClearHandle(TavikHandle* handle) {
  memset(handle->guid, 0, sizeof(handle->guid));
  handle->protocolVersion = 0;
  memset(handle->reserved1, 0, sizeof(handle->reserved1));
  handle->maxMessageLength = 0;
  handle->reserved2 = 0;
  handle->fd = -1;
  handle->connected = 0;
}

// Closes the handle's descriptor unless it is one of the standard streams,
// then clears the handle.
void CloseHandle(TavikHandle* handle) {
  if (handle->fd > STDERR_FILENO) {
    Os().fsync(handle->fd);
    Os().close(handle->fd);
  }
  ClearHandle(handle);
}

}  // namespace

const char* GetTavikDevicePath() { return gTavikDevice; }

void ResetTavikTransport() {
  gTavikDevice = nullptr;
  memset(gTavikDevicePath, 0, sizeof(gTavikDevicePath));
}

ToolErrorCode SetTavikDevice(i32 selector) {
  gTavikDevice = nullptr;
  unsigned function = 0;
  if (selector == 1) function = 1;
  if (selector == 2) function = 4;

  char dir[kSysfsPathSize];
  snprintf(dir, sizeof(dir), "/sys/bus/pci/drivers/oxu_orak/%04x:%02x:%02x.%1u/oxu/", 0u, 0u, 0x16u,
           function);
  struct stat st;
  if (Os().stat(dir, &st) != 0) return kErrTavikNoDriver;

  // The directory must hold exactly one node entry besides "." and "..".
  OsDir* listing = Os().opendir(dir);
  if (listing == nullptr) return kErrTavikNoDriver;
  char name[sizeof(((struct dirent*)nullptr)->d_name)] = {};
  unsigned entries = 0;
  for (struct dirent* e = Os().readdir(listing); e != nullptr; e = Os().readdir(listing)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (++entries == 1) snprintf(name, sizeof(name), "%s", e->d_name);
  }
  Os().closedir(listing);
  if (entries != 1) return kErrTavikNoDriver;

  snprintf(gTavikDevicePath, sizeof(gTavikDevicePath), "/dev/%s", name);
  gTavikDevice = gTavikDevicePath;
  return kToolSuccess;
}

ToolErrorCode TavikConnectClient(TavikGuid guid, TavikHandle* handle) {
  if (handle == nullptr) return kToolInternalError;
  if (handle->connected) CloseHandle(handle);

  u32 result = kToolSuccess;
  if (gTavikDevice == nullptr) {
    result = SetTavikDevice(0);
    if (result == kToolSuccess && gTavikDevice == nullptr) result = kErrTavikNoDriver;
  }

  // The node may be busy for a moment (ENODEV): up to three opens, each
  // failure followed by a pause.
  int fd = -1;
  for (u32 attempt = 0; result == kToolSuccess && fd < 0; ++attempt) {
    fd = Os().open(gTavikDevice, O_RDWR, 0);
    if (fd >= 0) break;
    if (errno == ENOENT) {
      result = kErrTavikNoDriver;
    } else if (errno == ENODEV) {
      Os().sleep(kNodeBusyWaitSeconds);
      if (attempt + 1 >= kNodeBusyOpens) result = kErrTavikNoDriver;
    } else {
      result = kToolInternalError;
    }
  }
  handle->fd = fd;

  u8 block[kTavikConnectBlockSize] = {};
  if (result == kToolSuccess) {
    memcpy(block, guid.bytes, sizeof(guid.bytes));
    if (Os().ioctl(fd, kTavikConnectClientIoctl, block) != 0) result = kToolInternalError;
  }
  if (result != kToolSuccess) {
    CloseHandle(handle);
    return result;
  }

  memcpy(handle->guid, guid.bytes, sizeof(guid.bytes));
  handle->connected = 1;
  memcpy(&handle->maxMessageLength, block, sizeof(u32));
  handle->protocolVersion = block[4];
  return kToolSuccess;
}

ToolErrorCode TavikUninitialize(TavikHandle* handle) {
  if (handle == nullptr) return kToolInternalError;
  CloseHandle(handle);
  return kToolSuccess;
}

ToolErrorCode TavikSendMessage(TavikHandle* handle, const void* data, u32 length) {
  if (data == nullptr || length == 0 || handle == nullptr) return kToolInternalError;
  if (length > handle->maxMessageLength) return kErrTavikBufferTooSmall;
  ssize_t written = Os().write(handle->fd, data, length);
  if (written < 0 || static_cast<u64>(written) != length) return kErrTavikWrite;
  return kToolSuccess;
}

ToolErrorCode TavikReceiveMessage(TavikHandle* handle, void* buffer, u32* size, u32 timeoutMs) {
  if (buffer == nullptr || size == nullptr || handle == nullptr || *size == 0) {
    return kToolInternalError;
  }
  // A descriptor outside the select set's range cannot be waited on.
  if (handle->fd < 0 || handle->fd >= FD_SETSIZE) return kToolInternalError;
  if (*size > handle->maxMessageLength) *size = handle->maxMessageLength;
  if (*size == 0) return kToolInternalError;

  if (timeoutMs == 0) timeoutMs = kTavikDefaultTimeoutMs;
  struct timeval wait;
  wait.tv_sec = timeoutMs / 1000;
  wait.tv_usec = (timeoutMs % 1000) * 1000;

  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(handle->fd, &readable);
  int ready = Os().select(handle->fd + 1, &readable, nullptr, nullptr, &wait);
  if (ready == 0) return kErrTavikTimeout;
  if (ready < 0) return kErrTavikWrite;
  if (!FD_ISSET(handle->fd, &readable)) return kToolInternalError;

  ssize_t got = Os().read(handle->fd, buffer, *size);
  if (got <= 0) return kErrTavikNoMessage;
  *size = static_cast<u32>(got);
  return kToolSuccess;
}

ToolErrorCode TavikCmd(TavikHandle* handle, const void* request, u64 requestLength, void* reply,
                       u64* replyLength, u32 timeoutMs) {
  if (handle == nullptr || request == nullptr || reply == nullptr || replyLength == nullptr ||
      requestLength == 0 || *replyLength == 0 || !handle->connected) {
    return kToolInternalError;
  }
  if (requestLength > handle->maxMessageLength) return kErrTavikBufferTooSmall;

  u32 result = TavikSendMessage(handle, request, static_cast<u32>(requestLength));
  if (result != kToolSuccess) return result;

  u8* received = static_cast<u8*>(ZelAllocateZeroMemory(handle->maxMessageLength));
  if (received == nullptr) return kToolAllocationError;
  u32 size = handle->maxMessageLength;
  result = TavikReceiveMessage(handle, received, &size, timeoutMs);
  if (result == kToolSuccess && size > *replyLength) result = kErrTavikBufferTooSmall;
  if (result == kToolSuccess) {
    memset(reply, 0, *replyLength);
    result = ByteCopy(reply, *replyLength, received, size);
    if (result == kToolSuccess) *replyLength = size;
  }
  ZelFreeMemory(received);
  return result;
}

ToolErrorCode TavikCmdGuid(const TavikGuid* guid, const void* request, u64 requestLength,
                           void* reply, u64* replyLength, u64 minReplyLength, u32 timeoutMs) {
  TavikHandle handle;
  u32 result = kToolInternalError;
  if (guid != nullptr && request != nullptr && reply != nullptr && replyLength != nullptr &&
      requestLength != 0 && *replyLength != 0) {
    result = TavikConnectClient(*guid, &handle);
    if (result == kToolSuccess) {
      result = TavikCmd(&handle, request, requestLength, reply, replyLength, timeoutMs);
    }
    if (result == kToolSuccess && *replyLength < minReplyLength) result = kErrTavikReplyLength;
  }
  (void)TavikUninitialize(&handle);
  return result;
}

ToolErrorCode TavikCmdGuidAlloc(const TavikGuid* guid, const void* request, u64 requestLength,
                                u8** reply, u64* replyLength, u32 timeoutMs) {
  if (guid == nullptr || reply == nullptr || replyLength == nullptr) return kToolInternalError;
  *reply = nullptr;
  TavikHandle handle;
  u64 size = 0;
  u32 result = TavikConnectClient(*guid, &handle);
  if (result == kToolSuccess) {
    void* buffer = nullptr;
    result = TavikClientAllocBuffer(&handle, &buffer, &size);
    *reply = static_cast<u8*>(buffer);
  }
  if (result == kToolSuccess) {
    result = TavikCmd(&handle, request, requestLength, *reply, &size, timeoutMs);
  }
  (void)TavikUninitialize(&handle);
  if (result == kToolSuccess) *replyLength = size;
  return result;
}

ToolErrorCode TavikGetMCAClient(TavikHandle* handle) {
  if (handle == nullptr) return kToolInternalError;
  // The engine-management client serves the MCA requests at protocol
  // version 1; otherwise the MCA client of its own does.
  if (TavikConnectClient(GuidList[kGuidEngineMgmt], handle) == kToolSuccess) {
    if (handle->protocolVersion == 1) return kToolSuccess;
    (void)TavikUninitialize(handle);
  }
  return TavikConnectClient(GuidList[kGuidMca], handle);
}

ToolErrorCode TavikClientBufferSize(TavikHandle* handle, u64* size) {
  if (handle == nullptr || size == nullptr || !handle->connected) return kToolInternalError;
  *size = handle->maxMessageLength;
  return kToolSuccess;
}

ToolErrorCode TavikClientAllocBuffer(TavikHandle* handle, void** buffer, u64* size) {
  if (handle == nullptr || buffer == nullptr || size == nullptr || !handle->connected ||
      handle->maxMessageLength == 0) {
    return kToolInternalError;
  }
  *buffer = ZelAllocateZeroMemory(handle->maxMessageLength);
  if (*buffer == nullptr) return kToolAllocationError;
  *size = handle->maxMessageLength;
  return kToolSuccess;
}

ToolErrorCode GetTavikVersion(char* text, u32 size) {
  if (text == nullptr) return kToolInternalError;
  // A fixed argument vector, no shell.
  static const char* const kArgv[] = {"modinfo", "-F", "vermagic", "oxu", nullptr};
  char line[kVersionLineSize] = {};
  OsRunResult run = {};
  if (Os().run(kArgv, &run) == 0 && run.exitStatus == 0 && run.output != nullptr) {
    // The first line, cut at its first character that is not printable.
    size_t i = 0;
    for (; i < run.outputLen && i < sizeof(line) - 1; ++i) {
      unsigned char c = static_cast<unsigned char>(run.output[i]);
      if (!isprint(c)) break;
      line[i] = static_cast<char>(c);
    }
    line[i] = '\0';
  }
  free(run.output);
  char* version = Trim(line, ' ');
  if (version == nullptr || version[0] == '\0') return CopyStr(text, size, "Not Available");
  return CopyStr(text, size, version);
}
