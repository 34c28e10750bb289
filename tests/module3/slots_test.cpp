// The filled operation table of every preset against a golden list written
// from the filler's tables (this rows; issue 17 adds its own), and
// the API layer's answers for empty slots.

#include <map>
#include <string>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using AnyFn = void (*)();

template <class F>
AnyFn Fn(F* f) {
  return reinterpret_cast<AnyFn>(f);
}

// Generations as bits; kAll also covers the virtual-function MacType.
enum : uint32_t {
  k01 = 1,
  k02 = 2,
  k04 = 4,
  k05 = 8,
  k06 = 16,
  k07 = 32,
  kVf = 64,
  k02On = k02 | k04 | k05 | k06 | k07,
  k04On = k04 | k05 | k06 | k07,
  k05On = k05 | k06 | k07,
  kAll = k01 | k02On | kVf,
};

uint32_t GenerationBit(uint64_t macType) {
  switch (macType) {
    case 0x30001:
      return k01;
    case 0x30002:
      return k02;
    case 0x30003:
      return k04;
    case 0x30004:
      return k05;
    case 0x30005:
      return k06;
    case 0x30006:
      return k07;
    default:
      return kVf;
  }
}

struct Row {
  int slot;
  AnyFn fn;  // nullptr: set empty
  uint32_t generations;
};

#define S(op) VEK_SLOT_NUMBER(op)

