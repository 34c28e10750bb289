// Module 6's frame: the registry's entry points, the identification of the
// family's devices, the two register windows through which every register
// is reached, adapter initialisation, release, start, stop and reset, and the
// filler of the adapter's operation table.
//
// The host interface has no I/O-port or configuration-space register path:
// all registers are memory-mapped, and only an endpoint whose second window
// is enabled reaches the switch's global registers (among them the SPI flash
// controller).

#include <string.h>

#include <iterator>

#include "vek/adapters/module6/module6.h"
#include "vek/adapters/module6/sulto_devices.h"
#include "vek/src/adapter/operation_rows.h"

int32_t Global_SultoBlocksHeld = 0;

void* _VekSultoAllocate(uint32_t size, int line) {
  void* block = _VekAllocateMemory(size, SULTO_SOURCE, line);
  if (block != nullptr) ++Global_SultoBlocksHeld;
  return block;
}

void _VekSultoFree(void* block, int line) {
  if (block != nullptr) --Global_SultoBlocksHeld;
  _VekFreeMemory(block, SULTO_SOURCE, line);
}

namespace {
constexpr AdapterLookupEntry SultoBrandRow(uint16_t id, uint16_t subVendor, uint16_t sub,
                                           const char* text) {
  return {VEK_MAKER_PCI_VENDOR_ID, id, subVendor, sub, VEK_ANY_REVISION, 0xFF, text, ""};
}
}  // namespace

// The branding, one row for each board of a device the list brands apart
// (ahead of the device's), one for each device for any subsystem, the
// fallback last.
const AdapterLookupEntry Global_Module6AdapterLookupTable[] = {
#define SULTO_BOARD(name, ...)                                                 \
  SultoBrandRow(SULTO_DEV_##name, SultoBoardRow{__VA_ARGS__}.subsystem_vendor, \
                SultoBoardRow{__VA_ARGS__}.subsystem, SultoBoardRow{__VA_ARGS__}.text),
#define SULTO_DEVICE(name, id, ...) \
  SultoBrandRow((id), VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, SultoDeviceRow{__VA_ARGS__}.text),
#include "vek/adapters/module6/sulto_devices.def"
    VEK_FALLBACK_LOOKUP_ROW,
};

namespace {

const uint32_t kBrandingRows = static_cast<uint32_t>(std::size(Global_Module6AdapterLookupTable));
const uint32_t kInitCsrWindow = 0x2;
const uint32_t kInitIoBar = 0x4;
uint16_t HeaderWord(const uint32_t* header, uint32_t offset) {
  return static_cast<uint16_t>(header[offset / 4] >> (8 * (offset % 4)));
}

uint8_t HeaderByte(const uint32_t* header, uint32_t offset) {
  return static_cast<uint8_t>(header[offset / 4] >> (8 * (offset % 4)));
}

uint64_t MacTypeOf(const SultoHw* hw) {
  switch (hw->mac_type) {
    case SULTO_MAC_PF:
      return VEK_MAC_TYPE_SULTO_PF;
    case SULTO_MAC_VF:
      return VEK_MAC_TYPE_SULTO_VF;
    default:
      return 0;
  }
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

uint64_t _VekSultoGetMacTypeFromPci(const uint32_t* header) {
  if (header == nullptr) return 0;
  SultoHw* hw = static_cast<SultoHw*>(SULTO_ALLOCATE(sizeof(SultoHw)));
  if (hw == nullptr) return 0;
  hw->vendor_id = HeaderWord(header, 0x00);
  hw->device_id = HeaderWord(header, 0x02);
  hw->revision_id = HeaderByte(header, 0x08);
  hw->subsystem_vendor_id = HeaderWord(header, 0x2C);
  hw->subsystem_device_id = HeaderWord(header, 0x2E);
  uint64_t macType = sulto_set_mac_type(hw) == SULTO_SUCCESS ? MacTypeOf(hw) : 0;
  SULTO_FREE(hw);
  return macType;
}

bool _VekIsProSultoDevice(const uint32_t* header) {
  return _VekSultoGetMacTypeFromPci(header) != 0;
}

uint64_t _VekSultoGetMacTypeFromSharedCode(SultoHw* hw) {
  if (hw == nullptr || hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) return 0;
  if (sulto_set_mac_type(hw) != SULTO_SUCCESS) return 0;
  return MacTypeOf(hw);
}

bool _VekSultoSetMacTypeFromPci(AdapterStructure* adapter) {
  SultoHw* hw = static_cast<SultoHw*>(SULTO_ALLOCATE(sizeof(SultoHw)));
  if (hw == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "sulto_hw mem allocation failed!\n");
    return false;
  }
  hw->device_id = adapter->DeviceId;
  hw->vendor_id = adapter->VendorId;
  hw->subsystem_device_id = adapter->SubsystemId;
  hw->subsystem_vendor_id = adapter->SubsystemVendorId;
  hw->revision_id = adapter->RevisionId;
  adapter->MacType = _VekSultoGetMacTypeFromSharedCode(hw);
  SULTO_FREE(hw);
  return adapter->MacType != 0;
}

/* ------------------------------------------------------------------------ */
/* Module entry points                                                      */
/* ------------------------------------------------------------------------ */

namespace {

bool IsSultoImage(const uint8_t* image) {
  return _VekIsProSultoDevice(reinterpret_cast<const uint32_t*>(image));
}

uint64_t SultoMacType(const uint8_t* image) {
  return _VekSultoGetMacTypeFromPci(reinterpret_cast<const uint32_t*>(image));
}

}  // namespace

bool _VekIsSupportedDeviceModule6(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, IsSultoImage);
}

