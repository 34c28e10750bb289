/*
 * Emulates the register-level behaviour of a PCI network adapter: writes to its memory BAR run
 * hooks that drive the EEPROM lines, the MDIO engine, the interrupt mask and the descriptor rings
 * in host memory. AddPondoAdapter wires the pieces together, and the hooks reach the adapter
 * through weak pointers. Reg and SetReg let the model's own code use the same register banks by
 * BAR offset. A write of TCTL or TDT runs Transmit, which in MAC loopback passes frames straight
 * to Receive. Scenario settings choose the places, and named faults alter the config before an
 * adapter is built.
 */
#include "emulator/nic/pondo/pondo_adapter.h"

#include <stdio.h>
#include <string.h>

#include "emulator/core/scenarios.h"
#include "vek.h"

namespace emu {

namespace {

// Register offsets (bytes in the BAR).
const uint32_t kCtrl = 0x0000;
const uint32_t kEepromReload = 0x0008;
const uint32_t kStatus = 0x0010;
const uint32_t kEecd = 0x0018;
const uint32_t kIcr = 0x0080;
const uint32_t kIms = 0x0090;
const uint32_t kImc = 0x0098;
const uint32_t kRctl = 0x0100;
const uint32_t kRdbal = 0x0118;
const uint32_t kRdbah = 0x011C;
const uint32_t kRdlen = 0x0120;
const uint32_t kRdh = 0x0128;
const uint32_t kRdt = 0x0130;
const uint32_t kTablesBase = 0x0180;
const uint32_t kTablesSize = 0x0480;
// The constants are offsets in the whole BAR, as Reg and SetReg take them; the transmit bank
// counts from this base, so its definitions subtract it.
const uint32_t kTransmitBase = 0x0600;
const uint32_t kTctl = 0x0600;
const uint32_t kTdbal = 0x0608;
const uint32_t kTdbah = 0x060C;
const uint32_t kTdlen = 0x0610;
const uint32_t kTdh = 0x0618;
const uint32_t kTdt = 0x0620;
const uint32_t kXpcss = 0x0720;
const uint32_t kMdioCommand = 0x0758;
const uint32_t kMdioData = 0x0760;
const uint32_t kStatisticsBase = 0x2000;
const uint32_t kStatisticsSize = 0x0200;
const uint32_t kFifoControlBase = 0x4000;
const uint32_t kRxFifoPage = 0x4058;
const uint32_t kTxFifoPage = 0x4060;
const uint32_t kFifoWindowBase = 0x5000;

const uint32_t kGlobalReset = 0x04000000;
const uint32_t kLinkRestart = 0x00000008;
const uint32_t kMacLoopback = 0x00000020;
// The same bit enables the receiver in RCTL and the transmitter in TCTL.
const uint32_t kUnitEnable = 0x00000002;
const uint32_t kLinkChange = 0x00000004;
// Written as 1 it starts an MDIO operation; read back it tells whether the engine is still at
// work.
const uint32_t kMdioBusy = 0x40000000;

// The octet and frame counters are 64 bits wide, low half here and high half 4 bytes further on;
// the missed frames counter is a single 32-bit register.
const uint32_t kReceivedOctets = 0x2000;
const uint32_t kReceivedFrames = 0x2008;
const uint32_t kMissedFrames = 0x2068;
const uint32_t kTransmittedOctets = 0x2100;
const uint32_t kTransmittedFrames = 0x2108;

const uint32_t kReceiveBufferBytes = 0x4000;  // what the device writes per descriptor

RegisterDef Plain(uint32_t offset, const char* name) {
  RegisterDef def;
  def.offset = offset;
  def.name = name;
  return def;
}

// The 4 KiB FIFO windows: the receive FIFO's page at 0x5000, the transmit
// FIFO's at 0x6000, each at the page its selector holds.
class FifoWindows : public RegisterBlock {
 public:
  explicit FifoWindows(std::weak_ptr<PondoAdapter> adapter) : adapter_(std::move(adapter)) {}
  // Maps a window offset to a byte of the one fifo vector, which holds the receive FIFO followed
  // by the transmit FIFO. With the receive selector at 0x2000, window offset 0x10 reads byte
  // 0x2010. The selector's low 12 bits are ignored, so a page starts on a 4 KiB boundary.
  uint32_t Read(uint64_t offset, unsigned width) override {
    std::shared_ptr<PondoAdapter> a = adapter_.lock();
    if (!a) return 0;
    uint64_t at = 0;
    if (offset < 0x1000) {
      at = (a->Reg(kRxFifoPage) & ~0xFFFu) + offset;
      // A page beyond the end of the FIFO reads as zero; without this check a high receive page
      // would show transmit FIFO bytes.
      if (at + width > kPondoRxFifoBytes) return 0;
    } else {
      uint64_t inside = (a->Reg(kTxFifoPage) & ~0xFFFu) + (offset - 0x1000);
      if (inside + width > kPondoTxFifoBytes) return 0;
      at = kPondoRxFifoBytes + inside;
    }
    // Starting from zero keeps the upper bytes clear when the access is narrower than 4 bytes.
    uint32_t value = 0;
    memcpy(&value, a->fifo.data() + at, width);
    return value;
  }
  // Writes are dropped, so the FIFO keeps the pattern AddPondoAdapter filled it with.
  void Write(uint64_t, uint32_t, unsigned) override {}

