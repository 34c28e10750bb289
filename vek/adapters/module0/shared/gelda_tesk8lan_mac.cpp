// The chipset family's MAC side: its operation table, the reset and the
// hardware initialisation, link set-up and the link check that reapplies
// the power rules, the LEDs, receive addresses the management engine may
// hold locked, the manageability-mode test, counters and bus information.

#include <initializer_list>

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// Both bounds are inclusive, and the numeric order of the types matters: IsType(hw, 24, 26) covers
// 24, 25 and 26. A new type number inside an existing range takes on that range's behaviour
// throughout this code.
bool IsType(const GeldaHw* hw, uint32_t first, uint32_t last) {
  return hw->mac_type >= first && hw->mac_type <= last;
}

bool UsesPhyType9To12(const GeldaHw* hw) { return hw->phy_type >= 9 && hw->phy_type <= 12; }

// Low word: bytes 0-3, byte 0 least significant; high word: bytes 4-5 and
// the valid bit when the address is not all zeros.
void AddressWords(const uint8_t* address, uint32_t* low, uint32_t* high) {
  *low = static_cast<uint32_t>(address[0]) | static_cast<uint32_t>(address[1]) << 8 |
         static_cast<uint32_t>(address[2]) << 16 | static_cast<uint32_t>(address[3]) << 24;
  *high = static_cast<uint32_t>(address[4]) | static_cast<uint32_t>(address[5]) << 8;
  // An all-zero address leaves both words zero, so writing it clears the entry. 02:00:00:00:00:01
  // gives low 0x00000002 and high 0x00000100, which becomes 0x80000100 with the valid bit.
  if (*low != 0 || *high != 0) *high |= 1u << 31;
}

// The high word carries the valid bit and goes last, once the low word has been flushed to the
// device. The flush between the two also keeps a bridge from merging them into one burst.
void WriteEntryPair(GeldaHw* hw, uint32_t lowOffset, uint32_t low, uint32_t high) {
  gelda_wr32(hw, lowOffset, low);
  gelda_flush(hw);
  gelda_wr32(hw, lowOffset + 4, high);
  gelda_flush(hw);
}

// A write to an entry locked against the host raises no error, so comparing both words is the only
// way the callers learn that it did not take effect.
bool EntryReadsBack(GeldaHw* hw, uint32_t lowOffset, uint32_t low, uint32_t high) {
  return gelda_rd32(hw, lowOffset) == low && gelda_rd32(hw, lowOffset + 4) == high;
}

// Logs and returns the error in one step, so that each refusal in the two address setters is a
// single return statement.
GeldaStatus RarFailed(uint32_t index) {
  GELDA_DEBUG("Failed to write receive address at index %d\n", static_cast<int>(index));
  return GELDA_ERR_CONFIG;
}

// Entry i written with the software flag held, then read back.
GeldaStatus WriteLockedEntry(GeldaHw* hw, uint32_t lowOffset, uint32_t low, uint32_t high) {
  // Without the flag nothing is written, and the status of the acquire goes back to the caller
  // unchanged.
  int result = gelda_acquire_swflag_tesk8lan(hw);
  if (result != GELDA_SUCCESS) return result;
  WriteEntryPair(hw, lowOffset, low, high);
  gelda_release_swflag_tesk8lan(hw);
  // The flag is already released here; the comparison only reads, and a mismatch means the entry
  // kept its old contents.
  return EntryReadsBack(hw, lowOffset, low, high) ? GELDA_SUCCESS : GELDA_ERR_CONFIG;
}

