// Adapter records: the table of live handles, the two validity tests, and
// opening and releasing an adapter.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/test_parameters.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_access.h"
#include "vek/src/pci_sriov.h"

constinit AdapterHandleTable Global_VekAdapters;

AdapterHandleTable::Entry& AdapterHandleTable::Entry::operator=(AdapterStructure* record) {
  if (record == record_) return *this;
  if (record_ != nullptr) Global_VekAdapters.Remove(record_);
  record_ = record;
  if (record_ != nullptr) Global_VekAdapters.Insert(record_);
  return *this;
}

void AdapterHandleTable::Insert(const AdapterStructure* record) {
  size_t at = Bucket(record);
  while (keys_[at] != nullptr && keys_[at] != record) at = (at + 1) & (kBuckets - 1);
  keys_[at] = record;
  ++holders_[at];
}

void AdapterHandleTable::Remove(const AdapterStructure* record) {
  size_t at = Bucket(record);
  while (keys_[at] != record) {
    if (keys_[at] == nullptr) return;  // not held (cannot happen)
    at = (at + 1) & (kBuckets - 1);
  }
  if (--holders_[at] != 0) return;
  // Backward-shift deletion: every key of the run after the hole that may
  // sit in it moves up, so that no probe meets an empty bucket before its
  // key.
  size_t hole = at;
  for (size_t next = (hole + 1) & (kBuckets - 1); keys_[next] != nullptr;
       next = (next + 1) & (kBuckets - 1)) {
    size_t home = Bucket(keys_[next]);
    // The key may move into the hole when its home is not in (hole, next].
    bool homeBetween = hole < next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (homeBetween) continue;
    keys_[hole] = keys_[next];
    holders_[hole] = holders_[next];
    hole = next;
  }
  keys_[hole] = nullptr;
  holders_[hole] = 0;
}

bool _VekIsHandleValidFunc(VekAdapterHandle handle, const char* file, int line) {
  (void)file;
  (void)line;
  return Global_VekAdapters.Holds(handle);
}

