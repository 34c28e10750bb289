// The chipset family's link-dependent power rules: K1 of the MAC-PHY
// interconnect, EEE, LPLU in D0 and D3, LTR and OBFF, the jumbo-frame
// changes and the generation workarounds that go with them; also the EMI
// indirect registers and the copy of the receive addresses into the PHY
// that these rules use.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

GeldaStatus ReadLocked(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return hw->phy_ops.read_reg_locked(hw, offset, data);
}
GeldaStatus WriteLocked(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return hw->phy_ops.write_reg_locked(hw, offset, data);
}

uint32_t ReceiveAddressLow(uint32_t i) { return i <= 15 ? 0x5400 + 8 * i : 0x5460 + 8 * i; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* EMI registers and the PHY's copy of the receive addresses                */
/* ------------------------------------------------------------------------ */

GeldaStatus __gelda_access_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t* data,
                                          bool read) {
  GELDA_ENTRY();
  int result = WriteLocked(hw, kGeldaEmiAddress, address);
  if (result != GELDA_SUCCESS) return result;
  return read ? ReadLocked(hw, kGeldaEmiData, data) : WriteLocked(hw, kGeldaEmiData, *data);
}

GeldaStatus gelda_read_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t* data) {
  GELDA_ENTRY();
  return __gelda_access_emi_reg_locked(hw, address, data, true);
}

GeldaStatus gelda_write_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t data) {
  GELDA_ENTRY();
  return __gelda_access_emi_reg_locked(hw, address, &data, false);
}

GeldaStatus gelda_copy_rx_addrs_to_phy_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t saved = 0;
  result = gelda_enable_phy_wakeup_reg_access_ga38(hw, &saved);
  if (result == GELDA_SUCCESS) {
    for (uint32_t i = 0; i < hw->rar_count; ++i) {
      uint32_t low = gelda_rd32(hw, ReceiveAddressLow(i));
      uint32_t high = gelda_rd32(hw, ReceiveAddressLow(i) + 4);
      const uint16_t words[4] = {static_cast<uint16_t>(low), static_cast<uint16_t>(low >> 16),
                                 static_cast<uint16_t>(high),
                                 static_cast<uint16_t>((high >> 16) & 0x8000)};
      // The copy goes on past a failing write; the first failure is the answer.
      for (uint32_t k = 0; k < 4; ++k) {
        gelda_keep_first(&result, hw->phy_ops.write_reg_page(
                                      hw, GeldaPhyReg(kGeldaPageWakeup, 16 + 4 * i + k), words[k]));
      }
    }
    gelda_keep_first(&result, gelda_disable_phy_wakeup_reg_access_ga38(hw, &saved));
  }
  hw->phy_ops.release(hw);
  return result;
}

