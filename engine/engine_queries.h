// Requests the tools send to the engine's clients and the queries built on
// them: firmware and module versions, end-of-POST state, engine rules,
// chipset information, partition attributes, the management-application
// queries, the storage device and the anti-rollback SVN of the MCA client,
// and the language and WLAN card tables.
#pragma once

#include "framework/tool_types.h"

// Result codes of the queries (rows of the error catalogue).
constexpr u32 kErrArbSvnCommitFailed = 9;
constexpr u32 kErrNoMatchingLocl = 50;
constexpr u32 kErrUnsupportedMessageType = 325;
constexpr u32 kErrUnexpectedResponse = 26;  // "Unexpected result in command response."

// Firmware-status families of FwStatusToErrorCode.
constexpr u32 kFamilyManagementApp = 0;
constexpr u32 kFamilyFwUpdate = 1;
constexpr u32 kFamilyEngineMgmt = 5;
constexpr u32 kFamilyMca = 6;

// Request groups of the 4-byte header.
constexpr u8 kGroupGeneral = 0xFF;
constexpr u8 kGroupChipset = 0xF0;
constexpr u8 kGroupRules = 0x03;
constexpr u8 kGroupMca = 0x0A;

// Header of every engine-management and MCA request (little-endian).
struct MessageHeader {
  u8 group_id;
  u8 command : 7;
  u8 is_response : 1;  // 0 in requests, set in replies
  u8 reserved;
  u8 Result;  // 0 in requests; the reply's status
};
static_assert(sizeof(MessageHeader) == 4);

// Header of the management-application client's requests; replies repeat it
// and carry a u32 status at byte 12, the payload from byte 16.
struct ManagementMessageHeader {
  u8 majorVersion;  // 1
  u8 minorVersion;  // 1
  u16 reserved;
  u32 command;  // operation in bits 0-22, bit 23 clear, class 4 in bits 24-31
  u32 length;   // payload bytes that follow
};
static_assert(sizeof(ManagementMessageHeader) == 12);
constexpr u32 kManagementClass = 4;

// One version as the engine stores it; shown as major.minor.hotfix.build.
struct FwVersion {
  u16 minor;
  u16 major;
  u16 build;
  u16 hotfix;
};

// Reply of the firmware-version request from byte 4 on.
struct FwVersionRecord {
  FwVersion codeVersion;       // the running code
  FwVersion secondVersion;     // not used by the tools
  FwVersion imageToolVersion;  // the tool that built the image
};
static_assert(sizeof(FwVersionRecord) == 24);

// Reply of the chipset-information request, header included.
struct VrkInfo {
  MessageHeader header;
  u16 lpcDeviceId;  // LPC bridge device id of the chipset
  u16 reserved1;
  u8 revision;  // high nibble the stepping letter (0 = 'A'), low nibble its number
  u8 reserved2[3];
  u32 sku;          // bits 0-1 SKU type (1 ES, 2 QS, 3 PRQ), bit 4 unlocked
  u32 replacement;  // bits 0-6 replacement counter, bit 7 replacement state
};
static_assert(sizeof(VrkInfo) == 20);

// One engine partition of the module-version reply.
struct ModuleVersionRecord {
  u32 partitionId;  // four ASCII characters in memory order
  u8 reserved1[8];
  u16 major;
  u16 minor;
  u16 hotfix;
  u16 build;
  u32 vendorId;
  u32 tcbSvn;
  u8 reserved2[60];
};
static_assert(sizeof(ModuleVersionRecord) == 88);

// One partition of the update client's partition-attributes reply.
struct IpuAttributesRecord {
  u32 partitionId;
  u8 reserved1[12];
  u32 instanceId;  // instance of the partition in flash
  u8 reserved2[4];
  u32 expectedInstanceId;  // instance the engine expects
  u8 reserved3[20];
};
static_assert(sizeof(IpuAttributesRecord) == 48);

// The partition-attributes reply: message id, status, record count at byte
// 20 and at most 20 records from byte 24.
constexpr u32 kIpuAttrbsReplySize = 1000;
constexpr u32 kIpuAttrbsCountOffset = 20;
constexpr u32 kIpuAttrbsRecordsOffset = 24;
constexpr u32 kIpuAttrbsMaxRecords = 20;

// A partition id from its four characters ("FTPR" and so on).
constexpr u32 PartitionId(const char (&text)[5]) {
  return static_cast<u32>(static_cast<u8>(text[0])) |
         static_cast<u32>(static_cast<u8>(text[1])) << 8 |
         static_cast<u32>(static_cast<u8>(text[2])) << 16 |
         static_cast<u32>(static_cast<u8>(text[3])) << 24;
}

// Language names of the localized-language partition by instance id.
struct LoclInstanceIdEntry {
  u32 id;
  char name[52];
};
static_assert(sizeof(LoclInstanceIdEntry) == 56);
extern const LoclInstanceIdEntry LoclInstanceIdMap[];
extern const u32 NumLoclId;

