// The Brisa controller's test traffic: the transmit doorbell over the ring
// the add-queue command armed, done descriptors and head write-back, the
// completion queue's cache, loopback into a receive ring decoded from its
// context, and the port counters.

#include <string.h>

#include "emulator/nic/brisa/brisa_device.h"

namespace emu {

namespace {

constexpr uint32_t kTxEnable = 0xBC82C;
constexpr uint32_t kTxHeadWbLow = 0xE2000;
constexpr uint32_t kTxHeadWbHigh = 0xE4000;
constexpr uint32_t kRxContext = 0x280000;
constexpr uint32_t kCqGeneration = 0xF2000;
constexpr uint32_t kCqCache = 0xF3800;

// Collects width bits from bit lsb upwards, counting from bit 0 of byte 0, so a field may cross
// bytes: lsb 89 begins at bit 1 of byte 11. A width over 64 would make the shift undefined.
uint64_t Bits(const uint8_t* ctx, unsigned lsb, unsigned width) {
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    unsigned bit = lsb + i;
    if ((ctx[bit / 8] >> (bit % 8)) & 1) value |= uint64_t{1} << i;
  }
  return value;
}

}  // namespace

// The byte count is split over two registers, low half first. Both are joined before adding so
// that a carry reaches the high half. Ports lie 8 bytes apart: port 2 counts transmitted bytes at
// 0x380B50 and packets at 0x3800D0.
void BrisaDevice::CountTraffic(bool transmit, size_t bytes) {
  uint32_t port = config.lanPort & 7;
  uint32_t pair = (transmit ? 0x380B40u : 0x380000u) + 8 * port;
  uint32_t packets = (transmit ? 0x3800C0u : 0x380100u) + 8 * port;
  uint64_t total = (uint64_t{Peek(pair + 4)} << 32 | Peek(pair)) + bytes;
  Poke(pair, static_cast<uint32_t>(total));
  Poke(pair + 4, static_cast<uint32_t>(total >> 32));
  Poke(packets, Peek(packets) + 1);
}

// Flips the generation bit kept for this completion queue on each call, so two entries in a row
// differ even when queue and index repeat. Queue 3, index 5 and generation 1 give 0x20058003.
void BrisaDevice::CompletionEntry(const TxQueue& tx, uint32_t queue, uint32_t index) {
  uint32_t n = tx.cqId & 0x1FF;
  uint32_t generation = (Peek(kCqGeneration + 4 * n) & 1) ^ 1;
  Poke(kCqGeneration + 4 * n, generation);
  uint32_t entry = (queue & 0x3FFF) | (generation << 15) | ((index & 0x1FFF) << 16) | (1u << 29);
  Poke(kCqCache + 4 * n, entry);
}

