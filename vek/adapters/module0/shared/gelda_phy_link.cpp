// PHY link set-up: advertisement and auto-negotiation restart, forced speed
// and duplex, each PHY generation's copper preparation, master/slave and the
// waits for auto-negotiation and link.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}
GeldaStatus WritePhy(GeldaHw* hw, uint32_t reg, uint16_t value) {
  return gelda_write_phy_reg(hw, reg, value);
}

GeldaStatus Commit(GeldaHw* hw, const char* caller) {
  int result = gelda_phy_commit(hw);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Error committing the PHY changes\n", caller);
  }
  return result;
}

// Reads, modifies and writes one register.
GeldaStatus UpdatePhy(GeldaHw* hw, uint32_t reg, uint16_t clear, uint16_t set) {
  uint16_t value = 0;
  int result = ReadPhy(hw, reg, &value);
  if (result != GELDA_SUCCESS) return result;
  value = static_cast<uint16_t>((value & ~clear) | set);
  return WritePhy(hw, reg, value);
}

// The second poll after a first one that saw no link; the link itself is
// not an error.
GeldaStatus WaitForForcedLink(GeldaHw* hw, const char* message) {
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s", message);
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 20, 100000, &link);
  if (result != GELDA_SUCCESS) return result;
  if (!link) GELDA_DEBUG("Link taking longer than expected.\n");
  return gelda_phy_has_link_generic(hw, 20, 100000, &link);
}

bool IsLaterM88Id(uint32_t id) {
  return id == 0x01410C00 || id == 0x01410C90 || id == 0x01410DC0 || id == 0x01410DD0 ||
         id == 0x01410DF0 || id == 0x01410EA0;
}

}  // namespace

GeldaStatus gelda_setup_copper_link_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  int result;
  if (hw->autoneg_enabled) {
    result = gelda_copper_link_autoneg(hw);
    if (result != GELDA_SUCCESS) return result;
  } else {
    GELDA_DEBUG("Forcing Speed and Duplex\n");
    result = hw->phy_ops.force_speed_duplex != nullptr ? hw->phy_ops.force_speed_duplex(hw)
                                                       : GELDA_SUCCESS;
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error Forcing Speed and Duplex\n");
      return result;
    }
  }
  bool link = false;
  result = gelda_phy_has_link_generic(hw, 10, 10, &link);
  if (result != GELDA_SUCCESS) return result;
  if (!link) {
    GELDA_DEBUG("Unable to establish link!!!\n");
    return GELDA_SUCCESS;
  }
  GELDA_DEBUG("Valid link established!!!\n");
  gelda_config_collision_dist(hw);
  return gelda_config_fc_after_link_up_generic(hw);
}

