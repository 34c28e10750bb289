// Stand-ins for what the NIC flash engines use of the EEPROM functions until
// those are built in: the adapter's EEPROM information and the manageability
// CRC update. Removed when those land.

#include "vek/src/adapter/adapter_interface.h"

EepromInfo* VekGetEepromInfo(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return nullptr;
  if (handle->Eeprom.SizeInWords == 0 && handle->Functions.GetEepromSize != nullptr) {
    uint32_t size = 0;
    handle->Functions.GetEepromSize(handle, &size);
  }
  return &handle->Eeprom;
}

VekStatus VekUpdateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ValidateManageabilityCrcs == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ValidateManageabilityCrcs(handle, image, size, 1);
}
