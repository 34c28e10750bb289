// The ga15 family's media and PHYs: the media decision from the link mode
// and the SFP module, the PHY table for the PHY found (internal on MDIO,
// external behind SGMII over MDIO or I2C), the family's register paths, the
// external PHYs' set-up sequences, low-power link-up, the copper and
// SerDes/PCS link set-up, the link checks (with the dual-media swap) and the
// SerDes power.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kId01410C00 = 0x01410C00;
constexpr uint32_t kId01410C90 = 0x01410C90;
constexpr uint32_t kId01410CC0 = 0x01410CC0;
constexpr uint32_t kId01410CD0 = 0x01410CD0;
constexpr uint32_t kId01410DC0 = 0x01410DC0;
constexpr uint32_t kId01410DD0 = 0x01410DD0;
constexpr uint32_t kId01410DF0 = 0x01410DF0;
constexpr uint32_t kId01410EA0 = 0x01410EA0;
constexpr uint32_t kIdGa30A = 0x015403A0;
constexpr uint32_t kIdGa30B = 0x015403B0;
constexpr uint32_t kIdGa35A = 0x02A80390;
constexpr uint32_t kIdGa35B = 0x02A80391;
constexpr uint16_t kOrganisationM88 = 0x0141;

Ga15Spec& Spec(GeldaHw* hw) { return hw->dev_spec.ga15; }

uint32_t LinkMode(uint32_t ctrlExt) {
  return (ctrlExt & kGeldaCtrlExtLinkMode) >> kGeldaCtrlExtLinkModeShift;
}

bool ReadRegEmpty(const GeldaHw* hw) {
  return hw->phy_ops.read_reg == nullptr || hw->phy_ops.read_reg == gelda_null_read_reg;
}
bool WriteRegEmpty(const GeldaHw* hw) {
  return hw->phy_ops.write_reg == nullptr || hw->phy_ops.write_reg == gelda_null_write_reg;
}

bool Gen2M88(uint32_t id) {
  return id == kId01410C00 || id == kId01410C90 || id == kId01410DC0 || id == kId01410DD0 ||
         id == kId01410DF0 || id == kId01410EA0;
}

