// The capability list read through extended access, the bridges above a
// device, the maximum payload alignment with the parent bridge, and the bus
// scan through extended access.

#include <string.h>

#include "vek/src/device_records.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_access.h"
#include "vek/src/pci_express.h"

namespace {

const uint32_t kCapabilitiesPointer = 0x34;
const uint32_t kSecondaryBus = 0x19;
const uint8_t kBridgeClass = 0x06;
const uint32_t kPayloadField = 0xE0;  // Device Control bits 5-7
const uint32_t kFirstExtendedCapability = 0x100;

// Only bus, device and function, and segment name a function; a library
// location's later bytes say whose virtual function it is.
DeviceLocation PlainLocation(const DeviceLocation& location) {
  DeviceLocation plain = {};
  plain.Bus = location.Bus;
  plain.DeviceFunction = location.DeviceFunction;
  plain.Reserved0 = location.Reserved0;
  plain.Segment = location.Segment;
  return plain;
}

bool SameFunction(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

VekStatus ReadConfigByte(const DeviceLocation& location, uint32_t offset, uint8_t* value) {
  uint32_t dword = 0;
  VekStatus status = VekReadPciExConfig32(location, offset / 4, &dword);
  *value = static_cast<uint8_t>(dword >> (8 * (offset % 4)));
  return status;
}

}  // namespace

uint8_t* VekFindPciExCapability(uint8_t* image, uint8_t capabilityId, uint32_t* offset) {
  return VekFindPciCapability(image, capabilityId, offset);
}

VekStatus VekHasPciExCapability(const DeviceLocation* location, uint32_t capabilityId,
                                uint32_t* offset) {
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation target =
      VekIsDeviceLocationAVekDeviceLocation(location) ? PlainLocation(*location) : *location;
  uint8_t pointer = 0;
  VekStatus status = ReadConfigByte(target, kCapabilitiesPointer, &pointer);
  if (status != VEK_SUCCESS) return status;
  bool visited[256] = {};
  // A pointer of 0 ends the list, and so does 0xFF (what an absent function
  // reads); a list that comes back to a capability ends there too.
  while (pointer != 0 && pointer != 0xFF && !visited[pointer]) {
    visited[pointer] = true;
    uint8_t id = 0;
    status = ReadConfigByte(target, pointer, &id);
    if (status != VEK_SUCCESS) return status;
    if (id == capabilityId) {
      if (offset != nullptr) *offset = pointer;
      return VEK_SUCCESS;
    }
    status = ReadConfigByte(target, pointer + 1u, &pointer);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_PCI_CAPABILITY_NOT_FOUND;
}

VekStatus VekHasPciExExtendedCapability(const DeviceLocation* location, uint16_t capabilityId,
                                        uint32_t* offset) {
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation target =
      VekIsDeviceLocationAVekDeviceLocation(location) ? PlainLocation(*location) : *location;
  bool visited[VEK_PCIEX_CONFIG_DWORDS] = {};
  uint32_t at = kFirstExtendedCapability;
  // Each header: the id in bits 0-15, the next offset in bits 20-31 (its low
  // two bits reserved). A header of 0 is an empty list, all ones a function
  // that is not there; a next offset back into conventional space, or to a
  // header already seen, ends the list.
  while (at >= kFirstExtendedCapability && at < VEK_PCIEX_CONFIG_BYTES && !visited[at / 4]) {
    visited[at / 4] = true;
    uint32_t header = 0;
    VekStatus status = VekReadPciExConfig32(target, at / 4, &header);
    if (status != VEK_SUCCESS) return status;
    if (header == 0 || header == 0xFFFFFFFFu) break;
    if ((header & 0xFFFFu) == capabilityId) {
      if (offset != nullptr) *offset = at;
      return VEK_SUCCESS;
    }
    at = header >> 20 & 0xFFCu;
  }
  return VEK_PCI_CAPABILITY_NOT_FOUND;
}

VekStatus VekGetPciExpParentBridge(const DeviceLocation* location, DeviceLocation* parent) {
  if (location == nullptr || parent == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t count = 0;
  DeviceLocation* list = _VekListDevices(&count);
  if (count == 0) return VEK_INVALID_PCI_SLOT;
  if (list == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status = VEK_INVALID_PCI_SLOT;
  for (uint32_t i = 0; i < count; ++i) {
    const DeviceLocation& candidate = list[i];
    // Bus numbers repeat on every segment: the parent is on the device's.
    if (candidate.Segment != location->Segment || SameFunction(candidate, *location)) continue;
    uint32_t classDword = 0;
    if (VekReadPciExConfig32(candidate, 2, &classDword) != VEK_SUCCESS ||
        (classDword >> 24) != kBridgeClass) {
      continue;
    }
    if (VekHasPciExCapability(&candidate, VEK_PCI_CAPABILITY_PCI_EXPRESS, nullptr) != VEK_SUCCESS) {
      continue;
    }
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "%d.%d.%d has PCI Express Capability\n", candidate.Bus,
                        VEK_LOCATION_DEVICE(candidate), VEK_LOCATION_FUNCTION(candidate));
    uint8_t secondary = 0;
    if (ReadConfigByte(candidate, kSecondaryBus, &secondary) == VEK_SUCCESS &&
        secondary == location->Bus) {
      *parent = candidate;
      status = VEK_SUCCESS;
      break;
    }
  }
  VEK_FREE(list);
  return status;
}

namespace {

// The PCI-to-PCI bridge whose secondary bus is the location's, on its
// segment, as a plain location.
VekStatus FindSlotBridge(const DeviceLocation& location, DeviceLocation* bridge) {
  uint32_t count = 0;
  DeviceLocation* list = _VekListDevices(&count);
  if (list == nullptr && count != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Unable to allocate memory for scanning the bus\n");
  }
  VekStatus status = VEK_NOT_A_VALID_PCI_SLOT;
  for (uint32_t i = 0; list != nullptr && i < count; ++i) {
    const DeviceLocation& candidate = list[i];
    if (candidate.Segment != location.Segment || SameFunction(candidate, location)) continue;
    uint32_t header[VEK_PCI_HEADER_DWORDS];
    if (VekGetPciExDeviceInformation(candidate, header, VEK_PCI_HEADER_DWORDS) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "Error: PciEx header reading failed!\n");
      continue;
    }
    uint16_t vendor = static_cast<uint16_t>(header[0]);
    uint16_t device = static_cast<uint16_t>(header[0] >> 16);
    uint8_t headerType = static_cast<uint8_t>(header[3] >> 16);
    uint8_t secondary = static_cast<uint8_t>(header[6] >> 8);
    if (vendor == 0xFFFF || device == 0xFFFF || (headerType & 0x0F) != 1 ||
        secondary != location.Bus) {
      continue;
    }
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "The Virtual Bridge  Bus %x, Dev %x and Function %x\n",
                        candidate.Bus, VEK_LOCATION_DEVICE(candidate),
                        VEK_LOCATION_FUNCTION(candidate));
    *bridge = PlainLocation(candidate);
    status = VEK_SUCCESS;
    break;
  }
  if (list != nullptr) VEK_FREE(list);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_PCI, "Bridge was not found\n");
  return status;
}

}  // namespace

