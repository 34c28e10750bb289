// The CRCs and checksums that protect the manageability sections of an
// adapter EEPROM (firmware, sideband, ASF2 and ASF1 sections), computed
// over an EEPROM image in memory or, without an image, over the adapter's
// EEPROM itself; and the generic EEPROM size probe.
//
// A word read that fails makes the calculation fail: a CRC over words that
// were not read must never be stored. A section that would run past the
// last word of the image or the EEPROM fails the same way.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

// Where the words come from: the image when there is one, else the EEPROM,
// and how many there are.
struct Words {
  VekAdapterHandle handle;
  uint16_t* image;
  uint32_t size;
};

Words WordsOf(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount) {
  Words words = {handle, image, wordCount};
  // Without an image the words are the EEPROM's; a size that cannot be had
  // leaves none to read, and every read is refused.
  if (image == nullptr && VekGetEepromSize(handle, &words.size) != VEK_SUCCESS) words.size = 0;
  return words;
}

VekStatus Read(const Words& words, uint32_t index, uint16_t* value) {
  if (index >= words.size) return VEK_EEPROM_BAD_INDEX;
  return _VekReadEepromBuffer16(words.handle, index, words.image, words.size, value);
}

VekStatus Write(const Words& words, uint32_t index, uint16_t value) {
  if (index >= words.size) return VEK_EEPROM_BAD_INDEX;
  return _VekWriteEepromBuffer16(words.handle, index, words.image, words.size, value);
}

uint8_t CrcByte(uint8_t crc, uint8_t byte) { return Global_CrcTable[crc ^ byte]; }

uint8_t CrcWord(uint8_t crc, uint16_t word) {
  return CrcByte(CrcByte(crc, static_cast<uint8_t>(word)), static_cast<uint8_t>(word >> 8));
}

// The CRC of words first .. last - 1, low byte first.
VekStatus CrcOfWords(const Words& words, uint32_t first, uint32_t last, uint8_t* crc) {
  for (uint32_t index = first; index < last; ++index) {
    uint16_t word = 0;
    VekStatus status = Read(words, index, &word);
    if (status != VEK_SUCCESS) return status;
    *crc = CrcWord(*crc, word);
  }
  return VEK_SUCCESS;
}

uint16_t Swap(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

constexpr uint32_t kSectionWordsAbove = 510;  // sideband and ASF2 need more words than this
constexpr uint16_t kBlank = 0xFFFF;

constexpr uint32_t kAsf2TablePointer = 248;  // byte-swapped
constexpr uint32_t kAsf2FixedFirst = 256;
constexpr uint32_t kAsf2FixedLast = 400;
constexpr uint32_t kAsf2TableWords = 92;  // the checksum word follows them
constexpr uint32_t kAsf2ChecksumMinimumWords = 496;

constexpr uint32_t kAsf1Bytes = 367;
constexpr uint32_t kAsf1WordsAbove = 255;

constexpr uint32_t kProbeMask = 0x50200;
constexpr uint32_t kEepromMask = 0x40000;

}  // namespace

VekStatus _VekReadEepromBuffer16(VekAdapterHandle handle, uint32_t word, uint16_t* image,
                                 uint32_t wordCount, uint16_t* value) {
  if (image == nullptr) return VekReadEeprom16(handle, word, value);
  if (word >= wordCount) return VEK_EEPROM_BAD_INDEX;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  *value = image[word];
  return VEK_SUCCESS;
}

VekStatus _VekWriteEepromBuffer16(VekAdapterHandle handle, uint32_t word, uint16_t* image,
                                  uint32_t wordCount, uint16_t value) {
  if (image == nullptr) return VekWriteEeprom16(handle, word, value);
  if (word >= wordCount) return VEK_EEPROM_BAD_INDEX;
  image[word] = value;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Firmware section: word S holds the length L; the CRC sits in the high    */
/* byte of word S + L.                                                      */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus FwCrc(const Words& words, uint16_t start, uint8_t* crc, uint16_t* endIndex) {
  if (start >= words.size || crc == nullptr || endIndex == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t length = 0;
  VekStatus status = Read(words, start, &length);
  if (status != VEK_SUCCESS) return status;
  uint16_t end = static_cast<uint16_t>(start + length);
  *endIndex = end;
  *crc = 0;
  return CrcOfWords(words, start, uint32_t{start} + length, crc);
}

}  // namespace

VekStatus _VekCalculateEepromFwCrc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                   uint16_t start, uint8_t* crc, uint16_t* endIndex) {
  return FwCrc(WordsOf(handle, image, wordCount), start, crc, endIndex);
}

