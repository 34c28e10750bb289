#include "emulator/nic/common/flsw_sequencer.h"

namespace emu {

bool FlswSequencer::InProgress() const {
  // A hang lasts while its fault is set.
  bool hung = hung_ && (faults.hangAfterCommand || faults.burstStopsAfterDwords >= 0);
  return hung || clock_.NowNs() < stepDoneNs_;
}

uint32_t FlswSequencer::ReadCommand() const {
  uint32_t v = command_ & 0x0FFFFFFF;
  if (accepted_) v |= kFlswAccepted;
  v |= InProgress() ? kFlswInProgress : (kFlswDone | kFlswReady);
  return v;
}

void FlswSequencer::Step(uint64_t ns) { stepDoneNs_ = clock_.NowNs() + ns; }

size_t FlswSequencer::Count(uint8_t opcode) const {
  size_t n = 0;
  for (const FlswCommandRecord& r : log) n += r.accepted && r.opcode == opcode ? 1 : 0;
  return n;
}

uint32_t FlswSequencer::Fetch() const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4 && i < remaining_; ++i) {
    v |= uint32_t{array_.Read(cursor_ + i)} << (8 * i);
  }
  return v;
}

void FlswSequencer::WriteCommand(uint32_t value) {
  FlswCommandRecord r;
  r.opcode = static_cast<uint8_t>(value >> 24 & 0xF);
  r.address = value & 0xFFFFFF;
  r.burst = burst_;
  command_ = value & 0x0FFFFFFF;
  bool erase = r.opcode == 2 || r.opcode == 3;
  r.accepted = !faults.rejectCommands && !InProgress() && r.opcode <= 3 && (!erase || Owned());
  if (erase && !Owned()) ++refusedAccesses;
  accepted_ = r.accepted;
  log.push_back(r);
  if (!r.accepted) return;
  op_ = -1;
  movedDwords_ = 0;
  switch (r.opcode) {
    case 0:
    case 1:
      op_ = r.opcode;
      cursor_ = r.address;
      remaining_ = burst_;
      if (op_ == 0) data_ = Fetch();
      Step(timing.commandNs);
      break;
    case 2:
      array_.Erase(r.address & ~0xFFFu, 0x1000);
      Step(timing.sectorEraseNs);
      break;
    default:
      array_.Erase(0, array_.Size());
      Step(timing.deviceEraseNs);
      break;
  }
  if (faults.hangAfterCommand) hung_ = true;
}

uint32_t FlswSequencer::ReadData() {
  if (op_ != 0 || remaining_ == 0) return data_;
  if (InProgress()) {
    ++lostAccesses;
    return data_;
  }
  ++dataReads;
  uint32_t value = data_;
  uint32_t n = remaining_ < 4 ? remaining_ : 4;
  remaining_ -= n;
  cursor_ += n;
  ++movedDwords_;
  if (remaining_ > 0) {
    data_ = Fetch();
    Step(timing.readDwordNs);
  }
  if (faults.burstStopsAfterDwords >= 0 &&
      movedDwords_ >= static_cast<uint64_t>(faults.burstStopsAfterDwords)) {
    hung_ = true;
  }
  return value;
}

void FlswSequencer::WriteData(uint32_t value) {
  data_ = value;
  if (op_ != 1 || remaining_ == 0) return;
  if (InProgress()) {
    ++lostAccesses;
    return;
  }
  ++dataWrites;
  uint32_t n = remaining_ < 4 ? remaining_ : 4;
  if (Owned()) {
    for (uint32_t i = 0; i < n; ++i)
      array_.Program(cursor_ + i, static_cast<uint8_t>(value >> (8 * i)));
  } else {
    ++refusedAccesses;
  }
  remaining_ -= n;
  cursor_ += n;
  ++movedDwords_;
  Step(timing.writeDwordNs);
  if (faults.burstStopsAfterDwords >= 0 &&
      movedDwords_ >= static_cast<uint64_t>(faults.burstStopsAfterDwords)) {
    hung_ = true;
  }
}

}  // namespace emu
