/*
 * Models one PCI function of a network adapter: its config space, the ranges its BARs claim and
 * the moment it drops off the bus. An access to a claimed range reaches a BarGate, which passes it
 * to the register file, the second model or the I/O window while the function decodes that space.
 * AddNicFunction puts the function into the topology before PlaceBars, which looks it up there;
 * later config writes to the BARs run PlaceBars again. The parsing functions check settings text,
 * and the Build functions apply it to functions already in the topology.
 */
#include "emulator/nic/common/nic_function.h"

#include <stdio.h>
#include <stdlib.h>

#include "emulator/core/scenarios.h"
#include "emulator/core/setting_bounds.h"
#include "emulator/platform/io_ports.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

const uint32_t kCommand = 0x04;
const uint32_t kBar0 = 0x10;
const uint32_t kBar1 = 0x14;
const uint32_t kBar2 = 0x18;
const uint32_t kBar4 = 0x20;
const uint32_t kBar5 = 0x24;
const uint32_t kInterruptLine = 0x3C;
const uint32_t kInterruptPin = 0x3D;
const uint16_t kMemorySpace = 0x2;
const uint16_t kIoSpace = 0x1;

// Doubles from least, which must be a nonzero power of two for the result to be one: 20 from 16
// gives 32. The bound at 1 << 62 keeps the shift from reaching 0 and looping for ever.
uint64_t PowerOfTwoAtLeast(uint64_t value, uint64_t least) {
  uint64_t size = least;
  while (size < value && size < (1ull << 62)) size <<= 1;
  return size;
}

// A location as one number: bus:device.function.
uint64_t LocationIndex(const PciAddress& a) {
  // 02:03.1 gives 0x200 | 0x18 | 1 = 0x219.
  return static_cast<uint64_t>(a.bus) << 8 | static_cast<uint64_t>(a.device & 0x1F) << 3 |
         (a.function & 7);
}

// Rounds the sizes up to powers of two first, because the alignment masks below depend on that. A
// base of 0 asks for a default derived from the location.
NicFunctionSettings Normalized(const NicFunctionSettings& in) {
  NicFunctionSettings conf = in;
  conf.memorySize = PowerOfTwoAtLeast(conf.memorySize, 16);
  // Each location gets its own 16 MiB window: index 0x219 gives 0x4219000000.
  if (conf.memoryBase == 0) conf.memoryBase = 0x4000000000ull + (LocationIndex(conf.address) << 24);
  conf.memoryBase &= ~(conf.memorySize - 1);
  if (conf.secondModel) {
    conf.secondSize = PowerOfTwoAtLeast(conf.secondSize, 16);
    if (conf.secondBase == 0) {
      // Starts 8 MiB into the same window, so the default ranges stay apart while both sizes are
      // at most 8 MiB.
      conf.secondBase = 0x4000000000ull + (LocationIndex(conf.address) << 24) + 0x800000;
    }
    conf.secondBase &= ~(conf.secondSize - 1);
  }
  if (conf.ioSize != 0) {
    conf.ioSize = static_cast<uint16_t>(PowerOfTwoAtLeast(conf.ioSize, 4));
    if (conf.ioBase == 0) {
      uint64_t stride = conf.ioSize > 0x40 ? conf.ioSize : 0x40;
      // The remainder keeps the port from 0x4000 to 0xFFFF: index 0x219 with a stride of 0x40
      // gives 0x4000 + 0x8640 = 0xC640.
      conf.ioBase = static_cast<uint16_t>(0x4000 + (LocationIndex(conf.address) * stride) % 0xC000);
    }
    conf.ioBase = static_cast<uint16_t>(conf.ioBase & ~(conf.ioSize - 1));
  }
  return conf;
}

// What a BAR's range answers: the function's model while the command
// register lets the BAR decode, all ones (and dropped writes) otherwise or
// once the function is gone.
class BarGate : public MmioModel {
 public:
  // function_ is declared before raw_, so it is already set when raw_ is taken from it. raw_ may
  // be used only while function_ has not expired.
  BarGate(std::weak_ptr<NicFunction> function, bool io, bool second = false)
      : function_(std::move(function)), raw_(function_.lock().get()), io_(io), second_(second) {}
  uint64_t Read(uint64_t offset, unsigned width) override {
    MmioModel* model = Target();
    // A removed device of a machine emulator reads 0, hardware all ones.
    if (model == nullptr) return !function_.expired() && raw_->Removed() ? 0 : ~0ull;
    ActingScope acting = raw_->Acting();
    return model->Read(offset, width);
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    MmioModel* model = Target();
    if (model == nullptr) return;
    ActingScope acting = raw_->Acting();
    model->Write(offset, value, width);
  }

