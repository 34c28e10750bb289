// The operating-system side of an adapter: attach before its module
// initialises it, the kernel-mode block after, and release. In helper-driver
// mode the helper driver marks the adapter in use, claims its resources and
// shares a small block for interrupts; in driverless mode only the OS
// network driver's socket is opened and the device enabled through sysfs.

#include "vek/src/linux/library/adapter_attach.h"

#include <errno.h>
#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/device_records.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/net_driver.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/linux/library/pci_sysfs.h"

namespace {

const char* StatusText(VekStatus status) {
  const char* text = VekGetStatusCodeDescription(status);
  return text != nullptr ? text : "unknown status";
}

// The kernel address of a non-paged block as the helper driver knows it: the
// block handed to the caller is the user mapping of it, unless mapping is
// disabled and the caller holds the kernel address itself.
uint64_t KernelAddressOf(const void* block) {
  uint64_t address = reinterpret_cast<uintptr_t>(block);
  if (block == nullptr || Global_OsVariables.MappingDisabled != 0) return address;
  for (const NonPagedMemoryEntry& row : Global_NonPagedMemoryTable) {
    if (row.Used != 0 && row.UserAddress == address) return row.KernelAddress;
  }
  return 0;
}

// On a kernel that keeps the ranges a driver has claimed from /dev/mem, the
// register BAR of an adapter whose OS driver is bound cannot be mapped: the
// module would only see a failed mapping. One page of BAR 0 is mapped here
// first, while a driver is bound (or nothing can be mapped at all), so that
// the open fails with the mapping's own status and says why.
//
// A library started sysfs-only maps nothing: the refusal comes first, before
// a driver is stopped for nothing, and is the same whether a driver is bound
// or not (stopping it would not help).
VekStatus CheckRegisterMapping(DeviceLocation* location, VEK_DEVICE* device,
                               DeviceContext* context) {
  bool sysfsOnly = _VekIsSysfsOnlyOs();
  bool bound = !sysfsOnly && context->DriverStopped == 0 && context->OsDriverName[0] != '\0' &&
               _VekIsBaseDriverBinded(location, context->OsDriverName);
  if (!bound && !sysfsOnly) return VEK_SUCCESS;
  uint64_t physical = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  if (physical == 0) return VEK_SUCCESS;
  uint64_t mapped = 0;
  uint32_t length = 4096;
  Global_LastMappingError = 0;
  VekStatus status = VekMmapAddress(&mapped, physical, &length);
  if (status == VEK_SUCCESS) {
    // A trial mapping: a failure to give it back changes nothing of the open.
    (void)VekUnmapAddress(mapped, physical, length);
    return VEK_SUCCESS;
  }
  // Another failure (no such range here) is the module's to meet and tell.
  if (Global_LastMappingError != EPERM) return VEK_SUCCESS;
  if (bound) {
    VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                        "_VekInitializeAdapterOs: registers at 0x%llx of %d/%d/%d cannot be "
                        "mapped (%s): the OS driver '%s' is bound and holds them; open with "
                        "VEK_ADAPTER_INIT_STOP_OS_DRIVER (0x%08X) to stop it while the adapter "
                        "is open\n",
                        static_cast<unsigned long long>(physical), location->Bus,
                        VEK_LOCATION_DEVICE(*location), VEK_LOCATION_FUNCTION(*location),
                        StatusText(status), context->OsDriverName, VEK_ADAPTER_INIT_STOP_OS_DRIVER);
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                        "_VekInitializeAdapterOs: registers at 0x%llx cannot be mapped (%s): "
                        "the library was started sysfs-only\n",
                        static_cast<unsigned long long>(physical), StatusText(status));
  }
  return status;
}

// The stop-driver hold for an open that may stop the OS driver.
VekStatus TakeHold(DeviceLocation* location, DeviceContext* context) {
  int descriptor = -1;
  VekStatus status = _VekTakeAdapterHold(VEK_HOLD_DIRECTORY, *location, &descriptor);
  if (status != VEK_SUCCESS) return status;
  context->HoldDescriptor = descriptor;
  context->HoldTaken = 1;
  return VEK_SUCCESS;
}

