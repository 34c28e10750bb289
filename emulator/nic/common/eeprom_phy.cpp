/*
 * Answers PHY register accesses, counting each one first so that it can be made to fail. A command
 * at 0x5005 uses the address and data registers written before it, and virtual time decides when
 * 0x5006 shows done.
 */
#include "emulator/nic/common/eeprom_phy.h"

namespace emu {

bool EepromPhy::Failing() {
  ++accesses;
  // The current access is already counted: a limit of 3 fails the fourth and later ones, and a
  // negative limit fails none.
  return failAfterAccesses >= 0 && accesses > static_cast<uint64_t>(failAfterAccesses);
}

bool EepromPhy::Read16(uint16_t reg, uint16_t* value) {
  *value = 0xFFFF;
  if (Failing()) return false;
  switch (reg) {
    case 0x0000:
      *value = chipId;
      return true;
    case 0x0024:
      *value = version;
      return true;
    case 0x5006:
      *value = commanded_ && !doneNever && clock_.NowNs() >= doneAtNs_ ? 1 : 0;
      return true;
    default:
      *value = regs[reg];
      return true;
  }
}

bool EepromPhy::Write16(uint16_t reg, uint16_t value) {
  if (Failing()) return false;
  regs[reg] = value;
  if (reg == 0x000D && value == 0xDEAD) {
    ++reloads;
  } else if (reg == 0x5005 && (value == 1 || value == 2)) {
    uint16_t address = regs[0x5007];
    uint32_t at = address % eeprom.size();
    PhyEepromCommand c{value == 2, address, 0};
    if (c.write) {
      c.data = static_cast<uint8_t>(regs[0x5009]);
      if (unwritable.count(address) == 0) eeprom[at] = c.data;
    } else {
      c.data = eeprom[at];
      regs[0x5008] = c.data;
    }
    log.push_back(c);
    commanded_ = true;
    // The transfer has already happened; only the done bit waits.
    doneAtNs_ = clock_.NowNs() + doneNs;
  }
  return true;
}

}  // namespace emu
