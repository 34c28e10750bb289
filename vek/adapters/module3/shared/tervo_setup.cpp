// The set-ups of the generations: each fills the five operation tables of
// TervoHw from rows (slot, condition, function), the generic rows first and
// the generation's over them, and sets the generation's sizes and flags.

#include "vek/adapters/module3/shared/tervo_hw.h"

void tervo_apply_ops_list(TervoHw* hw, const TervoOpsRowList& list) {
  tervo_apply_ops_rows(hw, list.Rows, list.Count);
}

uint32_t tervo_media_type_now(TervoHw* hw) { return tervo_get_media_type(hw); }

namespace {

bool Has(TervoHw* hw, uint32_t quirk) { return tervo_device_has(hw->device_id, quirk); }
// The fixed-link flag of a generation's own devices: the set-up of an older
// generation, which a later one runs first, leaves the later one's alone.
void SetFixedLink(TervoHw* hw, uint32_t first, uint32_t last) {
  if (hw->mac.type >= first && hw->mac.type <= last && Has(hw, TERVO_QUIRK_FIXED_LINK))
    hw->mac.fixed_link = 1;
}

bool WhenOneGigT(TervoHw* hw) { return Has(hw, TERVO_QUIRK_ONE_GIG_T); }
bool WhenPhyFlash(TervoHw* hw) { return Has(hw, TERVO_QUIRK_PHY_FLASH); }
bool WhenFirmwarePhy(TervoHw* hw) { return Has(hw, TERVO_QUIRK_FIRMWARE_PHY); }
bool WhenNotFirmwarePhy(TervoHw* hw) { return !WhenFirmwarePhy(hw); }
bool WhenSgmiiPort(TervoHw* hw) { return Has(hw, TERVO_QUIRK_SGMII); }
bool WhenNotSgmiiPort(TervoHw* hw) { return !WhenSgmiiPort(hw); }
bool WhenCopperNow(TervoHw* hw) { return tervo_media_type_now(hw) == TERVO_MEDIA_COPPER; }
bool WhenNotCopperNow(TervoHw* hw) { return tervo_media_type_now(hw) != TERVO_MEDIA_COPPER; }
bool WhenFiberNow(TervoHw* hw) { return tervo_media_type_now(hw) == TERVO_MEDIA_FIBER; }
bool WhenBackplaneNow(TervoHw* hw) { return tervo_media_type_now(hw) == TERVO_MEDIA_BACKPLANE; }

void SetFirmwareModeFlag(TervoHw* hw) {
  if ((tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_FWSM)) & 0xE) != 0) hw->mac.arc_subsystem_valid = 1;
}

void SetSizes(TervoHw* hw, uint32_t rarEntries, uint32_t rxPbSize, uint32_t txQueues,
              uint32_t rxQueues) {
  hw->mac.mcft_size = 128;
  hw->mac.vft_size = 128;
  hw->mac.num_rar_entries = rarEntries;
  hw->mac.rx_pb_size = rxPbSize;
  hw->mac.max_tx_queues = txQueues;
  hw->mac.max_rx_queues = rxQueues;
  hw->mac.max_msix_vectors = tervo_get_pcie_msix_count_generic(hw);
}

/* ------------------------------------------------------------------------ */
/* Generic defaults                                                         */
/* ------------------------------------------------------------------------ */

const TervoOpsRow kGenericEepromRows[] = {
    TERVO_EEPROM_ROW(init_params, nullptr, tervo_init_eeprom_params_generic),
    TERVO_EEPROM_ROW(write, nullptr, tervo_write_eeprom_generic),
    TERVO_EEPROM_ROW(write_buffer, nullptr, tervo_write_eeprom_buffer_bit_bang_generic),
    TERVO_EEPROM_ROW(validate_checksum, nullptr, tervo_validate_eeprom_checksum_generic),
    TERVO_EEPROM_ROW(update_checksum, nullptr, tervo_update_eeprom_checksum_generic),
    TERVO_EEPROM_ROW(calc_checksum, nullptr, tervo_calc_eeprom_checksum_generic),
    TERVO_EEPROM_ROW(get_protected_block_size, nullptr, tervo_get_protected_block_size_generic),
    TERVO_EEPROM_EMPTY(get_protected_blocks, nullptr),
    TERVO_EEPROM_ROW(read_protected_blocks, nullptr, tervo_read_protected_blocks_generic),
    TERVO_EEPROM_ROW(write_protected_blocks, nullptr, tervo_write_protected_blocks_generic),
};
// The EEPROM read road: the read register when the control register shows an
// EEPROM present, else bit-banging.
const TervoOpsRow kEerdReadRows[] = {
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_eerd_generic),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_eerd_buffer_generic),
};
const TervoOpsRow kBitBangReadRows[] = {
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_eeprom_bit_bang_generic),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_eeprom_buffer_bit_bang_generic),
};

