// The chipset family's PHY side: the software flag that serialises PHY
// access against the management engine and the hardware, the PHY tables of
// the two PHY generations, the recovery of a PHY that stopped answering
// (LANPHYPC toggle), the steps after every PHY reset (generation work-
// arounds, the software PHY configuration from the NVM, OEM bits, SMBus
// address) and the steps around suspend and resume.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// Both ends count, so IsType(hw, 22, 23) accepts types 22 and 23. The family's behaviour is chosen
// by such ranges throughout, and a new type number has to be placed in each range it belongs to.
bool IsType(const GeldaHw* hw, uint32_t first, uint32_t last) {
  return hw->mac_type >= first && hw->mac_type <= last;
}

// Reads the register afresh on each call, so two calls in one flow may differ.
// gelda_init_phy_workarounds_vrklan takes one sample at its start instead and decides by that
// throughout.
bool FirmwareValid(GeldaHw* hw) {
  return (gelda_rd32(hw, kGeldaFwsm) & kGeldaFwsmFirmwareValid) != 0;
}

// The locked accessors expect the caller to hold the software flag already. The flag does not
// nest: a second acquire would find the bit set, wait out its 100 ms and fail.
GeldaStatus ReadLocked(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return hw->phy_ops.read_reg_locked(hw, offset, data);
}
GeldaStatus WriteLocked(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return hw->phy_ops.write_reg_locked(hw, offset, data);
}

// Any answer but success counts as blocked. With this family's check behind the slot, a blocked
// PHY costs about 300 ms per call, unless phy_reset_disabled answers at once.
bool ResetBlocked(GeldaHw* hw) { return hw->phy_ops.check_reset_block(hw) != GELDA_SUCCESS; }

// Read, change and write a register through the locked accessors; results
// are ignored where the steps say so.
void SetLockedBits(GeldaHw* hw, uint32_t offset, uint16_t set, uint16_t clear) {
  uint16_t value = 0;
  // A failed read ends it here, because writing back the initial 0 would wipe the register's other
  // bits. Where a bit is in both masks, clear wins, as it is applied after set.
  if (ReadLocked(hw, offset, &value) != GELDA_SUCCESS) return;
  // The steps that use this go on past it, their results ignored.
  (void)WriteLocked(hw, offset, static_cast<uint16_t>((value | set) & ~clear));
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* The software flag and the reset block                                    */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_acquire_swflag_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex acquire, we ignore");
  uint32_t control = 0;
  bool free = false;
  for (int i = 0; i < 100; ++i) {
    control = gelda_rd32(hw, kGeldaExtcnfCtrl);
    if ((control & kGeldaExtcnfCtrlSwflag) == 0) {
      free = true;
      break;
    }
    // A register that reads as all ones usually means the device no longer answers on the bus, so
    // further waiting is pointless. The flag bit looks set in such a value, hence free stays
    // false.
    if (gelda_all_ones(control)) break;
    VekDelayMilliseconds(1);
  }
  if (!free) {
    GELDA_DEBUG("SW has already locked the resource.\n");
  } else {
    // The write is only a request. The loop below reads the bit back, since the firmware or
    // hardware may hold the resource and keep the bit from being set.
    gelda_wr32(hw, kGeldaExtcnfCtrl, control | kGeldaExtcnfCtrlSwflag);
    for (int i = 0; i < 1000; ++i) {
      control = gelda_rd32(hw, kGeldaExtcnfCtrl);
      if (gelda_bits_set(control, kGeldaExtcnfCtrlSwflag)) return GELDA_SUCCESS;
      if (gelda_all_ones(control)) break;
      VekDelayMilliseconds(1);
    }
    GELDA_DEBUG(
        "Failed to acquire the semaphore, FW or HW has it: FWSM=0x%8.8x EXTCNF_CTRL=0x%8.8x)\n",
        gelda_rd32(hw, kGeldaFwsm), control);
    // Withdraws the request after the timeout. Left standing, it could be granted later, with no
    // caller here knowing that it has to release it.
    gelda_wr32(hw, kGeldaExtcnfCtrl, control & ~kGeldaExtcnfCtrlSwflag);
  }
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");
  return GELDA_ERR_CONFIG;
}

void gelda_release_swflag_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t control = gelda_rd32(hw, kGeldaExtcnfCtrl);
  // The bit is cleared only if it is still set. If it has gone already, the loss of ownership is
  // merely logged, as the caller has no way to act on it.
  if ((control & kGeldaExtcnfCtrlSwflag) != 0) {
    gelda_wr32(hw, kGeldaExtcnfCtrl, control & ~kGeldaExtcnfCtrlSwflag);
  } else {
    GELDA_DEBUG("Semaphore unexpectedly released by sw/fw/hw\n");
  }
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");
}

// The software switch phy_reset_disabled wins without touching the hardware. Otherwise the
// firmware gets 31 looks with 30 pauses of 10 ms between them, so a block that lasts less than
// about 300 ms is waited out and not reported.
GeldaStatus gelda_check_reset_block_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_reset_disabled) return GELDA_BLK_PHY_RESET;
  for (int i = 0; i < 31; ++i) {
    if ((gelda_rd32(hw, kGeldaFwsm) & kGeldaFwsmResetNotBlocked) != 0) return GELDA_SUCCESS;
    if (i < 30) VekDelayMilliseconds(10);
  }
  return GELDA_BLK_PHY_RESET;
}

