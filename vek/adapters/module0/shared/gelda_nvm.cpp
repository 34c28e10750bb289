// Generic NVM access: word reads through the EEPROM read register, the
// EEPROM interface's request and grant, Microwire and SPI EEPROMs driven
// bit by bit through the EEPROM control register, the reload, the permanent
// MAC address and the checksum of words 0x00-0x3F.

#include "vek/adapters/module0/shared/gelda_hw.h"

namespace {

constexpr uint32_t kEecd = 0x10;
constexpr uint32_t kEecdSk = 1u << 0;  // clock
constexpr uint32_t kEecdCs = 1u << 1;  // chip select
constexpr uint32_t kEecdDi = 1u << 2;  // data to the EEPROM
constexpr uint32_t kEecdDo = 1u << 3;  // data from the EEPROM
constexpr uint32_t kEecdRequest = 1u << 6;
constexpr uint32_t kEecdGrant = 1u << 7;
constexpr uint32_t kEerd = 0x14;
constexpr uint32_t kEewr = 0x102C;
constexpr uint32_t kEerdStart = 1u << 0;
constexpr uint32_t kEerdDone = 1u << 1;
constexpr uint32_t kCtrlExt = 0x18;
constexpr uint32_t kCtrlExtEeReload = 1u << 13;

constexpr uint16_t kMicrowireRead = 0x6;
constexpr uint16_t kMicrowireWrite = 0x5;
constexpr uint16_t kMicrowireEraseWriteEnable = 0x13;
constexpr uint16_t kMicrowireEraseWriteDisable = 0x10;
constexpr uint16_t kSpiRead = 0x03;
constexpr uint16_t kSpiWrite = 0x02;
constexpr uint16_t kSpiA8 = 0x08;  // the ninth address bit of 8-bit parts
constexpr uint16_t kSpiWriteEnable = 0x06;
constexpr uint16_t kSpiReadStatus = 0x05;
constexpr uint16_t kSpiStatusBusy = 0x01;

constexpr uint16_t kChecksumWord = 0x3F;
constexpr uint16_t kChecksumSum = 0xBABA;

bool IsSpi(const GeldaHw* hw) { return hw->nvm_type == GELDA_NVM_EEPROM_SPI; }

bool OutOfBounds(GeldaHw* hw, uint16_t offset, uint16_t count, const char* caller) {
  if (offset >= hw->nvm_word_size || count > hw->nvm_word_size - offset || count == 0) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: nvm parameter(s) out of bounds\n", caller);
    return true;
  }
  return false;
}

// A write of the EEPROM control register, settled and held for one
// half-period of the clock.
void WriteEecdHeld(GeldaHw* hw, uint32_t eecd) {
  gelda_wr32(hw, kEecd, eecd);
  gelda_flush(hw);
  VekDelayMicroseconds(hw->nvm_delay_us);
}

uint16_t SwapBytes(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

GeldaStatus AcquireSlot(GeldaHw* hw) {
  return hw->nvm_ops.acquire != nullptr ? hw->nvm_ops.acquire(hw) : GELDA_SUCCESS;
}

void ReleaseSlot(GeldaHw* hw) {
  if (hw->nvm_ops.release != nullptr) hw->nvm_ops.release(hw);
}

}  // namespace

GeldaStatus gelda_poll_eerd_eewr_done(GeldaHw* hw, bool write) {
  GELDA_ENTRY();
  uint32_t reg = write ? kEewr : kEerd;
  bool asked = false;
  for (int i = 0; i < 100000; ++i) {
    uint32_t value = gelda_rd32(hw, reg);
    if (gelda_bits_set(value, kEerdDone)) return GELDA_SUCCESS;
    if (gelda_all_ones(value)) break;
    // A register that reads 0 may be a removed device's (a machine
    // emulator's): configuration space is asked once, not waited on.
    if (value == 0 && !asked) {
      asked = true;
      if (_VekConfirmAdapterGone(hw->adapter)) break;
    }
    VekDelayMicroseconds(5);
  }
  return GELDA_ERR_NVM;
}

GeldaStatus gelda_read_nvm_eerd(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  for (uint32_t i = 0; i < count; ++i) {
    gelda_wr32(hw, kEerd, ((offset + i) << 2) | kEerdStart);
    int result = gelda_poll_eerd_eewr_done(hw, false);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM read error: %d\n", result);
      return result;
    }
    words[i] = static_cast<uint16_t>(gelda_rd32(hw, kEerd) >> 16);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_acquire_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kEecd);
  gelda_wr32(hw, kEecd, eecd | kEecdRequest);
  eecd = gelda_rd32(hw, kEecd);
  for (int i = 0; i < 1000 && !gelda_all_ones(eecd); ++i) {
    if (gelda_bits_set(eecd, kEecdGrant)) return GELDA_SUCCESS;
    VekDelayMicroseconds(5);
    eecd = gelda_rd32(hw, kEecd);
  }
  gelda_wr32(hw, kEecd, eecd & ~kEecdRequest);
  GELDA_DEBUG("Could not acquire NVM grant\n");
  return GELDA_ERR_NVM;
}

