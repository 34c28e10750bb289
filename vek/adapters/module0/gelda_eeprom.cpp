// EEPROM set-up shared with the adapter core: the hardware code's NVM
// parameters with the module's settings, and the NVM reload.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

void _VekGeldaInitNvmParams(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  (void)gelda_init_nvm_params(hw);  // the set-up goes on; NVM accesses report what fails
  if (hw->mac_type > 24) {
    uint32_t offset = gelda_reg_offset(hw, 0x18);
    // The NVM set-up goes on; the detection and the adapter set-up that run it
    // check the device still answers afterwards.
    (void)_VekModuleWriteMacRegister32(adapter, offset,
                                       _VekReadMacReg(adapter, offset) & ~(1u << 3));
  }
  hw->nvm_write_delay_ms = 0;
}

// The reload request's write is the result (a reload never asked for is no
// reload).
VekStatus _VekGeldaReloadEeprom(VekAdapterHandle handle) {
  VekStatus status =
      _VekModuleWriteMacRegister32(handle, 0x18, _VekReadMacReg(handle, 0x18) | (1u << 13));
  VekDelayMilliseconds(100);
  return status;
}

namespace {

constexpr uint16_t kSizeWordGa44 = 0x0F;
constexpr uint16_t kPatchPointer = 0xF8;
constexpr uint16_t kPatchArea = 0x200;
constexpr uint32_t kLargestEeprom = 0x8000;
constexpr uint32_t kSmallestPatchEeprom = 580;
constexpr uint32_t kEerdPolls = 10000;

// The firmware patch that lets firmware rewrite a locked word 0x12 from
// word 0x3F.
const uint16_t kWord12Patch[68] = {
    0x0078, 0x00AD, 0x0040, 0x0001, 0x0811, 0x080B, 0x3006, 0x0101, 0x3E04, 0x100E, 0xFE14, 0x619F,
    0x3E80, 0x2FDC, 0x3000, 0x2FAF, 0xFFFE, 0x402D, 0xFE12, 0x601F, 0x5B80, 0x2FAF, 0xFFFC, 0x402D,
    0xFE3F, 0x601F, 0x5A00, 0x2FAF, 0x89FE, 0x080D, 0x7A10, 0x67E0, 0x89FC, 0x082D, 0x0381, 0x2000,
    0x7C00, 0x6040, 0xC3FF, 0xFFFF, 0xFC00, 0x6000, 0x3C00, 0x0000, 0x0400, 0x6800, 0x1000, 0x1820,
    0x81FC, 0x108D, 0xFE12, 0x601F, 0x6180, 0x2FAF, 0x4780, 0x2FAF, 0xFE14, 0x619F, 0x7500, 0x27DC,
    0x4E49, 0x0249, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};
constexpr uint32_t kPatchWords = sizeof(kWord12Patch) / sizeof(kWord12Patch[0]);

void Trace(uint32_t mask, const char* format, ...) VEK_PRINTF_FORMAT(2, 3);
void Trace(uint32_t mask, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(mask, format, args);
  va_end(args);
}

constexpr uint32_t kDetect = GELDA_TRACE_EEPROM | GELDA_TRACE_INIT;

uint32_t Eecd(AdapterStructure* adapter) { return _VekReadMacReg(adapter, kGeldaEecd); }

// The debug mask a section runs under, pushed and popped with it.
struct PushedMask {
  PushedMask(uint32_t category, uint32_t mask) : category_(category) {
    // The trace mask only: the section runs untraced without it.
    (void)VekDebugPrintCheckAndPushMask(category, mask, &index_, 1);
  }
  ~PushedMask() { VekDebugPrintCheckAndPopMask(category_, index_); }
  uint32_t category_;
  uint32_t index_ = 0;
};

bool IsSpi(AdapterStructure* adapter) { return adapter->Eeprom.Kind == VEK_EEPROM_KIND_SPI; }

uint16_t SizeWordIndex(uint64_t member) {
  return member == 30 || member == 31 ? kSizeWordGa44 : kGeldaNvmSizeWord;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Detection                                                                */
/* ------------------------------------------------------------------------ */

void _VekGeldaCopySharedCodeEepromSettings(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  EepromInfo& info = adapter->Eeprom;
  if (hw->nvm_type == GELDA_NVM_EEPROM_MICROWIRE) {
    info.Kind = VEK_EEPROM_KIND_MICROWIRE;
  } else if (hw->nvm_type == GELDA_NVM_FLASH_HW) {
    info.Kind = VEK_EEPROM_KIND_FLASH;
  } else {
    info.Kind = VEK_EEPROM_KIND_SPI;
  }
  info.AddressBits = hw->nvm_address_bits;
  info.PageSize = hw->nvm_page_size;
  info.SizeInWords = hw->nvm_word_size;
}

namespace {

// What a checksum test of the current settings found: a word that cannot
// be read proves nothing about the settings.
enum class ChecksumVerdict { kCorrect, kIncorrect, kUnreadable };

ChecksumVerdict TestChecksum(AdapterStructure* adapter) {
  uint16_t checksum = 0;
  if (_VekGeldaCalculateEepromChecksum(adapter, &checksum) != VEK_SUCCESS) {
    return ChecksumVerdict::kUnreadable;
  }
  uint16_t stored = 0;
  if (_VekModuleReadEeprom16(adapter, kGeldaNvmChecksumWord, &stored) != VEK_SUCCESS) {
    return ChecksumVerdict::kUnreadable;
  }
  return checksum == stored ? ChecksumVerdict::kCorrect : ChecksumVerdict::kIncorrect;
}

ChecksumVerdict ChecksumTest(AdapterStructure* adapter) {
  Trace(kDetect, "Verifying EEPROM checksum\n");
  ChecksumVerdict verdict = TestChecksum(adapter);
  Trace(kDetect, "Checksum is %s\n",
        verdict == ChecksumVerdict::kCorrect ? "Correct" : "Incorrect");
  return verdict;
}

// The stored settings, judged: true when they pass the checksum test, or
// when the test could not read its words. The trial and error that follows
// an unworkable verdict writes test patterns into the part, which under a
// wrong mode land on other words than the ones read (a 16-bit address sent
// to an 8-bit part puts its low byte and the pattern into the checksum area)
// and are never put back: a word that cannot be read is no reason to run it,
// and a call that only reads leaves the part as it found it.
bool StoredSettingsWorkable(AdapterStructure* adapter) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | kDetect, "Entering _VekGeldaAreStoredSettingsWorkable\n");
  uint64_t member = adapter->MacType;
  if (member >= 20 && member != 52 && (Eecd(adapter) & kGeldaEecdPresent) == 0) {
    Trace(kDetect,
          "HW does not believe EEPROM is present and valid. Flagging settings as unworkable.\n");
    return false;
  }
  _VekGeldaCopySharedCodeEepromSettings(adapter);
  if (member <= 10) return true;
  ChecksumVerdict verdict = ChecksumTest(adapter);
  if (verdict == ChecksumVerdict::kCorrect) return true;
  if (verdict == ChecksumVerdict::kUnreadable) {
    Trace(kDetect, "EEPROM words could not be read; the stored settings are kept.\n");
    return true;
  }
  // The other address width, once; it stays in place either way.
  GeldaHw* hw = _VekGeldaHw(adapter);
  if (adapter->Eeprom.AddressBits == 8) {
    adapter->Eeprom.AddressBits = 16;
    hw->nvm_address_bits = 16;
    hw->nvm_page_size = 32;
  } else {
    adapter->Eeprom.AddressBits = 8;
    hw->nvm_address_bits = 8;
    hw->nvm_page_size = 8;
  }
  return ChecksumTest(adapter) == ChecksumVerdict::kCorrect;
}

}  // namespace