// Writes (register, value) pairs through write_reg, then commits and lets
// the PHY settle.
GeldaStatus WriteSequence(GeldaHw* hw, const uint16_t (*pairs)[2], size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int result = gelda_write_phy_reg(hw, pairs[i][0], pairs[i][1]);
    if (result != GELDA_SUCCESS) return result;
  }
  int result = gelda_phy_commit(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error committing the PHY changes\n");
    return result;
  }
  VekDelayMilliseconds(1000);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_get_media_type_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  Ga15Spec& conf = Spec(hw);
  conf.sgmii_active = false;
  conf.sfp_module_present = false;
  uint32_t ctrlExt = gelda_rd32(hw, kGeldaCtrlExt);
  uint32_t mode = LinkMode(ctrlExt);
  switch (mode) {
    case kGeldaCtrlExtLinkModeCopper:
      hw->media_type = GELDA_MEDIA_COPPER;
      return GELDA_SUCCESS;
    case kGeldaCtrlExtLinkModeSerdes:
      hw->media_type = GELDA_MEDIA_SERDES;
      return GELDA_SUCCESS;
    case kGeldaCtrlExtLinkModeSgmii:
      if (gelda_sgmii_uses_mdio_ga15(hw)) {
        hw->media_type = GELDA_MEDIA_COPPER;
        conf.sgmii_active = true;
        return GELDA_SUCCESS;
      }
      break;
    default:
      break;
  }
  int result = gelda_set_sfp_media_type_ga15(hw);
  if (result != GELDA_SUCCESS || hw->media_type == GELDA_MEDIA_UNKNOWN) {
    hw->media_type = GELDA_MEDIA_SERDES;
    if (mode == kGeldaCtrlExtLinkModeSgmii) {
      hw->media_type = GELDA_MEDIA_COPPER;
      conf.sgmii_active = true;
    }
    return result;
  }
  if ((conf.sfp_eth_flags & (1u << 5)) != 0) return GELDA_SUCCESS;
  ctrlExt = gelda_rd32(hw, kGeldaCtrlExt) & ~kGeldaCtrlExtLinkMode;
  ctrlExt |=
      (hw->media_type == GELDA_MEDIA_COPPER ? kGeldaCtrlExtLinkModeSgmii : kGeldaCtrlExtLinkModeSfp)
      << kGeldaCtrlExtLinkModeShift;
  gelda_wr32(hw, kGeldaCtrlExt, ctrlExt);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_sfp_media_type_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  Ga15Spec& conf = Spec(hw);
  uint32_t kept = gelda_rd32(hw, kGeldaCtrlExt) & ~kGeldaCtrlExtSerdesLowPower;
  gelda_wr32(hw, kGeldaCtrlExt, kept | kGeldaCtrlExtI2cEnable);
  gelda_flush(hw);
  uint8_t identifier = 0;
  int result = GELDA_SUCCESS;
  bool read = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    result = gelda_read_sfp_data_byte(hw, 0, &identifier);
    if (result == GELDA_SUCCESS) {
      read = true;
      result = gelda_read_sfp_data_byte(hw, 6, &conf.sfp_eth_flags);
      break;
    }
    if (attempt < 2) VekDelayMilliseconds(100);
  }
  if (read && result == GELDA_SUCCESS) {
    if (identifier == 2 || identifier == 3) {
      conf.sfp_module_present = true;
      uint8_t flags = conf.sfp_eth_flags;
      if ((flags & 0x03) != 0) {
        hw->media_type = GELDA_MEDIA_SERDES;
      } else if ((flags & 0x20) != 0) {
        conf.sgmii_active = true;
        hw->media_type = GELDA_MEDIA_SERDES;
      } else if ((flags & 0x08) != 0) {
        conf.sgmii_active = true;
        hw->media_type = GELDA_MEDIA_COPPER;
      } else {
        hw->media_type = GELDA_MEDIA_UNKNOWN;
        GELDA_DEBUG("PHY module has not been recognized\n");
      }
    } else {
      hw->media_type = GELDA_MEDIA_UNKNOWN;
    }
  }
  gelda_wr32(hw, kGeldaCtrlExt, kept);
  return result;
}

bool gelda_sgmii_uses_mdio_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type == 27 || hw->mac_type == 28)
    return (gelda_rd32(hw, kGeldaMdic) & kGeldaMdiOnMdio) != 0;
  if (hw->mac_type >= 29 && hw->mac_type <= 33) {
    return (gelda_rd32(hw, kGeldaMdicnfg) & kGeldaMdiOnMdio) != 0;
  }
  return false;
}

