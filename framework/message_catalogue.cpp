// Lookups over the message catalogue and the firmware-status maps.

#include "framework/message_catalogue.h"

#include "framework/output.h"

const char* GetErrorString(u32 index) {
  if (index >= kErrorStringCount) {
    index = kToolInternalError;
  }
  return gErrorStrings[index].text;
}

u8 GetErrorCategory(u32 index) {
  if (index >= kErrorStringCount) {
    index = kToolInternalError;
  }
  return gErrorStrings[index].category;
}

const char* GetErrorCategoryString(u32 index) {
  if (index >= kErrorCategoryCount) {
    return gErrorStrings[kToolInternalError].text;
  }
  return gErrorCategoryStrings[index];
}

const char* GetWarningString(u32 index) {
  if (index >= kWarningStringCount) {
    ErrorMessage(kToolInternalError);
    return "";
  }
  return gWarningStrings[index];
}

const char* GetCommonString(u32 index) {
  if (index >= kCommonStringCount) {
    ErrorMessage(kToolInternalError);
    return "";
  }
  return gCommonStrings[index];
}

namespace {

struct StatusMapRef {
  const StatusMapEntry* rows;
  const u32* size;
};

// Map of each message family 0-12; families 2, 3, 4 and 8 have none.
const StatusMapRef kFamilyMaps[] = {
    {brantel_status_map, &brantel_status_map_size},  // 0
    {fwu_status_map, &fwu_status_map_size},          // 1
    {nullptr, nullptr},                              // 2
    {nullptr, nullptr},                              // 3
    {nullptr, nullptr},                              // 4
    {solk_status_map, &solk_status_map_size},        // 5
    {mca_status_map, &mca_status_map_size},          // 6
    {gravo_status_map, &gravo_status_map_size},      // 7
    {nullptr, nullptr},                              // 8
    {gravo_status_map, &gravo_status_map_size},      // 9
    {htm_status_map, &htm_status_map_size},          // 10
    {solk_status_map, &solk_status_map_size},        // 11
    {mca_status_map, &mca_status_map_size},          // 12
};
constexpr u32 kFamilyCount = sizeof(kFamilyMaps) / sizeof(kFamilyMaps[0]);

}  // namespace

ToolErrorCode FwStatusToErrorCode(u32 status, u32 family) {
  if (family >= kFamilyCount) {
    return kToolInternalError;
  }
  const StatusMapRef& map = kFamilyMaps[family];
  if (map.rows == nullptr || *map.size == 0) {
    return kToolInternalError;
  }
  // First match wins; some statuses map to success (0).
  for (u32 i = 0; i < *map.size; ++i) {
    if (map.rows[i].fwStatus == status) {
      return map.rows[i].toolError;
    }
  }
  return kToolInternalError;
}