// Words that cannot be read verify nothing.
bool _VekGeldaVerifyEepromChecksum(VekAdapterHandle handle) {
  return TestChecksum(handle) == ChecksumVerdict::kCorrect;
}

bool _VekGeldaAreStoredSettingsWorkable(AdapterStructure* adapter) {
  return StoredSettingsWorkable(adapter);
}

VekStatus _VekGeldaUpdateEepromRegister(AdapterStructure* adapter) {
  uint64_t member = adapter->MacType;
  if (!((member >= 30 && member <= 40) || member > 59)) return VEK_SUCCESS;
  VekMaskedDebugPrint(GELDA_TRACE_RESET, "Updating the EECD register for EEPROM type\n");
  uint32_t eecd = Eecd(adapter);
  uint32_t width = eecd & kGeldaEecdAddressWidth;
  uint16_t bits = adapter->Eeprom.AddressBits;
  if (width == kGeldaEecdAddress8 && bits != 8) {
    return _VekModuleWriteMacRegister32(adapter, kGeldaEecd,
                                        (eecd & ~kGeldaEecdAddressWidth) | kGeldaEecdAddress16);
  }
  if (width == kGeldaEecdAddress16 && bits != 16) {
    return _VekModuleWriteMacRegister32(adapter, kGeldaEecd,
                                        (eecd & ~kGeldaEecdAddressWidth) | kGeldaEecdAddress8);
  }
  return VEK_SUCCESS;
}

