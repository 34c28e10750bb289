// The switch manager at the other end of a PF's switch-manager mailbox, as
// the host sees it in the mailbox memory (first-window words 0x18400-0x185FF
// its half, 0x18600-0x187FF the host's; slot 0 of a half holds the header:
// tail in bits 0-11, version in bits 12-15, head in bits 16-27, error mark in
// bits 28-31; slots 1-511 carry words, cyclically).
//
// It acts on every header the host writes. A header of version 0 or with
// the error mark (the host connecting or resetting) resets it: it answers
// with a reset header (version 0) that takes everything the host sent. A
// version-1 header: it takes the host's words up to the host's tail, and
// answers each complete message: a logical-port map request (0x100) with
// the map, and in kErrorAnswers mode the port and address messages (0x1,
// 0x2, 0x200, 0x201) with an error record; then it writes what fits of its
// answers and a version-1 header. kErrorHeaders answers every header with
// the error mark; kSilent answers nothing, and neither does a switch in
// alternate mode (where the host answers for it).
#pragma once

#include <stdint.h>

#include <deque>
#include <vector>

namespace emu {

class SultoDevice;

class SultoSwitchManager {
 public:
  explicit SultoSwitchManager(SultoDevice& device);

  uint32_t Read(uint32_t slot) const { return mem[slot & 1023]; }
  void Write(uint32_t slot, uint32_t value);

  // Its next answer is a reset header, as a switch manager that restarted.
  bool resetNext = false;
  int32_t errorStatus = -5;  // the error record's status in kErrorAnswers mode

  uint32_t mem[1024] = {};                      // [0, 512) its half, [512, 1024) the host's
  std::vector<std::vector<uint32_t>> received;  // messages from the host
  uint64_t headersSeen = 0;
  uint64_t answersWritten = 0;
  bool open = false;

 private:
  void OnHostHeader(uint32_t header);
  void Handle(const std::vector<uint32_t>& message);
  void WriteHeader(uint32_t version, uint32_t error);

  SultoDevice& device_;
  uint16_t tail_ = 1;  // one past its last word
  uint16_t head_ = 1;  // one past the host's last word taken
  std::vector<uint32_t> inbox_;
  std::deque<uint32_t> outbox_;
};

}  // namespace emu
