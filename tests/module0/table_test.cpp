// The operation table an opened Gelda adapter ends up with, for every preset
// and a set of register, flash and set-up flags, against a golden list; the
// table after a later change of the I/O mode (a slot the new fill does not
// write keeps what it held); and the table of an opened virtual function.

#include <set>
#include <string>
#include <vector>

#include "tests/module0/gelda_fixture.h"
#include "tests/support/operation_table.h"
#include "vek/src/linux/library/os_init.h"

namespace geldatest {
namespace {

using test_support::AnyFn;
using test_support::Fn;
using test_support::GoldenTable;

// These macros write into a local table that must be named out. O expects the module's function
// that carries the slot's own name, P any other function, and E removes the slot from the expected
// table. A slot that none of them mentions keeps its earlier value, which is a different
// expectation from E.
#define S(op) VEK_SLOT_NUMBER(op)
#define O(op) out[S(op)] = Fn(_VekGelda##op)
#define P(op, fn) out[S(op)] = Fn(fn)
#define E(op) out.erase(S(op))

// What picks the slots of a physical function.
struct Facts {
  uint64_t member = 0;
  uint32_t flags = 0;         // the flags of the fill
  bool serialFlash = false;   // driverless, without mappings
  bool driverSocket = false;  // the helper driver's socket is open
  // Filled in for member 68 alone and 0 for the others, so tests of it have to be tied to that
  // member.
  uint32_t flashMode = 0;     // the ga20 programming mode
  // Needed beside the member because boards of one member can differ: GELDA_DEV_GA20_1531 and the
  // virtual-function ids get slots of their own.
  uint16_t deviceId = 0;
};

bool In(uint64_t t, std::initializer_list<uint64_t> members) {
  for (uint64_t m : members) {
    if (m == t) return true;
  }
  return false;
}

// Sets the same six slots in either branch, so one call fully replaces an earlier choice. Fill
// uses it as the starting point and lets particular members override it later.
void FlashAccess(GoldenTable& out, bool ioBar) {
  if (ioBar) {
    P(ReadFlash32, _VekGeldaReadFlashIo32);
    P(ReadFlash16, _VekGeldaReadFlashIo16);
    P(ReadFlash8, _VekGeldaReadFlashIo8);
    P(WriteFlash32, _VekGeldaWriteFlashIo32);
    P(WriteFlash16, _VekGeldaWriteFlashIo16);
    P(WriteFlash8, _VekGeldaWriteFlashIo8);
  } else {
    P(ReadFlash32, VekMemReadFlash32);
    P(ReadFlash16, VekMemReadFlash16);
    P(ReadFlash8, VekMemReadFlash8);
    P(WriteFlash32, VekMemWriteFlash32);
    P(WriteFlash16, VekMemWriteFlash16);
    P(WriteFlash8, VekMemWriteFlash8);
  }
}

// One fill of a physical function's table over what it held (entry: the
// table slot's own filler, which the module keeps to itself).
void Fill(GoldenTable& out, const Facts& x, AnyFn entry) {
  // The order of the blocks below carries meaning: the common slots come first, and later blocks
  // overwrite or erase them by member. Moving a block up can change the result without any line in
  // it changing.
  const uint64_t t = x.member;
  // The filler cannot be named from here, so the caller passes the pointer found in the adapter's
  // own table.
  out[S(InitAdapterFunctions)] = entry;
  P(InitializeAdapter, _VekGeldaInitializeAdapter);
  O(ReleaseAdapter);
  O(StartAdapter);
  O(StopAdapter);
  O(ResetAdapter);
  O(ResetPhy);
  O(SetIoMode);
  O(ToggleAdapterLed);
  O(BlinkAdapterLed);
  O(GetRegisterSetAddress);
  O(GetRegisterSetIoAddress);
  O(GetMsixMemorySize);
  O(GetAdapterFamily);
  O(ReadMacRegister32);
  O(WriteMacRegister32);
  O(GetPhyAddress);
  O(GetPhyId);
  O(ReadPhyRegister16);
  O(ReadPhyRegister16Ex);
  O(WritePhyRegister16);
  O(WritePhyRegister16Ex);
  O(SetPhyAddress);
  O(ExtractPhyPage);
  O(ReadI2CEeprom8);
  O(WriteI2CEeprom8);
  O(AllocateTransmitResources);
  O(AllocateReceiveResources);
  O(FreeTransmitResources);
  O(FreeReceiveResources);
  O(DisableRxQueue);
  O(SetTransmitUnit);
  O(SetReceiveUnit);
  O(SetInterrupts);
  O(TransmitDataOnQueue);
  O(TransmitDataOnQueueAndConfirm);
  O(TransmitDataAndDescOnQueueAndConfirm);
  O(TransmitDescriptorOnQueue);
  O(TransmitDataAndDescriptorOnQueue);
  O(ReceiveDataOnQueue);
  O(ReceiveDataAndDescriptorOnQueue);
  O(LoadPackets);
  O(TransmitPackets);
  O(GetReceiveResourceCountOnQueue);
  O(SetRxDescriptorType);
  O(GetRxDescriptorType);
  O(SetTxDescriptorType);
  O(GetTxDescriptorType);
  O(GetCurrentRxHwBuffer);
  O(GetCurrentTxHwBuffer);
  O(GiveCurrentRxResourceBackToHw);
  O(SetResourceCalculationMethod);
  O(GetSupportedResourceMethods);
  O(ResetLink);
  O(GetLinkState);
  O(GetLinkSettings);
  O(GetFlowControlPauseTime);
  O(SetFlowControlPauseTime);
  O(GetLinkCapabilities);
  O(HasLinkChanged);
  O(ReadAdapterMacAddress);
  O(GetEepromSize);
  O(ManuallyDetectEeprom);
  O(SetStoreBadPacket);
  O(ReadPartNumberString);
  O(IsEepromSizeWordReadOnly);
  O(ReadEeprom16);
  O(ReadEepromBuffer16);
  O(WriteEeprom16);
  O(UpdateEepromChecksum);
  O(ValidateEepromChecksum);
  O(CalculateEepromChecksum);
  O(WriteEepromImage);
  O(WriteEepromImageKeepConfig);
  O(GetAsfEepromSupport);
  O(GetAdapterStatistics);
  O(ClearAdapterStatistics);
  O(UpdateTxRxStatistics);
  O(GetHwStatFailures);
  O(GetLanPort);
  O(GetMediaType);
  O(GetSfpType);
  O(GetRxControlStructure);
  O(GetRxControlStructureForQueue);
  O(GetTxControlStructure);
  O(GetTxControlStructureForQueue);
  O(SetCurrentTxQueue);
  O(SetCurrentRxQueue);
  O(GetCurrentTxQueue);
  O(GetCurrentRxQueue);
  O(GetTxQueueCount);
  O(GetRxQueueCount);
  O(IsQueueEnabled);
  O(GetTxResourceAllocationAmount);
  O(GetRxResourceAllocationAmount);
  O(IsTevracCapable);
  O(GetTransmitDescriptorCountOnQueue);
  O(GetUltData);
  O(InitializeOffloadCapabilities);
  O(SetOffloadMode);
  O(SetRarEntry);
  O(GetRarEntry);
  O(GetAdapterMsiXInterruptMask);
  O(GetFlashAddress);
  O(GetFlashVerifyStartOffset);
  O(GetNumberOfRarEntries);
  O(IsVlanIdEnabled);
  O(SetupVlanFiltering);
  O(SetLineLoopback);
  O(EnableEth2FilterRx);
  O(UpdatePacketContextInfo);
  O(SetPromiscuousMode);
  O(SetMacAddress);
  O(ReadMacAddressFromEeprom);
  O(WriteMacAddressToEeprom);
  O(CheckMacAdrForQueue);
  O(GetLinkMode);
  O(SetLinkMode);
  O(GetEepromVersion);
  P(ReadMsixMemory32, _VekGenericReadMsixMemory32);
  P(WriteMsixMemory32, _VekGenericWriteMsixMemory32);
  P(GetMaxPacketSize, _VekGeldaCalculateMaxPacketSize);
  P(ReleaseReceiveResourcesPerQueue, _VekGeldaFreeReceiveResourcesPerQueue);
  P(GetTransmitResourceCountOnQueue, _VekGetTransmitResourceCountOnQueue);
  P(GetIpSecMaxSecurityAssociations, _VekGeldaGetIpSecMaxSaCount);
  P(GetUsedIpSecSaCount, _VekGeldaGetUsedSaCount);
  P(SendVirtualMail, _VekGeldaSendPhysicalFunctionMail);
  P(ReceiveVirtualMail, _VekGeldaRcvPhysicalFunctionMail);
  P(ValidateManageabilityCrcs, _VekGeldaEvaluateManageabilityCrcs);
  P(FlashWriteEnable, _VekGeldaEnableFlashWrites);
  P(FlashWriteDisable, _VekGeldaDisableFlashWrites);
  P(WriteFlashImage, VekGenericWriteFlashImage);
  P(UnprotectFlash, _VekSerialFlashWriteStatusRegister);
  P(GetSupportedLinkModes, _VekGeldaGetSupportedLinkMode);
  // These are emptied on each fill, so a refill may not leave an older function in them.
  // GetOtpVersion is set again further down for members above 67.
  E(ReadMacRegister16);
  E(ReadMacRegister8);
  E(WriteMacRegister16);
  E(WriteMacRegister8);
  E(GetFlashWritePercentage);
  E(GetOtpVersion);

  // The register road.
  uint32_t road = x.flags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR);
  if (road == VEK_ADAPTER_INIT_CSR_WINDOW && (In(t, {54, 55, 57, 58}) || t > 63)) {
    P(ReadMacRegister32, _VekGenericReadMacRegister32Pci);
    P(WriteMacRegister32, _VekGenericWriteMacRegister32Pci);
    // No branch erases this slot. Once a fill by the configuration road has set it, a later fill
    // by memory puts the register accessors back but leaves this function in place.
    P(IsPciCsrSupported, _VekGeldaIsPciCsrSupported);
  } else if (road == VEK_ADAPTER_INIT_IO_BAR) {
    P(ReadMacRegister32, _VekGeldaReadMacRegisterIo32);
    P(WriteMacRegister32, _VekGeldaWriteMacRegisterIo32);
  }