// While the gate is closed, the hardware's own PHY configuration is held off so that it does not
// run into the software's steps. Types outside 23-26 are left alone, so callers may call it
// without checking the type.
void gelda_gate_hw_phy_config_tesk8lan(GeldaHw* hw, bool gate) {
  GELDA_ENTRY();
  if (!IsType(hw, 23, 26)) return;
  // Only the gate bit may change, because this register also carries the software flag and the
  // fields that locate the PHY configuration in the NVM.
  uint32_t control = gelda_rd32(hw, kGeldaExtcnfCtrl);
  gelda_wr32(hw, kGeldaExtcnfCtrl,
             gate ? control | kGeldaGateHwPhyConfig : control & ~kGeldaGateHwPhyConfig);
}

/* ------------------------------------------------------------------------ */
/* The PHY tables                                                           */
/* ------------------------------------------------------------------------ */

namespace {

// Has to run before anything that probes the PHY: the recovery flow reaches acquire, release and
// check_reset_block through these slots.
void InstallCommonSlots(GeldaHw* hw) {
  GeldaPhyOps& ops = hw->phy_ops;
  hw->phy_addr = 1;
  hw->phy_reset_delay_us = 100;
  ops.acquire = gelda_acquire_swflag_tesk8lan;
  ops.release = gelda_release_swflag_tesk8lan;
  ops.check_reset_block = gelda_check_reset_block_tesk8lan;
  ops.get_cfg_done = gelda_get_cfg_done_tesk8lan;
  ops.reset = gelda_phy_hw_reset_tesk8lan;
  ops.power_up = gelda_power_up_phy_copper;
  ops.power_down = gelda_power_down_phy_copper_tesk8lan;
}

}  // namespace

GeldaStatus gelda_init_phy_params_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaPhyOps& ops = hw->phy_ops;
  InstallCommonSlots(hw);
  ops.get_cable_length = gelda_get_cable_length_ga35_2;
  ops.read_reg = gelda_read_phy_reg_ga35;
  ops.write_reg = gelda_write_phy_reg_ga35;
  ops.set_d0_lplu_state = gelda_set_d0_lplu_state_tesk8lan;
  ops.set_d3_lplu_state = gelda_set_d3_lplu_state_tesk8lan;

  // The address search goes through the accessors just installed. If it finds nothing, the second
  // access method is put in place and stays there for the id read that follows.
  int result = gelda_determine_phy_address(hw);
  if (result != GELDA_SUCCESS) {
    ops.read_reg = gelda_read_phy_reg_ga38;
    ops.write_reg = gelda_write_phy_reg_ga38;
    result = gelda_determine_phy_address(hw);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Cannot determine PHY addr. Erroring out\n");
      return result;
    }
  }

  // Clearing the id first makes the loop run on a fresh value. It reads up to 100 times, 1 ms
  // apart, because a PHY may answer before its id is valid; a failed read ends the set-up, while
  // an unknown id is only tried again.
  hw->phy_id = 0;
  for (int attempt = 0;
       gelda_get_phy_type_from_id(hw->phy_id) == GELDA_PHY_TYPE_UNKNOWN && attempt < 100;
       ++attempt) {
    VekDelayMilliseconds(1);
    result = gelda_get_phy_id(hw);
    if (result != GELDA_SUCCESS) return result;
  }

  switch (hw->phy_id) {
    case 0x001378E0:
    case 0x02A80310:
    case 0x02A80320:
    case 0x02A80330:
      hw->phy_type = GELDA_PHY_TYPE_GA37;
      hw->autoneg_mask = 0x0F;
      ops.get_info = gelda_get_phy_info_ga37;
      ops.check_polarity = gelda_check_polarity_ga37;
      ops.force_speed_duplex = gelda_phy_force_speed_duplex_ga37;
      break;
    case 0x02A80390:
      hw->phy_type = GELDA_PHY_TYPE_GA35_6;
      hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
      // This is the one PHY here that gets the locked accessors. gelda_sw_lcd_config_tesk8lan
      // relies on that: on type 19 it goes on only for this PHY type, since it writes through the
      // locked slot.
      ops.read_reg_locked = gelda_read_phy_reg_ga35_locked;
      ops.write_reg_locked = gelda_write_phy_reg_ga35_locked;
      ops.get_info = gelda_get_phy_info_ga35;
      ops.check_polarity = gelda_check_polarity_ga35;
      ops.force_speed_duplex = gelda_phy_force_speed_duplex_ga35;
      break;
    case 0x01410CB0:
      hw->phy_type = GELDA_PHY_TYPE_M88_8;
      hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
      // Set again because the address search may have succeeded with the first pair of accessors,
      // which would then still be installed for this PHY.
      ops.read_reg = gelda_read_phy_reg_ga38;
      ops.write_reg = gelda_write_phy_reg_ga38;
      ops.commit = gelda_phy_sw_reset_generic;
      ops.get_info = gelda_get_phy_info_m88;
      ops.check_polarity = gelda_check_polarity_m88;
      ops.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
      break;
    // Also reached when the id was still unknown after the 100 tries.
    default:
      return GELDA_ERR_PHY;
  }
  return GELDA_SUCCESS;
}

