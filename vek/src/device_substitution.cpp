// Device-id substitution: a program can make a function report another
// device id (and the maker's vendor id) in its records and header images.

#include <string.h>

#include "vek/src/device_records.h"

SubstDeviceEntry Global_SubstDeviceTable[VEK_SUBST_DEVICE_ROWS];

void _VekResetSubstDeviceTable(void) {
  memset(Global_SubstDeviceTable, 0, sizeof(Global_SubstDeviceTable));
}

VekStatus VekSubstituteDeviceId(const DeviceLocation* location, uint16_t substituteId,
                                void* deviceOrImage) {
  if (location == nullptr || substituteId == 0) return VEK_INVALID_PARAMETER;

  // A row is taken again for the same bus, device, function and segment; the
  // tag and the later bytes do not count here.
  SubstDeviceEntry* row = nullptr;
  for (SubstDeviceEntry& candidate : Global_SubstDeviceTable) {
    const DeviceLocation& held = candidate.Location;
    if (candidate.SubstituteId == 0 ||
        (held.Bus == location->Bus && held.DeviceFunction == location->DeviceFunction &&
         held.Segment == location->Segment)) {
      row = &candidate;
      break;
    }
  }
  if (row == nullptr) return VEK_NOT_ENOUGH_SPACE;
  row->SubstituteId = substituteId;
  row->Location = *location;

  if (deviceOrImage != nullptr) {
    uint32_t tag = 0;
    memcpy(&tag, deviceOrImage, sizeof(tag));
    if (tag == VEK_DEVICE_TAG) {
      VEK_DEVICE* device = static_cast<VEK_DEVICE*>(deviceOrImage);
      device->DeviceId = substituteId;
      if (device->VendorId != VEK_MODULE4_PCI_VENDOR_ID) {
        device->VendorId = VEK_MAKER_PCI_VENDOR_ID;
      }
    } else {
      PCI_DEVICE* image = static_cast<PCI_DEVICE*>(deviceOrImage);
      image->ConfigDword[0] = static_cast<uint32_t>(substituteId) << 16 | VEK_MAKER_PCI_VENDOR_ID;
    }
  }
  return VEK_SUCCESS;
}

VekStatus VekGetSubstitutedDeviceId(const DeviceLocation* location, uint16_t* deviceId) {
  if (location == nullptr || deviceId == nullptr) return VEK_INVALID_PARAMETER;
  // Looked up by the first 8 bytes, tag included.
  for (const SubstDeviceEntry& row : Global_SubstDeviceTable) {
    if (row.SubstituteId != 0 && VekDoDeviceLocationsMatch(&row.Location, location)) {
      *deviceId = row.SubstituteId;
      return VEK_SUCCESS;
    }
  }
  return VEK_NOT_A_VALID_PCI_SLOT;
}