VekStatus _VekFindSlotBridge(const DeviceLocation* location, DeviceLocation* bridge) {
  if (location == nullptr || bridge == nullptr) return VEK_INVALID_PARAMETER;
  return FindSlotBridge(*location, bridge);
}

VekStatus VekFindVirtualBridgeAssociatedWithTheSlot(const DeviceLocation* location,
                                                    uint8_t* bridge) {
  if (location == nullptr || bridge == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation found = {};
  VekStatus status = FindSlotBridge(*location, &found);
  if (status == VEK_SUCCESS) {
    bridge[0] = found.Bus;
    bridge[1] = found.DeviceFunction;
  }
  return status;
}

namespace {

// The Device Control dword (at capability offset + 8) from a 64-dword
// image; false when the image has no usable PCI Express capability.
bool DeviceControlDword(const uint32_t* image, uint32_t* capabilityOffset, uint32_t* dword) {
  uint8_t bytes[VEK_PCI_CONFIG_DWORDS * 4];
  memcpy(bytes, image, sizeof(bytes));
  uint32_t offset = 0;
  if (VekFindPciCapability(bytes, VEK_PCI_CAPABILITY_PCI_EXPRESS, &offset) == nullptr) return false;
  // Capabilities sit on dword boundaries; one that does not, or whose
  // registers run past the header image, has nothing to align.
  if (offset % 4 != 0 || offset + 12 > sizeof(bytes)) return false;
  *capabilityOffset = offset;
  *dword = image[offset / 4 + 2];
  return true;
}

}  // namespace

VekStatus _VekInitializePciExConfig(const void* record) {
  if (record == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation device;
  memcpy(&device, record, sizeof(device));
  DeviceLocation bridge = {};
  VekStatus status = VekGetPciExpParentBridge(&device, &bridge);
  if (status != VEK_SUCCESS) return status;

  uint32_t image[VEK_PCI_CONFIG_DWORDS];
  status = VekGetPciDeviceInformation(device, image, VEK_PCI_CONFIG_DWORDS);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "PCIe Init Error: cannot get PCI device information\n");
    return status;
  }
  uint32_t deviceOffset = 0, deviceDword = 0;
  if (!DeviceControlDword(image, &deviceOffset, &deviceDword)) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "PCIe Init Error: cannot get PCI capability structure\n");
    return VEK_SUCCESS;
  }
  status = VekGetPciDeviceInformation(bridge, image, VEK_PCI_CONFIG_DWORDS);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "PCIe Init Error: cannot get Bridge device information\n");
    return status;
  }
  uint32_t bridgeOffset = 0, bridgeDword = 0;
  if (!DeviceControlDword(image, &bridgeOffset, &bridgeDword)) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "PCIe Init Error: cannot get Bridge capability structure\n");
    return VEK_SUCCESS;
  }

  uint32_t deviceField = deviceDword & kPayloadField;
  uint32_t bridgeField = bridgeDword & kPayloadField;
  if (deviceField == bridgeField) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_PCI,
                      "PCIe Init: MAX Payload misalignment found (Bridge: 0x%X, NIC: 0x%X). Align "
                      "to lower value.\n",
                      bridgeField >> 5, deviceField >> 5);
  bool deviceLarger = deviceField > bridgeField;
  const DeviceLocation& side = deviceLarger ? device : bridge;
  uint32_t dword = deviceLarger ? deviceDword : bridgeDword;
  uint32_t offset = deviceLarger ? deviceOffset : bridgeOffset;
  uint32_t lower = deviceLarger ? bridgeField : deviceField;
  // The upper half is Device Status, whose error bits clear on a written 1:
  // writing it as 0 leaves them as they are.
  uint32_t value = ((dword & 0xFFFFu) & ~kPayloadField) | lower;
  return VekWritePciExConfig32(side, offset / 4 + 2, value);
}

