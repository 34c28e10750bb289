// Protected shadow-RAM blocks of family Quarn: the word ranges of the
// device's configuration that survive when a new shadow-RAM image replaces
// the device's, found by kind, sized from the NVM or an image, read and
// merged back under a mask. The caller holds the NVM ownership.
#pragma once

#include <stdint.h>

#include "vek/adapters/module5/shared/quarn_hw.h"

// Configuration kinds.
#define QUARN_BLOCK_KIND_PCIE 0x40u
#define QUARN_BLOCK_KIND_BOOT 0x80u
#define QUARN_BLOCK_KIND_ALT 0x1000u

#define QUARN_ERR_BLOCK_LIST_FULL -55
#define QUARN_PROTECTED_BLOCK_ROWS 5

struct QuarnProtectedBlock {
  uint32_t word;     // the block's first word, or its pointer word
  uint32_t kind;     // one kind bit; selects the block and its length rule
  uint32_t pointer;  // 1: word is a pointer word
  uint32_t offset;   // words from the pointed-to place to the block
  uint32_t length;   // words; 0 in the table: computed from the NVM
  uint16_t mask;     // bits of each word taken from the saved content
  uint16_t* data;    // the saved content (length words), the caller's
};

extern const QuarnProtectedBlock quarn_protected_block_table[QUARN_PROTECTED_BLOCK_ROWS];

QuarnStatus quarn_get_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t* count,
                                       uint32_t mask, const uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_get_protected_blocks_from_table(QuarnHw* hw, const QuarnProtectedBlock* table,
                                                  uint16_t rows, QuarnProtectedBlock* blocks,
                                                  uint16_t* count, uint32_t mask,
                                                  const uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_get_protected_block_size(QuarnHw* hw, QuarnProtectedBlock* block,
                                           const uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_read_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t count,
                                        const uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_read_protected_block(QuarnHw* hw, QuarnProtectedBlock* block,
                                       const uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_write_protected_blocks(QuarnHw* hw, QuarnProtectedBlock* blocks, uint16_t count,
                                         uint16_t* image, uint32_t imageWords);
QuarnStatus quarn_write_protected_block(QuarnHw* hw, QuarnProtectedBlock* block, uint16_t* image,
                                        uint32_t imageWords);
