// PHY discovery on the MDIO bus and the PHY-id table, clause-45 access
// through the MAC with the PHY's semaphore, the generic and the scripted PHY
// resets, copper capabilities and advertisement, the tnx PHY's link and
// version, PHY power and the reset-blocked check.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

// Without a handler *value is left untouched, which is why callers that ignore the status set
// their variable to zero first.
TervoStatus ReadReg(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  return hw->phy.ops.read_reg != nullptr ? hw->phy.ops.read_reg(hw, reg, device, value)
                                         : TERVO_NOT_IMPLEMENTED;
}

TervoStatus WriteReg(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value) {
  return hw->phy.ops.write_reg != nullptr ? hw->phy.ops.write_reg(hw, reg, device, value)
                                          : TERVO_NOT_IMPLEMENTED;
}

// One MDIO cycle: the command word with the busy bit, then up to 100 polls
// 10 microseconds apart until the busy bit clears.
bool MdioCycle(TervoHw* hw, uint32_t command) {
  tervo_write_reg(hw, TERVO_MSCA, command | TERVO_MSCA_BUSY);
  // The delay comes before each look at the register, so a cycle takes at least 10 microseconds
  // and is given up after about 1000.
  for (int i = 0; i < 100; ++i) {
    VekDelayMicroseconds(10);
    // All ones: the controller went away, and the cycle with it.
    uint32_t msca = tervo_read_reg(hw, TERVO_MSCA);
    if (msca == TERVO_REG_GONE) return false;
    if ((msca & TERVO_MSCA_BUSY) == 0) return true;
  }
  return false;
}

// Packs register, device and PHY address into one command word: register 0x20 of device 7 on
// address 1 gives 0x20 | 0x70000 | 0x200000 = 0x270020. The address comes from hw->phy.addr, so
// that must be set before any access.
uint32_t MdioWord(TervoHw* hw, uint32_t reg, uint32_t device) {
  return (reg & 0xFFFF) | (device & 0x1F) << 16 | (hw->phy.addr & 0x1F) << 21;
}

}  // namespace

TervoStatus tervo_identify_phy_generic(TervoHw* hw) {
  static const char* const kName = "tervo_identify_phy_generic";
  TERVO_ENTER(kName);
  // Has to come before the probing and before the early return below, because
  // tervo_read_phy_reg_generic takes the semaphore with this mask. A mask that is already set is
  // kept.
  if (hw->phy.phy_semaphore_mask == 0)
    hw->phy.phy_semaphore_mask = hw->bus.lan_id != 0 ? TERVO_GSSR_PHY1_SM : TERVO_GSSR_PHY0_SM;
  if (hw->phy.type != TERVO_PHY_UNKNOWN) return TERVO_SUCCESS;
  int32_t status = TERVO_ERR_PHY_ADDR_INVALID;
  // A non-zero value names the PHY's address in bits 3 to 7, for instance 0x28 >> 3 = 5. Only that
  // address is tried then, without a scan of the bus.
  if (hw->phy.nw_mng_if_sel != 0) {
    uint16_t address = static_cast<uint16_t>((hw->phy.nw_mng_if_sel >> 3) & 0x1F);
    if (tervo_probe_phy(hw, address)) status = TERVO_SUCCESS;
  } else {
    // The scan stops at the first PHY that answers. Its address remains in hw->phy.addr, where the
    // probe has put it.
    for (uint16_t address = 0; address < 32; ++address) {
      if (tervo_probe_phy(hw, address)) {
        status = TERVO_SUCCESS;
        break;
      }
    }
  }
  // A successful probe never leaves the type unknown, so this means that no PHY was found. This
  // MAC type then goes on with a fixed id at address 0, which the id table maps to
  // TERVO_PHY_GENERIC_10G.
  if (hw->phy.type == TERVO_PHY_UNKNOWN && hw->mac.type == TERVO_MAC_TA05) {
    TERVO_DEBUG(kName, "Unable to read PHY dev ID from HW, assuming default.\n");
    hw->phy.id = 0x01540223;
    hw->phy.addr = 0;
    hw->phy.type = tervo_get_phy_type_from_id(hw->phy.id);
    return TERVO_SUCCESS;
  }
  // Each probe overwrites hw->phy.addr, so after a failed scan it would still hold 31, the last
  // address tried.
  if (status != TERVO_SUCCESS) hw->phy.addr = 0;
  return status;
}

