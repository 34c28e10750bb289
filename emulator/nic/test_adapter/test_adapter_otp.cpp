/*
 * Models the OTP as registers that select a unit by address and then act on it. The host writes
 * the address register first, because data and lock accesses apply to the address held at that
 * moment. Read and Write turn bus accesses into whole-register ones for Register and SetRegister.
 */
#include "emulator/nic/test_adapter/test_adapter_otp.h"

#include "emulator/nic/test_adapter/test_adapter.h"

namespace emu {

// The number of lock bits rounds up: 5 units at 2 per bit get 3. With unitsPerLockBit 0 there are
// none, and writes to the lock register are refused.
TestAdapterOtp::TestAdapterOtp(const TestAdapterOtpConfig& s)
    : spec(s),
      units(s.sizeInUnits, 0),
      locked(
          s.unitsPerLockBit == 0 ? 0 : (s.sizeInUnits + s.unitsPerLockBit - 1) / s.unitsPerLockBit,
          false) {}

uint32_t TestAdapterOtp::Register(uint32_t offset) {
  switch (offset) {
    case kOtpStatus:
      return (spec.available ? kOtpAvailable : 0) | (refused ? kOtpRefused : 0);
    case kOtpAddress:
      return address;
    case kOtpData:
      // Byte address 0x0A picks unit 2, which at 2 units per lock bit lies in block 1. Past the
      // array the register reads all ones.
      return address / 4 < units.size() ? units[address / 4] : 0xFFFFFFFF;
    case kOtpLock: {
      uint32_t block = LockBlockBytes() == 0 ? 0 : address / LockBlockBytes();
      return block < locked.size() && locked[block] ? 1 : 0;
    }
    default:
      return 0;
  }
}

void TestAdapterOtp::SetRegister(uint32_t offset, uint32_t value) {
  uint32_t block = LockBlockBytes() == 0 ? 0 : address / LockBlockBytes();
  bool inside = spec.available && address / 4 < units.size();
  switch (offset) {
    case kOtpStatus:
      // The flag stays set through later accepted writes until the host writes a 1 to it.
      if (value & kOtpRefused) refused = false;
      break;
    case kOtpAddress:
      address = value;
      break;
    case kOtpData:
      if (!inside || (block < locked.size() && locked[block])) {
        refused = true;
        ++writesRefused;
        break;
      }
      // Bits are only added: writing 0x1 over 0x4 leaves 0x5.
      units[address / 4] |= value;
      ++unitWrites;
      break;
    case kOtpLock:
      if (!inside || block >= locked.size()) {
        refused = true;
        ++writesRefused;
        break;
      }
      if (value & 1) locked[block] = true;
      break;
    default:
      break;
  }
}

uint32_t TestAdapterOtp::Read(uint64_t offset, unsigned width) {
  uint32_t aligned = static_cast<uint32_t>(offset & ~3ull);
  uint32_t shift = 8 * static_cast<uint32_t>(offset & 3);
  uint32_t value = Register(aligned) >> shift;
  // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined.
  return width >= 4 ? value : value & ((1u << (8 * width)) - 1);
}

void TestAdapterOtp::Write(uint64_t offset, uint32_t value, unsigned width) {
  // The registers take whole dwords.
  if (width != 4 || (offset & 3) != 0) return;
  SetRegister(static_cast<uint32_t>(offset), value);
}

std::shared_ptr<TestAdapterOtp> AddTestAdapterOtp(TestAdapter& adapter,
                                                  const TestAdapterOtpConfig& spec) {
  auto otp = std::make_shared<TestAdapterOtp>(spec);
  adapter.function->registers->Add(kTestAdapterOtp, 0x10, otp, "otp");
  return otp;
}

}  // namespace emu
