// Module 7, family Brisa: the registry's eleven entry points, the branding
// table, the status texts, and the adapter's initialisation, release,
// start, stop, resets and the filler of its operation table.

#include <string.h>

#include <iterator>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/adapters/module7/shared/brisa_devices.h"
#include "vek/src/adapter/operation_rows.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_access.h"

/* ------------------------------------------------------------------------ */
/* Branding and status texts                                                */
/* ------------------------------------------------------------------------ */

namespace {

constexpr AdapterLookupEntry BrandingRow(uint16_t device_id, const char* text) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          device_id,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_REVISION,
          0xFF,
          text,
          "Brisa"};
}

}  // namespace

// One row for each device id of the list, any subsystem and revision; the
// fall-back row last.
const AdapterLookupEntry Global_Module7AdapterLookupTable[] = {
#define BRISA_DEVICE(name, id, ...) BrandingRow((id), BrisaDeviceRow{__VA_ARGS__}.text),
#include "vek/adapters/module7/shared/brisa_devices.def"
    VEK_FALLBACK_LOOKUP_ROW,
};

namespace {

const uint32_t kBrandingRows = static_cast<uint32_t>(std::size(Global_Module7AdapterLookupTable));

}  // namespace

const BrisaStatusText Global_BrisaStatusTexts[BRISA_STATUS_TEXTS] = {
    {0, "Success"},
    {-1, "Invalid Parameter"},
    {-2, "Not implemented"},
    {-3, "Not ready"},
    {-4, "Not supported"},
    {-5, "Bad pointer"},
    {-6, "Invalid size"},
    {-7, "Timeout"},
    {-8, "Device not supported"},
    {-9, "Reset failed"},
    {-10, "Wrong FW API version"},
    {-11, "No memory"},
    {-12, "Wrong configuration"},
    {-13, "Out of range"},
    {-50, "NVM Error"},
    {-51, "NVM Checksum error"},
    {-52, "Buffer is too short"},
    {-53, "NVM Blank mode"},
    {-60, "Unknown PHY"},
    {-61, "PHY Error"},
    {-70, "Invalid MAC address"},
    {-71, "Invalid MAC type"},
    {-90, "Invalid message size"},
    {-99, "To many warnings posted"},
    {-100, "Admin Queue error"},
    {-101, "Admin Queue timeout"},
    {-102, "Admin Queue is full"},
    {-103, "Admin Queue no work"},
    {-104, "Admin Queue is empty"},
    {-110, "Diagnostic test failed"},
    // Codes the hardware code uses without a text of their own.
    {-14, nullptr},
    {-15, nullptr},
    {-16, nullptr},
};

const char* const Global_BrisaAdminQueueErrorTexts[BRISA_AQ_ERROR_TEXTS] = {
    "Success",
    "Operation not permitted",
    "No such element",
    "Bad opcode",
    "Operation Interrupted",
    "I/O error",
    "No such resource",
    "Arg too long",
    "Try again",
    "Out of memory",
    "Permission Denied",
    "Bad Address",
    "Device or resource busy",
    "object already exists",
    "Invalid argument",
    "Not a typewriter",
    "No space left or allocation failure",
    "Function not implemented",
    "Parameter out of range",
    "Cmd flushed due to prev cmd error",
    "Descriptor contains a bad pointer",
    "Op not allowed in current dev mode",
    "File too big",
    "SB-RYVEL completion unsuccessful",
};

const char* _VekBrisaGetStatusString(BrisaStatus status) {
  for (const BrisaStatusText& row : Global_BrisaStatusTexts) {
    if (row.code == status && row.text != nullptr) return row.text;
  }
  return BRISA_UNKNOWN_STATUS_TEXT;
}

const char* _VekBrisaGetAdminQueueErrorString(uint32_t code) {
  if (code >= BRISA_AQ_ERROR_TEXTS) return BRISA_UNKNOWN_AQ_ERROR_TEXT;
  return Global_BrisaAdminQueueErrorTexts[code];
}

const char* _VekBrisaGetLastAdminQueueErrorString(VekAdapterHandle handle) {
  if (handle == nullptr || handle->ModuleBlock == nullptr) return BRISA_UNKNOWN_AQ_ERROR_TEXT;
  return _VekBrisaGetAdminQueueErrorString(BrisaHwOf(handle)->adminq.sq_last_status);
}

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

namespace {

constexpr uint32_t kHeaderBytes = 256;
// Polls of the global reset, 100 ms apart: the modules come up well
// within 20 s or not at all.
const uint32_t kGlobalResetPolls = 200;

uint16_t HeaderWord(const uint8_t* header, uint32_t offset) {
  return static_cast<uint16_t>(header[offset] | (header[offset + 1] << 8));
}

void FillHeader(uint8_t* header, uint16_t vendor, uint16_t device, uint8_t revision,
                uint16_t subsystem_vendor, uint16_t subsystem) {
  memcpy(header + 0, &vendor, 2);
  memcpy(header + 2, &device, 2);
  header[8] = revision;
  memcpy(header + 0x2C, &subsystem_vendor, 2);
  memcpy(header + 0x2E, &subsystem, 2);
}

}  // namespace

