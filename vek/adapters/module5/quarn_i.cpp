// A family Quarn adapter's life: set-up (private block, register access,
// shared code, operation table, flash, admin queue with capability and
// switch discovery, transmit and receive), start, stop, the resets and
// release; and the wait for the end of an EMP reset.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kRegisterWindowSize = 0x400000;
constexpr uint32_t kMsixWindowSize = 0x8000;
constexpr uint16_t kAqEntries = 32;
constexpr uint16_t kAqBufferSize = 4096;

bool IsPartitionedDevice(const AdapterStructure* adapter) {
  return QuarnHasQuirk(adapter->DeviceId, kQuarnPartitioned);
}

// The partitioning record (capability 0xF1) reports the alternate-RAM
// configuration open.
bool AltRamConfigurationOpen(const QuarnHw* hw) {
  const QuarnHwCapabilities& caps = hw->dev_caps;
  return (caps.partitioning_enable || caps.partitioning_capable) && caps.partitioning_mode == 1 &&
         (caps.partitioning_status & 1) != 0;
}

// Frees what set-up made and leaves the adapter without a module block, so
// that a release of the failed adapter finds nothing to free twice.
void UndoSetUp(AdapterStructure* adapter) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  if (iface == nullptr) return;
  // Teardown: everything below goes whatever one step answers.
  if (iface->AqUp) (void)_VekQuarnShutdownAdminQ(adapter);
  QUARN_FREE(iface->TxControl);
  QUARN_FREE(iface->RxControl);
  QUARN_FREE(iface->SwitchConfig);
  if (adapter->RegisterWindow != 0) {
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                          kRegisterWindowSize);  // teardown
    adapter->RegisterWindow = 0;
  }
  if (adapter->MsixTable != 0) {
    (void)VekUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical,
                          kMsixWindowSize);  // teardown
    adapter->MsixTable = 0;
  }
  if (adapter->Flash.FlashWindow != 0) {
    (void)VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                          adapter->Flash.FlashSize);  // teardown
    adapter->Flash.FlashWindow = 0;
  }
  if (iface->Rdma != nullptr) QUARN_FREE(iface->Rdma->Hardware);
  QUARN_FREE(iface->Rdma);
  QUARN_FREE(iface);
  adapter->ModuleBlock = nullptr;
}

}  // namespace

void _VekQuarnGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device,
                               uint64_t* virtualAddress, uint64_t* physicalAddress) {
  *physicalAddress = device != nullptr ? VekGetMemoryResource(device, 0, 2) : 0;
  if (*virtualAddress == 0 && *physicalAddress != 0) {
    uint32_t length = kRegisterWindowSize;
    // Set-up carries on: a window not mapped stays 0, and set-up then
    // reaches the registers through configuration space.
    (void)VekMmapAddress(virtualAddress, *physicalAddress, &length);
  }
  (void)adapter;
  VekMaskedDebugPrint(
      VEK_DEBUG_DEVICE_SETUP, "%s: PhysicalAddress=0x%p (0x%p), VirtualAddress=0x%p\n", __func__,
      reinterpret_cast<void*>(*physicalAddress), static_cast<void*>(physicalAddress),
      reinterpret_cast<void*>(*virtualAddress));
}

