/*
 * Builds an emulated Quarn controller and plugs it into the platform: register contents, the hooks
 * that give registers behaviour, the flash window, and the presets and faults that settings can
 * name. A BAR access lands in one of two register blocks; the first passes it to RegisterRead or
 * RegisterWrite, which use a sparse map and then a hook for that offset, if there is one. Resets
 * are modelled by counters that those read hooks run down, so progress depends on how often the
 * driver polls and not on time. AddQuarnAdapter must build the flash and registers before the
 * controller is used, and faults are applied to the finished controller.
 */
#include "emulator/nic/quarn/quarn_model.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/nic/quarn/quarn_boards.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/physical_memory.h"
// The presets take their device ids by the library list's names (data only).
#include "vek/adapters/module5/shared/quarn_device_ids.h"

namespace emu {

using namespace quarn_model;

namespace {

constexpr uint64_t kBarSize = 0x1000000;
constexpr uint32_t kRegisterWindow = 0x400000;

// Cuts a narrow access out of its dword: offset 2 with width 2 on 0x11223344 shifts by 16 and
// gives 0x1122. Width 4 has its own mask because shifting a 32-bit one by 32 is undefined.
uint32_t ReadWidth(uint32_t dword, uint64_t offset, unsigned width) {
  unsigned shift = static_cast<unsigned>(offset & 3) * 8;
  uint32_t mask = width >= 4 ? 0xFFFFFFFFu : ((1u << (width * 8)) - 1);
  return (dword >> shift) & mask;
}

}  // namespace

// The register window: every access goes to the controller's sparse
// registers and their hooks.
class QuarnRegisterBlock : public RegisterBlock {
 public:
  explicit QuarnRegisterBlock(QuarnController& c) : c_(c) {}
  uint32_t Read(uint64_t offset, unsigned width) override {
    // A narrow read runs the read hook once, just as a full one does, so reading one byte of the
    // reset status also uses up one busy read.
    uint32_t dword = c_.RegisterRead(static_cast<uint32_t>(offset & ~3ull));
    return ReadWidth(dword, offset, width);
  }
  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    uint32_t aligned = static_cast<uint32_t>(offset & ~3ull);
    if (width < 4) {
      unsigned shift = static_cast<unsigned>(offset & 3) * 8;
      uint32_t mask = ((1u << (width * 8)) - 1) << shift;
      // The bytes not written come from Reg and not RegisterRead, so the merge triggers no read
      // hook and uses up no poll count. Writing 0xAB with width 1 at offset 1 over 0x11223344
      // stores 0x1122AB44, and the write hook and the log see that whole dword.
      value = (c_.Reg(aligned) & ~mask) | ((value << shift) & mask);
    }
    c_.RegisterWrite(aligned, value);
  }

 private:
  QuarnController& c_;
};

// The flash window: the part's bytes where register 0xBE484 places them.
class QuarnFlashWindow : public RegisterBlock {
 public:
  explicit QuarnFlashWindow(QuarnController& c) : c_(c) {}
  uint32_t Read(uint64_t offset, unsigned width) override {
    uint32_t value = 0;
    // Each byte is placed on its own, lowest address in the lowest bits, so a read that runs over
    // the edge of the window still gets its inside bytes and 0xFF for the rest.
    for (unsigned i = 0; i < width; ++i)
      value |= static_cast<uint32_t>(Byte(offset + i)) << (8 * i);
    return value;
  }
  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    for (unsigned i = 0; i < width; ++i) {
      int64_t at = FlashOffset(offset + i);
      // Bytes outside the window or past the end of the part are dropped without an error.
      if (at >= 0) c_.flash->array.Program(static_cast<uint32_t>(at), (value >> (8 * i)) & 0xFF);
    }
  }

 private:
  // offset counts from the start of the BAR's flash part (BAR + 4 MiB).
  int64_t FlashOffset(uint64_t offset) const {
    // The register is looked up on each access, so a driver that moves, resizes or closes the
    // window sees the effect on the next byte.
    uint32_t window = c_.Reg(kFlashWindow);
    if ((window & 0x8) == 0) return -1;
    uint32_t code = (window >> 6) & 7;
    // Base is relative to BAR + 4 MiB, so 0x400000 means BAR + 8 MiB. Code 6 with bits 5:4 clear
    // gives 4 MiB at base 0; code 7 gives 8 MiB at base 0x400000, which ends exactly at the end of
    // the 16 MiB BAR. There offset 0x400010 is flash byte 0x10.
    uint64_t base = (code == 7 || ((window >> 4) & 3) == 2) ? 0x400000 : 0;
    uint64_t size = 0x10000ull << code;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for an
    // offset below the base.
    if (offset < base || offset - base >= size) return -1;
    uint64_t at = offset - base;
    // The window may be larger than the part; the excess reads as 0xFF through Byte.
    if (at >= c_.flash->array.Size()) return -1;
    return static_cast<int64_t>(at);
  }
  uint8_t Byte(uint64_t offset) const {
    int64_t at = FlashOffset(offset);
    return at < 0 ? 0xFF : c_.flash->array.Read(static_cast<uint32_t>(at));
  }
  QuarnController& c_;
};

