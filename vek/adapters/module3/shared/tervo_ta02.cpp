// The ta02 generation: media and link capabilities, the protected access to
// the auto-negotiation control register, link start and set-up with the
// Velmar speed downshift and the multispeed-fiber laser, SFP module set-up,
// I2C with bus arbitration, the analog window, EEPROM reads, the
// protected-block table, reset and start.

#include "vek/adapters/module3/shared/tervo_hw.h"

// Rows and TERVO_TA02_PROTECTED_ROWS must change together: extra rows do not compile, while
// missing ones become zero-filled entries that tervo_get_protected_blocks_ta02 copies and passes
// to the table walk as well. The last field starts as nullptr in every row.
const TervoProtectedBlock Global_TervoTa02ProtectedBlocks[TERVO_TA02_PROTECTED_ROWS] = {
    {0x0007, 0x0008, 1, 1, 1, 0x0100, nullptr}, {0x0008, 0x0008, 1, 1, 1, 0x0100, nullptr},
    {0x0009, 0x0001, 1, 1, 3, 0xFFFF, nullptr}, {0x000A, 0x0001, 1, 1, 3, 0xFFFF, nullptr},
    {0x0009, 0x0200, 1, 0, 0, 0xFFFF, nullptr}, {0x000A, 0x0200, 1, 0, 0, 0xFFFF, nullptr},
    {0x0017, 0x0080, 1, 0, 0, 0xFFFF, nullptr}, {0x0028, 0x0800, 1, 0, 6, 0xFFFF, nullptr},
    {0x0027, 0x0400, 1, 0, 8, 0xFFFF, nullptr}, {0x0030, 0x0040, 0, 0, 7, 0xFFFF, nullptr},
    {0x0037, 0x0002, 1, 0, 6, 0xFFFF, nullptr}, {0x0038, 0x0020, 0, 0, 1, 0x0003, nullptr},
    {0x0006, 0x0100, 1, 7, 1, 0x2700, nullptr}, {0x0006, 0x0020, 1, 17, 3, 0xFFFF, nullptr},
    {0x0020, 0x1000, 1, 0, 0, 0xFFFF, nullptr},
};

namespace {

// Expects a value already masked with TERVO_AUTOC_LMS_MASK; raw AUTOC contents would fail the
// comparisons as soon as another bit is set.
bool AutonegMode(uint32_t lms) {
  return lms == TERVO_TA02_AUTOC_LMS_KX4_KX || lms == TERVO_TA02_AUTOC_LMS_KR_KX4_KX ||
         lms == TERVO_TA02_AUTOC_LMS_FULL;
}

// Waits for the auto-negotiation completed bit of LINKS.
TervoStatus WaitAutoneg(TervoHw* hw, const char* name) {
  // 45 polls 100 ms apart give negotiation about 4.5 seconds. The bit is tested before the first
  // delay, so a link that has already negotiated returns at once.
  for (int i = 0; i < 45; ++i) {
    if (tervo_read_reg(hw, TERVO_LINKS) & 0x80000000) return TERVO_SUCCESS;
    VekDelayMilliseconds(100);
  }
  TERVO_DEBUG(name, "Autoneg did not complete.\n");
  return TERVO_ERR_AUTONEG_NOT_COMPLETE;
}

TervoStatus ReadWord(TervoHw* hw, uint16_t word, uint16_t* value) {
  return tervo_read_eeprom(hw, word, value);
}

// Both an all-zero and an all-ones word count as "no pointer", so the pointer chains below stop
// there instead of reading at a meaningless offset.
bool ValidPointer(uint16_t value) { return value != 0x0000 && value != 0xFFFF; }

}  // namespace

// Tries the generic PHY probe first and falls back to probing a pluggable module, except on copper
// media, where the probe's error is final.
TervoStatus tervo_identify_phy_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_identify_phy_ta02");
  int32_t status = tervo_identify_phy_generic(hw);
  if (status != TERVO_SUCCESS) {
    if (tervo_media_type_now(hw) == TERVO_MEDIA_COPPER) return status;
    status = tervo_identify_module_generic(hw);
  }
  // Finding nothing is not an error here: the type becomes TERVO_PHY_NONE and the call succeeds,
  // even if the module probe returned a failure.
  if (hw->phy.type == TERVO_PHY_UNKNOWN) {
    hw->phy.type = TERVO_PHY_NONE;
    return TERVO_SUCCESS;
  }
  if (hw->phy.type == TERVO_PHY_SFP_UNSUPPORTED) return TERVO_ERR_SFP_NOT_SUPPORTED;
  return status;
}

// An already identified copper PHY decides the answer; otherwise the device ID does. The result
// can therefore change once identification has filled in phy.type.
uint32_t tervo_get_media_type_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_get_media_type_ta02");
  switch (hw->phy.type) {
    case TERVO_PHY_TNX:
    case TERVO_PHY_GENERIC_10G:
    case TERVO_PHY_COPPER_OTHER:
      return TERVO_MEDIA_COPPER;
    default:
      break;
  }
  // This is a lasting side effect of a getter: the flag set here widens the speeds in
  // tervo_get_link_capabilities_ta02 and affects how tervo_reset_hw_ta02 restores the link mode.
  // Nothing here clears it.
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_MULTISPEED_FIBER)) hw->phy.multispeed_fiber = 1;
  return tervo_device_media(hw->device_id, TERVO_MAC_TA02, TERVO_MAC_TA02);
}

