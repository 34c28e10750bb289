// Module 5's operation table, as data: every row names a group (the
// condition under which it is written), a slot and a function. The groups
// are applied in order, a later row winning a slot an earlier one wrote;
// no slot is ever cleared. The filler runs again whenever one of its inputs
// (register access, stored flags, driver connection, flash programming
// mode, debug firmware) changes.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

enum QuarnSlotGroup : uint8_t {
  kGroupA,    // always
  kGroupB,    // the flags argument asks for registers through configuration space
  kGroupC,    // stored flags set, not driverless
  kGroupD,    // driverless with the OS driver connected
  kGroupE,    // always: PHY, I2C
  kGroupF1,   // stored flags set, 0x37D1 or 0x37D3
  kGroupF2,   // 0x1586, 0x1589
  kGroupF3,   // 0x1586, 0x1589, 0x37D2: the PHY's flash
  kGroupF4,   // 0x1589, 0x37D2: the qa07 PHY
  kGroupF5,   // 0x37D3: the PHY's EEPROM
  kGroupF6,   // MacType 0x50003: sideband
  kGroupG,    // always: PHY-ID NVM
  kGroupH,    // stored flags bit 29: shadow RAM
  kGroupH1,   // within H, flash programming mode 1
  kGroupH1b,  // within H, any other mode
  kGroupH2,   // within H, driverless with the OS driver connected
  kGroupI,    // always
  kGroupJ,    // stored flags bit 30: flash
  kGroupJ1,   // within J, mode 1 or debug firmware, qa05
  kGroupJ1b,  // within J, mode 1 or debug firmware, any other MacType
  kGroupJ2,   // within J, mode other than 1
  kGroupJ3,   // within J, driverless with the OS driver connected
  kGroupJ3a,  // within J3, qa05
  kGroupJ3b,  // within J3, any other MacType
  kGroupK,    // stored flags set, not driverless: alternate RAM
  kGroupL,    // always: link, queues, traffic, features
  kGroupM,    // always: the private table
  kGroupN,    // 0x158A, 0x158B: the qa08 PHY
};

constexpr uint16_t kPrivateBase = 1000;

bool Applies(uint8_t group, const QuarnFillInputs& in) {
  const bool flags = in.storedFlags != 0;
  const bool osDriver = in.driverless && in.driverConnected;
  const bool nvm = (in.storedFlags & VEK_ADAPTER_INIT_NVM) != 0;
  const bool flash = (in.storedFlags & VEK_ADAPTER_INIT_FLASH) != 0;
  const bool raw = in.flashMode == 1 || in.debugFirmware;
  const bool qa05 = in.macType == QUARN_MACTYPE_SECOND;
  const uint16_t id = in.deviceId;
  switch (group) {
    case kGroupA:
    case kGroupE:
    case kGroupG:
    case kGroupI:
    case kGroupL:
    case kGroupM:
      return true;
    case kGroupB:
      return (in.flagsArgument & VEK_ADAPTER_INIT_CSR_WINDOW) != 0;
    case kGroupC:
    case kGroupK:
      return flags && !in.driverless;
    case kGroupD:
      return osDriver;
    case kGroupF1:
      return flags && (id == 0x37D1 || id == 0x37D3);
    case kGroupF2:
      return id == 0x1586 || id == 0x1589;
    case kGroupF3:
      return id == 0x1586 || id == 0x1589 || id == 0x37D2;
    case kGroupF4:
      return id == 0x1589 || id == 0x37D2;
    case kGroupF5:
      return id == 0x37D3;
    case kGroupF6:
      return qa05;
    case kGroupH:
      return nvm;
    case kGroupH1:
      return nvm && in.flashMode == 1;
    case kGroupH1b:
      return nvm && in.flashMode != 1;
    case kGroupH2:
      return nvm && osDriver;
    case kGroupJ:
      return flash;
    case kGroupJ1:
      return flash && raw && qa05;
    case kGroupJ1b:
      return flash && raw && !qa05;
    case kGroupJ2:
      return flash && in.flashMode != 1;
    case kGroupJ3:
      return flash && osDriver;
    case kGroupJ3a:
      return flash && osDriver && qa05;
    case kGroupJ3b:
      return flash && osDriver && !qa05;
    case kGroupN:
      return id == 0x158A || id == 0x158B;
    default:
      return false;
  }
}

template <class T>
void (*Erase(T function))() {
  return reinterpret_cast<void (*)()>(function);
}

}  // namespace

// The function must have the slot's type.
#define QUARN_SLOT_ROW(group, operation, function)                                      \
  {                                                                                     \
    group, static_cast<uint16_t>(VEK_SLOT_NUMBER(operation)),                           \
        Erase(static_cast<decltype(AdapterFunctions::operation)>(&function)), #function \
  }
#define QUARN_PRIVATE_ROW(group, operation, function)                                          \
  {                                                                                            \
    group,                                                                                     \
        static_cast<uint16_t>(kPrivateBase +                                                   \
                              offsetof(AdapterPrivateFunctions, operation) / sizeof(void*)),   \
        Erase(static_cast<decltype(AdapterPrivateFunctions::operation)>(&function)), #function \
  }

