// Byte strings written as hex text in the tests.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "emulator/engine/engine_device.h"

namespace test_support {

// Bytes from "ff 02 00 00" (spaces optional).
inline emu::Bytes Hex(const std::string& text) {
  emu::Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return bytes;
}

}  // namespace test_support
