// The operation table an opened adapter ends up with, for every preset and
// set-up flag, against a golden list (the public slots and the private
// table), and the same for an adapter opened through the OS driver.

#include <map>
#include <memory>
#include <string>

#include "emulator/nic/os_driver/os_net_driver.h"
#include "tests/module5/quarn_adapter_fixture.h"
#include "tests/support/operation_table.h"

namespace vektest {
namespace {

using test_support::AnyFn;
using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)
#define P(op) static_cast<int>(offsetof(AdapterPrivateFunctions, op) / sizeof(void*))

// What the table depends on, read from the open adapter.
struct Facts {
  uint32_t stored = 0;  // the record's set-up flags
  bool csr = false;     // registers through configuration space
  bool driverless = false;
  bool driverConnected = false;
  uint16_t id = 0;
  uint64_t macType = 0;
  uint32_t flashMode = 0;
  bool debug = false;
};

Facts FactsOf(AdapterStructure* adapter) {
  Facts f;
  f.stored = adapter->InitFlags;
  f.csr = (adapter->InitFlags & VEK_ADAPTER_INIT_CSR_WINDOW) != 0;
  f.driverless = VekIsDriverlessMode();
  f.driverConnected = QuarnDriverConnected(adapter);
  f.id = adapter->DeviceId;
  f.macType = adapter->MacType;
  f.flashMode = _VekQuarnGetFlashProgrammingMode(adapter);
  f.debug = QuarnDebugFirmware(adapter);
  return f;
}

void Golden(const Facts& f, GoldenTable* publicSlots, GoldenTable* privateSlots) {
  GoldenTable& pub = *publicSlots;
  GoldenTable& priv = *privateSlots;
  const uint16_t id = f.id;
  const bool osDriver = f.driverless && f.driverConnected;
  const bool nvm = (f.stored & VEK_ADAPTER_INIT_NVM) != 0;
  const bool flash = (f.stored & VEK_ADAPTER_INIT_FLASH) != 0;
  const bool raw = f.flashMode == 1 || f.debug;
  const bool second = f.macType == 0x50003;
  const bool phyFlash =
      id == QUARN_DEV_QA01_1586 || id == QUARN_DEV_QA01_1589 || id == QUARN_DEV_QA04_37D2;
  // Always.
  pub[S(InitAdapterFunctions)] = Fn(_VekQuarnInitAdapterFunctions);
  pub[S(InitializeAdapter)] = Fn(_VekQuarnInitializeAdapter);
  pub[S(ReleaseAdapter)] = Fn(_VekQuarnReleaseAdapter);
  pub[S(StartAdapter)] = Fn(_VekQuarnStartAdapter);
  pub[S(StopAdapter)] = Fn(_VekQuarnStopAdapter);
  pub[S(ResetAdapter)] = Fn(_VekQuarnResetAdapter);
  pub[S(ResetAdapterEx)] = Fn(_VekQuarnResetAdapterEx);
  pub[S(ToggleAdapterLed)] = Fn(_VekQuarnToggleAdapterLed);
  pub[S(BlinkAdapterLed)] = Fn(_VekQuarnBlinkAdapterLeds);
  pub[S(BlinkAdapterLeds)] = Fn(_VekQuarnBlinkAdapterLeds);
  pub[S(GetAdapterFamily)] = Fn(_VekQuarnGetAdapterFamily);
  pub[S(GetRegisterSetAddress)] = Fn(_VekQuarnGetRegisterSetAddress);
  pub[S(ReadMacRegister32)] = Fn(_VekQuarnReadMacRegister32);
  pub[S(WriteMacRegister32)] = Fn(_VekQuarnWriteMacRegister32);
  pub[S(GetFirmwareStatus)] = Fn(_VekQuarnGetFirmwareStatus);
  pub[S(GetFirmwareVersion)] = Fn(_VekQuarnGetFirmwareVersion);
  pub[S(GetMsixMemorySize)] = Fn(_VekQuarnGetMsixMemorySize);
  pub[S(ReadMsixMemory32)] = Fn(_VekGenericReadMsixMemory32);
  pub[S(WriteMsixMemory32)] = Fn(_VekGenericWriteMsixMemory32);
  pub[S(GetQueueFromRDTable)] = Fn(_VekQuarnGetQueueFromRDTable);
  pub[S(GetLanPort)] = Fn(_VekQuarnGetLanPort);
  pub[S(ValidateImageForUpdate)] = Fn(_VekQuarnValidateImageForUpdate);
  pub[S(UnprotectFlash)] = Fn(_VekSerialFlashWriteStatusRegister);
  // Registers through PCI configuration space.
  if (f.csr) {
    pub[S(ReadMacRegister32)] = Fn(_VekGenericReadMacRegister32Pci);
    pub[S(WriteMacRegister32)] = Fn(_VekGenericWriteMacRegister32Pci);
    pub[S(IsPciCsrSupported)] = Fn(_VekQuarnIsPciCsrSupported);
  }
  // Set-up flags given, not driverless: the admin and control queues.
  if (f.stored != 0 && !f.driverless) {
    pub[S(InitializeAdminQ)] = Fn(_VekQuarnInitializeAdminQ);
    pub[S(ShutdownAdminQ)] = Fn(_VekQuarnShutdownAdminQ);
    pub[S(SendAdminQCmd)] = Fn(_VekQuarnSendAdminQCmd);
    pub[S(ClearSendAdminQ)] = Fn(_VekQuarnClearSendAdminQ);
    pub[S(ReceiveAdminQCmd)] = Fn(_VekQuarnReceiveAdminQCmd);
    pub[S(AddUdpTunnel)] = Fn(_VekQuarnAddUdpTunnel);
    pub[S(DelUdpTunnel)] = Fn(_VekQuarnDelUdpTunnel);
    pub[S(RunOemPostUpdate)] = Fn(_VekQuarnRunOemPostUpdate);
    pub[S(WriteNvmFeatureConfig)] = Fn(_VekQuarnWriteNvmFeatureConfig);
    pub[S(ReadNvmFeatureConfig)] = Fn(_VekQuarnReadNvmFeatureConfig);
    pub[S(WriteNvmImmediateFields)] = Fn(_VekQuarnWriteNvmImmediateFields);
    pub[S(ReadNvmImmediateFields)] = Fn(_VekQuarnReadNvmImmediateFields);
    pub[S(SendControlQCmd)] = Fn(_VekQuarnSendControlQCmd);
    pub[S(InitializeControlQ)] = Fn(_VekQuarnInitializeControlQ);
    pub[S(ShutdownControlQ)] = Fn(_VekQuarnShutdownControlQ);
    pub[S(ClearSendControlQ)] = Fn(_VekQuarnClearSendControlQ);
    pub[S(ReceiveControlQCmd)] = Fn(_VekQuarnReceiveControlQCmd);
    pub[S(IsControlQSupported)] = Fn(_VekQuarnIsControlQSupported);
  }
  // Driverless with the OS driver connected: the driver's NVM configuration forms.
  if (osDriver) {
    pub[S(WriteNvmFeatureConfig)] = Fn(_VekQuarnBaseDriverWriteNvmFeatureConfig);
    pub[S(ReadNvmFeatureConfig)] = Fn(_VekQuarnBaseDriverReadNvmFeatureConfig);
    pub[S(WriteNvmImmediateFields)] = Fn(_VekQuarnBaseDriverWriteNvmImmediateFields);
    pub[S(ReadNvmImmediateFields)] = Fn(_VekQuarnBaseDriverReadNvmImmediateFields);
    pub[S(RunOemPostUpdate)] = Fn(_VekQuarnRunOemPostUpdate);
  }
  // Always: PHY and I2C.
  pub[S(ReadPhyRegister16)] = Fn(_VekQuarnReadPhyRegister16);
  pub[S(WritePhyRegister16)] = Fn(_VekQuarnWritePhyRegister16);
  pub[S(ReadPhyRegister16Ex)] = Fn(_VekQuarnReadPhyRegister16Ex);
  pub[S(WritePhyRegister16Ex)] = Fn(_VekQuarnWritePhyRegister16Ex);
  pub[S(GetPhyId)] = Fn(_VekQuarnGetPhyId);
  pub[S(GetPhyAddress)] = Fn(_VekQuarnGetPhyAddress);
  pub[S(SetPhyAddress)] = Fn(_VekQuarnSetPhyAddress);
  pub[S(GetPhyFirmwareVersion)] = Fn(_VekAquantiaGetExternalPhyFirmwareVersion);
  pub[S(ReadI2CByte)] = Fn(_VekQuarnReadI2CByte);
  pub[S(ReadI2CEeprom8)] = Fn(_VekQuarnReadI2CEeprom8);
  pub[S(WriteI2CByte)] = Fn(_VekQuarnWriteI2CByte);
  pub[S(WriteI2CEeprom8)] = Fn(_VekQuarnWriteI2CEeprom8);
  pub[S(ReadI2CByteByMdioPort)] = Fn(_VekQuarnReadI2CByteByMdioPort);
  pub[S(ReadI2CCombined)] = Fn(_VekQuarnReadI2CCombined);
  pub[S(WriteI2CCombined)] = Fn(_VekQuarnWriteI2CCombined);
  pub[S(GetSfpType)] = Fn(_VekQuarnGetSfpType);
  pub[S(AcquirePhyFlashOwnership)] = Fn(_VekQuarnFakeAcquirePhyFlashOwnership);
  pub[S(ReleasePhyFlashOwnership)] = Fn(_VekQuarnFakeReleasePhyFlashOwnership);
  pub[S(AcquirePhyInterfaceOwnership)] = Fn(_VekQuarnAcquirePhyInterface);
  pub[S(ReleasePhyInterfaceOwnership)] = Fn(_VekQuarnReleasePhyInterface);
  // 0x37D1 and 0x37D3 with set-up flags: the PHY flash ownership.
  if (f.stored != 0 && (id == QUARN_DEV_QA04_37D1 || id == QUARN_DEV_QA04_37D3)) {
    pub[S(AcquirePhyFlashOwnership)] = Fn(_VekQuarnAcquirePhyFlashOwnership);
    pub[S(ReleasePhyFlashOwnership)] = Fn(_VekQuarnReleasePhyFlashOwnership);
  }
  // 0x1586, 0x1589: the LEDs through the external PHY.
  if (id == QUARN_DEV_QA01_1586 || id == QUARN_DEV_QA01_1589) {
    pub[S(BlinkAdapterLed)] = Fn(_VekQuarnBlinkAdapterExternalPhyLed);
    pub[S(BlinkAdapterLeds)] = Fn(_VekQuarnBlinkAdapterExternalPhyLed);
  }
  // 0x1586, 0x1589, 0x37D2: the PHY's flash.
  if (phyFlash) {
    pub[S(WritePhyFlash8)] = Fn(_VekQuarnWritePhyFlash8);
    pub[S(WritePhyFlash16)] = Fn(_VekWritePhyFlash16);
    pub[S(WritePhyFlash32)] = Fn(_VekWritePhyFlash32);
    pub[S(WritePhyFlashImage)] = Fn(_VekQuarnWritePhyFlashImage);
    pub[S(ReadPhyFlash8)] = Fn(_VekQuarnReadPhyFlash8);
    pub[S(ReadPhyFlash16)] = Fn(_VekReadPhyFlash16);
    pub[S(ReadPhyFlash32)] = Fn(_VekReadPhyFlash32);
    pub[S(ReadPhyFlashImage)] = Fn(_VekQuarnReadPhyFlashImage);
    pub[S(ErasePhyFlash)] = Fn(_VekQuarnErasePhyFlash);
    pub[S(GetPhyFlashInfo)] = Fn(_VekQuarnDetectPhyFlash);
    pub[S(AcquirePhyFlashOwnership)] = Fn(_VekQuarnAqantiaAcquirePhyFlashOwnership);
    pub[S(ReleasePhyFlashOwnership)] = Fn(_VekQuarnAqantiaReleasePhyFlashOwnership);
    pub[S(ResetPhy)] = Fn(_VekAquantiaQuarnResetPhy);
  }
  // 0x1589, 0x37D2: the qa07 PHY's firmware version.
  if (id == QUARN_DEV_QA01_1589 || id == QUARN_DEV_QA04_37D2) {
    pub[S(GetPhyFirmwareVersionEx)] = Fn(_VekQuarnQa07GetPhyFirmwareVersionEx);
    pub[S(GetPhyFirmwareVersionExString)] = Fn(_VekQuarnQa07GetPhyFirmwareVersionExString);
  }
  // 0x37D3: the retimer's EEPROM.
  if (id == QUARN_DEV_QA04_37D3) {
    pub[S(WritePhyEeprom8)] = Fn(_VekCortinaWritePhyEeprom8);
    pub[S(WritePhyEepromImage)] = Fn(_VekQuarnCortinaWritePhyEepromImage);
    pub[S(ReadPhyEeprom8)] = Fn(_VekCortinaReadPhyEeprom8);
    pub[S(ReadPhyEepromImage)] = Fn(_VekQuarnCortinaReadPhyEepromImage);
    pub[S(ErasePhyEeprom)] = Fn(_VekCortinaErasePhyEeprom);
    pub[S(GetPhyEepromInfo)] = Fn(_VekQuarnCortinaDetectI2CPhyEeprom);
    pub[S(GetPhyAddress)] = Fn(_VekCortinaGetI2CPhyAddress);
    pub[S(GetPhyFirmwareVersion)] = Fn(_VekCortinaGetPhyFirmwareVersion);
    pub[S(GetPhyFirmwareVersionEx)] = Fn(_VekCortinaGetPhyFirmwareVersionEx);
    pub[S(GetPhyFirmwareVersionExString)] = Fn(_VekCortinaGetPhyFirmwareVersionExString);
    pub[S(ReadPhyRegister16)] = Fn(_VekCortinaReadI2CPhyRegister16);
    pub[S(WritePhyRegister16)] = Fn(_VekCortinaWriteI2CPhyRegister16);
    pub[S(ReadPhyRegister16Ex)] = Fn(_VekQuarnCortinaReadPhyRegister16Ex);
    pub[S(WritePhyRegister16Ex)] = Fn(_VekQuarnCortinaWritePhyRegister16Ex);
    pub[S(AcquirePhyFlashOwnership)] = Fn(_VekQuarnAcquirePhyFlashOwnership);
    pub[S(ReleasePhyFlashOwnership)] = Fn(_VekQuarnReleasePhyFlashOwnership);
  }
  // second: the sideband registers.
  if (second) {
    pub[S(ReadSideBandRyvelRegister32)] = Fn(_VekQuarnReadSBRyvelRegister32);
    pub[S(WriteSideBandRyvelRegister32)] = Fn(_VekQuarnWriteSBRyvelRegister32);
  }
  // Always: the PHY-ID NVM.
  pub[S(IsPhyIdNvmSupported)] = Fn(_VekQuarnIsPhyIdNvmSupported);
  pub[S(WritePhyIdNvm8)] = Fn(_VekQuarnWritePhyIdNvm8);
  pub[S(ReadPhyIdNvm8)] = Fn(_VekQuarnReadPhyIdNvm8);
  pub[S(WritePhyIdNvmImage)] = Fn(_VekQuarnWritePhyIdNvmImage);
  pub[S(ReadPhyIdNvmImage)] = Fn(_VekQuarnReadPhyIdNvmImage);
  // The shadow RAM.
  if (nvm) {
    pub[S(GetEepromSize)] = Fn(_VekQuarnGetShadowRamSize);
    pub[S(GetEepromVersion)] = Fn(_VekQuarnGetEepromVersion);
    pub[S(IsEepromWordPointer)] = Fn(_VekQuarnIsShadowRamWordAPointer);
    pub[S(ReadMacAddressFromEeprom)] = Fn(_VekQuarnReadMacAddressFromEeprom);
    pub[S(WriteMacAddressToEeprom)] = Fn(_VekQuarnWriteMacAddressToEeprom);
    pub[S(WriteEepromImage)] = Fn(_VekQuarnWriteShadowRamImage);
    pub[S(WriteEepromImageToBuffer)] = Fn(_VekQuarnWriteShadowRamImageToBuffer);
    pub[S(WriteEepromImageKeepConfig)] = Fn(_VekQuarnWriteShadowRamImageKeepConfig);
    pub[S(WriteSharedEepromImage)] = Fn(_VekQuarnWriteSharedShadowRamImage);
    pub[S(ReadETrackId)] = Fn(_VekQuarnReadETrackId);
    pub[S(WriteETrackId)] = Fn(_VekQuarnWriteETrackId);
    pub[S(ReadPartNumberString)] = Fn(_VekQuarnReadPartNumberString);
    pub[S(WriteEeprom16)] = Fn(_VekQuarnWriteShadowRam16);
    pub[S(ReadEeprom16)] = Fn(_VekQuarnReadShadowRam16);
    pub[S(ReadEepromBuffer16)] = Fn(_VekQuarnReadShadowRamBuffer16);
    pub[S(ValidateEepromChecksum)] = Fn(_VekQuarnVerifyShadowRamSwChecksum);
    pub[S(CalculateEepromChecksum)] = Fn(_VekQuarnCalculateShadowRamSwChecksum);
    pub[S(ReadMacAddressFromEepromByIndex)] = Fn(_VekQuarnReadMacAddressByIndex);
  }
  // Blank NVM.
  if (nvm && f.flashMode == 1) {
    pub[S(WriteMacAddressToEepromByIndex)] = Fn(_VekQuarnBlankFlashWriteMacAddressByIndex);
    pub[S(UpdateEepromChecksum)] = Fn(_VekQuarnBlankFlashUpdateChecksum);
  }
  // Working NVM.
  if (nvm && f.flashMode != 1) {
    pub[S(WriteMacAddressToEepromByIndex)] = Fn(_VekQuarnWriteMacAddressByIndex);
    pub[S(UpdateEepromChecksum)] = Fn(_VekQuarnUpdateShadowRamSwChecksum);
  }
  // Through the OS driver.
  if (nvm && osDriver) {
    pub[S(ReadMacAddressFromEepromByIndex)] = Fn(_VekQuarnReadMacAddressByIndex);
    pub[S(CalculateEepromChecksum)] = Fn(_VekQuarnCalculateShadowRamSwChecksum);
    pub[S(WriteEeprom16)] = Fn(_VekQuarnBaseDriverWriteEeprom16);
    pub[S(ReadEeprom16)] = Fn(_VekQuarnBaseDriverReadEeprom16);
    pub[S(ReadEepromBuffer16)] = Fn(_VekQuarnBaseDriverReadEepromBuffer16);
    pub[S(UpdateEepromChecksum)] = Fn(_VekQuarnBaseDriverUpdateEepromChecksum);
    pub[S(WriteSharedEepromImage)] = Fn(_VekQuarnBaseDriverWriteSharedEepromImage);
    pub[S(VerifyNvm)] = Fn(_VekQuarnVerifyNvm);
    pub[S(VerifyNvmModule)] = Fn(_VekGenericVerifyNvmModule);
    pub[S(ValidateEepromChecksum)] = Fn(_VekQuarnBaseDriverVerifyShadowRamSwChecksum);
  }
  // Always.
  pub[S(GetFlashProgrammingMode)] = Fn(_VekQuarnGetFlashProgrammingMode);
  // The flash.
  if (flash) {
    pub[S(ReadFlash32)] = Fn(_VekQuarnReadFlash32);
    pub[S(ReadFlash16)] = Fn(_VekQuarnReadFlash16);
    pub[S(ReadFlash8)] = Fn(_VekQuarnReadFlash8);
    pub[S(ReadFlashImage)] = Fn(_VekQuarnReadFlashImage);
    pub[S(GetFlashSize)] = Fn(_VekQuarnGetFlashSize);
    pub[S(GetFlashChipId)] = Fn(_VekQuarnGetFlashChipId);
    pub[S(GetFlashInfoStructure)] = Fn(_VekQuarnGetFlashInfoStructure);
    pub[S(FlashWriteEnable)] = Fn(_VekFlswFlashWriteEnable);
    pub[S(FlashWriteDisable)] = Fn(_VekFlswFlashWriteDisable);
    pub[S(AcquireFlashOwnership)] = Fn(_VekQuarnAcquireFlashOwnership);
    pub[S(ReleaseFlashOwnership)] = Fn(_VekQuarnReleaseFlashOwnership);
    pub[S(VerifyFlash)] = Fn(_VekVerifyFlash);
    pub[S(IsAnvmSupported)] = Fn(_VekQuarnIsAnvmSupported);
  }
  // Raw writes on a blank NVM or a debug firmware, second.
  if (flash && raw && second) {
    pub[S(GetFlashSize)] = Fn(_VekQa05GetFlashSize);
    pub[S(EraseFlashImage)] = Fn(_VekQa05EraseFlashImage);
    pub[S(WriteFlashImage)] = Fn(_VekQa05WriteFlashImage);
    pub[S(WriteFlashImageEx)] = Fn(_VekQa05WriteFlashImageEx);
    pub[S(WriteSharedFlashImageEx)] = Fn(_VekQa05WriteFlashImageEx);
  }
  // Raw writes on a blank NVM or a debug firmware.
  if (flash && raw && !second) {
    pub[S(EraseFlashImage)] = Fn(_VekQuarnEraseFlashImage);
    pub[S(WriteFlashImage)] = Fn(_VekQuarnWriteFlashImage);
    pub[S(WriteFlashImageEx)] = Fn(_VekQuarnWriteFlashImageEx);
    pub[S(WriteSharedFlashImageEx)] = Fn(_VekQuarnWriteFlashImageEx);
    pub[S(WriteFlash32)] = Fn(_VekQuarnWriteFlash32);
    pub[S(WriteFlash16)] = Fn(_VekQuarnWriteFlash16);
    pub[S(WriteFlash8)] = Fn(_VekQuarnWriteFlash8);
    pub[S(EraseFlashRegion)] = Fn(_VekQuarnEraseFlashRegion);
    pub[S(WriteFlashRegion)] = Fn(_VekQuarnWriteFlashRegion);
    pub[S(WriteFlashRegionEx)] = Fn(_VekQuarnWriteFlashRegionEx);
  }
  // NVM modules on a working NVM.
  if (flash && f.flashMode != 1) {
    pub[S(IsFlashModuleSupported)] = Fn(_VekQuarnIsFlashModuleSupported);
    pub[S(IsFlashModuleSigned)] = Fn(_VekQuarnIsFlashModuleSigned);
    pub[S(GetFlashModuleSize)] = Fn(_VekQuarnGetFlashModuleSize);
    pub[S(GetFlashModuleSizeFromBuffer)] = Fn(_VekQuarnGetFlashModuleSizeFromBuffer);
    pub[S(GetModuleFromComboImage)] = Fn(_VekQuarnGetModuleFromComboImage);
    pub[S(GetFlashModulePointerOffset)] = Fn(_VekQuarnGetFlashModulePointerOffset);
    pub[S(GetFlashModuleOffset)] = Fn(_VekQuarnGetFlashModuleOffset);
    pub[S(ReadFlashModule)] = Fn(_VekQuarnReadFlashModule);
    pub[S(UpdateFlashModule)] = Fn(_VekQuarnUpdateFlashModule);
    pub[S(WriteSharedFlashImageEx)] = Fn(_VekQuarnWriteSharedFlashImageEx);
    pub[S(VerifyNvm)] = Fn(_VekQuarnVerifyNvm);
    pub[S(VerifyNvmModule)] = Fn(_VekGenericVerifyNvmModule);
  }
  // The flash through the OS driver.
  if (flash && osDriver) {
    pub[S(ReadFlash32)] = Fn(_VekQuarnBaseDriverReadFlash32);
    pub[S(ReadFlash16)] = Fn(_VekQuarnBaseDriverReadFlash16);
    pub[S(ReadFlash8)] = Fn(_VekQuarnBaseDriverReadFlash8);
    pub[S(ReadFlashImage)] = Fn(_VekQuarnBaseDriverReadFlashImage);
    pub[S(ReadFlashModule)] = Fn(_VekQuarnBaseDriverReadFlashModule);
    pub[S(UpdateFlashModule)] = Fn(_VekQuarnBaseDriverUpdateFlashModule);
    pub[S(VerifyNvm)] = Fn(_VekQuarnVerifyNvm);
    pub[S(VerifyNvmModule)] = Fn(_VekGenericVerifyNvmModule);
    pub[S(WriteSharedFlashImageEx)] = Fn(_VekQuarnWriteSharedFlashImageEx);
    pub[S(AcquireFlashOwnership)] = Fn(_VekQuarnBaseDriverAcquireFlashOwnership);
    pub[S(ReleaseFlashOwnership)] = Fn(_VekQuarnBaseDriverReleaseFlashOwnership);
  }
  if (flash && osDriver && second) {
    pub[S(GetFlashSize)] = Fn(_VekQa05BaseDriverDiscoverFlashSize);
  }
  if (flash && osDriver && !second) {
    pub[S(GetFlashSize)] = Fn(_VekQuarnBaseDriverGetFlashSize);
  }
  // Set-up flags given, not driverless: the alternate RAM.
  if (f.stored != 0 && !f.driverless) {
    pub[S(ReadAltRam32)] = Fn(_VekQuarnReadAltRam32);
    pub[S(ReadAltRam)] = Fn(_VekQuarnReadAltRam);
    pub[S(WriteAltRam32)] = Fn(_VekQuarnWriteAltRam32);
    pub[S(WriteAltRam)] = Fn(_VekQuarnWriteAltRam);
    pub[S(GetAltRamSize)] = Fn(_VekQuarnGetAltRamSize);
  }
  // Always: link, queues, traffic, features.
  pub[S(GetLinkState)] = Fn(_VekQuarnGetLinkState);
  pub[S(GetMediaType)] = Fn(_VekQuarnGetMediaType);
  pub[S(GetLinkMode)] = Fn(_VekQuarnGetLinkMode);
  pub[S(GetLinkCapabilities)] = Fn(_VekQuarnGetLinkCapabilities);
  pub[S(ResetLink)] = Fn(_VekQuarnResetLink);
  pub[S(SetLinkMode)] = Fn(_VekQuarnSetLinkMode);
  pub[S(GetSupportedLinkModes)] = Fn(_VekQuarnGetSupportedLinkMode);
  pub[S(GetLinkSettings)] = Fn(_VekQuarnGetLinkSettings);
  pub[S(HasLinkChanged)] = Fn(_VekQuarnHasLinkChanged);
  pub[S(SetPromiscuousMode)] = Fn(_VekQuarnSetPromiscuousMode);
  pub[S(GetSupportedPhysicalLayerType)] = Fn(_VekQuarnGetSupportedPhyLayerType);
  pub[S(SetLineLoopback)] = Fn(_VekQuarnSetLineLoopback);
  pub[S(ReadAdapterMacAddress)] = Fn(_VekQuarnReadAdapterMacAddress);
  pub[S(SetMacAddress)] = Fn(_VekQuarnSetMacAddress);
  pub[S(SetStoreBadPacket)] = Fn(_VekQuarnSetStoreBadPacket);
  pub[S(AllocateTransmitResources)] = Fn(_VekQuarnAllocateTransmitResources);
  pub[S(AllocateReceiveResources)] = Fn(_VekQuarnAllocateReceiveResources);
  pub[S(FreeTransmitResources)] = Fn(_VekQuarnFreeTransmitResources);
  pub[S(FreeReceiveResources)] = Fn(_VekQuarnFreeReceiveResources);
  pub[S(ReleaseReceiveResourcesPerQueue)] = Fn(_VekQuarnFreeReceiveResourcesPerQueue);
  pub[S(MoveAndSetupRxResourcesToQueue)] = Fn(_VekQuarnMoveAndSetupRxResourcesToQueue);
  pub[S(GetTxResourceAllocationAmount)] = Fn(_VekQuarnGetTxResourceAllocationAmount);
  pub[S(GetRxResourceAllocationAmount)] = Fn(_VekQuarnGetRxResourceAllocationAmount);
  pub[S(GetTransmitResourceCountOnQueue)] = Fn(_VekGetTransmitResourceCountOnQueue);
  pub[S(GetReceiveResourceCountOnQueue)] = Fn(_VekQuarnGetReceiveResourceCountOnQueue);
  pub[S(GetTransmitDescriptorCountOnQueue)] = Fn(_VekQuarnGetTransmitDescriptorCountOnQueue);
  pub[S(GetTxQueueCount)] = Fn(_VekQuarnGetTxQueueCount);
  pub[S(GetRxQueueCount)] = Fn(_VekQuarnGetRxQueueCount);
  pub[S(GetCurrentTxQueue)] = Fn(_VekQuarnGetCurrentTxQueue);
  pub[S(GetCurrentRxQueue)] = Fn(_VekQuarnGetCurrentRxQueue);
  pub[S(SetCurrentTxQueue)] = Fn(_VekQuarnSetCurrentTxQueue);
  pub[S(SetCurrentRxQueue)] = Fn(_VekQuarnSetCurrentRxQueue);
  pub[S(DisableRxQueue)] = Fn(_VekQuarnDisableRxQueue);
  pub[S(IsQueueEnabled)] = Fn(_VekQuarnIsQueueEnabled);
  pub[S(GetTxControlStructure)] = Fn(_VekQuarnGetTxControlStructure);
  pub[S(GetRxControlStructure)] = Fn(_VekQuarnGetRxControlStructure);
  pub[S(GetTxControlStructureForQueue)] = Fn(_VekQuarnGetTxControlStructureForQueue);
  pub[S(GetRxControlStructureForQueue)] = Fn(_VekQuarnGetRxControlStructureForQueue);
  pub[S(SetTransmitUnit)] = Fn(_VekQuarnSetTransmitUnit);
  pub[S(SetReceiveUnit)] = Fn(_VekQuarnSetReceiveUnit);
  pub[S(GetAdapterStatistics)] = Fn(_VekQuarnGetAdapterStatistics);
  pub[S(UpdateTxRxStatistics)] = Fn(_VekQuarnUpdateTxRxStatistics);
  pub[S(ClearAdapterStatistics)] = Fn(_VekQuarnClearAdapterStatistics);
  pub[S(GetHwStatFailures)] = Fn(_VekQuarnGetHwStatFailures);
  pub[S(UpdatePacketContextInfo)] = Fn(_VekQuarnUpdatePacketContextInfo);
  pub[S(LoadPackets)] = Fn(_VekQuarnLoadPackets);
  pub[S(TransmitPackets)] = Fn(_VekQuarnTransmitPackets);
  pub[S(TransmitDataOnQueue)] = Fn(_VekQuarnTransmitDataOnQueue);
  pub[S(TransmitDescriptorOnQueue)] = Fn(_VekQuarnTransmitDescriptorOnQueue);
  pub[S(TransmitDataOnQueueAndConfirm)] = Fn(_VekQuarnTransmitDataOnQueueAndConfirm);
  pub[S(TransmitDataAndDescriptorOnQueue)] = Fn(_VekQuarnTransmitDataAndDescriptorOnQueue);
  pub[S(TransmitDataAndDescOnQueueAndConfirm)] = Fn(_VekQuarnTransmitDataAndDescOnQueueAndConfirm);
  pub[S(ReceiveDataOnQueue)] = Fn(_VekQuarnReceiveDataOnQueue);
  pub[S(ReceiveDataAndDescriptorOnQueue)] = Fn(_VekQuarnReceiveDataAndDescriptorOnQueue);
  pub[S(GetMaxPacketSize)] = Fn(_VekQuarnCalculateMaxPacketSize);
  pub[S(SetRxDescriptorType)] = Fn(_VekQuarnSetRxDescriptorType);
  pub[S(GetRxDescriptorType)] = Fn(_VekQuarnGetRxDescriptorType);
  pub[S(GetSupportedResourceMethods)] = Fn(_VekQuarnGetSupportedResourceMethods);
  pub[S(SetResourceCalculationMethod)] = Fn(_VekQuarnSetResourceCalculationMethod);
  pub[S(SetOffloadMode)] = Fn(_VekQuarnSetOffloadMode);
  pub[S(InitializeOffloadCapabilities)] = Fn(_VekQuarnInitOffloadCapabilities);
  pub[S(IsVlanIdEnabled)] = Fn(_VekQuarnIsVlanIdEnabled);
  pub[S(SetupVlanFiltering)] = Fn(_VekQuarnSetupVlanFiltering);
  pub[S(IsRscCapable)] = Fn(_VekQuarnIsRscCapable);
  pub[S(GetFilterCount)] = Fn(_VekQuarnGetFilterCount);
  pub[S(EnableEth2FilterRx)] = Fn(_VekQuarnEnableEth2FilterRx);
  pub[S(GetRssHwSpecs)] = Fn(_VekQuarnGetRssHwSpecs);
  pub[S(ConfigureRssForTest)] = Fn(_VekQuarnSetupRss);
  pub[S(TimesyncGetSystemTime)] = Fn(_VekQuarnTimesyncGetSystemTime);
  pub[S(TimesyncGetTxPacketTimestamp)] = Fn(_VekQuarnTimesyncGetTxPacketTimestamp);
  pub[S(TimesyncGetRxPacketTimestamp)] = Fn(_VekQuarnTimesyncGetRxPacketTimestamp);
  pub[S(TimesyncClearTxPacketTimestamp)] = Fn(_VekQuarnTimesyncClearTxPacketTimestamp);
  pub[S(TimesyncClearRxPacketTimestamp)] = Fn(_VekQuarnTimesyncClearRxPacketTimestamp);
  pub[S(TimesyncAdjustForClockRateError)] = Fn(_VekQuarnTimesyncAdjustForClockRateError);
  pub[S(TimesyncSetupSystemTimer)] = Fn(_VekQuarnTimesyncSetupSystemTimer);
  pub[S(TimesyncWriteTimeAdjustment)] = Fn(_VekQuarnTimesyncWriteTimeAdjustment);
  pub[S(GetMsiCapabilities)] = Fn(_VekGenericGetMsiCapabilities);
  pub[S(GetMsiXCapabilities)] = Fn(_VekGenericGetMsiXCapabilities);
  pub[S(GetAdapterMsiXInterruptMask)] = Fn(_VekQuarnGetAdapterMsiXInterruptMask);
  pub[S(EnableRxFcoeFiltering)] = Fn(_VekQuarnEnableRxFcoeFiltering);
  pub[S(SetWakeUpFilters)] = Fn(_VekQuarnSetWakeUpFilters);
  pub[S(ClearWakeUpStatus)] = Fn(_VekQuarnClearWakeUpStatus);
  pub[S(GetWakeUpStatus)] = Fn(_VekQuarnGetWakeUpStatus);
  pub[S(SetHwDceArbiterConfiguration)] = Fn(_VekQuarnSetHwDcbArbiterConfiguration);
  pub[S(CheckOverheating)] = Fn(_VekQuarnCheckOverheating);
  // Always: the private table.
  priv[P(EnableQueue)] = Fn(_VekQuarnEnableQueue);
  priv[P(DisableQueue)] = Fn(_VekQuarnDisableQueue);
  priv[P(VfInitializeAdapter)] = Fn(_VekQuarnVfInitializeAdapter);
  priv[P(VfReleaseAdapter)] = Fn(_VekQuarnVfReleaseAdapter);
  priv[P(VfInitializeAdminQ)] = Fn(_VekQuarnVfInitializeAdminQ);
  priv[P(VfShutdownAdminQ)] = Fn(_VekQuarnVfShutdownAdminQ);
  priv[P(VfClearSendAdminQ)] = Fn(_VekQuarnVfClearSendAdminQ);
  priv[P(VfSendMessageToPf)] = Fn(_VekQuarnVfSendMessageToPf);
  priv[P(VfReceiveMessageFromVf)] = Fn(_VekQuarnVfReceiveMessageFromVf);
  priv[P(VfSendMessageToVf)] = Fn(_VekQuarnVfSendMessageToVf);
  priv[P(VfReceiveMessageFromPf)] = Fn(_VekQuarnVfReceiveMessageFromPf);
  priv[P(VfGetCurrentTxQueue)] = Fn(_VekQuarnVfGetCurrentTxQueue);
  priv[P(VfGetCurrentRxQueue)] = Fn(_VekQuarnVfGetCurrentRxQueue);
  priv[P(VfReset)] = Fn(_VekQuarnVfReset);
  priv[P(VfEnableQueue)] = Fn(_VekQuarnVfEnableQueue);
  priv[P(VfDisableQueue)] = Fn(_VekQuarnVfDisableQueue);
  priv[P(VfAllocateTransmitResources)] = Fn(_VekQuarnVfAllocateTransmitResources);
  priv[P(VfAllocateTransmitResourcesPerQueue)] = Fn(_VekQuarnVfAllocateTransmitResourcesPerQueue);
  priv[P(VfAllocateReceiveResources)] = Fn(_VekQuarnVfAllocateReceiveResources);
  priv[P(VfAllocateReceiveResourcesPerQueue)] = Fn(_VekQuarnVfAllocateReceiveResourcesPerQueue);
  priv[P(VfFreeTransmitResources)] = Fn(_VekQuarnVfFreeTransmitResources);
  priv[P(VfFreeTransmitResourcesPerQueue)] = Fn(_VekQuarnVfFreeTransmitResourcesPerQueue);
  priv[P(VfFreeReceiveResources)] = Fn(_VekQuarnVfFreeReceiveResources);
  priv[P(VfFreeReceiveResourcesPerQueue)] = Fn(_VekQuarnVfFreeReceiveResourcesPerQueue);
  priv[P(GetOriginalETrackIdOffset)] = Fn(_VekQuarnGetOriginalETrackIdOffset);
  priv[P(PreserveFeatureConfig)] = Fn(_VekQuarnPreserveFeatureConfig);
  // 0x158A, 0x158B: the qa08 PHY.
  if (id == QUARN_DEV_QA01_158A || id == QUARN_DEV_QA01_158B) {
    pub[S(ResetPhy)] = Fn(_VekQuarnQa08ResetPhy);
    pub[S(UploadPhyFirmwareModule)] = Fn(_VekQuarnQa08UploadFirmwareModule);
    pub[S(ReadThermalData)] = Fn(_VekQuarnQa08ReadThermalData);
    pub[S(SetLineLoopback)] = Fn(_VekQuarnQa08SetLineLoopback);
    pub[S(GetFecModeFromPhy)] = Fn(_VekQuarnQa08GetFecMode);
    pub[S(SetFecModeToPhy)] = Fn(_VekQuarnQa08SetFecMode);
    pub[S(GetPhyEepromInfo)] = Fn(_VekQuarnQa08DetectPhyEeprom);
    pub[S(ReadPhyEeprom8)] = Fn(_VekQuarnQa08ReadPhyEeprom8);
    pub[S(WritePhyEeprom8)] = Fn(_VekQuarnQa08WritePhyEeprom8);
    pub[S(ReadPhyEepromImage)] = Fn(_VekQuarnQa08ReadPhyEepromImage);
    pub[S(WritePhyEepromImage)] = Fn(_VekQuarnQa08WritePhyEepromImage);
    pub[S(AcquirePhyFlashOwnership)] = Fn(_VekQuarnQa08PrepareEepromAccess);
    pub[S(ReleasePhyFlashOwnership)] = Fn(_VekQuarnQa08ReleaseEepromAccess);
    pub[S(ErasePhyEeprom)] = Fn(_VekQuarnQa08ErasePhyEeprom);
    pub[S(GetPhyFirmwareVersionEx)] = Fn(_VekQuarnQa08GetFirmwareVersionEx);
    pub[S(GetPhyFirmwareVersionExString)] = Fn(_VekQuarnQa08GetFirmwareVersionExString);
    pub[S(GetFecMode)] = Fn(_VekQuarnGetFecMode);
    pub[S(GetFecCapabilities)] = Fn(_VekQuarnGetFecCapabilities);
    pub[S(SetFecMode)] = Fn(_VekQuarnSetFecMode);
  }
}

void ExpectGolden(AdapterStructure* adapter) {
  GoldenTable pub;
  GoldenTable priv;
  // The open fills the table before it knows the NVM's state and the
  // firmware, and again after; a fill never empties a slot.
  const Facts last = FactsOf(adapter);
  Facts first = last;
  first.flashMode = 0;
  first.debug = false;
  Golden(first, &pub, &priv);
  Golden(last, &pub, &priv);
  test_support::ExpectTable(adapter, pub);
  ASSERT_NE(adapter->PrivateFunctions, nullptr);
  const AnyFn* privates = reinterpret_cast<const AnyFn*>(adapter->PrivateFunctions);
  for (int slot = 0; slot < static_cast<int>(VEK_PRIVATE_SLOT_COUNT); ++slot) {
    auto it = priv.find(slot);
    EXPECT_EQ(privates[slot], it != priv.end() ? it->second : nullptr) << "private slot " << slot;
  }
}

constexpr uint32_t kNvmFlash = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | kNvmFlash | VEK_ADAPTER_INIT_STOP_OS_DRIVER;

class QuarnGoldenTable : public QuarnAdapterTest {};

TEST_F(QuarnGoldenTable, EveryPresetAndFlagSetHasTheGoldenTable) {
  const uint32_t flagSets[] = {0, kNvmFlash, kAll, VEK_ADAPTER_INIT_CSR_WINDOW,
                               VEK_ADAPTER_INIT_CSR_WINDOW | kNvmFlash};
  int opened = 0;
  for (const auto& preset : emu::QuarnPresets()) {
    for (uint32_t flags : flagSets) {
      SCOPED_TRACE(testing::Message() << preset.first << " flags 0x" << std::hex << flags);
      emu::QuarnControllerConfig config;
      ASSERT_TRUE(emu::QuarnPreset(preset.first, &config));
      // A preset that refuses a flag set leaves no table to compare.
      if (Open(config, flags) != VEK_SUCCESS) continue;
      ++opened;
      ExpectGolden(_VekHandleToStructurePtr(handle));
      Stop();
    }
  }
  EXPECT_GE(opened, 60);
}

// Through the OS driver: the driver's NVM and flash forms, no admin queue of
// the library's own.
TEST(QuarnGoldenTableDriverless, TheDriversFormsFillTheTable) {
  for (const char* preset : {"qa01", "qa05"}) {
    SCOPED_TRACE(preset);
    emu::EmulatedPlatform platform;
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", {}, &error)) << error;
    emu::QuarnControllerConfig config;
    ASSERT_TRUE(emu::QuarnPreset(preset, &config));
    config.address = Address(0x3B, 0, 0);
    std::shared_ptr<emu::QuarnController> quarn = emu::AddQuarnAdapter(platform, config);
    emu::NetInterface netif;
    netif.name = "eth5";
    netif.function = config.address;
    netif.driver = "qdrv";
    emu::OsNetDriver::Of(platform)->AddInterface(netif);
    emu::EmulatorSession session(platform);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    VekAdapterHandle handle = nullptr;
    ASSERT_EQ(VekInitializeAdapter(Location(0x3B, 0, 0), nullptr, &handle, kNvmFlash), VEK_SUCCESS);
    ASSERT_TRUE(QuarnDriverConnected(handle));
    ExpectGolden(_VekHandleToStructurePtr(handle));
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    VekExitOs();
  }
}

}  // namespace
}  // namespace vektest
