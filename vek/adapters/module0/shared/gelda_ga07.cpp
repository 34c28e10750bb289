// The ga07 and ga08 controllers (hardware-code MAC types 9 to 12) with
// their integrated ga35 PHY: the filler and parameters, reset and
// initialisation, EEPROM detection, the PHY's initialisation script, the
// DSP and FFE adjustments that follow link changes, the AGC cable-length
// estimate, and ga08's transmit-FIFO and TTL work-arounds with their
// switches.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

// Cable length in metres by the AGC estimate.
const uint16_t gelda_ga35_cable_length_table[128] = {
    5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   10,  10,
    10,  10,  10,  10,  10,  20,  20,  20,  20,  20,  25,  25,  25,  25,  25,  25,  25,  30,  30,
    30,  30,  40,  40,  40,  40,  40,  40,  40,  40,  40,  50,  50,  50,  50,  50,  50,  50,  60,
    60,  60,  60,  60,  60,  60,  60,  60,  70,  70,  70,  70,  70,  70,  80,  80,  80,  80,  80,
    80,  90,  90,  90,  90,  90,  90,  90,  90,  90,  100, 100, 100, 100, 100, 100, 100, 100, 100,
    100, 100, 100, 100, 100, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110,
    110, 110, 110, 110, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
};

namespace {

constexpr uint32_t kPhyIdGa35 = 0x02A80380;
const uint32_t kDspRegisters[] = {0x1171, 0x1271, 0x1471, 0x1871};
const uint32_t kAgcRegisters[] = {0x1172, 0x1272, 0x1472, 0x1872};

constexpr uint32_t kDspDisabled = 0;
constexpr uint32_t kDspEnabled = 1;
constexpr uint32_t kDspApplied = 2;
constexpr uint32_t kFfeEnabled = 0;
constexpr uint32_t kFfeApplied = 1;
constexpr uint16_t kDspCableLengthFloor = 50;

const uint16_t kGa07Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8,
    0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8, 0x40BC,
};

// Types 9 and 11 carry the first PHY revision with its script and erratum.
bool FirstPhyRevision(const GeldaHw* hw) { return hw->mac_type == 9 || hw->mac_type == 11; }
bool IsGa08(const GeldaHw* hw) { return hw->mac_type == 11; }

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}
GeldaStatus WritePhy(GeldaHw* hw, uint32_t reg, uint16_t value) {
  return gelda_write_phy_reg(hw, reg, value);
}

void SetLedControl(GeldaHw* hw) {
  gelda_wr32(hw, kGeldaLedControl, (gelda_rd32(hw, kGeldaLedControl) & ~0xF00u) | 0x07000300);
}

// The reset bit on types 9 and 10 goes through the I/O BAR; without port
// access it takes the register window.
void WriteResetThroughIoBar(GeldaHw* hw, uint32_t value) {
  if (VekOsSupportsIoMode() &&
      _VekGeldaWriteMacRegPortIo(hw->adapter, kGeldaCtrl, value) == VEK_SUCCESS) {
    return;
  }
  GELDA_DEBUG("No port access, resetting through the register window\n");
  gelda_wr32(hw, kGeldaCtrl, value);
}

// The PHY's script registers are open while 0x2F5B holds 3 and the PHY
// is held in reset; body runs in between.
template <class Body>
GeldaStatus WithScriptGate(GeldaHw* hw, Body body) {
  uint16_t saved = 0;
  int result = ReadPhy(hw, kGeldaPhyScriptGate, &saved);
  if (result == GELDA_SUCCESS) result = WritePhy(hw, kGeldaPhyScriptGate, 0x0003);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMilliseconds(20);
  result = WritePhy(hw, kGeldaPhyControl, 0x0140);
  if (result == GELDA_SUCCESS) result = body();
  if (result == GELDA_SUCCESS) result = WritePhy(hw, kGeldaPhyControl, 0x3300);
  if (result != GELDA_SUCCESS) return result;
  VekDelayMilliseconds(20);
  return WritePhy(hw, kGeldaPhyScriptGate, saved);
}

