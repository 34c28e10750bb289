// The ga15 family's software-driven two-wire bus: clock and data lines
// toggled through register 0x102C, for the SFP cage and external thermal
// sensors. Each operation reads the register once and hands a working copy
// from primitive to primitive. Results: 0, 19 for a line failure, 13 when
// the bus semaphore (sync mask 0x2) could not be taken.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr int kReadAttempts = 9;

void Write(GeldaHw* hw, uint32_t copy) {
  gelda_wr32(hw, kGeldaI2cParams, copy);
  gelda_flush(hw);
}

GeldaStatus TakeBus(GeldaHw* hw) {
  if (hw->mac_ops.acquire_swfw_sync == nullptr) return GELDA_SUCCESS;
  return hw->mac_ops.acquire_swfw_sync(hw, kGeldaSwFwSyncI2c) == GELDA_SUCCESS
             ? GELDA_SUCCESS
             : GELDA_ERR_SEMAPHORE;
}

void GiveBus(GeldaHw* hw) {
  if (hw->mac_ops.release_swfw_sync != nullptr)
    hw->mac_ops.release_swfw_sync(hw, kGeldaSwFwSyncI2c);
}

// One read attempt: the byte offset written, then the byte read back.
GeldaStatus ReadOnce(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr, uint8_t* data) {
  gelda_i2c_start(hw);
  int result = gelda_clock_out_i2c_byte(hw, dev_addr);
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result == GELDA_SUCCESS) result = gelda_clock_out_i2c_byte(hw, byte_offset);
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result != GELDA_SUCCESS) return result;
  gelda_i2c_start(hw);
  result = gelda_clock_out_i2c_byte(hw, static_cast<uint8_t>(dev_addr | 1));
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result == GELDA_SUCCESS) result = gelda_clock_in_i2c_byte(hw, data);
  if (result == GELDA_SUCCESS) result = gelda_clock_out_i2c_bit(hw, true);  // no acknowledge
  if (result != GELDA_SUCCESS) return result;
  gelda_i2c_stop(hw);
  return GELDA_SUCCESS;
}

}  // namespace

void gelda_raise_i2c_clk(GeldaHw* hw, uint32_t* copy) {
  GELDA_ENTRY();
  *copy = (*copy | kGeldaI2cParamsClockOut) & ~kGeldaI2cParamsDataDriven;
  Write(hw, *copy);
  VekDelayMicroseconds(1);
}

void gelda_lower_i2c_clk(GeldaHw* hw, uint32_t* copy) {
  GELDA_ENTRY();
  *copy &= ~(kGeldaI2cParamsClockOut | kGeldaI2cParamsDataDriven);
  Write(hw, *copy);
  VekDelayMicroseconds(1);
}

GeldaStatus gelda_set_i2c_data(GeldaHw* hw, uint32_t* copy, bool bit) {
  GELDA_ENTRY();
  *copy = bit ? *copy | kGeldaI2cParamsDataOut : *copy & ~kGeldaI2cParamsDataOut;
  *copy = (*copy & ~kGeldaI2cParamsDataOutEnableN) | kGeldaI2cParamsDataDriven;
  Write(hw, *copy);
  VekDelayMicroseconds(3);
  *copy = gelda_rd32(hw, kGeldaI2cParams);
  if (gelda_get_i2c_data(copy) != bit) {
    GELDA_DEBUG("Error - I2C data was not set to %X.\n", bit ? 1u : 0u);
    return GELDA_ERR_I2C;
  }
  return GELDA_SUCCESS;
}

bool gelda_get_i2c_data(uint32_t* copy) { return (*copy & kGeldaI2cParamsDataIn) != 0; }

void gelda_i2c_start(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  (void)gelda_set_i2c_data(hw, &copy, true);
  gelda_raise_i2c_clk(hw, &copy);
  VekDelayMicroseconds(5);
  (void)gelda_set_i2c_data(hw, &copy, false);
  VekDelayMicroseconds(4);
  gelda_lower_i2c_clk(hw, &copy);
  VekDelayMicroseconds(5);
}

void gelda_i2c_stop(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  (void)gelda_set_i2c_data(hw, &copy, false);
  gelda_raise_i2c_clk(hw, &copy);
  VekDelayMicroseconds(4);
  (void)gelda_set_i2c_data(hw, &copy, true);
  VekDelayMicroseconds(5);
}

