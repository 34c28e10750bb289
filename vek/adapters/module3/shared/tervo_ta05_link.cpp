// The link side of the ta05 family: media type and capabilities, the
// internal PHY's modes over the side-band fabric and its two access roads,
// link set-up for SFP and copper ports, flow control on backplane, fiber and
// SGMII ports, EEE and the port helpers.

#include <initializer_list>

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

// The side-band road of the generation, with the port's register number.
TervoStatus SbRead(TervoHw* hw, uint32_t reg, uint32_t destination, uint32_t* value) {
  return tervo_read_ryvel_sb_reg(hw, TERVO_SB_PORT(hw, reg), destination, value);
}
TervoStatus SbWrite(TervoHw* hw, uint32_t reg, uint32_t destination, uint32_t value) {
  return tervo_write_ryvel_sb_reg(hw, TERVO_SB_PORT(hw, reg), destination, value);
}

bool Has(TervoHw* hw, uint32_t quirk) { return tervo_device_has(hw->device_id, quirk); }

}  // namespace

TervoStatus tervo_ryvel_wait(TervoHw* hw, uint32_t* last) {
  static const char* const kName = "tervo_ryvel_wait";
  uint32_t value = 0;
  // Polls for at most 100 x 10 us, about 1 ms. The last control value is handed out on a timeout
  // as well as on success, because SbAccessTa05 takes the error bits from it. Pass null when only
  // the status matters.
  for (int i = 0; i < 100; ++i) {
    value = tervo_read_reg(hw, TERVO_SB_CTRL);
    if ((value & TERVO_SB_CTRL_BUSY) == 0) {
      if (last != nullptr) *last = value;
      return TERVO_SUCCESS;
    }
    VekDelayMicroseconds(10);
  }
  if (last != nullptr) *last = value;
  TERVO_DEBUG(kName, "Wait timed out\n\n");
  return TERVO_ERR_PHY;
}

namespace {

TervoStatus SbAccessTa05(TervoHw* hw, uint32_t reg, uint32_t destination, uint32_t* value,
                         bool write, const char* name) {
  // Both PHY resources are held from the idle wait until the data register has been read. The
  // transaction spans two registers, and another user in between could replace the address or the
  // data.
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_PHY0_SM | TERVO_GSSR_PHY1_SM);
  if (status != TERVO_SUCCESS) return status;
  // The control register must be idle before a new address is written, or a running transaction
  // would be disturbed.
  status = tervo_ryvel_wait(hw, nullptr);
  if (status != TERVO_SUCCESS) {
    tervo_release_swfw_semaphore(hw, TERVO_GSSR_PHY0_SM | TERVO_GSSR_PHY1_SM);
    return status;
  }
  // The destination goes into the top four bits: register 0x4B00 with destination 2 is written as
  // 0x20004B00. For a write the data follows the address, and the second wait covers both.
  tervo_write_reg(hw, TERVO_SB_CTRL, reg | (destination << 28));
  if (write) tervo_write_reg(hw, TERVO_SB_DATA, *value);
  uint32_t last = 0;
  status = tervo_ryvel_wait(hw, &last);
  // The error bit is tested before the wait's status, so an error reported by the fabric wins over
  // a timeout and its code from bits 20-27 is logged.
  if (last & TERVO_SB_CTRL_ERROR) {
    if (write)
      TERVO_DEBUG(name, "Failed to write, error %x\n\n", (last >> 20) & 0xFF);
    else
      TERVO_DEBUG(name, "Failed to read, error %x\n\n", (last >> 20) & 0xFF);
    tervo_release_swfw_semaphore(hw, TERVO_GSSR_PHY0_SM | TERVO_GSSR_PHY1_SM);
    return TERVO_ERR_PHY;
  }
  // The output is filled only by a completed read; on every failure the caller's variable keeps
  // its old content.
  if (status == TERVO_SUCCESS && !write) *value = tervo_read_reg(hw, TERVO_SB_DATA);
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_PHY0_SM | TERVO_GSSR_PHY1_SM);
  return status;
}

// The 16-byte side-band request of the host interface, as dwords.
void SbRequestTa07(TervoHw* hw, uint32_t reg, bool write, uint32_t value, uint32_t buffer[4]) {
  // Register number and value are laid out most significant byte first: register 0x4B00 puts 0x4B
  // in byte 6 and 0x00 in byte 7. Only the low 16 bits of the register number fit. A read passes 0
  // as the value.
  uint8_t bytes[16] = {0x0B,
                       10,
                       0,
                       0xFF,
                       hw->bus.lan_id,
                       static_cast<uint8_t>(write ? 1 : 0),
                       static_cast<uint8_t>(reg >> 8),
                       static_cast<uint8_t>(reg),
                       0,
                       0,
                       static_cast<uint8_t>(value >> 24),
                       static_cast<uint8_t>(value >> 16),
                       static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value),
                       0,
                       0};
  // Packs the first byte of each group into the low eight bits, whatever the host's byte order.
  // The first dword always comes out as 0xFF000A0B.
  for (int i = 0; i < 4; ++i)
    buffer[i] = static_cast<uint32_t>(bytes[4 * i]) | bytes[4 * i + 1] << 8 |
                bytes[4 * i + 2] << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
}

}  // namespace

