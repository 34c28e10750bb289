// The host-interface command channel to the controller's firmware, the
// external thermal sensor of the ta02 generation, the LED control, the MAC
// link check, the multispeed-fiber link set-up and the SFP soft rate select.

#include "vek/adapters/module3/shared/tervo_hw.h"

const uint8_t tervo_emc_temp_data[4] = {0x00, 0x01, 0x23, 0x2A};
const uint8_t tervo_emc_therm_limit[4] = {0x20, 0x19, 0x1A, 0x30};

uint8_t tervo_calculate_checksum(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return 0;
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
  return static_cast<uint8_t>(0 - sum);
}

TervoStatus tervo_hic_unlocked(TervoHw* hw, uint32_t* buffer, uint32_t length, uint32_t timeout) {
  static const char* const kName = "tervo_hic_unlocked";
  TERVO_ENTER(kName);
  if (length == 0 || length > TERVO_HI_MAX_BLOCK_BYTES) {
    TERVO_DEBUG(kName, "Buffer length failure buffersize=%d.\n", length);
    return TERVO_ERR_HOST_INTERFACE_COMMAND;
  }
  tervo_write_reg(hw, TERVO_FWSTS, tervo_read_reg(hw, TERVO_FWSTS) | 0x200);
  // A control register that reads all ones is a controller that went away:
  // no interface is enabled there, no command ends and no status is valid.
  uint32_t hicr = tervo_read_reg(hw, TERVO_HICR);
  if (hicr == TERVO_REG_GONE || (hicr & TERVO_HICR_EN) == 0) {
    TERVO_DEBUG(kName, "TERVO_HOST_EN bit disabled.\n");
    return TERVO_ERR_HOST_INTERFACE_COMMAND;
  }
  if (length % 4 != 0) {
    TERVO_DEBUG(kName, "Buffer length failure, not aligned to dword");
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  for (uint32_t i = 0; i < length / 4; ++i) tervo_write_reg(hw, TERVO_HI_RAM + 4 * i, buffer[i]);
  tervo_write_reg(hw, TERVO_HICR, hicr | TERVO_HICR_C);
  if (timeout != 0) {
    uint32_t reads = 0;
    for (; reads < timeout; ++reads) {
      hicr = tervo_read_reg(hw, TERVO_HICR);
      if (hicr == TERVO_REG_GONE) {
        reads = timeout;
        break;
      }
      if ((hicr & TERVO_HICR_C) == 0) break;
      VekDelayMilliseconds(1);
    }
    if (reads == timeout) {
      TERVO_DEBUG(kName, "Command has failed with no status valid.\n\n");
      return TERVO_ERR_HOST_INTERFACE_COMMAND;
    }
  }
  hicr = tervo_read_reg(hw, TERVO_HICR);
  if (hicr == TERVO_REG_GONE || (hicr & TERVO_HICR_SV) == 0) {
    TERVO_DEBUG(kName, "Command has failed with no status valid.\n\n");
    return TERVO_ERR_HOST_INTERFACE_COMMAND;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_host_interface_command(TervoHw* hw, uint32_t* buffer, uint32_t length,
                                         uint32_t timeout, bool returnData) {
  static const char* const kName = "tervo_host_interface_command";
  TERVO_ENTER(kName);
  if (length == 0 || length > TERVO_HI_MAX_BLOCK_BYTES) {
    TERVO_DEBUG(kName, "Buffer length failure buffersize=%d.\n", length);
    return TERVO_ERR_HOST_INTERFACE_COMMAND;
  }
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_SW_MNG_SM);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_hic_unlocked(hw, buffer, length, timeout);
  if (status == TERVO_SUCCESS && returnData) {
    buffer[0] = tervo_read_reg(hw, TERVO_HI_RAM);
    uint32_t replyLength = (buffer[0] >> 8) & 0xFF;
    if (replyLength != 0 && length < replyLength + 4) {
      TERVO_DEBUG(kName, "Buffer not large enough for reply message.\n");
      status = TERVO_ERR_HOST_INTERFACE_COMMAND;
    } else {
      for (uint32_t i = 1; i <= (replyLength + 3) / 4; ++i)
        buffer[i] = tervo_read_reg(hw, TERVO_HI_RAM + 4 * i);
    }
    // A reply read from a controller that went away on the way is no reply.
    if (status == TERVO_SUCCESS && tervo_removed(hw)) status = TERVO_ERR_HOST_INTERFACE_COMMAND;
  }
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_SW_MNG_SM);
  return status;
}

TervoStatus tervo_get_hi_status(TervoHw* hw, uint8_t* status) {
  static const char* const kName = "tervo_get_hi_status";
  uint8_t value = static_cast<uint8_t>(tervo_read_reg(hw, TERVO_HI_RAM) >> 16);
  if (status != nullptr) *status = value;
  if (value == 1) return TERVO_SUCCESS;
  TERVO_DEBUG(kName, "Host interface error=%x.\n", value);
  return TERVO_ERR_HOST_INTERFACE_COMMAND;
}

/* ------------------------------------------------------------------------ */
/* Thermal sensor (ta02)                                                    */
/* ------------------------------------------------------------------------ */

namespace {

bool ThermalSensorReachable(TervoHw* hw) {
  return hw->mac.type == TERVO_MAC_TA02 && (tervo_read_reg(hw, TERVO_STATUS) & 0x4) == 0;
}

}  // namespace

TervoStatus tervo_get_thermal_sensor_data_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_get_thermal_sensor_data_generic");
  if (!ThermalSensorReachable(hw)) return TERVO_NOT_IMPLEMENTED;
  uint16_t pointer = 0;
  int32_t status = tervo_read_eeprom(hw, 0x26, &pointer);
  if (status != TERVO_SUCCESS) return status;
  if (pointer == 0x0000 || pointer == 0xFFFF) return TERVO_NOT_IMPLEMENTED;
  uint16_t config = 0;
  status = tervo_read_eeprom(hw, pointer, &config);
  if (status != TERVO_SUCCESS) return status;
  if ((config >> 3) & 0x7) return TERVO_NOT_IMPLEMENTED;
  uint32_t sensors = config & 0x7;
  if (sensors > TERVO_MAX_SENSORS) sensors = TERVO_MAX_SENSORS;
  for (uint32_t i = 0; i < sensors; ++i) {
    uint16_t sensor = 0;
    status = tervo_read_eeprom(hw, static_cast<uint16_t>(pointer + 1 + i), &sensor);
    if (status != TERVO_SUCCESS) return status;
    if (((sensor >> 10) & 0xF) == 0) continue;
    uint8_t index = static_cast<uint8_t>((sensor >> 8) & 0x3);
    status = tervo_read_i2c_byte(hw, tervo_emc_temp_data[index], TERVO_I2C_THERMAL_SENSOR_ADDR,
                                 &hw->mac.thermal_sensor_data.sensor[i].temp);
    if (status != TERVO_SUCCESS) return status;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_thermal_sensor_thresh_generic(TervoHw* hw) {
  static const char* const kName = "tervo_init_thermal_sensor_thresh_generic";
  TERVO_ENTER(kName);
  hw->mac.thermal_sensor_data = TervoThermalSensorData{};
  if (!ThermalSensorReachable(hw)) return TERVO_NOT_IMPLEMENTED;
  uint16_t pointer = 0;
  if (tervo_read_eeprom(hw, 0x26, &pointer) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", 0x26);
    return TERVO_NOT_IMPLEMENTED;
  }
  if (pointer == 0x0000 || pointer == 0xFFFF) return TERVO_NOT_IMPLEMENTED;
  uint16_t config = 0;
  if (tervo_read_eeprom(hw, pointer, &config) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", pointer);
    return TERVO_NOT_IMPLEMENTED;
  }
  if ((config >> 3) & 0x7) return TERVO_NOT_IMPLEMENTED;
  uint8_t delta = static_cast<uint8_t>((config >> 6) & 0x1F);
  uint32_t sensors = config & 0x7;
  for (uint32_t i = 0; i < sensors; ++i) {
    uint16_t offset = static_cast<uint16_t>(pointer + 1 + i);
    uint16_t sensor = 0;
    if (tervo_read_eeprom(hw, offset, &sensor) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
      continue;
    }
    uint8_t index = static_cast<uint8_t>((sensor >> 8) & 0x3);
    uint8_t location = static_cast<uint8_t>((sensor >> 10) & 0xF);
    uint8_t limit = static_cast<uint8_t>(sensor & 0xFF);
    (void)tervo_write_i2c_byte(hw, tervo_emc_therm_limit[index], TERVO_I2C_THERMAL_SENSOR_ADDR,
                               limit);
    if (i < TERVO_MAX_SENSORS && location != 0) {
      TervoThermalSensor& record = hw->mac.thermal_sensor_data.sensor[i];
      record.location = location;
      record.caution_thresh = limit;
      record.max_op_thresh = static_cast<uint8_t>(limit - delta);
    }
  }
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* LEDs                                                                     */
/* ------------------------------------------------------------------------ */

namespace {

uint32_t LedMode(uint32_t index) { return 0xFu << (8 * index); }
uint32_t LedBlink(uint32_t index) { return 0x80u << (8 * index); }

}  // namespace

TervoStatus tervo_led_on_generic(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_led_on_generic");
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  if (index > 3) return TERVO_ERR_PARAM;
  led = (led & ~LedMode(index)) | (0xEu << (8 * index));
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_led_off_generic(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_led_off_generic");
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  if (index > 3) return TERVO_ERR_PARAM;
  led = (led & ~LedMode(index)) | (0xFu << (8 * index));
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_blink_led_start_generic(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_blink_led_start_generic");
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  if (index > 3) return TERVO_ERR_PARAM;
  uint32_t speed = 0;
  bool up = false;
  if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
  if (!up) {
    bool locked = false;
    uint32_t autoc = 0;
    int32_t status = hw->mac.ops.prot_autoc_read != nullptr
                         ? hw->mac.ops.prot_autoc_read(hw, &locked, &autoc)
                         : TERVO_NOT_IMPLEMENTED;
    if (status != TERVO_SUCCESS) return status;
    autoc |= 0x1 | 0x1000;
    status = hw->mac.ops.prot_autoc_write != nullptr
                 ? hw->mac.ops.prot_autoc_write(hw, autoc, locked)
                 : TERVO_NOT_IMPLEMENTED;
    if (status != TERVO_SUCCESS) return status;
    tervo_write_flush(hw);
    VekDelayMilliseconds(10);
  }
  led &= ~LedMode(index);
  led |= LedBlink(index);
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_blink_led_stop_generic(TervoHw* hw, uint32_t index) {
  TERVO_ENTER("tervo_blink_led_stop_generic");
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  if (index > 3) return TERVO_ERR_PARAM;
  bool locked = false;
  uint32_t autoc = 0;
  int32_t status = hw->mac.ops.prot_autoc_read != nullptr
                       ? hw->mac.ops.prot_autoc_read(hw, &locked, &autoc)
                       : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) return status;
  autoc &= ~0x1u;
  autoc |= 0x1000;
  status = hw->mac.ops.prot_autoc_write != nullptr ? hw->mac.ops.prot_autoc_write(hw, autoc, locked)
                                                   : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) return status;
  led &= ~(LedMode(index) | LedBlink(index));
  led |= 0x4u << (8 * index);
  tervo_write_reg(hw, TERVO_LEDCTL, led);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_led_link_act_generic(TervoHw* hw) {
  uint32_t led = tervo_read_reg(hw, TERVO_LEDCTL);
  for (uint8_t i = 0; i < 4; ++i) {
    if (((led >> (8 * i)) & 0xF) == 0x4) {
      hw->mac.led_link_act = i;
      return TERVO_SUCCESS;
    }
  }
  hw->mac.led_link_act = (hw->mac.type == TERVO_MAC_TA06 || hw->mac.type == TERVO_MAC_TA07) ? 1 : 2;
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_check_mac_link_generic(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait) {
  static const char* const kName = "tervo_check_mac_link_generic";
  if (hw->link_check) {
    uint32_t media = hw->mac.ops.get_media_type != nullptr ? hw->mac.ops.get_media_type(hw) : 0;
    if (media == TERVO_MEDIA_FIBER || media == TERVO_MEDIA_FIBER_QSFP) {
      uint32_t pin;
      switch (hw->mac.type) {
        case TERVO_MAC_TA02:
          pin = 0x4;
          break;
        case TERVO_MAC_TA06:
        case TERVO_MAC_TA07:
          pin = 0x1;
          break;
        default:
          pin = 0;
          break;
      }
      if (pin == 0 || (tervo_read_reg(hw, TERVO_ESDP) & pin) == 0) {
        *linkUp = false;
        *speed = TERVO_LINK_SPEED_UNKNOWN;
        return TERVO_SUCCESS;
      }
    }
  }
  uint32_t original = tervo_read_reg(hw, TERVO_LINKS);
  uint32_t links = tervo_read_reg(hw, TERVO_LINKS);
  if (original != links) TERVO_DEBUG(kName, "LINKS changed from %08X to %08X\n", original, links);
  // A link register that reads all ones is a controller that went away: no
  // link, and nothing to wait for.
  if (links == TERVO_REG_GONE) {
    *linkUp = false;
    *speed = TERVO_LINK_SPEED_UNKNOWN;
    return TERVO_ERR_REMOVED;
  }
  if (!wait) {
    *linkUp = (links & 0x40000000) != 0;
  } else {
    // With a time of 0 the register is looked at once.
    uint32_t tries = hw->mac.max_link_up_time != 0 ? hw->mac.max_link_up_time : 1;
    *linkUp = false;
    for (uint32_t i = 0; i < tries; ++i) {
      if (links & 0x40000000) {
        *linkUp = true;
        break;
      }
      VekDelayMilliseconds(100);
      links = tervo_read_reg(hw, TERVO_LINKS);
      if (links == TERVO_REG_GONE) {
        *speed = TERVO_LINK_SPEED_UNKNOWN;
        return TERVO_ERR_REMOVED;
      }
    }
  }
  switch (links & 0x30000000) {
    case 0x30000000:
      *speed = (hw->mac.type > TERVO_MAC_TA04_VF && (links & 0x08000000))
                   ? TERVO_LINK_SPEED_2_5GB_FULL
                   : TERVO_LINK_SPEED_10GB_FULL;
      break;
    case 0x20000000:
      *speed = TERVO_LINK_SPEED_1GB_FULL;
      break;
    case 0x10000000:
      *speed = (hw->mac.type == TERVO_MAC_TA05 && (links & 0x08000000)) ? TERVO_LINK_SPEED_5GB_FULL
                                                                        : TERVO_LINK_SPEED_100_FULL;
      break;
    default:
      *speed = tervo_device_has(hw->device_id, TERVO_QUIRK_FIRMWARE_PHY) ? TERVO_LINK_SPEED_10_FULL
                                                                         : TERVO_LINK_SPEED_UNKNOWN;
      break;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_mac_link_multispeed_fiber(TervoHw* hw, uint32_t speed,
                                                  bool waitForAutoneg) {
  static const char* const kName = "tervo_setup_mac_link_multispeed_fiber";
  TERVO_ENTER(kName);
  uint32_t capabilities = 0;
  bool autoneg = false;
  int32_t status = tervo_get_link_capabilities(hw, &capabilities, &autoneg);
  if (status != TERVO_SUCCESS) return status;
  speed &= capabilities;
  uint32_t highest = 0;
  int failed = 0;
  uint32_t linkSpeed = 0;
  bool up = false;
  if (speed & TERVO_LINK_SPEED_10GB_FULL) {
    switch (hw->phy.media_type) {
      case TERVO_MEDIA_FIBER:
      case TERVO_MEDIA_FIBER_FIXED:
        tervo_set_rate_select_speed(hw, TERVO_LINK_SPEED_10GB_FULL);
        break;
      case TERVO_MEDIA_FIBER_QSFP:
        break;
      default:
        TERVO_DEBUG(kName, "Unexpected media type.\n");
        break;
    }
    VekDelayMilliseconds(40);
    status = tervo_setup_mac_link(hw, TERVO_LINK_SPEED_10GB_FULL, waitForAutoneg);
    if (status != TERVO_SUCCESS) return status;
    tervo_flap_tx_laser(hw);
    for (int i = 0; i < 5; ++i) {
      VekDelayMilliseconds(100);
      status = tervo_check_link(hw, &linkSpeed, &up, false);
      if (status != TERVO_SUCCESS) return status;
      if (up) goto done;
    }
    highest = TERVO_LINK_SPEED_10GB_FULL;
    ++failed;
  }
  if (speed & TERVO_LINK_SPEED_1GB_FULL) {
    if (highest == 0) highest = TERVO_LINK_SPEED_1GB_FULL;
    switch (hw->phy.media_type) {
      case TERVO_MEDIA_FIBER:
      case TERVO_MEDIA_FIBER_FIXED:
        tervo_set_rate_select_speed(hw, TERVO_LINK_SPEED_1GB_FULL);
        break;
      case TERVO_MEDIA_FIBER_QSFP:
        break;
      default:
        TERVO_DEBUG(kName, "Unexpected media type.\n");
        break;
    }
    VekDelayMilliseconds(40);
    status = tervo_setup_mac_link(hw, TERVO_LINK_SPEED_1GB_FULL, waitForAutoneg);
    if (status != TERVO_SUCCESS) return status;
    tervo_flap_tx_laser(hw);
    VekDelayMilliseconds(100);
    status = tervo_check_link(hw, &linkSpeed, &up, false);
    if (status != TERVO_SUCCESS) return status;
    if (up) goto done;
    ++failed;
  }
  if (failed > 1) status = tervo_setup_mac_link_multispeed_fiber(hw, highest, waitForAutoneg);
done:
  hw->phy.autoneg_advertised = 0;
  if (speed & TERVO_LINK_SPEED_10GB_FULL) hw->phy.autoneg_advertised |= TERVO_LINK_SPEED_10GB_FULL;
  if (speed & TERVO_LINK_SPEED_1GB_FULL) hw->phy.autoneg_advertised |= TERVO_LINK_SPEED_1GB_FULL;
  return status;
}

void tervo_set_soft_rate_select_speed(TervoHw* hw, uint32_t speed) {
  static const char* const kName = "tervo_set_soft_rate_select_speed";
  uint8_t value;
  switch (speed) {
    case TERVO_LINK_SPEED_1GB_FULL:
      value = 0;
      break;
    case TERVO_LINK_SPEED_10GB_FULL:
      value = 0x08;
      break;
    default:
      TERVO_DEBUG(kName, "Invalid fixed module speed\n");
      return;
  }
  uint8_t rs = 0;
  if (tervo_read_i2c_byte(hw, 110, TERVO_I2C_EEPROM_DEV_ADDR2, &rs) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Failed to read Rx Rate Select RS0\n");
    return;
  }
  rs = static_cast<uint8_t>((rs & ~0x08) | value);
  if (tervo_write_i2c_byte(hw, 110, TERVO_I2C_EEPROM_DEV_ADDR2, rs) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Failed to write Rx Rate Select RS0\n");
    return;
  }
  if (tervo_read_i2c_byte(hw, 118, TERVO_I2C_EEPROM_DEV_ADDR2, &rs) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Failed to read Rx Rate Select RS1\n");
    return;
  }
  rs = static_cast<uint8_t>((rs & ~0x08) | value);
  if (tervo_write_i2c_byte(hw, 118, TERVO_I2C_EEPROM_DEV_ADDR2, rs) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Failed to write Rx Rate Select RS1\n");
    return;
  }
}
