// The operation table of a physical function. The table is never cleared as
// a whole: a slot a run does not write keeps what it held; a slot a step
// empties answers "not implemented" through its public function. T is the
// adapter's member, F the flags of this run.

#include <initializer_list>

#include "vek/adapters/module0/gelda_module.h"

// The slot that carries each slot's own module-0 function.
#define GELDA_OWN(slot) f.slot = _VekGelda##slot

namespace {

// The table slot's form of the filler; never called through the table.
VekStatus InitAdapterFunctionsEntry(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  _VekGeldaInitAdapterFunctions(
      handle, handle->InitFlags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR |
                                   VEK_ADAPTER_INIT_FLASH_IO_BAR));
  return VEK_SUCCESS;
}

bool IsIn(uint64_t t, std::initializer_list<uint64_t> members) {
  for (uint64_t m : members) {
    if (m == t) return true;
  }
  return false;
}

// Step 1: the operations of every adapter.
void InstallCommon(AdapterFunctions& f, AdapterPrivateFunctions* p) {
  f.InitAdapterFunctions = InitAdapterFunctionsEntry;
  f.InitializeAdapter = _VekGeldaInitializeAdapter;
  GELDA_OWN(ReleaseAdapter);
  GELDA_OWN(StartAdapter);
  GELDA_OWN(StopAdapter);
  GELDA_OWN(ResetAdapter);
  GELDA_OWN(ResetPhy);
  GELDA_OWN(SetIoMode);
  GELDA_OWN(ToggleAdapterLed);
  GELDA_OWN(BlinkAdapterLed);
  GELDA_OWN(GetRegisterSetAddress);
  GELDA_OWN(GetRegisterSetIoAddress);
  GELDA_OWN(GetMsixMemorySize);
  GELDA_OWN(GetAdapterFamily);
  GELDA_OWN(ReadMacRegister32);
  GELDA_OWN(WriteMacRegister32);
  GELDA_OWN(GetPhyAddress);
  GELDA_OWN(GetPhyId);
  GELDA_OWN(ReadPhyRegister16);
  GELDA_OWN(ReadPhyRegister16Ex);
  GELDA_OWN(WritePhyRegister16);
  GELDA_OWN(WritePhyRegister16Ex);
  GELDA_OWN(SetPhyAddress);
  GELDA_OWN(ExtractPhyPage);
  GELDA_OWN(ReadI2CEeprom8);
  GELDA_OWN(WriteI2CEeprom8);
  GELDA_OWN(AllocateTransmitResources);
  GELDA_OWN(AllocateReceiveResources);
  GELDA_OWN(FreeTransmitResources);
  GELDA_OWN(FreeReceiveResources);
  GELDA_OWN(DisableRxQueue);
  GELDA_OWN(SetTransmitUnit);
  GELDA_OWN(SetReceiveUnit);
  GELDA_OWN(SetInterrupts);
  GELDA_OWN(TransmitDataOnQueue);
  GELDA_OWN(TransmitDataOnQueueAndConfirm);
  GELDA_OWN(TransmitDataAndDescOnQueueAndConfirm);
  GELDA_OWN(TransmitDescriptorOnQueue);
  GELDA_OWN(TransmitDataAndDescriptorOnQueue);
  GELDA_OWN(ReceiveDataOnQueue);
  GELDA_OWN(ReceiveDataAndDescriptorOnQueue);
  GELDA_OWN(LoadPackets);
  GELDA_OWN(TransmitPackets);
  GELDA_OWN(GetReceiveResourceCountOnQueue);
  GELDA_OWN(SetRxDescriptorType);
  GELDA_OWN(GetRxDescriptorType);
  GELDA_OWN(SetTxDescriptorType);
  GELDA_OWN(GetTxDescriptorType);
  GELDA_OWN(GetCurrentRxHwBuffer);
  GELDA_OWN(GetCurrentTxHwBuffer);
  GELDA_OWN(GiveCurrentRxResourceBackToHw);
  GELDA_OWN(SetResourceCalculationMethod);
  GELDA_OWN(GetSupportedResourceMethods);
  GELDA_OWN(ResetLink);
  GELDA_OWN(GetLinkState);
  GELDA_OWN(GetLinkSettings);
  GELDA_OWN(GetFlowControlPauseTime);
  GELDA_OWN(SetFlowControlPauseTime);
  GELDA_OWN(GetLinkCapabilities);
  GELDA_OWN(HasLinkChanged);
  GELDA_OWN(ReadAdapterMacAddress);
  GELDA_OWN(GetEepromSize);
  GELDA_OWN(ManuallyDetectEeprom);
  GELDA_OWN(SetStoreBadPacket);
  GELDA_OWN(ReadPartNumberString);
  GELDA_OWN(IsEepromSizeWordReadOnly);
  GELDA_OWN(ReadEeprom16);
  GELDA_OWN(ReadEepromBuffer16);
  GELDA_OWN(WriteEeprom16);
  GELDA_OWN(UpdateEepromChecksum);
  GELDA_OWN(ValidateEepromChecksum);
  GELDA_OWN(CalculateEepromChecksum);
  GELDA_OWN(WriteEepromImage);
  GELDA_OWN(WriteEepromImageKeepConfig);
  GELDA_OWN(GetAsfEepromSupport);
  GELDA_OWN(GetAdapterStatistics);
  GELDA_OWN(ClearAdapterStatistics);
  GELDA_OWN(UpdateTxRxStatistics);
  GELDA_OWN(GetHwStatFailures);
  GELDA_OWN(GetLanPort);
  GELDA_OWN(GetMediaType);
  GELDA_OWN(GetSfpType);
  GELDA_OWN(GetRxControlStructure);
  GELDA_OWN(GetRxControlStructureForQueue);
  GELDA_OWN(GetTxControlStructure);
  GELDA_OWN(GetTxControlStructureForQueue);
  GELDA_OWN(SetCurrentTxQueue);
  GELDA_OWN(SetCurrentRxQueue);
  GELDA_OWN(GetCurrentTxQueue);
  GELDA_OWN(GetCurrentRxQueue);
  GELDA_OWN(GetTxQueueCount);
  GELDA_OWN(GetRxQueueCount);
  GELDA_OWN(IsQueueEnabled);
  GELDA_OWN(GetTxResourceAllocationAmount);
  GELDA_OWN(GetRxResourceAllocationAmount);
  GELDA_OWN(IsTevracCapable);
  GELDA_OWN(GetTransmitDescriptorCountOnQueue);
  GELDA_OWN(GetUltData);
  GELDA_OWN(InitializeOffloadCapabilities);
  GELDA_OWN(SetOffloadMode);
  GELDA_OWN(SetRarEntry);
  GELDA_OWN(GetRarEntry);
  GELDA_OWN(GetAdapterMsiXInterruptMask);
  GELDA_OWN(GetFlashAddress);
  GELDA_OWN(GetFlashVerifyStartOffset);
  GELDA_OWN(GetNumberOfRarEntries);
  GELDA_OWN(IsVlanIdEnabled);
  GELDA_OWN(SetupVlanFiltering);
  GELDA_OWN(SetLineLoopback);
  GELDA_OWN(EnableEth2FilterRx);
  GELDA_OWN(UpdatePacketContextInfo);
  GELDA_OWN(SetPromiscuousMode);
  GELDA_OWN(SetMacAddress);
  GELDA_OWN(ReadMacAddressFromEeprom);
  GELDA_OWN(WriteMacAddressToEeprom);
  GELDA_OWN(CheckMacAdrForQueue);
  GELDA_OWN(GetLinkMode);
  GELDA_OWN(SetLinkMode);
  GELDA_OWN(GetEepromVersion);

  f.ReadMsixMemory32 = _VekGenericReadMsixMemory32;
  f.WriteMsixMemory32 = _VekGenericWriteMsixMemory32;
  f.GetMaxPacketSize = _VekGeldaCalculateMaxPacketSize;
  f.ReleaseReceiveResourcesPerQueue = _VekGeldaFreeReceiveResourcesPerQueue;
  f.GetTransmitResourceCountOnQueue = _VekGetTransmitResourceCountOnQueue;
  f.GetIpSecMaxSecurityAssociations = _VekGeldaGetIpSecMaxSaCount;
  f.GetUsedIpSecSaCount = _VekGeldaGetUsedSaCount;
  f.SendVirtualMail = _VekGeldaSendPhysicalFunctionMail;
  f.ReceiveVirtualMail = _VekGeldaRcvPhysicalFunctionMail;
  f.ValidateManageabilityCrcs = _VekGeldaEvaluateManageabilityCrcs;
  f.FlashWriteEnable = _VekGeldaEnableFlashWrites;
  f.FlashWriteDisable = _VekGeldaDisableFlashWrites;
  f.WriteFlashImage = VekGenericWriteFlashImage;
  f.UnprotectFlash = _VekSerialFlashWriteStatusRegister;
  f.GetSupportedLinkModes = _VekGeldaGetSupportedLinkMode;
  p->GetOriginalETrackIdOffset = _VekGeldaGetOriginalETrackIdOffset;

  f.ReadMacRegister16 = nullptr;
  f.ReadMacRegister8 = nullptr;
  f.WriteMacRegister16 = nullptr;
  f.WriteMacRegister8 = nullptr;
  f.GetFlashWritePercentage = nullptr;
  f.GetOtpVersion = nullptr;
}