void _VekGeldaSetEepromMode(AdapterStructure* adapter, uint32_t mode, uint32_t addressBits) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  EepromInfo& info = adapter->Eeprom;
  if (mode == 0) {
    VekMaskedDebugPrint(GELDA_TRACE_EEPROM, "Setting Microwire %d bit address EEPROM\n",
                        addressBits);
    hw->nvm_type = GELDA_NVM_EEPROM_MICROWIRE;
    hw->nvm_opcode_bits = 3;
    hw->nvm_delay_us = 50;
    hw->nvm_address_bits = static_cast<uint16_t>(addressBits);
    info.Kind = VEK_EEPROM_KIND_MICROWIRE;
    info.AddressBits = static_cast<uint16_t>(addressBits);
    uint16_t words = addressBits == 6 ? 64 : 256;
    hw->nvm_word_size = words;
    info.SizeInWords = words;
  } else if (mode == 1) {
    VekMaskedDebugPrint(GELDA_TRACE_EEPROM, "Setting SPI %d bit address EEPROM\n", addressBits);
    hw->nvm_delay_us = 1;
    hw->nvm_type = GELDA_NVM_EEPROM_SPI;
    hw->nvm_address_bits = static_cast<uint16_t>(addressBits);
    info.AddressBits = static_cast<uint16_t>(addressBits);
    info.Kind = VEK_EEPROM_KIND_SPI;
    // Part of the detection, whose caller checks the device answers afterwards.
    (void)_VekGeldaUpdateEepromRegister(adapter);
    if (addressBits == 16) {
      hw->nvm_page_size = 32;
      hw->nvm_opcode_bits = 8;
      hw->nvm_word_size = 0x4000;
    } else {
      hw->nvm_address_bits = 8;
      hw->nvm_page_size = 8;
      hw->nvm_word_size = 256;
    }
  }
}

// Trial and error on the last word: a pattern written there reads back only
// when the mode is right. A trial that fails leaves the pattern (or
// whatever the wrong mode made of it) in place: the word is restored only
// when it could be written and read correctly.
bool _VekGeldaDoesEepromAccessWork(AdapterStructure* adapter) {
  VekMaskedDebugPrint(
      GELDA_TRACE_ENTRY | kDetect,
      "Entering _VekGeldaDoesEepromAccessWork to test EEPROM settings by trial and error\n");
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint16_t word = static_cast<uint16_t>(hw->nvm_word_size - 1);
  Trace(GELDA_TRACE_EEPROM, "Reading word 0x%x from EEPROM to save it off.\n", word);
  uint16_t kept = 0;
  // A word that cannot be saved is not written: the trial could not put it back.
  if (gelda_read_nvm(hw, word, 1, &kept) != GELDA_SUCCESS) {
    Trace(GELDA_TRACE_EEPROM, "Current settings do not work. EEPROM detection not yet complete.\n");
    return false;
  }
  uint16_t pattern = kept == 0xA5A5 ? 0xA5A4 : 0xA5A5;
  Trace(GELDA_TRACE_EEPROM, "Writing 0x%x to word 0x%x in EEPROM\n", pattern, word);
  (void)gelda_write_nvm(hw, word, 1, &pattern);  // the read back decides
  uint16_t back = 0;
  // A failed read leaves back at 0, which no pattern is.
  (void)gelda_read_nvm(hw, word, 1, &back);
  Trace(GELDA_TRACE_EEPROM, "Read 0x%x from word 0x%x in EEPROM\n", back, word);
  if (back != pattern) {
    Trace(GELDA_TRACE_EEPROM, "Current settings do not work. EEPROM detection not yet complete.\n");
    return false;
  }
  Trace(GELDA_TRACE_EEPROM, "Current settings work. EEPROM detection succeeded\n");
  // A mode whose restoring write fails does not work either.
  return gelda_write_nvm(hw, word, 1, &kept) == GELDA_SUCCESS;
}

