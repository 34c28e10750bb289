// A device model's view of host memory: the blocks the helper driver hands
// out from its DMA pool, found by their physical addresses as a bus master
// finds them. Addresses outside the pool (or with no helper driver) reach
// nothing: reads fail and writes are dropped.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class DmaMemory {
 public:
  explicit DmaMemory(EmulatedPlatform& platform) : platform_(platform) {}

  // The bytes of [physical, physical + length), or nullptr.
  uint8_t* At(uint64_t physical, uint64_t length) const;
  bool Read(uint64_t physical, void* out, uint64_t length) const;
  bool Write(uint64_t physical, const void* data, uint64_t length) const;
  uint16_t Read16(uint64_t physical) const;
  uint32_t Read32(uint64_t physical) const;
  uint64_t Read64(uint64_t physical) const;
  void Write16(uint64_t physical, uint16_t value) const;
  void Write32(uint64_t physical, uint32_t value) const;
  std::vector<uint8_t> Bytes(uint64_t physical, uint64_t length) const;

  // True when the range lies in one block the helper driver handed out and
  // has not taken back (a device reaching anywhere else is a fault).
  bool Held(uint64_t physical, uint64_t length) const;

  // Blocks the pool holds (the "nothing left" checks).
  size_t HeldBlocks() const;

  EmulatedPlatform& platform() const { return platform_; }

 private:
  EmulatedPlatform& platform_;
};

}  // namespace emu
