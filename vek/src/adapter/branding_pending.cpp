// Stand-ins for the branding lookup, the text delivery and the flash-id
// test until they are built in, and for the generic external-PHY page
// write. Removed when those land.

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

VekStatus _VekAquantiaWritePhyFlashPageGeneric(VekAdapterHandle handle, uint8_t* buffer,
                                               uint32_t length, uint32_t pageOffset) {
  (void)handle;
  (void)buffer;
  (void)length;
  (void)pageOffset;
  return VEK_NOT_IMPLEMENTED;
}