 private:
  std::weak_ptr<PondoAdapter> adapter_;
};

// Adds to a counter held in registers. With pair set the carry goes into the register 4 bytes on:
// a low half of 0xFFFFFFF0 plus 0x20 leaves 0x10 and raises the high half by one. Without pair the
// counter wraps at 32 bits.
void AddCounter(PondoAdapter& a, uint32_t offset, uint64_t amount, bool pair) {
  uint64_t value = a.Reg(offset);
  if (pair) value |= static_cast<uint64_t>(a.Reg(offset + 4)) << 32;
  value += amount;
  a.SetReg(offset, static_cast<uint32_t>(value));
  if (pair) a.SetReg(offset + 4, static_cast<uint32_t>(value >> 32));
}

// Runs inside the CTRL write hook. The interrupt mask is a field of the adapter and not a bank
// value, so it has to be cleared separately from the registers.
void GlobalReset(PondoAdapter& a) {
  ++a.globalResets;
  a.registers().Reset();
  a.interruptMask = 0;
}

// Defines the bank at BAR offset 0, where bank offsets and BAR offsets are the same. Each hook
// locks its weak pointer first and does nothing, or reads a neutral value, once the adapter is
// gone.
std::vector<RegisterDef> ControlRegisters(std::weak_ptr<PondoAdapter> weak) {
  std::vector<RegisterDef> defs;
  RegisterDef ctrl = Plain(kCtrl, "CTRL");
  ctrl.selfClearing = kLinkRestart | kGlobalReset;
  ctrl.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (a && (w.written & w.mask & kGlobalReset) != 0) GlobalReset(*a);
  };
  defs.push_back(ctrl);

  RegisterDef reload = Plain(kEepromReload, "EEPROM_RELOAD");
  reload.selfClearing = 0x2000;
  // Only counts the request; the EEPROM words and the registers stay as they are.
  reload.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (a && (w.written & w.mask & 0x2000) != 0) ++a->eepromReloads;
  };
  defs.push_back(reload);

