// What the flash code knows about the platform's SPI flash, shared by the
// cycle engine, the descriptor scan and the parts-list loaders: the installed
// parts, the loaded parts lists, the controller window and its flags.
#pragma once

#include "framework/tool_types.h"

constexpr u32 kSpiDeviceNameSize = 33;  // at most 32 characters used
constexpr u32 kMaxInstalledSpiDevices = 2;

// JEDEC id marks: a part answered the read-id command (or came from a parts
// text file), and the SAF-mode default part.
constexpr u32 kJedecIdFromPart = 0xE0000000;
constexpr u32 kJedecIdSafDefault = 0x80000000;
constexpr u32 kJedecIdIdentified = 0x80000000;  // bit 31: the record is identified

// One SPI flash part.
struct SpiDeviceRecord {
  char name[kSpiDeviceNameSize];
  u32 jedecId;  // bits 23:16 manufacturer, 15:8 memory type, 7:0 capacity
  u32 size;     // bytes
  u32 eraseBlockSize;
  u8 eraseOpcode;        // 0xFF when not set
  u8 writeGranularity;   // 1 or 64 bytes
  u8 writeStatusEnable;  // enable-write-status selector, 0 or 1
  u32 vscc;
};

extern u32 g_DescriptorValid;       // FDV as the scan read it
extern u32 g_HwSequencingAvail;     // hardware sequencing may be used
extern u32 g_UseHwSequencing;       // hardware sequencing is used
extern u32 g_TotalFlashMemorySize;  // sum of the installed parts' sizes
extern u32 g_NumInstalledDevices;   // as the descriptor declares it
extern SpiDeviceRecord g_InstalledDevices[kMaxInstalledSpiDevices];
// The supported-devices list (owned by the parts-list loaders).
extern SpiDeviceRecord* g_pSupportedDevices;
extern u32 g_NumSupportedDevices;

// The controller's register window, mapped by the device scan for the rest
// of the run (null when not mapped), and the physical address it maps.
extern void* g_pSpiControllerWindow;
extern u64 g_SpiControllerWindowPhysical;

// Clears every piece of flash state at the start of a run: the flags, the
// installed records, the parts lists (freed), the descriptor's VSCC table,
// the access-mode cache, the walking cursors and the chipset caches. A
// window left from an earlier run is forgotten, not unmapped: the platform
// layer's shut-down has released it.
void ResetSpiFlashState();