const TervoOpsRow kGenericMacRows[] = {
    TERVO_MAC_ROW(init_hw, nullptr, tervo_init_hw_generic),
    TERVO_MAC_ROW(start_hw, nullptr, tervo_start_hw_generic),
    TERVO_MAC_ROW(clear_hw_cntrs, nullptr, tervo_clear_hw_cntrs_generic),
    TERVO_MAC_ROW(enable_rx_dma, nullptr, tervo_enable_rx_dma_generic),
    TERVO_MAC_ROW(get_mac_addr, nullptr, tervo_get_mac_addr_generic),
    TERVO_MAC_ROW(stop_adapter, nullptr, tervo_stop_adapter_generic),
    TERVO_MAC_ROW(get_bus_info, nullptr, tervo_get_bus_info_generic),
    TERVO_MAC_ROW(led_on, nullptr, tervo_led_on_generic),
    TERVO_MAC_ROW(led_off, nullptr, tervo_led_off_generic),
    TERVO_MAC_ROW(blink_led_start, nullptr, tervo_blink_led_start_generic),
    TERVO_MAC_ROW(blink_led_stop, nullptr, tervo_blink_led_stop_generic),
    TERVO_MAC_ROW(set_rar, nullptr, tervo_set_rar_generic),
    TERVO_MAC_ROW(clear_rar, nullptr, tervo_clear_rar_generic),
    TERVO_MAC_ROW(init_rx_addrs, nullptr, tervo_init_rx_addrs_generic),
    TERVO_MAC_ROW(update_uc_addr_list, nullptr, tervo_update_uc_addr_list_generic),
    TERVO_MAC_ROW(update_mc_addr_list, nullptr, tervo_update_mc_addr_list_generic),
    TERVO_MAC_ROW(enable_mc, nullptr, tervo_enable_mc_generic),
    TERVO_MAC_ROW(disable_mc, nullptr, tervo_disable_mc_generic),
    TERVO_MAC_ROW(enable_rx, nullptr, tervo_enable_rx_generic),
    TERVO_MAC_ROW(disable_rx, nullptr, tervo_disable_rx_generic),
    TERVO_MAC_ROW(fc_enable, nullptr, tervo_fc_enable_generic),
    TERVO_MAC_ROW(setup_fc, nullptr, tervo_setup_fc_generic),
    TERVO_MAC_ROW(set_lan_id, nullptr, tervo_set_lan_id_multi_port_pcie),
    TERVO_MAC_ROW(acquire_swfw_sync, nullptr, tervo_acquire_swfw_sync),
    TERVO_MAC_ROW(release_swfw_sync, nullptr, tervo_release_swfw_sync),
    TERVO_MAC_ROW(prot_autoc_read, nullptr, prot_autoc_read_generic),
    TERVO_MAC_ROW(prot_autoc_write, nullptr, prot_autoc_write_generic),
    TERVO_MAC_ROW(init_led_link_act, nullptr, tervo_init_led_link_act_generic),
    TERVO_MAC_ROW(fc_autoneg, nullptr, tervo_fc_autoneg),
    TERVO_MAC_EMPTY(reset_hw, nullptr),
    TERVO_MAC_EMPTY(get_media_type, nullptr),
    TERVO_MAC_EMPTY(get_supported_physical_layer, nullptr),
    TERVO_MAC_EMPTY(insert_mac_addr, nullptr),
    TERVO_MAC_EMPTY(set_tornu, nullptr),
    TERVO_MAC_EMPTY(clear_tornu, nullptr),
    TERVO_MAC_EMPTY(clear_vfta, nullptr),
    TERVO_MAC_EMPTY(set_vfta, nullptr),
    TERVO_MAC_EMPTY(set_vlvf, nullptr),
    TERVO_MAC_EMPTY(init_uta_tables, nullptr),
    TERVO_MAC_EMPTY(setup_link, nullptr),
    TERVO_MAC_EMPTY(check_link, nullptr),
    TERVO_MAC_EMPTY(get_link_capabilities, nullptr),
    TERVO_MAC_EMPTY(dmac_update_tcs, nullptr),
    TERVO_MAC_EMPTY(dmac_config_tcs, nullptr),
    TERVO_MAC_EMPTY(dmac_config, nullptr),
};

const TervoOpsRow kGenericPhyRows[] = {
    TERVO_PHY_ROW(identify, nullptr, tervo_identify_phy_generic),
    TERVO_PHY_ROW(identify_module, nullptr, tervo_identify_module_generic),
    TERVO_PHY_ROW(reset, nullptr, tervo_reset_phy_generic),
    TERVO_PHY_ROW(read_reg, nullptr, tervo_read_phy_reg_generic),
    TERVO_PHY_ROW(write_reg, nullptr, tervo_write_phy_reg_generic),
    TERVO_PHY_ROW(read_reg_mdi, nullptr, tervo_read_phy_reg_mdi),
    TERVO_PHY_ROW(write_reg_mdi, nullptr, tervo_write_phy_reg_mdi),
    TERVO_PHY_ROW(setup_link, nullptr, tervo_setup_phy_link_generic),
    TERVO_PHY_ROW(setup_link_speed, nullptr, tervo_setup_phy_link_speed_generic),
    TERVO_PHY_EMPTY(check_link, nullptr),
    TERVO_PHY_ROW(get_firmware_version, nullptr, tervo_get_phy_firmware_version_generic),
    TERVO_PHY_ROW(read_i2c_byte, nullptr, tervo_read_i2c_byte_generic),
    TERVO_PHY_ROW(write_i2c_byte, nullptr, tervo_write_i2c_byte_generic),
    TERVO_PHY_ROW(read_i2c_sff8472, nullptr, tervo_read_i2c_sff8472_generic),
    TERVO_PHY_ROW(read_i2c_eeprom, nullptr, tervo_read_i2c_eeprom_generic),
    TERVO_PHY_ROW(write_i2c_eeprom, nullptr, tervo_write_i2c_eeprom_generic),
    TERVO_PHY_ROW(read_i2c_byte_unlocked, nullptr, tervo_read_i2c_byte_generic_unlocked),
    TERVO_PHY_ROW(write_i2c_byte_unlocked, nullptr, tervo_write_i2c_byte_generic_unlocked),
    TERVO_PHY_ROW(i2c_bus_clear, nullptr, tervo_i2c_bus_clear),
    TERVO_PHY_ROW(check_overtemp, nullptr, tervo_tn_check_overtemp),
};

/* ------------------------------------------------------------------------ */
/* ta01                                                                     */
/* ------------------------------------------------------------------------ */

const TervoOpsRow kTa01Rows[] = {
    TERVO_PHY_ROW(init, nullptr, tervo_init_phy_ops_ta01),
    TERVO_MAC_EMPTY(set_vlvf, nullptr),
    TERVO_MAC_EMPTY(flap_tx_laser, nullptr),
    TERVO_MAC_EMPTY(set_fw_drv_ver, nullptr),
    TERVO_MAC_EMPTY(dcb_get_rtrup2tc, nullptr),
};

bool WhenTnx(TervoHw* hw) { return hw->phy.type == TERVO_PHY_TNX; }
bool WhenNl(TervoHw* hw) { return hw->phy.type == TERVO_PHY_NL; }

const TervoOpsRow kTa01CopperRows[] = {
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_copper_link_capabilities_generic),
};
const TervoOpsRow kTnxRows[] = {
    TERVO_PHY_ROW(setup_link, nullptr, tervo_setup_phy_link_tnx),
    TERVO_PHY_ROW(check_link, nullptr, tervo_check_phy_link_tnx),
    TERVO_PHY_ROW(get_firmware_version, nullptr, tervo_get_phy_firmware_version_tnx),
};

}  // namespace

TervoStatus tervo_init_phy_ops_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_init_phy_ops_ta01");
  int32_t status = tervo_identify_phy(hw);
  if (tervo_media_type_now(hw) == TERVO_MEDIA_COPPER) {
    tervo_apply_ops_list(hw, Global_TervoTa01PhyRows);
    TERVO_APPLY(hw, kTa01CopperRows);
  }
  if (WhenTnx(hw)) TERVO_APPLY(hw, kTnxRows);
  if (WhenNl(hw)) {
    hw->phy.ops.reset = tervo_reset_phy_nl;
    status = hw->phy.ops.identify_module != nullptr ? hw->phy.ops.identify_module(hw)
                                                    : TERVO_NOT_IMPLEMENTED;
    if (status != TERVO_SUCCESS) return status;
    if (hw->phy.sfp_type == TERVO_SFP_UNKNOWN) return TERVO_ERR_SFP_NOT_SUPPORTED;
    uint16_t listOffset = 0, dataOffset = 0;
    if (tervo_get_sfp_init_sequence_offsets(hw, &listOffset, &dataOffset) != TERVO_SUCCESS)
      return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
  return status;
}

