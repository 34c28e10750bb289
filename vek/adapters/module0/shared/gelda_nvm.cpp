// Generic NVM access: word reads through the EEPROM read register, the
// EEPROM interface's request and grant, Microwire and SPI EEPROMs driven
// bit by bit through the EEPROM control register, the reload, the permanent
// MAC address and the checksum of words 0x00-0x3F.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// Microwire command codes go out most significant bit first through gelda_shift_out_eec_bits. The
// read and write codes use nvm_opcode_bits; the erase-write enable and disable codes use two bits
// more, taken out of the address field.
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

bool IsSpi(const GeldaHw* hw) { return hw->nvm_type == GELDA_NVM_EEPROM_SPI; }

// The order of the tests matters: once offset is known to be below nvm_word_size, the subtraction
// cannot go below zero, and offset plus count is never formed, so it cannot wrap. With 64 words,
// offset 60 takes a count of 4 but not 5. A count of 0 is refused too.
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
  gelda_wr32(hw, kGeldaEecd, eecd);
  gelda_flush(hw);
  VekDelayMicroseconds(hw->nvm_delay_us);
}

// The shift routines move the high bit of a word first, while SPI parts hold the low byte of each
// word first, so both SPI paths swap: 0x1234 goes out as 0x3412. The cast drops the bits that
// integer promotion keeps above bit 15.
uint16_t SwapBytes(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

// A null acquire hook counts as success. After a success, each path out of the caller must go
// through ReleaseSlot; after a failure none may.
GeldaStatus AcquireSlot(GeldaHw* hw) {
  return hw->nvm_ops.acquire != nullptr ? hw->nvm_ops.acquire(hw) : GELDA_SUCCESS;
}

void ReleaseSlot(GeldaHw* hw) {
  if (hw->nvm_ops.release != nullptr) hw->nvm_ops.release(hw);
}

}  // namespace

// Polls the read or the write register for the done bit, for at most 100000 rounds of 5
// microseconds, about half a second of delay. A register that reads all ones ends the wait at
// once.
GeldaStatus gelda_poll_eerd_eewr_done(GeldaHw* hw, bool write) {
  GELDA_ENTRY();
  uint32_t reg = write ? kGeldaEewr : kGeldaEerd;
  bool asked = false;
  for (int i = 0; i < 100000; ++i) {
    uint32_t value = gelda_rd32(hw, reg);
    if (gelda_bits_set(value, kGeldaEerdDone)) return GELDA_SUCCESS;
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

// Reads word by word through the EERD register and takes no slot, unlike the bit-driven readers.
// On an error the words before the failing one are already stored, so the caller must go by the
// status.
GeldaStatus gelda_read_nvm_eerd(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  for (uint32_t i = 0; i < count; ++i) {
    // The word address sits from bit 2 upward: offset 0x10 with i = 1 gives 0x11 << 2 = 0x44, plus
    // the start bit. The data comes back in the upper 16 bits of the same register.
    gelda_wr32(hw, kGeldaEerd, ((offset + i) << 2) | kGeldaEerdStart);
    int result = gelda_poll_eerd_eewr_done(hw, false);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM read error: %d\n", result);
      return result;
    }
    // The read that gives the data still shows the word done: one that does
    // not came from a device that went after the poll (removed, it reads 0).
    uint32_t eerd = gelda_rd32(hw, kGeldaEerd);
    if (!gelda_bits_set(eerd, kGeldaEerdDone)) {
      GELDA_DEBUG("NVM read error: the data read is not done\n");
      return GELDA_ERR_NVM;
    }
    words[i] = static_cast<uint16_t>(eerd >> 16);
  }
  return GELDA_SUCCESS;
}

// Raises the request bit and waits for the grant, up to 1000 rounds of 5 microseconds. On success
// the request stays set, and that is what holds the interface until gelda_release_nvm_generic
// clears it.
GeldaStatus gelda_acquire_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  gelda_wr32(hw, kGeldaEecd, eecd | kGeldaEecdRequest);
  eecd = gelda_rd32(hw, kGeldaEecd);
  for (int i = 0; i < 1000 && !gelda_all_ones(eecd); ++i) {
    if (gelda_bits_set(eecd, kGeldaEecdGrant)) return GELDA_SUCCESS;
    VekDelayMicroseconds(5);
    eecd = gelda_rd32(hw, kGeldaEecd);
  }
  // Callers do not release after a failed acquire, so the request has to be withdrawn here or it
  // would stay standing.
  gelda_wr32(hw, kGeldaEecd, eecd & ~kGeldaEecdRequest);
  GELDA_DEBUG("Could not acquire NVM grant\n");
  return GELDA_ERR_NVM;
}

