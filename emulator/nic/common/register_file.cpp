/*
 * Routes accesses in a register space to the block that decodes the offset, and supplies two kinds
 * of block: plain bytes, and a bank of 32-bit registers with side effects. Read and Write charge
 * virtual time, log, and split 8-byte accesses; Access puts the faults in between; Dispatch finds
 * the block and hands it an offset relative to its base. Add gives a block a pointer back to its
 * file, through which a bank schedules the timed clearing of bits.
 */
#include "emulator/nic/common/register_file.h"

#include <algorithm>

namespace emu {

namespace {

// Width 4 is a case of its own because a shift by 32 is undefined; widths 1 and 2 give 0xFF and
// 0xFFFF.
uint32_t WidthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

}  // namespace

// ---------------------------------------------------------------------------
// The file

RegisterFile::RegisterFile(VirtualClock& clock, uint64_t size)
    : faults(clock), clock_(clock), size_(size) {}

RegisterFile::~RegisterFile() {
  // Blocks are shared and can outlive the file, so their pointer back to it must not dangle.
  for (Placed& placed : blocks_) placed.block->file_ = nullptr;
}

bool RegisterFile::Add(uint64_t base, uint64_t size, std::shared_ptr<RegisterBlock> block,
                       const std::string& name) {
  // Comparing size with the room left avoids base + size, which could wrap. A refused block is
  // left unattached.
  if (!block || size == 0 || base >= size_ || size > size_ - base) return false;
  for (const Placed& placed : blocks_) {
    // Ranges exclude their end, so a block at 0x100 of size 0x100 may be followed directly by one
    // at 0x200.
    if (base < placed.base + placed.size && placed.base < base + size) return false;
  }
  block->file_ = this;
  blocks_.push_back({base, size, std::move(block), name});
  // The binary search in At needs the blocks in order of base. A last_ that now points at another
  // block does no harm, since At checks the range before using it.
  std::sort(blocks_.begin(), blocks_.end(),
            [](const Placed& a, const Placed& b) { return a.base < b.base; });
  return true;
}

std::shared_ptr<RegisterBlock> RegisterFile::Find(const std::string& name) const {
  for (const Placed& placed : blocks_) {
    if (placed.name == name) return placed.block;
  }
  return nullptr;
}

const RegisterFile::Placed* RegisterFile::At(uint64_t offset) const {
  // A poll reads one register over and over: the last block found first.
  if (last_ < blocks_.size()) {
    const Placed& placed = blocks_[last_];
    if (offset >= placed.base && offset - placed.base < placed.size) return &placed;
  }
  // This finds the first block that starts beyond offset, so only the one before it can hold the
  // offset. With bases 0, 0x100 and 0x200, offset 0x180 leads to the block at 0x100, whose size is
  // then checked.
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                [](uint64_t value, const Placed& p) { return value < p.base; });
  if (after == blocks_.begin()) return nullptr;
  const Placed& placed = *(after - 1);
  if (offset - placed.base >= placed.size) return nullptr;
  last_ = static_cast<size_t>(after - 1 - blocks_.begin());
  return &placed;
}

uint32_t RegisterFile::Dispatch(uint64_t offset, uint32_t value, unsigned width, bool write) {
  const Placed* placed = At(offset);
  // An access running past its block's end is one no block decodes.
  if (placed == nullptr || width > placed->size - (offset - placed->base)) {
    // Reads that no block decodes give all ones in the access width, 0xFF for a byte; such writes
    // vanish.
    return write ? 0 : WidthMask(width);
  }
  uint64_t inBlock = offset - placed->base;
  if (write) {
    // The block may go away in a hook (a reset that rebuilds the file).
    std::shared_ptr<RegisterBlock> block = placed->block;
    block->Write(inBlock, value & WidthMask(width), width);
    return 0;
  }
  // A read (a poll, mostly) takes no reference: no read hook takes a block
  // out of the file.
  return placed->block->Read(inBlock, width) & WidthMask(width);
}

uint32_t RegisterFile::Access(uint64_t offset, uint32_t value, unsigned width, bool write) {
  // One test for the common case: no register of the file misbehaves.
  if (faults.empty()) return Dispatch(offset, value, width, write);
  if (write) return faults.WritePasses(offset, width) ? Dispatch(offset, value, width, true) : 0;
  return faults.Read(offset, width,
                     [this](uint64_t at, unsigned w) { return Dispatch(at, 0, w, false); });
}

uint64_t RegisterFile::Read(uint64_t offset, unsigned width) {
  ++readCount_;
  if (accessCostNs != 0) clock_.Advance(accessCostNs);
  uint64_t value;
  if (width == 8) {
    // The low half goes first, and each half finds its own block and meets its own faults, yet the
    // pair counts and logs as one access.
    value = Access(offset, 0, 4, false);
    value |= static_cast<uint64_t>(Access(offset + 4, 0, 4, false)) << 32;
  } else {
    value = Access(offset, 0, width, false);
  }
  if (logging) Log({offset, width, value, false, clock_.NowNs()});
  return value;
}