// The filler's rows in its order, as the tables give them.
std::vector<Row> GoldenRows() {
  return {
      // Slot N gets _VekTervo + the operation's name.
      {S(InitializeAdapter), Fn(_VekTervoInitializeAdapter), kAll},
      {S(ReleaseAdapter), Fn(_VekTervoReleaseAdapter), kAll},
      {S(StartAdapter), Fn(_VekTervoStartAdapter), kAll},
      {S(StopAdapter), Fn(_VekTervoStopAdapter), kAll},
      {S(ResetAdapter), Fn(_VekTervoResetAdapter), kAll},
      {S(ResetPhy), Fn(_VekTervoResetPhy), kAll},
      {S(SetIoMode), Fn(_VekTervoSetIoMode), kAll},
      {S(ToggleAdapterLed), Fn(_VekTervoToggleAdapterLed), kAll},
      {S(GetRegisterSetAddress), Fn(_VekTervoGetRegisterSetAddress), kAll},
      {S(GetRegisterSetIoAddress), Fn(_VekTervoGetRegisterSetIoAddress), kAll},
      {S(GetMsixMemorySize), Fn(_VekTervoGetMsixMemorySize), kAll},
      {S(GetPhyAddress), Fn(_VekTervoGetPhyAddress), kAll},
      {S(GetPhyId), Fn(_VekTervoGetPhyId), kAll},
      {S(ReadPhyRegister16), Fn(_VekTervoReadPhyRegister16), kAll},
      {S(ReadPhyRegister16Ex), Fn(_VekTervoReadPhyRegister16Ex), kAll},
      {S(WritePhyRegister16), Fn(_VekTervoWritePhyRegister16), kAll},
      {S(WritePhyRegister16Ex), Fn(_VekTervoWritePhyRegister16Ex), kAll},
      {S(ReadI2CEeprom8), Fn(_VekTervoReadI2CEeprom8), kAll},
      {S(WriteI2CEeprom8), Fn(_VekTervoWriteI2CEeprom8), kAll},
      {S(ReadI2CByte), Fn(_VekTervoReadI2CByte), kAll},
      {S(ReadI2CCombined), Fn(_VekTervoReadI2CCombined), kAll},
      {S(WriteI2CByte), Fn(_VekTervoWriteI2CByte), kAll},
      {S(WriteI2CCombined), Fn(_VekTervoWriteI2CCombined), kAll},
      {S(ResetLink), Fn(_VekTervoResetLink), kAll},
      {S(GetLinkState), Fn(_VekTervoGetLinkState), kAll},
      {S(GetLinkSettings), Fn(_VekTervoGetLinkSettings), kAll},
      {S(GetFlowControlPauseTime), Fn(_VekTervoGetFlowControlPauseTime), kAll},
      {S(SetFlowControlPauseTime), Fn(_VekTervoSetFlowControlPauseTime), kAll},
      {S(GetLinkCapabilities), Fn(_VekTervoGetLinkCapabilities), kAll},
      {S(HasLinkChanged), Fn(_VekTervoHasLinkChanged), kAll},
      {S(ReadAdapterMacAddress), Fn(_VekTervoReadAdapterMacAddress), kAll},
      {S(GetEepromSize), Fn(_VekTervoGetEepromSize), kAll},
      {S(CalculateEepromSizeWord), Fn(_VekTervoCalculateEepromSizeWord), kAll},
      {S(ReadEeprom16), Fn(_VekTervoReadEeprom16), kAll},
      {S(ReadEepromBuffer16), Fn(_VekTervoReadEepromBuffer16), kAll},
      {S(WriteEeprom16), Fn(_VekTervoWriteEeprom16), kAll},
      {S(WriteEepromBuffer16), Fn(_VekTervoWriteEepromBuffer16), kAll},
      {S(UpdateEepromChecksum), Fn(_VekTervoUpdateEepromChecksum), kAll},
      {S(ValidateEepromChecksum), Fn(_VekTervoValidateEepromChecksum), kAll},
      {S(CalculateEepromChecksum), Fn(_VekTervoCalculateEepromChecksum), kAll},
      {S(GetAsfEepromSupport), Fn(_VekTervoGetAsfEepromSupport), kAll},
      {S(WriteEepromImage), Fn(_VekTervoWriteEepromImage), kAll},
      {S(WriteEepromImageKeepConfig), Fn(_VekTervoWriteEepromImageKeepConfig), kAll},
      {S(WriteSharedEepromImage), Fn(_VekTervoWriteSharedEepromImage), kAll},
      {S(WriteEepromImageToBuffer), Fn(_VekTervoWriteEepromImageToBuffer), kAll},
      {S(ManuallyDetectEeprom), Fn(_VekTervoManuallyDetectEeprom), kAll},
      {S(ReadPartNumber), Fn(_VekTervoReadPartNumber), kAll},
      {S(ReadPartNumberString), Fn(_VekTervoReadPartNumberString), kAll},
      {S(ReadETrackId), Fn(_VekTervoReadETrackId), kAll},
      {S(WriteETrackId), Fn(_VekTervoWriteETrackId), kAll},
      {S(ClearAdapterStatistics), Fn(_VekTervoClearAdapterStatistics), kAll},
      {S(UpdateTxRxStatistics), Fn(_VekTervoUpdateTxRxStatistics), kAll},
      {S(GetHwStatFailures), Fn(_VekTervoGetHwStatFailures), kAll},
      {S(GetLanPort), Fn(_VekTervoGetLanPort), kAll},
      {S(GetMediaType), Fn(_VekTervoGetMediaType), kAll},
      {S(GetSupportedPhysicalLayerType), Fn(_VekTervoGetSupportedPhysicalLayerType), kAll},
      {S(GetSfpType), Fn(_VekTervoGetSfpType), kAll},
      {S(BlinkAdapterLed), Fn(_VekTervoBlinkAdapterLed), kAll},
      {S(InitAdapterFunctions), Fn(_VekTervoInitAdapterFunctions), kAll},
      {S(SetPhyAddress), Fn(_VekTervoSetPhyAddress), kAll},
      {S(GetFifoSize), Fn(_VekTervoGetFifoSize), kAll},
      {S(GetFifoRange), Fn(_VekTervoGetFifoRange), kAll},
      {S(InitializeOffloadCapabilities), Fn(_VekTervoInitializeOffloadCapabilities), kAll},
      {S(GetAdapterMsiXInterruptMask), Fn(_VekTervoGetAdapterMsiXInterruptMask), kAll},
      {S(IsRscCapable), Fn(_VekTervoIsRscCapable), kAll},
      {S(GetAdapterFamily), Fn(_VekTervoGetAdapterFamily), kAll},
      {S(GetDescriptorCacheSize), Fn(_VekTervoGetDescriptorCacheSize), kAll},
      {S(GetRssHwSpecs), Fn(_VekTervoGetRssHwSpecs), kAll},
      {S(ReadMacAddressFromEeprom), Fn(_VekTervoReadMacAddressFromEeprom), kAll},
      {S(WriteMacAddressToEeprom), Fn(_VekTervoWriteMacAddressToEeprom), kAll},
      {S(GetEepromVersion), Fn(_VekTervoGetEepromVersion), kAll},
      {S(IsEepromWordPointer), Fn(_VekTervoIsEepromWordPointer), kAll},
      {S(AcquirePhyInterfaceOwnership), Fn(_VekTervoAcquirePhyInterfaceOwnership), kAll},
      {S(ReleasePhyInterfaceOwnership), Fn(_VekTervoReleasePhyInterfaceOwnership), kAll},
      {S(SetRarEntry), Fn(_VekTervoSetRarEntry), kAll},
      {S(GetRarEntry), Fn(_VekTervoGetRarEntry), kAll},
      {S(GetNumberOfRarEntries), Fn(_VekTervoGetNumberOfRarEntries), kAll},
      {S(GetFlashAddress), Fn(_VekTervoGetFlashAddress), kAll},
      {S(GetFlashSize), Fn(_VekTervoGetFlashSize), kAll},
      {S(GetFlashChipId), Fn(_VekTervoGetFlashChipId), kAll},
      {S(GetFlashInfoStructure), Fn(_VekTervoGetFlashInfoStructure), kAll},
      {S(GetEepromFlashSize), Fn(_VekTervoGetEepromFlashSize), kAll},
      // Unconditional slots with other functions.
      {S(ReadMsixMemory32), Fn(_VekGenericReadMsixMemory32), kAll},
      {S(WriteMsixMemory32), Fn(_VekGenericWriteMsixMemory32), kAll},
      {S(GetPhyFirmwareVersion), Fn(_VekTervoGetPhyFwVersion), kAll},
      {S(ReadAnalogReg8), Fn(_VekTervoReadAnalogReg8Ex), kAll},
      {S(WriteAnalogReg8), Fn(_VekTervoWriteAnalogReg8Ex), kAll},
      {S(GetTransmitResourceCountOnQueue), Fn(_VekGetTransmitResourceCountOnQueue), kAll},
      {S(ValidateManageabilityCrcs), Fn(_VekTervoEvaluateEepromManageabilityCrcs), kAll},
      {S(GetFlashChipIdString), nullptr, kAll},
      {S(GetFlashWritePercentage), nullptr, kAll},
      {S(FlashWriteEnable), Fn(_VekTervoEnableFlashWrites), kAll},
      {S(FlashWriteDisable), Fn(_VekTervoDisableFlashWrites), kAll},
      {S(EraseFlashImage), Fn(_VekSerialEraseFlashImage), kAll},
      {S(EraseFlashRegion), Fn(_VekSerialEraseFlashRegion), kAll},
      {S(WriteFlashImage), Fn(VekGenericWriteFlashImage), kAll},
      {S(WriteFlashImageEx), Fn(VekGenericWriteFlashImageEx), kAll},
      {S(WriteFlashRegion), Fn(VekGenericWriteFlashRegion), kAll},
      {S(VerifyFlash), Fn(_VekVerifyFlash), kAll},
      {S(VerifyNvm), Fn(VekGenericVerifyNvm), kAll},
      {S(VerifyNvmModule), Fn(_VekGenericVerifyNvmModule), kAll},
      {S(UnprotectFlash), Fn(_VekSerialFlashWriteStatusRegister), kAll},
      {S(GetMaxPacketSize), Fn(_VekTervoCalculateMaxPacketSize), kAll},
      {S(GetMsiXCapabilities), Fn(_VekGenericGetMsiXCapabilities), kAll},
      {S(GetMsiCapabilities), Fn(_VekGenericGetMsiCapabilities), kAll},
      {S(ReadMacAddressFromEepromByIndex), Fn(_VekTervoReadMacAddressByIndex), kAll},
      // By MacType.
      {S(GetAdapterStatistics), Fn(_VekTervoTa01GetAdapterStatistics), k01},
      {S(GetAdapterStatistics), Fn(_VekTervoGetAdapterStatistics), k02On},
      {S(ReadFifo32), Fn(_VekTervoTa01ReadFifo32), k01},
      {S(WriteFifo32), Fn(_VekTervoTa01WriteFifo32), k01},
      {S(ReadFifo32), Fn(_VekTervoTa02ReadFifo32), k02On},
      {S(WriteFifo32), Fn(_VekTervoTa02WriteFifo32), k02On},
      {S(GetUltData), Fn(_VekTervoGetUltData), k01},
      {S(GetUltData), Fn(_VekTervoTa02GetUltData), k02On},
      {S(ReadThermalData), Fn(_VekTervoReadThermalData), k02On},
      {S(ReadDescriptorCache32), Fn(_VekTa01ReadDescriptorCache32), k01},
      {S(ReadDescriptorCache32), Fn(_VekTa02ReadDescriptorCache32), k02On},
      {S(UpdateEepromSizeWord), Fn(_VekTervoUpdateEepromSizeWord), k01 | k02},
      {S(VerifyEepromSizeWord), Fn(_VekTervoVerifyEepromSizeWord), k01 | k02},
      {S(SetLineLoopback), Fn(_VekTervoSetLineLoopback), k01 | k02},
      {S(GetIpSecMaxSecurityAssociations), Fn(_VekTervoGetIpSecMaxSaCount), k02On},
      {S(EnableVirtualDevices), Fn(_VekTervoEnableVirtualDevices), k02On},
      {S(ScanForEnabledVirtualDevices), Fn(_VekTervoScanForEnabledVirtualDevices), k02On},
      {S(CheckIfPhyResetIsBlocked), Fn(_VekTervoCheckIfPhyResetIsBlocked), k02On},
      {S(ReadFlash32), Fn(VekMemReadFlash32), k01 | k02},
      {S(ReadFlash16), Fn(VekMemReadFlash16), k01 | k02},
      {S(ReadFlash8), Fn(VekMemReadFlash8), k01 | k02},
      {S(WriteFlash32), Fn(VekMemWriteFlash32), k01 | k02},
      {S(WriteFlash16), Fn(VekMemWriteFlash16), k01 | k02},
      {S(WriteFlash8), Fn(VekMemWriteFlash8), k01 | k02},
      {S(ReadFlash32), Fn(VekMemReadFlash32WithSemaphore), k04On},
      {S(ReadFlash16), Fn(VekMemReadFlash16WithSemaphore), k04On},
      {S(ReadFlash8), Fn(VekMemReadFlash8WithSemaphore), k04On},
      {S(WriteFlash32), Fn(VekMemWriteFlash32WithSemaphore), k04On},
      {S(WriteFlash16), Fn(VekMemWriteFlash16WithSemaphore), k04On},
      {S(WriteFlash8), Fn(VekMemWriteFlash8WithSemaphore), k04On},
      {S(ReadFlashImage), Fn(VekMemReadFlashImageWithSemaphore), k04On},
      {S(AcquireFlashOwnership), Fn(_VekTa04AcquireFlashOwnership), k04On},
      {S(ReleaseFlashOwnership), Fn(_VekTa04ReleaseFlashOwnership), k04On},
      {S(EraseFlashImage), Fn(_VekTervoRegisterSetEraseFlashImage), k04},
      {S(EraseFlashRegion), Fn(_VekTervoRegisterSetEraseFlashRegion), k04},
      {S(GetFlashProgrammingMode), Fn(_VekTa05GetFlashProgrammingMode), k05On},
      {S(WriteSharedFlashImageEx), Fn(VekGenericWriteFlashImageEx), k05On},
      {S(GetFirmwareStatus), Fn(_VekTa05GetFirmwareStatus), k04On},
      {S(GetFirmwareVersion), Fn(_VekTervoGetFirmwareVersion), k04},
      {S(CheckOverheating), Fn(_VekTervoCheckOverheating), k04 | k05},
      {S(GetFirmwareVersion), Fn(_VekTa05GetFirmwareVersion), k05On},
      {S(ReloadPhyImage), Fn(_VekTa04ReloadPhyImage), k04 | k05},
      {S(IsFlashModuleSupported), Fn(_VekTa04IsFlashModuleSupported), k04},
      {S(IsFlashModuleSigned), Fn(_VekTervoIsFlashModuleSigned), k04},
      {S(GetFlashModuleSize), Fn(_VekTa04GetFlashModuleSize), k04},
      {S(GetFlashModuleSizeFromBuffer), Fn(_VekTa04GetFlashModuleSizeFromBuffer), k04},
      {S(GetFlashModulePointerOffset), Fn(_VekTa04GetFlashModulePointer), k04},
      {S(ReadFlashModule), Fn(_VekTa04ReadFlashModule), k04},
      {S(UpdateFlashModule), Fn(_VekTa04UpdateFlashModule), k04},
      {S(GetFlashVerifyStartOffset), Fn(_VekTa04GetFlashVerifyStartOffset), k04},
      {S(GetModuleFromComboImage), Fn(_VekTa04GetModuleFromComboImage), k04},
      {S(GetModuleFromComboImage), Fn(_VekTa05GetModuleFromComboImage), k05On},
      {S(WriteSharedFlashImageEx), Fn(_VekTa04WriteSharedFlashImageEx), k04},
      {S(ReadSideBandRyvelRegister32), Fn(_VekTervoReadSBRyvelRegister32), k06 | k07},
      {S(WriteSideBandRyvelRegister32), Fn(_VekTervoWriteSBRyvelRegister32), k06 | k07},
      // Test transmit and receive.
      {S(AllocateTransmitResources), Fn(_VekTervoAllocateTransmitResources), kAll},
      {S(AllocateTxBlastResources), Fn(_VekTervoAllocateTxBlastResources), kAll},
      {S(AllocateReceiveResources), Fn(_VekTervoAllocateReceiveResources), kAll},
      {S(FreeTransmitResources), Fn(_VekTervoFreeTransmitResources), kAll},
      {S(FreeReceiveResources), Fn(_VekTervoFreeReceiveResources), kAll},
      {S(ReleaseReceiveResourcesPerQueue), Fn(_VekTervoFreeReceiveResourcesPerQueue), kAll},
      {S(MoveAndSetupRxResourcesToQueue), Fn(_VekTervoMoveAndSetupRxResourcesToQueue), kAll},
      {S(DisableRxQueue), Fn(_VekTervoDisableRxQueue), kAll},
      {S(SetTransmitUnit), Fn(_VekTervoSetTransmitUnit), kAll},
      {S(SetReceiveUnit), Fn(_VekTervoSetReceiveUnit), kAll},
      {S(TransmitDataOnQueue), Fn(_VekTervoTransmitDataOnQueue), kAll},
      {S(TransmitDataOnQueueAndConfirm), Fn(_VekTervoTransmitDataOnQueueAndConfirm), kAll},
      {S(TransmitDataAndDescOnQueueAndConfirm), Fn(_VekTervoTransmitDataAndDescOnQueueAndConfirm),
       kAll},
      {S(TransmitDescriptorOnQueue), Fn(_VekTervoTransmitDescriptorOnQueue), kAll},
      {S(ReceiveDataOnQueue), Fn(_VekTervoReceiveDataOnQueue), kAll},
      {S(ReceiveDataAndDescriptorOnQueue), Fn(_VekTervoReceiveDataAndDescriptorOnQueue), kAll},
      {S(GetReceiveResourceCountOnQueue), Fn(_VekTervoGetReceiveResourceCountOnQueue), kAll},
      {S(TransmitDataAndDescriptorOnQueue), Fn(_VekTervoTransmitDataAndDescriptorOnQueue), kAll},
      {S(SetRxDescriptorType), Fn(_VekTervoSetRxDescriptorType), kAll},
      {S(SetTxDescriptorType), Fn(_VekTervoSetTxDescriptorType), kAll},
      {S(GetRxDescriptorType), Fn(_VekTervoGetRxDescriptorType), kAll},
      {S(GetTxDescriptorType), Fn(_VekTervoGetTxDescriptorType), kAll},
      {S(SetResourceCalculationMethod), Fn(_VekTervoSetResourceCalculationMethod), kAll},
      {S(GetSupportedResourceMethods), Fn(_VekTervoGetSupportedResourceMethods), kAll},
      {S(GetRxControlStructure), Fn(_VekTervoGetRxControlStructure), kAll},
      {S(GetRxControlStructureForQueue), Fn(_VekTervoGetRxControlStructureForQueue), kAll},
      {S(GetTxControlStructure), Fn(_VekTervoGetTxControlStructure), kAll},
      {S(GetTxControlStructureForQueue), Fn(_VekTervoGetTxControlStructureForQueue), kAll},
      {S(SetCurrentTxQueue), Fn(_VekTervoSetCurrentTxQueue), kAll},
      {S(SetCurrentRxQueue), Fn(_VekTervoSetCurrentRxQueue), kAll},
      {S(GetCurrentTxQueue), Fn(_VekTervoGetCurrentTxQueue), kAll},
      {S(GetCurrentRxQueue), Fn(_VekTervoGetCurrentRxQueue), kAll},
      {S(GetTxQueueCount), Fn(_VekTervoGetTxQueueCount), kAll},
      {S(GetRxQueueCount), Fn(_VekTervoGetRxQueueCount), kAll},
      {S(IsQueueEnabled), Fn(_VekTervoIsQueueEnabled), kAll},
      {S(GetTxResourceAllocationAmount), Fn(_VekTervoGetTxResourceAllocationAmount), kAll},
      {S(GetRxResourceAllocationAmount), Fn(_VekTervoGetRxResourceAllocationAmount), kAll},
      {S(LoadPackets), Fn(_VekTervoLoadPackets), kAll},
      {S(LoadBlastPacket), Fn(_VekTervoLoadBlastPacket), kAll},
      {S(TransmitPackets), Fn(_VekTervoTransmitPackets), kAll},
      {S(BlastTransmitPackets), Fn(_VekTervoBlastTransmitPackets), kAll},
      {S(GetTransmitDescriptorCountOnQueue), Fn(_VekTervoGetTransmitDescriptorCountOnQueue), kAll},
      {S(GetNoOfTornuPoolsSupported), Fn(_VekTervoGetNoOfTornuPoolsSupported), kAll},
      // Filters, RSS, DCB, link modes, PF mail, time sync, IPsec, MACsec and
      // the test offloads.
      {S(SetInterrupts), Fn(_VekTervoSetInterrupts), kAll},
      {S(SetOffloadMode), Fn(_VekTervoSetOffloadMode), kAll},
      {S(IsVlanIdEnabled), Fn(_VekTervoIsVlanIdEnabled), kAll},
      {S(SetupVlanFiltering), Fn(_VekTervoSetupVlanFiltering), kAll},
      {S(SetHwMacAddressPacketClassification), Fn(_VekTervoSetHwMacAddressPacketClassification),
       kAll},
      {S(SetStoreBadPacket), Fn(_VekTervoSetStoreBadPacket), kAll},
      {S(EnableEth2FilterRx), Fn(_VekTervoEnableEth2FilterRx), kAll},
      {S(UpdatePacketContextInfo), Fn(_VekTervoUpdatePacketContextInfo), kAll},
      {S(GetDescriptorCacheRange), Fn(_VekTervoGetDescriptorCacheRange), kAll},
      {S(SetPromiscuousMode), Fn(_VekTervoSetPromiscuousMode), kAll},
      {S(SetMacAddress), Fn(_VekTervoSetMacAddress), kAll},
      {S(StartInterruptThrottleTimer), Fn(_VekTervoStartInterruptThrottleTimer), kAll},
      {S(GetQueueFromRDTable), Fn(_VekTervoGetQueueFromRDTable), kAll},
      {S(CheckMacAdrForQueue), Fn(_VekTervoCheckMacAdrForQueue), kAll},
      {S(GetFilterCount), Fn(_VekTervoGetFilterCount), kAll},
      {S(ConfigureRssForTest), Fn(_VekTervoSetupRss), kAll},
      {S(GetSupportedLinkModes), Fn(_VekTervoGetSupportedLinkMode), kAll},
      {S(EnableTxRoundRobinQueue), Fn(_VekTervoTa01EnableRoundRobinTxQueue), k01},
      {S(EnableTxRoundRobinQueue), Fn(_VekTervoTa02EnableRoundRobinTxQueue), k02On},
      {S(SetHwDceArbiterConfiguration), Fn(_VekTervoTa01SetHwDcbArbiterConfiguration), k01},
      {S(SetHwDceArbiterConfiguration), Fn(_VekTervoTa02SetHwDcbArbiterConfiguration), k02On},
      {S(GetLinkMode), Fn(_VekTervoGetLinkMode), k01 | k02},
      {S(SetLinkMode), Fn(_VekTervoSetLinkMode), k01 | k02},
      {S(SendVirtualMail), Fn(_VekTervoSendPhysicalFunctionMail), k02On},
      {S(ReceiveVirtualMail), Fn(_VekTervoRcvPhysicalFunctionMail), k02On},
      {S(GetNoOfVfsSupported), Fn(_VekTervoGetNumOfSupportedVfs), k02On},
      {S(GetUsedIpSecSaCount), Fn(_VekTervoGetUsedSaCount), k02On},
      {S(CheckValidTimeStamp), Fn(_VekTervoCheckValidTimeStamp), k02On},
      {S(EnableRxFcoeFiltering), Fn(_VekTervoEnableRxFcoeFiltering), k02On},
      {S(SetLegacyRxFcoeFiltering), Fn(_VekTervoSetLegacyRxFcoeFiltering), k02On},
      {S(TimesyncGetSystemTime), Fn(_VekTervoTimesyncGetSystemTime), k02On},
      {S(TimesyncGetTxPacketTimestamp), Fn(_VekTervoTimesyncGetTxPacketTimestamp), k02On},
      {S(TimesyncGetRxPacketTimestamp), Fn(_VekTervoTimesyncGetRxPacketTimestamp), k02On},
      {S(TimesyncClearTxPacketTimestamp), Fn(_VekTervoTimesyncClearTxPacketTimestamp), k02On},
      {S(TimesyncClearRxPacketTimestamp), Fn(_VekTervoTimesyncClearRxPacketTimestamp), k02On},
      {S(TimesyncGetRxSequenceId), Fn(_VekTervoTimesyncGetRxTimestampSequenceId), k02On},
      {S(TimesyncAdjustForClockRateError), Fn(_VekTervoTimesyncAdjustForClockRateError), k02On},
      {S(TimesyncWriteTimeAdjustment), Fn(_VekTervoTimesyncWriteTimeAdjustment), k02On},
      {S(SetWakeUpFilters), Fn(_VekTervoSetWakeUpFilters), k02On},
      {S(ClearWakeUpStatus), Fn(_VekTervoClearWakeUpStatus), k02On},
      {S(GetWakeUpStatus), Fn(_VekTervoGetWakeUpStatus), k02On},
      {S(GetCtsSiaHeaderInfo), Fn(_VekTervoGetCtsSiaHeaderInfo), k02On},
      {S(EnableDoubleVlanTag), Fn(_VekTervoEnableDoubleVlanTag), k02On},
      {S(UpdateSiaHeaderInfo), Fn(_VekTervoUpdateSiaHeaderInfo), k02On},
      {S(ConfigureVxlanUdpPort), Fn(_VekTa05ConfigureVxlanUdpPort), k05On},
  };
}