// Leaves the tested address in hw->phy.addr as a side effect, because register access takes the
// address from there. After a success the caller relies on that; after a failure it must set
// another.
bool tervo_validate_phy_addr(TervoHw* hw, uint32_t address) {
  static const char* const kName = "tervo_validate_phy_addr";
  hw->phy.addr = address;
  uint16_t id = 0;
  (void)ReadReg(hw, 2, TERVO_MDIO_PMA_PMD_DEV, &id);
  TERVO_DEBUG(kName, "PHY ID HIGH is 0x%04X\n", id);
  // A failed read leaves id at 0 and is rejected here as well, so the status needs no test of its
  // own.
  return id != 0 && id != 0xFFFF;
}

// Builds the id from two registers, with the lowest four bits split off as the revision: 0x0154
// and 0x0223 give id 0x01540220 and revision 3. If the second read fails, the id holds only its
// upper half and the status says so.
TervoStatus tervo_get_phy_id(TervoHw* hw) {
  static const char* const kName = "tervo_get_phy_id";
  uint16_t high = 0, low = 0;
  int32_t status = ReadReg(hw, 2, TERVO_MDIO_PMA_PMD_DEV, &high);
  if (status == TERVO_SUCCESS) {
    hw->phy.id = static_cast<uint32_t>(high) << 16;
    status = ReadReg(hw, 3, TERVO_MDIO_PMA_PMD_DEV, &low);
    hw->phy.id |= low & 0xFFF0;
    hw->phy.revision = low & 0xF;
  }
  TERVO_DEBUG(kName, "PHY_ID_HIGH 0x%04X, PHY_ID_LOW 0x%04X\n", high, low);
  return status;
}

// Matches the whole id, with no mask. An id from tervo_get_phy_id always ends in a zero digit,
// while 0x01540223 is the default that tervo_identify_phy_generic sets by hand.
uint32_t tervo_get_phy_type_from_id(uint32_t phyId) {
  uint32_t type;
  switch (phyId) {
    case 0x00A19410:
      type = TERVO_PHY_TNX;
      break;
    case 0x01540200:
    case 0x01540220:
    case 0x01540221:
    case 0x01540223:
    case 0x03A1B420:
      type = TERVO_PHY_GENERIC_10G;
      break;
    case 0x01540240:
    case 0x01540250:
      type = TERVO_PHY_EXT_10GT;
      break;
    case 0x01410DD0:
    case 0x01410EA0:
      type = TERVO_PHY_EXT_1G_T;
      break;
    case 0x0043A400:
      type = TERVO_PHY_NL_10;
      break;
    case 0x03429050:
      type = TERVO_PHY_NL;
      break;
    default:
      type = TERVO_PHY_UNKNOWN;
      break;
  }
  VekMaskedDebugPrint(0x40, "%s: phy type found is %d\n", "tervo_get_phy_type_from_id", type);
  return type;
}

// On success address, id, revision and type in hw->phy describe the PHY found. On failure the type
// is left alone, so the scan can go on.
bool tervo_probe_phy(TervoHw* hw, uint16_t address) {
  static const char* const kName = "tervo_probe_phy";
  if (!tervo_validate_phy_addr(hw, address)) {
    TERVO_DEBUG(kName, "Unable to validate PHY address 0x%04X\n", address);
    return false;
  }
  if (tervo_get_phy_id(hw) != TERVO_SUCCESS) return false;
  hw->phy.type = tervo_get_phy_type_from_id(hw->phy.id);
  // A PHY that answers but isn't in the table is still accepted. One ability bit, 0x4 or 0x20,
  // makes it copper; with neither, or if the read fails, it is TERVO_PHY_GENERIC_UNKNOWN.
  if (hw->phy.type == TERVO_PHY_UNKNOWN) {
    uint16_t ability = 0;
    (void)ReadReg(hw, 11, TERVO_MDIO_PMA_PMD_DEV, &ability);
    hw->phy.type = (ability & (0x4 | 0x20)) ? TERVO_PHY_COPPER_OTHER : TERVO_PHY_GENERIC_UNKNOWN;
  }
  return true;
}

