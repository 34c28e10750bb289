// PCI configuration access and the bus scan inside the library: the 16-bit
// accessors, the dispatch to the active back end (helper driver or sysfs)
// and the device lists.
#pragma once

#include <stdint.h>

#include "vek.h"

// Capability ids.
#define VEK_PCI_CAPABILITY_PCIX 0x07u
#define VEK_PCI_CAPABILITY_PCI_EXPRESS 0x10u

// A 16-bit field at an even byte offset (0 to 254) of conventional space.
VekStatus _VekReadPciConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t* value);
VekStatus _VekWritePciConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t value);

// The active back end: the helper driver's PCI requests in helper-driver
// mode, sysfs otherwise.
VekStatus _VekOSReadPciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
VekStatus _VekOSWritePciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
VekStatus _VekOSReadPciConfigSpace(DeviceLocation location, uint32_t count, uint32_t* image);
VekStatus _VekOSWritePciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                       uint8_t byteEnables, uint32_t value);

// Zeroes and reads count (1 to 64) dwords from dword 0, then applies a
// device-id substitution registered for the location.
VekStatus _VekFillPciConfigSpec(DeviceLocation location, uint32_t* image, uint32_t count);

// Device lists: bytes 0-3 of up to *count locations, or only the count when
// no array is given.
VekStatus _VekReadPciDevice(DeviceLocation* locations, uint16_t* count);
VekStatus _VekReadPciDeviceScanPci(DeviceLocation* locations, uint16_t* count);
uint16_t _VekReadPciDeviceCount(void);

// The scan protocol of VekScanPciBus over a lister: with an array, fills up
// to the low 16 bits of *count; without one, counts and returns
// VEK_NOT_ENOUGH_SPACE; up to five attempts while nothing is found.
typedef VekStatus (*VekDeviceLister)(DeviceLocation* locations, uint16_t* count);
VekStatus _VekScanBusWith(VekDeviceLister lister, DeviceLocation* locations, uint32_t* count);
