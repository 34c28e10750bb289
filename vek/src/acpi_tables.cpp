// The ACPI tables: the root pointer (in the legacy BIOS area or named by
// the EFI system table), the root table's list, the MCFG allocations that
// locate every segment's ECAM window, and the ASF table.

#include <string.h>

#include "vek/src/firmware_tables.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/os_services.h"

uint8_t Global_AcpiMcfgBaseAddrValid;
uint64_t Global_AcpiMcfgBaseAddress;
McfgAllocation Global_AcpiMcfgAllocations[VEK_MCFG_MAX_ALLOCATIONS];
uint32_t Global_AcpiMcfgAllocationCount;

namespace {

const uint32_t kRsdtAddressOffset = 16;
const uint32_t kMcfgFirstAllocation = 44;
const uint32_t kMcfgAllocationSize = 16;
const uint64_t kRootPointerWindow = 0x20000;

uint32_t Le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint64_t Le64(const uint8_t* bytes) {
  return static_cast<uint64_t>(Le32(bytes)) | static_cast<uint64_t>(Le32(bytes + 4)) << 32;
}

// The texts of the two searches of the root table.
struct RsdtSearch {
  const char* signature;
  const char* entriesText;
  const char* entryText;
  const char* mismatchText;
};

const RsdtSearch kMcfgSearch = {"MCFG", "max entries in hex %x\n",
                                "The physical address of Entry no. %d is 0x%08x\n",
                                "ASF signature does not match\n"};
const RsdtSearch kAsfSearch = {"ASF!", "max entries 0x%x\n",
                               "The physical address of Entry no. %d is %08x\n",
                               "ASF signature doesnt match.\n"};

// The root table named by a root pointer, when it carries "RSDT": its
// address and header.
bool RootTableOf(uint64_t rootPointer, uint32_t* rsdt, uint8_t* header) {
  uint8_t address[4];
  if (!_VekReadPhysicalMemory(rootPointer + kRsdtAddressOffset, address, sizeof(address))) {
    return false;
  }
  *rsdt = Le32(address);
  if (*rsdt == 0 || !_VekReadPhysicalMemory(*rsdt, header, VEK_ACPI_HEADER_SIZE)) return false;
  return memcmp(header, "RSDT", 4) == 0;
}

// The physical address of the first table of the root table's list that
// carries the search's signature, or 0.
uint32_t SearchRootTable(uint64_t start, const RsdtSearch& search) {
  uint8_t header[VEK_ACPI_HEADER_SIZE];
  uint32_t rsdt = 0;
  uint64_t rootPointer = _VekFindRsdPtrStructureTable(start);
  if (rootPointer == 0 || !RootTableOf(rootPointer, &rsdt, header)) {
    rootPointer = _VekFindEfiRsdPtrStructureTable();
    if (rootPointer == 0 || !RootTableOf(rootPointer, &rsdt, header)) return 0;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Rsdp entry found in SMBIOS table, address 0x%x!!\n",
                      static_cast<unsigned>(rootPointer));
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "the physical addres for RSD table is 0x%x\n", rsdt);

  // The length comes from firmware memory: one that cannot hold the header,
  // or more entries than any table has, is not taken as a count.
  uint32_t length = Le32(header + 4);
  if (length < VEK_ACPI_HEADER_SIZE || (length - VEK_ACPI_HEADER_SIZE) / 4 > VEK_RSDT_MAX_ENTRIES) {
    return 0;
  }
  uint32_t entries = (length - VEK_ACPI_HEADER_SIZE) / 4;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, search.entriesText, entries);
  uint32_t tableSize = VEK_ACPI_HEADER_SIZE + 4 * entries;
  uint8_t* table = static_cast<uint8_t*>(VEK_ALLOCATE(tableSize));
  if (table == nullptr) return 0;
  uint32_t found = 0;
  if (_VekReadPhysicalMemory(rsdt, table, tableSize)) {
    for (uint32_t i = 0; i < entries; ++i) {
      uint32_t entry = Le32(table + VEK_ACPI_HEADER_SIZE + 4 * i);
      VekMaskedDebugPrint(VEK_DEBUG_PCI, search.entryText, static_cast<int>(i), entry);
      uint8_t signature[4];
      if (entry == 0) continue;
      if (!_VekReadPhysicalMemory(entry, signature, sizeof(signature))) break;
      if (signature[0] == 0) continue;
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "Some signature found\n");
      if (memcmp(signature, search.signature, 4) == 0) {
        found = entry;
        break;
      }
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "%s", search.mismatchText);
    }
  }
  VEK_FREE(table);
  return found;
}

}  // namespace

