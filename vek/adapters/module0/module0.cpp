// Module 0's eleven entry points, as the module registry binds them: which
// devices are the family's, their MacType, the routing of an adapter's
// initialisation, the device information of virtual locations and the
// branding lookup (the rows are in gelda_branding.cpp).

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"

namespace {

constexpr uint32_t kIdentityBytes = 256;

// The virtual byte and module word of a location decide for virtual
// functions, whatever their PCI identity.
bool IsVirtualLocation(const DeviceLocation* location) { return location->Virtual == 1; }

void FillImageFromVendorInfo(uint8_t* image, const VendorInformation* info) {
  memcpy(image + 0, &info->VendorId, 2);
  memcpy(image + 2, &info->DeviceId, 2);
  image[8] = info->RevisionId;
  memcpy(image + 0x2C, &info->SubsystemVendorId, 2);
  memcpy(image + 0x2E, &info->SubsystemId, 2);
}

}  // namespace

bool _VekIsSupportedDeviceModule0(DeviceLocation* location) {
  if (location == nullptr) return false;
  VEK_DEVICE* device = static_cast<VEK_DEVICE*>(_VekGeldaAllocateMemory(sizeof(VEK_DEVICE)));
  uint8_t* image = static_cast<uint8_t*>(_VekGeldaAllocateMemory(kIdentityBytes));
  bool supported = false;
  if (device != nullptr && image != nullptr) {
    bool decided = false;
    if (VekIsDeviceLocationAVekDeviceLocation(location)) {
      if (IsVirtualLocation(location)) {
        supported = location->ModuleNumber == 0;
        decided = true;
      } else if (VekGetDeviceInformation(*location, device) == VEK_SUCCESS) {
        VekGetPciDeviceFromVekDevice(device, reinterpret_cast<PCI_DEVICE*>(image));
      }
    } else {
      VekGetPciDeviceInformation(*location, reinterpret_cast<uint32_t*>(image),
                                 VEK_PCI_HEADER_DWORDS);
      if (IsVirtualLocation(location)) {
        supported = location->ModuleNumber == 0;
        decided = true;
      }
    }
    if (!decided) supported = VekIsGeldaDevice(reinterpret_cast<const PCI_DEVICE*>(image));
  }
  _VekGeldaFreeMemory(image);
  _VekGeldaFreeMemory(device);
  return supported;
}

bool _VekIsSupportedDeviceModule0FromVendorInfo(VendorInformation* identity) {
  if (identity == nullptr) return false;
  uint8_t* image = static_cast<uint8_t*>(_VekGeldaAllocateMemory(kIdentityBytes));
  if (image == nullptr) return false;
  FillImageFromVendorInfo(image, identity);
  bool supported = VekIsGeldaDevice(reinterpret_cast<const PCI_DEVICE*>(image));
  _VekGeldaFreeMemory(image);
  return supported;
}

VekStatus _VekGetMacTypeFromPciModule0(DeviceLocation* location, uint64_t* macType) {
  if (location == nullptr || macType == nullptr) return VEK_INVALID_PARAMETER;
  *macType = 0;
  uint8_t* image = static_cast<uint8_t*>(_VekGeldaAllocateMemory(kIdentityBytes));
  if (image == nullptr) return VEK_INVALID_PCI_SLOT;
  VekStatus status = VekGetPciDeviceInformation(*location, reinterpret_cast<uint32_t*>(image),
                                                VEK_PCI_HEADER_DWORDS);
  if (status == VEK_SUCCESS) *macType = _VekGeldaGetMacIdFromPci(image, nullptr);
  _VekGeldaFreeMemory(image);
  return status;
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
