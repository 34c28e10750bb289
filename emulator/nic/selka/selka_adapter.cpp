/*
 * Emulates a PCI network adapter that a driver runs through 32 bytes of registers and through
 * block lists in DMA memory. Writes to the registers land in the hooks built by CsrRegisters, and
 * a command byte goes on to Command, which moves the command and receive units. RunCommandUnit
 * walks the driver's list inside that same register write, puts transmitted frames on the wire
 * record and, in loopback, hands them to Receive. AddSelkaAdapter wires registers, EEPROM, PHY,
 * flash and BARs together, and BuildSelkaAdapters does so from the scenario settings. A driver
 * must load the pointer register, and the bases that addresses are added to, before it starts a
 * unit.
 */
#include "emulator/nic/selka/selka_adapter.h"

#include <stdio.h>
#include <string.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/selka/selka_receive_hook.h"
#include "vek.h"

namespace emu {

namespace {

// AddSelkaAdapter gives the I/O BAR the same size as a literal 0x20, so the two have to change
// together.
const uint32_t kCsrSize = 32;
// Shares its value with kEndOfList, but this bit belongs to the status word at offset 0 of a block
// and the other to the command word at offset 2.
const uint16_t kComplete = 0x8000;
const uint16_t kOk = 0x2000;
const uint16_t kSuspend = 0x4000;
const uint16_t kEndOfList = 0x8000;
const uint32_t kMdiReady = 0x10000000;
const uint32_t kMaxBlocks = 65536;  // one run never walks further

// The CSR block's I/O form: the same registers at the port offsets.
class CsrPorts : public MmioModel {
 public:
  explicit CsrPorts(std::shared_ptr<RegisterFile> registers) : registers_(std::move(registers)) {}
  // An access that crosses the end is refused whole: 4 bytes at 0x1E reach 34, past 32, so they
  // read as all ones. Accesses inside go to the shared register file, so the same register hooks
  // run as for the memory BAR.
  uint64_t Read(uint64_t offset, unsigned width) override {
    return offset + width <= kCsrSize ? registers_->Read(offset, width) : ~0ull;
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    if (offset + width <= kCsrSize) registers_->Write(offset, value, width);
  }

