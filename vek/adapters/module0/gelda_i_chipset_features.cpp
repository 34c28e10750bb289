// The chipset generations' K1 state, jumbo-frame work-around and memory ECC
// as adapter operations.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

uint32_t ReceiveAddressLow(uint32_t i) { return i < 16 ? 0x5400 + 8 * i : 0x5460 + 8 * i; }

}  // namespace

VekStatus _VekGeldaConfigureK1(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "K1 %s\n", enable != 0 ? "enabled" : "disabled");
  int result = gelda_configure_k1_tesk8lan(_VekGeldaHw(handle), enable != 0);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_INVALID_ADAPTER_HANDLE;
}

// Enabling fills the receive-address entry just past the ones in use (one
// more than the table's count of entries in use) and marks it and all below
// it valid. Only 1 enables; any other non-zero value is reported as enabled
// and disables, as callers of this operation have always seen it.
VekStatus _VekVrk2ConfigureJumboFrames(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "Jumbo Frames workaround %s\n",
                      enable != 0 ? "enabled" : "disabled");
  GeldaHw* hw = _VekGeldaHw(handle);
  bool on = enable == 1;
  if (on) {
    uint32_t n = _VekModuleGetNumberOfRarEntries(handle);
    GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, ReceiveAddressLow(n), 0xFFFFFFFF));
    GELDA_RETURN_ON_FAILURE(
        _VekModuleWriteMacRegister32(handle, ReceiveAddressLow(n) + 4, 0x0000FFFF));
    for (uint32_t i = 0; i <= n; ++i) {
      uint32_t high = ReceiveAddressLow(i) + 4;
      GELDA_RETURN_ON_FAILURE(
          _VekModuleWriteMacRegister32(handle, high, _VekReadMacReg(handle, high) | 0x80000000u));
    }
  }
  if (gelda_ga42_jumbo_workaround_tesk8lan(hw, on) != GELDA_SUCCESS)
    return VEK_CONFIGURATION_FAILED;
  uint32_t ext = _VekReadMacReg(handle, kGeldaCtrlExt);
  return _VekModuleWriteMacRegister32(handle, kGeldaCtrlExt,
                                      on ? ext | kGeldaCtrlExtJumbo : ext & ~kGeldaCtrlExtJumbo);
}

VekStatus _VekVrkConfigureEcc(VekAdapterHandle handle, uint8_t enable) {
  uint32_t value = 0;
  VekStatus status = _VekModuleReadMacRegister32(handle, kGeldaEccControl, &value);
  if (status != VEK_SUCCESS) return status;
  value = enable == 1 ? value | kGeldaEccEnable : value & ~kGeldaEccEnable;
  return _VekModuleWriteMacRegister32(handle, kGeldaEccControl, value);
}
