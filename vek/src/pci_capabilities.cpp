// The capability list of conventional configuration space.

#include <string.h>

#include "vek/src/pci_access.h"

namespace {

const uint32_t kStatusOffset = 6;
const uint8_t kStatusCapabilitiesList = 0x10;  // bit 4 of the status register
const uint32_t kCapabilitiesPointer = 0x34;

}  // namespace

uint8_t* VekFindPciCapability(uint8_t* image, uint8_t capabilityId, uint32_t* offset) {
  if (image == nullptr || capabilityId == 0) return nullptr;
  if ((image[kStatusOffset] & kStatusCapabilitiesList) == 0) return nullptr;

  bool visited[256] = {};
  uint32_t pointer = image[kCapabilitiesPointer];
  // A pointer of 0 ends the list, and so does 0xFF (what an absent or
  // powered-down function reads); a list that loops ends at the repeat.
  while (pointer >= 1 && pointer <= 254 && !visited[pointer]) {
    visited[pointer] = true;
    if (image[pointer] == capabilityId) {
      if (offset != nullptr) *offset = pointer;
      return image + pointer;
    }
    pointer = image[pointer + 1];
  }
  return nullptr;
}

bool VekHasPciCapability(const DeviceLocation* location, uint8_t capabilityId, uint32_t* offset) {
  if (location == nullptr) return false;
  DeviceLocation target = *location;
  if (VekIsDeviceLocationAVekDeviceLocation(location)) {
    // Only bus, device and function, and segment name the function itself.
    DeviceLocation plain = {};
    plain.Bus = location->Bus;
    plain.DeviceFunction = location->DeviceFunction;
    plain.Reserved0 = location->Reserved0;
    plain.Segment = location->Segment;
    target = plain;
  }
  uint32_t image[VEK_PCI_CONFIG_DWORDS];
  if (VekGetPciDeviceInformation(target, image, VEK_PCI_CONFIG_DWORDS) != VEK_SUCCESS) {
    return false;
  }
  uint8_t bytes[sizeof(image)];
  memcpy(bytes, image, sizeof(bytes));
  return VekFindPciCapability(bytes, capabilityId, offset) != nullptr;
}

bool VekIsPcixAdapter(const DeviceLocation* location) {
  return VekHasPciCapability(location, VEK_PCI_CAPABILITY_PCIX, nullptr);
}

VekStatus VekIsPciExAdapter(const DeviceLocation* location) {
  return VekHasPciExCapability(location, VEK_PCI_CAPABILITY_PCI_EXPRESS, nullptr);
}
