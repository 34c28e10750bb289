// Device lists and finding a location by slot word, by ids or by a raw slot
// record. Each search lists the bus into a list of its own and frees it
// before returning.

#include <string.h>

#include "vek/src/device_records.h"
#include "vek/src/linux/library/os_services.h"

VekStatus _VekScanForDevices(DeviceLocation* locations, uint32_t* count) {
  return VekScanPciBus(locations, count);
}

uint32_t VekGetDeviceCount(void) {
  uint32_t count = 0;
  // The count-only scan reports "Not enough space" when it succeeded.
  if (_VekScanForDevices(nullptr, &count) != VEK_NOT_ENOUGH_SPACE) return 0;
  return count;
}

VekStatus VekScanForPhysicalDevices(DeviceLocation* locations, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekScanForDevices(locations, count);
  // A count-only scan that found functions has done what was asked. A
  // listing keeps its status: its count is the caller's capacity and says
  // nothing about success.
  if (locations == nullptr && status == VEK_NOT_ENOUGH_SPACE && *count != 0) {
    status = VEK_SUCCESS;
  }
  return status;
}

VekStatus VekScanForDevices(DeviceLocation* locations, uint32_t* count) {
  return VekScanForPhysicalDevices(locations, count);
}

DeviceLocation* _VekListDevices(uint32_t* count) {
  *count = VekGetDeviceCount();
  if (*count == 0) return nullptr;
  DeviceLocation* list = static_cast<DeviceLocation*>(
      VEK_ALLOCATE(*count * static_cast<uint32_t>(sizeof(DeviceLocation))));
  if (list == nullptr) return nullptr;
  if (_VekScanForDevices(list, count) != VEK_SUCCESS) {
    VEK_FREE(list);
    return nullptr;
  }
  return list;
}

VekStatus VekGetDeviceLocationFromPciExpressSlot(uint32_t slot, DeviceLocation* location) {
  uint32_t count = 0;
  DeviceLocation* list = _VekListDevices(&count);
  if (list == nullptr) return VEK_NOT_A_VALID_PCI_SLOT;
  uint8_t bus = static_cast<uint8_t>(slot);
  uint8_t deviceFunction = static_cast<uint8_t>(slot >> 8);
  VekStatus status = VEK_NOT_A_VALID_PCI_SLOT;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i].Bus == bus && list[i].DeviceFunction == deviceFunction) {
      if (location != nullptr) *location = list[i];
      status = VEK_SUCCESS;
      break;
    }
  }
  VEK_FREE(list);
  return status;
}

VekStatus VekGetDeviceLocationFromPciDevice(const PCI_DEVICE* header, DeviceLocation* location) {
  if (header == nullptr || location == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t count = VekGetDeviceCount();
  if (count == 0) return VEK_NOT_A_VALID_PCI_SLOT;
  DeviceLocation* list = static_cast<DeviceLocation*>(
      VEK_ALLOCATE(count * static_cast<uint32_t>(sizeof(DeviceLocation))));
  if (list == nullptr) return VEK_NOT_ENOUGH_SPACE;
  VekStatus status = _VekScanForDevices(list, &count);
  if (status != VEK_SUCCESS) {
    VEK_FREE(list);
    return VEK_NOT_A_VALID_PCI_SLOT;
  }

  const uint32_t* dwords = header->ConfigDword;
  uint16_t vendorId = static_cast<uint16_t>(dwords[0]);
  uint16_t deviceId = static_cast<uint16_t>(dwords[0] >> 16);
  uint8_t revisionId = static_cast<uint8_t>(dwords[2]);
  uint16_t subsystemVendorId = static_cast<uint16_t>(dwords[11]);
  uint16_t subsystemId = static_cast<uint16_t>(dwords[11] >> 16);

  status = VEK_NOT_A_VALID_PCI_SLOT;
  for (uint32_t i = 0; i < count; ++i) {
    VEK_DEVICE device;
    if (VekGetDeviceInformation(list[i], &device) != VEK_SUCCESS) break;
    if (device.DeviceId == deviceId && device.VendorId == vendorId &&
        device.SubsystemVendorId == subsystemVendorId && device.SubsystemId == subsystemId &&
        device.RevisionId == revisionId) {
      *location = list[i];
      status = VEK_SUCCESS;
      break;
    }
  }
  VEK_FREE(list);
  return status;
}

VekStatus VekGetDeviceLocationFromPciSlot(const void* slot, DeviceLocation* location) {
  if (slot == nullptr || location == nullptr) return VEK_INVALID_PARAMETER;
  // Only a tagged record is read beyond its first four bytes.
  uint8_t raw[4];
  memcpy(raw, slot, sizeof(raw));
  uint32_t tag = 0;
  memcpy(&tag, raw, sizeof(tag));
  if (tag == VEK_DEVICE_TAG) {
    memcpy(location, slot, sizeof(*location));
    return VEK_SUCCESS;
  }

  uint32_t count = 0;
  DeviceLocation* list = _VekListDevices(&count);
  if (list == nullptr) return VEK_NOT_A_VALID_PCI_SLOT;
  VekStatus status = VEK_NOT_A_VALID_PCI_SLOT;
  for (uint32_t i = 0; i < count; ++i) {
    // Bus, device and function, and segment; byte 2 does not count.
    if (list[i].Bus == raw[0] && list[i].DeviceFunction == raw[1] && list[i].Segment == raw[3]) {
      *location = list[i];
      status = VEK_SUCCESS;
      break;
    }
  }
  VEK_FREE(list);
  return status;
}
