#include "emulator/platform/spi_controller.h"

#include <string.h>

#include <algorithm>
#include <sstream>

#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// Register offsets of the controller window.
constexpr uint32_t kHsfsts = 0x04;
constexpr uint32_t kFaddr = 0x08;
constexpr uint32_t kFdata = 0x10;
constexpr uint32_t kFracc = 0x50;
constexpr uint32_t kFreg0 = 0x54;
constexpr uint32_t kProtectedRange0 = 0x84;
constexpr uint32_t kPrefixOpcodes = 0xA4;
constexpr uint32_t kOpMenu = 0xA8;
constexpr uint32_t kLowerVscc = 0xC4;
constexpr uint32_t kUpperVscc = 0xC8;
constexpr uint32_t kUpperFreg = 0xE0;  // FREG12..15

constexpr uint32_t kFdone = 1u << 0;
constexpr uint32_t kFcerr = 1u << 1;
constexpr uint32_t kAel = 1u << 2;
constexpr uint32_t kScip = 1u << 5;
constexpr uint32_t kSaf = 1u << 7;
constexpr uint32_t kNoOverride = 1u << 13;
constexpr uint32_t kFdv = 1u << 14;
constexpr uint32_t kFlockdn = 1u << 15;

constexpr uint32_t kAbsentRegion = 0x7FFF;

struct Window {
  uint64_t base;
  uint64_t end;
};

Window RangeOf(uint32_t value) {
  uint64_t base = static_cast<uint64_t>(value & 0x7FFF) << 12;
  uint64_t end = (static_cast<uint64_t>((value >> 16) & 0x7FFF) + 1) << 12;
  return {base, end > base ? end : base};
}

uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

}  // namespace

const char* SpiCycleKindName(SpiCycleKind kind) {
  switch (kind) {
    case SpiCycleKind::kRead:
      return "read";
    case SpiCycleKind::kWrite:
      return "write";
    case SpiCycleKind::kErase4K:
      return "erase4k";
    case SpiCycleKind::kErase64K:
      return "erase64k";
    case SpiCycleKind::kReadId:
      return "read-id";
    default:
      return "unknown";
  }
}

SpiControllerModel::SpiControllerModel(EmulatedPlatform& platform) : platform_(platform) {
  // Opcodes the platform firmware leaves in OPMENU, and the prefix opcodes.
  const uint8_t opmenu[8] = {0x01, 0x02, 0x03, 0x05, 0x20, 0x9F, 0xD8, 0x0B};
  memcpy(regs_ + kOpMenu, opmenu, sizeof(opmenu));
  SetRegister32(kPrefixOpcodes, 0x00005006);
  for (uint32_t n = 0; n < 12; ++n) SetRegister32(kFreg0 + 4 * n, kAbsentRegion);
  for (uint32_t n = 0; n < 4; ++n) SetRegister32(kUpperFreg + 4 * n, kAbsentRegion);
}

void SpiControllerModel::SetRegister32(uint32_t offset, uint32_t value) {
  if (offset + 4 <= kWindowSize) memcpy(regs_ + offset, &value, 4);
}

uint32_t SpiControllerModel::Register32(uint32_t offset) const {
  if (offset == kHsfsts) return Hsfsts();
  return offset + 4 <= kWindowSize ? Le32(regs_ + offset) : 0;
}

uint32_t SpiControllerModel::FlashSize() const {
  uint64_t total = 0;
  for (const SpiFlashPart& part : parts) total += part.content.size();
  return static_cast<uint32_t>(total);
}

int SpiControllerModel::PartAt(uint32_t address, uint32_t* offset) const {
  uint64_t start = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    uint64_t size = parts[i].content.size();
    if (address >= start && address < start + size) {
      *offset = static_cast<uint32_t>(address - start);
      return static_cast<int>(i);
    }
    start += size;
  }
  return -1;
}

uint8_t SpiControllerModel::FlashByte(uint32_t address) const {
  uint32_t offset = 0;
  int part = PartAt(address, &offset);
  return part < 0 ? 0xFF : parts[static_cast<size_t>(part)].content[offset];
}

void SpiControllerModel::SetFlashByte(uint32_t address, uint8_t value) {
  uint32_t offset = 0;
  int part = PartAt(address, &offset);
  if (part >= 0) parts[static_cast<size_t>(part)].content.Set(offset, value);
}

