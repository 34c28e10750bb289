// The NVM's records that outlive an image write: the board's part number
// (PBA) as a number or a string, the protected blocks of an image (MAC
// addresses, per-port settings, pointed-to sections) and the firmware and
// option-ROM versions. Each works on the adapter's NVM, or on an image in
// memory when the caller passes one (its size in words).

#include "vek/adapters/module0/shared/gelda_hw.h"

namespace {

constexpr uint16_t kImageVersionWord = 0x05;
constexpr uint16_t kPbaWord0 = 0x08;
constexpr uint16_t kPbaWord1 = 0x09;
constexpr uint16_t kPbaIsPointer = 0xFAFA;
constexpr uint16_t kOptionRomPointer = 0x3D;
constexpr uint16_t kEtrackLow = 0x42;
constexpr uint16_t kEtrackHigh = 0x43;
constexpr uint32_t kPbaWordsInImage = 10;  // words 8 and 9 must be in it

constexpr uint32_t kBlockSizeInWord = 0x80;
constexpr uint32_t kBlockSizeInHighByte = 0x1000;
constexpr uint16_t kBlockSignature = 0x4C56;
constexpr uint16_t kNoPointer = 0xFFFF;

GeldaStatus ReadWord(GeldaHw* hw, uint32_t offset, uint16_t* word) {
  return gelda_read_nvm(hw, static_cast<uint16_t>(offset), 1, word);
}

// Words 8 and 9 from the image (at least 10 words) or the NVM.
GeldaStatus ReadPbaWords(GeldaHw* hw, uint16_t* image, uint32_t image_size, uint16_t* word0,
                         uint16_t* word1, int too_small) {
  if (image != nullptr) {
    if (image_size < kPbaWordsInImage) return too_small;
    *word0 = image[kPbaWord0];
    *word1 = image[kPbaWord1];
    return GELDA_SUCCESS;
  }
  int result = ReadWord(hw, kPbaWord0, word0);
  if (result == GELDA_SUCCESS) result = ReadWord(hw, kPbaWord1, word1);
  return result;
}

char HexDigit(uint32_t nibble) {
  nibble &= 0xF;
  return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

// A word of the image (index checked) or of the NVM.
GeldaStatus BlockWord(GeldaHw* hw, uint16_t* image, uint32_t image_size, uint32_t index,
                      uint16_t* word) {
  if (image != nullptr) {
    if (index >= image_size) return GELDA_ERR_INVALID_ARGUMENT;
    *word = image[index];
    return GELDA_SUCCESS;
  }
  return ReadWord(hw, index, word);
}

// The first word of a block: its own offset, or where its pointer points.
GeldaStatus BlockStart(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                       uint32_t image_size, uint32_t* start) {
  if (block->is_pointer == 0) {
    *start = block->word_offset;
    return GELDA_SUCCESS;
  }
  uint16_t pointer = 0;
  int result = BlockWord(hw, image, image_size, block->word_offset, &pointer);
  if (result != GELDA_SUCCESS) return result;
  *start = static_cast<uint32_t>(pointer) + block->pointer_adjust;
  return GELDA_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Part number                                                              */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_read_pba_num_generic(GeldaHw* hw, uint32_t* pba_num) {
  GELDA_ENTRY();
  if (pba_num == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  uint16_t word0 = 0, word1 = 0;
  int result = ReadPbaWords(hw, nullptr, 0, &word0, &word1, GELDA_ERR_PARAM);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (word0 == kPbaIsPointer) {
    GELDA_DEBUG("NVM Not Supported\n");
    return GELDA_NOT_IMPLEMENTED_PBA;
  }
  *pba_num = static_cast<uint32_t>(word0) << 16 | word1;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_pba_length_generic(GeldaHw* hw, uint32_t* pba_num_size) {
  GELDA_ENTRY();
  if (pba_num_size == nullptr) {
    GELDA_DEBUG("PBA buffer size was null\n");
    return GELDA_ERR_INVALID_ARGUMENT;
  }
  uint16_t word0 = 0, word1 = 0;
  int result = ReadPbaWords(hw, nullptr, 0, &word0, &word1, GELDA_ERR_PARAM);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (word0 != kPbaIsPointer) {
    *pba_num_size = 11;
    return GELDA_SUCCESS;
  }
  uint16_t length = 0;
  result = ReadWord(hw, word1, &length);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (length == 0 || length == 0xFFFF) {
    GELDA_DEBUG("NVM PBA number section invalid length\n");
    return GELDA_ERR_NVM_PBA_SECTION;
  }
  *pba_num_size = 2u * length - 1;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_pba_string_generic(GeldaHw* hw, uint8_t* pba_num, uint32_t pba_num_size) {
  GELDA_ENTRY();
  if (hw->mac_type > GELDA_MAC_TYPE_GA15_LAST && !gelda_get_flash_presence_ga20(hw)) {
    GELDA_DEBUG("Flashless no PBA string\n");
    return GELDA_ERR_NVM_PBA_SECTION;
  }
  if (pba_num == nullptr) {
    GELDA_DEBUG("PBA string buffer was null\n");
    return GELDA_ERR_INVALID_ARGUMENT;
  }
  uint16_t word0 = 0, word1 = 0;
  int result = ReadPbaWords(hw, nullptr, 0, &word0, &word1, GELDA_ERR_PARAM);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (word0 != kPbaIsPointer) {
    GELDA_DEBUG("NVM PBA number is not stored as string\n");
    if (pba_num_size <= 10) {
      GELDA_DEBUG("PBA string buffer too small\n");
      return GELDA_ERR_NO_SPACE;
    }
    // Six digits of the two words, a dash, then 0 and the last two.
    const uint32_t digits[] = {
        static_cast<uint32_t>(word0) >> 12, static_cast<uint32_t>(word0) >> 8,
        static_cast<uint32_t>(word0) >> 4,  word0,
        static_cast<uint32_t>(word1) >> 12, static_cast<uint32_t>(word1) >> 8};
    for (int i = 0; i < 6; ++i) pba_num[i] = static_cast<uint8_t>(HexDigit(digits[i]));
    pba_num[6] = '-';
    pba_num[7] = '0';
    pba_num[8] = static_cast<uint8_t>(HexDigit(word1 >> 4));
    pba_num[9] = static_cast<uint8_t>(HexDigit(word1));
    pba_num[10] = 0;
    return GELDA_SUCCESS;
  }
  uint16_t length = 0;
  result = ReadWord(hw, word1, &length);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (length == 0 || length == 0xFFFF) {
    GELDA_DEBUG("NVM PBA number section invalid length\n");
    return GELDA_ERR_NVM_PBA_SECTION;
  }
  if (pba_num_size < 2u * length - 1) {
    GELDA_DEBUG("PBA string buffer too small\n");
    return GELDA_ERR_NO_SPACE;
  }
  for (uint32_t i = 1; i < length; ++i) {
    uint16_t word = 0;
    result = ReadWord(hw, static_cast<uint32_t>(word1) + i, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    pba_num[2 * (i - 1)] = static_cast<uint8_t>(word >> 8);
    pba_num[2 * (i - 1) + 1] = static_cast<uint8_t>(word);
  }
  pba_num[2 * (length - 1)] = 0;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_pba_block_size(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                                     uint16_t* pba_block_size) {
  GELDA_ENTRY();
  if (pba_block_size == nullptr) return GELDA_ERR_PARAM;
  uint16_t word0 = 0, word1 = 0;
  int result = ReadPbaWords(hw, image, image_size, &word0, &word1, GELDA_ERR_PARAM);
  if (result != GELDA_SUCCESS) return result;
  if (word0 != kPbaIsPointer) {
    *pba_block_size = 0;
    return GELDA_SUCCESS;
  }
  uint16_t length = 0;
  if (image != nullptr) {
    if (word1 >= image_size) return GELDA_ERR_PARAM;
    length = image[word1];
  } else {
    result = ReadWord(hw, word1, &length);
    if (result != GELDA_SUCCESS) return result;
  }
  if (length == 0 || length == 0xFFFF) return GELDA_ERR_NVM_PBA_SECTION;
  *pba_block_size = length;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_pba_raw(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                               uint16_t max_words, GeldaPbaInfo* pba) {
  GELDA_ENTRY();
  if (pba == nullptr) return GELDA_ERR_PARAM;
  int result =
      ReadPbaWords(hw, image, image_size, &pba->pba_word0, &pba->pba_word1, GELDA_ERR_PARAM);
  if (result != GELDA_SUCCESS) return result;
  if (pba->pba_word0 != kPbaIsPointer) return GELDA_SUCCESS;
  if (pba->pba_section == nullptr) return GELDA_ERR_PARAM;
  uint16_t size = 0;
  result = gelda_get_pba_block_size(hw, image, image_size, &size);
  if (result != GELDA_SUCCESS) return result;
  if (max_words < size) return GELDA_ERR_PARAM;
  uint32_t pointer = pba->pba_word1;
  if (image == nullptr) return gelda_read_nvm(hw, pba->pba_word1, size, pba->pba_section);
  if (pointer + size >= image_size) return GELDA_ERR_PARAM;
  for (uint32_t i = 0; i < size; ++i) pba->pba_section[i] = image[pointer + i];
  return GELDA_SUCCESS;
}

// Every check comes before the first word is written, so that a refused
// call leaves words 8 and 9 as they were.
GeldaStatus gelda_write_pba_raw(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                                GeldaPbaInfo* pba) {
  GELDA_ENTRY();
  if (pba == nullptr) return GELDA_ERR_PARAM;
  if (image != nullptr && image_size < kPbaWordsInImage) return GELDA_ERR_PARAM;
  bool section = pba->pba_word0 == kPbaIsPointer;
  uint32_t pointer = pba->pba_word1;
  uint16_t length = 0;
  if (section) {
    if (pba->pba_section == nullptr) return GELDA_ERR_PARAM;
    length = pba->pba_section[0];
    if (image != nullptr && pointer + length >= image_size) return GELDA_ERR_PARAM;
  }
  if (image != nullptr) {
    image[kPbaWord0] = pba->pba_word0;
    image[kPbaWord1] = pba->pba_word1;
    for (uint32_t i = 0; i < length; ++i) image[pointer + i] = pba->pba_section[i];
    return GELDA_SUCCESS;
  }
  uint16_t words[2] = {pba->pba_word0, pba->pba_word1};
  int result = gelda_write_nvm(hw, kPbaWord0, 2, words);
  if (result != GELDA_SUCCESS || !section) return result;
  return gelda_write_nvm(hw, pba->pba_word1, length, pba->pba_section);
}

/* ------------------------------------------------------------------------ */
/* Protected blocks                                                         */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_get_protected_block_size_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                                   uint16_t* image, uint32_t image_size) {
  GELDA_ENTRY();
  if (block == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  if (block->size_words != 0) return GELDA_SUCCESS;
  uint16_t pointer = 0;
  int result;
  if (block->is_pointer != 0) {
    result = BlockWord(hw, image, image_size, block->word_offset, &pointer);
    if (result != GELDA_SUCCESS) return result;
    if (pointer == kNoPointer) {
      block->size_words = 0;
      return GELDA_SUCCESS;
    }
  }
  uint16_t word = 0;
  switch (block->block_type) {
    case kBlockSizeInWord:
      result = BlockWord(hw, image, image_size, static_cast<uint32_t>(pointer) + 1, &word);
      if (result != GELDA_SUCCESS) return result;
      block->size_words = word >> 1;
      return GELDA_SUCCESS;
    case kBlockSizeInHighByte:
      result = BlockWord(hw, image, image_size, static_cast<uint32_t>(pointer) + 1, &word);
      if (result != GELDA_SUCCESS) return result;
      block->size_words = static_cast<uint32_t>(word >> 8) >> 1;
      return GELDA_SUCCESS;
    default:
      return GELDA_ERR_INVALID_ARGUMENT;
  }
}

GeldaStatus gelda_read_protected_block_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                               uint16_t* image, uint32_t image_size) {
  GELDA_ENTRY();
  if (block == nullptr || block->block_buffer == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  uint32_t start = 0;
  int result = BlockStart(hw, block, image, image_size, &start);
  if (result != GELDA_SUCCESS) return result;
  if (block->size_words == 0) return GELDA_SUCCESS;
  if (image != nullptr) {
    if (start + block->size_words > image_size) return GELDA_ERR_INVALID_ARGUMENT;
    for (uint32_t i = 0; i < block->size_words; ++i) block->block_buffer[i] = image[start + i];
    return GELDA_SUCCESS;
  }
  if (start > 0xFFFF || block->size_words > 0xFFFF) return GELDA_ERR_NVM;
  return gelda_read_nvm(hw, static_cast<uint16_t>(start), static_cast<uint16_t>(block->size_words),
                        block->block_buffer);
}

GeldaStatus gelda_read_protected_blocks_generic(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                                uint16_t count, uint16_t* image,
                                                uint32_t image_size) {
  GELDA_ENTRY();
  if (blocks == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i) {
    if (blocks[i].block_buffer == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  }
  for (uint16_t i = 0; i < count; ++i) {
    int result = gelda_read_protected_block_generic(hw, &blocks[i], image, image_size);
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_protected_block_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                                uint16_t* image, uint32_t image_size) {
  GELDA_ENTRY();
  if (block == nullptr || block->block_buffer == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  uint32_t start = block->word_offset;
  if (block->is_pointer != 0) {
    uint16_t pointer = 0;
    int result = BlockWord(hw, image, image_size, block->word_offset, &pointer);
    if (result != GELDA_SUCCESS) return result;
    if (pointer == kNoPointer) {
      GELDA_DEBUG("Error. Cannot merge record %d", static_cast<int>(block->word_offset));
      return GELDA_ERR_NVM;
    }
    start = static_cast<uint32_t>(pointer) + block->pointer_adjust;
  }
  if (image != nullptr && start + block->size_words > image_size) {
    return GELDA_ERR_INVALID_ARGUMENT;
  }
  for (uint32_t i = 0; i < block->size_words; ++i) {
    uint16_t current = 0;
    int result = ReadWord(hw, start + i, &current);
    if (result != GELDA_SUCCESS) return result;
    uint16_t mask = block->merge_mask;
    uint16_t merged = static_cast<uint16_t>((current & ~mask) | (block->block_buffer[i] & mask));
    if (image != nullptr) {
      image[start + i] = merged;
    } else {
      result = gelda_write_nvm(hw, static_cast<uint16_t>(start + i), 1, &merged);
      if (result != GELDA_SUCCESS) return result;
    }
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_protected_blocks_generic(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                                 uint16_t count, uint16_t* image,
                                                 uint32_t image_size) {
  GELDA_ENTRY();
  if (blocks == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i) {
    if (blocks[i].block_buffer == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  }
  for (uint16_t i = 0; i < count; ++i) {
    int result = gelda_write_protected_block_generic(hw, &blocks[i], image, image_size);
    if (result != GELDA_SUCCESS) return result;
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_validate_protected_block(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                                           uint32_t image_size, bool* invalid) {
  GELDA_ENTRY();
  if (block == nullptr || invalid == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  *invalid = false;
  if (block->block_type != kBlockSizeInHighByte) return GELDA_SUCCESS;
  uint16_t first = 0;
  GeldaProtectedBlock probe = *block;
  probe.size_words = 1;
  probe.block_buffer = &first;
  int result = gelda_read_protected_block_generic(hw, &probe, image, image_size);
  if (result != GELDA_SUCCESS) return result;
  *invalid = first != kBlockSignature;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_protected_blocks_from_table(GeldaHw* hw, GeldaProtectedBlock* table,
                                                  uint16_t table_count, GeldaProtectedBlock* blocks,
                                                  uint16_t* count, uint32_t type_mask,
                                                  uint16_t* image, uint32_t image_size) {
  GELDA_ENTRY();
  if (table == nullptr || count == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  uint16_t taken = 0;
  for (uint16_t i = 0; i < table_count; ++i) {
    GeldaProtectedBlock* row = &table[i];
    if ((row->block_type & type_mask) == 0) continue;
    if (row->is_pointer != 0) {
      // The pointer as the adapter's NVM holds it.
      uint16_t pointer = 0;
      int result = ReadWord(hw, row->word_offset, &pointer);
      if (result != GELDA_SUCCESS) return result;
      if (pointer == kNoPointer) continue;
    }
    bool invalid = false;
    int result = gelda_validate_protected_block(hw, row, image, image_size, &invalid);
    if (result != GELDA_SUCCESS) return result;
    if (invalid) continue;
    if (blocks != nullptr) {
      if (taken >= *count) return GELDA_ERR_NO_SPACE;
      result = gelda_get_protected_block_size(hw, row, image, image_size);
      blocks[taken] = *row;
      if (result != GELDA_SUCCESS) return result;
    }
    ++taken;
  }
  if (blocks == nullptr) *count = taken;
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Firmware version                                                         */
/* ------------------------------------------------------------------------ */

namespace {

void DecodeDecimalVersion(uint16_t word, GeldaFwVersion* version) {
  version->fw_major = static_cast<uint16_t>(word >> 12);
  uint16_t t = (word & 0x0F00) != 0 ? (word >> 4) & 0xFF : word & 0xFF;
  version->fw_minor = static_cast<uint16_t>((t >> 4) * 10 + (t & 0xF));
}

// Keeps the first failing NVM read of a version walk.
struct VersionReads {
  GeldaHw* hw;
  int first = GELDA_SUCCESS;
  void Read(uint32_t offset, uint16_t* word) {
    int result = ReadWord(hw, offset, word);
    if (first == GELDA_SUCCESS) first = result;
  }
};

void ReadEtrack(VersionReads& reads, GeldaFwVersion* version) {
  uint16_t high = 0, low = 0;
  reads.Read(kEtrackHigh, &high);
  reads.Read(kEtrackLow, &low);
  if ((high >> 12) == 8) {
    version->etrack_id = static_cast<uint32_t>(high) << 16 | low;
  } else if ((high & 0x8000) == 0) {
    version->etrack_id = static_cast<uint32_t>(low) << 16 | high;
  }
}

}  // namespace

void gelda_get_fw_version(GeldaHw* hw, GeldaFwVersion* version) {
  GELDA_ENTRY();
  // This form has no result; gelda_read_fw_version answers callers that look.
  (void)gelda_read_fw_version(hw, version);
}

GeldaStatus gelda_read_fw_version(GeldaHw* hw, GeldaFwVersion* version) {
  if (version == nullptr) return GELDA_ERR_INVALID_ARGUMENT;
  *version = GeldaFwVersion{};
  VersionReads reads{hw};
  uint32_t type = hw->mac_type;
  uint16_t etrack = 0, image = 0;
  // The walk goes on past a failed read (the field stays zero); the first
  // failure is the answer.
  if (type == 27 || type == 28 || type == 29 || type == 31) {
    reads.Read(kEtrackHigh, &etrack);
    reads.Read(kImageVersionWord, &image);
    if ((etrack >> 12) == 8) {
      DecodeDecimalVersion(image, version);
    } else {
      version->fw_major = static_cast<uint16_t>(image >> 12);
      version->fw_minor = static_cast<uint16_t>((image >> 4) & 0xFF);
      version->fw_build = static_cast<uint16_t>(image & 0xF);
    }
  } else if (type == 30 || (type == 32 && gelda_get_flash_presence_ga20(hw))) {
    reads.Read(kEtrackHigh, &etrack);
    uint16_t pointer = 0;
    reads.Read(kOptionRomPointer, &pointer);
    if (pointer != 0 && pointer != 0xFFFF) {
      uint16_t a = 0, b = 0;
      reads.Read(static_cast<uint32_t>(pointer) + 0x84, &a);
      reads.Read(static_cast<uint32_t>(pointer) + 0x83, &b);
      if (a != 0 && a != 0xFFFF && b != 0 && b != 0xFFFF) {
        version->or_valid = true;
        version->or_major = static_cast<uint16_t>(b >> 8);
        version->or_build = static_cast<uint16_t>((a >> 8) | (b << 8));
        version->or_patch = static_cast<uint16_t>(a & 0xFF);
      }
    }
    reads.Read(kImageVersionWord, &image);
    DecodeDecimalVersion(image, version);
  } else if (type == 32 || type == 33) {
    // The one-time-programmable record carries no NVM words to fail on; a
    // missing version record leaves the fields zero as before.
    (void)gelda_read_invm_version(hw, version);  // carries on with the fields zero
    return GELDA_SUCCESS;
  } else {
    return GELDA_SUCCESS;
  }
  ReadEtrack(reads, version);
  return reads.first;
}
