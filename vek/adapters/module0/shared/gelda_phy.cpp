// PHY register access: the MDI, I2C, interconnect and MPHY transports, the
// paged accessors of each PHY generation with the debug and wake-up register
// windows of the chipset PHYs, the PHY identifier and type, the address
// search and the ga36 script.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr int kMdicPolls = 1920;

constexpr int kI2ccmdPolls = 200;
constexpr uint16_t kSfpLastAddress = 511;

GeldaStatus AcquireSlot(GeldaHw* hw) {
  return hw->phy_ops.acquire != nullptr ? hw->phy_ops.acquire(hw) : GELDA_SUCCESS;
}
void ReleaseSlot(GeldaHw* hw) {
  if (hw->phy_ops.release != nullptr) hw->phy_ops.release(hw);
}

// One MDI transaction; data is written or read.
GeldaStatus MdiTransaction(GeldaHw* hw, uint32_t offset, uint16_t* data, bool write,
                           const char* caller) {
  // A register or address above 31 would spill into the other fields of the
  // command (from 0x400 on into the write bit): refused before the register.
  if (offset > 31 || hw->phy_addr > 31) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: PHY Address %u or register %u is out of range\n",
                        caller, hw->phy_addr, offset);
    return GELDA_ERR_PARAM;
  }
  uint32_t command = hw->phy_addr << kGeldaMdicAddressShift | offset << kGeldaMdicRegisterShift |
                     (write ? kGeldaMdicWrite | *data : kGeldaMdicRead);
  gelda_wr32(hw, kGeldaMdic, command);
  if (hw->phy_type == GELDA_PHY_TYPE_GA30_10 && hw->revision_id <= 2) VekDelayMilliseconds(10);
  uint32_t mdic = 0;
  bool ready = false;
  for (int i = 0; i < kMdicPolls; ++i) {
    VekDelayMicroseconds(50);
    mdic = gelda_rd32(hw, kGeldaMdic);
    if ((mdic & kGeldaMdicReady) != 0) {
      ready = true;
      break;
    }
  }
  if (!ready) {
    VekMaskedDebugPrint(
        GELDA_DEBUG_HW,
        write ? "%s: MDI Write did not complete\n" : "%s: MDI Read did not complete\n", caller);
    return GELDA_ERR_PHY;
  }
  if ((mdic & kGeldaMdicError) != 0) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: MDI Error\n", caller);
    return GELDA_ERR_PHY;
  }
  uint32_t returned = (mdic >> kGeldaMdicRegisterShift) & 0x1F;
  if (returned != offset) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW,
                        write ? "%s: MDI Write offset error - requested %d, returned %d\n"
                              : "%s: MDI Read offset error - requested %d, returned %d\n",
                        caller, static_cast<int>(offset), static_cast<int>(returned));
    return GELDA_ERR_PHY;
  }
  if (!write) *data = static_cast<uint16_t>(mdic);
  if (hw->mac_type == 23) VekDelayMicroseconds(100);
  return GELDA_SUCCESS;
}

// Polls I2CCMD for ready; the last value read is left in *i2ccmd.
bool PollI2cReady(GeldaHw* hw, uint32_t* i2ccmd) {
  for (int i = 0; i < kI2ccmdPolls; ++i) {
    VekDelayMicroseconds(50);
    *i2ccmd = gelda_rd32(hw, kGeldaI2ccmd);
    if ((*i2ccmd & kGeldaI2ccmdReady) != 0) return true;
  }
  return false;
}

// The register field of I2CCMD is bits 16-23: a register above 255 would
// land in the PHY-address bits and reach another PHY.
bool I2cRegisterFits(uint32_t offset, const char* caller) {
  if (offset <= 0xFF) return true;
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: PHY register %u is out of range\n", caller, offset);
  return false;
}

