// File helpers and the write guard. Streams come from the port's fopen (or
// fdopen) and are then used with the ordinary stdio functions.
#include "framework/file_helpers.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "os/os_calls.h"
#include "os/write_open.h"

namespace {

constexpr size_t kWorkDirSize = 4096;

// Working directories in which a file may not be created by bare name. The
// root directory itself is refused too: a bare name there would put the file
// directly into "/", which the guard exists to prevent.
const char* const kSystemFolders[] = {"/",    "/bin", "/etc", "/lib",  "/srv",
                                      "/sys", "/usr", "/var", "/sbin", "/boot"};

bool IsReadMode(const char* mode) {
  return strcasecmp(mode, "r") == 0 || strcasecmp(mode, "rb") == 0;
}

bool PathTooLong(const char* path) {
  return strnlen(path, kMaxFilePathLength) >= kMaxFilePathLength;
}

// Runs the guard for a writing mode: 0, 3 when it cannot decide, 139.
ToolErrorCode GuardWrite(const char* path) {
  i32 guarded = 0;
  if (IsSystemFolder(path, &guarded) != 0) return kToolInternalError;
  return guarded ? kErrSystemFolder : 0;
}

// The stdio mode's way of writing: "r" reads only; "w", "a" and "r+" write
// and go through the write opener, which never writes through a planted link.
int WriteModeOf(const char* mode) {
  int how;
  switch (mode[0]) {
    case 'w':
    case 'W':
      how = kOsWriteTruncate;
      break;
    case 'a':
    case 'A':
      how = kOsWriteAppend;
      break;
    default:
      how = kOsWriteExisting;
      break;
  }
  return strchr(mode, '+') != nullptr ? how | kOsWriteAlsoRead : how;
}

// The open step shared by the openers.
ToolErrorCode OpenStream(const char* path, const char* mode, FILE** file) {
  errno = 0;
  if (IsReadMode(mode)) {
    *file = Os().fopen(path, mode);
    if (*file != nullptr) return 0;
    // No error number: the caller finds the empty handle.
    if (errno == 0) return 0;
    return FileOpenErrorCode(errno);
  }
  int fd = OsOpenForWrite(path, WriteModeOf(mode), 0666);
  if (fd < 0) return errno == 0 ? kErrFileOpenUnknown : FileOpenErrorCode(errno);
  *file = Os().fdopen(fd, mode);
  if (*file == nullptr) {
    Os().close(fd);
    return kErrFileOpenUnknown;
  }
  return 0;
}

// Size of a stream, leaving it at its start.
ToolErrorCode StreamSize(FILE* file, u64* size) {
  if (fseek(file, 0, SEEK_END) != 0) return kErrFileUnknown;
  long end = ftell(file);
  if (end < 0) return kErrFileTooBig;
  *size = static_cast<u64>(end);
  if (fseek(file, 0, SEEK_SET) != 0) return kErrFileUnknown;
  return 0;
}

// Opens a file for the whole-file readers, which read only regular files: a
// directory opens but reports a nonsense size, and a FIFO would hold the open
// until some writer came along. The open therefore does not wait, and
// O_NONBLOCK changes nothing for the reads of a regular file.
ToolErrorCode OpenRegularForRead(const char* path, FILE** file, int* descriptor, struct stat* st) {
  *file = nullptr;
  errno = 0;
  int fd = Os().open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return errno == 0 ? kErrFileOpenUnknown : FileOpenErrorCode(errno);
  if (Os().fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    Os().close(fd);
    return kErrFileOpenUnknown;
  }
  *file = Os().fdopen(fd, "rb");
  if (*file == nullptr) {
    Os().close(fd);
    return kErrFileOpenUnknown;
  }
  *descriptor = fd;
  return 0;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file looks as it did when it was opened: the same size, modification
// and change times. A write into it meanwhile moves them.
bool Unchanged(int fd, const struct stat& before) {
  struct stat after;
  if (Os().fstat(fd, &after) != 0) return false;
  return after.st_size == before.st_size && SameTime(after.st_mtim, before.st_mtim) &&
         SameTime(after.st_ctim, before.st_ctim);
}

// The whole file, when it holds at most limit bytes: the size is taken from
// the open file and judged before anything is allocated, and exactly that
// many bytes are read (a file that grows meanwhile is read to the size it
// had; one that shrinks gives the read error). With steady, a file that was
// written while it was read gives the read error too, so that the caller
// never holds a mixture of two contents.
ToolErrorCode ReadAll(const char* path, u8** buffer, u64* size, u64 extra, u64 limit, bool steady) {
  if (path == nullptr || size == nullptr) {
    if (buffer != nullptr) *buffer = nullptr;
    return kToolInternalError;
  }
  if (buffer == nullptr) return kToolInternalError;
  *buffer = nullptr;
  if (PathTooLong(path)) return kToolInternalError;

  FILE* file = nullptr;
  int fd = -1;
  struct stat opened;
  u32 status = OpenRegularForRead(path, &file, &fd, &opened);
  if (status != 0) return status;

  u64 fileSize = 0;
  status = StreamSize(file, &fileSize);
  if (status == 0 && fileSize == 0) status = kErrFileSizeZero;
  if (status == 0 && fileSize > limit) status = kErrFileTooBig;
  u8* data = nullptr;
  if (status == 0) {
    data = static_cast<u8*>(calloc(fileSize + extra, 1));
    if (data == nullptr) status = kToolAllocationError;
  }
  if (status == 0) {
    size_t got = fread(data, 1, fileSize, file);
    if (got < fileSize) status = kErrFileRead;
  }
  if (status == 0 && steady && !Unchanged(fd, opened)) status = kErrFileRead;
  fclose(file);
  if (status != 0) {
    free(data);
    return status;
  }
  *buffer = data;
  *size = fileSize;
  return 0;
}

}  // namespace

ToolErrorCode FileOpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case EACCES:
      return kErrFileAccessDenied;
    default:
      return kErrFileOpenUnknown;
  }
}