  RegisterDef status = Plain(kStatus, "STATUS");
  status.readOnly = ~0u;
  // The value is made from the config at each read, so a link change shows at once without
  // anything being stored in the register.
  status.onRead = [weak](RegisterBank&, uint32_t) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a) return 0;
    return (a->config.busStatus & 0xF800u) | (a->config.link ? 0x2u : 0);
  };
  defs.push_back(status);

  RegisterDef eecd = Plain(kEecd, "EECD");
  eecd.readOnly = 0x8;
  eecd.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a) return held;
    return (held & ~0x8u) | (a->microwire->DataOut() ? 0x8u : 0);
  };
  // The three EEPROM lines are levels and follow the register's value after the write. The flash
  // bits act only when the write itself carries them, and the disable bit is tested last: writing
  // 0x30 leaves the flash write-protected.
  eecd.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a) return;
    a->microwire->SetLines((w.after & 0x2) != 0, (w.after & 0x1) != 0, (w.after & 0x4) != 0);
    if (a->flash && (w.written & w.mask & 0x20) != 0) a->flash->writeEnabled = true;
    if (a->flash && (w.written & w.mask & 0x10) != 0) a->flash->writeEnabled = false;
  };
  defs.push_back(eecd);
  defs.push_back(Plain(0x0020, "DEFAULTS"));

  RegisterDef icr = Plain(kIcr, "ICR");
  icr.clearOnRead = ~0u;
  defs.push_back(icr);
  RegisterDef ims = Plain(kIms, "IMS");
  // IMS and IMC are two views of one mask: ones written here are added, ones written to IMC are
  // removed, zeros change nothing. IMS 0x5 followed by IMC 0x4 leaves 0x1, which a read of IMS
  // returns.
  ims.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    if (std::shared_ptr<PondoAdapter> a = weak.lock()) a->interruptMask |= w.written & w.mask;
  };
  ims.onRead = [weak](RegisterBank&, uint32_t) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    return a ? a->interruptMask : 0;
  };
  defs.push_back(ims);
  RegisterDef imc = Plain(kImc, "IMC");
  imc.onWrite = [weak](RegisterBank& bank, const RegisterWrite& w) {
    if (std::shared_ptr<PondoAdapter> a = weak.lock()) a->interruptMask &= ~(w.written & w.mask);
    // IMC is a command and not storage, so the bits just written are not kept in it.
    bank.Set(kImc, 0);
  };
  defs.push_back(imc);

  defs.push_back(Plain(kRctl, "RCTL"));
  defs.push_back(Plain(0x0108, "FCRTL"));
  defs.push_back(Plain(0x0110, "FCRTH"));
  defs.push_back(Plain(kRdbal, "RDBAL"));
  defs.push_back(Plain(kRdbah, "RDBAH"));
  defs.push_back(Plain(kRdlen, "RDLEN"));
  defs.push_back(Plain(kRdh, "RDH"));
  defs.push_back(Plain(kRdt, "RDT"));
  return defs;
}

std::vector<RegisterDef> TransmitRegisters(std::weak_ptr<PondoAdapter> weak) {
  const uint32_t b = kTransmitBase;
  std::vector<RegisterDef> defs;
  // Shared by TCTL and TDT, so descriptors queued before the transmitter is enabled go out when it
  // is enabled. Transmit reads the tail back from the bank, so the new value must be stored before
  // this hook runs.
  auto send = [weak](RegisterBank&, const RegisterWrite&) {
    if (std::shared_ptr<PondoAdapter> a = weak.lock()) a->Transmit();
  };
  RegisterDef tctl = Plain(kTctl - b, "TCTL");
  tctl.onWrite = send;
  defs.push_back(tctl);
  defs.push_back(Plain(kTdbal - b, "TDBAL"));
  defs.push_back(Plain(kTdbah - b, "TDBAH"));
  defs.push_back(Plain(kTdlen - b, "TDLEN"));
  defs.push_back(Plain(kTdh - b, "TDH"));
  RegisterDef tdt = Plain(kTdt - b, "TDT");
  tdt.onWrite = send;
  defs.push_back(tdt);
  defs.push_back(Plain(0x0640 - b, "PAUSE_TIME"));

  RegisterDef xpcss = Plain(kXpcss - b, "XPCSS");
  xpcss.readOnly = ~0u;
  xpcss.onRead = [weak](RegisterBank&, uint32_t) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    return a && a->config.link ? 0x1000u : 0;
  };
  defs.push_back(xpcss);

  RegisterDef command = Plain(kMdioCommand - b, "MDIO_COMMAND");
  // Bits 0-15 hold the register address, 16-20 the device, 21-25 the PHY and 26-27 the operation.
  // For example 0x48010000 has the start bit, operation 2, PHY 0 and device 1: a read. A write
  // without the start bit only changes the held value.
  command.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a || (w.after & kMdioBusy) == 0) return;
    unsigned reg = w.after & 0xFFFF;
    unsigned device = w.after >> 16 & 0x1F;
    unsigned phy = w.after >> 21 & 0x1F;
    switch (w.after >> 26 & 3) {
      case 0:
        a->mdioEngine->Start(MdioOp::kAddress45, phy, device, static_cast<uint16_t>(reg));
        break;
      // The data to write is taken from the low half of MDIO_DATA now, so software must fill that
      // register before it writes the command.
      case 1:
        a->mdioEngine->Start(MdioOp::kWrite45, phy, device,
                             static_cast<uint16_t>(a->Reg(kMdioData)));
        break;
      // A Clause 45 read carries no register address; it uses the one set by an earlier address
      // operation.
      case 2:
        a->mdioEngine->Start(MdioOp::kRead45, phy, device, 0);
        break;
      default:
        break;
    }
  };
  // The busy bit comes from the engine and replaces the held one, so software that polls the
  // register sees it drop when the operation ends.
  command.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a) return held;
    return a->mdioEngine->Ready() ? held & ~kMdioBusy : held | kMdioBusy;
  };
  defs.push_back(command);

  RegisterDef data = Plain(kMdioData - b, "MDIO_DATA");
  // The upper half is the engine's result and the lower half the value software wrote: a result of
  // 0x1234 over a held 0x5678 reads 0x12345678. The cast comes before the shift so that a result
  // with its top bit set does not overflow a signed int.
  data.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a) return held;
    return static_cast<uint32_t>(a->mdioEngine->Data()) << 16 | (held & 0xFFFF);
  };
  defs.push_back(data);
  return defs;
}