// Flips the invert bit of each LED whose mode is 2 (on while linked) when
// the link is down, so the LED shows the wanted state.
uint16_t LinkAwareLedWord(GeldaHw* hw, uint32_t ledWord) {
  // The PHY's LED register is 16 bits wide and holds three whole five-bit LED fields, which is why
  // the loop below stops at three.
  uint16_t word = static_cast<uint16_t>(ledWord);
  if ((gelda_rd32(hw, kGeldaStatus) & 0x2) != 0) return word;
  // Each field has its mode in bits 0-2 and the invert bit in bit 3. With the link down, 0x0002
  // becomes 0x000A for the first LED, and 0x000A becomes 0x0002. Other modes do not follow the
  // link and stay as they are.
  for (unsigned i = 0; i < 3; ++i) {
    if (((word >> (5 * i)) & 0x7) == 2) word = static_cast<uint16_t>(word ^ (1u << (5 * i + 3)));
  }
  return word;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Operation table                                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mac_params_tesk8lan(GeldaHw* hw) {
  // Fills the table in layers: family defaults first, then blocks by type that overwrite some of
  // them. The order of the blocks matters, as a later one has to win. It must run before the reset
  // and the initialisation, which use rar_count, mc_table_size and fpga_board.
  GELDA_ENTRY();
  GeldaMacOps* ops = &hw->mac_ops;
  hw->media_type = GELDA_MEDIA_COPPER;
  hw->mc_table_size = 32;
  // Counts entry 0 as well, so valid indices run from 0 to rar_count - 1. Type 23 lowers it to 5
  // and types 24-26 raise it to 12 further down.
  hw->rar_count = hw->mac_type == 19 ? 6 : 7;
  hw->has_fw_mode_reg = true;
  hw->mng_subsystem_valid = false;
  hw->mng_fw_present = true;
  hw->adaptive_ifs_enabled = true;

  ops->get_bus_info = gelda_get_bus_info_tesk8lan;
  ops->set_lan_id = gelda_set_lan_id_single_port;
  ops->reset_hw = gelda_reset_hw_tesk8lan;
  ops->init_hw = gelda_init_hw_tesk8lan;
  ops->setup_link = gelda_setup_link_tesk8lan;
  ops->setup_media_link = gelda_setup_copper_link_tesk8lan;
  ops->check_for_link = gelda_check_for_copper_link_tesk8lan;
  ops->get_link_up_info = gelda_get_link_up_info_tesk8lan;
  ops->update_mc_addr_list = gelda_update_mc_addr_list_generic;
  ops->clear_hw_cntrs = gelda_clear_hw_cntrs_tesk8lan;

  if (IsType(hw, 19, 21)) {
    ops->check_mng_mode = gelda_check_mng_mode_tesk8lan;
    ops->id_led_init = gelda_id_led_init_generic;
    ops->blink_led = gelda_blink_led_generic;
    ops->setup_led = gelda_setup_led_generic;
    ops->cleanup_led = gelda_cleanup_led_tesk8lan;
    ops->led_on = gelda_led_on_tesk8lan;
    ops->led_off = gelda_led_off_tesk8lan;
  }
  if (hw->mac_type == 23) {
    hw->rar_count = 5;
    ops->rar_set = gelda_rar_set_vrk2lan;
  }
  // Replaces the generic routine set above, because these types also need the multicast table
  // copied into the PHY.
  if (IsType(hw, 23, 26)) ops->update_mc_addr_list = gelda_update_mc_addr_list_vrk2lan;
  if (IsType(hw, 22, 26)) {
    uint16_t revision = 0;
    // The configuration word at offset 8 has the revision in its low byte. Types 25 and 26 keep
    // the whole byte, the earlier ones just its low four bits: 0x21 is stored as 0x21 or as 0x01.
    gelda_read_pci_cfg(hw, 8, &revision);
    hw->revision_id = static_cast<uint8_t>(revision & (IsType(hw, 25, 26) ? 0xFF : 0x0F));
    ops->check_mng_mode = gelda_check_mng_mode_vrklan;
    ops->id_led_init = gelda_id_led_init_vrklan;
    ops->setup_led = gelda_setup_led_vrklan;
    ops->cleanup_led = gelda_cleanup_led_vrklan;
    ops->led_on = gelda_led_on_vrklan;
    ops->led_off = gelda_led_off_vrklan;
  }
  // These types bypass gelda_setup_copper_link_tesk8lan, and with it the GA40 register writes and
  // the choice by PHY type.
  if (IsType(hw, 24, 26)) {
    hw->rar_count = 12;
    ops->rar_set = gelda_rar_set_vrk_ha07;
    ops->setup_media_link = gelda_setup_copper_link_vrk_ha07;
    ops->set_obff_timer = gelda_set_obff_timer_vrk_ha07;
  }
  // The workaround starts out enabled; gelda_get_link_up_info_tesk8lan is where this code applies
  // it.
  if (hw->mac_type == 19) gelda_set_ga40_lock_loss_workaround_tesk8lan(hw, true);
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_FPGA_BOARD)) hw->fpga_board = true;
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Reset and initialisation                                                 */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_reset_hw_tesk8lan(GeldaHw* hw) {
  // Quiets the device, resets the MAC and, if allowed, the PHY in the same write, then repairs the
  // settings the reset has undone. Values needed from before the reset have to be read ahead of
  // the control write.
  GELDA_ENTRY();
  // A failure here is only logged, since the reset has to go ahead even if the bus master did not
  // stop in time.
  if (gelda_disable_pcie_master_generic(hw) != GELDA_SUCCESS)
    GELDA_DEBUG("PCI-E Master disable polling has failed.\n");

  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  // Receive and transmit are stopped before the reset. The flush pushes these writes out to the
  // device, and the 10 ms give transfers already under way time to finish.
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  VekDelayMilliseconds(10);

  if (hw->mac_type == 19) {
    gelda_wr32(hw, kGeldaPba, 0x8);
    gelda_wr32(hw, kGeldaRegister1008, 0x10);
  }
  // Bit 0 of this word is remembered in dev_spec for the K1 handling. A failed read ends the
  // function before the reset is issued.
  if (hw->mac_type == 22) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, 0x1B, 1, &word);
    if (result != GELDA_SUCCESS) return result;
    hw->dev_spec.tesk8lan.k1_enabled_by_nvm = (word & 0x1) != 0;
  }

  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  // Success means that resetting the PHY is permitted. If it is blocked, only the MAC is reset and
  // the PHY steps after the reset are skipped as well.
  bool phyReset = gelda_check_reset_block(hw) == GELDA_SUCCESS;
  if (phyReset) {
    ctrl |= kGeldaCtrlPhyReset;
    // With no valid firmware on type 23, the hardware's own PHY configuration is gated before the
    // reset, so that it cannot start by itself as soon as the PHY comes back.
    if (hw->mac_type == 23 && (gelda_rd32(hw, kGeldaFwsm) & kGeldaFwsmFirmwareValid) == 0)
      gelda_gate_hw_phy_config_tesk8lan(hw, true);
  }
  // The flag guards the reset against the firmware; the reset itself frees it.
  bool flag = gelda_acquire_swflag_tesk8lan(hw) == GELDA_SUCCESS;
  GELDA_DEBUG("Issuing a global reset to tesk8lan\n");
  // Both reset bits go out in one write, so MAC and PHY restart together. The device gets 20 ms
  // before its registers are touched again.
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  VekDelayMilliseconds(20);

  // Sets the two-bit field at bits 26-27 to 2 and keeps the rest. It comes after the reset so that
  // the reset cannot undo it.
  if (hw->mac_type == 23) {
    uint32_t value = gelda_rd32(hw, kGeldaRegister3C);
    gelda_wr32(hw, kGeldaRegister3C, (value & ~(3u << 26)) | (2u << 26));
  }
  if (flag) VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");

  // A PHY that was reset must finish loading its configuration before the post-reset steps access
  // it.
  if (phyReset) {
    int result = hw->phy_ops.get_cfg_done(hw);
    if (result != GELDA_SUCCESS) return result;
    result = gelda_post_phy_reset_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  if (hw->mac_type == 22) gelda_wr32(hw, kGeldaRxDaCrc, 0x65656565);

  // The reset may have undone the earlier masking, so interrupts are masked again; the cause
  // register is then read and its value dropped to clear what is pending.
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  if (!hw->fpga_board)
    gelda_wr32(hw, kGeldaRegister3004, gelda_rd32(hw, kGeldaRegister3004) | 0x50000);
  return GELDA_SUCCESS;
}

