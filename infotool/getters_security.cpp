// Getters of the security rows and the fuse-state dump. Every getter fills
// the value buffer and returns its error unprinted; the feature table shows
// a failure as "Not Available".
#include "infotool/getters_security.h"

#include <errno.h>
#include <string.h>
#include <time.h>

#include "engine/chipset_registers.h"
#include "engine/engine_queries.h"
#include "engine/fw_status.h"
#include "engine/nvar_values.h"
#include "engine/platform_info.h"
#include "engine/spi_hw_sequencing.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/string_helpers.h"
#include "infotool/getter_support.h"
#include "infotool/key_provisioning.h"
#include "os/os_calls.h"
#include "os/write_open.h"

namespace {

// Common texts of the values.
constexpr u32 kTextEnforcement = 111;  // "0x%02X"
constexpr u32 kTextCannotRetrieveFuses = 115;
constexpr u32 kTextFusesClean = 116;
constexpr u32 kTextFusesDirty = 117;
constexpr u32 kTextProvisioned = 155;
constexpr u32 kTextNotProvisioned = 156;
constexpr u32 kTextSupported = 157;
constexpr u32 kTextPostBind = 158;
constexpr u32 kTextPreBind = 159;

// Replay-protection state reply (bytes 4 and 5).
constexpr u8 kRpSupported = 1u << 2;
constexpr u8 kRpBound = 1u << 3;
constexpr u8 kRpRebindAllowed = 1u << 4;

// Re-key flags in byte 16 of the two information records.
constexpr u8 kReKeyFlagGroupId = 1u << 6;
constexpr u8 kReKeyFlagReKey = 1u << 3;

// The replay-protection state reply.
ToolErrorCode ReplayProtectionState(u8 state[8]) {
  memset(state, 0, 8);
  return RetrieveDeviceProvisioningState(state);
}

// One bit of a partition status register. The chipset information's u32 at
// byte 8 selects the sideband port.
ToolErrorCode PartitionStatusBit(char* value, u32 offset, u32 bit) {
  if (value == nullptr) return kToolInternalError;
  VrkInfo info = {};
  u32 status = GetVrkInfo(&info);
  if (status != kToolSuccess) return status;
  const u32 selector = GetLe32(reinterpret_cast<const u8*>(&info) + 8);
  const u32 port = selector == 0 ? kPartitionStatusPortZero : kPartitionStatusPort;
  u32 reg = 0;
  status = GetHwStatusReg(&reg, port, offset);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, (reg & bit) != 0 ? kTextYes : kTextNo);
}

// The anti-rollback SVN entry of the feature rows; the engine's "disabled"
// answer is a value.
ToolErrorCode ArbSvnByte(char* value, u32 index) {
  if (value == nullptr) return kToolInternalError;
  u8 entry[4] = {};
  u32 status = RetrieveArbSvnInfo(entry, kArbSvnUsage);
  if (status == kErrArbSvnDisabled) return SetValueCommon(value, kTextDisabled);
  if (status != kToolSuccess) return status;
  return FormatValue(value, "%d", entry[index]);
}

}  // namespace

void ResetSecurityGetters() {
  // Nothing is cached here: every getter asks the engine afresh.
}

// ---- identity, keys and re-key state ---------------------------------------

ToolErrorCode GetPrevoGid(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 record[kKeyInfoRecordSize] = {};
  u32 status = QueryKeyProvisioningInfo(record, kKeyInfoGroupId);
  if (status != kToolSuccess) return status;
  return FormatValue(value, "0x%X", GetLe32(record + 20));
}

ToolErrorCode GetReKeyNeeded(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 first[kKeyInfoRecordSize] = {};
  u8 second[kKeyInfoRecordSize] = {};
  // Both queries are sent, whatever the first answers.
  u32 firstStatus = QueryKeyProvisioningInfo(first, kKeyInfoGroupId);
  u32 secondStatus = QueryKeyProvisioningInfo(second, kKeyInfoReKey);
  if (firstStatus != kToolSuccess || secondStatus != kToolSuccess) return kToolInternalError;
  const bool needed = (first[16] & kReKeyFlagGroupId) != 0 || (second[16] & kReKeyFlagReKey) != 0;
  return SetValueText(value, needed ? "True" : "False");
}

ToolErrorCode GetKeyboxProv(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 status = IsKeyboxProvisioned();
  if (status == kToolSuccess) return SetValueCommon(value, kTextProvisioned);
  if (status == kErrKeyboxNotProvisioned) return SetValueCommon(value, kTextNotProvisioned);
  return status;
}

// ---- replay-protected storage ----------------------------------------------

