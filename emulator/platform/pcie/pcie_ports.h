// PCI Express functions of the emulated platform: the PCI Express capability
// (id 0x10) with its device, link and slot registers; root ports and switch
// ports as bridges; and the hot-plug slot of a port with its power
// controller, power indicator, presence detect and hot-plug interrupt
// enable.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/platform/pci_model.h"

namespace emu {

// Device/port types of the capability register (bits 4-7).
enum PciePortType : uint8_t {
  kPcieEndpoint = 0,
  kPcieRootPort = 4,
  kPcieSwitchUpstream = 5,
  kPcieSwitchDownstream = 6,
};

// Offsets within the capability.
constexpr uint32_t kPcieDeviceControl = 8;
constexpr uint32_t kPcieDeviceStatus = 10;
constexpr uint32_t kPcieLinkStatus = 18;
constexpr uint32_t kPcieSlotCapabilities = 20;
constexpr uint32_t kPcieSlotControl = 24;
constexpr uint32_t kPcieSlotStatus = 26;
constexpr uint32_t kPcieCapabilitySize = 0x3C;

// Slot Capabilities bits.
constexpr uint32_t kSlotPowerController = 0x02;
constexpr uint32_t kSlotPowerIndicator = 0x10;
constexpr uint32_t kSlotHotPlugCapable = 0x40;
// Slot Control and Slot Status bits.
constexpr uint16_t kSlotControlPowerOff = 0x0400;
constexpr uint16_t kSlotControlIndicator = 0x0300;
constexpr uint16_t kSlotControlInterruptEnable = 0x0020;
constexpr uint16_t kSlotStatusPresence = 0x0040;

struct PcieCapabilityFields {
  PciePortType type = kPcieEndpoint;
  uint8_t maxPayloadSupported = 2;  // Device Capabilities bits 0-2 (512 bytes)
  uint8_t maxPayload = 0;           // Device Control bits 5-7
  bool slot = false;                // a slot is implemented (ports only)
  uint32_t slotCapabilities = 0;
  uint16_t slotControl = 0;
  bool cardPresent = true;  // Slot Status bit 6
};

// Writes the capability at offset into the function's list and gives its
// registers their access rules: Device Control, Link Control and Slot
// Control take writes, the status registers' event bits clear on a written
// 1, the rest is read only.
void AddPcieCapability(PciFunction& function, uint8_t offset, const PcieCapabilityFields& conf);

// A port with a hot-plug slot. Slot Control bit 10 set switches the slot's
// power off: every function below the port leaves the tree (its sysfs
// entries vanish, ECAM reads all ones); cleared, they come back with the
// configuration recorded by RecordDefaults. Changes of the power indicator
// (bits 8-9) are logged with their virtual time.
class PcieHotPlugPort : public PciFunction {
 public:
  PcieHotPlugPort(EmulatedPlatform& platform, const PciAddress& address, uint8_t capabilityOffset);

  void ConfigWrite(uint32_t offset, uint32_t value, unsigned width) override;

  // The configuration the functions below the port come back with after a
  // power cycle: what they hold now.
  void RecordDefaults();
  bool PoweredOn() const { return (Get16(cap_ + kPcieSlotControl) & kSlotControlPowerOff) == 0; }
  uint16_t SlotControl() const { return Get16(cap_ + kPcieSlotControl); }
  uint8_t capabilityOffset() const { return cap_; }
  // Presence detect state.
  void SetCardPresent(bool present);

  struct IndicatorChange {
    uint64_t ns;     // virtual time of the write
    unsigned value;  // bits 8-9: 1 on, 2 blink, 3 off
  };
  std::vector<IndicatorChange> indicatorLog;
  std::vector<uint64_t> powerOffs, powerOns;  // virtual times of each switch
  // Slot events (power switched, presence changed) signalled to the OS's
  // hot-plug driver while Slot Control bit 5 enables the interrupt.
  unsigned hotPlugInterrupts = 0;
  // Fault: the power controller ignores bit 10 (power that does not switch).
  bool powerStuck = false;

 private:
  void PowerOff();
  void PowerOn();
  void SlotEvent(const char* what);

  EmulatedPlatform& platform_;
  uint8_t cap_;
  struct Default {
    std::shared_ptr<PciFunction> function;
    std::vector<uint8_t> config;
  };
  std::vector<Default> defaults_;
  std::vector<std::shared_ptr<PciFunction>> away_;  // below the port while power is off
};

// Builders. Each function gets 4096 bytes of configuration space and the
// capability at 0x40.
constexpr uint8_t kPcieCapabilityOffset = 0x40;

// A root port or switch port (a bridge with the capability).
std::shared_ptr<PciFunction> AddPciePort(EmulatedPlatform& platform,
                                         const PciFunctionIdentity& conf, PciePortType type,
                                         uint8_t secondary, uint8_t subordinate,
                                         uint8_t maxPayloadSupported = 2);
// A port with a hot-plug slot: hot-plug capable, with a power controller
// and a power indicator unless the slot capabilities say otherwise.
std::shared_ptr<PcieHotPlugPort> AddPcieHotPlugPort(
    EmulatedPlatform& platform, const PciFunctionIdentity& conf, PciePortType type,
    uint8_t secondary, uint8_t subordinate,
    uint32_t slotCapabilities = kSlotHotPlugCapable | kSlotPowerController | kSlotPowerIndicator);
// An endpoint function with the capability.
std::shared_ptr<PciFunction> AddPcieEndpoint(EmulatedPlatform& platform,
                                             const PciFunctionIdentity& conf,
                                             uint8_t maxPayloadSupported = 2);

// The port model at an address, or nullptr.
std::shared_ptr<PcieHotPlugPort> FindHotPlugPort(EmulatedPlatform& platform,
                                                 const PciAddress& address);

}  // namespace emu