// Sets required bits by read-modify-write, so the other bits in these registers survive.
// gelda_init_hw_tesk8lan calls it first, and its later changes to the same registers leave these
// bits in place.
void gelda_initialize_hw_bits_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  bool later = IsType(hw, 22, 26);
  // All types get bit 22; types 22-26 get bit 20 as well.
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | (later ? 0x500000u : 0x400000u));
  gelda_wr32(hw, kGeldaTxdctl0, gelda_rd32(hw, kGeldaTxdctl0) | 0x400000);
  gelda_wr32(hw, kGeldaTxdctl1, gelda_rd32(hw, kGeldaTxdctl1) | 0x400000);
  // Type 19 needs bits 28 and 29 on top of the bits 23, 24, 26 and 27 shared by the whole family.
  gelda_wr32(hw, kGeldaTarc0,
             gelda_rd32(hw, kGeldaTarc0) | (hw->mac_type == 19 ? 0x3D800000u : 0x0D800000u));
  uint32_t tarc1 = gelda_rd32(hw, kGeldaTarc1);
  // Bit 28 here must be the opposite of bit 28 in the transmit control register. With that bit
  // clear and a starting value of 0, the register ends up as 0x55000000.
  if ((gelda_rd32(hw, kGeldaTctl) & (1u << 28)) != 0) {
    tarc1 &= ~(1u << 28);
  } else {
    tarc1 |= 1u << 28;
  }
  gelda_wr32(hw, kGeldaTarc1, tarc1 | 0x45000000);
  if (hw->mac_type == 19) gelda_wr32(hw, kGeldaStatus, gelda_rd32(hw, kGeldaStatus) & ~(1u << 31));
  gelda_wr32(hw, kGeldaRfctl,
             gelda_rd32(hw, kGeldaRfctl) | (hw->mac_type == 19 ? 0x300C0u : 0xC0u));
  if (IsType(hw, 24, 26)) {
    gelda_wr32(hw, kGeldaEccControl, gelda_rd32(hw, kGeldaEccControl) | (1u << 16));
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | (1u << 19));
  }
}