bool _VekIsSupportedDeviceModule6FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsSultoImage);
}

VekStatus _VekGetMacTypeFromPciModule6(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, SultoMacType);
}

VekStatus _VekInitializeAdapterModule6(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule6(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekSultoInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule6(void) { return true; }

uint32_t _VekGetValidityCodeModule6(void) { return VEK_MODULE6_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule6(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule6(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_SUCCESS;
}

bool _VekIsAnvmSupportedByAdapterFamilyModule6(DeviceLocation* location) {
  (void)location;
  return false;
}

VekStatus _VekGetDeviceBrandingStringModule6FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  uint32_t length = 0;
  const char* text =
      _VekLookupBrandingString(identity, &length, Global_Module6AdapterLookupTable, kBrandingRows);
  // A buffer that cannot hold the text and its terminator is told so.
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule6(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule6(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module6AdapterLookupTable, kBrandingRows);
}

/* ------------------------------------------------------------------------ */
/* Register windows                                                         */
/* ------------------------------------------------------------------------ */

namespace {

// The byte offset of a register number and its window: 0 on success, else
// the status the access gives.
VekStatus Locate(AdapterStructure* adapter, uint32_t reg, bool write, uint64_t* address) {
  SultoAdapterInterface* block = _VekSultoInterface(adapter);
  const uint32_t mask = write ? VEK_DEBUG_REG_WRITE : VEK_DEBUG_REG_READ;
  const char* name = write ? "_VekSultoWriteMacRegister32" : "_VekSultoReadMacRegister32";
  uint64_t base = adapter->RegisterWindow;
  uint64_t offset = 0;
  uint64_t limit = SULTO_BAR0_SIZE;
  bool aligned = true;
  if ((reg & SULTO_BAR4_REGISTER) != 0) {
    if (block == nullptr || block->bar4_enabled == 0) {
      VekMaskedDebugPrint(mask, "%s: ERROR: BAR4 is not enabled for this PEP.\n", name);
      return VEK_FEATURE_NOT_ENABLED_IN_HW;
    }
    base = adapter->SecondRegisterWindow;
    uint32_t number = reg & ~SULTO_BAR4_REGISTER;
    VekMaskedDebugPrint(mask,
                        write ? "Writing BAR4 register: BASE: 0x%016llx, OFFSET: 0x%016llx\n"
                              : "Reading BAR4 register: BASE: 0x%016llx, OFFSET: 0x%016llx\n",
                        static_cast<unsigned long long>(base),
                        static_cast<unsigned long long>(number));
    limit = SULTO_BAR4_SIZE;
    if (block->hw.alt_mode != 0) {
      // Byte offsets: the whole word must lie in the window, on a word.
      offset = number;
      aligned = number % 4 == 0;
    } else {
      offset = static_cast<uint64_t>(number) * 4;
    }
  } else {
    offset = static_cast<uint64_t>(reg) * 4;
  }
  if (offset + 4 > limit || !aligned) {
    VekMaskedDebugPrint(mask, "%s: ERROR: register offset out of band: 0x%08x.\n", name, reg);
    return VEK_INVALID_MAC_REGISTER;
  }
  if (base == 0) return VEK_INVALID_MAC_REGISTER;
  *address = base + offset;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekSultoReadMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t address = 0;
  VekStatus status = Locate(handle, reg, false, &address);
  if (status != VEK_SUCCESS) return status;
  *value = VekReadRegister32(address);
  return VEK_SUCCESS;
}

VekStatus _VekSultoWriteMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  uint64_t address = 0;
  VekStatus status = Locate(handle, reg, true, &address);
  if (status != VEK_SUCCESS) return status;
  VekWriteRegister32(address, value);
  return VEK_SUCCESS;
}

uint64_t _VekSultoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical) {
  if (physical != nullptr) *physical = 0;
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (physical != nullptr) *physical = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

/* ------------------------------------------------------------------------ */
/* Initialisation and release                                               */
/* ------------------------------------------------------------------------ */

namespace {

// Maps the index-th memory resource of the device into the window fields,
// unless the window is already mapped or the resource has no address.
void _VekSultoGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint32_t index,
                               uint32_t size, uint64_t* window, uint64_t* physical) {
  (void)adapter;
  if (index > 2) return;
  *physical = VekGetMemoryResource(device, index, VEK_RESOURCE_MEMORY);
  if (*window != 0 || *physical == 0) return;
  uint32_t length = size;
  uint64_t mapped = 0;
  if (VekMmapAddress(&mapped, *physical, &length) == VEK_SUCCESS) *window = mapped;
}

// The MSI-X table: the second memory resource, 8 KB.
void _VekSultoGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device) {
  _VekSultoGetMemoryAddress(adapter, device, 1, SULTO_MSIX_SIZE, &adapter->MsixTable,
                            &adapter->MsixTablePhysical);
}

void Unmap(uint64_t* window, uint64_t* physical, uint32_t size, const char* text) {
  if (*window == 0) return;
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "%s", text);
  (void)VekUnmapAddress(*window, *physical, size);  // teardown goes on
  *window = 0;
  *physical = 0;
}

void UnmapWindows(AdapterStructure* adapter) {
  Unmap(&adapter->RegisterWindow, &adapter->RegisterWindowPhysical, SULTO_BAR0_SIZE,
        "Unmapping register set\n");
  Unmap(&adapter->MsixTable, &adapter->MsixTablePhysical, SULTO_MSIX_SIZE, "Unmapping Msi-x BAR\n");
  Unmap(&adapter->SecondRegisterWindow, &adapter->SecondRegisterWindowPhysical, SULTO_BAR4_SIZE,
        "Unmapping global register set (BAR4)\n");
}

bool _VekSultoIsBar4Enabled(AdapterStructure* adapter) {
  uint32_t value = 0;
  // carry-on: a register that cannot be read shows no BAR4
  (void)_VekSultoReadMacRegister32(adapter, 0, &value);
  bool enabled = (value & 0x4u) != 0;
  VekMaskedDebugPrint(SULTO_DEBUG_INIT,
                      enabled ? "BAR4 access ENABLED, this PEP has access to all SA02 registers.\n"
                              : "BAR4 is NOT enabled for this PEP.\n");
  return enabled;
}

// Everything initialisation made, undone: the queue blocks, the module
// block and the windows, so that nothing outlives the adapter.
void UndoInitialization(AdapterStructure* adapter, SultoAdapterInterface* block) {
  if (block != nullptr) {
    SULTO_FREE(block->tx_queues);
    SULTO_FREE(block->rx_queues);
    SULTO_FREE(block);
  }
  adapter->ModuleBlock = nullptr;
  UnmapWindows(adapter);
  // No operation of the module stays on the record of a failed open: they
  // need the block.
  (void)_VekInitAdapterDefaultFunctions(adapter);  // teardown of a failed open goes on
}

// An endpoint that left the bus during the open: nothing the open read
// from it is the device's, and it must not open as a working adapter.
VekStatus _VekSultoCheckResponding(AdapterStructure* adapter) {
  if (_VekSultoEndpointAnswers(adapter)) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Device does not respond: registers read all ones\n");
  return VEK_ADAPTER_INIT_FAILED;
}

}  // namespace

uint32_t _VekSultoBufferSize(void) {
  uint32_t size = VekGetMaximumContiguousAllocationSize();
  return size < SULTO_MAX_BUFFER_SIZE ? size : SULTO_MAX_BUFFER_SIZE;
}

VekStatus _VekSultoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  if (location != nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP,
                        "_VekSultoInitializeAdapter %d:%d.%d flags=0x%08x\n", location->Bus,
                        VEK_LOCATION_DEVICE(*location), VEK_LOCATION_FUNCTION(*location),
                        initFlags);
  }
  if (handle == nullptr || device == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Error: Invalid parameters.\n");
    return VEK_INVALID_PARAMETER;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "  DeviceInfo      = 0x%p\n",
                      static_cast<void*>(device));
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "  Handle          = 0x%p\n",
                      static_cast<void*>(handle));
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "  InitFlags       = 0x%08X\n", initFlags);
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);
  if (adapter == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Invalid adapter handle\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if ((initFlags & (kInitCsrWindow | kInitIoBar)) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Invalid init options - SULTO does not support IO mode\n");
    return VEK_INVALID_PARAMETER;
  }

  SultoAdapterInterface* block =
      static_cast<SultoAdapterInterface*>(SULTO_ALLOCATE(sizeof(SultoAdapterInterface)));
  if (block == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to allocate memory for AdapterInterface\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  adapter->ModuleBlock = block;
  block->pep_number = SULTO_PEP_UNKNOWN;

  VekStatus status = VEK_SUCCESS;
  SultoHw* hw = &block->hw;
  do {
    if (!_VekSultoSetMacTypeFromPci(adapter)) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "Device appears to be a non-supported SULTO device\n");
      status = VEK_ADAPTER_INIT_FAILED;
      break;
    }
    if ((initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Setting up command register through PCI\n");
      status = _VekSetUpCommandRegister(&adapter->Location, 1);
      if (status != VEK_SUCCESS) break;
    }

    _VekSultoGetMemoryAddress(adapter, device, 0, SULTO_BAR0_SIZE, &adapter->RegisterWindow,
                              &adapter->RegisterWindowPhysical);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Hardware physical address: 0x%08x'%08x\n",
                        static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
                        static_cast<uint32_t>(adapter->RegisterWindowPhysical));
    _VekSultoGetMsixAddress(adapter, device);
    if (adapter->RegisterWindow == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Device could not get mapped memory address\n");
      status = VEK_ADAPTER_INIT_FAILED;
      break;
    }

    status = _VekSultoInitAdapterFunctions(adapter);
    if (status != VEK_SUCCESS) break;
    if (_VekSultoIsBar4Enabled(adapter)) {
      _VekSultoGetMemoryAddress(adapter, device, 2, SULTO_BAR4_SIZE, &adapter->SecondRegisterWindow,
                                &adapter->SecondRegisterWindowPhysical);
      block->bar4_enabled = adapter->SecondRegisterWindow != 0 ? 1 : 0;
    }
    VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "BAR4: Physical = 0x%016llx, Virtual = 0x%016llx\n",
                        static_cast<unsigned long long>(adapter->SecondRegisterWindowPhysical),
                        static_cast<unsigned long long>(adapter->SecondRegisterWindow));

    adapter->Eeprom.Kind = VEK_EEPROM_KIND_NONE;
    adapter->Eeprom.Present = 0;
    adapter->Eeprom.Ready = 0;
    adapter->Eeprom.Detected = 0;
    memset(&adapter->Flash, 0, sizeof(adapter->Flash));

    if ((initFlags & VEK_ADAPTER_INIT_FLASH) != 0 && block->bar4_enabled != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH | VEK_DEBUG_DEVICE_SETUP,
                          "Determining FLASH information\n");
      // carry-on: a flash not identified now is asked for again on its
      // first use
      (void)_VekSultoGetFlashInformation(adapter);
    }

    memset(hw, 0, sizeof(*hw));
    hw->register_base = reinterpret_cast<uint8_t*>(adapter->RegisterWindow);
    hw->adapter = adapter;
    hw->device_id = adapter->DeviceId;
    hw->vendor_id = adapter->VendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    hw->revision_id = adapter->RevisionId;
    SultoStatus err = sulto_init_shared_code(hw);
    if (err != SULTO_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to init Shared Code. Status: 0x%08x\n",
                          static_cast<uint32_t>(err));
      status = VEK_ADAPTER_INIT_FAILED;
      break;
    }
    hw->queue_count = SULTO_MAX_QUEUES;
    if (sulto_get_bus_info(hw) != SULTO_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to get bus information\n");
      status = VEK_ADAPTER_INIT_FAILED;
      break;
    }

    uint32_t pep = SULTO_PEP_UNKNOWN;
    if (_VekModuleReadPepNumber(adapter, &pep) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Unable to read PEP number\n");
      pep = SULTO_PEP_UNKNOWN;
    }
    block->pep_number = static_cast<uint8_t>(pep);

    if ((initFlags & VEK_ADAPTER_INIT_TX_RX) == 0) {
      status = _VekSultoCheckResponding(adapter);
      if (status != VEK_SUCCESS) break;
      return VEK_SUCCESS;
    }

    _VekSultoSetupDefaultLinkSettings(adapter, &adapter->Link);
    block->tx_queue_count = SULTO_MAX_QUEUES;
    block->rx_queue_count = SULTO_MAX_QUEUES;
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Queue Counts: Tx = %d, Rx = %d\n",
                        static_cast<int>(block->tx_queue_count),
                        static_cast<int>(block->rx_queue_count));
    block->tx_queues =
        static_cast<SultoTxQueue*>(SULTO_ALLOCATE(SULTO_MAX_QUEUES * sizeof(SultoTxQueue)));
    block->rx_queues =
        static_cast<SultoRxQueue*>(SULTO_ALLOCATE(SULTO_MAX_QUEUES * sizeof(SultoRxQueue)));
    if (block->tx_queues == nullptr || block->rx_queues == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "Error: allocating memory for Tx/Rx control structures\n");
      status = VEK_RESOURCE_ALLOCATION_FAILED;
      break;
    }
    adapter->MaxPacketSize = _VekSultoBufferSize();
    status = _VekSultoInitOffloadCapabilities(adapter);
    if (status == VEK_SUCCESS) status = _VekSultoInitOffloadDefaults(adapter);
    if (status == VEK_SUCCESS) status = _VekModuleSetTxMode(adapter, 0);
    if (status != VEK_SUCCESS) break;

    if (block->bar4_enabled != 0) {
      uint32_t value = 0;
      status = _VekSultoReadMacRegister32(adapter, SULTO_BAR4_REGISTER | 3, &value);
      if (status == VEK_SUCCESS && (value & 0x8u) == 0) {
        value &= ~0x4u;
        status = _VekSultoWriteMacRegister32(adapter, SULTO_BAR4_REGISTER | 3, value);
        if (status == VEK_SUCCESS) {
          status = _VekSultoWriteMacRegister32(adapter, SULTO_BAR4_REGISTER | 3, value | 0x8u);
        }
      }
      if (status != VEK_SUCCESS) break;
    }
    status = _VekSultoCheckResponding(adapter);
    if (status != VEK_SUCCESS) break;
    return VEK_SUCCESS;
  } while (false);

  UndoInitialization(adapter, block);
  return status;
}

