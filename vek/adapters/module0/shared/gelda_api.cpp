// The hardware code's API (one call per operation slot), the MAC type of a
// device id, the choice of the generation's filler, the parameter
// initialisers and the null operations that fill every slot by default.

#include "vek/adapters/module0/shared/gelda_hw.h"

/* ------------------------------------------------------------------------ */
/* MAC type by device id (the device list)                                  */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_set_mac_type(GeldaHw* hw) {
  GELDA_ENTRY();
  // An id recognised as another one has no type of its own.
  const GeldaDevice* row = gelda_find_device(hw->device_id);
  if (row != nullptr && row->MacType != GELDA_MAC_TYPE_NONE) {
    hw->mac_type = row->MacType;
    return GELDA_SUCCESS;
  }
  return GELDA_ERR_MAC_INIT;
}

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

namespace {

void RunFamilyFiller(GeldaHw* hw) {
  uint32_t type = hw->mac_type;
  if (type == GELDA_MAC_TYPE_GA01) {
    gelda_init_function_pointers_ga01(hw);
  } else if (type <= GELDA_MAC_TYPE_GA02_LAST) {
    gelda_init_function_pointers_ga02(hw);
  } else if (type <= GELDA_MAC_TYPE_GA06) {
    gelda_init_function_pointers_ga04(hw);
  } else if (type <= GELDA_MAC_TYPE_GA07_LAST) {
    gelda_init_function_pointers_ga07(hw);
  } else if (type <= GELDA_MAC_TYPE_GA09_LAST) {
    gelda_init_function_pointers_ga09(hw);
  } else if (type == GELDA_MAC_TYPE_GA14LAN) {
    gelda_init_function_pointers_ga14lan(hw);
  } else if (type <= GELDA_MAC_TYPE_TESK8LAN_LAST) {
    gelda_init_function_pointers_tesk8lan(hw);
  } else if (type <= GELDA_MAC_TYPE_GA15_LAST) {
    gelda_init_function_pointers_ga15(hw);
  } else if (type <= GELDA_MAC_TYPE_GA20_LAST) {
    gelda_init_function_pointers_ga20(hw);
  } else if (type == GELDA_MAC_TYPE_GA22) {
    gelda_init_function_pointers_ga22(hw);
  } else {
    gelda_init_function_pointers_vf(hw);
  }
}

}  // namespace

