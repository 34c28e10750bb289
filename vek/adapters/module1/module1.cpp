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

// Kind 0: a discrete controller; 2 to 7: the chipset generation that
// integrates the function.
const SelkaDeviceEntry Global_SelkaTeskLookupTable[SELKA_DEVICE_ROWS] = {
    {VEK_MAKER_PCI_VENDOR_ID, 0x1029, 0}, {VEK_MAKER_PCI_VENDOR_ID, 0x1030, 0},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1059, 0}, {VEK_MAKER_PCI_VENDOR_ID, 0x1209, 0},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1229, 0}, {VEK_MAKER_PCI_VENDOR_ID, 0x2449, 2},
    {VEK_MAKER_PCI_VENDOR_ID, 0x2459, 2}, {VEK_MAKER_PCI_VENDOR_ID, 0x1031, 3},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1032, 3}, {VEK_MAKER_PCI_VENDOR_ID, 0x1033, 3},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1034, 3}, {VEK_MAKER_PCI_VENDOR_ID, 0x1038, 3},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1039, 4}, {VEK_MAKER_PCI_VENDOR_ID, 0x103A, 4},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103B, 4}, {VEK_MAKER_PCI_VENDOR_ID, 0x103C, 4},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103D, 4}, {VEK_MAKER_PCI_VENDOR_ID, 0x103E, 4},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1050, 5}, {VEK_MAKER_PCI_VENDOR_ID, 0x1051, 5},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1052, 5}, {VEK_MAKER_PCI_VENDOR_ID, 0x1053, 5},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1054, 5}, {VEK_MAKER_PCI_VENDOR_ID, 0x1055, 5},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1056, 5}, {VEK_MAKER_PCI_VENDOR_ID, 0x1057, 5},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1064, 6}, {VEK_MAKER_PCI_VENDOR_ID, 0x1065, 6},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1066, 6}, {VEK_MAKER_PCI_VENDOR_ID, 0x1067, 6},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1068, 6}, {VEK_MAKER_PCI_VENDOR_ID, 0x1069, 6},
    {VEK_MAKER_PCI_VENDOR_ID, 0x106A, 6}, {VEK_MAKER_PCI_VENDOR_ID, 0x106B, 6},
    {VEK_MAKER_PCI_VENDOR_ID, 0x27DC, 7}, {VEK_MAKER_PCI_VENDOR_ID, 0x1091, 7},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1092, 7}, {VEK_MAKER_PCI_VENDOR_ID, 0x1093, 7},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1094, 7}, {VEK_MAKER_PCI_VENDOR_ID, 0x1095, 7},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10FE, 7},
};

// The branding of every device id the family's table holds, one row each,
// in neutral texts of the family (its generation and media), and the
// fallback last.
const AdapterLookupEntry Global_Module1AdapterLookupTable[SELKA_LOOKUP_ROWS] = {
    {VEK_MAKER_PCI_VENDOR_ID, 0x1029, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka sk29 10/100 copper adapter (1029)", "sk"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1030, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka sk30 10/100 copper adapter (1030)", "sk"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1059, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka sk59 10/100 copper adapter (1059)", "sk"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1209, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka sk09 10/100 copper adapter (1209)", "sk"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1229, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka sk29 10/100 copper adapter (1229)", "sk"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x2449, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si2 integrated 10/100 copper function (2449)", "si2"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x2459, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si2 integrated 10/100 copper function (2459)", "si2"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1031, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si3 integrated 10/100 copper function (1031)", "si3"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1032, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si3 integrated 10/100 copper function (1032)", "si3"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1033, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si3 integrated 10/100 copper function (1033)", "si3"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1034, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si3 integrated 10/100 copper function (1034)", "si3"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1038, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si3 integrated 10/100 copper function (1038)", "si3"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1039, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (1039)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103A, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (103A)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103B, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (103B)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103C, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (103C)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103D, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (103D)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x103E, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si4 integrated 10/100 copper function (103E)", "si4"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1050, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1050)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1051, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1051)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1052, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1052)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1053, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1053)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1054, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1054)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1055, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1055)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1056, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1056)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1057, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si5 integrated 10/100 copper function (1057)", "si5"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1064, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1064)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1065, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1065)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1066, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1066)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1067, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1067)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1068, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1068)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1069, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (1069)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x106A, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (106A)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x106B, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si6 integrated 10/100 copper function (106B)", "si6"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x27DC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (27DC)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1091, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (1091)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1092, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (1092)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1093, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (1093)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1094, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (1094)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1095, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (1095)", "si7"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10FE, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Selka si7 integrated 10/100 copper function (10FE)", "si7"},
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
  return row->Kind != 0 ? SELKA_MAC_TYPE_INTEGRATED
                        : SELKA_MAC_TYPE_BASE | (header->ConfigDword[2] & 0xFF);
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
