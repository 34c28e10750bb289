/*
 * Computes shared ownership and configuration-done bits from the virtual clock at each read, so no
 * timer has to expire them. Driver bits live in the device's register storage, firmware claims in
 * a map of deadlines.
 */
#include "emulator/nic/gelda/gelda_sync_models.h"

namespace emu {

namespace {

constexpr uint32_t kSwFwSync = 0x5B5C;
constexpr uint32_t kConfigDone = 0x1010;

}  // namespace

void GeldaSwFwSync::Claim(uint16_t mask, uint64_t forUs) {
  uint64_t now = device_.registers().clock().NowNs();
  for (unsigned bit = 0; bit < 16; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    // kForever is stored untouched, since scaling it from microseconds to nanoseconds would wrap.
    claims_[bit] = forUs == kForever ? kForever : now + forUs * 1000;
  }
}

uint16_t GeldaSwFwSync::DriverBits() const {
  return static_cast<uint16_t>(device_.Peek(kSwFwSync));
}

bool GeldaSwFwSync::Read(uint32_t offset, uint32_t* value) {
  if (offset != kSwFwSync) return false;
  uint64_t now = device_.registers().clock().NowNs();
  uint32_t held = device_.Peek(kSwFwSync) & 0xFFFF;
  for (const auto& claim : claims_) {
    // Driver bit 1 appears as firmware bit 17 until its deadline.
    if (now < claim.second) held |= 1u << (claim.first + 16);
  }
  *value = held;
  return true;
}

bool GeldaSwFwSync::Write(uint32_t offset, uint32_t value) {
  if (offset != kSwFwSync) return false;
  ++writes;
  // The upper half is dropped, so a driver cannot alter firmware claims.
  device_.Poke(kSwFwSync, value & 0xFFFF);
  return true;
}

void GeldaConfigDone::PowerOn() { powerOnNs_ = device_.registers().clock().NowNs(); }

bool GeldaConfigDone::Read(uint32_t offset, uint32_t* value) {
  if (offset != kConfigDone) return false;
  uint64_t now = device_.registers().clock().NowNs();
  uint32_t bits = device_.Peek(kConfigDone) & ~(0xFu << 18);
  for (unsigned port = 0; port < 4; ++port) {
    // Skipped before the cast, which would make -1 a huge delay.
    if (doneUs[port] == kNever) continue;
    if (now >= powerOnNs_ + static_cast<uint64_t>(doneUs[port]) * 1000) bits |= 1u << (18 + port);
  }
  *value = bits;
  return true;
}

}  // namespace emu
