#include "engine/engine_queries.h"

#include <string.h>

#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

// clang-format off
const LoclInstanceIdEntry LoclInstanceIdMap[] = {
    {0, "Unknown"},              {1, "English"},      {2, "French"},
    {3, "German"},               {4, "Chinese Traditional"}, {5, "Japanese"},
    {6, "Russian"},              {7, "Italian"},      {8, "Spanish"},
    {9, "Brazilian Portuguese"}, {10, "Korean"},      {11, "Chinese Simplified"},
    {12, "Arabic"},              {13, "Czech"},       {14, "Danish"},
    {15, "Greek"},               {16, "Finnish"},     {17, "Hebrew"},
    {18, "Hungarian"},           {19, "Dutch"},       {20, "Norwegian"},
    {21, "Polish"},              {22, "Portuguese"},  {23, "Slovak"},
    {24, "Slovenian"},           {25, "Swedish"},     {26, "Thai"},
    {27, "Turkish"},
};
const u32 NumLoclId = sizeof(LoclInstanceIdMap) / sizeof(LoclInstanceIdMap[0]);

// The WLAN cards: PCI device id, product name, code name, remote-management
// support, second flag.
const WcodInstanceEntry WcodInstanceIds[] = {
    {0x5A10, "Kelvo(R) Airlink N 1100", "Kestrel", 0, 0},
    {0x5A11, "Kelvo(R) Airlink AC 1120", "Kestrel", 1, 0},
    {0x5A12, "Kelvo(R) Airlink AC 1140", "Kestrel", 1, 0},
    {0x5A13, "Kelvo(R) Airlink AX 1160", "Kestrel", 1, 1},
    {0x5A14, "Kelvo(R) Airlink AX 1180", "Kestrel", 1, 1},
    {0x5A20, "Kelvo(R) Airlink N 1200", "Plover", 0, 0},
    {0x5A21, "Kelvo(R) Airlink AC 1220", "Plover", 1, 0},
    {0x5A22, "Kelvo(R) Airlink AC 1240", "Plover", 1, 0},
    {0x5A23, "Kelvo(R) Airlink AX 1260", "Plover", 1, 1},
    {0x5A24, "Kelvo(R) Airlink AX 1280", "Plover", 1, 1},
    {0x5A30, "Kelvo(R) Airlink N 1300", "Heron", 0, 0},
    {0x5A31, "Kelvo(R) Airlink AC 1320", "Heron", 1, 0},
    {0x5A32, "Kelvo(R) Airlink AC 1340", "Heron", 1, 0},
    {0x5A33, "Kelvo(R) Airlink AX 1360", "Heron", 1, 1},
    {0x5A34, "Kelvo(R) Airlink AX 1380", "Heron", 1, 1},
    {0x5A40, "Kelvo(R) Airlink N 1400", "Linnet", 0, 0},
    {0x5A41, "Kelvo(R) Airlink AC 1420", "Linnet", 1, 0},
    {0x5A42, "Kelvo(R) Airlink AC 1440", "Linnet", 1, 0},
    {0x5A43, "Kelvo(R) Airlink AX 1460", "Linnet", 1, 1},
    {0x5A44, "Kelvo(R) Airlink AX 1480", "Linnet", 1, 1},
    {0x5A50, "Kelvo(R) Airlink N 1500", "Merlin", 0, 0},
    {0x5A51, "Kelvo(R) Airlink AC 1520", "Merlin", 1, 0},
    {0x5A52, "Kelvo(R) Airlink AC 1540", "Merlin", 1, 0},
    {0x5A53, "Kelvo(R) Airlink AX 1560", "Merlin", 1, 1},
    {0x5A54, "Kelvo(R) Airlink AX 1580", "Merlin", 1, 1},
    {0x5A60, "Kelvo(R) Airlink N 1600", "Osprey", 0, 0},
    {0x5A61, "Kelvo(R) Airlink AC 1620", "Osprey", 1, 0},
    {0x5A62, "Kelvo(R) Airlink AC 1640", "Osprey", 1, 0},
    {0x5A63, "Kelvo(R) Airlink AX 1660", "Osprey", 1, 1},
    {0x5A64, "Kelvo(R) Airlink AX 1680", "Osprey", 1, 1},
    {0x5A70, "Kelvo(R) Airlink N 1700", "Petrel", 0, 0},
    {0x5A71, "Kelvo(R) Airlink AC 1720", "Petrel", 1, 0},
    {0x5A72, "Kelvo(R) Airlink AC 1740", "Petrel", 1, 0},
    {0x5A73, "Kelvo(R) Airlink AX 1760", "Petrel", 1, 1},
    {0x5A74, "Kelvo(R) Airlink AX 1780", "Petrel", 1, 1},
    {0x5A80, "Kelvo(R) Airlink N 1800", "Siskin", 0, 0},
    {0x5A81, "Kelvo(R) Airlink AC 1820", "Siskin", 1, 0},
    {0x5A82, "Kelvo(R) Airlink AC 1840", "Siskin", 1, 0},
    {0x5A83, "Kelvo(R) Airlink AX 1860", "Siskin", 1, 1},
    {0x5A84, "Kelvo(R) Airlink AX 1880", "Siskin", 1, 1},
    {0x5A90, "Kelvo(R) Airlink N 1900", "Tern", 0, 0},
    {0x5A91, "Kelvo(R) Airlink AC 1920", "Tern", 1, 0},
    {0x5A92, "Kelvo(R) Airlink AC 1940", "Tern", 1, 0},
    {0x5A93, "Kelvo(R) Airlink AX 1960", "Tern", 1, 1},
    {0x5A94, "Kelvo(R) Airlink AX 1980", "Tern", 1, 1},
    {0x5AA0, "Kelvo(R) Airlink N 2000", "Wren", 0, 0},
    {0x5AA1, "Kelvo(R) Airlink AC 2020", "Wren", 1, 0},
    {0x5AA2, "Kelvo(R) Airlink AC 2040", "Wren", 1, 0},
    {0x5AA3, "Kelvo(R) Airlink AX 2060", "Wren", 1, 1},
    {0x5AA4, "Kelvo(R) Airlink AX 2080", "Wren", 1, 1},
};
const u32 NumKnownWcodId = sizeof(WcodInstanceIds) / sizeof(WcodInstanceIds[0]);
// clang-format on

