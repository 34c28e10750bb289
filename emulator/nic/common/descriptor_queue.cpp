/*
 * Emulates paired descriptor rings and copies bytes between a device model and physical memory.
 * Register writes store ring state, and a tail write then calls the handler set for that side. The
 * handler works by queue number and index, and the engine turns these into physical addresses from
 * the current base and length registers. Descriptor transfers end in the two DMA functions, which
 * copy directly where the range has plain bytes and otherwise go through its model. A tail written
 * before a handler is set is stored, but nothing is called for it.
 */
#include "emulator/nic/common/descriptor_queue.h"

#include <string.h>

#include "emulator/platform/dma_pool.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// The bytes of [physical, physical + length) when the range keeps them as
// plain bytes, else nullptr.
uint8_t* PlainBytes(const PhysicalMemory::Range& range, uint64_t physical, size_t length) {
  // physical must not lie below range.base, or this unsigned subtraction wraps. Both callers pass
  // the range that Find gave for the same address.
  uint64_t offset = physical - range.base;
  if (auto pool = std::dynamic_pointer_cast<DmaPool>(range.model)) {
    return pool->At(offset, length);
  }
  if (auto ram = std::dynamic_pointer_cast<RamModel>(range.model)) {
    // A range may be longer than the bytes behind it; such an access falls through to nullptr and
    // the callers use the model's Read and Write.
    if (offset + length <= ram->bytes.size()) return ram->bytes.data() + offset;
  }
  return nullptr;
}

}  // namespace

RingRegisterOffsets RingBank(uint32_t bank) {
  RingRegisterOffsets regs;
  regs.baseLow = bank;
  regs.baseHigh = bank + 0x04;
  regs.length = bank + 0x08;
  regs.head = bank + 0x10;
  regs.tail = bank + 0x18;
  return regs;
}

uint32_t DescriptorWord(const uint8_t* descriptor, unsigned n) {
  uint32_t value;
  // memcpy works at any alignment, where a cast to uint32_t would need an aligned pointer. Word 2
  // is bytes 8 to 11.
  memcpy(&value, descriptor + 4 * n, 4);
  return value;
}

void SetDescriptorWord(uint8_t* descriptor, unsigned n, uint32_t value) {
  memcpy(descriptor + 4 * n, &value, 4);
}

bool DmaRead(EmulatedPlatform& platform, uint64_t physical, void* out, size_t length) {
  // An empty transfer succeeds before the lookup, so its address does not matter.
  if (length == 0) return true;
  // A device off the bus reads all ones and writes nothing.
  if (platform.clock.ActorStopped()) {
    memset(out, 0xFF, length);
    return true;
  }
  const PhysicalMemory::Range* range = PhysMem(platform)->Find(physical, length);
  if (range == nullptr) return false;
  if (uint8_t* bytes = PlainBytes(*range, physical, length)) {
    memcpy(out, bytes, length);
    return true;
  }
  uint8_t* to = static_cast<uint8_t*>(out);
  // Without plain bytes the model gets one access of width 1 for each byte, at rising offsets, so
  // a model whose reads have effects sees length separate reads.
  for (size_t i = 0; i < length; ++i) {
    to[i] = static_cast<uint8_t>(range->model->Read(physical - range->base + i, 1));
  }
  return true;
}

bool DmaWrite(EmulatedPlatform& platform, uint64_t physical, const void* in, size_t length) {
  // A write dropped because the actor is stopped still returns true, so the caller cannot tell it
  // from one that landed.
  if (length == 0 || platform.clock.ActorStopped()) return true;
  const PhysicalMemory::Range* range = PhysMem(platform)->Find(physical, length);
  if (range == nullptr) return false;
  if (uint8_t* bytes = PlainBytes(*range, physical, length)) {
    memcpy(bytes, in, length);
    return true;
  }
  const uint8_t* from = static_cast<const uint8_t*>(in);
  for (size_t i = 0; i < length; ++i) {
    range->model->Write(physical - range->base + i, from[i], 1);
  }
  return true;
}

DescriptorQueueEngine::DescriptorQueueEngine(EmulatedPlatform& platform, uint32_t descriptorSize)
    : platform_(platform), descriptorSize_(descriptorSize) {}

// The returned number is the position in pairs_. Pairs are only ever appended, so it stays valid.
// A length unit of 0 becomes 1 because Entries divides by it.
size_t DescriptorQueueEngine::AddQueuePair(const QueuePairRegisters& conf) {
  Pair pair;
  pair.name = conf.name;
  pair.rings[kSend].regs = conf.send;
  pair.rings[kReceive].regs = conf.receive;
  pair.lengthMask = conf.lengthMask;
  pair.headMask = conf.headMask;
  pair.lengthUnit = conf.lengthUnit == 0 ? 1 : conf.lengthUnit;
  pairs_.push_back(pair);
  return pairs_.size() - 1;
}