// The copy goes through memcpy because a parameter may sit at an unaligned offset. Nothing checks
// the range: with 16 parameter bytes, the caller must keep the offset at 14 or below here and at
// 12 or below for the 32-bit forms.
uint16_t QuarnCommand::P16(unsigned at) {
  uint16_t v;
  memcpy(&v, Params() + at, 2);
  return v;
}
uint32_t QuarnCommand::P32(unsigned at) {
  uint32_t v;
  memcpy(&v, Params() + at, 4);
  return v;
}
void QuarnCommand::Put16(unsigned at, uint16_t v) { memcpy(Params() + at, &v, 2); }
void QuarnCommand::Put32(unsigned at, uint32_t v) { memcpy(Params() + at, &v, 4); }

// The firmware and API versions are copied out of the config, so changing config.fwMajor later
// does not change fwMajor here. The registers are still empty after construction; BuildRegisters
// fills them.
QuarnController::QuarnController(EmulatedPlatform& p, const QuarnControllerConfig& s)
    : platform(p),
      config(s),
      fwMajor(s.fwMajor),
      fwMinor(s.fwMinor),
      apiMajor(s.apiMajor),
      apiMinor(s.apiMinor),
      fwBuild(s.fwBuild) {
  pfQueue.regBase = 0x80000;
  toolsQueue.regBase = 0x80040;
}

// Looks up without inserting, so reading an undefined offset leaves the map as it was.
uint32_t QuarnController::Reg(uint32_t offset) const {
  auto it = regs_.find(offset);
  return it == regs_.end() ? 0 : it->second;
}

void QuarnController::SetReg(uint32_t offset, uint32_t value) { regs_[offset] = value; }

// The hook's result goes to the reader only and is not stored. A hook that wants its change to
// last has to call SetReg itself, as the PF reset hook does.
uint32_t QuarnController::RegisterRead(uint32_t offset) {
  uint32_t held = Reg(offset);
  auto hook = readHooks_.find(offset);
  return hook == readHooks_.end() ? held : hook->second(held);
}

// The value is logged and stored before the hook runs, so a hook finds the new value through Reg,
// gets the old one as an argument, and can still overwrite the register with SetReg.
void QuarnController::RegisterWrite(uint32_t offset, uint32_t value) {
  uint32_t before = Reg(offset);
  registerWrites.emplace_back(offset, value);
  regs_[offset] = value;
  auto hook = writeHooks_.find(offset);
  if (hook != writeHooks_.end()) hook->second(before, value);
}

// Counts only what came through RegisterWrite; values placed with SetReg are not in the log.
// Narrow writes count under their dword-aligned offset.
size_t QuarnController::WritesOf(uint32_t offset) const {
  size_t n = 0;
  for (const auto& w : registerWrites) n += w.first == offset ? 1 : 0;
  return n;
}

size_t QuarnController::CommandsOf(uint16_t opcode) const {
  size_t n = 0;
  for (const AdminQDescriptor& d : commands) n += d.Opcode == opcode ? 1 : 0;
  return n;
}

void QuarnController::SetLink(bool up) {
  config.linkUp = up;
  // Only bit 30 changes, so the speed in bits 29:27 survives a link that goes down and comes back.
  // The registers are one dword per port: port 1 uses 0x1E2424.
  uint32_t status = Reg(kLinkStatus + 4 * config.port) & ~0x40000000u;
  if (up) status |= 0x40000000u;
  SetReg(kLinkStatus + 4 * config.port, status);
  // FirmwareRestart clears this flag, so after a reset link changes post no event until events are
  // enabled again.
  if (linkEvents) {
    AdminQDescriptor event = {};
    event.Opcode = 0x0607;
    event.Flags = 0x0003;
    PostEventToActive(event);
  }
}