uint16_t SwapBytes(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

// The register number of the chipset PHYs' high encoding: bits 21 up of
// the offset above the clause-22 number.
uint16_t ChipsetRegister(uint32_t offset) {
  return static_cast<uint16_t>(((offset >> 16) & ~0x1Fu) | (offset & 0x1F));
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Transports                                                               */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_read_phy_reg_mdic(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  return MdiTransaction(hw, offset, data, false, __func__);
}

GeldaStatus gelda_write_phy_reg_mdic(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  return MdiTransaction(hw, offset, &data, true, __func__);
}

GeldaStatus gelda_read_phy_reg_i2c(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  if (!I2cRegisterFits(offset, __func__)) return GELDA_ERR_PARAM;
  gelda_wr32(hw, kGeldaI2ccmd, offset << 16 | hw->phy_addr << 24 | kGeldaI2ccmdRead);
  uint32_t i2ccmd = 0;
  if (!PollI2cReady(hw, &i2ccmd)) {
    GELDA_DEBUG("I2CCMD Read did not complete\n");
    return GELDA_ERR_PHY;
  }
  if ((i2ccmd & kGeldaI2ccmdError) != 0) {
    GELDA_DEBUG("I2CCMD Error bit set\n");
    return GELDA_ERR_PHY;
  }
  *data = SwapBytes(static_cast<uint16_t>(i2ccmd));
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_phy_reg_i2c(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  if (hw->phy_addr == 0 || hw->phy_addr > 7) {
    GELDA_DEBUG("PHY I2C Address %d is out of range.\n", static_cast<int>(hw->phy_addr));
    return GELDA_ERR_CONFIG;
  }
  if (!I2cRegisterFits(offset, __func__)) return GELDA_ERR_PARAM;
  gelda_wr32(hw, kGeldaI2ccmd, offset << 16 | hw->phy_addr << 24 | SwapBytes(data));
  uint32_t i2ccmd = 0;
  if (!PollI2cReady(hw, &i2ccmd)) {
    GELDA_DEBUG("I2CCMD Write did not complete\n");
    return GELDA_ERR_PHY;
  }
  if ((i2ccmd & kGeldaI2ccmdError) != 0) {
    GELDA_DEBUG("I2CCMD Error bit set\n");
    return GELDA_ERR_PHY;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_sfp_data_byte(GeldaHw* hw, uint16_t address, uint8_t* data) {
  GELDA_ENTRY();
  if (address > kSfpLastAddress) {
    GELDA_DEBUG("I2CCMD command address exceeds upper limit\n");
    return GELDA_ERR_PHY;
  }
  gelda_wr32(hw, kGeldaI2ccmd, static_cast<uint32_t>(address) << 16 | kGeldaI2ccmdRead);
  uint32_t i2ccmd = 0;
  if (!PollI2cReady(hw, &i2ccmd)) {
    GELDA_DEBUG("I2CCMD Read did not complete\n");
    return GELDA_ERR_PHY;
  }
  if ((i2ccmd & kGeldaI2ccmdError) != 0) {
    GELDA_DEBUG("I2CCMD Error bit set\n");
    return GELDA_ERR_PHY;
  }
  *data = static_cast<uint8_t>(i2ccmd);
  return GELDA_SUCCESS;
}

// A read-modify-write of the word that holds the byte: the read's answer
// gives the other byte, then the write follows in the same poll loop.
GeldaStatus gelda_write_sfp_data_byte(GeldaHw* hw, uint16_t address, uint8_t data) {
  GELDA_ENTRY();
  if (address > kSfpLastAddress) {
    GELDA_DEBUG("I2CCMD command address exceeds upper limit\n");
    return GELDA_ERR_PHY;
  }
  uint32_t command = static_cast<uint32_t>(address) << 16 | kGeldaI2ccmdRead;
  gelda_wr32(hw, kGeldaI2ccmd, command);
  uint32_t i2ccmd = 0;
  for (int i = 0; i < kI2ccmdPolls; ++i) {
    VekDelayMicroseconds(50);
    i2ccmd = gelda_rd32(hw, kGeldaI2ccmd);
    if ((i2ccmd & kGeldaI2ccmdReady) == 0) continue;
    if ((i2ccmd & kGeldaI2ccmdRead) != 0) {
      command = (i2ccmd & 0xFF00) | static_cast<uint32_t>(address) << 16 | data;
      gelda_wr32(hw, kGeldaI2ccmd, command);
    } else {
      break;
    }
  }
  if ((i2ccmd & kGeldaI2ccmdReady) == 0 || (i2ccmd & kGeldaI2ccmdRead) != 0) {
    GELDA_DEBUG("I2CCMD Write did not complete\n");
    return GELDA_ERR_PHY;
  }
  if ((i2ccmd & kGeldaI2ccmdError) != 0) {
    GELDA_DEBUG("I2CCMD Error bit set\n");
    return GELDA_ERR_PHY;
  }
  return GELDA_SUCCESS;
}

GeldaStatus __gelda_read_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked) {
  GELDA_ENTRY();
  if (!locked) {
    if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  gelda_wr32(hw, kGeldaInterconnect, ((offset << 16) & 0x1F0000) | kGeldaInterconnectReadEnable);
  gelda_flush(hw);
  VekDelayMicroseconds(2);
  *data = static_cast<uint16_t>(gelda_rd32(hw, kGeldaInterconnect));
  if (!locked) ReleaseSlot(hw);
  return GELDA_SUCCESS;
}

GeldaStatus __gelda_write_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked) {
  GELDA_ENTRY();
  if (!locked) {
    if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  gelda_wr32(hw, kGeldaInterconnect, ((offset << 16) & 0x1F0000) | data);
  gelda_flush(hw);
  VekDelayMicroseconds(2);
  if (!locked) ReleaseSlot(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_ga40_reg_locked(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_ga40_reg(hw, offset, data, true);
}
GeldaStatus gelda_write_ga40_reg_locked(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_ga40_reg(hw, offset, data, true);
}
GeldaStatus gelda_read_ga40_reg_generic(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_ga40_reg(hw, offset, data, false);
}
GeldaStatus gelda_write_ga40_reg_generic(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_ga40_reg(hw, offset, data, false);
}

bool gelda_is_mphy_ready(GeldaHw* hw) {
  for (int i = 0; i < 2; ++i) {
    if ((gelda_rd32(hw, kGeldaMphyControl) & kGeldaMphyBusy) == 0) return true;
    VekDelayMicroseconds(20);
  }
  GELDA_DEBUG("ERROR READING mPHY control register, phy is busy.\n");
  return false;
}

namespace {

GeldaStatus MphyAccess(GeldaHw* hw, uint32_t address, uint32_t* data, bool line_select,
                       bool write) {
  if (!gelda_is_mphy_ready(hw)) return GELDA_ERR_PHY;
  uint32_t control = gelda_rd32(hw, kGeldaMphyControl);
  bool unlocked = false;
  if ((control & kGeldaMphyLocked) != 0) {
    if (!gelda_is_mphy_ready(hw)) return GELDA_ERR_PHY;
    control |= kGeldaMphyEnable;
    gelda_wr32(hw, kGeldaMphyControl, control);
    unlocked = true;
  }
  if (!gelda_is_mphy_ready(hw)) return GELDA_ERR_PHY;
  if (write) {
    uint32_t value = line_select ? control | kGeldaMphyLineSelect : control & ~kGeldaMphyLineSelect;
    gelda_wr32(hw, kGeldaMphyControl, (value & 0xFFFF0000) | (address & 0xFFFF));
  } else {
    gelda_wr32(hw, kGeldaMphyControl, (control & 0xDFFF0000) | (address & 0xFFFF));
  }
  if (!gelda_is_mphy_ready(hw)) return GELDA_ERR_PHY;
  if (write) {
    gelda_wr32(hw, kGeldaMphyData, *data);
  } else {
    *data = gelda_rd32(hw, kGeldaMphyData);
  }
  if (unlocked && !gelda_is_mphy_ready(hw)) return GELDA_ERR_PHY;
  gelda_wr32(hw, kGeldaMphyControl, 0x80000000);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_read_phy_reg_mphy(GeldaHw* hw, uint32_t address, uint32_t* data,
                                    bool line_select) {
  GELDA_ENTRY();
  return MphyAccess(hw, address, data, line_select, false);
}

GeldaStatus gelda_write_phy_reg_mphy(GeldaHw* hw, uint32_t address, uint32_t data,
                                     bool line_select) {
  GELDA_ENTRY();
  return MphyAccess(hw, address, &data, line_select, true);
}

/* ------------------------------------------------------------------------ */
/* Paged accessors                                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus __gelda_read_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked) {
  GELDA_ENTRY();
  if (!locked) {
    if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  int result = GELDA_SUCCESS;
  if (offset > 15) result = gelda_write_phy_reg_mdic(hw, 31, static_cast<uint16_t>(offset));
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg_mdic(hw, offset & 0x1F, data);
  if (!locked) ReleaseSlot(hw);
  return result;
}

GeldaStatus __gelda_write_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked) {
  GELDA_ENTRY();
  if (!locked) {
    if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
    int result = hw->phy_ops.acquire(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  int result = GELDA_SUCCESS;
  if (offset > 15) result = gelda_write_phy_reg_mdic(hw, 31, static_cast<uint16_t>(offset));
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg_mdic(hw, offset & 0x1F, data);
  if (!locked) ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_read_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_phy_reg_ga35(hw, offset, data, false);
}
GeldaStatus gelda_write_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_phy_reg_ga35(hw, offset, data, false);
}
GeldaStatus gelda_read_phy_reg_ga35_locked(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_phy_reg_ga35(hw, offset, data, true);
}
GeldaStatus gelda_write_phy_reg_ga35_locked(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_phy_reg_ga35(hw, offset, data, true);
}

GeldaStatus gelda_set_page_ga35(GeldaHw* hw, uint16_t page) {
  GELDA_ENTRY();
  GELDA_DEBUG("Setting page 0x%x\n", page);
  hw->phy_addr = 1;
  return gelda_write_phy_reg_mdic(hw, 31, page);
}

GeldaStatus gelda_read_phy_reg_m88(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_phy_reg_mdic(hw, offset & 0x1F, data);
  ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_write_phy_reg_m88(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  if (hw->phy_ops.acquire == nullptr) return GELDA_SUCCESS;
  int result = hw->phy_ops.acquire(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg_mdic(hw, offset & 0x1F, data);
  ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_read_phy_reg_ga39(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg_mdic(hw, 22, static_cast<uint16_t>(offset >> 16));
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg_mdic(hw, offset & 0xFFFF, data);
  ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_write_phy_reg_ga39(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_write_phy_reg_mdic(hw, 22, static_cast<uint16_t>(offset >> 16));
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg_mdic(hw, offset & 0xFFFF, data);
  ReleaseSlot(hw);
  return result;
}

uint32_t gelda_get_phy_addr_for_ga38_page(uint32_t page, uint32_t reg) {
  if (page >= kGeldaPageHighFirst || (page == 0 && reg == 25) || reg == 31) return 1;
  return 2;
}

namespace {

GeldaStatus Ga38Access(GeldaHw* hw, uint32_t offset, uint16_t* data, bool read,
                       bool single_address) {
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  uint32_t page = offset >> 5;
  if (page == kGeldaPageWakeup) {
    result = gelda_access_phy_wakeup_reg_ga38(hw, offset, data, read, false);
    ReleaseSlot(hw);
    return result;
  }
  hw->phy_addr = single_address ? 1 : gelda_get_phy_addr_for_ga38_page(page, offset);
  if (offset > 15) {
    if (hw->phy_addr == 1 && !single_address) {
      result = gelda_write_phy_reg_mdic(hw, 31, static_cast<uint16_t>(page << 5));
    } else {
      result = gelda_write_phy_reg_mdic(hw, 22, static_cast<uint16_t>(page));
    }
    if (result != GELDA_SUCCESS) {
      ReleaseSlot(hw);
      return result;
    }
  }
  result = read ? gelda_read_phy_reg_mdic(hw, offset & 0x1F, data)
                : gelda_write_phy_reg_mdic(hw, offset & 0x1F, *data);
  ReleaseSlot(hw);
  return result;
}

}  // namespace

GeldaStatus gelda_read_phy_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  return Ga38Access(hw, offset, data, true, false);
}
GeldaStatus gelda_write_phy_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  return Ga38Access(hw, offset, &data, false, false);
}
GeldaStatus gelda_read_phy_reg_ga382(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  return Ga38Access(hw, offset, data, true, true);
}
GeldaStatus gelda_write_phy_reg_ga382(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  return Ga38Access(hw, offset, &data, false, true);
}

uint32_t gelda_get_phy_addr_for_ga41_page(uint32_t page) {
  return page < kGeldaPageHighFirst ? 2 : 1;
}

namespace {

GeldaStatus Ga41Access(GeldaHw* hw, uint32_t offset, uint16_t* data, bool read, bool locked,
                       bool page_set, const char* caller) {
  uint16_t page = static_cast<uint16_t>(offset >> 5);
  hw->phy_addr = gelda_get_phy_addr_for_ga41_page(page);
  uint32_t address = hw->phy_addr;
  if (!locked) {
    int result = AcquireSlot(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  int result = GELDA_SUCCESS;
  if (page == kGeldaPageWakeup) {
    result = gelda_access_phy_wakeup_reg_ga38(hw, offset, data, read, page_set);
  } else if (page > 0 && page < kGeldaPageHighFirst) {
    result = gelda_access_phy_debug_regs_ga41(hw, offset, data, read);
  } else {
    uint32_t reg = ChipsetRegister(offset);
    if (!page_set) {
      if (page == kGeldaPageHighFirst) page = 0;
      if (!read && hw->phy_type == GELDA_PHY_TYPE_GA41 && hw->phy_revision != 0 &&
          hw->phy_addr == 2 && (reg & 0x1F) == 0 && (*data & (1u << 11)) != 0) {
        // Powering the PHY down through register 0 needs the debug register
        // set first.
        uint16_t value = 0x7EFF;
        result = gelda_access_phy_debug_regs_ga41(hw, 67, &value, false);
      }
      if (result == GELDA_SUCCESS && static_cast<uint16_t>(reg) > 15) {
        result = gelda_set_page_ga35(hw, static_cast<uint16_t>(page << 5));
        hw->phy_addr = address;
      }
    }
    if (result == GELDA_SUCCESS) {
      VekMaskedDebugPrint(GELDA_DEBUG_HW,
                          read ? "%s: reading PHY page %d (or 0x%x shifted) reg 0x%x\n"
                               : "%s: writing PHY page %d (or 0x%x shifted) reg 0x%x\n",
                          caller, page, page << 5, reg);
      result = read ? gelda_read_phy_reg_mdic(hw, reg & 0x1F, data)
                    : gelda_write_phy_reg_mdic(hw, reg & 0x1F, *data);
    }
  }
  if (!locked) ReleaseSlot(hw);
  return result;
}

}  // namespace

GeldaStatus __gelda_read_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked,
                                      bool page_set) {
  GELDA_ENTRY();
  return Ga41Access(hw, offset, data, true, locked, page_set, __func__);
}
GeldaStatus __gelda_write_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked,
                                       bool page_set) {
  GELDA_ENTRY();
  return Ga41Access(hw, offset, &data, false, locked, page_set, __func__);
}
GeldaStatus gelda_read_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_phy_reg_ga41(hw, offset, data, false, false);
}
GeldaStatus gelda_write_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_phy_reg_ga41(hw, offset, data, false, false);
}
GeldaStatus gelda_read_phy_reg_ga41_locked(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_phy_reg_ga41(hw, offset, data, true, false);
}
GeldaStatus gelda_write_phy_reg_ga41_locked(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_phy_reg_ga41(hw, offset, data, true, false);
}
GeldaStatus gelda_read_phy_reg_page_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  return __gelda_read_phy_reg_ga41(hw, offset, data, true, true);
}
GeldaStatus gelda_write_phy_reg_page_ga41(GeldaHw* hw, uint32_t offset, uint16_t data) {
  return __gelda_write_phy_reg_ga41(hw, offset, data, true, true);
}

GeldaStatus gelda_access_phy_debug_regs_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data,
                                             bool read) {
  GELDA_ENTRY();
  uint32_t address_port = hw->phy_type == GELDA_PHY_TYPE_GA41 ? 29 : 16;
  uint32_t data_port = hw->phy_type == GELDA_PHY_TYPE_GA41 ? 30 : 17;
  hw->phy_addr = 2;
  int result = gelda_write_phy_reg_mdic(hw, address_port, static_cast<uint16_t>(offset & 0x3F));
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not write the Address Offset port register\n");
    return result;
  }
  result = read ? gelda_read_phy_reg_mdic(hw, data_port, data)
                : gelda_write_phy_reg_mdic(hw, data_port, *data);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Could not access the Data port register\n");
  return result;
}

GeldaStatus gelda_enable_phy_wakeup_reg_access_ga38(GeldaHw* hw, uint16_t* saved) {
  GELDA_ENTRY();
  if (saved == nullptr) return GELDA_ERR_PARAM;
  hw->phy_addr = 1;
  int result = gelda_set_page_ga35(hw, kGeldaPortControlPage);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not set Port Control page\n");
    return result;
  }
  result = gelda_read_phy_reg_mdic(hw, kGeldaPortControlRegister, saved);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not read PHY register %d.%d\n", kGeldaPagePortControl,
                kGeldaPortControlRegister);
    return result;
  }
  uint16_t value = static_cast<uint16_t>((*saved | 0x0004) & 0xFFCF);
  result = gelda_write_phy_reg_mdic(hw, kGeldaPortControlRegister, value);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not write PHY register %d.%d\n", kGeldaPagePortControl,
                kGeldaPortControlRegister);
    return result;
  }
  return gelda_set_page_ga35(hw, kGeldaWakeupPage);
}

GeldaStatus gelda_disable_phy_wakeup_reg_access_ga38(GeldaHw* hw, uint16_t* saved) {
  GELDA_ENTRY();
  if (saved == nullptr) return GELDA_ERR_PARAM;
  int result = gelda_set_page_ga35(hw, kGeldaPortControlPage);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not set Port Control page\n");
    return result;
  }
  result = gelda_write_phy_reg_mdic(hw, kGeldaPortControlRegister, *saved);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not restore PHY register %d.%d\n", kGeldaPagePortControl,
                kGeldaPortControlRegister);
  }
  return result;
}

GeldaStatus gelda_access_phy_wakeup_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t* data,
                                             bool read, bool page_set) {
  GELDA_ENTRY();
  uint32_t page = offset >> 5;
  if (hw->mac_type == 22 && (gelda_rd32(hw, kGeldaPhyPowerControl) & (1u << 6)) == 0) {
    GELDA_DEBUG("Attempting to access page %d while gig enabled.\n", page);
  }
  uint16_t saved = 0;
  if (!page_set) {
    int result = gelda_enable_phy_wakeup_reg_access_ga38(hw, &saved);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Could not enable PHY wakeup reg access\n");
      return result;
    }
  }
  uint16_t reg = ChipsetRegister(offset);
  GELDA_DEBUG("Accessing PHY page %d reg 0x%x\n", page, reg);
  int result = gelda_write_phy_reg_mdic(hw, kGeldaWakeupAddressRegister, reg);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not write address opcode to page %d\n", page);
    return result;
  }
  result = read ? gelda_read_phy_reg_mdic(hw, kGeldaWakeupDataRegister, data)
                : gelda_write_phy_reg_mdic(hw, kGeldaWakeupDataRegister, *data);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not access PHY reg %d.%d\n", page, reg);
    return result;
  }
  if (!page_set) return gelda_disable_phy_wakeup_reg_access_ga38(hw, &saved);
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_get_phy_id(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint16_t high = 0;
    int result = hw->phy_ops.read_reg(hw, 2, &high);
    if (result != GELDA_SUCCESS) return result;
    hw->phy_id = static_cast<uint32_t>(high) << 16;
    VekDelayMicroseconds(20);
    uint16_t low = 0;
    result = hw->phy_ops.read_reg(hw, 3, &low);
    if (result != GELDA_SUCCESS) return result;
    hw->phy_id |= low & 0xFFF0u;
    hw->phy_revision = low & 0xFu;
    if (hw->phy_id != 0 && hw->phy_id != 0xFFFFFFF0u) break;
  }
  return GELDA_SUCCESS;
}

uint32_t gelda_get_phy_type_from_id(uint32_t phy_id) {
  static const struct {
    uint32_t Id;
    uint32_t Type;
  } kPhyTypes[] = {
      {0x01410C20, 2},  {0x01410C30, 2},  {0x01410C50, 2},  {0x01410C90, 2},  {0x01410CC0, 2},
      {0x01410CD0, 2},  {0x01410DC0, 2},  {0x01410DD0, 2},  {0x01410DF0, 2},  {0x01410EA0, 2},
      {0x02A80380, 4},  {0x01410CA0, 5},  {0x02A80390, 6},  {0x001378E0, 7},  {0x02A80310, 7},
      {0x02A80320, 7},  {0x02A80330, 7},  {0x01410CB0, 8},  {0x01410CB1, 8},  {0x004DD040, 9},
      {0x004DD041, 9},  {0x004DD042, 9},  {0x004DD3A0, 9},  {0x01540050, 10}, {0x01540051, 10},
      {0x01540052, 10}, {0x01540053, 10}, {0x01540090, 11}, {0x015400A0, 12}, {0x015403A0, 13},
      {0x01410C00, 15},
  };
  for (const auto& row : kPhyTypes) {
    if (row.Id == phy_id) return row.Type;
  }
  return GELDA_PHY_TYPE_UNKNOWN;
}

GeldaStatus gelda_determine_phy_address(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->phy_id = 0;
  for (uint32_t address = 0; address < 8; ++address) {
    hw->phy_addr = address;
    for (int attempt = 0; attempt < 10; ++attempt) {
      // A failed read leaves an id no type is known for, which the next test sees.
      (void)gelda_get_phy_id(hw);
      if (gelda_get_phy_type_from_id(hw->phy_id) != GELDA_PHY_TYPE_UNKNOWN) return GELDA_SUCCESS;
      VekDelayMilliseconds(1);
    }
  }
  return GELDA_ERR_PHY_TYPE;
}

GeldaStatus gelda_phy_init_script_ga36(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Running GA35 3 PHY init script\n");
  static const uint16_t kScript[][2] = {
      {0x2F5B, 0x9018}, {0x2F52, 0x0000}, {0x2FB1, 0x8B24}, {0x2FB2, 0xF8F0}, {0x2010, 0x10B0},
      {0x2011, 0x0000}, {0x20DD, 0x249A}, {0x20DE, 0x00D3}, {0x28B4, 0x04CE}, {0x2F70, 0x29E4},
      {0x0000, 0x0140}, {0x1F30, 0x1606}, {0x1F31, 0xB814}, {0x1F35, 0x002A}, {0x1F3E, 0x0067},
      {0x1F54, 0x0065}, {0x1F55, 0x002A}, {0x1F56, 0x002A}, {0x1F72, 0x3FB0}, {0x1F76, 0xC0FF},
      {0x1F77, 0x1DEC}, {0x1F78, 0xF9EF}, {0x1F79, 0x0210}, {0x1895, 0x0003}, {0x1796, 0x0008},
      {0x1798, 0xD008}, {0x1898, 0xD918}, {0x187A, 0x0800}, {0x0019, 0x008D}, {0x001B, 0x2080},
      {0x0014, 0x0045}, {0x0000, 0x1340},
  };
  // Every register is written whatever one write answers, and the script
  // always succeeds: a PHY that went away is found by the next access.
  for (const auto& entry : kScript) {
    if (hw->phy_ops.write_reg != nullptr) (void)hw->phy_ops.write_reg(hw, entry[0], entry[1]);
  }
  return GELDA_SUCCESS;
}
