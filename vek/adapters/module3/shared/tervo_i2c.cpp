// The two-wire bus the MAC drives by toggling bits of its I2C control
// register: start, stop, bits and bytes, acknowledges and bus clear, the byte
// read and write with and without the PHY's semaphore, and the combined
// 16-bit register access guarded by a checksum byte.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

uint32_t Ctl(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_I2CCTL); }
uint32_t Bit(TervoHw* hw, TervoMacRegister entry) { return TERVO_MVALS(hw, entry); }

void WriteCopy(TervoHw* hw, uint32_t value) {
  tervo_write_reg(hw, Ctl(hw), value);
  tervo_write_flush(hw);
}

}  // namespace

bool tervo_get_i2c_data(TervoHw* hw, uint32_t* i2cctl) {
  uint32_t oe = Bit(hw, TERVO_I2C_DATA_OE_N);
  if (oe != 0) {
    *i2cctl |= oe;
    WriteCopy(hw, *i2cctl);
    VekDelayMicroseconds(1);
  }
  return (*i2cctl & Bit(hw, TERVO_I2C_DATA_IN)) != 0;
}

TervoStatus tervo_set_i2c_data(TervoHw* hw, uint32_t* i2cctl, bool data) {
  static const char* const kName = "tervo_set_i2c_data";
  uint32_t out = Bit(hw, TERVO_I2C_DATA_OUT);
  uint32_t oe = Bit(hw, TERVO_I2C_DATA_OE_N);
  if (data)
    *i2cctl |= out;
  else
    *i2cctl &= ~out;
  *i2cctl &= ~oe;
  WriteCopy(hw, *i2cctl);
  VekDelayMicroseconds(3);
  if (!data) return TERVO_SUCCESS;
  if (oe != 0) {
    *i2cctl |= oe;
    WriteCopy(hw, *i2cctl);
  }
  *i2cctl = tervo_read_reg(hw, Ctl(hw));
  if (tervo_get_i2c_data(hw, i2cctl) != data) {
    TERVO_DEBUG(kName, "Error - I2C data was not set to %X.\n\n", data);
    return TERVO_ERR_I2C;
  }
  return TERVO_SUCCESS;
}

void tervo_raise_i2c_clk(TervoHw* hw, uint32_t* i2cctl) {
  uint32_t oe = Bit(hw, TERVO_I2C_CLK_OE_N);
  if (oe != 0) {
    *i2cctl |= oe;
    tervo_write_reg(hw, Ctl(hw), *i2cctl);
  }
  for (int i = 0; i < 500; ++i) {
    *i2cctl |= Bit(hw, TERVO_I2C_CLK_OUT);
    WriteCopy(hw, *i2cctl);
    VekDelayMicroseconds(1);
    // A slave may hold the clock low; it rises when the slave lets it go.
    if (tervo_read_reg(hw, Ctl(hw)) & Bit(hw, TERVO_I2C_CLK_IN)) break;
  }
}

void tervo_lower_i2c_clk(TervoHw* hw, uint32_t* i2cctl) {
  *i2cctl &= ~(Bit(hw, TERVO_I2C_CLK_OUT) | Bit(hw, TERVO_I2C_CLK_OE_N));
  WriteCopy(hw, *i2cctl);
  VekDelayMicroseconds(1);
}

void tervo_i2c_start(TervoHw* hw) {
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  i2cctl |= Bit(hw, TERVO_I2C_BB_EN);
  (void)tervo_set_i2c_data(hw, &i2cctl, true);
  tervo_raise_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(5);
  (void)tervo_set_i2c_data(hw, &i2cctl, false);
  VekDelayMicroseconds(4);
  tervo_lower_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(5);
}

void tervo_i2c_stop(TervoHw* hw) {
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  uint32_t bb = Bit(hw, TERVO_I2C_BB_EN);
  uint32_t dataOe = Bit(hw, TERVO_I2C_DATA_OE_N);
  uint32_t clkOe = Bit(hw, TERVO_I2C_CLK_OE_N);
  (void)tervo_set_i2c_data(hw, &i2cctl, false);
  tervo_raise_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(4);
  (void)tervo_set_i2c_data(hw, &i2cctl, true);
  VekDelayMicroseconds(5);
  if (bb != 0 || dataOe != 0 || clkOe != 0) {
    i2cctl &= ~bb;
    i2cctl |= dataOe | clkOe;
    WriteCopy(hw, i2cctl);
  }
}