const char* const storageDeviceStrings[kStorageDeviceCount] = {"EMMC", "UFS", "SPI", "No Device"};

namespace {

constexpr u32 kCommonInvalidStorageDevice = 657;

// Engine-management commands (groups 0xFF, 0xF0 and 0x03).
constexpr u8 kCmdFwVersion = 0x02;
constexpr u8 kCmdModuleVersions = 0x1C;
constexpr u8 kCmdEopState = 0x1D;
constexpr u8 kCmdChipsetInfo = 0x12;
constexpr u8 kCmdGetRule = 0x02;
// MCA queries (group 0x0A).
constexpr u8 kCmdStorageState = 0x08;
constexpr u8 kCmdArbSvnCommit = 0x1B;
constexpr u8 kCmdArbSvnInfo = 0x1C;
// Management-application operations.
constexpr u32 kOpProvisioningState = 0x11;
constexpr u32 kOpProvisioningMode = 0x2B;
constexpr u32 kOpInterfaceSettings = 0x48;
constexpr u32 kOpSystemUuid = 0x5C;
constexpr u32 kManagementReplyStatus = 12;
constexpr u32 kManagementMinReply = 16;
// Update-client messages.
constexpr u32 kFwuIpuAttributes = 26;

constexpr u64 kImageVersionReply = 28;
constexpr u64 kEopReply = 8;
constexpr u64 kRuleReply = 13;
constexpr u8 kRuleDataLength = 4;
constexpr u64 kModuleListHeader = 8;
constexpr u64 kStorageReply = 8;
constexpr u64 kInterfaceSettingsReply = 36;
constexpr u64 kArbSvnHeader = 8;
constexpr u64 kArbSvnEntry = 4;

// The chipset information, asked once per process.
VrkInfo gVrkInfo;
bool gVrkInfoFilled = false;

u8 ResultOf(const u8* reply) { return reinterpret_cast<const MessageHeader*>(reply)->Result; }

// An engine-management request to GuidList entry 5; after its result maps
// to success the reply must carry at least `needed` bytes.
ToolErrorCode EngineMgmtRequest(const u8* request, u64 requestLength, u8* reply, u64 replySize,
                                u64 needed) {
  u64 got = replySize;
  u32 result = TavikCmdGuid(&GuidList[kGuidEngineMgmt], request, requestLength, reply, &got,
                            sizeof(MessageHeader), kTavikEngineTimeoutMs);
  if (result != kToolSuccess) return result;
  result = FwStatusToErrorCode(ResultOf(reply), kFamilyEngineMgmt);
  if (result != kToolSuccess) return result;
  return got < needed ? kErrTavikReplyLength : kToolSuccess;
}

// A management-application query: the status at byte 12 is mapped before
// the length check.
ToolErrorCode ManagementRequest(u32 operation, const u32* payload, u8* reply, u64 replySize,
                                u64 needed) {
  u64 got = 0;
  u32 status = kToolSuccess;
  u32 result = SendManagementRequest(operation, payload, reply, replySize, &got, &status);
  if (result != kToolSuccess) return result;
  if (status != kToolSuccess) return status;
  return got < needed ? kErrTavikReplyLength : kToolSuccess;
}

// The settings of the wired (wired != 0) or the wireless interface.
ToolErrorCode InterfaceSettings(u32 wired, u8 reply[kInterfaceSettingsReply]) {
  const u32 interfaceIndex = wired != 0 ? 0 : 1;
  return ManagementRequest(kOpInterfaceSettings, &interfaceIndex, reply, kInterfaceSettingsReply,
                           kInterfaceSettingsReply);
}

}  // namespace

