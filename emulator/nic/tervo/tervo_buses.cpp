// The Tervo model's two management buses.
//
// MDIO master: 0x425C takes a command word (bit 30 start/busy, bits 29:28
// the frame: 0 clause 45, 1 clause 22; bits 27:26 the operation: clause 45
// 0 address, 1 write, 3 read, 2 read with increment; clause 22 1 write, 2
// read; bits 25:21 the PHY address; bits 20:16 the MMD or clause-22
// register; bits 15:0 the clause-45 register), 0x4260 the data (written
// value in bits 15:0, read value in bits 31:16). Busy reads set for a number
// of polls after a start (for ever when stuck). The PHY of the preset sits at
// its address: clause-45 PHYs with their identifier in MMD 1 registers 2/3
// and the reset bit 15 of MMD 4 register 0 (self-clearing after a number of
// reads, never when stuck; the 10GBASE-T PHY reports its start-up state in
// MMD 1 register 0xCC02), or a clause-22 copper PHY with the page register
// 22. Addresses without a PHY read 0xFFFF.
//
// Two-wire bus: the generation's I2C control register drives the clock and
// data lines (on ta05 and later only with bit-bang enable set and the
// output-disable bit clear; a set output-disable bit releases the line) and
// reads the sensed levels back. Slaves: the pluggable module's EEPROM at 0xA0
// and 0xA2, the thermal sensor at 0xF8 and the port expander at 0xE0 (byte
// registers behind a pointer byte), the retimer at 0xBE (the combined
// register protocol; a write frame is taken at the stop; the checksum byte
// of a read answer is 0xBA 0xDA 0xBD after a bad request). Bit 1 of the port
// expander's outputs, driven low, holds the retimer in reset; let go, it
// reads 0 at register 0x181 for a number of reads before 1 (its EEPROM
// loaded; 0x5001 bit 0 tells it loaded well).

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kMsca = 0x425C, kMsrwd = 0x4260;
constexpr uint32_t kBusy = 0x40000000;

uint32_t PhyId(TervoPhyKind kind) {
  switch (kind) {
    case TervoPhyKind::kTnx:
      return 0x00A19410;
    case TervoPhyKind::kGeneric10G:
      return 0x01540223;
    case TervoPhyKind::kTenGigT:
      return 0x01540240;
    case TervoPhyKind::kCopper1G:
      return 0x01410DD0;
    case TervoPhyKind::kNl:
      return 0x03429050;
    case TervoPhyKind::kUnknownCopper:
      return 0x12345670;
    case TervoPhyKind::kUnknownOther:
      return 0x12345680;
    case TervoPhyKind::kNone:
      break;
  }
  return 0xFFFFFFFF;
}

std::shared_ptr<Clause45Phy> MakeClause45(TervoAdapter& a) {
  auto phy = std::make_shared<Clause45Phy>();
  uint32_t id = PhyId(a.board.phy);
  phy->Set(1, 2, static_cast<uint16_t>(id >> 16));
  phy->Set(1, 3, static_cast<uint16_t>(id));
  if (a.board.phy == TervoPhyKind::kUnknownCopper) phy->Set(1, 11, 0x4);
  if (a.board.phy == TervoPhyKind::kTenGigT) phy->Set(1, 0xCC02, 0x1);
  TervoAdapter* self = &a;
  auto readsLeft = std::make_shared<uint32_t>(0);
  phy->writeHook = [self, readsLeft](unsigned mmd, uint16_t reg, uint16_t value) {
    if (mmd != 4 || reg != 0 || (value & 0x8000) == 0) return false;
    ++self->phyResets;
    *readsLeft = self->board.faults.phyResetReads;
    self->phy45->Set(4, 0, value);
    if (self->board.phy == TervoPhyKind::kTenGigT) self->phy45->Set(1, 0xCC02, 0);
    return true;
  };
  phy->readHook = [self, readsLeft](unsigned mmd, uint16_t reg, uint16_t* value) {
    bool control = mmd == 4 && reg == 0;
    bool startup = mmd == 1 && reg == 0xCC02 && self->board.phy == TervoPhyKind::kTenGigT;
    if (!control && !startup) return false;
    uint16_t held = self->phy45->Get(4, 0);
    if ((held & 0x8000) && !self->board.faults.phyResetNever) {
      if (*readsLeft != 0) {
        --*readsLeft;
      } else {
        self->phy45->Set(4, 0, held & 0x7FFF);
        if (self->board.phy == TervoPhyKind::kTenGigT) self->phy45->Set(1, 0xCC02, 0x1);
      }
    }
    *value = self->phy45->Get(mmd, reg);
    return true;
  };
  return phy;
}

// Byte registers behind a pointer byte (thermal sensor, port expander).
class ByteRegisterSlave : public I2cSlave {
 public:
  ByteRegisterSlave(uint8_t address, std::function<uint8_t(uint8_t)> read,
                    std::function<void(uint8_t, uint8_t)> write)
      : address_(address), read_(std::move(read)), write_(std::move(write)) {}
  bool Answers(uint8_t address) const override { return address == address_; }
  void Begin(uint8_t, bool read) override {
    if (!read) havePointer_ = false;
  }
  bool Write(uint8_t byte) override {
    if (!havePointer_) {
      pointer_ = byte;
      havePointer_ = true;
    } else {
      write_(pointer_++, byte);
    }
    return true;
  }
  uint8_t Read() override { return read_(pointer_++); }