TervoStatus tervo_read_ryvel_sb_reg_ta05(TervoHw* hw, uint32_t reg, uint32_t destination,
                                         uint32_t* value) {
  return SbAccessTa05(hw, reg, destination, value, false, "tervo_read_ryvel_sb_reg_ta05");
}

TervoStatus tervo_write_ryvel_sb_reg_ta05(TervoHw* hw, uint32_t reg, uint32_t destination,
                                          uint32_t value) {
  return SbAccessTa05(hw, reg, destination, &value, true, "tervo_write_ryvel_sb_reg_ta05");
}

TervoStatus tervo_read_ryvel_sb_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t destination,
                                         uint32_t* value) {
  (void)destination;
  uint32_t buffer[4];
  // The same buffer carries the request out and the reply back, so the request is gone once the
  // command has run. The destination has no place in this request format.
  SbRequestTa07(hw, reg, false, 0, buffer);
  int32_t status = tervo_host_interface_command(hw, buffer, 16, TERVO_HI_COMMAND_TIMEOUT, true);
  // A reply the firmware marks as failed carries no register value.
  if (status == TERVO_SUCCESS) status = tervo_get_hi_status(hw, nullptr);
  if (status != TERVO_SUCCESS) return status;
  // Undoes the byte order within the dword: reply bytes 12 34 56 78 arrive as 0x78563412 and are
  // returned as 0x12345678.
  uint32_t data = buffer[1];
  // Reply bytes 4-7, most significant first.
  *value =
      (data & 0xFF) << 24 | ((data >> 8) & 0xFF) << 16 | ((data >> 16) & 0xFF) << 8 | (data >> 24);
  return status;
}

TervoStatus tervo_write_ryvel_sb_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t destination,
                                          uint32_t value) {
  (void)destination;
  uint32_t buffer[4];
  SbRequestTa07(hw, reg, true, value, buffer);
  // No reply is asked for in the buffer, so success of the command alone does not settle the
  // matter; the firmware's verdict is fetched separately.
  int32_t status = tervo_host_interface_command(hw, buffer, 16, TERVO_HI_COMMAND_TIMEOUT, false);
  if (status != TERVO_SUCCESS) return status;
  return tervo_get_hi_status(hw, nullptr);
}

uint32_t tervo_get_media_type_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_get_media_type_Ta06");
  // This query has a side effect: it sets the PHY type on SGMII devices.
  // tervo_get_link_capabilities_Ta06 switches on that type, so the media type should be asked for
  // first.
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_SGMII)) hw->phy.type = TERVO_PHY_SGMII;
  return tervo_device_media(hw->device_id, TERVO_MAC_TA06, TERVO_MAC_TA07);
}

