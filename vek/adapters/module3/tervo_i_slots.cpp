// The operation table of a module-3 adapter, as rows (slot, condition,
// function) applied in order: the module's own operations, the framework's
// defaults it installs, the generation's slots, the serial-flash override,
// the register-access mode, the first MAC revision, the device-id variants
// and the side-band and private slots.

#include "vek/adapters/module3/module3.h"

namespace {

uint32_t RegisterMode(const VekFillContext* c) { return c->InitFlags & 0x6; }

}  // namespace

bool _VekTervoWhenTa01(const VekFillContext* c) { return c->MacType == TERVO_MACTYPE_TA01; }
bool _VekTervoWhenTa02(const VekFillContext* c) { return c->MacType == TERVO_MACTYPE_TA02; }
bool _VekTervoWhenTa04(const VekFillContext* c) { return c->MacType == TERVO_MACTYPE_TA04; }
bool _VekTervoWhenTa01OrTa02(const VekFillContext* c) {
  return c->MacType == TERVO_MACTYPE_TA01 || c->MacType == TERVO_MACTYPE_TA02;
}
bool _VekTervoWhenTa02OrLater(const VekFillContext* c) {
  return c->MacType >= TERVO_MACTYPE_TA02 && c->MacType <= TERVO_MACTYPE_TA07;
}
bool _VekTervoWhenTa04OrLater(const VekFillContext* c) {
  return c->MacType >= TERVO_MACTYPE_TA04 && c->MacType <= TERVO_MACTYPE_TA07;
}
bool _VekTervoWhenTa05OrLater(const VekFillContext* c) {
  return c->MacType >= TERVO_MACTYPE_TA05 && c->MacType <= TERVO_MACTYPE_TA07;
}
bool _VekTervoWhenTa05(const VekFillContext* c) { return c->MacType == TERVO_MACTYPE_TA05; }
bool _VekTervoWhenTa04OrTa05(const VekFillContext* c) {
  return c->MacType == TERVO_MACTYPE_TA04 || c->MacType == TERVO_MACTYPE_TA05;
}
bool _VekTervoWhenTa06OrTa07(const VekFillContext* c) {
  return c->MacType == TERVO_MACTYPE_TA06 || c->MacType == TERVO_MACTYPE_TA07;
}
bool _VekTervoWhenTa01Revision0(const VekFillContext* c) {
  return _VekTervoWhenTa01(c) && c->Revision == 0;
}

namespace {

bool WhenSerialFlashOverride(const VekFillContext* c) {
  return VekIsDriverlessMode() && !VekCanMapMemoryToUserSpace() &&
         c->MacType <= TERVO_MACTYPE_TA04 && c->Adapter->OsDriverSocket < 0;
}
bool WhenCsrWindowMode(const VekFillContext* c) {
  return RegisterMode(c) == 0x2 && _VekTervoWhenTa04OrLater(c);
}
bool WhenIoBarMode(const VekFillContext* c) { return RegisterMode(c) == 0x4; }
bool WhenMemoryMode(const VekFillContext* c) {
  return RegisterMode(c) == 0 || RegisterMode(c) == 0x6;
}
bool Has(const VekFillContext* c, uint32_t quirk) { return tervo_device_has(c->DeviceId, quirk); }
bool WhenFirmwarePhy(const VekFillContext* c) { return Has(c, TERVO_QUIRK_FIRMWARE_PHY); }
bool WhenPhyWithFlash(const VekFillContext* c) { return Has(c, TERVO_QUIRK_PHY_FLASH); }
bool WhenRetimerWithEeprom(const VekFillContext* c) {
  return Has(c, TERVO_QUIRK_I2C_RETIMER | TERVO_QUIRK_MDIO_RETIMER);
}
bool WhenI2cRetimer(const VekFillContext* c) { return Has(c, TERVO_QUIRK_I2C_RETIMER); }
bool WhenMdioRetimer(const VekFillContext* c) { return Has(c, TERVO_QUIRK_MDIO_RETIMER); }
bool WhenBypassPort(const VekFillContext* c) {
  return Has(c, TERVO_QUIRK_BYPASS) && c->PciFunction == 0;
}
bool WhenVirtualFunctionId(const VekFillContext* c) {
  return _VekTervoIsVirtualFunction(c->DeviceId);
}

}  // namespace

#define ROW(operation, when, fn) VEK_OPERATION_ROW(operation, when, fn)
#define EMPTY(operation, when) VEK_OPERATION_EMPTY(operation, when)

