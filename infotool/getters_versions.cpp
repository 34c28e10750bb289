#include "infotool/getters_versions.h"

#include "engine/chipset_registers.h"
#include "engine/engine_queries.h"
#include "engine/flash_descriptor.h"
#include "engine/platform_info.h"
#include "engine/smbios.h"
#include "engine/spi_hw_sequencing.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/os_helpers.h"
#include "infotool/getter_support.h"
#include "vek.h"

namespace {

// Common texts of these getters.
constexpr u32 kTextVersion4 = 107;         // "%d.%d.%d.%04d"
constexpr u32 kTextProduction = 123;       // "Production"
constexpr u32 kTextPreProduction = 124;    // "Pre-Production"
constexpr u32 kTextPresentEnabled = 126;   // "PRESENT/ENABLED"
constexpr u32 kTextPresentDisabled = 127;  // "PRESENT/DISABLED"
constexpr u32 kTextTwoNumbers = 128;       // "%d.%d"
constexpr u32 kTextPostBoot = 129;         // "Post Boot"
constexpr u32 kTextPreBoot = 130;          // "Pre Boot"
constexpr u32 kTextFirmwareReset = 131;    // "Firmware reset"
constexpr u32 kTextGlobalReset = 132;      // "Global system reset"
constexpr u32 kTextOneDecimal = 71;        // "%.1f"

// SKU kinds of the chipset information (flags bits 0-1); 0 has no name.
const char* const kSkuTypeNames[4] = {nullptr, "Pre-Production ES", "Production QS",
                                      "Production PRQ Revenue"};

// SMBIOS sources of the BIOS and engine BIOS extension versions.
constexpr u32 kSmBiosTypeBiosInformation = 0;
constexpr u32 kSmBiosTypeOrakBx = 131;
constexpr u32 kSmBiosOrakBxSelector = 3;

// The wireless texts of the operating-system helper.
constexpr u32 kWifiTextSize = 4096;

// The chipset-information fields.
constexpr u32 kVrkSkuMask = 0x3;
constexpr u32 kVrkUnlockedBit = 1u << 4;
constexpr u32 kVrkReplacementCounterMask = 0x7F;
constexpr u32 kVrkReplacementStateBit = 1u << 7;

// The rule caches hold zeros until the platform information is read: ask a
// predicate of the same cache, which knows, for the error of the cached
// data.
ToolErrorCode PlatInfoCacheError() {
  u32 unused = 0;
  return IsBrantel(&unused);
}

ToolErrorCode CachedWords(u32* capability, u32* enablement) {
  const u32 status = PlatInfoCacheError();
  if (status != kToolSuccess) return status;
  u8 record[kPlatInfoRecordSize] = {};
  u32 result = RetrieveSkuMngMap(record);
  if (result != kToolSuccess) return result;
  *capability = GetLe32(record);
  result = RetrieveFeatEnablement(record);
  if (result != kToolSuccess) return result;
  *enablement = GetLe32(record);
  return kToolSuccess;
}

// Presence from a capability bit, enablement from the same bit of the
// enablement word.
ToolErrorCode CapabilityPresence(char* value, u32 bit) {
  if (value == nullptr) return kToolInternalError;
  u32 capability = 0;
  u32 enablement = 0;
  const u32 status = CachedWords(&capability, &enablement);
  if (status != kToolSuccess) return status;
  return SetPresenceValue(value, (capability >> bit) & 1u, bit);
}

// Presence from a SKU predicate.
ToolErrorCode SkuPresence(char* value, ToolErrorCode (*predicate)(u32*), u32 bit) {
  if (value == nullptr) return kToolInternalError;
  u32 present = 0;
  const u32 status = predicate(&present);
  if (status != kToolSuccess) return status;
  return SetPresenceValue(value, present, bit);
}

ToolErrorCode WithVrkInfo(char* value, VrkInfo* info) {
  if (value == nullptr) return kToolInternalError;
  return GetVrkInfo(info);
}

// One of the two host access rights to the engine region.
ToolErrorCode OrakAccessValue(char* value, bool write) {
  if (value == nullptr) return kToolInternalError;
  u32 read = 0;
  u32 written = 0;
  const u32 status = CheckHost2OrakAccessPermission(&read, &written);
  if (status != kToolSuccess) return status;
  return SetValueEnabled(value, write ? written : read);
}

// Version texts of the operating-system helper: the hardware's first, the
// driver's second.
ToolErrorCode WifiValue(char* value, bool driver) {
  if (value == nullptr) return kToolInternalError;
  char hardware[kWifiTextSize] = {};
  char software[kWifiTextSize] = {};
  const u32 status = GetWifiInfo(hardware, sizeof(hardware), software, sizeof(software));
  if (status != kToolSuccess) return status;
  return FormatValue(value, "%s", driver ? software : hardware);
}

}  // namespace

