#include "emulator/engine/engine_device.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/core/setting_bounds.h"
#include "emulator/platform/pci_model.h"

namespace emu {

namespace {

const char kDriverDir[] = "/sys/bus/pci/drivers/oxu_orak";
const char kDriverName[] = "oxu_orak";
constexpr unsigned kNodeMajor = 239;
// The bytes an oversized reply grows by.
constexpr uint8_t kOversizeFill = 0xEE;

std::string DeviceName(unsigned function) {
  char name[32];
  snprintf(name, sizeof(name), "0000:00:16.%u", function);
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// GUIDs and field helpers

bool EngineGuid::Parse(const std::string& text, EngineGuid* out) {
  // 8-4-4-4-12 hexadecimal digits.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return false;
  }
  uint8_t raw[16];
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    int hi = HexDigit(text[i]);
    int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n >= sizeof(raw)) return false;
    raw[n++] = static_cast<uint8_t>(hi << 4 | lo);
    ++i;
  }
  if (n != sizeof(raw)) return false;
  // The first three groups are stored little-endian.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out->bytes[i] = raw[order[i]];
  return true;
}

EngineGuid EngineGuid::Of(const char* text) {
  EngineGuid guid;
  if (text == nullptr || !Parse(text, &guid)) guid = EngineGuid();
  return guid;
}

