#include "emulator/bridge/remote_device.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/platform/dma_pool.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/io_ports.h"
#include "emulator/platform/physical_memory.h"

namespace emu {
namespace {

constexpr uint32_t kCommand = 0x04;
constexpr uint32_t kFirstBar = 0x10;
constexpr uint32_t kConfigBytes = 256;  // what the address/data port pair reaches
constexpr uint16_t kDecodeAndMaster = 0x7;

// A memory BAR's range: each access is a read or write of the peer's.
class RemoteMemory : public MmioModel {
 public:
  RemoteMemory(std::shared_ptr<RemoteLink> link, uint64_t base)
      : link_(std::move(link)), base_(base) {}
  uint64_t Read(uint64_t offset, unsigned width) override {
    return link_->Read(width, base_ + offset);
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    link_->Write(width, base_ + offset, value);
  }

 private:
  std::shared_ptr<RemoteLink> link_;
  uint64_t base_;
};

// The peer's memory behind the DMA pool: plain memory, so that the byte
// accesses of a copy go as sweeps of block requests.
class RemoteDmaMemory : public MmioModel {
 public:
  RemoteDmaMemory(std::shared_ptr<RemoteLink> link, uint64_t base, uint64_t size)
      : link_(std::move(link)), base_(base), size_(size) {}
  uint64_t Read(uint64_t offset, unsigned width) override {
    if (width == 1) return link_->SweepRead(base_ + offset, base_ + size_);
    return link_->Read(width, base_ + offset);
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    if (width == 1) {
      link_->SweepWrite(base_ + offset, static_cast<uint8_t>(value));
    } else {
      link_->Write(width, base_ + offset, value);
    }
  }

 private:
  std::shared_ptr<RemoteLink> link_;
  uint64_t base_;
  uint64_t size_;
};

// An I/O BAR's ports: each access is an in or out of the peer's.
class RemotePorts : public MmioModel {
 public:
  RemotePorts(std::shared_ptr<RemoteLink> link, uint32_t base)
      : link_(std::move(link)), base_(base) {}
  uint64_t Read(uint64_t offset, unsigned width) override {
    return link_->In(width, static_cast<uint32_t>(base_ + offset));
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    link_->Out(width, static_cast<uint32_t>(base_ + offset), value);
  }

 private:
  std::shared_ptr<RemoteLink> link_;
  uint32_t base_;
};

// The helper driver's pool as the peer's memory.
class RemoteDma : public HelperDriverModel::PoolBacking {
 public:
  RemoteDma(std::shared_ptr<RemoteLink> link, uint64_t base)
      : link_(std::move(link)), base_(base) {}
  void Fetch(uint64_t offset, uint8_t* bytes, uint64_t length) override {
    link_->ReadBlock(base_ + offset, bytes, length);
  }
  void Store(uint64_t offset, const uint8_t* bytes, uint64_t length) override {
    link_->WriteBlock(base_ + offset, bytes, length);
  }

 private:
  std::shared_ptr<RemoteLink> link_;
  uint64_t base_;
};

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

// "BB:DD.F".
bool ParseLocation(const std::string& text, PciAddress* address) {
  unsigned bus = 0, device = 0, function = 0;
  char tail = 0;
  if (sscanf(text.c_str(), "%2x:%2x.%1x%c", &bus, &device, &function, &tail) != 3) return false;
  if (device > 0x1F || function > 7) return false;
  *address = PciAddress{0, static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                        static_cast<uint8_t>(function)};
  return true;
}

std::optional<uint16_t> IdentityWord(const ScenarioSettings& settings, const char* key) {
  std::string text = settings.Get(key);
  if (text.empty()) return std::nullopt;
  return static_cast<uint16_t>(SettingNumber(text));
}

void Report(EmulatedPlatform& platform, const std::string& error) {
  platform.trace.Add("bridge.error", error);
  fprintf(stderr, "emulate: %s\n", error.c_str());
}

}  // namespace

RemoteFunction::RemoteFunction(EmulatedPlatform& platform, const PciAddress& local,
                               const PciAddress& remoteAddress, std::shared_ptr<RemoteLink> l,
                               const RemoteIdentity& identity)
    : PciFunction(local, kConfigBytes),
      remote(remoteAddress),
      link(std::move(l)),
      platform_(platform),
      identity_(identity) {}

RemoteFunction::~RemoteFunction() = default;

// The peer's configuration mechanism: the function and dword go to 0xCF8,
// the data moves through 0xCFC.
void RemoteFunction::SelectConfigDword(uint32_t offset) {
  uint32_t address = 0x80000000u | static_cast<uint32_t>(remote.bus) << 16 |
                     static_cast<uint32_t>(remote.device & 0x1F) << 11 |
                     static_cast<uint32_t>(remote.function & 7) << 8 | (offset & 0xFC);
  link->Out(4, kConfigAddressPort, address);
}

uint32_t RemoteFunction::RemoteConfigRead(uint32_t offset, unsigned width) {
  if (offset + width > kConfigBytes) return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  SelectConfigDword(offset);
  return static_cast<uint32_t>(link->In(width, kConfigDataPort + (offset & 3)));
}

void RemoteFunction::RemoteConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  if (offset + width > kConfigBytes) return;
  SelectConfigDword(offset);
  link->Out(width, kConfigDataPort + (offset & 3), value);
}

