#include "engine/platform_info.h"

#include <cstring>

#include "engine/chipset.h"
#include "engine/fw_status.h"
#include "engine/nvar_tables.h"
#include "engine/nvar_values.h"
#include "framework/byte_order.h"
#include "framework/message_catalogue.h"
#include "framework/os_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "vek.h"

const char IOMPNPHYZUNPVRKC[17] = "IOMPNPHYZUNPVRKC";

namespace {

// Common texts.
constexpr u32 kTextCapabilities = 52;  // "FW Capabilities value is 0x%X\n"
constexpr u32 kTextEnablement = 53;    // "Feature enablement is 0x%X\n"
constexpr u32 kTextPlatformType = 54;  // "Platform type is 0x%X\n"
constexpr u32 kTextCorporate = 57;
constexpr u32 kTextConsumer = 58;
constexpr u32 kTextSlim = 59;
constexpr u32 kTextFullVersion = 60;  // "%i.%i.%i.%i%s %s"
constexpr u32 kTextSuffixH = 61;
constexpr u32 kTextSuffixLp = 62;
constexpr u32 kTextVelmoWlanFound = 63;
constexpr u32 kTextNoVelmoWlan = 64;

// Suffix buffers of the version text.
constexpr u32 kSuffixSize = 4096;

// Capability bits.
constexpr u32 kCapBrantel = 1u << 2;
constexpr u32 kCapLicora = 1u << 6;
constexpr u32 kCapSuffixH = 1u << 8;
constexpr u32 kCapSuffixLp = 1u << 9;
constexpr u32 kCapIpv6 = 1u << 17;
constexpr u32 kCapKastr = 1u << 29;
// Enablement bits.
constexpr u32 kEnableBrantel = 1u << 2;
constexpr u32 kEnableBit4 = 1u << 4;
// Platform-type bits.
constexpr u32 kPlatMobile = 1u << 0;
constexpr u32 kPlatDesktop = 1u << 1;
constexpr u32 kPlatHwBound = 1u << 4;
constexpr u32 kPlatSignType = 1u << 7;

// Management-application requests of the builder.
constexpr u32 kMgmtOpInterface = 0x48;
constexpr u32 kMgmtOpIpv6 = 0x52;
constexpr u32 kMgmtInterfaceWired = 0;
constexpr u32 kMgmtInterfaceWireless = 1;
constexpr u64 kInterfaceReplySize = 36;
constexpr u64 kIpv6ReplySize = 496;
// An IPv6 reply must be longer than this to describe the interface; the
// address word sits at byte 156.
constexpr u64 kIpv6MinAnswer = 147;
constexpr u32 kIpv6AddressOffset = 156;

constexpr u32 kProvisioningModeWanted = 2;
constexpr u32 kProvisioningStateWanted = 2;
constexpr u32 kStorageKindSpi = 2;
constexpr u16 kLpcDeviceIdHa17Ws = 0xA309;

struct PlatInfoState {
  u32 platformTypeRule;
  u8 featureCapability[kPlatInfoRecordSize];
  u8 featureEnablement[kPlatInfoRecordSize];
  i32 initialized;
  PlatformDependencies dependencies;
  i32 dependenciesGenerated;
  WlanCardInfo wlanCard;
  i32 wlanCardFilled;
};

PlatInfoState gPlatInfo = {kPlatformTypeRuleUnread, {}, {}, 0, {0, 0}, 0, {}, 0};

void StoreRule(u8* record, u32 value) {
  std::memset(record, 0, kPlatInfoRecordSize);
  PutLe32(record, value);
}

u32 Capability() { return GetLe32(gPlatInfo.featureCapability); }
u32 Enablement() { return GetLe32(gPlatInfo.featureEnablement); }
u32 SkuNibble() { return (gPlatInfo.platformTypeRule >> 8) & 0xFu; }
bool IsVelmo(u32 capability) { return (capability & 5u) == 5u; }
bool IsMrv(u32 capability) { return (capability & 7u) == 6u; }

// Reads rule 29 unless it is cached; the cache keeps the unread mark when
// the engine does not answer.
ToolErrorCode EnsurePlatformTypeRule() {
  if (gPlatInfo.platformTypeRule != kPlatformTypeRuleUnread) {
    return kToolSuccess;
  }
  u32 rule = 0;
  const u32 err = GetPlatformType(&rule);
  if (err != kToolSuccess) {
    return err;
  }
  gPlatInfo.platformTypeRule = rule;
  return kToolSuccess;
}

// A predicate on the cached rules.
ToolErrorCode AnswerFromCache(u32* out, bool answer) {
  if (out == nullptr || !gPlatInfo.initialized) {
    return kToolInternalError;
  }
  *out = answer ? 1 : 0;
  return kToolSuccess;
}

// Wired or wireless interface: the bit is set unless the engine answers that
// the interface does not exist. A transport failure stops the builder.
ToolErrorCode ProbeInterface(u32 interfaceId, u64 bit) {
  u8 reply[kInterfaceReplySize] = {};
  u64 received = 0;
  u32 status = 0;
  const u32 err = SendManagementRequest(kMgmtOpInterface, &interfaceId, reply, sizeof(reply),
                                        &received, &status);
  if (err != kToolSuccess) {
    return err;
  }
  if (status != kErrInterfaceMissing) {
    gPlatInfo.dependencies.word1 |= bit;
  }
  return kToolSuccess;
}

// IPv6 state of an interface; nothing here stops the builder.
void ProbeIpv6(u32 interfaceId, u64 hardwareBit, u64 addressBit) {
  u8 reply[kIpv6ReplySize] = {};
  u64 received = 0;
  u32 status = 0;
  if (SendManagementRequest(kMgmtOpIpv6, &interfaceId, reply, sizeof(reply), &received, &status) !=
          kToolSuccess ||
      status == kErrInterfaceMissing || received <= kIpv6MinAnswer) {
    return;
  }
  gPlatInfo.dependencies.word1 |= hardwareBit;
  // The address word counts only when the reply carries all of it.
  if (received < kIpv6AddressOffset + sizeof(u32)) {
    return;
  }
  if (GetLe32(reply + kIpv6AddressOffset) != 0) {
    gPlatInfo.dependencies.word1 |= addressBit;
  }
}

struct DependencyName {
  u32 word;  // 1 or 2
  u32 bit;
  const char* name;
};

// Display order of the names; bit 16 carries two.
const DependencyName kDependencyNames[] = {
    {1, 0, "EOM"},
    {1, 2, "VELMO"},
    {1, 3, "MRV"},
    {1, 5, "BRANTEL_MNG"},
    {1, 6, "KASTR"},
    {1, 7, "WLAN"},
    {1, 9, "CORP"},
    {1, 10, "CONS"},
    {1, 11, "SLIM"},
    {1, 12, "LICORA"},
    {1, 13, "IPV6"},
    {1, 17, "IPV4_WLAN_HW"},
    {1, 16, "LAN"},
    {1, 16, "IPV4_LAN_HW"},
    {1, 14, "IPV6_WLAN_HW"},
    {1, 4, "IPV6_WLAN_ADDR"},
    {1, 15, "IPV6_LAN_HW"},
    {1, 1, "IPV6_LAN_ADDR"},
    {1, 18, "KELVO_PCI_02"},
    {1, 22, "WLAN_MAC_ADDR_AVAIL"},
    {1, 24, "DESKTOP"},
    {1, 25, "MOBILE"},
    {2, 4, "HA17_WS"},
    {2, 0, "HA11_VRK"},
    {2, 1, "HA12_VRK"},
    {2, 3, "HA16_VRK"},
    {1, 26, "SPI_DEP"},
    {2, 2, "HA13_VRK"},
    {1, 28, "CRYPTO_DIS"},
    {1, 29, "IOM_PARTITION"},
    {1, 30, "MGP_PARTITION"},
    {1, 31, "ZUN_PARTITION"},
    {1, 32, "VRKC_PARTITION"},
};

}  // namespace