// The comma expressions store the register and then return true; on a miss *value is left
// untouched.
bool DescriptorQueueEngine::Read(uint32_t offset, uint32_t* value) const {
  for (const Pair& pair : pairs_) {
    for (const Ring& ring : pair.rings) {
      if (offset == ring.regs.baseLow) return *value = ring.baseLow, true;
      if (offset == ring.regs.baseHigh) return *value = ring.baseHigh, true;
      if (offset == ring.regs.length) return *value = ring.length, true;
      if (offset == ring.regs.head) return *value = ring.head, true;
      if (offset == ring.regs.tail) return *value = ring.tail, true;
    }
  }
  return false;
}

bool DescriptorQueueEngine::Write(uint32_t offset, uint32_t value) {
  for (size_t q = 0; q < pairs_.size(); ++q) {
    for (int side = 0; side < 2; ++side) {
      Ring& ring = pairs_[q].rings[side];
      if (offset == ring.regs.baseLow) {
        ring.baseLow = value;
      } else if (offset == ring.regs.baseHigh) {
        ring.baseHigh = value;
      } else if (offset == ring.regs.length) {
        ring.length = value;
      } else if (offset == ring.regs.head) {
        ring.head = value & pairs_[q].headMask;
      } else if (offset == ring.regs.tail) {
        // The tail is stored before the handler runs, so the handler sees the new value through
        // Tail. Unlike the head, it is kept unmasked.
        ring.tail = value;
        if (side == kSend && onSendTail) onSendTail(q);
        if (side == kReceive && onReceiveTail) onReceiveTail(q);
      } else {
        // No register of this ring matched: continue skips the return below and tries the next
        // ring.
        continue;
      }
      return true;
    }
  }
  return false;
}

uint64_t DescriptorQueueEngine::Base(size_t queue, Side side) const {
  const Ring& ring = RingOf(queue, side);
  return (uint64_t{ring.baseHigh} << 32) | ring.baseLow;
}

uint32_t DescriptorQueueEngine::LengthRegister(size_t queue, Side side) const {
  return RingOf(queue, side).length;
}

// The mask is applied before the division, which rounds down. With mask 0xFFFF and unit 16, a
// length register of 0x1000 means 256 entries.
uint32_t DescriptorQueueEngine::Entries(size_t queue, Side side) const {
  return (RingOf(queue, side).length & pairs_[queue].lengthMask) / pairs_[queue].lengthUnit;
}

uint32_t DescriptorQueueEngine::Head(size_t queue, Side side) const {
  return RingOf(queue, side).head;
}

uint32_t DescriptorQueueEngine::Tail(size_t queue, Side side) const {
  return RingOf(queue, side).tail;
}

void DescriptorQueueEngine::Advance(size_t queue, Side side) {
  Ring& ring = RingOf(queue, side);
  uint32_t entries = Entries(queue, side);
  // With 8 entries, head 7 moves to 0. A ring with no length programmed has 0 entries, and the
  // modulo would then divide by zero.
  ring.head = entries == 0 ? 0 : (ring.head + 1) % entries;
}

void DescriptorQueueEngine::SetHead(size_t queue, Side side, uint32_t head) {
  // Stored as given, with neither mask nor wrap, so the caller keeps it inside the ring.
  RingOf(queue, side).head = head;
}

bool DescriptorQueueEngine::ReadDescriptor(size_t queue, Side side, uint32_t index,
                                           void* out) const {
  // Also refuses every index while the length register is 0. Otherwise out needs room for a whole
  // descriptor; index 3 of 16-byte descriptors lies 48 bytes past the base.
  if (index >= Entries(queue, side)) return false;
  return DmaRead(platform_, Base(queue, side) + uint64_t{index} * descriptorSize_, out,
                 descriptorSize_);
}

bool DescriptorQueueEngine::WriteDescriptor(size_t queue, Side side, uint32_t index,
                                            const void* in) {
  if (index >= Entries(queue, side)) return false;
  return DmaWrite(platform_, Base(queue, side) + uint64_t{index} * descriptorSize_, in,
                  descriptorSize_);
}

// Clears register values only: offsets, masks, names and handlers stay, so queue numbers remain
// valid and no handler is called.
void DescriptorQueueEngine::Reset() {
  for (Pair& pair : pairs_) {
    for (Ring& ring : pair.rings) {
      ring.baseLow = ring.baseHigh = ring.length = ring.head = ring.tail = 0;
    }
  }
}

}  // namespace emu
