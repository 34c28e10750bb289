// The ta04 generation: the software/firmware synchronisation with its
// register semaphore, the flash update that commits the shadow RAM, the
// EEPROM parameters, word access and checksum, the protected-block table,
// the thermal readings, the LED blink, start and reset.

#include "vek/adapters/module3/shared/tervo_hw.h"

// Arbitrates access to one controller generation's shared hardware and uses that arbitration for
// EEPROM work and reset. Locking has two layers: a short register semaphore guards a change to the
// SW_FW_SYNC register, and the bits set there then mark longer ownership of a resource. EEPROM
// word access takes the EEPROM bit through the function pointers in hw->mac.ops, calls a generic
// helper and gives the bit back. The checksum code holds that bit across its whole sequence and
// therefore uses the generic helpers directly. Reset takes the PHY bits the same way, then
// rebuilds the address entries and the thermal flag that the sensor functions test.
const TervoProtectedBlock Global_TervoTa04ProtectedBlocks[TERVO_TA04_PROTECTED_ROWS] = {
    {0x0007, 0x0008, 1, 1, 1, 0x0100, nullptr},  {0x0008, 0x0008, 1, 1, 1, 0x0100, nullptr},
    {0x0009, 0x0001, 1, 1, 3, 0xFFFF, nullptr},  {0x000A, 0x0001, 1, 1, 3, 0xFFFF, nullptr},
    {0x0009, 0x0200, 1, 0, 0, 0xFFFF, nullptr},  {0x000A, 0x0200, 1, 0, 0, 0xFFFF, nullptr},
    {0x0017, 0x0080, 1, 0, 0, 0xFFFF, nullptr},  {0x0028, 0x0800, 1, 0, 6, 0xFFFF, nullptr},
    {0x0027, 0x0400, 1, 0, 8, 0xFFFF, nullptr},  {0x0030, 0x0040, 0, 0, 2, 0xFFFF, nullptr},
    {0x0033, 0x0040, 0, 0, 3, 0xFFFF, nullptr},  {0x0037, 0x0002, 1, 0, 6, 0xFFFF, nullptr},
    {0x0038, 0x0020, 0, 0, 1, 0x0003, nullptr},  {0x0006, 0x0100, 1, 7, 1, 0x2000, nullptr},
    {0x0000, 0x0100, 0, 0, 1, 0x0700, nullptr},  {0x0004, 0x0010, 0, 0, 1, 0xFFFF, nullptr},
    {0x000F, 0x0010, 0, 0, 1, 0xFFFF, nullptr},  {0x0005, 0x0010, 0, 0, 1, 0xFFFF, nullptr},
    {0x0006, 0x0020, 1, 17, 3, 0xFFFF, nullptr}, {0x0020, 0x1000, 1, 0, 0, 0xFFFF, nullptr},
};

namespace {

uint32_t Swsm(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_SWSM); }
uint32_t SwFwSync(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_SW_FW_SYNC); }
uint32_t Eec(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_EEC); }

}  // namespace

// Keeps bits 0-3 and 10-12 of a request; other bits are dropped without an error, so a mask of
// 0x0010 yields 0 and claims nothing.
uint32_t tervo_swfw_software_bits_Ta04(uint32_t mask) { return mask & 0x1C0F; }

// Maps a request to the bits that show the firmware holding the same resources. Bits 0-3 move up
// by five, bits 11-12 by two, and bit 0 also brings in 0x10. A mask of 0x1 gives 0x30, and 0x1801
// gives 0x6030. Bit 10 has no firmware counterpart.
uint32_t tervo_swfw_firmware_bits_Ta04(uint32_t mask) {
  uint32_t bits = ((mask & 0x1800) << 2) | ((mask & 0xF) << 5);
  if (mask & 0x1) bits |= 0x10;
  return bits;
}

uint32_t tervo_get_media_type_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_get_media_type_Ta04");
  (void)hw;
  return TERVO_MEDIA_COPPER;
}