uint64_t _VekCountValidationMagicNumber(AdapterStructure* adapter) {
  if (adapter == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(adapter) | VEK_SELF_CHECK_MAGIC;
}

bool _VekIsAdapterStructureValid(AdapterStructure* adapter, const char* file, int line) {
  if (adapter == nullptr) return false;
  if (adapter->SelfCheck == _VekCountValidationMagicNumber(adapter)) return true;
  VekMaskedDebugPrint(VEK_DEBUG_ERROR, "%s:%d ERROR - Adapter handle is not valid\n", file, line);
  return false;
}

struct AdapterStructure* _VekHandleToStructurePtr(VekAdapterHandle handle) {
  return handle;
}

VekStatus _VekFindAvailableAdapterStructure(DeviceLocation* location, AdapterStructure** adapter) {
  *adapter = nullptr;
  for (AdapterHandleTable::Entry& slot : Global_VekAdapters) {
    if (slot != nullptr) continue;
    AdapterStructure* record =
        static_cast<AdapterStructure*>(VEK_ALLOCATE(sizeof(AdapterStructure)));
    if (record == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    record->PrivateFunctions =
        static_cast<AdapterPrivateFunctions*>(VEK_ALLOCATE(sizeof(AdapterPrivateFunctions)));
    if (record->PrivateFunctions == nullptr) {
      VEK_FREE(record);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    record->Location = *location;
    slot = record;
    *adapter = record;
    return VEK_SUCCESS;
  }
  return VEK_ADAPTER_INIT_FAILED;
}

VekStatus _VekInitAdapterDefaultFunctions(AdapterStructure* adapter) {
  memset(&adapter->Functions, 0, sizeof(adapter->Functions));
  return VEK_SUCCESS;
}

namespace {

// The record's fields before the attach and the module see it.
void SetUpRecord(AdapterStructure* adapter, const VEK_DEVICE* device, uint32_t initFlags) {
  adapter->ResetDelayMs = 0;
  adapter->InitFlags = initFlags;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "InitFlags: 0x%08x\n", initFlags);
  adapter->MacType = 0;
  adapter->RegisterWindow = 0;
  adapter->RegisterWindowPhysical = 0;
  adapter->IoBase = 0;
  adapter->PciX = 0;
  adapter->ModuleByte = 0;
  adapter->OsContext = nullptr;
  adapter->SelfCheck = _VekCountValidationMagicNumber(adapter);
  memset(&adapter->Flash, 0, sizeof(adapter->Flash));
  adapter->VendorId = device->VendorId;
  adapter->DeviceId = device->DeviceId;
  adapter->SubsystemVendorId = device->SubsystemVendorId;
  adapter->SubsystemId = device->SubsystemId;
  adapter->RevisionId = device->RevisionId;
  adapter->Link.Size = VEK_LINK_SETTINGS_SIZE;
  adapter->Link.AutoNegEnabled = 0;
  adapter->Link.AutoNegAdvertisedSpeedDuplex = VEK_LINK_KEEP;
  adapter->Link.AutoNegAdvertisedFlowControl = 0;
  adapter->Link.ForcedSpeedDuplex = VEK_LINK_KEEP;
  adapter->Link.LoopbackMode = VEK_LINK_KEEP;
  adapter->Link.WaitForAutoNeg = 0;
  // No descriptor is open until the attach opens one (descriptor 0 is a
  // real one, and must never be closed by a release).
  adapter->OsDriverSocket = -1;
  (void)_VekInitAdapterDefaultFunctions(adapter);  // always 0: it clears the table
  memset(&adapter->TxPool, 0, sizeof(adapter->TxPool));
  VekInitializeSpinLock(&adapter->TxPool.Lock);
}

void FreeRecord(AdapterStructure* adapter) {
  _VekForgetGoneAdapter(adapter);
  for (AdapterHandleTable::Entry& slot : Global_VekAdapters) {
    if (slot == adapter) slot = nullptr;
  }
  VEK_FREE(adapter->PrivateFunctions);
  VEK_FREE(adapter);
}

}  // namespace

VekStatus VekInitializeAdapter(DeviceLocation location, void* deviceInformation,
                               VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering VekInitializeAdapter\n");
  if (handle == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP,
                        "Returning early, parameter invalid\n");
    return VEK_INVALID_PARAMETER;
  }
  if ((initFlags & VEK_ADAPTER_INIT_TX_RX) != 0 && VekIsDriverlessMode()) {
    VekMaskedDebugPrint(
        VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP,
        "Adapter cannot be initialized in Driverless Mode and with TX/RX enabled.\n");
    return VEK_DRIVER_CONNECTION_FAILED;
  }

  // A location of the PCI-slot form becomes the bus's own location of the
  // function: bus, device and function, and segment, the rest cleared. The
  // function's header is read instead of listing the whole bus, which in
  // helper-driver mode probes every segment, bus and device. A function that
  // is not there keeps the location as given; the support test refuses it.
  if (!VekIsDeviceLocationAVekDeviceLocation(&location)) {
    DeviceLocation converted = {};
    converted.Bus = location.Bus;
    converted.DeviceFunction = location.DeviceFunction;
    converted.Segment = location.Segment;
    uint32_t ids = 0xFFFFFFFFu;
    if (VekReadPciConfig32(converted, 0, &ids) == VEK_SUCCESS && (ids & 0xFFFFu) != 0xFFFFu &&
        ids != 0) {
      location = converted;
    } else if (ids == 0xFFFFFFFFu) {
      // A virtual function as the bus scan lists it: its owning module's
      // location of it, when its PF is found and that module drives VFs.
      DeviceLocation parent = {};
      VekSriov sriov = {};
      uint32_t vf = 0;
      if (_VekFindSriovParent(converted, &parent, &sriov, &vf) == VEK_SUCCESS) {
        uint32_t module = 0;
        if (VekDoesAnyModuleSupportDevice(&parent, &module) && (module == 0 || module == 3)) {
          converted.Tag = VEK_DEVICE_TAG;
          memcpy(&converted.PhysicalFunctionSlot, &parent, 4);
          converted.ModuleNumber = static_cast<uint16_t>(module);
          converted.Virtual = 1;
          location = converted;
        }
      }
    }
  }

  VEK_DEVICE localDevice = {};
  PCI_DEVICE header = {};
  VEK_DEVICE* device = &localDevice;
  // The device's record, read or converted, as far as it goes: a record
  // left empty is no failure here, the module reads what it needs from the
  // location (a function that does not answer fails the support test below,
  // and a VF is described by its parent, which may not be set up yet).
  if (deviceInformation == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "DeviceInfo was NULL - read device from location.\n");
    (void)VekGetDeviceInformation(location, &localDevice);
    (void)VekGetPciDeviceFromVekDevice(&localDevice, &header);
  } else if (VekIsDeviceAVekDevice(static_cast<VEK_DEVICE*>(deviceInformation))) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "VEK_DEVICE detected\n");
    device = static_cast<VEK_DEVICE*>(deviceInformation);
    (void)VekGetPciDeviceFromVekDevice(device, &header);
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "PCI_DEVICE detected\n");
    memcpy(&header, deviceInformation, sizeof(header));
    (void)VekGetDeviceInformation(location, &localDevice);
  }

  if (!VekIsSupportedDeviceLocation(&location)) {
    VekMaskedDebugPrint(
        VEK_DEBUG_DEVICE_SETUP,
        "Returning Early. Device is not supported; returns VEK_WRONG_MODULE_FOR_DEVICE\n");
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }

  // Stopping the OS driver of a PF whose VFs are in use takes them away:
  // only when the caller says so.
  VekStatus refused = _VekCheckStopDriverWithVfs(location, initFlags);
  if (refused != VEK_SUCCESS) return refused;

  AdapterStructure* adapter = nullptr;
  VekStatus status = _VekFindAvailableAdapterStructure(&location, &adapter);
  *handle = adapter;
  if (status != VEK_SUCCESS) {
    (void)_VekReleaseAdapterOs(adapter);  // undone as far as it goes; the open's failure stands
    return status;
  }

  SetUpRecord(adapter, device, initFlags);
  uint32_t passedFlags = initFlags;
  if (location.Virtual == 1) passedFlags &= ~VEK_ADAPTER_INIT_STOP_OS_DRIVER;

  status = _VekInitializeAdapterOs(&location, device, adapter, passedFlags);
  if (status != VEK_SUCCESS) return status;

  uint32_t module = 0;
  if (!VekDoesAnyModuleSupportDevice(&location, &module)) {
    (void)_VekReleaseAdapterOs(adapter);  // undone as far as it goes; the open fails
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }
  status = VekModuleInitializeAdapter(&location, device, handle, passedFlags, module);
  if (status != VEK_SUCCESS) {
    (void)_VekReleaseAdapterOs(adapter);  // undone as far as it goes; the open's failure stands
    return status;
  }
  status = _VekPostInitializeAdapterOs(adapter);
  // A device found gone while it was being opened did not open; the handle
  // is released as after any failed open.
  if (status == VEK_SUCCESS && adapter->Gone != 0) status = VEK_CANNOT_ACCESS_REGISTERS;
  if (status != VEK_SUCCESS) {
    // The module's open is undone with the attachment: nothing of a failed
    // open stays, and no operation of the module is left on the record.
    if (adapter->Functions.ReleaseAdapter != nullptr) {
      (void)adapter->Functions.ReleaseAdapter(adapter);  // teardown of a failed open goes on
    }
    (void)_VekInitAdapterDefaultFunctions(adapter);  // teardown of a failed open goes on
    (void)_VekReleaseAdapterOs(adapter);             // teardown of a failed open goes on
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "VekInitializeAdapter returning %x\n", status);
  return status;
}

