// The small questions the update tool asks the engine before and around an
// update: is local update enabled, the OEM id, firmware type and SKU, the
// power source, a partition's version, vendor id and instances in flash,
// and the version policy for an image.
#pragma once

#include "framework/tool_types.h"

// Power sources of FwuPowerSource (register 1 bits 28-29).
constexpr u32 kPowerSourceUnknown = 0;
constexpr u32 kPowerSourceAc = 1;
constexpr u32 kPowerSourceBattery = 2;

// Policies of FwuCheckPolicyBuffer.
constexpr u32 kFwuPolicyDowngrade = 0;
constexpr u32 kFwuPolicySameAllowed = 2;
constexpr u32 kFwuPolicySameRefused = 3;
constexpr u32 kFwuPolicyUpgrade = 4;

// The engine rule that says whether local update is enabled.
constexpr u32 kFwuRuleUpdateEnabled = 7;

constexpr u32 kErrSameVersion = 328;  // "Full FW Update using same version is not allowed. ..."

// Rule 7's low 16 bits: 0 disabled, 1 enabled.
ToolErrorCode FwuEnabledState(u16* state);
// The 16-byte OEM id the firmware holds.
ToolErrorCode FwuOemId(u8* oemId);
// 2 slim, 3 consumer, 4 corporate, 0 anything else.
ToolErrorCode FwuFwType(u32* type);
// 1 (capability bit 8), 2 (bit 9) or 0.
ToolErrorCode FwuVrkSku(u32* sku);
ToolErrorCode FwuPartitionVersionFromFlash(u32 partitionId, u16* major, u16* minor, u16* hotfix,
                                           u16* build);
ToolErrorCode FwuPartitionVendorIdFromFlash(u32 partitionId, u32* vendorId);
// Instance ids in flash and expected by the engine; 331 when the engine does
// not list the partition.
ToolErrorCode FwuPartitionInstances(u32 partitionId, u32* flashInstance, u32* expectedInstance);
// kPowerSource*, from register 1 with the update client connected.
ToolErrorCode FwuPowerSource(u32* source);
// -1 when version a (major, minor, hotfix, build) is older than b, 1 when
// newer, 0 when equal; the first field that differs decides.
int FwuCompareVersions(const u16* a, const u16* b);
// Compares the image's FTPR version with the running one; version gets the
// image's major, minor, hotfix and build.
ToolErrorCode FwuCheckPolicyBuffer(const u8* image, u32 size, i32 allowSameVersion, u32* policy,
                                   u16* version);
