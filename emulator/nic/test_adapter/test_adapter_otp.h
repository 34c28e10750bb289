// The test adapter's one-time-programmable memory: 32-bit units whose bits
// can be set but never cleared, in lock blocks of unitsPerLockBit units each
// with a lock bit that, once set, refuses every further write to the block
// for good. A reset changes nothing of it.
//
// Registers at 0x0300 of the memory BAR:
//   0x00 status   bit 0: OTP available (read-only); bit 1: the last write was
//                 refused (a written 1 clears it)
//   0x04 address  byte offset of a unit (or of any byte of a lock block)
//   0x08 data     reads the unit at the address; a write sets the bits given
//                 (0 bits change nothing), unless the unit's block is locked
//                 or the address lies outside the OTP
//   0x0C lock     bit 0: the lock bit of the block holding the address; a
//                 written 1 locks it, a written 0 changes nothing
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "emulator/nic/common/register_file.h"

namespace emu {

class TestAdapter;

constexpr uint32_t kTestAdapterOtp = 0x0300;
constexpr uint32_t kOtpStatus = 0x00;
constexpr uint32_t kOtpAddress = 0x04;
constexpr uint32_t kOtpData = 0x08;
constexpr uint32_t kOtpLock = 0x0C;
constexpr uint32_t kOtpAvailable = 0x1;
constexpr uint32_t kOtpRefused = 0x2;

struct TestAdapterOtpConfig {
  bool available = true;
  uint16_t sizeInUnits = 64;  // 4-byte units
  uint8_t unitsPerLockBit = 2;
};

class TestAdapterOtp : public RegisterBlock {
 public:
  explicit TestAdapterOtp(const TestAdapterOtpConfig& spec);
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;

  uint32_t SizeInBytes() const { return 4u * spec.sizeInUnits; }
  uint32_t LockBlockBytes() const { return 4u * spec.unitsPerLockBit; }

  TestAdapterOtpConfig spec;
  std::vector<uint32_t> units;
  std::vector<bool> locked;  // per lock block
  uint32_t address = 0;
  bool refused = false;
  unsigned writesRefused = 0;
  unsigned unitWrites = 0;  // writes that reached the array

 private:
  uint32_t Register(uint32_t offset);
  void SetRegister(uint32_t offset, uint32_t value);
};

// Adds the OTP block to a test adapter already built.
std::shared_ptr<TestAdapterOtp> AddTestAdapterOtp(TestAdapter& adapter,
                                                  const TestAdapterOtpConfig& spec = {});

}  // namespace emu