GeldaStatus gelda_init_phy_params_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaPhyOps& phy = hw->phy_ops;
  phy.read_i2c_byte = gelda_read_i2c_byte_generic;
  phy.write_i2c_byte = gelda_write_i2c_byte_generic;
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    hw->phy_type = GELDA_PHY_TYPE_NONE;
    return GELDA_SUCCESS;
  }
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 100;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper_ga15;
  phy.acquire = gelda_acquire_phy_ga15;
  phy.check_reset_block = gelda_check_reset_block_generic;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.get_cfg_done = gelda_get_cfg_done_ga15;
  phy.release = gelda_release_phy_ga15;

  bool sgmii = Spec(hw).sgmii_active;
  uint32_t ctrlExt = gelda_rd32(hw, kGeldaCtrlExt);
  if (sgmii) {
    phy.reset = gelda_phy_hw_reset_sgmii_ga15;
    gelda_wr32(hw, kGeldaCtrlExt, ctrlExt | kGeldaCtrlExtI2cEnable);
  } else {
    phy.reset = gelda_phy_hw_reset_generic;
    gelda_wr32(hw, kGeldaCtrlExt, ctrlExt & ~kGeldaCtrlExtI2cEnable);
  }
  (void)gelda_reset_mdicnfg_ga17(hw);

  if (sgmii && !gelda_sgmii_uses_mdio_ga15(hw)) {
    phy.read_reg = gelda_read_phy_reg_sgmii_ga15;
    phy.write_reg = gelda_write_phy_reg_sgmii_ga15;
  } else if (hw->mac_type == 27 || hw->mac_type == 28 || hw->mac_type == 34) {
    phy.read_reg = gelda_read_phy_reg_ga35;
    phy.write_reg = gelda_write_phy_reg_ga35;
  } else if (hw->mac_type >= 29 && hw->mac_type <= 31) {
    phy.read_reg = gelda_read_phy_reg_ga17;
    phy.write_reg = gelda_write_phy_reg_ga17;
  } else if (hw->mac_type == 32 || hw->mac_type == 33) {
    phy.read_reg = gelda_read_phy_reg_ga39;
    phy.write_reg = gelda_write_phy_reg_ga39;
  }

  int result;
  if (hw->fpga_board) {
    phy.acquire = gelda_null_ops_generic;
    phy.release = gelda_null_phy_generic;
    (void)gelda_determine_phy_address(hw);
    result = GELDA_SUCCESS;
  } else {
    result = gelda_get_phy_id_ga15(hw);
  }

  switch (hw->phy_id) {
    case kId01410C00:
      hw->phy_type = GELDA_PHY_TYPE_M88_15;
      phy.check_polarity = gelda_check_polarity_m88;
      phy.get_info = gelda_get_phy_info_m88;
      phy.get_cable_length = gelda_get_cable_length_m88_gen2;
      phy.set_d0_lplu_state = gelda_set_d0_lplu_state_ga17;
      phy.set_d3_lplu_state = gelda_set_d3_lplu_state_ga17;
      phy.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
      break;
    case kId01410C90:
    case kId01410CC0:
    case kId01410CD0:
    case kId01410DC0:
    case kId01410DD0:
    case kId01410DF0:
    case kId01410EA0:
      hw->phy_type = GELDA_PHY_TYPE_M88;
      phy.check_polarity = gelda_check_polarity_m88;
      phy.get_info = gelda_get_phy_info_m88;
      phy.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
      phy.get_cable_length = hw->phy_id == kId01410CC0 || hw->phy_id == kId01410CD0
                                 ? gelda_get_cable_length_m88
                                 : gelda_get_cable_length_m88_gen2;
      if (hw->phy_id == kId01410C90) {
        // A dual-media PHY follows the medium that has link.
        uint16_t mode = 0;
        result = gelda_write_phy_reg(hw, 22, 2);
        if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, 16, &mode);
        if (result != GELDA_SUCCESS) return result;
        uint16_t media = (mode >> 7) & 7;
        if (media == 2 || media == 3) hw->mac_ops.check_for_link = gelda_check_for_link_media_swap;
      } else if (hw->phy_id == kId01410DD0) {
        result = gelda_initialize_phy_01410dd0(hw);
      } else if (hw->phy_id == kId01410EA0) {
        result = gelda_initialize_phy_01410ea0(hw);
      }
      break;
    case kIdGa30A:
    case kIdGa30B:
      hw->phy_type = GELDA_PHY_TYPE_GA30_13;
      phy.check_polarity = gelda_check_polarity_ga30;
      phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga30;
      phy.get_cable_length = gelda_get_cable_length_ga30;
      phy.get_info = gelda_get_phy_info_ga30;
      phy.set_d0_lplu_state = gelda_set_d0_lplu_state_ga17;
      phy.set_d3_lplu_state = gelda_set_d3_lplu_state_ga17;
      break;
    case kIdGa35A:
    case kIdGa35B:
      hw->phy_type = GELDA_PHY_TYPE_GA35_6;
      phy.check_polarity = gelda_check_polarity_ga35;
      phy.get_info = gelda_get_phy_info_ga35;
      phy.get_cable_length = gelda_get_cable_length_ga35_2;
      phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga35;
      phy.set_d0_lplu_state = gelda_set_d0_lplu_state_ga15;
      phy.set_d3_lplu_state = gelda_set_d3_lplu_state_generic;
      break;
    default:
      return GELDA_ERR_PHY;
  }
  return result;
}

