#include "emulator/nic/tervo/tervo_adapter.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/on_bus_gate.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "emulator/nic/tervo/tervo_internal.h"
#include "emulator/platform/physical_memory.h"
#include "vek.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x00000;
constexpr uint32_t kStatus = 0x00008;
constexpr uint32_t kEsdp = 0x00020;
constexpr uint32_t kCtrlMasterDisable = 0x4;
constexpr uint32_t kCtrlReset = 0x04000008;
constexpr uint32_t kStatusMasterEnabled = 0x80000;
constexpr uint32_t kStatusOverheated = 0x100000;
constexpr uint32_t kLinks = 0x042A4;
constexpr uint32_t kAutoc = 0x042A0;
constexpr uint32_t kAutocRestart = 0x1000;
constexpr uint32_t kAnLinkPartner = 0x042B0;
constexpr uint32_t kAnalog = 0x14F00;
constexpr uint32_t kMsixBar = 4;
constexpr uint64_t kMsixSize = 0x4000;

const TervoRegisterMap kMapA = {0x10010, 0x1001C, 0x10140, 0x10160, 0x10148, 0x28, 0x1,
                                0x2,     0x4,     0x8,     0,       0,       0};
const TervoRegisterMap kMapC = {0x10010, 0x1001C, 0x10140, 0x10160, 0x10148, 0x15F5C, 0x4000,
                                0x200,   0x1000,  0x400,   0x800,   0x100,   0x2000};
const TervoRegisterMap kMapE = {0x15FF8, 0x15F68, 0x15F70, 0x15F78, 0x15F74, 0x15F5C, 0x4000,
                                0x200,   0x1000,  0x400,   0x800,   0x100,   0x2000};

bool From(const TervoAdapter& a, TervoGeneration g) {
  return static_cast<int>(a.board.generation) >= static_cast<int>(g);
}

// The speed code of LINKS bits 29:28 and 27.
uint32_t LinkSpeedBits(uint32_t speed) {
  switch (speed) {
    case 0x80:
      return 0x30000000;
    case 0x400:
      return 0x38000000;
    case 0x20:
      return 0x20000000;
    case 0x8:
      return 0x10000000;
    case 0x800:
      return 0x18000000;
    default:
      return 0;
  }
}

void InstallDeviceControl(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  auto resetReads = std::make_shared<uint32_t>(0);
  auto masterPolls = std::make_shared<uint32_t>(0);
  auto masterEnabled = std::make_shared<bool>(true);
  r.OnWrite(kCtrl, [self, resetReads, masterPolls, masterEnabled](uint32_t v) {
    const TervoFaults& f = self->board.faults;
    if (v & kCtrlReset) {
      ++self->resets;
      *resetReads = f.resetReads;
      self->counters.clear();
      self->linksReads = 0;
      *masterEnabled = true;
      self->block->Set(kCtrl, v & kCtrlReset);
      return;
    }
    if (v & kCtrlMasterDisable) {
      *masterPolls = f.masterDisablePolls;
      *masterEnabled = false;
    } else {
      *masterEnabled = true;
    }
    self->block->Set(kCtrl, v);
  });
  r.OnRead(kCtrl, [self, resetReads]() {
    uint32_t v = self->block->Get(kCtrl);
    if ((v & kCtrlReset) && !self->board.faults.resetStuck) {
      if (*resetReads == 0) {
        v &= ~kCtrlReset;
        self->block->Set(kCtrl, v);
      } else {
        --*resetReads;
      }
    }
    return v;
  });
  r.OnRead(kStatus, [self, masterPolls, masterEnabled]() {
    uint32_t v = static_cast<uint32_t>(self->board.lanId & 0x3) << 2;
    // After a master disable the bit stays set for a number of polls (for
    // ever when stuck), then clears.
    bool shown = true;
    if (!*masterEnabled && !self->board.faults.masterDisableStuck) {
      if (*masterPolls != 0)
        --*masterPolls;
      else
        shown = false;
    }
    if (shown) v |= kStatusMasterEnabled;
    if (self->board.thermalAlarm) v |= kStatusOverheated;
    return v;
  });
}