ToolErrorCode GetRpStorageDeviceType(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 kind = kStorageDeviceUnknown;
  u32 status = GetStorageDevice(&kind);
  if (status != kToolSuccess) return status;
  return SetValueText(value, GetStorageDeviceString(kind));
}

ToolErrorCode GetRpSupport(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 state[8];
  u32 status = ReplayProtectionState(state);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, (state[4] & kRpSupported) != 0 ? kTextSupported : kTextUnsupported);
}

ToolErrorCode GetRpBindingCounter(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 state[8];
  u32 status = ReplayProtectionState(state);
  if (status != kToolSuccess) return status;
  const u32 word = GetLe16(state + 4);
  return FormatValue(value, "%d", static_cast<int>((word >> 5) & 0x1F));
}

ToolErrorCode GetRpBindStatus(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 state[8];
  u32 status = ReplayProtectionState(state);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, (state[4] & kRpBound) != 0 ? kTextPostBind : kTextPreBind);
}

ToolErrorCode GetRpRebindingAllowed(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 state[8];
  u32 status = ReplayProtectionState(state);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value,
                        (state[4] & kRpRebindAllowed) != 0 ? kTextSupported : kTextUnsupported);
}

ToolErrorCode GetRpMaxRebinds(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 state[8];
  u32 status = ReplayProtectionState(state);
  if (status != kToolSuccess) return status;
  return FormatValue(value, "%d", (state[5] >> 2) & 0x0F);
}

// ---- security versions, hardware binding, SMLink0b ---------------------------

ToolErrorCode GetRbeMinArbSvn(char* value) { return ArbSvnByte(value, 3); }

ToolErrorCode GetRbeExeArbSvn(char* value) { return ArbSvnByte(value, 2); }

ToolErrorCode GetTcbSvn(char* value) {
  if (value == nullptr) return kToolInternalError;
  ModuleVersionRecord record = {};
  u32 count = 0;
  u32 status = GetModuleVersions(&record, 1, &count, PartitionId("FTPR"));
  if (status != kToolSuccess) return status;
  return FormatValue(value, "%d", static_cast<int>(record.tcbSvn));
}

ToolErrorCode GetHwBindingEnabled(char* value) { return SetValueEnabledBy(value, IsHWBinded); }

ToolErrorCode GetSmlink0bMctpAddres(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 capability[kPlatInfoRecordSize] = {};
  u32 status = RetrieveSkuMngMap(capability);
  if (status != kToolSuccess) return status;
  u32 offset = 0;
  if ((capability[1] & 0x02) != 0) {
    offset = kSmlink0bOffsetBit1;
  } else if ((capability[1] & 0x01) != 0) {
    offset = kSmlink0bOffsetBit0;
  } else {
    return kErrUnsupportedPlatform;
  }
  u8 word[4] = {};
  status = SpiRead(offset, word, sizeof(word), 0, 0, 1);
  if (status != kToolSuccess) return status;
  return FormatValue(value, "0x%02X", (GetLe32(word) >> 8) & 0x7F);
}

// ---- IOM, MG and ZUN partition states ----------------------------------------

ToolErrorCode GetIomValidBit(char* value) {
  return PartitionStatusBit(value, kIomStatusOffset, kPartitionValidBit);
}
ToolErrorCode GetIomDoneBit(char* value) {
  return PartitionStatusBit(value, kIomStatusOffset, kPartitionDoneBit);
}
ToolErrorCode GetMgValidBit(char* value) {
  return PartitionStatusBit(value, kMgStatusOffset, kPartitionValidBit);
}
ToolErrorCode GetMgDoneBit(char* value) {
  return PartitionStatusBit(value, kMgStatusOffset, kPartitionDoneBit);
}
ToolErrorCode GetZunValidBit(char* value) {
  return PartitionStatusBit(value, kZunStatusOffset, kPartitionValidBit);
}
ToolErrorCode GetZunDoneBit(char* value) {
  return PartitionStatusBit(value, kZunStatusOffset, kPartitionDoneBit);
}

// ---- the fuse block ----------------------------------------------------------

ToolErrorCode DisplayFpfCurrentState(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 committed = 0;
  u32 status = FusesCommittedState(&committed);
  if (status != kToolSuccess) return status;
  // The marker stands under the FPF column once the fuses are committed,
  // under the UEP column before.
  return SetValueCommon(value, committed != 0 ? kTextInUseFpf : kTextInUseUep);
}