// The three kinds run the same restart. A direct FirmwareRestart differs only in that it leaves
// the resets count alone.
void QuarnController::StartReset(uint32_t kind) {
  ++resets;
  resetBusyLeft_ = config.resetBusyReads;
  readyReadsLeft_ = config.firmwareReadyReads;
  (void)kind;
  FirmwareRestart();
}

void QuarnController::FirmwareRestart() {
  // The firmware starts again: its queues are down until the driver
  // programs them anew, events and ownership are gone.
  for (QuarnAqSet* set : {&pfQueue, &toolsQueue}) {
    // The offsets are relative to regBase, so 0x200 clears 0x80200 for the PF and 0x80240 for the
    // tools. SetReg is used so that no write hook takes the clearing for the driver programming
    // its queues, and so that the write log holds driver accesses only.
    for (uint32_t r :
         {0x200u, 0x280u, 0x300u, 0x380u, 0x400u, 0x480u, 0x000u, 0x100u, 0x080u, 0x180u}) {
      SetReg(set->regBase + r, 0);
    }
    // The heads stay where they were until the driver programs the queues
    // again, so that the command being answered still shows done.
    set->pendingEvents.clear();
    set->critical = false;
  }
  nvm.owned = false;
  linkEvents = false;
  resetBusyLeft_ = config.resetBusyReads;
  readyReadsLeft_ = config.firmwareReadyReads;
}

namespace {

// Bits 29:27 of the link status register for the speed the firmware's link
// answer gives (its speed code): the register says what the link runs at
// as the firmware does. The second generation counts its slower links
// there (2.5 and 5 Gb/s at 2 and 3, 10 Gb/s at 4).
uint32_t LinkStatusSpeed(const QuarnControllerConfig& config) {
  const bool second = QuarnGenerationOf(config.deviceId) == QuarnGeneration::kQa04;
  // The two generations reuse the same codes for different speeds: 4 is 20 Gb/s on the first and
  // 10 Gb/s on the second. Whoever decodes the register has to know the generation too.
  switch (config.linkSpeed) {
    case 0x02:  // 100 Mb/s
      return 0;
    case 0x04:  // 1 Gb/s
      return 1;
    case 0x08:  // 10 Gb/s
      return second ? 4 : 2;
    case 0x10:  // 40 Gb/s
      return second ? 7 : 3;
    case 0x20:  // 20 Gb/s
      return second ? 7 : 4;
    default:  // 25 Gb/s and what the register has no code for
      return 7;
  }
}

}  // namespace

