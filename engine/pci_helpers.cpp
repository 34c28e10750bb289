#include "engine/pci_helpers.h"

#include <stdint.h>
#include <string.h>

#include "framework/string_helpers.h"
#include "vek.h"

namespace {

// Driverless mode, and fall back to it should a helper driver be tried.
constexpr u32 kVekFlagFallBack = 0x100;
// Dword 24 (offset 0x60) of 0000:00:00.0 tells the configuration length.
constexpr u32 kPciLengthDword = 24;

// 1 between a successful PciUtilsInit and PciUtilsCleanUp.
i32 gPlatformLayerStarted = 0;

DeviceLocation Location(u8 bus, u8 device, u8 function) {
  DeviceLocation location;
  memset(&location, 0, sizeof(location));
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return location;
}

DeviceLocation UnpackLocation(u32 address) {
  return Location(static_cast<u8>((address >> 16) & 0xFF), static_cast<u8>((address >> 11) & 0x1F),
                  static_cast<u8>((address >> 8) & 0x7));
}

u32 UnpackDwordIndex(u32 address) { return (address & 0xFF) >> 2; }

u64 AsAddress(const void* mapped) { return static_cast<u64>(reinterpret_cast<uintptr_t>(mapped)); }

// A one-shot copy must stay inside the window it maps.
bool FitsWindow(u32 count, u32 unit) { return static_cast<u64>(count) * unit <= kMemIoWindowSize; }

}  // namespace

ToolErrorCode PciUtilsInit() {
  u32 flags = kVekFlagFallBack | (VekIsDriverlessPossible() ? 1u : 0u);
  u32 status = VekInitializeOsEx(flags);
  if (status == VEK_SUCCESS) gPlatformLayerStarted = 1;
  return status;
}

void PciUtilsCleanUp() {
  if (gPlatformLayerStarted != 1) return;
  // A clean-up on the way out: nothing is left to tell a stop that failed to.
  (void)VekExitOs();
  gPlatformLayerStarted = 0;
}

i32 PciUtilsIsStarted() { return gPlatformLayerStarted; }

ToolErrorCode ReadPCI(u32 address, u32* value) {
  if (gPlatformLayerStarted != 1) return kToolInternalError;
  return VekReadPciConfig32(UnpackLocation(address), UnpackDwordIndex(address), value);
}

ToolErrorCode WritePCI(u32 address, u32 value) {
  if (gPlatformLayerStarted != 1) return kToolInternalError;
  return VekWritePciConfig32(UnpackLocation(address), UnpackDwordIndex(address), value);
}

ToolErrorCode ReadPciDword(u8 bus, u8 device, u8 function, u8 offset, u32* value) {
  if (gPlatformLayerStarted != 1) return kToolInternalError;
  return VekReadPciConfig32(Location(bus, device, function), offset >> 2, value);
}

ToolErrorCode WritePciDword(u8 bus, u8 device, u8 function, u8 offset, u32 value) {
  return VekWritePciConfig32(Location(bus, device, function), offset >> 2, value);
}

ToolErrorCode ReadPciSpace(u8 bus, u8 device, u8 function, u32 buffer[64]) {
  if (buffer == nullptr) return kToolInternalError;
  DeviceLocation location = Location(bus, device, function);
  for (u32 dword = 0; dword < VEK_PCI_CONFIG_DWORDS; ++dword) {
    if (gPlatformLayerStarted != 1) return kToolInternalError;
    u32 status = VekReadPciConfig32(location, dword, &buffer[dword]);
    if (status != VEK_SUCCESS) return status;
  }
  return 0;
}

u32 GetPciLength() {
  u32 value = 0;
  if (ReadPciDword(0, 0, 0, kPciLengthDword << 2, &value) != 0) return 0;
  return (value & 0x5) != 0 ? 64 : 256;
}

void* MemIoMap(u64 physicalAddress) {
  u64 mapped = 0;
  u32 length = kMemIoWindowSize;
  if (VekMmapAddress(&mapped, physicalAddress, &length) != VEK_SUCCESS) return nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mapped));
}