// The order matters: the accessors, locked ones included, must be installed and phy_id cleared
// before the recovery runs, because its probe reads the id registers through them and adopts an id
// only while phy_id is 0. The PHY-specific slots come last, as they depend on that id.
GeldaStatus gelda_init_phy_params_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  GeldaPhyOps& ops = hw->phy_ops;
  InstallCommonSlots(hw);
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  ops.read_reg = gelda_read_phy_reg_ga41;
  ops.write_reg = gelda_write_phy_reg_ga41;
  ops.read_reg_locked = gelda_read_phy_reg_ga41_locked;
  ops.write_reg_locked = gelda_write_phy_reg_ga41_locked;
  ops.read_reg_page = gelda_read_phy_reg_page_ga41;
  ops.write_reg_page = gelda_write_phy_reg_page_ga41;
  ops.set_page = gelda_set_page_ga35;
  ops.set_d0_lplu_state = gelda_set_lplu_state_vrklan;
  ops.set_d3_lplu_state = gelda_set_lplu_state_vrklan;
  hw->phy_id = 0;

  int result = gelda_init_phy_workarounds_vrklan(hw);
  if (result != GELDA_SUCCESS) return result;

  // The recovery's probe may have filled in the id already; then nothing more is read here.
  if (hw->phy_id == 0) {
    if (hw->mac_type == 22) {
      result = gelda_get_phy_id(hw);
      if (result != GELDA_SUCCESS) return result;
      // Type 22 is first read at the normal MDIO speed. An id of 0, or all ones with the four
      // revision bits masked off (0xFFFFFFF0), means that no PHY answered, and the read is
      // repeated in slow mode. The other types go to slow mode straight away.
      if (hw->phy_id == 0 || hw->phy_id == 0xFFFFFFF0u) {
        result = gelda_set_mdio_slow_mode_ga41(hw);
        if (result == GELDA_SUCCESS) result = gelda_get_phy_id(hw);
      }
    } else {
      result = gelda_set_mdio_slow_mode_ga41(hw);
      if (result == GELDA_SUCCESS) result = gelda_get_phy_id(hw);
    }
    if (result != GELDA_SUCCESS) return result;
  }

  hw->phy_type = gelda_get_phy_type_from_id(hw->phy_id);
  switch (hw->phy_type) {
    case GELDA_PHY_TYPE_GA41:
      ops.check_polarity = gelda_check_polarity_m88;
      ops.force_speed_duplex = gelda_phy_force_speed_duplex_m88;
      ops.get_cable_length = gelda_get_cable_length_m88;
      ops.get_info = gelda_get_phy_info_m88;
      break;
    case GELDA_PHY_TYPE_GA30_10:
    case GELDA_PHY_TYPE_GA30_11:
    case GELDA_PHY_TYPE_GA30_12:
      ops.check_polarity = gelda_check_polarity_ga30;
      ops.force_speed_duplex = gelda_phy_force_speed_duplex_ga30;
      ops.get_cable_length = gelda_get_cable_length_ga30;
      ops.get_info = gelda_get_phy_info_ga30;
      ops.commit = gelda_phy_sw_reset_generic;
      break;
    default:
      return GELDA_ERR_PHY;
  }
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Detection and recovery of the PHY                                        */
/* ------------------------------------------------------------------------ */

bool gelda_phy_is_accessible_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t id = 0;
  uint16_t high = 0xFFFF;
  uint16_t low = 0xFFFF;
  int result = GELDA_SUCCESS;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = ReadLocked(hw, kGeldaPhyId1, &high);
    // All ones is what an undriven MDIO bus reads as, so such a value counts as no answer even
    // though the read itself succeeded. Both halves of the id are then read again in the second
    // attempt.
    if (result != GELDA_SUCCESS || high == 0xFFFF) continue;
    result = ReadLocked(hw, kGeldaPhyId2, &low);
    if (result != GELDA_SUCCESS || low == 0xFFFF) continue;
    // The low four bits are the revision and are kept apart from the id. High 0x0154 and low
    // 0x00A3, for example, give the id 0x015400A0 and revision 3.
    id = static_cast<uint32_t>(high) << 16 | (low & 0xFFF0u);
    break;
  }

  bool checkSmbus = false;
  // With no id known yet, the one just read is adopted. Otherwise it has to match the known id, so
  // that a garbled answer does not pass for the PHY.
  if (hw->phy_id == 0 && id != 0) {
    hw->phy_id = id;
    hw->phy_revision = low & 0xFu;
    checkSmbus = true;
  } else if (id != 0 && hw->phy_id == id) {
    checkSmbus = true;
  }
  if (!checkSmbus) {
    if (hw->mac_type <= 23) {
      // Slow MDIO may bring the PHY back; the accessors take the PHY
      // themselves, so it is let go meanwhile.
      hw->phy_ops.release(hw);
      result = gelda_set_mdio_slow_mode_ga41(hw);
      if (result == GELDA_SUCCESS) result = gelda_get_phy_id(hw);
      // The answer is the id read's; the caller's release follows either way.
      (void)hw->phy_ops.acquire(hw);
      return result == GELDA_SUCCESS;
    }
    if (result != GELDA_SUCCESS) return false;
  } else if (hw->mac_type <= 23) {
    return true;
  }

  // Types 24-26: the PHY answers; leave the forced SMBus mode unless the
  // firmware runs.
  if (FirmwareValid(hw)) return true;
  // Runs only without valid firmware. The PHY's side of the SMBus setting is cleared before the
  // MAC's side, while the PHY can still be reached the way it was just probed.
  SetLockedBits(hw, kGeldaPhy6037, 0, 0x1);
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) & ~kGeldaCtrlExtForceSmbus);
  return true;
}

// Forces the PHY through a power cycle by its LANPHYPC line. It reports nothing, so the caller has
// to probe the PHY afterwards or go on to a reset.
void gelda_toggle_lanphypc_vrk_ha07(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaRegister3C);
  gelda_wr32(hw, kGeldaRegister3C, (value & ~(3u << 26)) | (2u << 26));
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  // The override bit hands the line to software, and the cleared value bit drives it low. The
  // flush makes sure that the write has reached the device before the 1 ms is counted; without it
  // the pulse could come out shorter.
  ctrl = (ctrl | kGeldaCtrlLanPhyPcOverride) & ~kGeldaCtrlLanPhyPcValue;
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  gelda_flush(hw);
  VekDelayMilliseconds(1);
  // Ending the override gives the line back to the hardware.
  gelda_wr32(hw, kGeldaCtrl, ctrl & ~kGeldaCtrlLanPhyPcOverride);
  gelda_flush(hw);
  if (IsType(hw, 24, 26)) {
    // Polls for the end of the cycle for at most 21 x 5 = 105 ms and then allows another 30 ms. A
    // timeout is not reported. The older types get no such polling, just a fixed 50 ms.
    for (int i = 0; i < 21; ++i) {
      VekDelayMilliseconds(5);
      if ((gelda_rd32(hw, kGeldaCtrlExt) & kGeldaCtrlExtLanPhyPcDone) != 0) break;
    }
    VekDelayMilliseconds(30);
  } else {
    VekDelayMilliseconds(50);
  }
}

