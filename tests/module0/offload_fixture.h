// The controllers of the offload tests, one of each member from 20 on and
// a ga04, with the helper driver for the traffic cases.
#pragma once

#include <string.h>

#include "tests/module0/gelda_fixture.h"

namespace geldatest {

// Where each member sits on the bus.
enum Slot : uint8_t {
  kGa09 = 0,  // member 20
  kGa15 = 1,  // 60
  kGa16 = 2,  // 62
  kGa17 = 3,  // 64
  kGa18 = 4,  // 65
  kGa19 = 5,  // 67
  kGa20 = 6,  // 68
  kGa21 = 7,  // 69
  kGa04 = 8,  // 7
};

inline uint32_t Word(const VEK_DESCRIPTOR& d, unsigned n) {
  uint32_t words[4];
  memcpy(words, &d, 16);
  return words[n];
}

inline VEK_DESCRIPTOR Descriptor(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  VEK_DESCRIPTOR d;
  memset(&d, 0, sizeof d);
  uint32_t words[4] = {w0, w1, w2, w3};
  memcpy(&d, words, 16);
  return d;
}

class OffloadTest : public GeldaTest {
 public:
  bool Helper() const override { return true; }
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga09-copper@02:00.0;ga15-copper@02:01.0;ga16-copper@02:02.0;"
        "ga17-copper@02:03.0;ga18-copper@02:04.0;ga19-copper@02:05.0;ga20-flash@02:06.0;"
        "ga21-flashless@02:07.0;ga04-copper@02:08.0"};
  }

  void OpenAt(uint8_t slot) {
    Close();
    at = slot;
    ASSERT_EQ(Open(0xB0000000, Location(2, slot, 0)), VEK_SUCCESS);
  }

  uint32_t Reg(uint32_t offset) { return Device(2, at, 0)->Peek(offset); }
  void Poke(uint32_t offset, uint32_t value) { Device(2, at, 0)->Poke(offset, value); }

  uint8_t at = 0;
};

}  // namespace geldatest
