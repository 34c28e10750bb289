/*
 * Models flash cells as a plain byte vector on which programming clears bits and erasing sets
 * them, with two sets of addresses that refuse one or the other. Erase also leaves a record, which
 * WasErased later reads.
 */
#include "emulator/nic/common/nor_flash_array.h"

#include <algorithm>

namespace emu {

void NorFlashArray::Program(uint32_t address, uint8_t value) {
  if (bytes.empty()) return;
  address %= Size();
  ++programmedBytes;
  if (unprogrammable.count(address) != 0) return;
  // Programming 0x3C over 0xF0 leaves 0x30.
  bytes[address] &= value;
}

void NorFlashArray::Erase(uint32_t address, uint32_t size) {
  if (address >= Size() || size == 0) return;
  // The sum is taken in 64 bits so that a large size cannot wrap before it is clipped.
  uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{address} + size, Size()));
  for (uint32_t a = address; a < end; ++a) {
    if (unerasable.count(a) == 0) bytes[a] = 0xFF;
  }
  erases.push_back({address, end - address});
}

void NorFlashArray::Load(uint32_t address, const std::vector<uint8_t>& data) {
  if (address >= bytes.size()) return;
  const size_t count = std::min(data.size(), bytes.size() - address);
  std::copy_n(data.begin(), count, bytes.begin() + address);
}

bool NorFlashArray::WasErased(uint32_t address, uint32_t size) const {
  uint64_t end = uint64_t{address} + size;
  uint64_t covered = address;
  // Walk the records from the lowest start, extending the covered prefix.
  std::vector<NorEraseRecord> sorted = erases;
  std::sort(sorted.begin(), sorted.end(),
            [](const NorEraseRecord& a, const NorEraseRecord& b) { return a.address < b.address; });
  for (const NorEraseRecord& r : sorted) {
    // Starts are sorted, so no later record can fill this gap.
    if (r.address > covered) break;
    covered = std::max<uint64_t>(covered, uint64_t{r.address} + r.size);
    if (covered >= end) return true;
  }
  return covered >= end;
}

}  // namespace emu