void gelda_release_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_stop_nvm(hw);
  gelda_wr32(hw, kEecd, gelda_rd32(hw, kEecd) & ~kEecdRequest);
}

void gelda_raise_eec_clk(GeldaHw* hw, uint32_t* eecd) {
  *eecd |= kEecdSk;
  WriteEecdHeld(hw, *eecd);
}

void gelda_lower_eec_clk(GeldaHw* hw, uint32_t* eecd) {
  *eecd &= ~kEecdSk;
  WriteEecdHeld(hw, *eecd);
}

void gelda_shift_out_eec_bits(GeldaHw* hw, uint16_t data, uint16_t count) {
  uint32_t eecd = gelda_rd32(hw, kEecd);
  if (IsSpi(hw)) {
    eecd |= kEecdDo;
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~kEecdDo;
  }
  for (uint32_t mask = count == 0 ? 0 : 1u << (count - 1); mask != 0; mask >>= 1) {
    if ((data & mask) != 0) {
      eecd |= kEecdDi;
    } else {
      eecd &= ~kEecdDi;
    }
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
  eecd &= ~kEecdDi;
  gelda_wr32(hw, kEecd, eecd);
}

uint16_t gelda_shift_in_eec_bits(GeldaHw* hw, uint16_t count) {
  uint32_t eecd = gelda_rd32(hw, kEecd) & ~(kEecdDo | kEecdDi);
  uint16_t data = 0;
  bool silent = false;
  for (uint16_t i = 0; i < count; ++i) {
    data = static_cast<uint16_t>(data << 1);
    gelda_raise_eec_clk(hw, &eecd);
    uint32_t pins = gelda_rd32(hw, kEecd);
    // With the clock just raised EECD never reads 0 from a working
    // controller; a removed one (a machine emulator's) reads 0 throughout.
    silent = silent || pins == 0;
    eecd = pins & ~kEecdDi;
    if ((eecd & kEecdDo) != 0) data |= 1;
    gelda_lower_eec_clk(hw, &eecd);
  }
  // Configuration space tells (the record is marked when the device went,
  // and the call answers for it).
  if (silent) (void)_VekConfirmAdapterGone(hw->adapter);
  return data;
}

void gelda_standby_nvm(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kEecd);
  if (IsSpi(hw)) {
    WriteEecdHeld(hw, eecd | kEecdCs);
    WriteEecdHeld(hw, eecd & ~kEecdCs);
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kEecdCs | kEecdSk);
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    eecd |= kEecdCs;
    WriteEecdHeld(hw, eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
}

void gelda_stop_nvm(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kEecd);
  if (IsSpi(hw)) {
    eecd |= kEecdCs;
    gelda_lower_eec_clk(hw, &eecd);
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kEecdCs | kEecdDi);
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
}

GeldaStatus gelda_ready_nvm_eeprom(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kEecd);
  // No EEPROM answers on the pins of a device that is gone.
  if (gelda_all_ones(eecd)) return GELDA_ERR_NVM;
  if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kEecdDi | kEecdSk);
    WriteEecdHeld(hw, eecd);
    eecd |= kEecdCs;
    WriteEecdHeld(hw, eecd);
    return GELDA_SUCCESS;
  }
  if (!IsSpi(hw)) return GELDA_SUCCESS;
  eecd &= ~(kEecdCs | kEecdSk);
  gelda_wr32(hw, kEecd, eecd);
  gelda_flush(hw);
  VekDelayMicroseconds(1);
  for (int i = 0; i < 5000; ++i) {
    gelda_shift_out_eec_bits(hw, kSpiReadStatus, hw->nvm_opcode_bits);
    uint16_t status = gelda_shift_in_eec_bits(hw, 8);
    if ((status & kSpiStatusBusy) == 0) return GELDA_SUCCESS;
    if (gelda_all_ones(gelda_rd32(hw, kEecd))) break;
    VekDelayMicroseconds(5);
    gelda_standby_nvm(hw);
  }
  GELDA_DEBUG("SPI NVM Status error\n");
  return GELDA_ERR_NVM;
}

