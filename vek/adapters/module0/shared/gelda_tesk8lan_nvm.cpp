// The chipset family's NVM: a 2048-word image kept in two banks of a
// region of the platform's SPI flash, reached through the chipset's flash
// controller window. Writes collect in a shadow copy and reach the flash
// only when the checksum update commits them into the other bank.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kCyclePolls = 10000000;
constexpr uint32_t kCycleRetries = 10;
constexpr uint32_t kWriteRetries = 100;
constexpr uint32_t kLastByteOffset = 0xFFFFFF;

constexpr uint32_t kSignatureWord = 0x13;
constexpr uint32_t kSignatureByte = 0x27;  // bits 7-6: 10b a valid bank
constexpr uint32_t kNvmWords = GELDA_SHADOW_RAM_WORDS;
constexpr uint16_t kIdLedDefault = 0x1981;

bool IsDwordGeneration(const GeldaHw* hw) { return hw->mac_type >= 25; }

ShadowWord* Shadow(GeldaHw* hw) { return hw->dev_spec.tesk8lan.shadow_ram; }

void ClearShadow(GeldaHw* hw) {
  for (uint32_t i = 0; i < kNvmWords; ++i) Shadow(hw)[i] = {0xFFFF, false};
}

uint16_t ReadStatus(GeldaHw* hw) {
  return _VekGeldaReadTesk8Reg16(hw, hw->flash_address, kGeldaHsfsts);
}

// Types 25-26 take status writes only as a whole dword with the control
// half zero.
void WriteStatus(GeldaHw* hw, uint16_t value) {
  if (IsDwordGeneration(hw)) {
    _VekGeldaWriteTesk8Reg(hw, hw->flash_address, kGeldaHsfsts, value);
  } else {
    _VekGeldaWriteTesk8Reg16(hw, hw->flash_address, kGeldaHsfsts, value);
  }
}

uint16_t ReadControl(GeldaHw* hw) {
  if (IsDwordGeneration(hw)) {
    return static_cast<uint16_t>(_VekGeldaReadTesk8Reg(hw, hw->flash_address, kGeldaHsfsts) >> 16);
  }
  return _VekGeldaReadTesk8Reg16(hw, hw->flash_address, kGeldaHsfctl);
}

void WriteControl(GeldaHw* hw, uint16_t value) {
  if (IsDwordGeneration(hw)) {
    _VekGeldaWriteTesk8Reg(hw, hw->flash_address, kGeldaHsfsts, static_cast<uint32_t>(value) << 16);
  } else {
    _VekGeldaWriteTesk8Reg16(hw, hw->flash_address, kGeldaHsfctl, value);
  }
}

uint32_t FlashLinear(const GeldaHw* hw, uint32_t offset) {
  return (offset & kLastByteOffset) + hw->flash_base_addr;
}

// After a failed cycle: an error or a done bit asks for another attempt,
// neither means the controller never finished.
bool CycleMayBeRetried(GeldaHw* hw) {
  uint16_t status = ReadStatus(hw);
  return (status & (kGeldaHsfstsError | kGeldaHsfstsDone)) != 0;
}

