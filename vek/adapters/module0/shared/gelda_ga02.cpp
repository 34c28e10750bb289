// The ga02 and ga03 controllers (hardware-code MAC types 2 and 3): copper
// with an m88-style PHY or fibre, a Microwire NVM. ga02 reaches its PHY by
// bit-banging MDIO frames on device control pins and carries the ten-bit-
// interface compatibility work-around; ga03 has the MDI control register,
// an odd-word VLAN-table erratum and resets through the I/O BAR.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// The PHY identifiers gelda_init_phy_params_ga02 accepts, one for each MAC type. A copper board
// that answers with another identifier fails that step with GELDA_ERR_PHY.
constexpr uint32_t kPhyIdGa02 = 0x01410C50;
constexpr uint32_t kPhyIdGa03 = 0x01410C30;
// An MDIO frame has five bits for the register number, so 0 to 31 fit. An offset of 32 would spill
// into the PHY address field next to it, which is why both frame builders refuse it.
constexpr uint32_t kMdioRegisters = 32;

// Offsets of the statistics registers that gelda_clear_hw_cntrs_ga02 reads, on top of the base
// set, to bring them back to zero.
const uint16_t kGa02Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0,
    0x40E4, 0x40E8, 0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC,
};

bool IsGa02(const GeldaHw* hw) { return hw->mac_type == GELDA_MAC_TYPE_GA02_FIRST; }

// Used where a delay or a pin edge follows the write: the flush comes first, so that the waiting
// time is not spent while the write is still under way.
void WriteSettled(GeldaHw* hw, uint32_t offset, uint32_t value) {
  gelda_wr32(hw, offset, value);
  gelda_flush(hw);
}

// The reset bit on ga03 goes through the I/O BAR; without port access that
// write would never happen, so it takes the register window instead.
void WriteResetThroughIoBar(GeldaHw* hw, uint32_t value) {
  // The port write is tried only where the platform offers it. A missing port access and a failed
  // port write both fall through to the register window, so the reset bit is written on either
  // path.
  if (VekOsSupportsIoMode() &&
      _VekGeldaWriteMacRegPortIo(hw->adapter, kGeldaCtrl, value) == VEK_SUCCESS) {
    return;
  }
  GELDA_DEBUG("No port access, resetting through the register window\n");
  gelda_wr32(hw, kGeldaCtrl, value);
}

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}
GeldaStatus WritePhy(GeldaHw* hw, uint32_t reg, uint16_t value) {
  return gelda_write_phy_reg(hw, reg, value);
}

void Increment(uint64_t* counter) { ++*counter; }
// A correction never takes a counter below zero.
void Decrement(uint64_t* counter) {
  // The counters are unsigned, so taking one from 0 would wrap round to the largest 64-bit value.
  if (*counter != 0) --*counter;
}

}  // namespace

// Installs just the three init_params hooks; these fill in the remaining operations when they run.
// The MAC hook has to come before the PHY hook, which reads the media type that the MAC hook sets.
void gelda_init_function_pointers_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga02;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga02;
  hw->phy_ops.init_params = gelda_init_phy_params_ga02;
}

