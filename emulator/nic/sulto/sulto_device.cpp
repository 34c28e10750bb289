/*
 * Models a switch-attached network function, physical or virtual, as sparse 32-bit words behind
 * its BARs. Host accesses pass through a word adapter to the read and write methods, which add
 * side effects and hand work to the SPI, switch-manager and traffic models; the peek and poke
 * methods reach the same state without advancing any countdown. Countdowns taken from the
 * configuration make a busy, reset or disable state last for a set number of reads. A physical
 * function and its virtual functions meet in one shared mailbox object, which has to be linked
 * after both are built.
 */
#include "emulator/nic/sulto/sulto_device.h"

#include "emulator/nic/common/on_bus_gate.h"
#include "emulator/nic/sulto/sulto_spi.h"
#include "emulator/nic/sulto/sulto_switch_manager.h"
#include "emulator/nic/sulto/sulto_traffic.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// First-window words.
constexpr uint32_t kIdentity = 0x0;
constexpr uint32_t kDmaControl = 0x20C3;
constexpr uint32_t kDmaControl2 = 0x20C4;
constexpr uint32_t kResetStatus = 0x13000;
// 1024 words, 16 for each of 64 virtual functions: word 0x18025 is function 2, slot 5.
constexpr uint32_t kVfMailboxFirst = 0x18000;
constexpr uint32_t kSmMailboxFirst = 0x18400;
constexpr uint32_t kSmMailboxEnd = 0x18800;
constexpr uint32_t kAltMode = 0x1886A;
constexpr uint32_t kMacLow = 0x28;
constexpr uint32_t kMacHigh = 0x29;
// Each direction has 0x4000 words at 64 words a queue, so the window has room for 256 queues; the
// configuration sets how many of them answer.
constexpr uint32_t kRxQueues = 0x4000;
constexpr uint32_t kTxQueues = 0x8000;
constexpr uint32_t kQueuesEnd = 0xC000;
// 0x20000 words: 128 queues of 256 descriptors, four words each.
constexpr uint32_t kPushFirst = 0x40000;
constexpr uint32_t kPushEnd = 0x60000;
// A virtual function's own words.
constexpr uint32_t kVfControl = 0x0;
constexpr uint32_t kVfMailboxControl = 0x10;
constexpr uint32_t kVfMailbox = 0x20;
// Second-window words.
constexpr uint32_t kFlashLock = 0x800;
constexpr uint32_t kSpiTransmit = 0xC26;
constexpr uint32_t kSpiReceive = 0xC27;
constexpr uint32_t kSpiHeader = 0xC28;
constexpr uint32_t kSpiControl = 0xC29;

// The enable bit sits at a different place in each direction's word 6, so the queue code picks one
// by direction.
constexpr uint32_t kTxEnable = 1u << 14;
constexpr uint32_t kRxEnable = 1u << 0;
constexpr uint32_t kOutOfReset = 1u << 8;
constexpr uint32_t kDataPathReset = 0x20000000;

// Packs bus, device and function into one number that differs for each location on a segment:
// 00:05.0 gives 5 << 3 = 0x28.
uint64_t LocationIndex(const PciAddress& a) {
  return static_cast<uint64_t>(a.bus) << 8 | static_cast<uint64_t>(a.device & 0x1F) << 3 |
         (a.function & 7);
}

// Words 0xB, 0x13 and 0x1F, whose bit 15 is cleared by writing a 1 to it.
bool IsFaultStatus(uint32_t word) {
  return word == 0x8 + 3 || word == 0x10 + 3 || word == 0x1C + 3;
}