// Checks run from most to least specific: a fixed link, then a 1G module, then the link mode field
// of AUTOC. The first two return early, so the multispeed addition at the end cannot widen them.
TervoStatus tervo_get_link_capabilities_ta02(TervoHw* hw, uint32_t* speed, bool* autoneg) {
  TERVO_ENTER("tervo_get_link_capabilities_ta02");
  if (hw->mac.fixed_link) {
    *speed = TERVO_LINK_SPEED_1GB_FULL;
    *autoneg = false;
    return TERVO_SUCCESS;
  }
  // Relies on the enumerators from TERVO_SFP_1G_CU_CORE0 to TERVO_SFP_1G_LX_CORE1 being contiguous
  // and all 1G types; a new type placed between them would be reported as 1G too.
  if (hw->phy.sfp_type >= TERVO_SFP_1G_CU_CORE0 && hw->phy.sfp_type <= TERVO_SFP_1G_LX_CORE1) {
    *speed = TERVO_LINK_SPEED_1GB_FULL;
    *autoneg = true;
    return TERVO_SUCCESS;
  }
  // The saved value is preferred because tervo_setup_mac_link_ta02 may have narrowed the live
  // register. Reading that back would make a temporary speed restriction look like a hardware
  // limit.
  uint32_t autoc =
      hw->mac.orig_link_settings_stored ? hw->mac.orig_autoc : tervo_read_reg(hw, TERVO_AUTOC);
  switch (autoc & TERVO_AUTOC_LMS_MASK) {
    case TERVO_AUTOC_LMS_1G_NO_AN:
      *speed = TERVO_LINK_SPEED_1GB_FULL;
      *autoneg = false;
      break;
    case TERVO_AUTOC_LMS_10G_NO_AN:
      *speed = TERVO_LINK_SPEED_10GB_FULL;
      *autoneg = false;
      break;
    case TERVO_AUTOC_LMS_1G_AN:
      *speed = TERVO_LINK_SPEED_1GB_FULL;
      *autoneg = true;
      break;
    case TERVO_TA02_AUTOC_LMS_10G_SERIAL:
      *speed = TERVO_LINK_SPEED_10GB_FULL;
      *autoneg = false;
      break;
    case TERVO_TA02_AUTOC_LMS_KX4_KX:
    case TERVO_TA02_AUTOC_LMS_KR_KX4_KX:
      *speed = TERVO_LINK_SPEED_UNKNOWN;
      // KR and KX4 both stand for 10G and KX for 1G. With KR and KX set, for example, the result
      // is 10G plus 1G; with none set it stays TERVO_LINK_SPEED_UNKNOWN.
      if (autoc & (TERVO_TA02_AUTOC_KR | TERVO_TA02_AUTOC_KX4))
        *speed |= TERVO_LINK_SPEED_10GB_FULL;
      if (autoc & TERVO_TA02_AUTOC_KX) *speed |= TERVO_LINK_SPEED_1GB_FULL;
      *autoneg = true;
      break;
    case TERVO_TA02_AUTOC_LMS_SGMII:
      *speed = TERVO_LINK_SPEED_1GB_FULL | TERVO_LINK_SPEED_100_FULL;
      *autoneg = false;
      break;
    // Works like the backplane case above, except that 100 Mb/s is reported even when no ability
    // bit is set.
    default:  // 0xE000
      *speed = TERVO_LINK_SPEED_100_FULL;
      if (autoc & (TERVO_TA02_AUTOC_KR | TERVO_TA02_AUTOC_KX4))
        *speed |= TERVO_LINK_SPEED_10GB_FULL;
      if (autoc & TERVO_TA02_AUTOC_KX) *speed |= TERVO_LINK_SPEED_1GB_FULL;
      *autoneg = true;
      break;
  }
  // Both rates are added whatever the current mode says, since such a port can be switched between
  // them. Negotiation is reported except on QSFP fiber.
  if (hw->phy.multispeed_fiber) {
    *speed |= TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL;
    *autoneg = tervo_media_type_now(hw) != TERVO_MEDIA_FIBER_QSFP;
  }
  return TERVO_SUCCESS;
}

uint64_t tervo_get_supported_physical_layer_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_get_supported_physical_layer_ta02");
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  uint32_t autoc2 = tervo_read_reg(hw, TERVO_AUTOC2);
  // Identification may update phy.type, so it has to run before the switch below. Its result is
  // ignored; a failed probe just leaves the decision to whatever type is recorded.
  if (hw->phy.ops.identify != nullptr) (void)hw->phy.ops.identify(hw);
  uint64_t layer = 0;
  switch (hw->phy.type) {
    case TERVO_PHY_TNX:
    case TERVO_PHY_GENERIC_10G:
    case TERVO_PHY_COPPER_OTHER: {
      uint16_t ability = 0;
      (void)tervo_read_phy_reg(hw, 11, TERVO_MDIO_PMA_PMD_DEV, &ability);
      // Each ability bit maps to one layer bit and several may be set: an ability of 0x24 has 0x4
      // and 0x20 set and gives layer 0x3.
      if (ability & 0x4) layer |= 0x1;
      if (ability & 0x20) layer |= 0x2;
      if (ability & 0x80) layer |= 0x4;
      return layer;
    }
    default:
      break;
  }
  switch (autoc & TERVO_AUTOC_LMS_MASK) {
    case TERVO_AUTOC_LMS_1G_NO_AN:
    case TERVO_AUTOC_LMS_1G_AN:
      // Without the FLU bit, the answer depends on the plugged module rather than on the MAC mode.
      return (autoc & TERVO_AUTOC_FLU) ? 0x600 : tervo_get_supported_phy_sfp_layer_generic(hw);
    case TERVO_AUTOC_LMS_10G_NO_AN:
      // Bits 7 and 8 of AUTOC select the layer: 0x100 in AUTOC shifts down to 0x2 and returns
      // 0x100, while 0x080 shifts to 0x1 and returns 0x80.
      switch ((autoc >> 7) & 0x3) {
        case 0x2:
          return 0x100;
        case 0x1:
          return 0x80;
        case 0x0:
          return 0x1000;
        default:
          return 0;
      }
    case TERVO_TA02_AUTOC_LMS_KX4_KX:
    case TERVO_TA02_AUTOC_LMS_KR_KX4_KX:
      if (autoc & TERVO_TA02_AUTOC_KX) layer |= 0x200;
      if (autoc & TERVO_TA02_AUTOC_KX4) layer |= 0x80;
      if (autoc & TERVO_TA02_AUTOC_KR) layer |= 0x800;
      return layer;
    case TERVO_TA02_AUTOC_LMS_10G_SERIAL:
      return (autoc2 & TERVO_AUTOC2_SERIAL_MASK) != 0
                 ? tervo_get_supported_phy_sfp_layer_generic(hw)
                 : 0x800;
    default:
      return 0;
  }
}

