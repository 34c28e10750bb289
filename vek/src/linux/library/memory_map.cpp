// Physical memory through "/dev/mem": mappings, register access, copies
// between mapped and ordinary memory, and the non-paged and DMA allocators.
// When the OS layer has disabled user-space mapping, each operation goes to
// the helper driver instead.

#include "vek/src/linux/library/memory_map.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/status_codes.h"

MemoryMapEntry Global_MemoryMapTable[VEK_MEMORY_TABLE_ROWS];
NonPagedMemoryEntry Global_NonPagedMemoryTable[VEK_MEMORY_TABLE_ROWS];
DmaMemoryEntry Global_DmaMemoryTable[VEK_MEMORY_TABLE_ROWS];

namespace {

bool MappingDisabled() { return Global_OsVariables.MappingDisabled != 0; }

void* AsPointer(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}
uint64_t AsAddress(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Copies through the port in chunks; mapped memory is never touched directly.
void CopyMappedToMapped(void* destination, const void* source, uint32_t length) {
  uint8_t bounce[256];
  const uint8_t* from = static_cast<const uint8_t*>(source);
  uint8_t* to = static_cast<uint8_t*>(destination);
  while (length > 0) {
    uint32_t chunk = length < sizeof(bounce) ? length : static_cast<uint32_t>(sizeof(bounce));
    Os().memCopyFrom(bounce, from, chunk);
    Os().memCopyTo(to, bounce, chunk);
    from += chunk;
    to += chunk;
    length -= chunk;
  }
}

void FillMapped(void* destination, uint8_t fill, uint32_t length) {
  uint8_t pattern[256];
  memset(pattern, fill, sizeof(pattern));
  uint8_t* to = static_cast<uint8_t*>(destination);
  while (length > 0) {
    uint32_t chunk = length < sizeof(pattern) ? length : static_cast<uint32_t>(sizeof(pattern));
    Os().memCopyTo(to, pattern, chunk);
    to += chunk;
    length -= chunk;
  }
}

// How many rows of each table have been handed out at some time since the
// tables were last cleared: a row is always the first free one, so every
// row at or past the count is still as the clearing left it, and clearing
// the tables (at every start and stop of the OS layer) touches only the
// rows below it rather than all 3 x 50,000.
size_t gMapRowsTouched = 0;
size_t gNonPagedRowsTouched = 0;
size_t gDmaRowsTouched = 0;

// The first free row of a table, counted as touched; null when all are used.
template <class Row, size_t N>
Row* FirstFreeRow(Row (&table)[N], size_t* touched) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i].Used != 0) continue;
    if (i + 1 > *touched) *touched = i + 1;
    return &table[i];
  }
  return nullptr;
}

template <class Row, size_t N>
void ClearTouchedRows(Row (&table)[N], size_t* touched) {
  memset(table, 0, sizeof(Row) * (*touched < N ? *touched : N));
  *touched = 0;
}

}  // namespace

void _VekOsSpecResetMemoryTables(void) {
  ClearTouchedRows(Global_MemoryMapTable, &gMapRowsTouched);
  ClearTouchedRows(Global_NonPagedMemoryTable, &gNonPagedRowsTouched);
  ClearTouchedRows(Global_DmaMemoryTable, &gDmaRowsTouched);
}

void _VekOsSpecReleaseMemoryTables(void) {
  // Mappings made through "/dev/mem" (or the helper driver's node) outlive
  // the descriptor; give them back so that nothing of this run stays mapped.
  for (size_t i = 0; i < gMapRowsTouched && i < VEK_MEMORY_TABLE_ROWS; ++i) {
    const MemoryMapEntry& row = Global_MemoryMapTable[i];
    if (row.Used != 0) Os().munmap(AsPointer(row.Base), row.MappedLength);
  }
  _VekOsSpecResetMemoryTables();
}

bool VekCanMapMemoryToUserSpace(void) {
  return !MappingDisabled() && Global_OsVariables.PhysicalMemoryDescriptor > 0;
}

void VekDisableMapMemoryToUserSpace(void) { Global_OsVariables.MappingDisabled = 1; }

int Global_LastMappingError;

