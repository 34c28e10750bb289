/*
 * Models a serial NOR flash one byte at a time. Select clears the state of the previous command,
 * Receive collects opcode, address and data and returns the answer byte NextOut picks, and
 * Deselect runs Execute once and logs the result. Erases and programs thus change the array only
 * when the command ends, and then keep the part busy on the virtual clock. The SpiNorPart given at
 * construction, a preset or a generic one, decides which erases and identification answers exist
 * and which of three command styles applies.
 */
#include "emulator/nic/common/spi_nor_flash.h"

#include <cstddef>
#include <map>

namespace emu {

namespace {

bool IsReadOpcode(uint8_t op) { return op == 0x03 || op == 0x0B; }

}  // namespace

SpiNorFlash::SpiNorFlash(const VirtualClock& clock, SpiNorPart conf)
    : array(conf.size), status(conf.statusAtPowerOn), clock_(clock), spec_(std::move(conf)) {}

SpiNorFlash::SpiNorFlash(const VirtualClock& clock, SpiNorPart conf,
                         const std::vector<uint8_t>& image)
    : array(0), status(conf.statusAtPowerOn), clock_(clock), spec_(std::move(conf)) {
  // A longer image is cut to the part's size and a shorter one is padded with 0xFF, the erased
  // state.
  const size_t size = spec_.size;
  if (image.size() >= size) {
    array.bytes.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
  } else {
    array.bytes.reserve(size);
    array.bytes.assign(image.begin(), image.end());
    array.bytes.resize(size, 0xFF);
  }
}

bool SpiNorFlash::Busy() const { return faults.busyForever || clock_.NowNs() < busyUntilNs_; }

uint8_t SpiNorFlash::Status() const {
  uint8_t error = eraseError_ ? 0x20 : 0;
  // The ready sense is reversed between kinds: a page-buffer part sets bit 7 when it is ready, the
  // others set bit 0 while they are busy. An idle page-buffer part in 256-byte mode without an
  // erase error reads 0x81.
  if (spec_.kind == SpiNorKind::kPageBuffer) {
    return static_cast<uint8_t>((Busy() ? 0 : 0x80) | error | (pageMode256 ? 1 : 0));
  }
  return static_cast<uint8_t>((status & ~0x03) | error | (writeEnabled ? 0x02 : 0) |
                              (Busy() ? 0x01 : 0));
}

void SpiNorFlash::PowerCycle() {
  // The 0x3D command only records the wish for 256-byte pages; it takes effect here, at the next
  // power cycle.
  if (pendingPageMode256_) pageMode256 = true;
  writeEnabled = false;
  autoIncrement_ = false;
  statusWriteArmed_ = false;
  busyUntilNs_ = 0;
  status = spec_.statusAtPowerOn;
}

size_t SpiNorFlash::Count(uint8_t opcode) const {
  // Entries already trimmed from the log are tallied in dropped_, so the count stays right after a
  // trim.
  size_t n = static_cast<size_t>(dropped_[opcode]);
  for (const SpiNorCommand& c : log) n += c.opcode == opcode ? 1 : 0;
  return n;
}

const SpiNorErase* SpiNorFlash::FindErase(uint8_t opcode) const {
  for (const SpiNorErase& e : spec_.erases) {
    if (e.opcode == opcode) return &e;
  }
  return nullptr;
}

bool SpiNorFlash::ProgramAllowed() const {
  // Protection is all or nothing: one set bit under protectMask blocks programs and erases of the
  // whole array, whatever the address.
  return writeEnabled && (status & spec_.protectMask) == 0;
}

void SpiNorFlash::StartBusy(uint64_t ns) { busyUntilNs_ = clock_.NowNs() + ns; }

unsigned SpiNorFlash::AddressBytes() const {
  switch (opcode_) {
    case 0x03:
    case 0x0B:
    case 0x90:
    case 0xAB:
      return 3;
    case 0x02:
      return 3;
    case 0x82:
      return spec_.kind == SpiNorKind::kPageBuffer ? 3 : 0;
    case 0xAD:
    case 0xAF:
      // The first command of an auto-increment run carries an address; later ones carry data right
      // after the opcode, because the part keeps the address itself.
      return spec_.kind == SpiNorKind::kAutoIncrement && !autoIncrement_ ? 3 : 0;
    default: {
      const SpiNorErase* e = FindErase(opcode_);
      // An erase with unit 0 covers the whole chip and so takes no address.
      return e != nullptr && e->unit != 0 && spec_.kind != SpiNorKind::kPageBuffer ? 3 : 0;
    }
  }
}

void SpiNorFlash::Select() {
  selected_ = true;
  driving_ = false;
  ignored_ = false;
  opcode_ = 0;
  received_ = 0;
  address_ = 0;
  readAddress_ = 0;
  outIndex_ = 0;
  readBytes_ = 0;
  data_.clear();
  exchangeOut_ = 0xFF;
}

uint8_t SpiNorFlash::Receive(uint8_t in) {
  unsigned n = received_++;
  if (!spec_.present) return 0xFF;
  if (n == 0) {
    opcode_ = in;
    // Status stays readable while the part is busy, so that a host can poll for completion; any
    // other opcode is ignored until Deselect.
    bool statusRead = opcode_ == (spec_.kind == SpiNorKind::kPageBuffer ? 0xD7 : 0x05);
    ignored_ = Busy() && !statusRead;
    // Inside an auto-increment run the part takes only a status read, 0x04 to end the run, or the
    // next 0xAD or 0xAF.
    if (autoIncrement_ && !statusRead && opcode_ != 0x04 && opcode_ != 0xAD && opcode_ != 0xAF) {
      ignored_ = true;
    }
    return NextOut();
  }
  if (ignored_) return 0xFF;
  unsigned addressBytes = AddressBytes();
  if (n <= addressBytes) {
    address_ = address_ << 8 | in;
    // The last address byte already returns the first data byte of a 0x03 read, so the read
    // address must be ready before NextOut runs.
    if (n == addressBytes) readAddress_ = address_ % array.Size();
    return n == addressBytes ? NextOut() : 0xFF;
  }
  // 0x0B has one dummy byte after its address: bytes 1 to 3 return 0xFF, and byte 4, the dummy,
  // returns the first data byte.
  unsigned dummy = opcode_ == 0x0B ? 1 : 0;
  if (n <= addressBytes + dummy) return NextOut();
  bool answering = IsReadOpcode(opcode_) || opcode_ == 0x9F || opcode_ == 0x05 || opcode_ == 0xD7 ||
                   opcode_ == 0x90 || opcode_ == 0xAB || opcode_ == 0x15;
  // Bytes clocked in during an answer are only filler; the others are kept for Execute.
  if (!answering) data_.push_back(in);
  return NextOut();
}

uint8_t SpiNorFlash::NextOut() {
  // Identification answers repeat for as long as the master clocks. For 0x90 the lowest address
  // bit picks the first byte: with the id 0xBF 0x41, address 1 gives 0x41, 0xBF, 0x41.
  auto repeat = [this](const std::vector<uint8_t>& id, unsigned start) -> uint8_t {
    if (id.empty()) return 0xFF;
    driving_ = true;
    ++readBytes_;
    return id[(start + outIndex_++) % id.size()];
  };
  unsigned after = received_ - 1;  // bytes after the opcode
  switch (opcode_) {
    case 0x9F:
      if (!spec_.answersJedec) return 0xFF;
      driving_ = true;
      ++readBytes_;
      return outIndex_ < 3 ? spec_.jedec[outIndex_++] : 0xFF;
    case 0x05:
      if (spec_.kind == SpiNorKind::kPageBuffer) return 0xFF;
      driving_ = true;
      ++readBytes_;
      return Status();
    case 0xD7:
      if (spec_.kind != SpiNorKind::kPageBuffer) return 0xFF;
      driving_ = true;
      ++readBytes_;
      return Status();
    case 0x15:
      return repeat(spec_.id15, 0);
    case 0x90:
      return after >= 3 ? repeat(spec_.id90, address_ & 1) : 0xFF;
    case 0xAB:
      return after >= 3 ? repeat(spec_.idAB, 0) : 0xFF;
    case 0x03:
    case 0x0B:
      if (after < 3u + (opcode_ == 0x0B ? 1u : 0u)) return 0xFF;
      driving_ = true;
      ++readBytes_;
      {
        uint8_t b = array.Read(readAddress_);
        readAddress_ = (readAddress_ + 1) % array.Size();
        return b;
      }
    default:
      return 0xFF;
  }
}

uint8_t SpiNorFlash::Exchange(uint8_t in) {
  // Each answer comes out one exchange late, as on the wire: in a status read, the exchange that
  // sends 0x05 returns 0xFF and the following one returns the status.
  uint8_t out = exchangeOut_;
  exchangeOut_ = Receive(in);
  return out;
}

void SpiNorFlash::Deselect() {
  if (!selected_) return;
  selected_ = false;
  driving_ = false;
  // A select without a full opcode byte leaves no log entry.
  if (!spec_.present || received_ == 0) return;
  SpiNorCommand c;
  c.opcode = opcode_;
  c.address = address_;
  c.atNs = clock_.NowNs();
  c.length = static_cast<uint32_t>(readBytes_ + data_.size());
  // Execute may replace the logged address, with the running address of an auto-increment run or 0
  // for a chip erase, so c must be filled in before the call.
  c.accepted = !ignored_ && Execute(&c);
  // Arming lasts for one command: whatever follows 0x50 is judged with the flag set and then
  // clears it, unless it is another accepted 0x50.
  statusWriteArmed_ = c.accepted && opcode_ == 0x50;
  if (log.size() >= kLogKeep) {
    // The older half goes, counted by opcode.
    const size_t drop = kLogKeep / 2;
    for (size_t i = 0; i < drop; ++i) ++dropped_[log[i].opcode];
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(drop));
    logDropped += drop;
  }
  log.push_back(c);
}