void GiveHold(DeviceContext* context) {
  if (context == nullptr || context->HoldTaken == 0) return;
  int descriptor = context->HoldDescriptor;
  _VekGiveAdapterHold(&descriptor);
  context->HoldTaken = 0;
  context->HoldDescriptor = -1;
}

// Before the driver is stopped: the interface's state, for the release.
// Without the note the driver is stopped and started all the same.
void NoteInterface(DeviceContext* context) {
  if (context->InterfaceName[0] == '\0') return;
  if (!_VekNoteInterfaceState(context->InterfaceName, &context->Interface)) {
    context->Interface.Noted = 0;
  }
}

// After the driver is bound again: the interface as the attach found it.
void RestoreInterface(AdapterStructure* adapter) {
  DeviceContext* context = adapter->OsContext;
  if (context == nullptr || context->Interface.Noted == 0) return;
  // What could not be put back is traced; the driver runs again all the same.
  (void)_VekRestoreInterfaceState(&adapter->Location, context->OsDriverName, &context->Interface,
                                  context->InterfaceName);
  context->Interface.Noted = 0;
}

void FreeKernelModeContext(DeviceContext* context) {
  if (context->KernelContext == nullptr) return;
  _VekFreeMemoryNonPaged(context->KernelContext, __FILE__, __LINE__);
  context->KernelContext = nullptr;
}

// Binds the OS driver again when this attach stopped it.
void RestartStoppedDriver(AdapterStructure* adapter) {
  DeviceContext* context = adapter->OsContext;
  if (context == nullptr || context->DriverStopped == 0) return;
  VekStatus started = _VekStartBaseDriver(adapter);
  context->DriverStopped = 0;
  if (started != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekInitializeAdapterOs: Cannot start the OS driver again - %s\n",
                        StatusText(started));
    return;
  }
  RestoreInterface(adapter);
}

}  // namespace

VekStatus _VekInitializeAdapterOs(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                  AdapterStructure* adapter, uint32_t initFlags) {
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY,
                      "ENTER _VekInitializeAdapterOs: DeviceLocation: %d/%d/%d, DeviceInfo: %p, "
                      "VekAdapter: %p, InitFlags: %#x\n",
                      location->Bus, VEK_LOCATION_DEVICE(*location),
                      VEK_LOCATION_FUNCTION(*location), static_cast<void*>(deviceInformation),
                      static_cast<void*>(adapter), initFlags);
  if (!_VekIsAdapterStructureValid(adapter, __FILE__, __LINE__) || deviceInformation == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekInitializeAdapterOs: DeviceInfo = %p , VekAdapter = %p\n",
                        static_cast<void*>(deviceInformation), static_cast<void*>(adapter));
    return VEK_INVALID_PARAMETER;
  }
  auto* context = static_cast<DeviceContext*>(VEK_ALLOCATE(sizeof(DeviceContext)));
  if (context == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Memory allocation for DeviceContext failed.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  adapter->OsContext = context;
  context->HoldDescriptor = -1;

  VekStatus status =
      _VekOsSpecFindBaseDriverName(location, context->OsDriverName, sizeof(context->OsDriverName));
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                        "_VekInitializeAdapterOs: Base driver name not found, error: %s\n",
                        StatusText(status));
  }
  status = _VekOsSpecFindInterfaceName(location, context->OsDriverName, context->InterfaceName);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                        "_VekInitializeAdapterOs: Interface name not found, error: %s\n",
                        StatusText(status));
  }

  if (_VekIsDriverlessModeOs()) {
    status = _VekOsSpecInitializeAdapterInDriverlessMode(location, deviceInformation, adapter,
                                                         initFlags);
  } else {
    status =
        _VekOsSpecInitializeAdapterWithTullDriver(location, deviceInformation, adapter, initFlags);
  }
  if (status != VEK_SUCCESS) {
    // A failed attach leaves no context behind, and holds nothing.
    GiveHold(context);
    VEK_FREE(context);
    adapter->OsContext = nullptr;
  }
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "EXIT _VekInitializeAdapterOs with status %#x\n", status);
  return status;
}

