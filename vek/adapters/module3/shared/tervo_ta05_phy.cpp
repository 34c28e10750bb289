// The external parts of the ta05 family's ports: the PHY the firmware
// drives through activity requests, the 10GBASE-T PHY with its link-status
// interrupts and low-power link-up, the clause-22 copper PHY, the retimer in
// front of SFP cages with its port expander, PHY identification per device
// and the copper LEDs.

#include "vek/adapters/module3/shared/tervo_hw.h"

// Drives external PHYs by three roads: firmware mailbox commands, register accesses through the
// hw->phy.ops hooks, and direct clause-22 commands in the MAC's own registers. The firmware
// routines all funnel into one request function that overwrites the caller's four data words with
// the reply. The 10GBASE-T routines read alarm and link registers and then set up the internal
// link to match, restart the link at a lower speed or power the PHY down. The retimer routines
// share hardware with other holders of the same semaphore and use a scratch register in the
// retimer to tell each other how far a reset has got. Results are kept in the shared TervoHw, so
// identification has to run before code that relies on the PHY type, semaphore mask or supported
// speeds.
const TervoFwPhySpeed Global_TervoFwPhySpeeds[6] = {
    {0x01, TERVO_LINK_SPEED_10_FULL},  {0x02, TERVO_LINK_SPEED_100_FULL},
    {0x04, TERVO_LINK_SPEED_1GB_FULL}, {0x08, TERVO_LINK_SPEED_2_5GB_FULL},
    {0x10, TERVO_LINK_SPEED_5GB_FULL}, {0x20, TERVO_LINK_SPEED_10GB_FULL},
};

namespace {

// Takes the device before the register, while the hook it calls takes the register first, so keep
// the two orders apart when editing. A port without the hook gets TERVO_NOT_IMPLEMENTED and the
// output is left untouched.
TervoStatus ReadPhy(TervoHw* hw, uint32_t device, uint32_t reg, uint16_t* value) {
  return hw->phy.ops.read_reg != nullptr ? hw->phy.ops.read_reg(hw, reg, device, value)
                                         : TERVO_NOT_IMPLEMENTED;
}

TervoStatus WritePhy(TervoHw* hw, uint32_t device, uint32_t reg, uint16_t value) {
  return hw->phy.ops.write_reg != nullptr ? hw->phy.ops.write_reg(hw, reg, device, value)
                                          : TERVO_NOT_IMPLEMENTED;
}

// The top byte is widened before the shift because a byte promotes to signed int, and 0x80 or more
// shifted by 24 would not fit there.
uint32_t BigEndian(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Firmware-controlled PHY                                                  */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_fw_phy_activity(TervoHw* hw, uint16_t activity, uint32_t* data) {
  // The request is built anew on each pass because the reply lands in the same buffer. The
  // caller's data changes only on success, so every retry sends the original words.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Bytes 0 to 3 are the header, byte 4 the port, and bytes 6 and 7 the activity, low byte
    // first: activity 0x0123 is sent as 0x23, 0x01.
    uint8_t request[24] = {0x05,
                           20,
                           0,
                           0xFF,
                           hw->bus.lan_id,
                           0,
                           static_cast<uint8_t>(activity),
                           static_cast<uint8_t>(activity >> 8)};
    // The data words go out high byte first, unlike the activity number: 0x00480020 becomes 00 48
    // 00 20 from byte 8 onwards.
    for (int i = 0; i < 4; ++i) {
      request[8 + 4 * i] = static_cast<uint8_t>(data[i] >> 24);
      request[9 + 4 * i] = static_cast<uint8_t>(data[i] >> 16);
      request[10 + 4 * i] = static_cast<uint8_t>(data[i] >> 8);
      request[11 + 4 * i] = static_cast<uint8_t>(data[i]);
    }
    uint32_t buffer[6];
    // Packs the bytes low byte first into the words the host interface takes. Doing it with shifts
    // keeps the layout independent of the CPU's byte order.
    for (int i = 0; i < 6; ++i)
      buffer[i] = static_cast<uint32_t>(request[4 * i]) | request[4 * i + 1] << 8 |
                  request[4 * i + 2] << 16 | static_cast<uint32_t>(request[4 * i + 3]) << 24;
    // A failure of the transport itself ends the call at once; only a delivered command that the
    // firmware did not accept is tried again.
    int32_t status = tervo_host_interface_command(hw, buffer, 24, TERVO_HI_COMMAND_TIMEOUT, true);
    if (status != TERVO_SUCCESS) return status;
    uint8_t reply[24];
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 4; ++j) reply[4 * i + j] = static_cast<uint8_t>(buffer[i] >> (8 * j));
    // Byte 2 of the reply carries the firmware's verdict, and 1 means accepted. The reply data
    // starts at byte 4, not at byte 8 as in the request.
    if (reply[2] == 1) {
      for (int i = 0; i < 4; ++i) data[i] = BigEndian(reply + 4 + 4 * i);
      return TERVO_SUCCESS;
    }
    // The pauses add up to about 1 ms over 50 refusals, on top of the time the commands themselves
    // take.
    VekDelayMicroseconds(20);
  }
  return TERVO_ERR_HOST_INTERFACE_COMMAND;
}