ToolErrorCode MemIoUnMap(void* mapped, u64 physicalAddress) {
  return VekUnmapAddress(AsAddress(mapped), physicalAddress, kMemIoWindowSize);
}

ToolErrorCode MemIoRead8(const void* source, u32 count, u8* destination) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) destination[i] = VekReadRegister8(AsAddress(source) + i);
  return 0;
}

ToolErrorCode MemIoRead16(const void* source, u32 count, u16* destination) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) destination[i] = VekReadRegister16(AsAddress(source) + 2ull * i);
  return 0;
}

ToolErrorCode MemIoRead32(const void* source, u32 count, u32* destination) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) destination[i] = VekReadRegister32(AsAddress(source) + 4ull * i);
  return 0;
}

ToolErrorCode MemIoWrite8(void* destination, u32 count, const u8* source) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) VekWriteRegister8(AsAddress(destination) + i, source[i]);
  return 0;
}

ToolErrorCode MemIoWrite16(void* destination, u32 count, const u16* source) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) VekWriteRegister16(AsAddress(destination) + 2ull * i, source[i]);
  return 0;
}

ToolErrorCode MemIoWrite32(void* destination, u32 count, const u32* source) {
  if (source == nullptr || destination == nullptr) return kToolInternalError;
  for (u32 i = 0; i < count; ++i) VekWriteRegister32(AsAddress(destination) + 4ull * i, source[i]);
  return 0;
}

namespace {

// Map, copy, unmap. The unmap status is not looked at: the copy is done.
template <class Unit, class Copy>
ToolErrorCode OneShotRead(u64 physicalAddress, u32 count, Unit* destination, Copy copy) {
  if (!FitsWindow(count, sizeof(Unit))) return kToolInternalError;
  void* mapped = MemIoMap(physicalAddress);
  if (mapped == nullptr) return kToolInternalError;
  if (destination == nullptr) {
    (void)MemIoUnMap(mapped, physicalAddress);
    return kToolInternalError;
  }
  copy(mapped, count, destination);
  (void)MemIoUnMap(mapped, physicalAddress);
  return 0;
}

template <class Unit, class Copy>
ToolErrorCode OneShotWrite(u64 physicalAddress, u32 count, const Unit* source, Copy copy) {
  if (!FitsWindow(count, sizeof(Unit))) return kToolInternalError;
  void* mapped = MemIoMap(physicalAddress);
  if (mapped == nullptr) return kToolInternalError;
  if (source == nullptr) {
    (void)MemIoUnMap(mapped, physicalAddress);
    return kToolInternalError;
  }
  copy(mapped, count, source);
  (void)MemIoUnMap(mapped, physicalAddress);
  return 0;
}

}  // namespace

ToolErrorCode CommonMemIoRead8(u64 physicalAddress, u32 count, u8* destination) {
  return OneShotRead(physicalAddress, count, destination, MemIoRead8);
}

ToolErrorCode CommonMemIoRead16(u64 physicalAddress, u32 count, u16* destination) {
  return OneShotRead(physicalAddress, count, destination, MemIoRead16);
}

ToolErrorCode CommonMemIoRead32(u64 physicalAddress, u32 count, u32* destination) {
  return OneShotRead(physicalAddress, count, destination, MemIoRead32);
}

ToolErrorCode CommonMemIoWrite8(u64 physicalAddress, u32 count, const u8* source) {
  return OneShotWrite(physicalAddress, count, source, MemIoWrite8);
}

ToolErrorCode CommonMemIoWrite16(u64 physicalAddress, u32 count, const u16* source) {
  return OneShotWrite(physicalAddress, count, source, MemIoWrite16);
}

ToolErrorCode CommonMemIoWrite32(u64 physicalAddress, u32 count, const u32* source) {
  return OneShotWrite(physicalAddress, count, source, MemIoWrite32);
}

ToolErrorCode PciMemIoGetErrMsg(u32 status, char* text, u32 size) {
  if (text == nullptr || size == 0) return 0;
  return CopyStr(text, size, VekGetStatusCodeDescription(status));
}

ToolErrorCode Port8Write(u16 port, u8 value) {
  return VekWritePort8(port, value) ? 0 : kToolInternalError;
}
