// The EEPROM roads of the Tervo model and the semaphores in front of them.
//
// EEC (the generation's EEPROM/flash control register): bits 0-3 the SPI
// EEPROM's clock, chip select (set: deselected), data in and data out; bit 6
// the request and bit 7 the grant (after a number of polls, or never); bit 8
// EEPROM present, bit 10 16-bit addressing, bits 14:11 the size exponent
// (words = 1 << (exponent + 6)). The lines reach the part only while the
// grant is given. On ta04 bit 23 asks for a flash update, which commits the
// word store to its flash copy; bit 26 reads set while no update is running,
// and clears for a number of polls while one is (for ever when stuck).
//
// EERD 0x10014 / EEWR 0x10018: bit 0 starts a read or write of the word in
// bits 15:2 (data in bits 31:16); bit 1 reads set while idle and once the
// access is done, a number of reads after the start (never when stuck).
//
// SWSM: bit 0 is taken by the read that finds it clear (a second driver may
// hold it for a number of reads or for ever); bit 1 is set by a write and
// reads back (unless stuck). Writing 0 to either gives it back.
// SW/FW sync: the bits software sets, the bits the firmware holds (for a
// number of attempts or for ever: one attempt per critical section in which
// the library looks at the register), the bits another driver holds; a write
// that clears a holder's bit takes it from the holder. From ta04 on bit 31 is
// the register semaphore, taken by the read that finds it clear.

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kSk = 0x1, kCs = 0x2, kDi = 0x4, kDo = 0x8;
constexpr uint32_t kReq = 0x40, kGnt = 0x80, kPres = 0x100, kAddr16 = 0x400;
constexpr uint32_t kFlashUpdate = 0x800000, kFlashDone = 0x4000000;
constexpr uint32_t kEerd = 0x10014, kEewr = 0x10018;
constexpr uint32_t kRegisterSemaphore = 0x80000000;

uint32_t SizeExponent(uint32_t words) {
  uint32_t exponent = 0;
  while ((64u << exponent) < words && exponent < 15) ++exponent;
  return exponent;
}

bool Listed(const std::vector<uint32_t>& words, uint32_t word) {
  for (uint32_t w : words)
    if (w == word) return true;
  return false;
}

uint32_t ReadWordRegister(TervoAdapter::WordRegister& r, bool never) {
  uint32_t v = (r.address & 0x3FFF) << 2 | static_cast<uint32_t>(r.data) << 16;
  if (r.running) {
    if (never) return v;
    if (r.pollsLeft != 0) {
      --r.pollsLeft;
      return v;
    }
    r.running = false;
  }
  return v | 0x2;
}

}  // namespace

