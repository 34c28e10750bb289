/*
 * Emulates one adapter card that two PCI functions share. A VardoWindow per port turns bus
 * accesses into ReadWindow and WriteWindow calls, which drive the EEPROM, flash and MDIO engines,
 * pass doorbells to the queues, or reach the indexed registers in two steps, address first and
 * then data. Engine commands act inside the write that issues them; busy and done bits come
 * separately, from poll counts and fault settings. Both windows work on the same state, including
 * the bank addresses. The rest builds cards from scenario settings: parse, apply faults to a
 * config, then construct.
 */
#include "emulator/nic/vardo/vardo_card.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "vek.h"

namespace emu {

namespace {

constexpr uint32_t kEepromWords = 1024;
constexpr uint32_t kEepromRead = 0x10000u;
constexpr uint32_t kEepromWrite = 0x20000u;
constexpr uint32_t kMdioFrame = 0x2084;
constexpr uint32_t kMdioStatus = 0x21F0;
constexpr uint32_t kInitState = 0xA0;
constexpr uint32_t kFlashFifoReady = 0x2u;

// The 64-bit counters' low halves (the high half follows at + 4).
bool WideCounter(uint32_t reg) {
  return reg == 0x2100 || reg == 0x2108 || reg == 0x213C || reg == 0x2144;
}

uint32_t SerdesStatus(unsigned port) { return port == 0 ? 0x280C : 0x2A0C; }
uint32_t SerdesLatched(unsigned port) { return port == 0 ? 0x2800 : 0x2A00; }

SpiNorPart FlashPart() {
  SpiNorPart config = SpiNorGenericPart(0x20, 0x20, 0x14, kVardoFlashSize);
  config.key = "vardo";
  config.erases = {{0xD8, 0x10000}, {0xC7, 0}};
  // The engine's word programs and erases take little time here, so that
  // whole-image work stays quick in virtual time.
  config.timing.pageProgramNs = 1000;
  config.timing.statusWriteNs = 100000;
  config.timing.smallEraseNs = 2000000;
  config.timing.largeEraseNs = 2000000;
  config.timing.chipEraseNs = 20000000;
  return config;
}

// The 4 KiB window of one port.
class VardoWindow : public RegisterBlock {
 public:
  // The card owns its functions, whose register files are given these windows, so a strong pointer
  // back could form a cycle that keeps the card alive.
  VardoWindow(std::weak_ptr<VardoCard> card, unsigned port) : card_(std::move(card)), port_(port) {}
  uint32_t Read(uint64_t offset, unsigned width) override {
    std::shared_ptr<VardoCard> card = card_.lock();
    if (!card) return 0xFFFFFFFFu;
    // A narrow read still performs the full dword read, side effects included, so a byte read of a
    // counter clears all of it. A one-byte read at 0x25 fetches 0x24, shifts by 8 and masks with
    // 0xFF.
    uint32_t dword = card->ReadWindow(port_, static_cast<uint32_t>(offset & ~3ull));
    uint32_t shift = 8 * static_cast<uint32_t>(offset & 3);
    uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    return (dword >> shift) & mask;
  }
  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    std::shared_ptr<VardoCard> card = card_.lock();
    if (!card) return;
    // The registers take whole dwords; a narrower write goes to plain storage.
    if (width != 4 || (offset & 3) != 0) return;
    card->WriteWindow(port_, static_cast<uint32_t>(offset), value);
  }

 private:
  std::weak_ptr<VardoCard> card_;
  unsigned port_;
};

}  // namespace

VardoCard::VardoCard(EmulatedPlatform& platform, const VardoCardConfig& cardConfig)
    : config(cardConfig), flash(platform.clock, FlashPart()), queues(*this), platform_(platform) {
  VardoEepromLayout layout = config.eeprom;
  for (unsigned port = 0; port < 2; ++port) {
    layout.phyTypes[port] = config.ports[port].phyType;
    layout.phyAddresses[port] = config.ports[port].phyAddress;
  }
  eeprom =
      config.blankEeprom ? std::vector<uint16_t>(kEepromWords, 0xFFFF) : BuildVardoEeprom(layout);
  if (!config.blankFlash) {
    std::vector<uint8_t> image(4096);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 0x11);
    flash.array.Load(0, image);
  }
  queues.faults = config.queueFaults;
  indexed_[kInitState] = 0x80;
  for (unsigned port = 0; port < 2; ++port) {
    const VardoPortConfig& p = config.ports[port];
    if (p.phyType == 1) {
      SetSerdesLink(port, p.link);
    } else if (p.phyType == 2 || p.phyType == 5) {
      oneGig[port] = std::make_shared<Clause22Phy>(platform.clock, 0x01410CC2u);
      oneGig[port]->resetNs = p.oneGigResetNs;
      LinkPartner partner;
      partner.present = p.link;
      oneGig[port]->SetPartner(partner);
      mdio.Attach(p.phyAddress, oneGig[port]);
    } else if (p.phyType != 0) {
      // Types other than 0, 1, 2 and 5 end up here, so an unlisted number also gets a ten-gigabit
      // PHY.
      tenGig[port] = std::make_shared<VardoTenGigPhy>(platform.clock, p.tenGig);
      tenGig[port]->link = p.link;
      mdio.Attach(p.phyAddress, tenGig[port]);
    }
  }
}

