/*
 * Plays the part one byte cycle at a time: Read8 and Write8 hold the command state machine, and
 * the wider accesses split into them. No timer runs. A program or erase changes the array at once
 * and then sets a busy deadline on the virtual clock, which hides the result behind status reads
 * until it passes. A page load that has timed out is likewise noticed at the next access.
 */
#include "emulator/nic/common/parallel_flash.h"

#include <algorithm>

namespace emu {

ParallelFlash::ParallelFlash(const VirtualClock& clock, ParallelFlashPart conf)
    : array(conf.size), clock_(clock), spec_(conf) {}

bool ParallelFlash::Busy() const { return clock_.NowNs() < busyUntilNs_; }

size_t ParallelFlash::Count(ParallelFlashEventKind kind) const {
  return static_cast<size_t>(std::count_if(
      log.begin(), log.end(), [kind](const ParallelFlashEvent& e) { return e.kind == kind; }));
}

// The data byte supplies status bit 7 in complement: after programming 0x80 that bit reads 0 while
// busy, after 0x7F it reads 1.
void ParallelFlash::Start(uint64_t ns, uint8_t data) {
  busyUntilNs_ = clock_.NowNs() + ns;
  busyData_ = data;
}

// Busy time counts from this call, not from the last byte loaded. A page that runs past the end of
// the array is cut there.
void ParallelFlash::CommitPage() {
  pageLoading_ = false;
  uint32_t loaded = 0;
  for (uint32_t i = 0; i < spec_.pageSize; ++i) {
    uint32_t a = pageBase_ + i;
    if (a >= array.Size()) break;
    // The page is rewritten whole: cells not loaded come out erased.
    if (array.unerasable.count(a) == 0) array.bytes[a] = 0xFF;
    // -1 marks a cell no write loaded, so a loaded 0xFF still counts in the logged length.
    if (pageBytes_[i] >= 0) {
      array.Program(a, static_cast<uint8_t>(pageBytes_[i]));
      ++loaded;
    }
  }
  log.push_back({ParallelFlashEventKind::kPageProgram, pageBase_, loaded});
  Start(spec_.pageProgramNs, 0);
}

// Has to run at the start of each access: otherwise a write that comes after the load time would
// still join the old page.
void ParallelFlash::EndPageLoadIfIdle() {
  if (pageLoading_ && clock_.NowNs() - lastLoadNs_ >= spec_.pageLoadNs) CommitPage();
}

uint8_t ParallelFlash::Read8(uint32_t offset) {
  EndPageLoadIfIdle();
  // The commit makes the part busy, so this same read goes on to return status.
  if (pageLoading_) CommitPage();  // a read ends the load
  offset %= array.Size();
  if (toggleForever && offset == 0) {
    // Only bit 6 is forced here; the other bits come from the cell. The counter is shared with the
    // busy status below, and an even count gives 0.
    return static_cast<uint8_t>((array.Read(0) & ~0x40) | (statusReads_++ & 1 ? 0x40 : 0));
  }
  if (Busy()) {
    return static_cast<uint8_t>((~busyData_ & 0x80) | (statusReads_++ & 1 ? 0x40 : 0));
  }
  // Bit 0 of the offset alone picks the byte: id 0x1F35 reads 0x1F at even offsets and 0x35 at odd
  // ones.
  if (idMode_) return static_cast<uint8_t>(offset & 1 ? spec_.id & 0xFF : spec_.id >> 8);
  return array.Read(offset);
}

void ParallelFlash::Write8(uint32_t offset, uint8_t value) {
  EndPageLoadIfIdle();
  ++writes;
  // A write dropped here moves no command sequence on and does not end a page load that is still
  // within its time.
  if (!writeEnabled) {
    ++droppedWrites;
    return;
  }
  offset %= array.Size();
  const uint64_t now = clock_.NowNs();
  if (pageLoading_) {
    // Division rounds down to the page start: with 128-byte pages, 0x1234 gives 0x1200. A byte
    // loaded twice keeps the later value, and each load restarts the time limit.
    if (offset / spec_.pageSize * spec_.pageSize == pageBase_) {
      pageBytes_[offset - pageBase_] = value;
      lastLoadNs_ = now;
      return;
    }
    // The write itself is lost; it is neither loaded nor decoded as a command.
    CommitPage();  // a write outside the page ends the load
    return;
  }
  if (Busy()) return;

  if (spec_.kind == ParallelFlashKind::kTwoCommand) {
    // Comes before the command decode, so a data byte such as 0x20 or 0x90 is programmed and not
    // taken as a command.
    if (twoCommandProgram_) {
      twoCommandProgram_ = false;
      array.Program(offset, value);
      log.push_back({ParallelFlashEventKind::kProgram, offset, 1});
      Start(spec_.byteProgramNs, value);
      return;
    }
    // Any command disarms the erase, so the two 0x20 writes must follow each other directly.
    bool erase = eraseArmed_;
    eraseArmed_ = false;
    switch (value) {
      case 0x40:
      case 0x10:
        twoCommandProgram_ = true;
        break;
      case 0x20:
        if (erase) {
          array.Erase(0, array.Size());
          log.push_back({ParallelFlashEventKind::kChipErase, 0, array.Size()});
          Start(spec_.chipEraseNs, 0);
        } else {
          eraseArmed_ = true;
        }
        break;
      case 0x90:
        idMode_ = true;
        log.push_back({ParallelFlashEventKind::kIdMode, offset, 0});
        break;
      case 0xC0:  // program verify
      case 0xA0:  // erase verify
        idMode_ = false;
        break;
      default:  // 0x00, 0xFF and anything unknown: read mode
        if (idMode_) log.push_back({ParallelFlashEventKind::kReadMode, offset, 0});
        idMode_ = false;
        break;
    }
    return;
  }

  // The armed data byte skips the sequence decode below, so 0xAA or 0xF0 can be programmed. On a
  // page part it also fixes which page is loaded.
  if (programArmed_) {
    programArmed_ = false;
    if (spec_.kind == ParallelFlashKind::kPage) {
      pageLoading_ = true;
      pageBase_ = offset / spec_.pageSize * spec_.pageSize;
      pageBytes_.assign(spec_.pageSize, -1);
      pageBytes_[offset - pageBase_] = value;
      lastLoadNs_ = now;
      return;
    }
    array.Program(offset, value);
    log.push_back({ParallelFlashEventKind::kProgram, offset, 1});
    Start(spec_.byteProgramNs, value);
    return;
  }
  // The unlock and command sequences; a cycle out of order starts again.
  if (value == 0xF0 && unlock_ != 1) {
    if (idMode_) log.push_back({ParallelFlashEventKind::kReadMode, offset, 0});
    idMode_ = false;
    unlock_ = 0;
    return;
  }
  // Cleared first, so a cycle that matches no branch starts over. A chip erase steps 0, 1, 2
  // through the first unlock, 3 on 0x80, 4 and 5 through the second, then 0x10 erases.
  int step = unlock_;
  unlock_ = 0;
  if ((step == 0 || step == 3) && offset == 0x5555 && value == 0xAA) {
    unlock_ = step + 1;
  } else if ((step == 1 || step == 4) && offset == 0x2AAA && value == 0x55) {
    unlock_ = step + 1;
  } else if (step == 2 && offset == 0x5555) {
    if (value == 0x90) {
      idMode_ = true;
      log.push_back({ParallelFlashEventKind::kIdMode, offset, 0});
    } else if (value == 0xA0) {
      programArmed_ = true;
    } else if (value == 0x80) {
      unlock_ = 3;
    }
  } else if (step == 5 && offset == 0x5555 && value == 0x10) {
    array.Erase(0, array.Size());
    log.push_back({ParallelFlashEventKind::kChipErase, 0, array.Size()});
    Start(spec_.chipEraseNs, 0);
  }
}

// Low byte first, each a full read cycle: a 16-bit read in id mode of part 0x1F35 gives 0x351F,
// and wide status reads advance the toggle once per byte.
uint64_t ParallelFlash::Read(uint64_t offset, unsigned width) {
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    v |= uint64_t{Read8(static_cast<uint32_t>(offset + i))} << (8 * i);
  }
  return v;
}