// Follows two EEPROM pointers to a flag in bit 15. If word 15 holds 0x0100, word 0x0102 holds
// 0x0200 and word 0x0201 holds 0x8000, the result is true. A failed read or an unset pointer
// counts as not enabled, and callers then access AUTOC without the semaphore.
bool tervo_verify_lesm_fw_enabled_ta02(TervoHw* hw) {
  uint16_t p = 0, q = 0, word = 0;
  if (ReadWord(hw, 15, &p) != TERVO_SUCCESS || !ValidPointer(p)) return false;
  if (ReadWord(hw, static_cast<uint16_t>(p + 2), &q) != TERVO_SUCCESS || !ValidPointer(q))
    return false;
  if (ReadWord(hw, static_cast<uint16_t>(q + 1), &word) != TERVO_SUCCESS) return false;
  return (word & 0x8000) != 0;
}

// On success with the firmware enabled, the semaphore is still held when this returns. Pass the
// reported locked value to prot_autoc_write_ta02, which releases it after its write, so that read,
// change and write form one protected step.
TervoStatus prot_autoc_read_ta02(TervoHw* hw, bool* locked, uint32_t* value) {
  *locked = false;
  if (tervo_verify_lesm_fw_enabled_ta02(hw)) {
    if (tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM) != TERVO_SUCCESS)
      return TERVO_ERR_SWFW_SYNC;
    *locked = true;
  }
  *value = tervo_read_reg(hw, TERVO_AUTOC);
  return TERVO_SUCCESS;
}

TervoStatus prot_autoc_write_ta02(TervoHw* hw, uint32_t value, bool locked) {
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  bool held = locked;
  // Takes the semaphore only if the caller does not hold it already and the firmware shares the
  // register. Calling with locked false while holding it would try to acquire it twice.
  if (!held && tervo_verify_lesm_fw_enabled_ta02(hw)) {
    if (tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM) != TERVO_SUCCESS)
      return TERVO_ERR_SWFW_SYNC;
    held = true;
  }
  tervo_write_reg(hw, TERVO_AUTOC, value);
  // The pipeline reset reads AUTOC back, so the new value must be written first. The semaphore is
  // released only after the reset, which writes AUTOC twice more.
  int32_t status = tervo_reset_pipeline_ta02(hw);
  if (held) tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  return status;
}

// Takes no lock itself: prot_autoc_write_ta02 and tervo_start_mac_link_ta02 acquire the semaphore
// around it when the firmware is enabled.
TervoStatus tervo_reset_pipeline_ta02(TervoHw* hw) {
  static const char* const kName = "tervo_reset_pipeline_ta02";
  TERVO_ENTER(kName);
  uint32_t autoc2 = tervo_read_reg(hw, TERVO_AUTOC2);
  // The link-down bits are cleared and flushed before negotiation is restarted below.
  if (autoc2 & TERVO_AUTOC2_LINK_DOWN_MASK) {
    tervo_write_reg(hw, TERVO_AUTOC2, autoc2 & ~TERVO_AUTOC2_LINK_DOWN_MASK);
    tervo_write_flush(hw);
  }
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC) | TERVO_AUTOC_AN_RESTART;
  // Flips one link mode bit along with the restart request, so the hardware sees a mode change.
  // The intended value is kept in autoc and written back below.
  tervo_write_reg(hw, TERVO_AUTOC, autoc ^ 0x8000);
  bool ready = false;
  for (int i = 0; i < 10; ++i) {
    VekDelayMilliseconds(4);
    // Waits for any bit of this field to become non-zero, for at most ten rounds of 4 ms, or about
    // 40 ms.
    if (tervo_read_reg(hw, 0x042B0) & 0xF0000) {
      ready = true;
      break;
    }
  }
  int32_t status = TERVO_SUCCESS;
  if (!ready) {
    TERVO_DEBUG(kName, "auto negotiation not completed\n");
    status = TERVO_ERR_RESET_FAILED;
  }
  // Runs after a timeout too; otherwise AUTOC would be left with the flipped mode bit.
  tervo_write_reg(hw, TERVO_AUTOC, autoc);
  tervo_write_flush(hw);
  return status;
}

