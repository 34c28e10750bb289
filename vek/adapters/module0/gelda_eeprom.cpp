// EEPROM set-up shared with the adapter core: the hardware code's NVM
// parameters with the module's settings, and the NVM reload.

#include "vek/adapters/module0/gelda_module.h"

void _VekGeldaInitNvmParams(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  gelda_init_nvm_params(hw);
  if (hw->mac_type > 24) {
    uint32_t offset = gelda_reg_offset(hw, 0x18);
    VekWriteMacRegister32(adapter, offset, _VekReadMacReg(adapter, offset) & ~(1u << 3));
  }
  hw->nvm_write_delay_ms = 0;
}

VekStatus _VekGeldaReloadEeprom(VekAdapterHandle handle) {
  VekWriteMacRegister32(handle, 0x18, _VekReadMacReg(handle, 0x18) | (1u << 13));
  VekDelayMilliseconds(100);
  return VEK_SUCCESS;
}