TervoStatus tervo_identify_phy_fw(TervoHw* hw) {
  TERVO_ENTER("tervo_identify_phy_fw");
  hw->phy.type = TERVO_PHY_FW;
  // Replaces the whole mask, so bits set earlier are lost; tervo_identify_phy_ta06 adds its bit to
  // the mask instead.
  hw->phy.phy_semaphore_mask = hw->bus.lan_id >= 1 ? TERVO_GSSR_PHY1_SM : TERVO_GSSR_PHY0_SM;
  uint32_t info[4] = {0, 0, 0, 0};
  int32_t status = tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_GET_PHY_INFO, info);
  if (status != TERVO_SUCCESS) return status;
  hw->phy.speeds_supported = 0;
  for (const TervoFwPhySpeed& row : Global_TervoFwPhySpeeds)
    if ((info[0] & 0xFFF) & row.fw_speed) hw->phy.speeds_supported |= row.phy_speed;
  // An advertisement that is already set survives a repeated identification; only an empty one is
  // filled with everything supported.
  if (hw->phy.autoneg_advertised == 0) hw->phy.autoneg_advertised = hw->phy.speeds_supported;
  hw->phy.revision = info[1] & 0xF;
  // The identifier is spread over two words. With info[0] = 0x12340020 and info[1] = 0x5678, the
  // id is 0x12345670, the revision is 8, and speed bit 0x20 gives 10 Gb full duplex.
  hw->phy.id = (info[0] & 0xFFFF0000) | (info[1] & 0xFFF0);
  // The low four bits are masked off above, so words of all ones show up as 0xFFFFFFF0 rather than
  // 0xFFFFFFFF. The fields in hw have already been changed when this error is returned.
  if (hw->phy.id == 0 || hw->phy.id == 0xFFFFFFF0) return TERVO_ERR_PHY_ADDR_INVALID;
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_fw_link(TervoHw* hw) {
  static const char* const kName = "tervo_setup_fw_link";
  TERVO_ENTER(kName);
  // A blocked reset counts as success: the link is left as it is and no request is sent.
  if (hw->phy.reset_disable || tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  if (hw->fc.strict_ieee && hw->fc.requested_mode == TERVO_FC_RX_PAUSE) {
    TERVO_DEBUG(kName, "tervo_fc_rx_pause not valid in strict IEEE mode\n\n");
    return TERVO_ERR_INVALID_LINK_SETTINGS;
  }
  uint32_t data[4] = {0, 0, 0, 0};
  // Bit 0x10000 stands for transmit pause and 0x20000 for receive pause, with full flow control
  // setting both. Other modes leave both clear.
  switch (hw->fc.requested_mode) {
    case TERVO_FC_TX_PAUSE:
      data[0] |= 0x10000;
      break;
    case TERVO_FC_FULL:
      data[0] |= 0x30000;
      break;
    case TERVO_FC_RX_PAUSE:
      data[0] |= 0x20000;
      break;
    default:
      break;
  }
  // Translates driver speed flags into firmware bits through the same table that identification
  // uses the other way round. Advertising 1 Gb and 10 Gb adds 0x04 and 0x20, so with full flow
  // control and no EEE the word ends up as 0x4B0024.
  for (const TervoFwPhySpeed& row : Global_TervoFwPhySpeeds)
    if (hw->phy.autoneg_advertised & row.phy_speed) data[0] |= row.fw_speed;
  data[0] |= 0x480000;
  if (hw->phy.eee_speeds_advertised) data[0] |= 0x100000;
  int32_t status = tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_SETUP_LINK, data);
  if (status != TERVO_SUCCESS) return status;
  // By now data[0] holds the firmware's answer and no longer the request, and the value 1 there is
  // reported as overheating.
  return data[0] == 1 ? TERVO_ERR_OVERTEMP : TERVO_SUCCESS;
}

TervoStatus tervo_reset_phy_fw(TervoHw* hw) {
  TERVO_ENTER("tervo_reset_phy_fw");
  if (hw->phy.reset_disable || tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  uint32_t data[4] = {0, 0, 0, 0};
  int32_t status = tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_PHY_SW_RESET, data);
  if (status != TERVO_SUCCESS) return status;
  // The first array now holds the reply to the reset, so the initialisation request gets a fresh
  // zeroed one.
  uint32_t again[4] = {0, 0, 0, 0};
  status = tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_INIT_PHY, again);
  if (status != TERVO_SUCCESS) return status;
  return tervo_setup_fw_link(hw);
}

