// The operation table an opened Selka adapter ends up with, in memory and in
// I/O register mode, against a golden list; set-up flags other than the
// register mode change nothing, and switching the mode refills the table.

#include "tests/module1/selka_fixture.h"
#include "tests/support/operation_table.h"

namespace vektest {
namespace {

using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)

GoldenTable Golden(bool ioBar) {
  GoldenTable out = {
      {S(InitializeAdapter), Fn(_VekSelkaInitializeAdapter)},
      {S(ReleaseAdapter), Fn(_VekSelkaReleaseAdapter)},
      {S(StartAdapter), Fn(_VekSelkaStartAdapter)},
      {S(StopAdapter), Fn(_VekSelkaStopAdapter)},
      {S(ResetAdapter), Fn(_VekSelkaResetAdapter)},
      {S(SetIoMode), Fn(_VekSelkaSetIoMode)},
      {S(ToggleAdapterLed), Fn(_VekSelkaToggleAdapterLed)},
      {S(InitAdapterFunctions), Fn(_VekSelkaInitAdapterFunctions)},
      {S(GetAdapterFamily), Fn(_VekSelkaGetAdapterFamily)},
      {S(GetRegisterSetAddress), Fn(_VekSelkaGetRegisterSetAddress)},
      {S(GetRegisterSetIoAddress), Fn(_VekSelkaGetRegisterSetIoAddress)},
      {S(GetPhyAddress), Fn(_VekSelkaGetPhyAddress)},
      {S(GetPhyId), Fn(_VekSelkaGetPhyId)},
      {S(ReadPhyRegister16), Fn(_VekSelkaReadPhyRegister16)},
      {S(ReadPhyRegister16Ex), Fn(_VekGenericReadPhyRegister16Ex)},
      {S(WritePhyRegister16), Fn(_VekSelkaWritePhyRegister16)},
      {S(WritePhyRegister16Ex), Fn(_VekGenericWritePhyRegister16Ex)},
      {S(AllocateTransmitResources), Fn(_VekSelkaAllocateTransmitResources)},
      {S(AllocateReceiveResources), Fn(_VekSelkaAllocateReceiveResources)},
      {S(FreeTransmitResources), Fn(_VekSelkaFreeTransmitResources)},
      {S(FreeReceiveResources), Fn(_VekSelkaFreeReceiveResources)},
      {S(SetTransmitUnit), Fn(_VekSelkaSetTransmitUnit)},
      {S(SetReceiveUnit), Fn(_VekSelkaSetReceiveUnit)},
      {S(SetInterrupts), Fn(_VekSelkaSetInterrupts)},
      {S(TransmitDataOnQueue), Fn(_VekSelkaTransmitDataOnQueue)},
      {S(TransmitDataOnQueueAndConfirm), Fn(_VekSelkaTransmitDataOnQueueAndConfirm)},
      {S(ReceiveDataOnQueue), Fn(_VekSelkaReceiveDataOnQueue)},
      {S(GetTransmitResourceCountOnQueue), Fn(_VekSelkaGetTransmitResourceCountOnQueue)},
      {S(GetReceiveResourceCountOnQueue), Fn(_VekSelkaGetReceiveResourceCountOnQueue)},
      {S(GetRxControlStructure), Fn(_VekSelkaGetRxControlStructure)},
      {S(GetTxControlStructure), Fn(_VekSelkaGetTxControlStructure)},
      {S(GetTxResourceAllocationAmount), Fn(_VekSelkaGetTxResourceAllocationAmount)},
      {S(GetRxResourceAllocationAmount), Fn(_VekSelkaGetRxResourceAllocationAmount)},
      {S(LoadPackets), Fn(_VekSelkaLoadPackets)},
      {S(TransmitPackets), Fn(_VekSelkaTransmitPackets)},
      {S(ResetLink), Fn(_VekSelkaResetLink)},
      {S(GetLinkState), Fn(_VekSelkaGetLinkState)},
      {S(GetLinkSettings), Fn(_VekSelkaGetLinkSettings)},
      {S(GetFlowControlPauseTime), Fn(_VekSelkaGetFlowControlPauseTime)},
      {S(SetFlowControlPauseTime), Fn(_VekSelkaSetFlowControlPauseTime)},
      {S(GetLinkCapabilities), Fn(_VekSelkaGetLinkCapabilities)},
      {S(HasLinkChanged), Fn(_VekSelkaHasLinkChanged)},
      {S(ReadAdapterMacAddress), Fn(_VekSelkaReadAdapterMacAddress)},
      {S(GetEepromSize), Fn(_VekSelkaGetEepromSize)},
      {S(ReadEeprom16), Fn(_VekSelkaReadEeprom16)},
      {S(WriteEeprom16), Fn(_VekSelkaWriteEeprom16)},
      {S(UpdateEepromChecksum), Fn(_VekSelkaUpdateEepromChecksum)},
      {S(CalculateEepromChecksum), Fn(_VekSelkaCalculateEepromChecksum)},
      {S(ValidateManageabilityCrcs), Fn(_VekSelkaEvaluateManageabilityCrcs)},
      {S(GetAsfEepromSupport), Fn(_VekSelkaGetAsfEepromSupport)},
      {S(WriteEepromImage), Fn(_VekSelkaWriteEepromImage)},
      {S(WriteEepromImageToBuffer), Fn(_VekGenericWriteEepromImageToBuffer)},
      {S(GetEepromVersion), Fn(_VekSelkaGetEepromVersion)},
      {S(ReadFlash32), Fn(VekMemReadFlash32)},
      {S(ReadFlash16), Fn(VekMemReadFlash16)},
      {S(ReadFlash8), Fn(VekMemReadFlash8)},
      {S(WriteFlash32), Fn(VekMemWriteFlash32)},
      {S(WriteFlash16), Fn(VekMemWriteFlash16)},
      {S(WriteFlash8), Fn(VekMemWriteFlash8)},
      {S(FlashWriteEnable), Fn(_VekSelkaEnableFlashWrite)},
      {S(FlashWriteDisable), Fn(_VekSelkaDisableFlashWrite)},
      {S(EraseFlashImage), Fn(_VekSelkaEraseFlashImage)},
      {S(WriteFlashImage), Fn(_VekSelkaWriteFlashImage)},
      {S(VerifyFlash), Fn(_VekVerifyFlash)},
      {S(UnprotectFlash), Fn(_VekSerialFlashWriteStatusRegister)},
      {S(GetAdapterStatistics), Fn(_VekSelkaGetAdapterStatistics)},
      {S(ClearAdapterStatistics), Fn(_VekSelkaClearAdapterStatistics)},
      {S(UpdateTxRxStatistics), Fn(_VekSelkaUpdateTxRxStatistics)},
      {S(GetHwStatFailures), Fn(_VekSelkaGetHwStatFailures)},
      {S(GetMediaType), Fn(_VekSelkaGetMediaType)},
      {S(GetConfigurationByteMap), Fn(_VekSelkaGetConfigurationByteMap)},
      {S(SetConfigurationByteMap), Fn(_VekSelkaSetConfigurationByteMap)},
  };
  if (ioBar) {
    out.insert({
        {S(ReadMacRegister32), Fn(_VekSelkaReadMacRegisterIo32)},
        {S(ReadMacRegister16), Fn(_VekSelkaReadMacRegisterIo16)},
        {S(ReadMacRegister8), Fn(_VekSelkaReadMacRegisterIo8)},
        {S(WriteMacRegister32), Fn(_VekSelkaWriteMacRegisterIo32)},
        {S(WriteMacRegister16), Fn(_VekSelkaWriteMacRegisterIo16)},
        {S(WriteMacRegister8), Fn(_VekSelkaWriteMacRegisterIo8)},
    });
  } else {
    out.insert({
        {S(ReadMacRegister32), Fn(_VekSelkaReadMacRegister32)},
        {S(ReadMacRegister16), Fn(_VekSelkaReadMacRegister16)},
        {S(ReadMacRegister8), Fn(_VekSelkaReadMacRegister8)},
        {S(WriteMacRegister32), Fn(_VekSelkaWriteMacRegister32)},
        {S(WriteMacRegister16), Fn(_VekSelkaWriteMacRegister16)},
        {S(WriteMacRegister8), Fn(_VekSelkaWriteMacRegister8)},
    });
  }
  return out;
}

TEST_F(SelkaTest, EveryOpenTableEqualsTheGoldenList) {
  Start();
  Global_OsVariables.IoMode = 1;  // an OS layer that reaches I/O ports
  for (uint32_t flags : {0u, kSelkaAllFlags}) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
    ASSERT_EQ(Open(flags), VEK_SUCCESS);
    test_support::ExpectTable(handle, Golden(false));
    // The mode switch refills the table both ways and the record follows.
    ASSERT_EQ(VekSetIoMode(handle, 1, 0), VEK_SUCCESS);
    EXPECT_NE(handle->InitFlags & VEK_ADAPTER_INIT_IO_BAR, 0u);
    test_support::ExpectTable(handle, Golden(true));
    ASSERT_EQ(handle->Functions.InitAdapterFunctions(handle), VEK_SUCCESS);
    test_support::ExpectTable(handle, Golden(true));
    ASSERT_EQ(VekSetIoMode(handle, 0, 0), VEK_SUCCESS);
    EXPECT_EQ(handle->InitFlags & VEK_ADAPTER_INIT_IO_BAR, 0u);
    test_support::ExpectTable(handle, Golden(false));
    Release();
  }
}

}  // namespace
}  // namespace vektest