 private:
  uint8_t address_;
  std::function<uint8_t(uint8_t)> read_;
  std::function<void(uint8_t, uint8_t)> write_;
  uint8_t pointer_ = 0;
  bool havePointer_ = false;
};

uint8_t OnesAdd(uint8_t a, uint8_t b) {
  uint16_t s = static_cast<uint16_t>(a + b);
  return static_cast<uint8_t>((s & 0xFF) + (s >> 8));
}

// The retimer: 16-bit registers in the combined protocol, a write frame
// taken at the stop that ends it.
class RetimerSlave : public I2cSlave {
 public:
  explicit RetimerSlave(TervoAdapter& a) : a_(a) {}
  bool Answers(uint8_t address) const override { return address == 0xBE; }
  void Begin(uint8_t, bool read) override {
    reading_ = read;
    next_ = 0;
    answer_.clear();
    if (!read) {
      in_.clear();
      return;
    }
    if (in_.size() != 3 || (in_[0] & 1) == 0) return;
    uint16_t reg = Register();
    bool good = static_cast<uint8_t>(~OnesAdd(in_[0], in_[1])) == in_[2] &&
                !a_.board.faults.retimerBadChecksum;
    if (!good) {
      answer_ = {0xBA, 0xDA, 0xBD};
      return;
    }
    uint16_t v = Value(reg);
    uint8_t high = static_cast<uint8_t>(v >> 8), low = static_cast<uint8_t>(v);
    answer_ = {high, low, static_cast<uint8_t>(~OnesAdd(high, low))};
  }
  bool Write(uint8_t byte) override {
    in_.push_back(byte);
    return true;
  }
  uint8_t Read() override { return next_ < answer_.size() ? answer_[next_++] : 0xFF; }
  void End() override {
    if (reading_ || in_.size() != 5 || (in_[0] & 1) != 0) return;
    uint8_t sum = OnesAdd(OnesAdd(OnesAdd(in_[0], in_[1]), in_[2]), in_[3]);
    if (static_cast<uint8_t>(~sum) != in_[4] || a_.board.faults.retimerBadChecksum) return;
    a_.retimerRegs[Register()] = static_cast<uint16_t>(in_[2] << 8 | in_[3]);
    in_.clear();
  }

 private:
  uint16_t Register() const { return static_cast<uint16_t>((in_[0] >> 1) << 8 | in_[1]); }
  uint16_t Value(uint16_t reg) {
    if (reg == 0x181) {
      if (loadReadsLeft != 0) {
        --loadReadsLeft;
        return 0;
      }
      return 1;
    }
    if (reg == 0x5001) return 1;
    return a_.retimerRegs[reg];
  }

 public:
  uint32_t loadReadsLeft = 0;

 private:
  TervoAdapter& a_;
  std::vector<uint8_t> in_;
  std::vector<uint8_t> answer_;
  size_t next_ = 0;
  bool reading_ = false;
};

}  // namespace

void InstallMdio(TervoAdapter& a) {
  if (a.board.phy == TervoPhyKind::kCopper1G) {
    a.phy22 = std::make_shared<Clause22Phy>(a.function->registers->clock(), PhyId(a.board.phy));
    a.phy22->pageRegister = 22;
    a.mdio.Attach(a.board.phyAddress, a.phy22);
  } else if (a.board.phy != TervoPhyKind::kNone) {
    a.phy45 = MakeClause45(a);
    a.mdio.Attach(a.board.phyAddress, a.phy45);
  }
  // The NVR registers of MMD 0x1E reach the PHY's flash; the rest stays the
  // PHY's.
  if (a.phy45 && !a.board.phyFlashPart.empty()) {
    a.phyNvr = std::make_shared<NvrPhy>(a.function->registers->clock(),
                                        SpiNorPreset(a.board.phyFlashPart));
    auto isNvr = [](unsigned mmd, uint16_t reg) {
      return mmd == 0x1E && ((reg >= 0x100 && reg <= 0x105) || (reg >= 0xC450 && reg <= 0xC452));
    };
    TervoAdapter* nvrOwner = &a;
    auto read = a.phy45->readHook;
    auto write = a.phy45->writeHook;
    a.phy45->readHook = [nvrOwner, read, isNvr](unsigned mmd, uint16_t reg, uint16_t* value) {
      if (isNvr(mmd, reg)) return nvrOwner->phyNvr->Read45(mmd, reg, value);
      return read ? read(mmd, reg, value) : false;
    };
    a.phy45->writeHook = [nvrOwner, write, isNvr](unsigned mmd, uint16_t reg, uint16_t value) {
      if (isNvr(mmd, reg)) return nvrOwner->phyNvr->Write45(mmd, reg, value);
      return write ? write(mmd, reg, value) : false;
    };
  }
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  auto pollsLeft = std::make_shared<uint32_t>(0);
  r.OnWrite(kMsca, [self, pollsLeft](uint32_t v) {
    self->Set(kMsca, v);
    if ((v & kBusy) == 0) return;
    *pollsLeft = self->board.faults.mdioBusyPolls;
    unsigned frame = (v >> 28) & 3, op = (v >> 26) & 3, phy = (v >> 21) & 0x1F;
    unsigned dev = (v >> 16) & 0x1F;
    uint16_t data = static_cast<uint16_t>(self->Get(kMsrwd));
    uint16_t value = 0xFFFF;
    if (frame == 0) {
      if (op == 0) {
        self->mdio.Address45(phy, dev, static_cast<uint16_t>(v));
      } else if (op == 1) {
        self->mdio.Write45(phy, dev, data);
      } else {
        self->mdio.Read45(phy, dev, &value, op == 2);
        self->Set(kMsrwd, (self->Get(kMsrwd) & 0xFFFF) | static_cast<uint32_t>(value) << 16);
      }
    } else if (frame == 1) {
      if (op == 1) {
        self->mdio.Write22(phy, dev, data);
      } else if (op == 2) {
        self->mdio.Read22(phy, dev, &value);
        self->Set(kMsrwd, (self->Get(kMsrwd) & 0xFFFF) | static_cast<uint32_t>(value) << 16);
      }
    }
  });
  r.OnRead(kMsca, [self, pollsLeft]() {
    uint32_t v = self->Get(kMsca);
    if ((v & kBusy) == 0 || self->board.faults.mdioStuck) return v;
    if (*pollsLeft != 0) {
      --*pollsLeft;
      return v;
    }
    v &= ~kBusy;
    self->Set(kMsca, v);
    return v;
  });
}