 private:
  std::shared_ptr<RegisterFile> registers_;
};

RegisterDef Def(uint32_t offset, const char* name) {
  RegisterDef def;
  def.offset = offset;
  def.name = name;
  return def;
}

// The hooks hold the adapter weakly so that they do not keep it alive; once it is gone, they
// return the held value or skip their side effects.
std::vector<RegisterDef> CsrRegisters(std::weak_ptr<SelkaAdapter> weak) {
  std::vector<RegisterDef> defs;

  // Status, interrupt acknowledge, command byte, interrupt control.
  RegisterDef scb = Def(0x00, "SCB");
  scb.readOnly = 0x000000FF;
  scb.writeOneToClear = 0x0000FF00;
  scb.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a) return held;
    uint32_t busy = a->config.commandBusy ? 0x00FF0000u : 0;
    // The low byte is computed from the unit states at the time of the read, and the command byte
    // reads 0 once accepted, or 0xFF under the busy fault.
    return (held & 0xFF00FF00u) | busy | a->StatusByte();
  };
  scb.onWrite = [weak](RegisterBank& bank, const RegisterWrite& w) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    // The command byte is dropped from the stored value first. The mask test then keeps a write
    // that touches other bytes, such as an interrupt acknowledge, from running a command again.
    bank.Set(0x00, w.after & ~0x00FF0000u);
    if (!a || (w.mask & 0x00FF0000u) == 0 || a->config.commandBusy) return;
    a->Command(static_cast<uint8_t>(w.written >> 16));
  };
  defs.push_back(scb);
  // Plain storage: Command picks the value up, so it has to be written before the command byte.
  defs.push_back(Def(0x04, "POINTER"));

  RegisterDef port = Def(0x08, "PORT");
  port.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a || (w.mask & 0xFF) == 0) return;
    uint32_t selector = w.written & 0xF;
    if (selector != 0 && selector != 2) return;
    ++a->portResets;
    // Selectors 0 and 2 both idle the two units; the command base, receive base and dump address
    // keep their values.
    a->commandUnit = SelkaAdapter::CommandUnit::kIdle;
    a->receiveUnit = SelkaAdapter::ReceiveUnit::kIdle;
  };
  defs.push_back(port);

  // Flash control at 0x0C, EEPROM pins at 0x0E.
  RegisterDef control = Def(0x0C, "FLASH_EEPROM");
  control.readOnly = 0x00080000;
  control.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a) return held;
    // Bit 19 is the EEPROM's output line, sampled at each read; it is read-only so that a driver's
    // write to the pins cannot set it.
    return (held & ~0x00080000u) | (a->microwire->DataOut() ? 0x00080000u : 0);
  };
  control.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a) return;
    if ((w.mask & 0xFF) != 0 && a->flash) {
      // The values 0 and 3 leave the flash's write enable as it was.
      if ((w.after & 3) == 1) a->flash->writeEnabled = true;
      if ((w.after & 3) == 2) a->flash->writeEnabled = false;
    }
    if ((w.mask & 0x00FF0000u) != 0) {
      uint32_t pins = w.after >> 16;
      a->microwire->SetLines((pins & 0x2) != 0, (pins & 0x1) != 0, (pins & 0x4) != 0);
    }
  };
  defs.push_back(control);

  RegisterDef mdi = Def(0x10, "MDI_CONTROL");
  mdi.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    // The operation sits in the top byte, so a write that covers just lower bytes starts nothing.
    // The fields come from the merged value: 0x08210000 has operation 2, PHY 1 and register 1, a
    // read.
    if (!a || (w.mask & 0xFF000000u) == 0) return;
    unsigned reg = w.after >> 16 & 0x1F;
    unsigned phyAddress = w.after >> 21 & 0x1F;
    switch (w.after >> 26 & 3) {
      case 1:
        a->mdiEngine->Start(MdioOp::kWrite22, phyAddress, reg, static_cast<uint16_t>(w.after));
        break;
      case 2:
        a->mdiEngine->Start(MdioOp::kRead22, phyAddress, reg, 0);
        break;
      default:
        break;
    }
  };
  mdi.onRead = [weak](RegisterBank&, uint32_t held) -> uint32_t {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    // Without the ready bit a driver keeps polling. After a read operation the low half is the
    // PHY's data; otherwise it is what the driver wrote.
    if (!a || !a->mdiEngine->Ready()) return held & ~kMdiReady;
    uint32_t data = (held >> 26 & 3) == 2 ? a->mdiEngine->Data() : (held & 0xFFFF);
    return (held & 0x0FFF0000u) | kMdiReady | data;
  };
  defs.push_back(mdi);
  defs.push_back(Def(0x14, "RESERVED"));

  RegisterDef change = Def(0x18, "LINK_CHANGE");
  // SetLinkChanged raises bit 31 and the driver clears it by writing a one there.
  change.writeOneToClear = 0x80000000u;
  defs.push_back(change);

  RegisterDef general = Def(0x1C, "GENERAL");
  general.readOnly = 0x0000FF00;
  general.onRead = [](RegisterBank&, uint32_t held) -> uint32_t { return held | 0x4000; };
  general.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a || (w.mask & 0xFF) == 0) return;
    // The reset line acts while it is held.
    if ((w.before & 0x08) == 0 && (w.after & 0x08) != 0) {
      // Counts the rising edge of bit 3; writing the bit again while it is set causes no second
      // reset.
      ++a->phyResetPulses;
      a->phy->HardReset();
    }
  };
  defs.push_back(general);
  return defs;
}

uint32_t Read32(const DmaMemory& dma, uint64_t address) { return dma.Read32(address); }

}  // namespace

// Takes any byte offset and returns its whole 32-bit register, so 0x06 gives the one at 0x04;
// without a register bank the result is 0.
uint32_t SelkaAdapter::Csr(uint32_t offset) const {
  auto bank = registers().Block<RegisterBank>("csr");
  return bank ? bank->Get(offset & ~3u) : 0;
}