  // The MPHY of the system-on-chip part.
  if (t == 67) {
    O(ReadMphyRegister32);
    O(WriteMphyRegister32);
    O(SetMphyGbeMode);
    O(SetMphyGa64Mode);
    O(SetMphyLoopbackInGa64Mode);
  } else {
    E(ReadMphyRegister32);
    E(WriteMphyRegister32);
    E(SetMphyGbeMode);
    E(SetMphyGa64Mode);
    E(SetMphyLoopbackInGa64Mode);
  }

  // The EEPROM size word.
  if (t >= 13 && t <= 20) {
    O(CalculateEepromSizeWord);
    O(UpdateEepromSizeWord);
    O(VerifyEepromSizeWord);
    P(EraseEepromImage, _VekIGa09EraseEepromImage);
  } else {
    P(CalculateEepromSizeWord, _VekGeldaGenericCalculateEepromSizeWord);
    P(UpdateEepromSizeWord, _VekGeldaGenericUpdateEepromSizeWord);
    P(VerifyEepromSizeWord, _VekGeldaGenericVerifyEepromSizeWord);
  }
  // Replaces the generic function chosen just above, so it has to come after that choice.
  if (t > 59) P(UpdateEepromSizeWord, _VekGeldaUpdateEepromSizeWord);

  if (t <= 63) {
    P(WriteEepromImageToBuffer, _VekGenericWriteEepromImageToBuffer);
  } else {
    P(WriteEepromImageToBuffer, _VekGeldaWriteEepromImageToBuffer);
    // Overrides the WriteEepromImage set among the common slots for members above 63.
    P(WriteEepromImage, _VekGa66WriteEepromImage);
  }

