/*
 * Emulates the network interfaces of an OS driver on top of emulated PCI functions, reachable
 * through an ethtool socket, a netlink routing socket, sysfs nodes and an ifconfig program.
 * OsNetDriver::Of creates the model on first use and hooks it into the platform; BuildOsNetDriver
 * then fills it from the scenario settings. Both sockets pass requests to Ethtool or Route, which
 * apply injected faults, read or change the shared NetInterface records and log the outcome. Bind
 * and Unbind decide which interfaces are present, and names, indexes and sysfs links follow from
 * that. Ethtool and the bind hook return negative errno values, while the netlink helpers return
 * positive ones.
 */
#include "emulator/nic/os_driver/os_net_driver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/ethtool.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>

#include "emulator/core/scenarios.h"
#include "emulator/platform/system_programs.h"

namespace emu {

namespace {

const char kClassNet[] = "/sys/class/net";
// The EEPROM command block: command, magic, offset, length, then the data.
const size_t kEepromHeader = 16;
// An erase request counts its length in sectors of this many bytes, so a length of 2 covers 8192
// bytes.
const uint32_t kEraseSector = 4096;

// Reads a value in host byte order. The memcpy lets the block start at any alignment; the caller
// must have offset + sizeof(T) readable bytes.
template <typename T>
T Get(const uint8_t* block, size_t offset) {
  T value;
  memcpy(&value, block + offset, sizeof(value));
  return value;
}

// Fills a fixed text field that always ends in a zero byte: a 32-byte field takes at most 31
// characters and the rest is cleared. The size must be at least 1, since size - 1 would wrap.
void CopyText(char* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A datagram socket: the ethtool ioctl of the OS network drivers.
class EthtoolSocket : public FileModel {
 public:
  explicit EthtoolSocket(std::weak_ptr<OsNetDriver> driver) : driver_(std::move(driver)) {}
  // Errors go back as negative errno values, and only SIOCETHTOOL with a non-null argument reaches
  // the model.
  int Ioctl(EmulatedPlatform&, OpenFile&, unsigned long request, void* arg) override {
    std::shared_ptr<OsNetDriver> driver = driver_.lock();
    if (!driver) return -EOPNOTSUPP;
    if (request != SIOCETHTOOL) return -ENOTTY;
    if (arg == nullptr) return -EFAULT;
    return driver->Ethtool(static_cast<struct ifreq*>(arg));
  }

 private:
  // Weak, so an open descriptor does not keep the model alive; once the model is gone, calls fail
  // with EOPNOTSUPP.
  std::weak_ptr<OsNetDriver> driver_;
};

// A netlink routing socket: each write is a request, answered by the
// datagrams a later read takes one at a time (cut to the reader's buffer,
// as a datagram is).
class RouteSocket : public FileModel {
 public:
  explicit RouteSocket(std::weak_ptr<OsNetDriver> driver) : driver_(std::move(driver)) {}
  // Reports the whole buffer as consumed even when a request in it fails. The failure arrives as
  // an NLMSG_ERROR datagram that the program has to read.
  ssize_t Write(EmulatedPlatform&, OpenFile&, const void* buf, size_t n) override {
    std::shared_ptr<OsNetDriver> driver = driver_.lock();
    if (!driver) return -ECONNREFUSED;
    for (auto& answer : driver->Route(static_cast<const uint8_t*>(buf), n)) {
      // New answers queue behind unread ones, so replies are read in the order of the requests.
      answers_.push_back(std::move(answer));
    }
    return static_cast<ssize_t>(n);
  }
  ssize_t Read(EmulatedPlatform&, OpenFile&, void* buf, size_t n) override {
    if (answers_.empty()) return -EAGAIN;
    std::vector<uint8_t> answer = std::move(answers_.front());
    // The datagram leaves the queue before it is copied, so whatever does not fit is lost: a
    // 100-byte answer read with a 40-byte buffer returns 40, and the next read starts at the next
    // datagram.
    answers_.pop_front();
    size_t take = std::min(n, answer.size());
    memcpy(buf, answer.data(), take);
    return static_cast<ssize_t>(take);
  }
  // Answers are produced during Write, so a queued one is ready at the current time; with an empty
  // queue there is no time to give.
  std::optional<uint64_t> ReadyAtNs(EmulatedPlatform& p, OpenFile&) override {
    if (answers_.empty()) return std::nullopt;
    return p.clock.NowNs();
  }

 private:
  std::weak_ptr<OsNetDriver> driver_;
  std::deque<std::vector<uint8_t>> answers_;
};

// One routing message being built: header, the family's header, attributes.
class Message {
 public:
  // Starts with the zero-filled, padded space for both headers: a 16-byte ifinfomsg gives 16 + 16
  // = 32 bytes. The length field stays zero until AppendTo, because attributes still grow the
  // message.
  Message(uint16_t type, uint16_t flags, uint32_t sequence, const void* header, size_t size) {
    bytes_.resize(NLMSG_SPACE(size));
    auto* message = reinterpret_cast<nlmsghdr*>(bytes_.data());
    message->nlmsg_type = type;
    message->nlmsg_flags = flags;
    message->nlmsg_seq = sequence;
    message->nlmsg_pid = kPortId;
    memcpy(NLMSG_DATA(message), header, size);
  }
  // The recorded length excludes the padding, while the space taken includes it. The text "eth0"
  // is 5 bytes with its zero, so rta_len is 4 + 5 = 9 and the buffer grows by 12.
  void Attribute(uint16_t type, const void* data, size_t size) {
    size_t at = bytes_.size();
    bytes_.resize(at + RTA_SPACE(size));
    // Taken after the resize, which may move the buffer and would leave an earlier pointer
    // dangling.
    auto* attribute = reinterpret_cast<rtattr*>(bytes_.data() + at);
    attribute->rta_type = type;
    attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(size));
    memcpy(RTA_DATA(attribute), data, size);
  }
  void Text(uint16_t type, const std::string& text) {
    Attribute(type, text.c_str(), text.size() + 1);
  }
  // Appends the finished message to a datagram.
  void AppendTo(std::vector<uint8_t>* datagram) {
    // The final size is known only now. It is a multiple of 4, so several messages can sit back to
    // back in one datagram and a reader can step from one to the next.
    reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_len = static_cast<uint32_t>(bytes_.size());
    datagram->insert(datagram->end(), bytes_.begin(), bytes_.end());
  }
  // The port id the kernel gave the socket.
  static const uint32_t kPortId = 4242;

 private:
  std::vector<uint8_t> bytes_;
};

// Builds the answer for a failure and, with error 0, for an acknowledgement. The error goes in
// negated and the request's header is copied back, so that the sender can match it by sequence
// number.
std::vector<uint8_t> ErrorAnswer(const nlmsghdr* request, int error) {
  struct nlmsgerr body = {};
  body.error = -error;
  body.msg = *request;
  std::vector<uint8_t> datagram;
  Message(NLMSG_ERROR, 0, request->nlmsg_seq, &body, sizeof(body)).AppendTo(&datagram);
  return datagram;
}

// The attributes of a request after its family's header, by type.
std::map<uint16_t, std::string> Attributes(const nlmsghdr* message, size_t headerSize) {
  std::map<uint16_t, std::string> found;
  // Signed on purpose: a message shorter than its family header gives a negative count, RTA_OK
  // fails at once and the map stays empty. A 44-byte link request leaves 44 - 32 = 12 bytes of
  // attributes.
  int left = static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_SPACE(headerSize));
  auto* attribute = reinterpret_cast<const rtattr*>(
      reinterpret_cast<const uint8_t*>(NLMSG_DATA(message)) + NLMSG_ALIGN(headerSize));
  for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    // A type that occurs twice keeps its last value.
    found[attribute->rta_type].assign(static_cast<const char*>(RTA_DATA(attribute)),
                                      RTA_PAYLOAD(attribute));
  }
  return found;
}

