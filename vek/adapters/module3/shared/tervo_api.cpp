// The API layer of the hardware code: every call to a generation's operation
// goes through one of these, which narrows the arguments and calls the slot,
// or answers the empty slot's value. Also the register glue, the row filler
// of the set-ups and tervo_init_shared_code.

#include <string.h>

#include "vek/adapters/module3/shared/tervo_hw.h"

/* ------------------------------------------------------------------------ */
/* Glue                                                                     */
/* ------------------------------------------------------------------------ */

uint32_t tervo_read_reg(TervoHw* hw, uint32_t reg) { return _VekReadMacReg(hw->back, reg); }

void tervo_write_reg(TervoHw* hw, uint32_t reg, uint32_t value) {
  // A posted write: a controller that went away shows in the reads that follow.
  (void)_VekModuleWriteMacRegister32(hw->back, reg, value);
}

void tervo_write_flush(TervoHw* hw) { (void)tervo_read_reg(hw, TERVO_STATUS); }

bool tervo_removed(TervoHw* hw) { return tervo_read_reg(hw, TERVO_STATUS) == TERVO_REG_GONE; }

TervoStatus tervo_answered(TervoHw* hw, TervoStatus status) {
  if (status != TERVO_SUCCESS) return status;
  return tervo_removed(hw) ? TERVO_ERR_REMOVED : TERVO_SUCCESS;
}

uint16_t tervo_read_pci_cfg_word(TervoHw* hw, uint32_t offset) {
  return _VekReadPciExWord(hw->back, offset);
}

void tervo_write_pci_cfg_word(TervoHw* hw, uint32_t offset, uint16_t value) {
  // A posted write: the configuration reads that follow show a device that went away.
  (void)_VekWritePciExWord(hw->back, offset, value);
}

/* ------------------------------------------------------------------------ */
/* Rows                                                                     */
/* ------------------------------------------------------------------------ */

void tervo_apply_ops_rows(TervoHw* hw, const TervoOpsRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].When != nullptr && !rows[i].When(hw)) continue;
    memcpy(reinterpret_cast<uint8_t*>(hw) + rows[i].Offset, &rows[i].Function,
           sizeof(rows[i].Function));
  }
}

bool tervo_when_revision_0(TervoHw* hw) { return hw->revision_id == 0; }
bool tervo_when_not_revision_0(TervoHw* hw) { return hw->revision_id != 0; }
bool tervo_when_copper(TervoHw* hw) { return hw->phy.media_type == TERVO_MEDIA_COPPER; }
bool tervo_when_fiber(TervoHw* hw) { return hw->phy.media_type == TERVO_MEDIA_FIBER; }
bool tervo_when_not_copper(TervoHw* hw) { return hw->phy.media_type != TERVO_MEDIA_COPPER; }
bool tervo_when_fixed_link(TervoHw* hw) { return hw->mac.fixed_link != 0; }
bool tervo_when_not_fixed_link(TervoHw* hw) { return hw->mac.fixed_link == 0; }
bool tervo_when_sfp_known(TervoHw* hw) { return hw->phy.sfp_type != TERVO_SFP_UNKNOWN; }

