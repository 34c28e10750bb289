// Module 5's operation table, as rows applied in order by the shared
// routine: a later row wins a slot an earlier one wrote; no slot is ever
// cleared. The filler runs again whenever one of its inputs (register
// access, stored flags, driver connection, flash programming mode, debug
// firmware) changes.

#include "vek/adapters/module5/module5.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

// The shared context with what the module's conditions look at beside it.
struct QuarnFillContext {
  VekFillContext common;
  QuarnFillInputs inputs;
};

const QuarnFillInputs& In(const VekFillContext* context) {
  return reinterpret_cast<const QuarnFillContext*>(context)->inputs;
}

bool OsDriver(const QuarnFillInputs& in) { return in.driverless && in.driverConnected; }
bool Nvm(const QuarnFillInputs& in) { return (in.storedFlags & VEK_ADAPTER_INIT_NVM) != 0; }
bool Flash(const QuarnFillInputs& in) { return (in.storedFlags & VEK_ADAPTER_INIT_FLASH) != 0; }
bool Raw(const QuarnFillInputs& in) { return in.flashMode == 1 || in.debugFirmware; }
bool Qa04(const QuarnFillInputs& in) { return in.macType == QUARN_MACTYPE_QA04; }
bool Quirk(const QuarnFillInputs& in, uint32_t quirk) { return QuarnHasQuirk(in.deviceId, quirk); }
bool Phy(const QuarnFillInputs& in, QuarnPhyKind phy) { return QuarnPhyOf(in.deviceId) == phy; }

// The flags argument asks for registers through configuration space.
bool WhenCsrWindow(const VekFillContext* c) {
  return (In(c).flagsArgument & VEK_ADAPTER_INIT_CSR_WINDOW) != 0;
}
// Stored flags set, not driverless: the library's own queues.
bool WhenOwnQueues(const VekFillContext* c) { return In(c).storedFlags != 0 && !In(c).driverless; }
bool WhenOsDriver(const VekFillContext* c) { return OsDriver(In(c)); }
// The PHY flash ownership of the clause-22 PHY and the retimer.
bool WhenPhyFlashOwner(const VekFillContext* c) {
  return In(c).storedFlags != 0 && (Phy(In(c), kQuarnClause22Phy) || Phy(In(c), kQuarnRetimerPhy));
}
bool WhenPhyLeds(const VekFillContext* c) { return Quirk(In(c), kQuarnPhyLeds); }
bool WhenPhyFlash(const VekFillContext* c) { return Phy(In(c), kQuarnFlashPhy); }
bool WhenQa07Phy(const VekFillContext* c) { return Quirk(In(c), kQuarnQa07Phy); }
bool WhenPhyEeprom(const VekFillContext* c) { return Phy(In(c), kQuarnRetimerPhy); }
bool WhenQa08Phy(const VekFillContext* c) { return Phy(In(c), kQuarnQa08PhyKind); }
bool WhenQa04(const VekFillContext* c) { return Qa04(In(c)); }
// The shadow RAM: on a blank NVM, on a working one, through the OS driver.
bool WhenNvm(const VekFillContext* c) { return Nvm(In(c)); }
bool WhenNvmBlank(const VekFillContext* c) { return Nvm(In(c)) && In(c).flashMode == 1; }
bool WhenNvmWorking(const VekFillContext* c) { return Nvm(In(c)) && In(c).flashMode != 1; }
bool WhenNvmOsDriver(const VekFillContext* c) { return Nvm(In(c)) && OsDriver(In(c)); }
// The flash: raw writes on a blank NVM or a debug firmware, modules on a
// working NVM, the driver's forms through the OS driver.
bool WhenFlash(const VekFillContext* c) { return Flash(In(c)); }
bool WhenFlashRawQa04(const VekFillContext* c) { return Flash(In(c)) && Raw(In(c)) && Qa04(In(c)); }
bool WhenFlashRawQa01(const VekFillContext* c) {
  return Flash(In(c)) && Raw(In(c)) && !Qa04(In(c));
}
bool WhenFlashModules(const VekFillContext* c) { return Flash(In(c)) && In(c).flashMode != 1; }
bool WhenFlashOsDriver(const VekFillContext* c) { return Flash(In(c)) && OsDriver(In(c)); }
bool WhenFlashOsDriverQa04(const VekFillContext* c) {
  return Flash(In(c)) && OsDriver(In(c)) && Qa04(In(c));
}
bool WhenFlashOsDriverQa01(const VekFillContext* c) {
  return Flash(In(c)) && OsDriver(In(c)) && !Qa04(In(c));
}

}  // namespace