void RegisterFile::Write(uint64_t offset, uint64_t value, unsigned width) {
  ++writeCount_;
  if (accessCostNs != 0) clock_.Advance(accessCostNs);
  // Logged before it acts, so accesses made by a write hook follow it in the log.
  if (logging) Log({offset, width, value, true, clock_.NowNs()});
  if (width == 8) {
    Access(offset, static_cast<uint32_t>(value), 4, true);
    Access(offset + 4, static_cast<uint32_t>(value >> 32), 4, true);
  } else {
    Access(offset, static_cast<uint32_t>(value), width, true);
  }
}

void RegisterFile::Log(const RegisterAccess& access) {
  log.push_back(access);
  // The oldest half goes at once, so that each access is moved at most once
  // on average.
  size_t keep = logLimit > 0 ? logLimit : 1;
  // With a limit of 100 the log grows to 200 entries and is then cut to the newest 100; a limit of
  // 0 works as 1.
  if (log.size() >= 2 * keep) {
    size_t drop = log.size() - keep;
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(drop));
    logDropped += drop;
  }
}

void RegisterFile::Reset(const RegisterBlock* except) {
  // Blocks may reset others in turn; the list is copied first.
  std::vector<std::shared_ptr<RegisterBlock>> blocks;
  for (Placed& placed : blocks_) blocks.push_back(placed.block);
  for (auto& block : blocks) {
    if (block.get() != except) block->Reset();
  }
}

