/*
 * Turns the level changes of a clock and data line into MdioBus calls, one bit per rising clock
 * edge. SetLines finds the edge and hands the sampled level to RisingEdge, a state machine that
 * shifts in the opcode, PHY address and register number, most significant bit first. A read goes
 * to the bus with the last register bit, because its data must be ready to shift out; a write
 * waits for its sixteenth data bit, when Finish issues it.
 */
#include "emulator/nic/common/mdio_frame_decoder.h"

namespace emu {

bool MdioFrameDecoder::Data() const {
  if (masterDrives_) return masterData_;
  if (slaveDrives_) return slaveBit_;
  return true;
}

void MdioFrameDecoder::SetLines(bool clock, bool masterDrives, bool data) {
  masterDrives_ = masterDrives;
  masterData_ = data;
  if (clock == clock_) return;
  clock_ = clock;
  // With neither side driving, the pull-up makes the sample 1. The PHY's drive state is still the
  // one from before this edge.
  if (clock) RisingEdge(masterDrives_ ? masterData_ : !slaveDrives_ || slaveBit_);
}

void MdioFrameDecoder::RisingEdge(bool bit) {
  unsigned b = bit ? 1 : 0;
  switch (state_) {
    case State::kPreamble:
      if (b == 1) {
        ++ones_;
      } else if (ones_ >= 32) {
        // This zero is the first start bit, so kStart sees only the second.
        state_ = State::kStart;
      } else {
        ones_ = 0;
      }
      return;
    case State::kStart:
      clause45_ = b == 0;
      state_ = State::kOpcode;
      bits_ = 0;
      op_ = 0;
      return;
    case State::kOpcode:
      op_ = op_ << 1 | b;
      if (++bits_ == 2) {
        if (!clause45_ && op_ != 1 && op_ != 2) {
          ++badFrames;
          state_ = State::kPreamble;
          ones_ = 0;
          return;
        }
        state_ = State::kPhy;
        bits_ = 0;
        phy_ = 0;
      }
      return;
    case State::kPhy:
      phy_ = phy_ << 1 | b;
      if (++bits_ == 5) {
        state_ = State::kRegister;
        bits_ = 0;
        reg_ = 0;
      }
      return;
    case State::kRegister: {
      reg_ = reg_ << 1 | b;
      if (++bits_ < 5) return;
      bits_ = 0;
      // Clause-45 opcodes 2 and 3 both read, hence the test of the high bit alone; clause 22 reads
      // only with 2.
      bool read = clause45_ ? (op_ & 2) != 0 : op_ == 2;
      if (!read) {
        state_ = State::kTurnWrite;
        return;
      }
      bool answered;
      if (clause45_) {
        answered = bus_.Read45(phy_, reg_, &data_, op_ == 2);
      } else {
        answered = bus_.Read22(phy_, reg_, &data_);
      }
      frames.push_back(
          {clause45_ ? (op_ == 2 ? MdioOp::kReadIncrement45 : MdioOp::kRead45) : MdioOp::kRead22,
           phy_, reg_, data_, answered});
      state_ = State::kTurnRead;
      slaveDrives_ = false;
      pendingDrive_ = answered;
      return;
    }
    case State::kTurnRead:
      // First turnaround bit: the PHY takes the line and drives the second.
      slaveDrives_ = pendingDrive_;
      slaveBit_ = false;
      state_ = State::kReadData;
      bits_ = 0;
      return;
    case State::kReadData:
      slaveBit_ = (data_ >> (15 - bits_) & 1) != 0;
      if (++bits_ == 16) state_ = State::kReadEnd;
      return;
    case State::kReadEnd:
      slaveDrives_ = false;
      state_ = State::kPreamble;
      // The releasing edge already counts towards the next preamble if it sampled 1.
      ones_ = b;
      return;
    case State::kTurnWrite:
      if (++bits_ == 2) {
        state_ = State::kWriteData;
        bits_ = 0;
        data_ = 0;
      }
      return;
    case State::kWriteData:
      data_ = static_cast<uint16_t>(data_ << 1 | b);
      if (++bits_ == 16) Finish();
      return;
  }
}

void MdioFrameDecoder::Finish() {
  bool answered;
  MdioOp op;
  if (!clause45_) {
    op = MdioOp::kWrite22;
    answered = bus_.Write22(phy_, reg_, data_);
  } else if (op_ == 0) {
    op = MdioOp::kAddress45;
    answered = bus_.Address45(phy_, reg_, data_);
  } else {
    op = MdioOp::kWrite45;
    answered = bus_.Write45(phy_, reg_, data_);
  }
  frames.push_back({op, phy_, reg_, data_, answered});
  state_ = State::kPreamble;
  ones_ = 0;
}

}  // namespace emu