VekStatus _VekSultoReleaseAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "_VekSultoReleaseAdapter %d:%d.%d flags=0x%08x\n",
                      adapter->Location.Bus, VEK_LOCATION_DEVICE(adapter->Location),
                      VEK_LOCATION_FUNCTION(adapter->Location), adapter->InitFlags);
  SultoAdapterInterface* block = _VekSultoInterface(adapter);
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0 && block != nullptr) {
    (void)_VekSultoStopAdapter(adapter);  // teardown of the release goes on
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Freeing tx/rx resources\n");
    (void)_VekSultoFreeTransmitResources(adapter);  // teardown of the release goes on
    (void)_VekSultoFreeReceiveResources(adapter);   // teardown of the release goes on
    SULTO_FREE(block->tx_queues);
    SULTO_FREE(block->rx_queues);
    block->tx_queues = nullptr;
    block->rx_queues = nullptr;
  }
  UnmapWindows(adapter);
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Freeing Adapter Interface\n");
  SULTO_FREE(block);
  adapter->ModuleBlock = nullptr;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start, stop and reset                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoStopAdapter(VekAdapterHandle handle) {
  if ((handle->InitFlags & VEK_ADAPTER_INIT_TX_RX) == 0) return VEK_SUCCESS;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_ADAPTER_STOP_FAILED;
  SultoStatus err = sulto_stop_hw(&block->hw);
  if (err != SULTO_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: Failed to stop HW: %d\n", __func__,
                        static_cast<int>(err));
    return VEK_ADAPTER_STOP_FAILED;
  }
  // A stop the endpoint did not take (it has left the bus) is no stop.
  if (!_VekSultoEndpointAnswers(handle)) return VEK_ADAPTER_STOP_FAILED;
  handle->Stopped = 1;
  return VEK_SUCCESS;
}

