/*
 * Serves one 512-byte array as two halves, each with its own running offset; Begin picks the half
 * that Write and Read then advance through.
 */
#include "emulator/nic/common/sfp_eeprom.h"

namespace emu {

void SfpEeprom::Begin(uint8_t address, bool read) {
  base_ = address == 0xA2 ? 256 : 0;
  // The next byte written is then taken as an offset, not as data.
  if (!read) haveOffset_ = false;
}

bool SfpEeprom::Write(uint8_t byte) {
  uint8_t& offset = offset_[base_ / 256];
  if (!haveOffset_) {
    offset = byte;
    haveOffset_ = true;
    return true;
  }
  if (!writable) return false;
  ++byteWrites;
  bytes[base_ + offset] = byte;
  offset = static_cast<uint8_t>(offset + 1);
  return true;
}

uint8_t SfpEeprom::Read() {
  uint8_t& offset = offset_[base_ / 256];
  ++byteReads;
  uint8_t b = bytes[base_ + offset];
  offset = static_cast<uint8_t>(offset + 1);
  return b;
}

}  // namespace emu
