#include "emulator/nic/gelda/gelda_dma_model.h"

#include <string.h>

#include <memory>

#include "emulator/nic/gelda/gelda_ga15_model.h"

namespace emu {

namespace {

constexpr uint32_t kRctl = 0x0100;
constexpr uint32_t kTctl = 0x0400;
constexpr uint32_t kRfctl = 0x5008;
constexpr uint32_t kPba = 0x1000;
constexpr uint32_t kQueueEnable = 1u << 25;
constexpr uint32_t kBufferBytes = 16384;

uint32_t TxBank(unsigned q) { return q <= 3 ? 0x3800 + 0x100 * q : 0xE000 + 0x40 * q; }
uint32_t RxBank(unsigned q) { return q <= 3 ? 0x2800 + 0x100 * q : 0xC000 + 0x40 * q; }

constexpr uint32_t kPoolControl = 0x5818;
constexpr uint32_t kRedirection = 0x5C00;
constexpr uint32_t kRssKey = 0x5C80;
constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kVlanTable = 0x5600;
constexpr uint32_t kEtherTypeFilter = 0x5CB0;

// The ones'-complement sum of 16-bit big-endian words.
uint16_t HeaderChecksum(const uint8_t* bytes, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) sum += uint32_t{bytes[i]} << 8 | bytes[i + 1];
  if ((length & 1) != 0) sum += uint32_t{bytes[length - 1]} << 8;
  while (sum >> 16 != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

GeldaDmaModel::GeldaDmaModel(GeldaDevice& device, EmulatedPlatform& platform)
    : device_(device), engine_(platform, 16) {
  for (unsigned q = 0; q < kQueues; ++q) {
    QueuePairRegisters conf;
    conf.name = "queue " + std::to_string(q);
    conf.send = RingBank(TxBank(q));
    conf.receive = RingBank(RxBank(q));
    conf.lengthMask = 0xFFF80;
    conf.headMask = 0xFFFF;
    conf.lengthUnit = 16;
    engine_.AddQueuePair(conf);
  }
  engine_.onSendTail = [this](size_t queue) { RunTransmit(queue); };
}

void GeldaDmaModel::PowerOn() {
  engine_.Reset();
  for (unsigned q = 0; q < kQueues; ++q) {
    writeBackLow_[q] = writeBackHigh_[q] = 0;
    pending_[q].clear();
    memset(context_[q], 0, sizeof context_[q]);
    checksum_[q] = false;
  }
}

bool GeldaDmaModel::Read(uint32_t offset, uint32_t* value) {
  for (unsigned q = 0; q < kQueues; ++q) {
    if (offset == TxBank(q) + 0x38) return *value = writeBackLow_[q], true;
    if (offset == TxBank(q) + 0x3C) return *value = writeBackHigh_[q], true;
  }
  return engine_.Read(offset, value);
}

bool GeldaDmaModel::Write(uint32_t offset, uint32_t value) {
  for (unsigned q = 0; q < kQueues; ++q) {
    if (offset == TxBank(q) + 0x38) return writeBackLow_[q] = value, true;
    if (offset == TxBank(q) + 0x3C) return writeBackHigh_[q] = value, true;
  }
  if (offset == kPba) {
    // The receive share is written; the transmit share is what is left of
    // the packet buffer.
    uint32_t total = (device_.board.pbaDefault >> 16) + (device_.board.pbaDefault & 0xFFFF);
    uint32_t receive = value & 0xFFFF;
    device_.Poke(kPba, (receive < total ? total - receive : 0) << 16 | receive);
    return true;
  }
  if (offset == kTctl) {
    bool was = (device_.Peek(kTctl) & 2) != 0;
    device_.Poke(kTctl, value);
    if (!was && (value & 2) != 0) {
      for (unsigned q = 0; q < kQueues; ++q) RunTransmit(q);
    }
    return true;
  }
  return engine_.Write(offset, value);
}

bool GeldaDmaModel::QueueEnabled(size_t queue, bool transmit) const {
  if (queue == 0) return true;
  if (transmit) {
    return (device_.Peek(TxBank(static_cast<unsigned>(queue)) + 0x28) & kQueueEnable) != 0 ||
           (queue <= 3 &&
            (device_.Peek(0x3840 + 0x100 * static_cast<uint32_t>(queue)) & 0x400) != 0);
  }
  return (device_.Peek(RxBank(static_cast<unsigned>(queue)) + 0x28) & kQueueEnable) != 0;
}

bool GeldaDmaModel::LoopsBack() const {
  uint32_t mode = device_.Peek(kRctl) >> 6 & 3;
  if (mode == 1 || mode == 3) return true;  // MAC or transceiver loopback
  const GeldaGa15Model* ga15 = device_.Behaviour<GeldaGa15Model>();
  if (ga15 != nullptr && ga15->SerdesLoopback()) return true;
  if (device_.phy != nullptr && (device_.phy->Stored(0) & 0x4000) != 0) return true;
  return externalCable;
}

void GeldaDmaModel::Count(uint32_t offset, uint32_t amount) {
  device_.Poke(offset, device_.Peek(offset) + amount);
}

void GeldaDmaModel::RunTransmit(size_t queue) {
  if ((device_.Peek(kTctl) & 2) == 0 || !QueueEnabled(queue, true)) return;
  uint32_t entries = engine_.Entries(queue, DescriptorQueueEngine::kSend);
  if (entries == 0) return;
  uint32_t tail = engine_.Tail(queue, DescriptorQueueEngine::kSend);
  if (tail >= entries) return;  // a tail past the ring stalls the queue
  EmulatedPlatform& platform = engine_.platform();
  while (engine_.Head(queue, DescriptorQueueEngine::kSend) != tail) {
    uint32_t head = engine_.Head(queue, DescriptorQueueEngine::kSend);
    uint8_t d[16];
    if (!engine_.ReadDescriptor(queue, DescriptorQueueEngine::kSend, head, d)) return;
    uint32_t dword2 = DescriptorWord(d, 2);
    uint32_t kind = dword2 & 0x20F00000;
    bool context = kind == 0x20000000 || kind == 0x20200000;
    bool data = kind == 0x20100000 || kind == 0x20300000;
    uint16_t vlan = 0;
    if (context) memcpy(context_[queue], d, sizeof d);
    if (!context) {
      uint64_t address = uint64_t{DescriptorWord(d, 1)} << 32 | DescriptorWord(d, 0);
      uint32_t length = dword2 & 0xFFFF;
      std::vector<uint8_t>& frame = pending_[queue];
      size_t at = frame.size();
      frame.resize(at + length);
      if (!DmaRead(platform, address, frame.data() + at, length)) frame.resize(at);
      uint8_t command = static_cast<uint8_t>(dword2 >> 24);
      if (!data && (command & 0x40) != 0) vlan = static_cast<uint16_t>(DescriptorWord(d, 3) >> 16);
      if (data && (DescriptorWord(d, 3) & 0x100) != 0) checksum_[queue] = true;
      if ((command & 1) != 0) {
        std::vector<uint8_t> whole;
        whole.swap(frame);
        if (checksum_[queue]) InsertChecksum(queue, whole);
        checksum_[queue] = false;
        sent.push_back(whole);
        if (onSent) onSent(whole);
        Count(0x40D4, 1);
        Count(0x4080, 1);
        Count(0x4090, static_cast<uint32_t>(whole.size()));
        if (LoopsBack() && !dropFrames) Deliver(whole, vlan);
      }
    }
    if (!doneNever) {
      SetDescriptorWord(d, 3, DescriptorWord(d, 3) | 1);
      engine_.WriteDescriptor(queue, DescriptorQueueEngine::kSend, head, d);
    }
    ++descriptorsConsumed;
    engine_.Advance(queue, DescriptorQueueEngine::kSend);
  }
  uint32_t low = writeBackLow_[queue];
  if ((low & 1) != 0 && !doneNever) {
    uint64_t address = uint64_t{writeBackHigh_[queue]} << 32 | (low & ~3u);
    uint32_t head = engine_.Head(queue, DescriptorQueueEngine::kSend);
    DmaWrite(platform, address, &head, 4);
  }
}

void GeldaDmaModel::InsertChecksum(size_t queue, std::vector<uint8_t>& frame) const {
  const uint8_t* c = context_[queue];
  uint32_t kind = DescriptorWord(c, 2) & 0x20F00000;
  size_t start, offset, end;
  if (kind == 0x20200000) {
    start = DescriptorWord(c, 0) >> 9 & 0x7F;
    offset = start + 10;
    end = start + (DescriptorWord(c, 0) & 0x1FF);
  } else if (kind == 0x20000000) {
    start = DescriptorWord(c, 0) & 0xFF;
    offset = DescriptorWord(c, 0) >> 8 & 0xFF;
    end = (DescriptorWord(c, 0) >> 16) + 1;  // inclusive; 0 runs to the frame's end
    if (end == 1) end = frame.size();
  } else {
    return;  // no context: nothing says where
  }
  if (end > frame.size() || start >= end || offset + 2 > frame.size()) return;
  frame[offset] = frame[offset + 1] = 0;
  uint16_t sum = HeaderChecksum(frame.data() + start, end - start);
  frame[offset] = static_cast<uint8_t>(sum >> 8);
  frame[offset + 1] = static_cast<uint8_t>(sum);
}

bool GeldaDmaModel::Hash(const std::vector<uint8_t>& frame, uint32_t* hash, uint32_t* type) const {
  uint32_t control = device_.Peek(kPoolControl);
  if ((control & 7) != 2 || frame.size() < 34) return false;
  if (frame[12] != 0x08 || frame[13] != 0x00) return false;
  size_t ip = 14, header = (frame[ip] & 0xF) * 4u;
  std::vector<uint8_t> input(frame.begin() + ip + 12, frame.begin() + ip + 20);
  bool tcp = frame[ip + 9] == 6 && (control & 0x10000) != 0 && frame.size() >= ip + header + 4;
  if (tcp) input.insert(input.end(), frame.begin() + ip + header, frame.begin() + ip + header + 4);
  uint8_t key[40];
  for (unsigned i = 0; i < 10; ++i) {
    uint32_t word = device_.Peek(kRssKey + 4 * i);
    memcpy(key + 4 * i, &word, 4);
  }
  // Each set input bit adds the 32 key bits that start at its position.
  uint32_t result = 0;
  uint32_t window = uint32_t{key[0]} << 24 | key[1] << 16 | key[2] << 8 | key[3];
  size_t next = 4;
  for (uint8_t byte : input) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((byte >> bit & 1) != 0) result ^= window;
      uint8_t incoming = next < sizeof key ? key[next] : 0;
      window = window << 1 | (incoming >> bit & 1);
    }
    ++next;
  }
  *hash = result;
  *type = tcp ? 1 : 2;
  return true;
}

void GeldaDmaModel::Deliver(const std::vector<uint8_t>& looped, uint16_t vlan) {
  std::vector<uint8_t> frame = looped;
  bool tagged = vlan != 0;
  if (!tagged && frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00) {
    uint16_t tag = static_cast<uint16_t>(frame[14] << 8 | frame[15]);
    uint32_t id = tag & 0xFFFu;
    if ((device_.Peek(kRctl) & 1u << 18) != 0 &&
        (device_.Peek(kVlanTable + 4 * (id >> 5)) >> (id & 0x1F) & 1) == 0) {
      ++framesFiltered;
      return;
    }
    if ((device_.Peek(kCtrl) & 1u << 30) != 0) {
      frame.erase(frame.begin() + 12, frame.begin() + 16);
      vlan = tag;
    }
  }
  uint32_t hash = 0, type = 0;
  bool hashed = Hash(frame, &hash, &type);
  size_t queue = 0;
  if (hashed) {
    uint32_t entry = hash & 0x7F;
    queue = device_.Peek(kRedirection + (entry & 0x7C)) >> 8 * (entry & 3) & 0xF;
  }
  if (frame.size() >= 14) {
    uint32_t etherType = uint32_t{frame[12]} << 8 | frame[13];
    for (uint32_t k = 0; k < 8; ++k) {
      uint32_t filter = device_.Peek(kEtherTypeFilter + 4 * k);
      if ((filter & 0x84000000) == 0x84000000 && (filter & 0xFFFF) == etherType) {
        queue = filter >> 16 & 0xF;
        break;
      }
    }
  }
  if ((device_.Peek(kRctl) & 2) == 0 || !QueueEnabled(queue, false)) return;
  if (onDelivered) onDelivered(frame);
  uint32_t entries = engine_.Entries(queue, DescriptorQueueEngine::kReceive);
  uint32_t head = engine_.Head(queue, DescriptorQueueEngine::kReceive);
  uint32_t tail = engine_.Tail(queue, DescriptorQueueEngine::kReceive);
  if (entries == 0 || head == tail || tail >= entries) {
    ++framesMissed;
    Count(0x4010, 1);
    return;
  }
  uint8_t d[16];
  if (!engine_.ReadDescriptor(queue, DescriptorQueueEngine::kReceive, head, d)) return;
  uint64_t address = uint64_t{DescriptorWord(d, 1)} << 32 | DescriptorWord(d, 0);
  size_t length = frame.size() < kBufferBytes ? frame.size() : kBufferBytes;
  DmaWrite(engine_.platform(), address, frame.data(), length);
  uint32_t reported = reportedLength != 0 ? reportedLength : static_cast<uint32_t>(length);
  uint32_t status = 0x03 | (vlan != 0 ? 0x08 : 0);
  bool advanced = (device_.Peek(RxBank(static_cast<unsigned>(queue)) + 0x0C) & 0x0E000000) != 0;
  bool extended = (device_.Peek(kRfctl) & 0x8000) != 0;
  memset(d, 0, sizeof d);
  if (advanced || extended) {
    if (hashed) {
      SetDescriptorWord(d, 0, type);
      SetDescriptorWord(d, 1, hash);
    }
    SetDescriptorWord(d, 2, status | uint32_t{receiveErrors} << 24);
    SetDescriptorWord(d, 3, (reported & 0xFFFF) | uint32_t{vlan} << 16);
  } else {
    SetDescriptorWord(d, 0, static_cast<uint32_t>(address));
    SetDescriptorWord(d, 1, static_cast<uint32_t>(address >> 32));
    SetDescriptorWord(d, 2, reported & 0xFFFF);
    SetDescriptorWord(d, 3, status | uint32_t{receiveErrors} << 8 | uint32_t{vlan} << 16);
  }
  engine_.WriteDescriptor(queue, DescriptorQueueEngine::kReceive, head, d);
  engine_.Advance(queue, DescriptorQueueEngine::kReceive);
  ++framesReceived;
  Count(0x40D0, 1);
  Count(0x4074, 1);
  Count(0x4088, static_cast<uint32_t>(length));
}

void AttachGeldaDmaModel(GeldaDevice& device, EmulatedPlatform& platform) {
  device.behaviours.push_back(std::make_shared<GeldaDmaModel>(device, platform));
}

}  // namespace emu