TervoStatus tervo_get_link_capabilities_Ta06(TervoHw* hw, uint32_t* speed, bool* autoneg) {
  TERVO_ENTER("tervo_get_link_capabilities_Ta06");
  // The order of the tests matters: a fixed link overrides everything, a firmware PHY reports its
  // own speeds, fiber depends on the module, and the remaining ports are decided by PHY type.
  if (hw->mac.fixed_link) {
    *speed = TERVO_LINK_SPEED_1GB_FULL;
    *autoneg = false;
  } else if (hw->phy.type == TERVO_PHY_FW) {
    *speed = hw->phy.speeds_supported;
    *autoneg = true;
  } else if (hw->phy.media_type == TERVO_MEDIA_FIBER) {
    *autoneg = false;
    // A range test over enumerators: it relies on the 1G SX and LX types being numbered next to
    // each other. A type inserted between them would be reported as 1G.
    if (hw->phy.sfp_type >= TERVO_SFP_1G_SX_CORE0 && hw->phy.sfp_type <= TERVO_SFP_1G_LX_CORE1)
      *speed = TERVO_LINK_SPEED_1GB_FULL;
    else
      *speed = hw->phy.multispeed_fiber ? TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL
                                        : TERVO_LINK_SPEED_10GB_FULL;
  } else {
    *autoneg = true;
    switch (hw->phy.type) {
      case TERVO_PHY_KR:
        // This case outranks the 1G quirk, so a TA07 with bit 0x100000 set reports 2.5G alone.
        if (hw->mac.type == TERVO_MAC_TA07 && (hw->phy.nw_mng_if_sel & 0x100000))
          *speed = TERVO_LINK_SPEED_2_5GB_FULL;
        else if (Has(hw, TERVO_QUIRK_ONE_GIG_KR))
          *speed = TERVO_LINK_SPEED_1GB_FULL;
        else
          *speed = TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL;
        break;
      case TERVO_PHY_EXT_1G_T:
      case TERVO_PHY_SGMII:
        *speed = TERVO_LINK_SPEED_1GB_FULL;
        break;
      case TERVO_PHY_KX4:
        *speed =
            TERVO_LINK_SPEED_2_5GB_FULL | TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL;
        break;
      default:
        *speed = TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL;
        break;
    }
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_supported_sfp_modules_Ta06(TervoHw* hw, bool* linear) {
  // linear is written only for accepted modules, so callers preset it. An empty cage has its own
  // error code because the link set-up functions treat it differently from a module they cannot
  // use.
  switch (hw->phy.sfp_type) {
    case TERVO_SFP_DA_CU_CORE0:
    case TERVO_SFP_DA_CU_CORE1:
      *linear = true;
      return TERVO_SUCCESS;
    case TERVO_SFP_SRLR_CORE0:
    case TERVO_SFP_SRLR_CORE1:
    case TERVO_SFP_DA_ACT_CORE0:
    case TERVO_SFP_DA_ACT_CORE1:
    case TERVO_SFP_1G_SX_CORE0:
    case TERVO_SFP_1G_SX_CORE1:
    case TERVO_SFP_1G_LX_CORE0:
    case TERVO_SFP_1G_LX_CORE1:
      *linear = false;
      return TERVO_SUCCESS;
    case TERVO_SFP_NOT_PRESENT:
      return TERVO_ERR_SFP_NOT_PRESENT;
    default:
      return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
}

TervoStatus tervo_setup_sfp_modules_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_sfp_modules_Ta06");
  bool linear = false;
  int32_t status = tervo_supported_sfp_modules_Ta06(hw, &linear);
  if (status != TERVO_SUCCESS) return status;
  // The link ops depend on the module, so they are installed again after it has been accepted. The
  // PHY reset op is removed at the same time; code that calls it has to allow for null.
  tervo_init_mac_link_ops_Ta06(hw);
  hw->phy.ops.reset = nullptr;
  return status;
}

TervoStatus tervo_identify_sfp_module_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_identify_sfp_module_Ta06");
  int32_t status = tervo_identify_module_generic(hw);
  if (status != TERVO_SUCCESS) return status;
  bool linear = false;
  // Only the verdict on the module is wanted here, so the linear flag is thrown away.
  return tervo_supported_sfp_modules_Ta06(hw, &linear);
}

TervoStatus tervo_setup_mac_link_sfp_ta06(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_mac_link_sfp_ta06");
  (void)waitForAutoneg;
  bool linear = false;
  int32_t status = tervo_supported_sfp_modules_Ta06(hw, &linear);
  // With no module there is nothing to set up, and this is reported as success without touching a
  // register. An unsupported module is passed on as an error.
  if (status == TERVO_ERR_SFP_NOT_PRESENT) return TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) return status;
  // Each port's registers lie 0x1000 apart: 0x12B0 becomes 0x22B0 on port 1.
  uint16_t base = static_cast<uint16_t>(0x1000 * hw->bus.lan_id);
  uint8_t address = hw->link.addr;
  // This bit selects the KR set-up, where a single link register tells the module kind: 5 for
  // linear, 9 otherwise. Without it, four registers are written and the internal PHY is forced to
  // one speed.
  if (hw->phy.nw_mng_if_sel & 0x1000000) {
    (void)tervo_setup_kr_speed_ta06(hw, speed);
    return tervo_write_link(hw, address, static_cast<uint16_t>(0x12B0 + base), linear ? 5 : 9);
  }
  (void)tervo_write_link(hw, address, static_cast<uint16_t>(0x12AD + base), 0);
  (void)tervo_write_link(hw, address, static_cast<uint16_t>(0x12B0 + base), 9);
  (void)tervo_write_link(hw, address, static_cast<uint16_t>(0x1AAD + base),
                         (speed & TERVO_LINK_SPEED_10GB_FULL) ? 0 : 0x8000);
  (void)tervo_write_link(hw, address, static_cast<uint16_t>(0x1AB0 + base), linear ? 5 : 9);
  // The forced mode accepts exactly one speed, 1G or 10G. A mask with both bits set is refused
  // there and the error is returned from here.
  return tervo_setup_ixfi_ta06(hw, &speed);
}

TervoStatus tervo_setup_mac_link_sfp_ta07(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  static const char* const kName = "tervo_setup_mac_link_sfp_ta07";
  TERVO_ENTER(kName);
  (void)waitForAutoneg;
  bool linear = false;
  int32_t status = tervo_supported_sfp_modules_Ta06(hw, &linear);
  if (status == TERVO_ERR_SFP_NOT_PRESENT) return TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) return status;
  if (Has(hw, TERVO_QUIRK_SFP_MODULE)) {
    uint32_t value = 0;
    status = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &value);
    if (status != TERVO_SUCCESS) return status;
    // Bits 20 and 21 form one field, so both are cleared before a value goes in: 0 for a linear
    // module and 0x100000 for the others. The new field is written before tervo_setup_sfi_ta07
    // restarts the internal PHY.
    value &= ~0x300000u;
    if (!linear) value |= 0x100000;
    status = SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, value);
    if (status != TERVO_SUCCESS) return status;
    return tervo_setup_sfi_ta07(hw, &speed);
  }
  (void)tervo_setup_kr_speed_ta06(hw, speed);
  // The MDIO accesses below need a real PHY address. tervo_read_mng_if_sel_ta06 can supply it from
  // the management register, so that function has to run before this one on such ports.
  if (hw->phy.addr == 0 || hw->phy.addr == 0xFFFF) {
    TERVO_DEBUG(kName, "Invalid NW_MNG_IF_SEL.MDIO_PHY_ADD value\n");
    return TERVO_ERR_PHY_ADDR_INVALID;
  }
  uint16_t probe = 0;
  status = tervo_read_phy_reg(hw, 0x19F, 0, &probe);
  if (status != TERVO_SUCCESS) return status;
  // The probed value decides how ports are numbered. With lan_id 1 and port_index 1, a probe of
  // 0x10 selects 0x12B0 + 0x3000 = 0x42B0; any other value ignores port_index and gives 0x22B0.
  uint32_t reg = probe == 0x10 ? 0x12B0 + 0x1000u * (hw->bus.lan_id + 2u * hw->bus.port_index)
                               : 0x12B0 + 0x1000u * hw->bus.lan_id;
  uint16_t value = 0;
  status = tervo_read_phy_reg(hw, reg, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // The status of this write is not kept; the function returns that of the read which follows.
  if (hw->phy.ops.write_reg != nullptr) (void)hw->phy.ops.write_reg(hw, reg, 0, linear ? 5 : 9);
  return tervo_read_phy_reg(hw, reg, 0, &value);
}