TervoStatus tervo_setup_fc_fw(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_fc_fw");
  // The substitution is stored in hw, so later link setups also see full flow control instead of
  // the default.
  if (hw->fc.requested_mode == TERVO_FC_DEFAULT) hw->fc.requested_mode = TERVO_FC_FULL;
  return tervo_setup_fw_link(hw);
}

TervoStatus tervo_setup_eee_fw(TervoHw* hw, bool enable) {
  TERVO_ENTER("tervo_setup_eee_fw");
  // Skips the link setup when EEE is already in the wanted state, which avoids disturbing a
  // running link.
  if (enable == (hw->phy.eee_speeds_advertised != 0)) return TERVO_SUCCESS;
  hw->phy.eee_speeds_advertised = enable ? hw->phy.eee_speeds_supported : 0;
  return hw->phy.ops.setup_link != nullptr ? hw->phy.ops.setup_link(hw) : TERVO_NOT_IMPLEMENTED;
}

TervoStatus tervo_shutdown_fw_phy(TervoHw* hw) {
  uint32_t data[4] = {1, 0, 0, 0};
  return tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_FORCE_LINK_DOWN, data);
}

TervoStatus tervo_check_overtemp_fw(TervoHw* hw) {
  TERVO_ENTER("tervo_check_overtemp_fw");
  uint32_t data[4] = {0, 0, 0, 0};
  int32_t status = tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_GET_LINK_INFO, data);
  if (status != TERVO_SUCCESS) return status;
  // The shutdown result is dropped so that the caller hears about the overheating even if forcing
  // the link down fails.
  if (data[0] & 0x2000000) {
    (void)tervo_shutdown_fw_phy(hw);
    return TERVO_ERR_OVERTEMP;
  }
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* 10GBASE-T PHY                                                            */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_init_ext_t_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_init_ext_t_ta06");
  uint16_t state = 0;
  int32_t status = ReadPhy(hw, TERVO_MDIO_PMA_PMD_DEV, 0xCC02, &state);
  if (status != TERVO_SUCCESS) return status;
  // With both low bits clear there is nothing to do, so bit 0x8000 of the second register is
  // cleared only when at least one of them is set.
  if ((state & 0x3) == 0) return TERVO_SUCCESS;
  uint16_t value = 0;
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xC479, &value);
  if (status != TERVO_SUCCESS) return status;
  return WritePhy(hw, TERVO_MDIO_VENDOR_DEV, 0xC479, static_cast<uint16_t>(value & ~0x8000));
}

TervoStatus tervo_ext_phy_t_ta06_get_link(TervoHw* hw, bool* up) {
  *up = false;
  // The link bit in this standard autonegotiation status register latches low, so the first read
  // may report an old link loss. The second read gives the present state, and dropping either one
  // would make a recovered link look down.
  uint16_t value = 0;
  int32_t status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  *up = (value & 0x4) != 0;
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_lcd_t_ta06(TervoHw* hw, uint32_t* speed) {
  *speed = TERVO_LINK_SPEED_UNKNOWN;
  uint16_t value = 0;
  int32_t status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xE820, &value);
  if (status != TERVO_SUCCESS) return status;
  // The 1 Gb bit takes precedence. Otherwise 10 Gb is allowed only if bit 0x40 of the EEPROM word
  // is clear and, on ports other than 0, bit 0x100 is clear too. In the remaining cases the speed
  // stays unknown, still with a success status.
  if (value & 0x8000) {
    *speed = TERVO_LINK_SPEED_1GB_FULL;
  } else if ((hw->eeprom.ctrl_word_3 & 0x40) == 0 &&
             (hw->bus.lan_id == 0 || (hw->eeprom.ctrl_word_3 & 0x100) == 0)) {
    *speed = TERVO_LINK_SPEED_10GB_FULL;
  }
  return status;
}

TervoStatus tervo_setup_internal_phy_t_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_internal_phy_t_ta06");
  if (hw->phy.media_type != TERVO_MEDIA_COPPER) return TERVO_ERR_CONFIG;
  // The KR path offers both speeds and needs no knowledge of the external link. The path below
  // must force the internal link to the speed the external PHY negotiated.
  if (hw->mac.type != TERVO_MAC_TA06 || (hw->phy.nw_mng_if_sel & 0x1000000))
    return tervo_setup_kr_speed_ta06(hw, TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL);
  bool up = false;
  int32_t status = tervo_ext_phy_t_ta06_get_link(hw, &up);
  if (status != TERVO_SUCCESS || !up) return status;
  uint16_t negotiated = 0;
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xC800, &negotiated);
  if (status != TERVO_SUCCESS) return status;
  // Link is checked again after reading the speed, because a link that dropped in between would
  // leave a stale speed to be applied. A link that is down is no error here; there is just nothing
  // to set up.
  status = tervo_ext_phy_t_ta06_get_link(hw, &up);
  if (status != TERVO_SUCCESS || !up) return status;
  uint32_t speed;
  // The low three bits must match exactly: 5 (binary 101) is 1 Gb and 7 (binary 111) is 10 Gb. Any
  // other pattern is refused instead of being rounded to a near speed.
  switch (negotiated & 0x7) {
    case 5:
      speed = TERVO_LINK_SPEED_1GB_FULL;
      break;
    case 7:
      speed = TERVO_LINK_SPEED_10GB_FULL;
      break;
    default:
      return TERVO_ERR_INVALID_LINK_SETTINGS;
  }
  return tervo_setup_ixfi_ta06(hw, &speed);
}

