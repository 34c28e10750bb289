// The ta01 generation: media and physical-layer detection, the reset (with
// its own form for silicon revision 0), start and the completion time-out,
// link capabilities, set-up and check, flow control, the analog window, the
// SFP cage behind the nl PHY, pools, VLAN filters and packet buffers.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

// Expects a value already masked with TERVO_AUTOC_LMS_MASK; any other AUTOC bit left in would make
// both comparisons fail.
bool AutonegMode(uint32_t lms) {
  return lms == TERVO_TA01_AUTOC_LMS_KX4_AN || lms == TERVO_TA01_AUTOC_LMS_KX4_AN_ALT;
}

// The entries lie in two register banks, both indexed from 0: entry 15 is at 0x0547C and entry 16
// at 0x0A284. The callers check the index against num_rar_entries first.
uint32_t RarHigh(uint32_t i) { return i <= 15 ? 0x05404 + 8 * i : 0x0A204 + 8 * i; }

// The device reset: bit 26 of CTRL, cleared by the device within 10 us.
TervoStatus DeviceReset(TervoHw* hw, const char* name) {
  tervo_write_reg(hw, TERVO_CTRL, tervo_read_reg(hw, TERVO_CTRL) | TERVO_CTRL_RST_BIT26);
  // Pushes the write out to the device, so that the polling time below is not spent while it is
  // still on its way.
  tervo_write_flush(hw);
  for (int i = 0; i < 10; ++i) {
    VekDelayMicroseconds(1);
    if ((tervo_read_reg(hw, TERVO_CTRL) & TERVO_CTRL_RST_BIT26) == 0) return TERVO_SUCCESS;
  }
  TERVO_DEBUG(name, "Reset polling failed to complete.\n");
  return TERVO_ERR_RESET_FAILED;
}

// What every reset does once the device has reset: the PCI Express bits
// the device sets again, and the saved AUTOC.
void AfterReset(TervoHw* hw) {
  uint32_t v = tervo_read_reg(hw, TERVO_TA01_PCIE_AFTER_RESET);
  tervo_write_reg(hw, TERVO_TA01_PCIE_AFTER_RESET, v & ~(0x40u | 0x200u | 0x40000u | 0x200000u));
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  // The first reset records AUTOC as found and later resets write that value back, so a speed
  // choice made by tervo_setup_mac_link_ta01 does not outlast a reset.
  // tervo_get_link_capabilities_ta01 reads the same saved value.
  if (!hw->mac.orig_link_settings_stored) {
    hw->mac.orig_autoc = autoc;
    hw->mac.orig_link_settings_stored = 1;
  } else if (autoc != hw->mac.orig_autoc) {
    tervo_write_reg(hw, TERVO_AUTOC, hw->mac.orig_autoc);
  }
}

// A missing slot counts as success, so the reset goes ahead without a stop.
TervoStatus StopAdapter(TervoHw* hw) {
  return hw->mac.ops.stop_adapter != nullptr ? hw->mac.ops.stop_adapter(hw) : TERVO_SUCCESS;
}

// Keeps DcaBits within 16 registers in each direction; the last transmit one is 0x0723C.
uint32_t QueueLimit(uint32_t queues) { return queues < 16 ? queues : 16; }

}  // namespace

// The PHY type overrides the device table, so the answer for a copper port can change once the PHY
// has been identified.
uint32_t tervo_get_media_type_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_get_media_type_ta01");
  if (hw->phy.type == TERVO_PHY_TNX || hw->phy.type == TERVO_PHY_COPPER_OTHER)
    return TERVO_MEDIA_COPPER;
  return tervo_device_media(hw->device_id, TERVO_MAC_TA01, TERVO_MAC_TA01);
}

