// The combined register protocol of external PHYs on a two-wire bus: a
// 15-bit register and a 16-bit value per transfer, guarded by a checksum
// byte. The checksum adds bytes with the carry folded back in, (s + (s >> 8))
// & 0xFF of s = a + b, and sends the complement; the device address is not
// part of it. The register travels as an offset-high byte (register bits
// 14-8 in bits 7-1, bit 0 the direction: 0 write, 1 read) and an offset-low
// byte.
//
//   write: start, D, H, L, value high, value low, checksum, repeated start,
//          D | 1, one answer byte (0xFF: taken; anything else: bad checksum)
//   read:  start, D, H, L, checksum, repeated start, D | 1, value high,
//          value low, checksum of the two (0xBA 0xDA 0xBD after a bad
//          checksum or a failed register read)
//
// CombinedRegisterSlave puts a RegisterDevice16 on the bus at one address;
// bytes after the answer read 0xFF, so the line stays free for the stop.
// Fault: every checksum judged bad. I2cCombinedRead / I2cCombinedWrite are
// the register-style front end (16-bit register, 16-bit value, 8-bit device
// address) that runs the same frames on the slaves without lines.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/register_device.h"

namespace emu {

uint8_t I2cChecksumAdd(uint8_t a, uint8_t b);

class CombinedRegisterSlave : public I2cSlave {
 public:
  CombinedRegisterSlave(uint8_t address, RegisterDevice16& device)
      : address_(address & 0xFE), device_(device) {}

  bool Answers(uint8_t address) const override { return present && address == address_; }
  void Begin(uint8_t address, bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

  bool present = true;
  bool badChecksum = false;
  uint64_t writes = 0;  // register writes taken
  uint64_t reads = 0;   // register reads answered
  uint64_t rejected = 0;

 private:
  uint8_t address_;
  RegisterDevice16& device_;
  std::vector<uint8_t> in_;
  std::vector<uint8_t> answer_;
  size_t next_ = 0;
};

bool I2cCombinedRead(I2cBus& bus, uint8_t device, uint16_t reg, uint16_t* value);
bool I2cCombinedWrite(I2cBus& bus, uint8_t device, uint16_t reg, uint16_t value);

}  // namespace emu