GeldaStatus gelda_setup_init_funcs(GeldaHw* hw, bool init_params) {
  int result = gelda_set_mac_type(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("ERROR: MAC type could not be set properly.\n");
    return result;
  }
  if (hw->hw_addr == 0) {
    GELDA_DEBUG("ERROR: Registers not mapped\n");
    return GELDA_ERR_CONFIG;
  }
  gelda_init_mac_ops_generic(hw);
  gelda_init_phy_ops_generic(hw);
  gelda_init_nvm_ops_generic(hw);
  gelda_init_mbx_ops_generic(hw);
  if (hw->mac_type == GELDA_MAC_TYPE_NONE || hw->mac_type > GELDA_MAC_TYPE_LAST) {
    GELDA_DEBUG("Hardware not supported\n");
    return GELDA_ERR_CONFIG;
  }
  RunFamilyFiller(hw);
  if (!init_params) return GELDA_SUCCESS;
  result = gelda_init_mac_params(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_init_nvm_params(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_init_phy_params(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_init_mbx_params(hw);
}

GeldaStatus gelda_init_mac_params(GeldaHw* hw) {
  if (hw->mac_ops.init_params == nullptr) {
    GELDA_DEBUG("mac.init_mac_params was NULL\n");
    return GELDA_ERR_CONFIG;
  }
  int result = hw->mac_ops.init_params(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("MAC Initialization Error\n");
  return result;
}

GeldaStatus gelda_init_nvm_params(GeldaHw* hw) {
  hw->nvm_write_delay_ms = 10;
  if (hw->nvm_ops.init_params == nullptr) {
    GELDA_DEBUG("nvm.init_nvm_params was NULL\n");
    return GELDA_ERR_CONFIG;
  }
  int result = hw->nvm_ops.init_params(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("NVM Initialization Error\n");
  return result;
}

GeldaStatus gelda_init_phy_params(GeldaHw* hw) {
  if (hw->phy_ops.init_params == nullptr) {
    GELDA_DEBUG("phy.init_phy_params was NULL\n");
    return GELDA_ERR_CONFIG;
  }
  int result = hw->phy_ops.init_params(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("PHY Initialization Error\n");
  return result;
}

GeldaStatus gelda_init_mbx_params(GeldaHw* hw) {
  if (hw->mbx_ops.init_params == nullptr) {
    GELDA_DEBUG("mbx.init_mbx_params was NULL\n");
    return GELDA_ERR_CONFIG;
  }
  int result = hw->mbx_ops.init_params(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Mailbox Initialization Error\n");
  return result;
}

void gelda_init_mac_ops_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaMacOps& mac = hw->mac_ops;
  mac.init_params = gelda_null_ops_generic;
  mac.id_led_init = nullptr;
  mac.blink_led = gelda_null_ops_generic;
  mac.check_mng_mode = gelda_null_mng_mode;
  mac.check_for_link = gelda_null_ops_generic;
  mac.cleanup_led = gelda_null_ops_generic;
  mac.clear_hw_cntrs = gelda_null_mac_generic;
  mac.clear_vfta = gelda_null_mac_generic;
  mac.get_bus_info = gelda_null_ops_generic;
  mac.set_lan_id = gelda_set_lan_id_multi_port_pcie;
  mac.get_link_up_info = gelda_null_link_info;
  mac.led_on = gelda_null_ops_generic;
  mac.led_off = gelda_null_ops_generic;
  mac.update_mc_addr_list = gelda_null_update_mc;
  mac.reset_hw = gelda_null_ops_generic;
  mac.init_hw = gelda_null_ops_generic;
  mac.shutdown_serdes = nullptr;
  mac.power_up_serdes = nullptr;
  mac.setup_link = gelda_null_ops_generic;
  mac.setup_media_link = gelda_null_ops_generic;
  mac.setup_led = gelda_null_ops_generic;
  mac.write_vfta = gelda_null_write_vfta;
  mac.config_collision_dist = gelda_config_collision_dist_generic;
  mac.rar_set = gelda_rar_set_generic;
  mac.read_mac_addr = gelda_read_mac_addr_generic;
  mac.validate_mdi_setting = gelda_validate_mdi_setting_generic;
  mac.get_mac_addr = gelda_get_mac_addr_generic;
  mac.set_obff_timer = gelda_null_set_obff_timer;
  mac.get_thermal_sensor_data = nullptr;
  mac.init_thermal_sensor_thresh = nullptr;
  mac.acquire_swfw_sync = nullptr;
  mac.release_swfw_sync = nullptr;
}

void gelda_init_phy_ops_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaPhyOps& phy = hw->phy_ops;
  phy.init_params = gelda_null_ops_generic;
  phy.acquire = gelda_null_ops_generic;
  phy.cfg_on_link_up = gelda_null_ops_generic;
  phy.check_polarity = gelda_null_ops_generic;
  phy.check_reset_block = gelda_null_ops_generic;
  phy.commit = gelda_null_ops_generic;
  phy.force_speed_duplex = gelda_null_ops_generic;
  phy.get_cfg_done = gelda_null_ops_generic;
  phy.get_cable_length = gelda_null_ops_generic;
  phy.get_info = gelda_null_ops_generic;
  phy.set_page = gelda_null_set_page;
  phy.read_reg = gelda_null_read_reg;
  phy.read_reg_locked = gelda_null_read_reg;
  phy.read_reg_page = gelda_null_read_reg;
  phy.release = gelda_null_phy_generic;
  phy.reset = gelda_null_ops_generic;
  phy.set_d0_lplu_state = gelda_null_lplu_state;
  phy.set_d3_lplu_state = gelda_null_lplu_state;
  phy.write_reg = gelda_null_write_reg;
  phy.write_reg_locked = gelda_null_write_reg;
  phy.write_reg_page = gelda_null_write_reg;
  phy.power_up = gelda_null_phy_generic;
  phy.power_down = gelda_null_phy_generic;
  phy.read_i2c_byte = gelda_read_i2c_byte_null;
  phy.write_i2c_byte = gelda_write_i2c_byte_null;
}

void gelda_init_nvm_ops_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.init_params = gelda_null_ops_generic;
  nvm.acquire = gelda_null_ops_generic;
  nvm.read = gelda_null_read_nvm;
  nvm.release = gelda_null_nvm_generic;
  nvm.reload = gelda_reload_nvm_generic;
  nvm.update = gelda_null_ops_generic;
  nvm.valid_led_default = gelda_null_led_default;
  nvm.validate = gelda_null_ops_generic;
  nvm.write = gelda_null_write_nvm;
  nvm.get_protected_block_size = gelda_get_protected_block_size_generic;
  nvm.get_protected_blocks = nullptr;
  nvm.read_protected_blocks = gelda_read_protected_blocks_generic;
  nvm.write_protected_blocks = gelda_write_protected_blocks_generic;
}

void gelda_init_mbx_ops_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaMbxOps& mbx = hw->mbx_ops;
  mbx.init_params = gelda_null_ops_generic;
  mbx.read = gelda_null_mbx_transact;
  mbx.write = gelda_null_mbx_transact;
  mbx.read_posted = gelda_read_posted_mbx;
  mbx.write_posted = gelda_write_posted_mbx;
  mbx.check_for_msg = gelda_null_mbx_check_for_flag;
  mbx.check_for_ack = gelda_null_mbx_check_for_flag;
  mbx.check_for_rst = gelda_null_mbx_check_for_flag;
}

/* ------------------------------------------------------------------------ */
/* The API                                                                  */
/* ------------------------------------------------------------------------ */

// A slot's call, or the empty-slot answer.
#define GELDA_CALL_OR(table, slot, empty, ...) \
  ((hw->table.slot != nullptr) ? hw->table.slot(hw __VA_OPT__(, ) __VA_ARGS__) : (empty))
#define GELDA_CALL_VOID(table, slot, ...)                                         \
  do {                                                                            \
    if (hw->table.slot != nullptr) hw->table.slot(hw __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

GeldaStatus gelda_get_bus_info(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, get_bus_info, 0); }
void gelda_clear_vfta(GeldaHw* hw) { GELDA_CALL_VOID(mac_ops, clear_vfta); }
void gelda_write_vfta(GeldaHw* hw, uint32_t index, uint32_t value) {
  GELDA_CALL_VOID(mac_ops, write_vfta, index, value);
}
void gelda_update_mc_addr_list(GeldaHw* hw, uint8_t* addresses, uint32_t count) {
  GELDA_CALL_VOID(mac_ops, update_mc_addr_list, addresses, count);
}
GeldaStatus gelda_check_for_link(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, check_for_link, GELDA_ERR_CONFIG);
}
bool gelda_check_mng_mode(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, check_mng_mode, false); }
GeldaStatus gelda_reset_hw(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, reset_hw, GELDA_ERR_CONFIG);
}
GeldaStatus gelda_init_hw(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, init_hw, GELDA_ERR_CONFIG); }
GeldaStatus gelda_setup_link(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, setup_link, GELDA_ERR_CONFIG);
}
GeldaStatus gelda_get_speed_and_duplex(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  return GELDA_CALL_OR(mac_ops, get_link_up_info, GELDA_ERR_CONFIG, speed, duplex);
}
GeldaStatus gelda_setup_led(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, setup_led, 0); }
GeldaStatus gelda_cleanup_led(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, cleanup_led, 0); }
GeldaStatus gelda_blink_led(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, blink_led, 0); }
GeldaStatus gelda_id_led_init(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, id_led_init, 0); }
GeldaStatus gelda_led_on(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, led_on, 0); }
GeldaStatus gelda_led_off(GeldaHw* hw) { return GELDA_CALL_OR(mac_ops, led_off, 0); }
void gelda_config_collision_dist(GeldaHw* hw) { GELDA_CALL_VOID(mac_ops, config_collision_dist); }
GeldaStatus gelda_rar_set(GeldaHw* hw, uint8_t* address, uint32_t index) {
  return GELDA_CALL_OR(mac_ops, rar_set, 0, address, index);
}
GeldaStatus gelda_validate_mdi_setting(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, validate_mdi_setting, 0);
}
void gelda_get_mac_addr(GeldaHw* hw, uint8_t* address) {
  GELDA_CALL_VOID(mac_ops, get_mac_addr, address);
}
void gelda_clear_hw_cntrs(GeldaHw* hw) { GELDA_CALL_VOID(mac_ops, clear_hw_cntrs); }
GeldaStatus gelda_set_obff_timer(GeldaHw* hw, uint32_t timer) {
  return GELDA_CALL_OR(mac_ops, set_obff_timer, 0, timer);
}
GeldaStatus gelda_get_thermal_sensor_data(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, get_thermal_sensor_data, 0);
}
GeldaStatus gelda_init_thermal_sensor_thresh(GeldaHw* hw) {
  return GELDA_CALL_OR(mac_ops, init_thermal_sensor_thresh, 0);
}
void gelda_power_up_fiber_serdes_link(GeldaHw* hw) { GELDA_CALL_VOID(mac_ops, power_up_serdes); }
void gelda_shutdown_fiber_serdes_link(GeldaHw* hw) { GELDA_CALL_VOID(mac_ops, shutdown_serdes); }

