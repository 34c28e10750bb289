// Device records inside the library: filling them from configuration space,
// and the device-id substitution table. A virtual function's record comes
// from the module that owns it, through the module registry.
#pragma once

#include <stdint.h>

#include "vek.h"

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
