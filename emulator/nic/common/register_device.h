// A device reached by 16-bit register number and 16-bit value (an external
// PHY behind an I2C register protocol or MDIO). False means the access
// failed (the device did not answer).
#pragma once

#include <stdint.h>

namespace emu {

class RegisterDevice16 {
 public:
  virtual ~RegisterDevice16() = default;
  virtual bool Read16(uint16_t reg, uint16_t* value) = 0;
  virtual bool Write16(uint16_t reg, uint16_t value) = 0;
};

}  // namespace emu
