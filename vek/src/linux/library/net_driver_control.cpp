// Stopping and starting the OS network driver of a function: binding and
// unbinding it through sysfs, and taking its interface up and down with the
// system's interface-configuration program. Names reach the program only as
// single arguments, never through a shell.

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

// The binding poll waits by sleeping: the kernel binds in its own time, so
// there is nothing to spin for.
void WaitMilliseconds(uint32_t milliseconds) {
  struct timespec wait;
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (Os().nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Writes the device string, without a newline, to a file of the driver's
// sysfs directory; false with errno set when the write is refused.
bool WriteDriverFile(const char* driverName, const char* file, const char* device) {
  char path[512];
  snprintf(path, sizeof(path), "%s/%s/%s", VEK_SYSFS_PCI_DRIVERS, driverName, file);
  int fd = Os().open(path, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  size_t length = strlen(device);
  ssize_t written = Os().write(fd, device, length);
  int error = errno;
  Os().close(fd);
  errno = error;
  return written == static_cast<ssize_t>(length);
}

// Polls the binding at once and after each wait until it is as wanted.
bool WaitForBinding(DeviceLocation* location, const char* driverName, bool bound) {
  for (int wait = 0;; ++wait) {
    if (_VekIsBaseDriverBinded(location, driverName) == bound) return true;
    if (wait == VEK_BIND_POLL_WAITS) return false;
    WaitMilliseconds(VEK_BIND_POLL_WAIT_MS);
  }
}

// Runs "ifconfig NAME VERB" with its output discarded.
VekStatus SetInterface(const char* function, const char* interfaceName, const char* verb,
                       VekStatus failure) {
  if (interfaceName == nullptr) return VEK_INVALID_PARAMETER;
  if (!_VekIsUsableOsName(interfaceName)) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_OS, "%s: '%s' is not an interface name\n",
                        function, interfaceName);
    return VEK_INVALID_PARAMETER;
  }
  const char* argv[] = {"ifconfig", interfaceName, verb, nullptr};
  char command[64];
  snprintf(command, sizeof(command), "ifconfig %s %s", interfaceName, verb);
  OsRunResult result = {};
  int ran = Os().run(argv, &result);
  free(result.output);
  int status = ran < 0 ? -1 : result.exitStatus;
  if (status == 0) return VEK_SUCCESS;
  int error = errno;
  // The program ran and refused: an interface the system does not have is
  // down already. A program that could not run says nothing of the
  // interface and is a failure.
  if (ran >= 0 && strcmp(verb, "down") == 0) {
    char path[128];
    snprintf(path, sizeof(path), "%s/%s", VEK_SYSFS_CLASS_NET, interfaceName);
    struct stat st;
    if (Os().lstat(path, &st) != 0 && errno == ENOENT) {
      VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_OS,
                          "%s: %s driver FAILED (Command %s), but errno is ENOENT - no such file "
                          "or directory. Driver does not exist\n",
                          function, verb, command);
      return VEK_SUCCESS;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_OS,
                      "%s: Error while command execution (status returned: %#x,errno: %d), "
                      "command: %s\n",
                      function, static_cast<unsigned>(status), error, command);
  return failure;
}

}  // namespace

bool _VekIsBaseDriverBinded(DeviceLocation* location, const char* driverName) {
  if (driverName == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekIsBaseDriverBinded: BaseDriverName is NULL!\n");
    return false;
  }
  if (location == nullptr || !_VekIsUsableOsName(driverName)) return false;
  char device[16];
  _VekFormatDeviceString(device, sizeof(device), *location);
  char path[768];
  snprintf(path, sizeof(path), "/sys/module/%s/drivers/pci:%s/%s", driverName, driverName, device);
  OsDir* dir = Os().opendir(path);
  if (dir == nullptr) return false;
  Os().closedir(dir);
  return true;
}

VekStatus _VekOsSpecBindBaseDriver(DeviceLocation* location, const char* driverName) {
  if (driverName == nullptr || driverName[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecBindBaseDriver: BaseDriverName is NULL or empty!\n");
    return VEK_INVALID_PARAMETER;
  }
  if (!_VekIsUsableOsName(driverName)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekOsSpecBindBaseDriver: '%s' is not a driver name!\n",
                        driverName);
    return VEK_INVALID_PARAMETER;
  }
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  char device[16];
  _VekFormatDeviceString(device, sizeof(device), *location);
  if (_VekIsBaseDriverBinded(location, driverName)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecBindBaseDriver: Base driver '%s' is binded with '%s' - there "
                        "is no need to bind it!\n",
                        driverName, device);
    return VEK_SUCCESS;
  }
  if (!WriteDriverFile(driverName, "bind", device)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecBindBaseDriver: Cannot bind base driver named '%s' for '%s' "
                        "device - errno = %d\n",
                        driverName, device, errno);
  }
  if (WaitForBinding(location, driverName, true)) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekOsSpecBindBaseDriver: Cannot bind base driver named '%s' for '%s' "
                      "device - timeout\n",
                      driverName, device);
  return VEK_BASE_DRIVER_CANNOT_LOAD;
}

