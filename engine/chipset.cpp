#include "engine/chipset.h"

#include <stdlib.h>
#include <string.h>

#include <cstdio>

#include "engine/engine_queries.h"
#include "framework/file_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

// Searched from the top; the first row whose range holds the id decides, so
// row 3 (a copy of row 2) is never reached.
// clang-format off
const LpcDeviceIdEntry gLpcDeviceIds[kLpcDeviceIdCount] = {
    {0x9D00, 0x9D7F, "Kelvo(R) ha08 Chipset", 0},
    {0xA100, 0xA17F, "Kelvo(R) ha08 Chipset", 0},
    {0xA280, 0xA2FF, "Kelvo(R) ha09 Chipset", 8},
    {0xA280, 0xA2FF, "Kelvo(R) ha09 Chipset", 8},
    {0xA180, 0xA1FF, "Kelvo(R) ha10 Series Chipset", 1},
    {0xA200, 0xA27F, "Kelvo(R) ha10 Series Chipset", 1},
    {0x9D80, 0x9DFF, "ha11 Platform", 2},
    {0xA300, 0xA37F, "ha11 Platform", 2},
    {0x3480, 0x34FF, "ha12 Platform", 3},
    {0x3880, 0x38FF, "ha12 Platform", 3},
    {0x3D80, 0x3DFF, "ha12 Platform", 3},
    {0x9880, 0x98FF, "ha13 Platform", 4},
    {0xA080, 0xA0FF, "ha14 Platform", 5},
    {0x4380, 0x43FF, "ha14 Platform", 5},
    {0x4B00, 0x4BFF, "ha15 Platform", 6},
    {0x0280, 0x02FF, "ha16 Platform", 7},
    {0x0680, 0x06FF, "ha16 Platform", 7},
};
// clang-format on

PlatformCache gPlatformCache = {0, -1, 0};

namespace {

// Common texts.
constexpr u32 kTextLpcDeviceId = 41;  // "LPC Device Id: %X.\n"
constexpr u32 kTextPlatform = 42;     // "Platform: %s \n"
constexpr u32 kTextHwMessage = 56;    // "HW: %s. Supported HW: %s."

// The LPC bridge, 0000:00:1f.0.
constexpr u32 kLpcDevice = 0x1F;
constexpr u32 kLpcFunction = 0;

// Path buffer of the sysfs id files, and the characters read from each
// ("0x" and four hex digits, then the line end).
constexpr u32 kIdPathSize = 50;
constexpr u32 kIdTextLength = 7;

// One id file of 0000:00:device.function, converted as the kernel writes it.
ToolErrorCode ReadSysfsId(u32 device, u32 function, const char* file, u32* value) {
  char path[kIdPathSize];
  u32 status = ComposeStr(path, sizeof(path), sizeof(path) - 1,
                          "/sys/bus/pci/devices/0000:00:%02x.%x/%s", device, function, file);
  if (status != 0) return status;
  char text[kIdTextLength + 1] = {};
  status = FileReadToBuffer(path, text, kIdTextLength);
  if (status != 0) return status;
  *value = static_cast<u32>(strtol(text, nullptr, 0));
  return 0;
}

}  // namespace

void ResetPlatformCache() { gPlatformCache = {0, -1, 0}; }

ToolErrorCode GetSystemDeviceProperties(u32 device, u32 function, u16* deviceId, u32* vendorId) {
  if (deviceId == nullptr || vendorId == nullptr) return kToolInternalError;
  *deviceId = 0;
  *vendorId = 0;
  u32 value = 0;
  u32 status = ReadSysfsId(device, function, "device", &value);
  if (status != 0) return status;
  *deviceId = static_cast<u16>(value);
  value = 0;
  status = ReadSysfsId(device, function, "vendor", &value);
  if (status != 0) return status;
  *vendorId = value;
  return 0;
}

ToolErrorCode LpcPlatType(i32* platformType, u16* deviceId) {
  if (platformType == nullptr || deviceId == nullptr) return kToolInternalError;
  *platformType = -1;

  // The engine knows its chipset; sysfs is the fall-back when it does not
  // answer.
  u16 id = 0;
  VrkInfo info{};
  if (GetVrkInfo(&info) == 0) {
    id = info.lpcDeviceId;
  } else {
    u32 vendor = 0;
    u32 status = GetSystemDeviceProperties(kLpcDevice, kLpcFunction, &id, &vendor);
    if (status != 0) return status;
  }
  *deviceId = id;

  for (const LpcDeviceIdEntry& row : gLpcDeviceIds) {
    if (id < row.lowestId || id > row.highestId) continue;
    *platformType = row.platformType;
    if (row.platformType == -1) return kErrVrkNotSupported;
    VerboseMessage(kTextLpcDeviceId, static_cast<unsigned>(id));
    VerboseMessage(kTextPlatform, row.description);
    return 0;
  }
  return kErrVrkNotSupported;
}

ToolErrorCode LoadPlatformType() {
  i32 type = -1;
  u16 id = 0;
  u32 status = LpcPlatType(&type, &id);
  gPlatformCache.platformType = type;
  gPlatformCache.lpcDeviceId = id;
  gPlatformCache.filled = status == 0 ? 1 : 0;
  return status;
}

i32 RetrieveVrkType() {
  if (gPlatformCache.filled == 0 && LoadPlatformType() != 0) return kUnidentifiedPlatformType;
  return gPlatformCache.platformType;
}

ToolErrorCode IsSupportedPlatform(u32* supported) {
  if (supported == nullptr) return kToolInternalError;
  *supported = 0;
  if (gPlatformCache.filled == 0) {
    u32 status = LoadPlatformType();
    if (status != 0) return status;
  }
  *supported = gPlatformCache.platformType == kSupportedPlatformType ? 1 : 0;
  return 0;
}

ToolErrorCode FindVrkDeviceDesription(i32 platformType, const char** description) {
  if (description == nullptr) return kToolInternalError;
  for (const LpcDeviceIdEntry& row : gLpcDeviceIds) {
    if (row.platformType == platformType) {
      *description = row.description;
      return 0;
    }
  }
  return kErrVrkNameNotFound;
}

ToolErrorCode GetCurrentAndSupportedHwMesssage(char* text, u32 size) {
  if (text == nullptr || size == 0) return kToolInternalError;
  if (gPlatformCache.filled == 0) {
    u32 status = LoadPlatformType();
    if (status != 0) return status;
  }
  const char* current = nullptr;
  u32 status = FindVrkDeviceDesription(gPlatformCache.platformType, &current);
  if (status != 0) return status;
  const char* supportedName = nullptr;
  status = FindVrkDeviceDesription(kSupportedPlatformType, &supportedName);
  if (status != 0) return status;

  // The text is part of an error message: a cut one would name the wrong
  // hardware, so a buffer that cannot take all of it is a compose failure.
  const char* format = GetCommonString(kTextHwMessage);
  int needed = snprintf(nullptr, 0, format, current, supportedName);
  status = needed < 0 || static_cast<u32>(needed) >= size
               ? kErrSafeCompose
               : ComposeStr(text, size, size - 1, format, current, supportedName);
  if (status != 0) memset(text, 0, size);
  return status;
}