VekStatus _VekSultoStartAdapter(VekAdapterHandle handle) {
  if (VEK_HANDLE_VALID(handle) && handle->Stopped != 0) {
    if ((handle->InitFlags & VEK_ADAPTER_INIT_TX_RX) == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                          "VekSultoStartAdapter: Skipping TX/RX register setup.\n");
    } else {
      SultoAdapterInterface* block = _VekSultoInterface(handle);
      SultoStatus err = block != nullptr ? sulto_start_hw(&block->hw) : SULTO_ERR_BAD_PARAMETER;
      if (err != SULTO_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "ERROR: Failed to start HW: %d\n",
                            static_cast<int>(err));
        return VEK_ADAPTER_INIT_FAILED;
      }
      uint32_t value = 0;
      VekStatus status = _VekSultoReadMacRegister32(handle, 0x20C7, &value);
      if (status == VEK_SUCCESS)
        status = _VekSultoWriteMacRegister32(handle, 0x20C7, value | 0x80u);
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Setting VLAN_TABLE registers\n");
      for (uint32_t reg = 0x14000; reg <= 0x1407F && status == VEK_SUCCESS; ++reg) {
        status = _VekSultoWriteMacRegister32(handle, reg, 0xFFFFFFFFu);
      }
      if (status != VEK_SUCCESS) return status;
      status = _VekSultoAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: failed to allocate TX resources\n",
                            __func__);
        return status;
      }
      status = _VekSultoAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: failed to allocate RX resources\n",
                            __func__);
        return status;
      }
      VekMaskedDebugPrint(
          VEK_DEBUG_DESC_SETUP,
          "Setting up tx/rx resources and programming HW descriptor ring locations\n");
      status = _VekSultoSetupTxRxResources(handle);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                            "%s: ERROR: failed to setup TX and RX resources\n", __func__);
        return status;
      }
    }
    handle->Stopped = 0;
  }
  uint32_t mode = _VekModuleGetTxMode(handle);
  if (mode != _VekSultoGetQueueTxMode(handle, 0))
    return _VekSultoSetTxModeInAllQueues(handle, mode);
  return VEK_SUCCESS;
}

