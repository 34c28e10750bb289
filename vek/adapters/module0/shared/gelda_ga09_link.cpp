// The ga09 group's PHY table and identification, low-power link-up, the
// copper, fibre and SerDes link set-up with the SerDes state machine the
// group runs in place of the generic check, the reset, the hardware bits
// and initialisation, the statistics and VLAN-table clears and ga12's LED.

#include <string.h>

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kPhyIdGa35 = 0x02A80380;
constexpr uint32_t kPhyIdGa11 = 0x01410CC0;
constexpr uint32_t kPhyIdGa12 = 0x01410CB1;
constexpr uint32_t kPhyIdGa13 = 0x01410CD0;

const uint16_t kGa09Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4,
    0x40E8, 0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8,
    0x40BC, 0x4100, 0x4124, 0x4104, 0x4108, 0x410C, 0x4110, 0x4118, 0x411C, 0x4120,
};

bool IsGa09Pair(const GeldaHw* hw) { return hw->mac_type == 13 || hw->mac_type == 14; }
bool IsGa11On(const GeldaHw* hw) { return hw->mac_type >= 15 && hw->mac_type <= 17; }
bool IsGa12On(const GeldaHw* hw) { return hw->mac_type == 16 || hw->mac_type == 17; }

void SetBits(GeldaHw* hw, uint32_t reg, uint32_t bits) {
  gelda_wr32(hw, reg, gelda_rd32(hw, reg) | bits);
}

void UseM88Routines(GeldaPhyOps& phy) {
  phy.get_cfg_done = gelda_get_cfg_done_generic;
  phy.get_info = gelda_get_phy_info_m88;
  phy.check_polarity = gelda_check_polarity_m88;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
  phy.get_cable_length = gelda_get_cable_length_m88;
  phy.read_reg = gelda_read_phy_reg_m88;
  phy.write_reg = gelda_write_phy_reg_m88;
}

}  // namespace

