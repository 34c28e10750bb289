// The EEPROM of a pluggable (SFP) module, 512 bytes seen on the two-wire bus
// as two devices: 0xA0 for bytes 0-255 (identifier at 0, compliance codes
// after it) and 0xA2 for bytes 256-511 (diagnostics). A write sends the byte
// offset and then data bytes; a read continues from the offset; the offset
// wraps inside its 256 bytes. Register-style front ends that address the
// module by byte (0-511) use Byte/SetByte or the same bus. An absent module
// acknowledges nothing.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/common/i2c_bus.h"

namespace emu {

class SfpEeprom : public I2cSlave {
 public:
  SfpEeprom() : bytes(512, 0) {}

  bool Answers(uint8_t address) const override {
    return present && (address == 0xA0 || address == 0xA2);
  }
  void Begin(uint8_t address, bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

  uint8_t Byte(uint32_t address) const { return bytes[address % 512]; }
  void SetByte(uint32_t address, uint8_t value) { bytes[address % 512] = value; }

  std::vector<uint8_t> bytes;
  bool present = true;
  bool writable = true;
  uint64_t byteReads = 0;
  uint64_t byteWrites = 0;

 private:
  uint32_t base_ = 0;
  uint8_t offset_[2] = {0, 0};
  bool haveOffset_ = false;
};

}  // namespace emu
