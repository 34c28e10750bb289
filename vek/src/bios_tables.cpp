// Tables of the legacy BIOS area (physical 0xE0000 to 0xFFFFF): the PCI
// interrupt routing table and the SMBIOS entry point with its structure
// table. Where the 32-bit SMBIOS entry point ("_SM_") is absent, the 64-bit
// one ("_SM3_", what UEFI firmware publishes, often alone) is used, from the
// BIOS area or from sysfs; a library started sysfs-only reads both files.

#include <fcntl.h>
#include <stdint.h>
#include <string.h>

#include "os/os_calls.h"
#include "vek/src/firmware_tables.h"
#include "vek/src/linux/library/os_init.h"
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

long _VekReadFirmwareFile(const char* path, uint8_t* buffer, uint32_t capacity) {
  int fd = Os().open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  uint32_t total = 0;
  while (total < capacity) {
    ssize_t got = Os().pread(fd, buffer + total, capacity - total, static_cast<off_t>(total));
    if (got < 0) {
      total = UINT32_MAX;
      break;
    }
    if (got == 0) break;
    total += static_cast<uint32_t>(got);
  }
  (void)Os().close(fd);  // read-only: nothing is lost on a failed close
  return total == UINT32_MAX ? -1 : static_cast<long>(total);
}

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

namespace {

// The 32-bit entry point found in memory at `found` and its table.
VekStatus GetSmbios2Tables(uint64_t found, void* entryPoint, void* table, uint32_t* length) {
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

uint64_t Le64(const uint8_t* bytes) {
  return static_cast<uint64_t>(Le32(bytes)) | static_cast<uint64_t>(Le32(bytes + 4)) << 32;
}

// One anchor scan of the mapped BIOS area; the physical address or 0.
uint64_t ScanForAnchor(uint64_t window, const char* anchor, uint32_t length) {
  for (uint32_t at = 0; at < VEK_BIOS_AREA_SIZE; at += 16) {
    char bytes[5];
    VekKtoUMemcpy(bytes, AsPointer(window + at), length);
    if (memcmp(bytes, anchor, length) == 0) return VEK_BIOS_AREA_BASE + at;
  }
  return 0;
}

const char kEntryPointFile[] = "/sys/firmware/dmi/tables/smbios_entry_point";
const char kTableFile[] = "/sys/firmware/dmi/tables/DMI";
const uint32_t kSmbios3EntryPointSize = 24;

// The entry point found and where its table is.
struct SmbiosEntry {
  bool is64;
  uint32_t tableLength;   // 32-bit: the exact length; 64-bit: the maximum size
  uint64_t tableAddress;  // 0 when only the sysfs file holds the table
};

// The length of a table up to and with its end-of-table structure (type
// 127), at most `length`: a 64-bit entry point gives only a maximum size.
uint32_t LengthToEnd(const uint8_t* table, uint32_t length) {
  uint32_t at = 0;
  while (length - at >= 4) {
    uint8_t type = table[at];
    uint32_t scan = at + table[at + 1];
    if (table[at + 1] < 4 || scan > length) break;
    while (scan + 1 < length && !(table[scan] == 0 && table[scan + 1] == 0)) ++scan;
    if (scan + 1 >= length) break;
    at = scan + 2;
    if (type == 127) return at;
  }
  return length;
}

}  // namespace

uint64_t _VekFindSmbiosStructureTable(void) {
  uint64_t window = 0;
  uint32_t length = VEK_BIOS_AREA_SIZE;
  if (VekMmapAddress(&window, VEK_BIOS_AREA_BASE, &length) != VEK_SUCCESS) return 0;
  uint64_t found = ScanForAnchor(window, "_SM_", 4);
  // A window that cannot be given back found nothing that can be trusted.
  if (VekUnmapAddress(window, VEK_BIOS_AREA_BASE, VEK_BIOS_AREA_SIZE) != VEK_SUCCESS) return 0;
  return found;
}

uint64_t _VekFindSmbios3EntryPoint(void) {
  uint64_t window = 0;
  uint32_t length = VEK_BIOS_AREA_SIZE;
  if (VekMmapAddress(&window, VEK_BIOS_AREA_BASE, &length) != VEK_SUCCESS) return 0;
  uint64_t found = ScanForAnchor(window, "_SM3_", 5);
  if (VekUnmapAddress(window, VEK_BIOS_AREA_BASE, VEK_BIOS_AREA_SIZE) != VEK_SUCCESS) return 0;
  return found;
}

namespace {

// The 64-bit entry point ("_SM3_", 24 bytes), from memory when found there
// or from sysfs; false when neither has one.
bool FindSmbios3(uint8_t* entry, SmbiosEntry* found) {
  uint64_t at = _VekIsSysfsOnlyOs() ? 0 : _VekFindSmbios3EntryPoint();
  if (at != 0) {
    if (!_VekReadPhysicalMemory(at, entry, kSmbios3EntryPointSize)) return false;
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: 64-bit entry point \"_SM3_\" at 0x%llx\n",
                        static_cast<unsigned long long>(at));
  } else {
    if (_VekReadFirmwareFile(kEntryPointFile, entry, kSmbios3EntryPointSize) !=
            static_cast<long>(kSmbios3EntryPointSize) ||
        memcmp(entry, "_SM3_", 5) != 0) {
      return false;
    }
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: 64-bit entry point \"_SM3_\" from %s\n",
                        kEntryPointFile);
  }
  // Only a whole, summed entry point is taken.
  uint8_t sum = 0;
  for (uint32_t i = 0; i < kSmbios3EntryPointSize; ++i) sum = static_cast<uint8_t>(sum + entry[i]);
  if (sum != 0 || entry[6] < kSmbios3EntryPointSize) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: 64-bit entry point not valid (length %u)\n",
                        static_cast<unsigned>(entry[6]));
    return false;
  }
  found->is64 = true;
  found->tableLength = Le32(entry + 12);
  found->tableAddress = at != 0 ? Le64(entry + 16) : 0;
  return true;
}