ToolErrorCode FileWriteAll(int fd, const void* data, u64 length) {
  const u8* bytes = static_cast<const u8*>(data);
  while (length > 0) {
    ssize_t written = Os().write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return kErrFileWrite;
    bytes += written;
    length -= static_cast<u64>(written);
  }
  return 0;
}

ToolErrorCode CheckWritePermission(i32* writable) {
  if (writable == nullptr) return kToolInternalError;
  char cwd[kWorkDirSize];
  if (Os().getcwd(cwd, sizeof(cwd)) == nullptr) return kErrWorkDirPath;
  struct stat st;
  if (Os().stat(cwd, &st) != 0) return kErrWorkDirPermission;
  *writable = (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) != 0) ? 1 : 0;
  return 0;
}

void SurpressFileAccessError(i32) {}

ToolErrorCode IsSystemFolder(const char* path, i32* guarded) {
  if (path == nullptr || guarded == nullptr) return kToolInternalError;
  if (path[0] == '/') {
    // A file directly in the root directory, or "/" itself.
    if (strchr(path + 1, '/') == nullptr) {
      *guarded = 1;
      return 0;
    }
    *guarded = 0;
    return 0;
  }
  if (strchr(path, '/') != nullptr) {
    *guarded = 0;
    return 0;
  }
  // A bare name lands in the working directory.
  char cwd[kWorkDirSize];
  if (Os().getcwd(cwd, sizeof(cwd)) == nullptr) return kToolInternalError;
  *guarded = 0;
  for (const char* folder : kSystemFolders) {
    if (strcmp(cwd, folder) == 0) {
      *guarded = 1;
      break;
    }
  }
  return 0;
}

ToolErrorCode FileOpenChecked(const char* path, const char* mode, FILE** file) {
  if (mode == nullptr) return kToolInternalError;
  if (!IsReadMode(mode)) {
    u32 status = GuardWrite(path);
    if (status != 0) return status;
  }
  if (file == nullptr || path == nullptr) return kToolInternalError;
  return OpenStream(path, mode, file);
}

ToolErrorCode FileOpen(const char* path, const char* mode, FILE** file) {
  if (mode == nullptr || file == nullptr || path == nullptr) return kToolInternalError;
  *file = nullptr;
  if (PathTooLong(path)) return kToolInternalError;
  if (!IsReadMode(mode)) {
    u32 status = GuardWrite(path);
    if (status != 0) return status;
  }
  return OpenStream(path, mode, file);
}

ToolErrorCode FileOpenLogNoFollow(const char* path, FILE** file) {
  if (file == nullptr || path == nullptr) return kToolInternalError;
  *file = nullptr;
  if (PathTooLong(path)) return kToolInternalError;
  u32 status = GuardWrite(path);
  if (status != 0) return status;

  // A planted link must not redirect root's write: a symbolic link is
  // refused, a second hard link loses the name to a file of the log's own,
  // and another user's file in a shared directory is refused. A new log is
  // root's alone to read (0600; the umask can take bits away, never add).
  errno = 0;
  int fd = OsOpenForWrite(path, kOsWriteTruncate, 0600);
  if (fd < 0) return errno == 0 ? kErrFileOpenUnknown : FileOpenErrorCode(errno);
  *file = Os().fdopen(fd, "w");
  if (*file == nullptr) {
    Os().close(fd);
    return kErrFileOpenUnknown;
  }
  return 0;
}

