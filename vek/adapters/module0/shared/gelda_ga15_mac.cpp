// The ga15 family's MAC side: the two resets (with ga15's script for a part
// without NVM and the completion time-out), the initialisation, counters,
// collision distance, MAC address, the MDICNFG restore from the NVM, the
// thermal sensors, EEE, ga18's VLAN table, the pool switches, ga15's
// receive FIFO flush and ga17's packet-buffer size table.

#include "vek/adapters/module0/shared/gelda_hw.h"

#include <string.h>
#include "vek/adapters/module0/shared/gelda_regs.h"

const uint16_t gelda_ga17_rxpbs_table[11] = {36, 72, 144, 1, 2, 4, 8, 16, 35, 70, 140};
const uint8_t gelda_emc_temp_data[4] = {0x00, 0x01, 0x23, 0x2A};
const uint8_t gelda_emc_therm_limit[4] = {0x20, 0x19, 0x1A, 0x30};

namespace {

constexpr uint8_t kSensorAddress = 0xF8;
constexpr uint16_t kWordThermalPointer = 0x3E;

const uint16_t kGa15Counters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8, 0x40EC,
    0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8, 0x40BC, 0x4100, 0x4124, 0x4104,
    0x4108, 0x410C, 0x4110, 0x4118, 0x411C, 0x4120, 0x402C, 0x4128, 0x412C, 0x4130, 0x4134, 0x4138,
};

void StopUnits(GeldaHw* hw) {
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  gelda_wr32(hw, kGeldaRctl, 0);
  gelda_wr32(hw, kGeldaTctl, 0x8);
  gelda_flush(hw);
  VekDelayMilliseconds(10);
}

uint16_t SectionOf(uint16_t port) {
  return port == 0 ? 0 : static_cast<uint16_t>(0x40 + 0x40 * port);
}

// The thermal block: its first word in *head, *found false when there is
// none. A malformed first word answers 14; a word that cannot be read
// answers the read's failure.
GeldaStatus ThermalBlock(GeldaHw* hw, uint16_t* pointer, uint16_t* head, bool* found) {
  *found = false;
  int result = gelda_read_nvm(hw, kWordThermalPointer, 1, pointer);
  if (result != GELDA_SUCCESS) return result;
  if (*pointer == 0x0000 || *pointer == 0xFFFF) return GELDA_SUCCESS;
  result = gelda_read_nvm(hw, *pointer, 1, head);
  if (result != GELDA_SUCCESS) return result;
  if ((*head & 0x38) != 0) return GELDA_NOT_IMPLEMENTED;
  *found = true;
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_reset_hw_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_disable_pcie_master_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("PCI-E Master disable polling has failed.\n");
  }
  if (gelda_set_pcie_completion_timeout(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("PCI-E Set completion timeout has failed.\n");
  }
  StopUnits(hw);
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  GELDA_DEBUG("Issuing a global reset to MAC\n");
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  if (gelda_get_auto_rd_done_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Auto Read Done did not complete\n");
  }
  if ((gelda_rd32(hw, kGeldaEecd) & kGeldaEecdPresent) == 0) (void)gelda_reset_init_script_ga15(hw);
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  return gelda_check_alt_mac_addr_generic(hw);
}