  // For member 69 these slots are left as they were, not erased; the block for parts without flash
  // erases VerifyFlash for it later.
  if (t != 69) {
    E(GetFlashChipIdString);
    O(GetFlashInfoStructure);
    O(GetFlashSize);
    O(GetFlashChipId);
    O(GetEepromFlashSize);
    P(VerifyFlash, _VekVerifyFlash);
  }

  // FIFO access.
  if (t == 62) {
    P(GetFifoSize, _VekGa46GetFifoSize);
    P(ReadFifo32, _VekGa46ReadFifo32);
    P(WriteFifo32, _VekGa46WriteFifo32);
    P(GetFifoRange, _VekGa46GetFifoRange);
  } else if (t <= 63) {
    O(GetFifoSize);
    O(ReadFifo32);
    O(WriteFifo32);
    O(GetFifoRange);
  } else {
    P(GetFifoSize, _VekGa17GetFifoSize);
    P(ReadFifo32, _VekGa17ReadFifo32);
    P(WriteFifo32, _VekGa17WriteFifo32);
    P(GetFifoRange, _VekGa17GetFifoRange);
    P(ReadSelectedFifo32, _VekGa17ReadSelectedFifo32);
  }

  // The parent of virtual functions.
  if (t == 62) {
    O(GetFilterCount);
    O(SetHwDceArbiterConfiguration);
    O(GetVfDeviceCount);
    O(EnableVirtualDevices);
    O(ScanForEnabledVirtualDevices);
    P(GetNoOfVfsSupported, _VekGeldaGetNumOfSupportedVfs);
  }

  if (t > 19) P(GetMsiCapabilities, _VekGenericGetMsiCapabilities);
  if (t > 59 || t == 31) P(GetMsiXCapabilities, _VekGenericGetMsiXCapabilities);
  if (t > 59 || t == 52) {
    P(SetHwMacAddressPacketClassification, _VekGeldaSetHwMacAddressPacketClassification);
  }
  if (t > 51) P(GetNoOfTornuPoolsSupported, _VekGeldaGetNoOfTornuPoolsSupported);
  if (In(t, {31, 52, 62}) || t > 63) P(CheckValidTimeStamp, _VekGeldaCheckValidTimeStamp);

  // Flash reads, writes and erase.
  FlashAccess(out, (x.flags & VEK_ADAPTER_INIT_FLASH_IO_BAR) != 0);
  // Member 30 has to be picked out before the range 11 to 49, which includes it and would give it
  // the common serial erase of the whole image.
  if (t == 30) {
    P(EraseFlashImage, _VekGeldaGa44EraseFlashImage);
    P(EraseFlashRegion, _VekSerialEraseFlashRegion);
  } else if (t > 59) {
    P(EraseFlashImage, _VekGeldaRegisterSetEraseFlashImage);
    // Members 50 to 58 take their own reads and writes, whichever of the two roads the flash flag
    // asked for.
    P(EraseFlashRegion, _VekSerialEraseFlashRegion);
  } else if (t >= 50 && t <= 58) {
    P(ReadFlash32, _VekTesk8ReadFlash32);
    P(ReadFlash16, _VekTesk8ReadFlash16);
    P(ReadFlash8, _VekTesk8ReadFlash8);
    P(WriteFlash32, _VekTesk8WriteFlash32);
    P(WriteFlash16, _VekTesk8WriteFlash16);
    P(WriteFlash8, _VekTesk8WriteFlash8);
    P(EraseFlashImage, _VekTesk8EraseFlashImage);
    P(EraseFlashRegion, _VekTesk8EraseFlashRegion);
  } else if (t == 7 || (t >= 11 && t <= 49)) {
    P(EraseFlashImage, _VekSerialEraseFlashImage);
    P(EraseFlashRegion, _VekSerialEraseFlashRegion);
    // Member 40 changes its writes to the serial ones but keeps the reads chosen by the flash
    // flag.
    if (t == 40) {
      P(WriteFlash32, VekSerialWriteFlash32);
      P(WriteFlash16, VekSerialWriteFlash16);
      P(WriteFlash8, VekSerialWriteFlash8);
    }
  } else {
    P(EraseFlashImage, VekGenericEraseFlashImage);
    P(EraseFlashRegion, _VekGenericEraseFlashRegion);
  }
  // Comes after the choice by member, so it also replaces the chipset functions of members 50 to
  // 58. With the helper driver's socket open the memory functions are used instead of the serial
  // ones. Members above 67 are outside this rule.
  if (x.serialFlash && t <= 67) {
    if (x.driverSocket) {
      FlashAccess(out, false);
    } else {
      P(ReadFlash32, VekSerialReadFlash32);
      P(ReadFlash16, VekSerialReadFlash16);
      P(ReadFlash8, VekSerialReadFlash8);
      P(WriteFlash32, VekSerialWriteFlash32);
      P(WriteFlash16, VekSerialWriteFlash16);
      P(WriteFlash8, VekSerialWriteFlash8);
    }
  }
  // Has to follow the serial branch, which also takes in member 31 and has just given it the
  // common erase.
  if (t == 31) {
    P(EraseFlashImage, _VekGeldaGa45EraseFlashImage);
    P(WriteFlashImage, _VekGeldaGa45WriteFlashImage);
  }

