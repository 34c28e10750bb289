// A Microwire EEPROM on four pins: chip select (high selects), clock, data
// in and data out, with 6 or 8 address bits (64 or 256 words of 16 bits) over
// the shared word array. The part samples data-in on the rising clock edge.
// A command is a start bit 1, two opcode bits and the address: 10 read (a
// dummy 0 on data-out at the last address bit, then the word most
// significant bit first, each bit driven at its rising edge, continuing into
// the next words), 01 write (16 data bits follow), 00 with the address's top
// bits 11 erase/write enable (EWEN) or 00 disable (EWDS). A write runs when
// chip select falls, only after EWEN; with chip select high again and no
// command started, data-out shows the status: 0 while the write runs, 1 when
// ready. Fault: a write that never completes.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/eeprom_words.h"

namespace emu {

struct MicrowireCommand {
  enum Kind { kRead, kWrite, kEnable, kDisable, kOther } kind = kOther;
  uint32_t address = 0;
  uint16_t data = 0;
  bool done = false;  // the write was stored (enabled) / the read finished its word
};

class MicrowireEeprom {
 public:
  MicrowireEeprom(const VirtualClock& clock, EepromWords& eeprom, unsigned addressBits)
      : clock_(clock), eeprom_(eeprom), addressBits_(addressBits) {}

  void SetLines(bool cs, bool clock, bool dataIn);
  bool DataOut() const;
  bool Busy() const;

  bool writeEnabled = false;  // the EWEN latch; off at power-on
  uint64_t writeNs = 3000000;
  bool writeNeverCompletes = false;
  std::vector<MicrowireCommand> log;

 private:
  enum class State { kIdle, kOpcode, kAddress, kReadOut, kData, kFinished };
  void RisingEdge(bool dataIn);
  void EndCommand();

  const VirtualClock& clock_;
  EepromWords& eeprom_;
  unsigned addressBits_;
  bool cs_ = false;
  bool clock_line_ = false;
  State state_ = State::kIdle;
  unsigned bits_ = 0;
  uint32_t opcode_ = 0;
  uint32_t address_ = 0;
  uint32_t data_ = 0;
  uint16_t outWord_ = 0;
  bool out_ = true;
  uint64_t busyUntilNs_ = 0;
  bool stuck_ = false;
};

}  // namespace emu
