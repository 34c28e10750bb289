// Module 5's entry points in the module registry and the rule that turns a
// PCI identity into its MacType: the hardware code's MAC type 1 (first
// generation) and 3 (second generation) are this module's devices.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kHeaderImageSize = 256;

uint16_t HeaderWord(const uint8_t* header, uint32_t at) {
  return static_cast<uint16_t>(header[at] | header[at + 1] << 8);
}

}  // namespace

uint32_t _VekQuarnGetMacTypeFromPci(const uint8_t* header) {
  QuarnHw* hw = static_cast<QuarnHw*>(QUARN_ALLOCATE(sizeof(QuarnHw)));
  if (hw == nullptr) return 0;
  hw->vendor_id = HeaderWord(header, 0);
  hw->device_id = HeaderWord(header, 2);
  hw->subsystem_vendor_id = HeaderWord(header, 44);
  hw->subsystem_device_id = HeaderWord(header, 46);
  hw->revision_id = header[8];
  uint32_t macType = 0;
  if (quarn_set_mac_type(hw) == QUARN_SUCCESS) {
    switch (hw->mac_type) {
      case QUARN_MAC_QA01:
        macType = QUARN_MACTYPE_QA01;
        break;
      case QUARN_MAC_QA01_VF:
        macType = QUARN_MACTYPE_QA01_VF;
        break;
      case QUARN_MAC_QA04:
        macType = QUARN_MACTYPE_QA04;
        break;
      default:
        break;
    }
  }
  QUARN_FREE(hw);
  return macType;
}

uint8_t _VekIsProQuarnDevice(const uint8_t* header) {
  return _VekQuarnGetMacTypeFromPci(header) != 0 ? 1 : 0;
}

uint8_t _VekQuarnSetMacTypeFromPci(AdapterStructure* adapter) {
  uint8_t header[kHeaderImageSize] = {};
  memcpy(&header[0], &adapter->VendorId, 2);
  memcpy(&header[2], &adapter->DeviceId, 2);
  header[8] = adapter->RevisionId;
  memcpy(&header[44], &adapter->SubsystemVendorId, 2);
  memcpy(&header[46], &adapter->SubsystemId, 2);
  adapter->MacType = _VekQuarnGetMacTypeFromPci(header);
  return adapter->MacType != 0 ? 1 : 0;
}

/* ------------------------------------------------------------------------ */
/* The eleven entry points                                                  */
/* ------------------------------------------------------------------------ */

namespace {

bool IsQuarnImage(const uint8_t* image) { return _VekIsProQuarnDevice(image) != 0; }

uint64_t QuarnMacType(const uint8_t* image) { return _VekQuarnGetMacTypeFromPci(image); }

}  // namespace

bool _VekIsSupportedDeviceModule5(DeviceLocation* location) {
  return _VekIsSupportedDeviceByIdentity(location, IsQuarnImage);
}

bool _VekIsSupportedDeviceModule5FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsQuarnImage);
}

VekStatus _VekGetMacTypeFromPciModule5(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, QuarnMacType);
}

VekStatus _VekInitializeAdapterModule5(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule5(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekQuarnInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule5(void) { return true; }

uint32_t _VekGetValidityCodeModule5(void) { return VEK_MODULE5_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule5(uint32_t first, uint32_t second) {
  (void)first;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetDeviceInformationModule5(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_SUCCESS;
}

bool _VekIsAnvmSupportedByAdapterFamilyModule5(DeviceLocation* location) {
  if (location == nullptr) return false;
  VEK_DEVICE device = {};
  if (VekGetDeviceInformation(*location, &device) != VEK_SUCCESS) return false;
  return QuarnHasQuirk(device.DeviceId, kQuarnAnvm);
}

VekStatus _VekGetDeviceBrandingStringModule5FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* size) {
  uint32_t length = 0;
  const char* text = _VekLookupBrandingString(identity, &length, Global_Module5AdapterLookupTable,
                                              Global_Module5AdapterLookupRows);
  return _VekDeliverText(text, buffer, size);
}

VekStatus _VekGetDeviceBrandingStringModule5(DeviceLocation* location, char* buffer,
                                             uint32_t* size) {
  if (!_VekIsSupportedDeviceModule5(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(
      location, buffer, size, Global_Module5AdapterLookupTable, Global_Module5AdapterLookupRows);
}
