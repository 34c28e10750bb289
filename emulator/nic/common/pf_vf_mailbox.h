// The mailbox between a physical function (PF) and its virtual functions
// (VFs): per VF a 16-word message buffer both functions see, a lock that
// one side holds at a time, and the request and acknowledge bits each side
// raises for the other.
//
// VF mailbox register (the VF's view):
//   write: bit 0 request (message sent; raises the PF's "VF n sent" cause
//          and gives the lock back), bit 1 acknowledge (message read;
//          raises "VF n acknowledged" and gives the lock back), bit 2 take
//          the lock (granted unless the PF holds it)
//   read:  bit 2 the VF holds the lock, bit 4 the PF sent a message, bit 5
//          the PF acknowledged, bits 6 and 7 reset indications; bits 4-7
//          clear on read (a driver keeps its own sticky copy)
// PF-to-VF mailbox register of VF n (the PF's view):
//   write: bit 0 status (message sent; raises the VF's bit 4 and gives the
//          lock back), bit 1 acknowledge (raises the VF's bit 5 and gives
//          the lock back), bit 3 take the lock (granted unless the VF holds
//          it)
//   read:  bit 3 the PF holds the lock
// Cause register (PF): bit n VF n sent a message, bit 16 + n VF n
// acknowledged; write 1 to clear. Reset events (PF): bit n VF n was reset;
// write 1 to clear.
//
// Family models place the registers at their offsets; this class holds the
// state and the rules. The hooks let a test or a scenario play the driver
// on the other side.
#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

namespace emu {

class PfVfMailbox {
 public:
  static constexpr unsigned kWords = 16;
  static constexpr uint32_t kVfReq = 1u << 0;
  static constexpr uint32_t kVfAck = 1u << 1;
  static constexpr uint32_t kVfLock = 1u << 2;
  static constexpr uint32_t kVfPfMessage = 1u << 4;
  static constexpr uint32_t kVfPfAck = 1u << 5;
  static constexpr uint32_t kVfResetDone = 1u << 6;
  static constexpr uint32_t kVfResetInProgress = 1u << 7;
  static constexpr uint32_t kPfStatus = 1u << 0;
  static constexpr uint32_t kPfAck = 1u << 1;
  static constexpr uint32_t kPfLock = 1u << 3;

  explicit PfVfMailbox(unsigned vfs = 16);

  unsigned vfs() const { return static_cast<unsigned>(slots_.size()); }

  // The VF's register.
  uint32_t VfRead(unsigned vf);
  void VfWrite(unsigned vf, uint32_t value);
  // The PF's register of VF n.
  uint32_t PfRead(unsigned vf) const;
  void PfWrite(unsigned vf, uint32_t value);
  // The message buffer of VF n, from either side.
  uint32_t Word(unsigned vf, unsigned index) const;
  void SetWord(unsigned vf, unsigned index, uint32_t value);

  uint32_t cause = 0;        // the PF's cause register
  uint32_t resetEvents = 0;  // the PF's reset events
  void WriteCause(uint32_t value) { cause &= ~value; }
  void WriteResetEvents(uint32_t value) { resetEvents &= ~value; }

  // A function-level reset of VF n: its indications show a reset, the PF
  // sees the event, the lock is free.
  void ResetVf(unsigned vf);
  // Raises bits of the VF's register as the other side would (bits 4-7).
  void RaiseVf(unsigned vf, uint32_t bits);

  // The PF driver's side, played by a model or a test: true when the lock
  // was free and the message went in.
  bool PfSend(unsigned vf, const std::vector<uint32_t>& message);
  // What the VF's buffer holds (the first count words).
  std::vector<uint32_t> Buffer(unsigned vf, unsigned count = kWords) const;

  // Called after the VF wrote its request bit (its message is in the
  // buffer) and after it acknowledged; a PF driver model answers here.
  std::function<void(unsigned vf)> onVfMessage;
  std::function<void(unsigned vf)> onVfAck;

  // Lock requests refused on either side, for tests.
  unsigned refusedLocks = 0;
  // The VF's lock requests are refused while true (a PF that holds on).
  bool pfHoldsLock = false;

 private:
  struct Slot {
    uint32_t words[kWords] = {};
    uint32_t vfBits = 0;  // bits 4-7 as the VF will read them
    bool vfLock = false;
    bool pfLock = false;
  };
  std::vector<Slot> slots_;
  Slot* At(unsigned vf);
  const Slot* At(unsigned vf) const;
};

}  // namespace emu