// The pins register: the cage's module-present pin (bit 2 on ta02, bit 0
// later) reads set while a module sits in it; on the shared-bus board bit 0
// is the bus request and bit 1 the grant, which comes after a latency.
void InstallPins(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  a.i2cGrant.grantAfterPolls = a.board.faults.i2cGrantAfterPolls;
  if (a.board.bypass.present) {
    // The bypass board wires its pins to the bypass controller, not a cage.
    a.bypass.Configure(a.board.bypass, a.board.generation == TervoGeneration::kTa02);
    r.OnWrite(kEsdp, [self](uint32_t v) {
      self->block->Set(kEsdp, v);
      self->bypass.PinsWritten(v);
    });
    r.OnRead(kEsdp, [self]() { return self->bypass.PinsRead(self->block->Get(kEsdp)); });
    return;
  }
  r.OnWrite(kEsdp, [self](uint32_t v) {
    if (self->board.sharedI2cBus) self->i2cGrant.SetRequest((v & 0x1) != 0);
    self->block->Set(kEsdp, v & ~0x2u);
  });
  r.OnRead(kEsdp, [self]() {
    uint32_t v = self->block->Get(kEsdp);
    if (self->board.sharedI2cBus) {
      v &= ~0x2u;
      if (self->i2cGrant.Requested() && self->i2cGrant.Poll()) v |= 0x2;
      return v;
    }
    uint32_t present = self->board.generation == TervoGeneration::kTa02 ? 0x4 : 0x1;
    if (self->board.module.present)
      v |= present;
    else
      v &= ~present;
    return v;
  });
}

void InstallLink(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  r.OnRead(kLinks, [self]() {
    const TervoLinkScript& s = self->board.link;
    ++self->linksReads;
    uint32_t v = 0;
    if (s.up && self->linksReads > s.linkAfterPolls) v |= 0x40000000 | LinkSpeedBits(s.speed);
    if (s.autonegDone) v |= 0x80000000;
    if (s.nonStandardSpeed) v |= 0x08000000;
    return v;
  });
  auto restarted = std::make_shared<bool>(false);
  r.OnWrite(kAutoc, [self, restarted](uint32_t v) {
    // The restart bit acts and falls back.
    if (v & kAutocRestart) *restarted = true;
    self->block->Set(kAutoc, v & ~kAutocRestart);
  });
  r.OnRead(kAnLinkPartner, [self, restarted]() {
    uint32_t v = *restarted ? 0xF0000u : 0u;
    if (self->board.link.partnerPause) v |= 0x400;
    if (self->board.link.partnerAsmDir) v |= 0x800;
    return v;
  });
  // The 1G PCS negotiation: done, partner abilities, partner negotiating.
  r.Set(0x0420C, 0x10000);
  r.OnRead(0x0421C, [self]() {
    uint32_t v = 0;
    if (self->board.link.partnerPause) v |= 0x80;
    if (self->board.link.partnerAsmDir) v |= 0x100;
    return v;
  });
  r.Set(0x04324, 0x40);
}

// The FIFO windows: the control register holds an address into the packet
// buffer (bits 19:0; the high bits ask for a read or a write), the eight
// data registers after it read the bytes there.
void InstallWindows(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  a.packetBuffer.assign(0xA0000, 0);
  for (uint32_t control : {0x3600u, 0xC600u}) {
    uint32_t base = control == 0x3600 ? 0 : 0x60000;
    for (uint32_t k = 0; k < 8; ++k) {
      r.OnRead(control + 0x10 + 4 * k, [self, control, base, k]() {
        uint64_t at = base + (self->block->Get(control) & 0xFFFFF) + 4ull * k;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
          if (at + i < self->packetBuffer.size())
            v |= static_cast<uint32_t>(self->packetBuffer[at + i]) << (8 * i);
        return v;
      });
    }
  }
  // Descriptor-cache windows: the access bit clears at once (never when stuck).
  for (uint32_t control : {0x2F08u, 0x7F08u}) {
    r.OnWrite(control, [self, control](uint32_t v) {
      self->block->Set(control, self->board.faults.descriptorCacheStuck ? v : v & ~0x800000u);
    });
  }
  r.OnWrite(0x82CC, [self](uint32_t v) {
    self->block->Set(0x82CC, self->board.faults.descriptorCacheStuck ? v : v | 0x80000000u);
  });
  // ta02 receive DMA memory: the data register reads the index it was given.
  r.OnRead(0x2F34, [self]() { return 0xD0000000u | self->block->Get(0x2F30); });
  // The analog window: a word with bit 16 asks for a register, others write one.
  a.analog.assign(256, 0);
  r.OnWrite(kAnalog, [self](uint32_t v) {
    self->analogWrites.push_back(v);
    uint32_t reg = (v >> 8) & 0xFF;
    if (v & 0x10000) {
      self->block->Set(kAnalog, v & 0xFFFF00u);
      self->block->Set(kAnalog, (v & 0xFFFF00u) | self->analog[reg]);
    } else {
      self->analog[reg] = static_cast<uint8_t>(v);
      self->block->Set(kAnalog, v);
    }
  });
}

