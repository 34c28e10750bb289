// Module 2's adapter layer: the operation table, adapter set-up, start,
// stop, reset and release, register access in memory and I/O form, the
// flash window, link, PHY, EEPROM and the small operations.

#include <string.h>

#include "vek/adapters/module2/module2.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

const uint32_t kFlashIdWindow = 0x5556;  // the identification writes at 0x5555
const uint32_t kDefaultFlashWindow = 0x10000;

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

uint32_t Rd(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

// Best effort: a write the controller did not take shows in the all-ones
// reads that follow.
void Wr(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(handle, offset, value);
}

// A 32-bit register lies wholly inside the window.
bool RegisterInWindow(uint32_t offset) {
  return offset % 4 == 0 && offset <= PONDO_WINDOW_SIZE - 4;
}

// Gives up what an initialisation that failed before the operation table
// was filled holds: with no release operation, nothing else would.
void DropEarly(AdapterStructure* adapter, bool mapped) {
  if (mapped && adapter->RegisterWindow != 0) {
    // Teardown: the window is given up whatever the unmap says.
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                          PONDO_WINDOW_SIZE);
    adapter->RegisterWindow = 0;
    adapter->RegisterWindowPhysical = 0;
  }
  _VekPondoFree(adapter->ModuleBlock, __LINE__);
  adapter->ModuleBlock = nullptr;
}

void UnmapFlash(AdapterStructure* adapter) {
  if (adapter->Flash.FlashWindow == 0) return;
  // Teardown: the window is given up whatever the unmap says.
  (void)VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                        adapter->Flash.FlashSize);
  adapter->Flash.FlashWindow = 0;
}

}  // namespace

PondoAdapterInterface* _VekPondoInterface(VekAdapterHandle handle) {
  if (handle == nullptr) return nullptr;
  return static_cast<PondoAdapterInterface*>(handle->ModuleBlock);
}

PondoHw* _VekPondoHw(VekAdapterHandle handle) {
  PondoAdapterInterface* block = _VekPondoInterface(handle);
  return block != nullptr ? &block->Hw : nullptr;
}

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