void gelda_release_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  // The EEPROM is deselected while the request still holds the interface. The register is then
  // read again, because gelda_stop_nvm has changed the pins.
  gelda_stop_nvm(hw);
  gelda_wr32(hw, kGeldaEecd, gelda_rd32(hw, kGeldaEecd) & ~kGeldaEecdRequest);
}

// The caller's copy of the register is updated along with the pins, so the next edge builds on the
// same value. One raise and one lower make a full clock period of twice nvm_delay_us.
void gelda_raise_eec_clk(GeldaHw* hw, uint32_t* eecd) {
  *eecd |= kGeldaEecdSk;
  WriteEecdHeld(hw, *eecd);
}

void gelda_lower_eec_clk(GeldaHw* hw, uint32_t* eecd) {
  *eecd &= ~kGeldaEecdSk;
  WriteEecdHeld(hw, *eecd);
}

// Sends the low `count` bits of data, highest first: 0x13 with a count of 5 goes out as 1, 0, 0,
// 1, 1. Bits above the count are not sent, and a count of 0 sends nothing.
void gelda_shift_out_eec_bits(GeldaHw* hw, uint16_t data, uint16_t count) {
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  if (IsSpi(hw)) {
    eecd |= kGeldaEecdDo;
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~kGeldaEecdDo;
  }
  for (uint32_t mask = count == 0 ? 0 : 1u << (count - 1); mask != 0; mask >>= 1) {
    if ((data & mask) != 0) {
      eecd |= kGeldaEecdDi;
    } else {
      eecd &= ~kGeldaEecdDi;
    }
    // The data bit is held for half a period before the clock rises, since the EEPROM samples its
    // input on the rising edge.
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
  eecd &= ~kGeldaEecdDi;
  gelda_wr32(hw, kGeldaEecd, eecd);
}

namespace {

// The bits shifted in; `answered` false when a read of the pins did not
// show the clock just raised: the controller no longer holds what software
// drives (a removed device reads 0), so data-out says nothing.
uint16_t ShiftInAnswered(GeldaHw* hw, uint16_t count, bool* answered) {
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd) & ~(kGeldaEecdDo | kGeldaEecdDi);
  uint16_t data = 0;
  bool silent = false;
  for (uint16_t i = 0; i < count; ++i) {
    // Bits arrive highest first, so the earlier ones move up before each new one is added: 1, 0, 1
    // builds 1, then 2, then 5.
    data = static_cast<uint16_t>(data << 1);
    gelda_raise_eec_clk(hw, &eecd);
    uint32_t pins = gelda_rd32(hw, kGeldaEecd);
    // With the clock just raised EECD never reads 0 from a working
    // controller; a removed one (a machine emulator's) reads 0 throughout.
    silent = silent || pins == 0;
    eecd = pins & ~kGeldaEecdDi;
    // The flag is only ever cleared here, so the caller must set it to true first. One pin read
    // without the clock bit spoils the whole word.
    if ((eecd & kGeldaEecdSk) == 0) *answered = false;
    if ((eecd & kGeldaEecdDo) != 0) data |= 1;
    gelda_lower_eec_clk(hw, &eecd);
  }
  // Configuration space tells (the record is marked when the device went,
  // and the call answers for it).
  if (silent) (void)_VekConfirmAdapterGone(hw->adapter);
  return data;
}

}  // namespace

uint16_t gelda_shift_in_eec_bits(GeldaHw* hw, uint16_t count) {
  bool answered = true;
  return ShiftInAnswered(hw, count, &answered);  // the caller judges the bits it asked for
}

