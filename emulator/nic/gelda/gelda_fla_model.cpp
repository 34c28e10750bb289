#include "emulator/nic/gelda/gelda_fla_model.h"

namespace emu {

bool GeldaFlaModel::Read(uint32_t offset, uint32_t* value) {
  if (offset != offset_) return false;
  if (requested_) ++readsSinceRequest_;
  uint32_t v = lines_ | (requested_ ? 1u << 4 : 0u);
  if (Granted()) v |= 1u << 5;
  bool out = part == nullptr || part->DataOut();
  if (out) v |= 1u << 3;
  uint64_t now = device_.registers().clock().NowNs();
  if (busyForever || now < busyUntilNs_) v |= 1u << 30;
  *value = v;
  return true;
}

bool GeldaFlaModel::Write(uint32_t offset, uint32_t value) {
  if (offset != offset_) return false;
  bool request = (value & (1u << 4)) != 0;
  if (request && !requested_) readsSinceRequest_ = 0;
  requested_ = request;
  lines_ = value & 0x7;
  if (part != nullptr) {
    bool granted = Granted();
    // Not granted: the part sees itself deselected.
    part->SetLines(granted ? (value & 0x2) != 0 : true, granted && (value & 0x1) != 0,
                   granted && (value & 0x4) != 0);
  }
  if ((value & (1u << 31)) != 0) {
    ++wholeErases;
    if (part != nullptr) part->array.Erase(0, part->array.Size());
    busyUntilNs_ = device_.registers().clock().NowNs() + eraseUs * 1000;
  }
  return true;
}

}  // namespace emu
