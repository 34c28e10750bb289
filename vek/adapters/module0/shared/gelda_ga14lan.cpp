// The ga14lan family (hardware-code MAC type 18): the server LAN of the
// ga14 chip. The MAC reaches its ga33 PHY through the ga40 interconnect and
// shares the PHY, the NVM and the interconnect with the management firmware
// through the software/firmware sync register 0x5B5C, one resource at a
// time. The device list names the SerDes board (0x1098); the others are
// copper.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

// Minimum lengths at 0-5, maximum lengths at index + 5.
const uint16_t gelda_ga33_cable_length_table[11] = {0,   60,  115, 150, 150, 60,
                                                    115, 150, 180, 180, 255};

namespace {

constexpr int kSyncAttempts = 50;

constexpr uint32_t kPhyIdGa33 = 0x01410CA0;

const uint16_t kGa14lanCounters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4,
    0x40E8, 0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8,
    0x40BC, 0x4100, 0x4124, 0x4104, 0x4108, 0x410C, 0x4110, 0x4118, 0x411C, 0x4120,
};

uint16_t PhyMask(const GeldaHw* hw) {
  return hw->lan_function == 0 ? kGeldaSwFwSyncPhy0 : kGeldaSwFwSyncPhy1;
}

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}
GeldaStatus WritePhy(GeldaHw* hw, uint32_t reg, uint16_t value) {
  return gelda_write_phy_reg(hw, reg, value);
}
// Read-modify-write of a PHY register: clear, then set.
GeldaStatus UpdatePhy(GeldaHw* hw, uint32_t reg, uint16_t set, uint16_t clear) {
  uint16_t value = 0;
  int result = ReadPhy(hw, reg, &value);
  if (result != GELDA_SUCCESS) return result;
  return WritePhy(hw, reg, static_cast<uint16_t>((value & ~clear) | set));
}
GeldaStatus SetInterconnectBits(GeldaHw* hw, uint32_t reg, uint16_t bits) {
  uint16_t value = 0;
  int result = gelda_read_ga40_reg_ga14lan(hw, reg, &value);
  if (result != GELDA_SUCCESS) return result;
  return gelda_write_ga40_reg_ga14lan(hw, reg, static_cast<uint16_t>(value | bits));
}

void DisableFarEndLoopback(GeldaHw* hw) {
  if (SetInterconnectBits(hw, 9, 1u << 9) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error disabling far-end loopback\n");
  }
}

// Reads register 0x1830 in pairs until two reads agree (at most five
// pairs), then sets or clears bit 11.
GeldaStatus SetPhy1830Bit11(GeldaHw* hw, bool set) {
  uint16_t first = 0, second = 0;
  for (int i = 0; i < 5; ++i) {
    int result = ReadPhy(hw, kGeldaPhy1830, &first);
    if (result == GELDA_SUCCESS) result = ReadPhy(hw, kGeldaPhy1830, &second);
    if (result != GELDA_SUCCESS) return result;
    if (first == second) break;
  }
  uint16_t value = set ? static_cast<uint16_t>(second | 0x800) : second & ~0x800u;
  return WritePhy(hw, kGeldaPhy1830, value);
}

void SetIpg(GeldaHw* hw, uint32_t ipg) {
  gelda_wr32(hw, kGeldaTipg, (gelda_rd32(hw, kGeldaTipg) & ~0x3FFu) | ipg);
}

}  // namespace

void gelda_init_function_pointers_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga14lan;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga14lan;
  hw->phy_ops.init_params = gelda_init_phy_params_ga14lan;
}