GeldaStatus gelda_init_mac_params_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  // Whatever is not listed as fibre is treated as copper, so an unknown device ends up on the
  // copper path.
  hw->media_type = gelda_device_media(hw->device_id) == GELDA_MEDIA_FIBER ? GELDA_MEDIA_FIBER
                                                                          : GELDA_MEDIA_COPPER;
  // gelda_init_hw_ga02 takes its loop bound and its receive-address count from these two fields,
  // so this function must have run before it.
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  bool copper = hw->media_type == GELDA_MEDIA_COPPER;
  GeldaMacOps& mac = hw->mac_ops;
  mac.get_bus_info = gelda_get_bus_info_pci_generic;
  mac.set_lan_id = gelda_set_lan_id_multi_port_pci;
  mac.reset_hw = gelda_reset_hw_ga02;
  mac.init_hw = gelda_init_hw_ga02;
  mac.setup_link = gelda_setup_link_ga02;
  mac.setup_media_link = copper ? gelda_setup_copper_link_ga02 : gelda_setup_fiber_link_ga02;
  mac.check_for_link = copper ? gelda_check_for_copper_link_ga02 : gelda_check_for_fiber_link_ga02;
  mac.get_link_up_info = copper ? gelda_get_speed_and_duplex_copper_generic
                                : gelda_get_speed_and_duplex_fiber_serdes_generic;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.write_vfta = gelda_write_vfta_ga02;
  mac.clear_vfta = gelda_clear_vfta_generic;
  mac.led_on = gelda_led_on_ga02;
  mac.led_off = gelda_led_off_ga02;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga02;
  // On ga02 copper the flag is left as it stands, so a choice made before this call survives. On
  // ga02 fibre it is cleared. On ga03 the call only logs and returns.
  if (!(IsGa02(hw) && copper)) gelda_set_tbi_compatibility_ga02(hw, false);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_type = GELDA_NVM_EEPROM_MICROWIRE;
  // Word count and address width belong together: 6 address bits reach 2^6 = 64 words. Changing
  // one means changing the other.
  hw->nvm_word_size = 64;
  hw->nvm_delay_us = 50;
  hw->nvm_address_bits = 6;
  hw->nvm_opcode_bits = 3;
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.read = gelda_read_nvm_microwire;
  nvm.write = gelda_write_nvm_microwire;
  nvm.update = gelda_update_nvm_checksum_generic;
  nvm.validate = gelda_validate_nvm_checksum_generic;
  nvm.valid_led_default = gelda_valid_led_default_generic;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  // Fibre boards have no PHY to drive. The PHY operations stay as they were, and this counts as
  // success.
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    hw->phy_type = GELDA_PHY_TYPE_NONE;
    return GELDA_SUCCESS;
  }
  hw->phy_addr = 1;
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 10000;
  hw->phy_type = GELDA_PHY_TYPE_M88;
  GeldaPhyOps& phy = hw->phy_ops;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper;
  phy.check_polarity = gelda_check_polarity_m88;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga02;
  phy.get_cable_length = gelda_get_cable_length_m88;
  phy.get_cfg_done = gelda_get_cfg_done_generic;
  phy.get_info = gelda_get_phy_info_m88;
  // The ga02 pair shifts MDIO frames out by hand and its reset works a pin. ga03 takes the
  // register access shared with the later m88 parts and the generic reset.
  if (IsGa02(hw)) {
    phy.read_reg = gelda_read_phy_reg_ga02;
    phy.write_reg = gelda_write_phy_reg_ga02;
    phy.reset = gelda_phy_hw_reset_ga02;
  } else {
    phy.read_reg = gelda_read_phy_reg_m88;
    phy.write_reg = gelda_write_phy_reg_m88;
    phy.reset = gelda_phy_hw_reset_generic;
  }
  int result;
  // The reset and the identifier read below use the operations installed above, so they cannot
  // move ahead of them. A caller that set gelda_disable_init_phy_ga02 skips the reset and its 20
  // ms wait, but the identifier is still checked.
  if (!gelda_init_phy_disabled_ga02(hw)) {
    result = gelda_phy_hw_reset(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Resetting PHY during init failed.\n");
      return result;
    }
    VekDelayMilliseconds(20);
  }
  result = gelda_get_phy_id(hw);
  if (result != GELDA_SUCCESS) return result;
  // The identifier must match the MAC type as well as being a known one: the ga03 identifier on a
  // ga02 MAC is refused.
  switch (hw->mac_type) {
    case GELDA_MAC_TYPE_GA02_FIRST:
      return hw->phy_id == kPhyIdGa02 ? GELDA_SUCCESS : GELDA_ERR_PHY;
    case GELDA_MAC_TYPE_GA02_LAST:
      return hw->phy_id == kPhyIdGa03 ? GELDA_SUCCESS : GELDA_ERR_PHY;
    default:
      return GELDA_ERR_PHY;
  }
}

/* ------------------------------------------------------------------------ */
/* Ten-bit-interface compatibility                                          */
/* ------------------------------------------------------------------------ */

