// Blinking the adapter's LEDs to find the port: the identification blink of
// the older generations (through the hardware code's LED set-up or toggled
// in software) and the pattern blink of ga18 and its successors.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kNvmParamsDone = 1u << 29;
constexpr uint32_t kFlashMapped = 1u << 30;
// Four 4-bit LED modes, LED i in bits 4i to 4i+3, for parts whose NVM has
// not been read.
constexpr uint32_t kFixedLedModes = 0x1981;

bool FlashMember(uint64_t member) {
  return member == 53 || member == 54 || member == 55 || member == 57 || member == 58;
}

uint32_t WithByte(uint32_t word, uint32_t i, uint32_t byte) {
  return (word & ~(0xFFu << (8 * i))) | (byte << (8 * i));
}

// Without the NVM's LED word the off and on patterns come from the fixed
// modes over the LED control value now in use.
void ApplyFixedModes(GeldaHw* hw, uint32_t led) {
  hw->led_ctl_default = led;
  hw->led_ctl_off = led;
  hw->led_ctl_on = led;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t mode = (kFixedLedModes >> (4 * i)) & 0xF;
    if (mode >= 4 && mode <= 6) hw->led_ctl_off = WithByte(hw->led_ctl_off, i, 0x0E);
    if (mode >= 7 && mode <= 9) hw->led_ctl_off = WithByte(hw->led_ctl_off, i, 0x0F);
    if (mode == 2 || mode == 5 || mode == 8) hw->led_ctl_on = WithByte(hw->led_ctl_on, i, 0x0E);
    if (mode == 3 || mode == 6 || mode == 9) hw->led_ctl_on = WithByte(hw->led_ctl_on, i, 0x0F);
  }
}

bool BlinksInSoftware(VekAdapterHandle handle) {
  uint64_t member = handle->MacType;
  return member == 31 || member <= 19 || _VekGeldaHw(handle)->phy_type == GELDA_PHY_TYPE_GA37 ||
         FlashMember(member);
}

}  // namespace

VekStatus _VekGeldaBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  if (!_VekGeldaIsChipsetMember(member) && (adapter->InitFlags & kNvmParamsDone) == 0) {
    _VekGeldaInitNvmParams(adapter);
    adapter->InitFlags |= kNvmParamsDone;
  }
  if (FlashMember(member) && (adapter->InitFlags & kNvmParamsDone) == 0) {
    adapter->InitFlags |= kNvmParamsDone | kFlashMapped;
    // The blink carries on without a flash; a device gone fails the LED writes.
    (void)_VekGeldaMapAndIdFlash(adapter);
  }
  if (member >= 53 && member <= 58) hw->phy_ops.write_reg = gelda_write_phy_reg_ga41;
  uint32_t saved = member > 5 ? _VekReadMacReg(handle, kGeldaLedControl) : 0;
  if ((adapter->InitFlags & kNvmParamsDone) != 0) {
    uint32_t words = 0;
    // Detection only (the value is not used): the blink carries on.
    (void)_VekModuleGetEepromSize(handle, &words);
    (void)gelda_id_led_init(hw);  // the blink goes on with the LED settings as they are
    (void)gelda_setup_led(hw);    // as above
  } else {
    ApplyFixedModes(hw, saved);
  }
  VekStatus result = 1;            // nothing blinked
  VekStatus failed = VEK_SUCCESS;  // the first LED write that failed
  if (seconds != 0 && intervalMs != 0) {
    uint64_t total = uint64_t{seconds} * 1000;
    if (BlinksInSoftware(handle)) {
      // Off first, then on, one interval each.
      uint64_t waited = 0;
      for (uint64_t k = 0; total > waited && failed == VEK_SUCCESS; ++k) {
        failed = _VekModuleToggleAdapterLed(handle, static_cast<uint8_t>(k & 1));
        VekDelayMilliseconds(intervalMs);
        waited += intervalMs;
      }
    } else {
      GeldaStatus blinking = gelda_blink_led(hw);
      for (uint64_t left = total; left > 0;) {
        uint32_t step = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(left);
        VekDelayMilliseconds(step);
        left -= step;
      }
      (void)gelda_cleanup_led(hw);  // teardown: the LED is given back whatever the blink did
      result = blinking == GELDA_SUCCESS ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
    }
    if (result == 1) result = VEK_SUCCESS;
  }
  if (FlashMember(member)) {
    (void)gelda_cleanup_led(hw);  // teardown: the LED is given back
  } else if (member > 5) {
    // The LEDs go back whatever the blink did.
    _VekKeepFirstFailure(&failed, _VekModuleWriteMacRegister32(handle, kGeldaLedControl, saved));
  }
  return failed != VEK_SUCCESS ? failed : result;
}

