// The chipset family's filler: its parameter initialisers by MAC type.

#include "vek/adapters/module0/shared/gelda_hw.h"

// The LTR rule of types 24-26 needs the largest frame the MAC takes;
// nothing else sets it, so the family starts from the standard frame (1500
// bytes of payload, the 14-byte header and the CRC) until a jumbo set-up
// raises it.
constexpr uint32_t kStandardFrameBytes = 1500 + 14 + 4;

void gelda_init_function_pointers_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_tesk8lan;
  hw->nvm_ops.init_params = gelda_init_nvm_params_tesk8lan;
  if (hw->mac_type >= 19 && hw->mac_type <= 21) {
    hw->phy_ops.init_params = gelda_init_phy_params_tesk8lan;
  } else if (hw->mac_type >= 22 && hw->mac_type <= 26) {
    hw->phy_ops.init_params = gelda_init_phy_params_vrklan;
  }
  if (hw->max_frame_size == 0) hw->max_frame_size = kStandardFrameBytes;
}

void gelda_set_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  if (hw->mac_type != 19) {
    GELDA_DEBUG("Workaround applies to TESK8 only.\n");
    return;
  }
  hw->dev_spec.tesk8lan.ga40_lock_loss_workaround_enabled = state;
}

bool gelda_get_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 19) {
    GELDA_DEBUG("Workaround applies to TESK8 only.\n");
    return false;
  }
  return hw->dev_spec.tesk8lan.ga40_lock_loss_workaround_enabled;
}