void InstallFlashAccess(AdapterFunctions& f, bool ioBar) {
  if (ioBar) {
    f.ReadFlash32 = _VekGeldaReadFlashIo32;
    f.ReadFlash16 = _VekGeldaReadFlashIo16;
    f.ReadFlash8 = _VekGeldaReadFlashIo8;
    f.WriteFlash32 = _VekGeldaWriteFlashIo32;
    f.WriteFlash16 = _VekGeldaWriteFlashIo16;
    f.WriteFlash8 = _VekGeldaWriteFlashIo8;
  } else {
    f.ReadFlash32 = VekMemReadFlash32;
    f.ReadFlash16 = VekMemReadFlash16;
    f.ReadFlash8 = VekMemReadFlash8;
    f.WriteFlash32 = VekMemWriteFlash32;
    f.WriteFlash16 = VekMemWriteFlash16;
    f.WriteFlash8 = VekMemWriteFlash8;
  }
}

void InstallFlashErase(AdapterFunctions& f, uint64_t t) {
  if (t == 30) {
    f.EraseFlashImage = _VekGeldaGa44EraseFlashImage;
    f.EraseFlashRegion = _VekSerialEraseFlashRegion;
  } else if (t > 59) {
    f.EraseFlashImage = _VekGeldaRegisterSetEraseFlashImage;
    f.EraseFlashRegion = _VekSerialEraseFlashRegion;
  } else if (t >= 50 && t <= 58) {
    f.ReadFlash32 = _VekTesk8ReadFlash32;
    f.ReadFlash16 = _VekTesk8ReadFlash16;
    f.ReadFlash8 = _VekTesk8ReadFlash8;
    f.WriteFlash32 = _VekTesk8WriteFlash32;
    f.WriteFlash16 = _VekTesk8WriteFlash16;
    f.WriteFlash8 = _VekTesk8WriteFlash8;
    f.EraseFlashImage = _VekTesk8EraseFlashImage;
    f.EraseFlashRegion = _VekTesk8EraseFlashRegion;
  } else if (t == 7 || (t >= 11 && t <= 49)) {
    f.EraseFlashImage = _VekSerialEraseFlashImage;
    f.EraseFlashRegion = _VekSerialEraseFlashRegion;
    if (t == 40) {
      f.WriteFlash32 = VekSerialWriteFlash32;
      f.WriteFlash16 = VekSerialWriteFlash16;
      f.WriteFlash8 = VekSerialWriteFlash8;
    }
  } else {
    f.EraseFlashImage = VekGenericEraseFlashImage;
    f.EraseFlashRegion = _VekGenericEraseFlashRegion;
  }
}