// Brings the PHY to a state in which MDIO works, by the mildest means that does it: a plain probe,
// a probe with SMBus mode forced on the MAC, and last the LANPHYPC toggle. It then resets the PHY.
// It takes and releases the software flag itself, so the caller must not hold it.
GeldaStatus gelda_init_phy_workarounds_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t fwsm = gelda_rd32(hw, kGeldaFwsm);
  bool firmwareValid = (fwsm & kGeldaFwsmFirmwareValid) != 0;
  gelda_gate_hw_phy_config_tesk8lan(hw, true);

  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Failed to initialize PHY flow\n");
  } else {
    // The recovery falls through from the latest type down.
    bool reset = false;  // the PHY was let go: go on with the reset
    bool done = false;
    if (IsType(hw, 24, 26)) {
      if (gelda_phy_is_accessible_vrklan(hw)) {
        done = true;
      } else {
        // The PHY may be in SMBus mode while the MAC is not, and then the two cannot talk. Forcing
        // the MAC to the same mode gives the next probe a chance; the probe ends the forcing again
        // if it succeeds and no firmware runs.
        gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | kGeldaCtrlExtForceSmbus);
        VekDelayMilliseconds(50);
      }
    }
    // For type 23 this is the first probe, for types 24-26 the second, now with SMBus mode forced.
    if (!done && IsType(hw, 23, 26) && gelda_phy_is_accessible_vrklan(hw)) done = true;
    // With firmware running on type 22 the toggle is skipped and the flow goes straight to the
    // reset. The flag is released here, and reset tells the code below not to release it again.
    if (!done && hw->mac_type == 22 && firmwareValid) {
      hw->phy_ops.release(hw);
      reset = true;
      done = true;
    }
    // The toggle takes the PHY down for everyone, so it is not done against a block; the flow ends
    // with an error instead.
    if (!done && ResetBlocked(hw)) {
      GELDA_DEBUG("Required LANPHYPC toggle blocked by ORAK\n");
      result = GELDA_ERR_PHY;
      done = true;
    }
    if (!done) {
      gelda_toggle_lanphypc_vrk_ha07(hw);
      if (IsType(hw, 22, 23)) {
        hw->phy_ops.release(hw);
        // Types 22 and 23 are not probed after the toggle; the reset below follows directly.
        reset = true;
      } else if (!gelda_phy_is_accessible_vrklan(hw)) {
        // The PHY may have come out of the power cycle in normal MDIO mode, which the forced SMBus
        // mode on the MAC would miss. So the forcing is taken back before the last probe.
        gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) & ~kGeldaCtrlExtForceSmbus);
        if (!gelda_phy_is_accessible_vrklan(hw)) result = GELDA_ERR_PHY;
      }
    }

    if (!reset) {
      if (IsType(hw, 24, 26) && !firmwareValid) {
        VekDelayMilliseconds(1);
        uint16_t value = 0;
        // Bit 12 is cleared only if it was read as set, and a failed read is passed over. A failed
        // write does count: it becomes the result unless an earlier error is there, and then the
        // reset below is skipped.
        if (ReadLocked(hw, kGeldaEeeAdvertisement, &value) == GELDA_SUCCESS &&
            (value & (1u << 12)) != 0) {
          gelda_keep_first(&result, WriteLocked(hw, kGeldaEeeAdvertisement,
                                                static_cast<uint16_t>(value & ~(1u << 12))));
        }
      }
      hw->phy_ops.release(hw);
    }
    // By now the software flag has been released on each path through the recovery. After the
    // reset the block is checked once more, and that answer becomes the result.
    if (result == GELDA_SUCCESS && !ResetBlocked(hw)) {
      result = gelda_phy_hw_reset_generic(hw);
      if (result == GELDA_SUCCESS) result = hw->phy_ops.check_reset_block(hw);
    }
  }

  // Opens the gate again for type 23 without firmware, also when the recovery failed. The 10 ms
  // come first, to let the PHY settle before the hardware configures it.
  if (hw->mac_type == 23 && !firmwareValid) {
    VekDelayMilliseconds(10);
    gelda_gate_hw_phy_config_tesk8lan(hw, false);
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* PHY reset and the steps after it                                         */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_phy_hw_reset_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // The gate is closed before the reset so that the hardware does not start configuring the PHY
  // while the software steps run. gelda_post_phy_reset_tesk8lan opens it again when they are
  // through.
  if (hw->mac_type == 23 && !FirmwareValid(hw)) gelda_gate_hw_phy_config_tesk8lan(hw, true);
  int result = gelda_phy_hw_reset_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_post_phy_reset_tesk8lan(hw);
}