TervoStatus tervo_init_ops_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_generic");
  TERVO_APPLY(hw, kGenericEepromRows);
  if (tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_EEC)) & TERVO_EEC_PRES)
    TERVO_APPLY(hw, kEerdReadRows);
  else
    TERVO_APPLY(hw, kBitBangReadRows);
  TERVO_APPLY(hw, kGenericMacRows);
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_phy_ops_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_init_phy_ops_generic");
  TERVO_APPLY(hw, kGenericPhyRows);
  hw->phy.sfp_type = TERVO_SFP_UNKNOWN;
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_ops_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_ta01");
  TervoStatus status = tervo_init_phy_ops_generic(hw);
  TervoStatus generic = tervo_init_ops_generic(hw);
  if (status == TERVO_SUCCESS) status = generic;
  tervo_apply_ops_list(hw, Global_TervoTa01Rows);
  TERVO_APPLY(hw, kTa01Rows);
  SetSizes(hw, 16, 512, 32, 64);
  return status;
}

/* ------------------------------------------------------------------------ */
/* ta02                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kTa02Rows[] = {
    TERVO_PHY_ROW(identify, nullptr, tervo_identify_phy_ta02),
    TERVO_PHY_ROW(init, nullptr, tervo_init_phy_ops_ta02),
    TERVO_MAC_ROW(reset_hw, nullptr, tervo_reset_hw_ta02),
    TERVO_MAC_ROW(enable_relaxed_ordering, nullptr, tervo_enable_relaxed_ordering_gen2),
    TERVO_MAC_ROW(get_media_type, nullptr, tervo_get_media_type_ta02),
    TERVO_MAC_ROW(get_supported_physical_layer, nullptr, tervo_get_supported_physical_layer_ta02),
    TERVO_MAC_ROW(disable_sec_rx_path, nullptr, tervo_disable_sec_rx_path_generic),
    TERVO_MAC_ROW(enable_sec_rx_path, nullptr, tervo_enable_sec_rx_path_generic),
    TERVO_MAC_ROW(enable_rx_dma, nullptr, tervo_enable_rx_dma_ta02),
    TERVO_MAC_ROW(read_analog_reg8, nullptr, tervo_read_analog_reg8_ta02),
    TERVO_MAC_ROW(write_analog_reg8, nullptr, tervo_write_analog_reg8_ta02),
    TERVO_MAC_ROW(start_hw, tervo_when_revision_0, tervo_start_hw_rev_0_ta02),
    TERVO_MAC_ROW(start_hw, tervo_when_not_revision_0, tervo_start_hw_ta02),
    TERVO_MAC_ROW(get_san_mac_addr, nullptr, tervo_get_san_mac_addr_generic),
    TERVO_MAC_ROW(set_san_mac_addr, nullptr, tervo_set_san_mac_addr_generic),
    TERVO_MAC_ROW(get_device_caps, nullptr, tervo_get_device_caps_generic),
    TERVO_MAC_ROW(get_wwn_prefix, nullptr, tervo_get_wwn_prefix_generic),
    TERVO_MAC_ROW(get_fcoe_boot_status, nullptr, tervo_get_fcoe_boot_status_generic),
    TERVO_MAC_ROW(prot_autoc_read, nullptr, prot_autoc_read_ta02),
    TERVO_MAC_ROW(prot_autoc_write, nullptr, prot_autoc_write_ta02),
    TERVO_MAC_ROW(set_tornu, nullptr, tervo_set_tornu_generic),
    TERVO_MAC_ROW(set_tornu_san_mac, nullptr, tervo_set_tornu_san_mac_generic),
    TERVO_MAC_ROW(clear_tornu, nullptr, tervo_clear_tornu_generic),
    TERVO_MAC_ROW(insert_mac_addr, nullptr, tervo_insert_mac_addr_generic),
    TERVO_MAC_ROW(set_vfta, nullptr, tervo_set_vfta_generic),
    TERVO_MAC_ROW(set_vlvf, nullptr, tervo_set_vlvf_generic),
    TERVO_MAC_ROW(clear_vfta, nullptr, tervo_clear_vfta_generic),
    TERVO_MAC_ROW(init_uta_tables, nullptr, tervo_init_uta_tables_generic),
    TERVO_MAC_ROW(setup_sfp, nullptr, tervo_setup_sfp_modules_ta02),
    TERVO_MAC_ROW(set_mac_anti_spoofing, nullptr, tervo_set_mac_anti_spoofing),
    TERVO_MAC_ROW(set_vlan_anti_spoofing, nullptr, tervo_set_vlan_anti_spoofing),
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_link_capabilities_ta02),
    TERVO_MAC_ROW(check_link, nullptr, tervo_check_mac_link_generic),
    TERVO_MAC_ROW(set_rxpba, nullptr, tervo_set_rxpba_generic),
    TERVO_MAC_ROW(set_fw_drv_ver, nullptr, tervo_set_fw_drv_ver_generic),
    TERVO_MAC_ROW(get_thermal_sensor_data, nullptr, tervo_get_thermal_sensor_data_generic),
    TERVO_MAC_ROW(init_thermal_sensor_thresh, nullptr, tervo_init_thermal_sensor_thresh_generic),
    TERVO_MAC_ROW(dcb_get_rtrup2tc, nullptr, tervo_dcb_get_rtrup2tc_generic),
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_eeprom_ta02),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_eeprom_buffer_ta02),
    TERVO_EEPROM_ROW(get_protected_blocks, nullptr, tervo_get_protected_blocks_ta02),
    TERVO_MBX_ROW(init_params, nullptr, tervo_init_mbx_params_pf),
};

bool WhenTa02LaserRows(TervoHw* hw) {
  return tervo_media_type_now(hw) == TERVO_MEDIA_FIBER && !tervo_mng_enabled(hw);
}
bool WhenTa02NoLaserRows(TervoHw* hw) { return !WhenTa02LaserRows(hw); }
bool WhenMultispeed(TervoHw* hw) { return hw->phy.multispeed_fiber != 0; }
bool WhenMultispeedFixedFiber(TervoHw* hw) {
  return WhenMultispeed(hw) && tervo_media_type_now(hw) == TERVO_MEDIA_FIBER_FIXED;
}
bool WhenMultispeedOtherFiber(TervoHw* hw) {
  return WhenMultispeed(hw) && tervo_media_type_now(hw) != TERVO_MEDIA_FIBER_FIXED;
}
bool WhenVelmar(TervoHw* hw) {
  return !WhenMultispeed(hw) && tervo_media_type_now(hw) == TERVO_MEDIA_BACKPLANE &&
         hw->phy.smart_speed <= 1 && !tervo_verify_lesm_fw_enabled_ta02(hw);
}
bool WhenNotVelmar(TervoHw* hw) { return !WhenMultispeed(hw) && !WhenVelmar(hw); }

const TervoOpsRow kTa02LinkRows[] = {
    TERVO_MAC_ROW(disable_tx_laser, WhenTa02LaserRows, tervo_disable_tx_laser_multispeed_fiber),
    TERVO_MAC_ROW(enable_tx_laser, WhenTa02LaserRows, tervo_enable_tx_laser_multispeed_fiber),
    TERVO_MAC_ROW(flap_tx_laser, WhenTa02LaserRows, tervo_flap_tx_laser_multispeed_fiber),
    TERVO_MAC_EMPTY(disable_tx_laser, WhenTa02NoLaserRows),
    TERVO_MAC_EMPTY(enable_tx_laser, WhenTa02NoLaserRows),
    TERVO_MAC_EMPTY(flap_tx_laser, WhenTa02NoLaserRows),
    TERVO_MAC_ROW(setup_link, WhenMultispeed, tervo_setup_mac_link_multispeed_fiber),
    TERVO_MAC_ROW(setup_mac_link, WhenMultispeed, tervo_setup_mac_link_ta02),
    TERVO_MAC_ROW(set_rate_select_speed, WhenMultispeedOtherFiber,
                  tervo_set_hard_rate_select_speed),
    TERVO_MAC_ROW(set_rate_select_speed, WhenMultispeedFixedFiber,
                  tervo_set_soft_rate_select_speed),
    TERVO_MAC_ROW(setup_link, WhenVelmar, tervo_setup_mac_link_velmar),
    TERVO_MAC_ROW(setup_link, WhenNotVelmar, tervo_setup_mac_link_ta02),
};

const TervoOpsRow kTa02ArbitratedI2cRows[] = {
    TERVO_PHY_ROW(read_i2c_byte, nullptr, tervo_read_i2c_byte_ta02),
    TERVO_PHY_ROW(write_i2c_byte, nullptr, tervo_write_i2c_byte_ta02),
};
const TervoOpsRow kTa02CopperRows[] = {
    TERVO_MAC_ROW(setup_link, nullptr, tervo_setup_copper_link_ta02),
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_copper_link_capabilities_generic),
};
const TervoOpsRow kGenericPhyVersionRow[] = {
    TERVO_PHY_ROW(get_firmware_version, nullptr, tervo_get_phy_firmware_version_generic),
};

}  // namespace

void tervo_init_mac_link_ops_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_init_mac_link_ops_ta02");
  TERVO_APPLY(hw, kTa02LinkRows);
}

TervoStatus tervo_init_phy_ops_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_init_phy_ops_ta02");
  if (Has(hw, TERVO_QUIRK_SHARED_I2C)) {
    hw->phy.qsfp_shared_i2c_bus = 1;
    uint32_t esdp = tervo_read_reg(hw, TERVO_ESDP);
    esdp |= 0x100;
    esdp &= ~(0x1u | 0x200u | 0x10000u | 0x20000u);
    tervo_write_reg(hw, TERVO_ESDP, esdp);
    tervo_write_flush(hw);
    TERVO_APPLY(hw, kTa02ArbitratedI2cRows);
  }
  int32_t status =
      hw->phy.ops.identify != nullptr ? hw->phy.ops.identify(hw) : TERVO_NOT_IMPLEMENTED;
  tervo_init_mac_link_ops_ta02(hw);
  if (hw->phy.sfp_type != TERVO_SFP_UNKNOWN) hw->phy.ops.reset = nullptr;
  if (tervo_media_type_now(hw) == TERVO_MEDIA_COPPER) TERVO_APPLY(hw, kTa02CopperRows);
  if (hw->phy.type == TERVO_PHY_TNX) TERVO_APPLY(hw, kTnxRows);
  if (hw->phy.type == TERVO_PHY_GENERIC_10G) TERVO_APPLY(hw, kGenericPhyVersionRow);
  return status;
}

TervoStatus tervo_init_ops_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_ta02");
  TervoStatus status = tervo_init_phy_ops_generic(hw);
  TervoStatus generic = tervo_init_ops_generic(hw);
  if (status == TERVO_SUCCESS) status = generic;
  TERVO_APPLY(hw, kTa02Rows);
  tervo_apply_ops_list(hw, Global_TervoBypassRows);
  tervo_init_mac_link_ops_ta02(hw);
  SetSizes(hw, 128, 512, 128, 128);
  hw->mac.rar_highwater = 1;
  SetFixedLink(hw, TERVO_MAC_TA02, TERVO_MAC_TA02);
  SetFirmwareModeFlag(hw);
  return status;
}

/* ------------------------------------------------------------------------ */
/* ta04                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kTa04Rows[] = {
    TERVO_EEPROM_ROW(init_params, nullptr, tervo_init_eeprom_params_Ta04),
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_eerd_Ta04),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_eerd_buffer_Ta04),
    TERVO_EEPROM_ROW(write, nullptr, tervo_write_eewr_Ta04),
    TERVO_EEPROM_ROW(write_buffer, nullptr, tervo_write_eewr_buffer_Ta04),
    TERVO_EEPROM_ROW(validate_checksum, nullptr, tervo_validate_eeprom_checksum_Ta04),
    TERVO_EEPROM_ROW(update_checksum, nullptr, tervo_update_eeprom_checksum_Ta04),
    TERVO_EEPROM_ROW(calc_checksum, nullptr, tervo_calc_eeprom_checksum_Ta04),
    TERVO_EEPROM_ROW(get_protected_blocks, nullptr, tervo_get_protected_blocks_Ta04),
    TERVO_PHY_EMPTY(reset, nullptr),
    TERVO_PHY_ROW(init, nullptr, tervo_init_phy_ops_generic),
    TERVO_PHY_ROW(set_phy_power, nullptr, tervo_set_copper_phy_power),
    TERVO_MAC_EMPTY(read_analog_reg8, nullptr),
    TERVO_MAC_EMPTY(write_analog_reg8, nullptr),
    TERVO_MAC_ROW(reset_hw, nullptr, tervo_reset_hw_Ta04),
    TERVO_MAC_ROW(get_media_type, nullptr, tervo_get_media_type_Ta04),
    TERVO_MAC_ROW(get_supported_physical_layer, nullptr, tervo_get_supported_physical_layer_Ta04),
    TERVO_MAC_ROW(start_hw, nullptr, tervo_start_hw_Ta04),
    TERVO_MAC_ROW(acquire_swfw_sync, nullptr, tervo_acquire_swfw_sync_Ta04),
    TERVO_MAC_ROW(release_swfw_sync, nullptr, tervo_release_swfw_sync_Ta04),
    TERVO_MAC_ROW(init_swfw_sync, nullptr, tervo_init_swfw_sync_Ta04),
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_link_capabilities_Ta04),
    TERVO_MAC_ROW(blink_led_start, nullptr, tervo_blink_led_start_Ta04),
    TERVO_MAC_ROW(blink_led_stop, nullptr, tervo_blink_led_stop_Ta04),
    TERVO_MAC_ROW(get_thermal_sensor_data, nullptr, tervo_get_thermal_sensor_data_Ta04),
    TERVO_MAC_ROW(init_thermal_sensor_thresh, nullptr, tervo_init_thermal_sensor_thresh_Ta04),
    TERVO_MAC_ROW(enable_relaxed_ordering, nullptr, tervo_enable_relaxed_ordering_gen2),
    // As on ta02: SAN, WWN, FCoE, the pools and receive addresses, VLAN,
    // UTA, anti-spoofing, the security path, the packet buffers, the link
    // check and the DCB map.
    TERVO_MAC_ROW(get_san_mac_addr, nullptr, tervo_get_san_mac_addr_generic),
    TERVO_MAC_ROW(set_san_mac_addr, nullptr, tervo_set_san_mac_addr_generic),
    TERVO_MAC_ROW(get_wwn_prefix, nullptr, tervo_get_wwn_prefix_generic),
    TERVO_MAC_ROW(get_fcoe_boot_status, nullptr, tervo_get_fcoe_boot_status_generic),
    TERVO_MAC_ROW(set_tornu, nullptr, tervo_set_tornu_generic),
    TERVO_MAC_ROW(set_tornu_san_mac, nullptr, tervo_set_tornu_san_mac_generic),
    TERVO_MAC_ROW(clear_tornu, nullptr, tervo_clear_tornu_generic),
    TERVO_MAC_ROW(insert_mac_addr, nullptr, tervo_insert_mac_addr_generic),
    TERVO_MAC_ROW(set_vfta, nullptr, tervo_set_vfta_generic),
    TERVO_MAC_ROW(set_vlvf, nullptr, tervo_set_vlvf_generic),
    TERVO_MAC_ROW(clear_vfta, nullptr, tervo_clear_vfta_generic),
    TERVO_MAC_ROW(init_uta_tables, nullptr, tervo_init_uta_tables_generic),
    TERVO_MAC_ROW(set_mac_anti_spoofing, nullptr, tervo_set_mac_anti_spoofing),
    TERVO_MAC_ROW(set_vlan_anti_spoofing, nullptr, tervo_set_vlan_anti_spoofing),
    TERVO_MAC_ROW(disable_sec_rx_path, nullptr, tervo_disable_sec_rx_path_generic),
    TERVO_MAC_ROW(enable_sec_rx_path, nullptr, tervo_enable_sec_rx_path_generic),
    TERVO_MAC_ROW(set_rxpba, nullptr, tervo_set_rxpba_generic),
    TERVO_MAC_ROW(check_link, nullptr, tervo_check_mac_link_generic),
    TERVO_MAC_ROW(dcb_get_rtrup2tc, nullptr, tervo_dcb_get_rtrup2tc_generic),
    TERVO_MAC_ROW(setup_link, tervo_when_not_fixed_link, tervo_setup_mac_link_Ta04),
    TERVO_MAC_ROW(set_fw_drv_ver, nullptr, tervo_set_fw_drv_ver_generic),
    TERVO_MBX_ROW(init_params, nullptr, tervo_init_mbx_params_pf),
};

}  // namespace

TervoStatus tervo_init_ops_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_Ta04");
  TervoStatus status = tervo_init_phy_ops_generic(hw);
  TervoStatus generic = tervo_init_ops_generic(hw);
  if (status == TERVO_SUCCESS) status = generic;
  SetFixedLink(hw, TERVO_MAC_TA04, TERVO_MAC_TA04);
  TERVO_APPLY(hw, kTa04Rows);
  tervo_apply_ops_list(hw, Global_TervoBypassRows);
  SetSizes(hw, 128, 384, 128, 128);
  hw->mac.rar_highwater = 1;
  SetFirmwareModeFlag(hw);
  return status;
}

/* ------------------------------------------------------------------------ */
/* ta05                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kTa05Rows[] = {
    TERVO_MAC_ROW(dmac_config, nullptr, tervo_dmac_config_Ta05),
    TERVO_MAC_ROW(dmac_config_tcs, nullptr, tervo_dmac_config_tcs_Ta05),
    TERVO_MAC_ROW(dmac_update_tcs, nullptr, tervo_dmac_update_tcs_Ta05),
    TERVO_MAC_ROW(setup_eee, nullptr, tervo_setup_eee_Ta05),
    TERVO_MAC_ROW(set_source_address_pruning, nullptr, tervo_set_source_address_pruning_Ta05),
    TERVO_MAC_ROW(set_ethertype_anti_spoofing, nullptr, tervo_set_ethertype_anti_spoofing_Ta05),
    TERVO_MAC_ROW(disable_mdd, nullptr, tervo_disable_mdd_Ta05),
    TERVO_MAC_ROW(enable_mdd, nullptr, tervo_enable_mdd_Ta05),
    TERVO_MAC_ROW(mdd_event, nullptr, tervo_mdd_event_Ta05),
    TERVO_MAC_ROW(restore_mdd_vf, nullptr, tervo_restore_mdd_vf_Ta05),
    TERVO_MAC_ROW(disable_rx, nullptr, tervo_disable_rx_ta05),
    TERVO_MAC_ROW(set_fw_drv_ver, nullptr, tervo_set_fw_drv_ver_Ta05),
    TERVO_MAC_ROW(dcb_get_rtrup2tc, nullptr, tervo_dcb_get_rtrup2tc_generic),
    TERVO_EEPROM_ROW(init_params, nullptr, tervo_init_eeprom_params_Ta05),
    TERVO_EEPROM_ROW(calc_checksum, nullptr, tervo_calc_eeprom_checksum_Ta05),
    TERVO_EEPROM_ROW(validate_checksum, nullptr, tervo_validate_eeprom_checksum_Ta05),
    TERVO_EEPROM_ROW(update_checksum, nullptr, tervo_update_eeprom_checksum_Ta05),
    TERVO_EEPROM_ROW(get_protected_blocks, nullptr, tervo_get_protected_blocks_Ta05),
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_ee_hostif_Ta05),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_ee_hostif_buffer_Ta05),
    TERVO_EEPROM_ROW(write, nullptr, tervo_write_ee_hostif_Ta05),
    TERVO_EEPROM_ROW(write_buffer, nullptr, tervo_write_ee_hostif_buffer_Ta05),
    TERVO_MAC_ROW(led_on, WhenOneGigT, tervo_led_on_t_Ta06_x_1g_t),
    TERVO_MAC_ROW(led_off, WhenOneGigT, tervo_led_off_t_Ta06_x_1g_t),
    TERVO_MAC_ROW(led_on, WhenPhyFlash, tervo_led_on_t_Ta06),
    TERVO_MAC_ROW(led_off, WhenPhyFlash, tervo_led_off_t_Ta06),
};

}  // namespace

TervoStatus tervo_init_ops_Ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_Ta05");
  int32_t status = tervo_init_ops_Ta04(hw);
  SetFixedLink(hw, TERVO_MAC_TA05, TERVO_MAC_TA05);
  TERVO_APPLY(hw, kTa05Rows);
  return status;
}

/* ------------------------------------------------------------------------ */
/* ta06, both variants                                                      */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kTa06Rows[] = {
    TERVO_MAC_EMPTY(get_thermal_sensor_data, nullptr),
    TERVO_MAC_EMPTY(init_thermal_sensor_thresh, nullptr),
    TERVO_MAC_EMPTY(bypass_rw, nullptr),
    TERVO_MAC_EMPTY(bypass_valid_rd, nullptr),
    TERVO_MAC_EMPTY(bypass_set, nullptr),
    TERVO_MAC_EMPTY(bypass_rd_eep, nullptr),
    TERVO_MAC_EMPTY(get_san_mac_addr, nullptr),
    TERVO_MAC_EMPTY(set_san_mac_addr, nullptr),
    TERVO_MAC_EMPTY(get_wwn_prefix, nullptr),
    TERVO_MAC_EMPTY(get_fcoe_boot_status, nullptr),
    TERVO_MAC_EMPTY(disable_sec_rx_path, nullptr),
    TERVO_MAC_EMPTY(enable_sec_rx_path, nullptr),
    TERVO_MAC_EMPTY(prot_autoc_read, nullptr),
    TERVO_MAC_EMPTY(prot_autoc_write, nullptr),
    TERVO_MAC_ROW(get_bus_info, nullptr, tervo_get_bus_info_Ta06),
    TERVO_MAC_ROW(setup_sfp, nullptr, tervo_setup_sfp_modules_Ta06),
    TERVO_MAC_ROW(get_media_type, nullptr, tervo_get_media_type_Ta06),
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_link_capabilities_Ta06),
    TERVO_MAC_ROW(reset_hw, nullptr, tervo_reset_hw_Ta06),
    TERVO_MAC_ROW(get_supported_physical_layer, nullptr, tervo_get_supported_physical_layer_Ta06),
    TERVO_PHY_ROW(init, nullptr, tervo_init_phy_ops_Ta06),
    // The media type below is the one get_media_type just installed gives.
    TERVO_MAC_ROW(setup_fc, WhenCopperNow, tervo_setup_fc_generic),
    TERVO_MAC_ROW(setup_fc, WhenNotCopperNow, tervo_setup_fc_Ta06),
    TERVO_PHY_ROW(identify, WhenFirmwarePhy, tervo_identify_phy_fw),
    TERVO_MAC_EMPTY(setup_fc, WhenFirmwarePhy),
    TERVO_PHY_EMPTY(set_phy_power, WhenFirmwarePhy),
    TERVO_PHY_EMPTY(get_firmware_version, WhenFirmwarePhy),
    TERVO_PHY_ROW(identify, WhenNotFirmwarePhy, tervo_identify_phy_ta06),
    TERVO_MAC_EMPTY(setup_fc, WhenOneGigT),
    TERVO_PHY_EMPTY(set_phy_power, WhenOneGigT),
    TERVO_PHY_EMPTY(set_phy_power, WhenNotCopperNow),
    TERVO_EEPROM_ROW(init_params, nullptr, tervo_init_eeprom_params_Ta04),
    TERVO_EEPROM_ROW(read, nullptr, tervo_read_ee_hostif_Ta05),
    TERVO_EEPROM_ROW(read_buffer, nullptr, tervo_read_ee_hostif_buffer_Ta05),
    TERVO_EEPROM_ROW(write, nullptr, tervo_write_ee_hostif_Ta05),
    TERVO_EEPROM_ROW(write_buffer, nullptr, tervo_write_ee_hostif_buffer_Ta05),
    TERVO_EEPROM_ROW(update_checksum, nullptr, tervo_update_eeprom_checksum_Ta05),
    TERVO_EEPROM_ROW(validate_checksum, nullptr, tervo_validate_eeprom_checksum_Ta05),
    TERVO_EEPROM_ROW(calc_checksum, nullptr, tervo_calc_eeprom_checksum_Ta05),
};