GeldaStatus gelda_init_phy_params_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    hw->phy_type = GELDA_PHY_TYPE_NONE;
    return GELDA_SUCCESS;
  }
  GeldaPhyOps& phy = hw->phy_ops;
  hw->phy_addr = 1;
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 100;
  phy.check_reset_block = gelda_check_reset_block_generic;
  phy.reset = gelda_phy_hw_reset_generic;
  phy.set_d0_lplu_state = gelda_set_d0_lplu_state_ga09;
  phy.set_d3_lplu_state = gelda_set_d3_lplu_state_generic;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper_ga09;
  switch (hw->mac_type) {
    case 15:
      hw->phy_type = GELDA_PHY_TYPE_M88;
      UseM88Routines(phy);
      phy.acquire = gelda_get_hw_semaphore_ga09;
      phy.release = gelda_put_hw_semaphore_ga09;
      break;
    case 16:
    case 17:
      VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex init, we ignore");
      UseM88Routines(phy);
      if (hw->fpga_board) {
        hw->phy_type = GELDA_PHY_TYPE_M88;
      } else {
        hw->phy_type = GELDA_PHY_TYPE_M88_8;
        phy.read_reg = gelda_read_phy_reg_ga382;
        phy.write_reg = gelda_write_phy_reg_ga382;
      }
      phy.acquire = gelda_get_hw_semaphore_ga12;
      phy.release = gelda_put_hw_semaphore_ga12;
      phy.set_d0_lplu_state = gelda_set_d0_lplu_state_ga12;
      phy.set_d3_lplu_state = gelda_set_d3_lplu_state_ga12;
      break;
    case 13:
    case 14:
      hw->phy_type = GELDA_PHY_TYPE_GA35;
      phy.get_cfg_done = gelda_get_cfg_done_ga09;
      phy.get_info = gelda_get_phy_info_ga35;
      phy.check_polarity = gelda_check_polarity_ga35;
      phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga35;
      phy.get_cable_length = gelda_get_cable_length_ga35_2;
      phy.read_reg = gelda_read_phy_reg_ga35;
      phy.write_reg = gelda_write_phy_reg_ga35;
      phy.acquire = gelda_get_hw_semaphore_ga09;
      phy.release = gelda_put_hw_semaphore_ga09;
      break;
    default:
      return GELDA_ERR_PHY;
  }
  int result = gelda_get_phy_id_ga09(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error getting PHY ID\n");
    return result;
  }
  bool known = false;
  switch (hw->mac_type) {
    case 15:
      known = hw->phy_id == kPhyIdGa11;
      break;
    case 16:
    case 17:
      known = hw->phy_id == kPhyIdGa12 || hw->phy_id == kPhyIdGa13;
      break;
    default:
      known = hw->phy_id == kPhyIdGa35;
      break;
  }
  if (!known) {
    GELDA_DEBUG("PHY ID unknown: type = 0x%08x\n", hw->phy_id);
    return GELDA_ERR_PHY;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_phy_id_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (IsGa09Pair(hw)) {
    hw->phy_id = kPhyIdGa35;
    return GELDA_SUCCESS;
  }
  if (hw->mac_type == 15) return gelda_get_phy_id(hw);
  if (!IsGa12On(hw)) return GELDA_ERR_PHY;
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, 2, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->phy_id = static_cast<uint32_t>(value) << 16;
  VekDelayMicroseconds(20);
  result = gelda_read_phy_reg(hw, 3, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->phy_id |= value;
  hw->phy_revision = value & 0xF;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_d0_lplu_state_ga09(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr || hw->phy_ops.read_reg == gelda_null_read_reg) {
    return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, 0x19, &value);
  if (result != GELDA_SUCCESS) return result;
  if (active) {
    result = gelda_write_phy_reg(hw, 0x19, static_cast<uint16_t>(value | 0x2));
    if (result != GELDA_SUCCESS) return result;
    result = gelda_read_phy_reg(hw, 0x10, &value);
    if (result != GELDA_SUCCESS) return result;
    return gelda_write_phy_reg(hw, 0x10, static_cast<uint16_t>(value & ~0x80u));
  }
  (void)gelda_write_phy_reg(hw, 0x19, static_cast<uint16_t>(value & ~0x2u));
  if (hw->downshift_mode != 1 && hw->downshift_mode != 2) return GELDA_SUCCESS;
  result = gelda_read_phy_reg(hw, 0x10, &value);
  if (result != GELDA_SUCCESS) return result;
  value = static_cast<uint16_t>(hw->downshift_mode == 1 ? value | 0x80 : value & ~0x80u);
  return gelda_write_phy_reg(hw, 0x10, value);
}

GeldaStatus gelda_set_d0_lplu_state_ga12(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaPhyPowerControl);
  gelda_wr32(hw, kGeldaPhyPowerControl,
             active ? value | kGeldaPhyPowerControlD0Lplu : value & ~kGeldaPhyPowerControlD0Lplu);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_d3_lplu_state_ga12(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaPhyPowerControl);
  if (!active) {
    value &= ~kGeldaPhyPowerControlD3Lplu;
  } else if (hw->autoneg_advertised == 0x2F || hw->autoneg_advertised == 0x0F ||
             hw->autoneg_advertised == 0x03) {
    value |= kGeldaPhyPowerControlD3Lplu;
  }
  gelda_wr32(hw, kGeldaPhyPowerControl, value);
  return GELDA_SUCCESS;
}

void gelda_power_down_phy_copper_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.check_reset_block == nullptr || gelda_check_mng_mode(hw)) return;
  if (hw->phy_ops.check_reset_block(hw) == GELDA_SUCCESS) gelda_power_down_phy_copper(hw);
}

bool gelda_check_phy_ga12(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  if (gelda_read_phy_reg(hw, 0x15, &value) != GELDA_SUCCESS || value != 0xFFFF) return false;
  if (gelda_read_phy_reg(hw, 0x0A, &value) != GELDA_SUCCESS) return false;
  return (value & 0xFF) == 0xFF;
}

