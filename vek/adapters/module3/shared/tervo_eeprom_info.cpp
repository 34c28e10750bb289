// What the EEPROM words mean beyond the checksum: the part number in its two
// formats, the version words, the FCoE boot status, the WWN prefixes and the
// protected blocks that are carried from a device into a new image.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

TervoStatus ReadWord(TervoHw* hw, uint16_t word, uint16_t* value) {
  return hw->eeprom.ops.read != nullptr ? hw->eeprom.ops.read(hw, word, value)
                                        : TERVO_NOT_IMPLEMENTED;
}

TervoStatus ReadBuffer(TervoHw* hw, uint16_t word, uint16_t count, uint16_t* values) {
  return hw->eeprom.ops.read_buffer != nullptr ? hw->eeprom.ops.read_buffer(hw, word, count, values)
                                               : TERVO_NOT_IMPLEMENTED;
}

TervoStatus WriteBuffer(TervoHw* hw, uint16_t word, uint16_t count, uint16_t* values) {
  return hw->eeprom.ops.write_buffer != nullptr
             ? hw->eeprom.ops.write_buffer(hw, word, count, values)
             : TERVO_NOT_IMPLEMENTED;
}

bool ValidPointer(uint16_t value) { return value != 0x0000 && value != 0xFFFF; }

char HexDigit(uint32_t nibble) {
  nibble &= 0xF;
  return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

constexpr uint16_t kPbaPointerMarker = 0xFAFA;

}  // namespace

