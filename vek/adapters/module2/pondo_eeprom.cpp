// The Pondo hardware code's EEPROM: a 64-word Microwire part on the pins of
// register 0x0018, driven bit by bit, the cached copy of its words (the
// shadow) and the getters that answer from it.

#include "vek/adapters/module2/module2.h"

namespace {

const uint32_t kStepUs = 50;  // every pin change settles this long
const uint32_t kReadyPolls = 200;
const uint32_t kAddressBits = 6;
const uint16_t kSignatureMask = 0xC000;
const uint16_t kSignatureValid = 0x4000;
const uint32_t kGone = 0xFFFFFFFFu;

uint32_t ReadControl(PondoHw* hw) { return _VekReadMacReg(hw->Adapter, PONDO_EECD); }

void WriteControl(PondoHw* hw, uint32_t value) {
  // Best effort: a pin write the controller did not take shows in the
  // all-ones pin reads that follow.
  (void)_VekModuleWriteMacRegister32(hw->Adapter, PONDO_EECD, value);
  VekDelayMicroseconds(kStepUs);
}

void pondo_select_eeprom(PondoHw* hw) {
  uint32_t eecd = ReadControl(hw) & ~(PONDO_EECD_SK | PONDO_EECD_DI);
  WriteControl(hw, eecd);
  WriteControl(hw, eecd | PONDO_EECD_CS);
}

void pondo_raise_clock(PondoHw* hw, uint32_t* eecd) {
  *eecd |= PONDO_EECD_SK;
  WriteControl(hw, *eecd);
}

void pondo_lower_clock(PondoHw* hw, uint32_t* eecd) {
  *eecd &= ~PONDO_EECD_SK;
  WriteControl(hw, *eecd);
}

void pondo_shift_out_bits(PondoHw* hw, uint32_t value, uint32_t count) {
  uint32_t eecd = ReadControl(hw) & ~(PONDO_EECD_DI | PONDO_EECD_DO);
  for (uint32_t bit = count; bit-- > 0;) {
    eecd = (value >> bit & 1) != 0 ? eecd | PONDO_EECD_DI : eecd & ~PONDO_EECD_DI;
    WriteControl(hw, eecd);
    pondo_raise_clock(hw, &eecd);
    pondo_lower_clock(hw, &eecd);
  }
  WriteControl(hw, eecd & ~PONDO_EECD_DI);
}

void pondo_standby_eeprom(PondoHw* hw) {
  uint32_t eecd = ReadControl(hw) & ~(PONDO_EECD_SK | PONDO_EECD_CS);
  WriteControl(hw, eecd);
  WriteControl(hw, eecd | PONDO_EECD_SK);
  WriteControl(hw, eecd | PONDO_EECD_SK | PONDO_EECD_CS);
  WriteControl(hw, eecd | PONDO_EECD_CS);
}

// The sum of words 0-62 read from the part.
uint16_t SumWords(PondoHw* hw, uint32_t count) {
  uint16_t sum = 0;
  for (uint32_t word = 0; word < count; ++word) {
    sum = static_cast<uint16_t>(sum + pondo_read_eeprom(hw, word));
  }
  return sum;
}

}  // namespace

uint16_t pondo_read_eeprom(PondoHw* hw, uint32_t offset) {
  pondo_select_eeprom(hw);
  pondo_shift_out_bits(hw, 0x6, 3);
  pondo_shift_out_bits(hw, offset, kAddressBits);
  uint32_t eecd = ReadControl(hw) & ~(PONDO_EECD_DI | PONDO_EECD_DO);
  uint16_t word = 0;
  bool silent = false;
  for (int i = 0; i < 16; ++i) {
    pondo_raise_clock(hw, &eecd);
    uint32_t pins = ReadControl(hw);
    // With the clock just raised the pins never read 0 from a working
    // controller; a removed one (a machine emulator's) reads 0 throughout.
    silent = silent || pins == 0;
    word = static_cast<uint16_t>(word << 1 | ((pins & PONDO_EECD_DO) != 0 ? 1 : 0));
    pondo_lower_clock(hw, &eecd);
  }
  pondo_standby_eeprom(hw);
  // Configuration space tells whether it is there (the record is marked when
  // it is not, and the call answers for it).
  if (silent) (void)_VekConfirmAdapterGone(hw->Adapter);
  return word;
}

PondoStatus pondo_write_eeprom(PondoHw* hw, uint32_t offset, uint16_t value) {
  // Write enable: start bit, opcode 00 and the address's top bits 11.
  pondo_select_eeprom(hw);
  pondo_shift_out_bits(hw, 0x13, 5);
  pondo_shift_out_bits(hw, 0, 4);
  pondo_standby_eeprom(hw);

  pondo_shift_out_bits(hw, 0x5, 3);
  pondo_shift_out_bits(hw, offset, kAddressBits);
  pondo_shift_out_bits(hw, value, 16);
  pondo_standby_eeprom(hw);

  // The part holds data-out low until its write cycle is over. The register
  // never reads all ones from a working controller (its unused bits read
  // 0): all ones is a controller gone, whose data-out bit says nothing.
  int ready = 0;
  for (uint32_t poll = 0; poll < kReadyPolls; ++poll) {
    uint32_t pins = ReadControl(hw);
    if (pins == kGone) break;
    if ((pins & PONDO_EECD_DO) != 0) {
      ready = 1;
      break;
    }
    VekDelayMicroseconds(kStepUs);
  }
  if (ready == 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW | PONDO_TRACE_ERROR,
                        "%s: pondo_ee: Write cycle of word %u did not complete\n", __func__,
                        static_cast<unsigned>(offset));
  }

  // Write disable, then leave the part deselected.
  pondo_standby_eeprom(hw);
  pondo_shift_out_bits(hw, 0x10, 5);
  pondo_shift_out_bits(hw, 0, 4);
  uint32_t pins = ReadControl(hw);
  uint32_t eecd = pins & ~(PONDO_EECD_CS | PONDO_EECD_DI);
  WriteControl(hw, eecd);
  pondo_raise_clock(hw, &eecd);
  pondo_lower_clock(hw, &eecd);
  // A controller that left before the write disable or the let-go leaves
  // the part in an unknown state: the sequence did not end.
  if (pins == kGone || ReadControl(hw) == kGone) {
    VekMaskedDebugPrint(PONDO_TRACE_HW | PONDO_TRACE_ERROR,
                        "%s: pondo_ee: The controller does not answer\n", __func__);
    ready = 0;
  }

  // The shadow no longer matches the part: the next getter reloads it.
  hw->EepromShadow[PONDO_EEPROM_SIGNATURE_WORD] = 0;
  return ready;
}

