// Generic MAC link set-up, link checks and flow control: the frame of
// setup_link, the fibre/SerDes link set-up and poll, the copper, fibre and
// internal-SerDes link checks, flow-control resolution with the partner and
// the MAC's flow-control bits.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// Flow control from own and partner abilities: pause and asymmetric bits.
uint32_t ResolveFlowControl(GeldaHw* hw, uint32_t own, uint32_t partner, uint32_t pause,
                            uint32_t asymmetric) {
  uint32_t both = pause | asymmetric;
  if ((own & pause) != 0 && (partner & pause) != 0) {
    if (hw->fc_requested_mode == GELDA_FC_FULL) {
      GELDA_DEBUG("Flow Control = FULL.\n");
      return GELDA_FC_FULL;
    }
    GELDA_DEBUG("Flow Control = Rx PAUSE frames only.\n");
    return GELDA_FC_RX_PAUSE;
  }
  if ((own & both) == asymmetric && (partner & both) == both) {
    GELDA_DEBUG("Flow Control = Tx PAUSE frames only.\n");
    return GELDA_FC_TX_PAUSE;
  }
  if ((own & both) == both && (partner & both) == asymmetric) {
    GELDA_DEBUG("Flow Control = Rx PAUSE frames only.\n");
    return GELDA_FC_RX_PAUSE;
  }
  GELDA_DEBUG("Flow Control = NONE.\n");
  return GELDA_FC_NONE;
}

GeldaStatus ForceFlowControl(GeldaHw* hw) {
  int result = gelda_force_mac_fc_generic(hw);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Error forcing flow control settings\n",
                        "gelda_config_fc_after_link_up_generic");
  }
  return result;
}

// No /C/ seen while there is a signal (fibre) or no link (SerDes): the
// first time only latches autoneg_failed; the next time forces the link.
GeldaStatus ForceLinkWithoutConfigSets(GeldaHw* hw, uint32_t ctrl, const char* caller) {
  if (!hw->autoneg_failed) {
    hw->autoneg_failed = 1;
    return GELDA_SUCCESS;
  }
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: NOT Rx'ing /C/, disable AutoNeg and force link.\n",
                      caller);
  gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word & ~kGeldaTxcwAutoNeg);
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlForceLinkFullDuplex);
  int result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Error configuring flow control\n", caller);
  }
  return result;
}

void StopForcingLink(GeldaHw* hw, uint32_t ctrl, const char* caller) {
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Rx'ing /C/, enable AutoNeg and stop forcing link.\n",
                      caller);
  gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word);
  gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlSetLinkUp);
  hw->serdes_link_up = true;
}

}  // namespace

GeldaStatus gelda_setup_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.check_reset_block != nullptr && hw->phy_ops.check_reset_block(hw) != 0) {
    return GELDA_SUCCESS;
  }
  if (hw->fc_requested_mode == GELDA_FC_DEFAULT) {
    int result = gelda_set_default_fc_generic(hw);
    if (result != GELDA_SUCCESS) {
      // The NVM could not say; the mode it fell back to is the one in use.
      hw->fc_current_mode = hw->fc_requested_mode;
      return result;
    }
  }
  hw->fc_current_mode = hw->fc_requested_mode;
  GELDA_DEBUG("After fix-ups FlowControl is now = %x\n", hw->fc_current_mode);
  int result =
      hw->mac_ops.setup_media_link != nullptr ? hw->mac_ops.setup_media_link(hw) : GELDA_ERR_CONFIG;
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Initializing the Flow Control address, type and timer regs\n");
  gelda_wr32(hw, kGeldaFlowControlType, 0x8808);
  gelda_wr32(hw, kGeldaFlowControlAddressHigh, 0x100);
  gelda_wr32(hw, kGeldaFlowControlAddressLow, 0x00C28001);
  gelda_wr32(hw, kGeldaFlowControlTransmitTimer, hw->fc_pause_time);
  return gelda_set_fc_watermarks_generic(hw);
}