GeldaStatus gelda_check_polarity(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, check_polarity, 0); }
GeldaStatus gelda_check_reset_block(GeldaHw* hw) {
  return GELDA_CALL_OR(phy_ops, check_reset_block, 0);
}
GeldaStatus gelda_read_phy_reg(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return GELDA_CALL_OR(phy_ops, read_reg, 0, offset, data);
}
GeldaStatus gelda_write_phy_reg(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return GELDA_CALL_OR(phy_ops, write_reg, 0, offset, data);
}
GeldaStatus gelda_acquire_phy(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, acquire, 0); }
void gelda_release_phy(GeldaHw* hw) { GELDA_CALL_VOID(phy_ops, release); }
GeldaStatus gelda_cfg_on_link_up(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, cfg_on_link_up, 0); }
GeldaStatus gelda_get_cable_length(GeldaHw* hw) {
  return GELDA_CALL_OR(phy_ops, get_cable_length, 0);
}
GeldaStatus gelda_get_phy_info(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, get_info, 0); }
GeldaStatus gelda_phy_hw_reset(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, reset, 0); }
GeldaStatus gelda_phy_commit(GeldaHw* hw) { return GELDA_CALL_OR(phy_ops, commit, 0); }
GeldaStatus gelda_set_d0_lplu_state(GeldaHw* hw, bool active) {
  return GELDA_CALL_OR(phy_ops, set_d0_lplu_state, 0, active);
}
GeldaStatus gelda_set_d3_lplu_state(GeldaHw* hw, bool active) {
  return GELDA_CALL_OR(phy_ops, set_d3_lplu_state, 0, active);
}
void gelda_power_down_phy(GeldaHw* hw) { GELDA_CALL_VOID(phy_ops, power_down); }
GeldaStatus gelda_power_up_phy(GeldaHw* hw) {
  GELDA_CALL_VOID(phy_ops, power_up);
  return gelda_setup_link(hw);
}