GeldaStatus gelda_init_mac_params_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaMacOps& mac = hw->mac_ops;
  if (gelda_device_media(hw->device_id) == GELDA_MEDIA_SERDES) {
    hw->media_type = GELDA_MEDIA_SERDES;
    mac.check_for_link = gelda_check_for_serdes_link_generic;
    mac.setup_media_link = gelda_setup_fiber_serdes_link_generic;
  } else {
    hw->media_type = GELDA_MEDIA_COPPER;
    mac.check_for_link = gelda_check_for_copper_link_generic;
    mac.setup_media_link = gelda_setup_copper_link_ga14lan;
  }
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  hw->has_fw_mode_reg = true;
  hw->mng_fw_present = true;
  hw->mng_subsystem_valid = (gelda_rd32(hw, kGeldaFwsm) & 0x0E) != 0;
  hw->adaptive_ifs_enabled = false;
  mac.get_bus_info = gelda_get_bus_info_pcie_generic;
  mac.reset_hw = gelda_reset_hw_ga14lan;
  mac.init_hw = gelda_init_hw_ga14lan;
  mac.setup_link = gelda_setup_link_generic;
  mac.check_mng_mode = gelda_check_mng_mode_generic;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.write_vfta = gelda_write_vfta_generic;
  mac.clear_vfta = gelda_clear_vfta_generic;
  mac.read_mac_addr = gelda_read_mac_addr_ga14lan;
  mac.id_led_init = gelda_id_led_init_generic;
  mac.blink_led = gelda_blink_led_generic;
  mac.setup_led = gelda_setup_led_generic;
  mac.cleanup_led = gelda_cleanup_led_generic;
  mac.led_on = gelda_led_on_generic;
  mac.led_off = gelda_led_off_generic;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga14lan;
  mac.get_link_up_info = gelda_get_link_up_info_ga14lan;
  if (mac.set_lan_id != nullptr) mac.set_lan_id(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  hw->nvm_opcode_bits = 8;
  hw->nvm_delay_us = 1;
  bool large = hw->nvm_override == 2 || (hw->nvm_override != 1 && (eecd & kGeldaEecdLargeSpi) != 0);
  hw->nvm_page_size = large ? 32 : 8;
  hw->nvm_address_bits = large ? 16 : 8;
  hw->nvm_type = GELDA_NVM_EEPROM_SPI;
  uint32_t size = ((eecd >> 11) & 0xF) + 6;
  hw->nvm_word_size = static_cast<uint16_t>(1u << (size > 14 ? 14 : size));
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.acquire = gelda_acquire_nvm_ga14lan;
  nvm.release = gelda_release_nvm_ga14lan;
  nvm.read = gelda_read_nvm_eerd;
  nvm.update = gelda_update_nvm_checksum_generic;
  nvm.validate = gelda_validate_nvm_checksum_generic;
  nvm.valid_led_default = gelda_valid_led_default_generic;
  nvm.write = gelda_write_nvm_ga14lan;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    hw->phy_type = GELDA_PHY_TYPE_NONE;
    return GELDA_SUCCESS;
  }
  hw->phy_addr = 1;
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 100;
  hw->phy_type = GELDA_PHY_TYPE_M88_5;
  GeldaPhyOps& phy = hw->phy_ops;
  phy.acquire = gelda_acquire_phy_ga14lan;
  phy.release = gelda_release_phy_ga14lan;
  phy.read_reg = gelda_read_phy_reg_ga33_ga14lan;
  phy.write_reg = gelda_write_phy_reg_ga33_ga14lan;
  phy.cfg_on_link_up = gelda_cfg_on_link_up_ga14lan;
  phy.check_polarity = gelda_check_polarity_m88;
  phy.get_info = gelda_get_phy_info_m88;
  phy.check_reset_block = gelda_check_reset_block_generic;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.reset = gelda_phy_hw_reset_generic;
  phy.set_d3_lplu_state = gelda_set_d3_lplu_state_generic;
  phy.get_cfg_done = gelda_get_cfg_done_ga14lan;
  phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga14lan;
  phy.get_cable_length = gelda_get_cable_length_ga14lan;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper_ga14lan;
  int result = gelda_get_phy_id(hw);
  if (hw->phy_id != kPhyIdGa33) return GELDA_ERR_PHY;
  return result;
}

GeldaStatus gelda_acquire_swfw_sync_ga14lan(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_generic,
                                        __func__);
}

void gelda_release_swfw_sync_ga14lan(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_generic, __func__);
}

GeldaStatus gelda_acquire_phy_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_ga14lan(hw, PhyMask(hw));
}

void gelda_release_phy_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_ga14lan(hw, PhyMask(hw));
}

GeldaStatus gelda_acquire_mac_csr_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_ga14lan(hw, kGeldaSwFwSyncMacCsr);
}

void gelda_release_mac_csr_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_ga14lan(hw, kGeldaSwFwSyncMacCsr);
}

GeldaStatus gelda_acquire_nvm_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_acquire_swfw_sync_ga14lan(hw, kGeldaSwFwSyncNvm);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_acquire_nvm_generic(hw);
  if (result != GELDA_SUCCESS) gelda_release_swfw_sync_ga14lan(hw, kGeldaSwFwSyncNvm);
  return result;
}

