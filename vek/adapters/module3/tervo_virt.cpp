// Virtual functions of family Tervo, both sides.
//
// The PF side switches SR-IOV on and off with the pools, addresses and
// queue mode that go with it, lists the enabled VFs as virtual locations and
// describes such a location. The VF side is an adapter opened on a virtual
// location: it never touches the VF's own function or window, but opens its
// parent PF as a second adapter and reaches every VF register through the
// parent's window, translated by tervo_virt_get_mac_register_offset; it
// talks to the PF's driver through the mailbox.

#include <string.h>

#include <initializer_list>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kLocationTag = 0xA55A5AA5;
// VF numbers start at 16: (device byte - 16) / 2 with the first VF at 48.
constexpr uint32_t kFirstVfNumber = 16;
// The hardware initialisation answers 1 whatever happened; nobody reads it.
constexpr VekStatus kInitHardwareAnswer = 1;

AdapterStructure* Record(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle); }

// The dword index of the PF's SR-IOV capability; false without one.
bool SriovAt(const DeviceLocation& pf, uint32_t* dword) {
  uint32_t offset = 0;
  if (VekHasPciExExtendedCapability(&pf, VEK_PCIEX_EXT_CAPABILITY_SRIOV, &offset) != VEK_SUCCESS)
    return false;
  *dword = offset / 4;
  return true;
}

// The PF's location from the first four bytes of a VF location (bus,
// device and function, 0, segment). The function's header is read rather
// than the whole bus listed, which in helper-driver mode probes every
// segment, bus and device; the result is the same location.
VekStatus ParentLocation(const DeviceLocation& vf, DeviceLocation* parent) {
  DeviceLocation l = {};
  uint32_t slot = vf.PhysicalFunctionSlot;
  l.Bus = static_cast<uint8_t>(slot);
  l.DeviceFunction = static_cast<uint8_t>(slot >> 8);
  l.Segment = static_cast<uint8_t>(slot >> 24);
  uint32_t ids = 0xFFFFFFFF;
  if (VekReadPciConfig32(l, 0, &ids) != VEK_SUCCESS || (ids & 0xFFFF) == 0xFFFF || ids == 0)
    return VEK_NOT_A_VALID_PCI_SLOT;
  *parent = l;
  return VEK_SUCCESS;
}

uint32_t VfIndex(const AdapterStructure* vf) { return vf->Vf.VfNumber - kFirstVfNumber; }

uint32_t VfRead(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  (void)_VekTervoVirtReadMacRegister32(handle, reg, &value);
  return value;
}
void VfWrite(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  (void)_VekTervoVirtWriteMacRegister32(handle, reg, value);
}

// PCI configuration dwords of a VF through the PF's window.
uint32_t VfConfigRead(VekAdapterHandle pf, uint32_t index, uint32_t dword) {
  (void)_VekModuleWriteMacRegister32(pf, TERVO_VF_WINDOW, index << 16 | 0x80000000u | dword * 4);
  uint32_t value = _VekReadMacReg(pf, TERVO_VF_WINDOW_DATA);
  (void)_VekModuleWriteMacRegister32(pf, TERVO_VF_WINDOW, 0);
  return value;
}
void VfConfigWrite(VekAdapterHandle pf, uint32_t index, uint32_t dword, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(pf, TERVO_VF_WINDOW, index << 16 | 0x80000000u | dword * 4);
  (void)_VekModuleWriteMacRegister32(pf, TERVO_VF_WINDOW_DATA, value);
  (void)_VekModuleWriteMacRegister32(pf, TERVO_VF_WINDOW, 0);
}