GeldaStatus gelda_validate_nvm_checksum(GeldaHw* hw) {
  return GELDA_CALL_OR(nvm_ops, validate, GELDA_ERR_CONFIG);
}
GeldaStatus gelda_update_nvm_checksum(GeldaHw* hw) {
  return GELDA_CALL_OR(nvm_ops, update, GELDA_ERR_CONFIG);
}
void gelda_reload_nvm(GeldaHw* hw) { GELDA_CALL_VOID(nvm_ops, reload); }
GeldaStatus gelda_read_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  return GELDA_CALL_OR(nvm_ops, read, GELDA_ERR_CONFIG, offset, count, words);
}
GeldaStatus gelda_write_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  return GELDA_CALL_OR(nvm_ops, write, 0, offset, count, words);
}
GeldaStatus gelda_get_protected_block_size(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                                           uint32_t image_size) {
  return GELDA_CALL_OR(nvm_ops, get_protected_block_size, GELDA_ERR_CONFIG, block, image,
                       image_size);
}
GeldaStatus gelda_get_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t* count,
                                       uint32_t type_mask, uint16_t* image, uint32_t image_size) {
  return GELDA_CALL_OR(nvm_ops, get_protected_blocks, GELDA_ERR_CONFIG, blocks, count, type_mask,
                       image, image_size);
}
GeldaStatus gelda_read_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                        uint16_t* image, uint32_t image_size) {
  return GELDA_CALL_OR(nvm_ops, read_protected_blocks, GELDA_ERR_CONFIG, blocks, count, image,
                       image_size);
}
GeldaStatus gelda_write_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                         uint16_t* image, uint32_t image_size) {
  return GELDA_CALL_OR(nvm_ops, write_protected_blocks, GELDA_ERR_CONFIG, blocks, count, image,
                       image_size);
}
GeldaStatus gelda_read_mac_addr(GeldaHw* hw) {
  if (hw->mac_ops.read_mac_addr != nullptr) return hw->mac_ops.read_mac_addr(hw);
  return gelda_read_mac_addr_generic(hw);
}

