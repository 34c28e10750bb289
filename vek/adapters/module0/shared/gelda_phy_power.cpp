// PHY reset through the MAC's reset line or the PHY's own control register,
// the firmware's reset block, D3 low-power link-up, copper power up and down
// and the link-stall work-around of one chipset PHY.

#include "vek/adapters/module0/shared/gelda_hw.h"

namespace {

constexpr uint32_t kCtrl = 0x0;
constexpr uint32_t kCtrlPhyReset = 0x80000000;
constexpr uint32_t kManageabilityControl = 0x5820;
constexpr uint32_t kManageabilityBlockPhyReset = 1u << 18;

constexpr uint16_t kPhyControlPowerDown = 1u << 11;
constexpr uint16_t kPhyControlLoopback = 1u << 14;
constexpr uint16_t kPhyControlReset = 1u << 15;
constexpr uint32_t kPowerManagement = 25;
constexpr uint16_t kD3LowPowerLinkUp = 1u << 2;
constexpr uint32_t kPortConfiguration = 16;
constexpr uint16_t kVelmar = 1u << 7;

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
  uint32_t ctrl = gelda_rd32(hw, kCtrl);
  gelda_wr32(hw, kCtrl, ctrl | kCtrlPhyReset);
  gelda_flush(hw);
  VekDelayMicroseconds(hw->phy_reset_delay_us);
  gelda_wr32(hw, kCtrl, ctrl);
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
  result = WritePhy(hw, 0, control | kPhyControlReset);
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
  return (gelda_rd32(hw, kManageabilityControl) & kManageabilityBlockPhyReset) != 0
             ? GELDA_BLK_PHY_RESET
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
  int result = ReadPhy(hw, kPowerManagement, &power);
  if (result != GELDA_SUCCESS) return result;
  uint16_t config = 0;
  if (active) {
    uint16_t advertised = hw->autoneg_advertised;
    if (advertised != GELDA_ALL_SPEED_DUPLEX && advertised != 0x0F && advertised != 0x03) {
      return GELDA_SUCCESS;
    }
    result = WritePhy(hw, kPowerManagement, power | kD3LowPowerLinkUp);
    if (result != GELDA_SUCCESS) return result;
    result = ReadPhy(hw, kPortConfiguration, &config);
    if (result != GELDA_SUCCESS) return result;
    return WritePhy(hw, kPortConfiguration, config & static_cast<uint16_t>(~kVelmar));
  }
  result = WritePhy(hw, kPowerManagement, power & static_cast<uint16_t>(~kD3LowPowerLinkUp));
  if (result != GELDA_SUCCESS) return result;
  if (hw->downshift_mode != 1 && hw->downshift_mode != 2) return GELDA_SUCCESS;
  result = ReadPhy(hw, kPortConfiguration, &config);
  if (result != GELDA_SUCCESS) return result;
  if (hw->downshift_mode == 1) {
    config |= kVelmar;
  } else {
    config &= static_cast<uint16_t>(~kVelmar);
  }
  return WritePhy(hw, kPortConfiguration, config);
}

// Both power switches change only the power-down bit of register 0. A
// failed read leaves the register alone: writing a zero value back would
// also clear auto-negotiation and the speed.
void gelda_power_up_phy_copper(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t control = 0;
  if (ReadPhy(hw, 0, &control) != GELDA_SUCCESS) return;
  // No result to give: the switch is the write, as far as the PHY takes it.
  (void)WritePhy(hw, 0, control & static_cast<uint16_t>(~kPhyControlPowerDown));
}

void gelda_power_down_phy_copper(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t control = 0;
  if (ReadPhy(hw, 0, &control) != GELDA_SUCCESS) return;
  // No result to give: the switch is the write, as far as the PHY takes it.
  (void)WritePhy(hw, 0, control | kPhyControlPowerDown);
  VekDelayMilliseconds(1);
}

GeldaStatus gelda_link_stall_workaround_ga41(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA41) return GELDA_SUCCESS;
  uint16_t control = 0;
  GeldaStatus read = ReadPhy(hw, 0, &control);
  if (read != GELDA_SUCCESS) return read;
  if ((control & kPhyControlLoopback) != 0) return GELDA_SUCCESS;
  uint16_t status = 0;
  int result = ReadPhy(hw, 17, &status);
  if (result != GELDA_SUCCESS) return result;
  if ((status & 0xCC00) != 0x8C00) return GELDA_SUCCESS;
  VekDelayMilliseconds(200);
  result = WritePhy(hw, 0x6110, 0x0404);
  if (result != GELDA_SUCCESS) return result;
  return WritePhy(hw, 0x6110, 0x0400);
}
