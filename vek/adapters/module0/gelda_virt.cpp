// The virtual-function adapter's life: describing a virtual location, the
// adapter opened on it (its own 16 KiB register window and MSI-X window,
// two queues of each kind, the parent physical function opened beside it),
// its operation table, start, stop, reset and release, and the receive
// defaults and descriptor types of its queues.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/adapter/operation_rows.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/pci_sriov.h"

namespace {

constexpr uint32_t kVfWindowBytes = 16384;
constexpr uint32_t kVfQueues = 2;
constexpr uint32_t kVfMaxPacket = 9216;
constexpr uint32_t kVfMaxBuffer = 16384;
constexpr uint64_t kVfParentMember = 62;
constexpr uint32_t kLocationTag = 0xA55A5AA5;
// Hardware-code MAC types from ga16 on have virtual functions.
constexpr uint32_t kFirstVfCapableMacType = 28;
// Top bytes of the init flags that still leave the hardware alone.
constexpr uint32_t kNoHardwareInitTopByte = 0x80;

// The VF number from the location's routing id and its parent's SR-IOV
// capability; -1 when the location names no VF of its parent.
int32_t VfNumberOf(const DeviceLocation& location) {
  uint64_t halves[2];
  memcpy(halves, &location, sizeof(halves));
  return _VekGeldaGetVfNumber(halves[0], halves[1]);
}

bool HasVfNumber(const DeviceLocation& location) { return VfNumberOf(location) >= 0; }

// The parent's location from the slot dword of a VF location (bus, device
// and function, 0, segment): the location the device listing holds for that
// function. Its header is read instead of listing every function, which in
// helper-driver mode probes each segment, bus and device.
VekStatus ParentLocationFromSlot(uint32_t slot, DeviceLocation* parent) {
  DeviceLocation l = {};
  l.Bus = static_cast<uint8_t>(slot);
  l.DeviceFunction = static_cast<uint8_t>(slot >> 8);
  l.Segment = static_cast<uint8_t>(slot >> 24);
  uint32_t ids = 0xFFFFFFFF;
  if (VekReadPciConfig32(l, 0, &ids) != VEK_SUCCESS || (ids & 0xFFFF) == 0xFFFF || ids == 0) {
    return VEK_NOT_A_VALID_PCI_SLOT;
  }
  *parent = l;
  return VEK_SUCCESS;
}

uint32_t LargestAllocation(uint32_t cap) {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  return largest < cap ? largest : cap;
}

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  uint32_t value = 0;
  // A value: a register that cannot be read counts as 0, as _VekReadMacReg gives it.
  (void)_VekModuleReadMacRegister32(adapter, offset, &value);
  return value;
}

// Gives back what the initialisation took, in reverse: the parent, the
// queue arrays, the windows, the module block; the table is emptied so that
// nothing reaches the freed block.
void ReleaseVfResources(AdapterStructure* adapter) {
  if (adapter->Vf.ParentHandle != nullptr) {
    // Teardown: everything else goes back whatever the parent's release answers.
    (void)VekReleaseAdapter(adapter->Vf.ParentHandle);
    adapter->Vf.ParentHandle = nullptr;
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block != nullptr) {
    _VekGeldaFreeMemory(block->TxControl);
    _VekGeldaFreeMemory(block->RxControl);
    block->TxControl = nullptr;
    block->RxControl = nullptr;
  }
  // Teardown: every window goes back whatever one answers.
  if (adapter->MsixTable != 0) {
    (void)VekUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, kVfWindowBytes);
    adapter->MsixTable = 0;
    adapter->MsixTablePhysical = 0;
  }
  if (adapter->RegisterWindow != 0) {
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical, kVfWindowBytes);
    adapter->RegisterWindow = 0;
    adapter->RegisterWindowPhysical = 0;
  }
  _VekGeldaFreeMemory(block);
  adapter->ModuleBlock = nullptr;
  _VekGeldaFreeMemory(adapter->SavedExtendedControl);
  adapter->SavedExtendedControl = nullptr;
}

VekStatus FailInit(AdapterStructure* adapter, VekStatus status) {
  ReleaseVfResources(adapter);
  memset(&adapter->Functions, 0, sizeof(adapter->Functions));
  return status;
}

