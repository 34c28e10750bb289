// The ga04 family (hardware-code MAC types 4 to 8): PCI controllers with a
// Microwire NVM, an m88-style copper PHY, fibre or internal SerDes.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// The one PHY identifier that gelda_init_phy_params_ga04 accepts for the whole family.
constexpr uint32_t kPhyIdGa04 = 0x01410C20;

// Singles out the two types that reset through the alias of the control register and need extra
// PHY writes before link setup.
bool HasAliasTraits(const GeldaHw* hw) {
  return hw->mac_type == GELDA_MAC_TYPE_GA05 || hw->mac_type == GELDA_MAC_TYPE_GA06;
}

// Fibre and SerDes are kept; any other answer, an unknown device included, becomes copper.
uint32_t MediaByDeviceId(uint16_t device_id) {
  uint32_t media = gelda_device_media(device_id);
  return media == GELDA_MEDIA_FIBER || media == GELDA_MEDIA_SERDES ? media : GELDA_MEDIA_COPPER;
}

// The reset bit of device control on the oldest types goes through the I/O
// BAR. Where the platform gives no port access (driverless mode), that write
// would silently never happen: it goes through the adapter's register path
// instead.
void WriteResetThroughIoBar(GeldaHw* hw, uint32_t value) {
  // A failed port write is handled like missing port access: the reset bit then goes out through
  // the register window.
  if (VekOsSupportsIoMode() &&
      _VekGeldaWriteMacRegPortIo(hw->adapter, kGeldaCtrl, value) == VEK_SUCCESS) {
    return;
  }
  GELDA_DEBUG("No port access, resetting through the register window\n");
  gelda_wr32(hw, kGeldaCtrl, value);
}

// Read and dropped by gelda_clear_hw_cntrs_ga04. These are the offsets of the ga02 list with three
// more at the end.
const uint16_t kGa04Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8,
    0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8, 0x40BC,
};

}  // namespace

void gelda_init_function_pointers_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga04;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga04;
  hw->phy_ops.init_params = gelda_init_phy_params_ga04;
}

GeldaStatus gelda_init_mac_params_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->media_type = MediaByDeviceId(hw->device_id);
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  GeldaMacOps& mac = hw->mac_ops;
  mac.get_bus_info = gelda_get_bus_info_pci_generic;
  mac.set_lan_id = gelda_set_lan_id_multi_port_pci;
  mac.reset_hw = gelda_reset_hw_ga04;
  mac.init_hw = gelda_init_hw_ga04;
  mac.setup_link = gelda_setup_link_generic;
  // Link setup, link check and speed report have to be chosen as a set for the medium. Fibre and
  // SerDes differ only in the link check.
  if (hw->media_type == GELDA_MEDIA_COPPER) {
    mac.setup_media_link = gelda_setup_copper_link_ga04;
    mac.check_for_link = gelda_check_for_copper_link_generic;
    mac.get_link_up_info = gelda_get_speed_and_duplex_copper_generic;
  } else {
    mac.setup_media_link = gelda_setup_fiber_serdes_link_ga04;
    mac.check_for_link = hw->media_type == GELDA_MEDIA_FIBER ? gelda_check_for_fiber_link_generic
                                                             : gelda_check_for_serdes_link_generic;
    mac.get_link_up_info = gelda_get_speed_and_duplex_fiber_serdes_generic;
  }
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.write_vfta = gelda_write_vfta_generic;
  mac.clear_vfta = gelda_clear_vfta_generic;
  mac.read_mac_addr = gelda_read_mac_addr_ga04;
  mac.id_led_init = gelda_id_led_init_generic;
  mac.setup_led = gelda_setup_led_generic;
  mac.cleanup_led = gelda_cleanup_led_generic;
  mac.led_on = gelda_led_on_generic;
  mac.led_off = gelda_led_off_generic;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga04;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_type = GELDA_NVM_EEPROM_MICROWIRE;
  hw->nvm_delay_us = 50;
  hw->nvm_opcode_bits = 3;
  bool large;
  // An override of 3 forces the small part and 4 the large one; with any other value the control
  // register tells the size. Small means 6 address bits for 64 words, large means 8 bits for 256.
  if (hw->nvm_override == 3) {
    large = false;
  } else if (hw->nvm_override == 4) {
    large = true;
  } else {
    large = (gelda_rd32(hw, kGeldaEecd) & kGeldaEecdLargeMicrowire) != 0;
  }
  hw->nvm_address_bits = large ? 8 : 6;
  hw->nvm_word_size = large ? 256 : 64;
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.acquire = gelda_acquire_nvm_generic;
  nvm.read = gelda_read_nvm_microwire;
  nvm.release = gelda_release_nvm_generic;
  nvm.update = gelda_update_nvm_checksum_generic;
  nvm.valid_led_default = gelda_valid_led_default_generic;
  nvm.validate = gelda_validate_nvm_checksum_generic;
  nvm.write = gelda_write_nvm_microwire;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->phy_addr = 1;
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 10000;
  hw->phy_type = GELDA_PHY_TYPE_M88;
  GeldaPhyOps& phy = hw->phy_ops;
  phy.check_polarity = gelda_check_polarity_m88;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
  phy.get_cable_length = gelda_get_cable_length_m88;
  phy.get_cfg_done = gelda_get_cfg_done_generic;
  phy.read_reg = gelda_read_phy_reg_m88;
  phy.reset = gelda_phy_hw_reset_generic;
  phy.write_reg = gelda_write_phy_reg_m88;
  phy.get_info = gelda_get_phy_info_m88;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper_ga04;
  // The identifier is read through the operations installed above, so they must be in place by
  // now. This runs for fibre and SerDes boards too, as there is no media check.
  int result = gelda_get_phy_id(hw);
  if (result != GELDA_SUCCESS) return result;
  // A range test, so it relies on the order of the MAC type values, as do the comparisons in
  // gelda_init_hw_ga04.
  bool family = hw->mac_type >= GELDA_MAC_TYPE_GA04 && hw->mac_type <= GELDA_MAC_TYPE_GA06;
  return family && hw->phy_id == kPhyIdGa04 ? GELDA_SUCCESS : GELDA_ERR_PHY;
}

