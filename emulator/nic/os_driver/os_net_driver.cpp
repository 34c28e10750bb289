#include "emulator/nic/os_driver/os_net_driver.h"

#include <errno.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/platform/system_programs.h"

namespace emu {

namespace {

const char kClassNet[] = "/sys/class/net";
// The EEPROM command block: command, magic, offset, length, then the data.
const size_t kEepromHeader = 16;
const uint32_t kEraseSector = 4096;

template <typename T>
T Get(const uint8_t* block, size_t offset) {
  T value;
  memcpy(&value, block + offset, sizeof(value));
  return value;
}

void CopyText(char* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A datagram socket: the ethtool ioctl of the OS network drivers.
class EthtoolSocket : public FileModel {
 public:
  explicit EthtoolSocket(std::weak_ptr<OsNetDriver> driver) : driver_(std::move(driver)) {}
  int Ioctl(EmulatedPlatform&, OpenFile&, unsigned long request, void* arg) override {
    std::shared_ptr<OsNetDriver> driver = driver_.lock();
    if (!driver) return -EOPNOTSUPP;
    if (request != SIOCETHTOOL) return -ENOTTY;
    if (arg == nullptr) return -EFAULT;
    return driver->Ethtool(static_cast<struct ifreq*>(arg));
  }

 private:
  std::weak_ptr<OsNetDriver> driver_;
};

bool ParseAddress(const std::string& text, PciAddress* address) {
  unsigned segment, bus, device, function;
  char end;
  if (sscanf(text.c_str(), "%4x:%2x:%2x.%1x%c", &segment, &bus, &device, &function, &end) != 4) {
    return false;
  }
  address->segment = static_cast<uint8_t>(segment);
  address->bus = static_cast<uint8_t>(bus);
  address->device = static_cast<uint8_t>(device);
  address->function = static_cast<uint8_t>(function);
  return true;
}

int ErrnoByName(const std::string& name) {
  static const struct {
    const char* name;
    int value;
  } kNames[] = {{"EOPNOTSUPP", EOPNOTSUPP}, {"EIO", EIO},       {"EBUSY", EBUSY},
                {"EINVAL", EINVAL},         {"EPERM", EPERM},   {"EACCES", EACCES},
                {"ENODEV", ENODEV},         {"EAGAIN", EAGAIN}, {"EFAULT", EFAULT}};
  for (const auto& entry : kNames) {
    if (name == entry.name) return entry.value;
  }
  return static_cast<int>(SettingNumber(name));
}

BindDelay DelayOf(const std::string& text) {
  BindDelay delay;
  if (text == "never") {
    delay.never = true;
  } else {
    delay.ns = static_cast<uint64_t>(SettingNumber(text)) * 1000000ull;
  }
  return delay;
}

}  // namespace

std::vector<uint8_t>& NetInterface::Module(uint8_t module) {
  auto it = modules.find(module);
  if (it == modules.end())
    it = modules.emplace(module, std::vector<uint8_t>(moduleSize, 0xFF)).first;
  return it->second;
}

std::shared_ptr<OsNetDriver> OsNetDriver::Of(EmulatedPlatform& platform) {
  std::shared_ptr<OsNetDriver> model = platform.Component<OsNetDriver>("net.os_driver");
  if (model) return model;
  model = std::make_shared<OsNetDriver>(platform);
  platform.SetComponent("net.os_driver", model);
  std::weak_ptr<OsNetDriver> weak = model;
  platform.socketFactory = [weak](int domain, int type, int) -> std::shared_ptr<FileModel> {
    if (domain != AF_INET || (type & 0xF) != SOCK_DGRAM) return nullptr;
    return std::make_shared<EthtoolSocket>(weak);
  };
  model->SetIfconfigInstalled(true);
  Pci(platform)->bindRequest = [weak](const PciAddress& address, const std::string& driver,
                                      bool bind) -> int {
    std::shared_ptr<OsNetDriver> self = weak.lock();
    if (!self) return -ENODEV;
    int refused = bind ? self->bindWriteError : self->unbindWriteError;
    if (refused != 0) return -refused;
    self->bindWrites.push_back(std::string(bind ? "bind " : "unbind ") + driver + " " +
                               address.Name());
    const BindDelay& delay = bind ? self->bindDelay : self->unbindDelay;
    if (delay.never) return 0;
    auto apply = [weak, address, driver, bind]() {
      std::shared_ptr<OsNetDriver> later = weak.lock();
      if (!later) return;
      std::shared_ptr<PciFunction> fn = Pci(later->platform_)->Find(address);
      if (!fn) return;
      if (bind && fn->driver.empty()) later->Bind(address, driver);
      if (!bind && fn->driver == driver) later->Unbind(address);
    };
    if (delay.ns == 0) {
      apply();
    } else {
      self->platform_.clock.At(self->platform_.clock.NowNs() + delay.ns, apply);
    }
    return 0;
  };
  return model;
}

OsNetDriver::OsNetDriver(EmulatedPlatform& platform) : platform_(platform) {
  platform_.files.AddDir(kClassNet);
}

NetInterface& OsNetDriver::AddInterface(const NetInterface& conf) {
  auto netif = std::make_unique<NetInterface>(conf);
  if (netif->version.empty()) {
    KernelModule* module = KernelModules::Of(platform_)->Find(netif->driver);
    if (module != nullptr) netif->version = module->version;
  }
  NetInterface& added = *netif;
  interfaces_.push_back(std::move(netif));
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(added.function);
  Pci(platform_)->AddDriver(added.driver);
  if (fn && fn->driver.empty()) Pci(platform_)->BindDriver(added.function, added.driver);
  added.present = fn && fn->driver == added.driver;
  if (added.present) ShowInterface(added);
  return added;
}

void OsNetDriver::AddVirtualInterface(const std::string& name) {
  virtual_.push_back(name);
  platform_.files.AddDir("/sys/devices/virtual/net/" + name);
  platform_.files.AddSymlink(std::string(kClassNet) + "/" + name,
                             "/sys/devices/virtual/net/" + name);
}

NetInterface* OsNetDriver::Find(const std::string& name) {
  for (const auto& netif : interfaces_) {
    if (netif->name == name) return netif.get();
  }
  return nullptr;
}

std::vector<EthtoolRequest> OsNetDriver::RequestsOf(uint32_t command) const {
  std::vector<EthtoolRequest> out;
  for (const EthtoolRequest& r : requests) {
    if (r.command == command) out.push_back(r);
  }
  return out;
}

void OsNetDriver::FailCommand(uint32_t command, int error, int count, int skip) {
  faults_[command] = Fault{error, count, skip};
}

int OsNetDriver::Faulted(uint32_t command) {
  auto it = faults_.find(command);
  if (it == faults_.end()) return 0;
  Fault& fault = it->second;
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  if (fault.count == 0) return 0;
  if (fault.count > 0) --fault.count;
  return fault.error;
}

void OsNetDriver::SetIfconfigInstalled(bool installed) {
  if (!installed) {
    platform_.programs.RemoveHandler("ifconfig");
    return;
  }
  EmulatedPlatform* platform = &platform_;
  platform_.programs.AddHandler("ifconfig", [platform](const ProgramCall& call) {
    std::shared_ptr<OsNetDriver> self = OsNetDriver::Of(*platform);
    return self->Ifconfig(call);
  });
}

// The interface's nodes: its directory under the function ("net/NAME"), or
// under a child device of the function when the function lists no "net"
// directory of its own, and its "/sys/class/net" link.
void OsNetDriver::ShowInterface(NetInterface& netif) {
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(netif.function);
  if (!fn) return;
  if (netif.netDirectory) {
    Pci(platform_)->AddInterface(netif.function, netif.name);
    return;
  }
  std::string dir = fn->sysfsDir + "/port0/net/" + netif.name;
  platform_.files.AddDir(dir);
  platform_.files.AddSymlink(std::string(kClassNet) + "/" + netif.name, dir);
}

void OsNetDriver::HideInterface(NetInterface& netif) {
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(netif.function);
  platform_.files.Remove(std::string(kClassNet) + "/" + netif.name);
  if (!fn) return;
  platform_.files.Remove(fn->sysfsDir + "/net/" + netif.name);
  platform_.files.Remove(fn->sysfsDir + "/port0/net/" + netif.name);
}

void OsNetDriver::Bind(const PciAddress& function, const std::string& driver) {
  Pci(platform_)->BindDriver(function, driver);
  platform_.trace.Addf("net.bind", "%s %s", driver.c_str(), function.Name().c_str());
  for (const auto& netif : interfaces_) {
    if (netif->function == function && netif->driver == driver && !netif->present) {
      netif->present = true;
      ShowInterface(*netif);
    }
  }
}

void OsNetDriver::Unbind(const PciAddress& function) {
  platform_.trace.Addf("net.unbind", "%s", function.Name().c_str());
  for (const auto& netif : interfaces_) {
    if (netif->function == function && netif->present) {
      netif->present = false;
      HideInterface(*netif);
    }
  }
  Pci(platform_)->UnbindDriver(function);
}

int OsNetDriver::Ethtool(struct ifreq* ifr) {
  EthtoolRequest logged;
  logged.interface.assign(ifr->ifr_name, strnlen(ifr->ifr_name, IFNAMSIZ));
  auto* block = reinterpret_cast<uint8_t*>(ifr->ifr_data);
  if (block == nullptr) return -EFAULT;
  logged.command = Get<uint32_t>(block, 0);
  if (logged.command == kEthtoolGetEeprom || logged.command == kEthtoolSetEeprom) {
    logged.magic = Get<uint32_t>(block, 4);
    logged.deviceId = static_cast<uint16_t>(logged.magic >> 16);
    logged.accessCode = logged.magic & 0xF00;
    logged.module = static_cast<uint8_t>(logged.magic);
    logged.offset = Get<uint32_t>(block, 8);
    logged.length = Get<uint32_t>(block, 12);
    if (logged.command == kEthtoolSetEeprom && logged.accessCode != kNvmErase) {
      logged.data.assign(block + kEepromHeader, block + kEepromHeader + logged.length);
    }
  }

  NetInterface* netif = Find(logged.interface);
  bool isVirtual = std::find(virtual_.begin(), virtual_.end(), logged.interface) != virtual_.end();
  int rc = 0;
  if (isVirtual) {
    rc = -EOPNOTSUPP;
  } else if (netif == nullptr || !netif->present) {
    rc = -ENODEV;
  } else if (int error = Faulted(logged.command)) {
    rc = -error;
  } else if (logged.command == kEthtoolDriverInfo) {
    rc = DriverInfo(*netif, block);
  } else if (logged.command == kEthtoolGetEeprom || logged.command == kEthtoolSetEeprom) {
    rc = Eeprom(*netif, logged.command, block, logged);
  } else {
    rc = -EOPNOTSUPP;
  }
  logged.error = -rc;
  platform_.trace.Addf("net.ethtool", "%s cmd 0x%x magic 0x%08x offset %u length %u: %s",
                       logged.interface.c_str(), logged.command, logged.magic, logged.offset,
                       logged.length, rc == 0 ? "ok" : strerror(-rc));
  requests.push_back(std::move(logged));
  return rc;
}

int OsNetDriver::DriverInfo(NetInterface& netif, void* block) {
  auto* info = static_cast<struct ethtool_drvinfo*>(block);
  CopyText(info->driver, sizeof(info->driver), netif.driver);
  CopyText(info->version, sizeof(info->version), netif.version);
  CopyText(info->fw_version, sizeof(info->fw_version), netif.firmware);
  CopyText(info->bus_info, sizeof(info->bus_info),
           netif.busInfo.empty() ? netif.function.Name() : netif.busInfo);
  return 0;
}

int OsNetDriver::Eeprom(NetInterface& netif, uint32_t command, uint8_t* block,
                        EthtoolRequest& logged) {
  // The magic word names the device the request was meant for.
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(netif.function);
  if (!fn || logged.deviceId != fn->Get16(0x02) || logged.length == 0) return -EINVAL;
  bool write = command == kEthtoolSetEeprom;
  uint8_t* data = block + kEepromHeader;
  std::vector<uint8_t>& module = netif.Module(logged.module);
  bool inRange = logged.offset <= module.size() && logged.length <= module.size() - logged.offset;
  switch (logged.accessCode) {
    case kNvmErase: {
      if (!write) return -EINVAL;
      uint64_t bytes = static_cast<uint64_t>(logged.length) * kEraseSector;
      if (bytes > module.size()) return -EINVAL;
      std::fill(module.begin(), module.begin() + static_cast<ptrdiff_t>(bytes), 0xFF);
      return 0;
    }
    case kNvmChecksum:
      if (!write) return -EINVAL;
      netif.writeTransactionOpen = false;
      return 0;
    case kNvmCommand:
      if (write) {
        netif.lastCommand.assign(data, data + logged.length);
        return 0;
      }
      // Module 0 answers with the write-back (or the command echoed); the
      // others with the driver's state.
      memset(data, 0, logged.length);
      if (logged.module != 0) data[0] = netif.commandState;
      if (logged.module == 0) {
        const std::vector<uint8_t>& answer =
            netif.writeback.empty() ? netif.lastCommand : netif.writeback;
        if (!answer.empty()) {
          memcpy(data, answer.data(), std::min<size_t>(answer.size(), logged.length));
        }
      }
      return 0;
    case kNvmWriteStart:
    case kNvmWriteContinue:
    case kNvmWriteEnd:
    case kNvmSingle:
      break;
    default:
      return -EINVAL;
  }
  if (!inRange) return -EINVAL;
  if (!write) {
    memcpy(data, module.data() + logged.offset, logged.length);
    return 0;
  }
  // A write transaction opens with a start request and ends with an end
  // request; its middle pieces need it open.
  if (logged.accessCode == kNvmWriteStart) {
    netif.writeTransactionOpen = true;
  } else if (logged.accessCode == kNvmWriteContinue || logged.accessCode == kNvmWriteEnd) {
    if (!netif.writeTransactionOpen) return -EINVAL;
    if (logged.accessCode == kNvmWriteEnd) netif.writeTransactionOpen = false;
  }
  memcpy(module.data() + logged.offset, data, logged.length);
  return 0;
}

ProgramReply OsNetDriver::Ifconfig(const ProgramCall& call) {
  ProgramReply reply;
  if (call.argv.size() < 2 || call.argv.size() > 3) {
    reply.exitStatus = 1;
    reply.output = "Usage:\n  ifconfig [-a] [-v] [-s] <interface> [[<AF>] <address>]\n";
    return reply;
  }
  const std::string& name = call.argv[1];
  NetInterface* netif = Find(name);
  bool isVirtual = std::find(virtual_.begin(), virtual_.end(), name) != virtual_.end();
  bool present = isVirtual || (netif != nullptr && netif->present);
  if (call.argv.size() == 2) {
    if (!present) {
      reply.exitStatus = 1;
      reply.output = name + ": error fetching interface information: Device not found\n";
      return reply;
    }
    if (isVirtual) {
      reply.output = name + ": flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\n" +
                     "        inet 127.0.0.1  netmask 255.0.0.0\n" +
                     "        loop  txqueuelen 1000  (Local Loopback)\n";
      return reply;
    }
    char ether[32];
    snprintf(ether, sizeof(ether), "a4:5e:60:%02x:%02x:%02x", netif->function.bus,
             netif->function.device, netif->function.function);
    reply.output = name +
                   (netif->up ? ": flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
                              : ": flags=4098<BROADCAST,MULTICAST>  mtu 1500\n") +
                   "        ether " + ether + "  txqueuelen 1000  (Ethernet)\n" +
                   "        RX packets 0  bytes 0 (0.0 B)\n" +
                   "        TX packets 0  bytes 0 (0.0 B)\n";
    return reply;
  }
  const std::string& verb = call.argv[2];
  if (verb != "up" && verb != "down") {
    reply.exitStatus = 1;
    reply.output = verb + ": Unknown host\n";
    return reply;
  }
  if (!present) {
    reply.exitStatus = 1;
    reply.output = "SIOCGIFFLAGS: No such device\n";
    return reply;
  }
  if (isVirtual) return reply;
  bool up = verb == "up";
  reply.exitStatus = up ? netif->upStatus : netif->downStatus;
  if (reply.exitStatus == 0) {
    netif->up = up;
    platform_.trace.Addf("net.ifconfig", "%s %s", name.c_str(), verb.c_str());
  } else {
    reply.output = "SIOCSIFFLAGS: Operation not permitted\n";
  }
  return reply;
}

void BuildOsNetDriver(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<OsNetDriver> model = OsNetDriver::Of(platform);
  model->AddVirtualInterface("lo");
  for (const auto& item : SettingItems(settings.Get("net.interfaces"))) {
    // NAME=SSSS:BB:DD.F/DRIVER[/down][/no-net-dir]
    NetInterface conf;
    conf.name = item.first;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= item.second.size()) {
      size_t end = item.second.find('/', start);
      if (end == std::string::npos) end = item.second.size();
      parts.push_back(item.second.substr(start, end - start));
      start = end + 1;
    }
    if (parts.size() < 2 || !ParseAddress(parts[0], &conf.function) || parts[1].empty()) continue;
    conf.driver = parts[1];
    for (size_t i = 2; i < parts.size(); ++i) {
      if (parts[i] == "down") conf.up = false;
      if (parts[i] == "no-net-dir") conf.netDirectory = false;
    }
    conf.upStatus = conf.downStatus = static_cast<int>(settings.Int("net.ifconfig_status"));
    model->AddInterface(conf);
  }
  model->SetIfconfigInstalled(settings.Get("net.ifconfig") != "missing");
  model->bindDelay = DelayOf(settings.Get("net.bind_delay"));
  model->unbindDelay = DelayOf(settings.Get("net.unbind_delay"));
  if (settings.Get("net.bind_write") == "refused") model->bindWriteError = EACCES;
  if (settings.Get("net.unbind_write") == "refused") model->unbindWriteError = EACCES;

  // COMMAND=ERRNO items: drvinfo, eeprom-get, eeprom-set or all.
  std::string faults = settings.Get("net.ethtool_fault");
  for (char& c : faults) c = c == ',' ? ';' : c;
  for (const auto& item : SettingItems(faults)) {
    if (item.first == "none") continue;
    int error = ErrnoByName(item.second.empty() ? "EIO" : item.second);
    if (item.first == "drvinfo" || item.first == "all") {
      model->FailCommand(kEthtoolDriverInfo, error);
    }
    if (item.first == "eeprom-get" || item.first == "all") {
      model->FailCommand(kEthtoolGetEeprom, error);
    }
    if (item.first == "eeprom-set" || item.first == "all") {
      model->FailCommand(kEthtoolSetEeprom, error);
    }
  }
  if (settings.Get("net.socket") == "refused") {
    FaultRule rule;
    rule.call = "socket";
    rule.error = EACCES;
    platform.faults.Add(rule);
  }
}

}  // namespace emu