VekStatus _VekSultoResetAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DESC_SETUP, "Entering %s\n", __func__);
  VekStatus status = _VekModuleStopAdapter(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: Failed to stop adapter: %d\n", __func__,
                        static_cast<int>(status));
    return status;
  }
  // carry-on: an empty pool (no start since the open) has nothing to free
  (void)_VekResetAllTransmitBuffers(handle);
  _VekSultoSetupDefaultLinkSettings(handle, &handle->Link);
  status = _VekModuleResetLink(handle, &handle->Link, nullptr);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: Failed to reset link: %d\n", __func__,
                        static_cast<int>(status));
    return status;
  }
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  SultoStatus err = block != nullptr ? sulto_reset_hw(&block->hw) : SULTO_ERR_BAD_PARAMETER;
  if (err != SULTO_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: ERROR: Failed to reset HW: %d\n", __func__,
                        static_cast<int>(err));
    return VEK_ADAPTER_RESET_FAILED;
  }
  handle->HardwareInitialized = 0;
  return _VekModuleStartAdapter(handle);
}

VekStatus _VekSultoGetOriginalETrackIdOffset(uint32_t* offset) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  *offset = SULTO_ETRACK_ID_OFFSET;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

namespace {

#define ROW(operation, when, fn) VEK_OPERATION_ROW(operation, when, fn)

// The same table for the physical and the virtual function.
const VekOperationRow kOperationRows[] = {
    ROW(InitializeAdapter, nullptr, _VekSultoInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekSultoReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekSultoStartAdapter),
    ROW(StopAdapter, nullptr, _VekSultoStopAdapter),
    ROW(ResetAdapter, nullptr, _VekSultoResetAdapter),
    ROW(InitAdapterFunctions, nullptr, _VekSultoInitAdapterFunctions),
    ROW(GetRegisterSetAddress, nullptr, _VekSultoGetRegisterSetAddress),
    ROW(ReadMacRegister32, nullptr, _VekSultoReadMacRegister32),
    ROW(WriteMacRegister32, nullptr, _VekSultoWriteMacRegister32),

    ROW(ResetPhy, nullptr, _VekSultoResetPhy),
    ROW(GetPhyId, nullptr, _VekSultoGetPhyId),
    ROW(SetInterrupts, nullptr, _VekSultoSetInterrupts),
    ROW(SetPromiscuousMode, nullptr, _VekSultoSetPromiscuousMode),
    ROW(GetMsixMemorySize, nullptr, _VekSultoGetMsixMemorySize),
    ROW(GetAdapterMsiXInterruptMask, nullptr, _VekSultoGetAdapterMsiXInterruptMask),
    ROW(GetAdapterFamily, nullptr, _VekSultoGetAdapterFamily),
    ROW(GetPepNumber, nullptr, _VekSultoGetPepNumber),
    ROW(ReadPepNumber, nullptr, _VekSultoReadPepNumber),
    ROW(ResetLink, nullptr, _VekSultoResetLink),
    ROW(GetLinkState, nullptr, _VekSultoGetLinkState),
    ROW(GetLinkSettings, nullptr, _VekSultoGetLinkSettings),
    ROW(GetLinkCapabilities, nullptr, _VekSultoGetLinkCapabilities),
    ROW(HasLinkChanged, nullptr, _VekSultoHasLinkChanged),
    ROW(GetLinkMode, nullptr, _VekSultoGetLinkMode),
    ROW(SetLinkMode, nullptr, _VekSultoSetLinkMode),
    ROW(GetSupportedLinkModes, nullptr, _VekSultoGetSupportedLinkMode),
    ROW(InitializeOffloadCapabilities, nullptr, _VekSultoInitOffloadCapabilities),
    ROW(SetOffloadMode, nullptr, _VekSultoSetOffloadMode),
    ROW(IsRscCapable, nullptr, _VekSultoIsRscCapable),
    ROW(GetRssHwSpecs, nullptr, _VekSultoGetRssHwSpecs),
    ROW(GetQueueFromRDTable, nullptr, _VekSultoGetQueueFromRDTable),
    ROW(IsVlanIdEnabled, nullptr, _VekSultoIsVlanIdEnabled),
    ROW(SetupVlanFiltering, nullptr, _VekSultoSetupVlanFiltering),
    ROW(GetAdapterStatistics, nullptr, _VekSultoGetAdapterStatistics),
    ROW(ClearAdapterStatistics, nullptr, _VekSultoClearAdapterStatistics),
    ROW(GetMediaType, nullptr, _VekSultoGetMediaType),
    ROW(UpdatePacketContextInfo, nullptr, _VekSultoUpdatePacketContextInfo),

    ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),
    ROW(GetMsiXCapabilities, nullptr, _VekGenericGetMsiXCapabilities),
    ROW(VerifyFlash, nullptr, _VekVerifyFlash),