// Restarts the link with the configuration already in AUTOC. The outcome of the pipeline reset is
// dropped, so an error here means either that the semaphore was not obtained or that the requested
// wait for negotiation ran out.
TervoStatus tervo_start_mac_link_ta02(TervoHw* hw, bool waitForAutoneg) {
  static const char* const kName = "tervo_start_mac_link_ta02";
  TERVO_ENTER(kName);
  int32_t status = TERVO_SUCCESS;
  if (tervo_verify_lesm_fw_enabled_ta02(hw)) {
    status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
    if (status != TERVO_SUCCESS) return status;
    (void)tervo_reset_pipeline_ta02(hw);
    tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  } else {
    (void)tervo_reset_pipeline_ta02(hw);
  }
  if (waitForAutoneg && AutonegMode(tervo_read_reg(hw, TERVO_AUTOC) & TERVO_AUTOC_LMS_MASK))
    status = WaitAutoneg(hw, kName);
  VekDelayMilliseconds(50);
  return status;
}

// Turns a speed request into a new AUTOC value and writes it through the prot_autoc_write hook
// only if it differs from the current one. Unsupported speeds are masked off first, and a request
// with nothing left fails with TERVO_ERR_LINK_SETUP.
TervoStatus tervo_setup_mac_link_ta02(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  static const char* const kName = "tervo_setup_mac_link_ta02";
  TERVO_ENTER(kName);
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  uint32_t autoc2 = tervo_read_reg(hw, TERVO_AUTOC2);
  uint32_t capabilities = 0;
  bool autoneg = false;
  int32_t status = hw->mac.ops.get_link_capabilities != nullptr
                       ? hw->mac.ops.get_link_capabilities(hw, &capabilities, &autoneg)
                       : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) return status;
  speed &= capabilities;
  if (speed == TERVO_LINK_SPEED_UNKNOWN) return TERVO_ERR_LINK_SETUP;
  // Says which 10G lanes the port started with. The live AUTOC cannot, because an earlier 1G-only
  // request may have cleared KX4 and KR.
  uint32_t reference = hw->mac.orig_link_settings_stored ? hw->mac.orig_autoc : autoc;
  uint32_t lms = autoc & TERVO_AUTOC_LMS_MASK;
  uint32_t updated = autoc;
  if (AutonegMode(lms)) {
    // All three abilities are rebuilt from the request. Asking for 1G alone leaves just KX, and a
    // later 10G request gets KX4 and KR back from reference.
    updated &= ~(TERVO_TA02_AUTOC_KX4 | TERVO_TA02_AUTOC_KX | TERVO_TA02_AUTOC_KR);
    if (speed & TERVO_LINK_SPEED_10GB_FULL) {
      if (reference & TERVO_TA02_AUTOC_KX4) updated |= TERVO_TA02_AUTOC_KX4;
      // tervo_setup_mac_link_velmar sets smart_speed_active to keep KR out of the advertisement
      // while KX4 and KX stay available.
      if ((reference & TERVO_TA02_AUTOC_KR) && !hw->phy.smart_speed_active)
        updated |= TERVO_TA02_AUTOC_KR;
    }
    if (speed & TERVO_LINK_SPEED_1GB_FULL) updated |= TERVO_TA02_AUTOC_KX;
  } else if ((autoc & TERVO_AUTOC_FLU) || lms == TERVO_AUTOC_LMS_10G_NO_AN ||
             lms == TERVO_TA02_AUTOC_LMS_10G_SERIAL || lms == TERVO_TA02_AUTOC_LMS_SGMII) {
    // The single change made from these modes is 10G serial over SFI down to 1G; the others keep
    // their configuration and report success.
    if (speed == TERVO_LINK_SPEED_1GB_FULL && lms == TERVO_TA02_AUTOC_LMS_10G_SERIAL &&
        !(autoc & TERVO_AUTOC_FLU) && (autoc2 & TERVO_AUTOC2_SERIAL_MASK) == TERVO_AUTOC2_SFI) {
      updated &= ~TERVO_AUTOC_LMS_MASK;
      // With neither condition true the mode field stays zero, which is 1G without negotiation.
      if (autoneg || hw->phy.type == TERVO_PHY_QSFP_OWN) updated |= TERVO_AUTOC_LMS_1G_AN;
    } else {
      return TERVO_SUCCESS;
    }
  } else {
    // 0x0000 and 0x4000 without bit 9.
    if (speed == TERVO_LINK_SPEED_10GB_FULL &&
        (autoc2 & TERVO_AUTOC2_SERIAL_MASK) == TERVO_AUTOC2_SFI) {
      // The opposite switch: a 1G mode on an SFI port moves up to 10G serial. Example: mode 0x0000
      // with a 10G-only request gets the 10G serial mode, while a request for both speeds changes
      // nothing.
      updated = (updated & ~TERVO_AUTOC_LMS_MASK) | TERVO_TA02_AUTOC_LMS_10G_SERIAL;
    } else {
      return TERVO_SUCCESS;
    }
  }
  // Skipping an identical write matters because prot_autoc_write_ta02 would restart the pipeline
  // and disturb a working link.
  if (updated == autoc) return TERVO_SUCCESS;
  status = hw->mac.ops.prot_autoc_write != nullptr
               ? hw->mac.ops.prot_autoc_write(hw, updated, false)
               : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) return status;
  // Testing the old mode is enough: the negotiating branch changes ability bits only, and the
  // other branches neither start from nor move to a negotiating mode.
  if (waitForAutoneg && AutonegMode(lms)) status = WaitAutoneg(hw, kName);
  VekDelayMilliseconds(50);
  return status;
}