namespace {

#define ROW(operation, when, fn) VEK_OPERATION_ROW(operation, when, fn)
#define EMPTY(operation, when) VEK_OPERATION_EMPTY(operation, when)

// The table, in the order the slots are filled; the register access
// follows the set-up flags' register mode.
const VekOperationRow kOperationRows[] = {
    ROW(InitializeAdapter, nullptr, _VekPondoInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekPondoReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekPondoStartAdapter),
    ROW(StopAdapter, nullptr, _VekPondoStopAdapter),
    ROW(ResetAdapter, nullptr, _VekPondoResetAdapter),
    ROW(SetIoMode, nullptr, _VekPondoSetIoMode),
    ROW(ToggleAdapterLed, nullptr, _VekPondoToggleAdapterLed),
    ROW(InitAdapterFunctions, nullptr, _VekPondoInitAdapterFunctions),
    ROW(GetAdapterFamily, nullptr, _VekPondoGetAdapterFamily),

    ROW(GetRegisterSetAddress, nullptr, _VekPondoGetRegisterSetAddress),
    ROW(GetRegisterSetIoAddress, nullptr, _VekPondoGetRegisterSetIoAddress),
    ROW(ReadMacRegister32, _VekWhenIoBar, _VekPondoReadMacRegisterIo32),
    ROW(WriteMacRegister32, _VekWhenIoBar, _VekPondoWriteMacRegisterIo32),
    ROW(ReadMacRegister32, _VekWhenMemoryBar, _VekPondoReadMacRegister32),
    ROW(WriteMacRegister32, _VekWhenMemoryBar, _VekPondoWriteMacRegister32),
    // No 8- or 16-bit register access on this family.
    EMPTY(ReadMacRegister16, nullptr),
    EMPTY(ReadMacRegister8, nullptr),
    EMPTY(WriteMacRegister16, nullptr),
    EMPTY(WriteMacRegister8, nullptr),

    ROW(GetPhyAddress, nullptr, _VekPondoGetPhyAddress),
    ROW(GetPhyId, nullptr, _VekPondoGetPhyId),
    ROW(ReadPhyRegister16, nullptr, _VekPondoReadPhyRegister16),
    ROW(ReadPhyRegister16Ex, nullptr, _VekGenericReadPhyRegister16Ex),
    ROW(WritePhyRegister16, nullptr, _VekPondoWritePhyRegister16),
    ROW(WritePhyRegister16Ex, nullptr, _VekGenericWritePhyRegister16Ex),
    ROW(SetPhyDevice, nullptr, _VekPondoSetPhyDevice),

    ROW(AllocateTransmitResources, nullptr, _VekPondoAllocateTransmitResources),
    ROW(AllocateReceiveResources, nullptr, _VekPondoAllocateReceiveResources),
    ROW(FreeTransmitResources, nullptr, _VekPondoFreeTransmitResources),
    ROW(FreeReceiveResources, nullptr, _VekPondoFreeReceiveResources),
    ROW(SetTransmitUnit, nullptr, _VekPondoSetTransmitUnit),
    ROW(SetReceiveUnit, nullptr, _VekPondoSetReceiveUnit),
    ROW(SetInterrupts, nullptr, _VekPondoSetInterrupts),
    ROW(SetStoreBadPacket, nullptr, _VekPondoSetStoreBadPacket),

    ROW(TransmitDataOnQueue, nullptr, _VekPondoTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, nullptr, _VekPondoTransmitDataOnQueueAndConfirm),
    ROW(TransmitDescriptorOnQueue, nullptr, _VekPondoTransmitDescriptorOnQueue),
    ROW(ReceiveDataOnQueue, nullptr, _VekPondoReceiveDataOnQueue),
    ROW(ReceiveDataAndDescriptorOnQueue, nullptr, _VekPondoReceiveDataAndDescriptorOnQueue),
    ROW(GetTransmitResourceCountOnQueue, nullptr, _VekPondoGetTransmitResourceCountOnQueue),
    ROW(GetReceiveResourceCountOnQueue, nullptr, _VekPondoGetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, nullptr, _VekPondoTransmitDataAndDescriptorOnQueue),
    ROW(GetRxControlStructure, nullptr, _VekPondoGetRxControlStructure),
    ROW(GetTxControlStructure, nullptr, _VekPondoGetTxControlStructure),
    ROW(GetTxResourceAllocationAmount, nullptr, _VekPondoGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, nullptr, _VekPondoGetRxResourceAllocationAmount),
    ROW(LoadPackets, nullptr, _VekPondoLoadPackets),
    ROW(TransmitPackets, nullptr, _VekPondoTransmitPackets),

    ROW(ResetLink, nullptr, _VekPondoResetLink),
    ROW(GetLinkState, nullptr, _VekPondoGetLinkState),
    ROW(GetLinkSettings, nullptr, _VekPondoGetLinkSettings),
    ROW(GetFlowControlPauseTime, nullptr, _VekPondoGetFlowControlPauseTime),
    ROW(SetFlowControlPauseTime, nullptr, _VekPondoSetFlowControlPauseTime),
    ROW(GetLinkCapabilities, nullptr, _VekPondoGetLinkCapabilities),
    ROW(HasLinkChanged, nullptr, _VekPondoHasLinkChanged),

    ROW(ReadAdapterMacAddress, nullptr, _VekPondoReadAdapterMacAddress),
    ROW(GetEepromSize, nullptr, _VekPondoGetEepromSize),
    ROW(ReadEeprom16, nullptr, _VekPondoReadEeprom16),
    ROW(WriteEeprom16, nullptr, _VekPondoWriteEeprom16),
    ROW(UpdateEepromChecksum, nullptr, _VekPondoUpdateEepromChecksum),
    ROW(CalculateEepromChecksum, nullptr, _VekPondoCalculateEepromChecksum),
    ROW(WriteEepromImage, nullptr, _VekPondoWriteEepromImage),
    ROW(WriteEepromImageToBuffer, nullptr, _VekGenericWriteEepromImageToBuffer),

    ROW(GetFlashAddress, nullptr, _VekPondoGetFlashAddress),
    ROW(ReadFlash32, nullptr, VekMemReadFlash32),
    ROW(ReadFlash16, nullptr, VekMemReadFlash16),
    ROW(ReadFlash8, nullptr, VekMemReadFlash8),
    ROW(FlashWriteEnable, nullptr, _VekPondoEnableFlashWrites),
    ROW(FlashWriteDisable, nullptr, _VekPondoDisableFlashWrites),
    ROW(WriteFlash32, nullptr, VekMemWriteFlash32),
    ROW(WriteFlash16, nullptr, VekMemWriteFlash16),
    ROW(WriteFlash8, nullptr, VekMemWriteFlash8),
    ROW(EraseFlashImage, nullptr, _VekPondoEraseFlashImage),
    ROW(WriteFlashImage, nullptr, _VekPondoWriteFlashImage),
    ROW(VerifyFlash, nullptr, _VekVerifyFlash),
    ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),

    ROW(GetAdapterStatistics, nullptr, _VekPondoGetAdapterStatistics),
    ROW(ClearAdapterStatistics, nullptr, _VekPondoClearAdapterStatistics),
    ROW(UpdateTxRxStatistics, nullptr, _VekPondoUpdateTxRxStatistics),
    ROW(GetHwStatFailures, nullptr, _VekPondoGetHwStatFailures),
    ROW(GetMediaType, nullptr, _VekPondoGetMediaType),

    ROW(GetFifoSize, nullptr, _VekPondoGetFifoSize),
    ROW(ReadFifo32, nullptr, _VekPondoReadFifo32),
    ROW(GetFifoRange, nullptr, _VekPondoGetFifoRange),

    EMPTY(GetFlashSize, nullptr),
    EMPTY(GetFlashChipId, nullptr),
    EMPTY(GetFlashChipIdString, nullptr),
    EMPTY(GetFlashWritePercentage, nullptr),
    EMPTY(GetRxControlStructureForQueue, nullptr),
    EMPTY(GetTxControlStructureForQueue, nullptr),
};

#undef ROW
#undef EMPTY

}  // namespace

VekStatus _VekPondoFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags) {
  VekFillContext context = _VekFillContextOf(adapter, initFlags);
  _VekApplyOperationRows(adapter, &context, kOperationRows);
  return VEK_SUCCESS;
}

VekStatus _VekPondoInitAdapterFunctions(VekAdapterHandle handle) {
  if (handle == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekPondoFillAdapterFunctions(handle, handle->InitFlags);
}

VekStatus _VekPondoSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode) {
  (void)flashMode;  // one flash access form on this family
  return _VekSetBarIoMode(handle, registerMode, _VekPondoFillAdapterFunctions);
}