// Values go in with SetReg, so none of them shows up in registerWrites. The hooks capture this, so
// the controller must stay at one address for its whole life; they sit in its own maps and go away
// with it.
void QuarnController::BuildRegisters() {
  SetReg(kPort, config.port);
  SetReg(kPfIdAri, 0x10);
  SetReg(kPfId, config.pfId);
  SetReg(kDebugFirmware, config.debugFirmware ? 1 : 0);
  if (config.queuesAllocated) {
    // With the default queues 0 to 63 this is 0x803F0000. Without an allocation the register is
    // left undefined and reads 0, which has the valid bit clear.
    SetReg(kQueueAllocation, 0x80000000u | (config.queueLast << 16) | config.queueFirst);
  }
  SetReg(kCsrStatus, 0x00000004u);
  SetReg(kResetControl, config.graceCode & 0x3F);
  // The default code 6 gives 0x020000C1 and stands for 512 << 6 = 32768 words, the same sum as
  // SrSizeWords. The code is not masked, so it has to stay within 0 to 7 or it would spill past
  // bit 7.
  SetReg(kSrSize, (config.srSizeCode << 5) | 0x02000001u);
  SetReg(kFlashAccess, config.blankNvm ? 0 : 0x40);
  uint16_t id = config.flashId;
  // Swaps the two bytes: 0x1234 is held as 0x3412.
  SetReg(kFlashId, static_cast<uint32_t>((id >> 8) | ((id & 0xFF) << 8)));
  SetReg(kSrControl, 0x80000000u);
  SetReg(kEmpControl, 0x80000000u);
  // The defaults give 0x188: exposed, code 6, bits 5:4 clear, which FlashOffset turns into 4 MiB
  // at BAR + 4 MiB.
  SetReg(kFlashWindow, (config.flashExposed ? 0x8u : 0u) | ((config.windowCode & 7) << 6));
  SetReg(kMaxFrame, 9728u << 16);
  SetReg(kVectors, (64u + config.port) << 2);
  // A 40 Gb/s link that is up reads 0x40000000 | (3 << 27) = 0x58000000 on the first generation.
  SetReg(kLinkStatus + 4 * config.port,
         (config.linkUp ? 0x40000000u : 0) | (LinkStatusSpeed(config) << 27));
  SetReg(kNvmLoadStatus, 0x18);
  for (uint32_t pin : config.ledPins) {
    // Only the listed pins get a value and the others read 0. Pin 22 is the register at 0x88100 +
    // 0x58 = 0x88158.
    SetReg(kGpio + 4 * pin, (config.port & 3) | (1u << 7));
  }
  // MAC types and queue limits of the HMC.
  SetReg(0xC2004, 7);  // transmit context: 128 bytes
  // The context sizes around this line are powers of two (7 for 128, 5 for 32), while this
  // register holds a plain count.
  SetReg(0xC2008, config.maxLanQueues);
  SetReg(0xC200C, 5);  // receive context: 32 bytes
  SetReg(0xC2010, 6);
  SetReg(0xC2014, 0);
  SetReg(0xC2018, 6);
  SetReg(0xC20D0, 0x1000);

  // The timer moves with the virtual clock (microseconds).
  OnRead(kTimer, [this](uint32_t) { return static_cast<uint32_t>(platform.clock.NowNs() / 1000); });
  // With resetBusyReads at 3, three reads show bit 0 set and the fourth shows it clear. 0xFFFFFFFF
  // is never counted down and so means busy for ever. The counter starts at 0, so a fresh
  // controller is idle.
  OnRead(kResetStatus, [this](uint32_t held) {
    if (resetBusyLeft_ == 0) return held & ~3u;
    if (resetBusyLeft_ != 0xFFFFFFFFu) --resetBusyLeft_;
    return held | 1u;
  });
  // The ready count starts to fall only once the busy count is 0, and this hook does not lower the
  // busy count. A driver therefore has to poll the reset status to its end first; with the default
  // of 2, two more reads here show the bits clear and the third shows them set.
  OnRead(kNvmLoadStatus, [this](uint32_t held) {
    if (resetBusyLeft_ != 0) return held & ~0x18u;
    if (readyReadsLeft_ > 0) {
      --readyReadsLeft_;
      return held & ~0x18u;
    }
    return held | 0x18u;
  });
  // Bit 2 wins over the lower bits, so writing 6 runs kind 4. Writing 0 starts nothing.
  OnWrite(kResetTrigger, [this](uint32_t, uint32_t written) {
    if (written & 4) {
      StartReset(4);
    } else if (written & 3) {
      StartReset(written & 3);
    }
  });
  OnWrite(kPfReset, [this](uint32_t, uint32_t written) {
    if ((written & 1) == 0) return;
    if (config.pfResetIsEmpReset) {
      StartReset(4);
      pfResetReads_ = 0xFFFFFFFFu;  // the bit stays: the EMP reset took over
    } else {
      // The first read after this still shows the bit set and the second shows it clear. The
      // firmware is not restarted on this path, so the admin queues stay programmed.
      pfResetReads_ = 2;
    }
  });
  OnRead(kPfReset, [this](uint32_t held) {
    if (pfResetReads_ == 0) return held & ~1u;
    if (pfResetReads_ != 0xFFFFFFFFu) --pfResetReads_;
    if (pfResetReads_ == 0) {
      // The PF's queues and contexts are back to their reset state.
      SetReg(kPfReset, held & ~1u);
      return held & ~1u;
    }
    return held | 1u;
  });
  // Nothing is left to do here: RegisterWrite has already stored the value, and FlashOffset reads
  // it on the next access.
  OnWrite(kFlashWindow, [](uint32_t, uint32_t) {});
}

