// The process-wide registry of link-mode names and the link-mode functions
// built on it. Codes and names are registered once and never removed; the
// library registers 0 "Unknown", 1 "Fiber", 2 "Copper" and 4 "SerDes", the
// modules their own.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

LinkModeEntry Global_LinkModeStruct[VEK_LINK_MODE_ENTRIES];

namespace {

const uint32_t kSupportedLinkModesMax = 128;

// Link modes derived from the media type when the module names none.
const uint32_t kMediaCopper = 0;
const uint32_t kMediaFiber = 1;
const uint32_t kMediaSerDes = 3;

}  // namespace

uint32_t _VekMakeLinkMode(uint32_t code, const char* name) {
  LinkModeEntry* free = nullptr;
  for (LinkModeEntry& entry : Global_LinkModeStruct) {
    if (entry.Used == 0) {
      if (free == nullptr) free = &entry;
      continue;
    }
    if (entry.Code == code) return code;
  }
  if (free != nullptr) {
    free->Used = 1;
    free->Code = code;
    VekStringCopySafe(free->Name, sizeof(free->Name), name != nullptr ? name : "",
                      static_cast<uint32_t>(sizeof(free->Name) - 1));
  }
  return code;
}

uint32_t _VekModuleGetLinkMode(VekAdapterHandle handle) {
  _VekMakeLinkMode(0, "Unknown");
  if (!VEK_HANDLE_VALID(handle)) return 0;
  uint32_t code = 0;
  if (handle->Functions.GetLinkMode != nullptr) code = handle->Functions.GetLinkMode(handle);
  if (code != 0) return code;
  switch (VekGetMediaType(handle)) {
    case kMediaCopper:
      return _VekMakeLinkMode(2, "Copper");
    case kMediaFiber:
      return _VekMakeLinkMode(1, "Fiber");
    case kMediaSerDes:
      return _VekMakeLinkMode(4, "SerDes");
    default:
      return 0;
  }
}

VekStatus _VekModuleGetSupportedLinkModes(VekAdapterHandle handle, uint32_t* codes,
                                          uint32_t* count) {
  if (count == nullptr) return VEK_NOT_ENOUGH_SPACE;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t room = *count;
  *count = 0;
  if (handle->Functions.GetSupportedLinkModes == nullptr) return VEK_NOT_IMPLEMENTED;
  uint32_t local[kSupportedLinkModesMax] = {};
  VekStatus status = handle->Functions.GetSupportedLinkModes(handle, local, count);
  // The local list holds no more codes than this, whatever the module says.
  if (*count > kSupportedLinkModesMax) *count = kSupportedLinkModesMax;
  if (room != *count || codes == nullptr) return VEK_NOT_ENOUGH_SPACE;
  memcpy(codes, local, *count * sizeof(uint32_t));
  return status;
}

VekStatus _VekModuleSetLinkMode(VekAdapterHandle handle, uint32_t code) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (VekGetLinkMode(handle) == code) return VEK_SUCCESS;

  uint32_t count = 0;
  VekStatus status = VekGetSupportedLinkModes(handle, nullptr, &count);
  if (status != VEK_NOT_ENOUGH_SPACE) return status;
  if (count == 0) return VEK_SUCCESS;
  uint32_t* modes = static_cast<uint32_t*>(VEK_ALLOCATE(count * sizeof(uint32_t)));
  if (modes == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  status = VekGetSupportedLinkModes(handle, modes, &count);
  if (status == VEK_SUCCESS) {
    for (uint32_t i = 0; i < count; ++i) {
      if (modes[i] != code) continue;
      status = handle->Functions.SetLinkMode != nullptr
                   ? handle->Functions.SetLinkMode(handle, code)
                   : VEK_NOT_IMPLEMENTED;
      break;
    }
  }
  VEK_FREE(modes);
  return status;
}