uint64_t _VekBrisaGetMacTypeFromPci(const uint8_t* header) {
  BrisaHw* hw = static_cast<BrisaHw*>(VEK_ALLOCATE(sizeof(BrisaHw)));
  if (hw == nullptr) return 0;
  hw->vendor_id = HeaderWord(header, 0);
  hw->device_id = HeaderWord(header, 2);
  hw->subsystem_vendor_id = HeaderWord(header, 0x2C);
  hw->subsystem_device_id = HeaderWord(header, 0x2E);
  hw->revision_id = header[8];
  uint64_t mac_type = 0;
  if (brisa_set_mac_type(hw) == BRISA_SUCCESS &&
      (hw->mac_type == BRISA_MAC_FPGA || hw->mac_type == BRISA_MAC_PRODUCTION)) {
    mac_type = BRISA_MACTYPE;
  }
  VEK_FREE(hw);
  return mac_type;
}

bool _VekIsProBrisaDevice(const uint8_t* header) { return _VekBrisaGetMacTypeFromPci(header) != 0; }

bool _VekBrisaSetMacTypeFromPci(AdapterStructure* adapter) {
  uint8_t header[kHeaderBytes] = {};
  FillHeader(header, adapter->VendorId, adapter->DeviceId, adapter->RevisionId,
             adapter->SubsystemVendorId, adapter->SubsystemId);
  adapter->MacType = _VekBrisaGetMacTypeFromPci(header);
  return adapter->MacType != 0;
}

/* ------------------------------------------------------------------------ */
/* The registry's entry points                                              */
/* ------------------------------------------------------------------------ */

bool _VekIsSupportedDeviceModule7(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, _VekIsProBrisaDevice);
}

bool _VekIsSupportedDeviceModule7FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, _VekIsProBrisaDevice);
}

VekStatus _VekGetMacTypeFromPciModule7(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, _VekBrisaGetMacTypeFromPci);
}

VekStatus _VekInitializeAdapterModule7(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule7(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekBrisaInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule7(void) { return true; }

uint32_t _VekGetValidityCodeModule7(void) { return VEK_MODULE7_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule7(uint32_t, uint32_t) { return VEK_SUCCESS; }

VekStatus _VekModuleGetDeviceInformationModule7(DeviceLocation, VEK_DEVICE*) { return VEK_SUCCESS; }

bool _VekIsAnvmSupportedByAdapterFamilyModule7(DeviceLocation*) { return true; }

VekStatus _VekGetDeviceBrandingStringModule7FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  if (identity == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr && *capacityLength != 0) return VEK_INVALID_PARAMETER;
  uint32_t length = 0;
  const char* text =
      _VekLookupBrandingString(identity, &length, Global_Module7AdapterLookupTable, kBrandingRows);
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule7(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule7(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module7AdapterLookupTable, kBrandingRows);
}

/* ------------------------------------------------------------------------ */
/* Initialisation and release                                               */
/* ------------------------------------------------------------------------ */

void _VekBrisaGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* virt,
                               uint64_t* phys) {
  *phys = device != nullptr ? VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY) : 0;
  if (*virt == 0 && *phys != 0) {
    uint32_t length = BRISA_REGISTER_WINDOW_SIZE;
    // best-effort: a window that did not map stays 0, which the open refuses
    (void)VekMmapAddress(virt, *phys, &length);
  }
  (void)adapter;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "PhysicalAddress=%p (0x%lx), VirtualAddress=0x%lx\n",
                      reinterpret_cast<void*>(static_cast<uintptr_t>(*phys)),
                      static_cast<unsigned long>(*phys), static_cast<unsigned long>(*virt));
}

namespace {

void PresetQueue(BrisaCtlQInfo* cq) {
  cq->num_rq_entries = BRISA_CTL_Q_DEFAULT_ENTRIES;
  cq->num_sq_entries = BRISA_CTL_Q_DEFAULT_ENTRIES;
  cq->rq_buf_size = BRISA_CTL_Q_DEFAULT_BUF_SIZE;
  cq->sq_buf_size = BRISA_CTL_Q_DEFAULT_BUF_SIZE;
}

// Everything but the record's own fields: queues, test-traffic memory,
// flash window, register window and the module block. What the adapter
// never set up is left alone.
void TearDown(AdapterStructure* adapter, bool hardware_up) {
  BrisaAdapterInterface* bi = BrisaInterface(adapter);
  if (bi != nullptr) {
    BrisaHw* hw = &bi->hw;
    if (bi->tx_control != nullptr || bi->rx_control != nullptr) {
      if (adapter->Functions.FreeTransmitResources != nullptr) {
        (void)_VekBrisaFreeTransmitResources(adapter);  // teardown goes on
      }
      if (adapter->Functions.FreeReceiveResources != nullptr) {
        (void)_VekBrisaFreeReceiveResources(adapter);  // teardown goes on
      }
      VEK_FREE(bi->tx_control);
      VEK_FREE(bi->rx_control);
      bi->tx_control = nullptr;
      bi->rx_control = nullptr;
    }
    // Control queues the caller started and left running.
    for (uint32_t number = 4; number <= 8; ++number) {
      if (_VekBrisaIsControlQueueEnabled(adapter, number)) {
        (void)_VekBrisaShutdownControlQ(adapter, number);  // teardown goes on
      }
    }
    if (hardware_up) brisa_deinit_hw(hw);
    bi->queue_running[0] = 0;
    bi->queue_running[1] = 0;
  }
  if (adapter->Flash.FlashWindow != 0) {
    // teardown goes on
    (void)VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                          adapter->Flash.FlashSize);
    adapter->Flash.FlashWindow = 0;
  }
  if (adapter->RegisterWindow != 0) {
    // teardown goes on
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                          BRISA_REGISTER_WINDOW_SIZE);
    adapter->RegisterWindow = 0;
  }
  VEK_FREE(adapter->ModuleBlock);
  adapter->ModuleBlock = nullptr;
}

}  // namespace

