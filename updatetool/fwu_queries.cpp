#include "updatetool/fwu_queries.h"

#include <string.h>

#include "engine/engine_queries.h"
#include "engine/fw_status.h"
#include "engine/tavik_transport.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"

namespace {

constexpr u32 kOemIdReplyLength = 24;
constexpr u32 kOemIdReplyIdOffset = 8;

ToolErrorCode FlashModuleVersion(u32 partitionId, ModuleVersionRecord* record) {
  u32 count = 0;
  u32 status = GetModuleVersions(record, 1, &count, partitionId);
  if (status != 0) return status;
  return count == 1 ? 0 : kToolInternalError;
}

}  // namespace

int FwuCompareVersions(const u16* a, const u16* b) {
  for (int i = 0; i < 4; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

ToolErrorCode FwuEnabledState(u16* state) {
  if (state == nullptr) return kToolInternalError;
  u32 rule = 0;
  u32 status = GetRuleData(kFwuRuleUpdateEnabled, &rule);
  if (status != 0) return status;
  *state = static_cast<u16>(rule & 0xFFFF);
  return 0;
}

ToolErrorCode FwuOemId(u8* oemId) {
  if (oemId == nullptr) return kToolInternalError;
  u8 reply[kOemIdReplyLength] = {};
  u32 status = FwuQuery(kFwuOemIdRequest, reply, sizeof(reply));
  if (status != 0) return status;
  memcpy(oemId, reply + kOemIdReplyIdOffset, kFwuOemIdLength);
  return 0;
}

ToolErrorCode FwuFwType(u32* type) {
  if (type == nullptr) return kToolInternalError;
  u32 rule = 0;
  u32 status = GetPlatformType(&rule);
  if (status != 0) return status;
  u32 nibble = (rule >> 8) & 0xF;
  *type = (nibble == 2 || nibble == 3 || nibble == 4) ? nibble : 0;
  return 0;
}

ToolErrorCode FwuVrkSku(u32* sku) {
  if (sku == nullptr) return kToolInternalError;
  u32 capabilities = 0;
  u32 status = GetFeatureCap(&capabilities);
  if (status != 0) return status;
  if ((capabilities & (1u << 8)) != 0) {
    *sku = 1;
  } else if ((capabilities & (1u << 9)) != 0) {
    *sku = 2;
  } else {
    *sku = 0;
  }
  return 0;
}

ToolErrorCode FwuPartitionVersionFromFlash(u32 partitionId, u16* major, u16* minor, u16* hotfix,
                                           u16* build) {
  if (major == nullptr || minor == nullptr || hotfix == nullptr || build == nullptr) {
    return kToolInternalError;
  }
  ModuleVersionRecord record = {};
  u32 status = FlashModuleVersion(partitionId, &record);
  if (status != 0) return status;
  *major = record.major;
  *minor = record.minor;
  *hotfix = record.hotfix;
  *build = record.build;
  return 0;
}

ToolErrorCode FwuPartitionVendorIdFromFlash(u32 partitionId, u32* vendorId) {
  if (vendorId == nullptr) return kToolInternalError;
  ModuleVersionRecord record = {};
  u32 status = FlashModuleVersion(partitionId, &record);
  if (status != 0) return status;
  *vendorId = record.vendorId;
  return 0;
}

ToolErrorCode FwuPartitionInstances(u32 partitionId, u32* flashInstance, u32* expectedInstance) {
  if (flashInstance == nullptr || expectedInstance == nullptr) return kToolInternalError;
  IpuAttributesRecord records[kIpuAttrbsMaxRecords] = {};
  u32 count = 0;
  u32 status = GetIpuAttributes(records, kIpuAttrbsMaxRecords, &count);
  if (status != 0) return status;
  for (u32 i = 0; i < count && i < kIpuAttrbsMaxRecords; ++i) {
    if (records[i].partitionId == partitionId) {
      *flashInstance = records[i].instanceId;
      *expectedInstance = records[i].expectedInstanceId;
      return 0;
    }
  }
  return kErrFwuPartitionNotSupported;
}

ToolErrorCode FwuPowerSource(u32* source) {
  if (source == nullptr) return kToolInternalError;
  u32 status = TavikConnectClient(GuidList[kGuidFwUpdate], &gFwuClient);
  if (status != 0) return status;
  u32 reg1 = 0;
  status = ReadFwStatusRegValue(1, &reg1);
  if (status == 0) {
    u32 bits = (reg1 >> 28) & 0x3;
    *source = bits == kPowerSourceAc        ? kPowerSourceAc
              : bits == kPowerSourceBattery ? kPowerSourceBattery
                                            : kPowerSourceUnknown;
  }
  (void)TavikUninitialize(&gFwuClient);
  return status;
}

ToolErrorCode FwuCheckPolicyBuffer(const u8* image, u32 size, i32 allowSameVersion, u32* policy,
                                   u16* version) {
  if (policy == nullptr || version == nullptr) return kToolInternalError;
  u16 running[4] = {};
  u32 status =
      FwuPartitionVersionFromFlash(kFwuIdFtpr, &running[0], &running[1], &running[2], &running[3]);
  if (status != 0) return status;
  status = FwuPartitionVersionFromBuffer(image, size, kFwuIdFtpr, &version[0], &version[1],
                                         &version[2], &version[3]);
  if (status != 0) return status;
  int order = FwuCompareVersions(version, running);
  if (order < 0) {
    *policy = kFwuPolicyDowngrade;
  } else if (order > 0) {
    *policy = kFwuPolicyUpgrade;
  } else if (allowSameVersion != 0) {
    *policy = kFwuPolicySameAllowed;
  } else {
    *policy = kFwuPolicySameRefused;
    return kErrSameVersion;
  }
  return 0;
}