// One read or write cycle of `bytes` with its retries. The read path always
// programs the 16-bit control register; the write path follows the width
// rule of the generation.
GeldaStatus DataCycle(GeldaHw* hw, uint32_t offset, uint32_t bytes, bool write, uint32_t data,
                      uint32_t* out, bool control16) {
  uint32_t attempts = 0;
  for (;;) {
    VekDelayMicroseconds(1);
    int result = gelda_flash_cycle_init_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
    uint16_t control =
        control16 ? _VekGeldaReadTesk8Reg16(hw, hw->flash_address, kGeldaHsfctl) : ReadControl(hw);
    control = static_cast<uint16_t>(control & ~(kGeldaHsfctlCycleMask | kGeldaHsfctlCountMask));
    control = static_cast<uint16_t>(control |
                                    (write ? kGeldaHsfctlCycleWrite : kGeldaHsfctlCycleRead) << 1 |
                                    ((bytes - 1) & 3) << 8);
    if (control16) {
      _VekGeldaWriteTesk8Reg16(hw, hw->flash_address, kGeldaHsfctl, control);
    } else {
      WriteControl(hw, control);
    }
    _VekGeldaWriteTesk8Reg(hw, hw->flash_address, kGeldaFaddr, FlashLinear(hw, offset));
    if (write) _VekGeldaWriteTesk8Reg(hw, hw->flash_address, kGeldaFdata0, data);
    result = gelda_flash_cycle_tesk8lan(hw, kCyclePolls);
    if (result == GELDA_SUCCESS) {
      if (out != nullptr) {
        uint32_t value = _VekGeldaReadTesk8Reg(hw, hw->flash_address, kGeldaFdata0);
        if (bytes == 1) value &= 0xFF;
        if (bytes == 2) value &= 0xFFFF;
        *out = value;
      }
      return GELDA_SUCCESS;
    }
    if (!CycleMayBeRetried(hw)) {
      GELDA_DEBUG("Timeout error - flash cycle did not complete.\n");
      return GELDA_ERR_NVM;
    }
    if (++attempts > kCycleRetries) return GELDA_ERR_NVM;
  }
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Flash cycles                                                             */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_flash_cycle_init_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t status = ReadStatus(hw);
  // A controller whose status reads all ones (done, errors and busy at
  // once) is gone: no cycle will end there.
  if (status == 0xFFFF) return GELDA_ERR_NVM;
  if ((status & kGeldaHsfstsDescriptorValid) == 0) {
    GELDA_DEBUG("Flash descriptor invalid.  SW Sequencing must be used.\n");
    return GELDA_ERR_NVM;
  }
  WriteStatus(hw, static_cast<uint16_t>(status | kGeldaHsfstsError | kGeldaHsfstsError2));
  if ((status & kGeldaHsfstsCycleInProgress) == 0) {
    WriteStatus(hw, static_cast<uint16_t>(status | kGeldaHsfstsDone | kGeldaHsfstsError |
                                          kGeldaHsfstsError2));
    return GELDA_SUCCESS;
  }
  for (uint32_t i = 0; i < kCyclePolls; ++i) {
    status = ReadStatus(hw);
    if ((status & kGeldaHsfstsCycleInProgress) == 0) {
      WriteStatus(hw, static_cast<uint16_t>(status | kGeldaHsfstsDone));
      return GELDA_SUCCESS;
    }
    if (status == 0xFFFF) return GELDA_ERR_NVM;
    VekDelayMicroseconds(1);
  }
  GELDA_DEBUG("Flash controller busy, cannot get access\n");
  return GELDA_ERR_NVM;
}

GeldaStatus gelda_flash_cycle_tesk8lan(GeldaHw* hw, uint32_t count) {
  GELDA_ENTRY();
  WriteControl(hw, static_cast<uint16_t>(ReadControl(hw) | kGeldaHsfctlGo));
  uint16_t status = 0;
  for (uint32_t i = 0; i <= count; ++i) {
    status = ReadStatus(hw);
    if ((status & kGeldaHsfstsDone) != 0) break;
    VekDelayMicroseconds(1);
  }
  return (status & (kGeldaHsfstsDone | kGeldaHsfstsError)) == kGeldaHsfstsDone ? GELDA_SUCCESS
                                                                               : GELDA_ERR_NVM;
}

/* ------------------------------------------------------------------------ */
/* Reads and writes                                                         */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_read_flash_data_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t size,
                                           uint16_t* data) {
  GELDA_ENTRY();
  if (size < 1 || size > 2 || offset > kLastByteOffset) return GELDA_ERR_NVM;
  uint32_t value = 0;
  int result = DataCycle(hw, offset, size, false, 0, &value, true);
  if (result == GELDA_SUCCESS && data != nullptr) *data = static_cast<uint16_t>(value);
  return result;
}

GeldaStatus gelda_read_flash_data32_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t* data) {
  GELDA_ENTRY();
  if (!IsDwordGeneration(hw) || offset > kLastByteOffset) return GELDA_ERR_NVM;
  uint32_t value = 0;
  int result = DataCycle(hw, offset, 4, false, 0, &value, false);
  if (result == GELDA_SUCCESS && data != nullptr) *data = value;
  return result;
}