  // The ga15 generations and their successors.
  if (t > 59) {
    O(GetDescriptorCacheSize);
    O(GetDescriptorCacheRange);
    O(ReadDescriptorCache32);
    O(ReadETrackId);
    O(WriteETrackId);
  }
  if (t > 63) {
    O(GetFilterCount);
    O(GetRssHwSpecs);
    O(GetQueueFromRDTable);
    O(SetWakeUpFilters);
    O(ClearWakeUpStatus);
    O(GetWakeUpStatus);
    // Together with the next line this replaces the two MAC address functions from the common
    // part.
    P(ReadMacAddressFromEeprom, _VekIGa17ReadMacAddressFromEeprom);
    P(WriteMacAddressToEeprom, _VekIGa17WriteMacAddressToEeprom);
  }

  // Time sync.
  if (In(t, {31, 52, 62}) || t > 63) {
    O(TimesyncGetSystemTime);
    O(TimesyncGetTxPacketTimestamp);
    O(TimesyncGetRxPacketTimestamp);
    O(TimesyncClearTxPacketTimestamp);
    O(TimesyncClearRxPacketTimestamp);
    if (t <= 67) O(TimesyncGetRxSequenceId);
    // Both alternatives go through Fn so that the conditional has one type, as the two functions
    // need not have the same signature.
    P(TimesyncWriteTimeAdjustment,
      t > 67 ? Fn(_VekGa20TimesyncWriteTimeAdjustment) : Fn(_VekGeldaTimesyncWriteTimeAdjustment));
    P(TimesyncIncrementTargetTimeClock, _VekGeldaUpdateTargetTimeClock);
    // Inside this block t <= 63 leaves just members 31, 52 and 62.
    if (t <= 63) {
      P(TimesyncAdjustForClockRateError, _VekGeldaTimesyncAdjustForClockRateError);
      P(TimesyncSetupSystemTimer, _VekGeldaTimesyncSetupSystemTimer);
    } else {
      P(TimesyncAdjustForClockRateError, _VekIGa17TimesyncAdjustForClockRateError);
      P(TimesyncSetupSystemTimer, _VekIGa17TimesyncSetupSystemTimer);
    }
  }

  // The chipset parts and the ga18 features.
  if (t >= 54 && t <= 58) P(ConfigureJumboFrames, _VekVrk2ConfigureJumboFrames);
  if (t > 53) P(ConfigureK1, _VekGeldaConfigureK1);
  if (t > 54) P(ConfigureEcc, _VekVrkConfigureEcc);
  if (t > 64) {
    P(BlinkAdapterLeds, _VekGa18BlinkAdapterLeds);
    P(GetFirmwareVersion, _VekGa18GetFirmwareVersion);
    P(SetEeeSupport, _VekGeldaSetEeeSupport);
    // The two branches mirror each other, so after any fill a member has either the status call or
    // the three parameter calls. Member 67 is the one with the status call.
    if (t == 67) {
      E(SetEeeParameter);
      E(GetEeeParameter);
      E(SetEeeParametersDefaults);
      P(GetEeeStatus, _VekGeldaGetEeeStatus);
    } else {
      E(GetEeeStatus);
      O(SetEeeParameter);
      O(GetEeeParameter);
      O(SetEeeParametersDefaults);
    }
  }
  if (t >= 65 && t <= 67) {
    P(CheckOverheating, _VekGa18CheckOverheating);
    P(GetOverheatingMitigation, _VekGa18GetOverheatingMitigation);
    P(ReadThermalData, _VekGa18ReadThermalData);
  }

  // The ga20 generation.
  if (t > 67) {
    P(GetFifoSize, _VekGa20GetFifoSize);
    P(ReadFifo32, _VekGa20ReadFifo32);
    P(WriteFifo32, _VekGa20WriteFifo32);
    P(ReadSelectedFifo32, _VekGa20ReadSelectedFifo32);
    P(GetFifoRange, _VekGa20GetFifoRange);
    P(GetFlashProgrammingMode, _VekGa20GetFlashProgrammingMode);
    P(UpdateChecksumInImage, _VekGeldaUpdateChecksumInImage);
    P(LoadFirmware, _VekGa21LoadFirmware);
    P(GetFirmwareVersion, _VekGa20GetFirmwareVersion);
    P(GetFirmwareStatus, _VekGa20GetFirmwareStatus);
    P(GetOtpVersion, _VekGeldaGetOtpVersion);
    P(GetModuleFromComboImage, _VekGa20GetModuleFromComboImage);
    // The OTP slots depend on the flag of this fill, and nothing erases them when it is absent. An
    // adapter opened with the flag therefore keeps them when a new I/O mode refills the table with
    // other flags.
    if ((x.flags & VEK_ADAPTER_INIT_NVM) != 0) {
      P(InitializeOtp, _VekGa20InitializeOtp);
      P(IsOtpAvailable, _VekGa20IsOtpAvailable);
      P(ReadOtp32, _VekGa20ReadOtp32);
      P(WriteOtp32, _VekGa20WriteOtp32);
      P(GetOtpLockBit, _VekGa20GetOtpLockBit);
      P(SetOtpLockBit, _VekGa20SetOtpLockBit);
      P(GetOtpProtectionStatus, _VekGa20GetOtpProtectionStatus);
      P(GetOtpSize, _VekGetOtpSize);
      P(ReadOtp, _VekReadOtp);
      P(WriteOtp, _VekWriteOtp);
      P(GetAvailableOtpSize, _VekGetAvailableOtpSize);
    }
  }

