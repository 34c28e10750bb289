// The register file behind a network function's memory BAR.
//
// A RegisterFile is the MmioModel of one BAR: the port's mapped-memory calls
// (and the I/O BAR's address/data window) reach it with an offset from the
// start of the BAR and a width of 1, 2, 4 or 8 bytes. It is made of register
// blocks, each covering its own range of offsets with its own reads, writes
// and side effects; an access goes to the block that holds its first byte
// (8-byte accesses as two 4-byte ones, low half first), and offsets that no
// block holds read as all ones and drop writes. Every access is logged with
// its virtual time, and counted (the counts are never cut, the log is).
//
// Blocks:
// - RegisterBlock: the interface a family model implements for a block with
//   behaviour of its own (a descriptor queue, a flash or PHY front end).
// - MemoryBlock: plain bytes that read back what was written.
// - RegisterBank: a table of 32-bit registers, each described by a
//   RegisterDef with the usual hardware side effects:
//     readOnly          bits a write leaves alone;
//     writeOneToClear   a written 1 clears the bit, a written 0 keeps it;
//     clearOnRead       a read returns the bits, then they are 0;
//     selfClearing      bits set by a write fall back to 0 by themselves,
//                       clearAfterUs virtual microseconds later when that is
//                       not 0, else once the register has been accessed
//                       clearAfterAccesses more times (those accesses still
//                       see them set; 0 clears them at once, a strobe);
//   and hooks: onRead (the value a read returns), onWrite (after a write
//   took effect), onSelfClear (when self-clearing bits fell back).
//   Narrow accesses touch only their bytes: side effects apply to the bits of
//   the bytes accessed. The model itself changes registers with Set, Raise
//   and Lower, which have no side effects and are not logged.
//
// Faults: `faults` holds the registers that misbehave (register_faults.h);
// every access, of any block, passes them first.
//
// Time: a model acts at a virtual time with RegisterFile::After (the action
// is dropped if the register file is gone by then). Accesses take no
// virtual time unless accessCostNs says so.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/core/mmio.h"
#include "emulator/nic/common/register_faults.h"

namespace emu {

class RegisterFile;

// One access as it reached the register file.
struct RegisterAccess {
  uint64_t offset;  // from the start of the BAR
  unsigned width;   // 1, 2, 4 or 8
  uint64_t value;   // read or written
  bool write;
  uint64_t timeNs;  // virtual time
};

class RegisterBlock {
 public:
  virtual ~RegisterBlock() = default;
  // offset is from the block's base; width is 1, 2 or 4.
  virtual uint32_t Read(uint64_t offset, unsigned width) = 0;
  virtual void Write(uint64_t offset, uint32_t value, unsigned width) = 0;
  // Back to the power-on state (a device reset).
  virtual void Reset() {}

  // The register file the block was added to (nullptr before).
  RegisterFile* file() const { return file_; }

 private:
  friend class RegisterFile;
  RegisterFile* file_ = nullptr;
};

class RegisterFile : public MmioModel {
 public:
  // size is the BAR's size; the clock times the log and the actions.
  RegisterFile(VirtualClock& clock, uint64_t size);
  ~RegisterFile() override;

  // Places a block at [base, base + size) of the BAR; false when the range
  // leaves the BAR or overlaps another block.
  bool Add(uint64_t base, uint64_t size, std::shared_ptr<RegisterBlock> block,
           const std::string& name);
  // The block of that name, or nullptr.
  std::shared_ptr<RegisterBlock> Find(const std::string& name) const;
  template <class T>
  std::shared_ptr<T> Block(const std::string& name) const {
    return std::dynamic_pointer_cast<T>(Find(name));
  }

  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  // Resets every block but the one given (the block whose write resets the
  // device, which runs its own course).
  void Reset(const RegisterBlock* except = nullptr);

  // Runs fn delayUs virtual microseconds from now; the action's id (see
  // VirtualClock::Cancel).
  uint64_t After(uint64_t delayUs, std::function<void()> fn);
  VirtualClock& clock() const { return clock_; }
  uint64_t size() const { return size_; }