namespace {

// A trial under a wrong address width writes its pattern, and a byte of the
// address, somewhere in the first 256 words rather than at the trial word.
constexpr uint32_t kTrialReach = 256;

// What the words within a wrong trial's reach held before the trials, read
// through the controller's own word-read register, whose address width is
// the hardware's and not the trial's. EEPROMs read another way (Microwire and
// bit-banged SPI) read through the same wrong mode, and are not kept.
struct TrialSnapshot {
  uint16_t words[kTrialReach] = {};
  bool known[kTrialReach] = {};
  uint32_t count = 0;
};

void TakeSnapshot(GeldaHw* hw, TrialSnapshot* snapshot) {
  if (hw->nvm_ops.read != gelda_read_nvm_eerd) return;
  snapshot->count = hw->nvm_word_size < kTrialReach ? hw->nvm_word_size : kTrialReach;
  for (uint32_t i = 0; i < snapshot->count; ++i) {
    snapshot->known[i] =
        gelda_read_nvm(hw, static_cast<uint16_t>(i), 1, &snapshot->words[i]) == GELDA_SUCCESS;
  }
}

// Once a mode works, every word the trials changed is written back with it.
// A word that cannot be put back stays as the trials left it (traced).
void PutBack(GeldaHw* hw, TrialSnapshot* snapshot) {
  uint32_t count = snapshot->count < hw->nvm_word_size ? snapshot->count : hw->nvm_word_size;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t now = 0;
    if (!snapshot->known[i]) continue;
    if (gelda_read_nvm(hw, static_cast<uint16_t>(i), 1, &now) != GELDA_SUCCESS) continue;
    if (now == snapshot->words[i]) continue;
    Trace(GELDA_TRACE_EEPROM, "Restoring word 0x%x that the EEPROM detection changed\n", i);
    if (gelda_write_nvm(hw, static_cast<uint16_t>(i), 1, &snapshot->words[i]) != GELDA_SUCCESS) {
      Trace(GELDA_TRACE_EEPROM, "Word 0x%x could not be restored\n", i);
    }
  }
}

}  // namespace

void _VekGeldaDetermineEepromType(AdapterStructure* adapter) {
  VekMaskedDebugPrint(
      GELDA_TRACE_ENTRY | kDetect,
      "Entering _VekGeldaDetermineEepromType - current EEPROM settings were not workable\n");
  uint64_t member = adapter->MacType;
  if (member == 30 || member == 31) _VekGeldaSetEepromMode(adapter, 1, 16);
  if (!_VekGeldaAreStoredSettingsWorkable(adapter)) {
    GeldaHw* hw = _VekGeldaHw(adapter);
    TrialSnapshot snapshot;
    TakeSnapshot(hw, &snapshot);
    bool found = false;
    if (member <= 19) {
      static const uint32_t kMicrowireBits[2] = {6, 8};
      for (uint32_t bits : kMicrowireBits) {
        _VekGeldaSetEepromMode(adapter, 0, bits);
        if (_VekGeldaDoesEepromAccessWork(adapter)) {
          found = true;
          break;
        }
      }
    }
    if (!found) {
      _VekGeldaSetEepromMode(adapter, 1, 16);
      found = _VekGeldaDoesEepromAccessWork(adapter);
      if (!found) {
        _VekGeldaSetEepromMode(adapter, 1, 8);
        found = _VekGeldaDoesEepromAccessWork(adapter);
      }
    }
    // Without a mode that works a write would land as wrongly as the trials'.
    if (found) PutBack(hw, &snapshot);
  }
  adapter->Eeprom.Trial = 1;
}

