// A PHY's clause-45 registers: 16-bit registers per device (MMD) as plain
// storage, with read-only registers, and read and write hooks in front of
// every access for the registers a model gives a meaning (a reset bit, a
// firmware interface). Unwritten registers of a present device read 0.
// Fault: accesses fail (the device stops answering) after a number of them.
//
// AddVersionRegisters puts the three firmware version registers of the qa07
// PHY in place (MMD 0x1E registers 0x0020, 0xC885 and 0xC88F).
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <set>

#include "emulator/nic/common/mdio.h"

namespace emu {

class Clause45Phy : public MdioDevice {
 public:
  bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) override;
  bool Write45(unsigned mmd, uint16_t reg, uint16_t value) override;

  uint16_t Get(unsigned mmd, uint16_t reg) const;
  void Set(unsigned mmd, uint16_t reg, uint16_t value) { regs[Key(mmd, reg)] = value; }
  void SetReadOnly(unsigned mmd, uint16_t reg, uint16_t value);
  static uint32_t Key(unsigned mmd, uint16_t reg) { return (mmd & 31) << 16 | reg; }

  std::map<uint32_t, uint16_t> regs;
  std::set<uint32_t> readOnly;
  // Called first; true means handled.
  std::function<bool(unsigned mmd, uint16_t reg, uint16_t* value)> readHook;
  std::function<bool(unsigned mmd, uint16_t reg, uint16_t value)> writeHook;
  int64_t failAfterAccesses = -1;
  uint64_t accesses = 0;

 private:
  bool Failing();
};

void AddVersionRegisters(Clause45Phy& phy, uint16_t version, uint16_t build, uint16_t extra);

}  // namespace emu
