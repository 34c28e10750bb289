// Branding: the matcher every branding table shares, the one delivery rule
// of the library's texts, and the public branding functions that pick the
// module (or the library's generic table) for a device.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/product_names.h"
#include "vek/src/linux/library/os_services.h"

#define VEK_GENERIC_ROW(deviceId, name)                                            \
  {                                                                                \
    VEK_MAKER_PCI_VENDOR_ID, deviceId, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, \
        VEK_ANY_REVISION, 0xFF, name, nullptr                                      \
  }

const AdapterLookupEntry Global_GenericAdapterLookupTable[VEK_GENERIC_LOOKUP_ROWS] = {
    VEK_GENERIC_ROW(0x1085, VEK_GENERIC_NAME_1085),
    VEK_GENERIC_ROW(0x108D, VEK_GENERIC_NAME_108D),
    VEK_GENERIC_ROW(0x108E, VEK_GENERIC_NAME_108E),
    VEK_GENERIC_ROW(0x1A38, VEK_GENERIC_NAME_1A38),
    VEK_GENERIC_ROW(0x108F, VEK_GENERIC_NAME_108F),
    // The fallback: reached when nothing above matches.
    {0xFFFF, 0xFFFF, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION, 0xFF,
     VEK_UNKNOWN_DEVICE_TEXT, ""},
};

namespace {

bool RowMatches(const AdapterLookupEntry& row, const VendorInformation& key) {
  return row.VendorId == key.VendorId && row.DeviceId == key.DeviceId &&
         (row.RevisionId == VEK_ANY_REVISION || row.RevisionId == key.RevisionId) &&
         (row.SubsystemVendorId == VEK_ANY_SUBSYSTEM_ID ||
          row.SubsystemVendorId == key.SubsystemVendorId) &&
         (row.SubsystemId == VEK_ANY_SUBSYSTEM_ID || row.SubsystemId == key.SubsystemId);
}

// The PCI identity of the function at the location; all zero when it
// cannot be read, so that the fallback row answers.
VendorInformation ReadIdentity(const DeviceLocation& location) {
  VendorInformation identity = {};
  if (VekIsDeviceLocationAVekDeviceLocation(&location)) {
    // A location the library made (a virtual function): its record comes
    // from the module that owns it.
    VEK_DEVICE* device = static_cast<VEK_DEVICE*>(VEK_ALLOCATE(sizeof(VEK_DEVICE)));
    if (device == nullptr) return identity;
    if (VekGetDeviceInformation(location, device) == VEK_SUCCESS) {
      identity.VendorId = device->VendorId;
      identity.DeviceId = device->DeviceId;
      identity.SubsystemVendorId = device->SubsystemVendorId;
      identity.SubsystemId = device->SubsystemId;
      identity.RevisionId = device->RevisionId;
    }
    VEK_FREE(device);
    return identity;
  }
  uint32_t* header = static_cast<uint32_t*>(VEK_ALLOCATE(VEK_PCI_HEADER_DWORDS * sizeof(uint32_t)));
  if (header == nullptr) return identity;
  if (VekGetPciDeviceInformation(location, header, VEK_PCI_HEADER_DWORDS) == VEK_SUCCESS) {
    identity.VendorId = static_cast<uint16_t>(header[0x00 / 4]);
    identity.DeviceId = static_cast<uint16_t>(header[0x00 / 4] >> 16);
    identity.RevisionId = static_cast<uint8_t>(header[0x08 / 4]);
    identity.SubsystemVendorId = static_cast<uint16_t>(header[0x2C / 4]);
    identity.SubsystemId = static_cast<uint16_t>(header[0x2C / 4] >> 16);
  }
  VEK_FREE(header);
  return identity;
}

}  // namespace

const char* _VekLookupBrandingString(VendorInformation* identity, uint32_t* length,
                                     const AdapterLookupEntry* table, uint32_t rows) {
  if (table == nullptr || rows == 0) return nullptr;
  const AdapterLookupEntry* answer = &table[rows - 1];
  for (uint32_t i = 0; identity != nullptr && i < rows; ++i) {
    if (!RowMatches(table[i], *identity)) continue;
    // The first match ends the search; a row without a text gives the
    // fallback.
    if (table[i].BrandingString != nullptr) answer = &table[i];
    break;
  }
  if (answer->BrandingString != nullptr && length != nullptr) {
    *length = static_cast<uint32_t>(strlen(answer->BrandingString));
  }
  return answer->BrandingString;
}

VekStatus _VekDeliverText(const char* text, char* buffer, uint32_t* capacityLength) {
  if (text == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t capacity = buffer != nullptr ? *capacityLength : 0;
  uint32_t length = static_cast<uint32_t>(strlen(text));
  if (capacity != 0) {
    memset(buffer, 0, capacity);
    // Cut at capacity - 1 characters (traced by the bounded copy) and
    // always terminated.
    VekStringCopySafe(buffer, capacity, text, length);
    buffer[capacity - 1] = '\0';
  }
  *capacityLength = length;
  return capacity <= length ? VEK_NOT_ENOUGH_SPACE : VEK_SUCCESS;
}

VekStatus _VekGetDeviceBrandingStringFromModuleTable(DeviceLocation* location, char* buffer,
                                                     uint32_t* capacityLength,
                                                     const AdapterLookupEntry* table,
                                                     uint32_t rows) {
  if (location == nullptr || buffer == nullptr || capacityLength == nullptr || table == nullptr ||
      rows == 0) {
    return VEK_INVALID_PARAMETER;
  }
  VendorInformation identity = ReadIdentity(*location);
  uint32_t length = 0;
  const char* text = _VekLookupBrandingString(&identity, &length, table, rows);
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus VekGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                     uint32_t* capacityLength) {
  if (location == nullptr || buffer == nullptr || capacityLength == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t module = 0;
  if (VekDoesAnyModuleSupportDevice(location, &module)) {
    return VekModuleGetDeviceBrandingString(location, buffer, capacityLength, module);
  }
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_GenericAdapterLookupTable, VEK_GENERIC_LOOKUP_ROWS);
}

VekStatus VekGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                   uint32_t* capacityLength) {
  if (identity == nullptr || buffer == nullptr || capacityLength == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t module = 0;
  if (VekDoesAnyModuleSupportDeviceFromVendorInfo(identity, &module)) {
    return VekModuleGetDeviceBrandingStringFromVendorInfo(identity, buffer, capacityLength, module);
  }
  uint32_t length = 0;
  const char* text = _VekLookupBrandingString(identity, &length, Global_GenericAdapterLookupTable,
                                              VEK_GENERIC_LOOKUP_ROWS);
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus VekGetPciDeviceBrandingString(PCI_DEVICE* header, char* buffer,
                                        uint32_t* capacityLength) {
  if (header == nullptr || buffer == nullptr || capacityLength == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  // A header no function on the bus answers to has no location to brand.
  DeviceLocation location = {};
  VekStatus status = VekGetDeviceLocationFromPciDevice(header, &location);
  if (status != VEK_SUCCESS) return status;
  return VekGetDeviceBrandingString(&location, buffer, capacityLength);
}