std::string EngineGuid::Text() const {
  char text[40];
  snprintf(text, sizeof(text),
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[3],
           bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6], bytes[8], bytes[9],
           bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool EngineGuid::operator<(const EngineGuid& other) const {
  return memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

bool EngineGuid::operator==(const EngineGuid& other) const {
  return memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

void ApplyClientFault(EngineClient& client, const ScenarioSettings& settings,
                      const std::string& key, EmulatedPlatform& platform) {
  std::string mode = settings.Get(key);
  if (!ParseClientFault(mode, &client.faults)) {
    platform.trace.Addf("engine.settings", "%s: unknown fault \"%s\"", key.c_str(), mode.c_str());
  }
}

bool ParseClientFault(const std::string& mode, EngineClientFaults* faults) {
  EngineClientFaults f;
  size_t start = 0;
  while (start <= mode.size()) {
    size_t end = mode.find(',', start);
    if (end == std::string::npos) end = mode.size();
    std::string item = mode.substr(start, end - start);
    start = end + 1;
    std::string value;
    size_t eq = item.find('=');
    if (eq != std::string::npos) {
      value = item.substr(eq + 1);
      item = item.substr(0, eq);
    }
    // A count is whole digits (decimal or 0x hexadecimal) and nothing else;
    // a fault that takes none takes no "=".
    const bool counted = item == "short-write" || item == "oversized" || item == "undersized" ||
                         item == "slow" || item == "skip";
    uint64_t number = 0;
    if (eq != std::string::npos && (!counted || !SettingWholeNumber(value, UINT32_MAX, &number))) {
      return false;
    }
    if (item == "skip" && eq == std::string::npos) return false;
    if (item.empty() || item == "none") {
    } else if (item == "connect") {
      f.connectErrno = EIO;
    } else if (item == "short-write") {
      f.shortWrite = value.empty() ? 1 : static_cast<ssize_t>(number);
    } else if (item == "write-error") {
      f.writeErrno = EIO;
    } else if (item == "silent") {
      f.silent = true;
    } else if (item == "empty-read") {
      f.emptyRead = true;
    } else if (item == "read-error") {
      f.readErrno = EIO;
    } else if (item == "oversized") {
      f.extraBytes = value.empty() ? 1 : static_cast<size_t>(number);
    } else if (item == "undersized") {
      f.cutBytes = value.empty() ? 1 : static_cast<size_t>(number);
    } else if (item == "slow") {
      f.delayNs = (value.empty() ? 3000ull : number) * 1000000ull;
    } else if (item == "skip") {
      f.skipRequests = static_cast<unsigned>(number);
    } else {
      return false;
    }
  }
  *faults = f;
  return true;
}

// ---------------------------------------------------------------------------
// Connections, exchanges and the client kinds

void EngineConnection::Queue(Bytes data, uint64_t readyAtNs) {
  PendingReply reply;
  reply.data = std::move(data);
  reply.readyAtNs = readyAtNs;
  replies.push_back(std::move(reply));
}

void EngineExchange::Reply(Bytes data, uint64_t delayNs) {
  connection->Queue(std::move(data), platform.clock.NowNs() + delayNs);
  ++replies;
}

EngineClient::EngineClient(std::string clientName, const EngineGuid& clientGuid, uint32_t maxLength,
                           uint8_t version)
    : name(std::move(clientName)),
      guid(clientGuid),
      maxMessageLength(maxLength),
      protocolVersion(version) {}

void EngineClient::KeepStart() {
  start_ = Start{maxMessageLength, protocolVersion, faults, secretRequests};
}

void EngineClient::Reset() {
  if (start_) {
    maxMessageLength = start_->maxMessageLength;
    protocolVersion = start_->protocolVersion;
    faults = start_->faults;
    secretRequests = start_->secretRequests;
  }
  requests.clear();
  connects = 0;
  disconnects = 0;
}

TableClient::TableClient(std::string clientName, const EngineGuid& clientGuid, uint32_t maxLength,
                         uint8_t version, CodeOf codeOf)
    : EngineClient(std::move(clientName), clientGuid, maxLength, version),
      codeOf_(std::move(codeOf)) {}

void TableClient::Answer(EngineExchange& exchange) {
  uint32_t code = 0;
  if (codeOf_ && codeOf_(exchange.request, &code)) {
    auto it = handlers_.find(code);
    if (it != handlers_.end()) {
      it->second(exchange);
      return;
    }
  }
  if (fallback) fallback(exchange);
}

void ScriptedClient::Answer(EngineExchange& exchange) {
  if (!script.empty()) {
    Step step = std::move(script.front());
    script.pop_front();
    if (step.reply) exchange.Reply(std::move(step.data), step.delayNs);
    return;
  }
  if (handler) handler(exchange);
}

// ---------------------------------------------------------------------------
// The device

std::shared_ptr<EngineDevice> EngineDevice::Of(EmulatedPlatform& platform) {
  auto device = platform.Component<EngineDevice>("engine.device");
  if (!device) {
    device = std::shared_ptr<EngineDevice>(new EngineDevice(platform));
    platform.SetComponent("engine.device", device);
  }
  return device;
}

void EngineDevice::Register(std::shared_ptr<EngineClient> client, unsigned function) {
  if (!client) return;
  EngineGuid guid = client->guid;
  clients_[function][guid] = std::move(client);
}

void EngineDevice::Unregister(const EngineGuid& guid, unsigned function) {
  auto it = clients_.find(function);
  if (it != clients_.end()) it->second.erase(guid);
}

std::shared_ptr<EngineClient> EngineDevice::Find(const EngineGuid& guid, unsigned function) const {
  auto it = clients_.find(function);
  if (it == clients_.end()) return nullptr;
  auto client = it->second.find(guid);
  return client == it->second.end() ? nullptr : client->second;
}

std::vector<std::shared_ptr<EngineClient>> EngineDevice::Clients() const {
  std::vector<std::shared_ptr<EngineClient>> all;
  for (const auto& function : clients_) {
    for (const auto& client : function.second) all.push_back(client.second);
  }
  return all;
}

void EngineDevice::AddNode(unsigned function, const std::string& name, NodeDir dir, bool node) {
  // The driver's entry for the function: the device's own sysfs directory
  // when the PCI tree has the function, else a plain directory.
  std::string base = std::string(kDriverDir) + "/" + DeviceName(function);
  PciAddress address{0, 0, 0x16, static_cast<uint8_t>(function)};
  std::shared_ptr<PciTopology> pci = Pci(platform_);
  std::shared_ptr<PciFunction> fn = pci->Find(address);
  if (fn) {
    pci->BindDriver(address, kDriverName);
    base = fn->sysfsDir;
  } else {
    platform_.files.AddDir(base);
  }
  // A function has one node: what an earlier call made goes first.
  platform_.files.Remove(base + "/oxu");
  auto old = nodes_.find(function);
  if (old != nodes_.end()) platform_.files.Remove(old->second);
  switch (dir) {
    case NodeDir::kOne:
      platform_.files.AddDir(base + "/oxu/" + name);
      break;
    case NodeDir::kTwo:
      platform_.files.AddDir(base + "/oxu/" + name);
      platform_.files.AddDir(base + "/oxu/" + name + "a");
      break;
    case NodeDir::kEmpty:
      platform_.files.AddDir(base + "/oxu");
      break;
    case NodeDir::kAbsent:
      break;
  }
  std::string path = "/dev/" + name;
  nodes_[function] = path;
  if (node) {
    platform_.files.AddDevice(path, shared_from_this(),
                              makedev(kNodeMajor, static_cast<unsigned>(nodes_.size() - 1)), 0600);
  }
}

std::string EngineDevice::NodePath(unsigned function) const {
  auto it = nodes_.find(function);
  return it == nodes_.end() ? "" : it->second;
}

size_t EngineDevice::OpenConnections() const {
  size_t open = 0;
  for (const auto& weak : connections_) {
    auto c = weak.lock();
    if (c && c->open) ++open;
  }
  return open;
}

void EngineDevice::KeepStart() {
  start_ = Start{busyOpens, silent, everyClient};
  for (const std::shared_ptr<EngineClient>& client : Clients()) client->KeepStart();
}

void EngineDevice::Reset() {
  if (start_) {
    busyOpens = start_->busyOpens;
    silent = start_->silent;
    everyClient = start_->everyClient;
  }
  opens = 0;
  replyFilter = nullptr;
  connections_.clear();
  for (const std::shared_ptr<EngineClient>& client : Clients()) client->Reset();
}

const EngineClientFaults& EngineDevice::FaultsOf(const EngineClient& client) const {
  return everyClient ? *everyClient : client.faults;
}

namespace {

std::shared_ptr<EngineConnection> ConnectionOf(OpenFile& f) {
  return std::static_pointer_cast<EngineConnection>(f.state);
}

}  // namespace

int EngineDevice::Open(EmulatedPlatform& p, OpenFile& f) {
  ++opens;
  if (busyOpens > 0) {
    --busyOpens;
    p.trace.Addf("engine.busy", "%s", f.path.c_str());
    return -ENODEV;
  }
  auto connection = std::make_shared<EngineConnection>();
  for (const auto& node : nodes_) {
    if (node.second == f.path) connection->function = node.first;
  }
  f.state = connection;
  connections_.push_back(connection);
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const std::weak_ptr<EngineConnection>& w) {
                                      auto c = w.lock();
                                      return !c || !c->open;
                                    }),
                     connections_.end());
  return 0;
}