GeldaStatus RewriteDsp(GeldaHw* hw, uint16_t bits) {
  for (uint32_t reg : kDspRegisters) {
    uint16_t value = 0;
    int result = ReadPhy(hw, reg, &value);
    if (result == GELDA_SUCCESS) {
      result = WritePhy(hw, reg, static_cast<uint16_t>((value & ~0xC000u) | bits));
    }
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

}  // namespace

void gelda_init_function_pointers_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga07;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga07;
  hw->phy_ops.init_params = gelda_init_phy_params_ga07;
}

GeldaStatus gelda_init_mac_params_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->media_type = GELDA_MEDIA_COPPER;
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  hw->mng_fw_present = 1;
  GeldaMacOps& mac = hw->mac_ops;
  mac.get_bus_info = gelda_get_bus_info_pci_generic;
  mac.set_lan_id = gelda_set_lan_id_single_port;
  mac.reset_hw = gelda_reset_hw_ga07;
  mac.init_hw = gelda_init_hw_ga07;
  mac.setup_link = gelda_setup_link_generic;
  mac.setup_media_link = gelda_setup_copper_link_ga07;
  mac.check_for_link = gelda_check_for_link_ga07;
  mac.get_link_up_info = gelda_get_link_up_info_ga07;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.write_vfta = gelda_write_vfta_generic;
  mac.clear_vfta = gelda_clear_vfta_generic;
  mac.id_led_init = gelda_id_led_init_generic;
  mac.setup_led = gelda_setup_led_ga07;
  mac.cleanup_led = gelda_cleanup_led_ga07;
  mac.led_on = gelda_led_on_generic;
  mac.led_off = gelda_led_off_generic;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga07;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->phy_addr = 1;
  hw->autoneg_mask = GELDA_ALL_SPEED_DUPLEX;
  hw->phy_reset_delay_us = 10000;
  hw->phy_type = GELDA_PHY_TYPE_GA35_GA07;
  GeldaPhyOps& phy = hw->phy_ops;
  phy.check_polarity = gelda_check_polarity_ga35;
  phy.force_speed_duplex = gelda_phy_force_speed_duplex_ga35;
  phy.get_cable_length = gelda_get_cable_length_ga35_ga07;
  phy.get_cfg_done = gelda_get_cfg_done_generic;
  phy.get_info = gelda_get_phy_info_ga35;
  phy.read_reg = gelda_read_phy_reg_ga35;
  phy.reset = gelda_phy_hw_reset_ga07;
  phy.set_d3_lplu_state = gelda_set_d3_lplu_state_ga07;
  phy.write_reg = gelda_write_phy_reg_ga35;
  phy.power_up = gelda_power_up_phy_copper;
  phy.power_down = gelda_power_down_phy_copper_ga07;
  int result = gelda_get_phy_id(hw);
  if (result != GELDA_SUCCESS) return result;
  return hw->phy_id == kPhyIdGa35 ? GELDA_SUCCESS : GELDA_ERR_PHY;
}