GeldaStatus gelda_copper_link_autoneg(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->autoneg_advertised &= hw->autoneg_mask;
  if (hw->autoneg_advertised == 0) hw->autoneg_advertised = hw->autoneg_mask;
  GELDA_DEBUG("Reconfiguring auto-neg advertisement params\n");
  int result = gelda_phy_setup_autoneg(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error Setting up Auto-Negotiation\n");
    return result;
  }
  GELDA_DEBUG("Restarting Auto-Neg\n");
  result = UpdatePhy(hw, kGeldaPhyControl, 0,
                     kGeldaPhyControlAutoNegEnable | kGeldaPhyControlRestartAutoNeg);
  if (result != GELDA_SUCCESS) return result;
  if (hw->wait_for_link) {
    result = gelda_wait_autoneg(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error while waiting for autoneg to complete\n");
      return result;
    }
  }
  hw->link_check_needed = 1;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_phy_setup_autoneg(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->autoneg_advertised &= hw->autoneg_mask;
  bool gigabit = (hw->autoneg_mask & GELDA_ADVERTISE_1000_FULL) != 0;
  uint16_t advertisement = 0;
  int result = ReadPhy(hw, kGeldaPhyAdvertisement, &advertisement);
  if (result != GELDA_SUCCESS) return result;
  uint16_t gigabit_control = 0;
  if (gigabit) {
    result = ReadPhy(hw, kGeldaPhy1000Control, &gigabit_control);
    if (result != GELDA_SUCCESS) return result;
  }
  advertisement &= 0xFE1F;
  gigabit_control &= 0xFCFF;
  GELDA_DEBUG("autoneg_advertised %x\n", hw->autoneg_advertised);
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_10_HALF) != 0) {
    GELDA_DEBUG("Advertise 10mb Half duplex\n");
    advertisement |= 1u << 5;
  }
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_10_FULL) != 0) {
    GELDA_DEBUG("Advertise 10mb Full duplex\n");
    advertisement |= 1u << 6;
  }
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_100_HALF) != 0) {
    GELDA_DEBUG("Advertise 100mb Half duplex\n");
    advertisement |= 1u << 7;
  }
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_100_FULL) != 0) {
    GELDA_DEBUG("Advertise 100mb Full duplex\n");
    advertisement |= 1u << 8;
  }
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_1000_HALF) != 0) {
    GELDA_DEBUG("Advertise 1000mb Half duplex request denied!\n");
  }
  if ((hw->autoneg_advertised & GELDA_ADVERTISE_1000_FULL) != 0) {
    GELDA_DEBUG("Advertise 1000mb Full duplex\n");
    gigabit_control |= kGeldaPhy1000Full;
  }
  switch (hw->fc_current_mode) {
    case GELDA_FC_NONE:
      advertisement &= static_cast<uint16_t>(~0xC00u);
      break;
    case GELDA_FC_RX_PAUSE:
    case GELDA_FC_FULL:
      advertisement |= 0xC00;
      break;
    case GELDA_FC_TX_PAUSE:
      advertisement = static_cast<uint16_t>((advertisement | 0x800) & ~0x400u);
      break;
    default:
      GELDA_DEBUG("Flow control param set incorrectly\n");
      return GELDA_ERR_CONFIG;
  }
  result = WritePhy(hw, kGeldaPhyAdvertisement, advertisement);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Auto-Neg Advertising %x\n", advertisement);
  if (gigabit) return WritePhy(hw, kGeldaPhy1000Control, gigabit_control);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_wait_autoneg(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  for (int pass = 0; pass < 45; ++pass) {
    uint16_t status = 0;
    int result = ReadPhy(hw, kGeldaPhyStatus, &status);
    if (result != GELDA_SUCCESS) return result;
    result = ReadPhy(hw, kGeldaPhyStatus, &status);
    if (result != GELDA_SUCCESS) return result;
    if ((status & kGeldaPhyStatusAutoNegComplete) != 0) return GELDA_SUCCESS;
    VekDelayMilliseconds(100);
  }
  return GELDA_SUCCESS;
}

namespace {

void WaitInterval(uint32_t usec_interval) {
  if (usec_interval >= 1000) {
    VekDelayMilliseconds(usec_interval / 1000);
  } else {
    VekDelayMicroseconds(usec_interval);
  }
}

}  // namespace

GeldaStatus gelda_phy_has_link_generic(GeldaHw* hw, uint32_t iterations, uint32_t usec_interval,
                                       bool* success) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  int result = GELDA_SUCCESS;
  uint32_t passes = 0;
  for (; passes < iterations; ++passes) {
    uint16_t status = 0;
    // The link bit latches low: the first read clears a past loss.
    if (ReadPhy(hw, kGeldaPhyStatus, &status) != GELDA_SUCCESS) WaitInterval(usec_interval);
    result = ReadPhy(hw, kGeldaPhyStatus, &status);
    if (result != GELDA_SUCCESS) break;
    if ((status & kGeldaPhyStatusLink) != 0) break;
    WaitInterval(usec_interval);
  }
  *success = passes < iterations;
  return result;
}