// Copper is answered from the PHY's ability bits alone. Otherwise the sources are tried in rising
// priority: the link mode in AUTOC, the module behind an nl PHY, and last a fixed layer in the
// device table.
uint64_t tervo_get_supported_physical_layer_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_get_supported_physical_layer_ta01");
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  if (hw->phy.ops.identify != nullptr) (void)hw->phy.ops.identify(hw);
  uint64_t layer = 0;
  if (hw->phy.type == TERVO_PHY_TNX || hw->phy.type == TERVO_PHY_COPPER_OTHER) {
    uint16_t ability = 0;
    (void)tervo_read_phy_reg(hw, 11, TERVO_MDIO_PMA_PMD_DEV, &ability);
    // The bits add up: an ability word of 0x00A4 gives layers 0x1, 0x2 and 0x4, so 0x7.
    if (ability & 0x4) layer |= 0x1;
    if (ability & 0x20) layer |= 0x2;
    if (ability & 0x80) layer |= 0x4;
    return layer;
  }
  switch (autoc & TERVO_AUTOC_LMS_MASK) {
    case TERVO_AUTOC_LMS_1G_NO_AN:
    case TERVO_AUTOC_LMS_1G_AN:
      layer = (autoc & TERVO_AUTOC_FLU) ? 0x200 : 0x400;
      break;
    case TERVO_AUTOC_LMS_10G_NO_AN:
      // Bits 8 and 7 of AUTOC select the 10G interface: 0x100 there gives field value 2 and layer
      // 0x100, while 0x080 gives 1 and layer 0x80.
      switch ((autoc >> 7) & 0x3) {
        case 0x2:
          layer = 0x100;
          break;
        case 0x1:
          layer = 0x80;
          break;
        default:
          layer = 0;
          break;
      }
      break;
    case TERVO_TA01_AUTOC_LMS_KX4_AN:
    case TERVO_TA01_AUTOC_LMS_KX4_AN_ALT:
      // Both speeds can be offered at once, which gives 0x280.
      if (autoc & TERVO_TA01_AUTOC_1G) layer |= 0x200;
      if (autoc & TERVO_TA01_AUTOC_10G) layer |= 0x80;
      break;
    default:
      break;
  }
  // The module replaces whatever AUTOC suggested, so an absent or unknown module yields 0 and not
  // the backplane layer.
  if (hw->phy.type == TERVO_PHY_NL) {
    if (hw->phy.ops.identify_module != nullptr) (void)hw->phy.ops.identify_module(hw);
    switch (hw->phy.sfp_type) {
      case TERVO_SFP_DA_CU:
        layer = 0x8;
        break;
      case TERVO_SFP_SR:
        layer = 0x40;
        break;
      case TERVO_SFP_LR:
        layer = 0x10;
        break;
      default:
        layer = 0;
        break;
    }
  }
  const TervoDevice* row = tervo_find_device(hw->device_id);
  // A Layer of 0 in the table means no override.
  if (row != nullptr && row->Layer != 0) layer = row->Layer;
  return layer;
}

// The order is stop, analog power, PHY, device, then restored settings and addresses. A failed
// stop ends the reset before the hardware is touched here, whereas a device reset that times out
// is remembered and the remaining steps still run.
TervoStatus tervo_reset_hw_ta01(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_ta01";
  TERVO_ENTER(kName);
  int32_t status = StopAdapter(hw);
  if (status != TERVO_SUCCESS) return status;
  // Power the analog part up when it is down.
  uint8_t analog = 0;
  (void)tervo_read_analog_reg8(hw, 0x24, &analog);
  if (analog & 0x10) {
    (void)tervo_write_analog_reg8(hw, 0x24, static_cast<uint8_t>(analog & ~0x10));
    // The low nibble is kept and the high one cleared: 0xF3 goes back as 0x03.
    const uint32_t regs[] = {0x0B, 0x0C, 0x0D};
    for (uint32_t reg : regs) {
      (void)tervo_read_analog_reg8(hw, reg, &analog);
      (void)tervo_write_analog_reg8(hw, reg, static_cast<uint8_t>(analog & 0x0F));
    }
  }
  // reset_disable skips the PHY init as well as the PHY reset. The reset slot is looked at after
  // init returns, so one that init fills in is used.
  if (!hw->phy.reset_disable) {
    if (hw->phy.ops.init != nullptr) (void)hw->phy.ops.init(hw);
    if (hw->phy.ops.reset != nullptr) (void)hw->phy.ops.reset(hw);
  }
  // Runs once, or again when bit 0 of tx_pending is set. The bit is cleared before the repeat so
  // that the loop ends.
  for (;;) {
    int32_t reset = DeviceReset(hw, kName);
    // Only failures are copied, so a good second reset does not hide a failed first one.
    if (reset != TERVO_SUCCESS) status = reset;
    VekDelayMilliseconds(50);
    if ((hw->mac.tx_pending & 0x1) == 0) break;
    hw->mac.tx_pending &= static_cast<uint8_t>(~0x1);
  }
  AfterReset(hw);
  // Both calls come after the device reset, and the address is fetched before the receive address
  // entries are set up.
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.perm_addr);
  if (hw->mac.ops.init_rx_addrs != nullptr) (void)hw->mac.ops.init_rx_addrs(hw);
  return status;
}

// Does the ten resets without a pause between them and waits the 50 ms once, after the last. The
// result of the master disable is dropped, so a master that stays busy does not prevent the reset.
TervoStatus tervo_reset_hw_rev_0_ta01(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_rev_0_ta01";
  TERVO_ENTER(kName);
  int32_t status = StopAdapter(hw);
  if (status != TERVO_SUCCESS) return status;
  if (hw->phy.ops.reset != nullptr) (void)hw->phy.ops.reset(hw);
  // Revision 0 needs the master disabled and the device reset ten times.
  for (int round = 0; round < 10; ++round) {
    (void)tervo_disable_pcie_master(hw);
    int32_t reset = DeviceReset(hw, kName);
    if (reset != TERVO_SUCCESS) status = reset;
  }
  VekDelayMilliseconds(50);
  // Bit 0 of tx_pending asks for one more reset, as in the other form, and is cleared first so
  // that the loop ends.
  while (hw->mac.tx_pending & 0x1) {
    hw->mac.tx_pending &= static_cast<uint8_t>(~0x1);
    int32_t reset = DeviceReset(hw, kName);
    if (reset != TERVO_SUCCESS) status = reset;
    VekDelayMilliseconds(50);
  }
  AfterReset(hw);
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.perm_addr);
  return status;
}

