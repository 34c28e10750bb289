// Module 1's frame: the operation table, the CSR block in memory and I/O
// form, CSR commands, the command-block engine and its fillers, the
// configuration byte map, flash detection and mapping, and the adapter's
// life cycle.

#include <string.h>

#include "vek/adapters/module1/module1.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

const uint32_t kCsrPolls = 100;
const uint32_t kCsrPollUs = 5;
const uint32_t kFlashIdWindow = 0x5556;  // the identification writes at 0x5555
const uint32_t kFlashWindowLimit = 0x10000;
const uint16_t kLanOnMotherboard = 0x0800;

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

// An access lies wholly inside the 32-byte block.
bool InBlock(uint32_t offset, uint32_t width) {
  return offset < SELKA_CSR_SIZE && width <= SELKA_CSR_SIZE - offset;
}

// A CSR byte or word; a read that failed reads as all ones, as from a
// controller that is gone, which the callers test for.
uint8_t Read8(VekAdapterHandle handle, uint32_t offset) {
  uint8_t value = 0;
  if (_VekModuleReadMacRegister8(handle, offset, &value) != VEK_SUCCESS) return 0xFF;
  return value;
}

uint16_t Read16(VekAdapterHandle handle, uint32_t offset) {
  uint16_t value = 0;
  if (_VekModuleReadMacRegister16(handle, offset, &value) != VEK_SUCCESS) return 0xFFFF;
  return value;
}

// The first failure of a sequence of steps that goes on past it.
void Keep(VekStatus* first, VekStatus status) {
  if (*first == VEK_SUCCESS && status != VEK_SUCCESS) *first = status;
}

uint16_t Get16(const uint8_t* block, uint32_t offset) {
  uint16_t value = 0;
  memcpy(&value, block + offset, 2);
  return value;
}

void Put16(uint8_t* block, uint32_t offset, uint16_t value) { memcpy(block + offset, &value, 2); }

// Gives up what an initialisation that failed before the operation table
// was filled holds: with no release operation, nothing else would.
void DropEarly(AdapterStructure* adapter, bool mapped) {
  if (mapped && adapter->RegisterWindow != 0) {
    // Teardown: the window is given up whatever the unmap says.
    (void)VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical, SELKA_CSR_SIZE);
    adapter->RegisterWindow = 0;
    adapter->RegisterWindowPhysical = 0;
  }
  _VekSelkaFree(adapter->ModuleBlock, __LINE__);
  adapter->ModuleBlock = nullptr;
}

void UnmapFlash(AdapterStructure* adapter) {
  if (adapter->Flash.FlashWindow == 0) return;
  // Teardown: the window is given up whatever the unmap says.
  (void)VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                        adapter->Flash.FlashSize);
  adapter->Flash.FlashWindow = 0;
}

template <class T>
VekStatus MemoryRead(VekAdapterHandle handle, uint32_t offset, T* value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (!InBlock(offset, sizeof(T))) return VEK_INVALID_MAC_REGISTER;
  uint64_t address = handle->RegisterWindow + offset;
  if constexpr (sizeof(T) == 1) {
    *value = VekReadRegister8(address);
  } else if constexpr (sizeof(T) == 2) {
    *value = VekReadRegister16(address);
  } else {
    *value = VekReadRegister32(address);
  }
  return VEK_SUCCESS;
}

template <class T>
VekStatus MemoryWrite(VekAdapterHandle handle, uint32_t offset, T value) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!InBlock(offset, sizeof(T))) return VEK_INVALID_MAC_REGISTER;
  uint64_t address = handle->RegisterWindow + offset;
  if constexpr (sizeof(T) == 1) {
    VekWriteRegister8(address, value);
  } else if constexpr (sizeof(T) == 2) {
    VekWriteRegister16(address, value);
  } else {
    VekWriteRegister32(address, value);
  }
  return VEK_SUCCESS;
}

// The I/O form: the block at the I/O base. Ports below 32 would be the
// platform's own devices, so an adapter without an I/O base is refused.
template <class T>
VekStatus PortRead(VekAdapterHandle handle, uint32_t offset, T* value) {
  if (handle == nullptr || value == nullptr) return VEK_INVALID_PARAMETER;
  if (!InBlock(offset, sizeof(T))) return VEK_INVALID_MAC_REGISTER;
  if (handle->IoBase == 0) return VEK_IO_FAILURE;
  uint16_t port = static_cast<uint16_t>(handle->IoBase + offset);
  if constexpr (sizeof(T) == 1) {
    *value = VekReadPort8(port);
  } else if constexpr (sizeof(T) == 2) {
    *value = VekReadPort16(port);
  } else {
    *value = VekReadPort32(port);
  }
  return VEK_SUCCESS;
}

template <class T>
VekStatus PortWrite(VekAdapterHandle handle, uint32_t offset, T value) {
  if (handle == nullptr) return VEK_INVALID_PARAMETER;
  if (!InBlock(offset, sizeof(T))) return VEK_INVALID_MAC_REGISTER;
  if (handle->IoBase == 0) return VEK_IO_FAILURE;
  uint16_t port = static_cast<uint16_t>(handle->IoBase + offset);
  if constexpr (sizeof(T) == 1) {
    VekWritePort8(port, value);
  } else if constexpr (sizeof(T) == 2) {
    VekWritePort16(port, value);
  } else {
    VekWritePort32(port, value);
  }
  return VEK_SUCCESS;
}

}  // namespace