GeldaStatus gelda_read_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t* data) {
  GELDA_ENTRY();
  // The dword controller has no byte cycles.
  if (IsDwordGeneration(hw)) return GELDA_ERR_NVM;
  uint16_t word = 0;
  int result = gelda_read_flash_data_tesk8lan(hw, offset, 1, &word);
  if (result == GELDA_SUCCESS && data != nullptr) *data = static_cast<uint8_t>(word);
  return result;
}

GeldaStatus gelda_read_flash_word_tesk8lan(GeldaHw* hw, uint32_t offset, uint16_t* data) {
  GELDA_ENTRY();
  if (data == nullptr) return GELDA_ERR_NVM;
  return gelda_read_flash_data_tesk8lan(hw, offset * 2, 2, data);
}

GeldaStatus gelda_read_flash_dword_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t* data) {
  GELDA_ENTRY();
  if (data == nullptr) return GELDA_ERR_NVM;
  return gelda_read_flash_data32_tesk8lan(hw, offset * 2, data);
}

GeldaStatus gelda_write_flash_data_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t size,
                                            uint16_t data) {
  GELDA_ENTRY();
  if (IsDwordGeneration(hw)) {
    if (size != 4) return GELDA_ERR_NVM;
  } else if (size < 1 || size > 2) {
    return GELDA_ERR_NVM;
  }
  if (offset > kLastByteOffset) return GELDA_ERR_NVM;
  uint32_t value = size == 1 ? static_cast<uint32_t>(data & 0xFF) : data;
  return DataCycle(hw, offset, size, true, value, nullptr, false);
}

GeldaStatus gelda_write_flash_data32_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t data) {
  GELDA_ENTRY();
  if (IsDwordGeneration(hw) && offset > kLastByteOffset) return GELDA_ERR_NVM;
  return DataCycle(hw, offset, 4, true, data, nullptr, false);
}

GeldaStatus gelda_write_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t data) {
  GELDA_ENTRY();
  return gelda_write_flash_data_tesk8lan(hw, offset, 1, data);
}

GeldaStatus gelda_write_flash_word_tesk8lan(GeldaHw* hw, uint32_t offset, uint16_t data) {
  GELDA_ENTRY();
  return gelda_write_flash_data_tesk8lan(hw, offset * 2, 2, data);
}

GeldaStatus gelda_retry_write_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t data) {
  GELDA_ENTRY();
  if (gelda_write_flash_byte_tesk8lan(hw, offset, data) == GELDA_SUCCESS) return GELDA_SUCCESS;
  for (uint32_t retry = 0; retry < kWriteRetries; ++retry) {
    GELDA_DEBUG("Retrying Byte %2.2X at offset %u\n", data, offset);
    VekDelayMicroseconds(100);
    if (gelda_write_flash_byte_tesk8lan(hw, offset, data) == GELDA_SUCCESS) return GELDA_SUCCESS;
  }
  return GELDA_ERR_NVM;
}

GeldaStatus gelda_retry_write_flash_dword_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t data) {
  GELDA_ENTRY();
  uint32_t byteOffset = offset * 2;
  if (gelda_write_flash_data32_tesk8lan(hw, byteOffset, data) == GELDA_SUCCESS) {
    return GELDA_SUCCESS;
  }
  for (uint32_t retry = 0; retry < kWriteRetries; ++retry) {
    GELDA_DEBUG("Retrying Byte %8.8X at offset %u\n", data, byteOffset);
    VekDelayMicroseconds(100);
    if (gelda_write_flash_data32_tesk8lan(hw, byteOffset, data) == GELDA_SUCCESS) {
      return GELDA_SUCCESS;
    }
  }
  return GELDA_ERR_NVM;
}

/* ------------------------------------------------------------------------ */
/* Banks                                                                    */
/* ------------------------------------------------------------------------ */

