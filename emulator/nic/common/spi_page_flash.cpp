/*
 * Turns the bytes exchanged between Select and Deselect into reads, status answers and cell
 * changes on an in-memory page array. Exchange gathers opcode, address and data and answers reads
 * at once; programs and erases wait for Deselect, which also logs the command and starts the busy
 * time. That time is checked when a later command's opcode arrives. Command addresses go through
 * Decode, whose result depends on the page size in force.
 */
#include "emulator/nic/common/spi_page_flash.h"

namespace emu {

namespace {

// Stride of a page in cells_ in both page sizes, so choosing 512-byte pages moves no data; 16
// bytes per page then fall outside the linear view.
const uint32_t kPhysicalPage = 528;
const uint32_t kBlockPages = 8;

bool HasAddress(uint8_t opcode) { return opcode == 0x03 || opcode == 0x82 || opcode == 0x50; }

}  // namespace

SpiPageFlash::SpiPageFlash(const VirtualClock& clock, SpiPageFlashPart conf)
    : binary(conf.binaryPages),
      clock_(clock),
      spec_(conf),
      cells_(static_cast<size_t>(conf.pages) * kPhysicalPage, 0xFF) {}

uint8_t SpiPageFlash::Status() const {
  return static_cast<uint8_t>((Busy() ? 0 : 0x80) | (spec_.sectorProtection ? 0x02 : 0) |
                              (binary ? 0x01 : 0));
}

// The change goes one way: nothing here returns the part to 528-byte pages. Cells and log are
// kept.
void SpiPageFlash::PowerCycle() {
  if (pendingBinary_) binary = true;
  busyUntilNs_ = 0;
}

size_t SpiPageFlash::Count(uint8_t opcode) const {
  size_t n = 0;
  for (const SpiPageFlashCommand& c : log) n += c.opcode == opcode ? 1 : 0;
  return n;
}

// Address 0x0A14 is page 5, byte 20 with 512-byte pages, but page 2, byte 4 with 528-byte pages
// (0x214 = 532 wraps at 528).
void SpiPageFlash::Decode(uint32_t address, uint32_t* page, uint32_t* byte) const {
  if (binary) {
    *page = (address / 512) % spec_.pages;
    *byte = address % 512;
  } else {
    *page = (address >> 10) % spec_.pages;
    *byte = (address & 0x3FF) % kPhysicalPage;
  }
}

// With 512-byte pages offset 1000 is page 1, byte 488, stored at 528 + 488 = 1016. Offsets past
// the last page wrap to page 0.
std::vector<uint8_t> SpiPageFlash::Linear(uint32_t offset, uint32_t length) const {
  std::vector<uint8_t> out(length);
  const uint32_t size = PageSize();
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t at = offset + i;
    out[i] = cells_[((at / size) % spec_.pages) * kPhysicalPage + at % size];
  }
  return out;
}

void SpiPageFlash::Load(uint32_t offset, const std::vector<uint8_t>& bytes) {
  const uint32_t size = PageSize();
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    uint32_t at = offset + i;
    Cell(at / size, at % size) = bytes[i];
  }
}

void SpiPageFlash::Select() {
  selected_ = true;
  ignored_ = false;
  received_ = 0;
  opcode_ = 0;
  address_ = 0;
  data_.clear();
}

uint8_t SpiPageFlash::Exchange(uint8_t in) {
  if (!selected_) return 0xFF;
  unsigned n = received_++;
  if (n == 0) {
    opcode_ = in;
    // Decided once per selection: a command begun while busy stays ignored even if the busy time
    // ends before Deselect.
    ignored_ = Busy() && opcode_ != 0xD7;
    return 0xFF;
  }
  if (ignored_) return 0xFF;
  switch (opcode_) {
    case 0x9F:
      return n <= 4 ? spec_.id[n - 1] : 0xFF;
    case 0xD7:
      return Status();
    default:
      break;
  }
  if (HasAddress(opcode_) && n <= 3) {
    address_ = address_ << 8 | in;
    // The third address byte fixes the read position, so data starts with the next exchange.
    if (n == 3) Decode(address_, &readPage_, &readByte_);
    return 0xFF;
  }
  if (opcode_ == 0x03) {
    uint8_t out = Cell(readPage_, readByte_);
    if (++readByte_ == PageSize()) {
      readByte_ = 0;
      readPage_ = (readPage_ + 1) % spec_.pages;
    }
    return out;
  }
  data_.push_back(in);
  return 0xFF;
}

void SpiPageFlash::Deselect() {
  if (!selected_) return;
  selected_ = false;
  if (received_ == 0) return;
  SpiPageFlashCommand c;
  c.opcode = opcode_;
  c.address = address_;
  c.length = received_ > 1 ? received_ - 1 - (HasAddress(opcode_) ? 3 : 0) : 0;
  c.accepted = !ignored_;
  log.push_back(c);
  if (ignored_) return;
  uint32_t page = 0;
  uint32_t byte = 0;
  Decode(address_, &page, &byte);
  switch (opcode_) {
    case 0x3D:
      // Exactly these three bytes count; a shorter or longer sequence leaves the page size alone.
      if (data_ == std::vector<uint8_t>{0x2A, 0x80, 0xA6}) pendingBinary_ = true;
      break;
    case 0x82: {
      if (received_ < 4) break;
      // Clears the full 528 bytes in either page size, before the data goes in.
      for (uint32_t i = 0; i < kPhysicalPage; ++i) Cell(page, i) = 0xFF;
      const uint32_t size = PageSize();
      for (size_t i = 0; i < data_.size(); ++i) {
        // With 512-byte pages, four bytes sent to byte 510 land at 510, 511, 0 and 1; data longer
        // than a page overwrites its own start.
        Cell(page, static_cast<uint32_t>((byte + i) % size)) = data_[i];
      }
      busyUntilNs_ = clock_.NowNs() + spec_.pageProgramNs;
      break;
    }
    case 0x50: {
      if (received_ < 4) break;
      // Rounds down to the block's first page: page 13 erases pages 8 to 15.
      uint32_t first = page / kBlockPages * kBlockPages;
      for (uint32_t p = first; p < first + kBlockPages && p < spec_.pages; ++p) {
        for (uint32_t i = 0; i < kPhysicalPage; ++i) Cell(p, i) = 0xFF;
      }
      busyUntilNs_ = clock_.NowNs() + spec_.blockEraseNs;
      break;
    }
    default:
      break;
  }
}

}  // namespace emu