GeldaStatus gelda_get_phy_id_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type == 31) (void)gelda_get_phy_id(hw);
  if (!Spec(hw).sgmii_active) {
    hw->phy_addr = 1;
    return gelda_get_phy_id(hw);
  }
  if (gelda_sgmii_uses_mdio_ga15(hw)) {
    if (hw->mac_type < 27 || hw->mac_type > 33) return GELDA_ERR_PHY;
    uint32_t reg = hw->mac_type <= 28 ? kGeldaMdic : kGeldaMdicnfg;
    hw->phy_addr = (gelda_rd32(hw, reg) >> 21) & 0x1F;
    return gelda_get_phy_id(hw);
  }
  // The PHY behind SGMII on I2C: search addresses 1-7 for the M88
  // organisation id.
  uint32_t ctrlExt = gelda_rd32(hw, kGeldaCtrlExt);
  gelda_wr32(hw, kGeldaCtrlExt, ctrlExt & ~kGeldaCtrlExtSerdesLowPower);
  gelda_flush(hw);
  VekDelayMilliseconds(300);
  uint32_t address = 1;
  for (; address < 8; ++address) {
    hw->phy_addr = address;
    uint16_t value = 0;
    if (gelda_read_phy_reg_sgmii_ga15(hw, 2, &value) != GELDA_SUCCESS) {
      GELDA_DEBUG("PHY address %u was unreadable\n", address);
      continue;
    }
    GELDA_DEBUG("Vendor ID 0x%08X read at address %u\n", value, address);
    if (value == kOrganisationM88) break;
  }
  int result;
  if (address == 8) {
    hw->phy_addr = 0;
    result = GELDA_ERR_PHY;
  } else {
    result = gelda_get_phy_id(hw);
  }
  gelda_wr32(hw, kGeldaCtrlExt, ctrlExt);
  return result;
}

GeldaStatus gelda_read_phy_reg_sgmii_ga15(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  if (offset > 255) {
    GELDA_DEBUG("PHY Address %u is out of range\n", offset);
    return GELDA_ERR_PARAM;
  }
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_phy_reg_i2c(hw, offset, data);
  gelda_release_phy(hw);
  return result;
}

GeldaStatus gelda_write_phy_reg_sgmii_ga15(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  if (offset > 255) {
    GELDA_DEBUG("PHY Address %d is out of range\n", static_cast<int>(offset));
    return GELDA_ERR_PARAM;
  }
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg_i2c(hw, offset, data);
  gelda_release_phy(hw);
  return result;
}

GeldaStatus gelda_read_phy_reg_ga17(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_phy_reg_mdic(hw, offset, data);
  gelda_release_phy(hw);
  return result;
}

GeldaStatus gelda_write_phy_reg_ga17(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg_mdic(hw, offset, data);
  gelda_release_phy(hw);
  return result;
}

GeldaStatus gelda_phy_hw_reset_sgmii_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Soft resetting SGMII attached PHY...\n");
  if (WriteRegEmpty(hw)) return GELDA_SUCCESS;
  int result = gelda_write_phy_reg(hw, 27, 0x8084);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_phy_commit(hw);
  if (result == GELDA_SUCCESS && hw->phy_id == kId01410DD0) {
    return gelda_initialize_phy_01410dd0(hw);
  }
  return result;
}

GeldaStatus gelda_initialize_phy_01410ea0(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_id != kId01410EA0) return GELDA_SUCCESS;
  static const uint16_t kSequence[][2] = {
      {22, 0x00FF}, {17, 0x214B}, {16, 0x2144}, {17, 0x0C28}, {16, 0x2146}, {17, 0xB233},
      {16, 0x214D}, {17, 0xDC0C}, {16, 0x2159}, {22, 0x00FB}, {7, 0xC00D},  {22, 0x0012},
      {20, 0x8001}, {22, 0x0001}, {0, 0x9140},  {22, 0x0000},
  };
  return WriteSequence(hw, kSequence, sizeof(kSequence) / sizeof(kSequence[0]));
}