  // The parts without a flash part.
  if (t == 67 || t == 69 || (t == 68 && x.flashMode == 2)) {
    E(ReadFlash32);
    E(ReadFlash16);
    E(ReadFlash8);
    E(WriteFlash32);
    E(WriteFlash16);
    E(WriteFlash8);
    E(EraseFlashImage);
    E(EraseFlashRegion);
    // Fill sets neither this slot nor the flash module slots below, but Ga20Flash does, so the
    // erases matter for a table that already went through it.
    E(WriteFlashRegion);
    E(FlashWriteEnable);
    E(FlashWriteDisable);
    E(IsFlashModuleSupported);
    E(IsFlashModuleSigned);
    E(GetFlashModuleSize);
    E(ReadFlashModule);
    E(UpdateFlashModule);
    E(WriteFlashImage);
    E(WriteSharedFlashImageEx);
    E(VerifyFlash);
    P(WriteOtpToShadowRam, _VekGa20WriteOtpToShadowRam);
    // Member 67 reaches this block too and keeps its EEPROM version function.
    if (t == 68 || t == 69) E(GetEepromVersion);
  }

  if (t == 31 || t > 59) P(CheckIfPhyResetIsBlocked, _VekGeldaCheckIfPhyResetIsBlocked);
  // Last, so that it wins over the ResetAdapter of the common part. The member cannot decide this:
  // GELDA_DEV_GA18_VF_1520 gives 67, the same as an ordinary part.
  if (In(x.deviceId, {GELDA_DEV_GA16_VF_10CA, GELDA_DEV_GA16_VF_152D, GELDA_DEV_GA18_VF_1520,
                      GELDA_DEV_GA18_VF_152F}))
    P(ResetAdapter, _VekGeldaVfResetAdapter);
}

// The ga20's flash operations, set once its flash is known.
void Ga20Flash(GoldenTable& out, const Facts& x) {
  // Runs on top of a finished Fill and replaces its flash functions. A later change of the I/O
  // mode does not run it again, so the refill takes back some of these slots and leaves others,
  // such as VerifyNvm, as set here.
  P(ReadFlash32, VekFlswReadFlash32);
  P(ReadFlash16, VekFlswReadFlash16);
  P(ReadFlash8, VekFlswReadFlash8);
  P(WriteFlash8, VekFlswWriteFlash8);
  P(WriteFlash16, VekFlswWriteFlash16);
  P(WriteFlash32, VekFlswWriteFlash32);
  P(FlashWriteEnable, _VekFlswFlashWriteEnable);
  P(FlashWriteDisable, _VekFlswFlashWriteDisable);
  P(EraseFlashRegion, VekFlswEraseFlashRegion);
  P(ReadFlashImage, _VekFlswReadFlashImage);
  P(WriteFlashRegion, _VekFlswWriteFlashRegion);
  P(EraseFlashImage, _VekGa20EraseFlashImage);
  P(WriteFlashImage, _VekGa20WriteFlashImage);
  P(WriteSharedFlashImageEx, _VekGa20WriteSharedFlashImageEx);
  P(VerifyFlash, _VekVerifyFlash);
  P(IsFlashModuleSupported, _VekGa20IsFlashModuleSupported);
  P(GetFlashModuleSize, _VekGa20GetFlashModuleSize);
  P(GetFlashModuleSizeFromBuffer, _VekGa20GetFlashModuleSizeFromBuffer);
  P(GetFlashModulePointerOffset, _VekGa20GetFlashModulePointer);
  P(GetFlashModuleOffset, _VekGa20GetFlashModuleOffset);
  P(ReadFlashModule, _VekGa20ReadFlashModule);
  P(UpdateFlashModule, _VekGa20UpdateFlashModule);
  P(AcquireFlashOwnership, _VekGa20AcquireFlashOwnership);
  P(ReleaseFlashOwnership, _VekGa20ReleaseFlashOwnership);
  P(VerifyNvm, _VekVerifyNvmGa20);
  P(VerifyNvmModule, _VekGenericVerifyNvmModule);
  // In mode 2, 20 of the 26 slots just set are removed again. What stays is reading the image, the
  // size from a buffer, the module pointer and offset lookups, and the flash ownership pair.
  if (x.flashMode == 2) {
    E(ReadFlash32);
    E(ReadFlash16);
    E(ReadFlash8);
    E(WriteFlash8);
    E(WriteFlash16);
    E(WriteFlash32);
    E(FlashWriteEnable);
    E(FlashWriteDisable);
    E(EraseFlashRegion);
    E(WriteFlashRegion);
    E(EraseFlashImage);
    E(WriteFlashImage);
    E(WriteSharedFlashImageEx);
    E(VerifyFlash);
    E(IsFlashModuleSupported);
    E(GetFlashModuleSize);
    E(ReadFlashModule);
    E(UpdateFlashModule);
    E(VerifyNvm);
    E(VerifyNvmModule);
  }
  // The device id is looked at before the mode, so a 1531 part does not get the changes for mode
  // 0. In mode 2 it also regains WriteSharedFlashImageEx, which the block above has just erased.
  if (x.deviceId == GELDA_DEV_GA20_1531) {
    E(IsFlashModuleSupported);
    E(GetFlashModuleSize);
    E(ReadFlashModule);
    E(UpdateFlashModule);
    E(VerifyFlash);
    E(VerifyNvm);
    E(VerifyNvmModule);
    P(WriteSharedFlashImageEx, _VekGa20WriteFlashImageEx);
  } else if (x.flashMode == 0) {
    E(EraseFlashImage);
    E(WriteFlashImage);
    P(WriteFlashRegion, _VekGa20WriteFlashRegionWithProtectionCheck);
    P(VerifyFlash, _VekVerifyFlashGa20);
  }
}

// A virtual function's table.
GoldenTable VfGolden() {
  // Starts from an empty table and takes no facts, because the result is expected to be the same
  // for any flags. The functions without Virt in their name are shared with the physical function,
  // so a change to one of them affects both kinds of adapter.
  GoldenTable out;
  P(InitializeAdapter, _VekGeldaVirtInitializeAdapter);
  P(ReleaseAdapter, _VekGeldaVirtReleaseAdapter);
  P(StartAdapter, _VekGeldaVirtStartAdapter);
  P(StopAdapter, _VekGeldaVirtStopAdapter);
  P(ResetAdapter, _VekGeldaVirtResetAdapter);
  P(GetRegisterSetAddress, _VekGeldaGetRegisterSetAddress);
  P(ReadMacRegister32, _VekGeldaVirtReadMacRegister32);
  P(WriteMacRegister32, _VekGeldaVirtWriteMacRegister32);
  P(ReadMsixMemory32, _VekGenericReadMsixMemory32);
  P(WriteMsixMemory32, _VekGenericWriteMsixMemory32);
  P(GetMsixMemorySize, _VekGeldaVirtGetMsixMemorySize);
  P(AllocateTransmitResources, _VekGeldaAllocateTransmitResources);
  P(AllocateReceiveResources, _VekGeldaAllocateReceiveResources);
  P(FreeTransmitResources, _VekGeldaFreeTransmitResources);
  P(FreeReceiveResources, _VekGeldaFreeReceiveResources);
  P(SetTransmitUnit, _VekGeldaVirtSetTransmitUnit);
  P(SetReceiveUnit, _VekGeldaVirtSetReceiveUnit);
  P(SetInterrupts, _VekGeldaVirtSetInterrupts);
  P(TransmitDataOnQueue, _VekGeldaTransmitDataOnQueue);
  P(TransmitDataOnQueueAndConfirm, _VekGeldaTransmitDataOnQueueAndConfirm);
  P(TransmitDescriptorOnQueue, _VekGeldaTransmitDescriptorOnQueue);
  P(ReceiveDataOnQueue, _VekGeldaReceiveDataOnQueue);
  P(ReceiveDataAndDescriptorOnQueue, _VekGeldaReceiveDataAndDescriptorOnQueue);
  P(GetTransmitResourceCountOnQueue, _VekGetTransmitResourceCountOnQueue);
  P(GetReceiveResourceCountOnQueue, _VekGeldaGetReceiveResourceCountOnQueue);
  P(TransmitDataAndDescriptorOnQueue, _VekGeldaTransmitDataAndDescriptorOnQueue);
  P(SetRxDescriptorType, _VekGeldaVirtSetRxDescriptorType);
  P(SetTxDescriptorType, _VekGeldaVirtSetTxDescriptorType);
  P(GetRxDescriptorType, _VekGeldaGetRxDescriptorType);
  P(GetTxDescriptorType, _VekGeldaGetTxDescriptorType);
  P(SetResourceCalculationMethod, _VekGeldaSetResourceCalculationMethod);
  P(GetSupportedResourceMethods, _VekGeldaGetSupportedResourceMethods);
  P(ResetLink, _VekGeldaVirtResetLink);
  P(GetLinkState, _VekGeldaVirtGetLinkState);
  P(GetLinkSettings, _VekGeldaGetLinkSettings);
  P(GetLinkCapabilities, _VekGeldaVirtGetLinkCapabilities);
  P(HasLinkChanged, _VekGeldaVirtHasLinkChanged);
  P(ReadAdapterMacAddress, _VekGeldaVirtReadAdapterMacAddress);
  P(GetAdapterStatistics, _VekGeldaVirtGetAdapterStatistics);
  P(ClearAdapterStatistics, _VekGeldaClearAdapterStatistics);
  P(UpdateTxRxStatistics, _VekGeldaVirtUpdateTxRxStatistics);
  P(GetMediaType, _VekGeldaVirtGetMediaType);
  P(GetRxControlStructure, _VekGeldaGetRxControlStructure);
  P(GetRxControlStructureForQueue, _VekGeldaGetRxControlStructureForQueue);
  P(GetTxControlStructure, _VekGeldaGetTxControlStructure);
  P(GetTxControlStructureForQueue, _VekGeldaGetTxControlStructureForQueue);
  P(GetCurrentTxHwBuffer, _VekGeldaGetCurrentTxHwBuffer);
  P(GetCurrentRxHwBuffer, _VekGeldaGetCurrentRxHwBuffer);
  P(GiveCurrentRxResourceBackToHw, _VekGeldaGiveCurrentRxResourceBackToHw);
  P(SetCurrentTxQueue, _VekGeldaSetCurrentTxQueue);
  P(SetCurrentRxQueue, _VekGeldaSetCurrentRxQueue);
  P(GetCurrentTxQueue, _VekGeldaGetCurrentTxQueue);
  P(GetCurrentRxQueue, _VekGeldaGetCurrentRxQueue);
  P(GetTxQueueCount, _VekGeldaGetTxQueueCount);
  P(GetRxQueueCount, _VekGeldaGetRxQueueCount);
  P(IsQueueEnabled, _VekGeldaVirtIsQueueEnabled);
  P(GetTxResourceAllocationAmount, _VekGeldaGetTxResourceAllocationAmount);
  P(GetRxResourceAllocationAmount, _VekGeldaGetRxResourceAllocationAmount);
  P(LoadPackets, _VekGeldaLoadPackets);
  P(TransmitPackets, _VekGeldaTransmitPackets);
  P(GetMaxPacketSize, _VekGeldaVirtCalculateMaxPacketSize);
  P(InitializeOffloadCapabilities, _VekGeldaVirtInitializeOffloadCapabilities);
  P(SetOffloadMode, _VekGeldaSetOffloadMode);
  P(GetAdapterMsiXInterruptMask, _VekGeldaVirtGetAdapterMsiXInterruptMask);
  P(SendVirtualMail, _VekGeldaSendVirtualFunctionMail);
  P(ReceiveVirtualMail, _VekGeldaRcvVirtualFunctionMail);
  P(GetAdapterFamily, _VekGeldaVirtGetAdapterFamily);
  P(GetTransmitDescriptorCountOnQueue, _VekGeldaGetTransmitDescriptorCountOnQueue);
  E(GetMsiXCapabilities);
  E(GetMsiCapabilities);
  E(IsVlanIdEnabled);
  E(SetupVlanFiltering);
  return out;
}

class GeldaTableTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    // Read while the platform is being built, so a test that changes preset has to call Rebuild
    // before the new board exists.
    return {"nic.gelda=" + preset + "@02:00.0"};
  }

  // Needs an open adapter and reads the state at the moment of the call. Whether mappings are
  // available and whether the socket is open can change between two calls, so it matters if it is
  // called before or after such a change.
  Facts FactsOf(uint32_t flags) const {
    Facts x;
    AdapterStructure* a = Adapter();
    x.member = a->MacType;
    x.flags = flags;
    x.serialFlash = VekIsDriverlessMode() && !VekCanMapMemoryToUserSpace();
    x.driverSocket = a->OsDriverSocket >= 0;
    // The mode is asked of the open ga20 through its handle; other members get 0, which no rule
    // for them looks at.
    x.flashMode = a->MacType == 68 ? _VekGa20GetFlashProgrammingMode(handle) : 0;
    x.deviceId = a->DeviceId;
    return x;
  }

  // The table an open leaves: one fill by the flags the open settled on,
  // and the ga20's flash operations.
  GoldenTable OpenGolden() const {
    GoldenTable out;
    // Uses the flags stored in the adapter and not those passed to the open, since the open may
    // settle on a different set.
    Facts x = FactsOf(Adapter()->InitFlags);
    Fill(out, x, Entry());
    // The flash operations come second because they overwrite slots of the fill, and they are
    // expected only if the adapter was opened with the flash flag.
    if (x.member == 68 && (x.flags & VEK_ADAPTER_INIT_FLASH) != 0) Ga20Flash(out, x);
    return out;
  }

  // Views the function structure as a plain array of pointers. Slot numbers start at
  // VEK_FIRST_SLOT, hence the subtraction; the cast relies on the structure being nothing but
  // function pointers without gaps.
  AnyFn Entry() const {
    return reinterpret_cast<const AnyFn*>(
        &Adapter()->Functions)[S(InitAdapterFunctions) - VEK_FIRST_SLOT];
  }

  void ExpectOpenTable() {
    ASSERT_NE(Entry(), nullptr);
    // The golden table takes the filler from the adapter under test, so comparing the tables
    // cannot reveal a wrong one. Remembering the first filler seen and comparing later adapters
    // with it covers that slot.
    if (entry == nullptr) entry = Entry();
    EXPECT_EQ(Entry(), entry) << "every adapter has the same filler";
    test_support::ExpectTable(Adapter(), OpenGolden());
    EXPECT_EQ(Adapter()->PrivateFunctions->GetOriginalETrackIdOffset,
              _VekGeldaGetOriginalETrackIdOffset);
  }

  std::string preset = "ga04-copper";
  AnyFn entry = nullptr;
};

