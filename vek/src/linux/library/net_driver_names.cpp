// Which OS network driver is bound to a PCI function and which network
// interface the function has: from sysfs, or from the bus information the
// drivers report for their interfaces.

#include <errno.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

const char* StatusText(VekStatus status) {
  const char* text = VekGetStatusCodeDescription(status);
  return text != nullptr ? text : "unknown status";
}

bool IsHidden(const struct dirent* entry) { return entry->d_name[0] == '.'; }

// sysfs lists drivers, devices and interfaces as directories and links; its
// attribute files are regular files.
bool IsListedObject(const struct dirent* entry) {
  return !IsHidden(entry) && entry->d_type != DT_REG;
}

bool SameFunction(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

// True when the directory lists an entry of that exact name.
bool DirectoryLists(const char* path, const char* name) {
  OsDir* dir = Os().opendir(path);
  if (dir == nullptr) return false;
  bool found = false;
  for (struct dirent* entry = Os().readdir(dir); entry != nullptr && !found;
       entry = Os().readdir(dir)) {
    found = !IsHidden(entry) && strcmp(entry->d_name, name) == 0;
  }
  Os().closedir(dir);
  return found;
}

// True when the interface's driver reports the wanted function.
bool InterfaceIsOf(const char* interfaceName, const DeviceLocation& wanted, const char* path) {
  DeviceLocation found = {};
  VekStatus status = _VekOsSpecGetDeviceLocationFromInterfaceName(interfaceName, &found);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindInterfaceNameFromSysFs: Cannot get device location for "
                        "interface '%s' in path '%s' - error '0x%x'\n",
                        interfaceName, path, status);
    return false;
  }
  return SameFunction(found, wanted);
}

void CopyInterfaceName(char* interfaceName, const char* name) {
  size_t length = strnlen(name, VEK_INTERFACE_NAME_SIZE - 1);
  memcpy(interfaceName, name, length);
  interfaceName[length] = '\0';
}

}  // namespace

bool _VekFormatDeviceString(char* buffer, size_t size, DeviceLocation location) {
  int written = snprintf(buffer, size, "%04x:%02x:%02x.%01x", location.Segment, location.Bus,
                         VEK_LOCATION_DEVICE(location), VEK_LOCATION_FUNCTION(location));
  return written > 0 && static_cast<size_t>(written) < size;
}

bool _VekIsUsableOsName(const char* name) {
  if (name == nullptr || name[0] == '\0' || name[0] == '-') return false;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  return strchr(name, '/') == nullptr;
}

VekStatus _VekOsSpecFindBaseDriverName(DeviceLocation* location, char* buffer, uint32_t capacity) {
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindBaseDriverName: Destination buffer is NULL!\n");
    return VEK_INVALID_PARAMETER;
  }
  if (capacity == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekOsSpecFindBaseDriverName: Buffer size is 0!\n");
    return VEK_INVALID_PARAMETER;
  }
  char device[16];
  _VekFormatDeviceString(device, sizeof(device), *location);
  OsDir* drivers = Os().opendir(VEK_SYSFS_PCI_DRIVERS);
  if (drivers == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekOsSpecFindBaseDriverName: Cannot open %s directory!\n",
                        VEK_SYSFS_PCI_DRIVERS);
    return VEK_PCI_CONFIG_NOT_AVAILABLE;
  }
  VekStatus status = VEK_UNKNOWN_BASE_DRIVER_NAME;
  for (struct dirent* entry = Os().readdir(drivers); entry != nullptr;
       entry = Os().readdir(drivers)) {
    if (!IsListedObject(entry)) continue;
    char path[512];
    snprintf(path, sizeof(path), "%s/%s", VEK_SYSFS_PCI_DRIVERS, entry->d_name);
    if (!DirectoryLists(path, device)) continue;
    // The name and its terminator must fit; otherwise it is cut and the
    // caller learns that the buffer was too small.
    size_t length = strlen(entry->d_name);
    status = capacity <= length ? VEK_NOT_ENOUGH_SPACE : VEK_SUCCESS;
    size_t copy = length < capacity ? length : capacity - 1;
    memcpy(buffer, entry->d_name, copy);
    buffer[copy] = '\0';
    break;
  }
  Os().closedir(drivers);
  return status;
}

