// The emulated platform: a model of a whole machine that answers the port's
// calls. Models of devices (PCI functions, the engine, the flash controller)
// hang off it; EmulatorSession installs it as the process's port.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/core/faults.h"
#include "emulator/core/file_tree.h"
#include "emulator/core/mmio.h"
#include "emulator/core/programs.h"
#include "emulator/core/trace.h"
#include "os/os_calls.h"

namespace emu {

struct ProcessFacts {
  uid_t uid = 0;
  uid_t euid = 0;
  pid_t pid = 4242;
  std::string sysname = "Linux";
  std::string nodename = "emuhost";
  std::string release = "6.1.0-emu";
  std::string version = "#1 SMP PREEMPT_DYNAMIC";
  std::string machine = "x86_64";
  // The environment the tool sees (nothing of the real one).
  std::map<std::string, std::string> env;
  long pageSize = 4096;
  long processors = 4;
};

// What must never really happen in a test.
struct Recorder {
  std::vector<int> reboots;  // reboot() commands
  unsigned syncs = 0;
  std::vector<std::string> removedModules;  // delete_module() names
  std::vector<std::string> createdNodes;    // mknod() paths
  std::vector<int> exits;                   // exit() statuses
  int rebootResult = 0;                     // what reboot() returns (-1 fails with EPERM)
  int deleteModuleResult = 0;
};

// Traffic on the descriptors of one path (as opened), counted by the port.
struct IoCount {
  uint64_t reads = 0;  // read and pread calls
  uint64_t bytesRead = 0;
  uint64_t writes = 0;  // write and pwrite calls
  uint64_t bytesWritten = 0;
};

struct StandardStreams {
  // Captured output (tests); when false the text goes to the real streams.
  bool capture = true;
  std::string out;
  std::string err;
  // Keyboard input fed to fd 0; nullopt reads the real standard input.
  std::optional<std::string> input;
  size_t inputPos = 0;
  bool stdinIsTerminal = false;
  bool stdoutIsTerminal = false;
  struct winsize window = {25, 80, 0, 0};
  struct termios terminal = {};
};

class EmulatedPlatform {
 public:
  EmulatedPlatform();
  ~EmulatedPlatform();
  EmulatedPlatform(const EmulatedPlatform&) = delete;
  EmulatedPlatform& operator=(const EmulatedPlatform&) = delete;

  VirtualClock clock;
  FileTree files;
  ProcessFacts facts;
  ProgramRunner programs;
  Recorder recorder;
  Trace trace;
  FaultSet faults;
  MmioMap mmio;
  StandardStreams streams;
  // The I/O port space (offset = port number); reads float high without it.
  std::shared_ptr<MmioModel> ioPorts;
  // Behaviour of sockets (the network drivers' ioctls); without it a socket
  // answers every ioctl with EOPNOTSUPP.
  std::function<std::shared_ptr<FileModel>(int domain, int type, int protocol)> socketFactory;
  // Called when mknod makes a node in the virtual tree, to attach a model.
  std::function<void(const std::string& path, mode_t mode, dev_t dev)> onMknod;
  std::vector<std::pair<int, std::string>> syslog;
  // What went through the descriptors of each path opened through the port.
  std::map<std::string, IoCount> io;

  // Models register themselves here by name so that others can find them.
  std::map<std::string, std::shared_ptr<void>> components;
  template <class T>
  std::shared_ptr<T> Component(const std::string& name) const {
    auto it = components.find(name);
    return it == components.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  template <class T>
  void SetComponent(const std::string& name, std::shared_ptr<T> value) {
    components[name] = std::static_pointer_cast<void>(value);
  }
  // The component of that name, made (default-constructed) on first use.
  template <class T>
  std::shared_ptr<T> ComponentMadeOnUse(const std::string& name) {
    std::shared_ptr<T> found = Component<T>(name);
    if (!found) {
      found = std::make_shared<T>();
      SetComponent(name, found);
    }
    return found;
  }

  // Descriptors opened through the port and not closed yet (virtual nodes
  // and real files alike); the standard streams are not counted.
  size_t OpenDescriptorCount() const { return open_.size(); }
  std::vector<std::string> OpenDescriptorPaths() const;
  // Descriptors open on virtual nodes whose path starts with prefix.
  size_t OpenVirtualCount(const std::string& prefix = "") const;

  // The descriptor table, used by the port.
  struct Descriptor {
    bool real = false;  // a real file opened through the port
    OpenFile file;      // for virtual nodes
    std::string path;
  };
  Descriptor* Lookup(int fd);
  // A real descriptor for a virtual node to be known by (the number the
  // tool holds): a duplicate of the platform's own descriptor of the real
  // /dev/null, which costs far less than an open; -1 when none is had.
  int ReserveDescriptor();
  // A virtual node's descriptor the tool closed: kept for the next
  // ReserveDescriptor rather than closed (a close and a duplicate are most of
  // a short open's cost). To the tool it is closed: IsSpareDescriptor.
  void ReleaseDescriptor(int fd);
  bool IsSpareDescriptor(int fd) const { return spare_.count(fd) != 0; }
  int AddDescriptor(Descriptor d, int realFd);
  void DropDescriptor(int fd);
  // What the kernel does at a process's end: every descriptor still open is
  // closed (its model told so).
  void CloseAllDescriptors();
  std::string cwd() const;

 private:
  std::map<int, Descriptor> open_;
  // The descriptor ReserveDescriptor duplicates, opened at its first call.
  int nullFd_ = -1;
  std::vector<int> spareFds_;
  std::unordered_set<int> spare_;
  // The last descriptor looked up (a poll sends one request after another
  // on one descriptor); map nodes stay put until they are erased.
  int lastFd_ = -1;
  Descriptor* last_ = nullptr;
};

// Installs the platform as the process's port for the scope; the previous
// port is restored at the end.
class EmulatorSession {
 public:
  explicit EmulatorSession(EmulatedPlatform& platform);
  ~EmulatorSession();
  EmulatorSession(const EmulatorSession&) = delete;
  EmulatorSession& operator=(const EmulatorSession&) = delete;

 private:
  OsCalls previous_;
  EmulatedPlatform* previousPlatform_;
};

// The platform the port currently answers for (nullptr outside a session).
EmulatedPlatform* CurrentPlatform();

// The emulated port's table (its calls go to CurrentPlatform()).
const OsCalls& EmulatedCalls();

}  // namespace emu