 private:
  // Every register access passes here: the function is only checked for
  // being alive (one load), not locked, and the model is not copied.
  MmioModel* Target() const {
    if (function_.expired()) return nullptr;
    NicFunction* fn = raw_;
    if (fn->OffBus()) return nullptr;
    if (io_) return fn->IoDecoding() ? fn->io.get() : nullptr;
    if (second_) return fn->MemoryDecoding() ? fn->conf.secondModel.get() : nullptr;
    return fn->MemoryDecoding() ? fn->registers.get() : nullptr;
  }
  std::weak_ptr<NicFunction> function_;
  NicFunction* raw_;
  bool io_;
  bool second_;
};

}  // namespace

// Fills config space from conf rather than in, since only conf has the rounded sizes and chosen
// bases. No range is claimed here; that is left to PlaceBars.
NicFunction::NicFunction(EmulatedPlatform& platform, const NicFunctionSettings& in)
    : PciFunction(in.address, 4096),
      conf(Normalized(in)),
      configFaults(platform.clock),
      platform_(platform) {
  SetIds(conf.vendor, conf.device, conf.classCode, conf.revision, conf.subsystemVendor,
         conf.subsystem);
  // Bit 7 of the header type tells software to look for functions beyond 0.
  if (conf.multiFunction) Set8(0x0E, 0x80);
  registers = std::make_shared<RegisterFile>(platform.clock, conf.memorySize);
  // A removal fault takes the function away as a machine emulator removes a
  // device. (The function outlives its register file's faults' calls.)
  registers->faults.onRemoved = [this] { FallOffBus(true); };
  configFaults.onRemoved = [this] { FallOffBus(true); };

  // BAR 0-1: 64-bit memory; the address bits above the size take writes.
  uint32_t type = (conf.memory32 ? 0 : 0x4) | (conf.prefetchable ? 0x8 : 0);
  // In the type bits, 0x4 marks a 64-bit BAR and 0x8 a prefetchable one.
  SetBar(0, static_cast<uint32_t>(conf.memoryBase) | type, conf.memorySize);
  // Software sizes a BAR by writing all ones and reading back: with 0x10000 bytes only the bits in
  // 0xFFFF0000 take the write.
  SetWritable(kBar0, 4, static_cast<uint32_t>(~(conf.memorySize - 1)) & ~0xFu);
  if (!conf.memory32) {
    SetBar(1, static_cast<uint32_t>(conf.memoryBase >> 32), 0);
    SetWritable(kBar1, 4, 0xFFFFFFFF);
  }
  if (conf.secondModel) {
    SetBar(4, static_cast<uint32_t>(conf.secondBase) | 0x4, conf.secondSize);
    SetBar(5, static_cast<uint32_t>(conf.secondBase >> 32), 0);
    SetWritable(kBar4, 4, static_cast<uint32_t>(~(conf.secondSize - 1)) & ~0xFu);
    SetWritable(kBar5, 4, 0xFFFFFFFF);
  }
  uint16_t command = kMemorySpace;
  if (conf.ioSize != 0) {
    // Without a model of its own, the I/O range becomes an address and data window onto the same
    // register file, so both paths see the same registers.
    io = conf.ioModel ? conf.ioModel : std::make_shared<IoAddressDataWindow>(registers);
    SetBar(2, static_cast<uint32_t>(conf.ioBase) | 0x1, conf.ioSize);
    SetWritable(kBar2, 4, static_cast<uint32_t>(0xFFFFu & ~(conf.ioSize - 1u) & ~0x3u));
    command |= kIoSpace;
  }
  // Decoding is on from the start, so the BARs answer without a prior write to the command
  // register.
  Set16(kCommand, command);
  Set8(kInterruptLine, conf.interruptLine);
  Set8(kInterruptPin, conf.interruptPin);

  // Power management, version 3, D0 now; PME status clears on a written 1.
  AddCapability(kPowerManagementOffset, 0x01, {0x03, 0xC8, 0x00, 0x00, 0x00, 0x00});
  // Bits 0 and 1 select the power state, bit 8 enables PME.
  SetWritable(kPowerManagementOffset + 4, 2, 0x0103);
  SetWriteOneToClear(kPowerManagementOffset + 4, 2, 0x8000);

  // PCI Express, version 2, an endpoint.
  const uint32_t x = kPciExpressOffset;
  // The body begins after the ID and next-pointer bytes, so the helpers subtract 2 and take
  // offsets from the start of the capability: 0x12 lands in body bytes 16 and 17.
  std::vector<uint8_t> body(0x3C - 2, 0);
  auto put16 = [&](uint32_t at, uint16_t v) {
    body[at - 2] = static_cast<uint8_t>(v);
    body[at - 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](uint32_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  // Speed sits in bits 0 to 3 and width in bits 4 to 9: speed 3 with 8 lanes gives 0x83.
  uint16_t link = static_cast<uint16_t>((conf.linkSpeed & 0xF) | (conf.linkWidth & 0x3F) << 4);
  put16(0x02, 0x0002);      // capability version 2, device type 0: endpoint
  put32(0x04, 0x10008001);  // 256-byte payloads, role-based errors, function reset
  put16(0x08, 0x2810);      // relaxed ordering, no snoop, 512-byte read requests
  put32(0x0C, link);        // the link it can do
  put16(0x12, link);        // and the one it trained to
  put32(0x24, 0x0000001F);  // completion time-out ranges and disable
  // One bit per speed from bit 1 up: for speed 3, (8 - 1) << 1 = 0xE, which stands for speeds 1 to
  // 3.
  put32(0x2C, ((1u << (conf.linkSpeed & 0x7)) - 1) << 1);  // the speeds it supports
  put16(0x30, static_cast<uint16_t>(conf.linkSpeed & 0xF));
  AddCapability(kPciExpressOffset, 0x10, body);
  SetWritable(x + 0x08, 2, 0x7FFF);  // device control
  SetWriteOneToClear(x + 0x0A, 2, 0x000F);
  SetWritable(x + 0x10, 2, 0x0FFB);  // link control
  SetWritable(x + 0x28, 2, 0x001F);  // device control 2
  SetWritable(x + 0x30, 2, 0x000F);  // link control 2

  if (conf.csrAddressOffset != 0) SetWritable(conf.csrAddressOffset, 4, 0xFFFFFFFF);
}

// Gives the register offset that the config-space window points at, or nothing when there is no
// window or not all enable bits are set. With a mask of 0x80000000, an address of 0x80000104 gives
// 0x104.
std::optional<uint32_t> NicFunction::CsrTarget() const {
  if (conf.csrDataOffset == 0 || conf.csrEnableMask == 0) return std::nullopt;
  uint32_t address = Get32(conf.csrAddressOffset);
  if ((address & conf.csrEnableMask) != conf.csrEnableMask) return std::nullopt;
  return address & ~conf.csrEnableMask;
}

bool NicFunction::InCsrData(uint32_t offset, unsigned width) const {
  // The access must lie wholly inside the four bytes; one that straddles an edge is treated as
  // ordinary config space.
  return conf.csrDataOffset != 0 && offset >= conf.csrDataOffset &&
         offset + width <= conf.csrDataOffset + 4;
}

uint32_t NicFunction::ConfigRead(uint32_t offset, unsigned width) {
  if (configFaults.empty()) return ConfigReadThrough(offset, width);
  return configFaults.Read(offset, width, [this](uint64_t at, unsigned w) {
    return ConfigReadThrough(static_cast<uint32_t>(at), w);
  });
}

uint32_t NicFunction::ConfigReadThrough(uint32_t offset, unsigned width) {
  if (!InCsrData(offset, width)) return PciFunction::ConfigRead(offset, width);
  // Counts window reads only, including those made while the window is disabled, which return 0.
  ++reads;
  std::optional<uint32_t> target = CsrTarget();
  if (!target) return 0;
  // The position within the window carries over: a byte read at the third data byte reads target +
  // 2.
  return static_cast<uint32_t>(registers->Read(*target + (offset - conf.csrDataOffset), width));
}

// Takes the base from config space, not conf, so it follows what software wrote. The low four bits
// are type flags, not address.
uint64_t NicFunction::MemoryBase() const {
  if (conf.memory32) return Get32(kBar0) & ~0xFull;
  return (static_cast<uint64_t>(Get32(kBar1)) << 32) | (Get32(kBar0) & ~0xFull);
}

uint64_t NicFunction::SecondBase() const {
  return (static_cast<uint64_t>(Get32(kBar5)) << 32) | (Get32(kBar4) & ~0xFull);
}

uint16_t NicFunction::IoBase() const { return static_cast<uint16_t>(Get32(kBar2) & ~0x3u); }

bool NicFunction::ReachedOffBusPoint() {
  // Zero means unset for the time and access points, a negative value for progress. With
  // afterAccesses at 3, a count of 3 still passes and 4 takes the function away.
  if ((offBus.atNs != 0 && platform_.clock.NowNs() >= offBus.atNs) ||
      (offBus.afterAccesses != 0 && busAccesses > offBus.afterAccesses) ||
      (offBus.atProgress >= 0 && progress >= offBus.atProgress)) {
    FallOffBus();
  }
  return gone_;
}

void NicFunction::FallOffBus() {
  // Only the first call has an effect, so overlapping triggers leave one trace entry.
  if (gone_) return;
  gone_ = true;
  actor->stopped = true;
  platform_.trace.Addf("nic.off_bus", "%s", address.Name().c_str());
}

void NicFunction::SetOffBusPoint(const OffBusPoint& point) {
  offBus = point;
  armed_ = point.atNs != 0 || point.afterAccesses != 0 || point.atProgress >= 0;
  if (point.atNs == 0) return;
  // Gone at that time even when nothing touches the device then, so that
  // its own actions stop on time.
  std::weak_ptr<DeviceActor> weak = actor;
  // The callback can run after this object is destroyed, so it touches self only while the actor
  // still exists. A strong reference would keep the actor alive until then.
  NicFunction* self = this;
  platform_.clock.At(point.atNs, [weak, self] {
    if (!weak.expired()) self->FallOffBus();
  });
}

void NicFunction::ReportProgress(int value) {
  progress = value;
  // Tested at once, so the function drops out on the report itself instead of at its next access.
  if (offBus.atProgress >= 0 && progress >= offBus.atProgress) FallOffBus();
}

// A fault may swallow the write before anything sees it. Window writes go to the registers and end
// there; the rest update config space first, because PlaceBars reads the new BAR values back from
// it.
void NicFunction::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  if (!configFaults.empty() && !configFaults.WritePasses(offset, width)) return;
  ActingScope acting = Acting();
  if (InCsrData(offset, width)) {
    // Logged even when the window is disabled and the write goes nowhere.
    writes.push_back({offset, value, width});
    if (std::optional<uint32_t> target = CsrTarget()) {
      registers->Write(*target + (offset - conf.csrDataOffset), value, width);
    }
    return;
  }
  PciFunction::ConfigWrite(offset, value, width);
  // An overlap with bytes 0x10 to 0x27 is enough, so a single-byte write to a BAR also moves the
  // ranges.
  if (offset < kBar5 + 4 && offset + width > kBar0) PlaceBars();
  if (onConfigWrite) onConfigWrite(offset, width);
}

// Brings the claimed ranges in line with the BAR registers. Each old range is removed before the
// new one is added, or a moved BAR would go on answering at its former address. The placed fields
// remember what to remove.
void NicFunction::PlaceBars() {
  std::shared_ptr<PhysicalMemory> mem = PhysMem(platform_);
  std::shared_ptr<MmioModel> memGate;
  std::shared_ptr<MmioModel> ioGate;
  std::shared_ptr<PciTopology> pci = Pci(platform_);
  // The gates need a weak pointer to this object, and the topology's shared pointer provides it.
  std::shared_ptr<NicFunction> self = std::dynamic_pointer_cast<NicFunction>(pci->Find(address));
  if (self.get() != this) return;  // not in the tree (yet)
  if (placedMemory_ != 0) mem->RemoveRange(placedMemory_);
  // When software writes a 64-bit base as two halves, the range sits at a mixed address between
  // the two writes.
  placedMemory_ = MemoryBase();
  // A BAR at 0 decodes nothing.
  if (placedMemory_ != 0) {
    mem->AddDevice(placedMemory_, conf.memorySize, std::make_shared<BarGate>(self, false),
                   "nic " + address.Name());
  }
  if (conf.secondModel) {
    if (placedSecond_ != 0) mem->RemoveRange(placedSecond_);
    placedSecond_ = SecondBase();
    if (placedSecond_ != 0) {
      mem->AddDevice(placedSecond_, conf.secondSize, std::make_shared<BarGate>(self, false, true),
                     "nic " + address.Name() + " second");
    }
  }
  if (!io) return;
  std::shared_ptr<IoPortSpace> ports = IoPorts(platform_);
  if (ioPlaced_) ports->Remove(placedIo_);
  placedIo_ = IoBase();
  ioPlaced_ = placedIo_ != 0;
  if (ioPlaced_) {
    ports->Add(placedIo_, conf.ioSize, std::make_shared<BarGate>(self, true),
               "nic " + address.Name());
  }
}

// Appends to the extended capability list, whose headers hold the ID in bits 0 to 15, the version
// from bit 16 and the next offset from bit 20. An offset below 0x100, unaligned or leaving too
// little room is ignored without notice.
void NicFunction::AddExtendedCapability(uint16_t offset, uint16_t id,
                                        const std::vector<uint8_t>& body) {
  const uint32_t first = 0x100;
  if (offset < first || offset % 4 != 0 || offset + 4u + body.size() > configSize) return;
  // The list has to begin at 0x100. If the first capability added lies at 0x140, the header there
  // becomes 0x14000000, which only points onward.
  if (Get32(first) == 0 && offset != first) {
    Set32(first, static_cast<uint32_t>(offset) << 20);  // a null capability leading on
  } else if (Get32(first) != 0) {
    uint32_t at = first;
    while ((Get32(at) >> 20) != 0) at = Get32(at) >> 20;
    // Keeps the ID and version of the last entry and replaces only its next offset.
    Set32(at, (Get32(at) & 0x000FFFFF) | static_cast<uint32_t>(offset) << 20);
  }
  // The next offset of 0 makes this entry the new end of the list.
  Set32(offset, static_cast<uint32_t>(id) | 1u << 16);
  for (size_t i = 0; i < body.size(); ++i) Set8(static_cast<uint32_t>(offset + 4 + i), body[i]);
}

std::shared_ptr<NicFunction> AddNicFunction(EmulatedPlatform& platform,
                                            const NicFunctionSettings& conf) {
  auto fn = std::make_shared<NicFunction>(platform, conf);
  std::shared_ptr<PciTopology> pci = Pci(platform);
  pci->Add(fn);
  fn->PlaceBars();

  return fn;
}

// Marks the function gone before its ranges disappear, so others that still hold it see it off the
// bus. Clearing the placed fields keeps a second call from removing ranges that something else may
// have claimed since.
void RemoveNicFunction(EmulatedPlatform& platform, const std::shared_ptr<NicFunction>& function) {
  if (!function) return;
  function->FallOffBus();
  if (function->placedMemory_ != 0) PhysMem(platform)->RemoveRange(function->placedMemory_);
  if (function->placedSecond_ != 0) PhysMem(platform)->RemoveRange(function->placedSecond_);
  function->placedSecond_ = 0;
  if (function->ioPlaced_) IoPorts(platform)->Remove(function->placedIo_);
  function->placedMemory_ = 0;
  function->ioPlaced_ = false;
  Pci(platform)->Remove(function->address);
}

void ReportNicProgress(EmulatedPlatform& platform, int value) {
  for (const std::shared_ptr<PciFunction>& fn : Pci(platform)->Functions()) {
    if (auto nic = std::dynamic_pointer_cast<NicFunction>(fn)) nic->ReportProgress(value);
  }
}

// Accepts now, time:N, accesses:N or progress:N. The time is multiplied by 1000 to get
// nanoseconds, so time:5 sets atNs to 5000. The point is reset first, so at most one condition is
// set.
bool ParseOffBusPoint(const std::string& text, OffBusPoint* point) {
  *point = OffBusPoint();
  if (text == "now") {
    point->atNs = 1;  // any time is past
    return true;
  }
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  uint64_t n = 0;
  // Whole digits only: a sign would wrap to a huge count.
  if (!SettingWholeNumber(text.substr(colon + 1), UINT64_MAX, &n)) return false;
  // The upper bound keeps the multiplication from overflowing. Zero is refused for time and
  // accesses because it means unset there, while progress may be 0.
  if (kind == "time" && n > 0 && n <= UINT64_MAX / 1000) {
    point->atNs = n * 1000ull;
  } else if (kind == "accesses" && n > 0) {
    point->afterAccesses = n;
  } else if (kind == "progress" && n <= 1000000) {
    point->atProgress = static_cast<int>(n);
  } else {
    return false;
  }
  return true;
}

namespace {

// The location of an off-bus item: BB:DD.F in hexadecimal, nothing more.
bool ParseOffBusLocation(const std::string& text, PciAddress* at) {
  unsigned bus = 0, device = 0, function = 0;
  char tail = 0;
  // The extra %c catches trailing text by making the count 4. The length test below refuses
  // shortened fields such as 2:3.1, which sscanf would accept.
  if (sscanf(text.c_str(), "%2x:%2x.%1x%c", &bus, &device, &function, &tail) != 3) return false;
  if (text.size() != 7 || device > 0x1F || function > 7) return false;
  at->bus = static_cast<uint8_t>(bus);
  at->device = static_cast<uint8_t>(device);
  at->function = static_cast<uint8_t>(function);
  return true;
}

}  // namespace

bool CheckOffBusList(const std::string& text, std::string* why) {
  for (const auto& item : SettingItems(text)) {
    PciAddress at;
    OffBusPoint point;
    if (!ParseOffBusLocation(item.first, &at)) {
      if (why != nullptr) *why = "\"" + item.first + "\" is no BB:DD.F";
      return false;
    }
    if (!ParseOffBusPoint(item.second, &point)) {
      if (why != nullptr) *why = "\"" + item.second + "\" is no WHEN";
      return false;
    }
  }
  return true;
}

void BuildNicOffBus(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The value was checked when it was set.
  for (const auto& item : SettingItems(settings.Get("nic.off_bus"))) {
    PciAddress at;
    OffBusPoint point;
    if (!ParseOffBusLocation(item.first, &at) || !ParseOffBusPoint(item.second, &point)) continue;
    // A location that holds no NicFunction is skipped silently, so the functions must be added
    // before this runs.
    auto nic = std::dynamic_pointer_cast<NicFunction>(Pci(platform)->Find(at));
    if (nic) nic->SetOffBusPoint(point);
  }
}

bool CheckRegisterFaultList(const std::string& text, std::string* why) {
  for (const auto& item : SettingItems(text)) {
    PciAddress at;
    RegisterFault fault;
    bool config = false;
    if (!ParseOffBusLocation(item.first, &at)) {
      if (why != nullptr) *why = "\"" + item.first + "\" is no BB:DD.F";
      return false;
    }
    // Writes its own message to why, unlike the location test above.
    if (!ParseRegisterFault(item.second, &fault, &config, why)) return false;
  }
  return true;
}

void BuildNicRegisterFaults(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The value was checked when it was set.
  for (const auto& item : SettingItems(settings.Get("nic.register_fault"))) {
    PciAddress at;
    RegisterFault fault;
    bool config = false;
    if (!ParseOffBusLocation(item.first, &at) ||
        !ParseRegisterFault(item.second, &fault, &config, nullptr)) {
      continue;
    }
    auto nic = std::dynamic_pointer_cast<NicFunction>(Pci(platform)->Find(at));
    if (!nic) continue;
    // The parser's config flag picks the target: faults on config space or on the register file.
    if (config) {
      nic->configFaults.Add(fault);
    } else {
      nic->registers->faults.Add(fault);
    }
  }
}

// Offsets 0 to 3 give the latched address, 4 to 7 the register it selects. With address
// 0x12345678, a one-byte read at offset 1 shifts by 8 and gives 0x56.
uint64_t IoAddressDataWindow::Read(uint64_t offset, unsigned width) {
  if (offset < 4)
    return (static_cast<uint64_t>(address) >> (8 * offset)) & ((1ull << (8 * width)) - 1);
  if (offset >= 4 && offset < 8) return registers_->Read(address + (offset - 4), width);
  return ~0ull;
}

void IoAddressDataWindow::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (offset < 4) {
    // Covers just the bytes written, so narrow writes can build the address in parts: 0xABCD
    // written at offset 2 with width 2 turns 0x00001234 into 0xABCD1234.
    uint64_t mask = ((width >= 4 ? 0x100000000ull : 1ull << (8 * width)) - 1) << (8 * offset);
    address = static_cast<uint32_t>((address & ~mask) | ((value << (8 * offset)) & mask));
  } else if (offset < 8) {
    registers_->Write(address + (offset - 4), value, width);
  }
}

}  // namespace emu