GeldaStatus gelda_init_nvm_params_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  bool spi;
  switch (hw->nvm_override) {
    case 1:
      eecd &= ~kGeldaEecdLargeSpi;
      spi = true;
      break;
    case 2:
      eecd |= kGeldaEecdLargeSpi;
      spi = true;
      break;
    case 3:
      eecd &= ~kGeldaEecdLargeMicrowire;
      spi = false;
      break;
    case 4:
      eecd |= kGeldaEecdLargeMicrowire;
      spi = false;
      break;
    default:
      spi = (eecd & kGeldaEecdSpi) != 0;
      break;
  }
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.acquire = gelda_acquire_nvm_generic;
  nvm.release = gelda_release_nvm_generic;
  nvm.update = gelda_update_nvm_checksum_generic;
  nvm.valid_led_default = gelda_valid_led_default_generic;
  nvm.validate = gelda_validate_nvm_checksum_generic;
  if (!spi) {
    hw->nvm_type = GELDA_NVM_EEPROM_MICROWIRE;
    bool large = (eecd & kGeldaEecdLargeMicrowire) != 0;
    hw->nvm_address_bits = large ? 8 : 6;
    hw->nvm_word_size = large ? 256 : 64;
    hw->nvm_delay_us = 50;
    hw->nvm_opcode_bits = 3;
    nvm.read = gelda_read_nvm_microwire;
    nvm.write = gelda_write_nvm_microwire;
    return GELDA_SUCCESS;
  }
  hw->nvm_type = GELDA_NVM_EEPROM_SPI;
  bool large = (eecd & kGeldaEecdLargeSpi) != 0;
  hw->nvm_address_bits = large ? 16 : 8;
  hw->nvm_page_size = large ? 32 : 8;
  hw->nvm_delay_us = 1;
  hw->nvm_opcode_bits = 8;
  hw->nvm_word_size = 64;
  nvm.read = gelda_read_nvm_spi;
  nvm.write = gelda_write_nvm_spi;
  // The part's size is written in word 0x12.
  uint16_t size_word = 0;
  int result = gelda_read_nvm_spi(hw, 0x12, 1, &size_word);
  if (result == GELDA_SUCCESS) {
    uint32_t s = (size_word >> 10) & 0x7;
    if (s != 0) hw->nvm_word_size = static_cast<uint16_t>(1u << (s + 7));
  }
  return result;
}

GeldaStatus gelda_reset_hw_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  hw->dev_spec.ga07.tx_fifo_head = 0;
  VekDelayMilliseconds(10);
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  if (FirstPhyRevision(hw)) {
    gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlPhyReset);
    gelda_flush(hw);
    VekDelayMilliseconds(5);
  }
  GELDA_DEBUG("Issuing a global reset to ga07/ga08 MAC\n");
  if (hw->mac_type == 9 || hw->mac_type == 10) {
    WriteResetThroughIoBar(hw, ctrl | kGeldaCtrlReset);
  } else {
    gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  }
  VekDelayMilliseconds(20);
  gelda_wr32(hw, kGeldaManc, gelda_rd32(hw, kGeldaManc) & ~kGeldaMancArpEnable);
  if (FirstPhyRevision(hw)) {
    // The reset goes on and succeeds whatever the PHY script answers.
    (void)gelda_phy_init_script_ga07(hw);
    SetLedControl(hw);
  }
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_id_led_init(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error initializing identification LED\n");
  }
  int result = ReadPhy(hw, kGeldaPhySpeedDefault, &hw->dev_spec.ga07.spd_default);
  if (result != GELDA_SUCCESS) return result;
  uint32_t allocation = gelda_rd32(hw, kGeldaPba);
  hw->dev_spec.ga07.tx_fifo_size = (allocation >> 16) * 1024;
  hw->dev_spec.ga07.tx_fifo_start = (allocation & 0xFFFF) << 7;
  GELDA_DEBUG("Initializing the IEEE VLAN\n");
  gelda_clear_vfta(hw);
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) {
    gelda_wr32_array(hw, kGeldaMta, i, 0);
    gelda_flush(hw);
  }
  result = gelda_setup_link(hw);
  uint32_t txdctl = gelda_rd32(hw, kGeldaTxdctl0);
  gelda_wr32(hw, kGeldaTxdctl0, (txdctl & 0xFEC0FFFF) | 0x01010000);
  gelda_clear_hw_cntrs_ga07(hw);
  return result;
}

void gelda_clear_hw_cntrs_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  for (uint16_t counter : kGa07Counters) (void)gelda_rd32(hw, counter);
}