TervoStatus tervo_setup_mac_link_t_Ta06(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_mac_link_t_Ta06");
  // The internal link is forced only on TA06 without bit 0x1000000. A mask with several speeds is
  // first reduced to one, 10G if it is present and otherwise 1G, because the forced mode takes no
  // combinations. The external PHY still receives the full mask.
  if (hw->mac.type == TERVO_MAC_TA06 && (hw->phy.nw_mng_if_sel & 0x1000000) == 0) {
    uint32_t ixfi = (speed & TERVO_LINK_SPEED_10GB_FULL) ? TERVO_LINK_SPEED_10GB_FULL
                                                         : TERVO_LINK_SPEED_1GB_FULL;
    int32_t status = tervo_setup_ixfi_ta06(hw, &ixfi);
    if (status != TERVO_SUCCESS) return status;
  }
  return tervo_setup_phy_link_speed(hw, speed, waitForAutoneg);
}

/* ------------------------------------------------------------------------ */
/* Internal PHY modes                                                       */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_setup_kr_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_kr_ta06");
  // Both early exits return success with nothing written: one for an advertisement that includes
  // 2.5G, the other while a reset is blocked.
  if (hw->phy.autoneg_advertised & TERVO_LINK_SPEED_2_5GB_FULL) return TERVO_SUCCESS;
  if (tervo_check_reset_blocked(hw)) return TERVO_SUCCESS;
  return tervo_setup_kr_speed_ta06(hw, hw->phy.autoneg_advertised);
}

TervoStatus tervo_setup_kr_speed_ta06(TervoHw* hw, uint32_t speed) {
  TERVO_ENTER("tervo_setup_kr_speed_ta06");
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // The old speed bits are cleared first so that a speed no longer requested disappears. Bit
  // 0x20000000 is then set, which the forced modes clear. A request for 10G and 1G sets 0x20050000
  // in total.
  value &= ~(0x10000u | 0x40000u | 0x20000000u);
  value |= 0x20000000;
  if (speed & TERVO_LINK_SPEED_10GB_FULL) value |= 0x40000;
  if (speed & TERVO_LINK_SPEED_1GB_FULL) value |= 0x10000;
  (void)SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (hw->mac.type == TERVO_MAC_TA07) {
    uint32_t flx = 0;
    status = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &flx);
    if (status != TERVO_SUCCESS) return status;
    // TA07 keeps its mode in a second register as well. It has to be moved out of what the SFI or
    // SGMII set-up may have left there before negotiation restarts.
    flx &= ~(0x2000000u | 0x4000000u | 0x70000000u);
    flx |= 0x8000000 | 0x40000000;
    (void)SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, flx);
  }
  return tervo_restart_an_internal_phy_ta06(hw);
}

TervoStatus tervo_setup_kx4_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_kx4_ta06");
  uint32_t value = 0;
  // The KX4 control has no port variant.
  int32_t status = tervo_read_ryvel_sb_reg(hw, TERVO_KX4_CTRL, 2, &value);
  if (status != TERVO_SUCCESS) return status;
  uint32_t advertised = hw->phy.autoneg_advertised;
  // The 2.5G mode is chosen only when it is the sole speed left after masking; together with
  // another one the port goes to the else branch. The two branches use opposite settings of
  // 0x20000000 and 0x40000000, so each clears the other's bit.
  if ((advertised & 0x4A0) == TERVO_LINK_SPEED_2_5GB_FULL) {
    value &= ~0x20000000u;
    value |= 0x40000700;
  } else {
    value &= ~(0x10000u | 0x20000u | 0x40000000u);
    value |= 0x20000000;
    if (advertised & TERVO_LINK_SPEED_10GB_FULL) value |= 0x20000;
    if (advertised & TERVO_LINK_SPEED_1GB_FULL) value |= 0x10000;
  }
  // The top bit goes out in the same write as the settings on both paths, so this function needs
  // no separate restart call.
  value |= 0x80000000;
  return tervo_write_ryvel_sb_reg(hw, TERVO_KX4_CTRL, 2, value);
}