VekStatus VekReleaseAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  // A gone adapter is released all the same, without waiting for a device
  // that is not there: the release is the software's own, and it succeeds.
  VekPublicCall call = _VekPublicCallBegin(handle);
  // The module frees its own resources and its block; what it answers
  // changes nothing here.
  if (adapter->Functions.ReleaseAdapter != nullptr) (void)adapter->Functions.ReleaseAdapter(handle);
  // The test parameter sets' arrays the library allocated on first use (a
  // module that freed one left its pointer NULL).
  _VekFreeTestParameterArrays(adapter);
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Starting _VekReleaseAdapterOs\n");
  // The attach of a failed initialisation may have left no context; the OS
  // release then changes nothing.
  // A release goes on to free the record: the handle is gone either way.
  if (adapter->OsContext != nullptr) (void)_VekReleaseAdapterOs(adapter);
  VekFreeSpinLock(&adapter->TxPool.Lock);
  if (adapter->Csr.Created != 0) {
    VekFreeSpinLock(&adapter->Csr.Lock);
    adapter->Csr.Created = 0;
  }
  FreeRecord(adapter);
  // The record is freed: the guard only closes its window of cut waits.
  (void)_VekPublicCallEnd(call, nullptr);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Device queries                                                           */
/* ------------------------------------------------------------------------ */

bool VekIsSupportedDeviceLocation(DeviceLocation* location) {
  if (location == nullptr) return false;
  return VekDoesAnyModuleSupportDevice(location, nullptr);
}

bool VekIsSupportedDevice(PCI_DEVICE* header) {
  if (header == nullptr) return false;
  DeviceLocation* location = static_cast<DeviceLocation*>(VEK_ALLOCATE(sizeof(DeviceLocation)));
  if (location == nullptr) return false;
  bool supported = VekGetDeviceLocationFromPciDevice(header, location) == VEK_SUCCESS &&
                   VekIsSupportedDeviceLocation(location);
  VEK_FREE(location);
  return supported;
}

uint32_t VekGetDeviceFamily(DeviceLocation* location) {
  uint32_t module = 0;
  if (location == nullptr || !VekDoesAnyModuleSupportDevice(location, &module)) return 0xFFFFFFFFu;
  return module;
}

bool VekIsDriverlessMode(void) { return _VekIsDriverlessModeOs(); }

VekStatus _VekSetUpCommandRegister(DeviceLocation* location, uint8_t io) {
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t dword = 0;
  VekStatus status = VekReadPciConfig32(*location, 1, &dword);
  if (status != VEK_SUCCESS) return status;
  uint16_t command = static_cast<uint16_t>(dword);
  uint16_t wanted = command | 0x6;  // memory space and bus master
  if (io == 1) wanted |= 0x1;       // I/O space
  if (wanted != command) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI | VEK_DEBUG_DEVICE_SETUP,
                        "Updating PCI command register to %04X.\n", wanted);
    return VekWritePciConfigVariable(*location, 1, VEK_BYTE_ENABLE_LOW_WORD, wanted);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGenericGetIoAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint16_t* port) {
  (void)adapter;
  if (device == nullptr || port == nullptr) return VEK_INVALID_PARAMETER;
  *port = static_cast<uint16_t>(VekGetMemoryResource(device, 0, VEK_RESOURCE_IO));
  return VEK_SUCCESS;
}
