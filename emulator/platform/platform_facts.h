// The platform facts the information tool condenses into its dependency
// words, where no other model holds them: the function at 0000:00:02.0, the
// IPv6 settings of the management application's interfaces (operation
// 0x52), the platform's WLAN card as the "WLAN NIC Support" variable
// reports it and the "SOC Config Lock" fuse. The engine rules, the
// interfaces' presence, the provisioning replies, the partitions and the
// storage device are settings of the engine-client and MCA models.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

// IPv6 state of one management-application interface.
struct Ipv6Interface {
  bool disabled = false;               // IPv6 switched off: status 2500
  std::vector<std::string> addresses;  // at most 45 characters each
};

struct PlatformFacts {
  Ipv6Interface wiredIpv6;
  Ipv6Interface wirelessIpv6;
  // Every IPv6 reply cut or padded to this many bytes (0: its own length).
  size_t ipv6ReplyLength = 0;
};

// Layout of the IPv6 reply: u32 address count at byte 156, then one
// 56-byte entry per address from byte 160, the address as text first.
constexpr size_t kIpv6CountOffset = 156;
constexpr size_t kIpv6EntriesOffset = 160;
constexpr size_t kIpv6EntrySize = 56;
constexpr size_t kIpv6AddressTextSize = 46;
constexpr uint32_t kMgmtStatusIpv6Disabled = 2500;

// Engine paths of the variable and the fuse.
constexpr char kWlanNicSupportPath[] = "/home/wlan_drv/nicSupport";
constexpr char kSocConfigLockPath[] = "/fpf/kelvo/SocCfgLock";

// The facts of a platform (made on first use).
std::shared_ptr<PlatformFacts> Facts(EmulatedPlatform& platform);

// Adds the function 00:02.0 with these ids to the PCI tree.
void AddPci02Function(EmulatedPlatform& platform, uint16_t vendorId, uint16_t deviceId);

// The "WLAN NIC Support" variable: the card's u16 device id and a present
// flag, three bytes in the engine's file system.
void SetWlanCard(EmulatedPlatform& platform, uint16_t deviceId, bool present);

// The facts from the "pci.dev02_*", "engine.mgmtapp.*ipv6*", "engine.wlan_card"
// and "engine.soc_config_lock" settings. Runs after the PCI tree, the engine
// clients and the MCA client are built.
void BuildPlatformFacts(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