// Every counter clears when read. The halves of a 64-bit counter are separate registers here, so
// each is cleared by its own read.
std::vector<RegisterDef> StatisticsRegisters() {
  std::vector<RegisterDef> defs;
  for (uint32_t offset = 0; offset < 0x1E0; offset += 4) {
    RegisterDef def = Plain(offset, "STATISTICS");
    def.clearOnRead = ~0u;
    defs.push_back(def);
  }
  return defs;
}

}  // namespace

// Finds the block that covers a BAR offset and reads the value it holds: 0x0620 becomes offset
// 0x20 of the transmit bank. The names must match those given to the register file in
// AddPondoAdapter. Offsets outside the banks and the tables, the FIFO windows among them, give 0.
uint32_t PondoAdapter::Reg(uint32_t offset) const {
  struct Bank {
    const char* name;
    uint32_t base;
    uint32_t size;
  };
  static const Bank kBanks[] = {{"control", 0, kTablesBase},
                                {"transmit", kTransmitBase, 0x200},
                                {"statistics", kStatisticsBase, kStatisticsSize},
                                {"fifo-control", kFifoControlBase, 0x1000}};
  for (const Bank& b : kBanks) {
    if (offset < b.base || offset >= b.base + b.size) continue;
    auto bank = registers().Block<RegisterBank>(b.name);
    return bank ? bank->Get(offset - b.base) : 0;
  }
  if (offset >= kTablesBase && offset < kTablesBase + kTablesSize) {
    auto tables = registers().Block<MemoryBlock>("tables");
    uint32_t value = 0;
    memcpy(&value, tables->bytes.data() + (offset - kTablesBase), 4);
    return value;
  }
  return 0;
}

// The counterpart of Reg for the register banks only; a write to the tables or to an unmapped
// offset is ignored.
void PondoAdapter::SetReg(uint32_t offset, uint32_t value) {
  struct Bank {
    const char* name;
    uint32_t base;
    uint32_t size;
  };
  static const Bank kBanks[] = {{"control", 0, kTablesBase},
                                {"transmit", kTransmitBase, 0x200},
                                {"statistics", kStatisticsBase, kStatisticsSize},
                                {"fifo-control", kFifoControlBase, 0x1000}};
  for (const Bank& b : kBanks) {
    if (offset < b.base || offset >= b.base + b.size) continue;
    if (auto bank = registers().Block<RegisterBank>(b.name)) bank->Set(offset - b.base, value);
    return;
  }
}

void PondoAdapter::SetLink(bool up) {
  if (config.link == up) return;
  config.link = up;
  // The cause is added to those already pending, and only on a real change of state. STATUS and
  // XPCSS need no update, as they read config.link themselves.
  SetReg(kIcr, Reg(kIcr) | kLinkChange);
}