// Tries the full advertisement three times, then once without KR, and finally restores the full
// advertisement if that did not help either. Having no link after all attempts is not an error in
// itself.
TervoStatus tervo_setup_mac_link_velmar(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  static const char* const kName = "tervo_setup_mac_link_velmar";
  TERVO_ENTER(kName);
  // Read before any set-up call, because the downshift test further down needs the abilities as
  // they were on entry.
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  hw->phy.autoneg_advertised =
      speed & (TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL | TERVO_LINK_SPEED_100_FULL);
  // A downshift that worked earlier leaves this flag set, so each new request has to clear it to
  // offer KR again.
  hw->phy.smart_speed_active = 0;
  uint32_t linkSpeed = 0;
  bool up = false;
  int32_t status = TERVO_SUCCESS;
  for (int round = 0; round < 3; ++round) {
    status = tervo_setup_mac_link_ta02(hw, speed, waitForAutoneg);
    if (status != TERVO_SUCCESS) goto out;
    // Five polls 100 ms apart allow about half a second per round for the link to appear.
    for (int i = 0; i < 5; ++i) {
      VekDelayMilliseconds(100);
      status = tervo_check_link(hw, &linkSpeed, &up, false);
      if (status != TERVO_SUCCESS) goto out;
      if (up) goto out;
    }
  }
  // Dropping KR helps only if KR was enabled and KX4 or KX remains as an alternative; otherwise
  // there is nothing to fall back to.
  if ((autoc & TERVO_TA02_AUTOC_KR) == 0 ||
      (autoc & (TERVO_TA02_AUTOC_KX4 | TERVO_TA02_AUTOC_KX)) == 0)
    return TERVO_SUCCESS;
  hw->phy.smart_speed_active = 1;
  status = tervo_setup_mac_link_ta02(hw, speed, waitForAutoneg);
  if (status != TERVO_SUCCESS) goto out;
  for (int i = 0; i < 6; ++i) {
    VekDelayMilliseconds(100);
    status = tervo_check_link(hw, &linkSpeed, &up, false);
    if (status != TERVO_SUCCESS) goto out;
    if (up) goto out;
  }
  // The fallback gave no link either, so KR is advertised again. This last set-up is not polled;
  // only its status is returned.
  hw->phy.smart_speed_active = 0;
  status = tervo_setup_mac_link_ta02(hw, speed, waitForAutoneg);
out:
  if (up && linkSpeed == TERVO_LINK_SPEED_1GB_FULL)
    TERVO_DEBUG(kName, "Velmar has downgraded the link speed from the maximum advertised\n");
  return status;
}

// The MAC link is restarted even if the PHY set-up failed, but the caller gets the PHY's status
// alone.
TervoStatus tervo_setup_copper_link_ta02(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_copper_link_ta02");
  int32_t status = hw->phy.ops.setup_link_speed != nullptr
                       ? hw->phy.ops.setup_link_speed(hw, speed, waitForAutoneg)
                       : TERVO_NOT_IMPLEMENTED;
  (void)tervo_start_mac_link_ta02(hw, waitForAutoneg);
  return status;
}

// Setting bit 3 of ESDP turns the transmit laser off, and tervo_enable_tx_laser_multispeed_fiber
// clears the same bit. The flush pushes the write out so that the delay counts from the actual
// change.
void tervo_disable_tx_laser_multispeed_fiber(TervoHw* hw) {
  if (tervo_check_reset_blocked(hw)) return;
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) | 0x8);
  tervo_write_flush(hw);
  VekDelayMicroseconds(100);
}

void tervo_enable_tx_laser_multispeed_fiber(TervoHw* hw) {
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) & ~0x8u);
  tervo_write_flush(hw);
  VekDelayMilliseconds(100);
}

// Switches the laser off and on once per request. tervo_start_hw_ta02 sets flap_pending, and
// clearing it here makes repeated calls do nothing until the next start.
void tervo_flap_tx_laser_multispeed_fiber(TervoHw* hw) {
  TERVO_ENTER("tervo_flap_tx_laser_multispeed_fiber");
  if (tervo_check_reset_blocked(hw)) return;
  if (!hw->mac.flap_pending) return;
  tervo_disable_tx_laser_multispeed_fiber(hw);
  tervo_enable_tx_laser_multispeed_fiber(hw);
  hw->mac.flap_pending = 0;
}

void tervo_set_hard_rate_select_speed(TervoHw* hw, uint32_t speed) {
  static const char* const kName = "tervo_set_hard_rate_select_speed";
  uint32_t esdp = tervo_read_reg(hw, TERVO_ESDP);
  switch (speed) {
    case TERVO_LINK_SPEED_1GB_FULL:
      // Bit 5 carries the rate, low for 1G and high for 10G, while bit 13 is set in both cases.
      // Any other speed, including a combination of the two, returns without touching the
      // register.
      esdp &= ~0x20u;
      esdp |= 0x2000;
      break;
    case TERVO_LINK_SPEED_10GB_FULL:
      esdp |= 0x20 | 0x2000;
      break;
    default:
      TERVO_DEBUG(kName, "Invalid fixed module speed\n");
      return;
  }
  tervo_write_reg(hw, TERVO_ESDP, esdp);
  tervo_write_flush(hw);
}