ToolErrorCode GetFpfEnforcementString(char* value, u32 source) {
  if (value == nullptr) return kToolInternalError;
  OrakFileValueRecord policy0 = {};
  OrakFileValueRecord policy1 = {};
  u32 status0 = RetrieveOrakFileDataByID(kEnforcementPolicy0FileId, kPlatInfoItemId, &policy0,
                                         source, 0, kOrakModeRecord, 0);
  u32 status1 = RetrieveOrakFileDataByID(kEnforcementPolicy1FileId, kPlatInfoItemId, &policy1,
                                         source, 0, kOrakModeRecord, 0);
  if (status0 != kToolSuccess || status1 != kToolSuccess) return SetValueCommon(value, kTextNotSet);
  const u32 policy = static_cast<u32>(policy1.value[0]) * 2 | policy0.value[0];
  return FormatValueCommon(value, kTextEnforcement, policy);
}

ToolErrorCode GetFpfEnfHw(char* value) { return GetFpfEnforcementString(value, kOrakSourceFuse); }
ToolErrorCode GetFpfEnfUep(char* value) { return GetFpfEnforcementString(value, kOrakSourceUep); }
ToolErrorCode GetFpfEnfFw(char* value) { return GetFpfEnforcementString(value, kOrakSourceEngine); }

// ---- the fuse-state dump -----------------------------------------------------

void FormatFuseDump(const u8 data[kFuseDumpDataSize], char* text) {
  static const char kDigits[] = "0123456789abcdef";
  char* out = text;
  for (u32 i = 0; i < kFuseDumpDataSize; ++i) {
    *out++ = kDigits[data[i] & 0x0F];
    *out++ = kDigits[data[i] >> 4];
    if (i % 4 == 3) *out++ = '\n';
  }
  *out = '\0';
}

u32 FuseDumpHasUnexpectedFuses(const u8 data[kFuseDumpDataSize]) {
  u8 copy[kFuseDumpDataSize];
  memcpy(copy, data, sizeof(copy));
  // Fuses every part has blown.
  memset(copy + 112, 0, 4);
  copy[35] &= 0xF0;
  for (u8 byte : copy) {
    if (byte != 0) return 1;
  }
  return 0;
}

ToolErrorCode WriteNewFile(const char* path, const void* data, u32 length) {
  if (path == nullptr || (data == nullptr && length != 0)) return kToolInternalError;
  i32 guarded = 0;
  if (IsSystemFolder(path, &guarded) != kToolSuccess) return kToolInternalError;
  if (guarded) return kErrSystemFolder;
  // Root writes this file under a name anyone can predict: a name that
  // exists is refused, a planted link included.
  errno = 0;
  int fd = OsOpenForWrite(path, kOsWriteCreateNew, 0644);
  if (fd < 0) return FileOpenErrorCode(errno);
  u32 status = FileWriteAll(fd, data, length);
  if (Os().close(fd) != 0 && status == kToolSuccess) status = kErrFileWrite;
  // A dump cut short would read as a valid one: the file was made here, so
  // it goes again.
  if (status != kToolSuccess) Os().unlink(path);
  return status;
}

ToolErrorCode GetFusesDump(char* value) {
  if (value == nullptr) return kToolInternalError;
  const u8 request[4] = {kMcaGroup, kMcaCmdFuseDump, 0, 0};
  u8* reply = nullptr;
  u64 got = 0;
  u32 replyStatus = kToolSuccess;
  u32 status =
      McaRequest(request, sizeof(request), &reply, 0, &got, &replyStatus, kFuseDumpTimeoutMs);
  bool readable = false;
  if (status == kToolSuccess) {
    // The announced data must lie within what was received.
    if (got < kFuseDumpHeaderSize ||
        static_cast<u64>(GetLe32(reply + 4)) + kFuseDumpHeaderSize > got) {
      status = kErrTavikReplyLength;
    } else if (replyStatus != kToolSuccess) {
      status = SetValueCommon(value, kTextCannotRetrieveFuses);
    } else if (GetLe32(reply + 4) < kFuseDumpDataSize) {
      // Fewer bytes than the fuses: the missing ones would read as unblown.
      status = kErrTavikReplyLength;
    } else {
      readable = true;
    }
  }
  if (readable) {
    const u8* data = reply + kFuseDumpHeaderSize;
    if (FuseDumpHasUnexpectedFuses(data) == 0) {
      status = SetValueCommon(value, kTextFusesClean);
    } else {
      status = SetValueCommon(value, kTextFusesDirty);
      char text[kFuseDumpTextSize + 1];
      FormatFuseDump(data, text);
      char name[kFuseDumpNameSize] = {};
      time_t now = Os().time(nullptr);
      struct tm utc = {};
      if (status == kToolSuccess &&
          (gmtime_r(&now, &utc) == nullptr ||
           strftime(name, sizeof(name), kFuseDumpNameFormat, &utc) == 0)) {
        status = kToolInternalError;
      }
      if (status == kToolSuccess) status = WriteNewFile(name, text, kFuseDumpTextSize);
    }
  }
  ZelFreeMemory(reply);
  return status;
}
