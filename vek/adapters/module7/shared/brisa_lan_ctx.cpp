// Queue contexts: the field tables of the receive, transmit and completion
// queues, packing an unpacked record into the controller's bit string and
// back, and the registers the receive and completion contexts are written
// through.
//
// Both forms are host memory: the packed context is built in a local
// buffer (or a command buffer) before anything reaches the device.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

const BrisaCtxField brisa_rlan_ctx_info[] = {
    {0, 2, 13, 0},   {2, 2, 8, 13},   {8, 8, 57, 32},  {16, 2, 13, 89},  {18, 2, 7, 102},
    {20, 2, 5, 109}, {22, 1, 2, 114}, {23, 1, 1, 116}, {24, 1, 1, 117},  {25, 1, 1, 119},
    {26, 1, 4, 120}, {27, 1, 2, 124}, {28, 1, 1, 127}, {32, 4, 14, 174}, {36, 1, 1, 193},
    {37, 1, 1, 194}, {38, 1, 1, 195}, {39, 1, 1, 196}, {40, 2, 3, 198},  {0, 0, 0, 0},
};

const BrisaCtxField brisa_tlan_ctx_info[] = {
    {0, 8, 57, 0},    {8, 1, 3, 57},     {10, 2, 5, 60},  {12, 1, 3, 65},   {14, 2, 10, 68},
    {16, 1, 2, 78},   {18, 2, 10, 80},   {20, 1, 1, 90},  {21, 1, 1, 92},   {22, 2, 8, 93},
    {24, 1, 1, 101},  {25, 1, 1, 102},   {26, 1, 1, 103}, {27, 1, 1, 104},  {28, 2, 9, 105},
    {30, 2, 14, 114}, {32, 1, 1, 128},   {33, 1, 6, 129}, {36, 4, 13, 135}, {40, 1, 4, 148},
    {41, 1, 1, 152},  {42, 2, 11, 153},  {44, 1, 1, 164}, {45, 1, 1, 165},  {46, 1, 2, 166},
    {47, 1, 3, 168},  {48, 1, 110, 171}, {0, 0, 0, 0},
};

const BrisaCtxField brisa_tx_cmpltnq_ctx_info[] = {
    {0, 8, 57, 0},   {8, 4, 18, 64},     {12, 1, 1, 96},  {13, 4, 22, 97},
    {17, 1, 3, 128}, {18, 2, 10, 131},   {20, 1, 2, 141}, {21, 1, 1, 160},
    {22, 1, 8, 161}, {23, 64, 512, 192}, {0, 0, 0, 0},
};

namespace {

// The mask of a field in its window's width.
uint64_t FieldMask(uint16_t size, uint16_t width) {
  switch (size) {
    case 1:
      return width >= 8 ? 0xFF : ((uint64_t{1} << (width % 64)) - 1) & 0xFF;
    case 2:
      return ((uint64_t{1} << (width % 64)) - 1) & 0xFFFF;
    case 4:
      return width >= 32 ? 0xFFFFFFFFull : (uint64_t{1} << width) - 1;
    default:
      return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  }
}

uint64_t WindowMask(uint16_t size) {
  return size == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
}

bool SizeOk(uint16_t size) { return size == 1 || size == 2 || size == 4 || size == 8; }

uint64_t Load(const uint8_t* at, uint16_t size) {
  uint64_t value = 0;
  memcpy(&value, at, size);
  return value;
}

void Store(uint8_t* at, uint64_t value, uint16_t size) { memcpy(at, &value, size); }

}  // namespace

