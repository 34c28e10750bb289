// The helper driver's DMA memory: one range of the physical address map from
// which the driver hands out zeroed, aligned blocks and takes them back. The
// pool's pages cost nothing until a block is used, so a pool of tens of MiB
// (room for the families' default rings and buffers) is cheap to build.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>

#include "emulator/core/mmio.h"

namespace emu {

class DmaPool : public MmioModel {
 public:
  explicit DmaPool(size_t size);
  ~DmaPool() override;
  DmaPool(const DmaPool&) = delete;
  DmaPool& operator=(const DmaPool&) = delete;

  size_t Size() const { return size_; }
  // The pool's bytes, offset 0 at the pool's physical base.
  uint8_t* Bytes() { return bytes_; }
  // The bytes of [offset, offset + length), or nullptr outside the pool.
  uint8_t* At(uint64_t offset, uint64_t length);

  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  bool ReadBytes(uint64_t offset, void* out, size_t length) override;
  bool WriteBytes(uint64_t offset, const void* in, size_t length) override;

  // A zeroed block at the first place it fits with the alignment (0 or 1:
  // none); nullopt when the size is 0 or nothing fits.
  std::optional<uint64_t> Allocate(uint64_t size, uint64_t alignment);
  // Gives back the block that starts at offset; false when none does.
  bool Free(uint64_t offset);
  // What is held, for the "nothing held" checks of the tests.
  size_t HeldBlocks() const { return held_.size(); }
  uint64_t HeldBytes() const;
  // The size of the block that starts at offset, 0 when none does.
  uint64_t BlockAt(uint64_t offset) const;
  // True when one held block holds all of [offset, offset + length).
  bool Covers(uint64_t offset, uint64_t length) const;

 private:
  size_t size_;
  uint8_t* bytes_ = nullptr;
  std::map<uint64_t, uint64_t> held_;  // offset -> size
};

}  // namespace emu