VekStatus _VekQuarnGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device) {
  uint64_t physical = device != nullptr ? VekGetMemoryResource(device, 1, 2) : 0;
  if (physical == 0) return VEK_SUCCESS;
  uint32_t length = kMsixWindowSize;
  VekStatus status = VekMmapAddress(&adapter->MsixTable, physical, &length);
  if (status == VEK_SUCCESS) adapter->MsixTablePhysical = physical;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnInitializeAdapterAq(AdapterStructure* adapter) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  if (adapter->InitFlags & 0x20) hw->aq_api_override = 1;

  VekStatus status = _VekModuleInitializeAdminQ(adapter, hw->aq.num_asq_entries);
  const uint16_t major = hw->aq.api_maj_ver, minor = hw->aq.api_min_ver;
  VekDebugPrint("Detected AQ API version: %d.%d, SW supported version: %d.%d.\n", major, minor, 1,
                7);
  if (major >= 2) {
    VekDebugPrint(
        "The application for the device stopped because the NVM image is newer than the "
        "expected.\nYou must install the most recent version of the network software.\n");
  } else if (major == 0 || (major == 1 && minor <= 3)) {
    VekDebugPrint(
        "The application for the device detected an older version of the NVM image than "
        "expected.\nPlease update the NVM image.\n");
  } else if (major == 1 && minor > 7) {
    VekDebugPrint(
        "The application for the device detected a newer version of the NVM image than "
        "expected.\nPlease install the most recent version of the network software.\n");
  }
  if (status != VEK_SUCCESS) {
    if (status == VEK_TOOLS_AQ_INIT_FAILED || _VekModuleGetFlashProgrammingMode(adapter) != 0 ||
        (status == VEK_AQ_API_VERSION_NOT_SUPPORTED && adapter->InitFlags == 0x20) ||
        (adapter->InitFlags == 0x60000000 && QuarnDebugFirmware(adapter))) {
      return VEK_SUCCESS;
    }
    return status;
  }

  if (_VekQuarnDiscoverCapabilities(adapter, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Device Capability discovery failed\n");
    return VEK_ADAPTER_INIT_FAILED;
  }
  if (_VekQuarnDiscoverCapabilities(adapter, 0) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "PF Capability discovery failed\n");
    return VEK_ADAPTER_INIT_FAILED;
  }
  if (!iface->AqUp || hw->use_tools_aq) return VEK_SUCCESS;

  if (IsPartitionedDevice(adapter) && AltRamConfigurationOpen(hw)) {
    // Best effort: the capabilities asked again show a configuration still
    // open.
    (void)_VekQuarnCloseAltRamConfiguration(adapter);
    if (_VekQuarnDiscoverCapabilities(adapter, 1) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "Device Capability discovery failed after closing Alt RAM config\n");
      return VEK_ADAPTER_INIT_FAILED;
    }
    if (AltRamConfigurationOpen(hw)) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Closing AltRAM configuration failed.\n");
      return VEK_ADAPTER_INIT_FAILED;
    }
  }
  if (_VekQuarnGetSwitchConfiguration(adapter) == VEK_SUCCESS) return VEK_SUCCESS;
  if (IsPartitionedDevice(adapter)) {
    // Best effort: the switch configuration asked again fails after a close
    // that did not help.
    (void)_VekQuarnCloseAltRamConfiguration(adapter);
    if (_VekQuarnGetSwitchConfiguration(adapter) == VEK_SUCCESS) return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Switch configuration discovery failed\n");
  return VEK_ADAPTER_INIT_FAILED;
}