void _VekGeldaDetectEepromSize(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  uint16_t word = 0;
  // A failed read leaves the word 0: the size is then detected the generic way.
  (void)gelda_read_nvm(hw, kGeldaNvmSizeWord, 1, &word);
  bool states = (word >> 14) == 1 && (word & 0xF) != 0;
  if (member == 40 || member == 60 || member == 62 || member > 63) {
    states = states && (word & 0x10) != 0;
  } else if (member != 20) {
    states = false;
  }
  if (states) {
    adapter->Eeprom.SizeInWords = 1u << (((word >> 10) & 0xF) + 6);
    Trace(kDetect, "HEPSize different than 0000, took the EEPROM size from word 0x12\n");
  } else {
    hw->nvm_word_size = static_cast<uint16_t>(kLargestEeprom);
    uint32_t size = 0;
    // Detection goes on; the size query that runs it checks the device
    // still answers afterwards.
    (void)_VekGenericDetectEepromSize(adapter, &size);
    hw->nvm_word_size = static_cast<uint16_t>(size);
  }
  if (adapter->Eeprom.SizeInWords > kLargestEeprom) adapter->Eeprom.SizeInWords = kLargestEeprom;
}

void _VekGeldaDetectAndIdEeprom(AdapterStructure* adapter, uint8_t force) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaDetectAndIdEeprom\n");
  PushedMask pushed(GELDA_TRACE_INIT, GELDA_TRACE_EEPROM | GELDA_DEBUG_HW);
  GeldaHw* hw = _VekGeldaHw(adapter);
  EepromInfo& info = adapter->Eeprom;
  _VekGeldaInitNvmParams(adapter);
  if (hw->nvm_type == GELDA_NVM_FLASH_HW || hw->nvm_type == GELDA_NVM_FLASH_SW) {
    info.Present = 1;
    info.Detected = 1;
    info.Kind = VEK_EEPROM_KIND_FLASH;
    info.SizeInWords = hw->nvm_word_size;
    // Detection goes on whatever the checksum; the checksum calls report it.
    (void)gelda_validate_nvm_checksum(hw);
    Trace(kDetect, "Detected emulated eeprom type.\n");
    return;
  }
  if (hw->nvm_type == GELDA_NVM_NONE) {
    info.Present = 0;
    info.Kind = VEK_EEPROM_KIND_NONE;
    info.SizeInWords = 0;
    return;
  }
  info.Present = 1;
  info.Detected = 1;
  if (force == 0 && _VekGeldaAreStoredSettingsWorkable(adapter)) {
    hw->nvm_write_delay_ms = 10;
    return;
  }
  _VekGeldaDetermineEepromType(adapter);
  if (IsSpi(adapter)) {
    Trace(kDetect, "SPI EEPROM Detected\n");
    _VekGeldaDetectEepromSize(adapter);
  } else {
    Trace(kDetect, "Non-SPI EEPROM Detected. Skipping size detection.\n");
  }
  Trace(GELDA_TRACE_INIT, "EepromSize: %d\n", info.SizeInWords);
  info.Present = 1;
  info.Detected = 1;
}

// A device that went away during the detection has detected nothing.
VekStatus _VekGeldaManuallyDetectEeprom(VekAdapterHandle handle) {
  _VekGeldaDetectAndIdEeprom(handle, 1);
  return _VekGeldaCheckRegistersAnswer(handle);
}

VekStatus _VekGeldaGetEepromSize(VekAdapterHandle handle, uint32_t* sizeInWords) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (sizeInWords == nullptr) return VEK_INVALID_PARAMETER;
  if ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) {
    *sizeInWords = 0;
    return VEK_SUCCESS;
  }
  if (handle->Eeprom.Detected == 0) {
    // A device that is gone (before or during the detection) has no EEPROM
    // to detect; its size stays unknown and is asked for again next time.
    VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
    if (answer != VEK_SUCCESS) {
      *sizeInWords = 0;
      return answer;
    }
    PushedMask pushed(GELDA_TRACE_EEPROM, GELDA_TRACE_INIT);
    uint64_t member = handle->MacType;
    if (_VekGeldaIsChipsetMember(member) &&
        !gelda_device_has_quirk(handle->DeviceId, GELDA_QUIRK_NO_CHIPSET_FLASH)) {
      // Detection goes on without the flash; the check below fails a device gone.
      (void)_VekGeldaMapAndIdFlash(handle);
    }
    _VekGeldaDetectAndIdEeprom(handle, 0);
    answer = _VekGeldaCheckRegistersAnswer(handle);
    if (answer != VEK_SUCCESS) {
      handle->Eeprom.Detected = 0;
      handle->Eeprom.SizeInWords = 0;
      *sizeInWords = 0;
      return answer;
    }
  }
  *sizeInWords = handle->Eeprom.SizeInWords;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Word access                                                              */