void InstallTimesync(AdapterFunctions& f, uint64_t t) {
  if (!IsIn(t, {31, 52, 62}) && t <= 63) return;
  GELDA_OWN(TimesyncGetSystemTime);
  GELDA_OWN(TimesyncGetTxPacketTimestamp);
  GELDA_OWN(TimesyncGetRxPacketTimestamp);
  GELDA_OWN(TimesyncClearTxPacketTimestamp);
  GELDA_OWN(TimesyncClearRxPacketTimestamp);
  if (t <= 67) GELDA_OWN(TimesyncGetRxSequenceId);
  f.TimesyncWriteTimeAdjustment =
      t > 67 ? _VekGa20TimesyncWriteTimeAdjustment : _VekGeldaTimesyncWriteTimeAdjustment;
  f.TimesyncIncrementTargetTimeClock = _VekGeldaUpdateTargetTimeClock;
  if (t <= 63) {
    f.TimesyncAdjustForClockRateError = _VekGeldaTimesyncAdjustForClockRateError;
    f.TimesyncSetupSystemTimer = _VekGeldaTimesyncSetupSystemTimer;
  } else {
    f.TimesyncAdjustForClockRateError = _VekIGa17TimesyncAdjustForClockRateError;
    f.TimesyncSetupSystemTimer = _VekIGa17TimesyncSetupSystemTimer;
  }
}

