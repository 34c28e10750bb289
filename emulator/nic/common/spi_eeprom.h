// An SPI EEPROM on the adapter's EEPROM pins (chip select low selects, SPI
// mode 0 as the SPI flash), with 8 or 16 address bits over the shared word
// array (byte 2k is the low byte of word k). Commands: 0x06 / 0x04 write
// enable latch, 0x05 status (bit 0 busy, bit 1 latch, bits 2-3 block
// protect), 0x01 status write, 0x03 read and 0x02 write; on a part with 8
// address bits the ninth address bit travels in opcode bit 3 (0x0B, 0x0A).
// Reads run on across the whole part (past byte 0x100 on an 8-bit part) and
// wrap at its end; a write stores its bytes when chip select rises, wrapping
// inside its page, and then keeps the part busy for a virtual time (and, when
// asked, for a number of status reads), during which only 0x05 is answered.
// Fault: a write that never completes.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/spi_line_decoder.h"

namespace emu {

struct SpiEepromCommand {
  uint8_t opcode = 0;
  uint32_t address = 0;  // byte address, the opcode's address bit included
  uint32_t length = 0;   // data bytes
  bool accepted = true;
};

class SpiEeprom : public SpiByteDevice {
 public:
  SpiEeprom(const VirtualClock& clock, EepromWords& eeprom, unsigned addressBits, uint32_t pageSize)
      : clock_(clock), eeprom_(eeprom), addressBits_(addressBits), pageSize_(pageSize) {}

  void SetLines(bool csN, bool clock, bool dataIn) { lines_.SetLines(csN, clock, dataIn); }
  bool DataOut() const { return lines_.DataOut(); }

  void Select() override;
  uint8_t Receive(uint8_t in) override;
  void Deselect() override;
  bool DrivesDataOut() const override { return driving_; }

  bool Busy() const { return stuck_ || clock_.NowNs() < busyUntilNs_ || busyReadsLeft_ != 0; }
  uint8_t Status() const;
  uint32_t ByteSize() const { return eeprom_.Size() * 2; }

  bool writeEnabled = false;
  uint8_t protect = 0;  // status bits 2-3
  uint64_t writeNs = 3000000;
  uint32_t busyReads = 0;  // status bytes that still show busy after a write
  bool writeNeverCompletes = false;
  std::vector<SpiEepromCommand> log;

 private:
  unsigned AddressBytes() const { return addressBits_ > 8 ? 2 : 1; }

  const VirtualClock& clock_;
  EepromWords& eeprom_;
  unsigned addressBits_;
  uint32_t pageSize_;
  SpiLineDecoder lines_{*this};
  void StartWrite();
  uint8_t StatusRead();

  uint64_t busyUntilNs_ = 0;
  uint32_t busyReadsLeft_ = 0;
  bool stuck_ = false;

  bool driving_ = false;
  bool ignored_ = false;
  uint8_t opcode_ = 0;
  unsigned received_ = 0;
  uint32_t address_ = 0;
  uint32_t readAddress_ = 0;
  uint32_t readBytes_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace emu