void tervo_set_pcie_completion_timeout(TervoHw* hw) {
  TERVO_ENTER("tervo_set_pcie_completion_timeout");
  uint32_t v = tervo_read_reg(hw, TERVO_TA01_PCIE_CONTROL);
  // A value other than 0 in bits 15 to 12 is a time-out chosen earlier and is kept. With 0 there,
  // bit 18 decides whether the time-out goes into PCI configuration word 0xC8 or into this
  // register.
  if ((v & 0xF000) == 0) {
    if (v & 0x40000) {
      uint16_t control2 = tervo_read_pci_cfg_word(hw, 0xC8);
      tervo_write_pci_cfg_word(hw, 0xC8, static_cast<uint16_t>(control2 | 0x5));
    } else {
      v |= 0x1000;
    }
  }
  // Bit 16 is cleared on every path, which is why the register is written back even when the
  // time-out was left alone.
  v &= ~0x10000u;
  tervo_write_reg(hw, TERVO_TA01_PCIE_CONTROL, v);
}

namespace {

// Clears (start) or sets (relaxed ordering) the DCA control bits of the
// queues: transmit bit 11, receive bits 13 and 15.
void DcaBits(TervoHw* hw, bool set) {
  for (uint32_t i = 0; i < QueueLimit(hw->mac.max_tx_queues); ++i) {
    uint32_t reg = 0x07200 + 4 * i;
    uint32_t v = tervo_read_reg(hw, reg);
    tervo_write_reg(hw, reg, set ? v | 0x800 : v & ~0x800u);
  }
  for (uint32_t i = 0; i < QueueLimit(hw->mac.max_rx_queues); ++i) {
    uint32_t reg = 0x02200 + 4 * i;
    uint32_t v = tervo_read_reg(hw, reg);
    tervo_write_reg(hw, reg, set ? v | 0xA000 : v & ~0xA000u);
  }
}

}  // namespace

TervoStatus tervo_start_hw_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_ta01");
  // If the generic start fails, none of the ta01 settings below are written.
  int32_t status = tervo_start_hw_generic(hw);
  if (status != TERVO_SUCCESS) return status;
  DcaBits(hw, false);
  tervo_set_pcie_completion_timeout(hw);
  return TERVO_SUCCESS;
}

// Sets again the bits that tervo_start_hw_ta01 clears, so it has an effect only when called after
// the start.
void tervo_enable_relaxed_ordering_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_enable_relaxed_ordering_ta01");
  DcaBits(hw, true);
}

void tervo_set_lan_id_multi_port_pcie_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_set_lan_id_multi_port_pcie_ta01");
  // The generic form goes first; the EEPROM check below may then override the function number it
  // left.
  tervo_set_lan_id_multi_port_pcie(hw);
  if (hw->eeprom.ops.read == nullptr) return;
  uint16_t pointer = 0;
  (void)hw->eeprom.ops.read(hw, 6, &pointer);
  // Either value means that there is no block to follow. A read that stores nothing leaves 0 and
  // ends here too, with the function number unchanged.
  if (pointer == 0x0000 || pointer == 0xFFFF) return;
  // A word of 0x0002 passes the test below, while 0x000A does not because bit 3 must be clear. The
  // initial 0 does not pass either.
  uint16_t word = 0;
  (void)hw->eeprom.ops.read(hw, static_cast<uint16_t>(pointer + 5), &word);
  // A single-port configuration: the function is 0 whichever port it is.
  if ((word & 0x3) == 0x2 && (word & 0x8) == 0) hw->bus.func = 0;
}