void InstallMisc(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  r.Set(0x11178, a.board.nwMngIfSel);
  r.Set(0x11158, a.board.reg11158);
  r.Set(0x110F4, a.board.flashDetect);
  r.Set(0x11048, a.board.flashDetect & 0x1C4);
  TervoAdapter* self = &a;
  uint32_t fwsm = a.map->fwsm;
  r.OnRead(fwsm, [self]() {
    uint32_t v = static_cast<uint32_t>(self->board.firmwareMode & 0x7) << 1;
    if (self->board.firmwareValid) v |= 0x8000;
    if (self->board.thermalAlarm) v |= 0x1;
    return v;
  });
  // The register-0x5010 probe of ta04: writable or not.
  r.OnWrite(0x5010, [self](uint32_t v) {
    if (self->board.faults.reg5010Writable) self->block->Set(0x5010, v);
  });
}

// The hardware loads the port's address from its EEPROM block into the
// first receive-address registers.
void SetReceiveAddress(TervoAdapter& a) {
  const std::vector<uint16_t>& w = a.eeprom->words;
  uint16_t pointer = w[a.board.lanId == 0 ? 9 : 10];
  if (pointer == 0 || pointer == 0xFFFF || pointer + 3u >= w.size()) return;
  uint32_t low = w[pointer + 1] | static_cast<uint32_t>(w[pointer + 2]) << 16;
  a.block->Set(0x5400, low);
  a.block->Set(0x5404, w[pointer + 3] | 0x80000000u);
}

}  // namespace

uint32_t TervoRegisterBlock::Read(uint64_t offset, unsigned width) {
  uint32_t base = static_cast<uint32_t>(offset & ~3ull);
  uint32_t v = 0;
  bool counted = false;
  if (counters != nullptr && !counters->empty()) {
    auto counter = counters->find(base);
    if (counter != counters->end()) {
      v = counter->second;
      counters->erase(counter);
      counted = true;
    }
  }
  if (!counted) {
    auto hook = reads.find(base);
    v = hook != reads.end() ? hook->second() : Get(base);
  }
  if (width >= 4) return v;
  unsigned shift = static_cast<unsigned>(offset & 3) * 8;
  return (v >> shift) & ((1u << (8 * width)) - 1);
}

void TervoRegisterBlock::Write(uint64_t offset, uint32_t value, unsigned width) {
  uint32_t base = static_cast<uint32_t>(offset & ~3ull);
  uint32_t v = value;
  if (width < 4) {
    unsigned shift = static_cast<unsigned>(offset & 3) * 8;
    uint32_t mask = ((1u << (8 * width)) - 1) << shift;
    v = (Get(base) & ~mask) | ((value << shift) & mask);
  }
  auto hook = writes.find(base);
  if (hook != writes.end())
    hook->second(v);
  else
    Set(base, v);
}

const TervoRegisterMap& TervoRegisters(TervoGeneration generation) {
  switch (generation) {
    case TervoGeneration::kTa01:
    case TervoGeneration::kTa02:
    case TervoGeneration::kTa04:
      return kMapA;
    case TervoGeneration::kTa05:
    case TervoGeneration::kTa06:
      return kMapC;
    case TervoGeneration::kTa07:
      return kMapE;
  }
  return kMapA;
}

uint32_t TervoAdapter::Get(uint32_t offset) const { return block->Get(offset); }
void TervoAdapter::Set(uint32_t offset, uint32_t value) { block->Set(offset, value); }

void TervoAdapter::PowerUp() {
  if (board.generation == TervoGeneration::kTa04) eeprom->words = flashCopy;
}

std::string TervoAdapter::Held() const {
  std::string held;
  auto add = [&held](const std::string& what) { held += (held.empty() ? "" : ", ") + what; };
  if (smbiHeld) add("SWSM semaphore bit");
  if (swesmbiHeld) add("SWSM software EEPROM bit");
  if (swFwSoftware != 0) {
    char text[48];
    snprintf(text, sizeof(text), "SW/FW sync bits 0x%X", swFwSoftware);
    add(text);
  }
  if (registerSemaphore) add("SW/FW register semaphore");
  if (eepromGrant.Requested()) add("EEPROM request");
  if (phyTokenHeld) add("PHY token");
  if (i2cGrant.Requested()) add("two-wire bus request");
  return held;
}