const VekOperationRow Global_QuarnOperationRows[] = {
    VEK_OPERATION_ROW(InitAdapterFunctions, nullptr, _VekQuarnInitAdapterFunctions),
    VEK_OPERATION_ROW(InitializeAdapter, nullptr, _VekQuarnInitializeAdapter),
    VEK_OPERATION_ROW(ReleaseAdapter, nullptr, _VekQuarnReleaseAdapter),
    VEK_OPERATION_ROW(StartAdapter, nullptr, _VekQuarnStartAdapter),
    VEK_OPERATION_ROW(StopAdapter, nullptr, _VekQuarnStopAdapter),
    VEK_OPERATION_ROW(ResetAdapter, nullptr, _VekQuarnResetAdapter),
    VEK_OPERATION_ROW(ResetAdapterEx, nullptr, _VekQuarnResetAdapterEx),
    VEK_OPERATION_ROW(ToggleAdapterLed, nullptr, _VekQuarnToggleAdapterLed),
    VEK_OPERATION_ROW(BlinkAdapterLed, nullptr, _VekQuarnBlinkAdapterLeds),
    VEK_OPERATION_ROW(BlinkAdapterLeds, nullptr, _VekQuarnBlinkAdapterLeds),
    VEK_OPERATION_ROW(GetAdapterFamily, nullptr, _VekQuarnGetAdapterFamily),
    VEK_OPERATION_ROW(GetRegisterSetAddress, nullptr, _VekQuarnGetRegisterSetAddress),
    VEK_OPERATION_ROW(ReadMacRegister32, nullptr, _VekQuarnReadMacRegister32),
    VEK_OPERATION_ROW(WriteMacRegister32, nullptr, _VekQuarnWriteMacRegister32),
    VEK_OPERATION_ROW(GetFirmwareStatus, nullptr, _VekQuarnGetFirmwareStatus),
    VEK_OPERATION_ROW(GetFirmwareVersion, nullptr, _VekQuarnGetFirmwareVersion),
    VEK_OPERATION_ROW(GetMsixMemorySize, nullptr, _VekQuarnGetMsixMemorySize),
    VEK_OPERATION_ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    VEK_OPERATION_ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),
    VEK_OPERATION_ROW(GetQueueFromRDTable, nullptr, _VekQuarnGetQueueFromRDTable),
    VEK_OPERATION_ROW(GetLanPort, nullptr, _VekQuarnGetLanPort),
    VEK_OPERATION_ROW(ValidateImageForUpdate, nullptr, _VekQuarnValidateImageForUpdate),
    VEK_OPERATION_ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),
    VEK_OPERATION_ROW(ReadMacRegister32, WhenCsrWindow, _VekGenericReadMacRegister32Pci),
    VEK_OPERATION_ROW(WriteMacRegister32, WhenCsrWindow, _VekGenericWriteMacRegister32Pci),
    VEK_OPERATION_ROW(IsPciCsrSupported, WhenCsrWindow, _VekQuarnIsPciCsrSupported),
    VEK_OPERATION_ROW(InitializeAdminQ, WhenOwnQueues, _VekQuarnInitializeAdminQ),
    VEK_OPERATION_ROW(ShutdownAdminQ, WhenOwnQueues, _VekQuarnShutdownAdminQ),
    VEK_OPERATION_ROW(SendAdminQCmd, WhenOwnQueues, _VekQuarnSendAdminQCmd),
    VEK_OPERATION_ROW(ClearSendAdminQ, WhenOwnQueues, _VekQuarnClearSendAdminQ),
    VEK_OPERATION_ROW(ReceiveAdminQCmd, WhenOwnQueues, _VekQuarnReceiveAdminQCmd),
    VEK_OPERATION_ROW(AddUdpTunnel, WhenOwnQueues, _VekQuarnAddUdpTunnel),
    VEK_OPERATION_ROW(DelUdpTunnel, WhenOwnQueues, _VekQuarnDelUdpTunnel),
    VEK_OPERATION_ROW(RunOemPostUpdate, WhenOwnQueues, _VekQuarnRunOemPostUpdate),
    VEK_OPERATION_ROW(WriteNvmFeatureConfig, WhenOwnQueues, _VekQuarnWriteNvmFeatureConfig),
    VEK_OPERATION_ROW(ReadNvmFeatureConfig, WhenOwnQueues, _VekQuarnReadNvmFeatureConfig),
    VEK_OPERATION_ROW(WriteNvmImmediateFields, WhenOwnQueues, _VekQuarnWriteNvmImmediateFields),
    VEK_OPERATION_ROW(ReadNvmImmediateFields, WhenOwnQueues, _VekQuarnReadNvmImmediateFields),
    VEK_OPERATION_ROW(SendControlQCmd, WhenOwnQueues, _VekQuarnSendControlQCmd),
    VEK_OPERATION_ROW(InitializeControlQ, WhenOwnQueues, _VekQuarnInitializeControlQ),
    VEK_OPERATION_ROW(ShutdownControlQ, WhenOwnQueues, _VekQuarnShutdownControlQ),
    VEK_OPERATION_ROW(ClearSendControlQ, WhenOwnQueues, _VekQuarnClearSendControlQ),
    VEK_OPERATION_ROW(ReceiveControlQCmd, WhenOwnQueues, _VekQuarnReceiveControlQCmd),
    VEK_OPERATION_ROW(IsControlQSupported, WhenOwnQueues, _VekQuarnIsControlQSupported),
    VEK_OPERATION_ROW(WriteNvmFeatureConfig, WhenOsDriver,
                      _VekQuarnBaseDriverWriteNvmFeatureConfig),
    VEK_OPERATION_ROW(ReadNvmFeatureConfig, WhenOsDriver, _VekQuarnBaseDriverReadNvmFeatureConfig),
    VEK_OPERATION_ROW(WriteNvmImmediateFields, WhenOsDriver,
                      _VekQuarnBaseDriverWriteNvmImmediateFields),
    VEK_OPERATION_ROW(ReadNvmImmediateFields, WhenOsDriver,
                      _VekQuarnBaseDriverReadNvmImmediateFields),
    VEK_OPERATION_ROW(RunOemPostUpdate, WhenOsDriver, _VekQuarnRunOemPostUpdate),
    VEK_OPERATION_ROW(ReadPhyRegister16, nullptr, _VekQuarnReadPhyRegister16),
    VEK_OPERATION_ROW(WritePhyRegister16, nullptr, _VekQuarnWritePhyRegister16),
    VEK_OPERATION_ROW(ReadPhyRegister16Ex, nullptr, _VekQuarnReadPhyRegister16Ex),
    VEK_OPERATION_ROW(WritePhyRegister16Ex, nullptr, _VekQuarnWritePhyRegister16Ex),
    VEK_OPERATION_ROW(GetPhyId, nullptr, _VekQuarnGetPhyId),
    VEK_OPERATION_ROW(GetPhyAddress, nullptr, _VekQuarnGetPhyAddress),
    VEK_OPERATION_ROW(SetPhyAddress, nullptr, _VekQuarnSetPhyAddress),
    VEK_OPERATION_ROW(GetPhyFirmwareVersion, nullptr, _VekAquantiaGetExternalPhyFirmwareVersion),
    VEK_OPERATION_ROW(ReadI2CByte, nullptr, _VekQuarnReadI2CByte),
    VEK_OPERATION_ROW(ReadI2CEeprom8, nullptr, _VekQuarnReadI2CEeprom8),
    VEK_OPERATION_ROW(WriteI2CByte, nullptr, _VekQuarnWriteI2CByte),
    VEK_OPERATION_ROW(WriteI2CEeprom8, nullptr, _VekQuarnWriteI2CEeprom8),
    VEK_OPERATION_ROW(ReadI2CByteByMdioPort, nullptr, _VekQuarnReadI2CByteByMdioPort),
    VEK_OPERATION_ROW(ReadI2CCombined, nullptr, _VekQuarnReadI2CCombined),
    VEK_OPERATION_ROW(WriteI2CCombined, nullptr, _VekQuarnWriteI2CCombined),
    VEK_OPERATION_ROW(GetSfpType, nullptr, _VekQuarnGetSfpType),
    VEK_OPERATION_ROW(AcquirePhyFlashOwnership, nullptr, _VekQuarnFakeAcquirePhyFlashOwnership),
    VEK_OPERATION_ROW(ReleasePhyFlashOwnership, nullptr, _VekQuarnFakeReleasePhyFlashOwnership),
    VEK_OPERATION_ROW(AcquirePhyInterfaceOwnership, nullptr, _VekQuarnAcquirePhyInterface),
    VEK_OPERATION_ROW(ReleasePhyInterfaceOwnership, nullptr, _VekQuarnReleasePhyInterface),
    VEK_OPERATION_ROW(AcquirePhyFlashOwnership, WhenPhyFlashOwner,
                      _VekQuarnAcquirePhyFlashOwnership),
    VEK_OPERATION_ROW(ReleasePhyFlashOwnership, WhenPhyFlashOwner,
                      _VekQuarnReleasePhyFlashOwnership),
    VEK_OPERATION_ROW(BlinkAdapterLed, WhenPhyLeds, _VekQuarnBlinkAdapterExternalPhyLed),
    VEK_OPERATION_ROW(BlinkAdapterLeds, WhenPhyLeds, _VekQuarnBlinkAdapterExternalPhyLed),
    VEK_OPERATION_ROW(WritePhyFlash8, WhenPhyFlash, _VekQuarnWritePhyFlash8),
    VEK_OPERATION_ROW(WritePhyFlash16, WhenPhyFlash, _VekWritePhyFlash16),
    VEK_OPERATION_ROW(WritePhyFlash32, WhenPhyFlash, _VekWritePhyFlash32),
    VEK_OPERATION_ROW(WritePhyFlashImage, WhenPhyFlash, _VekQuarnWritePhyFlashImage),
    VEK_OPERATION_ROW(ReadPhyFlash8, WhenPhyFlash, _VekQuarnReadPhyFlash8),
    VEK_OPERATION_ROW(ReadPhyFlash16, WhenPhyFlash, _VekReadPhyFlash16),
    VEK_OPERATION_ROW(ReadPhyFlash32, WhenPhyFlash, _VekReadPhyFlash32),
    VEK_OPERATION_ROW(ReadPhyFlashImage, WhenPhyFlash, _VekQuarnReadPhyFlashImage),
    VEK_OPERATION_ROW(ErasePhyFlash, WhenPhyFlash, _VekQuarnErasePhyFlash),
    VEK_OPERATION_ROW(GetPhyFlashInfo, WhenPhyFlash, _VekQuarnDetectPhyFlash),
    VEK_OPERATION_ROW(AcquirePhyFlashOwnership, WhenPhyFlash,
                      _VekQuarnAqantiaAcquirePhyFlashOwnership),
    VEK_OPERATION_ROW(ReleasePhyFlashOwnership, WhenPhyFlash,
                      _VekQuarnAqantiaReleasePhyFlashOwnership),
    VEK_OPERATION_ROW(ResetPhy, WhenPhyFlash, _VekAquantiaQuarnResetPhy),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionEx, WhenQa07Phy, _VekQuarnQa07GetPhyFirmwareVersionEx),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionExString, WhenQa07Phy,
                      _VekQuarnQa07GetPhyFirmwareVersionExString),
    VEK_OPERATION_ROW(WritePhyEeprom8, WhenPhyEeprom, _VekCortinaWritePhyEeprom8),
    VEK_OPERATION_ROW(WritePhyEepromImage, WhenPhyEeprom, _VekQuarnCortinaWritePhyEepromImage),
    VEK_OPERATION_ROW(ReadPhyEeprom8, WhenPhyEeprom, _VekCortinaReadPhyEeprom8),
    VEK_OPERATION_ROW(ReadPhyEepromImage, WhenPhyEeprom, _VekQuarnCortinaReadPhyEepromImage),
    VEK_OPERATION_ROW(ErasePhyEeprom, WhenPhyEeprom, _VekCortinaErasePhyEeprom),
    VEK_OPERATION_ROW(GetPhyEepromInfo, WhenPhyEeprom, _VekQuarnCortinaDetectI2CPhyEeprom),
    VEK_OPERATION_ROW(GetPhyAddress, WhenPhyEeprom, _VekCortinaGetI2CPhyAddress),
    VEK_OPERATION_ROW(GetPhyFirmwareVersion, WhenPhyEeprom, _VekCortinaGetPhyFirmwareVersion),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionEx, WhenPhyEeprom, _VekCortinaGetPhyFirmwareVersionEx),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionExString, WhenPhyEeprom,
                      _VekCortinaGetPhyFirmwareVersionExString),
    VEK_OPERATION_ROW(ReadPhyRegister16, WhenPhyEeprom, _VekCortinaReadI2CPhyRegister16),
    VEK_OPERATION_ROW(WritePhyRegister16, WhenPhyEeprom, _VekCortinaWriteI2CPhyRegister16),
    VEK_OPERATION_ROW(ReadPhyRegister16Ex, WhenPhyEeprom, _VekQuarnCortinaReadPhyRegister16Ex),
    VEK_OPERATION_ROW(WritePhyRegister16Ex, WhenPhyEeprom, _VekQuarnCortinaWritePhyRegister16Ex),
    VEK_OPERATION_ROW(AcquirePhyFlashOwnership, WhenPhyEeprom, _VekQuarnAcquirePhyFlashOwnership),
    VEK_OPERATION_ROW(ReleasePhyFlashOwnership, WhenPhyEeprom, _VekQuarnReleasePhyFlashOwnership),
    VEK_OPERATION_ROW(ReadSideBandRyvelRegister32, WhenQa04, _VekQuarnReadSBRyvelRegister32),
    VEK_OPERATION_ROW(WriteSideBandRyvelRegister32, WhenQa04, _VekQuarnWriteSBRyvelRegister32),
    VEK_OPERATION_ROW(IsPhyIdNvmSupported, nullptr, _VekQuarnIsPhyIdNvmSupported),
    VEK_OPERATION_ROW(WritePhyIdNvm8, nullptr, _VekQuarnWritePhyIdNvm8),
    VEK_OPERATION_ROW(ReadPhyIdNvm8, nullptr, _VekQuarnReadPhyIdNvm8),
    VEK_OPERATION_ROW(WritePhyIdNvmImage, nullptr, _VekQuarnWritePhyIdNvmImage),
    VEK_OPERATION_ROW(ReadPhyIdNvmImage, nullptr, _VekQuarnReadPhyIdNvmImage),
    VEK_OPERATION_ROW(GetEepromSize, WhenNvm, _VekQuarnGetShadowRamSize),
    VEK_OPERATION_ROW(GetEepromVersion, WhenNvm, _VekQuarnGetEepromVersion),
    VEK_OPERATION_ROW(IsEepromWordPointer, WhenNvm, _VekQuarnIsShadowRamWordAPointer),
    VEK_OPERATION_ROW(ReadMacAddressFromEeprom, WhenNvm, _VekQuarnReadMacAddressFromEeprom),
    VEK_OPERATION_ROW(WriteMacAddressToEeprom, WhenNvm, _VekQuarnWriteMacAddressToEeprom),
    VEK_OPERATION_ROW(WriteEepromImage, WhenNvm, _VekQuarnWriteShadowRamImage),
    VEK_OPERATION_ROW(WriteEepromImageToBuffer, WhenNvm, _VekQuarnWriteShadowRamImageToBuffer),
    VEK_OPERATION_ROW(WriteEepromImageKeepConfig, WhenNvm, _VekQuarnWriteShadowRamImageKeepConfig),
    VEK_OPERATION_ROW(WriteSharedEepromImage, WhenNvm, _VekQuarnWriteSharedShadowRamImage),
    VEK_OPERATION_ROW(ReadETrackId, WhenNvm, _VekQuarnReadETrackId),
    VEK_OPERATION_ROW(WriteETrackId, WhenNvm, _VekQuarnWriteETrackId),
    VEK_OPERATION_ROW(ReadPartNumberString, WhenNvm, _VekQuarnReadPartNumberString),
    VEK_OPERATION_ROW(WriteEeprom16, WhenNvm, _VekQuarnWriteShadowRam16),
    VEK_OPERATION_ROW(ReadEeprom16, WhenNvm, _VekQuarnReadShadowRam16),
    VEK_OPERATION_ROW(ReadEepromBuffer16, WhenNvm, _VekQuarnReadShadowRamBuffer16),
    VEK_OPERATION_ROW(ValidateEepromChecksum, WhenNvm, _VekQuarnVerifyShadowRamSwChecksum),
    VEK_OPERATION_ROW(CalculateEepromChecksum, WhenNvm, _VekQuarnCalculateShadowRamSwChecksum),
    VEK_OPERATION_ROW(ReadMacAddressFromEepromByIndex, WhenNvm, _VekQuarnReadMacAddressByIndex),
    VEK_OPERATION_ROW(WriteMacAddressToEepromByIndex, WhenNvmBlank,
                      _VekQuarnBlankFlashWriteMacAddressByIndex),
    VEK_OPERATION_ROW(UpdateEepromChecksum, WhenNvmBlank, _VekQuarnBlankFlashUpdateChecksum),
    VEK_OPERATION_ROW(WriteMacAddressToEepromByIndex, WhenNvmWorking,
                      _VekQuarnWriteMacAddressByIndex),
    VEK_OPERATION_ROW(UpdateEepromChecksum, WhenNvmWorking, _VekQuarnUpdateShadowRamSwChecksum),
    VEK_OPERATION_ROW(ReadMacAddressFromEepromByIndex, WhenNvmOsDriver,
                      _VekQuarnReadMacAddressByIndex),
    VEK_OPERATION_ROW(CalculateEepromChecksum, WhenNvmOsDriver,
                      _VekQuarnCalculateShadowRamSwChecksum),
    VEK_OPERATION_ROW(WriteEeprom16, WhenNvmOsDriver, _VekQuarnBaseDriverWriteEeprom16),
    VEK_OPERATION_ROW(ReadEeprom16, WhenNvmOsDriver, _VekQuarnBaseDriverReadEeprom16),
    VEK_OPERATION_ROW(ReadEepromBuffer16, WhenNvmOsDriver, _VekQuarnBaseDriverReadEepromBuffer16),
    VEK_OPERATION_ROW(UpdateEepromChecksum, WhenNvmOsDriver,
                      _VekQuarnBaseDriverUpdateEepromChecksum),
    VEK_OPERATION_ROW(WriteSharedEepromImage, WhenNvmOsDriver,
                      _VekQuarnBaseDriverWriteSharedEepromImage),
    VEK_OPERATION_ROW(VerifyNvm, WhenNvmOsDriver, _VekQuarnVerifyNvm),
    VEK_OPERATION_ROW(VerifyNvmModule, WhenNvmOsDriver, _VekGenericVerifyNvmModule),
    VEK_OPERATION_ROW(ValidateEepromChecksum, WhenNvmOsDriver,
                      _VekQuarnBaseDriverVerifyShadowRamSwChecksum),
    VEK_OPERATION_ROW(GetFlashProgrammingMode, nullptr, _VekQuarnGetFlashProgrammingMode),
    VEK_OPERATION_ROW(ReadFlash32, WhenFlash, _VekQuarnReadFlash32),
    VEK_OPERATION_ROW(ReadFlash16, WhenFlash, _VekQuarnReadFlash16),
    VEK_OPERATION_ROW(ReadFlash8, WhenFlash, _VekQuarnReadFlash8),
    VEK_OPERATION_ROW(ReadFlashImage, WhenFlash, _VekQuarnReadFlashImage),
    VEK_OPERATION_ROW(GetFlashSize, WhenFlash, _VekQuarnGetFlashSize),
    VEK_OPERATION_ROW(GetFlashChipId, WhenFlash, _VekQuarnGetFlashChipId),
    VEK_OPERATION_ROW(GetFlashInfoStructure, WhenFlash, _VekQuarnGetFlashInfoStructure),
    VEK_OPERATION_ROW(FlashWriteEnable, WhenFlash, _VekFlswFlashWriteEnable),
    VEK_OPERATION_ROW(FlashWriteDisable, WhenFlash, _VekFlswFlashWriteDisable),
    VEK_OPERATION_ROW(AcquireFlashOwnership, WhenFlash, _VekQuarnAcquireFlashOwnership),
    VEK_OPERATION_ROW(ReleaseFlashOwnership, WhenFlash, _VekQuarnReleaseFlashOwnership),
    VEK_OPERATION_ROW(VerifyFlash, WhenFlash, _VekVerifyFlash),
    VEK_OPERATION_ROW(IsAnvmSupported, WhenFlash, _VekQuarnIsAnvmSupported),
    VEK_OPERATION_ROW(GetFlashSize, WhenFlashRawQa04, _VekQa05GetFlashSize),
    VEK_OPERATION_ROW(EraseFlashImage, WhenFlashRawQa04, _VekQa05EraseFlashImage),
    VEK_OPERATION_ROW(WriteFlashImage, WhenFlashRawQa04, _VekQa05WriteFlashImage),
    VEK_OPERATION_ROW(WriteFlashImageEx, WhenFlashRawQa04, _VekQa05WriteFlashImageEx),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, WhenFlashRawQa04, _VekQa05WriteFlashImageEx),
    VEK_OPERATION_ROW(EraseFlashImage, WhenFlashRawQa01, _VekQuarnEraseFlashImage),
    VEK_OPERATION_ROW(WriteFlashImage, WhenFlashRawQa01, _VekQuarnWriteFlashImage),
    VEK_OPERATION_ROW(WriteFlashImageEx, WhenFlashRawQa01, _VekQuarnWriteFlashImageEx),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, WhenFlashRawQa01, _VekQuarnWriteFlashImageEx),
    VEK_OPERATION_ROW(WriteFlash32, WhenFlashRawQa01, _VekQuarnWriteFlash32),
    VEK_OPERATION_ROW(WriteFlash16, WhenFlashRawQa01, _VekQuarnWriteFlash16),
    VEK_OPERATION_ROW(WriteFlash8, WhenFlashRawQa01, _VekQuarnWriteFlash8),
    VEK_OPERATION_ROW(EraseFlashRegion, WhenFlashRawQa01, _VekQuarnEraseFlashRegion),
    VEK_OPERATION_ROW(WriteFlashRegion, WhenFlashRawQa01, _VekQuarnWriteFlashRegion),
    VEK_OPERATION_ROW(WriteFlashRegionEx, WhenFlashRawQa01, _VekQuarnWriteFlashRegionEx),
    VEK_OPERATION_ROW(IsFlashModuleSupported, WhenFlashModules, _VekQuarnIsFlashModuleSupported),
    VEK_OPERATION_ROW(IsFlashModuleSigned, WhenFlashModules, _VekQuarnIsFlashModuleSigned),
    VEK_OPERATION_ROW(GetFlashModuleSize, WhenFlashModules, _VekQuarnGetFlashModuleSize),
    VEK_OPERATION_ROW(GetFlashModuleSizeFromBuffer, WhenFlashModules,
                      _VekQuarnGetFlashModuleSizeFromBuffer),
    VEK_OPERATION_ROW(GetModuleFromComboImage, WhenFlashModules, _VekQuarnGetModuleFromComboImage),
    VEK_OPERATION_ROW(GetFlashModulePointerOffset, WhenFlashModules,
                      _VekQuarnGetFlashModulePointerOffset),
    VEK_OPERATION_ROW(GetFlashModuleOffset, WhenFlashModules, _VekQuarnGetFlashModuleOffset),
    VEK_OPERATION_ROW(ReadFlashModule, WhenFlashModules, _VekQuarnReadFlashModule),
    VEK_OPERATION_ROW(UpdateFlashModule, WhenFlashModules, _VekQuarnUpdateFlashModule),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, WhenFlashModules, _VekQuarnWriteSharedFlashImageEx),
    VEK_OPERATION_ROW(VerifyNvm, WhenFlashModules, _VekQuarnVerifyNvm),
    VEK_OPERATION_ROW(VerifyNvmModule, WhenFlashModules, _VekGenericVerifyNvmModule),
    VEK_OPERATION_ROW(ReadFlash32, WhenFlashOsDriver, _VekQuarnBaseDriverReadFlash32),
    VEK_OPERATION_ROW(ReadFlash16, WhenFlashOsDriver, _VekQuarnBaseDriverReadFlash16),
    VEK_OPERATION_ROW(ReadFlash8, WhenFlashOsDriver, _VekQuarnBaseDriverReadFlash8),
    VEK_OPERATION_ROW(ReadFlashImage, WhenFlashOsDriver, _VekQuarnBaseDriverReadFlashImage),
    VEK_OPERATION_ROW(ReadFlashModule, WhenFlashOsDriver, _VekQuarnBaseDriverReadFlashModule),
    VEK_OPERATION_ROW(UpdateFlashModule, WhenFlashOsDriver, _VekQuarnBaseDriverUpdateFlashModule),
    VEK_OPERATION_ROW(VerifyNvm, WhenFlashOsDriver, _VekQuarnVerifyNvm),
    VEK_OPERATION_ROW(VerifyNvmModule, WhenFlashOsDriver, _VekGenericVerifyNvmModule),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, WhenFlashOsDriver, _VekQuarnWriteSharedFlashImageEx),
    VEK_OPERATION_ROW(AcquireFlashOwnership, WhenFlashOsDriver,
                      _VekQuarnBaseDriverAcquireFlashOwnership),
    VEK_OPERATION_ROW(ReleaseFlashOwnership, WhenFlashOsDriver,
                      _VekQuarnBaseDriverReleaseFlashOwnership),
    VEK_OPERATION_ROW(GetFlashSize, WhenFlashOsDriverQa04, _VekQa05BaseDriverDiscoverFlashSize),
    VEK_OPERATION_ROW(GetFlashSize, WhenFlashOsDriverQa01, _VekQuarnBaseDriverGetFlashSize),
    VEK_OPERATION_ROW(ReadAltRam32, WhenOwnQueues, _VekQuarnReadAltRam32),
    VEK_OPERATION_ROW(ReadAltRam, WhenOwnQueues, _VekQuarnReadAltRam),
    VEK_OPERATION_ROW(WriteAltRam32, WhenOwnQueues, _VekQuarnWriteAltRam32),
    VEK_OPERATION_ROW(WriteAltRam, WhenOwnQueues, _VekQuarnWriteAltRam),
    VEK_OPERATION_ROW(GetAltRamSize, WhenOwnQueues, _VekQuarnGetAltRamSize),
    VEK_OPERATION_ROW(GetLinkState, nullptr, _VekQuarnGetLinkState),
    VEK_OPERATION_ROW(GetMediaType, nullptr, _VekQuarnGetMediaType),
    VEK_OPERATION_ROW(GetLinkMode, nullptr, _VekQuarnGetLinkMode),
    VEK_OPERATION_ROW(GetLinkCapabilities, nullptr, _VekQuarnGetLinkCapabilities),
    VEK_OPERATION_ROW(ResetLink, nullptr, _VekQuarnResetLink),
    VEK_OPERATION_ROW(SetLinkMode, nullptr, _VekQuarnSetLinkMode),
    VEK_OPERATION_ROW(GetSupportedLinkModes, nullptr, _VekQuarnGetSupportedLinkMode),
    VEK_OPERATION_ROW(GetLinkSettings, nullptr, _VekQuarnGetLinkSettings),
    VEK_OPERATION_ROW(HasLinkChanged, nullptr, _VekQuarnHasLinkChanged),
    VEK_OPERATION_ROW(SetPromiscuousMode, nullptr, _VekQuarnSetPromiscuousMode),
    VEK_OPERATION_ROW(GetSupportedPhysicalLayerType, nullptr, _VekQuarnGetSupportedPhyLayerType),
    VEK_OPERATION_ROW(SetLineLoopback, nullptr, _VekQuarnSetLineLoopback),
    VEK_OPERATION_ROW(ReadAdapterMacAddress, nullptr, _VekQuarnReadAdapterMacAddress),
    VEK_OPERATION_ROW(SetMacAddress, nullptr, _VekQuarnSetMacAddress),
    VEK_OPERATION_ROW(SetStoreBadPacket, nullptr, _VekQuarnSetStoreBadPacket),
    VEK_OPERATION_ROW(AllocateTransmitResources, nullptr, _VekQuarnAllocateTransmitResources),
    VEK_OPERATION_ROW(AllocateReceiveResources, nullptr, _VekQuarnAllocateReceiveResources),
    VEK_OPERATION_ROW(FreeTransmitResources, nullptr, _VekQuarnFreeTransmitResources),
    VEK_OPERATION_ROW(FreeReceiveResources, nullptr, _VekQuarnFreeReceiveResources),
    VEK_OPERATION_ROW(ReleaseReceiveResourcesPerQueue, nullptr,
                      _VekQuarnFreeReceiveResourcesPerQueue),
    VEK_OPERATION_ROW(MoveAndSetupRxResourcesToQueue, nullptr,
                      _VekQuarnMoveAndSetupRxResourcesToQueue),
    VEK_OPERATION_ROW(GetTxResourceAllocationAmount, nullptr,
                      _VekQuarnGetTxResourceAllocationAmount),
    VEK_OPERATION_ROW(GetRxResourceAllocationAmount, nullptr,
                      _VekQuarnGetRxResourceAllocationAmount),
    VEK_OPERATION_ROW(GetTransmitResourceCountOnQueue, nullptr,
                      _VekGetTransmitResourceCountOnQueue),
    VEK_OPERATION_ROW(GetReceiveResourceCountOnQueue, nullptr,
                      _VekQuarnGetReceiveResourceCountOnQueue),
    VEK_OPERATION_ROW(GetTransmitDescriptorCountOnQueue, nullptr,
                      _VekQuarnGetTransmitDescriptorCountOnQueue),
    VEK_OPERATION_ROW(GetTxQueueCount, nullptr, _VekQuarnGetTxQueueCount),
    VEK_OPERATION_ROW(GetRxQueueCount, nullptr, _VekQuarnGetRxQueueCount),
    VEK_OPERATION_ROW(GetCurrentTxQueue, nullptr, _VekQuarnGetCurrentTxQueue),
    VEK_OPERATION_ROW(GetCurrentRxQueue, nullptr, _VekQuarnGetCurrentRxQueue),
    VEK_OPERATION_ROW(SetCurrentTxQueue, nullptr, _VekQuarnSetCurrentTxQueue),
    VEK_OPERATION_ROW(SetCurrentRxQueue, nullptr, _VekQuarnSetCurrentRxQueue),
    VEK_OPERATION_ROW(DisableRxQueue, nullptr, _VekQuarnDisableRxQueue),
    VEK_OPERATION_ROW(IsQueueEnabled, nullptr, _VekQuarnIsQueueEnabled),
    VEK_OPERATION_ROW(GetTxControlStructure, nullptr, _VekQuarnGetTxControlStructure),
    VEK_OPERATION_ROW(GetRxControlStructure, nullptr, _VekQuarnGetRxControlStructure),
    VEK_OPERATION_ROW(GetTxControlStructureForQueue, nullptr,
                      _VekQuarnGetTxControlStructureForQueue),
    VEK_OPERATION_ROW(GetRxControlStructureForQueue, nullptr,
                      _VekQuarnGetRxControlStructureForQueue),
    VEK_OPERATION_ROW(SetTransmitUnit, nullptr, _VekQuarnSetTransmitUnit),
    VEK_OPERATION_ROW(SetReceiveUnit, nullptr, _VekQuarnSetReceiveUnit),
    VEK_OPERATION_ROW(GetAdapterStatistics, nullptr, _VekQuarnGetAdapterStatistics),
    VEK_OPERATION_ROW(UpdateTxRxStatistics, nullptr, _VekQuarnUpdateTxRxStatistics),
    VEK_OPERATION_ROW(ClearAdapterStatistics, nullptr, _VekQuarnClearAdapterStatistics),
    VEK_OPERATION_ROW(GetHwStatFailures, nullptr, _VekQuarnGetHwStatFailures),
    VEK_OPERATION_ROW(UpdatePacketContextInfo, nullptr, _VekQuarnUpdatePacketContextInfo),
    VEK_OPERATION_ROW(LoadPackets, nullptr, _VekQuarnLoadPackets),
    VEK_OPERATION_ROW(TransmitPackets, nullptr, _VekQuarnTransmitPackets),
    VEK_OPERATION_ROW(TransmitDataOnQueue, nullptr, _VekQuarnTransmitDataOnQueue),
    VEK_OPERATION_ROW(TransmitDescriptorOnQueue, nullptr, _VekQuarnTransmitDescriptorOnQueue),
    VEK_OPERATION_ROW(TransmitDataOnQueueAndConfirm, nullptr,
                      _VekQuarnTransmitDataOnQueueAndConfirm),
    VEK_OPERATION_ROW(TransmitDataAndDescriptorOnQueue, nullptr,
                      _VekQuarnTransmitDataAndDescriptorOnQueue),
    VEK_OPERATION_ROW(TransmitDataAndDescOnQueueAndConfirm, nullptr,
                      _VekQuarnTransmitDataAndDescOnQueueAndConfirm),
    VEK_OPERATION_ROW(ReceiveDataOnQueue, nullptr, _VekQuarnReceiveDataOnQueue),
    VEK_OPERATION_ROW(ReceiveDataAndDescriptorOnQueue, nullptr,
                      _VekQuarnReceiveDataAndDescriptorOnQueue),
    VEK_OPERATION_ROW(GetMaxPacketSize, nullptr, _VekQuarnCalculateMaxPacketSize),
    VEK_OPERATION_ROW(SetRxDescriptorType, nullptr, _VekQuarnSetRxDescriptorType),
    VEK_OPERATION_ROW(GetRxDescriptorType, nullptr, _VekQuarnGetRxDescriptorType),
    VEK_OPERATION_ROW(GetSupportedResourceMethods, nullptr, _VekQuarnGetSupportedResourceMethods),
    VEK_OPERATION_ROW(SetResourceCalculationMethod, nullptr, _VekQuarnSetResourceCalculationMethod),
    VEK_OPERATION_ROW(SetOffloadMode, nullptr, _VekQuarnSetOffloadMode),
    VEK_OPERATION_ROW(InitializeOffloadCapabilities, nullptr, _VekQuarnInitOffloadCapabilities),
    VEK_OPERATION_ROW(IsVlanIdEnabled, nullptr, _VekQuarnIsVlanIdEnabled),
    VEK_OPERATION_ROW(SetupVlanFiltering, nullptr, _VekQuarnSetupVlanFiltering),
    VEK_OPERATION_ROW(IsRscCapable, nullptr, _VekQuarnIsRscCapable),
    VEK_OPERATION_ROW(GetFilterCount, nullptr, _VekQuarnGetFilterCount),
    VEK_OPERATION_ROW(EnableEth2FilterRx, nullptr, _VekQuarnEnableEth2FilterRx),
    VEK_OPERATION_ROW(GetRssHwSpecs, nullptr, _VekQuarnGetRssHwSpecs),
    VEK_OPERATION_ROW(ConfigureRssForTest, nullptr, _VekQuarnSetupRss),
    VEK_OPERATION_ROW(TimesyncGetSystemTime, nullptr, _VekQuarnTimesyncGetSystemTime),
    VEK_OPERATION_ROW(TimesyncGetTxPacketTimestamp, nullptr, _VekQuarnTimesyncGetTxPacketTimestamp),
    VEK_OPERATION_ROW(TimesyncGetRxPacketTimestamp, nullptr, _VekQuarnTimesyncGetRxPacketTimestamp),
    VEK_OPERATION_ROW(TimesyncClearTxPacketTimestamp, nullptr,
                      _VekQuarnTimesyncClearTxPacketTimestamp),
    VEK_OPERATION_ROW(TimesyncClearRxPacketTimestamp, nullptr,
                      _VekQuarnTimesyncClearRxPacketTimestamp),
    VEK_OPERATION_ROW(TimesyncAdjustForClockRateError, nullptr,
                      _VekQuarnTimesyncAdjustForClockRateError),
    VEK_OPERATION_ROW(TimesyncSetupSystemTimer, nullptr, _VekQuarnTimesyncSetupSystemTimer),
    VEK_OPERATION_ROW(TimesyncWriteTimeAdjustment, nullptr, _VekQuarnTimesyncWriteTimeAdjustment),
    VEK_OPERATION_ROW(GetMsiCapabilities, nullptr, _VekGenericGetMsiCapabilities),
    VEK_OPERATION_ROW(GetMsiXCapabilities, nullptr, _VekGenericGetMsiXCapabilities),
    VEK_OPERATION_ROW(GetAdapterMsiXInterruptMask, nullptr, _VekQuarnGetAdapterMsiXInterruptMask),
    VEK_OPERATION_ROW(EnableRxFcoeFiltering, nullptr, _VekQuarnEnableRxFcoeFiltering),
    VEK_OPERATION_ROW(SetWakeUpFilters, nullptr, _VekQuarnSetWakeUpFilters),
    VEK_OPERATION_ROW(ClearWakeUpStatus, nullptr, _VekQuarnClearWakeUpStatus),
    VEK_OPERATION_ROW(GetWakeUpStatus, nullptr, _VekQuarnGetWakeUpStatus),
    VEK_OPERATION_ROW(SetHwDceArbiterConfiguration, nullptr, _VekQuarnSetHwDcbArbiterConfiguration),
    VEK_OPERATION_ROW(CheckOverheating, nullptr, _VekQuarnCheckOverheating),
    VEK_PRIVATE_OPERATION_ROW(EnableQueue, nullptr, _VekQuarnEnableQueue),
    VEK_PRIVATE_OPERATION_ROW(DisableQueue, nullptr, _VekQuarnDisableQueue),
    VEK_PRIVATE_OPERATION_ROW(VfInitializeAdapter, nullptr, _VekQuarnVfInitializeAdapter),
    VEK_PRIVATE_OPERATION_ROW(VfReleaseAdapter, nullptr, _VekQuarnVfReleaseAdapter),
    VEK_PRIVATE_OPERATION_ROW(VfInitializeAdminQ, nullptr, _VekQuarnVfInitializeAdminQ),
    VEK_PRIVATE_OPERATION_ROW(VfShutdownAdminQ, nullptr, _VekQuarnVfShutdownAdminQ),
    VEK_PRIVATE_OPERATION_ROW(VfClearSendAdminQ, nullptr, _VekQuarnVfClearSendAdminQ),
    VEK_PRIVATE_OPERATION_ROW(VfSendMessageToPf, nullptr, _VekQuarnVfSendMessageToPf),
    VEK_PRIVATE_OPERATION_ROW(VfReceiveMessageFromVf, nullptr, _VekQuarnVfReceiveMessageFromVf),
    VEK_PRIVATE_OPERATION_ROW(VfSendMessageToVf, nullptr, _VekQuarnVfSendMessageToVf),
    VEK_PRIVATE_OPERATION_ROW(VfReceiveMessageFromPf, nullptr, _VekQuarnVfReceiveMessageFromPf),
    VEK_PRIVATE_OPERATION_ROW(VfGetCurrentTxQueue, nullptr, _VekQuarnVfGetCurrentTxQueue),
    VEK_PRIVATE_OPERATION_ROW(VfGetCurrentRxQueue, nullptr, _VekQuarnVfGetCurrentRxQueue),
    VEK_PRIVATE_OPERATION_ROW(VfReset, nullptr, _VekQuarnVfReset),
    VEK_PRIVATE_OPERATION_ROW(VfEnableQueue, nullptr, _VekQuarnVfEnableQueue),
    VEK_PRIVATE_OPERATION_ROW(VfDisableQueue, nullptr, _VekQuarnVfDisableQueue),
    VEK_PRIVATE_OPERATION_ROW(VfAllocateTransmitResources, nullptr,
                              _VekQuarnVfAllocateTransmitResources),
    VEK_PRIVATE_OPERATION_ROW(VfAllocateTransmitResourcesPerQueue, nullptr,
                              _VekQuarnVfAllocateTransmitResourcesPerQueue),
    VEK_PRIVATE_OPERATION_ROW(VfAllocateReceiveResources, nullptr,
                              _VekQuarnVfAllocateReceiveResources),
    VEK_PRIVATE_OPERATION_ROW(VfAllocateReceiveResourcesPerQueue, nullptr,
                              _VekQuarnVfAllocateReceiveResourcesPerQueue),
    VEK_PRIVATE_OPERATION_ROW(VfFreeTransmitResources, nullptr, _VekQuarnVfFreeTransmitResources),
    VEK_PRIVATE_OPERATION_ROW(VfFreeTransmitResourcesPerQueue, nullptr,
                              _VekQuarnVfFreeTransmitResourcesPerQueue),
    VEK_PRIVATE_OPERATION_ROW(VfFreeReceiveResources, nullptr, _VekQuarnVfFreeReceiveResources),
    VEK_PRIVATE_OPERATION_ROW(VfFreeReceiveResourcesPerQueue, nullptr,
                              _VekQuarnVfFreeReceiveResourcesPerQueue),
    VEK_PRIVATE_OPERATION_ROW(GetOriginalETrackIdOffset, nullptr,
                              _VekQuarnGetOriginalETrackIdOffset),
    VEK_PRIVATE_OPERATION_ROW(PreserveFeatureConfig, nullptr, _VekQuarnPreserveFeatureConfig),
    VEK_OPERATION_ROW(ResetPhy, WhenQa08Phy, _VekQuarnQa08ResetPhy),
    VEK_OPERATION_ROW(UploadPhyFirmwareModule, WhenQa08Phy, _VekQuarnQa08UploadFirmwareModule),
    VEK_OPERATION_ROW(ReadThermalData, WhenQa08Phy, _VekQuarnQa08ReadThermalData),
    VEK_OPERATION_ROW(SetLineLoopback, WhenQa08Phy, _VekQuarnQa08SetLineLoopback),
    VEK_OPERATION_ROW(GetFecModeFromPhy, WhenQa08Phy, _VekQuarnQa08GetFecMode),
    VEK_OPERATION_ROW(SetFecModeToPhy, WhenQa08Phy, _VekQuarnQa08SetFecMode),
    VEK_OPERATION_ROW(GetPhyEepromInfo, WhenQa08Phy, _VekQuarnQa08DetectPhyEeprom),
    VEK_OPERATION_ROW(ReadPhyEeprom8, WhenQa08Phy, _VekQuarnQa08ReadPhyEeprom8),
    VEK_OPERATION_ROW(WritePhyEeprom8, WhenQa08Phy, _VekQuarnQa08WritePhyEeprom8),
    VEK_OPERATION_ROW(ReadPhyEepromImage, WhenQa08Phy, _VekQuarnQa08ReadPhyEepromImage),
    VEK_OPERATION_ROW(WritePhyEepromImage, WhenQa08Phy, _VekQuarnQa08WritePhyEepromImage),
    VEK_OPERATION_ROW(AcquirePhyFlashOwnership, WhenQa08Phy, _VekQuarnQa08PrepareEepromAccess),
    VEK_OPERATION_ROW(ReleasePhyFlashOwnership, WhenQa08Phy, _VekQuarnQa08ReleaseEepromAccess),
    VEK_OPERATION_ROW(ErasePhyEeprom, WhenQa08Phy, _VekQuarnQa08ErasePhyEeprom),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionEx, WhenQa08Phy, _VekQuarnQa08GetFirmwareVersionEx),
    VEK_OPERATION_ROW(GetPhyFirmwareVersionExString, WhenQa08Phy,
                      _VekQuarnQa08GetFirmwareVersionExString),
    VEK_OPERATION_ROW(GetFecMode, WhenQa08Phy, _VekQuarnGetFecMode),
    VEK_OPERATION_ROW(GetFecCapabilities, WhenQa08Phy, _VekQuarnGetFecCapabilities),
    VEK_OPERATION_ROW(SetFecMode, WhenQa08Phy, _VekQuarnSetFecMode),
};
const size_t Global_QuarnOperationRowCount =
    sizeof(Global_QuarnOperationRows) / sizeof(Global_QuarnOperationRows[0]);