void InstallI2c(TervoAdapter& a) {
  a.i2c = std::make_unique<I2cBus>(a.function->registers->clock());
  for (uint8_t address : a.board.faults.i2cNoAck) a.i2c->noAck.insert(address);
  a.i2c->dataStuckLow = a.board.faults.i2cDataStuckLow;
  a.module = std::make_shared<SfpEeprom>();
  a.module->present = a.board.module.present;
  for (size_t i = 0; i < a.board.module.bytes.size() && i < 512; ++i)
    a.module->bytes[i] = a.board.module.bytes[i];
  a.i2c->Attach(a.module);
  TervoAdapter* self = &a;
  if (a.board.thermalSensor) {
    a.i2c->Attach(std::make_shared<ByteRegisterSlave>(
        0xF8, [self](uint8_t reg) { return self->thermal[reg]; },
        [self](uint8_t reg, uint8_t v) { self->thermal[reg] = v; }));
  }
  if (a.board.retimer) {
    auto retimer = std::make_shared<RetimerSlave>(a);
    a.retimerRegs[2] = 0x5AA5;
    a.i2c->Attach(retimer);
    RetimerSlave* slave = retimer.get();
    // Port expander: register 1 the outputs, register 3 the directions (a
    // set bit is an input; both start all ones). Bit 1 driven low resets
    // the retimer, which loads its EEPROM once the bit is let high again.
    a.expander[1] = 0xFF;
    a.expander[3] = 0xFF;
    a.i2c->Attach(std::make_shared<ByteRegisterSlave>(
        0xE0, [self](uint8_t reg) { return self->expander[reg & 3]; },
        [self, slave](uint8_t reg, uint8_t v) {
          self->expander[reg & 3] = v;
          bool low = (self->expander[3] & 0x2) == 0 && (self->expander[1] & 0x2) == 0;
          if (low && !self->retimerInReset) {
            self->retimerInReset = true;
            ++self->retimerResets;
            self->retimerRegs[2] = 0;
          } else if (!low && self->retimerInReset) {
            self->retimerInReset = false;
            slave->loadReadsLeft = self->board.faults.retimerLoadReads;
          }
        }));
  }

  const TervoRegisterMap& m = *a.map;
  uint32_t ctl = m.i2cctl;
  TervoRegisterBlock& r = *a.block;
  r.Set(ctl, m.clkOut | m.dataOut | m.clkOeN | m.dataOeN);
  r.OnWrite(ctl, [self, ctl](uint32_t v) {
    const TervoRegisterMap& map = *self->map;
    self->Set(ctl, v & ~(map.clkIn | map.dataIn));
    bool driving = map.bbEn == 0 || (v & map.bbEn) != 0;
    bool clock = true, data = true;
    if (driving) {
      clock = (map.clkOeN != 0 && (v & map.clkOeN)) || (v & map.clkOut) != 0;
      data = (map.dataOeN != 0 && (v & map.dataOeN)) || (v & map.dataOut) != 0;
    }
    self->i2c->SetMaster(clock, data);
  });
  r.OnRead(ctl, [self, ctl]() {
    const TervoRegisterMap& map = *self->map;
    uint32_t v = self->Get(ctl);
    if (self->i2c->Clock()) v |= map.clkIn;
    if (self->i2c->Data()) v |= map.dataIn;
    return v;
  });
}

}  // namespace emu