GeldaStatus gelda_initialize_phy_01410dd0(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_id != kId01410DD0) return GELDA_SUCCESS;
  static const uint16_t kSequence[][2] = {
      {22, 0x00FF}, {17, 0x214B}, {16, 0x2144}, {17, 0x0C28}, {16, 0x2146},
      {17, 0xB233}, {16, 0x214D}, {17, 0xCC0C}, {16, 0x2159}, {22, 0x00FB},
      {7, 0x000D},  {22, 0x0012}, {20, 0x8001}, {22, 0x0000},
  };
  return WriteSequence(hw, kSequence, sizeof(kSequence) / sizeof(kSequence[0]));
}

GeldaStatus gelda_set_d0_lplu_state_ga15(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (ReadRegEmpty(hw)) return GELDA_SUCCESS;
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, 0x19, &value);
  if (result != GELDA_SUCCESS) return result;
  if (active) {
    result = gelda_write_phy_reg(hw, 0x19, static_cast<uint16_t>(value | 0x2));
    if (result != GELDA_SUCCESS) return result;
    (void)gelda_read_phy_reg(hw, 0x10, &value);
    return gelda_write_phy_reg(hw, 0x10, static_cast<uint16_t>(value & ~0x80u));
  }
  result = gelda_write_phy_reg(hw, 0x19, static_cast<uint16_t>(value & ~0x2u));
  if (hw->downshift_mode != 1 && hw->downshift_mode != 2) return result;
  result = gelda_read_phy_reg(hw, 0x10, &value);
  if (result != GELDA_SUCCESS) return result;
  value = static_cast<uint16_t>(hw->downshift_mode == 1 ? value | 0x80 : value & ~0x80u);
  return gelda_write_phy_reg(hw, 0x10, value);
}

GeldaStatus gelda_set_d0_lplu_state_ga17(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaPhyPowerGa15);
  if (active) {
    value = (value | 0x2) & ~0x1u;
  } else {
    value &= ~0x2u;
    if (hw->downshift_mode == 1) value |= 0x1;
    if (hw->downshift_mode == 2) value &= ~0x3u;
  }
  gelda_wr32(hw, kGeldaPhyPowerGa15, value);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_d3_lplu_state_ga17(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaPhyPowerGa15);
  if (active) {
    if (hw->autoneg_advertised == 0x2F || hw->autoneg_advertised == 0x0F ||
        hw->autoneg_advertised == 0x03) {
      value = (value | 0x4) & ~0x1u;
    }
  } else {
    value &= ~0x4u;
    if (hw->downshift_mode == 1) value |= 0x1;
    if (hw->downshift_mode == 2) value &= ~0x1u;
  }
  gelda_wr32(hw, kGeldaPhyPowerGa15, value);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_cfg_done_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t mask = 0x40000u << hw->lan_function;
  int i = 0;
  for (; i < 100; ++i) {
    if ((gelda_rd32(hw, kGeldaConfigDone) & mask) != 0) break;
    VekDelayMilliseconds(1);
  }
  if (i == 100) GELDA_DEBUG("MNG configuration cycle has not completed.\n");
  if ((gelda_rd32(hw, kGeldaEecd) & kGeldaEecdPresent) == 0 &&
      hw->phy_type == GELDA_PHY_TYPE_GA35_6) {
    (void)gelda_phy_init_script_ga36(hw);  // always succeeds: it carries on past its writes
  }
  return GELDA_SUCCESS;
}

void gelda_power_down_phy_copper_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.check_reset_block == nullptr || gelda_enable_mng_pass_thru(hw)) return;
  if (hw->phy_ops.check_reset_block(hw) == GELDA_SUCCESS) gelda_power_down_phy_copper(hw);
}