// Ends the command in progress and leaves the part selected for a new opcode. SPI chip select is
// active low, so it is pulsed high and then low; Microwire select is active high, so it is
// dropped, the clock is raised, and select comes back before the clock falls.
void gelda_standby_nvm(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  if (IsSpi(hw)) {
    WriteEecdHeld(hw, eecd | kGeldaEecdCs);
    WriteEecdHeld(hw, eecd & ~kGeldaEecdCs);
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kGeldaEecdCs | kGeldaEecdSk);
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    eecd |= kGeldaEecdCs;
    WriteEecdHeld(hw, eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
}

// Leaves the part deselected with the clock low. For SPI, select goes high in the same write that
// lowers the clock; Microwire drops select and data-in first and then gets one full clock pulse.
void gelda_stop_nvm(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  if (IsSpi(hw)) {
    eecd |= kGeldaEecdCs;
    gelda_lower_eec_clk(hw, &eecd);
  } else if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kGeldaEecdCs | kGeldaEecdDi);
    WriteEecdHeld(hw, eecd);
    gelda_raise_eec_clk(hw, &eecd);
    gelda_lower_eec_clk(hw, &eecd);
  }
}

// Selects the part and, for SPI only, waits until its status register no longer shows busy, for at
// most 5000 tries. Other NVM types need no preparation and succeed at once. Called with the slot
// already held.
GeldaStatus gelda_ready_nvm_eeprom(GeldaHw* hw) {
  uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
  // No EEPROM answers on the pins of a device that is gone.
  if (gelda_all_ones(eecd)) return GELDA_ERR_NVM;
  if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    eecd &= ~(kGeldaEecdDi | kGeldaEecdSk);
    WriteEecdHeld(hw, eecd);
    eecd |= kGeldaEecdCs;
    WriteEecdHeld(hw, eecd);
    return GELDA_SUCCESS;
  }
  if (!IsSpi(hw)) return GELDA_SUCCESS;
  eecd &= ~(kGeldaEecdCs | kGeldaEecdSk);
  gelda_wr32(hw, kGeldaEecd, eecd);
  gelda_flush(hw);
  VekDelayMicroseconds(1);
  for (int i = 0; i < 5000; ++i) {
    gelda_shift_out_eec_bits(hw, kSpiReadStatus, hw->nvm_opcode_bits);
    uint16_t status = gelda_shift_in_eec_bits(hw, 8);
    if ((status & kSpiStatusBusy) == 0) return GELDA_SUCCESS;
    if (gelda_all_ones(gelda_rd32(hw, kGeldaEecd))) break;
    VekDelayMicroseconds(5);
    // Toggling chip select ends the status command, so the next pass can send its opcode afresh.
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
    bool answered = true;
    // Each word is a complete command with its own address, closed by a standby. The loop stops at
    // the first word whose pins did not answer; that word has been stored all the same, and only
    // the error status marks it as worthless.
    for (uint32_t i = 0; i < count && answered; ++i) {
      gelda_shift_out_eec_bits(hw, kMicrowireRead, hw->nvm_opcode_bits);
      gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset + i), hw->nvm_address_bits);
      words[i] = ShiftInAnswered(hw, 16, &answered);
      gelda_standby_nvm(hw);
    }
    if (!answered) {
      GELDA_DEBUG("NVM read error: the EEPROM pins do not answer\n");
      result = GELDA_ERR_NVM;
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
  // Enable and disable commands must be as long as any other. With 3 opcode bits and 6 address
  // bits they send 5 bits and then a trailer of 4 zeros, 9 in all, the same as 3 + 6.
  uint16_t trailer = hw->nvm_address_bits >= 2 ? hw->nvm_address_bits - 2 : 0;
  gelda_shift_out_eec_bits(hw, kMicrowireEraseWriteEnable, hw->nvm_opcode_bits + 2);
  gelda_shift_out_eec_bits(hw, 0, trailer);
  gelda_standby_nvm(hw);
  for (uint32_t i = 0; i < count; ++i) {
    gelda_shift_out_eec_bits(hw, kMicrowireWrite, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset + i), hw->nvm_address_bits);
    gelda_shift_out_eec_bits(hw, words[i], 16);
    // Dropping chip select starts the part's internal write, and selecting it again makes data-out
    // show its state: high once the word is stored. The loop below allows 200 polls of 50
    // microseconds, about 10 ms a word.
    gelda_standby_nvm(hw);
    bool done = false;
    for (int poll = 0; poll < 200; ++poll) {
      uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
      if (gelda_bits_set(eecd, kGeldaEecdDo)) {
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

// Sends one opcode and one start address, then just keeps clocking: the part advances its own
// address, so there must be no standby between words.
GeldaStatus gelda_read_nvm_spi(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, count, __func__)) return GELDA_ERR_NVM;
  int result = AcquireSlot(hw);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_ready_nvm_eeprom(hw);
  if (result == GELDA_SUCCESS) {
    // Closes the status command that gelda_ready_nvm_eeprom left open; without this the read
    // opcode would not be taken as a new command.
    gelda_standby_nvm(hw);
    uint16_t opcode = kSpiRead;
    // SPI parts address bytes, so 8 address bits reach only words 0 to 127. Word 130 is byte 260 =
    // 0x104: the low bits 0x04 go out as the address, and the ninth bit turns opcode 0x03 into
    // 0x0B.
    if (hw->nvm_address_bits == 8 && offset > 127) opcode |= kSpiA8;
    gelda_shift_out_eec_bits(hw, opcode, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(offset * 2), hw->nvm_address_bits);
    bool answered = true;
    for (uint32_t i = 0; i < count && answered; ++i) {
      words[i] = SwapBytes(ShiftInAnswered(hw, 16, &answered));
    }
    if (!answered) {
      GELDA_DEBUG("NVM read error: the EEPROM pins do not answer\n");
      result = GELDA_ERR_NVM;
    }
  }
  ReleaseSlot(hw);
  return result;
}

// Each pass of the outer loop writes at most one page and takes and releases the slot for itself,
// so the interface is free between pages. A failure part way leaves the earlier pages written.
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
    // The write enable takes effect when chip select rises, so it needs a standby of its own
    // before the write opcode.
    gelda_standby_nvm(hw);
    uint32_t word = offset + i;
    uint16_t opcode = kSpiWrite;
    if (hw->nvm_address_bits == 8 && word >= 128) opcode |= kSpiA8;
    gelda_shift_out_eec_bits(hw, opcode, hw->nvm_opcode_bits);
    gelda_shift_out_eec_bits(hw, static_cast<uint16_t>(word * 2), hw->nvm_address_bits);
    while (i < count) {
      gelda_shift_out_eec_bits(hw, SwapBytes(words[i]), 16);
      ++i;
      // This is the address of the next word, as i has already moved on. With 32-byte pages and
      // offset 14, words 14 and 15 go out, the address becomes 32, and the pass ends; word 16
      // starts a new command. Sent in the same command, it would wrap to the start of the page.
      uint32_t byte_address = (offset + i) * 2;
      if (hw->nvm_page_size != 0 && byte_address % hw->nvm_page_size == 0) {
        gelda_standby_nvm(hw);
        break;
      }
    }
    // The next pass also polls the busy bit in gelda_ready_nvm_eeprom, so this delay is not the
    // only wait between pages.
    VekDelayMilliseconds(hw->nvm_write_delay_ms);
    // The pins tell nothing of a page that went out: a device that has
    // gone since did not take it.
    bool gone = gelda_all_ones(gelda_rd32(hw, kGeldaEecd));
    ReleaseSlot(hw);
    if (gone) {
      GELDA_DEBUG("NVM Write did not complete\n");
      return GELDA_ERR_NVM;
    }
  }
  return GELDA_SUCCESS;
}