// A block whose cycles still fail after the ten repeats ends the erase with
// the NVM error: the commit must not program a bank that is not erased.
GeldaStatus gelda_erase_flash_bank_tesk8lan(GeldaHw* hw, uint32_t bank) {
  GELDA_ENTRY();
  uint32_t bankBytes = 2 * hw->flash_bank_size;
  uint32_t blockBytes = 0;
  uint32_t blocks = 0;
  switch ((ReadStatus(hw) >> 3) & 3) {
    case 0:
      blockBytes = 256;
      blocks = bankBytes / 256;
      break;
    case 1:
      blockBytes = 4096;
      blocks = 1;
      break;
    case 2:
      blockBytes = 8192;
      blocks = 1;
      break;
    default:
      blockBytes = 65536;
      blocks = 1;
      break;
  }
  if (blocks == 0) return GELDA_SUCCESS;
  uint32_t start = hw->flash_base_addr + (bank == 1 ? bankBytes : 0);
  uint32_t repeats = 0;
  for (uint32_t j = 0; j < blocks;) {
    int result = gelda_flash_cycle_init_tesk8lan(hw);
    if (result != GELDA_SUCCESS) return result;
    WriteControl(hw, static_cast<uint16_t>(ReadControl(hw) | kGeldaHsfctlCycleErase << 1));
    _VekGeldaWriteTesk8Reg(hw, hw->flash_address, kGeldaFaddr, start + j * blockBytes);
    if (gelda_flash_cycle_tesk8lan(hw, kCyclePolls) == GELDA_SUCCESS) {
      ++j;
      continue;
    }
    if (!CycleMayBeRetried(hw)) return GELDA_ERR_NVM;
    if (++repeats > kCycleRetries) return GELDA_ERR_NVM;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_valid_nvm_bank_detect_tesk8lan(GeldaHw* hw, uint32_t* bank) {
  GELDA_ENTRY();
  if (hw->mac_type == 19 || hw->mac_type == 20) {
    uint32_t eec = gelda_rd32(hw, kGeldaEec);
    if ((eec & kGeldaEecBankValid) == kGeldaEecBankValid) {
      *bank = (eec & kGeldaEecBank1) != 0 ? 1 : 0;
      return GELDA_SUCCESS;
    }
    GELDA_DEBUG("Unable to determine valid NVM bank via EEC - reading flash signature\n");
  }
  *bank = 0;
  if (IsDwordGeneration(hw)) {
    for (uint32_t b = 0; b < 2; ++b) {
      uint32_t dword = 0;
      int result =
          gelda_read_flash_dword_tesk8lan(hw, b * hw->flash_bank_size + kSignatureWord, &dword);
      if (result != GELDA_SUCCESS) return result;
      uint8_t signature = static_cast<uint8_t>(dword >> 8);
      if ((signature & 0xC0) == 0x80) {
        *bank = b;
        return GELDA_SUCCESS;
      }
    }
  } else {
    for (uint32_t b = 0; b < 2; ++b) {
      uint8_t signature = 0;
      int result = gelda_read_flash_byte_tesk8lan(hw, b * 2 * hw->flash_bank_size + kSignatureByte,
                                                  &signature);
      if (result != GELDA_SUCCESS) return result;
      if ((signature & 0xC0) == 0x80) {
        *bank = b;
        return GELDA_SUCCESS;
      }
    }
  }
  GELDA_DEBUG("ERROR: No valid NVM bank present\n");
  return GELDA_ERR_NVM;
}

/* ------------------------------------------------------------------------ */
/* NVM operations                                                           */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_acquire_nvm_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  (void)hw;
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex acquire, we ignore");
  return GELDA_SUCCESS;
}

void gelda_release_nvm_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  (void)hw;
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex release, we ignore");
}

namespace {

bool OutOfBounds(const GeldaHw* hw, uint16_t offset, uint16_t words) {
  return offset >= hw->nvm_word_size || words > hw->nvm_word_size - offset || words == 0;
}

uint32_t ValidBankBase(GeldaHw* hw, const char* function) {
  uint32_t bank = 0;
  if (gelda_valid_nvm_bank_detect_tesk8lan(hw, &bank) != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Could not detect valid bank, assuming bank 0\n",
                        function);
    bank = 0;
  }
  return bank * hw->flash_bank_size;
}

}  // namespace

