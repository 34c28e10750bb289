// Device records: type tests, filling a record from configuration space or
// through the adapter module that owns a virtual function.

#include "vek/src/device_records.h"

#include <string.h>

#include "vek/src/adapter/module_registry.h"
#include "vek/src/pci_access.h"
#include "vek/src/pci_sriov.h"

// The layouts are shared with the helper driver and the adapter modules.
static_assert(sizeof(DeviceLocation) == 16, "a location is 16 bytes");
static_assert(sizeof(DeviceResource) == 12, "a resource is 12 bytes");
static_assert(sizeof(VEK_DEVICE) == 140, "the fields of a device record, packed, and a last 0");
static_assert(sizeof(PCI_DEVICE) == 64, "a header image is 16 dwords");

bool VekIsDeviceAVekDevice(const VEK_DEVICE* device) {
  return device != nullptr && device->Tag == VEK_DEVICE_TAG;
}

bool VekIsDeviceLocationAVekDeviceLocation(const DeviceLocation* location) {
  return location != nullptr && location->Tag == VEK_DEVICE_TAG;
}

bool VekDoDeviceLocationsMatch(const DeviceLocation* first, const DeviceLocation* second) {
  if (first == nullptr || second == nullptr) return false;
  return first->Bus == second->Bus && first->DeviceFunction == second->DeviceFunction &&
         first->Reserved0 == second->Reserved0 && first->Segment == second->Segment &&
         first->Tag == second->Tag;
}

VekStatus VekGetDeviceLocationFromVekDevice(const VEK_DEVICE* device, DeviceLocation* location) {
  if (device == nullptr || location == nullptr) return VEK_INVALID_PARAMETER;
  if (!VekIsDeviceAVekDevice(device)) return VEK_NOT_A_VALID_PCI_SLOT;
  *location = device->Location;
  return VEK_SUCCESS;
}

uint64_t VekGetMemoryResource(const VEK_DEVICE* device, uint32_t n, uint32_t kind) {
  if (!VekIsDeviceAVekDevice(device)) return 0;
  uint32_t resources = device->ResourceCount;
  if (resources > VEK_MAX_DEVICE_RESOURCES) resources = VEK_MAX_DEVICE_RESOURCES;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < resources; ++i) {
    if (device->Resources[i].Kind != kind) continue;
    if (seen == n) return device->Resources[i].Base;
    ++seen;
  }
  return 0;
}

VekStatus _VekGetPciDeviceFromVekDevice(const VEK_DEVICE* device, PCI_DEVICE* image) {
  return _VekFillPciConfigSpec(device->Location, image->ConfigDword, VEK_PCI_HEADER_DWORDS);
}

VekStatus VekGetPciDeviceFromVekDevice(const VEK_DEVICE* device, PCI_DEVICE* image) {
  if (!VekIsDeviceAVekDevice(device) || image == nullptr) return VEK_INVALID_PARAMETER;
  return _VekGetPciDeviceFromVekDevice(device, image);
}

namespace {

uint8_t HeaderByte(const uint32_t* header, uint32_t offset) {
  return static_cast<uint8_t>(header[offset / 4] >> (8 * (offset % 4)));
}

uint16_t HeaderWord(const uint32_t* header, uint32_t offset) {
  return static_cast<uint16_t>(header[offset / 4] >> (8 * (offset % 4)));
}

const uint32_t kFirstBarDword = 4;
const uint32_t kBarCount = 6;
const uint32_t kHeaderTypeOffset = 14;
const uint8_t kHeaderLayoutMask = 0x7F;  // bit 7 only says "multi-function"
const uint8_t kBridgeHeader = 1;
const uint8_t kCardBusHeader = 2;
const uint8_t kSubsystemCapability = 0x0D;
const uint32_t kCardBusSubsystem = 0x40;

// The BARs a header layout has: six for a function, two for a bridge (its
// later dwords are bus numbers and windows), one for a CardBus bridge.
uint32_t BarCount(const uint32_t* header) {
  uint8_t layout = HeaderByte(header, kHeaderTypeOffset) & kHeaderLayoutMask;
  if (layout == kBridgeHeader) return 2;
  if (layout == kCardBusHeader) return 1;
  return kBarCount;
}

// The BARs as resources: BAR 0 always, later BARs when not 0; a 64-bit
// memory BAR takes the next one as its upper half.
void FillResources(const uint32_t* header, VEK_DEVICE* device) {
  const uint32_t barCount = BarCount(header);
  for (uint32_t bar = 0; bar < barCount && device->ResourceCount < VEK_MAX_DEVICE_RESOURCES;
       ++bar) {
    uint32_t value = header[kFirstBarDword + bar];
    if (bar != 0 && value == 0) continue;
    DeviceResource& resource = device->Resources[device->ResourceCount];
    if ((value & 1u) != 0) {
      // I/O space: only bits 1-0 are flags; an I/O range may start on any
      // 4-byte boundary.
      resource.Kind = VEK_RESOURCE_IO;
      resource.Base = value & ~0x3u;
    } else if (((value >> 1) & 3u) == 2) {
      if (bar == barCount - 1) break;  // no upper half left
      ++bar;
      resource.Kind = VEK_RESOURCE_MEMORY;
      resource.Base = static_cast<uint64_t>(header[kFirstBarDword + bar]) << 32 | (value & ~0xFu);
    } else {
      resource.Kind = VEK_RESOURCE_MEMORY;
      resource.Base = value & ~0xFu;
    }
    ++device->ResourceCount;
  }
}

// A bridge's dword 11 holds no subsystem ids: a PCI-to-PCI bridge has them
// in its subsystem capability, when it has one (0 otherwise), a CardBus
// bridge at 0x40, past the 16 dwords of the header image.
void FillBridgeSubsystem(const DeviceLocation& location, uint8_t layout, VEK_DEVICE* device) {
  device->SubsystemVendorId = 0;
  device->SubsystemId = 0;
  uint32_t image[VEK_PCI_CONFIG_DWORDS];
  if (_VekFillPciConfigSpec(location, image, VEK_PCI_CONFIG_DWORDS) != VEK_SUCCESS) return;
  uint8_t bytes[sizeof(image)];
  memcpy(bytes, image, sizeof(bytes));
  uint32_t at = kCardBusSubsystem;
  if (layout == kBridgeHeader) {
    uint32_t offset = 0;
    if (VekFindPciCapability(bytes, kSubsystemCapability, &offset) == nullptr) return;
    if (offset > sizeof(bytes) - 8) return;
    at = offset + 4;
  }
  device->SubsystemVendorId = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  device->SubsystemId = static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
}

}  // namespace

