// The chipset family's PHY and the MAC bits that go with it.
//
// The PHY answers at two MDIO addresses. Address 2 is the PHY itself (the
// clause-22 registers, and on the later PHYs registers 16 and 17 as the
// address and data of the EMI space). Address 1 holds the high pages: its
// register 31 selects a page (page << 5, or the whole encoded offset),
// page 0 there stands for page 768, page 800 is the wake-up space (17
// address, 18 data), and registers 0-15 are the PHY's own. On the first
// three types the PHY is found at address 1, so page 0 there keeps the
// PHY's vendor registers (status in 17).
//
// The MAC side:
//   0x0000 CTRL: bit 31 asserts STATUS bit 10; bit 16 set with bit 17
//     clear and then bit 16 cleared is a LANPHYPC toggle: a PHY that
//     stopped answering answers again (unless toggleRevives is false), and
//     CTRL_EXT bit 2 reads set toggleDoneUs later (never with toggleNeverDone).
//   0x0008 STATUS: bit 9 LAN_INIT_DONE lanInitUs after power-on and every
//     device reset (never with lanInitNever), bit 10 after a PHY reset; a
//     write with either bit clear clears it.
//   0x0F00 EXTCNF_CTRL: bit 5 the software flag; with flagSetIgnored a set
//     never sticks, and flagHeldReads reads still see it held (firmware
//     letting it go late).
//   0x5B54 FWSM: bit 6 (PHY reset allowed) set at power-on.
// The ga37 PHYs (types 19-21) have no 1000BASE-T registers.
// idNeedsSlowMode: registers 2 and 3 read 0 until page 769 register 16 bit
// 10 (MDIO slow mode) is set.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaChipsetPhy : public GeldaBehaviour {
 public:
  explicit GeldaChipsetPhy(GeldaDevice& device);
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  // Encoded as the library names them: page << 5 | register (registers
  // above 31 in bits 21 up).
  uint16_t Paged(uint32_t page, uint32_t reg) const;
  void SetPaged(uint32_t page, uint32_t reg, uint16_t value);
  bool SlowMode() const { return (Paged(769, 16) & 0x400) != 0; }

  bool flagSetIgnored = false;
  unsigned flagHeldReads = 0;
  bool toggleRevives = true;
  bool toggleNeverDone = false;
  uint64_t toggleDoneUs = 10000;
  uint64_t lanInitUs = 1000;
  bool lanInitNever = false;
  bool idNeedsSlowMode = false;
  unsigned toggles = 0;

  // The EMI space and the wake-up registers; writes of the high pages and
  // of the EMI space in order (EMI as page 0xFFFF).
  std::map<uint16_t, uint16_t> emi;
  std::map<uint16_t, uint16_t> wakeUp;
  std::vector<std::pair<uint32_t, uint16_t>> writes;
  bool Wrote(uint32_t page, uint32_t reg, uint16_t value) const;
  bool WroteEmi(uint16_t address, uint16_t value) const;

  // MDIO (address 1: the high pages; address 2: the PHY).
  bool HighRead(unsigned reg, uint16_t* value);
  bool HighWrite(unsigned reg, uint16_t value);
  bool PhyRead(Clause22Phy& phy, unsigned reg, uint16_t* value);
  bool PhyWrite(unsigned reg, uint16_t value);

 private:
  uint64_t Now() const;
  GeldaDevice& device_;
  bool primaryAtOne_;  // the first three types: the PHY is found at address 1
  bool emiPhy_;        // registers 16/17 of the PHY are the EMI pair
  uint16_t select_ = 0;
  uint16_t emiAddress_ = 0;
  uint16_t wakeAddress_ = 0;
  std::map<uint32_t, uint16_t> paged_;
  bool overriding_ = false;
  bool toggleDone_ = false;
  uint64_t toggleDoneAtNs_ = 0;
  uint64_t lanInitAtNs_ = 0;
  bool lanInitCleared_ = false;
  bool phyResetAsserted_ = false;
};

// Adds the behaviour and the PHY's two addresses to a chipset device.
void AttachGeldaChipsetPhy(GeldaDevice& device);

}  // namespace emu
