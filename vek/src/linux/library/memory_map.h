// Physical memory: the tables of mappings, non-paged memory and DMA memory,
// and the allocators built on the helper driver.
#pragma once

#include <stdint.h>

#include "vek.h"

#define VEK_MEMORY_TABLE_ROWS 50000

// Allocations above this size are refused.
#define VEK_MAX_NON_PAGED_SIZE 0x20000u

// One mapping made by VekMmapAddress; free while Used is 0.
struct MemoryMapEntry {
  uint32_t Used;
  uint64_t Address;       // returned to the caller: Base + offset within the page
  uint64_t Base;          // start of the mapping, page-aligned
  uint64_t PhysicalPage;  // requested physical address rounded down to the page
  uint32_t PageSize;
  uint32_t MappedLength;  // offset within the page plus the requested length
};

// One block of kernel memory from the helper driver with its user mapping.
struct NonPagedMemoryEntry {
  uint32_t Used;
  uint64_t KernelAddress;
  uint64_t UserAddress;
};

// One DMA block allocated for a device.
struct DmaMemoryEntry {
  uint32_t Used;
  uint64_t Address;  // given to the caller: the user mapping, or the kernel address
  uint64_t KernelAddress;
  uint64_t PhysicalAddress;
  uint32_t Size;
};

extern MemoryMapEntry Global_MemoryMapTable[VEK_MEMORY_TABLE_ROWS];
extern NonPagedMemoryEntry Global_NonPagedMemoryTable[VEK_MEMORY_TABLE_ROWS];
extern DmaMemoryEntry Global_DmaMemoryTable[VEK_MEMORY_TABLE_ROWS];

// Zeroes the three tables; part of the OS-layer start-up.
void _VekOsSpecResetMemoryTables(void);

// Part of VekExitOs: unmaps every mapping still recorded (through the port,
// so mapped device ranges are given back) and zeroes the three tables, so
// that the layer can be started again in the same process.
void _VekOsSpecReleaseMemoryTables(void);

// Non-paged memory from the helper driver, mapped into the process.
void* _VekAllocateMemoryNonPaged(uint32_t size, uint32_t alignment, uint64_t* physicalAddress,
                                 const char* sourceFile, int line);
void _VekFreeMemoryNonPaged(void* address, const char* sourceFile, int line);

// DMA memory for the device behind a kernel device handle.
void* _VekAllocateMemoryNonPagedPci(uint64_t kernelDeviceHandle, uint32_t size, uint32_t alignment,
                                    uint64_t* physicalAddress, const char* sourceFile, int line);
void _VekFreeMemoryNonPagedPci(uint64_t kernelDeviceHandle, void* address);

// The errno of the last mapping of /dev/mem that failed (EPERM: the kernel
// keeps the range from /dev/mem, as it does for a range a driver claimed,
// and as a library started sysfs-only refuses every mapping).
extern int Global_LastMappingError;
