// Versions of the operating system's network drivers: from their module
// information, or from the driver bound to a function as it reports itself.

#include "vek/src/linux/library/net_driver.h"

#include <ctype.h>
#include <errno.h>
#include <linux/ethtool.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "os/os_calls.h"

namespace {

// The "version" field of module information text: on the first line whose
// field name is exactly "version", from the first digit after the colon up
// to white space, at most VEK_BASE_DRIVER_VERSION_MAX characters. False
// when there is no such line.
bool ParseVersionField(const char* text, size_t length, char* version) {
  version[0] = '\0';
  size_t lineStart = 0;
  while (lineStart < length) {
    size_t lineEnd = lineStart;
    while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;

    size_t colon = lineStart;
    while (colon < lineEnd && text[colon] != ':') ++colon;
    if (colon < lineEnd) {
      size_t nameStart = lineStart;
      size_t nameEnd = colon;
      while (nameStart < nameEnd && isspace(static_cast<unsigned char>(text[nameStart]))) {
        ++nameStart;
      }
      while (nameEnd > nameStart && isspace(static_cast<unsigned char>(text[nameEnd - 1]))) {
        --nameEnd;
      }
      if (nameEnd - nameStart == 7 && memcmp(text + nameStart, "version", 7) == 0) {
        size_t at = colon + 1;
        while (at < lineEnd && !isdigit(static_cast<unsigned char>(text[at]))) ++at;
        size_t taken = 0;
        while (at < lineEnd && taken < VEK_BASE_DRIVER_VERSION_MAX &&
               !isspace(static_cast<unsigned char>(text[at]))) {
          version[taken++] = text[at++];
        }
        version[taken] = '\0';
        return true;
      }
    }
    lineStart = lineEnd + 1;
  }
  return false;
}

}  // namespace

VekStatus _VekOsSpecGetBaseDriverVersionViaCommand(const char* driverName, char* version,
                                                   uint32_t capacity) {
  static const char* const kFunction = "_VekOsSpecGetBaseDriverVersionViaCommand";
  if (driverName == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Base driver name is NULL!\n", kFunction);
    return VEK_INVALID_PARAMETER;
  }
  if (version == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Version is NULL!\n", kFunction);
    return VEK_INVALID_PARAMETER;
  }
  if (capacity == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: VersionLength is 0!\n", kFunction);
    return VEK_INVALID_PARAMETER;
  }
  if (driverName[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: BaseDriverName length is 0!\n", kFunction);
    return VEK_INVALID_PARAMETER;
  }
  // The program takes a leading '-' as an option and a '/' as a path to a
  // module file: such a name is no driver name.
  if (driverName[0] == '-' || strchr(driverName, '/') != nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Base driver name '%s' is not a module name!\n",
                        kFunction, driverName);
    return VEK_INVALID_PARAMETER;
  }

  const char* argv[] = {"modinfo", driverName, nullptr};
  OsRunResult result = {};
  int ran = Os().run(argv, &result);
  char found[VEK_BASE_DRIVER_VERSION_MAX + 1];
  bool parsed = ran >= 0 && result.exitStatus != -1 && result.output != nullptr &&
                ParseVersionField(result.output, result.outputLen, found);
  free(result.output);
  if (!parsed) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: modinfo command execution failed!\n", kFunction);
    return VEK_BASE_DRIVER_NOT_FOUND;
  }
  if (found[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Version string is emtpy!\n", kFunction);
    return VEK_IOCTL_FAILED;
  }

  // The text and its terminator must fit; otherwise it is cut and the
  // caller learns that the buffer was too small.
  size_t length = strlen(found);
  VekStatus status = VEK_SUCCESS;
  if (capacity <= length) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Version string is too long (%s)!\n", kFunction, found);
    status = VEK_NOT_ENOUGH_SPACE;
  }
  size_t copy = length < capacity ? length : capacity - 1;
  memcpy(version, found, copy);
  version[copy] = '\0';
  return status;
}

VekStatus VekGetBaseDriverVersionById(uint32_t driverId, char* version, uint32_t capacity) {
  switch (driverId) {
    case VEK_BASE_DRIVER_HOLM:
      return _VekOsSpecGetBaseDriverVersionViaCommand(VEK_HOLM_DRIVER_NAME, version, capacity);
    case VEK_BASE_DRIVER_TERVO:
      return _VekOsSpecGetBaseDriverVersionViaCommand(VEK_TERVO_DRIVER_NAME, version, capacity);
    case VEK_BASE_DRIVER_QUARN:
      return _VekOsSpecGetBaseDriverVersionViaCommand(VEK_QUARN_DRIVER_NAME, version, capacity);
    default:
      break;
  }
  if (driverId >= VEK_BASE_DRIVER_LEGACY_FIRST && driverId <= VEK_BASE_DRIVER_LEGACY_LAST) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s:%d: Legacy drivers are not available in the system\n",
                        __func__, __LINE__);
    return VEK_BASE_DRIVER_NOT_FOUND;
  }
  VekMaskedDebugPrint(VEK_DEBUG_OS, "%s:%d: Base driver ID (%d) is not supported!\n", __func__,
                      __LINE__, static_cast<int>(driverId));
  return VEK_INVALID_PARAMETER;
}

VekStatus VekGetBaseDriverVersionByLocation(DeviceLocation* location, char* version,
                                            uint32_t capacity) {
  static const char* const kFunction = "VekGetBaseDriverVersionByLocation";
  if (location == nullptr || version == nullptr || capacity == 0) return VEK_INVALID_PARAMETER;
  // No driver name: the interface is found by the bus information of the
  // interfaces the system has.
  char interfaceName[VEK_INTERFACE_NAME_SIZE];
  VekStatus status = _VekOsSpecFindInterfaceName(location, "", interfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Cannot find interface name for %d/%d/%d\n", kFunction,
                        location->Bus, VEK_LOCATION_DEVICE(*location),
                        VEK_LOCATION_FUNCTION(*location));
    return status;
  }
  int socket = Os().socket(AF_INET, SOCK_DGRAM, 0);
  if (socket < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Cannot open socket for %d/%d/%d\n", kFunction,
                        location->Bus, VEK_LOCATION_DEVICE(*location),
                        VEK_LOCATION_FUNCTION(*location));
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  struct ethtool_drvinfo info;
  if (_VekOsSpecDriverInfoRequest(socket, interfaceName, &info) < 0) {
    int error = errno;
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Interface info ioctl failed for %s (errno: %d - %s)\n",
                        kFunction, interfaceName, error, strerror(error));
    Os().close(socket);
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  Os().close(socket);
  info.version[sizeof(info.version) - 1] = '\0';
  if (info.version[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Version of the driver is empty!\n", kFunction);
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  // The text and its terminator must fit.
  size_t length = strlen(info.version);
  status = VEK_SUCCESS;
  if (capacity <= length) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Version buffer is too small for '%s'!\n", kFunction,
                        info.version);
    status = VEK_NOT_ENOUGH_SPACE;
  }
  size_t copy = length < capacity ? length : capacity - 1;
  memcpy(version, info.version, copy);
  version[copy] = '\0';
  return status;
}
