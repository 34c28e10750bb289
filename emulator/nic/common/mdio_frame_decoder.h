// The PHY side of a bit-banged management interface: the master drives the
// clock and either drives the data line or releases it (pulled up to 1).
// The decoder samples the data line on each rising clock edge and takes
// frames as they are sent: a preamble of at least 32 ones, the start bits
// (01 clause 22, 00 clause 45), two opcode bits, five PHY address bits, five
// register (or MMD) bits, the turnaround and sixteen data bits. For a read
// the addressed PHY drives the line from the rising edge of the first
// turnaround bit: 0 for the second turnaround bit, then each data bit, most
// significant first, right after its rising edge (so a master that samples
// after raising the clock sees it); it lets go at the edge after the last
// bit. An address without a PHY leaves the line high (reads 0xFFFF).
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/common/mdio.h"

namespace emu {

class MdioFrameDecoder {
 public:
  explicit MdioFrameDecoder(MdioBus& bus) : bus_(bus) {}

  void SetLines(bool clock, bool masterDrives, bool data);
  // The level of the data line as the master senses it.
  bool Data() const;

  std::vector<MdioTransaction> frames;
  uint64_t badFrames = 0;  // start or opcode bits that make no frame

 private:
  enum class State {
    kPreamble,
    kStart,
    kOpcode,
    kPhy,
    kRegister,
    kTurnWrite,
    kWriteData,
    kTurnRead,
    kReadData,
    kReadEnd
  };
  void RisingEdge(bool bit);
  void Finish();

  MdioBus& bus_;
  bool clock_ = false;
  bool masterDrives_ = false;
  bool masterData_ = true;
  bool slaveDrives_ = false;
  bool slaveBit_ = true;
  bool pendingDrive_ = false;
  State state_ = State::kPreamble;
  unsigned ones_ = 0;
  unsigned bits_ = 0;
  bool clause45_ = false;
  unsigned op_ = 0;
  unsigned phy_ = 0;
  unsigned reg_ = 0;
  uint16_t data_ = 0;
};

}  // namespace emu
