/*
 * Builds the configuration space of bridges, endpoints and hot-plug ports, and turns writes to a
 * port's Slot Control into functions leaving and rejoining the PCI tree. The builders fill in
 * header and capability through shared helpers. At run time PcieHotPlugPort::ConfigWrite compares
 * Slot Control before and after a write and starts PowerOff or PowerOn from the difference.
 * PowerOff parks the functions below the port in away_, and PowerOn puts them back with the bytes
 * held in defaults_. RecordDefaults therefore has to run once the functions below exist and while
 * the slot has power.
 */
#include "emulator/platform/pcie/pcie_ports.h"

#include <algorithm>

namespace emu {

namespace {

const uint32_t kHeaderType = 0x0E;
const uint32_t kSecondaryBus = 0x19;
const uint32_t kSubordinateBus = 0x1A;

// Bit 7 is the multi-function flag and is masked off, so header types 0x01 and 0x81 both count as
// a bridge.
bool IsBridge(const PciFunction& function) { return (function.Get8(kHeaderType) & 0x7F) == 1; }

void SetBridgeHeader(PciFunction& function, const PciFunctionIdentity& conf, uint8_t secondary,
                     uint8_t subordinate) {
  // A class code of zero stands for "not given" and becomes 0x060400, a PCI-to-PCI bridge.
  function.SetIds(conf.vendor, conf.device, conf.classCode != 0 ? conf.classCode : 0x060400,
                  conf.revision, conf.subsystemVendor, conf.subsystem);
  function.Set8(kHeaderType, static_cast<uint8_t>((conf.multiFunction ? 0x80 : 0) | 0x01));
  function.Set8(0x18, conf.address.bus);
  function.Set8(kSecondaryBus, secondary);
  function.Set8(kSubordinateBus, subordinate);
  // Bus numbers take writes, as a restore of a bridge needs.
  function.SetWritable(0x18, 3, 0xFFFFFF);
}

}  // namespace

void AddPcieCapability(PciFunction& function, uint8_t offset, const PcieCapabilityFields& conf) {
  // The id and next-pointer bytes are not part of the body, which leaves 0x3C - 2 = 58 zeroed
  // bytes. Registers not set below read as zero.
  function.AddCapability(offset, 0x10, std::vector<uint8_t>(kPcieCapabilitySize - 2, 0));
  // Version 2 in bits 0-3, the type in bits 4-7, the slot flag in bit 8: a root port with a slot
  // gives 0x2 | 0x40 | 0x100 = 0x142.
  uint16_t capabilities =
      static_cast<uint16_t>(0x2 | (conf.type & 0xF) << 4 | (conf.slot ? 0x100 : 0));
  function.Set16(offset + 2u, capabilities);
  function.Set32(offset + 4u, conf.maxPayloadSupported & 0x7u);
  // The payload code n means 128 << n bytes, so code 1 (256 bytes) is stored as 0x0020.
  function.Set16(offset + kPcieDeviceControl, static_cast<uint16_t>((conf.maxPayload & 0x7) << 5));
  function.SetWritable(offset + kPcieDeviceControl, 2, 0x7FFF);
  function.SetWriteOneToClear(offset + kPcieDeviceStatus, 2, 0x000F);
  function.Set32(offset + 12u, 0x00011042);          // link: x4, 5 GT/s
  function.Set16(offset + kPcieLinkStatus, 0x1042);  // trained at x4
  function.SetWritable(offset + 16u, 2, 0x0FFF);     // Link Control
  function.SetWriteOneToClear(offset + kPcieLinkStatus, 2, 0xC000);
  // Without a slot the slot registers stay zero and get no access rules.
  if (!conf.slot) return;
  function.Set32(offset + kPcieSlotCapabilities, conf.slotCapabilities);
  function.Set16(offset + kPcieSlotControl, conf.slotControl);
  function.SetWritable(offset + kPcieSlotControl, 2, 0x1FFF);
  function.Set16(offset + kPcieSlotStatus, conf.cardPresent ? kSlotStatusPresence : 0);
  // The mask leaves out presence detect (0x0040): it is a state, not an event, and a driver that
  // writes ones to clear events must not clear it.
  function.SetWriteOneToClear(offset + kPcieSlotStatus, 2, 0x011F);
}

// ---------------------------------------------------------------------------

PcieHotPlugPort::PcieHotPlugPort(EmulatedPlatform& platform, const PciAddress& address,
                                 uint8_t capabilityOffset)
    : PciFunction(address, 4096), platform_(platform), cap_(capabilityOffset) {}

// The base class applies the write masks first, so comparing the register before and after catches
// a write of any width or offset that reaches Slot Control. Writing the value it already holds has
// no effect here.
void PcieHotPlugPort::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  uint16_t before = SlotControl();
  PciFunction::ConfigWrite(offset, value, width);
  uint16_t after = SlotControl();
  // Only bit 10 is put back; other bits of the same write stand. With 0x0120 held and 0x0620
  // written, the register ends as 0x0220: the indicator change is logged, but power does not
  // switch.
  if (powerStuck && ((before ^ after) & kSlotControlPowerOff) != 0) {
    after =
        static_cast<uint16_t>((after & ~kSlotControlPowerOff) | (before & kSlotControlPowerOff));
    Set16(cap_ + kPcieSlotControl, after);
  }
  uint16_t changed = static_cast<uint16_t>(before ^ after);
  if ((changed & kSlotControlIndicator) != 0) {
    unsigned indicator = (after & kSlotControlIndicator) >> 8;
    indicatorLog.push_back({platform_.clock.NowNs(), indicator});
    platform_.trace.Addf("pcie.indicator", "%s power indicator %u", address.Name().c_str(),
                         indicator);
  }
  // The event comes after the switch and tests the new Slot Control, so a write that switches
  // power and clears bit 5 together raises no interrupt.
  if ((changed & kSlotControlPowerOff) != 0) {
    if ((after & kSlotControlPowerOff) != 0) {
      PowerOff();
    } else {
      PowerOn();
    }
    SlotEvent("power switched");
  }
}

