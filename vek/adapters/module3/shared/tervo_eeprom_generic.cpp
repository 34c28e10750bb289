// The generic EEPROM layer: parameters, the bit-banged SPI EEPROM behind the
// EEPROM/flash control register, the word read and write registers, the
// EEPROM and software/firmware semaphores and the 16-bit checksum.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

uint32_t Eec(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_EEC); }
uint32_t Swsm(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_SWSM); }
uint32_t SwFwSync(TervoHw* hw) { return TERVO_MVALS(hw, TERVO_SW_FW_SYNC); }

TervoStatus InitParams(TervoHw* hw) {
  return hw->eeprom.ops.init_params != nullptr ? hw->eeprom.ops.init_params(hw) : TERVO_SUCCESS;
}

constexpr uint8_t kSpiRead = 0x03;
constexpr uint8_t kSpiWrite = 0x02;
constexpr uint8_t kSpiA8 = 0x08;  // the ninth address bit of an 8-bit part
constexpr uint8_t kSpiWren = 0x06;
constexpr uint8_t kSpiRdsr = 0x05;

}  // namespace

TervoStatus tervo_init_eeprom_params_generic(TervoHw* hw) {
  static const char* const kName = "tervo_init_eeprom_params_generic";
  TERVO_ENTER(kName);
  TervoEepromInfo* e = &hw->eeprom;
  if (e->type != TERVO_EEPROM_UNINITIALIZED) return TERVO_SUCCESS;
  e->type = TERVO_EEPROM_NONE;
  e->semaphore_delay = 10;
  e->word_page_size = 0;
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  if (eec & TERVO_EEC_PRES) {
    e->type = TERVO_EEPROM_SPI;
    uint32_t exponent = (eec & TERVO_EEC_SIZE_MASK) >> TERVO_EEC_SIZE_SHIFT;
    e->word_size = static_cast<uint16_t>(1u << (exponent + 6));
    e->address_bits = (eec & TERVO_EEC_ADDR_SIZE) ? 16 : 8;
  }
  TERVO_DEBUG(kName, "Eeprom params: type = %d, size = %d, address bits: %d\n", e->type,
              e->word_size, e->address_bits);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Bit-banged SPI                                                           */
/* ------------------------------------------------------------------------ */

void tervo_raise_eeprom_clk(TervoHw* hw, uint32_t* eec) {
  *eec |= TERVO_EEC_SK;
  tervo_write_reg(hw, Eec(hw), *eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
}

void tervo_lower_eeprom_clk(TervoHw* hw, uint32_t* eec) {
  *eec &= ~TERVO_EEC_SK;
  tervo_write_reg(hw, Eec(hw), *eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
}

// Shifts out the low count bits (16 at most), the most significant first;
// a count of 0 (an EEPROM whose address width is not known yet) shifts out
// nothing.
void tervo_shift_out_eeprom_bits(TervoHw* hw, uint16_t data, uint16_t count) {
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  if (count > 16) count = 16;
  for (uint32_t mask = count == 0 ? 0 : 1u << (count - 1); mask != 0; mask >>= 1) {
    if (data & mask)
      eec |= TERVO_EEC_DI;
    else
      eec &= ~TERVO_EEC_DI;
    tervo_write_reg(hw, Eec(hw), eec);
    tervo_write_flush(hw);
    VekDelayMicroseconds(1);
    tervo_raise_eeprom_clk(hw, &eec);
    tervo_lower_eeprom_clk(hw, &eec);
  }
  eec &= ~TERVO_EEC_DI;
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_write_flush(hw);
}

uint16_t tervo_shift_in_eeprom_bits(TervoHw* hw, uint16_t count) {
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  eec &= ~(TERVO_EEC_DO | TERVO_EEC_DI);
  uint16_t data = 0;
  for (uint16_t i = 0; i < count && i < 16; ++i) {
    data = static_cast<uint16_t>(data << 1);
    tervo_raise_eeprom_clk(hw, &eec);
    eec = tervo_read_reg(hw, Eec(hw));
    eec &= ~TERVO_EEC_DI;
    if (eec & TERVO_EEC_DO) data |= 1;
    tervo_lower_eeprom_clk(hw, &eec);
  }
  return data;
}

void tervo_standby_eeprom(TervoHw* hw) {
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  eec |= TERVO_EEC_CS;
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
  eec &= ~TERVO_EEC_CS;
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
}

TervoStatus tervo_ready_eeprom(TervoHw* hw) {
  static const char* const kName = "tervo_ready_eeprom";
  for (int i = 0; i < 1000; ++i) {
    tervo_shift_out_eeprom_bits(hw, kSpiRdsr, 8);
    uint8_t status = static_cast<uint8_t>(tervo_shift_in_eeprom_bits(hw, 8));
    if ((status & 0x1) == 0) return TERVO_SUCCESS;
    VekDelayMicroseconds(5);
    tervo_standby_eeprom(hw);
  }
  TERVO_DEBUG(kName, "SPI EEPROM Status error\n");
  return TERVO_ERR_EEPROM;
}

TervoStatus tervo_acquire_eeprom(TervoHw* hw) {
  static const char* const kName = "tervo_acquire_eeprom";
  if (tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_EEP_SM) != TERVO_SUCCESS)
    return TERVO_ERR_SWFW_SYNC;
  uint32_t eec = tervo_read_reg(hw, Eec(hw)) | TERVO_EEC_REQ;
  tervo_write_reg(hw, Eec(hw), eec);
  bool granted = false;
  for (int i = 0; i < 1000; ++i) {
    eec = tervo_read_reg(hw, Eec(hw));
    if (eec & TERVO_EEC_GNT) {
      granted = true;
      break;
    }
    VekDelayMicroseconds(5);
  }
  if (!granted) {
    eec &= ~TERVO_EEC_REQ;
    tervo_write_reg(hw, Eec(hw), eec);
    TERVO_DEBUG(kName, "Could not acquire EEPROM grant\n");
    tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM);
    return TERVO_ERR_EEPROM;
  }
  eec &= ~(TERVO_EEC_CS | TERVO_EEC_SK);
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
  return TERVO_SUCCESS;
}

void tervo_release_eeprom(TervoHw* hw) {
  uint32_t eec = tervo_read_reg(hw, Eec(hw));
  eec |= TERVO_EEC_CS;
  eec &= ~TERVO_EEC_SK;
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_write_flush(hw);
  VekDelayMicroseconds(1);
  eec &= ~(TERVO_EEC_REQ | TERVO_EEC_SK);
  tervo_write_reg(hw, Eec(hw), eec);
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM);
  VekDelayMilliseconds(hw->eeprom.semaphore_delay);
}