void SpiControllerModel::LoadFlash(std::vector<SpiFlashPart> newParts) {
  parts = std::move(newParts);
  uint8_t flmap0[4];
  for (uint32_t i = 0; i < 4; ++i) flmap0[i] = FlashByte(0x14 + i);
  uint32_t map = Le32(flmap0);
  for (uint32_t n = 0; n < 12; ++n) SetRegister32(kFreg0 + 4 * n, kAbsentRegion);
  for (uint32_t n = 0; n < 4; ++n) SetRegister32(kUpperFreg + 4 * n, kAbsentRegion);
  SetRegister32(kFracc, 0);
  if (map == 0xFFFFFFFF) return;  // no descriptor in this flash

  auto dword = [&](uint32_t address) {
    uint8_t bytes[4];
    for (uint32_t i = 0; i < 4; ++i) bytes[i] = FlashByte(address + i);
    return Le32(bytes);
  };
  uint32_t regionSection = ((map >> 16) & 0xFF) << 4;
  for (uint32_t n = 0; n < kFlashRegionCount; ++n) {
    SetRegister32(kFreg0 + 4 * n, dword(regionSection + 4 * n));
  }
  uint32_t masterSection = (dword(0x18) & 0xFF) << 4;
  uint32_t host = dword(masterSection);
  SetRegister32(kFracc, ((host >> 8) & 0xFF) | ((host >> 20) & 0xFF) << 8);
}

void SpiControllerModel::KeepStart() {
  auto start = std::make_shared<Start>();
  start->regs.assign(regs_, regs_ + sizeof(regs_));
  start->status = status_;
  start->control = control_;
  start->hung = hung_;
  start->parts = parts;
  start->descriptorValid = descriptorValid;
  start->safMode = safMode;
  start->overrideStrap = overrideStrap;
  start->lockedDown = lockedDown;
  start->erase64K = erase64K;
  start->faults = faults;
  start_ = start;
}

void SpiControllerModel::Reset() {
  if (start_) {
    memcpy(regs_, start_->regs.data(), sizeof(regs_));
    status_ = start_->status;
    control_ = start_->control;
    hung_ = start_->hung;
    // Only the parts a run wrote to are copied back.
    if (parts.size() != start_->parts.size()) {
      parts = start_->parts;
    } else {
      for (size_t i = 0; i < parts.size(); ++i) {
        const SpiFlashPart& was = start_->parts[i];
        if (parts[i].jedecId != was.jedecId || !(parts[i].content == was.content) ||
            memcmp(parts[i].extendedId, was.extendedId, sizeof(was.extendedId)) != 0) {
          parts[i] = was;
        }
      }
    }
    descriptorValid = start_->descriptorValid;
    safMode = start_->safMode;
    overrideStrap = start_->overrideStrap;
    lockedDown = start_->lockedDown;
    erase64K = start_->erase64K;
    faults = start_->faults;
  }
  cycles.clear();
  hsfstsReads = 0;
}

uint32_t SpiControllerModel::Hsfsts() const {
  uint32_t value = status_ | control_;
  bool hung = hung_ && faults.cycleHangs;
  bool scip = hung || faults.scipStuckReads != 0;
  if (scip) value |= kScip;
  if (hung) value &= ~kFdone;
  if (safMode) value |= kSaf;
  if (!overrideStrap) value |= kNoOverride;
  if (descriptorValid) value |= kFdv;
  if (lockedDown) value |= kFlockdn;
  return value;
}

uint64_t SpiControllerModel::Read(uint64_t offset, unsigned width) {
  if (offset >= kWindowSize || width > kWindowSize - offset) return ~0ull;
  if (offset < kHsfsts + 2 && offset + width > kHsfsts) {
    // A poll of the status: time goes on, faster while the controller is
    // stuck, so that time-outs are reached in a few thousand polls.
    ++hsfstsReads;
    bool stuck = (hung_ && faults.cycleHangs) || faults.scipStuckReads != 0;
    platform_.clock.Advance(stuck ? stuckPollNs : pollNs);
    if (faults.scipStuckReads > 0) --faults.scipStuckReads;
  }
  uint32_t hsfsts = Hsfsts();
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    uint8_t byte = at >= kHsfsts && at < kHsfsts + 4
                       ? static_cast<uint8_t>(hsfsts >> (8 * (at - kHsfsts)))
                       : regs_[at];
    value |= static_cast<uint64_t>(byte) << (8 * i);
  }
  return value;
}

void SpiControllerModel::WriteHsfstsByte(unsigned index, uint8_t value, bool* go) {
  switch (index) {
    case 0:
      // FDONE, FCERR and AEL clear on a written 1.
      status_ &= ~(static_cast<uint32_t>(value) & (kFdone | kFcerr | kAel));
      break;
    case 1:
      break;  // read-only status
    case 2: {
      uint32_t byte = value;
      // The controller reports the erase size it will use in FCYCLE.
      if (erase64K && ((byte >> 1) & 0xF) == 3) byte = (byte & ~0x1Eu) | (4u << 1);
      control_ = (control_ & ~0x00FF0000u) | (byte & 0xFE) << 16;
      if ((byte & 1) != 0) *go = true;
      break;
    }
    case 3:
      control_ = (control_ & ~0xFF000000u) | static_cast<uint32_t>(value) << 24;
      break;
  }
}

