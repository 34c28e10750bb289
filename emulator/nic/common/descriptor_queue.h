// The descriptor-queue engine: rings of fixed-size descriptors in DMA
// memory, each programmed through five registers (base low and high,
// length, head, tail), in pairs of a send ring and a receive ring.
//
// A family model places the registers of its queues wherever its register
// map has them (an engine does not own a block of the register file): its
// register block asks the engine first, and the engine answers the
// registers of the queues it was given. A write of a send ring's tail is
// the doorbell: the engine calls the family's handler, which walks the
// descriptors from head to tail with ReadDescriptor / WriteDescriptor and
// moves the head with Advance. The receive side is the family's too: it
// finds the next descriptor the host armed at the head, fills its buffer
// and writes it back.
//
// DMA memory is reached by physical address through the platform's address
// map ("/dev/mem" ranges: the helper driver's pool, RAM), as a device does.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

// Copies between DMA memory at a physical address and the model; false when
// no range of the address map holds all of it.
bool DmaRead(EmulatedPlatform& platform, uint64_t physical, void* out, size_t length);
bool DmaWrite(EmulatedPlatform& platform, uint64_t physical, const void* in, size_t length);

struct RingRegisterOffsets {
  uint32_t baseLow = 0;
  uint32_t baseHigh = 0;
  uint32_t length = 0;
  uint32_t head = 0;
  uint32_t tail = 0;
};

// The ring registers of a bank as the families lay them out: base low and
// high at +0 and +4, the length at +8, head at +0x10 and tail at +0x18.
RingRegisterOffsets RingBank(uint32_t bank);

// Dword n of a descriptor, little-endian as the rings hold it.
uint32_t DescriptorWord(const uint8_t* descriptor, unsigned n);
void SetDescriptorWord(uint8_t* descriptor, unsigned n, uint32_t value);

struct QueuePairRegisters {
  std::string name;
  RingRegisterOffsets send;
  RingRegisterOffsets receive;
  uint32_t lengthMask = 0x3FF;  // entries in the length register
  uint32_t headMask = 0x3FF;
  // Bytes per entry when the length register counts bytes (1: it counts
  // entries).
  uint32_t lengthUnit = 1;
};

class DescriptorQueueEngine {
 public:
  enum Side { kSend = 0, kReceive = 1 };

  DescriptorQueueEngine(EmulatedPlatform& platform, uint32_t descriptorSize);

  // The queue's number in the engine.
  size_t AddQueuePair(const QueuePairRegisters& conf);
  size_t QueueCount() const { return pairs_.size(); }
  const std::string& Name(size_t queue) const { return pairs_[queue].name; }

  // True when the offset is one of the queues' registers (shared offsets
  // answer for the first queue that has them).
  bool Read(uint32_t offset, uint32_t* value) const;
  bool Write(uint32_t offset, uint32_t value);

  // Called after a send ring's tail was written, with the queue number.
  std::function<void(size_t queue)> onSendTail;
  // Called after a receive ring's tail was written.
  std::function<void(size_t queue)> onReceiveTail;

  uint64_t Base(size_t queue, Side side) const;
  uint32_t LengthRegister(size_t queue, Side side) const;
  uint32_t Entries(size_t queue, Side side) const;
  uint32_t Head(size_t queue, Side side) const;
  uint32_t Tail(size_t queue, Side side) const;
  // Moves the head one descriptor on, wrapping at the entries.
  void Advance(size_t queue, Side side);
  void SetHead(size_t queue, Side side, uint32_t head);

  bool ReadDescriptor(size_t queue, Side side, uint32_t index, void* out) const;
  bool WriteDescriptor(size_t queue, Side side, uint32_t index, const void* in);

  // Every register back to 0 (a device reset).
  void Reset();

  EmulatedPlatform& platform() const { return platform_; }
  uint32_t descriptorSize() const { return descriptorSize_; }

 private:
  struct Ring {
    RingRegisterOffsets regs;
    uint32_t baseLow = 0;
    uint32_t baseHigh = 0;
    uint32_t length = 0;
    uint32_t head = 0;
    uint32_t tail = 0;
  };
  struct Pair {
    std::string name;
    Ring rings[2];
    uint32_t lengthMask;
    uint32_t headMask;
    uint32_t lengthUnit;
  };
  const Ring& RingOf(size_t queue, Side side) const { return pairs_[queue].rings[side]; }
  Ring& RingOf(size_t queue, Side side) { return pairs_[queue].rings[side]; }

  EmulatedPlatform& platform_;
  uint32_t descriptorSize_;
  std::vector<Pair> pairs_;
};

}  // namespace emu
