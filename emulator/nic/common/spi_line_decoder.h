// The line side of a serial (SPI mode 0) part: the master drives chip
// select (low selects), clock and data-in; the part samples data-in on the
// rising clock edge and changes data-out after the falling edge, so the
// first bit of an answer is already on data-out after the falling edge that
// ends the byte it answers. An undriven data-out floats high.
//
// The decoder turns line changes into whole bytes for an SpiByteDevice; the
// SPI flash and SPI EEPROM models are such devices, and other front ends (a
// PHY's flash interface) call the byte side directly.
#pragma once

#include <stdint.h>

namespace emu {

class SpiByteDevice {
 public:
  virtual ~SpiByteDevice() = default;
  virtual void Select() = 0;
  // One byte received from the master; returns the byte the part shifts out
  // while the next one comes in.
  virtual uint8_t Receive(uint8_t in) = 0;
  virtual void Deselect() = 0;
  // False while the part leaves data-out undriven (absent, or no answer).
  virtual bool DrivesDataOut() const { return true; }
};

class SpiLineDecoder {
 public:
  explicit SpiLineDecoder(SpiByteDevice& device) : device_(device) {}

  // The master's three lines as they are now; only changes have effects.
  void SetLines(bool csN, bool clock, bool dataIn);
  bool DataOut() const;

  uint64_t risingEdges = 0;

 private:
  SpiByteDevice& device_;
  bool selected_ = false;
  bool clock_ = false;
  uint8_t in_ = 0;
  unsigned bits_ = 0;        // rising edges in the current byte
  uint8_t shiftOut_ = 0xFF;  // the byte going out
  uint8_t pending_ = 0xFF;   // answer to load at the next falling edge
  bool havePending_ = false;
  bool haveOut_ = false;  // an answer is being shifted out
  bool out_ = true;
};

}  // namespace emu