bool SpiNorFlash::Execute(SpiNorCommand* c) {
  const bool buffer = spec_.kind == SpiNorKind::kPageBuffer;
  const uint32_t size = array.Size();
  switch (opcode_) {
    case 0x03:
    case 0x0B:
    case 0x9F:
    case 0x90:
    case 0xAB:
    case 0x15:
      return true;
    case 0x05:
      return !buffer;
    case 0xD7:
      if (buffer) return true;
      break;  // an erase opcode on other parts
    case 0x06:
      if (buffer) return false;
      writeEnabled = true;
      return true;
    case 0x04:
      if (buffer) return false;
      writeEnabled = false;
      autoIncrement_ = false;
      return true;
    case 0x50:
      return spec_.kind == SpiNorKind::kAutoIncrement;
    case 0x01: {
      if (buffer) return false;
      // Auto-increment parts want 0x50 just before a status write; the others want the write
      // enable latch.
      bool allowed = spec_.kind == SpiNorKind::kAutoIncrement ? statusWriteArmed_ : writeEnabled;
      if (!allowed || data_.empty()) return false;
      // Bits outside writableStatus keep their value: with a mask of 0x3C, writing 0xFF over 0x00
      // gives 0x3C.
      status = static_cast<uint8_t>((status & ~spec_.writableStatus) |
                                    (data_[0] & spec_.writableStatus));
      writeEnabled = false;
      StartBusy(spec_.timing.statusWriteNs);
      return true;
    }
    case 0x02: {
      // Four received bytes are the opcode and a full address. A refused program clears the latch
      // too, so the host must send 0x06 again before a retry.
      if (buffer || received_ < 4 || !ProgramAllowed()) {
        writeEnabled = false;
        return false;
      }
      // The page buffer wraps: later bytes replace earlier ones at the same spot.
      uint32_t page = spec_.pageSize;
      uint32_t base = address_ % size / page * page;
      std::map<uint32_t, uint8_t> cells;
      for (size_t i = 0; i < data_.size(); ++i) {
        // With 256-byte pages, four bytes sent to 0x1FE go to 0x1FE, 0x1FF, 0x100 and 0x101.
        cells[base + (address_ % page + i) % page] = data_[i];
      }
      for (const auto& [a, v] : cells) array.Program(a, v);
      writeEnabled = false;
      StartBusy(spec_.timing.pageProgramNs);
      return true;
    }
    case 0xAD:
    case 0xAF: {
      if (spec_.kind != SpiNorKind::kAutoIncrement) return false;
      uint32_t unit = opcode_ == 0xAD ? 2 : 1;
      // Latch and protection are checked only when a run starts. The latch then stays set until
      // 0x04 ends the run, so later commands need no new 0x06.
      if (!autoIncrement_) {
        if (received_ < 4 || !ProgramAllowed()) {
          writeEnabled = false;
          return false;
        }
        autoIncrement_ = true;
        // Word programming starts on an even address: 0x1235 becomes 0x1234.
        autoAddress_ = address_ % size / unit * unit;
      }
      c->address = autoAddress_;
      // One word (or byte) per command; further bytes are not taken.
      for (uint32_t i = 0; i < unit && i < data_.size(); ++i) {
        array.Program(autoAddress_ + i, data_[i]);
      }
      autoAddress_ = (autoAddress_ + unit) % size;
      StartBusy(spec_.timing.autoIncrementNs);
      return true;
    }
    case 0x82: {
      if (!buffer || received_ < 4) return false;
      // This command erases its 256-byte page before programming it, so bytes the host does not
      // send end up as 0xFF. It needs no write enable latch, and data past the page's end wraps to
      // its start.
      uint32_t base = address_ % size / 256 * 256;
      for (uint32_t i = 0; i < 256; ++i) array.bytes[(base + i) % size] = 0xFF;
      for (size_t i = 0; i < data_.size(); ++i) {
        array.Program(base + (address_ % 256 + i) % 256, data_[i]);
      }
      StartBusy(spec_.timing.pageProgramNs);
      return true;
    }
    case 0x3D:
      // The opcode counts only with exactly these three bytes after it; a missing or extra byte
      // refuses the command.
      if (!buffer || data_ != std::vector<uint8_t>{0x2A, 0x80, 0xA6}) return false;
      pendingPageMode256_ = true;
      StartBusy(spec_.timing.statusWriteNs);
      return true;
    default:
      break;
  }
  // Opcodes not handled above are looked up in the part's own erase table, so the same opcode can
  // erase different units on different parts.
  const SpiNorErase* erase = FindErase(opcode_);
  if (erase == nullptr) return false;
  if (buffer) {
    if (erase->unit != 0 || data_ != std::vector<uint8_t>{0x94, 0x80, 0x9A}) return false;
  } else {
    // The check must come before the latch is cleared, since ProgramAllowed reads it. A block
    // erase also needs its full address, a chip erase only the opcode.
    bool allowed = ProgramAllowed() && (erase->unit == 0 || received_ >= 4);
    writeEnabled = false;
    if (!allowed) return false;
  }
  if (erase->unit == 0) {
    c->address = 0;
    array.Erase(0, size);
    StartBusy(spec_.timing.chipEraseNs);
  } else {
    // Any address inside a block selects it: with a unit of 0x1000, 0x12345 erases from 0x12000.
    uint32_t start = address_ % size / erase->unit * erase->unit;
    array.Erase(start, erase->unit);
    StartBusy(erase->unit <= 0x1000 ? spec_.timing.smallEraseNs : spec_.timing.largeEraseNs);
  }
  // The error bit follows the latest erase that ran. The array is erased even with the fault set,
  // and programs and PowerCycle leave the bit alone.
  eraseError_ = faults.eraseError;
  return true;
}

