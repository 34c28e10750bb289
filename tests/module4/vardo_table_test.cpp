// The operation table each port's adapter ends up with, whatever its set-up
// flags, against a golden list.

#include "tests/module4/vardo_fixture.h"
#include "tests/support/operation_table.h"

namespace vardotest {
namespace {

using test_support::Fn;
using test_support::GoldenTable;

#define S(op) VEK_SLOT_NUMBER(op)

GoldenTable Golden() {
  return {
      {S(InitializeAdapter), Fn(_VekVardoInitializeAdapter)},
      {S(ReleaseAdapter), Fn(_VekVardoReleaseAdapter)},
      {S(StartAdapter), Fn(_VekVardoStartAdapter)},
      {S(StopAdapter), Fn(_VekVardoStopAdapter)},
      {S(ResetAdapter), Fn(_VekVardoResetAdapter)},
      {S(GetRegisterSetAddress), Fn(_VekVardoGetRegisterSetAddress)},
      {S(ReadMacRegister32), Fn(_VekVardoReadMacRegister32)},
      {S(WriteMacRegister32), Fn(_VekVardoWriteMacRegister32)},
      {S(WriteIndexedMacRegister32), Fn(_VekVardoWriteIndexedMacRegister32)},
      {S(ReadIndexedMacRegister32), Fn(_VekVardoReadIndexedMacRegister32)},
      {S(GetPhyAddress), Fn(_VekVardoGetPhyAddress)},
      {S(GetPhyId), Fn(_VekVardoGetPhyId)},
      {S(ReadPhyRegister16), Fn(_VekVardoReadPhyRegister16)},
      {S(ReadPhyRegister16Ex), Fn(_VekVardoReadPhyRegister16Ex)},
      {S(WritePhyRegister16), Fn(_VekVardoWritePhyRegister16)},
      {S(WritePhyRegister16Ex), Fn(_VekVardoWritePhyRegister16Ex)},
      {S(ReadAdapterMacAddress), Fn(_VekVardoReadAdapterMacAddress)},
      {S(GetEepromSize), Fn(_VekVardoGetEepromSize)},
      {S(ReadEeprom16), Fn(_VekVardoReadEeprom16)},
      {S(WriteEeprom16), Fn(_VekVardoWriteEeprom16)},
      {S(UpdateEepromChecksum), Fn(_VekVardoUpdateEepromSwChecksum)},
      {S(CalculateEepromChecksum), Fn(_VekVardoCalculateEepromSwChecksum)},
      {S(WriteEepromImage), Fn(_VekVardoWriteEepromImage)},
      {S(WriteEepromImageToBuffer), Fn(_VekVardoWriteEepromImageToBuffer)},
      {S(WriteMacAddressToEeprom), Fn(_VekVardoWriteMacAddressToEeprom)},
      {S(GetFlashSize), Fn(_VekVardoGetFlashSize)},
      {S(GetFlashChipId), Fn(_VekVardoGetFlashChipId)},
      {S(GetFlashChipIdString), Fn(_VekVardoGetFlashChipIdString)},
      {S(ReadFlash32), Fn(_VekVardoReadFlash32)},
      {S(ReadFlash16), Fn(_VekVardoReadFlash16)},
      {S(ReadFlash8), Fn(_VekVardoReadFlash8)},
      {S(ReadFlashImage), Fn(_VekVardoReadFlashImage)},
      {S(EraseFlashImage), Fn(_VekVardoEraseEntireFlashImage)},
      {S(WriteFlashImage), Fn(_VekVardoWriteFlashImage)},
      {S(VerifyFlash), Fn(_VekVerifyFlash)},
      {S(UnprotectFlash), Fn(_VekSerialFlashWriteStatusRegister)},
      {S(AllocateTransmitResources), Fn(_VekVardoAllocateTransmitResources)},
      {S(AllocateReceiveResources), Fn(_VekVardoAllocateReceiveResources)},
      {S(FreeTransmitResources), Fn(_VekVardoFreeTransmitResources)},
      {S(FreeReceiveResources), Fn(_VekVardoFreeReceiveResources)},
      {S(SetTransmitUnit), Fn(_VekVardoSetTransmitUnit)},
      {S(SetReceiveUnit), Fn(_VekVardoSetReceiveUnit)},
      {S(TransmitDataOnQueue), Fn(_VekVardoTransmitDataOnQueue)},
      {S(TransmitDataOnQueueAndConfirm), Fn(_VekVardoTransmitDataOnQueueAndConfirm)},
      {S(ReceiveDataOnQueue), Fn(_VekVardoReceiveDataOnQueue)},
      {S(GetTransmitResourceCountOnQueue), Fn(_VekGetTransmitResourceCountOnQueue)},
      {S(GetReceiveResourceCountOnQueue), Fn(_VekVardoGetReceiveResourceCountOnQueue)},
      {S(SetCurrentTxQueue), Fn(_VekVardoSetCurrentTxQueue)},
      {S(SetCurrentRxQueue), Fn(_VekVardoSetCurrentRxQueue)},
      {S(GetTxQueueCount), Fn(_VekVardoGetTxQueueCount)},
      {S(GetRxQueueCount), Fn(_VekVardoGetRxQueueCount)},
      {S(GetTxResourceAllocationAmount), Fn(_VekVardoGetTxResourceAllocationAmount)},
      {S(LoadPackets), Fn(_VekVardoLoadPackets)},
      {S(TransmitPackets), Fn(_VekVardoTransmitPackets)},
      {S(GetTransmitDescriptorCountOnQueue), Fn(_VekVardoGetTransmitDescriptorCountOnQueue)},
      {S(ResetLink), Fn(_VekVardoResetLink)},
      {S(GetLinkState), Fn(_VekVardoGetLinkState)},
      {S(GetLinkSettings), Fn(_VekVardoGetLinkSettings)},
      {S(GetLinkCapabilities), Fn(_VekVardoGetLinkCapabilities)},
      {S(HasLinkChanged), Fn(_VekVardoHasLinkChanged)},
      {S(GetAdapterStatistics), Fn(_VekVardoGetAdapterStatistics)},
      {S(ClearAdapterStatistics), Fn(_VekVardoClearAdapterStatistics)},
      {S(UpdateTxRxStatistics), Fn(_VekVardoUpdateTxRxStatistics)},
      {S(InitAdapterFunctions), Fn(_VekVardoInitAdapterFunctions)},
      {S(GetAdapterFamily), Fn(_VekVardoGetAdapterFamily)},
  };
}

TEST_F(VardoTest, EveryOpenTableEqualsTheGoldenList) {
  Start();
  for (uint32_t flags : {kAllFlags, kNoTraffic, 0u}) {
    for (unsigned port : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "port " << port << " flags 0x" << std::hex << flags);
      VekAdapterHandle h = nullptr;
      ASSERT_EQ(Open(port, &h, flags), VEK_SUCCESS);
      test_support::ExpectTable(h, Golden());
      ASSERT_EQ(h->Functions.InitAdapterFunctions(h), VEK_SUCCESS);
      test_support::ExpectTable(h, Golden());
      EXPECT_EQ(VekReleaseAdapter(h), VEK_SUCCESS);
    }
  }
}

}  // namespace
}  // namespace vardotest
