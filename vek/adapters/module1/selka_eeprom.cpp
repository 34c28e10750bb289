// Module 1's serial EEPROM: a Microwire part of 64 or 256 words on the pins
// of the CSR block's EEPROM control byte, driven bit by bit; its size,
// words, checksum, whole images, the station address and the manageability
// answers.

#include "vek/adapters/module1/module1.h"

namespace {

const uint32_t kReadyPolls = 200000;
const uint16_t kChecksumSum = 0xBABA;
const uint32_t kAsfCrcWord = 0xF7;
const uint32_t kAsfCrcStart = 0x80;

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

uint8_t Control(VekAdapterHandle handle) {
  uint8_t value = 0;
  // A read that failed reads as all ones, the controller gone (see Gone).
  if (_VekModuleReadMacRegister8(handle, SELKA_CSR_EEPROM_CONTROL, &value) != VEK_SUCCESS)
    return 0xFF;
  return value;
}

void SetControl(VekAdapterHandle handle, uint8_t value) {
  // Best effort: a pin write the controller did not take shows in the
  // all-ones pin reads that follow.
  (void)_VekModuleWriteMacRegister8(handle, SELKA_CSR_EEPROM_CONTROL, value);
}

uint16_t StoredSize(VekAdapterHandle handle) { return _VekSelkaInterface(handle)->EepromSize; }

uint32_t BitsForSize(uint32_t words) { return words == 64 ? 6 : 8; }

// 6 address bits for a part of exactly 64 words, else 8. Without a size
// from the open (no NVM flags) the part itself tells on the first access:
// clocking 8 address bits into a 64-word part would read every word two
// bits early.
uint32_t AddressBits(VekAdapterHandle handle) {
  uint16_t stored = StoredSize(handle);
  if (stored != 0) return BitsForSize(stored);
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  if (block->EepromAddressBits == 0) {
    uint32_t words = 0;
    (void)_VekSelkaGetEepromSize(handle, &words);  // always 0 with a place for the size
    block->EepromAddressBits = static_cast<uint8_t>(BitsForSize(words));
    VekMaskedDebugPrint(SELKA_TRACE_EEPROM, "EEPROM of %u words: %u address bits\n",
                        static_cast<unsigned>(words),
                        static_cast<unsigned>(block->EepromAddressBits));
  }
  return block->EepromAddressBits;
}

bool OffsetInRange(VekAdapterHandle handle, uint32_t word) {
  uint16_t size = StoredSize(handle);
  return size == 0 || word <= static_cast<uint32_t>(size) - 1;
}

void _VekSelkaSetupEeprom(VekAdapterHandle handle) {
  SetControl(handle, static_cast<uint8_t>(Control(handle) &
                                          ~(SELKA_EEPROM_SK | SELKA_EEPROM_DI | SELKA_EEPROM_DO)));
}

void _VekSelkaStandByEeprom(VekAdapterHandle handle) {
  uint8_t value = Control(handle);
  SetControl(handle, static_cast<uint8_t>(value & ~SELKA_EEPROM_CS));
  VekDelayMicroseconds(10);
  SetControl(handle, static_cast<uint8_t>(value | SELKA_EEPROM_CS));
}

void _VekSelkaClockEeprom(VekAdapterHandle handle) {
  uint8_t value = Control(handle);
  SetControl(handle, static_cast<uint8_t>(value | SELKA_EEPROM_SK));
  VekDelayMicroseconds(5);
  SetControl(handle, static_cast<uint8_t>(value & ~SELKA_EEPROM_SK));
  VekDelayMicroseconds(5);
}

void _VekSelkaSendToEeprom(VekAdapterHandle handle, uint32_t value, uint32_t count) {
  for (uint32_t bit = count; bit-- > 0;) {
    uint8_t control = Control(handle);
    control = (value >> bit & 1) != 0 ? static_cast<uint8_t>(control | SELKA_EEPROM_DI)
                                      : static_cast<uint8_t>(control & ~SELKA_EEPROM_DI);
    SetControl(handle, control);
    VekDelayMicroseconds(5);
    _VekSelkaClockEeprom(handle);
  }
}

void _VekSelkaCleanupEeprom(VekAdapterHandle handle) {
  SetControl(handle, static_cast<uint8_t>(Control(handle) & ~(SELKA_EEPROM_CS | SELKA_EEPROM_DI)));
  _VekSelkaClockEeprom(handle);
}

// The pin byte never reads all ones from a working controller: the module
// never sets its upper four bits. All ones is a controller that no longer
// answers, whose data-out bit says nothing.
bool Gone(uint8_t control) { return control == 0xFF; }

// The part holds data-out low while a write cycle runs.
int _VekSelkaWaitForCommandDone(VekAdapterHandle handle) {
  _VekSelkaStandByEeprom(handle);
  for (uint32_t poll = 0; poll < kReadyPolls; ++poll) {
    VekDelayMicroseconds(5);
    uint8_t control = Control(handle);
    if (Gone(control)) return 0;
    if ((control & SELKA_EEPROM_DO) != 0) return 1;
    VekDelayMicroseconds(5);
  }
  return 0;
}

// While a word is clocked out the pin byte reads back the chip select the
// sequence holds. A byte without it is a controller that no longer takes
// its pins (removed under a machine emulator it reads 0): data-out says
// nothing there either.
bool Held(uint8_t control) { return !Gone(control) && (control & SELKA_EEPROM_CS) != 0; }

// False (and the value untouched) when the controller did not answer while
// the word was clocked out.
bool ReadWord(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  const uint32_t addressBits = AddressBits(handle);  // before the sequence: it may ask the part
  _VekSelkaSetupEeprom(handle);
  _VekSelkaStandByEeprom(handle);
  _VekSelkaSendToEeprom(handle, 0x6, 3);
  _VekSelkaSendToEeprom(handle, word, addressBits);
  uint8_t control = Control(handle);
  bool answered = Held(control);
  uint16_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    SetControl(handle, static_cast<uint8_t>(control | SELKA_EEPROM_SK));
    VekDelayMicroseconds(5);
    control = Control(handle);
    answered = answered && Held(control);
    bits = static_cast<uint16_t>(bits << 1 | ((control & SELKA_EEPROM_DO) != 0 ? 1 : 0));
    VekDelayMicroseconds(5);
    control = static_cast<uint8_t>(control & ~SELKA_EEPROM_SK);
    SetControl(handle, control);
    VekDelayMicroseconds(5);
  }
  _VekSelkaCleanupEeprom(handle);
  // A controller that went while the part was let go of took none of that.
  answered = answered && _VekSelkaControllerAnswers(handle);
  if (answered) *value = bits;
  return answered;
}

}  // namespace

