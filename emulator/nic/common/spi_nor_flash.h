// A serial NOR flash part as the adapter's flash lines see it. A front end
// forwards the levels of chip select, clock and data-in from its register
// bits (SetLines) and shows DataOut() in its data-out bit; a front end that
// moves whole bytes (a PHY's flash interface) uses the SpiByteDevice side.
//
// Commands: 0x9F (three id bytes), 0x90 and 0xAB (after three address
// bytes) and 0x15 (legacy ids, each only when the part has that answer),
// 0x03 read and 0x0B fast read (one dummy byte) with an address that
// advances across the part and wraps at its end, 0x05 status (bit 0 busy,
// bit 1 write enable latch), 0x06 / 0x04 write enable and disable, 0x01
// status write (needs the latch, or on the auto-address-increment kind the
// 0x50 command just before it), 0x02 page program wrapping inside its page,
// the erase opcodes of the part's geometry (the unit that holds the address,
// or the whole part), and on the auto-address-increment kind 0xAD (two bytes)
// and 0xAF (one byte) with the address advancing by itself until 0x04 (the
// sequence takes only those, 0x04 and 0x05; further data bytes in one
// command are not taken).
// Programming only clears bits. While the part is busy (a virtual-time
// countdown per program, erase and status write) it answers 0x05 only and
// ignores every other command. Block-protect bits in the status refuse
// programs and erases while any is set.
//
// The buffer kind (the flash of the PHY's flash interface) has no latch and
// no 0x05: 0xD7 status (bit 7 ready, bit 0 the 256-byte page mode), 0x82
// page program that rewrites the whole page, 0xC7 0x94 0x80 0x9A chip erase,
// and 0x3D 0x2A 0x80 0xA6 selecting 256-byte pages from the next power-up.
//
// Every command is logged with its address and data length (the newest
// kLogKeep of them; the older ones are counted by opcode); erases land in
// the array's erase records. Faults: busy for ever, erase error (status bit
// 5 after an erase), bytes that will not program (the array's).
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/nor_flash_array.h"
#include "emulator/nic/common/spi_line_decoder.h"

namespace emu {

enum class SpiNorKind {
  kPageProgram,    // 0x02 page program
  kAutoIncrement,  // 0xAD / 0xAF auto-address-increment programming
  kPageBuffer,     // 0x82 buffered page rewrite, 0xD7 status
};

struct SpiNorErase {
  uint8_t opcode = 0;
  uint32_t unit = 0;  // bytes of the aligned unit; 0 = the whole part (no address)
};

struct SpiNorTiming {
  uint64_t pageProgramNs = 700000;
  uint64_t autoIncrementNs = 10000;  // one 0xAD word or 0xAF byte
  uint64_t statusWriteNs = 5000000;
  uint64_t chipEraseNs = 3000000000ull;
  // Erases of a unit: 50 ms for 4 KB and less, 300 ms for larger units.
  uint64_t smallEraseNs = 50000000;
  uint64_t largeEraseNs = 300000000;
};

struct SpiNorPart {
  std::string key;  // the preset's name in settings
  uint32_t size = 0x100000;
  SpiNorKind kind = SpiNorKind::kPageProgram;
  bool answersJedec = true;
  uint8_t jedec[3] = {0xFF, 0xFF, 0xFF};  // manufacturer, memory type, capacity
  // Legacy id answers, repeated for as long as the master clocks; empty:
  // the command is not answered (data-out stays high).
  std::vector<uint8_t> id90;  // after 0x90 and three address bytes
  std::vector<uint8_t> idAB;  // after 0xAB and three address bytes
  std::vector<uint8_t> id15;  // after 0x15
  std::vector<SpiNorErase> erases;
  uint32_t pageSize = 256;
  uint8_t statusAtPowerOn = 0;    // block protect set at power-on, for example
  uint8_t protectMask = 0x1C;     // block-protect bits
  uint8_t writableStatus = 0xBC;  // bits a status write changes
  SpiNorTiming timing;
  bool present = true;  // false: nothing on the lines, data-out idle high
};

struct SpiNorCommand {
  uint8_t opcode = 0;
  uint32_t address = 0;  // the address sent, or where an auto-increment step landed
  uint32_t length = 0;   // data bytes after the opcode, address and dummy bytes
  bool accepted = true;  // false: ignored (busy, no latch, protected, unknown)
  uint64_t atNs = 0;     // when chip select rose
};

struct SpiNorFaults {
  bool busyForever = false;  // status bit 0 stays set, every command but 0x05 ignored
  bool eraseError = false;   // erases run but leave status bit 5 set
};

class SpiNorFlash : public SpiByteDevice {
 public:
  SpiNorFlash(const VirtualClock& clock, SpiNorPart conf);
  // A part whose cells hold image at power-on, the rest erased (a part
  // built from a prepared image is not erased first).
  SpiNorFlash(const VirtualClock& clock, SpiNorPart conf, const std::vector<uint8_t>& image);

