// The controller's NIC flash: a serial part on the FLA lines and a window
// onto it after the register BAR.
//
// FLA: bit 0 clock, bit 1 chip select (set: deselected), bit 2 data in,
// bit 3 data out; bit 4 requests the lines and bit 5 shows the grant after a
// number of polls (or never), and only while granted do the lines reach the
// part; bit 6 says the firmware owns the flash (secured, ta05 on). On ta04
// the register set erases too: bit 29 with the sector in bits 28:20, or bit
// 31 for the whole part, keeps bit 30 busy for a virtual time (or for ever)
// and then erases. EEC bits 5:4 = 10 let the window program (tervo_nvm).
//
// The window sits at BAR 0 + 0x20000 (ta02, ta04) or + 0x40000 (ta05 on), as
// large as the part, and goes with the function when it falls off the bus.
// The firmware's flash commands reach the same cells (tervo_firmware).

#include <string.h>

#include "emulator/core/platform.h"
#include "emulator/nic/common/on_bus_gate.h"
#include "emulator/nic/tervo/tervo_internal.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

constexpr uint32_t kLines = 0x0F, kSo = 0x8, kRequest = 0x10, kGrant = 0x20, kSecured = 0x40;
constexpr uint32_t kSectorErase = 0x20000000, kBusy = 0x40000000, kDeviceErase = 0x80000000;

}  // namespace

void InstallFlash(EmulatedPlatform& platform, TervoAdapter& a) {
  const TervoBoard& board = a.board;
  if (board.flashPart.empty() || board.generation == TervoGeneration::kTa01) return;
  a.flash = std::make_unique<SpiNorFlash>(platform.clock, SpiNorPreset(board.flashPart));
  a.flashGrant.grantAfterPolls = board.faults.flashGrantAfterPolls;
  a.flashGrant.neverGrant = board.faults.flashGrantNever;
  bool late = board.generation >= TervoGeneration::kTa05;
  a.flashWindow = std::make_shared<FlashWindow>(a.flash->array, a.flash->array.Size());
  a.flashWindow->writeEnabled = false;
  a.flashWindowBase = a.function->MemoryBase() + (late ? 0x40000 : 0x20000);
  PhysMem(platform)->AddDevice(a.flashWindowBase, a.flash->array.Size(),
                               std::make_shared<OnBusGate>(a.function, a.flashWindow),
                               "tervo flash " + board.address.Name());

  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  uint32_t fla = a.map->fla;
  r.Set(fla, 0x2);
  r.OnWrite(fla, [self, fla](uint32_t v) {
    self->flashGrant.SetRequest((v & kRequest) != 0);
    if (self->flashGrant.Granted())
      self->flash->SetLines((v & 0x2) != 0, (v & 0x1) != 0, (v & 0x4) != 0);
    bool erase = (v & (kSectorErase | kDeviceErase)) != 0;
    if (erase && self->board.generation == TervoGeneration::kTa04 && !self->flashErasing) {
      self->flashErasing = true;
      ++self->registerSetErases;
      uint32_t address = ((v >> 20) & 0x1FF) * 4096;
      bool device = (v & kDeviceErase) != 0;
      if (!self->board.faults.flashEraseBusyForever) {
        self->registers().After(self->board.faults.flashEraseUs, [self, address, device]() {
          if (device) {
            self->flash->array.Erase(0, self->flash->array.Size());
          } else {
            self->flash->array.Erase(address, 4096);
          }
          self->flashErasing = false;
        });
      }
    }
    self->block->Set(fla, (v & (kLines & ~kSo)) | (v & kRequest) | (v & 0x1FF00000));
  });
  r.OnRead(fla, [self, fla]() {
    uint32_t v = self->block->Get(fla);
    if ((v & kRequest) && self->flashGrant.Poll()) v |= kGrant;
    if (self->flashGrant.Granted() && self->flash->DataOut()) v |= kSo;
    if (self->board.flashSecured) v |= kSecured;
    if (self->flashErasing) v |= kBusy;
    return v;
  });
}

}  // namespace emu