// A window of the device as a register block: 32-bit words by offset / 4;
// narrow accesses act on their bytes of the word.
class WordBlock : public RegisterBlock {
 public:
  // The peek function supplies the untouched bytes of a narrow write, so it must have no side
  // effects; using the read function there would use up scripted values and countdowns.
  WordBlock(std::function<uint32_t(uint32_t)> read, std::function<void(uint32_t, uint32_t)> write,
            std::function<uint32_t(uint32_t)> peek)
      : read_(std::move(read)), write_(std::move(write)), peek_(std::move(peek)) {}
  // Even a one-byte read runs the full word read with its side effects. A 2-byte read at offset 6
  // takes word 1 and returns its bits 31-16. Full width returns early because a shift by 32 would
  // be undefined.
  uint32_t Read(uint64_t offset, unsigned width) override {
    uint32_t value = read_(static_cast<uint32_t>(offset / 4));
    if (width >= 4) return value;
    return (value >> (8 * (offset & 3))) & ((1u << (8 * width)) - 1);
  }
  // The device sees whole words only: a byte 0xAB written at offset 5 replaces bits 15-8 of word 1
  // and the rest comes from the peek.
  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    uint32_t word = static_cast<uint32_t>(offset / 4);
    if (width < 4) {
      unsigned shift = 8 * static_cast<unsigned>(offset & 3);
      uint32_t mask = ((1u << (8 * width)) - 1) << shift;
      value = (peek_(word) & ~mask) | ((value << shift) & mask);
    }
    write_(word, value);
  }

 private:
  std::function<uint32_t(uint32_t)> read_;
  std::function<void(uint32_t, uint32_t)> write_;
  std::function<uint32_t(uint32_t)> peek_;
};

// Builds the PCI Express capability without its two header bytes (id and next pointer), hence the
// minus 2: the device control at capability offset 0x08 lands in body bytes 6 and 7.
std::vector<uint8_t> PcieBody(const SultoDeviceConfig& config) {
  std::vector<uint8_t> body(0x3C - 2, 0);
  auto put16 = [&](uint32_t at, uint16_t v) {
    body[at - 2] = static_cast<uint8_t>(v);
    body[at - 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](uint32_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  put16(0x02, 0x0002);
  put32(0x04, config.deviceCapabilities);
  put16(0x08, config.deviceControl);
  put32(0x0C, config.linkCapabilities);
  put16(0x12, config.linkStatus);
  return body;
}

}  // namespace

// ---------------------------------------------------------------------------

SultoFunction::SultoFunction(EmulatedPlatform& platform, const NicFunctionSettings& nic,
                             SultoDevice& device)
    : NicFunction(platform, nic), device_(device) {
  // The family's own capability list: power management at 0x40, PCI
  // Express at 0x70, MSI-X at 0xB0 and VPD at 0xD0.
  for (uint32_t at = 0x40; at < 0x100; ++at) {
    // Whatever the base class placed here is wiped, both values and writable bits, and the list
    // head after it, so that the capabilities added below form a fresh chain.
    Set8(at, 0);
    SetWritable(at, 1, 0);
  }
  Set8(0x34, 0);
  const SultoDeviceConfig& config = device.config;
  AddCapability(0x40, 0x01, {0x03, 0xC8, 0x00, 0x00, 0x00, 0x00});
  // Power state (bits 1-0) and PME enable (bit 8) are the writable bits of the power management
  // control word.
  SetWritable(0x44, 2, 0x0103);
  AddCapability(0x70, 0x10, PcieBody(config));
  // Device control, at 0x70 + 8. Bit 15, which starts a function-level reset, stays read-only.
  SetWritable(0x78, 2, 0x7FFF);
  uint16_t msix = config.msixControl;
  // After the control word come two dwords whose low three bits name a BAR: 0x00000002 puts the
  // table at offset 0 of BAR 2, and 0x00001002 puts the pending bits at offset 0x1000 of the same
  // BAR.
  AddCapability(
      0xB0, 0x11,
      {static_cast<uint8_t>(msix), static_cast<uint8_t>(msix >> 8), 2, 0, 0, 0, 2, 0x10, 0, 0});
  if (!config.vpd.empty()) AddCapability(kVpd, 0x03, {0, 0, 0, 0, 0, 0});
  // SR-IOV: the control word at 0x190.
  std::vector<uint8_t> sriov(0x3C, 0);
  // The body starts after the four-byte extended header, so index 4 is 0x188 + 4 + 4 = 0x190.
  sriov[4] = static_cast<uint8_t>(config.sriovControl);
  sriov[5] = static_cast<uint8_t>(config.sriovControl >> 8);
  if (!device.IsVf()) AddExtendedCapability(0x188, 0x0010, sriov);
}

// Polling the VPD address register is what makes a pending request finish. The flag is set before
// the base class reads the bytes, so with a count of 3 the third read already shows it. A negative
// count never finishes.
uint32_t SultoFunction::ConfigRead(uint32_t offset, unsigned width) {
  const SultoDeviceConfig& config = device_.config;
  if (!config.vpd.empty() && offset >= kVpd && offset < kVpd + 4) {
    ++device_.vpdReads;
    if (pending_ && flagReadsLeft_ >= 0) {
      if (flagReadsLeft_ > 0) --flagReadsLeft_;
      if (flagReadsLeft_ == 0) {
        pending_ = false;
        Set8(kVpd + 3, static_cast<uint8_t>(Get8(kVpd + 3) | 0x80));
      }
    }
  }
  return NicFunction::ConfigRead(offset, width);
}

void SultoFunction::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  const SultoDeviceConfig& config = device_.config;
  // Writes that touch neither the VPD address word nor its data register are ordinary ones, as are
  // all writes when the device has no VPD.
  if (config.vpd.empty() || offset + width <= kVpd + 2 || offset >= kVpd + 8) {
    NicFunction::ConfigWrite(offset, value, width);
    return;
  }
  // The base class is bypassed from here on, so the write is logged by hand.
  writes.push_back({offset, value, width});
  if (offset >= kVpd + 4) return;  // the data register takes no writes here
  // The address and flag: a write with the flag clear asks for the dword.
  uint32_t dword = Get32(kVpd);
  uint32_t shift = 8 * (offset - kVpd);
  uint32_t mask = (width >= 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1)) << shift;
  dword = (dword & ~mask) | ((value << shift) & mask);
  // A set flag asks for a VPD write, which is ignored and leaves the registers as they were.
  if ((mask & 0xFFFF0000u) == 0 || (dword & 0x80000000u) != 0) return;
  uint32_t address = (dword >> 16) & 0x7FFF;
  uint32_t data = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t at = address + i;
    // Bytes past the end of the VPD read as 0: with 6 bytes and address 4, the dword holds bytes 4
    // and 5 and two zeros, lowest address in the low byte.
    uint8_t byte = at < config.vpd.size() ? config.vpd[at] : 0;
    data |= static_cast<uint32_t>(byte) << (8 * i);
  }
  // Storing the address also clears the flag in bit 31, while the capability header in the low
  // half is kept. The data is in place at once; only the flag is delayed.
  Set32(kVpd, (Get32(kVpd) & 0xFFFF) | (address << 16));
  Set32(kVpd + 4, data);
  pending_ = true;
  flagReadsLeft_ = config.vpdFlagReads;
  // A count of 0 completes the request within the write, so the first poll finds the flag set.
  if (flagReadsLeft_ == 0) {
    pending_ = false;
    Set8(kVpd + 3, static_cast<uint8_t>(Get8(kVpd + 3) | 0x80));
  }
}

