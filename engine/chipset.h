// Chipset identification: the LPC bridge's device id (from the engine's
// chipset-information reply, else from sysfs) looked up in gLpcDeviceIds,
// the process-wide platform cache, the supported-platform check (type 2
// only) and the text of the "Unsupported hardware platform" error.
#pragma once

#include "framework/tool_types.h"

// One row of gLpcDeviceIds: an inclusive range of LPC bridge device ids.
struct LpcDeviceIdEntry {
  u16 lowestId;
  u16 highestId;
  char description[100];
  i32 platformType;  // -1 marks an unsupported row
};

constexpr u32 kLpcDeviceIdCount = 17;
extern const LpcDeviceIdEntry gLpcDeviceIds[kLpcDeviceIdCount];

constexpr i32 kSupportedPlatformType = 2;
// What RetrieveVrkType answers when the platform cannot be identified.
constexpr i32 kUnidentifiedPlatformType = 9;

constexpr u32 kErrVrkNotSupported = 39;   // "VRK is not supported."
constexpr u32 kErrVrkNameNotFound = 316;  // "Platform name for this VRK type not found..."

// The process-wide platform cache: filled by the first successful
// identification.
struct PlatformCache {
  i32 filled;
  i32 platformType;
  u16 lpcDeviceId;
};
extern PlatformCache gPlatformCache;

// Empties the platform cache; the tools' start-up calls it first so that
// every run identifies the platform afresh.
void ResetPlatformCache();

// Reads the "device" and "vendor" files of PCI 0000:00:device.function.
// 0, 3 for a missing pointer, or the error of composing the path or reading
// a file.
ToolErrorCode GetSystemDeviceProperties(u32 device, u32 function, u16* deviceId, u32* vendorId);

// Identifies the platform: the LPC bridge's device id and its row's type
// (-1 until a row decides). 0, 3, 39 or the sysfs read error.
ToolErrorCode LpcPlatType(i32* platformType, u16* deviceId);

// Fills the cache with LpcPlatType; filled exactly when it returns 0.
ToolErrorCode LoadPlatformType();

// The cached platform type, identifying first if needed; 9 when the
// identification fails.
i32 RetrieveVrkType();

// supported = 1 for platform type 2, else 0. 3 for a missing pointer; an
// identification error is returned.
ToolErrorCode IsSupportedPlatform(u32* supported);

// The description of the first row of the type; 316 when none has it.
ToolErrorCode FindVrkDeviceDesription(i32 platformType, const char** description);

// "HW: %s. Supported HW: %s." with the current and the supported platform's
// descriptions. 3 for a missing buffer or zero size; identification and
// lookup errors are returned; a buffer too small for the whole text comes
// back cleared with the compose error.
ToolErrorCode GetCurrentAndSupportedHwMesssage(char* text, u32 size);