const TervoOpsRow kTa06xRows[] = {
    TERVO_MAC_ROW(read_ryvel_sb_reg, nullptr, tervo_read_ryvel_sb_reg_ta05),
    TERVO_MAC_ROW(write_ryvel_sb_reg, nullptr, tervo_write_ryvel_sb_reg_ta05),
    TERVO_MAC_ROW(acquire_swfw_sync, nullptr, tervo_acquire_swfw_sync_Ta06),
    TERVO_MAC_ROW(release_swfw_sync, nullptr, tervo_release_swfw_sync_Ta06),
    TERVO_LINK_ROW(read_link, nullptr, tervo_read_i2c_combined_generic),
    TERVO_LINK_ROW(read_link_unlocked, nullptr, tervo_read_i2c_combined_generic_unlocked),
    TERVO_LINK_ROW(write_link, nullptr, tervo_write_i2c_combined_generic),
    TERVO_LINK_ROW(write_link_unlocked, nullptr, tervo_write_i2c_combined_generic_unlocked),
    TERVO_MAC_EMPTY(setup_fc, WhenOneGigT),
    TERVO_MAC_EMPTY(setup_eee, WhenOneGigT),
    TERVO_MAC_EMPTY(init_led_link_act, WhenOneGigT),
};

bool WhenSgmiiFw(TervoHw* hw) { return WhenFirmwarePhy(hw); }