// One window of the record: mapped when the resource is there and the
// window is not mapped yet.
void MapWindow(VEK_DEVICE* device, uint32_t n, uint64_t* mapped, uint64_t* physical) {
  if (*mapped != 0) return;
  uint64_t base = VekGetMemoryResource(device, n, VEK_RESOURCE_MEMORY);
  if (base == 0) return;
  uint32_t length = kVfWindowBytes;
  uint64_t address = 0;
  if (VekMmapAddress(&address, base, &length) != VEK_SUCCESS || address == 0) return;
  *mapped = address;
  *physical = base;
}

// True (the driver's name kept in the block) when the OS network driver of
// the parent is bound to it.
bool ParentHeldByItsDriver(AdapterStructure* adapter, GeldaAdapterInterface* block) {
  block->ParentDriver[0] = '\0';
  DeviceLocation parent = adapter->Vf.ParentLocation;
  char name[sizeof(block->ParentDriver)] = {};
  if (_VekOsSpecFindBaseDriverName(&parent, name, sizeof(name)) != VEK_SUCCESS) return false;
  if (name[0] == '\0' || !_VekIsBaseDriverBinded(&parent, name)) return false;
  memcpy(block->ParentDriver, name, sizeof(name));
  block->ParentDriver[sizeof(block->ParentDriver) - 1] = '\0';
  return true;
}

bool AllocateQueueArrays(GeldaAdapterInterface* block) {
  block->TxControl = static_cast<GeldaTxControlStructure*>(
      _VekGeldaAllocateMemory(block->TxQueueCount * sizeof(GeldaTxControlStructure)));
  block->RxControl = static_cast<GeldaRxControlStructure*>(
      _VekGeldaAllocateMemory(block->RxQueueCount * sizeof(GeldaRxControlStructure)));
  return block->TxControl != nullptr && block->RxControl != nullptr;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Describing a virtual location                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetVirtualDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
  if (device == nullptr) return VEK_INVALID_PARAMETER;
  VEK_DEVICE* parent = static_cast<VEK_DEVICE*>(_VekGeldaAllocateMemory(sizeof(VEK_DEVICE)));
  uint8_t* image = static_cast<uint8_t*>(_VekGeldaAllocateMemory(256));
  GeldaHw* scratch = static_cast<GeldaHw*>(_VekGeldaAllocateMemory(sizeof(GeldaHw)));
  VekStatus status = VEK_SUCCESS;
  DeviceLocation parentLocation = {};
  if (parent == nullptr || image == nullptr || scratch == nullptr) {
    status = VEK_RESOURCE_ALLOCATION_FAILED;
  } else if (location.Virtual == 0) {
    status = VEK_INVALID_PCI_SLOT;
  } else {
    memset(device, 0, sizeof(*device));
    status = ParentLocationFromSlot(location.PhysicalFunctionSlot, &parentLocation);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x400000, "VekGetDeviceLocationFromPciExpressSlot failed 0x%08x\n",
                          status);
    } else if ((status = VekGetDeviceInformation(parentLocation, parent)) != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x400000, "VekGetDeviceInformation for parent device failed 0x%08x\n",
                          status);
    }
  }
  // A routing id that names no VF of the parent has no VF number.
  if (status == VEK_SUCCESS && !HasVfNumber(location)) status = VEK_INVALID_PCI_SLOT;
  if (status == VEK_SUCCESS) {
    memcpy(image + 0x0, &parent->VendorId, 2);
    memcpy(image + 0x2, &parent->DeviceId, 2);
    memcpy(image + 0x2C, &parent->SubsystemVendorId, 2);
    memcpy(image + 0x2E, &parent->SubsystemId, 2);
    image[0x8] = parent->RevisionId;
    if (_VekGeldaGetMacIdFromPci(image, scratch) != kVfParentMember) {
      device->DeviceId = 0;
      VekMaskedDebugPrint(0x400000,
                          "Couldn't find a matching MAC type for the parent device: 0x%04x\n",
                          parent->DeviceId);
      status = VEK_INVALID_PCI_SLOT;
    }
  }
  // A VF the parent has not enabled has no windows to describe.
  VekSriov sriov = {};
  int32_t vf = status == VEK_SUCCESS ? VfNumberOf(location) : -1;
  if (status == VEK_SUCCESS &&
      (_VekReadSriov(parentLocation, &sriov) != VEK_SUCCESS || !_VekSriovVfsEnabled(sriov) ||
       vf < 0 || static_cast<uint32_t>(vf) >= (sriov.NumVfs & 0xFu))) {
    VekMaskedDebugPrint(0x400000, "The parent has not enabled the virtual function\n");
    status = VEK_INVALID_PCI_SLOT;
  }
  if (status == VEK_SUCCESS) {
    device->Tag = kLocationTag;
    device->DeviceId = sriov.VfDeviceId;
    device->BaseClass = 2;
    device->Location = location;
    // The VF's slices of the VF BARs, flag bits cleared, one BAR's size
    // apart: its registers (VF BAR 0) and its MSI-X table (VF BAR 3), as
    // the first and second memory resource.
    status = _VekSriovVfResources(parentLocation, sriov, static_cast<uint32_t>(vf), device);
  }
  if (status == VEK_SUCCESS) {
    device->RevisionId = parent->RevisionId;
    device->SubClass = parent->SubClass;
    device->SubsystemId = parent->SubsystemId;
    device->SubsystemVendorId = parent->SubsystemVendorId;
    device->VendorId = parent->VendorId;
  }
  _VekGeldaFreeMemory(scratch);
  _VekGeldaFreeMemory(image);
  _VekGeldaFreeMemory(parent);
  return status;
}

