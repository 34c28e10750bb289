// The OS network driver of an attached adapter: its socket, its version,
// and stopping and starting it while the library holds the adapter.

#include <errno.h>
#include <linux/ethtool.h>
#include <string.h>
#include <sys/socket.h>

#include "os/os_calls.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

bool RecordValid(AdapterStructure* adapter, const char* function) {
  if (_VekIsAdapterStructureValid(adapter, __FILE__, __LINE__)) return true;
  VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: adapter handle is not correct\n", function);
  return false;
}

}  // namespace

VekStatus _VekConnectToBaseDriver(AdapterStructure* adapter) {
  if (!RecordValid(adapter, "_VekConnectToBaseDriver")) return VEK_INVALID_ADAPTER_HANDLE;
  if (!_VekIsBaseDriverAvailable(&adapter->Location)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekConnectToBaseDriver: WARNING - Base driver is not available for "
                        "%d/%d/%d.%d\n",
                        adapter->Location.Bus, VEK_LOCATION_DEVICE(adapter->Location),
                        VEK_LOCATION_FUNCTION(adapter->Location), adapter->Location.Segment);
  }
  // Connected already: the socket stays the one.
  if (adapter->OsDriverSocket >= 0) return VEK_SUCCESS;
  adapter->OsDriverSocket = Os().socket(AF_INET, SOCK_DGRAM, 0);
  if (adapter->OsDriverSocket >= 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_OS,
                      "_VekConnectToBaseDriver: Connection to base driver failed, errno: %#x\n",
                      static_cast<unsigned>(errno));
  adapter->OsDriverSocket = -1;
  return VEK_DRIVER_CONNECTION_FAILED;
}

VekStatus _VekDisconnectFromBaseDriver(AdapterStructure* adapter) {
  if (!RecordValid(adapter, "_VekDisconnectFromBaseDriver")) return VEK_INVALID_ADAPTER_HANDLE;
  // Descriptor 0 is a descriptor like any other.
  if (adapter->OsDriverSocket >= 0 && Os().close(adapter->OsDriverSocket) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekDisconnectFromBaseDriver: Disconnecting from base driver failed - "
                        "errno: %#x\n",
                        static_cast<unsigned>(errno));
  }
  adapter->OsDriverSocket = -1;
  return VEK_SUCCESS;
}

// Stopped only when the interface is known to be down: a program that does
// not run, or an interface it does not know, says nothing of the driver.
bool _VekIsBaseDriverStopped(AdapterStructure* adapter) {
  if (!RecordValid(adapter, "_VekIsBaseDriverStopped")) return false;
  if (adapter->OsContext == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekIsBaseDriverStopped: Device Context is NULL!\n");
    return false;
  }
  if (adapter->OsContext->InterfaceName[0] == '\0') {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekIsBaseDriverStopped: Interface name is empty!\n");
    return false;
  }
  return _VekOsSpecGetInterfaceState(adapter->OsContext->InterfaceName) == VEK_INTERFACE_STATE_DOWN;
}

VekStatus _VekStartBaseDriver(AdapterStructure* adapter) {
  if (!RecordValid(adapter, "_VekStartBaseDriver")) return VEK_INVALID_ADAPTER_HANDLE;
  DeviceContext* context = adapter->OsContext;
  if (context == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekStartBaseDriver: Device Context is NULL!\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  DeviceLocation* location = &adapter->Location;
  VekStatus status = VEK_STATUS_NOT_SET;
  if (!_VekIsBaseDriverBinded(location, context->OsDriverName)) {
    status = _VekOsSpecBindBaseDriver(location, context->OsDriverName);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekStartBaseDriver: Cannot bind base driver named '%s'\n",
                          context->OsDriverName);
    }
  }
  if (!_VekIsBaseDriverBinded(location, context->OsDriverName)) {
    VekMaskedDebugPrint(
        VEK_DEBUG_OS, "_VekStartBaseDriver: Base driver still is not binded - try to reload it\n");
    status = _VekOsSpecReloadBaseDriver(context->InterfaceName);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekStartBaseDriver: Canont reload interface %s\n",
                          context->InterfaceName);
    }
  }
  return _VekIsBaseDriverBinded(location, context->OsDriverName) ? VEK_SUCCESS : status;
}

VekStatus _VekStopBaseDriver(AdapterStructure* adapter) {
  if (!RecordValid(adapter, "_VekStopBaseDriver")) return VEK_INVALID_ADAPTER_HANDLE;
  DeviceContext* context = adapter->OsContext;
  if (context == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekStopBaseDriver: Device Context is NULL!\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  VekStatus status;
  if (_VekIsBaseDriverBinded(&adapter->Location, context->OsDriverName)) {
    status = _VekOsSpecUnbindBaseDriver(&adapter->Location, context->OsDriverName);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekStopBaseDriver: Cannot unbind base driver (Base driver name - "
                          "'%s'\n",
                          context->OsDriverName);
    }
  } else {
    status = _VekOsSpecDownBaseDriver(context->InterfaceName);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekStopBaseDriver: Cannot down interface named '%s'\n",
                          context->InterfaceName);
    }
  }
  return status;
}

VekStatus _VekModuleGetBaseDriverVersion(VekAdapterHandle handle, char* version,
                                         uint32_t capacity) {
  if (!VEK_HANDLE_VALID(handle) || handle->OsContext == nullptr) {
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (version == nullptr || capacity == 0) return VEK_INVALID_PARAMETER;
  const char* interfaceName = handle->OsContext->InterfaceName;
  struct ethtool_drvinfo info;
  int socket = Os().socket(AF_INET, SOCK_DGRAM, 0);
  int answered = socket >= 0 ? _VekOsSpecDriverInfoRequest(socket, interfaceName, &info) : -1;
  int error = errno;
  if (socket >= 0) Os().close(socket);
  if (answered < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Interface info ioctl failed for %s (errno: %d - %s)\n",
                        interfaceName, error, strerror(error));
    return VEK_INVALID_PCI_SLOT;
  }
  // The text and its terminator must fit; a cut version is no success.
  info.version[sizeof(info.version) - 1] = '\0';
  size_t length = strlen(info.version);
  size_t copy = length < capacity ? length : capacity - 1;
  memcpy(version, info.version, copy);
  version[copy] = '\0';
  return capacity <= length ? VEK_NOT_ENOUGH_SPACE : VEK_SUCCESS;
}