uint32_t RemoteFunction::WithIdentity(uint32_t offset, unsigned width, uint32_t value) const {
  struct Word {
    uint32_t at;
    const std::optional<uint16_t>* word;
  } words[] = {{0x00, &identity_.vendor},
               {0x02, &identity_.device},
               {0x2C, &identity_.subsystemVendor},
               {0x2E, &identity_.subsystem}};
  for (unsigned i = 0; i < width; ++i) {
    uint32_t at = offset + i;
    for (const Word& w : words) {
      if (!w.word->has_value() || at < w.at || at > w.at + 1) continue;
      uint32_t byte = (**w.word >> (8 * (at - w.at))) & 0xFF;
      value = (value & ~(0xFFu << (8 * i))) | byte << (8 * i);
    }
  }
  return value;
}

uint32_t RemoteFunction::ConfigRead(uint32_t offset, unsigned width) {
  ++reads;
  return WithIdentity(offset, width, RemoteConfigRead(offset, width));
}

void RemoteFunction::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  writes.push_back({offset, value, width});
  if (offset + width > kConfigBytes) return;
  RemoteConfigWrite(offset, value, width);
  uint32_t dword = offset & ~3u;
  Set32(dword, WithIdentity(dword, 4, RemoteConfigRead(dword, 4)));
  if (dword >= kFirstBar && dword < kFirstBar + 24) {
    unsigned index = (dword - kFirstBar) / 4;
    if (index > 0 && bars[index - 1].wide) --index;
    Follow(index);
  }
}

bool RemoteFunction::Place(uint64_t* memoryBase, uint32_t* ioBase) {
  for (unsigned i = 0; i < 6; ++i) {
    uint32_t at = kFirstBar + 4 * i;
    uint32_t low = RemoteConfigRead(at, 4);
    RemoteConfigWrite(at, 0xFFFFFFFFu, 4);
    uint32_t mask = RemoteConfigRead(at, 4);
    RemoteConfigWrite(at, low, 4);
    if (link->Dead()) return false;
    if (mask == 0 || mask == 0xFFFFFFFFu) continue;
    Bar& bar = bars[i];
    bar.io = (mask & 1) != 0;
    if (bar.io) {
      bar.size = (~(mask & ~3u) + 1) & 0xFFFF;
      if (bar.size == 0) continue;
      uint32_t base = static_cast<uint32_t>(AlignUp(*ioBase, bar.size));
      RemoteConfigWrite(at, base | 1, 4);
      *ioBase = base + static_cast<uint32_t>(bar.size);
      bar.present = true;
      barSize[i] = bar.size;
      continue;
    }
    bar.wide = ((mask >> 1) & 3) == 2 && i < 5;
    uint64_t sizeMask = mask & ~0xFull;
    if (bar.wide) {
      uint32_t high = RemoteConfigRead(at + 4, 4);
      RemoteConfigWrite(at + 4, 0xFFFFFFFFu, 4);
      sizeMask |= static_cast<uint64_t>(RemoteConfigRead(at + 4, 4)) << 32;
      RemoteConfigWrite(at + 4, high, 4);
    } else {
      sizeMask |= 0xFFFFFFFF00000000ull;
    }
    bar.size = ~sizeMask + 1;
    if (bar.size == 0) continue;
    uint64_t base = AlignUp(*memoryBase, bar.size);
    RemoteConfigWrite(at, static_cast<uint32_t>(base) | (mask & 0xF), 4);
    if (bar.wide) RemoteConfigWrite(at + 4, static_cast<uint32_t>(base >> 32), 4);
    *memoryBase = base + bar.size;
    bar.present = true;
    barSize[i] = bar.size;
    if (bar.wide) ++i;
  }
  uint32_t command = RemoteConfigRead(kCommand, 2);
  RemoteConfigWrite(kCommand, command | kDecodeAndMaster, 2);
  // The header as the library will find it, for the sysfs attributes.
  for (uint32_t at = 0; at < kConfigBytes; at += 4) {
    Set32(at, WithIdentity(at, 4, RemoteConfigRead(at, 4)));
  }
  if (link->Dead()) return false;
  for (unsigned i = 0; i < 6; ++i) Follow(i);
  return !link->Dead();
}