  // Line side.
  void SetLines(bool csN, bool clock, bool dataIn) { lines_.SetLines(csN, clock, dataIn); }
  bool DataOut() const { return lines_.DataOut(); }

  // Byte side.
  void Select() override;
  uint8_t Receive(uint8_t in) override;
  void Deselect() override;
  bool DrivesDataOut() const override { return spec_.present && driving_; }
  // One full-duplex byte: what the part shifted out while in came in.
  uint8_t Exchange(uint8_t in);

  bool Busy() const;
  uint8_t Status() const;  // the 0x05 (or 0xD7) answer now
  // Power cycle: the pending page-size mode takes effect, the latch and any
  // auto-increment sequence end, status returns to its power-on value.
  void PowerCycle();

  const SpiNorPart& conf() const { return spec_; }
  NorFlashArray array;
  std::vector<SpiNorCommand> log;
  SpiNorFaults faults;
  uint8_t status = 0;  // the status register's stored bits (not busy, not the latch)
  bool writeEnabled = false;
  bool pageMode256 = false;  // buffer kind: 256-byte pages in force

  // Commands seen with a given opcode (accepted or not), those the log
  // still keeps and those it dropped.
  size_t Count(uint8_t opcode) const;
  // The log keeps its newest commands only: a whole-part image is millions
  // of them.
  static constexpr size_t kLogKeep = 131072;
  uint64_t logDropped = 0;

 private:
  std::array<uint64_t, 256> dropped_{};  // by opcode
  uint8_t NextOut();
  unsigned AddressBytes() const;
  bool Execute(SpiNorCommand* command);
  bool ProgramAllowed() const;
  void StartBusy(uint64_t ns);
  const SpiNorErase* FindErase(uint8_t opcode) const;

  const VirtualClock& clock_;
  SpiNorPart spec_;
  SpiLineDecoder lines_{*this};
  uint64_t busyUntilNs_ = 0;
  bool statusWriteArmed_ = false;  // 0x50 seen just before
  bool autoIncrement_ = false;     // inside an auto-increment sequence
  uint32_t autoAddress_ = 0;
  bool pendingPageMode256_ = false;
  bool eraseError_ = false;

  // The transaction in progress.
  bool selected_ = false;
  bool driving_ = false;
  bool ignored_ = false;  // busy when it started
  uint8_t opcode_ = 0;
  unsigned received_ = 0;
  uint32_t address_ = 0;
  uint32_t readAddress_ = 0;
  unsigned outIndex_ = 0;
  uint64_t readBytes_ = 0;
  std::vector<uint8_t> data_;
  uint8_t exchangeOut_ = 0xFF;
};

// Presets for the parts the flash engine knows, by key: the JEDEC answers
// that identify chip-table rows (and the two refinement families by their
// capacity byte), a part sized from its capacity byte, the auto-address-
// increment parts, a part without chip erase, a part that answers only the
// legacy commands, the buffer kind, and "absent". Unknown keys give an
// absent part with found false.
SpiNorPart SpiNorPreset(const std::string& key, bool* found = nullptr);
std::vector<std::string> SpiNorPresetKeys();
// A page-program part with any JEDEC answer: 4 KB (0x20) and 64 KB (0xD8)
// erases and chip erase (0xC7); the part is a plain record to change further.
SpiNorPart SpiNorGenericPart(uint8_t manufacturer, uint8_t type, uint8_t capacity, uint32_t size);

}  // namespace emu
