/*
 * Backs a block allocator and a memory-mapped device range with one anonymous mapping. The scalar
 * and bulk accessors go through At, which turns an offset and length into a pointer or refuses.
 * The allocator's bookkeeping lives in held_, ordered by offset and separate from the bytes; the
 * accessors do not consult it, so pool memory outside a held block can be read and written too.
 */
#include "emulator/platform/dma_pool.h"

#include <string.h>
#include <sys/mman.h>

namespace emu {

DmaPool::DmaPool(size_t size) : size_(size) {
  if (size_ == 0) return;
  // Anonymous pages read as zeros and are backed only once written.
  void* pages = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) {
    size_ = 0;
    return;
  }
  bytes_ = static_cast<uint8_t*>(pages);
}

DmaPool::~DmaPool() {
  if (bytes_ != nullptr) ::munmap(bytes_, size_);
}

uint8_t* DmaPool::At(uint64_t offset, uint64_t length) {
  // Comparing with size_ - offset avoids the wrap that offset + length could have. An offset equal
  // to size_ still passes when the length is 0.
  if (bytes_ == nullptr || offset > size_ || length > size_ - offset) return nullptr;
  return bytes_ + offset;
}

uint64_t DmaPool::Read(uint64_t offset, unsigned width) {
  // Out of range, all 64 bits read as ones, whatever the width.
  uint64_t value = ~0ull;
  if (uint8_t* at = At(offset, width)) {
    value = 0;
    memcpy(&value, at, width);
  }
  return value;
}

void DmaPool::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (uint8_t* at = At(offset, width)) memcpy(at, &value, width);
}

bool DmaPool::ReadBytes(uint64_t offset, void* out, size_t length) {
  uint8_t* at = At(offset, length);
  if (at == nullptr) return false;
  memcpy(out, at, length);
  return true;
}

bool DmaPool::WriteBytes(uint64_t offset, const void* in, size_t length) {
  uint8_t* at = At(offset, length);
  if (at == nullptr) return false;
  memcpy(at, in, length);
  return true;
}

std::optional<uint64_t> DmaPool::Allocate(uint64_t size, uint64_t alignment) {
  if (size == 0 || size > size_) return std::nullopt;
  if (alignment == 0) alignment = 1;
  uint64_t start = 0;
  auto next = held_.begin();
  // First fit over the gaps. With [0, 0x100) held and alignment 0x1000, start goes 0, 0x100, then
  // 0x1000.
  for (;;) {
    uint64_t rest = start % alignment;
    if (rest != 0) start += alignment - rest;
    uint64_t limit = next == held_.end() ? size_ : next->first;
    // Rounding can push start beyond limit, so that is tested before the unsigned subtraction.
    if (start <= limit && size <= limit - start) break;
    if (next == held_.end()) return std::nullopt;
    start = next->first + next->second;
    ++next;
  }
  held_[start] = size;
  // Freed blocks keep their old bytes, so zeroing happens on reuse.
  memset(bytes_ + start, 0, size);
  return start;
}

bool DmaPool::Free(uint64_t offset) { return held_.erase(offset) != 0; }

uint64_t DmaPool::HeldBytes() const {
  uint64_t total = 0;
  for (const auto& block : held_) total += block.second;
  return total;
}

uint64_t DmaPool::BlockAt(uint64_t offset) const {
  auto it = held_.find(offset);
  return it == held_.end() ? 0 : it->second;
}

bool DmaPool::Covers(uint64_t offset, uint64_t length) const {
  // upper_bound finds the first block after offset; the one before it is the sole candidate.
  auto it = held_.upper_bound(offset);
  if (it == held_.begin()) return false;
  --it;
  return offset - it->first + length <= it->second;
}

}  // namespace emu