std::shared_ptr<QuarnController> AddQuarnAdapter(EmulatedPlatform& platform,
                                                 const QuarnControllerConfig& config) {
  auto c = std::make_shared<QuarnController>(platform, config);
  NicFunctionSettings nic;
  nic.address = config.address;
  nic.vendor = VEK_MAKER_PCI_VENDOR_ID;
  nic.device = config.deviceId;
  nic.subsystemVendor =
      config.subsystemVendor != 0 ? config.subsystemVendor : VEK_MAKER_PCI_VENDOR_ID;
  nic.subsystem = config.subsystem;
  nic.revision = config.revision;
  nic.multiFunction = config.multiFunction;
  nic.memorySize = kBarSize;
  nic.ioSize = 0;
  nic.linkSpeed = 3;
  nic.linkWidth = 8;
  // Configuration dword 38 is byte offset 0x98 and dword 39 is 0x9C.
  nic.csrAddressOffset = 38 * 4;
  nic.csrDataOffset = 39 * 4;
  nic.csrEnableMask = 0x80000000u;
  c->function = AddNicFunction(platform, nic);

  // The NVM's byte store is the bit-banged serial part's cell array.
  SpiNorPart part = config.spiPart.empty() ? SpiNorGenericPart(0xEF, 0x40, 0x16, config.flashSize)
                                           : SpiNorPreset(config.spiPart);
  // A named part keeps its other properties but takes the configured size, the same size the built
  // image is given.
  part.size = config.flashSize;
  // The part's cells: the given image, else the built one (the same for
  // every adapter of these settings), else erased; the rest erased.
  if (!config.image.empty()) {
    c->flash = std::make_shared<SpiNorFlash>(platform.clock, part, config.image);
  } else if (!config.blankNvm) {
    QuarnImageConfig image;
    image.size = config.flashSize;
    image.flat = config.flatNvm;
    image.anvm = config.anvm;
    image.mapVersion = config.mapVersion;
    image.secondMapVersion = config.secondMapVersion;
    // Packed as major << 16 | minor, so 6.1 becomes 0x00060001. It comes from the same config
    // fields as the controller's own version, which keeps the image and the running firmware in
    // step.
    image.fwVersion = static_cast<uint32_t>(config.fwMajor) << 16 | config.fwMinor;
    image.deviceId = config.deviceId;
    c->flash = std::make_shared<SpiNorFlash>(platform.clock, part, *BuiltQuarnImage(image));
  } else {
    c->flash = std::make_shared<SpiNorFlash>(platform.clock, part);
  }

  // An offset has one hook per direction, and a later OnRead or OnWrite replaces the earlier one.
  // The order of this call and the install calls below therefore decides whose hook stays.
  c->BuildRegisters();
  RegisterFile& file = *c->function->registers;
  // Both blocks hold a plain reference to the controller. The controller owns the function that
  // leads to these registers, so a shared pointer back to it would form a cycle that is never
  // freed.
  file.Add(0, kRegisterWindow, std::make_shared<QuarnRegisterBlock>(*c), "quarn-registers");
  file.Add(kRegisterWindow, kBarSize - kRegisterWindow, std::make_shared<QuarnFlashWindow>(*c),
           "quarn-flash-window");
  QuarnInstallAdminQueue(*c);
  QuarnInstallCommands(*c);
  QuarnInstallNvm(*c);
  QuarnInstallFlashRoads(*c);
  QuarnInstallTraffic(*c);
  if (config.toolsQueueElsewhere) {
    // Set directly after the install steps, so no hook runs and the tools queue merely looks
    // programmed. FirmwareRestart zeroes all three registers, so a reset ends this state.
    c->SetReg(0x80040, 0x1000);
    c->SetReg(0x80140, 0);
    c->SetReg(0x80240, 0x80000000u | 32);
  }
  // FindQuarnController builds the same key from the address; the two spellings must change
  // together.
  platform.SetComponent("quarn " + config.address.Name(), c);
  return c;
}

// Turns a physical address into an offset in the helper driver's pool: with the pool at 0x1000000,
// address 0x1000040 is offset 0x40. Returns false and leaves the output untouched if there is no
// pool, the address lies below it, or the pool has no such range. The test against poolBase also
// keeps the unsigned subtraction from wrapping.
bool QuarnDmaRead(EmulatedPlatform& p, uint64_t physical, void* out, size_t length) {
  // Off the bus: all ones, and nothing written.
  if (p.clock.ActorStopped()) {
    memset(out, 0xFF, length);
    return true;
  }
  std::shared_ptr<HelperDriverModel> driver = HelperDriverModel::Of(p);
  if (!driver->pool || physical < driver->poolBase) return false;
  uint8_t* bytes = driver->pool->At(physical - driver->poolBase, length);
  if (bytes == nullptr) return false;
  memcpy(out, bytes, length);
  return true;
}