// An event that occurs while the interrupt is disabled is dropped, not kept for later.
void PcieHotPlugPort::SlotEvent(const char* what) {
  if ((SlotControl() & kSlotControlInterruptEnable) == 0) return;
  ++hotPlugInterrupts;
  platform_.trace.Addf("pcie.interrupt", "%s hot-plug interrupt: %s", address.Name().c_str(), what);
}

// Takes a copy of the bytes of each function in the port's segment and bus range, replacing the
// earlier record. Functions parked by PowerOff are not in the tree, so a call while the slot is
// off does not record them.
void PcieHotPlugPort::RecordDefaults() {
  defaults_.clear();
  uint8_t secondary = Get8(kSecondaryBus), subordinate = Get8(kSubordinateBus);
  for (const auto& function : Pci(platform_)->Functions()) {
    const PciAddress& at = function->address;
    if (at.segment == address.segment && at.bus >= secondary && at.bus <= subordinate) {
      defaults_.push_back({function, function->config});
    }
  }
}

void PcieHotPlugPort::SetCardPresent(bool present) {
  uint16_t status = Get16(cap_ + kPcieSlotStatus);
  status =
      static_cast<uint16_t>(present ? status | kSlotStatusPresence : status & ~kSlotStatusPresence);
  // Setting the state it already has is no change and raises no event. Power and the functions
  // below are not touched either way.
  if (status == Get16(cap_ + kPcieSlotStatus)) return;
  Set16(cap_ + kPcieSlotStatus, status);
  SlotEvent("presence changed");
}

void PcieHotPlugPort::PowerOff() {
  powerOffs.push_back(platform_.clock.NowNs());
  platform_.trace.Addf("pcie.power", "%s slot power off", address.Name().c_str());
  std::shared_ptr<PciTopology> pci = Pci(platform_);
  // The range comes from the port's registers at this moment, and those take writes, so changed
  // bus numbers change which functions leave.
  uint8_t secondary = Get8(kSecondaryBus), subordinate = Get8(kSubordinateBus);
  away_.clear();
  for (const auto& function : pci->Functions()) {
    const PciAddress& at = function->address;
    if (at.segment == address.segment && at.bus >= secondary && at.bus <= subordinate) {
      away_.push_back(function);
    }
  }
  // Parents before the functions behind them when they come back.
  std::stable_sort(
      away_.begin(), away_.end(),
      [](const std::shared_ptr<PciFunction>& a, const std::shared_ptr<PciFunction>& b) {
        // Only the bus is compared. With the hot-plug hierarchy's addresses the order is bus 2, 3,
        // then 4, and the stable sort keeps both functions of bus 4 in tree order.
        return a->address.bus < b->address.bus;
      });
  // Removal waits until the walk over the tree is finished, and the shared pointers in away_ keep
  // the removed functions alive.
  for (const auto& function : away_) pci->Remove(function->address);
}

