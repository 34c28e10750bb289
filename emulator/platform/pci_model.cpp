#include "emulator/platform/pci_model.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_reference.h"

namespace emu {

namespace {

const uint32_t kVendorId = 0x00;
const uint32_t kCommand = 0x04;
const uint32_t kStatus = 0x06;
const uint32_t kRevision = 0x08;
const uint32_t kHeaderType = 0x0E;
const uint32_t kFirstBar = 0x10;
const uint32_t kSubsystemVendor = 0x2C;
const uint32_t kCapabilities = 0x34;
const uint32_t kInterruptLine = 0x3C;
// An unprivileged reader sees only the standard header.
const size_t kUnprivilegedBytes = 64;

std::string Hex(unsigned digits, unsigned long long value) {
  char text[32];
  snprintf(text, sizeof(text), "0x%0*llx\n", static_cast<int>(digits), value);
  return text;
}

// The function's "config" file, accessed as the kernel does it: an odd
// first byte, a word up to the dword boundary, dwords, then the tail.
class PciConfigFile : public FileModel {
 public:
  explicit PciConfigFile(std::weak_ptr<PciFunction> function) : function_(std::move(function)) {}

  int Open(EmulatedPlatform& p, OpenFile& f) override {
    if ((f.flags & O_ACCMODE) != O_RDONLY && p.facts.euid != 0) return -EACCES;
    std::shared_ptr<PciFunction> fn = function_.lock();
    return !fn || fn->Removed() ? -ENODEV : 0;
  }