/* ------------------------------------------------------------------------ */

// The hardware code's own error codes are negative; they are reported as a
// failed read.
VekStatus _VekGeldaReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  if (member >= 65 && member <= 67) {
    GELDA_RETURN_ON_FAILURE(
        _VekModuleWriteMacRegister32(handle, kGeldaEecd, Eecd(handle) | kGeldaEecdAccess));
  }
  uint32_t size = 0;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (value == nullptr) {
    status = VEK_INVALID_PARAMETER;
  } else if (wordOffset >= size) {
    status = VEK_EEPROM_BAD_INDEX;
  } else {
    int result = gelda_read_nvm(_VekGeldaHw(handle), static_cast<uint16_t>(wordOffset), 1, value);
    status = result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_EEPROM_READ_FAILED;
  }
  VekDelayMicroseconds(100);
  return status;
}

VekStatus _VekGeldaWriteEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->MacType == 65) {
    GELDA_RETURN_ON_FAILURE(
        _VekModuleWriteMacRegister32(handle, kGeldaEecd, Eecd(handle) | kGeldaEecdAccess));
  }
  uint32_t size = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetEepromSize(handle, &size));
  if (wordOffset >= size) return VEK_EEPROM_BAD_INDEX;
  GeldaHw* hw = _VekGeldaHw(handle);
  uint16_t offset = static_cast<uint16_t>(wordOffset);
  int result = gelda_write_nvm(hw, offset, 1, &value);
  // The word is read back and compared with what was stored (value holds
  // the word as the controller needs it, which the write settled in place):
  // a word that cannot be read back, or reads back otherwise, was not
  // written.
  uint16_t back = 0;
  int readBack = gelda_read_nvm(hw, offset, 1, &back);
  VekDelayMicroseconds(100);
  if (result != GELDA_SUCCESS || readBack != GELDA_SUCCESS) return VEK_EEPROM_WRITE_FAILURE;
  // A device that no longer answers reads all ones.
  if (back == 0xFFFF && value != 0xFFFF) return _VekGeldaCheckRegistersAnswer(handle);
  if (back != value) return VEK_EEPROM_WRITE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReadEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset,
                                      uint32_t wordCount, uint16_t* words) {
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (wordOffset >= size) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < wordCount && wordOffset + i < size; ++i) {
    status = _VekGeldaReadEeprom16(handle, wordOffset + i, &words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

bool _VekGeldaWaitEerdDone(VekAdapterHandle handle) {
  for (uint32_t i = 0; i < kEerdPolls; ++i) {
    if (gelda_bits_set(_VekReadMacReg(handle, kGeldaEerd), 0x2)) return true;
    VekDelayMicroseconds(5);
  }
  return false;
}

// A read that cannot be started is not done.
uint16_t _VekGeldaPerformEerdRead16(VekAdapterHandle handle, uint32_t word, uint8_t* done) {
  if (_VekModuleWriteMacRegister32(handle, kGeldaEerd, word << 2 | 1) != VEK_SUCCESS) {
    if (done != nullptr) *done = 0;
    return 0;
  }
  bool finished = _VekGeldaWaitEerdDone(handle);
  if (done != nullptr) *done = finished ? 1 : 0;
  return static_cast<uint16_t>(_VekReadMacReg(handle, kGeldaEerd) >> 16);
}

VekStatus _VekGeldaEerdReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetEepromSize(handle, &size));
  if (word >= size) return VEK_EEPROM_BAD_INDEX;
  uint8_t done = 0;
  *value = _VekGeldaPerformEerdRead16(handle, word, &done);
  return done != 0 ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
}

/* ------------------------------------------------------------------------ */
/* Size word                                                                */
/* ------------------------------------------------------------------------ */

namespace {

uint16_t BuildSizeWord(uint64_t member, uint16_t current, uint32_t field, bool spi16) {
  if (member <= 19) {
    uint16_t word = static_cast<uint16_t>(current & ~((0x7u << 10) | (1u << 9)));
    word = static_cast<uint16_t>(word | (field & 0x7) << 10);
    if (spi16) word |= 1u << 9;
    return word;
  }
  if (member == 30 || member == 31) {
    return static_cast<uint16_t>((current & ~(0xFu << 8)) | (field & 0xF) << 8);
  }
  return static_cast<uint16_t>((current & ~(0xFu << 10)) | (field & 0xF) << 10);
}

bool ImageHolds(const uint16_t* image, uint32_t imageWords, uint16_t index) {
  return image != nullptr && index < imageWords;
}

}  // namespace

