// The cell array of a NOR flash part, shared by every flash model here (the
// bit-banged SPI part, the flash sequencer, the parallel part, a PHY's own
// flash): erasing sets bytes to 0xFF, programming can only clear bits, and
// every erase is recorded so that a test can see what was erased.
//
// Faults: a byte that will not program (keeps its erased bits) and a byte
// that will not erase (keeps its programmed bits).
#pragma once

#include <stdint.h>

#include <set>
#include <vector>

namespace emu {

struct NorEraseRecord {
  uint32_t address = 0;  // first byte erased (the unit's start)
  uint32_t size = 0;     // bytes erased
};

class NorFlashArray {
 public:
  explicit NorFlashArray(uint32_t size, uint8_t fill = 0xFF) : bytes(size, fill) {}

  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
  // Addresses wrap at the end of the part, as its address counter does.
  uint8_t Read(uint32_t address) const { return bytes[address % Size()]; }
  // Clears the bits of value that are 0; a stuck byte keeps its bits.
  void Program(uint32_t address, uint8_t value);
  // Sets [address, address + size) to 0xFF, clipped to the part; recorded.
  void Erase(uint32_t address, uint32_t size);
  // Copies data in without programming rules (test set-up).
  void Load(uint32_t address, const std::vector<uint8_t>& data);

  // True when every byte of the range was covered by a recorded erase.
  bool WasErased(uint32_t address, uint32_t size) const;

  std::vector<uint8_t> bytes;
  std::vector<NorEraseRecord> erases;
  uint64_t programmedBytes = 0;

  // Faults.
  std::set<uint32_t> unprogrammable;  // bytes whose bits never clear
  std::set<uint32_t> unerasable;      // bytes whose bits never set again
};

}  // namespace emu