namespace {

// The opcode of a read or write at a word, with the ninth address bit of an
// 8-bit part once the byte address passes 0xFF (it stays set after that).
uint8_t AddressedOpcode(TervoHw* hw, uint8_t opcode, uint32_t word, bool* highHalf) {
  if (hw->eeprom.address_bits == 8 && word >= 128) *highHalf = true;
  return *highHalf ? static_cast<uint8_t>(opcode | kSpiA8) : opcode;
}

}  // namespace

TervoStatus tervo_read_eeprom_buffer_bit_bang(TervoHw* hw, uint16_t offset, uint16_t words,
                                              uint16_t* data) {
  int32_t status = tervo_acquire_eeprom(hw);
  if (status != TERVO_SUCCESS) return status;
  if (tervo_ready_eeprom(hw) != TERVO_SUCCESS) {
    tervo_release_eeprom(hw);
    return TERVO_ERR_EEPROM;
  }
  bool highHalf = false;
  for (uint32_t i = 0; i < words; ++i) {
    tervo_standby_eeprom(hw);
    uint32_t word = static_cast<uint32_t>(offset) + i;
    uint8_t opcode = AddressedOpcode(hw, kSpiRead, word, &highHalf);
    tervo_shift_out_eeprom_bits(hw, opcode, 8);
    tervo_shift_out_eeprom_bits(hw, static_cast<uint16_t>(word * 2), hw->eeprom.address_bits);
    uint16_t value = tervo_shift_in_eeprom_bits(hw, 16);
    data[i] = static_cast<uint16_t>((value >> 8) | (value << 8));
  }
  // Nothing on the lines tells a controller that went away on the way: its
  // data reads all ones. The status register does tell.
  bool gone = tervo_removed(hw);
  tervo_release_eeprom(hw);
  return gone ? TERVO_ERR_EEPROM : TERVO_SUCCESS;
}

