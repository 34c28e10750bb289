#include "emulator/nic/sulto/sulto_switch_manager.h"

#include "emulator/nic/sulto/sulto_device.h"

namespace emu {

namespace {

constexpr uint32_t kHalf = 512;
constexpr uint32_t kLportMapMessage = 0x100;

uint16_t NextSlot(uint16_t slot) { return slot >= 511 ? 1 : static_cast<uint16_t>(slot + 1); }
bool ValidSlot(uint32_t slot) { return slot >= 1 && slot <= 511; }

// Words a TLV message takes: its header and its padded body.
uint32_t MessageWords(uint32_t header) { return 1 + ((header >> 20) + 3) / 4; }

}  // namespace

SultoSwitchManager::SultoSwitchManager(SultoDevice& device) : device_(device) {}

void SultoSwitchManager::Write(uint32_t slot, uint32_t value) {
  slot &= 1023;
  mem[slot] = value;
  if (slot == kHalf) OnHostHeader(value);
}

void SultoSwitchManager::WriteHeader(uint32_t version, uint32_t error) {
  mem[0] = tail_ | (version & 0xF) << 12 | static_cast<uint32_t>(head_) << 16 | (error & 0xF) << 28;
}

void SultoSwitchManager::OnHostHeader(uint32_t header) {
  const SultoDeviceConfig& config = device_.config;
  if (config.altMode != 0 || config.peer == SultoPeerMode::kSilent) return;
  ++headersSeen;
  uint32_t hostTail = header & 0xFFF;
  uint32_t version = (header >> 12) & 0xF;
  uint32_t hostHead = (header >> 16) & 0xFFF;
  uint32_t error = header >> 28;
  if (config.peer == SultoPeerMode::kErrorHeaders) {
    WriteHeader(1, 1);
    return;
  }
  if (version == 0 || error != 0 || resetNext) {
    // The host (re)connects, or this side restarted: everything the host
    // sent is taken, nothing of ours is pending.
    resetNext = false;
    open = false;
    inbox_.clear();
    outbox_.clear();
    tail_ = 1;
    head_ = ValidSlot(hostTail) ? static_cast<uint16_t>(hostTail) : 1;
    WriteHeader(0, 0);
    return;
  }
  open = true;
  if (ValidSlot(hostTail)) {
    while (head_ != hostTail) {
      inbox_.push_back(mem[kHalf + head_]);
      head_ = NextSlot(head_);
    }
  }
  while (!inbox_.empty()) {
    uint32_t words = MessageWords(inbox_[0]);
    if ((inbox_[0] & 0x10000) == 0 || words > kHalf) {
      inbox_.clear();  // not a message: nothing to answer
      break;
    }
    if (inbox_.size() < words) break;
    std::vector<uint32_t> message(inbox_.begin(), inbox_.begin() + words);
    inbox_.erase(inbox_.begin(), inbox_.begin() + words);
    received.push_back(message);
    Handle(message);
  }
  // Our next words go out once the host has taken the last ones, whole
  // messages at a time.
  if (hostHead == tail_) {
    uint32_t written = 0;
    while (!outbox_.empty()) {
      uint32_t words = MessageWords(outbox_.front());
      if (written + words > 120 || words > outbox_.size()) break;
      for (uint32_t i = 0; i < words; ++i) {
        mem[tail_] = outbox_.front();
        outbox_.pop_front();
        tail_ = NextSlot(tail_);
      }
      written += words;
      ++answersWritten;
    }
  }
  WriteHeader(1, 0);
}

void SultoSwitchManager::Handle(const std::vector<uint32_t>& message) {
  const SultoDeviceConfig& config = device_.config;
  uint32_t id = message[0] & 0xFFFF;
  if (id == kLportMapMessage) {
    // The map as attribute 1, four bytes.
    outbox_.push_back(kLportMapMessage | 0x10000 | 8u << 20);
    outbox_.push_back(1u | 4u << 20);
    outbox_.push_back(config.lportMap);
    return;
  }
  bool answered = id == 0x1 || id == 0x2 || id == 0x200 || id == 0x201;
  if (answered && config.peer == SultoPeerMode::kErrorAnswers) {
    // The error record: status and three pairs, as attribute 0.
    outbox_.push_back(id | 0x10000 | 32u << 20);
    outbox_.push_back(0u | 28u << 20);
    outbox_.push_back(static_cast<uint32_t>(errorStatus));
    for (int i = 0; i < 6; ++i) outbox_.push_back(static_cast<uint32_t>(i + 1));
  }
}

}  // namespace emu