// Without an NVM nobody loads the analog settings: write them here.
GeldaStatus gelda_reset_init_script_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 27) return GELDA_SUCCESS;
  GELDA_DEBUG("Running reset init script for ga15\n");
  static const uint32_t kScript[][3] = {
      {0x0024, 0x00, 0x0C}, {0x0024, 0x01, 0x78}, {0x0024, 0x1B, 0x23}, {0x0024, 0x23, 0x15},
      {0x5B48, 0x14, 0x00}, {0x5B48, 0x10, 0x00}, {0x5B44, 0x00, 0xEC}, {0x5B44, 0x61, 0xDF},
      {0x5B44, 0x34, 0x05}, {0x5B44, 0x2F, 0x81}, {0x5B4C, 0x02, 0x47}, {0x5B4C, 0x14, 0x00},
      {0x5B4C, 0x10, 0x00},
  };
  for (const auto& write : kScript) {
    (void)gelda_write_8bit_ctrl_reg_generic(hw, write[0], write[1], static_cast<uint8_t>(write[2]));
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_pcie_completion_timeout(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaGcr);
  if ((value & 0xF000) == 0 && (value & (1u << 18)) == 0) value |= 1u << 12;
  value &= ~(1u << 16);
  gelda_wr32(hw, kGeldaGcr, value);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_reset_hw_ga17(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  if (gelda_disable_pcie_master_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("PCI-E Master disable polling has failed.\n");
  }
  StopUnits(hw);
  gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlReset);
  if (!gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_NO_RESET_FLUSH)) gelda_flush(hw);
  VekDelayMilliseconds(5);
  if (gelda_get_auto_rd_done_generic(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Auto Read Done did not complete\n");
  }
  gelda_wr32(hw, kGeldaStatus, 0x100000);
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  (void)gelda_rd32(hw, kGeldaInterruptCause);
  if (gelda_reset_mdicnfg_ga17(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Could not reset MDICNFG based on EEPROM\n");
  }
  return gelda_check_alt_mac_addr_generic(hw);
}

GeldaStatus gelda_reset_mdicnfg_ga17(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 29 || !hw->dev_spec.ga15.sgmii_active) return GELDA_SUCCESS;
  uint16_t word = 0;
  int result =
      hw->nvm_ops.read(hw, static_cast<uint16_t>(SectionOf(hw->lan_function) + 0x24), 1, &word);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  uint32_t mdicnfg = gelda_rd32(hw, kGeldaMdicnfg);
  if ((word & 0x4) != 0) mdicnfg |= 1u << 31;
  if ((word & 0x8) != 0) mdicnfg |= 1u << 30;
  gelda_wr32(hw, kGeldaMdicnfg, mdicnfg);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_id_led_init(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG("Error initializing identification LED\n");
  }
  GELDA_DEBUG("Initializing the IEEE VLAN\n");
  gelda_clear_vfta(hw);
  gelda_init_rx_addrs_generic(hw, hw->rar_count);
  GELDA_DEBUG("Zeroing the MTA\n");
  for (uint32_t i = 0; i < hw->mc_table_size; ++i) gelda_wr32_array(hw, kGeldaMta, i, 0);
  GELDA_DEBUG("Zeroing the UTA\n");
  for (uint32_t i = 0; i < hw->uc_table_size; ++i) gelda_wr32_array(hw, kGeldaUta, i, 0);
  int result = gelda_setup_link(hw);
  gelda_clear_hw_cntrs_ga15(hw);
  return result;
}

void gelda_clear_hw_cntrs_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_clear_hw_cntrs_base_generic(hw);
  for (uint16_t reg : kGa15Counters) (void)gelda_rd32(hw, reg);
  if (hw->media_type == GELDA_MEDIA_SERDES || hw->dev_spec.ga15.sgmii_active) {
    (void)gelda_rd32(hw, 0x4228);
  }
}

void gelda_config_collision_dist_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaCollision,
             (gelda_rd32(hw, kGeldaCollision) & ~(0x3FFu << 10)) | 0x3Fu << 10);
  gelda_flush(hw);
}

GeldaStatus gelda_read_mac_addr_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_check_alt_mac_addr_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  return gelda_read_mac_addr_generic(hw);
}

GeldaStatus gelda_init_thermal_sensor_thresh_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 30 || hw->lan_function != 0) return GELDA_NOT_IMPLEMENTED;
  GeldaThermalSensor* data = hw->thermal_sensor_data;
  memset(data, 0, sizeof(hw->thermal_sensor_data));
  data[0].location = 1;
  data[0].high_threshold = static_cast<uint8_t>(gelda_rd32(hw, kGeldaThermalHigh));
  data[0].low_threshold = static_cast<uint8_t>(gelda_rd32(hw, kGeldaThermalLow));
  uint16_t pointer = 0, head = 0;
  bool found = false;
  int result = ThermalBlock(hw, &pointer, &head, &found);
  if (result != GELDA_SUCCESS || !found) return result;
  uint16_t count = head & 0x7;
  uint8_t delta = static_cast<uint8_t>((head >> 6) & 0x1F);
  // A sensor word that cannot be read programs no limit (it would read as
  // a limit of 0); the others are still programmed and the failure is the
  // answer.
  for (uint16_t i = 1; i <= count; ++i) {
    uint16_t word = 0;
    int read = gelda_read_nvm(hw, static_cast<uint16_t>(pointer + i), 1, &word);
    if (read != GELDA_SUCCESS) {
      if (result == GELDA_SUCCESS) result = read;
      continue;
    }
    uint8_t location = static_cast<uint8_t>((word >> 10) & 0xF);
    uint8_t index = static_cast<uint8_t>((word >> 8) & 0x3);
    uint8_t limit = static_cast<uint8_t>(word);
    if (hw->phy_ops.write_i2c_byte != nullptr) {
      (void)hw->phy_ops.write_i2c_byte(hw, gelda_emc_therm_limit[index], kSensorAddress, limit);
    }
    if (i <= 2 && location != 0) {
      data[i].location = location;
      data[i].high_threshold = limit;
      data[i].low_threshold = static_cast<uint8_t>(limit - delta);
    }
  }
  return result;
}

