// The operating system's own network drivers, as a tool meets them: network
// interfaces of PCI functions in sysfs ("/sys/class/net" and the function's
// "net" directory), the ethtool ioctl on a datagram socket (driver
// information, EEPROM get and set with the NVM access word in the magic
// field), the "ifconfig" program for an interface's state, the kernel's
// routing messages on a netlink socket (links and addresses: read, changed,
// renamed), and the drivers' "bind" and "unbind" files, which may take
// effect after a delay in virtual time, never, or refuse the write.
//
// As the kernel does, a driver bound again registers a new interface: a new
// index, down, with its default MTU, no address, and the first free
// "eth%d" name.
#pragma once

#include <net/if.h>
#include <stdint.h>
#include <sys/socket.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/platform/pci_model.h"

namespace emu {

class ScenarioSettings;

// The ethtool commands the drivers answer.
enum : uint32_t {
  kEthtoolDriverInfo = 0x03,
  kEthtoolGetEeprom = 0x0B,
  kEthtoolSetEeprom = 0x0C,
};

// The NVM access codes of the EEPROM requests (bits 8-11 of the magic word).
enum : uint32_t {
  kNvmWriteStart = 0x100,
  kNvmWriteContinue = 0x000,
  kNvmWriteEnd = 0x200,
  kNvmSingle = 0x300,
  kNvmErase = 0x400,
  kNvmChecksum = 0xA00,
  kNvmCommand = 0xF00,
};

// One address of an interface, its addresses in text form.
struct NetAddress {
  int family = AF_INET;
  std::string local;
  std::string peer;       // the other end of a point-to-point link; empty for none
  std::string broadcast;  // IPv4; empty for none
  uint8_t prefix = 24;
  uint8_t scope = 0;
  uint32_t flags = 0;  // IFA_F_ flags as added (the permanent flag follows the lifetime)
  std::string label;   // IPv4; empty: the interface's name
  uint32_t preferred = 0xFFFFFFFFu;  // lifetimes in seconds, all ones for none
  uint32_t valid = 0xFFFFFFFFu;
};

struct NetInterface {
  std::string name;
  int index = 0;  // the kernel's interface index, new at each registration
  uint32_t mtu = 1500;
  uint32_t defaultMtu = 1500;  // the MTU a new registration starts with
  std::vector<NetAddress> addresses;
  PciAddress function;  // the PCI function the interface belongs to
  std::string driver;   // the OS network driver bound to the function
  std::string version;  // version text of the driver information
  std::string firmware = "1.2.3";
  // Bus information of the driver information; empty: the function's
  // "SSSS:BB:DD.F".
  std::string busInfo;
  bool up = true;
  // The function's sysfs directory lists the interface under "net"; without
  // it the interface is known only to "/sys/class/net" (and by its bus
  // information).
  bool netDirectory = true;
  // While the driver is unbound the interface is gone.
  bool present = true;

  // The NVM behind the driver: a byte store per module, made erased (0xFF)
  // of moduleSize bytes when first used.
  size_t moduleSize = 0x10000;
  std::map<uint8_t, std::vector<uint8_t>> modules;
  std::vector<uint8_t>& Module(uint8_t module);
  bool writeTransactionOpen = false;
  // Commands (access code 0xF00): the last block written, and the answer a
  // command read of module 0 gets (empty: the last command echoed). A
  // command read of another module reads zeros behind the state byte.
  std::vector<uint8_t> lastCommand;
  std::vector<uint8_t> writeback;
  // The first byte a command read of another module answers: the driver's
  // state (0 idle; a failed access it reports, for instance).
  uint8_t commandState = 0;

  // Exit status of "ifconfig NAME up" and "ifconfig NAME down"; a failing
  // run leaves the state alone.
  int upStatus = 0;
  int downStatus = 0;
};

// One ethtool request as it reached the driver.
struct EthtoolRequest {
  std::string interface;
  uint32_t command = 0;
  uint32_t magic = 0;
  uint16_t deviceId = 0;    // magic bits 16-31
  uint32_t accessCode = 0;  // magic bits 8-11
  uint8_t module = 0;       // magic bits 0-7
  uint32_t offset = 0;
  uint32_t length = 0;
  std::vector<uint8_t> data;  // the bytes written (EEPROM set, not erase)
  int error = 0;              // errno of the answer, 0 for success
};

// A delay of "bind" or "unbind": at once, after some virtual time, or never.
struct BindDelay {
  bool never = false;
  uint64_t ns = 0;
};

class OsNetDriver {
 public:
  // The platform's model, made on first use: it answers the platform's
  // datagram sockets and the "ifconfig" program, and takes over the drivers'
  // "bind" and "unbind" files.
  static std::shared_ptr<OsNetDriver> Of(EmulatedPlatform& platform);
  explicit OsNetDriver(EmulatedPlatform& platform);

