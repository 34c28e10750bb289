// The module registry: the one place that knows the ten adapter modules. It
// reaches them by number through its fixed table, asks them in module order
// which one drives a device, and lets a module initialise an adapter only
// when the module carries the validity code the registry expects of it.

#include "vek/src/adapter/module_registry.h"

const uint32_t ModuleValidityCodes[VEK_MODULE_COUNT] = {
    VEK_MODULE0_VALIDITY_CODE, VEK_MODULE1_VALIDITY_CODE, VEK_MODULE2_VALIDITY_CODE,
    VEK_MODULE3_VALIDITY_CODE, VEK_MODULE4_VALIDITY_CODE, VEK_MODULE5_VALIDITY_CODE,
    VEK_MODULE6_VALIDITY_CODE, VEK_MODULE7_VALIDITY_CODE, VEK_MODULE8_VALIDITY_CODE,
    VEK_MODULE9_VALIDITY_CODE,
};

#define VEK_MODULE_ENTRIES(N)                                                                      \
  {                                                                                                \
    _VekIsSupportedDeviceModule##N, _VekIsSupportedDeviceModule##N##FromVendorInfo,                \
        _VekGetMacTypeFromPciModule##N, _VekInitializeAdapterModule##N, _VekIsActiveModule##N,     \
        _VekGetValidityCodeModule##N, _VekModuleScanForVirtualDevicesModule##N,                    \
        _VekModuleGetDeviceInformationModule##N, _VekIsAnvmSupportedByAdapterFamilyModule##N,      \
        _VekGetDeviceBrandingStringModule##N##FromVendorInfo, _VekGetDeviceBrandingStringModule##N \
  }

const ModuleInterface Global_ModuleEntries[VEK_MODULE_COUNT] = {
    VEK_MODULE_ENTRIES(0), VEK_MODULE_ENTRIES(1), VEK_MODULE_ENTRIES(2), VEK_MODULE_ENTRIES(3),
    VEK_MODULE_ENTRIES(4), VEK_MODULE_ENTRIES(5), VEK_MODULE_ENTRIES(6), VEK_MODULE_ENTRIES(7),
    VEK_MODULE_ENTRIES(8), VEK_MODULE_ENTRIES(9),
};

namespace {

// Stand-ins that tests put in place of a module number.
const ModuleInterface* Global_ModuleReplacements[VEK_MODULE_COUNT];

// The order of the search for a family that keeps alternate NVM structures.
const uint32_t kAnvmOrder[VEK_MODULE_COUNT] = {5, 3, 2, 1, 4, 0, 6, 7, 8, 9};

}  // namespace

const ModuleInterface* _VekGetModuleEntries(uint32_t module) {
  if (module >= VEK_MODULE_COUNT) return nullptr;
  if (Global_ModuleReplacements[module] != nullptr) return Global_ModuleReplacements[module];
  return &Global_ModuleEntries[module];
}

VekStatus _VekReplaceModuleEntries(uint32_t module, const ModuleInterface* entries) {
  if (module >= VEK_MODULE_COUNT) return VEK_INVALID_PARAMETER;
  Global_ModuleReplacements[module] = entries;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Per-module forwarders                                                    */
/* ------------------------------------------------------------------------ */

bool VekModuleIsSupportedDevice(DeviceLocation* location, uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  return entries != nullptr && entries->IsSupportedDevice(location);
}

bool VekModuleIsSupportedDeviceFromVendorInfo(VendorInformation* identity, uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  return identity != nullptr && entries != nullptr &&
         entries->IsSupportedDeviceFromVendorInfo(identity);
}

uint32_t VekModuleGetValidityCode(uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  return entries != nullptr ? entries->GetValidityCode() : 0;
}

bool VekModuleIsActive(uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  return entries != nullptr && entries->IsActive();
}

VekStatus VekModuleGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                         uint32_t* capacityLength,
                                                         uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  if (entries == nullptr) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return entries->GetDeviceBrandingStringFromVendorInfo(identity, buffer, capacityLength);
}

VekStatus VekModuleGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                           uint32_t* capacityLength, uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  if (entries == nullptr) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  return entries->GetDeviceBrandingString(location, buffer, capacityLength);
}

VekStatus VekModuleInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                     VekAdapterHandle* handle, uint32_t initFlags,
                                     uint32_t module) {
  const ModuleInterface* entries = _VekGetModuleEntries(module);
  if (entries == nullptr) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  if (entries->GetValidityCode() != ModuleValidityCodes[module]) {
    return VEK_MODULE_NO_VALIDITY_SIGNATURE;
  }
  return entries->InitializeAdapter(location, deviceInformation, handle, initFlags);
}

/* ------------------------------------------------------------------------ */
/* Searches                                                                 */
/* ------------------------------------------------------------------------ */

bool VekDoesAnyModuleSupportDevice(DeviceLocation* location, uint32_t* module) {
  for (uint32_t n = 0; n < VEK_MODULE_COUNT; ++n) {
    if (!VekModuleIsSupportedDevice(location, n)) continue;
    if (module != nullptr) *module = n;
    return true;
  }
  return false;
}

bool VekDoesAnyModuleSupportDeviceFromVendorInfo(VendorInformation* identity, uint32_t* module) {
  for (uint32_t n = 0; n < VEK_MODULE_COUNT; ++n) {
    if (!VekModuleIsSupportedDeviceFromVendorInfo(identity, n)) continue;
    if (module != nullptr) *module = n;
    return true;
  }
  return false;
}

bool VekIsAdaptersModuleValid(DeviceLocation* location) {
  for (uint32_t n = 0; n < VEK_MODULE_COUNT; ++n) {
    if (VekModuleIsSupportedDevice(location, n) &&
        VekModuleGetValidityCode(n) == ModuleValidityCodes[n]) {
      return true;
    }
  }
  return false;
}

uint64_t VekModuleGetMacTypeFromPci(DeviceLocation* location) {
  uint32_t module = 0;
  if (!VekDoesAnyModuleSupportDevice(location, &module)) return 0;
  uint64_t macType = 0;
  if (_VekGetModuleEntries(module)->GetMacTypeFromPci(location, &macType) != VEK_SUCCESS) return 0;
  return macType;
}

VekStatus VekModuleGetDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
  uint32_t module = 0;
  if (!VekDoesAnyModuleSupportDevice(&location, &module)) {
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }
  return _VekGetModuleEntries(module)->GetDeviceInformation(location, device);
}

VekStatus VekModuleScanForVirtualDevices(uint32_t first, uint32_t second) {
  for (uint32_t n = 0; n < VEK_MODULE_COUNT; ++n) {
    // Every module is asked whatever an earlier one answers; none does
    // anything but answer 0.
    (void)_VekGetModuleEntries(n)->ScanForVirtualDevices(first, second);
  }
  return VEK_SUCCESS;
}

bool VekIsAnvmSupportedByAdapterFamily(DeviceLocation* location) {
  if (location == nullptr) return false;
  for (uint32_t n : kAnvmOrder) {
    if (VekModuleIsSupportedDevice(location, n)) {
      return _VekGetModuleEntries(n)->IsAnvmSupportedByAdapterFamily(location);
    }
  }
  return false;
}
