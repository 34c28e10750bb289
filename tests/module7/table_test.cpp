// The operation table an opened adapter ends up with, for every preset and
// set-up flag, against a golden list: the slots by set-up flag, flash
// programming mode and flash window.

#include <map>

#include "tests/module7/brisa_fixture.h"
#include "tests/support/operation_table.h"

namespace brisatest {
namespace {

using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)

GoldenTable Golden(const AdapterStructure* a, uint32_t flags, uint32_t mode) {
  GoldenTable out;
  out[S(InitAdapterFunctions)] = Fn(_VekBrisaInitAdapterFunctions);
  out[S(InitializeAdapter)] = Fn(_VekBrisaInitializeAdapter);
  out[S(ReleaseAdapter)] = Fn(_VekBrisaReleaseAdapter);
  out[S(StartAdapter)] = Fn(_VekBrisaStartAdapter);
  out[S(StopAdapter)] = Fn(_VekBrisaStopAdapter);
  out[S(ResetAdapter)] = Fn(_VekBrisaResetAdapter);
  out[S(GetAdapterFamily)] = Fn(_VekBrisaGetAdapterFamily);
  out[S(GetRegisterSetAddress)] = Fn(_VekBrisaGetRegisterSetAddress);
  out[S(ReadMacRegister32)] = Fn(_VekBrisaReadMacRegister32);
  out[S(WriteMacRegister32)] = Fn(_VekBrisaWriteMacRegister32);
  out[S(SetInterrupts)] = Fn(_VekBrisaSetInterrupts);
  out[S(ReadMsixMemory32)] = Fn(_VekGenericReadMsixMemory32);
  out[S(WriteMsixMemory32)] = Fn(_VekGenericWriteMsixMemory32);

  if ((flags & 0xF0000000u) != 0) {
    out[S(InitializeAdminQ)] = Fn(_VekBrisaInitializeAdminQ);
    out[S(ShutdownAdminQ)] = Fn(_VekBrisaShutdownAdminQ);
    out[S(SendAdminQCmd)] = Fn(_VekBrisaSendAdminQCmd);
    out[S(ClearSendAdminQ)] = Fn(_VekBrisaClearSendAdminQ);
    out[S(ReceiveAdminQCmd)] = Fn(_VekBrisaReceiveAdminQCmd);
    out[S(InitializeControlQ)] = Fn(_VekBrisaInitializeControlQ);
    out[S(ShutdownControlQ)] = Fn(_VekBrisaShutdownControlQ);
    out[S(SendControlQCmd)] = Fn(_VekBrisaSendControlQCmd);
    out[S(ClearSendControlQ)] = Fn(_VekBrisaClearSendControlQ);
    out[S(ReceiveControlQCmd)] = Fn(_VekBrisaReceiveControlQCmd);
    out[S(IsControlQSupported)] = Fn(_VekBrisaIsControlQSupported);
  }

  if ((flags & VEK_ADAPTER_INIT_NVM) != 0) {
    out[S(GetEepromSize)] = Fn(_VekBrisaGetShadowRamSize);
    out[S(UpdateEepromChecksum)] = Fn(_VekBrisaUpdateShadowRamSwChecksum);
    out[S(GetEepromVersion)] = Fn(_VekBrisaGetEepromVersion);
    out[S(IsEepromWordPointer)] = Fn(_VekBrisaIsShadowRamWordAPointer);
    out[S(ReadETrackId)] = Fn(_VekBrisaReadETrackId);
    out[S(WriteETrackId)] = Fn(_VekBrisaWriteETrackId);
    out[S(ReadPartNumberString)] = Fn(_VekBrisaReadPartNumberString);
    out[S(WriteEeprom16)] = Fn(_VekBrisaWriteShadowRam16);
    out[S(ReadEeprom16)] = Fn(_VekBrisaReadShadowRam16);
    out[S(ReadEepromBuffer16)] = Fn(_VekBrisaReadShadowRamBuffer16);
    out[S(ValidateEepromChecksum)] = Fn(_VekBrisaVerifyShadowRamSwChecksum);
    out[S(CalculateEepromChecksum)] = Fn(_VekBrisaCalculateShadowRamSwChecksum);
    out[S(WriteEepromImage)] = Fn(_VekBrisaWriteShadowRamImage);
    out[S(WriteSharedEepromImage)] = Fn(_VekBrisaWriteSharedShadowRamImage);
    out[S(ReadMacAddressFromEeprom)] = Fn(_VekBrisaReadMacAddressFromEeprom);
    out[S(ReadMacAddressFromEepromByIndex)] = Fn(_VekBrisaReadMacAddressByIndex);
    out[S(WriteMacAddressToEeprom)] = Fn(_VekBrisaWriteMacAddressToEeprom);
    if (mode == BRISA_FLASH_MODE_BLANK) {
      out[S(WriteMacAddressToEepromByIndex)] = Fn(_VekBrisaSpiWriteMacAddressByIndex);
      out[S(UpdateEepromChecksum)] = Fn(_VekBrisaSpiUpdateChecksum);
    } else {
      out[S(UpdateEepromChecksum)] = Fn(_VekBrisaUpdateShadowRamSwChecksum);
      out[S(WriteMacAddressToEepromByIndex)] = Fn(_VekBrisaWriteMacAddressByIndex);
    }
  }

  out[S(GetFlashProgrammingMode)] = Fn(_VekBrisaGetFlashProgrammingMode);

  if ((flags & VEK_ADAPTER_INIT_FLASH) != 0) {
    bool spi_mode = mode == BRISA_FLASH_MODE_BLANK || mode == BRISA_FLASH_MODE_SPI;
    out[S(AcquireFlashOwnership)] = Fn(_VekBrisaAcquireFlashOwnership);
    out[S(ReleaseFlashOwnership)] = Fn(_VekBrisaReleaseFlashOwnership);
    out[S(ReadFlashImage)] = Fn(_VekBrisaReadFlashImage);
    if (a->Flash.FlashWindow != 0) {
      out[S(ReadFlash32)] = Fn(VekMemReadFlash32);
      out[S(ReadFlash16)] = Fn(VekMemReadFlash16);
      out[S(ReadFlash8)] = Fn(VekMemReadFlash8);
    } else if (spi_mode) {
      out[S(ReadFlash32)] = Fn(_VekBrisaSpiReadFlash32);
      out[S(ReadFlash16)] = Fn(_VekBrisaSpiReadFlash16);
      out[S(ReadFlash8)] = Fn(_VekBrisaSpiReadFlash8);
    } else {
      out[S(ReadFlash32)] = Fn(_VekBrisaReadFlash32);
      out[S(ReadFlash16)] = Fn(_VekBrisaReadFlash16);
      out[S(ReadFlash8)] = Fn(_VekBrisaReadFlash8);
    }
    if (spi_mode) {
      out[S(GetFlashSize)] = Fn(_VekBrisaSpiGetFlashSize);
      out[S(EraseFlashImage)] = Fn(_VekBrisaSpiEraseFlashImage);
      out[S(WriteFlashImage)] = Fn(_VekBrisaSpiWriteFlashImage);
      out[S(WriteFlashImageEx)] = Fn(_VekBrisaSpiWriteFlashImageEx);
    }
    if (mode == BRISA_FLASH_MODE_NORMAL || mode == BRISA_FLASH_MODE_SPI) {
      out[S(IsFlashModuleSupported)] = Fn(_VekBrisaIsFlashModuleSupported);
      out[S(GetFlashModuleSize)] = Fn(_VekBrisaGetFlashModuleSize);
      out[S(GetFlashModuleSizeFromBuffer)] = Fn(_VekBrisaGetFlashModuleSizeFromBuffer);
      out[S(GetModuleFromComboImage)] = Fn(_VekBrisaGetModuleFromComboImage);
      out[S(GetFlashModulePointerOffset)] = Fn(_VekBrisaGetFlashModulePointerOffset);
      out[S(GetFlashModuleOffset)] = Fn(_VekBrisaGetFlashModuleOffset);
      out[S(ReadFlashModule)] = Fn(_VekBrisaReadFlashModule);
      out[S(UpdateFlashModule)] = Fn(_VekBrisaUpdateFlashModule);
      out[S(WriteSharedFlashImageEx)] = Fn(_VekBrisaWriteSharedFlashImageEx);
      out[S(VerifyNvm)] = Fn(_VekBrisaVerifyNvm);
      out[S(VerifyNvmModule)] = Fn(_VekGenericVerifyNvmModule);
    }
  }

  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    out[S(SetMacAddress)] = Fn(_VekBrisaSetMacAddress);
    out[S(GetMaxPacketSize)] = Fn(_VekBrisaCalculateMaxPacketSize);
    out[S(GetLinkCapabilities)] = Fn(_VekBrisaGetLinkCapabilities);
    out[S(ReadAdapterMacAddress)] = Fn(_VekBrisaReadAdapterMacAddress);
    out[S(AllocateTransmitResources)] = Fn(_VekBrisaAllocateTransmitResources);
    out[S(AllocateReceiveResources)] = Fn(_VekBrisaAllocateReceiveResources);
    out[S(FreeTransmitResources)] = Fn(_VekBrisaFreeTransmitResources);
    out[S(FreeReceiveResources)] = Fn(_VekBrisaFreeReceiveResources);
    out[S(ReleaseReceiveResourcesPerQueue)] = Fn(_VekBrisaFreeReceiveResourcesPerQueue);
    out[S(DisableRxQueue)] = Fn(_VekBrisaDisableRxQueue);
    out[S(SetTransmitUnit)] = Fn(_VekBrisaSetTransmitUnit);
    out[S(SetReceiveUnit)] = Fn(_VekBrisaSetReceiveUnit);
    out[S(TransmitDataOnQueue)] = Fn(_VekBrisaTransmitDataOnQueue);
    out[S(TransmitDataOnQueueAndConfirm)] = Fn(_VekBrisaTransmitDataOnQueueAndConfirm);
    out[S(TransmitDataAndDescOnQueueAndConfirm)] =
        Fn(_VekBrisaTransmitDataAndDescOnQueueAndConfirm);
    out[S(TransmitDescriptorOnQueue)] = Fn(_VekBrisaTransmitDescriptorOnQueue);
    out[S(ReceiveDataOnQueue)] = Fn(_VekBrisaReceiveDataOnQueue);
    out[S(ReceiveDataAndDescriptorOnQueue)] = Fn(_VekBrisaReceiveDataAndDescriptorOnQueue);
    out[S(GetReceiveResourceCountOnQueue)] = Fn(_VekBrisaGetReceiveResourceCountOnQueue);
    out[S(TransmitDataAndDescriptorOnQueue)] = Fn(_VekBrisaTransmitDataAndDescriptorOnQueue);
    out[S(SetRxDescriptorType)] = Fn(_VekBrisaSetRxDescriptorType);
    out[S(GetRxDescriptorType)] = Fn(_VekBrisaGetRxDescriptorType);
    out[S(SetResourceCalculationMethod)] = Fn(_VekBrisaSetResourceCalculationMethod);
    out[S(GetSupportedResourceMethods)] = Fn(_VekBrisaGetSupportedResourceMethods);
    out[S(GetAdapterStatistics)] = Fn(_VekBrisaGetAdapterStatistics);
    out[S(ClearAdapterStatistics)] = Fn(_VekBrisaClearAdapterStatistics);
    out[S(UpdateTxRxStatistics)] = Fn(_VekBrisaUpdateTxRxStatistics);
    out[S(GetRxControlStructure)] = Fn(_VekBrisaGetRxControlStructure);
    out[S(GetRxControlStructureForQueue)] = Fn(_VekBrisaGetRxControlStructureForQueue);
    out[S(GetTxControlStructure)] = Fn(_VekBrisaGetTxControlStructure);
    out[S(GetTxControlStructureForQueue)] = Fn(_VekBrisaGetTxControlStructureForQueue);
    out[S(SetCurrentTxQueue)] = Fn(_VekBrisaSetCurrentTxQueue);
    out[S(SetCurrentRxQueue)] = Fn(_VekBrisaSetCurrentRxQueue);
    out[S(GetCurrentTxQueue)] = Fn(_VekBrisaGetCurrentTxQueue);
    out[S(GetCurrentRxQueue)] = Fn(_VekBrisaGetCurrentRxQueue);
    out[S(GetTxQueueCount)] = Fn(_VekBrisaGetTxQueueCount);
    out[S(GetRxQueueCount)] = Fn(_VekBrisaGetRxQueueCount);
    out[S(IsQueueEnabled)] = Fn(_VekBrisaIsQueueEnabled);
    out[S(GetTxResourceAllocationAmount)] = Fn(_VekBrisaGetTxResourceAllocationAmount);
    out[S(GetRxResourceAllocationAmount)] = Fn(_VekBrisaGetRxResourceAllocationAmount);
    out[S(LoadPackets)] = Fn(_VekBrisaLoadPackets);
    out[S(TransmitPackets)] = Fn(_VekBrisaTransmitPackets);
    out[S(GetTransmitDescriptorCountOnQueue)] = Fn(_VekBrisaGetTransmitDescriptorCountOnQueueWb);
    out[S(SetPromiscuousMode)] = Fn(_VekBrisaSetPromiscuousMode);
    out[S(GetTransmitResourceCountOnQueue)] = Fn(_VekGetTransmitResourceCountOnQueue);
    out[S(GetLinkMode)] = Fn(_VekBrisaGetLinkMode);
    out[S(GetMediaType)] = Fn(_VekBrisaGetMediaType);
  }

