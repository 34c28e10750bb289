// A page-oriented serial flash of manufacturer 0x1F: an array of pages that
// are read continuously and programmed and erased whole, as the byte side of
// an SPI front end sees it (Select, one full-duplex Exchange per byte,
// Deselect).
//
// Pages hold 528 bytes, or 512 once the binary page size has been chosen
// with 0x3D 0x2A 0x80 0xA6 and the part power-cycled (a part may also come
// with binary pages). Addresses: with 512-byte pages the byte address; with
// 528-byte pages the page number in bits 10 and up and the byte in bits 0-9.
//
// Commands: 0x9F the four id bytes; 0xD7 status (bit 7 ready, bit 1 sector
// protection, bit 0 binary page size), repeated while selected; 0x03 read,
// continuous across pages; 0x82 page program through the buffer (the page
// is erased, the bytes sent are programmed from the addressed byte on,
// wrapping inside the page, the rest stays 0xFF); 0x50 block erase (the
// eight pages of the block that holds the address); 0x06, 0x04 and 0x01 are
// taken and change nothing. While busy (a virtual-time countdown after a
// program or erase) only 0xD7 is answered.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/clock.h"

namespace emu {

struct SpiPageFlashPart {
  uint8_t id[4] = {0x1F, 0x27, 0x00, 0x00};
  uint32_t pages = 8192;
  bool binaryPages = true;  // 512-byte pages at power-on
  bool sectorProtection = false;
  uint64_t pageProgramNs = 3000000;
  uint64_t blockEraseNs = 45000000;
};

struct SpiPageFlashCommand {
  uint8_t opcode = 0;
  uint32_t address = 0;  // as sent
  uint32_t length = 0;   // bytes after the opcode and address
  bool accepted = true;  // false: ignored while busy
};

class SpiPageFlash {
 public:
  SpiPageFlash(const VirtualClock& clock, SpiPageFlashPart conf);

  void Select();
  uint8_t Exchange(uint8_t in);
  void Deselect();

  bool Busy() const { return busyForever || clock_.NowNs() < busyUntilNs_; }
  uint8_t Status() const;
  uint32_t PageSize() const { return binary ? 512u : 528u; }
  // The pending page-size choice takes effect, and the part is idle.
  void PowerCycle();

  // The byte of a page, and the array in the current page size's linear
  // order (page * PageSize() + byte).
  uint8_t At(uint32_t page, uint32_t byte) const { return cells_[page * 528u + byte]; }
  std::vector<uint8_t> Linear(uint32_t offset, uint32_t length) const;
  void Load(uint32_t offset, const std::vector<uint8_t>& bytes);

  const SpiPageFlashPart& conf() const { return spec_; }
  bool binary = true;
  bool busyForever = false;
  std::vector<SpiPageFlashCommand> log;
  size_t Count(uint8_t opcode) const;

 private:
  void Decode(uint32_t address, uint32_t* page, uint32_t* byte) const;
  uint8_t& Cell(uint32_t page, uint32_t byte) { return cells_[(page % spec_.pages) * 528u + byte]; }

  const VirtualClock& clock_;
  SpiPageFlashPart spec_;
  std::vector<uint8_t> cells_;  // 528 bytes a page, whatever the page size
  bool pendingBinary_ = false;
  uint64_t busyUntilNs_ = 0;

  bool selected_ = false;
  bool ignored_ = false;
  unsigned received_ = 0;
  uint8_t opcode_ = 0;
  uint32_t address_ = 0;
  uint32_t readPage_ = 0;
  uint32_t readByte_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace emu