GeldaStatus gelda_read_nvm_tesk8lan(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, words)) {
    GELDA_DEBUG("nvm parameter(s) out of bounds\n");
    GELDA_DEBUG("NVM read error: %d\n", GELDA_ERR_NVM);
    return GELDA_ERR_NVM;
  }
  GeldaStatus acquired = hw->nvm_ops.acquire(hw);
  if (acquired != GELDA_SUCCESS) return acquired;
  uint32_t base = ValidBankBase(hw, __func__);
  int result = GELDA_SUCCESS;
  for (uint32_t i = 0; i < words; ++i) {
    const ShadowWord& shadow = Shadow(hw)[offset + i];
    if (shadow.modified) {
      data[i] = shadow.value;
      continue;
    }
    result = gelda_read_flash_word_tesk8lan(hw, base + offset + i, &data[i]);
    if (result != GELDA_SUCCESS) break;
  }
  hw->nvm_ops.release(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM read error: %d\n", result);
    return result;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_nvm_ha08(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, words)) {
    GELDA_DEBUG("nvm parameter(s) out of bounds\n");
    GELDA_DEBUG("NVM read error: %d\n", GELDA_ERR_NVM);
    return GELDA_ERR_NVM;
  }
  GeldaStatus acquired = hw->nvm_ops.acquire(hw);
  if (acquired != GELDA_SUCCESS) return acquired;
  uint32_t base = ValidBankBase(hw, __func__);
  const ShadowWord* shadow = Shadow(hw);
  int result = GELDA_SUCCESS;
  for (uint32_t i = 0; i < words; i += 2) {
    uint32_t k = offset + i;
    uint32_t f = base + offset + i;
    uint32_t dword = 0;
    if (i == static_cast<uint32_t>(words) - 1) {
      if (shadow[k].modified) {
        data[i] = shadow[k].value;
        continue;
      }
      result = gelda_read_flash_dword_tesk8lan(hw, f & ~1u, &dword);
      if (result != GELDA_SUCCESS) break;
      data[i] = static_cast<uint16_t>((f & 1) != 0 ? dword >> 16 : dword);
      continue;
    }
    if (shadow[k].modified && shadow[k + 1].modified) {
      data[i] = shadow[k].value;
      data[i + 1] = shadow[k + 1].value;
      continue;
    }
    result = gelda_read_flash_dword_tesk8lan(hw, f, &dword);
    if (result != GELDA_SUCCESS) break;
    data[i] = shadow[k].modified ? shadow[k].value : static_cast<uint16_t>(dword);
    data[i + 1] = shadow[k + 1].modified ? shadow[k + 1].value : static_cast<uint16_t>(dword >> 16);
  }
  hw->nvm_ops.release(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM read error: %d\n", result);
    return result;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_nvm_tesk8lan(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data) {
  GELDA_ENTRY();
  if (OutOfBounds(hw, offset, words)) {
    GELDA_DEBUG("nvm parameter(s) out of bounds\n");
    return GELDA_ERR_NVM;
  }
  GeldaStatus acquired = hw->nvm_ops.acquire(hw);
  if (acquired != GELDA_SUCCESS) return acquired;
  for (uint32_t i = 0; i < words; ++i) Shadow(hw)[offset + i] = {data[i], true};
  hw->nvm_ops.release(hw);
  return GELDA_SUCCESS;
}

namespace {

GeldaStatus CommitFailed(GeldaHw* hw, int result, bool commitMessage, const char* function) {
  if (commitMessage) VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Flash commit failed.\n", function);
  hw->nvm_ops.release(hw);
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: NVM update error: %d\n", function, result);
  return result;
}

// The bank to erase and program, and the two bases in words; a failed
// erase leaves the valid bank untouched.
GeldaStatus PrepareNewBank(GeldaHw* hw, uint32_t* newBase, uint32_t* oldBase,
                           const char* function) {
  uint32_t bank = 0;
  if (gelda_valid_nvm_bank_detect_tesk8lan(hw, &bank) != GELDA_SUCCESS) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Could not detect valid bank, assuming bank 0\n",
                        function);
    bank = 0;
  }
  *newBase = bank == 0 ? hw->flash_bank_size : 0;
  *oldBase = bank == 0 ? 0 : hw->flash_bank_size;
  return gelda_erase_flash_bank_tesk8lan(hw, bank == 0 ? 1 : 0);
}

