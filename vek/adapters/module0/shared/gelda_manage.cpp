// The manageability controller that shares the port with the host: its
// mode, the host-interface RAM and control register (commands, the DHCP
// information), the transmit filtering decision from its cookie, the
// pass-through check, byte access to the flex window and the download of
// new firmware into its RAM.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kHostRamBytes = 1784;  // what a host-interface write may fill
constexpr uint32_t kCommandBytes = 1792;
constexpr uint32_t kImageBytes = 65536;
constexpr uint32_t kFlexBytes = 2048;
constexpr uint8_t kDhcpCommand = 0x40;
constexpr uint16_t kDhcpDataOffset = 8;
constexpr uint32_t kCookieSignature = 'Z' | 'U' << 8 | 'O' << 16 | 'K' << 24;

uint32_t FirmwareModeField(GeldaHw* hw) { return (gelda_rd32(hw, kGeldaFwsm) >> 1) & 0x7; }

// The flex window is idle: up to 10 looks, 5 ms apart.
bool FlexIdle(GeldaHw* hw) {
  for (int i = 0; i < 10; ++i) {
    if ((gelda_rd32(hw, kGeldaManc) & kGeldaMancFlexBusy) == 0) return true;
    VekDelayMilliseconds(5);
  }
  return false;
}

}  // namespace

bool gelda_check_mng_mode_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  return FirmwareModeField(hw) == 3;
}

