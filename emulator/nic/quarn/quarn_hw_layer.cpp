/*
 * Layers scripted faults and simulated peripherals over a Quarn controller by hooking its
 * registers and wrapping its admin command handlers. A tail write runs the queue, whose commands
 * reach the wrapped handlers, while other register writes drive the MDIO, pin, I2C and sideband
 * models. The polled engines do their work at the write and load a countdown; the matching read
 * handler shows completion once it has run out. The hooks look at the public fields on each
 * access, so a scenario can change them while the controller runs.
 */
#include "emulator/nic/quarn/quarn_hw_layer.h"

#include <string.h>

#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/quarn/quarn_boards.h"

namespace emu {

namespace {

// Offsets from a queue set's regBase; the register constants below are absolute, and the MDIO, PHY
// select and I2C ones step by 4 per port or bus.
constexpr uint32_t kAsqBal = 0x000, kAsqLen = 0x200, kAsqHead = 0x300, kAsqTail = 0x400;
constexpr uint32_t kMdioCommand = 0x8818C, kMdioData = 0x8819C, kPhySelect = 0x881C0;
constexpr uint32_t kPinStatus = 0x8817C, kPinSet = 0x88184;
constexpr uint32_t kI2cParameters = 0x881AC, kI2cCommand = 0x881E0;
constexpr uint32_t kSidebandCommand = 0xBE708, kSidebandData = 0xBE70C;
constexpr uint32_t kTimer = 0x881BC;
// Bit 30 is the MDIO engine's busy bit only; the sideband handlers use bit 31 for theirs, written
// out as a literal.
constexpr uint32_t kBusy = 1u << 30;
constexpr uint32_t kI2cReady = 1u << 29;
constexpr uint32_t kI2cError = 1u << 31;
constexpr uint16_t kEperm = 1;
constexpr uint16_t kEagain = 8;

// The component key contains the controller's address, so controllers on one platform each find
// their own layer.
std::string Name(QuarnController& c) { return "quarn-hw " + c.config.address.Name(); }

}  // namespace

std::shared_ptr<QuarnHwLayer> QuarnHwLayer::Of(QuarnController& c) {
  return c.platform.Component<QuarnHwLayer>(Name(c));
}

// The lookup has to come before construction: the constructor wraps the command handlers, and a
// second layer would wrap the wrappers, recording each command twice.
std::shared_ptr<QuarnHwLayer> QuarnHwLayer::Install(QuarnController& c) {
  std::shared_ptr<QuarnHwLayer> layer = Of(c);
  if (layer) return layer;
  layer = std::make_shared<QuarnHwLayer>(c);
  c.platform.SetComponent(Name(c), layer);
  return layer;
}

// The buses must exist before AttachPhys, which may put a PHY on one of them. The installed hooks
// hold a plain pointer to this object, so it has to live as long as the controller's registers and
// queues are used; the platform's component entry keeps a reference.
QuarnHwLayer::QuarnHwLayer(QuarnController& controller) : c(controller) {
  for (int n = 0; n < 4; ++n) buses.push_back(std::make_unique<I2cBus>(c.platform.clock));
  module = std::make_shared<SfpEeprom>();
  module->SetByte(0, 0x0D);  // a QSFP module
  phyIdNvm.assign(256, 0);
  // Gives each of the 256 offsets a different value, so a read from the wrong offset shows: offset
  // 0 holds 0x5A, offset 0x10 holds 0x4A.
  for (size_t i = 0; i < phyIdNvm.size(); ++i) phyIdNvm[i] = static_cast<uint8_t>(i ^ 0x5A);
  // The module sits on the bus with the port's number, or one higher on a kQa08 board: port 1
  // gives bus 2 there.
  moduleBus = static_cast<int>(c.config.port) +
              (QuarnBoardPhyOf(c.config.deviceId) == QuarnBoardPhy::kQa08 ? 1 : 0);
  InstallTransport();
  InstallFirmware();
  InstallBuses();
  AttachPhys();
}

/* ------------------------------------------------------------------------ */
/* Transport faults                                                         */
/* ------------------------------------------------------------------------ */

void QuarnHwLayer::InstallTransport() {
  QuarnAqSet* sets[2] = {&c.pfQueue, &c.toolsQueue};
  for (int i = 0; i < 2; ++i) {
    QuarnAqSet* set = sets[i];
    const uint32_t b = set->regBase;
    // The head is saved before QuarnAqTail processes the ring, since afterwards the old position
    // would be lost. With answerAfterPolls at 2, the next two head reads return the saved value
    // and the third the current one.
    c.OnWrite(b + kAsqTail, [this, set, i](uint32_t, uint32_t) {
      hold_[i].heldHead = set->asqHead;
      QuarnAqTail(c, *set);
      hold_[i].readsLeft = answerAfterPolls;
    });
    c.OnRead(b + kAsqHead, [this, set, i, b](uint32_t) {
      // A ring of 32 entries has indexes 0 to 31, and this returns 33. It is tested first, so such
      // reads do not use up the held ones.
      if (headBeyondRing) return (c.Reg(b + kAsqLen) & 0x3FF) + 1;
      if (hold_[i].readsLeft > 0) {
        --hold_[i].readsLeft;
        return hold_[i].heldHead;
      }
      return set->asqHead;
    });
    // Flips bit 12 in the value read back only; the stored base stays as written.
    c.OnRead(b + kAsqBal, [this](uint32_t held) { return baseLowWrong ? held ^ 0x1000u : held; });
  }
  // Microseconds cut to 32 bits, so the sum wraps: an offset of 0xFFFFFFF0 makes the timer pass
  // zero 16 us after clock time 0.
  c.OnRead(kTimer, [this](uint32_t) {
    return static_cast<uint32_t>(c.platform.clock.NowNs() / 1000) + timerOffsetUs;
  });
}

/* ------------------------------------------------------------------------ */
/* Firmware answers                                                         */
/* ------------------------------------------------------------------------ */

void QuarnHwLayer::InstallFirmware() {
  auto& h = c.handlers;
  // Copies the handler now registered for an opcode so that a wrapper can call it. Take the copy
  // before assigning h[op], or the earlier handler is lost. An opcode without a handler yields one
  // that does nothing, so wrappers call it without a test.
  auto chain = [&h](uint16_t op) {
    auto it = h.find(op);
    return it != h.end() ? it->second : QuarnCommandHandler([](QuarnController&, QuarnCommand&) {});
  };

  QuarnCommandHandler version = chain(0x0001);
  // While the count lasts, the command is left incomplete and the earlier handler does not run.
  h[0x0001] = [this, version](QuarnController& ctl, QuarnCommand& cmd) {
    if (versionWithheld > 0) {
      --versionWithheld;
      cmd.complete = false;
      return;
    }
    version(ctl, cmd);
  };
  for (uint16_t op : {0x000A, 0x000B}) {
    QuarnCommandHandler list = chain(op);
    h[op] = [this, list](QuarnController& ctl, QuarnCommand& cmd) {
      list(ctl, cmd);
      // Done after the earlier handler, so that this count is the one that stays. A 1024-byte
      // buffer holds 32 elements of 32 bytes, and the answer claims 37.
      if (capabilityCountBeyondBuffer) {
        cmd.Put32(4, static_cast<uint32_t>(cmd.buffer.size() / 32 + 5));
      }
    };
  }
  for (uint16_t op : {0x0206, 0x0207}) {
    QuarnCommandHandler rx = chain(op);
    h[op] = [this, rx](QuarnController& ctl, QuarnCommand& cmd) {
      // Both opcodes draw on the same count. A refused command never reaches the earlier handler,
      // so it has no effect besides its return value.
      if (rxCtlTryAgain > 0) {
        --rxCtlTryAgain;
        cmd.retval = kEagain;
        return;
      }
      rx(ctl, cmd);
    };
  }
  for (uint16_t op : {0x0628, 0x0629}) {
    QuarnCommandHandler phy = chain(op);
    // Parameter byte 0 selects the target, byte 1 the device, bytes 4-7 the register, and bytes
    // 8-11 carry the value in either direction. Selects other than 1 and 2 go to the earlier
    // handler.
    h[op] = [this, phy](QuarnController& ctl, QuarnCommand& cmd) {
      uint8_t select = cmd.P8(0);
      uint8_t device = cmd.P8(1);
      uint32_t reg = cmd.P32(4);
      bool read = cmd.desc.Opcode == 0x0629;
      if (select == 1) {
        // No PHY at the address is reported like a failed access, with return value 5.
        MdioDevice* external = mdio[ctl.config.port & 3].At(phyAddress);
        uint16_t value = 0;
        bool ok = external != nullptr &&
                  (read ? external->Read45(device, static_cast<uint16_t>(reg), &value)
                        : external->Write45(device, static_cast<uint16_t>(reg),
                                            static_cast<uint16_t>(cmd.P32(8))));
        if (!ok) {
          cmd.retval = 5;  // I/O error
        } else if (read) {
          cmd.Put32(8, value);
        }
        return;
      }
      if (select == 2) {
        uint8_t byte = 0;
        // The low device bits are used unshifted here, so device 2 means 0xA2, whereas the I2C
        // command engine shifts its selector and needs 1 for that. The result is at most 0xA7, so
        // the PHY-id NVM at 0xA8 cannot be reached this way.
        bool ok = ModuleByte(moduleBus, static_cast<uint8_t>(0xA0 | (device & 7)), reg & 0xFF,
                             &byte, !read, static_cast<uint8_t>(cmd.P32(8)));
        if (!ok) {
          cmd.retval = 5;
        } else if (read) {
          cmd.Put32(8, byte);
        }
        return;
      }
      phy(ctl, cmd);
    };
  }
  // Flag 0x10 turns the mode on and 0x20 applies the command to all four ports. After 0x30, a
  // plain 0x00 from one port clears all four; after 0x10 alone it clears just the sender's. The
  // flags are logged even when the command is refused.
  h[0x0622] = [this](QuarnController& ctl, QuarnCommand& cmd) {
    uint8_t flags = cmd.P8(0);
    phyDebugFlags.push_back(flags);
    if (refusePhyDebug) {
      cmd.retval = kEperm;
      return;
    }
    bool on = (flags & 0x10) != 0;
    // Switching the mode off ends it as a whole: a mode a function took
    // for all ports is given back for all of them.
    if ((flags & 0x20) != 0 || (!on && phyDebugAllPorts_)) {
      for (uint8_t p = 0; p < 4; ++p) phyDebugOn[p] = on;
      phyDebugAllPorts_ = on;
    } else {
      phyDebugOn[ctl.config.port] = on;
    }
  };
  // The new SEID is inserted before the counts are taken, so they include it: the first call
  // answers 0x0300, its low byte 0, 1 in use and 383 left.
  h[0x0210] = [this](QuarnController&, QuarnCommand& cmd) {
    uint16_t seid = nextVsiSeid++;
    vsis.insert(seid);
    cmd.Put16(0, seid);
    cmd.Put16(2, static_cast<uint16_t>(seid & 0xFF));
    cmd.Put16(4, static_cast<uint16_t>(vsis.size()));
    cmd.Put16(6, static_cast<uint16_t>(384 - vsis.size()));
  };
  QuarnCommandHandler remove = chain(0x0243);
  h[0x0243] = [this, remove](QuarnController& ctl, QuarnCommand& cmd) {
    // SEIDs handed out above are settled here; any other goes to the earlier handler, which
    // decides the answer.
    if (vsis.erase(cmd.P16(0)) == 0) remove(ctl, cmd);
  };
  // MAC write: the address in parameter bytes 2-7, most significant first.
  h[0x0108] = [](QuarnController& ctl, QuarnCommand& cmd) {
    // With 0x0211 in the high part and 0x22334455 in the low one, the address becomes
    // 02:11:22:33:44:55.
    const uint16_t high = cmd.P16(2);
    const uint32_t low = cmd.P32(4);
    const uint8_t mac[6] = {static_cast<uint8_t>(high >> 8), static_cast<uint8_t>(high),
                            static_cast<uint8_t>(low >> 24), static_cast<uint8_t>(low >> 16),
                            static_cast<uint8_t>(low >> 8),  static_cast<uint8_t>(low)};
    memcpy(ctl.macAddress, mac, 6);
  };
  h[0x0802] = [this](QuarnController&, QuarnCommand& cmd) {
    vfMessages.push_back({cmd.desc, cmd.buffer, cmd.tools});
  };
  h[0x0270] = [this](QuarnController&, QuarnCommand& cmd) {
    profileWrites.push_back(cmd.buffer);
    cmd.Put32(0, 0);
    cmd.Put32(4, 0);
  };
  // Answers with the number of 0x0270 commands so far, so a profile written twice counts as two. A
  // buffer under 4 bytes is only zeroed.
  h[0x0271] = [this](QuarnController&, QuarnCommand& cmd) {
    std::fill(cmd.buffer.begin(), cmd.buffer.end(), 0);
    if (cmd.buffer.size() >= 4) {
      uint32_t count = static_cast<uint32_t>(profileWrites.size());
      memcpy(cmd.buffer.data(), &count, 4);
    }
  };

  // The commands of the hardware layer that have no answer of their own are
  // taken as they come; every command is recorded with its buffer, and a
  // scenario return value replaces the answer's.
  static const uint16_t kTaken[] = {
      0x0105, 0x0104, 0x0120, 0x0121, 0x0201, 0x0202, 0x0203, 0x0204, 0x0220, 0x0252,
      0x0253, 0x0255, 0x0256, 0x0257, 0x0258, 0x0259, 0x025A, 0x025B, 0x025C, 0x025D,
      0x025E, 0x025F, 0x0260, 0x0261, 0x0301, 0x0302, 0x0400, 0x0406, 0x0407, 0x0408,
      0x040A, 0x0410, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
      0x041C, 0x041D, 0x0614, 0x0615, 0x0616, 0x0905, 0x0A00, 0x0A01, 0x0A02, 0x0A03,
      0x0A04, 0x0A06, 0x0A07, 0x0A08, 0x0A09, 0xFF07, 0xFF08};
  // Fills gaps only: handlers that exist already, from the controller or from above, stay in
  // place.
  for (uint16_t op : kTaken) {
    if (h.find(op) == h.end()) h[op] = [](QuarnController&, QuarnCommand&) {};
  }
  // This has to stay the last step, because it wraps what is in the map now; a handler added later
  // is neither recorded nor overridden. The command is recorded before the inner handler can
  // change it, and the return value is replaced afterwards, so the inner handler's effects still
  // happen.
  for (auto& entry : h) {
    uint16_t op = entry.first;
    QuarnCommandHandler inner = entry.second;
    entry.second = [this, op, inner](QuarnController& ctl, QuarnCommand& cmd) {
      recorded.push_back({cmd.desc, cmd.buffer, cmd.tools});
      inner(ctl, cmd);
      auto it = retvalFor.find(op);
      if (it != retvalFor.end()) cmd.retval = it->second;
    };
  }
}

/* ------------------------------------------------------------------------ */
/* MDIO, GPIO, I2C pins, I2C command engine, sideband                       */
/* ------------------------------------------------------------------------ */

void QuarnHwLayer::InstallBuses() {
  for (uint32_t p = 0; p < 4; ++p) {
    // Start 0 is a clause 45 frame and start 1 a clause 22 one. For example, 0x00230010 is start
    // 0, op 0, PHY 1, device 3: an address cycle selecting register 0x0010.
    c.OnWrite(kMdioCommand + 4 * p, [this, p](uint32_t, uint32_t w) {
      mdioCommands.push_back(w);
      unsigned start = (w >> 28) & 3;
      unsigned op = (w >> 26) & 3;
      unsigned phy = (w >> 21) & 0x1F;
      unsigned field = (w >> 16) & 0x1F;
      uint16_t low = static_cast<uint16_t>(w);
      // Write data must be in the data register before the command is written, as the command runs
      // at once. It is taken from the low half, while read results go to the high half: 0x1234
      // shows as 0x12340000.
      uint16_t data = static_cast<uint16_t>(c.Reg(kMdioData + 4 * p));
      MdioBus& bus = mdio[p];
      bool present = bus.At(phy) != nullptr;
      bool ok = true;
      uint16_t value = 0xFFFF;
      if (start == 0) {
        if (op == 0) {
          ok = bus.Address45(phy, field, low);
        } else if (op == 1) {
          ok = bus.Write45(phy, field, data);
        } else {
          // In clause 45, op 2 is a read that then advances the address, and op 3 a plain read.
          ok = bus.Read45(phy, field, &value, op == 2);
          c.SetReg(kMdioData + 4 * p, static_cast<uint32_t>(value) << 16);
        }
      } else if (start == 1) {
        if (op == 1) {
          ok = bus.Write22(phy, field, data);
        } else if (op == 2) {
          ok = bus.Read22(phy, field, &value);
          c.SetReg(kMdioData + 4 * p, static_cast<uint32_t>(value) << 16);
        }
      }
      // A PHY that is there and does not answer leaves the engine busy.
      mdioFailed_[p] = present && !ok;
      mdioBusyLeft_[p] = mdioBusyPolls;
    });
    c.OnRead(kMdioCommand + 4 * p, [this, p](uint32_t held) {
      if (mdioStuck || mdioFailed_[p]) return held | kBusy;
      if (mdioBusyLeft_[p] > 0) {
        --mdioBusyLeft_[p];
        return held | kBusy;
      }
      return held & ~kBusy;
    });
  }

  // All pins start high, replacing the member's initial 0.
  pinLevels = 0xFFFFFFFFu;
  c.OnRead(kPinStatus, [this](uint32_t) { return pinLevels; });
  c.OnWrite(kPinSet, [this](uint32_t, uint32_t w) {
    pinWrites.push_back(w);
    uint32_t pin = w & 0x1F;
    // Without bit 6 the write is logged but changes no level. 0x65 sets pin 5 high, 0x45 sets it
    // low.
    if ((w & 0x40) == 0) return;
    if ((w & 0x20) != 0) {
      pinLevels |= 1u << pin;
    } else {
      pinLevels &= ~(1u << pin);
    }
  });

  for (uint32_t n = 0; n < 4; ++n) {
    uint32_t reg = kI2cParameters + 4 * n;
    // A line is pulled low only in bit-bang mode with both of its output bits clear: 0x100 pulls
    // both lines low, 0x2100 releases the clock. Leaving the mode releases both.
    c.OnWrite(reg, [this, n](uint32_t, uint32_t w) {
      bool bitBang = (w & 0x100) != 0;
      bool clock = !bitBang || (w & (1u << 13)) != 0 || (w & (1u << 9)) != 0;
      bool data = !bitBang || (w & (1u << 11)) != 0 || (w & (1u << 10)) != 0;
      buses[n]->SetMaster(clock, data);
    });
    // The sensed bits come from the bus and not from the last write, so a slave holding a line low
    // is seen.
    c.OnRead(reg, [this, n](uint32_t held) {
      held &= ~((1u << 12) | (1u << 14));
      if (buses[n]->Data()) held |= 1u << 12;
      if (buses[n]->Clock()) held |= 1u << 14;
      return held;
    });

    uint32_t command = kI2cCommand + 4 * n;
    // The transfer is finished here and its result stored with the ready bit set; the read hook
    // below hides only that bit until the polls are used up.
    c.OnWrite(command, [this, n, command](uint32_t, uint32_t w) {
      i2cCommands.push_back(w);
      c.SetReg(command, I2cEngineWrite(n, w));
      i2cReadyLeft_[n] = i2cReadyPolls;
    });
    c.OnRead(command, [this, n](uint32_t held) {
      if (i2cNeverReady) return held & ~kI2cReady;
      if (i2cReadyLeft_[n] > 0) {
        --i2cReadyLeft_[n];
        return held & ~kI2cReady;
      }
      return held;
    });
  }

  // The key packs destination, port and offset: 0x20010040 gives 0x210040. Each command also loads
  // the data register, with 0 for an offset never written, so a read needs the command alone and a
  // write the command followed by the data.
  c.OnWrite(kSidebandCommand, [this](uint32_t, uint32_t w) {
    sidebandKey_ = ((w >> 28) & 7) << 20 | ((w >> 16) & 1) << 16 | (w & 0xFFFF);
    sidebandLatched_ = true;
    c.SetReg(kSidebandData, sidebandSpace[sidebandKey_]);
    // Drops the busy bit and old error bits from the stored word, then adds the scenario's error
    // bits.
    c.SetReg(kSidebandCommand, (w & ~0x800C0000u) | (sidebandErrorBits & 0x000C0000u));
    sidebandBusyLeft_ = sidebandBusyReads;
  });
  c.OnRead(kSidebandCommand, [this](uint32_t held) {
    if (sidebandBusyAlways) return held | 0x80000000u;
    if (sidebandBusyLeft_ > 0) {
      --sidebandBusyLeft_;
      return held | 0x80000000u;
    }
    return held;
  });
  c.OnWrite(kSidebandData, [this](uint32_t, uint32_t w) {
    // Before the first command there is no key to store under. Later data writes reuse the last
    // key, without advancing it.
    if (!sidebandLatched_) return;
    sidebandSpace[sidebandKey_] = w;
    sidebandWrites.emplace_back(sidebandKey_, w);
  });
}

// Returns false when no device answers at that bus and address, and then leaves the output byte
// alone.
bool QuarnHwLayer::ModuleByte(int bus, uint8_t device, uint32_t at, uint8_t* byte, bool write,
                              uint8_t value) {
  // Offsets wrap within 256 bytes, so a word access at register 0xFF takes its second byte from
  // register 0. Device 0xA2 maps to EEPROM bytes 256-511.
  at &= 0xFF;
  if ((device == 0xA0 || device == 0xA2) && bus == moduleBus && module && module->present) {
    uint32_t index = (device == 0xA2 ? 256u : 0u) + at;
    if (write) {
      module->SetByte(index, value);
    } else {
      *byte = module->Byte(index);
    }
    return true;
  }
  // The test for an empty image also protects the modulo below from a zero divisor. A shorter
  // image repeats: with 128 bytes, offset 200 reads byte 72.
  if (device == 0xA8 && bus == phyIdNvmBus && !phyIdNvm.empty()) {
    if (write) {
      phyIdNvm[at % phyIdNvm.size()] = value;
    } else {
      *byte = phyIdNvm[at % phyIdNvm.size()];
    }
    return true;
  }
  return false;
}

// Moves two bytes per command, the low one at the register and the high one at the next. Selector
// 1 addresses 0xA2 and selector 4 the PHY-id NVM at 0xA8. The result echoes command bits 16-27; a
// failure sets the error bit along with ready, so a poll for ready still ends.
uint32_t QuarnHwLayer::I2cEngineWrite(uint32_t bus, uint32_t w) {
  uint8_t device = static_cast<uint8_t>(0xA0 | ((w >> 24) & 7) << 1);
  uint32_t reg = (w >> 16) & 0xFF;
  bool read = (w & (1u << 27)) != 0;
  uint32_t result = (w & 0x0FFF0000u) | kI2cReady;
  uint8_t low = 0;
  uint8_t high = 0;
  bool ok;
  if (read) {
    ok = ModuleByte(static_cast<int>(bus), device, reg, &low, false, 0) &&
         ModuleByte(static_cast<int>(bus), device, reg + 1, &high, false, 0);
    if (ok) result |= static_cast<uint32_t>(high) << 8 | low;
  } else {
    ok = ModuleByte(static_cast<int>(bus), device, reg, &low, true, static_cast<uint8_t>(w)) &&
         ModuleByte(static_cast<int>(bus), device, reg + 1, &high, true,
                    static_cast<uint8_t>(w >> 8));
    result |= w & 0xFFFF;
  }
  if (!ok) result |= kI2cError;
  return result;
}

/* ------------------------------------------------------------------------ */
/* External PHYs                                                            */
/* ------------------------------------------------------------------------ */

void QuarnHwLayer::SetPhyAddress(uint8_t address) {
  unsigned port = c.config.port & 3;
  // Detach needs the old address, so it comes before phyAddress changes.
  mdio[port].Detach(phyAddress);
  phyAddress = address;
  // With only an I2C PHY, or none, the device is null and just the select register is updated.
  std::shared_ptr<MdioDevice> device = qa08     ? std::static_pointer_cast<MdioDevice>(qa08)
                                       : tenGig ? std::static_pointer_cast<MdioDevice>(tenGig)
                                                : copper;
  if (device) mdio[port].Attach(phyAddress, device);
  // The PHY of port i of the MDIO port sits at bits 5(i+1) of its select
  // register; bit 0 stays (I2C mode).
  uint32_t select = c.Reg(kPhySelect + 4 * port) & 0x1F;
  // The other ports get their default address, index plus one. On port 1, address 9 gives the
  // fields 1, 9, 3, 4, which is 0x41A420 above the kept low bits.
  for (unsigned i = 0; i < 4; ++i) {
    uint32_t at = i == port ? address : static_cast<uint32_t>(i + 1);
    select |= (at & 0x1F) << (5 * (i + 1));
  }
  c.SetReg(kPhySelect + 4 * port, select);
}

// Does nothing on boards without the I2C PHY. The bus indexes the four buses, so it must be 0 to
// 3.
void QuarnHwLayer::PutI2cPhyOnBus(int bus) {
  if (!i2cPhy) return;
  i2cPhyBus = bus;
  buses[bus]->Attach(i2cPhySlave);
  c.SetReg(kPhySelect + 4 * bus, c.Reg(kPhySelect + 4 * bus) | 0x1);
}

void QuarnHwLayer::AttachPhys() {
  const QuarnBoardPhy phy = QuarnBoardPhyOf(c.config.deviceId);
  if (phy == QuarnBoardPhy::kQa08) {
    qa08 = std::make_shared<Qa08Phy>();
  } else if (phy == QuarnBoardPhy::kFlashPhy) {
    tenGig = std::make_shared<NvrPhy>(c.platform.clock, SpiNorPreset("ef4015"));
    // The processor reset of a flash hold is over within the 100 ms the
    // driver waits after it.
    tenGig->resetNs = 50000000;
    AddVersionRegisters(tenGig->regs, 0x0123, 0x00A5, 0x0007);
  } else if (phy == QuarnBoardPhy::kClause22Phy) {
    copper = std::make_shared<Clause22Phy>(c.platform.clock, 0x7A1E0C01u);
  } else if (phy == QuarnBoardPhy::kRetimer) {
    i2cPhy = std::make_shared<EepromPhy>(c.platform.clock);
    i2cPhySlave = std::make_shared<CombinedRegisterSlave>(0xBE, *i2cPhy);
    PutI2cPhyOnBus(static_cast<int>(c.config.port));
  }
  // Port plus one is the default SetPhyAddress assumes for the other ports, so the select
  // registers of all ports agree. It keeps the I2C mode bit that PutI2cPhyOnBus may just have set.
  SetPhyAddress(static_cast<uint8_t>((c.config.port & 3) + 1));
}

}  // namespace emu