GeldaStatus FinishCommit(GeldaHw* hw) {
  ClearShadow(hw);
  hw->nvm_ops.release(hw);
  gelda_reload_nvm(hw);
  VekDelayMilliseconds(10);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_update_nvm_checksum_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_update_nvm_checksum_generic(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM update error: %d\n", result);
    return result;
  }
  if (hw->nvm_type != GELDA_NVM_FLASH_SW) return GELDA_SUCCESS;
  GeldaStatus acquired = hw->nvm_ops.acquire(hw);
  if (acquired != GELDA_SUCCESS) return acquired;
  uint32_t newBase = 0;
  uint32_t oldBase = 0;
  result = PrepareNewBank(hw, &newBase, &oldBase, __func__);
  if (result != GELDA_SUCCESS) return CommitFailed(hw, result, false, __func__);

  for (uint32_t i = 0; i < kNvmWords; ++i) {
    uint16_t word = 0;
    const ShadowWord& shadow = Shadow(hw)[i];
    if (shadow.modified) {
      word = shadow.value;
    } else {
      result = gelda_read_flash_word_tesk8lan(hw, oldBase + i, &word);
      if (result != GELDA_SUCCESS) return CommitFailed(hw, result, true, __func__);
    }
    // Copying: the new bank's signature reads 11b until the copy is done.
    if (i == kSignatureWord) word |= 0xC000;
    uint32_t byteOffset = 2 * (newBase + i);
    VekDelayMicroseconds(100);
    result = gelda_retry_write_flash_byte_tesk8lan(hw, byteOffset, static_cast<uint8_t>(word));
    if (result != GELDA_SUCCESS) return CommitFailed(hw, result, true, __func__);
    VekDelayMicroseconds(100);
    result =
        gelda_retry_write_flash_byte_tesk8lan(hw, byteOffset + 1, static_cast<uint8_t>(word >> 8));
    if (result != GELDA_SUCCESS) return CommitFailed(hw, result, true, __func__);
  }

  uint16_t signature = 0;
  result = gelda_read_flash_word_tesk8lan(hw, newBase + kSignatureWord, &signature);
  if (result == GELDA_SUCCESS) {
    signature = static_cast<uint16_t>(signature & ~0x4000u);
    result = gelda_retry_write_flash_byte_tesk8lan(hw, 2 * (newBase + kSignatureWord) + 1,
                                                   static_cast<uint8_t>(signature >> 8));
  }
  if (result == GELDA_SUCCESS) {
    result = gelda_retry_write_flash_byte_tesk8lan(hw, 2 * oldBase + kSignatureByte, 0);
  }
  if (result != GELDA_SUCCESS) return CommitFailed(hw, result, false, __func__);
  return FinishCommit(hw);
}