const VekOperationRow Global_TervoAdapterRows[] = {
    // The module's own operations, slot N getting _VekTervo + its name.
    ROW(InitializeAdapter, nullptr, _VekTervoInitializeAdapter),
    ROW(ReleaseAdapter, nullptr, _VekTervoReleaseAdapter),
    ROW(StartAdapter, nullptr, _VekTervoStartAdapter),
    ROW(StopAdapter, nullptr, _VekTervoStopAdapter),
    ROW(ResetAdapter, nullptr, _VekTervoResetAdapter),
    ROW(ResetPhy, nullptr, _VekTervoResetPhy),
    ROW(SetIoMode, nullptr, _VekTervoSetIoMode),
    ROW(ToggleAdapterLed, nullptr, _VekTervoToggleAdapterLed),
    ROW(GetRegisterSetAddress, nullptr, _VekTervoGetRegisterSetAddress),
    ROW(ReadMacRegister32, nullptr, _VekTervoReadMacRegister32),
    ROW(WriteMacRegister32, nullptr, _VekTervoWriteMacRegister32),
    ROW(GetRegisterSetIoAddress, nullptr, _VekTervoGetRegisterSetIoAddress),
    ROW(GetMsixMemorySize, nullptr, _VekTervoGetMsixMemorySize),
    ROW(GetPhyAddress, nullptr, _VekTervoGetPhyAddress),
    ROW(GetPhyId, nullptr, _VekTervoGetPhyId),
    ROW(ReadPhyRegister16, nullptr, _VekTervoReadPhyRegister16),
    ROW(ReadPhyRegister16Ex, nullptr, _VekTervoReadPhyRegister16Ex),
    ROW(WritePhyRegister16, nullptr, _VekTervoWritePhyRegister16),
    ROW(WritePhyRegister16Ex, nullptr, _VekTervoWritePhyRegister16Ex),
    ROW(ReadI2CEeprom8, nullptr, _VekTervoReadI2CEeprom8),
    ROW(WriteI2CEeprom8, nullptr, _VekTervoWriteI2CEeprom8),
    ROW(ReadI2CByte, nullptr, _VekTervoReadI2CByte),
    ROW(ReadI2CCombined, nullptr, _VekTervoReadI2CCombined),
    ROW(WriteI2CByte, nullptr, _VekTervoWriteI2CByte),
    ROW(WriteI2CCombined, nullptr, _VekTervoWriteI2CCombined),
    ROW(ResetLink, nullptr, _VekTervoResetLink),
    ROW(GetLinkState, nullptr, _VekTervoGetLinkState),
    ROW(GetLinkSettings, nullptr, _VekTervoGetLinkSettings),
    ROW(GetFlowControlPauseTime, nullptr, _VekTervoGetFlowControlPauseTime),
    ROW(SetFlowControlPauseTime, nullptr, _VekTervoSetFlowControlPauseTime),
    ROW(GetLinkCapabilities, nullptr, _VekTervoGetLinkCapabilities),
    ROW(HasLinkChanged, nullptr, _VekTervoHasLinkChanged),
    ROW(ReadAdapterMacAddress, nullptr, _VekTervoReadAdapterMacAddress),
    ROW(GetEepromSize, nullptr, _VekTervoGetEepromSize),
    ROW(CalculateEepromSizeWord, nullptr, _VekTervoCalculateEepromSizeWord),
    ROW(ReadEeprom16, nullptr, _VekTervoReadEeprom16),
    ROW(ReadEepromBuffer16, nullptr, _VekTervoReadEepromBuffer16),
    ROW(WriteEeprom16, nullptr, _VekTervoWriteEeprom16),
    ROW(WriteEepromBuffer16, nullptr, _VekTervoWriteEepromBuffer16),
    ROW(UpdateEepromChecksum, nullptr, _VekTervoUpdateEepromChecksum),
    ROW(ValidateEepromChecksum, nullptr, _VekTervoValidateEepromChecksum),
    ROW(CalculateEepromChecksum, nullptr, _VekTervoCalculateEepromChecksum),
    ROW(GetAsfEepromSupport, nullptr, _VekTervoGetAsfEepromSupport),
    ROW(WriteEepromImage, nullptr, _VekTervoWriteEepromImage),
    ROW(WriteEepromImageKeepConfig, nullptr, _VekTervoWriteEepromImageKeepConfig),
    ROW(WriteSharedEepromImage, nullptr, _VekTervoWriteSharedEepromImage),
    ROW(WriteEepromImageToBuffer, nullptr, _VekTervoWriteEepromImageToBuffer),
    ROW(ManuallyDetectEeprom, nullptr, _VekTervoManuallyDetectEeprom),
    ROW(ReadPartNumber, nullptr, _VekTervoReadPartNumber),
    ROW(ReadPartNumberString, nullptr, _VekTervoReadPartNumberString),
    ROW(ReadETrackId, nullptr, _VekTervoReadETrackId),
    ROW(WriteETrackId, nullptr, _VekTervoWriteETrackId),
    ROW(ClearAdapterStatistics, nullptr, _VekTervoClearAdapterStatistics),
    ROW(UpdateTxRxStatistics, nullptr, _VekTervoUpdateTxRxStatistics),
    ROW(GetHwStatFailures, nullptr, _VekTervoGetHwStatFailures),
    ROW(GetLanPort, nullptr, _VekTervoGetLanPort),
    ROW(GetMediaType, nullptr, _VekTervoGetMediaType),
    ROW(GetSupportedPhysicalLayerType, nullptr, _VekTervoGetSupportedPhysicalLayerType),
    ROW(GetSfpType, nullptr, _VekTervoGetSfpType),
    ROW(BlinkAdapterLed, nullptr, _VekTervoBlinkAdapterLed),
    ROW(InitAdapterFunctions, nullptr, _VekTervoInitAdapterFunctions),
    ROW(SetPhyAddress, nullptr, _VekTervoSetPhyAddress),
    ROW(GetFifoSize, nullptr, _VekTervoGetFifoSize),
    ROW(GetFifoRange, nullptr, _VekTervoGetFifoRange),
    ROW(InitializeOffloadCapabilities, nullptr, _VekTervoInitializeOffloadCapabilities),
    ROW(GetAdapterMsiXInterruptMask, nullptr, _VekTervoGetAdapterMsiXInterruptMask),
    ROW(IsRscCapable, nullptr, _VekTervoIsRscCapable),
    ROW(GetAdapterFamily, nullptr, _VekTervoGetAdapterFamily),
    ROW(GetDescriptorCacheSize, nullptr, _VekTervoGetDescriptorCacheSize),
    ROW(GetRssHwSpecs, nullptr, _VekTervoGetRssHwSpecs),
    ROW(ReadMacAddressFromEeprom, nullptr, _VekTervoReadMacAddressFromEeprom),
    ROW(WriteMacAddressToEeprom, nullptr, _VekTervoWriteMacAddressToEeprom),
    ROW(GetEepromVersion, nullptr, _VekTervoGetEepromVersion),
    ROW(IsEepromWordPointer, nullptr, _VekTervoIsEepromWordPointer),
    ROW(AcquirePhyInterfaceOwnership, nullptr, _VekTervoAcquirePhyInterfaceOwnership),
    ROW(ReleasePhyInterfaceOwnership, nullptr, _VekTervoReleasePhyInterfaceOwnership),
    ROW(SetRarEntry, nullptr, _VekTervoSetRarEntry),
    ROW(GetRarEntry, nullptr, _VekTervoGetRarEntry),
    ROW(GetNumberOfRarEntries, nullptr, _VekTervoGetNumberOfRarEntries),
    ROW(GetFlashAddress, nullptr, _VekTervoGetFlashAddress),
    ROW(GetFlashSize, nullptr, _VekTervoGetFlashSize),
    ROW(GetFlashChipId, nullptr, _VekTervoGetFlashChipId),
    ROW(GetFlashInfoStructure, nullptr, _VekTervoGetFlashInfoStructure),
    ROW(GetEepromFlashSize, nullptr, _VekTervoGetEepromFlashSize),
    // Test transmit and receive.
    ROW(AllocateTransmitResources, nullptr, _VekTervoAllocateTransmitResources),
    ROW(AllocateTxBlastResources, nullptr, _VekTervoAllocateTxBlastResources),
    ROW(AllocateReceiveResources, nullptr, _VekTervoAllocateReceiveResources),
    ROW(FreeTransmitResources, nullptr, _VekTervoFreeTransmitResources),
    ROW(FreeReceiveResources, nullptr, _VekTervoFreeReceiveResources),
    ROW(ReleaseReceiveResourcesPerQueue, nullptr, _VekTervoFreeReceiveResourcesPerQueue),
    ROW(MoveAndSetupRxResourcesToQueue, nullptr, _VekTervoMoveAndSetupRxResourcesToQueue),
    ROW(DisableRxQueue, nullptr, _VekTervoDisableRxQueue),
    ROW(SetTransmitUnit, nullptr, _VekTervoSetTransmitUnit),
    ROW(SetReceiveUnit, nullptr, _VekTervoSetReceiveUnit),
    ROW(TransmitDataOnQueue, nullptr, _VekTervoTransmitDataOnQueue),
    ROW(TransmitDataOnQueueAndConfirm, nullptr, _VekTervoTransmitDataOnQueueAndConfirm),
    ROW(TransmitDataAndDescOnQueueAndConfirm, nullptr,
        _VekTervoTransmitDataAndDescOnQueueAndConfirm),
    ROW(TransmitDescriptorOnQueue, nullptr, _VekTervoTransmitDescriptorOnQueue),
    ROW(ReceiveDataOnQueue, nullptr, _VekTervoReceiveDataOnQueue),
    ROW(ReceiveDataAndDescriptorOnQueue, nullptr, _VekTervoReceiveDataAndDescriptorOnQueue),
    ROW(GetReceiveResourceCountOnQueue, nullptr, _VekTervoGetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, nullptr, _VekTervoTransmitDataAndDescriptorOnQueue),
    ROW(SetRxDescriptorType, nullptr, _VekTervoSetRxDescriptorType),
    ROW(SetTxDescriptorType, nullptr, _VekTervoSetTxDescriptorType),
    ROW(GetRxDescriptorType, nullptr, _VekTervoGetRxDescriptorType),
    ROW(GetTxDescriptorType, nullptr, _VekTervoGetTxDescriptorType),
    ROW(SetResourceCalculationMethod, nullptr, _VekTervoSetResourceCalculationMethod),
    ROW(GetSupportedResourceMethods, nullptr, _VekTervoGetSupportedResourceMethods),
    ROW(GetRxControlStructure, nullptr, _VekTervoGetRxControlStructure),
    ROW(GetRxControlStructureForQueue, nullptr, _VekTervoGetRxControlStructureForQueue),
    ROW(GetTxControlStructure, nullptr, _VekTervoGetTxControlStructure),
    ROW(GetTxControlStructureForQueue, nullptr, _VekTervoGetTxControlStructureForQueue),
    ROW(SetCurrentTxQueue, nullptr, _VekTervoSetCurrentTxQueue),
    ROW(SetCurrentRxQueue, nullptr, _VekTervoSetCurrentRxQueue),
    ROW(GetCurrentTxQueue, nullptr, _VekTervoGetCurrentTxQueue),
    ROW(GetCurrentRxQueue, nullptr, _VekTervoGetCurrentRxQueue),
    ROW(GetTxQueueCount, nullptr, _VekTervoGetTxQueueCount),
    ROW(GetRxQueueCount, nullptr, _VekTervoGetRxQueueCount),
    ROW(IsQueueEnabled, nullptr, _VekTervoIsQueueEnabled),
    ROW(GetTxResourceAllocationAmount, nullptr, _VekTervoGetTxResourceAllocationAmount),
    ROW(GetRxResourceAllocationAmount, nullptr, _VekTervoGetRxResourceAllocationAmount),
    ROW(LoadPackets, nullptr, _VekTervoLoadPackets),
    ROW(LoadBlastPacket, nullptr, _VekTervoLoadBlastPacket),
    ROW(TransmitPackets, nullptr, _VekTervoTransmitPackets),
    ROW(BlastTransmitPackets, nullptr, _VekTervoBlastTransmitPackets),
    ROW(GetTransmitDescriptorCountOnQueue, nullptr, _VekTervoGetTransmitDescriptorCountOnQueue),
    ROW(GetNoOfTornuPoolsSupported, nullptr, _VekTervoGetNoOfTornuPoolsSupported),

    // Unconditional slots with other functions.
    ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),
    ROW(GetPhyFirmwareVersion, nullptr, _VekTervoGetPhyFwVersion),
    ROW(ReadAnalogReg8, nullptr, _VekTervoReadAnalogReg8Ex),
    ROW(WriteAnalogReg8, nullptr, _VekTervoWriteAnalogReg8Ex),
    ROW(GetTransmitResourceCountOnQueue, nullptr, _VekGetTransmitResourceCountOnQueue),
    ROW(ValidateManageabilityCrcs, nullptr, _VekTervoEvaluateEepromManageabilityCrcs),
    EMPTY(GetFlashChipIdString, nullptr),
    EMPTY(GetFlashWritePercentage, nullptr),
    ROW(FlashWriteEnable, nullptr, _VekTervoEnableFlashWrites),
    ROW(FlashWriteDisable, nullptr, _VekTervoDisableFlashWrites),
    ROW(EraseFlashImage, nullptr, _VekSerialEraseFlashImage),
    ROW(EraseFlashRegion, nullptr, _VekSerialEraseFlashRegion),
    ROW(WriteFlashImage, nullptr, VekGenericWriteFlashImage),
    ROW(WriteFlashImageEx, nullptr, VekGenericWriteFlashImageEx),
    ROW(WriteFlashRegion, nullptr, VekGenericWriteFlashRegion),
    ROW(VerifyFlash, nullptr, _VekVerifyFlash),
    ROW(VerifyNvm, nullptr, VekGenericVerifyNvm),
    ROW(VerifyNvmModule, nullptr, _VekGenericVerifyNvmModule),
    ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),
    ROW(GetMaxPacketSize, nullptr, _VekTervoCalculateMaxPacketSize),
    ROW(GetMsiXCapabilities, nullptr, _VekGenericGetMsiXCapabilities),
    ROW(GetMsiCapabilities, nullptr, _VekGenericGetMsiCapabilities),
    ROW(ReadMacAddressFromEepromByIndex, nullptr, _VekTervoReadMacAddressByIndex),

    // Slots by generation.
    ROW(GetAdapterStatistics, _VekTervoWhenTa01, _VekTervoTa01GetAdapterStatistics),
    ROW(GetAdapterStatistics, _VekTervoWhenTa02OrLater, _VekTervoGetAdapterStatistics),
    ROW(ReadFifo32, _VekTervoWhenTa01, _VekTervoTa01ReadFifo32),
    ROW(WriteFifo32, _VekTervoWhenTa01, _VekTervoTa01WriteFifo32),
    ROW(ReadFifo32, _VekTervoWhenTa02OrLater, _VekTervoTa02ReadFifo32),
    ROW(WriteFifo32, _VekTervoWhenTa02OrLater, _VekTervoTa02WriteFifo32),
    ROW(GetUltData, _VekTervoWhenTa01, _VekTervoGetUltData),
    ROW(GetUltData, _VekTervoWhenTa02OrLater, _VekTervoTa02GetUltData),
    ROW(ReadThermalData, _VekTervoWhenTa02OrLater, _VekTervoReadThermalData),
    ROW(ReadDescriptorCache32, _VekTervoWhenTa01, _VekTa01ReadDescriptorCache32),
    ROW(ReadDescriptorCache32, _VekTervoWhenTa02OrLater, _VekTa02ReadDescriptorCache32),
    ROW(UpdateEepromSizeWord, _VekTervoWhenTa01OrTa02, _VekTervoUpdateEepromSizeWord),
    ROW(VerifyEepromSizeWord, _VekTervoWhenTa01OrTa02, _VekTervoVerifyEepromSizeWord),
    ROW(SetLineLoopback, _VekTervoWhenTa01OrTa02, _VekTervoSetLineLoopback),
    ROW(GetIpSecMaxSecurityAssociations, _VekTervoWhenTa02OrLater, _VekTervoGetIpSecMaxSaCount),
    ROW(EnableVirtualDevices, _VekTervoWhenTa02OrLater, _VekTervoEnableVirtualDevices),
    ROW(ScanForEnabledVirtualDevices, _VekTervoWhenTa02OrLater,
        _VekTervoScanForEnabledVirtualDevices),
    ROW(CheckIfPhyResetIsBlocked, _VekTervoWhenTa02OrLater, _VekTervoCheckIfPhyResetIsBlocked),
    ROW(ReadFlash32, _VekTervoWhenTa01OrTa02, VekMemReadFlash32),
    ROW(ReadFlash16, _VekTervoWhenTa01OrTa02, VekMemReadFlash16),
    ROW(ReadFlash8, _VekTervoWhenTa01OrTa02, VekMemReadFlash8),
    ROW(WriteFlash32, _VekTervoWhenTa01OrTa02, VekMemWriteFlash32),
    ROW(WriteFlash16, _VekTervoWhenTa01OrTa02, VekMemWriteFlash16),
    ROW(WriteFlash8, _VekTervoWhenTa01OrTa02, VekMemWriteFlash8),
    ROW(ReadFlash32, _VekTervoWhenTa04OrLater, VekMemReadFlash32WithSemaphore),
    ROW(ReadFlash16, _VekTervoWhenTa04OrLater, VekMemReadFlash16WithSemaphore),
    ROW(ReadFlash8, _VekTervoWhenTa04OrLater, VekMemReadFlash8WithSemaphore),
    ROW(WriteFlash32, _VekTervoWhenTa04OrLater, VekMemWriteFlash32WithSemaphore),
    ROW(WriteFlash16, _VekTervoWhenTa04OrLater, VekMemWriteFlash16WithSemaphore),
    ROW(WriteFlash8, _VekTervoWhenTa04OrLater, VekMemWriteFlash8WithSemaphore),
    ROW(ReadFlashImage, _VekTervoWhenTa04OrLater, VekMemReadFlashImageWithSemaphore),
    ROW(AcquireFlashOwnership, _VekTervoWhenTa04OrLater, _VekTa04AcquireFlashOwnership),
    ROW(ReleaseFlashOwnership, _VekTervoWhenTa04OrLater, _VekTa04ReleaseFlashOwnership),
    ROW(EraseFlashImage, _VekTervoWhenTa04, _VekTervoRegisterSetEraseFlashImage),
    ROW(EraseFlashRegion, _VekTervoWhenTa04, _VekTervoRegisterSetEraseFlashRegion),
    ROW(GetFlashProgrammingMode, _VekTervoWhenTa05OrLater, _VekTa05GetFlashProgrammingMode),
    ROW(WriteSharedFlashImageEx, _VekTervoWhenTa05OrLater, VekGenericWriteFlashImageEx),
    ROW(GetFirmwareStatus, _VekTervoWhenTa04OrLater, _VekTa05GetFirmwareStatus),
    ROW(GetFirmwareVersion, _VekTervoWhenTa04, _VekTervoGetFirmwareVersion),
    ROW(GetFirmwareVersion, _VekTervoWhenTa05OrLater, _VekTa05GetFirmwareVersion),
    ROW(ReloadPhyImage, _VekTervoWhenTa04OrTa05, _VekTa04ReloadPhyImage),
    // Flash NVM modules of ta04; ta05 and later get theirs by programming
    // mode when the flash is identified.
    ROW(IsFlashModuleSupported, _VekTervoWhenTa04, _VekTa04IsFlashModuleSupported),
    ROW(IsFlashModuleSigned, _VekTervoWhenTa04, _VekTervoIsFlashModuleSigned),
    ROW(GetFlashModuleSize, _VekTervoWhenTa04, _VekTa04GetFlashModuleSize),
    ROW(GetFlashModuleSizeFromBuffer, _VekTervoWhenTa04, _VekTa04GetFlashModuleSizeFromBuffer),
    ROW(GetFlashModulePointerOffset, _VekTervoWhenTa04, _VekTa04GetFlashModulePointer),
    ROW(ReadFlashModule, _VekTervoWhenTa04, _VekTa04ReadFlashModule),
    ROW(UpdateFlashModule, _VekTervoWhenTa04, _VekTa04UpdateFlashModule),
    ROW(GetFlashVerifyStartOffset, _VekTervoWhenTa04, _VekTa04GetFlashVerifyStartOffset),
    ROW(GetModuleFromComboImage, _VekTervoWhenTa04, _VekTa04GetModuleFromComboImage),
    ROW(GetModuleFromComboImage, _VekTervoWhenTa05OrLater, _VekTa05GetModuleFromComboImage),
    ROW(WriteSharedFlashImageEx, _VekTervoWhenTa04, _VekTa04WriteSharedFlashImageEx),
    ROW(CheckOverheating, _VekTervoWhenTa04OrTa05, _VekTervoCheckOverheating),

    // Filters, RSS, DCB, link modes, PF mail, time sync, IPsec, MACsec and
    // the test offloads.
    ROW(SetInterrupts, nullptr, _VekTervoSetInterrupts),
    ROW(SetOffloadMode, nullptr, _VekTervoSetOffloadMode),
    ROW(IsVlanIdEnabled, nullptr, _VekTervoIsVlanIdEnabled),
    ROW(SetupVlanFiltering, nullptr, _VekTervoSetupVlanFiltering),
    ROW(SetHwMacAddressPacketClassification, nullptr, _VekTervoSetHwMacAddressPacketClassification),
    ROW(SetStoreBadPacket, nullptr, _VekTervoSetStoreBadPacket),
    ROW(EnableEth2FilterRx, nullptr, _VekTervoEnableEth2FilterRx),
    ROW(UpdatePacketContextInfo, nullptr, _VekTervoUpdatePacketContextInfo),
    ROW(GetDescriptorCacheRange, nullptr, _VekTervoGetDescriptorCacheRange),
    ROW(SetPromiscuousMode, nullptr, _VekTervoSetPromiscuousMode),
    ROW(SetMacAddress, nullptr, _VekTervoSetMacAddress),
    ROW(StartInterruptThrottleTimer, nullptr, _VekTervoStartInterruptThrottleTimer),
    ROW(GetQueueFromRDTable, nullptr, _VekTervoGetQueueFromRDTable),
    ROW(CheckMacAdrForQueue, nullptr, _VekTervoCheckMacAdrForQueue),
    // The filter counts the parameter setters and the Ethertype filters ask.
    ROW(GetFilterCount, nullptr, _VekTervoGetFilterCount),
    ROW(ConfigureRssForTest, nullptr, _VekTervoSetupRss),
    ROW(GetSupportedLinkModes, nullptr, _VekTervoGetSupportedLinkMode),
    ROW(EnableTxRoundRobinQueue, _VekTervoWhenTa01, _VekTervoTa01EnableRoundRobinTxQueue),
    ROW(EnableTxRoundRobinQueue, _VekTervoWhenTa02OrLater, _VekTervoTa02EnableRoundRobinTxQueue),
    ROW(SetHwDceArbiterConfiguration, _VekTervoWhenTa01, _VekTervoTa01SetHwDcbArbiterConfiguration),
    ROW(SetHwDceArbiterConfiguration, _VekTervoWhenTa02OrLater,
        _VekTervoTa02SetHwDcbArbiterConfiguration),
    ROW(GetLinkMode, _VekTervoWhenTa01OrTa02, _VekTervoGetLinkMode),
    ROW(SetLinkMode, _VekTervoWhenTa01OrTa02, _VekTervoSetLinkMode),
    ROW(SendVirtualMail, _VekTervoWhenTa02OrLater, _VekTervoSendPhysicalFunctionMail),
    ROW(ReceiveVirtualMail, _VekTervoWhenTa02OrLater, _VekTervoRcvPhysicalFunctionMail),
    ROW(GetNoOfVfsSupported, _VekTervoWhenTa02OrLater, _VekTervoGetNumOfSupportedVfs),
    ROW(GetUsedIpSecSaCount, _VekTervoWhenTa02OrLater, _VekTervoGetUsedSaCount),
    ROW(CheckValidTimeStamp, _VekTervoWhenTa02OrLater, _VekTervoCheckValidTimeStamp),
    ROW(EnableRxFcoeFiltering, _VekTervoWhenTa02OrLater, _VekTervoEnableRxFcoeFiltering),
    ROW(SetLegacyRxFcoeFiltering, _VekTervoWhenTa02OrLater, _VekTervoSetLegacyRxFcoeFiltering),
    ROW(TimesyncGetSystemTime, _VekTervoWhenTa02OrLater, _VekTervoTimesyncGetSystemTime),
    ROW(TimesyncGetTxPacketTimestamp, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncGetTxPacketTimestamp),
    ROW(TimesyncGetRxPacketTimestamp, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncGetRxPacketTimestamp),
    ROW(TimesyncClearTxPacketTimestamp, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncClearTxPacketTimestamp),
    ROW(TimesyncClearRxPacketTimestamp, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncClearRxPacketTimestamp),
    ROW(TimesyncGetRxSequenceId, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncGetRxTimestampSequenceId),
    ROW(TimesyncAdjustForClockRateError, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncAdjustForClockRateError),
    ROW(TimesyncWriteTimeAdjustment, _VekTervoWhenTa02OrLater,
        _VekTervoTimesyncWriteTimeAdjustment),
    ROW(SetWakeUpFilters, _VekTervoWhenTa02OrLater, _VekTervoSetWakeUpFilters),
    ROW(ClearWakeUpStatus, _VekTervoWhenTa02OrLater, _VekTervoClearWakeUpStatus),
    ROW(GetWakeUpStatus, _VekTervoWhenTa02OrLater, _VekTervoGetWakeUpStatus),
    ROW(GetCtsSiaHeaderInfo, _VekTervoWhenTa02OrLater, _VekTervoGetCtsSiaHeaderInfo),
    ROW(EnableDoubleVlanTag, _VekTervoWhenTa02OrLater, _VekTervoEnableDoubleVlanTag),
    ROW(UpdateSiaHeaderInfo, _VekTervoWhenTa02OrLater, _VekTervoUpdateSiaHeaderInfo),
    ROW(ConfigureVxlanUdpPort, _VekTervoWhenTa05OrLater, _VekTa05ConfigureVxlanUdpPort),

    // Driverless without user-space mapping or the OS driver: bit-banged flash.
    ROW(ReadFlash32, WhenSerialFlashOverride, VekSerialReadFlash32),
    ROW(ReadFlash16, WhenSerialFlashOverride, VekSerialReadFlash16),
    ROW(ReadFlash8, WhenSerialFlashOverride, VekSerialReadFlash8),
    ROW(WriteFlash32, WhenSerialFlashOverride, VekSerialWriteFlash32),
    ROW(WriteFlash16, WhenSerialFlashOverride, VekSerialWriteFlash16),
    ROW(WriteFlash8, WhenSerialFlashOverride, VekSerialWriteFlash8),

    // The register-access mode from InitFlags bits 1-2.
    ROW(ReadMacRegister32, WhenCsrWindowMode, _VekGenericReadMacRegister32Pci),
    ROW(WriteMacRegister32, WhenCsrWindowMode, _VekGenericWriteMacRegister32Pci),
    ROW(IsPciCsrSupported, WhenCsrWindowMode, _VekTervoIsPciCsrSupported),
    ROW(ReadMacRegister32, WhenIoBarMode, _VekTervoReadMacRegisterIo32),
    ROW(WriteMacRegister32, WhenIoBarMode, _VekTervoWriteMacRegisterIo32),
    ROW(ReadMacRegister32, WhenMemoryMode, _VekTervoReadMacRegister32),
    ROW(WriteMacRegister32, WhenMemoryMode, _VekTervoWriteMacRegister32),

    // The first MAC revision.
    ROW(GetAdapterStatistics, _VekTervoWhenTa01Revision0, _VekTervoGetAdapterStatistics),
    ROW(TransmitDataOnQueueAndConfirm, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0TransmitDataOnQueueAndConfirm),
    ROW(ReceiveDataAndDescriptorOnQueue, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0ReceiveDataAndDescriptorOnQueue),
    ROW(GetReceiveResourceCountOnQueue, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0GetReceiveResourceCountOnQueue),
    ROW(TransmitDataAndDescriptorOnQueue, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0TransmitDataAndDescriptorOnQueue),
    ROW(LoadPackets, _VekTervoWhenTa01Revision0, _VekTervoTa01Rev0LoadPackets),
    ROW(TransmitPackets, _VekTervoWhenTa01Revision0, _VekTervoTa01Rev0TransmitPackets),
    ROW(SetHwMacAddressPacketClassification, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0SetHwMacAddressPacketClassification),
    ROW(GetTransmitDescriptorCountOnQueue, _VekTervoWhenTa01Revision0,
        _VekTervoTa01Rev0GetTransmitDescriptorCountOnQueue),

    // Device-id variants.
    ROW(CheckOverheating, WhenFirmwarePhy, _VekTervoCheckOverheating),
    ROW(WritePhyFlash8, WhenPhyWithFlash, _VekAquantiaWritePhyFlash8),
    ROW(WritePhyFlash16, WhenPhyWithFlash, _VekWritePhyFlash16),
    ROW(WritePhyFlash32, WhenPhyWithFlash, _VekWritePhyFlash32),
    ROW(WritePhyFlashImage, WhenPhyWithFlash, _VekAquantiaWritePhyFlashImage),
    ROW(ReadPhyFlash8, WhenPhyWithFlash, _VekAquantiaReadPhyFlash8),
    ROW(ReadPhyFlash16, WhenPhyWithFlash, _VekReadPhyFlash16),
    ROW(ReadPhyFlash32, WhenPhyWithFlash, _VekReadPhyFlash32),
    ROW(ErasePhyFlash, WhenPhyWithFlash, _VekAquantiaErasePhyFlash),
    ROW(ReadPhyFlashImage, WhenPhyWithFlash, _VekTervoReadAquantiaPhyFlashImage),
    ROW(GetPhyFlashInfo, WhenPhyWithFlash, _VekAquantiaDetectPhyFlash),
    ROW(AcquirePhyFlashOwnership, WhenPhyWithFlash, _VekAquantiaPreparePhyFlash),
    ROW(ReleasePhyFlashOwnership, WhenPhyWithFlash, _VekAquantiaReleasePhyFlash),
    ROW(GetPhyFirmwareVersion, WhenPhyWithFlash, _VekAquantiaGetExternalPhyFirmwareVersion),
    ROW(CheckOverheating, WhenPhyWithFlash, _VekTa06TCheckOverheating),
    VEK_PRIVATE_OPERATION_ROW(AquantiaWritePhyFlashPage, WhenPhyWithFlash,
                              _VekTervoWriteAquantiaPhyFlashPage),
    ROW(WritePhyEeprom8, WhenRetimerWithEeprom, _VekCortinaWritePhyEeprom8),
    ROW(WritePhyEepromImage, WhenRetimerWithEeprom, _VekCortinaWritePhyEepromImage),
    ROW(ReadPhyEeprom8, WhenRetimerWithEeprom, _VekCortinaReadPhyEeprom8),
    ROW(ReadPhyEepromImage, WhenRetimerWithEeprom, _VekCortinaReadPhyEepromImage),
    ROW(ErasePhyEeprom, WhenRetimerWithEeprom, _VekCortinaErasePhyEeprom),
    ROW(GetPhyEepromInfo, WhenRetimerWithEeprom, _VekCortinaDetectI2CPhyEeprom),
    ROW(GetPhyFirmwareVersion, WhenRetimerWithEeprom, _VekCortinaGetPhyFirmwareVersion),
    ROW(GetPhyFirmwareVersionEx, WhenRetimerWithEeprom, _VekCortinaGetPhyFirmwareVersionEx),
    ROW(GetPhyFirmwareVersionExString, WhenRetimerWithEeprom,
        _VekCortinaGetPhyFirmwareVersionExString),
    ROW(AcquirePhyFlashOwnership, WhenRetimerWithEeprom, _VekTervoAcquirePhyFlashOwnership),
    ROW(ReleasePhyFlashOwnership, WhenRetimerWithEeprom, _VekTervoReleasePhyFlashOwnership),
    ROW(ReadPhyRegister16, WhenI2cRetimer, _VekCortinaReadI2CPhyRegister16),
    ROW(ReadPhyRegister16Ex, WhenI2cRetimer, _VekCortinaReadI2CPhyRegister16Ex),
    ROW(WritePhyRegister16, WhenI2cRetimer, _VekCortinaWriteI2CPhyRegister16),
    ROW(WritePhyRegister16Ex, WhenI2cRetimer, _VekCortinaWriteI2CPhyRegister16Ex),
    ROW(GetPhyAddress, WhenI2cRetimer, _VekCortinaGetI2CPhyAddress),
    ROW(ReadPhyRegister16, WhenMdioRetimer, _VekCortinaReadMdioPhyRegister16),
    ROW(WritePhyRegister16, WhenMdioRetimer, _VekCortinaWriteMdioPhyRegister16),
    ROW(GetPhyEepromInfo, WhenMdioRetimer, _VekCortinaDetectMdioPhyEeprom),
    ROW(SetBypassMode, WhenBypassPort, _VekTervoSetBypassMode),
    ROW(SetBypassWatchdogTimer, WhenBypassPort, _VekTervoSetBypassWatchdogTimer),
    ROW(EnableBypassWatchdogTimer, WhenBypassPort, _VekTervoEnableBypassWatchdogTimer),
    ROW(GetBypassMode, WhenBypassPort, _VekTervoGetBypassMode),
    ROW(GetBypassWatchdogSettings, WhenBypassPort, _VekTervoGetBypassWatchdogSettings),
    ROW(ClearBypassLog, WhenBypassPort, _VekTervoClearBypassLog),
    ROW(ResetAdapter, WhenVirtualFunctionId, _VekTervoVfResetAdapter),

    // The side-band slots of ta06 and the private table.
    ROW(ReadSideBandRyvelRegister32, _VekTervoWhenTa06OrTa07, _VekTervoReadSBRyvelRegister32),
    ROW(WriteSideBandRyvelRegister32, _VekTervoWhenTa06OrTa07, _VekTervoWriteSBRyvelRegister32),
    VEK_PRIVATE_OPERATION_ROW(GetOriginalETrackIdOffset, nullptr,
                              _VekTervoGetOriginalETrackIdOffset),
};
const size_t Global_TervoAdapterRowCount =
    sizeof(Global_TervoAdapterRows) / sizeof(Global_TervoAdapterRows[0]);

#undef ROW
#undef EMPTY

VekStatus _VekTervoInitAdapterFunctions(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr) return VEK_INVALID_PARAMETER;
  VekFillContext context = _VekFillContextOf(adapter, adapter->InitFlags);
  if (WhenCsrWindowMode(&context))
    VekMaskedDebugPrint(0x200, "Access to the CSR via PCI I/O Configuration Space - enabled\n");
  _VekApplyOperationRows(adapter, &context, Global_TervoAdapterRows, Global_TervoAdapterRowCount);
  if (WhenPhyWithFlash(&context)) adapter->Phy.NvmType = 2;
  if (WhenRetimerWithEeprom(&context)) adapter->Phy.NvmType = 1;
  return VEK_SUCCESS;
}