bool _VekGeldaVirtIsSupportedVendorDevice(const VEK_DEVICE* device) {
  if (device == nullptr) return false;
  GeldaHw* hw = static_cast<GeldaHw*>(_VekGeldaAllocateMemory(sizeof(GeldaHw)));
  if (hw == nullptr) return false;
  hw->device_id = device->DeviceId;
  hw->revision_id = device->RevisionId;
  hw->vendor_id = device->VendorId;
  hw->subsystem_vendor_id = device->SubsystemVendorId;
  hw->subsystem_device_id = device->SubsystemId;
  bool supported =
      gelda_set_mac_type(hw) == GELDA_SUCCESS && hw->mac_type >= kFirstVfCapableMacType;
  _VekGeldaFreeMemory(hw);
  return supported;
}

/* ------------------------------------------------------------------------ */
/* Opening a VF                                                             */
/* ------------------------------------------------------------------------ */

namespace {

// A virtual function's operations: the same for every VF.
const VekOperationRow kVfRows[] = {
    VEK_OPERATION_ROW(InitializeAdapter, nullptr, _VekGeldaVirtInitializeAdapter),
    VEK_OPERATION_ROW(ReleaseAdapter, nullptr, _VekGeldaVirtReleaseAdapter),
    VEK_OPERATION_ROW(StartAdapter, nullptr, _VekGeldaVirtStartAdapter),
    VEK_OPERATION_ROW(StopAdapter, nullptr, _VekGeldaVirtStopAdapter),
    VEK_OPERATION_ROW(ResetAdapter, nullptr, _VekGeldaVirtResetAdapter),
    VEK_OPERATION_ROW(GetRegisterSetAddress, nullptr, _VekGeldaGetRegisterSetAddress),
    VEK_OPERATION_ROW(ReadMacRegister32, nullptr, _VekGeldaVirtReadMacRegister32),
    VEK_OPERATION_ROW(WriteMacRegister32, nullptr, _VekGeldaVirtWriteMacRegister32),
    VEK_OPERATION_ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    VEK_OPERATION_ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),
    VEK_OPERATION_ROW(GetMsixMemorySize, nullptr, _VekGeldaVirtGetMsixMemorySize),
    VEK_OPERATION_ROW(AllocateTransmitResources, nullptr, _VekGeldaAllocateTransmitResources),
    VEK_OPERATION_ROW(AllocateReceiveResources, nullptr, _VekGeldaAllocateReceiveResources),
    VEK_OPERATION_ROW(FreeTransmitResources, nullptr, _VekGeldaFreeTransmitResources),
    VEK_OPERATION_ROW(FreeReceiveResources, nullptr, _VekGeldaFreeReceiveResources),
    VEK_OPERATION_ROW(SetTransmitUnit, nullptr, _VekGeldaVirtSetTransmitUnit),
    VEK_OPERATION_ROW(SetReceiveUnit, nullptr, _VekGeldaVirtSetReceiveUnit),
    VEK_OPERATION_ROW(SetInterrupts, nullptr, _VekGeldaVirtSetInterrupts),
    VEK_OPERATION_ROW(TransmitDataOnQueue, nullptr, _VekGeldaTransmitDataOnQueue),
    VEK_OPERATION_ROW(TransmitDataOnQueueAndConfirm, nullptr,
                      _VekGeldaTransmitDataOnQueueAndConfirm),
    VEK_OPERATION_ROW(TransmitDescriptorOnQueue, nullptr, _VekGeldaTransmitDescriptorOnQueue),
    VEK_OPERATION_ROW(ReceiveDataOnQueue, nullptr, _VekGeldaReceiveDataOnQueue),
    VEK_OPERATION_ROW(ReceiveDataAndDescriptorOnQueue, nullptr,
                      _VekGeldaReceiveDataAndDescriptorOnQueue),
    VEK_OPERATION_ROW(GetTransmitResourceCountOnQueue, nullptr,
                      _VekGetTransmitResourceCountOnQueue),
    VEK_OPERATION_ROW(GetReceiveResourceCountOnQueue, nullptr,
                      _VekGeldaGetReceiveResourceCountOnQueue),
    VEK_OPERATION_ROW(TransmitDataAndDescriptorOnQueue, nullptr,
                      _VekGeldaTransmitDataAndDescriptorOnQueue),
    VEK_OPERATION_ROW(SetRxDescriptorType, nullptr, _VekGeldaVirtSetRxDescriptorType),
    VEK_OPERATION_ROW(SetTxDescriptorType, nullptr, _VekGeldaVirtSetTxDescriptorType),
    VEK_OPERATION_ROW(GetRxDescriptorType, nullptr, _VekGeldaGetRxDescriptorType),
    VEK_OPERATION_ROW(GetTxDescriptorType, nullptr, _VekGeldaGetTxDescriptorType),
    VEK_OPERATION_ROW(SetResourceCalculationMethod, nullptr, _VekGeldaSetResourceCalculationMethod),
    VEK_OPERATION_ROW(GetSupportedResourceMethods, nullptr, _VekGeldaGetSupportedResourceMethods),
    VEK_OPERATION_ROW(ResetLink, nullptr, _VekGeldaVirtResetLink),
    VEK_OPERATION_ROW(GetLinkState, nullptr, _VekGeldaVirtGetLinkState),
    VEK_OPERATION_ROW(GetLinkSettings, nullptr, _VekGeldaGetLinkSettings),
    VEK_OPERATION_ROW(GetLinkCapabilities, nullptr, _VekGeldaVirtGetLinkCapabilities),
    VEK_OPERATION_ROW(HasLinkChanged, nullptr, _VekGeldaVirtHasLinkChanged),
    VEK_OPERATION_ROW(ReadAdapterMacAddress, nullptr, _VekGeldaVirtReadAdapterMacAddress),
    VEK_OPERATION_ROW(GetAdapterStatistics, nullptr, _VekGeldaVirtGetAdapterStatistics),
    VEK_OPERATION_ROW(ClearAdapterStatistics, nullptr, _VekGeldaClearAdapterStatistics),
    VEK_OPERATION_ROW(UpdateTxRxStatistics, nullptr, _VekGeldaVirtUpdateTxRxStatistics),
    VEK_OPERATION_ROW(GetMediaType, nullptr, _VekGeldaVirtGetMediaType),
    VEK_OPERATION_ROW(GetRxControlStructure, nullptr, _VekGeldaGetRxControlStructure),
    VEK_OPERATION_ROW(GetRxControlStructureForQueue, nullptr,
                      _VekGeldaGetRxControlStructureForQueue),
    VEK_OPERATION_ROW(GetTxControlStructure, nullptr, _VekGeldaGetTxControlStructure),
    VEK_OPERATION_ROW(GetTxControlStructureForQueue, nullptr,
                      _VekGeldaGetTxControlStructureForQueue),
    VEK_OPERATION_ROW(GetCurrentTxHwBuffer, nullptr, _VekGeldaGetCurrentTxHwBuffer),
    VEK_OPERATION_ROW(GetCurrentRxHwBuffer, nullptr, _VekGeldaGetCurrentRxHwBuffer),
    VEK_OPERATION_ROW(GiveCurrentRxResourceBackToHw, nullptr,
                      _VekGeldaGiveCurrentRxResourceBackToHw),
    VEK_OPERATION_ROW(SetCurrentTxQueue, nullptr, _VekGeldaSetCurrentTxQueue),
    VEK_OPERATION_ROW(SetCurrentRxQueue, nullptr, _VekGeldaSetCurrentRxQueue),
    VEK_OPERATION_ROW(GetCurrentTxQueue, nullptr, _VekGeldaGetCurrentTxQueue),
    VEK_OPERATION_ROW(GetCurrentRxQueue, nullptr, _VekGeldaGetCurrentRxQueue),
    VEK_OPERATION_ROW(GetTxQueueCount, nullptr, _VekGeldaGetTxQueueCount),
    VEK_OPERATION_ROW(GetRxQueueCount, nullptr, _VekGeldaGetRxQueueCount),
    VEK_OPERATION_ROW(IsQueueEnabled, nullptr, _VekGeldaVirtIsQueueEnabled),
    VEK_OPERATION_ROW(GetTxResourceAllocationAmount, nullptr,
                      _VekGeldaGetTxResourceAllocationAmount),
    VEK_OPERATION_ROW(GetRxResourceAllocationAmount, nullptr,
                      _VekGeldaGetRxResourceAllocationAmount),
    VEK_OPERATION_ROW(LoadPackets, nullptr, _VekGeldaLoadPackets),
    VEK_OPERATION_ROW(TransmitPackets, nullptr, _VekGeldaTransmitPackets),
    VEK_OPERATION_ROW(GetMaxPacketSize, nullptr, _VekGeldaVirtCalculateMaxPacketSize),
    VEK_OPERATION_ROW(InitializeOffloadCapabilities, nullptr,
                      _VekGeldaVirtInitializeOffloadCapabilities),
    VEK_OPERATION_ROW(SetOffloadMode, nullptr, _VekGeldaSetOffloadMode),
    VEK_OPERATION_ROW(GetAdapterMsiXInterruptMask, nullptr,
                      _VekGeldaVirtGetAdapterMsiXInterruptMask),
    VEK_OPERATION_ROW(SendVirtualMail, nullptr, _VekGeldaSendVirtualFunctionMail),
    VEK_OPERATION_ROW(ReceiveVirtualMail, nullptr, _VekGeldaRcvVirtualFunctionMail),
    VEK_OPERATION_ROW(GetAdapterFamily, nullptr, _VekGeldaVirtGetAdapterFamily),
    VEK_OPERATION_ROW(GetTransmitDescriptorCountOnQueue, nullptr,
                      _VekGeldaGetTransmitDescriptorCountOnQueue),
    VEK_OPERATION_EMPTY(GetMsiXCapabilities, nullptr),
    VEK_OPERATION_EMPTY(GetMsiCapabilities, nullptr),
    VEK_OPERATION_EMPTY(IsVlanIdEnabled, nullptr),
    VEK_OPERATION_EMPTY(SetupVlanFiltering, nullptr),
};

}  // namespace

