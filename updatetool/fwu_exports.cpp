#include "updatetool/fwu_exports.h"

#include <stdio.h>
#include <string.h>

#include "engine/engine_queries.h"
#include "engine/fw_status.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/string_helpers.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_queries.h"
#include "updatetool/fwu_restore_point.h"

namespace {

constexpr u32 kGetInfoReplyLength = 56;
constexpr u32 kGetInfoLastStatusOffset = 20;
constexpr u32 kGetInfoResetTypeOffset = 52;

// One GET_INFO exchange; the u32 at `offset` of its reply.
ToolErrorCode GetInfoField(u32 offset, u32* value) {
  if (value == nullptr) return kToolInternalError;
  u8 reply[kGetInfoReplyLength] = {};
  u32 status = FwuQuery(kFwuGetInfo, reply, sizeof(reply));
  if (status != 0) return status;
  *value = GetLe32(reply + offset);
  return 0;
}

void JoinOemId(u64 first, u64 second, u8* oemId) {
  memcpy(oemId, &first, 8);
  memcpy(oemId + 8, &second, 8);
}

}  // namespace

ToolErrorCode FWUpdate_QueryStatus_Get_Response(u32* state, u32* reserved, u32* percentage,
                                                u32* lastStatus, u32* resetType) {
  if (state == nullptr || reserved == nullptr || percentage == nullptr || lastStatus == nullptr ||
      resetType == nullptr) {
    return kToolInternalError;
  }
  u32 inProgress = 0;
  u32 status = FwuCheckUpdateProgress(&inProgress, percentage, lastStatus, resetType);
  *state = inProgress != 0 ? kFwuPhaseUpdating : 0;
  *reserved = 0;
  return status;
}

ToolErrorCode GetLastStatus(u32* lastStatus) {
  return GetInfoField(kGetInfoLastStatusOffset, lastStatus);
}

ToolErrorCode GetLastUpdateResetType(u32* resetType) {
  return GetInfoField(kGetInfoResetTypeOffset, resetType);
}

ToolErrorCode GetFwType(u32* type) {
  if (type == nullptr) return kToolInternalError;
  u32 raw = 0;
  u32 status = FwuFwType(&raw);
  if (status != 0) return status;
  switch (raw) {
    case 3:
      *type = 0;
      break;
    case 4:
      *type = 1;
      break;
    case 2:
      *type = 2;
      break;
    default:
      *type = 3;
      break;
  }
  return 0;
}

ToolErrorCode GetVrkSKU(u32* sku) {
  if (sku == nullptr) return kToolInternalError;
  u32 raw = 0;
  u32 status = FwuVrkSku(&raw);
  if (status != 0) return status;
  *sku = raw == 1 ? 0 : raw == 2 ? 1 : 3;
  return 0;
}

ToolErrorCode GetOemID(char* text, u32 size) {
  if (text == nullptr || size <= kFwuOemIdTextLength) return kToolInternalError;
  u8 id[kFwuOemIdLength] = {};
  u32 status = FwuOemId(id);
  if (status != 0) return status;
  unsigned long first = GetLe32(id);
  unsigned second = GetLe16(id + 4);
  unsigned third = GetLe16(id + 6);
  snprintf(text, size, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", first, second, third,
           id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15]);
  return 0;
}

bool VerifyOemId(u64 firstHalf, u64 secondHalf) {
  u8 id[kFwuOemIdLength] = {};
  if (FwuOemId(id) != 0) return false;
  u8 wanted[kFwuOemIdLength] = {};
  JoinOemId(firstHalf, secondHalf, wanted);
  return memcmp(id, wanted, sizeof(id)) == 0;
}

ToolErrorCode GetInterfaces(u16* state) { return FwuEnabledState(state); }

ToolErrorCode FwUpdateCheckPowerSource(u32* source) {
  if (source == nullptr) return kToolInternalError;
  u32 raw = 0;
  u32 status = FwuPowerSource(&raw);
  if (status != 0) return status;
  *source = raw == kPowerSourceAc ? 1 : raw == kPowerSourceBattery ? 2 : 3;
  return 0;
}

