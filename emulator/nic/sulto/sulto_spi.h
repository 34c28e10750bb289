// The SPI controller in a Sulto switch's global registers (second-window
// words 0xC26 transmit data, 0xC27 receive data, 0xC28 header, 0xC29
// control) with the flash part behind it.
//
// A write of the control word with the controller enabled (bit 10) runs a
// command: bit 11 sends the header (bits 15-16: 1 one byte from bits 7-0, 2
// two bytes from bits 31-16, 0 all four, highest first), bit 13 runs a data
// phase (bits 17-18 give 1 or 2 bytes, else bits 19-20 1 to 3, else 4: the
// low bytes of the transmit word go out highest first, the bytes coming in
// fill the low bytes of the receive word, the first highest), bit 14
// releases chip select at the end. Busy (bit 21) then reads set for
// busyReads reads of the control word (or for ever).
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

class SultoDevice;

struct SultoSpiHeader {
  uint32_t value = 0;
  unsigned bytes = 0;
};

class SultoSpiController {
 public:
  explicit SultoSpiController(SultoDevice& device) : device_(device) {}

  uint32_t ReadControl();
  void WriteControl(uint32_t value);

  uint32_t transmit = 0;
  uint32_t receive = 0;
  uint32_t header = 0;
  uint32_t control = 0;
  int busyReads = 0;  // -1: stuck
  // What ran: every header sent, and the data phases by length.
  std::vector<SultoSpiHeader> headers;
  uint64_t dataPhases = 0;
  uint64_t fullDataPhases = 0;  // of four bytes
  bool logHeaders = true;

 private:
  void Select();
  uint8_t Exchange(uint8_t out);
  void Deselect();

  SultoDevice& device_;
  bool selected_ = false;
  int busyLeft_ = 0;
  uint8_t opcode_ = 0;     // of the command in progress
  unsigned answered_ = 0;  // data bytes since its header
};

}  // namespace emu