VekStatus _VekSelkaGetEepromSize(VekAdapterHandle handle, uint32_t* words) {
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  // The part answers with a dummy 0 after its last address bit.
  uint32_t size = 1;
  _VekSelkaSetupEeprom(handle);
  _VekSelkaStandByEeprom(handle);
  _VekSelkaSendToEeprom(handle, 0x6, 3);
  uint8_t control = Control(handle);
  for (;;) {
    size *= 2;
    SetControl(handle, static_cast<uint8_t>((control & ~SELKA_EEPROM_DI) | SELKA_EEPROM_DO));
    VekDelayMicroseconds(5);
    _VekSelkaClockEeprom(handle);
    control = Control(handle);
    if (size > 256) {
      size = 256;
      break;
    }
    if ((control & SELKA_EEPROM_DO) == 0) break;
  }
  for (int i = 0; i < 16; ++i) {
    SetControl(handle, static_cast<uint8_t>(control | SELKA_EEPROM_SK));
    VekDelayMicroseconds(5);
    control = static_cast<uint8_t>(Control(handle) & ~SELKA_EEPROM_SK);
    SetControl(handle, control);
    VekDelayMicroseconds(5);
  }
  _VekSelkaCleanupEeprom(handle);
  // A size the part did not clock out is no size.
  if (!_VekSelkaControllerAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  *words = size;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  if (handle == nullptr || _VekSelkaInterface(handle) == nullptr || value == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  if (!OffsetInRange(handle, word)) return VEK_EEPROM_BAD_INDEX;
  if (!ReadWord(handle, word, value)) {
    VekMaskedDebugPrint(SELKA_TRACE_EEPROM | SELKA_TRACE_ERROR,
                        "EEPROM word %u: the controller does not answer\n",
                        static_cast<unsigned>(word));
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSelkaWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  if (handle == nullptr || _VekSelkaInterface(handle) == nullptr) return VEK_INVALID_PARAMETER;
  if (!OffsetInRange(handle, word)) return VEK_EEPROM_BAD_INDEX;
  const uint32_t bits = AddressBits(handle);  // before the sequence: it may ask the part
  bool small = bits == 6;
  _VekSelkaSetupEeprom(handle);
  _VekSelkaStandByEeprom(handle);
  _VekSelkaSendToEeprom(handle, small ? 0x130 : 0x4C0, small ? 9 : 11);
  _VekSelkaStandByEeprom(handle);
  _VekSelkaWaitForCommandDone(handle);

  _VekSelkaSendToEeprom(handle, 0x5, 3);
  _VekSelkaSendToEeprom(handle, word, bits);
  _VekSelkaSendToEeprom(handle, value, 16);
  int written = _VekSelkaWaitForCommandDone(handle);

  _VekSelkaStandByEeprom(handle);
  _VekSelkaSendToEeprom(handle, small ? 0x10F : 0x43C, small ? 9 : 11);
  // The disable's own wait is not the write's result; a controller that went
  // by then is found below.
  _VekSelkaWaitForCommandDone(handle);
  _VekSelkaCleanupEeprom(handle);
  if (written == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_EEPROM | SELKA_TRACE_ERROR,
                        "EEPROM word %u: the write cycle did not complete\n",
                        static_cast<unsigned>(word));
    return VEK_TIMEOUT_ERROR;
  }
  // A controller that left before the write disable or the let-go leaves the
  // part in an unknown state: the sequence did not end.
  if (!_VekSelkaControllerAnswers(handle)) {
    VekMaskedDebugPrint(SELKA_TRACE_EEPROM | SELKA_TRACE_ERROR,
                        "EEPROM word %u: the controller does not answer\n",
                        static_cast<unsigned>(word));
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  // The part acknowledges a cycle whatever reached it (a control register
  // that drops writes still shows it done): only the word read back tells.
  // Every write of the module comes through here, so the framework does not
  // read the word again (EepromWritesReadBack).
  return _VekVerifyEepromWords(handle, word, 1, &value);
}

VekStatus _VekSelkaCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (checksum == nullptr || _VekSelkaInterface(handle) == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t size = StoredSize(handle);
  uint16_t sum = 0;
  for (uint32_t word = 0; size >= 2 && word <= static_cast<uint32_t>(size) - 2; ++word) {
    uint16_t value = 0;
    // A sum with words the controller did not give is no checksum.
    if (!ReadWord(handle, word, &value)) return VEK_CANNOT_ACCESS_REGISTERS;
    sum = static_cast<uint16_t>(sum + value);
  }
  *checksum = static_cast<uint16_t>(kChecksumSum - sum);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaUpdateEepromChecksum(VekAdapterHandle handle) {
  uint16_t checksum = 0;
  VekStatus status = _VekSelkaCalculateEepromChecksum(handle, &checksum);
  if (status != VEK_SUCCESS) return status;
  uint16_t size = StoredSize(handle);
  if (size == 0) return VEK_SUCCESS;
  status = _VekSelkaWriteEeprom16(handle, static_cast<uint32_t>(size) - 1, checksum);
  uint16_t discarded = 0;
  (void)_VekSelkaReadEeprom16(handle, 0, &discarded);  // dummy read after the write
  return status;
}

VekStatus _VekSelkaWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t writeAddressWords, uint16_t* reference) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t size = 0;
  VekStatus sized = _VekModuleGetEepromSize(handle, &size);
  if (sized != VEK_SUCCESS) return sized;
  uint32_t last = size < wordCount ? size : wordCount;
  // Without the flag the station address (words 0-2) stays as it is.
  VekStatus failed = VEK_SUCCESS;
  for (uint32_t word = writeAddressWords != 0 ? 0 : 3; word < last; ++word) {
    if (reference != nullptr && reference[word] == image[word]) continue;
    VekStatus status = _VekSelkaWriteEeprom16(handle, word, image[word]);
    if (status != VEK_SUCCESS && failed == VEK_SUCCESS) failed = status;
  }
  VekStatus status = _VekModuleUpdateEepromChecksumAndCrc(handle);
  return failed != VEK_SUCCESS ? failed : status;
}

VekStatus _VekSelkaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t word = 0;
    VekStatus status = _VekSelkaReadEeprom16(handle, i, &word);
    if (status != VEK_SUCCESS) return status;
    VekMaskedDebugPrint(SELKA_TRACE_EEPROM, "%d) offset = %d, EepromWord = %04X\n",
                        static_cast<int>(i), static_cast<int>(i), word);
    address[2 * i] = static_cast<uint8_t>(word);
    address[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  VekMaskedDebugPrint(
      SELKA_TRACE_EEPROM,
      "_VekSelkaReadAdapterMacAddress: MacAddress = %02X-%02X-%02X-%02X-%02X-%02X\n", address[0],
      address[1], address[2], address[3], address[4], address[5]);
  return VEK_SUCCESS;
}

uint32_t _VekSelkaGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size) {
  (void)image;
  (void)size;
  if (handle == nullptr) return 0;
  const SelkaDeviceEntry* row = _VekSelkaLookupDeviceIdInfo(handle->DeviceId);
  return row != nullptr && SelkaHasAsfEeprom(*row) ? 1 : 0;
}

VekStatus _VekSelkaEvaluateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t wordCount, uint8_t update) {
  if (_VekSelkaGetAsfEepromSupport(handle, nullptr, 0) != 1) return VEK_SUCCESS;
  return _VekEvaluateEepromAsf1Crc(handle, image, wordCount, kAsfCrcWord, kAsfCrcStart, update);
}

VekStatus _VekSelkaGetEepromVersion(VekAdapterHandle handle, char* version) {
  if (handle == nullptr || version == nullptr) return VEK_INVALID_PARAMETER;
  return VEK_NOT_IMPLEMENTED;  // the family has no EEPROM version
}

bool _VekSelkaGetAsfEepromEnabled(VekAdapterHandle handle) {
  uint16_t word = 0;
  return _VekModuleReadEeprom16(handle, 13, &word) == VEK_SUCCESS && (word & 0x8000) != 0 &&
         (word & 0x4000) == 0;
}