void _VekGeldaVirtInitAdapterFunctions(AdapterStructure* adapter) {
  VekFillContext context = _VekFillContextOf(adapter, adapter->InitFlags);
  _VekApplyOperationRows(adapter, &context, kVfRows);
}

VekStatus _VekGeldaVirtInitializeSharedCode(AdapterStructure* adapter) {
  if (gelda_setup_init_funcs(_VekGeldaHw(adapter), true) != GELDA_SUCCESS) {
    return VEK_ADAPTER_INIT_FAILED;
  }
  return VEK_SUCCESS;
}

void _VekGeldaVirtDetermineQueueCounts(AdapterStructure* adapter) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  block->TxQueueCount = kVfQueues;
  block->RxQueueCount = kVfQueues;
}

VekStatus _VekGeldaVirtInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                         VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaVirtInitializeAdapter\n");
  if (handle == nullptr || deviceInformation == nullptr || location == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "  InitFlags       = 0x%08X\n", initFlags);
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // The VF number goes into shifts and window offsets: only locations that
  // name a VF are opened.
  int32_t vfNumber = VfNumberOf(*location);
  if (vfNumber < 0) return VEK_INVALID_PCI_SLOT;

  GeldaAdapterInterface* block =
      static_cast<GeldaAdapterInterface*>(_VekGeldaAllocateMemory(sizeof(GeldaAdapterInterface)));
  if (block == nullptr) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT, "Failed to allocate memory for adapter interface\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  memset(&block->Hw, 0, sizeof(block->Hw));
  adapter->ModuleBlock = block;
  GeldaHw* hw = &block->Hw;
  if (!_VekGeldaSetMacIdFromPci(adapter)) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT, "Device appears to not be a supported 1gb device\n");
    return FailInit(adapter, VEK_ADAPTER_INIT_FAILED);
  }

  MapWindow(deviceInformation, 0, &adapter->RegisterWindow, &adapter->RegisterWindowPhysical);
  MapWindow(deviceInformation, 1, &adapter->MsixTable, &adapter->MsixTablePhysical);
  if (adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT, "Device could not get mapped memory address\n");
    return FailInit(adapter, VEK_ADAPTER_INIT_FAILED);
  }

  _VekGeldaVirtInitAdapterFunctions(adapter);
  hw->adapter = adapter;
  hw->hw_addr = adapter->RegisterWindow;
  hw->link_check_needed = false;
  memset(hw->mac_addr, 0, sizeof(hw->mac_addr));
  adapter->Stopped = 1;
  adapter->Vf.VfNumber = static_cast<uint32_t>(vfNumber);

  VekStatus status = _VekGeldaVirtInitializeSharedCode(adapter);
  if (status != VEK_SUCCESS) return FailInit(adapter, status);
  // Set-up carries on past both (the bus facts and the default link
  // settings stand as they are); the closing register check fails a
  // function that went away.
  (void)_VekGeldaGetBusInfo(adapter, 0);
  (void)_VekGeldaSetDefaultLinkSettings(adapter, &adapter->Link);
  _VekGeldaMapLinkSettingsToShared(&adapter->Link, hw);
  memset(&adapter->Flash, 0, sizeof(adapter->Flash));

  _VekGeldaVirtDetermineQueueCounts(adapter);
  if (!AllocateQueueArrays(block)) return FailInit(adapter, VEK_RESOURCE_ALLOCATION_FAILED);
  adapter->MaxPacketSize = LargestAllocation(kVfMaxPacket);
  adapter->Vf.Marker = 1;

  status = ParentLocationFromSlot(location->PhysicalFunctionSlot, &adapter->Vf.ParentLocation);
  if (status != VEK_SUCCESS) return FailInit(adapter, status);
  adapter->Vf.ParentHandle = nullptr;
  status = VekInitializeAdapter(adapter->Vf.ParentLocation, nullptr, &adapter->Vf.ParentHandle, 0);
  if (status != VEK_SUCCESS && ParentHeldByItsDriver(adapter, block)) {
    // On a virtualisation host the PF's own driver holds it: the VF works
    // with its own windows and configuration space; what needs the PF's
    // registers says so and names that driver.
    if (adapter->Vf.ParentHandle != nullptr) {
      (void)VekReleaseAdapter(adapter->Vf.ParentHandle);  // the failed open's record goes back
      adapter->Vf.ParentHandle = nullptr;
    }
    VekMaskedDebugPrint(GELDA_TRACE_INIT | 0x400000u,
                        "_VekGeldaVirtInitializeAdapter: the physical function is held by its OS "
                        "driver '%s' (its open: 0x%08x); the virtual function is opened without "
                        "it\n",
                        block->ParentDriver, status);
    status = VEK_SUCCESS;
  }
  if (status != VEK_SUCCESS) return FailInit(adapter, status);
  // A function that went away on the way is not opened.
  status = _VekGeldaCheckRegistersAnswer(adapter);
  if (status != VEK_SUCCESS) return FailInit(adapter, status);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start, stop, reset, release                                              */
