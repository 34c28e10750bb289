// Module 4's adapter frame: initialisation, release, stop and reset, the
// operation table, register access (the 4 KB window and the banked indexed
// registers) and the controller's reset and MAC set-up scripts.

#include <string.h>

#include "vek/adapters/module4/module4.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

// InitFlags bits the module acts on.
const uint32_t kFlagCommandRegister = 1u << 27;
const uint32_t kFlagNvm = 1u << 29;
const uint32_t kFlagFlash = 1u << 30;
const uint32_t kFlagTxRx = 1u << 31;

// The port's bits that the reset sets again in the reset and control register.
uint32_t PortResetBits(uint8_t port) { return port == 0 ? 0x1Du : 0x2Du; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

namespace {

// A 32-bit access must stay inside the 4 KB window: the page after it is not
// mapped, and the registers are dwords.
bool WindowOffsetValid(uint32_t offset) {
  return offset <= VARDO_WINDOW_SIZE - 4u && (offset & 3u) == 0;
}

}  // namespace

VekStatus _VekVardoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->Window == 0) return VEK_INVALID_ADAPTER_HANDLE;
  if (!WindowOffsetValid(offset)) return VEK_INVALID_MAC_REGISTER;
  *value = VekReadRegister32(vardo->Window + offset);
  return VEK_SUCCESS;
}

VekStatus _VekVardoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || vardo->Window == 0) return VEK_INVALID_ADAPTER_HANDLE;
  if (!WindowOffsetValid(offset)) return VEK_INVALID_MAC_REGISTER;
  VekWriteRegister32(vardo->Window + offset, value);
  return VEK_SUCCESS;
}

// The MDIO frame register has one copy, in bank 0; every other register is
// reached through the port's own bank.
uint32_t _VekVardoGetRegIndex(VardoInterface* vardo, uint32_t reg) {
  return reg == VARDO_MDIO_FRAME ? 0u : vardo->Port;
}

VekStatus _VekVardoWriteIndexedMacRegister32(VekAdapterHandle handle, uint32_t reg,
                                             uint32_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t bank = _VekVardoGetRegIndex(vardo, reg);
  VekStatus status = _VekModuleWriteMacRegister32(handle, VARDO_INDEX_ADDRESS + 8u * bank, reg);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteMacRegister32(handle, VARDO_INDEX_DATA + 8u * bank, value);
}

VekStatus _VekVardoReadIndexedMacRegister32(VekAdapterHandle handle, uint32_t reg,
                                            uint32_t* value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t bank = _VekVardoGetRegIndex(vardo, reg);
  VekStatus status = _VekModuleWriteMacRegister32(handle, VARDO_INDEX_ADDRESS + 8u * bank, reg);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleReadMacRegister32(handle, VARDO_INDEX_DATA + 8u * bank, value);
}

// A read that failed reads as all ones, as from a card that is gone, which
// the callers test for.
uint32_t VardoReadIndexed(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  if (_VekModuleReadIndexedMacRegister32(handle, reg, &value) != VEK_SUCCESS) return 0xFFFFFFFFu;
  return value;
}

// Best effort: a write the card did not take shows in the all-ones reads
// that follow.
void VardoWriteIndexed(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  (void)_VekModuleWriteIndexedMacRegister32(handle, reg, value);
}

bool VardoCardAnswers(VekAdapterHandle handle) {
  return !VardoGone(_VekReadMacReg(handle, VARDO_EEPROM_COMMAND));
}

uint64_t _VekVardoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return 0;
  if (physical != nullptr) *physical = handle->RegisterWindowPhysical;
  return vardo->Window;
}

