// The stop-driver hold of an adapter: an exclusive lock of the function's
// file in the library's own directory under /run. A process that opens an
// adapter with VEK_ADAPTER_INIT_STOP_OS_DRIVER holds it until the release
// has bound the driver again; a second open, in this process or another,
// finds it held. The lock belongs to the open file, so the kernel drops it
// when the holder's descriptor closes, also when the holder dies.
//
// The directory is made for the library's user alone (0700) and is used
// only when it is a real directory of that user that nobody else can
// write: another user could otherwise hold the lock file open and keep
// every adapter "in use". The lock files stay: removing one while another
// process waits on it would let two processes hold the same adapter.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

// The directory made if it is missing, then checked.
bool UsableDirectory(const char* directory) {
  if (Os().mkdir(directory, 0700) != 0 && errno != EEXIST) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekTakeAdapterHold: Cannot make '%s' - %s\n", directory,
                        strerror(errno));
    return false;
  }
  struct stat st;
  if (Os().lstat(directory, &st) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekTakeAdapterHold: Cannot read '%s' - %s\n", directory,
                        strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != Os().geteuid() || (st.st_mode & 022) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekTakeAdapterHold: '%s' is not a directory of this user that only it "
                        "can write: mode %04o, owner %u\n",
                        directory, static_cast<unsigned>(st.st_mode & 07777),
                        static_cast<unsigned>(st.st_uid));
    return false;
  }
  return true;
}

// The holder writes its process id into the file, for the trace of the
// next one who finds it held; 0 when none can be read.
long HolderOf(int descriptor) {
  char text[24] = {};
  ssize_t got = Os().pread(descriptor, text, sizeof(text) - 1, 0);
  if (got <= 0) return 0;
  text[got] = '\0';
  return strtol(text, nullptr, 10);
}

void WriteHolder(int descriptor) {
  char text[24];
  int length = snprintf(text, sizeof(text), "%ld\n", static_cast<long>(Os().getpid()));
  // Only a trace of the next opener reads it: the lock itself is the hold.
  if (Os().ftruncate(descriptor, 0) != 0 ||
      Os().pwrite(descriptor, text, static_cast<size_t>(length), 0) != length) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekTakeAdapterHold: Cannot note the holder - %s\n",
                        strerror(errno));
  }
}

}  // namespace

VekStatus _VekTakeAdapterHold(const char* directory, DeviceLocation location, int* descriptor) {
  if (descriptor == nullptr) return VEK_INVALID_PARAMETER;
  *descriptor = -1;
  char device[16];
  if (directory == nullptr || !_VekFormatDeviceString(device, sizeof(device), location)) {
    return VEK_INVALID_PARAMETER;
  }
  if (!UsableDirectory(directory)) return VEK_RESOURCE_UNAVAILABLE;
  char path[512];
  int written = snprintf(path, sizeof(path), "%s/%s.lock", directory, device);
  if (written < 0 || static_cast<size_t>(written) >= sizeof(path)) return VEK_INVALID_PARAMETER;
  int fd = Os().open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekTakeAdapterHold: Cannot open '%s' - %s\n", path,
                        strerror(errno));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  int locked = -1;
  do {
    locked = Os().flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int error = errno;
    long holder = error == EWOULDBLOCK ? HolderOf(fd) : 0;
    Os().close(fd);
    if (error == EWOULDBLOCK) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekInitializeAdapterOs: Adapter is already in use\n"
                          "_VekTakeAdapterHold: %s is held with its OS driver stopped by process "
                          "%ld ('%s')\n",
                          device, holder, path);
      return VEK_ADAPTER_ALREADY_IN_USE;
    }
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekTakeAdapterHold: Cannot lock '%s' - %s\n", path,
                        strerror(error));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  WriteHolder(fd);
  *descriptor = fd;
  return VEK_SUCCESS;
}

void _VekGiveAdapterHold(int* descriptor) {
  if (descriptor == nullptr || *descriptor < 0) return;
  // Closing the last descriptor of the open file drops the lock; a failing
  // close has released the descriptor all the same.
  (void)Os().close(*descriptor);
  *descriptor = -1;
}
