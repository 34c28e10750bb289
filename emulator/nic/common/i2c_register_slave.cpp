#include "emulator/nic/common/i2c_register_slave.h"

namespace emu {

void I2cRegisterSlave::Begin(uint8_t address, bool read) {
  (void)address;
  written_ = 0;
  readBytes_ = 0;
  (void)read;
}

bool I2cRegisterSlave::Write(uint8_t byte) {
  unsigned n = written_++;
  if (n == 0) {
    pointer_ = byte;
  } else if (n % 2 == 1) {
    high_ = byte;
  } else {
    device_.Write16(pointer_, static_cast<uint16_t>(high_ << 8 | byte));
    ++pointer_;
  }
  return true;
}

uint8_t I2cRegisterSlave::Read() {
  if (readBytes_++ % 2 == 0) {
    if (!device_.Read16(pointer_, &value_)) value_ = 0xFFFF;
    return static_cast<uint8_t>(value_ >> 8);
  }
  ++pointer_;
  return static_cast<uint8_t>(value_);
}

}  // namespace emu