GeldaStatus gelda_set_master_slave_mode(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, kGeldaPhy1000Control, &value);
  if (result != GELDA_SUCCESS) return result;
  if ((value & kGeldaPhy1000MasterManual) == 0) {
    hw->ms_type_saved = 3;
  } else if ((value & kGeldaPhy1000MasterValue) != 0) {
    hw->ms_type_saved = 1;
  } else {
    hw->ms_type_saved = 2;
  }
  switch (hw->ms_type) {
    case 1:
      value |= kGeldaPhy1000MasterManual | kGeldaPhy1000MasterValue;
      break;
    case 2:
      value =
          static_cast<uint16_t>((value | kGeldaPhy1000MasterManual) & ~kGeldaPhy1000MasterValue);
      break;
    case 3:
      value &= static_cast<uint16_t>(~kGeldaPhy1000MasterManual);
      break;
    default:
      break;
  }
  return WritePhy(hw, kGeldaPhy1000Control, value);
}

GeldaStatus gelda_copper_link_setup_m88(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  uint16_t value = 0;
  int result = ReadPhy(hw, 16, &value);
  if (result != GELDA_SUCCESS) return result;
  if (hw->phy_type != GELDA_PHY_TYPE_M88_8) value |= 1u << 11;
  value &= static_cast<uint16_t>(~0x60u);
  switch (hw->mdix_mode) {
    case 1:
      break;
    case 2:
      value |= 0x20;
      break;
    case 3:
      value |= 0x40;
      break;
    default:
      value |= 0x60;
      break;
  }
  value &= static_cast<uint16_t>(~0x2u);
  if (hw->polarity_correction_disabled) value |= 0x2;
  if (hw->phy_type == GELDA_PHY_TYPE_M88_8) {
    if (hw->phy_id == 0x01410CB1) {
      result = WritePhy(hw, 16, value & static_cast<uint16_t>(~(1u << 11)));
      if (result != GELDA_SUCCESS) return result;
      result = Commit(hw, __func__);
      if (result != GELDA_SUCCESS) return result;
    }
    value |= 1u << 11;
  }
  result = WritePhy(hw, 16, value);
  if (result != GELDA_SUCCESS) return result;
  if (hw->phy_type == GELDA_PHY_TYPE_M88 && hw->phy_revision <= 3 && hw->phy_id != 0x01410CB1) {
    uint16_t extended = 0;
    result = ReadPhy(hw, 20, &extended);
    if (result != GELDA_SUCCESS) return result;
    extended |= 0x70;
    if (hw->phy_revision == 2 && hw->phy_id == 0x01410CC0) {
      extended = static_cast<uint16_t>((extended & ~0xE00u) | 0x800);
    } else {
      extended = static_cast<uint16_t>((extended & ~0xF00u) | 0x100);
    }
    result = WritePhy(hw, 20, extended);
    if (result != GELDA_SUCCESS) return result;
  }
  if (hw->phy_type == GELDA_PHY_TYPE_M88_8 && hw->phy_id == 0x01410CB1) {
    result = WritePhy(hw, 29, 3);
    if (result != GELDA_SUCCESS) return result;
    result = WritePhy(hw, 30, 0);
    if (result != GELDA_SUCCESS) return result;
  }
  result = Commit(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  if (hw->phy_type == GELDA_PHY_TYPE_GA41) return UpdatePhy(hw, 20, 0x1C, 0x20);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_copper_link_setup_m88_gen2(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  uint16_t value = 0;
  int result = ReadPhy(hw, 16, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0x60u);
  switch (hw->mdix_mode) {
    case 1:
      break;
    case 2:
      value |= 0x20;
      break;
    case 3:
      value |= hw->phy_id == 0x01410C90 ? 0x60 : 0x40;
      break;
    default:
      value |= 0x60;
      break;
  }
  value &= static_cast<uint16_t>(~0x2u);
  if (hw->polarity_correction_disabled) value |= 0x2;
  if (hw->phy_id == 0x01410EA0) {
    result = WritePhy(hw, 16, value & static_cast<uint16_t>(~(1u << 11)));
    if (result != GELDA_SUCCESS) return result;
    result = Commit(hw, __func__);
    if (result != GELDA_SUCCESS) return result;
  }
  value = static_cast<uint16_t>((value & 0x8FFF) | 0x5800);
  result = WritePhy(hw, 16, value);
  if (result != GELDA_SUCCESS) return result;
  result = Commit(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  return gelda_set_master_slave_mode(hw);
}

GeldaStatus gelda_copper_link_setup_ga30(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  int result;
  if (hw->phy_type == GELDA_PHY_TYPE_GA30_13) {
    result = gelda_phy_hw_reset(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error resetting the PHY.\n");
      return result;
    }
  }
  uint16_t value = 0;
  result = ReadPhy(hw, 22, &value);
  if (result != GELDA_SUCCESS) return result;
  if (hw->phy_type != GELDA_PHY_TYPE_GA30_11 && hw->phy_type != GELDA_PHY_TYPE_GA30_12) {
    value |= 1u << 15;
  }
  value |= 0xC00;
  result = WritePhy(hw, 22, value);
  if (result != GELDA_SUCCESS) return result;
  result = ReadPhy(hw, 18, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0x600u);
  if (hw->mdix_mode == 2) {
    value |= 0x200;
  } else if (hw->mdix_mode != 1) {
    value |= 0x400;
  }
  result = WritePhy(hw, 18, value);
  if (result != GELDA_SUCCESS) return result;
  return gelda_set_master_slave_mode(hw);
}

GeldaStatus gelda_copper_link_setup_ga35(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  int result = gelda_phy_hw_reset(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error resetting the PHY.\n");
    return result;
  }
  VekDelayMilliseconds(100);
  if (hw->phy_type == GELDA_PHY_TYPE_GA35_GA07) {
    result = gelda_set_d3_lplu_state(hw, false);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error Disabling LPLU D3\n");
      return result;
    }
  }
  if (hw->phy_ops.set_d0_lplu_state != nullptr) {
    result = hw->phy_ops.set_d0_lplu_state(hw, false);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error Disabling LPLU D0\n");
      return result;
    }
  }
  uint16_t value = 0;
  result = ReadPhy(hw, 18, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~(1u << 12));
  if (hw->mdix_mode == 1) {
    value &= static_cast<uint16_t>(~(1u << 13));
  } else if (hw->mdix_mode == 2) {
    value |= 1u << 13;
  } else {
    value |= 1u << 12;
  }
  result = WritePhy(hw, 18, value);
  if (result != GELDA_SUCCESS) return result;
  if (!hw->autoneg_enabled) return GELDA_SUCCESS;
  if (hw->autoneg_advertised == GELDA_ADVERTISE_1000_FULL) {
    result = UpdatePhy(hw, 16, 1u << 7, 0);
    if (result != GELDA_SUCCESS) return result;
    result = UpdatePhy(hw, 9, kGeldaPhy1000MasterManual, 0);
    if (result != GELDA_SUCCESS) return result;
  }
  return gelda_set_master_slave_mode(hw);
}

void gelda_phy_force_speed_duplex_setup(GeldaHw* hw, uint16_t* phy_control) {
  GELDA_ENTRY();
  hw->fc_current_mode = GELDA_FC_NONE;
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  ctrl |= kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex;
  ctrl &= ~(kGeldaCtrlAutoSpeedDetect | kGeldaCtrlSpeedMask);
  *phy_control &= static_cast<uint16_t>(~kGeldaPhyControlAutoNegEnable);
  if ((hw->forced_speed_duplex & 0x05) != 0) {
    *phy_control &= static_cast<uint16_t>(~kGeldaPhyControlFullDuplex);
    ctrl &= ~kGeldaCtrlFullDuplex;
    GELDA_DEBUG("Half Duplex\n");
  } else {
    *phy_control |= kGeldaPhyControlFullDuplex;
    ctrl |= kGeldaCtrlFullDuplex;
    GELDA_DEBUG("Full Duplex\n");
  }
  if ((hw->forced_speed_duplex & 0x0C) != 0) {
    *phy_control |= kGeldaPhyControlSpeed100;
    *phy_control &= static_cast<uint16_t>(~kGeldaPhyControlSpeed1000);
    ctrl |= kGeldaCtrlSpeed100;
    GELDA_DEBUG("Forcing 100mb\n");
  } else {
    *phy_control &= static_cast<uint16_t>(~(kGeldaPhyControlSpeed100 | kGeldaPhyControlSpeed1000));
    ctrl &= ~kGeldaCtrlSpeedMask;
    GELDA_DEBUG("Forcing 10mb\n");
  }
  gelda_config_collision_dist(hw);
  gelda_wr32(hw, kGeldaCtrl, ctrl);
}

namespace {

// Register 0 through the common step, written back.
GeldaStatus WriteForcedControl(GeldaHw* hw) {
  uint16_t control = 0;
  int result = ReadPhy(hw, kGeldaPhyControl, &control);
  if (result != GELDA_SUCCESS) return result;
  gelda_phy_force_speed_duplex_setup(hw, &control);
  return WritePhy(hw, kGeldaPhyControl, control);
}

}  // namespace

GeldaStatus gelda_phy_force_speed_duplex_m88(GeldaHw* hw) {
  GELDA_ENTRY();
  int result;
  if (hw->phy_type != GELDA_PHY_TYPE_M88_15) {
    uint16_t value = 0;
    result = ReadPhy(hw, 16, &value);
    if (result != GELDA_SUCCESS) return result;
    value &= static_cast<uint16_t>(~0x60u);
    result = WritePhy(hw, 16, value);
    if (result != GELDA_SUCCESS) return result;
    GELDA_DEBUG("M88 PSCR: %X\n", value);
  }
  result = WriteForcedControl(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_phy_commit(hw);
  if (result != GELDA_SUCCESS) return result;
  if (hw->wait_for_link) {
    GELDA_DEBUG("Waiting for forced speed/duplex link on M88 phy.\n");
    bool link = false;
    result = gelda_phy_has_link_generic(hw, 20, 100000, &link);
    if (result != GELDA_SUCCESS) return result;
    if (!link) {
      if (IsLaterM88Id(hw->phy_id) || hw->phy_type != GELDA_PHY_TYPE_M88) {
        GELDA_DEBUG("Link taking longer than expected.\n");
      } else {
        result = WritePhy(hw, 29, 0x001D);
        if (result != GELDA_SUCCESS) return result;
        result = gelda_phy_reset_dsp_generic(hw);
        if (result != GELDA_SUCCESS) return result;
      }
    }
    result = gelda_phy_has_link_generic(hw, 20, 100000, &link);
    if (result != GELDA_SUCCESS) return result;
  }
  if (hw->phy_type != GELDA_PHY_TYPE_M88 || IsLaterM88Id(hw->phy_id)) return GELDA_SUCCESS;
  result = UpdatePhy(hw, 20, 0, 0x70);
  if (result != GELDA_SUCCESS) return result;
  return UpdatePhy(hw, 16, 0, 1u << 11);
}

GeldaStatus gelda_phy_force_speed_duplex_ga35(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = WriteForcedControl(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 18, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0x3000u);
  result = WritePhy(hw, 18, value);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("GA35 PSCR: %X\n", value);
  VekDelayMicroseconds(1);
  if (!hw->wait_for_link) return GELDA_SUCCESS;
  return WaitForForcedLink(
      hw, "gelda_phy_force_speed_duplex_ga35: Waiting for forced speed/duplex link on GA35 phy.\n");
}

GeldaStatus gelda_phy_force_speed_duplex_ga37(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = WriteForcedControl(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 28, &value);
  if (result != GELDA_SUCCESS) return result;
  value &= static_cast<uint16_t>(~0xC0u);
  result = WritePhy(hw, 28, value);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("GA37 PMC: %X\n", value);
  VekDelayMicroseconds(1);
  if (!hw->wait_for_link) return GELDA_SUCCESS;
  return WaitForForcedLink(
      hw, "gelda_phy_force_speed_duplex_ga37: Waiting for forced speed/duplex link on GA37 phy.\n");
}

GeldaStatus gelda_phy_force_speed_duplex_ga30(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = WriteForcedControl(hw);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMicroseconds(1);
  if (!hw->wait_for_link) return GELDA_SUCCESS;
  return WaitForForcedLink(
      hw, "gelda_phy_force_speed_duplex_ga30: Waiting for forced speed/duplex link on ga30 phy\n");
}