uint32_t _VekPondoGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return PONDO_FAMILY;
}

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

uint64_t _VekPondoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  if (!Valid(handle)) {
    if (physicalAddress != nullptr) *physicalAddress = 0;
    return 0;
  }
  if (physicalAddress != nullptr) *physicalAddress = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

uint16_t _VekPondoGetRegisterSetIoAddress(VekAdapterHandle handle) {
  return Valid(handle) ? handle->IoBase : 0;
}

VekStatus _VekPondoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (!RegisterInWindow(offset)) return VEK_INVALID_MAC_REGISTER;
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}

VekStatus _VekPondoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!RegisterInWindow(offset)) return VEK_INVALID_MAC_REGISTER;
  VekWriteRegister32(handle->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

// The I/O form: the register offset goes to the port at the base, the value
// through the port at base + 4.
VekStatus _VekPondoReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (!RegisterInWindow(offset)) return VEK_INVALID_MAC_REGISTER;
  if (handle->IoBase == 0) return VEK_IO_FAILURE;
  VekWritePort32(handle->IoBase, offset);
  *value = VekReadPort32(static_cast<uint16_t>(handle->IoBase + 4));
  return VEK_SUCCESS;
}

VekStatus _VekPondoWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!RegisterInWindow(offset)) return VEK_INVALID_MAC_REGISTER;
  if (handle->IoBase == 0) return VEK_IO_FAILURE;
  VekWritePort32(handle->IoBase, offset);
  VekWritePort32(static_cast<uint16_t>(handle->IoBase + 4), value);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Set-up and life cycle                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoSetMacIdFromPci(AdapterStructure* adapter) {
  PondoHw* hw = _VekPondoHw(adapter);
  adapter->MacType = 0;
  if (hw != nullptr) hw->MacType = 0;
  if (pondo_find_device(adapter->DeviceId) == nullptr) return VEK_ADAPTER_INIT_FAILED;
  adapter->MacType = PONDO_MAC_TYPE;
  if (hw != nullptr) hw->MacType = 1;
  return VEK_SUCCESS;
}

void _VekPondoSetDefaultLinkSettings(AdapterStructure* adapter) {
  LinkSettings& link = adapter->Link;
  memset(&link, 0, sizeof(link));
  link.Size = VEK_LINK_SETTINGS_SIZE;
  link.AutoNegEnabled = 1;
  link.AutoNegAdvertisedSpeedDuplex = PONDO_SPEED_10G;
  link.AutoNegAdvertisedFlowControl = 0;
  link.ForcedSpeedDuplex = VEK_LINK_KEEP;
  link.LoopbackMode = 0;
}