/* ------------------------------------------------------------------------ */

uint8_t _VekGeldaVirtInitHardware(AdapterStructure* adapter) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_RESET,
                      "Entering _VekGeldaVirtInitHardware\n");
  if (adapter->HardwareInitialized != 0) {
    VekMaskedDebugPrint(GELDA_TRACE_RESET,
                        "Initialization skipped because NIC is already initialized.\n");
    return 1;
  }
  GeldaHw* hw = _VekGeldaHw(adapter);
  VekMaskedDebugPrint(GELDA_TRACE_RESET, "Reading MAC Address from shared code\n");
  // The initialisation goes through every step; the start that runs it
  // fails a function that went away (its register check).
  (void)_VekGeldaVirtReadAdapterMacAddress(adapter, hw->perm_mac_addr);
  (void)gelda_reset_hw(hw);
  VekDelayMilliseconds(5);
  (void)_VekGeldaResetAllTransmitBuffers(adapter);
  uint32_t index = 0;
  // The trace mask only: the initialisation runs untraced without it.
  (void)VekDebugPrintCheckAndPushMask(GELDA_TRACE_RESET, GELDA_DEBUG_HW, &index, 1);
  (void)gelda_init_hw(hw);
  (void)VekDebugPrintCheckAndPopMask(GELDA_TRACE_RESET, index);
  adapter->HardwareInitialized = 1;
  return 1;
}