/* ------------------------------------------------------------------------ */
/* K1                                                                       */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_configure_k1_tesk8lan(GeldaHw* hw, bool enable) {
  GELDA_ENTRY();
  uint16_t k1 = 0;
  int result = gelda_read_ga40_reg_locked(hw, kGeldaInterconnectK1, &k1);
  if (result != GELDA_SUCCESS) return result;
  k1 = enable ? static_cast<uint16_t>(k1 | 0x2) : static_cast<uint16_t>(k1 & ~0x2);
  result = gelda_write_ga40_reg_locked(hw, kGeldaInterconnectK1, k1);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMicroseconds(20);
  uint32_t ext = gelda_rd32(hw, kGeldaCtrlExt);
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  // Force the MAC speed while the interconnect changes state.
  gelda_wr32(hw, kGeldaCtrl, (ctrl & ~0x300u) | 0x800u);
  gelda_wr32(hw, kGeldaCtrlExt, ext | 0x8000u);
  gelda_flush(hw);
  VekDelayMicroseconds(20);
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  gelda_wr32(hw, kGeldaCtrlExt, ext);
  gelda_flush(hw);
  VekDelayMicroseconds(20);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_k1_gig_workaround_ga41(GeldaHw* hw, bool link) {
  GELDA_ENTRY();
  if (hw->mac_type != 22) return GELDA_SUCCESS;
  bool k1 = hw->dev_spec.tesk8lan.k1_enabled_by_nvm;
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  if (link) {
    uint16_t value = 0;
    if (hw->phy_type == GELDA_PHY_TYPE_GA41) {
      result = ReadLocked(hw, 17, &value);
      if ((value & 0xCC00) == 0x8C00) k1 = false;
    } else if (hw->phy_type == GELDA_PHY_TYPE_GA30_10) {
      result = ReadLocked(hw, 26, &value);
      if ((value & 0x1340) == 0x1240) k1 = false;
    }
    if (result != GELDA_SUCCESS) {
      hw->phy_ops.release(hw);
      return result;
    }
  }
  result = WriteLocked(hw, kGeldaK1Config, link ? 0x0100 : 0x4100);
  if (result == GELDA_SUCCESS) result = gelda_configure_k1_tesk8lan(hw, k1);
  hw->phy_ops.release(hw);
  return result;
}

GeldaStatus gelda_k1_workaround_ga42(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 23) return GELDA_SUCCESS;
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, 26, &value);
  if (result != GELDA_SUCCESS) return result;
  if ((value & 0x1040) != 0x1040) return GELDA_SUCCESS;
  if ((value & 0x0300) != 0) {
    uint16_t reg = 0;
    result = gelda_read_phy_reg(hw, kGeldaPhy6051, &reg);
    if (result != GELDA_SUCCESS) return result;
    return gelda_write_phy_reg(hw, kGeldaPhy6051, static_cast<uint16_t>(reg & ~0x4000u));
  }
  gelda_wr32(hw, kGeldaRegister24, (gelda_rd32(hw, kGeldaRegister24) & ~0x7u) | 0x3u);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_k1_workaround_ha07_lp(GeldaHw* hw, bool link) {
  GELDA_ENTRY();
  uint32_t reg = gelda_rd32(hw, kGeldaEec);
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  if (link && (status & 0x80) != 0) {
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
    uint16_t k1 = 0;
    result = gelda_read_ga40_reg_locked(hw, kGeldaInterconnectK1, &k1);
    if (result == GELDA_SUCCESS) {
      result =
          gelda_write_ga40_reg_locked(hw, kGeldaInterconnectK1, static_cast<uint16_t>(k1 & ~0x2));
    }
    if (result == GELDA_SUCCESS) {
      VekDelayMicroseconds(10);
      gelda_wr32(hw, kGeldaEec, reg | 0x100);
      result = gelda_write_ga40_reg_locked(hw, kGeldaInterconnectK1, k1);
    }
    hw->phy_ops.release(hw);
    return result;
  }
  reg &= ~0x100u;
  if (link && hw->phy_revision <= 5 && (status & 0x41) != 0x41) {
    uint16_t value = 0;
    int result = gelda_read_phy_reg(hw, kGeldaPhy6052, &value);
    if (result != GELDA_SUCCESS) return result;
    value = static_cast<uint16_t>(value & ~0x3F00u);
    if ((status & 0x40) != 0) {
      value |= 0x0500;
      reg &= ~0x300u;
    } else {
      value |= 0x3200;
      reg = (reg & ~0x300u) | 0x200u;
    }
    result = gelda_write_phy_reg(hw, kGeldaPhy6052, value);
    if (result != GELDA_SUCCESS) return result;
  }
  gelda_wr32(hw, kGeldaEec, reg);
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* EEE and LPLU                                                             */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_set_eee_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t a = 0, b = 0, c = 0;
  if (hw->phy_type == GELDA_PHY_TYPE_GA30_11) {
    a = 0x040F;
    b = 0x040E;
    c = 0x182E;
  } else if (hw->phy_type == GELDA_PHY_TYPE_GA30_12) {
    a = 0x8002;
    b = 0x8001;
    c = 0x9401;
  } else {
    return GELDA_SUCCESS;
  }
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t control = 0;
  uint16_t& lp = hw->dev_spec.tesk8lan.eee_lp_ability;
  uint16_t advertised = 0;
  uint16_t unused = 0;
  result = ReadLocked(hw, kGeldaEeeAdvertisement, &control);
  if (result == GELDA_SUCCESS) {
    control = static_cast<uint16_t>(control & ~0x6000u);
    result = gelda_read_emi_reg_locked(hw, a, &lp);
  }
  if (result == GELDA_SUCCESS) result = gelda_read_emi_reg_locked(hw, b, &advertised);
  if (result == GELDA_SUCCESS) {
    lp = static_cast<uint16_t>(lp & advertised);
    advertised = lp;
    if ((advertised & 0x4) != 0) control |= 0x4000;
    if ((advertised & 0x2) != 0) {
      uint16_t partner = 0;
      result = ReadLocked(hw, 5, &partner);
      if ((partner & 0x100) != 0) {
        control |= 0x2000;
      } else {
        lp = static_cast<uint16_t>(lp & ~0x2u);
      }
    }
  }
  if (result == GELDA_SUCCESS && hw->phy_type == GELDA_PHY_TYPE_GA30_11) {
    uint16_t value = 0;
    result = gelda_read_emi_reg_locked(hw, 0x4412, &value);
    // The clearing is best effort: the EEE set-up goes on whatever it answers.
    if (result == GELDA_SUCCESS) {
      (void)gelda_write_emi_reg_locked(hw, 0x4412, static_cast<uint16_t>(value & ~0x4u));
    }
  }
  if (result == GELDA_SUCCESS) result = gelda_read_emi_reg_locked(hw, c, &unused);
  if (result == GELDA_SUCCESS) result = WriteLocked(hw, kGeldaEeeAdvertisement, control);
  hw->phy_ops.release(hw);
  return result;
}