TervoStatus tervo_setup_sfp_modules_ta02(TervoHw* hw) {
  static const char* const kName = "tervo_setup_sfp_modules_ta02";
  TERVO_ENTER(kName);
  // An unidentified module has no set-up data to look for, so this is a successful no-op.
  if (hw->phy.sfp_type == TERVO_SFP_UNKNOWN) return TERVO_SUCCESS;
  tervo_init_mac_link_ops_ta02(hw);
  // tervo_reset_hw_ta02 checks this hook after running the SFP set-up, so clearing it makes that
  // reset skip the PHY step.
  hw->phy.ops.reset = nullptr;
  uint16_t listOffset = 0, dataOffset = 0;
  int32_t status = tervo_get_sfp_init_sequence_offsets(hw, &listOffset, &dataOffset);
  if (status == TERVO_ERR_SFP_NO_INIT_SEQ_PRESENT) return TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) return status;
  if (tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM) != TERVO_SUCCESS)
    return TERVO_ERR_SWFW_SYNC;
  // The values start one word after dataOffset and run up to a 0xFFFF terminator. Each word is
  // written to CORECTL in order while the semaphore is held.
  uint16_t offset = static_cast<uint16_t>(dataOffset + 1);
  for (;;) {
    uint16_t word = 0;
    if (tervo_read_eeprom(hw, offset, &word) != TERVO_SUCCESS) {
      // Every exit from the loop has to give the semaphore back, the failed read included.
      tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
      VekDelayMilliseconds(hw->eeprom.semaphore_delay);
      TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
      return TERVO_ERR_PHY;
    }
    if (word == 0xFFFF) break;
    tervo_write_reg(hw, TERVO_CORECTL, word);
    tervo_write_flush(hw);
    ++offset;
  }
  // Released before AUTOC is written, because the prot_autoc_write hook is called with locked
  // false and may acquire the same semaphore itself.
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  VekDelayMilliseconds(hw->eeprom.semaphore_delay);
  // Starts from the saved AUTOC and replaces only the mode field. This relies on
  // tervo_reset_hw_ta02 having stored orig_autoc at an earlier point.
  uint32_t autoc = (hw->mac.orig_autoc & ~TERVO_AUTOC_LMS_MASK) | TERVO_TA02_AUTOC_LMS_10G_SERIAL;
  status = hw->mac.ops.prot_autoc_write != nullptr ? hw->mac.ops.prot_autoc_write(hw, autoc, false)
                                                   : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "sfp module setup not complete\n");
    return TERVO_ERR_SFP_SETUP_NOT_COMPLETE;
  }
  return TERVO_SUCCESS;
}

// On a shared bus, the driver requests access with ESDP bit 0 and waits for the grant in bit 1; a
// private bus needs no arbitration and goes straight to the generic read.
TervoStatus tervo_read_i2c_byte_ta02(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t* data) {
  static const char* const kName = "tervo_read_i2c_byte_ta02";
  if (!hw->phy.qsfp_shared_i2c_bus) return tervo_read_i2c_byte_generic(hw, offset, address, data);
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) | 0x1);
  tervo_write_flush(hw);
  bool granted = false;
  // 200 polls 5 ms apart wait up to about one second for the grant.
  for (int i = 0; i < 200; ++i) {
    if (tervo_read_reg(hw, TERVO_ESDP) & 0x2) {
      granted = true;
      break;
    }
    VekDelayMilliseconds(5);
  }
  int32_t status;
  if (granted) {
    status = tervo_read_i2c_byte_generic(hw, offset, address, data);
  } else {
    TERVO_DEBUG(kName, "Driver can't access resource, acquiring I2C bus timeout.\n");
    status = TERVO_ERR_I2C;
  }
  // The request is withdrawn after a timeout as well; leaving it set would keep asking for a bus
  // this call no longer uses.
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) & ~0x1u);
  tervo_write_flush(hw);
  return status;
}

// Uses the same request, grant and release sequence as the read, so any change to the arbitration
// belongs in both.
TervoStatus tervo_write_i2c_byte_ta02(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t data) {
  static const char* const kName = "tervo_write_i2c_byte_ta02";
  if (!hw->phy.qsfp_shared_i2c_bus) return tervo_write_i2c_byte_generic(hw, offset, address, data);
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) | 0x1);
  tervo_write_flush(hw);
  bool granted = false;
  for (int i = 0; i < 200; ++i) {
    if (tervo_read_reg(hw, TERVO_ESDP) & 0x2) {
      granted = true;
      break;
    }
    VekDelayMilliseconds(5);
  }
  int32_t status;
  if (granted) {
    status = tervo_write_i2c_byte_generic(hw, offset, address, data);
  } else {
    TERVO_DEBUG(kName, "Driver can't access resource, acquiring I2C bus timeout.\n");
    status = TERVO_ERR_I2C;
  }
  // Dropped only once the transfer is over, since the grant covers the whole byte write.
  tervo_write_reg(hw, TERVO_ESDP, tervo_read_reg(hw, TERVO_ESDP) & ~0x1u);
  tervo_write_flush(hw);
  return status;
}