    ROW(GetFlashChipId, nullptr, _VekSultoGetFlashChipId),
    ROW(GetFlashSize, nullptr, _VekSultoGetFlashSize),
    ROW(GetFlashInfoStructure, nullptr, _VekSultoGetFlashInfoStructure),
    ROW(AcquireFlashOwnership, nullptr, _VekSultoAcquireFlashOwnership),
    ROW(ReleaseFlashOwnership, nullptr, _VekSultoReleaseFlashOwnership),
    ROW(ReadFlash32, nullptr, _VekSultoReadFlash32),
    ROW(ReadFlash16, nullptr, _VekSultoReadFlash16),
    ROW(ReadFlash8, nullptr, _VekSultoReadFlash8),
    ROW(ReadFlashImage, nullptr, _VekSultoReadFlashImage),
    ROW(FlashWriteEnable, nullptr, _VekSultoFlashWriteEnable),
    ROW(FlashWriteDisable, nullptr, _VekSultoFlashWriteDisable),
    ROW(WriteFlash32, nullptr, _VekSultoWriteFlash32),
    ROW(WriteFlash16, nullptr, _VekSultoWriteFlash16),
    ROW(WriteFlash8, nullptr, _VekSultoWriteFlash8),
    ROW(EraseFlashImage, nullptr, _VekSultoEraseFlashImage),
    ROW(EraseFlashRegion, nullptr, _VekSultoEraseFlashRegion),
    ROW(WriteFlashImage, nullptr, _VekSultoWriteFlashImage),
    ROW(WriteFlashImageEx, nullptr, _VekSultoWriteFlashImageEx),
    ROW(WriteFlashRegion, nullptr, _VekSultoWriteFlashRegion),
    ROW(WriteFlashRegionEx, nullptr, _VekSultoWriteFlashRegionEx),
    ROW(UnprotectFlash, nullptr, _VekSultoWriteStatusRegister),

