/*
 * Stores EEPROM words and plays the timed register that reads or writes them. An access moves its
 * data at the start, and later polls only decide when it shows as done.
 */
#include "emulator/nic/common/eeprom_words.h"

namespace emu {

uint16_t EepromWords::Read(uint32_t address) {
  ++reads;
  return words[address % Size()];
}

void EepromWords::Write(uint32_t address, uint16_t value) {
  ++writes;
  words[address % Size()] = value;
}

uint8_t EepromWords::ReadByte(uint32_t byteAddress) {
  ++byteReads;
  // Byte 5 is the high byte of word 2.
  uint16_t w = words[byteAddress / 2 % Size()];
  return static_cast<uint8_t>(byteAddress & 1 ? w >> 8 : w);
}

void EepromWords::WriteByte(uint32_t byteAddress, uint8_t value) {
  ++byteWrites;
  uint16_t& w = words[byteAddress / 2 % Size()];
  w = byteAddress & 1 ? static_cast<uint16_t>((w & 0x00FF) | value << 8)
                      : static_cast<uint16_t>((w & 0xFF00) | value);
}

void EepromWordAccess::Start(uint32_t address, uint16_t data) {
  ++started;
  address_ = address;
  running_ = true;
  done_ = false;
  polls_ = 0;
  startNs_ = clock_.NowNs();
  // The failing set is matched before the address wraps. A stuck access moves no data and stays
  // not done until the next start.
  stuck_ = write_ ? writesFail : failingReads.count(address) != 0;
  if (stuck_) return;
  if (write_) {
    data_ = data;
    eeprom_.Write(address, data);
  } else {
    data_ = eeprom_.Read(address);
  }
}

bool EepromWordAccess::Done() {
  if (!running_) return done_;
  if (stuck_) return false;
  // Both the delay and the poll count must be met. With no delay and doneAfterPolls 2, the third
  // look succeeds.
  if (clock_.NowNs() - startNs_ < doneNs || polls_ < doneAfterPolls) {
    ++polls_;
    return false;
  }
  running_ = false;
  done_ = true;
  ++completed;
  return true;
}

uint32_t EepromWordAccess::ReadRegister() {
  uint32_t mask = layout.addressBits >= 32 ? ~0u : (1u << layout.addressBits) - 1;
  uint32_t v = (address_ & mask) << layout.addressShift;
  v |= uint32_t{data_} << layout.dataShift;
  // Reading the register is itself a poll and may complete the access.
  if (Done()) v |= 1u << layout.doneBit;
  return v;
}

void EepromWordAccess::WriteRegister(uint32_t value) {
  if ((value >> layout.startBit & 1) == 0) return;
  uint32_t mask = layout.addressBits >= 32 ? ~0u : (1u << layout.addressBits) - 1;
  // With the default layout, 0x00AB0015 starts an access to word 5 with data 0x00AB.
  Start(value >> layout.addressShift & mask, static_cast<uint16_t>(value >> layout.dataShift));
}

}  // namespace emu