constexpr uint32_t kNvmFlash = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;

// Opens each preset with six sets of flags, on a platform rebuilt for each pair, so no table
// inherits slots from the one before.
TEST_F(GeldaTableTest, EveryPresetsOpenTableEqualsTheGoldenList) {
  const uint32_t flagSets[] = {
      kNvmFlash,
      0,
      VEK_ADAPTER_INIT_NVM,
      VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_FLASH_IO_BAR,
      kNvmFlash | VEK_ADAPTER_INIT_IO_BAR,
      kNvmFlash | VEK_ADAPTER_INIT_CSR_WINDOW,
  };
  std::set<uint64_t> members;
  for (const std::string& name : emu::GeldaPresetNames()) {
    for (uint32_t flags : flagSets) {
      SCOPED_TRACE(testing::Message() << name << " flags 0x" << std::hex << flags);
      preset = name;
      Rebuild();
      // A fatal failure inside Rebuild ends just that helper, so the test has to look for it and
      // stop by itself.
      if (HasFatalFailure()) return;
      // A member that refuses a road (configuration space where it has none)
      // leaves no table to compare.
      if (Open(flags) != VEK_SUCCESS) continue;
      members.insert(Adapter()->MacType);
      ExpectOpenTable();
      Close();
    }
  }
  // Every member the presets reach was opened at least once.
  EXPECT_GE(members.size(), 25u);
}