const QuarnSlotRow Global_QuarnSlotRows[] = {
    QUARN_SLOT_ROW(kGroupA, InitAdapterFunctions, _VekQuarnInitAdapterFunctions),
    QUARN_SLOT_ROW(kGroupA, InitializeAdapter, _VekQuarnInitializeAdapter),
    QUARN_SLOT_ROW(kGroupA, ReleaseAdapter, _VekQuarnReleaseAdapter),
    QUARN_SLOT_ROW(kGroupA, StartAdapter, _VekQuarnStartAdapter),
    QUARN_SLOT_ROW(kGroupA, StopAdapter, _VekQuarnStopAdapter),
    QUARN_SLOT_ROW(kGroupA, ResetAdapter, _VekQuarnResetAdapter),
    QUARN_SLOT_ROW(kGroupA, ResetAdapterEx, _VekQuarnResetAdapterEx),
    QUARN_SLOT_ROW(kGroupA, ToggleAdapterLed, _VekQuarnToggleAdapterLed),
    QUARN_SLOT_ROW(kGroupA, BlinkAdapterLed, _VekQuarnBlinkAdapterLeds),
    QUARN_SLOT_ROW(kGroupA, BlinkAdapterLeds, _VekQuarnBlinkAdapterLeds),
    QUARN_SLOT_ROW(kGroupA, GetAdapterFamily, _VekQuarnGetAdapterFamily),
    QUARN_SLOT_ROW(kGroupA, GetRegisterSetAddress, _VekQuarnGetRegisterSetAddress),
    QUARN_SLOT_ROW(kGroupA, ReadMacRegister32, _VekQuarnReadMacRegister32),
    QUARN_SLOT_ROW(kGroupA, WriteMacRegister32, _VekQuarnWriteMacRegister32),
    QUARN_SLOT_ROW(kGroupA, GetFirmwareStatus, _VekQuarnGetFirmwareStatus),
    QUARN_SLOT_ROW(kGroupA, GetFirmwareVersion, _VekQuarnGetFirmwareVersion),
    QUARN_SLOT_ROW(kGroupA, GetMsixMemorySize, _VekQuarnGetMsixMemorySize),
    QUARN_SLOT_ROW(kGroupA, ReadMsixMemory32, _VekGenericReadMsixMemory32),
    QUARN_SLOT_ROW(kGroupA, WriteMsixMemory32, _VekGenericWriteMsixMemory32),
    QUARN_SLOT_ROW(kGroupA, GetQueueFromRDTable, _VekQuarnGetQueueFromRDTable),
    QUARN_SLOT_ROW(kGroupA, GetLanPort, _VekQuarnGetLanPort),
    QUARN_SLOT_ROW(kGroupA, ValidateImageForUpdate, _VekQuarnValidateImageForUpdate),
    QUARN_SLOT_ROW(kGroupA, UnprotectFlash, _VekSerialFlashWriteStatusRegister),
    QUARN_SLOT_ROW(kGroupB, ReadMacRegister32, _VekGenericReadMacRegister32Pci),
    QUARN_SLOT_ROW(kGroupB, WriteMacRegister32, _VekGenericWriteMacRegister32Pci),
    QUARN_SLOT_ROW(kGroupB, IsPciCsrSupported, _VekQuarnIsPciCsrSupported),
    QUARN_SLOT_ROW(kGroupC, InitializeAdminQ, _VekQuarnInitializeAdminQ),
    QUARN_SLOT_ROW(kGroupC, ShutdownAdminQ, _VekQuarnShutdownAdminQ),
    QUARN_SLOT_ROW(kGroupC, SendAdminQCmd, _VekQuarnSendAdminQCmd),
    QUARN_SLOT_ROW(kGroupC, ClearSendAdminQ, _VekQuarnClearSendAdminQ),
    QUARN_SLOT_ROW(kGroupC, ReceiveAdminQCmd, _VekQuarnReceiveAdminQCmd),
    QUARN_SLOT_ROW(kGroupC, AddUdpTunnel, _VekQuarnAddUdpTunnel),
    QUARN_SLOT_ROW(kGroupC, DelUdpTunnel, _VekQuarnDelUdpTunnel),
    QUARN_SLOT_ROW(kGroupC, RunOemPostUpdate, _VekQuarnRunOemPostUpdate),
    QUARN_SLOT_ROW(kGroupC, WriteNvmFeatureConfig, _VekQuarnWriteNvmFeatureConfig),
    QUARN_SLOT_ROW(kGroupC, ReadNvmFeatureConfig, _VekQuarnReadNvmFeatureConfig),
    QUARN_SLOT_ROW(kGroupC, WriteNvmImmediateFields, _VekQuarnWriteNvmImmediateFields),
    QUARN_SLOT_ROW(kGroupC, ReadNvmImmediateFields, _VekQuarnReadNvmImmediateFields),
    QUARN_SLOT_ROW(kGroupC, SendControlQCmd, _VekQuarnSendControlQCmd),
    QUARN_SLOT_ROW(kGroupC, InitializeControlQ, _VekQuarnInitializeControlQ),
    QUARN_SLOT_ROW(kGroupC, ShutdownControlQ, _VekQuarnShutdownControlQ),
    QUARN_SLOT_ROW(kGroupC, ClearSendControlQ, _VekQuarnClearSendControlQ),
    QUARN_SLOT_ROW(kGroupC, ReceiveControlQCmd, _VekQuarnReceiveControlQCmd),
    QUARN_SLOT_ROW(kGroupC, IsControlQSupported, _VekQuarnIsControlQSupported),
    QUARN_SLOT_ROW(kGroupD, WriteNvmFeatureConfig, _VekQuarnBaseDriverWriteNvmFeatureConfig),
    QUARN_SLOT_ROW(kGroupD, ReadNvmFeatureConfig, _VekQuarnBaseDriverReadNvmFeatureConfig),
    QUARN_SLOT_ROW(kGroupD, WriteNvmImmediateFields, _VekQuarnBaseDriverWriteNvmImmediateFields),
    QUARN_SLOT_ROW(kGroupD, ReadNvmImmediateFields, _VekQuarnBaseDriverReadNvmImmediateFields),
    QUARN_SLOT_ROW(kGroupD, RunOemPostUpdate, _VekQuarnRunOemPostUpdate),
    QUARN_SLOT_ROW(kGroupE, ReadPhyRegister16, _VekQuarnReadPhyRegister16),
    QUARN_SLOT_ROW(kGroupE, WritePhyRegister16, _VekQuarnWritePhyRegister16),
    QUARN_SLOT_ROW(kGroupE, ReadPhyRegister16Ex, _VekQuarnReadPhyRegister16Ex),
    QUARN_SLOT_ROW(kGroupE, WritePhyRegister16Ex, _VekQuarnWritePhyRegister16Ex),
    QUARN_SLOT_ROW(kGroupE, GetPhyId, _VekQuarnGetPhyId),
    QUARN_SLOT_ROW(kGroupE, GetPhyAddress, _VekQuarnGetPhyAddress),
    QUARN_SLOT_ROW(kGroupE, SetPhyAddress, _VekQuarnSetPhyAddress),
    QUARN_SLOT_ROW(kGroupE, GetPhyFirmwareVersion, _VekAquantiaGetExternalPhyFirmwareVersion),
    QUARN_SLOT_ROW(kGroupE, ReadI2CByte, _VekQuarnReadI2CByte),
    QUARN_SLOT_ROW(kGroupE, ReadI2CEeprom8, _VekQuarnReadI2CEeprom8),
    QUARN_SLOT_ROW(kGroupE, WriteI2CByte, _VekQuarnWriteI2CByte),
    QUARN_SLOT_ROW(kGroupE, WriteI2CEeprom8, _VekQuarnWriteI2CEeprom8),
    QUARN_SLOT_ROW(kGroupE, ReadI2CByteByMdioPort, _VekQuarnReadI2CByteByMdioPort),
    QUARN_SLOT_ROW(kGroupE, ReadI2CCombined, _VekQuarnReadI2CCombined),
    QUARN_SLOT_ROW(kGroupE, WriteI2CCombined, _VekQuarnWriteI2CCombined),
    QUARN_SLOT_ROW(kGroupE, GetSfpType, _VekQuarnGetSfpType),
    QUARN_SLOT_ROW(kGroupE, AcquirePhyFlashOwnership, _VekQuarnFakeAcquirePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupE, ReleasePhyFlashOwnership, _VekQuarnFakeReleasePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupE, AcquirePhyInterfaceOwnership, _VekQuarnAcquirePhyInterface),
    QUARN_SLOT_ROW(kGroupE, ReleasePhyInterfaceOwnership, _VekQuarnReleasePhyInterface),
    QUARN_SLOT_ROW(kGroupF1, AcquirePhyFlashOwnership, _VekQuarnAcquirePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF1, ReleasePhyFlashOwnership, _VekQuarnReleasePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF2, BlinkAdapterLed, _VekQuarnBlinkAdapterExternalPhyLed),
    QUARN_SLOT_ROW(kGroupF2, BlinkAdapterLeds, _VekQuarnBlinkAdapterExternalPhyLed),
    QUARN_SLOT_ROW(kGroupF3, WritePhyFlash8, _VekQuarnWritePhyFlash8),
    QUARN_SLOT_ROW(kGroupF3, WritePhyFlash16, _VekWritePhyFlash16),
    QUARN_SLOT_ROW(kGroupF3, WritePhyFlash32, _VekWritePhyFlash32),
    QUARN_SLOT_ROW(kGroupF3, WritePhyFlashImage, _VekQuarnWritePhyFlashImage),
    QUARN_SLOT_ROW(kGroupF3, ReadPhyFlash8, _VekQuarnReadPhyFlash8),
    QUARN_SLOT_ROW(kGroupF3, ReadPhyFlash16, _VekReadPhyFlash16),
    QUARN_SLOT_ROW(kGroupF3, ReadPhyFlash32, _VekReadPhyFlash32),
    QUARN_SLOT_ROW(kGroupF3, ReadPhyFlashImage, _VekQuarnReadPhyFlashImage),
    QUARN_SLOT_ROW(kGroupF3, ErasePhyFlash, _VekQuarnErasePhyFlash),
    QUARN_SLOT_ROW(kGroupF3, GetPhyFlashInfo, _VekQuarnDetectPhyFlash),
    QUARN_SLOT_ROW(kGroupF3, AcquirePhyFlashOwnership, _VekQuarnAqantiaAcquirePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF3, ReleasePhyFlashOwnership, _VekQuarnAqantiaReleasePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF3, ResetPhy, _VekAquantiaQuarnResetPhy),
    QUARN_SLOT_ROW(kGroupF4, GetPhyFirmwareVersionEx, _VekQuarnQa07GetPhyFirmwareVersionEx),
    QUARN_SLOT_ROW(kGroupF4, GetPhyFirmwareVersionExString,
                   _VekQuarnQa07GetPhyFirmwareVersionExString),
    QUARN_SLOT_ROW(kGroupF5, WritePhyEeprom8, _VekCortinaWritePhyEeprom8),
    QUARN_SLOT_ROW(kGroupF5, WritePhyEepromImage, _VekQuarnCortinaWritePhyEepromImage),
    QUARN_SLOT_ROW(kGroupF5, ReadPhyEeprom8, _VekCortinaReadPhyEeprom8),
    QUARN_SLOT_ROW(kGroupF5, ReadPhyEepromImage, _VekQuarnCortinaReadPhyEepromImage),
    QUARN_SLOT_ROW(kGroupF5, ErasePhyEeprom, _VekCortinaErasePhyEeprom),
    QUARN_SLOT_ROW(kGroupF5, GetPhyEepromInfo, _VekQuarnCortinaDetectI2CPhyEeprom),
    QUARN_SLOT_ROW(kGroupF5, GetPhyAddress, _VekCortinaGetI2CPhyAddress),
    QUARN_SLOT_ROW(kGroupF5, GetPhyFirmwareVersion, _VekCortinaGetPhyFirmwareVersion),
    QUARN_SLOT_ROW(kGroupF5, GetPhyFirmwareVersionEx, _VekCortinaGetPhyFirmwareVersionEx),
    QUARN_SLOT_ROW(kGroupF5, GetPhyFirmwareVersionExString,
                   _VekCortinaGetPhyFirmwareVersionExString),
    QUARN_SLOT_ROW(kGroupF5, ReadPhyRegister16, _VekCortinaReadI2CPhyRegister16),
    QUARN_SLOT_ROW(kGroupF5, WritePhyRegister16, _VekCortinaWriteI2CPhyRegister16),
    QUARN_SLOT_ROW(kGroupF5, ReadPhyRegister16Ex, _VekQuarnCortinaReadPhyRegister16Ex),
    QUARN_SLOT_ROW(kGroupF5, WritePhyRegister16Ex, _VekQuarnCortinaWritePhyRegister16Ex),
    QUARN_SLOT_ROW(kGroupF5, AcquirePhyFlashOwnership, _VekQuarnAcquirePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF5, ReleasePhyFlashOwnership, _VekQuarnReleasePhyFlashOwnership),
    QUARN_SLOT_ROW(kGroupF6, ReadSideBandRyvelRegister32, _VekQuarnReadSBRyvelRegister32),
    QUARN_SLOT_ROW(kGroupF6, WriteSideBandRyvelRegister32, _VekQuarnWriteSBRyvelRegister32),
    QUARN_SLOT_ROW(kGroupG, IsPhyIdNvmSupported, _VekQuarnIsPhyIdNvmSupported),
    QUARN_SLOT_ROW(kGroupG, WritePhyIdNvm8, _VekQuarnWritePhyIdNvm8),
    QUARN_SLOT_ROW(kGroupG, ReadPhyIdNvm8, _VekQuarnReadPhyIdNvm8),
    QUARN_SLOT_ROW(kGroupG, WritePhyIdNvmImage, _VekQuarnWritePhyIdNvmImage),
    QUARN_SLOT_ROW(kGroupG, ReadPhyIdNvmImage, _VekQuarnReadPhyIdNvmImage),
    QUARN_SLOT_ROW(kGroupH, GetEepromSize, _VekQuarnGetShadowRamSize),
    QUARN_SLOT_ROW(kGroupH, GetEepromVersion, _VekQuarnGetEepromVersion),
    QUARN_SLOT_ROW(kGroupH, IsEepromWordPointer, _VekQuarnIsShadowRamWordAPointer),
    QUARN_SLOT_ROW(kGroupH, ReadMacAddressFromEeprom, _VekQuarnReadMacAddressFromEeprom),
    QUARN_SLOT_ROW(kGroupH, WriteMacAddressToEeprom, _VekQuarnWriteMacAddressToEeprom),
    QUARN_SLOT_ROW(kGroupH, WriteEepromImage, _VekQuarnWriteShadowRamImage),
    QUARN_SLOT_ROW(kGroupH, WriteEepromImageToBuffer, _VekQuarnWriteShadowRamImageToBuffer),
    QUARN_SLOT_ROW(kGroupH, WriteEepromImageKeepConfig, _VekQuarnWriteShadowRamImageKeepConfig),
    QUARN_SLOT_ROW(kGroupH, WriteSharedEepromImage, _VekQuarnWriteSharedShadowRamImage),
    QUARN_SLOT_ROW(kGroupH, ReadETrackId, _VekQuarnReadETrackId),
    QUARN_SLOT_ROW(kGroupH, WriteETrackId, _VekQuarnWriteETrackId),
    QUARN_SLOT_ROW(kGroupH, ReadPartNumberString, _VekQuarnReadPartNumberString),
    QUARN_SLOT_ROW(kGroupH, WriteEeprom16, _VekQuarnWriteShadowRam16),
    QUARN_SLOT_ROW(kGroupH, ReadEeprom16, _VekQuarnReadShadowRam16),
    QUARN_SLOT_ROW(kGroupH, ReadEepromBuffer16, _VekQuarnReadShadowRamBuffer16),
    QUARN_SLOT_ROW(kGroupH, ValidateEepromChecksum, _VekQuarnVerifyShadowRamSwChecksum),
    QUARN_SLOT_ROW(kGroupH, CalculateEepromChecksum, _VekQuarnCalculateShadowRamSwChecksum),
    QUARN_SLOT_ROW(kGroupH, ReadMacAddressFromEepromByIndex, _VekQuarnReadMacAddressByIndex),
    QUARN_SLOT_ROW(kGroupH1, WriteMacAddressToEepromByIndex,
                   _VekQuarnBlankFlashWriteMacAddressByIndex),
    QUARN_SLOT_ROW(kGroupH1, UpdateEepromChecksum, _VekQuarnBlankFlashUpdateChecksum),
    QUARN_SLOT_ROW(kGroupH1b, WriteMacAddressToEepromByIndex, _VekQuarnWriteMacAddressByIndex),
    QUARN_SLOT_ROW(kGroupH1b, UpdateEepromChecksum, _VekQuarnUpdateShadowRamSwChecksum),
    QUARN_SLOT_ROW(kGroupH2, ReadMacAddressFromEepromByIndex, _VekQuarnReadMacAddressByIndex),
    QUARN_SLOT_ROW(kGroupH2, CalculateEepromChecksum, _VekQuarnCalculateShadowRamSwChecksum),
    QUARN_SLOT_ROW(kGroupH2, WriteEeprom16, _VekQuarnBaseDriverWriteEeprom16),
    QUARN_SLOT_ROW(kGroupH2, ReadEeprom16, _VekQuarnBaseDriverReadEeprom16),
    QUARN_SLOT_ROW(kGroupH2, ReadEepromBuffer16, _VekQuarnBaseDriverReadEepromBuffer16),
    QUARN_SLOT_ROW(kGroupH2, UpdateEepromChecksum, _VekQuarnBaseDriverUpdateEepromChecksum),
    QUARN_SLOT_ROW(kGroupH2, WriteSharedEepromImage, _VekQuarnBaseDriverWriteSharedEepromImage),
    QUARN_SLOT_ROW(kGroupH2, VerifyNvm, _VekQuarnVerifyNvm),
    QUARN_SLOT_ROW(kGroupH2, VerifyNvmModule, _VekGenericVerifyNvmModule),
    QUARN_SLOT_ROW(kGroupH2, ValidateEepromChecksum, _VekQuarnBaseDriverVerifyShadowRamSwChecksum),
    QUARN_SLOT_ROW(kGroupI, GetFlashProgrammingMode, _VekQuarnGetFlashProgrammingMode),
    QUARN_SLOT_ROW(kGroupJ, ReadFlash32, _VekQuarnReadFlash32),
    QUARN_SLOT_ROW(kGroupJ, ReadFlash16, _VekQuarnReadFlash16),
    QUARN_SLOT_ROW(kGroupJ, ReadFlash8, _VekQuarnReadFlash8),
    QUARN_SLOT_ROW(kGroupJ, ReadFlashImage, _VekQuarnReadFlashImage),
    QUARN_SLOT_ROW(kGroupJ, GetFlashSize, _VekQuarnGetFlashSize),
    QUARN_SLOT_ROW(kGroupJ, GetFlashChipId, _VekQuarnGetFlashChipId),
    QUARN_SLOT_ROW(kGroupJ, GetFlashInfoStructure, _VekQuarnGetFlashInfoStructure),
    QUARN_SLOT_ROW(kGroupJ, FlashWriteEnable, _VekFlswFlashWriteEnable),
    QUARN_SLOT_ROW(kGroupJ, FlashWriteDisable, _VekFlswFlashWriteDisable),
    QUARN_SLOT_ROW(kGroupJ, AcquireFlashOwnership, _VekQuarnAcquireFlashOwnership),
    QUARN_SLOT_ROW(kGroupJ, ReleaseFlashOwnership, _VekQuarnReleaseFlashOwnership),
    QUARN_SLOT_ROW(kGroupJ, VerifyFlash, _VekVerifyFlash),
    QUARN_SLOT_ROW(kGroupJ, IsAnvmSupported, _VekQuarnIsAnvmSupported),
    QUARN_SLOT_ROW(kGroupJ1, GetFlashSize, _VekQa05GetFlashSize),
    QUARN_SLOT_ROW(kGroupJ1, EraseFlashImage, _VekQa05EraseFlashImage),
    QUARN_SLOT_ROW(kGroupJ1, WriteFlashImage, _VekQa05WriteFlashImage),
    QUARN_SLOT_ROW(kGroupJ1, WriteFlashImageEx, _VekQa05WriteFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ1, WriteSharedFlashImageEx, _VekQa05WriteFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ1b, EraseFlashImage, _VekQuarnEraseFlashImage),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlashImage, _VekQuarnWriteFlashImage),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlashImageEx, _VekQuarnWriteFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ1b, WriteSharedFlashImageEx, _VekQuarnWriteFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlash32, _VekQuarnWriteFlash32),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlash16, _VekQuarnWriteFlash16),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlash8, _VekQuarnWriteFlash8),
    QUARN_SLOT_ROW(kGroupJ1b, EraseFlashRegion, _VekQuarnEraseFlashRegion),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlashRegion, _VekQuarnWriteFlashRegion),
    QUARN_SLOT_ROW(kGroupJ1b, WriteFlashRegionEx, _VekQuarnWriteFlashRegionEx),
    QUARN_SLOT_ROW(kGroupJ2, IsFlashModuleSupported, _VekQuarnIsFlashModuleSupported),
    QUARN_SLOT_ROW(kGroupJ2, IsFlashModuleSigned, _VekQuarnIsFlashModuleSigned),
    QUARN_SLOT_ROW(kGroupJ2, GetFlashModuleSize, _VekQuarnGetFlashModuleSize),
    QUARN_SLOT_ROW(kGroupJ2, GetFlashModuleSizeFromBuffer, _VekQuarnGetFlashModuleSizeFromBuffer),
    QUARN_SLOT_ROW(kGroupJ2, GetModuleFromComboImage, _VekQuarnGetModuleFromComboImage),
    QUARN_SLOT_ROW(kGroupJ2, GetFlashModulePointerOffset, _VekQuarnGetFlashModulePointerOffset),
    QUARN_SLOT_ROW(kGroupJ2, GetFlashModuleOffset, _VekQuarnGetFlashModuleOffset),
    QUARN_SLOT_ROW(kGroupJ2, ReadFlashModule, _VekQuarnReadFlashModule),
    QUARN_SLOT_ROW(kGroupJ2, UpdateFlashModule, _VekQuarnUpdateFlashModule),
    QUARN_SLOT_ROW(kGroupJ2, WriteSharedFlashImageEx, _VekQuarnWriteSharedFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ2, VerifyNvm, _VekQuarnVerifyNvm),
    QUARN_SLOT_ROW(kGroupJ2, VerifyNvmModule, _VekGenericVerifyNvmModule),
    QUARN_SLOT_ROW(kGroupJ3, ReadFlash32, _VekQuarnBaseDriverReadFlash32),
    QUARN_SLOT_ROW(kGroupJ3, ReadFlash16, _VekQuarnBaseDriverReadFlash16),
    QUARN_SLOT_ROW(kGroupJ3, ReadFlash8, _VekQuarnBaseDriverReadFlash8),
    QUARN_SLOT_ROW(kGroupJ3, ReadFlashImage, _VekQuarnBaseDriverReadFlashImage),
    QUARN_SLOT_ROW(kGroupJ3, ReadFlashModule, _VekQuarnBaseDriverReadFlashModule),
    QUARN_SLOT_ROW(kGroupJ3, UpdateFlashModule, _VekQuarnBaseDriverUpdateFlashModule),
    QUARN_SLOT_ROW(kGroupJ3, VerifyNvm, _VekQuarnVerifyNvm),
    QUARN_SLOT_ROW(kGroupJ3, VerifyNvmModule, _VekGenericVerifyNvmModule),
    QUARN_SLOT_ROW(kGroupJ3, WriteSharedFlashImageEx, _VekQuarnWriteSharedFlashImageEx),
    QUARN_SLOT_ROW(kGroupJ3, AcquireFlashOwnership, _VekQuarnBaseDriverAcquireFlashOwnership),
    QUARN_SLOT_ROW(kGroupJ3, ReleaseFlashOwnership, _VekQuarnBaseDriverReleaseFlashOwnership),
    QUARN_SLOT_ROW(kGroupJ3a, GetFlashSize, _VekQa05BaseDriverDiscoverFlashSize),
    QUARN_SLOT_ROW(kGroupJ3b, GetFlashSize, _VekQuarnBaseDriverGetFlashSize),
    QUARN_SLOT_ROW(kGroupK, ReadAltRam32, _VekQuarnReadAltRam32),
    QUARN_SLOT_ROW(kGroupK, ReadAltRam, _VekQuarnReadAltRam),
    QUARN_SLOT_ROW(kGroupK, WriteAltRam32, _VekQuarnWriteAltRam32),
    QUARN_SLOT_ROW(kGroupK, WriteAltRam, _VekQuarnWriteAltRam),
    QUARN_SLOT_ROW(kGroupK, GetAltRamSize, _VekQuarnGetAltRamSize),
    QUARN_SLOT_ROW(kGroupL, GetLinkState, _VekQuarnGetLinkState),
    QUARN_SLOT_ROW(kGroupL, GetMediaType, _VekQuarnGetMediaType),
    QUARN_SLOT_ROW(kGroupL, GetLinkMode, _VekQuarnGetLinkMode),
    QUARN_SLOT_ROW(kGroupL, GetLinkCapabilities, _VekQuarnGetLinkCapabilities),
    QUARN_SLOT_ROW(kGroupL, ResetLink, _VekQuarnResetLink),
    QUARN_SLOT_ROW(kGroupL, SetLinkMode, _VekQuarnSetLinkMode),
    QUARN_SLOT_ROW(kGroupL, GetSupportedLinkModes, _VekQuarnGetSupportedLinkMode),
    QUARN_SLOT_ROW(kGroupL, GetLinkSettings, _VekQuarnGetLinkSettings),
    QUARN_SLOT_ROW(kGroupL, HasLinkChanged, _VekQuarnHasLinkChanged),
    QUARN_SLOT_ROW(kGroupL, SetPromiscuousMode, _VekQuarnSetPromiscuousMode),
    QUARN_SLOT_ROW(kGroupL, GetSupportedPhysicalLayerType, _VekQuarnGetSupportedPhyLayerType),
    QUARN_SLOT_ROW(kGroupL, SetLineLoopback, _VekQuarnSetLineLoopback),
    QUARN_SLOT_ROW(kGroupL, ReadAdapterMacAddress, _VekQuarnReadAdapterMacAddress),
    QUARN_SLOT_ROW(kGroupL, SetMacAddress, _VekQuarnSetMacAddress),
    QUARN_SLOT_ROW(kGroupL, SetStoreBadPacket, _VekQuarnSetStoreBadPacket),
    QUARN_SLOT_ROW(kGroupL, AllocateTransmitResources, _VekQuarnAllocateTransmitResources),
    QUARN_SLOT_ROW(kGroupL, AllocateReceiveResources, _VekQuarnAllocateReceiveResources),
    QUARN_SLOT_ROW(kGroupL, FreeTransmitResources, _VekQuarnFreeTransmitResources),
    QUARN_SLOT_ROW(kGroupL, FreeReceiveResources, _VekQuarnFreeReceiveResources),
    QUARN_SLOT_ROW(kGroupL, ReleaseReceiveResourcesPerQueue, _VekQuarnFreeReceiveResourcesPerQueue),
    QUARN_SLOT_ROW(kGroupL, MoveAndSetupRxResourcesToQueue,
                   _VekQuarnMoveAndSetupRxResourcesToQueue),
    QUARN_SLOT_ROW(kGroupL, GetTxResourceAllocationAmount, _VekQuarnGetTxResourceAllocationAmount),
    QUARN_SLOT_ROW(kGroupL, GetRxResourceAllocationAmount, _VekQuarnGetRxResourceAllocationAmount),
    QUARN_SLOT_ROW(kGroupL, GetTransmitResourceCountOnQueue, _VekGetTransmitResourceCountOnQueue),
    QUARN_SLOT_ROW(kGroupL, GetReceiveResourceCountOnQueue,
                   _VekQuarnGetReceiveResourceCountOnQueue),
    QUARN_SLOT_ROW(kGroupL, GetTransmitDescriptorCountOnQueue,
                   _VekQuarnGetTransmitDescriptorCountOnQueue),
    QUARN_SLOT_ROW(kGroupL, GetTxQueueCount, _VekQuarnGetTxQueueCount),
    QUARN_SLOT_ROW(kGroupL, GetRxQueueCount, _VekQuarnGetRxQueueCount),
    QUARN_SLOT_ROW(kGroupL, GetCurrentTxQueue, _VekQuarnGetCurrentTxQueue),
    QUARN_SLOT_ROW(kGroupL, GetCurrentRxQueue, _VekQuarnGetCurrentRxQueue),
    QUARN_SLOT_ROW(kGroupL, SetCurrentTxQueue, _VekQuarnSetCurrentTxQueue),
    QUARN_SLOT_ROW(kGroupL, SetCurrentRxQueue, _VekQuarnSetCurrentRxQueue),
    QUARN_SLOT_ROW(kGroupL, DisableRxQueue, _VekQuarnDisableRxQueue),
    QUARN_SLOT_ROW(kGroupL, IsQueueEnabled, _VekQuarnIsQueueEnabled),
    QUARN_SLOT_ROW(kGroupL, GetTxControlStructure, _VekQuarnGetTxControlStructure),
    QUARN_SLOT_ROW(kGroupL, GetRxControlStructure, _VekQuarnGetRxControlStructure),
    QUARN_SLOT_ROW(kGroupL, GetTxControlStructureForQueue, _VekQuarnGetTxControlStructureForQueue),
    QUARN_SLOT_ROW(kGroupL, GetRxControlStructureForQueue, _VekQuarnGetRxControlStructureForQueue),
    QUARN_SLOT_ROW(kGroupL, SetTransmitUnit, _VekQuarnSetTransmitUnit),
    QUARN_SLOT_ROW(kGroupL, SetReceiveUnit, _VekQuarnSetReceiveUnit),
    QUARN_SLOT_ROW(kGroupL, GetAdapterStatistics, _VekQuarnGetAdapterStatistics),
    QUARN_SLOT_ROW(kGroupL, UpdateTxRxStatistics, _VekQuarnUpdateTxRxStatistics),
    QUARN_SLOT_ROW(kGroupL, ClearAdapterStatistics, _VekQuarnClearAdapterStatistics),
    QUARN_SLOT_ROW(kGroupL, GetHwStatFailures, _VekQuarnGetHwStatFailures),
    QUARN_SLOT_ROW(kGroupL, UpdatePacketContextInfo, _VekQuarnUpdatePacketContextInfo),
    QUARN_SLOT_ROW(kGroupL, LoadPackets, _VekQuarnLoadPackets),
    QUARN_SLOT_ROW(kGroupL, TransmitPackets, _VekQuarnTransmitPackets),
    QUARN_SLOT_ROW(kGroupL, TransmitDataOnQueue, _VekQuarnTransmitDataOnQueue),
    QUARN_SLOT_ROW(kGroupL, TransmitDescriptorOnQueue, _VekQuarnTransmitDescriptorOnQueue),
    QUARN_SLOT_ROW(kGroupL, TransmitDataOnQueueAndConfirm, _VekQuarnTransmitDataOnQueueAndConfirm),
    QUARN_SLOT_ROW(kGroupL, TransmitDataAndDescriptorOnQueue,
                   _VekQuarnTransmitDataAndDescriptorOnQueue),
    QUARN_SLOT_ROW(kGroupL, TransmitDataAndDescOnQueueAndConfirm,
                   _VekQuarnTransmitDataAndDescOnQueueAndConfirm),
    QUARN_SLOT_ROW(kGroupL, ReceiveDataOnQueue, _VekQuarnReceiveDataOnQueue),
    QUARN_SLOT_ROW(kGroupL, ReceiveDataAndDescriptorOnQueue,
                   _VekQuarnReceiveDataAndDescriptorOnQueue),
    QUARN_SLOT_ROW(kGroupL, GetMaxPacketSize, _VekQuarnCalculateMaxPacketSize),
    QUARN_SLOT_ROW(kGroupL, SetRxDescriptorType, _VekQuarnSetRxDescriptorType),
    QUARN_SLOT_ROW(kGroupL, GetRxDescriptorType, _VekQuarnGetRxDescriptorType),
    QUARN_SLOT_ROW(kGroupL, GetSupportedResourceMethods, _VekQuarnGetSupportedResourceMethods),
    QUARN_SLOT_ROW(kGroupL, SetResourceCalculationMethod, _VekQuarnSetResourceCalculationMethod),
    QUARN_SLOT_ROW(kGroupL, SetOffloadMode, _VekQuarnSetOffloadMode),
    QUARN_SLOT_ROW(kGroupL, InitializeOffloadCapabilities, _VekQuarnInitOffloadCapabilities),
    QUARN_SLOT_ROW(kGroupL, IsVlanIdEnabled, _VekQuarnIsVlanIdEnabled),
    QUARN_SLOT_ROW(kGroupL, SetupVlanFiltering, _VekQuarnSetupVlanFiltering),
    QUARN_SLOT_ROW(kGroupL, IsRscCapable, _VekQuarnIsRscCapable),
    QUARN_SLOT_ROW(kGroupL, GetFilterCount, _VekQuarnGetFilterCount),
    QUARN_SLOT_ROW(kGroupL, EnableEth2FilterRx, _VekQuarnEnableEth2FilterRx),
    QUARN_SLOT_ROW(kGroupL, GetRssHwSpecs, _VekQuarnGetRssHwSpecs),
    QUARN_SLOT_ROW(kGroupL, ConfigureRssForTest, _VekQuarnSetupRss),
    QUARN_SLOT_ROW(kGroupL, TimesyncGetSystemTime, _VekQuarnTimesyncGetSystemTime),
    QUARN_SLOT_ROW(kGroupL, TimesyncGetTxPacketTimestamp, _VekQuarnTimesyncGetTxPacketTimestamp),
    QUARN_SLOT_ROW(kGroupL, TimesyncGetRxPacketTimestamp, _VekQuarnTimesyncGetRxPacketTimestamp),
    QUARN_SLOT_ROW(kGroupL, TimesyncClearTxPacketTimestamp,
                   _VekQuarnTimesyncClearTxPacketTimestamp),
    QUARN_SLOT_ROW(kGroupL, TimesyncClearRxPacketTimestamp,
                   _VekQuarnTimesyncClearRxPacketTimestamp),
    QUARN_SLOT_ROW(kGroupL, TimesyncAdjustForClockRateError,
                   _VekQuarnTimesyncAdjustForClockRateError),
    QUARN_SLOT_ROW(kGroupL, TimesyncSetupSystemTimer, _VekQuarnTimesyncSetupSystemTimer),
    QUARN_SLOT_ROW(kGroupL, TimesyncWriteTimeAdjustment, _VekQuarnTimesyncWriteTimeAdjustment),
    QUARN_SLOT_ROW(kGroupL, GetMsiCapabilities, _VekGenericGetMsiCapabilities),
    QUARN_SLOT_ROW(kGroupL, GetMsiXCapabilities, _VekGenericGetMsiXCapabilities),
    QUARN_SLOT_ROW(kGroupL, GetAdapterMsiXInterruptMask, _VekQuarnGetAdapterMsiXInterruptMask),
    QUARN_SLOT_ROW(kGroupL, EnableRxFcoeFiltering, _VekQuarnEnableRxFcoeFiltering),
    QUARN_SLOT_ROW(kGroupL, SetWakeUpFilters, _VekQuarnSetWakeUpFilters),
    QUARN_SLOT_ROW(kGroupL, ClearWakeUpStatus, _VekQuarnClearWakeUpStatus),
    QUARN_SLOT_ROW(kGroupL, GetWakeUpStatus, _VekQuarnGetWakeUpStatus),
    QUARN_SLOT_ROW(kGroupL, SetHwDceArbiterConfiguration, _VekQuarnSetHwDcbArbiterConfiguration),
    QUARN_SLOT_ROW(kGroupL, CheckOverheating, _VekQuarnCheckOverheating),
    QUARN_PRIVATE_ROW(kGroupM, EnableQueue, _VekQuarnEnableQueue),
    QUARN_PRIVATE_ROW(kGroupM, DisableQueue, _VekQuarnDisableQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfInitializeAdapter, _VekQuarnVfInitializeAdapter),
    QUARN_PRIVATE_ROW(kGroupM, VfReleaseAdapter, _VekQuarnVfReleaseAdapter),
    QUARN_PRIVATE_ROW(kGroupM, VfInitializeAdminQ, _VekQuarnVfInitializeAdminQ),
    QUARN_PRIVATE_ROW(kGroupM, VfShutdownAdminQ, _VekQuarnVfShutdownAdminQ),
    QUARN_PRIVATE_ROW(kGroupM, VfClearSendAdminQ, _VekQuarnVfClearSendAdminQ),
    QUARN_PRIVATE_ROW(kGroupM, VfSendMessageToPf, _VekQuarnVfSendMessageToPf),
    QUARN_PRIVATE_ROW(kGroupM, VfReceiveMessageFromVf, _VekQuarnVfReceiveMessageFromVf),
    QUARN_PRIVATE_ROW(kGroupM, VfSendMessageToVf, _VekQuarnVfSendMessageToVf),
    QUARN_PRIVATE_ROW(kGroupM, VfReceiveMessageFromPf, _VekQuarnVfReceiveMessageFromPf),
    QUARN_PRIVATE_ROW(kGroupM, VfGetCurrentTxQueue, _VekQuarnVfGetCurrentTxQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfGetCurrentRxQueue, _VekQuarnVfGetCurrentRxQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfReset, _VekQuarnVfReset),
    QUARN_PRIVATE_ROW(kGroupM, VfEnableQueue, _VekQuarnVfEnableQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfDisableQueue, _VekQuarnVfDisableQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfAllocateTransmitResources, _VekQuarnVfAllocateTransmitResources),
    QUARN_PRIVATE_ROW(kGroupM, VfAllocateTransmitResourcesPerQueue,
                      _VekQuarnVfAllocateTransmitResourcesPerQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfAllocateReceiveResources, _VekQuarnVfAllocateReceiveResources),
    QUARN_PRIVATE_ROW(kGroupM, VfAllocateReceiveResourcesPerQueue,
                      _VekQuarnVfAllocateReceiveResourcesPerQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfFreeTransmitResources, _VekQuarnVfFreeTransmitResources),
    QUARN_PRIVATE_ROW(kGroupM, VfFreeTransmitResourcesPerQueue,
                      _VekQuarnVfFreeTransmitResourcesPerQueue),
    QUARN_PRIVATE_ROW(kGroupM, VfFreeReceiveResources, _VekQuarnVfFreeReceiveResources),
    QUARN_PRIVATE_ROW(kGroupM, VfFreeReceiveResourcesPerQueue,
                      _VekQuarnVfFreeReceiveResourcesPerQueue),
    QUARN_PRIVATE_ROW(kGroupM, GetOriginalETrackIdOffset, _VekQuarnGetOriginalETrackIdOffset),
    QUARN_PRIVATE_ROW(kGroupM, PreserveFeatureConfig, _VekQuarnPreserveFeatureConfig),
    QUARN_SLOT_ROW(kGroupN, ResetPhy, _VekQuarnQa08ResetPhy),
    QUARN_SLOT_ROW(kGroupN, UploadPhyFirmwareModule, _VekQuarnQa08UploadFirmwareModule),
    QUARN_SLOT_ROW(kGroupN, ReadThermalData, _VekQuarnQa08ReadThermalData),
    QUARN_SLOT_ROW(kGroupN, SetLineLoopback, _VekQuarnQa08SetLineLoopback),
    QUARN_SLOT_ROW(kGroupN, GetFecModeFromPhy, _VekQuarnQa08GetFecMode),
    QUARN_SLOT_ROW(kGroupN, SetFecModeToPhy, _VekQuarnQa08SetFecMode),
    QUARN_SLOT_ROW(kGroupN, GetPhyEepromInfo, _VekQuarnQa08DetectPhyEeprom),
    QUARN_SLOT_ROW(kGroupN, ReadPhyEeprom8, _VekQuarnQa08ReadPhyEeprom8),
    QUARN_SLOT_ROW(kGroupN, WritePhyEeprom8, _VekQuarnQa08WritePhyEeprom8),
    QUARN_SLOT_ROW(kGroupN, ReadPhyEepromImage, _VekQuarnQa08ReadPhyEepromImage),
    QUARN_SLOT_ROW(kGroupN, WritePhyEepromImage, _VekQuarnQa08WritePhyEepromImage),
    QUARN_SLOT_ROW(kGroupN, AcquirePhyFlashOwnership, _VekQuarnQa08PrepareEepromAccess),
    QUARN_SLOT_ROW(kGroupN, ReleasePhyFlashOwnership, _VekQuarnQa08ReleaseEepromAccess),
    QUARN_SLOT_ROW(kGroupN, ErasePhyEeprom, _VekQuarnQa08ErasePhyEeprom),
    QUARN_SLOT_ROW(kGroupN, GetPhyFirmwareVersionEx, _VekQuarnQa08GetFirmwareVersionEx),
    QUARN_SLOT_ROW(kGroupN, GetPhyFirmwareVersionExString, _VekQuarnQa08GetFirmwareVersionExString),
    QUARN_SLOT_ROW(kGroupN, GetFecMode, _VekQuarnGetFecMode),
    QUARN_SLOT_ROW(kGroupN, GetFecCapabilities, _VekQuarnGetFecCapabilities),
    QUARN_SLOT_ROW(kGroupN, SetFecMode, _VekQuarnSetFecMode),
};
const uint32_t Global_QuarnSlotRowCount =
    sizeof(Global_QuarnSlotRows) / sizeof(Global_QuarnSlotRows[0]);

