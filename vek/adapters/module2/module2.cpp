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

// The branding of the four devices, by board where the subsystem id tells
// one apart, in neutral texts of the family, its generation and its media;
// the fallback last.
const AdapterLookupEntry Global_Module2AdapterLookupTable[VEK_MODULE2_LOOKUP_ROWS] = {
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd17 10 gigabit long-reach fibre adapter (board A01F)", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd17 10 gigabit long-reach fibre adapter (board A11F)", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd17 10 gigabit long-reach fibre adapter", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x109E, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd1e 10 gigabit copper adapter (board A01F)", "pd1e"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x109E, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd1e 10 gigabit copper adapter", "pd1e"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd16 10 gigabit short-reach fibre adapter (board A01F)", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd16 10 gigabit short-reach fibre adapter (board A11F)", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd16 10 gigabit short-reach fibre adapter", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd12 10 gigabit extended-reach fibre adapter (board A01F)", "pd12"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd12 10 gigabit extended-reach fibre adapter (board A11F)", "pd12"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd12 10 gigabit extended-reach fibre adapter", "pd12"},
    VEK_FALLBACK_LOOKUP_ROW,
};

bool VekIsPondoDevice(const PCI_DEVICE* header) {
  if (header == nullptr) return false;
  uint16_t vendor = static_cast<uint16_t>(header->ConfigDword[0]);
  uint16_t device = static_cast<uint16_t>(header->ConfigDword[0] >> 16);
  if (vendor != VEK_MAKER_PCI_VENDOR_ID) return false;
  return device == PONDO_DEVICE_1048 || device == PONDO_DEVICE_109E ||
         device == PONDO_DEVICE_1A48 || device == PONDO_DEVICE_1B48;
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
                               VEK_MODULE2_LOOKUP_ROWS),
      buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule2(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule2(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, capacityLength, Global_Module2AdapterLookupTable, VEK_MODULE2_LOOKUP_ROWS);
}
