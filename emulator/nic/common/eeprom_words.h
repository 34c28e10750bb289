// An adapter's EEPROM: an array of 16-bit words (64 to 32,768) that every
// road to it shares (a word-access register, Microwire or SPI pins), so a
// word written on one road reads back on all. Addresses wrap modulo the
// size, as a part ignores address bits it does not have (the size probe
// relies on it). On byte roads byte 2k is the low byte of word k.
//
// EepromWordAccess is the word-access register of the adapter (address,
// data, start, done): a read or write starts with the start bit and shows
// done after a virtual delay and a number of polls. A front end either calls
// Start/Done/Data or uses the register form with its bit layout. Faults:
// words whose read never completes, writes that never complete (and are not
// stored).
#pragma once

#include <stdint.h>

#include <set>
#include <vector>

#include "emulator/core/clock.h"

namespace emu {

class EepromWords {
 public:
  explicit EepromWords(uint32_t wordCount, uint16_t fill = 0xFFFF) : words(wordCount, fill) {}

  uint32_t Size() const { return static_cast<uint32_t>(words.size()); }
  uint16_t Read(uint32_t address);
  void Write(uint32_t address, uint16_t value);
  uint8_t ReadByte(uint32_t byteAddress);
  void WriteByte(uint32_t byteAddress, uint8_t value);

  std::vector<uint16_t> words;
  uint64_t reads = 0;       // word reads
  uint64_t writes = 0;      // word writes
  uint64_t byteReads = 0;   // bytes read on byte roads
  uint64_t byteWrites = 0;  // bytes written on byte roads
};

// Where the fields sit in a word-access register.
struct EepromWordAccessLayout {
  unsigned startBit = 0;
  unsigned doneBit = 1;
  unsigned addressShift = 2;
  unsigned addressBits = 14;
  unsigned dataShift = 16;
};

class EepromWordAccess {
 public:
  // A register that reads (write false) or writes words.
  EepromWordAccess(const VirtualClock& clock, EepromWords& eeprom, bool write)
      : clock_(clock), eeprom_(eeprom), write_(write) {}

  void Start(uint32_t address, uint16_t data = 0);
  // One look at the done bit; counts as a poll.
  bool Done();
  uint16_t Data() const { return data_; }
  uint32_t Address() const { return address_; }

  uint32_t ReadRegister();
  void WriteRegister(uint32_t value);

  EepromWordAccessLayout layout;
  uint64_t doneNs = 0;              // virtual time from start to done
  uint32_t doneAfterPolls = 0;      // polls that still read not done
  std::set<uint32_t> failingReads;  // word addresses (before wrap) whose read never completes
  bool writesFail = false;
  uint64_t started = 0;
  uint64_t completed = 0;

 private:
  const VirtualClock& clock_;
  EepromWords& eeprom_;
  bool write_;
  uint32_t address_ = 0;
  uint16_t data_ = 0;
  bool running_ = false;
  bool done_ = false;
  bool stuck_ = false;
  uint64_t startNs_ = 0;
  uint32_t polls_ = 0;
};

}  // namespace emu