// Only starts the reload: the flush pushes the write out to the device, but nothing here waits for
// the reload to finish.
void gelda_reload_nvm_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  VekDelayMicroseconds(10);
  gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | kGeldaCtrlExtEeReload);
  gelda_flush(hw);
}

// Takes the address from two device registers, not from NVM words, lowest byte first: low
// 0x44332211 gives bytes 11, 22, 33, 44, and the low half of high gives the last two. The current
// address is overwritten along with the permanent one.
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

// Adds up the words including the checksum word itself, modulo 65536, and compares the total with
// the fixed sum.
GeldaStatus gelda_validate_nvm_checksum_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  for (uint16_t i = 0; i <= kGeldaNvmChecksumWord; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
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

GeldaStatus gelda_update_nvm_checksum_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  // Stops short of the checksum word, unlike the validation, because the old value is about to be
  // replaced.
  for (uint16_t i = 0; i < kGeldaNvmChecksumWord; ++i) {
    uint16_t word = 0;
    int result = gelda_read_nvm(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error while updating checksum.\n");
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  // The subtraction may wrap, and still works modulo 65536: if the words add up to 5 more than the
  // target, the checksum is 0xFFFB, and adding it brings the total back to the target.
  uint16_t checksum = static_cast<uint16_t>(kGeldaNvmChecksumSum - sum);
  int result = gelda_write_nvm(hw, kGeldaNvmChecksumWord, 1, &checksum);
  if (result != GELDA_SUCCESS) GELDA_DEBUG("NVM Write Error while updating checksum.\n");
  return result;
}