VekStatus _VekEvaluateEepromFwCrc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                  uint32_t start, uint8_t update) {
  Words words = WordsOf(handle, image, wordCount);
  uint8_t crc = 0;
  uint16_t end = 0;
  if (FwCrc(words, static_cast<uint16_t>(start), &crc, &end) != VEK_SUCCESS) {
    return VEK_MNG_CRC_CALC_FAILED;
  }
  if (end == 0) return VEK_SUCCESS;
  uint16_t stored = 0;
  if (end == kBlank || Read(words, end, &stored) != VEK_SUCCESS) return VEK_EEPROM_READ_FAILED;
  uint16_t expected = static_cast<uint16_t>(crc << 8);
  if (update == 1) {
    return Write(words, end, expected) == VEK_SUCCESS ? VEK_SUCCESS : VEK_EEPROM_WRITE_FAILURE;
  }
  return stored == expected ? VEK_SUCCESS : VEK_FW_CRC_CALC_FAILED;
}

/* ------------------------------------------------------------------------ */
/* Sideband section: word P points to V; word V holds the data length L;    */
/* the CRC is word V + 1 and covers words V + 2 to V + 1 + L.               */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus SidebandCrc(const Words& words, uint32_t pointer, uint8_t* crc, uint16_t* sectionStart) {
  if (words.size <= kSectionWordsAbove || crc == nullptr || sectionStart == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  uint16_t start = 0;
  if (Read(words, pointer, &start) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  *sectionStart = start;
  if (start == 0 || start == kBlank) return VEK_SUCCESS;
  uint16_t length = 0;
  if (Read(words, start, &length) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  uint8_t value = 0;
  VekStatus status = CrcOfWords(words, uint32_t{start} + 2, uint32_t{start} + 2 + length, &value);
  if (status != VEK_SUCCESS) return status;
  *crc = value;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekCalculateEepromSidebandCrc(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t wordCount, uint16_t pointerIndex, uint8_t* crc,
                                         uint16_t* sectionStart) {
  return SidebandCrc(WordsOf(handle, image, wordCount), pointerIndex, crc, sectionStart);
}

VekStatus _VekEvaluateEepromSidebandCrc(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount, uint32_t pointerIndex, uint8_t update) {
  Words words = WordsOf(handle, image, wordCount);
  uint8_t crc = 0;
  uint16_t start = 0;
  if (SidebandCrc(words, pointerIndex, &crc, &start) != VEK_SUCCESS) {
    return VEK_MNG_CRC_CALC_FAILED;
  }
  if (start == 0) return VEK_SUCCESS;
  uint16_t stored = 0;
  if (start == kBlank || Read(words, uint32_t{start} + 1, &stored) != VEK_SUCCESS) {
    return VEK_EEPROM_READ_FAILED;
  }
  if (update == 1) {
    return Write(words, uint32_t{start} + 1, crc) == VEK_SUCCESS ? VEK_SUCCESS
                                                                 : VEK_EEPROM_WRITE_FAILURE;
  }
  return stored == crc ? VEK_SUCCESS : VEK_MNG_CHECKSUM_CALC_FAILED;
}

/* ------------------------------------------------------------------------ */
/* ASF2 section: word P points to V; the low byte of word V is the length   */
/* L in words and its high byte the CRC over that low byte and words V + 1  */
/* to V + L - 1.                                                            */
/* ------------------------------------------------------------------------ */

namespace {

// The section start that word P names. A pointer past the EEPROM (and with
// no image) lives in the NVM flash, at byte 2 x P.
VekStatus Asf2Pointer(const Words& words, uint32_t eepromSize, uint32_t pointer, uint16_t* start) {
  if (words.image != nullptr || pointer < eepromSize) {
    return Read(words, pointer, start) == VEK_SUCCESS ? VEK_SUCCESS : VEK_MNG_CRC_CALC_FAILED;
  }
  uint32_t flashSize = 0;
  if (_VekFlashWindowSize(words.handle, &flashSize) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  if (uint64_t{pointer} * 2 + 2 > flashSize) return VEK_INVALID_PARAMETER;
  uint16_t value = 0;
  if (VekReadFlash16(words.handle, pointer * 2, &value) != VEK_SUCCESS) {
    return VEK_MNG_CRC_CALC_FAILED;
  }
  *start = value >= words.size ? 0 : value;
  return VEK_SUCCESS;
}

VekStatus Asf2Crc(const Words& words, uint32_t pointer, uint8_t* crc, uint16_t* sectionStart) {
  uint32_t eepromSize = 0;
  VekStatus sized = VekGetEepromSize(words.handle, &eepromSize);
  if (words.size <= kSectionWordsAbove || crc == nullptr || sectionStart == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  // An adapter that does not tell its EEPROM size (not implemented) has
  // every pointer in the image or the flash; another failure ends it.
  if (sized == VEK_NOT_IMPLEMENTED) eepromSize = 0;
  if (sized != VEK_SUCCESS && sized != VEK_NOT_IMPLEMENTED) return VEK_MNG_CRC_CALC_FAILED;
  uint16_t start = 0;
  VekStatus status = Asf2Pointer(words, eepromSize, pointer, &start);
  if (status != VEK_SUCCESS) return status;
  *sectionStart = start;
  if (start == 0 || start == kBlank) return VEK_SUCCESS;
  uint16_t head = 0;
  if (Read(words, start, &head) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  uint8_t length = static_cast<uint8_t>(head);
  uint8_t value = CrcByte(0, length);
  status = CrcOfWords(words, uint32_t{start} + 1, uint32_t{start} + length, &value);
  if (status != VEK_SUCCESS) return status;
  *crc = value;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekCalculateEepromAsf2Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                     uint32_t pointerIndex, uint8_t* crc, uint16_t* sectionStart) {
  return Asf2Crc(WordsOf(handle, image, wordCount), pointerIndex, crc, sectionStart);
}

VekStatus _VekEvaluateEepromAsf2Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint32_t pointerIndex, uint8_t update) {
  Words words = WordsOf(handle, image, wordCount);
  uint8_t crc = 0;
  uint16_t start = 0;
  if (Asf2Crc(words, pointerIndex, &crc, &start) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  if (start == 0) return VEK_SUCCESS;
  uint16_t head = 0;
  if (start == kBlank || Read(words, start, &head) != VEK_SUCCESS) return VEK_EEPROM_READ_FAILED;
  if (update == 1) {
    uint16_t word = static_cast<uint16_t>(crc << 8 | (head & 0xFF));
    return Write(words, start, word) == VEK_SUCCESS ? VEK_SUCCESS : VEK_EEPROM_WRITE_FAILURE;
  }
  return (head >> 8) == crc ? VEK_SUCCESS : VEK_MNG_CHECKSUM_CALC_FAILED;
}

/* ------------------------------------------------------------------------ */
/* ASF2 checksum: the byte-swapped words 256 to 400 and T to T + 91 add up  */
/* to 0 with the byte-swapped checksum in word T + 92; word 248 holds T,    */
/* byte-swapped.                                                            */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus Asf2Checksum(const Words& words, uint16_t table, uint16_t* checksum) {
  if (words.size < kAsf2ChecksumMinimumWords || checksum == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t sum = 0;
  const uint32_t ranges[2][2] = {{kAsf2FixedFirst, kAsf2FixedLast + 1},
                                 {table, uint32_t{table} + kAsf2TableWords}};
  for (const auto& range : ranges) {
    for (uint32_t index = range[0]; index < range[1]; ++index) {
      uint16_t word = 0;
      VekStatus status = Read(words, index, &word);
      if (status != VEK_SUCCESS) return status;
      sum = static_cast<uint16_t>(sum + Swap(word));
    }
  }
  *checksum = static_cast<uint16_t>(0 - sum);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekCalculateEepromAsf2Checksum(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount, uint16_t tableStart,
                                          uint16_t* checksum) {
  return Asf2Checksum(WordsOf(handle, image, wordCount), tableStart, checksum);
}

VekStatus _VekEvaluateEepromAsf2Checksum(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t wordCount, uint32_t unused1, uint32_t unused2,
                                         uint8_t update) {
  (void)unused1;
  (void)unused2;
  Words words = WordsOf(handle, image, wordCount);
  uint16_t pointer = 0;
  if (Read(words, kAsf2TablePointer, &pointer) != VEK_SUCCESS) return VEK_EEPROM_READ_FAILED;
  uint16_t table = Swap(pointer);
  if (table == 0) return VEK_SUCCESS;
  if (table == kBlank) return VEK_EEPROM_READ_FAILED;
  // The table and the checksum word after it must both be there.
  uint32_t checksumWord = uint32_t{table} + kAsf2TableWords;
  if (words.size <= checksumWord) return VEK_EEPROM_BAD_INDEX;
  uint16_t checksum = 0;
  if (Asf2Checksum(words, table, &checksum) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  if (update == 1) return Write(words, checksumWord, Swap(checksum));
  uint16_t stored = 0;
  if (Read(words, checksumWord, &stored) != VEK_SUCCESS) return VEK_EEPROM_READ_FAILED;
  return stored == Swap(checksum) ? VEK_SUCCESS : VEK_ASF2_CHECKSUM_INVALID;
}

/* ------------------------------------------------------------------------ */
/* ASF1 area: 367 bytes from byte B; the CRC sits in the high byte of a     */
/* given word W.                                                            */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus Asf1Crc(const Words& words, uint32_t byteOffset, uint8_t* crc) {
  if (words.size <= kAsf1WordsAbove || crc == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t end = uint64_t{byteOffset} + kAsf1Bytes;
  uint8_t value = 0;
  for (uint64_t b = byteOffset; b < end; b += 2) {
    uint16_t word = 0;
    VekStatus status = Read(words, static_cast<uint32_t>(b / 2), &word);
    if (status != VEK_SUCCESS) return status;
    value = CrcByte(value, static_cast<uint8_t>(word));
    if (b + 1 != end) value = CrcByte(value, static_cast<uint8_t>(word >> 8));
  }
  *crc = value;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekCalculateEepromAsf1Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                     uint32_t byteOffset, uint8_t* crc) {
  return Asf1Crc(WordsOf(handle, image, wordCount), byteOffset, crc);
}

VekStatus _VekEvaluateEepromAsf1Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint16_t crcWord, uint32_t byteOffset, uint8_t update) {
  Words words = WordsOf(handle, image, wordCount);
  uint16_t stored = 0;
  VekStatus status = Read(words, crcWord, &stored);
  if (status != VEK_SUCCESS) return status;
  uint8_t crc = 0;
  status = Asf1Crc(words, byteOffset, &crc);
  if (status != VEK_SUCCESS) return status;
  if (update == 1) return Write(words, crcWord, static_cast<uint16_t>(crc << 8 | (stored & 0xFF)));
  return (stored >> 8) == crc ? VEK_SUCCESS : VEK_ASF1_CRC_INVALID;
}

/* ------------------------------------------------------------------------ */
/* Size probe                                                               */
/* ------------------------------------------------------------------------ */

// A part smaller than the candidate ignores the address bits it lacks, so a
// pattern written to the candidate's last word shows at the last word of
// every smaller power of two down to the part's size, and not below it. A
// word there may hold a pattern of its own, so two patterns are written in
// turn: only a word that shows both mirrors the candidate's last word. The
// saved word goes back to the word that was overwritten while the
// candidate's size still lets the module address it.
VekStatus _VekGenericDetectEepromSize(AdapterStructure* adapter, uint32_t* sizeInWords) {
  if (adapter == nullptr || sizeInWords == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(kProbeMask, "Entering _VekGenericDetectEepromSize\n");
  constexpr uint32_t kLargest = 32768;
  constexpr uint32_t kCandidates = 9;
  constexpr uint32_t kSmallestMirror = 32;
  constexpr uint16_t kPatterns[2] = {0xA5A5, 0x5A5A};
  uint32_t candidate = kLargest;
  // The probe goes on past refused accesses: a part smaller than the
  // candidate may refuse its addresses, and the read-backs decide. Only a
  // word that could not be saved is never overwritten: that candidate is
  // taken for too large.
  for (uint32_t n = 0; n < kCandidates; ++n, candidate /= 2) {
    VekMaskedDebugPrint(kEepromMask, "Testing for a %d word EEPROM\n", candidate);
    adapter->Eeprom.SizeInWords = candidate;
    uint16_t saved = 0;
    const bool savedRead = VekReadEeprom16(adapter, candidate - 1, &saved) == VEK_SUCCESS;
    // Bit k of mirrors[p]: word (candidate >> k) - 1 showed pattern p.
    uint32_t mirrors[2] = {0, 0};
    for (int p = 0; savedRead && p < 2; ++p) {
      (void)VekWriteEeprom16(adapter, candidate - 1, kPatterns[p]);  // the read-backs decide
      uint32_t k = 0;
      for (uint32_t c = candidate; c >= kSmallestMirror; c /= 2, ++k) {
        uint16_t word = 0;
        if (VekReadEeprom16(adapter, c - 1, &word) == VEK_SUCCESS && word == kPatterns[p]) {
          mirrors[p] |= 1u << k;
        }
      }
    }
    // Put back where it was taken from; a part that refuses the address there
    // took no pattern either.
    if (savedRead) (void)VekWriteEeprom16(adapter, candidate - 1, saved);
    uint32_t size = candidate;
    uint32_t k = 0;
    for (uint32_t c = candidate; c >= kSmallestMirror; c /= 2, ++k) {
      if ((mirrors[0] & mirrors[1] & (1u << k)) == 0) {
        size = 2 * c;
        VekMaskedDebugPrint(kEepromMask, "Size is %d word\n", size);
        break;
      }
    }
    adapter->Eeprom.SizeInWords = size;
    if (size <= candidate) break;
  }
  *sizeInWords = adapter->Eeprom.SizeInWords;
  return VEK_SUCCESS;
}