void ResetPlatformInfo() {
  gPlatInfo = PlatInfoState{};
  gPlatInfo.platformTypeRule = kPlatformTypeRuleUnread;
}

ToolErrorCode InitializePlatInfo() {
  if (gPlatInfo.initialized) {
    return kToolSuccess;
  }
  u32 err = InitVarsTable();
  if (err != kToolSuccess) {
    return err;
  }
  err = InitFpfsTable();
  if (err != kToolSuccess) {
    return err;
  }

  u32 enablement = 0;
  err = GetRuleData(kRuleFeatureEnablement, &enablement);
  if (err != kToolSuccess) {
    return err;
  }
  StoreRule(gPlatInfo.featureEnablement, enablement);

  u32 capability = 0;
  err = GetFeatureCap(&capability);
  if (err != kToolSuccess) {
    return err;
  }
  StoreRule(gPlatInfo.featureCapability, capability);

  u32 platformType = 0;
  err = GetPlatformType(&platformType);
  if (err != kToolSuccess) {
    return err;
  }
  gPlatInfo.platformTypeRule = platformType;

  gPlatInfo.initialized = 1;
  VerboseMessage(kTextCapabilities, capability);
  VerboseMessage(kTextEnablement, enablement);
  VerboseMessage(kTextPlatformType, platformType);
  return kToolSuccess;
}