GeldaStatus gelda_set_lplu_state_vrklan(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  uint16_t oem = 0;
  int result = gelda_read_phy_reg(hw, kGeldaOemBits, &oem);
  if (result != GELDA_SUCCESS) return result;
  oem = active ? static_cast<uint16_t>(oem | 0x4) : static_cast<uint16_t>(oem & ~0x4u);
  if (gelda_check_reset_block(hw) == GELDA_SUCCESS) oem |= 0x400;
  return gelda_write_phy_reg(hw, kGeldaOemBits, oem);
}

GeldaStatus gelda_gig_downshift_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 19 || hw->phy_type == GELDA_PHY_TYPE_GA37) return GELDA_SUCCESS;
  uint16_t value = 0;
  int result = gelda_read_ga40_reg_generic(hw, kGeldaInterconnectDiag, &value);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_ga40_reg_generic(hw, kGeldaInterconnectDiag,
                                        static_cast<uint16_t>(value | 0x1000));
  if (result != GELDA_SUCCESS) return result;
  return gelda_write_ga40_reg_generic(hw, kGeldaInterconnectDiag,
                                      static_cast<uint16_t>(value & ~0x1000));
}

namespace {

GeldaStatus SetDownshiftBit(GeldaHw* hw, bool set) {
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, 16, &value);
  if (result != GELDA_SUCCESS) return result;
  value = set ? static_cast<uint16_t>(value | 0x80) : static_cast<uint16_t>(value & ~0x80u);
  return gelda_write_phy_reg(hw, 16, value);
}

