/*
 * Models the PHY by hooking register reads and writes. Writes to the reset and firmware control
 * registers only record whether and since when the firmware runs; heartbeat, status and link are
 * worked out from the virtual clock at each read, so no timer is needed.
 */
#include "emulator/nic/vardo/vardo_phy.h"

namespace emu {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

VardoTenGigPhy::VardoTenGigPhy(const VirtualClock& clock, const VardoTenGigPhyConfig& config)
    : clock_(clock), config_(config) {
  Set(1, 2, static_cast<uint16_t>(config.id >> 16));
  Set(1, 3, static_cast<uint16_t>(config.id));
  Set(7, 0x30, config.speed);
  if (config.runningAtPowerOn) {
    running_ = true;
    // The start is set back by readyMs so that the firmware is ready at once. A clock still below
    // readyMs would wrap the unsigned difference, so the start is then 0.
    startedNs_ =
        clock.NowNs() >= config.readyMs * kNsPerMs ? clock.NowNs() - config.readyMs * kNsPerMs : 0;
  }
  readHook = [this](unsigned mmd, uint16_t reg, uint16_t* value) {
    if (mmd == 3 && reg == 0xD7EE) {
      *value = Heartbeat();
      return true;
    }
    if (mmd == 3 && reg == 0xD7FD) {
      *value = Status();
      return true;
    }
    if (mmd == 3 && reg == 0x21) {
      *value = static_cast<uint16_t>(Get(3, 0x21) & 0x7FFF);
      if (running_ && link && Status() == 0x70) *value |= 0x8000;
      return true;
    }
    return false;
  };
  writeHook = [this](unsigned mmd, uint16_t reg, uint16_t value) {
    if (mmd == 1 && reg == 0 && (value & 0x8000) != 0) {
      ++resets;
      // The beat must be taken before running_ is cleared, since Heartbeat returns the old frozen
      // value once stopped.
      frozenBeat_ = Heartbeat();
      running_ = false;
      Set(1, 0, static_cast<uint16_t>(value & 0x7FFF));
      return true;
    }
    if (mmd == 1 && reg == 0xC300) {
      Set(1, 0xC300, value);
      if (value == 2 && !config_.firmwareDead) {
        running_ = true;
        startedNs_ = clock_.NowNs();
        ++firmwareStarts;
      } else if (value == 0) {
        frozenBeat_ = Heartbeat();
        running_ = false;
      }
      return true;
    }
    return false;
  };
}

uint16_t VardoTenGigPhy::Heartbeat() const {
  if (!running_) return frozenBeat_;
  // Counting goes on from the frozen value: frozen at 10, it reads 11 at the start and 14 after 3
  // ms, wrapping at 16 bits.
  return static_cast<uint16_t>(frozenBeat_ + (clock_.NowNs() - startedNs_) / kNsPerMs + 1);
}

uint16_t VardoTenGigPhy::Status() const {
  if (!running_ || config_.statusStuckZero) return 0;
  if (clock_.NowNs() - startedNs_ < config_.readyMs * kNsPerMs) return 0x20;
  return link ? 0x70 : 0x30;
}

}  // namespace emu
