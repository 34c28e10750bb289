// The PCI function of a network device, built from a NicFunctionSettings.
//
// AddNicFunction makes a PCI Express endpoint of class 0x02 in the PCI tree:
// - configuration space of 4096 bytes: ids, revision, class, subsystem ids,
//   header type (bit 7 when the device has several functions), the command
//   register with memory and I/O decoding on (as firmware leaves it), the
//   interrupt line and pin in dword 15, a power-management capability at
//   0x40 and the PCI Express capability at 0xA0 (endpoint, its link speed
//   and width, device control and status, the second device and link
//   registers); nothing in extended space, where family models add their
//   own capabilities (AddExtendedCapability);
// - BARs 0-1: one 64-bit memory BAR whose range in the physical address map
//   is the function's RegisterFile, reached through /dev/mem (and the helper
//   driver's mapping) with the port's mapped-memory calls;
// - BARs 4-5: optionally a second 64-bit memory BAR onto a model of its own;
// - BAR 2: an I/O BAR (unless its size is 0) in the I/O port space, reached
//   with the port's portIn/portOut calls; by default an address/data window
//   onto the register file (a dword address at +0, data at +4);
// - the sysfs entries of every PCI function of the PCI model (config,
//   vendor, device, subsystem_vendor, subsystem_device, class, revision,
//   resource, enable); a fault rule on the "write" of "<sysfsDir>/enable"
//   refuses one function's enable.
// - optionally a CSR window in configuration space: an address register
//   and a data register; while the address register holds the enable mask,
//   the data register reads and writes the register file at the address
//   with the mask cleared (it reads 0 and drops writes otherwise).
// - the fault "the device falls off the bus" (OffBusPoint): from a chosen
//   virtual time, access count or reported progress on, every read of the
//   configuration space, the BARs (memory and I/O) and the device's DMA
//   answers all ones, every write is dropped and the model stops acting
//   (the actions it scheduled never run); RemoveNicFunction takes an open
//   device off the bus the same way. Removed instead (readsZero), its BARs
//   read 0 and its configuration file fails to read.
// - register faults (register_faults.h): registers of the memory BAR (in
//   `registers->faults`, reached also through the I/O and CSR windows) and of
//   the configuration space (`configFaults`) that read all ones or a fixed
//   value or are stuck, placed by a test or the "nic.register_fault"
//   setting; every family model has them without code of its own.
// BARs decode while the command register's memory (I/O) space bit is set;
// writing a BAR moves its range, so BAR sizing with all ones works as on
// hardware. A family model adds its register blocks to `registers` and its
// capabilities to the configuration space after building.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/nic/common/register_faults.h"
#include "emulator/nic/common/register_file.h"
#include "emulator/platform/pci_model.h"

namespace emu {

struct NicFunctionSettings {
  PciAddress address;
  uint16_t vendor = 0;
  uint16_t device = 0;
  uint16_t subsystemVendor = 0;
  uint16_t subsystem = 0;
  uint8_t revision = 0;
  uint32_t classCode = 0x020000;  // network controller, Ethernet
  bool multiFunction = false;

  // The memory BAR: a power of two of at least 16 bytes, its base a multiple
  // of it (both are brought there if not). Base 0 picks one from the
  // location, above 4 GiB: 0x40_0000_0000 + (bus:device.function << 24).
  uint64_t memoryBase = 0;
  uint64_t memorySize = 0x20000;
  bool prefetchable = false;
  // A 32-bit memory BAR 0 (base below 4 GiB, given): BAR 1 is then the
  // family's own.
  bool memory32 = false;
  // The I/O BAR: size a power of two of at least 4, 0 for none. Base 0 picks
  // one from the location, from port 0x4000 on.
  uint16_t ioBase = 0;
  uint16_t ioSize = 0x20;
  // What answers the I/O BAR; null for the address/data window.
  std::shared_ptr<MmioModel> ioModel;
  // A second memory window (a flash BAR) in BARs 4-5, 64-bit, when a model
  // is given: its size a power of two of at least 16; base 0 places it 8 MiB
  // above the register BAR's default base.
  std::shared_ptr<MmioModel> secondModel;
  uint64_t secondBase = 0;
  uint64_t secondSize = 0;

  uint8_t interruptLine = 11;
  uint8_t interruptPin = 1;  // INTA
  uint8_t linkSpeed = 2;     // 1: 2.5 GT/s, 2: 5 GT/s, 3: 8 GT/s
  uint8_t linkWidth = 4;     // lanes

  // The CSR window's registers in configuration space (dword offsets from
  // 0x40 on, clear of the capabilities); 0 for none.
  uint32_t csrAddressOffset = 0;
  uint32_t csrDataOffset = 0;
  uint32_t csrEnableMask = 0;
};

// When a device falls off the bus. Each trigger that is set counts; the
// first one reached takes the device off, for good.
struct OffBusPoint {
  uint64_t atNs = 0;           // virtual monotonic time; 0: not by time
  uint64_t afterAccesses = 0;  // accesses answered first (configuration and BARs); 0: none
  int atProgress = -1;         // a progress value reported by a test; -1: not by progress
  // Removed as a machine emulator shows it: the BARs read 0 where hardware
  // reads all ones, and the function's configuration file fails to read
  // (its sysfs entry has gone).
  bool readsZero = false;
};

class NicFunction : public PciFunction {
 public:
  NicFunction(EmulatedPlatform& platform, const NicFunctionSettings& conf);

  uint32_t ConfigRead(uint32_t offset, unsigned width) override;
  void ConfigWrite(uint32_t offset, uint32_t value, unsigned width) override;