SelkaAdapterInterface* _VekSelkaInterface(VekAdapterHandle handle) {
  if (handle == nullptr) return nullptr;
  return static_cast<SelkaAdapterInterface*>(handle->ModuleBlock);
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
    ROW(InitializeAdapter, nullptr, _VekSelkaInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekSelkaReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekSelkaStartAdapter),
    ROW(StopAdapter, nullptr, _VekSelkaStopAdapter),
    ROW(ResetAdapter, nullptr, _VekSelkaResetAdapter),
    ROW(SetIoMode, nullptr, _VekSelkaSetIoMode),
    ROW(ToggleAdapterLed, nullptr, _VekSelkaToggleAdapterLed),
    ROW(InitAdapterFunctions, nullptr, _VekSelkaInitAdapterFunctions),
    ROW(GetAdapterFamily, nullptr, _VekSelkaGetAdapterFamily),

    ROW(GetRegisterSetAddress, nullptr, _VekSelkaGetRegisterSetAddress),
    ROW(GetRegisterSetIoAddress, nullptr, _VekSelkaGetRegisterSetIoAddress),
    ROW(ReadMacRegister32, _VekWhenIoBar, _VekSelkaReadMacRegisterIo32),
    ROW(ReadMacRegister16, _VekWhenIoBar, _VekSelkaReadMacRegisterIo16),
    ROW(ReadMacRegister8, _VekWhenIoBar, _VekSelkaReadMacRegisterIo8),
    ROW(WriteMacRegister32, _VekWhenIoBar, _VekSelkaWriteMacRegisterIo32),
    ROW(WriteMacRegister16, _VekWhenIoBar, _VekSelkaWriteMacRegisterIo16),
    ROW(WriteMacRegister8, _VekWhenIoBar, _VekSelkaWriteMacRegisterIo8),
    ROW(ReadMacRegister32, _VekWhenMemoryBar, _VekSelkaReadMacRegister32),
    ROW(ReadMacRegister16, _VekWhenMemoryBar, _VekSelkaReadMacRegister16),
    ROW(ReadMacRegister8, _VekWhenMemoryBar, _VekSelkaReadMacRegister8),
    ROW(WriteMacRegister32, _VekWhenMemoryBar, _VekSelkaWriteMacRegister32),
    ROW(WriteMacRegister16, _VekWhenMemoryBar, _VekSelkaWriteMacRegister16),
    ROW(WriteMacRegister8, _VekWhenMemoryBar, _VekSelkaWriteMacRegister8),

    ROW(GetPhyAddress, nullptr, _VekSelkaGetPhyAddress),
    ROW(GetPhyId, nullptr, _VekSelkaGetPhyId),
    ROW(ReadPhyRegister16, nullptr, _VekSelkaReadPhyRegister16),
    ROW(ReadPhyRegister16Ex, nullptr, _VekGenericReadPhyRegister16Ex),
    ROW(WritePhyRegister16, nullptr, _VekSelkaWritePhyRegister16),
    ROW(WritePhyRegister16Ex, nullptr, _VekGenericWritePhyRegister16Ex),

    ROW(AllocateTransmitResources, nullptr, _VekSelkaAllocateTransmitResources),
    ROW(AllocateReceiveResources, nullptr, _VekSelkaAllocateReceiveResources),
    ROW(FreeTransmitResources, nullptr, _VekSelkaFreeTransmitResources),
    ROW(FreeReceiveResources, nullptr, _VekSelkaFreeReceiveResources),
    ROW(SetTransmitUnit, nullptr, _VekSelkaSetTransmitUnit),
    ROW(SetReceiveUnit, nullptr, _VekSelkaSetReceiveUnit),
    ROW(SetInterrupts, nullptr, _VekSelkaSetInterrupts),

    ROW(TransmitDataOnQueue, nullptr, _VekSelkaTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, nullptr, _VekSelkaTransmitDataOnQueueAndConfirm),
    ROW(ReceiveDataOnQueue, nullptr, _VekSelkaReceiveDataOnQueue),
    ROW(GetTransmitResourceCountOnQueue, nullptr, _VekSelkaGetTransmitResourceCountOnQueue),
    ROW(GetReceiveResourceCountOnQueue, nullptr, _VekSelkaGetReceiveResourceCountOnQueue),
    ROW(GetRxControlStructure, nullptr, _VekSelkaGetRxControlStructure),
    ROW(GetTxControlStructure, nullptr, _VekSelkaGetTxControlStructure),
    ROW(GetTxResourceAllocationAmount, nullptr, _VekSelkaGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, nullptr, _VekSelkaGetRxResourceAllocationAmount),
    ROW(LoadPackets, nullptr, _VekSelkaLoadPackets),
    ROW(TransmitPackets, nullptr, _VekSelkaTransmitPackets),

    ROW(ResetLink, nullptr, _VekSelkaResetLink),
    ROW(GetLinkState, nullptr, _VekSelkaGetLinkState),
    ROW(GetLinkSettings, nullptr, _VekSelkaGetLinkSettings),
    ROW(GetFlowControlPauseTime, nullptr, _VekSelkaGetFlowControlPauseTime),
    ROW(SetFlowControlPauseTime, nullptr, _VekSelkaSetFlowControlPauseTime),
    ROW(GetLinkCapabilities, nullptr, _VekSelkaGetLinkCapabilities),
    ROW(HasLinkChanged, nullptr, _VekSelkaHasLinkChanged),

    ROW(ReadAdapterMacAddress, nullptr, _VekSelkaReadAdapterMacAddress),
    ROW(GetEepromSize, nullptr, _VekSelkaGetEepromSize),
    ROW(ReadEeprom16, nullptr, _VekSelkaReadEeprom16),
    ROW(WriteEeprom16, nullptr, _VekSelkaWriteEeprom16),
    ROW(UpdateEepromChecksum, nullptr, _VekSelkaUpdateEepromChecksum),
    ROW(CalculateEepromChecksum, nullptr, _VekSelkaCalculateEepromChecksum),
    ROW(ValidateManageabilityCrcs, nullptr, _VekSelkaEvaluateManageabilityCrcs),
    ROW(GetAsfEepromSupport, nullptr, _VekSelkaGetAsfEepromSupport),
    ROW(WriteEepromImage, nullptr, _VekSelkaWriteEepromImage),
    ROW(WriteEepromImageToBuffer, nullptr, _VekGenericWriteEepromImageToBuffer),
    ROW(GetEepromVersion, nullptr, _VekSelkaGetEepromVersion),

    ROW(ReadFlash32, nullptr, VekMemReadFlash32),
    ROW(ReadFlash16, nullptr, VekMemReadFlash16),
    ROW(ReadFlash8, nullptr, VekMemReadFlash8),
    ROW(WriteFlash32, nullptr, VekMemWriteFlash32),
    ROW(WriteFlash16, nullptr, VekMemWriteFlash16),
    ROW(WriteFlash8, nullptr, VekMemWriteFlash8),
    ROW(FlashWriteEnable, nullptr, _VekSelkaEnableFlashWrite),
    ROW(FlashWriteDisable, nullptr, _VekSelkaDisableFlashWrite),
    ROW(EraseFlashImage, nullptr, _VekSelkaEraseFlashImage),
    ROW(WriteFlashImage, nullptr, _VekSelkaWriteFlashImage),
    ROW(VerifyFlash, nullptr, _VekVerifyFlash),
    ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),

    ROW(GetAdapterStatistics, nullptr, _VekSelkaGetAdapterStatistics),
    ROW(ClearAdapterStatistics, nullptr, _VekSelkaClearAdapterStatistics),
    ROW(UpdateTxRxStatistics, nullptr, _VekSelkaUpdateTxRxStatistics),
    ROW(GetHwStatFailures, nullptr, _VekSelkaGetHwStatFailures),
    ROW(GetMediaType, nullptr, _VekSelkaGetMediaType),

    ROW(GetConfigurationByteMap, nullptr, _VekSelkaGetConfigurationByteMap),
    ROW(SetConfigurationByteMap, nullptr, _VekSelkaSetConfigurationByteMap),

    EMPTY(GetRxControlStructureForQueue, nullptr),
    EMPTY(GetTxControlStructureForQueue, nullptr),
    EMPTY(GetFirmwareVersion, nullptr),
};