void QuarnFillOperationTables(const QuarnFillInputs& inputs, AdapterFunctions* functions,
                              AdapterPrivateFunctions* privateFunctions, uint32_t* phyNvmType) {
  void (**slots)() = reinterpret_cast<void (**)()>(functions);
  void (**privates)() = reinterpret_cast<void (**)()>(privateFunctions);
  for (uint32_t i = 0; i < Global_QuarnSlotRowCount; ++i) {
    const QuarnSlotRow& row = Global_QuarnSlotRows[i];
    if (!Applies(row.group, inputs)) continue;
    if (row.slot >= kPrivateBase) {
      if (privates != nullptr) privates[row.slot - kPrivateBase] = row.function;
    } else if (slots != nullptr) {
      slots[row.slot - VEK_FIRST_SLOT] = row.function;
    }
  }
  // The PHY's NVM: a flash behind the qa07 and Aquantia-route PHYs, an
  // EEPROM behind the Cortina one.
  if (phyNvmType != nullptr) {
    if (Applies(kGroupF3, inputs)) *phyNvmType = 2;
    if (Applies(kGroupF5, inputs)) *phyNvmType = 1;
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
  QuarnFillOperationTables(inputs, &adapter->Functions, adapter->PrivateFunctions,
                           &adapter->Phy.NvmType);
}

VekStatus _VekQuarnInitAdapterFunctions(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || adapter->ModuleBlock == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  _VekQuarnFillAdapterFunctions(adapter, adapter->InitFlags);
  return VEK_SUCCESS;
}