void _VekResetAcpiMcfgCache(void) {
  Global_AcpiMcfgBaseAddrValid = 0;
  Global_AcpiMcfgBaseAddress = 0;
  memset(Global_AcpiMcfgAllocations, 0, sizeof(Global_AcpiMcfgAllocations));
  Global_AcpiMcfgAllocationCount = 0;
}

uint32_t _VekReadMemoryAddress32(uint64_t mapped) {
  if (mapped == 0) return 0;
  uint8_t bytes[4] = {};
  VekKtoUMemcpy(bytes, reinterpret_cast<const void*>(static_cast<uintptr_t>(mapped)),
                sizeof(bytes));
  return Le32(bytes);
}

bool _VekReadPhysicalMemory(uint64_t physical, void* buffer, uint32_t length) {
  uint64_t mapped = 0;
  uint32_t mappedLength = length;
  if (VekMmapAddress(&mapped, physical, &mappedLength) != VEK_SUCCESS) return false;
  bool copied = VekKtoUMemcpy(buffer, reinterpret_cast<const void*>(static_cast<uintptr_t>(mapped)),
                              length) != nullptr;
  bool unmapped = VekUnmapAddress(mapped, physical, length) == VEK_SUCCESS;
  return copied && unmapped;
}

uint64_t _VekFindRsdPtrStructureTable(uint64_t start) {
  if (start >= UINT64_MAX - kRootPointerWindow + 1) return 0;
  for (uint64_t at = start; at < start + kRootPointerWindow; at += 16) {
    char signature[8];
    if (!_VekReadPhysicalMemory(at, signature, sizeof(signature))) return 0;
    if (memcmp(signature, "RSD PTR ", sizeof(signature)) == 0) return at;
  }
  return 0;
}

// The allocations of the kernel's copy of the MCFG (a library started
// sysfs-only reads no memory).
uint32_t McfgAllocationsFromSysfs(McfgAllocation* allocations, uint32_t maximum) {
  const uint32_t capacity = kMcfgFirstAllocation + kMcfgAllocationSize * VEK_MCFG_MAX_ALLOCATIONS;
  uint8_t table[capacity];
  long got = _VekReadFirmwareFile("/sys/firmware/acpi/tables/MCFG", table, capacity);
  if (got < static_cast<long>(kMcfgFirstAllocation) || memcmp(table, "MCFG", 4) != 0) return 0;
  uint32_t length = Le32(table + 4);
  if (length > static_cast<uint32_t>(got)) length = static_cast<uint32_t>(got);
  uint32_t listed = (length - kMcfgFirstAllocation) / kMcfgAllocationSize;
  if (listed > maximum) listed = maximum;
  uint32_t count = 0;
  for (uint32_t i = 0; i < listed; ++i) {
    const uint8_t* entry = table + kMcfgFirstAllocation + kMcfgAllocationSize * i;
    McfgAllocation allocation = {Le64(entry), static_cast<uint16_t>(entry[8] | entry[9] << 8),
                                 entry[10], entry[11]};
    if (allocation.Base == 0 || allocation.EndBus < allocation.StartBus) continue;
    allocations[count++] = allocation;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "MCFG from sysfs: %u allocations\n", count);
  return count;
}

uint32_t _VekFindMcfgAllocations(uint64_t start, McfgAllocation* allocations, uint32_t maximum) {
  if (_VekIsSysfsOnlyOs()) return McfgAllocationsFromSysfs(allocations, maximum);
  uint32_t mcfg = SearchRootTable(start, kMcfgSearch);
  if (mcfg == 0) return 0;
  uint8_t header[VEK_ACPI_HEADER_SIZE];
  if (!_VekReadPhysicalMemory(mcfg, header, sizeof(header))) return 0;
  uint32_t length = Le32(header + 4);
  if (length < kMcfgFirstAllocation + kMcfgAllocationSize) return 0;
  uint32_t listed = (length - kMcfgFirstAllocation) / kMcfgAllocationSize;
  if (listed > maximum) listed = maximum;
  uint32_t size = kMcfgFirstAllocation + kMcfgAllocationSize * listed;
  uint8_t* table = static_cast<uint8_t*>(VEK_ALLOCATE(size));
  if (table == nullptr) return 0;
  uint32_t count = 0;
  if (_VekReadPhysicalMemory(mcfg, table, size)) {
    for (uint32_t i = 0; i < listed; ++i) {
      const uint8_t* entry = table + kMcfgFirstAllocation + kMcfgAllocationSize * i;
      McfgAllocation allocation = {Le64(entry), static_cast<uint16_t>(entry[8] | entry[9] << 8),
                                   entry[10], entry[11]};
      // A window at 0 or with its buses the wrong way round locates nothing.
      if (allocation.Base == 0 || allocation.EndBus < allocation.StartBus) continue;
      allocations[count++] = allocation;
    }
  }
  VEK_FREE(table);
  return count;
}