VekStatus _VekPondoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY | PONDO_TRACE_INIT,
                      "Entering _VekPondoInitializeAdapter\n");
  if (handle == nullptr || device == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(*handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);

  auto* block =
      static_cast<PondoAdapterInterface*>(_VekPondoAllocate(PONDO_PRIVATE_BLOCK_BYTES, __LINE__));
  if (block == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  adapter->ModuleBlock = block;
  // The EEPROM word write reads back what it stored itself.
  adapter->EepromWritesReadBack = 1;
  if (_VekPondoSetMacIdFromPci(adapter) != VEK_SUCCESS) {
    DropEarly(adapter, false);
    return VEK_ADAPTER_INIT_FAILED;
  }

  if ((initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0 && location != nullptr) {
    VekStatus status = _VekSetUpCommandRegister(location, 1);
    if (status != VEK_SUCCESS) {
      DropEarly(adapter, false);
      return status;
    }
  }

  bool mappedHere = false;
  uint64_t physical = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  if (adapter->RegisterWindow == 0 && physical != 0) {
    uint64_t mapped = 0;
    uint32_t length = PONDO_WINDOW_SIZE;
    if (VekMmapAddress(&mapped, physical, &length) == VEK_SUCCESS && mapped != 0) {
      adapter->RegisterWindow = mapped;
      adapter->RegisterWindowPhysical = physical;
      mappedHere = true;
    }
  }
  VekMaskedDebugPrint(PONDO_TRACE_INIT, "Hardware physical address: 0x%08x'%08x\n",
                      static_cast<uint32_t>(physical >> 32), static_cast<uint32_t>(physical));
  VekStatus status = _VekGenericGetIoAddress(adapter, device, &adapter->IoBase);
  if (status != VEK_SUCCESS) {
    DropEarly(adapter, mappedHere);
    return status;
  }
  VekMaskedDebugPrint(PONDO_TRACE_INIT, "Hardware Port I/O address: 0x%04x\n", adapter->IoBase);
  adapter->Flash.FlashAddress = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  VekMaskedDebugPrint(PONDO_TRACE_INIT, "Flash physical address: 0x%08x'%08x\n",
                      static_cast<uint32_t>(adapter->Flash.FlashAddress >> 32),
                      static_cast<uint32_t>(adapter->Flash.FlashAddress));
  if (adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(PONDO_TRACE_INIT | PONDO_TRACE_ERROR,
                        "Register set address is NULL. Cannot continue init\n");
    DropEarly(adapter, mappedHere);
    return VEK_ADAPTER_INIT_FAILED;
  }

  // The filler comes first: the status read below goes through the slots.
  status = _VekPondoFillAdapterFunctions(adapter, initFlags);
  if (status != VEK_SUCCESS) {
    DropEarly(adapter, mappedHere);
    return status;
  }
  if ((Rd(adapter, PONDO_STATUS) & PONDO_STATUS_PCIX) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_INIT, "PCI-X mode detected - adapter is in PCI-X mode\n");
    adapter->PciX = 1;
  } else {
    VekMaskedDebugPrint(PONDO_TRACE_INIT,
                        "PCI-X mode is not detected - adapter is not in PCI-X mode\n");
  }

  if ((initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
    uint32_t value = 0;
    if (VekReadPciConfig32(adapter->Location, PONDO_PCI_DWORD39, &value) == VEK_SUCCESS &&
        (value & PONDO_PCI_DWORD39_BITS) != PONDO_PCI_DWORD39_BITS) {
      value = (value & 0xFF00FFFFu) | PONDO_PCI_DWORD39_BITS;
      VekMaskedDebugPrint(PONDO_TRACE_INIT, "Setting pci dword 0x39 = 0x%08x\n", value);
      status = VekWritePciConfig32(adapter->Location, PONDO_PCI_DWORD39, value);
      if (status != VEK_SUCCESS) return status;
    }
  }

  if ((initFlags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_TX_RX)) != 0) {
    uint32_t words = 0;
    if (_VekModuleGetEepromSize(adapter, &words) == VEK_SUCCESS) {
      adapter->Eeprom.SizeInWords = words;
      adapter->Eeprom.Kind = VEK_EEPROM_KIND_MICROWIRE;
    }
  }

  _VekPondoSetDefaultLinkSettings(adapter);
  PondoHw* hw = &block->Hw;
  hw->RegisterWindow = adapter->RegisterWindow;
  hw->AdapterStopped = 1;
  hw->Adapter = adapter;
  hw->FcType = adapter->Link.AutoNegAdvertisedFlowControl;

  if ((initFlags & VEK_ADAPTER_INIT_FLASH) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_INIT | PONDO_TRACE_FLASH, "Mapping the FLASH\n");
    // Carries on: an adapter whose flash cannot be mapped opens without it.
    (void)_VekPondoMapAndIdFlash(adapter);
  }

  memset(&block->Tx, 0, sizeof(block->Tx));
  memset(&block->Rx, 0, sizeof(block->Rx));
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  adapter->MaxPacketSize = largest < PONDO_BUFFER_BYTES ? largest : PONDO_BUFFER_BYTES;
  // A controller that left the bus during the set-up answers all ones:
  // nothing read from it is its own, and it does not open as working.
  if (!_VekPondoControllerAnswers(*handle)) {
    VekMaskedDebugPrint(PONDO_TRACE_INIT | PONDO_TRACE_ERROR,
                        "VekPondoInitializeAdapter: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

VekStatus _VekPondoMapAndIdFlash(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  if (flash.FlashAddress == 0) return VEK_FLASH_DOES_NOT_EXIST;

  // A small window for the identification cycles at 0x5555 and 0x2AAA.
  uint64_t mapped = 0;
  uint32_t length = kFlashIdWindow;
  if (VekMmapAddress(&mapped, flash.FlashAddress, &length) != VEK_SUCCESS || mapped == 0) {
    flash.FlashId = 0;
    flash.FlashSize = 0;
    flash.ChipSize = 0;
    return VEK_MEMORY_MAPPING_FAILED;
  }
  flash.FlashWindow = mapped;
  flash.FlashSize = length;
  uint32_t chipSize = 0;
  uint16_t id = 0;
  VekStatus identified = _VekGetFlashIdAndSize(adapter, &chipSize, &id);
  UnmapFlash(adapter);
  flash.FlashSize = 0;
  if (identified != VEK_SUCCESS) {
    flash.FlashId = 0;
    flash.ChipSize = 0;
    return identified;
  }

  // The EEPROM says how much of the part the adapter decodes, when its
  // checksum holds.
  uint32_t limit = kDefaultFlashWindow;
  uint16_t checksum = 0;
  uint16_t stored = 0;
  uint16_t control = 0;
  if (_VekModuleCalculateEepromChecksum(adapter, &checksum) == VEK_SUCCESS &&
      _VekModuleReadEeprom16(adapter, PONDO_EEPROM_CHECKSUM_WORD, &stored) == VEK_SUCCESS &&
      checksum == stored && _VekModuleReadEeprom16(adapter, 15, &control) == VEK_SUCCESS) {
    static const uint32_t kLimits[] = {0x10000, 0x20000, 0x40000, 0x80000};
    limit = kLimits[control >> 9 & 3];
  }
  flash.ChipSize = chipSize;
  uint32_t window = chipSize < limit ? chipSize : limit;
  VekMaskedDebugPrint(PONDO_TRACE_FLASH, "Flash id 0x%04x, size 0x%x, window 0x%x\n", id, chipSize,
                      window);
  if (window == 0) {
    flash.FlashId = 0;
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  length = window;
  if (VekMmapAddress(&mapped, flash.FlashAddress, &length) != VEK_SUCCESS || mapped == 0) {
    flash.FlashId = 0;
    flash.ChipSize = 0;
    return VEK_MEMORY_MAPPING_FAILED;
  }
  flash.FlashWindow = mapped;
  flash.FlashId = id;
  flash.FlashSize = length;
  flash.ModuleWord = 0;
  return VEK_SUCCESS;
}

uint8_t _VekPondoInitHardware(AdapterStructure* adapter) {
  if (adapter->HardwareInitialized != 0) return adapter->HardwareInitialized;
  PondoHw* hw = _VekPondoHw(adapter);
  uint8_t address[6] = {};
  // Best effort: an EEPROM that cannot be read fails the bring-up's own
  // read of it.
  (void)pondo_get_ee_mac_addr(hw, address);
  uint32_t index = 0;
  VekStatus pushed = VekDebugPrintCheckAndPushMask(PONDO_TRACE_START, PONDO_TRACE_HW, &index, 1);
  adapter->HardwareInitialized = static_cast<uint8_t>(pondo_init_hw(hw));
  if (pushed == VEK_SUCCESS) VekDebugPrintCheckAndPopMask(PONDO_TRACE_START, index);
  return adapter->HardwareInitialized;
}

VekStatus _VekPondoStartAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY | PONDO_TRACE_START, "Entering _VekPondoStartAdapter\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoHw* hw = _VekPondoHw(handle);
  if (hw == nullptr) return VEK_ADAPTER_START_REQUIRED;
  if (hw->AdapterStopped == 0) return VEK_SUCCESS;

  bool traffic = (handle->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0;
  uint8_t broughtUp = 0;
  if (traffic) {
    broughtUp = _VekPondoInitHardware(handle);
    VekStatus status = _VekPondoAllocateTransmitResources(handle, 0, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(PONDO_TRACE_START | PONDO_TRACE_ERROR,
                          "VekPondoStartAdapter failed to allocate TX resources\n");
      return status;
    }
    status = _VekPondoAllocateReceiveResources(handle, 0, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(PONDO_TRACE_START | PONDO_TRACE_ERROR,
                          "VekPondoStartAdapter failed to allocate RX resources\n");
      return status;
    }
    VekMaskedDebugPrint(
        PONDO_TRACE_START,
        "Setting up tx/rx resources and programming HW descriptor ring locations\n");
    status = _VekPondoSetupTransmitRing(handle);
    if (status == VEK_SUCCESS) status = _VekPondoSetupReceiveRing(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(PONDO_TRACE_START | PONDO_TRACE_ERROR,
                          "VekPondoStartAdapter setup TX and RX resources failed\n");
      return status;
    }
  }
  if (broughtUp == 1 && traffic) {
    VekMaskedDebugPrint(PONDO_TRACE_START, "Setup tctl and rctl registers\n");
    Wr(handle, PONDO_TCTL, 5);
    Wr(handle, PONDO_RCTL, Rd(handle, PONDO_RCTL) | 0x04038018u);
    Wr(handle, PONDO_CTRL, Rd(handle, PONDO_CTRL) | 0x10u);
    Wr(handle, PONDO_START_DEFAULTS, 0xFFFF0000u);
  } else {
    VekMaskedDebugPrint(PONDO_TRACE_START, "Skipping TX/RX register setup.\n");
  }
  // Traffic asked for on hardware that did not come up (no valid EEPROM
  // image): the rings stay for release, but the adapter does not run.
  if (traffic && broughtUp != 1) return VEK_ADAPTER_INIT_FAILED;
  return VEK_SUCCESS;
}

VekStatus _VekPondoStopAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY | PONDO_TRACE_START, "Entering _VekPondoStopAdapter\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // Every step runs; the first that failed is what the caller hears.
  VekStatus status = _VekModuleSetInterrupts(handle, 0);
  VekStatus step = _VekModuleSetTransmitUnit(handle, 0);
  if (status == VEK_SUCCESS) status = step;
  step = _VekModuleSetReceiveUnit(handle, 0);
  if (status == VEK_SUCCESS) status = step;
  if (PondoHw* hw = _VekPondoHw(handle)) hw->AdapterStopped = 1;
  return status;
}

VekStatus _VekPondoResetAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY | PONDO_TRACE_START, "Entering _VekPondoResetAdapter\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The start runs after a stop that failed; the stop's failure comes first.
  VekStatus status = _VekPondoStopAdapter(handle);
  _VekPondoSetDefaultLinkSettings(handle);
  if (PondoHw* hw = _VekPondoHw(handle)) hw->FcType = handle->Link.AutoNegAdvertisedFlowControl;
  handle->HardwareInitialized = 0;
  VekStatus started = _VekPondoStartAdapter(handle);
  return status != VEK_SUCCESS ? status : started;
}

VekStatus _VekPondoReleaseAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY | PONDO_TRACE_RELEASE,
                      "Entering _VekPondoReleaseAdapter\n");
  if (!Valid(handle) || handle->ModuleBlock == nullptr) return VEK_SUCCESS;
  if ((handle->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_RELEASE, "Stopping adapter\n");
    (void)_VekModuleStopAdapter(handle);  // teardown: release goes on
    VekDelayMilliseconds(10);
  }
  VekMaskedDebugPrint(PONDO_TRACE_RELEASE, "Freeing tx/rx resources\n");
  (void)_VekPondoFreeTransmitResources(handle);  // teardown: release goes on
  (void)_VekPondoFreeReceiveResources(handle);   // teardown: release goes on
  VekMaskedDebugPrint(PONDO_TRACE_RELEASE, "Unmapping register set and flash\n");
  if (handle->RegisterWindow != 0) {
    // Teardown: the window is given up whatever the unmap says.
    (void)VekUnmapAddress(handle->RegisterWindow, handle->RegisterWindowPhysical,
                          PONDO_WINDOW_SIZE);
    handle->RegisterWindow = 0;
  }
  UnmapFlash(handle);
  _VekPondoFree(handle->ModuleBlock, __LINE__);
  handle->ModuleBlock = nullptr;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Small operations                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (enable == 1) {
    Wr(handle, PONDO_IMS, 0xFFFFFFFF);
  } else if (enable == 0) {
    Wr(handle, PONDO_IMC, 0xFFFFFFFF);
  }
  return VEK_SUCCESS;
}