// Entries are read while i < min(N, 3): the last entry the thresholds
// fill is read only with N of 3 or more.
GeldaStatus gelda_get_thermal_sensor_data_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_type != 30 || hw->lan_function != 0) return GELDA_NOT_IMPLEMENTED;
  GeldaThermalSensor* data = hw->thermal_sensor_data;
  data[0].temperature = static_cast<uint8_t>(gelda_rd32(hw, kGeldaThermalTemperature));
  uint16_t pointer = 0, head = 0;
  bool found = false;
  int result = ThermalBlock(hw, &pointer, &head, &found);
  if (result != GELDA_SUCCESS || !found) return result;
  uint16_t count = head & 0x7;
  uint16_t limit = count < GELDA_THERMAL_SENSORS ? count : GELDA_THERMAL_SENSORS;
  for (uint16_t i = 1; i < limit; ++i) {
    uint16_t word = 0;
    int read = gelda_read_nvm(hw, static_cast<uint16_t>(pointer + i), 1, &word);
    if (read != GELDA_SUCCESS) {
      if (result == GELDA_SUCCESS) result = read;
      continue;
    }
    uint8_t location = static_cast<uint8_t>((word >> 10) & 0xF);
    if (location == 0 || hw->phy_ops.read_i2c_byte == nullptr) continue;
    (void)hw->phy_ops.read_i2c_byte(hw, gelda_emc_temp_data[(word >> 8) & 0x3], kSensorAddress,
                                    &data[i].temperature);
  }
  return result;
}

GeldaStatus gelda_set_eee_ga18(GeldaHw* hw, bool adv1000, bool adv100) {
  GELDA_ENTRY();
  if (hw->mac_type < 30 || hw->media_type != GELDA_MEDIA_COPPER) return GELDA_SUCCESS;
  uint32_t advertise = gelda_rd32(hw, kGeldaEeeAdvertise);
  uint32_t control = gelda_rd32(hw, kGeldaEeeControl);
  if (hw->dev_spec.ga15.eee_disable) {
    advertise &= ~0xCu;
    control &= ~(7u << 16);
  } else {
    advertise = adv1000 ? advertise | 0x8 : advertise & ~0x8u;
    advertise = adv100 ? advertise | 0x4 : advertise & ~0x4u;
    control |= 7u << 16;
    if ((gelda_rd32(hw, kGeldaEeeStatus) & (1u << 23)) != 0) {
      GELDA_DEBUG("LPI Clock Stop Bit should not be set!\n");
    }
  }
  gelda_wr32(hw, kGeldaEeeAdvertise, advertise);
  gelda_wr32(hw, kGeldaEeeControl, control);
  (void)gelda_rd32(hw, kGeldaEeeAdvertise);
  (void)gelda_rd32(hw, kGeldaEeeControl);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_set_eee_ga19(GeldaHw* hw, bool adv1000, bool adv100) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER ||
      (hw->phy_id != 0x01410EA0 && hw->phy_id != 0x01410DD0)) {
    return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result;
  if (hw->dev_spec.ga15.eee_disable) {
    result = gelda_read_xmdio_reg(hw, 60, 7, &value);
    if (result != GELDA_SUCCESS) return result;
    return gelda_write_xmdio_reg(hw, 60, 7, static_cast<uint16_t>(value & ~0x6u));
  }
  result = gelda_write_phy_reg(hw, 22, 18);
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg(hw, 0, &value);
  if (result == GELDA_SUCCESS)
    result = gelda_write_phy_reg(hw, 0, static_cast<uint16_t>(value | 1));
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg(hw, 22, 0);
  if (result == GELDA_SUCCESS) result = gelda_read_xmdio_reg(hw, 60, 7, &value);
  if (result != GELDA_SUCCESS) return result;
  value = static_cast<uint16_t>(adv1000 ? value | 0x4 : value & ~0x4u);
  value = static_cast<uint16_t>(adv100 ? value | 0x2 : value & ~0x2u);
  return gelda_write_xmdio_reg(hw, 60, 7, value);
}

GeldaStatus gelda_get_eee_status_ga19(GeldaHw* hw, bool* lpi) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER ||
      (hw->phy_id != 0x01410EA0 && hw->phy_id != 0x01410DD0)) {
    return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result = gelda_read_xmdio_reg(hw, 1, 3, &value);
  if (result == GELDA_SUCCESS) *lpi = (value & 0xC00) != 0;
  return result;
}

