// Module 4's entry points for the registry, its identification of the
// family's devices and its branding table.

#include "vek/adapters/module4/module4.h"

#include <string.h>

namespace {

// A 16-bit field of a configuration header image.
uint16_t HeaderWord(const uint32_t* header, uint32_t byteOffset) {
  return static_cast<uint16_t>(header[byteOffset / 4] >> (8 * (byteOffset % 4)));
}

}  // namespace

namespace {
constexpr AdapterLookupEntry VardoBrandRow(uint16_t deviceId, uint16_t subsystemVendor,
                                           uint16_t subsystem, const char* brand) {
  return {VEK_MODULE4_PCI_VENDOR_ID, deviceId, subsystemVendor, subsystem,
          VEK_ANY_REVISION,          0xFF,     brand,           "Vardo"};
}
constexpr AdapterLookupEntry VardoBoardRow(uint16_t deviceId, const VardoBoard& board) {
  return VardoBrandRow(deviceId, VEK_MODULE4_PCI_VENDOR_ID, board.Subsystem, board.Brand);
}
constexpr AdapterLookupEntry VardoDeviceRow(const VardoDevice& device) {
  return VardoBrandRow(device.DeviceId, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, device.Brand);
}
}  // namespace

// The branding of the listed devices, by board where the subsystem id tells
// one apart, in neutral texts of the family; the fallback last.
const AdapterLookupEntry Global_Module4AdapterLookupTable[VARDO_LOOKUP_ROWS] = {
#define VARDO_BOARD(name, ...) VardoBoardRow(VARDO_DEV_##name, VardoBoard{__VA_ARGS__}),
#define VARDO_DEVICE(name, id, ...) VardoDeviceRow(VardoDevice{.DeviceId = (id), __VA_ARGS__}),
#include "vek/adapters/module4/vardo_devices.def"
    VEK_FALLBACK_LOOKUP_ROW,
};

uint64_t _VekVardoGetMacTypeFromVendorInfo(const VendorInformation* identity) {
  if (identity == nullptr || identity->VendorId != VEK_MODULE4_PCI_VENDOR_ID) return 0;
  return vardo_find_device(identity->DeviceId) != nullptr ? VARDO_MAC_TYPE : 0;
}

bool _VekIsProVardoDevice(const uint32_t* header) {
  if (header == nullptr) return false;
  VendorInformation identity = {};
  identity.VendorId = HeaderWord(header, 0x00);
  identity.DeviceId = HeaderWord(header, 0x02);
  identity.SubsystemVendorId = HeaderWord(header, 0x2C);
  identity.SubsystemId = HeaderWord(header, 0x2E);
  return _VekVardoGetMacTypeFromVendorInfo(&identity) != 0;
}

bool _VekVardoSetMacTypeFromPci(AdapterStructure* adapter) {
  VendorInformation identity = {};
  identity.VendorId = adapter->VendorId;
  identity.DeviceId = adapter->DeviceId;
  identity.SubsystemVendorId = adapter->SubsystemVendorId;
  identity.SubsystemId = adapter->SubsystemId;
  identity.RevisionId = adapter->RevisionId;
  adapter->MacType = _VekVardoGetMacTypeFromVendorInfo(&identity);
  return adapter->MacType != 0;
}

uint32_t _VekVardoGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return VARDO_FAMILY;
}

/* ------------------------------------------------------------------------ */
/* The registry's entry points                                              */
/* ------------------------------------------------------------------------ */

namespace {

bool IsVardoImage(const uint8_t* image) {
  return _VekIsProVardoDevice(reinterpret_cast<const uint32_t*>(image));
}

}  // namespace

bool _VekIsSupportedDeviceModule4(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, IsVardoImage);
}

bool _VekIsSupportedDeviceModule4FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsVardoImage);
}

VekStatus _VekGetMacTypeFromPciModule4(DeviceLocation* location, uint64_t* macType) {
  (void)location;
  if (macType == nullptr) return VEK_INVALID_PARAMETER;
  *macType = VARDO_MAC_TYPE;
  return VEK_SUCCESS;
}

VekStatus _VekInitializeAdapterModule4(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule4(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekVardoInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule4(void) { return true; }

uint32_t _VekGetValidityCodeModule4(void) { return VEK_MODULE4_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule4(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule4(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_SUCCESS;
}

bool _VekIsAnvmSupportedByAdapterFamilyModule4(DeviceLocation* location) {
  (void)location;
  return false;
}

VekStatus _VekGetDeviceBrandingStringModule4FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  uint32_t length = 0;
  return _VekDeliverText(
      _VekLookupBrandingString(identity, &length, Global_Module4AdapterLookupTable,
                               VARDO_LOOKUP_ROWS),
      buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule4(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule4(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module4AdapterLookupTable, VARDO_LOOKUP_ROWS);
}