void gelda_set_tbi_compatibility_ga02(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  if (!IsGa02(hw)) {
    GELDA_DEBUG("TBI compatibility workaround for ga02 only.\n");
    return;
  }
  if (state) {
    hw->dev_spec.ga02.tbi_flags |= GELDA_TBI_COMPATIBILITY_ENABLED;
  } else {
    hw->dev_spec.ga02.tbi_flags &= ~GELDA_TBI_COMPATIBILITY_ENABLED;
  }
}

bool gelda_tbi_compatibility_enabled_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!IsGa02(hw)) {
    GELDA_DEBUG("TBI compatibility workaround for ga02 only.\n");
    return false;
  }
  return (hw->dev_spec.ga02.tbi_flags & GELDA_TBI_COMPATIBILITY_ENABLED) != 0;
}

// Store-bad-packet only ever comes on with the compatibility work-around.
void gelda_set_tbi_sbp_ga02(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  // A request to switch on while the work-around is off takes the else branch and clears the flag,
  // so the result is a definite off and not the previous state.
  if (state && (hw->dev_spec.ga02.tbi_flags & GELDA_TBI_COMPATIBILITY_ENABLED) != 0) {
    hw->dev_spec.ga02.tbi_flags |= GELDA_TBI_STORE_BAD_PACKET_ENABLED;
  } else {
    hw->dev_spec.ga02.tbi_flags &= ~GELDA_TBI_STORE_BAD_PACKET_ENABLED;
  }
}

bool gelda_tbi_sbp_enabled_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!IsGa02(hw)) {
    GELDA_DEBUG("TBI compatibility workaround for ga02 only.\n");
    return false;
  }
  return (hw->dev_spec.ga02.tbi_flags & GELDA_TBI_STORE_BAD_PACKET_ENABLED) != 0;
}

// Affects only gelda_init_phy_params_ga02, so it has to be called before that function to spare
// the PHY its reset. On ga03 it does nothing.
void gelda_disable_init_phy_ga02(GeldaHw* hw, bool disable) {
  GELDA_ENTRY();
  if (IsGa02(hw)) hw->dev_spec.ga02.phy_init_disabled = disable ? 1 : 0;
}

bool gelda_init_phy_disabled_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  return IsGa02(hw) && hw->dev_spec.ga02.phy_init_disabled != 0;
}

// A frame taken in only because of store-bad-packet was counted as an
// error: it moves to the good counters of its size and kind.
void gelda_tbi_adjust_stats_ga02(GeldaHw* hw, uint64_t* stats, uint32_t length, uint8_t* address,
                                 uint32_t max_frame_size) {
  GELDA_ENTRY();
  // Nothing is touched unless store-bad-packet is on, so a caller may pass each such frame without
  // asking first. The array must reach at least index 35.
  if (stats == nullptr || address == nullptr || !gelda_tbi_sbp_enabled_ga02(hw)) return;
  // The frame carries one extra byte, which is not counted. The length must be at least 1, as the
  // subtraction is unsigned.
  uint32_t frame = length - 1;
  Decrement(&stats[0]);
  Increment(&stats[26]);
  stats[30] += frame;
  // The all-ones test has to come first: such an address also has the lowest bit of its first byte
  // set, and would otherwise be counted as multicast.
  if (address[0] == 0xFF && address[1] == 0xFF) {
    Increment(&stats[27]);
  } else if ((address[0] & 0x1) != 0) {
    Increment(&stats[28]);
  }
  if (frame == max_frame_size) Decrement(&stats[35]);
  // Only a frame that the extra byte pushed over a size limit sits in the wrong size counter. With
  // length 65, frame is 64: the hardware had counted it one class up in stats[21], so it moves
  // down to stats[20]. With length 101, frame is 100 and both sizes share a class, so nothing
  // moves.
  switch (frame) {
    case 64:
      Increment(&stats[20]);
      Decrement(&stats[21]);
      break;
    case 127:
      Increment(&stats[21]);
      Decrement(&stats[22]);
      break;
    case 255:
      Increment(&stats[22]);
      Decrement(&stats[23]);
      break;
    case 511:
      Increment(&stats[23]);
      Decrement(&stats[24]);
      break;
    case 1023:
      Increment(&stats[24]);
      Decrement(&stats[25]);
      break;
    case 1522:
      Increment(&stats[25]);
      break;
    default:
      break;
  }
}