GeldaStatus gelda_read_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  GELDA_ENTRY();
  if (hw->mbx_ops.read == nullptr) return GELDA_ERR_MBX;
  if (size > hw->mbx_size) size = hw->mbx_size;
  return hw->mbx_ops.read(hw, message, size, mbx_id);
}
GeldaStatus gelda_write_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  GELDA_ENTRY();
  if (size > hw->mbx_size) return GELDA_ERR_MBX;
  if (hw->mbx_ops.write == nullptr) return GELDA_SUCCESS;
  return hw->mbx_ops.write(hw, message, size, mbx_id);
}
GeldaStatus gelda_check_for_msg(GeldaHw* hw, uint16_t mbx_id) {
  GELDA_ENTRY();
  return GELDA_CALL_OR(mbx_ops, check_for_msg, GELDA_ERR_MBX, mbx_id);
}
GeldaStatus gelda_check_for_ack(GeldaHw* hw, uint16_t mbx_id) {
  GELDA_ENTRY();
  return GELDA_CALL_OR(mbx_ops, check_for_ack, GELDA_ERR_MBX, mbx_id);
}
GeldaStatus gelda_check_for_rst(GeldaHw* hw, uint16_t mbx_id) {
  GELDA_ENTRY();
  return GELDA_CALL_OR(mbx_ops, check_for_rst, GELDA_ERR_MBX, mbx_id);
}