GeldaStatus gelda_setup_link_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (IsGa11On(hw) && hw->fc_requested_mode == GELDA_FC_DEFAULT) {
    hw->fc_requested_mode = GELDA_FC_FULL;
  }
  return gelda_setup_link_generic(hw);
}

GeldaStatus gelda_setup_copper_link_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl,
             (ctrl | kGeldaCtrlSetLinkUp) & ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex));
  int result = GELDA_ERR_PHY;
  if (hw->phy_type == GELDA_PHY_TYPE_M88 || hw->phy_type == GELDA_PHY_TYPE_M88_8) {
    result = gelda_copper_link_setup_m88(hw);
  } else if (hw->phy_type == GELDA_PHY_TYPE_GA35) {
    result = gelda_copper_link_setup_ga35(hw);
  }
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_setup_fiber_serdes_link_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (IsGa09Pair(hw)) gelda_wr32(hw, kGeldaIndirectControl, 0x400);
  return gelda_setup_fiber_serdes_link_generic(hw);
}

// One transition per call, driven by the receive configuration word: sync
// (bit 30), configuration words arriving (bit 29), invalid code words (27).
GeldaStatus gelda_check_for_serdes_link_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  (void)gelda_rd32(hw, kGeldaRxcw);
  VekDelayMicroseconds(10);
  uint32_t rxcw = gelda_rd32(hw, kGeldaRxcw);
  bool linkUp = (status & kGeldaStatusLinkUp) != 0;

  if ((rxcw & kGeldaRxcwSynchronised) != 0 && (rxcw & kGeldaRxcwInvalidCodeWords) == 0) {
    switch (hw->serdes_link_state) {
      case GELDA_SERDES_LINK_AUTONEG_COMPLETE:
        if (linkUp) {
          hw->serdes_link_up = true;
          break;
        }
        hw->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_PROGRESS;
        hw->serdes_link_up = false;
        GELDA_DEBUG("AN_UP     -> AN_PROG\n");
        break;
      case GELDA_SERDES_LINK_FORCED_UP:
        if ((rxcw & kGeldaRxcwConfig) == 0) {
          hw->serdes_link_up = true;
          break;
        }
        gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word);
        gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlSetLinkUp);
        hw->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_PROGRESS;
        hw->serdes_link_up = false;
        GELDA_DEBUG("FORCED_UP -> AN_PROG\n");
        break;
      case GELDA_SERDES_LINK_AUTONEG_PROGRESS:
        if ((rxcw & kGeldaRxcwConfig) != 0) {
          if (linkUp) {
            hw->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_COMPLETE;
            GELDA_DEBUG("AN_PROG   -> AN_UP\n");
            hw->serdes_link_up = true;
          } else {
            hw->serdes_link_state = GELDA_SERDES_LINK_DOWN;
            GELDA_DEBUG("AN_PROG   -> DOWN\n");
          }
          break;
        }
        // The partner sends no configuration: force the link.
        gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word & ~kGeldaTxcwAutoNeg);
        gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlSetLinkUp | kGeldaCtrlFullDuplex);
        {
          int result = gelda_config_fc_after_link_up_generic(hw);
          if (result != GELDA_SUCCESS) {
            GELDA_DEBUG("Error config flow control\n");
            return result;
          }
        }
        hw->serdes_link_state = GELDA_SERDES_LINK_FORCED_UP;
        hw->serdes_link_up = true;
        GELDA_DEBUG("AN_PROG   -> FORCED_UP\n");
        break;
      default:
        gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word);
        gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlSetLinkUp);
        hw->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_PROGRESS;
        hw->serdes_link_up = false;
        GELDA_DEBUG("DOWN      -> AN_PROG\n");
        break;
    }
    return GELDA_SUCCESS;
  }

  if ((rxcw & kGeldaRxcwSynchronised) == 0) {
    hw->serdes_link_up = false;
    hw->serdes_link_state = GELDA_SERDES_LINK_DOWN;
    GELDA_DEBUG("ANYSTATE  -> DOWN\n");
    return GELDA_SUCCESS;
  }

  // Sync with invalid code words: look a few more times.
  for (int i = 0; i < 5; ++i) {
    VekDelayMicroseconds(10);
    rxcw = gelda_rd32(hw, kGeldaRxcw);
    bool syncAndConfig = (rxcw & (kGeldaRxcwSynchronised | kGeldaRxcwConfig)) ==
                         (kGeldaRxcwSynchronised | kGeldaRxcwConfig);
    if (!syncAndConfig && (rxcw & kGeldaRxcwInvalidCodeWords) != 0) {
      hw->serdes_link_up = false;
      hw->serdes_link_state = GELDA_SERDES_LINK_DOWN;
      GELDA_DEBUG("ANYSTATE  -> DOWN\n");
      return GELDA_SUCCESS;
    }
  }
  SetBits(hw, kGeldaTxcw, kGeldaTxcwAutoNeg);
  hw->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_PROGRESS;
  hw->serdes_link_up = false;
  GELDA_DEBUG("ANYSTATE  -> AN_PROG\n");
  return GELDA_SUCCESS;
}

