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

// One row per branded device id, matching any subsystem, and the fallback.
// The adapters' product names are neutral texts of the generation and id.
const AdapterLookupEntry Global_Module3AdapterLookupTable[] = {
    {VEK_MAKER_PCI_VENDOR_ID, 0x10B6, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10B6", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10C6, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10C6", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10C7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10C7", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10C8, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10C8", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10DB, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10DB", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10DD, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10DD", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10E1, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10E1", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10EC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10EC", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10F1, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10F1", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10F4, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 10F4", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1508, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 1508", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x150B, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta01 Network Adapter 150B", "ta01"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10D8, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10D8", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10F7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10F7", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10F8, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10F8", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10F9, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10F9", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10FA, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10FA", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10FB, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10FB", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10FC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 10FC", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1507, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1507", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1514, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1514", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1517, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1517", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x151C, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 151C", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1529, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1529", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x152A, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 152A", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x154A, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 154A", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x154D, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 154D", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x154F, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 154F", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1557, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1557", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1558, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 1558", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x155D, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Network Adapter 155D", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10ED, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Virtual Function 10ED", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x152E, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta02 Virtual Function 152E", "ta02"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1512, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Network Adapter 1512", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1528, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Network Adapter 1528", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x155C, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Network Adapter 155C", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1560, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Network Adapter 1560", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0xF0C2, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Network Adapter F0C2", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1515, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Virtual Function 1515", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1530, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta04 Virtual Function 1530", "ta04"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1562, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Network Adapter 1562", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1563, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Network Adapter 1563", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15D1, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Network Adapter 15D1", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0xF0C6, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Network Adapter F0C6", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15A7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15A7", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15AA, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15AA", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15AB, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15AB", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15AC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15AC", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15AD, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15AD", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15AE, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15AE", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15B0, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter 15B0", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0xF0C7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Network Adapter F0C7", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1306, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 1306", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1307, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 1307", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C2, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C2", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C3, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C3", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C4, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C4", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C6, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C6", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C7", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C8, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15C8", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15CA, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15CA", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15CC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15CC", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15CE, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15CE", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15E4, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15E4", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15E5, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter 15E5", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0xF0C9, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Network Adapter F0C9", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1564, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Virtual Function 1564", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x1565, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta05 Virtual Function 1565", "ta05"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15A8, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Virtual Function 15A8", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15A9, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta08 Virtual Function 15A9", "ta08"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15B4, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Virtual Function 15B4", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x15C5, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo ta09 Virtual Function 15C5", "ta09"},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10D7, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter 10D7", ""},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10DC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter 10DC", ""},
    {VEK_MAKER_PCI_VENDOR_ID, 0x10E6, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter 10E6", ""},
    {VEK_MAKER_PCI_VENDOR_ID, 0x19CC, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter 19CC", ""},
    {VEK_MAKER_PCI_VENDOR_ID, 0x19CD, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter 19CD", ""},
    {VEK_MAKER_PCI_VENDOR_ID, 0xF0C0, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION,
     0xFF, "Tervo Network Adapter F0C0", ""},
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
    case TERVO_MAC_TA06_X:
      return TERVO_MACTYPE_TA06_X;
    case TERVO_MAC_TA06_A:
      return TERVO_MACTYPE_TA06_A;
    case TERVO_MAC_TA02_VF:
    case TERVO_MAC_TA04_VF:
    case TERVO_MAC_TA05_VF:
    case TERVO_MAC_TA06_X_VF:
    case TERVO_MAC_TA06_A_VF:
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
