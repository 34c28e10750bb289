// What only the ta01 controller has: the analog register window, the
// PCI Express bits the device sets again at every reset, and the SFP cage
// that the nl PHY reads for the driver.
//
// Analog window 0x4800: a write of register << 8 | data stores the byte; a
// write with bit 16 asks for a read, after which the register reads
// register << 8 | the byte.
// 0x110B0: bits 6, 9, 18 and 21 read set after power-up and after every
// device reset (the driver clears them).
// LINKS 0x42A4: bit 29 alone gives the speed (set: 10 Gb/s).
// 0x11000: PCI Express control, plain storage (the completion time-out in
// bits 15:12, bit 18 "set through configuration space").
// nl PHY, MDIO device 1: a write of (device address << 8 | offset) with
// bit 8 to 0xC30A reads the module byte there; 0xC30C reads 0b11 while the
// read runs (a number of reads), then 0b01 with the byte in the high half
// of 0xC30B, or 0b10 when no module answers. 0xC79F bit 0 and 0xC00C bit 0
// are the PHY's link and fault as the link script has them.

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kAnalog = 0x04800;
constexpr uint32_t kAnalogRead = 0x10000;
constexpr uint32_t kAfterReset = 0x110B0;
constexpr uint32_t kAfterResetBits = 0x40 | 0x200 | 0x40000 | 0x200000;
constexpr uint32_t kCtrl = 0x00000;
constexpr uint32_t kCtrlReset = 0x04000000 | 0x8;
constexpr uint32_t kLinks = 0x042A4;

void InstallNlCage(TervoAdapter& a) {
  if (!a.phy45 || a.board.phy != TervoPhyKind::kNl) return;
  TervoAdapter* self = &a;
  struct Read {
    uint32_t pollsLeft = 0;
    bool running = false;
    bool passed = false;
    uint8_t byte = 0;
  };
  auto read = std::make_shared<Read>();
  auto readHook = a.phy45->readHook;
  auto writeHook = a.phy45->writeHook;
  a.phy45->writeHook = [self, read, writeHook](unsigned mmd, uint16_t reg, uint16_t value) {
    if (mmd != 1 || reg != 0xC30A) return writeHook ? writeHook(mmd, reg, value) : false;
    uint32_t device = (value >> 8) & 0xFE;
    uint32_t offset = value & 0xFF;
    self->nlSfpReads.push_back(device << 8 | offset);
    const TervoModule& m = self->board.module;
    read->running = true;
    read->pollsLeft = self->board.faults.nlSfpBusyPolls;
    uint32_t index = (device == 0xA2 ? 256 : 0) + offset;
    read->passed = m.present && (device == 0xA0 || device == 0xA2) && index < m.bytes.size();
    read->byte = read->passed ? m.bytes[index] : 0;
    return true;
  };
  a.phy45->readHook = [self, read, readHook](unsigned mmd, uint16_t reg, uint16_t* value) {
    if (mmd == 1 && reg == 0xC30C) {
      if (read->running && read->pollsLeft != 0) {
        --read->pollsLeft;
        *value = 0x3;
        return true;
      }
      read->running = false;
      *value = read->passed ? 0x1 : 0x2;
      return true;
    }
    if (mmd == 1 && reg == 0xC30B) {
      *value = static_cast<uint16_t>(read->byte << 8);
      return true;
    }
    if (mmd == 1 && reg == 0xC79F) {
      *value = self->board.link.up ? 0x1 : 0x0;
      return true;
    }
    if (mmd == 1 && reg == 0xC00C) {
      *value = 0;
      return true;
    }
    return readHook ? readHook(mmd, reg, value) : false;
  };
}

}  // namespace

void InstallTa01(TervoAdapter& a) {
  if (a.board.generation != TervoGeneration::kTa01) return;
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  r.OnWrite(kAnalog, [self](uint32_t v) {
    uint8_t reg = static_cast<uint8_t>(v >> 8);
    if (v & kAnalogRead) {
      self->block->Set(kAnalog, static_cast<uint32_t>(reg) << 8 | self->ta01Analog[reg]);
      return;
    }
    self->ta01Analog[reg] = static_cast<uint8_t>(v);
    self->block->Set(kAnalog, v & 0xFFFF);
  });
  r.Set(kAfterReset, kAfterResetBits);
  // The device sets the bits again whenever it resets: chain the reset hook.
  auto ctrl = r.writes.find(kCtrl);
  std::function<void(uint32_t)> previous;
  if (ctrl != r.writes.end()) previous = ctrl->second;
  r.OnWrite(kCtrl, [self, previous](uint32_t v) {
    if (v & kCtrlReset)
      self->block->Set(kAfterReset, self->block->Get(kAfterReset) | kAfterResetBits);
    if (previous) {
      previous(v);
    } else {
      self->block->Set(kCtrl, v);
    }
  });
  // LINKS: the first generation has one speed bit, 29 for 10 Gb/s.
  auto links = r.reads.find(kLinks);
  if (links != r.reads.end()) {
    std::function<uint32_t()> later = links->second;
    r.OnRead(kLinks, [later]() {
      uint32_t v = later();
      bool tenGig = (v & 0x30000000) == 0x30000000;
      return (v & ~0x38000000u) | (tenGig ? 0x20000000u : 0u);
    });
  }
  InstallNlCage(a);
}

}  // namespace emu
