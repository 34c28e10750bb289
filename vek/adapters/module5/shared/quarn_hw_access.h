// Register, descriptor and message helpers of the hardware layer's own
// files. Registers are reached through the adapter handle kept in QuarnHw;
// descriptors and buffers in DMA memory only through the staging copies.
#pragma once

#include <string.h>

#include "vek/adapters/module5/shared/quarn_hw.h"
#include "vek/src/linux/library/os_services.h"

#define QUARN_DEBUG_ENTRY 0x10000u
#define QUARN_DEBUG_HW 0x40u
#define QUARN_DEBUG_PHY 0x180u
#define QUARN_DEBUG_AQ_DUMP 0x6000000u
#define QUARN_DEBUG_SETUP 0x200u

static inline uint32_t quarn_rd32(QuarnHw* hw, uint32_t reg) {
  return _VekReadMacReg(hw->back, reg);
}

static inline void quarn_wr32(QuarnHw* hw, uint32_t reg, uint32_t value) {
  // The hardware code's register write has no result and carries on: the
  // adapter's own handle and the code's fixed offsets inside the register
  // window cannot fail, and a device that is gone shows in the next read.
  (void)_VekModuleWriteMacRegister32(hw->back, reg, value);
}

// The hardware-code messages: "%s: " and the function's name in front.
#define quarn_hw_msg(...) quarn_hw_msg_at(__func__, __VA_ARGS__)
#define quarn_hw_msg_at(function, format, ...) \
  VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: " format, function, ##__VA_ARGS__)
#define quarn_enter() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering %s\n", __func__)

// The 16 parameter bytes of a descriptor (p+0 to p+15), little-endian.
static inline uint8_t* quarn_params(AdminQDescriptor* desc) {
  return reinterpret_cast<uint8_t*>(&desc->Param0);
}
static inline void quarn_put8(AdminQDescriptor* desc, unsigned at, uint8_t value) {
  quarn_params(desc)[at] = value;
}
static inline void quarn_put16(AdminQDescriptor* desc, unsigned at, uint16_t value) {
  memcpy(quarn_params(desc) + at, &value, 2);
}
static inline void quarn_put32(AdminQDescriptor* desc, unsigned at, uint32_t value) {
  memcpy(quarn_params(desc) + at, &value, 4);
}
static inline uint8_t quarn_get8(AdminQDescriptor* desc, unsigned at) {
  return quarn_params(desc)[at];
}
static inline uint16_t quarn_get16(AdminQDescriptor* desc, unsigned at) {
  uint16_t value;
  memcpy(&value, quarn_params(desc) + at, 2);
  return value;
}
static inline uint32_t quarn_get32(AdminQDescriptor* desc, unsigned at) {
  uint32_t value;
  memcpy(&value, quarn_params(desc) + at, 4);
  return value;
}

// Buffer flags of a command: the firmware fills the buffer (read) or reads
// it (write); large buffers are marked.
static inline void quarn_read_buffer(AdminQDescriptor* desc, uint16_t size) {
  desc->Flags |= QUARN_AQ_FLAG_BUF;
  if (size > QUARN_AQ_LARGE_BUF) desc->Flags |= QUARN_AQ_FLAG_LB;
  desc->DataLength = size;
}
static inline void quarn_write_buffer(AdminQDescriptor* desc, uint16_t size) {
  desc->Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  if (size > QUARN_AQ_LARGE_BUF) desc->Flags |= QUARN_AQ_FLAG_LB;
  desc->DataLength = size;
}

// A descriptor in a ring (DMA memory) in and out.
static inline void quarn_ring_read(AdminQDescriptor* out, const QuarnAdminQRing* ring,
                                   uint16_t index) {
  quarn_memcpy_tull(out, static_cast<uint8_t*>(ring->desc_buf.va) + 32u * index, 32,
                    QUARN_DMA_TO_NONDMA);
}
static inline void quarn_ring_write(QuarnAdminQRing* ring, uint16_t index,
                                    const AdminQDescriptor* desc) {
  quarn_memcpy_tull(static_cast<uint8_t*>(ring->desc_buf.va) + 32u * index, desc, 32,
                    QUARN_NONDMA_TO_DMA);
}