uint64_t tervo_get_supported_physical_layer_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_get_supported_physical_layer_Ta04");
  // Starts at zero so that a missing read_reg op yields an empty layer mask. The three ability
  // bits are translated one by one: 0x24 becomes 0x3 and 0xA4 becomes 0x7.
  uint16_t ability = 0;
  if (hw->phy.ops.read_reg != nullptr) (void)hw->phy.ops.read_reg(hw, 11, 1, &ability);
  uint64_t layer = 0;
  if (ability & 0x4) layer |= 0x1;
  if (ability & 0x20) layer |= 0x2;
  if (ability & 0x80) layer |= 0x4;
  return layer;
}

TervoStatus tervo_setup_mac_link_Ta04(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_mac_link_Ta04");
  // Link set-up is left entirely to the PHY op; no MAC register is touched here.
  return hw->phy.ops.setup_link_speed != nullptr
             ? hw->phy.ops.setup_link_speed(hw, speed, waitForAutoneg)
             : TERVO_NOT_IMPLEMENTED;
}

TervoStatus tervo_get_link_capabilities_Ta04(TervoHw* hw, uint32_t* speed, bool* autoneg) {
  TERVO_ENTER("tervo_get_link_capabilities_Ta04");
  // A fixed link has its answer ready and skips the generic copper query. Both paths return
  // success, so callers have to look at the outputs rather than the status.
  if (hw->mac.fixed_link) {
    *speed = TERVO_LINK_SPEED_1GB_FULL;
    *autoneg = false;
    return TERVO_SUCCESS;
  }
  (void)tervo_get_copper_link_capabilities_generic(hw, speed, autoneg);
  return TERVO_SUCCESS;
}

namespace {

// 0: go on; otherwise the result.
TervoStatus ThermalPreconditions(TervoHw* hw) {
  // The type test comes first and short-circuits, so STATUS is not read on types below TA04.
  if (hw->mac.type < TERVO_MAC_TA04 || (tervo_read_reg(hw, TERVO_STATUS) & 0x4))
    return TERVO_NOT_IMPLEMENTED;
  // tervo_reset_hw_Ta04 raises this flag when bit 0 of FWSM is set, so a reset normally has to
  // come before any thermal call.
  if (!hw->mac.thermal_sensor_enabled) return TERVO_ERR_NO_THERMAL;
  return TERVO_SUCCESS;
}

TervoStatus ReadPhy(TervoHw* hw, uint32_t reg, uint16_t* value) {
  return hw->phy.ops.read_reg != nullptr
             ? hw->phy.ops.read_reg(hw, reg, TERVO_MDIO_VENDOR_DEV, value)
             : TERVO_NOT_IMPLEMENTED;
}

}  // namespace