// A VF register that reads all ones shows no bit: the device went away.
bool Bit(uint32_t value, uint32_t mask) { return value != TERVO_REG_GONE && (value & mask) != 0; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Virtual locations                                                        */
/* ------------------------------------------------------------------------ */

bool _VekTervoVirtIsVirtualDevice(DeviceLocation* location) {
  if (location == nullptr || !VekIsDeviceLocationAVekDeviceLocation(location)) return false;
  return location->Virtual == 1;
}

uint32_t _VekTervoGetVfNumber(uint64_t first) {
  int32_t device = static_cast<int32_t>((first >> 8) & 0x7F);
  return static_cast<uint32_t>((device - 16) >> 1);
}

/* ------------------------------------------------------------------------ */
/* PF side                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable) {
  AdapterStructure* pf = Record(handle);
  if (pf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint32_t* config = static_cast<uint32_t*>(TERVO_ALLOCATE(4096));
  if (config == nullptr) return VEK_NOT_ENOUGH_SPACE;
  (void)VekReadPciExConfigspace(pf->Location, 0, 4096, config);
  // Nothing is written where the function has no capability.
  uint32_t iov = 0;
  bool sriov = SriovAt(pf->Location, &iov);
  if (!sriov && enable) {
    TERVO_FREE(config);
    return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
  const uint32_t control = iov + TERVO_SRIOV_CONTROL, numVfs = iov + TERVO_SRIOV_NUM_VFS;
  auto clear = [&](uint32_t reg, uint32_t bits) {
    (void)_VekModuleWriteMacRegister32(handle, reg, _VekReadMacReg(handle, reg) & ~bits);
  };
  auto set = [&](uint32_t reg, uint32_t bits) {
    (void)_VekModuleWriteMacRegister32(handle, reg, _VekReadMacReg(handle, reg) | bits);
  };

  if (!enable) {
    (void)_VekModuleWriteMacRegister32(handle, 0x11050,
                                       _VekReadMacReg(handle, 0x11050) & 0xFB3B4BFC);
    clear(0x898, 0xC000);
    clear(0x51B0, 0x1);
    clear(0x8120, 0x2);
    if (sriov) {
      (void)VekWritePciExConfig32(pf->Location, control, config[control] & ~0x9u);
      // NumVFs is cleared whole: VF counts above 15 use its upper bits.
      (void)VekWritePciExConfig32(pf->Location, numVfs, config[numVfs] & ~0xFFFFu);
    }
    clear(0x11000, 0x3);
    block->VfCount = 0;
    TERVO_FREE(config);
    return VEK_SUCCESS;
  }

  uint32_t n = count;
  if ((config[numVfs] & 0xFFFF) == 0) {
    if (n > 64) n = 64;
    (void)VekWritePciExConfig32(pf->Location, numVfs, config[numVfs] | n);
    VekDelayMilliseconds(5);
    (void)VekWritePciExConfig32(pf->Location, control, config[control] | 0x8);
    VekDelayMilliseconds(5);
    (void)VekWritePciExConfig32(pf->Location, control, config[control] | 0x9);
  }
  if ((_VekReadMacReg(handle, 0x5818) & 0xA) != 0xA) {
    set(0x5818, 0xA);
    uint8_t address[6] = {};
    (void)_VekModuleReadAdapterMacAddress(handle, address);
    set(0xA600, 0x1);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t vfAddress[6] = {};
      memcpy(vfAddress, address, 6);
      vfAddress[2] = static_cast<uint8_t>(address[2] + i + 1);
      (void)_VekModuleSetRarEntry(handle, vfAddress, i + 1);
      (void)_VekModuleWriteMacRegister32(handle, 0xA608 + 8 * i, 1u << (i % 32));
      VfConfigWrite(handle, i, 1, VfConfigRead(handle, i, 1) | 0x4);
    }
    set(0x11000, 0x3);
    set(0x11050, 0x04C4B402);
    (void)_VekModuleWriteMacRegister32(handle, 0x898,
                                       (_VekReadMacReg(handle, 0x898) & ~0xC000u) | 0x8000);
    set(0x51B0, 0x1);
    uint32_t saved = _VekReadMacReg(handle, 0x4900);
    (void)_VekModuleWriteMacRegister32(handle, 0x4900, saved | 0x40);
    (void)_VekModuleWriteMacRegister32(handle, 0x8120,
                                       (_VekReadMacReg(handle, 0x8120) & 0xF) | 0xA);
    (void)_VekModuleWriteMacRegister32(handle, 0x4900, saved);
  }
  block->VfCount = n;
  TERVO_FREE(config);
  return VEK_SUCCESS;
}

// The count is the array's capacity on the way in and the number of enabled
// VFs on the way out. Only VFs whose device byte fits its seven bits can be
// listed (with the first VF at 48 and a stride of 2: 40).
VekStatus _VekTervoScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                                uint32_t* count) {
  AdapterStructure* pf = Record(handle);
  if (pf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t capacity = *count;
  uint32_t enabled = _VekTervoInterface(handle)->VfCount;
  // Without a capability (or a read) the offset and stride are 0.
  uint32_t iov = 0, dword = 0;
  bool sriov = SriovAt(pf->Location, &iov);
  if (sriov) (void)VekReadPciExConfig32(pf->Location, iov + TERVO_SRIOV_OFFSET, &dword);
  uint32_t first = (dword & 0xFFFF) >> 3, stride = dword >> 16;
  uint32_t listable = 0;
  while (listable < enabled && first + listable * stride < 128) ++listable;
  *count = listable;
  if (locations == nullptr || capacity < listable) return VEK_NOT_ENOUGH_SPACE;
  for (uint32_t i = 0; i < listable; ++i) {
    if (sriov) (void)VekReadPciExConfig32(pf->Location, iov + TERVO_SRIOV_OFFSET, &dword);
    DeviceLocation& l = locations[i];
    memset(&l, 0, sizeof(l));
    l.Bus = pf->Location.Bus;
    l.Segment = pf->Location.Segment;
    l.DeviceFunction = static_cast<uint8_t>(((first + i * stride) & 0x7F) |
                                            (VEK_LOCATION_FUNCTION(pf->Location) & 1) << 7);
    l.Tag = kLocationTag;
    memcpy(&l.PhysicalFunctionSlot, &pf->Location, 4);
    l.ModuleNumber = 3;
    l.Virtual = 1;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetVirtualDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
  if (device == nullptr) return VEK_INVALID_PARAMETER;
  VEK_DEVICE* parent = static_cast<VEK_DEVICE*>(TERVO_ALLOCATE(sizeof(VEK_DEVICE)));
  uint8_t* header = static_cast<uint8_t*>(TERVO_ALLOCATE(256));
  VekStatus status = VEK_SUCCESS;
  DeviceLocation parentLocation = {};
  if (parent == nullptr || header == nullptr) {
    status = VEK_RESOURCE_ALLOCATION_FAILED;
  } else if (location.Virtual != 1) {
    status = VEK_INVALID_PCI_SLOT;
  } else {
    memset(device, 0, sizeof(*device));
    memset(parent, 0, sizeof(*parent));
    status = ParentLocation(location, &parentLocation);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x400000, "VekGetDeviceLocationFromPciExpressSlot failed 0x%08x\n",
                          status);
    } else if ((status = VekGetDeviceInformation(parentLocation, parent)) != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x400000, "VekGetDeviceInformation for parent device failed 0x%08x\n",
                          status);
    }
  }
  if (status == VEK_SUCCESS) {
    memset(header, 0, 256);
    memcpy(header + 0, &parent->VendorId, 2);
    memcpy(header + 2, &parent->DeviceId, 2);
    header[8] = parent->RevisionId;
    memcpy(header + 0x2C, &parent->SubsystemVendorId, 2);
    memcpy(header + 0x2E, &parent->SubsystemId, 2);
    uint64_t macType = _VekTervoGetMacTypeFromPci(header);
    uint16_t vfId = tervo_vf_device_for(macType);
    if (vfId == 0) {
      VekMaskedDebugPrint(0x400000,
                          "Couldn't find a matching MAC type for the parent device: 0x%04x\n",
                          parent->DeviceId);
      status = VEK_INVALID_PCI_SLOT;
    } else {
      *device = *parent;
      device->DeviceId = vfId;
      device->BaseClass = 2;
      device->ResourceCount = 2;
      device->Location = location;
    }
  }
  if (parent != nullptr) TERVO_FREE(parent);
  if (header != nullptr) TERVO_FREE(header);
  return status;
}

/* ------------------------------------------------------------------------ */
/* VF side: registers and configuration                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoVirtReadMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekModuleReadMacRegister32(
      vf->Vf.ParentHandle, tervo_virt_get_mac_register_offset(offset, VfIndex(vf)), value);
}

VekStatus _VekTervoVirtWriteMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t value) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekModuleWriteMacRegister32(
      vf->Vf.ParentHandle, tervo_virt_get_mac_register_offset(offset, VfIndex(vf)), value);
}

VekStatus _VekTervoVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dword, uint32_t* value) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr || value == nullptr) return VEK_INVALID_PARAMETER;
  *value = VfConfigRead(vf->Vf.ParentHandle, VfIndex(vf), dword);
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dword, uint32_t value) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_PARAMETER;
  VfConfigWrite(vf->Vf.ParentHandle, VfIndex(vf), dword, value);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* VF side: reset and hardware initialisation                               */
/* ------------------------------------------------------------------------ */

VekStatus _VektervoVirtCheckForReset(AdapterStructure* vf) {
  TervoHw* hw = _VekTervoHw(vf);
  // A control register that reads all ones is a device that went away: it
  // shows no reset, and nothing of it is kept for later checks.
  uint32_t read = VfRead(vf, 0x2FC);
  uint32_t value = (read == TERVO_REG_GONE ? 0 : read) | hw->mbx.v2p_mailbox;
  hw->mbx.v2p_mailbox = value & 0xB0;
  VekStatus status = VEK_INVALID_ADAPTER_HANDLE;
  if (value & 0xC0) {
    ++hw->mbx.stats.rsts;
    status = VEK_SUCCESS;
  }
  hw->mbx.v2p_mailbox &= ~0xC0u;
  return status;
}

VekStatus _VekTervoVirtResetHardware(AdapterStructure* vf) {
  TervoHw* hw = _VekTervoHw(vf);
  if (hw->mac.ops.stop_adapter != nullptr) (void)hw->mac.ops.stop_adapter(hw);
  VfWrite(vf, 0, VfRead(vf, 0) | 0x04000000);
  (void)VfRead(vf, 8);
  VekDelayMicroseconds(1);
  bool reset = _VektervoVirtCheckForReset(vf) == VEK_SUCCESS;
  for (int i = 0; i < 200 && !reset; ++i) {
    VekDelayMicroseconds(5);
    reset = _VektervoVirtCheckForReset(vf) == VEK_SUCCESS;
  }
  if (!reset) return VEK_INVALID_ADAPTER_HANDLE;
  hw->mbx.timeout = 2000;
  uint32_t message[4] = {1, 0, 0, 0};
  (void)tervo_write_posted_mbx(hw, message, 1, 0);
  VekDelayMilliseconds(10);
  (void)tervo_read_posted_mbx(hw, message, 4, 0);
  if (message[0] != 0x80000001) return VEK_INVALID_MAC_REGISTER;
  memcpy(hw->mac.perm_addr, reinterpret_cast<uint8_t*>(&message[1]), 6);
  hw->mac.mc_filter_type = message[3];
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtInitHardware(AdapterStructure* vf) {
  VekMaskedDebugPrint(0x10800, "Entering _VekTervoVirtInitHardware\n");
  if (vf->HardwareInitialized) {
    VekMaskedDebugPrint(0x800, "Initialization skipped because NIC is already initialized.\n");
    return kInitHardwareAnswer;
  }
  TervoHw* hw = _VekTervoHw(vf);
  VekMaskedDebugPrint(0x800, "Reading MAC Address from shared code\n");
  (void)_VekTervoVirtReadAdapterMacAddress(vf, hw->mac.perm_addr);
  (void)_VekTervoVirtResetHardware(vf);
  VekDelayMilliseconds(5);
  (void)_VekTervoResetAllTransmitBuffers(vf);
  uint32_t index = 0;
  (void)VekDebugPrintCheckAndPushMask(0x800, 0x40, &index, 1);
  (void)tervo_init_hw(hw);
  (void)VekDebugPrintCheckAndPopMask(0x800, index);
  vf->HardwareInitialized = 1;
  return kInitHardwareAnswer;
}

/* ------------------------------------------------------------------------ */
/* VF side: open, start, stop, reset, release                               */
/* ------------------------------------------------------------------------ */

namespace {

void FreeVfBlock(AdapterStructure* vf) {
  TervoAdapterInterface* block = static_cast<TervoAdapterInterface*>(vf->ModuleBlock);
  if (block == nullptr) return;
  if (block->TxQueues != nullptr) TERVO_FREE(block->TxQueues);
  if (block->RxQueues != nullptr) TERVO_FREE(block->RxQueues);
  TERVO_FREE(block);
  vf->ModuleBlock = nullptr;
}

// A failed open gives back what it took: the block and the opened parent.
VekStatus FailOpen(AdapterStructure* vf, VekStatus status) {
  if (vf->Vf.ParentHandle != nullptr) {
    (void)VekReleaseAdapter(vf->Vf.ParentHandle);
    vf->Vf.ParentHandle = nullptr;
  }
  FreeVfBlock(vf);
  return status;
}

}  // namespace

VekStatus _VekTervoVirtInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                         VekAdapterHandle* handle, uint32_t initFlags) {
  (void)initFlags;
  VekMaskedDebugPrint(0x10200, "Entering _VekTervoInitializeAdapter\n");
  if (handle == nullptr || device == nullptr || location == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* vf = Record(*handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block =
      static_cast<TervoAdapterInterface*>(TERVO_ALLOCATE(sizeof(TervoAdapterInterface)));
  if (block == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  memset(block, 0, sizeof(*block));
  vf->ModuleBlock = block;

  (void)ParentLocation(*location, &vf->Vf.ParentLocation);
  vf->Vf.ParentHandle = nullptr;
  (void)VekInitializeAdapter(vf->Vf.ParentLocation, nullptr, &vf->Vf.ParentHandle, 0);
  if (vf->Vf.ParentHandle != nullptr && !VEK_HANDLE_VALID(vf->Vf.ParentHandle))
    vf->Vf.ParentHandle = nullptr;
  uint64_t first = 0;
  memcpy(&first, location, sizeof(first));
  vf->Vf.VfNumber = _VekTervoGetVfNumber(first);
  vf->Vf.Marker = 1;
  vf->Stopped = 1;
  if (!_VekTervoSetMacTypeFromPci(vf)) return FailOpen(vf, VEK_ADAPTER_INIT_FAILED);

  uint64_t physical = 0;
  uint64_t window = vf->Vf.ParentHandle != nullptr
                        ? _VekModuleGetRegisterSetAddress(vf->Vf.ParentHandle, &physical)
                        : 0;
  if (window == 0) {
    VekMaskedDebugPrint(0x200, "Register set address for parent is NULL. Cannot continue init\n");
    return FailOpen(vf, VEK_ADAPTER_INIT_FAILED);
  }
  vf->RegisterWindow = window;
  vf->RegisterWindowPhysical = physical;
  (void)_VekTervoVirtInitAdapterFunctions(vf);

  memset(block->Statistics, 0, sizeof(block->Statistics));
  TervoHw* hw = &block->Hw;
  memset(hw, 0, sizeof(*hw));
  hw->hw_addr = window;
  hw->back = vf;
  hw->adapter_stopped = 1;
  hw->device_id = vf->DeviceId;
  hw->vendor_id = vf->VendorId;
  hw->subsystem_device_id = vf->SubsystemId;
  hw->subsystem_vendor_id = vf->SubsystemVendorId;
  hw->revision_id = vf->RevisionId;
  (void)tervo_init_shared_code(hw);
  // The VF operations bring the VF end of the mailbox.
  if (hw->mbx.ops.init_params != nullptr) hw->mbx.ops.init_params(hw);
  memset(&vf->Flash, 0, sizeof(vf->Flash));

  block->TxQueueCount = tervo_get_num_of_tx_queues(hw);
  block->RxQueueCount = tervo_get_num_of_rx_queues(hw);
  VekMaskedDebugPrint(0x200, "Queue Counts: Tx = %d, Rx = %d\n", block->TxQueueCount,
                      block->RxQueueCount);
  if (block->TxQueueCount != 0) {
    block->TxQueues = static_cast<TervoTxControlStructure*>(
        TERVO_ALLOCATE(block->TxQueueCount * sizeof(TervoTxControlStructure)));
    if (block->TxQueues != nullptr)
      memset(block->TxQueues, 0, block->TxQueueCount * sizeof(TervoTxControlStructure));
  }
  if (block->RxQueueCount != 0) {
    block->RxQueues = static_cast<TervoRxControlStructure*>(
        TERVO_ALLOCATE(block->RxQueueCount * sizeof(TervoRxControlStructure)));
    if (block->RxQueues != nullptr)
      memset(block->RxQueues, 0, block->RxQueueCount * sizeof(TervoRxControlStructure));
  }
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  vf->LargestTransferSize = largest < 0x4000 ? largest : 0x4000;
  // A VF whose device went away during the set-up does not open as a
  // working adapter: its status register reads all ones.
  if (VfRead(vf, 0x8) == TERVO_REG_GONE) {
    VekMaskedDebugPrint(0x200, "Cannot access to registers - the device no longer answers\n");
    return FailOpen(vf, VEK_CANNOT_ACCESS_REGISTERS);
  }
  return VEK_SUCCESS;
}

// A VF's queues take advanced descriptors only.
VekStatus _VekTervoVirtSetupTxRxResources(AdapterStructure* vf) {
  TervoAdapterInterface* block = _VekTervoInterface(vf);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  for (uint32_t i = 0; block->TxQueues != nullptr && i < block->TxQueueCount; ++i)
    block->TxQueues[i].DescriptorType = 1;
  for (uint32_t i = 0; block->RxQueues != nullptr && i < block->RxQueueCount; ++i)
    block->RxQueues[i].DescriptorType = 1;
  return _VekTervoSetupTxRxResources(vf);
}

VekStatus _VekTervoVirtStartAdapter(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(0x10000, "_VekTervoVirtStartAdapter: Begin ");
  if (!vf->Stopped) {
    VekMaskedDebugPrint(0x800, "Adapter is already started, exiting _VekTervoVirtStartAdapter\n");
    return VEK_SUCCESS;
  }
  (void)_VekModuleStopAdapter(handle);
  uint32_t top = vf->InitFlags >> 24;
  bool initialise = top != 0 && top != 0x80;
  if (initialise) (void)_VekTervoVirtInitHardware(vf);
  for (uint32_t reg : {0x51E0u, 0x51E4u, 0x8110u, 0x8114u})
    (void)_VekModuleWriteMacRegister32(vf->Vf.ParentHandle, reg, 0xFFFFFFFF);
  if (vf->InitFlags & VEK_ADAPTER_INIT_TX_RX) {
    VekStatus status = _VekTervoAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "_VekTervoVirtStartAdapter failed to allocate TX resources\n");
      return status;
    }
    status = _VekTervoAllocateReceiveResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "_VekTervoVirtStartAdapter failed to allocate RX resources\n");
      return status;
    }
    status = _VekTervoVirtSetupTxRxResources(vf);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "_VekTervoVirtStartAdapter setup TX and RX resources\n");
      return status;
    }
    if (initialise) {
      VekMaskedDebugPrint(0x800,
                          "Setting up tx/rx defaults by writing to several tx and rx registers\n");
      (void)_VekTervoVirtSetupRxDefaultsOnQueue(vf, 0);
    }
  }
  // A VF whose device went away on the way was not started: its status
  // register reads all ones.
  if (VfRead(vf, 0x8) == TERVO_REG_GONE) return VEK_CANNOT_ACCESS_REGISTERS;
  vf->Stopped = 0;
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtStopAdapter(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(0x10000, "_VekTervoVirtStopAdapter: Begin ");
  VekMaskedDebugPrint(0x800,
                      "Stopping the transmit unit, receive unit, and masking off interrupts\n");
  (void)_VekModuleSetTransmitUnit(handle, 0);
  (void)_VekModuleSetReceiveUnit(handle, 0);
  (void)_VekModuleSetInterrupts(handle, 0);
  vf->Stopped = 1;
  VekDelayMilliseconds(500);
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtResetAdapter(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  (void)_VekModuleStopAdapter(handle);
  vf->HardwareInitialized = 0;
  return _VekModuleStartAdapter(handle);
}

// The VF is stopped and its queues disabled while the parent still reaches
// the hardware; only then are its rings freed and the parent released.
VekStatus _VekTervoVirtReleaseAdapter(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(0x10400, "_VekTervoVirtReleaseAdapter: Begin ");
  if (vf->Vf.ParentHandle != nullptr && vf->ModuleBlock != nullptr) {
    VekMaskedDebugPrint(0x400, "Stopping the adapter\n");
    (void)_VekModuleStopAdapter(handle);
    VekDelayMilliseconds(10);
    vf->HardwareInitialized = 0;
  }
  VekMaskedDebugPrint(0x400, "Freeing tx/rx resources\n");
  if (vf->ModuleBlock != nullptr) {
    (void)_VekTervoFreeTransmitResources(handle);
    (void)_VekTervoFreeReceiveResources(handle);
  }
  VekMaskedDebugPrint(0x400, "Unmapping registerset and flash\n");
  FreeVfBlock(vf);
  if (vf->Vf.ParentHandle != nullptr) {
    (void)VekReleaseAdapter(vf->Vf.ParentHandle);
    vf->Vf.ParentHandle = nullptr;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* VF side: units, link, address, statistics, mail                          */
/* ------------------------------------------------------------------------ */

uint8_t _VekTervoVirtIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  uint32_t reg = (transmit ? 0x2028u : 0x1028u) + 0x40 * queue;
  return Bit(VfRead(handle, reg), TERVO_VF_QUEUE_ENABLE) ? 1 : 0;
}

VekStatus _VekTervoVirtSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (enable) {
    VekAdapterHandle pf = vf->Vf.ParentHandle;
    (void)_VekModuleWriteMacRegister32(pf, 0x4A80, _VekReadMacReg(pf, 0x4A80) | 0x1);
    VfWrite(handle, 0x2028, VfRead(handle, 0x2028) | TERVO_VF_QUEUE_ENABLE);
    for (int i = 0; i < 500; ++i) {
      if (Bit(VfRead(handle, 0x2028), TERVO_VF_QUEUE_ENABLE)) return VEK_SUCCESS;
      VekDelayMilliseconds(1);
    }
    VekMaskedDebugPrint(0x8, "Unable to Set Transmit Path\n");
    return VEK_CANNOT_ENABLE_TRANSMIT;
  }
  uint32_t queues = _VekTervoInterface(handle)->TxQueueCount;
  for (uint32_t i = 0; i < queues; ++i) {
    if (!_VekTervoVirtIsQueueEnabled(handle, i, 1)) continue;
    uint32_t reg = 0x2028 + 0x40 * i;
    VfWrite(handle, reg, VfRead(handle, reg) & ~TERVO_VF_QUEUE_ENABLE);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (enable) {
    VekAdapterHandle pf = vf->Vf.ParentHandle;
    uint32_t c = block->CurrentRxQueue;
    uint32_t control = _VekReadMacReg(pf, 0x3000);
    for (uint32_t reg : {0x51E0u, 0x51E4u, 0x8110u, 0x8114u})
      (void)_VekModuleWriteMacRegister32(pf, reg, 0xFFFFFFFF);
    uint32_t reg = 0x1028 + 0x40 * c;
    VfWrite(handle, reg, VfRead(handle, reg) | TERVO_VF_QUEUE_ENABLE);
    bool enabled = false;
    for (int i = 0; i < 500 && !enabled; ++i) {
      VekDelayMilliseconds(1);
      enabled = Bit(VfRead(handle, reg), TERVO_VF_QUEUE_ENABLE);
    }
    uint32_t count = block->RxQueues != nullptr ? block->RxQueues[c].DescriptorCount : 0;
    if (count != 0) VfWrite(handle, 0x1018 + 0x40 * c, count - 1);
    if ((control & 0x1) == 0) (void)_VekModuleWriteMacRegister32(pf, 0x3000, control | 0x1);
    uint32_t dma = _VekReadMacReg(pf, 0x2F00);
    if ((dma & 0x10000) == 0) (void)_VekModuleWriteMacRegister32(pf, 0x2F00, dma | 0x1000);
    // The rest of the unit is set up all the same; a queue that never
    // reported itself enabled receives nothing.
    return _VekTervoAnswered(pf, enabled ? VEK_SUCCESS : VEK_TIMEOUT_ERROR);
  }
  for (uint32_t i = 0; i < block->RxQueueCount; ++i) {
    uint32_t reg = 0x1028 + 0x40 * i;
    VfWrite(handle, reg, VfRead(handle, reg) & ~TERVO_VF_QUEUE_ENABLE);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_SUCCESS;
}

VekStatus _VektervoVirtCheckMacLink(AdapterStructure* vf, uint32_t* speed, bool* up) {
  uint32_t links = VfRead(vf, 0x10);
  *up = Bit(links, 0x40000000);
  *speed = Bit(links, 0x20000000) ? 0x80 : 0x20;
  // All ones: the device went away, and with it the link.
  return links == TERVO_REG_GONE ? VEK_CANNOT_ACCESS_REGISTERS : VEK_SUCCESS;
}

VekStatus _VekTervoVirtGetLinkState(VekAdapterHandle handle, LinkState* state) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr || state == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t speed = 0;
  bool up = false;
  VekStatus status = _VektervoVirtCheckMacLink(vf, &speed, &up);
  state->LinkEstablished = up ? 1 : 0;
  state->LinkSpeedDuplex = up ? speed : 0;
  state->MediaType = 5;
  return status;
}

VekStatus _VekTervoVirtResetLink(VekAdapterHandle handle, LinkSettings* settings,
                                 LinkState* state) {
  (void)settings;
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (state != nullptr) (void)_VekModuleGetLinkState(vf->Vf.ParentHandle, state);
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekModuleGetLinkCapabilities(vf->Vf.ParentHandle, capabilities);
}

uint32_t _VekTervoVirtGetMediaType(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return 0xFFFF;
  return _VekModuleGetMediaType(vf->Vf.ParentHandle);
}

namespace {
uint8_t Global_TervoVfLinkChanged = 1;
}  // namespace

uint8_t _VekTervoVirtHasLinkChanged(VekAdapterHandle handle) {
  (void)VfRead(handle, 0x42A4);
  uint8_t changed = Global_TervoVfLinkChanged;
  Global_TervoVfLinkChanged = 0;
  return changed;
}

VekStatus _VekTervoVirtReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_SUCCESS;
  uint64_t pool = 0;
  uint8_t valid = 0;
  VekStatus status =
      _VekModuleGetRarEntry(vf->Vf.ParentHandle, vf->Vf.VfNumber - 15, address, &pool, &valid);
  return _VekTervoAnswered(vf->Vf.ParentHandle, status);
}

VekStatus _VekTervoVirtInitializeOffloadCapabilities(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  vf->OffloadCapabilities = 0x2055;
  return VEK_SUCCESS;
}

uint32_t _VekTervoVirtGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return 3;
}