VekStatus _VekFillDeviceStructureFromPci(const DeviceLocation* location, VEK_DEVICE* device) {
  if (location == nullptr || device == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t header[VEK_PCI_HEADER_DWORDS];
  VekStatus status = _VekFillPciConfigSpec(*location, header, VEK_PCI_HEADER_DWORDS);
  if (status != VEK_SUCCESS) return status;
  // A virtual function's header reads vendor and device 0xFFFF and no BARs
  // (its class and revision are its own): its ids and windows are those its
  // physical function's SR-IOV capability gives it. One whose PF is not
  // found is described as it reads.
  if (header[0] == 0xFFFFFFFFu && header[2] != 0xFFFFFFFFu &&
      _VekFillVfDeviceStructure(*location, header, device) == VEK_SUCCESS) {
    return VEK_SUCCESS;
  }

  memset(device, 0, sizeof(*device));
  device->Tag = VEK_DEVICE_TAG;
  device->VendorId = HeaderWord(header, 0);
  device->DeviceId = HeaderWord(header, 2);
  device->RevisionId = HeaderByte(header, 8);
  device->SubClass = HeaderByte(header, 10);
  device->BaseClass = HeaderByte(header, 11);
  uint8_t layout = HeaderByte(header, kHeaderTypeOffset) & kHeaderLayoutMask;
  if (layout == kBridgeHeader || layout == kCardBusHeader) {
    FillBridgeSubsystem(*location, layout, device);
  } else {
    device->SubsystemVendorId = HeaderWord(header, 44);
    device->SubsystemId = HeaderWord(header, 46);
  }
  device->InterruptLine = HeaderByte(header, 60);
  device->FilledFromPci = 1;
  device->Location = *location;
  device->ResourceCount = 0;
  FillResources(header, device);
  return VEK_SUCCESS;
}

// A virtual function's own header has no BARs: its windows lie in its
// parent's SR-IOV capability, which the module that owns it reads. A record
// already filled for a virtual location (by that module) is kept; refilling
// it from the header would lose them.
VekStatus _VekFillDeviceStructure(const DeviceLocation* location, VEK_DEVICE* device) {
  if (location != nullptr && location->Virtual == 1 && VekIsDeviceAVekDevice(device)) {
    return VEK_SUCCESS;
  }
  return _VekFillDeviceStructureFromPci(location, device);
}

VekStatus VekGetDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
  if (device == nullptr) return VEK_INVALID_PARAMETER;

  VekStatus status = VEK_INVALID_PARAMETER;
  if (location.Virtual == 1) {
    // A virtual function is described by the module that owns it: module 0
    // or 3, when it is built in.
    uint32_t module = location.ModuleNumber;
    if ((module == 0 || module == 3) && VekModuleIsActive(module)) {
      status = _VekGetModuleEntries(module)->GetDeviceInformation(location, device);
    }
  } else {
    status = _VekFillDeviceStructure(&location, device);
  }

  uint16_t substitute = 0;
  if (VekGetSubstitutedDeviceId(&location, &substitute) == VEK_SUCCESS) {
    device->DeviceId = substitute;
    if (device->VendorId != VEK_MODULE4_PCI_VENDOR_ID) device->VendorId = VEK_MAKER_PCI_VENDOR_ID;
  }
  return status;
}