// ---------------------------------------------------------------------------

SultoDevice::SultoDevice(EmulatedPlatform& platform, const SultoDeviceConfig& in)
    : config(in), platform_(platform) {
  // Without a given base, each location gets its own 256 MB step: 00:05.0 has index 0x28 and lands
  // at 0x5280000000.
  if (config.memoryBase == 0)
    config.memoryBase = 0x5000000000ull + (LocationIndex(config.address) << 28);
  // A private set of mailboxes, used until LinkSultoVf replaces it with the physical function's.
  vfMailboxes = std::make_shared<SultoVfMailboxes>();
  spi = std::make_unique<SultoSpiController>(*this);
  spi->busyReads = config.spiBusyReads;
  switchManager = std::make_unique<SultoSwitchManager>(*this);
  traffic = std::make_unique<SultoTraffic>(*this);
  lockHeldLeft_ = config.lockHeldReads;
  dmaBusyLeft_ = config.dmaBusyReads;
  if (config.flash == SultoFlashKind::kNor) {
    nor = std::make_unique<SpiNorFlash>(platform.clock, config.nor);
  } else if (config.flash == SultoFlashKind::kPage) {
    pageFlash = std::make_unique<SpiPageFlash>(platform.clock, config.page);
  }
  // Has to follow the creation of the flash part, since loading does nothing while neither part
  // exists.
  if (!config.nvm.empty()) LoadFlash(0, config.nvm);
  words_[kMacLow] = config.macLow;
  words_[kMacHigh] = config.macHigh;
  words_[kResetStatus] = kOutOfReset;
  bar4Words_[0x442] = config.saved442;
  bar4Words_[0x443] = config.saved443;
  bar4Words_[3] = config.bar4Word3;
}

