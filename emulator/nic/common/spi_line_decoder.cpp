/*
 * Shifts data-in into bytes on rising clock edges, hands each full byte to the device, and puts
 * the device's answer out on falling edges, highest bit first, while the next byte comes in.
 */
#include "emulator/nic/common/spi_line_decoder.h"

namespace emu {

void SpiLineDecoder::SetLines(bool csN, bool clock, bool dataIn) {
  bool select = !csN;
  // A chip-select change drops a partly received byte and any unsent answer, so bit counting
  // restarts with each command.
  if (select != selected_) {
    selected_ = select;
    in_ = 0;
    bits_ = 0;
    havePending_ = false;
    haveOut_ = false;
    out_ = true;
    if (select) {
      device_.Select();
    } else {
      device_.Deselect();
    }
  }
  if (clock == clock_) return;
  clock_ = clock;
  if (!selected_) return;
  if (clock) {
    ++risingEdges;
    in_ = static_cast<uint8_t>(in_ << 1 | (dataIn ? 1 : 0));
    if (++bits_ == 8) {
      pending_ = device_.Receive(in_);
      havePending_ = true;
      bits_ = 0;
      in_ = 0;
    }
    return;
  }
  // Falling edge: the next bit goes out.
  if (havePending_) {
    shiftOut_ = pending_;
    havePending_ = false;
    haveOut_ = true;
    out_ = (shiftOut_ & 0x80) != 0;
  } else if (haveOut_ && bits_ > 0) {
    // After three rising edges bits_ is 3, so bit 4 goes out.
    out_ = ((shiftOut_ >> (7 - bits_)) & 1) != 0;
  }
}

bool SpiLineDecoder::DataOut() const {
  if (!selected_ || !haveOut_ || !device_.DrivesDataOut()) return true;
  return out_;
}

}  // namespace emu
