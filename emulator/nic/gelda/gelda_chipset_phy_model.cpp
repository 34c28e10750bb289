/*
 * Answers PHY and MAC register accesses for the chipset devices, with state that tests can preset
 * and inspect. AttachGeldaChipsetPhy connects one model in three places: as a device behaviour for
 * MAC registers, as hooks on the PHY, and as a separate MDIO device for the high pages. In each
 * handler of the first two kinds, true means the access was dealt with here and false passes it
 * on. Delays are not scheduled: a deadline is stored and compared with the device clock when the
 * register is read.
 */
#include "emulator/nic/gelda/gelda_chipset_phy_model.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kCtrlExt = 0x0018;
constexpr uint32_t kExtConfigControl = 0x0F00;
constexpr uint32_t kFwsm = 0x5B54;

constexpr uint32_t kCtrlLanPhyPcOverride = 1u << 16;
constexpr uint32_t kCtrlLanPhyPcValue = 1u << 17;
constexpr uint32_t kCtrlPhyReset = 1u << 31;
constexpr uint32_t kStatusLanInitDone = 1u << 9;
constexpr uint32_t kStatusPhyResetAsserted = 1u << 10;
constexpr uint32_t kCtrlExtLanPhyPcDone = 1u << 2;
constexpr uint32_t kSoftwareFlag = 1u << 5;
constexpr uint32_t kFwsmResetAllowed = 1u << 6;

constexpr uint32_t kPageHigh = 768;
constexpr uint32_t kPageWakeUp = 800;
// Tag for EMI entries in the write log. It is shifted by 16, while high-page keys stay below
// 0x10000, so the two kinds cannot collide.
constexpr uint16_t kEmiPage = 0xFFFF;

// Address 1 of the chipset PHY: the high pages.
class HighPages : public MdioDevice {
 public:
  explicit HighPages(GeldaChipsetPhy& model) : model_(model) {}
  bool Read22(unsigned reg, uint16_t* value) override { return model_.HighRead(reg, value); }
  bool Write22(unsigned reg, uint16_t value) override { return model_.HighWrite(reg, value); }

 private:
  GeldaChipsetPhy& model_;
};

bool IsEmiPhy(uint32_t id) { return (id >> 16) == 0x0154 || (id >> 16) == 0x004D; }

}  // namespace

// The PHY kind is taken from the upper half of the board's PHY id once, so the id must be set
// before the model is built.
GeldaChipsetPhy::GeldaChipsetPhy(GeldaDevice& device)
    : device_(device),
      primaryAtOne_(device.board.phyId >> 16 == 0x02A8 || device.board.phyId >> 16 == 0x0013 ||
                    device.board.phyId >> 16 == 0x0141),
      emiPhy_(IsEmiPhy(device.board.phyId)) {}

uint64_t GeldaChipsetPhy::Now() const { return device_.registers().clock().NowNs(); }

uint16_t GeldaChipsetPhy::Paged(uint32_t page, uint32_t reg) const {
  // The wake-up page has its own map, indexed by the full 16-bit address rather than by a 5-bit
  // register.
  if (page == kPageWakeUp) {
    auto it = wakeUp.find(static_cast<uint16_t>(reg));
    return it == wakeUp.end() ? 0 : it->second;
  }
  // Page 769 register 16 has the key 0x6030. Registers never written read 0.
  auto it = paged_.find(page << 5 | reg);
  return it == paged_.end() ? 0 : it->second;
}

void GeldaChipsetPhy::SetPaged(uint32_t page, uint32_t reg, uint16_t value) {
  if (page == kPageWakeUp) {
    wakeUp[static_cast<uint16_t>(reg)] = value;
  } else {
    paged_[page << 5 | reg] = value;
  }
}

bool GeldaChipsetPhy::Wrote(uint32_t page, uint32_t reg, uint16_t value) const {
  // Searches the whole log, so a value that was overwritten later still counts. SetPaged does not
  // log, which keeps preset values out of it.
  for (const auto& w : writes) {
    if (w.first == (page << 5 | reg) && w.second == value) return true;
  }
  return false;
}

bool GeldaChipsetPhy::WroteEmi(uint16_t address, uint16_t value) const {
  for (const auto& w : writes) {
    if (w.first == (static_cast<uint32_t>(kEmiPage) << 16 | address) && w.second == value) {
      return true;
    }
  }
  return false;
}