/* ------------------------------------------------------------------------ */
/* MDIO on the device control pins                                          */
/* ------------------------------------------------------------------------ */

void gelda_raise_mdi_clk_ga02(GeldaHw* hw, uint32_t* ctrl) {
  *ctrl |= kGeldaCtrlMdioClock;
  // The caller's copy of the control value is updated through the pointer, so the data bit it
  // placed there stays on the pin through both clock edges.
  WriteSettled(hw, kGeldaCtrl, *ctrl);
  VekDelayMicroseconds(10);
}

void gelda_lower_mdi_clk_ga02(GeldaHw* hw, uint32_t* ctrl) {
  *ctrl &= ~kGeldaCtrlMdioClock;
  WriteSettled(hw, kGeldaCtrl, *ctrl);
  VekDelayMicroseconds(10);
}

// Sends the lowest count bits of data, highest first. Data changes while the clock is low and is
// held across the rising edge, where the PHY samples it. Each bit takes three 10 microsecond
// waits, so a 32-bit run lasts about 1 ms.
void gelda_shift_out_mdi_bits_ga02(GeldaHw* hw, uint32_t data, uint16_t count) {
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlMdioDataOut | kGeldaCtrlMdioClockOut;
  // The mask starts at the top bit of the run: a count of 14 starts at 0x2000. A count of 0 gives
  // an empty mask and sends nothing, which also avoids a shift by a negative amount. The count may
  // not exceed 32.
  for (uint32_t mask = count == 0 ? 0 : 1u << (count - 1); mask != 0; mask >>= 1) {
    if ((data & mask) != 0) {
      ctrl |= kGeldaCtrlMdioData;
    } else {
      ctrl &= ~kGeldaCtrlMdioData;
    }
    WriteSettled(hw, kGeldaCtrl, ctrl);
    VekDelayMicroseconds(10);
    gelda_raise_mdi_clk_ga02(hw, &ctrl);
    gelda_lower_mdi_clk_ga02(hw, &ctrl);
  }
}

uint16_t gelda_shift_in_mdi_bits_ga02(GeldaHw* hw) {
  // Turns the data pin into an input so that the PHY can drive it. The clock pin keeps the output
  // direction that gelda_shift_out_mdi_bits_ga02 gave it, so this must follow a shift-out of the
  // read command.
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl) & ~(kGeldaCtrlMdioDataOut | kGeldaCtrlMdioData);
  WriteSettled(hw, kGeldaCtrl, ctrl);
  // The turnaround, then the 16 bits the PHY drives.
  gelda_raise_mdi_clk_ga02(hw, &ctrl);
  gelda_lower_mdi_clk_ga02(hw, &ctrl);
  uint16_t data = 0;
  for (int i = 0; i < 16; ++i) {
    gelda_raise_mdi_clk_ga02(hw, &ctrl);
    // The pin is sampled while the clock is high. The first bit read ends up as bit 15, since each
    // later one pushes it up by one.
    uint32_t sensed = gelda_rd32(hw, kGeldaCtrl);
    gelda_lower_mdi_clk_ga02(hw, &ctrl);
    data = static_cast<uint16_t>(data << 1 | ((sensed & kGeldaCtrlMdioData) != 0 ? 1 : 0));
  }
  // One more clock pulse ends the frame after the last data bit.
  gelda_raise_mdi_clk_ga02(hw, &ctrl);
  gelda_lower_mdi_clk_ga02(hw, &ctrl);
  return data;
}