// Expects the device to have been reset and the operation table filled. The order counts: register
// bits and address tables come before the link set-up, and the counters are cleared at the end.
GeldaStatus gelda_init_hw_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_initialize_hw_bits_tesk8lan(hw);
  // A failure to set up the identification LED is logged and tolerated, because the port works
  // without it. FPGA boards skip the step.
  if (!hw->fpga_board && hw->mac_ops.id_led_init(hw) != GELDA_SUCCESS)
    GELDA_DEBUG("Error initializing identification LED\n");
  gelda_init_rx_addrs_generic(hw, hw->rar_count);

  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) gelda_wr32_array(hw, kGeldaMta, i, 0);

  // Bit 4 of this PHY register is cleared and the PHY is then reset through software. Each step
  // depends on the one before, and a failure stops the initialisation before the link is set up.
  if (hw->phy_type == GELDA_PHY_TYPE_GA41) {
    uint16_t value = 0;
    int result = hw->phy_ops.read_reg(hw, kGeldaPhy6031, &value);
    if (result == GELDA_SUCCESS)
      result = hw->phy_ops.write_reg(hw, kGeldaPhy6031, static_cast<uint16_t>(value & ~0x10));
    if (result == GELDA_SUCCESS) result = gelda_phy_hw_reset_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
  }

  // The result is kept rather than returned at once, so that the remaining registers are
  // programmed even if the link set-up failed.
  int result = hw->mac_ops.setup_link(hw);

  // Both transmit queues get the same thresholds: 31 in bits 0-5, 1 in bits 16-21, and bit 24 set.
  // The mask keeps bit 22, which gelda_initialize_hw_bits_tesk8lan set earlier.
  for (uint32_t offset : {kGeldaTxdctl0, kGeldaTxdctl1}) {
    gelda_wr32(hw, offset, (gelda_rd32(hw, offset) & 0xFEC0FFC0) | 0x0101001F);
  }
  // The two values are complements: type 19 passes the six low bits set, the other types pass
  // everything but those six.
  gelda_set_pcie_no_snoop_generic(hw, hw->mac_type == 19 ? 0x3Fu : 0xFFFFFFC0u);
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | (1u << 17));
  // Runs after the link set-up so that whatever was counted during it is not reported as traffic.
  gelda_clear_hw_cntrs_tesk8lan(hw);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Link set-up                                                              */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_setup_link_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // When the PHY may not be reset, the existing link configuration is left alone; this counts as
  // success, and neither the flow-control mode nor the timers are touched.
  if (gelda_check_reset_block(hw) != GELDA_SUCCESS) return GELDA_SUCCESS;
  // 0xFF stands for no explicit choice and is replaced by mode 3 in the request itself, so later
  // calls see 3.
  if (hw->fc_requested_mode == 0xFF) hw->fc_requested_mode = 3;
  hw->fc_current_mode = hw->fc_requested_mode;
  GELDA_DEBUG("After fix-ups FlowControl is now = %x\n", hw->fc_current_mode);

  int result = hw->mac_ops.setup_media_link(hw);
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaFlowControlTransmitTimer, hw->fc_pause_time);
  // PHY types 9-12 keep a pause time of their own, which has to match the one just given to the
  // MAC.
  if (UsesPhyType9To12(hw)) {
    gelda_wr32(hw, kGeldaRefreshTime, hw->fc_refresh_time);
    result = hw->phy_ops.write_reg(hw, kGeldaPhyPauseTime, hw->fc_pause_time);
    if (result != GELDA_SUCCESS) return result;
  }
  return gelda_set_fc_watermarks_generic(hw);
}

// Clearing both force bits leaves speed and duplex to negotiation. Both copper set-up routines
// begin with it.
static void SetLinkUpForcingNothing(GeldaHw* hw) {
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl,
             (ctrl | kGeldaCtrlSetLinkUp) & ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex));
}