const TervoOpsRow kTa06aRows[] = {
    TERVO_MAC_ROW(read_ryvel_sb_reg, WhenNotSgmiiPort, tervo_read_ryvel_sb_reg_ta07),
    TERVO_MAC_ROW(write_ryvel_sb_reg, WhenNotSgmiiPort, tervo_write_ryvel_sb_reg_ta07),
    TERVO_MAC_ROW(read_ryvel_sb_reg, WhenSgmiiPort, tervo_read_ryvel_sb_reg_ta05),
    TERVO_MAC_ROW(write_ryvel_sb_reg, WhenSgmiiPort, tervo_write_ryvel_sb_reg_ta05),
    TERVO_MAC_ROW(acquire_swfw_sync, nullptr, tervo_acquire_swfw_sync_Ta07),
    TERVO_MAC_ROW(release_swfw_sync, nullptr, tervo_release_swfw_sync_Ta07),
    TERVO_MAC_EMPTY(setup_fc, WhenFiberNow),
    TERVO_MAC_ROW(fc_autoneg, WhenFiberNow, tervo_fc_autoneg_fiber_ta06_a),
    TERVO_MAC_ROW(fc_autoneg, WhenBackplaneNow, tervo_fc_autoneg_backplane_ta06_a),
    TERVO_MAC_ROW(setup_fc, WhenBackplaneNow, tervo_setup_fc_backplane_ta06_a),
    TERVO_MAC_ROW(fc_autoneg, WhenSgmiiFw, tervo_fc_autoneg_sgmii_ta06_a),
    TERVO_MAC_ROW(setup_fc, WhenSgmiiFw, tervo_setup_fc_fw),
    TERVO_MAC_ROW(setup_eee, WhenSgmiiFw, tervo_setup_eee_fw),
};

}  // namespace