GeldaStatus gelda_write_phy_reg_ga02(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  if (offset >= kMdioRegisters) {
    GELDA_DEBUG("PHY Address %d is out of range\n", static_cast<int>(offset));
    return GELDA_ERR_PARAM;
  }
  // Preamble, then start 01, write 01, address, register, turnaround 10.
  gelda_shift_out_mdi_bits_ga02(hw, 0xFFFFFFFF, 32);
  // With PHY address 1 and register 30 the upper half is 0x5002 | 0x80 | 0x78 = 0x50FA, and the
  // data fills the lower half. MDIO has no acknowledgement, so success means that the frame was
  // sent, not that a PHY took it.
  uint32_t frame = (0x5002u | (hw->phy_addr & 0x1F) << 7 | offset << 2) << 16 | data;
  gelda_shift_out_mdi_bits_ga02(hw, frame, 32);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_phy_reg_ga02(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  if (offset >= kMdioRegisters) {
    GELDA_DEBUG("PHY Address %d is out of range\n", static_cast<int>(offset));
    return GELDA_ERR_PARAM;
  }
  gelda_shift_out_mdi_bits_ga02(hw, 0xFFFFFFFF, 32);
  // Start 01, read 10, then five bits of address and five of register make 14 bits; PHY 1,
  // register 1 gives 0x1821. The turnaround is left to the shift-in, because the PHY takes over
  // the line there. On a refused offset *data is not written.
  gelda_shift_out_mdi_bits_ga02(hw, 0x1800u | (hw->phy_addr & 0x1F) << 5 | offset, 14);
  *data = gelda_shift_in_mdi_bits_ga02(hw);
  return GELDA_SUCCESS;
}

// The PHY's reset line is a software pin of the extended control register.
GeldaStatus gelda_phy_hw_reset_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  // A blocked reset counts as success, so callers cannot tell from the result whether the PHY was
  // really reset.
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  uint32_t ctrl_ext = gelda_rd32(hw, kGeldaCtrlExt);
  // Makes the pin an output and drives it low, which holds the PHY in reset for 10 ms. The second
  // write raises it again, and the PHY gets 150 microseconds before it is asked whether its
  // configuration is done.
  ctrl_ext = (ctrl_ext | kGeldaCtrlExtPhyResetDir) & ~kGeldaCtrlExtPhyResetData;
  WriteSettled(hw, kGeldaCtrlExt, ctrl_ext);
  VekDelayMilliseconds(10);
  WriteSettled(hw, kGeldaCtrlExt, ctrl_ext | kGeldaCtrlExtPhyResetData);
  VekDelayMicroseconds(150);
  return hw->phy_ops.get_cfg_done != nullptr ? hw->phy_ops.get_cfg_done(hw) : GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Reset, initialisation and link                                           */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_reset_hw_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Masking off all interrupts\n");
  // Interrupts, receiver and transmitter are stopped before the reset, and the flush gets these
  // writes out before the wait begins.
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  // Writing 0 to the receive control register has also cleared its store-bad-packets bit. The
  // software flag must follow, or the next link check would believe the bit is still set and not
  // set it again.
  gelda_set_tbi_sbp_ga02(hw, false);
  VekDelayMilliseconds(10);
  GELDA_DEBUG("Issuing a global reset to ga02/ga03 MAC\n");
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlReset;
  if (IsGa02(hw)) {
    gelda_wr32(hw, kGeldaCtrl, ctrl);
  } else {
    WriteResetThroughIoBar(hw, ctrl);
  }
  gelda_reload_nvm(hw);
  VekDelayMilliseconds(2);
  // Masks interrupts again in case the reset changed the mask. The cause register is then read for
  // the effect of the read alone, so that no old cause is left pending.
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaVlanEtherType, 0);
  gelda_clear_vfta(hw);
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) {
    gelda_wr32_array(hw, kGeldaMta, i, 0);
    gelda_flush(hw);
  }
  gelda_pcix_mmrbc_workaround_generic(hw);
  // A link failure does not stop the function: the counters are still cleared, and the link result
  // is returned at the end. Clearing comes last so that what link setup itself caused is not
  // counted.
  int result = gelda_setup_link(hw);
  gelda_clear_hw_cntrs_ga02(hw);
  return result;
}

GeldaStatus gelda_setup_link_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  if (IsGa02(hw)) {
    uint16_t word = 0;
    if (gelda_read_nvm(hw, 0x0F, 1, &word) != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return GELDA_ERR_NVM;
    }
    // Bits 4 to 7 of the NVM word land in bits 8 to 11 of the register: a word of 0x00A0 writes
    // 0xA00. The register is written whole, so its other bits become zero. This has to precede the
    // PHY reset, which later changes its pin bits in the same register.
    gelda_wr32(hw, kGeldaCtrlExt, static_cast<uint32_t>(word & 0xF0) << 4);
  }
  return gelda_setup_link_generic(hw);
}