uint32_t _VekTervoVirtGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

void _VekTervoVirtUpdateStat(uint64_t* counter, uint32_t value, uint32_t* wraps) {
  if (value < static_cast<uint32_t>(*counter)) ++*wraps;
  *counter = static_cast<uint64_t>(*wraps) << 32 | value;
}

VekStatus _VekTervoVirtUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit,
                                            uint8_t receive) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t* s = _VekTervoInterface(handle)->Statistics;
  if (transmit) _VekTervoVirtUpdateStat(&s[81], VfRead(handle, 0x201C), &vf->Vf.WrapCounts[1]);
  if (receive) _VekTervoVirtUpdateStat(&s[80], VfRead(handle, 0x101C), &vf->Vf.WrapCounts[0]);
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint64_t* s = block->Statistics;
  if (block->Hw.mac.fixed_link) {
    s[81] = s[61];
    s[80] = s[58];
  } else {
    (void)_VekTervoVirtUpdateTxRxStatistics(handle, 1, 1);
    s[61] = s[81];
    s[58] = s[80];
    _VekTervoVirtUpdateStat(&s[79], VfRead(handle, 0x1020), &vf->Vf.WrapCounts[2]);
    s[62] = s[79];
    _VekTervoVirtUpdateStat(&s[63], VfRead(handle, 0x2020), &vf->Vf.WrapCounts[3]);
    s[60] = VfRead(handle, 0x1034);
  }
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  if (size < TERVO_STATISTICS_BYTES) return VEK_NOT_ENOUGH_SPACE;
  memcpy(buffer, s, TERVO_STATISTICS_BYTES);
  return VEK_SUCCESS;
}