TervoStatus tervo_check_link_t_Ta06(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait) {
  if (hw->phy.media_type != TERVO_MEDIA_COPPER) return TERVO_ERR_CONFIG;
  int32_t status = tervo_check_mac_link_generic(hw, speed, linkUp, wait);
  // Link counts as up only when both the MAC and the external PHY report it. The PHY is not asked
  // when the MAC already says down, and it can only turn the answer from up to down.
  if (status != TERVO_SUCCESS || !*linkUp) return status;
  uint16_t value = 0;
  // Read twice for the same latching link bit as in tervo_ext_phy_t_ta06_get_link.
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  if ((value & 0x4) == 0) *linkUp = false;
  return TERVO_SUCCESS;
}

// Walks the alarm tree from the summary flag down to its source and stops at the first level with
// nothing pending. Such an early stop returns success with change false, so callers have to look
// at both results.
TervoStatus tervo_get_lasi_ext_t_ta06(TervoHw* hw, bool* change) {
  *change = false;
  uint16_t value = 0;
  int32_t status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFC00, &value);
  if (status != TERVO_SUCCESS || (value & 0x1) == 0) return status;
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFC01, &value);
  if (status != TERVO_SUCCESS || (value & 0x1004) == 0) return status;
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xCC00, &value);
  if (status != TERVO_SUCCESS) return status;
  if (value & 0x4000) {
    (void)tervo_set_copper_phy_power(hw, false);
    return TERVO_ERR_OVERTEMP;
  }
  // This bit alone does not prove overheating; only fault code 0x8007 does. With any other code
  // the walk goes on to the link alarms.
  if (value & 0x10) {
    uint16_t fault = 0;
    status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xC850, &fault);
    if (status != TERVO_SUCCESS) return status;
    if (fault == 0x8007) {
      (void)tervo_set_copper_phy_power(hw, false);
      return TERVO_ERR_OVERTEMP;
    }
  }
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xFC00, &value);
  if (status != TERVO_SUCCESS || (value & 0x200) == 0) return status;
  status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xCC01, &value);
  if (status != TERVO_SUCCESS) return status;
  if (value & 0x1) *change = true;
  return status;
}

TervoStatus tervo_handle_lasi_ext_t_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_handle_lasi_ext_t_ta06");
  bool change = false;
  int32_t status = tervo_get_lasi_ext_t_ta06(hw, &change);
  // Only a real link change leads to a new internal setup; an overheating error goes straight back
  // to the caller, with the PHY already told to power down.
  if (status == TERVO_SUCCESS && change) return tervo_setup_internal_phy(hw);
  return status;
}

TervoStatus tervo_enable_lasi_ext_t_ta06(TervoHw* hw) {
  // This first pass through the alarm registers discards its answer, so neither an error nor a
  // pending change stops the enabling. It can still power the PHY down if it finds overheating.
  bool change = false;
  (void)tervo_get_lasi_ext_t_ta06(hw, &change);
  uint16_t value = 0;
  int32_t status;
  // Bit 0 enabled here is the link change that tervo_get_lasi_ext_t_ta06 tests in 0xCC01. TA07
  // skips it and keeps just the alarms below.
  if (hw->mac.type != TERVO_MAC_TA07) {
    status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xD401, &value);
    if (status != TERVO_SUCCESS) return status;
    status = WritePhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xD401, static_cast<uint16_t>(value | 0x1));
    if (status != TERVO_SUCCESS) return status;
  }
  // The enable bits pair with the flags tested when an alarm is handled: 0x4010 here with 0x4000
  // and 0x10 in 0xCC00, 0x1004 with 0xFC01, and 0x1 with 0xFC00. Change both sides together. The
  // summary enable comes last, after its sources are set up.
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xD400, &value);
  if (status != TERVO_SUCCESS) return status;
  status = WritePhy(hw, TERVO_MDIO_VENDOR_DEV, 0xD400, static_cast<uint16_t>(value | 0x4010));
  if (status != TERVO_SUCCESS) return status;
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFF01, &value);
  if (status != TERVO_SUCCESS) return status;
  status = WritePhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFF01, static_cast<uint16_t>(value | 0x1004));
  if (status != TERVO_SUCCESS) return status;
  status = ReadPhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFF00, &value);
  if (status != TERVO_SUCCESS) return status;
  return WritePhy(hw, TERVO_MDIO_VENDOR_DEV, 0xFF00, static_cast<uint16_t>(value | 0x1));
}