// Puts back what a PHY reset wipes, in a fixed order: the generation's workarounds, the
// configuration from the NVM, then the OEM bits, whose autonegotiation restart makes the new
// settings take effect. Call it without the software flag, as the steps take it themselves.
GeldaStatus gelda_post_phy_reset_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // A blocked reset is no error here: the steps are left out and the caller sees success.
  if (ResetBlocked(hw)) return GELDA_SUCCESS;
  VekDelayMilliseconds(10);

  int result = GELDA_SUCCESS;
  if (hw->mac_type == 22) {
    result = gelda_ga41_phy_workarounds_tesk8lan(hw);
  } else if (hw->mac_type == 23) {
    result = gelda_ga42_phy_workarounds_tesk8lan(hw);
  }
  if (result != GELDA_SUCCESS) return result;

  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_PHY_TUNING)) {
    result = gelda_ga41_phy_tuning_workaround_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
  }

  if (IsType(hw, 22, 26)) {
    uint16_t value = 0;
    // Best effort, the post-reset steps go on: a value that could not be read
    // is not written back (its other bits would go as 0), and the write's
    // answer plays no part.
    if (hw->phy_ops.read_reg(hw, kGeldaPhy6031, &value) == GELDA_SUCCESS) {
      (void)hw->phy_ops.write_reg(hw, kGeldaPhy6031, static_cast<uint16_t>(value & ~0x10u));
    }
  }

  result = gelda_sw_lcd_config_tesk8lan(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_oem_bits_config_tesk8lan(hw, true);
  if (hw->mac_type != 23) return result;

  // The gate opens only after the software configuration is finished; opened earlier, the hardware
  // could write the PHY at the same time.
  if (!FirmwareValid(hw)) {
    VekDelayMilliseconds(10);
    gelda_gate_hw_phy_config_tesk8lan(hw, false);
  }
  result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_emi_reg_locked(hw, kGeldaEmiBoost, 0x1387);
  hw->phy_ops.release(hw);
  return result;
}

GeldaStatus gelda_set_mdio_slow_mode_ga41(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = hw->phy_ops.read_reg(hw, kGeldaKmrnMode, &value);
  if (result != GELDA_SUCCESS) return result;
  return hw->phy_ops.write_reg(hw, kGeldaKmrnMode, static_cast<uint16_t>(value | kGeldaSlowMode));
}

GeldaStatus gelda_ga41_phy_workarounds_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 22) return GELDA_SUCCESS;
  GeldaPhyOps& ops = hw->phy_ops;
  int result = GELDA_SUCCESS;
  bool type10 = hw->phy_type == GELDA_PHY_TYPE_GA30_10;
  bool type9 = hw->phy_type == GELDA_PHY_TYPE_GA41;

  if (type10) {
    result = gelda_set_mdio_slow_mode_ga41(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  // Three revisions are tested in this function: revision_id is the MAC's, phy_revision the PHY's,
  // and here both have to match.
  bool earlyRevision =
      hw->revision_id == 2 && type10 && (hw->phy_revision == 2 || hw->phy_revision == 3);
  if (earlyRevision) {
    static const uint16_t kPairs[][2] = {
        {0x8823, 0x0018}, {0x8824, 0x0016}, {0x8825, 0x001A}, {0x888C, 0x0007}, {0x888D, 0x0007},
        {0x888E, 0x0007}, {0x8827, 0x0001}, {0x8835, 0x0001}, {0x8834, 0x0001}, {0x8833, 0x0002},
    };
    // Every pair is written whatever a write answers.
    for (const auto& pair : kPairs) {
      (void)ops.write_reg(hw, kGeldaEmiAddress, pair[0]);
      (void)ops.write_reg(hw, kGeldaEmiData, pair[1]);
    }
  }
  if ((type10 && (hw->phy_revision == 1 || hw->phy_revision == 2)) ||
      (type9 && hw->phy_revision == 1)) {
    result = ops.write_reg(hw, kGeldaPhy6039, 0x4431);
    if (result != GELDA_SUCCESS) return result;
    result = ops.write_reg(hw, kGeldaPhy6050, 0xA204);
    if (result != GELDA_SUCCESS) return result;
  }
  if (type9) {
    if (hw->revision_id <= 2) {
      result = ops.write_reg(hw, kGeldaPhy69, 0x66C0);
      if (result != GELDA_SUCCESS) return result;
      result = ops.write_reg(hw, kGeldaPhy5E, 0xFFFF);
      if (result != GELDA_SUCCESS) return result;
    }
    if (hw->phy_revision <= 1) {
      // Both steps are made whatever they answer; the workarounds go on.
      (void)gelda_phy_sw_reset_generic(hw);
      (void)ops.write_reg(hw, kGeldaPhyControl, 0x3140);
    }
  }
  if (earlyRevision) {
    for (int i = 0; i < 2; ++i) {
      result = ops.write_reg(hw, kGeldaOemBits, 0x0400);
      if (result != GELDA_SUCCESS) return result;
    }
  }

  result = ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  hw->phy_addr = 1;
  // Selects page 0 again by a raw MDIC write, since the workarounds above may have left the PHY on
  // another page. The flag is held because this write bypasses the accessors that would take it.
  result = gelda_write_phy_reg_mdic(hw, kGeldaPhyPageSelect, 0);
  ops.release(hw);
  if (result != GELDA_SUCCESS) return result;

  result = gelda_k1_gig_workaround_ga41(hw, true);
  if (result != GELDA_SUCCESS) return result;

  result = ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadLocked(hw, kGeldaPhy6031, &value);
  // Keeps the low byte and clears the high one: 0x1234 is written back as 0x0034. The three steps
  // share one hold of the flag, and each runs only if the one before succeeded.
  if (result == GELDA_SUCCESS) result = WriteLocked(hw, kGeldaPhy6031, value & 0x00FF);
  if (result == GELDA_SUCCESS) result = gelda_write_emi_reg_locked(hw, kGeldaEmiAfeTimer, 0x0034);
  ops.release(hw);
  return result;
}

GeldaStatus gelda_ga42_phy_workarounds_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 23) return GELDA_SUCCESS;
  // Slow mode comes before the flag is taken, because it uses the accessors that take the flag
  // themselves.
  int result = gelda_set_mdio_slow_mode_ga41(hw);
  if (result != GELDA_SUCCESS) return result;
  result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_emi_reg_locked(hw, kGeldaEmiMseThreshold, 0x0034);
  if (result == GELDA_SUCCESS)
    result = gelda_write_emi_reg_locked(hw, kGeldaEmiMseLinkDown, 0x0005);
  hw->phy_ops.release(hw);
  return result;
}