TervoStatus tervo_init_ops_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_Ta06");
  int32_t status = tervo_init_ops_Ta05(hw);
  TERVO_APPLY(hw, kTa06Rows);
  hw->mac.thermal_sensor_enabled = 0;
  hw->bus.type = TERVO_BUS_TYPE_INTERNAL;
  SetFixedLink(hw, TERVO_MAC_TA06, TERVO_MAC_TA07);
  return status;
}

TervoStatus tervo_init_ops_Ta06_x(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_Ta06_x");
  int32_t status = tervo_init_ops_Ta06(hw);
  TERVO_APPLY(hw, kTa06xRows);
  hw->link.addr = 0xBE;
  return status;
}

TervoStatus tervo_init_ops_Ta06_a(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_Ta06_a");
  int32_t status = tervo_init_ops_Ta06(hw);
  TERVO_APPLY(hw, kTa06aRows);
  if (WhenSgmiiFw(hw)) {
    hw->phy.eee_speeds_supported = TERVO_LINK_SPEED_100_FULL | TERVO_LINK_SPEED_1GB_FULL;
    hw->phy.eee_speeds_advertised = TERVO_LINK_SPEED_100_FULL | TERVO_LINK_SPEED_1GB_FULL;
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* PHY set-up of ta06 and its MAC link operations                           */
/* ------------------------------------------------------------------------ */

namespace {

bool WhenPhyType(TervoHw* hw, uint32_t type) { return hw->phy.type == type; }
bool WhenKr(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_KR); }
bool WhenKx4(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_KX4); }
bool WhenInternal(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_INTERNAL); }
bool WhenKrKx4OrInternal(TervoHw* hw) { return WhenKr(hw) || WhenKx4(hw) || WhenInternal(hw); }
bool WhenExt10gt(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_EXT_10GT); }
bool WhenExt10gtLplu(TervoHw* hw) {
  return WhenExt10gt(hw) && hw->mac.type == TERVO_MAC_TA06 &&
         (tervo_read_reg(hw, 0x11158) & 0xC0) == 0;
}
bool WhenExt1gt(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_EXT_1G_T); }
bool WhenSgmii(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_SGMII); }
bool WhenFwPhy(TervoHw* hw) { return WhenPhyType(hw, TERVO_PHY_FW); }
bool WhenSfpPresent(TervoHw* hw) {
  return hw->phy.sfp_type != TERVO_SFP_UNKNOWN && hw->phy.sfp_type != TERVO_SFP_NOT_PRESENT;
}
bool WhenI2cRetimer(TervoHw* hw) { return Has(hw, TERVO_QUIRK_I2C_RETIMER); }
bool WhenHostPhyRegisters(TervoHw* hw) {
  return Has(hw, TERVO_QUIRK_HOST_PHY_ACCESS) && !WhenFirmwarePhy(hw);
}