// ---------------------------------------------------------------------------
// The bus scan through extended access: segment 0, every bus and device.

namespace {

bool Present(const DeviceLocation& location) {
  uint32_t ids = 0;
  if (VekReadPciExConfig32(location, 0, &ids) != VEK_SUCCESS) return false;
  return ids != 0 && ids != 0xFFFFFFFFu;
}

// Counts (and, with an array, lists bytes 0 and 1 of) the functions found,
// up to the capacity.
uint16_t WalkExtended(DeviceLocation* locations, uint16_t capacity) {
  uint16_t found = 0;
  for (unsigned bus = 0; bus < 256; ++bus) {
    for (unsigned device = 0; device < 32; ++device) {
      DeviceLocation location = {};
      location.Bus = static_cast<uint8_t>(bus);
      location.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
      if (!Present(location)) continue;
      unsigned functions = _VekIsMultiFunctionDevice(location) ? 8 : 1;
      for (unsigned function = 0; function < functions; ++function) {
        location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
        if (function != 0 && !Present(location)) continue;
        if (found == UINT16_MAX || (locations != nullptr && found >= capacity)) return found;
        if (locations != nullptr) {
          locations[found].Bus = location.Bus;
          locations[found].DeviceFunction = location.DeviceFunction;
        }
        ++found;
      }
    }
  }
  return found;
}

}  // namespace

uint16_t _VekReadPciExDeviceCount(void) { return WalkExtended(nullptr, 0); }

VekStatus _VekReadPciExDevice(DeviceLocation* locations, uint16_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  *count = WalkExtended(locations, *count);
  return VEK_SUCCESS;
}

VekStatus VekScanPciExBus(DeviceLocation* locations, uint32_t* count) {
  return _VekScanBusWith(_VekReadPciExDevice, locations, count);
}
