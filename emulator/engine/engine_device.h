// The host-to-engine device of the emulated platform: the driver's sysfs
// directory "/sys/bus/pci/drivers/oxu_orak/0000:00:16.F/oxu/" with the node's
// entry, the character node under "/dev", the connect-client ioctl and a
// registry of engine client models by GUID. Each client model has its own
// maximum message length, protocol version and fault settings and answers
// the requests written to it with replies of exact lengths; replies become
// readable at a moment of virtual time, so time-outs cost no real time.
//
// Other models add clients without touching this file: derive from
// EngineClient (or TableClient for clients keyed by a command code) and
// register the model with EngineDevice::Of(platform)->Register().
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/core/byte_fields.h"
#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

// The driver's connect-client request and its 16-byte block.
constexpr unsigned long kEngineConnectIoctl = 0xC0104801ul;

// A client GUID in memory layout (first three groups little-endian), as the
// connect block carries it.
struct EngineGuid {
  uint8_t bytes[16] = {};
  // From the 8-4-4-4-12 text form; false for a malformed text.
  static bool Parse(const std::string& text, EngineGuid* out);
  // The text form of a GUID known to be well formed (zero otherwise).
  static EngineGuid Of(const char* text);
  std::string Text() const;
  bool operator<(const EngineGuid& other) const;
  bool operator==(const EngineGuid& other) const;
};

// How one client misbehaves. The reply faults apply after skipRequests
// requests have been answered normally.
struct EngineClientFaults {
  int connectErrno = 0;       // the connect ioctl fails with this errno
  unsigned skipRequests = 0;  // requests answered normally first
  ssize_t shortWrite = -1;    // a write takes at most this many bytes
  int writeErrno = 0;         // writes fail with this errno
  bool silent = false;        // no reply: the caller's wait times out
  bool emptyRead = false;     // the reply reads as 0 bytes
  int readErrno = 0;          // reading the reply fails with this errno
  size_t extraBytes = 0;      // replies grow by this many bytes (oversized)
  size_t cutBytes = 0;        // replies lose this many bytes at the end (undersized)
  uint64_t delayNs = 0;       // replies become readable this long after the request
};

// Fault settings from a scenario value: none, connect (ioctl refused),
// short-write, write-error, silent, empty-read, read-error, oversized,
// undersized, slow (a reply after 3 s). False for an unknown mode.
bool ParseClientFault(const std::string& mode, EngineClientFaults* faults);

// A reply waiting on a connection.
struct PendingReply {
  Bytes data;
  uint64_t readyAtNs = 0;
  bool empty = false;  // reads as 0 bytes
  int error = 0;       // reading it fails with this errno
};

class EngineClient;

// One open of the device node, connected to at most one client.
class EngineConnection {
 public:
  unsigned function = 0;  // host-interface function the node belongs to
  std::shared_ptr<EngineClient> client;
  std::deque<PendingReply> replies;
  // Queues a reply that becomes readable at the given virtual time.
  void Queue(Bytes data, uint64_t readyAtNs);
  bool open = true;
};

// One request as a client sees it, and the way to answer it.
struct EngineExchange {
  EmulatedPlatform& platform;
  const Bytes& request;
  std::shared_ptr<EngineConnection> connection;  // kept for replies sent later
  // Answers the request now (or after delayNs of virtual time).
  void Reply(Bytes data, uint64_t delayNs = 0);
  unsigned replies = 0;
};

// An engine client model.
class EngineClient {
 public:
  EngineClient(std::string name, const EngineGuid& guid, uint32_t maxMessageLength,
               uint8_t protocolVersion);
  virtual ~EngineClient() = default;

  std::string name;  // in the trace
  EngineGuid guid;
  uint32_t maxMessageLength;
  uint8_t protocolVersion;
  EngineClientFaults faults;
  // Requests carry key material: the trace shows their length only.
  bool secretRequests = false;

  // What the client saw: every request as written (the part a short write
  // took), and the connects and disconnects.
  std::vector<Bytes> requests;
  unsigned connects = 0;
  unsigned disconnects = 0;

  // Answers one request through the exchange; no reply leaves the caller
  // waiting.
  virtual void Answer(EngineExchange& exchange) = 0;
  virtual void OnConnect(EmulatedPlatform&, EngineConnection&) {}
  virtual void OnDisconnect(EmulatedPlatform&, EngineConnection&) {}

  // For a platform kept from one run to the next: KeepStart remembers the
  // client as it stands (as built), Reset puts it back so and empties what
  // it saw. A client whose requests change state of its own extends both.
  virtual void KeepStart();
  virtual void Reset();

 private:
  struct Start {
    uint32_t maxMessageLength = 0;
    uint8_t protocolVersion = 0;
    EngineClientFaults faults;
    bool secretRequests = false;
  };
  std::optional<Start> start_;
};