// Writes the same four values that the type 22 workarounds give to certain revisions, but here the
// device id alone decides, whatever the PHY's revision. It stops at the first failing write.
GeldaStatus gelda_ga41_phy_tuning_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  static const uint32_t kWrites[][2] = {{kGeldaPhy6039, 0x4431},
                                        {kGeldaPhy6050, 0xA204},
                                        {kGeldaPhy69, 0x66C0},
                                        {kGeldaPhy5E, 0xFFFF}};
  for (const auto& w : kWrites) {
    int result = hw->phy_ops.write_reg(hw, w[0], static_cast<uint16_t>(w[1]));
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_ga41_phy_powerdown_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA30_10 || hw->revision_id > 2) return GELDA_SUCCESS;
  return hw->phy_ops.write_reg(hw, kGeldaOemBits, 0x0444);
}

// Sets the two-bit field 0x0300 to 0x0200 and checks that it stuck, so 0x1357 becomes 0x1257. If
// the read-back differs, the PHY is reset and everything is done once more, the power control bits
// included. The second pass ends the work whatever it reads back; only a failed access gives an
// error.
GeldaStatus gelda_ga36_phy_powerdown_workaround_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_6) return GELDA_SUCCESS;
  for (int pass = 0; pass < 2; ++pass) {
    gelda_wr32(hw, kGeldaPhyPowerControl,
               gelda_rd32(hw, kGeldaPhyPowerControl) | kGeldaPhyPowerControlGbeDisable |
                   kGeldaPhyPowerControlGbeDisableNonD0);
    GeldaStatus result = GELDA_SUCCESS;
    if (hw->mac_type == 19) result = gelda_gig_downshift_workaround_tesk8lan(hw);
    uint16_t value = 0;
    if (result == GELDA_SUCCESS) result = hw->phy_ops.read_reg(hw, kGeldaPhy6112, &value);
    value = static_cast<uint16_t>((value & ~0x0300u) | 0x0200u);
    if (result == GELDA_SUCCESS) result = hw->phy_ops.write_reg(hw, kGeldaPhy6112, value);
    value = 0;
    if (result == GELDA_SUCCESS) result = hw->phy_ops.read_reg(hw, kGeldaPhy6112, &value);
    if (result != GELDA_SUCCESS) return result;
    if ((value & 0x0300) == 0x0200 || pass == 1) break;
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlPhyReset);
  }
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Software PHY configuration, OEM bits and SMBus address                   */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_write_smbus_addr(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t config = gelda_rd32(hw, kGeldaStrap);
  uint16_t value = 0;
  int result = ReadLocked(hw, kGeldaSmbusAddress, &value);
  if (result != GELDA_SUCCESS) return result;
  value = static_cast<uint16_t>((value & 0xFF80) | 0x0280 | ((config >> 17) & 0x7F));
  if (hw->phy_type == GELDA_PHY_TYPE_GA30_12) {
    uint32_t frequency = (config >> 12) & 3;
    if (frequency == 0) {
      GELDA_DEBUG("Unsupported SMB frequency in PHY\n");
    } else {
      // Strap frequencies 1 to 3 are stored as 0 to 2, with the low bit in bit 8 and the high bit
      // in bit 12. Strap value 3 becomes 2, so bit 12 is set and bit 8 clear. For strap value 0
      // both bits stay as they were read.
      uint32_t f = frequency - 1;
      value = static_cast<uint16_t>(value & ~((1u << 8) | (1u << 12)));
      value = static_cast<uint16_t>(value | (f & 1) << 8 | ((f >> 1) & 1) << 12);
    }
  }
  return WriteLocked(hw, kGeldaSmbusAddress, value);
}

// Copies the PHY register list from the NVM into the PHY. The flag is held over the whole list, so
// that nobody else moves the PHY between entries. Having nothing to do (another type,
// configuration not enabled, an empty list, or the hardware done already) counts as success.
GeldaStatus gelda_sw_lcd_config_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t enableBit;
  if (hw->mac_type == 19) {
    if (hw->phy_type != GELDA_PHY_TYPE_GA35_6) return GELDA_SUCCESS;
    enableBit = gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_SW_CONFIG_BIT)
                    ? kGeldaSwConfigEnableGa36
                    : kGeldaSwConfigEnable;
  } else if (IsType(hw, 22, 26)) {
    enableBit = kGeldaSwConfigEnable;
  } else {
    return GELDA_SUCCESS;
  }

  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  if ((gelda_rd32(hw, kGeldaRegister28) & enableBit) == 0) {
    hw->phy_ops.release(hw);
    return GELDA_SUCCESS;
  }

  uint32_t control = gelda_rd32(hw, kGeldaExtcnfCtrl);
  uint32_t entries = (gelda_rd32(hw, kGeldaExtcnfSize) >> 16) & 0xFF;
  // Only types up to 22 let the hardware's done bit replace the software's work; the later types
  // always go through the list.
  bool hardwareDid = hw->mac_type <= 22 && (control & kGeldaExtcnfCtrlHardwareDone) != 0;
  if (!hardwareDid && entries != 0) {
    if ((hw->mac_type == 22 && (control & kGeldaExtcnfCtrlOemWriteEnable) == 0) ||
        IsType(hw, 23, 26)) {
      result = gelda_write_smbus_addr(hw);
      if (result == GELDA_SUCCESS) {
        result = WriteLocked(hw, kGeldaPhyLedConfig,
                             static_cast<uint16_t>(gelda_rd32(hw, kGeldaLedControl)));
      }
    }
    // The pointer counts units of two words, the size of one entry: data first, address after it.
    // A pointer of 0x40 starts at word 0x80, and the next entry is at 0x82.
    uint32_t word = ((control >> 16) & 0xFFF) * 2;
    uint32_t page = 0;
    for (uint32_t i = 0; result == GELDA_SUCCESS && i < entries; ++i, word += 2) {
      uint16_t data = 0;
      uint16_t address = 0;
      result = hw->nvm_ops.read(hw, static_cast<uint16_t>(word), 1, &data);
      if (result != GELDA_SUCCESS) break;
      result = hw->nvm_ops.read(hw, static_cast<uint16_t>(word + 1), 1, &address);
      if (result != GELDA_SUCCESS) break;
      // A page select entry is not written to the PHY. Its data is remembered and combined with
      // the low five address bits of the entries that follow, until another such entry replaces
      // it.
      if (address == kGeldaPhyPageSelect) {
        page = data;
        continue;
      }
      result = WriteLocked(hw, (address & 0x1Fu) | page, data);
    }
  }
  hw->phy_ops.release(hw);
  return result;
}