uint32_t VardoCard::Indexed(uint32_t reg) const {
  auto it = indexed_.find(reg);
  return it == indexed_.end() ? 0 : it->second;
}

void VardoCard::SetIndexed(uint32_t reg, uint32_t value) { indexed_[reg] = value; }

void VardoCard::Count(unsigned port, uint32_t reg, uint64_t amount) {
  uint32_t at = port * 0x200u + reg;
  if (WideCounter(reg)) {
    // The two halves are joined so that a carry reaches the high one: low 0xFFFFFFFF plus 1 leaves
    // low 0 and raises high by 1. For port 1, register 0x2108 is kept at 0x2308 and 0x230C.
    uint64_t value = Indexed(at) | static_cast<uint64_t>(Indexed(at + 4)) << 32;
    value += amount;
    indexed_[at] = static_cast<uint32_t>(value);
    indexed_[at + 4] = static_cast<uint32_t>(value >> 32);
  } else {
    indexed_[at] = static_cast<uint32_t>(Indexed(at) + amount);
  }
}

void VardoCard::SetSerdesLink(unsigned port, bool up) {
  indexed_[SerdesStatus(port)] = up ? 0xFu : 0u;
  indexed_[SerdesLatched(port)] = up ? 0x0F0F0000u : 0u;
}

bool VardoCard::PortLoopback(unsigned port) const {
  return port < 2 && tenGig[port] && tenGig[port]->Loopback();
}

bool VardoCard::FramesComeBack(unsigned port) const {
  if (port > 1) return false;
  // PHY loopback returns frames even with the link down, while an echoing partner needs the link.
  // The link tested here is the config's, not the PHY object's.
  return PortLoopback(port) || (config.ports[port].echo && config.ports[port].link);
}

// The ranges are 0x2100 to 0x2188 and 0x2300 to 0x2388, ends included. The high halves lie inside
// them, so reading one half of a 64-bit counter clears that half only.
bool VardoCard::IsCounter(uint32_t reg) const {
  for (unsigned port = 0; port < 2; ++port) {
    uint32_t base = port * 0x200u;
    if (reg >= base + 0x2100 && reg <= base + 0x2188) return true;
  }
  return false;
}

/* Window. */

uint32_t VardoCard::ReadWindow(unsigned port, uint32_t offset) {
  switch (offset) {
    case 0x20:
      return EepromCommandRead();
    case 0x24:
      return eepromData_;
    case 0x28: {
      uint32_t busy = config.faults.flashStuck ? 1u : 0u;
      uint32_t fifo = config.faults.flashFifoNeverReady ? 0u : kFlashFifoReady;
      return busy | fifo;
    }
    case 0x2C:
      return flashData_;
    case 0x30:
      return resetControl_;
    case 0x40:
    case 0x44:
      return 0;
    case 0x50:
    case 0x58:
      // Offsets 0x50 and 0x58 give banks 0 and 1. The address is held per bank, not per port, so
      // the two windows must not use one bank at the same time: a write through either moves the
      // data port for both.
      return bankAddress_[(offset - 0x50) / 8];
    case 0x54:
    case 0x5C:
      return ReadIndexed((offset - 0x54) / 8, bankAddress_[(offset - 0x54) / 8]);
    default:
      (void)port;
      return windowPlain_[(offset / 4) % (kVardoWindowSize / 4)];
  }
}

