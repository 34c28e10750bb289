/*
 * Follows the chip-select, clock and data-in pins and turns them into reads and writes of the word
 * array. SetLines handles a chip-select change first, then passes a rising edge to RisingEdge
 * while the part is selected. Reads and the enable latch act on the last address bit, but a write
 * is only collected there: EndCommand stores it when chip select falls.
 */
#include "emulator/nic/common/microwire_eeprom.h"

namespace emu {

bool MicrowireEeprom::Busy() const { return stuck_ || clock_.NowNs() < busyUntilNs_; }

bool MicrowireEeprom::DataOut() const {
  if (!cs_) return true;  // undriven, pulled up
  if (state_ == State::kIdle) return !Busy();
  if (state_ == State::kReadOut) return out_;
  return true;
}

void MicrowireEeprom::SetLines(bool cs, bool clock, bool dataIn) {
  if (cs != cs_) {
    // Must run before the state is reset, since it judges the command by state_.
    if (!cs) EndCommand();
    cs_ = cs;
    state_ = State::kIdle;
    bits_ = 0;
  }
  if (clock == clock_line_) return;
  clock_line_ = clock;
  if (clock && cs_) RisingEdge(dataIn);
}

void MicrowireEeprom::RisingEdge(bool dataIn) {
  unsigned bit = dataIn ? 1 : 0;
  switch (state_) {
    case State::kIdle:
      // Leading zeros are skipped, and a start bit is ignored while a write runs.
      if (bit == 1 && !Busy()) {
        state_ = State::kOpcode;
        bits_ = 0;
        opcode_ = 0;
        address_ = 0;
        data_ = 0;
      }
      return;
    case State::kOpcode:
      opcode_ = opcode_ << 1 | bit;
      if (++bits_ == 2) {
        state_ = State::kAddress;
        bits_ = 0;
      }
      return;
    case State::kAddress:
      address_ = address_ << 1 | bit;
      if (++bits_ < addressBits_) return;
      bits_ = 0;
      if (opcode_ == 2) {
        state_ = State::kReadOut;
        outWord_ = eeprom_.Read(address_);
        out_ = false;  // the dummy bit
        log.push_back({MicrowireCommand::kRead, address_, outWord_, false});
      } else if (opcode_ == 1) {
        state_ = State::kData;
      } else {
        state_ = State::kFinished;
        // With 6 address bits the shift is 4: address 0x30 gives 3 (enable), 0x0F gives 0
        // (disable).
        unsigned top = address_ >> (addressBits_ - 2) & 3;
        if (opcode_ == 0 && top == 3) {
          writeEnabled = true;
          log.push_back({MicrowireCommand::kEnable, address_, 0, true});
        } else if (opcode_ == 0 && top == 0) {
          writeEnabled = false;
          log.push_back({MicrowireCommand::kDisable, address_, 0, true});
        } else {
          log.push_back({MicrowireCommand::kOther, address_, 0, false});
        }
      }
      return;
    case State::kReadOut:
      if (bits_ == 16) {
        // Sequential read: the next word follows without a new command.
        address_ = (address_ + 1) % (1u << addressBits_);
        outWord_ = eeprom_.Read(address_);
        bits_ = 0;
        log.push_back({MicrowireCommand::kRead, address_, outWord_, false});
      }
      out_ = (outWord_ >> (15 - bits_) & 1) != 0;
      if (++bits_ == 16) log.back().done = true;
      return;
    case State::kData:
      data_ = data_ << 1 | bit;
      if (++bits_ == 16) state_ = State::kFinished;
      return;
    case State::kFinished:
      return;
  }
}

void MicrowireEeprom::EndCommand() {
  // A write cut off before its sixteenth data bit never reaches kFinished, so it is neither stored
  // nor logged.
  if (state_ == State::kFinished && opcode_ == 1) {
    MicrowireCommand c{MicrowireCommand::kWrite, address_, static_cast<uint16_t>(data_), false};
    if (writeEnabled) {
      eeprom_.Write(address_, static_cast<uint16_t>(data_));
      busyUntilNs_ = clock_.NowNs() + writeNs;
      // Once set, this keeps Busy true, which blocks every later start bit.
      stuck_ = writeNeverCompletes;
      c.done = true;
    }
    log.push_back(c);
  }
}

}  // namespace emu
