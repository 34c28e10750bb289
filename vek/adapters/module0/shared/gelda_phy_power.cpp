// PHY reset through the MAC's reset line or the PHY's own control register,
// the firmware's reset block, D3 low-power link-up, copper power up and down
// and the link-stall work-around of one chipset PHY.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}
GeldaStatus WritePhy(GeldaHw* hw, uint32_t reg, uint16_t value) {
  return gelda_write_phy_reg(hw, reg, value);
}

}  // namespace

GeldaStatus gelda_phy_hw_reset_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  // PHY resets refused for this adapter are not made either, as a reset
  // blocked by firmware.
  if (hw->phy_reset_disabled) return GELDA_SUCCESS;
  if (hw->phy_ops.check_reset_block != nullptr && hw->phy_ops.check_reset_block(hw) != 0) {
    return GELDA_SUCCESS;
  }
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) return result;
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlPhyReset);
  gelda_flush(hw);
  VekDelayMicroseconds(hw->phy_reset_delay_us);
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  gelda_flush(hw);
  VekDelayMicroseconds(150);
  gelda_release_phy(hw);
  result = hw->phy_ops.get_cfg_done != nullptr ? hw->phy_ops.get_cfg_done(hw) : GELDA_SUCCESS;
  // The board's PHY setting is made as far as the PHY takes it; the reset's
  // own result is the answer.
  if (hw->fpga_board && hw->phy_id == 0x01410CD0) (void)WritePhy(hw, 24, 0x4104);
  return result;
}

GeldaStatus gelda_phy_sw_reset_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  uint16_t control = 0;
  int result = ReadPhy(hw, 0, &control);
  if (result != GELDA_SUCCESS) return result;
  result = WritePhy(hw, 0, control | kGeldaPhyControlReset);
  if (result == GELDA_SUCCESS) VekDelayMicroseconds(1);
  return result;
}

GeldaStatus gelda_phy_reset_dsp_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_ops.write_reg == nullptr) return GELDA_SUCCESS;
  int result = WritePhy(hw, 30, 0x00C1);
  if (result != GELDA_SUCCESS) return result;
  return WritePhy(hw, 30, 0);
}

GeldaStatus gelda_check_reset_block_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  return (gelda_rd32(hw, kGeldaManc) & kGeldaMancBlockPhyReset) != 0 ? GELDA_BLK_PHY_RESET
                                                                     : GELDA_SUCCESS;
}

GeldaStatus gelda_get_cfg_done_generic(GeldaHw*) {
  GELDA_ENTRY();
  VekDelayMilliseconds(10);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_d3_lplu_state_generic(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (hw->phy_ops.read_reg == nullptr) return GELDA_SUCCESS;
  uint16_t power = 0;
  int result = ReadPhy(hw, kGeldaPowerManagement, &power);
  if (result != GELDA_SUCCESS) return result;
  uint16_t config = 0;
  if (active) {
    uint16_t advertised = hw->autoneg_advertised;
    if (advertised != GELDA_ALL_SPEED_DUPLEX && advertised != 0x0F && advertised != 0x03) {
      return GELDA_SUCCESS;
    }
    result = WritePhy(hw, kGeldaPowerManagement, power | kGeldaD3LowPowerLinkUp);
    if (result != GELDA_SUCCESS) return result;
    result = ReadPhy(hw, kGeldaPhyPortConfiguration, &config);
    if (result != GELDA_SUCCESS) return result;
    return WritePhy(hw, kGeldaPhyPortConfiguration, config & static_cast<uint16_t>(~kGeldaVelmar));
  }
  result =
      WritePhy(hw, kGeldaPowerManagement, power & static_cast<uint16_t>(~kGeldaD3LowPowerLinkUp));
  if (result != GELDA_SUCCESS) return result;
  if (hw->downshift_mode != 1 && hw->downshift_mode != 2) return GELDA_SUCCESS;
  result = ReadPhy(hw, kGeldaPhyPortConfiguration, &config);
  if (result != GELDA_SUCCESS) return result;
  if (hw->downshift_mode == 1) {
    config |= kGeldaVelmar;
  } else {
    config &= static_cast<uint16_t>(~kGeldaVelmar);
  }
  return WritePhy(hw, kGeldaPhyPortConfiguration, config);
}

// Both power switches change only the power-down bit of register 0. A
// failed read leaves the register alone: writing a zero value back would
// also clear auto-negotiation and the speed.
void gelda_power_up_phy_copper(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t control = 0;
  if (ReadPhy(hw, 0, &control) != GELDA_SUCCESS) return;
  // No result to give: the switch is the write, as far as the PHY takes it.
  (void)WritePhy(hw, 0, control & static_cast<uint16_t>(~kGeldaPhyControlPowerDown));
}

void gelda_power_down_phy_copper(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t control = 0;
  if (ReadPhy(hw, 0, &control) != GELDA_SUCCESS) return;
  // No result to give: the switch is the write, as far as the PHY takes it.
  (void)WritePhy(hw, 0, control | kGeldaPhyControlPowerDown);
  VekDelayMilliseconds(1);
}

GeldaStatus gelda_link_stall_workaround_ga41(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA41) return GELDA_SUCCESS;
  uint16_t control = 0;
  GeldaStatus read = ReadPhy(hw, 0, &control);
  if (read != GELDA_SUCCESS) return read;
  if ((control & kGeldaPhyControlLoopback) != 0) return GELDA_SUCCESS;
  uint16_t status = 0;
  int result = ReadPhy(hw, 17, &status);
  if (result != GELDA_SUCCESS) return result;
  if ((status & 0xCC00) != 0x8C00) return GELDA_SUCCESS;
  VekDelayMilliseconds(200);
  result = WritePhy(hw, 0x6110, 0x0404);
  if (result != GELDA_SUCCESS) return result;
  return WritePhy(hw, 0x6110, 0x0400);
}