VekStatus _VekGeldaCalculateEepromSizeWordEx(VekAdapterHandle handle, uint16_t* sizeWord,
                                             uint16_t* image, uint32_t imageWords) {
  if (!IsSpi(handle)) return VEK_SUCCESS;
  GELDA_RETURN_ON_FAILURE(_VekGeldaManuallyDetectEeprom(handle));
  uint32_t size = 0;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  uint32_t n = 0;
  while (size > 1) {
    size >>= 1;
    ++n;
  }
  uint32_t field = n >= 6 ? n - 6 : 0;
  uint64_t member = handle->MacType;
  if (member <= 19 && field != 0) --field;
  uint16_t index = SizeWordIndex(member);
  uint16_t current = 0;
  if (ImageHolds(image, imageWords, index)) {
    current = image[index];
  } else {
    status = _VekModuleReadEeprom16(handle, index, &current);
    if (status != VEK_SUCCESS) return status;
  }
  if (sizeWord != nullptr) {
    *sizeWord = BuildSizeWord(member, current, field, handle->Eeprom.AddressBits == 16);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord) {
  return _VekGeldaCalculateEepromSizeWordEx(handle, sizeWord, nullptr, 0);
}

VekStatus _VekGeldaGenericCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord) {
  (void)handle;
  (void)sizeWord;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount, uint8_t* changed) {
  if (!IsSpi(handle)) {
    if (changed != nullptr) *changed = 0;
    return VEK_SUCCESS;
  }
  uint16_t wanted = 0;
  VekStatus status = _VekGeldaCalculateEepromSizeWordEx(handle, &wanted, image, wordCount);
  if (status != VEK_SUCCESS) return status;
  uint16_t index = SizeWordIndex(handle->MacType);
  bool fromImage = ImageHolds(image, wordCount, index);
  uint16_t current = 0;
  if (fromImage) {
    current = image[index];
  } else if (_VekModuleReadEeprom16(handle, index, &current) != VEK_SUCCESS) {
    if (changed != nullptr) *changed = 0;
    return VEK_SUCCESS;
  }
  uint8_t differs = 0;
  if (current != wanted) {
    Trace(GELDA_TRACE_EEPROM, "Word 12h = 0x%04x. Need to write 0x%04x\n", current, wanted);
    if (fromImage) {
      image[index] = wanted;
    } else if (handle->MacType == 20) {
      status = _VekIGa09WriteWord12h(handle, wanted, handle->Eeprom.SizeInWords);
    } else {
      status = _VekModuleWriteEeprom16(handle, index, wanted);
    }
    differs = status == VEK_SUCCESS ? 1 : 0;
  }
  if (changed != nullptr) *changed = differs;
  return status;
}

