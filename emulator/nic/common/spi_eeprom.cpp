/*
 * Turns the bytes of one chip-select cycle into an EEPROM command. Receive takes the opcode, then
 * address and data, and answers reads and status as it goes; Deselect carries out latch changes
 * and writes and logs the command. Writes therefore touch the array only once chip select rises,
 * and StartWrite then makes the part busy.
 */
#include "emulator/nic/common/spi_eeprom.h"

namespace emu {

uint8_t SpiEeprom::Status() const {
  return static_cast<uint8_t>((protect & 0x0C) | (writeEnabled ? 2 : 0) | (Busy() ? 1 : 0));
}

void SpiEeprom::StartWrite() {
  busyUntilNs_ = clock_.NowNs() + writeNs;
  busyReadsLeft_ = busyReads;
  stuck_ = writeNeverCompletes;
}

uint8_t SpiEeprom::StatusRead() {
  uint8_t s = Status();
  // The status is taken before the count drops: with busyReads = 2, two status bytes show busy
  // from the count alone and the third does not.
  if (busyReadsLeft_ != 0) --busyReadsLeft_;
  return s;
}

void SpiEeprom::Select() {
  driving_ = false;
  ignored_ = false;
  opcode_ = 0;
  received_ = 0;
  address_ = 0;
  readBytes_ = 0;
  data_.clear();
}

uint8_t SpiEeprom::Receive(uint8_t in) {
  unsigned n = received_++;
  const bool small = addressBits_ <= 8;
  if (n == 0) {
    opcode_ = in;
    ignored_ = Busy() && in != 0x05;
    if (!ignored_ && in == 0x05) {
      driving_ = true;
      return StatusRead();
    }
    return 0xFF;
  }
  if (ignored_) return 0xFF;
  uint8_t base = small ? static_cast<uint8_t>(opcode_ & ~0x08) : opcode_;
  if (opcode_ == 0x05) return StatusRead();
  if (base != 0x03 && base != 0x02) {
    data_.push_back(in);
    return 0xFF;
  }
  if (n <= AddressBytes()) {
    address_ = address_ << 8 | in;
    if (n < AddressBytes()) return 0xFF;
    // Opcode 0x0B with address byte 0x10 reads from 0x110.
    if (small && (opcode_ & 0x08)) address_ |= 0x100;
    readAddress_ = address_ % ByteSize();
    // A read falls through, so its first data byte is the answer to the last address byte.
    if (base != 0x03) return 0xFF;
  } else if (base == 0x02) {
    data_.push_back(in);
    return 0xFF;
  } else {
    ++readBytes_;
  }
  driving_ = true;
  uint8_t b = eeprom_.ReadByte(readAddress_);
  readAddress_ = (readAddress_ + 1) % ByteSize();
  return b;
}

void SpiEeprom::Deselect() {
  driving_ = false;
  if (received_ == 0) return;
  const bool small = addressBits_ <= 8;
  uint8_t base = small ? static_cast<uint8_t>(opcode_ & ~0x08) : opcode_;
  SpiEepromCommand c{opcode_, address_, 0, !ignored_};
  if (!ignored_) {
    if (opcode_ == 0x06) {
      writeEnabled = true;
    } else if (opcode_ == 0x04) {
      writeEnabled = false;
    } else if (opcode_ == 0x01) {
      c.accepted = writeEnabled && !data_.empty();
      if (c.accepted) {
        protect = data_[0] & 0x0C;
        writeEnabled = false;
        StartWrite();
      }
    } else if (base == 0x03 && received_ > AddressBytes()) {
      c.length = readBytes_ + 1;
    } else if (base == 0x02 && received_ > AddressBytes()) {
      c.length = static_cast<uint32_t>(data_.size());
      c.accepted = writeEnabled && protect == 0;
      if (c.accepted && !data_.empty()) {
        uint32_t start = address_ % ByteSize();
        uint32_t page = start / pageSize_ * pageSize_;
        for (size_t i = 0; i < data_.size(); ++i) {
          // With 16-byte pages, four bytes sent to 0x1E land at 0x1E, 0x1F, 0x10 and 0x11.
          eeprom_.WriteByte(page + (start - page + i) % pageSize_, data_[i]);
        }
        StartWrite();
      }
      // The latch drops even when the write was refused, so each write needs a new 0x06.
      writeEnabled = false;
    } else if (opcode_ != 0x05) {
      c.accepted = false;
    }
  }
  log.push_back(c);
}

}  // namespace emu