void InstallGa20(AdapterStructure* adapter, AdapterFunctions& f, uint32_t flags) {
  f.GetFifoSize = _VekGa20GetFifoSize;
  f.ReadFifo32 = _VekGa20ReadFifo32;
  f.WriteFifo32 = _VekGa20WriteFifo32;
  f.ReadSelectedFifo32 = _VekGa20ReadSelectedFifo32;
  f.GetFifoRange = _VekGa20GetFifoRange;
  f.GetFlashProgrammingMode = _VekGa20GetFlashProgrammingMode;
  f.UpdateChecksumInImage = _VekGeldaUpdateChecksumInImage;
  f.LoadFirmware = _VekGa21LoadFirmware;
  f.GetFirmwareVersion = _VekGa20GetFirmwareVersion;
  f.GetFirmwareStatus = _VekGa20GetFirmwareStatus;
  f.GetOtpVersion = _VekGeldaGetOtpVersion;
  f.GetModuleFromComboImage = _VekGa20GetModuleFromComboImage;
  if ((flags & VEK_ADAPTER_INIT_NVM) != 0) {
    f.InitializeOtp = _VekGa20InitializeOtp;
    f.IsOtpAvailable = _VekGa20IsOtpAvailable;
    f.ReadOtp32 = _VekGa20ReadOtp32;
    f.WriteOtp32 = _VekGa20WriteOtp32;
    f.GetOtpLockBit = _VekGa20GetOtpLockBit;
    f.SetOtpLockBit = _VekGa20SetOtpLockBit;
    f.GetOtpProtectionStatus = _VekGa20GetOtpProtectionStatus;
    f.GetOtpSize = _VekGetOtpSize;
    f.ReadOtp = _VekReadOtp;
    f.WriteOtp = _VekWriteOtp;
    f.GetAvailableOtpSize = _VekGetAvailableOtpSize;
  }
  (void)adapter;
}

// Step 21: the parts without a flash part.
void EmptyFlash(AdapterFunctions& f, uint64_t t) {
  f.ReadFlash32 = nullptr;
  f.ReadFlash16 = nullptr;
  f.ReadFlash8 = nullptr;
  f.WriteFlash32 = nullptr;
  f.WriteFlash16 = nullptr;
  f.WriteFlash8 = nullptr;
  f.EraseFlashImage = nullptr;
  f.EraseFlashRegion = nullptr;
  f.WriteFlashRegion = nullptr;
  f.FlashWriteEnable = nullptr;
  f.FlashWriteDisable = nullptr;
  f.IsFlashModuleSupported = nullptr;
  f.IsFlashModuleSigned = nullptr;
  f.GetFlashModuleSize = nullptr;
  f.ReadFlashModule = nullptr;
  f.UpdateFlashModule = nullptr;
  f.WriteFlashImage = nullptr;
  f.WriteSharedFlashImageEx = nullptr;
  f.VerifyFlash = nullptr;
  f.WriteOtpToShadowRam = _VekGa20WriteOtpToShadowRam;
  if (t == 68 || t == 69) f.GetEepromVersion = nullptr;
}

}  // namespace

