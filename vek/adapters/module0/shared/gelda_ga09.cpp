// The ga09 group (hardware-code MAC types 13 to 17: ga09 and its second
// member, ga11, ga12, ga13): the filler, the MAC and NVM parameters, the
// three hardware semaphores (SMBI and the driver bit of 0x5B50, the
// interface ownership bit of 0xF00), the word fix-ups and the EEPROM write
// register, the checksum with its flash commit, the locally administered
// address and the NVM's LED and manageability answers.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint16_t kWordLedSettings = 0x04;
constexpr uint16_t kWordManageability = 0x0F;
constexpr uint16_t kWordChecksumFix = 0x10;
constexpr uint16_t kWordFlashChecksum = 0x23;

constexpr uint32_t kSmbiLookLimit = 3;  // time-outs after which one look suffices
constexpr int kOwnershipAttempts = 10;
constexpr uint32_t kCommitWaitMs = 2000;

bool IsGa09Pair(const GeldaHw* hw) { return hw->mac_type == 13 || hw->mac_type == 14; }
bool IsGa11On(const GeldaHw* hw) { return hw->mac_type >= 15 && hw->mac_type <= 17; }
bool IsGa12On(const GeldaHw* hw) { return hw->mac_type == 16 || hw->mac_type == 17; }

enum class Media { kCopper, kFiber, kSerdes };

Media MediaOf(uint16_t device) {
  switch (gelda_device_media(device)) {
    case GELDA_MEDIA_FIBER:
      return Media::kFiber;
    case GELDA_MEDIA_SERDES:
      return Media::kSerdes;
    default:
      return Media::kCopper;
  }
}

// Waits up to ms for bit 19 of the NVM control register to fall.
bool FlashUpdateDone(GeldaHw* hw) {
  for (uint32_t i = 0; i < kCommitWaitMs; ++i) {
    if ((gelda_rd32(hw, kGeldaEecd) & kGeldaEecdFlashUpdate) == 0) return true;
    VekDelayMilliseconds(1);
  }
  return (gelda_rd32(hw, kGeldaEecd) & kGeldaEecdFlashUpdate) == 0;
}

}  // namespace

void gelda_init_function_pointers_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_ga09;
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga09;
  hw->phy_ops.init_params = gelda_init_phy_params_ga09;
}

