// Firmware tables read from physical memory: the ACPI root pointer and root
// table with the MCFG and ASF tables, the ECAM addresses the MCFG gives, the
// PCI interrupt routing table, the SMBIOS entry point and the iSCSI boot
// firmware table.
#pragma once

#include <stdint.h>

#include "vek.h"

// Where the legacy BIOS leaves its tables.
#define VEK_BIOS_AREA_BASE 0xE0000ull
#define VEK_BIOS_AREA_SIZE 0x20000u
// Low memory searched for the iSCSI boot table.
#define VEK_LOW_MEMORY_BASE 0xA0000ull
#define VEK_LOW_MEMORY_SIZE 0x60000u

#define VEK_ACPI_HEADER_SIZE 36u
// More entries than any root table holds: a length beyond is corrupt.
#define VEK_RSDT_MAX_ENTRIES 1024u

// One MCFG allocation: the ECAM window of a segment's buses. Base is the
// address of bus 0 of the segment.
struct McfgAllocation {
  uint64_t Base;
  uint16_t Segment;
  uint8_t StartBus;
  uint8_t EndBus;
};

#define VEK_MCFG_MAX_ALLOCATIONS 16

// The MCFG allocations, cached once found; Global_AcpiMcfgBaseAddress is
// the first allocation's base. Cleared only by VekExitOs.
extern uint8_t Global_AcpiMcfgBaseAddrValid;
extern uint64_t Global_AcpiMcfgBaseAddress;
extern McfgAllocation Global_AcpiMcfgAllocations[VEK_MCFG_MAX_ALLOCATIONS];
extern uint32_t Global_AcpiMcfgAllocationCount;
void _VekResetAcpiMcfgCache(void);

// The u32 at a mapped address, 0 for a null address.
uint32_t _VekReadMemoryAddress32(uint64_t mapped);
// Copies length bytes of physical memory, mapped for exactly those bytes and
// unmapped at once; false when the mapping fails.
bool _VekReadPhysicalMemory(uint64_t physical, void* buffer, uint32_t length);

// The physical address of the "RSD PTR " signature in the 128 KiB from
// start, found in 16-byte steps, or 0.
uint64_t _VekFindRsdPtrStructureTable(uint64_t start);
// The root pointer named by the "ACPI20=0x..." line of the EFI system table
// file, or 0.
uint64_t _VekFindEfiRsdPtrStructureTable(void);

// The MCFG allocations (at most maximum of them) found through the root
// table from start, or 0 when there is no usable MCFG.
uint32_t _VekFindMcfgAllocations(uint64_t start, McfgAllocation* allocations, uint32_t maximum);
// The first allocation's base, or 0.
uint64_t _VekGetAcpiMcfgBaseAddress(uint64_t start);
// The physical address of the "ASF!" table, its length in *length when
// given, or 0.
uint32_t _VekGetAcpiAsfBaseAddress(uint32_t* length, uint64_t start);

// The ECAM address of the location's function: the base of the MCFG
// allocation covering its segment and bus, with bus << 20, device << 15 and
// function << 12 added. 0xC86A1002 without an MCFG, 0xC86A1003 when no
// allocation covers the function.
VekStatus _VekGetPciExpressBaseAddress(DeviceLocation location, uint64_t* address);

// The mapped address of a valid "$PIR" header in the 128 KiB window mapped
// at mappedWindow (physical 0xE0000), or 0.
uint64_t _VekFindIrqRoutingTable(uint64_t mappedWindow);
// A whole firmware file of sysfs ("/sys/firmware/..."), at most capacity
// bytes: the count read, or -1 when it cannot be read.
long _VekReadFirmwareFile(const char* path, uint8_t* buffer, uint32_t capacity);

// The physical address of the SMBIOS entry point ("_SM_"), or 0.
uint64_t _VekFindSmbiosStructureTable(void);
// The physical address of the 64-bit SMBIOS entry point ("_SM3_") in the
// BIOS area, or 0.
uint64_t _VekFindSmbios3EntryPoint(void);

// The physical address of an iBFT of the maker in the chunk mapped whole at
// start, or 0.
uint64_t _VekScanMemoryForIscsiTable(uint64_t start, uint32_t length);
// The physical address of the maker's iBFT in low memory, or 0.
uint64_t _VekFindIscsiIbftTable(void);
