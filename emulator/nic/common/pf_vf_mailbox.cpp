/*
 * Keeps one slot per VF, holding the message words, both lock flags and the event bits waiting for
 * the VF. A write on one side raises bits the other side reads: the VF's go to the shared cause
 * word, the PF's to the slot. An index outside the slots reads 0 or does nothing. The hooks run
 * inside VfWrite.
 */
#include "emulator/nic/common/pf_vf_mailbox.h"

namespace emu {

PfVfMailbox::PfVfMailbox(unsigned vfs) : slots_(vfs) {}

PfVfMailbox::Slot* PfVfMailbox::At(unsigned vf) {
  return vf < slots_.size() ? &slots_[vf] : nullptr;
}
const PfVfMailbox::Slot* PfVfMailbox::At(unsigned vf) const {
  return vf < slots_.size() ? &slots_[vf] : nullptr;
}

uint32_t PfVfMailbox::VfRead(unsigned vf) {
  Slot* slot = At(vf);
  if (slot == nullptr) return 0;
  uint32_t value = slot->vfBits | (slot->vfLock ? kVfLock : 0);
  // Events are used up by the read; the lock bit is not, as it comes from vfLock.
  slot->vfBits = 0;
  return value;
}

void PfVfMailbox::VfWrite(unsigned vf, uint32_t value) {
  Slot* slot = At(vf);
  if (slot == nullptr) return;
  // The lock is handled before request and acknowledge, so a write that both takes the lock and
  // sends ends with it free. Asking again while holding it is no refusal.
  if ((value & kVfLock) != 0 && !slot->vfLock) {
    if (slot->pfLock || pfHoldsLock) {
      ++refusedLocks;
    } else {
      slot->vfLock = true;
    }
  }
  if ((value & kVfReq) != 0) {
    slot->vfLock = false;
    // VF 3 sets bit 3 here and bit 19 when it acknowledges.
    cause |= 1u << vf;
    // Called after the lock is released, so the hook can answer at once with PfSend, which fails
    // while the VF holds it.
    if (onVfMessage) onVfMessage(vf);
  }
  if ((value & kVfAck) != 0) {
    slot->vfLock = false;
    cause |= 0x10000u << vf;
    if (onVfAck) onVfAck(vf);
  }
}

uint32_t PfVfMailbox::PfRead(unsigned vf) const {
  const Slot* slot = At(vf);
  return slot != nullptr && slot->pfLock ? kPfLock : 0;
}

void PfVfMailbox::PfWrite(unsigned vf, uint32_t value) {
  Slot* slot = At(vf);
  if (slot == nullptr) return;
  if ((value & kPfLock) != 0 && !slot->pfLock) {
    if (slot->vfLock) {
      ++refusedLocks;
    } else {
      slot->pfLock = true;
    }
  }
  if ((value & kPfStatus) != 0) {
    slot->pfLock = false;
    slot->vfBits |= kVfPfMessage;
  }
  if ((value & kPfAck) != 0) {
    slot->pfLock = false;
    slot->vfBits |= kVfPfAck;
  }
}

uint32_t PfVfMailbox::Word(unsigned vf, unsigned index) const {
  const Slot* slot = At(vf);
  return slot != nullptr && index < kWords ? slot->words[index] : 0;
}

void PfVfMailbox::SetWord(unsigned vf, unsigned index, uint32_t value) {
  Slot* slot = At(vf);
  if (slot != nullptr && index < kWords) slot->words[index] = value;
}

void PfVfMailbox::ResetVf(unsigned vf) {
  Slot* slot = At(vf);
  if (slot == nullptr) return;
  slot->vfLock = false;
  slot->pfLock = false;
  // Message words and unread event bits survive the reset.
  slot->vfBits |= kVfResetDone;
  resetEvents |= 1u << vf;
}

void PfVfMailbox::RaiseVf(unsigned vf, uint32_t bits) {
  Slot* slot = At(vf);
  // The mask keeps callers from faking the lock bit, which VfRead merges into the same word.
  if (slot != nullptr) slot->vfBits |= bits & 0xF0;
}

bool PfVfMailbox::PfSend(unsigned vf, const std::vector<uint32_t>& message) {
  Slot* slot = At(vf);
  if (slot == nullptr || slot->vfLock) return false;
  // Unused words are zeroed so nothing of an earlier message remains; words past the sixteenth are
  // dropped.
  for (unsigned i = 0; i < kWords; ++i) slot->words[i] = i < message.size() ? message[i] : 0;
  slot->vfBits |= kVfPfMessage;
  return true;
}

std::vector<uint32_t> PfVfMailbox::Buffer(unsigned vf, unsigned count) const {
  std::vector<uint32_t> words;
  for (unsigned i = 0; i < count && i < kWords; ++i) words.push_back(Word(vf, i));
  return words;
}

}  // namespace emu