VekStatus _VekOsSpecInitializeAdapterWithTullDriver(DeviceLocation* location,
                                                    VEK_DEVICE* deviceInformation,
                                                    AdapterStructure* adapter, uint32_t initFlags) {
  DeviceContext* context = adapter->OsContext;
  bool exclusive = (initFlags & VEK_ADAPTER_INIT_TX_RX) != 0;
  bool stopDriver = (initFlags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) != 0;
  if ((exclusive || stopDriver) && _VekIsAdapterInUse(*location) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekInitializeAdapterOs: Adapter is already in use\n");
    return VEK_ADAPTER_ALREADY_IN_USE;
  }
  uint64_t physical = 0;
  context->KernelContext = static_cast<KernelModeContext*>(
      _VekAllocateMemoryNonPaged(sizeof(KernelModeContext), 0, &physical, __FILE__, __LINE__));
  if (context->KernelContext == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "ERROR: Memory allocation for KernelModeContext failed.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }

  VekStatus status = VEK_SUCCESS;
  bool marked = false;
  bool stopped = false;
  bool resources = false;
  if (exclusive || stopDriver) {
    uint8_t canUse = _VekMarkAdapterInUse(&context->InUseMark, *location, 1);
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Adapter Can be used: %s\n", canUse != 0 ? "YES" : "NO");
    if (canUse == 0) status = VEK_ADAPTER_ALREADY_IN_USE;
    marked = canUse != 0;
  }
  if (status == VEK_SUCCESS && stopDriver && location->Virtual != 1) {
    status = TakeHold(location, context);
  }
  if (status == VEK_SUCCESS && stopDriver) {
    if (context->InterfaceName[0] != '\0' && _VekIsBaseDriverAvailable(location)) {
      NoteInterface(context);
      status = _VekStopBaseDriver(adapter);
      stopped = status == VEK_SUCCESS;
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekInitializeAdapterOs: Base driver not found, skipping stopping\n");
    }
  }
  if (status == VEK_SUCCESS && location->Virtual != 1) {
    status =
        _VekRequestDeviceResourceIoctl(&context->KernelDeviceHandle, *location, deviceInformation);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed for request resource.\n");
    }
    resources = status == VEK_SUCCESS;
  }
  if (status == VEK_SUCCESS) {
    status = _VekFillDeviceStructure(location, deviceInformation);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecInitializeAdapterWithTullDriver: Cannot fill device "
                          "structure\n");
    }
  }
  if (status == VEK_SUCCESS) {
    adapter->AttachMode = VEK_ATTACH_HELPER_DRIVER;
    adapter->OsDriverSocket = -1;
    return VEK_SUCCESS;
  }
  // Undo what this attach did: the claimed resources, the OS network driver
  // that was stopped, the in-use mark and the kernel-mode block.
  // Each step is undone as far as it goes; the attach's own failure stands.
  if (resources) (void)_VekReleaseDeviceResourceIoctl(context->KernelDeviceHandle, *location);
  if (stopped && _VekStartBaseDriver(adapter) == VEK_SUCCESS) RestoreInterface(adapter);
  if (marked) (void)_VekMarkAdapterInUse(&context->InUseMark, *location, 0);
  FreeKernelModeContext(context);
  return status;
}

