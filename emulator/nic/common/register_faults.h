// Register faults: one register of a network function that misbehaves.
//
// A RegisterFault sits on one 32-bit register, of the memory BAR's register
// file (reached also through the I/O BAR's window and a CSR window) or of
// the configuration space, and makes it
// - read all ones (kAllOnes), in the bits of its mask;
// - read a fixed value (kValue), in the bits of its mask, the others as the
//   model answers;
// - stick (kStuck): writes are dropped and reads keep answering what the
//   first read found once the fault had taken hold;
// - remove the device (kRemoved): the read at which the fault takes hold
//   reads 0, and the function is removed as a machine emulator removes a
//   device (onRemoved: its BARs read 0 from then on, its writes are
//   dropped and its configuration file fails to read).
// A fault takes hold at once, after the first afterReads reads of the
// register have been answered as usual, or from a virtual time on. While an
// all-ones or value fault covers every byte an access reads, the model is
// not read at all (its read side effects do not happen); otherwise it is,
// and the fault's bits are laid over its answer. An access that runs from
// one register into the next passes by the faults.
//
// Every family model gets them without code of its own: RegisterFile and
// NicFunction consult their RegisterFaults on every access. The setting
// "nic.register_fault" places them (ParseRegisterFaultList).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/clock.h"

namespace emu {

enum class RegisterFaultKind { kAllOnes, kValue, kStuck, kRemoved };

struct RegisterFault {
  uint32_t offset = 0;  // the register's offset, a multiple of 4
  RegisterFaultKind kind = RegisterFaultKind::kAllOnes;
  uint32_t value = 0;           // kValue: what the bits of mask read
  uint32_t mask = 0xFFFFFFFFu;  // kAllOnes, kValue: the bits the fault holds
  uint64_t afterReads = 0;      // reads answered as usual first; 0: none
  uint64_t atNs = 0;            // virtual monotonic time it takes hold; 0: not by time

  static RegisterFault AllOnes(uint32_t offset, uint32_t mask = 0xFFFFFFFFu);
  static RegisterFault Value(uint32_t offset, uint32_t value, uint32_t mask = 0xFFFFFFFFu);
  static RegisterFault Stuck(uint32_t offset);
  static RegisterFault Removed(uint32_t offset, uint64_t afterReads = 0);
};

class RegisterFaults {
 public:
  explicit RegisterFaults(VirtualClock& clock) : clock_(clock) {}

  void Add(const RegisterFault& fault);
  // The fault in place of those on its register.
  void Set(const RegisterFault& fault);
  // The faults on the register at offset, or all of them, go.
  void Clear(uint32_t offset);
  void Clear();
  bool empty() const { return faults_.empty(); }
  // Reads of the register at offset since its first fault was added.
  uint64_t Reads(uint32_t offset) const;
  // What a removal fault does when it takes hold (the function wires it).
  std::function<void()> onRemoved;

  // A read of width bytes (1, 2 or 4) at offset, within one register;
  // readModel(offset, width) is the model's answer.
  template <class ReadModel>
  uint32_t Read(uint64_t offset, unsigned width, ReadModel&& readModel) {
    if (Across(offset, width)) return readModel(offset, width);
    Laid laid = Lay(offset, width);
    if (laid.cover == laid.bytes) return laid.Answer(0);
    uint32_t model = readModel(offset, width);
    return Learn(offset, width, laid, model);
  }
  // Whether a write of width bytes at offset reaches the model (false while
  // a stuck fault holds the register).
  bool WritePasses(uint64_t offset, unsigned width);

 private:
  struct Held {
    RegisterFault fault;
    uint64_t reads = 0;
    uint32_t known = 0;  // kStuck: the bits whose held value is known
    uint32_t held = 0;
  };
  // What the faults lay over one read: the bits they hold, and their value,
  // in the register's bit positions.
  struct Laid {
    uint32_t bytes = 0;  // the bits the access reads
    uint32_t cover = 0;  // of those, the bits the faults answer
    uint32_t value = 0;
    unsigned shift = 0;
    uint32_t Answer(uint32_t model) const {
      return ((((model << shift) & ~cover) | (value & cover)) & bytes) >> shift;
    }
  };
  // An access that runs into the next register passes by the faults.
  static bool Across(uint64_t offset, unsigned width) { return (offset & 3) + width > 4; }
  bool Holds(const Held& h) const;
  Laid Lay(uint64_t offset, unsigned width);
  uint32_t Learn(uint64_t offset, unsigned width, const Laid& laid, uint32_t model);

  VirtualClock& clock_;
  std::vector<Held> faults_;
};

// The text of one fault of "nic.register_fault" (what follows "BB:DD.F="):
// "[config:]OFFSET,KIND[,WHEN]" with KIND "ones", "value:V" or
// "value:V/MASK" (V within MASK), "stuck" or "removed", and WHEN "reads:N" (N reads
// answered first) or "time:US" (virtual microseconds since power-on), N and
// US 1 or more. False with what is wrong.
bool ParseRegisterFault(const std::string& text, RegisterFault* fault, bool* config,
                        std::string* why);

}  // namespace emu