GeldaStatus gelda_setup_led_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = ReadPhy(hw, kGeldaPhySpeedDefault, &hw->dev_spec.ga07.spd_default);
  if (result != GELDA_SUCCESS) return result;
  result = WritePhy(hw, kGeldaPhySpeedDefault,
                    static_cast<uint16_t>(hw->dev_spec.ga07.spd_default & ~(1u << 5)));
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_off);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_cleanup_led_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = WritePhy(hw, kGeldaPhySpeedDefault, hw->dev_spec.ga07.spd_default);
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_default);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_phy_hw_reset_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_phy_hw_reset_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  // The PHY reset took; the script after it is best effort.
  (void)gelda_phy_init_script_ga07(hw);
  if (FirstPhyRevision(hw)) SetLedControl(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_phy_init_script_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->dev_spec.ga07.phy_init_script_enabled) return GELDA_SUCCESS;
  VekDelayMilliseconds(20);
  uint16_t saved = 0;
  // The script is written to its end whatever its writes answer; the answer
  // is the read of the gate register.
  GeldaStatus status = ReadPhy(hw, kGeldaPhyScriptGate, &saved);
  (void)WritePhy(hw, kGeldaPhyScriptGate, 0x0003);
  VekDelayMilliseconds(20);
  (void)WritePhy(hw, kGeldaPhyControl, 0x0140);
  VekDelayMilliseconds(5);
  if (FirstPhyRevision(hw)) {
    static const uint16_t kScript[][2] = {
        {0x1F95, 0x0001}, {0x1F71, 0xBD21}, {0x1F79, 0x0018}, {0x1F30, 0x1600}, {0x1F31, 0x0014},
        {0x1F32, 0x161C}, {0x1F94, 0x0003}, {0x1F96, 0x003F}, {0x2010, 0x0008},
    };
    for (const auto& entry : kScript) (void)WritePhy(hw, entry[0], entry[1]);
  } else {
    (void)WritePhy(hw, 0x1F73, 0x0099);
  }
  (void)WritePhy(hw, kGeldaPhyControl, 0x3300);
  VekDelayMilliseconds(20);
  (void)WritePhy(hw, kGeldaPhyScriptGate, saved);
  if (IsGa08(hw)) {
    uint16_t state = 0;
    uint16_t v = 0;
    // A calibration word that cannot be read is not written back changed.
    if (ReadPhy(hw, 0x20D1, &state) == GELDA_SUCCESS && (state & (1u << 8)) == 0 &&
        ReadPhy(hw, 0x20D0, &v) == GELDA_SUCCESS) {
      uint32_t fine = v & 0x0070;
      uint32_t coarse = v & 0x0F80;
      if (fine > 0x40) {
        fine -= 0x10;
        coarse -= 0x80;
      } else if (fine == 0x40) {
        coarse -= 0x500;
      }
      fine &= 0x0070;
      coarse &= 0x0F80;
      (void)WritePhy(hw, 0x20DC, static_cast<uint16_t>((v & 0xF000) | coarse | fine));
      (void)WritePhy(hw, 0x20DE, 0x0002);
    }
  }
  return status;
}

GeldaStatus gelda_setup_copper_link_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  gelda_wr32(hw, kGeldaCtrl,
             (ctrl | kGeldaCtrlSetLinkUp) & ~(kGeldaCtrlForceSpeed | kGeldaCtrlForceDuplex));
  hw->phy_reset_disabled = false;
  if (FirstPhyRevision(hw)) {
    hw->dev_spec.ga07.dsp_config = kDspDisabled;
    hw->mdix_mode = 1;
  } else {
    hw->dev_spec.ga07.dsp_config = kDspEnabled;
  }
  int result = gelda_copper_link_setup_ga35(hw);
  if (result != GELDA_SUCCESS) return result;
  if (hw->autoneg_enabled && hw->dev_spec.ga07.ffe_config == kFfeApplied) {
    hw->dev_spec.ga07.ffe_config = kFfeEnabled;
  }
  SetLedControl(hw);
  return gelda_setup_copper_link_generic(hw);
}

GeldaStatus gelda_check_for_link_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->link_check_needed) return GELDA_SUCCESS;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS) return result;
  if (!link) return gelda_config_dsp_after_link_change_ga07(hw, false);
  hw->link_check_needed = 0;
  // The link check goes on: the downshift flag is information for later reports.
  (void)gelda_check_downshift_generic(hw);
  if (!hw->autoneg_enabled) return GELDA_ERR_CONFIG;
  // The set-up after the link goes on past a failing step; the first failure is the answer.
  GeldaStatus dsp = gelda_config_dsp_after_link_change_ga07(hw, true);
  gelda_config_collision_dist(hw);
  result = gelda_config_fc_after_link_up_generic(hw);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("Error configuring flow control\n");
  return dsp != GELDA_SUCCESS ? dsp : result;
}

