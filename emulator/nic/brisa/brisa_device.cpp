// The Brisa controller's registers, resets, SPI engine and flash window.

#include "emulator/nic/brisa/brisa_device.h"

#include <string.h>

#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "vek.h"

namespace emu {

namespace {

// The controller's register offsets.
constexpr uint32_t kPfFuncRid = 0x9E880;
constexpr uint32_t kSpiReadable = 0x75750;
constexpr uint32_t kFlashExposure = 0x9DE74;
constexpr uint32_t kResetTrigger = 0xB8190;
constexpr uint32_t kResetDone = 0xB6008;
constexpr uint32_t kResetDelay = 0xB8180;
constexpr uint32_t kResetStatus = 0xB8188;
constexpr uint32_t kPfReset = 0x91000;
constexpr uint32_t kGlobalStatus = 0xB612C;
constexpr uint32_t kFlashStatus = 0xB6100;
constexpr uint32_t kFlashAccess = 0xB6108;
constexpr uint32_t kTxQueueAlloc = 0x1CC580;
constexpr uint32_t kRxQueueAlloc = 0x1CC500;
constexpr uint32_t kLanPort = 0x1CC400;
constexpr uint32_t kFlashPost = 0xB8214;
constexpr uint32_t kSpiCommandReg = 0xB7020;
constexpr uint32_t kSpiResultReg = 0xB7024;
constexpr uint32_t kSpiOperation = 0xB70F4;
constexpr uint32_t kSpiAddress = 0xB70F8;
constexpr uint32_t kSpiCount = 0xB70FC;
constexpr uint32_t kSpiWriteData = 0xB7100;
constexpr uint32_t kSpiReadData = 0xB7300;
constexpr uint32_t kRxQueueControl = 0x120000;
constexpr uint32_t kRxTail = 0x290000;
constexpr uint32_t kTxTail = 0x2C0000;
constexpr uint32_t kTxHead = 0xE0000;
constexpr uint32_t kTxEnable = 0xBC82C;
// Length of each per-queue register array in dwords: 2048 * 4 bytes is 0x2000, so the array at
// 0x120000 ends at 0x121FFF.
constexpr uint32_t kQueues = 2048;

// Matches dword-aligned offsets only, and writes *queue only on a match. With base 0x2C0000,
// offset 0x2C0008 is queue 2, while 0x2C0009 and 0x2C2000 are refused.
bool InQueueRange(uint32_t offset, uint32_t base, uint32_t* queue) {
  if (offset < base || offset >= base + 4 * kQueues || (offset & 3) != 0) return false;
  *queue = (offset - base) / 4;
  return true;
}

// The control queues' register blocks: types 1, 2 and 5 to 9.
QueuePairRegisters Pair(const char* name, uint32_t sbal, uint32_t sbah, uint32_t slen,
                        uint32_t shead, uint32_t stail, uint32_t rbal, uint32_t rbah, uint32_t rlen,
                        uint32_t rhead, uint32_t rtail) {
  QueuePairRegisters pair;
  pair.name = name;
  // The five send offsets come first, then the five receive offsets. All are plain uint32_t, so
  // the compiler will not notice two swapped arguments.
  pair.send = {sbal, sbah, slen, shead, stail};
  pair.receive = {rbal, rbah, rlen, rhead, rtail};
  return pair;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Blocks of the register file                                              */
/* ------------------------------------------------------------------------ */

uint32_t BrisaRegisters::Read(uint64_t offset, unsigned width) {
  // A narrow read still performs one full dword read, with its side effects: a byte read of the
  // SPI data register takes a whole dword from the FIFO. The wanted bytes are then cut out; width
  // 2 at offset 2 shifts by 16 and masks with 0xFFFF.
  uint32_t dword = device_.ReadRegister(static_cast<uint32_t>(offset & ~3ull));
  unsigned shift = 8 * (offset & 3);
  uint64_t mask = width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1;
  return static_cast<uint32_t>((dword >> shift) & mask);
}

void BrisaRegisters::Write(uint64_t offset, uint32_t value, unsigned width) {
  uint32_t at = static_cast<uint32_t>(offset & ~3ull);
  if (width >= 4) {
    device_.WriteRegister(at, value);
    return;
  }
  unsigned shift = 8 * (offset & 3);
  uint32_t mask = ((1u << (8 * width)) - 1) << shift;
  // The untouched bytes come from Peek, not ReadRegister, so the merge uses up no poll count and
  // no FIFO entry. A byte 0xAB at offset 1 has mask 0xFF00 and replaces bits 8-15 only.
  device_.WriteRegister(at, (device_.Peek(at) & ~mask) | ((value << shift) & mask));
}

uint32_t BrisaFlashView::Read(uint64_t offset, unsigned width) {
  // A hidden flash reads as all ones, and so do bytes past its end, just like erased flash.
  // Callers cannot tell these cases apart by the value alone.
  if (!device_.config.flashExposed) return 0xFFFFFFFFu;
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    uint8_t byte = at < device_.config.flash.size() ? device_.config.flash[at] : 0xFF;
    value |= uint32_t{byte} << (8 * i);
  }
  return value;
}

// Writes through the window are dropped; the contents change through the erase and program
// commands in SpiCommand.
void BrisaFlashView::Write(uint64_t, uint32_t, unsigned) {}

/* ------------------------------------------------------------------------ */
/* The device                                                               */
/* ------------------------------------------------------------------------ */

BrisaDevice::BrisaDevice(EmulatedPlatform& p, const BrisaConfig& s)
    : config(s), platform(p), queues(p, 32) {
  queues.AddQueuePair(Pair("admin", 0x80000, 0x80100, 0x80200, 0x80300, 0x80400, 0x80080, 0x80180,
                           0x80280, 0x80380, 0x80480));
  queues.AddQueuePair(Pair("mailbox", 0x22E100, 0x22E180, 0x22E200, 0x22E280, 0x22E300, 0x22E380,
                           0x22E400, 0x22E480, 0x22E500, 0x22E580));
  queues.AddQueuePair(Pair("type5", 0x22FC00, 0x22FC80, 0x22FD00, 0x22FD80, 0x22FE00, 0x22FE80,
                           0x22FF00, 0x22FF80, 0x230000, 0x230080));
  queues.AddQueuePair(Pair("type6", 0x80044, 0x80144, 0x80244, 0x80344, 0x80444, 0x800C4, 0x801C4,
                           0x802C4, 0x803C4, 0x804C4));
  queues.AddQueuePair(Pair("type7", 0x80048, 0x80148, 0x80248, 0x80348, 0x80448, 0x800C8, 0x801C8,
                           0x802C8, 0x803C8, 0x804C8));
  queues.AddQueuePair(Pair("type8", 0x2300C0, 0x2300C4, 0x2300C8, 0x2300CC, 0x2300D0, 0x2300D4,
                           0x2300D8, 0x2300DC, 0x2300E0, 0x2300E4));
  queues.AddQueuePair(Pair("type9", 0x22E638, 0x22E63C, 0x22E640, 0x22E644, 0x22E648, 0x22E64C,
                           0x22E650, 0x22E654, 0x22E658, 0x22E65C));
  // The callbacks capture this, so the device must stay at the address where it was constructed.
  queues.onSendTail = [this](size_t queue) {
    if (queue == kAdminQueue) {
      OnAdminTail();
    } else {
      OnOtherTail(queue);
    }
  };
  queues.onReceiveTail = [this](size_t queue) { OnReceiveTail(queue); };
  // Filled once here; DeviceReset does not refill these counters.
  for (int i = 0; i < 5; ++i) busyLeft_[i] = config.busyTimes;
  if (config.flash.empty()) config.flash = BuildBrisaNvmImage();
}

// The stored value without the side effects and computed bits of ReadRegister. A register never
// written gives 0, and looking does not create an entry.
uint32_t BrisaDevice::Peek(uint32_t offset) const {
  auto it = regs_.find(offset);
  return it != regs_.end() ? it->second : 0;
}

// Stores without the effects of WriteRegister: no reset, SPI command or doorbell follows.
// Registers that ReadRegister computes entirely, such as kResetDone, do not show a poked value.
void BrisaDevice::Poke(uint32_t offset, uint32_t value) { regs_[offset] = value; }

uint16_t BrisaDevice::FlashWord(uint32_t byteOffset) const {
  // The sum is taken in 64 bits so that an offset near 0xFFFFFFFF cannot wrap and pass the check.
  // Out of range reads as 0xFFFF, like erased flash.
  if (uint64_t{byteOffset} + 2 > config.flash.size()) return 0xFFFF;
  return static_cast<uint16_t>(config.flash[byteOffset] | (config.flash[byteOffset + 1] << 8));
}

bool BrisaDevice::ModuleRange(uint8_t typeId, uint32_t* start, uint32_t* size) const {
  uint32_t flash = static_cast<uint32_t>(config.flash.size());
  if (typeId == 0) {
    *start = 0;
    *size = flash;
    return true;
  }
  if (typeId != 0x42 && typeId != 0x44) return false;
  // Bits 6-7 of a bank's first word equal to 01 mark it valid. Without that mark in the first bank
  // the second is used, whose own mark is not checked here.
  uint32_t bank = (FlashWord(0) & 0xC0) == 0x40 ? 0 : kBrisaBankOffset;
  // The type id is a word index into the bank, hence the factor 2: type 0x42 has its pointer at
  // byte 0x84 and its length at byte 0x86.
  uint16_t pointer = FlashWord(bank + 2u * typeId);
  uint16_t units = FlashWord(bank + 2u * (typeId + 1));
  // Bit 15 says that the pointer counts 4 KiB units, so 0x8010 with length 0x20 gives start
  // 0x10000 and size 0x20000. Erased flash also has bit 15 set and needs the second test.
  if ((pointer & 0x8000) == 0 || pointer == 0xFFFF) return false;
  *start = uint32_t{pointer & 0x7FFFu} * 4096;
  *size = uint32_t{units} * 4096;
  // The outputs are already written when this fails, so callers must go by the return value. A
  // module that starts inside the flash but runs past its end is shortened instead.
  if (*start >= flash) return false;
  if (*start + *size > flash) *size = flash - *start;
  return true;
}

void BrisaDevice::DeviceReset() {
  // What still ran when the reset came is kept for the tests: a release
  // must have stopped its control queues before; test-traffic queues are
  // stopped by the reset itself, before their memory is given back.
  uint32_t running = 0;
  // The counting has to come before queues.Reset() and the clearing of the maps, which wipe what
  // is counted. A control queue counts as running while its send ring has a nonzero size.
  for (size_t q = 0; q < queues.QueueCount(); ++q) {
    if (queues.Entries(q, DescriptorQueueEngine::kSend) != 0) ++running;
  }
  runningAtLastReset = running;
  uint32_t traffic = 0;
  for (const auto& [queue, tx] : txQueues) traffic += tx.armed ? 1 : 0;
  for (const auto& [queue, rx] : rxQueues) traffic += rx.enabled ? 1 : 0;
  trafficAtLastReset = traffic;
  ++resets;
  queues.Reset();
  txQueues.clear();
  rxQueues.clear();
  // A reset drops every hold on the NVM and the shared resources. The flash itself lives in config
  // and keeps its contents.
  nvmHeld = false;
  for (bool& held : resourceHeld) held = false;
  spiReadFifo_.clear();
  spiWriteFifo_.clear();
  spiResult_ = 0;
  regs_.clear();
}

// The control queues get the first look at an offset, then the special registers, then the
// per-queue arrays; the rest is plain storage. Several reads count down or consume state, so code
// that only wants to look should use Peek.
uint32_t BrisaDevice::ReadRegister(uint32_t offset) {
  uint32_t value = 0;
  if (queues.Read(offset, &value)) return value;
  uint32_t queue = 0;
  switch (offset) {
    case kPfFuncRid:
      return config.pfNumber & 7;
    case kSpiReadable:
      return (Peek(offset) & ~1u) | (config.spiReadable ? 1 : 0);
    case kFlashExposure:
      return (Peek(offset) & ~8u) | (config.flashExposed ? 8 : 0);
    case kResetDone:
      // Progress is made by polling, not by time: with resetDonePolls at 2, two reads after the
      // trigger give 0 and the third gives 0x7FF.
      if (resetPending_) {
        if (config.resetNeverDone) return 0;
        if (resetPollsLeft_ > 0) {
          --resetPollsLeft_;
          return 0;
        }
        resetPending_ = false;
      }
      return 0x7FF;
    case kResetDelay:
      return config.resetDelay & 0x3F;
    case kResetStatus:
      return config.resetStatus;
    case kPfReset: {
      uint32_t held = Peek(offset);
      // Bit 0 clears itself after pfResetPolls reads that still show it set. The cleared value is
      // stored too, so later reads stay clear.
      if ((held & 1) == 0) return held;
      if (config.pfResetStuck) return held;
      if (pfResetLeft_ > 0) {
        --pfResetLeft_;
        return held;
      }
      regs_[offset] = held & ~1u;
      return held & ~1u;
    }
    case kGlobalStatus:
    case kFlashPost:
      return 0;
    case kFlashStatus: {
      bool bank1 = (FlashWord(kBrisaBankOffset) & 0xC0) == 0x40;
      // The size code goes to bits 5-7 and the second bank's valid mark to bit 8. Code 6 with that
      // bank valid reads as 0x020001C1.
      return 1u | ((config.srSizeCode & 7) << 5) | (bank1 ? 0x100u : 0) | (1u << 25);
    }
    case kFlashAccess:
      return config.blank ? 0 : 0x40;
    case kTxQueueAlloc:
      return config.txQueueAlloc;
    case kRxQueueAlloc:
      return config.rxQueueAlloc;
    case kLanPort:
      return config.lanPort & 7;
    case kSpiCommandReg:
      // The count includes the command just started, so with spiStuckAfter at 3 the fourth command
      // stays busy for good.
      if (config.spiStuck || spiCommandsStarted > config.spiStuckAfter) {
        return 0x80000000u | Peek(offset);
      }
      // SpiCommand has finished its work by now; the busy bit only delays when the caller learns
      // of it.
      if (spiBusyLeft > 0) {
        --spiBusyLeft;
        return 0x80000000u | Peek(offset);
      }
      return Peek(offset) & ~0x80000000u;
    case kSpiResultReg:
      return spiResult_;
    case kSpiReadData: {
      // Each read removes one dword, so a caller reads this same offset repeatedly to drain the
      // data. An empty FIFO gives all ones.
      if (spiReadFifo_.empty()) return 0xFFFFFFFFu;
      uint32_t dword = spiReadFifo_.front();
      spiReadFifo_.pop_front();
      return dword;
    }
    default:
      break;
  }
  if (InQueueRange(offset, kRxQueueControl, &queue)) {
    RxQueue& rx = rxQueues[queue];
    bool requested = (Peek(offset) & 1) != 0;
    // Bit 0 is the request and bit 2 the actual state, which follows only when this register is
    // read. With rxEnablePolls at 2, two reads after the request show the old state and the third
    // shows the new one.
    if (requested != rx.enabled && !config.rxEnableNever) {
      if (rx.enablePollsLeft > 0) {
        --rx.enablePollsLeft;
      } else {
        rx.enabled = requested;
        if (requested) rx.head = 0;
      }
    }
    return (Peek(offset) & ~4u) | (rx.enabled ? 4u : 0);
  }
  if (InQueueRange(offset, kTxHead, &queue)) {
    auto it = txQueues.find(queue);
    return it != txQueues.end() ? it->second.head : 0;
  }
  return Peek(offset);
}

void BrisaDevice::WriteRegister(uint32_t offset, uint32_t value) {
  if (queues.Write(offset, value)) return;
  uint32_t queue = 0;
  switch (offset) {
    case kPfFuncRid:
    case kFlashAccess:
    case kFlashStatus:
      return;
    case kResetTrigger:
      regs_[offset] = value;
      if ((value & 7) != 0) {
        // DeviceReset clears regs_, including the trigger value stored just above, so the trigger
        // reads 0 afterwards.
        DeviceReset();
        resetPollsLeft_ = config.resetDonePolls;
        resetPending_ = true;
      }
      return;
    case kPfReset:
      regs_[offset] = value;
      if ((value & 1) != 0) pfResetLeft_ = config.pfResetPolls;
      return;
    case kSpiCommandReg:
      // Bit 31 is not stored, which leaves ReadRegister alone to decide whether the engine looks
      // busy. Operation, address and count must be written before this register, because the
      // command runs at once.
      regs_[offset] = value & ~0x80000000u;
      SpiCommand(value);
      return;
    case kSpiWriteData:
      spiWriteFifo_.push_back(value);
      return;
    case kTxEnable:
      regs_[offset] = config.txEnableSticks ? (value & 1) : 0;
      return;
    default:
      break;
  }
  if (InQueueRange(offset, kRxQueueControl, &queue)) {
    RxQueue& rx = rxQueues[queue];
    // The delay restarts only when the request differs from the current state. Bit 2 is masked
    // from the stored value, so a write cannot fake the state.
    if (((value & 1) != 0) != rx.enabled) rx.enablePollsLeft = config.rxEnablePolls;
    regs_[offset] = value & ~4u;
    return;
  }
  if (InQueueRange(offset, kTxHead, &queue)) {
    txQueues[queue].head = value;
    return;
  }
  // Stored before the doorbell, so Peek already gives the new tail while TransmitDoorbell runs.
  regs_[offset] = value;
  if (InQueueRange(offset, kTxTail, &queue)) TransmitDoorbell(queue, value);
  (void)kRxTail;
}

/* ------------------------------------------------------------------------ */
/* The SPI engine                                                           */
/* ------------------------------------------------------------------------ */

void BrisaDevice::SpiCommand(uint32_t value) {
  uint32_t operation = Peek(kSpiOperation);
  uint32_t address = Peek(kSpiAddress);
  uint32_t count = Peek(kSpiCount);
  uint32_t size = static_cast<uint32_t>(config.flash.size());
  // Each command starts with a clean result. Bit 31 reports a bad address or a forced error, bit
  // 30 a length that does not match.
  spiResult_ = 0;
  spiBusyLeft = config.spiBusyPolls;
  if ((value & 0x80000000u) != 0) ++spiCommandsStarted;
  // A sector that refuses to change: its erases and writes end with the
  // error bit and leave it as it was.
  bool changes =
      (value & 0xC0000000u) == 0xC0000000u && (operation == 0x41000 || operation == 0x21000);
  // The sector is the address divided by 4096, so 0x5123 lies in sector 5; 0xFFFFFFFF selects
  // none. The attempt is still counted, and the queued write data is discarded.
  if (changes && config.spiFailSector != 0xFFFFFFFFu && address / 4096 == config.spiFailSector) {
    ++spiCommands[operation == 0x41000 ? 0 : 1];
    spiWriteFifo_.clear();
    spiResult_ = 0x80000000u;
    return;
  }
  if ((value & 0xC0000000u) == 0xC0000000u && operation == 0x41000) {
    ++spiCommands[0];
    if (address >= size) {
      spiResult_ = 0x80000000u;
    } else {
      // The address is rounded down: 0x12345 erases 0x12000 to 0x12FFF. The loop also stops at the
      // flash's end, in case its size is no multiple of 4 KiB.
      uint32_t sector = address & ~0xFFFu;
      for (uint32_t i = 0; i < 4096 && sector + i < size; ++i) config.flash[sector + i] = 0xFF;
    }
  } else if ((value & 0xC0000000u) == 0xC0000000u && operation == 0x21000) {
    ++spiCommands[1];
    // The queued dwords must make up exactly count bytes: 256 bytes need 64 writes to the data
    // register.
    if (spiWriteFifo_.size() * 4 != count) {
      spiResult_ = 0x40000000u;
    } else if (uint64_t{address} + count > size) {
      spiResult_ = 0x80000000u;
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = static_cast<uint8_t>(spiWriteFifo_[i / 4] >> (8 * (i % 4)));
        // For example 0xF0 programmed with 0x3C leaves 0x30, so a sector must be erased before
        // arbitrary new data can be written.
        config.flash[address + i] &= byte;  // programming only clears bits
      }
    }
    // Emptied after a failure too, so a retry has to queue its data again.
    spiWriteFifo_.clear();
  } else if ((value & 0x80000000u) != 0 && operation == 0x11000) {
    ++spiCommands[2];
    // Drops what an earlier read left undrained, which would otherwise come out ahead of the new
    // data.
    spiReadFifo_.clear();
    // Bits 8-15 of the command hold the length in dwords and must agree with the count register:
    // 64 there goes with 256 bytes. One read can thus fetch at most 1020 bytes.
    uint32_t dwords = (value >> 8) & 0xFF;
    if (dwords * 4 != count) {
      spiResult_ = 0x40000000u;
    } else if (uint64_t{address} + count > size) {
      // Reads beyond the part fail: that is how its size is found.
      spiResult_ = 0x80000000u;
    } else {
      for (uint32_t i = 0; i < dwords; ++i) {
        uint32_t dword = 0;
        // memcpy because the flash address need not be a multiple of 4.
        memcpy(&dword, &config.flash[address + 4 * i], 4);
        spiReadFifo_.push_back(dword);
      }
    }
  }
  // The forced errors are added after the command has run, so flash may have changed and read data
  // may be queued although an error is reported.
  if (config.spiError) spiResult_ |= 0x80000000u;
  if (config.spiSizeMismatch) spiResult_ |= 0x40000000u;
}

/* ------------------------------------------------------------------------ */
/* Placing the device                                                       */
/* ------------------------------------------------------------------------ */

std::shared_ptr<BrisaDevice> AddBrisaDevice(EmulatedPlatform& platform, const BrisaConfig& config) {
  auto device = std::make_shared<BrisaDevice>(platform, config);
  NicFunctionSettings nic;
  nic.address = config.address;
  // A vendor id of 0 in the configuration selects the default; the subsystem vendor is not
  // configurable here.
  nic.vendor = config.vendorId != 0 ? config.vendorId : VEK_MAKER_PCI_VENDOR_ID;
  nic.device = config.deviceId;
  nic.subsystemVendor = VEK_MAKER_PCI_VENDOR_ID;
  nic.subsystem = config.subsystem;
  nic.revision = config.revision;
  nic.memorySize = kBrisaBarSize;
  nic.ioSize = 0;
  device->function = AddNicFunction(platform, nic);
  RegisterFile& file = *device->function->registers;
  // The handlers are given the device itself, not a shared pointer to it, so it must outlive the
  // register file.
  file.Add(0, kBrisaRegisterWindow, std::make_shared<BrisaRegisters>(*device), "brisa-registers");
  file.Add(kBrisaFlashWindow, kBrisaFlashWindow, std::make_shared<BrisaFlashView>(*device),
           "brisa-flash-window");
  platform.SetComponent("brisa " + config.address.Name(), device);
  return device;
}

std::shared_ptr<BrisaDevice> FindBrisaDevice(EmulatedPlatform& platform, const PciAddress& at) {
  // The key must be built exactly as in AddBrisaDevice, the prefix with its space included.
  return platform.Component<BrisaDevice>("brisa " + at.Name());
}

}  // namespace emu