VekStatus _VekGeldaGenericUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                               uint32_t wordCount, uint8_t* changed) {
  (void)handle;
  (void)image;
  (void)wordCount;
  (void)changed;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVerifyEepromSizeWord(VekAdapterHandle handle) {
  uint32_t eecd = 0;
  VekStatus status = _VekModuleReadMacRegister32(handle, kGeldaEecd, &eecd);
  if (status != VEK_SUCCESS || (eecd & kGeldaEecdSizeValid) == 0) return status;
  uint16_t wanted = 0;
  status = _VekGeldaCalculateEepromSizeWord(handle, &wanted);
  if (status != VEK_SUCCESS) return status;
  uint16_t stored = 0;
  status = _VekModuleReadEeprom16(handle, kGeldaNvmSizeWord, &stored);
  if (stored != wanted) return VEK_EEPROM_SIZE_INCORRECT;
  return status;
}

VekStatus _VekGeldaGenericVerifyEepromSizeWord(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

uint8_t _VekGeldaIsEepromSizeWordReadOnly(VekAdapterHandle handle) {
  if (handle->MacType != 20) return 0;
  return (Eecd(handle) & kGeldaEecdPresent) != 0 ? 1 : 0;
}

// A locked word 0x12 is written by firmware: a patch placed in words
// 0x200-0x243 and pointed at by word 0xF8 copies the value from word 0x3F
// once the patch request is raised. Word 0x3F (the checksum), word 0xF8 and
// the patch area get their saved contents back on every way out, the
// firmware's time-out included. Nothing is written before every word to be
// restored has been read, and the firmware is not asked to run a patch that
// was not written whole; the first failure is the answer.
VekStatus _VekIGa09WriteWord12h(VekAdapterHandle handle, uint16_t value, uint32_t eepromWords) {
  uint16_t current = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, kGeldaNvmSizeWord, &current);
  if (status != VEK_SUCCESS) return status;
  if (current == value) return VEK_SUCCESS;
  if ((Eecd(handle) & kGeldaEecdPresent) == 0)
    return _VekModuleWriteEeprom16(handle, kGeldaNvmSizeWord, value);
  Trace(GELDA_TRACE_EEPROM, "Word 12h is locked, must unlock\n");
  if (eepromWords <= kSmallestPatchEeprom) {
    Trace(GELDA_TRACE_EEPROM,
          "Cannot update word 12h with FW patch because EEPROM is not large enough to write "
          "patch data. Size = %d words\n",
          eepromWords);
    return VEK_EEPROM_BAD_INDEX;
  }
  uint16_t kept[kPatchWords] = {};
  uint16_t keptPointer = 0;
  uint16_t keptChecksum = 0;
  for (uint32_t i = 0; i < kPatchWords && status == VEK_SUCCESS; ++i) {
    status = _VekModuleReadEeprom16(handle, kPatchArea + i, &kept[i]);
  }
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, kPatchPointer, &keptPointer);
  if (status == VEK_SUCCESS)
    status = _VekModuleReadEeprom16(handle, kGeldaNvmChecksumWord, &keptChecksum);
  if (status != VEK_SUCCESS) return status;

  // Each write is tried; the first that fails is kept.
  auto putWord = [&status, handle](uint32_t word, uint16_t data) {
    VekStatus written = _VekModuleWriteEeprom16(handle, word, data);
    if (status == VEK_SUCCESS) status = written;
  };
  for (uint32_t i = 0; i < kPatchWords; ++i) putWord(kPatchArea + i, kWord12Patch[i]);
  putWord(kPatchPointer, kPatchArea);
  putWord(kGeldaNvmChecksumWord, value);
  bool released = false;
  if (status == VEK_SUCCESS) {
    status = _VekModuleWriteMacRegister32(handle, kGeldaSwsm,
                                          _VekReadMacReg(handle, kGeldaSwsm) | (1u << 2));
  }
  if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, kGeldaHicr, 0xC0);
  if (status == VEK_SUCCESS) {
    VekDelayMicroseconds(500);
    for (uint32_t i = 0; i < 100; ++i) {
      if ((_VekReadMacReg(handle, kGeldaFwsm) & 1u) == 0) {
        released = true;
        break;
      }
      VekDelayMilliseconds(20);
    }
    if (!released) {
      Trace(GELDA_TRACE_EEPROM, "FW did not release semaphore!\n");
      status = VEK_EEPROM_SIZE_WRITE_FAILED;
    }
  }
  putWord(kPatchPointer, keptPointer);
  putWord(kGeldaNvmChecksumWord, keptChecksum);
  for (uint32_t i = 0; i < kPatchWords; ++i) putWord(kPatchArea + i, kept[i]);
  return status;
}

VekStatus _VekIGa09EraseEepromImage(VekAdapterHandle handle) {
  uint32_t size = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleGetEepromSize(handle, &size));
  Trace(GELDA_TRACE_EEPROM, "Erasing ga47 EEPROM image\n");
  // Every word is erased whatever happens to one of them; the first failure
  // is the answer (an empty EEPROM erases nothing).
  VekStatus status = size == 0 ? VEK_INVALID_ADAPTER_HANDLE : VEK_SUCCESS;
  for (uint32_t word = 0; word < size; ++word) {
    VekStatus written = word == kGeldaNvmSizeWord ? _VekIGa09WriteWord12h(handle, 0xFFEF, size)
                                                  : _VekModuleWriteEeprom16(handle, word, 0xFFFF);
    if (status == VEK_SUCCESS) status = written;
  }
  _VekKeepFirstFailure(&status, _VekGeldaReloadEeprom(handle));
  return status;
}