// The command unit shows in the high half and the receive unit in the low half, with idle as 0:
// suspended plus ready gives 0x50.
uint8_t SelkaAdapter::StatusByte() const {
  uint8_t status = 0;
  if (commandUnit == CommandUnit::kSuspended) status |= 0x40;
  if (commandUnit == CommandUnit::kActive) status |= 0x80;
  if (receiveUnit == ReceiveUnit::kNoResources) status |= 0x08;
  if (receiveUnit == ReceiveUnit::kReady) status |= 0x10;
  return status;
}

// Either side can turn loopback on: the configuration bytes loaded by a block of operation 2, or
// bit 14 of PHY register 0.
bool SelkaAdapter::Loopback() const {
  return (configMap[10] & 0xC0) != 0 || (phy->Stored(0) & 0x4000) != 0;
}

void SelkaAdapter::SetLinkChanged() {
  if (auto bank = registers().Block<RegisterBank>("csr")) bank->Raise(0x18, 0x80000000u);
}

// One byte can carry a command for both units. The command unit's half runs first, so a frame
// looped back by it meets the receive unit as it was before this write.
void SelkaAdapter::Command(uint8_t command) {
  commands.push_back(command);
  uint32_t pointer = Csr(0x04);
  switch (command & 0xF0) {
    case 0x10:
      // The sum is made in 64 bits: base 0xFFFFFFF0 plus 0x20 gives 0x100000010 instead of
      // wrapping to 0x10.
      RunCommandUnit(static_cast<uint64_t>(commandBase) + pointer);
      break;
    case 0x20:
      // Resume is ignored unless the unit is suspended. The link is read now, not when the unit
      // stopped, so a driver may change it in between to append blocks.
      if (commandUnit == CommandUnit::kSuspended) {
        RunCommandUnit(static_cast<uint64_t>(commandBase) + Read32(dma, suspendedAt + 4));
      }
      break;
    case 0x40:
      dumpAddress = pointer;
      break;
    case 0x60:
      commandBase = pointer;
      break;
    case 0x70:
      // The word at offset 64 follows the counters, so its arrival means they are in place. The
      // counters then restart from zero; under the fault nothing is written and they keep
      // counting.
      if (!config.dumpNeverCompletes) {
        dma.Write(dumpAddress, counters, sizeof(counters));
        dma.Write32(dumpAddress + 64, 0xA007);
        memset(counters, 0, sizeof(counters));
      }
      break;
    default:
      break;
  }
  switch (command & 0x07) {
    case 0x01:
      // The base is added here, so loading a new receive base later does not move a descriptor
      // already chosen.
      receiveAt = static_cast<uint64_t>(receiveBase) + pointer;
      receiveUnit = ReceiveUnit::kReady;
      break;
    case 0x04:
      if (!config.receiveUnitIgnoresAbort) receiveUnit = ReceiveUnit::kIdle;
      break;
    case 0x06:
      receiveBase = pointer;
      break;
    default:
      break;
  }
}

void SelkaAdapter::RunCommandUnit(uint64_t address) {
  // The stalled unit stays active and leaves the list untouched, so a resume does nothing either;
  // a port reset returns it to idle.
  if (config.commandUnitStalls) {
    commandUnit = CommandUnit::kActive;
    return;
  }
  for (uint32_t n = 0; n < kMaxBlocks; ++n) {
    // A block holds its status at 0, command at 2, link at 4 and parameters from 8. Operations not
    // handled below are still marked complete.
    uint16_t word = dma.Read16(address + 2);
    executed.push_back({address, word});
    switch (word & 0x7) {
      case 1:
        dma.Read(address + 8, individualAddress, sizeof(individualAddress));
        break;
      case 2:
        dma.Read(address + 8, configMap, sizeof(configMap));
        ++configures;
        break;
      case 4: {
        // The length is 14 bits wide, and the frame's bytes lie in the block itself from offset
        // 16.
        uint32_t count = dma.Read16(address + 12) & 0x3FFF;
        std::vector<uint8_t> frame = dma.Bytes(address + 16, count);
        wire.push_back(frame);
        ++counters[kSelkaTransmittedFrames];
        if (Loopback()) Receive(frame);
        break;
      }
      default:
        break;
    }
    // Written after the operation's work, so a block that shows complete has had its frame sent
    // and, in loopback, offered to Receive.
    dma.Write16(address, kComplete | kOk);
    // The end of the list stops the unit even where the block also asks
    // to suspend.
    if ((word & kEndOfList) != 0) {
      commandUnit = CommandUnit::kIdle;
      return;
    }
    if ((word & kSuspend) != 0) {
      commandUnit = CommandUnit::kSuspended;
      // Kept so that a resume can follow this block's link.
      suspendedAt = address;
      return;
    }
    address = static_cast<uint64_t>(commandBase) + Read32(dma, address + 4);
  }
  // Reached when kMaxBlocks blocks ran without an end or suspend bit, as with links that form a
  // ring.
  commandUnit = CommandUnit::kIdle;
}

