// Masters that drive the models' lines the way the adapters' engines do, so
// that the tests speak to the parts at the line level: an SPI master (the
// first answer bit sampled before any further clock, every later bit after
// a clock pulse), a Microwire master, a bit-banged MDIO master and a
// two-wire master. Each line change costs one virtual microsecond.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/mdio_frame_decoder.h"

namespace emu {

template <class Part>
class SpiMaster {
 public:
  SpiMaster(Part& part, VirtualClock& clock) : part_(part), clock_(clock) { Lines(); }

  void Select() {
    csN_ = false;
    Lines();
  }
  void Deselect() {
    csN_ = true;
    Lines();
  }
  void Out(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      si_ = (byte >> i & 1) != 0;
      Lines();
      Pulse();
    }
  }
  // A byte in; the first byte after a command takes its top bit as it stands.
  uint8_t In(bool first) {
    uint8_t b = 0;
    for (int i = 7; i >= 0; --i) {
      if (!(first && i == 7)) Pulse();
      b = static_cast<uint8_t>(b | (part_.DataOut() ? 1 : 0) << i);
    }
    return b;
  }
  // One selected transaction: bytes out, then count bytes in.
  std::vector<uint8_t> Run(const std::vector<uint8_t>& out, size_t count = 0) {
    Select();
    for (uint8_t b : out) Out(b);
    std::vector<uint8_t> in;
    for (size_t i = 0; i < count; ++i) in.push_back(In(i == 0));
    Deselect();
    return in;
  }
  std::vector<uint8_t> Read(uint32_t address, size_t count, uint8_t opcode = 0x03) {
    std::vector<uint8_t> out = {opcode, static_cast<uint8_t>(address >> 16),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    if (opcode == 0x0B) out.push_back(0);
    return Run(out, count);
  }
  uint8_t Status(uint8_t opcode = 0x05) { return Run({opcode}, 1)[0]; }

 private:
  void Lines() {
    part_.SetLines(csN_, clk_, si_);
    clock_.Advance(1000);
  }
  void Pulse() {
    clk_ = true;
    Lines();
    clk_ = false;
    Lines();
  }

  Part& part_;
  VirtualClock& clock_;
  bool csN_ = true;
  bool clk_ = false;
  bool si_ = false;
};

template <class Part>
class MicrowireMaster {
 public:
  MicrowireMaster(Part& part, VirtualClock& clock) : part_(part), clock_(clock) { Lines(); }

  void Select() {
    cs_ = true;
    Lines();
  }
  void Out(uint32_t data, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      di_ = (data >> i & 1) != 0;
      Lines();
      Pulse();
    }
    di_ = false;
    Lines();
  }
  uint32_t In(unsigned count) {
    uint32_t v = 0;
    for (unsigned i = 0; i < count; ++i) {
      sk_ = true;
      Lines();
      v = v << 1 | (part_.DataOut() ? 1 : 0);
      sk_ = false;
      Lines();
    }
    return v;
  }
  // Chip select down and up again with a clock pulse between.
  void Standby() {
    sk_ = false;
    cs_ = false;
    Lines();
    sk_ = true;
    Lines();
    cs_ = true;
    Lines();
    sk_ = false;
    Lines();
  }
  void Deselect() {
    cs_ = false;
    di_ = false;
    Lines();
  }
  bool DataOut() const { return part_.DataOut(); }

 private:
  void Lines() {
    part_.SetLines(cs_, sk_, di_);
    clock_.Advance(1000);
  }
  void Pulse() {
    sk_ = true;
    Lines();
    sk_ = false;
    Lines();
  }

  Part& part_;
  VirtualClock& clock_;
  bool cs_ = false;
  bool sk_ = false;
  bool di_ = false;
};

// Frames on a bit-banged management line: the data bit set with the clock
// low, then a clock pulse; a read releases the line, gives one clock for the
// turnaround, then samples each bit after raising the clock.
class MdioMaster {
 public:
  MdioMaster(MdioFrameDecoder& decoder, VirtualClock& clock) : d_(decoder), clock_(clock) {}

  void Out(uint32_t bits, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      data_ = (bits >> i & 1) != 0;
      drive_ = true;
      Lines();
      Pulse();
    }
  }
  void Preamble() { Out(0xFFFFFFFF, 32); }
  uint16_t In() {
    drive_ = false;
    Lines();
    Pulse();
    uint16_t v = 0;
    for (int i = 0; i < 16; ++i) {
      clk_ = true;
      Lines();
      v = static_cast<uint16_t>(v << 1 | (d_.Data() ? 1 : 0));
      clk_ = false;
      Lines();
    }
    Pulse();
    return v;
  }
  uint16_t Read22(unsigned phy, unsigned reg) {
    Preamble();
    Out(0x1800 | phy << 5 | reg, 14);
    return In();
  }
  void Write22(unsigned phy, unsigned reg, uint16_t value) {
    Preamble();
    Out((0x5002u | phy << 7 | reg << 2) << 16 | value, 32);
  }
  // Clause 45: start 00, opcode, addresses, turnaround 10 and the word.
  void Frame45(unsigned op, unsigned phy, unsigned mmd, uint16_t value) {
    Preamble();
    Out((op << 12 | phy << 7 | mmd << 2 | 2) << 16 | value, 32);
  }
  uint16_t Read45(unsigned phy, unsigned mmd, bool increment = false) {
    Preamble();
    Out((increment ? 2u : 3u) << 10 | phy << 5 | mmd, 14);
    return In();
  }

 private:
  void Lines() {
    d_.SetLines(clk_, drive_, data_);
    clock_.Advance(1000);
  }
  void Pulse() {
    clk_ = true;
    Lines();
    clk_ = false;
    Lines();
  }

  MdioFrameDecoder& d_;
  VirtualClock& clock_;
  bool clk_ = false;
  bool drive_ = false;
  bool data_ = true;
};

// A two-wire master: true releases a line, false pulls it low; the clock is
// raised and then waited for while a slave stretches it (up to 500 tries).
class I2cMaster {
 public:
  I2cMaster(I2cBus& bus, VirtualClock& clock) : bus_(bus), clock_(clock) {}

  void Start() {
    Set(scl_, true);
    RaiseClock();
    Set(true, false);
    Set(false, false);
  }
  void Stop() {
    Set(false, false);
    RaiseClock();
    Set(true, true);
  }
  // Returns whether the clock rose at all.
  bool RaiseClock() {
    Set(true, sda_);
    for (int i = 0; i < 500; ++i) {
      if (bus_.Clock()) return true;
      clock_.Advance(1000);
    }
    return false;
  }
  bool WriteByte(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      Set(false, (byte >> i & 1) != 0);
      RaiseClock();
      Set(false, sda_);
    }
    Set(false, true);
    RaiseClock();
    bool ack = !bus_.Data();
    Set(false, true);
    return ack;
  }
  uint8_t ReadByte(bool ack) {
    uint8_t b = 0;
    Set(false, true);
    for (int i = 7; i >= 0; --i) {
      RaiseClock();
      b = static_cast<uint8_t>(b | (bus_.Data() ? 1 : 0) << i);
      Set(false, true);
    }
    Set(false, !ack);
    RaiseClock();
    Set(false, true);
    return b;
  }

 private:
  void Set(bool scl, bool sda) {
    scl_ = scl;
    sda_ = sda;
    bus_.SetMaster(scl, sda);
    clock_.Advance(1000);
  }

  I2cBus& bus_;
  VirtualClock& clock_;
  bool scl_ = true;
  bool sda_ = true;
};

}  // namespace emu