ToolErrorCode RetrieveSkuMngMap(u8 out[kPlatInfoRecordSize]) {
  if (out == nullptr) {
    return kToolInternalError;
  }
  return ByteCopy(out, kPlatInfoRecordSize, gPlatInfo.featureCapability, kPlatInfoRecordSize);
}

ToolErrorCode RetrieveFeatEnablement(u8 out[kPlatInfoRecordSize]) {
  if (out == nullptr) {
    return kToolInternalError;
  }
  return ByteCopy(out, kPlatInfoRecordSize, gPlatInfo.featureEnablement, kPlatInfoRecordSize);
}

ToolErrorCode GetSkuType(u32* out) {
  if (out == nullptr) {
    return kToolInternalError;
  }
  const u32 err = EnsurePlatformTypeRule();
  if (err != kToolSuccess) {
    return err;
  }
  *out = SkuNibble();
  return kToolSuccess;
}

ToolErrorCode IsMrvMngSku(u32* out) { return AnswerFromCache(out, IsMrv(Capability())); }

ToolErrorCode IsBrantelSku(u32* out) { return AnswerFromCache(out, IsVelmo(Capability())); }

ToolErrorCode IsBrantel(u32* out) {
  return AnswerFromCache(out, (Capability() & kCapBrantel) != 0);
}

ToolErrorCode IsBrantelFeatureStateEnable(u32* out) {
  return AnswerFromCache(out, (Enablement() & kEnableBrantel) != 0);
}

ToolErrorCode IsHWBinded(u32* out) {
  return AnswerFromCache(out, (gPlatInfo.platformTypeRule & kPlatHwBound) != 0);
}

ToolErrorCode GetSignType(u32* out) {
  return AnswerFromCache(out, (gPlatInfo.platformTypeRule & kPlatSignType) != 0);
}

ToolErrorCode IsLiveHwSupportedPlatform(u32* out) {
  if (out == nullptr) {
    return kToolInternalError;
  }
  const u32 err = EnsurePlatformTypeRule();
  if (err != kToolSuccess) {
    return err;
  }
  return AnswerFromCache(out,
                         SkuNibble() == kSkuTypeCorporate && (Capability() & kCapBrantel) != 0);
}