// The configuration is restored before a function rejoins, so IsBridge and the tree see the
// recorded header. A function with no record returns with the bytes it held when it left.
void PcieHotPlugPort::PowerOn() {
  powerOns.push_back(platform_.clock.NowNs());
  platform_.trace.Addf("pcie.power", "%s slot power on", address.Name().c_str());
  std::shared_ptr<PciTopology> pci = Pci(platform_);
  for (const auto& function : away_) {
    for (const Default& recorded : defaults_) {
      if (recorded.function == function) function->config = recorded.config;
    }
    if (IsBridge(*function)) {
      pci->AddBridgeFunction(function);
    } else {
      pci->Add(function);
    }
  }
  away_.clear();
}

// ---------------------------------------------------------------------------

std::shared_ptr<PciFunction> AddPciePort(EmulatedPlatform& platform,
                                         const PciFunctionIdentity& conf, PciePortType type,
                                         uint8_t secondary, uint8_t subordinate,
                                         uint8_t maxPayloadSupported) {
  auto port = std::make_shared<PciFunction>(conf.address, 4096);
  SetBridgeHeader(*port, conf, secondary, subordinate);
  PcieCapabilityFields capability;
  capability.type = type;
  capability.maxPayloadSupported = maxPayloadSupported;
  // An upstream switch port connects to the port above it and has no slot of its own, so its slot
  // registers stay zero.
  capability.slot = type == kPcieRootPort || type == kPcieSwitchDownstream;
  AddPcieCapability(*port, kPcieCapabilityOffset, capability);
  return Pci(platform)->AddBridgeFunction(port);
}

std::shared_ptr<PcieHotPlugPort> AddPcieHotPlugPort(EmulatedPlatform& platform,
                                                    const PciFunctionIdentity& conf,
                                                    PciePortType type, uint8_t secondary,
                                                    uint8_t subordinate,
                                                    uint32_t slotCapabilities) {
  auto port = std::make_shared<PcieHotPlugPort>(platform, conf.address, kPcieCapabilityOffset);
  SetBridgeHeader(*port, conf, secondary, subordinate);
  // Payload support and presence keep their defaults, so Slot Status starts as 0x0040. These first
  // values do not pass through ConfigWrite and leave no entries in the logs.
  PcieCapabilityFields capability;
  capability.type = type;
  capability.slot = true;
  capability.slotCapabilities = slotCapabilities;
  // Powered, indicator on, hot-plug interrupt enabled: as a hot-plug driver
  // of the OS leaves it.
  capability.slotControl = 0x0100 | 0x0020;
  AddPcieCapability(*port, kPcieCapabilityOffset, capability);
  Pci(platform)->AddBridgeFunction(port);
  return port;
}

std::shared_ptr<PciFunction> AddPcieEndpoint(EmulatedPlatform& platform,
                                             const PciFunctionIdentity& conf,
                                             uint8_t maxPayloadSupported) {
  // Works on a copy because the size is forced to 4096 whatever the caller's identity says.
  PciFunctionIdentity endpoint = conf;
  endpoint.configSize = 4096;
  std::shared_ptr<PciFunction> function = Pci(platform)->AddFunction(endpoint);
  // Memory and I/O BARs take writes, so a restored BAR is visible.
  function->SetWritable(0x10, 4, 0xFFFFFFF0);
  // The low four bits, which hold a memory BAR's type flags, are outside the mask and cannot be
  // changed by a write.
  function->SetWritable(0x14, 4, 0xFFFFFFF0);
  PcieCapabilityFields capability;
  capability.maxPayloadSupported = maxPayloadSupported;
  AddPcieCapability(*function, kPcieCapabilityOffset, capability);
  return function;
}

std::shared_ptr<PcieHotPlugPort> FindHotPlugPort(EmulatedPlatform& platform,
                                                 const PciAddress& address) {
  // The cast also gives nullptr for a function that is there but is not a hot-plug port.
  return std::dynamic_pointer_cast<PcieHotPlugPort>(Pci(platform)->Find(address));
}

}  // namespace emu