TervoStatus tervo_setup_ixfi_ta06(TervoHw* hw, uint32_t* speed) {
  TERVO_ENTER("tervo_setup_ixfi_ta06");
  if (hw->mac.type != TERVO_MAC_TA06) return TERVO_ERR_LINK_SETUP;
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // Turns negotiation off by clearing 0x20000000 and empties the three-bit speed field at bit 8.
  // The field then takes 2 for 1G (0x200) or 4 for 10G (0x400).
  value &= ~(0x700u | 0x20000000u);
  switch (*speed) {
    case TERVO_LINK_SPEED_1GB_FULL:
      value |= 2u << 8;
      break;
    case TERVO_LINK_SPEED_10GB_FULL:
      value |= 4u << 8;
      break;
    default:
      // Reached for speed masks with more than one bit too. Nothing has been written yet, so the
      // port keeps its previous mode.
      return TERVO_ERR_LINK_SETUP;
  }
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (status != TERVO_SUCCESS) return status;
  tervo_setup_ixfi_ta06_x(hw);
  return tervo_restart_an_internal_phy_ta06(hw);
}

void tervo_setup_ixfi_ta06_x(TervoHw* hw) {
  uint32_t value = 0;
  // A register is written only if its read succeeded, since value would otherwise still hold the
  // content of another register. Failures are passed over and the remaining registers are still
  // adjusted; the caller learns nothing of them.
  if (SbRead(hw, 0x4B00, 0, &value) == TERVO_SUCCESS) (void)SbWrite(hw, 0x4B00, 0, value | 0x10);
  for (uint32_t reg : {0x4634u, 0x4638u}) {
    if (SbRead(hw, reg, 0, &value) == TERVO_SUCCESS)
      (void)SbWrite(hw, reg, 0, value & ~(0x40u | 0x8000u | 0x10000u));
  }
  if (SbRead(hw, 0x05520, 0, &value) == TERVO_SUCCESS)
    (void)SbWrite(hw, 0x05520, 0, value | 0x8000000E);
}

TervoStatus tervo_setup_sfi_ta07(TervoHw* hw, uint32_t* speed) {
  TERVO_ENTER("tervo_setup_sfi_ta07");
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // Clears the whole mode field, bits 25 to 30, so nothing of a KR or SGMII mode remains. 1G then
  // sets 0x20000000 and 10G 0x30000000. As with the forced mode on TA06, a combined speed mask is
  // refused before any write.
  value &= ~0x7E000000u;
  switch (*speed) {
    case TERVO_LINK_SPEED_1GB_FULL:
      value |= 0x20000000;
      break;
    case TERVO_LINK_SPEED_10GB_FULL:
      value |= 0x30000000;
      break;
    default:
      return TERVO_ERR_LINK_SETUP;
  }
  (void)SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, value);
  return tervo_restart_an_internal_phy_ta06(hw);
}

TervoStatus tervo_setup_sgmii(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_sgmii");
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // Leaves negotiated KR operation and fixes the speed field at 2, the same coding that
  // tervo_setup_ixfi_ta06 uses for 1G. The speed argument does not affect the internal side; it is
  // passed to the external PHY at the end.
  value &= ~(0x700u | 0x20000000u);
  value |= 0x200 | 0x1000 | 0x2000;
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (status != TERVO_SUCCESS) return status;
  status = SbRead(hw, TERVO_KRM_SGMII_CTRL, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  status = SbWrite(hw, TERVO_KRM_SGMII_CTRL, 0, value | 0x81000);
  if (status != TERVO_SUCCESS) return status;
  status = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  value = (value & ~0x78000000u) | 0x26000000;
  status = SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, value);
  if (status != TERVO_SUCCESS) return status;
  // The restart has to follow all three register changes, and the external PHY is set up only if
  // it succeeded.
  status = tervo_restart_an_internal_phy_ta06(hw);
  if (status != TERVO_SUCCESS) return status;
  return tervo_setup_phy_link_speed(hw, speed, waitForAutoneg);
}

TervoStatus tervo_setup_sgmii_fw(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  TERVO_ENTER("tervo_setup_sgmii_fw");
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // Differs from tervo_setup_sgmii in leaving the speed field at 0 after clearing it.
  value &= ~(0x700u | 0x20000000u);
  value |= 0x1000 | 0x2000;
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (status != TERVO_SUCCESS) return status;
  uint32_t sgmii = 0;
  status = SbRead(hw, TERVO_KRM_SGMII_CTRL, 0, &sgmii);
  if (status != TERVO_SUCCESS) return status;
  // Clears the same two bits, 0x81000 together, that tervo_setup_sgmii sets, so switching from one
  // variant to the other leaves neither behind.
  status = SbWrite(hw, TERVO_KRM_SGMII_CTRL, 0, sgmii & ~(0x1000u | 0x80000u));
  if (status != TERVO_SUCCESS) return status;
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (status != TERVO_SUCCESS) return status;
  uint32_t flx = 0;
  status = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &flx);
  if (status != TERVO_SUCCESS) return status;
  flx = (flx & ~0x78000000u) | 0x46000000;
  status = SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, flx);
  if (status != TERVO_SUCCESS) return status;
  (void)tervo_restart_an_internal_phy_ta06(hw);
  return tervo_setup_phy_link_speed(hw, speed, waitForAutoneg);
}