GeldaStatus gelda_clock_out_i2c_bit(GeldaHw* hw, bool bit) {
  GELDA_ENTRY();
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  if (gelda_set_i2c_data(hw, &copy, bit) != GELDA_SUCCESS) {
    GELDA_DEBUG("I2C data was not set to %X\n", bit ? 1u : 0u);
    return GELDA_ERR_I2C;
  }
  gelda_raise_i2c_clk(hw, &copy);
  VekDelayMicroseconds(4);
  gelda_lower_i2c_clk(hw, &copy);
  VekDelayMicroseconds(5);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_clock_in_i2c_bit(GeldaHw* hw, bool* bit) {
  GELDA_ENTRY();
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  gelda_raise_i2c_clk(hw, &copy);
  VekDelayMicroseconds(4);
  copy = gelda_rd32(hw, kGeldaI2cParams);
  *bit = gelda_get_i2c_data(&copy);
  gelda_lower_i2c_clk(hw, &copy);
  VekDelayMicroseconds(5);
  return GELDA_SUCCESS;
}

// A slave that stretches the clock for the whole window is a line failure
// in itself; a data line left high is no acknowledge.
GeldaStatus gelda_get_i2c_ack(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  gelda_raise_i2c_clk(hw, &copy);
  VekDelayMicroseconds(4);
  bool clockUp = false;
  for (int i = 0; i < 10; ++i) {
    VekDelayMicroseconds(1);
    copy = gelda_rd32(hw, kGeldaI2cParams);
    if ((copy & kGeldaI2cParamsClockIn) != 0) {
      clockUp = true;
      break;
    }
  }
  if (!clockUp) return GELDA_ERR_I2C;
  int result = GELDA_SUCCESS;
  if (gelda_get_i2c_data(&copy)) {
    GELDA_DEBUG("I2C ack was not received.\n");
    result = GELDA_ERR_I2C;
  }
  gelda_lower_i2c_clk(hw, &copy);
  VekDelayMicroseconds(5);
  return result;
}

GeldaStatus gelda_clock_out_i2c_byte(GeldaHw* hw, uint8_t data) {
  GELDA_ENTRY();
  int result = GELDA_SUCCESS;
  for (int i = 7; i >= 0; --i) {
    result = gelda_clock_out_i2c_bit(hw, ((data >> i) & 1) != 0);
    if (result != GELDA_SUCCESS) break;
  }
  // The data line is let go again, whatever happened.
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  Write(hw, copy | kGeldaI2cParamsDataOutEnableN);
  return result;
}

GeldaStatus gelda_clock_in_i2c_byte(GeldaHw* hw, uint8_t* data) {
  GELDA_ENTRY();
  *data = 0;
  for (int i = 7; i >= 0; --i) {
    bool bit = false;
    (void)gelda_clock_in_i2c_bit(hw, &bit);
    *data = static_cast<uint8_t>(*data | (bit ? 1u : 0u) << i);
  }
  return GELDA_SUCCESS;
}

void gelda_i2c_bus_clear(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_i2c_start(hw);
  uint32_t copy = gelda_rd32(hw, kGeldaI2cParams);
  (void)gelda_set_i2c_data(hw, &copy, true);
  for (int i = 0; i < 9; ++i) {
    gelda_raise_i2c_clk(hw, &copy);
    VekDelayMicroseconds(4);
    gelda_lower_i2c_clk(hw, &copy);
    VekDelayMicroseconds(5);
  }
  gelda_i2c_start(hw);
  gelda_i2c_stop(hw);
}

GeldaStatus gelda_write_i2c_byte_generic(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                         uint8_t data) {
  GELDA_ENTRY();
  if (TakeBus(hw) != GELDA_SUCCESS) return GELDA_ERR_SEMAPHORE;
  gelda_i2c_start(hw);
  int result = gelda_clock_out_i2c_byte(hw, dev_addr);
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result == GELDA_SUCCESS) result = gelda_clock_out_i2c_byte(hw, byte_offset);
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result == GELDA_SUCCESS) result = gelda_clock_out_i2c_byte(hw, data);
  if (result == GELDA_SUCCESS) result = gelda_get_i2c_ack(hw);
  if (result != GELDA_SUCCESS) {
    gelda_i2c_bus_clear(hw);
    GELDA_DEBUG("I2C byte write error.\n");
    GiveBus(hw);
    return result;
  }
  gelda_i2c_stop(hw);
  GiveBus(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_i2c_byte_generic(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                        uint8_t* data) {
  GELDA_ENTRY();
  for (int attempt = 1;; ++attempt) {
    if (TakeBus(hw) != GELDA_SUCCESS) return GELDA_ERR_SEMAPHORE;
    int result = ReadOnce(hw, byte_offset, dev_addr, data);
    GiveBus(hw);
    if (result == GELDA_SUCCESS) return GELDA_SUCCESS;
    VekDelayMilliseconds(100);
    gelda_i2c_bus_clear(hw);
    if (attempt == kReadAttempts) {
      GELDA_DEBUG("I2C byte read error.\n");
      return result;
    }
    GELDA_DEBUG("I2C byte read error - Retrying.\n");
  }
}

GeldaStatus gelda_set_i2c_bb(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | kGeldaCtrlExtI2cEnable);
  gelda_flush(hw);
  gelda_wr32(hw, kGeldaI2cParams,
             gelda_rd32(hw, kGeldaI2cParams) | kGeldaI2cParamsBbEnable |
                 kGeldaI2cParamsDataOutEnableN | kGeldaI2cParamsDataDriven);
  gelda_flush(hw);
  return GELDA_SUCCESS;
}
