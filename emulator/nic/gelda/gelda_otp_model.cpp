/*
 * Keeps the OTP dwords, their locks and the shadow RAM, and decides on each write whether it takes
 * effect. Software first puts the key in the control register, then writes data or lock registers;
 * each such pulse restarts the busy time that control reads report.
 */
#include "emulator/nic/gelda/gelda_otp_model.h"

namespace emu {

namespace {

constexpr uint32_t kProtection = 0x12114;
constexpr uint32_t kData = 0x12120;
constexpr uint32_t kLock = 0x12220;
constexpr uint32_t kControl = 0x12324;
constexpr uint32_t kSrwr = 0x12018;

}  // namespace

bool GeldaOtpModel::Read(uint32_t offset, uint32_t* value) {
  uint64_t now = device_.registers().clock().NowNs();
  if (offset == kProtection) {
    *value = protection ? 1 : 0;
  } else if (offset >= kData && offset < kData + 4 * 64) {
    *value = dwords[(offset - kData) / 4];
  } else if (offset >= kLock && offset < kLock + 4 * 32) {
    *value = locks[(offset - kLock) / 4] ? 1 : 0;
  } else if (offset == kControl) {
    bool ready = !neverReady && now >= readyAtNs_;
    *value = (control_ & ~0x5u) | (ready ? 0x1u : 0x0u);
  } else if (offset == kSrwr) {
    *value = srwr_ | (srwrNeverDone ? 0u : 0x2u);
  } else {
    return false;
  }
  return true;
}

bool GeldaOtpModel::Write(uint32_t offset, uint32_t value) {
  uint64_t now = device_.registers().clock().NowNs();
  // The whole register must equal the key; other data and lock writes are accepted but change
  // nothing.
  bool keyed = control_ == kWriteEnableKey;
  if (offset == kControl) {
    control_ = value;
  } else if (offset >= kData && offset < kData + 4 * 64) {
    uint32_t index = (offset - kData) / 4;
    if (keyed) {
      ++pulses;
      // Dwords 10 and 11 share lock 5. A pulse on a locked dword still counts and still makes the
      // OTP busy.
      if (!locks[index / 2]) dwords[index] |= value;
      readyAtNs_ = now + readyAfterUs * 1000;
    }
  } else if (offset >= kLock && offset < kLock + 4 * 32) {
    if (keyed) {
      ++pulses;
      // Writing 0 never clears a lock.
      if ((value & 1) != 0) locks[(offset - kLock) / 4] = true;
      readyAtNs_ = now + readyAfterUs * 1000;
    }
  } else if (offset == kSrwr) {
    srwr_ = value & ~0x2u;
    if ((value & 1) != 0) {
      // 0xABCD0015 stores 0xABCD in word 5. The 11-bit mask keeps the index inside the 0x800
      // words.
      uint32_t word = (value >> 2) & 0x7FF;
      shadowRam[word] = static_cast<uint16_t>(value >> 16);
      ++shadowWrites;
    }
  } else {
    // Protection status is read-only: the write is claimed and ignored.
    return offset == kProtection;
  }
  return true;
}

}  // namespace emu