// Cuts the attribute at its first zero byte, or takes it whole when it has none, so a name matches
// whether or not the sender included the terminator.
std::string NameOf(const std::string& attribute) {
  return std::string(attribute.c_str(), strnlen(attribute.c_str(), attribute.size()));
}

// An empty result means that the byte count does not fit the family: 4 for AF_INET, 16 for
// anything else. Callers use it as the failure sign.
std::string AddressText(int family, const std::string& bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  if (bytes.size() != (family == AF_INET ? 4u : 16u)) return "";
  inet_ntop(family, bytes.data(), text, sizeof(text));
  return text;
}

// The reverse of AddressText, giving raw network-order bytes. Empty or unparsable text gives an
// empty string, which Route reads as "no such address" for peer and broadcast.
std::string AddressBytes(int family, const std::string& text) {
  uint8_t bytes[16] = {};
  if (text.empty() || inet_pton(family, text.c_str(), bytes) != 1) return "";
  return std::string(reinterpret_cast<const char*>(bytes), family == AF_INET ? 4 : 16);
}

// Used for the request log only; a type that is not listed is still handled by Route, under the
// name "RTM_?".
const char* RouteTypeName(uint16_t type) {
  switch (type) {
    case RTM_GETLINK:
      return "RTM_GETLINK";
    case RTM_NEWLINK:
      return "RTM_NEWLINK";
    case RTM_SETLINK:
      return "RTM_SETLINK";
    case RTM_GETADDR:
      return "RTM_GETADDR";
    case RTM_NEWADDR:
      return "RTM_NEWADDR";
    default:
      return "RTM_?";
  }
}

bool ParseAddress(const std::string& text, PciAddress* address) {
  unsigned segment, bus, device, function;
  char end;
  // The final %c catches trailing text. "0000:3b:00.1" converts exactly 4 fields and is accepted,
  // "0000:3b:00.1x" converts 5 and is refused, and an address without its segment converts fewer
  // than 4.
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
  // A name outside the table is taken as a number, so a setting can give an errno value directly.
  return static_cast<int>(SettingNumber(name));
}

// Settings give the delay in milliseconds and the model keeps nanoseconds: 250 becomes
// 250,000,000. With "never" the request is accepted but has no effect.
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

// Creates a module's contents on first access, filled with 0xFF, the same value that an erase
// leaves. moduleSize matters only at that moment; a later change does not resize a module that
// exists.
std::vector<uint8_t>& NetInterface::Module(uint8_t module) {
  auto it = modules.find(module);
  if (it == modules.end())
    it = modules.emplace(module, std::vector<uint8_t>(moduleSize, 0xFF)).first;
  return it->second;
}

