// The OS layer's PCI back ends: the helper driver's PCI requests in
// helper-driver mode, the kernel's sysfs files in driverless mode.

#include "os/os_calls.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/pci_sysfs.h"
#include "vek/src/pci_access.h"

namespace {

bool HelperDriverMode() { return Global_OsVariables.DriverMode == 1; }

// A function answers its dword 0 with neither 0 nor all ones.
bool FunctionPresent(const DeviceLocation& location) {
  uint32_t ids = 0;
  if (_VekOSReadPciConfig32(location, 0, &ids) != VEK_SUCCESS) return false;
  return ids != 0 && ids != 0xFFFFFFFFu;
}

}  // namespace

VekStatus _VekOSReadPciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value) {
  if (HelperDriverMode()) return _VekOSReadPciConfig32Ioctl(location, dwordIndex, value);
  return _VekOSReadPciConfig32Sysfs(location, dwordIndex, value);
}

VekStatus _VekOSWritePciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value) {
  if (HelperDriverMode()) return _VekOSWritePciConfig32Ioctl(location, dwordIndex, value);
  return _VekOSWritePciConfig32Sysfs(location, dwordIndex, value);
}

VekStatus _VekOSReadPciConfigSpace(DeviceLocation location, uint32_t count, uint32_t* image) {
  if (!HelperDriverMode()) return _VekOSReadPciConfigSpaceSysfs(location, count, image);
  VekStatus status = VEK_INVALID_PCI_SLOT;
  for (uint32_t i = 0; i < count; ++i) {
    status = _VekOSReadPciConfig32(location, i, &image[i]);
    if (status != VEK_SUCCESS) break;
  }
  return status;
}

// The helper driver writes the selected bytes itself; without it, sysfs
// takes the same bytes, so a masked write never reports success for bytes
// that were not written.
VekStatus _VekOSWritePciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                       uint8_t byteEnables, uint32_t value) {
  if (HelperDriverMode()) {
    return _VekOSWritePciConfigVariableIoctl(location, dwordIndex, byteEnables, value);
  }
  return _VekOSWritePciConfigVariableSysfs(location, dwordIndex, byteEnables, value);
}

VekStatus _VekReadPciDevice(DeviceLocation* locations, uint16_t* count) {
  if (HelperDriverMode()) return _VekReadPciDeviceScanPci(locations, count);
  return _VekReadPciDeviceSysfs(locations, count);
}

// Probes every segment, bus and device through the helper driver: dword 0
// of function 0, and functions 1 to 7 of a multi-function device.
VekStatus _VekReadPciDeviceScanPci(DeviceLocation* locations, uint16_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t capacity = *count;
  uint16_t found = 0;
  auto take = [&](const DeviceLocation& location) -> bool {
    if (locations != nullptr) {
      if (found >= capacity) return false;
      DeviceLocation& slot = locations[found];
      slot.Bus = location.Bus;
      slot.DeviceFunction = location.DeviceFunction;
      slot.Reserved0 = 0;
      slot.Segment = location.Segment;
    }
    if (found == UINT16_MAX) return false;
    ++found;
    return true;
  };

  bool full = false;
  for (unsigned segment = 0; segment < 255 && !full; ++segment) {
    for (unsigned bus = 0; bus < 256 && !full; ++bus) {
      for (unsigned device = 0; device < 32 && !full; ++device) {
        DeviceLocation location = {};
        location.Bus = static_cast<uint8_t>(bus);
        location.Segment = static_cast<uint8_t>(segment);
        location.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
        if (!FunctionPresent(location)) continue;
        if (!take(location)) {
          full = true;
          break;
        }
        uint32_t headerDword = 0;
        // A header that cannot be read has no other functions to look at.
        if (_VekOSReadPciConfig32(location, 3, &headerDword) != VEK_SUCCESS) continue;
        if ((headerDword & (1u << 23)) == 0 || headerDword == 0xFFFFFFFFu) continue;
        for (unsigned function = 1; function < 8; ++function) {
          location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
          if (!FunctionPresent(location)) continue;
          if (!take(location)) {
            full = true;
            break;
          }
        }
      }
    }
  }
  *count = found;
  return VEK_SUCCESS;
}