// Driverless without mappings, a refill reaches the flash through the serial
// interface, up to the system-on-chip part.
TEST_F(GeldaTableTest, DriverlessWithoutMappingsARefillReachesTheFlashSerially) {
  for (const char* name : {"ga07-copper", "ga17-copper", "ga20-flash"}) {
    SCOPED_TRACE(name);
    preset = name;
    Rebuild();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kNvmFlash), VEK_SUCCESS);
    // Taken before the mappings are switched off, because the facts are read live and would
    // otherwise describe the serial state instead of the table the open left.
    GoldenTable want = OpenGolden();
    VekDisableMapMemoryToUserSpace();
    // Choosing mode 0 for both roads is what makes the module fill its table again; switching the
    // mappings off does not do so by itself.
    EXPECT_EQ(VekSetIoMode(handle, 0, 0), VEK_SUCCESS);
    Facts x = FactsOf(0);
    EXPECT_TRUE(x.serialFlash);
    // The ga20 is the counter-case among the three names: it is beyond the limit of 67, so its
    // refill goes back to the memory functions and not to the serial ones.
    Fill(want, x, Entry());
    test_support::ExpectTable(Adapter(), want);
    // The switch is global, so it is reset here for the boards and tests that follow.
    Global_OsVariables.MappingDisabled = 0;
    Close();
  }
}

