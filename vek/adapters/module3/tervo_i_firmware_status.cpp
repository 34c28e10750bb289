// The firmware status of the ta04 and later controllers: valid or corrupted,
// from bit 15 of the firmware status register.

#include "vek/adapters/module3/module3.h"

VekStatus _VekTa05GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  TervoHw* hw = _VekTervoHw(handle);
  uint32_t fwsm = 0;
  VekStatus read = VEK_INVALID_PARAMETER;
  if (status != nullptr)
    read = _VekModuleReadMacRegister32(handle, TERVO_MVALS(hw, TERVO_FWSM), &fwsm);
  if (status == nullptr || read != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x80000, "Error: _VekGa20GetFirmwareStatus returned %x\n", read);
    return read;
  }
  if (fwsm & 0x8000) {
    VekMaskedDebugPrint(0x80000, "Firmware is valid.\n");
    *status = 0;
  } else {
    VekMaskedDebugPrint(0x80000, "Firmware is corrupted!.\n");
    *status = 1;
  }
  return read;
}