TervoStatus tervo_clock_out_i2c_bit(TervoHw* hw, bool data) {
  static const char* const kName = "tervo_clock_out_i2c_bit";
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  int32_t status = tervo_set_i2c_data(hw, &i2cctl, data);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "I2C data was not set to %X\n\n", data);
    return TERVO_ERR_I2C;
  }
  tervo_raise_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(4);
  tervo_lower_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(5);
  return TERVO_SUCCESS;
}

TervoStatus tervo_clock_in_i2c_bit(TervoHw* hw, bool* data) {
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  uint32_t oe = Bit(hw, TERVO_I2C_DATA_OE_N);
  if (oe != 0) {
    i2cctl |= oe | Bit(hw, TERVO_I2C_DATA_OUT);
    WriteCopy(hw, i2cctl);
  }
  tervo_raise_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(4);
  i2cctl = tervo_read_reg(hw, Ctl(hw));
  *data = tervo_get_i2c_data(hw, &i2cctl);
  tervo_lower_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(5);
  return TERVO_SUCCESS;
}

TervoStatus tervo_clock_out_i2c_byte(TervoHw* hw, uint8_t data) {
  int32_t status = TERVO_SUCCESS;
  for (int i = 7; i >= 0; --i) {
    status = tervo_clock_out_i2c_bit(hw, ((data >> i) & 1) != 0);
    if (status != TERVO_SUCCESS) break;
  }
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  i2cctl |= Bit(hw, TERVO_I2C_DATA_OUT) | Bit(hw, TERVO_I2C_DATA_OE_N);
  WriteCopy(hw, i2cctl);
  return status;
}

