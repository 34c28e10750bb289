// An external PHY that boots from its own SPI flash and lets the host reach
// that flash through its NVR interface: clause-45 registers of the vendor
// device (MMD 0x1E) through which a command word, a flash address and up to
// four data bytes go to the flash part, a serial NOR model.
//
//   0x0000   standard control; bit 15 starts a reset of the PHY's processor
//            (reads 1 until the reset is over)
//   0x0020   firmware version
//   0x0100   NVR control: writing bit 15 runs the command in bits 7-0 (the
//            flash opcode); bit 14 set moves data to the flash, clear from
//            it; bit 10 keeps the part selected for the next command, which
//            then sends data only. Reads bit 15 while the command runs and
//            bit 8 while the interface is busy.
//   0x0102 / 0x0103  flash address bits 31-16 / 15-0; an addressed command
//            moves it on by the bytes it moved
//   0x0104 / 0x0105  data bytes 2-3 / 0-1 (low byte first)
//   0xC450   provisioning 1: bits 10-8 data bytes (0-4), bits 6-4 dummy
//            bytes after the address, bits 1-0 = 3 when the command sends a
//            24-bit address
//   0xC452   3 while the host owns the flash: only then do commands reach it
//   0xC001, 0xC006, 0xC451 and the rest: storage
//   MMD 1 register 0: bit 15 reads 1 while a reset runs
//
// The interface's single-byte write (opcode 0x0B sent towards the flash)
// reaches the part as a one-byte page program. Faults: the interface busy
// for ever (bit 8), a reset that never ends, register accesses failing after
// a number of them; the flash's own faults (erase error, busy) and presets
// (an id no table lists, the 0x2400 buffer part with its page-size mode
// that changes only after PowerCycle()).
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/phy_clause45.h"
#include "emulator/nic/common/spi_nor_flash.h"

namespace emu {

struct NvrCommandRecord {
  uint16_t command = 0;
  uint32_t address = 0;  // the NVR address when it ran
  uint8_t dataBytes = 0;
  uint8_t data[4] = {};  // moved to or from the flash
  bool reachedFlash = false;
};

class NvrPhy : public MdioDevice {
 public:
  NvrPhy(const VirtualClock& clock, SpiNorPart flashSpec);

  bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) override;
  bool Write45(unsigned mmd, uint16_t reg, uint16_t value) override;

  bool HostOwnsFlash() const { return regs.Get(0x1E, 0xC452) == 3; }
  bool Resetting() const;
  void PowerCycle();

  SpiNorFlash flash;
  Clause45Phy regs;  // storage behind the registers above
  uint64_t commandNs = 5000;
  uint64_t resetNs = 300000000;
  bool requireHostOwnership = true;
  bool interfaceBusyForever = false;
  bool resetNeverEnds = false;
  std::vector<NvrCommandRecord> log;
  uint64_t resets = 0;

  size_t Count(uint16_t command) const;

 private:
  void Run(uint16_t command);
  uint8_t DataByte(unsigned i) const;
  void SetDataByte(unsigned i, uint8_t value);

  const VirtualClock& clock_;
  uint64_t busyUntilNs_ = 0;
  uint64_t resetUntilNs_ = 0;
  bool continuing_ = false;
};

}  // namespace emu
