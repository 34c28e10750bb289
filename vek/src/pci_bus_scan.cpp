// The PCI bus scan: counting and listing the functions of the system.

#include "os/os_calls.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_access.h"

namespace {

const int kScanAttempts = 5;

}  // namespace

uint16_t _VekReadPciDeviceCount(void) {
  uint16_t count = 0;
  // The count is the answer: a scan that fails counts nothing.
  if (_VekReadPciDevice(nullptr, &count) != VEK_SUCCESS) count = 0;
  return count;
}

VekStatus VekScanPciBus(DeviceLocation* locations, uint32_t* count) {
  return _VekScanBusWith(_VekReadPciDevice, locations, count);
}

VekStatus _VekScanBusWith(VekDeviceLister lister, DeviceLocation* locations, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_SUCCESS;
  for (int attempt = 1; attempt <= kScanAttempts; ++attempt) {
    uint16_t found = 0;
    if (locations != nullptr) {
      found = static_cast<uint16_t>(*count & 0xFFFFu);
      status = lister(locations, &found);
    } else {
      status = lister(nullptr, &found);
      *count = found;
      // Counted: the caller now allocates that many locations. A listing
      // that failed keeps its own status.
      if (status == VEK_SUCCESS) status = VEK_NOT_ENOUGH_SPACE;
    }
    if (found != 0 || attempt == kScanAttempts) break;
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Reattempting scan of PCI bus - no devices were located.\n");
  }
  return status;
}

VekStatus VekGetPciMaxFunction(const DeviceLocation* location, uint32_t* highestFunction) {
  if (location == nullptr || highestFunction == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t count = 0;
  VekStatus status = VekScanPciBus(nullptr, &count);
  if (status != VEK_NOT_ENOUGH_SPACE) return status;

  if (count == 0) {
    *highestFunction = 0;
    return VEK_SUCCESS;
  }
  DeviceLocation* list = static_cast<DeviceLocation*>(
      VEK_ALLOCATE(count * static_cast<uint32_t>(sizeof(DeviceLocation))));
  if (list == nullptr) return status;
  status = VekScanPciBus(list, &count);
  if (status == VEK_SUCCESS) {
    *highestFunction = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const DeviceLocation& listed = list[i];
      if (listed.Bus == location->Bus && listed.Segment == location->Segment &&
          VEK_LOCATION_DEVICE(listed) == VEK_LOCATION_DEVICE(*location) &&
          VEK_LOCATION_FUNCTION(listed) > *highestFunction) {
        *highestFunction = VEK_LOCATION_FUNCTION(listed);
      }
    }
  }
  VEK_FREE(list);
  return status;
}