namespace {

// The mail record of the mail slots: a 16-bit field, the word count, then
// the words.
struct VirtualMail {
  uint16_t Unused;
  uint16_t Words;
  uint32_t Data[16];
};

}  // namespace

VekStatus _VekTervoSendVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  if (Record(handle) == nullptr || message == nullptr) return VEK_INVALID_PARAMETER;
  VirtualMail* mail = static_cast<VirtualMail*>(message);
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x100000, "VF Sending Msg: Size = %d\t Data = %8.8x\n", mail->Words,
                      mail->Data[0]);
  int32_t written = tervo_write_mbx(hw, mail->Data, mail->Words, 0);
  VekMaskedDebugPrint(0x100000, "Waiting for ACK\n");
  if (written != TERVO_SUCCESS) return VEK_TIMEOUT_ERROR;
  for (int i = 0; i < 1000; ++i) {
    if (tervo_check_for_ack(hw, 0) == TERVO_SUCCESS) {
      VekMaskedDebugPrint(0x100000, "Status = %8.8x\n", 0u);
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(5);
  }
  VekMaskedDebugPrint(0x100000, "Status = %8.8x\n", VEK_TIMEOUT_ERROR);
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoRcvVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  if (Record(handle) == nullptr || message == nullptr) return VEK_INVALID_PARAMETER;
  VirtualMail* mail = static_cast<VirtualMail*>(message);
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x100000, "VF Receiving Message\n");
  for (int i = 0; i < 5001; ++i) {
    if (tervo_check_for_msg(hw, 0) == TERVO_SUCCESS) {
      // A message whose memory could not be taken was not read: the words
      // in the record are not its.
      if (tervo_read_mbx(hw, mail->Data, mail->Words, 0) != TERVO_SUCCESS) return VEK_TIMEOUT_ERROR;
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

/* ------------------------------------------------------------------------ */
/* The VF's operation table                                                 */
/* ------------------------------------------------------------------------ */

namespace {

#define ROW(operation, fn) VEK_OPERATION_ROW(operation, nullptr, fn)
#define EMPTY(operation) VEK_OPERATION_EMPTY(operation, nullptr)

const VekOperationRow kVirtRows[] = {
    ROW(InitializeAdapter, _VekTervoVirtInitializeAdapter),
    ROW(ReleaseAdapter, _VekTervoVirtReleaseAdapter),
    ROW(StartAdapter, _VekTervoVirtStartAdapter),
    ROW(StopAdapter, _VekTervoVirtStopAdapter),
    ROW(ResetAdapter, _VekTervoVirtResetAdapter),
    ROW(GetRegisterSetAddress, _VekTervoGetRegisterSetAddress),
    ROW(ReadMacRegister32, _VekTervoVirtReadMacRegister32),
    ROW(WriteMacRegister32, _VekTervoVirtWriteMacRegister32),
    ROW(AllocateTransmitResources, _VekTervoAllocateTransmitResources),
    ROW(AllocateReceiveResources, _VekTervoAllocateReceiveResources),
    ROW(FreeTransmitResources, _VekTervoFreeTransmitResources),
    ROW(FreeReceiveResources, _VekTervoFreeReceiveResources),
    ROW(SetTransmitUnit, _VekTervoVirtSetTransmitUnit),
    ROW(SetReceiveUnit, _VekTervoVirtSetReceiveUnit),
    ROW(SetInterrupts, _VekTervoVirtSetInterrupts),
    ROW(GetTransmitResourceCountOnQueue, _VekGetTransmitResourceCountOnQueue),
    ROW(ResetLink, _VekTervoVirtResetLink),
    ROW(GetLinkState, _VekTervoVirtGetLinkState),
    ROW(GetLinkSettings, _VekTervoGetLinkSettings),
    ROW(GetLinkCapabilities, _VekTervoVirtGetLinkCapabilities),
    ROW(HasLinkChanged, _VekTervoVirtHasLinkChanged),
    ROW(ReadAdapterMacAddress, _VekTervoVirtReadAdapterMacAddress),
    ROW(GetAdapterStatistics, _VekTervoVirtGetAdapterStatistics),
    EMPTY(ClearAdapterStatistics),
    EMPTY(GetHwStatFailures),
    EMPTY(GetFifoSize),
    EMPTY(SetOffloadMode),
    ROW(UpdateTxRxStatistics, _VekTervoVirtUpdateTxRxStatistics),
    ROW(GetMediaType, _VekTervoVirtGetMediaType),
    ROW(IsQueueEnabled, _VekTervoVirtIsQueueEnabled),
    ROW(InitAdapterFunctions, _VekTervoVirtInitAdapterFunctions),
    ROW(GetMaxPacketSize, _VekTervoCalculateMaxPacketSize),
    ROW(InitializeOffloadCapabilities, _VekTervoVirtInitializeOffloadCapabilities),
    ROW(SendVirtualMail, _VekTervoSendVirtualFunctionMail),
    ROW(ReceiveVirtualMail, _VekTervoRcvVirtualFunctionMail),
    ROW(GetAdapterFamily, _VekTervoVirtGetAdapterFamily),
    // Test transmit and receive: the module's paths, the VF's own queue
    // selection and descriptor types.
    ROW(TransmitDataOnQueue, _VekTervoTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, _VekTervoTransmitDataOnQueueAndConfirm),
    ROW(TransmitDataAndDescOnQueueAndConfirm, _VekTervoTransmitDataAndDescOnQueueAndConfirm),
    ROW(TransmitDescriptorOnQueue, _VekTervoTransmitDescriptorOnQueue),
    ROW(ReceiveDataOnQueue, _VekTervoReceiveDataOnQueue),
    ROW(ReceiveDataAndDescriptorOnQueue, _VekTervoReceiveDataAndDescriptorOnQueue),
    ROW(GetReceiveResourceCountOnQueue, _VekTervoGetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, _VekTervoTransmitDataAndDescriptorOnQueue),
    ROW(SetRxDescriptorType, _VekTervoVirtSetRxDescriptorType),
    ROW(SetTxDescriptorType, _VekTervoVirtSetTxDescriptorType),
    ROW(GetRxDescriptorType, _VekTervoGetRxDescriptorType),
    ROW(GetTxDescriptorType, _VekTervoGetTxDescriptorType),
    ROW(SetResourceCalculationMethod, _VekTervoSetResourceCalculationMethod),
    ROW(GetSupportedResourceMethods, _VekTervoGetSupportedResourceMethods),
    ROW(GetRxControlStructure, _VekTervoGetRxControlStructure),
    ROW(GetRxControlStructureForQueue, _VekTervoGetRxControlStructureForQueue),
    ROW(GetTxControlStructure, _VekTervoGetTxControlStructure),
    ROW(GetTxControlStructureForQueue, _VekTervoGetTxControlStructureForQueue),
    ROW(SetCurrentTxQueue, _VekTervoVirtSetCurrentTxQueue),
    ROW(SetCurrentRxQueue, _VekTervoVirtSetCurrentRxQueue),
    ROW(GetCurrentTxQueue, _VekTervoGetCurrentTxQueue),
    ROW(GetCurrentRxQueue, _VekTervoGetCurrentRxQueue),
    ROW(GetTxQueueCount, _VekTervoGetTxQueueCount),
    ROW(GetRxQueueCount, _VekTervoGetRxQueueCount),
    ROW(GetTxResourceAllocationAmount, _VekTervoGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, _VekTervoGetRxResourceAllocationAmount),
    ROW(LoadPackets, _VekTervoLoadPackets),
    ROW(TransmitPackets, _VekTervoTransmitPackets),
    ROW(GetTransmitDescriptorCountOnQueue, _VekTervoGetTransmitDescriptorCountOnQueue),
};

#undef ROW
#undef EMPTY

}  // namespace

const VekOperationRow* const Global_TervoVirtRows = kVirtRows;
const size_t Global_TervoVirtRowCount = sizeof(kVirtRows) / sizeof(kVirtRows[0]);

VekStatus _VekTervoVirtInitAdapterFunctions(VekAdapterHandle handle) {
  AdapterStructure* vf = Record(handle);
  if (vf == nullptr) return VEK_INVALID_PARAMETER;
  VekFillContext context = _VekFillContextOf(vf, vf->InitFlags);
  _VekApplyOperationRows(vf, &context, kVirtRows);
  return VEK_SUCCESS;
}