// Works through the ring from head to tail in one call. Descriptors are 16 bytes, so a TDLEN of
// 0x80 gives 8 of them; with head 7 and tail 1, slots 7 and 0 are handled and TDH ends at 1. Equal
// head and tail mean nothing is queued. A stuck transmitter returns before touching any
// descriptor, so none is ever marked done.
void PondoAdapter::Transmit() {
  if ((Reg(kTctl) & kUnitEnable) == 0 || config.transmitStuck) return;
  uint32_t count = Reg(kTdlen) / 16;
  if (count == 0) return;
  uint64_t base = static_cast<uint64_t>(Reg(kTdbah)) << 32 | Reg(kTdbal);
  uint32_t head = Reg(kTdh) % count;
  uint32_t tail = Reg(kTdt) % count;
  while (head != tail) {
    uint64_t descriptor = base + 16ull * head;
    uint32_t word = dma.Read32(descriptor + 8);
    // The low 20 bits are the length and bits 20-23 the type: 0x00100040 sends 64 bytes. A
    // descriptor of type 0 sends no frame but is still marked done below, so the ring moves on.
    if ((word & 0x00F00000u) != 0) {
      std::vector<uint8_t> frame = dma.Bytes(dma.Read64(descriptor), word & 0xFFFFFu);
      AddCounter(*this, kTransmittedOctets, frame.size(), true);
      AddCounter(*this, kTransmittedFrames, 1, true);
      wire.push_back(frame);
      // The looped frame is delivered before its transmit descriptor is marked done, so software
      // that waits for the done bit finds the receive side already updated. framesLooped also
      // counts frames that Receive then drops.
      if ((Reg(kCtrl) & kMacLoopback) != 0) {
        ++framesLooped;
        Receive(frame);
      }
    }
    uint8_t status = 0;
    // The status byte is read first so that its other bits survive setting the done bit.
    dma.Read(descriptor + 12, &status, 1);
    status |= 0x01;
    dma.Write(descriptor + 12, &status, 1);
    head = (head + 1) % count;
  }
  SetReg(kTdh, head);
}

// Puts a frame into the descriptor at RDH and advances the head. Each frame takes exactly one
// descriptor, and anything beyond the buffer size is cut off.
void PondoAdapter::Receive(const std::vector<uint8_t>& frame) {
  uint32_t count = Reg(kRdlen) / 16;
  uint32_t head = count != 0 ? Reg(kRdh) % count : 0;
  // Head equal to tail means software has left no free descriptor. This case, a disabled receiver
  // and an empty ring all count the frame as missed. The zero test comes before the modulo, which
  // would otherwise divide by zero.
  if ((Reg(kRctl) & kUnitEnable) == 0 || count == 0 || head == Reg(kRdt) % count) {
    ++framesMissed;
    AddCounter(*this, kMissedFrames, 1, false);
    return;
  }
  uint64_t base = static_cast<uint64_t>(Reg(kRdbah)) << 32 | Reg(kRdbal);
  uint64_t descriptor = base + 16ull * head;
  uint32_t length = static_cast<uint32_t>(frame.size());
  if (length > kReceiveBufferBytes) length = kReceiveBufferBytes;
  dma.Write(dma.Read64(descriptor), frame.data(), length);
  // receiveLengthExtra changes only the reported length: with 0x100, a 64-byte frame is reported
  // as 320 bytes while 64 are written and counted.
  dma.Write16(descriptor + 8, static_cast<uint16_t>(length + config.receiveLengthExtra));
  uint8_t status = 0x03;  // done, end of packet
  // The status goes last, so a descriptor marked done already has its data and length in place.
  dma.Write(descriptor + 12, &status, 1);
  SetReg(kRdh, (head + 1) % count);
  AddCounter(*this, kReceivedOctets, length, true);
  AddCounter(*this, kReceivedFrames, 1, true);
}

// Builds the 64 words of the EEPROM from the config. The identity words use the same values and
// the same subsystem vendor fallback as the PCI function in AddPondoAdapter, so the two agree.
std::vector<uint16_t> PondoEepromImage(const PondoAdapterConfig& config) {
  std::vector<uint16_t> words(64, 0);
  for (int i = 0; i < 3; ++i) {
    // The address is stored low byte first: one that begins 02:11 gives word 0 the value 0x1102.
    words[i] = static_cast<uint16_t>(config.macAddress[2 * i] | config.macAddress[2 * i + 1] << 8);
  }
  words[8] = 0x1234;
  words[9] = 0x00A5;
  words[10] = static_cast<uint16_t>((config.signature & 0xC000) | 0x0100);
  words[11] = config.subsystem;
  words[12] = config.subsystemVendor != 0 ? config.subsystemVendor : VEK_MAKER_PCI_VENDOR_ID;
  words[13] = config.deviceId;
  words[14] = VEK_MAKER_PCI_VENDOR_ID;
  words[15] = static_cast<uint16_t>((config.flashWindowCode & 3) << 9);
  words[32] = 0x00F0;
  words[34] = 0x2010;
  uint16_t sum = 0;
  for (int i = 0; i < 63; ++i) sum = static_cast<uint16_t>(sum + words[i]);
  // The last word makes the 16-bit sum of all 64 words equal 0xBABA; with validChecksum false the
  // sum comes out as 0xBABB.
  words[63] = static_cast<uint16_t>(0xBABA - sum + (config.validChecksum ? 0 : 1));
  return words;
}

