#include "emulator/platform/pcie/pcie_hierarchy.h"

#include "emulator/core/scenarios.h"
#include "emulator/platform/chipset_windows.h"
#include "emulator/platform/pcie/pcie_ports.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

const uint16_t kMakerVendorId = 0x7A1E;

PciFunctionIdentity Identity(const PciAddress& address, uint16_t device, uint32_t classCode) {
  PciFunctionIdentity conf;
  conf.address = address;
  conf.vendor = kMakerVendorId;
  conf.device = device;
  conf.classCode = classCode;
  conf.subsystemVendor = kMakerVendorId;
  conf.subsystem = 0x0002;
  conf.configSize = 4096;
  return conf;
}

PciAddress WithFunction(PciAddress address, uint8_t function) {
  address.function = function;
  return address;
}

void SetMaxPayload(PciFunction& function, uint8_t field) {
  uint32_t at = kPcieCapabilityOffset + kPcieDeviceControl;
  function.Set16(at, static_cast<uint16_t>((function.Get16(at) & ~0xE0u) | (field & 7u) << 5));
}

void BuildHotPlugHierarchy(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<PcieHotPlugPort> slot = AddPcieHotPlugPort(
      platform, Identity(kHotPlugRootPort, 0x9DB9, 0x060400), kPcieRootPort, 2, 4);
  AddPciePort(platform, Identity(kSwitchUpstreamPort, 0x8A00, 0x060400), kPcieSwitchUpstream, 3, 4);
  AddPciePort(platform, Identity(kSwitchDownstreamPort, 0x8A01, 0x060400), kPcieSwitchDownstream, 4,
              4);
  // A two-function adapter on the card, behind the switch.
  for (uint8_t function = 0; function < 2; ++function) {
    PciFunctionIdentity conf = Identity(WithFunction(kHotPlugEndpoint, function), 0x1F41, 0x020000);
    conf.multiFunction = function == 0;
    std::shared_ptr<PciFunction> endpoint = AddPcieEndpoint(platform, conf);
    endpoint->SetBar(0, 0xD0000000u - 0x100000u * function, 0x100000);
  }
  slot->RecordDefaults();

  std::string fault = settings.Get("pcie.fault");
  if (fault == "power-stuck") {
    slot->powerStuck = true;
  } else if (fault == "write-refused") {
    FaultRule rule;
    rule.call = "pwrite";
    rule.error = EIO;
    FailConfigAccess(platform, *slot, rule);
  }

  // A root port without hot-plug, its endpoint set to a larger payload.
  std::shared_ptr<PciFunction> port =
      AddPciePort(platform, Identity(kPlainRootPort, 0x9DBA, 0x060400), kPcieRootPort, 5, 5, 1);
  SetMaxPayload(*port, 1);
  std::shared_ptr<PciFunction> endpoint =
      AddPcieEndpoint(platform, Identity(kPlainEndpoint, 0x1F43, 0x020000));
  SetMaxPayload(*endpoint, 2);
}

void BuildSegment1(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  AddPciePort(platform, Identity(kSegment1RootPort, 0x9DB8, 0x060400), kPcieRootPort, 1, 1);
  std::shared_ptr<PciFunction> endpoint =
      AddPcieEndpoint(platform, Identity(kSegment1Endpoint, 0x1F42, 0x020000));
  endpoint->SetBar(0, 0xC8000000u, 0x100000);
  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  uint64_t base = static_cast<uint64_t>(settings.Int("pcie.segment1_ecam"));
  if (mem != nullptr && base != 0) {
    mem->AddDevice(base, kEcamWindowSize, std::make_shared<EcamWindow>(platform, 1),
                   "ecam-segment1");
  }
}

}  // namespace

void BuildPcieHierarchy(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  if (settings.Get("pcie.hierarchy") == "hotplug") BuildHotPlugHierarchy(platform, settings);
  if (settings.Bool("pcie.segment1")) BuildSegment1(platform, settings);
}

}  // namespace emu