namespace {

VekStatus SetUnit(VekAdapterHandle handle, uint32_t reg, uint8_t enable) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t value = Rd(handle, reg);
  Wr(handle, reg, enable != 0 ? value | PONDO_UNIT_ENABLE : value & ~PONDO_UNIT_ENABLE);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekPondoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  return SetUnit(handle, PONDO_RCTL, enable);
}

VekStatus _VekPondoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  return SetUnit(handle, PONDO_TCTL, enable);
}

VekStatus _VekPondoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  uint32_t value = Rd(handle, PONDO_RCTL);
  Wr(handle, PONDO_RCTL,
     enable == 1 ? value | PONDO_RCTL_STORE_BAD : value & ~PONDO_RCTL_STORE_BAD);
  return VEK_SUCCESS;
}

VekStatus _VekPondoEnableFlashWrites(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  Wr(handle, PONDO_EECD, PONDO_FLASH_WRITE_ENABLE);
  return VEK_SUCCESS;
}

VekStatus _VekPondoDisableFlashWrites(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  Wr(handle, PONDO_EECD, PONDO_FLASH_WRITE_DISABLE);
  return VEK_SUCCESS;
}

bool _VekPondoControllerAnswers(VekAdapterHandle handle) {
  return Rd(handle, PONDO_STATUS) != 0xFFFFFFFFu;
}