  ssize_t Pread(EmulatedPlatform& p, OpenFile&, void* buf, size_t n, off_t off) override {
    std::shared_ptr<PciFunction> fn = function_.lock();
    if (!fn || fn->Removed()) return -ENODEV;
    size_t limit = fn->configSize;
    if (p.facts.euid != 0) limit = std::min(limit, kUnprivilegedBytes);
    if (off < 0) return -EINVAL;
    if (static_cast<size_t>(off) >= limit) return 0;
    size_t size = std::min(n, limit - static_cast<size_t>(off));
    uint8_t* out = static_cast<uint8_t*>(buf);
    uint32_t at = static_cast<uint32_t>(off);
    size_t left = size;
    auto take = [&](unsigned width) {
      uint32_t value = fn->OffBus() ? 0xFFFFFFFFu : fn->ConfigRead(at, width);
      for (unsigned i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
      out += width;
      at += width;
      left -= width;
    };
    if ((at & 1) && left > 0) take(1);
    if ((at & 3) && left > 2) take(2);
    while (left > 3) take(4);
    if (left >= 2) take(2);
    if (left > 0) take(1);
    return static_cast<ssize_t>(size);
  }

  ssize_t Pwrite(EmulatedPlatform&, OpenFile&, const void* buf, size_t n, off_t off) override {
    std::shared_ptr<PciFunction> fn = function_.lock();
    if (!fn) return -ENODEV;
    if (off < 0) return -EINVAL;
    if (static_cast<size_t>(off) >= fn->configSize) return 0;
    size_t size = std::min(n, fn->configSize - static_cast<size_t>(off));
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    uint32_t at = static_cast<uint32_t>(off);
    size_t left = size;
    auto put = [&](unsigned width) {
      uint32_t value = 0;
      for (unsigned i = 0; i < width; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
      if (!fn->OffBus()) fn->ConfigWrite(at, value, width);
      in += width;
      at += width;
      left -= width;
    };
    if ((at & 1) && left > 0) put(1);
    if ((at & 3) && left > 2) put(2);
    while (left > 3) put(4);
    if (left >= 2) put(2);
    if (left > 0) put(1);
    return static_cast<ssize_t>(size);
  }

  off_t Size(EmulatedPlatform&, OpenFile*) override {
    std::shared_ptr<PciFunction> fn = function_.lock();
    return fn ? static_cast<off_t>(fn->configSize) : 0;
  }

 private:
  std::weak_ptr<PciFunction> function_;
};

// An attribute computed from the function at each read.
std::shared_ptr<LiveFile> Attribute(
    std::weak_ptr<PciFunction> function, std::function<std::string(PciFunction&)> read,
    std::function<ssize_t(PciFunction&, const std::string&)> write = nullptr) {
  LiveFile::Writer writer = nullptr;
  if (write) {
    writer = [function, write](const std::string& data, off_t) -> ssize_t {
      std::shared_ptr<PciFunction> fn = function.lock();
      return fn ? write(*fn, data) : -ENODEV;
    };
  }
  return std::make_shared<LiveFile>(
      [function, read]() {
        std::shared_ptr<PciFunction> fn = function.lock();
        return fn ? read(*fn) : std::string();
      },
      writer);
}

// "start end flags" per BAR, then the expansion ROM, as the kernel lists them.
std::string ResourceText(PciFunction& fn) {
  std::string text;
  char line[80];
  bool bridge = (fn.Get8(kHeaderType) & 0x7F) == 1;
  unsigned bars = bridge ? 2 : 6;
  for (unsigned i = 0; i < 6; ++i) {
    unsigned long long start = 0, end = 0, flags = 0;
    uint32_t value = i < bars ? fn.Get32(kFirstBar + 4 * i) : 0;
    if (value != 0 && fn.barSize[i] != 0) {
      if (value & 1) {
        start = value & ~0x3u;
        flags = 0x40101;
      } else {
        start = value & ~0xFu;
        flags = 0x40200;
        if (((value >> 1) & 3) == 2 && i + 1 < 6) {
          start |= static_cast<unsigned long long>(fn.Get32(kFirstBar + 4 * (i + 1))) << 32;
          flags = 0x140204;
        }
      }
      end = start + fn.barSize[i] - 1;
    }
    snprintf(line, sizeof(line), "0x%016llx 0x%016llx 0x%016llx\n", start, end, flags);
    text += line;
  }
  snprintf(line, sizeof(line), "0x%016llx 0x%016llx 0x%016llx\n", 0ull, 0ull, 0ull);
  text += line;
  return text;
}

}  // namespace

std::string PciAddress::Name() const {
  char text[16];
  snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", segment, bus, device & 0x1F, function & 7);
  return text;
}

PciFunction::PciFunction(const PciAddress& at, size_t size)
    : address(at), configSize(size), config(size, 0), writable(size, 0), clearOnWrite(size, 0) {
  // The command register and the interrupt line take writes everywhere;
  // the status register's error bits clear on a written 1.
  SetWritable(kCommand, 2, 0x07FF);
  SetWriteOneToClear(kStatus, 2, 0xF900);
  SetWritable(kInterruptLine, 1, 0xFF);
}

uint32_t PciFunction::ConfigRead(uint32_t offset, unsigned width) {
  ++reads;
  uint32_t value = 0;
  for (unsigned i = 0; i < width && offset + i < configSize; ++i) {
    value |= static_cast<uint32_t>(config[offset + i]) << (8 * i);
  }
  return value;
}

void PciFunction::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  writes.push_back({offset, value, width});
  for (unsigned i = 0; i < width && offset + i < configSize; ++i) {
    uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    uint8_t& held = config[offset + i];
    uint8_t mask = writable[offset + i];
    held = static_cast<uint8_t>((held & ~mask) | (byte & mask));
    held = static_cast<uint8_t>(held & ~(byte & clearOnWrite[offset + i]));
  }
}

void PciFunction::Set8(uint32_t offset, uint8_t value) {
  if (offset < configSize) config[offset] = value;
}
void PciFunction::Set16(uint32_t offset, uint16_t value) {
  Set8(offset, static_cast<uint8_t>(value));
  Set8(offset + 1, static_cast<uint8_t>(value >> 8));
}
void PciFunction::Set32(uint32_t offset, uint32_t value) {
  Set16(offset, static_cast<uint16_t>(value));
  Set16(offset + 2, static_cast<uint16_t>(value >> 16));
}
uint8_t PciFunction::Get8(uint32_t offset) const {
  return offset < configSize ? config[offset] : 0xFF;
}
uint16_t PciFunction::Get16(uint32_t offset) const {
  return static_cast<uint16_t>(Get8(offset) | Get8(offset + 1) << 8);
}
uint32_t PciFunction::Get32(uint32_t offset) const {
  return static_cast<uint32_t>(Get16(offset)) | static_cast<uint32_t>(Get16(offset + 2)) << 16;
}

void PciFunction::SetWritable(uint32_t offset, unsigned width, uint32_t mask) {
  for (unsigned i = 0; i < width && offset + i < configSize; ++i) {
    writable[offset + i] = static_cast<uint8_t>(mask >> (8 * i));
  }
}

void PciFunction::SetWriteOneToClear(uint32_t offset, unsigned width, uint32_t mask) {
  for (unsigned i = 0; i < width && offset + i < configSize; ++i) {
    clearOnWrite[offset + i] = static_cast<uint8_t>(mask >> (8 * i));
  }
}

void PciFunction::SetIds(uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t revision,
                         uint16_t subsystemVendor, uint16_t subsystem) {
  Set16(kVendorId, vendor);
  Set16(kVendorId + 2, device);
  Set8(kRevision, revision);
  Set8(kRevision + 1, static_cast<uint8_t>(classCode));
  Set8(kRevision + 2, static_cast<uint8_t>(classCode >> 8));
  Set8(kRevision + 3, static_cast<uint8_t>(classCode >> 16));
  Set16(kSubsystemVendor, subsystemVendor);
  Set16(kSubsystemVendor + 2, subsystem);
}

void PciFunction::SetBar(unsigned index, uint32_t value, uint64_t size) {
  if (index >= 6) return;
  Set32(kFirstBar + 4 * index, value);
  barSize[index] = size;
}

void PciFunction::AddCapability(uint8_t offset, uint8_t id, const std::vector<uint8_t>& body) {
  Set16(kStatus, static_cast<uint16_t>(Get16(kStatus) | 0x10));
  // Appended at the end of the list.
  uint32_t link = kCapabilities;
  while (Get8(link) != 0) link = Get8(link) + 1u;
  Set8(link, offset);
  Set8(offset, id);
  Set8(offset + 1u, 0);
  for (size_t i = 0; i < body.size(); ++i) Set8(static_cast<uint32_t>(offset + 2 + i), body[i]);
}

// ---------------------------------------------------------------------------

PciTopology::PciTopology(EmulatedPlatform& platform) : platform_(platform) {
  platform_.files.AddDir("/sys/bus/pci/devices");
  platform_.files.AddDir("/sys/bus/pci/drivers");
  platform_.files.AddDir("/sys/bus/pci/slots");
}

std::shared_ptr<PciTopology> Pci(EmulatedPlatform& platform) {
  std::shared_ptr<PciTopology> pci = platform.Component<PciTopology>("pci");
  if (!pci) {
    pci = std::make_shared<PciTopology>(platform);
    platform.SetComponent("pci", pci);
  }
  return pci;
}

std::string PciTopology::ParentDir(const PciAddress& address) const {
  for (const Bridge& bridge : bridges_) {
    if (bridge.address.segment == address.segment && bridge.secondary == address.bus) {
      return bridge.dir;
    }
  }
  char root[32];
  snprintf(root, sizeof(root), "/sys/devices/pci%04x:%02x", address.segment, address.bus);
  return root;
}

std::shared_ptr<PciFunction> PciTopology::AddFunction(const PciFunctionIdentity& desc) {
  auto fn = std::make_shared<PciFunction>(desc.address, desc.configSize);
  fn->SetIds(desc.vendor, desc.device, desc.classCode, desc.revision, desc.subsystemVendor,
             desc.subsystem);
  if (desc.multiFunction) fn->Set8(kHeaderType, 0x80);
  return Add(fn);
}

std::shared_ptr<PciFunction> PciTopology::Add(std::shared_ptr<PciFunction> fn) {
  Remove(fn->address);
  std::string name = fn->address.Name();
  fn->sysfsDir = ParentDir(fn->address) + "/" + name;
  FileTree& files = platform_.files;
  files.AddDir(fn->sysfsDir);
  std::weak_ptr<PciFunction> weak = fn;
  files.AddLive(fn->sysfsDir + "/config", std::make_shared<PciConfigFile>(weak));
  files.AddLive(fn->sysfsDir + "/vendor",
                Attribute(weak, [](PciFunction& f) { return Hex(4, f.Get16(kVendorId)); }), 0444);
  files.AddLive(fn->sysfsDir + "/device",
                Attribute(weak, [](PciFunction& f) { return Hex(4, f.Get16(kVendorId + 2)); }),
                0444);
  files.AddLive(fn->sysfsDir + "/subsystem_vendor",
                Attribute(weak, [](PciFunction& f) { return Hex(4, f.Get16(kSubsystemVendor)); }),
                0444);
  files.AddLive(
      fn->sysfsDir + "/subsystem_device",
      Attribute(weak, [](PciFunction& f) { return Hex(4, f.Get16(kSubsystemVendor + 2)); }), 0444);
  files.AddLive(fn->sysfsDir + "/class",
                Attribute(weak, [](PciFunction& f) { return Hex(6, f.Get32(kRevision) >> 8); }),
                0444);
  files.AddLive(fn->sysfsDir + "/revision",
                Attribute(weak, [](PciFunction& f) { return Hex(2, f.Get8(kRevision)); }), 0444);
  files.AddLive(fn->sysfsDir + "/resource", Attribute(weak, ResourceText), 0444);
  files.AddLive(fn->sysfsDir + "/enable",
                Attribute(
                    weak, [](PciFunction& f) { return std::string(f.enabled ? "1\n" : "0\n"); },
                    [this](PciFunction& f, const std::string& data) -> ssize_t {
                      if (enableRefused) return -EACCES;
                      if (data.empty() || (data[0] != '0' && data[0] != '1')) return -EINVAL;
                      f.enabled = data[0] == '1';
                      return static_cast<ssize_t>(data.size());
                    }),
                0644);
  files.AddSymlink("/sys/bus/pci/devices/" + name, fn->sysfsDir);
  functions_.push_back(fn);
  if (!fn->driver.empty()) {
    std::string driver = fn->driver;
    fn->driver.clear();
    BindDriver(fn->address, driver);
  }
  return fn;
}

std::shared_ptr<PciFunction> PciTopology::AddBridge(const PciFunctionIdentity& desc,
                                                    uint8_t secondary, uint8_t subordinate) {
  PciFunctionIdentity bridgeSpec = desc;
  if (bridgeSpec.classCode == 0) bridgeSpec.classCode = 0x060400;
  std::shared_ptr<PciFunction> fn = AddFunction(bridgeSpec);
  fn->Set8(kHeaderType, static_cast<uint8_t>((desc.multiFunction ? 0x80 : 0) | 0x01));
  fn->Set8(0x18, desc.address.bus);  // primary, secondary and subordinate bus
  fn->Set8(0x19, secondary);
  fn->Set8(0x1A, subordinate);
  bridges_.push_back({desc.address, secondary, subordinate, fn->sysfsDir});
  return fn;
}

std::shared_ptr<PciFunction> PciTopology::AddBridgeFunction(std::shared_ptr<PciFunction> fn) {
  Add(fn);
  bridges_.push_back({fn->address, fn->Get8(0x19), fn->Get8(0x1A), fn->sysfsDir});
  return fn;
}

void PciTopology::Remove(const PciAddress& address) {
  auto it =
      std::find_if(functions_.begin(), functions_.end(),
                   [&](const std::shared_ptr<PciFunction>& f) { return f->address == address; });
  if (it == functions_.end()) return;
  std::shared_ptr<PciFunction> fn = *it;
  if (!fn->driver.empty()) UnbindDriver(address);
  // Functions below a bridge go with it.
  for (auto b = bridges_.begin(); b != bridges_.end(); ++b) {
    if (!(b->address == address)) continue;
    std::vector<PciAddress> below;
    for (const auto& child : functions_) {
      if (child->address.segment == address.segment && child->address.bus >= b->secondary &&
          child->address.bus <= b->subordinate) {
        below.push_back(child->address);
      }
    }
    bridges_.erase(b);
    for (const PciAddress& child : below) Remove(child);
    break;
  }
  it = std::find_if(functions_.begin(), functions_.end(),
                    [&](const std::shared_ptr<PciFunction>& f) { return f->address == address; });
  if (it != functions_.end()) functions_.erase(it);
  platform_.files.Remove(fn->sysfsDir);
  platform_.files.Remove("/sys/bus/pci/devices/" + address.Name());
}

std::shared_ptr<PciFunction> PciTopology::Find(const PciAddress& address) const {
  for (const auto& fn : functions_) {
    if (fn->address == address) return fn;
  }
  return nullptr;
}

void PciTopology::AddDriver(const std::string& driver) {
  std::string dir = "/sys/bus/pci/drivers/" + driver;
  if (platform_.files.Exists(dir)) return;
  platform_.files.AddDir(dir);
  // Writing a device name into "bind" or "unbind" binds or unbinds it.
  auto byName = [this](const std::string& data) -> std::shared_ptr<PciFunction> {
    std::string name = data.substr(0, data.find('\n'));
    for (const auto& fn : functions_) {
      if (fn->address.Name() == name) return fn;
    }
    return nullptr;
  };
  platform_.files.AddLive(
      dir + "/bind",
      std::make_shared<LiveFile>([] { return std::string(); },
                                 [this, byName, driver](const std::string& data, off_t) -> ssize_t {
                                   std::shared_ptr<PciFunction> fn = byName(data);
                                   if (!fn) return -ENODEV;
                                   if (!fn->driver.empty()) return -EBUSY;
                                   if (bindRequest) {
                                     int taken = bindRequest(fn->address, driver, true);
                                     if (taken < 0) return taken;
                                   } else {
                                     BindDriver(fn->address, driver);
                                   }
                                   return static_cast<ssize_t>(data.size());
                                 }),
      0200);
  platform_.files.AddLive(
      dir + "/unbind",
      std::make_shared<LiveFile>([] { return std::string(); },
                                 [this, byName, driver](const std::string& data, off_t) -> ssize_t {
                                   std::shared_ptr<PciFunction> fn = byName(data);
                                   if (!fn || fn->driver != driver) return -ENODEV;
                                   if (bindRequest) {
                                     int taken = bindRequest(fn->address, driver, false);
                                     if (taken < 0) return taken;
                                   } else {
                                     UnbindDriver(fn->address);
                                   }
                                   return static_cast<ssize_t>(data.size());
                                 }),
      0200);
  platform_.files.AddSymlink("/sys/module/" + driver + "/drivers/pci:" + driver, dir);
}

void PciTopology::BindDriver(const PciAddress& address, const std::string& driver) {
  std::shared_ptr<PciFunction> fn = Find(address);
  if (!fn || driver.empty()) return;
  if (!fn->driver.empty()) UnbindDriver(address);
  AddDriver(driver);
  fn->driver = driver;
  platform_.files.AddSymlink(fn->sysfsDir + "/driver", "/sys/bus/pci/drivers/" + driver);
  platform_.files.AddSymlink("/sys/bus/pci/drivers/" + driver + "/" + address.Name(), fn->sysfsDir);
}

void PciTopology::UnbindDriver(const PciAddress& address) {
  std::shared_ptr<PciFunction> fn = Find(address);
  if (!fn || fn->driver.empty()) return;
  platform_.files.Remove(fn->sysfsDir + "/driver");
  platform_.files.Remove("/sys/bus/pci/drivers/" + fn->driver + "/" + address.Name());
  fn->driver.clear();
}

void PciTopology::AddInterface(const PciAddress& address, const std::string& name) {
  std::shared_ptr<PciFunction> fn = Find(address);
  if (!fn) return;
  platform_.files.AddDir(fn->sysfsDir + "/net/" + name);
  platform_.files.AddSymlink("/sys/class/net/" + name, fn->sysfsDir + "/net/" + name);
}

void PciTopology::AddSlot(const std::string& name, const PciAddress& address) {
  char text[32];
  snprintf(text, sizeof(text), "%04x:%02x:%02x\n", address.segment, address.bus, address.device);
  platform_.files.AddFile("/sys/bus/pci/slots/" + name + "/address", text, 0444);
}

// ---------------------------------------------------------------------------
// Chipset builders. The functions carry the library maker's vendor id.

namespace {

const uint16_t kMakerVendorId = 0x7A1E;

PciFunctionIdentity ChipsetIdentity(uint8_t device, uint8_t function, uint16_t deviceId,
                                    uint32_t classCode) {
  PciFunctionIdentity desc;
  desc.address.device = device;
  desc.address.function = function;
  desc.vendor = kMakerVendorId;
  desc.device = deviceId;
  desc.classCode = classCode;
  desc.subsystemVendor = kMakerVendorId;
  desc.subsystem = 0x7270;
  return desc;
}

}  // namespace

std::shared_ptr<PciFunction> AddHostBridge(EmulatedPlatform& platform, uint16_t deviceId) {
  return Pci(platform)->AddFunction(ChipsetIdentity(0x00, 0, deviceId, 0x060000));
}

std::shared_ptr<PciFunction> AddHostInterface(EmulatedPlatform& platform, uint16_t deviceId,
                                              size_t configSize) {
  PciFunctionIdentity desc = ChipsetIdentity(0x16, 0, deviceId, 0x078000);
  desc.configSize = configSize;
  std::shared_ptr<PciFunction> fn = Pci(platform)->AddFunction(desc);
  fn->SetBar(0, 0xFE0A0004, 0x1000);  // 64-bit memory BAR
  fn->SetBar(1, 0, 0);
  fn->AddCapability(0x50, 0x01);  // power management
  fn->AddCapability(0x8C, 0x05);  // MSI
  return fn;
}

std::shared_ptr<PciFunction> AddLpcBridge(EmulatedPlatform& platform, uint16_t deviceId) {
  PciFunctionIdentity desc = ChipsetIdentity(0x1F, 0, deviceId, 0x060100);
  desc.multiFunction = true;
  return Pci(platform)->AddFunction(desc);
}

std::shared_ptr<PciFunction> AddSpiController(EmulatedPlatform& platform, uint16_t deviceId,
                                              uint32_t bar0) {
  std::shared_ptr<PciFunction> fn =
      Pci(platform)->AddFunction(ChipsetIdentity(0x1F, 5, deviceId, 0x0C8000));
  fn->SetBar(0, bar0 & ~0xFu, 0x1000);
  return fn;
}

void BuildPci(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::string topology = settings.Get("pci.topology");
  std::shared_ptr<PciTopology> pci = Pci(platform);
  pci->enableRefused = settings.Get("pci.enable_fault") == "refused";
  if (topology == "none") return;
  AddHostBridge(platform, 0x9B61);
  AddHostInterface(platform, static_cast<uint16_t>(settings.Int("pci.hostif_device_id")),
                   static_cast<size_t>(settings.Int("pci.hostif_config_size")));
  if (topology != "chipset") {
    // A root port with a two-port network adapter behind it, in slot 1: the
    // controller's model, whose registers the library reaches through
    // /dev/mem (gelda_reference.h); without /dev/mem, the functions alone.
    PciFunctionIdentity port = ChipsetIdentity(0x1C, 0, 0x9DB8, 0x060400);
    port.configSize = 4096;
    pci->AddBridge(port, 1, 1);
    bool modelled = settings.Get("mem.devmem") != "absent";
    for (uint8_t function = 0; modelled && function < 2; ++function) {
      AddReferenceAdapterPort(platform, function);
    }
    for (uint8_t function = 0; !modelled && function < 2; ++function) {
      PciFunctionIdentity nic;
      nic.address.bus = 1;
      nic.address.function = function;
      nic.vendor = kMakerVendorId;
      nic.device = 0x1F40;
      nic.classCode = 0x020000;
      nic.revision = 0x03;
      nic.subsystemVendor = kMakerVendorId;
      nic.subsystem = 0x0001;
      nic.configSize = 4096;
      nic.multiFunction = function == 0;
      std::shared_ptr<PciFunction> fn = pci->AddFunction(nic);
      fn->SetBar(0, 0xDF000000u - 0x100000u * function, 0x100000);
      fn->SetBar(2, 0x0000E001u + 0x20u * function, 0x20);
      fn->AddCapability(0x40, 0x01);
      fn->AddCapability(0xA0, 0x10);
    }
    pci->AddSlot("1", PciAddress{0, 1, 0, 0});
  }
  AddLpcBridge(platform, static_cast<uint16_t>(settings.Int("pci.lpc_device_id")));
  AddSpiController(platform, 0x9DA4, static_cast<uint32_t>(settings.Int("pci.spi_bar0")));

  // Faults on every configuration file.
  std::string fault = settings.Get("pci.config_fault");
  FaultRule rule;
  if (fault == "open") {
    rule.call = "open";
    rule.error = EACCES;
  } else if (fault == "read") {
    rule.call = "pread";
  } else if (fault == "short-read") {
    rule.call = "pread";
    rule.shortBytes = 2;
  } else if (fault == "write") {
    rule.call = "pwrite";
  } else {
    return;
  }
  for (const auto& fn : pci->Functions()) FailConfigAccess(platform, *fn, rule);
}

void FailConfigAccess(EmulatedPlatform& platform, const PciFunction& function,
                      const FaultRule& rule) {
  FaultRule config = rule;
  config.path = function.sysfsDir + "/config";
  platform.faults.Add(config);
  // Opens are checked against the path as given, so the bus's link counts too.
  if (rule.call == "open") {
    config.path = "/sys/bus/pci/devices/" + function.address.Name() + "/config";
    platform.faults.Add(config);
  }
}

}  // namespace emu