#undef ROW
#undef EMPTY

}  // namespace

VekStatus _VekSelkaFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags) {
  VekFillContext context = _VekFillContextOf(adapter, initFlags);
  _VekApplyOperationRows(adapter, &context, kOperationRows);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaInitAdapterFunctions(VekAdapterHandle handle) {
  if (handle == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekSelkaFillAdapterFunctions(handle, handle->InitFlags);
}

VekStatus _VekSelkaSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode) {
  (void)flashMode;  // one flash access form on this family
  return _VekSetBarIoMode(handle, registerMode, _VekSelkaFillAdapterFunctions);
}

uint32_t _VekSelkaGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return SELKA_FAMILY;
}

/* ------------------------------------------------------------------------ */
/* Register access                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaReadMacRegister32(VekAdapterHandle h, uint32_t offset, uint32_t* value) {
  return MemoryRead(h, offset, value);
}
VekStatus _VekSelkaReadMacRegister16(VekAdapterHandle h, uint32_t offset, uint16_t* value) {
  return MemoryRead(h, offset, value);
}
VekStatus _VekSelkaReadMacRegister8(VekAdapterHandle h, uint32_t offset, uint8_t* value) {
  return MemoryRead(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegister32(VekAdapterHandle h, uint32_t offset, uint32_t value) {
  return MemoryWrite(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegister16(VekAdapterHandle h, uint32_t offset, uint16_t value) {
  return MemoryWrite(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegister8(VekAdapterHandle h, uint32_t offset, uint8_t value) {
  return MemoryWrite(h, offset, value);
}
VekStatus _VekSelkaReadMacRegisterIo32(VekAdapterHandle h, uint32_t offset, uint32_t* value) {
  return PortRead(h, offset, value);
}
VekStatus _VekSelkaReadMacRegisterIo16(VekAdapterHandle h, uint32_t offset, uint16_t* value) {
  return PortRead(h, offset, value);
}
VekStatus _VekSelkaReadMacRegisterIo8(VekAdapterHandle h, uint32_t offset, uint8_t* value) {
  return PortRead(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegisterIo32(VekAdapterHandle h, uint32_t offset, uint32_t value) {
  return PortWrite(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegisterIo16(VekAdapterHandle h, uint32_t offset, uint16_t value) {
  return PortWrite(h, offset, value);
}
VekStatus _VekSelkaWriteMacRegisterIo8(VekAdapterHandle h, uint32_t offset, uint8_t value) {
  return PortWrite(h, offset, value);
}

uint64_t _VekSelkaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  if (!Valid(handle)) {
    if (physicalAddress != nullptr) *physicalAddress = 0;
    return 0;
  }
  if (physicalAddress != nullptr) *physicalAddress = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

uint16_t _VekSelkaGetRegisterSetIoAddress(VekAdapterHandle handle) {
  return handle != nullptr ? handle->IoBase : 0;
}

namespace {

VekStatus SetFlashWrite(VekAdapterHandle handle, uint8_t bits) {
  uint8_t control = 0;
  VekStatus status = _VekModuleReadMacRegister8(handle, SELKA_CSR_FLASH_CONTROL, &control);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteMacRegister8(handle, SELKA_CSR_FLASH_CONTROL,
                                     static_cast<uint8_t>((control & ~3u) | bits));
}

}  // namespace

VekStatus _VekSelkaEnableFlashWrite(VekAdapterHandle handle) { return SetFlashWrite(handle, 1); }

VekStatus _VekSelkaDisableFlashWrite(VekAdapterHandle handle) { return SetFlashWrite(handle, 2); }

bool _VekSelkaControllerAnswers(VekAdapterHandle handle) {
  uint32_t value = 0;
  if (_VekModuleReadMacRegister32(handle, SELKA_CSR_STATUS, &value) != VEK_SUCCESS ||
      value == 0xFFFFFFFFu) {
    return false;
  }
  // A status of 0 is also what a removed controller (a machine emulator's)
  // reads: configuration space tells (one read, only then).
  return value != 0 || !_VekConfirmAdapterGone(handle);
}

// The library's erase, which an erased part and a controller that is gone
// both satisfy: the flash reads all ones either way. It counts only while
// the controller still answers.
VekStatus _VekSelkaEraseFlashImage(VekAdapterHandle handle) {
  VekStatus status = VekGenericEraseFlashImage(handle);
  if (status == VEK_SUCCESS && !_VekSelkaControllerAnswers(handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_FLASH | SELKA_TRACE_ERROR,
                        "Flash erase: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

// The library's write, whose last bytes a controller that went took none
// of: it counts only while the controller still answers.
VekStatus _VekSelkaWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                   VekProgressCallback progress) {
  VekStatus status = VekGenericWriteFlashImage(handle, image, length, progress);
  if (status == VEK_SUCCESS && !_VekSelkaControllerAnswers(handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_FLASH | SELKA_TRACE_ERROR,
                        "Flash write: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

VekStatus _VekSelkaSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint8_t control = 0;
  VekStatus status = _VekModuleReadMacRegister8(handle, SELKA_CSR_INTERRUPT_CONTROL, &control);
  if (status != VEK_SUCCESS) return status;
  control = enable == 1 ? static_cast<uint8_t>(control & ~1u) : static_cast<uint8_t>(control | 1u);
  status = _VekModuleWriteMacRegister8(handle, SELKA_CSR_INTERRUPT_CONTROL, control);
  if (status != VEK_SUCCESS) return status;
  // Nothing confirms the mask: a controller that went took none of it.
  return _VekSelkaControllerAnswers(handle) ? VEK_SUCCESS : VEK_CANNOT_ACCESS_REGISTERS;
}

/* ------------------------------------------------------------------------ */
/* CSR commands and the command-block engine                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaCsrIssueCommand(VekAdapterHandle handle, uint8_t command, uint32_t pointer) {
  for (uint32_t poll = 0; poll < kCsrPolls; ++poll) {
    // The command byte reads 0 once the previous command was accepted.
    if (Read8(handle, SELKA_CSR_COMMAND) == 0) {
      if (pointer != 0) {
        VekStatus status = _VekModuleWriteMacRegister32(handle, SELKA_CSR_POINTER, pointer);
        if (status != VEK_SUCCESS) return status;
      }
      VekStatus status = _VekModuleWriteMacRegister8(handle, SELKA_CSR_COMMAND, command);
      if (status != VEK_SUCCESS) return status;
      // The command byte is taken without an answer: a controller that went
      // took none of it.
      return _VekSelkaControllerAnswers(handle) ? VEK_SUCCESS : VEK_CANNOT_ACCESS_REGISTERS;
    }
    VekDelayMicroseconds(kCsrPollUs);
  }
  VekMaskedDebugPrint(SELKA_TRACE_ERROR, "Command failed and timed out (this should not happen)\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekSelkaExecuteCb(VekAdapterHandle handle, const void* data, uint32_t length,
                             SelkaCbFiller filler) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->CommandUnitRunning == 0 || block->CbToSend == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                        "_VekSelkaExecuteCb: Command issued when cmd unit not running\n");
    return VEK_ADAPTER_START_REQUIRED;
  }
  bool transmit = filler == _VekSelkaTransmitFrame;
  uint32_t free = 0;
  VekStatus counted = _VekSelkaGetTransmitResourceCount(handle, &free);
  if (counted != VEK_SUCCESS) return counted;
  if (free <= (transmit ? 2u : 1u)) {
    if (!transmit) {
      VekMaskedDebugPrint(SELKA_TRACE_ERROR,
                          "_VekSelkaExecuteCb: No resources - ResourceCount = %d\n",
                          static_cast<int>(free));
    }
    return VEK_RESOURCE_UNAVAILABLE;
  }
  uint8_t* a = static_cast<uint8_t*>(_VekSelkaAllocate(SELKA_CB_BYTES, __LINE__));
  uint8_t* b = static_cast<uint8_t*>(_VekSelkaAllocate(SELKA_CB_BYTES, __LINE__));
  VekStatus status = VEK_RESOURCE_ALLOCATION_FAILED;
  if (a == nullptr || b == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaExecuteCb: Memory allocation failed\n");
  } else {
    // The new block suspends the unit after itself; only then is the
    // predecessor's suspend bit taken away, so that the resume runs into it.
    SelkaCbDescriptor* cb = block->CbToSend;
    cb->ByteCount = 0;
    VekKtoUMemcpy(a, cb->Block, SELKA_CB_BYTES);
    // The block goes out as the filler left it.
    (void)filler(handle, a, data, length);
    Put16(a, 2, static_cast<uint16_t>(Get16(a, 2) | SELKA_CB_SUSPEND));
    VekUtoKMemcpy(cb->Block, a, SELKA_CB_BYTES);

    VekKtoUMemcpy(b, cb->Previous->Block, SELKA_CB_BYTES);
    Put16(b, 2, static_cast<uint16_t>(Get16(b, 2) & ~SELKA_CB_SUSPEND));
    VekUtoKMemcpy(cb->Previous->Block, b, SELKA_CB_BYTES);

    status = _VekSelkaCsrIssueCommand(handle, SELKA_CU_RESUME, 0);
    block->CbToSend = cb->Next;
  }
  _VekSelkaFree(a, __LINE__);
  _VekSelkaFree(b, __LINE__);
  return status;
}

VekStatus _VekSelkaIssueFirstCb(VekAdapterHandle handle) {
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block == nullptr || block->CbToSend == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t free = 0;
  VekStatus counted = _VekSelkaGetTransmitResourceCount(handle, &free);
  if (counted != VEK_SUCCESS) return counted;
  if (free <= 1) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaExecuteCb: ResourceCount = %d\n",
                        static_cast<int>(free));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  uint8_t* staging = static_cast<uint8_t*>(_VekSelkaAllocate(SELKA_CB_BYTES, __LINE__));
  if (staging == nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaExecuteCb: Failed to allocate memory\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  SelkaCbDescriptor* cb = block->CbToSend;
  VekKtoUMemcpy(staging, cb->Block, SELKA_CB_BYTES);
  Put16(staging, 2, SELKA_CB_SUSPEND | SELKA_CB_NOP);
  VekUtoKMemcpy(cb->Block, staging, SELKA_CB_BYTES);
  _VekSelkaFree(staging, __LINE__);
  // A start the controller never took leaves the unit idle: nothing may be
  // queued behind it.
  VekStatus status =
      _VekSelkaCsrIssueCommand(handle, SELKA_CU_START, static_cast<uint32_t>(cb->PhysicalAddress));
  if (status != VEK_SUCCESS) return status;
  block->CbToSend = cb->Next;
  block->CommandUnitRunning = 1;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetupConfigureCb(VekAdapterHandle handle, uint8_t* cb, const void* data,
                                    uint32_t length) {
  (void)data;
  (void)length;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  Put16(cb, 2, SELKA_CB_CONFIGURE);
  memcpy(cb + 8, block->ConfigMap, SELKA_CONFIG_BYTES);
  block->PauseTime = block->ConfigMap[16];
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetupMacAddress(VekAdapterHandle handle, uint8_t* cb, const void* data,
                                   uint32_t length) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  Put16(cb, 2, SELKA_CB_ADDRESS);
  if (data != nullptr) memcpy(cb + 8, data, length < 6 ? length : 6);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaDisableCommandUnit(VekAdapterHandle handle, uint8_t* cb, const void* data,
                                      uint32_t length) {
  (void)handle;
  (void)data;
  (void)length;
  Put16(cb, 2, SELKA_CB_END_OF_LIST);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The configuration byte map                                               */