// The library's erase, which an erased part and a controller that is gone
// both satisfy: the flash reads all ones either way. It counts only while
// the controller still answers.
VekStatus _VekPondoEraseFlashImage(VekAdapterHandle handle) {
  VekStatus status = VekGenericEraseFlashImage(handle);
  if (status == VEK_SUCCESS && !_VekPondoControllerAnswers(handle)) {
    VekMaskedDebugPrint(PONDO_TRACE_FLASH | PONDO_TRACE_ERROR,
                        "Flash erase: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

// The library's write, whose last bytes a controller that went took none
// of: it counts only while the controller still answers.
VekStatus _VekPondoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                   VekProgressCallback progress) {
  VekStatus status = VekGenericWriteFlashImage(handle, image, length, progress);
  if (status == VEK_SUCCESS && !_VekPondoControllerAnswers(handle)) {
    VekMaskedDebugPrint(PONDO_TRACE_FLASH | PONDO_TRACE_ERROR,
                        "Flash write: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

VekStatus _VekPondoGetFlashAddress(VekAdapterHandle handle, uint64_t* mapped, uint64_t* physical) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (mapped == nullptr) return VEK_INVALID_PARAMETER;
  const FlashInfo& flash = handle->Flash;
  if (flash.FlashId == 0 || flash.FlashAddress == 0 || flash.FlashWindow == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  *mapped = flash.FlashWindow;
  if (physical != nullptr) *physical = flash.FlashAddress;
  return VEK_SUCCESS;
}

VekStatus _VekPondoGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (pauseTime == nullptr) return VEK_INVALID_PARAMETER;
  *pauseTime = Rd(handle, PONDO_PAUSE_TIME);
  return VEK_SUCCESS;
}

VekStatus _VekPondoSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // Reaches the register at the next flow-control set-up.
  _VekPondoHw(handle)->FcPauseTime = static_cast<uint16_t>(pauseTime);
  return VEK_SUCCESS;
}

VekStatus _VekPondoSetPhyDevice(VekAdapterHandle handle, uint32_t device) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (device != 1 && device != 3 && device != 4) return VEK_INVALID_PARAMETER;
  _VekPondoHw(handle)->MdioDevice = device;
  return VEK_SUCCESS;
}

uint32_t _VekPondoGetPhyAddress(VekAdapterHandle handle) {
  if (!Valid(handle)) return 0xFFFFFFFFu;
  return _VekPondoHw(handle)->MdioDevice;
}

VekStatus _VekPondoGetPhyId(VekAdapterHandle handle, uint32_t* phyId) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (phyId == nullptr) return VEK_INVALID_PARAMETER;
  *phyId = _VekPondoHw(handle)->PhyId;
  return VEK_SUCCESS;
}

VekStatus _VekPondoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr || reg > 0xFFFF) return VEK_INVALID_PARAMETER;
  PondoHw* hw = _VekPondoHw(handle);
  if (pondo_read_phy_reg(hw, reg, 0, hw->MdioDevice, value) == 0) return VEK_TIMEOUT_ERROR;
  return VEK_SUCCESS;
}

VekStatus _VekPondoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (reg > 0xFFFF) return VEK_INVALID_PARAMETER;
  PondoHw* hw = _VekPondoHw(handle);
  if (pondo_write_phy_reg(hw, reg, 0, hw->MdioDevice, value) == 0) return VEK_TIMEOUT_ERROR;
  return VEK_SUCCESS;
}