VekStatus _VekVardoGetMemoryAddress(VEK_DEVICE* device, uint64_t* virtualAddress,
                                    uint64_t* physical) {
  if (device == nullptr || virtualAddress == nullptr || physical == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  *physical = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  if (*virtualAddress == 0 && *physical != 0) {
    uint32_t length = VARDO_WINDOW_SIZE;
    return VekMmapAddress(virtualAddress, *physical, &length);
  }
  return VEK_SUCCESS;
}

uint64_t _VekVardoGetMsixAddress(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

/* ------------------------------------------------------------------------ */
/* Module functions kept outside the operation table                        */
/* ------------------------------------------------------------------------ */

uint32_t _VekVardoCalculateMaxPacketSize(VekAdapterHandle handle) {
  (void)handle;
  return VARDO_MAX_PACKET_SIZE;
}

VekStatus _VekVardoConfirmTransmit(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekVardoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)length;
  (void)options;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekVardoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

namespace {

#define ROW(operation, when, fn) VEK_OPERATION_ROW(operation, when, fn)

// The same table for both ports and every set of set-up flags.
const VekOperationRow kOperationRows[] = {
    ROW(InitializeAdapter, nullptr, _VekVardoInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekVardoReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekVardoStartAdapter),
    ROW(StopAdapter, nullptr, _VekVardoStopAdapter),
    ROW(ResetAdapter, nullptr, _VekVardoResetAdapter),

    ROW(GetRegisterSetAddress, nullptr, _VekVardoGetRegisterSetAddress),
    ROW(ReadMacRegister32, nullptr, _VekVardoReadMacRegister32),
    ROW(WriteMacRegister32, nullptr, _VekVardoWriteMacRegister32),
    ROW(WriteIndexedMacRegister32, nullptr, _VekVardoWriteIndexedMacRegister32),
    ROW(ReadIndexedMacRegister32, nullptr, _VekVardoReadIndexedMacRegister32),

    ROW(GetPhyAddress, nullptr, _VekVardoGetPhyAddress),
    ROW(GetPhyId, nullptr, _VekVardoGetPhyId),
    ROW(ReadPhyRegister16, nullptr, _VekVardoReadPhyRegister16),
    ROW(ReadPhyRegister16Ex, nullptr, _VekVardoReadPhyRegister16Ex),
    ROW(WritePhyRegister16, nullptr, _VekVardoWritePhyRegister16),
    ROW(WritePhyRegister16Ex, nullptr, _VekVardoWritePhyRegister16Ex),

    ROW(ReadAdapterMacAddress, nullptr, _VekVardoReadAdapterMacAddress),
    ROW(GetEepromSize, nullptr, _VekVardoGetEepromSize),
    ROW(ReadEeprom16, nullptr, _VekVardoReadEeprom16),
    ROW(WriteEeprom16, nullptr, _VekVardoWriteEeprom16),
    ROW(UpdateEepromChecksum, nullptr, _VekVardoUpdateEepromSwChecksum),
    ROW(CalculateEepromChecksum, nullptr, _VekVardoCalculateEepromSwChecksum),
    ROW(WriteEepromImage, nullptr, _VekVardoWriteEepromImage),
    ROW(WriteEepromImageToBuffer, nullptr, _VekVardoWriteEepromImageToBuffer),
    ROW(WriteMacAddressToEeprom, nullptr, _VekVardoWriteMacAddressToEeprom),

    ROW(GetFlashSize, nullptr, _VekVardoGetFlashSize),
    ROW(GetFlashChipId, nullptr, _VekVardoGetFlashChipId),
    ROW(GetFlashChipIdString, nullptr, _VekVardoGetFlashChipIdString),
    ROW(ReadFlash32, nullptr, _VekVardoReadFlash32),
    ROW(ReadFlash16, nullptr, _VekVardoReadFlash16),
    ROW(ReadFlash8, nullptr, _VekVardoReadFlash8),
    ROW(ReadFlashImage, nullptr, _VekVardoReadFlashImage),
    ROW(EraseFlashImage, nullptr, _VekVardoEraseEntireFlashImage),
    ROW(WriteFlashImage, nullptr, _VekVardoWriteFlashImage),
    ROW(VerifyFlash, nullptr, _VekVerifyFlash),
    ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),

    ROW(AllocateTransmitResources, nullptr, _VekVardoAllocateTransmitResources),
    ROW(AllocateReceiveResources, nullptr, _VekVardoAllocateReceiveResources),
    ROW(FreeTransmitResources, nullptr, _VekVardoFreeTransmitResources),
    ROW(FreeReceiveResources, nullptr, _VekVardoFreeReceiveResources),
    ROW(SetTransmitUnit, nullptr, _VekVardoSetTransmitUnit),
    ROW(SetReceiveUnit, nullptr, _VekVardoSetReceiveUnit),
    ROW(TransmitDataOnQueue, nullptr, _VekVardoTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, nullptr, _VekVardoTransmitDataOnQueueAndConfirm),
    ROW(ReceiveDataOnQueue, nullptr, _VekVardoReceiveDataOnQueue),
    ROW(GetTransmitResourceCountOnQueue, nullptr, _VekGetTransmitResourceCountOnQueue),
    ROW(GetReceiveResourceCountOnQueue, nullptr, _VekVardoGetReceiveResourceCountOnQueue),
    ROW(SetCurrentTxQueue, nullptr, _VekVardoSetCurrentTxQueue),
    ROW(SetCurrentRxQueue, nullptr, _VekVardoSetCurrentRxQueue),
    ROW(GetTxQueueCount, nullptr, _VekVardoGetTxQueueCount),
    ROW(GetRxQueueCount, nullptr, _VekVardoGetRxQueueCount),
    ROW(GetTxResourceAllocationAmount, nullptr, _VekVardoGetTxResourceAllocationAmount),
    ROW(LoadPackets, nullptr, _VekVardoLoadPackets),
    ROW(TransmitPackets, nullptr, _VekVardoTransmitPackets),
    ROW(GetTransmitDescriptorCountOnQueue, nullptr, _VekVardoGetTransmitDescriptorCountOnQueue),

    ROW(ResetLink, nullptr, _VekVardoResetLink),
    ROW(GetLinkState, nullptr, _VekVardoGetLinkState),
    ROW(GetLinkSettings, nullptr, _VekVardoGetLinkSettings),
    ROW(GetLinkCapabilities, nullptr, _VekVardoGetLinkCapabilities),
    ROW(HasLinkChanged, nullptr, _VekVardoHasLinkChanged),

    ROW(GetAdapterStatistics, nullptr, _VekVardoGetAdapterStatistics),
    ROW(ClearAdapterStatistics, nullptr, _VekVardoClearAdapterStatistics),
    ROW(UpdateTxRxStatistics, nullptr, _VekVardoUpdateTxRxStatistics),

    ROW(InitAdapterFunctions, nullptr, _VekVardoInitAdapterFunctions),
    ROW(GetAdapterFamily, nullptr, _VekVardoGetAdapterFamily),
};

#undef ROW

}  // namespace

VekStatus _VekVardoInitAdapterFunctions(VekAdapterHandle handle) {
  VekFillContext context = _VekFillContextOf(handle, handle->InitFlags);
  _VekApplyOperationRows(handle, &context, kOperationRows);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Initialisation and release                                               */
/* ------------------------------------------------------------------------ */

namespace {

// An initialisation that stops before the operation table is filled leaves
// no release operation behind, so it gives back what it took itself.
VekStatus FailEarly(AdapterStructure* adapter, VekStatus status) {
  if (adapter->RegisterWindow != 0) {
    // Teardown: the window is given up whatever the unmap says.
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                          VARDO_WINDOW_SIZE);
    adapter->RegisterWindow = 0;
  }
  VARDO_FREE(adapter->ModuleBlock, VARDO_I_FILE);
  adapter->ModuleBlock = nullptr;
  return status;
}

}  // namespace

VekStatus _VekVardoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP,
                      "Entering _VekVardoInitializeAdapter\n");
  if (handle == nullptr || device == nullptr || location == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);
  if (!_VekIsHandleValidFunc(adapter, VARDO_I_FILE, __LINE__)) return VEK_INVALID_ADAPTER_HANDLE;

  VardoInterface* vardo =
      static_cast<VardoInterface*>(VARDO_ALLOCATE(sizeof(VardoInterface), VARDO_I_FILE));
  if (vardo == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  memset(vardo, 0, sizeof(*vardo));
  adapter->ModuleBlock = vardo;
  // The EEPROM word write reads back what it stored itself (its data
  // register would fool a plain read-back).
  adapter->EepromWritesReadBack = 1;
  if (!_VekVardoSetMacTypeFromPci(adapter)) return FailEarly(adapter, VEK_ADAPTER_INIT_FAILED);

  if ((initFlags & kFlagCommandRegister) != 0) {
    VekStatus status = _VekSetUpCommandRegister(location, 1);
    if (status != VEK_SUCCESS) return FailEarly(adapter, status);
  }

  VekStatus mapped =
      _VekVardoGetMemoryAddress(device, &adapter->RegisterWindow, &adapter->RegisterWindowPhysical);
  if (mapped != VEK_SUCCESS || adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Register set address is NULL. Cannot continue init\n");
    return FailEarly(adapter, VEK_ADAPTER_INIT_FAILED);
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Hardware physical address: 0x%08x'%08x\n",
                      static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
                      static_cast<uint32_t>(adapter->RegisterWindowPhysical));

  adapter->MsixTable = _VekVardoGetMsixAddress(adapter);
  vardo->Window = adapter->RegisterWindow;
  vardo->Adapter = adapter;
  vardo->DeviceId = adapter->DeviceId;
  vardo->VendorId = adapter->VendorId;
  vardo->SubsystemId = adapter->SubsystemId;
  vardo->SubsystemVendorId = adapter->SubsystemVendorId;
  vardo->Revision = adapter->RevisionId;
  vardo->Port = VEK_LOCATION_FUNCTION(*location);

  VekStatus status = _VekVardoInitAdapterFunctions(adapter);
  if (status != VEK_SUCCESS) return FailEarly(adapter, status);
  if ((initFlags & kFlagFlash) != 0) {
    // Carries on: an adapter whose flash cannot be identified opens without it.
    (void)_VekVardoMapAndIdFlash(adapter);
  }

  // A blank device (erased flash or EEPROM) gets no transmit and receive; a
  // word that could not be read does not make it blank.
  uint16_t flashWord = 0;
  uint16_t eepromWord = 0;
  bool blankFlash =
      _VekModuleReadFlash16(adapter, 5, &flashWord) == VEK_SUCCESS && flashWord == 0xFFFF;
  bool blankEeprom =
      _VekModuleReadEeprom16(adapter, 0, &eepromWord) == VEK_SUCCESS && eepromWord == 0xFFFF;
  if (blankFlash || blankEeprom) adapter->InitFlags &= ~kFlagTxRx;

  if ((initFlags & kFlagNvm) != 0) {
    // Carries on: the open's last look below finds a card that went, and a
    // PHY that is slow to come up is set up again by the reset.
    (void)_VekVardoInitializePhy(adapter);
  }

  vardo->TxQueueCount = 1;
  vardo->RxQueueCount = 1;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Queue Counts: Tx = %d, Rx = %d\n",
                      static_cast<int>(vardo->TxQueueCount), static_cast<int>(vardo->RxQueueCount));
  status = _VekVardoSetupDefaultLinkSettings(adapter, &adapter->Link);
  if (status != VEK_SUCCESS) return status;
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  adapter->LargestReceiveCopy =
      largest < VARDO_RECEIVE_COPY_LIMIT ? largest : VARDO_RECEIVE_COPY_LIMIT;
  // The framework's packet loader holds packets to this size.
  adapter->MaxPacketSize = _VekVardoCalculateMaxPacketSize(adapter);
  // A card that left the bus during the set-up answers all ones: nothing
  // read from it is its own, and it does not open as working.
  if (!VardoCardAnswers(adapter)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP | VEK_DEBUG_ERROR,
                        "VekVardoInitializeAdapter: the card does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoReleaseAdapter(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_SUCCESS;
  // Queues left in the controller by a start or reset that failed half-way
  // are destroyed too, not only those of a started adapter.
  if ((handle->InitFlags & kFlagTxRx) != 0 &&
      (handle->Started != 0 || VardoHasHardwareQueues(handle))) {
    // Release goes on whatever the card answers, and returns 0.
    (void)_VekModuleStopAdapter(handle);                 // teardown: release goes on
    (void)_VekVardoDestroyAllQueueAndHWContext(handle);  // teardown: release goes on
    handle->Started = 0;
    (void)_VekVardoResetHw(handle);  // teardown: release goes on
  }
  // The host tables and buffers, whichever of them exist.
  (void)_VekVardoDestroyAllSwContextAndResource(handle);  // teardown: release goes on
  if (handle->RegisterWindow != 0) {
    // Teardown: the window is given up whatever the unmap says.
    (void)VekUnmapAddress(handle->RegisterWindow, handle->RegisterWindowPhysical,
                          VARDO_WINDOW_SIZE);
    handle->RegisterWindow = 0;
  }
  VARDO_FREE(vardo, VARDO_I_FILE);
  handle->ModuleBlock = nullptr;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Stop and reset                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoStopAdapter(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t block = VARDO_PORT_BLOCK(vardo->Port);
  VardoWriteIndexed(handle, block + VARDO_TX_UNIT, 0);
  VardoWriteIndexed(handle, block + VARDO_RX_UNIT, 0);
  return VEK_SUCCESS;
}

VekStatus _VekVardoResetHw(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // Every step runs; the first that failed is what the caller hears.
  VekStatus first = VEK_SUCCESS;
  if (vardo->PhyType == 1) {
    first = _VekModuleWriteMacRegister32(handle, VARDO_RESET_CONTROL, VARDO_RESET_CONTROL_SERDES);
  } else {
    uint32_t value = _VekReadMacReg(handle, VARDO_RESET_CONTROL);
    value &= (value & 0x100u) != 0 ? 0xFFCCFFFFu : 0xFFEEFFFFu;
    first = _VekModuleWriteMacRegister32(handle, VARDO_RESET_CONTROL, value);
  }
  uint32_t serdes = VARDO_PORT_BLOCK(vardo->Port) + VARDO_SERDES_RESET;
  VardoWriteIndexed(handle, serdes, VardoReadIndexed(handle, serdes) | 1u);
  VardoWriteIndexed(handle, serdes, VardoReadIndexed(handle, serdes) & ~1u);
  VekStatus status = _VekModuleWriteMacRegister32(
      handle, VARDO_RESET_CONTROL,
      _VekReadMacReg(handle, VARDO_RESET_CONTROL) | PortResetBits(vardo->Port));
  if (first == VEK_SUCCESS) first = status;
  VekDelayMilliseconds(1);
  // Reading the latched status of both ports clears it.
  VardoReadIndexed(handle, VARDO_SERDES0_LATCHED);
  VardoReadIndexed(handle, VARDO_SERDES1_LATCHED);
  return first;
}

VekStatus _VekVardoResetAdapter(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // Every step runs; the first that failed is what the caller hears.
  VekStatus first = _VekModuleStopAdapter(handle);
  if ((handle->InitFlags & kFlagTxRx) == 0) return first;
  bool resetPhy = true;
  VekStatus step = VEK_SUCCESS;
  if (handle->Started != 0) {
    step = _VekVardoDestroyAllQueueAndHWContext(handle);
    if (first == VEK_SUCCESS) first = step;
    handle->Started = 0;
    step = _VekVardoResetHw(handle);
    resetPhy = vardo->PhyResetPending != 0;
  } else {
    step = _VekVardoResetHw(handle);
  }
  if (first == VEK_SUCCESS) first = step;
  if (resetPhy) {
    if (VardoReadIndexed(handle, VARDO_INIT_STATE) == 0x80) {
      _VekVardoMacInitScriptPreQueueCreation(handle);
    }
    step = _VekVardoResetPhy(handle);
    if (first == VEK_SUCCESS) first = step;
    vardo->PhyResetPending = 0;
  }
  VardoReadIndexed(handle, VARDO_SERDES0_LATCHED);
  VardoReadIndexed(handle, VARDO_SERDES1_LATCHED);
  step = _VekModuleStartAdapter(handle);
  return first != VEK_SUCCESS ? first : step;
}

/* ------------------------------------------------------------------------ */
/* MAC set-up scripts                                                       */
/* ------------------------------------------------------------------------ */

void _VekVardoMacInitScriptPreQueueCreation(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return;
  uint32_t block = VARDO_PORT_BLOCK(vardo->Port);
  VardoWriteIndexed(handle, 0x5004, 0x10001);
  VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "Reset register val %x\n",
                      _VekReadMacReg(handle, VARDO_RESET_CONTROL));
  if (vardo->PhyType == 1) {
    VardoWriteIndexed(handle, 0x2834, 0xFF);
    VardoWriteIndexed(handle, 0x2A34, 0xFF);
  }
  VardoWriteIndexed(handle, vardo->Port == 0 ? 0x2838u : 0x2A38u, 0x11110000);
  VardoWriteIndexed(handle, block + VARDO_TX_UNIT, 1);
  VardoWriteIndexed(handle, block + 0x2004, 0x15);
  VardoWriteIndexed(handle, block + 0x2008, 0xFFFF);
  VardoWriteIndexed(handle, block + VARDO_RX_UNIT, 1);
  VardoWriteIndexed(handle, block + 0x2010, 0x3C1);
  VardoWriteIndexed(handle, 0x8E8, 0x81800000u);
  VardoWriteIndexed(handle, 0x5008, 0x1F1F1F1F);
  VardoWriteIndexed(handle, 0x5010, 0x1F1F1F1F);
  VardoWriteIndexed(handle, 0x5018, 0x1F1F1F1F);
  VardoWriteIndexed(handle, 0x5020, 0x1F1F1F1F);
  VardoWriteIndexed(handle, 0x10C8, 3);
  VardoWriteIndexed(handle, 0x60C0, 0x28E);
  VardoWriteIndexed(handle, 0x60B8, 3);
  VardoWriteIndexed(handle, 0x60C8, 0x20);
}

