// The operation table an opened adapter ends up with, physical or virtual
// function, against a golden list, and the private slot beside it.

#include "tests/module6/sulto_fixture.h"
#include "tests/support/operation_table.h"

namespace sultotest {
namespace {

using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)

GoldenTable Golden() {
  return {
      {S(InitializeAdapter), Fn(_VekSultoInitializeAdapter)},
      {S(ReleaseAdapter), Fn(_VekSultoReleaseAdapter)},
      {S(StartAdapter), Fn(_VekSultoStartAdapter)},
      {S(StopAdapter), Fn(_VekSultoStopAdapter)},
      {S(ResetAdapter), Fn(_VekSultoResetAdapter)},
      {S(InitAdapterFunctions), Fn(_VekSultoInitAdapterFunctions)},
      {S(GetRegisterSetAddress), Fn(_VekSultoGetRegisterSetAddress)},
      {S(ReadMacRegister32), Fn(_VekSultoReadMacRegister32)},
      {S(WriteMacRegister32), Fn(_VekSultoWriteMacRegister32)},
      {S(ResetPhy), Fn(_VekSultoResetPhy)},
      {S(GetPhyId), Fn(_VekSultoGetPhyId)},
      {S(SetInterrupts), Fn(_VekSultoSetInterrupts)},
      {S(SetPromiscuousMode), Fn(_VekSultoSetPromiscuousMode)},
      {S(GetMsixMemorySize), Fn(_VekSultoGetMsixMemorySize)},
      {S(GetAdapterMsiXInterruptMask), Fn(_VekSultoGetAdapterMsiXInterruptMask)},
      {S(GetAdapterFamily), Fn(_VekSultoGetAdapterFamily)},
      {S(GetPepNumber), Fn(_VekSultoGetPepNumber)},
      {S(ReadPepNumber), Fn(_VekSultoReadPepNumber)},
      {S(ResetLink), Fn(_VekSultoResetLink)},
      {S(GetLinkState), Fn(_VekSultoGetLinkState)},
      {S(GetLinkSettings), Fn(_VekSultoGetLinkSettings)},
      {S(GetLinkCapabilities), Fn(_VekSultoGetLinkCapabilities)},
      {S(HasLinkChanged), Fn(_VekSultoHasLinkChanged)},
      {S(GetLinkMode), Fn(_VekSultoGetLinkMode)},
      {S(SetLinkMode), Fn(_VekSultoSetLinkMode)},
      {S(GetSupportedLinkModes), Fn(_VekSultoGetSupportedLinkMode)},
      {S(InitializeOffloadCapabilities), Fn(_VekSultoInitOffloadCapabilities)},
      {S(SetOffloadMode), Fn(_VekSultoSetOffloadMode)},
      {S(IsRscCapable), Fn(_VekSultoIsRscCapable)},
      {S(GetRssHwSpecs), Fn(_VekSultoGetRssHwSpecs)},
      {S(GetQueueFromRDTable), Fn(_VekSultoGetQueueFromRDTable)},
      {S(IsVlanIdEnabled), Fn(_VekSultoIsVlanIdEnabled)},
      {S(SetupVlanFiltering), Fn(_VekSultoSetupVlanFiltering)},
      {S(GetAdapterStatistics), Fn(_VekSultoGetAdapterStatistics)},
      {S(ClearAdapterStatistics), Fn(_VekSultoClearAdapterStatistics)},
      {S(GetMediaType), Fn(_VekSultoGetMediaType)},
      {S(UpdatePacketContextInfo), Fn(_VekSultoUpdatePacketContextInfo)},
      {S(ReadMsixMemory32), Fn(_VekGenericReadMsixMemory32)},
      {S(WriteMsixMemory32), Fn(_VekGenericWriteMsixMemory32)},
      {S(GetMsiXCapabilities), Fn(_VekGenericGetMsiXCapabilities)},
      {S(VerifyFlash), Fn(_VekVerifyFlash)},
      {S(GetFlashChipId), Fn(_VekSultoGetFlashChipId)},
      {S(GetFlashSize), Fn(_VekSultoGetFlashSize)},
      {S(GetFlashInfoStructure), Fn(_VekSultoGetFlashInfoStructure)},
      {S(AcquireFlashOwnership), Fn(_VekSultoAcquireFlashOwnership)},
      {S(ReleaseFlashOwnership), Fn(_VekSultoReleaseFlashOwnership)},
      {S(ReadFlash32), Fn(_VekSultoReadFlash32)},
      {S(ReadFlash16), Fn(_VekSultoReadFlash16)},
      {S(ReadFlash8), Fn(_VekSultoReadFlash8)},
      {S(ReadFlashImage), Fn(_VekSultoReadFlashImage)},
      {S(FlashWriteEnable), Fn(_VekSultoFlashWriteEnable)},
      {S(FlashWriteDisable), Fn(_VekSultoFlashWriteDisable)},
      {S(WriteFlash32), Fn(_VekSultoWriteFlash32)},
      {S(WriteFlash16), Fn(_VekSultoWriteFlash16)},
      {S(WriteFlash8), Fn(_VekSultoWriteFlash8)},
      {S(EraseFlashImage), Fn(_VekSultoEraseFlashImage)},
      {S(EraseFlashRegion), Fn(_VekSultoEraseFlashRegion)},
      {S(WriteFlashImage), Fn(_VekSultoWriteFlashImage)},
      {S(WriteFlashImageEx), Fn(_VekSultoWriteFlashImageEx)},
      {S(WriteFlashRegion), Fn(_VekSultoWriteFlashRegion)},
      {S(WriteFlashRegionEx), Fn(_VekSultoWriteFlashRegionEx)},
      {S(UnprotectFlash), Fn(_VekSultoWriteStatusRegister)},
      {S(IsFlashModuleSupported), Fn(_VekSultoIsFlashModuleSupported)},
      {S(ReadFlashModule), Fn(_VekSultoReadFlashModule)},
      {S(GetFlashModuleSize), Fn(_VekSultoGetFlashModuleSize)},
      {S(GetFlashModuleSizeFromBuffer), Fn(_VekSultoGetFlashModuleSizeFromBuffer)},
      {S(GetModuleFromComboImage), Fn(_VekSultoGetModuleFromComboImage)},
      {S(GetFlashModulePointerOffset), Fn(_VekSultoGetFlashModulePointer)},
      {S(GetFlashModuleOffset), Fn(_VekSultoGetFlashModuleOffset)},
      {S(UpdateEepromChecksum), Fn(_VekSultoUpdateNvmChecksums)},
      {S(ValidateEepromChecksum), Fn(_VekSultoValidateNvmChecksums)},
      {S(UpdateFlashModuleChecksum), Fn(_VekSultoUpdateModuleChecksum)},
      {S(VerifyNvm), Fn(_VekSultoVerifyNvm)},
      {S(VerifyNvmModule), Fn(_VekSultoVerifyNvmModule)},
      {S(ValidateImageForUpdate), Fn(_VekSultoValidateImageForUpdate)},
      {S(UpdateFlashModule), Fn(_VekSultoUpdateFlashModule)},
      {S(WriteSharedFlashImageEx), Fn(_VekSultoWriteSharedFlashImageEx)},
      {S(ReadETrackId), Fn(_VekSultoReadETrackId)},
      {S(WriteETrackId), Fn(_VekSultoWriteETrackId)},
      {S(GetEepromVersion), Fn(_VekSultoGetEepromVersion)},
      {S(AllocateTransmitResources), Fn(_VekSultoAllocateTransmitResources)},
      {S(AllocateReceiveResources), Fn(_VekSultoAllocateReceiveResources)},
      {S(FreeTransmitResources), Fn(_VekSultoFreeTransmitResources)},
      {S(FreeReceiveResources), Fn(_VekSultoFreeReceiveResources)},
      {S(DisableRxQueue), Fn(_VekSultoDisableRxQueue)},
      {S(SetTransmitUnit), Fn(_VekSultoSetTransmitUnit)},
      {S(SetReceiveUnit), Fn(_VekSultoSetReceiveUnit)},
      {S(TransmitDataOnQueue), Fn(_VekSultoTransmitDataOnQueue)},
      {S(TransmitDataOnQueueAndConfirm), Fn(_VekSultoTransmitDataOnQueueAndConfirm)},
      {S(TransmitDataAndDescOnQueueAndConfirm), Fn(_VekSultoTransmitDataAndDescOnQueueAndConfirm)},
      {S(TransmitDescriptorOnQueue), Fn(_VekSultoTransmitDescriptorOnQueue)},
      {S(ReceiveDataOnQueue), Fn(_VekSultoReceiveDataOnQueue)},
      {S(ReceiveDataAndDescriptorOnQueue), Fn(_VekSultoReceiveDataAndDescriptorOnQueue)},
      {S(GetTransmitResourceCountOnQueue), Fn(_VekSultoGetTransmitResourceCountOnQueue)},
      {S(GetReceiveResourceCountOnQueue), Fn(_VekSultoGetReceiveResourceCountOnQueue)},
      {S(TransmitDataAndDescriptorOnQueue), Fn(_VekSultoTransmitDataAndDescriptorOnQueue)},
      {S(GetTxMode), Fn(_VekSultoGetTxMode)},
      {S(SetTxMode), Fn(_VekSultoSetTxMode)},
      {S(SetRxDescriptorType), Fn(_VekSultoSetRxDescriptorType)},
      {S(GetRxDescriptorType), Fn(_VekSultoGetRxDescriptorType)},
      {S(SetResourceCalculationMethod), Fn(_VekSultoSetResourceCalculationMethod)},
      {S(GetSupportedResourceMethods), Fn(_VekSultoGetSupportedResourceMethods)},
      {S(ReadAdapterMacAddress), Fn(_VekSultoReadAdapterMacAddress)},
      {S(UpdateTxRxStatistics), Fn(_VekSultoUpdateTxRxStatistics)},
      {S(GetHwStatFailures), Fn(_VekSultoGetHwStatFailures)},
      {S(GetRxControlStructure), Fn(_VekSultoGetRxControlStructure)},
      {S(GetRxControlStructureForQueue), Fn(_VekSultoGetRxControlStructureForQueue)},
      {S(GetTxControlStructure), Fn(_VekSultoGetTxControlStructure)},
      {S(GetTxControlStructureForQueue), Fn(_VekSultoGetTxControlStructureForQueue)},
      {S(SetCurrentTxQueue), Fn(_VekSultoSetCurrentTxQueue)},
      {S(SetCurrentRxQueue), Fn(_VekSultoSetCurrentRxQueue)},
      {S(GetCurrentTxQueue), Fn(_VekSultoGetCurrentTxQueue)},
      {S(GetCurrentRxQueue), Fn(_VekSultoGetCurrentRxQueue)},
      {S(GetTxQueueCount), Fn(_VekSultoGetTxQueueCount)},
      {S(GetRxQueueCount), Fn(_VekSultoGetRxQueueCount)},
      {S(IsQueueEnabled), Fn(_VekSultoIsQueueEnabled)},
      {S(GetTxResourceAllocationAmount), Fn(_VekSultoGetTxResourceAllocationAmount)},
      {S(GetRxResourceAllocationAmount), Fn(_VekSultoGetRxResourceAllocationAmount)},
      {S(LoadPackets), Fn(_VekSultoLoadPackets)},
      {S(TransmitPackets), Fn(_VekSultoTransmitPackets)},
      {S(SetStoreBadPacket), Fn(_VekSultoSetStoreBadPacket)},
      {S(GetTransmitDescriptorCountOnQueue), Fn(_VekSultoGetTransmitDescriptorCountOnQueue)},
      {S(SetMacAddress), Fn(_VekSultoSetMacAddress)},
      {S(ReadMacAddressFromEeprom), Fn(_VekSultoReadMacAddressFromEeprom)},
      {S(GetMaxPacketSize), Fn(_VekSultoCalculateMaxPacketSize)},
  };
}

TEST_F(SultoTest, EveryOpenTableEqualsTheGoldenList) {
  for (const emu::SultoDeviceConfig& config : {Pf(), Vf()}) {
    SCOPED_TRACE(config.name);
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    test_support::ExpectTable(Adapter(h), Golden());
    EXPECT_EQ(Fn(Adapter(h)->PrivateFunctions->GetOriginalETrackIdOffset),
              Fn(_VekSultoGetOriginalETrackIdOffset));
    // The refill from the slot gives the same table.
    ASSERT_EQ(Adapter(h)->Functions.InitAdapterFunctions(h), VEK_SUCCESS);
    test_support::ExpectTable(Adapter(h), Golden());
    EXPECT_EQ(Close(h), VEK_SUCCESS);
  }
}

}  // namespace
}  // namespace sultotest