void QuarnFillOperationTables(const QuarnFillInputs& inputs, AdapterStructure* adapter,
                              uint32_t* phyNvmType) {
  QuarnFillContext context = {};
  context.common = _VekFillContextOf(adapter, inputs.flagsArgument);
  context.common.FlashMode = inputs.flashMode;
  context.inputs = inputs;
  _VekApplyOperationRows(adapter, &context.common, Global_QuarnOperationRows);
  // The PHY's NVM: a flash behind the qa07 and Aquantia-route PHYs, an
  // EEPROM behind the Cortina one.
  if (phyNvmType != nullptr) {
    if (WhenPhyFlash(&context.common)) *phyNvmType = 2;
    if (WhenPhyEeprom(&context.common)) *phyNvmType = 1;
  }
}

void _VekQuarnFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags) {
  QuarnFillInputs inputs;
  inputs.flagsArgument = initFlags;
  inputs.storedFlags = adapter->InitFlags;
  inputs.driverless = VekIsDriverlessMode();
  inputs.driverConnected = QuarnDriverConnected(adapter);
  inputs.deviceId = adapter->DeviceId;
  inputs.macType = adapter->MacType;
  inputs.flashMode = _VekQuarnGetFlashProgrammingMode(adapter);
  inputs.debugFirmware = QuarnDebugFirmware(adapter);
  QuarnFillOperationTables(inputs, adapter, &adapter->Phy.NvmType);
}

VekStatus _VekQuarnInitAdapterFunctions(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || adapter->ModuleBlock == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  _VekQuarnFillAdapterFunctions(adapter, adapter->InitFlags);
  return VEK_SUCCESS;
}
