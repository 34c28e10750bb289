// Cached platform information and the platform-dependency words. The three
// engine rules that describe the platform (capabilities, enablement and
// platform type) are read once and kept for the whole run; the SKU questions
// are answered from them. Everything the information tool needs to decide
// which settings apply to this platform is condensed into two 64-bit words,
// built once; feature rows and configuration variables carry required and
// excluded masks against them, tested by CheckEligibility.
#pragma once

#include "engine/engine_queries.h"
#include "framework/tool_types.h"

// The platform-type cache holds this until rule 29 has been read.
constexpr u32 kPlatformTypeRuleUnread = 0xFFFFFFFFu;

// The capability and enablement records: the rule in the first four bytes,
// the rest zero.
constexpr u32 kPlatInfoRecordSize = 32;

// SKU types (platform-type rule bits 8-11).
constexpr u32 kSkuTypeSlim = 2;
constexpr u32 kSkuTypeConsumer = 3;
constexpr u32 kSkuTypeCorporate = 4;

// Bits of platform-dependency word 1.
constexpr u64 kDepEom = 1ull << 0;
constexpr u64 kDepIpv6LanAddr = 1ull << 1;
constexpr u64 kDepVelmo = 1ull << 2;
constexpr u64 kDepMrv = 1ull << 3;
constexpr u64 kDepIpv6WlanAddr = 1ull << 4;
constexpr u64 kDepBrantelMng = 1ull << 5;
constexpr u64 kDepKastr = 1ull << 6;
constexpr u64 kDepWlan = 1ull << 7;
constexpr u64 kDepOsCode0 = 1ull << 8;
constexpr u64 kDepCorp = 1ull << 9;
constexpr u64 kDepCons = 1ull << 10;
constexpr u64 kDepSlim = 1ull << 11;
constexpr u64 kDepLicora = 1ull << 12;
constexpr u64 kDepIpv6 = 1ull << 13;
constexpr u64 kDepIpv6WlanHw = 1ull << 14;
constexpr u64 kDepIpv6LanHw = 1ull << 15;
constexpr u64 kDepLan = 1ull << 16;  // also IPV4_LAN_HW
constexpr u64 kDepIpv4WlanHw = 1ull << 17;
constexpr u64 kDepKelvoPci02 = 1ull << 18;  // 0000:00:02.0 carries the maker's vendor id
constexpr u64 kDepOsCode2 = 1ull << 19;
constexpr u64 kDepOsCode3 = 1ull << 20;
constexpr u64 kDepOsCode1 = 1ull << 21;  // the Linux build
constexpr u64 kDepWlanMacAddrAvail = 1ull << 22;
constexpr u64 kDepEnablementBit4 = 1ull << 23;
constexpr u64 kDepDesktop = 1ull << 24;
constexpr u64 kDepMobile = 1ull << 25;
constexpr u64 kDepSpi = 1ull << 26;
constexpr u64 kDepSocConfigLock = 1ull << 27;
constexpr u64 kDepCryptoDis = 1ull << 28;  // never set by the builder
constexpr u64 kDepIomPartition = 1ull << 29;
constexpr u64 kDepMgpPartition = 1ull << 30;
constexpr u64 kDepZunPartition = 1ull << 31;
constexpr u64 kDepVrkcPartition = 1ull << 32;

// Bits of platform-dependency word 2 (chipset generation).
constexpr u64 kDepHa11Vrk = 1ull << 0;  // platform type 2
constexpr u64 kDepHa12Vrk = 1ull << 1;  // platform type 3
constexpr u64 kDepHa13Vrk = 1ull << 2;  // platform type 4
constexpr u64 kDepHa16Vrk = 1ull << 3;  // platform type 8
constexpr u64 kDepHa17Ws = 1ull << 4;   // LPC bridge device id 0xA309

// The two words, both 0 until GeneratePlatformDependencies has run.
struct PlatformDependencies {
  u64 word1;
  u64 word2;
};

// The partitions whose presence sets word-1 bits 29 to 32, as four u32 ids
// in memory order.
extern const char IOMPNPHYZUNPVRKC[17];

// The platform's WLAN card, cached by GetVelmoWlanCardInfo.
struct WlanCardInfo {
  u32 present;             // non-zero when the platform reports a WLAN card
  WcodInstanceEntry card;  // the card's table row; all zero when there is none
};
static_assert(sizeof(WlanCardInfo) == 76);

// Configuration variable and fuse the builder and the card query read.
constexpr u32 kWlanNicSupportFileId = 143;
constexpr u32 kSocConfigLockFuseFileId = 9;
constexpr u32 kPlatInfoItemId = 100;
// "The VAR invalid data size."
constexpr u32 kErrVarInvalidDataSize = 514;
// "Interface does not exists.": the engine's answer for a missing interface.
constexpr u32 kErrInterfaceMissing = 614;

// Forgets the rule caches, the dependency words and the WLAN card record
// (start of a tool run).
void ResetPlatformInfo();

// Reads the three rules into the caches once (after linking the variable and
// fuse tables). 0 or the first error.
ToolErrorCode InitializePlatInfo();

// The cached capability and enablement records (32 bytes each). 3 for a
// missing out.
ToolErrorCode RetrieveSkuMngMap(u8 out[kPlatInfoRecordSize]);
ToolErrorCode RetrieveFeatEnablement(u8 out[kPlatInfoRecordSize]);

// The SKU-type nibble, reading rule 29 first when it is not cached yet.
ToolErrorCode GetSkuType(u32* out);

// SKU predicates: 0, or 3 for a missing out or before InitializePlatInfo.
ToolErrorCode IsMrvMngSku(u32* out);                  // capability AND 7 equals 6
ToolErrorCode IsBrantelSku(u32* out);                 // capability AND 5 equals 5
ToolErrorCode IsBrantel(u32* out);                    // capability bit 2
ToolErrorCode IsBrantelFeatureStateEnable(u32* out);  // enablement bit 2
ToolErrorCode IsHWBinded(u32* out);                   // platform-type bit 4
ToolErrorCode GetSignType(u32* out);                  // platform-type bit 7
// 1 for a corporate SKU with the remote-management feature, else 0; reads
// rule 29 first when needed.
ToolErrorCode IsLiveHwSupportedPlatform(u32* out);

// Builds both words once per run. 0 or the first fatal error; a stopped
// build is not resumed.
ToolErrorCode GeneratePlatformDependencies();
PlatformDependencies GetPlatformDependencies();

// Names of the set bits joined by "|". 0, 3 or 5.
ToolErrorCode GetPlatformDependencyStr(u64 word1, u32 word2, char* text, u32 size);

// result[0] for word 1, result[1] for word 2: 1 when every required bit is
// set and no excluded bit is. 3 (result untouched) when a required and the
// excluded mask of one word share a bit.
ToolErrorCode CheckEligibility(u64 required1, u64 required2, u64 excluded1, u64 excluded2,
                               u32 result[2]);
// 1 when both flags of CheckEligibility are set.
u32 IsEligibleDependency(const u32 result[2]);

// present[k] = 1 when partition ids[k] is in the engine's module list.
ToolErrorCode CheckModulesPresent(const u32 ids[4], u32 present[4]);

// The full firmware version text: "major.minor.hotfix.build" with the "H" or
// "LP" suffix and the SKU name.
ToolErrorCode RetrieveFullFwVersion(char* text, u32 size);

// The platform's WLAN card from the "WLAN NIC Support" variable, asked once
// per run. 3 for a missing out or a card not in the table.
ToolErrorCode GetVelmoWlanCardInfo(WlanCardInfo* out);
