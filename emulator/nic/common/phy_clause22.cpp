/*
 * Answers clause-22 register accesses for a PHY whose link state is worked out afresh from the
 * control registers, the partner and the virtual clock. Resolve() does that without side effects,
 * and Link() adds the latch that register 1 reports. Writes to register 0 restart negotiation or
 * drop the link. Registers 13 and 14 lead to clause-45 registers when mmds is set. A hook that
 * returns true replaces the built-in handling.
 */
#include "emulator/nic/common/phy_clause22.h"

namespace emu {

namespace {

constexpr uint16_t kControlReset = 0x8000;
constexpr uint16_t kControlLoopback = 0x4000;
constexpr uint16_t kControlSpeedLow = 0x2000;
constexpr uint16_t kControlNegotiate = 0x1000;
constexpr uint16_t kControlPowerDown = 0x0800;
constexpr uint16_t kControlRestart = 0x0200;
constexpr uint16_t kControlFull = 0x0100;
constexpr uint16_t kControlSpeedHigh = 0x0040;
// Bits whose change takes the link down.
constexpr uint16_t kControlLinkBits = kControlLoopback | kControlSpeedLow | kControlNegotiate |
                                      kControlPowerDown | kControlFull | kControlSpeedHigh;

}  // namespace

Clause22Phy::Clause22Phy(const VirtualClock& clock, uint32_t id)
    : clock_(clock),
      id_(id),
      control_(controlAtReset),
      advertisement_(advertisementAtReset),
      gigControl_(gigControlAtReset),
      anStartNs_(clock.NowNs()) {}

// A pageRegister outside 0-31 means the PHY has no pages, and page 0 stands for all.
unsigned Clause22Phy::Page() const {
  return pageRegister >= 0 && pageRegister < 32 ? low_[pageRegister] : 0;
}

void Clause22Phy::Restart() {
  anStartNs_ = clock_.NowNs();
  ++negotiations;
  // Lets register 6 report a received page once more for the new negotiation.
  pageReceivedSeen_ = false;
  DropLink();
}

// Goes further than the reset through register 0: it also clears paged, plain and MMD state. It
// sets no reset time, so it does not itself make bit 15 of register 0 read 1.
void Clause22Phy::HardReset() {
  control_ = controlAtReset;
  advertisement_ = advertisementAtReset;
  gigControl_ = gigControlAtReset;
  mmdControl_ = 0;
  mmdAddress_.clear();
  paged_.clear();
  for (uint16_t& r : low_) r = 0;
  ++resets;
  Restart();
}

void Clause22Phy::SetPartner(const LinkPartner& p) {
  partner = p;
  Restart();
}

bool Clause22Phy::NegotiationDone() const {
  return !autonegNever && clock_.NowNs() - anStartNs_ >= autonegNs;
}

// The order of the tests matters: power-down and reset beat everything, loopback links with no
// partner, and only then do the partner and the negotiation count.
PhyLinkState Clause22Phy::Resolve() const {
  PhyLinkState s;
  if ((control_ & kControlPowerDown) || clock_.NowNs() < resetUntilNs_) return s;
  // The high speed bit wins over the low one. Control 0x2100 forces 100 full duplex, 0x0140 forces
  // 1000 full duplex.
  unsigned forcedSpeed = (control_ & kControlSpeedHigh)  ? 1000
                         : (control_ & kControlSpeedLow) ? 100
                                                         : 10;
  bool forcedFull = (control_ & kControlFull) != 0;
  if (control_ & kControlLoopback) {
    s.up = true;
    s.speed = forcedSpeed;
    s.fullDuplex = forcedFull;
    return s;
  }
  if (!partner.present) return s;
  if (control_ & kControlNegotiate) {
    if (!NegotiationDone()) return s;
    // Set before abilities are compared, so negotiation can be complete while the link stays down
    // for want of a common mode.
    s.negotiationComplete = true;
    if (!partner.negotiates) {
      // Parallel detection: the partner's speed, half duplex.
      bool offer100 = (advertisement_ & 0x0180) != 0;
      bool offer10 = (advertisement_ & 0x0060) != 0;
      if ((partner.forcedSpeed == 100 && offer100) || (partner.forcedSpeed == 10 && offer10)) {
        s.up = true;
        s.speed = partner.forcedSpeed;
      }
      return s;
    }
    // Bit 12 of register 9 sets the role by hand and bit 11 then chooses master; otherwise the
    // partner's preference decides.
    s.master = (gigControl_ & 0x1000) ? (gigControl_ & 0x0800) != 0 : !partner.prefersMaster;
    uint16_t common = advertisement_ & partner.abilities;
    // Best mode first. Advertising 0x01E1 to a partner with 0x0061 leaves 0x0061 in common, which
    // gives 10 full duplex.
    if (gigabit && (gigControl_ & 0x0200) && partner.gigFull) {
      s.speed = 1000;
      s.fullDuplex = true;
    } else if (gigabit && (gigControl_ & 0x0100) && partner.gigHalf) {
      s.speed = 1000;
    } else if (common & 0x0100) {
      s.speed = 100;
      s.fullDuplex = true;
    } else if (common & 0x0080) {
      s.speed = 100;
    } else if (common & 0x0040) {
      s.speed = 10;
      s.fullDuplex = true;
    } else if (common & 0x0020) {
      s.speed = 10;
    }
    s.up = s.speed != 0;
    return s;
  }
  // Forced: the partner links when it offers that speed.
  bool match;
  if (partner.negotiates) {
    uint16_t a = partner.abilities;
    // Duplex plays no part in the match: either 100 bit (mask 0x0180) or either 10 bit (0x0060) is
    // enough.
    match = forcedSpeed == 1000  ? (partner.gigFull || partner.gigHalf)
            : forcedSpeed == 100 ? (a & 0x0180) != 0
                                 : (a & 0x0060) != 0;
  } else {
    match = partner.forcedSpeed == forcedSpeed;
  }
  if (match) {
    s.up = true;
    s.speed = forcedSpeed;
    s.fullDuplex = forcedFull;
  }
  return s;
}

// Asking is what records a down link here, so callers that must not disturb the latch need
// Resolve().
PhyLinkState Clause22Phy::Link() const {
  PhyLinkState s = Resolve();
  if (!s.up) latchedDown_ = true;
  return s;
}

// The raw value, without the status bits and hooks of Read22.
uint16_t Clause22Phy::Stored(unsigned reg) const {
  switch (reg) {
    case 0:
      return control_;
    case 4:
      return advertisement_;
    case 9:
      return gigControl_;
    default:
      break;
  }
  reg &= 31;
  // Registers 16-31 exist once per page, except the page register itself: Page() reads it from
  // low_, so it must be reachable from every page.
  if (reg >= 16 && pageRegister >= 0 && static_cast<int>(reg) != pageRegister) {
    // Page in the upper bits, register in the low eight: page 2, register 17 has key 0x211. A
    // register never written reads 0.
    auto it = paged_.find(Page() << 8 | reg);
    return it == paged_.end() ? 0 : it->second;
  }
  return low_[reg];
}

// Plain storage: putting a value in register 0 this way starts no reset or negotiation.
void Clause22Phy::Store(unsigned reg, uint16_t value) {
  switch (reg) {
    case 0:
      control_ = value;
      return;
    case 4:
      advertisement_ = value;
      return;
    case 9:
      gigControl_ = value;
      return;
    default:
      break;
  }
  reg &= 31;
  if (reg >= 16 && pageRegister >= 0 && static_cast<int>(reg) != pageRegister) {
    paged_[Page() << 8 | reg] = value;
  } else {
    low_[reg] = value;
  }
}

bool Clause22Phy::Read22(unsigned reg, uint16_t* value) {
  *value = 0xFFFF;
  if (!answers || reg > 31) return false;
  if (readHook && readHook(*this, Page(), reg, value)) return true;
  // Runs for every register the hook leaves alone, so even a read of the id latches a link that is
  // down.
  PhyLinkState s = Link();
  bool partnerPage = s.negotiationComplete && partner.negotiates && partner.present;
  switch (reg) {
    // Restart never reads back, and the reset bit reads 1 until resetNs has passed.
    case 0:
      *value = static_cast<uint16_t>((control_ & ~(kControlReset | kControlRestart)) |
                                     (clock_.NowNs() < resetUntilNs_ ? kControlReset : 0));
      return true;
    case 1:
      *value = static_cast<uint16_t>(0x7849 | (gigabit ? 0x0100 : 0) |
                                     (s.negotiationComplete ? 0x0020 : 0) |
                                     (s.up && !latchedDown_ ? 0x0004 : 0));
      // After a drop and recovery the first read still shows link down and the second shows it up,
      // so a poller cannot miss the drop. While the link is down the latch stays set.
      latchedDown_ = !s.up;
      return true;
    case 2:
      *value = static_cast<uint16_t>(id_ >> 16);
      return true;
    case 3:
      *value = static_cast<uint16_t>(id_);
      return true;
    case 4:
      *value = advertisement_;
      return true;
    case 5:
      *value = partnerPage ? static_cast<uint16_t>(partner.abilities | 0x4000) : 0;
      return true;
    case 6:
      *value = static_cast<uint16_t>((partnerPage ? 1 : 0) |
                                     (partnerPage && !pageReceivedSeen_ ? 2 : 0));
      // Page received reads 1 once per negotiation, until Restart() arms it again.
      if (partnerPage) pageReceivedSeen_ = true;
      return true;
    case 9:
      *value = gigabit ? gigControl_ : low_[9];
      return true;
    case 10:
      if (!gigabit) {
        *value = low_[10];
        return true;
      }
      *value = static_cast<uint16_t>(
          (partnerPage ? (partner.gigFull ? 0x0800 : 0) | (partner.gigHalf ? 0x0400 : 0) : 0) |
          (s.up && s.speed == 1000 ? 0x3000 : 0) | (partnerPage && s.master ? 0x4000 : 0));
      return true;
    case 13:
      *value = mmds != nullptr ? mmdControl_ : low_[13];
      return true;
    case 14:
      if (mmds != nullptr) {
        // Register 13 holds the function in bits 15-14 and the device in bits 4-0. To read, a
        // driver writes 0x0007, then the address to register 14, then 0x4007, and reads register
        // 14 for device 7.
        unsigned function = mmdControl_ >> 14;
        unsigned devad = mmdControl_ & 31;
        // Each device keeps its own address, which starts at 0.
        uint16_t& address = mmdAddress_[devad];
        if (function == 0) {
          *value = address;
          return true;
        }
        bool ok = mmds->Read45(devad, address, value);
        // Function 2 steps the address after reads and writes, function 3 after writes only. It
        // moves even when the access failed.
        if (function == 2) ++address;
        return ok;
      }
      *value = low_[14];
      return true;
    case 15:
      *value = gigabit ? 0x3000 : low_[15];
      return true;
    default:
      *value = Stored(reg);
      return true;
  }
}

bool Clause22Phy::Write22(unsigned reg, uint16_t value) {
  if (!answers || reg > 31) return false;
  if (writeHook && writeHook(*this, Page(), reg, value)) return true;
  switch (reg) {
    case 0: {
      // The other bits of this write are ignored. Negotiation time starts now and runs alongside
      // the reset, so an autonegotiated link needs the longer of resetNs and autonegNs.
      if (value & kControlReset) {
        control_ = controlAtReset;
        advertisement_ = advertisementAtReset;
        gigControl_ = gigControlAtReset;
        resetUntilNs_ = clock_.NowNs() + resetNs;
        ++resets;
        Restart();
        return true;
      }
      uint16_t old = control_;
      control_ = static_cast<uint16_t>(value & ~(kControlReset | kControlRestart));
      // Three causes: the restart bit, negotiation switched on, or power-down left. Going from
      // 0x1140 to 0x1940 only drops the link; going back restarts negotiation.
      bool restart = (value & kControlRestart) ||
                     (!(old & kControlNegotiate) && (value & kControlNegotiate)) ||
                     ((old & kControlPowerDown) && !(value & kControlPowerDown));
      if (restart) {
        Restart();
      } else if ((old ^ control_) & kControlLinkBits) {
        DropLink();
      }
      return true;
    }
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
      return true;  // read only
    case 4:
      advertisement_ = value;
      return true;
    case 9:
      if (gigabit) {
        gigControl_ = value;
      } else {
        low_[9] = value;
      }
      return true;
    case 10:
    case 15:
      // A gigabit PHY computes both registers on read, so the write is accepted without effect.
      if (!gigabit) low_[reg] = value;
      return true;
    case 13:
      if (mmds != nullptr) {
        mmdControl_ = value;
      } else {
        low_[13] = value;
      }
      return true;
    case 14:
      if (mmds != nullptr) {
        unsigned function = mmdControl_ >> 14;
        unsigned devad = mmdControl_ & 31;
        uint16_t& address = mmdAddress_[devad];
        if (function == 0) {
          address = value;
          return true;
        }
        bool ok = mmds->Write45(devad, address, value);
        // Functions 2 and 3 both step on a write; function 1 stays on the same register.
        if (function >= 2) ++address;
        return ok;
      }
      low_[14] = value;
      return true;
    default:
      Store(reg, value);
      return true;
  }
}

}  // namespace emu