GeldaStatus gelda_config_dsp_after_link_change_ga07(GeldaHw* hw, bool link_up) {
  GELDA_ENTRY();
  Ga07Spec& conf = hw->dev_spec.ga07;
  if (link_up) {
    uint16_t speed = 0, duplex = 0;
    int result = gelda_get_speed_and_duplex(hw, &speed, &duplex);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("Error getting link speed and duplex\n");
      return result;
    }
    if (speed != GELDA_SPEED_1000) return GELDA_SUCCESS;
    result = gelda_get_cable_length(hw);
    if (result != GELDA_SUCCESS) return result;
    if (conf.dsp_config == kDspEnabled && hw->cable_length_min >= kDspCableLengthFloor) {
      result = RewriteDsp(hw, 0);
      if (result != GELDA_SUCCESS) return result;
      conf.dsp_config = kDspApplied;
    }
    if (conf.ffe_config != kFfeEnabled || hw->cable_length_min >= kDspCableLengthFloor) {
      return GELDA_SUCCESS;
    }
    // Count idle errors for a while: many of them ask for the FFE setting.
    uint16_t errors = 0;
    result = ReadPhy(hw, kGeldaPhyIdleErrors, &errors);
    if (result != GELDA_SUCCESS) return result;
    uint32_t sum = 0;
    uint32_t limit = 20;
    for (uint32_t i = 0; i < limit; ++i) {
      VekDelayMilliseconds(1);
      result = ReadPhy(hw, kGeldaPhyIdleErrors, &errors);
      if (result != GELDA_SUCCESS) return result;
      sum += errors & 0xFF;
      if ((errors & 0xFF) != 0) limit = 100;
      if (sum > 5) {
        conf.ffe_config = kFfeApplied;
        return WritePhy(hw, kGeldaPhyFfe, 0x0069);
      }
    }
    return GELDA_SUCCESS;
  }
  if (conf.dsp_config == kDspApplied) {
    int result = WithScriptGate(hw, [hw] { return RewriteDsp(hw, 0x8000); });
    if (result != GELDA_SUCCESS) return result;
    conf.dsp_config = kDspEnabled;
  }
  if (conf.ffe_config == kFfeApplied) {
    int result = WithScriptGate(hw, [hw] { return WritePhy(hw, kGeldaPhyFfe, 0x002A); });
    if (result != GELDA_SUCCESS) return result;
    conf.ffe_config = kFfeEnabled;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_cable_length_ga35_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t sum = 0;
  uint32_t minimum = 0xFFFF;
  for (uint32_t reg : kAgcRegisters) {
    uint16_t value = 0;
    int result = ReadPhy(hw, reg, &value);
    if (result != GELDA_SUCCESS) return result;
    uint32_t code = value >> 7;
    if (code == 0 || code >= 127) return GELDA_ERR_PHY;
    sum += code;
    if (code < minimum) minimum = code;
  }
  uint32_t index = sum > 199 ? sum / 4 : (sum - minimum) / 3;
  uint16_t length = gelda_ga35_cable_length_table[index];
  hw->cable_length_min = length > 10 ? static_cast<uint16_t>(length - 10) : 0;
  hw->cable_length_max = static_cast<uint16_t>(length + 10);
  hw->cable_length = static_cast<uint16_t>((hw->cable_length_min + hw->cable_length_max) / 2);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_d3_lplu_state_ga07(GeldaHw* hw, bool active) {
  GELDA_ENTRY();
  if (FirstPhyRevision(hw)) return gelda_set_d3_lplu_state_generic(hw, active);
  uint16_t speed_default = 0;
  int result = ReadPhy(hw, kGeldaPhySpeedDefault, &speed_default);
  if (result != GELDA_SUCCESS) return result;
  uint16_t port = 0;
  if (active) {
    uint16_t advertised = hw->autoneg_advertised;
    if (advertised != 0x03 && advertised != 0x0F && advertised != GELDA_ALL_SPEED_DUPLEX) {
      return GELDA_SUCCESS;
    }
    result = WritePhy(hw, kGeldaPhySpeedDefault, static_cast<uint16_t>(speed_default | (1u << 4)));
    if (result == GELDA_SUCCESS) result = ReadPhy(hw, kGeldaPhyPortConfiguration, &port);
    if (result == GELDA_SUCCESS) {
      result = WritePhy(hw, kGeldaPhyPortConfiguration, static_cast<uint16_t>(port & ~(1u << 7)));
    }
    return result;
  }
  result = WritePhy(hw, kGeldaPhySpeedDefault, static_cast<uint16_t>(speed_default & ~(1u << 4)));
  if (result != GELDA_SUCCESS) return result;
  if (hw->downshift_mode != 1 && hw->downshift_mode != 2) return GELDA_SUCCESS;
  result = ReadPhy(hw, kGeldaPhyPortConfiguration, &port);
  if (result != GELDA_SUCCESS) return result;
  port = hw->downshift_mode == 1 ? static_cast<uint16_t>(port | (1u << 7))
                                 : static_cast<uint16_t>(port & ~(1u << 7));
  return WritePhy(hw, kGeldaPhyPortConfiguration, port);
}

// After a downshift the PHY's duplex can disagree with the MAC's: the
// partner's abilities settle it.
GeldaStatus gelda_get_link_up_info_ga07(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  int result = gelda_get_speed_and_duplex_copper_generic(hw, speed, duplex);
  if (result != GELDA_SUCCESS || !hw->speed_downgraded) return result;
  uint16_t expansion = 0;
  result = ReadPhy(hw, kGeldaPhyExpansion, &expansion);
  if (result != GELDA_SUCCESS) return result;
  if ((expansion & 0x1) == 0) {
    *duplex = GELDA_HALF_DUPLEX;
    return GELDA_SUCCESS;
  }
  uint16_t partner = 0;
  result = ReadPhy(hw, kGeldaPhyPartnerAbility, &partner);
  if (result != GELDA_SUCCESS) return result;
  if ((*speed == GELDA_SPEED_100 && (partner & (1u << 8)) == 0) ||
      (*speed == GELDA_SPEED_10 && (partner & (1u << 6)) == 0)) {
    *duplex = GELDA_HALF_DUPLEX;
  }
  return GELDA_SUCCESS;
}

void gelda_power_down_phy_copper_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  if ((gelda_rd32(hw, kGeldaManc) & 0x1) != 0) return;
  gelda_power_down_phy_copper(hw);
}

