// The bypass controller of the bypass boards: a small device on three
// general-purpose pins of the MAC's pins register (ta02: data in bit 0,
// clock bit 7, data out bit 6; ta04: bits 0, 2 and 1), with a status word
// (bypass state, the modes of events 1-5, the watchdog), an EEPROM of 256
// bytes holding its event log, and a 32-bit exchange: a start (data falls
// while the clock is high), 32 command bits taken at the clock's rising
// edges while the answer's bits go out, most significant first, and a stop
// (data rises while the clock is high). The answer of an exchange is the one
// ready when it starts: the status word after a status command, the latched
// EEPROM byte (with the log index in bits 27:20) after an EEPROM command;
// its bits 31:30 are the previous command's field.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

namespace emu {

struct TervoBypassSetup {
  bool present = false;
  uint32_t status = 0;       // bits 18:16, 14, 13:4 and 1:0
  uint32_t validBits = 0x4;  // bits 3:2 of a status answer (0: never valid)
  // Status reads after a write that still show the old word.
  uint32_t applyAfterExchanges = 0;
  uint8_t logIndex = 0;         // the newest log entry, bits 27:20 of an EEPROM answer
  std::vector<uint8_t> eeprom;  // 256 bytes (0xFF past it)
};

class TervoBypassController {
 public:
  // The pins as they sit on the board, by generation (false: ta04).
  void Configure(const TervoBypassSetup& setup, bool ta02);
  // A write of the pins register and the level the MAC then reads on the
  // controller's data-out pin.
  void PinsWritten(uint32_t value);
  uint32_t PinsRead(uint32_t held) const;

  TervoBypassSetup setup;
  uint32_t dataIn = 0x01, clock = 0x04, dataOut = 0x02;
  std::vector<uint32_t> commands;                   // every whole command taken
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // EEPROM (address, byte) written
  uint64_t brokenFrames = 0;                        // frames stopped short of 32 bits

 private:
  void Take(uint32_t command);
  uint32_t Answer() const;
  bool Driven(uint32_t value, uint32_t pin) const { return (value & (pin << 8)) != 0; }

  bool clockHigh_ = true, dataHigh_ = true, inFrame_ = false;
  uint32_t bits_ = 0, shift_ = 0, answer_ = 0;
  uint32_t lastField_ = 0, latched_ = 0;
  uint32_t pending_ = 0, pendingLeft_ = 0;
  bool hasPending_ = false;
};

}  // namespace emu