bool GeldaChipsetPhy::HighRead(unsigned reg, uint16_t* value) {
  Clause22Phy& phy = *device_.phy;
  *value = 0xFFFF;
  // On failure *value stays 0xFFFF.
  if (!phy.answers || reg > 31) return false;
  if (reg < 16) return phy.Read22(reg, value);
  if (reg == 31) {
    *value = select_;
    return true;
  }
  // The low five bits of the selector are ignored: 0x6020 and 0x6030 both select page 769.
  uint32_t page = select_ >> 5;
  // This test must come before page 0 is turned into page 768, or the PHY's vendor registers would
  // be unreachable at address 1.
  if (page == 0 && primaryAtOne_) return phy.Read22(reg, value);
  if (page == 0) page = kPageHigh;
  if (page == kPageWakeUp) {
    *value = reg == 17 ? wakeAddress_ : reg == 18 ? Paged(page, wakeAddress_) : 0;
    return true;
  }
  *value = Paged(page, reg);
  return true;
}

bool GeldaChipsetPhy::HighWrite(unsigned reg, uint16_t value) {
  Clause22Phy& phy = *device_.phy;
  if (!phy.answers || reg > 31) return false;
  if (reg < 16) return phy.Write22(reg, value);
  if (reg == 31) {
    select_ = value;
    return true;
  }
  uint32_t page = select_ >> 5;
  if (page == 0 && primaryAtOne_) return phy.Write22(reg, value);
  if (page == 0) page = kPageHigh;
  // Writing 17 only latches the address; writing 18 stores and logs the data. The address does not
  // advance, and other registers accept the write without effect.
  if (page == kPageWakeUp) {
    if (reg == 17) {
      wakeAddress_ = value;
    } else if (reg == 18) {
      wakeUp[wakeAddress_] = value;
      writes.emplace_back(page << 5 | wakeAddress_, value);
    }
    return true;
  }
  SetPaged(page, reg, value);
  writes.emplace_back(page << 5 | reg, value);
  return true;
}

bool GeldaChipsetPhy::PhyRead(Clause22Phy& phy, unsigned reg, uint16_t* value) {
  // The read succeeds with 0 instead of failing, so the PHY answers but shows no valid id until
  // slow mode is set.
  if (idNeedsSlowMode && !SlowMode() && (reg == 2 || reg == 3)) {
    *value = 0;
    return true;
  }
  if (!emiPhy_) return false;
  switch (reg) {
    case 16:
      *value = emiAddress_;
      return true;
    case 17: {
      auto it = emi.find(emiAddress_);
      *value = it == emi.end() ? 0 : it->second;
      return true;
    }
    case 26: {
      // The PHY status of the later PHYs: speed in bits 9-8.
      PhyLinkState link = phy.Link();
      uint16_t v = 0;
      // 1000 gives 0x0200 and 100 gives 0x0100. A 10 Mb/s link and no link both read 0.
      if (link.up)
        v = static_cast<uint16_t>((link.speed == 1000 ? 2 : link.speed == 100 ? 1 : 0) << 8);
      *value = v;
      return true;
    }
    default:
      return false;
  }
}

bool GeldaChipsetPhy::PhyWrite(unsigned reg, uint16_t value) {
  if (!emiPhy_) return false;
  if (reg == 16) {
    emiAddress_ = value;
    return true;
  }
  if (reg == 17) {
    emi[emiAddress_] = value;
    // Only data writes are logged, under the address latched by register 16.
    writes.emplace_back(static_cast<uint32_t>(kEmiPage) << 16 | emiAddress_, value);
    return true;
  }
  return false;
}

bool GeldaChipsetPhy::Read(uint32_t offset, uint32_t* value) {
  switch (offset) {
    case kStatus: {
      // Both bits are stripped from the stored value and rebuilt from the model's state, so what
      // is stored there never shows.
      uint32_t v = device_.CommonRead(kStatus) & ~(kStatusLanInitDone | kStatusPhyResetAsserted);
      // Once cleared by a write the bit stays off until PowerOn, even though the deadline has
      // passed.
      if (!lanInitNever && !lanInitCleared_ && Now() >= lanInitAtNs_) v |= kStatusLanInitDone;
      if (phyResetAsserted_) v |= kStatusPhyResetAsserted;
      *value = v;
      return true;
    }
    case kCtrlExt: {
      uint32_t v = device_.CommonRead(kCtrlExt) & ~kCtrlExtLanPhyPcDone;
      if (toggleDone_ && !toggleNeverDone && Now() >= toggleDoneAtNs_) v |= kCtrlExtLanPhyPcDone;
      *value = v;
      return true;
    }
    case kExtConfigControl:
      // Each read uses up one held answer; after the last, reads pass through again.
      if (flagHeldReads == 0) return false;
      --flagHeldReads;
      *value = device_.CommonRead(kExtConfigControl) | kSoftwareFlag;
      return true;
    default:
      return false;
  }
}