GeldaStatus __gelda_access_emi_reg(GeldaHw* hw, uint16_t address, uint16_t* data, bool read) {
  GELDA_ENTRY();
  int result = gelda_write_phy_reg(hw, 0x10, address);
  if (result != GELDA_SUCCESS) return result;
  return read ? gelda_read_phy_reg(hw, 0x11, data) : gelda_write_phy_reg(hw, 0x11, *data);
}

GeldaStatus gelda_read_emi_reg(GeldaHw* hw, uint16_t address, uint16_t* data) {
  GELDA_ENTRY();
  return __gelda_access_emi_reg(hw, address, data, true);
}

GeldaStatus gelda_setup_copper_link_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl, (ctrl | (1u << 6)) & ~(3u << 11));
  uint32_t type = hw->mac_type;
  if (type == 29 || type == 30 || type == 32 || type == 33) {
    gelda_wr32(hw, kGeldaPhyPowerGa15, gelda_rd32(hw, kGeldaPhyPowerGa15) & ~(1u << 5));
  }
  int result = gelda_setup_serdes_link_ga15(hw);
  if (result != GELDA_SUCCESS) return result;
  if (Spec(hw).sgmii_active && !hw->phy_reset_disabled) {
    VekDelayMilliseconds(300);
    result = gelda_phy_hw_reset(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error resetting the PHY.\n");
      return result;
    }
  }
  switch (hw->phy_type) {
    case GELDA_PHY_TYPE_M88:
    case GELDA_PHY_TYPE_M88_15:
      result = Gen2M88(hw->phy_id) ? gelda_copper_link_setup_m88_gen2(hw)
                                   : gelda_copper_link_setup_m88(hw);
      break;
    case GELDA_PHY_TYPE_GA35_6:
      result = gelda_copper_link_setup_ga35(hw);
      break;
    case GELDA_PHY_TYPE_GA30_13:
      result = gelda_copper_link_setup_ga30(hw);
      break;
    default:
      return GELDA_ERR_PHY;
  }
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_setup_serdes_link_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_SERDES && !Spec(hw).sgmii_active) return GELDA_SUCCESS;
  gelda_wr32(hw, kGeldaIndirectControl, 0x400);
  uint32_t ctrlExt = gelda_rd32(hw, kGeldaCtrlExt);
  gelda_wr32(hw, kGeldaCtrlExt, ctrlExt & ~kGeldaCtrlExtSerdesLowPower);
  bool ga15or16 = hw->mac_type == 27 || hw->mac_type == 28;
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl) | 0x40;
  if (ga15or16) ctrl |= 0xC0040;
  uint32_t lctl = gelda_rd32(hw, kGeldaPcsLctl);
  bool autoneg = hw->autoneg_enabled != 0;
  uint32_t mode = LinkMode(ctrlExt);
  if (mode == kGeldaCtrlExtLinkModeSgmii) {
    lctl &= ~(1u << 18);
    autoneg = true;
  } else {
    if (mode == kGeldaCtrlExtLinkModeSerdes) autoneg = false;
    if (ga15or16) {
      uint16_t word = 0;
      int result = hw->nvm_ops.read(hw, 3, 1, &word);
      if (result != GELDA_SUCCESS) {
        GELDA_DEBUG("NVM Read Error\n");
        return result;
      }
      if ((word & (1u << 14)) != 0) autoneg = false;
    }
    lctl |= 0x0C;
    ctrl |= 0x1A01;
  }
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  lctl &= ~(1u << 0 | 1u << 4 | 1u << 5 | 1u << 16);
  uint32_t value;
  if (autoneg) {
    value = (lctl | 0x30000) & ~(1u << 7);
    uint32_t advertisement = gelda_rd32(hw, kGeldaPcsAdvertisement) & ~(3u << 7);
    if (hw->fc_requested_mode == GELDA_FC_RX_PAUSE || hw->fc_requested_mode == GELDA_FC_FULL) {
      advertisement |= 3u << 7;
    } else if (hw->fc_requested_mode == GELDA_FC_TX_PAUSE) {
      advertisement |= 1u << 8;
    }
    gelda_wr32(hw, kGeldaPcsAdvertisement, advertisement);
    GELDA_DEBUG("Configuring Autoneg:PCS_LCTL=0x%08X\n", value);
  } else {
    value = lctl | 0x90;
    GELDA_DEBUG("Configuring Forced Link:PCS_LCTL=0x%08X\n", value);
  }
  gelda_wr32(hw, kGeldaPcsLctl, value);
  if (!autoneg && !Spec(hw).sgmii_active) (void)gelda_force_mac_fc_generic(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_link_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type == GELDA_MEDIA_COPPER) return gelda_check_for_copper_link_generic(hw);
  uint16_t speed = 0, duplex = 0;
  (void)gelda_get_pcs_speed_and_duplex_ga15(hw, &speed, &duplex);
  hw->link_check_needed = !hw->serdes_link_up;
  int result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  return result;
}

