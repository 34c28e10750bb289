// The PCI Express hierarchies of the "pcie.*" settings: a hot-plug root port
// with a switch and a multi-function endpoint behind it, a root port without
// hot-plug, and a second PCI segment whose functions repeat segment 0's bus,
// device and function numbers, with its own ECAM window.
#pragma once

#include <stdint.h>

#include "emulator/core/platform.h"
#include "emulator/platform/pci_model.h"

namespace emu {

class ScenarioSettings;

// Where the "hotplug" hierarchy puts its functions.
constexpr PciAddress kHotPlugRootPort = {0, 0, 0x1D, 0};    // slot with power and indicator
constexpr PciAddress kSwitchUpstreamPort = {0, 2, 0, 0};    // no hot-plug
constexpr PciAddress kSwitchDownstreamPort = {0, 3, 0, 0};  // a slot without hot-plug
constexpr PciAddress kHotPlugEndpoint = {0, 4, 0, 0};       // functions 0 and 1
constexpr PciAddress kPlainRootPort = {0, 0, 0x1E, 0};      // no hot-plug; payload 256
constexpr PciAddress kPlainEndpoint = {0, 5, 0, 0};         // payload 512

// The second segment: a root port and an endpoint at the numbers of the
// reference root port 00:1c.0 and adapter 01:00.0.
constexpr PciAddress kSegment1RootPort = {1, 0, 0x1C, 0};
constexpr PciAddress kSegment1Endpoint = {1, 1, 0, 0};

// Builds the hierarchies the settings ask for; needs the PCI tree and the
// physical memory map.
void BuildPcieHierarchy(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
