// PCI configuration and memory-mapped I/O helpers: the thin layer between the
// tools and the Vek library's platform layer. It starts and stops the layer in
// driverless mode (sysfs for configuration space, /dev/mem for mappings),
// packs bus, device, function and offset into the library's location and
// dword index, maps 8 KB windows of physical memory and moves 8-, 16- and
// 32-bit units in and out of them, one access of the unit's own width each.
#pragma once

#include "framework/tool_types.h"

// Every window this layer maps is 8 KB long.
constexpr u32 kMemIoWindowSize = 0x2000;

// Starts the platform layer in driverless mode; returns the Vek status.
ToolErrorCode PciUtilsInit();
// Stops the platform layer when PciUtilsInit started it; else nothing.
void PciUtilsCleanUp();
// 1 while the platform layer started by PciUtilsInit is running.
i32 PciUtilsIsStarted();

// Packed address: bits 16-23 bus, 11-15 device, 8-10 function, 0-7 offset
// (bits 0-1 ignored). 3 when the layer is not started, else the Vek status.
ToolErrorCode ReadPCI(u32 address, u32* value);
ToolErrorCode WritePCI(u32 address, u32 value);
// One dword of 0000:bus:device.function at a byte offset (0-255).
ToolErrorCode ReadPciDword(u8 bus, u8 device, u8 function, u8 offset, u32* value);
// Calls the library whether or not the layer was started.
ToolErrorCode WritePciDword(u8 bus, u8 device, u8 function, u8 offset, u32 value);
// Dwords 0 to 63 into buffer; stops at the first failing read.
ToolErrorCode ReadPciSpace(u8 bus, u8 device, u8 function, u32 buffer[64]);
// 64 or 256 from dword 24 of 0000:00:00.0; 0 when it cannot be read.
u32 GetPciLength();

// Maps kMemIoWindowSize bytes of physical memory at the address; null on
// failure. Give it back with MemIoUnMap.
void* MemIoMap(u64 physicalAddress);
ToolErrorCode MemIoUnMap(void* mapped, u64 physicalAddress);

// Copies count units between a mapped window and ordinary memory, one access
// per unit in ascending order. 0, or 3 for a null pointer.
ToolErrorCode MemIoRead8(const void* source, u32 count, u8* destination);
ToolErrorCode MemIoRead16(const void* source, u32 count, u16* destination);
ToolErrorCode MemIoRead32(const void* source, u32 count, u32* destination);
ToolErrorCode MemIoWrite8(void* destination, u32 count, const u8* source);
ToolErrorCode MemIoWrite16(void* destination, u32 count, const u16* source);
ToolErrorCode MemIoWrite32(void* destination, u32 count, const u32* source);

// Map the window at the address, copy count units, unmap. 0; 3 when the
// mapping fails, the buffer is null or the units would run past the window.
ToolErrorCode CommonMemIoRead8(u64 physicalAddress, u32 count, u8* destination);
ToolErrorCode CommonMemIoRead16(u64 physicalAddress, u32 count, u16* destination);
ToolErrorCode CommonMemIoRead32(u64 physicalAddress, u32 count, u32* destination);
ToolErrorCode CommonMemIoWrite8(u64 physicalAddress, u32 count, const u8* source);
ToolErrorCode CommonMemIoWrite16(u64 physicalAddress, u32 count, const u16* source);
ToolErrorCode CommonMemIoWrite32(u64 physicalAddress, u32 count, const u32* source);

// The text of a Vek status into text (CopyStr result; 3 for a status without
// text). 0 without copying when text is null or size is 0.
ToolErrorCode PciMemIoGetErrMsg(u32 status, char* text, u32 size);

// 0 when the library wrote the byte to the port, else 3 (always 3 in
// driverless mode, which has no port access).
ToolErrorCode Port8Write(u16 port, u8 value);