PondoStatus pondo_get_eeprom_data(PondoHw* hw) {
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: pondo_ee: Reading eeprom data\n", __func__);
  uint16_t sum = 0;
  for (uint32_t word = 0; word < PONDO_EEPROM_WORDS; ++word) {
    hw->EepromShadow[word] = pondo_read_eeprom(hw, word);
    sum = static_cast<uint16_t>(sum + hw->EepromShadow[word]);
  }
  if (sum != PONDO_EEPROM_SUM) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: pondo_ee: Checksum invalid.\n", __func__);
    hw->EepromShadow[PONDO_EEPROM_SIGNATURE_WORD] = 0;
    return 0;
  }
  if ((hw->EepromShadow[PONDO_EEPROM_SIGNATURE_WORD] & kSignatureMask) != kSignatureValid) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: pondo_ee: Signature invalid.\n", __func__);
    return 0;
  }
  return 1;
}

int pondo_eeprom_data_ready(PondoHw* hw) {
  if ((hw->EepromShadow[PONDO_EEPROM_SIGNATURE_WORD] & kSignatureMask) == kSignatureValid) {
    return 1;
  }
  return pondo_get_eeprom_data(hw);
}

int pondo_validate_eeprom_checksum(PondoHw* hw) {
  return SumWords(hw, PONDO_EEPROM_WORDS) == PONDO_EEPROM_SUM ? 1 : 0;
}

PondoStatus pondo_update_eeprom_checksum(PondoHw* hw) {
  uint16_t sum = SumWords(hw, PONDO_EEPROM_CHECKSUM_WORD);
  return pondo_write_eeprom(hw, PONDO_EEPROM_CHECKSUM_WORD,
                            static_cast<uint16_t>(PONDO_EEPROM_SUM - sum));
}

/* ------------------------------------------------------------------------ */
/* Getters from the shadow                                                  */
/* ------------------------------------------------------------------------ */

namespace {

uint16_t ShadowWord(PondoHw* hw, uint32_t word) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY, "Entering %s\n", "pondo_get_eeprom_word");
  if (pondo_eeprom_data_ready(hw) == 0) return 0;
  return hw->EepromShadow[word];
}

}  // namespace

PondoStatus pondo_get_ee_mac_addr(PondoHw* hw, uint8_t* address) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY, "Entering %s\n", __func__);
  if (address == nullptr || pondo_eeprom_data_ready(hw) == 0) return 0;
  for (int i = 0; i < 6; ++i) {
    uint16_t word = hw->EepromShadow[i / 2];
    address[i] = static_cast<uint8_t>(i % 2 == 0 ? word : word >> 8);
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: mac(%d) = %.2X\n", __func__, i, address[i]);
  }
  return 1;
}

uint16_t pondo_get_ee_compatibility(PondoHw* hw) { return ShadowWord(hw, 3); }

uint32_t pondo_get_ee_pba_number(PondoHw* hw) {
  return static_cast<uint32_t>(ShadowWord(hw, 9)) << 16 | ShadowWord(hw, 8);
}

uint16_t pondo_get_ee_init_ctrl_reg_1(PondoHw* hw) { return ShadowWord(hw, 10); }
uint16_t pondo_get_ee_subsystem_id(PondoHw* hw) { return ShadowWord(hw, 11); }
uint16_t pondo_get_ee_subvendor_id(PondoHw* hw) { return ShadowWord(hw, 12); }
uint16_t pondo_get_ee_device_id(PondoHw* hw) { return ShadowWord(hw, 13); }
uint16_t pondo_get_ee_vendor_id(PondoHw* hw) { return ShadowWord(hw, 14); }
uint16_t pondo_get_ee_init_ctrl_reg_2(PondoHw* hw) { return ShadowWord(hw, 15); }
uint16_t pondo_get_ee_swdpins_reg(PondoHw* hw) { return ShadowWord(hw, 32); }
uint8_t pondo_get_ee_d3_power(PondoHw* hw) { return static_cast<uint8_t>(ShadowWord(hw, 34)); }
uint8_t pondo_get_ee_d0_power(PondoHw* hw) { return static_cast<uint8_t>(ShadowWord(hw, 34) >> 8); }

uint16_t pondo_get_eeprom_word(PondoHw* hw, uint32_t index) {
  if (index >= PONDO_EEPROM_WORDS) return 0;
  return ShadowWord(hw, index);
}
