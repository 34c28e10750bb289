// A copper PHY's clause-22 registers, with the link it makes to a partner on
// the wire, in virtual time:
//
//   0 control: bit 15 reset (restores the power-on values; reads 1 for
//     resetNs), 14 loopback (link at once at the forced speed), 13 and 6
//     speed, 12 auto-negotiation enable, 11 power down, 9 restart
//     auto-negotiation (self-clearing), 8 full duplex;
//   1 status: abilities, bit 5 auto-negotiation complete, bit 2 link (latched
//     low: a read shows 0 once after any moment the link was down);
//   2, 3 identifier; 4 advertisement; 5 partner abilities (bit 14 ack);
//   6 expansion (bit 0 partner can negotiate, bit 1 page received, cleared by
//   reading); 9 / 10 1000BASE-T control and status (partner abilities in bits
//   11-10, master/slave resolution in bit 14, receivers OK in 13-12); 15
//   extended status; 13 / 14 the clause-45 access pair onto an attached MMD
//   model.
//
// Negotiation starts at power-on, reset, restart, enable, leaving power-down
// and whenever the partner changes, and completes after autonegNs (or
// never); it resolves the best ability both sides offer. A partner that does
// not negotiate is found by parallel detection (half duplex at its speed); a
// forced PHY links with a partner that offers its speed.
//
// Registers 16-31 are plain storage per page when pageRegister selects a
// page (22, 31, ...), and the read and write hooks let a family put vendor
// registers, windows and page schemes in front of any register.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>

#include "emulator/core/clock.h"
#include "emulator/nic/common/mdio.h"

namespace emu {

struct LinkPartner {
  bool present = true;
  bool negotiates = true;
  uint16_t abilities = 0x05E1;  // register-4 form: 10/100 both duplexes, pause, selector 1
  bool gigFull = true;
  bool gigHalf = false;
  bool prefersMaster = false;
  unsigned forcedSpeed = 100;  // when it does not negotiate
  bool forcedFull = true;
};

struct PhyLinkState {
  bool up = false;
  unsigned speed = 0;  // 10, 100, 1000
  bool fullDuplex = false;
  bool negotiationComplete = false;
  bool master = false;
};

class Clause22Phy : public MdioDevice {
 public:
  // id: register 2 in bits 31-16, register 3 in bits 15-0.
  Clause22Phy(const VirtualClock& clock, uint32_t id);

  bool Read22(unsigned reg, uint16_t* value) override;
  bool Write22(unsigned reg, uint16_t value) override;

  void SetPartner(const LinkPartner& p);
  PhyLinkState Link() const;
  unsigned Page() const;
  // Power-on values back, as a reset line would.
  void HardReset();
  // A register's stored value without side effects (standard registers: the
  // written bits; others: the current page's storage).
  uint16_t Stored(unsigned reg) const;
  void Store(unsigned reg, uint16_t value);

  LinkPartner partner;
  uint64_t autonegNs = 2000000000ull;
  bool autonegNever = false;
  uint64_t resetNs = 0;
  bool gigabit = true;  // 1000BASE-T registers and abilities
  uint16_t advertisementAtReset = 0x01E1;
  uint16_t gigControlAtReset = 0x0200;  // 1000 full advertised
  uint16_t controlAtReset = 0x1140;     // negotiation on, 1000 full when forced
  int pageRegister = -1;
  // Called first for every access; true means handled (value read or taken).
  std::function<bool(Clause22Phy&, unsigned page, unsigned reg, uint16_t* value)> readHook;
  std::function<bool(Clause22Phy&, unsigned page, unsigned reg, uint16_t value)> writeHook;
  // The clause-45 registers reached through registers 13 and 14.
  MdioDevice* mmds = nullptr;
  bool answers = true;  // false: the PHY is there but does not answer

  uint64_t resets = 0;
  uint64_t negotiations = 0;  // times negotiation (re)started

 private:
  void Restart();
  void DropLink() const { latchedDown_ = true; }
  bool NegotiationDone() const;
  PhyLinkState Resolve() const;

  const VirtualClock& clock_;
  uint32_t id_;
  uint16_t control_;
  uint16_t advertisement_;
  uint16_t gigControl_;
  uint16_t mmdControl_ = 0;
  std::map<unsigned, uint16_t> mmdAddress_;
  std::map<uint32_t, uint16_t> paged_;  // page << 8 | reg
  uint16_t low_[32] = {};               // registers without a meaning here
  uint64_t anStartNs_ = 0;
  uint64_t resetUntilNs_ = 0;
  mutable bool latchedDown_ = true;  // down since power-on
  mutable bool pageReceivedSeen_ = false;
};

}  // namespace emu
