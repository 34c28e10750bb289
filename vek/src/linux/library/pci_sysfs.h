// PCI through the kernel's sysfs files: configuration space, the device
// list, enabling a device, and slot numbers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek.h"

#define VEK_SYSFS_PCI_DEVICES "/sys/bus/pci/devices"
#define VEK_SYSFS_PCI_SLOTS "/sys/bus/pci/slots"

// "/sys/bus/pci/devices/SSSS:BB:DD.F", followed by "/leaf" when a leaf is
// given. False when the path does not fit the buffer.
bool _VekFormatPciDevicePath(char* buffer, size_t size, const DeviceLocation* location,
                             const char* leaf);

// One configuration dword; the value is 0 unless the read succeeds.
VekStatus _VekOSReadPciConfig32Sysfs(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
VekStatus _VekOSWritePciConfig32Sysfs(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
// Writes only the bytes of the dword that the byte enables select, each run
// of neighbouring bytes as one access, so that the bytes not selected are
// neither read back nor written (status registers clear on a written 1).
VekStatus _VekOSWritePciConfigVariableSysfs(DeviceLocation location, uint32_t dwordIndex,
                                            uint8_t byteEnables, uint32_t value);
// count dwords from dword 0.
VekStatus _VekOSReadPciConfigSpaceSysfs(DeviceLocation location, uint32_t count, uint32_t* image);
// Dwords from dword 0 until the first failure (*read of them taken), each
// read as _VekOSReadPciConfig32Sysfs reads it, through one open of the file
// for them all.
VekStatus _VekOSReadPciConfigDwordsSysfs(DeviceLocation location, uint32_t count, uint32_t* image,
                                         uint32_t* read);

// Lists the functions of /sys/bus/pci/devices. With an array, fills bytes 0-3
// of up to *count locations; without one, only counts. *count becomes the
// number counted or filled.
VekStatus _VekReadPciDeviceSysfs(DeviceLocation* locations, uint16_t* count);

VekStatus _VekOsPciDeviceEnableSysfs(DeviceLocation location);
VekStatus _VekOsPciDeviceDisableSysfs(DeviceLocation location);