int _VekOsSpecDriverInfoRequest(int socket, const char* interfaceName,
                                struct ethtool_drvinfo* info) {
  struct ifreq request;
  memset(&request, 0, sizeof(request));
  memset(info, 0, sizeof(*info));
  strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
  info->cmd = ETHTOOL_GDRVINFO;
  request.ifr_data = reinterpret_cast<char*>(info);
  return Os().ioctl(socket, SIOCETHTOOL, &request);
}

VekStatus _VekOsSpecGetDeviceLocationFromInterfaceName(const char* interfaceName,
                                                       DeviceLocation* location) {
  static const char kPrefix[] = "_VekOsSpecGetDeviceLocationFromInterfaceName: ";
  if (interfaceName == nullptr || interfaceName[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%sInterface name is NULL or empty!\n", kPrefix);
    return VEK_INVALID_PARAMETER;
  }
  // A longer name is no interface: cut short, it could name another one.
  if (location == nullptr || strlen(interfaceName) >= VEK_INTERFACE_NAME_SIZE) {
    return VEK_INVALID_PARAMETER;
  }
  int socket = Os().socket(AF_INET, SOCK_DGRAM, 0);
  if (socket < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%sCannot open socket, errno %d\n", kPrefix, errno);
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  struct ethtool_drvinfo info;
  VekStatus status = VEK_SUCCESS;
  if (_VekOsSpecDriverInfoRequest(socket, interfaceName, &info) < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%sbase driver ioctl error - errno %d\n", kPrefix, errno);
    status = VEK_INVALID_PCI_SLOT;
  } else {
    info.bus_info[sizeof(info.bus_info) - 1] = '\0';
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%sbus info string: '%s'\n", kPrefix, info.bus_info);
    // All four fields, each within what a location holds: a partial or
    // foreign bus text ("usb-...", "virtio0") names no PCI function.
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    int fields = sscanf(info.bus_info, "%x:%x:%x.%x", &segment, &bus, &device, &function);
    if (fields != 4 || segment > 0xFF || bus > 0xFF || device > 0x1F || function > 7) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "%sparsing BusInfo error - errno %d\n", kPrefix, errno);
      status = VEK_INVALID_PCI_SLOT;
    } else {
      location->Bus = static_cast<uint8_t>(bus);
      location->DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
      location->Segment = static_cast<uint8_t>(segment);
    }
  }
  Os().close(socket);
  return status;
}

VekStatus _VekOsSpecFindInterfaceNameFromSysFs(DeviceLocation* location, const char* driverName,
                                               char* interfaceName) {
  if (interfaceName == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindInterfaceNameFromSysFs: InterfaceName is NULL!\n");
    return VEK_INVALID_PARAMETER;
  }
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  char path[512];
  // The driver's own view of the function: its "net" directory. A name that
  // cannot be a path component is not used to build one.
  if (_VekIsUsableOsName(driverName)) {
    snprintf(path, sizeof(path), "%s/%s/%04x:%02x:%02x.%01x/net", VEK_SYSFS_PCI_DRIVERS, driverName,
             location->Segment, location->Bus, VEK_LOCATION_DEVICE(*location),
             VEK_LOCATION_FUNCTION(*location));
    OsDir* dir = Os().opendir(path);
    if (dir == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecFindInterfaceNameFromSysFs: Cannot open interface path: "
                          "'%s'\n",
                          path);
    } else {
      bool found = false;
      for (struct dirent* entry = Os().readdir(dir); entry != nullptr && !found;
           entry = Os().readdir(dir)) {
        if (!IsListedObject(entry)) continue;
        CopyInterfaceName(interfaceName, entry->d_name);
        found = true;
      }
      Os().closedir(dir);
      if (found) {
        VekMaskedDebugPrint(VEK_DEBUG_OS,
                            "_VekOsSpecFindInterfaceNameFromSysFs: Found interface name '%s' in "
                            "the path '%s'\n",
                            interfaceName, path);
        return VEK_SUCCESS;
      }
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecFindInterfaceNameFromSysFs: Didn't found interface name in "
                          "the path '%s'\n",
                          path);
    }
  }

  // Every interface of the system, by the function its driver reports.
  snprintf(path, sizeof(path), "%s", VEK_SYSFS_CLASS_NET);
  OsDir* net = Os().opendir(path);
  if (net == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindInterfaceNameFromSysFs: Cannot open net class path: '%s'\n",
                        path);
    interfaceName[0] = '\0';
    return VEK_INTERFACE_NAME_NOT_FOUND;
  }
  bool found = false;
  for (struct dirent* entry = Os().readdir(net); entry != nullptr && !found;
       entry = Os().readdir(net)) {
    if (!IsListedObject(entry)) continue;
    if (!InterfaceIsOf(entry->d_name, *location, path)) continue;
    CopyInterfaceName(interfaceName, entry->d_name);
    found = true;
  }
  Os().closedir(net);
  if (found) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindInterfaceNameFromSysFs: Found interface name '%s' in the "
                        "path '%s'\n",
                        interfaceName, path);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekOsSpecFindInterfaceNameFromSysFs: Didn't found interface name in the "
                      "path '%s'\n",
                      path);
  interfaceName[0] = '\0';
  return VEK_INTERFACE_NAME_NOT_FOUND;
}