TervoStatus tervo_reset_phy_t_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_reset_phy_t_Ta06");
  int32_t status = tervo_reset_phy_generic(hw);
  if (status != TERVO_SUCCESS) return status;
  // Alarm enabling follows the reset, so the enable bits are written to the PHY in its state after
  // the reset.
  return tervo_enable_lasi_ext_t_ta06(hw);
}

TervoStatus tervo_enter_lplu_t_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_enter_lplu_t_ta06");
  // On TA06, either of these two bits being set means that no software handling is done here.
  if (hw->mac.type == TERVO_MAC_TA06 && (tervo_read_reg(hw, 0x11158) & 0xC0)) return TERVO_SUCCESS;
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  bool up = false;
  int32_t status = tervo_ext_phy_t_ta06_get_link(hw, &up);
  if (status != TERVO_SUCCESS) return status;
  // Must come before the speed lookup, since tervo_get_lcd_t_ta06 decides from the word stored in
  // hw here.
  status = tervo_read_eeprom(hw, 0x38, &hw->eeprom.ctrl_word_3);
  if (status != TERVO_SUCCESS) return status;
  // The link is worth keeping only if it is up, the EEPROM allows low-power link-up, and
  // wake-on-LAN or management needs it. Otherwise control falls to the end and the PHY is powered
  // down.
  if (up && (hw->eeprom.ctrl_word_3 & 0x8) && (hw->wol_enabled || tervo_mng_present(hw))) {
    uint32_t lcd = 0;
    status = tervo_get_lcd_t_ta06(hw, &lcd);
    if (status != TERVO_SUCCESS) return status;
    if (lcd != TERVO_LINK_SPEED_UNKNOWN) {
      uint16_t negotiated = 0;
      status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xC800, &negotiated);
      if (status != TERVO_SUCCESS) return status;
      // A failed check or a lost link is not returned as an error here: it makes the speed just
      // read meaningless, so the PHY is powered down instead.
      if (tervo_ext_phy_t_ta06_get_link(hw, &up) == TERVO_SUCCESS && up) {
        // Drops the lowest bit of the code used in tervo_setup_internal_phy_t_ta06: 5 becomes 2
        // for 1 Gb, and 7 becomes 3 for 10 Gb. A link already at the target speed is left running.
        uint16_t shown = (negotiated >> 1) & 0x3;
        if ((lcd == TERVO_LINK_SPEED_1GB_FULL && shown == 2) ||
            (lcd == TERVO_LINK_SPEED_10GB_FULL && shown == 3))
          return TERVO_SUCCESS;
        // The values of these three reads are not used, but a failure in any of them ends the
        // routine before the link is restarted.
        uint16_t scratch = 0;
        status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xCC00, &scratch);
        if (status != TERVO_SUCCESS) return status;
        status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0x20, &scratch);
        if (status != TERVO_SUCCESS) return status;
        status = ReadPhy(hw, TERVO_MDIO_AUTO_NEG_DEV, 0xC400, &scratch);
        if (status != TERVO_SUCCESS) return status;
        // The advertisement is put back whatever the setup returns, so the reduced speed does not
        // carry over into later link setups.
        uint32_t saved = hw->phy.autoneg_advertised;
        status = hw->mac.ops.setup_link != nullptr ? hw->mac.ops.setup_link(hw, lcd, false)
                                                   : TERVO_NOT_IMPLEMENTED;
        hw->phy.autoneg_advertised = saved;
        return status;
      }
    }
  }
  return tervo_set_copper_phy_power(hw, false);
}

/* ------------------------------------------------------------------------ */
/* PHY register roads                                                       */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_phy_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  TERVO_ENTER("tervo_read_phy_reg_ta07");
  // The token is taken together with the PHY's own semaphore, and the same mask must be used for
  // the release. A missing hook is noticed only after the lock is taken, so the release has to
  // stay on the common path.
  uint32_t mask = hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM;
  if (tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = hw->phy.ops.read_reg_mdi != nullptr
                       ? hw->phy.ops.read_reg_mdi(hw, reg, device, value)
                       : TERVO_NOT_IMPLEMENTED;
  tervo_release_swfw_semaphore(hw, mask);
  return status;
}

