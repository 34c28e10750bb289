// The configuration store: whole configuration spaces kept while a slot is
// powered off, so that they can be written back once power returns.

#include <string.h>

#include "vek/src/pci_express.h"

PciExpConfigStoreEntry Global_PciExpConfigStore[VEK_PCIEX_STORE_ENTRIES];
uint32_t Global_PciExpConfigStoreDwords[VEK_PCIEX_STORE_ENTRIES];
DeviceLocation Global_SavedDeviceLocations[VEK_SAVED_LOCATIONS];
uint32_t Global_SavedDeviceLocationMaxIndex;

namespace {

bool EntryFree(const PciExpConfigStoreEntry& entry) {
  static const uint8_t kZero[4] = {};
  return memcmp(entry.ConfigSpace, kZero, sizeof(kZero)) == 0;
}

bool SameFunction(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

DeviceLocation WithFunction(DeviceLocation location, unsigned function) {
  location.DeviceFunction = VEK_DEVICE_FUNCTION(VEK_LOCATION_DEVICE(location), function);
  return location;
}

// A function answers its dword 0 with neither 0 nor all ones.
bool Implemented(const DeviceLocation& location) {
  uint32_t ids = 0;
  if (VekReadPciExConfig32(location, 0, &ids) != VEK_SUCCESS) return false;
  return ids != 0 && ids != 0xFFFFFFFFu;
}

// Reads the function's space into an entry; VEK_NOT_ENOUGH_SPACE when the
// store has none left for it.
VekStatus StoreOne(const DeviceLocation& location) {
  int index = _VekFindStorageForConfigSpace(location, nullptr);
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Index returned from VekFindStorageForConfigSpace %d\n",
                      index);
  if (index < 0) return VEK_NOT_ENOUGH_SPACE;
  uint32_t image[VEK_PCIEX_CONFIG_DWORDS];
  uint32_t read = 0;
  VekStatus status = _VekReadPciExDwords(location, image, VEK_PCIEX_CONFIG_DWORDS, &read);
  PciExpConfigStoreEntry& entry = Global_PciExpConfigStore[index];
  memcpy(entry.ConfigSpace, image, sizeof(entry.ConfigSpace));
  entry.Location = location;
  Global_PciExpConfigStoreDwords[index] = read;
  return status;
}

// Writes an entry back from offset 0, as far as it was read.
VekStatus WriteBack(int index) {
  const PciExpConfigStoreEntry& entry = Global_PciExpConfigStore[index];
  uint32_t bytes = Global_PciExpConfigStoreDwords[index] * 4;
  return VekWritePciExConfigSpace(entry.Location, 0, bytes, entry.ConfigSpace);
}

// The entry of a function that was stored, or -1.
int StoredEntry(const DeviceLocation& location) {
  uint8_t isNew = 1;
  int index = _VekFindStorageForConfigSpace(location, &isNew);
  return isNew != 0 ? -1 : index;
}

}  // namespace

void _VekResetPciExpConfigStore(void) {
  memset(Global_PciExpConfigStore, 0, sizeof(Global_PciExpConfigStore));
  memset(Global_PciExpConfigStoreDwords, 0, sizeof(Global_PciExpConfigStoreDwords));
  memset(Global_SavedDeviceLocations, 0, sizeof(Global_SavedDeviceLocations));
  Global_SavedDeviceLocationMaxIndex = 0;
  _VekForgetPoweredOffSlot();
}

int _VekFindStorageForConfigSpace(DeviceLocation location, uint8_t* isNew) {
  // Only entries in use can match: a free entry's zeroed location would
  // otherwise pass for function 0000:00:00.0.
  for (int i = 0; i < VEK_PCIEX_STORE_ENTRIES; ++i) {
    const PciExpConfigStoreEntry& entry = Global_PciExpConfigStore[i];
    if (!EntryFree(entry) && SameFunction(entry.Location, location)) {
      if (isNew != nullptr) *isNew = 0;
      return i;
    }
  }
  for (int i = 0; i < VEK_PCIEX_STORE_ENTRIES; ++i) {
    if (EntryFree(Global_PciExpConfigStore[i])) {
      if (isNew != nullptr) *isNew = 1;
      return i;
    }
  }
  return -1;
}

VekStatus _VekStoreConfigSpace(DeviceLocation location) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: _VekStoreConfigSpace \n");
  if (!_VekIsMultiFunctionDevice(location)) return StoreOne(location);

  // Every function is kept; one that finds no room fails the whole store,
  // since it could not be written back after the power cycle.
  VekStatus firstFailure = VEK_SUCCESS;
  bool noRoom = false;
  for (unsigned function = 0; function < 8; ++function) {
    DeviceLocation each = WithFunction(location, function);
    if (!Implemented(each)) continue;
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Function %d is implemented\n", function);
    VekStatus status = StoreOne(each);
    if (status == VEK_NOT_ENOUGH_SPACE) {
      noRoom = true;
    } else if (status != VEK_SUCCESS && firstFailure == VEK_SUCCESS) {
      firstFailure = status;
    }
  }
  return noRoom ? VEK_NOT_ENOUGH_SPACE : firstFailure;
}

VekStatus _VekRestoreConfigSpace(DeviceLocation location) {
  int index = StoredEntry(location);
  if (index < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI,
                        "The Config space is missing in the store, cannot be restored\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  const uint8_t* stored = Global_PciExpConfigStore[index].ConfigSpace;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "about to write vendor id %x%x, device id %x%x\n", stored[1],
                      stored[0], stored[3], stored[2]);
  VekStatus first = WriteBack(index);

  // Header type bit 7, as it was when the function was stored.
  if ((stored[14] & 0x80) == 0) return first;
  VekMaskedDebugPrint(VEK_DEBUG_PCI,
                      "Multiport device, need to write back config for all other functions !!\n");
  for (unsigned function = 0; function < 8; ++function) {
    if (function == VEK_LOCATION_FUNCTION(location)) {
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "skipping the original function this time");
      continue;
    }
    int other = StoredEntry(WithFunction(location, function));
    if (other < 0) continue;
    VekStatus status = WriteBack(other);
    if (first == VEK_SUCCESS) first = status;
  }
  return first;
}