TervoStatus tervo_init_thermal_sensor_thresh_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_init_thermal_sensor_thresh_Ta04");
  // Clearing comes before the checks, so a failed init leaves zero thresholds behind and not the
  // values of an earlier run. The last temperature is wiped as well.
  hw->mac.thermal_sensor_data = TervoThermalSensorData{};
  int32_t status = ThermalPreconditions(hw);
  if (status != TERVO_SUCCESS) return status;
  // Both words are read before either is stored; a failure of the second read therefore cannot
  // leave one threshold set and the other zero.
  uint16_t caution = 0, maximum = 0;
  status = ReadPhy(hw, 0xC421, &caution);
  if (status != TERVO_SUCCESS) return status;
  status = ReadPhy(hw, 0xC423, &maximum);
  if (status != TERVO_SUCCESS) return status;
  TervoThermalSensor& sensor = hw->mac.thermal_sensor_data.sensor[0];
  sensor.location = 1;
  // The reading sits in the high byte and the low byte is discarded: 0x5A80 becomes 0x5A, or 90.
  sensor.caution_thresh = static_cast<uint8_t>(caution >> 8);
  sensor.max_op_thresh = static_cast<uint8_t>(maximum >> 8);
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_thermal_sensor_data_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_get_thermal_sensor_data_Ta04");
  int32_t status = ThermalPreconditions(hw);
  if (status != TERVO_SUCCESS) return status;
  uint16_t temperature = 0;
  status = ReadPhy(hw, 0xC820, &temperature);
  if (status != TERVO_SUCCESS) return status;
  // Only the temperature changes here. The thresholds stay as the init function left them, and
  // after a failed read the previous temperature remains in place.
  hw->mac.thermal_sensor_data.sensor[0].temp = static_cast<uint8_t>(temperature >> 8);
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_eeprom_params_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_init_eeprom_params_Ta04";
  TERVO_ENTER(kName);
  TervoEepromInfo* e = &hw->eeprom;
  // The type doubles as the "already done" mark: once it is set, later calls return without
  // reading the register again.
  if (e->type != TERVO_EEPROM_UNINITIALIZED) return TERVO_SUCCESS;
  e->semaphore_delay = 10;
  e->type = TERVO_EEPROM_FLASH;
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  // The size field is an exponent offset by 6: a field of 2 gives 1 << 8 = 256 words, and 8 gives
  // 16384. The result fits 16 bits up to a field of 9. The checksum calculation uses word_size as
  // its upper bound for pointers and sections.
  e->word_size =
      static_cast<uint16_t>(1u << (((eec & TERVO_EEC_SIZE_MASK) >> TERVO_EEC_SIZE_SHIFT) + 6));
  TERVO_DEBUG(kName, "Eeprom params: type = %d, size = %d\n", e->type, e->word_size);
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_protected_blocks_Ta04(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords) {
  TERVO_ENTER("tervo_get_protected_blocks_Ta04");
  if (count == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  // The helper gets a copy of the const rows on the stack, so the shared table keeps its values
  // from one call to the next.
  TervoProtectedBlock table[TERVO_TA04_PROTECTED_ROWS];
  for (int i = 0; i < TERVO_TA04_PROTECTED_ROWS; ++i) table[i] = Global_TervoTa04ProtectedBlocks[i];
  return tervo_get_protected_blocks_from_table(hw, table, TERVO_TA04_PROTECTED_ROWS, rows, count,
                                               kindMask, image, imageWords);
}

TervoStatus tervo_blink_led_start_Ta04(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_blink_led_start_Ta04");
  // Each LED owns eight bits of the 32-bit LEDCTL. An index of 4 would shift by 32, which is
  // undefined for this type, so the check must stay ahead of the shifts.
  if (index > 3) return TERVO_ERR_PARAM;
  uint32_t speed = 0;
  bool up = false;
  // Without a check_link op, up stays false and the port is treated as having no link. Register
  // 0x04330 is changed only in that case; with a link up it is left alone.
  if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
  if (!up) tervo_write_reg(hw, 0x04330, tervo_read_reg(hw, 0x04330) | 0x70001);
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  // Replaces the low four bits of the LED's byte with 0 and sets its 0x80 bit. For index 2 that
  // clears 0xF0000 and sets 0x800000, leaving the other LEDs untouched.
  led &= ~(0xFu << (8 * index));
  led |= 0x80u << (8 * index);
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_blink_led_stop_Ta04(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_blink_led_stop_Ta04");
  if (index > 3) return TERVO_ERR_PARAM;
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  // Clears what the start function set and puts the value 4 in the low four bits: index 1 clears
  // 0x8F00 and sets 0x400. The setting from before the blink is not remembered, so an LED that was
  // configured differently ends up with 4.
  led &= ~((0xFu | 0x80u) << (8 * index));
  led |= 0x4u << (8 * index);
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  // The bits are cleared without asking whether the start function had to set them, as no record
  // of that is kept.
  tervo_write_reg(hw, 0x04330, tervo_read_reg(hw, 0x04330) & ~0x70001u);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Semaphores                                                               */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_get_swfw_sync_semaphore(TervoHw* hw) {
  static const char* const kName = "tervo_get_swfw_sync_semaphore";
  TERVO_ENTER(kName);
  // First stage, skipped when reg_5010_writable is set. No write claims the bit: reading it as
  // clear counts as the grant, and the release function clears it again. The wait is bounded at
  // 2000 x 50 us, about 100 ms.
  if (!hw->mac.reg_5010_writable) {
    bool taken = false;
    for (int i = 0; i < 2000; ++i) {
      // A register that reads all ones is never free.
      uint32_t swsm = tervo_read_reg(hw, Swsm(hw));
      if (swsm == TERVO_REG_GONE) break;
      if ((swsm & 0x1) == 0) {
        taken = true;
        break;
      }
      VekDelayMicroseconds(50);
    }
    if (!taken) {
      TERVO_DEBUG(kName, "Software semaphore SMBI between device drivers not granted.\n\n");
      return TERVO_ERR_EEPROM;
    }
  }
  // Second stage, with the same 100 ms bound. Its bit lives in the same register as the resource
  // bits, so holding it is what makes a read-modify-write of those bits exclusive.
  for (int i = 0; i < 2000; ++i) {
    uint32_t sync = tervo_read_reg(hw, SwFwSync(hw));
    if (sync == TERVO_REG_GONE) break;
    if ((sync & TERVO_SW_FW_SYNC_REG_SM) == 0) return TERVO_SUCCESS;
    VekDelayMicroseconds(50);
  }
  TERVO_DEBUG(kName, "REGSMP Software NVM semaphore not granted.\n\n");
  // The first stage may already be held at this point; releasing it here means a caller that gets
  // an error holds neither stage.
  tervo_release_swfw_sync_semaphore(hw);
  return TERVO_ERR_EEPROM;
}

void tervo_release_swfw_sync_semaphore(TervoHw* hw) {
  TERVO_ENTER("tervo_release_swfw_sync_semaphore");
  // Releases in the reverse order of taking, second stage before first. The register is read again
  // and only one bit is masked out, because the resource bits beside it have to survive.
  tervo_write_reg(hw, SwFwSync(hw), tervo_read_reg(hw, SwFwSync(hw)) & ~TERVO_SW_FW_SYNC_REG_SM);
  if (!hw->mac.reg_5010_writable)
    tervo_write_reg(hw, Swsm(hw), tervo_read_reg(hw, Swsm(hw)) & ~0x1u);
  tervo_write_flush(hw);
}

TervoStatus tervo_acquire_swfw_sync_Ta04(TervoHw* hw, uint32_t mask) {
  static const char* const kName = "tervo_acquire_swfw_sync_Ta04";
  TERVO_ENTER(kName);
  // A claim needs both sets of bits to be clear but writes only the software set. For mask 0x1 the
  // test covers 0x1 and 0x30, and 0x1 is written.
  uint32_t software = tervo_swfw_software_bits_Ta04(mask);
  uint32_t firmware = tervo_swfw_firmware_bits_Ta04(mask);
  // With 5 ms between tries, 200 attempts wait about 1 second and the 640 of TA05 about 3.2
  // seconds, not counting the time spent on the register semaphore.
  int attempts = hw->mac.type == TERVO_MAC_TA05 ? 640 : 200;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (tervo_get_swfw_sync_semaphore(hw) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName,
                  "Failed to get NVM access and register semaphore, returning "
                  "TERVO_ERR_SWFW_SYNC\n");
      return TERVO_ERR_SWFW_SYNC;
    }
    uint32_t sync = tervo_read_reg(hw, SwFwSync(hw));
    if ((sync & (software | firmware)) == 0) {
      tervo_write_reg(hw, SwFwSync(hw), sync | software);
      tervo_release_swfw_sync_semaphore(hw);
      return TERVO_SUCCESS;
    }
    // The register semaphore must be dropped before the pause, since the current owner needs it to
    // clear its own resource bit. Holding it through the wait would keep the resource busy.
    tervo_release_swfw_sync_semaphore(hw);
    VekDelayMilliseconds(5);
  }
  // This compares the filtered mask as a whole, so the early exit applies to a request for exactly
  // this resource. Such a request never reaches the takeover from the firmware below.
  if (software == TERVO_GSSR_SW_MNG_SM) {
    TERVO_DEBUG(kName, "Failed to get SW only semaphore\n");
    TERVO_DEBUG(kName, "Failed to get SW only semaphore, returning TERVO_ERR_SWFW_SYNC\n");
    return TERVO_ERR_SWFW_SYNC;
  }
  if (tervo_get_swfw_sync_semaphore(hw) != TERVO_SUCCESS) {
    TERVO_DEBUG(
        kName,
        "Failed to get NVM sempahore and register semaphore while forcefully ignoring FW "
        "sempahore bit(s) and setting SW semaphore bit(s), returning TERVO_ERR_SWFW_SYNC\n");
    return TERVO_ERR_SWFW_SYNC;
  }
  uint32_t sync = tervo_read_reg(hw, SwFwSync(hw));
  if (sync & firmware) {
    // The firmware held the resource through every attempt: take it over.
    TERVO_DEBUG(kName, "Taking over resource 0x%x from the firmware\n", software);
    tervo_write_reg(hw, SwFwSync(hw), sync | software);
    tervo_release_swfw_sync_semaphore(hw);
    VekDelayMilliseconds(5);
    return TERVO_SUCCESS;
  }
  if (sync & software) {
    tervo_release_swfw_sync_Ta04(hw, (mask & 0x1800) ? 0x1C0F : 0x40F);
    tervo_release_swfw_sync_semaphore(hw);
    TERVO_DEBUG(kName, "Resource not released by other SW, returning TERVO_ERR_SWFW_SYNC\n");
    return TERVO_ERR_SWFW_SYNC;
  }
  tervo_release_swfw_sync_semaphore(hw);
  TERVO_DEBUG(kName, "Returning error TERVO_ERR_SWFW_SYNC\n");
  return TERVO_ERR_SWFW_SYNC;
}

void tervo_release_swfw_sync_Ta04(TervoHw* hw, uint32_t mask) {
  TERVO_ENTER("tervo_release_swfw_sync_Ta04");
  (void)tervo_get_swfw_sync_semaphore(hw);
  // Masking with 0x1C0F confines the release to software bits; firmware ownership bits stay as
  // they are whatever the caller passes.
  tervo_write_reg(hw, SwFwSync(hw), tervo_read_reg(hw, SwFwSync(hw)) & ~(mask & 0x1C0Fu));
  tervo_release_swfw_sync_semaphore(hw);
}

void tervo_init_swfw_sync_Ta04(TervoHw* hw) {
  // Clears leftovers of an earlier owner. The release drops the semaphore bits even when the
  // attempt to take them failed, and claiming and freeing all software resources afterwards leaves
  // those bits clear.
  TERVO_ENTER("tervo_init_swfw_sync_Ta04");
  (void)tervo_get_swfw_sync_semaphore(hw);
  tervo_release_swfw_sync_semaphore(hw);
  if (tervo_acquire_swfw_sync_Ta04(hw, 0x1C0F) == TERVO_SUCCESS)
    tervo_release_swfw_sync_Ta04(hw, 0x1C0F);
}

/* ------------------------------------------------------------------------ */
/* Flash update                                                             */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_poll_flash_update_done_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_poll_flash_update_done_Ta04";
  // Sets the pause between the 20000 polls: 5 ms bounds the wait at 100 seconds, and 150 ms on a
  // fixed link at 3000 seconds.
  uint32_t wait = hw->mac.fixed_link ? 150 : 5;
  // A register that reads all ones is a device that no longer answers, not
  // a finished update, and no wait brings it back.
  for (int i = 0; i < 20000; ++i) {
    uint32_t eec = tervo_read_reg(hw, Eec(hw));
    if (eec == TERVO_REG_GONE) break;
    if (eec & TERVO_EEC_FLUDONE) return TERVO_SUCCESS;
    VekDelayMilliseconds(wait);
  }
  TERVO_DEBUG(kName, "Flash update status polling timed out\n");
  return TERVO_ERR_EEPROM;
}