void SpiControllerModel::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (offset >= kWindowSize || width > kWindowSize - offset) return;
  bool go = false;
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    if (at >= kHsfsts && at < kHsfsts + 4) {
      WriteHsfstsByte(static_cast<unsigned>(at - kHsfsts), byte, &go);
    } else {
      regs_[at] = byte;
    }
  }
  if (go && !(hung_ && faults.cycleHangs) && faults.scipStuckReads == 0) RunCycle();
}

bool SpiControllerModel::Denied(uint32_t address, uint32_t length, bool write,
                                uint32_t* status) const {
  uint64_t end = static_cast<uint64_t>(address) + length;
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t pr = Register32(kProtectedRange0 + 4 * i);
    bool guarded = write ? (pr & 0x80000000u) != 0 : (pr & 0x8000u) != 0;
    Window w = RangeOf(pr);
    if (guarded && address < w.end && end > w.base) {
      *status |= kFcerr;
      return true;
    }
  }
  if (!descriptorValid || overrideStrap) return false;
  // The host's rights by region, as the descriptor gave them to FRACC.
  uint32_t fracc = Register32(kFracc);
  for (uint64_t page = address & ~0xFFFull; page < end; page += 0x1000) {
    uint64_t at = page < address ? address : page;
    int region = -1;
    for (uint32_t n = 0; n < 12 && region < 0; ++n) {
      Window w = RangeOf(Register32(kFreg0 + 4 * n));
      if (at >= w.base && at < w.end) region = static_cast<int>(n);
    }
    bool allowed =
        region >= 8 || (region >= 0 && (fracc & (1u << (region + (write ? 8 : 0)))) != 0);
    if (!allowed) {
      *status |= kAel;
      return true;
    }
  }
  return false;
}

void SpiControllerModel::RunCycle() {
  uint32_t fcycle = (control_ >> 17) & 0xF;
  uint32_t count = ((control_ >> 24) & 0x3F) + 1;
  uint32_t address = Le32(regs_ + kFaddr) & 0x07FFFFFF;
  SpiCycleRecord record = {SpiCycleKind::kUnknown, address, count, 0};
  switch (fcycle) {
    case 0:
      record.kind = SpiCycleKind::kRead;
      break;
    case 2:
      record.kind = SpiCycleKind::kWrite;
      break;
    case 3:
      record.kind = SpiCycleKind::kErase4K;
      record.length = 0x1000;
      break;
    case 4:
      record.kind = SpiCycleKind::kErase64K;
      record.length = 0x10000;
      break;
    case 6:
      record.kind = SpiCycleKind::kReadId;
      break;
  }
  control_ &= ~0x00010000u;  // FGO reads back 0

  if (faults.cycleHangs) {
    hung_ = true;
    cycles.push_back(record);
    return;
  }

  uint32_t status = kFdone;
  uint32_t size = FlashSize();
  if (faults.ael) {
    status |= kAel;
  } else if (faults.fcerr) {
    status |= kFcerr;
  } else {
    switch (record.kind) {
      case SpiCycleKind::kRead:
        // No read crosses a 4 KB boundary or the end of the flash.
        if (address % 0x1000 + count > 0x1000 || static_cast<uint64_t>(address) + count > size) {
          status |= kFcerr;
        } else if (!Denied(address, count, false, &status)) {
          for (uint32_t i = 0; i < count; ++i) regs_[kFdata + i] = FlashByte(address + i);
        }
        break;
      case SpiCycleKind::kWrite: {
        uint32_t page = address & ~0xFFu;
        if (static_cast<uint64_t>(page) + 0x100 > size) {
          status |= kFcerr;
        } else if (!Denied(address, count, true, &status)) {
          // Programming only clears bits, and wraps inside the page.
          for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = page + (address - page + i) % 0x100;
            SetFlashByte(at, FlashByte(at) & regs_[kFdata + i]);
          }
        }
        break;
      }
      case SpiCycleKind::kErase4K:
      case SpiCycleKind::kErase64K: {
        uint32_t block = address & ~(record.length - 1);
        if (static_cast<uint64_t>(block) + record.length > size) {
          status |= kFcerr;
        } else if (!Denied(block, record.length, true, &status)) {
          // Erased pages are given back (a block lies in one part: parts
          // are whole multiples of the block).
          for (uint32_t done = 0; done < record.length;) {
            uint32_t offset = 0;
            int part = PartAt(block + done, &offset);
            if (part < 0) break;
            SparseBytes& content = parts[static_cast<size_t>(part)].content;
            uint32_t take = std::min<uint32_t>(record.length - done,
                                               static_cast<uint32_t>(content.size() - offset));
            content.Fill(offset, take, 0xFF);
            done += take;
          }
        }
        break;
      }
      case SpiCycleKind::kReadId: {
        uint32_t offset = 0;
        int part = PartAt(address, &offset);
        if (faults.readIdFails || part < 0) {
          status |= kFcerr;
        } else {
          const SpiFlashPart& p = parts[static_cast<size_t>(part)];
          uint8_t id[8] = {static_cast<uint8_t>(p.jedecId >> 16),
                           static_cast<uint8_t>(p.jedecId >> 8), static_cast<uint8_t>(p.jedecId),
                           p.extendedId[0], p.extendedId[1]};
          memcpy(regs_ + kFdata, id, sizeof(id));
        }
        break;
      }
      default:
        status |= kFcerr;
        break;
    }
  }
  status_ |= status;
  record.status = status;
  cycles.push_back(record);
  if (traceCycles) {
    platform_.trace.Addf("spi.cycle", "%s 0x%07X %u%s%s", SpiCycleKindName(record.kind), address,
                         record.length, (status & kFcerr) != 0 ? " FCERR" : "",
                         (status & kAel) != 0 ? " AEL" : "");
  }
}