GeldaStatus gelda_init_mac_params_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_FPGA_BOARD)) hw->fpga_board = true;
  GeldaMacOps& mac = hw->mac_ops;
  switch (MediaOf(hw->device_id)) {
    case Media::kFiber:
      hw->media_type = GELDA_MEDIA_FIBER;
      mac.setup_media_link = gelda_setup_fiber_serdes_link_ga09;
      mac.check_for_link = gelda_check_for_fiber_link_generic;
      mac.get_link_up_info = gelda_get_speed_and_duplex_fiber_serdes_generic;
      break;
    case Media::kSerdes:
      hw->media_type = GELDA_MEDIA_SERDES;
      mac.setup_media_link = gelda_setup_fiber_serdes_link_ga09;
      mac.check_for_link = gelda_check_for_serdes_link_ga09;
      mac.get_link_up_info = gelda_get_speed_and_duplex_fiber_serdes_generic;
      break;
    case Media::kCopper:
      hw->media_type = GELDA_MEDIA_COPPER;
      mac.setup_media_link = gelda_setup_copper_link_ga09;
      mac.check_for_link = gelda_check_for_copper_link_generic;
      mac.get_link_up_info = gelda_get_speed_and_duplex_copper_generic;
      break;
  }
  hw->mc_table_size = 128;
  hw->rar_count = 15;
  hw->mng_fw_present = true;
  hw->adaptive_ifs_enabled = true;
  mac.get_bus_info = gelda_get_bus_info_pcie_generic;
  mac.reset_hw = gelda_reset_hw_ga09;
  mac.init_hw = gelda_init_hw_ga09;
  mac.setup_link = gelda_setup_link_ga09;
  mac.update_mc_addr_list = gelda_update_mc_addr_list_generic;
  mac.write_vfta = gelda_write_vfta_generic;
  mac.clear_vfta = gelda_clear_vfta_ga09;
  mac.read_mac_addr = gelda_read_mac_addr_ga09;
  mac.clear_hw_cntrs = gelda_clear_hw_cntrs_ga09;
  mac.id_led_init = gelda_id_led_init_generic;
  mac.setup_led = gelda_setup_led_generic;
  mac.cleanup_led = gelda_cleanup_led_generic;
  mac.led_off = gelda_led_off_generic;
  if (IsGa11On(hw)) mac.set_lan_id = gelda_set_lan_id_single_port;
  if (IsGa12On(hw)) {
    mac.check_mng_mode = gelda_check_mng_mode_ga12;
    mac.led_on = gelda_led_on_ga12;
  } else {
    mac.check_mng_mode = gelda_check_mng_mode_generic;
    mac.led_on = gelda_led_on_generic;
    mac.blink_led = gelda_blink_led_generic;
  }

  if (hw->mac_type == 15) {
    hw->has_fw_mode_reg = true;
    hw->mng_subsystem_valid = (gelda_rd32(hw, kGeldaFwsm) & 0xE) != 0;
  } else if (!IsGa12On(hw)) {
    hw->has_fw_mode_reg = true;
  }

  // A stale SMBI is cleared once; on the ga09 pair 0x5B58 remembers it
  // across set-ups.
  if (IsGa09Pair(hw)) {
    uint32_t swsm2 = gelda_rd32(hw, kGeldaSwsm2);
    if ((swsm2 & kGeldaSwsm2SmbiCleared) != 0) {
      hw->dev_spec.ga09.smbi_timeout_count = 0;
      return GELDA_SUCCESS;
    }
    gelda_wr32(hw, kGeldaSwsm2, swsm2 | kGeldaSwsm2SmbiCleared);
  }
  uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
  if ((swsm & kGeldaSwsmSmbi) != 0) GELDA_DEBUG("Please update your ga09 Kroven\n");
  gelda_wr32(hw, kGeldaSwsm, swsm & ~kGeldaSwsmSmbi);
  hw->dev_spec.ga09.smbi_timeout_count = 0;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  hw->nvm_opcode_bits = 8;
  hw->nvm_delay_us = 1;
  bool large = hw->nvm_override == 2 || (hw->nvm_override != 1 && (eecd & kGeldaEecdLargeSpi) != 0);
  hw->nvm_page_size = large ? 32 : 8;
  hw->nvm_address_bits = large ? 16 : 8;
  if (IsGa11On(hw) && (eecd & kGeldaEecdFlashNvm) == kGeldaEecdFlashNvm) {
    hw->nvm_type = GELDA_NVM_FLASH_HW;
    hw->nvm_word_size = 2048;
    gelda_wr32(hw, kGeldaEecd, eecd & ~kGeldaEecdSecondBank);
  } else {
    hw->nvm_type = GELDA_NVM_EEPROM_SPI;
    uint32_t size = ((eecd & kGeldaEecdSizeMask) >> kGeldaEecdSizeShift) + 6;
    hw->nvm_word_size = static_cast<uint16_t>(1u << (size > 14 ? 14 : size));
  }
  GeldaNvmOps& nvm = hw->nvm_ops;
  if (IsGa12On(hw)) {
    nvm.acquire = gelda_get_hw_semaphore_ga12;
    nvm.release = gelda_put_hw_semaphore_ga12;
  } else {
    nvm.acquire = gelda_acquire_nvm_ga09;
    nvm.release = gelda_release_nvm_ga09;
  }
  nvm.read = gelda_read_nvm_eerd;
  nvm.write = gelda_write_nvm_ga09;
  nvm.validate = gelda_validate_nvm_checksum_ga09;
  nvm.update = gelda_update_nvm_checksum_ga09;
  nvm.valid_led_default = gelda_valid_led_default_ga09;
  return GELDA_SUCCESS;
}