VekStatus _VekBrisaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s: PF%d\n", __func__,
                      location != nullptr ? VEK_LOCATION_FUNCTION(*location) : 0);
  if ((initFlags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR)) != 0) {
    return VEK_INVALID_PARAMETER;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "FPGA support defined!\n");
  AdapterStructure* adapter = handle != nullptr ? _VekHandleToStructurePtr(*handle) : nullptr;
  if (adapter == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Invalid adapter handle\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaAdapterInterface* bi =
      static_cast<BrisaAdapterInterface*>(VEK_ALLOCATE(BRISA_ADAPTER_INTERFACE_SIZE));
  if (bi == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to allocate adapter interface\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  adapter->ModuleBlock = bi;
  BrisaHw* hw = &bi->hw;
  bool hardware_up = false;
  VekStatus status = VEK_SUCCESS;

  if ((initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
    status = _VekSetUpCommandRegister(&adapter->Location, 1);
    if (status != VEK_SUCCESS) goto fail;
  }
  if (!_VekBrisaSetMacTypeFromPci(adapter)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Mac not supported\n");
    status = VEK_ADAPTER_INIT_FAILED;
    goto fail;
  }
  adapter->SocDevice = adapter->MacType == BRISA_MACTYPE ? 1 : 0;

  _VekBrisaGetMemoryAddress(adapter, device, &adapter->RegisterWindow,
                            &adapter->RegisterWindowPhysical);
  if (adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: No PCIe resources assigned\n");
    status = VEK_ADAPTER_INIT_FAILED;
    goto fail;
  }
  status = _VekBrisaReadDebugFlashInfo(adapter);
  if (status != VEK_SUCCESS) goto fail;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Hardware physical address: 0x%08x'%08x\n",
                      static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
                      static_cast<uint32_t>(adapter->RegisterWindowPhysical));

  status = _VekBrisaInitAdapterFunctions(adapter);
  if (status != VEK_SUCCESS) goto fail;

  hw->back = adapter;
  hw->device_id = adapter->DeviceId;
  hw->vendor_id = adapter->VendorId;
  hw->subsystem_device_id = adapter->SubsystemId;
  hw->subsystem_vendor_id = adapter->SubsystemVendorId;
  hw->revision_id = adapter->RevisionId;
  hw->bus_device = VEK_LOCATION_DEVICE(adapter->Location);
  hw->bus_func = VEK_LOCATION_FUNCTION(adapter->Location);
  hw->debug_mask = ~0ull;
  hw->skip_reset = 1;
  PresetQueue(&hw->adminq);
  PresetQueue(&hw->ctlq5);
  PresetQueue(&hw->mailboxq);
  PresetQueue(&hw->ctlq6);
  PresetQueue(&hw->ctlq7);
  PresetQueue(&hw->ctlq8);
  PresetQueue(&hw->ctlq9);
  memset(bi->queue_running, 0, sizeof(bi->queue_running));
  bi->traffic_flag = 0;
  bi->traffic_packets = 0;
  bi->traffic_bytes = 0;
  bi->current_tx_queue = 0;
  bi->current_rx_queue = 0;
  bi->fpga_marker = 0;
  hw->api_override = (initFlags & 0x20) != 0 ? 1 : 0;
  hw->allow_blank_nvm = (initFlags & VEK_ADAPTER_INIT_FLASH) != 0 ? 1 : 0;

  if (initFlags != 0) {
    if (brisa_init_hw(hw) != BRISA_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Device not supported by SharedCode.\n");
      status = VEK_ADAPTER_INIT_FAILED;
      goto fail;
    }
    hardware_up = true;
    bi->hardware_up = 1;
    const BrisaDeviceRow* row = brisa_find_device(adapter->DeviceId);
    if (row != nullptr && (row->quirks & BRISA_DEVICE_FPGA_MARKER) != 0) bi->fpga_marker = 1;
    *_VekBrisaQueueRunningFlag(adapter, 1) = 1;
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ZERO init\n");
    if (brisa_set_mac_type(hw) != BRISA_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Set MAC Type failed.\n");
      status = VEK_ADAPTER_INIT_FAILED;
      goto fail;
    }
    hw->pf_id = static_cast<uint8_t>(_VekReadMacReg(adapter, BRISA_PF_FUNC_RID) & 7);
  }

  bi->spi_flash_access = static_cast<uint8_t>(_VekReadMacReg(adapter, BRISA_SPI_READABLE) & 1);
  if ((initFlags & VEK_ADAPTER_INIT_FLASH) != 0) {
    _VekBrisaStoreFlashAddress(adapter);
    // carry-on: an adapter whose flash is not exposed opens without a window
    (void)_VekBrisaMapAndIdFlash(adapter);
  }

  status = _VekBrisaInitAdapterFunctions(adapter);
  if (status == VEK_SUCCESS) status = _VekBrisaInitializeAdapterTxRx(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Failed to initialized Tx/Rx structures.\n");
    goto fail;
  }
  // A controller whose function register reads all ones has left the bus
  // (an open without queries asks it nothing else that would show it).
  if (!_VekBrisaControllerAnswers(adapter)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Device does not respond: registers read all ones\n");
    status = VEK_ADAPTER_INIT_FAILED;
    goto fail;
  }
  return VEK_SUCCESS;

fail:
  // Nothing stays behind: queues the firmware writes into, the windows and
  // the block. The record keeps no operation of the module either: each of
  // them needs the block, and a call on the handle of a failed open is not
  // implemented rather than a read of freed memory.
  TearDown(adapter, hardware_up);
  (void)_VekInitAdapterDefaultFunctions(adapter);  // teardown of a failed open goes on
  return status;
}

VekStatus _VekBrisaReleaseAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || adapter->ModuleBlock == nullptr) return VEK_SUCCESS;
  bool hardware_up = BrisaInterface(adapter)->hardware_up != 0;
  // Control queues the caller started and left running stop before the
  // reset, so that no ring is live while the controller comes back.
  for (uint32_t number = 4; number <= 8; ++number) {
    if (_VekBrisaIsControlQueueEnabled(handle, number)) {
      (void)_VekBrisaShutdownControlQ(handle, number);  // teardown of the release goes on
    }
  }
  if (_VekBrisaIsControlQueueEnabled(handle, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Shutting down AQ\n");
    (void)_VekModuleShutdownAdminQ(handle);  // teardown of the release goes on
  }
  VekStatus status = _VekBrisaReleaseCompletionQueue(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Error during release of completion queue: %s\n",
                        VekGetStatusCodeDescription(status));
  }
  if (!VekIsDriverlessMode()) {
    status = _VekBrisaGlobalReset(adapter);
    if (status != VEK_SUCCESS) {
      VEK_TRACE(VEK_DEBUG_ERROR | VEK_DEBUG_QUEUE_SETUP, "Cannot perform reset adapter: %s\n",
                VekGetStatusCodeDescription(status));
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Unmapping register set\n");
  VekMaskedDebugPrint(VEK_DEBUG_QUEUE_SETUP, "Freeing Adapter Interface\n");
  // The port array, filter lists, scheduler trees, test-traffic memory and
  // any control queue still running go with the adapter.
  TearDown(adapter, hardware_up);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start, stop and resets                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaStartAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  BrisaAdapterInterface* bi = BrisaInterface(adapter);
  if (bi->started != 0) return VEK_SUCCESS;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    const uint32_t mask = VEK_DEBUG_DESC_SETUP | VEK_DEBUG_DEVICE_SETUP;
    VekStatus status = _VekModuleAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(mask, "ERROR: Failed to allocate TX resources 0x%X\n", status);
      return status;
    }
    status = _VekModuleAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(mask, "ERROR: Failed to allocate RX resources 0x%X\n", status);
      return status;
    }
    VekMaskedDebugPrint(
        mask, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
    status = _VekBrisaSetupTxRxResources(adapter);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(mask, "ERROR: Setup TX and RX resources failed: %s\n",
                          VekGetStatusCodeDescription(status));
      return status;
    }
    BrisaStatus hw_status = brisa_aq_set_mac_config(&bi->hw, 0x2600, nullptr);
    if (hw_status != BRISA_SUCCESS) {
      VekMaskedDebugPrint(mask, "ERROR: Failed to set mac config (SC %d)\n", hw_status);
      return VEK_AQ_COMMAND_FAILED;
    }
  }
  bi->started = 1;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaStopAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekStatus status = VEK_SUCCESS;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    status = _VekModuleSetPromiscuousMode(handle, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_DESC_SETUP,
                          "ERROR: Disable promiscuous mode failed 0x%X\n", status);
    }
  }
  BrisaInterface(adapter)->started = 0;
  return status;
}

