// The update engine's exported entry points, for programs that update the
// firmware through this library rather than through the tool's command line.
// Each checks its own out-arguments (3 when one is missing) and returns a
// tool error code. An OEM id passed as two halves carries bytes 0-7 and
// 8-15 of the 16-byte id, each half in memory order.
#pragma once

#include "framework/tool_types.h"
#include "updatetool/fwu_image.h"

// Update state: 7 while the engine updates, else 0; reserved is 0.
u32 FWUpdate_QueryStatus_Get_Response(u32* state, u32* reserved, u32* percentage, u32* lastStatus,
                                      u32* resetType);
// The last update's status and reset type (GET_INFO).
u32 GetLastStatus(u32* lastStatus);
u32 GetLastUpdateResetType(u32* resetType);
// 0 consumer, 1 corporate, 2 slim, 3 other.
u32 GetFwType(u32* type);
// 0 (H), 1 (LP), 3 other.
u32 GetVrkSKU(u32* sku);
// The firmware's OEM id as text; size must be above 36.
u32 GetOemID(char* text, u32 size);
// True when the firmware's OEM id has these halves.
bool VerifyOemId(u64 firstHalf, u64 secondHalf);
// Rule 7: 0 local update disabled, 1 enabled.
u32 GetInterfaces(u16* state);
// 1 AC, 2 battery, 3 undetermined.
u32 FwUpdateCheckPowerSource(u32* source);
// Four status bytes built from firmware status registers 1 and 2.
u32 GetFwUpdateInfoStatus(u8* status);
u32 GetPartVersion(u32 partitionId, u16* major, u16* minor, u16* hotfix, u16* build);
u32 GetPartVendorID(u32 partitionId, u32* vendorId);
// The FTPR version of the image file, or of flash when path is null.
u32 GetFwVersion(const char* path, u16* major, u16* minor, u16* hotfix, u16* build);
// The whole 1000-byte partition-attributes reply.
u32 GetIpuPartitionAttributes(void* reply);
u32 GetExtendedIpuPartitionAttributes(void* reply);
u32 SaveRestorePoint(const char* path);
u32 CheckPolicyBuffer(const u8* image, u32 size, i32 allowSameVersion, u32* policy, u16* version);
u32 CheckPolicy(const char* path, i32 allowSameVersion, u32* policy, u16* version);
u32 FwUpdateFull(const char* path, u64 oemIdFirst, u64 oemIdSecond, FwuProgressCallback callback);
u32 FwUpdateRestore(const char* path, u64 oemIdFirst, u64 oemIdSecond,
                    FwuProgressCallback callback);
u32 FwUpdateFullBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                       FwuProgressCallback callback);
u32 FwUpdateRestoreBuffer(const u8* image, u32 size, u64 oemIdFirst, u64 oemIdSecond,
                          FwuProgressCallback callback);
u32 FwUpdatePartial(const char* path, u32 partitionId, FwuProgressCallback callback);
u32 FwUpdatePartialBuffer(const u8* image, u32 size, u32 partitionId, FwuProgressCallback callback);
u32 FwUpdatePartialWithInstanceId(const char* path, u32 partitionId, u32 instanceId,
                                  FwuProgressCallback callback);
u32 FwUpdatePartialWithInstanceIdBuffer(const u8* image, u32 size, u32 partitionId, u32 instanceId,
                                        FwuProgressCallback callback);