TervoStatus tervo_clock_in_i2c_byte(TervoHw* hw, uint8_t* data) {
  *data = 0;
  for (int i = 7; i >= 0; --i) {
    bool bit = false;
    (void)tervo_clock_in_i2c_bit(hw, &bit);
    *data = static_cast<uint8_t>(*data | (bit ? 1 : 0) << i);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_i2c_ack(TervoHw* hw) {
  static const char* const kName = "tervo_get_i2c_ack";
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  uint32_t oe = Bit(hw, TERVO_I2C_DATA_OE_N);
  if (oe != 0) {
    i2cctl |= oe | Bit(hw, TERVO_I2C_DATA_OUT);
    WriteCopy(hw, i2cctl);
  }
  tervo_raise_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(4);
  bool ack = true;
  for (int i = 0; i < 10; ++i) {
    i2cctl = tervo_read_reg(hw, Ctl(hw));
    ack = tervo_get_i2c_data(hw, &i2cctl);
    VekDelayMicroseconds(1);
    if (!ack) break;
  }
  int32_t status = TERVO_SUCCESS;
  if (ack) {
    TERVO_DEBUG(kName, "I2C ack was not received.\n");
    status = TERVO_ERR_I2C;
  }
  tervo_lower_i2c_clk(hw, &i2cctl);
  VekDelayMicroseconds(5);
  return status;
}

TervoStatus tervo_out_i2c_byte_ack(TervoHw* hw, uint8_t data) {
  int32_t status = tervo_clock_out_i2c_byte(hw, data);
  if (status != TERVO_SUCCESS) return status;
  return tervo_get_i2c_ack(hw);
}

TervoStatus tervo_in_i2c_byte_ack(TervoHw* hw, uint8_t* data) {
  int32_t status = tervo_clock_in_i2c_byte(hw, data);
  if (status != TERVO_SUCCESS) return status;
  return tervo_clock_out_i2c_bit(hw, false);
}

void tervo_i2c_bus_clear(TervoHw* hw) {
  TERVO_ENTER("tervo_i2c_bus_clear");
  tervo_i2c_start(hw);
  uint32_t i2cctl = tervo_read_reg(hw, Ctl(hw));
  (void)tervo_set_i2c_data(hw, &i2cctl, true);
  for (int i = 0; i < 9; ++i) {
    tervo_raise_i2c_clk(hw, &i2cctl);
    VekDelayMicroseconds(4);
    tervo_lower_i2c_clk(hw, &i2cctl);
    VekDelayMicroseconds(5);
  }
  tervo_i2c_start(hw);
  tervo_i2c_stop(hw);
}

uint8_t tervo_ones_comp_byte_add(uint8_t a, uint8_t b) {
  uint16_t sum = static_cast<uint16_t>(a + b);
  sum = static_cast<uint16_t>((sum & 0xFF) + (sum >> 8));
  return static_cast<uint8_t>(sum & 0xFF);
}

bool tervo_is_sfp_probe(TervoHw* hw, uint8_t offset, uint8_t address) {
  return address == TERVO_I2C_EEPROM_DEV_ADDR && offset == 0 &&
         hw->phy.sfp_type == TERVO_SFP_NOT_PRESENT;
}

TervoStatus tervo_read_i2c_byte_generic_int(TervoHw* hw, uint8_t offset, uint8_t address,
                                            uint8_t* data, bool lock) {
  static const char* const kName = "tervo_read_i2c_byte_generic_int";
  TERVO_ENTER(kName);
  uint32_t mask = hw->phy.phy_semaphore_mask;
  int attempts =
      (hw->mac.type <= TERVO_MAC_TA04_VF || tervo_is_sfp_probe(hw, offset, address)) ? 10 : 3;
  int32_t status = TERVO_SUCCESS;
  for (int attempt = 1;; ++attempt) {
    if (lock && tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
    tervo_i2c_start(hw);
    status = tervo_out_i2c_byte_ack(hw, address);
    if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, offset);
    if (status == TERVO_SUCCESS) {
      tervo_i2c_start(hw);
      status = tervo_out_i2c_byte_ack(hw, static_cast<uint8_t>(address | 0x1));
    }
    if (status == TERVO_SUCCESS) status = tervo_clock_in_i2c_byte(hw, data);
    if (status == TERVO_SUCCESS) status = tervo_clock_out_i2c_bit(hw, true);
    if (status == TERVO_SUCCESS) {
      tervo_i2c_stop(hw);
      if (lock) tervo_release_swfw_semaphore(hw, mask);
      return TERVO_SUCCESS;
    }
    tervo_i2c_bus_clear(hw);
    if (lock) {
      tervo_release_swfw_semaphore(hw, mask);
      VekDelayMilliseconds(100);
    }
    if (attempt < attempts) {
      TERVO_DEBUG(kName, "I2C byte read error - Retrying.\n");
      continue;
    }
    TERVO_DEBUG(kName, "I2C byte read error.\n");
    return status;
  }
}

TervoStatus tervo_write_i2c_byte_generic_int(TervoHw* hw, uint8_t offset, uint8_t address,
                                             uint8_t data, bool lock) {
  static const char* const kName = "tervo_write_i2c_byte_generic_int";
  TERVO_ENTER(kName);
  uint32_t mask = hw->phy.phy_semaphore_mask;
  if (lock && tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  tervo_i2c_start(hw);
  int32_t status = tervo_out_i2c_byte_ack(hw, address);
  if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, offset);
  if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, data);
  if (status == TERVO_SUCCESS) {
    tervo_i2c_stop(hw);
  } else {
    tervo_i2c_bus_clear(hw);
    TERVO_DEBUG(kName, "I2C byte write error.\n");
  }
  if (lock) tervo_release_swfw_semaphore(hw, mask);
  return status;
}

TervoStatus tervo_read_i2c_byte_generic(TervoHw* hw, uint8_t offset, uint8_t address,
                                        uint8_t* data) {
  return tervo_read_i2c_byte_generic_int(hw, offset, address, data, true);
}
TervoStatus tervo_read_i2c_byte_generic_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                                 uint8_t* data) {
  return tervo_read_i2c_byte_generic_int(hw, offset, address, data, false);
}
TervoStatus tervo_write_i2c_byte_generic(TervoHw* hw, uint8_t offset, uint8_t address,
                                         uint8_t data) {
  return tervo_write_i2c_byte_generic_int(hw, offset, address, data, true);
}
TervoStatus tervo_write_i2c_byte_generic_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                                  uint8_t data) {
  return tervo_write_i2c_byte_generic_int(hw, offset, address, data, false);
}

TervoStatus tervo_read_i2c_combined_generic_int(TervoHw* hw, uint8_t address, uint16_t reg,
                                                uint16_t* value, bool lock) {
  static const char* const kName = "tervo_read_i2c_combined_generic_int";
  uint32_t mask = hw->phy.phy_semaphore_mask;
  uint8_t high = static_cast<uint8_t>(((reg >> 7) & 0xFE) | 0x1);
  uint8_t low = static_cast<uint8_t>(reg & 0xFF);
  uint8_t checksum = static_cast<uint8_t>(~tervo_ones_comp_byte_add(high, low));
  for (int attempt = 1;; ++attempt) {
    if (lock && tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
    uint8_t first = 0, second = 0, check = 0;
    tervo_i2c_start(hw);
    int32_t status = tervo_out_i2c_byte_ack(hw, address);
    if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, high);
    if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, low);
    if (status == TERVO_SUCCESS) status = tervo_out_i2c_byte_ack(hw, checksum);
    if (status == TERVO_SUCCESS) {
      tervo_i2c_start(hw);
      status = tervo_out_i2c_byte_ack(hw, static_cast<uint8_t>(address | 0x1));
    }
    if (status == TERVO_SUCCESS) status = tervo_in_i2c_byte_ack(hw, &first);
    if (status == TERVO_SUCCESS) status = tervo_in_i2c_byte_ack(hw, &second);
    if (status == TERVO_SUCCESS) status = tervo_clock_in_i2c_byte(hw, &check);
    if (status == TERVO_SUCCESS) status = tervo_clock_out_i2c_bit(hw, false);
    if (status == TERVO_SUCCESS) {
      tervo_i2c_stop(hw);
      if (lock) tervo_release_swfw_semaphore(hw, mask);
      *value = static_cast<uint16_t>(first << 8 | second);
      return TERVO_SUCCESS;
    }
    tervo_i2c_bus_clear(hw);
    if (lock) tervo_release_swfw_semaphore(hw, mask);
    if (attempt < 3) {
      TERVO_DEBUG(kName, "I2C byte read combined error - Retrying.\n");
      continue;
    }
    TERVO_DEBUG(kName, "I2C byte read combined error.\n");
    return TERVO_ERR_I2C;
  }
}