/* ------------------------------------------------------------------------ */
/* Plain forwarders                                                         */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_write_8bit_ctrl_reg(GeldaHw* hw, uint32_t reg, uint32_t offset, uint32_t data) {
  return gelda_write_8bit_ctrl_reg_generic(hw, reg, offset, static_cast<uint8_t>(data));
}
GeldaStatus gelda_read_pba_num(GeldaHw* hw, uint32_t* pba_num) {
  return gelda_read_pba_num_generic(hw, pba_num);
}
GeldaStatus gelda_read_pba_length(GeldaHw* hw, uint32_t* pba_num_size) {
  return gelda_read_pba_length_generic(hw, pba_num_size);
}
GeldaStatus gelda_read_pba_string(GeldaHw* hw, uint8_t* pba_num, uint32_t pba_num_size) {
  return gelda_read_pba_string_generic(hw, pba_num, pba_num_size);
}
GeldaStatus gelda_write_ga40_reg(GeldaHw* hw, uint32_t offset, uint32_t data) {
  return gelda_write_ga40_reg_generic(hw, offset, static_cast<uint16_t>(data));
}
GeldaStatus gelda_read_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return gelda_read_ga40_reg_generic(hw, offset, data);
}
GeldaStatus gelda_mng_enable_host_if(GeldaHw* hw) { return gelda_mng_enable_host_if_generic(hw); }
GeldaStatus gelda_mng_write_cmd_header(GeldaHw* hw, uint8_t* header) {
  return gelda_mng_write_cmd_header_generic(hw,
                                            reinterpret_cast<GeldaHostMngCommandHeader*>(header));
}
GeldaStatus gelda_mng_host_if_write(GeldaHw* hw, uint8_t* buffer, uint32_t length, uint32_t offset,
                                    uint8_t* sum) {
  return gelda_mng_host_if_write_generic(hw, buffer, static_cast<uint16_t>(length),
                                         static_cast<uint16_t>(offset), sum);
}
GeldaStatus gelda_mng_write_dhcp_info(GeldaHw* hw, uint8_t* buffer, uint32_t length) {
  return gelda_mng_write_dhcp_info_generic(hw, buffer, static_cast<uint16_t>(length));
}
bool gelda_enable_tx_pkt_filtering(GeldaHw* hw) {
  return gelda_enable_tx_pkt_filtering_generic(hw);
}
GeldaStatus gelda_check_downshift(GeldaHw* hw) { return gelda_check_downshift_generic(hw); }
uint32_t gelda_hash_mc_addr(GeldaHw* hw, uint8_t* address) {
  return gelda_hash_mc_addr_generic(hw, address);
}
GeldaStatus gelda_disable_pcie_master(GeldaHw* hw) { return gelda_disable_pcie_master_generic(hw); }
void gelda_update_adaptive(GeldaHw* hw) { gelda_update_adaptive_generic(hw); }
void gelda_reset_adaptive(GeldaHw* hw) { gelda_reset_adaptive_generic(hw); }
GeldaStatus gelda_force_mac_fc(GeldaHw* hw) { return gelda_force_mac_fc_generic(hw); }

/* ------------------------------------------------------------------------ */
/* Null operations                                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_null_ops_generic(GeldaHw*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
void gelda_null_mac_generic(GeldaHw*) { GELDA_ENTRY(); }
GeldaStatus gelda_null_set_obff_timer(GeldaHw*, uint32_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_rar_set(GeldaHw*, uint8_t*, uint32_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
bool gelda_null_mng_mode(GeldaHw*) {
  GELDA_ENTRY();
  return false;
}
GeldaStatus gelda_null_link_info(GeldaHw*, uint16_t*, uint16_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
void gelda_null_mac_addr(GeldaHw*, uint8_t*) { GELDA_ENTRY(); }
void gelda_null_write_vfta(GeldaHw*, uint32_t, uint32_t) { GELDA_ENTRY(); }
void gelda_null_update_mc(GeldaHw*, uint8_t*, uint32_t) { GELDA_ENTRY(); }
GeldaStatus gelda_null_set_page(GeldaHw*, uint16_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_read_reg(GeldaHw*, uint32_t, uint16_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_write_reg(GeldaHw*, uint32_t, uint16_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_lplu_state(GeldaHw*, bool) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
void gelda_null_phy_generic(GeldaHw*) { GELDA_ENTRY(); }
GeldaStatus gelda_read_i2c_byte_null(GeldaHw*, uint8_t, uint8_t, uint8_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_write_i2c_byte_null(GeldaHw*, uint8_t, uint8_t, uint8_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_read_nvm(GeldaHw*, uint16_t, uint16_t, uint16_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_write_nvm(GeldaHw*, uint16_t, uint16_t, uint16_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_led_default(GeldaHw*, uint16_t*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
void gelda_null_nvm_generic(GeldaHw*) { GELDA_ENTRY(); }
GeldaStatus gelda_null_mbx_transact(GeldaHw*, uint32_t*, uint16_t, uint16_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
GeldaStatus gelda_null_mbx_check_for_flag(GeldaHw*, uint16_t) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