/* ------------------------------------------------------------------------ */
/* Part number                                                              */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_pba_num_generic(TervoHw* hw, uint32_t* number) {
  static const char* const kName = "tervo_read_pba_num_generic";
  TERVO_ENTER(kName);
  uint16_t high = 0, low = 0;
  int32_t status = ReadWord(hw, 0x15, &high);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "NVM Read Error\n");
    return status;
  }
  if (high == kPbaPointerMarker) {
    TERVO_DEBUG(kName, "NVM Not supported\n");
    return TERVO_NOT_IMPLEMENTED;
  }
  status = ReadWord(hw, 0x16, &low);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "NVM Read Error\n");
    return status;
  }
  *number = static_cast<uint32_t>(high) << 16 | low;
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_pba_string_generic(TervoHw* hw, uint8_t* text, uint32_t size) {
  static const char* const kName = "tervo_read_pba_string_generic";
  TERVO_ENTER(kName);
  if (text == nullptr) {
    TERVO_DEBUG(kName, "PBA string buffer was null\n");
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  uint16_t data = 0, pointer = 0;
  if (ReadWord(hw, 0x15, &data) != TERVO_SUCCESS || ReadWord(hw, 0x16, &pointer) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "NVM Read Error\n");
    return TERVO_ERR_EEPROM;
  }
  if (data != kPbaPointerMarker) {
    TERVO_DEBUG(kName, "NVM PBA number is not stored as string\n");
    if (size <= 10) {
      TERVO_DEBUG(kName, "PBA string buffer too small\n");
      return TERVO_ERR_NO_SPACE;
    }
    text[0] = static_cast<uint8_t>(HexDigit(data >> 12));
    text[1] = static_cast<uint8_t>(HexDigit(data >> 8));
    text[2] = static_cast<uint8_t>(HexDigit(data >> 4));
    text[3] = static_cast<uint8_t>(HexDigit(data));
    text[4] = static_cast<uint8_t>(HexDigit(pointer >> 12));
    text[5] = static_cast<uint8_t>(HexDigit(pointer >> 8));
    text[6] = '-';
    text[7] = '0';
    text[8] = static_cast<uint8_t>(HexDigit(pointer >> 4));
    text[9] = static_cast<uint8_t>(HexDigit(pointer));
    text[10] = '\0';
    return TERVO_SUCCESS;
  }
  uint16_t length = 0;
  int32_t status = ReadWord(hw, pointer, &length);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "NVM Read Error\n");
    return status;
  }
  if (length == 0x0000 || length == 0xFFFF) {
    TERVO_DEBUG(kName, "NVM PBA number section invalid length\n");
    return TERVO_ERR_PBA_SECTION;
  }
  if (size < static_cast<uint32_t>(length) * 2 - 1) {
    TERVO_DEBUG(kName, "PBA string buffer too small\n");
    return TERVO_ERR_NO_SPACE;
  }
  uint32_t out = 0;
  for (uint32_t i = 1; i < length; ++i) {
    uint16_t word = 0;
    status = ReadWord(hw, static_cast<uint16_t>(pointer + i), &word);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "NVM Read Error\n");
      return status;
    }
    text[out++] = static_cast<uint8_t>(word >> 8);
    text[out++] = static_cast<uint8_t>(word);
  }
  text[out] = '\0';
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_pba_block_size(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                                     uint16_t* size) {
  TERVO_ENTER("tervo_get_pba_block_size");
  uint16_t words[2] = {0, 0};
  if (image != nullptr) {
    if (imageWords < 23) return TERVO_ERR_PARAM;
    words[0] = image[0x15];
    words[1] = image[0x16];
  } else {
    int32_t status = ReadBuffer(hw, 0x15, 2, words);
    if (status != TERVO_SUCCESS) return status;
  }
  uint16_t length = 0;
  if (words[0] == kPbaPointerMarker) {
    if (image != nullptr) {
      if (words[1] >= imageWords) return TERVO_ERR_PARAM;
      length = image[words[1]];
    } else {
      int32_t status = ReadWord(hw, words[1], &length);
      if (status != TERVO_SUCCESS) return status;
    }
    if (length == 0x0000 || length == 0xFFFF) return TERVO_ERR_PBA_SECTION;
  }
  if (size != nullptr) *size = length;
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_pba_raw(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                               uint16_t maximumBlockSize, TervoPbaRecord* pba) {
  TERVO_ENTER("tervo_read_pba_raw");
  if (pba == nullptr) return TERVO_ERR_PARAM;
  if (image != nullptr) {
    if (imageWords < 23) return TERVO_ERR_PARAM;
    pba->word[0] = image[0x15];
    pba->word[1] = image[0x16];
  } else {
    int32_t status = ReadBuffer(hw, 0x15, 2, pba->word);
    if (status != TERVO_SUCCESS) return status;
  }
  if (pba->word[0] != kPbaPointerMarker) return TERVO_SUCCESS;
  if (pba->block == nullptr) return TERVO_ERR_PARAM;
  uint16_t length = 0;
  int32_t status = tervo_get_pba_block_size(hw, image, imageWords, &length);
  if (status != TERVO_SUCCESS) return status;
  if (length > maximumBlockSize) return TERVO_ERR_PARAM;
  uint16_t pointer = pba->word[1];
  if (image == nullptr) return ReadBuffer(hw, pointer, length, pba->block);
  if (static_cast<uint32_t>(pointer) + length >= imageWords) return TERVO_ERR_PARAM;
  for (uint32_t i = 0; i < length; ++i) pba->block[i] = image[pointer + i];
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_pba_raw(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                                TervoPbaRecord* pba) {
  TERVO_ENTER("tervo_write_pba_raw");
  if (pba == nullptr) return TERVO_ERR_PARAM;
  if (image != nullptr) {
    if (imageWords < 23) return TERVO_ERR_PARAM;
    image[0x15] = pba->word[0];
    image[0x16] = pba->word[1];
  } else {
    int32_t status = WriteBuffer(hw, 0x15, 2, pba->word);
    if (status != TERVO_SUCCESS) return status;
  }
  if (pba->word[0] != kPbaPointerMarker) return TERVO_SUCCESS;
  if (pba->block == nullptr) return TERVO_ERR_PARAM;
  uint16_t pointer = pba->word[1];
  uint16_t length = pba->block[0];
  if (image == nullptr) return WriteBuffer(hw, pointer, length, pba->block);
  if (static_cast<uint32_t>(pointer) + length >= imageWords) return TERVO_ERR_PARAM;
  for (uint32_t i = 0; i < length; ++i) image[pointer + i] = pba->block[i];
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Versions                                                                 */
/* ------------------------------------------------------------------------ */

void tervo_get_orom_version(TervoHw* hw, TervoNvmVersion* version) {
  version->or_valid = false;
  uint16_t pointer = 0;
  (void)ReadWord(hw, 0x17, &pointer);
  if (pointer == 0 || pointer == 0xFFFF) return;
  // An unread word stays 0xFFFF, which makes the version invalid.
  uint16_t a = 0xFFFF, b = 0xFFFF;
  (void)ReadWord(hw, static_cast<uint16_t>(pointer + 0x83), &a);
  (void)ReadWord(hw, static_cast<uint16_t>(pointer + 0x84), &b);
  if ((a == 0 && b == 0) || a == 0xFFFF || b == 0xFFFF) return;
  version->or_valid = true;
  version->or_major = static_cast<uint8_t>(a >> 8);
  version->or_build = static_cast<uint16_t>((a & 0xFF) << 8 | b >> 8);
  version->or_patch = static_cast<uint8_t>(b & 0xFF);
}

void tervo_get_oem_prod_version(TervoHw* hw, TervoNvmVersion* version) {
  version->oem_valid = false;
  uint16_t pointer = 0;
  (void)ReadWord(hw, 0x1B, &pointer);
  uint16_t length = 0, capabilities = 0xFFFF;
  (void)ReadWord(hw, pointer, &length);
  (void)ReadWord(hw, static_cast<uint16_t>(pointer + 1), &capabilities);
  if (length != 3 || (capabilities & 0xF) != 0) return;
  uint16_t v = 0xFFFF, r = 0xFFFF;
  (void)ReadWord(hw, static_cast<uint16_t>(pointer + 2), &v);
  (void)ReadWord(hw, static_cast<uint16_t>(pointer + 3), &r);
  if ((v == 0 && r == 0) || v == 0xFFFF || r == 0xFFFF) return;
  version->oem_valid = true;
  version->oem_major = static_cast<uint8_t>(v >> 8);
  version->oem_minor = static_cast<uint8_t>(v & 0xFF);
  version->oem_release = r;
}

void tervo_get_etk_id(TervoHw* hw, TervoNvmVersion* version) {
  uint16_t low = 0xFFFF, high = 0xFFFF;
  if (ReadWord(hw, 0x2D, &low) != TERVO_SUCCESS) low = 0xFFFF;
  bool readHigh = ReadWord(hw, 0x2E, &high) == TERVO_SUCCESS;
  if (!readHigh) high = 0xFFFF;
  if (readHigh && (high & 0x8000) == 0)
    version->etk_id = static_cast<uint32_t>(low) << 16 | high;
  else
    version->etk_id = static_cast<uint32_t>(high) << 16 | low;
}

void tervo_get_nvm_version(TervoHw* hw, TervoNvmVersion* version) {
  *version = TervoNvmVersion{};
  uint16_t word = 0;
  switch (hw->mac.type) {
    case TERVO_MAC_TA01:
      if (ReadWord(hw, 0x2A, &word) != TERVO_SUCCESS) word = 0xFFFF;
      version->nvm_major = static_cast<uint8_t>(word >> 12);
      version->nvm_minor = static_cast<uint16_t>((word >> 4) & 0xFF);
      version->nvm_id = static_cast<uint8_t>(word & 0xF);
      break;
    case TERVO_MAC_TA04:
    case TERVO_MAC_TA05:
    case TERVO_MAC_TA06:
    case TERVO_MAC_TA07:
      if (ReadWord(hw, 0x18, &word) != TERVO_SUCCESS) word = 0xFFFF;
      version->nvm_major = static_cast<uint8_t>(word >> 12);
      version->nvm_minor = static_cast<uint16_t>((word >> 4) & 0xFF);
      version->nvm_id = static_cast<uint8_t>(word & 0xF);
      if (ReadWord(hw, 0x19, &word) != TERVO_SUCCESS) word = 0xFFFF;
      version->image_major = static_cast<uint8_t>(word >> 12);
      version->image_minor = static_cast<uint16_t>((word >> 4) & 0xFF);
      version->image_id = static_cast<uint8_t>(word & 0xF);
      break;
    default:
      break;
  }
  tervo_get_etk_id(hw, version);
  if (ReadWord(hw, 0x29, &word) != TERVO_SUCCESS) word = 0xFFFF;
  version->word29_high = static_cast<uint8_t>((word >> 4) & 0xF);
  version->word29_low = static_cast<uint8_t>(word & 0xF);
  if (ReadWord(hw, 0x2A, &word) != TERVO_SUCCESS) word = 0xFFFF;
  version->word2a = word;
  uint16_t phyVersion = 0;
  if (tervo_get_phy_firmware_version(hw, &phyVersion) != TERVO_SUCCESS) phyVersion = 0xFFFF;
  version->phy_fw_major = static_cast<uint8_t>(phyVersion >> 8);
  version->phy_fw_minor = static_cast<uint8_t>(phyVersion & 0xFF);
  tervo_get_orom_version(hw, version);
}

/* ------------------------------------------------------------------------ */
/* Boot and WWN                                                             */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_get_fcoe_boot_status_generic(TervoHw* hw, uint16_t* status) {
  TERVO_ENTER("tervo_get_fcoe_boot_status_generic");
  *status = 0xFFFF;
  uint16_t caps = 0;
  int32_t result = ReadWord(hw, 0x33, &caps);
  if (result != TERVO_SUCCESS || (caps & 0x20) == 0) return result;
  uint16_t pointer = 0;
  result = ReadWord(hw, 0x17, &pointer);
  if (result != TERVO_SUCCESS || !ValidPointer(pointer)) return result;
  uint16_t flags = 0;
  result = ReadWord(hw, pointer, &flags);
  if (result == TERVO_SUCCESS) *status = flags & 0x1;
  return result;
}

TervoStatus tervo_get_wwn_prefix_generic(TervoHw* hw, uint16_t* nodePrefix, uint16_t* portPrefix) {
  static const char* const kName = "tervo_get_wwn_prefix_generic";
  TERVO_ENTER(kName);
  *nodePrefix = 0xFFFF;
  *portPrefix = 0xFFFF;
  // No prefixes are 0xFFFF; an EEPROM that cannot be read is a failure, not
  // their absence. A failure at p+7 still lets p+8 be read; the first one is
  // the result.
  uint16_t pointer = 0;
  TervoStatus status = ReadWord(hw, 0x27, &pointer);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", 0x27);
    return status;
  }
  if (!ValidPointer(pointer)) return TERVO_SUCCESS;
  uint16_t caps = 0;
  status = ReadWord(hw, pointer, &caps);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", pointer);
    return status;
  }
  if ((caps & 0x1) == 0) return TERVO_SUCCESS;
  uint16_t offset = static_cast<uint16_t>(pointer + 7);
  status = ReadWord(hw, offset, nodePrefix);
  if (status != TERVO_SUCCESS) TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
  offset = static_cast<uint16_t>(pointer + 8);
  TervoStatus port = ReadWord(hw, offset, portPrefix);
  if (port != TERVO_SUCCESS) TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset);
  return status != TERVO_SUCCESS ? status : port;
}