TervoStatus tervo_write_eeprom_buffer_bit_bang(TervoHw* hw, uint16_t offset, uint16_t words,
                                               uint16_t* data) {
  int32_t status = tervo_acquire_eeprom(hw);
  if (status != TERVO_SUCCESS) return status;
  if (tervo_ready_eeprom(hw) != TERVO_SUCCESS) {
    tervo_release_eeprom(hw);
    return TERVO_ERR_EEPROM;
  }
  bool highHalf = false;
  uint32_t page = hw->eeprom.word_page_size;
  uint32_t i = 0;
  while (i < words) {
    tervo_standby_eeprom(hw);
    tervo_shift_out_eeprom_bits(hw, kSpiWren, 8);
    tervo_standby_eeprom(hw);
    uint32_t word = static_cast<uint32_t>(offset) + i;
    uint8_t opcode = AddressedOpcode(hw, kSpiWrite, word, &highHalf);
    tervo_shift_out_eeprom_bits(hw, opcode, 8);
    tervo_shift_out_eeprom_bits(hw, static_cast<uint16_t>(word * 2), hw->eeprom.address_bits);
    while (i < words) {
      uint16_t value = data[i];
      value = static_cast<uint16_t>((value >> 8) | (value << 8));
      tervo_shift_out_eeprom_bits(hw, value, 16);
      uint32_t written = static_cast<uint32_t>(offset) + i;
      ++i;
      if (page == 0 || (written & (page - 1)) == page - 1) break;
    }
    tervo_standby_eeprom(hw);
    VekDelayMilliseconds(10);
  }
  // The part never answers a write; a controller that went away on the way
  // took nothing.
  bool gone = tervo_removed(hw);
  tervo_release_eeprom(hw);
  return gone ? TERVO_ERR_EEPROM : TERVO_SUCCESS;
}

TervoStatus tervo_detect_eeprom_page_size_generic(TervoHw* hw, uint16_t offset) {
  static const char* const kName = "tervo_detect_eeprom_page_size_generic";
  uint16_t pattern[128];
  for (uint16_t i = 0; i < 128; ++i) pattern[i] = i;
  hw->eeprom.word_page_size = 128;
  int32_t status = tervo_write_eeprom_buffer_bit_bang(hw, offset, 128, pattern);
  hw->eeprom.word_page_size = 0;
  if (status != TERVO_SUCCESS) return status;
  uint16_t value = 0;
  status = tervo_read_eeprom_buffer_bit_bang(hw, offset, 1, &value);
  if (status != TERVO_SUCCESS) return status;
  hw->eeprom.word_page_size = static_cast<uint16_t>(128 - value);
  TERVO_DEBUG(kName, "Detected EEPROM page size = %d words.", hw->eeprom.word_page_size);
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_eeprom_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t* data) {
  TERVO_ENTER("tervo_read_eeprom_bit_bang_generic");
  (void)InitParams(hw);
  if (offset >= hw->eeprom.word_size) return TERVO_ERR_EEPROM;
  return tervo_read_eeprom_buffer_bit_bang(hw, offset, 1, data);
}

TervoStatus tervo_write_eeprom_generic(TervoHw* hw, uint16_t offset, uint16_t data) {
  TERVO_ENTER("tervo_write_eeprom_generic");
  (void)InitParams(hw);
  if (offset >= hw->eeprom.word_size) return TERVO_ERR_EEPROM;
  return tervo_write_eeprom_buffer_bit_bang(hw, offset, 1, &data);
}

