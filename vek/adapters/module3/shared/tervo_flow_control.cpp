// IEEE 802.3x flow control: the enable with its water marks and pause time,
// the advertisement set-up and the negotiation on fiber, backplane and
// copper.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

bool IsFiber(uint32_t media) {
  return media == TERVO_MEDIA_FIBER || media == TERVO_MEDIA_FIBER_FIXED ||
         media == TERVO_MEDIA_FIBER_QSFP;
}

}  // namespace

TervoStatus tervo_fc_enable_generic(TervoHw* hw) {
  static const char* const kName = "tervo_fc_enable_generic";
  TERVO_ENTER(kName);
  if (hw->fc.pause_time == 0) return TERVO_ERR_INVALID_LINK_SETTINGS;
  if (hw->fc.current_mode & TERVO_FC_TX_PAUSE) {
    for (int i = 0; i < 8; ++i) {
      if (hw->fc.high_water[i] == 0) continue;
      if (hw->fc.low_water[i] == 0 || hw->fc.low_water[i] >= hw->fc.high_water[i]) {
        TERVO_DEBUG(kName, "Invalid water mark configuration\n");
        return TERVO_ERR_INVALID_LINK_SETTINGS;
      }
    }
  }
  if (hw->mac.ops.fc_autoneg != nullptr) hw->mac.ops.fc_autoneg(hw);
  uint32_t mflcn = tervo_read_reg(hw, 0x04294) & ~0xFFCu;
  uint32_t fccfg = tervo_read_reg(hw, 0x03D00) & ~0x18u;
  switch (hw->fc.current_mode) {
    case TERVO_FC_NONE:
      break;
    case TERVO_FC_RX_PAUSE:
      mflcn |= 0x8;
      break;
    case TERVO_FC_TX_PAUSE:
      fccfg |= 0x8;
      break;
    case TERVO_FC_FULL:
      mflcn |= 0x8;
      fccfg |= 0x8;
      break;
    default:
      TERVO_DEBUG(kName, "Flow control param set incorrectly\n\n");
      return TERVO_ERR_CONFIG;
  }
  mflcn |= 0x2;
  tervo_write_reg(hw, 0x04294, mflcn);
  tervo_write_reg(hw, 0x03D00, fccfg);
  for (uint32_t i = 0; i < 8; ++i) {
    if ((hw->fc.current_mode & TERVO_FC_TX_PAUSE) && hw->fc.high_water[i] != 0) {
      tervo_write_reg(hw, 0x03220 + 4 * i, (hw->fc.low_water[i] << 10) | 0x80000000);
      tervo_write_reg(hw, 0x03260 + 4 * i, (hw->fc.high_water[i] << 10) | 0x80000000);
    } else {
      tervo_write_reg(hw, 0x03220 + 4 * i, 0);
      tervo_write_reg(hw, 0x03260 + 4 * i, tervo_read_reg(hw, 0x03C00 + 4 * i) - 0x6000);
    }
  }
  uint32_t pause = hw->fc.pause_time * 0x00010001u;
  for (uint32_t i = 0; i < 4; ++i) tervo_write_reg(hw, 0x03200 + 4 * i, pause);
  tervo_write_reg(hw, 0x032A0, hw->fc.pause_time / 2u);
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_fc_generic(TervoHw* hw) {
  static const char* const kName = "tervo_setup_fc_generic";
  TERVO_ENTER(kName);
  if (hw->fc.strict_ieee && hw->fc.requested_mode == TERVO_FC_RX_PAUSE) {
    TERVO_DEBUG(kName, "tervo_fc_rx_pause not valid in strict IEEE mode\n\n");
    return TERVO_ERR_INVALID_LINK_SETTINGS;
  }
  if (hw->fc.requested_mode == TERVO_FC_DEFAULT) hw->fc.requested_mode = TERVO_FC_FULL;
  uint32_t media = hw->phy.media_type;
  uint32_t pcs = 0, autoc = 0;
  uint16_t copper = 0;
  bool locked = false;
  if (IsFiber(media)) {
    pcs = tervo_read_reg(hw, 0x04218);
  } else if (media == TERVO_MEDIA_COPPER) {
    if (hw->phy.ops.read_reg != nullptr) (void)hw->phy.ops.read_reg(hw, 0x10, 7, &copper);
  } else if (media == TERVO_MEDIA_BACKPLANE) {
    if (hw->mac.ops.prot_autoc_read != nullptr) {
      int32_t status = hw->mac.ops.prot_autoc_read(hw, &locked, &autoc);
      if (status != TERVO_SUCCESS) return status;
    }
    pcs = tervo_read_reg(hw, 0x04218);
  }
  switch (hw->fc.requested_mode) {
    case TERVO_FC_NONE:
      pcs &= ~0x180u;
      autoc &= ~0x30000000u;
      copper &= static_cast<uint16_t>(~0xC00u);
      break;
    case TERVO_FC_TX_PAUSE:
      pcs = (pcs | 0x100) & ~0x80u;
      autoc = (autoc | 0x20000000) & ~0x10000000u;
      copper = static_cast<uint16_t>((copper | 0x800) & ~0x400u);
      break;
    case TERVO_FC_RX_PAUSE:
    case TERVO_FC_FULL:
      pcs |= 0x180;
      autoc |= 0x30000000;
      copper |= 0xC00;
      break;
    default:
      TERVO_DEBUG(kName, "Flow control param set incorrectly\n\n");
      return TERVO_ERR_CONFIG;
  }
  if (hw->mac.type <= TERVO_MAC_TA02_VF) {
    tervo_write_reg(hw, 0x04218, pcs);
    uint32_t pcs1g = tervo_read_reg(hw, 0x04208);
    if (hw->fc.strict_ieee) pcs1g &= ~0x40000u;
    tervo_write_reg(hw, 0x04208, pcs1g);
    TERVO_DEBUG(kName, "Set up FC; PCS1GLCTL = 0x%08X\n", pcs1g);
  }
  if (media == TERVO_MEDIA_BACKPLANE) {
    autoc |= 0x1000;
    if (hw->mac.ops.prot_autoc_write != nullptr) {
      int32_t status = hw->mac.ops.prot_autoc_write(hw, autoc, locked);
      if (status != TERVO_SUCCESS) return status;
    }
  } else if (media == TERVO_MEDIA_COPPER && tervo_device_supports_autoneg_fc(hw)) {
    if (hw->phy.ops.write_reg != nullptr) (void)hw->phy.ops.write_reg(hw, 0x10, 7, copper);
  }
  return TERVO_SUCCESS;
}

void tervo_fc_autoneg(TervoHw* hw) {
  static const char* const kName = "tervo_fc_autoneg";
  TERVO_ENTER(kName);
  int32_t status = TERVO_ERR_FC_NOT_NEGOTIATED;
  uint32_t speed = 0;
  bool up = false;
  if (hw->fc.disable_fc_autoneg) {
    TERVO_DEBUG(kName, "Flow control autoneg is disabled\n");
  } else {
    if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
    if (!up) {
      TERVO_DEBUG(kName, "The link is down\n");
    } else {
      uint32_t media = hw->phy.media_type;
      if (IsFiber(media)) {
        if (speed == TERVO_LINK_SPEED_1GB_FULL) status = tervo_fc_autoneg_fiber(hw);
      } else if (media == TERVO_MEDIA_COPPER) {
        if (tervo_device_supports_autoneg_fc(hw)) status = tervo_fc_autoneg_copper(hw);
      } else if (media == TERVO_MEDIA_BACKPLANE) {
        status = tervo_fc_autoneg_backplane(hw);
      }
    }
  }
  if (status == TERVO_SUCCESS) {
    hw->fc.fc_was_autonegged = 1;
  } else {
    hw->fc.fc_was_autonegged = 0;
    hw->fc.current_mode = hw->fc.requested_mode;
  }
}

TervoStatus tervo_fc_autoneg_fiber(TervoHw* hw) {
  static const char* const kName = "tervo_fc_autoneg_fiber";
  uint32_t anlp = tervo_read_reg(hw, 0x0420C);
  if ((anlp & 0x40000) != 0 || (anlp & 0x10000) == 0) {
    TERVO_DEBUG(kName, "Auto-Negotiation did not complete or timed out\n");
    return TERVO_ERR_FC_NOT_NEGOTIATED;
  }
  return tervo_negotiate_fc(hw, tervo_read_reg(hw, 0x04218), tervo_read_reg(hw, 0x0421C), 0x80,
                            0x100, 0x80, 0x100);
}

TervoStatus tervo_fc_autoneg_backplane(TervoHw* hw) {
  static const char* const kName = "tervo_fc_autoneg_backplane";
  if ((tervo_read_reg(hw, TERVO_LINKS) & 0x80000000) == 0) {
    TERVO_DEBUG(kName, "Auto-Negotiation did not complete\n");
    return TERVO_ERR_FC_NOT_NEGOTIATED;
  }
  if (hw->mac.type == TERVO_MAC_TA02 && (tervo_read_reg(hw, 0x04324) & 0x40) == 0) {
    TERVO_DEBUG(kName, "Link partner is not AN enabled\n");
    return TERVO_ERR_FC_NOT_NEGOTIATED;
  }
  return tervo_negotiate_fc(hw, tervo_read_reg(hw, TERVO_AUTOC), tervo_read_reg(hw, 0x042B0),
                            0x10000000, 0x20000000, 0x400, 0x800);
}

TervoStatus tervo_fc_autoneg_copper(TervoHw* hw) {
  uint16_t local = 0, partner = 0;
  if (hw->phy.ops.read_reg != nullptr) {
    (void)hw->phy.ops.read_reg(hw, 0x10, 7, &local);
    (void)hw->phy.ops.read_reg(hw, 0x13, 7, &partner);
  }
  return tervo_negotiate_fc(hw, local, partner, 0x400, 0x800, 0x400, 0x800);
}

TervoStatus tervo_negotiate_fc(TervoHw* hw, uint32_t local, uint32_t partner, uint32_t localSym,
                               uint32_t localAsym, uint32_t partnerSym, uint32_t partnerAsym) {
  static const char* const kName = "tervo_negotiate_fc";
  if (local == 0 || partner == 0) {
    TERVO_DEBUG(kName,
                "Local or link partner's advertised flow control settings are NULL. Local: %x, "
                "link partner: %x\n\n",
                local, partner);
    return TERVO_ERR_FC_NOT_NEGOTIATED;
  }
  if ((local & localSym) && (partner & partnerSym)) {
    if (hw->fc.requested_mode == TERVO_FC_FULL) {
      hw->fc.current_mode = TERVO_FC_FULL;
      TERVO_DEBUG(kName, "Flow Control = FULL.\n");
    } else {
      hw->fc.current_mode = TERVO_FC_RX_PAUSE;
      TERVO_DEBUG(kName, "Flow Control=RX PAUSE frames only\n");
    }
  } else if (local & localSym) {
    if ((local & localAsym) && (partner & partnerAsym)) {
      hw->fc.current_mode = TERVO_FC_RX_PAUSE;
      TERVO_DEBUG(kName, "Flow Control = RX PAUSE frames only.\n");
    } else {
      hw->fc.current_mode = TERVO_FC_NONE;
    }
  } else if ((local & localAsym) && (partner & partnerSym) && (partner & partnerAsym)) {
    hw->fc.current_mode = TERVO_FC_TX_PAUSE;
    TERVO_DEBUG(kName, "Flow Control = TX PAUSE frames only.\n");
  } else {
    hw->fc.current_mode = TERVO_FC_NONE;
  }
  if (hw->fc.current_mode == TERVO_FC_NONE) TERVO_DEBUG(kName, "Flow Control = NONE.\n");
  return TERVO_SUCCESS;
}

bool tervo_device_supports_autoneg_fc(TervoHw* hw) {
  static const char* const kName = "tervo_device_supports_autoneg_fc";
  bool supported = false;
  uint32_t media = hw->phy.media_type;
  if (IsFiber(media)) {
    if (!tervo_device_has(hw->device_id, TERVO_QUIRK_NO_FIBER_FC_AUTONEG)) {
      uint32_t speed = 0;
      bool up = false;
      if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
      supported = !up || speed == TERVO_LINK_SPEED_1GB_FULL;
    }
  } else if (media == TERVO_MEDIA_COPPER) {
    supported = tervo_device_has(hw->device_id, TERVO_QUIRK_COPPER_FC_AUTONEG);
  } else if (media == TERVO_MEDIA_BACKPLANE) {
    supported = !tervo_device_has(hw->device_id, TERVO_QUIRK_NO_BACKPLANE_FC_AUTONEG);
  }
  if (!supported)
    TERVO_DEBUG(kName, "Device %x does not support flow control autoneg\n", hw->device_id);
  return supported;
}