/* ------------------------------------------------------------------------ */
/* Switches                                                                 */
/* ------------------------------------------------------------------------ */

void gelda_set_dsp_config_ga07(GeldaHw* hw, uint32_t state) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_GA07) {
    GELDA_DEBUG("Supported only on GA35 (Rev 1) PHY.\n");
    return;
  }
  hw->dev_spec.ga07.dsp_config = state;
}

void gelda_get_dsp_config_ga07(GeldaHw* hw, uint32_t* state) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_GA07) {
    GELDA_DEBUG("Supported only on GA35 (Rev 1) PHY.\n");
    return;
  }
  *state = hw->dev_spec.ga07.dsp_config;
}

void gelda_set_ffe_config_ga07(GeldaHw* hw, uint32_t state) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_GA07) {
    GELDA_DEBUG("Supported only on GA35 (Rev 1) PHY.\n");
    return;
  }
  hw->dev_spec.ga07.ffe_config = state;
}

void gelda_get_ffe_config_ga07(GeldaHw* hw, uint32_t* state) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_GA07) {
    GELDA_DEBUG("Supported only on GA35 (Rev 1) PHY.\n");
    return;
  }
  *state = hw->dev_spec.ga07.ffe_config;
}

void gelda_init_script_state_ga07(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  if (hw->phy_type != GELDA_PHY_TYPE_GA35_GA07) {
    GELDA_DEBUG("Initialization script not necessary.\n");
    return;
  }
  hw->dev_spec.ga07.phy_init_script_enabled = state ? 1 : 0;
}