TervoStatus tervo_write_analog_reg8_ta02(TervoHw* hw, uint32_t reg, uint8_t value) {
  // Register number and value share one word: register 0x12 with value 0x34 is written as 0x1234.
  tervo_write_reg(hw, TERVO_CORECTL, reg * 256 + value);
  tervo_write_flush(hw);
  VekDelayMicroseconds(10);
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_analog_reg8_ta02(TervoHw* hw, uint32_t reg, uint8_t* value) {
  // Bit 16 marks the command as a read. Register 0x12 is sent as 0x11200, and after the delay the
  // low byte of the same register holds the result.
  tervo_write_reg(hw, TERVO_CORECTL, reg * 256 + 0x10000);
  tervo_write_flush(hw);
  VekDelayMicroseconds(10);
  *value = static_cast<uint8_t>(tervo_read_reg(hw, TERVO_CORECTL) & 0xFF);
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_eeprom_ta02(TervoHw* hw, uint16_t offset, uint16_t* data) {
  TERVO_ENTER("tervo_read_eeprom_ta02");
  // The EERD path is limited to word offsets up to 0x3FFF; higher offsets and other EEPROM types
  // use bit-banging.
  if (hw->eeprom.type == TERVO_EEPROM_SPI && offset <= 0x3FFF)
    return tervo_read_eerd_generic(hw, offset, data);
  return tervo_read_eeprom_bit_bang_generic(hw, offset, data);
}

TervoStatus tervo_read_eeprom_buffer_ta02(TervoHw* hw, uint16_t offset, uint16_t words,
                                          uint16_t* data) {
  TERVO_ENTER("tervo_read_eeprom_buffer_ta02");
  // The last word must fit as well: 16 words from 0x3FF0 end at 0x3FFF and use EERD, while 17
  // would reach 0x4000 and are bit-banged. Checking for zero first keeps the subtraction from
  // naming a word before the range.
  if (hw->eeprom.type == TERVO_EEPROM_SPI && words != 0 &&
      static_cast<uint32_t>(offset) + words - 1 <= 0x3FFF)
    return tervo_read_eerd_buffer_generic(hw, offset, words, data);
  return tervo_read_eeprom_buffer_bit_bang_generic(hw, offset, words, data);
}

TervoStatus tervo_get_protected_blocks_ta02(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords) {
  TERVO_ENTER("tervo_get_protected_blocks_ta02");
  if (count == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  // Every walk gets its own copy: the walk writes the computed sizes into it.
  TervoProtectedBlock table[TERVO_TA02_PROTECTED_ROWS];
  for (int i = 0; i < TERVO_TA02_PROTECTED_ROWS; ++i) table[i] = Global_TervoTa02ProtectedBlocks[i];
  return tervo_get_protected_blocks_from_table(hw, table, TERVO_TA02_PROTECTED_ROWS, rows, count,
                                               kindMask, image, imageWords);
}

// Stops the security receive path while the receiver is switched and starts it again afterwards.
// Only bit 0 of rxctrl is used, to choose between enabling and disabling.
TervoStatus tervo_enable_rx_dma_ta02(TervoHw* hw, uint32_t rxctrl) {
  TERVO_ENTER("tervo_enable_rx_dma_ta02");
  (void)tervo_disable_sec_rx_path(hw);
  if (rxctrl & 0x1)
    tervo_enable_rx(hw);
  else
    tervo_disable_rx(hw);
  (void)tervo_enable_sec_rx_path(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_start_hw_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_ta02");
  int32_t status = tervo_start_hw_generic(hw);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_start_hw_gen2(hw);
  // Requests one laser flap after a completed start; a failed start leaves the flag as it was.
  if (status == TERVO_SUCCESS) hw->mac.flap_pending = 1;
  return status;
}

TervoStatus tervo_start_hw_rev_0_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_rev_0_ta02");
  hw->phy.media_type = tervo_get_media_type(hw);
  (void)tervo_identify_phy(hw);
  (void)tervo_init_rx_addrs(hw);
  (void)tervo_clear_vfta(hw);
  (void)tervo_clear_hw_cntrs(hw);
  tervo_write_reg(hw, TERVO_CTRL_EXT, tervo_read_reg(hw, TERVO_CTRL_EXT) | 0x10000);
  tervo_write_flush(hw);
  tervo_write_reg(hw, 0x02F08, 0);
  tervo_write_flush(hw);
  // The queue number is written first so that the zero that follows applies to that queue.
  // Swapping the two writes would clear the previously selected queue instead.
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i) {
    tervo_write_reg(hw, 0x04904, i);
    tervo_write_reg(hw, 0x04984, 0);
  }
  tervo_write_flush(hw);
  // Read, modify and write, so the other bits of the configuration word survive.
  tervo_write_pci_cfg_word(hw, 0xC8,
                           static_cast<uint16_t>(tervo_read_pci_cfg_word(hw, 0xC8) | 0x5));
  hw->adapter_stopped = 0;
  return TERVO_SUCCESS;
}

// Stops the adapter, prepares the PHY and module, resets the MAC, then restores the saved link
// settings and rebuilds the address state. A reset timeout is remembered in status, but the
// remaining steps still run.
TervoStatus tervo_reset_hw_ta02(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_ta02";
  TERVO_ENTER(kName);
  int32_t status =
      hw->mac.ops.stop_adapter != nullptr ? hw->mac.ops.stop_adapter(hw) : TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) return status;
  tervo_clear_tx_pending(hw);
  status = hw->phy.ops.init != nullptr ? hw->phy.ops.init(hw) : TERVO_SUCCESS;
  // The set-up runs once per request. It has to come before the PHY reset below because
  // tervo_setup_sfp_modules_ta02 may remove that hook.
  if (hw->phy.sfp_setup_needed) {
    status = hw->mac.ops.setup_sfp != nullptr ? hw->mac.ops.setup_sfp(hw) : TERVO_SUCCESS;
    hw->phy.sfp_setup_needed = 0;
  }
  if (!hw->phy.reset_disable && hw->phy.ops.reset != nullptr) (void)hw->phy.ops.reset(hw);
  // Captured ahead of the reset, since the mode in use at this point may be needed when the
  // original settings are restored.
  uint32_t before = tervo_read_reg(hw, TERVO_AUTOC);
  for (;;) {
    uint32_t bit = TERVO_CTRL_RST_BIT3;
    // Without an explicit request the reset type follows the link: BIT26 while it is up, BIT3 when
    // it is down. An explicit request always uses BIT3.
    if (!hw->phy.reset_requested) {
      uint32_t speed = 0;
      bool up = false;
      if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
      bit = up ? TERVO_CTRL_RST_BIT26 : TERVO_CTRL_RST_BIT3;
    }
    tervo_write_reg(hw, TERVO_CTRL, tervo_read_reg(hw, TERVO_CTRL) | bit);
    tervo_write_flush(hw);
    bool done = false;
    for (int i = 0; i < 10; ++i) {
      VekDelayMicroseconds(1);
      if ((tervo_read_reg(hw, TERVO_CTRL) & TERVO_CTRL_RST_MASK) == 0) {
        done = true;
        break;
      }
    }
    if (!done) {
      TERVO_DEBUG(kName, "Reset polling failed to complete.\n");
      status = TERVO_ERR_RESET_FAILED;
    }
    VekDelayMilliseconds(50);
    // Bit 0 of tx_pending asks for a second reset. It is cleared before repeating so that the next
    // pass can leave the loop.
    if ((hw->mac.tx_pending & 0x1) == 0) break;
    hw->mac.tx_pending &= static_cast<uint8_t>(~0x1);
  }
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  uint32_t autoc2 = tervo_read_reg(hw, TERVO_AUTOC2);
  if (autoc2 & TERVO_AUTOC2_LINK_DOWN_MASK) {
    autoc2 &= ~TERVO_AUTOC2_LINK_DOWN_MASK;
    tervo_write_reg(hw, TERVO_AUTOC2, autoc2);
    tervo_write_flush(hw);
  }
  // The first reset records the link settings as the reference; later resets restore them. The
  // link-down bits were removed from autoc2 above, so they never become part of that reference.
  if (!hw->mac.orig_link_settings_stored) {
    hw->mac.orig_autoc = autoc;
    hw->mac.orig_autoc2 = autoc2;
    hw->mac.orig_link_settings_stored = 1;
  } else {
    // With management enabled on a multispeed port, the mode that was active before the reset
    // replaces the saved one, so the restore below does not switch the link to another speed.
    if (hw->phy.multispeed_fiber && tervo_mng_enabled(hw))
      hw->mac.orig_autoc =
          (hw->mac.orig_autoc & ~TERVO_AUTOC_LMS_MASK) | (before & TERVO_AUTOC_LMS_MASK);
    if (autoc != hw->mac.orig_autoc) {
      int32_t written = hw->mac.ops.prot_autoc_write != nullptr
                            ? hw->mac.ops.prot_autoc_write(hw, hw->mac.orig_autoc, false)
                            : TERVO_SUCCESS;
      if (written != TERVO_SUCCESS) return written;
    }
    // Only the upper half is restored. With 0x00030000 saved and 0x0000ABCD in the register,
    // 0x0003ABCD is written.
    if ((autoc2 & 0xFFFF0000) != (hw->mac.orig_autoc2 & 0xFFFF0000)) {
      autoc2 = (hw->mac.orig_autoc2 & 0xFFFF0000) | (autoc2 & 0xFFFF);
      tervo_write_reg(hw, TERVO_AUTOC2, autoc2);
    }
  }
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.perm_addr);
  // Set back to the full count on every reset; otherwise the decrement below would take away one
  // more entry each time.
  hw->mac.num_rar_entries = 128;
  (void)tervo_init_rx_addrs(hw);
  (void)tervo_get_san_mac_addr(hw, hw->mac.san_addr);
  // A valid SAN address takes the last receive address entry. Of 128 entries, index 127 is
  // reserved and the count drops to 127, which keeps ordinary addresses out of it.
  if (tervo_validate_mac_addr(hw->mac.san_addr) == TERVO_SUCCESS) {
    hw->mac.san_mac_rar_index = static_cast<uint8_t>(hw->mac.num_rar_entries - 1);
    (void)tervo_set_rar(hw, hw->mac.san_mac_rar_index, hw->mac.san_addr, 0, 0x80000000);
    (void)tervo_clear_tornu(hw, hw->mac.san_mac_rar_index, 0xFFFFFFFF);
    hw->mac.num_rar_entries--;
  }
  (void)tervo_get_wwn_prefix(hw, &hw->mac.wwnn_prefix, &hw->mac.wwpn_prefix);
  return status;
}