GeldaStatus gelda_mng_enable_host_if_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->mng_subsystem_valid) {
    GELDA_DEBUG("ARC subsystem not valid.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  if ((gelda_rd32(hw, kGeldaHicr) & kGeldaHicrEnable) == 0) {
    GELDA_DEBUG("GELDA_HOST_EN bit disabled.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  for (int i = 0; i < 10; ++i) {
    if ((gelda_rd32(hw, kGeldaHicr) & kGeldaHicrPending) == 0) return GELDA_SUCCESS;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("Previous command timeout failed .\n");
  return GELDA_ERR_HOST_INTERFACE_COMMAND;
}

uint8_t gelda_calculate_checksum(uint8_t* data, uint32_t length) {
  GELDA_ENTRY();
  if (data == nullptr) return 0;
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return static_cast<uint8_t>(0 - sum);
}

GeldaStatus gelda_mng_host_if_write_generic(GeldaHw* hw, uint8_t* data, uint16_t length,
                                            uint16_t offset, uint8_t* sum) {
  GELDA_ENTRY();
  if (length == 0 || static_cast<uint32_t>(offset) + length > kHostRamBytes) {
    return GELDA_ERR_PARAM;
  }
  uint32_t dword = offset / 4;
  uint32_t done = 0;
  // A dword the write starts inside keeps its leading bytes.
  uint32_t lead = offset & 3;
  if (lead != 0) {
    uint32_t value = gelda_rd32_array(hw, kGeldaHostRam, dword);
    for (uint32_t byte = lead; byte < 4 && done < length; ++byte, ++done) {
      value = (value & ~(0xFFu << (8 * byte))) | static_cast<uint32_t>(data[done]) << (8 * byte);
      *sum = static_cast<uint8_t>(*sum + data[done]);
    }
    gelda_wr32_array(hw, kGeldaHostRam, dword, value);
    ++dword;
  }
  // Whole dwords, then a last one filled up with zero bytes.
  while (done < length) {
    uint32_t value = 0;
    for (uint32_t byte = 0; byte < 4; ++byte) {
      uint8_t b = done < length ? data[done++] : 0;
      value |= static_cast<uint32_t>(b) << (8 * byte);
      *sum = static_cast<uint8_t>(*sum + b);
    }
    gelda_wr32_array(hw, kGeldaHostRam, dword, value);
    ++dword;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_mng_write_cmd_header_generic(GeldaHw* hw, GeldaHostMngCommandHeader* header) {
  GELDA_ENTRY();
  uint8_t bytes[8] = {header->command_id,
                      header->header_checksum,
                      static_cast<uint8_t>(header->reserved1),
                      static_cast<uint8_t>(header->reserved1 >> 8),
                      static_cast<uint8_t>(header->reserved2),
                      static_cast<uint8_t>(header->reserved2 >> 8),
                      static_cast<uint8_t>(header->command_length),
                      static_cast<uint8_t>(header->command_length >> 8)};
  header->header_checksum = gelda_calculate_checksum(bytes, sizeof(bytes));
  bytes[1] = header->header_checksum;
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t value = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    gelda_wr32_array(hw, kGeldaHostRam, i, value);
    gelda_flush(hw);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_mng_write_dhcp_info_generic(GeldaHw* hw, uint8_t* data, uint16_t length) {
  GELDA_ENTRY();
  GeldaHostMngCommandHeader header = {kDhcpCommand, 0, 0, 0, length};
  int result = gelda_mng_enable_host_if_generic(hw);
  if (result != GELDA_SUCCESS) return result;
  // The data's byte sum goes into the header's checksum field first.
  result =
      gelda_mng_host_if_write_generic(hw, data, length, kDhcpDataOffset, &header.header_checksum);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_mng_write_cmd_header_generic(hw, &header);
  if (result != GELDA_SUCCESS) return result;
  gelda_wr32(hw, kGeldaHicr, gelda_rd32(hw, kGeldaHicr) | kGeldaHicrPending);
  return GELDA_SUCCESS;
}

bool gelda_enable_tx_pkt_filtering_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->tx_filtering_enabled = true;
  bool filtering;
  if (!gelda_check_mng_mode(hw) || gelda_mng_enable_host_if_generic(hw) != GELDA_SUCCESS) {
    filtering = false;
  } else {
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t value = gelda_rd32_array(hw, kGeldaDhcpCookie, i);
      for (uint32_t byte = 0; byte < 4; ++byte) {
        hw->mng_cookie[4 * i + byte] = static_cast<uint8_t>(value >> (8 * byte));
      }
    }
    uint8_t stored = hw->mng_cookie[15];
    hw->mng_cookie[15] = 0;
    uint32_t signature = hw->mng_cookie[0] | hw->mng_cookie[1] << 8 | hw->mng_cookie[2] << 16 |
                         static_cast<uint32_t>(hw->mng_cookie[3]) << 24;
    bool valid = stored == gelda_calculate_checksum(hw->mng_cookie, sizeof(hw->mng_cookie)) &&
                 signature == kCookieSignature;
    // An invalid cookie leaves filtering on.
    filtering = valid ? (hw->mng_cookie[4] & 0x1) != 0 : true;
  }
  hw->tx_filtering_enabled = filtering;
  return filtering;
}

bool gelda_enable_mng_pass_thru(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->mng_fw_present) return false;
  uint32_t manc = gelda_rd32(hw, kGeldaManc);
  if ((manc & kGeldaMancReceiveTco) == 0) return false;
  if (hw->has_fw_mode_reg) {
    return (gelda_rd32(hw, kGeldaFunctionState) & kGeldaFunctionClockGated) == 0 &&
           FirmwareModeField(hw) == 2;
  }
  if (hw->mac_type == 16 || hw->mac_type == 17) {
    uint32_t state = gelda_rd32(hw, kGeldaFunctionState);
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, 0x0F, 1, &word);
    return result == GELDA_SUCCESS && (state & kGeldaFunctionClockGated) == 0 &&
           (word & 0x6000) == 0x4000;
  }
  return (manc & 0x3) == 1;
}

// A part without a manageability subsystem or firmware cannot run the
// command: that is reported, so that the caller does not take it as done.
GeldaStatus gelda_host_interface_command(GeldaHw* hw, uint32_t* buffer, uint32_t length) {
  GELDA_ENTRY();
  if (!hw->mng_subsystem_valid) {
    GELDA_DEBUG("Hardware doesn't support host interface command.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  if (!hw->mng_fw_present) {
    GELDA_DEBUG("Firmware is not present.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  if (buffer == nullptr || length == 0 || (length & 3) != 0 || length > kCommandBytes) {
    GELDA_DEBUG("Buffer length failure.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  uint32_t hicr = gelda_rd32(hw, kGeldaHicr);
  if ((hicr & kGeldaHicrEnable) == 0) {
    GELDA_DEBUG("GELDA_HOST_EN bit disabled.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  uint32_t dwords = length / 4;
  for (uint32_t i = 0; i < dwords; ++i) gelda_wr32_array(hw, kGeldaHostRam, i, buffer[i]);
  gelda_wr32(hw, kGeldaHicr, hicr | kGeldaHicrPending);
  for (int i = 0; i < 500; ++i) {
    hicr = gelda_rd32(hw, kGeldaHicr);
    if ((hicr & kGeldaHicrPending) == 0) {
      if ((hicr & kGeldaHicrStatusValid) == 0) break;
      for (uint32_t j = 0; j < dwords; ++j) buffer[j] = gelda_rd32_array(hw, kGeldaHostRam, j);
      return GELDA_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("Command has failed with no status valid.\n");
  return GELDA_ERR_HOST_INTERFACE_COMMAND;
}

// The image length is checked before any register is touched.
GeldaStatus gelda_load_firmware(GeldaHw* hw, uint32_t* image, uint32_t length) {
  GELDA_ENTRY();
  if (hw->mac_type <= GELDA_MAC_TYPE_GA15_LAST) {
    GELDA_DEBUG("Hardware doesn't support loading FW by the driver\n");
    return GELDA_ERR_CONFIG;
  }
  if (image == nullptr || length == 0 || (length & 3) != 0 || length > kImageBytes) {
    GELDA_DEBUG("Buffer length failure.\n");
    return GELDA_ERR_INVALID_ARGUMENT;
  }
  uint32_t hicr = gelda_rd32(hw, kGeldaHicr);
  if ((hicr & kGeldaHicrEnable) == 0) {
    GELDA_DEBUG("GELDA_HOST_EN bit disabled.\n");
    return GELDA_ERR_CONFIG;
  }
  if ((hicr & kGeldaHicrWindowEnable) == 0) {
    GELDA_DEBUG("GELDA_HICR_MEMORY_BASE_EN bit disabled.\n");
    return GELDA_ERR_CONFIG;
  }
  (void)gelda_rd32(hw, kGeldaFirmwareResetStatus);
  gelda_wr32(hw, kGeldaHicr, hicr | kGeldaHicrFirmwareReset);
  gelda_wr32(hw, kGeldaHicr, hicr | kGeldaHicrFirmwareReset | kGeldaHicrFirmwareResetHigh);
  gelda_flush(hw);
  bool reset = false;
  for (int i = 0; i < 1000 && !reset; ++i) {
    reset = (gelda_rd32(hw, kGeldaFirmwareResetStatus) & kGeldaFirmwareResetDone) != 0;
    if (!reset) VekDelayMilliseconds(1);
  }
  if (!reset) {
    GELDA_DEBUG("FW reset failed.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  bool ready = false;
  for (int i = 0; i < 500 && !ready; ++i) {
    uint32_t mode = gelda_rd32(hw, kGeldaFwsm);
    ready = (mode & kGeldaFwsmFirmwareValid) != 0 && ((mode >> 1) & 0x7) == 4;
    if (!ready) VekDelayMilliseconds(1);
  }
  if (!ready) {
    GELDA_DEBUG("FW reset failed.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  // The RAM is a window of 256 dwords onto the firmware's memory.
  for (uint32_t j = 0; j < length / 4; ++j) {
    if (j % 256 == 0) gelda_wr32(hw, kGeldaHostRamWindowBase, 0x10000 + (j / 256) * 1024);
    gelda_wr32_array(hw, kGeldaHostRam, j % 256, image[j]);
  }
  gelda_wr32(hw, kGeldaHicr, gelda_rd32(hw, kGeldaHicr) | kGeldaHicrPending);
  for (int i = 0; i < 500; ++i) {
    if ((gelda_rd32(hw, kGeldaHicr) & kGeldaHicrPending) == 0) return GELDA_SUCCESS;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("New FW did not start within timeout period.\n");
  return GELDA_ERR_HOST_INTERFACE_COMMAND;
}

// The flex window is reached byte by byte in the mapped register space
// itself, not through the adapter's register road.
GeldaStatus gelda_flex_write(GeldaHw* hw, uint32_t offset, uint8_t* data, uint32_t length) {
  GELDA_ENTRY();
  if (!hw->mng_fw_present) return GELDA_ERR_MAC_INIT;
  if (data == nullptr || length == 0 || static_cast<uint64_t>(offset) + length > kFlexBytes) {
    return GELDA_ERR_PARAM;
  }
  if ((gelda_rd32(hw, kGeldaManc) & kGeldaMancFlexAvailable) == 0)
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  for (uint32_t i = 0; i < length; ++i) {
    if (!FlexIdle(hw)) return GELDA_ERR_HOST_INTERFACE_COMMAND;
    VekWriteRegister8(hw->hw_addr + kGeldaHostRam + offset + i, data[i]);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_flex_read(GeldaHw* hw, uint32_t offset, uint8_t* data, uint32_t length) {
  GELDA_ENTRY();
  if (!hw->mng_fw_present) return GELDA_ERR_HOST_INTERFACE_COMMAND;
  if (!hw->mng_subsystem_valid) {
    GELDA_DEBUG("Flex Manageability registers and ARC subsystem not enabled.\n");
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  }
  if (data == nullptr || length == 0 || static_cast<uint64_t>(offset) + length > kFlexBytes) {
    return GELDA_ERR_PARAM;
  }
  if ((gelda_rd32(hw, kGeldaManc) & kGeldaMancFlexAvailable) == 0)
    return GELDA_ERR_HOST_INTERFACE_COMMAND;
  for (uint32_t i = 0; i < length; ++i) {
    // Each byte is read twice; the second read is the one taken.
    for (int pass = 0; pass < 2; ++pass) {
      if (!FlexIdle(hw)) return GELDA_ERR_HOST_INTERFACE_COMMAND;
      data[i] = VekReadRegister8(hw->hw_addr + kGeldaHostRam + offset + i);
    }
  }
  return GELDA_SUCCESS;
}