const TervoOpsRow kTa06PhyFiberRows[] = {
    TERVO_PHY_ROW(identify_module, nullptr, tervo_identify_sfp_module_Ta06),
};
const TervoOpsRow kTa06PhyDeviceRows[] = {
    TERVO_PHY_ROW(read_reg_mdi, WhenOneGigT, tervo_read_phy_reg_mdi_22),
    TERVO_PHY_ROW(write_reg_mdi, WhenOneGigT, tervo_write_phy_reg_mdi_22),
    TERVO_PHY_ROW(read_reg, WhenHostPhyRegisters, tervo_read_phy_reg_ta07),
    TERVO_PHY_ROW(write_reg, WhenHostPhyRegisters, tervo_write_phy_reg_ta07),
    TERVO_PHY_ROW(read_reg_mdi, WhenFirmwarePhy, tervo_read_phy_reg_mdi_22),
    TERVO_PHY_ROW(write_reg_mdi, WhenFirmwarePhy, tervo_write_phy_reg_mdi_22),
    TERVO_PHY_ROW(read_reg, WhenFirmwarePhy, tervo_read_phy_reg_ta07),
    TERVO_PHY_ROW(write_reg, WhenFirmwarePhy, tervo_write_phy_reg_ta07),
    TERVO_PHY_ROW(check_overtemp, WhenFirmwarePhy, tervo_check_overtemp_fw),
};
const TervoOpsRow kTa06PhyTypeRows[] = {
    TERVO_PHY_ROW(setup_link, WhenKr, tervo_setup_kr_ta06),
    TERVO_PHY_ROW(setup_link, WhenKx4, tervo_setup_kx4_ta06),
    TERVO_PHY_EMPTY(setup_link, WhenInternal),
    TERVO_PHY_ROW(read_reg, WhenKrKx4OrInternal, tervo_read_phy_reg_ta06),
    TERVO_PHY_ROW(write_reg, WhenKrKx4OrInternal, tervo_write_phy_reg_ta06),
    TERVO_PHY_ROW(setup_internal_link, WhenExt10gt, tervo_setup_internal_phy_t_ta06),
    TERVO_PHY_ROW(handle_lasi, WhenExt10gt, tervo_handle_lasi_ext_t_ta06),
    TERVO_PHY_ROW(reset, WhenExt10gt, tervo_reset_phy_t_Ta06),
    TERVO_PHY_ROW(enter_lplu, WhenExt10gtLplu, tervo_enter_lplu_t_ta06),
    TERVO_PHY_EMPTY(setup_link, WhenExt1gt),
    TERVO_PHY_EMPTY(reset, WhenExt1gt),
    TERVO_PHY_EMPTY(setup_link, WhenSgmii),
    TERVO_PHY_ROW(setup_link, WhenFwPhy, tervo_setup_fw_link),
    TERVO_PHY_ROW(reset, WhenFwPhy, tervo_reset_phy_fw),
};