/* ------------------------------------------------------------------------ */
/* Protected blocks                                                         */
/* ------------------------------------------------------------------------ */

namespace {

// The pointer a row names: from the image when one is given, else the EEPROM.
TervoStatus RowPointer(TervoHw* hw, const TervoProtectedBlock* row, uint16_t* image,
                       uint32_t imageWords, uint16_t* pointer) {
  if (image != nullptr) {
    if (row->word >= imageWords) return TERVO_ERR_INVALID_ARGUMENT;
    *pointer = image[row->word];
    return TERVO_SUCCESS;
  }
  return ReadWord(hw, static_cast<uint16_t>(row->word), pointer);
}

TervoStatus ImageOrEepromWord(TervoHw* hw, uint32_t word, uint16_t* image, uint32_t imageWords,
                              uint16_t* value) {
  if (image != nullptr) {
    if (word >= imageWords) return TERVO_ERR_INVALID_ARGUMENT;
    *value = image[word];
    return TERVO_SUCCESS;
  }
  return ReadWord(hw, static_cast<uint16_t>(word), value);
}

// Where a row's block starts.
TervoStatus BlockStart(TervoHw* hw, const TervoProtectedBlock* row, uint16_t* image,
                       uint32_t imageWords, uint32_t* start, bool* missing) {
  *missing = false;
  if (!row->pointer) {
    *start = row->word;
    return TERVO_SUCCESS;
  }
  uint16_t pointer = 0;
  int32_t status = RowPointer(hw, row, image, imageWords, &pointer);
  if (status != TERVO_SUCCESS) return status;
  if (pointer == 0xFFFF) {
    *missing = true;
    return TERVO_SUCCESS;
  }
  *start = static_cast<uint16_t>(pointer + row->offset);
  return TERVO_SUCCESS;
}

}  // namespace

