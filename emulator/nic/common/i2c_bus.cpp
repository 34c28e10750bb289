#include "emulator/nic/common/i2c_bus.h"

namespace emu {

I2cSlave* I2cBus::Find(uint8_t address) const {
  for (const auto& s : slaves_) {
    if (s->Answers(address & 0xFE)) return s.get();
  }
  return nullptr;
}

bool I2cBus::ClockLevel() const {
  return masterClock_ && !clockHeldLow && clock_.NowNs() >= holdUntilNs_;
}

bool I2cBus::DataLevel() const { return masterData_ && slaveData_ && !dataStuckLow; }

void I2cBus::Settle() {
  bool c = ClockLevel();
  if (c != clockSeen_) {
    clockSeen_ = c;
    if (c) {
      Rising();
    } else {
      Falling();
    }
  }
  bool d = DataLevel();
  if (d != dataSeen_) {
    dataSeen_ = d;
    // A line stuck low makes no start or stop, whenever it sticks.
    if (clockSeen_ && !dataStuckLow) Condition(!d);
  }
}

void I2cBus::SetMaster(bool clock, bool data) {
  Settle();
  if (!clock && masterClock_) {
    // The clock falls before the data changes.
    masterClock_ = false;
    Settle();
    masterData_ = data;
    Settle();
    return;
  }
  masterData_ = data;
  Settle();
  masterClock_ = clock;
  Settle();
}

bool I2cBus::Clock() {
  Settle();
  return ClockLevel();
}

bool I2cBus::Data() {
  Settle();
  return DataLevel();
}

void I2cBus::Condition(bool start) {
  if (active_ != nullptr) active_->End();
  active_ = nullptr;
  slaveData_ = true;
  edges_ = 0;
  shift_ = 0;
  frame_ = start ? Frame::kAddress : Frame::kIdle;
  log.push_back({start ? I2cEvent::kStart : I2cEvent::kStop, 0, true, false});
}

void I2cBus::Rising() {
  if (frame_ == Frame::kIdle || frame_ == Frame::kIgnore) return;
  ++edges_;
  if (edges_ <= 8) {
    if (frame_ != Frame::kRead) shift_ = static_cast<uint8_t>(shift_ << 1 | (DataLevel() ? 1 : 0));
  } else if (edges_ == 9 && frame_ == Frame::kRead) {
    acked_ = !DataLevel();
  }
}

void I2cBus::Falling() {
  if (frame_ == Frame::kIdle || frame_ == Frame::kIgnore) return;
  const uint64_t now = clock_.NowNs();
  if (edges_ == 8) {
    if (frame_ == Frame::kAddress) {
      readMode_ = (shift_ & 1) != 0;
      uint8_t address = shift_ & 0xFE;
      active_ = noAck.count(address) != 0 ? nullptr : Find(address);
      acked_ = active_ != nullptr;
      if (active_ != nullptr) active_->Begin(address, readMode_);
      log.push_back({I2cEvent::kByte, shift_, true, acked_});
      slaveData_ = !acked_;
    } else if (frame_ == Frame::kWrite) {
      acked_ = active_->Write(shift_);
      log.push_back({I2cEvent::kByte, shift_, true, acked_});
      slaveData_ = !acked_;
    } else {
      slaveData_ = true;  // the master acknowledges
    }
    if (stretchBeforeAckNs != 0) holdUntilNs_ = now + stretchBeforeAckNs;
    return;
  }
  if (edges_ == 9) {
    edges_ = 0;
    if (frame_ == Frame::kRead) log.push_back({I2cEvent::kByte, shift_, false, acked_});
    slaveData_ = true;
    shift_ = 0;
    if (!acked_) {
      frame_ = Frame::kIgnore;  // until the next start or stop
      return;
    }
    if (frame_ == Frame::kAddress) frame_ = readMode_ ? Frame::kRead : Frame::kWrite;
    if (frame_ == Frame::kRead) {
      shift_ = active_->Read();
      slaveData_ = (shift_ & 0x80) != 0;
    }
    if (stretchAfterAckNs != 0) holdUntilNs_ = now + stretchAfterAckNs;
    return;
  }
  if (frame_ == Frame::kRead && edges_ < 8) slaveData_ = (shift_ >> (7 - edges_) & 1) != 0;
}

bool I2cBus::Transfer(uint8_t address, const std::vector<uint8_t>& out, size_t inCount,
                      std::vector<uint8_t>* in) {
  address &= 0xFE;
  log.push_back({I2cEvent::kStart, 0, true, false});
  I2cSlave* s = dataStuckLow || clockHeldLow || noAck.count(address) != 0 ? nullptr : Find(address);
  bool ok = s != nullptr;
  if (ok && (!out.empty() || inCount == 0)) {
    s->Begin(address, false);
    log.push_back({I2cEvent::kByte, address, true, true});
    for (uint8_t b : out) {
      bool ack = s->Write(b);
      log.push_back({I2cEvent::kByte, b, true, ack});
      if (!ack) {
        ok = false;
        break;
      }
    }
    s->End();
  }
  if (ok && inCount != 0) {
    log.push_back({I2cEvent::kStart, 0, true, false});
    s->Begin(address, true);
    log.push_back({I2cEvent::kByte, static_cast<uint8_t>(address | 1), true, true});
    for (size_t i = 0; i < inCount; ++i) {
      uint8_t b = s->Read();
      if (in != nullptr) in->push_back(b);
      log.push_back({I2cEvent::kByte, b, false, i + 1 < inCount});
    }
    s->End();
  }
  if (s == nullptr) log.push_back({I2cEvent::kByte, address, true, false});
  log.push_back({I2cEvent::kStop, 0, true, false});
  return ok;
}

}  // namespace emu
