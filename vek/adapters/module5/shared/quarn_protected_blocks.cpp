#include "vek/adapters/module5/shared/quarn_protected_blocks.h"

#include <string.h>

const QuarnProtectedBlock quarn_protected_block_table[QUARN_PROTECTED_BLOCK_ROWS] = {
    {0x17, QUARN_BLOCK_KIND_BOOT, 1, 0, 0, 0xFFFF, nullptr},
    {0x30, QUARN_BLOCK_KIND_PCIE, 1, 0, 0, 0xFFFF, nullptr},
    {0x31, QUARN_BLOCK_KIND_PCIE, 1, 0, 0, 0xFFFF, nullptr},
    {0x33, QUARN_BLOCK_KIND_PCIE, 0, 0, 1, 0xFFFF, nullptr},
    {0x37, QUARN_BLOCK_KIND_ALT, 1, 0, 0, 0xFFFF, nullptr},
};

namespace {

// A word of the image when one is given, else of the device.
QuarnStatus Word(QuarnHw* hw, uint32_t word, const uint16_t* image, uint32_t imageWords,
                 uint16_t* value) {
  if (image != nullptr) {
    if (word >= imageWords) return QUARN_ERR_PARAM;
    *value = image[word];
    return QUARN_SUCCESS;
  }
  if (word > 0xFFFF) return QUARN_ERR_PARAM;
  return quarn_read_nvm_word(hw, static_cast<uint16_t>(word), value);
}

}  // namespace

QuarnStatus quarn_get_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t* count,
                                       uint32_t mask, const uint16_t* image, uint32_t imageWords) {
  if (count == nullptr) return QUARN_ERR_PARAM;
  QuarnProtectedBlock table[QUARN_PROTECTED_BLOCK_ROWS];
  memcpy(table, quarn_protected_block_table, sizeof(table));
  return quarn_get_protected_blocks_from_table(hw, table, QUARN_PROTECTED_BLOCK_ROWS, blocks, count,
                                               mask, image, imageWords);
}