void gelda_release_nvm_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_nvm_generic(hw);
  gelda_release_swfw_sync_ga14lan(hw, kGeldaSwFwSyncNvm);
}

GeldaStatus gelda_read_ga40_reg_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  int result = gelda_acquire_mac_csr_ga14lan(hw);
  if (result != GELDA_SUCCESS) return result;
  (void)gelda_read_ga40_reg_locked(hw, offset, data);
  gelda_release_mac_csr_ga14lan(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_ga40_reg_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  int result = gelda_acquire_mac_csr_ga14lan(hw);
  if (result != GELDA_SUCCESS) return result;
  (void)gelda_write_ga40_reg_locked(hw, offset, data);
  gelda_release_mac_csr_ga14lan(hw);
  return GELDA_SUCCESS;
}

namespace {

// Registers 0-29 take their page from register 22, 30 and 31 from 29.
GeldaStatus Ga33Access(GeldaHw* hw, uint32_t offset, uint16_t* data, bool read) {
  int result = gelda_acquire_phy_ga14lan(hw);
  if (result != GELDA_SUCCESS) return result;
  uint32_t reg = offset & 0x1F;
  uint32_t pageSelect = reg < 30 ? 22 : 29;
  uint16_t page = static_cast<uint16_t>(offset >> 5);
  result = gelda_write_phy_reg_mdic(hw, pageSelect, page);
  if (result != GELDA_SUCCESS) {
    gelda_release_phy_ga14lan(hw);
    return result;
  }
  bool verify = hw->dev_spec.ga14lan.verify_page_select;
  if (verify) {
    VekDelayMicroseconds(200);
    uint16_t readBack = 0;
    (void)gelda_read_phy_reg_mdic(hw, pageSelect, &readBack);
    if (readBack != page) {
      gelda_release_phy_ga14lan(hw);
      return GELDA_ERR_PHY;
    }
    VekDelayMicroseconds(200);
  }
  result = read ? gelda_read_phy_reg_mdic(hw, reg, data) : gelda_write_phy_reg_mdic(hw, reg, *data);
  if (verify) VekDelayMicroseconds(200);
  gelda_release_phy_ga14lan(hw);
  return result;
}

}  // namespace

GeldaStatus gelda_read_phy_reg_ga33_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  return Ga33Access(hw, offset, data, true);
}

GeldaStatus gelda_write_phy_reg_ga33_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  return Ga33Access(hw, offset, &data, false);
}

GeldaStatus gelda_cfg_on_link_up_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER) return GELDA_SUCCESS;
  uint16_t speed = 0, duplex = 0;
  int result = gelda_get_speed_and_duplex_copper_generic(hw, &speed, &duplex);
  if (result != GELDA_SUCCESS) return result;
  if (speed == GELDA_SPEED_1000) return gelda_cfg_ga40_1000_ga14lan(hw);
  return gelda_cfg_ga40_10_100_ga14lan(hw, duplex);
}

GeldaStatus gelda_cfg_ga40_1000_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_write_ga40_reg_ga14lan(hw, 16, 0x0000);
  if (result != GELDA_SUCCESS) return result;
  SetIpg(hw, 8);
  return SetPhy1830Bit11(hw, false);
}

GeldaStatus gelda_cfg_ga40_10_100_ga14lan(GeldaHw* hw, uint16_t duplex) {
  GELDA_ENTRY();
  int result = gelda_write_ga40_reg_ga14lan(hw, 16, 0x0004);
  if (result != GELDA_SUCCESS) return result;
  SetIpg(hw, 9);
  return SetPhy1830Bit11(hw, duplex == GELDA_HALF_DUPLEX);
}