VekStatus _VekOsSpecInitializeAdapterInDriverlessMode(DeviceLocation* location,
                                                      VEK_DEVICE* deviceInformation,
                                                      AdapterStructure* adapter,
                                                      uint32_t initFlags) {
  DeviceContext* context = adapter->OsContext;
  const uint32_t needDriver = VEK_ADAPTER_INIT_NEED_OS_DRIVER | VEK_ADAPTER_INIT_NEED_OS_DRIVER_ALT;
  bool stopDriver = (initFlags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) != 0 && location->Virtual != 1;
  // Without mapped memory nothing is opened, and no driver stopped for it.
  if (_VekIsSysfsOnlyOs()) {
    VekStatus refused = CheckRegisterMapping(location, deviceInformation, context);
    if (refused != VEK_SUCCESS) return refused;
  }
  // One stop-driver open holds the adapter at a time: a second one would
  // find the driver stopped, and the first one's release would bind it
  // again under it.
  if (stopDriver) {
    VekStatus held = TakeHold(location, context);
    if (held != VEK_SUCCESS) return held;
  }
  // Asked to, the OS driver is unbound first: a bound driver holds the
  // registers. The release binds it again and puts the interface back as
  // it was. An open that needs the driver keeps it.
  if (stopDriver && (initFlags & needDriver) == 0 && context->OsDriverName[0] != '\0' &&
      _VekIsBaseDriverBinded(location, context->OsDriverName)) {
    NoteInterface(context);
    VekStatus stopped = _VekOsSpecUnbindBaseDriver(location, context->OsDriverName);
    if (stopped != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecInitializeAdapterInDriverlessMode: Cannot stop the OS "
                          "driver '%s' - %s\n",
                          context->OsDriverName, StatusText(stopped));
      return stopped;
    }
    context->DriverStopped = 1;
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecInitializeAdapterInDriverlessMode: OS driver '%s' stopped "
                        "while the adapter is open\n",
                        context->OsDriverName);
  }
  // A stopped driver has nothing to answer: the adapter is then driverless.
  VekStatus status = context->DriverStopped != 0 ? VEK_SUCCESS : _VekConnectToBaseDriver(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecInitializeAdapterInDriverlessMode: Cannot connect to base "
                        "driver\n");
    if ((initFlags & needDriver) != 0) return status;
  }
  status = _VekOsPciDeviceEnableSysfs(*location);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecInitializeAdapterInDriverlessMode: Cannot enable SysFs\n");
  } else {
    status = _VekFillDeviceStructure(location, deviceInformation);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecInitializeAdapterInDriverlessMode: Cannot fill device "
                          "structure\n");
    }
  }
  if (status == VEK_SUCCESS && !_VekIsSysfsOnlyOs()) {
    status = CheckRegisterMapping(location, deviceInformation, context);
  }
  if (status != VEK_SUCCESS) {
    // The socket goes with the failed attach: the release finds no context
    // and would leave it open; a driver it stopped is bound again. The
    // attach's own failure stands.
    (void)_VekDisconnectFromBaseDriver(adapter);
    RestartStoppedDriver(adapter);
    return status;
  }
  adapter->AttachMode =
      adapter->OsDriverSocket >= 0 ? VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER : VEK_ATTACH_DRIVERLESS;
  return VEK_SUCCESS;
}

