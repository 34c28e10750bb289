// A device with 16-bit registers behind a plain two-wire register pointer
// (a PHY on the I2C bus): a write sends the register number byte and then
// the value, most significant byte first; a read after the register number
// returns the value the same way. The pointer moves on by one after each
// whole value.
#pragma once

#include <stdint.h>

#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/register_device.h"

namespace emu {

class I2cRegisterSlave : public I2cSlave {
 public:
  I2cRegisterSlave(uint8_t address, RegisterDevice16& device)
      : address_(address & 0xFE), device_(device) {}

  bool Answers(uint8_t address) const override { return present && address == address_; }
  void Begin(uint8_t address, bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

  bool present = true;

 private:
  uint8_t address_;
  RegisterDevice16& device_;
  uint8_t pointer_ = 0;
  unsigned written_ = 0;  // bytes of this write transfer
  uint8_t high_ = 0;
  unsigned readBytes_ = 0;
  uint16_t value_ = 0;
};

}  // namespace emu