bool QuarnDmaWrite(EmulatedPlatform& p, uint64_t physical, const void* data, size_t length) {
  // Once the actor has stopped, the write is dropped but still reported as done, to match the read
  // side.
  if (p.clock.ActorStopped()) return true;
  std::shared_ptr<HelperDriverModel> driver = HelperDriverModel::Of(p);
  if (!driver->pool || physical < driver->poolBase) return false;
  uint8_t* bytes = driver->pool->At(physical - driver->poolBase, length);
  if (bytes == nullptr) return false;
  memcpy(bytes, data, length);
  return true;
}

/* ------------------------------------------------------------------------ */
/* Presets                                                                  */
/* ------------------------------------------------------------------------ */

namespace {

// A preset sets only the fields in which it differs from the config's defaults. Applied to a
// config that was changed before, it leaves those other changes in place.
struct Preset {
  const char* name;
  const char* description;
  std::function<void(QuarnControllerConfig&)> apply;
};

const std::vector<Preset>& PresetTable() {
  static const std::vector<Preset> table = {
      {"qa01", "0x1572 structured NVM, firmware 6.1, API 1.5", [](QuarnControllerConfig&) {}},
      {"qa01-fw5", "0x1572 structured NVM, firmware 5.5",
       [](QuarnControllerConfig& s) {
         s.fwMajor = 5;
         s.fwMinor = 5;
       }},
      {"qa01-api13", "0x1572 with an AQ API 1.3 firmware",
       [](QuarnControllerConfig& s) { s.apiMinor = 3; }},
      {"qa01-api20", "0x1572 with an AQ API 2.0 firmware",
       [](QuarnControllerConfig& s) {
         s.apiMajor = 2;
         s.apiMinor = 0;
       }},
      {"anvm", "0x1583 with adaptive NVM",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA01_1583;
         s.anvm = true;
       }},
      {"qa08", "0x158A with the qa08 PHY",
       [](QuarnControllerConfig& s) { s.deviceId = QUARN_DEV_QA01_158A; }},
      {"qa07", "0x1589 with the qa07 copper PHY",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA01_1589;
         s.mediaType = 2;
         s.phyType = 0x11;
       }},
      {"second", "0x37D2 second generation: flat NVM, adaptive NVM, external PHY flash",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA04_37D2;
         s.flatNvm = true;
         s.anvm = true;
         // The window code stays at its default 6, so the mapped window shows only the first 4 MiB
         // of these 8 MiB until 0xBE484 is given code 7. The same holds for the other presets of
         // this size.
         s.flashSize = 0x800000;
         s.fwMajor = 3;
         s.fwMinor = 33;
       }},
      {"second-37d1", "0x37D1 second generation",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA04_37D1;
         s.flashSize = 0x800000;
         s.fwMajor = 3;
         s.fwMinor = 33;
       }},
      {"second-37d3", "0x37D3 second generation with the retimer EEPROM",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA04_37D3;
         s.flashSize = 0x800000;
       }},
      {"qa05", "0x374C chipset-integrated (SoC) with the SPI controller",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA04_374C;
         s.flashSize = 0x800000;
       }},
      {"no-link-management", "0xF0A2 without link management (long admin-queue time-out)",
       [](QuarnControllerConfig& s) { s.deviceId = QUARN_DEV_QA04_F0A2; }},
      {"npar", "0x1587 in partitioned mode with the alternate-RAM record open",
       [](QuarnControllerConfig& s) {
         s.deviceId = QUARN_DEV_QA01_1587;
         s.npar = true;
         s.partitionRecord = true;
         s.altRamOpen = true;
       }},
      {"blank", "0x1572 with a blank NVM", [](QuarnControllerConfig& s) { s.blankNvm = true; }},
      {"debug-firmware", "0x1572 running a debug firmware",
       [](QuarnControllerConfig& s) { s.debugFirmware = true; }},
      {"no-queues", "0x1572 whose PF has no queues",
       [](QuarnControllerConfig& s) { s.queuesAllocated = false; }},
  };
  return table;
}

}  // namespace

