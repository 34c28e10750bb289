// Stand-ins for the PHY register functions until they are built in (the
// dispatch without its trace). Removed when those land.

#include "vek/src/adapter/adapter_interface.h"

VekStatus VekReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyRegister16(handle, reg, value);
}

VekStatus VekReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPhyRegister16Ex == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadPhyRegister16Ex(handle, page, reg, value);
}

VekStatus VekWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.WritePhyRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyRegister16(handle, reg, value);
}

VekStatus VekWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                  uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.WritePhyRegister16Ex == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WritePhyRegister16Ex(handle, page, reg, value);
}