GeldaStatus LpluTesk8lan(GeldaHw* hw, bool active, uint32_t bit) {
  uint32_t power = gelda_rd32(hw, kGeldaPhyPowerControl);
  if (active) {
    gelda_wr32(hw, kGeldaPhyPowerControl, power | bit);
    if (hw->phy_type != GELDA_PHY_TYPE_GA35_6) return GELDA_SUCCESS;
    GeldaStatus result = gelda_gig_downshift_workaround_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
    return SetDownshiftBit(hw, false);
  }
  gelda_wr32(hw, kGeldaPhyPowerControl, power & ~bit);
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_6) return GELDA_SUCCESS;
  if (hw->downshift_mode == 1) return SetDownshiftBit(hw, true);
  if (hw->downshift_mode == 2) return SetDownshiftBit(hw, false);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_set_d0_lplu_state_tesk8lan(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (hw->phy_type == GELDA_PHY_TYPE_GA37) return GELDA_SUCCESS;
  return LpluTesk8lan(hw, active, 0x2);
}

// Low power at D3 only when every advertised speed may be given up for it.
GeldaStatus gelda_set_d3_lplu_state_tesk8lan(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (active) {
    uint16_t advertised = hw->autoneg_advertised;
    if (advertised != 0x0003 && advertised != 0x000F && advertised != 0x002F) {
      return GELDA_SUCCESS;
    }
  }
  return LpluTesk8lan(hw, active, 0x4);
}

GeldaStatus gelda_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->dev_spec.tesk8lan.ga40_lock_loss_workaround_enabled) return GELDA_SUCCESS;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS || !link) return GELDA_SUCCESS;
  for (int i = 0; i < 10; ++i) {
    uint16_t value = 0;
    result = gelda_read_phy_reg(hw, kGeldaK1Config, &value);
    if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, kGeldaK1Config, &value);
    if (result != GELDA_SUCCESS) return result;
    if ((value & 0x2) == 0) return GELDA_SUCCESS;
    result = gelda_phy_hw_reset(hw);
    if (result != GELDA_SUCCESS) return result;
    VekDelayMilliseconds(5);
  }
  gelda_wr32(hw, kGeldaPhyPowerControl, gelda_rd32(hw, kGeldaPhyPowerControl) | 0x8 | 0x40);
  // The workaround gives up with -2 whatever the downshift step did.
  (void)gelda_gig_downshift_workaround_tesk8lan(hw);
  return GELDA_ERR_PHY;
}

/* ------------------------------------------------------------------------ */
/* LTR and OBFF                                                             */
/* ------------------------------------------------------------------------ */

uint32_t gelda_ltr2ns(uint16_t ltr) {
  uint32_t value = ltr & 0x3FF;
  uint32_t scale = (ltr >> 10) & 0x7;
  return value << (5 * scale);
}