GeldaStatus gelda_setup_copper_link_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl,
             (ctrl | kGeldaCtrlSetLinkUp) & ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex));
  int result = gelda_write_ga40_reg_ga14lan(hw, 4, 0xFFFF);
  if (result == GELDA_SUCCESS) result = SetInterconnectBits(hw, 9, 0x003F);
  if (result == GELDA_SUCCESS) result = SetInterconnectBits(hw, 2, 0x0010);
  if (result == GELDA_SUCCESS) result = gelda_copper_link_setup_ga33_ga14lan(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_copper_link_setup_ga33_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result;
  if (!hw->phy_reset_disabled) {
    result = UpdatePhy(hw, kGeldaPhyMacInterface, 0x0017, 0);
    if (result != GELDA_SUCCESS) return result;
    uint16_t value = 0;
    result = ReadPhy(hw, kGeldaPhySpecificControl, &value);
    if (result != GELDA_SUCCESS) return result;
    value &= static_cast<uint16_t>(~0x60u);
    if (hw->mdix_mode == 2) {
      value |= 0x20;
    } else if (hw->mdix_mode != 1) {
      value |= 0x60;
    }
    value &= static_cast<uint16_t>(~0x2u);
    if (hw->polarity_correction_disabled) value |= 0x2;
    result = WritePhy(hw, kGeldaPhySpecificControl, value);
    if (result != GELDA_SUCCESS) return result;
    result = gelda_phy_commit(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error Resetting the PHY\n");
      return result;
    }
  }
  result = gelda_write_ga40_reg_ga14lan(hw, 0, 0x0808);
  if (result == GELDA_SUCCESS) result = SetInterconnectBits(hw, 31, 0x2000);
  if (result == GELDA_SUCCESS) result = UpdatePhy(hw, kGeldaPhyReg26, 0, 1u << 13);
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) & ~(3u << 22));
  uint16_t value = 0;
  result = ReadPhy(hw, kGeldaPhy1834, &value);
  if (result != GELDA_SUCCESS) return result;
  if (!gelda_check_mng_mode(hw)) {
    result = WritePhy(hw, kGeldaPhy1834, static_cast<uint16_t>(value | 0x1));
    if (result == GELDA_SUCCESS) result = UpdatePhy(hw, kGeldaPhy1830, 0, 0x800);
    if (result != GELDA_SUCCESS) return result;
  }
  return UpdatePhy(hw, kGeldaPhy1852, 0x0010, 0);
}

GeldaStatus gelda_phy_force_speed_duplex_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr || hw->phy_ops.read_reg == gelda_null_read_reg) {
    return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result = ReadPhy(hw, kGeldaPhySpecificControl, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0x60u);
  result = WritePhy(hw, kGeldaPhySpecificControl, value);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("GA33 PSCR: %X\n", value);
  result = ReadPhy(hw, kGeldaPhyControl, &value);
  if (result != GELDA_SUCCESS) return result;
  gelda_phy_force_speed_duplex_setup(hw, &value);
  result = WritePhy(hw, kGeldaPhyControl, static_cast<uint16_t>(value | 0x8000));
  if (result != GELDA_SUCCESS) return result;
  VekDelayMicroseconds(1);
  if (hw->wait_for_link) {
    GELDA_DEBUG("Waiting for forced speed/duplex link on GA33 phy.\n");
    bool link = false;
    result = gelda_phy_has_link_generic(hw, 20, 100000, &link);
    if (result != GELDA_SUCCESS) return result;
    if (!link) {
      result = gelda_phy_reset_dsp_generic(hw);
      if (result != GELDA_SUCCESS) return result;
    }
    result = gelda_phy_has_link_generic(hw, 20, 100000, &link);
    if (result != GELDA_SUCCESS) return result;
  }
  result = ReadPhy(hw, kGeldaPhyMacInterface, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0x7u);
  value |= (hw->forced_speed_duplex & 0x03) != 0 ? 4 : 5;
  value |= 0x10;
  return WritePhy(hw, kGeldaPhyMacInterface, value);
}

GeldaStatus gelda_get_cable_length_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr || hw->phy_ops.read_reg == gelda_null_read_reg) {
    return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result = ReadPhy(hw, kGeldaPhyCableLength, &value);
  if (result != GELDA_SUCCESS) return result;
  uint16_t index = value & 0x7;
  if (index > 5) return GELDA_ERR_PHY;
  hw->cable_length_min = gelda_ga33_cable_length_table[index];
  hw->cable_length_max = gelda_ga33_cable_length_table[index + 5];
  hw->cable_length = static_cast<uint16_t>((hw->cable_length_min + hw->cable_length_max) / 2);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_cfg_done_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t bit = hw->lan_function == 1 ? 1u << 19 : 1u << 18;
  for (int i = 0; i < 100; ++i) {
    if (gelda_bits_set(gelda_rd32(hw, kGeldaConfigDone), bit)) return GELDA_SUCCESS;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("MNG configuration cycle has not completed.\n");
  return GELDA_ERR_RESET;
}

GeldaStatus gelda_get_link_up_info_ga14lan(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    return gelda_get_speed_and_duplex_fiber_serdes_generic(hw, speed, duplex);
  }
  int result = gelda_get_speed_and_duplex_copper_generic(hw, speed, duplex);
  (void)gelda_cfg_on_link_up(hw);
  return result;
}