// Builds the adapter from a copy of the config. The EEPROM and MDIO faults are handed to their
// engines here, so they must be set in the config beforehand.
std::shared_ptr<PondoAdapter> AddPondoAdapter(EmulatedPlatform& platform,
                                              const PondoAdapterConfig& config) {
  auto adapter = std::make_shared<PondoAdapter>(platform);
  adapter->config = config;
  NicFunctionSettings nic;
  nic.address = config.address;
  nic.vendor = VEK_MAKER_PCI_VENDOR_ID;
  nic.device = config.deviceId;
  nic.subsystemVendor =
      config.subsystemVendor != 0 ? config.subsystemVendor : VEK_MAKER_PCI_VENDOR_ID;
  nic.subsystem = config.subsystem;
  nic.revision = config.revision;
  nic.memorySize = kPondoBarSize;
  nic.ioSize = 0x20;  // the address/data port pair
  adapter->function = AddNicFunction(platform, nic);
  // Configuration dword 0x39.
  adapter->function->Set32(0xE4, 0x00200000);
  adapter->function->SetWritable(0xE4, 4, 0xFFFFFFFF);

  adapter->eeprom.words = PondoEepromImage(config);
  adapter->microwire = std::make_unique<MicrowireEeprom>(platform.clock, adapter->eeprom, 6);
  adapter->microwire->writeNeverCompletes = config.eepromWriteHangs;

  // The optics and their hook belong to the adapter; a strong pointer in the hook would form a
  // cycle and the adapter would never be freed.
  std::weak_ptr<PondoAdapter> weak = adapter;
  adapter->optics = std::make_shared<Clause45Phy>();
  // Five registers from 0x803A hold one character each of the vendor name; a shorter name is
  // padded with spaces and a longer one cut.
  for (uint16_t i = 0; i < 5; ++i) {
    char c = i < config.opticsVendor.size() ? config.opticsVendor[i] : ' ';
    adapter->optics->SetReadOnly(1, static_cast<uint16_t>(0x803A + i), static_cast<uint8_t>(c));
  }
  // Bit 15 of register 0 in device 1 is the Clause 45 reset bit. The hook counts the reset and
  // stores the value without that bit, so 0xA040 is kept as 0x2040 and the reset looks finished at
  // once.
  adapter->optics->writeHook = [weak](unsigned mmd, uint16_t reg, uint16_t value) {
    std::shared_ptr<PondoAdapter> a = weak.lock();
    if (!a || mmd != 1 || reg != 0 || (value & 0x8000) == 0) return false;
    ++a->opticsResets;
    a->optics->Set(1, 0, value & 0x7FFF);
    return true;
  };
  adapter->mdio.Attach(0, adapter->optics);
  adapter->mdioEngine = std::make_unique<MdioRegisterEngine>(platform.clock, adapter->mdio);
  adapter->mdioEngine->faults.neverReady = config.mdioStuck;

  adapter->fifo.resize(kPondoRxFifoBytes + kPondoTxFifoBytes);
  // Each word holds its own offset mixed with a constant, so no two are alike and a dump shows
  // which page it came from: offset 0x1000 holds 0xF1F01000.
  for (size_t i = 0; i + 4 <= adapter->fifo.size(); i += 4) {
    uint32_t value = static_cast<uint32_t>(i) ^ 0xF1F00000u;
    memcpy(adapter->fifo.data() + i, &value, 4);
  }

  // Reg and SetReg look the blocks up by the names given here, so a name changed in one place must
  // be changed in all.
  RegisterFile& file = adapter->registers();
  file.Add(0, kTablesBase, std::make_shared<RegisterBank>(kTablesBase, ControlRegisters(weak)),
           "control");
  file.Add(kTablesBase, kTablesSize, std::make_shared<MemoryBlock>(kTablesSize), "tables");
  file.Add(kTransmitBase, 0x200, std::make_shared<RegisterBank>(0x200, TransmitRegisters(weak)),
           "transmit");
  file.Add(kStatisticsBase, kStatisticsSize,
           std::make_shared<RegisterBank>(kStatisticsSize, StatisticsRegisters()), "statistics");
  file.Add(
      kFifoControlBase, 0x1000,
      std::make_shared<RegisterBank>(
          0x1000, std::vector<RegisterDef>{Plain(0x50, "MAC_LOOPBACK"), Plain(0x58, "RX_FIFO_PAGE"),
                                           Plain(0x60, "TX_FIFO_PAGE")}),
      "fifo-control");
  file.Add(kFifoWindowBase, 0x2000, std::make_shared<FifoWindows>(weak), "fifo-windows");

  // An id of 0 means no flash and no extra BAR, which is why the EECD hook tests the pointer. The
  // flash starts write-protected until software sets bit 0x20 of EECD.
  if (config.flashId != 0) {
    adapter->flash =
        std::make_shared<ParallelFlash>(platform.clock, ParallelFlashPreset(config.flashId));
    adapter->flash->writeEnabled = false;
    adapter->flashBar = AddExtraMemoryBar(
        platform, adapter->function, 3, ExtraMemoryBarBase(config.address),
        adapter->flash->conf().size, adapter->flash, "pondo flash " + config.address.Name());
  }
  // FindPondoAdapter builds the same key from the address, so the two must stay in step.
  platform.SetComponent("pondo-adapter " + config.address.Name(), adapter);
  return adapter;
}

