// The controller's time-sync unit and IPsec tables.
//
// Time sync: 0x8C0C / 0x8C10 the system time (reading the low word latches
// the high one; writing the high word after the low one sets it), 0x8C14
// the increment, 0x8C18 / 0x8C1C the adjustment (from ta05 on 0x8C18 alone:
// bits 29:0 the amount, bit 31 backwards; before, 0x8C18 the low word and
// 0x8C1C the high one with bit 31 backwards, applied when the high word is
// written), 0x8C20 bit 31 holds the counter. Tx stamp 0x8C00 (bit 0
// latched) with 0x8C04 / 0x8C08, Rx stamp 0x5188 with 0x51E8 / 0x51A4 and
// the sequence id in 0x51A8 bits 31:16; reading a stamp's high word clears
// its latch.
//
// IPsec: a write to 0x8900 or 0x8E00 with bit 31 stores the data registers
// into the entry of bits 12:3, with bit 30 loads them from it (0x8E00 bits
// 2:1 select the IP, SPI or key table); the command bit reads back set for
// the fault's number of reads (for ever when it never completes), then
// clear.

#include <memory>
#include <utility>

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kSystemTimeLow = 0x8C0C, kSystemTimeHigh = 0x8C10, kIncrement = 0x8C14;
constexpr uint32_t kAdjustLow = 0x8C18, kAdjustHigh = 0x8C1C, kAuxControl = 0x8C20;
constexpr uint32_t kTxControl = 0x8C00, kTxLow = 0x8C04, kTxHigh = 0x8C08;
constexpr uint32_t kRxControl = 0x5188, kRxLow = 0x51E8, kRxHigh = 0x51A4, kRxSequence = 0x51A8;
constexpr uint64_t kTickNs = 16;
constexpr uint32_t kWriteCommand = 0x80000000, kReadCommand = 0x40000000;

uint64_t Now(const TervoAdapter& a) { return a.timeSync.clock->NowNs(); }

// Moves the base to now, so that a change takes effect from here on.
void Rebase(TervoAdapter& a) {
  a.timeSync.base = a.SystemTime();
  a.timeSync.since = Now(a);
}

void Adjust(TervoAdapter& a, uint64_t amount, bool backwards) {
  Rebase(a);
  a.timeSync.base = backwards ? a.timeSync.base - amount : a.timeSync.base + amount;
}

void InstallTimeSync(EmulatedPlatform& platform, TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  a.timeSync.clock = &platform.clock;
  a.timeSync.since = platform.clock.NowNs();
  bool late = a.board.generation >= TervoGeneration::kTa05;

  r.OnRead(kSystemTimeLow, [self]() {
    uint64_t now = self->SystemTime();
    self->timeSync.latchedHigh = static_cast<uint32_t>(now >> 32);
    return static_cast<uint32_t>(now);
  });
  r.OnRead(kSystemTimeHigh, [self]() { return self->timeSync.latchedHigh; });
  r.OnWrite(kSystemTimeLow, [self](uint32_t v) { self->timeSync.pendingLow = v; });
  r.OnWrite(kSystemTimeHigh, [self](uint32_t v) {
    self->timeSync.base = static_cast<uint64_t>(v) << 32 | self->timeSync.pendingLow;
    self->timeSync.since = Now(*self);
  });
  r.OnWrite(kIncrement, [self](uint32_t v) {
    Rebase(*self);
    self->block->Set(kIncrement, v);
  });
  r.OnWrite(kAuxControl, [self](uint32_t v) {
    Rebase(*self);
    self->block->Set(kAuxControl, v);
  });
  r.OnWrite(kAdjustLow, [self, late](uint32_t v) {
    self->block->Set(kAdjustLow, v);
    if (late) {
      Adjust(*self, v & 0x3FFFFFFF, (v & 0x80000000) != 0);
    } else {
      self->timeSync.adjustLow = v;
    }
  });
  if (!late) {
    r.OnWrite(kAdjustHigh, [self](uint32_t v) {
      self->block->Set(kAdjustHigh, v);
      uint64_t amount = static_cast<uint64_t>(v & 0x7FFFFFFF) << 32 | self->timeSync.adjustLow;
      Adjust(*self, amount, (v & 0x80000000) != 0);
    });
  }
  // Reading a stamp's high word releases its latch.
  r.OnRead(kTxHigh, [self]() {
    self->block->Set(kTxControl, self->block->Get(kTxControl) & ~1u);
    return self->block->Get(kTxHigh);
  });
  r.OnRead(kRxHigh, [self]() {
    self->block->Set(kRxControl, self->block->Get(kRxControl) & ~1u);
    return self->block->Get(kRxHigh);
  });
}

