#include "os/write_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "os/os_calls.h"

namespace {

// Closes fd and fails with error, errno kept for the caller.
int Refuse(int fd, int error) {
  Os().close(fd);
  errno = error;
  return -1;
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
