/*
 * Gives a device model access to host memory by turning a physical address into an offset in the
 * helper driver's pool. Transfers look up the helper anew, ask the pool for a pointer to the whole
 * range and copy through it. The fixed-width calls and Bytes are built on Read and Write.
 */
#include "emulator/nic/common/dma_memory.h"

#include <string.h>

#include "emulator/platform/helper_driver_model.h"

namespace emu {

uint8_t* DmaMemory::At(uint64_t physical, uint64_t length) const {
  std::shared_ptr<HelperDriverModel> helper = HelperDriverModel::Of(platform_);
  // The lower bound is tested first because the unsigned subtraction below would wrap.
  if (!helper->pool || physical < helper->poolBase) return nullptr;
  return helper->pool->At(physical - helper->poolBase, length);
}

bool DmaMemory::Read(uint64_t physical, void* out, uint64_t length) const {
  // A device off the bus reads all ones and writes nothing.
  if (platform_.clock.ActorStopped()) {
    memset(out, 0xFF, length);
    return true;
  }
  const uint8_t* at = At(physical, length);
  if (at == nullptr) return false;
  memcpy(out, at, length);
  return true;
}

bool DmaMemory::Write(uint64_t physical, const void* data, uint64_t length) const {
  if (platform_.clock.ActorStopped()) return true;
  uint8_t* at = At(physical, length);
  if (at == nullptr) return false;
  memcpy(at, data, length);
  return true;
}

uint16_t DmaMemory::Read16(uint64_t physical) const {
  // Read leaves value untouched when it fails, so an unreachable address gives 0xFFFF, the same as
  // a device off the bus.
  uint16_t value = 0xFFFF;
  Read(physical, &value, sizeof(value));
  return value;
}

uint32_t DmaMemory::Read32(uint64_t physical) const {
  uint32_t value = 0xFFFFFFFF;
  Read(physical, &value, sizeof(value));
  return value;
}

uint64_t DmaMemory::Read64(uint64_t physical) const {
  uint64_t value = ~0ull;
  Read(physical, &value, sizeof(value));
  return value;
}

void DmaMemory::Write16(uint64_t physical, uint16_t value) const {
  Write(physical, &value, sizeof(value));
}

void DmaMemory::Write32(uint64_t physical, uint32_t value) const {
  Write(physical, &value, sizeof(value));
}

std::vector<uint8_t> DmaMemory::Bytes(uint64_t physical, uint64_t length) const {
  std::vector<uint8_t> bytes(length);
  // Failure shows as an empty vector, so a request for 0 bytes looks the same either way.
  if (!Read(physical, bytes.data(), length)) bytes.clear();
  return bytes;
}

bool DmaMemory::Held(uint64_t physical, uint64_t length) const {
  std::shared_ptr<HelperDriverModel> helper = HelperDriverModel::Of(platform_);
  // The stopped-actor state is not consulted here, so the answer is about the pool even while
  // transfers are cut off.
  if (!helper->pool || physical < helper->poolBase) return false;
  return helper->pool->Covers(physical - helper->poolBase, length);
}

size_t DmaMemory::HeldBlocks() const {
  std::shared_ptr<HelperDriverModel> helper = HelperDriverModel::Of(platform_);
  return helper->pool ? helper->pool->HeldBlocks() : 0;
}

}  // namespace emu
