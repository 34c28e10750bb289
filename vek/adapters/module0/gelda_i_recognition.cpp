// Device recognition: the module member of a PCI identity through the
// hardware code's device-id map, the family test, the virtual-function ids,
// and module 0's allocator.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/linux/library/os_services.h"

// Identities are turned into module members in two steps: the hardware code derives a MAC type
// from the PCI ids, and a table maps that type to a member. The bare test of a PCI header and the
// setup of an adapter share this path, the first with a temporary hardware record and the second
// with the adapter's own, which is filled on the way. Memory goes through two replaceable function
// pointers, which must be changed as a pair so that blocks return to the allocator they came from.
GeldaAllocator Global_GeldaAllocator = _VekAllocateMemory;
GeldaReleaser Global_GeldaReleaser = _VekFreeMemory;

void* _VekGeldaAllocateMemoryAt(uint32_t size, const char* file, int line) {
  return Global_GeldaAllocator(size, file, line);
}

// Null is ignored, which lets the recognition below release its scratch record without asking
// whether it made one.
void _VekGeldaFreeMemoryAt(void* block, const char* file, int line) {
  if (block != nullptr) Global_GeldaReleaser(block, file, line);
}

namespace {

// Module members by hardware-code MAC type 0 to 36.
const uint8_t kMembers[GELDA_MAC_TYPE_LAST + 1] = {
    0,  1,  3,  6,  7,  8,  8,  8,  8,  11, 11, 13, 13, 20, 20, 30, 31, 31, 40,
    50, 51, 52, 53, 54, 55, 57, 58, 60, 62, 64, 65, 67, 68, 69, 70, 63, 67,
};

// Copying the bytes avoids any demand on the alignment of the image; the word is taken in host
// byte order.
uint16_t ImageWord(const uint8_t* image, uint32_t offset) {
  uint16_t value;
  memcpy(&value, image + offset, sizeof(value));
  return value;
}

void PutImageWord(uint8_t* image, uint32_t offset, uint16_t value) {
  memcpy(image + offset, &value, sizeof(value));
}

}  // namespace

// The table is not in ascending order and not one to one: type 35 gives 63, and types 31 and 36
// both give 67. A type above 36 gives GELDA_MEMBER_NONE instead of reading past the end.
uint64_t _VekGeldaMemberFromMacType(uint32_t macType) {
  return macType <= GELDA_MAC_TYPE_LAST ? kMembers[macType] : GELDA_MEMBER_NONE;
}

uint64_t _VekGeldaGetMacIdFromPci(const uint8_t* image, GeldaHw* hw) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY, "Entering _VekGeldaGetMacIdFromPci\n");
  GeldaHw* scratch = nullptr;
  if (hw == nullptr) {
    scratch = static_cast<GeldaHw*>(_VekGeldaAllocateMemory(sizeof(GeldaHw)));
    if (scratch == nullptr) {
      VekMaskedDebugPrint(GELDA_TRACE_ALLOCATION, "Failed to allocate memory\n");
      return GELDA_MEMBER_NONE;
    }
    // The type must start as unknown, because the lookup reads it even when the hardware code sets
    // nothing.
    scratch->mac_type = GELDA_MAC_TYPE_NONE;
    hw = scratch;
  }
  hw->device_id = ImageWord(image, 2);
  hw->revision_id = image[8];
  hw->vendor_id = ImageWord(image, 0);
  hw->subsystem_device_id = ImageWord(image, 0x2E);
  hw->subsystem_vendor_id = ImageWord(image, 0x2C);
  // Two parts answer with an id the map knows under another one.
  const GeldaDevice* row = gelda_find_device(hw->device_id);
  // Only the hardware record takes the replacement id; the image keeps the one the device
  // reported.
  if (row != nullptr && row->RecognisedAs != 0) hw->device_id = row->RecognisedAs;
  // A type it cannot set is left unknown, for which the lookup below finds no member.
  (void)gelda_set_mac_type(hw);
  uint64_t member = _VekGeldaMemberFromMacType(hw->mac_type);
  _VekGeldaFreeMemory(scratch);
  return member;
}

bool VekIsGeldaDevice(const PCI_DEVICE* header) {
  if (header == nullptr) return false;
  const uint8_t* image = reinterpret_cast<const uint8_t*>(header);
  // Foreign vendors are turned away before any scratch record is allocated. A failed allocation
  // further on also reads as not a Gelda device.
  if (ImageWord(image, 0) != VEK_MAKER_PCI_VENDOR_ID) return false;
  return _VekGeldaGetMacIdFromPci(image, nullptr) != GELDA_MEMBER_NONE;
}

// Lays the stored ids out at their configuration space offsets, so that an adapter is recognised
// by the same code as a raw header. MacType is overwritten even when no member is found.
bool _VekGeldaSetMacIdFromPci(AdapterStructure* adapter) {
  uint8_t image[256] = {};
  PutImageWord(image, 0, adapter->VendorId);
  PutImageWord(image, 2, adapter->DeviceId);
  image[8] = adapter->RevisionId;
  PutImageWord(image, 0x2C, adapter->SubsystemVendorId);
  PutImageWord(image, 0x2E, adapter->SubsystemId);
  adapter->MacType = _VekGeldaGetMacIdFromPci(image, _VekGeldaHw(adapter));
  return adapter->MacType != GELDA_MEMBER_NONE;
}

uint8_t _VekGeldaIsVirtualFunction(uint16_t deviceId) {
  return gelda_device_has_quirk(deviceId, GELDA_QUIRK_VIRTUAL_FUNCTION);
}

bool _VekGeldaVirtIsVirtualDevice(DeviceLocation* location) {
  return location != nullptr && VekIsDeviceLocationAVekDeviceLocation(location) &&
         location->Virtual == 1;
}

uint32_t _VekGeldaGetAdapterFamily(VekAdapterHandle) { return 0; }
