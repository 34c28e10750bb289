// A stand-in for the EEPROM word read until it is built in (the read
// without its trace). Removed when it lands.

#include "vek/src/adapter/adapter_interface.h"

VekStatus VekReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadEeprom16 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadEeprom16(handle, wordOffset, value);
}