uint64_t RegisterFile::After(uint64_t delayUs, std::function<void()> fn) {
  // The timer holds only a weak reference, so a callback that comes due after the file is gone
  // does nothing.
  std::weak_ptr<int> alive = alive_;
  return clock_.After(delayUs * 1000, [alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

// Only entries still in the log count, and only with exactly this offset: an 8-byte access at 0x10
// is not found under 0x14.
size_t RegisterFile::Count(uint64_t offset, bool writes, bool reads) const {
  size_t n = 0;
  for (const RegisterAccess& access : log) {
    if (access.offset == offset && ((access.write && writes) || (!access.write && reads))) ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Plain bytes

MemoryBlock::MemoryBlock(size_t size, uint8_t resetByte)
    : bytes(size, resetByte), resetByte_(resetByte) {}

uint32_t MemoryBlock::Read(uint64_t offset, unsigned width) {
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    // Bytes past the end read 0xFF: four bytes at offset 2 of a 4-byte block have 0xFFFF in the
    // upper half. Writes past the end are dropped.
    uint8_t byte = offset + i < bytes.size() ? bytes[offset + i] : 0xFF;
    value |= static_cast<uint32_t>(byte) << (8 * i);
  }
  return value;
}

void MemoryBlock::Write(uint64_t offset, uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width && offset + i < bytes.size(); ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void MemoryBlock::Reset() { std::fill(bytes.begin(), bytes.end(), resetByte_); }

// ---------------------------------------------------------------------------
// A bank of 32-bit registers

RegisterBank::RegisterBank(size_t size, std::vector<RegisterDef> registers)
    : index_((size + 3) / 4, -1) {
  for (RegisterDef& def : registers) {
    size_t dword = def.offset / 4;
    // Misaligned or out-of-range definitions are skipped, and of two for one offset the first
    // stays.
    if (def.offset % 4 != 0 || dword >= index_.size() || index_[dword] >= 0) continue;
    index_[dword] = static_cast<int>(registers_.size());
    Register r;
    r.value = def.reset;
    r.def = std::move(def);
    registers_.push_back(std::move(r));
  }
}

RegisterBank::Register* RegisterBank::At(uint32_t offset) {
  size_t dword = offset / 4;
  if (dword >= index_.size() || index_[dword] < 0) return nullptr;
  return &registers_[static_cast<size_t>(index_[dword])];
}

const RegisterBank::Register* RegisterBank::At(uint32_t offset) const {
  return const_cast<RegisterBank*>(this)->At(offset);
}

const RegisterDef* RegisterBank::Def(uint32_t offset) const {
  const Register* r = At(offset);
  return r != nullptr ? &r->def : nullptr;
}

uint32_t RegisterBank::Get(uint32_t offset) const {
  const Register* r = At(offset);
  return r != nullptr ? r->value : 0;
}

void RegisterBank::Set(uint32_t offset, uint32_t value) {
  if (Register* r = At(offset)) r->value = value;
}

void RegisterBank::SelfClear(Register& r, uint32_t bits) {
  // The bits and their pending marks go before the hook runs, so the hook already sees them clear.
  r.value &= ~bits;
  r.pendingBits &= ~bits;
  if (r.def.onSelfClear) r.def.onSelfClear(*this, r.def.offset, bits);
}

// One access of a register with access-counted self-clearing bits pending.
void RegisterBank::CountAccess(Register& r) {
  if (r.pendingBits == 0 || r.def.clearAfterUs != 0 || r.accessesLeft == 0) return;
  if (--r.accessesLeft == 0) SelfClear(r, r.pendingBits);
}

uint32_t RegisterBank::ReadRegister(Register& r, uint32_t mask) {
  // The value is taken before any clearing, so the read that clears a bit still shows it. What
  // onRead returns is not stored, and clearOnRead touches only the bytes read.
  uint32_t value = r.def.onRead ? r.def.onRead(*this, r.value) : r.value;
  r.value &= ~(r.def.clearOnRead & mask);
  CountAccess(r);
  return value;
}

void RegisterBank::WriteRegister(Register& r, uint32_t value, uint32_t mask) {
  // Counted before new bits are armed, so the write that arms a bit does not use up one of its
  // accesses.
  CountAccess(r);
  const RegisterDef& def = r.def;
  uint32_t before = r.value;
  uint32_t writable = mask & ~def.readOnly & ~def.writeOneToClear;
  uint32_t after = (before & ~writable) | (value & writable);
  // Write-one-to-clear bits were kept out of writable, so they hold their old value until here.
  // With bit 2 of that kind and the rest writable, writing 0x5 over 0xC gives 0x5 above and 0x1
  // here.
  after &= ~(value & mask & def.writeOneToClear);
  uint32_t armed = value & writable & def.selfClearing;
  if (armed != 0) {
    // Timed clearing needs the file's clock; in a bank without a file the bits are dropped at
    // once, as for a strobe.
    if (def.clearAfterUs != 0 && file() != nullptr) {
      r.pendingBits |= armed;
      // Arming again makes the earlier timer stale, so all pending bits wait for the newest one.
      uint64_t generation = ++r.generation;
      size_t index = static_cast<size_t>(&r - registers_.data());
      file()->After(def.clearAfterUs, [this, index, generation] {
        Register& timed = registers_[index];
        if (timed.generation == generation && timed.pendingBits != 0) {
          SelfClear(timed, timed.pendingBits);
        }
      });
    } else if (def.clearAfterUs == 0 && def.clearAfterAccesses != 0) {
      r.pendingBits |= armed;
      r.accessesLeft = def.clearAfterAccesses;
    } else {
      after &= ~armed;  // a strobe: the write acts, the bits never show
    }
  }
  r.value = after;
  // The new value is stored first, so a hook can read it or replace it with Set.
  if (def.onWrite) def.onWrite(*this, {def.offset, before, after, value, mask});
}

uint32_t RegisterBank::Read(uint64_t offset, unsigned width) {
  uint32_t result = 0;
  uint64_t end = offset + width;
  // An access may straddle two registers. Four bytes at offset 2 take the upper half of register 0
  // as the low result bits and the lower half of register 4 as the high ones; an undefined
  // register adds 0.
  for (uint64_t dword = offset & ~3ull; dword < end; dword += 4) {
    uint64_t from = std::max(dword, offset);
    uint64_t to = std::min(dword + 4, end);
    uint32_t mask = WidthMask(static_cast<unsigned>(to - from)) << (8 * (from - dword));
    Register* r = At(static_cast<uint32_t>(dword));
    uint32_t value = r != nullptr ? ReadRegister(*r, mask) : 0;
    result |= ((value & mask) >> (8 * (from - dword))) << (8 * (from - offset));
  }
  return result;
}

void RegisterBank::Write(uint64_t offset, uint32_t value, unsigned width) {
  uint64_t end = offset + width;
  for (uint64_t dword = offset & ~3ull; dword < end; dword += 4) {
    uint64_t from = std::max(dword, offset);
    uint64_t to = std::min(dword + 4, end);
    uint32_t mask = WidthMask(static_cast<unsigned>(to - from)) << (8 * (from - dword));
    // Moves the bytes meant for this register into place: 0xAABBCCDD written at offset 2 gives
    // 0xCCDD0000 to register 0 and 0x0000AABB to register 4.
    uint32_t bits = (value >> (8 * (from - offset))) << (8 * (from - dword));
    if (Register* r = At(static_cast<uint32_t>(dword))) WriteRegister(*r, bits & mask, mask);
  }
}

void RegisterBank::Reset() {
  for (Register& r : registers_) {
    r.value = r.def.reset;
    r.pendingBits = 0;
    r.accessesLeft = 0;
    // Makes running timers stale, so one started before the reset cannot clear bits armed after
    // it. No hooks run here.
    ++r.generation;
  }
}

}  // namespace emu