VekStatus VekMmapAddress(uint64_t* mapped, uint64_t physicalAddress, uint32_t* length) {
  if (mapped == nullptr || physicalAddress == 0 || length == nullptr) return VEK_INVALID_PARAMETER;

  long pageSize = Os().sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) pageSize = 4096;
  VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "MMAP The page size is %d\n",
                      static_cast<int>(pageSize));

  if (MappingDisabled()) {
    if (!VekIsTullDriverConnected()) return VEK_TULL_DRIVER_NOT_CONNECTED;
    return VekMmapAddressIoctl(mapped, physicalAddress, length);
  }
  if (_VekIsSysfsOnlyOs()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES,
                        "Mmap of 0x%llx refused: started sysfs-only, without /dev/mem\n",
                        static_cast<unsigned long long>(physicalAddress));
    // What a kernel that keeps the range from /dev/mem says.
    Global_LastMappingError = EPERM;
    *mapped = 0;
    return VEK_ACCESS_DENIED;
  }

  MemoryMapEntry* row = FirstFreeRow(Global_MemoryMapTable, &gMapRowsTouched);
  if (row == nullptr) return VEK_MEMORY_MAP_ADDRESS_NOT_MAPPED;

  uint64_t offset = physicalAddress % static_cast<uint64_t>(pageSize);
  uint64_t page = physicalAddress - offset;
  size_t mappedLength = static_cast<size_t>(offset) + *length;
  // Without an open physical-memory descriptor there is nothing to map
  // (and no descriptor number may be handed on by chance).
  int descriptor = Global_OsVariables.PhysicalMemoryDescriptor;
  void* base = MAP_FAILED;
  if (descriptor > 0) {
    base = Os().mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor,
                     static_cast<off_t>(page));
  } else {
    errno = EBADF;
  }
  if (base == MAP_FAILED) {
    Global_LastMappingError = errno;
    VekMaskedDebugPrint(VEK_DEBUG_OS_SERVICES, "Mmap error: %s\n", strerror(errno));
    *mapped = 0;
    return VEK_MEMORY_MAPPING_FAILED;
  }

  row->Used = 1;
  row->Address = AsAddress(base) + offset;
  row->Base = AsAddress(base);
  row->PhysicalPage = page;
  row->PageSize = static_cast<uint32_t>(pageSize);
  row->MappedLength = static_cast<uint32_t>(mappedLength);
  *mapped = row->Address;
  return VEK_SUCCESS;
}

VekStatus VekUnmapAddress(uint64_t mapped, uint64_t physicalAddress, uint32_t length) {
  if (MappingDisabled()) {
    if (!VekIsTullDriverConnected()) return VEK_TULL_DRIVER_NOT_LOADED;
    return VekUnmapAddressIoctl(mapped, physicalAddress, length);
  }
  for (MemoryMapEntry& row : Global_MemoryMapTable) {
    if (row.Used == 0 || row.Address != mapped) continue;
    if (Os().munmap(AsPointer(row.Base), row.MappedLength) != 0) return VEK_MEMORY_MAPPING_FAILED;
    // A released row keeps nothing, so a stale address can never be taken
    // for a live mapping.
    memset(&row, 0, sizeof(row));
    return VEK_SUCCESS;
  }
  return VEK_INVALID_PARAMETER;
}

uint64_t VekGetPhysicalMemoryAddress(uint64_t mapped) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekGetPhysicalMemoryAddressIoctl(mapped);
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekGetPhysicalMemoryAddress: Mapping userspace is disabled, but TULL "
                        "driver is not connected!\n");
    return 0;
  }
  if (mapped == 0) return 0;
  // The physical address of the mapped address itself: the page the row
  // recorded plus the offset within it, as the helper driver answers too.
  // The bare page would name other memory whenever the mapping did not
  // start on a page.
  for (const MemoryMapEntry& row : Global_MemoryMapTable) {
    if (row.Used != 0 && row.Address == mapped) return row.PhysicalPage + (row.Address - row.Base);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Registers

#define VEK_NOT_CONNECTED_REGISTER_TEXT(name) \
  name ": Mapping User Space is disabled, but TULL driver was not connected\n"

uint8_t VekReadRegister8(uint64_t address) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekReadRegister8Ioctl(address);
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekReadRegister8"));
    return 0;
  }
  if (address == 0) return 0;
  return Os().memRead8(AsPointer(address));
}

uint16_t VekReadRegister16(uint64_t address) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekReadRegister16Ioctl(address);
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekReadRegister16"));
    return 0;
  }
  if (address == 0) return 0;
  return Os().memRead16(AsPointer(address));
}