/* ------------------------------------------------------------------------ */

void _VekSelkaSetConfigDefaults(AdapterStructure* adapter) {
  uint8_t* map = _VekSelkaInterface(adapter)->ConfigMap;
  memset(map, 0, SELKA_CONFIG_BYTES);
  map[0] = adapter->MacType < SELKA_MAC_TYPE_LONG_CONFIGURE ? 22 : 24;
  map[1] = 0x08;
  map[6] = 0x32;
  map[7] = 0x07;
  map[8] = 0x01;
  map[10] = 0x2B;
  map[12] = 0x60;
  map[14] = 0xF2;
  map[15] = 0x49;
  map[16] = 0x00;
  map[17] = 0x40;
  map[18] = 0xF2;
  map[19] = 0x80;
  map[20] = 0x3F;
  map[21] = 0x05;
}

void _VekSelkaDebugPrintConfigByteMap(AdapterStructure* adapter) {
  if ((VekGetCurrentDebugPrintMask() & 0x1800u) == 0) return;
  const uint8_t* map = _VekSelkaInterface(adapter)->ConfigMap;
  VekMaskedDebugPrint(0x1800u, "Printing configuration byte map\n");
  for (int line = 0; line < 4; ++line) {
    char text[64];
    int at = VekPrintStringFormattedSafe(text, sizeof(text), "0x%02X: ", line * 8);
    for (int i = 0; i < 8 && at > 0; ++i) {
      at += VekPrintStringFormattedSafe(text + at, sizeof(text) - at, "%02X ", map[line * 8 + i]);
    }
    VekMaskedDebugPrint(0x1800u, "%s\n", text);
  }
}