GeldaStatus gelda_reset_hw_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_disable_pcie_master_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("PCI-E Master disable polling has failed.\n");
  }
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, gelda_rd32(hw, kGeldaTctl) & ~(1u << 1));
  gelda_flush(hw);
  VekDelayMilliseconds(10);

  int owned = GELDA_ERR_PHY;
  if (hw->mac_type == 15) {
    owned = gelda_get_hw_semaphore_ga11(hw);
  } else if (IsGa12On(hw)) {
    owned = gelda_get_hw_semaphore_ga12(hw);
  }
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  GELDA_DEBUG("Issuing a global reset to MAC\n");
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  if (owned == GELDA_SUCCESS) {
    if (hw->mac_type == 15) {
      gelda_put_hw_semaphore_ga11(hw);
    } else {
      gelda_put_hw_semaphore_ga12(hw);
    }
  }

  if (hw->nvm_type == GELDA_NVM_FLASH_HW) {
    VekDelayMicroseconds(10);
    SetBits(hw, kGeldaCtrlExt, kGeldaCtrlExtEeReload);
    gelda_flush(hw);
  }
  int result = gelda_get_auto_rd_done_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  if (IsGa09Pair(hw)) {
    gelda_wr32(hw, kGeldaEecd, gelda_rd32(hw, kGeldaEecd) & ~0xC0u);
  } else if (IsGa11On(hw)) {
    VekDelayMilliseconds(25);
  }
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  if (hw->mac_type == 13) {
    result = gelda_check_alt_mac_addr_generic(hw);
    if (result != GELDA_SUCCESS) return result;
    gelda_set_laa_state_ga09(hw, true);
  }
  if (hw->media_type == GELDA_MEDIA_SERDES) hw->serdes_link_state = GELDA_SERDES_LINK_DOWN;
  return GELDA_SUCCESS;
}

void gelda_initialize_hw_bits_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  SetBits(hw, kGeldaTxdctl0, 1u << 22);
  SetBits(hw, kGeldaTxdctl1, 1u << 22);

  uint32_t tarc = gelda_rd32(hw, kGeldaTarc0) & ~(0xFu << 27);
  if (IsGa09Pair(hw)) {
    tarc |= 0xFu << 23;
  } else if (IsGa12On(hw)) {
    tarc |= 1u << 26;
  }
  gelda_wr32(hw, kGeldaTarc0, tarc);

  if (IsGa09Pair(hw)) {
    tarc = gelda_rd32(hw, kGeldaTarc1) & ~(3u << 29);
    tarc |= 1u << 26 | 1u << 25 | 1u << 24 | 1u << 22;
    if ((gelda_rd32(hw, kGeldaTctl) & (1u << 28)) != 0) {
      tarc &= ~(1u << 28);
    } else {
      tarc |= 1u << 28;
    }
    gelda_wr32(hw, kGeldaTarc1, tarc);
  }
  if (IsGa11On(hw)) {
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) & ~kGeldaCtrlBit29);
    gelda_wr32(hw, kGeldaCtrlExt, (gelda_rd32(hw, kGeldaCtrlExt) & ~(1u << 23)) | 1u << 22);
  }
  if (hw->mac_type == 13) SetBits(hw, kGeldaRegister1100, 1u << 0);
  if (IsGa09Pair(hw)) gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) & ~(1u << 19));
  if (hw->mac_type >= 13 && hw->mac_type <= 15) SetBits(hw, kGeldaRfctl, 3u << 16);
  if (IsGa12On(hw)) {
    SetBits(hw, kGeldaGcr, 1u << 22);
    SetBits(hw, kGeldaRegister5B64, 1u << 0);
  }
}