VekStatus _VekGeldaVirtStartAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY, "_VekGeldaVirtStartAdapter: Begin ");
  AdapterStructure* adapter = handle;
  if (adapter->Stopped == 0) {
    VekMaskedDebugPrint(GELDA_TRACE_RESET,
                        "Adapter is already started, exiting _VekGeldaStartAdapter\n");
    return VEK_SUCCESS;
  }
  // The start goes on from a stopped function; its closing register check
  // fails one that went away.
  (void)_VekModuleStopAdapter(handle);
  uint32_t flags = adapter->InitFlags;
  uint32_t top = flags >> 24;
  bool initialised = false;
  if (top != 0 && top != kNoHardwareInitTopByte) {
    (void)_VekGeldaVirtInitHardware(adapter);
    initialised = true;
  }
  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    VekStatus status = _VekGeldaAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(GELDA_TRACE_RESET,
                          "_VekGeldaVirtStartAdapter failed to allocate TX resources\n");
      return status;
    }
    status = _VekGeldaAllocateReceiveResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(GELDA_TRACE_RESET,
                          "_VekGeldaVirtStartAdapter failed to allocate RX resources\n");
      return status;
    }
    GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
    for (uint32_t q = 0; q < block->TxQueueCount; ++q) block->TxControl[q].DescriptorType = 1;
    for (uint32_t q = 0; q < block->RxQueueCount; ++q) block->RxControl[q].DescriptorType = 1;
    status = _VekGeldaSetupTxRxResources(adapter);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(GELDA_TRACE_RESET, "_VekGeldaStartAdapter setup TX and RX resources\n");
      return status;
    }
    if (initialised) {
      VekMaskedDebugPrint(GELDA_TRACE_RESET,
                          "Setting up tx/rx defaults by writing to several tx and rx registers\n");
      GELDA_RETURN_ON_FAILURE(_VekGeldaVirtSetupRxDefaultsOnQueue(adapter, 0));
    }
  }
  // The steps above go on past a mailbox or a reset that fails: a VF whose
  // device has gone is neither initialised nor started.
  VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
  if (answer != VEK_SUCCESS) {
    if (initialised) adapter->HardwareInitialized = 0;
    return answer;
  }
  adapter->Stopped = 0;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtStopAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY, "_VekGeldaVirtStopAdapter: Begin ");
  VekMaskedDebugPrint(GELDA_TRACE_RESET,
                      "Stopping the transmit unit, receive unit, and masking off interrupts\n");
  // All three are switched off whatever one of them answers; the first
  // failure is the result.
  VekStatus status = _VekModuleSetTransmitUnit(handle, 0);
  _VekKeepFirstFailure(&status, _VekModuleSetReceiveUnit(handle, 0));
  _VekKeepFirstFailure(&status, _VekModuleSetInterrupts(handle, 0));
  handle->Stopped = 1;
  VekDelayMilliseconds(500);
  return status;
}