QuarnStatus quarn_get_protected_blocks_from_table(QuarnHw* hw, const QuarnProtectedBlock* table,
                                                  uint16_t rows, QuarnProtectedBlock* blocks,
                                                  uint16_t* count, uint32_t mask,
                                                  const uint16_t* image, uint32_t imageWords) {
  if (table == nullptr || count == nullptr) return QUARN_ERR_PARAM;
  uint16_t found = 0;
  for (uint16_t i = 0; i < rows; ++i) {
    const QuarnProtectedBlock& row = table[i];
    if ((row.kind & mask) == 0) continue;
    if (row.pointer) {
      // Whether the block exists is the device's matter, whatever the image
      // holds.
      uint16_t pointer = 0;
      QuarnStatus status = quarn_read_nvm_word(hw, static_cast<uint16_t>(row.word), &pointer);
      if (status != QUARN_SUCCESS) return status;
      if (pointer == 0xFFFF) continue;
    }
    if (blocks != nullptr) {
      if (found >= *count) return QUARN_ERR_BLOCK_LIST_FULL;
      blocks[found] = row;
      QuarnStatus status = quarn_get_protected_block_size(hw, &blocks[found], image, imageWords);
      if (status != QUARN_SUCCESS) return status;
    }
    ++found;
  }
  if (blocks == nullptr) *count = found;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_get_protected_block_size(QuarnHw* hw, QuarnProtectedBlock* block,
                                           const uint16_t* image, uint32_t imageWords) {
  if (block == nullptr) return QUARN_ERR_PARAM;
  if (block->length != 0 || !block->pointer) return QUARN_SUCCESS;
  uint16_t p = 0;
  QuarnStatus status = Word(hw, block->word, image, imageWords, &p);
  if (status != QUARN_SUCCESS) return status;
  if (p == 0xFFFF || p == 0x7FFF) {
    block->length = 0;
    return QUARN_SUCCESS;
  }
  uint16_t sizeWord = 0;
  switch (block->kind) {
    case QUARN_BLOCK_KIND_PCIE:
    case QUARN_BLOCK_KIND_ALT:
      status = Word(hw, p, image, imageWords, &sizeWord);
      if (status == QUARN_SUCCESS) block->length = 1u + sizeWord;
      return status;
    case QUARN_BLOCK_KIND_BOOT:
      status = Word(hw, p + 1u, image, imageWords, &sizeWord);
      if (status == QUARN_SUCCESS) block->length = sizeWord >> 1;
      return status;
    default:
      return QUARN_ERR_PARAM;
  }
}

QuarnStatus quarn_read_protected_block(QuarnHw* hw, QuarnProtectedBlock* block,
                                       const uint16_t* image, uint32_t imageWords) {
  if (block == nullptr || block->data == nullptr) return QUARN_ERR_PARAM;
  uint32_t first = block->word;
  if (block->pointer) {
    uint16_t p = 0;
    QuarnStatus status = Word(hw, block->word, image, imageWords, &p);
    if (status != QUARN_SUCCESS) return status;
    first = p + block->offset;
  }
  if (image != nullptr) {
    if (static_cast<uint64_t>(first) + block->length > imageWords) return QUARN_ERR_PARAM;
    memcpy(block->data, image + first, 2u * block->length);
    return QUARN_SUCCESS;
  }
  if (first > 0xFFFF || block->length > 0xFFFF) return QUARN_ERR_PARAM;
  uint16_t words = static_cast<uint16_t>(block->length);
  return quarn_read_nvm_buffer(hw, static_cast<uint16_t>(first), &words, block->data);
}

QuarnStatus quarn_write_protected_block(QuarnHw* hw, QuarnProtectedBlock* block, uint16_t* image,
                                        uint32_t imageWords) {
  if (block == nullptr || block->data == nullptr) return QUARN_ERR_PARAM;
  uint32_t first = block->word;
  if (block->pointer) {
    uint16_t p = 0;
    QuarnStatus status = Word(hw, block->word, image, imageWords, &p);
    if (status != QUARN_SUCCESS) return status;
    if (p == 0xFFFF) {
      VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "%s: Error. Cannot merge record %d\n", __func__,
                          block->word);
      return QUARN_ERR_CONFIG;
    }
    first = p + block->offset;
  }
  if (image != nullptr && static_cast<uint64_t>(first) + block->length > imageWords) {
    return QUARN_ERR_PARAM;
  }
  for (uint32_t j = 0; j < block->length; ++j) {
    uint16_t current = 0;
    if (first + j > 0xFFFF) return QUARN_ERR_PARAM;
    QuarnStatus status = quarn_read_nvm_word(hw, static_cast<uint16_t>(first + j), &current);
    if (status != QUARN_SUCCESS) return status;
    uint16_t merged =
        static_cast<uint16_t>((block->data[j] & block->mask) | (current & ~block->mask));
    if (image != nullptr) {
      image[first + j] = merged;
    } else {
      status = __quarn_write_nvm_word(hw, first + j, &merged);
      if (status != QUARN_SUCCESS) return status;
    }
  }
  return QUARN_SUCCESS;
}

QuarnStatus quarn_read_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t count,
                                        const uint16_t* image, uint32_t imageWords) {
  if (blocks == nullptr) return QUARN_ERR_PARAM;
  for (uint16_t i = 0; i < count; ++i) {
    if (blocks[i].data == nullptr) return QUARN_ERR_PARAM;
  }
  for (uint16_t i = 0; i < count; ++i) {
    QuarnStatus status = quarn_read_protected_block(hw, &blocks[i], image, imageWords);
    if (status != QUARN_SUCCESS) return status;
  }
  return QUARN_SUCCESS;
}

QuarnStatus quarn_write_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t count,
                                         uint16_t* image, uint32_t imageWords) {
  if (blocks == nullptr) return QUARN_ERR_PARAM;
  for (uint16_t i = 0; i < count; ++i) {
    if (blocks[i].data == nullptr) return QUARN_ERR_PARAM;
  }
  for (uint16_t i = 0; i < count; ++i) {
    QuarnStatus status = quarn_write_protected_block(hw, &blocks[i], image, imageWords);
    if (status != QUARN_SUCCESS) return status;
  }
  return QUARN_SUCCESS;
}
