// The bypass controller's side of the pins: edges, frames and commands.

#include "emulator/nic/tervo/tervo_bypass.h"

namespace emu {

namespace {

// Bits 3:2 are left out because Answer fills them from validBits, so a status write cannot change
// them.
constexpr uint32_t kStatusFields = 0x70000 | 0x4000 | 0x3FF0 | 0x3;

}  // namespace

void TervoBypassController::Configure(const TervoBypassSetup& s, bool ta02) {
  setup = s;
  // Pads a short image and cuts a long one, so an address masked to 8 bits stays in range in
  // Answer and Take.
  setup.eeprom.resize(256, 0xFF);
  dataIn = 0x01;
  clock = ta02 ? 0x80 : 0x04;
  dataOut = ta02 ? 0x40 : 0x02;
}

uint32_t TervoBypassController::Answer() const {
  uint32_t word = lastField_ << 30;
  if (lastField_ == 2)
    return word | static_cast<uint32_t>(setup.logIndex) << 20 | latched_ << 8 |
           setup.eeprom[latched_];
  return word | (setup.status & kStatusFields) | (setup.validBits & 0xC);
}

void TervoBypassController::Take(uint32_t command) {
  commands.push_back(command);
  uint32_t field = command >> 30;
  bool write = (command & 0x20000000) != 0;
  // Only status reads count down, and the answer was fixed when the exchange started: with
  // applyAfterExchanges 1, the first read after a write still returns the old word although it
  // applies the new one here, and the second returns the new one.
  if (hasPending_ && field == 0 && !write && --pendingLeft_ == 0) {
    setup.status = pending_;
    hasPending_ = false;
  }
  if (field == 0 && write) {
    pending_ = command & kStatusFields;
    pendingLeft_ = setup.applyAfterExchanges;
    hasPending_ = true;
    if (pendingLeft_ == 0) {
      setup.status = pending_;
      hasPending_ = false;
    }
  } else if (field == 2) {
    uint32_t address = (command >> 8) & 0xFF;
    if (write && (command & 0x10000) != 0) {
      setup.eeprom[address] = static_cast<uint8_t>(command);
      writes.push_back({static_cast<uint8_t>(address), static_cast<uint8_t>(command)});
    } else {
      latched_ = address;
    }
  }
  lastField_ = field;
}

void TervoBypassController::PinsWritten(uint32_t value) {
  // An undriven line floats high.
  bool clk = !Driven(value, clock) || (value & clock) != 0;
  bool data = !Driven(value, dataIn) || (value & dataIn) != 0;
  if (clk && clockHigh_ && data != dataHigh_) {
    if (!data) {  // start
      inFrame_ = true;
      bits_ = 0;
      shift_ = 0;
      answer_ = Answer();
    } else if (inFrame_) {  // stop
      inFrame_ = false;
      if (bits_ == 32)
        Take(shift_);
      else
        ++brokenFrames;
    }
  } else if (clk && !clockHigh_ && inFrame_ && bits_ < 32) {  // rising edge: take a bit
    // The cap at 32 ignores the further clock rise that a stop may need after data goes low, so a
    // whole command is not shifted again.
    shift_ = shift_ << 1 | (data ? 1u : 0u);
    ++bits_;
  }
  clockHigh_ = clk;
  dataHigh_ = data;
}

uint32_t TervoBypassController::PinsRead(uint32_t held) const {
  if (Driven(held, dataOut)) return held;  // the MAC drives the line itself
  bool level = false;
  // After rising edge n the line shows answer bit 32 - n: bit 31 after the first edge, bit 0 after
  // the 32nd.
  if (inFrame_ && bits_ >= 1 && bits_ <= 32) level = ((answer_ >> (32 - bits_)) & 1) != 0;
  return level ? held | dataOut : held & ~dataOut;
}

}  // namespace emu