// The search before it clears the name on failure, so only a missing buffer
// stops the guess.
VekStatus _VekOsSpecGuessInterfaceName(DeviceLocation* location, const char*, char* interfaceName) {
  if (interfaceName == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecGuessInterfaceName: InterfaceName is NULL or empty\n");
    return VEK_STATUS_NOT_SET;
  }
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  for (int n = 0; n < 128; ++n) {
    char candidate[VEK_INTERFACE_NAME_SIZE];
    snprintf(candidate, sizeof(candidate), "eth%d", n);
    DeviceLocation found = {};
    if (_VekOsSpecGetDeviceLocationFromInterfaceName(candidate, &found) != VEK_SUCCESS) continue;
    if (!SameFunction(found, *location)) continue;
    CopyInterfaceName(interfaceName, candidate);
    return VEK_SUCCESS;
  }
  interfaceName[0] = '\0';
  return VEK_UNKNOWN_BASE_DRIVER_NAME;
}

VekStatus _VekOsSpecFindInterfaceName(DeviceLocation* location, const char* driverName,
                                      char* interfaceName) {
  if (interfaceName == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekOsSpecFindInterfaceName: InterfaceName is NULL!\n");
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekOsSpecFindInterfaceNameFromSysFs(location, driverName, interfaceName);
  if (status == VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekOsSpecFindInterfaceName: Cannot find interface name via sysfs - %s\n",
                      StatusText(status));
  status = _VekOsSpecGuessInterfaceName(location, nullptr, interfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecFindInterfaceName: Cannot guess interface name - %s\n",
                        StatusText(status));
  }
  return status;
}

bool _VekIsBaseDriverAvailable(DeviceLocation* location) {
  if (location == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekIsBaseDriverAvailable: PciDevice is NULL\n");
    return false;
  }
  char name[VEK_OS_DRIVER_NAME_SIZE];
  VekStatus status = _VekOsSpecFindBaseDriverName(location, name, sizeof(name));
  if (status == VEK_SUCCESS) return true;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekIsBaseDriverAvailable: Cannot find base driver name - %s\n",
                      StatusText(status));
  return false;
}

VekStatus VekGetDeviceConnectionName(DeviceLocation* location, char* buffer, uint32_t* length) {
  if (location == nullptr || length == nullptr) return VEK_INVALID_PARAMETER;
  char driver[VEK_OS_DRIVER_NAME_SIZE];
  VekStatus status = _VekOsSpecFindBaseDriverName(location, driver, sizeof(driver));
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekGetDeviceConnectionName: Cannot read base driver name - %s\n",
                        StatusText(status));
    return status;
  }
  char name[VEK_INTERFACE_NAME_SIZE];
  status = _VekOsSpecFindInterfaceName(location, driver, name);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekGetDeviceConnectionName: Cannot read interface name - %s\n",
                        StatusText(status));
    return status;
  }
  // The name and its terminator must fit. A smaller buffer gets the name
  // cut and terminated, and the caller learns the capacity it needs (with
  // the terminator, so that asking again with it succeeds).
  uint32_t nameLength = static_cast<uint32_t>(strlen(name));
  uint32_t capacity = *length;
  if (capacity <= nameLength) {
    if (buffer != nullptr && capacity > 0) {
      memcpy(buffer, name, capacity - 1);
      buffer[capacity - 1] = '\0';
    }
    *length = nameLength + 1;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(buffer, name, nameLength + 1);
  return VEK_SUCCESS;
}