void tervo_stop_mac_link_on_d3_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_stop_mac_link_on_d3_ta02");
  uint16_t word = 0;
  (void)ReadWord(hw, 1, &word);
  // The link is forced down only if no management firmware needs it and bit 1 of EEPROM word 1
  // allows it.
  if (!tervo_mng_present(hw) && (word & 0x2)) {
    tervo_write_reg(hw, TERVO_AUTOC2, tervo_read_reg(hw, TERVO_AUTOC2) | 0x50000000);
  }
}

// Only fiber ports are checked, based on the cached media type, so phy.media_type must be filled
// in first; any other value passes without an EEPROM read.
TervoStatus tervo_verify_fw_version_ta02(TervoHw* hw) {
  static const char* const kName = "tervo_verify_fw_version_ta02";
  if (hw->phy.media_type != TERVO_MEDIA_FIBER) return TERVO_SUCCESS;
  uint16_t p = 0, q = 0, version = 0;
  if (ReadWord(hw, 15, &p) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", 15);
    return TERVO_ERR_EEPROM_VERSION;
  }
  if (!ValidPointer(p)) return TERVO_ERR_EEPROM_VERSION;
  // Same chain as in tervo_verify_lesm_fw_enabled_ta02 but with other offsets: word 15 gives p,
  // word p + 4 gives q, and word q + 7 holds the version. Here a broken chain is an error, not a
  // "no".
  if (ReadWord(hw, static_cast<uint16_t>(p + 4), &q) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", p + 4);
    return TERVO_ERR_EEPROM_VERSION;
  }
  if (!ValidPointer(q)) return TERVO_ERR_EEPROM_VERSION;
  if (ReadWord(hw, static_cast<uint16_t>(q + 7), &version) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", q + 7);
    return TERVO_ERR_EEPROM_VERSION;
  }
  // Version 6 is the lowest accepted; 5 is rejected.
  return version > 5 ? TERVO_SUCCESS : TERVO_ERR_EEPROM_VERSION;
}
