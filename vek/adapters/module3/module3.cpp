// Module 3's entry points for the registry, the decision which devices
// belong to family Tervo and which MacType an adapter gets, and the
// module's branding table.

#include <string.h>

#include "vek/adapters/module3/module3.h"

int32_t Global_TervoBlocksHeld = 0;

void* _VekTervoAllocate(uint32_t size, int line) {
  void* block = _VekAllocateMemory(size, TERVO_SOURCE, line);
  if (block != nullptr) ++Global_TervoBlocksHeld;
  return block;
}

void _VekTervoFree(void* block, int line) {
  if (block != nullptr) --Global_TervoBlocksHeld;
  _VekFreeMemory(block, TERVO_SOURCE, line);
}

// The branding table, made from the device list: one row per device id the
// module recognises, and one for each of the few ids of the family that are
// branded but not driven, each matching any subsystem; the fallback last.
// The texts name the family, the generation and the media.
namespace {
constexpr AdapterLookupEntry TervoBrandRow(const TervoDevice& row) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          row.DeviceId,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_REVISION,
          0xFF,
          row.Brand,
          row.Family};
}
}  // namespace

const AdapterLookupEntry Global_Module3AdapterLookupTable[] = {
#define TERVO_DEVICE(name, id, ...) TervoBrandRow(TervoDevice{.DeviceId = (id), __VA_ARGS__}),
#include "vek/adapters/module3/shared/tervo_devices.def"
    {0xFFFF, 0xFFFF, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION, 0xFF,
     VEK_UNKNOWN_DEVICE_TEXT, ""},
};
static const uint32_t kLookupRows =
    sizeof(Global_Module3AdapterLookupTable) / sizeof(Global_Module3AdapterLookupTable[0]);

/* ------------------------------------------------------------------------ */
/* MAC type                                                                 */
/* ------------------------------------------------------------------------ */

namespace {

uint16_t Word(const uint8_t* header, uint32_t offset) {
  return static_cast<uint16_t>(header[offset] | header[offset + 1] << 8);
}

}  // namespace

uint64_t _VekTervoGetMacTypeFromSharedCode(TervoHw* hw) {
  VekMaskedDebugPrint(0x10000, "Entering _VekTervoGetMacTypeFromSharedCode\n");
  hw->mac.type = TERVO_MAC_UNKNOWN;
  if (hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) return 0;
  (void)tervo_set_mac_type(hw);
  switch (hw->mac.type) {
    case TERVO_MAC_TA01:
      return TERVO_MACTYPE_TA01;
    case TERVO_MAC_TA02:
      return TERVO_MACTYPE_TA02;
    case TERVO_MAC_TA04:
      return TERVO_MACTYPE_TA04;
    case TERVO_MAC_TA05:
      return TERVO_MACTYPE_TA05;
    case TERVO_MAC_TA06:
      return TERVO_MACTYPE_TA06;
    case TERVO_MAC_TA07:
      return TERVO_MACTYPE_TA07;
    case TERVO_MAC_TA02_VF:
    case TERVO_MAC_TA04_VF:
    case TERVO_MAC_TA05_VF:
    case TERVO_MAC_TA06_VF:
    case TERVO_MAC_TA07_VF:
      return TERVO_MACTYPE_VF;
    default:
      return 0;
  }
}

uint64_t _VekTervoGetMacTypeFromPci(const uint8_t* header) {
  VekMaskedDebugPrint(0x10000, "Entering _VekTervoGetMacTypeFromPci\n");
  TervoHw* hw = static_cast<TervoHw*>(TERVO_ALLOCATE(sizeof(TervoHw)));
  if (hw == nullptr) return 0;
  hw->mac.type = TERVO_MAC_UNKNOWN;
  hw->device_id = Word(header, 2);
  hw->revision_id = header[8];
  hw->vendor_id = Word(header, 0);
  hw->subsystem_device_id = Word(header, 0x2E);
  hw->subsystem_vendor_id = Word(header, 0x2C);
  uint64_t macType = _VekTervoGetMacTypeFromSharedCode(hw);
  TERVO_FREE(hw);
  return macType;
}

bool _VekIsProTervoDevice(const uint8_t* header) { return _VekTervoGetMacTypeFromPci(header) != 0; }

bool _VekTervoSetMacTypeFromPci(AdapterStructure* adapter) {
  TervoHw* hw = static_cast<TervoHw*>(TERVO_ALLOCATE(sizeof(TervoHw)));
  if (hw == nullptr) {
    VekMaskedDebugPrint(0x200000, "tervo_hw mem allocation failed!");
    return false;
  }
  hw->vendor_id = adapter->VendorId;
  hw->device_id = adapter->DeviceId;
  hw->subsystem_vendor_id = adapter->SubsystemVendorId;
  hw->subsystem_device_id = adapter->SubsystemId;
  hw->revision_id = adapter->RevisionId;
  adapter->MacType = _VekTervoGetMacTypeFromSharedCode(hw);
  TERVO_FREE(hw);
  return adapter->MacType != 0;
}

/* ------------------------------------------------------------------------ */
/* Entry points                                                             */
/* ------------------------------------------------------------------------ */

bool _VekIsSupportedDeviceModule3(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, _VekIsProTervoDevice);
}

bool _VekIsSupportedDeviceModule3FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, _VekIsProTervoDevice);
}

VekStatus _VekGetMacTypeFromPciModule3(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, _VekTervoGetMacTypeFromPci);
}

VekStatus _VekInitializeAdapterModule3(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule3(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  if (_VekTervoVirtIsVirtualDevice(location))
    return _VekTervoVirtInitializeAdapter(location, deviceInformation, handle, initFlags);
  return _VekTervoInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule3(void) { return true; }

uint32_t _VekGetValidityCodeModule3(void) { return VEK_MODULE3_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule3(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule3(DeviceLocation location, VEK_DEVICE* device) {
  return _VekTervoGetVirtualDeviceInformation(location, device);
}

bool _VekIsAnvmSupportedByAdapterFamilyModule3(DeviceLocation* location) {
  if (location == nullptr) return false;
  VEK_DEVICE device;
  memset(&device, 0, sizeof(device));
  if (VekGetDeviceInformation(*location, &device) != VEK_SUCCESS) return false;
  return tervo_device_has(device.DeviceId, TERVO_QUIRK_ANVM);
}

VekStatus _VekGetDeviceBrandingStringModule3FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  if (identity == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t length = 0;
  const char* text =
      _VekLookupBrandingString(identity, &length, Global_Module3AdapterLookupTable, kLookupRows);
  // A buffer that holds the text but not its terminator gets the text cut by
  // its last character: it is told so, as by every text the library hands out.
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule3(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule3(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(location, buffer, capacityLength,
                                                    Global_Module3AdapterLookupTable, kLookupRows);
}