// The pattern walks the four LEDs through the 16 on/off combinations, one
// step of d ms each, for at least 64 steps; on member 67 the SoC's LED
// block and the PHY's LED registers are set up for it first and only the
// low LED blinks, five times slower.
VekStatus _VekGa18BlinkAdapterLeds(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs) {
  bool soc = _VekGeldaIsSocMember(handle->MacType);
  uint32_t savedLed = _VekReadMacReg(handle, kGeldaLedControl);
  uint64_t step = 1600, d = 100, floor = 6400;
  if (intervalMs >= 1600) {
    step = intervalMs & ~0xFu;
    d = intervalMs >> 4;
    floor = 64 * d;
  }
  uint64_t total = uint64_t{seconds} * 1000;
  if (total < floor) total = floor;
  uint32_t savedConfig = 0;
  uint16_t phy16 = 0, phy18 = 0;
  bool have16 = false, have18 = false;
  // The first write that fails ends the blink; what was saved goes back.
  VekStatus status = VEK_SUCCESS;
  if (soc) {
    savedConfig = _VekReadMacReg(handle, kGeldaSocLedConfig);
    status = _VekModuleWriteMacRegister32(handle, kGeldaSocLedConfig, 0x3210);
    // A register that could not be read is neither changed nor restored.
    have16 = _VekModuleReadPhyRegister16Ex(handle, 3, 16, &phy16) == VEK_SUCCESS;
    have18 = _VekModuleReadPhyRegister16Ex(handle, 3, 18, &phy18) == VEK_SUCCESS;
    if (have16 && status == VEK_SUCCESS) {
      status = _VekModuleWritePhyRegister16Ex(handle, 3, 16,
                                              static_cast<uint16_t>((phy16 & 0xF0) | 0xBB0B));
    }
    if (have18 && status == VEK_SUCCESS) {
      status = _VekModuleWritePhyRegister16Ex(handle, 3, 18,
                                              static_cast<uint16_t>((phy18 & 0xF8FF) | 0x0400));
    }
    total *= 5;
  }
  uint32_t cycle = 0;
  int64_t remaining = static_cast<int64_t>(total - step);
  for (; remaining > 0 && status == VEK_SUCCESS; remaining -= static_cast<int64_t>(step), ++cycle) {
    if (soc) {
      uint32_t mode = (cycle & 1) == 0 ? 0xF : 0xE;
      status = _VekModuleWriteMacRegister32(handle, kGeldaLedControl, (savedLed & ~0xFu) | mode);
      VekDelayMilliseconds(static_cast<uint32_t>(5 * d));
      continue;
    }
    for (uint32_t p = 0; p < 16 && status == VEK_SUCCESS; ++p) {
      uint32_t pattern = 0x0E0E0E0Eu | (p & 1) | (p & 2) << 7 | (p & 4) << 14 | (p & 8) << 21;
      status = _VekModuleWriteMacRegister32(handle, kGeldaLedControl, pattern);
      VekDelayMilliseconds(static_cast<uint32_t>(d));
    }
  }
  // Everything saved goes back whatever failed; the first failure is the result.
  _VekKeepFirstFailure(&status, _VekModuleWriteMacRegister32(handle, kGeldaLedControl, savedLed));
  if (soc) {
    _VekKeepFirstFailure(&status,
                         _VekModuleWriteMacRegister32(handle, kGeldaSocLedConfig, savedConfig));
    if (have16) _VekKeepFirstFailure(&status, _VekModuleWritePhyRegister16Ex(handle, 3, 16, phy16));
    if (have18) _VekKeepFirstFailure(&status, _VekModuleWritePhyRegister16Ex(handle, 3, 18, phy18));
  }
  return status;
}
