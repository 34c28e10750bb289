#include "emulator/core/mmio.h"

#include <string.h>
#include <sys/mman.h>

namespace emu {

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

MmioMap::~MmioMap() {
  for (const MmioMapping& m : mappings_) ::munmap(reinterpret_cast<void*>(m.addr), m.reserved);
}

void* MmioMap::Map(std::shared_ptr<MmioModel> model, uint64_t modelOffset, size_t length,
                   uint64_t physical) {
  size_t page = 4096;
  size_t reserved = ((length == 0 ? 1 : length) + page - 1) / page * page;
  void* addr =
      ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (addr == MAP_FAILED) return nullptr;
  MmioMapping m;
  m.addr = reinterpret_cast<uintptr_t>(addr);
  m.length = length;
  m.reserved = reserved;
  m.model = std::move(model);
  m.modelOffset = modelOffset;
  m.physical = physical;
  mappings_.push_back(std::move(m));
  return addr;
}

int MmioMap::Unmap(void* addr) {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  for (size_t i = 0; i < mappings_.size(); ++i) {
    if (mappings_[i].addr == a) {
      ::munmap(addr, mappings_[i].reserved);
      mappings_.erase(mappings_.begin() + static_cast<long>(i));
      return 0;
    }
  }
  return -1;
}

const MmioMapping* MmioMap::Find(const volatile void* addr) const {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  for (const MmioMapping& m : mappings_) {
    if (a >= m.addr && a < m.addr + m.reserved) return &m;
  }
  return nullptr;
}

}  // namespace emu