SultoDevice::~SultoDevice() = default;

// Mailbox words live in the shared object or the switch manager, not in the word map, so they are
// picked out first. A word never written reads 0 and gets no entry in the map.
uint32_t SultoDevice::Peek(uint32_t word) const {
  if (word >= kVfMailboxFirst && word < kSmMailboxFirst && !IsVf()) {
    return vfMailboxes->mem[(word - kVfMailboxFirst) / 16][word % 16];
  }
  if (word >= kSmMailboxFirst && word < kSmMailboxEnd && !IsVf()) {
    return switchManager->Read(word - kSmMailboxFirst);
  }
  if (IsVf() && word >= kVfMailbox && word < kVfMailbox + 16) {
    return vfMailboxes->mem[vfIndex][word - kVfMailbox];
  }
  auto it = words_.find(word);
  return it == words_.end() ? 0 : it->second;
}

// Stores a value behind the host's back: mailbox write counts, the tamper hook, the switch
// manager's write handling and queue tail actions are all skipped.
void SultoDevice::Poke(uint32_t word, uint32_t value) {
  if (word >= kVfMailboxFirst && word < kSmMailboxFirst && !IsVf()) {
    vfMailboxes->mem[(word - kVfMailboxFirst) / 16][word % 16] = value;
  } else if (word >= kSmMailboxFirst && word < kSmMailboxEnd && !IsVf()) {
    switchManager->mem[(word - kSmMailboxFirst) & 1023] = value;
  } else if (IsVf() && word >= kVfMailbox && word < kVfMailbox + 16) {
    vfMailboxes->mem[vfIndex][word - kVfMailbox] = value;
  } else {
    words_[word] = value;
  }
}

uint32_t SultoDevice::PeekBar4(uint32_t word) const {
  if (word == kSpiTransmit) return spi->transmit;
  if (word == kSpiReceive) return spi->receive;
  if (word == kSpiHeader) return spi->header;
  if (word == kSpiControl) return spi->control;
  auto it = bar4Words_.find(word);
  return it == bar4Words_.end() ? 0 : it->second;
}

void SultoDevice::PokeBar4(uint32_t word, uint32_t value) { bar4Words_[word] = value; }

// Queues values that ReadWord returns one per read before the model answers again. Further calls
// append, and peeks use up nothing.
void SultoDevice::Script(uint32_t word, std::vector<uint32_t> values) {
  std::deque<uint32_t>& script = scripts_[word];
  for (uint32_t v : values) script.push_back(v);
}

// With no flash part fitted the bytes read as 0xFF, like erased flash.
std::vector<uint8_t> SultoDevice::FlashBytes(uint32_t offset, uint32_t length) const {
  if (nor) {
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i) out[i] = nor->array.Read(offset + i);
    return out;
  }
  if (pageFlash) return pageFlash->Linear(offset, length);
  return std::vector<uint8_t>(length, 0xFF);
}

void SultoDevice::LoadFlash(uint32_t offset, const std::vector<uint8_t>& bytes) {
  if (nor) nor->array.Load(offset, bytes);
  if (pageFlash) pageFlash->Load(offset, bytes);
}

// Word 0x8046 is transmit queue 1, register 6. Queues beyond the configured number read as all
// ones; for a virtual function that number is the size of its descriptor-cache list.
uint32_t SultoDevice::QueueRead(uint32_t word, bool transmit) {
  uint32_t base = transmit ? kTxQueues : kRxQueues;
  uint32_t queue = (word - base) / 64;
  uint32_t reg = (word - base) % 64;
  if (IsVf()) {
    if (queue >= config.vfDescCache.size()) return 0xFFFFFFFF;
    if (transmit && reg == 0xC) return config.vfDescCache[queue];
  } else if (queue >= config.queues) {
    return 0xFFFFFFFF;
  }
  uint32_t value = Peek(word);
  if (reg == 6) {
    auto it = disabling_.find(word);
    if (it != disabling_.end()) {
      value |= transmit ? kTxEnable : kRxEnable;
      // With a count of 2, two reads after the disable still show the queue enabled and the third
      // shows it off. A negative count never runs down, so the queue looks enabled until it is
      // enabled again.
      if (it->second > 0 && --it->second == 0) disabling_.erase(it);
    }
  }
  return value;
}

