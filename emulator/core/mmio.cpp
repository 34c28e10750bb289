#include "emulator/core/mmio.h"

#include <string.h>
#include <sys/mman.h>

#include <algorithm>

namespace emu {

namespace {
constexpr size_t kSpareRanges = 64;
}  // namespace

bool MmioModel::ReadBytes(uint64_t, void*, size_t) { return false; }
bool MmioModel::WriteBytes(uint64_t, const void*, size_t) { return false; }

uint64_t RamModel::Read(uint64_t offset, unsigned width) {
  uint64_t value = 0;
  if (offset < bytes.size() && width <= bytes.size() - offset) {
    memcpy(&value, bytes.data() + offset, width);
  } else {
    value = ~0ull;
  }
  return value;
}

void RamModel::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (offset < bytes.size() && width <= bytes.size() - offset) {
    memcpy(bytes.data() + offset, &value, width);
  }
}

bool RamModel::ReadBytes(uint64_t offset, void* out, size_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) return false;
  memcpy(out, bytes.data() + offset, length);
  return true;
}

bool RamModel::WriteBytes(uint64_t offset, const void* in, size_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) return false;
  memcpy(bytes.data() + offset, in, length);
  return true;
}

MmioMap::~MmioMap() {
  for (const MmioMapping& m : mappings_) ::munmap(reinterpret_cast<void*>(m.addr), m.reserved);
  for (const auto& [size, addr] : spare_) ::munmap(reinterpret_cast<void*>(addr), size);
}

void* MmioMap::Map(std::shared_ptr<MmioModel> model, uint64_t modelOffset, size_t length,
                   uint64_t physical) {
  size_t page = 4096;
  size_t reserved = ((length == 0 ? 1 : length) + page - 1) / page * page;
  void* addr = nullptr;
  auto spare = spare_.find(reserved);
  if (spare != spare_.end()) {
    addr = reinterpret_cast<void*>(spare->second);
    spare_.erase(spare);
  } else {
    addr = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (addr == MAP_FAILED) return nullptr;
  }
  MmioMapping m;
  m.addr = reinterpret_cast<uintptr_t>(addr);
  m.length = length;
  m.reserved = reserved;
  m.model = std::move(model);
  m.modelOffset = modelOffset;
  m.physical = physical;
  auto at = std::upper_bound(mappings_.begin(), mappings_.end(), m.addr,
                             [](uintptr_t a, const MmioMapping& other) { return a < other.addr; });
  mappings_.insert(at, std::move(m));
  last_ = 0;
  return addr;
}

int MmioMap::Unmap(void* addr) {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  for (size_t i = 0; i < mappings_.size(); ++i) {
    if (mappings_[i].addr == a) {
      // A few ranges are kept for reuse; the kernel, too, hands a range
      // just unmapped to the next mapping.
      if (spare_.size() < kSpareRanges) {
        spare_.emplace(mappings_[i].reserved, a);
      } else {
        ::munmap(addr, mappings_[i].reserved);
      }
      mappings_.erase(mappings_.begin() + static_cast<long>(i));
      last_ = 0;
      return 0;
    }
  }
  return -1;
}

const MmioMapping* MmioMap::Find(const volatile void* addr) const {
  ++lookups;
  if (mappings_.empty()) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  if (last_ < mappings_.size()) {
    const MmioMapping& m = mappings_[last_];
    if (a >= m.addr && a - m.addr < m.reserved) return &m;
  }
  // The last mapping that starts at or below the address.
  auto after =
      std::upper_bound(mappings_.begin(), mappings_.end(), a,
                       [](uintptr_t value, const MmioMapping& m) { return value < m.addr; });
  if (after == mappings_.begin()) return nullptr;
  const MmioMapping& m = *(after - 1);
  if (a - m.addr >= m.reserved) return nullptr;
  last_ = static_cast<size_t>(after - 1 - mappings_.begin());
  return &m;
}

}  // namespace emu