GeldaStatus gelda_read_nvm_microwire(GeldaHw* hw, uint16_t offset, uint16_t count,
                                     uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_ready_nvm_eeprom(hw);
  if (result == GELDA_SUCCESS) {
    for (uint32_t i = 0; i < count; ++i) {
      gelda_shift_out_eec_bits(hw, kMicrowireRead, hw->nvm_opcode_bits);
      gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset + i), hw->nvm_address_bits);
      words[i] = gelda_shift_in_eec_bits(hw, 16);
      gelda_standby_nvm(hw);
    }
  }
  ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_write_nvm_microwire(GeldaHw* hw, uint16_t offset, uint16_t count,
                                      uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_ready_nvm_eeprom(hw);
  if (result != GELDA_SUCCESS) {
    ReleaseSlot(hw);
    return result;
  }
  uint16_t trailer = hw->nvm_address_bits >= 2 ? hw->nvm_address_bits - 2 : 0;
  gelda_shift_out_eec_bits(hw, kMicrowireEraseWriteEnable, hw->nvm_opcode_bits + 2);
  gelda_shift_out_eec_bits(hw, 0, trailer);
  gelda_standby_nvm(hw);
  for (uint32_t i = 0; i < count; ++i) {
    gelda_shift_out_eec_bits(hw, kMicrowireWrite, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset + i), hw->nvm_address_bits);
    gelda_shift_out_eec_bits(hw, words[i], 16);
    gelda_standby_nvm(hw);
    bool done = false;
    for (int poll = 0; poll < 200; ++poll) {
      uint32_t eecd = gelda_rd32(hw, kEecd);
      if (gelda_bits_set(eecd, kEecdDo)) {
        done = true;
        break;
      }
      if (gelda_all_ones(eecd)) break;
      VekDelayMicroseconds(50);
    }
    if (!done) {
      GELDA_DEBUG("NVM Write did not complete\n");
      ReleaseSlot(hw);
      return GELDA_ERR_NVM;
    }
    gelda_standby_nvm(hw);
  }
  gelda_shift_out_eec_bits(hw, kMicrowireEraseWriteDisable, hw->nvm_opcode_bits + 2);
  gelda_shift_out_eec_bits(hw, 0, trailer);
  ReleaseSlot(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_nvm_spi(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_ready_nvm_eeprom(hw);
  if (result == GELDA_SUCCESS) {
    gelda_standby_nvm(hw);
    uint16_t opcode = kSpiRead;
    if (hw->nvm_address_bits == 8 && offset > 127) opcode |= kSpiA8;
    gelda_shift_out_eec_bits(hw, opcode, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset * 2), hw->nvm_address_bits);
    for (uint32_t i = 0; i < count; ++i) words[i] = SwapBytes(gelda_shift_in_eec_bits(hw, 16));
  }
  ReleaseSlot(hw);
  return result;
}

GeldaStatus gelda_write_nvm_spi(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  uint32_t i = 0;
  while (i < count) {
    int result = AcquireSlot(hw);
    if (result != GELDA_SUCCESS) return result;
    result = gelda_ready_nvm_eeprom(hw);
    if (result != GELDA_SUCCESS) {
      ReleaseSlot(hw);
      return result;
    }
    gelda_standby_nvm(hw);
    gelda_shift_out_eec_bits(hw, kSpiWriteEnable, hw->nvm_opcode_bits);
    gelda_standby_nvm(hw);
    uint32_t word = offset + i;
    uint16_t opcode = kSpiWrite;
    if (hw->nvm_address_bits == 8 && word >= 128) opcode |= kSpiA8;
    gelda_shift_out_eec_bits(hw, opcode, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(word * 2), hw->nvm_address_bits);
    while (i < count) {
      gelda_shift_out_eec_bits(hw, SwapBytes(words[i]), 16);
      ++i;
      uint32_t byte_address = (offset + i) * 2;
      if (hw->nvm_page_size != 0 && byte_address % hw->nvm_page_size == 0) {
        gelda_standby_nvm(hw);
        break;
      }
    }
    VekDelayMilliseconds(hw->nvm_write_delay_ms);
    // The pins tell nothing of a page that went out: a device that has
    // gone since did not take it.
    bool gone = gelda_all_ones(gelda_rd32(hw, kEecd));
    ReleaseSlot(hw);
    if (gone) {
      GELDA_DEBUG("NVM Write did not complete\n");
      return GELDA_ERR_NVM;
    }
  }
  return GELDA_SUCCESS;
}

void gelda_reload_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  VekDelayMicroseconds(10);
  gelda_wr32(hw, kCtrlExt, gelda_rd32(hw, kCtrlExt) | kCtrlExtEeReload);
  gelda_flush(hw);
}

GeldaStatus gelda_read_mac_addr_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t high = gelda_rd32(hw, 0x5404);
  uint32_t low = gelda_rd32(hw, 0x5400);
  for (int i = 0; i < 4; ++i) hw->perm_mac_addr[i] = static_cast<uint8_t>(low >> (8 * i));
  hw->perm_mac_addr[4] = static_cast<uint8_t>(high);
  hw->perm_mac_addr[5] = static_cast<uint8_t>(high >> 8);
  for (int i = 0; i < 6; ++i) hw->mac_addr[i] = hw->perm_mac_addr[i];
  return GELDA_SUCCESS;
}

GeldaStatus gelda_validate_nvm_checksum_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  for (uint16_t i = 0; i <= kChecksumWord; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  if (sum != kChecksumSum) {
    GELDA_DEBUG("NVM Checksum Invalid\n");
    return GELDA_ERR_NVM;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_update_nvm_checksum_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  for (uint16_t i = 0; i < kChecksumWord; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error while updating checksum.\n");
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  uint16_t checksum = static_cast<uint16_t>(kChecksumSum - sum);
  int result = gelda_write_nvm(hw, kChecksumWord, 1, &checksum);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("NVM Write Error while updating checksum.\n");
  return result;
}