// Bytes go out as separate cycles in rising address order, so a 16-bit 0x00AA at 0x5555 also
// writes 0x00 at 0x5556, which breaks the unlock sequence.
void ParallelFlash::Write(uint64_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) {
    Write8(static_cast<uint32_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Kind and size are looked up separately, and found reports the size table alone: 0xEF40 has a
// size but stays kOther.
ParallelFlashPart ParallelFlashPreset(uint16_t id, bool* found) {
  static const uint16_t kTwoCommand[] = {0x012A, 0x2002, 0x31B4, 0x31B8,
                                         0x31B9, 0x31BD, 0x89B4, 0x89BD};
  static const uint16_t kPolling[] = {0x1F03, 0x1F05, 0x1F07, 0x1F13, 0x1F17, 0x1F3D,
                                      0x2027, 0xBFB4, 0xBFD4, 0xBFD5, 0xBFD6, 0xBFD7};
  static const struct {
    uint16_t id;
    uint32_t page;
  } kPage[] = {{0x1F35, 128}, {0x1FBA, 256}, {0x1FDC, 64}, {0xBF3D, 128}};
  static const struct {
    uint32_t size;
    uint16_t ids[8];
  } kSizes[] = {
      {0x8000, {0x1FDC, 0x31B9}},
      {0x10000, {0x1F03, 0x1F3D, 0x2002, 0x2027, 0x31B8, 0xBF3D, 0xBFB4, 0xBFD4}},
      {0x20000, {0x1F05, 0x1F17, 0x1F35, 0x31B4, 0x89B4, 0xBFD5}},
      {0x40000, {0x012A, 0x1F07, 0x1FBA, 0x31BD, 0x89BD, 0xBFD6}},
      {0x80000, {0x1F13, 0xBFD7}},
      {16384000, {0xEF40}},
  };
  ParallelFlashPart s;
  s.id = id;
  s.kind = ParallelFlashKind::kOther;
  bool listed = false;
  for (uint16_t v : kTwoCommand) {
    if (v != id) continue;
    // Timed by the host: 20 us per byte, 20 ms per erase.
    s.kind = ParallelFlashKind::kTwoCommand;
    // Half of the host's waits, so the part is idle again when the host goes on.
    s.byteProgramNs = 10000;
    s.chipEraseNs = 10000000;
  }
  for (uint16_t v : kPolling) {
    if (v == id) s.kind = ParallelFlashKind::kPolling;
  }
  for (const auto& p : kPage) {
    if (p.id == id) {
      s.kind = ParallelFlashKind::kPage;
      s.pageSize = p.page;
    }
  }
  for (const auto& row : kSizes) {
    for (uint16_t v : row.ids) {
      // Short rows are padded with zeros; without the first test, id 0 would match them.
      if (v != 0 && v == id) {
        s.size = row.size;
        listed = true;
      }
    }
  }
  if (found != nullptr) *found = listed;
  return s;
}

}  // namespace emu