VekStatus _VekSelkaGetConfigurationByteMap(VekAdapterHandle handle, void* buffer, void* size) {
  uint32_t* length = static_cast<uint32_t*>(size);
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  if (*length < SELKA_CONFIG_BYTES) {
    *length = SELKA_CONFIG_BYTES;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (buffer == nullptr || !Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  memcpy(buffer, _VekSelkaInterface(handle)->ConfigMap, SELKA_CONFIG_BYTES);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetConfigurationByteMap(VekAdapterHandle handle, void* buffer, void* size) {
  uint32_t* length = static_cast<uint32_t*>(size);
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  if (*length < SELKA_CONFIG_BYTES) {
    *length = SELKA_CONFIG_BYTES;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (buffer == nullptr || !Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  memcpy(_VekSelkaInterface(handle)->ConfigMap, buffer, SELKA_CONFIG_BYTES);
  return _VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaSetupConfigureCb);
}

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaSetMacIdFromPci(AdapterStructure* adapter) {
  adapter->MacType = 0;
  const SelkaDeviceEntry* row = _VekSelkaLookupDeviceIdInfo(adapter->DeviceId);
  if (row == nullptr || adapter->VendorId != VEK_MAKER_PCI_VENDOR_ID) {
    return VEK_ADAPTER_INIT_FAILED;
  }
  adapter->MacType =
      SelkaIsIntegrated(*row) ? SELKA_MAC_TYPE_SI : SELKA_MAC_TYPE_SK | adapter->RevisionId;
  return VEK_SUCCESS;
}

bool _VekSelkaIsMiniPciComboDevice(uint16_t subsystemId) {
  switch (subsystemId) {
    case 0x2010:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2017:
    case 0x2019:
    case 0x2200:
    case 0x2201:
    case 0x2202:
    case 0x2205:
    case 0x2206:
    case 0x2207:
    case 0x2208:
    case 0x3013:
    case 0x3014:
    case 0x3016:
      return true;
    default:
      return false;
  }
}

VekStatus _VekSelkaDetectFlash(AdapterStructure* adapter, VEK_DEVICE* device) {
  adapter->ExpansionRomEnabled = 0;
  if (_VekSelkaIsMiniPciComboDevice(adapter->SubsystemId) &&
      (adapter->InitFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
    // These boards decode their flash only through the expansion ROM.
    uint32_t rom = 0;
    VekStatus status = VekReadPciConfig32(adapter->Location, SELKA_PCI_EXPANSION_ROM_DWORD, &rom);
    if (status != VEK_SUCCESS) return status;
    adapter->SavedExpansionRomBase = rom;
    if ((rom & 1) == 0) {
      uint32_t bar = 0;
      status = VekReadPciConfig32(adapter->Location, SELKA_PCI_FLASH_BAR_DWORD, &bar);
      if (status != VEK_SUCCESS) return status;
      adapter->ExpansionRomEnabled = 1;
      status = VekWritePciConfig32(adapter->Location, SELKA_PCI_EXPANSION_ROM_DWORD, bar | 1);
      if (status != VEK_SUCCESS) return status;
      VekDelayMilliseconds(100);
    }
  }
  uint64_t address = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  uint16_t word3 = 0;
  if (_VekModuleReadEeprom16(adapter, 3, &word3) == VEK_SUCCESS &&
      (word3 & kLanOnMotherboard) != 0) {
    uint32_t rom = 0;
    VekStatus status = VekReadPciConfig32(adapter->Location, SELKA_PCI_EXPANSION_ROM_DWORD, &rom);
    if (status != VEK_SUCCESS) return status;
    if (address == 0 || (rom & ~1u) == 0) {
      adapter->Flash.FlashAddress = 0;
      return VEK_FLASH_DOES_NOT_EXIST;
    }
  }
  adapter->Flash.FlashAddress = address;
  return address != 0 ? VEK_SUCCESS : VEK_FLASH_DOES_NOT_EXIST;
}

VekStatus _VekSelkaMapAndIdFlash(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  if (flash.FlashAddress == 0) return VEK_FLASH_DOES_NOT_EXIST;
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
  uint32_t size = 0;
  uint16_t id = 0;
  VekStatus identified = _VekGetFlashIdAndSize(adapter, &size, &id);
  UnmapFlash(adapter);
  flash.FlashSize = 0;
  if (identified != VEK_SUCCESS) {
    flash.FlashId = 0;
    flash.ChipSize = 0;
    return identified;
  }
  flash.ChipSize = size;

  uint32_t window = size < kFlashWindowLimit ? size : kFlashWindowLimit;
  mapped = 0;
  length = window;
  if (window != 0 && VekMmapAddress(&mapped, flash.FlashAddress, &length) == VEK_SUCCESS &&
      mapped != 0 && length != 0) {
    flash.FlashWindow = mapped;
    flash.ModuleWord = 0;
    flash.FlashId = id;
    flash.FlashSize = length;
  } else {
    flash.FlashWindow = 0;
    flash.FlashId = 0;
    flash.FlashSize = 0;
  }
  VekMaskedDebugPrint(SELKA_TRACE_FLASH, "Flash id 0x%04x, size 0x%x, mapped 0x%x\n", id, size,
                      flash.FlashSize);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(SELKA_TRACE_ENTRY | SELKA_TRACE_INIT, "Entering VekSelkaInitializeAdapter\n");
  if (handle == nullptr || device == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(*handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);

  auto* block = static_cast<SelkaAdapterInterface*>(
      _VekSelkaAllocate(sizeof(SelkaAdapterInterface), __LINE__));
  if (block == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  adapter->ModuleBlock = block;
  // The EEPROM word write reads back what it stored itself.
  adapter->EepromWritesReadBack = 1;
  if (_VekSelkaSetMacIdFromPci(adapter) != VEK_SUCCESS) {
    VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                        "Device not supported by Selka interface\n");
    DropEarly(adapter, false);
    return VEK_ADAPTER_INIT_FAILED;
  }

  if ((initFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0 && location != nullptr) {
    VekMaskedDebugPrint(SELKA_TRACE_INIT, "Setting up PCI command register\n");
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
    uint32_t length = SELKA_CSR_SIZE;
    if (VekMmapAddress(&mapped, physical, &length) == VEK_SUCCESS && mapped != 0) {
      adapter->RegisterWindow = mapped;
      adapter->RegisterWindowPhysical = physical;
      mappedHere = true;
    }
  }
  VekStatus status = _VekGenericGetIoAddress(adapter, device, &adapter->IoBase);
  if (status != VEK_SUCCESS) {
    DropEarly(adapter, mappedHere);
    return status;
  }
  if ((initFlags & VEK_ADAPTER_INIT_FLASH) != 0) initFlags |= VEK_ADAPTER_INIT_NVM;
  if (adapter->RegisterWindow == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                        "Failed to memory map the specified Selka adapter.\n");
    DropEarly(adapter, mappedHere);
    return VEK_ADAPTER_INIT_FAILED;
  }

  status = _VekSelkaFillAdapterFunctions(adapter, initFlags);
  if (status != VEK_SUCCESS) {
    DropEarly(adapter, mappedHere);
    return status;
  }
  memset(block->Totals, 0, sizeof(block->Totals));
  _VekSelkaSetDefaultLinkSettings(adapter);
  // The PHY-id test needs the PHY slots and the mapped registers.
  uint64_t la12 = 0;
  if (_VekSelkaIsLa12(adapter, &la12)) adapter->MacType = la12;

  if ((initFlags & VEK_ADAPTER_INIT_NVM) != 0) {
    uint32_t words = 0;
    status = _VekSelkaGetEepromSize(adapter, &words);
    if (status != VEK_SUCCESS) return status;
    block->EepromSize = static_cast<uint16_t>(words);
    adapter->Eeprom.SizeInWords = words;
    adapter->Eeprom.Kind = VEK_EEPROM_KIND_MICROWIRE;
    VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_EEPROM, "Adapter has %d word EEPROM.\n",
                        static_cast<int>(words));
  }
  if ((initFlags & VEK_ADAPTER_INIT_FLASH) != 0 &&
      _VekSelkaDetectFlash(adapter, device) == VEK_SUCCESS) {
    // Carries on: an adapter whose flash cannot be mapped opens without it.
    (void)_VekSelkaMapAndIdFlash(adapter);
  }
  if ((initFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    status = _VekSelkaAllocateReceiveResources(adapter, 0xFFFFFFFFu, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                          "VekSelkaInitializeAdapter failed to allocate RU resources\n");
      return status;
    }
    status = _VekSelkaAllocateTransmitResources(adapter, 0xFFFFFFFFu, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                          "VekSelkaInitializeAdapter failed to allocate CU resources\n");
      return status;
    }
    _VekSelkaInitializeLinkSettings(adapter);
    status = _VekSelkaAllocateStatisticsArea(adapter);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                          "VekSelkaInitializeAdapter failed to allocate stats memory\n");
      return status;
    }
  }
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  adapter->MaxPacketSize = largest < SELKA_MAX_FRAME ? largest : SELKA_MAX_FRAME;
  // A controller that left the bus during the set-up answers all ones:
  // nothing read from it is its own, and it does not open as working.
  if (!_VekSelkaControllerAnswers(*handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_INIT | SELKA_TRACE_ERROR,
                        "VekSelkaInitializeAdapter: the controller does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Life cycle                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaHardwareReset(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SELKA_TRACE_START, "Resetting the hardware\n");
  // Every step runs; the first that failed is what the caller hears.
  uint32_t phyId = 0;
  VekStatus first = _VekSelkaGetPhyId(handle, &phyId);
  if (phyId == 0x00154061u || phyId == 0x004DD061u) {
    uint8_t control = 0;
    Keep(&first, _VekModuleReadMacRegister8(handle, SELKA_CSR_GENERAL_CONTROL, &control));
    Keep(&first, _VekModuleWriteMacRegister8(handle, SELKA_CSR_GENERAL_CONTROL,
                                             static_cast<uint8_t>(control | 0x08)));
    VekDelayMilliseconds(100);
    Keep(&first, _VekModuleWriteMacRegister8(handle, SELKA_CSR_GENERAL_CONTROL,
                                             static_cast<uint8_t>(control & ~0x08u)));
    VekDelayMilliseconds(100);
  }
  VekMaskedDebugPrint(SELKA_TRACE_START, "Resetting the PHY\n");
  Keep(&first, _VekModuleWritePhyRegister16(handle, 0, 0x9000));
  VekMaskedDebugPrint(SELKA_TRACE_START, "Put CU and RU into selective reset\n");
  Keep(&first, _VekModuleWriteMacRegister32(handle, SELKA_CSR_PORT, SELKA_PORT_SELECTIVE_RESET));
  VekDelayMicroseconds(20);
  VekMaskedDebugPrint(SELKA_TRACE_START, "Write the software reset port command to CSR register\n");
  Keep(&first, _VekModuleWriteMacRegister32(handle, SELKA_CSR_PORT, SELKA_PORT_SOFTWARE_RESET));
  VekDelayMicroseconds(20);
  // Bases 0: every address the units get is physical.
  VekMaskedDebugPrint(SELKA_TRACE_START, "Issue CUC load base and RUC load base commands\n");
  // A command with pointer 0 leaves the pointer register as it is (the dump
  // address, once there is one): the bases are loaded from a written 0.
  Keep(&first, _VekModuleWriteMacRegister32(handle, SELKA_CSR_POINTER, 0));
  Keep(&first, _VekSelkaCsrIssueCommand(handle, SELKA_CU_LOAD_BASE, 0));
  Keep(&first, _VekSelkaCsrIssueCommand(handle, SELKA_RU_LOAD_BASE, 0));
  VekMaskedDebugPrint(SELKA_TRACE_START, "Setup MDI/MDI-X mode\n");
  Keep(&first, _VekILa05InitMdiX(handle));
  VekMaskedDebugPrint(SELKA_TRACE_START, "Mask off interrupts - they were enabled after reset\n");
  Keep(&first, _VekSelkaSetInterrupts(handle, 0));
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  block->LoopbackMode = 0;
  block->HardwareResetDone = 1;
  return first;
}

VekStatus _VekSelkaStartAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SELKA_TRACE_ENTRY | SELKA_TRACE_START, "Entering VekSelkaStartAdapter\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->AdapterStarted != 0) return VEK_SUCCESS;

  _VekSelkaSetConfigDefaults(handle);
  // The start goes on past a failed hardware reset (a PHY that does not
  // answer leaves the units usable; on a controller that is gone the steps
  // after it fail) and records a failed ring set-up.
  VekStatus first = VEK_SUCCESS;
  if (block->HardwareResetDone == 0) {
    (void)_VekSelkaHardwareReset(handle);  // carries on: the start's own steps follow
  }
  VekMaskedDebugPrint(SELKA_TRACE_START, "Setup transmit and receive structures\n");
  Keep(&first, _VekSelkaSetupTransmitStructures(handle));
  Keep(&first, _VekSelkaSetupReceiveStructures(handle));

  VekStatus status = VEK_SUCCESS;
  bool ready = true;
  if ((Read16(handle, SELKA_CSR_STATUS) & SELKA_CU_STATUS_MASK) == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_START, "Command unit is idle, issue first CB\n");
    status = _VekSelkaIssueFirstCb(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_START | SELKA_TRACE_ERROR, "_VekSelkaIssueFirstCb failed.\n");
      ready = false;
    }
  }
  uint8_t address[6] = {};
  if (ready) {
    VekMaskedDebugPrint(SELKA_TRACE_START, "Reading MAC address\n");
    status = _VekModuleReadAdapterMacAddress(handle, address);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_START | SELKA_TRACE_ERROR,
                          "VekSelkaStartAdapter: VekReadAdapterMacAddress failed.\n");
      ready = false;
    }
  }
  if (ready) {
    status = _VekSelkaExecuteCb(handle, address, 6, _VekSelkaSetupMacAddress);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SELKA_TRACE_START | SELKA_TRACE_ERROR,
                          "_VekSelkaSetupMacAddress failed.\n");
    } else {
      status = _VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaSetupConfigureCb);
    }
  }
  block->AdapterStarted = 1;
  VekMaskedDebugPrint(SELKA_TRACE_START, "Clearing adapter stats\n");
  Keep(&first, status);
  Keep(&first, _VekSelkaClearAdapterStatistics(handle));
  return first;
}

