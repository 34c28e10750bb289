// PCI functions of the emulated platform: a configuration-space register
// model per function (256 or 4096 bytes), and the sysfs tree the kernel's
// PCI core shows for them: "/sys/devices/pciSSSS:BB/..." with bridges as
// parents, the "/sys/bus/pci/devices" links, drivers and slots.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

struct PciAddress {
  uint8_t segment = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  // "SSSS:BB:DD.F", the name sysfs gives the function.
  std::string Name() const;
  bool operator==(const PciAddress& other) const {
    return segment == other.segment && bus == other.bus && device == other.device &&
           function == other.function;
  }
};

// One configuration access as it reached the function.
struct PciConfigAccess {
  uint32_t offset;
  uint32_t value;
  unsigned width;  // 1, 2 or 4
};

// The configuration space of one function. Accesses come in the widths the
// kernel uses (aligned bytes, words and dwords); the default registers keep
// their bytes, take writes only in writable bits and clear write-1-to-clear
// bits on a written 1. Later models derive from it to put live registers in
// place (firmware status registers, adapter windows).
class PciFunction {
 public:
  PciFunction(const PciAddress& address, size_t configSize);
  virtual ~PciFunction() = default;

  virtual uint32_t ConfigRead(uint32_t offset, unsigned width);
  virtual void ConfigWrite(uint32_t offset, uint32_t value, unsigned width);
  // Asked once per configuration access from the bus (the sysfs file, the
  // ECAM window): true when the function is off the bus, so that the access
  // reads all ones and a write is dropped.
  virtual bool OffBus() { return false; }
  // True once the function is removed with its sysfs entry: its
  // configuration file no longer reads.
  virtual bool Removed() { return false; }

  // Set-up of the register contents, without side effects or logging.
  void Set8(uint32_t offset, uint8_t value);
  void Set16(uint32_t offset, uint16_t value);
  void Set32(uint32_t offset, uint32_t value);
  uint8_t Get8(uint32_t offset) const;
  uint16_t Get16(uint32_t offset) const;
  uint32_t Get32(uint32_t offset) const;
  // Which bits of the bytes from offset on take writes (little-endian mask).
  void SetWritable(uint32_t offset, unsigned width, uint32_t mask);
  void SetWriteOneToClear(uint32_t offset, unsigned width, uint32_t mask);

  // Identity in the header, for builders.
  void SetIds(uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t revision,
              uint16_t subsystemVendor, uint16_t subsystem);
  // A BAR: its value and the size of its range (for the "resource" file).
  void SetBar(unsigned index, uint32_t value, uint64_t size = 0);
  // Chains a capability at offset into the list (status bit 4 set).
  void AddCapability(uint8_t offset, uint8_t id, const std::vector<uint8_t>& body = {});

  PciAddress address;
  size_t configSize;
  std::vector<uint8_t> config;
  std::vector<uint8_t> writable;
  std::vector<uint8_t> clearOnWrite;
  uint64_t barSize[6] = {};
  std::vector<PciConfigAccess> writes;  // every write as it reached the function
  unsigned reads = 0;                   // accesses read
  bool enabled = false;                 // the sysfs "enable" attribute
  std::string driver;                   // bound OS driver, "" for none
  std::string sysfsDir;                 // "/sys/devices/pciSSSS:BB/.../SSSS:BB:DD.F"
};

// What a builder says about a new function.
struct PciFunctionIdentity {
  PciAddress address;
  uint16_t vendor = 0;
  uint16_t device = 0;
  uint32_t classCode = 0;  // base class, subclass, programming interface
  uint8_t revision = 0;
  uint16_t subsystemVendor = 0;
  uint16_t subsystem = 0;
  size_t configSize = 256;
  bool multiFunction = false;  // header type bit 7, on function 0
};

class PciTopology {
 public:
  explicit PciTopology(EmulatedPlatform& platform);