TervoStatus tervo_write_i2c_combined_generic_int(TervoHw* hw, uint8_t address, uint16_t reg,
                                                 uint16_t value, bool lock) {
  static const char* const kName = "tervo_write_i2c_combined_generic_int";
  uint32_t mask = hw->phy.phy_semaphore_mask;
  uint8_t high = static_cast<uint8_t>((reg >> 7) & 0xFE);
  uint8_t low = static_cast<uint8_t>(reg & 0xFF);
  uint8_t valueHigh = static_cast<uint8_t>(value >> 8);
  uint8_t valueLow = static_cast<uint8_t>(value & 0xFF);
  uint8_t sum = tervo_ones_comp_byte_add(high, low);
  sum = tervo_ones_comp_byte_add(sum, valueHigh);
  sum = tervo_ones_comp_byte_add(sum, valueLow);
  uint8_t checksum = static_cast<uint8_t>(~sum);
  if (lock && tervo_acquire_swfw_semaphore(hw, mask) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
  tervo_i2c_start(hw);
  int32_t status = tervo_out_i2c_byte_ack(hw, address);
  const uint8_t bytes[] = {high, low, valueHigh, valueLow, checksum};
  for (uint8_t byte : bytes) {
    if (status != TERVO_SUCCESS) break;
    status = tervo_out_i2c_byte_ack(hw, byte);
  }
  if (status == TERVO_SUCCESS) {
    tervo_i2c_stop(hw);
    if (lock) tervo_release_swfw_semaphore(hw, mask);
    return TERVO_SUCCESS;
  }
  tervo_i2c_bus_clear(hw);
  if (lock) tervo_release_swfw_semaphore(hw, mask);
  TERVO_DEBUG(kName, "I2C byte write combined error.\n");
  return TERVO_ERR_I2C;
}

TervoStatus tervo_read_i2c_combined_generic(TervoHw* hw, uint8_t address, uint16_t reg,
                                            uint16_t* value) {
  return tervo_read_i2c_combined_generic_int(hw, address, reg, value, true);
}
TervoStatus tervo_read_i2c_combined_generic_unlocked(TervoHw* hw, uint8_t address, uint16_t reg,
                                                     uint16_t* value) {
  return tervo_read_i2c_combined_generic_int(hw, address, reg, value, false);
}
TervoStatus tervo_write_i2c_combined_generic(TervoHw* hw, uint8_t address, uint16_t reg,
                                             uint16_t value) {
  return tervo_write_i2c_combined_generic_int(hw, address, reg, value, true);
}
TervoStatus tervo_write_i2c_combined_generic_unlocked(TervoHw* hw, uint8_t address, uint16_t reg,
                                                      uint16_t value) {
  return tervo_write_i2c_combined_generic_int(hw, address, reg, value, false);
}

TervoStatus tervo_read_i2c_eeprom_generic(TervoHw* hw, uint8_t offset, uint8_t* data) {
  return tervo_read_i2c_byte(hw, offset, TERVO_I2C_EEPROM_DEV_ADDR, data);
}
TervoStatus tervo_write_i2c_eeprom_generic(TervoHw* hw, uint8_t offset, uint8_t data) {
  return tervo_write_i2c_byte(hw, offset, TERVO_I2C_EEPROM_DEV_ADDR, data);
}
TervoStatus tervo_read_i2c_sff8472_generic(TervoHw* hw, uint8_t offset, uint8_t* data) {
  return tervo_read_i2c_byte(hw, offset, TERVO_I2C_EEPROM_DEV_ADDR2, data);
}
