// Device records inside the library: filling them from configuration space,
// the adapter modules' entry points for virtual functions, and the
// device-id substitution table.
#pragma once

#include <stdint.h>

#include "vek.h"

// Fills a virtual function's record; provided by the adapter modules that
// own virtual functions (modules 0 and 3).
typedef VekStatus (*VekModuleGetDeviceInformationFunc)(DeviceLocation location, VEK_DEVICE* device);

struct ModuleDeviceInformationEntry {
  uint16_t ModuleNumber;
  VekModuleGetDeviceInformationFunc GetDeviceInformation;  // NULL while the module is absent
};

#define VEK_DEVICE_INFORMATION_MODULES 2

// Rows for modules 0 and 3, in that order. A module that is not built in
// leaves its entry empty, and its virtual locations are then refused like
// those of any module that owns none.
extern ModuleDeviceInformationEntry Global_ModuleDeviceInformation[VEK_DEVICE_INFORMATION_MODULES];

// Installs (or, with NULL, removes) the entry point of module 0 or 3;
// another module number gives 1.
VekStatus _VekSetModuleDeviceInformation(uint16_t moduleNumber,
                                         VekModuleGetDeviceInformationFunc function);

VekStatus _VekFillDeviceStructure(const DeviceLocation* location, VEK_DEVICE* device);
VekStatus _VekFillDeviceStructureFromPci(const DeviceLocation* location, VEK_DEVICE* device);
VekStatus _VekGetPciDeviceFromVekDevice(const VEK_DEVICE* device, PCI_DEVICE* image);

// One substitution: the location reports SubstituteId as its device id. A
// row is free while SubstituteId is 0; rows are never released.
struct SubstDeviceEntry {
  uint16_t SubstituteId;
  DeviceLocation Location;
};

#define VEK_SUBST_DEVICE_ROWS 128

extern SubstDeviceEntry Global_SubstDeviceTable[VEK_SUBST_DEVICE_ROWS];

// Empties the substitution table; part of OS-layer start-up.
void _VekResetSubstDeviceTable(void);

// The device list behind the public scans.
VekStatus _VekScanForDevices(DeviceLocation* locations, uint32_t* count);

// The functions of the system in a fresh zeroed list to be freed with
// VEK_FREE, or NULL: *count is 0 when there are none, and stays the number
// found when the list could not be allocated or filled.
DeviceLocation* _VekListDevices(uint32_t* count);
