// The ga15 family (hardware-code MAC types 27 to 31: ga15 to ga19; the
// ga20 to ga22 fillers start from it): the filler, the MAC and NVM
// parameters, the per-port NVM sections with their checksums, the
// protected-block tables, the ID LED default and the software/firmware sync
// that shares the NVM, the PHYs and the I2C bus with the firmware.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr int kSyncAttempts = 200;
constexpr uint16_t kSectionWords = 64;
const uint16_t kSections[] = {0x000, 0x080, 0x0C0, 0x100};

GeldaProtectedBlock Row(uint32_t offset, uint32_t type, bool pointer, uint32_t size,
                        uint16_t mask) {
  GeldaProtectedBlock row = {};
  row.word_offset = offset;
  row.block_type = type;
  row.is_pointer = pointer ? 1 : 0;
  row.size_words = size;
  row.merge_mask = mask;
  return row;
}

GeldaStatus ChecksumsOfAllSections(GeldaHw* hw, GeldaStatus (*each)(GeldaHw*, uint16_t)) {
  for (uint16_t section : kSections) {
    int result = each(hw, section);
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

}  // namespace

void gelda_init_function_pointers_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga15;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga15;
  hw->phy_ops.init_params = gelda_init_phy_params_ga15;
  hw->mbx_ops.init_params = gelda_init_mbx_params_pf;
}