// Clause 45 needs two cycles, one to set the register address and one to move the data. No
// semaphore is taken here: the caller must hold it, as tervo_read_phy_reg_generic does, or another
// user of the bus could change the address in between.
TervoStatus tervo_read_phy_reg_mdi(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value) {
  static const char* const kName = "tervo_read_phy_reg_mdi";
  uint32_t word = MdioWord(hw, reg, device);
  if (!MdioCycle(hw, word | TERVO_MSCA_ADDR_CMD)) {
    TERVO_DEBUG(kName, "PHY address command did not complete.\n\n");
    TERVO_DEBUG(kName, "PHY address command did not complete, returning TERVO_ERR_PHY\n");
    return TERVO_ERR_PHY;
  }
  if (!MdioCycle(hw, word | TERVO_MSCA_READ)) {
    TERVO_DEBUG(kName, "PHY read command didn't complete\n\n");
    TERVO_DEBUG(kName, "PHY read command didn't complete, returning TERVO_ERR_PHY\n");
    return TERVO_ERR_PHY;
  }
  *value = static_cast<uint16_t>(tervo_read_reg(hw, TERVO_MSRWD) >> 16);
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_phy_reg_mdi(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value) {
  static const char* const kName = "tervo_write_phy_reg_mdi";
  // The data must be in place before the write command starts. It goes into the low half of the
  // register, while a read finds its result in the high half.
  tervo_write_reg(hw, TERVO_MSRWD, value);
  uint32_t word = MdioWord(hw, reg, device);
  if (!MdioCycle(hw, word | TERVO_MSCA_ADDR_CMD)) {
    TERVO_DEBUG(kName, "PHY address cmd didn't complete\n\n");
    return TERVO_ERR_PHY;
  }
  if (!MdioCycle(hw, word | TERVO_MSCA_WRITE)) {
    TERVO_DEBUG(kName, "PHY write cmd didn't complete\n\n");
    return TERVO_ERR_PHY;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_phy_reg_generic(TervoHw* hw, uint32_t reg, uint32_t device,
                                       uint16_t* value) {
  TERVO_ENTER("tervo_read_phy_reg_generic");
  // The mask is copied once, so that the release names exactly what was acquired.
  uint32_t mask = hw->phy.phy_semaphore_mask;
  // Whatever kept the semaphore from being acquired, the caller sees TERVO_ERR_SWFW_SYNC, and the
  // PHY hasn't been touched.
  if (tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = hw->phy.ops.read_reg_mdi != nullptr
                       ? hw->phy.ops.read_reg_mdi(hw, reg, device, value)
                       : TERVO_NOT_IMPLEMENTED;
  // Reached after success, failure and a missing handler alike; a return before this line would
  // keep the semaphore held.
  tervo_release_swfw_semaphore(hw, mask);
  return status;
}

TervoStatus tervo_write_phy_reg_generic(TervoHw* hw, uint32_t reg, uint32_t device,
                                        uint16_t value) {
  TERVO_ENTER("tervo_write_phy_reg_generic");
  uint32_t mask = hw->phy.phy_semaphore_mask;
  // The semaphore covers both MDIO cycles of the write, just as for a read.
  if (tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  int32_t status = hw->phy.ops.write_reg_mdi != nullptr
                       ? hw->phy.ops.write_reg_mdi(hw, reg, device, value)
                       : TERVO_NOT_IMPLEMENTED;
  tervo_release_swfw_semaphore(hw, mask);
  return status;
}

bool tervo_check_reset_blocked(TervoHw* hw) {
  static const char* const kName = "tervo_check_reset_blocked";
  // This MAC type is never blocked, and the register isn't read for it.
  if (hw->mac.type == TERVO_MAC_TA01) return false;
  // A register that reads all ones is a controller that went away, not the
  // firmware's veto: what would be skipped for the veto must fail instead.
  uint32_t mmngc = tervo_read_reg(hw, TERVO_MMNGC);
  if (mmngc != TERVO_REG_GONE && (mmngc & 0x1)) {
    TERVO_DEBUG(kName, "MNG_VETO bit detected.\n\n");
    return true;
  }
  return false;
}

TervoStatus tervo_reset_phy_generic(TervoHw* hw) {
  static const char* const kName = "tervo_reset_phy_generic";
  TERVO_ENTER(kName);
  // The type is needed first, since it decides below which register shows the end of the reset.
  if (hw->phy.type == TERVO_PHY_UNKNOWN) {
    int32_t status = tervo_identify_phy(hw);
    if (status != TERVO_SUCCESS) return status;
  }
  if (hw->phy.type == TERVO_PHY_NONE) return TERVO_SUCCESS;
  // A PHY that is too hot is left alone, and this counts as success, unless reset_if_overtemp asks
  // for the reset all the same.
  if (!hw->phy.reset_if_overtemp && hw->phy.ops.check_overtemp != nullptr &&
      hw->phy.ops.check_overtemp(hw) == TERVO_ERR_OVERTEMP)
    return TERVO_SUCCESS;
  // A veto also returns success, so the result doesn't prove that a reset took place.
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  (void)WriteReg(hw, 0, TERVO_MDIO_PHY_XS_DEV, 0x8000);
  uint16_t value = 0;
  // Up to 30 waits of 100 milliseconds, about 3 seconds in all.
  for (int i = 0; i < 30; ++i) {
    VekDelayMilliseconds(100);
    int32_t status;
    bool done;
    // This type reports completion by setting one of two bits in a register of its own. The others
    // clear the reset bit 0x8000 that was written above.
    if (hw->phy.type == TERVO_PHY_EXT_10GT) {
      status = ReadReg(hw, 0xCC02, TERVO_MDIO_PMA_PMD_DEV, &value);
      done = (value & 0x3) != 0;
    } else {
      status = ReadReg(hw, 0, TERVO_MDIO_PHY_XS_DEV, &value);
      done = (value & 0x8000) == 0;
    }
    // A read that fails ends the wait at once, and its status becomes the result.
    if (status != TERVO_SUCCESS) return status;
    if (done) {
      VekDelayMicroseconds(2);
      break;
    }
  }
  if (value & 0x8000) {
    TERVO_DEBUG(kName, "PHY reset polling failed to complete.\n\n");
    return TERVO_ERR_RESET_FAILED;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_reset_phy_nl(TervoHw* hw) {
  static const char* const kName = "tervo_reset_phy_nl";
  TERVO_ENTER(kName);
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  uint16_t control = 0;
  (void)ReadReg(hw, 0, TERVO_MDIO_PHY_XS_DEV, &control);
  (void)WriteReg(hw, 0, TERVO_MDIO_PHY_XS_DEV, static_cast<uint16_t>(control | 0x8000));
  bool done = false;
  // At most 100 looks, 10 milliseconds apart, so about one second. The script below may start only
  // when the reset bit has cleared.
  for (int i = 0; i < 100; ++i) {
    (void)ReadReg(hw, 0, TERVO_MDIO_PHY_XS_DEV, &control);
    if ((control & 0x8000) == 0) {
      done = true;
      break;
    }
    VekDelayMilliseconds(10);
  }
  if (!done) {
    TERVO_DEBUG(kName, "PHY reset did not complete.\n");
    return TERVO_ERR_PHY;
  }
  uint16_t listOffset = 0, dataOffset = 0;
  // From here on a script in the EEPROM sets the PHY up again. Only its data offset is used; the
  // list offset is just part of the call.
  int32_t status = tervo_get_sfp_init_sequence_offsets(hw, &listOffset, &dataOffset);
  if (status != TERVO_SUCCESS) return status;
  uint16_t word = 0;
  if (tervo_read_eeprom(hw, dataOffset, &word) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", dataOffset);
    return TERVO_ERR_PHY;
  }
  // The word at dataOffset itself is read but not interpreted; the script begins right behind it.
  uint16_t offset = static_cast<uint16_t>(dataOffset + 1);
  // The loop has no limit of its own. It ends at the end mark, at an unknown entry or when an
  // EEPROM read fails.
  for (;;) {
    if (tervo_read_eeprom(hw, offset, &word) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
      return TERVO_ERR_PHY;
    }
    ++offset;
    // The top four bits are the kind of entry and the low twelve its value: 0x000A waits 10
    // milliseconds, and 0x1003 announces three data words.
    uint16_t type = word >> 12;
    uint16_t value = word & 0x0FFF;
    switch (type) {
      case 0x0:
        TERVO_DEBUG(kName, "DELAY: %d MS\n", value);
        VekDelayMilliseconds(value);
        break;
      case 0x1: {
        TERVO_DEBUG(kName, "DATA:\n");
        // A data entry is followed by the first register number and then by its data words, which
        // go to consecutive registers. 0x1002, 0xC000, 0x0011, 0x0022 writes 0x0011 to 0xC000 and
        // 0x0022 to 0xC001, and takes up four EEPROM words.
        uint16_t reg = 0;
        if (tervo_read_eeprom(hw, offset, &reg) != TERVO_SUCCESS) {
          TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
          return TERVO_ERR_PHY;
        }
        ++offset;
        for (uint16_t i = 0; i < value; ++i) {
          uint16_t data = 0;
          if (tervo_read_eeprom(hw, offset, &data) != TERVO_SUCCESS) {
            TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
            return TERVO_ERR_PHY;
          }
          ++offset;
          (void)WriteReg(hw, reg, TERVO_MDIO_PMA_PMD_DEV, data);
          TERVO_DEBUG(kName, "Wrote %4.4x to %4.4x\n", data, reg);
          ++reg;
        }
        break;
      }
      case 0xF:
        TERVO_DEBUG(kName, "CONTROL:\n");
        // 0xFFFF ends the script and is the only way to success. 0xF000 marks a start and is
        // passed over; other control values are errors.
        if (value == 0xFFF) {
          TERVO_DEBUG(kName, "EOL\n");
          return TERVO_SUCCESS;
        }
        if (value == 0) {
          TERVO_DEBUG(kName, "SOL\n");
          break;
        }
        TERVO_DEBUG(kName, "Bad control value\n");
        return TERVO_ERR_PHY;
      // The length of an unknown entry can't be known, so the script can't be resumed behind it.
      // Registers written up to here keep their new values.
      default:
        TERVO_DEBUG(kName, "Bad control type\n");
        return TERVO_ERR_PHY;
    }
  }
}

TervoStatus tervo_get_copper_link_capabilities_generic(TervoHw* hw, uint32_t* speed,
                                                       bool* autoneg) {
  TERVO_ENTER("tervo_get_copper_link_capabilities_generic");
  *autoneg = true;
  int32_t status = TERVO_SUCCESS;
  // The speeds are read from the PHY once and then taken from hw->phy. Zero means "not read yet",
  // so a failed read is tried again on the next call, and the caller gets speed 0 with the error.
  if (hw->phy.speeds_supported == 0) {
    uint16_t ability = 0;
    status = ReadReg(hw, 4, TERVO_MDIO_PMA_PMD_DEV, &ability);
    if (status == TERVO_SUCCESS) {
      uint32_t speeds = 0;
      if (ability & 0x1) speeds |= TERVO_LINK_SPEED_10GB_FULL;
      if (ability & 0x10) speeds |= TERVO_LINK_SPEED_1GB_FULL;
      if (ability & 0x20) speeds |= TERVO_LINK_SPEED_100_FULL;
      // The MAC type corrects what the PHY reports: TA05 adds 2.5 and 5 gigabit without an ability
      // bit, and TA06 and TA07 lose 100 megabit. An ability of 0x31 on TA06 thus gives 10 and 1
      // gigabit only.
      if (hw->mac.type == TERVO_MAC_TA05)
        speeds |= TERVO_LINK_SPEED_2_5GB_FULL | TERVO_LINK_SPEED_5GB_FULL;
      if (hw->mac.type == TERVO_MAC_TA06 || hw->mac.type == TERVO_MAC_TA07)
        speeds &= ~TERVO_LINK_SPEED_100_FULL;
      hw->phy.speeds_supported = speeds;
    }
  }
  *speed = hw->phy.speeds_supported;
  return status;
}

namespace {

// Reads a register, clears and sets bits, writes it back.
// A register that cannot be read is not written: the bits the change keeps
// would be lost. The first failure is the result.
TervoStatus Modify(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t clear, uint16_t set) {
  uint16_t value = 0;
  int32_t status = ReadReg(hw, reg, device, &value);
  if (status != TERVO_SUCCESS) return status;
  // Clearing comes first, so a bit in both masks ends up set: 0x1234 with clear 0x1000 and set 0
  // becomes 0x0234, and with set 0x1000 it stays 0x1234.
  value = static_cast<uint16_t>((value & ~clear) | set);
  return WriteReg(hw, reg, device, value);
}

// The first failure of a sequence of PHY register changes.
void Keep(int32_t* first, int32_t status) {
  if (*first == TERVO_SUCCESS) *first = status;
}

// A speed must be both asked for and supported. While speeds_supported is still zero nothing is
// wanted, so the capabilities have to be read before the link is set up.
bool Wanted(TervoHw* hw, uint32_t speed) {
  return (hw->phy.autoneg_advertised & speed) && (hw->phy.speeds_supported & speed);
}

TervoStatus RestartAutoneg(TervoHw* hw) {
  // Under the veto the advertisement registers stay changed, but the restart is left out and
  // reported as success.
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  return Modify(hw, 0, TERVO_MDIO_AUTO_NEG_DEV, 0, 0x200);
}

}  // namespace

// Every register is changed also after one that failed; the first failure
// is the result.
TervoStatus tervo_setup_phy_link_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_phy_link_generic");
  int32_t first = TERVO_SUCCESS;
  // The bit is cleared in either case and set only if wanted, so a speed that is no longer asked
  // for is withdrawn from the advertisement.
  Keep(&first, Modify(hw, 0x20, TERVO_MDIO_AUTO_NEG_DEV, 0x1000,
                      Wanted(hw, TERVO_LINK_SPEED_10GB_FULL) ? 0x1000 : 0));
  uint16_t clear = 0x8000, set = Wanted(hw, TERVO_LINK_SPEED_1GB_FULL) ? 0x8000 : 0;
  // On this MAC type the same register also carries 5 gigabit (0x0800) and 2.5 gigabit (0x0400),
  // so all three change in one write. With 1 and 5 gigabit wanted, clear is 0x8C00 and set is
  // 0x8800.
  if (hw->mac.type == TERVO_MAC_TA05) {
    clear |= 0x0C00;
    if (Wanted(hw, TERVO_LINK_SPEED_5GB_FULL)) set |= 0x0800;
    if (Wanted(hw, TERVO_LINK_SPEED_2_5GB_FULL)) set |= 0x0400;
  }
  Keep(&first, Modify(hw, 0xC400, TERVO_MDIO_AUTO_NEG_DEV, clear, set));
  // The clear mask is wider than the set mask, so bit 0x0080 is dropped whatever speeds are
  // wanted.
  Keep(&first, Modify(hw, 0x10, TERVO_MDIO_AUTO_NEG_DEV, 0x0180,
                      Wanted(hw, TERVO_LINK_SPEED_100_FULL) ? 0x0100 : 0));
  // Must come last: the new advertisement reaches the link partner only when negotiation starts
  // again.
  Keep(&first, RestartAutoneg(hw));
  return first;
}

// Differs from the generic setup in that the register of an unsupported speed isn't touched at
// all, and 1 gigabit sits in register 0x17. With no supported speeds known, only the restart is
// left.
TervoStatus tervo_setup_phy_link_tnx(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_phy_link_tnx");
  uint32_t speed = hw->phy.speeds_supported;
  int32_t first = TERVO_SUCCESS;
  if (speed & TERVO_LINK_SPEED_10GB_FULL)
    Keep(&first, Modify(hw, 0x20, TERVO_MDIO_AUTO_NEG_DEV, 0x1000,
                        (hw->phy.autoneg_advertised & TERVO_LINK_SPEED_10GB_FULL) ? 0x1000 : 0));
  if (speed & TERVO_LINK_SPEED_1GB_FULL)
    Keep(&first, Modify(hw, 0x17, TERVO_MDIO_AUTO_NEG_DEV, 0x4000,
                        (hw->phy.autoneg_advertised & TERVO_LINK_SPEED_1GB_FULL) ? 0x4000 : 0));
  if (speed & TERVO_LINK_SPEED_100_FULL)
    Keep(&first, Modify(hw, 0x10, TERVO_MDIO_AUTO_NEG_DEV, 0x0100,
                        (hw->phy.autoneg_advertised & TERVO_LINK_SPEED_100_FULL) ? 0x0100 : 0));
  Keep(&first, RestartAutoneg(hw));
  return first;
}

TervoStatus tervo_setup_phy_link_speed_generic(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_phy_link_speed_generic");
  (void)waitForAutoneg;
  // Replaces the former advertisement instead of adding to it, and drops bits that aren't one of
  // these speeds. tervo_setup_phy_link then works from this field.
  hw->phy.autoneg_advertised = speed & (TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_5GB_FULL |
                                        TERVO_LINK_SPEED_2_5GB_FULL | TERVO_LINK_SPEED_1GB_FULL |
                                        TERVO_LINK_SPEED_100_FULL | TERVO_LINK_SPEED_10_FULL);
  int32_t status = tervo_setup_phy_link(hw);
  // A PHY without a link setup handler isn't an error; the wish stays recorded in
  // autoneg_advertised.
  return status == TERVO_NOT_IMPLEMENTED ? TERVO_SUCCESS : status;
}

TervoStatus tervo_check_phy_link_tnx(TervoHw* hw, uint32_t* speed, bool* linkUp) {
  TERVO_ENTER("tervo_check_phy_link_tnx");
  *linkUp = false;
  *speed = TERVO_LINK_SPEED_10GB_FULL;
  int32_t status = TERVO_SUCCESS;
  // Up to ten looks, 10 microseconds apart, ending at the first that shows the link. The status is
  // that of the last read, so an earlier failure is forgotten once a later read works.
  for (int i = 0; i < 10; ++i) {
    VekDelayMicroseconds(10);
    uint16_t value = 0;
    status = ReadReg(hw, 1, TERVO_MDIO_VENDOR_DEV, &value);
    if (value & 0x8) {
      *linkUp = true;
      // The speed was preset to 10 gigabit, so it means something only when *linkUp is true.
      if (value & 0x10) *speed = TERVO_LINK_SPEED_1GB_FULL;
      break;
    }
  }
  return status;
}

// Hands back the register as it is, without decoding. The tnx variant below differs only in the
// register number.
TervoStatus tervo_get_phy_firmware_version_generic(TervoHw* hw, uint16_t* version) {
  TERVO_ENTER("tervo_get_phy_firmware_version_generic");
  return ReadReg(hw, 0x20, TERVO_MDIO_VENDOR_DEV, version);
}

TervoStatus tervo_get_phy_firmware_version_tnx(TervoHw* hw, uint16_t* version) {
  TERVO_ENTER("tervo_get_phy_firmware_version_tnx");
  return ReadReg(hw, 0x0B, TERVO_MDIO_VENDOR_DEV, version);
}

TervoStatus tervo_tn_check_overtemp(TervoHw* hw) {
  static const char* const kName = "tervo_tn_check_overtemp";
  TERVO_ENTER(kName);
  // Devices without the quirk, and ids not in the device table, pass as not too hot without a PHY
  // access.
  if (!tervo_device_has(hw->device_id, TERVO_QUIRK_PHY_OVERTEMP)) return TERVO_SUCCESS;
  uint16_t value = 0;
  (void)ReadReg(hw, 0x9005, TERVO_MDIO_PMA_PMD_DEV, &value);
  if (value & 0x8) {
    TERVO_DEBUG(kName, "Device over temperature\n");
    return TERVO_ERR_OVERTEMP;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_copper_phy_power(TervoHw* hw, bool on) {
  TERVO_ENTER("tervo_set_copper_phy_power");
  // While management is present, a request to switch off is ignored and reported as success, so
  // the caller can't conclude that the PHY is down. Switching on isn't held back.
  if (!on && tervo_mng_present(hw)) return TERVO_SUCCESS;
  uint16_t value = 0;
  int32_t status = ReadReg(hw, 0, TERVO_MDIO_VENDOR_DEV, &value);
  // Without the current value the other bits of the register would be lost, so nothing is written
  // after a failed read.
  if (status != TERVO_SUCCESS) return status;
  if (on) {
    // Bit 0x0800 means "powered down": it is cleared to switch on and set to switch off.
    value &= static_cast<uint16_t>(~0x0800);
  } else {
    // The veto counts only against switching off, and is tested before the register is written.
    if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
    value |= 0x0800;
  }
  return WriteReg(hw, 0, TERVO_MDIO_VENDOR_DEV, value);
}