namespace {

// Fills in what differs between parts and leaves the rest at the SpiNorPart defaults. An erase
// entry is an opcode and its unit in bytes, 0 meaning the whole chip.
SpiNorPart Part(const char* key, uint32_t size, uint8_t m, uint8_t t, uint8_t cap,
                std::vector<SpiNorErase> erases) {
  SpiNorPart s;
  s.key = key;
  s.size = size;
  s.jedec[0] = m;
  s.jedec[1] = t;
  s.jedec[2] = cap;
  s.erases = std::move(erases);
  return s;
}

std::vector<SpiNorPart> BuildPresets() {
  std::vector<SpiNorPart> v;
  // The refinement family 0x20 0x20: 128 KB, 1 MB and 16 MB parts.
  v.push_back(Part("202011", 0x20000, 0x20, 0x20, 0x11, {{0xD8, 0x8000}, {0xC7, 0}}));
  v.push_back(Part("202014", 0x100000, 0x20, 0x20, 0x14, {{0xD8, 0x10000}, {0xC7, 0}}));
  v.push_back(Part("202018", 0x1000000, 0x20, 0x20, 0x18, {{0xD8, 0x10000}, {0xC7, 0}}));
  // The refinement family 0x20 0x80; the 1 MB part has no chip erase.
  v.push_back(Part("208015", 0x200000, 0x20, 0x80, 0x15,
                   {{0xDB, 0x100}, {0x20, 0x1000}, {0xD8, 0x10000}, {0xC7, 0}}));
  v.push_back(
      Part("208014", 0x100000, 0x20, 0x80, 0x14, {{0xDB, 0x100}, {0x20, 0x1000}, {0xD8, 0x10000}}));
  // A family row sized from its capacity byte in 128 KB units.
  v.push_back(Part("1f6604", 0x80000, 0x1F, 0x66, 0x04, {{0xD7, 0x1000}, {0xC7, 0}}));
  // A family row sized by a power of two, protected at power-on.
  SpiNorPart mx = Part("c22016", 0x400000, 0xC2, 0x20, 0x16,
                       {{0x20, 0x1000}, {0xD8, 0x10000}, {0xC7, 0}, {0x60, 0}});
  mx.statusAtPowerOn = 0x1C;
  v.push_back(mx);
  v.push_back(
      Part("ef4015", 0x200000, 0xEF, 0x40, 0x15, {{0x20, 0x1000}, {0xD8, 0x10000}, {0xC7, 0}}));
  // Auto-address-increment parts: word programming (its JEDEC answer is not
  // in the chip table, its 0x90 answer is) and byte programming (legacy
  // commands only). Their real block is 64 KB and they come up protected.
  SpiNorPart word = Part("bf2541", 0x200000, 0xBF, 0x25, 0x41,
                         {{0x20, 0x1000}, {0x52, 0x8000}, {0xD8, 0x10000}, {0xC7, 0}, {0x60, 0}});
  word.kind = SpiNorKind::kAutoIncrement;
  word.id90 = {0xBF, 0x41};
  word.idAB = {0x41};
  // 0x1C and the mask 0x3C share bits, so programs and erases are refused until a status write
  // clears them.
  word.statusAtPowerOn = 0x1C;
  word.protectMask = 0x3C;
  v.push_back(word);
  SpiNorPart byte =
      Part("bf80", 0x100000, 0xFF, 0xFF, 0xFF, {{0x20, 0x1000}, {0x52, 0x8000}, {0x60, 0}});
  byte.kind = SpiNorKind::kAutoIncrement;
  // 0x9F then leaves data-out undriven, and a host has to identify the part by 0x90.
  byte.answersJedec = false;
  byte.id90 = {0xBF, 0x80};
  byte.statusAtPowerOn = 0x1C;
  byte.protectMask = 0x3C;
  v.push_back(byte);
  // Legacy-only parts: one found by 0x90 (no chip erase), one by 0x15.
  SpiNorPart legacy90 = Part("9d7c", 0x20000, 0xFF, 0xFF, 0xFF, {{0xD7, 0x1000}, {0xD8, 0x8000}});
  legacy90.answersJedec = false;
  legacy90.id90 = {0x9D, 0x7C};
  v.push_back(legacy90);
  SpiNorPart legacy15 = Part("1f65", 0x10000, 0xFF, 0xFF, 0xFF, {{0x52, 0x8000}, {0x62, 0}});
  legacy15.answersJedec = false;
  legacy15.id15 = {0x1F, 0x65};
  v.push_back(legacy15);
  // The buffer kind, device id 0x2400.
  SpiNorPart buffer = Part("1f2400", 0x80000, 0x1F, 0x24, 0x00, {{0xC7, 0}});
  // This kind reports status on 0xD7 instead of 0x05, and its 0xC7 erase runs only when followed
  // by 0x94 0x80 0x9A.
  buffer.kind = SpiNorKind::kPageBuffer;
  v.push_back(buffer);
  // This entry must stay last, because SpiNorPreset returns the last one for an unknown key.
  SpiNorPart absent = Part("absent", 0x10000, 0xFF, 0xFF, 0xFF, {});
  absent.present = false;
  v.push_back(absent);
  return v;
}

const std::vector<SpiNorPart>& Presets() {
  // Built once, on first use, and kept for the life of the program.
  static const std::vector<SpiNorPart> presets = BuildPresets();
  return presets;
}

}  // namespace

SpiNorPart SpiNorPreset(const std::string& key, bool* found) {
  for (const SpiNorPart& s : Presets()) {
    if (s.key == key) {
      if (found != nullptr) *found = true;
      return s;
    }
  }
  // An unknown key is no error by itself: the caller gets the absent part, which answers 0xFF to
  // everything, and can tell the cases apart only through found, which may be null.
  if (found != nullptr) *found = false;
  return Presets().back();
}

SpiNorPart SpiNorGenericPart(uint8_t manufacturer, uint8_t type, uint8_t capacity, uint32_t size) {
  // The size is taken as given and not derived from the capacity byte, so the caller has to keep
  // the two consistent.
  return Part("generic", size, manufacturer, type, capacity,
              {{0x20, 0x1000}, {0xD8, 0x10000}, {0xC7, 0}});
}

std::vector<std::string> SpiNorPresetKeys() {
  std::vector<std::string> keys;
  for (const SpiNorPart& s : Presets()) keys.push_back(s.key);
  return keys;
}

}  // namespace emu