void VardoCard::WriteWindow(unsigned port, uint32_t offset, uint32_t value) {
  switch (offset) {
    case 0x20:
      EepromCommand(value);
      return;
    case 0x24:
      eepromData_ = value & 0xFFFFu;
      return;
    case 0x28:
      FlashCommand(value);
      return;
    case 0x2C:
      flashData_ = value;
      return;
    case 0x30:
      resetControl_ = value;
      controlWrites.push_back({port, value});
      return;
    case 0x40:
      queues.Doorbell(port, value);
      return;
    case 0x44:
      queues.CompletionDoorbell(value);
      return;
    case 0x50:
    case 0x58:
      bankAddress_[(offset - 0x50) / 8] = value;
      return;
    case 0x54:
    case 0x5C:
      WriteIndexed((offset - 0x54) / 8, bankAddress_[(offset - 0x54) / 8], value);
      return;
    default:
      windowPlain_[(offset / 4) % (kVardoWindowSize / 4)] = value;
      return;
  }
}

/* Indexed registers. */

uint32_t VardoCard::ReadIndexed(unsigned bank, uint32_t reg) {
  if (reg == kMdioFrame) return bank == 0 ? mdioFrame_ : bankOneFrame_;
  if (reg == kMdioStatus) {
    if (config.faults.mdioStatusAllOnes) return 0xFFFFFFFFu;
    return mdioDone_ ? 1u : 0u;
  }
  uint32_t value = Indexed(reg);
  // Cleared once the value is taken, so a reader must add up successive reads.
  if (IsCounter(reg)) indexed_[reg] = 0;
  return value;
}

void VardoCard::WriteIndexed(unsigned bank, uint32_t reg, uint32_t value) {
  if (reg == kMdioFrame) {
    if (bank == 0) {
      mdioFrames.push_back(value);
      MdioFrame(value);
    } else {
      bankOneFrame_ = value;
    }
    return;
  }
  if (reg == kMdioStatus) {
    if ((value & 1u) != 0) mdioDone_ = false;
    return;
  }
  for (unsigned port = 0; port < 2; ++port) {
    // The queue engine's status is the card's own.
    if (reg == 8u * port + 0x40u) return;
    // Writing the low dword announces the 64-bit address, so the high dword must be stored first.
    // For port 1, write 0x0C and then 0x08; the other order would announce a stale high half.
    if (reg == 8u * port) {
      indexed_[reg] = value;
      queues.Announce(port, static_cast<uint64_t>(Indexed(reg + 4)) << 32 | value);
      return;
    }
  }
  indexed_[reg] = value;
}

/* EEPROM engine. */

void VardoCard::EepromCommand(uint32_t value) {
  uint32_t word = (value & 0xFFFFu) % kEepromWords;
  if ((value & kEepromRead) != 0) {
    // The data is available before the command bits clear, even for a word set as unreadable. A
    // command with both bits set counts as a read.
    eepromData_ = eeprom[word];
    ++eepromReads;
    if (config.faults.eepromUnreadableWords.count(word) != 0) {
      eepromCommand_ = value;
      // A count this large keeps the bit set for as long as a driver would poll; the next command
      // replaces it.
      eepromPollsLeft_ = UINT32_MAX;
      return;
    }
  } else if ((value & kEepromWrite) != 0) {
    ++eepromWrites;
    if (config.faults.eepromReadOnlyWords.count(word) != 0) {
      eepromCommand_ = value;
      eepromPollsLeft_ = UINT32_MAX;
      return;
    }
    // The word comes from the data register, which must be loaded before the command.
    eeprom[word] = static_cast<uint16_t>(eepromData_);
  }
  eepromCommand_ = value;
  eepromPollsLeft_ = config.eepromBusyPolls;
}

uint32_t VardoCard::EepromCommandRead() {
  if (config.faults.eepromStuck) return eepromCommand_;
  // Busy is counted in reads, not time: with eepromBusyPolls at 1, the first read still shows the
  // command bit and the second shows it cleared.
  if (eepromPollsLeft_ > 0) {
    --eepromPollsLeft_;
    return eepromCommand_;
  }
  return eepromCommand_ & ~(kEepromRead | kEepromWrite);
}

/* Flash engine. */