VekStatus _VekQuarnInitializeAdapterTxRx(AdapterStructure* adapter) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  VekStatus status = _VekQuarnCalculateMaxPacketSize(adapter, nullptr);
  if (status != VEK_SUCCESS) return status;
  uint32_t allocation = _VekReadMacReg(adapter, QUARN_PF_QUEUE_ALLOCATION);
  if ((allocation & 0x80000000u) == 0) {
    adapter->InitFlags &= ~VEK_ADAPTER_INIT_TX_RX;
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n");
    return VEK_SUCCESS;
  }
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) == 0) return VEK_SUCCESS;

  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Read QUARN_PFLAN_QALLOC 0x%x\n", allocation);
  const uint32_t first = allocation & 0x7FF;
  const uint32_t last = (allocation >> 16) & 0x7FF;
  iface->BaseQueue = first;
  if (hw->func_caps.num_tx_qp != 0) {
    hw->shared.pf_num_tx_qp = hw->func_caps.num_tx_qp;
    hw->shared.pf_num_rx_qp = hw->func_caps.num_rx_qp;
  } else {
    uint32_t count = last >= first ? last - first + 1 : 0;
    hw->shared.pf_num_tx_qp = count;
    hw->shared.pf_num_rx_qp = count;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Queue Counts: Tx = %d, Rx = %d\n",
                      hw->shared.pf_num_tx_qp, hw->shared.pf_num_rx_qp);

  iface->TxControl = static_cast<QuarnTxControlStructure*>(
      QUARN_ALLOCATE(sizeof(QuarnTxControlStructure) * hw->shared.pf_num_tx_qp));
  iface->RxControl = static_cast<QuarnRxControlStructure*>(
      QUARN_ALLOCATE(sizeof(QuarnRxControlStructure) * hw->shared.pf_num_rx_qp));
  if (iface->TxControl == nullptr || iface->RxControl == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: allocating memory for Tx/Rx control structures\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }

  // A 128-entry RSS table; ethertype and MAC/VLAN filters on.
  iface->FilterControl = {};
  iface->FilterControl.hash_lut_size = 0;
  iface->FilterControl.enable_ethtype = true;
  iface->FilterControl.enable_macvlan = true;
  if (quarn_set_filter_control(hw, &iface->FilterControl) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: setting up filter control\n");
  }

  status = _VekQuarnInitOffloadCapabilities(adapter);
  if (status == VEK_SUCCESS) status = _VekQuarnInitOffloadDefaults(adapter);
  if (status != VEK_SUCCESS) return status;
  // Set-up carries on with the defaults filled as far as they go: the PHY
  // abilities answer only where the adapter's own queue is up.
  (void)_VekQuarnSetDefaultLinkSettings(adapter, &adapter->Link);
  iface->HighSpeedLink = (adapter->Link.AutoNegAdvertisedSpeedDuplex & 0x200) != 0 ? 1 : 0;

  uint32_t control = _VekReadMacReg(adapter, 0xBE480);
  status = _VekModuleWriteMacRegister32(adapter, 0xBE480, control & ~0x2000u);
  if (status != VEK_SUCCESS) return status;
  uint32_t vectors = (_VekReadMacReg(adapter, 0xBE494) >> 2) & 0x7FF;
  iface->InterruptVector = vectors > hw->port ? vectors - hw->port : 0;

  if (adapter->MacType == QUARN_MACTYPE_QA04 && (adapter->InitFlags & 0x01000000u) != 0) {
    if (quarn_aq_stop_lldp(hw, false, nullptr) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: disable LLDP agent failed\n");
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnInitializeVariablesForBaseDriverMode(AdapterStructure* adapter) {
  QuarnHw* hw = QuarnHwOf(adapter);
  if (quarn_aq_get_firmware_version(hw, &hw->aq.fw_maj_ver, &hw->aq.fw_min_ver, &hw->aq.fw_build,
                                    &hw->aq.api_maj_ver, &hw->aq.api_min_ver,
                                    nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Failed to fetch firmware version in base driver mode\n");
    return VEK_SUCCESS;
  }
  if (_VekQuarnDiscoverCapabilities(adapter, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Device Capability discovery in base driver mode failed\n");
    return VEK_ADAPTER_INIT_FAILED;
  }
  if (_VekQuarnDiscoverCapabilities(adapter, 0) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "PF Capability discovery in base driver mode failed\n");
    return VEK_ADAPTER_INIT_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s: PF%d\n", __func__,
                      location != nullptr ? VEK_LOCATION_FUNCTION(*location) : 0);
  AdapterStructure* adapter = handle != nullptr ? _VekHandleToStructurePtr(*handle) : nullptr;
  if (adapter == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Invalid adapter handle\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (initFlags & VEK_ADAPTER_INIT_IO_BAR) return VEK_INVALID_PARAMETER;

  QuarnAdapterInterface* iface =
      static_cast<QuarnAdapterInterface*>(QUARN_ALLOCATE(sizeof(QuarnAdapterInterface)));
  if (iface == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to allocate adapter interface\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  adapter->ModuleBlock = iface;
  QuarnHw* hw = &iface->Hw;
  hw->back = adapter;
  hw->hmc = &iface->LanHmc;
  VekStatus status = VEK_SUCCESS;

  iface->Rdma = static_cast<QuarnRdmaControl*>(QUARN_ALLOCATE(sizeof(QuarnRdmaControl)));
  if (iface->Rdma == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to allocate RDMA SC interface\n");
    UndoSetUp(adapter);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  iface->Rdma->Hardware =
      static_cast<QuarnRdmaHardware*>(QUARN_ALLOCATE(sizeof(QuarnRdmaHardware)));
  if (iface->Rdma->Hardware == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to allocate RDMA SC (HW part) interface\n");
    UndoSetUp(adapter);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  iface->Rdma->Hardware->Adapter = adapter;

  if (initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) {
    VekStatus command = _VekSetUpCommandRegister(&adapter->Location, 1);
    if (command != VEK_SUCCESS) {
      UndoSetUp(adapter);
      return command;
    }
  }
  if (initFlags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH)) {
    initFlags |= VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
  }
  adapter->InitFlags = initFlags;

  if (!_VekQuarnSetMacTypeFromPci(adapter)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Mac not supported\n");
    UndoSetUp(adapter);
    return VEK_ADAPTER_INIT_FAILED;
  }
  if (adapter->MacType == QUARN_MACTYPE_QA04) adapter->SocDevice = 1;

  // Register access: the memory BAR, else PCI configuration space.
  bool csrAsked = false;
  bool csrSupported = true;
  if (initFlags & VEK_ADAPTER_INIT_CSR_WINDOW) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Access to the CSR via PCI Configuration Space I/O is forced\n");
    _VekQuarnFillAdapterFunctions(adapter, initFlags);
    csrAsked = true;
    csrSupported = _VekModuleIsPciCsrSupported(adapter) != 0;
  } else {
    _VekQuarnGetMemoryAddress(adapter, device, &adapter->RegisterWindow,
                              &adapter->RegisterWindowPhysical);
    if (adapter->RegisterWindow == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "Device could not get mapped memory address, we switch to PCI "
                          "Configuration Space I/O mode\n");
      adapter->InitFlags |= VEK_ADAPTER_INIT_CSR_WINDOW;
      _VekQuarnFillAdapterFunctions(adapter, adapter->InitFlags);
      csrAsked = true;
      csrSupported = _VekModuleIsPciCsrSupported(adapter) != 0;
    } else {
      _VekQuarnFillAdapterFunctions(adapter, initFlags);
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Hardware physical address: 0x%08x'%08x\n",
                          static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
                          static_cast<uint32_t>(adapter->RegisterWindowPhysical));
      VekStatus msix = _VekQuarnGetMsixAddress(adapter, device);
      if (msix != VEK_SUCCESS) {
        UndoSetUp(adapter);
        return msix;
      }
    }
  }
  if (csrAsked && !csrSupported) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "PCI CSR access not supported\n");
    if (!VekIsDriverlessMode()) {
      UndoSetUp(adapter);
      return VEK_ADAPTER_INIT_FAILED;
    }
  }

  hw->hw_addr = reinterpret_cast<uint8_t*>(adapter->RegisterWindow);
  hw->device_id = adapter->DeviceId;
  hw->vendor_id = adapter->VendorId;
  hw->subsystem_device_id = adapter->SubsystemId;
  hw->subsystem_vendor_id = adapter->SubsystemVendorId;
  hw->revision_id = adapter->RevisionId;
  hw->bus.func = VEK_LOCATION_FUNCTION(adapter->Location);
  hw->bus.device = VEK_LOCATION_DEVICE(adapter->Location);
  hw->aq.num_asq_entries = kAqEntries;
  hw->aq.num_arq_entries = kAqEntries;
  hw->aq.asq_buf_size = kAqBufferSize;
  hw->aq.arq_buf_size = kAqBufferSize;
  hw->debug_mask = 0xFFFFFFFFu;
  hw->adapter_stopped = 1;
  iface->AqUp = 0;
  if ((adapter->InitFlags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH)) != 0 &&
      (adapter->InitFlags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Switch to Tools AQ for EEPROM/NVM access\n");
    hw->use_tools_aq = 1;
  }

  if (quarn_init_shared_code(hw) == QUARN_ERR_DEVICE_NOT_SUPPORTED) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Device not supported by SharedCode.\n");
    UndoSetUp(adapter);
    return VEK_ADAPTER_INIT_FAILED;
  }

  // The debug-firmware flag is also the hardware layer's
  // direct-register-access flag.
  hw->shared.direct_register_access = _VekReadMacReg(adapter, QUARN_DEBUG_FIRMWARE) & 1;
  _VekQuarnFillAdapterFunctions(adapter, adapter->InitFlags);

  if (adapter->InitFlags & VEK_ADAPTER_INIT_FLASH) {
    _VekQuarnStoreFlashAddress(adapter);
    _VekQuarnSetFlashDetectRegisters(adapter);
    status = _VekQuarnMapAndIdFlash(adapter);
    if (status != VEK_SUCCESS && !VekIsDriverlessMode()) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Flash init/mapping failed.\n");
      UndoSetUp(adapter);
      return status;
    }
  }

  if (VekIsDriverlessMode()) {
    status = _VekQuarnInitializeVariablesForBaseDriverMode(adapter);
    if (status != VEK_SUCCESS) {
      UndoSetUp(adapter);
      return status;
    }
  } else {
    if (adapter->InitFlags & 0xF0000000u) {
      status = _VekQuarnInitializeAdapterAq(adapter);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                            "ERROR: Failed to initialized AQ or get capabilities.\n");
        UndoSetUp(adapter);
        return status;
      }
    }
    status = _VekQuarnInitializeAdapterTxRx(adapter);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "ERROR: Failed to initialized Tx/Rx structures.\n");
      UndoSetUp(adapter);
      return status;
    }
  }

  if (_VekQuarnFillExternalPhyInfo(adapter) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Warning: Unable to retrieve external PHY information.\n");
  }
  // The identity the open began with, once more: a device gone from the
  // bus during the set-up left its registers reading all ones, which none
  // of the steps above can tell from values.
  if (!_VekQuarnDeviceAnswers(adapter)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: The device no longer answers its configuration space.\n");
    UndoSetUp(adapter);
    return VEK_ADAPTER_INIT_FAILED;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start and stop                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnStartAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  if (!hw->adapter_stopped) return VEK_SUCCESS;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) == 0) {
    hw->adapter_stopped = 0;
    return VEK_SUCCESS;
  }

  quarn_clear_pxe_mode(hw);
  VekStatus status = _VekQuarnAllocateTransmitResources(adapter, 0xFFFFFFFFu, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: Error - failed to allocate TX resources 0x%X\n",
                        __func__, status);
    return status;
  }
  status = _VekQuarnAllocateReceiveResources(adapter, 0xFFFFFFFFu, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: Error - failed to allocate RX resources 0x%X\n",
                        __func__, status);
    return status;
  }

  QuarnStatus hwStatus =
      quarn_init_lan_hmc(hw, hw->shared.pf_num_tx_qp, hw->shared.pf_num_rx_qp, 0, 0);
  if (hwStatus != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "%s: Error - failed to initialize LAN HMC 0x%X (SC %d)\n", __func__,
                        VEK_AQ_COMMAND_FAILED, hwStatus);
    (void)quarn_shutdown_lan_hmc(hw);  // teardown of a failed set-up
    return VEK_AQ_COMMAND_FAILED;
  }
  hwStatus = quarn_configure_lan_hmc(hw, QUARN_HMC_MODEL_DIRECT_PREFERRED);
  if (hwStatus != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                        "%s: Error - failed to configure LAN HMC 0x%X (SC %d)\n", __func__,
                        VEK_AQ_COMMAND_FAILED, hwStatus);
    (void)quarn_shutdown_lan_hmc(hw);  // teardown of a failed set-up
    return VEK_AQ_COMMAND_FAILED;
  }

  if (adapter->InitFlags & 0x01000000u) {
    QuarnVsiContext& vsi = iface->Vsi;
    hwStatus = quarn_aq_get_vsi_params(hw, &vsi);
    if (hwStatus == QUARN_SUCCESS) {
      uint16_t valid = 3;
      memcpy(&vsi.info[0], &valid, 2);
      vsi.info[3] |= 0x40;  // bit 14 of bytes 2-3
      vsi.info[6] |= 0x01;
      hwStatus = quarn_aq_update_vsi_params(hw, &vsi, nullptr);
    }
    if (hwStatus != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                          "%s: Error - failed to setup VSI loopback (SC %d)\n", __func__, hwStatus);
      return VEK_AQ_COMMAND_FAILED;
    }
  }

  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                      "%s: Setting up tx/rx resources and programming HW descriptor ring "
                      "locations\n",
                      __func__);
  status = _VekQuarnSetupTxRxResources(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: Setup TX and RX resources failed 0x%X\n",
                        __func__, status);
    return status;
  }

  hwStatus = quarn_aq_set_mac_config(hw, 9728, true, 0, nullptr);
  if (hwStatus != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Error - failed to set mac config (SC %d)\n",
                        hwStatus);
    return VEK_AQ_COMMAND_FAILED;
  }

  if (adapter->InitFlags & 0x01000000u) {
    status = _VekModuleSetPromiscuousMode(adapter, 7);
    if (iface->AqUp && status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "%s: Error - setup promiscuous mode failed 0x%X\n",
                          __func__, status);
      return status;
    }
  }

  // Each receive queue's interrupt cause points at the next one; the last
  // ends the list.
  const uint32_t vector = iface->InterruptVector;
  const uint32_t rxCount = hw->shared.pf_num_rx_qp;
  VekStatus written = VEK_SUCCESS;
  for (uint32_t i = 0; i < rxCount && written == VEK_SUCCESS; ++i) {
    uint32_t nextQueue = i + 1 == rxCount ? 0x7FF : i + 1;
    written = _VekModuleWriteMacRegister32(adapter, 0x3A000 + 4 * i,
                                           vector | 0x40001800u | nextQueue << 16);
  }
  if (vector != 0 && written == VEK_SUCCESS) {
    written = _VekModuleWriteMacRegister32(adapter, 0x34800 + 4 * (vector - 1), 3);
    if (written == VEK_SUCCESS)
      written = _VekModuleWriteMacRegister32(adapter, 0x35000 + 4 * (vector - 1), 0);
  }
  if (written == VEK_SUCCESS) written = _VekModuleWriteMacRegister32(adapter, 0x3F800, 4);
  if (written != VEK_SUCCESS) return written;

  if (!hw->fpga) {
    hwStatus = quarn_aq_set_phy_int_mask(hw, 0x80, nullptr);
    if (hwStatus != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                          "%s: Error - could not enable Link Events (SC %d)\n", __func__, hwStatus);
      return VEK_AQ_COMMAND_FAILED;
    }
  }
  hw->adapter_stopped = 0;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnStopAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  VekStatus result = VEK_SUCCESS;
  if (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) {
    if (adapter->InitFlags & 0x01000000u) {
      VekStatus status = _VekModuleSetPromiscuousMode(adapter, 0);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                            "%s: Error - disable promiscuous mode failed 0x%X\n", __func__, status);
        result = status;
      }
    }
    quarn_clear_hw(hw);
    if (hw->hmc_state != 0) {
      QuarnStatus hwStatus = quarn_shutdown_lan_hmc(hw);
      if (hwStatus != QUARN_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP,
                            "%s: Error - failed to shutdown HMC 0x%X (SC %d)\n", __func__,
                            VEK_HARDWARE_FAILURE, hwStatus);
        result = VEK_HARDWARE_FAILURE;
      }
    }
    VekStatus written =
        _VekModuleWriteMacRegister32(adapter, 0x3F800, _VekReadMacReg(adapter, 0x3F800) & ~0x4u);
    if (result == VEK_SUCCESS) result = written;
    // The memory is given back either way; a device gone from the bus took
    // none of the writes that stop its queues.
    if (result == VEK_SUCCESS && !_VekQuarnDeviceAnswers(adapter)) result = VEK_HARDWARE_FAILURE;
  }
  hw->adapter_stopped = 1;
  return result;
}