GeldaStatus gelda_init_mac_params_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  (void)gelda_get_media_type_ga15(hw);
  uint32_t type = hw->mac_type;
  hw->mc_table_size = 128;
  hw->uc_table_size = type == 27 ? 0 : 128;
  hw->rar_count = type == 27 ? 16 : type <= 29 ? 24 : type <= 31 ? 32 : 16;
  if (type >= 30 && type <= 34) hw->dev_spec.ga15.eee_disable = false;
  if (type >= 32 && type <= 34) hw->dev_spec.ga15.clear_semaphore_once = true;
  hw->mng_fw_present = true;
  hw->has_fw_mode_reg = true;
  hw->mng_subsystem_valid = (gelda_rd32(hw, kGeldaFwsm) & 0xE) != 0;

  GeldaMacOps& mac = hw->mac_ops;
  mac.get_bus_info = gelda_get_bus_info_pcie_generic;
  mac.reset_hw = type <= 28 ? gelda_reset_hw_ga15 : gelda_reset_hw_ga17;
  if (type == 32 || type == 33) {
    mac.init_hw = gelda_init_hw_ga20;
  } else if (type == 34) {
    mac.init_hw = gelda_init_hw_ga22;
  } else {
    mac.init_hw = gelda_init_hw_ga15;
  }
  mac.setup_link = gelda_setup_link_generic;
  mac.setup_media_link = hw->media_type == GELDA_MEDIA_COPPER ? gelda_setup_copper_link_ga15
                                                              : gelda_setup_serdes_link_ga15;
  mac.shutdown_serdes = gelda_shutdown_serdes_link_ga15;
  mac.power_up_serdes = gelda_power_up_serdes_link_ga15;
  mac.check_for_link = gelda_check_for_link_ga15;
  mac.read_mac_addr = gelda_read_mac_addr_ga15;
  mac.config_collision_dist = gelda_config_collision_dist_ga15;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  if (type == 30 || type == 31) {
    mac.write_vfta = gelda_write_vfta_ga18;
    mac.clear_vfta = gelda_clear_vfta_ga18;
  } else {
    mac.write_vfta = gelda_write_vfta_generic;
    mac.clear_vfta = gelda_clear_vfta_generic;
  }
  if (type > 28) mac.validate_mdi_setting = gelda_validate_mdi_setting_crossover_generic;
  mac.id_led_init = gelda_id_led_init_generic;
  mac.blink_led = gelda_blink_led_generic;
  mac.setup_led = gelda_setup_led_generic;
  mac.cleanup_led = gelda_cleanup_led_generic;
  mac.led_on = gelda_led_on_generic;
  mac.led_off = gelda_led_off_generic;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga15;
  mac.get_link_up_info = gelda_get_link_up_info_ga15;
  mac.get_thermal_sensor_data = gelda_get_thermal_sensor_data_generic;
  mac.init_thermal_sensor_thresh = gelda_init_thermal_sensor_thresh_generic;
  if (type > 31) {
    mac.acquire_swfw_sync = gelda_acquire_swfw_sync_ga20;
    mac.release_swfw_sync = gelda_release_swfw_sync_ga20;
  } else {
    mac.acquire_swfw_sync = gelda_acquire_swfw_sync_ga15;
    mac.release_swfw_sync = gelda_release_swfw_sync_ga15;
  }
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_FPGA_BOARD)) hw->fpga_board = true;
  if (mac.set_lan_id != nullptr) mac.set_lan_id(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  uint32_t size = ((eecd >> 11) & 0xF) + 6;
  hw->nvm_word_size = static_cast<uint16_t>(1u << (size > 15 ? 15 : size));
  GeldaNvmOps& nvm = hw->nvm_ops;
  if (hw->mac_type > 31) {
    hw->nvm_type = GELDA_NVM_FLASH_HW;
  } else {
    hw->nvm_type = GELDA_NVM_EEPROM_SPI;
    hw->nvm_opcode_bits = 8;
    hw->nvm_delay_us = 1;
    bool large =
        hw->nvm_override == 2 || (hw->nvm_override != 1 && (eecd & kGeldaEecdLargeSpi) != 0);
    hw->nvm_page_size = large ? 32 : 8;
    hw->nvm_address_bits = large ? 16 : 8;
    if (hw->nvm_word_size == 32768) hw->nvm_page_size = 128;
  }
  nvm.acquire = gelda_acquire_nvm_ga15;
  nvm.release = gelda_release_nvm_ga15;
  nvm.read = hw->nvm_word_size == 32768 ? gelda_read_nvm_spi : gelda_read_nvm_eerd;
  nvm.write = gelda_write_nvm_spi;
  switch (hw->mac_type) {
    case 29:
      nvm.validate = gelda_validate_nvm_checksum_ga17;
      nvm.update = gelda_update_nvm_checksum_ga17;
      break;
    case 30:
    case 31:
      nvm.validate = gelda_validate_nvm_checksum_ga18;
      nvm.update = gelda_update_nvm_checksum_ga18;
      break;
    default:
      nvm.validate = gelda_validate_nvm_checksum_generic;
      nvm.update = gelda_update_nvm_checksum_generic;
      break;
  }
  nvm.valid_led_default = gelda_valid_led_default_ga15;
  if (hw->mac_type == 28) {
    nvm.get_protected_blocks = gelda_get_protected_blocks_ga16;
  } else if (hw->mac_type >= 29 && hw->mac_type <= 31) {
    nvm.get_protected_blocks = gelda_get_protected_blocks_ga17;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_update_nvm_checksum_with_offset(GeldaHw* hw, uint16_t offset) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  for (uint16_t i = 0; i < kSectionWords - 1; ++i) {
    uint16_t word = 0;
    int result = hw->nvm_ops.read(hw, static_cast<uint16_t>(offset + i), 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error while updating checksum.\n");
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  uint16_t checksum = static_cast<uint16_t>(kGeldaNvmChecksumSum - sum);
  int result =
      hw->nvm_ops.write(hw, static_cast<uint16_t>(offset + kSectionWords - 1), 1, &checksum);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("NVM Write Error while updating checksum.\n");
  return result;
}

GeldaStatus gelda_validate_nvm_checksum_with_offset(GeldaHw* hw, uint16_t offset) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  for (uint16_t i = 0; i < kSectionWords; ++i) {
    uint16_t word = 0;
    int result = hw->nvm_ops.read(hw, static_cast<uint16_t>(offset + i), 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  if (sum != kGeldaNvmChecksumSum) {
    GELDA_DEBUG("NVM Checksum Invalid\n");
    return GELDA_ERR_NVM;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_update_nvm_checksum_ga18(GeldaHw* hw) {
  GELDA_ENTRY();
  return ChecksumsOfAllSections(hw, gelda_update_nvm_checksum_with_offset);
}

GeldaStatus gelda_validate_nvm_checksum_ga18(GeldaHw* hw) {
  GELDA_ENTRY();
  return ChecksumsOfAllSections(hw, gelda_validate_nvm_checksum_with_offset);
}

// Word 3 bit 15 tells whether all four sections carry checksums.
GeldaStatus gelda_update_nvm_checksum_ga17(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  int result = hw->nvm_ops.read(hw, 3, 1, &word);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error while updating checksum compatibility bit.\n");
    return result;
  }
  if ((word & 0x8000) == 0) {
    word |= 0x8000;
    result = hw->nvm_ops.write(hw, 3, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Write Error while updating checksum compatibility bit.\n");
      return result;
    }
  }
  return ChecksumsOfAllSections(hw, gelda_update_nvm_checksum_with_offset);
}

GeldaStatus gelda_validate_nvm_checksum_ga17(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  int result = hw->nvm_ops.read(hw, 3, 1, &word);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if ((word & 0x8000) == 0) return gelda_validate_nvm_checksum_with_offset(hw, 0);
  return ChecksumsOfAllSections(hw, gelda_validate_nvm_checksum_with_offset);
}

GeldaStatus gelda_valid_led_default_ga15(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  int result = hw->nvm_ops.read(hw, 4, 1, data);
  if (result != GELDA_SUCCESS || *data == 0x0000 || *data == 0xFFFF) {
    *data = hw->media_type == GELDA_MEDIA_SERDES ? 0x1118 : 0x8911;
  }
  return result;
}

GeldaStatus gelda_acquire_swfw_sync_ga15(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_generic,
                                        __func__);
}

void gelda_release_swfw_sync_ga15(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_generic, __func__);
}

GeldaStatus gelda_acquire_nvm_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_acquire_swfw_sync_ga15(hw, kGeldaSwFwSyncNvm);
  if (result != GELDA_SUCCESS) return result;
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  if (hw->mac_type == 30 && (eecd & (7u << 15)) != 0) {
    gelda_wr32(hw, kGeldaEecd, eecd | 1u << 18);
    GELDA_DEBUG("Nvm bit banging access error detected and cleared.\n");
  } else if (hw->mac_type == 29 && (eecd & (1u << 15)) != 0) {
    gelda_wr32(hw, kGeldaEecd, eecd | 1u << 15);
    GELDA_DEBUG("Nvm bit banging access error detected and cleared.\n");
  }
  result = gelda_acquire_nvm_generic(hw);
  if (result != GELDA_SUCCESS) gelda_release_swfw_sync_ga15(hw, kGeldaSwFwSyncNvm);
  return result;
}

void gelda_release_nvm_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_nvm_generic(hw);
  gelda_release_swfw_sync_ga15(hw, kGeldaSwFwSyncNvm);
}

GeldaStatus gelda_get_protected_blocks_ga16(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                            uint16_t* count, uint32_t type_mask, uint16_t* image,
                                            uint32_t image_size) {
  GELDA_ENTRY();
  if (count == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  GeldaProtectedBlock table[] = {
      Row(0x000, 0x0001, false, 3, 0xFFFF), Row(0x014, 0x0008, false, 1, 0x0480),
      Row(0x024, 0x0008, false, 1, 0x0480), Row(0x030, 0x0040, false, 7, 0xFFFF),
      Row(0x038, 0x0040, false, 4, 0xFFFF), Row(0x037, 0x0002, true, 3, 0xFFFF),
      Row(0x03D, 0x0080, true, 0, 0xFFFF),  Row(0x014, 0x0100, false, 1, 0x2000),
      Row(0x024, 0x0100, false, 1, 0x2000), Row(0x00F, 0x0100, false, 1, 0x0700),
      Row(0x03C, 0x1000, true, 0, 0xFFFF),
  };
  return gelda_get_protected_blocks_from_table(hw, table, 11, blocks, count, type_mask, image,
                                               image_size);
}

GeldaStatus gelda_get_protected_blocks_ga17(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                            uint16_t* count, uint32_t type_mask, uint16_t* image,
                                            uint32_t image_size) {
  GELDA_ENTRY();
  if (count == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  GeldaProtectedBlock table[] = {
      Row(0x000, 0x0001, false, 3, 0xFFFF), Row(0x080, 0x0001, false, 3, 0xFFFF),
      Row(0x0C0, 0x0001, false, 3, 0xFFFF), Row(0x100, 0x0001, false, 3, 0xFFFF),
      Row(0x024, 0x0008, false, 1, 0x0480), Row(0x0A4, 0x0008, false, 1, 0x0480),
      Row(0x0E4, 0x0008, false, 1, 0x0480), Row(0x124, 0x0008, false, 1, 0x0480),
      Row(0x030, 0x0040, false, 7, 0xFFFF), Row(0x038, 0x0040, false, 4, 0xFFFF),
      Row(0x037, 0x0002, true, 12, 0xFFFF), Row(0x03D, 0x0080, true, 0, 0xFFFF),
      Row(0x00F, 0x0100, false, 1, 0x0720), Row(0x03C, 0x1000, true, 0, 0xFFFF),
  };
  return gelda_get_protected_blocks_from_table(hw, table, 14, blocks, count, type_mask, image,
                                               image_size);
}
