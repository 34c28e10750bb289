// The one-time-programmable memory of the ga20 generation and its shadow-RAM
// word writes, as a behaviour of the device:
//   0x12114  protection status: bit 0 (`protection`)
//   0x12120  64 OTP dwords; a programming pulse can only set bits (0 to 1),
//            and a dword whose lock bit is set keeps its value
//   0x12220  32 lock bits, one per two dwords (bit 0; permanent once set)
//   0x12324  write control: programming takes effect only while it holds
//            the write-enable key; bits 2 and 0 read 01 when the OTP is ready
//            and 00 for readyAfterUs after each pulse (never with neverReady)
//   0x12018  SRWR: (value << 16) | (word << 2) | 1 writes a shadow-RAM word,
//            bit 1 reads done (never with srwrNeverDone)
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaOtpModel : public GeldaBehaviour {
 public:
  // The controller's fixed unlock value.
  static constexpr uint32_t kWriteEnableKey = 0x0E1F5A2D;

  explicit GeldaOtpModel(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  uint32_t dwords[64] = {};
  bool locks[32] = {};
  bool protection = false;
  uint64_t readyAfterUs = 20;
  bool neverReady = false;
  unsigned pulses = 0;  // programming pulses taken (keyed writes)
  std::vector<uint16_t> shadowRam = std::vector<uint16_t>(0x800, 0xFFFF);
  unsigned shadowWrites = 0;
  bool srwrNeverDone = false;

 private:
  GeldaDevice& device_;
  uint32_t control_ = 0;
  uint64_t readyAtNs_ = 0;
  uint32_t srwr_ = 0;
};

}  // namespace emu
