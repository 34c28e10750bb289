#include "os/write_open.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include "os/os_calls.h"

namespace {

// Closes fd and fails with error, errno kept for the caller.
int Refuse(int fd, int error) {
  Os().close(fd);
  errno = error;
  return -1;
}

// The directory that holds the last name of path, as its owner and mode:
// false when it cannot be looked at.
bool ParentOf(const char* path, struct stat* st) {
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) return Os().stat(".", st) == 0;
  if (slash == path) return Os().stat("/", st) == 0;
  char dir[PATH_MAX];
  const size_t length = static_cast<size_t>(slash - path);
  if (length >= sizeof(dir)) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(dir, path, length);
  dir[length] = '\0';
  return Os().stat(dir, st) == 0;
}

// A regular file found at path (not made by this open) that is another
// user's, in a sticky directory anyone may write: 0 when it may be written,
// else the error to refuse it with.
int OtherUsersFileError(const char* path, const struct stat& file) {
  if (file.st_uid == Os().geteuid()) return 0;
  struct stat dir;
  errno = 0;
  if (!ParentOf(path, &dir)) return errno == 0 ? EIO : errno;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return shared && file.st_uid != dir.st_uid ? EACCES : 0;
}

}  // namespace

int OsOpenForWrite(const char* path, int how, mode_t permissions) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const int mode = how & ~kOsWriteAlsoRead;
  // O_NOFOLLOW: a link at the name is refused, not followed. O_NONBLOCK: a
  // FIFO planted at the name cannot hold the open until someone reads it
  // (it changes nothing for a regular file).
  int flags =
      ((how & kOsWriteAlsoRead) != 0 ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  switch (mode) {
    case kOsWriteAppend:
      flags |= O_APPEND | O_CREAT;
      break;
    case kOsWriteTruncate:
      // Emptied only once it is known to be a regular file of one name.
      flags |= O_CREAT;
      break;
    case kOsWriteCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case kOsWriteExisting:
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  errno = 0;
  int fd = Os().open(path, flags, permissions);
  if (fd < 0) {
    if (errno == 0) errno = EIO;
    return -1;
  }
  if (mode == kOsWriteCreateNew) return fd;

  struct stat st;
  if (Os().fstat(fd, &st) != 0) return Refuse(fd, errno == 0 ? EIO : errno);
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    int error = OtherUsersFileError(path, st);
    if (error != 0) return Refuse(fd, error);
  }
  if (mode == kOsWriteAppend) {
    // A character device (a null device for a debug file) is written as it is.
    return regular && st.st_nlink > 1 ? Refuse(fd, EMLINK) : fd;
  }
  if (!regular) return Refuse(fd, EINVAL);
  if (mode == kOsWriteExisting) return st.st_nlink > 1 ? Refuse(fd, EMLINK) : fd;

  if (st.st_nlink > 1) {
    // The name is a second hard link of a file that lives elsewhere too:
    // drop this name and make a file of its own rather than empty theirs.
    Os().close(fd);
    if (Os().unlink(path) != 0) {
      if (errno == 0) errno = EIO;
      return -1;
    }
    errno = 0;
    fd = Os().open(path, flags | O_EXCL, permissions);
    if (fd < 0 && errno == 0) errno = EIO;
    return fd;
  }
  if (Os().ftruncate(fd, 0) != 0) return Refuse(fd, errno == 0 ? EIO : errno);
  return fd;
}