VekStatus _VekPostInitializeAdapterOs(AdapterStructure* adapter) {
  if (_VekIsDriverlessModeOs()) return VEK_SUCCESS;
  if (adapter == nullptr || adapter->OsContext == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekFillDeviceContext(adapter, &adapter->Location, adapter->OsContext);
}

VekStatus _VekFillDeviceContext(AdapterStructure* adapter, DeviceLocation* location,
                                DeviceContext* context) {
  if (adapter == nullptr || location == nullptr || context == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  // A function whose configuration space is not read this way (a virtual
  // function) has interrupt line 0. One that reads all ones (an interrupt
  // pin no function has) has left the bus since the module's open.
  uint32_t dword15 = 0;
  VekStatus read = VekReadPciConfig32(*location, 15, &dword15);
  if (read != VEK_SUCCESS) dword15 = 0;
  if (dword15 == 0xFFFFFFFFu) return VEK_CANNOT_ACCESS_REGISTERS;
  KernelModeContext block = {};
  block.RegisterWindow = adapter->RegisterWindow;
  block.InterruptLine = dword15 & 0xFFu;
  block.MacTypeLow = static_cast<uint32_t>(adapter->MacType);
  // The block as the allocation handed it out: its mapping, or its kernel
  // address when mapping is disabled and the copy goes through the driver.
  if (context->KernelContext == nullptr ||
      VekUtoKMemcpy(context->KernelContext, &block, sizeof(block)) == nullptr) {
    return VEK_NOT_IMPLEMENTED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekReleaseAdapterOs(AdapterStructure* adapter) {
  if (adapter == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekReleaseAdapterOs: ERROR - VekAdapter is NULL\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (adapter->OsContext == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekReleaseAdapterOs: ERROR - DeviceContext is NULL\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  VekStatus status = adapter->AttachMode != VEK_ATTACH_HELPER_DRIVER
                         ? _VekOsSpecReleaseAdapterInDriverlessMode(adapter)
                         : _VekOsSpecReleaseAdapterInTullMode(adapter);
  // The hold goes last: until the driver is bound again and its interface
  // is put back, nobody else may stop it.
  GiveHold(adapter->OsContext);
  VEK_FREE(adapter->OsContext);
  adapter->OsContext = nullptr;
  return status;
}

VekStatus _VekOsSpecReleaseAdapterInDriverlessMode(AdapterStructure* adapter) {
  VekStatus status = VEK_SUCCESS;
  if (adapter->OsDriverSocket >= 0) status = _VekDisconnectFromBaseDriver(adapter);
  if (adapter->OsContext->DriverStopped != 0) {
    VekStatus started = _VekStartBaseDriver(adapter);
    adapter->OsContext->DriverStopped = 0;
    if (started != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecReleaseAdapterInDriverlessMode: Starting base driver failed! "
                          "Status = %#x\n",
                          started);
      if (status == VEK_SUCCESS) status = started;
    } else {
      RestoreInterface(adapter);
    }
  }
  return status;
}

VekStatus _VekOsSpecReleaseAdapterInTullMode(AdapterStructure* adapter) {
  DeviceContext* context = adapter->OsContext;
  VekStatus status = VEK_SUCCESS;
  if (adapter->Location.Virtual != 1) {
    VekStatus released =
        _VekReleaseDeviceResourceIoctl(context->KernelDeviceHandle, adapter->Location);
    if (released != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecReleaseAdapterInTullMode: Cannot release memory regions, "
                          "Status = %#x\n",
                          released);
      status = released;
    }
  }
  if (context->InUseMark == 1 &&
      _VekMarkAdapterInUse(&context->InUseMark, adapter->Location, 0) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecReleaseAdapterInTullMode: Cannot mark device as not used\n");
  }
  // The attach stopped the driver only for a physical function.
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) != 0 &&
      adapter->Location.Virtual != 1) {
    VekStatus started = _VekStartBaseDriver(adapter);
    if (started != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekOsSpecReleaseAdapterInTullMode: Starting base driver failed! "
                          "Status = %#x\n",
                          started);
      status = started;
    } else {
      RestoreInterface(adapter);
    }
  }
  FreeKernelModeContext(context);
  return status;
}

VekStatus _VekInitializeInterruptsOs(AdapterStructure* adapter) {
  if (!VekIsTullDriverConnected() || adapter == nullptr || adapter->OsContext == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  return _VekInterruptRequestIoctl(VEK_INTERRUPT_START,
                                   KernelAddressOf(adapter->OsContext->KernelContext));
}

VekStatus _VekUninitializeInterruptsOs(AdapterStructure* adapter) {
  if (!VekIsTullDriverConnected() || adapter == nullptr || adapter->OsContext == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  return _VekInterruptRequestIoctl(VEK_INTERRUPT_STOP,
                                   KernelAddressOf(adapter->OsContext->KernelContext));
}

bool _VekHasInterruptOccurredOs(AdapterStructure* adapter) {
  if (adapter == nullptr || adapter->OsContext == nullptr) return false;
  uint64_t kernel = KernelAddressOf(adapter->OsContext->KernelContext);
  if (kernel == 0) return false;
  KernelModeContext block = {};
  if (VekKtoUMemcpyIoctl(reinterpret_cast<uintptr_t>(&block), kernel, sizeof(block)) == 0) {
    return false;
  }
  return block.InterruptSeen != 0;
}

void* _VekAllocateMemoryNonPagedOs(AdapterStructure* adapter, uint32_t size, uint32_t alignment,
                                   uint64_t* physicalAddress) {
  if (adapter == nullptr) return nullptr;
  uint64_t handle = adapter->OsContext != nullptr ? adapter->OsContext->KernelDeviceHandle : 0;
  return _VekAllocateMemoryNonPagedPci(handle, size, alignment, physicalAddress, __FILE__,
                                       __LINE__);
}

void _VekFreeMemoryNonPagedOs(AdapterStructure* adapter, void* address) {
  if (adapter == nullptr) return;
  uint64_t handle = adapter->OsContext != nullptr ? adapter->OsContext->KernelDeviceHandle : 0;
  _VekFreeMemoryNonPagedPci(handle, address);
}
