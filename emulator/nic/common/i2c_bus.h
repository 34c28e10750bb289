// A two-wire bus at the line level with slaves on it. Both lines are open
// drain: the master and any slave can only pull a line low or let it go, and
// the master senses the resulting levels. A start is the data line falling
// while the clock is high, a stop the data line rising while the clock is
// high. Bits are sampled on the rising clock edge; a slave changes the data
// line only while the clock is low (right after a falling edge). After each
// byte the receiver acknowledges by pulling the data line low during the
// ninth clock. A slave may stretch the clock by holding it low for a virtual
// time before and after an acknowledge; the clock then rises only when the
// stretch is over.
//
// The slave framework: a slave says which 8-bit addresses it answers (bit 0,
// the read bit, clear), takes written bytes (acknowledging or not) and gives
// bytes to read. Register-style front ends that move whole bytes use
// Transfer() on the same slaves, without lines.
//
// Faults: addresses that are not acknowledged, the data line stuck low, the
// clock held low for ever.
#pragma once

#include <stdint.h>

#include <memory>
#include <set>
#include <vector>

#include "emulator/core/clock.h"

namespace emu {

class I2cSlave {
 public:
  virtual ~I2cSlave() = default;
  virtual bool Answers(uint8_t address) const = 0;
  // The slave was addressed (read: bit 0 of the address byte).
  virtual void Begin(uint8_t address, bool read) {
    (void)address;
    (void)read;
  }
  // A byte from the master; true acknowledges it.
  virtual bool Write(uint8_t byte) = 0;
  // The next byte for the master (0xFF leaves the data line released).
  virtual uint8_t Read() = 0;
  // A stop or a repeated start ended the transfer.
  virtual void End() {}
};

struct I2cEvent {
  enum Kind { kStart, kStop, kByte } kind = kStart;
  uint8_t byte = 0;
  bool fromMaster = true;
  bool acknowledged = false;
};

class I2cBus {
 public:
  explicit I2cBus(const VirtualClock& clock) : clock_(clock) {}

  void Attach(std::shared_ptr<I2cSlave> slave) { slaves_.push_back(std::move(slave)); }
  I2cSlave* Find(uint8_t address) const;

  // The master's outputs: true lets the line go (high), false pulls it low.
  void SetMaster(bool clock, bool data);
  bool Clock();  // sensed levels
  bool Data();

  // Byte-level transfer: start, the address with the write bit and the
  // bytes to write (when there are any), a repeated start and the address
  // with the read bit for the bytes to read (acknowledged but the last),
  // stop. False when a byte was not acknowledged.
  bool Transfer(uint8_t address, const std::vector<uint8_t>& out, size_t inCount,
                std::vector<uint8_t>* in = nullptr);

  uint64_t stretchBeforeAckNs = 0;  // clock held low before each acknowledge
  uint64_t stretchAfterAckNs = 0;   // and after it
  std::set<uint8_t> noAck;          // addresses never acknowledged
  bool dataStuckLow = false;
  bool clockHeldLow = false;
  std::vector<I2cEvent> log;

 private:
  enum class Frame { kIdle, kAddress, kWrite, kRead, kIgnore };
  bool ClockLevel() const;
  bool DataLevel() const;
  void Settle();
  void Rising();
  void Falling();
  void Condition(bool start);

  const VirtualClock& clock_;
  std::vector<std::shared_ptr<I2cSlave>> slaves_;
  bool masterClock_ = true;
  bool masterData_ = true;
  bool slaveData_ = true;  // the active slave's output
  bool clockSeen_ = true;  // the clock level last processed
  bool dataSeen_ = true;
  uint64_t holdUntilNs_ = 0;
  Frame frame_ = Frame::kIdle;
  I2cSlave* active_ = nullptr;
  unsigned edges_ = 0;  // rising edges in the current nine-clock frame
  uint8_t shift_ = 0;
  bool acked_ = false;
  bool readMode_ = false;
};

}  // namespace emu