void ResetVersionGetters() {
  // Nothing of these getters outlives a call: the caches they read belong
  // to the engine services, which the common start-up resets.
}

ToolErrorCode SetPresenceValue(char* value, u32 present, u32 enablementBit) {
  if (value == nullptr) return kToolInternalError;
  if (present == 0) return SetValueCommon(value, kTextNotPresent);
  u32 capability = 0;
  u32 enablement = 0;
  const u32 status = CachedWords(&capability, &enablement);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, ((enablement >> enablementBit) & 1u) != 0 ? kTextPresentEnabled
                                                                         : kTextPresentDisabled);
}

// ---- -BRIKVER and -INTVER ----------------------------------------------

ToolErrorCode GetBrikVersion(char* value) {
  if (value == nullptr) return kToolInternalError;
  FwVersionRecord record = {};
  const u32 status = GetImageVersion(&record);
  if (status != kToolSuccess) return status;
  const FwVersion& tool = record.imageToolVersion;
  return FormatValueCommon(value, kTextVersion4, tool.major, tool.minor, tool.hotfix, tool.build);
}

ToolErrorCode GetIntVersion(u32* version) {
  if (version == nullptr) return kToolInternalError;
  *version = 0;
  const u8 request[sizeof(MessageHeader)] = {kGroupIntVersion, kCmdIntVersion, 0, 0};
  u8 reply[kGetterReplySize] = {};
  const u32 status = EngineMgmtGetterRequest(request, sizeof(request), reply, sizeof(reply),
                                             kIntVersionMinReply, nullptr);
  if (status != kToolSuccess) return status;
  *version = GetLe32(reply + 4);
  return kToolSuccess;
}

// ---- Versions ------------------------------------------------------------

ToolErrorCode GetBiosVer(char* value) {
  if (value == nullptr) return kToolInternalError;
  return GetSmBiosData(kSmBiosTypeBiosInformation, kSmBiosBiosVersion, value, kFeatureValueSize);
}

ToolErrorCode GetOrakBxVer(char* value) {
  if (value == nullptr) return kToolInternalError;
  return GetSmBiosData(kSmBiosTypeOrakBx, kSmBiosOrakBxSelector, value, kFeatureValueSize);
}

ToolErrorCode GetGbeVersion(char* value) {
  if (value == nullptr) return kToolInternalError;
  u16 version = 0;
  const u32 status = RetrieveGbeVersion(&version);
  if (status != kToolSuccess) return status;
  if (version == 0) return SetValueCommon(value, kTextUnknown);
  // The top four bits are tenths: 0x5000 reads 0.5.
  const float tenths = static_cast<float>(version >> 12) / 10.0f;
  return FormatValueCommon(value, kTextOneDecimal, static_cast<double>(tenths));
}

ToolErrorCode GetDescVersion(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 bytes[4] = {};
  const u32 status = SpiRead(kDescriptorVersionOffset, bytes, sizeof(bytes), 0, 0, 1);
  if (status != kToolSuccess) return status;
  const u32 word = GetLe32(bytes);
  return FormatValueCommon(value, kTextTwoNumbers, static_cast<int>((word >> 21) & 0x3FF),
                           static_cast<int>((word >> 14) & 0x7F));
}

ToolErrorCode GetVendorInfo(char* value) {
  if (value == nullptr) return kToolInternalError;
  return FormatValueCommon(value, kTextHex, VEK_MAKER_PCI_VENDOR_ID);
}

ToolErrorCode GetFwVersion(char* value) {
  if (value == nullptr) return kToolInternalError;
  return RetrieveFullFwVersion(value, kFeatureValueSize);
}

ToolErrorCode GetMarvekVer(char* value) {
  if (value == nullptr) return kToolInternalError;
  return RetrieveMarvekVersion(value, kFeatureValueSize);
}

ToolErrorCode GetTavikDriverVer(char* value) {
  if (value == nullptr) return kToolInternalError;
  return GetTavikVersion(value, kFeatureValueSize);
}

ToolErrorCode GetWirelessHwVer(char* value) { return WifiValue(value, false); }