ToolErrorCode GeneratePlatformDependencies() {
  if (gPlatInfo.dependenciesGenerated) {
    return kToolSuccess;
  }
  // Marked at the start: a build that stops is not tried again.
  gPlatInfo.dependenciesGenerated = 1;
  u64& word1 = gPlatInfo.dependencies.word1;
  u64& word2 = gPlatInfo.dependencies.word2;

  // SKU type.
  u32 err = EnsurePlatformTypeRule();
  if (err != kToolSuccess) {
    return err;
  }
  switch (SkuNibble()) {
    case kSkuTypeCorporate:
      word1 |= kDepCorp;
      break;
    case kSkuTypeConsumer:
      word1 |= kDepCons;
      break;
    case kSkuTypeSlim:
      word1 |= kDepSlim;
      break;
    default:
      break;
  }

  // Manufacturing mode from firmware status register 1.
  u32 registers[kFwStatusRegisterCount] = {};
  err = ReadFwStatusRegisterSet(registers);
  if (err != kToolSuccess) {
    return err;
  }
  if (FwStatusRegisterInvalid(registers[0])) {
    return kErrFwStatusRead;
  }
  if ((registers[0] & (1u << 4)) != 0) {
    word1 |= kDepEom;
  }

  // Everything below needs the cached rules.
  if (!gPlatInfo.initialized) {
    return kToolInternalError;
  }
  const u32 capability = Capability();
  const u32 enablement = Enablement();
  const u32 platformType = gPlatInfo.platformTypeRule;
  const bool velmo = IsVelmo(capability);

  if (velmo) {
    word1 |= kDepVelmo;
    if (SkuNibble() == kSkuTypeCorporate) {
      WlanCardInfo card = {};
      if (GetVelmoWlanCardInfo(&card) == kToolSuccess && card.present != 0 &&
          card.card.manageable != 0) {
        word1 |= kDepWlan;
      }
    }
  }
  if (IsMrv(capability)) word1 |= kDepMrv;
  if ((enablement & kEnableBrantel) != 0) word1 |= kDepBrantelMng;
  if ((capability & kCapKastr) != 0) word1 |= kDepKastr;
  if ((platformType & kPlatDesktop) != 0) word1 |= kDepDesktop;
  if ((platformType & kPlatMobile) != 0) word1 |= kDepMobile;
  if (!gPlatformCache.filled) {
    RetrieveVrkType();  // identifies the chipset, filling the cache
  }
  if (gPlatformCache.filled && gPlatformCache.lpcDeviceId == kLpcDeviceIdHa17Ws) {
    word2 |= kDepHa17Ws;
  }
  if ((capability & kCapLicora) != 0) word1 |= kDepLicora;
  if ((capability & kCapIpv6) != 0) word1 |= kDepIpv6;

  // The remote-management network interfaces.
  if (velmo) {
    err = ProbeInterface(kMgmtInterfaceWireless, kDepIpv4WlanHw);
    if (err != kToolSuccess) {
      return err;
    }
    err = ProbeInterface(kMgmtInterfaceWired, kDepLan);
    if (err != kToolSuccess) {
      return err;
    }
    ProbeIpv6(kMgmtInterfaceWireless, kDepIpv6WlanHw, kDepIpv6WlanAddr);
    ProbeIpv6(kMgmtInterfaceWired, kDepIpv6LanHw, kDepIpv6LanAddr);
  }

  // A function of the maker at 0000:00:02.0.
  u16 deviceId = 0;
  u32 vendorId = 0;
  if (GetSystemDeviceProperties(0x02, 0, &deviceId, &vendorId) == kToolSuccess &&
      vendorId == VEK_MAKER_PCI_VENDOR_ID) {
    word1 |= kDepKelvoPci02;
  }

  switch (ReadTargetOsSystem()) {
    case 0:
      word1 |= kDepOsCode0;
      break;
    case 1:
      word1 |= kDepOsCode1;
      break;
    case 2:
      word1 |= kDepOsCode2;
      break;
    case 3:
      word1 |= kDepOsCode3;
      break;
    default:
      break;
  }

  if ((enablement & kEnableBit4) != 0) word1 |= kDepEnablementBit4;

  if (velmo) {
    u32 mode = 0;
    err = RetrieveProvisioningMode(&mode);
    if (err != kToolSuccess) {
      return err;
    }
    u32 state = 0;
    err = RetrieveProvisioningState(&state);
    if (err != kToolSuccess) {
      return err;
    }
    if (mode == kProvisioningModeWanted && state == kProvisioningStateWanted) {
      word1 |= kDepWlanMacAddrAvail;
    }
  }

  // Chipset generation; an unidentified platform sets nothing.
  switch (RetrieveVrkType()) {
    case 2:
      word2 |= kDepHa11Vrk;
      break;
    case 3:
      word2 |= kDepHa12Vrk;
      break;
    case 4:
      word2 |= kDepHa13Vrk;
      break;
    case 8:
      word2 |= kDepHa16Vrk;
      break;
    default:
      break;
  }

  u32 storageKind = 0;
  err = GetStorageDevice(&storageKind);
  if (err != kToolSuccess) {
    return err;
  }
  if (storageKind == kStorageKindSpi) word1 |= kDepSpi;

  // The "SOC Config Lock" fuse; a failed read leaves the bit clear.
  OrakFileValueRecord fuse = {};
  if (RetrieveOrakFileDataByID(kSocConfigLockFuseFileId, kPlatInfoItemId, &fuse, 0, 0,
                               kOrakModeRecord, 0) == kToolSuccess &&
      fuse.value[0] != 0) {
    word1 |= kDepSocConfigLock;
  }

  u32 ids[4];
  std::memcpy(ids, IOMPNPHYZUNPVRKC, sizeof(ids));
  u32 present[4] = {};
  err = CheckModulesPresent(ids, present);
  if (err != kToolSuccess) {
    return err;
  }
  const u64 partitionBits[4] = {kDepIomPartition, kDepMgpPartition, kDepZunPartition,
                                kDepVrkcPartition};
  for (u32 k = 0; k < 4; ++k) {
    if (present[k] != 0) word1 |= partitionBits[k];
  }
  return kToolSuccess;
}

