#include "emulator/nic/common/flash_window.h"

namespace emu {

uint8_t FlashWindow::Read8(uint32_t offset) const {
  return offset < size_ && offset < array_.Size() ? array_.bytes[offset] : 0xFF;
}

void FlashWindow::Write8(uint32_t offset, uint8_t value) {
  ++writes;
  if (!writeEnabled || offset >= size_ || offset >= array_.Size()) {
    ++droppedWrites;
    return;
  }
  array_.Program(offset, value);
}

uint64_t FlashWindow::Read(uint64_t offset, unsigned width) {
  ++reads;
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    v |= uint64_t{at < size_ ? Read8(static_cast<uint32_t>(at)) : uint8_t{0xFF}} << (8 * i);
  }
  return v;
}

void FlashWindow::Write(uint64_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    if (at >= size_) {
      ++writes;
      ++droppedWrites;
      continue;
    }
    Write8(static_cast<uint32_t>(at), static_cast<uint8_t>(value >> (8 * i)));
  }
}

}  // namespace emu