  out[S(ResetLink)] = Fn(_VekBrisaResetLink);
  out[S(GetLinkState)] = Fn(_VekBrisaGetLinkState);
  out[S(ReadPhyRegister16)] = Fn(_VekBrisaReadPhyRegister16);
  out[S(ReadPhyRegister16Ex)] = Fn(_VekBrisaReadPhyRegister16Ex);
  out[S(WritePhyRegister16)] = Fn(_VekBrisaWritePhyRegister16);
  out[S(WritePhyRegister16Ex)] = Fn(_VekBrisaWritePhyRegister16Ex);
  return out;
}

TEST_F(BrisaTest, EveryOpenTableEqualsTheGoldenList) {
  const uint32_t flagSets[] = {kFullFlags, kNoTxRx, VEK_ADAPTER_INIT_NVM, VEK_ADAPTER_INIT_FLASH,
                               0};
  int opened = 0;
  for (const std::string& name : emu::BrisaPresetNames()) {
    for (uint32_t flags : flagSets) {
      SCOPED_TRACE(testing::Message() << name << " flags 0x" << std::hex << flags);
      config = PresetConfig(name);
      Start();
      // A preset that refuses a flag set (the blank flash's NVM alone, a
      // controller without queues) leaves no table to compare.
      if (Open(flags) != VEK_SUCCESS) {
        Stop();
        continue;
      }
      ++opened;
      uint32_t mode = _VekBrisaGetFlashProgrammingMode(handle);
      test_support::ExpectTable(Adapter(), Golden(Adapter(), flags, mode));
      Stop();
    }
  }
  EXPECT_GE(opened, 10);
}

}  // namespace
}  // namespace brisatest