PlatformDependencies GetPlatformDependencies() { return gPlatInfo.dependencies; }

ToolErrorCode GetPlatformDependencyStr(u64 word1, u32 word2, char* text, u32 size) {
  if (text == nullptr || size == 0) {
    return kToolInternalError;
  }
  char* work = static_cast<char*>(ZelAllocateZeroMemory(size));
  if (work == nullptr) {
    return kToolAllocationError;
  }
  bool failed = false;
  for (const DependencyName& row : kDependencyNames) {
    const u64 word = row.word == 1 ? word1 : word2;
    if ((word & (1ull << row.bit)) == 0) {
      continue;
    }
    if (ConcatStr(work, size, row.name) != kToolSuccess ||
        ConcatStr(work, size, "|") != kToolSuccess) {
      failed = true;
    }
  }
  if (failed) {
    ZelFreeMemory(work);
    return kToolInternalError;
  }
  const size_t length = std::strlen(work);
  if (length != 0) {
    work[length - 1] = '\0';
  }
  const u32 err = CopyStr(text, size, work);
  ZelFreeMemory(work);
  return err == kToolSuccess ? kToolSuccess : kToolInternalError;
}

ToolErrorCode CheckEligibility(u64 required1, u64 required2, u64 excluded1, u64 excluded2,
                               u32 result[2]) {
  if (result == nullptr || (required1 & excluded1) != 0 || (required2 & excluded2) != 0) {
    return kToolInternalError;
  }
  const PlatformDependencies& words = gPlatInfo.dependencies;
  result[0] = (words.word1 & required1) == required1 && (words.word1 & excluded1) == 0 ? 1 : 0;
  result[1] = (words.word2 & required2) == required2 && (words.word2 & excluded2) == 0 ? 1 : 0;
  return kToolSuccess;
}

u32 IsEligibleDependency(const u32 result[2]) {
  return result != nullptr && result[0] != 0 && result[1] != 0 ? 1 : 0;
}