/* ------------------------------------------------------------------------ */
/* Resets                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWaitForResetCompletion(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const uint32_t mask = VEK_DEBUG_FLASH | VEK_DEBUG_DESC_SETUP;
  const uint32_t grace = (_VekReadMacReg(adapter, QUARN_RESET_CONTROL) & 0x3F) * 100;
  uint32_t waited = 0;
  bool wasBusy = false;
  for (uint32_t reads = 1;; ++reads) {
    if ((_VekReadMacReg(adapter, QUARN_RESET_STATUS) & 3) == 0) break;
    wasBusy = true;
    if (reads >= 600) {
      VekMaskedDebugPrint(mask, "ERROR: EMP Image Update: EMP reset timeout after %d + %d [ms].\n",
                          grace, waited);
      return VEK_TIMEOUT_ERROR;
    }
    if (reads == 1) {
      VekDelayMilliseconds(grace);
    } else {
      VekDelayMilliseconds(100);
      waited += 100;
    }
  }
  if (wasBusy) {
    VekMaskedDebugPrint(mask, "EMP Image Update: EMP reset done after %d + %d [ms]\n", grace,
                        waited);
  }
  for (uint32_t poll = 0; poll < 200; ++poll) {
    // All ones is a device that does not answer, not a ready firmware.
    const uint32_t loaded = _VekReadMacReg(adapter, QUARN_NVM_LOAD_STATUS);
    if (loaded != 0xFFFFFFFFu && (loaded & 0x18) == 0x18) {
      if (poll > 0) {
        VekMaskedDebugPrint(mask, "EMP Image Update: FW ready after EMPR (+%d[ms])\n", poll * 10);
      }
      VekMaskedDebugPrint(mask, "EMP reset - waiting for reset done finished successfuly.\n");
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(10);
  }
  VekMaskedDebugPrint(mask,
                      "ERROR: EMP Image Update: FW or other modules affected are not ready after "
                      "EMPR\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnResetAdapterHw(VekAdapterHandle handle, uint32_t resetType) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnHw* hw = QuarnHwOf(adapter);
  switch (resetType) {
    case 4: {
      VekStatus triggered = _VekModuleWriteMacRegister32(adapter, QUARN_RESET_TRIGGER, 4);
      if (triggered != VEK_SUCCESS) return triggered;
      return _VekQuarnWaitForResetCompletion(adapter);
    }
    case 5:
    case 6: {
      VekStatus triggered =
          _VekModuleWriteMacRegister32(adapter, QUARN_RESET_TRIGGER, resetType == 5 ? 2 : 1);
      if (triggered != VEK_SUCCESS) return triggered;
      for (uint32_t reads = 0; reads < 600; ++reads) {
        if ((_VekReadMacReg(adapter, QUARN_RESET_STATUS) & 3) == 0) {
          VekDelayMilliseconds(2500);
          return VEK_SUCCESS;
        }
        VekDelayMilliseconds(100);
      }
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, resetType == 5
                                                    ? "Global reset polling failed to complete.\n"
                                                    : "Core reset polling failed to complete.\n");
      return VEK_ADAPTER_RESET_FAILED;
    }
    case 7: {
      VekStatus result = VEK_SUCCESS;
      QuarnStatus hwStatus = quarn_pf_reset(hw);
      if (hwStatus == QUARN_ERR_NOT_READY) {
        // The firmware ran an EMP reset in place of the PF reset.
        if (_VekQuarnWaitForResetCompletion(adapter) != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Waiting for EMPR after PFR error failed\n");
          result = VEK_ADAPTER_RESET_FAILED;
        }
      } else if (hwStatus != QUARN_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "PF reset failed\n");
        result = VEK_ADAPTER_RESET_FAILED;
      }
      quarn_write_rx_ctl(hw, 0x245980, 0);
      quarn_write_rx_ctl(hw, 0x245900, 0);
      return result;
    }
    case 8:
      VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "VF reset currently not supported.\n");
      return VEK_NOT_IMPLEMENTED;
    default:
      return VEK_INVALID_PARAMETER;
  }
}

VekStatus _VekQuarnResetAdapterEx(VekAdapterHandle handle, uint32_t resetType) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  if (adapter->InitFlags == 0) return _VekQuarnResetAdapterHw(adapter, resetType);
  // The reset goes on after a stop that failed; that failure is the result.
  const VekStatus stopped = _VekModuleStopAdapter(adapter);
  VekStatus status;
  if (!VekIsDriverlessMode()) {
    status = _VekModuleShutdownAdminQ(adapter);
    if (status != VEK_SUCCESS) return status;
  }
  status = _VekQuarnResetAdapterHw(adapter, resetType);
  if (status != VEK_SUCCESS) return status;
  if (hw->shared.pf_aq_initialized && !VekIsDriverlessMode()) {
    status = _VekModuleInitializeAdminQ(adapter, hw->aq.num_asq_entries);
    if (status != VEK_SUCCESS) return status;
  }
  if (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) {
    iface->CurrentTxQueue = 0;
    iface->CurrentRxQueue = 0;
    // Carries on: an empty pool (an adapter never started) has nothing to
    // reset.
    (void)_VekResetAllTransmitBuffers(adapter);
    status = _VekModuleStartAdapter(adapter);
    // The current queues go back to 0 in any case; the first failure is the
    // result.
    status = _VekFirstFailure(status, _VekModuleSetCurrentTxQueue(adapter, 0));
    status = _VekFirstFailure(status, _VekModuleSetCurrentRxQueue(adapter, 0));
    return _VekFirstFailure(stopped, status);
  }
  return stopped;
}

VekStatus _VekQuarnResetAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  uint32_t type = 7;
  if (_VekModuleGetFlashProgrammingMode(adapter) == 1 && !iface->Hw.shared.pf_aq_initialized &&
      adapter->InitFlags != 0) {
    type = 5;
  }
  VekStatus status = _VekQuarnResetAdapterEx(adapter, type);
  iface->LoopbackSeid = 0;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Release                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReleaseAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  if (iface == nullptr) return VEK_SUCCESS;  // a set-up that failed left nothing
  QuarnHw* hw = &iface->Hw;
  const uint32_t mask = VEK_DEBUG_QUEUE_SETUP;
  if (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) {
    if (!hw->fpga) {
      if (adapter->InitFlags & 0x01000000u) {
        VekMaskedDebugPrint(mask, "Resetting link before release\n");
        LinkSettings settings = {};
        settings.Size = VEK_LINK_SETTINGS_SIZE;
        settings.AutoNegEnabled = 1;
        // Release carries on whatever the link answers: every step below
        // runs, and the record goes.
        uint32_t speeds = 0;
        (void)_VekModuleGetLinkCapabilities(adapter, &speeds);  // 0 asks for the default below
        settings.AutoNegAdvertisedSpeedDuplex = speeds != 0 ? speeds : 0x8000;
        settings.AutoNegAdvertisedFlowControl = 0;
        (void)_VekModuleGetFecMode(adapter, &settings.FecMode);  // teardown: release goes on
        (void)_VekModuleResetLink(adapter, &settings, nullptr);  // teardown: release goes on
        VekMaskedDebugPrint(mask, "Link reset done.\n");
      } else {
        _VekQuarnSetLoopbackMode(adapter, 0);
      }
    }
    VekMaskedDebugPrint(mask, "Stopping adapter\n");
    (void)_VekModuleStopAdapter(adapter);  // teardown: release goes on
    VekMaskedDebugPrint(mask, "Freeing tx/rx resources\n");
    (void)_VekQuarnFreeTransmitResources(adapter);  // teardown: release goes on
    (void)_VekQuarnFreeReceiveResources(adapter);   // teardown: release goes on
  }
  QUARN_FREE(iface->TxControl);
  iface->TxControl = nullptr;
  QUARN_FREE(iface->RxControl);
  iface->RxControl = nullptr;
  QUARN_FREE(iface->SwitchConfig);
  iface->SwitchConfig = nullptr;
  if (hw->hmc_state != 0) (void)quarn_shutdown_lan_hmc(hw);  // teardown: release goes on
  if (iface->AqUp) {
    VekMaskedDebugPrint(mask, "Shutting down AQ\n");
    (void)_VekModuleShutdownAdminQ(adapter);  // teardown: release goes on
  }
  // The framework destroys the CSR-window lock with the record.
  VekMaskedDebugPrint(mask, "Unmapping register set\n");
  VekMaskedDebugPrint(mask, "Unmapping Msi-x BAR\n");
  VekMaskedDebugPrint(mask, "Unmapping flash BAR\n");
  VekMaskedDebugPrint(mask, "Freeing PE SC structure\n");
  VekMaskedDebugPrint(mask, "Freeing Adapter Interface\n");
  UndoSetUp(adapter);
  return VEK_SUCCESS;
}