VekStatus _VekBrisaResetAdapter(VekAdapterHandle handle) {
  VekStatus status = _VekModuleStartAdapter(handle);
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "PF reset not enabled yet - it does not work\n");
  return status;
}

VekStatus _VekBrisaGlobalReset(AdapterStructure* adapter) {
  const uint32_t mask = VEK_DEBUG_ERROR | VEK_DEBUG_DESC_SETUP;
  VekStatus status = _VekBrisaWriteMacRegister32(adapter, BRISA_GLOBAL_RESET_TRIGGER, 2);
  if (status != VEK_SUCCESS) {
    VEK_TRACE(mask, "Cannot perform global reset: %s\n", VekGetStatusCodeDescription(status));
    return status;
  }
  for (uint32_t poll = 0;; ++poll) {
    uint32_t value = 0;
    status = _VekBrisaReadMacRegister32(adapter, BRISA_RESET_DONE, &value);
    if (status != VEK_SUCCESS) {
      VEK_TRACE(mask, "Cannot perform global reset: %s\n", VekGetStatusCodeDescription(status));
      return status;
    }
    // All ones is no answer (the device gone), not eleven modules up.
    if (value != 0xFFFFFFFFu && (value & 0x7FF) == 0x7FF) return VEK_SUCCESS;
    VEK_TRACE(mask, "Reset adapter failed because at least one of modules did not get up: 0x%X\n",
              value);
    if (poll + 1 >= kGlobalResetPolls) return VEK_ADAPTER_RESET_FAILED;
    VekDelayMilliseconds(100);
  }
}

