// The flash sequencer (FLSW) in front of a flash part: a command register
// (bits 23-0 address, 27-24 opcode: 0 read, 1 write, 2 erase the 4 KB
// sector, 3 erase the whole part; 28 reads 1 after a write of an accepted
// command; 29 in progress; 30 done; 31 ready), a burst counter (the bytes
// the next command moves, 12 bits) and a data register that moves one dword
// per step, little-endian in flash order. Every step is in progress for a
// virtual time and then done; a data access while a step is in progress is
// lost (a read returns the register's old value). The last dword of a burst
// moves only the bytes the counter has left.
//
// A front end maps the three registers onto its offsets. An optional guard
// says whether the host holds the flash semaphore; without it, data writes
// and erases are refused. Faults: commands not accepted, a command that stays
// in progress for ever, a burst that stops after a number of dwords.
#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/nor_flash_array.h"

namespace emu {

constexpr uint32_t kFlswAccepted = 1u << 28;
constexpr uint32_t kFlswInProgress = 1u << 29;
constexpr uint32_t kFlswDone = 1u << 30;
constexpr uint32_t kFlswReady = 1u << 31;

struct FlswTiming {
  uint64_t commandNs = 1000;      // a read or write command until its first step
  uint64_t readDwordNs = 0;       // fetching the next dword of a read
  uint64_t writeDwordNs = 20000;  // programming one dword
  uint64_t sectorEraseNs = 40000000;
  uint64_t deviceEraseNs = 2000000000ull;
};

struct FlswFaults {
  bool rejectCommands = false;
  bool hangAfterCommand = false;       // the next accepted command never finishes
  int64_t burstStopsAfterDwords = -1;  // a burst hangs after this many dwords
};

struct FlswCommandRecord {
  uint8_t opcode = 0;
  uint32_t address = 0;
  uint32_t burst = 0;  // the burst counter when the command came
  bool accepted = false;
};

class FlswSequencer {
 public:
  FlswSequencer(const VirtualClock& clock, NorFlashArray& array) : clock_(clock), array_(array) {}

  uint32_t ReadCommand() const;
  void WriteCommand(uint32_t value);
  uint32_t ReadBurst() const { return burst_; }
  void WriteBurst(uint32_t value) { burst_ = value & 0xFFF; }
  uint32_t ReadData();
  void WriteData(uint32_t value);

  bool InProgress() const;

  FlswTiming timing;
  FlswFaults faults;
  std::function<bool()> hostOwnsFlash;  // empty: always
  std::vector<FlswCommandRecord> log;
  uint64_t dataReads = 0;
  uint64_t dataWrites = 0;
  uint64_t lostAccesses = 0;     // data accesses while a step was in progress
  uint64_t refusedAccesses = 0;  // writes and erases without the semaphore

  size_t Count(uint8_t opcode) const;

 private:
  void Step(uint64_t ns);
  bool Owned() const { return !hostOwnsFlash || hostOwnsFlash(); }
  uint32_t Fetch() const;

  const VirtualClock& clock_;
  NorFlashArray& array_;
  uint32_t burst_ = 0;
  uint32_t command_ = 0;  // address and opcode of the last command
  bool accepted_ = false;
  int op_ = -1;  // the transfer in progress: 0 read, 1 write
  uint32_t cursor_ = 0;
  uint32_t remaining_ = 0;
  uint64_t movedDwords_ = 0;
  uint32_t data_ = 0;
  uint64_t stepDoneNs_ = 0;
  bool hung_ = false;
};

}  // namespace emu
