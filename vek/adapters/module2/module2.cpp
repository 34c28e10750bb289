// Module 2's entry points for the registry, the test which devices belong to
// family Pondo, and the module's branding table.

#include <string.h>

#include "vek/adapters/module2/module2.h"
#include "vek/src/adapter/module_registry.h"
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

// The product names are neutral texts of the family and its optics; the
// last row is the fallback every table ends with.
const AdapterLookupEntry Global_Module2AdapterLookupTable[VEK_MODULE2_LOOKUP_ROWS] = {
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd17 10 Gigabit Long Reach Server Adapter", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd17 10 Gigabit Long Reach Desktop Adapter", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1048, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd17 10 Gigabit Network Adapter", "pd17"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x109E, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd1e 10 Gigabit Copper Server Adapter", "pd1e"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x109E, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd1e 10 Gigabit Network Adapter", "pd1e"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd16 10 Gigabit Short Reach Server Adapter", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd16 10 Gigabit Short Reach Desktop Adapter", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1A48, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd16 10 Gigabit Network Adapter", "pd16"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_MAKER_PCI_VENDOR_ID, 0xA01F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd12 10 Gigabit Extended Reach Server Adapter", "pd12"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_MAKER_PCI_VENDOR_ID, 0xA11F, VEK_ANY_REVISION, 0xFF,
     "Pondo pd12 10 Gigabit Extended Reach Desktop Adapter", "pd12"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1B48, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Pondo pd12 10 Gigabit Network Adapter", "pd12"},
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

// The device's first 16 configuration dwords: from its device record for a
// location of the library's own, else read from configuration space.
VekStatus ReadHeader(DeviceLocation* location, PCI_DEVICE* header) {
  if (VekIsDeviceLocationAVekDeviceLocation(location)) {
    VEK_DEVICE device = {};
    VekStatus status = VekGetDeviceInformation(*location, &device);
    if (status != VEK_SUCCESS) return status;
    return VekGetPciDeviceFromVekDevice(&device, header);
  }
  return VekGetPciDeviceInformation(*location, header->ConfigDword, VEK_PCI_HEADER_DWORDS);
}

// Working memory of the header tests: a failed allocation answers "not
// supported".
PCI_DEVICE* AllocateHeader(uint32_t bytes) {
  return static_cast<PCI_DEVICE*>(_VekPondoAllocate(bytes, __LINE__));
}

}  // namespace

bool _VekIsSupportedDeviceModule2(DeviceLocation* location) {
  if (location == nullptr) return false;
  PCI_DEVICE* header = AllocateHeader(sizeof(PCI_DEVICE));
  if (header == nullptr) return false;
  bool supported = ReadHeader(location, header) == VEK_SUCCESS && VekIsPondoDevice(header);
  _VekPondoFree(header, __LINE__);
  return supported;
}

bool _VekIsSupportedDeviceModule2FromVendorInfo(VendorInformation* identity) {
  if (identity == nullptr) return false;
  // A 256-byte header holding only the identity.
  const uint32_t imageBytes = 256;
  PCI_DEVICE* header = AllocateHeader(imageBytes);
  if (header == nullptr) return false;
  header->ConfigDword[0] =
      static_cast<uint32_t>(identity->VendorId) | static_cast<uint32_t>(identity->DeviceId) << 16;
  header->ConfigDword[2] = identity->RevisionId;
  header->ConfigDword[11] = static_cast<uint32_t>(identity->SubsystemVendorId) |
                            static_cast<uint32_t>(identity->SubsystemId) << 16;
  bool supported = VekIsPondoDevice(header);
  _VekPondoFree(header, __LINE__);
  return supported;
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