TervoStatus tervo_restart_an_internal_phy_ta06(TervoHw* hw) {
  static const char* const kName = "tervo_restart_an_internal_phy_ta06";
  // Adds the restart bit to whatever LINK_CTRL_1 holds at this moment, so callers must have
  // written their settings first.
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Auto-negotiation did not complete\n");
    return status;
  }
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value | 0x80000000);
  // TA07 needs the restart bit in its second mode register too. The status returned is then that
  // of this later access.
  if (hw->mac.type == TERVO_MAC_TA07) {
    int32_t read = SbRead(hw, TERVO_KRM_PMD_FLX_MASK, 0, &value);
    if (read != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Auto-negotiation did not complete\n");
      return read;
    }
    status = SbWrite(hw, TERVO_KRM_PMD_FLX_MASK, 0, value | 0x80000000);
  }
  return status;
}

TervoStatus tervo_setup_phy_loopback_ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_setup_phy_loopback_ta06");
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  // Forces 10G, with the speed field at 4 and negotiation off. The three registers after it are
  // each read and written in turn; an error stops the sequence and leaves the earlier changes in
  // place, with no undo.
  value = (value & ~(0x20000000u | 0x700u)) | (4u << 8);
  status = SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  if (status != TERVO_SUCCESS) return status;
  status = SbRead(hw, 0x4010, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  status = SbWrite(hw, 0x4010, 0, value | 0x200 | 0x800);
  if (status != TERVO_SUCCESS) return status;
  status = SbRead(hw, 0x4E00, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  status = SbWrite(hw, 0x4E00, 0, value | 0x30000);
  if (status != TERVO_SUCCESS) return status;
  status = SbRead(hw, 0x4B00, 0, &value);
  if (status != TERVO_SUCCESS) return status;
  return SbWrite(hw, 0x4B00, 0, value | 0x4);
}

/* ------------------------------------------------------------------------ */
/* Flow control                                                             */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_setup_fc_Ta06(TervoHw* hw) {
  static const char* const kName = "tervo_setup_fc_Ta06";
  TERVO_ENTER(kName);
  // Refused before anything is changed, so neither hw nor a register is affected.
  if (hw->fc.strict_ieee && hw->fc.requested_mode == TERVO_FC_RX_PAUSE) {
    TERVO_DEBUG(kName, "tervo_fc_rx_pause not valid in strict IEEE mode\n\n");
    return TERVO_ERR_INVALID_LINK_SETTINGS;
  }
  bool symmetric = false, asymmetric = false;
  switch (hw->fc.requested_mode) {
    case TERVO_FC_NONE:
      break;
    // Receive-only pause sets the same two flags as full flow control, so the two requests cannot
    // be told apart in what is advertised. Transmit-only pause sets the asymmetric flag alone.
    case TERVO_FC_RX_PAUSE:
    case TERVO_FC_FULL:
      symmetric = asymmetric = true;
      break;
    case TERVO_FC_TX_PAUSE:
      asymmetric = true;
      break;
    case TERVO_FC_DEFAULT:
      // The default is replaced in hw itself, so later readers of requested_mode see full flow
      // control.
      hw->fc.requested_mode = TERVO_FC_FULL;
      symmetric = asymmetric = true;
      break;
    default:
      TERVO_DEBUG(kName, "Flow control param set incorrectly\n\n");
      return TERVO_ERR_CONFIG;
  }
  if (Has(hw, TERVO_QUIRK_KR_FC_AUTONEG)) {
    uint32_t value = 0;
    int32_t status = SbRead(hw, TERVO_KRM_AN_CNTL_1, 0, &value);
    if (status != TERVO_SUCCESS) return status;
    // Both pause bits are cleared first because the register may hold an earlier choice. Full then
    // gives 0x30000000, transmit-only 0x20000000, and none leaves both at 0.
    value &= ~0x30000000u;
    if (symmetric) value |= 0x10000000;
    if (asymmetric) value |= 0x20000000;
    status = SbWrite(hw, TERVO_KRM_AN_CNTL_1, 0, value);
    // With this flag set, FcAutonegPossible answers false, and the resolution functions fall back
    // to the requested mode.
    hw->fc.disable_fc_autoneg = 1;
    return status;
  }
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_NO_BACKPLANE_FC_AUTONEG))
    hw->fc.disable_fc_autoneg = 1;
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_fc_backplane_ta06_a(TervoHw* hw) {
  static const char* const kName = "tervo_setup_fc_backplane_ta06_a";
  TERVO_ENTER(kName);
  if (hw->fc.strict_ieee && hw->fc.requested_mode == TERVO_FC_RX_PAUSE) {
    TERVO_DEBUG(kName, "tervo_fc_rx_pause not valid in strict IEEE mode\n\n");
    return TERVO_ERR_INVALID_LINK_SETTINGS;
  }
  // Resolved before the switch, which has no case for the default and would reject it as a wrong
  // setting.
  if (hw->fc.requested_mode == TERVO_FC_DEFAULT) hw->fc.requested_mode = TERVO_FC_FULL;
  uint32_t value = 0;
  int32_t status = SbRead(hw, TERVO_KRM_AN_CNTL_1, 0, &value);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Auto-Negotiation did not complete\n");
    return status;
  }
  switch (hw->fc.requested_mode) {
    case TERVO_FC_NONE:
      value &= ~0x30000000u;
      break;
    case TERVO_FC_RX_PAUSE:
    case TERVO_FC_FULL:
      value |= 0x30000000;
      break;
    case TERVO_FC_TX_PAUSE:
      // One bit is set and the other cleared explicitly, since the value comes from the hardware
      // and either may be in any state.
      value = (value | 0x20000000) & ~0x10000000u;
      break;
    default:
      TERVO_DEBUG(kName, "Flow control param set incorrectly\n\n");
      return TERVO_ERR_CONFIG;
  }
  (void)SbWrite(hw, TERVO_KRM_AN_CNTL_1, 0, value);
  // The partner sees the new pause bits only in a fresh negotiation, so the restart has to come
  // after the write.
  return tervo_restart_an_internal_phy_ta06(hw);
}

