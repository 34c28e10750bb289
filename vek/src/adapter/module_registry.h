// The module registry inside the library.
#pragma once

#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

// The registry's fixed table: the entry points of modules 0 to 9.
extern const ModuleInterface Global_ModuleEntries[VEK_MODULE_COUNT];

// The entry points the registry uses for a module number (0 to 9), or NULL.
const ModuleInterface* _VekGetModuleEntries(uint32_t module);

// Puts a test's stand-in in place of a module number; NULL puts the fixed
// entry back. Only tests call it: the tools reach the modules through the
// fixed table alone. Another module number gives 1.
VekStatus _VekReplaceModuleEntries(uint32_t module, const ModuleInterface* entries);

// Entry points of an empty place in the registry (modules 8 and 9): it
// supports nothing, answers validity code 0 and brands every device
// "Unknown Device" from its one-row table.
#define VEK_DEFINE_EMPTY_MODULE_ENTRIES(N, lookupTable)                                            \
  bool _VekIsSupportedDeviceModule##N(DeviceLocation* location) {                                  \
    (void)location;                                                                                \
    return false;                                                                                  \
  }                                                                                                \
  bool _VekIsSupportedDeviceModule##N##FromVendorInfo(VendorInformation* identity) {               \
    (void)identity;                                                                                \
    return false;                                                                                  \
  }                                                                                                \
  VekStatus _VekGetMacTypeFromPciModule##N(DeviceLocation* location, uint64_t* macType) {          \
    (void)location;                                                                                \
    if (macType != nullptr) *macType = 0;                                                          \
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;                                                     \
  }                                                                                                \
  VekStatus _VekInitializeAdapterModule##N(DeviceLocation* location, VEK_DEVICE* device,           \
                                           VekAdapterHandle* handle, uint32_t initFlags) {         \
    (void)device;                                                                                  \
    (void)handle;                                                                                  \
    (void)initFlags;                                                                               \
    _VekIsSupportedDeviceModule##N(location);                                                      \
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;                                                     \
  }                                                                                                \
  bool _VekIsActiveModule##N(void) { return false; }                                               \
  uint32_t _VekGetValidityCodeModule##N(void) { return 0; }                                        \
  VekStatus _VekModuleScanForVirtualDevicesModule##N(uint32_t first, uint32_t second) {            \
    (void)first;                                                                                   \
    (void)second;                                                                                  \
    return VEK_SUCCESS;                                                                            \
  }                                                                                                \
  VekStatus _VekModuleGetDeviceInformationModule##N(DeviceLocation location, VEK_DEVICE* device) { \
    (void)location;                                                                                \
    (void)device;                                                                                  \
    return VEK_SUCCESS;                                                                            \
  }                                                                                                \
  bool _VekIsAnvmSupportedByAdapterFamilyModule##N(DeviceLocation* location) {                     \
    (void)location;                                                                                \
    return false;                                                                                  \
  }                                                                                                \
  VekStatus _VekGetDeviceBrandingStringModule##N##FromVendorInfo(                                  \
      VendorInformation* identity, char* buffer, uint32_t* capacityLength) {                       \
    uint32_t length = 0;                                                                           \
    return _VekDeliverText(_VekLookupBrandingString(identity, &length, lookupTable, 1), buffer,    \
                           capacityLength);                                                        \
  }                                                                                                \
  VekStatus _VekGetDeviceBrandingStringModule##N(DeviceLocation* location, char* buffer,           \
                                                 uint32_t* capacityLength) {                       \
    (void)location;                                                                                \
    (void)buffer;                                                                                  \
    (void)capacityLength;                                                                          \
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;                                                     \
  }