// Returns the platform's one model, creating and registering it the first time. The hooks
// installed here capture weak pointers, so they do not extend the model's life and must check that
// it still exists.
std::shared_ptr<OsNetDriver> OsNetDriver::Of(EmulatedPlatform& platform) {
  std::shared_ptr<OsNetDriver> model = platform.Component<OsNetDriver>("net.os_driver");
  if (model) return model;
  model = std::make_shared<OsNetDriver>(platform);
  platform.SetComponent("net.os_driver", model);
  std::weak_ptr<OsNetDriver> weak = model;
  platform.socketFactory = [weak](int domain, int type,
                                  int protocol) -> std::shared_ptr<FileModel> {
    // The low four bits hold the socket type; the mask drops SOCK_CLOEXEC and SOCK_NONBLOCK, which
    // callers may combine with it.
    if (domain == AF_NETLINK && protocol == NETLINK_ROUTE &&
        ((type & 0xF) == SOCK_RAW || (type & 0xF) == SOCK_DGRAM)) {
      return std::make_shared<RouteSocket>(weak);
    }
    if (domain != AF_INET || (type & 0xF) != SOCK_DGRAM) return nullptr;
    return std::make_shared<EthtoolSocket>(weak);
  };
  model->SetIfconfigInstalled(true);
  // Stands for a write to a driver's bind or unbind file. The return value covers the write alone;
  // the effect may come later or not at all, so a caller has to look at the function's driver to
  // learn the outcome.
  Pci(platform)->bindRequest = [weak](const PciAddress& address, const std::string& driver,
                                      bool bind) -> int {
    std::shared_ptr<OsNetDriver> self = weak.lock();
    if (!self) return -ENODEV;
    int refused = bind ? self->bindWriteError : self->unbindWriteError;
    if (refused != 0) return -refused;
    // Refused writes have returned already, so this list holds the accepted ones, including those
    // whose effect never comes.
    self->bindWrites.push_back(std::string(bind ? "bind " : "unbind ") + driver + " " +
                               address.Name());
    const BindDelay& delay = bind ? self->bindDelay : self->unbindDelay;
    if (delay.never) return 0;
    // Captures copies and looks everything up again, because it may run long after the request
    // returned.
    auto apply = [weak, address, driver, bind]() {
      std::shared_ptr<OsNetDriver> later = weak.lock();
      if (!later) return;
      std::shared_ptr<PciFunction> fn = Pci(later->platform_)->Find(address);
      if (!fn) return;
      // The state may have changed during the delay. A bind takes effect only if the function is
      // still free, an unbind only if the named driver still holds it; otherwise the late request
      // does nothing.
      if (bind && fn->driver.empty()) later->Bind(address, driver);
      if (!bind && fn->driver == driver) later->Unbind(address);
    };
    // Without a delay the change is complete before the write returns; otherwise it waits for the
    // emulated clock to reach the due time.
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

// Adds an interface to the model and shows it only if its driver holds the PCI function. The
// returned reference is to the model's own record, not to the argument.
NetInterface& OsNetDriver::AddInterface(const NetInterface& conf) {
  auto netif = std::make_unique<NetInterface>(conf);
  // An interface without a version of its own takes that of the kernel module with its driver's
  // name, if there is one.
  if (netif->version.empty()) {
    KernelModule* module = KernelModules::Of(platform_)->Find(netif->driver);
    if (module != nullptr) netif->version = module->version;
  }
  // The record lives on the heap behind the unique_ptr, so this reference stays good after the
  // move and when the vector grows.
  NetInterface& added = *netif;
  // Index 0 means "not chosen"; netlink requests also use 0 for "no index given".
  if (added.index == 0) added.index = nextIndex_++;
  interfaces_.push_back(std::move(netif));
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(added.function);
  Pci(platform_)->AddDriver(added.driver);
  // Takes a free function but never displaces another driver. If a different one holds the
  // function, the interface stays absent until Bind is called for its own driver.
  if (fn && fn->driver.empty()) Pci(platform_)->BindDriver(added.function, added.driver);
  added.present = fn && fn->driver == added.driver;
  if (added.present) ShowInterface(added);
  return added;
}

// Virtual interfaces are kept as names with no NetInterface record. Ethtool answers EOPNOTSUPP for
// them, link dumps leave them out, and their names still count as taken.
void OsNetDriver::AddVirtualInterface(const std::string& name) {
  virtual_.push_back(name);
  platform_.files.AddDir("/sys/devices/virtual/net/" + name);
  platform_.files.AddSymlink(std::string(kClassNet) + "/" + name,
                             "/sys/devices/virtual/net/" + name);
}

// Also finds interfaces whose driver is unbound, so callers must test present before treating the
// result as a live device.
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

// Replaces any fault already set for the command. The first skip requests pass, then count
// requests fail; a negative count fails without end and 0 fails none.
void OsNetDriver::FailCommand(uint32_t command, int error, int count, int skip) {
  faults_[command] = Fault{error, count, skip};
}

// Call once per request, since each call uses up a skip or a count. With skip 2 and count 1, the
// first two calls return 0, the third returns the error and later ones return 0. The error is
// positive.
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

// Adds or removes the program handler, so a scenario can run with or without ifconfig.
void OsNetDriver::SetIfconfigInstalled(bool installed) {
  if (!installed) {
    platform_.programs.RemoveHandler("ifconfig");
    return;
  }
  // The handler looks the model up at each call instead of capturing it, so the program table
  // holds no reference to the model.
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
  // For example, eth2 gets its directory at port0/net/eth2 below the function, and the class link
  // points there.
  std::string dir = fn->sysfsDir + "/port0/net/" + netif.name;
  platform_.files.AddDir(dir);
  platform_.files.AddSymlink(std::string(kClassNet) + "/" + netif.name, dir);
}

// Paths are built from the current name, so this must run before a rename. It removes the
// directories of both layouts, and the class link goes even if the PCI function no longer exists.
void OsNetDriver::HideInterface(NetInterface& netif) {
  std::shared_ptr<PciFunction> fn = Pci(platform_)->Find(netif.function);
  platform_.files.Remove(std::string(kClassNet) + "/" + netif.name);
  if (!fn) return;
  platform_.files.Remove(fn->sysfsDir + "/net/" + netif.name);
  platform_.files.Remove(fn->sysfsDir + "/port0/net/" + netif.name);
}

// Binds the PCI function first, then brings up each absent interface that belongs to this function
// and driver. Interfaces already present keep their name and state.
void OsNetDriver::Bind(const PciAddress& function, const std::string& driver) {
  Pci(platform_)->BindDriver(function, driver);
  platform_.trace.Addf("net.bind", "%s %s", driver.c_str(), function.Name().c_str());
  for (const auto& netif : interfaces_) {
    if (netif->function == function && netif->driver == driver && !netif->present) {
      // Must come before present is set and the nodes are made: NameTaken ignores absent
      // interfaces, so the old name is free for reuse, and ShowInterface needs the new name.
      Register(*netif);
      netif->present = true;
      ShowInterface(*netif);
    }
  }
}

// Names of absent interfaces are free; virtual names are always taken.
bool OsNetDriver::NameTaken(const std::string& name) const {
  if (std::find(virtual_.begin(), virtual_.end(), name) != virtual_.end()) return true;
  for (const auto& netif : interfaces_) {
    if (netif->present && netif->name == name) return true;
  }
  return false;
}

// Gives the state of a newly registered device: a new name and index, link down, default MTU and
// no addresses. A name or setting from before the unbind does not survive.
void OsNetDriver::Register(NetInterface& netif) {
  std::string name;
  // Takes the lowest free number: with eth0 and eth2 present the new interface becomes eth1.
  for (int n = 0; name.empty(); ++n) {
    std::string candidate = "eth" + std::to_string(n);
    if (!NameTaken(candidate)) name = candidate;
  }
  netif.name = name;
  // Each registration uses a new number, so an index remembered from before a rebind no longer
  // finds this interface.
  netif.index = nextIndex_++;
  netif.up = false;
  netif.mtu = netif.defaultMtu;
  netif.addresses.clear();
  platform_.trace.Addf("net.register", "%s index %d %s", name.c_str(), netif.index,
                       netif.function.Name().c_str());
}

// Unlike Find, this skips absent interfaces, so a result is a live device.
NetInterface* OsNetDriver::FindIndex(int index) {
  for (const auto& netif : interfaces_) {
    if (netif->present && netif->index == index) return netif.get();
  }
  return nullptr;
}

// The netlink counterpart of FailCommand, keyed by message type and with no skipped requests.
void OsNetDriver::FailRoute(uint16_t type, int error, int count) {
  routeFaults_[type] = Fault{error, count, 0};
}

int OsNetDriver::RouteFaulted(uint16_t type) {
  auto it = routeFaults_.find(type);
  if (it == routeFaults_.end() || it->second.count == 0) return 0;
  // A negative count is left as it is, so such a fault never runs out.
  if (it->second.count > 0) --it->second.count;
  return it->second.error;
}

// Answers each message in a write and returns the datagrams in reading order. A failed request
// gets one error datagram, a dump gets its parts and an end marker, and other requests get their
// data and then an acknowledgement if they asked for one.
std::vector<std::vector<uint8_t>> OsNetDriver::Route(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> answers;
  // Each whole message of the write, in order.
  for (size_t at = 0; at < size && size - at >= sizeof(nlmsghdr);) {
    const auto* request = reinterpret_cast<const nlmsghdr*>(data + at);
    // A length that is too small or runs past the buffer ends the walk, as the start of the next
    // message cannot be known. Neither it nor the bytes after it get an answer.
    if (request->nlmsg_len < sizeof(nlmsghdr) || request->nlmsg_len > size - at) break;
    // Messages start on 4-byte boundaries: a length of 45 moves on by 48.
    at += NLMSG_ALIGN(request->nlmsg_len);
    uint16_t type = request->nlmsg_type;
    // NLM_F_DUMP consists of two bits, and both must be set; a plain non-zero test would take
    // either one for a dump.
    bool dump = (request->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
    bool ack = (request->nlmsg_flags & NLM_F_ACK) != 0;
    uint32_t sequence = request->nlmsg_seq;
    std::string logged = RouteTypeName(type);
    // Asked once per message and before any handling, so an injected failure leaves the interfaces
    // unchanged.
    int error = RouteFaulted(type);
    std::vector<uint8_t> datagram;
    // Appends one link message to the shared datagram, so a dump packs all its links into a single
    // datagram, each marked as part of a multipart answer.
    auto linkAnswer = [&](const NetInterface& netif) {
      struct ifinfomsg info = {};
      info.ifi_family = AF_UNSPEC;
      info.ifi_type = 1;  // ARPHRD_ETHER
      info.ifi_index = netif.index;
      info.ifi_flags = static_cast<unsigned>(IFF_BROADCAST | IFF_MULTICAST) |
                       (netif.up ? static_cast<unsigned>(IFF_UP | IFF_RUNNING) : 0u);
      Message message(RTM_NEWLINK, dump ? NLM_F_MULTI : 0, sequence, &info, sizeof(info));
      message.Text(IFLA_IFNAME, netif.name);
      message.Attribute(IFLA_MTU, &netif.mtu, sizeof(netif.mtu));
      message.AppendTo(&datagram);
    };
    if (error == 0 && type == RTM_GETLINK &&
        request->nlmsg_len >= NLMSG_LENGTH(sizeof(struct ifinfomsg))) {
      const auto* info = static_cast<const struct ifinfomsg*>(NLMSG_DATA(request));
      std::map<uint16_t, std::string> attributes = Attributes(request, sizeof(*info));
      if (dump) {
        for (const auto& netif : interfaces_) {
          if (netif->present) linkAnswer(*netif);
        }
      } else {
        // An index takes precedence over a name; a request with neither ends in ENODEV.
        NetInterface* netif = info->ifi_index != 0 ? FindIndex(info->ifi_index)
                              : attributes.count(IFLA_IFNAME) != 0
                                  ? Find(NameOf(attributes[IFLA_IFNAME]))
                                  : nullptr;
        if (attributes.count(IFLA_IFNAME) != 0) logged += " " + NameOf(attributes[IFLA_IFNAME]);
        if (netif == nullptr || !netif->present) {
          error = ENODEV;
        } else {
          linkAnswer(*netif);
        }
      }
    } else if (error == 0 && type == RTM_GETADDR && dump) {
      for (const auto& netif : interfaces_) {
        if (!netif->present) continue;
        for (const NetAddress& address : netif->addresses) {
          struct ifaddrmsg header = {};
          header.ifa_family = static_cast<uint8_t>(address.family);
          header.ifa_prefixlen = address.prefix;
          header.ifa_scope = address.scope;
          header.ifa_index = static_cast<uint32_t>(netif->index);
          uint32_t flags = address.flags;
          // A valid lifetime of all ones means that the address does not expire, which the reader
          // expects to see as the permanent flag.
          if (address.valid == 0xFFFFFFFFu) flags |= IFA_F_PERMANENT;
          // The header field has room for the low 8 bits only, so the full 32-bit value also goes
          // out as IFA_FLAGS below.
          header.ifa_flags = static_cast<uint8_t>(flags);
          Message message(RTM_NEWADDR, NLM_F_MULTI, sequence, &header, sizeof(header));
          std::string local = AddressBytes(address.family, address.local);
          std::string peer = AddressBytes(address.family, address.peer);
          if (address.family == AF_INET) {
            // With a peer, IFA_ADDRESS carries the peer and IFA_LOCAL the interface's own address;
            // without one both are equal. The local text must be a valid address, as AddAddress
            // ensures for those it stores.
            message.Attribute(IFA_ADDRESS, peer.empty() ? local.data() : peer.data(), 4);
            message.Attribute(IFA_LOCAL, local.data(), 4);
            std::string broadcast = AddressBytes(AF_INET, address.broadcast);
            if (!broadcast.empty()) message.Attribute(IFA_BROADCAST, broadcast.data(), 4);
            message.Text(IFA_LABEL, address.label.empty() ? netif->name : address.label);
          } else {
            message.Attribute(IFA_ADDRESS, peer.empty() ? local.data() : peer.data(), 16);
            // IPv6 sends IFA_LOCAL only when a peer occupies IFA_ADDRESS.
            if (!peer.empty()) message.Attribute(IFA_LOCAL, local.data(), 16);
          }
          message.Attribute(IFA_FLAGS, &flags, sizeof(flags));
          struct ifa_cacheinfo lifetimes = {};
          lifetimes.ifa_prefered = address.preferred;
          lifetimes.ifa_valid = address.valid;
          message.Attribute(IFA_CACHEINFO, &lifetimes, sizeof(lifetimes));
          message.AppendTo(&datagram);
        }
      }
    } else if (error == 0 && (type == RTM_NEWLINK || type == RTM_SETLINK)) {
      error = ChangeLink(reinterpret_cast<const uint8_t*>(request), &logged);
    } else if (error == 0 && type == RTM_NEWADDR) {
      error = AddAddress(reinterpret_cast<const uint8_t*>(request), &logged);
    } else if (error == 0) {
      // Also reached by an RTM_GETADDR that is not a dump and by an RTM_GETLINK too short for its
      // header. An injected error skips this branch and is kept.
      error = EOPNOTSUPP;
    }
    // Gives lines such as "RTM_NEWLINK eth0 mtu 9000 up: ok", or the error text in place of "ok".
    routeRequests.push_back(logged + (error == 0 ? ": ok" : std::string(": ") + strerror(error)));
    platform_.trace.Addf("net.route", "%s", routeRequests.back().c_str());
    // Errors are reported whether or not the sender asked for an acknowledgement, and no data goes
    // with them.
    if (error != 0) {
      answers.push_back(ErrorAnswer(request, error));
      continue;
    }
    if (dump) {
      // The parts, then the end of the dump in a datagram of its own.
      if (!datagram.empty()) answers.push_back(std::move(datagram));
      std::vector<uint8_t> done;
      int zero = 0;
      Message(NLMSG_DONE, NLM_F_MULTI, sequence, &zero, sizeof(zero)).AppendTo(&done);
      answers.push_back(std::move(done));
    } else {
      if (!datagram.empty()) answers.push_back(std::move(datagram));
      if (ack) answers.push_back(ErrorAnswer(request, 0));
    }
  }
  return answers;
}

// A change of a link: its name (only while it is down, and to a free
// name), its MTU (68 to 9216 here), its up flag.
int OsNetDriver::ChangeLink(const uint8_t* bytes, std::string* logged) {
  const auto* request = reinterpret_cast<const nlmsghdr*>(bytes);
  if (request->nlmsg_len < NLMSG_LENGTH(sizeof(struct ifinfomsg))) return EINVAL;
  const auto* info = static_cast<const struct ifinfomsg*>(NLMSG_DATA(request));
  std::map<uint16_t, std::string> attributes = Attributes(request, sizeof(*info));
  // With an index, the name attribute is the new name; without one, it selects the link and
  // nothing is renamed.
  NetInterface* netif = info->ifi_index != 0                 ? FindIndex(info->ifi_index)
                        : attributes.count(IFLA_IFNAME) != 0 ? Find(NameOf(attributes[IFLA_IFNAME]))
                                                             : nullptr;
  if (netif == nullptr || !netif->present) return ENODEV;
  *logged += " " + netif->name;
  if (info->ifi_index != 0 && attributes.count(IFLA_IFNAME) != 0) {
    std::string name = NameOf(attributes[IFLA_IFNAME]);
    *logged += " name " + name;
    if (name != netif->name) {
      // IFNAMSIZ is 16 and includes the terminating zero, so 15 characters is the longest name. A
      // slash is refused because the name becomes part of a path.
      if (name.empty() || name.size() >= IFNAMSIZ || name.find('/') != std::string::npos) {
        return EINVAL;
      }
      if (netif->up) return EBUSY;
      if (NameTaken(name)) return EEXIST;
      // The old nodes must go while the record still holds the old name, since both calls build
      // their paths from it.
      HideInterface(*netif);
      netif->name = name;
      ShowInterface(*netif);
    }
  }
  // Changes apply in order, so a new name set above remains even if the MTU is refused here, and
  // the up flag below is then not reached.
  if (attributes.count(IFLA_MTU) != 0) {
    uint32_t mtu = 0;
    if (attributes[IFLA_MTU].size() != sizeof(mtu)) return EINVAL;
    memcpy(&mtu, attributes[IFLA_MTU].data(), sizeof(mtu));
    *logged += " mtu " + std::to_string(mtu);
    if (mtu < 68 || mtu > 9216) return EINVAL;
    netif->mtu = mtu;
  }
  // ifi_change says which flags to alter. When it is 0, non-zero flags count as a change of all of
  // them, and zero flags change nothing. So flags 0 brings the link down only if ifi_change
  // includes IFF_UP.
  uint32_t change = info->ifi_change != 0 ? info->ifi_change : info->ifi_flags != 0 ? ~0u : 0u;
  if ((change & IFF_UP) != 0) {
    netif->up = (info->ifi_flags & IFF_UP) != 0;
    *logged += netif->up ? " up" : " down";
  }
  return 0;
}

// A new address of a link (IFA_LOCAL, or IFA_ADDRESS alone); an address the
// link has already is refused with EEXIST when the request is exclusive.
int OsNetDriver::AddAddress(const uint8_t* bytes, std::string* logged) {
  const auto* request = reinterpret_cast<const nlmsghdr*>(bytes);
  if (request->nlmsg_len < NLMSG_LENGTH(sizeof(struct ifaddrmsg))) return EINVAL;
  const auto* header = static_cast<const struct ifaddrmsg*>(NLMSG_DATA(request));
  std::map<uint16_t, std::string> attributes = Attributes(request, sizeof(*header));
  NetInterface* netif = FindIndex(static_cast<int>(header->ifa_index));
  if (netif == nullptr) return ENODEV;
  int family = header->ifa_family;
  if (family != AF_INET && family != AF_INET6) return EAFNOSUPPORT;
  NetAddress address;
  address.family = family;
  address.prefix = header->ifa_prefixlen;
  address.scope = header->ifa_scope;
  address.flags = header->ifa_flags;
  // When neither attribute is present the lookup yields an empty string, which AddressText turns
  // into empty text and the next check into EINVAL.
  std::string local =
      attributes.count(IFA_LOCAL) != 0 ? attributes[IFA_LOCAL] : attributes[IFA_ADDRESS];
  address.local = AddressText(family, local);
  if (address.local.empty()) return EINVAL;
  // The two differ only on a point-to-point link, where IFA_ADDRESS is the other end.
  if (attributes.count(IFA_LOCAL) != 0 && attributes.count(IFA_ADDRESS) != 0 &&
      attributes[IFA_ADDRESS] != attributes[IFA_LOCAL]) {
    address.peer = AddressText(family, attributes[IFA_ADDRESS]);
  }
  if (attributes.count(IFA_BROADCAST) != 0) {
    address.broadcast = AddressText(AF_INET, attributes[IFA_BROADCAST]);
  }
  if (attributes.count(IFA_LABEL) != 0) address.label = NameOf(attributes[IFA_LABEL]);
  // The attribute holds all 32 flag bits and therefore replaces the 8 bits taken from the header.
  if (attributes.count(IFA_FLAGS) != 0 && attributes[IFA_FLAGS].size() == 4) {
    memcpy(&address.flags, attributes[IFA_FLAGS].data(), 4);
  }
  if (attributes.count(IFA_CACHEINFO) != 0 &&
      attributes[IFA_CACHEINFO].size() >= sizeof(struct ifa_cacheinfo)) {
    struct ifa_cacheinfo lifetimes;
    memcpy(&lifetimes, attributes[IFA_CACHEINFO].data(), sizeof(lifetimes));
    address.preferred = lifetimes.ifa_prefered;
    address.valid = lifetimes.ifa_valid;
  }
  *logged += " " + netif->name + " " + address.local + "/" + std::to_string(address.prefix);
  int maximum = family == AF_INET ? 32 : 128;
  if (address.prefix > maximum) return EINVAL;
  // The family and address decide a duplicate; the prefix is not compared. Without NLM_F_EXCL the
  // request succeeds and the held entry keeps its old prefix, flags and lifetimes.
  for (const NetAddress& held : netif->addresses) {
    if (held.family == family && held.local == address.local) {
      return (request->nlmsg_flags & NLM_F_EXCL) != 0 ? EEXIST : 0;
    }
  }
  // A new entry needs NLM_F_CREATE; a request without it can only name an address that the link
  // already has.
  if ((request->nlmsg_flags & NLM_F_CREATE) == 0) return ENOENT;
  netif->addresses.push_back(address);
  return 0;
}

// Takes the interfaces away before the driver releases the function, the reverse of Bind. The
// records stay in the list, so a later Bind can bring them back under a new name.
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

// Handles one ethtool request and records it with its result. A null data pointer returns before
// the log, so such a call does not appear in requests.
int OsNetDriver::Ethtool(struct ifreq* ifr) {
  EthtoolRequest logged;
  // ifr_name fills its array without a terminator when the name is long, hence the bounded length.
  logged.interface.assign(ifr->ifr_name, strnlen(ifr->ifr_name, IFNAMSIZ));
  auto* block = reinterpret_cast<uint8_t*>(ifr->ifr_data);
  if (block == nullptr) return -EFAULT;
  logged.command = Get<uint32_t>(block, 0);
  if (logged.command == kEthtoolGetEeprom || logged.command == kEthtoolSetEeprom) {
    logged.magic = Get<uint32_t>(block, 4);
    // The magic word packs three values: 0x12340301 gives device id 0x1234, access code 0x300 and
    // module 0x01.
    logged.deviceId = static_cast<uint16_t>(logged.magic >> 16);
    logged.accessCode = logged.magic & 0xF00;
    logged.module = static_cast<uint8_t>(logged.magic);
    logged.offset = Get<uint32_t>(block, 8);
    logged.length = Get<uint32_t>(block, 12);
    // An erase carries no data and its length counts sectors, so there are no payload bytes to
    // log.
    if (logged.command == kEthtoolSetEeprom && logged.accessCode != kNvmErase) {
      logged.data.assign(block + kEepromHeader, block + kEepromHeader + logged.length);
    }
  }

  NetInterface* netif = Find(logged.interface);
  bool isVirtual = std::find(virtual_.begin(), virtual_.end(), logged.interface) != virtual_.end();
  int rc = 0;
  // The interface is checked before the fault table, so requests to virtual or absent interfaces
  // do not use up an injected fault.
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
  // The log holds the positive errno, while the caller gets the negative value.
  logged.error = -rc;
  platform_.trace.Addf("net.ethtool", "%s cmd 0x%x magic 0x%08x offset %u length %u: %s",
                       logged.interface.c_str(), logged.command, logged.magic, logged.offset,
                       logged.length, rc == 0 ? "ok" : strerror(-rc));
  requests.push_back(std::move(logged));
  return rc;
}

// Fills these four text fields and leaves the rest of the caller's block as it was. The bus field
// falls back to the PCI address when no text is set.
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
  // Offset 0x02 of PCI configuration space is the device ID. The length check applies to every
  // access code and guarantees that data[0] exists below.
  if (!fn || logged.deviceId != fn->Get16(0x02) || logged.length == 0) return -EINVAL;
  bool write = command == kEthtoolSetEeprom;
  uint8_t* data = block + kEepromHeader;
  std::vector<uint8_t>& module = netif.Module(logged.module);
  // Compares by subtraction because a sum could wrap: offset 0xFFFFFFF0 plus length 0x20 is 0x10
  // in 32 bits. The result is used only after the switch, as an erase measures its length in
  // sectors.
  bool inRange = logged.offset <= module.size() && logged.length <= module.size() - logged.offset;
  switch (logged.accessCode) {
    case kNvmErase: {
      if (!write) return -EINVAL;
      // Widened to 64 bits because 0x100000 sectors times 4096 is 2^32, which would be 0 in 32
      // bits. An erase starts at the beginning of the module whatever the offset.
      uint64_t bytes = static_cast<uint64_t>(logged.length) * kEraseSector;
      if (bytes > module.size()) return -EINVAL;
      std::fill(module.begin(), module.begin() + static_cast<ptrdiff_t>(bytes), 0xFF);
      return 0;
    }
    case kNvmChecksum:
      if (!write) return -EINVAL;
      // Changes no module bytes; it only ends an open write transaction.
      netif.writeTransactionOpen = false;
      return 0;
    case kNvmCommand:
      if (write) {
        // Stores the command for a later read to return; module contents are not touched.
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
        // A shorter answer leaves zeros behind it from the memset, and a longer one is cut to the
        // requested length.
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
  // Reads act alike for the four remaining access codes and neither need nor change the write
  // transaction.
  if (!write) {
    memcpy(data, module.data() + logged.offset, logged.length);
    return 0;
  }
  // A write transaction opens with a start request and ends with an end
  // request; its middle pieces need it open.
  if (logged.accessCode == kNvmWriteStart) {
    netif.writeTransactionOpen = true;
  } else if (logged.accessCode == kNvmWriteContinue || logged.accessCode == kNvmWriteEnd) {
    // A piece outside a transaction is refused before any byte is stored. The range check has
    // already run, so an end request that is out of range leaves the transaction open.
    if (!netif.writeTransactionOpen) return -EINVAL;
    if (logged.accessCode == kNvmWriteEnd) netif.writeTransactionOpen = false;
  }
  // The start and end requests carry data too and are stored here, as is a single write, which
  // ignores the transaction state.
  memcpy(module.data() + logged.offset, data, logged.length);
  return 0;
}

// One argument prints the interface, and a second must be "up" or "down". Failures show as an exit
// status and text, as a program would report them.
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
    // The last three octets come from the PCI bus, device and function, so the address stays the
    // same across runs: function 3b:00.1 ends in 3b:00:01.
    snprintf(ether, sizeof(ether), "a4:5e:60:%02x:%02x:%02x", netif->function.bus,
             netif->function.device, netif->function.function);
    // The number is the sum of the named flags: 4096 + 64 + 2 + 1 = 4163 when up, 4096 + 2 = 4098
    // when down.
    reply.output = name +
                   (netif->up ? ": flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu "
                              : ": flags=4098<BROADCAST,MULTICAST>  mtu ") +
                   std::to_string(netif->mtu) + "\n" + "        ether " + ether +
                   "  txqueuelen 1000  (Ethernet)\n" + "        RX packets 0  bytes 0 (0.0 B)\n" +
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
  // Accepted without any effect, as a virtual interface has no up state in the model.
  if (isVirtual) return reply;
  bool up = verb == "up";
  // The exit status is set per interface and direction; a non-zero one makes the command fail and
  // leaves the link state alone.
  reply.exitStatus = up ? netif->upStatus : netif->downStatus;
  if (reply.exitStatus == 0) {
    netif->up = up;
    platform_.trace.Addf("net.ifconfig", "%s %s", name.c_str(), verb.c_str());
  } else {
    reply.output = "SIOCSIFFLAGS: Operation not permitted\n";
  }
  return reply;
}

// Applies the scenario settings. Of must come first, since it installs the hooks and ifconfig that
// the settings below then adjust.
void BuildOsNetDriver(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<OsNetDriver> model = OsNetDriver::Of(platform);
  model->AddVirtualInterface("lo");
  for (const auto& item : SettingItems(settings.Get("net.interfaces"))) {
    // NAME=SSSS:BB:DD.F/DRIVER[/down][/no-net-dir]
    NetInterface conf;
    conf.name = item.first;
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the end of the text, so a trailing slash yields a last empty part.
    // "0000:3b:00.0/drv/down" splits into the address, "drv" and "down".
    while (start <= item.second.size()) {
      size_t end = item.second.find('/', start);
      if (end == std::string::npos) end = item.second.size();
      parts.push_back(item.second.substr(start, end - start));
      start = end + 1;
    }
    // An entry without a valid address and a driver name is skipped, and the remaining entries are
    // still added.
    if (parts.size() < 2 || !ParseAddress(parts[0], &conf.function) || parts[1].empty()) continue;
    conf.driver = parts[1];
    // Options may come in any order, and unknown ones are ignored.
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
  // Accepts commas between the items by turning them into semicolons before the split.
  for (char& c : faults) c = c == ',' ? ';' : c;
  for (const auto& item : SettingItems(faults)) {
    if (item.first == "none") continue;
    // An item that names no error fails with EIO.
    int error = ErrnoByName(item.second.empty() ? "EIO" : item.second);
    // "all" sets a separate fault for each of the three commands, so each keeps its own count.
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
  // Opening the socket is refused through the platform's fault rules, before any socket of this
  // model is involved.
  if (settings.Get("net.socket") == "refused") {
    FaultRule rule;
    rule.call = "socket";
    rule.error = EACCES;
    platform.faults.Add(rule);
  }
}

}  // namespace emu