uint32_t TervoAdapter::SideBand(uint32_t destination, uint32_t reg) const {
  auto it = sideBand.find(static_cast<uint64_t>(destination) << 32 | reg);
  return it != sideBand.end() ? it->second : 0;
}

void TervoAdapter::SetSideBand(uint32_t destination, uint32_t reg, uint32_t value) {
  // The port's 0x5054: bit 31 alone above bit 27 starts a reset of the
  // serial interface, which the fabric finishes at once; with bits 30:28
  // it is part of the PHY loopback state and stays.
  if (destination == 0 && (reg == 0x5054 || reg == 0x9054) && (value & 0xF0000000) == 0x80000000)
    value &= ~0x80000000u;
  sideBand[static_cast<uint64_t>(destination) << 32 | reg] = value;
}

std::vector<uint32_t> TervoAdapter::Writes(uint32_t offset) const {
  std::vector<uint32_t> values;
  for (const RegisterAccess& access : registers().log)
    if (access.write && access.offset == offset && access.width == 4)
      values.push_back(static_cast<uint32_t>(access.value));
  return values;
}

std::vector<std::pair<uint32_t, uint32_t>> TervoAdapter::WriteSequence() const {
  std::vector<std::pair<uint32_t, uint32_t>> sequence;
  for (const RegisterAccess& access : registers().log)
    if (access.write)
      sequence.push_back(
          {static_cast<uint32_t>(access.offset), static_cast<uint32_t>(access.value)});
  return sequence;
}

std::shared_ptr<TervoAdapter> AddTervoAdapter(EmulatedPlatform& platform, const TervoBoard& board) {
  auto adapter = std::make_shared<TervoAdapter>();
  adapter->board = board;
  adapter->map = &TervoRegisters(board.generation);
  bool late = From(*adapter, TervoGeneration::kTa05);
  NicFunctionSettings nic;
  nic.address = board.address;
  nic.vendor = VEK_MAKER_PCI_VENDOR_ID;
  nic.device = board.deviceId;
  nic.subsystemVendor =
      board.subsystemVendor != 0 ? board.subsystemVendor : VEK_MAKER_PCI_VENDOR_ID;
  nic.subsystem = board.subsystem;
  nic.revision = board.revision;
  nic.multiFunction = true;
  nic.memorySize = board.barSize != 0 ? board.barSize : late ? 0x40000 : 0x20000;
  nic.ioSize = 0x20;
  nic.linkSpeed = static_cast<uint8_t>(board.pciLinkSpeed);
  nic.linkWidth = static_cast<uint8_t>(board.pciLinkWidth);
  if (From(*adapter, TervoGeneration::kTa04)) {
    nic.csrAddressOffset = 38 * 4;
    nic.csrDataOffset = 39 * 4;
    nic.csrEnableMask = 0x80000000;
  }
  adapter->function = AddNicFunction(platform, nic);
  NicFunction& fn = *adapter->function;

  // MSI-X: the capability (table in BAR 4) and the table's own memory BAR.
  uint8_t msix = board.generation == TervoGeneration::kTa01 ? 0x60 : 0x70;
  uint16_t control = static_cast<uint16_t>(board.msixTableSize & 0x7FF);
  fn.AddCapability(msix, 0x11,
                   {static_cast<uint8_t>(control), static_cast<uint8_t>(control >> 8), kMsixBar, 0,
                    0, 0, kMsixBar, 0x20, 0, 0});
  uint64_t msixBase = fn.MemoryBase() + 0x800000;
  fn.SetBar(kMsixBar, static_cast<uint32_t>(msixBase) | 0x4, kMsixSize);
  fn.SetBar(kMsixBar + 1, static_cast<uint32_t>(msixBase >> 32), 0);
  auto msixTable = std::make_shared<RegisterFile>(platform.clock, kMsixSize);
  msixTable->Add(0, kMsixSize, std::make_shared<MemoryBlock>(kMsixSize), "msix");
  msixTable->logging = false;
  PhysMem(platform)->AddDevice(msixBase, kMsixSize,
                               std::make_shared<OnBusGate>(adapter->function, msixTable),
                               "msix " + board.address.Name());

  adapter->block = std::make_shared<TervoRegisterBlock>();
  adapter->block->counters = &adapter->counters;
  fn.registers->Add(0, nic.memorySize, adapter->block, "tervo");

  InstallDeviceControl(*adapter);
  InstallPins(*adapter);
  InstallLink(*adapter);
  InstallWindows(*adapter);
  InstallMisc(*adapter);
  InstallNvm(*adapter);
  SetReceiveAddress(*adapter);
  InstallSemaphores(*adapter);
  InstallHostInterface(*adapter);
  InstallSideBand(*adapter);
  InstallMdio(*adapter);
  InstallI2c(*adapter);
  InstallFlash(platform, *adapter);
  InstallMailbox(platform, *adapter);
  InstallTa01(*adapter);
  InstallFlowDirector(*adapter);
  InstallOffloads(platform, *adapter);
  InstallDma(platform, *adapter);
  platform.SetComponent("tervo " + board.address.Name(), adapter);
  return adapter;
}