/* ------------------------------------------------------------------------ */
/* Transmit and receive preparation                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaInitializeAdapterTxRx(AdapterStructure* adapter) {
  BrisaAdapterInterface* bi = BrisaInterface(adapter);
  VekStatus sized = _VekBrisaCalculateMaxPacketSize(adapter, nullptr);
  if (sized != VEK_SUCCESS) return sized;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) == 0) return VEK_SUCCESS;

  VekStatus status = _VekBrisaSetPxeMode(adapter, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX | VEK_DEBUG_DESCRIPTORS, "Cannot set PXE mode");
    return status;
  }
  uint32_t tx = 0;
  uint32_t rx = 0;
  status = _VekModuleReadMacRegister32(adapter, BRISA_TX_QUEUE_ALLOC, &tx);
  if (status == VEK_SUCCESS)
    status = _VekModuleReadMacRegister32(adapter, BRISA_RX_QUEUE_ALLOC, &rx);
  if (status != VEK_SUCCESS) return status;
  if ((tx & 0x80000000u) == 0 || (rx & 0x80000000u) == 0) {
    adapter->InitFlags &= ~VEK_ADAPTER_INIT_TX_RX;
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n");
    return VEK_CONFIGURATION_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Read PFLAN_TX_QALLOC 0x%x\n", tx);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Read PFLAN_RX_QALLOC 0x%x\n", rx);
  bi->first_tx_queue = tx & 0x3FFF;
  bi->first_rx_queue = rx & 0x7FF;

  uint32_t tx_count = 0;
  uint32_t rx_count = 0;
  const BrisaHwCaps& caps = bi->hw.func_caps.common;
  if (caps.num_txq == 0) {
    uint32_t tx_last = (tx >> 16) & 0x3FFF;
    uint32_t rx_last = (rx >> 16) & 0x7FF;
    // A last queue below the first is no allocation at all.
    if (tx_last < bi->first_tx_queue || rx_last < bi->first_rx_queue) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n");
      return VEK_CONFIGURATION_FAILED;
    }
    tx_count = tx_last - bi->first_tx_queue + 1;
    rx_count = rx_last - bi->first_rx_queue + 1;
  } else if (bi->fpga_marker != 0) {
    tx_count = 1;
    rx_count = 1;
  } else {
    tx_count = caps.num_txq;
    rx_count = caps.num_rxq;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Queue Counts: Tx = %d, Rx = %d\n", tx_count,
                      rx_count);
  bi->tx_queue_count = tx_count;
  bi->rx_queue_count = rx_count;
  bi->tx_control =
      static_cast<BrisaQueueControl*>(VEK_ALLOCATE(tx_count * sizeof(BrisaQueueControl)));
  bi->rx_control =
      static_cast<BrisaQueueControl*>(VEK_ALLOCATE(rx_count * sizeof(BrisaQueueControl)));
  if (bi->tx_control == nullptr || bi->rx_control == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: allocating memory for Tx/Rx control structures\n");
    VEK_FREE(bi->tx_control);
    VEK_FREE(bi->rx_control);
    bi->tx_control = nullptr;
    bi->rx_control = nullptr;
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  // carry-on: the open goes on with the link settings set so far
  (void)_VekBrisaSetDefaultLinkSettings(adapter, &adapter->Link);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetAdapterFamily(VekAdapterHandle) { return 7; }

namespace {

bool SpiMode(const VekFillContext* c) {
  return c->FlashMode == BRISA_FLASH_MODE_BLANK || c->FlashMode == BRISA_FLASH_MODE_SPI;
}
bool WhenAnySetUp(const VekFillContext* c) { return (c->InitFlags & 0xF0000000u) != 0; }
bool WhenNvm(const VekFillContext* c) { return (c->InitFlags & VEK_ADAPTER_INIT_NVM) != 0; }
bool WhenNvmBlank(const VekFillContext* c) {
  return WhenNvm(c) && c->FlashMode == BRISA_FLASH_MODE_BLANK;
}
bool WhenNvmNotBlank(const VekFillContext* c) {
  return WhenNvm(c) && c->FlashMode != BRISA_FLASH_MODE_BLANK;
}
bool WhenFlash(const VekFillContext* c) { return (c->InitFlags & VEK_ADAPTER_INIT_FLASH) != 0; }
// The flash reads: through the mapped flash window, else the SPI path, else
// the flash registers.
bool WhenFlashWindow(const VekFillContext* c) {
  return WhenFlash(c) && c->Adapter->Flash.FlashWindow != 0;
}
bool WhenFlashSpiRegisters(const VekFillContext* c) {
  return WhenFlash(c) && c->Adapter->Flash.FlashWindow == 0 && SpiMode(c);
}
bool WhenFlashRegisters(const VekFillContext* c) {
  return WhenFlash(c) && c->Adapter->Flash.FlashWindow == 0 && !SpiMode(c);
}
bool WhenFlashSpi(const VekFillContext* c) { return WhenFlash(c) && SpiMode(c); }
bool WhenFlashModules(const VekFillContext* c) {
  return WhenFlash(c) &&
         (c->FlashMode == BRISA_FLASH_MODE_NORMAL || c->FlashMode == BRISA_FLASH_MODE_SPI);
}
bool WhenTxRx(const VekFillContext* c) { return (c->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0; }

#define ROW(operation, when, fn) VEK_OPERATION_ROW(operation, when, fn)

// The table in the order it is filled: the set-up flags, the flash
// programming mode and the flash window pick the slots.
const VekOperationRow kOperationRows[] = {
    ROW(InitAdapterFunctions, nullptr, _VekBrisaInitAdapterFunctions),
    ROW(InitializeAdapter, nullptr, _VekBrisaInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekBrisaReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekBrisaStartAdapter),
    ROW(StopAdapter, nullptr, _VekBrisaStopAdapter),
    ROW(ResetAdapter, nullptr, _VekBrisaResetAdapter),
    ROW(GetAdapterFamily, nullptr, _VekBrisaGetAdapterFamily),
    ROW(GetRegisterSetAddress, nullptr, _VekBrisaGetRegisterSetAddress),
    ROW(ReadMacRegister32, nullptr, _VekBrisaReadMacRegister32),
    ROW(WriteMacRegister32, nullptr, _VekBrisaWriteMacRegister32),
    ROW(SetInterrupts, nullptr, _VekBrisaSetInterrupts),
    ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),

    ROW(InitializeAdminQ, WhenAnySetUp, _VekBrisaInitializeAdminQ),
    ROW(ShutdownAdminQ, WhenAnySetUp, _VekBrisaShutdownAdminQ),
    ROW(SendAdminQCmd, WhenAnySetUp, _VekBrisaSendAdminQCmd),
    ROW(ClearSendAdminQ, WhenAnySetUp, _VekBrisaClearSendAdminQ),
    ROW(ReceiveAdminQCmd, WhenAnySetUp, _VekBrisaReceiveAdminQCmd),
    ROW(InitializeControlQ, WhenAnySetUp, _VekBrisaInitializeControlQ),
    ROW(ShutdownControlQ, WhenAnySetUp, _VekBrisaShutdownControlQ),
    ROW(SendControlQCmd, WhenAnySetUp, _VekBrisaSendControlQCmd),
    ROW(ClearSendControlQ, WhenAnySetUp, _VekBrisaClearSendControlQ),
    ROW(ReceiveControlQCmd, WhenAnySetUp, _VekBrisaReceiveControlQCmd),
    ROW(IsControlQSupported, WhenAnySetUp, _VekBrisaIsControlQSupported),

    ROW(GetEepromSize, WhenNvm, _VekBrisaGetShadowRamSize),
    ROW(UpdateEepromChecksum, WhenNvm, _VekBrisaUpdateShadowRamSwChecksum),
    ROW(GetEepromVersion, WhenNvm, _VekBrisaGetEepromVersion),
    ROW(IsEepromWordPointer, WhenNvm, _VekBrisaIsShadowRamWordAPointer),
    ROW(ReadETrackId, WhenNvm, _VekBrisaReadETrackId),
    ROW(WriteETrackId, WhenNvm, _VekBrisaWriteETrackId),
    ROW(ReadPartNumberString, WhenNvm, _VekBrisaReadPartNumberString),
    ROW(WriteEeprom16, WhenNvm, _VekBrisaWriteShadowRam16),
    ROW(ReadEeprom16, WhenNvm, _VekBrisaReadShadowRam16),
    ROW(ReadEepromBuffer16, WhenNvm, _VekBrisaReadShadowRamBuffer16),
    ROW(ValidateEepromChecksum, WhenNvm, _VekBrisaVerifyShadowRamSwChecksum),
    ROW(CalculateEepromChecksum, WhenNvm, _VekBrisaCalculateShadowRamSwChecksum),
    ROW(WriteEepromImage, WhenNvm, _VekBrisaWriteShadowRamImage),
    ROW(WriteSharedEepromImage, WhenNvm, _VekBrisaWriteSharedShadowRamImage),
    ROW(ReadMacAddressFromEeprom, WhenNvm, _VekBrisaReadMacAddressFromEeprom),
    ROW(ReadMacAddressFromEepromByIndex, WhenNvm, _VekBrisaReadMacAddressByIndex),
    ROW(WriteMacAddressToEeprom, WhenNvm, _VekBrisaWriteMacAddressToEeprom),
    ROW(WriteMacAddressToEepromByIndex, WhenNvmBlank, _VekBrisaSpiWriteMacAddressByIndex),
    ROW(UpdateEepromChecksum, WhenNvmBlank, _VekBrisaSpiUpdateChecksum),
    ROW(UpdateEepromChecksum, WhenNvmNotBlank, _VekBrisaUpdateShadowRamSwChecksum),
    ROW(WriteMacAddressToEepromByIndex, WhenNvmNotBlank, _VekBrisaWriteMacAddressByIndex),

    ROW(GetFlashProgrammingMode, nullptr, _VekBrisaGetFlashProgrammingMode),

    ROW(AcquireFlashOwnership, WhenFlash, _VekBrisaAcquireFlashOwnership),
    ROW(ReleaseFlashOwnership, WhenFlash, _VekBrisaReleaseFlashOwnership),
    ROW(ReadFlashImage, WhenFlash, _VekBrisaReadFlashImage),
    ROW(ReadFlash32, WhenFlashWindow, VekMemReadFlash32),
    ROW(ReadFlash16, WhenFlashWindow, VekMemReadFlash16),
    ROW(ReadFlash8, WhenFlashWindow, VekMemReadFlash8),
    ROW(ReadFlash32, WhenFlashSpiRegisters, _VekBrisaSpiReadFlash32),
    ROW(ReadFlash16, WhenFlashSpiRegisters, _VekBrisaSpiReadFlash16),
    ROW(ReadFlash8, WhenFlashSpiRegisters, _VekBrisaSpiReadFlash8),
    ROW(ReadFlash32, WhenFlashRegisters, _VekBrisaReadFlash32),
    ROW(ReadFlash16, WhenFlashRegisters, _VekBrisaReadFlash16),
    ROW(ReadFlash8, WhenFlashRegisters, _VekBrisaReadFlash8),
    ROW(GetFlashSize, WhenFlashSpi, _VekBrisaSpiGetFlashSize),
    ROW(EraseFlashImage, WhenFlashSpi, _VekBrisaSpiEraseFlashImage),
    ROW(WriteFlashImage, WhenFlashSpi, _VekBrisaSpiWriteFlashImage),
    ROW(WriteFlashImageEx, WhenFlashSpi, _VekBrisaSpiWriteFlashImageEx),
    ROW(IsFlashModuleSupported, WhenFlashModules, _VekBrisaIsFlashModuleSupported),
    ROW(GetFlashModuleSize, WhenFlashModules, _VekBrisaGetFlashModuleSize),
    ROW(GetFlashModuleSizeFromBuffer, WhenFlashModules, _VekBrisaGetFlashModuleSizeFromBuffer),
    ROW(GetModuleFromComboImage, WhenFlashModules, _VekBrisaGetModuleFromComboImage),
    ROW(GetFlashModulePointerOffset, WhenFlashModules, _VekBrisaGetFlashModulePointerOffset),
    ROW(GetFlashModuleOffset, WhenFlashModules, _VekBrisaGetFlashModuleOffset),
    ROW(ReadFlashModule, WhenFlashModules, _VekBrisaReadFlashModule),
    ROW(UpdateFlashModule, WhenFlashModules, _VekBrisaUpdateFlashModule),
    ROW(WriteSharedFlashImageEx, WhenFlashModules, _VekBrisaWriteSharedFlashImageEx),
    ROW(VerifyNvm, WhenFlashModules, _VekBrisaVerifyNvm),
    ROW(VerifyNvmModule, WhenFlashModules, _VekGenericVerifyNvmModule),

    ROW(SetMacAddress, WhenTxRx, _VekBrisaSetMacAddress),
    ROW(GetMaxPacketSize, WhenTxRx, _VekBrisaCalculateMaxPacketSize),
    ROW(GetLinkCapabilities, WhenTxRx, _VekBrisaGetLinkCapabilities),
    ROW(ReadAdapterMacAddress, WhenTxRx, _VekBrisaReadAdapterMacAddress),
    ROW(AllocateTransmitResources, WhenTxRx, _VekBrisaAllocateTransmitResources),
    ROW(AllocateReceiveResources, WhenTxRx, _VekBrisaAllocateReceiveResources),
    ROW(FreeTransmitResources, WhenTxRx, _VekBrisaFreeTransmitResources),
    ROW(FreeReceiveResources, WhenTxRx, _VekBrisaFreeReceiveResources),
    ROW(ReleaseReceiveResourcesPerQueue, WhenTxRx, _VekBrisaFreeReceiveResourcesPerQueue),
    ROW(DisableRxQueue, WhenTxRx, _VekBrisaDisableRxQueue),
    ROW(SetTransmitUnit, WhenTxRx, _VekBrisaSetTransmitUnit),
    ROW(SetReceiveUnit, WhenTxRx, _VekBrisaSetReceiveUnit),
    ROW(TransmitDataOnQueue, WhenTxRx, _VekBrisaTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, WhenTxRx, _VekBrisaTransmitDataOnQueueAndConfirm),
    ROW(TransmitDataAndDescOnQueueAndConfirm, WhenTxRx,
        _VekBrisaTransmitDataAndDescOnQueueAndConfirm),
    ROW(TransmitDescriptorOnQueue, WhenTxRx, _VekBrisaTransmitDescriptorOnQueue),
    ROW(ReceiveDataOnQueue, WhenTxRx, _VekBrisaReceiveDataOnQueue),
    ROW(ReceiveDataAndDescriptorOnQueue, WhenTxRx, _VekBrisaReceiveDataAndDescriptorOnQueue),
    ROW(GetReceiveResourceCountOnQueue, WhenTxRx, _VekBrisaGetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, WhenTxRx, _VekBrisaTransmitDataAndDescriptorOnQueue),
    ROW(SetRxDescriptorType, WhenTxRx, _VekBrisaSetRxDescriptorType),
    ROW(GetRxDescriptorType, WhenTxRx, _VekBrisaGetRxDescriptorType),
    ROW(SetResourceCalculationMethod, WhenTxRx, _VekBrisaSetResourceCalculationMethod),
    ROW(GetSupportedResourceMethods, WhenTxRx, _VekBrisaGetSupportedResourceMethods),
    ROW(GetAdapterStatistics, WhenTxRx, _VekBrisaGetAdapterStatistics),
    ROW(ClearAdapterStatistics, WhenTxRx, _VekBrisaClearAdapterStatistics),
    ROW(UpdateTxRxStatistics, WhenTxRx, _VekBrisaUpdateTxRxStatistics),
    ROW(GetRxControlStructure, WhenTxRx, _VekBrisaGetRxControlStructure),
    ROW(GetRxControlStructureForQueue, WhenTxRx, _VekBrisaGetRxControlStructureForQueue),
    ROW(GetTxControlStructure, WhenTxRx, _VekBrisaGetTxControlStructure),
    ROW(GetTxControlStructureForQueue, WhenTxRx, _VekBrisaGetTxControlStructureForQueue),
    ROW(SetCurrentTxQueue, WhenTxRx, _VekBrisaSetCurrentTxQueue),
    ROW(SetCurrentRxQueue, WhenTxRx, _VekBrisaSetCurrentRxQueue),
    ROW(GetCurrentTxQueue, WhenTxRx, _VekBrisaGetCurrentTxQueue),
    ROW(GetCurrentRxQueue, WhenTxRx, _VekBrisaGetCurrentRxQueue),
    ROW(GetTxQueueCount, WhenTxRx, _VekBrisaGetTxQueueCount),
    ROW(GetRxQueueCount, WhenTxRx, _VekBrisaGetRxQueueCount),
    ROW(IsQueueEnabled, WhenTxRx, _VekBrisaIsQueueEnabled),
    ROW(GetTxResourceAllocationAmount, WhenTxRx, _VekBrisaGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, WhenTxRx, _VekBrisaGetRxResourceAllocationAmount),
    ROW(LoadPackets, WhenTxRx, _VekBrisaLoadPackets),
    ROW(TransmitPackets, WhenTxRx, _VekBrisaTransmitPackets),
    ROW(GetTransmitDescriptorCountOnQueue, WhenTxRx, _VekBrisaGetTransmitDescriptorCountOnQueueWb),
    ROW(SetPromiscuousMode, WhenTxRx, _VekBrisaSetPromiscuousMode),
    ROW(GetTransmitResourceCountOnQueue, WhenTxRx, _VekGetTransmitResourceCountOnQueue),
    ROW(GetLinkMode, WhenTxRx, _VekBrisaGetLinkMode),
    ROW(GetMediaType, WhenTxRx, _VekBrisaGetMediaType),

    ROW(ResetLink, nullptr, _VekBrisaResetLink),
    ROW(GetLinkState, nullptr, _VekBrisaGetLinkState),
    ROW(ReadPhyRegister16, nullptr, _VekBrisaReadPhyRegister16),
    ROW(ReadPhyRegister16Ex, nullptr, _VekBrisaReadPhyRegister16Ex),
    ROW(WritePhyRegister16, nullptr, _VekBrisaWritePhyRegister16),
    ROW(WritePhyRegister16Ex, nullptr, _VekBrisaWritePhyRegister16Ex),
};

#undef ROW

}  // namespace

VekStatus _VekBrisaInitAdapterFunctions(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekFillContext context = _VekFillContextOf(adapter, adapter->InitFlags);
  context.FlashMode = _VekModuleGetFlashProgrammingMode(handle);
  _VekApplyOperationRows(adapter, &context, kOperationRows);
  return VEK_SUCCESS;
}

bool _VekBrisaControllerAnswers(VekAdapterHandle handle) {
  return _VekReadMacReg(handle, BRISA_PF_FUNC_RID) != 0xFFFFFFFFu;
}
