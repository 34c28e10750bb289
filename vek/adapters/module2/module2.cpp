// Module 2's entry points for the registry, the test which devices belong to
// family Pondo, and the module's branding table.

#include <string.h>

#include "vek/adapters/module2/module2.h"
#include "vek/src/linux/library/os_services.h"

int32_t Global_PondoBlocksHeld = 0;

void* _VekPondoAllocate(uint32_t size, int line) {
  void* block = _VekAllocateMemory(size, PONDO_SOURCE, line);
  if (block != nullptr) ++Global_PondoBlocksHeld;
  return block;
}

void _VekPondoFree(void* block, int line) {
  if (block != nullptr) --Global_PondoBlocksHeld;
  _VekFreeMemory(block, PONDO_SOURCE, line);
}

namespace {
constexpr AdapterLookupEntry PondoBrandRow(const PondoDevice& device, uint16_t subsystemVendor,
                                           uint16_t subsystem, const char* brand) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          device.DeviceId,
          subsystemVendor,
          subsystem,
          VEK_ANY_REVISION,
          0xFF,
          brand,
          device.Label};
}
constexpr AdapterLookupEntry PondoBoardRow(uint16_t deviceId, const PondoBoard& board) {
  return PondoBrandRow(*pondo_find_device(deviceId), VEK_MAKER_PCI_VENDOR_ID, board.Subsystem,
                       board.Brand);
}
constexpr AdapterLookupEntry PondoDeviceRow(const PondoDevice& device) {
  return PondoBrandRow(device, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, device.Brand);
}
}  // namespace

// The branding of the listed devices, by board where the subsystem id tells
// one apart, in neutral texts of the family, its generation and its media;
// the fallback last.
constexpr AdapterLookupEntry Global_Module2AdapterLookupTable[PONDO_LOOKUP_ROWS] = {
#define PONDO_BOARD(name, ...) PondoBoardRow(PONDO_DEV_##name, PondoBoard{__VA_ARGS__}),
#define PONDO_DEVICE(name, id, ...) PondoDeviceRow(PondoDevice{.DeviceId = (id), __VA_ARGS__}),
#include "vek/adapters/module2/pondo_devices.def"
    VEK_FALLBACK_LOOKUP_ROW,
};

bool VekIsPondoDevice(const PCI_DEVICE* header) {
  if (header == nullptr) return false;
  uint16_t vendor = static_cast<uint16_t>(header->ConfigDword[0]);
  uint16_t device = static_cast<uint16_t>(header->ConfigDword[0] >> 16);
  return vendor == VEK_MAKER_PCI_VENDOR_ID && pondo_find_device(device) != nullptr;
}

namespace {

bool IsPondoImage(const uint8_t* image) {
  return VekIsPondoDevice(reinterpret_cast<const PCI_DEVICE*>(image));
}

}  // namespace

bool _VekIsSupportedDeviceModule2(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, IsPondoImage);
}

bool _VekIsSupportedDeviceModule2FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsPondoImage);
}

VekStatus _VekGetMacTypeFromPciModule2(DeviceLocation* location, uint64_t* macType) {
  (void)location;
  if (macType != nullptr) *macType = PONDO_MAC_TYPE;
  return VEK_SUCCESS;
}

VekStatus _VekInitializeAdapterModule2(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule2(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekPondoInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule2(void) { return true; }

uint32_t _VekGetValidityCodeModule2(void) { return VEK_MODULE2_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule2(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule2(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_SUCCESS;
}

bool _VekIsAnvmSupportedByAdapterFamilyModule2(DeviceLocation* location) {
  (void)location;
  return false;
}

VekStatus _VekGetDeviceBrandingStringModule2FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  uint32_t length = 0;
  return _VekDeliverText(
      _VekLookupBrandingString(identity, &length, Global_Module2AdapterLookupTable,
                               PONDO_LOOKUP_ROWS),
      buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule2(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule2(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module2AdapterLookupTable, PONDO_LOOKUP_ROWS);
}