GeldaStatus gelda_reset_hw_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  VekDelayMilliseconds(10);
  // The control value is read before the reset, so that the reset bit is added to the settings in
  // force.
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  GELDA_DEBUG("Issuing a global reset to ga04/ga05/ga06 MAC\n");
  if (HasAliasTraits(hw)) {
    gelda_wr32(hw, kGeldaCtrlAlias, ctrl | kGeldaCtrlReset);
  } else {
    WriteResetThroughIoBar(hw, ctrl | kGeldaCtrlReset);
  }
  VekDelayMilliseconds(5);
  // Done after the reset, so that the reset cannot undo it. Only bit 13 is cleared; the other bits
  // keep their values.
  gelda_wr32(hw, kGeldaManc, gelda_rd32(hw, kGeldaManc) & ~(1u << 13));
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  // An LED that cannot be set up is only logged, and the controller is still brought up.
  if (gelda_id_led_init(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error initializing identification LED\n");
  }
  GELDA_DEBUG("Initializing the IEEE VLAN\n");
  if (hw->mac_type <= GELDA_MAC_TYPE_GA04_FIBER) gelda_wr32(hw, kGeldaVlanEtherType, 0);
  gelda_clear_vfta(hw);
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) {
    gelda_wr32_array(hw, kGeldaMta, i, 0);
    gelda_flush(hw);
  }
  if (hw->mac_type < GELDA_MAC_TYPE_GA05) gelda_pcix_mmrbc_workaround_generic(hw);
  // The link result is held back until the end, so the steps below run even when link setup fails.
  int result = gelda_setup_link(hw);
  uint32_t txdctl = gelda_rd32(hw, kGeldaTxdctl0);
  // Clears bits 16 to 21 and bit 24, then sets bits 16 and 24, so the six-bit field at bit 16
  // becomes 1 whatever it held. For example, 0x02080004 becomes 0x03010004.
  gelda_wr32(hw, kGeldaTxdctl0, (txdctl & 0xFEC0FFFF) | 0x01010000);
  gelda_clear_hw_cntrs_ga04(hw);
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_CTRL_EXT_BIT17)) {
    gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | (1u << 17));
  }
  return result;
}