void gelda_set_ttl_workaround_state_ga07(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  if (FirstPhyRevision(hw)) hw->dev_spec.ga07.ttl_workaround_enabled = state ? 1 : 0;
}

bool gelda_ttl_workaround_enabled_ga07(GeldaHw* hw) {
  GELDA_ENTRY();
  return FirstPhyRevision(hw) && hw->dev_spec.ga07.ttl_workaround_enabled != 0;
}

/* ------------------------------------------------------------------------ */
/* ga08 work-arounds                                                        */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_ga35_ttl_workaround_ga08(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!gelda_ttl_workaround_enabled_ga07(hw)) return GELDA_SUCCESS;
  Ga07Spec& conf = hw->dev_spec.ga07;
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS) return result;
  if (link) {
    if (conf.ttl_count == 0) return GELDA_SUCCESS;
    conf.ttl_count = 0;
    return WritePhy(hw, kGeldaPhyTtl, 0);
  }
  if (conf.ttl_count == 0) {
    uint16_t expansion = 0;
    result = ReadPhy(hw, kGeldaPhyExpansion, &expansion);
    if (result != GELDA_SUCCESS) return result;
    if ((expansion & (1u << 4)) == 0) return GELDA_SUCCESS;
    conf.ttl_count = 1;
  }
  uint16_t n = conf.ttl_count;
  if (n > 10) {
    conf.ttl_count = 0;
    return WritePhy(hw, kGeldaPhyTtl, 0);
  }
  conf.ttl_count = static_cast<uint16_t>(n + 1);
  return WritePhy(hw, kGeldaPhyTtl, static_cast<uint16_t>((n & 1) * 2));
}

void gelda_update_tx_fifo_head_ga08(GeldaHw* hw, uint32_t length) {
  GELDA_ENTRY();
  if (!IsGa08(hw)) return;
  Ga07Spec& conf = hw->dev_spec.ga07;
  conf.tx_fifo_head += (length + 31) & ~0xFu;
  if (conf.tx_fifo_head > conf.tx_fifo_size) conf.tx_fifo_head -= conf.tx_fifo_size;
}

// A frame that would wrap the transmit FIFO near its end may hang it: the
// FIFO is moved back to its start first, which it may only be while idle.
GeldaStatus gelda_fifo_workaround_ga08(GeldaHw* hw, uint32_t length) {
  GELDA_ENTRY();
  if (!IsGa08(hw)) return GELDA_SUCCESS;
  Ga07Spec& conf = hw->dev_spec.ga07;
  uint32_t bytes = (length + 31) & 0xFFF0;
  if (bytes < 1024 || bytes + conf.tx_fifo_head < conf.tx_fifo_size + 992) return GELDA_SUCCESS;
  if (gelda_rd32(hw, kGeldaDescriptorTail) != gelda_rd32(hw, kGeldaDescriptorHead) ||
      gelda_rd32(hw, kGeldaFifoTail) != gelda_rd32(hw, kGeldaFifoHead) ||
      gelda_rd32(hw, kGeldaFifoSavedTail) != gelda_rd32(hw, kGeldaFifoSavedHead)) {
    return GELDA_ERR_FIFO_WRAP;
  }
  uint32_t tctl = gelda_rd32(hw, kGeldaTctl);
  gelda_wr32(hw, kGeldaTctl, tctl & ~kGeldaTctlEnable);
  gelda_wr32(hw, kGeldaFifoTail, conf.tx_fifo_start);
  gelda_wr32(hw, kGeldaFifoHead, conf.tx_fifo_start);
  gelda_wr32(hw, kGeldaFifoSavedTail, conf.tx_fifo_start);
  gelda_wr32(hw, kGeldaFifoSavedHead, conf.tx_fifo_start);
  gelda_wr32(hw, kGeldaTctl, tctl);
  gelda_flush(hw);
  conf.tx_fifo_head = 0;
  return GELDA_SUCCESS;
}
