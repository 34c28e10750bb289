// The Tervo controllers' DMA engine on the shared descriptor-queue engine:
// 128 queue pairs (ta01: 32 transmit and 64 receive queues), transmit rings
// at 0x6000 + 0x40n, receive rings at 0x1000 + 0x40n (0xC000 + 0x40n from
// queue 64); each bank holds base low
// and high, the length in bytes, head and tail, and the queue control at
// +0x28 whose bit 25 enables the queue; a transmit bank also holds the head
// write-back address at +0x38 / +0x3C (bit 0 of the low word enables it).
//
// A transmit tail write walks the ring from head to tail while the queue is
// enabled (and, from ta02 on, the transmit DMA bit 0 of 0x4A80): legacy,
// advanced data and context descriptors (dword 2 & 0x20F00000), the buffers
// read by DMA, end of packet on dword 2 bit 24, the done bit set in dword 3
// and the head moved; with write-back on, the head goes to the write-back
// word instead of being read by the host. A finished frame loops back in MAC
// loopback (0x4240 bit 15), PHY loopback (the PHY's control bit 14, clause 22
// or MMD 3) or through a loopback plug, and is written into the next armed
// descriptor of the receive queue chosen, while receive DMA (0x3000 bit 0)
// and that queue are on: the buffer, then length, end of packet, done, the
// VLAN tag and error bits, in the legacy or the advanced write-back format
// (the buffer-size register's bits 25-26: 0x2100 + 4n for queues 0-15, also
// reached at 0x1014 + 0x40n, then 0x1014 + 0x40n and 0xC014 + 0x40n), with the
// RSS type and hash the test sets. On ta01 revision 0 every descriptor is
// read and written bit-inverted. Frames count in 0x40D4 (sent) and 0x40D0
// (received).
//
// Every access to host memory must land in a block the helper driver holds:
// an access elsewhere (a ring or buffer already freed) is counted and not
// made. A device reset clears the rings and enables.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emulator/nic/common/descriptor_queue.h"

namespace emu {

class TervoAdapter;

class TervoDmaEngine {
 public:
  static constexpr unsigned kQueues = 128;

  TervoDmaEngine(EmulatedPlatform& platform, TervoAdapter& adapter);

  DescriptorQueueEngine& engine() { return engine_; }

  // Knobs.
  bool queueNeverEnables = false;      // a queue's enable bit never reads back set
  bool doneNever = false;              // descriptors consumed, done bit never written
  bool headWritebackPastRing = false;  // the write-back word gets the ring size + 5
  bool loopbackPlug = false;           // frames come back whatever the loopback registers say
  bool dropFrames = false;             // looped frames lost before the receive side
  uint32_t receiveQueue = 0;           // where looped frames arrive
  uint8_t receiveErrors = 0;           // error byte written back with every frame
  uint32_t rssType = 0;                // advanced write-back dword 0 bits 0-3
  uint32_t rssHash = 0;                // and dword 1
  uint32_t dword0Extra = 0;            // ORed into the advanced dword 0
  uint32_t statusExtra = 0;            // ORed into the advanced dword 2

  // What the engine did.
  std::vector<std::vector<uint8_t>> sent;
  uint64_t descriptorsConsumed = 0;
  uint64_t descriptorCopies = 0;  // descriptor reads and writes in host memory
  uint64_t framesReceived = 0;
  uint64_t framesMissed = 0;   // looped with no receive descriptor armed
  uint64_t strayAccesses = 0;  // host memory reached outside held blocks

  // The enabled rings (and write-back words) whose memory the helper driver
  // no longer holds, as text; "" when there are none.
  std::string RingsInFreedMemory() const;
  bool LoopsBack() const;
  void Reset();

 private:
  void RunTransmit(size_t queue);
  void Deliver(const std::vector<uint8_t>& frame, uint16_t vlan);
  bool Enabled(size_t queue, bool transmit) const;
  uint32_t Queues(bool transmit) const;
  bool ReadDescriptor(size_t queue, DescriptorQueueEngine::Side side, uint32_t index, uint8_t* d);
  bool WriteDescriptor(size_t queue, DescriptorQueueEngine::Side side, uint32_t index,
                       const uint8_t* d);
  bool Inverted() const;

  EmulatedPlatform& platform_;
  TervoAdapter& adapter_;
  DescriptorQueueEngine engine_;
  std::vector<uint8_t> pending_[kQueues];
};

void InstallDma(EmulatedPlatform& platform, TervoAdapter& adapter);

}  // namespace emu
