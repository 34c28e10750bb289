#include "updatetool/fwu_restore_point.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"
#include "os/write_open.h"
#include "updatetool/fwu_client.h"

namespace {

constexpr u32 kSizeReplyLength = 12;
constexpr u32 kChunkHeaderLength = 16;

ToolErrorCode RestorePointSize(u32* size) {
  u8 reply[kSizeReplyLength] = {};
  u32 status = FwuQuery(kFwuRestorePointSize, reply, sizeof(reply));
  if (status != 0) return status;
  *size = GetLe32(reply + 8);
  return 0;
}

// Fetches chunks until the whole image is in; every chunk must continue
// exactly where the one before ended and stay within the announced size.
ToolErrorCode DownloadChunks(u8* image, u32 size) {
  void* buffer = nullptr;
  u64 bufferSize = 0;
  u32 status = TavikClientAllocBuffer(&gFwuClient, &buffer, &bufferSize);
  if (status != 0) return status;
  u8* reply = static_cast<u8*>(buffer);

  const u8 request[4] = {static_cast<u8>(kFwuRestorePointChunk), 0, 0, 0};
  u32 received = 0;
  while (status == 0 && received < size) {
    u64 length = bufferSize;
    status = TavikCmd(&gFwuClient, request, sizeof(request), reply, &length, kFwuTimeoutMs);
    if (status != 0) break;
    if (length < kChunkHeaderLength) {
      status = kErrTavikReplyLength;
      break;
    }
    if (GetLe32(reply) != kFwuRestorePointChunk + 1) {
      status = kErrUnsupportedMessageType;
      break;
    }
    status = FwStatusToErrorCode(GetLe32(reply + 4), kFamilyFwUpdate);
    if (status != 0) break;
    u32 offset = GetLe32(reply + 8);
    u32 dataLength = GetLe32(reply + 12);
    if (offset != received || dataLength == 0 || dataLength > length - kChunkHeaderLength ||
        dataLength > size - received) {
      status = kErrRestorePoint;
      break;
    }
    memcpy(image + received, reply + kChunkHeaderLength, dataLength);
    received += dataLength;
  }
  ZelFreeMemory(buffer);
  return status;
}

// The code of a failed open or link of a restore point's name.
ToolErrorCode NameErrorCode(int err) {
  switch (err) {
    case EEXIST:
    case ELOOP:
      return kErrFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrFileAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kErrFileNotFound;
    default:
      return kErrFileOpenUnknown;
  }
}

// Temporary names tried beside the final one before giving up.
constexpr u32 kTemporaryNameAttempts = 16;
constexpr size_t kTemporaryNameSize = kMaxFilePathLength + 32;

// The restore point is written under a temporary name in the directory of
// its final name, ".NAME.PID-N", so that it can be linked into place whole.
void TemporaryName(const char* path, u32 attempt, char* name) {
  const char* slash = strrchr(path, '/');
  const int dirLength = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
  const char* base = slash == nullptr ? path : slash + 1;
  snprintf(name, kTemporaryNameSize, "%.*s.%s.%d-%u", dirLength, path, base,
           static_cast<int>(Os().getpid()), attempt);
}

// Creates the temporary file: a new file, never through a link and never
// over anything that is there (a name left by an earlier run that was
// killed is passed over), readable and writable by root only.
ToolErrorCode CreateTemporaryFile(const char* path, char* name, int* fd) {
  i32 guarded = 0;
  u32 status = IsSystemFolder(path, &guarded);
  if (status != 0) return status;
  if (guarded != 0) return kErrSystemFolder;
  for (u32 attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    TemporaryName(path, attempt, name);
    errno = 0;
    *fd = OsOpenForWrite(name, kOsWriteCreateNew, 0600);
    if (*fd >= 0) return 0;
    if (errno != EEXIST) return NameErrorCode(errno);
  }
  return kErrFileOpenUnknown;
}

// Gives the whole file its final name. A link never replaces anything: a
// name that appeared meanwhile is refused as one that was there. Where the
// file system has no hard links (a FAT stick), the file is renamed instead,
// once the name is seen to be still free.
ToolErrorCode LinkIntoPlace(const char* name, const char* path, bool* renamed) {
  *renamed = false;
  errno = 0;
  if (Os().link(name, path) == 0) return 0;
  const int err = errno;
  if (err != EPERM && err != EOPNOTSUPP) return NameErrorCode(err);
  struct stat st;
  if (Os().lstat(path, &st) == 0) return kErrFileExists;
  errno = 0;
  if (Os().rename(name, path) != 0) return NameErrorCode(errno);
  *renamed = true;
  return 0;
}

// Writes the image under a temporary name, makes it durable and then gives
// it its name: whatever stops the run, the final name holds the whole
// restore point or nothing.
ToolErrorCode WriteRestorePointFile(const char* path, const u8* image, u32 length) {
  char name[kTemporaryNameSize];
  int fd = -1;
  u32 status = CreateTemporaryFile(path, name, &fd);
  if (status != 0) return status;
  status = FileWriteAll(fd, image, length);
  if (status == 0 && Os().fsync(fd) != 0) status = kErrFileWrite;
  if (Os().close(fd) != 0 && status == 0) status = kErrFileWrite;
  bool renamed = false;
  if (status == 0) status = LinkIntoPlace(name, path, &renamed);
  // Linked, the temporary name is a second name of the restore point: a
  // failure to remove it leaves a whole copy behind, never a partial one.
  if (!renamed) (void)Os().unlink(name);
  return status;
}

}  // namespace

ToolErrorCode FwuSaveRestorePointToBuffer(u8** buffer, u32* length) {
  if (buffer == nullptr || length == nullptr) return kToolInternalError;
  *buffer = nullptr;
  u32 size = 0;
  u32 status = RestorePointSize(&size);
  if (status != 0) return status;
  *length = size;
  if (size == 0 || size > kFwuMaxRestorePointSize) return kErrRestorePoint;

  u8* image = static_cast<u8*>(ZelAllocateZeroMemory(size));
  if (image == nullptr) return kToolAllocationError;
  status = TavikConnectClient(GuidList[kGuidFwUpdate], &gFwuClient);
  if (status == 0) status = DownloadChunks(image, size);
  (void)TavikUninitialize(&gFwuClient);
  if (status != 0) {
    ZelFreeMemory(image);
    return status;
  }
  *buffer = image;
  return 0;
}

ToolErrorCode FwuSaveRestorePointToFile(const char* path) {
  if (path == nullptr) return kToolInternalError;
  // Anything already at the path, a dangling link included, is refused
  // before the engine is asked. The look without opening comes first: the
  // existence test opens the path for reading, which waits forever on a pipe.
  struct stat st;
  if (Os().lstat(path, &st) == 0) return kErrFileExists;
  i32 exists = 0;
  u32 status = FileExists(path, &exists);
  if (status != 0) return status;
  if (exists != 0) return kErrFileExists;

  // The whole restore point is in memory before the file is made, so a
  // failed download leaves nothing behind.
  u8* image = nullptr;
  u32 length = 0;
  status = FwuSaveRestorePointToBuffer(&image, &length);
  if (status != 0) return status;

  status = WriteRestorePointFile(path, image, length);
  ZelFreeMemory(image);
  return status;
}
