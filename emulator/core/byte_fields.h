// Little-endian fields of the byte strings the models build and read:
// engine messages, image files and tables. A read past the end gives zero
// bytes; a write past the end grows the string with zeros.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

using Bytes = std::vector<uint8_t>;

uint32_t GetU32(const Bytes& data, size_t offset);
void PutU32(Bytes& data, size_t offset, uint32_t value);
void PutU16(Bytes& data, size_t offset, uint16_t value);
// The first `limit` bytes as two-digit hexadecimal numbers between blanks,
// " ..." when there are more.
std::string HexBytes(const Bytes& data, size_t limit = 64);
// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c);

}  // namespace emu
