// Module 1's entry points for the registry, the family's device table, the
// test which devices are Selka controllers, and the branding table.

#include <string.h>

#include "vek/adapters/module1/module1.h"
#include "vek/src/linux/library/os_services.h"

int32_t Global_SelkaBlocksHeld = 0;

void* _VekSelkaAllocate(uint32_t size, int line) {
  void* block = _VekAllocateMemory(size, SELKA_SOURCE, line);
  if (block != nullptr) ++Global_SelkaBlocksHeld;
  return block;
}

void _VekSelkaFree(void* block, int line) {
  if (block != nullptr) --Global_SelkaBlocksHeld;
  _VekFreeMemory(block, SELKA_SOURCE, line);
}

// The device table, the branding table and the quirk flags, all from the
// device list.
const SelkaDeviceEntry Global_SelkaTeskLookupTable[SELKA_DEVICE_ROWS] = {
#define SELKA_DEVICE(name, id, ...) \
  {VEK_MAKER_PCI_VENDOR_ID, (id), static_cast<uint32_t>(SelkaDevice{__VA_ARGS__}.Generation)},
#include "vek/adapters/module1/selka_devices.def"
};

namespace {
constexpr AdapterLookupEntry SelkaBrandRow(const SelkaDevice& row) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          row.DeviceId,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_REVISION,
          0xFF,
          row.Brand,
          SelkaGenerationLabel(row.Generation)};
}
}  // namespace

// The branding of every listed id, one row each, in neutral texts of the
// family (its generation and media), and the fallback last.
const AdapterLookupEntry Global_Module1AdapterLookupTable[SELKA_LOOKUP_ROWS] = {
#define SELKA_DEVICE(name, id, ...) SelkaBrandRow(SelkaDevice{.DeviceId = (id), __VA_ARGS__}),
#include "vek/adapters/module1/selka_devices.def"
    VEK_FALLBACK_LOOKUP_ROW,
};

const SelkaDeviceEntry* _VekSelkaLookupDeviceIdInfo(uint16_t deviceId) {
  for (const SelkaDeviceEntry& row : Global_SelkaTeskLookupTable) {
    if (row.DeviceId == deviceId) return &row;
  }
  return nullptr;
}

bool VekIsSelkaDevice(const PCI_DEVICE* header) {
  if (header == nullptr) return false;
  uint16_t vendor = static_cast<uint16_t>(header->ConfigDword[0]);
  uint16_t device = static_cast<uint16_t>(header->ConfigDword[0] >> 16);
  return vendor == VEK_MAKER_PCI_VENDOR_ID && _VekSelkaLookupDeviceIdInfo(device) != nullptr;
}

uint32_t _VekSelkaDeviceQuirks(uint16_t deviceId) {
  const SelkaDeviceEntry* row = _VekSelkaLookupDeviceIdInfo(deviceId);
  return row == nullptr ? 0 : Global_SelkaDevices[row - Global_SelkaTeskLookupTable].Quirks;
}

namespace {

bool IsSelkaImage(const uint8_t* image) {
  return VekIsSelkaDevice(reinterpret_cast<const PCI_DEVICE*>(image));
}

// Integrated functions share one type; a discrete controller's carries its
// revision.
uint64_t SelkaMacType(const uint8_t* image) {
  const PCI_DEVICE* header = reinterpret_cast<const PCI_DEVICE*>(image);
  const SelkaDeviceEntry* row =
      _VekSelkaLookupDeviceIdInfo(static_cast<uint16_t>(header->ConfigDword[0] >> 16));
  if (row == nullptr) return 0;
  return SelkaIsIntegrated(*row) ? SELKA_MAC_TYPE_SI
                                 : SELKA_MAC_TYPE_SK | (header->ConfigDword[2] & 0xFF);
}

}  // namespace

bool _VekIsSupportedDeviceModule1(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, IsSelkaImage);
}

bool _VekIsSupportedDeviceModule1FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsSelkaImage);
}

VekStatus _VekGetMacTypeFromPciModule1(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, SelkaMacType);
}

VekStatus _VekInitializeAdapterModule1(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule1(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekSelkaInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule1(void) { return true; }

uint32_t _VekGetValidityCodeModule1(void) { return VEK_MODULE1_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule1(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule1(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_SUCCESS;
}

bool _VekIsAnvmSupportedByAdapterFamilyModule1(DeviceLocation* location) {
  (void)location;
  return false;
}

VekStatus _VekGetDeviceBrandingStringModule1FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  uint32_t length = 0;
  return _VekDeliverText(
      _VekLookupBrandingString(identity, &length, Global_Module1AdapterLookupTable,
                               SELKA_LOOKUP_ROWS),
      buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule1(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule1(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module1AdapterLookupTable, SELKA_LOOKUP_ROWS);
}