// Fills one descriptor per frame. Unless the unit is ready, the frame is dropped and counted as
// missed.
void SelkaAdapter::Receive(const std::vector<uint8_t>& frame) {
  if (receiveUnit != ReceiveUnit::kReady) {
    ++framesMissed;
    ++counters[kSelkaResourceErrors];
    return;
  }
  uint64_t rfd = receiveAt;
  uint16_t command = dma.Read16(rfd + 2);
  uint16_t size = dma.Read16(rfd + 14);
  uint32_t count = static_cast<uint32_t>(frame.size());
  // A frame longer than the buffer is cut to fit: 1514 bytes into 1024 store and report 1024.
  if (count > size) count = size;
  dma.Write(rfd + 16, frame.data(), count);
  uint32_t reported = count + config.receiveCountExtra;
  // The count shares its word with two flag bits, so it must stay within 14 bits. A 60-byte frame
  // gives 0xC03C, or 0xD03C with the receive-count fault's extra 0x1000.
  if (reported > 0x3FFF) reported = 0x3FFF;
  uint16_t countWord = static_cast<uint16_t>(reported | 0xC000);
  uint16_t status = kComplete | kOk;
  // The hook gets both words by pointer before they reach memory, so its changes are what the
  // driver sees.
  SelkaChangeReceive(dma.platform(), &status, &countWord);
  dma.Write16(rfd + 12, countWord);
  // Status goes last: a driver that polls for completion then finds data and count already there.
  dma.Write16(rfd, status);
  ++counters[kSelkaReceivedFrames];
  // The last descriptor is still filled; frames after it are missed until a new receive start.
  if ((command & kEndOfList) != 0) {
    receiveUnit = ReceiveUnit::kNoResources;
  } else {
    receiveAt = static_cast<uint64_t>(receiveBase) + Read32(dma, rfd + 4);
  }
}