GeldaStatus gelda_check_for_link_media_swap(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t copper = 0, fiber = 0;
  int result = gelda_write_phy_reg(hw, 22, 0);
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, 1, &copper);
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg(hw, 22, 1);
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, 1, &fiber);
  if (result != GELDA_SUCCESS) return result;
  uint8_t port = (fiber & 0x4) != 0 ? 2 : (copper & 0x4) != 0 ? 1 : 0;
  if (port == 0) {
    (void)gelda_check_for_link_ga15(hw);
    return gelda_write_phy_reg(hw, 22, 0);
  }
  if (port != Spec(hw).media_port) Spec(hw).media_port = port;
  if (port == 2) {
    (void)gelda_check_for_link_ga15(hw);
    return gelda_write_phy_reg(hw, 22, 0);
  }
  result = gelda_write_phy_reg(hw, 22, 0);
  if (result == GELDA_SUCCESS) (void)gelda_check_for_link_ga15(hw);
  return result;
}

GeldaStatus gelda_get_link_up_info_ga15(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  if (hw->media_type == GELDA_MEDIA_COPPER) {
    return gelda_get_speed_and_duplex_copper_generic(hw, speed, duplex);
  }
  return gelda_get_pcs_speed_and_duplex_ga15(hw, speed, duplex);
}

GeldaStatus gelda_get_pcs_speed_and_duplex_ga15(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  uint32_t pcs = gelda_rd32(hw, kGeldaPcsLstat);
  if ((pcs & 0x1) == 0) {
    hw->serdes_link_up = false;
    *speed = 0;
    *duplex = 0;
    return GELDA_SUCCESS;
  }
  hw->serdes_link_up = true;
  *speed = (pcs & 0x4) != 0   ? GELDA_SPEED_1000
           : (pcs & 0x2) != 0 ? GELDA_SPEED_100
                              : GELDA_SPEED_10;
  *duplex = (pcs & 0x8) != 0 ? GELDA_FULL_DUPLEX : GELDA_HALF_DUPLEX;
  if (hw->mac_type == 31 && ((gelda_rd32(hw, kGeldaStatus) >> 12) & 3) == 1) {
    *speed = 2500;
    *duplex = GELDA_FULL_DUPLEX;
    GELDA_DEBUG("2500 Mbs, ");
    GELDA_DEBUG("Full Duplex\n");
  }
  return GELDA_SUCCESS;
}

void gelda_power_up_serdes_link_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_SERDES && !Spec(hw).sgmii_active) return;
  gelda_wr32(hw, kGeldaPcsConfig, gelda_rd32(hw, kGeldaPcsConfig) | 1u << 3);
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) & ~kGeldaCtrlExtSerdesLowPower);
  gelda_flush(hw);
  VekDelayMilliseconds(1);
}

void gelda_shutdown_serdes_link_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_SERDES && !Spec(hw).sgmii_active) return;
  if (gelda_enable_mng_pass_thru(hw)) return;
  gelda_wr32(hw, kGeldaPcsConfig, gelda_rd32(hw, kGeldaPcsConfig) & ~(1u << 3));
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | kGeldaCtrlExtSerdesLowPower);
  gelda_flush(hw);
  VekDelayMilliseconds(1);
}