ToolErrorCode GetWirelessDriverVer(char* value) { return WifiValue(value, true); }

// ---- Chipset information ---------------------------------------------------

ToolErrorCode GetVrkVer(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex, static_cast<unsigned>(info.revision));
}

ToolErrorCode GetVrkDeviceId(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex, static_cast<unsigned>(info.lpcDeviceId));
}

ToolErrorCode GetVrkStepData(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  // The stepping letter in the high nibble, its number in the low one.
  return FormatValue(value, "%c%u", 'A' + (info.revision >> 4), info.revision & 0xFu);
}

ToolErrorCode GetVrkSkuType(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  const char* name = kSkuTypeNames[info.sku & kVrkSkuMask];
  if (name == nullptr) return SetValueCommon(value, kTextNotAvailable);
  return SetValueText(value, name);
}

ToolErrorCode GetVrkUnlockState(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  return SetValueEnabled(value, info.sku & kVrkUnlockedBit);
}

ToolErrorCode GetVrkReplacementCounter(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex, info.replacement & kVrkReplacementCounterMask);
}

ToolErrorCode GetVrkReplacementState(char* value) {
  VrkInfo info = {};
  const u32 status = WithVrkInfo(value, &info);
  if (status != kToolSuccess) return status;
  return SetValueEnabled(value, info.replacement & kVrkReplacementStateBit);
}

// ---- Firmware type, capabilities and presence ----------------------------

ToolErrorCode GetFwType(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 production = 0;
  const u32 status = GetSignType(&production);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, production != 0 ? kTextProduction : kTextPreProduction);
}

ToolErrorCode GetFwCap(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 capability = 0;
  u32 enablement = 0;
  const u32 status = CachedWords(&capability, &enablement);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex32, capability);
}

ToolErrorCode GetBrantelPresentEnablement(char* value) {
  return SkuPresence(value, IsBrantelSku, kFeatureBitBrantel);
}

ToolErrorCode GetMrvPresentEnablement(char* value) {
  return SkuPresence(value, IsMrvMngSku, kFeatureBitBrantel);
}

ToolErrorCode GetGravPresentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitGravo);
}

ToolErrorCode GetFenwoPresentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitFenwo);
}

ToolErrorCode GetMdnsPresentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitMdns);
}

ToolErrorCode GetKastrPresentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitKastr);
}

ToolErrorCode GetRtcMPersentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitRtcMemory);
}

ToolErrorCode GetIntTouchPresentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitTouch);
}

ToolErrorCode GetTRUPersentEnablement(char* value) {
  return CapabilityPresence(value, kFeatureBitTrudel);
}

// ---- Engine state, BIOS and flash rights ----------------------------------

ToolErrorCode GetBrantelState(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 capability = 0;
  u32 enablement = 0;
  const u32 status = CachedWords(&capability, &enablement);
  if (status != kToolSuccess) return status;
  return SetValueEnabled(value, (enablement & 0x5u) == 0x5u);
}

ToolErrorCode GetOrakLastReset(char* value) {
  if (value == nullptr) return kToolInternalError;
  const u8 request[sizeof(MessageHeader)] = {kGroupLastReset, kCmdLastReset, 0, 0};
  u8 reply[kGetterReplySize] = {};
  const u32 status = EngineMgmtGetterRequest(request, sizeof(request), reply, sizeof(reply),
                                             kLastResetMinReply, nullptr);
  if (status != kToolSuccess) return status;
  switch (reply[4]) {
    case kResetReasonFirmware:
      return SetValueCommon(value, kTextFirmwareReset);
    case kResetReasonGlobal:
      return SetValueCommon(value, kTextGlobalReset);
    default:
      return SetValueCommon(value, kTextUnknown);
  }
}

ToolErrorCode GetBiosConfigLock(char* value) {
  return SetValueEnabledBy(value, IsBiosFlashLockedDown);
}

ToolErrorCode GetGbeConfigLock(char* value) {
  return SetValueEnabledBy(value, IsGbeFlashLockedDown);
}

ToolErrorCode GetHostReadAccessToOrak(char* value) { return OrakAccessValue(value, false); }

ToolErrorCode GetHostWriteAccessToOrak(char* value) { return OrakAccessValue(value, true); }

ToolErrorCode GetBiosBootState(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 postBoot = 0;
  const u32 status = RetrieveEopState(&postBoot);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, postBoot != 0 ? kTextPostBoot : kTextPreBoot);
}
