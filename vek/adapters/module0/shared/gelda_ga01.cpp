// The ga01 generation (hardware-code MAC type 1): the oldest fibre-only
// controller with a Microwire NVM and a register map of its own, which the
// register glue translates for every access.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint8_t kRevisionWithMwiErratum = 2;

const uint16_t kGa01Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8, 0x40EC,
};

bool MwiErratum(const GeldaHw* hw) { return hw->revision_id == kRevisionWithMwiErratum; }

}  // namespace

void gelda_init_function_pointers_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga01;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga01;
  hw->phy_ops.init_params = gelda_init_phy_params_ga01;
}

GeldaStatus gelda_init_mac_params_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->media_type = GELDA_MEDIA_FIBER;
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  GeldaMacOps& mac = hw->mac_ops;
  mac.check_for_link = gelda_check_for_fiber_link_generic;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga01;
  mac.clear_vfta = gelda_clear_vfta_generic;
  mac.get_bus_info = gelda_get_bus_info_ga01;
  mac.set_lan_id = gelda_set_lan_id_multi_port_pci;
  mac.get_link_up_info = gelda_get_speed_and_duplex_fiber_serdes_generic;
  mac.led_on = gelda_led_on_ga01;
  mac.led_off = gelda_led_off_ga01;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.reset_hw = gelda_reset_hw_ga01;
  mac.init_hw = gelda_init_hw_ga01;
  mac.setup_link = gelda_setup_link_ga01;
  mac.setup_media_link = gelda_setup_fiber_serdes_link_generic;
  mac.write_vfta = gelda_write_vfta_generic;
  mac.rar_set = gelda_rar_set_ga01;
  mac.read_mac_addr = gelda_read_mac_addr_ga01;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_type = GELDA_NVM_EEPROM_MICROWIRE;
  hw->nvm_word_size = 64;
  hw->nvm_delay_us = 50;
  hw->nvm_address_bits = 6;
  hw->nvm_opcode_bits = 3;
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.read = gelda_read_nvm_microwire;
  nvm.release = gelda_stop_nvm;
  nvm.write = gelda_write_nvm_microwire;
  nvm.update = gelda_update_nvm_checksum_generic;
  nvm.validate = gelda_validate_nvm_checksum_generic;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->phy_type = GELDA_PHY_TYPE_NONE;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_reset_hw_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  if (MwiErratum(hw)) {
    GELDA_DEBUG("Disabling MWI on ga01 rev 2\n");
    gelda_pci_clear_mwi(hw);
  }
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  VekDelayMilliseconds(10);
  GELDA_DEBUG("Issuing a global reset to ga01/ga02 MAC\n");
  gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlReset);
  gelda_reload_nvm(hw);
  VekDelayMilliseconds(2);
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  if (MwiErratum(hw) && (hw->pci_cmd_word & kGeldaPciCommandMwi) != 0) gelda_pci_set_mwi(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaVlanEtherType, 0);
  gelda_clear_vfta(hw);
  if (MwiErratum(hw)) {
    GELDA_DEBUG("Disabling MWI on ga01 rev 2.0\n");
    gelda_pci_clear_mwi(hw);
    gelda_wr32(hw, kGeldaRctl, kGeldaRctlReset);
    gelda_flush(hw);
    VekDelayMilliseconds(5);
  }
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  if (MwiErratum(hw)) {
    gelda_wr32(hw, kGeldaRctl, 0);
    gelda_flush(hw);
    VekDelayMilliseconds(1);
    if ((hw->pci_cmd_word & kGeldaPciCommandMwi) != 0) gelda_pci_set_mwi(hw);
  }
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) gelda_wr32_array(hw, kGeldaMta, i, 0);
  if (hw->dev_spec.ga01.ga01_ctrl_bit2_request) {
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlMasterDisable);
  }
  int result = gelda_setup_link_ga01(hw);
  gelda_clear_hw_cntrs_ga01(hw);
  return result;
}

// The NVM's default is taken only when the caller asked for it, as the
// generic link set-up does: a mode the caller chose is not overridden.
GeldaStatus gelda_setup_link_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->fc_requested_mode == GELDA_FC_DEFAULT) {
    int result = gelda_set_default_fc_generic(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  int result;
  // This generation cannot send pause frames.
  hw->fc_requested_mode &= ~static_cast<uint32_t>(GELDA_FC_TX_PAUSE);
  if (hw->no_rx_pause) hw->fc_requested_mode &= ~static_cast<uint32_t>(GELDA_FC_RX_PAUSE);
  hw->fc_current_mode = hw->fc_requested_mode;
  GELDA_DEBUG("After fix-ups FlowControl is now = %x\n", hw->fc_current_mode);
  result =
      hw->mac_ops.setup_media_link != nullptr ? hw->mac_ops.setup_media_link(hw) : GELDA_ERR_CONFIG;
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Initializing Flow Control address, type and timer regs\n");
  gelda_wr32(hw, kGeldaFlowControlAddressLow, 0x00C28001);
  gelda_wr32(hw, kGeldaFlowControlAddressHigh, 0x100);
  gelda_wr32(hw, kGeldaFlowControlType, 0x8808);
  gelda_wr32(hw, kGeldaFlowControlTransmitTimer, hw->fc_pause_time);
  return gelda_set_fc_watermarks_generic(hw);
}

GeldaStatus gelda_rar_set_ga01(GeldaHw* hw, uint8_t* address, uint32_t index) {
  GELDA_ENTRY();
  uint32_t low = static_cast<uint32_t>(address[0]) | static_cast<uint32_t>(address[1]) << 8 |
                 static_cast<uint32_t>(address[2]) << 16 | static_cast<uint32_t>(address[3]) << 24;
  uint32_t high = static_cast<uint32_t>(address[4]) | static_cast<uint32_t>(address[5]) << 8;
  if (low != 0 || high != 0) high |= kGeldaReceiveAddressValid;
  uint32_t base = gelda_reg_offset(hw, kGeldaReceiveAddressLow);
  // Posted writes, as gelda_wr32's: a device that went away shows in the reads that follow.
  (void)_VekModuleWriteMacRegister32(hw->adapter, base + 8 * index, low);
  (void)_VekModuleWriteMacRegister32(hw->adapter, base + 8 * index + 4, high);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_mac_addr_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  for (uint16_t i = 0; i < 3; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    hw->perm_mac_addr[2 * i] = static_cast<uint8_t>(word);
    hw->perm_mac_addr[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  for (int i = 0; i < 6; ++i) hw->mac_addr[i] = hw->perm_mac_addr[i];
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_bus_info_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->bus_type = GELDA_BUS_TYPE_PCI;
  hw->bus_speed = 0;
  hw->bus_width = 0;
  return GELDA_SUCCESS;
}

// The reverse of the generic fibre LEDs.
GeldaStatus gelda_led_on_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlSwdpin0 | kGeldaCtrlSwdpio0);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_led_off_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaCtrl, (gelda_rd32(hw, kGeldaCtrl) & ~kGeldaCtrlSwdpin0) | kGeldaCtrlSwdpio0);
  return GELDA_SUCCESS;
}

void gelda_clear_hw_cntrs_ga01(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  for (uint16_t counter : kGa01Counters) (void)gelda_rd32(hw, counter);
}