ToolErrorCode McaRequest(const u8* request, u64 requestLength, u8** reply, u64 replySize, u64* got,
                         u32* status, u32 timeoutMs) {
  TavikHandle handle;
  u32 result = TavikGetMCAClient(&handle);
  *got = replySize;
  if (result == kToolSuccess && *reply == nullptr) {
    void* buffer = nullptr;
    result = TavikClientAllocBuffer(&handle, &buffer, got);
    *reply = static_cast<u8*>(buffer);
  }
  if (result == kToolSuccess) {
    result = TavikCmd(&handle, request, requestLength, *reply, got, timeoutMs);
  }
  (void)TavikUninitialize(&handle);
  if (result == kToolSuccess && *got < sizeof(MessageHeader)) result = kErrTavikReplyLength;
  if (result == kToolSuccess) *status = FwStatusToErrorCode(ResultOf(*reply), kFamilyMca);
  return result;
}

ToolErrorCode SendManagementRequest(u32 operation, const u32* payload, u8* reply, u64 replySize,
                                    u64* received, u32* status) {
  if (reply == nullptr || received == nullptr || status == nullptr) return kToolInternalError;
  u8 request[sizeof(ManagementMessageHeader) + sizeof(u32)] = {};
  ManagementMessageHeader header = {};
  header.majorVersion = 1;
  header.minorVersion = 1;
  header.command = (kManagementClass << 24) | (operation & 0x7FFFFFu);
  header.length = payload != nullptr ? sizeof(u32) : 0;
  memcpy(request, &header, sizeof(header));
  if (payload != nullptr) PutLe32(request + sizeof(header), *payload);
  *received = replySize;
  u32 result = TavikCmdGuid(&GuidList[kGuidManagementApp], request, sizeof(header) + header.length,
                            reply, received, kManagementMinReply, kTavikEngineTimeoutMs);
  if (result != kToolSuccess) return result;
  *status = FwStatusToErrorCode(GetLe32(reply + kManagementReplyStatus), kFamilyManagementApp);
  return kToolSuccess;
}

void ResetEngineQueries() {
  memset(&gVrkInfo, 0, sizeof(gVrkInfo));
  gVrkInfoFilled = false;
}

