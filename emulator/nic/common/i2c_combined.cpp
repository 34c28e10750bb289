#include "emulator/nic/common/i2c_combined.h"

#include <initializer_list>

namespace emu {

uint8_t I2cChecksumAdd(uint8_t a, uint8_t b) {
  unsigned s = unsigned{a} + b;
  return static_cast<uint8_t>((s + (s >> 8)) & 0xFF);
}

namespace {

uint8_t Complement(std::initializer_list<uint8_t> bytes) {
  uint8_t sum = 0;
  bool first = true;
  for (uint8_t b : bytes) {
    sum = first ? b : I2cChecksumAdd(sum, b);
    first = false;
  }
  return static_cast<uint8_t>(~sum);
}

uint8_t OffsetHigh(uint16_t reg, bool read) {
  return static_cast<uint8_t>((reg >> 8 & 0x7F) << 1 | (read ? 1 : 0));
}

}  // namespace

void CombinedRegisterSlave::Begin(uint8_t address, bool read) {
  (void)address;
  if (!read) {
    in_.clear();
    answer_.clear();
    next_ = 0;
    return;
  }
  answer_.clear();
  next_ = 0;
  if (in_.size() == 5 && (in_[0] & 1) == 0) {
    // A write frame: H L VH VL C.
    bool good = !badChecksum && in_[4] == Complement({in_[0], in_[1], in_[2], in_[3]});
    uint16_t reg = static_cast<uint16_t>((in_[0] >> 1) << 8 | in_[1]);
    if (good && device_.Write16(reg, static_cast<uint16_t>(in_[2] << 8 | in_[3]))) {
      ++writes;
      answer_ = {0xFF};
    } else {
      ++rejected;
      answer_ = {0x00};
    }
  } else if (in_.size() == 3 && (in_[0] & 1) == 1) {
    bool good = !badChecksum && in_[2] == Complement({in_[0], in_[1]});
    uint16_t reg = static_cast<uint16_t>((in_[0] >> 1) << 8 | in_[1]);
    uint16_t value = 0;
    if (good && device_.Read16(reg, &value)) {
      ++reads;
      uint8_t hi = static_cast<uint8_t>(value >> 8);
      uint8_t lo = static_cast<uint8_t>(value);
      answer_ = {hi, lo, Complement({hi, lo})};
    } else {
      ++rejected;
      answer_ = {0xBA, 0xDA, 0xBD};
    }
  }
  in_.clear();
}

bool CombinedRegisterSlave::Write(uint8_t byte) {
  in_.push_back(byte);
  return true;
}

uint8_t CombinedRegisterSlave::Read() { return next_ < answer_.size() ? answer_[next_++] : 0xFF; }

bool I2cCombinedRead(I2cBus& bus, uint8_t device, uint16_t reg, uint16_t* value) {
  uint8_t h = OffsetHigh(reg, true);
  uint8_t l = static_cast<uint8_t>(reg);
  std::vector<uint8_t> in;
  if (!bus.Transfer(device, {h, l, Complement({h, l})}, 3, &in)) return false;
  if (in[0] == 0xBA && in[1] == 0xDA && in[2] == 0xBD) return false;
  *value = static_cast<uint16_t>(in[0] << 8 | in[1]);
  return true;
}

bool I2cCombinedWrite(I2cBus& bus, uint8_t device, uint16_t reg, uint16_t value) {
  uint8_t h = OffsetHigh(reg, false);
  uint8_t l = static_cast<uint8_t>(reg);
  uint8_t vh = static_cast<uint8_t>(value >> 8);
  uint8_t vl = static_cast<uint8_t>(value);
  std::vector<uint8_t> in;
  if (!bus.Transfer(device, {h, l, vh, vl, Complement({h, l, vh, vl})}, 1, &in)) return false;
  return in[0] == 0xFF;
}

}  // namespace emu