VekStatus _VekOsSpecUnbindBaseDriver(DeviceLocation* location, const char* driverName) {
  if (driverName == nullptr || driverName[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecUnbindBaseDriver: BaseDriverName is NULL or empty!\n");
    return VEK_INVALID_PARAMETER;
  }
  if (!_VekIsUsableOsName(driverName)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekOsSpecUnbindBaseDriver: '%s' is not a driver name!\n",
                        driverName);
    return VEK_INVALID_PARAMETER;
  }
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  char device[16];
  _VekFormatDeviceString(device, sizeof(device), *location);
  if (!_VekIsBaseDriverBinded(location, driverName)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecUnbindBaseDriver: Base driver '%s' is not binded with '%s' - "
                        "there is no need to unbind it!\n",
                        driverName, device);
    return VEK_SUCCESS;
  }
  if (!WriteDriverFile(driverName, "unbind", device)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecUnbindBaseDriver: Cannot unbind base driver named '%s' for "
                        "'%s' device - errno = %d\n",
                        driverName, device, errno);
  }
  if (WaitForBinding(location, driverName, false)) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekOsSpecUnbindBaseDriver: Cannot unbind base driver named '%s' for '%s' "
                      "device - timeout\n",
                      driverName, device);
  return VEK_BASE_DRIVER_CANNOT_UNLOAD;
}

VekStatus _VekOsSpecUpBaseDriver(const char* interfaceName) {
  return SetInterface("_VekOsSpecUpBaseDriver", interfaceName, "up", VEK_BASE_DRIVER_CANNOT_LOAD);
}

VekStatus _VekOsSpecDownBaseDriver(const char* interfaceName) {
  return SetInterface("_VekOsSpecDownBaseDriver", interfaceName, "down",
                      VEK_BASE_DRIVER_CANNOT_UNLOAD);
}

VekStatus _VekOsSpecReloadBaseDriver(const char* interfaceName) {
  VekStatus status = _VekOsSpecUpBaseDriver(interfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecReloadBaseDriver: cannot up interface named '%s'\n",
                        interfaceName != nullptr ? interfaceName : "(null)");
  }
  status = _VekOsSpecDownBaseDriver(interfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecReloadBaseDriver: cannot down interface named '%s'\n",
                        interfaceName != nullptr ? interfaceName : "(null)");
  }
  status = _VekOsSpecUpBaseDriver(interfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecReloadBaseDriver: cannot up 2nd time interface named '%s'\n",
                        interfaceName != nullptr ? interfaceName : "(null)");
  }
  return status;
}

bool _VekIsUpFlagShown(const char* output) {
  if (output == nullptr) return false;
  // The word UP among the flags: "<UP,BROADCAST,...>" or "UP BROADCAST ..."
  // on a line of its own; not a part of another word ("LOWER_UP", "BACKUP")
  // and not the interface's own name ("UP: flags=...").
  for (const char* at = strstr(output, "UP"); at != nullptr; at = strstr(at + 1, "UP")) {
    char before = at == output ? ' ' : at[-1];
    char after = at[2];
    bool startsWord = before == '<' || before == ',' || isspace(static_cast<unsigned char>(before));
    bool endsWord =
        after == '>' || after == ',' || after == '\0' || isspace(static_cast<unsigned char>(after));
    if (startsWord && endsWord) return true;
  }
  return false;
}

VekInterfaceState _VekOsSpecGetInterfaceState(const char* interfaceName) {
  if (!_VekIsUsableOsName(interfaceName)) return VEK_INTERFACE_STATE_UNKNOWN;
  const char* argv[] = {"ifconfig", interfaceName, nullptr};
  OsRunResult result = {};
  int ran = Os().run(argv, &result);
  VekInterfaceState state = VEK_INTERFACE_STATE_UNKNOWN;
  if (ran >= 0 && result.exitStatus == 0 && result.output != nullptr) {
    state = _VekIsUpFlagShown(result.output) ? VEK_INTERFACE_STATE_UP : VEK_INTERFACE_STATE_DOWN;
  }
  free(result.output);
  return state;
}
