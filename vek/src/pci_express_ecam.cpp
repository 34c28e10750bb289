// Extended configuration through the memory-mapped configuration window
// (ECAM) that the ACPI MCFG table locates: each access maps the function's
// 4 KiB of the window, reads or writes it through the mapped-memory calls
// and unmaps it again.

#include <string.h>

#include "vek/src/firmware_tables.h"
#include "vek/src/pci_express.h"

namespace {

const uint32_t kWindowBytes = VEK_PCIEX_CONFIG_BYTES;

// The function's window, mapped; *physical is its address.
VekStatus MapFunction(const DeviceLocation& location, uint64_t* mapped, uint64_t* physical) {
  VekStatus status = _VekGetPciExpressBaseAddress(location, physical);
  if (status != VEK_SUCCESS) return status;
  if (*physical == 0) return VEK_ACPI_TABLE_NOT_FOUND;
  uint32_t length = kWindowBytes;
  return VekMmapAddress(mapped, *physical, &length);
}

void* AsPointer(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

bool RangeValid(uint32_t byteOffset, uint32_t count) {
  return byteOffset <= kWindowBytes - 1 &&
         static_cast<uint64_t>(byteOffset) + count <= kWindowBytes;
}

}  // namespace

VekStatus _VekGenericReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex,
                                       uint32_t* value) {
  if (value == nullptr || dwordIndex >= VEK_PCIEX_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  uint64_t mapped = 0, physical = 0;
  VekStatus status = MapFunction(location, &mapped, &physical);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "VekReadPciExConfig32\n");
  *value = VekReadRegister32(mapped + 4ull * dwordIndex);
  return VekUnmapAddress(mapped, physical, kWindowBytes);
}

VekStatus _VekGenericWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex,
                                        uint32_t value) {
  if (dwordIndex >= VEK_PCIEX_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  uint64_t mapped = 0, physical = 0;
  VekStatus status = MapFunction(location, &mapped, &physical);
  if (status != VEK_SUCCESS) return status;
  uint64_t base = physical - (static_cast<uint64_t>(location.Bus) << 20 |
                              static_cast<uint64_t>(location.DeviceFunction & 0x1F) << 15 |
                              static_cast<uint64_t>(location.DeviceFunction >> 5) << 12);
  VekMaskedDebugPrint(VEK_DEBUG_PCI,
                      "PCI-E write 0x%08x to DWORD 0x%04x, Phys: 0x%08x - PCI-E Base: 0x%08x, "
                      "PCI-E Byte Offset: 0x%08x\n",
                      value, dwordIndex, static_cast<unsigned>(physical + 4ull * dwordIndex),
                      static_cast<unsigned>(base), dwordIndex * 4);
  VekWriteRegister32(mapped + 4ull * dwordIndex, value);
  return VekUnmapAddress(mapped, physical, kWindowBytes);
}

VekStatus _VekGenericReadPciExConfigSpace(DeviceLocation location, uint32_t byteOffset,
                                          uint32_t count, void* buffer) {
  if (buffer == nullptr || !RangeValid(byteOffset, count)) return VEK_INVALID_PARAMETER;
  uint64_t mapped = 0, physical = 0;
  VekStatus status = MapFunction(location, &mapped, &physical);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekReadPciExConfigspace\n");
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (byteOffset % 4 != 0 || count % 4 != 0) {
    VekKtoUMemcpy(out, AsPointer(mapped + byteOffset), count);
  } else {
    // Whole dwords are read as dwords, the width configuration space takes.
    for (uint32_t k = 0; k < count / 4; ++k) {
      uint32_t value = VekReadRegister32(mapped + byteOffset + 4ull * k);
      memcpy(out + 4 * k, &value, sizeof(value));
    }
  }
  return VekUnmapAddress(mapped, physical, kWindowBytes);
}

VekStatus _VekGenericWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset,
                                           uint32_t count, const void* buffer) {
  if (buffer == nullptr || !RangeValid(byteOffset, count)) return VEK_INVALID_PARAMETER;
  uint64_t mapped = 0, physical = 0;
  VekStatus status = MapFunction(location, &mapped, &physical);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "VekWritePCiExConfigSpace\n");
  void* copied = VekUtoKMemcpy(AsPointer(mapped + byteOffset), buffer, count);
  status = VekUnmapAddress(mapped, physical, kWindowBytes);
  // A copy that did not happen is no success.
  if (copied == nullptr && count != 0) return VEK_IO_FAILURE;
  return status;
}