void _VekGeldaInitAdapterFunctions(AdapterStructure* adapter, uint32_t flags) {
  AdapterFunctions& f = adapter->Functions;
  uint64_t t = adapter->MacType;
  InstallCommon(f, adapter->PrivateFunctions);

  // Step 2: the register road.
  uint32_t road = flags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR);
  if (road == VEK_ADAPTER_INIT_CSR_WINDOW) {
    if (IsIn(t, {54, 55, 57, 58}) || t > 63) {
      VekMaskedDebugPrint(GELDA_TRACE_INIT,
                          "Access to the CSR via PCI I/O Configuration Space - enabled\n");
      f.ReadMacRegister32 = _VekGenericReadMacRegister32Pci;
      f.WriteMacRegister32 = _VekGenericWriteMacRegister32Pci;
      f.IsPciCsrSupported = _VekGeldaIsPciCsrSupported;
    }
  } else if (road == VEK_ADAPTER_INIT_IO_BAR) {
    f.ReadMacRegister32 = _VekGeldaReadMacRegisterIo32;
    f.WriteMacRegister32 = _VekGeldaWriteMacRegisterIo32;
  }

  // Step 3: the MPHY of the system-on-chip generation.
  if (t == 67) {
    GELDA_OWN(ReadMphyRegister32);
    GELDA_OWN(WriteMphyRegister32);
    GELDA_OWN(SetMphyGbeMode);
    GELDA_OWN(SetMphyGa64Mode);
    GELDA_OWN(SetMphyLoopbackInGa64Mode);
  } else {
    f.ReadMphyRegister32 = nullptr;
    f.WriteMphyRegister32 = nullptr;
    f.SetMphyGbeMode = nullptr;
    f.SetMphyGa64Mode = nullptr;
    f.SetMphyLoopbackInGa64Mode = nullptr;
  }

  // Step 4: the EEPROM size word.
  if (t >= 13 && t <= 20) {
    GELDA_OWN(CalculateEepromSizeWord);
    GELDA_OWN(UpdateEepromSizeWord);
    GELDA_OWN(VerifyEepromSizeWord);
    f.EraseEepromImage = _VekIGa09EraseEepromImage;
  } else {
    f.CalculateEepromSizeWord = _VekGeldaGenericCalculateEepromSizeWord;
    f.UpdateEepromSizeWord = _VekGeldaGenericUpdateEepromSizeWord;
    f.VerifyEepromSizeWord = _VekGeldaGenericVerifyEepromSizeWord;
  }
  if (t > 59) f.UpdateEepromSizeWord = _VekGeldaUpdateEepromSizeWord;

  // Step 5: image writes to a buffer.
  if (t <= 63) {
    f.WriteEepromImageToBuffer = _VekGenericWriteEepromImageToBuffer;
  } else {
    f.WriteEepromImageToBuffer = _VekGeldaWriteEepromImageToBuffer;
    f.WriteEepromImage = _VekGa66WriteEepromImage;
  }

  // Step 6: flash identity.
  if (t != 69) {
    f.GetFlashChipIdString = nullptr;
    GELDA_OWN(GetFlashInfoStructure);
    GELDA_OWN(GetFlashSize);
    GELDA_OWN(GetFlashChipId);
    GELDA_OWN(GetEepromFlashSize);
    f.VerifyFlash = _VekVerifyFlash;
  }

  // Step 7: FIFO access.
  if (t == 62) {
    f.GetFifoSize = _VekGa46GetFifoSize;
    f.ReadFifo32 = _VekGa46ReadFifo32;
    f.WriteFifo32 = _VekGa46WriteFifo32;
    f.GetFifoRange = _VekGa46GetFifoRange;
  } else if (t <= 63) {
    GELDA_OWN(GetFifoSize);
    GELDA_OWN(ReadFifo32);
    GELDA_OWN(WriteFifo32);
    GELDA_OWN(GetFifoRange);
  } else {
    f.GetFifoSize = _VekGa17GetFifoSize;
    f.ReadFifo32 = _VekGa17ReadFifo32;
    f.WriteFifo32 = _VekGa17WriteFifo32;
    f.GetFifoRange = _VekGa17GetFifoRange;
    f.ReadSelectedFifo32 = _VekGa17ReadSelectedFifo32;
  }

  // Step 8: the virtual functions' parent.
  if (t == 62) {
    GELDA_OWN(GetFilterCount);
    GELDA_OWN(SetHwDceArbiterConfiguration);
    GELDA_OWN(GetVfDeviceCount);
    GELDA_OWN(EnableVirtualDevices);
    GELDA_OWN(ScanForEnabledVirtualDevices);
    f.GetNoOfVfsSupported = _VekGeldaGetNumOfSupportedVfs;
  }

  // Step 9: capabilities by generation.
  if (t > 19) f.GetMsiCapabilities = _VekGenericGetMsiCapabilities;
  if (t > 59 || t == 31) f.GetMsiXCapabilities = _VekGenericGetMsiXCapabilities;
  if (t > 59 || t == 52) {
    f.SetHwMacAddressPacketClassification = _VekGeldaSetHwMacAddressPacketClassification;
  }
  if (t > 51) f.GetNoOfTornuPoolsSupported = _VekGeldaGetNoOfTornuPoolsSupported;
  if (IsIn(t, {31, 52, 62}) || t > 63) f.CheckValidTimeStamp = _VekGeldaCheckValidTimeStamp;

  // Steps 10 to 13: flash reads, writes and erase.
  InstallFlashAccess(f, (flags & VEK_ADAPTER_INIT_FLASH_IO_BAR) != 0);
  InstallFlashErase(f, t);
  if (VekIsDriverlessMode() && !VekCanMapMemoryToUserSpace() && t <= 67) {
    if (adapter->OsDriverSocket >= 0) {
      InstallFlashAccess(f, false);
    } else {
      f.ReadFlash32 = VekSerialReadFlash32;
      f.ReadFlash16 = VekSerialReadFlash16;
      f.ReadFlash8 = VekSerialReadFlash8;
      f.WriteFlash32 = VekSerialWriteFlash32;
      f.WriteFlash16 = VekSerialWriteFlash16;
      f.WriteFlash8 = VekSerialWriteFlash8;
    }
  }
  if (t == 31) {
    f.EraseFlashImage = _VekGeldaGa45EraseFlashImage;
    f.WriteFlashImage = _VekGeldaGa45WriteFlashImage;
  }

  // Steps 14 and 15: the ga15 generations and their successors.
  if (t > 59) {
    GELDA_OWN(GetDescriptorCacheSize);
    GELDA_OWN(GetDescriptorCacheRange);
    GELDA_OWN(ReadDescriptorCache32);
    GELDA_OWN(ReadETrackId);
    GELDA_OWN(WriteETrackId);
  }
  if (t > 63) {
    GELDA_OWN(GetFilterCount);
    GELDA_OWN(GetRssHwSpecs);
    GELDA_OWN(GetQueueFromRDTable);
    GELDA_OWN(SetWakeUpFilters);
    GELDA_OWN(ClearWakeUpStatus);
    GELDA_OWN(GetWakeUpStatus);
    f.ReadMacAddressFromEeprom = _VekIGa17ReadMacAddressFromEeprom;
    f.WriteMacAddressToEeprom = _VekIGa17WriteMacAddressToEeprom;
  }

  // Step 16: time sync.
  InstallTimesync(f, t);

  // Steps 17 to 19: chipset and ga18 features.
  if (t >= 54 && t <= 58) f.ConfigureJumboFrames = _VekVrk2ConfigureJumboFrames;
  if (t > 53) f.ConfigureK1 = _VekGeldaConfigureK1;
  if (t > 54) f.ConfigureEcc = _VekVrkConfigureEcc;
  if (t > 64) {
    f.BlinkAdapterLeds = _VekGa18BlinkAdapterLeds;
    f.GetFirmwareVersion = _VekGa18GetFirmwareVersion;
    f.SetEeeSupport = _VekGeldaSetEeeSupport;
    if (t == 67) {
      f.SetEeeParameter = nullptr;
      f.GetEeeParameter = nullptr;
      f.SetEeeParametersDefaults = nullptr;
      f.GetEeeStatus = _VekGeldaGetEeeStatus;
    } else {
      f.GetEeeStatus = nullptr;
      GELDA_OWN(SetEeeParameter);
      GELDA_OWN(GetEeeParameter);
      GELDA_OWN(SetEeeParametersDefaults);
    }
  }
  if (t >= 65 && t <= 67) {
    f.CheckOverheating = _VekGa18CheckOverheating;
    f.GetOverheatingMitigation = _VekGa18GetOverheatingMitigation;
    f.ReadThermalData = _VekGa18ReadThermalData;
  }

  // Steps 20 and 21: the ga20 generation, and the parts without flash.
  if (t > 67) InstallGa20(adapter, f, flags);
  if (t == 67 || t == 69 || (t == 68 && VekGetFlashProgrammingMode(adapter) == 2)) {
    EmptyFlash(f, t);
  }

  // Steps 22 and 23.
  if (t == 31 || t > 59) f.CheckIfPhyResetIsBlocked = _VekGeldaCheckIfPhyResetIsBlocked;
  if (_VekGeldaIsVirtualFunction(adapter->DeviceId)) f.ResetAdapter = _VekGeldaVfResetAdapter;
}