// Writes to the table on these parts may be lost: each is repeated.
void gelda_write_vfta_ga18(GeldaHw* hw, uint32_t index, uint32_t value) {
  GELDA_ENTRY();
  for (int i = 0; i < 10; ++i) gelda_wr32_array(hw, kGeldaVlanTable, index, value);
  gelda_flush(hw);
}

void gelda_clear_vfta_ga18(GeldaHw* hw) {
  GELDA_ENTRY();
  for (uint32_t entry = 0; entry < 128; ++entry) {
    for (int i = 0; i < 10; ++i) gelda_wr32_array(hw, kGeldaVlanTable, entry, 0);
    gelda_flush(hw);
  }
}

void gelda_tornu_set_replication_pf(GeldaHw* hw, bool enable) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, 0x581C);
  gelda_wr32(hw, 0x581C, enable ? value | 1u << 30 : value & ~(1u << 30));
}

namespace {

uint32_t PoolRegister(const GeldaHw* hw) {
  if (hw->mac_type == 28) return 0x3500;
  if (hw->mac_type == 30 || hw->mac_type == 31) return 0x5ACC;
  return 0;
}

}  // namespace

void gelda_tornu_set_loopback_pf(GeldaHw* hw, bool enable) {
  GELDA_ENTRY();
  uint32_t reg = PoolRegister(hw);
  if (reg == 0) return;
  uint32_t value = gelda_rd32(hw, reg);
  gelda_wr32(hw, reg, enable ? value | 1u << 31 : value & ~(1u << 31));
}

void gelda_tornu_set_anti_spoofing_pf(GeldaHw* hw, bool enable, uint32_t pf) {
  GELDA_ENTRY();
  uint32_t reg = PoolRegister(hw);
  if (reg == 0) return;
  uint32_t value = gelda_rd32(hw, reg);
  if (enable) {
    value |= 0xFFFF;
    value &= ~(1u << pf | 1u << (pf + 7));
  } else {
    value &= ~0xFFFFu;
  }
  gelda_wr32(hw, reg, value);
}

void gelda_rx_fifo_flush_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t rfctl = gelda_rd32(hw, 0x5008) | 1u << 16;
  gelda_wr32(hw, 0x5008, rfctl);
  if (hw->mac_type != 27 || (gelda_rd32(hw, 0x5820) & (1u << 17)) == 0) return;
  static const uint32_t kQueues[] = {0x2828, 0x2928, 0x2A28, 0x2B28};
  uint32_t saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = gelda_rd32(hw, kQueues[i]);
    gelda_wr32(hw, kQueues[i], saved[i] & ~(1u << 25));
  }
  bool disabled = false;
  for (int attempt = 0; attempt < 10 && !disabled; ++attempt) {
    VekDelayMilliseconds(1);
    disabled = true;
    for (uint32_t queue : kQueues) {
      if ((gelda_rd32(hw, queue) & (1u << 25)) != 0) disabled = false;
    }
  }
  if (!disabled) GELDA_DEBUG("Queue disable timed out after 10ms\n");
  gelda_wr32(hw, 0x5008, rfctl & ~(1u << 18));
  uint32_t rlpml = gelda_rd32(hw, 0x5004);
  gelda_wr32(hw, 0x5004, 0);
  uint32_t rctl = gelda_rd32(hw, kGeldaRctl);
  uint32_t temp = (rctl & ~0x6u) | 0x20;
  gelda_wr32(hw, kGeldaRctl, temp);
  gelda_wr32(hw, kGeldaRctl, temp | 0x2);
  gelda_flush(hw);
  VekDelayMilliseconds(2);
  for (int i = 0; i < 4; ++i) gelda_wr32(hw, kQueues[i], saved[i]);
  gelda_wr32(hw, kGeldaRctl, rctl);
  gelda_flush(hw);
  gelda_wr32(hw, 0x5004, rlpml);
  gelda_wr32(hw, 0x5008, rfctl);
  (void)gelda_rd32(hw, 0x40AC);
  (void)gelda_rd32(hw, 0x40A0);
  (void)gelda_rd32(hw, 0x4010);
}

uint16_t gelda_rxpbs_adjust_ga17(GeldaHw* hw, uint32_t code) {
  GELDA_ENTRY();
  (void)hw;
  return code > 10 ? 0 : gelda_ga17_rxpbs_table[code];
}