// A new I/O mode fills the table again over what it held: a slot the new
// fill leaves alone keeps its function.
TEST_F(GeldaTableTest, ANewIoModeRefillsOverTheOpenTable) {
  struct Step {
    // The flags are what the module is expected to derive from the two modes: mode 1 is the I/O
    // bar, mode 2 the configuration window for registers, and mode 0 memory with no flag at all.
    uint32_t registerMode, flashMode, flags;
  } steps[] = {
      {1, 1, VEK_ADAPTER_INIT_IO_BAR | VEK_ADAPTER_INIT_FLASH_IO_BAR},
      {2, 2, VEK_ADAPTER_INIT_CSR_WINDOW | 0x100},
      {0, 0, 0},
  };
  for (const char* name : {"ga09-copper", "ga17-csr", "ga20-flash", "tesk8lan"}) {
    SCOPED_TRACE(name);
    preset = name;
    Rebuild();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kNvmFlash), VEK_SUCCESS);
    // Carried through all steps and not rebuilt, so it collects what earlier fills left. On the
    // ga20, ReadFlash32 returns to a memory function at the refill with mode 0 while VerifyNvm
    // still holds the function from the open.
    GoldenTable want = OpenGolden();
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "mode " << s.registerMode << "/" << s.flashMode);
      VekStatus status = VekSetIoMode(handle, s.registerMode, s.flashMode);
      // Applied before the status is looked at, because the table is filled even when the mode is
      // then refused. A refusal adds a second fill on top, and a slot that just the first one set
      // stays.
      Fill(want, FactsOf(s.flags), Entry());
      if (status == VEK_ADAPTER_FEATURE_NOT_SUPPORTED) {
        // Refused: filled once more without the configuration road.
        Fill(want, FactsOf(s.flags & ~VEK_ADAPTER_INIT_CSR_WINDOW), Entry());
      } else {
        ASSERT_EQ(status, VEK_SUCCESS);
      }
      test_support::ExpectTable(Adapter(), want);
    }
    Close();
  }
}

// The chipset flash's software sequencing takes over the byte reads and
// writes, the erases and the write enables; nothing else changes.
TEST_F(GeldaTableTest, SoftwareSequencingTakesOverTheChipsetFlashSlots) {
  preset = "tesk8lan";
  Rebuild();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Open(kNvmFlash), VEK_SUCCESS);
  // The expected table is fixed before the switch, and then six slots are changed by hand. The
  // 16-bit and 32-bit reads and writes are not among them and must keep the functions from the
  // open.
  GoldenTable want = OpenGolden();
  ASSERT_EQ(_VekTeskSetSoftwareSequencing(handle), VEK_SUCCESS);
  want[S(WriteFlash8)] = Fn(_VekTeskFlashControlSSWriteData);
  want[S(ReadFlash8)] = Fn(_VekTeskFlashControlSSReadData);
  want[S(EraseFlashImage)] = Fn(_VekTeskFlashControlSSEraseFlash);
  want[S(EraseFlashRegion)] = Fn(_VekTeskFlashControlSSEraseRegion);
  want[S(FlashWriteEnable)] = Fn(_VekTeskFlashControlWriteEnable);
  want[S(FlashWriteDisable)] = Fn(_VekTeskFlashControlWriteDisable);
  test_support::ExpectTable(Adapter(), want);
}

class GeldaVfTableTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga16-copper@02:00.0"}; }
  bool Helper() const override { return true; }
};

TEST_F(GeldaVfTableTest, AVirtualFunctionsTableEqualsTheGoldenList) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
  DeviceLocation locations[2] = {};
  // Goes in as the room in the array and comes back as the number of locations found.
  uint32_t count = 2;
  ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, locations, &count), VEK_SUCCESS);
  ASSERT_EQ(count, 2u);
  // Both sets of flags are compared with the same golden table, since a virtual function's slots
  // do not depend on them.
  for (uint32_t flags : {0u, VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM}) {
    SCOPED_TRACE(flags);
    VekAdapterHandle vf = nullptr;
    ASSERT_EQ(VekInitializeAdapter(locations[1], nullptr, &vf, flags), VEK_SUCCESS);
    test_support::ExpectTable(_VekHandleToStructurePtr(vf), VfGolden());
    // Released inside the loop, so the second round opens the same location afresh while the
    // parent adapter stays open.
    EXPECT_EQ(VekReleaseAdapter(vf), VEK_SUCCESS);
  }
}

}  // namespace
}  // namespace geldatest