// Command and result share one register, so two analog accesses must not overlap. Register 0x24 is
// requested as 0x2400 plus the read flag, and the value comes back in the low 8 bits.
TervoStatus tervo_read_analog_reg8_ta01(TervoHw* hw, uint32_t reg, uint8_t* value) {
  TERVO_ENTER("tervo_read_analog_reg8_ta01");
  tervo_write_reg(hw, TERVO_TA01_ANALOG, TERVO_TA01_ANALOG_READ | (reg << 8));
  tervo_write_flush(hw);
  // The result must not be fetched before the device has had this time to carry out the command.
  VekDelayMicroseconds(10);
  *value = static_cast<uint8_t>(tervo_read_reg(hw, TERVO_TA01_ANALOG));
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_analog_reg8_ta01(TervoHw* hw, uint32_t reg, uint8_t value) {
  TERVO_ENTER("tervo_write_analog_reg8_ta01");
  // Without the read flag the low byte is data: value 0x03 for register 0x24 is sent as 0x2403.
  tervo_write_reg(hw, TERVO_TA01_ANALOG, (reg << 8) | value);
  tervo_write_flush(hw);
  VekDelayMicroseconds(10);
  return TERVO_SUCCESS;
}

TervoStatus tervo_enable_rx_dma_ta01(TervoHw* hw, uint32_t rxctrl) {
  TERVO_ENTER("tervo_enable_rx_dma_ta01");
  // Replaces the whole register, so rxctrl must already hold every bit that is to stay set.
  tervo_write_reg(hw, 0x03000, rxctrl);
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_link_capabilities_ta01(TervoHw* hw, uint32_t* speed, bool* autoneg) {
  TERVO_ENTER("tervo_get_link_capabilities_ta01");
  // Prefers the AUTOC saved at the first reset to the live one, so that narrowing the link to one
  // speed does not remove the other from later requests.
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
    case TERVO_TA01_AUTOC_LMS_KX4_AN:
    case TERVO_TA01_AUTOC_LMS_KX4_AN_ALT:
      *speed = TERVO_LINK_SPEED_UNKNOWN;
      // Built up by OR from TERVO_LINK_SPEED_UNKNOWN, which therefore has to have no bits set.
      // With neither AUTOC bit set the result stays unknown.
      if (autoc & TERVO_TA01_AUTOC_10G) *speed |= TERVO_LINK_SPEED_10GB_FULL;
      if (autoc & TERVO_TA01_AUTOC_1G) *speed |= TERVO_LINK_SPEED_1GB_FULL;
      *autoneg = true;
      break;
    default:
      // An unrecognised mode leaves both outputs unwritten.
      return TERVO_ERR_LINK_SETUP;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_start_mac_link_ta01(TervoHw* hw, bool waitForAutoneg) {
  static const char* const kName = "tervo_start_mac_link_ta01";
  TERVO_ENTER(kName);
  // The restart bit is set in every link mode, including those without autonegotiation.
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC) | TERVO_AUTOC_AN_RESTART;
  tervo_write_reg(hw, TERVO_AUTOC, autoc);
  int32_t status = TERVO_SUCCESS;
  // Only the two KX4 modes have a completion to wait for, and the limit is 45 polls of 100 ms, or
  // 4.5 seconds.
  if (waitForAutoneg && AutonegMode(autoc & TERVO_AUTOC_LMS_MASK)) {
    bool done = false;
    for (int i = 0; i < 45; ++i) {
      if (tervo_read_reg(hw, TERVO_LINKS) & TERVO_LINKS_AN_DONE) {
        done = true;
        break;
      }
      VekDelayMilliseconds(100);
    }
    if (!done) {
      TERVO_DEBUG(kName, "Autonegotiation did not complete.\n");
      status = TERVO_ERR_AUTONEG_NOT_COMPLETE;
    }
  }
  // Applied on every path, after a time-out and without waiting as well.
  VekDelayMilliseconds(50);
  return status;
}

TervoStatus tervo_setup_mac_link_ta01(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_mac_link_ta01");
  uint32_t autoc = tervo_read_reg(hw, TERVO_AUTOC);
  uint32_t capable = 0;
  bool autoneg = false;
  int32_t status = tervo_get_link_capabilities(hw, &capable, &autoneg);
  if (status != TERVO_SUCCESS) return status;
  // Speeds the port cannot do are dropped silently: asking for 10G and 1G on a 1G port goes on
  // with 1G. When nothing is left, the call fails before any register is written.
  speed &= capable;
  if (speed == TERVO_LINK_SPEED_UNKNOWN) return TERVO_ERR_LINK_SETUP;
  // In the other modes the mode itself fixes the speed, so the link is just restarted.
  if (AutonegMode(autoc & TERVO_AUTOC_LMS_MASK)) {
    uint32_t wanted = autoc & ~(TERVO_TA01_AUTOC_10G | TERVO_TA01_AUTOC_1G);
    if (speed & TERVO_LINK_SPEED_10GB_FULL) wanted |= TERVO_TA01_AUTOC_10G;
    if (speed & TERVO_LINK_SPEED_1GB_FULL) wanted |= TERVO_TA01_AUTOC_1G;
    // Must be written before the call below, which reads AUTOC afresh and adds the restart bit to
    // what it finds.
    if (wanted != autoc) tervo_write_reg(hw, TERVO_AUTOC, wanted);
  }
  return tervo_start_mac_link_ta01(hw, waitForAutoneg);
}

// The status returned is that of the PHY. The MAC side is restarted even when the PHY step failed,
// and its own result is dropped.
TervoStatus tervo_setup_copper_link_ta01(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_copper_link_ta01");
  int32_t status = hw->phy.ops.setup_link_speed != nullptr
                       ? hw->phy.ops.setup_link_speed(hw, speed, waitForAutoneg)
                       : TERVO_NOT_IMPLEMENTED;
  (void)tervo_start_mac_link_ta01(hw, waitForAutoneg);
  return status;
}

TervoStatus tervo_validate_link_ready(TervoHw* hw) {
  static const char* const kName = "tervo_validate_link_ready";
  TERVO_ENTER(kName);
  // Devices without this quirk pass at once, without touching the PHY.
  if (!tervo_device_has(hw->device_id, TERVO_QUIRK_LINK_READY_CHECK)) return TERVO_SUCCESS;
  for (int i = 0; i < 50; ++i) {
    uint16_t status = 0;
    (void)tervo_read_phy_reg(hw, 1, TERVO_MDIO_AUTO_NEG_DEV, &status);
    // Bits 5 and 2 must be set in the same reading: 0x20 or 0x04 alone keeps waiting, up to 50
    // rounds of 100 ms, or 5 seconds.
    if ((status & 0x24) == 0x24) return TERVO_SUCCESS;
    VekDelayMilliseconds(100);
  }
  TERVO_DEBUG(kName, "Link was indicated but link is down\n");
  return TERVO_ERR_LINK_SETUP;
}

// With an nl PHY, the PHY must report a link before the LINKS register is looked at. A link that
// is down is not an error: the call succeeds with linkUp false.
TervoStatus tervo_check_mac_link_ta01(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait) {
  TERVO_ENTER("tervo_check_mac_link_ta01");
  if (hw->phy.type == TERVO_PHY_NL) {
    // The status register is read twice in a row and the second value replaces the first, so the
    // decision rests on the later reading.
    uint16_t status = 0, fault = 0;
    (void)tervo_read_phy_reg(hw, 0xC79F, TERVO_MDIO_PMA_PMD_DEV, &status);
    (void)tervo_read_phy_reg(hw, 0xC79F, TERVO_MDIO_PMA_PMD_DEV, &status);
    (void)tervo_read_phy_reg(hw, 0xC00C, TERVO_MDIO_PMA_PMD_DEV, &fault);
    bool up = (status & 0x1) && !(fault & 0x1);
    if (wait) {
      // max_link_up_time counts steps of 100 ms, so 90 means 9 seconds. The wait on LINKS further
      // down has the same limit again, which can double the total.
      for (uint32_t i = 0; !up && i < hw->mac.max_link_up_time; ++i) {
        VekDelayMilliseconds(100);
        (void)tervo_read_phy_reg(hw, 0xC79F, TERVO_MDIO_PMA_PMD_DEV, &status);
        (void)tervo_read_phy_reg(hw, 0xC00C, TERVO_MDIO_PMA_PMD_DEV, &fault);
        up = (status & 0x1) && !(fault & 0x1);
      }
    }
    // Returns without writing speed, so a caller that uses it regardless has to initialise it.
    if (!up) {
      *linkUp = false;
      return TERVO_SUCCESS;
    }
  }
  // A link register that reads all ones is a controller that went away: no
  // link, and nothing to wait for.
  uint32_t links = tervo_read_reg(hw, TERVO_LINKS);
  *linkUp = links != TERVO_REG_GONE && (links & TERVO_LINKS_UP) != 0;
  if (wait) {
    // Ends early when the register reads all ones, since more waiting cannot bring a link.
    for (uint32_t i = 0; !*linkUp && links != TERVO_REG_GONE && i < hw->mac.max_link_up_time; ++i) {
      VekDelayMilliseconds(100);
      links = tervo_read_reg(hw, TERVO_LINKS);
      *linkUp = links != TERVO_REG_GONE && (links & TERVO_LINKS_UP) != 0;
    }
  }
  if (links == TERVO_REG_GONE) return TERVO_ERR_REMOVED;
  *speed = (links & TERVO_LINKS_SPEED_10G) ? TERVO_LINK_SPEED_10GB_FULL : TERVO_LINK_SPEED_1GB_FULL;
  // Devices with this quirk get a second opinion from the PHY, which can take up to 5 seconds even
  // when wait is false. By now speed is filled in whether or not the link is up, so linkUp has to
  // be checked first.
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_LINK_READY_CHECK) && *linkUp &&
      tervo_validate_link_ready(hw) != TERVO_SUCCESS)
    *linkUp = false;
  return TERVO_SUCCESS;
}