namespace {

// The checks the resolutions share: 0 when negotiation may be read.
bool FcAutonegPossible(TervoHw* hw, const char* name) {
  if (hw->fc.disable_fc_autoneg) {
    TERVO_DEBUG(name, "Flow control autoneg is disabled\n");
    return false;
  }
  uint32_t speed = 0;
  bool up = false;
  // up stays false without a check_link op, which then counts as a link that is down.
  if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
  if (!up) {
    TERVO_DEBUG(name, "The link is down\n");
    return false;
  }
  return true;
}

void FcResolved(TervoHw* hw, int32_t status) {
  if (status == TERVO_SUCCESS) {
    hw->fc.fc_was_autonegged = 1;
  } else {
    // Without a negotiated result the requested mode takes effect as it stands. On success
    // current_mode is not touched here.
    hw->fc.fc_was_autonegged = 0;
    hw->fc.current_mode = hw->fc.requested_mode;
  }
}

}  // namespace

void tervo_fc_autoneg_backplane_ta06_a(TervoHw* hw) {
  static const char* const kName = "tervo_fc_autoneg_backplane_ta06_a";
  // Starts as a failure, so every path that does not reach the negotiation ends in the fallback of
  // FcResolved.
  int32_t status = TERVO_ERR_FC_NOT_NEGOTIATED;
  if (FcAutonegPossible(hw, kName)) {
    uint32_t anStatus = 0, local = 0, partner = 0;
    // The tests run in order and stop at the first failure: the pages of both sides are read only
    // after the status word shows a finished negotiation.
    if (SbRead(hw, TERVO_KRM_AN_STATUS, 0, &anStatus) != TERVO_SUCCESS ||
        (anStatus & 0x10000000) == 0 ||
        SbRead(hw, TERVO_KRM_AN_CNTL_1, 0, &local) != TERVO_SUCCESS ||
        SbRead(hw, TERVO_KRM_LP_BASE_PAGE, 0, &partner) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Auto-Negotiation did not complete\n");
    } else {
      // The first two masks are the symmetric and asymmetric bits as
      // tervo_setup_fc_backplane_ta06_a writes them; the other two pick out the partner's bits,
      // which sit elsewhere in its page.
      status = tervo_negotiate_fc(hw, local, partner, 0x10000000, 0x20000000, 0x400, 0x800);
    }
  }
  FcResolved(hw, status);
}

// Fiber ports never read a negotiation, so the requested mode is always the one used.
void tervo_fc_autoneg_fiber_ta06_a(TervoHw* hw) { FcResolved(hw, TERVO_ERR_FC_NOT_NEGOTIATED); }

void tervo_fc_autoneg_sgmii_ta06_a(TervoHw* hw) {
  static const char* const kName = "tervo_fc_autoneg_sgmii_ta06_a";
  int32_t status = TERVO_ERR_FC_NOT_NEGOTIATED;
  if (FcAutonegPossible(hw, kName)) {
    uint32_t info[4] = {0, 0, 0, 0};
    if (tervo_fw_phy_activity(hw, TERVO_FW_PHY_ACT_GET_LINK_INFO, info) != TERVO_SUCCESS ||
        (info[0] & 0x1000000) == 0) {
      TERVO_DEBUG(kName, "Auto-Negotiation did not complete\n");
    } else {
      // The firmware reports both sides in a single word. It is passed twice, and the two pairs of
      // masks separate the local bits from the partner's.
      status = tervo_negotiate_fc(hw, info[0], info[0], 0x200000, 0x100000, 0x20000000, 0x10000000);
    }
  }
  FcResolved(hw, status);
}