void SultoDevice::QueueWrite(uint32_t word, uint32_t value, bool transmit) {
  uint32_t base = transmit ? kTxQueues : kRxQueues;
  uint32_t queue = (word - base) / 64;
  uint32_t reg = (word - base) % 64;
  uint32_t limit = IsVf() ? static_cast<uint32_t>(config.vfDescCache.size()) : config.queues;
  if (queue >= limit) return;
  // Taken before the store, because only a change of the enable bit from 1 to 0 starts the slow
  // disable.
  uint32_t before = Peek(word);
  words_[word] = value;
  if (reg == 6) {
    uint32_t enable = transmit ? kTxEnable : kRxEnable;
    if ((before & enable) != 0 && (value & enable) == 0 && config.queueDisableReads != 0) {
      disabling_[word] = config.queueDisableReads;
    } else if ((value & enable) != 0) {
      disabling_.erase(word);
    }
  }
  // Register 5 is the tail. Its new value is already stored when the traffic model is called, so a
  // peek from there sees it.
  if (reg == 5) {
    if (transmit) {
      traffic->OnTransmitTail(queue);
    } else {
      traffic->OnReceiveTail(queue);
    }
  }
}

// Scripted values come first, even for queue words, and while they last the countdowns below stand
// still.
uint32_t SultoDevice::ReadWord(uint32_t word) {
  auto script = scripts_.find(word);
  if (script != scripts_.end() && !script->second.empty()) {
    uint32_t value = script->second.front();
    script->second.pop_front();
    return value;
  }
  if (word >= kRxQueues && word < kQueuesEnd) return QueueRead(word, word >= kTxQueues);
  if (IsVf()) {
    if (word == kVfControl) {
      uint32_t value = Peek(word);
      // Bit 3 reads as set for as long as the function is in reset, whatever the stored word says.
      return vfResetActive_ ? value | 0x8 : value;
    }
    if (word == kVfMailboxControl) return 0;
    return Peek(word);
  }
  switch (word) {
    case kIdentity:
      // Bit 2 tells the host whether it may use BAR 4; it follows the configuration, not the
      // stored word.
      return (Peek(word) & ~0x4u) | (config.bar4Allowed ? 0x4u : 0u);
    case kDmaControl: {
      uint32_t value = Peek(word);
      // Bits 7 and 3 show the DMA engine as busy for the configured number of reads.
      if (dmaBusyLeft_ > 0) {
        --dmaBusyLeft_;
        value |= 0x88;
      }
      return value;
    }
    case kDmaControl2:
      return config.switchReady ? Peek(word) | 0x2000 : Peek(word) & ~0x2000u;
    // Here the read that brings the count to 0 already reports success: with a count of 3, two
    // reads show the device in reset and the third shows it out. Counts 0 and 1 both succeed on
    // the first read, and a negative count never does.
    case kResetStatus: {
      if (!resetPending_) return Peek(word) | kOutOfReset;
      if (resetReadsLeft_ < 0) return Peek(word) & ~kOutOfReset;
      if (resetReadsLeft_ > 0) --resetReadsLeft_;
      if (resetReadsLeft_ > 0) return Peek(word) & ~kOutOfReset;
      resetPending_ = false;
      return Peek(word) | kOutOfReset;
    }
    // This word lies inside the 0x18800 range that reads 0 after the switch, so it must be
    // answered here.
    case kAltMode:
      return config.altMode;
    default:
      break;
  }
  if (word >= 0x18800 && word < 0x18870) return 0;  // mailbox control words
  return Peek(word);
}