ToolErrorCode GetImageVersion(FwVersionRecord* out) {
  if (out == nullptr) return kToolInternalError;
  const u8 request[] = {kGroupGeneral, kCmdFwVersion, 0, 0};
  u8 reply[kImageVersionReply] = {};
  u32 result = EngineMgmtRequest(request, sizeof(request), reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  memcpy(out, reply + sizeof(MessageHeader), sizeof(*out));
  return kToolSuccess;
}

ToolErrorCode RetrieveEopState(u32* out) {
  if (out == nullptr) return kToolInternalError;
  const u8 request[] = {kGroupGeneral, kCmdEopState, 0, 0};
  u8 reply[kEopReply] = {};
  u32 result = EngineMgmtRequest(request, sizeof(request), reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  *out = reply[4] == 0 ? 1 : 0;
  return kToolSuccess;
}

ToolErrorCode GetVrkInfo(VrkInfo* out) {
  if (out == nullptr) return kToolInternalError;
  if (!gVrkInfoFilled) {
    const u8 request[] = {kGroupChipset, kCmdChipsetInfo, 0, 0};
    u32 result = EngineMgmtRequest(request, sizeof(request), reinterpret_cast<u8*>(&gVrkInfo),
                                   sizeof(gVrkInfo), sizeof(gVrkInfo));
    if (result != kToolSuccess) return result;
    gVrkInfoFilled = true;
  }
  memcpy(out, &gVrkInfo, sizeof(*out));
  return kToolSuccess;
}

ToolErrorCode GetRuleData(u32 ruleId, u32* out) {
  if (out == nullptr) return kToolInternalError;
  u8 request[8] = {kGroupRules, kCmdGetRule, 0, 0};
  PutLe32(request + 4, ruleId);
  u8 reply[kRuleReply] = {};
  u32 result = EngineMgmtRequest(request, sizeof(request), reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  if (reply[8] != kRuleDataLength) return kErrTavikReplyLength;
  memcpy(out, reply + 9, sizeof(*out));
  return kToolSuccess;
}

ToolErrorCode GetPlatformType(u32* out) { return GetRuleData(kRulePlatformType, out); }

ToolErrorCode GetFeatureCap(u32* out) { return GetRuleData(kRuleFeatureCapability, out); }

ToolErrorCode GetModuleVersions(ModuleVersionRecord* out, u32 capacity, u32* count,
                                u32 partitionId) {
  if (out == nullptr || count == nullptr) return kToolInternalError;
  u8 request[8] = {kGroupGeneral, kCmdModuleVersions, 0, 0};
  PutLe32(request + 4, partitionId);

  u8* reply = nullptr;
  u64 got = 0;
  u32 result = TavikCmdGuidAlloc(&GuidList[kGuidEngineMgmt], request, sizeof(request), &reply, &got,
                                 kTavikEngineTimeoutMs);
  if (result == kToolSuccess && got < sizeof(MessageHeader)) result = kErrTavikReplyLength;
  if (result == kToolSuccess) result = FwStatusToErrorCode(ResultOf(reply), kFamilyEngineMgmt);
  if (result == kToolSuccess && got < kModuleListHeader) result = kErrTavikReplyLength;
  if (result == kToolSuccess) {
    u32 records = GetLe32(reply + 4);
    u64 bytes = static_cast<u64>(records) * sizeof(ModuleVersionRecord);
    if (records == 0 || records > capacity) {
      result = kToolInternalError;
    } else if (kModuleListHeader + bytes > got) {
      // The reply announces more records than it carries.
      result = kErrTavikReplyLength;
    } else {
      result = ByteCopy(out, static_cast<u64>(capacity) * sizeof(ModuleVersionRecord),
                        reply + kModuleListHeader, bytes);
      if (result == kToolSuccess) *count = records;
    }
  }
  ZelFreeMemory(reply);
  return result;
}

ToolErrorCode GetIpuAttrbsReplyMsg(void* reply) {
  if (reply == nullptr) return kToolInternalError;
  u8 request[8] = {};
  PutLe32(request, kFwuIpuAttributes);
  u64 got = kIpuAttrbsReplySize;
  u32 result = TavikCmdGuid(&GuidList[kGuidFwUpdate], request, sizeof(request), reply, &got,
                            kIpuAttrbsReplySize, kTavikEngineTimeoutMs);
  if (result != kToolSuccess) return result;
  const u8* data = static_cast<const u8*>(reply);
  if (GetLe32(data) != kFwuIpuAttributes + 1) return kErrUnsupportedMessageType;
  return FwStatusToErrorCode(GetLe32(data + 4), kFamilyFwUpdate);
}

ToolErrorCode GetIpuAttributes(IpuAttributesRecord* out, u32 capacity, u32* count) {
  u32 result = kToolInternalError;
  u8 reply[kIpuAttrbsReplySize] = {};
  if (out != nullptr && count != nullptr) result = GetIpuAttrbsReplyMsg(reply);
  if (result == kToolSuccess) {
    u32 records = GetLe32(reply + kIpuAttrbsCountOffset);
    *count = records;
    u64 bytes = static_cast<u64>(records) * sizeof(IpuAttributesRecord);
    u64 room = static_cast<u64>(capacity) * sizeof(IpuAttributesRecord);
    if (bytes <= room && records > kIpuAttrbsMaxRecords) {
      // More records than the reply can carry.
      result = kErrTavikReplyLength;
    } else if (bytes != 0) {
      // An engine without updatable partitions lists none: nothing to copy.
      result = ByteCopy(out, room, reply + kIpuAttrbsRecordsOffset, bytes);
    }
  }
  if (result != kToolSuccess) ErrorMessage(result);
  return result;
}

ToolErrorCode GetFwuIpuAttrbMsgWlanUcodeInfo(u32* flashInstance, u32* expectedInstance) {
  if (flashInstance == nullptr || expectedInstance == nullptr) {
    ErrorMessage(kToolInternalError);
    return kToolInternalError;
  }
  IpuAttributesRecord table[kIpuAttrbsMaxRecords] = {};
  u32 records = 0;
  // GetIpuAttributes prints its own failure.
  const u32 result = GetIpuAttributes(table, kIpuAttrbsMaxRecords, &records);
  if (result != kToolSuccess) return result;
  for (u32 i = 0; i < records; ++i) {
    if (table[i].partitionId == PartitionId("WCOD")) {
      *flashInstance = table[i].instanceId;
      *expectedInstance = table[i].expectedInstanceId;
      break;
    }
  }
  return kToolSuccess;
}

ToolErrorCode RetrieveMacAddress(u8 out[6], u32 wired) {
  if (out == nullptr) return kToolInternalError;
  u8 reply[kInterfaceSettingsReply] = {};
  u32 result = InterfaceSettings(wired, reply);
  if (result != kToolSuccess) return result;
  memcpy(out, reply + 30, 6);
  return kToolSuccess;
}

ToolErrorCode RetrieveIpv4Address(u32* out, u32 wired) {
  if (out == nullptr) return kToolInternalError;
  u8 reply[kInterfaceSettingsReply] = {};
  u32 result = InterfaceSettings(wired, reply);
  if (result != kToolSuccess) return result;
  *out = GetLe32(reply + 20);
  return kToolSuccess;
}

ToolErrorCode RetrieveProvisioningState(u32* out) {
  if (out == nullptr) return kToolInternalError;
  u8 reply[20] = {};
  u32 result =
      ManagementRequest(kOpProvisioningState, nullptr, reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  *out = GetLe32(reply + 16);
  return kToolSuccess;
}

ToolErrorCode RetrieveProvisioningMode(u32* out) {
  if (out == nullptr) return kToolInternalError;
  u8 reply[20] = {};
  u32 result = ManagementRequest(kOpProvisioningMode, nullptr, reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  *out = GetLe32(reply + 16);
  return kToolSuccess;
}

ToolErrorCode RetrieveSystemUuid(u8 out[16]) {
  if (out == nullptr) return kToolInternalError;
  u8 reply[32] = {};
  u32 result = ManagementRequest(kOpSystemUuid, nullptr, reply, sizeof(reply), sizeof(reply));
  if (result != kToolSuccess) return result;
  memcpy(out, reply + 16, 16);
  return kToolSuccess;
}

ToolErrorCode GetStorageDevice(u32* kind) {
  if (kind == nullptr) return kToolInternalError;
  u8 state[kStorageReply] = {};
  const u32 result = RetrieveDeviceProvisioningState(state);
  *kind = result == kToolSuccess ? (state[4] & 3u) : kStorageDeviceUnknown;
  return result;
}

ToolErrorCode RetrieveDeviceProvisioningState(u8 out[8]) {
  if (out == nullptr) return kToolInternalError;
  const u8 request[] = {kGroupMca, kCmdStorageState, 0, 0};
  u8* reply = out;
  u64 got = 0;
  u32 status = kToolSuccess;
  u32 result = McaRequest(request, sizeof(request), &reply, kStorageReply, &got, &status,
                          kTavikMcaTimeoutMs);
  if (result == kToolSuccess) result = status;
  // A reply shorter than its record tells nothing.
  if (result == kToolSuccess && got < kStorageReply) result = kErrTavikReplyLength;
  return result;
}

ToolErrorCode RetrieveArbSvnInfo(u8 out[4], u32 usageId) {
  if (out == nullptr) return kToolInternalError;
  const u8 request[] = {kGroupMca, kCmdArbSvnInfo, 0, 0};
  u8* reply = nullptr;
  u64 got = 0;
  u32 status = kToolSuccess;
  u32 result = McaRequest(request, sizeof(request), &reply, 0, &got, &status, kTavikMcaTimeoutMs);
  if (result == kToolSuccess) result = status;
  if (result == kToolSuccess) {
    // The entry count comes from the engine: the entries must lie within
    // the received bytes.
    u32 entries = got < kArbSvnHeader ? 0 : GetLe32(reply + 4);
    if (got < kArbSvnHeader || kArbSvnHeader + kArbSvnEntry * entries > got) {
      result = kErrTavikReplyLength;
    } else if (entries == 0 || reply[kArbSvnHeader] != usageId) {
      result = kToolInternalError;
    } else {
      memcpy(out, reply + kArbSvnHeader, kArbSvnEntry);
    }
  }
  ZelFreeMemory(reply);
  return result;
}

ToolErrorCode ArbSvnCommit() {
  const u8 request[8] = {kGroupMca, kCmdArbSvnCommit, 0, 0, 0, 0, 0, 0};
  u8 buffer[4] = {};
  u8* reply = buffer;
  u64 got = 0;
  u32 status = kToolSuccess;
  u32 result = McaRequest(request, sizeof(request), &reply, sizeof(buffer), &got, &status,
                          kTavikMcaTimeoutMs);
  if (result != kToolSuccess) return result;
  return status != kToolSuccess ? kErrArbSvnCommitFailed : kToolSuccess;
}

ToolErrorCode RetrieveLoclName(u32 languageId, LoclInstanceIdEntry* out) {
  if (out == nullptr) return kToolInternalError;
  for (u32 i = 0; i < NumLoclId; ++i) {
    if (LoclInstanceIdMap[i].id == languageId) {
      memcpy(out, &LoclInstanceIdMap[i], sizeof(*out));
      return kToolSuccess;
    }
  }
  return kErrNoMatchingLocl;
}

ToolErrorCode GetKelvoWlanInfo(u16 deviceId, WcodInstanceEntry* out) {
  if (out == nullptr) return kToolInternalError;
  for (u32 i = 0; i < NumKnownWcodId; ++i) {
    if (WcodInstanceIds[i].deviceId == deviceId) {
      memcpy(out, &WcodInstanceIds[i], sizeof(*out));
      return kToolSuccess;
    }
  }
  return kToolInternalError;
}

const char* GetStorageDeviceString(u32 kind) {
  if (kind < kStorageDeviceCount) return storageDeviceStrings[kind];
  return GetCommonString(kCommonInvalidStorageDevice);
}