uint8_t _VekPondoHasLinkChanged(VekAdapterHandle handle) {
  if (!Valid(handle)) return 0;
  return (Rd(handle, PONDO_ICR) & PONDO_ICR_LINK_CHANGE) != 0 ? 1 : 0;
}

VekStatus _VekPondoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (capabilities == nullptr) return VEK_INVALID_PARAMETER;
  *capabilities = PONDO_LINK_CAPABILITIES;
  return VEK_SUCCESS;
}

uint32_t _VekPondoGetMediaType(VekAdapterHandle handle) {
  (void)handle;
  return PONDO_MEDIA_FIBRE;
}

uint32_t _VekPondoGetFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return PONDO_FIFO_SIZE;
}

VekStatus _VekPondoGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                                uint32_t* end) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  // Dword indexes: the receive FIFO first, the transmit FIFO after it.
  *start = (fifo != 0 ? PONDO_FIFO_SPLIT : 0) / 4;
  *end = (fifo != 0 ? PONDO_FIFO_SIZE : PONDO_FIFO_SPLIT) / 4;
  return VEK_SUCCESS;
}

VekStatus _VekPondoReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t offset = static_cast<uint64_t>(index) * 4;
  if (offset >= PONDO_FIFO_SIZE) return VEK_INVALID_PARAMETER;
  uint32_t slot = (index & 0x3FF) * 4;
  if (offset < PONDO_FIFO_SPLIT) {
    Wr(handle, PONDO_RX_FIFO_PAGE, static_cast<uint32_t>(offset) & ~0xFFFu);
    *value = Rd(handle, PONDO_RX_FIFO_WINDOW + slot);
  } else {
    Wr(handle, PONDO_TX_FIFO_PAGE, static_cast<uint32_t>(offset - PONDO_FIFO_SPLIT) & ~0xFFFu);
    *value = Rd(handle, PONDO_TX_FIFO_WINDOW + slot);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoGetLinkState(VekAdapterHandle handle, LinkState* state) {
  if (state == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) {
    VekMaskedDebugPrint(PONDO_TRACE_LINK_STATE, "VekPondoGetLinkState: returning(%08X)\n",
                        VEK_INVALID_ADAPTER_HANDLE);
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  PondoHw* hw = _VekPondoHw(handle);
  uint8_t stopped = hw->AdapterStopped;
  hw->AdapterStopped = 0;
  pondo_check_for_link(hw);
  hw->AdapterStopped = stopped;

  uint32_t status = Rd(handle, PONDO_STATUS);
  // The control register is the query's last access: a controller that went
  // there answers all ones, no loopback mode.
  uint32_t control = Rd(handle, PONDO_CTRL);
  bool answers = !PondoGone(status) && !PondoGone(control);
  bool up = answers && (status & PONDO_STATUS_LINK_UP) != 0;
  state->Size = VEK_LINK_SETTINGS_SIZE;
  state->LinkEstablished = up ? 1 : 0;
  state->LinkSpeedDuplex = up ? PONDO_SPEED_10G : VEK_LINK_KEEP;
  state->MediaPresent = state->LinkEstablished;
  state->MediaType = PONDO_MEDIA_FIBRE;
  state->LinkFlowControl = hw->FcType;
  state->LoopbackMode = answers && (control & PONDO_CTRL_MAC_LOOPBACK) != 0 ? 1 : 0;
  VekMaskedDebugPrint(PONDO_TRACE_LINK_STATE, "Link %d, speed 0x%x, flow control %u, loopback %u\n",
                      state->LinkEstablished, state->LinkSpeedDuplex, state->LinkFlowControl,
                      state->LoopbackMode);
  // A controller that fell off the bus has no link, and no state to report.
  if (!answers) return VEK_CANNOT_ACCESS_REGISTERS;
  return VEK_SUCCESS;
}

VekStatus _VekPondoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoHw* hw = _VekPondoHw(handle);
  LinkSettings current = handle->Link;
  current.Size = VEK_LINK_SETTINGS_SIZE;
  current.LoopbackMode = (Rd(handle, PONDO_CTRL) & PONDO_CTRL_MAC_LOOPBACK) != 0 ? 1 : 0;
  current.AutoNegAdvertisedFlowControl = hw->FcType;
  const LinkSettings& cached = handle->Link;
  if (current.Size != cached.Size ||
      current.AutoNegAdvertisedFlowControl != cached.AutoNegAdvertisedFlowControl ||
      current.LoopbackMode != cached.LoopbackMode) {
    VekMaskedDebugPrint(PONDO_TRACE_LINK,
                        "VekPondoGetLinkSettings: Current link settings do no match shared "
                        "code.\n");
    VekMaskedDebugPrint(PONDO_TRACE_LINK, "              Current   Cached\n");
    VekMaskedDebugPrint(PONDO_TRACE_LINK, "Size          %8u %8u\n", current.Size, cached.Size);
    VekMaskedDebugPrint(PONDO_TRACE_LINK, "FlowControl   %8u %8u\n",
                        current.AutoNegAdvertisedFlowControl, cached.AutoNegAdvertisedFlowControl);
    VekMaskedDebugPrint(PONDO_TRACE_LINK, "Loopback      %8u %8u\n", current.LoopbackMode,
                        cached.LoopbackMode);
  }
  current.AutoNegEnabled = 1;
  current.AutoNegAdvertisedSpeedDuplex = PONDO_SPEED_10G;
  *settings = current;
  return VEK_SUCCESS;
}

VekStatus _VekPondoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekMaskedDebugPrint(PONDO_TRACE_LINK, "Entering VekPondoResetLink ....\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoHw* hw = _VekPondoHw(handle);
  VekStatus status = VEK_SUCCESS;
  if (settings != nullptr) {
    hw->FcType = settings->AutoNegAdvertisedFlowControl;
    handle->Link = *settings;
    int done = 0;
    if (settings->LoopbackMode == 0) {
      done = pondo_set_loopback_mode(hw, 0);
      if (done != 0) done = pondo_setup_fc(hw);
    } else if (settings->LoopbackMode == 255) {
      done = pondo_setup_fc(hw);
    } else {
      done = pondo_set_loopback_mode(hw, settings->LoopbackMode);
    }
    status = done != 0 ? VEK_SUCCESS : VEK_INVALID_ADAPTER_HANDLE;
  }
  LinkState local = {};
  local.Size = VEK_LINK_SETTINGS_SIZE;
  LinkState* target = state != nullptr ? state : &local;
  VekStatus link = _VekPondoGetLinkState(handle, target);
  VekMaskedDebugPrint(PONDO_TRACE_LINK, "Cached flow control %u loopback %u; link %d\n",
                      handle->Link.AutoNegAdvertisedFlowControl, handle->Link.LoopbackMode,
                      target->LinkEstablished);
  // A link state that could not be read is no "no link".
  if (link != VEK_SUCCESS) return status != VEK_SUCCESS ? status : link;
  return target->LinkEstablished == 0 ? VEK_ADAPTER_NO_LINK : status;
}

VekStatus _VekPondoToggleAdapterLed(VekAdapterHandle handle, uint8_t on) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  PondoHw* hw = _VekPondoHw(handle);
  uint8_t stopped = hw->AdapterStopped;
  hw->AdapterStopped = 0;
  if (on != 0) {
    pondo_led_on(hw);
  } else {
    pondo_led_off(hw);
  }
  hw->AdapterStopped = stopped;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* EEPROM                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekPondoGetEepromSize(VekAdapterHandle handle, uint32_t* words) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  *words = PONDO_EEPROM_WORDS;
  return VEK_SUCCESS;
}

