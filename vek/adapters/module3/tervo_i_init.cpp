// Setting up a module-3 adapter: the private block, the MacType, the
// register window, the operation table, the hardware code, the flash
// address and the queue records; start, stop, reset and release; the
// register-access switch and the mapping helpers.

#include <string.h>

#include "vek/adapters/module3/module3.h"

TervoAdapterInterface* _VekTervoInterface(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  return adapter != nullptr ? static_cast<TervoAdapterInterface*>(adapter->ModuleBlock) : nullptr;
}

TervoHw* _VekTervoHw(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block != nullptr ? &block->Hw : nullptr;
}

uint32_t _VekTervoRegisterWindowSize(uint64_t macType) {
  return macType < TERVO_MACTYPE_TA05 ? 0x20000u : 0x40000u;
}

bool _VekTervoIsVirtualFunction(uint16_t deviceId) {
  // The virtual-function ids of ta02 and ta04.
  const TervoDevice* row = tervo_find_device(deviceId);
  return row != nullptr && (row->MacType == TERVO_MAC_TA02_VF || row->MacType == TERVO_MAC_TA04_VF);
}

/* ------------------------------------------------------------------------ */
/* Mapping                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoTestRegisterAccess(AdapterStructure* adapter) {
  uint32_t value = 0;
  VekStatus status = _VekTervoReadMacRegister32(adapter, TERVO_STATUS, &value);
  if (status == VEK_SUCCESS && value == TERVO_REG_GONE) {
    VekMaskedDebugPrint(0x200,
                        "_VekTervoTestRegisterAccess: Cannot access to registers - the read "
                        "register value is 0x%X\n",
                        value);
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

void _VekTervoGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* mapped,
                               uint64_t* physical) {
  *physical = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  if (*mapped != 0 || *physical == 0) return;
  uint32_t length = _VekTervoRegisterWindowSize(adapter->MacType);
  uint64_t address = 0;
  if (VekMmapAddress(&address, *physical, &length) != VEK_SUCCESS) {
    *mapped = 0;
    *physical = 0;
    return;
  }
  *mapped = address;
  adapter->RegisterWindow = address;
  adapter->RegisterWindowPhysical = *physical;
  if (_VekTervoTestRegisterAccess(adapter) != VEK_SUCCESS) {
    (void)VekUnmapAddress(address, *physical, _VekTervoRegisterWindowSize(adapter->MacType));
    *mapped = 0;
    *physical = 0;
  }
}

void _VekTervoGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device) {
  uint64_t physical;
  if (adapter->MacType == TERVO_MACTYPE_TA01) {
    physical = VekGetMemoryResource(device, 2, VEK_RESOURCE_MEMORY);
    if (physical == 0) physical = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  } else {
    physical = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  }
  adapter->MsixTablePhysical = physical;
  if (physical == 0) return;
  uint32_t length = 0x4000;
  uint64_t mapped = 0;
  if (VekMmapAddress(&mapped, physical, &length) == VEK_SUCCESS) adapter->MsixTable = mapped;
}

VekStatus _VekTervoStoreFlashAddress(AdapterStructure* adapter, VEK_DEVICE* device) {
  uint64_t address = 0;
  if (adapter->MacType == TERVO_MACTYPE_TA01) {
    address = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  } else if (adapter->MacType == TERVO_MACTYPE_TA02 || adapter->MacType == TERVO_MACTYPE_TA04) {
    if (_VekReadMacReg(adapter, 0x110F4) & 0x2700)
      address = adapter->RegisterWindowPhysical + 0x20000;
  } else if (adapter->MacType >= TERVO_MACTYPE_TA05 && adapter->MacType <= TERVO_MACTYPE_TA07) {
    if (_VekReadMacReg(adapter, 0x11048) & 0x1C4)
      address = adapter->RegisterWindowPhysical + 0x40000;
  }
  adapter->Flash.FlashAddress = address;
  VekMaskedDebugPrint(0x80200, "Flash Physical Address: %08X'%08X\n",
                      static_cast<uint32_t>(address >> 32), static_cast<uint32_t>(address));
  return address != 0 ? VEK_SUCCESS : VEK_FLASH_DOES_NOT_EXIST;
}

/* ------------------------------------------------------------------------ */
/* Initialise                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  (void)location;
  VekMaskedDebugPrint(0x10200, "Entering _VekTervoInitializeAdapter\n");
  if (handle == nullptr || device == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t flags = initFlags;
  if (_VekTervoIsVirtualFunction(adapter->DeviceId)) flags &= 0xFF;
  if ((flags & 0x6) == 0x6) return VEK_INVALID_PARAMETER;

  TervoAdapterInterface* block =
      static_cast<TervoAdapterInterface*>(TERVO_ALLOCATE(sizeof(TervoAdapterInterface)));
  if (block == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  memset(block, 0, sizeof(*block));
  adapter->ModuleBlock = block;
  adapter->InitFlags = flags;
  if (!_VekTervoSetMacTypeFromPci(adapter)) return VEK_ADAPTER_INIT_FAILED;
  if (flags & VEK_ADAPTER_INIT_COMMAND_REGISTER)
    (void)_VekSetUpCommandRegister(&adapter->Location, 1);

  uint64_t mapped = adapter->RegisterWindow, physical = 0;
  if (flags & VEK_ADAPTER_INIT_CSR_WINDOW) {
    VekMaskedDebugPrint(0x200, "Access to the CSR via PCI I/O Configuration Space is forced\n");
  } else {
    _VekTervoGetMemoryAddress(adapter, device, &mapped, &physical);
    adapter->RegisterWindow = mapped;
    adapter->RegisterWindowPhysical = physical;
  }
  if (adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(0x200,
                        "Device could not get mapped memory address or access CSR via PCI I/O was "
                        "forced\n");
    flags = (flags | VEK_ADAPTER_INIT_CSR_WINDOW) & ~VEK_ADAPTER_INIT_IO_BAR;
    adapter->InitFlags = flags;
    (void)_VekTervoInitAdapterFunctions(adapter);
    if (!_VekModuleIsPciCsrSupported(adapter)) return VEK_ADAPTER_INIT_FAILED;
  }
  if ((flags & VEK_ADAPTER_INIT_CSR_WINDOW) == 0) {
    VekMaskedDebugPrint(0x200, "Hardware physical address: 0x%08x'%08x\n",
                        static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
                        static_cast<uint32_t>(adapter->RegisterWindowPhysical));
    _VekTervoGetMsixAddress(adapter, device);
    (void)_VekGenericGetIoAddress(adapter, device, &adapter->IoBase);
    VekMaskedDebugPrint(0x200, "Hardware Port I/O address: 0x%04x\n", adapter->IoBase);
  }
  (void)_VekTervoInitAdapterFunctions(adapter);
  memset(block->Statistics, 0, sizeof(block->Statistics));
  if (adapter->MacType > TERVO_MACTYPE_TA02 &&
      (flags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH))) {
    flags |= VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
    adapter->InitFlags = flags;
  }

  TervoHw* hw = &block->Hw;
  memset(hw, 0, sizeof(*hw));
  hw->hw_addr = adapter->RegisterWindow;
  hw->back = adapter;
  hw->device_id = adapter->DeviceId;
  hw->vendor_id = adapter->VendorId;
  hw->subsystem_device_id = adapter->SubsystemId;
  hw->subsystem_vendor_id = adapter->SubsystemVendorId;
  hw->revision_id = adapter->RevisionId;
  hw->adapter_stopped = 1;
  hw->fc.disable_fc_autoneg = 1;
  hw->phy.smart_speed = 2;
  hw->phy_reset_allowed = 1;
  (void)tervo_init_shared_code(hw);
  if (hw->phy.ops.init != nullptr) (void)hw->phy.ops.init(hw);
  tervo_init_mbx_params_pf(hw);
  hw->eeprom.semaphore_delay = 0;
  hw->allow_unsupported_sfp = 1;

  if (flags & VEK_ADAPTER_INIT_FLASH) {
    if (adapter->MacType == TERVO_MACTYPE_TA04) {
      uint32_t first = _VekReadMacReg(adapter, 0x5010);
      // A probe: the read back decides whether the register took it.
      (void)_VekModuleWriteMacRegister32(adapter, 0x5010, ~first);
      if (_VekReadMacReg(adapter, 0x5010) != first) {
        hw->mac.reg_5010_writable = 1;
        // The open carries on with the probed register put back as best it can.
        (void)_VekModuleWriteMacRegister32(adapter, 0x5010, first);
      }
    }
    _VekTervoSetupDefaultLinkSettings(adapter, &adapter->Link);
    memset(&adapter->Flash, 0, sizeof(adapter->Flash));
    (void)_VekTervoStoreFlashAddress(adapter, device);
    VekMaskedDebugPrint(0x200, "Mapping the flash\n");
    _VekTervoSetFlashDetectRegisters(adapter);
    (void)_VekTervoMapAndIdFlash(adapter);
  } else {
    _VekTervoSetupDefaultLinkSettings(adapter, &adapter->Link);
    memset(&adapter->Flash, 0, sizeof(adapter->Flash));
    (void)_VekTervoStoreFlashAddress(adapter, device);
  }

  block->TxQueueCount = tervo_get_num_of_tx_queues(hw);
  block->RxQueueCount = tervo_get_num_of_rx_queues(hw);
  VekMaskedDebugPrint(0x200, "Queue Counts: Tx = %d, Rx = %d\n", block->TxQueueCount,
                      block->RxQueueCount);
  // The queue records are used without further tests by the test traffic:
  // an adapter without them does not come up.
  if (block->TxQueueCount != 0) {
    block->TxQueues = static_cast<TervoTxControlStructure*>(TERVO_ALLOCATE(
        block->TxQueueCount * static_cast<uint32_t>(sizeof(TervoTxControlStructure))));
    if (block->TxQueues == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  if (block->RxQueueCount != 0) {
    block->RxQueues = static_cast<TervoRxControlStructure*>(TERVO_ALLOCATE(
        block->RxQueueCount * static_cast<uint32_t>(sizeof(TervoRxControlStructure))));
    if (block->RxQueues == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  block->TxPacketBufferCount = 0;
  block->RxPacketBufferCount = 0;
  bool ta01 = adapter->MacType == TERVO_MACTYPE_TA01;
  block->TxPacketBufferSize = ta01 ? 0x50000 : 0x28000;
  if (adapter->MacType > TERVO_MACTYPE_TA02) block->RxPacketBufferSize = 0x60000;
  block->TxDescriptorCacheSize = ta01 ? block->TxQueueCount * 1024 : 0x14000;
  block->RxDescriptorCacheSize = ta01 ? block->RxQueueCount * 1024 : 0x870;
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  adapter->LargestTransferSize = largest < 0x4000 ? largest : 0x4000;

  if (flags & VEK_ADAPTER_INIT_TX_RX) {
    (void)_VekTervoSetDriverLoadedBit(adapter, 1);
    (void)tervo_set_phy_power(hw, true);
    (void)_VekTervoInitializeOffloadCapabilities(adapter);
    (void)_VekTervoInitOffloadDefaults(adapter);
  } else {
    (void)_VekTervoInitializeOffloadCapabilities(adapter);
  }
  _VekTervoIcspDetectRegister(adapter);
  if (adapter->MacType == TERVO_MACTYPE_TA06 || adapter->MacType == TERVO_MACTYPE_TA07)
    adapter->SocDevice = 1;
  (void)tervo_get_bus_info(hw);
  // The register probe once more, on the road the adapter now uses: a
  // device that went away during the set-up does not open as a working
  // adapter.
  if (tervo_removed(hw)) {
    VekMaskedDebugPrint(0x200, "Cannot access to registers - the device no longer answers\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Start, stop, reset, release                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoStartAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  TervoHw* hw = &block->Hw;
  if (!hw->adapter_stopped) return VEK_SUCCESS;
  int32_t started = tervo_start_hw(hw);
  bool txrx = (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0;
  if (txrx) {
    VekStatus status = _VekTervoAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "VekTervoStartAdapter failed to allocate TX resources\n");
      return status;
    }
    status = _VekTervoAllocateReceiveResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "VekTervoStartAdapter failed to allocate RX resources\n");
      return status;
    }
    VekMaskedDebugPrint(0x800,
                        "Setting up tx/rx resources and programming HW descriptor ring "
                        "locations\n");
    status = _VekTervoSetupTxRxResources(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x800, "VekTervoStartAdapter setup TX and RX resources failed\n");
      return status;
    }
  }
  // A hardware start that failed (its flow-control set-up refused) skips the
  // register set-up and is the caller's failure; an empty start slot is not.
  bool failed = started != TERVO_SUCCESS && started != TERVO_NOT_IMPLEMENTED;
  if (started != TERVO_SUCCESS || !txrx) {
    VekMaskedDebugPrint(0x800, "Skipping TX/RX register setup.\n");
    if (tervo_removed(hw)) return VEK_CANNOT_ACCESS_REGISTERS;
    return failed ? VEK_CONFIGURATION_FAILED : VEK_SUCCESS;
  }
  (void)_VekTervoSetNumberOfTxPB(handle, block->TxPacketBufferCount);
  (void)_VekTervoSetNumberOfRxPB(handle, block->RxPacketBufferCount);
  VekMaskedDebugPrint(0x800, "Setup tx and rx defaults\n");
  VekStatus status = _VekTervoSetupTxDefaults(handle);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(0x800, "VekTervoSetupTxDefaults failed\n");
  status = _VekTervoSetupRxDefaults(handle);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(0x800, "VekTervoSetupRxDefaults failed\n");
  // Nothing of the start reached a controller that went away on the way.
  if (tervo_removed(hw)) return VEK_CANNOT_ACCESS_REGISTERS;
  return status;
}

// The stop is done once the bus master is off; a master that keeps its
// requests pending (the hardware code's -12) is a stop that failed.
VekStatus _VekTervoStopAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  int32_t stopped = tervo_stop_adapter(_VekTervoHw(handle));
  if (stopped == TERVO_SUCCESS || stopped == TERVO_NOT_IMPLEMENTED) return VEK_SUCCESS;
  return VEK_ADAPTER_STOP_FAILED;
}

VekStatus _VekTervoVfResetAdapter(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekTervoAnswered(VekAdapterHandle handle, VekStatus status) {
  if (status != VEK_SUCCESS || !VEK_HANDLE_VALID(handle)) return status;
  return tervo_answered(_VekTervoHw(handle), TERVO_SUCCESS) == TERVO_SUCCESS
             ? VEK_SUCCESS
             : VEK_CANNOT_ACCESS_REGISTERS;
}

bool _VekTervoResetFailed(int32_t reset) {
  return reset == TERVO_ERR_MASTER_REQUESTS_PENDING || reset == TERVO_ERR_RESET_FAILED ||
         reset == TERVO_ERR_SWFW_SYNC || reset == TERVO_ERR_OVERTEMP || reset == TERVO_ERR_REMOVED;
}

VekStatus _VekTervoResetAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  TervoHw* hw = &block->Hw;
  if (VekGetMacType(handle) <= TERVO_MACTYPE_TA02) {
    VekStatus written =
        _VekModuleWriteMacRegister32(handle, TERVO_CTRL, _VekReadMacReg(handle, TERVO_CTRL) | 0x8);
    if (written != VEK_SUCCESS) return written;
    VekDelayMilliseconds(1);
    for (int i = 0; i < 10; ++i) {
      VekDelayMicroseconds(1);
      if ((_VekReadMacReg(handle, TERVO_CTRL) & 0x8) == 0) break;
    }
    VekDelayMilliseconds(50);
    (void)_VekTervoDetectPhy(handle);
  }
  hw->phy.reset_requested = 1;
  hw->phy_reset_allowed = _VekModuleCheckIfPhyResetIsBlocked(handle) ? 0 : 1;
  int32_t reset = tervo_reset_hw(hw);
  if (hw->phy.type == TERVO_PHY_EXT_10GT)
    (void)tervo_setup_phy_link_speed(hw, TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL,
                                     false);
  hw->phy.reset_requested = 0;
  if (hw->mac.fixed_link) VekDelayMilliseconds(1000);
  (void)_VekTervoResetAllTransmitBuffers(handle);
  adapter->OffloadMode = 0x50;
  (void)_VekModuleSetCurrentTxQueue(handle, 0);
  (void)_VekModuleSetCurrentRxQueue(handle, 0);
  if (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) (void)_VekTervoSetDriverLoadedBit(handle, 1);
  block->CurrentTxQueue = 0;
  block->CurrentRxQueue = 0;
  block->TxPacketBufferCount = 0;
  block->RxPacketBufferCount = 0;
  bool ta01 = adapter->MacType == TERVO_MACTYPE_TA01;
  block->TxPacketBufferSize = ta01 ? 0x50000 : 0x28000;
  block->RxPacketBufferSize = adapter->MacType <= TERVO_MACTYPE_TA02 ? 0x80000 : 0x60000;
  adapter->HardwareInitialized = 0;
  VekStatus status = _VekModuleStartAdapter(handle);
  _VekTervoSetupDefaultLinkSettings(handle, &adapter->Link);
  (void)_VekTervoSetLoopbackMode(handle, &adapter->Link);
  if (VekGetOffloadCapabilities(handle) & 0x70000000)
    (void)_VekModuleEnableDoubleVlanTag(handle, 0);
  // The MAC reset's own failures (the stop, the reset bits that never clear,
  // the semaphore in front of them, a PHY too hot to reset) come first; the
  // rest of the sequence has run all the same.
  if (_VekTervoResetFailed(reset)) return VEK_ADAPTER_RESET_FAILED;
  // A controller that went away on the way was not reset, nor started.
  if (tervo_removed(hw)) return VEK_ADAPTER_RESET_FAILED;
  return status;
}

VekStatus _VekTervoReleaseAdapter(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr) return VEK_SUCCESS;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block != nullptr && (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX)) {
    VekMaskedDebugPrint(0x400, "Stopping adapter\n");
    (void)_VekTervoStopAdapter(handle);
    VekDelayMilliseconds(10);
    VekMaskedDebugPrint(0x400, "Resetting adapter\n");
    (void)_VekModuleResetAdapter(handle);
    (void)_VekTervoSetDriverLoadedBit(handle, 0);
  }
  VekMaskedDebugPrint(0x400, "Freeing tx/rx resources\n");
  if (block != nullptr) {
    (void)_VekTervoFreeTransmitResources(handle);
    (void)_VekTervoFreeReceiveResources(handle);
    _VekTervoReleaseTestResources(handle);
    if (block->TxQueues != nullptr) {
      TERVO_FREE(block->TxQueues);
      block->TxQueues = nullptr;
    }
    if (block->RxQueues != nullptr) {
      TERVO_FREE(block->RxQueues);
      block->RxQueues = nullptr;
    }
  }
  VekMaskedDebugPrint(0x400, "Unmapping register set\n");
  if (adapter->RegisterWindow != 0) {
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                          _VekTervoRegisterWindowSize(adapter->MacType));
    adapter->RegisterWindow = 0;
  }
  if (adapter->MsixTable != 0) {
    (void)VekUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, 0x4000);
    adapter->MsixTable = 0;
  }
  VekMaskedDebugPrint(0x400, "Unmapping flash BAR\n");
  if (adapter->Flash.FlashWindow != 0) {
    (void)VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                          adapter->Flash.FlashSize);
    adapter->Flash.FlashWindow = 0;
  }
  _VekTervoReleaseIpSecAssociations(handle);
  VekMaskedDebugPrint(0x400, "Freeing Adapter Interface\n");
  if (block != nullptr) {
    TERVO_FREE(block);
    adapter->ModuleBlock = nullptr;
  }
  // Nobody holds the window's lock between register accesses: it is
  // destroyed, not unlocked, once it exists.
  if (adapter->Csr.Created) {
    (void)VekFreeSpinLock(&adapter->Csr.Lock);
    adapter->Csr.Created = 0;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Register access mode and the register window                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr) return VEK_NOT_IMPLEMENTED;
  if (registerMode == 1) {
    adapter->Functions.ReadMacRegister32 = _VekTervoReadMacRegisterIo32;
    adapter->Functions.WriteMacRegister32 = _VekTervoWriteMacRegisterIo32;
  } else {
    adapter->Functions.ReadMacRegister32 = _VekTervoReadMacRegister32;
    adapter->Functions.WriteMacRegister32 = _VekTervoWriteMacRegister32;
  }
  return flashMode == 1 ? VEK_NOT_IMPLEMENTED : VEK_SUCCESS;
}

uint64_t _VekTervoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (physicalAddress != nullptr) *physicalAddress = adapter->RegisterWindowPhysical;
  return adapter->RegisterWindow;
}

uint16_t _VekTervoGetRegisterSetIoAddress(VekAdapterHandle handle) {
  return _VekHandleToStructurePtr(handle)->IoBase;
}

VekStatus _VekTervoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (offset >= _VekTervoRegisterWindowSize(adapter->MacType)) return VEK_INVALID_MAC_REGISTER;
  *value = VekReadRegister32(adapter->RegisterWindow + offset);
  return VEK_SUCCESS;
}

VekStatus _VekTervoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (offset >= _VekTervoRegisterWindowSize(adapter->MacType)) return VEK_INVALID_MAC_REGISTER;
  (void)VekWriteRegister32(adapter->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->IoBase == 0) return VEK_IO_FAILURE;
  if (offset >= _VekTervoRegisterWindowSize(adapter->MacType)) return VEK_INVALID_MAC_REGISTER;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  (void)VekWritePort32(adapter->IoBase, offset);
  *value = VekReadPort32(static_cast<uint16_t>(adapter->IoBase + 4));
  return VEK_SUCCESS;
}

VekStatus _VekTervoWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->IoBase == 0) return VEK_IO_FAILURE;
  if (offset >= _VekTervoRegisterWindowSize(adapter->MacType)) return VEK_INVALID_MAC_REGISTER;
  (void)VekWritePort32(adapter->IoBase, offset);
  (void)VekWritePort32(static_cast<uint16_t>(adapter->IoBase + 4), value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoConfigurePciCsr(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->MacType <= TERVO_MACTYPE_TA02) return VEK_RESOURCE_UNAVAILABLE;
  VekMaskedDebugPrint(
      0x200, "Configure registers for Access to the CSR via PCI I/O Configuration Space\n");
  adapter->Csr.AddressRegister = 38 * 4;
  adapter->Csr.DataRegister = 39 * 4;
  adapter->Csr.EnableMask = 0x80000000;
  if (!adapter->Csr.Created) {
    (void)VekInitializeSpinLock(&adapter->Csr.Lock);
    adapter->Csr.Created = 1;
  }
  return VEK_SUCCESS;
}

uint8_t _VekTervoIsPciCsrSupported(VekAdapterHandle handle) {
  VekMaskedDebugPrint(0x200,
                      "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n");
  if (_VekTervoConfigurePciCsr(handle) != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x200, "Access to CSR vis I/O PCI is not supported for this device\n");
    return 0;
  }
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t value = 0x19;
  VekMaskedDebugPrint(0x200, "Set #%08x in #%08x CSR reg\n", value, TERVO_EERD);
  if (adapter->Functions.WriteMacRegister32 == nullptr ||
      adapter->Functions.WriteMacRegister32(handle, TERVO_EERD, value) != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config WR error #%08x\n", value);
    return 0;
  }
  value = 0;
  VekStatus status = adapter->Functions.ReadMacRegister32 != nullptr
                         ? adapter->Functions.ReadMacRegister32(handle, TERVO_EERD, &value)
                         : VEK_NOT_IMPLEMENTED;
  VekMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config #%08X\n", value);
  if (status != VEK_SUCCESS || (value & 0x3) != 2) {
    VekMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config RD error #%08x\n", value);
    return 0;
  }
  uint32_t second = (((value >> 16) * 4) + 8) | 1;
  if (adapter->Functions.WriteMacRegister32(handle, TERVO_EERD, second) != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Config Word 2 WR error #%08x\n", second);
    return 0;
  }
  value = 0;
  status = adapter->Functions.ReadMacRegister32(handle, TERVO_EERD, &value);
  if (status == VEK_SUCCESS && (value & 0x3) == 2) return 1;
  VekMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Config Word 2 RD error (#%08x)\n", value);
  return 0;
}