// The maker's WLAN cards by PCI device id.
struct WcodInstanceEntry {
  u16 deviceId;
  char productName[48];
  char codeName[14];
  u32 manageable;  // non-zero when the card supports remote management
  u32 secondFlag;
};
static_assert(sizeof(WcodInstanceEntry) == 72);
extern const WcodInstanceEntry WcodInstanceIds[];
extern const u32 NumKnownWcodId;

// Storage device kinds of GetStorageDevice; 4 when it failed.
constexpr u32 kStorageDeviceCount = 4;
constexpr u32 kStorageDeviceUnknown = 4;
extern const char* const storageDeviceStrings[kStorageDeviceCount];

// Forgets the cached chipset information (start of a tool run).
void ResetEngineQueries();

// Engine-management client (GuidList entry 5).
ToolErrorCode GetImageVersion(FwVersionRecord* out);
// 1 when the BIOS has signalled end of POST, else 0.
ToolErrorCode RetrieveEopState(u32* out);
// Asked once per process; later calls return the cached reply.
ToolErrorCode GetVrkInfo(VrkInfo* out);
// Engine rules.
constexpr u32 kRuleFeatureCapability = 0;
constexpr u32 kRulePlatformType = 29;
constexpr u32 kRuleFeatureEnablement = 32;
// The four data bytes of an engine rule.
ToolErrorCode GetRuleData(u32 ruleId, u32* out);
ToolErrorCode GetPlatformType(u32* out);  // rule 29
ToolErrorCode GetFeatureCap(u32* out);    // rule 0
// Module versions of all partitions (partition id 0) or of one; at most
// capacity records. The engine lists at most kModuleListCapacity partitions.
constexpr u32 kModuleListCapacity = 23;
ToolErrorCode GetModuleVersions(ModuleVersionRecord* out, u32 capacity, u32* count,
                                u32 partitionId);

// Update client (GuidList entry 1): the whole partition-attributes reply
// into a buffer of kIpuAttrbsReplySize bytes.
ToolErrorCode GetIpuAttrbsReplyMsg(void* reply);
// The records of that reply; errors are printed.
ToolErrorCode GetIpuAttributes(IpuAttributesRecord* out, u32 capacity, u32* count);
// Instances of the WLAN micro-code partition "WCOD"; untouched when the
// engine lists none. Errors are printed.
ToolErrorCode GetFwuIpuAttrbMsgWlanUcodeInfo(u32* flashInstance, u32* expectedInstance);

// One management-application request to GuidList entry 0: the header of the
// operation and, when payload is given, one u32 after it; the reply must
// carry at least its 16-byte header. On success *received is the reply's
// length and *status its status (byte 12) mapped to a tool error; the
// transport's result is returned.
ToolErrorCode SendManagementRequest(u32 operation, const u32* payload, u8* reply, u64 replySize,
                                    u64* received, u32* status);

// Management-application client (GuidList entry 0). wired non-zero asks for
// the wired interface, 0 for the wireless one.
ToolErrorCode RetrieveMacAddress(u8 out[6], u32 wired);
ToolErrorCode RetrieveIpv4Address(u32* out, u32 wired);
ToolErrorCode RetrieveProvisioningState(u32* out);
ToolErrorCode RetrieveProvisioningMode(u32* out);
ToolErrorCode RetrieveSystemUuid(u8 out[16]);

// MCA client (TavikGetMCAClient).
// One MCA request on that client, disconnected again on every path. The
// reply buffer is the caller's (replySize bytes) or, when *reply is null, one
// of the client's maximum message length that the caller frees. Returns the
// transport's result (a reply too short for its header is 240) and the
// mapped reply status in *status.
ToolErrorCode McaRequest(const u8* request, u64 requestLength, u8** reply, u64 replySize, u64* got,
                         u32* status, u32 timeoutMs);
// kind 0 EMMC, 1 UFS, 2 SPI, 3 none; 4 on any failure.
ToolErrorCode GetStorageDevice(u32* kind);
// The raw 8-byte replay-protection state reply.
ToolErrorCode RetrieveDeviceProvisioningState(u8 out[8]);
// The first anti-rollback SVN entry, which must be of the usage asked for:
// byte 0 usage id, byte 2 current SVN, byte 3 minimum allowed SVN.
ToolErrorCode RetrieveArbSvnInfo(u8 out[4], u32 usageId);
ToolErrorCode ArbSvnCommit();

// Tables.
ToolErrorCode RetrieveLoclName(u32 languageId, LoclInstanceIdEntry* out);
ToolErrorCode GetKelvoWlanInfo(u16 deviceId, WcodInstanceEntry* out);
const char* GetStorageDeviceString(u32 kind);