ToolErrorCode CheckModulesPresent(const u32 ids[4], u32 present[4]) {
  if (ids == nullptr || present == nullptr) {
    return kToolInternalError;
  }
  for (u32 k = 0; k < 4; ++k) {
    present[k] = 0;
  }
  ModuleVersionRecord records[kModuleListCapacity] = {};
  u32 count = 0;
  const u32 err = GetModuleVersions(records, kModuleListCapacity, &count, 0);
  if (err != kToolSuccess) {
    return err;
  }
  for (u32 k = 0; k < 4; ++k) {
    for (u32 i = 0; i < count && i < kModuleListCapacity; ++i) {
      if (records[i].partitionId == ids[k]) {
        present[k] = 1;
        break;
      }
    }
  }
  return kToolSuccess;
}

ToolErrorCode RetrieveFullFwVersion(char* text, u32 size) {
  if (text == nullptr) {
    return kToolInternalError;
  }
  FwVersionRecord version = {};
  u32 err = GetImageVersion(&version);
  if (err != kToolSuccess) {
    return err;
  }
  const u32 capability = Capability();
  err = EnsurePlatformTypeRule();
  if (err != kToolSuccess) {
    return err;
  }

  char platformSuffix[kSuffixSize] = "";
  if ((capability & kCapSuffixH) != 0) {
    err = ComposeStr(platformSuffix, sizeof(platformSuffix), sizeof(platformSuffix) - 1, " %s",
                     GetCommonString(kTextSuffixH));
  } else if ((capability & kCapSuffixLp) != 0) {
    err = ComposeStr(platformSuffix, sizeof(platformSuffix), sizeof(platformSuffix) - 1, " %s",
                     GetCommonString(kTextSuffixLp));
  }
  if (err != kToolSuccess) {
    return err;
  }

  char skuSuffix[kSuffixSize] = " ";
  u32 skuText = 0;
  switch (SkuNibble()) {
    case kSkuTypeConsumer:
      skuText = kTextConsumer;
      break;
    case kSkuTypeCorporate:
      skuText = kTextCorporate;
      break;
    case kSkuTypeSlim:
      skuText = kTextSlim;
      break;
    default:
      break;
  }
  if (skuText != 0) {
    err = ComposeStr(skuSuffix, sizeof(skuSuffix), sizeof(skuSuffix) - 1, "%s",
                     GetCommonString(skuText));
    if (err != kToolSuccess) {
      return err;
    }
  }

  const FwVersion& code = version.codeVersion;
  return ComposeStr(text, size, size == 0 ? 0 : size - 1, GetCommonString(kTextFullVersion),
                    code.major, code.minor, code.hotfix, code.build, platformSuffix, skuSuffix);
}

ToolErrorCode GetVelmoWlanCardInfo(WlanCardInfo* out) {
  if (out == nullptr) {
    return kToolInternalError;
  }
  if (gPlatInfo.wlanCardFilled) {
    *out = gPlatInfo.wlanCard;
    return kToolSuccess;
  }
  WlanCardInfo card = {};
  OrakFileValueRecord value = {};
  const u32 err = RetrieveOrakFileDataByID(kWlanNicSupportFileId, kPlatInfoItemId, &value, 0, 0,
                                           kOrakModeRecord, 0);
  if (err != kToolSuccess) {
    return err;
  }
  // Three bytes: the card's u16 device id and a present flag.
  if (value.length != 3) {
    return kErrVarInvalidDataSize;
  }
  const u8* bytes = reinterpret_cast<const u8*>(value.text);
  const u16 deviceId = GetLe16(bytes);
  card.present = bytes[2];
  if (card.present != 0) {
    if (GetKelvoWlanInfo(deviceId, &card.card) != kToolSuccess) {
      return kToolInternalError;
    }
  }
  VerboseMessage(card.present != 0 && card.card.manageable != 0 ? kTextVelmoWlanFound
                                                                : kTextNoVelmoWlan);
  gPlatInfo.wlanCard = card;
  gPlatInfo.wlanCardFilled = 1;
  *out = card;
  return kToolSuccess;
}