TervoStatus tervo_fc_enable_ta01(TervoHw* hw) {
  static const char* const kName = "tervo_fc_enable_ta01";
  TERVO_ENTER(kName);
  if (hw->fc.pause_time == 0) return TERVO_ERR_INVALID_LINK_SETTINGS;
  if (hw->fc.current_mode & TERVO_FC_TX_PAUSE) {
    for (int i = 0; i < 8; ++i) {
      // A high mark of 0 means that pause is not used for this buffer. Otherwise the low mark must
      // be above 0 and below the high one: 0x20 with 0x40 passes, 0x40 with 0x40 is refused.
      if (hw->fc.high_water[i] == 0) continue;
      if (hw->fc.low_water[i] == 0 || hw->fc.low_water[i] >= hw->fc.high_water[i]) {
        TERVO_DEBUG(kName, "Invalid water mark configuration\n");
        return TERVO_ERR_INVALID_LINK_SETTINGS;
      }
    }
  }
  // No receive pause at 1 Gb/s on this generation.
  uint32_t speed = 0;
  bool up = false;
  if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
  // Must precede tervo_fc_autoneg, because the registers below are set from current_mode after
  // that call. At 1 Gb/s a request for both directions is reduced to transmit pause, and one for
  // receive pause to none.
  if (up && speed == TERVO_LINK_SPEED_1GB_FULL) {
    if (hw->fc.requested_mode == TERVO_FC_RX_PAUSE) hw->fc.requested_mode = TERVO_FC_NONE;
    if (hw->fc.requested_mode == TERVO_FC_FULL) hw->fc.requested_mode = TERVO_FC_TX_PAUSE;
  }
  tervo_fc_autoneg(hw);
  // The mode bits of both registers are cleared first, so that a direction enabled by an earlier
  // call does not stay on.
  uint32_t fctrl = tervo_read_reg(hw, TERVO_FCTRL) & ~0xC000u;
  uint32_t fccfg = tervo_read_reg(hw, TERVO_FCCFG) & ~0x18u;
  switch (hw->fc.current_mode) {
    case TERVO_FC_NONE:
      break;
    case TERVO_FC_RX_PAUSE:
      fctrl |= 0x8000;
      break;
    case TERVO_FC_TX_PAUSE:
      fccfg |= 0x8;
      break;
    case TERVO_FC_FULL:
      fctrl |= 0x8000;
      fccfg |= 0x8;
      break;
    default:
      TERVO_DEBUG(kName, "Flow control param set incorrectly\n");
      return TERVO_ERR_CONFIG;
  }
  fctrl |= 0x2000;  // discard pause frames
  tervo_write_reg(hw, TERVO_FCTRL, fctrl);
  tervo_write_reg(hw, TERVO_FCCFG, fccfg);
  for (uint32_t i = 0; i < 8; ++i) {
    if ((hw->fc.current_mode & TERVO_FC_TX_PAUSE) && hw->fc.high_water[i] != 0) {
      // The marks are multiplied by 1024 and bit 31 is set: a low mark of 0x20 is written as
      // 0x80008000. Buffers without marks get 0 in both registers, which wipes older values.
      tervo_write_reg(hw, 0x03220 + 8 * i, (hw->fc.low_water[i] << 10) | 0x80000000);
      tervo_write_reg(hw, 0x03260 + 8 * i, (hw->fc.high_water[i] << 10) | 0x80000000);
    } else {
      tervo_write_reg(hw, 0x03220 + 8 * i, 0);
      tervo_write_reg(hw, 0x03260 + 8 * i, 0);
    }
  }
  // The multiplication puts the 16-bit time into both halves, so four registers serve eight
  // entries: 0x0680 becomes 0x06800680. The register after them gets half the time, 0x0340.
  for (uint32_t i = 0; i < 4; ++i)
    tervo_write_reg(hw, 0x03200 + 4 * i, static_cast<uint32_t>(hw->fc.pause_time) * 0x00010001);
  tervo_write_reg(hw, 0x032A0, hw->fc.pause_time / 2u);
  return TERVO_SUCCESS;
}