uint64_t _VekGetAcpiMcfgBaseAddress(uint64_t start) {
  McfgAllocation first[1];
  return _VekFindMcfgAllocations(start, first, 1) != 0 ? first[0].Base : 0;
}

uint32_t _VekGetAcpiAsfBaseAddress(uint32_t* length, uint64_t start) {
  uint32_t asf = SearchRootTable(start, kAsfSearch);
  if (asf != 0 && length != nullptr) {
    uint8_t bytes[4];
    if (!_VekReadPhysicalMemory(static_cast<uint64_t>(asf) + 4, bytes, sizeof(bytes))) return 0;
    *length = Le32(bytes);
  }
  return asf;
}

VekStatus VekTestBiosAcpi(void) {
  uint64_t rootPointer = _VekFindRsdPtrStructureTable(VEK_BIOS_AREA_BASE);
  if (rootPointer == 0) return VEK_RSDP_TABLE_NOT_FOUND;
  return _VekGetAcpiAsfBaseAddress(nullptr, rootPointer) != 0 ? VEK_SUCCESS
                                                              : VEK_ACPI_TABLE_NOT_FOUND;
}

VekStatus VekTestBiosPciE(void) {
  uint64_t rootPointer = _VekFindRsdPtrStructureTable(VEK_BIOS_AREA_BASE);
  if (rootPointer == 0) return VEK_RSDP_TABLE_NOT_FOUND;
  if (_VekGetAcpiMcfgBaseAddress(rootPointer) != 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Mcfg table not found\n");
  return VEK_ACPI_TABLE_NOT_FOUND;
}

VekStatus _VekGetPciExpressBaseAddress(DeviceLocation location, uint64_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (Global_AcpiMcfgBaseAddrValid != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Mcfg ACPI table Base Address was already found = %X\n",
                        static_cast<unsigned>(Global_AcpiMcfgBaseAddress));
  } else {
    uint32_t count = _VekFindMcfgAllocations(VEK_BIOS_AREA_BASE, Global_AcpiMcfgAllocations,
                                             VEK_MCFG_MAX_ALLOCATIONS);
    if (count == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "Mcfg ACPI table not found\n");
      return VEK_ACPI_TABLE_NOT_FOUND;
    }
    Global_AcpiMcfgAllocationCount = count;
    Global_AcpiMcfgBaseAddress = Global_AcpiMcfgAllocations[0].Base;
    Global_AcpiMcfgBaseAddrValid = 1;
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Mcfg ACPI table Base Address = %X\n",
                        static_cast<unsigned>(Global_AcpiMcfgBaseAddress));
  }
  // Each segment has its own window; a function that no allocation covers
  // has none, and another window would reach another device.
  for (uint32_t i = 0; i < Global_AcpiMcfgAllocationCount; ++i) {
    const McfgAllocation& allocation = Global_AcpiMcfgAllocations[i];
    if (allocation.Segment != location.Segment || location.Bus < allocation.StartBus ||
        location.Bus > allocation.EndBus) {
      continue;
    }
    *address = allocation.Base + (static_cast<uint64_t>(location.Bus) << 20 |
                                  static_cast<uint64_t>(VEK_LOCATION_DEVICE(location)) << 15 |
                                  static_cast<uint64_t>(VEK_LOCATION_FUNCTION(location)) << 12);
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "PCI-E Base Address for current adapter = %X\n",
                        static_cast<unsigned>(*address));
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "No Mcfg allocation for segment %d bus %d\n", location.Segment,
                      location.Bus);
  return VEK_PCIE_TABLE_NOT_FOUND;
}

VekStatus VekGetPciExpressBaseAddress(uint32_t* base) {
  if (base == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation first = {};
  uint64_t address = 0;
  VekStatus status = _VekGetPciExpressBaseAddress(first, &address);
  if (status != VEK_SUCCESS) return status;
  // The window lies above what the 32-bit answer can name.
  if (address > UINT32_MAX) return VEK_NOT_ENOUGH_SPACE;
  *base = static_cast<uint32_t>(address);
  return VEK_SUCCESS;
}