TervoStatus tervo_update_flash_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_update_flash_Ta04";
  TERVO_ENTER(kName);
  // An earlier update has to finish before a new one is requested, hence a poll on both sides of
  // the request bit.
  if (tervo_poll_flash_update_done_Ta04(hw) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Flash update time out\n");
    return TERVO_ERR_EEPROM;
  }
  tervo_write_reg(hw, Eec(hw), tervo_read_reg(hw, Eec(hw)) | TERVO_EEC_FLUP);
  int32_t status = tervo_poll_flash_update_done_Ta04(hw);
  if (status == TERVO_SUCCESS)
    TERVO_DEBUG(kName, "Flash update complete\n");
  else
    TERVO_DEBUG(kName, "Flash update time out\n");
  // Everything except revision 0 of TA04 is finished here. Revision 0 goes on to a second request
  // if SEC1VAL is set, and to another poll either way, whose result is the one returned.
  if (hw->mac.type != TERVO_MAC_TA04 || hw->revision_id != 0) return status;
  if (tervo_read_reg(hw, Eec(hw)) & TERVO_EEC_SEC1VAL)
    tervo_write_reg(hw, Eec(hw), tervo_read_reg(hw, Eec(hw)) | TERVO_EEC_FLUP);
  if (tervo_poll_flash_update_done_Ta04(hw) == TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Flash update complete\n");
    return TERVO_SUCCESS;
  }
  TERVO_DEBUG(kName, "Flash update time out\n");
  return TERVO_ERR_EEPROM;
}

