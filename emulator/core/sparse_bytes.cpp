/*
 * Stores a fixed-size byte array as a table of 4 KiB pages, where a null entry stands for a page
 * of erased bytes. Reads supply the erased value for null entries and for offsets past the end,
 * while writes allocate through PageFor once a byte differs from that value. Fill hands pages
 * back, and Take moves them into another object. Bytes of the last page beyond size_ keep the
 * erased value, since writes are clipped to size_.
 */
#include "emulator/core/sparse_bytes.h"

#include <string.h>

#include <algorithm>

namespace emu {

// The page count rounds up, so 4097 bytes get two entries and 0 bytes get none; no page is
// allocated yet.
SparseBytes::SparseBytes(size_t size, uint8_t erased)
    : size_(size), erased_(erased), pages_((size + kPageSize - 1) / kPageSize) {}

SparseBytes::SparseBytes(const std::vector<uint8_t>& bytes, uint8_t erased)
    : SparseBytes(bytes.size(), erased) {
  Write(0, bytes.data(), bytes.size());
}

SparseBytes::SparseBytes(const SparseBytes& other)
    : size_(other.size_), erased_(other.erased_), pages_(other.pages_.size()) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (!other.pages_[i]) continue;
    pages_[i] = std::make_unique<uint8_t[]>(kPageSize);
    memcpy(pages_[i].get(), other.pages_[i].get(), kPageSize);
  }
}

SparseBytes& SparseBytes::operator=(const SparseBytes& other) {
  // The copy is built in full before it is moved in, so a failed allocation leaves this object as
  // it was.
  if (this != &other) *this = SparseBytes(other);
  return *this;
}

uint8_t* SparseBytes::PageFor(size_t index) {
  if (!pages_[index]) {
    pages_[index] = std::make_unique<uint8_t[]>(kPageSize);
    // make_unique zeroes the page, and those zeros would read as data wherever the erased value is
    // not 0.
    memset(pages_[index].get(), erased_, kPageSize);
  }
  return pages_[index].get();
}

void SparseBytes::Set(size_t offset, uint8_t value) {
  if (offset >= size_) return;
  uint8_t* page = pages_[offset / kPageSize].get();
  if (page == nullptr) {
    if (value == erased_) return;
    page = PageFor(offset / kPageSize);
  }
  page[offset % kPageSize] = value;
}

void SparseBytes::Read(size_t offset, void* out, size_t length) const {
  uint8_t* to = static_cast<uint8_t*>(out);
  while (length > 0) {
    if (offset >= size_) {
      memset(to, erased_, length);
      return;
    }
    size_t in = offset % kPageSize;
    // Offset 4090 with length 10 takes 6 bytes from page 0, then 4 from page 1. The size_ term
    // ends the copy at the last valid byte, and the next pass fills the remainder with the erased
    // value.
    size_t take = std::min({length, kPageSize - in, size_ - offset});
    const uint8_t* page = pages_[offset / kPageSize].get();
    if (page != nullptr) {
      memcpy(to, page + in, take);
    } else {
      memset(to, erased_, take);
    }
    to += take;
    offset += take;
    length -= take;
  }
}

void SparseBytes::Write(size_t offset, const void* in, size_t length) {
  const uint8_t* from = static_cast<const uint8_t*>(in);
  while (length > 0 && offset < size_) {
    size_t at = offset % kPageSize;
    size_t take = std::min({length, kPageSize - at, size_ - offset});
    size_t index = offset / kPageSize;
    // Erased bytes written to a page that holds none keep it away.
    bool plain = pages_[index] != nullptr;
    for (size_t i = 0; i < take && !plain; ++i) plain = from[i] != erased_;
    if (plain) memcpy(PageFor(index) + at, from, take);
    from += take;
    offset += take;
    length -= take;
  }
}