TervoStatus tervo_write_phy_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value) {
  TERVO_ENTER("tervo_write_phy_reg_ta07");
  uint32_t mask = hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM;
  if (tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = hw->phy.ops.write_reg_mdi != nullptr
                       ? hw->phy.ops.write_reg_mdi(hw, reg, device, value)
                       : TERVO_NOT_IMPLEMENTED;
  tervo_release_swfw_semaphore(hw, mask);
  return status;
}

TervoStatus tervo_read_phy_reg_ta06(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  (void)hw;
  (void)reg;
  (void)device;
  (void)value;
  // Fails without touching the hardware or the output value.
  return TERVO_NOT_IMPLEMENTED;
}

TervoStatus tervo_write_phy_reg_ta06(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value) {
  (void)hw;
  (void)reg;
  (void)device;
  (void)value;
  return TERVO_NOT_IMPLEMENTED;
}

namespace {

// The busy bit clears itself when the command is finished. Polling is limited to 100 rounds of 10
// microseconds, about 1 ms, and false means the command was still running.
bool Mdi22Done(TervoHw* hw) {
  for (int i = 0; i < 100; ++i) {
    VekDelayMicroseconds(10);
    if ((tervo_read_reg(hw, TERVO_MSCA) & 0x40000000) == 0) return true;
  }
  return false;
}

uint32_t Mdi22Word(TervoHw* hw, uint32_t reg) {
  // Clause 22 has five-bit register and PHY numbers, so higher bits are cut off: register 2 at
  // address 1 gives 0x00220000, and register 0xC430 ends up as 16.
  return (reg & 0x1F) << 16 | (hw->phy.addr & 0x1F) << 21;
}

}  // namespace

TervoStatus tervo_write_phy_reg_mdi_22(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value) {
  static const char* const kName = "tervo_write_phy_reg_mdi_22";
  (void)device;
  // The data has to be in place before the command is written, because the command starts the
  // transfer.
  tervo_write_reg(hw, TERVO_MSRWD, value);
  tervo_write_reg(hw, TERVO_MSCA, Mdi22Word(hw, reg) | TERVO_MSCA_MDI22_WRITE);
  if (!Mdi22Done(hw)) {
    TERVO_DEBUG(kName, "PHY write cmd didn't complete\n\n");
    return TERVO_ERR_PHY;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_phy_reg_mdi_22(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  static const char* const kName = "tervo_read_phy_reg_mdi_22";
  (void)device;
  // Once the command is done, the result sits in the upper half of the data register, which is why
  // it is shifted down by 16 below.
  tervo_write_reg(hw, TERVO_MSCA, Mdi22Word(hw, reg) | TERVO_MSCA_MDI22_READ);
  if (!Mdi22Done(hw)) {
    TERVO_DEBUG(kName, "PHY read command did not complete.\n\n");
    return TERVO_ERR_PHY;
  }
  *value = static_cast<uint16_t>(tervo_read_reg(hw, TERVO_MSRWD) >> 16);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Retimer and port expander                                                */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_cs4227(TervoHw* hw, uint16_t reg, uint16_t* value) {
  // Takes no lock itself; the caller must hold the PHY semaphore, as tervo_check_cs4227 does.
  return tervo_read_link_unlocked(hw, hw->link.addr, reg, value);
}

TervoStatus tervo_write_cs4227(TervoHw* hw, uint16_t reg, uint16_t value) {
  return tervo_write_link_unlocked(hw, hw->link.addr, reg, value);
}

TervoStatus tervo_read_pe(TervoHw* hw, uint8_t reg, uint8_t* value) {
  static const char* const kName = "tervo_read_pe";
  int32_t status = tervo_read_i2c_byte_unlocked(hw, reg, TERVO_PE, value);
  if (status != TERVO_SUCCESS)
    TERVO_DEBUG(kName, "port expander access failed with %d\n\n", status);
  return status;
}

TervoStatus tervo_write_pe(TervoHw* hw, uint8_t reg, uint8_t value) {
  static const char* const kName = "tervo_write_pe";
  int32_t status = tervo_write_i2c_byte_unlocked(hw, reg, TERVO_PE, value);
  if (status != TERVO_SUCCESS)
    TERVO_DEBUG(kName, "port expander access failed with %d\n\n", status);
  return status;
}

// Pulses a reset line through bit 1 of the port expander and waits for the retimer to load. The
// caller must hold the semaphore throughout, which can last about 900 ms: 450 ms at first, then up
// to 15 polls 30 ms apart.
TervoStatus tervo_reset_cs4227(TervoHw* hw) {
  static const char* const kName = "tervo_reset_cs4227";
  uint8_t value = 0;
  int32_t status = tervo_read_pe(hw, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  // Bit 1 is set high here before register 3 is changed, so the low pulse below begins from a
  // known level. Each step reads first to keep the other expander bits.
  status = tervo_write_pe(hw, 1, static_cast<uint8_t>(value | 0x2));
  if (status != TERVO_SUCCESS) return status;
  status = tervo_read_pe(hw, 3, &value);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_write_pe(hw, 3, static_cast<uint8_t>(value & ~0x2));
  if (status != TERVO_SUCCESS) return status;
  status = tervo_read_pe(hw, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_write_pe(hw, 1, static_cast<uint8_t>(value & ~0x2));
  if (status != TERVO_SUCCESS) return status;
  VekDelayMicroseconds(500);
  status = tervo_read_pe(hw, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_write_pe(hw, 1, static_cast<uint8_t>(value | 0x2));
  if (status != TERVO_SUCCESS) return status;
  VekDelayMilliseconds(450);
  for (int i = 0; i < 15; ++i) {
    uint16_t loaded = 0;
    // A failed read counts as not ready yet and is tried again. Once the fuses are loaded the
    // EEPROM status is final, so a bad one fails at once.
    if (tervo_read_cs4227(hw, TERVO_CS4227_EFUSE_STATUS, &loaded) == TERVO_SUCCESS && loaded == 1) {
      uint16_t eeprom = 0;
      status = tervo_read_cs4227(hw, TERVO_CS4227_EEPROM_STATUS, &eeprom);
      if (status != TERVO_SUCCESS) return status;
      if (eeprom & 0x1) return TERVO_SUCCESS;
      TERVO_DEBUG(kName, "CS4227 EEPROM did not load successfully.\n");
      return TERVO_ERR_PHY;
    }
    VekDelayMilliseconds(30);
  }
  TERVO_DEBUG(kName, "CS4227 reset did not complete.\n");
  return TERVO_ERR_PHY;
}

// Makes sure the retimer is reset once and not again by each user. The scratch register tells the
// state: complete means leave it alone, pending means another holder is at work, and anything
// else, or a failed read, means reset it here.
void tervo_check_cs4227(TervoHw* hw) {
  static const char* const kName = "tervo_check_cs4227";
  uint32_t mask = hw->phy.phy_semaphore_mask;
  // Records whether the loop was left with the semaphore still taken, so it is neither taken twice
  // nor missing for the reset.
  bool held = false;
  for (int pass = 0; pass < 15; ++pass) {
    if (tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "semaphore failed with %d\n", TERVO_ERR_SWFW_SYNC);
      VekDelayMilliseconds(30);
      continue;
    }
    uint16_t scratch = 0;
    int32_t status = tervo_read_cs4227(hw, TERVO_CS4227_SCRATCH, &scratch);
    if (status == TERVO_SUCCESS && scratch == TERVO_CS4227_RESET_COMPLETE) {
      tervo_release_swfw_semaphore(hw, mask);
      VekDelayMilliseconds(hw->eeprom.semaphore_delay);
      return;
    }
    if (status == TERVO_SUCCESS && scratch == TERVO_CS4227_RESET_PENDING) {
      tervo_release_swfw_semaphore(hw, mask);
      VekDelayMilliseconds(30);
      continue;
    }
    held = true;
    break;
  }
  // All passes ended with the reset pending or the semaphore busy. The wait is given up, and the
  // reset is done here once the semaphore can be had.
  if (!held) {
    int32_t taken = tervo_acquire_swfw_semaphore(hw, mask);
    if (taken != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "semaphore failed with %d\n", taken);
      return;
    }
  }
  int32_t status = tervo_reset_cs4227(hw);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "CS4227 reset failed: %d\n", status);
  } else {
    (void)tervo_write_cs4227(hw, TERVO_CS4227_SCRATCH, TERVO_CS4227_RESET_PENDING);
    // Letting go for a moment lets others waiting for the semaphore see the pending mark. If it
    // cannot be taken back, the function must return without releasing it, and the mark stays
    // pending.
    tervo_release_swfw_semaphore(hw, mask);
    VekDelayMilliseconds(10);
    int32_t taken = tervo_acquire_swfw_semaphore(hw, mask);
    if (taken != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "semaphore failed with %d\n", taken);
      return;
    }
    (void)tervo_write_cs4227(hw, TERVO_CS4227_SCRATCH, TERVO_CS4227_RESET_COMPLETE);
  }
  tervo_release_swfw_semaphore(hw, mask);
  VekDelayMilliseconds(hw->eeprom.semaphore_delay);
}

/* ------------------------------------------------------------------------ */
/* PHY identification and copper LEDs                                       */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_identify_phy_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_identify_phy_ta06");
  // The port number must be settled first, since the firmware PHY branch picks its semaphore bit
  // from it.
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
  (void)tervo_read_mng_if_sel_ta06(hw);
  const TervoDevice* row = tervo_find_device(hw->device_id);
  // A device missing from the table has no quirks, so it passes every branch and succeeds with the
  // PHY type unchanged. For the others the first matching quirk wins, so the order of the tests
  // matters.
  uint32_t quirks = row != nullptr ? row->Quirks : 0;
  if (quirks & TERVO_QUIRK_KR_PHY) {
    hw->phy.type = TERVO_PHY_KR;
  } else if (quirks & TERVO_QUIRK_KX4_PHY) {
    hw->phy.type = TERVO_PHY_KX4;
  } else if (quirks & TERVO_QUIRK_I2C_RETIMER) {
    // The mux and the retimer are prepared before the module behind them is identified.
    tervo_setup_mux_ctl(hw);
    tervo_check_cs4227(hw);
    return tervo_identify_module_generic(hw);
  } else if (quirks & TERVO_QUIRK_SFP_MODULE) {
    return tervo_identify_module_generic(hw);
  } else if (quirks & TERVO_QUIRK_PHY_FLASH) {
    return tervo_identify_phy_generic(hw);
  } else if (quirks & TERVO_QUIRK_ONE_GIG_T) {
    hw->phy.type = TERVO_PHY_EXT_1G_T;
  } else if (quirks & TERVO_QUIRK_INTERNAL_PHY) {
    hw->phy.type = TERVO_PHY_INTERNAL;
  } else if (quirks & TERVO_QUIRK_MDIO_RETIMER) {
    int32_t status = tervo_identify_module_generic(hw);
    // A missing or unreadable module still leaves a usable PHY type behind, but the caller gets
    // the identification error all the same.
    if (status != TERVO_SUCCESS) hw->phy.type = TERVO_PHY_SFP_RETIMER;
    return status;
  } else if (quirks & TERVO_QUIRK_FIRMWARE_PHY) {
    hw->phy.type = TERVO_PHY_FW;
    hw->phy.phy_semaphore_mask |= hw->bus.lan_id != 0 ? TERVO_GSSR_PHY1_SM : TERVO_GSSR_PHY0_SM;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_led_on_t_Ta06(TervoHw* hw, uint32_t index) {
  if (index > 2) return TERVO_ERR_PARAM;
  // The PHY bit is changed first and its access results are dropped, so the status returned is
  // that of the generic MAC LED step.
  uint16_t value = 0;
  (void)tervo_read_phy_reg(hw, 0xC430 + index, TERVO_MDIO_VENDOR_DEV, &value);
  (void)tervo_write_phy_reg(hw, 0xC430 + index, TERVO_MDIO_VENDOR_DEV, value | 0x100u);
  return tervo_led_on_generic(hw, index);
}

TervoStatus tervo_led_off_t_Ta06(TervoHw* hw, uint32_t index) {
  if (index > 2) return TERVO_ERR_PARAM;
  uint16_t value = 0;
  (void)tervo_read_phy_reg(hw, 0xC430 + index, TERVO_MDIO_VENDOR_DEV, &value);
  (void)tervo_write_phy_reg(hw, 0xC430 + index, TERVO_MDIO_VENDOR_DEV, value & ~0x100u);
  return tervo_led_off_generic(hw, index);
}

namespace {

TervoStatus LedField1g(TervoHw* hw, uint32_t index, uint16_t mode) {
  if (index > 2) return TERVO_ERR_PARAM;
  // Register 22 selects the page, so its old value is saved, page 3 is chosen for the LED
  // register, and the old page is restored at the end. Leaving out the restore would send later
  // accesses to the wrong page.
  uint16_t page = 0;
  (void)tervo_read_phy_reg(hw, 22, TERVO_MDIO_VENDOR_DEV, &page);
  (void)tervo_write_phy_reg(hw, 22, TERVO_MDIO_VENDOR_DEV, 3);
  uint16_t value = 0;
  (void)tervo_read_phy_reg(hw, 0xC430, TERVO_MDIO_VENDOR_DEV, &value);
  // Each LED has a four-bit field. For index 1 and mode 9, a value of 0x1888 has bits 4 to 7
  // cleared and becomes 0x1898, leaving the other LEDs alone.
  value = static_cast<uint16_t>((value & ~(0xF << (4 * index))) | mode << (4 * index));
  (void)tervo_write_phy_reg(hw, 0xC430, TERVO_MDIO_VENDOR_DEV, value);
  (void)tervo_write_phy_reg(hw, 22, TERVO_MDIO_VENDOR_DEV, page);
  return TERVO_SUCCESS;
}

}  // namespace

TervoStatus tervo_led_on_t_Ta06_x_1g_t(TervoHw* hw, uint32_t index) {
  // Mode 9 turns the LED on and mode 8 turns it off; the generic MAC LED step is not used for this
  // PHY.
  return LedField1g(hw, index, 9);
}
TervoStatus tervo_led_off_t_Ta06_x_1g_t(TervoHw* hw, uint32_t index) {
  return LedField1g(hw, index, 8);
}
