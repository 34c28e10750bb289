// A memory window onto the first bytes of a serial flash part, smaller than
// the part (the adapter maps, for example, 0x20000 bytes of a larger part):
// reads return the part's cells, a byte written through the window is
// programmed into the part (bits can only clear) while the adapter's flash
// write enable is on, and the rest of the part is reached only through its
// lines. The window and the lines share one cell array, so both roads see
// the same content. Offsets at or beyond the window read 0xFF and drop
// writes. Faults are the array's (a byte that will not program).
#pragma once

#include <stdint.h>

#include "emulator/core/mmio.h"
#include "emulator/nic/common/nor_flash_array.h"

namespace emu {

class FlashWindow : public MmioModel {
 public:
  FlashWindow(NorFlashArray& array, uint32_t windowSize) : array_(array), size_(windowSize) {}

  uint32_t Size() const { return size_; }
  uint8_t Read8(uint32_t offset) const;
  void Write8(uint32_t offset, uint8_t value);
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

  bool writeEnabled = true;  // the adapter's flash write enable
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t droppedWrites = 0;  // outside the window or with the enable off

 private:
  NorFlashArray& array_;
  uint32_t size_;
};

}  // namespace emu