void SparseBytes::Fill(size_t offset, size_t length, uint8_t value) {
  if (offset >= size_) return;
  // After the check above this subtraction cannot wrap, and it avoids offset + length, which could
  // overflow.
  length = std::min(length, size_ - offset);
  while (length > 0) {
    size_t at = offset % kPageSize;
    size_t take = std::min(length, kPageSize - at);
    size_t index = offset / kPageSize;
    // With size 5000 the last page has 904 bytes in range, so erasing those from offset 4096
    // counts as whole.
    bool whole = at == 0 && (take == kPageSize || offset + take == size_);
    if (value == erased_ && (whole || !pages_[index])) {
      pages_[index].reset();  // an erased page is not kept
    } else {
      uint8_t* page = PageFor(index);
      memset(page + at, value, take);
      // Erased bytes may have erased the page's last other bytes.
      if (value == erased_) {
        bool held = false;
        for (size_t i = 0; i < kPageSize && !held; ++i) held = page[i] != erased_;
        if (!held) pages_[index].reset();
      }
    }
    offset += take;
    length -= take;
  }
}

std::vector<uint8_t> SparseBytes::Slice(size_t offset, size_t length) const {
  std::vector<uint8_t> bytes(length);
  Read(offset, bytes.data(), length);
  return bytes;
}

SparseBytes SparseBytes::Part(size_t offset, size_t length) const {
  SparseBytes part(length, erased_);
  uint8_t page[kPageSize];
  for (size_t at = 0; at < length; at += kPageSize) {
    size_t take = std::min(kPageSize, length - at);
    // Only the source pages that hold bytes are copied.
    size_t first = (offset + at) / kPageSize;
    // With offset 100, one page of the part straddles source pages 0 and 1, so both are checked.
    size_t last = (offset + at + take - 1) / kPageSize;
    bool held = false;
    for (size_t i = first; i <= last && i < pages_.size(); ++i) held = held || pages_[i] != nullptr;
    if (!held) continue;
    Read(offset + at, page, take);
    part.Write(at, page, take);
  }
  return part;
}

SparseBytes SparseBytes::Take(size_t offset, size_t length) {
  // Moving needs a page-aligned start and a range inside this object, because pages_[first + i]
  // below has no bounds check. Other ranges are copied and then erased.
  if (offset % kPageSize != 0 || offset > size_ || length > size_ - offset) {
    SparseBytes part = Part(offset, length);
    Fill(offset, length, erased_);
    return part;
  }
  SparseBytes part(length, erased_);
  const size_t first = offset / kPageSize;
  for (size_t i = 0; i < part.pages_.size(); ++i) {
    // A last page cut short keeps only the bytes inside the part.
    if (!pages_[first + i]) continue;
    // For length 5000 page 0 is moved, but the last 904 bytes are copied and then erased here,
    // because the source page may hold bytes beyond the range.
    if ((i + 1) * kPageSize > length) {
      size_t keep = length - i * kPageSize;
      part.Write(i * kPageSize, pages_[first + i].get(), keep);
      Fill(offset + i * kPageSize, keep, erased_);
    } else {
      part.pages_[i] = std::move(pages_[first + i]);
    }
  }
  return part;
}

size_t SparseBytes::PagesHeld() const {
  size_t held = 0;
  for (const auto& page : pages_) held += page ? 1 : 0;
  return held;
}

// Compares contents, not layout: a held page of erased bytes equals an absent one. Two absent
// pages can be skipped only when both objects share the erased value.
bool SparseBytes::operator==(const SparseBytes& other) const {
  if (size_ != other.size_) return false;
  uint8_t a[kPageSize], b[kPageSize];
  for (size_t at = 0; at < size_; at += kPageSize) {
    size_t index = at / kPageSize;
    if (!pages_[index] && !other.pages_[index] && erased_ == other.erased_) continue;
    size_t take = std::min(kPageSize, size_ - at);
    Read(at, a, take);
    other.Read(at, b, take);
    if (memcmp(a, b, take) != 0) return false;
  }
  return true;
}

}  // namespace emu
