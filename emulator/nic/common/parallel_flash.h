// An old parallel flash part sitting directly in the adapter's flash window:
// byte reads and writes at window offsets (the MmioModel side lets a front
// end map it as a BAR). Commands follow the part's kind:
//
// - polling and page parts: unlock cycles 0xAA at 0x5555 and 0x55 at 0x2AAA,
//   then at 0x5555: 0x90 id mode (offset 0 the manufacturer byte, 1 the
//   device byte; left with 0xF0), 0xA0 program, 0x80 then a second unlock
//   and 0x10 the six-write chip erase. A polling part programs the next byte
//   written; a page part loads the bytes written inside one page and
//   programs the page when a read comes, a write leaves the page or no write
//   came for the load time (bytes of the page not loaded read 0xFF after).
//   While a program or erase runs, every read returns status with bit 6
//   toggling from read to read and bit 7 the complement of the data.
// - two-command parts: 0x40 then the data byte at its address programs it,
//   0xC0 program verify, 0x20 0x20 chip erase, 0xA0 erase verify (reads show
//   the cells), 0x90 id mode, 0x00 or 0xFF read mode. The host times these
//   parts: writes during a program or erase are ignored.
//
// Programming only clears bits. A front end gate (writeEnabled) drops writes
// while the adapter's flash write enable is off. Faults: bytes whose
// read-back never matches (they do not program), bit 6 toggling for ever at
// offset 0 (the poll address; other bytes read normally), bytes that do not
// erase.
#pragma once

#include <stdint.h>

#include <set>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/core/mmio.h"
#include "emulator/nic/common/nor_flash_array.h"

namespace emu {

enum class ParallelFlashKind { kPolling, kPage, kTwoCommand, kOther };

struct ParallelFlashPart {
  uint16_t id = 0;  // manufacturer << 8 | device
  uint32_t size = 0x10000;
  ParallelFlashKind kind = ParallelFlashKind::kPolling;
  uint32_t pageSize = 128;
  uint64_t byteProgramNs = 20000;
  uint64_t pageProgramNs = 3000000;
  uint64_t chipEraseNs = 1000000000;
  uint64_t pageLoadNs = 30000;  // a page load ends after this long without a write
};

enum class ParallelFlashEventKind { kIdMode, kReadMode, kProgram, kPageProgram, kChipErase };

struct ParallelFlashEvent {
  ParallelFlashEventKind kind;
  uint32_t offset = 0;
  uint32_t length = 0;  // bytes programmed
};

class ParallelFlash : public MmioModel {
 public:
  ParallelFlash(const VirtualClock& clock, ParallelFlashPart conf);

  uint8_t Read8(uint32_t offset);
  void Write8(uint32_t offset, uint8_t value);
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

  bool Busy() const;
  const ParallelFlashPart& conf() const { return spec_; }

  NorFlashArray array;
  bool writeEnabled = true;
  bool toggleForever = false;
  std::vector<ParallelFlashEvent> log;
  uint64_t writes = 0;
  uint64_t droppedWrites = 0;  // writes while the gate was off

  size_t Count(ParallelFlashEventKind kind) const;

 private:
  void CommitPage();
  void EndPageLoadIfIdle();
  void Start(uint64_t ns, uint8_t data);

  const VirtualClock& clock_;
  ParallelFlashPart spec_;
  int unlock_ = 0;  // unlock cycles seen: 0, 1, 2; 3-5 inside the erase sequence
  bool idMode_ = false;
  bool programArmed_ = false;
  bool twoCommandProgram_ = false;
  bool eraseArmed_ = false;  // two-command: the first 0x20 came
  bool pageLoading_ = false;
  uint32_t pageBase_ = 0;
  std::vector<int> pageBytes_;
  uint64_t lastLoadNs_ = 0;
  uint64_t busyUntilNs_ = 0;
  uint8_t busyData_ = 0;
  uint64_t statusReads_ = 0;
};

// The part behind a flash id: its group (two-command, polling, page with its
// page size, any other) and its size from the parallel size table. found is
// false for an id in neither (the part then gets 64 KB).
ParallelFlashPart ParallelFlashPreset(uint16_t id, bool* found = nullptr);

}  // namespace emu