void VardoCard::FlashCommand(uint32_t value) {
  if (config.faults.flashStuck) return;
  const uint8_t opcode = static_cast<uint8_t>(value >> 24);
  const uint32_t address = value & 0xFFFFFFu;
  auto sendAddress = [this](uint32_t a) {
    flash.Exchange(static_cast<uint8_t>(a >> 16));
    flash.Exchange(static_cast<uint8_t>(a >> 8));
    flash.Exchange(static_cast<uint8_t>(a));
  };
  switch (opcode) {
    case 0x01:
    case 0x02:
    case 0x05:
    case 0x06:
    case 0x0B:
    case 0xC7:
    case 0xD8:
      break;
    default:
      ++flashRefusedCommands;
      return;
  }
  ++flashCommands;
  // One command is one select cycle. SPI NOR parts start a program or erase when they are
  // deselected, so the call at the end is what makes 0x02, 0xD8 and 0xC7 take effect. The engine
  // sends no write enable of its own; 0x06 has to come first as a separate command.
  flash.Select();
  flash.Exchange(opcode);
  switch (opcode) {
    case 0x01:
      flash.Exchange(static_cast<uint8_t>(flashData_));
      break;
    case 0x02:
      ++flashProgramCommands;
      sendAddress(address);
      // Lowest byte first: 0x44332211 goes out as 0x11, 0x22, 0x33, 0x44, the same order the read
      // below uses.
      for (unsigned i = 0; i < 4; ++i) flash.Exchange(static_cast<uint8_t>(flashData_ >> (8 * i)));
      break;
    case 0x05:
      // The status byte replaces the whole data register, so a program word held there is lost and
      // must be loaded again.
      flashData_ = flash.Exchange(0xFF);
      break;
    case 0x0B: {
      // The engine reads the word that holds the address.
      sendAddress(address & ~3u);
      // Fast read needs one dummy byte between the address and the data; without it the word would
      // be shifted by a byte.
      flash.Exchange(0);
      uint32_t word = 0;
      for (unsigned i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(flash.Exchange(0xFF)) << (8 * i);
      flashData_ = word;
      break;
    }
    case 0xD8:
      ++flashBlockErases;
      sendAddress(address);
      break;
    case 0xC7:
      ++flashChipErases;
      break;
    default:
      break;
  }
  flash.Deselect();
}

/* MDIO. */

void VardoCard::MdioFrame(uint32_t frame) {
  // Splits the frame into start, operation, PHY, register or MMD, and data. For example,
  // 0x60880000 has start 1 and operation 2, which is a clause-22 read of register 2 on PHY 1.
  const unsigned start = frame >> 30;
  const unsigned op = (frame >> 28) & 3u;
  const unsigned phy = (frame >> 23) & 0x1Fu;
  const unsigned reg = (frame >> 18) & 0x1Fu;
  const uint16_t data = static_cast<uint16_t>(frame);
  // Bus results are not checked: a read that no PHY answers gives all ones if the bus leaves this
  // value alone, and the frame still counts as done.
  uint16_t value = 0xFFFF;
  mdioFrame_ = frame;
  if (start == 1) {
    if (op == 1) {
      mdio.Write22(phy, reg, data);
    } else if (op == 2) {
      mdio.Read22(phy, reg, &value);
      mdioFrame_ = (frame & 0xFFFF0000u) | value;
    }
  } else if (start == 0) {
    if (op == 0) {
      mdio.Address45(phy, reg, data);
    } else if (op == 1) {
      mdio.Write45(phy, reg, data);
    } else {
      // Operations 2 and 3 both read; 2 asks for the address to advance afterwards, as in clause
      // 45's post-read increment.
      mdio.Read45(phy, reg, &value, op == 2);
      mdioFrame_ = (frame & 0xFFFF0000u) | value;
    }
  }
  // Silent faults withhold only the done bit; the bus access above has already happened. The MMD
  // list applies to clause-45 frames alone.
  mdioDone_ =
      !config.faults.mdioSilent && !(start == 0 && config.faults.mdioSilentMmds.count(reg) != 0);
}

/* Building. */

std::shared_ptr<VardoCard> AddVardoCard(EmulatedPlatform& platform, const VardoCardConfig& config) {
  VardoCardConfig adjusted = config;
  auto card = std::make_shared<VardoCard>(platform, adjusted);
  for (unsigned port = 0; port < 2; ++port) {
    NicFunctionSettings nic;
    nic.address = config.address;
    nic.address.function = static_cast<uint8_t>(port);
    nic.vendor = VEK_MODULE4_PCI_VENDOR_ID;
    nic.device = config.deviceId;
    nic.subsystemVendor =
        config.subsystemVendor != 0 ? config.subsystemVendor : VEK_MODULE4_PCI_VENDOR_ID;
    nic.subsystem = config.subsystem;
    nic.revision = config.revision;
    // PCI scanning looks past function 0 only when the device is marked multi-function, so finding
    // port 1 depends on this.
    nic.multiFunction = true;
    nic.memorySize = kVardoWindowSize;
    nic.ioSize = 0;
    card->functions[port] = AddNicFunction(platform, nic);
    RegisterFile& file = *card->functions[port]->registers;
    file.accessCostNs = config.accessCostNs;
    file.Add(0, kVardoWindowSize, std::make_shared<VardoWindow>(card, port), "window");
  }
  // FindVardoCard rebuilds this key, so both must form it the same way. The windows hold the card
  // only weakly.
  platform.SetComponent("vardo " + config.address.Name(), card);
  return card;
}

namespace {

// The faults "nic.vardo_fault" names.
const NicFaultRow<VardoCardConfig> kVardoFaults[] = {
    {{"eeprom-stuck", "the EEPROM never answers", false},
     [](VardoCardConfig& c, uint32_t) { c.faults.eepromStuck = true; }},
    {{"mdio-silent", "no PHY answers on MDIO", false},
     [](VardoCardConfig& c, uint32_t) { c.faults.mdioSilent = true; }},
    {{"flash-stuck", "the flash engine never finishes", false},
     [](VardoCardConfig& c, uint32_t) { c.faults.flashStuck = true; }},
    {{"ready-never", "the control queue never comes ready", false},
     [](VardoCardConfig& c, uint32_t) { c.queueFaults.controlReadyNever = true; }},
    {{"event-tag", "events carry wrong tags", false},
     [](VardoCardConfig& c, uint32_t) { c.queueFaults.wrongEventTag = true; }},
    {{"completion-missing", "the queue pair creation completes nothing", false},
     [](VardoCardConfig& c, uint32_t) { c.queueFaults.dropCompletionOf = {0x00}; }},
    {{"phy-firmware-dead", "the ten-gigabit PHYs' firmware is dead", false},
     [](VardoCardConfig& c, uint32_t) {
       for (VardoPortConfig& p : c.ports) p.tenGig.firmwareDead = true;
     }},
};

}  // namespace

void AppendVardoScenarios(std::vector<Scenario>* scenarios) {
  scenarios->push_back({"vardo",
                        "Vardo two-port cluster adapter in slot 00:0A (ports 00:0a.0 and 00:0a.1), "
                        "device 0x0100 with ten-gigabit PHYs",
                        {{"nic.vardo", "00:0A"}}});
}

bool ParseVardoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kVardoFaults), faults, why);
}