void BrisaDevice::TransmitDoorbell(uint32_t queue, uint32_t tail) {
  if (config.transmitStalls) return;
  // The delayed call holds a weak reference, so a pending doorbell does not keep the device alive.
  std::weak_ptr<BrisaDevice> weak = weak_from_this();
  // The controller serves the doorbell a little after it rang, as hardware
  // does: a sender that looks at once sees nothing done yet.
  registers().After(config.txLatencyUs, [weak, queue, tail]() {
    std::shared_ptr<BrisaDevice> self = weak.lock();
    if (!self) return;
    // The queue is looked up when the delay ends, so one disarmed or removed meanwhile is left
    // alone. The count test also keeps the modulo below from dividing by zero.
    auto it = self->txQueues.find(queue);
    if (it == self->txQueues.end() || !it->second.armed || it->second.count == 0) return;
    if ((self->Peek(kTxEnable) & 1) == 0) return;
    TxQueue& tx = it->second;
    std::vector<uint8_t> frame;
    uint32_t last = tx.head;
    // Walks to the tail, wrapping, with guard limiting it to one lap. With count 8, head 6 and
    // tail 1, slots 6, 7 and 0 are served.
    for (uint32_t guard = 0; tx.head != tail % tx.count && guard < tx.count; ++guard) {
      uint8_t desc[16];
      uint64_t at = tx.base + uint64_t{tx.head} * 16;
      if (!DmaRead(self->platform, at, desc, sizeof(desc))) break;
      uint64_t qword0 = 0;
      uint64_t qword1 = 0;
      memcpy(&qword0, desc, 8);
      memcpy(&qword1, desc + 8, 8);
      // Only a descriptor whose low four bits are 0 adds bytes to the frame; others are just
      // marked done. Pieces gather until one has bit 4 set, which ends the frame.
      if ((qword1 & 0xF) == 0) {
        uint32_t size = static_cast<uint32_t>((qword1 >> 34) & 0x3FFF);
        size_t old = frame.size();
        frame.resize(old + size);
        DmaRead(self->platform, qword0, frame.data() + old, size);
        if ((qword1 & 0x10) != 0) {
          self->framesSent.push_back(frame);
          self->CountTraffic(true, frame.size());
          if (self->config.loopback) self->Deliver(queue, frame);
          frame.clear();
        }
      }
      qword1 = (qword1 & ~0xFull) | 0xF;
      memcpy(desc + 8, &qword1, 8);
      DmaWrite(self->platform, at, desc, sizeof(desc));
      last = tx.head;
      tx.head = (tx.head + 1) % tx.count;
    }
    uint64_t wb = (uint64_t{self->Peek(kTxHeadWbHigh + 4 * queue)} << 32) |
                  self->Peek(kTxHeadWbLow + 4 * queue);
    if (wb != 0) DmaWrite(self->platform, wb, &tx.head, 4);
    // The entry names the last slot served, while the write-back above gives the one after it: 0
    // and 1 in the example of slots 6, 7 and 0.
    if (tx.completion) self->CompletionEntry(tx, queue, last);
  });
}

bool BrisaDevice::Deliver(uint32_t queue, const std::vector<uint8_t>& frame, uint16_t tag) {
  auto it = rxQueues.find(queue);
  if (it == rxQueues.end() || !it->second.enabled) {
    it = rxQueues.find(0);
    // queue must change along with the iterator, because it also selects the context read below.
    queue = 0;
  }
  if (it == rxQueues.end() || !it->second.enabled) {
    ++framesDropped;
    return false;
  }
  RxQueue& rx = it->second;
  uint8_t ctx[32];
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t dword = Peek(kRxContext + 4 * queue + 0x2000 * i);
    memcpy(ctx + 4 * i, &dword, 4);
  }
  uint64_t base = Bits(ctx, 32, 57) * 128;
  uint32_t slots = static_cast<uint32_t>(Bits(ctx, 89, 13));
  uint32_t buffer = static_cast<uint32_t>(Bits(ctx, 102, 7)) * 128;
  uint32_t slotSize = Bits(ctx, 116, 1) != 0 ? 32 : 16;
  // The head is kept across deliveries while the ring size is decoded afresh, so a ring made
  // smaller can leave the head outside it.
  if (slots == 0 || base == 0 || rx.head >= slots) {
    ++framesDropped;
    return false;
  }
  uint8_t desc[32] = {};
  uint64_t at = base + uint64_t{rx.head} * slotSize;
  if (!DmaRead(platform, at, desc, slotSize)) {
    ++framesDropped;
    return false;
  }
  uint64_t qword0 = 0;
  uint64_t qword1 = 0;
  memcpy(&qword0, desc, 8);
  memcpy(&qword1, desc + 8, 8);
  // A descriptor still done was not given back yet: the ring is full.
  if ((qword1 & 1) != 0) {
    ++framesDropped;
    return false;
  }
  // A frame longer than the buffer is cut, not spread over more descriptors, and the cut length is
  // what the descriptor and counters show.
  size_t length = frame.size() < buffer ? frame.size() : buffer;
  DmaWrite(platform, qword0, frame.data(), length);
  memset(desc, 0, sizeof(desc));
  // The length starts at bit 38: 64 bytes without a tag give 0x100000000003.
  uint64_t done = 0x1 | 0x2 | (tag != 0 ? 0x4 : 0) | (uint64_t{length} << 38);
  uint64_t first = uint64_t{tag} << 16;
  memcpy(desc, &first, 8);
  memcpy(desc + 8, &done, 8);
  DmaWrite(platform, at, desc, slotSize);
  rx.head = (rx.head + 1) % slots;
  ++framesLooped;
  CountTraffic(false, length);
  return true;
}

}  // namespace emu