void EngineDevice::Close(EmulatedPlatform& p, OpenFile& f) {
  auto connection = ConnectionOf(f);
  if (!connection) return;
  connection->open = false;
  connection->replies.clear();
  if (connection->client) {
    ++connection->client->disconnects;
    connection->client->OnDisconnect(p, *connection);
    p.trace.Addf("engine.disconnect", "%s", connection->client->name.c_str());
  }
}

int EngineDevice::Ioctl(EmulatedPlatform& p, OpenFile& f, unsigned long request, void* arg) {
  auto connection = ConnectionOf(f);
  if (!connection || request != kEngineConnectIoctl) return -ENOTTY;
  if (arg == nullptr) return -EFAULT;
  if (connection->client) return -EBUSY;
  auto* block = static_cast<uint8_t*>(arg);
  EngineGuid guid;
  memcpy(guid.bytes, block, sizeof(guid.bytes));
  std::shared_ptr<EngineClient> client = Find(guid, connection->function);
  if (!client) {
    p.trace.Addf("engine.connect", "%s: no such client", guid.Text().c_str());
    return -ENOTTY;
  }
  const EngineClientFaults& faults = FaultsOf(*client);
  if (faults.connectErrno != 0) {
    p.trace.Addf("engine.connect", "%s: refused", client->name.c_str());
    return -faults.connectErrno;
  }
  memset(block, 0, 16);
  memcpy(block, &client->maxMessageLength, sizeof(uint32_t));
  block[4] = client->protocolVersion;
  connection->client = client;
  ++client->connects;
  client->OnConnect(p, *connection);
  p.trace.Addf("engine.connect", "%s max %u version %u", client->name.c_str(),
               client->maxMessageLength, client->protocolVersion);
  return 0;
}

ssize_t EngineDevice::Write(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n) {
  auto connection = ConnectionOf(f);
  if (!connection || !connection->client) return -ENODEV;
  std::shared_ptr<EngineClient> client = connection->client;
  if (n > client->maxMessageLength) return -EFBIG;
  const EngineClientFaults& faults = FaultsOf(*client);
  bool faulty = client->requests.size() >= faults.skipRequests;
  if (faulty && faults.writeErrno != 0) return -faults.writeErrno;
  size_t take = n;
  if (faulty && faults.shortWrite >= 0) take = std::min(n, static_cast<size_t>(faults.shortWrite));

  const auto* bytes = static_cast<const uint8_t*>(buf);
  client->requests.emplace_back(bytes, bytes + take);
  const Bytes& request = client->requests.back();
  if (!p.trace.recording) {
    // Nothing formatted for a trace that keeps nothing.
  } else if (client->secretRequests) {
    p.trace.Addf("engine.request", "%s (%zu bytes, not shown)", client->name.c_str(),
                 request.size());
  } else {
    p.trace.Addf("engine.request", "%s %s", client->name.c_str(), HexBytes(request).c_str());
  }
  // A request cut short is never answered.
  if (take < n) return static_cast<ssize_t>(take);
  if (silent || (faulty && faults.silent)) {
    p.trace.Addf("engine.silent", "%s", client->name.c_str());
    return static_cast<ssize_t>(take);
  }

  Bytes copy = request;  // the log may grow while the client answers
  size_t queued = connection->replies.size();
  EngineExchange exchange{p, copy, connection};
  client->Answer(exchange);
  if (faulty) {
    for (size_t i = queued; i < connection->replies.size(); ++i) {
      PendingReply& reply = connection->replies[i];
      reply.readyAtNs += faults.delayNs;
      reply.data.resize(reply.data.size() + faults.extraBytes, kOversizeFill);
      reply.data.resize(reply.data.size() - std::min(reply.data.size(), faults.cutBytes));
      reply.empty = faults.emptyRead;
      reply.error = faults.readErrno;
    }
  }
  return static_cast<ssize_t>(take);
}