GeldaStatus gelda_set_default_fc_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word_offset = 0x0F;
  if (hw->mac_type == 30 && hw->lan_function != 0) {
    word_offset = static_cast<uint16_t>(hw->lan_function * 64 + 0x4F);
  }
  uint16_t word = 0;
  int result =
      hw->nvm_ops.read != nullptr ? hw->nvm_ops.read(hw, word_offset, 1, &word) : GELDA_ERR_CONFIG;
  if (result != GELDA_SUCCESS) {
    hw->fc_requested_mode = GELDA_FC_FULL;
    return result;
  }
  switch (word & 0x3000) {
    case 0:
      hw->fc_requested_mode = GELDA_FC_NONE;
      break;
    case 0x2000:
      hw->fc_requested_mode = GELDA_FC_TX_PAUSE;
      break;
    default:
      hw->fc_requested_mode = GELDA_FC_FULL;
      break;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_fc_watermarks_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t low = 0;
  uint32_t high = 0;
  if ((hw->fc_current_mode & GELDA_FC_TX_PAUSE) != 0) {
    low = hw->fc_low_water;
    if (hw->fc_send_xon) low |= 1u << 31;
    high = hw->fc_high_water;
  }
  gelda_wr32(hw, kGeldaFlowControlThresholdLow, low);
  gelda_wr32(hw, kGeldaFlowControlThresholdHigh, high);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_commit_fc_settings_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t word;
  switch (hw->fc_current_mode) {
    case GELDA_FC_NONE:
      word = 0x80000020;
      break;
    case GELDA_FC_RX_PAUSE:
    case GELDA_FC_FULL:
      word = 0x800001A0;
      break;
    case GELDA_FC_TX_PAUSE:
      word = 0x80000120;
      break;
    default:
      GELDA_DEBUG("Flow control param set incorrectly\n");
      return GELDA_ERR_CONFIG;
  }
  gelda_wr32(hw, kGeldaTxcw, word);
  hw->tx_config_word = word;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_force_mac_fc_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  GELDA_DEBUG("hw->fc.current_mode = %u\n", hw->fc_current_mode);
  ctrl &= ~(kGeldaCtrlRxFlowControl | kGeldaCtrlTxFlowControl);
  switch (hw->fc_current_mode) {
    case GELDA_FC_NONE:
      break;
    case GELDA_FC_RX_PAUSE:
      ctrl |= kGeldaCtrlRxFlowControl;
      break;
    case GELDA_FC_TX_PAUSE:
      ctrl |= kGeldaCtrlTxFlowControl;
      break;
    case GELDA_FC_FULL:
      ctrl |= kGeldaCtrlRxFlowControl | kGeldaCtrlTxFlowControl;
      break;
    default:
      GELDA_DEBUG("Flow control param set incorrectly\n");
      return GELDA_ERR_CONFIG;
  }
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_config_fc_after_link_up_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  bool serial = hw->media_type == GELDA_MEDIA_FIBER || hw->media_type == GELDA_MEDIA_SERDES;
  if ((hw->autoneg_failed && serial) ||
      (!hw->autoneg_failed && hw->media_type == GELDA_MEDIA_COPPER)) {
    int result = ForceFlowControl(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  if (hw->media_type == GELDA_MEDIA_COPPER && hw->autoneg_enabled) {
    uint16_t status = 0;
    int result = gelda_read_phy_reg(hw, kGeldaPhyStatus, &status);
    if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, kGeldaPhyStatus, &status);
    if (result != GELDA_SUCCESS) return result;
    if ((status & kGeldaPhyStatusAutoNegComplete) == 0) {
      GELDA_DEBUG("Copper PHY and Auto Neg has not completed.\n");
      return GELDA_SUCCESS;
    }
    uint16_t own = 0;
    uint16_t partner = 0;
    result = gelda_read_phy_reg(hw, kGeldaPhyAdvertisement, &own);
    if (result != GELDA_SUCCESS) return result;
    result = gelda_read_phy_reg(hw, kGeldaPhyPartnerAbility, &partner);
    if (result != GELDA_SUCCESS) return result;
    hw->fc_current_mode = ResolveFlowControl(hw, own, partner, 0x400, 0x800);
    uint16_t speed = 0;
    uint16_t duplex = 0;
    result = hw->mac_ops.get_link_up_info != nullptr
                 ? hw->mac_ops.get_link_up_info(hw, &speed, &duplex)
                 : GELDA_ERR_CONFIG;
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error getting link speed and duplex\n");
      return result;
    }
    if (duplex == GELDA_HALF_DUPLEX) hw->fc_current_mode = GELDA_FC_NONE;
    return ForceFlowControl(hw);
  }
  if (hw->media_type == GELDA_MEDIA_SERDES && hw->autoneg_enabled) {
    if ((gelda_rd32(hw, kGeldaPcsLstat) & kGeldaPcsAutoNegComplete) == 0) {
      GELDA_DEBUG("PCS Auto Neg has not completed.\n");
      return GELDA_SUCCESS;
    }
    uint32_t own = gelda_rd32(hw, kGeldaPcsAdvertisement);
    uint32_t partner = gelda_rd32(hw, kGeldaPcsPartnerAbility);
    hw->fc_current_mode = ResolveFlowControl(hw, own, partner, 0x80, 0x100);
    gelda_wr32(hw, kGeldaPcsLctl, gelda_rd32(hw, kGeldaPcsLctl) | kGeldaPcsForceFlowControl);
    return ForceFlowControl(hw);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_setup_fiber_serdes_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_config_collision_dist(hw);
  int result = gelda_commit_fc_settings_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Auto-negotiation enabled\n");
  gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlLinkReset);
  gelda_flush(hw);
  VekDelayMilliseconds(1);
  if (hw->media_type != GELDA_MEDIA_SERDES &&
      (gelda_rd32(hw, kGeldaCtrl) & kGeldaCtrlSignalDetect) == 0) {
    GELDA_DEBUG("No signal detected\n");
    return GELDA_SUCCESS;
  }
  return gelda_poll_fiber_serdes_link_generic(hw);
}