std::shared_ptr<SpiControllerModel> SpiController(EmulatedPlatform& platform) {
  return platform.Component<SpiControllerModel>("spi");
}

void BuildSpiFlash(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  std::shared_ptr<PciFunction> fn = Pci(platform)->Find(PciAddress{0, 0, 0x1F, 5});
  if (fn == nullptr) return;
  // BAR0 exactly as set, so that a platform can show 0 or all ones.
  uint32_t bar = static_cast<uint32_t>(settings.Int("pci.spi_bar0"));
  fn->Set32(0x10, bar);

  FlashImageContents desc = ReferenceFlashImage();
  if (settings.Int("spi.parts") == 1) {
    desc.componentSizes = {static_cast<uint32_t>(settings.Int("spi.part0_size"))};
    desc.jedecIds = {static_cast<uint32_t>(settings.Int("spi.part0_id"))};
  } else {
    desc.componentSizes = {static_cast<uint32_t>(settings.Int("spi.part0_size")),
                           static_cast<uint32_t>(settings.Int("spi.part1_size"))};
    desc.jedecIds = {static_cast<uint32_t>(settings.Int("spi.part0_id")),
                     static_cast<uint32_t>(settings.Int("spi.part1_id"))};
  }
  LayOutReferenceRegions(&desc);
  std::string gbe = settings.Get("spi.gbe");
  uint16_t version = static_cast<uint16_t>(settings.Int("spi.gbe_version"));
  if (gbe == "absent") {
    desc.regions[3] = {};
  } else if (gbe == "bank1") {
    desc.gbeBanks[0] = {0xFF, 0};
    desc.gbeBanks[1] = {0x80, version};
  } else if (gbe == "none") {
    desc.gbeBanks[0] = {0xFF, 0};
    desc.gbeBanks[1] = {0xC0, version};
  } else {
    desc.gbeBanks[0] = {0x80, version};
  }
  std::string descriptor = settings.Get("spi.descriptor");
  if (descriptor == "locked") desc.masters[0] &= ~(1u << 8);  // the host may not read it

  auto model = std::make_shared<SpiControllerModel>(platform);
  model->LoadFlash(MakeFlashParts(desc));
  model->descriptorValid = descriptor != "invalid";
  model->safMode = settings.Bool("spi.saf");
  model->overrideStrap = settings.Bool("spi.override_strap");
  model->lockedDown = settings.Bool("spi.flockdn");
  model->erase64K = settings.Bool("spi.erase_64k");
  model->SetRegister32(kLowerVscc, static_cast<uint32_t>(settings.Int("spi.lvscc")));
  model->SetRegister32(kUpperVscc, static_cast<uint32_t>(settings.Int("spi.uvscc")));
  std::stringstream ranges(settings.Get("spi.protected_ranges"));
  std::string item;
  for (uint32_t i = 0; i < 5 && std::getline(ranges, item, ','); ++i) {
    model->SetRegister32(kProtectedRange0 + 4 * i, SettingNumber(item));
  }
  std::string fault = settings.Get("spi.fault");
  if (fault == "fcerr") model->faults.fcerr = true;
  if (fault == "ael") model->faults.ael = true;
  if (fault == "scip-stuck") model->faults.scipStuckReads = -1;
  if (fault == "cycle-hang") model->faults.cycleHangs = true;
  if (fault == "read-id") model->faults.readIdFails = true;
  platform.SetComponent("spi", model);

  if (mem != nullptr && bar != 0 && bar != 0xFFFFFFFF) {
    // Room past the registers, so that a window mapped at a register
    // (8 KB from there) still fits.
    mem->AddDevice(bar & ~0xFFFull, 2 * SpiControllerModel::kWindowSize, model, "spi-controller");
  }
}

}  // namespace emu