// Takes the flash BAR away before the function it was added to; a null adapter is accepted and
// ignored.
void RemovePondoAdapter(EmulatedPlatform& platform, const std::shared_ptr<PondoAdapter>& adapter) {
  if (!adapter) return;
  RemoveExtraMemoryBar(platform, adapter->flashBar);
  RemoveNicFunction(platform, adapter->function);
}

namespace {

// The faults "nic.pondo_fault" names.
const NicFaultRow<PondoAdapterConfig> kPondoFaults[] = {
    {{"eeprom-write", "an EEPROM write never ends", false},
     [](PondoAdapterConfig& c, uint32_t) { c.eepromWriteHangs = true; }},
    {{"mdio", "MDIO is always busy", false},
     [](PondoAdapterConfig& c, uint32_t) { c.mdioStuck = true; }},
    {{"transmit", "a transmit never completes", false},
     [](PondoAdapterConfig& c, uint32_t) { c.transmitStuck = true; }},
    {{"receive-length", "received frames' lengths are overstated", false},
     [](PondoAdapterConfig& c, uint32_t) { c.receiveLengthExtra = 0x100; }},
};

}  // namespace

// Checks and reads the fault names without touching a config; ApplyPondoFaults then uses the same
// table to carry them out.
bool ParsePondoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kPondoFaults), faults, why);
}

void ApplyPondoFaults(const std::vector<NicFault>& faults, PondoAdapterConfig* config) {
  ApplyNicFaults(kPondoFaults, faults, config);
}

std::string PondoFaultHelp() { return NicFaultHelp("Pondo", NicFaultKinds(kPondoFaults)); }

// Adds one adapter per place; they differ only in their PCI address and share all other settings
// and faults. If either text does not parse, no adapter is added.
void BuildPondoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The settings were checked when they were set.
  std::vector<NicPlacement> places;
  if (!ParseNicPlacements(settings.Get("nic.pondo"), kPondoPlacement, &places, nullptr)) return;
  std::vector<NicFault> faults;
  if (!ParsePondoFaults(settings.Get("nic.pondo_fault"), &faults, nullptr)) return;
  for (const NicPlacement& place : places) {
    PondoAdapterConfig config;
    config.address = place.at;
    config.deviceId = static_cast<uint16_t>(settings.Int("nic.pondo_device"));
    config.opticsVendor = settings.Get("nic.pondo_optics");
    config.flashId = static_cast<uint16_t>(settings.Int("nic.pondo_flash"));
    config.link = settings.Bool("nic.pondo_link");
    // Has to come before AddPondoAdapter, which copies the config.
    ApplyPondoFaults(faults, &config);
    AddPondoAdapter(platform, config);
  }
}

std::shared_ptr<PondoAdapter> FindPondoAdapter(EmulatedPlatform& platform, const PciAddress& at) {
  return platform.Component<PondoAdapter>("pondo-adapter " + at.Name());
}

}  // namespace emu
