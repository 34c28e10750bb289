// Who may touch the PHY: the manageability's veto on a PHY reset and the
// PHY-interface ownership through the PHY semaphore.

#include "vek/adapters/module3/module3.h"

uint8_t _VekTervoCheckIfPhyResetIsBlocked(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if ((adapter->InitFlags & 0x10) == 0) return 0;
  return (_VekReadMacReg(handle, TERVO_MMNGC) & 0x1) ? 1 : 0;
}

VekStatus _VekTervoAcquirePhyInterfaceOwnership(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_SW_FW_SYNC)) != 0) return VEK_SUCCESS;
  uint32_t mask = hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (tervo_acquire_swfw_semaphore(hw, mask) == TERVO_SUCCESS) return VEK_SUCCESS;
    VekDelayMilliseconds(10);
  }
  VekMaskedDebugPrint(0x180, "Error: Unable to acquire SW semaphore\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoReleasePhyInterfaceOwnership(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_SW_FW_SYNC)) != 0)
    tervo_release_swfw_semaphore(hw, hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM);
  return VEK_SUCCESS;
}