ToolErrorCode GetFwUpdateInfoStatus(u8* status) {
  if (status == nullptr) return kToolInternalError;
  u32 result = TavikConnectClient(GuidList[kGuidFwUpdate], &gFwuClient);
  if (result != 0) return result;
  u32 reg1 = 0;
  u32 reg2 = 0;
  result = ReadFwStatusRegValue(1, &reg1);
  if (result == 0) result = ReadFwStatusRegValue(2, &reg2);
  (void)TavikUninitialize(&gFwuClient);
  if (result != 0) return result;

  memset(status, 0, 4);
  const bool recovery = (reg1 & 0xF) == 2;
  const bool reg2Bit11 = (reg2 & (1u << 11)) != 0;
  status[0] = static_cast<u8>(recovery ? 1 : reg2Bit11 ? 2 : 0);
  if (reg2Bit11) status[0] |= 1u << 2;
  if ((reg1 & (1u << 9)) != 0) status[0] |= 1u << 3;
  if ((reg1 & (1u << 11)) != 0) status[0] |= 1u << 4;
  const u8 bupFailure = (reg1 & (1u << 10)) != 0 ? 1 : recovery ? 2 : 0;
  status[2] = static_cast<u8>(bupFailure << 6);
  return 0;
}

ToolErrorCode GetPartVersion(u32 partitionId, u16* major, u16* minor, u16* hotfix, u16* build) {
  return FwuPartitionVersionFromFlash(partitionId, major, minor, hotfix, build);
}

ToolErrorCode GetPartVendorID(u32 partitionId, u32* vendorId) {
  return FwuPartitionVendorIdFromFlash(partitionId, vendorId);
}

ToolErrorCode GetFwVersion(const char* path, u16* major, u16* minor, u16* hotfix, u16* build) {
  if (path != nullptr)
    return FwuPartitionVersionFromFile(path, kFwuIdFtpr, major, minor, hotfix, build);
  return FwuPartitionVersionFromFlash(kFwuIdFtpr, major, minor, hotfix, build);
}

ToolErrorCode GetIpuPartitionAttributes(void* reply) { return GetIpuAttrbsReplyMsg(reply); }

ToolErrorCode GetExtendedIpuPartitionAttributes(void* reply) { return GetIpuAttrbsReplyMsg(reply); }

ToolErrorCode SaveRestorePoint(const char* path) { return FwuSaveRestorePointToFile(path); }

ToolErrorCode CheckPolicyBuffer(const u8* image, u32 size, i32 allowSameVersion, u32* policy,
                                u16* version) {
  return FwuCheckPolicyBuffer(image, size, allowSameVersion, policy, version);
}

ToolErrorCode CheckPolicy(const char* path, i32 allowSameVersion, u32* policy, u16* version) {
  if (policy == nullptr || version == nullptr) return kToolInternalError;
  u8* image = nullptr;
  u32 size = 0;
  u32 status = FwuReadImageFile(path, &image, &size);
  if (status != 0) return status;
  status = FwuCheckPolicyBuffer(image, size, allowSameVersion, policy, version);
  ZelFreeMemory(image);
  return status;
}

ToolErrorCode FwUpdateFull(const char* path, u64 oemIdFirst, u64 oemIdSecond,
                           FwuProgressCallback callback) {
  u8 oemId[kFwuOemIdLength] = {};
  JoinOemId(oemIdFirst, oemIdSecond, oemId);
  return FwuFullUpdateFromFile(path, oemId, callback);
}

ToolErrorCode FwUpdateRestore(const char* path, u64 oemIdFirst, u64 oemIdSecond,
                              FwuProgressCallback callback) {
  return FwUpdateFull(path, oemIdFirst, oemIdSecond, callback);
}

ToolErrorCode FwUpdateFullBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                                 FwuProgressCallback callback) {
  u8 oemId[kFwuOemIdLength] = {};
  JoinOemId(oemIdFirst, oemIdSecond, oemId);
  return FwuFullUpdateFromBuffer(image, size, oemId, callback);
}

ToolErrorCode FwUpdateRestoreBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                                    FwuProgressCallback callback) {
  return FwUpdateFullBuffer(image, size, oemIdFirst, oemIdSecond, callback);
}

ToolErrorCode FwUpdatePartial(const char* path, u32 partitionId, FwuProgressCallback callback) {
  return FwuPartialUpdateFromFile(path, partitionId, callback);
}

ToolErrorCode FwUpdatePartialBuffer(const u8* image, u32 size, u32 partitionId,
                                    FwuProgressCallback callback) {
  return FwuPartialUpdateFromBuffer(image, size, partitionId, callback);
}

ToolErrorCode FwUpdatePartialWithInstanceId(const char* path, u32 partitionId, u32 instanceId,
                                            FwuProgressCallback callback) {
  return FwuPartialUpdateWithInstanceIdFromFile(path, partitionId, instanceId, callback);
}

ToolErrorCode FwUpdatePartialWithInstanceIdBuffer(const u8* image, u32 size, u32 partitionId,
                                                  u32 instanceId, FwuProgressCallback callback) {
  return FwuPartialUpdateWithInstanceIdFromBuffer(image, size, partitionId, instanceId, callback);
}
