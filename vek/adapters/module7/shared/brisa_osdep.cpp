// The operating-system glue of the Brisa hardware code: lists, hash lists,
// the (empty) locks, debug printing, DMA and plain memory, copies and
// register access through the adapter handle.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"
#include "vek/src/linux/library/os_services.h"

namespace {
const char kDmaFile[] = "../adapters/module7/brisa_osdep";
}

/* ------------------------------------------------------------------------ */
/* Descriptor parameters                                                    */
/* ------------------------------------------------------------------------ */

uint8_t brisa_desc_get8(const AdminQDescriptor* desc, unsigned offset) {
  return brisa_desc_bytes(desc)[offset];
}
uint16_t brisa_desc_get16(const AdminQDescriptor* desc, unsigned offset) {
  uint16_t value;
  memcpy(&value, brisa_desc_bytes(desc) + offset, sizeof(value));
  return value;
}
uint32_t brisa_desc_get32(const AdminQDescriptor* desc, unsigned offset) {
  uint32_t value;
  memcpy(&value, brisa_desc_bytes(desc) + offset, sizeof(value));
  return value;
}
void brisa_desc_set8(AdminQDescriptor* desc, unsigned offset, uint8_t value) {
  brisa_desc_bytes(desc)[offset] = value;
}
void brisa_desc_set16(AdminQDescriptor* desc, unsigned offset, uint16_t value) {
  memcpy(brisa_desc_bytes(desc) + offset, &value, sizeof(value));
}
void brisa_desc_set32(AdminQDescriptor* desc, unsigned offset, uint32_t value) {
  memcpy(brisa_desc_bytes(desc) + offset, &value, sizeof(value));
}

/* ------------------------------------------------------------------------ */
/* Lists                                                                    */
/* ------------------------------------------------------------------------ */

void brisa_list_init_head(BrisaListEntry* head) {
  head->next = head;
  head->prev = head;
}

bool brisa_list_empty(const BrisaListEntry* head) { return head->next == head; }

void brisa_list_add(BrisaListEntry* entry, BrisaListEntry* head) {
  entry->prev = head->prev;
  entry->next = head;
  head->prev->next = entry;
  head->prev = entry;
}

void brisa_list_del(BrisaListEntry* entry) {
  if (entry->next != nullptr && entry->prev != nullptr) {
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
  }
  entry->next = nullptr;
  entry->prev = nullptr;
}

void brisa_hlist_init_head(BrisaHlistHead* head) { head->first = nullptr; }

bool brisa_hlist_empty(const BrisaHlistHead* head) { return head->first == nullptr; }

void brisa_hlist_add_head(BrisaHlistEntry* entry, BrisaHlistHead* head) {
  BrisaHlistEntry* first = head->first;
  entry->next = first;
  if (first != nullptr) first->pprev = &entry->next;
  head->first = entry;
  entry->pprev = &head->first;
}

void brisa_hlist_del(BrisaHlistEntry* entry) {
  BrisaHlistEntry* next = entry->next;
  BrisaHlistEntry** pprev = entry->pprev;
  if (pprev != nullptr) *pprev = next;
  if (next != nullptr) next->pprev = pprev;
  entry->next = nullptr;
  entry->pprev = nullptr;
}

/* ------------------------------------------------------------------------ */
/* Locks: one adapter is driven from one thread                             */
/* ------------------------------------------------------------------------ */

void brisa_init_lock_tull(BrisaLock* lock) { (void)lock; }
void brisa_acquire_lock_tull(BrisaLock* lock) { (void)lock; }
void brisa_release_lock_tull(BrisaLock* lock) { (void)lock; }
void brisa_destroy_lock_tull(BrisaLock* lock) { (void)lock; }

/* ------------------------------------------------------------------------ */
/* Debug output                                                             */
/* ------------------------------------------------------------------------ */

void brisa_debug(BrisaHw* hw, uint64_t mask, const char* format, ...) {
  (void)hw;
  (void)mask;  // only the descriptor dumps test the hardware debug mask
  char text[500];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "%s", text);
}

void brisa_info(BrisaHw* hw, const char* format, ...) {
  (void)hw;
  char text[500];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "%s", text);
}

void brisa_debug_array(BrisaHw* hw, uint64_t mask, uint32_t rowsize, uint32_t groupsize,
                       const void* buf, uint32_t len) {
  (void)hw;
  (void)mask;
  (void)rowsize;
  (void)groupsize;
  (void)buf;
  (void)len;
}

/* ------------------------------------------------------------------------ */
/* Memory                                                                   */
/* ------------------------------------------------------------------------ */

void* brisa_alloc_dma_mem_tull(BrisaHw* hw, BrisaDmaMem* mem, uint64_t size) {
  if (size == 0 || hw == nullptr || hw->back == nullptr || mem == nullptr) return nullptr;
  if (size > 0xFFFFFFFFu) return nullptr;
  uint64_t pa = 0;
  mem->va = _VekAllocateDeviceDmaMemory(hw->back, static_cast<uint32_t>(size), 4096, &pa, kDmaFile,
                                        __LINE__);
  if (mem->va != nullptr) {
    mem->pa = pa;
    mem->size = size;
  }
  return mem->va;
}

void brisa_free_dma_mem_tull(BrisaHw* hw, BrisaDmaMem* mem) {
  if (mem == nullptr || hw == nullptr || hw->back == nullptr) return;
  _VekFreeDeviceDmaMemory(hw->back, mem->va, kDmaFile, __LINE__);
  mem->va = nullptr;
  mem->pa = 0;
  mem->size = 0;
}

void brisa_memset_tull(void* buffer, uint8_t value, uint32_t length, uint32_t kind) {
  if (buffer == nullptr) return;
  if (kind == BRISA_NONDMA_MEM) {
    memset(buffer, value, length);
  } else if (kind == BRISA_NONDMA_TO_DMA) {
    VekKMemset(buffer, value, length);
  }
}

void brisa_memcpy_tull(void* destination, const void* source, uint32_t length, uint32_t kind) {
  if (destination == nullptr || source == nullptr) return;
  switch (kind) {
    case BRISA_NONDMA_MEM:
      VekMemoryCopy(destination, source, length);
      break;
    case BRISA_NONDMA_TO_DMA:
      VekUtoKMemcpy(destination, source, length);
      break;
    case BRISA_DMA_TO_DMA:
      VekKtoKMemcpy(destination, source, length);
      break;
    case BRISA_DMA_TO_NONDMA:
      VekKtoUMemcpy(destination, source, length);
      break;
    default:
      break;
  }
}

void* brisa_malloc(uint32_t size, const char* file) { return _VekAllocateMemory(size, file, 0); }

void brisa_free(void* block, const char* file) { _VekFreeMemory(block, file, 0); }

void brisa_delay_ms(uint32_t ms) { VekDelayMilliseconds(ms); }

void brisa_delay_us(uint32_t us) { VekDelayMicroseconds(us); }

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

uint32_t brisa_rd32(BrisaHw* hw, uint32_t reg) { return _VekReadMacReg(hw->back, reg); }

void brisa_wr32(BrisaHw* hw, uint32_t reg, uint32_t value) {
  // best-effort: the hardware layer's writes have no status; the reads
  // after them show a controller that did not take them
  (void)_VekModuleWriteMacRegister32(hw->back, reg, value);
}