std::vector<uint16_t> SelkaEepromImage(const SelkaAdapterConfig& config) {
  // Sizes other than 64 become 256 words.
  uint32_t words = config.eepromWords == 64 ? 64 : 256;
  std::vector<uint16_t> image(words, 0);
  for (int i = 0; i < 3; ++i) {
    // The lower-numbered byte goes into the low half: an address starting 00:11 gives word 0x1100.
    image[i] = static_cast<uint16_t>(config.macAddress[2 * i] | config.macAddress[2 * i + 1] << 8);
  }
  image[3] = config.eepromWord3;
  image[10] = 0x4701;
  uint16_t sum = 0;
  for (uint32_t i = 0; i + 1 < words; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  // Makes all words add up to 0xBABA modulo 65536. If the others sum to 0xC000, the last is
  // 0xFABA, and the total 0x1BABA keeps 0xBABA.
  image[words - 1] = static_cast<uint16_t>(0xBABA - sum);
  return image;
}

std::shared_ptr<SelkaAdapter> AddSelkaAdapter(EmulatedPlatform& platform,
                                              const SelkaAdapterConfig& config) {
  auto adapter = std::make_shared<SelkaAdapter>(platform);
  adapter->config = config;
  NicFunctionSettings nic;
  nic.address = config.address;
  nic.vendor = VEK_MAKER_PCI_VENDOR_ID;
  nic.device = config.deviceId;
  // Fibre overrides a configured subsystem vendor, and a configured 0 falls back to the maker's
  // ID.
  nic.subsystemVendor = config.fibre                  ? kSelkaFibreSubsystemVendor
                        : config.subsystemVendor != 0 ? config.subsystemVendor
                                                      : VEK_MAKER_PCI_VENDOR_ID;
  nic.subsystem = config.fibre ? kSelkaFibreSubsystem : config.subsystem;
  nic.revision = config.revision;
  nic.memorySize = 0x1000;
  nic.ioSize = 0;  // placed after the flash BAR, as these parts have it
  adapter->function = AddNicFunction(platform, nic);
  if (config.mdiReadsAllOnes) {
    adapter->function->registers->faults.Add(RegisterFault::AllOnes(0x10));  // MDI control
  }

  std::weak_ptr<SelkaAdapter> weak = adapter;
  RegisterFile& file = adapter->registers();
  file.Add(0, kCsrSize, std::make_shared<RegisterBank>(kCsrSize, CsrRegisters(weak)), "csr");

  adapter->eeprom.words = SelkaEepromImage(config);
  // The address width must match the size: 6 bits reach 64 words, 8 bits reach 256.
  unsigned addressBits = adapter->eeprom.Size() == 64 ? 6 : 8;
  adapter->microwire =
      std::make_unique<MicrowireEeprom>(platform.clock, adapter->eeprom, addressBits);
  adapter->microwire->writeNeverCompletes = config.eepromWriteHangs;

  adapter->phy = std::make_shared<Clause22Phy>(platform.clock, config.phyId);
  adapter->phy->gigabit = false;
  adapter->phy->controlAtReset = 0x3100;
  adapter->phy->autonegNs = config.autonegUs * 1000;
  LinkPartner partner;
  partner.present = config.partner;
  partner.gigFull = false;
  adapter->phy->SetPartner(partner);
  // Vendor registers: 16 and 17 report the resolved link, 27 carries the
  // part's flag in bit 15; the others keep what was written.
  adapter->phy->readHook = [weak](Clause22Phy& phy, unsigned, unsigned reg, uint16_t* value) {
    std::shared_ptr<SelkaAdapter> a = weak.lock();
    if (!a) return false;
    PhyLinkState link = phy.Link();
    // Both flags are 0 while the link is down. At 100 Mbit/s full duplex register 16 reads 3 and
    // register 17 reads 0x6400; at 10 half duplex they read 0 and 0x0400.
    uint16_t full = link.up && link.fullDuplex ? 1 : 0;
    uint16_t fast = link.up && link.speed >= 100 ? 1 : 0;
    switch (reg) {
      case 16:
        *value = static_cast<uint16_t>(full | fast << 1);
        return true;
      case 17:
        *value = static_cast<uint16_t>((link.up ? 0x0400 : 0) | full << 13 | fast << 14);
        return true;
      case 27:
        *value = static_cast<uint16_t>(phy.Stored(27) | (a->config.phyVendorFlag ? 0x8000 : 0));
        return true;
      default:
        return false;
    }
  };
  // These PHYs keep their advertisement through a soft reset.
  adapter->phy->writeHook = [inReset = false](Clause22Phy& phy, unsigned, unsigned reg,
                                              uint16_t value) mutable {
    // The Write22 below comes back into this hook; inReset makes that inner call decline, so the
    // PHY does its own reset instead of recursing. The advertisement is saved before the reset and
    // written back after it.
    if (reg != 0 || (value & 0x8000) == 0 || inReset) return false;
    uint16_t advertisement = phy.Stored(4);
    inReset = true;
    phy.Write22(0, value);
    inReset = false;
    phy.Write22(4, advertisement);
    return true;
  };
  // The PHY answers at address 0 on fibre parts and at 1 on the others, and a driver has to use
  // that address in MDI control.
  adapter->mdio.Attach(config.fibre ? 0 : 1, adapter->phy);
  adapter->mdiEngine = std::make_unique<MdioRegisterEngine>(platform.clock, adapter->mdio);
  adapter->mdiEngine->faults.neverReady = config.mdiStuck;

  // With ID 0 there is no flash, no BAR 2 and no writable expansion ROM register, and the
  // flash-control write hook skips its flash part.
  if (config.flashId != 0) {
    adapter->flash =
        std::make_shared<ParallelFlash>(platform.clock, ParallelFlashPreset(config.flashId));
    // Writes stay off until the driver puts 1 in the low two bits of the flash control register.
    adapter->flash->writeEnabled = false;
    adapter->flashBar = AddExtraMemoryBar(
        platform, adapter->function, 2, ExtraMemoryBarBase(config.address),
        adapter->flash->conf().size, adapter->flash, "selka flash " + config.address.Name());
    // The expansion ROM register decodes the same part when enabled.
    adapter->function->SetWritable(0x30, 4, ~(adapter->flashBar.size - 1) | 1u);
  }
  // Gives functions bases 0x40 apart, from 0x6000 up to 0xDFC0. Bus 1, device 2, function 0 is
  // 0x110, times 0x40 is 0x4400, so its base is 0xA400.
  uint16_t ioBase =
      static_cast<uint16_t>(0x6000 + ((static_cast<unsigned>(config.address.bus) << 8 |
                                       config.address.device << 3 | config.address.function) *
                                      0x40) %
                                         0x8000);
  adapter->ioBar = AddExtraIoBar(platform, adapter->function, 3, ioBase, 0x20,
                                 std::make_shared<CsrPorts>(adapter->function->registers),
                                 "selka csr " + config.address.Name());
  // FindSelkaAdapter builds the same name from the address, so both strings have to change
  // together.
  platform.SetComponent("selka-adapter " + config.address.Name(), adapter);
  return adapter;
}

void RemoveSelkaAdapter(EmulatedPlatform& platform, const std::shared_ptr<SelkaAdapter>& adapter) {
  if (!adapter) return;
  RemoveExtraMemoryBar(platform, adapter->flashBar);
  RemoveExtraMemoryBar(platform, adapter->ioBar);
  RemoveNicFunction(platform, adapter->function);
}

namespace {

// The faults "nic.selka_fault" names.
const NicFaultRow<SelkaAdapterConfig> kSelkaFaults[] = {
    {{"command", "the command byte stays busy", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.commandBusy = true; }},
    {{"command-unit", "the command unit completes nothing", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.commandUnitStalls = true; }},
    {{"dump", "a statistics dump never completes", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.dumpNeverCompletes = true; }},
    {{"mdi", "an MDI access is never done", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.mdiStuck = true; }},
    {{"eeprom-write", "an EEPROM write never ends", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.eepromWriteHangs = true; }},
    {{"receive-count", "received frames' byte counts are overstated", false},
     [](SelkaAdapterConfig& c, uint32_t) { c.receiveCountExtra = 0x1000; }},
};

}  // namespace

// Parsing, applying and the help text all use kSelkaFaults, so a new row there reaches the three
// of them.
bool ParseSelkaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kSelkaFaults), faults, why);
}

