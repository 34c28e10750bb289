// The bytes of a large, mostly erased memory part (a flash part of tens of
// MiB): kept in 4 KiB pages that exist only once a byte in them differs from
// the erased value, and are given back when an erase covers them whole. A
// part costs what it holds, not its size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

namespace emu {

class SparseBytes {
 public:
  static constexpr size_t kPageSize = 4096;

  SparseBytes() = default;
  explicit SparseBytes(size_t size, uint8_t erased = 0xFF);
  // The bytes of a plain buffer (pages of erased bytes are not kept).
  SparseBytes(const std::vector<uint8_t>& bytes, uint8_t erased = 0xFF);
  SparseBytes(const SparseBytes& other);
  SparseBytes& operator=(const SparseBytes& other);
  SparseBytes(SparseBytes&&) = default;
  SparseBytes& operator=(SparseBytes&&) = default;

  size_t size() const { return size_; }
  uint8_t erased() const { return erased_; }
  // Offsets are within size(); Get answers the erased value past it.
  uint8_t Get(size_t offset) const {
    if (offset >= size_) return erased_;
    const uint8_t* page = pages_[offset / kPageSize].get();
    return page != nullptr ? page[offset % kPageSize] : erased_;
  }
  uint8_t operator[](size_t offset) const { return Get(offset); }
  void Set(size_t offset, uint8_t value);
  // Ranges are clipped to size().
  void Read(size_t offset, void* out, size_t length) const;
  void Write(size_t offset, const void* in, size_t length);
  void Fill(size_t offset, size_t length, uint8_t value);
  std::vector<uint8_t> Slice(size_t offset, size_t length) const;
  SparseBytes Part(size_t offset, size_t length) const;
  // Part, with the pages moved out rather than copied (this one keeps the
  // erased value there).
  SparseBytes Take(size_t offset, size_t length);

  // Pages that hold bytes (what the part costs).
  size_t PagesHeld() const;
  bool operator==(const SparseBytes& other) const;

 private:
  uint8_t* PageFor(size_t index);

  size_t size_ = 0;
  uint8_t erased_ = 0xFF;
  std::vector<std::unique_ptr<uint8_t[]>> pages_;
};

}  // namespace emu
