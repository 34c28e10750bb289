// The update engine's exported entry points, for programs that update the
// firmware through this library rather than through the tool's command line.
// Each checks its own out-arguments (3 when one is missing) and returns a
// tool error code. An OEM id passed as two halves carries bytes 0-7 and
// 8-15 of the 16-byte id, each half in memory order.
#pragma once

#include "framework/tool_types.h"
#include "updatetool/fwu_image.h"

// Update state: 7 while the engine updates, else 0; reserved is 0.
ToolErrorCode FWUpdate_QueryStatus_Get_Response(u32* state, u32* reserved, u32* percentage,
                                                u32* lastStatus, u32* resetType);
// The last update's status and reset type (GET_INFO).
ToolErrorCode GetLastStatus(u32* lastStatus);
ToolErrorCode GetLastUpdateResetType(u32* resetType);
// 0 consumer, 1 corporate, 2 slim, 3 other.
ToolErrorCode GetFwType(u32* type);
// 0 (H), 1 (LP), 3 other.
ToolErrorCode GetVrkSKU(u32* sku);
// The firmware's OEM id as text; size must be above 36.
ToolErrorCode GetOemID(char* text, u32 size);
// True when the firmware's OEM id has these halves.
bool VerifyOemId(u64 firstHalf, u64 secondHalf);
// Rule 7: 0 local update disabled, 1 enabled.
ToolErrorCode GetInterfaces(u16* state);
// 1 AC, 2 battery, 3 undetermined.
ToolErrorCode FwUpdateCheckPowerSource(u32* source);
// Four status bytes built from firmware status registers 1 and 2.
ToolErrorCode GetFwUpdateInfoStatus(u8* status);
ToolErrorCode GetPartVersion(u32 partitionId, u16* major, u16* minor, u16* hotfix, u16* build);
ToolErrorCode GetPartVendorID(u32 partitionId, u32* vendorId);
// The FTPR version of the image file, or of flash when path is null.
ToolErrorCode GetFwVersion(const char* path, u16* major, u16* minor, u16* hotfix, u16* build);
// The whole 1000-byte partition-attributes reply.
ToolErrorCode GetIpuPartitionAttributes(void* reply);
ToolErrorCode GetExtendedIpuPartitionAttributes(void* reply);
ToolErrorCode SaveRestorePoint(const char* path);
ToolErrorCode CheckPolicyBuffer(const u8* image, u32 size, i32 allowSameVersion, u32* policy,
                                u16* version);
ToolErrorCode CheckPolicy(const char* path, i32 allowSameVersion, u32* policy, u16* version);
ToolErrorCode FwUpdateFull(const char* path, u64 oemIdFirst, u64 oemIdSecond,
                           FwuProgressCallback callback);
ToolErrorCode FwUpdateRestore(const char* path, u64 oemIdFirst, u64 oemIdSecond,
                              FwuProgressCallback callback);
ToolErrorCode FwUpdateFullBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                                 FwuProgressCallback callback);
ToolErrorCode FwUpdateRestoreBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                                    FwuProgressCallback callback);
ToolErrorCode FwUpdatePartial(const char* path, u32 partitionId, FwuProgressCallback callback);
ToolErrorCode FwUpdatePartialBuffer(const u8* image, u32 size, u32 partitionId,
                                    FwuProgressCallback callback);
ToolErrorCode FwUpdatePartialWithInstanceId(const char* path, u32 partitionId, u32 instanceId,
                                            FwuProgressCallback callback);
ToolErrorCode FwUpdatePartialWithInstanceIdBuffer(const u8* image, u32 size, u32 partitionId,
                                                  u32 instanceId, FwuProgressCallback callback);