// Carries the MAC's power settings over to the PHY's OEM bits, which the PHY itself goes by. The
// settings are read from the register, so a caller that changes them must write that register
// first, as the suspend path does.
GeldaStatus gelda_oem_bits_config_tesk8lan(GeldaHw* hw, bool d0_state) {
  GELDA_ENTRY();
  if (hw->mac_type <= 21) return GELDA_SUCCESS;
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;

  bool skip = (hw->mac_type == 22 &&
               (gelda_rd32(hw, kGeldaExtcnfCtrl) & kGeldaExtcnfCtrlOemWriteEnable) != 0) ||
              (gelda_rd32(hw, kGeldaRegister28) & kGeldaSwConfigEnable) == 0;
  if (skip) {
    hw->phy_ops.release(hw);
    return GELDA_SUCCESS;
  }

  uint32_t power = gelda_rd32(hw, kGeldaPhyPowerControl);
  uint16_t oem = 0;
  result = ReadLocked(hw, kGeldaOemBits, &oem);
  if (result != GELDA_SUCCESS) {
    hw->phy_ops.release(hw);
    return result;
  }
  // Both bits are cleared first, so that a setting the MAC no longer asks for disappears from the
  // PHY too.
  oem = static_cast<uint16_t>(oem & ~(kGeldaOemGbeDisable | kGeldaOemLplu));
  if (d0_state) {
    if ((power & kGeldaPhyPowerControlGbeDisableNonD0) != 0) oem |= kGeldaOemGbeDisable;
    if ((power & kGeldaPhyPowerControlD0Lplu) != 0) oem |= kGeldaOemLplu;
  } else {
    // Outside D0 either of the two bits is enough: a restriction that holds in D0 holds in the
    // lower power states as well.
    if ((power & (kGeldaPhyPowerControlGbeDisable | kGeldaPhyPowerControlGbeDisableNonD0)) != 0)
      oem |= kGeldaOemGbeDisable;
    if ((power & (kGeldaPhyPowerControlD0Lplu | kGeldaPhyPowerControlD3Lplu)) != 0)
      oem |= kGeldaOemLplu;
  }
  // New OEM bits take effect through a restart of autonegotiation. It is left out while resets are
  // blocked, and on type 22 on the way out of D0.
  if ((d0_state || hw->mac_type != 22) && !ResetBlocked(hw)) oem |= kGeldaOemRestartAutoneg;
  result = WriteLocked(hw, kGeldaOemBits, oem);
  hw->phy_ops.release(hw);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Configuration done and power-down                                        */
/* ------------------------------------------------------------------------ */

void gelda_lan_init_done_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  bool done = false;
  for (int i = 0; i < 1500; ++i) {
    done = (gelda_rd32(hw, kGeldaStatus) & kGeldaStatusLanInitDone) != 0;
    if (done) break;
    VekDelayMicroseconds(100);
  }
  if (!done) GELDA_DEBUG("LAN_INIT_DONE not set, increase timeout\n");
  gelda_wr32(hw, kGeldaStatus, gelda_rd32(hw, kGeldaStatus) & ~kGeldaStatusLanInitDone);
}

GeldaStatus gelda_get_cfg_done_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // The set-up goes on; the generic step only waits.
  (void)gelda_get_cfg_done_generic(hw);
  if (IsType(hw, 21, 26)) {
    gelda_lan_init_done_tesk8lan(hw);
  } else if (gelda_get_auto_rd_done_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Auto Read Done did not complete\n");
  }

  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  if ((status & kGeldaStatusPhyResetAsserted) != 0) {
    // Cleared so that a later reset can be told from this one. Finding it unset is only logged.
    gelda_wr32(hw, kGeldaStatus, status & ~kGeldaStatusPhyResetAsserted);
  } else {
    GELDA_DEBUG("PHY Reset Asserted not set - needs delay\n");
  }

  // On types 19 and 20 the PHY gets its init script from software when the EEPROM auto-load bit is
  // off. Every other type needs a valid NVM bank instead, and without one this is the only step
  // here that makes the function fail.
  if (IsType(hw, 19, 20)) {
    if ((gelda_rd32(hw, kGeldaEec) & kGeldaEecAutoLoad) == 0 &&
        hw->phy_type == GELDA_PHY_TYPE_GA35_6) {
      (void)gelda_phy_init_script_ga36(hw);  // always succeeds: it carries on past its writes
    }
  } else {
    uint32_t bank = 0;
    if (gelda_valid_nvm_bank_detect_tesk8lan(hw, &bank) != GELDA_SUCCESS) {
      GELDA_DEBUG("EEPROM not present\n");
      return GELDA_ERR_CONFIG;
    }
  }
  return GELDA_SUCCESS;
}

