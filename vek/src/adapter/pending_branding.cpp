// Stand-ins for the branding lookup, the text delivery, the flash-id test
// and the MAC register read until they are built in (the read without its
// trace). Removed when those land.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"

const char* _VekLookupBrandingString(VendorInformation* identity, uint32_t* length,
                                     const AdapterLookupEntry* table, uint32_t rows) {
  if (table == nullptr || rows == 0) return nullptr;
  const AdapterLookupEntry* found = &table[rows - 1];
  for (uint32_t i = 0; identity != nullptr && i < rows; ++i) {
    const AdapterLookupEntry& row = table[i];
    if (row.VendorId == identity->VendorId && row.DeviceId == identity->DeviceId &&
        (row.RevisionId == VEK_ANY_REVISION || row.RevisionId == identity->RevisionId) &&
        (row.SubsystemVendorId == VEK_ANY_SUBSYSTEM_ID ||
         row.SubsystemVendorId == identity->SubsystemVendorId) &&
        (row.SubsystemId == VEK_ANY_SUBSYSTEM_ID || row.SubsystemId == identity->SubsystemId)) {
      if (row.BrandingString != nullptr) found = &row;
      break;
    }
  }
  if (found->BrandingString != nullptr && length != nullptr) {
    *length = static_cast<uint32_t>(strlen(found->BrandingString));
  }
  return found->BrandingString;
}

VekStatus _VekDeliverText(const char* text, char* buffer, uint32_t* capacityLength) {
  if (text == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t capacity = *capacityLength;
  uint32_t length = static_cast<uint32_t>(strlen(text));
  if (buffer != nullptr && capacity != 0) {
    uint32_t copied = length < capacity - 1 ? length : capacity - 1;
    memcpy(buffer, text, copied);
    buffer[copied] = '\0';
  }
  *capacityLength = length;
  return capacity <= length ? VEK_NOT_ENOUGH_SPACE : VEK_SUCCESS;
}

VekStatus _VekLookupFlashChipIdAndStatus(uint16_t flashId, const char** name) {
  if (name != nullptr) *name = nullptr;
  switch (flashId) {
    case 0x0000:
    case 0x9090:
    case 0x9292:
    case 0xE700:
    case 0xFFFF:
      return VEK_FLASH_DOES_NOT_EXIST;
    default:
      return VEK_SUCCESS;
  }
}

VekStatus _VekGetDeviceBrandingStringFromModuleTable(DeviceLocation* location, char* buffer,
                                                     uint32_t* capacityLength,
                                                     const AdapterLookupEntry* table,
                                                     uint32_t rows) {
  if (location == nullptr || buffer == nullptr || capacityLength == nullptr || table == nullptr ||
      rows == 0) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t header[VEK_PCI_HEADER_DWORDS] = {};
  VendorInformation identity = {};
  if (VekGetPciDeviceInformation(*location, header, VEK_PCI_HEADER_DWORDS) == VEK_SUCCESS) {
    identity.VendorId = static_cast<uint16_t>(header[0]);
    identity.DeviceId = static_cast<uint16_t>(header[0] >> 16);
    identity.RevisionId = static_cast<uint8_t>(header[2]);
    identity.SubsystemVendorId = static_cast<uint16_t>(header[11]);
    identity.SubsystemId = static_cast<uint16_t>(header[11] >> 16);
  }
  uint32_t length = 0;
  return _VekDeliverText(_VekLookupBrandingString(&identity, &length, table, rows), buffer,
                         capacityLength);
}

VekStatus VekReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadMacRegister32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadMacRegister32(handle, offset, value);
}