GeldaStatus gelda_platform_pm_vrk_ha07(GeldaHw* hw, bool link) {
  GELDA_ENTRY();
  uint32_t ltrRegister = 0;
  uint32_t highWater = 0;
  if (link) {
    if (hw->max_frame_size == 0) {
      GELDA_DEBUG("max_frame_size not set.\n");
      return GELDA_ERR_CONFIG;
    }
    uint16_t speed = 0;
    uint16_t duplex = 0;
    GeldaStatus info = hw->mac_ops.get_link_up_info(hw, &speed, &duplex);
    if (info != GELDA_SUCCESS) return info;
    if (speed == 0) {
      GELDA_DEBUG("Speed not set.\n");
      return GELDA_ERR_CONFIG;
    }
    uint32_t rxa = gelda_rd32(hw, kGeldaPba) & 0xFFFF;
    int64_t value =
        static_cast<int64_t>(rxa) * 8192000 - static_cast<int64_t>(hw->max_frame_size) * 16000;
    uint64_t latency = 0;
    uint16_t ltr = 0;
    if (value > 0) {
      latency = static_cast<uint64_t>(value) / speed;
      uint64_t encoded = latency;
      uint32_t scale = 0;
      while (encoded > 1023) {
        encoded = (encoded + 31) >> 5;
        ++scale;
      }
      if (scale > 5) {
        GELDA_DEBUG("Invalid LTR latency scale %d\n", scale);
        return GELDA_ERR_CONFIG;
      }
      ltr = static_cast<uint16_t>(scale << 10 | encoded);
    }
    uint16_t snoop = 0;
    uint16_t noSnoop = 0;
    gelda_read_pci_cfg(hw, 0xA8, &snoop);
    gelda_read_pci_cfg(hw, 0xAA, &noSnoop);
    uint16_t maximum = snoop > noSnoop ? snoop : noSnoop;
    if (ltr > maximum) {
      ltr = maximum;
      latency = gelda_ltr2ns(maximum);
    }
    if (latency != 0) {
      uint64_t drained = static_cast<uint64_t>(speed) * 1000 * latency / 8 / 1000000000ull;
      uint64_t mark = rxa - drained;
      if (static_cast<uint32_t>(mark) > 31) {
        GELDA_DEBUG("Invalid high water mark %d\n", static_cast<int>(mark));
        return GELDA_ERR_CONFIG;
      }
      highWater = static_cast<uint32_t>(mark);
    }
    ltrRegister = ltr | static_cast<uint32_t>(ltr) << 16 | 0x8000u | 0x80000000u;
  }
  gelda_wr32(hw, kGeldaLtr, ltrRegister | 0x40000000u);
  gelda_wr32(hw, kGeldaHighWater, (gelda_rd32(hw, kGeldaHighWater) & ~0x1Fu) | (highWater & 0x1F));
  gelda_wr32(hw, kGeldaObffControl, gelda_rd32(hw, kGeldaObffControl) | 0x1u | 0x1000u);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_obff_timer_vrk_ha07(GeldaHw* hw, uint32_t time) {
  GELDA_ENTRY();
  uint32_t timer = ((time & 0xFFFFF) << 8) / 1000;
  gelda_wr32(hw, kGeldaObffControl, (gelda_rd32(hw, kGeldaObffControl) & 0xFFFF) | timer << 16);
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Jumbo frames                                                             */
/* ------------------------------------------------------------------------ */

uint32_t gelda_calc_rx_da_crc(const uint8_t* address) {
  uint32_t crc = 0xFFFFFFFF;
  for (int i = 0; i < 6; ++i) {
    crc ^= address[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

namespace {

GeldaStatus Modify(GeldaHw* hw, uint32_t offset, uint16_t keep, uint16_t set) {
  uint16_t value = 0;
  int result = gelda_read_phy_reg(hw, offset, &value);
  if (result != GELDA_SUCCESS) return result;
  return gelda_write_phy_reg(hw, offset, static_cast<uint16_t>((value & keep) | set));
}

GeldaStatus ModifyInterconnect(GeldaHw* hw, uint32_t offset, uint16_t keep, uint16_t set) {
  uint16_t value = 0;
  int result = gelda_read_ga40_reg_generic(hw, offset, &value);
  if (result != GELDA_SUCCESS) return result;
  return gelda_write_ga40_reg_generic(hw, offset, static_cast<uint16_t>((value & keep) | set));
}

}  // namespace

GeldaStatus gelda_ga42_jumbo_workaround_tesk8lan(GeldaHw* hw, bool enable) {
  GELDA_ENTRY();
  if (hw->mac_type <= 22) return GELDA_SUCCESS;
  uint16_t saved = 0;
  int result = gelda_read_phy_reg(hw, kGeldaPhy6034, &saved);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg(hw, kGeldaPhy6034, static_cast<uint16_t>(saved | 0x4000));
  if (result != GELDA_SUCCESS) return result;
  if (enable) {
    for (uint32_t i = 0; i < hw->rar_count; ++i) {
      uint32_t high = gelda_rd32(hw, ReceiveAddressLow(i) + 4);
      if ((high & 0x80000000u) == 0) continue;
      uint32_t low = gelda_rd32(hw, ReceiveAddressLow(i));
      uint8_t address[6] = {static_cast<uint8_t>(low),       static_cast<uint8_t>(low >> 8),
                            static_cast<uint8_t>(low >> 16), static_cast<uint8_t>(low >> 24),
                            static_cast<uint8_t>(high),      static_cast<uint8_t>(high >> 8)};
      gelda_wr32(hw, kGeldaRxDaCrc + 4 * i, gelda_calc_rx_da_crc(address));
    }
    if ((result = gelda_copy_rx_addrs_to_phy_tesk8lan(hw)) != GELDA_SUCCESS) return result;
    gelda_wr32(
        hw, kGeldaRegister5F04,
        (gelda_rd32(hw, kGeldaRegister5F04) & ~(1u << 14)) | (1u << 15) | (1u << 16) | (1u << 17));
    gelda_wr32(hw, kGeldaRctl, gelda_rd32(hw, kGeldaRctl) | (1u << 26));
    if ((result = ModifyInterconnect(hw, kGeldaInterconnect1, 0xFFFF, 0x1)) != GELDA_SUCCESS ||
        (result = ModifyInterconnect(hw, kGeldaInterconnect16, 0xF0FF, 0x0B00)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6037, 0xF01F, 0x06E0)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaKmrnMode, static_cast<uint16_t>(~0x2000u), 0)) !=
            GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6114, 0xF003, 0x007C)) != GELDA_SUCCESS ||
        (result = gelda_write_phy_reg(hw, kGeldaPhy6117, 0xF100)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6051, 0xFFFF, 0x0400)) != GELDA_SUCCESS) {
      return result;
    }
  } else {
    gelda_wr32(hw, kGeldaRegister5F04, gelda_rd32(hw, kGeldaRegister5F04) & ~(0xFu << 14));
    gelda_wr32(hw, kGeldaRctl, gelda_rd32(hw, kGeldaRctl) & ~(1u << 26));
    if ((result = ModifyInterconnect(hw, kGeldaInterconnect1, static_cast<uint16_t>(~0x1u), 0)) !=
            GELDA_SUCCESS ||
        (result = ModifyInterconnect(hw, kGeldaInterconnect16, 0xF0FF, 0x0B00)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6037, 0xF01F, 0)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaKmrnMode, 0xFFFF, 0x2000)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6114, 0xF003, 0x0020)) != GELDA_SUCCESS ||
        (result = gelda_write_phy_reg(hw, kGeldaPhy6117, 0x7E00)) != GELDA_SUCCESS ||
        (result = Modify(hw, kGeldaPhy6051, static_cast<uint16_t>(~0x0400u), 0)) != GELDA_SUCCESS) {
      return result;
    }
  }
  return gelda_write_phy_reg(hw, kGeldaPhy6034, static_cast<uint16_t>(saved & ~0x4000u));
}

GeldaStatus gelda_phy_timing_recovery_workaround_ga42(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_type <= GELDA_PHY_TYPE_GA30_10) return GELDA_SUCCESS;
  static const uint16_t kValues[12] = {1, 1, 1, 1, 7, 1, 7, 1, 7, 1, 7, 0};
  static const uint16_t kType11[12] = {0x2C09, 0x2C0F, 0x2C15, 0x2C2F, 0x2C31, 0x2C33,
                                       0x2C35, 0x2C37, 0x2C39, 0x2C3B, 0x2C3D, 0x2C69};
  static const uint16_t kLater[12] = {0xAA08, 0xAA0E, 0xAA14, 0xAA2E, 0xAA30, 0xAA32,
                                      0xAA34, 0xAA36, 0xAA38, 0xAA3A, 0xAA3C, 0xAA68};
  const uint16_t* addresses = hw->phy_type == GELDA_PHY_TYPE_GA30_11 ? kType11 : kLater;
  int result = GELDA_SUCCESS;
  for (int i = 0; i < 12; ++i) result = gelda_write_emi_reg_locked(hw, addresses[i], kValues[i]);
  return result;
}