uint32_t VekReadRegister32(uint64_t address) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekReadRegister32Ioctl(address);
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekReadRegister32"));
    return 0;
  }
  if (address == 0) return 0;
  return Os().memRead32(AsPointer(address));
}

bool VekWriteRegister8(uint64_t address, uint8_t value) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekWriteRegister8Ioctl(address, value) != 0;
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekWriteRegister8"));
    return false;
  }
  if (address == 0) return false;
  Os().memWrite8(AsPointer(address), value);
  return true;
}

bool VekWriteRegister16(uint64_t address, uint16_t value) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekWriteRegister16Ioctl(address, value) != 0;
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekWriteRegister16"));
    return false;
  }
  if (address == 0) return false;
  Os().memWrite16(AsPointer(address), value);
  return true;
}

bool VekWriteRegister32(uint64_t address, uint32_t value) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) return VekWriteRegister32Ioctl(address, value) != 0;
    VekMaskedDebugPrint(VEK_DEBUG_OS, VEK_NOT_CONNECTED_REGISTER_TEXT("VekWriteRegister32"));
    return false;
  }
  if (address == 0) return false;
  Os().memWrite32(AsPointer(address), value);
  return true;
}

// ---------------------------------------------------------------------------
// Copies and fills. "Kernel" memory is mapped memory (or, with mapping
// disabled, the helper driver's kernel addresses); "user" memory is ordinary.

void* VekKtoUMemcpy(void* userDestination, const void* kernelSource, uint32_t length) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) {
      return AsPointer(
          VekKtoUMemcpyIoctl(AsAddress(userDestination), AsAddress(kernelSource), length));
    }
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekKtoUMemcpy: Mapping to user space is disabled, but TULL driver is not "
                        "connected\n");
    return nullptr;
  }
  if (userDestination == nullptr || kernelSource == nullptr) return nullptr;
  Os().memCopyFrom(userDestination, kernelSource, length);
  return userDestination;
}

void* VekKtoKMemcpy(void* kernelDestination, const void* kernelSource, uint32_t length) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) {
      return AsPointer(
          VekKtoKMemcpyIoctl(AsAddress(kernelDestination), AsAddress(kernelSource), length));
    }
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekKtoKMemcpy: Mapping to user space is disabled, but TULL driver is not "
                        "connected\n");
    return nullptr;
  }
  if (kernelDestination == nullptr || kernelSource == nullptr) return nullptr;
  CopyMappedToMapped(kernelDestination, kernelSource, length);
  return kernelDestination;
}

// Writers of mapped device memory (extended configuration windows, adapter
// memory) depend on this copy; while mapping is allowed it copies directly,
// as its three sisters do, so that nothing is silently dropped.
void* VekUtoKMemcpy(void* kernelDestination, const void* userSource, uint32_t length) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) {
      return AsPointer(
          VekUtoKMemcpyIoctl(AsAddress(kernelDestination), AsAddress(userSource), length));
    }
    VekMaskedDebugPrint(VEK_DEBUG_OS, "VekUtoKMemcpy: TULL driver is not connected \n");
    return nullptr;
  }
  if (kernelDestination == nullptr || userSource == nullptr) return nullptr;
  Os().memCopyTo(kernelDestination, userSource, length);
  return kernelDestination;
}

void* VekKMemset(void* kernelDestination, uint8_t fill, uint32_t length) {
  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) {
      return AsPointer(VekKMemsetIoctl(AsAddress(kernelDestination), fill, length));
    }
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekKMemset: Mapping to user space is disabled, but TULL driver is not "
                        "connected\n");
    return nullptr;
  }
  if (kernelDestination == nullptr) return nullptr;
  FillMapped(kernelDestination, fill, length);
  return kernelDestination;
}

// ---------------------------------------------------------------------------
// Non-paged memory: kernel memory from the helper driver, mapped by its
// physical address.