GeldaStatus gelda_update_nvm_checksum_ha08(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = gelda_update_nvm_checksum_generic(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM update error: %d\n", result);
    return result;
  }
  if (hw->nvm_type != GELDA_NVM_FLASH_SW) return GELDA_SUCCESS;
  GeldaStatus acquired = hw->nvm_ops.acquire(hw);
  if (acquired != GELDA_SUCCESS) return acquired;
  uint32_t newBase = 0;
  uint32_t oldBase = 0;
  result = PrepareNewBank(hw, &newBase, &oldBase, __func__);
  if (result != GELDA_SUCCESS) return CommitFailed(hw, result, false, __func__);

  const ShadowWord* shadow = Shadow(hw);
  for (uint32_t i = 0; i < kNvmWords; i += 2) {
    uint32_t dword = 0;
    result = gelda_read_flash_dword_tesk8lan(hw, oldBase + i, &dword);
    if (shadow[i].modified) dword = (dword & 0xFFFF0000u) | shadow[i].value;
    if (shadow[i + 1].modified) {
      dword = (dword & 0x0000FFFFu) | static_cast<uint32_t>(shadow[i + 1].value) << 16;
    }
    if (result != GELDA_SUCCESS) return CommitFailed(hw, result, true, __func__);
    if (i == kSignatureWord - 1) dword |= 0xC0000000u;
    VekDelayMicroseconds(100);
    result = gelda_retry_write_flash_dword_tesk8lan(hw, newBase + i, dword);
    if (result != GELDA_SUCCESS) return CommitFailed(hw, result, true, __func__);
  }

  uint32_t dword = 0;
  result = gelda_read_flash_dword_tesk8lan(hw, newBase + kSignatureWord - 1, &dword);
  if (result == GELDA_SUCCESS) {
    result = gelda_retry_write_flash_dword_tesk8lan(hw, newBase + kSignatureWord - 1,
                                                    dword & ~0x40000000u);
  }
  if (result == GELDA_SUCCESS) {
    result = gelda_read_flash_dword_tesk8lan(hw, oldBase + kSignatureWord - 1, &dword);
  }
  if (result == GELDA_SUCCESS) {
    result = gelda_retry_write_flash_dword_tesk8lan(hw, oldBase + kSignatureWord - 1,
                                                    dword & 0x00FFFFFFu);
  }
  if (result != GELDA_SUCCESS) return CommitFailed(hw, result, false, __func__);
  return FinishCommit(hw);
}

GeldaStatus gelda_validate_nvm_checksum_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = hw->mac_type <= 23 ? 0x19 : 0x03;
  uint16_t bit = hw->mac_type <= 23 ? 0x40 : 0x01;
  uint16_t value = 0;
  int result = hw->nvm_ops.read(hw, word, 1, &value);
  if (result != GELDA_SUCCESS) return result;
  if ((value & bit) == 0) {
    value = static_cast<uint16_t>(value | bit);
    result = hw->nvm_ops.write(hw, word, 1, &value);
    if (result != GELDA_SUCCESS) return result;
    result = hw->nvm_ops.update(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  return gelda_validate_nvm_checksum_generic(hw);
}

GeldaStatus gelda_valid_led_default_tesk8lan(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  int result = hw->nvm_ops.read(hw, 0x04, 1, data);
  if (result != GELDA_SUCCESS || *data == 0x0000 || *data == 0xFFFF) *data = kIdLedDefault;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_type = GELDA_NVM_FLASH_SW;
  if (!IsDwordGeneration(hw)) {
    if (hw->flash_address == 0) {
      GELDA_DEBUG("ERROR: Flash registers not mapped\n");
      return GELDA_ERR_CONFIG;
    }
    uint32_t region = _VekGeldaReadTesk8Reg(hw, hw->flash_address, kGeldaFlashRegion);
    uint32_t base = region & 0x1FFF;
    uint32_t limit = (region >> 16) & 0x1FFF;
    hw->flash_base_addr = base * 4096;
    hw->flash_bank_size = ((limit - base + 1) * 4096) / 4;
  } else {
    hw->flash_base_addr = 0;
    hw->flash_bank_size = (((gelda_rd32(hw, kGeldaStrap) >> 1) & 0x1F) + 1) * 1024;
    hw->flash_address = hw->hw_addr + 0xE000;
  }
  hw->nvm_word_size = kNvmWords;
  ClearShadow(hw);
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex init, we ignore");
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "Shared code requesting mutex init, we ignore");
  GeldaNvmOps& ops = hw->nvm_ops;
  ops.acquire = gelda_acquire_nvm_tesk8lan;
  ops.release = gelda_release_nvm_tesk8lan;
  ops.read = IsDwordGeneration(hw) ? gelda_read_nvm_ha08 : gelda_read_nvm_tesk8lan;
  ops.update =
      IsDwordGeneration(hw) ? gelda_update_nvm_checksum_ha08 : gelda_update_nvm_checksum_tesk8lan;
  ops.valid_led_default = gelda_valid_led_default_tesk8lan;
  ops.validate = gelda_validate_nvm_checksum_tesk8lan;
  ops.write = gelda_write_nvm_tesk8lan;
  return GELDA_SUCCESS;
}