GeldaStatus gelda_setup_copper_link_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlSetLinkUp;
  if (IsGa02(hw)) {
    // On ga02 the MAC does not follow the PHY by itself. Speed and duplex are forced here and
    // filled in by gelda_config_mac_to_phy_ga02 once the link is up. On ga03 the force bits are
    // cleared instead.
    gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex);
    int result = gelda_phy_hw_reset(hw);
    if (result != GELDA_SUCCESS) return result;
    // The block on PHY resets holds for this one pass; from here on a reset is carried out again.
    hw->phy_reset_disabled = false;
  } else {
    gelda_wr32(hw, kGeldaCtrl, ctrl & ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex));
  }
  int result = gelda_copper_link_setup_m88(hw);
  if (result != GELDA_SUCCESS) return result;
  if (hw->autoneg_enabled) {
    result = gelda_copper_link_autoneg(hw);
    if (result != GELDA_SUCCESS) return result;
  } else {
    GELDA_DEBUG("Forcing Speed and Duplex\n");
    result = gelda_phy_force_speed_duplex_ga02(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error Forcing Speed and Duplex\n");
      return result;
    }
  }
  bool link = false;
  result = gelda_phy_has_link_generic(hw, 10, 10, &link);
  if (result != GELDA_SUCCESS) return result;
  // No link, for instance with no cable plugged in, is not an error. The MAC settings are then
  // left to gelda_check_for_copper_link_ga02, which finishes the work when a link appears.
  if (!link) {
    GELDA_DEBUG("Unable to establish link!!!\n");
    return GELDA_SUCCESS;
  }
  GELDA_DEBUG("Valid link established!!!\n");
  if (IsGa02(hw)) {
    result = gelda_config_mac_to_phy_ga02(hw);
    if (result != GELDA_SUCCESS) return result;
  } else {
    gelda_config_collision_dist(hw);
  }
  return gelda_config_fc_after_link_up_generic(hw);
}

// The MAC's speed and duplex as the PHY resolved them.
GeldaStatus gelda_config_mac_to_phy_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  uint16_t status = 0;
  int result = ReadPhy(hw, 17, &status);
  if (result != GELDA_SUCCESS) return result;
  ctrl |= kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex;
  // The old speed and duplex must be cleared first, because the new values are only ORed in and
  // would mix with them.
  ctrl &= ~(kGeldaCtrlFullDuplex | (1u << 7) | kGeldaCtrlSpeedMask);
  if ((status & (1u << 13)) != 0) ctrl |= kGeldaCtrlFullDuplex;
  gelda_config_collision_dist(hw);
  // Bits 14 and 15 hold the speed and bit 13 the duplex. A status of 0xA000 gives speed 2 and full
  // duplex, so 1000 Mb/s. A speed of 0 sets no bits, which leaves the MAC at 10 Mb/s.
  uint32_t speed = (status >> 14) & 0x3;
  if (speed == 2) {
    ctrl |= kGeldaCtrlSpeed1000;
  } else if (speed == 1) {
    ctrl |= kGeldaCtrlSpeed100;
  }
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_phy_force_speed_duplex_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_phy_force_speed_duplex_m88(hw);
  // The work-around runs only for a forced mode among the lowest two mode bits, and only after
  // forcing has succeeded.
  if (result == GELDA_SUCCESS && !hw->autoneg_enabled && (hw->forced_speed_duplex & 0x3) != 0) {
    result = gelda_polarity_reversal_workaround_ga02(hw);
  }
  return result;
}