#define TERVO_OPS_NAME(slot, ret, params) #slot,
const char* const Global_TervoMacOpsNames[84] = {TERVO_MAC_OPS(TERVO_OPS_NAME)};
const char* const Global_TervoPhyOpsNames[25] = {TERVO_PHY_OPS(TERVO_OPS_NAME)};
const char* const Global_TervoLinkOpsNames[4] = {TERVO_LINK_OPS(TERVO_OPS_NAME)};
const char* const Global_TervoEepromOpsNames[12] = {TERVO_EEPROM_OPS(TERVO_OPS_NAME)};
const char* const Global_TervoMbxOpsNames[8] = {TERVO_MBX_OPS(TERVO_OPS_NAME)};
#undef TERVO_OPS_NAME

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_init_shared_code(TervoHw* hw) {
  TERVO_ENTER("tervo_init_shared_code");
  (void)tervo_set_mac_type(hw);
  int32_t status;
  switch (hw->mac.type) {
    case TERVO_MAC_TA01:
      status = tervo_init_ops_ta01(hw);
      break;
    case TERVO_MAC_TA02:
      status = tervo_init_ops_ta02(hw);
      break;
    case TERVO_MAC_TA04:
      status = tervo_init_ops_Ta04(hw);
      break;
    case TERVO_MAC_TA05:
      status = tervo_init_ops_Ta05(hw);
      break;
    case TERVO_MAC_TA06:
      status = tervo_init_ops_Ta06_x(hw);
      break;
    case TERVO_MAC_TA07:
      status = tervo_init_ops_Ta06_a(hw);
      break;
    case TERVO_MAC_TA02_VF:
    case TERVO_MAC_TA04_VF:
    case TERVO_MAC_TA05_VF:
    case TERVO_MAC_TA06_VF:
    case TERVO_MAC_TA07_VF:
      status = tervo_init_ops_vf(hw);
      break;
    default:
      status = TERVO_ERR_DEVICE_NOT_SUPPORTED;
      break;
  }
  hw->mac.max_link_up_time = 90;
  return status;
}

/* ------------------------------------------------------------------------ */
/* MAC operations                                                           */
/* ------------------------------------------------------------------------ */