bool WhenCopper(TervoHw* hw) { return hw->phy.media_type == TERVO_MEDIA_COPPER; }
bool WhenCopperSgmiiFw(TervoHw* hw) {
  return WhenCopper(hw) && hw->mac.type == TERVO_MAC_TA07 && WhenFirmwarePhy(hw);
}
bool WhenCopperOtherTa07(TervoHw* hw) {
  return WhenCopper(hw) && !WhenOneGigT(hw) && hw->mac.type == TERVO_MAC_TA07 &&
         !WhenFirmwarePhy(hw);
}
bool WhenCopperNotTa07(TervoHw* hw) {
  return WhenCopper(hw) && !WhenOneGigT(hw) && hw->mac.type != TERVO_MAC_TA07;
}
bool WhenBackplaneSgmii(TervoHw* hw) {
  return hw->phy.media_type == TERVO_MEDIA_BACKPLANE && WhenSgmiiPort(hw);
}
bool WhenFiber(TervoHw* hw) { return hw->phy.media_type == TERVO_MEDIA_FIBER; }
bool WhenFiberTa07(TervoHw* hw) { return WhenFiber(hw) && Has(hw, TERVO_QUIRK_TA07_SFP_LINK); }
bool WhenFiberTa06(TervoHw* hw) { return WhenFiber(hw) && !Has(hw, TERVO_QUIRK_TA07_SFP_LINK); }

const TervoOpsRow kTa06MacLinkRows[] = {
    TERVO_MAC_ROW(setup_link, WhenCopperSgmiiFw, tervo_setup_sgmii_fw),
    TERVO_MAC_ROW(check_link, WhenCopperSgmiiFw, tervo_check_mac_link_generic),
    TERVO_MAC_ROW(setup_link, WhenCopperOtherTa07, tervo_setup_mac_link_t_Ta06),
    TERVO_MAC_ROW(setup_link, WhenCopperNotTa07, tervo_setup_mac_link_t_Ta06),
    TERVO_MAC_ROW(check_link, WhenCopperNotTa07, tervo_check_link_t_Ta06),
    TERVO_MAC_ROW(setup_link, WhenBackplaneSgmii, tervo_setup_sgmii),
    TERVO_MAC_EMPTY(disable_tx_laser, WhenFiber),
    TERVO_MAC_EMPTY(enable_tx_laser, WhenFiber),
    TERVO_MAC_EMPTY(flap_tx_laser, WhenFiber),
    TERVO_MAC_ROW(setup_link, WhenFiber, tervo_setup_mac_link_multispeed_fiber),
    TERVO_MAC_ROW(set_rate_select_speed, WhenFiber, tervo_set_soft_rate_select_speed),
    TERVO_MAC_ROW(setup_mac_link, WhenFiberTa07, tervo_setup_mac_link_sfp_ta07),
    TERVO_MAC_ROW(setup_mac_link, WhenFiberTa06, tervo_setup_mac_link_sfp_ta06),
};

}  // namespace

void tervo_init_mac_link_ops_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_init_mac_link_ops_Ta06");
  TERVO_APPLY(hw, kTa06MacLinkRows);
}

TervoStatus tervo_init_phy_ops_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_init_phy_ops_Ta06");
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
  TervoStatus selected = tervo_read_mng_if_sel_ta06(hw);
  if (selected != TERVO_SUCCESS) return selected;
  hw->phy.media_type = tervo_media_type_now(hw);
  if (hw->phy.media_type == TERVO_MEDIA_FIBER) {
    hw->phy.phy_semaphore_mask = TERVO_GSSR_SHARED_I2C_SM;
    tervo_setup_mux_ctl(hw);
    TERVO_APPLY(hw, kTa06PhyFiberRows);
  }
  if (WhenI2cRetimer(hw)) hw->phy.phy_semaphore_mask = TERVO_GSSR_SHARED_I2C_SM;
  TERVO_APPLY(hw, kTa06PhyDeviceRows);
  if (Has(hw, TERVO_QUIRK_HOST_PHY_ACCESS))
    hw->phy.phy_semaphore_mask |= hw->bus.lan_id != 0 ? TERVO_GSSR_PHY1_SM : TERVO_GSSR_PHY0_SM;
  int32_t status = tervo_identify_phy(hw);
  tervo_init_mac_link_ops_Ta06(hw);
  if (WhenSfpPresent(hw)) hw->phy.ops.reset = nullptr;
  TERVO_APPLY(hw, kTa06PhyTypeRows);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Virtual functions and the physical function's mailbox                    */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kVfEmptyRows[] = {
    TERVO_MAC_EMPTY(clear_hw_cntrs, nullptr), TERVO_MAC_EMPTY(get_media_type, nullptr),
    TERVO_MAC_EMPTY(get_bus_info, nullptr),   TERVO_MAC_EMPTY(get_link_capabilities, nullptr),
    TERVO_MAC_EMPTY(init_rx_addrs, nullptr),  TERVO_MAC_EMPTY(enable_mc, nullptr),
    TERVO_MAC_EMPTY(disable_mc, nullptr),     TERVO_MAC_EMPTY(clear_vfta, nullptr),
};

}  // namespace

TervoStatus tervo_init_ops_vf(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ops_vf");
  tervo_apply_ops_list(hw, Global_TervoVfRows);
  TERVO_APPLY(hw, kVfEmptyRows);
  hw->mac.max_tx_queues = 1;
  hw->mac.max_rx_queues = 1;
  hw->mac.fixed_link = 1;
  return TERVO_SUCCESS;
}

void tervo_init_mbx_params_pf(TervoHw* hw) {
  switch (hw->mac.type) {
    case TERVO_MAC_TA02:
    case TERVO_MAC_TA04:
    case TERVO_MAC_TA05:
    case TERVO_MAC_TA06:
    case TERVO_MAC_TA07:
      break;
    default:
      return;
  }
  hw->mbx.timeout = 0;
  hw->mbx.udelay = 0;
  hw->mbx.size = 16;
  hw->mbx.stats = TervoMbxStats{};
  tervo_apply_ops_list(hw, Global_TervoMbxPfRows);
}