// An entry holds one pool number, so setting a pool replaces the earlier one. The field takes four
// bits of it: pool 0x12 would be stored as 2.
TervoStatus tervo_set_tornu_ta01(TervoHw* hw, uint32_t index, uint32_t pool) {
  TERVO_ENTER("tervo_set_tornu_ta01");
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG("tervo_set_tornu_ta01", "RAR index %d is out of range.\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  uint32_t reg = RarHigh(index);
  uint32_t v = tervo_read_reg(hw, reg) & ~TERVO_TA01_VLAN_POOL_MASK;
  tervo_write_reg(hw, reg, v | (pool & 0xF) << TERVO_TA01_VLAN_POOL_SHIFT);
  return TERVO_SUCCESS;
}

// With a single pool number per entry there is nothing to choose between, so pool is ignored and
// the whole field is cleared.
TervoStatus tervo_clear_tornu_ta01(TervoHw* hw, uint32_t index, uint32_t pool) {
  TERVO_ENTER("tervo_clear_tornu_ta01");
  (void)pool;
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG("tervo_clear_tornu_ta01", "RAR index %d is out of range.\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  uint32_t reg = RarHigh(index);
  uint32_t v = tervo_read_reg(hw, reg);
  // Written only when there is something to clear, which saves a register write.
  if (v & TERVO_TA01_VLAN_POOL_MASK) tervo_write_reg(hw, reg, v & ~TERVO_TA01_VLAN_POOL_MASK);
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_vfta_ta01(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass) {
  TERVO_ENTER("tervo_set_vfta_ta01");
  (void)bypass;
  if (vlan > 4095) return TERVO_ERR_PARAM;
  // Each VLAN has a 4-bit pool number in one table and an on/off bit in another. VLAN 107 gives
  // bank 1, row 3 and shift 12, so its pool is in the word at offset 0x20C, and its filter bit is
  // bit 11 of VFTA word 3.
  uint32_t bank = (vlan >> 3) & 0x3;
  uint32_t row = (vlan >> 5) & 0x7F;
  uint32_t shift = (vlan & 0x7) * 4;
  uint32_t reg = TERVO_TA01_VLAN_POOL_TABLE + 4 * (128 * bank + row);
  uint32_t v = tervo_read_reg(hw, reg) & ~(0xFu << shift);
  // The pool number is stored even when the VLAN is switched off; the VFTA bit alone follows the
  // on argument.
  tervo_write_reg(hw, reg, v | (pool & 0xF) << shift);
  uint32_t vfta = TERVO_VFTA + 4 * (vlan >> 5);
  uint32_t bits = tervo_read_reg(hw, vfta);
  uint32_t bit = 1u << (vlan & 0x1F);
  tervo_write_reg(hw, vfta, on ? bits | bit : bits & ~bit);
  return TERVO_SUCCESS;
}

TervoStatus tervo_clear_vfta_ta01(TervoHw* hw) {
  TERVO_ENTER("tervo_clear_vfta_ta01");
  // vft_size also bounds the rows of the pool banks below, which are 128 words apart, so it must
  // not exceed 128.
  for (uint32_t i = 0; i < hw->mac.vft_size; ++i) tervo_write_reg(hw, TERVO_VFTA + 4 * i, 0);
  for (uint32_t bank = 0; bank < 4; ++bank)
    for (uint32_t i = 0; i < hw->mac.vft_size; ++i)
      tervo_write_reg(hw, TERVO_TA01_VLAN_POOL_TABLE + 4 * (128 * bank + i), 0);
  return TERVO_SUCCESS;
}

void tervo_set_rxpba_ta01(TervoHw* hw, int bufferCount, uint32_t headroom, int strategy) {
  TERVO_ENTER("tervo_set_rxpba_ta01");
  (void)headroom;
  // A count of 0 leaves the buffer sizes as they are; any other count sets all eight.
  if (bufferCount == 0) return;
  for (uint32_t i = 0; i < 8; ++i) {
    // Both splits add up to 512 KB: four of 80 KB and four of 48 KB for strategy 1, or eight of 64
    // KB. A change to one size has to be balanced by the others.
    uint32_t size = strategy == 1 ? (i < 4 ? 0x14000 : 0xC000) : 0x10000;
    tervo_write_reg(hw, 0x03C00 + 4 * i, size);
  }
  for (uint32_t i = 0; i < 8; ++i) tervo_write_reg(hw, 0x0CC00 + 4 * i, 0xA000);
}

TervoStatus tervo_read_i2c_phy_ta01(TervoHw* hw, uint8_t address, uint16_t offset, uint8_t* data) {
  static const char* const kName = "tervo_read_i2c_phy_ta01";
  TERVO_ENTER(kName);
  // Bit 2 of STATUS tells which port this is and so which PHY semaphore guards the transfer.
  uint32_t resource =
      (tervo_read_reg(hw, TERVO_STATUS) & 0x4) ? TERVO_GSSR_PHY1_SM : TERVO_GSSR_PHY0_SM;
  // A missing acquire slot is treated like a refused lock, so no transfer starts without one.
  // After this point every path must reach the release at the end, which is why errors are kept in
  // status instead of being returned.
  if (hw->mac.ops.acquire_swfw_sync == nullptr ||
      hw->mac.ops.acquire_swfw_sync(hw, resource) != TERVO_SUCCESS)
    return TERVO_ERR_SWFW_SYNC;
  int32_t status = TERVO_SUCCESS;
  if (hw->phy.type != TERVO_PHY_NL) {
    status = TERVO_ERR_PHY;
  } else {
    // The address goes into the high byte and 0x100 sets its lowest bit, the read bit of an I2C
    // address: 0xA0 with offset 0x3C becomes 0xA13C. An offset above 0xFF would spill into the
    // address.
    uint32_t command = ((static_cast<uint32_t>(address) << 8) + offset) | 0x100;
    (void)hw->phy.ops.write_reg_mdi(hw, TERVO_NL_SFP_COMMAND, TERVO_MDIO_PMA_PMD_DEV,
                                    static_cast<uint16_t>(command));
    // Both bits set means still in progress. Starting from that value keeps the loop polling if a
    // read stores nothing, for at most 100 rounds of 10 ms, or one second.
    uint16_t state = 0x3;
    for (int i = 0; i < 100; ++i) {
      (void)hw->phy.ops.read_reg_mdi(hw, TERVO_NL_SFP_STATUS, TERVO_MDIO_PMA_PMD_DEV, &state);
      if ((state & 0x3) != 0x3) break;
      VekDelayMilliseconds(10);
    }
    // Only 1 is success. A transfer still at 3 after the last round fails in the same way as one
    // that ended with 0 or 2.
    if ((state & 0x3) == 0x1) {
      // The byte arrives in the upper half of the data register: 0x0300 yields 0x03.
      uint16_t value = 0;
      (void)hw->phy.ops.read_reg_mdi(hw, TERVO_NL_SFP_DATA, TERVO_MDIO_PMA_PMD_DEV, &value);
      *data = static_cast<uint8_t>(value >> 8);
    } else {
      TERVO_DEBUG(kName, "EEPROM read did not pass.\n");
      // An empty cage cannot be told from a failed transfer here, so both are reported as no
      // module.
      status = TERVO_ERR_SFP_NOT_PRESENT;
    }
  }
  if (hw->mac.ops.release_swfw_sync != nullptr) hw->mac.ops.release_swfw_sync(hw, resource);
  return status;
}

// Goes into the read_i2c_eeprom slot, through which the module identification reads its bytes on
// this generation.
TervoStatus tervo_read_i2c_eeprom_ta01(TervoHw* hw, uint8_t offset, uint8_t* data) {
  return tervo_read_i2c_phy_ta01(hw, 0xA0, offset, data);
}

TervoStatus tervo_read_i2c_sff8472_ta01(TervoHw* hw, uint8_t offset, uint8_t* data) {
  // 0xA2 is the second I2C address of a module, where SFF-8472 places the diagnostic data.
  return tervo_read_i2c_phy_ta01(hw, 0xA2, offset, data);
}

// The ta01 functions in their slots, over the generic set-up.
namespace {

// reset_hw has two rows with opposite revision conditions, so one of them applies to a given
// device. A new ta01 function needs a row here to reach its slot.
const TervoOpsRow kTa01OwnRows[] = {
    TERVO_MAC_ROW(reset_hw, tervo_when_not_revision_0, tervo_reset_hw_ta01),
    TERVO_MAC_ROW(reset_hw, tervo_when_revision_0, tervo_reset_hw_rev_0_ta01),
    TERVO_MAC_ROW(start_hw, nullptr, tervo_start_hw_ta01),
    TERVO_MAC_ROW(enable_relaxed_ordering, nullptr, tervo_enable_relaxed_ordering_ta01),
    TERVO_MAC_ROW(get_media_type, nullptr, tervo_get_media_type_ta01),
    TERVO_MAC_ROW(get_supported_physical_layer, nullptr, tervo_get_supported_physical_layer_ta01),
    TERVO_MAC_ROW(set_lan_id, nullptr, tervo_set_lan_id_multi_port_pcie_ta01),
    TERVO_MAC_ROW(read_analog_reg8, nullptr, tervo_read_analog_reg8_ta01),
    TERVO_MAC_ROW(write_analog_reg8, nullptr, tervo_write_analog_reg8_ta01),
    TERVO_MAC_ROW(enable_rx_dma, nullptr, tervo_enable_rx_dma_ta01),
    TERVO_MAC_ROW(set_tornu, nullptr, tervo_set_tornu_ta01),
    TERVO_MAC_ROW(clear_tornu, nullptr, tervo_clear_tornu_ta01),
    TERVO_MAC_ROW(set_vfta, nullptr, tervo_set_vfta_ta01),
    TERVO_MAC_ROW(clear_vfta, nullptr, tervo_clear_vfta_ta01),
    TERVO_MAC_ROW(fc_enable, nullptr, tervo_fc_enable_ta01),
    TERVO_MAC_ROW(check_link, nullptr, tervo_check_mac_link_ta01),
    TERVO_MAC_ROW(setup_link, nullptr, tervo_setup_mac_link_ta01),
    TERVO_MAC_ROW(get_link_capabilities, nullptr, tervo_get_link_capabilities_ta01),
    TERVO_MAC_ROW(set_rxpba, nullptr, tervo_set_rxpba_ta01),
    TERVO_PHY_ROW(read_i2c_eeprom, nullptr, tervo_read_i2c_eeprom_ta01),
    TERVO_PHY_ROW(read_i2c_sff8472, nullptr, tervo_read_i2c_sff8472_ta01),
};

// Names the setup_link slot that kTa01OwnRows also fills, so the copper form is held in a list of
// its own.
const TervoOpsRow kTa01CopperRows[] = {
    TERVO_MAC_ROW(setup_link, nullptr, tervo_setup_copper_link_ta01),
};

}  // namespace

// The count is taken from the array, so adding a row needs no change here.
const TervoOpsRowList Global_TervoTa01Rows = {kTa01OwnRows,
                                              sizeof(kTa01OwnRows) / sizeof(kTa01OwnRows[0])};
const TervoOpsRowList Global_TervoTa01PhyRows = {
    kTa01CopperRows, sizeof(kTa01CopperRows) / sizeof(kTa01CopperRows[0])};
