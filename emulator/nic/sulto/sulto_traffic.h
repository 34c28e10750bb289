// The rings of a Sulto PF's test traffic, over the helper driver's DMA
// memory.
//
// Transmit queue q: ring base words 0x8000/0x8001 + 64q, length in bytes
// 0x8002, head 0x8004, tail 0x8005, control 0x8006 (bit 14 enabled, bit 28
// push mode). A tail write hands the hardware the 16-byte descriptors from
// the head to the tail; in push mode each descriptor comes through the
// queue's push window instead (0x40000 + 1024q + 4i, four words). Each
// descriptor's frame is taken from its buffer (address in bytes 0-7, length
// in bytes 8-9, VLAN tag in bytes 10-11), its dword 3 gets the done bit 31
// in the ring, and the head moves on. With switch loopback (word 1 bit 2)
// the frame comes back on the receive queue of the same number (queue 0
// when that one is not enabled).
//
// Receive queue q: ring base 0x4000/0x4001 + 64q, length 0x4002, head
// 0x4004, tail 0x4005, control 0x4006 (bit 0 enabled), buffer size 0x4009
// (bits 0-7 in 256-byte units). The hardware owns the descriptors from the
// head up to the tail; a frame goes into the buffer of the head descriptor,
// which is written back: RSS type and hash (dwords 0 and 1), header
// information (u16 at 2: a small packet's length << 5 with bit 15), status
// (u16 at 8, bit 0 done), length (u16 at 12) and VLAN tag (u16 at 14). A
// frame that finds no descriptor waits for the next tail write.
#pragma once

#include <stdint.h>

#include <deque>
#include <map>
#include <vector>

#include "emulator/nic/sulto/sulto_device.h"

namespace emu {

class SultoTraffic {
 public:
  explicit SultoTraffic(SultoDevice& device) : device_(device) {}

  void OnTransmitTail(uint32_t queue);
  void OnPush(uint32_t queue, uint32_t index, const uint32_t* words);
  void OnReceiveTail(uint32_t queue);
  // A frame arriving for the receive queue.
  void Deliver(uint32_t queue, const std::vector<uint8_t>& bytes, const SultoRxMeta& meta);

  std::vector<SultoFrame> transmitted;
  std::map<uint32_t, std::deque<std::pair<std::vector<uint8_t>, SultoRxMeta>>> waiting;
  uint64_t delivered = 0;

 private:
  bool Send(uint32_t queue, const uint8_t* descriptor, bool pushed, uint32_t* command);
  bool Place(uint32_t queue, const std::vector<uint8_t>& bytes, const SultoRxMeta& meta);
  uint8_t* Dma(uint64_t address, uint64_t length);

  SultoDevice& device_;
};

}  // namespace emu