bool ParseTervoList(const std::string& text, std::vector<TervoBoard>* boards, std::string* error) {
  return ParsePresetList(text, "nic.tervo", TervoPreset, boards, error);
}

namespace {

// The faults "nic.tervo_fault" names.
const NicFaultRow<TervoBoard> kTervoFaults[] = {
    {{"eeprom-grant", "the EEPROM grant never comes", false},
     [](TervoBoard& b, uint32_t) { b.faults.eepromGrantNever = true; }},
    {{"eeprom-done", "EEPROM word reads and writes never complete", false},
     [](TervoBoard& b, uint32_t) { b.faults.eerdDoneNever = true; }},
    {{"eeprom-commit", "the firmware refuses the EEPROM commit", false},
     [](TervoBoard& b, uint32_t) { b.faults.eepromCommitRefused = true; }},
    {{"semaphore", "the software semaphore bit never reads back", false},
     [](TervoBoard& b, uint32_t) { b.faults.swesmbiStuck = true; }},
    {{"host-interface", "host-interface commands stay pending for ever", false},
     [](TervoBoard& b, uint32_t) { b.faults.hostInterfaceSilent = true; }},
    {{"mdio", "MDIO commands stay busy for ever", false},
     [](TervoBoard& b, uint32_t) { b.faults.mdioStuck = true; }},
    {{"phy-reset", "a PHY reset never ends", false},
     [](TervoBoard& b, uint32_t) { b.faults.phyResetNever = true; }},
    {{"i2c-data-low", "the two-wire data line is held low", false},
     [](TervoBoard& b, uint32_t) { b.faults.i2cDataStuckLow = true; }},
    {{"reset", "a device reset never ends", false},
     [](TervoBoard& b, uint32_t) { b.faults.resetStuck = true; }},
    {{"master-disable", "the bus master never stops", false},
     [](TervoBoard& b, uint32_t) { b.faults.masterDisableStuck = true; }},
    {{"flash-grant", "the flash grant never comes", false},
     [](TervoBoard& b, uint32_t) { b.faults.flashGrantNever = true; }},
    {{"flash-erase", "a register-set flash erase never ends", false},
     [](TervoBoard& b, uint32_t) { b.faults.flashEraseBusyForever = true; }},
    {{"flash-update", "a flash update never reports done", false},
     [](TervoBoard& b, uint32_t) { b.faults.flashUpdateNever = true; }},
    {{"mailbox-lock", "the PF never gets a message memory", false},
     [](TervoBoard& b, uint32_t) { b.faults.pfLockNever = true; }},
};

}  // namespace

bool ParseTervoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kTervoFaults), faults, why);
}

void ApplyTervoFaults(const std::vector<NicFault>& faults, TervoBoard* board) {
  ApplyNicFaults(kTervoFaults, faults, board);
}

std::string TervoFaultHelp() { return NicFaultHelp("Tervo", NicFaultKinds(kTervoFaults)); }

void BuildTervoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<TervoBoard> boards;
  // The settings were checked when they were set.
  if (!ParseTervoList(settings.Get("nic.tervo"), &boards, nullptr)) return;
  std::vector<NicFault> faults;
  if (!ParseTervoFaults(settings.Get("nic.tervo_fault"), &faults, nullptr)) return;
  for (TervoBoard& board : boards) {
    ApplyTervoFaults(faults, &board);
    AddTervoAdapter(platform, board);
  }
}

std::shared_ptr<TervoAdapter> FindTervoAdapter(EmulatedPlatform& platform, const PciAddress& at) {
  return platform.Component<TervoAdapter>("tervo " + at.Name());
}

}  // namespace emu