// Edits a config, not a running card, so call it before AddVardoCard copies the settings.
void ApplyVardoFaults(const std::vector<NicFault>& faults, VardoCardConfig* config) {
  ApplyNicFaults(kVardoFaults, faults, config);
}

std::string VardoFaultHelp() { return NicFaultHelp("Vardo", NicFaultKinds(kVardoFaults)); }

// Parses into a local pair, so types keeps its old values on failure. "1" gives 1 and 4, "1,2"
// gives 1 and 2; an empty text or a trailing comma yields an empty item and is refused.
bool ParseVardoPhyTypes(const std::string& text, uint8_t types[2]) {
  uint8_t parsed[2] = {4, 4};
  size_t start = 0;
  for (unsigned port = 0; port < 2 && start <= text.size(); ++port) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.size() != 1 || std::string("123489").find(item[0]) == std::string::npos) {
      return false;
    }
    parsed[port] = static_cast<uint8_t>(item[0] - '0');
  }
  if (start <= text.size()) return false;  // a third item
  types[0] = parsed[0];
  types[1] = parsed[1];
  return true;
}

void BuildVardoCards(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The settings were checked when they were set.
  std::vector<NicPlacement> slots;
  // A placement, fault or PHY setting that fails to parse ends the build with no cards added.
  if (!ParseNicPlacements(settings.Get("nic.vardo"), kVardoPlacement, &slots, nullptr)) return;
  std::vector<NicFault> faults;
  if (!ParseVardoFaults(settings.Get("nic.vardo_fault"), &faults, nullptr)) return;
  VardoCardConfig base;
  base.deviceId = static_cast<uint16_t>(settings.Int("nic.vardo_device"));
  uint8_t types[2] = {4, 4};
  if (!ParseVardoPhyTypes(settings.Get("nic.vardo_phy"), types)) return;
  const bool link = settings.Bool("nic.vardo_link");
  for (unsigned port = 0; port < 2; ++port) {
    base.ports[port].phyType = types[port];
    base.ports[port].phyAddress = static_cast<uint8_t>(port);
    base.ports[port].link = link;
  }
  base.blankEeprom = base.blankFlash = settings.Bool("nic.vardo_blank");
  // Faults go in last, over the port settings, and reach every slot through the copies of base.
  ApplyVardoFaults(faults, &base);
  for (const NicPlacement& slot : slots) {
    VardoCardConfig config = base;
    config.address = slot.at;
    AddVardoCard(platform, config);
  }
}

std::shared_ptr<VardoCard> FindVardoCard(EmulatedPlatform& platform, const PciAddress& at) {
  return platform.Component<VardoCard>("vardo " + at.Name());
}

}  // namespace emu