void SultoDevice::WriteWord(uint32_t word, uint32_t value) {
  if (word >= kRxQueues && word < kQueuesEnd) {
    QueueWrite(word, value, word >= kTxQueues);
    return;
  }
  if (IsVf()) {
    if (word == kVfControl) {
      if ((value & 0x8) != 0) vfResetActive_ = true;
      // Clearing bit 3 ends the reset unless the configuration makes it stick, in which case reads
      // go on showing the bit.
      if ((value & 0x8) == 0 && !config.vfResetStuck) vfResetActive_ = false;
      words_[word] = value;
      return;
    }
    if (word >= kVfMailbox && word < kVfMailbox + 16) {
      unsigned slot = word - kVfMailbox;
      SultoVfMailboxes& boxes = *vfMailboxes;
      ++boxes.vfWrites;
      // The hook may replace the value before it is stored; its first argument is false for a
      // virtual function's write and true for the physical function's.
      if (boxes.tamper) value = boxes.tamper(false, vfIndex, slot, value);
      boxes.mem[vfIndex][slot] = value;
      return;
    }
    words_[word] = value;
    return;
  }
  if (word >= kVfMailboxFirst && word < kSmMailboxFirst) {
    unsigned vf = (word - kVfMailboxFirst) / 16;
    unsigned slot = word % 16;
    SultoVfMailboxes& boxes = *vfMailboxes;
    ++boxes.pfWrites;
    if (boxes.tamper) value = boxes.tamper(true, vf, slot, value);
    boxes.mem[vf][slot] = value;
    return;
  }
  if (word >= kSmMailboxFirst && word < kSmMailboxEnd) {
    switchManager->Write(word - kSmMailboxFirst, value);
    return;
  }
  if (IsFaultStatus(word)) {
    // Only bit 15 can change, and only to 0: 0x8011 with 0x8000 written becomes 0x0011.
    words_[word] = Peek(word) & ~(value & 0x8000);
    return;
  }
  if (word == kIdentity || word == kAltMode) return;
  if (word == kDmaControl) {
    // The reset bit is never stored, so it reads back as 0. Each such write restarts the reset
    // countdown and ends a busy DMA state.
    if ((value & kDataPathReset) != 0) {
      resetPending_ = true;
      resetReadsLeft_ = config.resetReads;
      dmaBusyLeft_ = 0;
      words_[word] = value & ~kDataPathReset;
      return;
    }
    words_[word] = value;
    return;
  }
  if (word >= kPushFirst && word < kPushEnd) {
    words_[word] = value;
    uint32_t index = word - kPushFirst;
    // The fourth word of a descriptor sets it off, so the other three must be written before it.
    // Word 0x4040B has index 0x40B: queue 1, descriptor 2, with its first word at 0x40408.
    if (index % 4 == 3) {
      uint32_t queue = index / 1024;
      uint32_t descriptor = (index % 1024) / 4;
      uint32_t first = word - 3;
      uint32_t dwords[4] = {Peek(first), Peek(first + 1), Peek(first + 2), value};
      traffic->OnPush(queue, descriptor, dwords);
    }
    return;
  }
  words_[word] = value;
}

uint32_t SultoDevice::ReadBar4Word(uint32_t word) {
  switch (word) {
    case kSpiControl:
      // Goes through the controller's own read method, whereas a peek takes the field directly.
      return spi->ReadControl();
    case kSpiReceive:
      return spi->receive;
    case kSpiTransmit:
      return spi->transmit;
    case kSpiHeader:
      return spi->header;
    case kFlashLock:
      // Bit 0 shows the flash lock as held by someone else for the configured number of reads.
      if (lockHeldLeft_ > 0) {
        --lockHeldLeft_;
        return PeekBar4(word) | 1;
      }
      return PeekBar4(word);
    default:
      return PeekBar4(word);
  }
}

void SultoDevice::WriteBar4Word(uint32_t word, uint32_t value) {
  switch (word) {
    case kSpiControl:
      spi->WriteControl(value);
      return;
    case kSpiTransmit:
      spi->transmit = value;
      return;
    // The receive word is read-only to the host, so the write is dropped.
    case kSpiReceive:
      return;
    case kSpiHeader:
      spi->header = value;
      return;
    default:
      bar4Words_[word] = value;
      return;
  }
}

// ---------------------------------------------------------------------------

