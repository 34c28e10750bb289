/*
 * Drops host writes to receive-address entries that FWSM marks as held; the attach function picks
 * the range by device id.
 */
#include "emulator/nic/gelda/gelda_chipset_mac_model.h"

#include <memory>

namespace emu {

namespace {

constexpr uint32_t kFwsm = 0x5B54;

}  // namespace

bool GeldaChipsetMac::Write(uint32_t offset, uint32_t value) {
  (void)value;
  // Entry 0 lies below the tested range, so it is never held. Base 0x5430 with 5 entries covers
  // 0x5438 to 0x5457.
  if (heldBase == 0 || offset < heldBase + 8 || offset >= heldBase + 8 * entries) return false;
  uint32_t index = (offset - heldBase) / 8;
  uint32_t allowed = (device_.Peek(kFwsm) >> 7) & 0x7;
  // With 2 allowed, entries 1 and 2 pass and entry 3 is held.
  bool held = allowed == 1 || (allowed != 0 && index > allowed);
  if (!held) return false;
  ++droppedWrites;
  return true;
}

void AttachGeldaChipsetMac(GeldaDevice& device) {
  auto model = std::make_shared<GeldaChipsetMac>(device);
  switch (device.board.deviceId) {
    case 0x1502:  // vrk2lan: the shared entries
    case 0x1503:
      model->heldBase = 0x5430;
      model->entries = 5;
      break;
    case 0x153A:  // vrk-ha07 and later
    case 0x153B:
    case 0x156F:
    case 0x1570:
    case 0x15BB:
    case 0x15BC:
      model->heldBase = 0x5400;
      model->entries = 12;
      break;
    default:
      break;
  }
  device.behaviours.push_back(model);
}

}  // namespace emu