// The driver's NVM/PHY semaphore of types 13-15: SMBI first (firmware's),
// then the driver bit. The attempt count grows with the NVM.
GeldaStatus gelda_get_hw_semaphore_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  Ga09Spec& conf = hw->dev_spec.ga09;
  uint32_t attempts = static_cast<uint32_t>(hw->nvm_word_size) + 1;
  uint32_t looks = conf.smbi_timeout_count < kSmbiLookLimit ? attempts : 1;
  bool clear = false;
  for (uint32_t i = 0; i < looks; ++i) {
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    if ((swsm & kGeldaSwsmSmbi) == 0) {
      clear = true;
      break;
    }
    if (gelda_all_ones(swsm)) break;
    if (i + 1 < looks) VekDelayMicroseconds(50);
  }
  if (!clear) {
    GELDA_DEBUG("Driver can't access device - SMBI bit is set.\n");
    ++conf.smbi_timeout_count;
  }
  for (uint32_t i = 0; i < attempts; ++i) {
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    gelda_wr32(hw, kGeldaSwsm, swsm | kGeldaSwsmSwesmbi);
    swsm = gelda_rd32(hw, kGeldaSwsm);
    if (gelda_bits_set(swsm, kGeldaSwsmSwesmbi)) return GELDA_SUCCESS;
    if (gelda_all_ones(swsm)) break;
    // A bit written that reads back 0 at the first attempt may be a removed
    // device's: configuration space is asked once.
    if (i == 0 && swsm == 0 && _VekConfirmAdapterGone(hw->adapter)) break;
    VekDelayMicroseconds(50);
  }
  gelda_put_hw_semaphore_ga09(hw);
  GELDA_DEBUG("Driver can't access the NVM\n");
  return GELDA_ERR_NVM;
}

void gelda_put_hw_semaphore_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaSwsm, gelda_rd32(hw, kGeldaSwsm) & ~(kGeldaSwsmSmbi | kGeldaSwsmSwesmbi));
}

GeldaStatus gelda_get_hw_semaphore_ga11(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t value = gelda_rd32(hw, kGeldaExtcnfCtrl);
  for (int i = 0; i < kOwnershipAttempts; ++i) {
    gelda_wr32(hw, kGeldaExtcnfCtrl, value | kGeldaExtcnfCtrlSwflag);
    value = gelda_rd32(hw, kGeldaExtcnfCtrl);
    if (gelda_bits_set(value, kGeldaExtcnfCtrlSwflag)) return GELDA_SUCCESS;
    VekDelayMilliseconds(2);
  }
  gelda_put_hw_semaphore_ga11(hw);
  GELDA_DEBUG("Driver can't access the PHY\n");
  return GELDA_ERR_PHY;
}

void gelda_put_hw_semaphore_ga11(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaExtcnfCtrl, gelda_rd32(hw, kGeldaExtcnfCtrl) & ~kGeldaExtcnfCtrlSwflag);
}

// The operating system's mutex hooks are not used: the ownership bit alone
// serialises.
GeldaStatus gelda_get_hw_semaphore_ga12(GeldaHw* hw) {
  GELDA_ENTRY();
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex acquire, we ignore");
  int result = gelda_get_hw_semaphore_ga11(hw);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");
  }
  return result;
}

void gelda_put_hw_semaphore_ga12(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_put_hw_semaphore_ga11(hw);
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");
}

GeldaStatus gelda_acquire_nvm_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_get_hw_semaphore_ga09(hw);
  if (result != GELDA_SUCCESS || hw->mac_type == 15) return result;
  result = gelda_acquire_nvm_generic(hw);
  if (result != GELDA_SUCCESS) gelda_put_hw_semaphore_ga09(hw);
  return result;
}

void gelda_release_nvm_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_nvm_generic(hw);
  gelda_put_hw_semaphore_ga09(hw);
}

// Words the controller needs in a given form, whatever an image says. The
// caller's buffer is changed in place.
void gelda_validate_nvm_bits_ga09(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  for (uint32_t i = 0; i < count; ++i) {
    switch (offset + i) {
      case 0x19:
        data[i] |= 1u << 12;
        break;
      case 0x1B:
        data[i] &= static_cast<uint16_t>(hw->mac_type == 16 ? ~(1u << 6) : ~0x3C0u);
        break;
      case 0x4A:
        if (IsGa11On(hw) && hw->nvm_type == GELDA_NVM_FLASH_HW) data[i] &= ~(1u << 5);
        break;
      default:
        break;
    }
  }
}

