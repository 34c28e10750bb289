// PCI Express inside the library: the extended access back ends, the
// extended bus scan, the configuration store used across slot power cycles,
// the hot-plug bridge search and the ECAM access path.
#pragma once

#include <stdint.h>

#include "vek.h"

// The active back end for one extended dword (the conventional dword path:
// the helper driver's PCI requests, or the function's sysfs file).
VekStatus _VekOSReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
VekStatus _VekOSWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
// Dwords from 0 until the first failure (*read of them taken): the helper
// driver's request for each, or one open of the sysfs file for them all.
// At most the 1024 dwords of the space (checked by the callers).
VekStatus _VekOsReadPciExDwords(DeviceLocation location, uint32_t* image, uint32_t count,
                                uint32_t* read);
// Byte ranges within the 4096 bytes (checked by the callers).
VekStatus _VekOsReadPciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                     uint8_t* buffer);
VekStatus _VekOsWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                      const uint8_t* buffer);

// Dwords from 0 until the first failure (*read of them taken); the image is
// zeroed first. No device-id substitution.
VekStatus _VekReadPciExDwords(DeviceLocation location, uint32_t* image, uint32_t count,
                              uint32_t* read);

// Header type bit 7 of dword 3.
bool _VekIsMultiFunctionDevice(DeviceLocation location);

// One 16-bit little-endian word at a byte offset: the word, or 0 when the
// read fails. The adapter forms take the adapter's location.
uint16_t _VekReadPciExWordAt(DeviceLocation location, uint32_t byteOffset);
VekStatus _VekWritePciExWordAt(DeviceLocation location, uint32_t byteOffset, uint16_t value);

// The PCI-to-PCI bridge above the location's slot (its secondary bus is the
// location's bus, on the location's segment), as a plain location.
VekStatus _VekFindSlotBridge(const DeviceLocation* location, DeviceLocation* bridge);

// The extended scan over segment 0.
uint16_t _VekReadPciExDeviceCount(void);
VekStatus _VekReadPciExDevice(DeviceLocation* locations, uint16_t* count);

// Aligns the maximum payload size of the device (the location in the first
// 16 bytes of the record) and of its parent bridge to the lower of the two.
VekStatus _VekInitializePciExConfig(const void* record);

// ---------------------------------------------------------------------------
// Configuration store

#define VEK_PCIEX_STORE_ENTRIES 32
#define VEK_SAVED_LOCATIONS 32

// One function's whole configuration space, kept while its slot is powered
// off. Free while its first configuration dword (vendor and device id) is 0.
struct PciExpConfigStoreEntry {
  DeviceLocation Location;
  uint8_t ConfigSpace[VEK_PCIEX_CONFIG_BYTES];
};

extern PciExpConfigStoreEntry Global_PciExpConfigStore[VEK_PCIEX_STORE_ENTRIES];
// Dwords of each entry that were read when it was stored (a conventional
// function's sysfs file holds 64); a restore writes back only those.
extern uint32_t Global_PciExpConfigStoreDwords[VEK_PCIEX_STORE_ENTRIES];
extern DeviceLocation Global_SavedDeviceLocations[VEK_SAVED_LOCATIONS];
extern uint32_t Global_SavedDeviceLocationMaxIndex;

// Empties the store, the saved list and the slot record of the last
// power-off; part of OS-layer start-up and shut-down.
void _VekResetPciExpConfigStore(void);

// Forgets the slot the last power-off switched off.
void _VekForgetPoweredOffSlot(void);

// The entry of the function (same segment, bus, device and function) with
// *isNew 0, else the first free entry with *isNew 1, else -1.
int _VekFindStorageForConfigSpace(DeviceLocation location, uint8_t* isNew);
VekStatus _VekStoreConfigSpace(DeviceLocation location);
VekStatus _VekRestoreConfigSpace(DeviceLocation location);

// Walks up from the device to the first hot-plug-capable bridge: its
// location, its capability's 28 bytes and offset. With save set, every
// function passed on the way is stored and recorded for the power-on.
VekStatus FindHotPlugDevice(const DeviceLocation* location, DeviceLocation* bridge,
                            uint8_t* capability, uint32_t* capabilityOffset, uint8_t save);

// ---------------------------------------------------------------------------
// ECAM

VekStatus _VekGenericReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex,
                                       uint32_t* value);
VekStatus _VekGenericWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex,
                                        uint32_t value);
VekStatus _VekGenericReadPciExConfigSpace(DeviceLocation location, uint32_t byteOffset,
                                          uint32_t count, void* buffer);
VekStatus _VekGenericWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset,
                                           uint32_t count, const void* buffer);
