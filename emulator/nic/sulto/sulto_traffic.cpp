#include "emulator/nic/sulto/sulto_traffic.h"

#include <string.h>

#include "emulator/platform/helper_driver_model.h"

namespace emu {

namespace {

constexpr uint32_t kRx = 0x4000;
constexpr uint32_t kTx = 0x8000;
constexpr uint32_t kRxEnable = 1u << 0;
constexpr uint32_t kPushMode = 1u << 28;
constexpr uint32_t kDone = 1u << 31;
constexpr uint32_t kSwitchLoopback = 1u << 2;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

uint8_t* SultoTraffic::Dma(uint64_t address, uint64_t length) {
  // A device off the bus reaches no memory.
  if (device_.platform().clock.ActorStopped()) return nullptr;
  std::shared_ptr<HelperDriverModel> helper = HelperDriverModel::Of(device_.platform());
  if (!helper->pool || address < helper->poolBase) return nullptr;
  return helper->pool->At(address - helper->poolBase, length);
}

bool SultoTraffic::Send(uint32_t queue, const uint8_t* descriptor, bool pushed, uint32_t* command) {
  SultoFrame frame;
  frame.queue = queue;
  frame.pushed = pushed;
  uint64_t address = Get64(descriptor);
  uint32_t length = Get16(descriptor + 8);
  frame.vlan = Get16(descriptor + 10);
  frame.command = Get32(descriptor + 12);
  *command = frame.command;
  const uint8_t* data = length != 0 ? Dma(address, length) : nullptr;
  if (data != nullptr) frame.bytes.assign(data, data + length);
  transmitted.push_back(frame);
  if ((device_.Peek(1) & kSwitchLoopback) != 0) {
    // Back in on the queue of the same number, or queue 0 when that one
    // does not receive.
    uint32_t target = (device_.Peek(kRx + 64 * queue + 6) & kRxEnable) != 0 ? queue : 0;
    SultoRxMeta meta;
    meta.vlan = frame.vlan;
    Deliver(target, frame.bytes, meta);
  }
  return data != nullptr;
}

void SultoTraffic::OnTransmitTail(uint32_t queue) {
  const uint32_t at = kTx + 64 * queue;
  if ((device_.Peek(at + 6) & kPushMode) != 0) return;  // the host pushes them
  uint64_t base = device_.Peek(at) | static_cast<uint64_t>(device_.Peek(at + 1)) << 32;
  uint32_t count = device_.Peek(at + 2) / 16;
  if (count == 0) return;
  uint32_t head = device_.Peek(at + 4) % count;
  uint32_t tail = device_.Peek(at + 5) % count;
  for (uint32_t n = 0; head != tail && n < count; ++n) {
    uint8_t* descriptor = Dma(base + 16ull * head, 16);
    if (descriptor == nullptr) break;
    uint32_t command = 0;
    Send(queue, descriptor, false, &command);
    Put32(descriptor + 12, command | kDone);
    head = (head + 1) % count;
  }
  device_.Poke(at + 4, head);
}

void SultoTraffic::OnPush(uint32_t queue, uint32_t index, const uint32_t* words) {
  uint8_t descriptor[16];
  for (int i = 0; i < 4; ++i) Put32(descriptor + 4 * i, words[i]);
  uint32_t command = 0;
  Send(queue, descriptor, true, &command);
  const uint32_t at = kTx + 64 * queue;
  uint64_t base = device_.Peek(at) | static_cast<uint64_t>(device_.Peek(at + 1)) << 32;
  uint32_t count = device_.Peek(at + 2) / 16;
  if (count == 0) return;
  if (uint8_t* entry = Dma(base + 16ull * (index % count), 16)) Put32(entry + 12, command | kDone);
  device_.Poke(at + 4, (index + 1) % count);
}

void SultoTraffic::OnReceiveTail(uint32_t queue) {
  auto it = waiting.find(queue);
  if (it == waiting.end()) return;
  while (!it->second.empty() && Place(queue, it->second.front().first, it->second.front().second)) {
    it->second.pop_front();
  }
}

void SultoTraffic::Deliver(uint32_t queue, const std::vector<uint8_t>& bytes,
                           const SultoRxMeta& meta) {
  std::deque<std::pair<std::vector<uint8_t>, SultoRxMeta>>& queued = waiting[queue];
  if (queued.empty() && Place(queue, bytes, meta)) return;
  queued.push_back({bytes, meta});
}

bool SultoTraffic::Place(uint32_t queue, const std::vector<uint8_t>& bytes,
                         const SultoRxMeta& meta) {
  const uint32_t at = kRx + 64 * queue;
  uint64_t base = device_.Peek(at) | static_cast<uint64_t>(device_.Peek(at + 1)) << 32;
  uint32_t count = device_.Peek(at + 2) / 32;
  if (count == 0 || base == 0) return false;
  uint32_t head = device_.Peek(at + 4) % count;
  uint32_t tail = device_.Peek(at + 5) % count;
  if (head == tail) return false;
  uint8_t* descriptor = Dma(base + 32ull * head, 32);
  if (descriptor == nullptr) return false;
  uint32_t units = device_.Peek(at + 9) & 0xFF;
  uint32_t room = units != 0 ? units * 256 : 15360;
  uint32_t length = static_cast<uint32_t>(bytes.size());
  uint32_t copied = length < room ? length : room;
  uint8_t* buffer = copied != 0 ? Dma(Get64(descriptor), copied) : nullptr;
  if (buffer != nullptr) memcpy(buffer, bytes.data(), copied);
  bool small = meta.small ||
               (device_.config.smallPacketBytes != 0 && length <= device_.config.smallPacketBytes);
  uint32_t headerLength = meta.headerLength != 0 ? meta.headerLength : length;
  memset(descriptor, 0, 32);
  Put32(descriptor, meta.rssType & 0xFu);
  Put16(descriptor + 2, small ? (headerLength & 0x3FF) << 5 | 0x8000 : 0);
  Put32(descriptor + 4, meta.rssHash);
  Put16(descriptor + 8, 1u | meta.status);
  Put16(descriptor + 12, length);
  Put16(descriptor + 14, meta.vlan);
  device_.Poke(at + 4, (head + 1) % count);
  ++delivered;
  return true;
}

}  // namespace emu
