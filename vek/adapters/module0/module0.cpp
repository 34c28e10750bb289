// Module 0's eleven entry points, as the module registry binds them: which
// devices are the family's, their MacType, the routing of an adapter's
// initialisation, the device information of virtual locations and the
// branding lookup (the rows are in gelda_branding.cpp).

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"

namespace {

// The virtual byte and module word of a location decide for virtual
// functions, whatever their PCI identity.
bool IsVirtualLocation(const DeviceLocation* location) { return location->Virtual == 1; }

bool IsGeldaImage(const uint8_t* image) {
  return VekIsGeldaDevice(reinterpret_cast<const PCI_DEVICE*>(image));
}

uint64_t GeldaMacType(const uint8_t* image) { return _VekGeldaGetMacIdFromPci(image, nullptr); }

// The family's own allocator, which its tests can refuse.
void* AllocateImage(uint32_t size) { return _VekGeldaAllocateMemory(size); }
void ReleaseImage(void* block) { _VekGeldaFreeMemory(block); }
const VekIdentityMemory kGeldaMemory = {AllocateImage, ReleaseImage};

}  // namespace

bool _VekIsSupportedDeviceModule0(DeviceLocation* location) {
  if (location != nullptr && IsVirtualLocation(location)) return location->ModuleNumber == 0;
  return _VekIsSupportedDeviceByIdentity(location, IsGeldaImage, &kGeldaMemory);
}

bool _VekIsSupportedDeviceModule0FromVendorInfo(VendorInformation* identity) {
  return _VekIsSupportedIdentity(identity, IsGeldaImage, &kGeldaMemory);
}

VekStatus _VekGetMacTypeFromPciModule0(DeviceLocation* location, uint64_t* macType) {
  return _VekGetMacTypeByIdentity(location, macType, GeldaMacType, &kGeldaMemory);
}

VekStatus _VekInitializeAdapterModule0(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                       VekAdapterHandle* handle, uint32_t initFlags) {
  if (!_VekIsSupportedDeviceModule0(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  if (_VekGeldaVirtIsVirtualDevice(location)) {
    return _VekGeldaVirtInitializeAdapter(location, deviceInformation, handle, initFlags);
  }
  return _VekGeldaInitializeAdapter(location, deviceInformation, handle, initFlags);
}

bool _VekIsActiveModule0(void) { return true; }

uint32_t _VekGetValidityCodeModule0(void) { return VEK_MODULE0_VALIDITY_CODE; }

VekStatus _VekModuleScanForVirtualDevicesModule0(uint32_t, uint32_t) { return VEK_SUCCESS; }

VekStatus _VekModuleGetDeviceInformationModule0(DeviceLocation location, VEK_DEVICE* device) {
  return _VekGeldaGetVirtualDeviceInformation(location, device);
}

bool _VekIsAnvmSupportedByAdapterFamilyModule0(DeviceLocation*) { return false; }

// The text goes through the library's one delivery rule: cut at size - 1
// and terminated, nothing written into a buffer of size 0, and "not enough
// space" whenever the text and its terminator do not fit.
VekStatus _VekGetDeviceBrandingStringModule0FromVendorInfo(VendorInformation* identity,
                                                           char* buffer, uint32_t* capacityLength) {
  if (identity == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr && *capacityLength != 0) return VEK_INVALID_PARAMETER;
  uint32_t length = 0;
  const char* text = _VekLookupBrandingString(identity, &length, Global_Module0AdapterLookupTable,
                                              Global_Module0AdapterLookupRows);
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus _VekGetDeviceBrandingStringModule0(DeviceLocation* location, char* buffer,
                                             uint32_t* capacityLength) {
  if (!_VekIsSupportedDeviceModule0(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return _VekGetDeviceBrandingStringFromModuleTable(location, buffer, capacityLength,
                                                    Global_Module0AdapterLookupTable,
                                                    Global_Module0AdapterLookupRows);
}