  // Off the bus: counts the access, then tells whether the device is gone.
  bool OffBus() final {
    ++busAccesses;
    if (gone_ || (armed_ && ReachedOffBusPoint())) {
      ++accessesWhileGone;
      return true;
    }
    return false;
  }
  bool IsOffBus() const { return gone_; }
  // Gone the way a removed device of a machine emulator is (OffBusPoint).
  bool Removed() override { return gone_ && offBus.readsZero; }
  // The device goes at the point given (a time already past: at once).
  void SetOffBusPoint(const OffBusPoint& point);
  // The device goes now (readsZero: removed, see OffBusPoint).
  void FallOffBus();
  void FallOffBus(bool readsZero) {
    offBus.readsZero = readsZero;
    FallOffBus();
  }
  // A progress value (a percentage, a step) that the progress trigger
  // compares with.
  void ReportProgress(int value);
  OffBusPoint offBus;
  uint64_t busAccesses = 0;        // configuration and BAR accesses from the bus
  uint64_t accessesWhileGone = 0;  // of those, the ones that found the device gone
  int progress = -1;
  // The device as the clock knows it while it acts.
  std::shared_ptr<DeviceActor> actor = std::make_shared<DeviceActor>();
  ActingScope Acting() { return ActingScope(platform_.clock, &actor); }

  // Chains an extended capability (id, version 1) at offset >= 0x100.
  void AddExtendedCapability(uint16_t offset, uint16_t id, const std::vector<uint8_t>& body = {});

  uint64_t MemoryBase() const;
  uint64_t SecondBase() const;
  uint16_t IoBase() const;
  // Every BAR access asks: the command register's low byte, read in place.
  bool MemoryDecoding() const { return (config[0x04] & 0x2) != 0; }
  bool IoDecoding() const { return (config[0x04] & 0x1) != 0; }

  NicFunctionSettings conf;
  std::shared_ptr<RegisterFile> registers;
  // Configuration registers that misbehave (the BAR's are registers->faults).
  RegisterFaults configFaults;
  // Called after every configuration write (a family's capability that
  // acts on its registers, such as SR-IOV).
  std::function<void(uint32_t offset, unsigned width)> onConfigWrite;
  std::shared_ptr<MmioModel> io;  // what the I/O BAR reaches, null for none
  static constexpr uint8_t kPowerManagementOffset = 0x40;
  static constexpr uint8_t kPciExpressOffset = 0xA0;

 private:
  friend std::shared_ptr<NicFunction> AddNicFunction(EmulatedPlatform&, const NicFunctionSettings&);
  friend void RemoveNicFunction(EmulatedPlatform&, const std::shared_ptr<NicFunction>&);
  void PlaceBars();
  bool ReachedOffBusPoint();
  uint32_t ConfigReadThrough(uint32_t offset, unsigned width);
  // The register the CSR window is open on, or nullopt.
  std::optional<uint32_t> CsrTarget() const;
  bool InCsrData(uint32_t offset, unsigned width) const;

  EmulatedPlatform& platform_;
  uint64_t placedMemory_ = 0;  // base of the physical range made, 0 for none
  uint64_t placedSecond_ = 0;
  uint32_t placedIo_ = 0;
  bool ioPlaced_ = false;
  bool gone_ = false;   // off the bus (actor->stopped, read without a pointer)
  bool armed_ = false;  // an off-bus point is set
};

// Builds the function into the platform's PCI tree, address map and port space.
std::shared_ptr<NicFunction> AddNicFunction(EmulatedPlatform& platform,
                                            const NicFunctionSettings& conf);
// Takes the function out of the tree, the address map and the port space;
// what still reaches it (an open adapter's mapped BAR, a configuration file
// held open) finds it off the bus.
void RemoveNicFunction(EmulatedPlatform& platform, const std::shared_ptr<NicFunction>& function);

// Reports a progress value to every network function (the progress trigger
// of OffBusPoint).
void ReportNicProgress(EmulatedPlatform& platform, int value);

class ScenarioSettings;
// The "nic.off_bus" setting: "BB:DD.F=WHEN;..." with WHEN "now",
// "time:US" (virtual microseconds since power-on), "accesses:N" (N accesses
// answered first) or "progress:P".
void BuildNicOffBus(EmulatedPlatform& platform, const ScenarioSettings& settings);
// The text of a WHEN of "nic.off_bus"; false when it is none of them.
bool ParseOffBusPoint(const std::string& text, OffBusPoint* point);
// Whether every item of a "nic.off_bus" value is BB:DD.F=WHEN with a WHEN
// that takes the device off (time:0, accesses:0 and signed counts do not);
// else false with what is wrong.
bool CheckOffBusList(const std::string& text, std::string* why);

// The "nic.register_fault" setting: "BB:DD.F=FAULT;..." with FAULT as
// ParseRegisterFault reads it; a location with no network function places
// nothing.
void BuildNicRegisterFaults(EmulatedPlatform& platform, const ScenarioSettings& settings);
// Whether every item of a "nic.register_fault" value is BB:DD.F=FAULT; else
// false with what is wrong.
bool CheckRegisterFaultList(const std::string& text, std::string* why);

// The I/O BAR's address/data window onto a register file: a 32-bit address
// register at +0 and the data register at +4, which reads and writes the
// register file at that address in the width of the access.
class IoAddressDataWindow : public MmioModel {
 public:
  explicit IoAddressDataWindow(std::shared_ptr<RegisterFile> registers)
      : registers_(std::move(registers)) {}
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  uint32_t address = 0;

 private:
  std::shared_ptr<RegisterFile> registers_;
};

}  // namespace emu