// A slot with a result: the slot's answer, or `empty` when it is empty.
#define TERVO_CALL(table, slot, empty, ...) \
  ((hw)->table.ops.slot != nullptr ? (hw)->table.ops.slot(hw, ##__VA_ARGS__) : (empty))
// A slot without a result: called when it is there.
#define TERVO_CALL_VOID(table, slot, ...)                                         \
  do {                                                                            \
    if ((hw)->table.ops.slot != nullptr) (hw)->table.ops.slot(hw, ##__VA_ARGS__); \
  } while (0)

TervoStatus tervo_init_hw(TervoHw* hw) { return TERVO_CALL(mac, init_hw, TERVO_NOT_IMPLEMENTED); }
TervoStatus tervo_reset_hw(TervoHw* hw) { return TERVO_CALL(mac, reset_hw, TERVO_NOT_IMPLEMENTED); }
TervoStatus tervo_start_hw(TervoHw* hw) { return TERVO_CALL(mac, start_hw, TERVO_NOT_IMPLEMENTED); }
TervoStatus tervo_clear_hw_cntrs(TervoHw* hw) {
  return TERVO_CALL(mac, clear_hw_cntrs, TERVO_NOT_IMPLEMENTED);
}
void tervo_enable_relaxed_ordering(TervoHw* hw) { TERVO_CALL_VOID(mac, enable_relaxed_ordering); }
uint32_t tervo_get_media_type(TervoHw* hw) { return TERVO_CALL(mac, get_media_type, 0u); }
uint64_t tervo_get_supported_physical_layer(TervoHw* hw) {
  return TERVO_CALL(mac, get_supported_physical_layer, 0ull);
}
TervoStatus tervo_get_mac_addr(TervoHw* hw, uint8_t* address) {
  return TERVO_CALL(mac, get_mac_addr, TERVO_NOT_IMPLEMENTED, address);
}
TervoStatus tervo_get_san_mac_addr(TervoHw* hw, uint8_t* address) {
  return TERVO_CALL(mac, get_san_mac_addr, TERVO_NOT_IMPLEMENTED, address);
}
TervoStatus tervo_set_san_mac_addr(TervoHw* hw, uint8_t* address) {
  return TERVO_CALL(mac, set_san_mac_addr, TERVO_NOT_IMPLEMENTED, address);
}
TervoStatus tervo_get_device_caps(TervoHw* hw, uint16_t* capabilities) {
  return TERVO_CALL(mac, get_device_caps, TERVO_NOT_IMPLEMENTED, capabilities);
}
TervoStatus tervo_get_wwn_prefix(TervoHw* hw, uint16_t* nodePrefix, uint16_t* portPrefix) {
  return TERVO_CALL(mac, get_wwn_prefix, TERVO_NOT_IMPLEMENTED, nodePrefix, portPrefix);
}
TervoStatus tervo_get_fcoe_boot_status(TervoHw* hw, uint16_t* status) {
  return TERVO_CALL(mac, get_fcoe_boot_status, TERVO_NOT_IMPLEMENTED, status);
}
TervoStatus tervo_get_bus_info(TervoHw* hw) {
  return TERVO_CALL(mac, get_bus_info, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_stop_adapter(TervoHw* hw) {
  return TERVO_CALL(mac, stop_adapter, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_check_link(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait) {
  return TERVO_CALL(mac, check_link, TERVO_NOT_IMPLEMENTED, speed, linkUp, wait);
}
TervoStatus tervo_setup_link(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  return TERVO_CALL(mac, setup_link, TERVO_NOT_IMPLEMENTED, speed, waitForAutoneg);
}
TervoStatus tervo_setup_mac_link(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  return TERVO_CALL(mac, setup_mac_link, TERVO_NOT_IMPLEMENTED, speed, waitForAutoneg);
}
TervoStatus tervo_get_link_capabilities(TervoHw* hw, uint32_t* speed, bool* autoneg) {
  return TERVO_CALL(mac, get_link_capabilities, TERVO_NOT_IMPLEMENTED, speed, autoneg);
}
TervoStatus tervo_led_on(TervoHw* hw, uint32_t index) {
  return TERVO_CALL(mac, led_on, TERVO_NOT_IMPLEMENTED, index);
}
TervoStatus tervo_led_off(TervoHw* hw, uint32_t index) {
  return TERVO_CALL(mac, led_off, TERVO_NOT_IMPLEMENTED, index);
}
TervoStatus tervo_blink_led_start(TervoHw* hw, uint32_t index) {
  return TERVO_CALL(mac, blink_led_start, TERVO_NOT_IMPLEMENTED, index);
}
TervoStatus tervo_blink_led_stop(TervoHw* hw, uint32_t index) {
  return TERVO_CALL(mac, blink_led_stop, TERVO_NOT_IMPLEMENTED, index);
}
int32_t tervo_insert_mac_addr(TervoHw* hw, uint8_t* address, uint32_t pool) {
  return TERVO_CALL(mac, insert_mac_addr, TERVO_NOT_IMPLEMENTED, address, pool);
}
TervoStatus tervo_set_rar(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                          uint32_t enable) {
  return TERVO_CALL(mac, set_rar, TERVO_NOT_IMPLEMENTED, index, address, pool, enable);
}
TervoStatus tervo_clear_rar(TervoHw* hw, uint32_t index) {
  return TERVO_CALL(mac, clear_rar, TERVO_NOT_IMPLEMENTED, index);
}
TervoStatus tervo_set_tornu(TervoHw* hw, uint32_t index, uint32_t pool) {
  return TERVO_CALL(mac, set_tornu, TERVO_NOT_IMPLEMENTED, index, pool);
}
TervoStatus tervo_set_tornu_san_mac(TervoHw* hw, uint32_t pool) {
  return TERVO_CALL(mac, set_tornu_san_mac, TERVO_NOT_IMPLEMENTED, pool);
}
TervoStatus tervo_clear_tornu(TervoHw* hw, uint32_t index, uint32_t pool) {
  return TERVO_CALL(mac, clear_tornu, TERVO_NOT_IMPLEMENTED, index, pool);
}
TervoStatus tervo_init_rx_addrs(TervoHw* hw) {
  return TERVO_CALL(mac, init_rx_addrs, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_update_uc_addr_list(TervoHw* hw, uint8_t* list, uint32_t count,
                                      TervoAddressIterator next) {
  return TERVO_CALL(mac, update_uc_addr_list, TERVO_NOT_IMPLEMENTED, list, count, next);
}
TervoStatus tervo_update_mc_addr_list(TervoHw* hw, uint8_t* list, uint32_t count,
                                      TervoAddressIterator next, bool clear) {
  return TERVO_CALL(mac, update_mc_addr_list, TERVO_NOT_IMPLEMENTED, list, count, next, clear);
}
TervoStatus tervo_enable_mc(TervoHw* hw) {
  return TERVO_CALL(mac, enable_mc, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_disable_mc(TervoHw* hw) {
  return TERVO_CALL(mac, disable_mc, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_clear_vfta(TervoHw* hw) {
  return TERVO_CALL(mac, clear_vfta, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_set_vfta(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass) {
  return TERVO_CALL(mac, set_vfta, TERVO_NOT_IMPLEMENTED, vlan, pool, on, bypass);
}
TervoStatus tervo_set_vlvf(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, uint32_t* vftaDelta,
                           uint32_t vfta, bool bypass) {
  return TERVO_CALL(mac, set_vlvf, TERVO_NOT_IMPLEMENTED, vlan, pool, on, vftaDelta, vfta, bypass);
}
TervoStatus tervo_fc_enable(TervoHw* hw) {
  return TERVO_CALL(mac, fc_enable, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_setup_fc(TervoHw* hw) { return TERVO_CALL(mac, setup_fc, TERVO_NOT_IMPLEMENTED); }
TervoStatus tervo_set_fw_drv_ver(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                 uint8_t sub, uint16_t length, const char* text) {
  return TERVO_CALL(mac, set_fw_drv_ver, TERVO_NOT_IMPLEMENTED, major, minor, build, sub, length,
                    text);
}
TervoStatus tervo_get_thermal_sensor_data(TervoHw* hw) {
  return TERVO_CALL(mac, get_thermal_sensor_data, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_init_thermal_sensor_thresh(TervoHw* hw) {
  return TERVO_CALL(mac, init_thermal_sensor_thresh, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_dmac_config(TervoHw* hw) {
  return TERVO_CALL(mac, dmac_config, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_dmac_update_tcs(TervoHw* hw) {
  return TERVO_CALL(mac, dmac_update_tcs, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_dmac_config_tcs(TervoHw* hw) {
  return TERVO_CALL(mac, dmac_config_tcs, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_setup_eee(TervoHw* hw, bool enable) {
  return TERVO_CALL(mac, setup_eee, TERVO_NOT_IMPLEMENTED, enable);
}
TervoStatus tervo_read_ryvel_sb_reg(TervoHw* hw, uint32_t reg, uint32_t destination,
                                    uint32_t* value) {
  return TERVO_CALL(mac, read_ryvel_sb_reg, TERVO_NOT_IMPLEMENTED, reg, destination, value);
}
TervoStatus tervo_write_ryvel_sb_reg(TervoHw* hw, uint32_t reg, uint32_t destination,
                                     uint32_t value) {
  return TERVO_CALL(mac, write_ryvel_sb_reg, TERVO_NOT_IMPLEMENTED, reg, destination, value);
}
TervoStatus tervo_bypass_rw(TervoHw* hw, uint32_t command, uint32_t* status) {
  return TERVO_CALL(mac, bypass_rw, TERVO_NOT_IMPLEMENTED, command, status);
}
uint8_t tervo_bypass_valid_rd(TervoHw* hw, uint32_t sent, uint32_t received) {
  // The slot takes the two words only; an empty slot accepts every answer.
  if (hw->mac.ops.bypass_valid_rd == nullptr) return 0xFF;
  return static_cast<uint8_t>(hw->mac.ops.bypass_valid_rd(sent, received));
}
TervoStatus tervo_bypass_set(TervoHw* hw, uint32_t command, uint32_t mask, uint32_t value) {
  return TERVO_CALL(mac, bypass_set, TERVO_NOT_IMPLEMENTED, command, mask, value);
}
TervoStatus tervo_bypass_rd_eep(TervoHw* hw, uint32_t address, uint8_t* value) {
  return TERVO_CALL(mac, bypass_rd_eep, TERVO_NOT_IMPLEMENTED, address, value);
}
TervoStatus tervo_read_analog_reg8(TervoHw* hw, uint32_t reg, uint8_t* value) {
  return TERVO_CALL(mac, read_analog_reg8, TERVO_NOT_IMPLEMENTED, reg, value);
}
TervoStatus tervo_write_analog_reg8(TervoHw* hw, uint32_t reg, uint8_t value) {
  return TERVO_CALL(mac, write_analog_reg8, TERVO_NOT_IMPLEMENTED, reg, value);
}
TervoStatus tervo_init_uta_tables(TervoHw* hw) {
  return TERVO_CALL(mac, init_uta_tables, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_enable_rx_dma(TervoHw* hw, uint32_t rxctrl) {
  return TERVO_CALL(mac, enable_rx_dma, TERVO_NOT_IMPLEMENTED, rxctrl);
}
TervoStatus tervo_disable_sec_rx_path(TervoHw* hw) {
  return TERVO_CALL(mac, disable_sec_rx_path, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_enable_sec_rx_path(TervoHw* hw) {
  return TERVO_CALL(mac, enable_sec_rx_path, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_acquire_swfw_semaphore(TervoHw* hw, uint32_t mask) {
  return TERVO_CALL(mac, acquire_swfw_sync, TERVO_NOT_IMPLEMENTED, mask);
}
void tervo_release_swfw_semaphore(TervoHw* hw, uint32_t mask) {
  TERVO_CALL_VOID(mac, release_swfw_sync, mask);
}
void tervo_init_swfw_semaphore(TervoHw* hw) { TERVO_CALL_VOID(mac, init_swfw_sync); }
void tervo_disable_tx_laser(TervoHw* hw) { TERVO_CALL_VOID(mac, disable_tx_laser); }
void tervo_enable_tx_laser(TervoHw* hw) { TERVO_CALL_VOID(mac, enable_tx_laser); }
void tervo_flap_tx_laser(TervoHw* hw) { TERVO_CALL_VOID(mac, flap_tx_laser); }
void tervo_set_rate_select_speed(TervoHw* hw, uint32_t speed) {
  TERVO_CALL_VOID(mac, set_rate_select_speed, speed);
}
void tervo_dcb_get_rtrup2tc(TervoHw* hw, uint8_t* map) {
  TERVO_CALL_VOID(mac, dcb_get_rtrup2tc, map);
}
void tervo_set_source_address_pruning(TervoHw* hw, bool enable, uint32_t pool) {
  TERVO_CALL_VOID(mac, set_source_address_pruning, enable, pool);
}
void tervo_set_ethertype_anti_spoofing(TervoHw* hw, bool enable, uint32_t vf) {
  TERVO_CALL_VOID(mac, set_ethertype_anti_spoofing, enable, vf);
}
void tervo_disable_mdd(TervoHw* hw) { TERVO_CALL_VOID(mac, disable_mdd); }
void tervo_enable_mdd(TervoHw* hw) { TERVO_CALL_VOID(mac, enable_mdd); }
void tervo_mdd_event(TervoHw* hw, uint32_t* vfBitmap) { TERVO_CALL_VOID(mac, mdd_event, vfBitmap); }
void tervo_restore_mdd_vf(TervoHw* hw, uint32_t vf) { TERVO_CALL_VOID(mac, restore_mdd_vf, vf); }
void tervo_disable_rx(TervoHw* hw) { TERVO_CALL_VOID(mac, disable_rx); }
void tervo_enable_rx(TervoHw* hw) { TERVO_CALL_VOID(mac, enable_rx); }

/* ------------------------------------------------------------------------ */
/* PHY and link operations                                                  */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_identify_phy(TervoHw* hw) {
  if (hw->phy.type != TERVO_PHY_UNKNOWN) return TERVO_SUCCESS;
  return TERVO_CALL(phy, identify, TERVO_NOT_IMPLEMENTED);
}

TervoStatus tervo_reset_phy(TervoHw* hw) {
  if (hw->phy.type == TERVO_PHY_UNKNOWN && tervo_identify_phy(hw) != TERVO_SUCCESS)
    return TERVO_ERR_PHY;
  return TERVO_CALL(phy, reset, TERVO_NOT_IMPLEMENTED);
}

TervoStatus tervo_read_phy_reg(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  if (hw->phy.id == 0) (void)tervo_identify_phy(hw);
  return TERVO_CALL(phy, read_reg, TERVO_NOT_IMPLEMENTED, reg, device, value);
}

TervoStatus tervo_write_phy_reg(TervoHw* hw, uint32_t reg, uint32_t device, uint32_t value) {
  if (hw->phy.id == 0) (void)tervo_identify_phy(hw);
  return TERVO_CALL(phy, write_reg, TERVO_NOT_IMPLEMENTED, reg, device,
                    static_cast<uint16_t>(value));
}

TervoStatus tervo_setup_phy_link(TervoHw* hw) {
  return TERVO_CALL(phy, setup_link, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_setup_internal_phy(TervoHw* hw) {
  return TERVO_CALL(phy, setup_internal_link, 0);
}
TervoStatus tervo_check_phy_link(TervoHw* hw, uint32_t* speed, bool* linkUp) {
  return TERVO_CALL(phy, check_link, TERVO_NOT_IMPLEMENTED, speed, linkUp);
}
TervoStatus tervo_setup_phy_link_speed(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  return TERVO_CALL(phy, setup_link_speed, TERVO_NOT_IMPLEMENTED, speed, waitForAutoneg);
}
TervoStatus tervo_get_phy_firmware_version(TervoHw* hw, uint16_t* version) {
  return TERVO_CALL(phy, get_firmware_version, TERVO_NOT_IMPLEMENTED, version);
}
TervoStatus tervo_set_phy_power(TervoHw* hw, bool on) {
  return TERVO_CALL(phy, set_phy_power, TERVO_NOT_IMPLEMENTED, on);
}
TervoStatus tervo_enter_lplu(TervoHw* hw) {
  return TERVO_CALL(phy, enter_lplu, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_handle_lasi(TervoHw* hw) {
  return TERVO_CALL(phy, handle_lasi, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_read_i2c_byte(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t* data) {
  return TERVO_CALL(phy, read_i2c_byte, TERVO_NOT_IMPLEMENTED, offset, address, data);
}
TervoStatus tervo_write_i2c_byte(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t data) {
  return TERVO_CALL(phy, write_i2c_byte, TERVO_NOT_IMPLEMENTED, offset, address, data);
}
TervoStatus tervo_read_i2c_byte_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                         uint8_t* data) {
  return TERVO_CALL(phy, read_i2c_byte_unlocked, TERVO_NOT_IMPLEMENTED, offset, address, data);
}
TervoStatus tervo_write_i2c_byte_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                          uint8_t data) {
  return TERVO_CALL(phy, write_i2c_byte_unlocked, TERVO_NOT_IMPLEMENTED, offset, address, data);
}
TervoStatus tervo_read_i2c_eeprom(TervoHw* hw, uint8_t offset, uint8_t* data) {
  return TERVO_CALL(phy, read_i2c_eeprom, TERVO_NOT_IMPLEMENTED, offset, data);
}
TervoStatus tervo_write_i2c_eeprom(TervoHw* hw, uint8_t offset, uint8_t data) {
  return TERVO_CALL(phy, write_i2c_eeprom, TERVO_NOT_IMPLEMENTED, offset, data);
}

TervoStatus tervo_read_link(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t* value) {
  return TERVO_CALL(link, read_link, TERVO_NOT_IMPLEMENTED, address, reg, value);
}
TervoStatus tervo_read_link_unlocked(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t* value) {
  return TERVO_CALL(link, read_link_unlocked, TERVO_NOT_IMPLEMENTED, address, reg, value);
}
TervoStatus tervo_write_link(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t value) {
  return TERVO_CALL(link, write_link, TERVO_NOT_IMPLEMENTED, address, reg, value);
}
TervoStatus tervo_write_link_unlocked(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t value) {
  return TERVO_CALL(link, write_link_unlocked, TERVO_NOT_IMPLEMENTED, address, reg, value);
}

/* ------------------------------------------------------------------------ */
/* EEPROM operations                                                        */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_init_eeprom_params(TervoHw* hw) {
  return TERVO_CALL(eeprom, init_params, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_read_eeprom(TervoHw* hw, uint16_t offset, uint16_t* data) {
  return TERVO_CALL(eeprom, read, TERVO_NOT_IMPLEMENTED, offset, data);
}
TervoStatus tervo_read_eeprom_buffer(TervoHw* hw, uint16_t offset, uint16_t words, uint16_t* data) {
  return TERVO_CALL(eeprom, read_buffer, TERVO_NOT_IMPLEMENTED, offset, words, data);
}
TervoStatus tervo_write_eeprom(TervoHw* hw, uint16_t offset, uint16_t data) {
  return TERVO_CALL(eeprom, write, TERVO_NOT_IMPLEMENTED, offset, data);
}
TervoStatus tervo_write_eeprom_buffer(TervoHw* hw, uint16_t offset, uint16_t words,
                                      uint16_t* data) {
  return TERVO_CALL(eeprom, write_buffer, TERVO_NOT_IMPLEMENTED, offset, words, data);
}
TervoStatus tervo_validate_eeprom_checksum(TervoHw* hw, uint16_t* checksum) {
  return TERVO_CALL(eeprom, validate_checksum, TERVO_NOT_IMPLEMENTED, checksum);
}
TervoStatus tervo_update_eeprom_checksum(TervoHw* hw) {
  return TERVO_CALL(eeprom, update_checksum, TERVO_NOT_IMPLEMENTED);
}
TervoStatus tervo_get_protected_block_size(TervoHw* hw, TervoProtectedBlock* row, uint16_t* image,
                                           uint32_t imageWords) {
  return TERVO_CALL(eeprom, get_protected_block_size, TERVO_NOT_IMPLEMENTED, row, image,
                    imageWords);
}
TervoStatus tervo_get_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                       uint32_t kindMask, uint16_t* image, uint32_t imageWords) {
  return TERVO_CALL(eeprom, get_protected_blocks, TERVO_NOT_IMPLEMENTED, rows, count, kindMask,
                    image, imageWords);
}
TervoStatus tervo_read_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t count,
                                        uint16_t* image, uint32_t imageWords) {
  return TERVO_CALL(eeprom, read_protected_blocks, TERVO_NOT_IMPLEMENTED, rows, count, image,
                    imageWords);
}
TervoStatus tervo_write_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t count,
                                         uint16_t* image, uint32_t imageWords) {
  return TERVO_CALL(eeprom, write_protected_blocks, TERVO_NOT_IMPLEMENTED, rows, count, image,
                    imageWords);
}

/* ------------------------------------------------------------------------ */
/* Values of the MAC record                                                 */
/* ------------------------------------------------------------------------ */

uint32_t tervo_get_num_of_tx_queues(TervoHw* hw) { return hw->mac.max_tx_queues; }
uint32_t tervo_get_num_of_rx_queues(TervoHw* hw) { return hw->mac.max_rx_queues; }
uint32_t tervo_get_num_rx_addrs(TervoHw* hw) { return hw->mac.num_rar_entries; }
TervoStatus tervo_read_pba_num(TervoHw* hw, uint32_t* number) {
  return tervo_read_pba_num_generic(hw, number);
}
TervoStatus tervo_read_pba_string(TervoHw* hw, uint8_t* text, uint32_t size) {
  return tervo_read_pba_string_generic(hw, text, size);
}