void RemoteFunction::Follow(unsigned index) {
  Bar& bar = bars[index];
  if (!bar.present) return;
  uint32_t low = Get32(kFirstBar + 4 * index);
  uint64_t base;
  bool sizing;
  if (bar.io) {
    base = low & 0xFFFC;
    sizing = base == (~(bar.size - 1) & 0xFFFC);
  } else {
    uint32_t high = bar.wide ? Get32(kFirstBar + 4 * (index + 1)) : 0;
    base = (static_cast<uint64_t>(high) << 32 | low) & ~0xFull;
    sizing = (low & ~0xFu) == (static_cast<uint32_t>(~(bar.size - 1)) & ~0xFu) ||
             (bar.wide && high == 0xFFFFFFFFu);
  }
  // A BAR that reads its size mask is being sized: its range stays.
  if (sizing || base == bar.base) return;
  Unmap(index);
  if (base != 0) Map(index, base);
}

void RemoteFunction::Map(unsigned index, uint64_t base) {
  Bar& bar = bars[index];
  char name[64];
  snprintf(name, sizeof(name), "remote %s BAR%u", address.Name().c_str(), index);
  if (bar.io) {
    IoPorts(platform_)->Add(static_cast<uint32_t>(base), static_cast<uint32_t>(bar.size),
                            std::make_shared<RemotePorts>(link, static_cast<uint32_t>(base)), name);
  } else {
    PhysMem(platform_)->AddDevice(base, bar.size, std::make_shared<RemoteMemory>(link, base), name);
  }
  bar.base = base;
}

void RemoteFunction::Unmap(unsigned index) {
  Bar& bar = bars[index];
  if (bar.base == 0) return;
  if (bar.io) {
    IoPorts(platform_)->Remove(static_cast<uint32_t>(bar.base));
  } else {
    PhysMem(platform_)->RemoveRange(bar.base);
  }
  bar.base = 0;
}

void BuildRemoteDevices(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  RemoteLinkOptions options;
  options.path = settings.Get("bridge.socket");
  if (options.path.empty()) return;
  options.replyTimeoutMs = static_cast<int>(settings.Int("bridge.timeout_ms"));
  options.clockStep = settings.Get("bridge.clock") != "none";
  options.traceRequests = settings.Bool("bridge.trace");
  RemoteIdentity identity;
  identity.vendor = IdentityWord(settings, "bridge.vendor");
  identity.device = IdentityWord(settings, "bridge.device");
  identity.subsystemVendor = IdentityWord(settings, "bridge.subsystem_vendor");
  identity.subsystem = IdentityWord(settings, "bridge.subsystem");

  std::vector<std::pair<PciAddress, PciAddress>> devices;
  for (const auto& item : SettingItems(settings.Get("bridge.devices"))) {
    PciAddress local, remote;
    if (!ParseLocation(item.first, &local) || !ParseLocation(item.second, &remote)) {
      Report(platform, "bridge.devices: \"" + item.first + "=" + item.second +
                           "\" is no LOCAL=REMOTE pair of BB:DD.F locations");
      return;
    }
    devices.emplace_back(local, remote);
  }

  auto link = std::make_shared<RemoteLink>(platform, options);
  platform.SetComponent("bridge", link);
  if (!link->Connect(nullptr)) return;

  uint64_t memoryBase = static_cast<uint64_t>(settings.Int("bridge.memory_base"));
  uint32_t ioBase = static_cast<uint32_t>(settings.Int("bridge.io_base"));
  for (const auto& [local, remote] : devices) {
    auto function = std::make_shared<RemoteFunction>(platform, local, remote, link, identity);
    uint32_t ids = function->RemoteConfigRead(0, 4);
    if (link->Dead()) return;
    if ((ids & 0xFFFF) == 0xFFFF || (ids & 0xFFFF) == 0) {
      Report(platform, "remote device at " + options.path + ": no function at remote " +
                           remote.Name().substr(5));
      continue;
    }
    if (!function->Place(&memoryBase, &ioBase)) return;
    Pci(platform)->Add(function);
    platform.SetComponent("bridge:" + local.Name(), function);
  }

  uint64_t dmaBase = static_cast<uint64_t>(settings.Int("bridge.dma_base"));
  uint64_t dmaSize = static_cast<uint64_t>(settings.Int("bridge.dma_size"));
  if (dmaBase != 0 && dmaSize != 0) {
    auto helper = HelperDriverModel::Of(platform);
    auto memory = PhysMem(platform);
    if (helper->pool) memory->RemoveRange(helper->poolBase);
    helper->poolBase = dmaBase;
    helper->pool = std::make_shared<DmaPool>(static_cast<size_t>(dmaSize));
    helper->backing = std::make_shared<RemoteDma>(link, dmaBase);
    memory->AddDevice(dmaBase, dmaSize, std::make_shared<RemoteDmaMemory>(link, dmaBase, dmaSize),
                      "remote DMA memory");
  }
}

}  // namespace emu
