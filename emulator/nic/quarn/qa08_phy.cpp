/*
 * Emulates a clause-45 PHY whose vendor registers act as windows onto a RAM, an SBus and an
 * EEPROM. Read45 and Write45 are the entry points; writing a window's command or execute register
 * runs the operation at once, with the address and data registers written before it. The result is
 * ready immediately, but a countdown loaded from a public setting makes the status register look
 * busy for that many polls. Registers without special handling are plain storage in regs.
 */
#include "emulator/nic/quarn/qa08_phy.h"

namespace emu {

namespace {

constexpr unsigned kVendor = 0x1F;
constexpr uint16_t kRamAddress = 0xF840, kRamWrite = 0xF841, kRamRead = 0xF842,
                   kRamCommand = 0xF843, kRamIncrement = 0xF844;
constexpr uint16_t kSbusCommand = 0xF441, kSbusAddress = 0xF442, kSbusExecute = 0xF443,
                   kSbusWriteLow = 0xF444, kSbusWriteHigh = 0xF445, kSbusReadLow = 0xF448,
                   kSbusReadHigh = 0xF449;
constexpr uint16_t kI2cCommand = 0xF848, kEepromAddress = 0xF849, kEepromStatus = 0xF84A,
                   kEepromData = 0xF84B;
constexpr uint8_t kController = 0xFD;
constexpr uint8_t kBroadcast = 0xFF;

// A count of 2 gives busy, busy, ready: each poll uses up one. The forever flag leaves the count
// untouched.
bool Busy(bool forever, uint32_t& left) {
  if (forever) return true;
  if (left == 0) return false;
  --left;
  return true;
}

}  // namespace

Qa08Phy::Qa08Phy() : qa09Ram(0x8000, 0), eeprom(0x10000, 0xFF) {
  regs.Set(kVendor, 0xF428, 0x0002);         // an EEPROM is there
  regs.Set(kVendor, 0xF707, 0xAF00 | 0x4B);  // 0 degrees, threshold 100
  regs.Set(kVendor, 0x0000, 0x0123);         // qa09 microcode version
  krAnswer = [](uint16_t data) {
    // A value per request: the round and the register in the high byte.
    return static_cast<uint16_t>((((data >> 8) & 0x0F) << 4 | (data & 0x0F)) << 8 | 0x3D);
  };
}

bool Qa08Phy::Read45(unsigned mmd, uint16_t reg, uint16_t* value) {
  *value = 0xFFFF;
  if (failingReads.count(Key(mmd, reg)) != 0) return false;
  if (mmd == kVendor) {
    switch (reg) {
      case kRamCommand: {
        // Command 2 is stored with the very bit that signals busy, so that bit has to be masked
        // out once the countdown ends.
        uint16_t held = regs.Get(kVendor, reg);
        *value = Busy(ramBusyForever, ramBusyLeft_) ? (held | 0x2) : (held & ~0x2);
        return true;
      }
      case kSbusExecute:
        *value = Busy(sbusBusyForever, sbusBusyLeft_) ? 0x1 : 0;
        return true;
      case kEepromStatus:
        *value = Busy(eepromBusyForever, eepromBusyLeft_) ? (2 << 8) : eepromResult_;
        return true;
      default:
        break;
    }
  }
  if (mmd == 3) {
    // With counterResetReads at 1, the first read shows bit 6 and the second clears it in storage
    // and drops the entry.
    auto it = counterResetLeft_.find(reg);
    if (it != counterResetLeft_.end()) {
      uint16_t held = regs.Get(3, reg);
      if (counterResetNever || it->second > 0) {
        if (!counterResetNever) --it->second;
        *value = held | 0x40;
        return true;
      }
      counterResetLeft_.erase(it);
      regs.Set(3, reg, held & ~0x40);
    }
  }
  *value = regs.Get(mmd, reg);
  return true;
}

// Cases that return inside the switch skip the plain store at the end; writes to 0xF404 and 0xF418
// are logged and still stored.
bool Qa08Phy::Write45(unsigned mmd, uint16_t reg, uint16_t value) {
  if (failingWrites.count(Key(mmd, reg)) != 0) return false;
  if (mmd == kVendor) {
    switch (reg) {
      case kRamCommand:
        regs.Set(kVendor, reg, value);
        RunRam(value);
        return true;
      case 0xF404:
        resetWrites.push_back(value);
        break;
      case 0xF418:
        fuseWrites.push_back(value);
        break;
      case kSbusExecute:
        if ((value & 0x1) != 0) {
          RunSbus();
          sbusBusyLeft_ = sbusBusyReads;
        }
        return true;
      case kI2cCommand:
        regs.Set(kVendor, reg, value);
        RunEeprom(value);
        return true;
      default:
        break;
    }
  }
  if (mmd == 3 && (value & 0x40) != 0) {
    // A counter group's reset: bit 6 reads back until the counters are 0.
    counterResetLeft_[reg] = counterResetReads;
    for (uint16_t i = 0; i < 32; ++i) regs.Set(3, static_cast<uint16_t>(reg + 1 + i), 0);
  }
  regs.Set(mmd, reg, value);
  return true;
}

// The modulo folds addresses into the RAM, so 0x8001 reaches word 1 of 0x8000, while the address
// register keeps the unfolded value. Command values other than 1 and 2 move no data but still
// start the busy countdown.
void Qa08Phy::RunRam(uint16_t command) {
  uint16_t address = regs.Get(kVendor, kRamAddress);
  uint16_t increment = regs.Get(kVendor, kRamIncrement);
  if (command == 1) {
    regs.Set(kVendor, kRamRead, qa09Ram[address % qa09Ram.size()]);
    if (increment & 0x1) ++address;
  } else if (command == 2) {
    qa09Ram[address % qa09Ram.size()] = regs.Get(kVendor, kRamWrite);
    if (increment & 0x2) ++address;
  }
  regs.Set(kVendor, kRamAddress, address);
  ramBusyLeft_ = ramBusyReads;
}

// Address 0x0103 splits into receiver 0x01 and register 0x03. The two microcode addresses are
// tested first, so their words go to their own logs in arrival order and not into sbusWrites.
void Qa08Phy::RunSbus() {
  uint16_t command = regs.Get(kVendor, kSbusCommand);
  uint16_t address = regs.Get(kVendor, kSbusAddress);
  uint8_t receiver = static_cast<uint8_t>(address >> 8);
  uint8_t reg = static_cast<uint8_t>(address);
  if (command == 0x21) {
    uint32_t value = static_cast<uint32_t>(regs.Get(kVendor, kSbusWriteHigh)) << 16 |
                     regs.Get(kVendor, kSbusWriteLow);
    if (address == 0xFD14) {
      sbusMicrocode.push_back(value);
    } else if (address == 0xFF0A) {
      serdesMicrocode.push_back(value);
    } else {
      SbusWrite(receiver, reg, value);
    }
  } else if (command == 0x22) {
    uint32_t value = SbusRead(receiver, reg);
    regs.Set(kVendor, kSbusReadHigh, static_cast<uint16_t>(value >> 16));
    regs.Set(kVendor, kSbusReadLow, static_cast<uint16_t>(value));
  }
}

// The answer is worked out when the request is raised and held per receiver for SbusRead. The
// controller needs register 2 written before register 7, because the code comes from the stored
// value; a lane gets code and data in one write, so 0x3D0302 means code 0x3D0000 with data 0x0302.
// Unknown codes answer 0.
void Qa08Phy::SbusWrite(uint8_t receiver, uint8_t reg, uint32_t value) {
  sbusWrites.emplace_back(static_cast<uint16_t>(receiver << 8 | reg), value);
  receiver_[static_cast<uint16_t>(receiver << 8 | reg)] = value;
  if (receiver == kController && reg == 7 && value == 1) {
    uint32_t code = receiver_[kController << 8 | 2] & 0xFFFF;
    uint16_t answer = code == 0   ? sbusRevision
                      : code == 1 ? sbusBuild
                      : code == 2 ? sbusCrcAnswer
                                  : 0;
    interruptAnswer_[kController] = answer;
    interruptLeft_[kController] = interruptBusyReads;
  } else if (receiver != kController && receiver != kBroadcast && reg == 3) {
    uint32_t code = value & 0xFFFF0000u;
    uint16_t data = static_cast<uint16_t>(value);
    uint16_t answer = 0;
    if (code == 0) {
      answer = serdesRevision;
    } else if (code == 0x3F0000) {
      answer = serdesBuild;
    } else if (code == 0x3C0000) {
      answer = serdesCrcAnswer;
    } else if (code == 0x3D0000) {
      answer = krAnswer(data);
    }
    interruptAnswer_[receiver] = answer;
    interruptLeft_[receiver] = interruptBusyReads;
  }
}

// An answer of 0x0010 reads as 0x00100000 from the controller and as 0x00000010 from a lane, which
// keeps each one's busy bit clear of its answer. Registers never written read 0.
uint32_t Qa08Phy::SbusRead(uint8_t receiver, uint8_t reg) {
  if (receiver == kController && reg == 8) {
    if (Busy(interruptBusyForever, interruptLeft_[receiver])) return 0x8000;
    return static_cast<uint32_t>(interruptAnswer_[receiver]) << 16;
  }
  if (receiver != kController && receiver != kBroadcast && reg == 4) {
    if (Busy(interruptBusyForever, interruptLeft_[receiver])) return 1u << 16;
    return interruptAnswer_[receiver];
  }
  auto it = receiver_.find(static_cast<uint16_t>(receiver << 8 | reg));
  return it == receiver_.end() ? 0 : it->second;
}

// A write stores the true byte and alters only the echoed one: 0x5A with readBackXor 0x01 and
// state 1 reports 0x015B while the EEPROM holds 0x5A. A failedState changes the reported state,
// but the byte is still written.
void Qa08Phy::RunEeprom(uint16_t command) {
  uint16_t address = regs.Get(kVendor, kEepromAddress);
  uint8_t byte;
  if ((command & 0x100) != 0) {
    byte = eeprom[address];
  } else {
    eeprom[address] = static_cast<uint8_t>(regs.Get(kVendor, kEepromData));
    byte = static_cast<uint8_t>(eeprom[address] ^ readBackXor);
  }
  uint16_t state = failedState != 0 ? failedState : doneState;
  eepromResult_ = static_cast<uint16_t>(state << 8 | byte);
  eepromBusyLeft_ = eepromBusyReads;
}

}  // namespace emu
