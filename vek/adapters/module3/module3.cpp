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

// The branding table: one row per device id the module recognises, and
// one for each of the few ids of the family that are branded but not
// driven, each matching any subsystem; the fallback last. The texts name
// the family, the generation and the media.
#define TERVO_BRAND(device, text, family)                                          \
  {                                                                                \
    VEK_MAKER_PCI_VENDOR_ID, (device), VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, \
        VEK_ANY_REVISION, 0xFF, (text), (family)                                   \
  }
const AdapterLookupEntry Global_Module3AdapterLookupTable[] = {
    TERVO_BRAND(0x10B6, "Tervo ta01 ten-gigabit backplane adapter", "ta01"),
    TERVO_BRAND(0x10C6, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10C7, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10C8, "Tervo ta01 ten-gigabit copper adapter", "ta01"),
    TERVO_BRAND(0x10DB, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10DD, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10E1, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10EC, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10F1, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x10F4, "Tervo ta01 ten-gigabit fiber adapter", "ta01"),
    TERVO_BRAND(0x1508, "Tervo ta01 ten-gigabit backplane adapter", "ta01"),
    TERVO_BRAND(0x150B, "Tervo ta01 ten-gigabit copper adapter", "ta01"),
    TERVO_BRAND(0x10D8, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x10F7, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x10F8, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x10F9, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x10FA, "Tervo ta02 ten-gigabit copper adapter", "ta02"),
    TERVO_BRAND(0x10FB, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x10FC, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x1507, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x1514, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x1517, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x151C, "Tervo ta02 ten-gigabit copper adapter", "ta02"),
    TERVO_BRAND(0x1529, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x152A, "Tervo ta02 ten-gigabit backplane adapter", "ta02"),
    TERVO_BRAND(0x154A, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x154D, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x154F, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x1557, "Tervo ta02 ten-gigabit fiber adapter", "ta02"),
    TERVO_BRAND(0x1558, "Tervo ta02 ten-gigabit QSFP fiber adapter", "ta02"),
    TERVO_BRAND(0x155D, "Tervo ta02 ten-gigabit fiber bypass adapter", "ta02"),
    TERVO_BRAND(0xF0C4, "Tervo ta02 ten-gigabit fiber fixed-link adapter", "ta02"),
    TERVO_BRAND(0x10ED, "Tervo ta02 virtual function", "ta02"),
    TERVO_BRAND(0x152E, "Tervo ta02 virtual function", "ta02"),
    TERVO_BRAND(0x1512, "Tervo ta04 ten-gigabit copper adapter", "ta04"),
    TERVO_BRAND(0x1528, "Tervo ta04 ten-gigabit copper adapter", "ta04"),
    TERVO_BRAND(0x155C, "Tervo ta04 ten-gigabit copper bypass adapter", "ta04"),
    TERVO_BRAND(0x1560, "Tervo ta04 ten-gigabit copper adapter", "ta04"),
    TERVO_BRAND(0xF0C2, "Tervo ta04 ten-gigabit copper fixed-link adapter", "ta04"),
    TERVO_BRAND(0x1515, "Tervo ta04 virtual function", "ta04"),
    TERVO_BRAND(0x1530, "Tervo ta04 virtual function", "ta04"),
    TERVO_BRAND(0x1562, "Tervo ta05 ten-gigabit copper adapter", "ta05"),
    TERVO_BRAND(0x1563, "Tervo ta05 ten-gigabit copper adapter", "ta05"),
    TERVO_BRAND(0x15D1, "Tervo ta05 ten-gigabit copper adapter", "ta05"),
    TERVO_BRAND(0xF0C6, "Tervo ta05 ten-gigabit copper fixed-link adapter", "ta05"),
    TERVO_BRAND(0x15A7, "Tervo ta08 ten-gigabit backplane adapter", "ta08"),
    TERVO_BRAND(0x15AA, "Tervo ta08 ten-gigabit backplane adapter", "ta08"),
    TERVO_BRAND(0x15AB, "Tervo ta08 ten-gigabit backplane adapter", "ta08"),
    TERVO_BRAND(0x15AC, "Tervo ta08 ten-gigabit fiber adapter", "ta08"),
    TERVO_BRAND(0x15AD, "Tervo ta08 ten-gigabit copper adapter", "ta08"),
    TERVO_BRAND(0x15AE, "Tervo ta08 gigabit copper adapter", "ta08"),
    TERVO_BRAND(0x15B0, "Tervo ta08 ten-gigabit backplane adapter", "ta08"),
    TERVO_BRAND(0xF0C7, "Tervo ta08 ten-gigabit fixed-link adapter", "ta08"),
    TERVO_BRAND(0x1306, "Tervo ta09 ten-gigabit adapter", "ta09"),
    TERVO_BRAND(0x1307, "Tervo ta09 ten-gigabit adapter", "ta09"),
    TERVO_BRAND(0x15C2, "Tervo ta09 ten-gigabit backplane adapter", "ta09"),
    TERVO_BRAND(0x15C3, "Tervo ta09 ten-gigabit backplane adapter", "ta09"),
    TERVO_BRAND(0x15C4, "Tervo ta09 ten-gigabit fiber adapter", "ta09"),
    TERVO_BRAND(0x15C6, "Tervo ta09 gigabit backplane adapter", "ta09"),
    TERVO_BRAND(0x15C7, "Tervo ta09 gigabit backplane adapter", "ta09"),
    TERVO_BRAND(0x15C8, "Tervo ta09 ten-gigabit copper adapter", "ta09"),
    TERVO_BRAND(0x15CA, "Tervo ta09 ten-gigabit fiber adapter", "ta09"),
    TERVO_BRAND(0x15CC, "Tervo ta09 ten-gigabit fiber adapter", "ta09"),
    TERVO_BRAND(0x15CE, "Tervo ta09 ten-gigabit fiber adapter", "ta09"),
    TERVO_BRAND(0x15E4, "Tervo ta09 gigabit copper adapter", "ta09"),
    TERVO_BRAND(0x15E5, "Tervo ta09 gigabit copper adapter", "ta09"),
    TERVO_BRAND(0xF0C9, "Tervo ta09 ten-gigabit fixed-link adapter", "ta09"),
    TERVO_BRAND(0x1564, "Tervo ta05 virtual function", "ta05"),
    TERVO_BRAND(0x1565, "Tervo ta05 virtual function", "ta05"),
    TERVO_BRAND(0x15A8, "Tervo ta08 virtual function", "ta08"),
    TERVO_BRAND(0x15A9, "Tervo ta08 virtual function", "ta08"),
    TERVO_BRAND(0x15B4, "Tervo ta09 virtual function", "ta09"),
    TERVO_BRAND(0x15C5, "Tervo ta09 virtual function", "ta09"),
    TERVO_BRAND(0x10D7, "Tervo ten-gigabit adapter", ""),
    TERVO_BRAND(0x10DC, "Tervo ten-gigabit adapter", ""),
    TERVO_BRAND(0x10E6, "Tervo ten-gigabit adapter", ""),
    TERVO_BRAND(0x19CC, "Tervo ten-gigabit adapter", ""),
    TERVO_BRAND(0x19CD, "Tervo ten-gigabit adapter", ""),
    TERVO_BRAND(0xF0C0, "Tervo ten-gigabit adapter", ""),
    {0xFFFF, 0xFFFF, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION, 0xFF,
     VEK_UNKNOWN_DEVICE_TEXT, ""},
};
#undef TERVO_BRAND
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
  return device.DeviceId == 0x1306 || device.DeviceId == 0x1307;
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
