// An external PHY with a configuration EEPROM behind it, reached by 16-bit
// register number over MDIO (clause-22 registers 0-31, or any MMD in
// clause 45) or over the two-wire bus (put a CombinedRegisterSlave in front
// of it at an even device address such as 0xBE).
//
//   0x0000  chip id (0x03E5)
//   0x000D  writing 0xDEAD makes the PHY reload its EEPROM (counted)
//   0x0011, 0x0014  storage (the image writer's markers)
//   0x0024  firmware version (major bits 15-12, minor 11-8, build 7-0)
//   0x5005  EEPROM command: 1 read, 2 write; clears the done bit
//   0x5006  bit 0 done, a virtual time after the command
//   0x5007  EEPROM byte address; 0x5008 read data; 0x5009 write data
//
// Faults: the done bit never comes; accesses fail after a number of them;
// bytes whose write commands end without storing anything.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/register_device.h"

namespace emu {

struct PhyEepromCommand {
  bool write = false;
  uint16_t address = 0;
  uint8_t data = 0;
};

class EepromPhy : public RegisterDevice16, public MdioDevice {
 public:
  EepromPhy(const VirtualClock& clock, uint32_t eepromBytes = 0x10000)
      : eeprom(eepromBytes, 0xFF), clock_(clock) {}

  bool Read16(uint16_t reg, uint16_t* value) override;
  bool Write16(uint16_t reg, uint16_t value) override;
  bool Read22(unsigned reg, uint16_t* value) override {
    return Read16(static_cast<uint16_t>(reg), value);
  }
  bool Write22(unsigned reg, uint16_t value) override {
    return Write16(static_cast<uint16_t>(reg), value);
  }
  bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) override {
    (void)mmd;
    return Read16(reg, value);
  }
  bool Write45(unsigned mmd, uint16_t reg, uint16_t value) override {
    (void)mmd;
    return Write16(reg, value);
  }

  std::vector<uint8_t> eeprom;
  uint16_t chipId = 0x03E5;
  uint16_t version = 0x1234;
  uint64_t doneNs = 200000;
  bool doneNever = false;
  int64_t failAfterAccesses = -1;
  std::set<uint16_t> unwritable;      // bytes whose writes end without storing
  std::map<uint16_t, uint16_t> regs;  // storage of the other registers
  std::vector<PhyEepromCommand> log;
  uint64_t reloads = 0;
  uint64_t accesses = 0;

 private:
  bool Failing();

  const VirtualClock& clock_;
  uint64_t doneAtNs_ = 0;
  bool commanded_ = false;
};

}  // namespace emu