// The slots a preset's adapter gets beside the rows above: the register
// mode and the device-id variants.
std::map<int, AnyFn> Expected(uint64_t macType, uint16_t device, uint32_t flags) {
  std::map<int, AnyFn> out;
  uint32_t bit = GenerationBit(macType);
  for (const Row& r : GoldenRows())
    if (r.generations & bit) out[r.slot] = r.fn;
  uint32_t mode = flags & 0x6;
  if (mode == 0x2 && (bit & k04On)) {
    out[S(ReadMacRegister32)] = Fn(_VekGenericReadMacRegister32Pci);
    out[S(WriteMacRegister32)] = Fn(_VekGenericWriteMacRegister32Pci);
    out[S(IsPciCsrSupported)] = Fn(_VekTervoIsPciCsrSupported);
  } else if (mode == 0x4) {
    out[S(ReadMacRegister32)] = Fn(_VekTervoReadMacRegisterIo32);
    out[S(WriteMacRegister32)] = Fn(_VekTervoWriteMacRegisterIo32);
  } else {
    out[S(ReadMacRegister32)] = Fn(_VekTervoReadMacRegister32);
    out[S(WriteMacRegister32)] = Fn(_VekTervoWriteMacRegister32);
  }
  if (device == TERVO_DEV_TA07_15E4 || device == TERVO_DEV_TA07_15E5)
    out[S(CheckOverheating)] = Fn(_VekTervoCheckOverheating);
  if (device == TERVO_DEV_TA06_15AD || device == TERVO_DEV_TA07_15C8) {
    out[S(WritePhyFlash8)] = Fn(_VekAquantiaWritePhyFlash8);
    out[S(WritePhyFlash16)] = Fn(_VekWritePhyFlash16);
    out[S(WritePhyFlash32)] = Fn(_VekWritePhyFlash32);
    out[S(WritePhyFlashImage)] = Fn(_VekAquantiaWritePhyFlashImage);
    out[S(ReadPhyFlash8)] = Fn(_VekAquantiaReadPhyFlash8);
    out[S(ReadPhyFlash16)] = Fn(_VekReadPhyFlash16);
    out[S(ReadPhyFlash32)] = Fn(_VekReadPhyFlash32);
    out[S(ErasePhyFlash)] = Fn(_VekAquantiaErasePhyFlash);
    out[S(ReadPhyFlashImage)] = Fn(_VekTervoReadAquantiaPhyFlashImage);
    out[S(GetPhyFlashInfo)] = Fn(_VekAquantiaDetectPhyFlash);
    out[S(AcquirePhyFlashOwnership)] = Fn(_VekAquantiaPreparePhyFlash);
    out[S(ReleasePhyFlashOwnership)] = Fn(_VekAquantiaReleasePhyFlash);
    out[S(GetPhyFirmwareVersion)] = Fn(_VekAquantiaGetExternalPhyFirmwareVersion);
    out[S(CheckOverheating)] = Fn(_VekTa06TCheckOverheating);
  }
  if (device == TERVO_DEV_TA06_15AC || device == TERVO_DEV_TA07_15CE) {
    out[S(WritePhyEeprom8)] = Fn(_VekCortinaWritePhyEeprom8);
    out[S(WritePhyEepromImage)] = Fn(_VekCortinaWritePhyEepromImage);
    out[S(ReadPhyEeprom8)] = Fn(_VekCortinaReadPhyEeprom8);
    out[S(ReadPhyEepromImage)] = Fn(_VekCortinaReadPhyEepromImage);
    out[S(ErasePhyEeprom)] = Fn(_VekCortinaErasePhyEeprom);
    out[S(GetPhyEepromInfo)] = Fn(_VekCortinaDetectI2CPhyEeprom);
    out[S(GetPhyFirmwareVersion)] = Fn(_VekCortinaGetPhyFirmwareVersion);
    out[S(GetPhyFirmwareVersionEx)] = Fn(_VekCortinaGetPhyFirmwareVersionEx);
    out[S(GetPhyFirmwareVersionExString)] = Fn(_VekCortinaGetPhyFirmwareVersionExString);
    out[S(AcquirePhyFlashOwnership)] = Fn(_VekTervoAcquirePhyFlashOwnership);
    out[S(ReleasePhyFlashOwnership)] = Fn(_VekTervoReleasePhyFlashOwnership);
  }
  if (device == TERVO_DEV_TA06_15AC) {
    out[S(ReadPhyRegister16)] = Fn(_VekCortinaReadI2CPhyRegister16);
    out[S(ReadPhyRegister16Ex)] = Fn(_VekCortinaReadI2CPhyRegister16Ex);
    out[S(WritePhyRegister16)] = Fn(_VekCortinaWriteI2CPhyRegister16);
    out[S(WritePhyRegister16Ex)] = Fn(_VekCortinaWriteI2CPhyRegister16Ex);
    out[S(GetPhyAddress)] = Fn(_VekCortinaGetI2CPhyAddress);
  }
  // The presets sit on function 0, where the bypass boards have their slots.
  if (device == TERVO_DEV_TA04_155C || device == TERVO_DEV_TA02_155D) {
    out[S(SetBypassMode)] = Fn(_VekTervoSetBypassMode);
    out[S(SetBypassWatchdogTimer)] = Fn(_VekTervoSetBypassWatchdogTimer);
    out[S(EnableBypassWatchdogTimer)] = Fn(_VekTervoEnableBypassWatchdogTimer);
    out[S(GetBypassMode)] = Fn(_VekTervoGetBypassMode);
    out[S(GetBypassWatchdogSettings)] = Fn(_VekTervoGetBypassWatchdogSettings);
    out[S(ClearBypassLog)] = Fn(_VekTervoClearBypassLog);
  }
  if (bit == kVf) out[S(ResetAdapter)] = Fn(_VekTervoVfResetAdapter);
  // Rows that set a slot empty leave no entry.
  for (auto it = out.begin(); it != out.end();) it = it->second == nullptr ? out.erase(it) : ++it;
  return out;
}