// A 10 Mb/s link can come up with its polarity reversed: the PHY's receiver
// is held off through vendor register 30 until the link drops, then let go
// in steps.
GeldaStatus gelda_polarity_reversal_workaround_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.write_reg == nullptr) return GELDA_SUCCESS;
  // Register 29 selects what register 30 reaches, so it is set before each group of writes to 30
  // and put back to 0 after it.
  int result = WritePhy(hw, 29, 0x0019);
  if (result == GELDA_SUCCESS) result = WritePhy(hw, 30, 0xFFFF);
  if (result == GELDA_SUCCESS) result = WritePhy(hw, 29, 0x0000);
  if (result != GELDA_SUCCESS) return result;
  for (int i = 0; i < 20; ++i) {
    uint16_t status = 0;
    // The link bit of the status register latches low, so the first read may report an earlier
    // drop. The second read gives the present state.
    result = ReadPhy(hw, 1, &status);
    if (result == GELDA_SUCCESS) result = ReadPhy(hw, 1, &status);
    if (result != GELDA_SUCCESS) return result;
    if ((status & 0xFFFB) == 0) break;
    VekDelayMilliseconds(100);
  }
  VekDelayMilliseconds(1000);
  result = WritePhy(hw, 29, 0x0019);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMilliseconds(50);
  result = WritePhy(hw, 30, 0xFFF0);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMilliseconds(50);
  result = WritePhy(hw, 30, 0xFF00);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMilliseconds(50);
  result = WritePhy(hw, 30, 0x0000);
  if (result == GELDA_SUCCESS) result = WritePhy(hw, 29, 0x0000);
  if (result != GELDA_SUCCESS) return result;
  bool link = false;
  // The link state found is not passed on. The result says only whether the PHY could be read.
  return gelda_phy_has_link_generic(hw, 20, 100000, &link);
}

GeldaStatus gelda_check_for_copper_link_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  // The flag is cleared only once a link is seen. Until then each call asks the PHY again, and
  // after that calls return at once.
  if (!hw->link_check_needed) return GELDA_SUCCESS;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS || !link) return result;
  hw->link_check_needed = 0;
  // The link check goes on: the downshift flag is information for later reports.
  (void)gelda_check_downshift_generic(hw);
  if (!hw->autoneg_enabled) {
    if ((hw->forced_speed_duplex & 0x3) == 0) return GELDA_ERR_CONFIG;
    // The work-around takes the link down and up again, so interrupts stay masked while it runs.
    gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
    // The forced-speed path goes on and answers -3 whatever the workaround did.
    (void)gelda_polarity_reversal_workaround_ga02(hw);
    uint32_t cause = gelda_rd32(hw, kGeldaInterruptCause);
    // The causes just read are raised again so that they are not lost, all but bit 2: a cause of
    // 0x85 goes back as 0x81.
    gelda_wr32(hw, kGeldaInterruptCauseSet, cause & ~(1u << 2));
    gelda_wr32(hw, kGeldaInterruptMaskSet, 0x9D);
    return GELDA_ERR_CONFIG;
  }
  if (IsGa02(hw)) {
    result = gelda_config_mac_to_phy_ga02(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error configuring MAC to PHY settings\n");
      return result;
    }
  } else {
    gelda_config_collision_dist(hw);
  }
  // Flow control depends on what the link partners agreed on, so it is settled after the MAC has
  // its speed and duplex.
  int fc = gelda_config_fc_after_link_up_generic(hw);
  if (fc != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  if (!gelda_tbi_compatibility_enabled_ga02(hw)) return fc;
  uint16_t speed = 0, duplex = 0;
  result = gelda_get_speed_and_duplex(hw, &speed, &duplex);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error getting link speed and duplex\n");
    return result;
  }
  bool sbp = gelda_tbi_sbp_enabled_ga02(hw);
  // The flag and the receive control bit change together, and only when the speed class changes.
  // Store-bad-packets is on at 1000 Mb/s and off at any other speed.
  if (speed == GELDA_SPEED_1000 && !sbp) {
    gelda_set_tbi_sbp_ga02(hw, true);
    gelda_wr32(hw, kGeldaRctl, gelda_rd32(hw, kGeldaRctl) | kGeldaRctlStoreBadPackets);
  } else if (speed != GELDA_SPEED_1000 && sbp) {
    gelda_set_tbi_sbp_ga02(hw, false);
    gelda_wr32(hw, kGeldaRctl, gelda_rd32(hw, kGeldaRctl) & ~kGeldaRctlStoreBadPackets);
  }
  return GELDA_SUCCESS;
}