VekStatus _VekSelkaStopAdapter(VekAdapterHandle handle) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  VekMaskedDebugPrint(SELKA_TRACE_START, "Updating stats one last time\n");
  // A unit that did not stop, or a last update that did not run, is
  // reported; the adapter counts as stopped all the same. An adapter never
  // started has no update to run.
  VekStatus status = VEK_SUCCESS;
  if (block->AdapterStarted != 0) status = _VekSelkaUpdateTxRxStatistics(handle, 0, 0);
  VekMaskedDebugPrint(SELKA_TRACE_START, "Disabling transmitter, receiver, and interrupts\n");
  if (block->ReceiveUnitEnabled != 0) Keep(&status, _VekSelkaSetReceiveUnit(handle, 0));
  if (block->CommandUnitRunning != 0) Keep(&status, _VekSelkaSetTransmitUnit(handle, 0));
  Keep(&status, _VekSelkaSetInterrupts(handle, 0));
  block->ReceiveUnitEnabled = 0;
  block->CommandUnitRunning = 0;
  block->AdapterStarted = 0;
  return status;
}

VekStatus _VekSelkaResetAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SELKA_TRACE_ENTRY | SELKA_TRACE_START, "Entering _VekSelkaResetAdapter\n");
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // Every step runs; the first that failed is what the caller hears.
  VekStatus status = _VekSelkaStopAdapter(handle);
  Keep(&status, _VekSelkaHardwareReset(handle));
  Keep(&status, _VekSelkaFreeStatisticsArea(handle));
  Keep(&status, _VekSelkaAllocateStatisticsArea(handle));
  Keep(&status, _VekSelkaStartAdapter(handle));
  Keep(&status, _VekSelkaSetInterrupts(handle, 0));
  return status;
}