TervoStatus tervo_get_protected_block_size_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                   uint16_t* image, uint32_t imageWords) {
  TERVO_ENTER("tervo_get_protected_block_size_generic");
  if (row == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  if (row->size != 0) return TERVO_SUCCESS;
  if (!row->pointer) return TERVO_ERR_INVALID_ARGUMENT;
  uint16_t pointer = 0;
  int32_t status = RowPointer(hw, row, image, imageWords, &pointer);
  if (status != TERVO_SUCCESS) return status;
  if (pointer == 0xFFFF) {
    row->size = 0;
    return TERVO_SUCCESS;
  }
  uint16_t word = 0;
  switch (row->kind) {
    case 0x200:
      status = ImageOrEepromWord(hw, pointer, image, imageWords, &word);
      if (status != TERVO_SUCCESS) return status;
      row->size = static_cast<uint32_t>(word) + 1;
      return TERVO_SUCCESS;
    case 0x1000:
      status = ImageOrEepromWord(hw, pointer + 1u, image, imageWords, &word);
      if (status != TERVO_SUCCESS) return status;
      row->size = word >> 9;
      return TERVO_SUCCESS;
    case 0x80:
      status = ImageOrEepromWord(hw, pointer + 1u, image, imageWords, &word);
      if (status != TERVO_SUCCESS) return status;
      row->size = word >> 1;
      return TERVO_SUCCESS;
    default:
      return TERVO_ERR_INVALID_ARGUMENT;
  }
}

TervoStatus tervo_validate_protected_block(TervoHw* hw, TervoProtectedBlock* row, uint16_t* image,
                                           uint32_t imageWords, bool* skip) {
  *skip = false;
  if (row->kind != 0x1000) return TERVO_SUCCESS;
  TervoProtectedBlock probe = *row;
  uint16_t first = 0;
  probe.size = 1;
  probe.buffer = &first;
  int32_t status = tervo_read_protected_blocks(hw, &probe, 1, image, imageWords);
  if (status != TERVO_SUCCESS) return status;
  *skip = first != 0x4C56;
  return TERVO_SUCCESS;
}

TervoStatus tervo_get_protected_blocks_from_table(TervoHw* hw, TervoProtectedBlock* table,
                                                  uint16_t rows, TervoProtectedBlock* out,
                                                  uint16_t* count, uint32_t kindMask,
                                                  uint16_t* image, uint32_t imageWords) {
  TERVO_ENTER("tervo_get_protected_blocks_from_table");
  uint16_t found = 0;
  for (uint16_t i = 0; i < rows; ++i) {
    TervoProtectedBlock* row = &table[i];
    if ((row->kind & kindMask) == 0) continue;
    if (row->pointer) {
      // The device tells whether the block exists, whatever the image says.
      uint16_t pointer = 0;
      int32_t status = ReadWord(hw, static_cast<uint16_t>(row->word), &pointer);
      if (status != TERVO_SUCCESS) return status;
      if (pointer == 0xFFFF) continue;
    }
    bool skip = false;
    int32_t status = tervo_validate_protected_block(hw, row, image, imageWords, &skip);
    if (status != TERVO_SUCCESS) return status;
    if (skip) continue;
    if (out != nullptr) {
      if (found >= *count) return TERVO_ERR_NO_SPACE;
      status = tervo_get_protected_block_size(hw, row, image, imageWords);
      out[found] = *row;
      if (status != TERVO_SUCCESS) return status;
    }
    ++found;
  }
  if (out == nullptr) *count = found;
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_eeprom_protected_block_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                      uint16_t* image, uint32_t imageWords) {
  if (row == nullptr || row->buffer == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  uint32_t start = 0;
  bool missing = false;
  int32_t status = BlockStart(hw, row, image, imageWords, &start, &missing);
  if (status != TERVO_SUCCESS || missing) return status;
  if (image == nullptr)
    return ReadBuffer(hw, static_cast<uint16_t>(start), static_cast<uint16_t>(row->size),
                      row->buffer);
  if (static_cast<uint64_t>(start) + row->size > imageWords) return TERVO_ERR_INVALID_ARGUMENT;
  for (uint32_t j = 0; j < row->size; ++j) row->buffer[j] = image[start + j];
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_eeprom_protected_block_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                       uint16_t* image, uint32_t imageWords) {
  static const char* const kName = "tervo_write_eeprom_protected_block_generic";
  if (row == nullptr || row->buffer == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  uint32_t start = 0;
  bool missing = false;
  int32_t status = BlockStart(hw, row, image, imageWords, &start, &missing);
  if (status != TERVO_SUCCESS) return status;
  if (missing) {
    TERVO_DEBUG(kName, "Cannot merge record %d", row->word);
    return TERVO_SUCCESS;
  }
  if (image != nullptr && static_cast<uint64_t>(start) + row->size > imageWords)
    return TERVO_ERR_INVALID_ARGUMENT;
  for (uint32_t j = 0; j < row->size; ++j) {
    uint16_t current = 0;
    status = ReadWord(hw, static_cast<uint16_t>(start + j), &current);
    if (status != TERVO_SUCCESS) return status;
    uint16_t merged =
        static_cast<uint16_t>((current & ~row->keep_mask) | (row->buffer[j] & row->keep_mask));
    if (image != nullptr) {
      image[start + j] = merged;
    } else {
      status = tervo_write_eeprom(hw, static_cast<uint16_t>(start + j), merged);
      if (status != TERVO_SUCCESS) return status;
    }
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_protected_blocks_generic(TervoHw* hw, TervoProtectedBlock* rows,
                                                uint16_t count, uint16_t* image,
                                                uint32_t imageWords) {
  TERVO_ENTER("tervo_read_protected_blocks_generic");
  if (rows == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i)
    if (rows[i].buffer == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i) {
    int32_t status = tervo_read_eeprom_protected_block_generic(hw, &rows[i], image, imageWords);
    if (status != TERVO_SUCCESS) return status;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_write_protected_blocks_generic(TervoHw* hw, TervoProtectedBlock* rows,
                                                 uint16_t count, uint16_t* image,
                                                 uint32_t imageWords) {
  TERVO_ENTER("tervo_write_protected_blocks_generic");
  if (rows == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i)
    if (rows[i].buffer == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  for (uint16_t i = 0; i < count; ++i) {
    int32_t status = tervo_write_eeprom_protected_block_generic(hw, &rows[i], image, imageWords);
    if (status != TERVO_SUCCESS) return status;
  }
  return TERVO_SUCCESS;
}