// One table command on an index register.
void TableCommand(TervoAdapter& a, uint32_t index, uint32_t value, uint32_t dataBase,
                  std::vector<std::vector<uint32_t>>& table, size_t words, uint32_t* pending,
                  uint32_t* polls) {
  uint32_t entry = (value >> 3) & 0x3FF;
  if (entry < table.size()) {
    std::vector<uint32_t>& row = table[entry];
    if (value & kWriteCommand) {
      for (size_t w = 0; w < words; ++w)
        row[w] = a.block->Get(dataBase + 4 * static_cast<uint32_t>(w));
    } else if (value & kReadCommand) {
      for (size_t w = 0; w < words; ++w)
        a.block->Set(dataBase + 4 * static_cast<uint32_t>(w), row[w]);
    }
  }
  a.block->Set(index, value & ~(kWriteCommand | kReadCommand));
  *pending = value & (kWriteCommand | kReadCommand);
  *polls = a.board.faults.ipsecCommandPolls;
}

// The index register as a read finds it: the command bit still set while
// the transfer runs.
uint32_t ReadIndex(TervoAdapter& a, uint32_t index, uint32_t* pending, uint32_t* polls) {
  uint32_t value = a.block->Get(index);
  if (*pending == 0) return value;
  if (a.board.faults.ipsecCommandNever) return value | *pending;
  if (a.board.faults.ipsecTxStoreNever && index == 0x8900 && (*pending & kWriteCommand))
    return value | *pending;
  if (*polls == 0) {
    *pending = 0;
    return value;
  }
  --*polls;
  return value | *pending;
}

void InstallIpSec(TervoAdapter& a) {
  a.ipsec.tx.assign(1024, std::vector<uint32_t>(5, 0));
  a.ipsec.ip.assign(128, std::vector<uint32_t>(4, 0));
  a.ipsec.spi.assign(1024, std::vector<uint32_t>(2, 0));
  a.ipsec.key.assign(1024, std::vector<uint32_t>(6, 0));
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  // The command under way on each index register and the reads it still shows.
  auto tx = std::make_shared<std::pair<uint32_t, uint32_t>>(0, 0);
  auto rx = std::make_shared<std::pair<uint32_t, uint32_t>>(0, 0);
  r.OnWrite(0x8900, [self, tx](uint32_t v) {
    TableCommand(*self, 0x8900, v, 0x8904, self->ipsec.tx, 5, &tx->first, &tx->second);
  });
  r.OnRead(0x8900, [self, tx]() { return ReadIndex(*self, 0x8900, &tx->first, &tx->second); });
  r.OnWrite(0x8E00, [self, rx](uint32_t v) {
    std::vector<std::vector<uint32_t>>* table = nullptr;
    uint32_t base = 0;
    size_t words = 0;
    switch ((v >> 1) & 0x3) {
      case 1:
        table = &self->ipsec.ip;
        base = 0x8E04;
        words = 4;
        break;
      case 2:
        table = &self->ipsec.spi;
        base = 0x8E14;
        words = 2;
        break;
      case 3:
        table = &self->ipsec.key;
        base = 0x8E1C;
        words = 6;
        break;
      default:
        break;
    }
    if (table != nullptr) {
      TableCommand(*self, 0x8E00, v, base, *table, words, &rx->first, &rx->second);
    } else {
      self->block->Set(0x8E00, v & ~(kWriteCommand | kReadCommand));
    }
  });
  r.OnRead(0x8E00, [self, rx]() { return ReadIndex(*self, 0x8E00, &rx->first, &rx->second); });
}

}  // namespace

uint64_t TervoAdapter::SystemTime() const {
  if (block->Get(kAuxControl) & 0x80000000) return timeSync.base;
  uint32_t increment = block->Get(kIncrement);
  uint64_t period = (increment >> 24) & 0xFF;
  if (period == 0) period = 1;
  uint64_t ticks = (timeSync.clock->NowNs() - timeSync.since) / kTickNs / period;
  return timeSync.base + ticks * (increment & 0xFFFFFF);
}

void TervoAdapter::LatchTxStamp(uint64_t stamp) {
  Set(kTxLow, static_cast<uint32_t>(stamp));
  Set(kTxHigh, static_cast<uint32_t>(stamp >> 32));
  Set(kTxControl, Get(kTxControl) | 1);
}

void TervoAdapter::LatchRxStamp(uint64_t stamp, uint16_t sequenceId) {
  Set(kRxLow, static_cast<uint32_t>(stamp));
  Set(kRxHigh, static_cast<uint32_t>(stamp >> 32));
  Set(kRxSequence, static_cast<uint32_t>(sequenceId) << 16);
  Set(kRxControl, Get(kRxControl) | 1);
}

void InstallOffloads(EmulatedPlatform& platform, TervoAdapter& adapter) {
  InstallTimeSync(platform, adapter);
  InstallIpSec(adapter);
}

}  // namespace emu