  // A bound driver and its interface for a function of the PCI tree: the
  // driver is bound now and the interface appears in sysfs. The interface's
  // version, when empty, is the driver module's own (modinfo).
  NetInterface& AddInterface(const NetInterface& conf);
  // An interface of no PCI function ("lo"): in "/sys/class/net" only, its
  // driver information refused.
  void AddVirtualInterface(const std::string& name);
  NetInterface* Find(const std::string& name);
  const std::vector<std::unique_ptr<NetInterface>>& Interfaces() const { return interfaces_; }

  // Every ethtool request, in order.
  std::vector<EthtoolRequest> requests;
  std::vector<EthtoolRequest> RequestsOf(uint32_t command) const;

  // Makes an ethtool command fail with the errno (EOPNOTSUPP, EIO, EBUSY,
  // ...) for count requests after skip (count -1: every later one).
  void FailCommand(uint32_t command, int error, int count = -1, int skip = 0);
  void ClearFaults() { faults_.clear(); }

  // "ifconfig" is installed; without it the program runner finds nothing.
  void SetIfconfigInstalled(bool installed);

  // Makes the routing messages of a type (RTM_NEWLINK, RTM_NEWADDR, ...)
  // fail with the errno for count requests (-1: every later one).
  void FailRoute(uint16_t type, int error, int count = -1);
  // The routing messages' requests, in order: "RTM_GETLINK eth0",
  // "RTM_NEWLINK eth1 name eth0", "RTM_NEWLINK eth0 mtu 9000", "RTM_NEWLINK
  // eth0 up", "RTM_GETADDR", "RTM_NEWADDR eth0 192.0.2.10/24", each with
  // ": ok" or ": " and the error's text.
  std::vector<std::string> routeRequests;
  // Answers one write of a netlink routing socket: the datagrams to read.
  std::vector<std::vector<uint8_t>> Route(const uint8_t* data, size_t size);

  // How the drivers' "bind" and "unbind" files behave, for every driver.
  BindDelay bindDelay;
  BindDelay unbindDelay;
  int bindWriteError = 0;  // errno a write of "bind" fails with, 0 none
  int unbindWriteError = 0;
  // Every write taken: "bind DRIVER SSSS:BB:DD.F" or "unbind ...".
  std::vector<std::string> bindWrites;

  // Binds or unbinds at once (the model's own effect of a bind file write);
  // the function's interfaces come and go with the driver.
  void Bind(const PciAddress& function, const std::string& driver);
  void Unbind(const PciAddress& function);

  // The ethtool ioctl of a socket; returns 0 or -errno.
  int Ethtool(struct ifreq* request);
  // A present interface by its index (the kernel's view), or nullptr.
  NetInterface* FindIndex(int index);
  // "ifconfig" run with its argument vector.
  ProgramReply Ifconfig(const ProgramCall& call);

 private:
  void ShowInterface(NetInterface& netif);
  void HideInterface(NetInterface& netif);
  // A new registration of the interface (its driver bound again).
  void Register(NetInterface& netif);
  bool NameTaken(const std::string& name) const;
  int RouteFaulted(uint16_t type);
  int ChangeLink(const uint8_t* message, std::string* logged);
  int AddAddress(const uint8_t* message, std::string* logged);
  int DriverInfo(NetInterface& netif, void* block);
  int Eeprom(NetInterface& netif, uint32_t command, uint8_t* block, EthtoolRequest& logged);
  int Faulted(uint32_t command);

  EmulatedPlatform& platform_;
  std::vector<std::unique_ptr<NetInterface>> interfaces_;
  std::vector<std::string> virtual_;
  struct Fault {
    int error;
    int count;
    int skip;
  };
  std::map<uint32_t, Fault> faults_;
  std::map<uint16_t, Fault> routeFaults_;
  int nextIndex_ = 2;  // 1 is the loopback interface's
};

// The network interfaces and the "net.*" settings of the OS network drivers.
void BuildOsNetDriver(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