GeldaStatus gelda_init_hw_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_initialize_hw_bits_ga09(hw);
  if (gelda_id_led_init(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error initializing identification LED\n");
  }
  GELDA_DEBUG("Initializing the IEEE VLAN\n");
  gelda_clear_vfta(hw);
  uint16_t addresses = hw->rar_count;
  if (gelda_get_laa_state_ga09(hw)) --addresses;
  gelda_init_rx_addrs_generic(hw, addresses);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) gelda_wr32_array(hw, kGeldaMta, i, 0);

  int result = gelda_setup_link(hw);
  gelda_wr32(hw, kGeldaTxdctl0, (gelda_rd32(hw, kGeldaTxdctl0) & 0xFE80FFFF) | 0x01410000);
  if (hw->mac_type == 15) {
    (void)gelda_enable_tx_pkt_filtering_generic(hw);
    SetBits(hw, kGeldaGcr, 1u << 27);
  } else if (IsGa12On(hw)) {
    SetBits(hw, kGeldaGcr, 1u << 27);
  } else if (IsGa09Pair(hw)) {
    gelda_wr32(hw, kGeldaTxdctl1, (gelda_rd32(hw, kGeldaTxdctl1) & 0xFE80FFFF) | 0x01410000);
  }
  gelda_clear_hw_cntrs_ga09(hw);
  return result;
}

GeldaStatus gelda_get_cfg_done_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  for (int i = 0; i < 100; ++i) {
    if (gelda_bits_set(gelda_rd32(hw, kGeldaConfigDone), kGeldaConfigDonePort0))
      return GELDA_SUCCESS;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("MNG configuration cycle has not completed.\n");
  return GELDA_ERR_RESET;
}

void gelda_clear_hw_cntrs_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  for (uint16_t reg : kGa09Counters) (void)gelda_rd32(hw, reg);
}

// Keeps the manageability firmware's VLAN (bytes 6-7 of its cookie) in
// the filter table on ga11 and later.
void gelda_clear_vfta_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t vlan = 0;
  if (IsGa11On(hw)) memcpy(&vlan, &hw->mng_cookie[6], sizeof(vlan));
  uint32_t keepIndex = (vlan >> 5) & 0x7F;
  for (uint32_t i = 0; i < kGeldaVlanTableWords; ++i) {
    uint32_t value = vlan != 0 && i == keepIndex ? 1u << (vlan & 0x1F) : 0;
    gelda_wr32_array(hw, kGeldaVlanTable, i, value);
    gelda_flush(hw);
  }
}

// Without link the LEDs set to "link" mode (0x0E) would stay dark: they
// are inverted.
GeldaStatus gelda_led_on_ga12(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t value = hw->led_ctl_on;
  if ((gelda_rd32(hw, kGeldaStatus) & kGeldaStatusLinkUp) == 0) {
    for (unsigned i = 0; i < 4; ++i) {
      if (((value >> (8 * i)) & 0xFF) == 0x0E) value |= 0x40u << (8 * i);
    }
  }
  gelda_wr32(hw, kGeldaLedControl, value);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_mac_addr_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type == 13) {
    int result = gelda_check_alt_mac_addr_generic(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  return gelda_read_mac_addr_generic(hw);
}