    ROW(IsFlashModuleSupported, nullptr, _VekSultoIsFlashModuleSupported),
    ROW(ReadFlashModule, nullptr, _VekSultoReadFlashModule),
    ROW(GetFlashModuleSize, nullptr, _VekSultoGetFlashModuleSize),
    ROW(GetFlashModuleSizeFromBuffer, nullptr, _VekSultoGetFlashModuleSizeFromBuffer),
    ROW(GetModuleFromComboImage, nullptr, _VekSultoGetModuleFromComboImage),
    ROW(GetFlashModulePointerOffset, nullptr, _VekSultoGetFlashModulePointer),
    ROW(GetFlashModuleOffset, nullptr, _VekSultoGetFlashModuleOffset),
    ROW(UpdateEepromChecksum, nullptr, _VekSultoUpdateNvmChecksums),
    ROW(ValidateEepromChecksum, nullptr, _VekSultoValidateNvmChecksums),
    ROW(UpdateFlashModuleChecksum, nullptr, _VekSultoUpdateModuleChecksum),
    ROW(VerifyNvm, nullptr, _VekSultoVerifyNvm),
    ROW(VerifyNvmModule, nullptr, _VekSultoVerifyNvmModule),
    ROW(ValidateImageForUpdate, nullptr, _VekSultoValidateImageForUpdate),
    ROW(UpdateFlashModule, nullptr, _VekSultoUpdateFlashModule),
    ROW(WriteSharedFlashImageEx, nullptr, _VekSultoWriteSharedFlashImageEx),
    ROW(ReadETrackId, nullptr, _VekSultoReadETrackId),
    ROW(WriteETrackId, nullptr, _VekSultoWriteETrackId),
    ROW(GetEepromVersion, nullptr, _VekSultoGetEepromVersion),