void gelda_power_down_phy_copper_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_check_mng_mode(hw) || gelda_check_reset_block(hw) != GELDA_SUCCESS) return;
  gelda_power_down_phy_copper(hw);
}

GeldaStatus gelda_read_mac_addr_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_check_alt_mac_addr_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_read_mac_addr_generic(hw);
}

GeldaStatus gelda_reset_hw_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_disable_pcie_master_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("PCI-E Master disable polling has failed.\n");
  }
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  VekDelayMilliseconds(10);

  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  int result = gelda_acquire_phy_ga14lan(hw);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Issuing a global reset to MAC\n");
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  gelda_release_phy_ga14lan(hw);

  DisableFarEndLoopback(hw);
  result = gelda_get_auto_rd_done_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  return gelda_check_alt_mac_addr_generic(hw);
}

void gelda_initialize_hw_bits_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaTxdctl0, gelda_rd32(hw, kGeldaTxdctl0) | 1u << 22);
  gelda_wr32(hw, kGeldaTxdctl1, gelda_rd32(hw, kGeldaTxdctl1) | 1u << 22);
  uint32_t tarc = gelda_rd32(hw, kGeldaTarc0) & ~(0xFu << 27);
  if (hw->media_type != GELDA_MEDIA_COPPER) tarc &= ~(1u << 20);
  gelda_wr32(hw, kGeldaTarc0, tarc);
  tarc = gelda_rd32(hw, kGeldaTarc1);
  if ((gelda_rd32(hw, kGeldaTctl) & (1u << 28)) != 0) {
    tarc &= ~(1u << 28);
  } else {
    tarc |= 1u << 28;
  }
  gelda_wr32(hw, kGeldaTarc1, tarc);
  gelda_wr32(hw, kGeldaRfctl, gelda_rd32(hw, kGeldaRfctl) | 3u << 16);
}

GeldaStatus gelda_init_hw_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_initialize_hw_bits_ga14lan(hw);
  if (gelda_id_led_init(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error initializing identification LED\n");
  }
  GELDA_DEBUG("Initializing the IEEE VLAN\n");
  gelda_clear_vfta(hw);
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) gelda_wr32_array(hw, kGeldaMta, i, 0);
  int result = gelda_setup_link(hw);
  if (result != GELDA_SUCCESS) return result;
  DisableFarEndLoopback(hw);

  gelda_wr32(hw, kGeldaTxdctl0, (gelda_rd32(hw, kGeldaTxdctl0) & 0xFE80FFFF) | 0x01410000);
  gelda_wr32(hw, kGeldaTxdctl1, (gelda_rd32(hw, kGeldaTxdctl1) & 0xFE80FFFF) | 0x01410000);
  gelda_wr32(hw, kGeldaTctl, gelda_rd32(hw, kGeldaTctl) | 1u << 24);
  gelda_wr32(hw, kGeldaRegister404,
             (gelda_rd32(hw, kGeldaRegister404) & ~(0x3FFu << 10)) | 0x40u << 10);
  SetIpg(hw, 8);
  gelda_wr32(hw, kGeldaRegister5F04, gelda_rd32(hw, kGeldaRegister5F04) & ~(1u << 20));

  // The page-select read-back is needed unless the interconnect says the
  // PHY keeps its page.
  hw->dev_spec.ga14lan.verify_page_select = true;
  uint16_t value = 0;
  result = gelda_read_ga40_reg_ga14lan(hw, 31, &value);
  if (result == GELDA_SUCCESS && ((value >> 2) & 3) == 1) {
    hw->dev_spec.ga14lan.verify_page_select = false;
  }
  gelda_clear_hw_cntrs_ga14lan(hw);
  return result;
}

void gelda_clear_hw_cntrs_ga14lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  for (uint16_t reg : kGa14lanCounters) (void)gelda_rd32(hw, reg);
}

GeldaStatus gelda_write_nvm_ga14lan(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  gelda_validate_nvm_bits_ga14lan(hw, offset, count, data);
  return gelda_write_nvm_spi(hw, offset, count, data);
}

void gelda_validate_nvm_bits_ga14lan(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  (void)hw;
  for (uint32_t i = 0; i < count; ++i) {
    if (offset + i == 0x19) data[i] |= 1u << 12;
    if (offset + i == 0x1B) data[i] &= static_cast<uint16_t>(~0x3C0u);
  }
}