VekStatus _VekGeldaVirtResetAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  // The reset goes on to the start, whose register check fails a function
  // that went away.
  (void)_VekModuleStopAdapter(handle);
  // The defaults stand when the capabilities cannot be read (the reset carries on).
  (void)_VekGeldaSetDefaultLinkSettings(adapter, &adapter->Link);
  _VekGeldaMapLinkSettingsToShared(&adapter->Link, _VekGeldaHw(adapter));
  adapter->HardwareInitialized = 0;
  return _VekModuleStartAdapter(handle);
}

// The parent goes first; the VF's own reset then needs only its window and
// its mailbox.
VekStatus _VekGeldaVirtReleaseAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_RELEASE,
                      "_VekGeldaVirtReleaseAdapter: Begin ");
  AdapterStructure* adapter = handle;
  // Teardown: everything is given back whatever fails; the first failure is
  // the result.
  VekStatus status = VEK_SUCCESS;
  if (adapter->Vf.ParentHandle != nullptr) {
    _VekKeepFirstFailure(&status, VekReleaseAdapter(adapter->Vf.ParentHandle));
    adapter->Vf.ParentHandle = nullptr;
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block != nullptr && (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    VekMaskedDebugPrint(GELDA_TRACE_RELEASE, "Stopping the adapter\n");
    _VekKeepFirstFailure(&status, _VekModuleStopAdapter(handle));
    VekDelayMilliseconds(10);
    VekMaskedDebugPrint(GELDA_TRACE_RELEASE, "Resetting the hardware\n");
    (void)gelda_reset_hw(&block->Hw);
    adapter->HardwareInitialized = 0;
  }
  if (block != nullptr) {
    VekMaskedDebugPrint(GELDA_TRACE_RELEASE, "Freeing tx/rx resources\n");
    _VekKeepFirstFailure(&status, _VekGeldaFreeTransmitResources(handle));
    _VekKeepFirstFailure(&status, _VekGeldaFreeReceiveResources(handle));
  }
  VekMaskedDebugPrint(GELDA_TRACE_RELEASE, "Unmapping registerset and flash\n");
  ReleaseVfResources(adapter);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Receive defaults and descriptor types                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaVirtSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  uint32_t size = LargestAllocation(kVfMaxBuffer);
  uint32_t srrctl = _VekGeldaRxQueueRegister(queue, GELDA_RX_SRRCTL);
  uint32_t value = Read(adapter, srrctl);
  if (size > 2048) value |= size / 1024;
  value &= ~(0x3F00u | 0x6000000u);
  uint32_t type = block->RxControl != nullptr && queue < block->RxQueueCount
                      ? block->RxControl[queue].DescriptorType
                      : 1;
  value |= type << 25 | 0x80000000u;
  GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(adapter, srrctl, value));
  VekMaskedDebugPrint(0x810, "Wrote 0x%08x to the SRRCTL%d\n", value, queue);
  // The pool's offload register is the PF's: the VF's window refuses it.
  uint32_t vmolr = 0x5AD0 + 4 * queue;
  uint32_t pool = Read(adapter, vmolr) | 0x59010000;
  // Its refusal says nothing of the VF: the set-up carries on.
  (void)_VekModuleWriteMacRegister32(adapter, vmolr, pool);
  VekMaskedDebugPrint(GELDA_TRACE_RESET, "Wrote 0x%08x to the VMOLR\n", pool);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  if (type != 1) {
    VekMaskedDebugPrint(GELDA_TRACE_RESET,
                        "_VekGeldaVirtSetTxDescriptorType forcing advanced descriptor type. %d "
                        "was requested.\n",
                        type);
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  for (uint32_t q = 0; q < block->TxQueueCount && block->TxControl != nullptr; ++q) {
    if (block->TxControl[q].DescriptorType == 1) continue;
    block->TxControl[q].DescriptorType = 1;
    VekMaskedDebugPrint(GELDA_TRACE_RESET, "Setting TX descriptor type %d\n", 1);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  if (type != 1) {
    VekMaskedDebugPrint(GELDA_TRACE_RESET,
                        "_VekGeldaVirtSetRxDescriptorType forcing advanced descriptor type. %d "
                        "was requested.\n",
                        type);
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  uint32_t remembered = block->CurrentRxQueue;
  for (uint32_t q = 0; q < block->RxQueueCount && block->RxControl != nullptr; ++q) {
    GeldaRxControlStructure* rx = &block->RxControl[q];
    if (rx->DescriptorType == 1) continue;
    rx->DescriptorType = 1;
    if (rx->Ring != nullptr)
      GELDA_RETURN_ON_FAILURE(_VekGeldaVirtSetupRxDefaultsOnQueue(handle, q));
  }
  if (block->CurrentRxQueue != remembered) return _VekModuleSetCurrentRxQueue(handle, remembered);
  return VEK_SUCCESS;
}