// The 32-bit entry point from sysfs (a library started sysfs-only).
bool FindSmbios2InSysfs(uint8_t* entry, SmbiosEntry* found) {
  if (_VekReadFirmwareFile(kEntryPointFile, entry, kSmbiosEntryPointSize) !=
          static_cast<long>(kSmbiosEntryPointSize) ||
      memcmp(entry, "_SM_", 4) != 0) {
    return false;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: 32-bit entry point \"_SM_\" from %s\n",
                      kEntryPointFile);
  found->is64 = false;
  found->tableLength = Le16(entry + 22);
  found->tableAddress = 0;
  return true;
}

// The table into the caller's buffer (room for `capacity` bytes): from
// memory at its address, or from the sysfs file when it has none or memory
// refuses it (a table in RAM, which a strict /dev/mem does not map). The
// length copied, or a status.
VekStatus CopyTable(const SmbiosEntry& found, uint8_t* table, uint32_t capacity, uint32_t* copied) {
  VekStatus mapping = VEK_ACCESS_DENIED;  // what a library without mapped memory meets
  if (found.tableAddress != 0) {
    uint64_t mapped = 0;
    uint32_t mappedLength = found.tableLength;
    mapping = VekMmapAddress(&mapped, found.tableAddress, &mappedLength);
    if (mapping == VEK_SUCCESS) {
      VekKtoUMemcpy(table, AsPointer(mapped), found.tableLength);
      VekStatus unmapped = VekUnmapAddress(mapped, found.tableAddress, found.tableLength);
      if (unmapped != VEK_SUCCESS) return unmapped;
      *copied = LengthToEnd(table, found.tableLength);
      return VEK_SUCCESS;
    }
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: table at 0x%llx not mapped, reading %s\n",
                        static_cast<unsigned long long>(found.tableAddress), kTableFile);
  }
  long got = _VekReadFirmwareFile(kTableFile, table, capacity);
  if (got < 0) return mapping;
  *copied = static_cast<uint32_t>(got);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus VekGetSmbiosTables(void* entryPoint, void* table, uint32_t* length) {
  // The 32-bit entry point in memory, as it always was.
  uint64_t found = _VekIsSysfsOnlyOs() ? 0 : _VekFindSmbiosStructureTable();
  if (found != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "SMBIOS: 32-bit entry point \"_SM_\" at 0x%llx\n",
                        static_cast<unsigned long long>(found));
    return GetSmbios2Tables(found, entryPoint, table, length);
  }
  // Without it: the 64-bit one, or (sysfs-only) the 32-bit one in sysfs.
  uint8_t entry[kSmbiosEntryPointSize] = {};
  SmbiosEntry where = {};
  bool have = FindSmbios3(entry, &where);
  if (!have && _VekIsSysfsOnlyOs()) have = FindSmbios2InSysfs(entry, &where);
  if (!have) return VEK_NOT_IMPLEMENTED;
  if (entryPoint == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(entryPoint, entry, where.is64 ? kSmbios3EntryPointSize : kSmbiosEntryPointSize);

  if (table == nullptr && length == nullptr) return VEK_SUCCESS;
  // The length a caller needs: the announced one (a 64-bit entry point's
  // maximum size bounds the table).
  if (table == nullptr) {
    *length = where.tableLength;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  if (*length < where.tableLength) {
    *length = where.tableLength;
    return VEK_NOT_ENOUGH_SPACE;
  }
  uint32_t copied = 0;
  VekStatus status = CopyTable(where, static_cast<uint8_t*>(table), where.tableLength, &copied);
  if (status != VEK_SUCCESS) return status;
  *length = copied;
  return VEK_SUCCESS;
}