GeldaStatus gelda_setup_copper_link_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  SetLinkUpForcingNothing(hw);
  int result = gelda_write_ga40_reg_generic(hw, 4, 0xFFFF);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = gelda_read_ga40_reg_generic(hw, 9, &value);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_ga40_reg_generic(hw, 9, static_cast<uint16_t>(value | 0x3F));
  if (result != GELDA_SUCCESS) return result;

  // Each PHY model needs its own preparation before the common set-up at the end; a type not
  // listed goes straight there.
  switch (hw->phy_type) {
    case GELDA_PHY_TYPE_GA35_6:
      result = gelda_copper_link_setup_ga35(hw);
      break;
    case GELDA_PHY_TYPE_GA37: {
      uint16_t reg = 0;
      result = hw->phy_ops.read_reg(hw, 28, &reg);
      if (result != GELDA_SUCCESS) break;
      // Bit 7 selects automatic crossover and bit 6 the fixed setting. Mode 1 leaves both clear,
      // mode 2 sets bit 6, and any other value sets bit 7 and leaves bit 6 as it was read.
      reg = static_cast<uint16_t>(reg & ~0x80);
      if (hw->mdix_mode == 1) {
        reg = static_cast<uint16_t>(reg & ~0x40);
      } else if (hw->mdix_mode == 2) {
        reg = static_cast<uint16_t>(reg | 0x40);
      } else {
        reg = static_cast<uint16_t>(reg | 0x80);
      }
      result = hw->phy_ops.write_reg(hw, 28, reg);
      break;
    }
    case GELDA_PHY_TYPE_M88_8:
    case GELDA_PHY_TYPE_GA41:
      result = gelda_copper_link_setup_m88(hw);
      break;
    case GELDA_PHY_TYPE_GA30_10:
    case GELDA_PHY_TYPE_GA30_11:
      result = gelda_copper_link_setup_ga30(hw);
      break;
    default:
      break;
  }
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_setup_copper_link_vrk_ha07(GeldaHw* hw) {
  GELDA_ENTRY();
  SetLinkUpForcingNothing(hw);
  int result = gelda_copper_link_setup_ga30(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_get_link_up_info_tesk8lan(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  int result = gelda_get_speed_and_duplex_copper_generic(hw, speed, duplex);
  if (result != GELDA_SUCCESS) return result;
  // Speed and duplex are already filled in at this point, but the workaround's status becomes the
  // return value, so a caller can get an error along with valid numbers.
  if (hw->mac_type == 19 && hw->phy_type == GELDA_PHY_TYPE_GA35_6 && *speed == GELDA_SPEED_1000)
    return gelda_ga40_lock_loss_workaround_tesk8lan(hw);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Link check                                                               */
/* ------------------------------------------------------------------------ */

namespace {

// Interconnect timing for the negotiated speed: register 0x410, the EMI
// value and, from type 24, the PHY's own timers.
GeldaStatus ApplyLinkTimings(GeldaHw* hw) {
  uint16_t speed = 0;
  uint16_t duplex = 0;
  int result = gelda_get_speed_and_duplex_copper_generic(hw, &speed, &duplex);
  if (result != GELDA_SUCCESS) return result;

  // Half duplex at 10 Mb/s takes 0x0FF with an EMI value of 0. On types 25 and 26, full duplex
  // below 1000 Mb/s takes 0x00C. Everything else keeps 0x008 and 1. Only the low ten bits of the
  // register are replaced.
  uint32_t ipg = 0x008;
  uint16_t emi = 1;
  if (speed == GELDA_SPEED_10 && duplex == GELDA_HALF_DUPLEX) {
    ipg = 0x0FF;
    emi = 0;
  } else if (IsType(hw, 25, 26) && duplex == GELDA_FULL_DUPLEX && speed != GELDA_SPEED_1000) {
    ipg = 0x00C;
  }
  gelda_wr32(hw, kGeldaTipg, (gelda_rd32(hw, kGeldaTipg) & ~0x3FFu) | ipg);

  result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  // The two results are collected instead of returned, so that the PHY is released on every path.
  // If both steps fail, the EMI error is the one reported.
  int emiResult =
      gelda_write_emi_reg_locked(hw, hw->mac_type == 23 ? kGeldaEmiMacType23 : kGeldaEmiLater, emi);
  int phyResult = GELDA_SUCCESS;
  if (IsType(hw, 24, 26)) {
    uint16_t value = 0;
    phyResult = hw->phy_ops.read_reg_locked(hw, kGeldaPhy609C, &value);
    if (phyResult == GELDA_SUCCESS) {
      // The timer fills the low 11 bits: 1000 at 10 or 100 Mb/s, 250 otherwise. The mask 0xF800
      // keeps the five bits above it.
      uint16_t timer = speed == GELDA_SPEED_10 || speed == GELDA_SPEED_100 ? 0x3E8 : 0x0FA;
      value = static_cast<uint16_t>((value & 0xF800) | timer);
      phyResult = hw->phy_ops.write_reg_locked(hw, kGeldaPhy609C, value);
    }
    if (phyResult == GELDA_SUCCESS && speed == GELDA_SPEED_1000) {
      phyResult = hw->phy_ops.read_reg_locked(hw, kGeldaPhy6051, &value);
      if (phyResult == GELDA_SUCCESS)
        phyResult = hw->phy_ops.write_reg_locked(hw, kGeldaPhy6051, value | 0x200);
    }
  }
  hw->phy_ops.release(hw);
  if (emiResult != GELDA_SUCCESS) return emiResult;
  if (phyResult != GELDA_SUCCESS) return phyResult;

  if (IsType(hw, 25, 26)) {
    result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
    if (speed == GELDA_SPEED_1000) {
      uint16_t value = 0;
      result = hw->phy_ops.read_reg_locked(hw, kGeldaPhy6114, &value);
      // Bits 2-11 hold a number that must be at least 24 at this speed. 0x0028 holds 10 and
      // becomes 0x0060, which is 24 shifted left by two; 0x0080 holds 32 and is left alone.
      if (result == GELDA_SUCCESS && ((value >> 2) & 0x3FF) <= 23)
        result = hw->phy_ops.write_reg_locked(hw, kGeldaPhy6114,
                                              static_cast<uint16_t>((value & 0xF003) | 0x60));
    } else {
      result = hw->phy_ops.write_reg_locked(hw, kGeldaPhy6114, 0xC023);
    }
    hw->phy_ops.release(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

}  // namespace

// Does nothing until link_check_needed is set. The steps before the test for no link also run
// while the link is down, as several workarounds must be told of that state too; the steps after
// it need an established link.
GeldaStatus gelda_check_for_copper_link_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->link_check_needed) return GELDA_SUCCESS;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS) return result;

  if (hw->mac_type == 22) {
    result = gelda_k1_gig_workaround_ga41(hw, link);
    if (result != GELDA_SUCCESS) return result;
  }
  if (IsType(hw, 23, 26) && link) {
    result = ApplyLinkTimings(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  if (IsType(hw, 24, 26)) gelda_wr32(hw, kGeldaRegister24, gelda_rd32(hw, kGeldaRegister24) | 0x7);
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_HA07_LOW_POWER)) {
    result = gelda_k1_workaround_ha07_lp(hw, link);
    if (result != GELDA_SUCCESS) return result;
  }
  if (IsType(hw, 24, 26)) {
    result = gelda_platform_pm_vrk_ha07(hw, link);
    if (result != GELDA_SUCCESS) return result;
  }
  // Forgets what the previous link partner could do, so that old data does not carry over to a new
  // link.
  hw->dev_spec.tesk8lan.eee_lp_ability = 0;
  if (IsType(hw, 24, 26)) {
    uint32_t value = gelda_rd32(hw, kGeldaEec);
    // On types 25 and 26, bit 31 is copied from the other register; type 24 writes back the value
    // it read.
    if (IsType(hw, 25, 26))
      value = (value & ~(1u << 31)) | (gelda_rd32(hw, kGeldaRegisterF18) & (1u << 31));
    gelda_wr32(hw, kGeldaEec, value);
  }
  // The flag stays set while there is no link, so the next call looks again.
  if (!link) return GELDA_SUCCESS;

  hw->link_check_needed = false;
  if (hw->mac_type == 23) {
    result = gelda_k1_workaround_ga42(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  if (IsType(hw, 22, 23)) {
    if (hw->phy_type == GELDA_PHY_TYPE_GA41) {
      result = gelda_link_stall_workaround_ga41(hw);
      if (result != GELDA_SUCCESS) return result;
    }
    uint16_t value = 0;
    result = hw->phy_ops.read_reg(hw, kGeldaPhy6050, &value);
    if (result != GELDA_SUCCESS) return result;
    // Clears bits 12-14 and puts 1 there if status bit 0 is clear. Starting from 0x7000, the
    // register ends up as 0x1000 or 0x0000.
    value = static_cast<uint16_t>(value & ~0x7000);
    if ((gelda_rd32(hw, kGeldaStatus) & 0x1) == 0) value = static_cast<uint16_t>(value | 0x1000);
    result = hw->phy_ops.write_reg(hw, kGeldaPhy6050, value);
    if (result != GELDA_SUCCESS) return result;
  }
  // The link check goes on: the downshift flag is information for later reports.
  (void)gelda_check_downshift_generic(hw);
  // Relies on the numeric order of the PHY types: this one and all higher numbers get the EEE
  // set-up.
  if (hw->phy_type >= GELDA_PHY_TYPE_GA30_12) {
    result = gelda_set_eee_vrklan(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  // The steps below work from a negotiated result. With negotiation off they are skipped and the
  // caller gets GELDA_ERR_CONFIG, although the link is up.
  if (!hw->autoneg_enabled) return GELDA_ERR_CONFIG;
  hw->mac_ops.config_collision_dist(hw);
  result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  return result;
}

/* ------------------------------------------------------------------------ */
/* LEDs                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

// On a GA37 PHY the LED is driven through a PHY register; otherwise the MAC's LED control register
// takes the given word, which the LED initialisation must have prepared.
GeldaStatus TeskLed(GeldaHw* hw, uint16_t ga37Value, uint32_t ledControl) {
  if (hw->phy_type == GELDA_PHY_TYPE_GA37)
    return hw->phy_ops.write_reg(hw, kGeldaGa37LedRegister, ga37Value);
  gelda_wr32(hw, kGeldaLedControl, ledControl);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_led_on_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  return TeskLed(hw, 0x27, hw->led_ctl_on);
}

GeldaStatus gelda_led_off_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  return TeskLed(hw, 0x26, hw->led_ctl_off);
}

GeldaStatus gelda_cleanup_led_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  return TeskLed(hw, 0, hw->led_ctl_default);
}

GeldaStatus gelda_id_led_init_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t defaults = 0;
  int result = hw->nvm_ops.valid_led_default(hw, &defaults);
  if (result != GELDA_SUCCESS) return result;
  // The present register contents are the base for all three words, so LEDs whose code asks for no
  // change keep their setting.
  uint32_t control = gelda_rd32(hw, kGeldaLedControl);
  hw->led_ctl_default = control;
  hw->led_ctl_off = control;
  hw->led_ctl_on = control;
  for (unsigned i = 0; i < 4; ++i) {
    // Each LED has a four-bit code and a five-bit field. Codes 4-6 put 0x02 and 7-9 put 0x0A in
    // the off word; 2, 5 and 8 put 0x02 and 3, 6 and 9 put 0x0A in the on word. Code 8 for the
    // first LED thus gives 0x0A for off and 0x02 for on.
    unsigned code = (defaults >> (4 * i)) & 0xF;
    uint32_t mask = 0x1Fu << (5 * i);
    if (code >= 4 && code <= 6) hw->led_ctl_off = (hw->led_ctl_off & ~mask) | (0x02u << (5 * i));
    if (code >= 7 && code <= 9) hw->led_ctl_off = (hw->led_ctl_off & ~mask) | (0x0Au << (5 * i));
    if (code == 2 || code == 5 || code == 8)
      hw->led_ctl_on = (hw->led_ctl_on & ~mask) | (0x02u << (5 * i));
    if (code == 3 || code == 6 || code == 9)
      hw->led_ctl_on = (hw->led_ctl_on & ~mask) | (0x0Au << (5 * i));
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_setup_led_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->phy_ops.write_reg(hw, kGeldaPhyLedConfig, static_cast<uint16_t>(hw->led_ctl_off));
}

// Writes back the word saved by gelda_id_led_init_vrklan, which therefore has to run first.
GeldaStatus gelda_cleanup_led_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->phy_ops.write_reg(hw, kGeldaPhyLedConfig, static_cast<uint16_t>(hw->led_ctl_default));
}

GeldaStatus gelda_led_on_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->phy_ops.write_reg(hw, kGeldaPhyLedConfig, LinkAwareLedWord(hw, hw->led_ctl_on));
}

GeldaStatus gelda_led_off_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->phy_ops.write_reg(hw, kGeldaPhyLedConfig, LinkAwareLedWord(hw, hw->led_ctl_off));
}

/* ------------------------------------------------------------------------ */
/* Receive addresses and the multicast table                                */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_rar_set_vrk2lan(GeldaHw* hw, uint8_t* address, uint32_t index) {
  GELDA_ENTRY();
  uint32_t low = 0;
  uint32_t high = 0;
  AddressWords(address, &low, &high);
  // Entry 0 has its own register pair and is written without the software flag or a read-back.
  if (index == 0) {
    WriteEntryPair(hw, kGeldaReceiveAddressLow, low, high);
    return GELDA_SUCCESS;
  }
  if (index >= hw->rar_count) return RarFailed(index);
  // The management engine may hold shared entries; a write it locked out
  // reads back unchanged.
  uint32_t offset = kGeldaSharedReceiveAddress + 8 * index;
  // Firmware and driver share these registers, so the pair is written only while the flag is held.
  // Failing to get it is reported like a refused write.
  if (gelda_acquire_swflag_tesk8lan(hw) != GELDA_SUCCESS) return RarFailed(index);
  WriteEntryPair(hw, offset, low, high);
  gelda_release_swflag_tesk8lan(hw);
  if (EntryReadsBack(hw, offset, low, high)) return GELDA_SUCCESS;
  // The message counts the shared entries from zero, so index 1 appears as SHRA[0].
  GELDA_DEBUG("SHRA[%d] might be locked by ORAK - FWSM=0x%8.8x\n", static_cast<int>(index - 1),
              gelda_rd32(hw, kGeldaFwsm));
  return RarFailed(index);
}

GeldaStatus gelda_rar_set_vrk_ha07(GeldaHw* hw, uint8_t* address, uint32_t index) {
  GELDA_ENTRY();
  uint32_t low = 0;
  uint32_t high = 0;
  AddressWords(address, &low, &high);
  if (index == 0) {
    WriteEntryPair(hw, kGeldaReceiveAddressLow, low, high);
    return GELDA_SUCCESS;
  }
  if (index >= hw->rar_count) return RarFailed(index);
  // FWSM bits 7-9: how many entries the engine leaves to the host (0 all,
  // 1 none).
  uint32_t allowed = (gelda_rd32(hw, kGeldaFwsm) >> 7) & 0x7;
  // With 3 in the field, indices 1 to 3 are accepted and 4 to 11 refused; with 0, all of 1 to 11
  // are open. Checking first avoids taking the flag for a write that cannot succeed.
  if (allowed == 1 || (allowed != 0 && index > allowed)) return RarFailed(index);
  if (WriteLockedEntry(hw, kGeldaReceiveAddressLow + 8 * index, low, high) != GELDA_SUCCESS)
    return RarFailed(index);
  return GELDA_SUCCESS;
}

void gelda_update_mc_addr_list_vrk2lan(GeldaHw* hw, uint8_t* addresses, uint32_t count) {
  GELDA_ENTRY();
  // Must come first, because the loop below copies mc_table_shadow into the PHY. If the PHY cannot
  // be acquired, the function returns without making that copy.
  gelda_update_mc_addr_list_generic(hw, addresses, count);
  if (hw->phy_ops.acquire(hw) != GELDA_SUCCESS) return;
  uint16_t saved = 0;
  if (gelda_enable_phy_wakeup_reg_access_ga38(hw, &saved) == GELDA_SUCCESS) {
    // Each 32-bit word takes two 16-bit PHY registers, low half first. Word 0 goes to registers
    // 128 and 129, word 31 to 190 and 191.
    for (uint32_t i = 0; i < hw->mc_table_size; ++i) {
      uint32_t word = hw->mc_table_shadow[i];
      // No result to give: the copy goes on entry by entry as far as the PHY takes it.
      (void)hw->phy_ops.write_reg_page(hw, GeldaPhyReg(kGeldaPageWakeup, 128 + 2 * i),
                                       static_cast<uint16_t>(word));
      (void)hw->phy_ops.write_reg_page(hw, GeldaPhyReg(kGeldaPageWakeup, 129 + 2 * i),
                                       static_cast<uint16_t>(word >> 16));  // as above
    }
    // Teardown: the access is closed whatever the copy did.
    (void)gelda_disable_phy_wakeup_reg_access_ga38(hw, &saved);
  }
  hw->phy_ops.release(hw);
}

/* ------------------------------------------------------------------------ */
/* Manageability, counters and bus                                          */
/* ------------------------------------------------------------------------ */

bool gelda_check_mng_mode_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // Bit 15 must be set and bits 1-3 must equal exactly 2, so 0x8006 is rejected.
  return (gelda_rd32(hw, kGeldaFwsm) & 0x800E) == 0x8004;
}

bool gelda_check_mng_mode_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  // Looser than the test for types 19-21: bits 1 and 3 are ignored, so 0x8006 passes here.
  return (gelda_rd32(hw, kGeldaFwsm) & 0x8004) == 0x8004;
}

void gelda_clear_hw_cntrs_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  // These counters clear when read, so the values are dropped.
  for (uint32_t offset : {0x4004u, 0x400Cu, 0x4034u, 0x403Cu, 0x40F8u, 0x40FCu, 0x40B4u, 0x40B8u,
                          0x40BCu, 0x4100u, 0x4124u}) {
    (void)gelda_rd32(hw, offset);
  }
  if (!UsesPhyType9To12(hw)) return;
  if (hw->phy_ops.acquire(hw) != GELDA_SUCCESS) return;
  // The page is selected once for all the reads that follow, so the PHY has to stay acquired until
  // the loop is done.
  if (hw->phy_ops.set_page(hw, static_cast<uint16_t>(kGeldaStatisticsPage)) == GELDA_SUCCESS) {
    uint16_t value = 0;
    // Covers registers 16-21 and 23-30 of the page. A failed read is ignored and the loop carries
    // on.
    for (uint32_t reg = 16; reg <= 30; ++reg) {
      if (reg == 22) continue;
      (void)hw->phy_ops.read_reg_page(hw, kGeldaStatisticsPage | reg, &value);  // clear-on-read
    }
  }
  hw->phy_ops.release(hw);
}

GeldaStatus gelda_get_bus_info_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // The status is returned as it came, and the width is corrected below even when the call failed.
  int result = gelda_get_bus_info_pcie_generic(hw);
  // A link that reports no width is one lane wide.
  if (hw->bus_width == 0) hw->bus_width = 1;
  return result;
}