void InstallNvm(TervoAdapter& a) {
  const TervoBoard& board = a.board;
  a.eeprom = std::make_unique<EepromWords>(board.eepromWords, 0xFFFF);
  for (size_t i = 0; i < board.image.size() && i < a.eeprom->words.size(); ++i)
    a.eeprom->words[i] = board.image[i];
  a.flashCopy = a.eeprom->words;
  a.spi = std::make_unique<SpiEeprom>(a.function->registers->clock(), *a.eeprom,
                                      board.eepromAddressBits, board.eepromPageWords * 2);
  a.spi->writeNs = 1000000;
  a.eepromGrant.grantAfterPolls = board.faults.eepromGrantAfterPolls;
  a.eepromGrant.neverGrant = board.faults.eepromGrantNever;

  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  uint32_t eec = a.map->eec;
  r.Set(eec, kCs);
  r.OnWrite(eec, [self, eec](uint32_t v) {
    self->eepromGrant.SetRequest((v & kReq) != 0);
    if (self->eepromGrant.Granted())
      self->spi->SetLines((v & kCs) != 0, (v & kSk) != 0, (v & kDi) != 0);
    if ((v & kFlashUpdate) && self->board.generation == TervoGeneration::kTa04 &&
        !self->flashUpdating) {
      self->flashUpdating = true;
      self->flashUpdatePolls = self->board.faults.flashUpdateAfterPolls;
    }
    // Bits 5:4 are the flash write control: 10 lets the window program.
    if (self->flashWindow) self->flashWindow->writeEnabled = (v & 0x30) == 0x20;
    self->block->Set(eec, v & (kSk | kCs | kDi | kReq | 0x30u));
  });
  r.OnRead(eec, [self, eec]() {
    uint32_t v = self->block->Get(eec);
    const TervoBoard& s = self->board;
    if ((v & kReq) && self->eepromGrant.Poll()) v |= kGnt;
    if (self->eepromGrant.Granted() && self->spi->DataOut()) v |= kDo;
    if (s.eepromPresent) v |= kPres;
    if (s.eepromAddressBits > 8) v |= kAddr16;
    v |= SizeExponent(s.eepromWords) << 11;
    if (self->flashUpdating && !s.faults.flashUpdateNever) {
      if (self->flashUpdatePolls != 0) {
        --self->flashUpdatePolls;
      } else {
        self->flashUpdating = false;
        self->flashCopy = self->eeprom->words;
        ++self->flashUpdates;
      }
    }
    if (!self->flashUpdating) v |= kFlashDone;
    return v;
  });

  r.OnWrite(kEerd, [self](uint32_t v) {
    if ((v & 0x1) == 0) return;
    TervoAdapter::WordRegister& w = self->eerd;
    w.address = (v >> 2) & 0x3FFF;
    w.data = self->eeprom->Read(w.address);
    w.running = true;
    w.pollsLeft = self->board.faults.eerdDoneAfterPolls;
    w.refused = Listed(self->board.faults.eepromReadRefused, w.address);
    ++w.started;
  });
  r.OnRead(kEerd, [self]() {
    const TervoFaults& f = self->board.faults;
    return ReadWordRegister(self->eerd, f.eerdDoneNever || self->eerd.refused);
  });
  r.OnWrite(kEewr, [self](uint32_t v) {
    if ((v & 0x1) == 0) return;
    TervoAdapter::WordRegister& w = self->eewr;
    w.address = (v >> 2) & 0x3FFF;
    w.data = static_cast<uint16_t>(v >> 16);
    w.refused = Listed(self->board.faults.eepromWriteRefused, w.address);
    if (!self->board.faults.eerdDoneNever && !w.refused) self->eeprom->Write(w.address, w.data);
    w.running = true;
    w.pollsLeft = self->board.faults.eerdDoneAfterPolls;
    ++w.started;
  });
  r.OnRead(kEewr, [self]() {
    const TervoFaults& f = self->board.faults;
    return ReadWordRegister(self->eewr, f.eerdDoneNever || self->eewr.refused);
  });
}

void InstallSemaphores(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  a.swsmOtherReads = a.board.faults.swsmHeldReads;
  a.firmwareBits = a.board.faults.firmwareHeld;
  a.otherBits = a.board.faults.otherSoftwareHeld;
  bool late = a.board.generation >= TervoGeneration::kTa04;
  // One attempt per critical section: the first look at the register after
  // the semaphore in front of it was taken.
  auto counted = std::make_shared<bool>(false);

  uint32_t swsm = a.map->swsm;
  r.OnRead(swsm, [self, counted, late]() {
    uint32_t v = (self->smbiHeld ? 0x1u : 0u) | (self->swesmbiHeld ? 0x2u : 0u);
    if (self->swsmOtherReads != 0) {
      if (self->swsmOtherReads > 0) --self->swsmOtherReads;
      return v | 0x1u;
    }
    if (!self->smbiHeld) {
      self->smbiHeld = true;
      if (!late) *counted = false;
    }
    return v;
  });
  r.OnWrite(swsm, [self, counted, late](uint32_t v) {
    if ((v & 0x1) == 0) self->smbiHeld = false;
    bool wasHeld = self->swesmbiHeld;
    self->swesmbiHeld = (v & 0x2) != 0 && !self->board.faults.swesmbiStuck;
    if (!late && self->swesmbiHeld && !wasHeld) *counted = false;
  });

  uint32_t sync = a.map->swFwSync;
  r.OnRead(sync, [self, counted, late]() {
    uint32_t v = self->swFwSoftware | self->otherBits | self->firmwareBits;
    bool inSection = late ? self->registerSemaphore : self->swesmbiHeld;
    if (self->firmwareBits != 0 && inSection && !*counted) {
      *counted = true;
      ++self->firmwareAttempts;
      int64_t limit = self->board.faults.firmwareHeldAttempts;
      if (limit >= 0 && self->firmwareAttempts >= static_cast<uint64_t>(limit))
        self->firmwareBits = 0;
    }
    if (!late) return v;
    if (self->board.faults.registerSemaphoreHeld || self->registerSemaphore)
      return v | kRegisterSemaphore;
    self->registerSemaphore = true;
    *counted = false;
    return v;
  });
  r.OnWrite(sync, [self, late](uint32_t v) {
    self->firmwareBits &= v;
    self->otherBits &= v;
    self->swFwSoftware = v & ~(self->firmwareBits | self->otherBits) & ~kRegisterSemaphore;
    if (late && (v & kRegisterSemaphore) == 0) self->registerSemaphore = false;
  });
}

}  // namespace emu