ToolErrorCode FileClose(FILE* file) {
  if (file == nullptr) return 0;
  return fclose(file) == 0 ? 0 : kErrFileWrite;
}

ToolErrorCode FileAppend(FILE* file, const void* data, u64 length) {
  if (file == nullptr) return kToolInternalError;
  if (data == nullptr && length != 0) return kToolInternalError;
  if (fseek(file, 0, SEEK_END) != 0) return kErrFileUnknown;
  if (length != 0 && fwrite(data, 1, length, file) < length) return kErrFileWrite;
  return 0;
}

ToolErrorCode FileWrite(FILE* file, const void* data, u32 length) {
  if (file == nullptr) return kToolInternalError;
  if (data == nullptr && length != 0) return kToolInternalError;
  if (fseek(file, 0, SEEK_SET) != 0) return kErrFileUnknown;
  if (length != 0 && fwrite(data, 1, length, file) < length) return kErrFileWrite;
  return 0;
}

ToolErrorCode FileRead(FILE* file, void* buffer, u64 length, u64* read) {
  if (file == nullptr || buffer == nullptr || read == nullptr) return kToolInternalError;
  *read = fread(buffer, 1, length, file);
  return 0;
}

ToolErrorCode FileGetSize(FILE* file, u64* size) {
  if (file == nullptr || size == nullptr) return kToolInternalError;
  return StreamSize(file, size);
}

ToolErrorCode FileAppendFormatStr(FILE* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) return kToolInternalError;
  if (fseek(file, 0, SEEK_END) != 0) return kErrFileUnknown;
  va_list args;
  va_start(args, format);
  int written = vfprintf(file, format, args);
  va_end(args);
  return written <= 0 ? kErrFileWrite : 0;
}

ToolErrorCode FileWritePath(const char* path, const void* data, u32 length) {
  if (path == nullptr || data == nullptr || PathTooLong(path)) return kToolInternalError;
  FILE* file = nullptr;
  u32 status = FileOpen(path, "wb", &file);
  if (status != 0) return status;
  if (file == nullptr) return kToolInternalError;
  status = FileWrite(file, data, length);
  u32 closeStatus = FileClose(file);
  return status != 0 ? status : closeStatus;
}

ToolErrorCode FileReadToBuffer(const char* path, void* buffer, u64 length) {
  if (path == nullptr || buffer == nullptr || length == 0 || PathTooLong(path)) {
    return kToolInternalError;
  }
  FILE* file = nullptr;
  u32 status = FileOpen(path, "rb", &file);
  if (status != 0) return status;
  if (file == nullptr) return kToolInternalError;
  size_t got = fread(buffer, 1, length, file);
  fclose(file);
  return got < length ? kErrFileRead : 0;
}

ToolErrorCode FileReadAllToBuffer(const char* path, u8** buffer, u64* size) {
  return ReadAll(path, buffer, size, 0, UINT64_MAX - 1, false);
}

ToolErrorCode FileReadAllToBufferUpTo(const char* path, u8** buffer, u64* size, u64 maxSize) {
  return ReadAll(path, buffer, size, 0, maxSize, true);
}

ToolErrorCode FileReadAllToString(const char* path, char** text, u64* length) {
  return ReadAll(path, reinterpret_cast<u8**>(text), length, 1, UINT64_MAX - 1, false);
}

ToolErrorCode FileExists(const char* path, i32* exists) {
  if (path == nullptr || exists == nullptr) return kToolInternalError;
  if (PathTooLong(path)) {
    *exists = 1;
    return 0;
  }
  errno = 0;
  FILE* file = Os().fopen(path, "r");
  if (file != nullptr) {
    *exists = 1;
    fclose(file);
    return 0;
  }
  // Only a definite "no such file" counts as missing.
  *exists = errno == ENOENT ? 0 : 1;
  return 0;
}

ToolErrorCode FileGetLinesAmount(const char* path, i32* lines) {
  if (path == nullptr || lines == nullptr || PathTooLong(path)) return kToolInternalError;
  errno = 0;
  FILE* file = Os().fopen(path, "r");
  if (file == nullptr) return errno == 0 ? kErrFileOpenUnknown : FileOpenErrorCode(errno);

  u64 size = 0;
  u32 status = StreamSize(file, &size);
  if (status == 0 && size == 0) status = kErrFileSizeZero;
  if (status == 0) {
    i32 count = 1;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
      for (size_t i = 0; i < got; ++i) {
        if (chunk[i] == '\n') ++count;
      }
    }
    *lines = count;
  }
  fclose(file);
  return status;
}