// A client whose requests are told apart by a code taken from the request
// (a header field); handlers are looked up by that code, and other models
// may add or replace handlers. A request too short for its code, or with a
// code no handler knows, goes to the fallback.
class TableClient : public EngineClient {
 public:
  using Handler = std::function<void(EngineExchange&)>;
  using CodeOf = std::function<bool(const Bytes& request, uint32_t* code)>;
  TableClient(std::string name, const EngineGuid& guid, uint32_t maxMessageLength,
              uint8_t protocolVersion, CodeOf codeOf);

  void On(uint32_t code, Handler handler) { handlers_[code] = std::move(handler); }
  bool Handles(uint32_t code) const { return handlers_.count(code) != 0; }
  Handler fallback;

  void Answer(EngineExchange& exchange) override;

 private:
  CodeOf codeOf_;
  std::map<uint32_t, Handler> handlers_;
};

// A client for tests: each request takes the next scripted reply (an
// absent reply is silence); with the script used up, the handler answers
// (or nothing does).
class ScriptedClient : public EngineClient {
 public:
  using EngineClient::EngineClient;
  struct Step {
    bool reply = true;
    Bytes data;
    uint64_t delayNs = 0;
  };
  std::deque<Step> script;
  std::function<void(EngineExchange&)> handler;
  void Then(Bytes data, uint64_t delayNs = 0) {
    script.push_back({true, std::move(data), delayNs});
  }
  void ThenSilence() { script.push_back({false, {}, 0}); }
  void Answer(EngineExchange& exchange) override;
};

// The device: its nodes, its sysfs entries and the client registry.
class EngineDevice : public FileModel, public std::enable_shared_from_this<EngineDevice> {
 public:
  // The device of a platform (made on first use, with no node yet).
  static std::shared_ptr<EngineDevice> Of(EmulatedPlatform& platform);

  // Registers a client on a host-interface function (0, 1 or 4), replacing
  // one of the same GUID there.
  void Register(std::shared_ptr<EngineClient> client, unsigned function = 0);
  void Unregister(const EngineGuid& guid, unsigned function = 0);
  std::shared_ptr<EngineClient> Find(const EngineGuid& guid, unsigned function = 0) const;
  // Every registered client, on every function.
  std::vector<std::shared_ptr<EngineClient>> Clients() const;
  template <class T>
  std::shared_ptr<T> FindAs(const EngineGuid& guid, unsigned function = 0) const {
    return std::dynamic_pointer_cast<T>(Find(guid, function));
  }

  // How the sysfs directory of a function looks.
  enum class NodeDir { kOne, kAbsent, kEmpty, kTwo };
  // Makes the driver's directory for a function and its node "/dev/NAME",
  // in place of what the function had; node false leaves the directory
  // entry without the node (ENOENT).
  void AddNode(unsigned function, const std::string& name, NodeDir dir = NodeDir::kOne,
               bool node = true);
  std::string NodePath(unsigned function) const;

  // Device faults: opens failing with ENODEV before one succeeds.
  unsigned busyOpens = 0;
  unsigned opens = 0;
  // Every client silent (the engine does not answer).
  bool silent = false;
  // Faults that every client shows in place of its own.
  std::optional<EngineClientFaults> everyClient;
  const EngineClientFaults& FaultsOf(const EngineClient& client) const;

  // Connections open now.
  size_t OpenConnections() const;

  // For a platform kept from one run to the next: KeepStart remembers the
  // device and every client registered now as they stand, Reset puts them
  // back so (the reply filter dropped, the connections forgotten; a run
  // that ended closed them all).
  void KeepStart();
  void Reset();

  // Sees every reply as it is read, before the reader gets it, and may
  // change its bytes (how the fuzzers damage the engine's answers).
  std::function<void(const EngineClient& client, Bytes& reply)> replyFilter;

  int Open(EmulatedPlatform& p, OpenFile& f) override;
  void Close(EmulatedPlatform& p, OpenFile& f) override;
  ssize_t Read(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n) override;
  ssize_t Write(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n) override;
  ssize_t Pread(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n, off_t off) override;
  ssize_t Pwrite(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n, off_t off) override;
  int Ioctl(EmulatedPlatform& p, OpenFile& f, unsigned long request, void* arg) override;
  std::optional<uint64_t> ReadyAtNs(EmulatedPlatform& p, OpenFile& f) override;

 private:
  explicit EngineDevice(EmulatedPlatform& platform) : platform_(platform) {}
  EmulatedPlatform& platform_;
  std::map<unsigned, std::map<EngineGuid, std::shared_ptr<EngineClient>>> clients_;
  std::map<unsigned, std::string> nodes_;  // function -> "/dev/NAME"
  std::vector<std::weak_ptr<EngineConnection>> connections_;
  struct Start {
    unsigned busyOpens = 0;
    bool silent = false;
    std::optional<EngineClientFaults> everyClient;
  };
  std::optional<Start> start_;
};

// Applies the fault setting `key` (ParseClientFault's modes) to the client;
// an unknown mode is traced and leaves the client as it was.
void ApplyClientFault(EngineClient& client, const ScenarioSettings& settings,
                      const std::string& key, EmulatedPlatform& platform);

// The device from the "engine.*" settings.
void BuildEngineDevice(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