std::shared_ptr<SultoDevice> AddSultoDevice(EmulatedPlatform& platform,
                                            const SultoDeviceConfig& config) {
  // The settings are read from the device's copy from here on, because the constructor may have
  // filled in the memory base.
  auto device = std::make_shared<SultoDevice>(platform, config);
  // The register blocks belong to the device, so they capture a plain pointer; a shared one would
  // form a cycle and the device would never be freed.
  SultoDevice* self = device.get();
  const SultoDeviceConfig& s = device->config;

  NicFunctionSettings nic;
  nic.address = s.address;
  nic.vendor = s.vendorId;
  nic.device = s.deviceId;
  nic.subsystemVendor = s.subsystemVendor;
  nic.subsystem = s.subsystem;
  nic.revision = s.revision;
  nic.memoryBase = s.memoryBase;
  nic.memorySize = kSultoBar0Bytes;
  nic.ioSize = 0;
  device->function = std::make_shared<SultoFunction>(platform, nic, *device);
  SultoFunction& fn = *device->function;
  device->bar0 = fn.registers;
  device->bar0->Add(
      0, kSultoBar0Bytes,
      std::make_shared<WordBlock>([self](uint32_t w) { return self->ReadWord(w); },
                                  [self](uint32_t w, uint32_t v) { self->WriteWord(w, v); },
                                  [self](uint32_t w) { return self->Peek(w); }),
      "sulto");

  // BAR 2-3: the MSI-X table and pending bits.
  uint64_t msixBase = s.memoryBase + kSultoBar0Bytes;
  // The 0x4 marks a 64-bit memory BAR, whose upper address half goes into the next BAR register.
  fn.SetBar(2, static_cast<uint32_t>(msixBase) | 0x4, kSultoMsixBytes);
  fn.SetBar(3, static_cast<uint32_t>(msixBase >> 32), 0);
  device->msix = std::make_shared<RegisterFile>(platform.clock, kSultoMsixBytes);
  device->msix->Add(0, kSultoMsixBytes, std::make_shared<MemoryBlock>(kSultoMsixBytes), "msix");
  PhysMem(platform)->AddDevice(msixBase, kSultoMsixBytes,
                               std::make_shared<OnBusGate>(device->function, device->msix),
                               "sulto msix " + s.address.Name());

  // BAR 4-5: the switch's global registers (a physical function's only).
  if (!device->IsVf()) {
    uint64_t globalBase = s.memoryBase + kSultoBar4Bytes;
    fn.SetBar(4, static_cast<uint32_t>(globalBase) | 0x4, kSultoBar4Bytes);
    fn.SetBar(5, static_cast<uint32_t>(globalBase >> 32), 0);
    device->bar4 = std::make_shared<RegisterFile>(platform.clock, kSultoBar4Bytes);
    device->bar4->Add(
        0, kSultoBar4Bytes,
        std::make_shared<WordBlock>([self](uint32_t w) { return self->ReadBar4Word(w); },
                                    [self](uint32_t w, uint32_t v) { self->WriteBar4Word(w, v); },
                                    [self](uint32_t w) { return self->PeekBar4(w); }),
        "sulto global");
    PhysMem(platform)->AddDevice(globalBase, kSultoBar4Bytes,
                                 std::make_shared<OnBusGate>(device->function, device->bar4),
                                 "sulto global " + s.address.Name());
  }

  Pci(platform)->Add(device->function);
  // Writing BAR 0 as it stands places its range in the address map.
  fn.ConfigWrite(0x10, fn.Get32(0x10), 4);
  // Drops the placement write, so that the log starts out empty for the host.
  fn.writes.clear();
  // FindSultoDevice builds the same key, so the two must change together.
  platform.SetComponent("sulto " + s.address.Name(), device);
  return device;
}

// Sharing the object, not copying it, lets each side see the other's writes, along with the counts
// and the tamper hook. The mask keeps the index within the 64 mailboxes, so 64 wraps to 0.
void LinkSultoVf(SultoDevice& pf, SultoDevice& vf, unsigned index) {
  vf.vfMailboxes = pf.vfMailboxes;
  vf.vfIndex = index & 63;
}

std::shared_ptr<SultoDevice> FindSultoDevice(EmulatedPlatform& platform, const PciAddress& at) {
  return platform.Component<SultoDevice>("sulto " + at.Name());
}

}  // namespace emu
