/*
 * Serves clause-45 reads and writes from a sparse map keyed by device and register: an access is
 * first counted against the failure limit, then offered to the hook, and only reaches the storage
 * if the hook leaves it.
 */
#include "emulator/nic/common/phy_clause45.h"

namespace emu {

bool Clause45Phy::Failing() {
  ++accesses;
  // With failAfterAccesses at 2, accesses 1 and 2 work and the third and later ones fail; a
  // negative limit never fails.
  return failAfterAccesses >= 0 && accesses > static_cast<uint64_t>(failAfterAccesses);
}

uint16_t Clause45Phy::Get(unsigned mmd, uint16_t reg) const {
  auto it = regs.find(Key(mmd, reg));
  return it == regs.end() ? 0 : it->second;
}

void Clause45Phy::SetReadOnly(unsigned mmd, uint16_t reg, uint16_t value) {
  Set(mmd, reg, value);
  readOnly.insert(Key(mmd, reg));
}

bool Clause45Phy::Read45(unsigned mmd, uint16_t reg, uint16_t* value) {
  *value = 0xFFFF;
  if (Failing()) return false;
  if (readHook && readHook(mmd, reg, value)) return true;
  *value = Get(mmd, reg);
  return true;
}

bool Clause45Phy::Write45(unsigned mmd, uint16_t reg, uint16_t value) {
  if (Failing()) return false;
  if (writeHook && writeHook(mmd, reg, value)) return true;
  // A write to a read-only register is dropped but still answers true.
  if (readOnly.count(Key(mmd, reg)) == 0) Set(mmd, reg, value);
  return true;
}

void AddVersionRegisters(Clause45Phy& phy, uint16_t version, uint16_t build, uint16_t extra) {
  phy.SetReadOnly(0x1E, 0x0020, version);
  phy.SetReadOnly(0x1E, 0xC885, build);
  phy.SetReadOnly(0x1E, 0xC88F, extra);
}

}  // namespace emu