// The name must match exactly. For an unknown name the config is left as it was.
bool QuarnPreset(const std::string& name, QuarnControllerConfig* config) {
  for (const Preset& p : PresetTable()) {
    if (name == p.name) {
      p.apply(*config);
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> QuarnPresets() {
  std::vector<std::pair<std::string, std::string>> list;
  for (const Preset& p : PresetTable()) list.emplace_back(p.name, p.description);
  return list;
}

namespace {

// The faults "nic.quarn_fault" names, on a built controller.
const NicFaultRow<QuarnController> kQuarnFaults[] = {
    {{"admin-silent", "admin commands are never written back", true},
     [](QuarnController& c, uint32_t after) {
       QuarnCommandFault fault;
       fault.noCompletion = true;
       // The fault lets the first commands through: 5 spares five, and from the sixth on every
       // opcode is hit, since opcode and count keep their defaults. The clamp is needed because
       // skip is a signed int and a larger value could turn negative.
       fault.skip = static_cast<int>(std::min<uint32_t>(after, INT32_MAX));
       c.faults.push_back(fault);
     }},
    {{"admin-critical", "the admin send queue reports a critical error", true},
     [](QuarnController& c, uint32_t after) {
       QuarnCommandFault fault;
       fault.critical = true;
       fault.skip = static_cast<int>(std::min<uint32_t>(after, INT32_MAX));
       c.faults.push_back(fault);
     }},
    {{"reset-busy", "a reset stays busy for ever", false},
     [](QuarnController& c, uint32_t) { c.config.resetBusyReads = 0xFFFFFFFFu; }},
    {{"queue-never-starts", "a test queue's status never follows its enable", false},
     [](QuarnController& c, uint32_t) { c.config.queueNeverStarts = true; }},
    {{"transmit", "the transmit engine takes no descriptors", false},
     [](QuarnController& c, uint32_t) { c.config.txPaused = true; }},
};

}  // namespace

// The helper settings belong to the scenario because QuarnDmaRead and QuarnDmaWrite fail without
// the driver's pool.
void AppendQuarnScenarios(std::vector<Scenario>* scenarios) {
  scenarios->push_back(
      {"quarn",
       "Quarn forty-gigabit controller at 00:07.0: qa01 0x1572, and the helper driver its admin "
       "queue needs",
       {{"nic.quarn", "qa01@00:07.0"}, {"helper.installed", "1"}, {"helper.loaded", "1"}}});
}

// Parsing, applying and the help text all draw on kQuarnFaults, so a new row there is enough to
// add a fault.
bool ParseQuarnFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kQuarnFaults), faults, why);
}

void ApplyQuarnFaults(const std::vector<NicFault>& faults, QuarnController& controller) {
  // Changing the config of a finished controller works for the reset fault because resetBusyReads
  // is read when a reset starts and not while building.
  ApplyNicFaults(kQuarnFaults, faults, &controller);
}

std::string QuarnFaultHelp() { return NicFaultHelp("Quarn", NicFaultKinds(kQuarnFaults)); }

bool ParseQuarnList(const std::string& text, std::vector<QuarnControllerConfig>* configs,
                    std::string* error) {
  // The port and the PF follow the function; a preset has no place of its
  // own.
  return ParsePresetList<QuarnControllerConfig>(
      text, "nic.quarn", QuarnPreset, configs, error,
      [](QuarnControllerConfig* config) {
        // Function 5 becomes port 1 and PF 5. This overwrites whatever port and PF the config
        // held.
        config->port = static_cast<uint8_t>(config->address.function & 3);
        config->pfId = static_cast<uint8_t>(config->address.function & 7);
      },
      true);
}

void BuildQuarnAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<QuarnControllerConfig> configs;
  // The settings were checked when they were set.
  if (!ParseQuarnList(settings.Get("nic.quarn"), &configs, nullptr)) return;
  std::vector<NicFault> faults;
  // Faults are parsed before the first adapter is added, so a bad fault setting leaves the
  // platform with none of these controllers instead of some without their faults.
  if (!ParseQuarnFaults(settings.Get("nic.quarn_fault"), &faults, nullptr)) return;
  for (const QuarnControllerConfig& config : configs) {
    ApplyQuarnFaults(faults, *AddQuarnAdapter(platform, config));
  }
}

std::shared_ptr<QuarnController> FindQuarnController(EmulatedPlatform& platform,
                                                     const PciAddress& at) {
  return platform.Component<QuarnController>("quarn " + at.Name());
}

}  // namespace emu
