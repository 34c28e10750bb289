// The receive flow director's table as the driver reaches it (ta02 on).
//
// Control 0xEE00: plain storage but for bit 3, initialisation done, which
// reads set a number of reads after each write (never when stuck).
// Command 0xEE2C: bits 1:0 a command on the filter named by the hash
// register 0xEE28 (1 add, 2 remove, 3 query) that reads back non-zero for a
// number of reads (for ever when stuck), then 0 with bit 2 set when a query
// found the filter; bit 8 clears the table. Every other register of the
// block is plain storage.

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0xEE00, kHash = 0xEE28, kCmd = 0xEE2C;
constexpr uint32_t kInitDone = 0x8, kCommandBits = 0x3, kExists = 0x4, kClear = 0x100;

}  // namespace

void InstallFlowDirector(TervoAdapter& a) {
  if (a.board.generation == TervoGeneration::kTa01) return;
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  auto initLeft = std::make_shared<uint32_t>(0);
  auto initDone = std::make_shared<bool>(false);
  r.OnWrite(kCtrl, [self, initLeft, initDone](uint32_t v) {
    self->block->Set(kCtrl, v & ~kInitDone);
    *initDone = false;
    *initLeft = self->board.faults.fdirInitPolls;
  });
  r.OnRead(kCtrl, [self, initLeft, initDone]() {
    uint32_t v = self->block->Get(kCtrl);
    if (!*initDone && !self->board.faults.fdirInitNever) {
      if (*initLeft != 0) {
        --*initLeft;
      } else {
        *initDone = true;
      }
    }
    return *initDone ? v | kInitDone : v;
  });
  auto busyLeft = std::make_shared<uint32_t>(0);
  r.OnWrite(kCmd, [self, busyLeft](uint32_t v) {
    self->fdirCommands.push_back(v);
    if (v & kClear) self->fdirFilters.clear();
    uint32_t key = self->block->Get(kHash);
    uint32_t held = v & ~(kExists | kClear);
    switch (v & kCommandBits) {
      case 1:
        self->fdirFilters[key] = v;
        break;
      case 2:
        self->fdirFilters.erase(key);
        break;
      case 3:
        if (self->fdirFilters.count(key) != 0) held |= kExists;
        break;
      default:
        break;
    }
    *busyLeft = self->board.faults.fdirBusyPolls;
    self->block->Set(kCmd, held | (v & kClear));
  });
  r.OnRead(kCmd, [self, busyLeft]() {
    uint32_t v = self->block->Get(kCmd);
    if ((v & kCommandBits) == 0) return v;
    if (self->board.faults.fdirCommandStuck) return v;
    if (*busyLeft != 0) {
      --*busyLeft;
      return v;
    }
    v &= ~kCommandBits;
    self->block->Set(kCmd, v);
    return v;
  });
}

}  // namespace emu