/* ------------------------------------------------------------------------ */
/* Words and checksum                                                       */
/* ------------------------------------------------------------------------ */

namespace {

TervoStatus AcquireEeprom(TervoHw* hw) {
  return hw->mac.ops.acquire_swfw_sync != nullptr
             ? hw->mac.ops.acquire_swfw_sync(hw, TERVO_GSSR_EEP_SM)
             : TERVO_NOT_IMPLEMENTED;
}

void ReleaseEeprom(TervoHw* hw) {
  if (hw->mac.ops.release_swfw_sync != nullptr)
    hw->mac.ops.release_swfw_sync(hw, TERVO_GSSR_EEP_SM);
}

}  // namespace

TervoStatus tervo_read_eerd_Ta04(TervoHw* hw, uint16_t offset, uint16_t* data) {
  TERVO_ENTER("tervo_read_eerd_Ta04");
  // Any failure to take the resource, including a missing op, is reported as a synchronisation
  // error. The result of the generic access is kept in status so that the resource can be released
  // before returning.
  if (AcquireEeprom(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = tervo_read_eerd_generic(hw, offset, data);
  ReleaseEeprom(hw);
  return status;
}

TervoStatus tervo_read_eerd_buffer_Ta04(TervoHw* hw, uint16_t offset, uint16_t words,
                                        uint16_t* data) {
  TERVO_ENTER("tervo_read_eerd_buffer_Ta04");
  // The resource is taken once for the whole run of words, so another owner cannot get in between
  // two of them.
  if (AcquireEeprom(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = tervo_read_eerd_buffer_generic(hw, offset, words, data);
  ReleaseEeprom(hw);
  return status;
}

TervoStatus tervo_write_eewr_Ta04(TervoHw* hw, uint16_t offset, uint16_t data) {
  TERVO_ENTER("tervo_write_eewr_Ta04");
  if (AcquireEeprom(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  // This changes the word alone. The checksum in word 0x3F and the flash commit are left to
  // tervo_update_eeprom_checksum_Ta04, which belongs after the last write of a series.
  int32_t status = tervo_write_eewr_generic(hw, offset, data);
  ReleaseEeprom(hw);
  return status;
}

TervoStatus tervo_write_eewr_buffer_Ta04(TervoHw* hw, uint16_t offset, uint16_t words,
                                         uint16_t* data) {
  TERVO_ENTER("tervo_write_eewr_buffer_Ta04");
  if (AcquireEeprom(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = tervo_write_eewr_buffer_generic(hw, offset, words, data);
  ReleaseEeprom(hw);
  return status;
}

int32_t tervo_calc_eeprom_checksum_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_calc_eeprom_checksum_Ta04";
  // The caller must already hold the EEPROM resource. The reads use the generic helper because
  // tervo_read_eerd_Ta04 would try to claim the same bit again and find it busy. A negative result
  // is an error; a checksum lies in 0 to 0xFFFF.
  TERVO_ENTER(kName);
  uint16_t sum = 0, word = 0;
  uint32_t size = hw->eeprom.word_size;
  // Sums words 0 to 0x3E. Word 0x3F stores the checksum itself and has to stay out.
  for (uint16_t i = 0; i <= 0x3E; ++i) {
    if (tervo_read_eerd_generic(hw, i, &word) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  static const uint16_t kPointers[] = {0x03, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  for (uint16_t i : kPointers) {
    uint16_t pointer = 0, length = 0;
    if (tervo_read_eerd_generic(hw, i, &pointer) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    // An unset or out-of-range pointer means there is no section to add. The pointer word still
    // counts, as it was part of the first loop.
    if (pointer == 0 || pointer == 0xFFFF || pointer >= size) continue;
    if (tervo_read_eerd_generic(hw, pointer, &length) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    // The last word of a section must lie below the size. With 256 words and a pointer of 250, a
    // length of 5 reads words 251 to 255, while a length of 6 would reach 256 and the section is
    // skipped. The length word itself is not summed.
    if (length == 0 || length == 0xFFFF || static_cast<uint32_t>(pointer) + length >= size)
      continue;
    for (uint32_t j = pointer + 1u; j <= static_cast<uint32_t>(pointer) + length; ++j) {
      if (tervo_read_eerd_generic(hw, static_cast<uint16_t>(j), &word) != TERVO_SUCCESS) {
        TERVO_DEBUG(kName, "EEPROM read failed\n");
        return TERVO_ERR_EEPROM;
      }
      sum = static_cast<uint16_t>(sum + word);
    }
  }
  // Chosen so that the sum plus the checksum gives 0xBABA in 16 bits. A sum of 0xC000 yields
  // 0xFABA, and 0xC000 + 0xFABA = 0x1BABA.
  return static_cast<uint16_t>(0xBABA - sum);
}

namespace {

// Steps 1-3 of validation and update: word 0 readable, the resource taken,
// the checksum computed. On failure the resource is not held.
TervoStatus Prepare(TervoHw* hw, const char* name, int32_t* checksum) {
  uint16_t word = 0;
  // This read must come before the resource is taken: if it is routed to tervo_read_eerd_Ta04, it
  // claims the same resource itself.
  int32_t status = tervo_read_eeprom(hw, 0, &word);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(name, "EEPROM read failed\n");
    return status;
  }
  if (AcquireEeprom(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  *checksum = hw->eeprom.ops.calc_checksum != nullptr ? hw->eeprom.ops.calc_checksum(hw)
                                                      : TERVO_NOT_IMPLEMENTED;
  // The sign separates errors from checksums, which is why the value travels as int32_t. On
  // success the resource stays held and the caller has to release it.
  if (*checksum < 0) {
    ReleaseEeprom(hw);
    return *checksum;
  }
  return TERVO_SUCCESS;
}

}  // namespace

TervoStatus tervo_validate_eeprom_checksum_Ta04(TervoHw* hw, uint16_t* checksum) {
  static const char* const kName = "tervo_validate_eeprom_checksum_Ta04";
  TERVO_ENTER(kName);
  int32_t computed = 0;
  int32_t status = Prepare(hw, kName, &computed);
  if (status != TERVO_SUCCESS) return status;
  uint16_t stored = 0;
  status = tervo_read_eerd_generic(hw, 0x3F, &stored);
  if (status == TERVO_SUCCESS) {
    if (stored != static_cast<uint16_t>(computed)) {
      TERVO_DEBUG(kName, "Invalid EEPROM checksum\n");
      status = TERVO_ERR_EEPROM_CHECKSUM;
    }
    // The computed value is handed out on a mismatch too, so a caller can see what was expected.
    // If word 0x3F cannot be read, the output is left untouched. A null pointer is accepted.
    if (checksum != nullptr) *checksum = static_cast<uint16_t>(computed);
  }
  ReleaseEeprom(hw);
  return status;
}

TervoStatus tervo_update_eeprom_checksum_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_update_eeprom_checksum_Ta04";
  TERVO_ENTER(kName);
  int32_t computed = 0;
  int32_t status = Prepare(hw, kName, &computed);
  if (status != TERVO_SUCCESS) return status;
  // The new checksum is written before the commit so that both reach the flash together, under one
  // hold of the resource. If the write fails, no flash update is started.
  status = tervo_write_eewr_generic(hw, 0x3F, static_cast<uint16_t>(computed));
  if (status == TERVO_SUCCESS) status = tervo_update_flash_Ta04(hw);
  ReleaseEeprom(hw);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Start and reset                                                          */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_start_hw_Ta04(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_Ta04");
  (void)tervo_set_phy_power(hw, true);
  int32_t status = tervo_start_hw_generic(hw);
  // The gen2 steps run only on top of a successful generic start.
  if (status != TERVO_SUCCESS) return status;
  return tervo_start_hw_gen2(hw);
}

TervoStatus tervo_reset_hw_Ta04(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_Ta04";
  TERVO_ENTER(kName);
  // The adapter must be stopped before the reset; a missing op counts as stopped, while a failed
  // stop ends the function before any reset bit is written.
  int32_t status =
      hw->mac.ops.stop_adapter != nullptr ? hw->mac.ops.stop_adapter(hw) : TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) return status;
  tervo_clear_tx_pending(hw);
  uint32_t mask = hw->phy.phy_semaphore_mask;
  // Runs again when bit 0 of tx_pending is set after a pass. The bit is cleared before repeating,
  // so one request costs one extra reset.
  for (;;) {
    int32_t taken = hw->mac.ops.acquire_swfw_sync != nullptr
                        ? hw->mac.ops.acquire_swfw_sync(hw, mask)
                        : TERVO_NOT_IMPLEMENTED;
    if (taken != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "semaphore failed with %d\n", taken);
      return TERVO_ERR_SWFW_SYNC;
    }
    tervo_write_reg(hw, TERVO_CTRL, tervo_read_reg(hw, TERVO_CTRL) | TERVO_CTRL_RST_BIT26);
    tervo_write_flush(hw);
    // Ownership covers setting the reset bit and the flush, and ends before the polling and the
    // long delays.
    if (hw->mac.ops.release_swfw_sync != nullptr) hw->mac.ops.release_swfw_sync(hw, mask);
    bool done = false;
    for (int i = 0; i < 10; ++i) {
      VekDelayMicroseconds(1);
      if ((tervo_read_reg(hw, TERVO_CTRL) & TERVO_CTRL_RST_MASK) == 0) {
        done = true;
        break;
      }
    }
    if (hw->mac.fixed_link) VekDelayMilliseconds(1000);
    if (!done) {
      TERVO_DEBUG(kName, "Reset polling failed to complete.\n\n");
      // A timeout is recorded and does not end the function: the address set-up below still runs
      // and the status is returned at the end.
      status = TERVO_ERR_RESET_FAILED;
    }
    VekDelayMilliseconds(100);
    if ((hw->mac.tx_pending & 0x1) == 0) break;
    hw->mac.tx_pending &= static_cast<uint8_t>(~0x1);
  }
  tervo_write_reg(hw, 0x03C00, 0x60000);
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.perm_addr);
  // The count is put back to 128 on each reset because the SAN address below takes one entry off
  // it. Without this line, repeated resets would shrink the table step by step.
  hw->mac.num_rar_entries = 128;
  (void)tervo_init_rx_addrs(hw);
  (void)tervo_get_san_mac_addr(hw, hw->mac.san_addr);
  if (tervo_validate_mac_addr(hw->mac.san_addr) == TERVO_SUCCESS) {
    // The SAN address gets the last entry, index 127, and the count then drops to 127 so that code
    // bounded by the count does not reach it.
    hw->mac.san_mac_rar_index = static_cast<uint8_t>(hw->mac.num_rar_entries - 1);
    (void)tervo_set_rar(hw, hw->mac.san_mac_rar_index, hw->mac.san_addr, 0, 0x80000000);
    (void)tervo_clear_tornu(hw, hw->mac.san_mac_rar_index, 0xFFFFFFFF);
    hw->mac.num_rar_entries--;
  }
  (void)tervo_get_wwn_prefix(hw, &hw->mac.wwnn_prefix, &hw->mac.wwpn_prefix);
  if (tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_FWSM)) & 0x1) hw->mac.thermal_sensor_enabled = 1;
  return status;
}