bool GeldaChipsetPhy::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kCtrl: {
      uint32_t before = device_.Peek(kCtrl);
      // Only a change of bit 31 from 0 to 1 counts, so rewriting CTRL with the bit still set does
      // not assert the status again.
      if ((value & kCtrlPhyReset) != 0 && (before & kCtrlPhyReset) == 0) phyResetAsserted_ = true;
      // The toggle takes two writes: bit 16 set with bit 17 clear arms it, and a later write with
      // bit 16 clear completes it. Setting bit 17 in between leaves it armed.
      if ((value & kCtrlLanPhyPcOverride) != 0 && (value & kCtrlLanPhyPcValue) == 0) {
        overriding_ = true;
        toggleDone_ = false;
      } else if (overriding_ && (value & kCtrlLanPhyPcOverride) == 0) {
        // The PHY's power cycled: it comes back from whatever state it was in.
        overriding_ = false;
        ++toggles;
        if (toggleRevives && device_.phy != nullptr) device_.phy->answers = true;
        toggleDone_ = true;
        // Microseconds to nanoseconds: the default 10000 becomes 10,000,000. The delay is read
        // here, so changing it later does not move this deadline.
        toggleDoneAtNs_ = Now() + toggleDoneUs * 1000;
      }
      // The model only watches CTRL; the write itself is passed on.
      return false;
    }
    case kStatus:
      // A write of 0 clears both bits. Nothing is stored, since Read builds them from these flags.
      if ((value & kStatusLanInitDone) == 0) lanInitCleared_ = true;
      if ((value & kStatusPhyResetAsserted) == 0) phyResetAsserted_ = false;
      return true;
    case kCtrlExt:
      device_.CommonWrite(kCtrlExt, value & ~kCtrlExtLanPhyPcDone);
      return true;
    case kExtConfigControl:
      if (!flagSetIgnored) return false;
      // Bit 5 keeps its stored state, whether the write sets or clears it, while the other bits
      // take the new value.
      device_.CommonWrite(
          kExtConfigControl,
          (value & ~kSoftwareFlag) | (device_.CommonRead(kExtConfigControl) & kSoftwareFlag));
      return true;
    default:
      return false;
  }
}

void GeldaChipsetPhy::PowerOn() {
  // lanInitUs is sampled here, so a new value takes effect from the next PowerOn. The paged, EMI
  // and wake-up registers and the write log are not reset.
  lanInitAtNs_ = Now() + lanInitUs * 1000;
  lanInitCleared_ = false;
  phyResetAsserted_ = true;
  overriding_ = false;
  toggleDone_ = false;
}

void AttachGeldaChipsetPhy(GeldaDevice& device) {
  auto model = std::make_shared<GeldaChipsetPhy>(device);
  device.behaviours.push_back(model);
  device.SetDefault(kFwsm, kFwsmResetAllowed);
  device.mdic.faults.absentIsError = true;
  // Without a PHY only the MAC side is modelled. The high pages dereference device_.phy, so they
  // must not be attached in that case.
  if (device.phy == nullptr) return;
  // The ga37 PHYs are 10/100 parts.
  uint32_t id = device.board.phyId & 0xFFFFFFF0u;
  // The low four bits were masked off, so each revision of a listed part matches: 0x02A80331
  // compares as 0x02A80330.
  if (id == 0x001378E0 || id == 0x02A80310 || id == 0x02A80320 || id == 0x02A80330) {
    device.phy->gigabit = false;
  }
  GeldaChipsetPhy* m = model.get();
  // Hooks set earlier are kept and called when this model declines an access, so attach order
  // decides who answers first.
  auto read = device.phy->readHook;
  auto write = device.phy->writeHook;
  // The hook holds a bare pointer, so the model must stay in device.behaviours for as long as the
  // PHY can be accessed.
  device.phy->readHook = [m, read](Clause22Phy& p, unsigned page, unsigned reg, uint16_t* value) {
    if (m->PhyRead(p, reg, value)) return true;
    return read ? read(p, page, reg, value) : false;
  };
  device.phy->writeHook = [m, write](Clause22Phy& p, unsigned page, unsigned reg, uint16_t value) {
    if (m->PhyWrite(reg, value)) return true;
    return write ? write(p, page, reg, value) : false;
  };
  device.mdio.Attach(1, std::make_shared<HighPages>(*m));
  device.mdio.Attach(2, device.phy);
}

}  // namespace emu