void gelda_power_down_phy_copper_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  // The PHY stays powered while management uses it or a reset is blocked, as the firmware would
  // lose its link.
  if (hw->mac_ops.check_mng_mode(hw) || ResetBlocked(hw)) return;
  gelda_power_down_phy_copper(hw);
}

/* ------------------------------------------------------------------------ */
/* Suspend and resume                                                       */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_suspend_workarounds_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaPhyPowerControl) | kGeldaPhyPowerControlGbeDisableNonD0;

  if (hw->phy_type == GELDA_PHY_TYPE_GA30_12) {
    if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_HA07_LOW_POWER) || IsType(hw, 25, 26)) {
      gelda_wr32(hw, kGeldaEec, gelda_rd32(hw, kGeldaEec) & ~(1u << 8));
    }
    // If the flag cannot be had, these PHY adjustments are left out and the suspend goes on
    // without them.
    if (hw->phy_ops.acquire(hw) == GELDA_SUCCESS) {
      uint16_t partner = 0;
      if (gelda_read_emi_reg_locked(hw, kGeldaEmiLinkPartnerEee, &partner) == GELDA_SUCCESS) {
        // All three must agree on 100 Mb/s: the partner's ability, our own, and the advertised
        // modes. The low-power link-up bits are then dropped from value, which has to happen
        // before it is written below.
        if ((partner & 0x2) != 0 && (hw->dev_spec.tesk8lan.eee_lp_ability & 0x2) != 0 &&
            (hw->autoneg_advertised & GELDA_ADVERTISE_100_FULL) != 0) {
          SetLockedBits(hw, kGeldaPhy6092, 1u << 11, 0);
          value &= ~(kGeldaPhyPowerControlD0Lplu | kGeldaPhyPowerControlD3Lplu);
        }
        if (!FirmwareValid(hw)) {
          SetLockedBits(hw, kGeldaPhyPage800Reg70, 1u << 7, 0);
          SetLockedBits(hw, kGeldaPhy603C, 1u << 12, 0);
          SetLockedBits(hw, kGeldaPhy609A, 0, 1u << 4);
        }
        SetLockedBits(hw, kGeldaPhy609D, 1u << 1, 0);
      }
      hw->phy_ops.release(hw);
    }
  }

  // Must come before the OEM bits step, which reads this register back to decide what to give the
  // PHY.
  gelda_wr32(hw, kGeldaPhyPowerControl, value);
  // The suspend goes on past a failing step; the first failure is the answer.
  GeldaStatus first = GELDA_SUCCESS;
  if (hw->mac_type == 19) gelda_keep_first(&first, gelda_gig_downshift_workaround_tesk8lan(hw));
  if (IsType(hw, 22, 26)) {
    gelda_keep_first(&first, gelda_oem_bits_config_tesk8lan(hw, false));
    if (hw->mac_type == 22) gelda_keep_first(&first, gelda_phy_hw_reset_generic(hw));
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
    // Done last, because on type 22 the PHY reset just above could undo an earlier write. An error
    // from a step before it takes precedence in the answer.
    result = gelda_write_smbus_addr(hw);
    hw->phy_ops.release(hw);
    return first != GELDA_SUCCESS ? first : result;
  }
  return first;
}

// Recovers the PHY first, as it may have lost its state or stopped answering during suspend, and
// then takes back PHY settings made by gelda_suspend_workarounds_tesk8lan. Types up to 22 need
// none of it.
GeldaStatus gelda_resume_workarounds_vrklan(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type <= 22) return GELDA_SUCCESS;
  int result = gelda_init_phy_workarounds_vrklan(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Failed to init PHY flow ret_val=%d\n", result);
    return result;
  }
  if (hw->phy_type != GELDA_PHY_TYPE_GA30_12) return GELDA_SUCCESS;
  result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Failed to setup uKAB\n");
    return result;
  }
  // Takes back bit 11, which the suspend sets when both link ends support the low-power mode.
  // Clearing it when it was not set does no harm.
  SetLockedBits(hw, kGeldaPhy6092, 0, 1u << 11);
  uint16_t value = 0;
  GeldaStatus first = GELDA_SUCCESS;
  if (!FirmwareValid(hw)) {
    // The reverse of the suspend's change to this register: bit 4 was cleared there and is set
    // again here. A failed read ends the resume, so the flag has to be released on this way out
    // too.
    result = ReadLocked(hw, kGeldaPhy609A, &value);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error %d in resume workarounds\n", result);
      hw->phy_ops.release(hw);
      return result;
    }
    // The resume goes on past a failing write; the first failure is the answer.
    gelda_keep_first(&first,
                     WriteLocked(hw, kGeldaPhy609A, static_cast<uint16_t>(value | (1u << 4))));
    gelda_keep_first(&first, WriteLocked(hw, kGeldaPhyPage800Reg70, 0));
  }
  result = ReadLocked(hw, kGeldaPhy609D, &value);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Error %d in resume workarounds\n", result);
  } else {
    gelda_keep_first(&first,
                     WriteLocked(hw, kGeldaPhy609D, static_cast<uint16_t>(value & ~(1u << 1))));
  }
  hw->phy_ops.release(hw);
  // A failed write recorded earlier is reported before a failed read of the last register.
  return first != GELDA_SUCCESS ? first : result;
}