VekStatus _VekSelkaReleaseAdapter(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SELKA_TRACE_RELEASE, "_VekSelkaReleaseAdapter: Begin ");
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (Valid(handle) && block != nullptr) {
    // The units must be off before the memory they read goes back.
    if ((handle->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
      // Release goes on whatever the controller answers, and returns 0.
      VekMaskedDebugPrint(SELKA_TRACE_RELEASE, "Reset the PHY\n");
      (void)_VekModuleWritePhyRegister16(handle, 0, 0x8000);  // teardown: release goes on
      VekMaskedDebugPrint(SELKA_TRACE_RELEASE, "Stopping the adapter\n");
      (void)_VekSelkaStopAdapter(handle);  // teardown: release goes on
    } else if (block->CommandUnitRunning != 0 || block->ReceiveUnitEnabled != 0) {
      (void)_VekSelkaStopAdapter(handle);  // teardown: release goes on
    }
    (void)_VekSelkaFreeTransmitResources(handle);  // teardown: release goes on
    (void)_VekSelkaFreeReceiveResources(handle);   // teardown: release goes on
    (void)_VekSelkaFreeStatisticsArea(handle);     // teardown: release goes on
    if (handle->RegisterWindow != 0) {
      // Teardown: the window is given up whatever the unmap says.
      (void)VekUnmapAddress(handle->RegisterWindow, handle->RegisterWindowPhysical, SELKA_CSR_SIZE);
      handle->RegisterWindow = 0;
    }
    UnmapFlash(handle);
    if (handle->ExpansionRomEnabled != 0) {
      // Teardown: release goes on whether or not the register took it.
      (void)VekWritePciConfig32(handle->Location, SELKA_PCI_EXPANSION_ROM_DWORD,
                                handle->SavedExpansionRomBase & ~1u);
      handle->ExpansionRomEnabled = 0;
    }
    _VekSelkaFree(block, __LINE__);
    handle->ModuleBlock = nullptr;
  }
  VekMaskedDebugPrint(SELKA_TRACE_RELEASE, "_VekSelkaReleaseAdapter: End ");
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* CSR helpers no operation calls                                           */
/* ------------------------------------------------------------------------ */

bool _VekSelkaHasInterruptOccurred(VekAdapterHandle handle) {
  VekDelayMicroseconds(20);
  return Read8(handle, SELKA_CSR_INTERRUPT_STATUS) != 0;
}

bool _VekSelkaWaitForLa10Idle(VekAdapterHandle handle) {
  for (int i = 0; i < 1000; ++i) {
    uint8_t status = Read8(handle, SELKA_CSR_GENERAL_STATUS);
    // All ones is a controller gone, not an idle one.
    if (status == 0xFF) return false;
    if ((status & 0x40) != 0) return true;
    VekDelayMicroseconds(10);
  }
  return false;
}

namespace {

VekStatus SetLa10(VekAdapterHandle handle, bool enable) {
  uint8_t control = 0;
  VekStatus status = _VekModuleReadMacRegister8(handle, SELKA_CSR_GENERAL_CONTROL, &control);
  if (((control & 0x04) != 0) == enable) return status;
  for (int i = 0; i < 100 && (Read16(handle, SELKA_CSR_STATUS) & SELKA_CU_STATUS_MASK) != 0; ++i) {
    VekDelayMicroseconds(100);
  }
  control = enable ? static_cast<uint8_t>(control | 0x04) : static_cast<uint8_t>(control & ~0x04u);
  return _VekModuleWriteMacRegister8(handle, SELKA_CSR_GENERAL_CONTROL, control);
}

}  // namespace

VekStatus _VekSelkaEnableLa10(VekAdapterHandle handle) { return SetLa10(handle, true); }

VekStatus _VekSelkaDisableLa10(VekAdapterHandle handle) { return SetLa10(handle, false); }

// The host is little-endian, as the controller's records are.
void _VekSelkaCpuToLittleEndianCommandBlockHeader(uint8_t* block) { (void)block; }
void _VekSelkaCpuToLittleEndianRfd(uint8_t* block) { (void)block; }
void _VekSelkaCpuToLittleEndianTcb(uint8_t* block) { (void)block; }