class SlotsTest : public TervoTest {};

TEST_F(SlotsTest, EveryPresetsTableEqualsTheGoldenList) {
  std::vector<std::pair<std::string, uint32_t>> cases;
  for (const std::string& name : emu::TervoPresetNames()) cases.push_back({name, 0});
  cases.push_back({"tervo-ta04-copper", 0x2});  // the configuration-space window
  cases.push_back({"tervo-ta02-sfp", 0x4});     // the I/O BAR
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " flags 0x" << std::hex << c.second);
    Start(c.first);
    OpenOk(c.second);
    std::map<int, AnyFn> expected =
        Expected(Record()->MacType, Record()->DeviceId, Record()->InitFlags);
    AnyFn* slots = reinterpret_cast<AnyFn*>(&Record()->Functions);
    for (int slot = VEK_FIRST_SLOT; slot <= VEK_LAST_SLOT; ++slot) {
      auto it = expected.find(slot);
      AnyFn want = it != expected.end() ? it->second : nullptr;
      EXPECT_EQ(slots[slot - VEK_FIRST_SLOT], want) << "slot " << slot;
    }
    EXPECT_EQ(reinterpret_cast<AnyFn>(Record()->PrivateFunctions->GetOriginalETrackIdOffset),
              Fn(_VekTervoGetOriginalETrackIdOffset));
    bool phyFlash =
        Record()->DeviceId == TERVO_DEV_TA06_15AD || Record()->DeviceId == TERVO_DEV_TA07_15C8;
    EXPECT_EQ(reinterpret_cast<AnyFn>(Record()->PrivateFunctions->AquantiaWritePhyFlashPage),
              phyFlash ? Fn(_VekTervoWriteAquantiaPhyFlashPage) : nullptr);
    Release();
  }
}

