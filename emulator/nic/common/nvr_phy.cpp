/*
 * Models a PHY whose vendor registers drive a flash part one command at a time. A write with bit
 * 15 set to vendor register 0x0100 calls Run, which takes address, data and framing from other
 * registers, exchanges bytes with the flash at once and logs the command. Reset and busy are just
 * deadlines on the virtual clock, which Read45 turns into status bits. A command that keeps the
 * part selected lets the next one continue the same transfer.
 */
#include "emulator/nic/common/nvr_phy.h"

namespace emu {

namespace {

constexpr unsigned kVendor = 0x1E;

}  // namespace

NvrPhy::NvrPhy(const VirtualClock& clock, SpiNorPart flashSpec)
    : flash(clock, std::move(flashSpec)), clock_(clock) {}

bool NvrPhy::Resetting() const { return resetNeverEnds || clock_.NowNs() < resetUntilNs_; }

void NvrPhy::PowerCycle() {
  flash.PowerCycle();
  continuing_ = false;
  resetUntilNs_ = 0;
  busyUntilNs_ = 0;
}

size_t NvrPhy::Count(uint16_t command) const {
  size_t n = 0;
  // Bit 10 only keeps the flash selected, so commands that differ in it alone count as the same.
  for (const NvrCommandRecord& r : log) n += (r.command & ~0x0400) == (command & ~0x0400) ? 1 : 0;
  return n;
}

uint8_t NvrPhy::DataByte(unsigned i) const {
  // Bytes 0 and 1 are the low and high halves of 0x0105, bytes 2 and 3 those of 0x0104.
  uint16_t word = regs.Get(kVendor, i < 2 ? 0x0105 : 0x0104);
  return static_cast<uint8_t>(i % 2 == 0 ? word : word >> 8);
}

void NvrPhy::SetDataByte(unsigned i, uint8_t value) {
  uint16_t reg = i < 2 ? 0x0105 : 0x0104;
  uint16_t word = regs.Get(kVendor, reg);
  word = i % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                    : static_cast<uint16_t>((word & 0x00FF) | value << 8);
  regs.Set(kVendor, reg, word);
}

bool NvrPhy::Read45(unsigned mmd, uint16_t reg, uint16_t* value) {
  if (!regs.Read45(mmd, reg, value)) return false;  // counts the access, may fail
  if (mmd == 1 && reg == 0) {
    *value = static_cast<uint16_t>((*value & 0x7FFF) | (Resetting() ? 0x8000 : 0));
  } else if (mmd == kVendor && reg == 0) {
    *value = static_cast<uint16_t>((*value & 0x7FFF) | (Resetting() ? 0x8000 : 0));
  } else if (mmd == kVendor && reg == 0x0100) {
    bool running = clock_.NowNs() < busyUntilNs_;
    *value = static_cast<uint16_t>((*value & ~0x8100) | (running ? 0x8000 : 0) |
                                   (running || interfaceBusyForever ? 0x0100 : 0));
  }
  return true;
}

bool NvrPhy::Write45(unsigned mmd, uint16_t reg, uint16_t value) {
  if (!regs.Write45(mmd, reg, value)) return false;
  if (mmd == kVendor && reg == 0 && (value & 0x8000)) {
    ++resets;
    resetUntilNs_ = clock_.NowNs() + resetNs;
    regs.Set(kVendor, 0, static_cast<uint16_t>(value & 0x7FFF));
  } else if (mmd == kVendor && reg == 0x0100) {
    // The two status bits are stored clear because Read45 works them out from the clock and the
    // fault flag.
    regs.Set(kVendor, 0x0100, static_cast<uint16_t>(value & ~0x8100));
    if (value & 0x8000) Run(value);
  }
  return true;
}

void NvrPhy::Run(uint16_t command) {
  NvrCommandRecord r;
  r.command = command;
  uint32_t address = uint32_t{regs.Get(kVendor, 0x0102)} << 16 | regs.Get(kVendor, 0x0103);
  r.address = address;
  uint16_t prov = regs.Get(kVendor, 0xC450);
  unsigned count = prov >> 8 & 7;
  // The two data registers hold four bytes, while the three-bit field can ask for seven.
  if (count > 4) count = 4;
  unsigned dummy = prov >> 4 & 7;
  bool addressed = (prov & 3) == 3;
  bool toFlash = (command & 0x4000) != 0;
  bool keep = (command & 0x0400) != 0;
  uint8_t opcode = static_cast<uint8_t>(command);
  // The single-byte write goes to the part as a program of one byte.
  if (toFlash && opcode == 0x0B) opcode = 0x02;
  // The busy time starts even when the command is then kept from the flash.
  busyUntilNs_ = clock_.NowNs() + commandNs;
  r.dataBytes = static_cast<uint8_t>(count);
  if (!Resetting() && (!requireHostOwnership || HostOwnsFlash()) && !interfaceBusyForever) {
    r.reachedFlash = true;
    // While a transfer is held open, the opcode, address and dummy bytes are skipped and only data
    // moves.
    if (!continuing_) {
      flash.Select();
      flash.Exchange(opcode);
      if (addressed) {
        flash.Exchange(static_cast<uint8_t>(address >> 16));
        flash.Exchange(static_cast<uint8_t>(address >> 8));
        flash.Exchange(static_cast<uint8_t>(address));
      }
      for (unsigned i = 0; i < dummy; ++i) flash.Exchange(0);
    }
    for (unsigned i = 0; i < count; ++i) {
      if (toFlash) {
        flash.Exchange(DataByte(i));
      } else {
        SetDataByte(i, flash.Exchange(0xFF));
      }
      // Read back after the exchange, so the log holds the bytes sent or the bytes received, as
      // the direction requires.
      r.data[i] = DataByte(i);
    }
    if (keep) {
      continuing_ = true;
    } else {
      flash.Deselect();
      continuing_ = false;
    }
  }
  // The address moves on by the data count, ready for the next command, even if the flash was not
  // reached. From 0x0001FFFE, four bytes lead to 0x00020002, so the carry lands in 0x0102.
  if (addressed) {
    address += count;
    regs.Set(kVendor, 0x0102, static_cast<uint16_t>(address >> 16));
    regs.Set(kVendor, 0x0103, static_cast<uint16_t>(address));
  }
  log.push_back(r);
}

}  // namespace emu
