// Tables of the legacy BIOS area (physical 0xE0000 to 0xFFFFF): the PCI
// interrupt routing table and the SMBIOS entry point with its structure
// table.

#include <string.h>

#include "vek/src/firmware_tables.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kRoutingSignature = 0x52495024;  // "$PIR"
const uint32_t kRoutingHeaderSize = 32;
const uint32_t kSmbiosEntryPointSize = 31;

void* AsPointer(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t Le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

uint64_t _VekFindIrqRoutingTable(uint64_t mappedWindow) {
  if (mappedWindow == 0) return 0;
  for (uint32_t at = 0; at < VEK_BIOS_AREA_SIZE; at += 16) {
    uint64_t step = mappedWindow + at;
    if (_VekReadMemoryAddress32(step) != kRoutingSignature) continue;
    uint8_t header[8];
    VekKtoUMemcpy(header, AsPointer(step), sizeof(header));
    uint32_t size = Le16(header + 6);
    // A table must hold more than its header, in whole 16-byte slot
    // entries, and lie inside the BIOS area it is copied from.
    if (size <= kRoutingHeaderSize || size % 16 != 0 || size > VEK_BIOS_AREA_SIZE - at) {
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "IRQ table size of %d bytes not valid.\n",
                          static_cast<int>(size));
      continue;
    }
    return step;
  }
  return 0;
}

VekStatus VekGetPciIrqRoutingTable(void* buffer, uint32_t* size) {
  uint8_t* header = static_cast<uint8_t*>(VEK_ALLOCATE(kRoutingHeaderSize));
  if (header == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  uint64_t window = 0;
  uint32_t length = VEK_BIOS_AREA_SIZE;
  VekStatus status = VekMmapAddress(&window, VEK_BIOS_AREA_BASE, &length);
  if (status != VEK_SUCCESS) {
    VEK_FREE(header);
    return status;
  }
  uint64_t table = _VekFindIrqRoutingTable(window);
  if (table == 0) {
    status = VEK_NOT_IMPLEMENTED;
  } else {
    VekKtoUMemcpy(header, AsPointer(table), kRoutingHeaderSize);
    uint32_t tableSize = Le16(header + 6);
    if (size == nullptr) {
      status = VEK_INVALID_PARAMETER;
    } else if (*size < tableSize) {
      *size = tableSize;
      status = VEK_NOT_ENOUGH_SPACE;
    } else {
      *size = tableSize;
      if (buffer != nullptr) {
        VekKtoUMemcpy(buffer, AsPointer(table), tableSize);
        status = VEK_SUCCESS;
      } else {
        status = VEK_INVALID_PARAMETER;
      }
    }
  }
  VEK_FREE(header);
  VekStatus unmapped = VekUnmapAddress(window, VEK_BIOS_AREA_BASE, VEK_BIOS_AREA_SIZE);
  return status != VEK_SUCCESS ? status : unmapped;
}

uint64_t _VekFindSmbiosStructureTable(void) {
  uint64_t window = 0;
  uint32_t length = VEK_BIOS_AREA_SIZE;
  if (VekMmapAddress(&window, VEK_BIOS_AREA_BASE, &length) != VEK_SUCCESS) return 0;
  uint64_t found = 0;
  for (uint32_t at = 0; at < VEK_BIOS_AREA_SIZE; at += 16) {
    char anchor[4];
    VekKtoUMemcpy(anchor, AsPointer(window + at), sizeof(anchor));
    if (memcmp(anchor, "_SM_", sizeof(anchor)) == 0) {
      found = VEK_BIOS_AREA_BASE + at;
      break;
    }
  }
  // A window that cannot be given back found nothing that can be trusted.
  if (VekUnmapAddress(window, VEK_BIOS_AREA_BASE, VEK_BIOS_AREA_SIZE) != VEK_SUCCESS) return 0;
  return found;
}

VekStatus VekGetSmbiosTables(void* entryPoint, void* table, uint32_t* length) {
  uint64_t found = _VekFindSmbiosStructureTable();
  if (found == 0) return VEK_NOT_IMPLEMENTED;
  if (entryPoint == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t* entry = static_cast<uint8_t*>(entryPoint);
  if (!_VekReadPhysicalMemory(found, entry, kSmbiosEntryPointSize)) {
    return VEK_MEMORY_MAPPING_FAILED;
  }
  uint32_t tableLength = Le16(entry + 22);
  uint32_t tableAddress = Le32(entry + 24);

  if (table == nullptr && length == nullptr) return VEK_SUCCESS;
  if (table == nullptr) {
    *length = tableLength;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  if (*length < tableLength) {
    *length = tableLength;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (tableLength != 0) {
    uint64_t mapped = 0;
    uint32_t mappedLength = tableLength;
    VekStatus status = VekMmapAddress(&mapped, tableAddress, &mappedLength);
    if (status != VEK_SUCCESS) return status;
    VekKtoUMemcpy(table, AsPointer(mapped), tableLength);
    status = VekUnmapAddress(mapped, tableAddress, tableLength);
    if (status != VEK_SUCCESS) return status;
  }
  *length = tableLength;
  return VEK_SUCCESS;
}
