/*
 * Reads and writes little-endian fields at byte offsets, which need no alignment, and turns bytes
 * and digits to and from hexadecimal text.
 */
#include "emulator/core/byte_fields.h"

#include <stdio.h>

namespace emu {

uint32_t GetU32(const Bytes& data, size_t offset) {
  uint32_t value = 0;
  // Bytes beyond the end stay zero: 34 12 at the end of the data reads as 0x1234.
  for (size_t i = 0; i < 4 && offset + i < data.size(); ++i) {
    value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
  }
  return value;
}

void PutU32(Bytes& data, size_t offset, uint32_t value) {
  // Growing first makes the stores below valid; a 4-byte field at offset 6 of an empty string
  // leaves 10 bytes, the first six zero.
  if (data.size() < offset + 4) data.resize(offset + 4, 0);
  for (size_t i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU16(Bytes& data, size_t offset, uint16_t value) {
  if (data.size() < offset + 2) data.resize(offset + 2, 0);
  data[offset] = static_cast<uint8_t>(value);
  data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::string HexBytes(const Bytes& data, size_t limit) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < data.size() && i < limit; ++i) {
    snprintf(byte, sizeof(byte), i == 0 ? "%02x" : " %02x", data[i]);
    text += byte;
  }
  if (data.size() > limit) text += " ...";
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace emu