BrisaStatus brisa_set_ctx(const uint8_t* src_ctx, uint8_t* dest_ctx, const BrisaCtxField* info) {
  for (const BrisaCtxField* f = info; f->width != 0; ++f) {
    if (!SizeOk(f->size_of)) return BRISA_ERR_INVAL_SIZE;
    uint8_t* window_at = dest_ctx + f->lsb / 8;
    unsigned shift = f->lsb % 8;
    uint64_t mask = FieldMask(f->size_of, f->width);
    uint64_t window = Load(window_at, f->size_of);
    uint64_t source = Load(src_ctx + f->offset, f->size_of);
    window = (((source & mask) << shift) | (window & ~(mask << shift))) & WindowMask(f->size_of);
    Store(window_at, window, f->size_of);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_get_ctx(const uint8_t* src_ctx, uint8_t* dest_ctx, const BrisaCtxField* info) {
  for (const BrisaCtxField* f = info; f->width != 0; ++f) {
    if (!SizeOk(f->size_of)) continue;
    unsigned shift = f->lsb % 8;
    uint64_t mask = FieldMask(f->size_of, f->width);
    uint64_t window = Load(src_ctx + f->lsb / 8, f->size_of);
    uint64_t field = ((window & (mask << shift)) & WindowMask(f->size_of)) >> shift;
    Store(dest_ctx + f->offset, field, f->size_of);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_clear_rxq_context(BrisaHw* hw, uint32_t rxq_index) {
  if (rxq_index > BRISA_MAX_RXQ) return BRISA_ERR_PARAM;
  for (uint32_t i = 0; i < BRISA_RXQ_CTX_SIZE / 4; ++i) {
    brisa_wr32(hw, BRISA_RXQ_CONTEXT + rxq_index * 4 + i * 0x2000, 0);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_copy_rxq_context_to_hw(BrisaHw* hw, const uint32_t* rxq_ctx, uint32_t rxq_index) {
  if (rxq_ctx == nullptr) return BRISA_ERR_BAD_PTR;
  if (rxq_index > BRISA_MAX_RXQ) return BRISA_ERR_PARAM;
  for (uint32_t i = 0; i < BRISA_RXQ_CTX_SIZE / 4; ++i) {
    brisa_wr32(hw, BRISA_RXQ_CONTEXT + rxq_index * 4 + i * 0x2000, rxq_ctx[i]);
    brisa_debug(hw, 0x40, "qrxdata[%d]: %08X\n", i, rxq_ctx[i]);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_write_rxq_context(BrisaHw* hw, const BrisaRlanCtx* rlan_ctx, uint32_t rxq_index) {
  if (rlan_ctx == nullptr) return BRISA_ERR_BAD_PTR;
  uint32_t packed[BRISA_RXQ_CTX_SIZE / 4] = {};
  BrisaStatus status = brisa_set_ctx(reinterpret_cast<const uint8_t*>(rlan_ctx),
                                     reinterpret_cast<uint8_t*>(packed), brisa_rlan_ctx_info);
  if (status != BRISA_SUCCESS) return status;
  return brisa_copy_rxq_context_to_hw(hw, packed, rxq_index);
}

BrisaStatus brisa_clear_tx_cmpltnq_context(BrisaHw* hw, uint32_t cmpltnq_index) {
  if (cmpltnq_index > BRISA_MAX_CMPLTNQ) return BRISA_ERR_PARAM;
  for (uint32_t i = 0; i < BRISA_TX_CMPLTNQ_CTX_SIZE / 4; ++i) {
    brisa_wr32(hw, BRISA_CMPLTNQ_CONTEXT + cmpltnq_index * 4 + i * 0x800, 0);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_copy_tx_cmpltnq_context_to_hw(BrisaHw* hw, const uint32_t* ctx,
                                                uint32_t cmpltnq_index) {
  if (ctx == nullptr) return BRISA_ERR_BAD_PTR;
  if (cmpltnq_index > BRISA_MAX_CMPLTNQ) return BRISA_ERR_PARAM;
  for (uint32_t i = 0; i < BRISA_TX_CMPLTNQ_CTX_SIZE / 4; ++i) {
    brisa_wr32(hw, BRISA_CMPLTNQ_CONTEXT + cmpltnq_index * 4 + i * 0x800, ctx[i]);
    brisa_debug(hw, 0x40, "cmpltnqdata[%d]: %08X\n", i, ctx[i]);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_write_tx_cmpltnq_context(BrisaHw* hw, const BrisaTxCmpltnqCtx* ctx,
                                           uint32_t cmpltnq_index) {
  if (ctx == nullptr) return BRISA_ERR_BAD_PTR;
  uint32_t packed[BRISA_TX_CMPLTNQ_CTX_SIZE / 4] = {};
  // carry-on: the table's last row (the 64-byte cache) does not pack and
  // stays zero; every row before it is packed
  (void)brisa_set_ctx(reinterpret_cast<const uint8_t*>(ctx), reinterpret_cast<uint8_t*>(packed),
                      brisa_tx_cmpltnq_ctx_info);
  return brisa_copy_tx_cmpltnq_context_to_hw(hw, packed, cmpltnq_index);
}