// The signal-detect pin of this family reads 0 while a signal is there,
// the other way round from the later generations.
GeldaStatus gelda_check_for_fiber_link_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  uint32_t rxcw = gelda_rd32(hw, kGeldaRxcw);
  // Forcing the link is out of the question while there is no signal, while the link is already
  // up, or while the partner sends configuration words and so negotiates.
  if ((ctrl & kGeldaCtrlSignalDetect) != 0 || (status & kGeldaStatusLinkUp) != 0 ||
      (rxcw & kGeldaRxcwConfig) != 0) {
    if ((ctrl & kGeldaCtrlSetLinkUp) != 0 && (rxcw & kGeldaRxcwConfig) != 0) {
      GELDA_DEBUG("RXing /C/, enable AutoNeg and stop forcing link.\n");
      gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word);
      gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlSetLinkUp);
      hw->serdes_link_up = true;
    }
    return GELDA_SUCCESS;
  }
  // The partner gets one more round: the first call that finds a signal but no negotiation only
  // sets the flag, and the next one that finds the same forces the link.
  if (!hw->autoneg_failed) {
    hw->autoneg_failed = 1;
    return GELDA_SUCCESS;
  }
  GELDA_DEBUG("NOT RXing /C/, disable AutoNeg and force link.\n");
  gelda_wr32(hw, kGeldaTxcw, hw->tx_config_word & ~kGeldaTxcwAutoNeg);
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlFullDuplex | kGeldaCtrlSetLinkUp);
  int result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  return result;
}

GeldaStatus gelda_setup_fiber_link_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_config_collision_dist(hw);
  int result = gelda_commit_fc_settings_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  GELDA_DEBUG("Auto-negotiation enabled\n");
  ctrl &= ~kGeldaCtrlLinkReset;
  WriteSettled(hw, kGeldaCtrl, ctrl);
  VekDelayMilliseconds(1);
  // Signal detect is read afresh after the link has left reset. Without a signal there is nothing
  // to wait for, so polling is skipped and success returned.
  if ((gelda_rd32(hw, kGeldaCtrl) & kGeldaCtrlSignalDetect) == 0) {
    return gelda_poll_fiber_serdes_link_generic(hw);
  }
  GELDA_DEBUG("No signal detected\n");
  return GELDA_SUCCESS;
}

GeldaStatus gelda_led_on_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  // On ga03 copper the LED lights when the pin is low, on the other boards when it is high. The
  // direction bit is set in both cases, as the pin must be an output. gelda_led_off_ga02 mirrors
  // this.
  if (!IsGa02(hw) && hw->media_type == GELDA_MEDIA_COPPER) {
    ctrl = (ctrl & ~kGeldaCtrlSwdpin0) | kGeldaCtrlSwdpio0;
  } else {
    ctrl |= kGeldaCtrlSwdpin0 | kGeldaCtrlSwdpio0;
  }
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_led_off_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  if (!IsGa02(hw) && hw->media_type == GELDA_MEDIA_COPPER) {
    ctrl |= kGeldaCtrlSwdpin0 | kGeldaCtrlSwdpio0;
  } else {
    ctrl = (ctrl & ~kGeldaCtrlSwdpin0) | kGeldaCtrlSwdpio0;
  }
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  return GELDA_SUCCESS;
}

// ga03 loses the even neighbour of an odd VLAN-table word it writes: that
// word is read first and written back after.
void gelda_write_vfta_ga02(GeldaHw* hw, uint32_t offset, uint32_t value) {
  GELDA_ENTRY();
  if (IsGa02(hw) || (offset & 1) == 0) {
    gelda_write_vfta_generic(hw, offset, value);
    return;
  }
  // For offset 5 the neighbour is word 4. It must be read before word 5 is written, as its content
  // is gone afterwards. The flush between the two writes keeps the restoring write from overtaking
  // the one that does the damage.
  uint32_t neighbour = gelda_rd32_array(hw, kGeldaVlanTable, offset - 1);
  gelda_wr32_array(hw, kGeldaVlanTable, offset, value);
  gelda_flush(hw);
  gelda_wr32_array(hw, kGeldaVlanTable, offset - 1, neighbour);
  gelda_flush(hw);
}

void gelda_clear_hw_cntrs_ga02(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  // Reading a counter clears it, so the values are dropped on purpose.
  for (uint16_t counter : kGa02Counters) (void)gelda_rd32(hw, counter);
}