void* _VekAllocateMemoryNonPaged(uint32_t size, uint32_t alignment, uint64_t* physicalAddress,
                                 const char* sourceFile, int line) {
  (void)sourceFile;
  (void)line;
  if (size > VEK_MAX_NON_PAGED_SIZE) return nullptr;

  if (MappingDisabled()) {
    if (!VekIsTullDriverConnected()) {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekAllocateMemoryNonPaged: Mapping to user space is disabled, but TULL "
                          "driver is not connected\n");
      return nullptr;
    }
    uint64_t physical = 0;
    uint64_t kernel = _VekAllocateMemoryNonPagedIoctl(size, alignment, &physical);
    if (kernel != 0 && physicalAddress != nullptr) *physicalAddress = physical;
    return AsPointer(kernel);
  }

  NonPagedMemoryEntry* row = FirstFreeRow(Global_NonPagedMemoryTable, &gNonPagedRowsTouched);
  if (row == nullptr) return nullptr;

  uint64_t physical = 0;
  uint64_t kernel = _VekAllocateMemoryNonPagedIoctl(size, alignment, &physical);
  if (kernel == 0) return nullptr;

  uint64_t user = 0;
  uint32_t length = size;
  if (VekMmapAddress(&user, physical, &length) != VEK_SUCCESS) {
    _VekFreeMemoryNonPagedIoctl(kernel);
    return nullptr;
  }
  row->Used = 1;
  row->KernelAddress = kernel;
  row->UserAddress = user;
  if (physicalAddress != nullptr) *physicalAddress = physical;
  return AsPointer(user);
}

void _VekFreeMemoryNonPaged(void* address, const char* sourceFile, int line) {
  (void)sourceFile;
  (void)line;
  if (address == nullptr) return;

  if (MappingDisabled()) {
    if (VekIsTullDriverConnected()) {
      _VekFreeMemoryNonPagedIoctl(AsAddress(address));
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "_VekFreeMemoryNonPaged: Mapping to user space is disabled, but TULL "
                          "driver is not connected\n");
    }
    return;
  }

  for (NonPagedMemoryEntry& row : Global_NonPagedMemoryTable) {
    if (row.Used == 0 || row.UserAddress != AsAddress(address)) continue;
    // A free goes on to the driver's block whatever the user mapping answers.
    (void)VekUnmapAddress(row.UserAddress, 0, 0);
    _VekFreeMemoryNonPagedIoctl(row.KernelAddress);
    memset(&row, 0, sizeof(row));
    return;
  }
}

// ---------------------------------------------------------------------------
// DMA memory for a device, allocated by the helper driver against the
// device's kernel handle.

void* _VekAllocateMemoryNonPagedPci(uint64_t kernelDeviceHandle, uint32_t size, uint32_t alignment,
                                    uint64_t* physicalAddress, const char* sourceFile, int line) {
  (void)sourceFile;
  (void)line;
  if (size > VEK_MAX_NON_PAGED_SIZE) return nullptr;

  DmaMemoryEntry* row = FirstFreeRow(Global_DmaMemoryTable, &gDmaRowsTouched);
  if (row == nullptr) return nullptr;

  uint64_t physical = 0;
  uint64_t kernel =
      _VekAllocateMemoryNonPagedPciIoctl(kernelDeviceHandle, size, alignment, &physical);
  if (kernel == 0) return nullptr;

  row->KernelAddress = kernel;
  row->PhysicalAddress = physical;
  row->Size = size;
  if (physicalAddress != nullptr) *physicalAddress = physical;

  if (MappingDisabled()) {
    row->Used = 1;
    row->Address = kernel;
    return AsPointer(kernel);
  }

  uint64_t user = 0;
  uint32_t length = size;
  VekStatus status = VekMmapAddress(&user, physical, &length);
  if (status != VEK_SUCCESS) {
    _VekFreeMemoryNonPagedPciIoctl(kernelDeviceHandle, kernel, physical, size);
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekAllocateMemoryNonPagedPci: Mapping address 0x%llx failed! Status: "
                        "%s\n",
                        static_cast<unsigned long long>(physical), _VekStatusText(status));
    if (physicalAddress != nullptr) *physicalAddress = 0;
    memset(row, 0, sizeof(*row));
    return nullptr;
  }
  row->Used = 1;
  row->Address = user;
  return AsPointer(user);
}

void _VekFreeMemoryNonPagedPci(uint64_t kernelDeviceHandle, void* address) {
  if (address == nullptr) return;
  for (DmaMemoryEntry& row : Global_DmaMemoryTable) {
    if (row.Used == 0 || row.Address != AsAddress(address)) continue;
    // With mapping disabled nothing is mapped and the release answers 1; the
    // driver's block is freed either way.
    (void)VekUnmapAddress(row.Address, row.PhysicalAddress, row.Size);
    _VekFreeMemoryNonPagedPciIoctl(kernelDeviceHandle, row.KernelAddress, row.PhysicalAddress,
                                   row.Size);
    memset(&row, 0, sizeof(row));
    return;
  }
}