GeldaStatus gelda_poll_fiber_serdes_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  for (int i = 0; i < 50; ++i) {
    VekDelayMilliseconds(10);
    if ((gelda_rd32(hw, kGeldaStatus) & kGeldaStatusLinkUp) != 0) {
      hw->autoneg_failed = 0;
      GELDA_DEBUG("Valid Link Found\n");
      return GELDA_SUCCESS;
    }
  }
  GELDA_DEBUG("Never got a valid link from auto-neg!!!\n");
  hw->autoneg_failed = 1;
  int result = gelda_check_for_link(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error while checking for link\n");
    return result;
  }
  hw->autoneg_failed = 0;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_copper_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->link_check_needed) return GELDA_SUCCESS;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS) return result;
  if (!link) return GELDA_SUCCESS;
  hw->link_check_needed = 0;
  // The link check goes on: the downshift flag is information for later reports.
  (void)gelda_check_downshift_generic(hw);
  if (!hw->autoneg_enabled) return GELDA_ERR_CONFIG;
  gelda_config_collision_dist(hw);
  result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  return result;
}

GeldaStatus gelda_check_for_fiber_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  uint32_t rxcw = gelda_rd32(hw, kGeldaRxcw);
  if ((ctrl & kGeldaCtrlSignalDetect) != 0 && (status & kGeldaStatusLinkUp) == 0 &&
      (rxcw & kGeldaRxcwConfig) == 0) {
    return ForceLinkWithoutConfigSets(hw, ctrl, __func__);
  }
  if ((ctrl & kGeldaCtrlSetLinkUp) != 0 && (rxcw & kGeldaRxcwConfig) != 0) {
    StopForcingLink(hw, ctrl, __func__);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_serdes_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  uint32_t rxcw = gelda_rd32(hw, kGeldaRxcw);
  if ((status & kGeldaStatusLinkUp) == 0 && (rxcw & kGeldaRxcwConfig) == 0) {
    return ForceLinkWithoutConfigSets(hw, ctrl, __func__);
  }
  if ((ctrl & kGeldaCtrlSetLinkUp) != 0 && (rxcw & kGeldaRxcwConfig) != 0) {
    StopForcingLink(hw, ctrl, __func__);
  } else if ((gelda_rd32(hw, kGeldaTxcw) & kGeldaTxcwAutoNeg) == 0) {
    VekDelayMicroseconds(10);
    rxcw = gelda_rd32(hw, kGeldaRxcw);
    if ((rxcw & kGeldaRxcwSynchronised) == 0) {
      hw->serdes_link_up = false;
      GELDA_DEBUG("SERDES: Link down - force failed.\n");
    } else if ((rxcw & kGeldaRxcwInvalidCodeWords) == 0) {
      hw->serdes_link_up = true;
      GELDA_DEBUG("SERDES: Link up - forced.\n");
    }
  }
  if ((gelda_rd32(hw, kGeldaTxcw) & kGeldaTxcwAutoNeg) != 0) {
    if ((gelda_rd32(hw, kGeldaStatus) & kGeldaStatusLinkUp) != 0) {
      VekDelayMicroseconds(10);
      rxcw = gelda_rd32(hw, kGeldaRxcw);
      if ((rxcw & kGeldaRxcwSynchronised) == 0) {
        hw->serdes_link_up = false;
        GELDA_DEBUG("SERDES: Link down - no sync.\n");
      } else if ((rxcw & kGeldaRxcwInvalidCodeWords) != 0) {
        hw->serdes_link_up = false;
        GELDA_DEBUG("SERDES: Link down - invalid codewords detected in autoneg.\n");
      } else {
        hw->serdes_link_up = true;
        GELDA_DEBUG("SERDES: Link up - autoneg completed successfully.\n");
      }
    } else {
      hw->serdes_link_up = false;
      GELDA_DEBUG("SERDES: Link down - autoneg failed\n");
    }
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_speed_and_duplex_copper_generic(GeldaHw* hw, uint16_t* speed,
                                                      uint16_t* duplex) {
  GELDA_ENTRY();
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  if ((status & kGeldaStatusSpeed1000) != 0) {
    *speed = GELDA_SPEED_1000;
    GELDA_DEBUG("1000 Mbs, ");
  } else if ((status & kGeldaStatusSpeed100) != 0) {
    *speed = GELDA_SPEED_100;
    GELDA_DEBUG("100 Mbs, ");
  } else {
    *speed = GELDA_SPEED_10;
    GELDA_DEBUG("10 Mbs, ");
  }
  if ((status & kGeldaStatusFullDuplex) != 0) {
    *duplex = GELDA_FULL_DUPLEX;
    GELDA_DEBUG("Full Duplex\n");
  } else {
    *duplex = GELDA_HALF_DUPLEX;
    GELDA_DEBUG("Half Duplex\n");
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_speed_and_duplex_fiber_serdes_generic(GeldaHw*, uint16_t* speed,
                                                            uint16_t* duplex) {
  GELDA_ENTRY();
  *speed = GELDA_SPEED_1000;
  *duplex = GELDA_FULL_DUPLEX;
  return GELDA_SUCCESS;
}

void gelda_config_collision_dist_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t control = gelda_rd32(hw, kGeldaTctl);
  control = (control & ~0x3FF000u) | 0x3F000u;
  gelda_wr32(hw, kGeldaTctl, control);
  gelda_flush(hw);
}

GeldaStatus gelda_validate_mdi_setting_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->autoneg_enabled) return GELDA_SUCCESS;
  if (hw->mdix_mode == 0 || hw->mdix_mode == 3) {
    GELDA_DEBUG("Invalid MDI setting detected\n");
    hw->mdix_mode = 1;
    return GELDA_ERR_CONFIG;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_validate_mdi_setting_crossover_generic(GeldaHw*) {
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}