/* ------------------------------------------------------------------------ */
/* EEE                                                                      */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_enable_eee_ta05(TervoHw* hw) {
  // TA05 switches this in its external PHY over MDIO, other devices in the internal PHY's link
  // control. A device that fits neither gets success with nothing changed.
  if (hw->mac.type == TERVO_MAC_TA05) {
    uint16_t value = 0;
    int32_t status = tervo_read_phy_reg(hw, 0x3C, TERVO_MDIO_AUTO_NEG_DEV, &value);
    if (status != TERVO_SUCCESS) return status;
    return tervo_write_phy_reg(hw, 0x3C, TERVO_MDIO_AUTO_NEG_DEV, value | 0xC);
  }
  if (Has(hw, TERVO_QUIRK_KR_EEE)) {
    uint32_t value = 0;
    int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
    if (status != TERVO_SUCCESS) return status;
    // The three bits change together, and the disable function applies the exact reverse: it sets
    // 0x8000 and clears the other two.
    value = (value & ~0x8000u) | 0x1000000 | 0x4000000;
    return SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_disable_eee_ta05(TervoHw* hw) {
  if (hw->mac.type == TERVO_MAC_TA05) {
    uint16_t value = 0;
    int32_t status = tervo_read_phy_reg(hw, 0x3C, TERVO_MDIO_AUTO_NEG_DEV, &value);
    if (status != TERVO_SUCCESS) return status;
    return tervo_write_phy_reg(hw, 0x3C, TERVO_MDIO_AUTO_NEG_DEV, value & ~0xCu);
  }
  if (Has(hw, TERVO_QUIRK_KR_PHY)) {
    uint32_t value = 0;
    int32_t status = SbRead(hw, TERVO_KRM_LINK_CTRL_1, 0, &value);
    if (status != TERVO_SUCCESS) return status;
    value = (value | 0x8000) & ~(0x1000000u | 0x4000000u);
    return SbWrite(hw, TERVO_KRM_LINK_CTRL_1, 0, value);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_eee_Ta05(TervoHw* hw, bool enable) {
  TERVO_ENTER("tervo_setup_eee_Ta05");
  uint32_t value = tervo_read_reg(hw, 0x43A0);
  int32_t status;
  if (enable) {
    status = tervo_enable_eee_ta05(hw);
    value |= 0x30000;
  } else {
    status = tervo_disable_eee_ta05(hw);
    value &= ~0x30000u;
  }
  // The MAC register is written only after the PHY side has been switched, so a failure there
  // leaves the MAC setting as it was.
  if (status != TERVO_SUCCESS) return status;
  tervo_write_reg(hw, 0x43A0, value);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Port helpers                                                             */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_get_bus_info_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_get_bus_info_Ta06");
  // Speed and width are not probed on this family and are reported as zero. The port number
  // matters more, as lan_id selects per-port registers in the link code.
  hw->bus.speed = 0;
  hw->bus.width = 0;
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_mng_if_sel_ta06(TervoHw* hw) {
  static const char* const kName = "tervo_read_mng_if_sel_ta06";
  hw->phy.nw_mng_if_sel = tervo_read_reg(hw, TERVO_NW_MNG_IF_SEL);
  // On TA07, bit 1 marks the address field in bits 3-7 as usable: 0x2A has the bit set and gives
  // address 5. Otherwise phy.addr keeps its earlier value.
  if (hw->mac.type == TERVO_MAC_TA07 && (hw->phy.nw_mng_if_sel & 0x2))
    hw->phy.addr = (hw->phy.nw_mng_if_sel >> 3) & 0x1F;
  const TervoDevice* row = tervo_find_device(hw->device_id);
  uint32_t expected = row != nullptr ? row->MngIfSel : 0;
  // The expected value from the device table only decides which message is logged. The value read
  // from the register is kept either way, and the function returns success.
  bool known = expected != 0;
  if (!known || expected == hw->phy.nw_mng_if_sel)
    TERVO_DEBUG(kName, "NW_MNG_IF_SEL value: 0x%08X for device: 0x%04X\n", hw->phy.nw_mng_if_sel,
                hw->device_id);
  else
    TERVO_DEBUG(kName, "Invalid NW_MNG_IF_SEL: 0x%08X for device: 0x%04X\n", hw->phy.nw_mng_if_sel,
                hw->device_id);
  return TERVO_SUCCESS;
}

void tervo_set_mux(TervoHw* hw, bool on) {
  // Port 0 leaves the switch alone; only the other port drives it.
  if (hw->bus.lan_id == 0) return;
  uint32_t esdp = tervo_read_reg(hw, TERVO_ESDP);
  esdp = on ? esdp | 0x2 : esdp & ~0x2u;
  tervo_write_reg(hw, TERVO_ESDP, esdp);
  tervo_write_flush(hw);
}

void tervo_setup_mux_ctl(TervoHw* hw) {
  uint32_t esdp = tervo_read_reg(hw, TERVO_ESDP);
  if (hw->bus.lan_id != 0) {
    // Clearing 0x2 puts the switch in the same state as tervo_set_mux with on set to false, so a
    // port that needs it on has to ask for it after this set-up.
    esdp &= ~(0x2u | 0x20000u);
    esdp |= 0x200;
  }
  esdp &= ~(0x1u | 0x100u | 0x10000u);
  tervo_write_reg(hw, TERVO_ESDP, esdp);
  tervo_write_flush(hw);
}

void tervo_set_mdio_speed(TervoHw* hw) {
  uint32_t hlreg0 = tervo_read_reg(hw, 0x04240);
  // The quirk that clears the bit is tested first and wins if a device has both. A device with
  // neither keeps the setting it already has.
  if (Has(hw, TERVO_QUIRK_MDIO_SPEED_CLEARED))
    tervo_write_reg(hw, 0x04240, hlreg0 & ~0x10000u);
  else if (Has(hw, TERVO_QUIRK_FIRMWARE_PHY))
    tervo_write_reg(hw, 0x04240, hlreg0 | 0x10000);
}