VekStatus _VekPondoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (word >= PONDO_EEPROM_WORDS) return VEK_EEPROM_BAD_INDEX;
  *value = pondo_read_eeprom(_VekPondoHw(handle), word);
  // The bit-banged read has no status: a controller gone reads all ones,
  // no word of the part.
  if (!_VekPondoControllerAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  return VEK_SUCCESS;
}

VekStatus _VekPondoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (word >= PONDO_EEPROM_WORDS) return VEK_EEPROM_BAD_INDEX;
  if (pondo_write_eeprom(_VekPondoHw(handle), word, value) == 0) return VEK_TIMEOUT_ERROR;
  // The write cycle's end is seen on the data-out line whatever reached the
  // part: only the word read back tells (the framework does not read it
  // again, EepromWritesReadBack).
  return _VekVerifyEepromWords(handle, word, 1, &value);
}

VekStatus _VekPondoCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  PondoHw* hw = _VekPondoHw(handle);
  uint16_t sum = 0;
  for (uint32_t word = 0; word < PONDO_EEPROM_CHECKSUM_WORD; ++word) {
    sum = static_cast<uint16_t>(sum + pondo_read_eeprom(hw, word));
  }
  *checksum = static_cast<uint16_t>(PONDO_EEPROM_SUM - sum);
  return VEK_SUCCESS;
}

VekStatus _VekPondoUpdateEepromChecksum(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The shared code's update (the sum of the words before the checksum word,
  // then the word written), through the word write that reads back.
  uint16_t checksum = 0;
  VekStatus status = _VekPondoCalculateEepromChecksum(handle, &checksum);
  if (status != VEK_SUCCESS) return status;
  return _VekPondoWriteEeprom16(handle, PONDO_EEPROM_CHECKSUM_WORD, checksum);
}

VekStatus _VekPondoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t writeAddressWords, uint16_t* reference) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t size = 0;
  VekStatus sized = _VekModuleGetEepromSize(handle, &size);
  if (sized != VEK_SUCCESS) return sized;
  uint32_t last = size < wordCount ? size : wordCount;
  // Without the flag the station address (words 0-2) stays as it is.
  VekStatus failed = VEK_SUCCESS;
  for (uint32_t word = writeAddressWords != 0 ? 0 : 3; word < last; ++word) {
    if (reference != nullptr && reference[word] == image[word]) continue;
    VekStatus status = _VekPondoWriteEeprom16(handle, word, image[word]);
    if (status != VEK_SUCCESS && failed == VEK_SUCCESS) failed = status;
  }
  VekStatus status = _VekModuleUpdateEepromChecksumAndCrc(handle);
  return failed != VEK_SUCCESS ? failed : status;
}

VekStatus _VekPondoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  // An EEPROM whose shadow cannot be made valid has no address to give.
  if (pondo_get_ee_mac_addr(_VekPondoHw(handle), address) == 0) return VEK_EEPROM_READ_FAILED;
  return VEK_SUCCESS;
}