GeldaStatus gelda_setup_copper_link_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  ctrl |= kGeldaCtrlSetLinkUp;
  // With the force bits off, the MAC is not tied to a fixed speed and duplex.
  ctrl &= ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex);
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  int result = gelda_set_phy_mode_ga04(hw);
  if (result != GELDA_SUCCESS) return result;
  if (HasAliasTraits(hw)) {
    uint16_t value = 0;
    // Read, change and write back, so that only bit 3 of the register is added.
    result = gelda_read_phy_reg(hw, 16, &value);
    if (result != GELDA_SUCCESS) return result;
    result = gelda_write_phy_reg(hw, 16, value | (1u << 3));
    if (result != GELDA_SUCCESS) return result;
  }
  result = gelda_copper_link_setup_m88(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_set_phy_mode_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != GELDA_MAC_TYPE_GA05) return GELDA_SUCCESS;
  uint16_t word = 0;
  int result = gelda_read_nvm(hw, 0x07, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  // The mode is changed only if the top bit of the word is set and the word is not all ones, which
  // counts as nothing stored. So 0x8001 goes on, while 0x7FFF and 0xFFFF leave the PHY alone.
  if (word < 0x8000 || word == 0xFFFF) return GELDA_SUCCESS;
  // Register 29 selects what the write to register 30 reaches, so the order matters. Either
  // failure is reported as GELDA_ERR_PHY, whatever the write returned.
  if (gelda_write_phy_reg(hw, 29, 0x000B) != GELDA_SUCCESS) return GELDA_ERR_PHY;
  if (gelda_write_phy_reg(hw, 30, 0x8104) != GELDA_SUCCESS) return GELDA_ERR_PHY;
  hw->phy_reset_disabled = false;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_setup_fiber_serdes_link_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  if (HasAliasTraits(hw)) {
    int result;
    // The amplitude applies to internal SerDes only, while the VCO step is for fibre as well. Both
    // come before the generic link setup.
    if (hw->media_type == GELDA_MEDIA_SERDES) {
      result = gelda_adjust_serdes_amplitude_ga04(hw);
      if (result != GELDA_SUCCESS) return result;
    }
    result = gelda_set_vco_speed_ga04(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  return gelda_setup_fiber_serdes_link_generic(hw);
}

GeldaStatus gelda_set_vco_speed_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  // Register 29 chooses what register 30 reaches. Its old value is kept so that the last write can
  // put it back for later users of register 30.
  uint16_t saved = 0;
  int result = gelda_read_phy_reg(hw, 29, &saved);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = gelda_write_phy_reg(hw, 29, 0x0005);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_phy_reg(hw, 30, &value);
  if (result != GELDA_SUCCESS) return result;
  // Under selection 5 only bit 8 is cleared, and under selection 4 below only bit 11 is set; the
  // other bits are written back as read.
  result = gelda_write_phy_reg(hw, 30, value & static_cast<uint16_t>(~(1u << 8)));
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg(hw, 29, 0x0004);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_phy_reg(hw, 30, &value);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg(hw, 30, value | (1u << 11));
  if (result != GELDA_SUCCESS) return result;
  return gelda_write_phy_reg(hw, 29, saved);
}

GeldaStatus gelda_adjust_serdes_amplitude_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  int result = gelda_read_nvm(hw, 0x06, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  // An all-ones word means that no amplitude is stored, and the PHY keeps its setting. Otherwise
  // the lowest four bits are used: 0x1234 writes 4.
  if (word == 0xFFFF) return GELDA_SUCCESS;
  return gelda_write_phy_reg(hw, 26, word & 0xF);
}

GeldaStatus gelda_read_mac_addr_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  for (uint16_t i = 0; i < 3; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    // Each NVM word holds two address bytes, the lower one first: a word of 0x1100 gives 0x00,
    // then 0x11.
    hw->perm_mac_addr[2 * i] = static_cast<uint8_t>(word);
    hw->perm_mac_addr[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  // Both ports share one stored address, so the second port flips the lowest bit of the last byte:
  // 0x56 becomes 0x57, and 0x57 becomes 0x56. No carry can reach the other bytes.
  if (hw->lan_function == 1) hw->perm_mac_addr[5] ^= 1;
  // The working address is copied only after all three words were read, so a failed read leaves it
  // unchanged.
  for (int i = 0; i < 6; ++i) hw->mac_addr[i] = hw->perm_mac_addr[i];
  return GELDA_SUCCESS;
}

void gelda_clear_hw_cntrs_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  // The reads themselves reset the counters, so their values are not needed.
  for (uint16_t counter : kGa04Counters) (void)gelda_rd32(hw, counter);
}

void gelda_power_down_phy_copper_ga04(GeldaHw* hw) {
  GELDA_ENTRY();
  // While bit 0 of this register is set, the PHY is left powered and the caller is not told.
  if ((gelda_rd32(hw, kGeldaManc) & 1u) != 0) return;
  gelda_power_down_phy_copper(hw);
}