void ApplySelkaFaults(const std::vector<NicFault>& faults, SelkaAdapterConfig* config) {
  ApplyNicFaults(kSelkaFaults, faults, config);
}

std::string SelkaFaultHelp() { return NicFaultHelp("Selka", NicFaultKinds(kSelkaFaults)); }

void BuildSelkaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The settings were checked when they were set.
  std::vector<NicPlacement> places;
  if (!ParseNicPlacements(settings.Get("nic.selka"), kSelkaPlacement, &places, nullptr)) return;
  std::vector<NicFault> faults;
  // Both settings are parsed before the first adapter is added, so a text that fails to parse adds
  // none at all.
  if (!ParseSelkaFaults(settings.Get("nic.selka_fault"), &faults, nullptr)) return;
  for (const NicPlacement& place : places) {
    SelkaAdapterConfig config;
    config.address = place.at;
    config.deviceId = static_cast<uint16_t>(settings.Int("nic.selka_device"));
    config.revision = static_cast<uint8_t>(settings.Int("nic.selka_revision"));
    config.eepromWords = static_cast<uint32_t>(settings.Int("nic.selka_eeprom_words"));
    config.fibre = settings.Bool("nic.selka_fibre");
    config.partner = settings.Bool("nic.selka_link");
    config.flashId = static_cast<uint16_t>(settings.Int("nic.selka_flash"));
    // Applied after the plain settings, so a fault wins where both set the same field; every
    // placement gets the same faults.
    ApplySelkaFaults(faults, &config);
    AddSelkaAdapter(platform, config);
  }
}

std::shared_ptr<SelkaAdapter> FindSelkaAdapter(EmulatedPlatform& platform, const PciAddress& at) {
  return platform.Component<SelkaAdapter>("selka-adapter " + at.Name());
}

}  // namespace emu