    ROW(AllocateTransmitResources, nullptr, _VekSultoAllocateTransmitResources),
    ROW(AllocateReceiveResources, nullptr, _VekSultoAllocateReceiveResources),
    ROW(FreeTransmitResources, nullptr, _VekSultoFreeTransmitResources),
    ROW(FreeReceiveResources, nullptr, _VekSultoFreeReceiveResources),
    ROW(DisableRxQueue, nullptr, _VekSultoDisableRxQueue),
    ROW(SetTransmitUnit, nullptr, _VekSultoSetTransmitUnit),
    ROW(SetReceiveUnit, nullptr, _VekSultoSetReceiveUnit),
    ROW(TransmitDataOnQueue, nullptr, _VekSultoTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, nullptr, _VekSultoTransmitDataOnQueueAndConfirm),
    ROW(TransmitDataAndDescOnQueueAndConfirm, nullptr,
        _VekSultoTransmitDataAndDescOnQueueAndConfirm),
    ROW(TransmitDescriptorOnQueue, nullptr, _VekSultoTransmitDescriptorOnQueue),
    ROW(ReceiveDataOnQueue, nullptr, _VekSultoReceiveDataOnQueue),
    ROW(ReceiveDataAndDescriptorOnQueue, nullptr, _VekSultoReceiveDataAndDescriptorOnQueue),
    ROW(GetTransmitResourceCountOnQueue, nullptr, _VekSultoGetTransmitResourceCountOnQueue),
    ROW(GetReceiveResourceCountOnQueue, nullptr, _VekSultoGetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, nullptr, _VekSultoTransmitDataAndDescriptorOnQueue),
    ROW(GetTxMode, nullptr, _VekSultoGetTxMode),
    ROW(SetTxMode, nullptr, _VekSultoSetTxMode),
    ROW(SetRxDescriptorType, nullptr, _VekSultoSetRxDescriptorType),
    ROW(GetRxDescriptorType, nullptr, _VekSultoGetRxDescriptorType),
    ROW(SetResourceCalculationMethod, nullptr, _VekSultoSetResourceCalculationMethod),
    ROW(GetSupportedResourceMethods, nullptr, _VekSultoGetSupportedResourceMethods),
    ROW(ReadAdapterMacAddress, nullptr, _VekSultoReadAdapterMacAddress),
    ROW(UpdateTxRxStatistics, nullptr, _VekSultoUpdateTxRxStatistics),
    ROW(GetHwStatFailures, nullptr, _VekSultoGetHwStatFailures),
    ROW(GetRxControlStructure, nullptr, _VekSultoGetRxControlStructure),
    ROW(GetRxControlStructureForQueue, nullptr, _VekSultoGetRxControlStructureForQueue),
    ROW(GetTxControlStructure, nullptr, _VekSultoGetTxControlStructure),
    ROW(GetTxControlStructureForQueue, nullptr, _VekSultoGetTxControlStructureForQueue),
    ROW(SetCurrentTxQueue, nullptr, _VekSultoSetCurrentTxQueue),
    ROW(SetCurrentRxQueue, nullptr, _VekSultoSetCurrentRxQueue),
    ROW(GetCurrentTxQueue, nullptr, _VekSultoGetCurrentTxQueue),
    ROW(GetCurrentRxQueue, nullptr, _VekSultoGetCurrentRxQueue),
    ROW(GetTxQueueCount, nullptr, _VekSultoGetTxQueueCount),
    ROW(GetRxQueueCount, nullptr, _VekSultoGetRxQueueCount),
    ROW(IsQueueEnabled, nullptr, _VekSultoIsQueueEnabled),
    ROW(GetTxResourceAllocationAmount, nullptr, _VekSultoGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, nullptr, _VekSultoGetRxResourceAllocationAmount),
    ROW(LoadPackets, nullptr, _VekSultoLoadPackets),
    ROW(TransmitPackets, nullptr, _VekSultoTransmitPackets),
    ROW(SetStoreBadPacket, nullptr, _VekSultoSetStoreBadPacket),
    ROW(GetTransmitDescriptorCountOnQueue, nullptr, _VekSultoGetTransmitDescriptorCountOnQueue),
    ROW(SetMacAddress, nullptr, _VekSultoSetMacAddress),
    ROW(ReadMacAddressFromEeprom, nullptr, _VekSultoReadMacAddressFromEeprom),
    ROW(GetMaxPacketSize, nullptr, _VekSultoCalculateMaxPacketSize),

    VEK_PRIVATE_OPERATION_ROW(GetOriginalETrackIdOffset, nullptr,
                              _VekSultoGetOriginalETrackIdOffset),
};

#undef ROW

}  // namespace

VekStatus _VekSultoInitAdapterFunctions(VekAdapterHandle handle) {
  VekFillContext context = _VekFillContextOf(handle, handle->InitFlags);
  _VekApplyOperationRows(handle, &context, kOperationRows);
  return VEK_SUCCESS;
}

bool _VekSultoEndpointAnswers(VekAdapterHandle handle) {
  uint32_t first = 0;
  if (_VekSultoReadMacRegister32(handle, 0, &first) != VEK_SUCCESS) return false;
  return first != 0xFFFFFFFFu;
}
