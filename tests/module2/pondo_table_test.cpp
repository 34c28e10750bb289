// The operation table an opened Pondo adapter ends up with, in memory and in
// I/O register mode, against a golden list; set-up flags other than the
// register mode change nothing, and switching the mode refills the table.

#include "tests/module2/pondo_fixture.h"
#include "tests/support/operation_table.h"

namespace vektest {
namespace {

using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)

GoldenTable Golden(bool ioBar) {
  GoldenTable out = {
      {S(InitializeAdapter), Fn(_VekPondoInitializeAdapter)},
      {S(ReleaseAdapter), Fn(_VekPondoReleaseAdapter)},
      {S(StartAdapter), Fn(_VekPondoStartAdapter)},
      {S(StopAdapter), Fn(_VekPondoStopAdapter)},
      {S(ResetAdapter), Fn(_VekPondoResetAdapter)},
      {S(SetIoMode), Fn(_VekPondoSetIoMode)},
      {S(ToggleAdapterLed), Fn(_VekPondoToggleAdapterLed)},
      {S(InitAdapterFunctions), Fn(_VekPondoInitAdapterFunctions)},
      {S(GetAdapterFamily), Fn(_VekPondoGetAdapterFamily)},
      {S(GetRegisterSetAddress), Fn(_VekPondoGetRegisterSetAddress)},
      {S(GetRegisterSetIoAddress), Fn(_VekPondoGetRegisterSetIoAddress)},
      {S(GetPhyAddress), Fn(_VekPondoGetPhyAddress)},
      {S(GetPhyId), Fn(_VekPondoGetPhyId)},
      {S(ReadPhyRegister16), Fn(_VekPondoReadPhyRegister16)},
      {S(ReadPhyRegister16Ex), Fn(_VekGenericReadPhyRegister16Ex)},
      {S(WritePhyRegister16), Fn(_VekPondoWritePhyRegister16)},
      {S(WritePhyRegister16Ex), Fn(_VekGenericWritePhyRegister16Ex)},
      {S(SetPhyDevice), Fn(_VekPondoSetPhyDevice)},
      {S(AllocateTransmitResources), Fn(_VekPondoAllocateTransmitResources)},
      {S(AllocateReceiveResources), Fn(_VekPondoAllocateReceiveResources)},
      {S(FreeTransmitResources), Fn(_VekPondoFreeTransmitResources)},
      {S(FreeReceiveResources), Fn(_VekPondoFreeReceiveResources)},
      {S(SetTransmitUnit), Fn(_VekPondoSetTransmitUnit)},
      {S(SetReceiveUnit), Fn(_VekPondoSetReceiveUnit)},
      {S(SetInterrupts), Fn(_VekPondoSetInterrupts)},
      {S(SetStoreBadPacket), Fn(_VekPondoSetStoreBadPacket)},
      {S(TransmitDataOnQueue), Fn(_VekPondoTransmitDataOnQueue)},
      {S(TransmitDataOnQueueAndConfirm), Fn(_VekPondoTransmitDataOnQueueAndConfirm)},
      {S(TransmitDescriptorOnQueue), Fn(_VekPondoTransmitDescriptorOnQueue)},
      {S(ReceiveDataOnQueue), Fn(_VekPondoReceiveDataOnQueue)},
      {S(ReceiveDataAndDescriptorOnQueue), Fn(_VekPondoReceiveDataAndDescriptorOnQueue)},
      {S(GetTransmitResourceCountOnQueue), Fn(_VekPondoGetTransmitResourceCountOnQueue)},
      {S(GetReceiveResourceCountOnQueue), Fn(_VekPondoGetReceiveResourceCountOnQueue)},
      {S(TransmitDataAndDescriptorOnQueue), Fn(_VekPondoTransmitDataAndDescriptorOnQueue)},
      {S(GetRxControlStructure), Fn(_VekPondoGetRxControlStructure)},
      {S(GetTxControlStructure), Fn(_VekPondoGetTxControlStructure)},
      {S(GetTxResourceAllocationAmount), Fn(_VekPondoGetTxResourceAllocationAmount)},
      {S(GetRxResourceAllocationAmount), Fn(_VekPondoGetRxResourceAllocationAmount)},
      {S(LoadPackets), Fn(_VekPondoLoadPackets)},
      {S(TransmitPackets), Fn(_VekPondoTransmitPackets)},
      {S(ResetLink), Fn(_VekPondoResetLink)},
      {S(GetLinkState), Fn(_VekPondoGetLinkState)},
      {S(GetLinkSettings), Fn(_VekPondoGetLinkSettings)},
      {S(GetFlowControlPauseTime), Fn(_VekPondoGetFlowControlPauseTime)},
      {S(SetFlowControlPauseTime), Fn(_VekPondoSetFlowControlPauseTime)},
      {S(GetLinkCapabilities), Fn(_VekPondoGetLinkCapabilities)},
      {S(HasLinkChanged), Fn(_VekPondoHasLinkChanged)},
      {S(ReadAdapterMacAddress), Fn(_VekPondoReadAdapterMacAddress)},
      {S(GetEepromSize), Fn(_VekPondoGetEepromSize)},
      {S(ReadEeprom16), Fn(_VekPondoReadEeprom16)},
      {S(WriteEeprom16), Fn(_VekPondoWriteEeprom16)},
      {S(UpdateEepromChecksum), Fn(_VekPondoUpdateEepromChecksum)},
      {S(CalculateEepromChecksum), Fn(_VekPondoCalculateEepromChecksum)},
      {S(WriteEepromImage), Fn(_VekPondoWriteEepromImage)},
      {S(WriteEepromImageToBuffer), Fn(_VekGenericWriteEepromImageToBuffer)},
      {S(GetFlashAddress), Fn(_VekPondoGetFlashAddress)},
      {S(ReadFlash32), Fn(VekMemReadFlash32)},
      {S(ReadFlash16), Fn(VekMemReadFlash16)},
      {S(ReadFlash8), Fn(VekMemReadFlash8)},
      {S(FlashWriteEnable), Fn(_VekPondoEnableFlashWrites)},
      {S(FlashWriteDisable), Fn(_VekPondoDisableFlashWrites)},
      {S(WriteFlash32), Fn(VekMemWriteFlash32)},
      {S(WriteFlash16), Fn(VekMemWriteFlash16)},
      {S(WriteFlash8), Fn(VekMemWriteFlash8)},
      {S(EraseFlashImage), Fn(_VekPondoEraseFlashImage)},
      {S(WriteFlashImage), Fn(_VekPondoWriteFlashImage)},
      {S(VerifyFlash), Fn(_VekVerifyFlash)},
      {S(UnprotectFlash), Fn(_VekSerialFlashWriteStatusRegister)},
      {S(GetAdapterStatistics), Fn(_VekPondoGetAdapterStatistics)},
      {S(ClearAdapterStatistics), Fn(_VekPondoClearAdapterStatistics)},
      {S(UpdateTxRxStatistics), Fn(_VekPondoUpdateTxRxStatistics)},
      {S(GetHwStatFailures), Fn(_VekPondoGetHwStatFailures)},
      {S(GetMediaType), Fn(_VekPondoGetMediaType)},
      {S(GetFifoSize), Fn(_VekPondoGetFifoSize)},
      {S(ReadFifo32), Fn(_VekPondoReadFifo32)},
      {S(GetFifoRange), Fn(_VekPondoGetFifoRange)},
  };
  if (ioBar) {
    out.insert({
        {S(ReadMacRegister32), Fn(_VekPondoReadMacRegisterIo32)},
        {S(WriteMacRegister32), Fn(_VekPondoWriteMacRegisterIo32)},
    });
  } else {
    out.insert({
        {S(ReadMacRegister32), Fn(_VekPondoReadMacRegister32)},
        {S(WriteMacRegister32), Fn(_VekPondoWriteMacRegister32)},
        {S(ReadMacRegister16), nullptr},
        {S(ReadMacRegister8), nullptr},
        {S(WriteMacRegister16), nullptr},
        {S(WriteMacRegister8), nullptr},
    });
  }
  return out;
}

TEST_F(PondoTest, EveryOpenTableEqualsTheGoldenList) {
  Start();
  Global_OsVariables.IoMode = 1;  // an OS layer that reaches I/O ports
  for (uint32_t flags : {0u, kPondoAllFlags}) {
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