  // Adds a function and its sysfs nodes; a bridge for its bus must exist
  // already (bus 0 hangs off the host).
  std::shared_ptr<PciFunction> AddFunction(const PciFunctionIdentity& desc);
  // Adds a model made by the caller (a subclass with live registers).
  std::shared_ptr<PciFunction> Add(std::shared_ptr<PciFunction> function);
  // A PCI-to-PCI bridge (header type 1) whose secondary bus is `secondary`.
  std::shared_ptr<PciFunction> AddBridge(const PciFunctionIdentity& desc, uint8_t secondary,
                                         uint8_t subordinate);
  // Puts back a bridge that was taken out, with the bus numbers its
  // configuration holds (0x19 secondary, 0x1A subordinate).
  std::shared_ptr<PciFunction> AddBridgeFunction(std::shared_ptr<PciFunction> function);
  // Takes the function and everything below it out of the tree.
  void Remove(const PciAddress& address);

  std::shared_ptr<PciFunction> Find(const PciAddress& address) const;
  const std::vector<std::shared_ptr<PciFunction>>& Functions() const { return functions_; }

  // Binds an OS driver ("driver" link, the driver's directory entry and
  // its module's "drivers/pci:NAME" link) or unbinds it.
  void BindDriver(const PciAddress& address, const std::string& driver);
  void UnbindDriver(const PciAddress& address);
  // A network interface of the function ("net/NAME").
  void AddInterface(const PciAddress& address, const std::string& name);
  // The driver's directory under "/sys/bus/pci/drivers" with its "bind" and
  // "unbind" files, and its module's "drivers/pci:NAME" link.
  void AddDriver(const std::string& driver);

  // What a device name written to a driver's "bind" or "unbind" file does,
  // once the name is known to be a function that the write can bind (not
  // bound yet) or unbind (bound to this driver): 0 when the write is taken,
  // or -errno to refuse it. Unset, the function is bound or unbound at once;
  // a model of the OS network drivers sets it to bind later or never.
  std::function<int(const PciAddress& address, const std::string& driver, bool bind)> bindRequest;
  // Writes to the functions' "enable" attributes fail (EACCES).
  bool enableRefused = false;
  // "/sys/bus/pci/slots/NAME/address" naming segment, bus and device.
  void AddSlot(const std::string& name, const PciAddress& address);

 private:
  std::string ParentDir(const PciAddress& address) const;

  EmulatedPlatform& platform_;
  std::vector<std::shared_ptr<PciFunction>> functions_;
  struct Bridge {
    PciAddress address;
    uint8_t secondary;
    uint8_t subordinate;
    std::string dir;
  };
  std::vector<Bridge> bridges_;
};

// The platform's PCI topology, made empty on first use.
std::shared_ptr<PciTopology> Pci(EmulatedPlatform& platform);

// Makes accesses to the function's "config" file fail as the rule says
// (its call, error, short count, skip and count), whether the file is opened
// through "/sys/bus/pci/devices" or through the device's own directory.
void FailConfigAccess(EmulatedPlatform& platform, const PciFunction& function,
                      const FaultRule& rule);

// Builders for the chipset functions the tools use.
std::shared_ptr<PciFunction> AddHostBridge(EmulatedPlatform& platform, uint16_t deviceId);
// The engine's host interface, 00:16.0.
std::shared_ptr<PciFunction> AddHostInterface(EmulatedPlatform& platform, uint16_t deviceId,
                                              size_t configSize = 4096);
// The LPC bridge, 00:1f.0 (function 0 of the multi-function chipset device).
std::shared_ptr<PciFunction> AddLpcBridge(EmulatedPlatform& platform, uint16_t deviceId);
// The SPI flash controller, 00:1f.5, its register block at bar0.
std::shared_ptr<PciFunction> AddSpiController(EmulatedPlatform& platform, uint16_t deviceId,
                                              uint32_t bar0);

// The reference PCI tree and the "pci.*" settings.
void BuildPci(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