VekStatus _VekVardoMacInitScript(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  const uint32_t bit = 1u << vardo->Port;
  auto setBit = [&](uint32_t reg) {
    VardoWriteIndexed(handle, reg, VardoReadIndexed(handle, reg) | bit);
  };

  VardoWriteIndexed(handle, 0x6000, 0x44);
  setBit(0x6010);
  uint8_t mac[6] = {};
  // An address that could not be read is not programmed as all zeros.
  VekStatus status = _VekModuleReadAdapterMacAddress(handle, mac);
  if (status != VEK_SUCCESS) return status;
  VardoWriteIndexed(handle, 0x6200,
                    static_cast<uint32_t>(mac[2]) << 24 | static_cast<uint32_t>(mac[3]) << 16 |
                        static_cast<uint32_t>(mac[4]) << 8 | mac[5]);
  VardoWriteIndexed(handle, 0x6204,
                    0x100000u | static_cast<uint32_t>(mac[0]) << 8 | static_cast<uint32_t>(mac[1]));
  setBit(0x6030);
  VardoWriteIndexed(handle, 0x6000, 0x44);
  VardoWriteIndexed(handle, 0x6070, 0);
  VardoWriteIndexed(handle, 0x6078, 0);
  setBit(0x6010);
  setBit(0x6020);
  setBit(0x6028);
  setBit(0x6018);
  VardoWriteIndexed(handle, 0x6070, 0);
  VardoWriteIndexed(handle, 0x6078, 0);
  setBit(0x6010);
  return VEK_SUCCESS;
}