// The API layer's answers when a slot is empty, on a device the table does
// not know (every slot of every table empty).
TEST(ApiLayer, EmptySlots) {
  TervoHw hw = {};
  hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
  hw.device_id = 0x1234;
  EXPECT_EQ(tervo_init_shared_code(&hw), TERVO_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(hw.mac.max_link_up_time, 90u);
  EXPECT_EQ(tervo_init_hw(&hw), TERVO_NOT_IMPLEMENTED);
  EXPECT_EQ(tervo_setup_link(&hw, TERVO_LINK_SPEED_10GB_FULL, false), TERVO_NOT_IMPLEMENTED);
  EXPECT_EQ(tervo_get_media_type(&hw), 0u);
  EXPECT_EQ(tervo_get_supported_physical_layer(&hw), 0u);
  tervo_enable_relaxed_ordering(&hw);  // nothing, no result
  EXPECT_EQ(tervo_bypass_valid_rd(&hw, 1, 2), 0xFF);
  uint16_t value = 0;
  EXPECT_EQ(tervo_read_eeprom(&hw, 0, &value), TERVO_NOT_IMPLEMENTED);
  EXPECT_EQ(tervo_setup_internal_phy(&hw), 0);
  EXPECT_EQ(tervo_reset_phy(&hw), TERVO_ERR_PHY) << "no PHY can be identified";
  EXPECT_EQ(tervo_read_link(&hw, 0xBE, 2, &value), TERVO_NOT_IMPLEMENTED);
  // A ta04 board without link set-up (0xF0C2).
  TervoHw fixed = {};
  fixed.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
  fixed.device_id = TERVO_DEV_TA04_F0C2;
  EXPECT_EQ(tervo_init_shared_code(&fixed), TERVO_SUCCESS);
  EXPECT_EQ(fixed.mac.ops.setup_link, nullptr);
  EXPECT_EQ(fixed.mac.fixed_link, 1);
}

}  // namespace
}  // namespace vektest
