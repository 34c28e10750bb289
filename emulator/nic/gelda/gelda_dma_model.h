// The Gelda controllers' DMA engines, on the shared descriptor-queue engine:
// sixteen queue pairs with their ring registers in two banks (queues 0-3 at
// 0x3800 / 0x2800 + 0x100n, 4 and up at 0xE000 / 0xC000 + 0x40n; base low
// and high, length in bytes, head, tail), the transmit head write-back
// (TDWBAL bit 0 enables it) and the queue enables (queue control bit 25; on
// the extended generations bit 10 of 0x3840 + 0x100n; queue 0 runs without).
//
// A transmit tail write, or TCTL's enable (0x400 bit 1) being set, walks
// the ring from head to tail: legacy, extended and advanced descriptors
// (dword 2 & 0x20F00000 tells context and data descriptors apart), the
// buffers read by DMA, end of packet on command bit 0, the done bit written
// back (status bit 0 of dword 3) and the head moved. A frame loops back to
// the receive side in MAC loopback (RCTL bits 6-7 = 01), in PHY loopback
// (the PHY's control bit 14) or through the loopback cable (externalCable),
// and is written into the next receive descriptor the host armed on queue
// 0: the buffer, then length, status (done and end of packet), errors and
// VLAN tag in the format the queue uses (legacy; extended when 0x5008 bit 15
// is set; advanced when SRRCTL's type bits 25-27 are). RCTL's enable (bit
// 1) must be on. Totals count frames (0x40D0 / 0x40D4, 0x4074 / 0x4080) and
// bytes (0x4088 / 0x4090).
//
// PBA (0x1000): the receive share in KB is written in bits 0-15; bits 16-31
// read the transmit share, what the packet buffer holds beyond it.
//
// Offloads: a data descriptor of the extended or advanced format with
// option bit 8 of dword 3 has the IPv4 header checksum inserted where the
// queue's last context descriptor places it (extended: start, offset and
// end bytes in dword 0; advanced: MAC header length in dword 0 bits 9-15,
// IP header length in bits 0-8). With receive-side scaling on (0x5818 bits
// 2-0 = 2) an IPv4 frame is hashed over its addresses, and for TCP with
// 0x5818 bit 16 its ports, with the key at 0x5C80; the hash's low 7 bits
// pick a redirection entry (0x5C00, one byte each) whose low 4 bits are the
// receive queue, and the written-back descriptor carries the hash in dword
// 1 and its type (1 TCP, 2 IPv4) in dword 0 bits 0-3. An EtherType filter
// (0x5CB0 + 4k: bit 31 on, bit 26 steers, queue in bits 19-16, EtherType in
// bits 15-0) that matches takes precedence. A frame with an 802.1Q tag is
// dropped when VLAN filtering is on (RCTL bit 18) and its id's bit in the
// filter table (0x5600, 128 words) is clear; with CTRL bit 30 the tag is
// stripped and reported in the descriptor instead.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/common/descriptor_queue.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaDmaModel : public GeldaBehaviour {
 public:
  static constexpr unsigned kQueues = 16;

  GeldaDmaModel(GeldaDevice& device, EmulatedPlatform& platform);
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  DescriptorQueueEngine& engine() { return engine_; }

  // Knobs.
  bool doneNever = false;       // descriptors consumed, done bit never set
  bool dropFrames = false;      // looped frames lost before the receive side
  bool externalCable = false;   // a loopback plug on the port
  uint8_t receiveErrors = 0;    // error bits written back with every frame
  uint32_t reportedLength = 0;  // non-zero: the length written back instead

  // What the engine did.
  std::vector<std::vector<uint8_t>> sent;  // every frame transmitted
  uint64_t descriptorsConsumed = 0;
  uint64_t framesReceived = 0;
  uint64_t framesMissed = 0;    // looped with no receive descriptor armed
  uint64_t framesFiltered = 0;  // dropped by the VLAN filter

 private:
  void RunTransmit(size_t queue);
  void Deliver(const std::vector<uint8_t>& frame, uint16_t vlan);
  void InsertChecksum(size_t queue, std::vector<uint8_t>& frame) const;
  bool Hash(const std::vector<uint8_t>& frame, uint32_t* hash, uint32_t* type) const;
  bool QueueEnabled(size_t queue, bool transmit) const;
  bool LoopsBack() const;
  void Count(uint32_t offset, uint32_t amount);

  GeldaDevice& device_;
  DescriptorQueueEngine engine_;
  uint32_t writeBackLow_[kQueues] = {};
  uint32_t writeBackHigh_[kQueues] = {};
  std::vector<uint8_t> pending_[kQueues];
  uint8_t context_[kQueues][16] = {};  // the last context descriptor per queue
  bool checksum_[kQueues] = {};        // the frame in the making asks for it
};

void AttachGeldaDmaModel(GeldaDevice& device, EmulatedPlatform& platform);

}  // namespace emu