TervoStatus tervo_read_eeprom_buffer_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                                      uint16_t* data) {
  TERVO_ENTER("tervo_read_eeprom_buffer_bit_bang_generic");
  (void)InitParams(hw);
  if (words == 0) return TERVO_ERR_INVALID_ARGUMENT;
  if (static_cast<uint32_t>(offset) + words > hw->eeprom.word_size) return TERVO_ERR_EEPROM;
  for (uint32_t done = 0; done < words;) {
    uint16_t chunk = static_cast<uint16_t>(words - done > 256 ? 256 : words - done);
    int32_t status = tervo_read_eeprom_buffer_bit_bang(hw, static_cast<uint16_t>(offset + done),
                                                       chunk, data + done);
    if (status != TERVO_SUCCESS) return status;
    done += chunk;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_eeprom_buffer_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                                       uint16_t* data) {
  TERVO_ENTER("tervo_write_eeprom_buffer_bit_bang_generic");
  (void)InitParams(hw);
  if (words == 0) return TERVO_ERR_INVALID_ARGUMENT;
  if (static_cast<uint32_t>(offset) + words > hw->eeprom.word_size) return TERVO_ERR_EEPROM;
  if (hw->eeprom.word_page_size == 0 && words > 128)
    (void)tervo_detect_eeprom_page_size_generic(hw, offset);
  for (uint32_t done = 0; done < words;) {
    uint16_t chunk = static_cast<uint16_t>(words - done > 256 ? 256 : words - done);
    int32_t status = tervo_write_eeprom_buffer_bit_bang(hw, static_cast<uint16_t>(offset + done),
                                                        chunk, data + done);
    if (status != TERVO_SUCCESS) return status;
    done += chunk;
  }
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The word read and write registers                                        */
/* ------------------------------------------------------------------------ */

namespace {

// The done polling, keeping the register value that showed done (a read's
// data is in it).
TervoStatus PollDone(TervoHw* hw, uint32_t which, uint32_t* last) {
  static const char* const kName = "tervo_poll_eerd_eewr_done";
  uint32_t reg = which == 0 ? TERVO_EERD : TERVO_EEWR;
  // A register that reads all ones is a device that no longer answers, not
  // an access that is done; no wait brings it back.
  for (int i = 0; i < 100000; ++i) {
    *last = tervo_read_reg(hw, reg);
    if (*last == TERVO_REG_GONE) break;
    if (*last & 0x2) return TERVO_SUCCESS;
    VekDelayMicroseconds(5);
  }
  TERVO_DEBUG(kName, "EEPROM read/write done polling timed out\n");
  return TERVO_ERR_EEPROM;
}

}  // namespace

TervoStatus tervo_poll_eerd_eewr_done(TervoHw* hw, uint32_t which) {
  uint32_t last = 0;
  return PollDone(hw, which, &last);
}

TervoStatus tervo_read_eerd_buffer_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                           uint16_t* data) {
  static const char* const kName = "tervo_read_eerd_buffer_generic";
  TERVO_ENTER(kName);
  (void)InitParams(hw);
  if (words == 0) {
    TERVO_DEBUG(kName, "Invalid EEPROM words\n");
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  // The whole range must lie in the EEPROM: the register takes 14 address
  // bits, so a word past the end would reach a wrapped low word.
  if (offset >= hw->eeprom.word_size ||
      static_cast<uint32_t>(offset) + words > hw->eeprom.word_size) {
    TERVO_DEBUG(kName, "Invalid EEPROM offset\n");
    return TERVO_ERR_EEPROM;
  }
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t word = static_cast<uint32_t>(offset) + i;
    tervo_write_reg(hw, TERVO_EERD, (word << 2) | 0x1);
    uint32_t done = 0;
    if (PollDone(hw, 0, &done) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Eeprom read timed out\n");
      return TERVO_ERR_EEPROM;
    }
    data[i] = static_cast<uint16_t>(done >> 16);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_eerd_generic(TervoHw* hw, uint16_t offset, uint16_t* data) {
  return tervo_read_eerd_buffer_generic(hw, offset, 1, data);
}

TervoStatus tervo_write_eewr_buffer_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                            uint16_t* data) {
  static const char* const kName = "tervo_write_eewr_buffer_generic";
  TERVO_ENTER(kName);
  (void)InitParams(hw);
  if (words == 0) {
    TERVO_DEBUG(kName, "Invalid EEPROM words\n");
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  // As for reads: a range past the end would overwrite wrapped low words.
  if (offset >= hw->eeprom.word_size ||
      static_cast<uint32_t>(offset) + words > hw->eeprom.word_size) {
    TERVO_DEBUG(kName, "Invalid EEPROM offset\n");
    return TERVO_ERR_EEPROM;
  }
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t word = static_cast<uint32_t>(offset) + i;
    if (tervo_poll_eerd_eewr_done(hw, 1) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Eeprom write EEWR timed out\n");
      return TERVO_ERR_EEPROM;
    }
    tervo_write_reg(hw, TERVO_EEWR, (word << 2) | (static_cast<uint32_t>(data[i]) << 16) | 0x1);
    if (tervo_poll_eerd_eewr_done(hw, 1) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Eeprom write EEWR timed out\n");
      return TERVO_ERR_EEPROM;
    }
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_eewr_generic(TervoHw* hw, uint16_t offset, uint16_t data) {
  return tervo_write_eewr_buffer_generic(hw, offset, 1, &data);
}

/* ------------------------------------------------------------------------ */
/* Semaphores                                                               */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_get_eeprom_semaphore(TervoHw* hw) {
  static const char* const kName = "tervo_get_eeprom_semaphore";
  if (hw->mac.reg_5010_writable) return TERVO_SUCCESS;
  bool smbi = false;
  for (int i = 0; i < 2000; ++i) {
    // The read that finds bit 0 clear takes the semaphore between drivers;
    // a register that reads all ones is never free, and waiting for it is
    // pointless.
    uint32_t swsm = tervo_read_reg(hw, Swsm(hw));
    if (swsm == TERVO_REG_GONE) break;
    if ((swsm & 0x1) == 0) {
      smbi = true;
      break;
    }
    VekDelayMicroseconds(50);
  }
  if (!smbi) {
    TERVO_DEBUG(kName, "Driver can't access the Eeprom - SMBI Semaphore not granted.\n");
    tervo_release_eeprom_semaphore(hw);
    VekDelayMicroseconds(50);
    if (tervo_read_reg(hw, Swsm(hw)) & 0x1) {
      TERVO_DEBUG(kName, "Software semaphore SMBI between device drivers not granted.\n\n");
      return TERVO_ERR_EEPROM;
    }
  }
  for (int i = 0; i < 2000; ++i) {
    tervo_write_reg(hw, Swsm(hw), tervo_read_reg(hw, Swsm(hw)) | 0x2);
    uint32_t swsm = tervo_read_reg(hw, Swsm(hw));
    if (swsm == TERVO_REG_GONE) break;
    if (swsm & 0x2) return TERVO_SUCCESS;
    VekDelayMicroseconds(50);
  }
  TERVO_DEBUG(kName, "SWESMBI Software EEPROM semaphore not granted.\n\n");
  tervo_release_eeprom_semaphore(hw);
  return TERVO_ERR_EEPROM;
}

void tervo_release_eeprom_semaphore(TervoHw* hw) {
  if (hw->mac.reg_5010_writable) return;
  tervo_write_reg(hw, Swsm(hw), tervo_read_reg(hw, Swsm(hw)) & ~0x3u);
  tervo_write_flush(hw);
}

TervoStatus tervo_acquire_swfw_sync(TervoHw* hw, uint32_t mask) {
  static const char* const kName = "tervo_acquire_swfw_sync";
  TERVO_ENTER(kName);
  uint32_t busy = mask | (mask << 5);
  uint32_t seen = 0;
  for (int round = 0; round < 200; ++round) {
    if (tervo_get_eeprom_semaphore(hw) != TERVO_SUCCESS) return TERVO_ERR_SWFW_SYNC;
    uint32_t gssr = tervo_read_reg(hw, SwFwSync(hw));
    if ((gssr & busy) == 0) {
      tervo_write_reg(hw, SwFwSync(hw), gssr | mask);
      tervo_release_eeprom_semaphore(hw);
      return TERVO_SUCCESS;
    }
    seen = gssr & busy;
    tervo_release_eeprom_semaphore(hw);
    VekDelayMilliseconds(5);
  }
  // The resource stayed busy: what was seen is taken back from its holder.
  TERVO_DEBUG(kName, "Resource 0x%x busy for 200 rounds, clearing 0x%x\n", mask, seen);
  tervo_release_swfw_sync(hw, seen);
  VekDelayMilliseconds(5);
  return TERVO_ERR_SWFW_SYNC;
}

void tervo_release_swfw_sync(TervoHw* hw, uint32_t mask) {
  TERVO_ENTER("tervo_release_swfw_sync");
  (void)tervo_get_eeprom_semaphore(hw);
  tervo_write_reg(hw, SwFwSync(hw), tervo_read_reg(hw, SwFwSync(hw)) & ~mask);
  tervo_release_eeprom_semaphore(hw);
}

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

namespace {

TervoStatus ReadWord(TervoHw* hw, uint16_t word, uint16_t* value) {
  return hw->eeprom.ops.read != nullptr ? hw->eeprom.ops.read(hw, word, value)
                                        : TERVO_NOT_IMPLEMENTED;
}

}  // namespace

int32_t tervo_calc_eeprom_checksum_generic(TervoHw* hw) {
  static const char* const kName = "tervo_calc_eeprom_checksum_generic";
  TERVO_ENTER(kName);
  uint16_t sum = 0, word = 0;
  for (uint16_t i = 0; i < 0x3F; ++i) {
    if (ReadWord(hw, i, &word) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  for (uint16_t i = 3; i <= 14; ++i) {
    uint16_t pointer = 0, length = 0;
    if (ReadWord(hw, i, &pointer) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    if (pointer == 0 || pointer == 0xFFFF) continue;
    if (ReadWord(hw, pointer, &length) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "EEPROM read failed\n");
      return TERVO_ERR_EEPROM;
    }
    if (length == 0 || length == 0xFFFF) continue;
    for (uint32_t j = pointer + 1u; j <= static_cast<uint32_t>(pointer) + length; ++j) {
      if (ReadWord(hw, static_cast<uint16_t>(j), &word) != TERVO_SUCCESS) {
        TERVO_DEBUG(kName, "EEPROM read failed\n");
        return TERVO_ERR_EEPROM;
      }
      sum = static_cast<uint16_t>(sum + word);
    }
  }
  return static_cast<uint16_t>(0xBABA - sum);
}

TervoStatus tervo_validate_eeprom_checksum_generic(TervoHw* hw, uint16_t* checksum) {
  static const char* const kName = "tervo_validate_eeprom_checksum_generic";
  TERVO_ENTER(kName);
  uint16_t word = 0;
  int32_t status = ReadWord(hw, 0, &word);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read failed\n");
    return status;
  }
  int32_t computed = hw->eeprom.ops.calc_checksum != nullptr ? hw->eeprom.ops.calc_checksum(hw)
                                                             : TERVO_NOT_IMPLEMENTED;
  if (computed < 0) return computed;
  uint16_t stored = 0;
  status = ReadWord(hw, 0x3F, &stored);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read failed\n");
    return status;
  }
  if (checksum != nullptr) *checksum = static_cast<uint16_t>(computed);
  return stored == static_cast<uint16_t>(computed) ? TERVO_SUCCESS : TERVO_ERR_EEPROM_CHECKSUM;
}

TervoStatus tervo_update_eeprom_checksum_generic(TervoHw* hw) {
  static const char* const kName = "tervo_update_eeprom_checksum_generic";
  TERVO_ENTER(kName);
  uint16_t word = 0;
  int32_t status = ReadWord(hw, 0, &word);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read failed\n");
    return status;
  }
  int32_t computed = hw->eeprom.ops.calc_checksum != nullptr ? hw->eeprom.ops.calc_checksum(hw)
                                                             : TERVO_NOT_IMPLEMENTED;
  if (computed < 0) return computed;
  if (hw->eeprom.ops.write == nullptr) return TERVO_NOT_IMPLEMENTED;
  return hw->eeprom.ops.write(hw, 0x3F, static_cast<uint16_t>(computed));
}