  // The access log, on by default; a benchmark that makes millions of
  // accesses switches it off. It holds at least the most recent logLimit
  // accesses (at most twice as many): a long operation (a bit-banged EEPROM
  // erase, a flash image written through the pins) drops its oldest ones,
  // counted in logDropped, and the log's memory stays bounded.
  bool logging = true;
  std::vector<RegisterAccess> log;
  size_t logLimit = kDefaultLogLimit;
  uint64_t logDropped = 0;
  static constexpr size_t kDefaultLogLimit = 1u << 17;
  // Accesses of one offset in the log (reads, writes or both).
  size_t Count(uint64_t offset, bool writes, bool reads = false) const;
  // Every read and write of the BAR since the file was made, an 8-byte one
  // as one, whatever the log keeps and whether it is on: the counts to
  // measure by (the log's size stops being one once it drops entries).
  // Only the file counts; a benchmark takes the difference over its work.
  uint64_t ReadCount() const { return readCount_; }
  uint64_t WriteCount() const { return writeCount_; }
  uint64_t AccessCount() const { return readCount_ + writeCount_; }
  // Virtual time each access takes (the bus round trip), 0 by default.
  uint64_t accessCostNs = 0;
  // Registers that read all ones or a fixed value, are stuck, or remove the
  // device.
  RegisterFaults faults;

 private:
  struct Placed {
    uint64_t base;
    uint64_t size;
    std::shared_ptr<RegisterBlock> block;
    std::string name;
  };
  const Placed* At(uint64_t offset) const;
  void Log(const RegisterAccess& access);
  uint32_t Dispatch(uint64_t offset, uint32_t value, unsigned width, bool write);
  // Dispatch through the faults.
  uint32_t Access(uint64_t offset, uint32_t value, unsigned width, bool write);

  VirtualClock& clock_;
  uint64_t size_;
  uint64_t readCount_ = 0;
  uint64_t writeCount_ = 0;
  std::vector<Placed> blocks_;  // by base
  mutable size_t last_ = 0;     // the block the last access hit
  // Actions hold a weak reference, so that one outliving the file does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Plain bytes that read back what was written (little-endian).
class MemoryBlock : public RegisterBlock {
 public:
  explicit MemoryBlock(size_t size, uint8_t resetByte = 0);
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;
  void Reset() override;
  std::vector<uint8_t> bytes;

 private:
  uint8_t resetByte_;
};

class RegisterBank;

// A write as a hook sees it.
struct RegisterWrite {
  uint32_t offset;   // the register's offset in the bank
  uint32_t before;   // held value before the write
  uint32_t after;    // held value after it (self-clearing strobes already 0)
  uint32_t written;  // the value written, in the register's bit positions
  uint32_t mask;     // bits of the bytes written
};

struct RegisterDef {
  uint32_t offset = 0;    // from the bank's base, a multiple of 4
  const char* name = "";  // for traces and tests
  uint32_t reset = 0;     // value at power-on and after a reset
  uint32_t readOnly = 0;
  uint32_t writeOneToClear = 0;
  uint32_t clearOnRead = 0;
  uint32_t selfClearing = 0;
  uint32_t clearAfterAccesses = 0;
  uint64_t clearAfterUs = 0;
  std::function<uint32_t(RegisterBank&, uint32_t held)> onRead;
  std::function<void(RegisterBank&, const RegisterWrite&)> onWrite;
  std::function<void(RegisterBank&, uint32_t offset, uint32_t cleared)> onSelfClear;
};

class RegisterBank : public RegisterBlock {
 public:
  // size is the bank's range in bytes; offsets without a register read 0.
  RegisterBank(size_t size, std::vector<RegisterDef> registers);

  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;
  void Reset() override;

  // The model's own view: no side effects, not logged.
  uint32_t Get(uint32_t offset) const;
  void Set(uint32_t offset, uint32_t value);
  void Raise(uint32_t offset, uint32_t bits) { Set(offset, Get(offset) | bits); }
  void Lower(uint32_t offset, uint32_t bits) { Set(offset, Get(offset) & ~bits); }
  const RegisterDef* Def(uint32_t offset) const;

 private:
  struct Register {
    RegisterDef def;
    uint32_t value = 0;
    uint32_t pendingBits = 0;   // self-clearing bits waiting to fall back
    uint32_t accessesLeft = 0;  // for the access-counted ones
    uint64_t generation = 0;    // re-arming makes older timed clears stale
  };
  Register* At(uint32_t offset);
  const Register* At(uint32_t offset) const;
  uint32_t ReadRegister(Register& r, uint32_t mask);
  void WriteRegister(Register& r, uint32_t value, uint32_t mask);
  void CountAccess(Register& r);
  void SelfClear(Register& r, uint32_t bits);

  std::vector<Register> registers_;
  std::vector<int> index_;  // dword -> register, -1 for none
};

}  // namespace emu