GeldaStatus gelda_write_nvm_ga09(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  gelda_validate_nvm_bits_ga09(hw, offset, count, data);
  if (IsGa09Pair(hw)) return gelda_write_nvm_spi(hw, offset, count, data);
  if (IsGa11On(hw)) return gelda_write_nvm_eewr_ga09(hw, offset, count, data);
  return GELDA_ERR_NVM;
}

GeldaStatus gelda_write_nvm_eewr_ga09(GeldaHw* hw, uint16_t offset, uint16_t count,
                                      uint16_t* data) {
  GELDA_ENTRY();
  if (offset >= hw->nvm_word_size || count > hw->nvm_word_size - offset || count == 0) {
    GELDA_DEBUG("nvm parameter(s) out of bounds\n");
    return GELDA_ERR_NVM;
  }
  int result = GELDA_SUCCESS;
  for (uint32_t i = 0; i < count; ++i) {
    result = gelda_poll_eerd_eewr_done(hw, true);
    if (result != GELDA_SUCCESS) return result;
    gelda_wr32(hw, kGeldaEewr,
               static_cast<uint32_t>(data[i]) << 16 | (offset + i) << 2 | kGeldaEewrStart);
    result = gelda_poll_eerd_eewr_done(hw, true);
    if (result != GELDA_SUCCESS) return result;
  }
  return result;
}

// A flash-based NVM whose word 0x23 lacks bit 15 carries a checksum the
// controller will not accept: set the bit and commit a new checksum.
GeldaStatus gelda_fix_nvm_checksum_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->nvm_type != GELDA_NVM_FLASH_HW) return GELDA_SUCCESS;
  uint16_t word = 0;
  int result = hw->nvm_ops.read(hw, kWordChecksumFix, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  if ((word & (1u << 4)) != 0) return GELDA_SUCCESS;
  result = hw->nvm_ops.read(hw, kWordFlashChecksum, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  if ((word & 0x8000) != 0) return GELDA_SUCCESS;
  word |= 0x8000;
  result = hw->nvm_ops.write(hw, kWordFlashChecksum, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  return hw->nvm_ops.update(hw);
}

GeldaStatus gelda_validate_nvm_checksum_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->nvm_type == GELDA_NVM_FLASH_HW) (void)gelda_fix_nvm_checksum_ga09(hw);
  return gelda_validate_nvm_checksum_generic(hw);
}

GeldaStatus gelda_update_nvm_checksum_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_update_nvm_checksum_generic(hw);
  if (result != GELDA_SUCCESS || hw->nvm_type != GELDA_NVM_FLASH_HW) return result;
  if (!FlashUpdateDone(hw)) return GELDA_ERR_NVM;
  if (((gelda_rd32(hw, kGeldaFlop) >> 8) & 0xFF) == 0xDB) {
    gelda_wr32(hw, kGeldaHicr, 0x40);
    gelda_flush(hw);
    gelda_wr32(hw, kGeldaHicr, 0x80);
  }
  gelda_wr32(hw, kGeldaEecd, gelda_rd32(hw, kGeldaEecd) | kGeldaEecdFlashUpdate);
  if (!FlashUpdateDone(hw)) return GELDA_ERR_NVM;
  return result;
}

void gelda_set_laa_state_ga09(GeldaHw* hw, bool state) {
  GELDA_ENTRY();
  if (hw->mac_type != 13) return;
  hw->dev_spec.ga09.laa_is_present = state;
  // Nothing to report to: the state is kept and the entry written as far as it goes.
  if (state) (void)gelda_rar_set(hw, hw->mac_addr, hw->rar_count - 1u);
}

bool gelda_get_laa_state_ga09(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->mac_type == 13 && hw->dev_spec.ga09.laa_is_present;
}

GeldaStatus gelda_valid_led_default_ga09(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  if (hw->nvm_ops.read(hw, kWordLedSettings, 1, data) != GELDA_SUCCESS) *data = 0xFFFF;
  if (IsGa11On(hw)) {
    if (*data == 0xF746) *data = 0x1811;
  } else if (*data == 0x0000 || *data == 0xFFFF) {
    *data = 0x8911;
  }
  return GELDA_SUCCESS;
}

bool gelda_check_mng_mode_ga12(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  if (hw->nvm_ops.read(hw, kWordManageability, 1, &word) != GELDA_SUCCESS) return false;
  return (word & 0x6000) != 0;
}