ssize_t EngineDevice::Read(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n) {
  auto connection = ConnectionOf(f);
  if (!connection || !connection->client) return -ENODEV;
  if (connection->replies.empty()) {
    // A read with nothing to come would block for ever.
    p.trace.Addf("engine.read", "%s: nothing pending", connection->client->name.c_str());
    return -EAGAIN;
  }
  PendingReply reply = std::move(connection->replies.front());
  connection->replies.pop_front();
  // A blocking read waits for the reply.
  p.clock.AdvanceTo(reply.readyAtNs);
  if (reply.error != 0) return -reply.error;
  if (reply.empty) {
    p.trace.Addf("engine.reply", "%s (empty)", connection->client->name.c_str());
    return 0;
  }
  if (replyFilter) replyFilter(*connection->client, reply.data);
  size_t take = std::min(n, reply.data.size());
  memcpy(buf, reply.data.data(), take);
  if (p.trace.recording) {
    p.trace.Addf("engine.reply", "%s %s", connection->client->name.c_str(),
                 HexBytes(reply.data).c_str());
  }
  return static_cast<ssize_t>(take);
}

ssize_t EngineDevice::Pread(EmulatedPlatform&, OpenFile&, void*, size_t, off_t) { return -ESPIPE; }

ssize_t EngineDevice::Pwrite(EmulatedPlatform&, OpenFile&, const void*, size_t, off_t) {
  return -ESPIPE;
}

std::optional<uint64_t> EngineDevice::ReadyAtNs(EmulatedPlatform&, OpenFile& f) {
  auto connection = ConnectionOf(f);
  if (!connection || connection->replies.empty()) return std::nullopt;
  return connection->replies.front().readyAtNs;
}

// ---------------------------------------------------------------------------
// Building from the settings

void BuildEngineDevice(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<EngineDevice> device = EngineDevice::Of(platform);
  device->busyOpens = static_cast<unsigned>(settings.Int("engine.busy_opens"));
  device->silent = settings.Bool("engine.silent");
  std::string fault = settings.Get("engine.fault");
  EngineClientFaults faults;
  if (!fault.empty() && fault != "none" && ParseClientFault(fault, &faults)) {
    device->everyClient = faults;
  }
  if (!settings.Bool("engine.driver")) return;

  std::string mode = settings.Get("engine.node_dir");
  EngineDevice::NodeDir dir = EngineDevice::NodeDir::kOne;
  if (mode == "absent") dir = EngineDevice::NodeDir::kAbsent;
  if (mode == "empty") dir = EngineDevice::NodeDir::kEmpty;
  if (mode == "two") dir = EngineDevice::NodeDir::kTwo;
  bool node = settings.Bool("engine.node");
  // One node per host-interface function, numbered in order.
  std::string functions = settings.Get("engine.functions");
  unsigned index = 0;
  for (size_t start = 0; start < functions.size();) {
    size_t end = functions.find(',', start);
    if (end == std::string::npos) end = functions.size();
    std::string item = functions.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    unsigned function = static_cast<unsigned>(strtoul(item.c_str(), nullptr, 0));
    // The driver binds only to functions the PCI tree has.
    if (!Pci(platform)->Find(PciAddress{0, 0, 0x16, static_cast<uint8_t>(function)})) continue;
    device->AddNode(function, "oxu" + std::to_string(index++), dir, node);
  }

  // The driver module's build stamp, as modinfo reports it.
  std::string vermagic = settings.Get("engine.vermagic");
  if (vermagic.empty()) vermagic = platform.facts.release + " SMP preempt mod_unload modversions ";
  platform.programs.Add("modinfo -F vermagic oxu", ProgramReply{0, vermagic + "\n"});
}

}  // namespace emu
